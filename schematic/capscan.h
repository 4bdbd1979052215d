// Figure scan: the one walk over an item with everything it contains -- a
// placement's library element, that element's own placements, a line's bus
// taps -- down to polygons, texts and wire segments in world coordinates,
// for every user (display, plot, connectivity, netlist, sizes, picking,
// User Language). It keeps a stack of placement transforms `rstack`, hands
// out the connection point slots of the item's figure node, and resolves the
// texts that show names and attribute values.
//
// Transform of a frame, applied to a local point (px, py) of the placed
// element: dx = px - ox, dy = py - oy; dy = -dy when mirrored; then the turn
// (class 1: (-dy, dx), 2: (-dx, -dy), 3: (dy, -dx), class -1 the rotation
// by sine and cosine); then + (x, y). A point list transformed under a
// mirror is handed out in reverse order, so a polygon keeps its
// orientation.
//
// Connection points of an item, in scan order: one per segment of a line
// (in segment order) followed by those of its bus taps; one per marker
// (class 802) reached in a placement's element, where a marker is not
// counted into further and other elements are counted into (nested
// placements only when their selector equals the childsel above).
//
// Nesting: a callback may start another scan; frames pushed at the level
// where a scan began are not composed with the frames below it, and every
// exit of a scan restores the depth it found. All running scans share the
// 20 frames.
//
// Invariants:
//   1. Between scans the stack is empty (rstkcnt 0).
//   2. Point arrays handed to callbacks live in the buffer of the frame that
//      transformed them (up to CAP_SCANPTS points) or in a heap copy freed
//      right after the callback; callbacks must not keep them.
#ifndef SCHEMATIC_CAPSCAN_H
#define SCHEMATIC_CAPSCAN_H

#include "schematic/capkern.h"

namespace schematic {

#define CAP_MAXSCAN 20          // frames of all running scans
#define CAP_SCANPTS 10          // points transformed without allocation

struct cap_scan_frame {
    double x, y;                // world position of the placement's origin
    double ox, oy;              // origin of the placed element, once reached
    double angle;               // world angle, radians
    const char *name;           // name of a named placement or bus tap
    int angclass;               // 0..3 quarter turns, -1 other
    int childsel;               // selector the placed element's items need
    int mark;                   // handed to the callbacks
    int cont;                   // slot where the walk goes on afterwards
    int firstmod;               // first modifier of the placement, -1
    int mirror;                 // 1 mirrored in world terms
    int elclass;                // class of the placed element, first the
                                // loaded element's
    int symmod;                 // for a pin: its symbol's firstmod, else -1
    int pinslot;                // for a pin: its named placement, else -1
    int tapslot;                // bus tap this frame belongs to, -1
};

extern cap_scan_frame rstack[CAP_MAXSCAN];
extern int rstkcnt;
extern int scpoolidx;           // slot the scan is at, -1
// The window c_macinrange tests against (database units).
extern double scanrlx, scanrly, scanrux, scanruy;

// Callbacks; each gets the scan's context pointer first.
// Macro reached: pinlevel is the connection point slot of a marker,
// buslevel that of the bus segment a bus tap sits on (null when none).
// 0 skips the element's items, 1 enters them and sets the mark, 2 enters
// them; anything else ends the scan with -1.
typedef int (*cap_macfn)(void *ctx, cap_macro *mac, int slot, int mark, const char *name,
                         int *pinlevel, int *buslevel);
// One segment (joint 0) with its lower and upper end, and once more (joint
// 1, both points its lower end) when it starts where the previous one ends.
typedef int (*cap_confn)(void *ctx, cap_connection *line, int segidx, int joint, double x1,
                         double y1, double x2, double y2, int busflag, int mark, int *level);
// Points in world coordinates; level only for a contact area of a marker.
typedef int (*cap_polyfn)(void *ctx, cap_polygon *poly, lay_poly_point *pts, int mark,
                          int *level, int elclass, int tapslot);
// The shown text, at most CAP_MAXNAME characters.
typedef int (*cap_textfn)(void *ctx, cap_text *text, double x, double y, double angle,
                          int mirror, double size, const char *shown, int mark, int elclass);

// Empty stack, no slot visited.
void ci_initscan(void);

// Walks the item of `node`; when (x, y, angle) is not (0, 0, 0) the walk
// runs in a top frame placed there (with the mark). Any callback may be
// null. 0, or -1 on a full stack, out of memory or a callback's end.
int c_scanflist(cap_figure_node *node, double x, double y, double angle, int mark,
                cap_macfn macfn, cap_confn confn, cap_polyfn polyfn, cap_textfn textfn,
                void *ctx);
// The same for a slot chain without a figure node (no connection points).
int c_scanpool(int slot, double x, double y, double angle, int mark, cap_macfn macfn,
               cap_confn confn, cap_polyfn polyfn, cap_textfn textfn, void *ctx);

// Pushes a frame for a placement at local (x, y) with the angle and mirror;
// nested composes it with the top frame. 0, or -1 when the stack is full.
int pushref(int cont, double x, double y, double angle, int mirror, int childsel,
            const char *name, int nested);
// Connection points inside a macro's items under the top frame's childsel;
// 0 when no frame from base upwards goes on afterwards.
int mactermlev(int macroslot, int base);
// Connection points of the item in a slot (0 for a negative slot).
int ci_conlevelcnt(int slot);

// Queries of the top frame; neutral values with an empty stack.
void c_maccoords(double *x, double *y, double *angle, int *mirror, int *childsel);
int c_macangclass(void);
int c_getscpoolidx(void);
int c_transfcoord(double x, double y, double *wx, double *wy);
// n points under the top frame: 0 and *out a frame buffer (n up to
// CAP_SCANPTS) or, with an empty stack, the input; 1 and a heap block the
// caller frees; -1 out of memory.
int c_transfpointl(lay_poly_point **out, lay_poly_point *pts, int n);
// A box of the placed element (local coordinates) against the scan window:
// 0 apart, 1 inside (borders count), 2 partly or undecided (no quarter
// turn).
int c_macinrange(double lx, double ly, double ux, double uy);

} // namespace schematic

#endif
