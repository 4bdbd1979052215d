// Polygon geometry: the point list shared by every polygon and path of the
// layout model, its transforms, and the exact predicates on it -- where
// segments and arcs cross, whether two polygons cross or contain one another,
// and the signed distance of a point from a polygon outline.
//
// Point list (lay_poly_point): corners and arc centres in one array.
//   - A centre stands between two corners. The arc leaves the corner before
//     it, runs round the centre (kind 1 counter-clockwise, kind 2 clockwise,
//     y axis up) and ends at the corner after it. Its radius is the distance
//     of its start corner from the centre.
//   - A polygon is closed: the point after the last one is point 0, so a
//     centre at index 0 belongs to the arc from the last corner to point 1.
//     A path is open and never starts or ends on a centre.
//   - The edge of corner i runs to the next corner, through the centre when
//     the point after i is one.
//   - Normalised polygon: at least three points, no corner repeated,
//     counter-clockwise (interior to the left of every edge), no crossing of
//     its own edges, every arc end on its circle. The signed distance and the
//     concavity test expect it.
//
// Conventions:
//   1. Coordinates are database units stored as floats; every computation
//      runs in doubles.
//   2. Coordinates within P_EPS are equal; see the tolerance block below for
//      where each tolerance applies.
//   3. Functions return 0 (or a count) on success, -1 for invalid input and
//      -2 when memory is short. Coordinates come back in the module results
//      below, which the next call of the same kind overwrites.
//
// Distance tables: one table is current (pdistl, pdistn, pdiststat), built by
// p_polydinit and queried by p_polydist. Callers that need several keep them
// as handles (p_polydget, p_polydput). Code of the polygon kernels that needs
// a table of its own (the crossing test here, the closing and the expansion)
// uses a pdist_table on its own stack instead, so the caller's current table
// is never disturbed by an inner call.
#ifndef LAYOUT_POLYCALC_H
#define LAYOUT_POLYCALC_H

#include "layout/laypoint.h"   // lay_poly_point: kind is P_CORNER, P_CCW or P_CW

#define P_CORNER 0              // a corner (or path end point)
#define P_CCW 1                 // arc centre, the arc runs counter-clockwise
#define P_CW 2                  // arc centre, the arc runs clockwise

// Tolerances shared by the polygon code.
#define P_EPS 0.01              // equal coordinates; shortest segment, smallest
                                // radius; axis decisions; parallel segments
                                // (determinant); tangent contacts
#define P_ANGEPS 0.0001         // an angle is a multiple of 90 degrees
#define P_CONCEPS 0.0001        // concavity, times the squared edge length
#define P_TINY 1e-20            // degenerate lengths in the expansion

#define P_STDPOLYN 50           // points of the static rotation buffer
#define P_STDPDISTN 50          // entries of a distance table kept without
                                // allocation

// ---------------------------------------------------------------------------
// Model and transforms

// Bounding box of the last p_polyrange call; the closing of the polygon
// buffer sets it too and p_addoffpoly moves it.
extern double p_polyxmin, p_polyymin, p_polyxmax, p_polyymax;

// The polygon buffer: a growable list (grown by 10 points) that the closing
// turns into a normalised polygon. A count of 0 means the next store starts
// a new block, so a caller may take the array over by copying the pointer
// and setting p_polyn to 0.
extern lay_poly_point *p_polyl;
extern int p_polyn, maxpoly;

// Box of the points, arcs included (each arc with the axis extremes it
// passes): 0, or -1 when n <= 0.
int p_polyrange(const lay_poly_point *pl, int n);

// Adds (dx, dy) to every point of the polygon buffer, centres included, and
// to the box values.
void p_addoffpoly(double dx, double dy);

// Mirrors (y negated) and then rotates the list about the origin, keeping
// its orientation and arc kinds. *res receives the input itself (a quarter
// turn class 0, no mirror, no copy wanted) or the static buffer (n <= 50),
// both with result 0 (the buffer is valid until the next rotation), or a heap
// copy with result 1 that the caller frees; -2 when memory is short.
int p_rotmirrpoly(lay_poly_point **res, lay_poly_point *pl, int n, double ang,
                  int mirror, int copy);

// 0, 1, 2 or 3 for an angle within P_ANGEPS of 0, 90, 180 or 270 degrees
// (any multiple of a full turn added); -1 for any other angle.
int p_angclass(double ang);

// Reverses the direction of traversal in place; point 0 keeps its place and
// every centre stays between the same two corners. Arc kinds are unchanged.
void chgpolyori(lay_poly_point *pl, int n);

// 1 when the polygon is concave or has a clockwise arc, 0 when convex.
int p_concavepoly(const lay_poly_point *pl, int n);

// ---------------------------------------------------------------------------
// Crossings

// Crossing points of the last crossing test that reported one or two.
extern double p_crp1x, p_crp1y, p_crp2x, p_crp2y;

