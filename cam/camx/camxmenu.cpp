// Menus of the CAM processor: status lines, main menu, the six pull-downs,
// the display popup, the plot layer menu and the mode popups, with the
// frame's sub menus under the program's numbers.
#include "cam/camx/camx.h"

#include <stdint.h>
#include <stdio.h>

#include "cam/genpout.h"
#include "graphics/hgmenu.h"
#include "layout/laysetup.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogsubmenu.h"

namespace camx {

namespace {

#define ELEMENTMASK 0x7fffffffu   // any element of a registered class loaded

// Lines first.. of the menu being defined from the keys "<prefix>00"..;
// elem: a string of 'E' (element needed) and 'A' (always) per line, or
// null for always. The next free line.
int lines(int first, const char *prefix, int n, const char *elem = nullptr)
{
    for (int i = 0; i < n; i++) {
        char key[LA_MAXKEY + 1];
        snprintf(key, sizeof key, "%.10s%02u", prefix, (unsigned)i % 100u);
        uint32_t m = elem && elem[i] == 'E' ? ELEMENTMASK : HG_ALLCLASSES;
        hg_dmenuctext(first + i, cmsg(key), m);
    }
    return first + n;
}

void dispdispmenu(int popup)
{
    lines(0, "CAMDISP", 10, "AEEEEEAAAA");
    if (popup)
        hg_dmenuctext(10, cmsg("CAMDISP10"), HG_ALLCLASSES);
}

void displaymenu()
{
    int l = 0;
    for (int i = 0; i < laymlcnt; i++)
        hg_dmenutext(l++, laymlname[i]);
    lines(l, "CAMLAY", 10);
}

void bldsubmenu()
{
    struct pull {
        const char *prefix;
        int n;
        const char *elem;
    };
    // The generic printer's entry only when a printer is bound.
    static const pull pulls[] = {
        {"CAMDISP", 10, "AEEEEEAAAA"},
        {"CAMPLOT", 9, "AAAAAEEEE"},
        {"CAMGB", 13, "AAAAAAAAAAAAE"},
        {"CAMDRL", 7, "AAAEEEE"},
        {"CAMPAR", 13, "AAAAAAAAAAEAA"},
        {"CAMDIV", 9, nullptr},
    };
    for (int n = 1; n <= 6; n++) {
        const pull &p = pulls[n - 1];
        hg_defselmenu(n, 99 + n, n);
        int cnt = p.n;
        if (n == 2 && !gp_avail())
            cnt = 8;
        lines(0, p.prefix, cnt, p.elem);
        hg_dmenuend();
    }
    struct sub {
        int menu, area;
        void (*build)();
    };
    static const sub subs[] = {
        {CAM_DISPMENU, 2, [] { dispdispmenu(1); }},
        {CAM_LAYMENU, 2, displaymenu},
        {102, 2, disppointmenu},
        {103, 2, [] { lines(0, "CAMALM", 3); }},
        {104, 2, [] { lines(0, "CAMBRD", 3); }},
        {105, 2, dispgridmenu},
        {106, 2, dispdoclaymenu},
        {107, 2, dispdocsidemenu},
        {108, 2, [] { lines(0, "CAMMIR", 7); }},
        {109, 2, [] { lines(0, "CAMROT", 3); }},
        {110, 2, [] { lines(0, "CAMFIL", 3); }},
        {111, 2, [] { lines(0, "CAMMRK", 3); }},
        {112, 2, [] { lines(0, "CAMUNT", 3); }},
        {113, 2, [] { lines(0, "CAMGBF", 5); }},
        {114, 2, dispplanclassmenu},
        {115, 2, dispextclassmenu},
        {116, 2, [] { lines(0, "CAMMFL", 4); }},
        {117, 2, [] { lines(0, "CAMARC", 3); }},
        {118, 2, [] { lines(0, "CAMEXT", 4); }},
    };
    for (const sub &s : subs) {
        hg_defmenu(s.menu, s.area);
        s.build();
        hg_dmenuend();
    }
}

} // namespace

void bldmainmenu()
{
    hg_startdef(0);
    hg_defmenu(CAM_STATMENU, 0);
    hg_dmenudyn(0);
    hg_dmenudyn(1);
    hg_dmenuend();
    hg_defmenu(CAM_MAINMENU, 1);
    lines(0, "CAMMAIN", 6);
    hg_dmenuend();
    blddynmenu();
    bldsubmenu();
    hg_enddef();
    hg_setdyntext(CAM_STATMENU, 0, cmsg("CAMMAINH0"));
    hg_setdyntext(CAM_STATMENU, 1, cmsg("CAMMAINH1"));
    hg_showmenu(CAM_STATMENU);
}

} // namespace camx
