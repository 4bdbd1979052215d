// Pen geometry: point lists (lay_poly_point) turned into pen moves for the
// outputs that draw with a round pen (a Gerber line aperture): outlines with
// the pen inset by half its width, hatch fill of areas, arcs as chords.
// Everything goes through the callbacks of a cam_pen, which carries the
// caller's context.
//
// No state of its own besides the crossing list of the running fill.
#ifndef CAM_CAMPEN_H
#define CAM_CAMPEN_H

#include "layout/laypoint.h"

struct cam_pen {
    int (*move)(void *ctx, double x, double y);      // 0 or -1
    int (*draw)(void *ctx, double x, double y);      // 0 or -1
    // Circular arc; null: arcs are drawn as chords.
    int (*arc)(void *ctx, double sx, double sy, double ex, double ey, double cx, double cy,
               int cw);
    void *ctx;
    int toosmall;       // set by drawpoly when an area was narrower than the pen
};

#define CAM_CLOSED 0
#define CAM_FILLED 1
#define CAM_OPEN 2

// Draws the point list: type CAM_FILLED area (inset outline and hatch with
// a pen width above 0), CAM_OPEN line, anything else a closed outline. 0,
// -1 when a callback failed, -2 out of memory.
int drawpoly(cam_pen *pen, const lay_poly_point *pts, int n, int type, double penwidth);
// Hatch fill of an area with lines 0.7 pen widths apart. 0, -1, -2.
int lfillpoly(cam_pen *pen, const lay_poly_point *pts, int n, double penwidth);
// Chords of an arc through draw, ending exactly at the end point. 0 or -1.
int drawarc(cam_pen *pen, double sx, double sy, double ex, double ey, double cx, double cy,
            int cw);
// The area shrunk by d into a new list that the caller frees: 0, -1 when
// nothing is left, other values out of memory.
int cam_shrinkpoly(lay_poly_point **res, int *resn, const lay_poly_point *pts, int n, double d);
// Bounding box over the corners, each arc centre extending it by its radius.
void cam_polybox(const lay_poly_point *p, int n, double *lx, double *ly, double *ux, double *uy);
// Crossings of the horizontal line at y with the arc: 0, 1 or 2, the left
// one first in x1.
int hcrarc(double sx, double sy, double ex, double ey, double cx, double cy, int cw, double y,
           double *x1, double *x2);

#endif
