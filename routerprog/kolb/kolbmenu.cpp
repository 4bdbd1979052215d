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

void masklines(const char *prefix, const char *const *classes, int n, int first = 0)
{
    for (int i = 0; i < n; i++) {
        char key[LA_MAXKEY + 1];
        snprintf(key, sizeof key, "%.12s%02u", prefix, (unsigned)(first + i) % 100u);
        hg_dmenuctext(i, kbmsg(key), mask(classes[i]));
    }
}

// A popup of n lines from the keys MSGKPnnnL00...
void popuplines(int menu, int n)
{
    for (int i = 0; i < n; i++) {
        char key[LA_MAXKEY + 1];
        snprintf(key, sizeof key, "MSGKP%03dL%02d", menu % 1000, i % 100);
        hg_dmenutext(i, kbmsg(key));
    }
}

void dispdispmenu(int popup)
{
    static const char *const m[] = {"A", "E", "E", "E", "E", "E", "A", "A", "A", "A", "A", "LP"};
    masklines("MSGDISP", m, 12);
    if (popup)
        hg_dmenuctext(12, kbmsg("MSGDISP13"), HG_ALLCLASSES);
}

void dispsitefixmenu()
{
    static const char *const m[] = {"L", "L", "L", "L", "L", "A", "A",
                                    "A", "A", "A", "A", "A", "A"};
    masklines("MSGKPLC", m, 13);
}

void disppathwizmenu()
{
    static const char *const m[] = {"L", "L", "L", "A", "L"};
    masklines("MSGKRUT", m, 5);
}

void dispinteractmenu()
{
    static const char *const m[] = {"L", "L", "L"};
    masklines("MSGKINT", m, 3);
}

void dispoptmenu()
{
    static const char *const m[] = {"A", "A", "A", "A", "A", "A", "A", "A", "A", "A", "A"};
    masklines("MSGKOPT", m, 11);
}

void dispctrlmenu()
{
    static const char *const m[] = {"A", "A", "A", "A", "A", "A", "A", "A", "A"};
    masklines("MSGKCTL", m, 9);
}

void dispstratmenu()
{
    // With parameter dialogs the costs are edited in one dialog.
    if (vi_dialsupport()) {
        hg_dmenutext(0, kbmsg("MSGKSTR00"));
        hg_dmenutext(1, kbmsg("MSGKSTR50"));
        return;
    }
    static const char *const m[] = {"A", "A", "A", "A", "A", "A", "A",
                                    "A", "A", "A", "A", "A", "A", "A"};
    masklines("MSGKSTR", m, 14);
}

void dispparmenu()
{
    static const char *const m[] = {"A", "A", "A", "A"};
    masklines("MSGKPAR", m, 4);
}

void dispothermenu()
{
    static const char *const m[] = {"A", "A", "A", "A", "E", "A", "A"};
    masklines("MSGKDIV", m, 7);
}

void bldsubmenu()
{
    static void (*const pulldowns[])() = {[] { dispdispmenu(0); }, dispsitefixmenu,
                                          disppathwizmenu,        dispinteractmenu,
                                          dispoptmenu,            dispctrlmenu,
                                          dispstratmenu,          dispparmenu,
                                          dispothermenu};
    for (int n = 1; n <= 9; n++) {
        hg_defselmenu(n, 99 + n, n);
        pulldowns[n - 1]();
        hg_dmenuend();
    }
    struct sub {
        int menu, area;
        void (*build)();
    };
    static const sub subs[] = {
        {KB_DISPMENU, 2, [] { dispdispmenu(1); }},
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
        {130, 2, dispplanclassmenu},
        {132, 2, [] { popuplines(132, 4); }},
        {134, 2, [] { popuplines(134, 2); }},
        {135, 2, [] { popuplines(135, 2); }},
        {137, 2, dispmirrvismenu},
        {138, 2, [] { disptlaymenu(1); }},
        {136, 3, dispaltphtabmenu},
        {140, 3, dispqryemptymenu},
        {141, 3, dispqrypinmenu},
        {142, 3, dispqrytracemenu},
        {143, 3, dispqrytextmenu},
        {144, 3, dispqryareamenu},
        {200, 2, [] { popuplines(200, 12); }},
        {201, 2, [] { popuplines(201, 12); }},
        {202, 2, [] { popuplines(202, 3); }},
        {203, 2, [] { popuplines(203, 3); }},
        {204, 2, [] { popuplines(204, 2); }},
        {205, 2, [] { popuplines(205, 2); }},
        {207, 2, [] { popuplines(207, 2); }},
        {208, 2, [] { popuplines(208, 2); }},
        {209, 2, [] { popuplines(209, 2); }},
        {210, 2, [] { popuplines(210, 2); }},
        {211, 2, [] { popuplines(211, 2); }},
        {212, 2, [] { popuplines(212, 2); }},
        {213, 2, [] { popuplines(213, 2); }},
        {KB_STATPOPUP, 3, [] {
             for (int l = 0; l < 10; l++)
                 hg_dmenudyn(l);
         }},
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
    hg_defmenu(KB_STATMENU, 0);
    hg_dmenudyn(0);
    hg_dmenudyn(1);
    hg_dmenuend();
    hg_defmenu(KB_MAINMENU, 1);
    static const char *const m[] = {"E", "A", "A", "A", "L", "A", "A", "A", "A", "A"};
    masklines("MSGMAIN", m, 10);
    hg_dmenuend();
    blddynmenu();
    bldsubmenu();
    hg_enddef();
    if (vi_dialsupport())
        hg_setmenuselcode(7, 1, 750);
    hg_setdyntext(KB_STATMENU, 0, kbmsg("MSGMAINH0"));
    hg_setdyntext(KB_STATMENU, 1, kbmsg("MSGMAINH1"));
    hg_setdyntext(KB_STATPOPUP, 0, kbmsg("MSGARST0"));
    hg_showmenu(KB_STATMENU);
}

} // namespace kolbrin
