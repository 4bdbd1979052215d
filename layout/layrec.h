// Record constructors: the one way to make an item record of the layout
// kernel (laykern.h) together with its pool slot. The item reader, the board
// generator and the tests build every record through these, so that a record
// kind is filled in one place.
//
// Each call makes the record block and a new slot of count 1, owned by the
// caller, with no next and no sub; a reference (mac >= 0) gets the macro
// header as its sub and takes one count of it. Every call answers the pool
// index, or -1 when memory is exhausted; then nothing is left allocated and
// the module's caller sets its own status.
//
// Points: a polygon or path of n points copies them from pts; with pts
// null the points are zero and the caller fills them in.
#ifndef LAYOUT_LAYREC_H
#define LAYOUT_LAYREC_H

#include "layout/laykern.h"

// Polygon (pool type 16).
int li_newpoly(int layer, int net, int ptype, int mirvis, const lay_poly_point *pts, int n);
// Path (17): trace, line, hatch line.
int li_newpath(float width, int layer, int net, const lay_poly_point *pts, int n);
// Text (18); text of at most LAY_MAXNAME characters.
int li_newtext(const char *text, float x, float y, float angle, float size, int layer,
               int mirror, int mode);
// Drill hole (19).
int li_newdrill(float x, float y, float radius, int dclass);
// Unnamed reference (5): a via in a layout, a pad in a padstack.
int li_newuref(int mac, float x, float y, float angle, int layer, int mirror, int net);
// Named reference (6): a part in a layout, a pin (a padstack) in a part.
int li_newnref(int mac, const char *name, float x, float y, float angle, int layer,
               int mirror);
// Internal reference (4): a padstack offered as a via type.
int li_newiref(int mac, int kind);
// Name placement (7), a modifier of a named reference.
int li_newnplc(float x, float y, float angle, float size, int mirror, int reserved);

#endif
