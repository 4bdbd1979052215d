// Menus of the layout editor: status lines, main menu, pull-downs, the
// display popup and the numbering of the frame's sub menus.
#include "layouteditor/vog/vog.h"

#include <stdint.h>
#include <stdio.h>

#include "graphics/hgmenu.h"
#include "layout/laysetup.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogsubmenu.h"

namespace vog {

namespace {

#define ELEMENTMASK 0x7fffffffu   // any element loaded

// The enable mask of a class list: "A" always, "E" any element, else the
// bits of "L" layout, "P" part, "S" padstack, "D" pad.
uint32_t mask(const char *classes)
{
    // "A" and "E" are decided by the first letter, so they stand alone in a list; letters after
    // them are ignored.
    if (classes[0] == 'A')
        return HG_ALLCLASSES;
    if (classes[0] == 'E')
        return ELEMENTMASK;
    uint32_t m = 0;
    // The other letters add up: "LP" gives classflay | classfpart. A letter other than L, P or S
    // counts as a pad, so a mistyped list enables the line for pads. An empty list gives 0.
    for (const char *c = classes; *c; c++)
        m |= *c == 'L' ? classflay : *c == 'P' ? classfpart : *c == 'S' ? classfstk : classfpad;
    return m;
}

// Lines 0.. of a menu from the keys "<prefix>00".. with their class lists.
void masklines(const char *prefix, const char *const *classes, int n)
{
    // The array carries no length, so n must match it; a larger n reads past its end.
    for (int i = 0; i < n; i++) {
        char key[LA_MAXKEY + 1];
        snprintf(key, sizeof key, "%.12s%02u", prefix, (unsigned)i % 100u);
        hg_dmenuctext(i, vogmsg(key), mask(classes[i]));
    }
}

} // namespace

void dispdispmenu(int popup)
{
    static const char *const m[] = {"A", "E", "E", "E", "E", "E", "A",
                                    "A", "A", "A", "A", "LP", "LP"};
    masklines("MSGDISP", m, 13);
    if (popup)
        hg_dmenuctext(13, vogmsg("MSGDISP13"), HG_ALLCLASSES);
}

void dispfilemenu()
{
    static const char *const m[] = {"A", "E", "E", "A", "A", "A", "A", "A", "A", "A"};
    masklines("MSGFILE", m, 10);
}

void disppartmenu()
{
    static const char *const m[] = {"LPS", "LPS", "LPS", "L", "LP", "L", "L", "L", "LP", "A", "A"};
    masklines("MSGPART", m, 11);
}

void disppathmenu()
{
    static const char *const m[] = {"LP", "LP", "LP", "LP", "LP", "LP", "LP",
                                    "LP", "L",  "LP", "LP", "LP", "L"};
    masklines("MSGPATH", m, 13);
}

void dispareamenu()
{
    static const char *const m[] = {"LPD", "L", "LPS", "L", "E", "E", "E",
                                    "E",   "E", "E",   "E", "E", "E", "E"};
    masklines("MSGAREA", m, 14);
}

void disptxmenu()
{
    static const char *const m[] = {"E", "E", "E", "E", "E", "LP", "A", "S", "S"};
    masklines("MSGTEXT", m, 9);
}

void dispgrpmenu()
{
    static const char *const m[] = {"LP", "LP", "LP", "LP", "LP", "LP",
                                    "LP", "LP", "LP", "LP", "LP", "A"};
    masklines("MSGGRP", m, 12);
}

void dispparmenu()
{
    static const char *const m[] = {"A", "E", "E", "E", "L", "L", "A",
                                    "A", "A", "A", "A", "A", "A"};
    masklines("MSGPAR", m, 13);
}

void dispothermenu()
{
    // The autorouter entry needs a layout unless it starts the interactive
    // router, which takes any element.
    const char *router = advroutmode ? "A" : "L";
    const char *const m[] = {"A", "A", "A", router, "A", "E", "LP", "A", "L", "PSD"};
    masklines("MSGDIV", m, 10);
}

void bldsubmenu()
{
    // The order gives the pull-down numbers: entry 0 becomes pull-down 1. dispdispmenu takes an
    // argument, so a lambda without captures fits it to the plain function pointer.
    static void (*const pulldowns[])() = {[] { dispdispmenu(0); }, dispfilemenu,  disppartmenu,
                                          disppathmenu, dispareamenu, disptxmenu,
                                          dispgrpmenu,  dispparmenu,  dispothermenu};
    for (int n = 1; n <= 9; n++) {
        // For n = 1 the numbers are 1, 100, 1 and for n = 9 they are 9, 108, 9. The builder's
        // lines name no menu, so it must run between this call and hg_dmenuend.
        hg_defselmenu(n, 99 + n, n);
        pulldowns[n - 1]();
        hg_dmenuend();
    }
    struct sub {
        int menu, area;
        void (*build)();
    };
    // Menus are opened by these numbers elsewhere, as the part name placement does with 108, so a
    // number can't be changed here alone. One builder may serve two menus through its argument:
    // displayermenu fills both 100 and 107.
    static const sub subs[] = {
        {VOG_DISPMENU, 2, [] { dispdispmenu(1); }},
        {100, 2, [] { displayermenu(0); }},
        {101, 2, dispginmenu},
        {102, 2, dispplacemenu},
        {103, 2, disppointmenu},
        {104, 2, dispgridmenu},
        {105, 2, dispdefangmenu},
        {106, 2, disppurelaymenu},
        {107, 2, [] { displayermenu(1); }},
        {108, 2, disptxplcmenu},
        {109, 2, dispmconmenu},
        {110, 2, disphlplcmenu},
        {111, 2, disptracemenu},
        {112, 2, dispadvtrcmenu},
        {113, 2, [] { dispgrpelemmenu(1); }},
        {114, 2, [] { dispgrpelemmenu(0); }},
        {115, 2, dispgrpmodemenu},
        {116, 2, disptrcsegmenu},
        {117, 2, disptrccutmenu},
        {118, 2, [] { disptlaymenu(0); }},
        {119, 2, dispstdwidthmenu},
        {120, 2, displockanggrid},
        {121, 2, disppadplcmenu},
        {122, 2, dispundomenu},
        {123, 2, dispdoclaymenu},
        {124, 2, dispdocsidemenu},
        {125, 2, disppartairlmenu},
        {126, 2, dispcoordunitmenu},
        {127, 2, disptrcitemmenu},
        {128, 2, dispgrpnposmenu},
        {129, 3, disppowplanemenu},
        {130, 2, dispplanclassmenu},
        {131, 2, dispextclassmenu},
        {132, 2, dispmirrvismenu},
        {133, 3, dispivrefsmenu},
        {134, 2, dispgrpdmodemenu},
        {135, 2, [] { disptlaymenu(1); }},
        {136, 3, dispaltphtabmenu},
        {137, 2, dispgrpquadmenu},
        {200, 3, dispqryemptymenu},
        {201, 3, dispqrypinmenu},
        {202, 3, dispqrytracemenu},
        {203, 3, dispqrytextmenu},
        {204, 3, dispqryareamenu},
    };
    for (const sub &s : subs) {
        hg_defmenu(s.menu, s.area);
        s.build();
        hg_dmenuend();
    }
}

void bldmainmenu()
{
    // The status lines, main menu, dynamic menus and sub menus form one definition, so they are
    // all built before hg_enddef.
    hg_startdef(0);
    hg_defmenu(VOG_STATMENU, 0);
    // The two status lines are declared without text; hg_setdyntext fills them below, once the
    // definition is closed.
    hg_dmenudyn(0);
    hg_dmenudyn(1);
    hg_dmenuend();
    hg_defmenu(VOG_MAINMENU, 1);
    static const char *const m[] = {"E", "A", "A", "A", "LP", "E", "A", "A", "A", "A"};
    masklines("MSGMAIN", m, 10);
    hg_dmenuend();
    blddynmenu();
    bldsubmenu();
    hg_enddef();
    hg_setdyntext(VOG_STATMENU, 0, vogmsg("MSGMAINH0"));
    hg_setdyntext(VOG_STATMENU, 1, vogmsg("MSGMAINH1"));
    hg_showmenu(VOG_STATMENU);
}

} // namespace vog
