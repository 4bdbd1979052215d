// Internal calls of the board generator shared by its in-memory builder
// (boardgen.cpp) and its file writer (boardfile.cpp): the library elements
// and the record builders. Every builder returns the pool index of a new
// entry (count 1, owned by the caller), or -1 with bg_errstat.
#ifndef TESTSUPPORT_BOARDGEN_INT_H
#define TESTSUPPORT_BOARDGEN_INT_H

#include "testsupport/boardgen.h"

// Library elements, in the order they are written (each references only
// those before it).
#define BGI_PAD 0
#define BGI_VPAD 1
#define BGI_TH 2
#define BGI_VIA 3
#define BGI_R2 4
#define BGI_Q4 5
#define BGI_NLIB 6
#define BGI_MAXLIBITEMS 8

const char *bgi_libname(int lib);
int bgi_libclass(int lib);
// Workspace of the library element: lower-left x, y, upper-right x, y.
void bgi_libbox(int lib, double *box);
// Macro header of the library element (made unloaded when missing).
int bgi_macro(int lib);
// Its items into items[]: their count, or -1.
int bgi_libitems(int lib, int *items);

// Checks the parameters and plans the board: 0 or -1. bgi_cleanup frees the
// plan.
int bgi_setup(const bg_params *p, bg_report *r);
void bgi_cleanup(void);
// bg_build with the design file name of the loaded element.
int bgi_build(const bg_params *p, bg_report *r, const char *file);

int bgi_poly(int layer, int ptype, int net, const double *xy, const unsigned char *kinds, int n);
int bgi_rect(int layer, int ptype, int net, double lx, double ly, double ux, double uy);
int bgi_path(int layer, double width, int net, const double *xy, const unsigned char *kinds,
             int n);
int bgi_line(int layer, int net, double x1, double y1, double x2, double y2);
int bgi_text(const char *s, int layer, double x, double y, double size, int mode);
int bgi_drill(double x, double y, double radius);
int bgi_uref(int mac, double x, double y, int layer, int net);
int bgi_nref(int mac, const char *name, double x, double y, double angle, int mirror);
int bgi_intref(int mac);

#endif
