// HP-GL and Postscript writers: check plots of a layer selection for a pen
// plotter and for a Postscript printer. Both receive the traversal's point
// lists (relative to the plot origin) and apply mirroring and rotation
// before converting.
//
// HP-GL: plotter units floor(v * hpcurscaling * 1.063625 + 0.5); areas are
// outlined with the pen inset and hatched (or only outlined with
// hpfillmode 0), arcs become chords.
//
// Postscript: units of 1/100000 inch at scale 1, floor(v * hpcurscaling *
// 104.16666666666667 + 0.5); the prologue scales by 0.00072 so that one
// unit is 0.00072 point. Areas are filled, outlines and lines stroked with
// round caps and joins, arcs written natively.
//
// State:
//   hplastx, hplasty, hplastval   last HP-GL pen position (after transform)
//   pslasttrlwidth                last Postscript line width, -1 none
#ifndef CAM_CAMHPGL_H
#define CAM_CAMHPGL_H

#include <stdio.h>

#include "layout/laypoint.h"

#define HP_PLOTFAC 1.063625
#define PS_UNITFAC 104.16666666666667

extern double hplastx, hplasty;
extern int hplastval;
extern long pslasttrlwidth;

// HP-GL writers: 0 or -1 on a write error.
int hpinit(FILE *fp);
int hpterm(FILE *fp);
int hppen(FILE *fp, int pen);
int hpspeed(FILE *fp, double speed);
int hpfpoint(FILE *fp, double x, double y);
int hpnpoint(FILE *fp, double x, double y);
long hpconv(double v);
// Traversal back end: 0, -1 write error, -2 memory.
int hppoly(FILE *fp, const lay_poly_point *pts, int n, int type, double penwidth);

// Postscript writers: 0 or -1.
int psinit(FILE *fp);
int psterm(FILE *fp);
long psconv(double v);
int pswidth(FILE *fp, double width);
int psfpoint(FILE *fp, double x, double y);
int psnpoint(FILE *fp, double x, double y);
int psarc(FILE *fp, double sx, double sy, double ex, double ey, double cx, double cy, int cw);
int psendpoly(FILE *fp, int type);
// A point list of type 1 filled, 2 open, other closed, lines of width.
int pspoly(FILE *fp, const lay_poly_point *pts, int n, int type, double width);

#endif
