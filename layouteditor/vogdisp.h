// Display of the layout programs: the zoom and window state with the
// display menu functions, the full redraw of the work area, the drawing of
// every element kind (the callbacks of the layout model's figure-list
// scan), and the highlighting of nets and of attribute-marked elements.
//
// What it keeps (module-level):
//   curzoom           zoom factor handed to the graphics layer (1.0)
//   curwinx, curwiny  window centre, database units
//   curwinall         1 when the whole workspace lies strictly inside the
//                     visible window (the redraw then skips the visibility
//                     test of each node)
//   lastwzx, lastwzy, lastwzzoom   the window "Zoom alt" returns to (zoom
//                     0: none); actwzx, actwzy, actwzzoom the window set
//                     last by "Zoom Fenster"
//   bannergone        0 while the start-up banner stays on the screen: until
//                     the first redraw with an element loaded
//   highll[highln]    highlighted nets (capacity highlmax, grown by 5),
//                     sorted by net (tree) number: {net, request count,
//                     changed}; a net is highlighted while its count is at
//                     least 1, and `changed` marks entries whose display the
//                     next updhighlscr brings up to date
//   disphlatrmask     attribute bits (figure node flags) of the elements
//                     drawn highlighted, 0 none
//   dispcolpowlay[12] colours of the shown power layers, -1 not shown;
//                     disppowlay some power layer is shown; dispdrilluse
//                     drill holes are drawn (fetchpowcol)
//
// Zoom table (zoomtab): 0.01, 0.05, 0.1, 0.5, 1, 2, 3, 4, 5, 10, 20, ended
// by the first entry that is not positive.
//
// Drawing: every item takes its colour from the colour table (vogcolor.h)
// by its layer; a colour of 0 is not drawn. Draw modes are the graphics
// layer's raster functions: 0 copy, 1 remove the colour's planes, 2 add
// them, 3 exclusive or. Highlighting adds the planes of the highlight colour
// (-11) to an item's colour; copper of a level that shorts nets gets them
// too. A figure node is visible when curwinall is set, it has no coarse box,
// or its coarse box overlaps the window's cells (laysize.h).
#ifndef LAYOUTEDITOR_VOGDISP_H
#define LAYOUTEDITOR_VOGDISP_H

#include "layout/laykern.h"
#include "layout/laypoint.h"

#define VF_NZOOM 12

struct vf_hlentry {
    int net;                // tree number
    int count;              // highlight requests
    unsigned char changed;  // display to be brought up to date
};

extern double curzoom, curwinx, curwiny;
extern int curwinall;
extern double lastwzx, lastwzy, lastwzzoom;
extern double actwzx, actwzy, actwzzoom;
extern int bannergone;
extern const double zoomtab[VF_NZOOM];
extern vf_hlentry *highll;
extern int highln, highlmax;
extern int disphlatrmask;
extern int dispcolpowlay[12];
extern int disppowlay, dispdrilluse;

// ---- Window and zoom (vogdisp.cpp) ---------------------------------------------

// Zoom 1 and the window centred on the workspace; no highlighting.
void initwinzoom();
// New window centre, then status, redraw and (with an element) the zoom
// event of the User Language.
void setwinmid(double x, double y);
// New zoom factor, then status, redraw and (with an element) the zoom event.
void setzoom(double z);
// curwinall from the workspace and the visible window.
void upddispstat();
// After a change of the window size: the layer's window, status, redraw
// unless the work area shows text.
void rebuildscreen();
// 1 when node n is visible in the window whose coarse cells are given.
int vf_nodevisible(const lay_figure_node *n, short xl, short xh, short yl, short yh);
// The coarse cells of the visible window.
void vf_wincells(short *xl, short *xh, short *yl, short *yh);

// Draws the figure nodes created since the last post-processing (when
// dispnewflag is set) and clears the flag.
void updnewelemdisp();
// Redraws the visible nodes whose short-circuit marking changed.
void updshcirdisp();

