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

// Builds the pull-downs and popups. It has to run between the hg_startdef and hg_enddef of
// bldmainmenu.
void bldsubmenu()
{
    struct pull {
        const char *prefix;
        int n;
        const char *classes[13];
    };
    // Entry 0 is pull-down 2. Each n must equal the number of classes given and of MSGSFnLmm
    // texts, and the order must match the codes in callfct. No pull-down can exceed 13 lines
    // without enlarging the array.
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
    vf_dispdispmenu(0);
    hg_dmenuend();
    // For n = 4 this takes pulls[2] and passes 103 and the 13 texts of MSGSF4L.
    for (int n = 2; n <= 8; n++) {
        hg_defselmenu(n, 99 + n, n);
        vf_masklines(pulls[n - 2].prefix, pulls[n - 2].classes, pulls[n - 2].n);
        hg_dmenuend();
    }
    struct sub {
        int menu, area;
        void (*build)();
    };
    // The line counts include the cancel line, so they are one more than the count given to
    // choice: popup 131 has 5 lines here and 4 in ecfchoice. The lambdas capture nothing and so
    // fit the plain function pointer.
    static const sub subs[] = {
        {129, 2, [] { vf_popuplines(129, 3); }},
        {130, 2, [] { vf_popuplines(130, 3); }},
        {131, 2, [] { vf_popuplines(131, 5); }},
        {132, 2, [] { vf_popuplines(132, 4); }},
        {133, 2, [] { vf_popuplines(133, 3); }},
        {134, 2, [] { vf_popuplines(134, 2); }},
        {135, 2, [] { vf_popuplines(135, 2); }},
        {136, 3, dispaltphtabmenu},
        {137, 2, [] { vf_popuplines(137, 5); }},
        {138, 2, [] { disptlaymenu(1); }},
        {139, 2, dispmirrvismenu},
        {140, 3, dispqryemptymenu},
        {141, 3, dispqrypinmenu},
        {142, 3, dispqrytracemenu},
        {143, 3, dispqrytextmenu},
        {144, 3, dispqryareamenu},
    };
    vf_defstdpopups(SF_DISPMENU);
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
    vf_masklines("MSGMAIN", m, 9);
    hg_dmenuend();
    blddynmenu();
    bldsubmenu();
    hg_enddef();
    hg_setdyntext(SF_STATMENU, 0, sfmsg("MSGMAINH0"));
    hg_setdyntext(SF_STATMENU, 1, sfmsg("MSGMAINH1"));
    hg_showmenu(SF_STATMENU);
}

} // namespace sitefix
