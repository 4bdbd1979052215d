// kolbrin's menus: status lines, main menu, the nine pull-downs, the
// display popup, the frame's sub menus, the router's option and kernel
// parameter popups and the routing status popup.
#include "routerprog/kolb/kolbrin.h"

#include <stdint.h>
#include <stdio.h>

#include "graphics/hgmenu.h"
#include "graphics/visifmot.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogsubmenu.h"

namespace kolbrin {

namespace {

// One letter per line, and the count passed must match the array. The 13 lines correspond in
// number to codes 200 to 212 in callfct, so a new line needs a function there too.
void dispsitefixmenu()
{
    static const char *const m[] = {"L", "L", "L", "L", "L", "A", "A",
                                    "A", "A", "A", "A", "A", "A"};
    vf_masklines("MSGKPLC", m, 13);
}

// Five lines, as many as the codes 300 to 304 in callfct.
void disppathwizmenu()
{
    static const char *const m[] = {"L", "L", "L", "A", "L"};
    vf_masklines("MSGKRUT", m, 5);
}

// Three lines, as many as the codes 400 to 402.
void dispinteractmenu()
{
    static const char *const m[] = {"L", "L", "L"};
    vf_masklines("MSGKINT", m, 3);
}

// Eleven lines for the codes 500 to 510; of these, 502 is answered from the parameter table and
// not from the switch.
void dispoptmenu()
{
    static const char *const m[] = {"A", "A", "A", "A", "A", "A", "A", "A", "A", "A", "A"};
    vf_masklines("MSGKOPT", m, 11);
}

// Nine lines, matching the codes 600 to 608, which are all rows of the parameter table.
void dispctrlmenu()
{
    static const char *const m[] = {"A", "A", "A", "A", "A", "A", "A", "A", "A"};
    vf_masklines("MSGKCTL", m, 9);
}

void dispstratmenu()
{
    // With parameter dialogs the costs are edited in one dialog.
    if (vi_dialsupport()) {
        // Two lines replace the fourteen below. bldmainmenu gives the second one code 750, which
        // opens the cost dialog.
        hg_dmenutext(0, kbmsg("MSGKSTR00"));
        hg_dmenutext(1, kbmsg("MSGKSTR50"));
        return;
    }
    static const char *const m[] = {"A", "A", "A", "A", "A", "A", "A",
                                    "A", "A", "A", "A", "A", "A", "A"};
    vf_masklines("MSGKSTR", m, 14);
}

void dispparmenu()
{
    static const char *const m[] = {"A", "A", "A", "A"};
    vf_masklines("MSGKPAR", m, 4);
}

void dispothermenu()
{
    static const char *const m[] = {"A", "A", "A", "A", "E", "A", "A"};
    vf_masklines("MSGKDIV", m, 7);
}

// Defines the pull-downs and popups. It must run between hg_startdef and hg_enddef, which
// bldmainmenu sees to.
void bldsubmenu()
{
    // The order is the menu number less one: menu 2 runs pulldowns[1], dispsitefixmenu. Moving an
    // entry would put its lines under another heading.
    static void (*const pulldowns[])() = {[] { vf_dispdispmenu(0); }, dispsitefixmenu,
                                          disppathwizmenu,        dispinteractmenu,
                                          dispoptmenu,            dispctrlmenu,
                                          dispstratmenu,          dispparmenu,
                                          dispothermenu};
    for (int n = 1; n <= 9; n++) {
        // The loop covers the same 1 to 9 that runcode accepts as pull-down codes.
        hg_defselmenu(n, 99 + n, n);
        pulldowns[n - 1]();
        hg_dmenuend();
    }
    struct sub {
        int menu, area;
        void (*build)();
    };
    // Number, area and builder of each popup. 202, 204, 205, 208, 211 and 212 are also named in
    // the parameter table of the dispatcher, so renumbering one means changing both. Where
    // vf_popuplines is used, its second argument is the line count.
    static const sub subs[] = {
        {130, 2, dispplanclassmenu},
        {132, 2, [] { vf_popuplines(132, 4); }},
        {134, 2, [] { vf_popuplines(134, 2); }},
        {135, 2, [] { vf_popuplines(135, 2); }},
        {137, 2, dispmirrvismenu},
        {138, 2, [] { disptlaymenu(1); }},
        {136, 3, dispaltphtabmenu},
        {140, 3, dispqryemptymenu},
        {141, 3, dispqrypinmenu},
        {142, 3, dispqrytracemenu},
        {143, 3, dispqrytextmenu},
        {144, 3, dispqryareamenu},
        {200, 2, [] { vf_popuplines(200, 12); }},
        {201, 2, [] { vf_popuplines(201, 12); }},
        {202, 2, [] { vf_popuplines(202, 3); }},
        {203, 2, [] { vf_popuplines(203, 3); }},
        {204, 2, [] { vf_popuplines(204, 2); }},
        {205, 2, [] { vf_popuplines(205, 2); }},
        {207, 2, [] { vf_popuplines(207, 2); }},
        {208, 2, [] { vf_popuplines(208, 2); }},
        {209, 2, [] { vf_popuplines(209, 2); }},
        {210, 2, [] { vf_popuplines(210, 2); }},
        {211, 2, [] { vf_popuplines(211, 2); }},
        {212, 2, [] { vf_popuplines(212, 2); }},
        {213, 2, [] { vf_popuplines(213, 2); }},
        {KB_STATPOPUP, 3, [] {
             for (int l = 0; l < 10; l++)
                 hg_dmenudyn(l);
         }},
    };
    vf_defstdpopups(KB_DISPMENU);
    for (const sub &s : subs) {
        // Each builder adds its lines to the menu opened here, so the definition must be closed
        // before the next one starts.
        hg_defmenu(s.menu, s.area);
        s.build();
        hg_dmenuend();
    }
}

} // namespace

// Builds all menus in one definition, then sets texts and shows the status lines. vf_runmainloop
// receives it as a callback.
void bldmainmenu()
{
    // Opens the definition; menus are added until hg_enddef, and only after that are texts and
    // codes changed.
    hg_startdef(0);
    hg_defmenu(KB_STATMENU, 0);
    hg_dmenudyn(0);
    hg_dmenudyn(1);
    hg_dmenuend();
    hg_defmenu(KB_MAINMENU, 1);
    static const char *const m[] = {"E", "A", "A", "A", "L", "A", "A", "A", "A", "A"};
    vf_masklines("MSGMAIN", m, 10);
    hg_dmenuend();
    blddynmenu();
    bldsubmenu();
    hg_enddef();
    if (vi_dialsupport())
        hg_setmenuselcode(7, 1, 750);
    // Dynamic lines are defined without text, so the fixed headings have to be filled in here.
    hg_setdyntext(KB_STATMENU, 0, kbmsg("MSGMAINH0"));
    hg_setdyntext(KB_STATMENU, 1, kbmsg("MSGMAINH1"));
    hg_setdyntext(KB_STATPOPUP, 0, kbmsg("MSGARST0"));
    // Only the status lines appear at once; the routing popup stays hidden until cb_curstat shows
    // it.
    hg_showmenu(KB_STATMENU);
}

} // namespace kolbrin
