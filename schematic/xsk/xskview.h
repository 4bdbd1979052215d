// Schematic editor: what the user sees and how points, files and plots go
// in and out -- the display with its zoom, window and highlighting, the 14
// item colours and their table element, the graphic input, the element
// files with autosave and program switching, and the plot output.
//
// What it keeps (namespace xsk, module-level):
//   curzoom, curwinx, curwiny   zoom factor (1: the graphics layer's base
//                   window) and window centre in database units
//   lastwzx/y/zoom  the window "Zoom alt" returns to (zoom 0: none);
//   actwzx/y/zoom   the window set last by "Zoom Fenster"
//   curwinall       1 when the whole element rectangle lies strictly inside
//                   the visible window (the scans skip their range tests)
//   bannergone      set by the first full redraw with an element, never
//                   cleared: later redraws without an element draw the
//                   empty work area instead of the banner
//   disphlatrmask   figure node flags drawn highlighted, 0 none
//   asavelasttime   start of the autosave clock (seconds), 0 while it stands
//   plot settings   hpcurpenwidth, hpcurspeed, hpcurscaling, hpfillmode,
//                   pltrotatemode; the plot file is schematic::hpcurfilename
//
// Colour items (itemcoltab, xsk.h): 0 documentation, 1 connections, 2
// symbols, 3 markers, 4 symbol outlines, 5 and 6 polygons of type 2 and 3,
// 7 contact areas, 8 workspace and grid, 9 origin, 10 highlight, 11
// comment texts, 12 tag symbols, 13 tag links. Colours 0..15, 0 not drawn.
//
// Colour table element (class 502 in "xsk.dat", key = table name), compact
// integers of the element stream:
//   code  values             meaning
//   1     n, n colours       colours of items 0 .. n-1 (beyond 13 dropped)
//   0     -                  end
// Written: 1, 14, the 14 colours, 0. Any other code is damaged structure
// (status 6); colours read before it stay changed.
//
// Plot files:
//   HP-GL       "IN;SC;PA;" "VS[n];" "SP<pen>;" then "PU x,y;" / "PD x,y;"
//               one a line, plotter units floor(v * scale * 1.063625 + 0.5)
//               relative to the element origin; ends "PU0,0;SP0;"
//   Postscript  units of 1e-5 inch (floor(v * scale * 104.1666.. + 0.5)),
//               prologue scaling them by 0.00072 to points
//   LaserJet    the raster driver of the CAM library (cam/hpljout.h), the
//               workspace fitted to its bitmap
#ifndef SCHEMATIC_XSK_XSKVIEW_H
#define SCHEMATIC_XSK_XSKVIEW_H

#include <stdio.h>

#include "layout/laypoint.h"
#include "schematic/capkern.h"
#include "schematic/xsk/xskprompt.h"
#include "ulang/ulhooks.h"

