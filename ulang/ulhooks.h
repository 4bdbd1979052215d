// Host program hooks: what the shared modules (graphics layer, User
// Language functions) need of the interactive program that links them.
//
// Each program installs its hook set once after start-up (uif_sethooks);
// the shared code calls the hooks only through the functions below, under
// the names every program answers to. The set carries a context pointer that
// every hook receives. A hook left null gets the default, which suits a
// program without an element: no colours, no grids, loads and saves refused,
// text output dropped, no menu functions. The idle hook is the graphics
// layer's own (hg_idle, graphics/hginput.h).
//
// Units: database units inside the program (1/960 inch), metres towards the
// User Language: one metre is UIF_M2DSU units.
//
// Program variables read by the User Language functions: the element state
// of the program's model (uif_getelemstate: the elemstate hook, by default
// the layout model's planclass, planname, pfname, unsavedplan, fontname and
// fontcharcnt; layout/laykern.h) and the input settings below.
//
// Invariants:
//   1. menufctentnum is -1 exactly when no menu function runs; runmenufct
//      restores the old value when its function ends.
//   2. uif_ultextflag is 1 from the first User Language text output (or
//      uif_clearws) until the workspace is redrawn (uif_updatescreen).
#ifndef ULANG_ULHOOKS_H
#define ULANG_ULHOOKS_H

#include "layout/laykern.h"

#define UIF_M2DSU 37795.27559055118
#define UIF_DSU2M 0.000026458333333333334

// Input settings of the program.
extern int anglockdis;       // 1 angle lock (45-degree input) off
extern int griddis;          // 1 input grid lock off
extern int cddispmode;       // coordinate display mode 0 or 1
extern int menufctentnum;    // selection code of the running menu function, -1 none
// User Language text output is shown in the workspace.
extern int uif_ultextflag;

// Workspace corners and origin of the current element, by index.
enum { UIF_WSLX, UIF_WSLY, UIF_WSUX, UIF_WSUY, UIF_WSNX, UIF_WSNY };

// The loaded element and font as the program keeps them: class (-1 none),
// name, design file, 1 when modified since stored; font name and character
// count. The strings stay valid until the program changes its element.
struct uif_elemstate {
    int planclass;
    const char *planname;
    const char *pfname;
    int unsavedplan;
    const char *fontname;
    int fontcharcnt;
};

struct uif_hookset {
    void *ctx;
    // Runs the menu function of code as if chosen (prev, the previous
    // result, may be ignored): 0 done, 1 leave the program, -1 refused or a
    // code without a function; kvb_callmenu hands the result to the program
    // unchanged.
    int (*runmenufct)(void *ctx, int prev, int code, int ulflag);
    void (*bldmainmenu)(void *ctx);
    // Loads and makes current the named colour table: 0, or -1 with d_errstat.
    int (*loadcoltab)(void *ctx, const char *name);
    int (*getcolor)(void *ctx, int item);
    int (*setcolor)(void *ctx, int item, int col);
    // which 0 display grid, 1 input grid; metres.
    void (*getgrid)(void *ctx, int which, double *x, double *y);
    void (*setgrid)(void *ctx, int which, double x, double y);
    // 0..3 loaded (3 with a warning shown), -1 failed, -2 class not editable.
    int (*loadelem)(void *ctx, const char *file, int cls, const char *name);
    // 0, or -1 with d_errstat.
    int (*saveelem)(void *ctx, const char *file, const char *name);
    int (*loadfont)(void *ctx, const char *name);
    // A workspace corner or the origin (UIF_WSLX ...) in metres.
    double (*planws)(void *ctx, int which);
    // Point input from (x, y), metres: 0, or -1 when cancelled.
    int (*inpoint)(void *ctx, double x, double y, double *xo, double *yo, int line);
    // Distance input: 0 with *v changed, -1 cancelled or invalid.
    int (*getdist)(void *ctx, double *v, const char *prompt, int mode);
    void (*clearws)(void *ctx);
    void (*prtwsstr)(void *ctx, const char *text);
    void (*updatescreen)(void *ctx);
    void (*rebuildscreen)(void *ctx);
    // 0 an element change is allowed now, -1 refused.
    int (*chkchgpermit)(void *ctx);
    // Fills in the element state of a program whose model is not the
    // layout model's; null: the layout model's.
    void (*elemstate)(void *ctx, uif_elemstate *st);
};

extern uif_hookset uif_hooks;
// Installs the program's hooks (copied; null: all defaults).
void uif_sethooks(const uif_hookset *h);
// Defaults of the program variables above (tests and start-up).
void uif_reset();

int runmenufct(int prev, int code, int ulflag);
void uif_bldmainmenu();
int loadcoltab(const char *name);
int uif_getcolor(int item);
int uif_setcolor(int item, int col);
void uif_getbackgrid(double *x, double *y);
void uif_getinpgrid(double *x, double *y);
void uif_setbackgrid(double x, double y);
void uif_setinpgrid(double x, double y);
int uif_loadelem(const char *file, int cls, const char *name);
int uif_saveelem(const char *file, const char *name);
int uif_loadfont(const char *name);
double uif_planwslx();
double uif_planwsly();
double uif_planwsux();
double uif_planwsuy();
double uif_planwsnx();
double uif_planwsny();
int uif_inpoint(double x, double y, double *xo, double *yo, int line);
int uif_getdist(double *v, const char *prompt, int mode);
void uif_convmspos(double x, double y, double *xo, double *yo);
double uif_m2dsu();
double uif_dsu2m();
void uif_clearws();
void uif_prtwsstr(const char *text);
void uif_updatescreen();
void uif_rebuildscreen();
int uif_chkchgpermit();
void uif_getelemstate(uif_elemstate *st);

// Enters the function families every interactive program offers through
// these hooks: the kvb_ functions and the console functions.
int ul_reghost();

#endif
