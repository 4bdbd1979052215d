// Picking of the layout programs: the zoom-scaled pick tolerance, hit tests
// of segments, corners and drill holes, and the display texts of layers in
// the element query.
//
// The pick tolerance is 3 mm on the screen: 113.38582677165356 database
// units divided by the current zoom factor, so zooming in by two halves it.
#ifndef LAYOUTEDITOR_VOGPICK_H
#define LAYOUTEDITOR_VOGPICK_H

#include "layout/laykern.h"
#include "layout/laypoint.h"

#define VF_QRYLEN 40                // characters of a query line
#define VF_PICKSCREEN 113.38582677165356   // 3 mm in database units at zoom 1

// The pick tolerance at the current zoom.
double picktolerance();

// Index of the first segment of positive length that (x, y) lies on within
// the tolerance (its projection between the ends, its perpendicular
// distance at most the tolerance, whatever the trace width); closed adds
// the segment from the last point back to the first. -1 none.
int hitseg(const lay_poly_point *p, int n, int closed, double x, double y);
// Index of the first point within the square box of half-size the
// tolerance around (x, y), -1 none.
int hitpoint(const lay_poly_point *p, int n, double x, double y);
// 1 when the drill's centre lies within that box.
int hitdrill(const lay_drill_rec *d, double x, double y);

// The layer as the query panels show it: signal layers as their number,
// "Power %d", "Alle", "Innenl.", documentary layers "D. %d/%d" or
// "D. %d/B" (both sides); empty for other codes. text holds 16 bytes.
void fillquerylayer(int layer, char *text);

// Pick state of the last pickfelem call (module-level, reset by each call):
//   pickxcoord, pickycoord        the pick point
//   pickrlx .. pickruy            the pick box: the point +- the distance
//   picklaycode, pickelemtyp      requested layer (-1 any) and element kind
//   pickmaxdist                   the maximum distance
//   pickcurelem                   figure node being scanned
//   pickcurpin, pickcurwidth      pin name and routing width while the scan
//                                 walks inside a pin
//   pickminelem .. pickminpin     best candidate: node, signed distance,
//                                 layer, net, width (-1 unknown), pin name
//   pickmintext, pickminsize      text and size of the best text (kind 4)
extern double pickxcoord, pickycoord;
extern double pickrlx, pickrly, pickrux, pickruy;
extern int picklaycode, pickelemtyp;
extern double pickmaxdist;
extern lay_figure_node *pickcurelem;
extern char pickcurpin[LAY_MAXNAME + 1];
extern double pickcurwidth;
extern lay_figure_node *pickminelem;
extern double pickmindist;
extern int pickminlay, pickmintree;
extern double pickminwidth;
extern char pickminpin[LAY_MAXNAME + 1];
extern char pickmintext[VF_QRYLEN + 1];
extern double pickminsize;

// The element of kind nearest to (x, y) within maxdist: 1 with the
// top-level node, its layer, net and width (-1 unknown, else rounded) where
// asked for, the pin name in pickminpin; 0 none; -1 out of memory. Kinds:
//   0  named references (parts, pins): the origin, the copper of their pins
//      that belong to a net
//   1  unnamed references (vias, pads): the origin, their copper
//   2  areas (polygon types 1, 2, 4, 6 to 9)
//   3  traces
//   4  texts, by their box (also rotated)
//   5  routing copper: traces and copper or potential areas on signal, all
//      or inner layers
//   6  pins: the copper of pins that belong to a net
// The candidate on the preferred layer pickpreflay wins over any on another
// layer; otherwise the nearer, the later on a tie; a hidden layer is never
// picked, nor an origin while the origin mark is hidden. Distances are
// signed (negative inside an area, a trace or a text box).
int pickfelem(double x, double y, int layer, int kind, double maxdist, lay_figure_node **node,
              int *outlay, int *net, int *width);

// Picks at a point read without snapping (grinpick). A cancelled input
// gives -1 silently; nothing hit gives -1 and "Kein Pick Element
// gefunden!".
//   pickpath, pickpoly: the segment (corner mode: the corner) index within
//     the last path or polygon in figure-list order that is hit, the
//     preferred layer first, hidden layers never; polygons other than
//     documentary lines are closed.
//   pickref: a part or pin (named 1) or a via or pad (named 0); 0.
//   picktext: a text; 0.   pickdrill: the last drill hole hit; 0.
//   pickpin: the part (empty outside a layout) and pin of a pin's copper
//     (names of LAY_MAXNAME + 1 bytes); 0.
int pickpath(lay_figure_node **node, int corner);
int pickpoly(lay_figure_node **node, int corner);
int pickref(lay_figure_node **node, int named);
int picktext(lay_figure_node **node);
int pickdrill(lay_figure_node **node);
int pickpin(char *part, char *pin);

// The net index (into ctreel) of the connectivity level of a node that lies
// in exactly one level with a known net, -1 otherwise.
int qrylevtridx(const lay_figure_node *node);

// Element query at the last input point (hg_mswsx, hg_mswsy) with the pick
// tolerance: a pin, an area, routing copper, a text, in this order. The
// query menu (vf_prog.mquery + 1 pin, + 2 trace, + 3 text, + 4 area) with
// elemquerybuf filled, -1 nothing.
#define VF_QRYLINES 10
extern char elemquerybuf[VF_QRYLINES][VF_QRYLEN + 1];
int querycoord();
// Writes the query buffer into the dynamic lines of that query menu.
void fillqueryinfo(int menu);

// The quadrant of an angle in radians: floor((angle + pi/4) / (pi/2)) mod 4.
int getnangnum(double angle);

#endif
