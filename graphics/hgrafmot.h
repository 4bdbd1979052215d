// Graphics layer: the interface through which the interactive programs draw,
// show text and read input, on top of the X device layer (mwingraf.h).
//
// What it keeps (module-level, valid from hg_init on):
//   - the frame setup read from the element "frmsetup" (class 401) of
//     "kprefs.dat" in the program directory: colours, the ten menu sections,
//     the project root and the presentation mode hg_winmenu (0 side menus,
//     1 pull-down menus with scroll bars);
//   - the screen areas, each a closed pixel rectangle [x1, x2] x [y1, y2] of
//     the drawing area (origin lower left, y up): work area ware*, menu area
//     mare*, dialog line dare*, toolbar tare*, and the popup area pare*
//     inside the work area; with them the text grids and the base scale;
//   - the world window (hgworld.cpp): world units per millimetre, zoom,
//     centre, element bounds and the scroll bar sliders;
//   - the popup, dialog line, workspace text and toolbar state (hgpopup.cpp).
//
// Frame setup element "frmsetup" (class 401), keyed values until key 0:
//   9  int id, int colour     id 0-3 and 7-13 a frame colour, others skipped
//   10 int section, int col   text colour of menu section 0..9, others skipped
//   12 int section, int col   background of menu section 0..9, others skipped
//   14 string (200)           project root directory
//   16 int                    1 (any non-zero value) pull-down mode
//   0                         end
// Any other key, or any read error, makes the whole element count as
// unreadable: every value goes back to its default.
//
// Invariants:
//   1. Every area lies inside the drawing area once computed; the popup area
//      lies inside the work area's inner rectangle.
//   2. curview names the area the device viewport is set to (-1 unknown);
//      every call that sets the viewport elsewhere sets curview to match.
//   3. wxconv = wzoom * wsxdotsfl and wyconv = wzoom * wsydotsfl after every
//      hg_defzoom, hg_init and hg_resize.
//
// The menus (hgmenu.h) and the input and interaction queue (hginput.h) are
// reached through the seams of hg_seam, so that each piece can be tested
// alone; the defaults are those pieces.
#ifndef GRAPHICS_HGRAFMOT_H
#define GRAPHICS_HGRAFMOT_H

#include "graphics/mwingraf.h"
#include "layout/laypoint.h"

#define HG_SETUPFILE "kprefs.dat"
#define HG_SETUPCLASS 401
#define HG_NSECTIONS 10
#define HG_MAXPROJROOT 200
#define HG_MAXDIALTEXT 80

// ---- Seams to the menu and input pieces --------------------------------------

struct hg_seams {
    void *ctx;
    void (*openwin)(void *ctx);     // open the window (gr_initgraph)
    void (*mouseinit)(void *ctx);   // input state at start-up
    void (*menuinit)(void *ctx);    // menu state at start-up
    void (*mousereset)(void *ctx);  // after a resize: mouse position or crosshair
    void (*menuredraw)(void *ctx);  // after a resize: status, main and sub menu
    void (*queueclear)(void *ctx);  // empty the interaction queue
    int (*waitkey)(void *ctx);      // wait for a key (full workspace text page)
    void (*crosserased)(void *ctx); // the work area was cleared under the crosshair
    void (*busycursor)(void *ctx);  // show the busy cursor
};

extern hg_seams hg_seam;
// Installs the seams (null: the defaults); members left null get defaults.
void hg_defseams(const hg_seams *s);

// ---- Screen areas and derived sizes (hgstart.cpp) -----------------------------

extern int wareax1, wareay1, wareax2, wareay2;
extern int mareax1, mareay1, mareax2, mareay2;
extern int dareax1, dareay1, dareax2, dareay2;
extern int tareax1, tareay1, tareax2, tareay2;
extern int pareax1, pareay1, pareax2, pareay2;
extern int grafxrange, grafyrange;
extern int hg_charxsize, hg_charysize;
extern int scrrealxdim, scrrealydim;
extern int coordminval, coordmaxval;
extern int wsxrange, wsyrange;
extern int hg_twcols, hg_twrows;
extern int hg_mtpcols, hg_mtprows;
extern int hg_tbcols, hg_tbrows, hg_tbatt;
extern int tareaygap;
extern int dcolrange, mrowrange;
extern double wsxdotsfl, wsydotsfl;
extern long lpjxsqr, lpjysqr;
extern int curview;                 // 0 work, 1 menu, 2 dialog, 3 popup, 4 toolbar, -1

