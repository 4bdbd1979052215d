// Menus of the schematic editor: status lines, main menu, the dynamic menu
// of User Language prompts, the ten pull-downs and the popups.
#include "schematic/xsk/xsk.h"

#include <stdint.h>
#include <stdio.h>

#include "cam/genpout.h"
#include "graphics/hgmenu.h"

namespace xsk {

namespace {

#define ELEMENTMASK 0x7fffffffu   // any element loaded
#define DYNLINES 15               // lines of the dynamic menu
#define ATTRLINES 13              // lines of the attribute name menu

// The enable mask of a class list: "A" always, "E" any element, else the
// bits of "P" plan, "S" symbol, "M" marker, "L" label.
uint32_t mask(const char *classes)
{
    if (classes[0] == 'A')
        return HG_ALLCLASSES;
    if (classes[0] == 'E')
        return ELEMENTMASK;
    uint32_t m = 0;
    for (const char *c = classes; *c; c++)
        m |= *c == 'P' ? classfplan : *c == 'S' ? classfsym : *c == 'M' ? classfmark : classflab;
    return m;
}

void keyline(int line, const char *key, uint32_t m = HG_ALLCLASSES)
{
    hg_dmenuctext(line, xskmsg(key), m);
}

// Lines first..first+n-1 of a menu from the keys "<stem>first".. with their
// class lists (null: every line always).
void lines(const char *stem, int first, int n, const char *const *classes = nullptr)
{
    for (int i = first; i < first + n; i++) {
        char key[LA_MAXKEY + 1];
        snprintf(key, sizeof key, "%.12s%02u", stem, (unsigned)i % 100u);
        keyline(i, key, classes ? mask(classes[i - first]) : HG_ALLCLASSES);
    }
}

void dynlines(int n)
{
    for (int i = 0; i < n; i++)
        hg_dmenudyn(i);
}

} // namespace

// ---- Pull-downs -------------------------------------------------------------------

void dispdispmenu(int popup)
{
    static const char *const m[] = {"A", "E", "E", "E", "E", "E", "A", "A", "A", "PS", "P"};
    lines("MSGDISP", 0, 11, m);
    if (popup)
        keyline(11, "MSGDISP11");
}

void dispfilemenu()
{
    static const char *const m[] = {"A", "E", "E", "A", "A", "A", "A", "A", "A", "A"};
    lines("MSGFILE", 0, 10, m);
}

void disppartmenu()
{
    static const char *const m[] = {"PSL", "P", "P", "PSL", "PSL", "PSL", "PS",
                                    "P",   "A", "S", "P",   "P",   "S"};
    lines("MSGPART", 0, 13, m);
}

void dispconmenu()
{
    static const char *const m[] = {"P", "P", "P", "P", "P", "P", "P", "P"};
    lines("MSGCON", 0, 8, m);
}

void dispdrawmenu()
{
    static const char *const m[] = {"E", "E", "E", "M", "E", "E", "E", "E", "E", "E"};
    lines("MSGAREA", 0, 10, m);
}

void disptxmenu()
{
    static const char *const m[] = {"E", "E", "E", "E", "E", "PSL", "A"};
    lines("MSGTEXT", 0, 7, m);
}

void dispgrpmenu()
{
    static const char *const m[] = {"PSL", "PSL", "PSL", "PSL", "PSL",
                                    "PSL", "PSL", "PSL", "PSL"};
    lines("MSGGRP", 0, 9, m);
}

void dispparmenu()
{
    static const char *const m[] = {"E", "P", "E", "E", "E", "P", "A", "A", "A"};
    lines("MSGPAR", 0, 9, m);
}

void dispplotmenu()
{
    // The generic output only where a system printer driver is bound.
    static const char *const m[] = {"A", "A", "A", "A", "A", "A", "E", "E", "E", "E"};
    lines("MSGPEN", 0, gp_avail() ? 10 : 9, m);
}

void dispothermenu()
{
    static const char *const m[] = {"A", "A", "E", "A"};
    lines("MSGDIV", 0, 4, m);
}

// ---- Popups ---------------------------------------------------------------------

void dispundomenu() { lines("MSGUNDO", 0, 3); }
void disppointmenu() { lines("MSGPOIT", 0, 5); }
void dispginmenu() { lines("MSGGIN", 0, 8); }
void disptxplcmenu() { lines("MSGTXP", 0, 12); }

// Symbol and label placement; sigrout adds the signal routing lines (and
// wins over tagpin), tagpin the tag pin line.
void dispplacemenu(int sigrout, int tagpin)
{
    lines("MSGPLC", 0, 8);
    if (sigrout) {
        keyline(8, "MSGPLC08");
        keyline(9, "MSGPLC09");
        keyline(10, "MSGPLC11");
    } else if (tagpin) {
        keyline(8, "MSGPLC10");
        keyline(9, "MSGPLC11");
    } else {
        keyline(8, "MSGPLC11");
    }
}

// The angles; mirrored adds the four mirrored ones.
void dispdefangmenu(int mirrored) { lines("MSGANG", 0, mirrored ? 9 : 5); }
void displockanggrid() { lines("MSGAGLK", 0, 7); }
void dispgridmenu() { lines("MSGGRID", 0, 8); }
void dispcolitemmenu() { lines("MSGCITM", 0, 13); }
void dispcoordunitmenu() { lines("MSGCUNI", 0, 2); }
void dispbustapmenu() { lines("MSGBTAP", 0, 4); }
void disppltfillmenu() { lines("MSGFILL", 0, 2); }
void disppltrotmenu() { lines("MSGROT", 0, 2); }

// The element kinds of a group; all adds "A&lles" before the cancel.
void dispgrpelemmenu(int all)
{
    lines("MSGGRPE", 0, 4);
    if (all) {
        keyline(4, "MSGGRPE04");
        keyline(5, "MSGGRPE05");
    } else {
        keyline(4, "MSGGRPE05");
    }
}

void dispgrpmodemenu() { lines("MSGGRPM", 0, 3); }
void dispgrpnposmenu() { lines("MSGGRPN", 0, 8); }
void dispattrtabmenu() { dynlines(ATTRLINES); }
void dispplanclassmenu() { lines("MSGCLSP", 0, 5); }
void dispextclassmenu() { lines("MSGCLSE", 0, 9); }
void dispplanblklevmenu() { lines("MSGPBLK", 0, 2); }
void disptagpinmodemenu() { lines("MSGTPIN", 0, 4); }
void disptagdestmenu() { lines("MSGTAGD", 0, 3); }
void disptagsymmodemenu() { lines("MSGTSYM", 0, 3); }

// ---- The whole set ----------------------------------------------------------------

void blddynmenu()
{
    hg_defmenu(XSK_DYNMENU, 3);
    dynlines(DYNLINES);
    hg_dmenuend();
}

void bldsubmenu()
{
    static void (*const pulldowns[])() = {
        [] { dispdispmenu(0); }, dispfilemenu, disppartmenu, dispconmenu, dispdrawmenu,
        disptxmenu,              dispgrpmenu,  dispparmenu,  dispplotmenu, dispothermenu};
    for (int n = 1; n <= XSK_NPULLDOWN; n++) {
        hg_defselmenu(n, 99 + n, n);
        pulldowns[n - 1]();
        hg_dmenuend();
    }
    struct sub {
        int menu, area;
        void (*build)();
    };
    static const sub subs[] = {
        {XSK_DISPMENU, 2, [] { dispdispmenu(1); }},
        {100, 2, dispundomenu},
        {101, 2, disppointmenu},
        {102, 2, dispginmenu},
        {103, 2, disptxplcmenu},
        {104, 2, [] { dispplacemenu(0, 0); }},
        {105, 2, [] { dispdefangmenu(1); }},
        {106, 2, displockanggrid},
        {107, 2, dispgridmenu},
        {108, 2, dispcolitemmenu},
        {109, 2, dispcoordunitmenu},
        {110, 2, dispbustapmenu},
        {111, 2, disppltfillmenu},
        {112, 2, disppltrotmenu},
        {113, 2, [] { dispgrpelemmenu(1); }},
        {114, 2, [] { dispgrpelemmenu(0); }},
        {115, 2, dispgrpmodemenu},
        {116, 2, dispgrpnposmenu},
        {117, 3, dispattrtabmenu},
        {118, 2, dispplanclassmenu},
        {119, 2, dispextclassmenu},
        {120, 2, dispplanblklevmenu},
        {121, 2, [] { dispdefangmenu(0); }},
        {122, 2, [] { dispplacemenu(1, 0); }},
        {123, 2, [] { dispplacemenu(0, 1); }},
        {124, 2, disptagpinmodemenu},
        {125, 2, disptagdestmenu},
        {126, 2, disptagsymmodemenu},
    };
    for (const sub &s : subs) {
        hg_defmenu(s.menu, s.area);
        s.build();
        hg_dmenuend();
    }
}

void bldmainmenu()
{
    hg_startdef(0);
    hg_defmenu(XSK_STATMENU, 0);
    hg_dmenudyn(0);
    hg_dmenudyn(1);
    hg_dmenuend();
    hg_defmenu(XSK_MAINMENU, 1);
    static const char *const m[] = {"E", "A", "A", "A", "P", "E", "A", "PSL", "A", "A", "A"};
    lines("MSGMAIN", 0, 11, m);
    hg_dmenuend();
    blddynmenu();
    bldsubmenu();
    hg_enddef();
    hg_setdyntext(XSK_STATMENU, 0, xskmsg("MSGMAINH0"));
    hg_setdyntext(XSK_STATMENU, 1, xskmsg("MSGMAINH1"));
    hg_showmenu(XSK_STATMENU);
}

} // namespace xsk
