// Unrouted layouts of the router kernel's generated boards (test support,
// not part of any program of the suite): the board that rj_generateboard
// (router/testhost/rjobgen.h) describes as kernel calls, turned into a
// layout of the layout model with its library elements, netlist, via
// definition, outline, areas and split planes, and without any routed
// copper. The interactive and batch routers and the placement programs are
// tested and measured on them against the kernel's own runs of the same
// boards (rj_boards: the 2-layer board of 16 parts, the 2-layer Eurocard of
// 100 parts, the 4-layer SMD board with split planes).
//
// Units: the script's 1/4800 inch become database units of 1/960 inch
// (divided by 5); nothing else is scaled.
//
// What a board holds, from the script's calls:
//   init      the top layer (layers - 1); the power net of the script (9)
//             is power layer 768's net; the script's mindist and width are
//             the clearances of the design rule check (chkttdist, chktcdist,
//             chkccdist = mindist)
//   border    the outline, polygon type 3, first in the figure list, fixed
//   padstack  pad stacks "RJTH" (through-hole, octagonal pad "RJPTH" of
//   stdpad    the script's size on all layers, drill radius 8), "RJSMD"
//   paddef    (rectangular pad "RJPSMD" on layer 0), "RJGA" (square pad
//   viastack  "RJPGA" on layer 0), "RJVIA" (octagonal pad "RJPVIA" on all
//             layers, drill radius 4), the last the via definition, second
//             in the figure list
//   part      parts "P0001" ... in script order (which is name order) of the
//   pin       macros "RJDIP14", "RJSO8", "RJGA16", "RJTH2", "RJCHIP2",
//             "RJSO14", their pins named "01" ... at the script's offsets;
//             angle 0; mirrored where the script mirrors (to the top
//             layer); the netlist part's first integer (pkgval) the script's
//             part index
//   swap      the netlist pins' five swap values
//   farea     a keep-out area (polygon type 2) on all layers
//   copper    a copper area (type 4) of its net on its layer
//   jctcop    left out: as a second copper area of the net it would be an
//             island that the kernel takes as joined with the first (one
//             node of the net), so that a routed net could stay split
//   powarea   the area of the power layer's own net is the power layer
//             itself (not written); any other is a split power plane (type
//             9) of its net on layer 768
//   con       the nets: "GND" (1), "VCC" (9), "VCC2" (10), "N<nnnnn>" (the
//             script's number) otherwise; tree numbers 1, 2, ... in name
//             order
//   conpath   fixed traces and vias are kept (fixed); existing unfixed
//   convia    copper is left out: the board is unrouted
// Library element classes: pads 103, pad stacks 102, parts 101.
//
// The file (rlb_writefile) holds each library element as its own element,
// then the layout with its netlist (200), and, with `params`, the router
// parameter element (301) of the script's job: resolution, minimum
// distance, standard width and one routing position per layer (directions
// 1, 2, 1, ...), so that a router program routes it as the kernel did.
//
// The module keeps no state besides rlb_errstat. Failures return -1 with
// rlb_errstat: RLB_EPARAM (bad board or model not empty), RLB_ENOMEM, RLB_EFILE
// (a save failed: d_errstat tells); a failed build may leave a partial
// model, which the caller discards.
#ifndef TESTSUPPORT_ROUTERBOARDS_RLBOARD_H
#define TESTSUPPORT_ROUTERBOARDS_RLBOARD_H

#include "router/testhost/rjobgen.h"

#define RLB_ENOMEM 1
#define RLB_EPARAM 2
#define RLB_EFILE 3

extern int rlb_errstat;

struct rlb_report {
    int parts, pins, nets;      // nets with at least one pin
    int conpins;                // pins in a net
    int layers;
    double width, height;       // the outline's size, database units
    int splits, areas;          // split planes, other areas
    int fixed;                  // fixed traces and vias
};

// Builds the board into the layout model as a load leaves it (planclass
// 100, planname = name, library elements read, netlist bound, derived data
// and levels computed, unsavedplan clear); the airlines are left to the
// caller's post-processing, as after a load. The model must hold no element (after
// l_initlay with the netlist and the scan hooked in). The report may be
// null.
int rlb_build(const rj_board &b, const char *name, rlb_report *r);

// Writes the board into the design file `file` (created when missing): the
// library elements, the layout (with its netlist) and, with `params`, the
// router parameter element of the layout's name. The model must hold no
// element; afterwards it holds the layout, saved. With `params` the router
// options (routerprog/rparam) are left as written.
int rlb_writefile(const rj_board &b, const char *file, const char *name, int params,
                  rlb_report *r);

#endif
