// Schematic editor: the writers behind the plot output (xskview.h has the
// commands). Points reach the writers relative to the element origin in
// database units; the writers rotate (pltrotatemode: (x, y) becomes
// (-y, x)) and convert.
//
// What it keeps (namespace xsk): hplastval, hplastx, hplasty the last
// HP-GL point written (after the rotation; hplastval 0: none), and
// pslasttrlwidth the last Postscript line width written (-1 none).
#ifndef SCHEMATIC_XSK_XSKPLOT_H
#define SCHEMATIC_XSK_XSKPLOT_H

#include <stdio.h>

#include "schematic/xsk/xskview.h"

namespace xsk {

typedef int (*pointfn)(FILE *fp, double x, double y);

extern int hplastval;
extern double hplastx, hplasty;
extern long pslasttrlwidth;

void trpltcoord(double *x, double *y);
long hpxconv(double v);
long hpyconv(double v);
int hpinit(FILE *fp);
int hpterm(FILE *fp);
int hppen(FILE *fp, int pen);
int hpspeed(FILE *fp, double speed);
int hpfpoint(FILE *fp, double x, double y);
int hpnpoint(FILE *fp, double x, double y);
// An arc as chords from (sx, sy) around (cx, cy) to (ex, ey), dir 2
// clockwise; the start point is not written. 0 or -1.
int drawarc(FILE *fp, double sx, double sy, double ex, double ey, double cx, double cy, int dir,
            pointfn next);
// Type 0 closed, 1 filled (hatched after the outline), 2 open: 0, -1 write
// error, -2 out of memory, -3 the hatching dropped crossings.
int drawpoly(FILE *fp, const lay_poly_point *p, int n, int type, double pen, pointfn first,
             pointfn next);

int psinit(FILE *fp);
int psterm(FILE *fp);
long psconv(double v);
int pswidth(FILE *fp, double w);
int psfpoint(FILE *fp, double x, double y);
int psnpoint(FILE *fp, double x, double y);
int psarc(FILE *fp, double sx, double sy, double ex, double ey, double cx, double cy, int dir);
int psendpoly(FILE *fp, int type);
int pspoly(FILE *fp, const lay_poly_point *p, int n, int type, double width);

} // namespace xsk

#endif