// ---- Frame setup ---------------------------------------------------------------

struct hg_msection {
    int textcol, backcol;
    int first, last;                // menu lines of the section; last -1 = empty
};

extern int dialogcol, wstextcol, emarkbrdcol, dmarkbrdcol, emarkfilcol, dmarkfilcol;
extern int poptextcol, popbuttcol, popbackcol, popframecol, popfillcol;
extern int dialogbcol, popbutbcol;
extern hg_msection msectab[HG_NSECTIONS];
extern char hg_projrootname[HG_MAXPROJROOT + 1];
extern int winbordx, winbordy, winframex, winframey;

// External events and the idle hook.
extern int hg_msextevtnum, hg_exteventflag, hg_idleactive;

// Sets the setup defaults.
void initsetup();
// Reads the frame setup from "kprefs.dat" of the program directory: 0, or -1
// with the defaults set (missing file or element, read error, unknown key).
int framesetup();

void hg_init();
int hg_term();
void hg_resize();
int hg_testresize();
int hg_waitevent();
void hg_extevent(int n);
void hg_idleevent();
int hg_winswcode();

// Computes the screen areas (also after a toolbar change) and draws frames.
void initwindim();
void mprepscreen();

void mdrawline(int x1, int y1, int x2, int y2, int col, int mode);
void mdrawrect(int x1, int y1, int x2, int y2, int col, int mode);
void mworkviewport();
void mmenuviewport();
void mdialogviewport();
// Sets the viewport to the whole drawing area (curview -1).
void mfullviewport();

// The scroll bar widgets of pull-down mode (null otherwise).
extern Widget hg_hscroll, hg_vscroll;

// ---- World coordinates (hgworld.cpp) -------------------------------------------

extern double usrcumm, wzoom, wxconv, wyconv, wxmid, wymid;
extern double hg_wlx, hg_wly, hg_wux, hg_wuy;
extern double hg_elx, hg_ely, hg_eux, hg_euy;
extern int scrollxsize, scrollysize, reposreq;
extern double hg_rcx, hg_rcy;

void hg_initworld();
void hg_defunits(double u);
void hg_defzoom(double z);
void hg_defelembounds(double lx, double ly, double ux, double uy);
void hg_defwindow(double x, double y);
int hg_testrepos();
int hg_withinws(double x, double y);
// A pixel value made integer, rounded half away from zero.
int hg_roundpix(double v);
int clxftodot(double x);
int clyftodot(double y);
// Scroll bar values as hg_defwindow sets them (horizontal value, vertical
// value counted from the top); read back by hg_testrepos.
void hg_getscrollvals(int *h, int *v);
void hg_setscrollvals(int h, int v);

// ---- World drawing (hgdraw.cpp) ------------------------------------------------

extern double dashlen;
// Where converted polygons go: gr_drawpoly (tests put a recorder here).
extern void (*hg_polysink)(const gr_polypt *pts, int count, int mode, long wx, long wy, int col,
                           int func);

void hg_wspoly(const lay_poly_point *p, int n, int mode, int col, int func);
void hg_wsvispoly(const lay_poly_point *p, int n, int mode, int col, int func);
void hg_wsline(double x1, double y1, double x2, double y2, int col, int func);
void hg_visline(double x1, double y1, double x2, double y2, int col, int func);
void hg_wsarc(double x1, double y1, double x2, double y2, double xc, double yc, int cw,
              int col, int func);
void hg_visarc(double x1, double y1, double x2, double y2, double xc, double yc, int cw,
               int col, int func);
void hg_wscircle(double x, double y, double xc, double yc, int col, int func);
void hg_viscircle(double x, double y, double xc, double yc, int col, int func);
void hg_wsfillcircle(double x, double y, double xc, double yc, int col, int func);
void hg_visfillcircle(double x, double y, double xc, double yc, int col, int func);
void hg_wsrect(double x1, double y1, double x2, double y2, int col, int func);
void hg_wsgrid(double x0, double y0, double dx, double dy, int col, int func);
void hg_clearws();
void hg_defdashlen(double u);