// Segment P1P2 against segment P3P4: 1 and the point in p_crp1x/p_crp1y, or
// 0. Parallel and collinear segments never cross; touching ends do.
int p_crsegseg(double x1, double y1, double x2, double y2,
               double x3, double y3, double x4, double y4);

// Segment P1P2 against the arc from (sx, sy) to (ex, ey) round (cx, cy),
// clockwise when cw is 1: 0, 1 or 2 crossing points (a tangent counts once).
int p_crsegarc(double x1, double y1, double x2, double y2,
               double sx, double sy, double ex, double ey, double cx, double cy, int cw);

// Arc against arc, each given by start, end, centre and clockwise flag: the
// number of crossing points; a tangent contact passed by both gives 2 equal
// points. Arcs round one centre never cross.
int p_crarcarc(double s1x, double s1y, double e1x, double e1y, double c1x, double c1y, int cw1,
               double s2x, double s2y, double e2x, double e2y, double c2x, double c2y, int cw2);

// Edge of list a from corner i to corner ea (an arc round centre ca, or
// straight when ca < 0) against the edge of list b from k to eb round cb:
// the number of crossing points, in p_crp*, as the three tests above give it.
int p_credges(const lay_poly_point *a, int i, int ea, int ca,
              const lay_poly_point *b, int k, int eb, int cb);

// 1 when the polygons cross, touch or one lies inside the other, else 0; -1
// for an empty list or a polygon too small for a distance table; -2 when
// memory is short. Leaves the box of b in p_polyxmin .. p_polyymax.
int p_crosspoly(const lay_poly_point *a, int na, const lay_poly_point *b, int nb);

// 1 when edges of the two polygons cross or touch (containment is not looked
// for), else 0; -1 for an empty list.
int p_purecrosspolychk(const lay_poly_point *a, int na, const lay_poly_point *b, int nb);

// ---------------------------------------------------------------------------
// Signed distance

// One entry per corner V of the polygon: V and the edge that starts at V.
struct pdist_entry {
    double a, b;                // straight: unit direction; arc: centre
    double c;                   // straight: length; arc: x of the start vector
    double d;                   // arc: y of the start vector (centre to the
                                // first end in counter-clockwise order)
    double e, f;                // arc: end vector (centre to the second end)
    double radius;              // arc: distance of V from the centre
    double vx, vy;              // V
    unsigned char swapped;      // arc: 1 for a clockwise arc (start vector
                                // from the far end)
    unsigned char reflex;       // V is a reflex (inward) vertex
    unsigned char edgekind;     // PD_*
    unsigned char junction;     // V joins a straight edge and an arc such that
                                // the arc decides the sign near V
};

#define PD_RIGHT 0              // horizontal towards +x
#define PD_LEFT 1               // horizontal towards -x
#define PD_UP 2                 // vertical towards +y
#define PD_DOWN 3               // vertical towards -y
#define PD_SLANT 4              // any other straight edge
#define PD_ARC 5                // an arc

// A detached table that owns its entries.
struct pdist_handle {
    pdist_entry *entries;
    int count;
};

// The current table: its entries, their number, and 1 when the module does
// not own them (the static buffer or an installed handle), 0 when they are a
// heap block of the module.
extern pdist_entry *pdistl;
extern int pdistn;
extern int pdiststat;

// Builds the current table for a normalised polygon: 0; -1 when n <= 2; -2
// when memory is short. Must be paired with p_polydterm or p_polydget before
// the next p_polydinit.
int p_polydinit(const lay_poly_point *pl, int n);

// Signed distance of the point from the current table's polygon: negative
// inside, positive outside; 0 for an empty table.
double p_polydist(double x, double y);

// Releases the current table (frees it when the module owns it).
void p_polydterm(void);

// Detaches the current table into a new handle; the module is left without
// a table. Null when there is no table or memory is short (the table then
// stays current).
pdist_handle *p_polydget(void);

// Releases the module's own table and makes the handle's table current; the
// handle keeps ownership. A null handle leaves no table current.
void p_polydput(pdist_handle *h);

// Frees the handle and its table. When that table is the current one the
// module is left without a table.
void p_polydfree(pdist_handle *h);

// A table of its own, for code that must leave the current table alone. It
// lives on the caller's stack; small tables sit in its own buffer, so it is
// not copied while it holds one.
struct pdist_table {
    pdist_entry *ent;
    int n;
    int heap;                   // 1 when ent is a heap block to free
    pdist_entry buf[P_STDPDISTN];
};

// Same results as p_polydinit, p_polydist and p_polydterm, on t.
int p_tabdinit(pdist_table *t, const lay_poly_point *pl, int n);
double p_tabdist(const pdist_table *t, double x, double y);
void p_tabdterm(pdist_table *t);

// ---------------------------------------------------------------------------

// Back to the start state: the current table released, the polygon buffer
// freed when it holds points, the crossing test's scratch memory released,
// results cleared.
void p_polyreset(void);

#endif
