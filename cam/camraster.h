// Raster plot binding: the loaded element scaled to fit the printer's
// bitmap and its point lists converted into driver dots, for the LaserJet
// driver (hpljout.h) and the generic printer driver (genpout.h).
//
// Dots of a point (x, y) relative to the plot origin, with the workspace
// (lx, ly) .. (ux, uy) and f dots per database unit:
//   dot x = floor(f * (rotated ? uy - y - yorg : x - lx + xorg) + 0.5)
//   dot y = floor(f * v + 0.5), v = rotated ? x - lx + xorg : y - ly + yorg,
//           mirrored: v = rotated ? ux - x - xorg : uy - y - yorg
// Mirroring exchanges the arc directions.
//
// State: bpconvf (LaserJet), gpconvfx / gpconvfy and genpscaleadj (generic).
#ifndef CAM_CAMRASTER_H
#define CAM_CAMRASTER_H

#include "cam/hpljout.h"
#include "layout/laypoint.h"

extern double bpconvf, gpconvfx, gpconvfy;
extern int genpscaleadj;

// Opens the LaserJet driver on path and fits the element: 0, or -1 with
// cam_errmsg.
int bpinit(const char *path);
// Writes and closes: 0, or -1 with cam_errmsg.
int bpterm();
// Traversal back ends: 0, -1 write error, -2 memory.
int bppoly(const lay_poly_point *pts, int n, int type);
int gppoly(const lay_poly_point *pts, int n, int type);
int gpinit();
int gpterm();

int bpconvx(double x, double y, double f);
int bpconvy(double x, double y, double f);
int bpconvtyp(int kind);

#endif