// Polygon drawing of the work area (popup 0) or the popup/toolbar target
// (popup 1, points in text cells y up); the styled variant for modes with a
// style bit.
void hg_drawpoly(const lay_poly_point *p, int n, int mode, int col, int func, int noclip,
                 int popup);
void hg_drawdashpoly(const lay_poly_point *p, int n, int mode, int col, int func, int noclip,
                     int popup);
// Clips a polygon against one side (0 x >= b, 1 x <= b, 2 y >= b, 3 y <= b);
// open is 1 for an open polyline. The count of the new list (owned by the
// caller, freed with m_free) or -1 when out of memory.
int hg_clippoly(const lay_poly_point *p, int n, int open, int side, double bound,
                lay_poly_point **out);
// Chord points of the arc from P to Q around C of kind k (P and Q not
// stored) appended to a list; the new count, -1 when out of memory.
int hg_arcchords(double px, double py, double qx, double qy, double cx, double cy, int k,
                 lay_poly_point **list, int *n, int *cap);

// ---- Popups, dialog line, workspace text, toolbar (hgpopup.cpp) ----------------

struct hg_selitem {
    char *answer;
    int x1, y1, x2, y2;
};

extern double wpopxl, wpopyl, wpopxu, wpopyu;
extern int hg_tpcols, hg_tprows, pareaygap;
extern int wpoparea, wpopareacols, wpoparearows;
extern int piareaflag, pxoff, pyoff, pxdim, pydim;
extern int tiareaflag, txoff, tyoff, txdim, tydim;
extern int wpopareaxoff, wpopareayoff, wpopareavpy;
extern double wpopxconv, wpopyconv;
extern hg_selitem *selitl, *tselitl;
extern int selitn, tselitn;
extern int wpopareaid, wpopdispflag;
extern char dialtext[HG_MAXDIALTEXT + 1];
extern int wtextmodeflag, hg_wtextflag, wtextrow, wtextcol;

void initpopup();
void inittext();
void initpopdim();
// The popup's inner rectangle of the work area in device pixels.
void hg_popinner(int *x1, int *y1, int *x2, int *y2);
void hg_calcpopdim(double xl, double yl, double xu, double yu, int cols, int rows,
                   double *rxl, double *ryl, double *rxu, double *ryu);
void hg_showpop(double xl, double yl, double xu, double yu);
int hg_restpop();
// Forgets the saved popup background (freed, not copied back).
void hg_droppop();
int hg_setmousetext(const char *answer);
int hg_getpopfillcol();
void hg_popsetarea(int target);
void hg_defpopcliparea(int on, double r1, double c1, double r2, double c2);
void mpopviewport();
void hg_prtpoptext(int row, int col, const char *text);
void hg_drawpoptext(double row, double col, const char *text, int fg, int bg);
int hg_prtpopchoice(int row, int col, const char *text, const char *answer);
void hg_drawpopcolbar(int r1, int c1, int r2, int c2, int col);
void hg_drawpopframe(int r1, int c1, int r2, int c2, int col);
int hg_drawpopcolchoice(int r1, int c1, int r2, int c2, int col, const char *answer);
int hg_defpopareachoice(double r1, double c1, double r2, double c2, const char *answer);
void hg_drawpoppoly(lay_poly_point *p, int n, int mode, int col, int func);
// Hit tests relative to the popup's (toolbar's) lower left corner: the
// answer of the newest choice containing the point, or null.
const char *findselitem(int x, int y);
const char *findtselitem(int x, int y);
// Empties a choice list.
void hg_clrselitems();
void hg_clrtselitems();
void hg_prtdialog(const char *text);
void hg_clrdialog();
void resttext();
void hg_clrwstext();
void hg_prtwstext(int row, int col, const char *text);
void hg_prtwstermstr(const char *text);
void hg_endwstext();
void hg_clrtoolbar(int freeit);
// Remembered toolbar size of the last layout, and its reset.
void hg_forgettbsize();

#endif
