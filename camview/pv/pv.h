// CAM view `plotsee`: the program on top of the layout programs' frame and
// the CAM view library -- start-up, main loop, menus, the dispatcher, the
// settings dialogs, the view operations, the redraw of the loaded photoplot
// and drill data with its report, the file functions around the readers and
// writers, the aperture table editor, point input and the User Language
// binding.
//
// Command line: plotsee *rungb* PROGRAMDIR [DESIGNFILE]; the design file is
// the default of the file prompts.
//
// What it keeps (namespace plotsee, module-level):
//   - the message table "plotseemsg" (pvmsgtab.cpp): the program's own texts
//     and the rows every layout program's table holds for the frame;
//   - colassmode (0 colours by D-code, 1 by layer), borderline (0 filled,
//     1 with outlines), viadcode and the format settings live in the CAM view
//     library (camview::, cvmodel.h); the grids, the wide display width and
//     the colour tables are the frame's (vogstate.h);
//   - the frame's selsubmenu (1..4) and menufctactive (nesting depth);
//   - drawnonce: something has been drawn, so the banner never comes back;
//     reportshown: the report is on the screen (a rebuild prints it again);
//   - the zero-length and origin counters of the last redraw in the D-code
//     records, and pv_redrawmsg, the one message the last redraw showed.
//
// Menus: 51 status lines, 50 main menu (lines 0..3, codes 0..3 select
// pull-downs 1..4), pull-down n's line i has the code 100 n + i; 99 the
// display popup; 100..124 the option menus, 125 the colour assignment and
// 126 the draw mode.
//
// Dispatcher (runmenufct): while a menu function runs only codes 1 to 199
// at depth 1; codes above 9999 that a User Language menu entry owns run it;
// 9002 runs the program picked by name; otherwise the code's function with
// the depth raised. Result 0 done, 1 leave the program, 255 a code without
// a function. A call from a User Language program runs the post-processing
// first and takes 400 as unknown.
#ifndef CAMVIEW_PV_PV_H
#define CAMVIEW_PV_PV_H

#include "base/langload.h"

namespace plotsee {

#define PV_RUNMARKER "*rungb*"
#define PV_ULPREFIX "cv"
#define PV_CALLER 32

#define PV_STATMENU 51
#define PV_MAINMENU 50
#define PV_DISPMENU 99
#define PV_CODEEND 400
#define PV_CODESHELL 401
#define PV_UNKNOWN 255
#define PV_OOMPULLDOWN 4

extern lang_msg_entry *pvmsgtab;
// The built-in texts merged with the frame's rows, sorted by key.
void initmsgtab();
// A text of the table ("" for a key it does not hold).
const char *pvmsg(const char *key);

extern int colassmode, borderline;
extern int drawnonce, reportshown;
extern char pv_projfname[201];

// ---- Start-up and main loop (pvmain.cpp) ----------------------------------------

int pvstart(int argc, char **argv);
void pvloop();
void pvstop();
int pvmain(int argc, char **argv, void (*started)(void *ctx) = nullptr, void *ctx = nullptr);
void runmainmenu();
// After a change: scroll range to the workspace, redraw when the text window
// covers the picture. 0.
int genpostproc();
// The program's description for the frame.
void pvdescribe();
// The idle hook: one window event, a resize rebuilds, a reposition centres.
void pv_idle(void *ctx);
// The settings to their defaults (start-up and tests).
void initsettings();
// Back to the start state (tests).
void pvreset();

// ---- Menus (pvmenu.cpp) --------------------------------------------------------------

void bldmainmenu();
// The fixed lines of the layer menu 100 from line first: power layer 1, 2,
// other signal layer, other power layer, all layers, inner layers,
// documentary layer, outline, cancel.
void lines100(int first);

// ---- Dispatcher, settings, view (pvdispatch.cpp) -------------------------------------

int runmenufct(int code, int ulflag);
void rundispmenu();
// An option menu: the chosen line, or the current value when cancelled.
int askoption(int menu, int current);
int ezoomout();
int eoverview();
int ezoomlw();
int ewinzoom();
int ewinmid();
int egbformat();
int ezeromode();
int eoffset();
int egrid();
// Shows the zoom and sets the view.
void pv_setzoom(double z);
void pv_setwinmid(double x, double y);
// The graphics layer's world to the loaded data's workspace.
void pv_defbounds();

// ---- Display (pvdraw.cpp) -------------------------------------------------------------

void updatescreen();
// The report into the text window.
int dispreport();
int edispreport();
int ecolortab();
int ecolorass();
int edispmode();
// The colour of a layer code (the frame's table).
int pvlaycolor(int code);
// The message shown by the last redraw, "" for none.
extern const char *pv_redrawmsg;

// ---- Files (pvfiles.cpp) ----------------------------------------------------------------

int ereadgbfile();
int ereaddrlfile();
int ereadsmtool();
int ewritegbfile();
int ewritedrlfile();
int ewritelay();
int eloadmasks();
int estoremasks();
int eloadextmasks();
int efreemem();
int emoveset();
int esortdrills();
int eviadcode();
int efiledir();
int eshell();
// The aperture table editor.
int egbsetmasks();
// The data set popup: 0 with the index, -1.
int askdataset(int *idx);
// The load / save events of the User Language.
void pvevent(int code);

// ---- Input (pvinput.cpp) -------------------------------------------------------------

// Point input: 0 accepted, 1 and 2 ended by the second and third buttons.
// fn gets 2 start, 0 erase, 1 draw, 3 end, 4 nothing.
typedef void (*pv_ginfunc)(int code, double x, double y, void *data);
int objgraphin(pv_ginfunc fn, void *data, int snap, double *x, double *y);
// A point with an optional rubber box from (x1, y1): 0 with *x, *y, -1
// cancelled.
int getpoint(int box, double x1, double y1, int snap, double *x, double *y);
// Point input with menu 117: 0 with the point, -1 cancelled.
int inpoint(int box, double x1, double y1, double *x, double *y);
// The palette pick: 0..15, or -1.
int getcolor();

// ---- User Language (pvbind.cpp) ------------------------------------------------------

int ulbind();

} // namespace plotsee

#endif
