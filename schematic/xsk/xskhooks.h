// Schematic editor: the program-frame hooks the shared layers call (the
// editor's uif_hookset), the User Language binding for caller type 128 and
// the editor's index-access set.
//
// Lengths cross the hooks in metres (UIF_M2DSU database units each). The
// display and input functions the hooks lead to come with the display
// part of the editor; until a pointer of xskdisp is set, its step is left
// out (redraws, overview, highlight) or the hook refuses (point input).
//
// Binding (ulbind): uli_init(128), the common families, the capture
// functions cap_ (schematic/ulfct/ulfctcap.h), the editor's xsk_ functions
// (xskulfct.h), and the capture model's index-access set
// (schematic/ulfct/ulfctcapidx.h).
#ifndef SCHEMATIC_XSK_XSKHOOKS_H
#define SCHEMATIC_XSK_XSKHOOKS_H

#include "ulang/ulhooks.h"

namespace xsk {

// Display and input functions the hooks call; null until they exist.
struct xsk_dispfns {
    void (*updatescreen)();              // full redraw of the element
    void (*rebuildscreen)();             // after a window resize
    int (*loadcoltab)(const char *name); // 0, or -1 with d_errstat
    void (*grpclearhl)();                // clears the group highlight
    void (*autosaverestart)();           // restarts the autosave clock
    void (*pardepsetup)();               // loads a requested colour table
    void (*overview)();                  // shows the whole element
    // Point input from (x, y) in database units, with a rubber rectangle
    // from there when rubber is set: 0 with the point in hg_mswsx/y, -1.
    int (*inpoint)(double x, double y, int rubber);
};
extern xsk_dispfns xskdisp;

// Fills the editor's hooks into h.
void xskhookset(uif_hookset *h);

// The hooks as functions (tests and the editor's own callers).
int xskloadelem(const char *file, int cls, const char *name);
int xsksaveelem(const char *file, const char *name);
int xskgetcolor(int item);
int xsksetcolor(int item, int col);
int xskinpoint(double x, double y, double *xo, double *yo, int rubber);

// Enters the editor's User Language rows and index access (after uli_init
// and uli_regcommon): 0 or -1.
int xskulinit();

void xskhooksreset();

} // namespace xsk

#endif