namespace xsk {

// The capture model's element, before the layout model's of the same names.
using schematic::cap_figure_node;
using schematic::cp;
using schematic::figlist;
using schematic::planclass;
using schematic::pooll;

#define XSK_COLCLASS 502
#define XSK_STDCOLTAB "standard"
#define XSK_NZOOM 12

// Colour items.
enum {
    XSK_COLDOC = 0,
    XSK_COLCON = 1,
    XSK_COLSYM = 2,
    XSK_COLMARK = 3,
    XSK_COLSYMBND = 4,
    XSK_COLPOLY2 = 5,
    XSK_COLPOLY3 = 6,
    XSK_COLCONTACT = 7,
    XSK_COLWS = 8,
    XSK_COLORIGIN = 9,
    XSK_COLHIGHL = 10,
    XSK_COLCOMMENT = 11,
    XSK_COLTAGSYM = 12,
    XSK_COLTAGLINK = 13,
};

#define XSK_NOCOL -16384     // no rubber line

// Results of the pure point inputs.
#define XSK_INPOINT 0
#define XSK_INCANCEL 1
#define XSK_INDISPMENU 2
#define XSK_INKEY 3

// ---- Colours (xskcolor.cpp) ----------------------------------------------------------

int itemcolor(int item);
int setcolor(int item, int col);
int loadcoltab(const char *name);
int savecoltab(const char *name);
void pardepsetup();
int eitemcolors();

// ---- Display (xskdisp.cpp, xskdraw.cpp) ------------------------------------------------

extern double curzoom, curwinx, curwiny;
extern double lastwzx, lastwzy, lastwzzoom, actwzx, actwzy, actwzzoom;
extern int curwinall, bannergone, disphlatrmask;
extern const double zoomtab[XSK_NZOOM];

void initwinzoom();
void setwinmid(double x, double y);
void setzoom(double z);
void upddispstat();
void rebuildscreen();
void prtzoom();

int eredraw();
int eoverview();
int ezoomlw();
int ezoomout();
int ewinzoom();
int ewinmid();
int esearchpart();
int ehighlnet();

void updatescreen();
void dispflist(schematic::cap_figure_node *node, int mode);
void dispflmark(schematic::cap_figure_node *node, int mode);
void disppool(int idx, int mode, int notext, double x, double y);
void dispfix(int idx, int mode);
void dispwsbound();
void dispwsnull();
void dispwsgrid();
// A dashed polyline: straight segments in an odd number of pieces of at
// most 2 mm, first and last drawn; arcs solid.
void dashpolyline(const lay_poly_point *p, int n, int visible, int col, int mode);
void drawtmppoly(const lay_poly_point *p, int n, int visible, int col, int mode);

void highlattr(int mask);
void dehlattr();
void dehlall();
void highlnet(int net, int value);
void updmarkscr();
void updredisp();

// ---- Graphic input (xskinput.cpp) -------------------------------------------------------

struct xsk_rubber {
    double x1, y1, x2, y2;
    int c1, c2;          // colour items of the rubber lines, XSK_NOCOL none
    int elem;            // pool index following the cursor, -1
    int mode;            // -1 lines, -2 rectangle, -3 circle, -4/-5 arcs,
                         // -6 segment shift, -7 partial shift, -8 offset line
    int reduce;          // the element without texts while it moves
    // set at the start
    int col1, col2, drawred, idle;
    double nx, ny, dx, dy;
};

typedef void (*xsk_ginfunc)(int cmd, double *x, double *y, void *rec);

int objgraphin(xsk_ginfunc fn, void *rec, int snap, int lock, double rx, double ry, double *x,
               double *y);
void ginstdofunc(int cmd, double *x, double *y, void *rec);
void gintapofunc(int cmd, double *x, double *y, void *rec);
void ginsegofunc(int cmd, double *x, double *y, void *rec);
void gincutofunc(int cmd, double *x, double *y, void *rec);
void adjarcend(double sx, double sy, double cx, double cy, double mx, double my, double *ox,
               double *oy);
int puregrinpick();
int grinpick();
int puregraphin(int idx, double x1, double y1, int c1, double x2, double y2, int c2);
int graphin(int idx, double x1, double y1, int c1, double x2, double y2, int c2);
int puregrconin(int kind, int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9);
int grconin(int kind, int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9);
int jumpabs();
int jumprel(double rx, double ry);
int elockanggrid();
int setplcgrid();
int setbackgrid();
// The input state of one pass of the loop, for tests: snapping and the
// angle lock applied to (x, y) relative to (rx, ry).
void snaplock(int snap, int lock, double rx, double ry, double *x, double *y);

// ---- Element files (xskfile.cpp, xskfdir.cpp) ----------------------------------------------

extern long asavelasttime;

int eload(int cmdline, const char *file, const char *name);
int esave(int ask);
int enewelem();
int ereplelem();
int edelelem();
int eupdlib();
int efiledir();
int eloadctab(int given, const char *name);
int esavectab();
void startasaveclock();
void checkautosave();
int savebakfile();
void bakname(const char *pf, char *out);
int chainshell();
// The program's idle hook (hg_idle).
void xskidle(void *ctx);
// Clock seam: t >= 0 is taken as the time now; -1 the system clock.
void xsk_setclock(long t);
// The editor's settings to and from the capture model's parameter set.
void partoset();
void parfromset();

// ---- Plot output (xskplot.cpp, xskhpgl.cpp) ------------------------------------------------

extern double hpcurpenwidth, hpcurspeed, hpcurscaling;
extern int hpfillmode, pltrotatemode;

void initplotstat();
// format: 0 HP-GL, 1 Postscript, 2 LaserJet, 3 generic; out the open file
// of HP-GL and Postscript. 0, or -1 after a message.
int plotxsk(int format, FILE *out, double penwidth);
int ehpplotfile();
int ehppenwidth();
int ehpspeed();
int ehpscale();
int ehpfill();
int ehprotmode();
int ehprunplot();
int epsrunout();
int ebprunout();
int egprunout();
// The plot without prompts, for tests and tools: HP-GL with pen, or
// Postscript, or the LaserJet file. 0 or -1.
int plothpgl(const char *file, int pen);
int plotps(const char *file);
int plotlaser(const char *file);
// HP-GL outline drawing and hatching (type 0 closed, 1 filled, 2 open):
// 0, -1 write error, -2 memory.
int hpdrawpoly(FILE *fp, const lay_poly_point *p, int n, int type, double penwidth);

// ---- Dispatch of the functions above --------------------------------------------------------

// Runs the function of a selection code when it is one of the display,
// file and plot functions: 0 done, -1 no such function here.
int runviewfct(int code, int *result);
// The line of the display popup: 0 when it ran.
int rundispline(int line);
// Points the frame hooks' display steps (xskdisp), the idle hook and the
// start-up load at the functions above.
void bindview();
// Back to the start state (tests).
void xskviewreset();

} // namespace xsk

#endif
