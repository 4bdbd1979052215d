// sitefix's menus: status lines, main menu, the eight pull-downs, the
// display popup, the frame's sub menus, the placement mode popups and the
// copper fill and hatch choice popups.
#include "placement/sfix/sitefix.h"

#include <stdint.h>
#include <stdio.h>

#include "graphics/hgmenu.h"
#include "graphics/visifmot.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogsubmenu.h"

namespace sitefix {

namespace {

#define ELEMENTMASK 0x7fffffffu

// Enable mask of a class list: "A" always, "E" any element, "L" a layout,
// "LP" a layout or part.
uint32_t mask(const char *classes)
{
    if (classes[0] == 'A')
        return HG_ALLCLASSES;
    if (classes[0] == 'E')
        return ELEMENTMASK;
    uint32_t m = 0;
    for (const char *c = classes; *c; c++)
        m |= *c == 'L' ? classflay : classfpart;
    return m;
}

void masklines(const char *prefix, const char *const *classes, int n)
{
    for (int i = 0; i < n; i++) {
        char key[LA_MAXKEY + 1];
        snprintf(key, sizeof key, "%.12s%02u", prefix, (unsigned)i % 100u);
        hg_dmenuctext(i, sfmsg(key), mask(classes[i]));
    }
}

// A popup of n lines from the keys MSGKPnnnL00...
void popuplines(int menu, int n)
{
    for (int i = 0; i < n; i++) {
        char key[LA_MAXKEY + 1];
        snprintf(key, sizeof key, "MSGKP%03dL%02d", menu % 1000, i % 100);
        hg_dmenutext(i, sfmsg(key));
    }
}

void dispdispmenu(int popup)
{
    static const char *const m[] = {"A", "E", "E", "E", "E", "E", "A", "A", "A", "A", "A", "LP"};
    masklines("MSGDISP", m, 12);
    if (popup)
        hg_dmenuctext(12, sfmsg("MSGDISP13"), HG_ALLCLASSES);
}

void bldsubmenu()
{
    struct pull {
        const char *prefix;
        int n;
        const char *classes[13];
    };
    static const pull pulls[] = {
        {"MSGSF2L", 10, {"LP", "LP", "E", "L", "LP", "L", "L", "L", "A", "A"}},
        {"MSGSF3L", 3, {"L", "L", "L"}},
        {"MSGSF4L", 13, {"L", "L", "L", "L", "L", "A", "A", "A", "A", "A", "A", "A", "A"}},
        {"MSGSF5L", 6, {"L", "L", "L", "L", "L", "L"}},
        {"MSGSF6L", 13, {"A", "A", "A", "A", "A", "L", "L", "L", "L", "A", "A", "A", "L"}},
        {"MSGSF7L", 4, {"A", "A", "A", "A"}},
        {"MSGSF8L", 7, {"A", "A", "A", "A", "E", "A", "A"}},
    };
    hg_defselmenu(1, 100, 1);
    dispdispmenu(0);
    hg_dmenuend();
    for (int n = 2; n <= 8; n++) {
        hg_defselmenu(n, 99 + n, n);
        masklines(pulls[n - 2].prefix, pulls[n - 2].classes, pulls[n - 2].n);
        hg_dmenuend();
    }
    struct sub {
        int menu, area;
        void (*build)();
    };
    static const sub subs[] = {
        {SF_DISPMENU, 2, [] { dispdispmenu(1); }},
        {100, 2, [] { displayermenu(0); }},
        {101, 2, dispginmenu},
        {102, 2, dispplacemenu},
        {103, 2, disppointmenu},
        {104, 2, dispgridmenu},
        {105, 2, dispdefangmenu},
        {106, 2, disppurelaymenu},
        {107, 2, [] { displayermenu(1); }},
        {109, 2, dispmconmenu},
        {113, 2, [] { dispgrpelemmenu(1); }},
        {114, 2, [] { dispgrpelemmenu(0); }},
        {115, 2, dispgrpmodemenu},
        {118, 2, [] { disptlaymenu(0); }},
        {119, 2, dispstdwidthmenu},
        {120, 2, displockanggrid},
        {121, 2, disptrcitemmenu},
        {122, 2, dispundomenu},
        {123, 2, dispdoclaymenu},
        {124, 2, dispdocsidemenu},
        {125, 2, disppartairlmenu},
        {126, 2, dispcoordunitmenu},
        {127, 2, [] { popuplines(127, 3); }},
        {128, 2, dispextclassmenu},
        {129, 2, [] { popuplines(129, 3); }},
        {130, 2, [] { popuplines(130, 3); }},
        {131, 2, [] { popuplines(131, 5); }},
        {132, 2, [] { popuplines(132, 4); }},
        {133, 2, [] { popuplines(133, 3); }},
        {134, 2, [] { popuplines(134, 2); }},
        {135, 2, [] { popuplines(135, 2); }},
        {136, 3, dispaltphtabmenu},
        {137, 2, [] { popuplines(137, 5); }},
        {138, 2, [] { disptlaymenu(1); }},
        {139, 2, dispmirrvismenu},
        {140, 3, dispqryemptymenu},
        {141, 3, dispqrypinmenu},
        {142, 3, dispqrytracemenu},
        {143, 3, dispqrytextmenu},
        {144, 3, dispqryareamenu},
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
    hg_defmenu(SF_STATMENU, 0);
    hg_dmenudyn(0);
    hg_dmenudyn(1);
    hg_dmenuend();
    hg_defmenu(SF_MAINMENU, 1);
    static const char *const m[] = {"E", "A", "A", "L", "A", "L", "A", "A", "A"};
    masklines("MSGMAIN", m, 9);
    hg_dmenuend();
    blddynmenu();
    bldsubmenu();
    hg_enddef();
    hg_setdyntext(SF_STATMENU, 0, sfmsg("MSGMAINH0"));
    hg_setdyntext(SF_STATMENU, 1, sfmsg("MSGMAINH1"));
    hg_showmenu(SF_STATMENU);
}

} // namespace sitefix
