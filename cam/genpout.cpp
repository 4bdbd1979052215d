// Generic system printer driver without a bound printer (see genpout.h).
#include "cam/genpout.h"

int gp_avail()
{
    return 0;
}

int gp_open()
{
    return -1;
}

int gp_close()
{
    return -1;
}

void gp_getbmsize(int *, int *) {}

void gp_getbmfac(double *, double *) {}

int gp_drawpoly(const bitmap_poly_point *, int, int)
{
    return -1;
}

void gp_setcolor(int) {}