// ---- Display menu functions (vogzoom.cpp) -----------------------------------------
// Each returns 0 or the non-zero result of its failing step; all but
// eredraw and ewidewidth refuse ("Befehl fuer dieses Element nicht
// erlaubt!") when no element is loaded, esearchpart and equeryitem also for
// padstacks and pads.

int eredraw();
int eoverview();
int ezoomlw();
int ezoomout();
int ewinzoom();
int ewinmid();
int ewidewidth();
int esearchpart();
int equeryitem();


// ---- Redraw and drawing (vogdraw.cpp) ----------------------------------------------

// Full redraw of the work area: workspace border, origin, background grid,
// the visible figure nodes, the airlines and the error marks (the banner
// while nothing has been shown).
void updatescreen();
// Draws one figure node in a draw mode.
void dispflist(lay_figure_node *node, int mode);
// The same in the net highlight pass: only copper, only pins of listed
// nets whose display changes.
void disphlnetelem(lay_figure_node *node, int mode);
// A pool element (part macro, airline chain, temporary element) displaced
// by x, y, without attribute highlighting and error colour.
void disppool(int idx, int mode, double x, double y);
// Redraw callback of the airline calculation (pool index, mode): 0.
int dispfix(int idx, int mode);
// The airlines of net (tree index) i; nothing for a net whose airlines are
// hidden.
void dispairline(int i, int mode);
// Nets whose airlines are hidden, by tree number (vf_airlhide[0..
// vf_airlhiden-1]); the element load empties the list. vf_setairlhide hides
// (1) or shows (0) the net with tree number t: 0, -1 out of memory.
// vf_airlhidden: 1 when pool index idx is the airline chain of a hidden net.
extern int *vf_airlhide;
extern int vf_airlhiden;
int vf_setairlhide(int t, int hide);
int vf_airlhidden(int idx);
void vf_clrairlhide();
// The error marks of the rule check (colour -10).
void disperrlist();
// Mark callback of the design rule check (pool index of a mark, mode).
void disperrmark(int idx, int mode);
void dispwsbound();
void dispwsnull();
void dispwsgrid();
// The colours of the power layers (dispcolpowlay, disppowlay, dispdrilluse).
void fetchpowcol();
// A dashed outline: straight edges in an odd number of dashes of about
// 1 mm (first and last drawn), arcs solid; style 2 leaves out the closing
// edge. clipped: the outline may leave the window.
void drawdashbord(const lay_poly_point *p, int n, int style, int clipped, int col, int mode);
// The same with solid edges.
void drawtmppoly(const lay_poly_point *p, int n, int style, int clipped, int col, int mode);
// A line in the colour and mode of the text being drawn (the line callback
// of the vector font): 0.
int drawtline(double x1, double y1, double x2, double y2);

// ---- Highlighting (voghighl.cpp) ------------------------------------------------

void highlattr(int mask);
void dehlattr();
void highlnet(int net);
void dehlnet(int net);
void highlpartnet(const char *part);
void dehlpartnet(const char *part);
void updhighlscr();
void dehlall();
// The list: a request more for net (a new entry: count 1, changed); a
// request less; the entries without requests removed; the entry of a net
// or -1.
void nethlins(int net);
void nethldel(int net);
void nethlpurge();
int gethlidx(int net);

// Back to the start state (tests).
void vf_resetdisp();

// Draws (mode 2) every node of the figure list whose box meets the coarse
// window, in the order of the list: through the figure-list index kept for
// the redraw, or with walk set (or a window too large for the index) by
// walking the whole list. Both draw the same nodes in the same order. The
// number of nodes looked at.
int vf_visitvisible(short xl, short xh, short yl, short yh, int walk);
// The same index for any window: the number of candidates (a superset of
// the nodes whose box meets the window, nodes without a box included),
// which vf_figcand gives from the last node of the list to the first; -1
// when the index cannot be built (out of memory), so that the caller walks
// the list.
int vf_figquery(short xl, short xh, short yl, short yh);
lay_figure_node *vf_figcand(int i);
// Frees the redraw's index.
void vf_resetvisidx();

#endif
