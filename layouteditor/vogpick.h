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

// The element of kind nearest to (x, y) within maxdist (see the file):
// 1 with the top-level node, its layer, net and width (-1 unknown) where
// asked for; 0 none; -1 out of memory. Kinds built so far: 2 areas
// (polygon types 1, 2, 4, 6 to 9), 3 traces, 5 routing copper (traces and
// copper or potential areas on signal, all or inner layers). The
// candidate on the preferred layer pickpreflay wins over any on another
// layer; otherwise the nearer, the later on a tie; a hidden layer is never
// picked. Distances are signed (negative inside an area or a trace).
int pickfelem(double x, double y, int layer, int kind, double maxdist, lay_figure_node **node,
              int *outlay, int *net, int *width);

// The quadrant of an angle in radians: floor((angle + pi/4) / (pi/2)) mod 4.
int getnangnum(double angle);

#endif
