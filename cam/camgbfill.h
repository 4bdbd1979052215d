// Gerber back end of the traversal: pad flashes, drill apertures and area
// fill. Before a plot every pad polygon and drill hole is matched once
// against the aperture table and gets a block recording which aperture can
// flash or draw it; the traversal reads the blocks to take the fast path.
// Areas without a match are filled by hatching, by rings of growing
// apertures, or as G36/G37 areas.
//
// Blocks are kept beside the pool, indexed by pool slot (camblkl), and are
// rebuilt by every assignment.
//
// Invariants:
//   1. A block's D-codes are D-codes of the current table at assignment.
//   2. camblkn >= pooln after gbassignblocks, until the next model change.
#ifndef CAM_CAMGBFILL_H
#define CAM_CAMGBFILL_H

#include "layout/laykern.h"

struct poly_aperture_block {
    double offx, offy;          // half the residual width and height, 0 exact
    double cx, cy;              // centre in macro coordinates
    int dcode;
    unsigned char circle, oblong, exact;
};

struct drill_aperture_block {
    double pathrad;             // circle path radius of the round aperture, 0 flash
    int rounddcode;             // isolation disc, -1 none
    int thermdcode;             // thermal relief, -1 none
    unsigned char exact;
};

// Matching of one pad polygon / drill hole: 1 and the block, 0 none.
int assgbpoly(const lay_poly_rec *rec, poly_aperture_block *out);
int assgbdrill(const lay_drill_rec *rec, drill_aperture_block *out);
// Blocks for every polygon and drill slot of the pool; -1 out of memory.
int gbassignblocks();
void gbfreeblocks();
// Dynamic table of the shapes the element uses (extended mode 2).
int gbmaskscan();
// The whole aperture preparation of a plot: 0, or -1 (memory).
int assgbmasks();

// Traversal hooks.
int gbchkfpoly();
int gbfastpoly(int cls, const lay_poly_point *pts, int n);
int gbchkfdrill(int connected);
int gbfastdrill(double x, double y, int connected);
int gbpoly(const lay_poly_point *pts, int n, int type);
int gbpline(const lay_poly_point *pts, int n, int aperture, int type);

#endif
