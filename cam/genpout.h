// Generic system printer driver: the same interface as the LaserJet driver
// (point lists in dots, a bitmap size and dots per database unit from the
// driver). No system printer is bound here: the driver reports itself
// unavailable, and every operation that would print fails.
#ifndef CAM_GENPOUT_H
#define CAM_GENPOUT_H

#include "cam/hpljout.h"

// 1 when a printer is bound (the menu shows the generic output), else 0.
int gp_avail();
// 0, or -1 (no printer) / -2 (no memory).
int gp_open();
int gp_close();
// Bitmap size in dots and dots per database unit; unchanged without printer.
void gp_getbmsize(int *x, int *y);
void gp_getbmfac(double *fx, double *fy);
// 0, -1 without printer, -2 no memory.
int gp_drawpoly(const bitmap_poly_point *pts, int n, int type);
// The colour of the next plot code, before each pass of a layer-table plot.
void gp_setcolor(int plotcode);

#endif
