// Menus of the graphics layer: their definition by the programs, the layout
// of the menu column, drawing in side-menu mode, the Motif menu bar and info
// window of pull-down mode, the window title, and the menu choice.
//
// What it keeps (module-level):
//   - menul[0..menun): descriptors sorted by menu code (unique, >= 0); each
//     holds its items sorted by line number (unique, >= 0);
//   - the codes and line counts of the status, main and sub menu shown;
//   - the definition block state, the class registry (at most 31 codes),
//     the enable bits of the current element class, the last command.
//
// Invariants:
//   1. An item whose owned flag is 0 and that has a text points at its own
//      inline field (restored after every move of the item array).
//   2. Selection codes: line for areas 0-3; line + area * 100 - 9900 for a
//      pull-down menu of area 100-119.
//   3. Menu rows count from the top of the menu area: row r covers the
//      pixel rows (mrowrange - r - 1) * cy .. + cy - 1.
#ifndef GRAPHICS_HGMENU_H
#define GRAPHICS_HGMENU_H

#include <X11/Intrinsic.h>
#include <stdint.h>

#define HG_MENUTEXTMAX 18          // shown characters of a menu text
#define HG_MENUINLINE 20           // texts up to this length live in the item
#define HG_NPULLDOWN 20
#define HG_ALLCLASSES 0x80000000u
#define HG_NOLASTCMD 9001
#define HG_CANCELSEL 9000
#define HG_TOOLBARKEY 16385

struct menu_item {
    char *text;
    int line;
    int selection;
    uint32_t classbits;
    unsigned char dynamic, redraw, owned;
    char inltext[HG_MENUINLINE + 1];
    Widget widget;
};

struct menu_descriptor {
    menu_item *items;
    int count, capacity;
    int code;
    int area;
    int lastline;
    int deflines;
    int slot;
    int defsel;
    unsigned char changed, rebuild;
};

extern menu_descriptor **menul;
extern int menun, maxmenu;
extern int menustatmcode, menumainmcode, menusubmcode;
extern int menustatlines, menumainlines, menusublines, menumaxsublines;
extern int menulastselmcode, mmlastselcode;
extern uint32_t curclassena;
extern int msmarkrow, menucodebuf, lastsflag;

// Shown text of a menu text: marks removed, at most 18 characters; the
// mnemonic character (0 for none) in *mnem if mnem is not null.
void extractmnemonic(const char *text, char *out, char *mnem);

// Definition.
int hg_startdef(int redefine);
menu_descriptor *hg_defmenu(int code, int area);
menu_descriptor *hg_defselmenu(int code, int area, int slot);
menu_item *hg_dmenuctext(int line, const char *text, uint32_t classbits);
menu_item *hg_dmenutext(int line, const char *text);
menu_item *hg_dmenudyn(int line);
menu_descriptor *hg_dmenuend();
int hg_enddef();

// Classes.
uint32_t hg_registerclass(int cls);
uint32_t hg_defelemclass(int cls);

// Changing and querying.
int hg_setdyntext(int code, int line, const char *text);
void hg_setdynlinecnt(int code, int n);
void hg_setmenucselcode(int code, int line, int selection, uint32_t classbits);
void hg_setmenuselcode(int code, int line, int selection);
void hg_setdefmenusel(int code, int selection);
const char *hg_getmenutext(int code, int line);
uint32_t hg_getmenubitfield(int code, int line);
const char *hg_getselname();
void hg_showmenu(int code);
void hg_remmenu(int code);
void hg_delmainmenu();

// Menu column output (side-menu mode).
void hg_defmenusect(int n, int first, int last);
void hg_qrymenusect(int n, int *first, int *last);
void hg_clrmenu(int first, int last);
void hg_prtmenu(int row, int col, const char *text);
void hg_prtmline(int row, const char *text);
void hg_linemenu(int row, int top);

// Window title.
void hg_deftitle(const char *text);
// The title as showlastcmd last set it.
const char *hg_gettitle();
void showlastcmd(int waiting);

// For the other pieces of the layer.
menu_descriptor *findmenu(int code);
menu_item *finditem(menu_descriptor *m, int line);
void initmenu();
void restmenu(int full);
void setmainmenustate(int on);
void openinfowin(menu_descriptor *m);
void reminfowin();
void drawmenu(menu_descriptor *m, int explicitly);
// Pixel row of the bottom of menu row r in the menu viewport.
int menurowy(int row);
void mmenumarker(int row, int moving);
// A managed push button gadget for an item: shown text, mnemonic, its
// selection code as user data, activation reporting that code.
Widget menubutton(Widget parent, menu_item *it);

// Menu choice.
int hg_getmainmenusel(int flags);
int hg_getsubmenusel(int code, int flags);
int hg_menumskey(int first, int last, int def, int flags);
int hg_menumouse(int first, int last, int def);
void activatefunc(Widget w, XtPointer client, XtPointer call);
void cancelfunc(Widget w, XtPointer client, XtPointer call);
// The info window was closed by the user during this main menu wait.
extern int infoclosed;

#endif
