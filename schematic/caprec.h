// Record constructors: the one way to make a record of the capture kernel
// (capkern.h) together with its pool slot. The element reader, the editor
// and the tests build every record through these, so that a record kind is
// filled in one place.
//
// Each call makes the block and a new slot with count 1, held by the
// caller, with no next and no ref; a placement, internal reference or bus
// tap with a macro (mac >= 0) gets it as its ref and takes one hold of it,
// an attribute value or a text with a definition (or pin) likewise. Names
// and texts longer than CAP_MAXNAME characters are cut there. Every call
// answers the slot, or -1 when memory runs out; then nothing is left
// allocated and the caller sets its own status.
#ifndef SCHEMATIC_CAPREC_H
#define SCHEMATIC_CAPREC_H

#include "schematic/capkern.h"

namespace schematic {

// Unnamed placement (type 2) and named placement (3) of macro mac.
int ci_newuref(int mac, float x, float y, float angle, int selector, int childsel, int mirror);
int ci_newnref(int mac, const char *name, float x, float y, float angle, int selector,
               int childsel, int tagptyp, int mirror);
// Internal reference (4).
int ci_newiref(int mac, int kind);
// Name text position (5), attribute value (6) referring to a definition or
// a pin's named placement, attribute definition (7, count 0), tag link (8).
int ci_newtrans(float x, float y, float angle, float size, int mirror, int mode);
int ci_newattrval(int ref, const char *value);
int ci_newattrdef(const char *name);
int ci_newtaglink(int mode, const char *destname, const char *pinname,
                  cap_figure_node *owner);
// Polygon (16) of n points (zero when pts is null).
int ci_newpoly(int selector, int ptype, const lay_poly_point *pts, int n);
// Text (17); def is the attribute definition of a "$" text or -1.
int ci_newtext(const char *str, float x, float y, float angle, float size, int selector,
               int mirror, int mode, int def);
// Connection line (18) of n segments copied from segs (zero when null).
int ci_newcon(int vertical, int coord, const cap_segment *segs, int n);
// Bus tap (19) with the tap symbol's macro.
int ci_newbustap(int mac, const char *name, float angle, int pos, int segidx, int childsel,
                 int mirror);
// Name pattern (20).
int ci_newnpat(const char *pattern);

// Block of a connection line with room for n segments (sn set to n).
cap_connection *ci_conblock(int n);

// Links modifier mod (or a bus tap) into the chain of owner, after the
// modifiers it has (before its macro); the hold of mod passes to the link.
void ci_linkmod(int owner, int mod);

} // namespace schematic

#endif
