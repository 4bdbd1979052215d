// Display of the layout programs: the zoom and window state, the full
// redraw of the work area and the redraw of changed figure elements after
// a change.
//
// What it keeps (module-level):
//   curzoom           zoom factor handed to the graphics layer (1.0)
//   curwinx, curwiny  window centre, database units
//   curwinall         1 when the whole workspace lies strictly inside the
//                     visible window (the redraw then skips the visibility
//                     test of each node)
//   bannergone        0 while the start-up banner stays on the screen: until
//                     the first redraw with an element loaded
//
// The drawing of the elements themselves (scan callbacks, airlines, error
// marks, highlight) is not built yet: updatescreen shows the banner or
// clears the work area, and dispflist, dispfix and disperrmark draw
// nothing; the post-processing already calls them where the drawing goes.
#ifndef LAYOUTEDITOR_VOGDISP_H
#define LAYOUTEDITOR_VOGDISP_H

#include "layout/laykern.h"

extern double curzoom, curwinx, curwiny;
extern int curwinall;
extern int bannergone;

// Zoom 1 and the window centred on the workspace.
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
// Full redraw of the work area (the banner while nothing has been shown).
void updatescreen();

// Draws (mode 2), erases (mode 0) or exclusive-ors (mode 3) one figure node.
void dispflist(lay_figure_node *node, int mode);
// Redraw callback of the airline calculation (pool index, mode): 0.
int dispfix(int idx, int mode);
// Mark callback of the design rule check (pool index of a mark, mode).
void disperrmark(int idx, int mode);

// Draws the figure nodes created since the last post-processing (when
// dispnewflag is set) and clears the flag.
void updnewelemdisp();
// Redraws the visible nodes whose short-circuit marking changed.
void updshcirdisp();

// Back to the start state (tests).
void vf_resetdisp();

#endif
