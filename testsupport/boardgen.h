// Board generator (test support, not part of any program of the suite):
// deterministic layouts of a requested size for the tests and benchmarks of
// the layout model, the design rule check, the airlines and the routers.
//
// A generated board is a grid of cells, `cols` per row, each W x H database
// units (scaled by u, below), filled row by row from the lower left:
//
//   cell-local  content (u = 1)                        layer
//   (250, 240)  a part: "R<n>" of macro "BGR2" (pins 1, 2) or "U<n>" of
//               "BGQ4" (pins 1..4), rotated by 0 or 180 degrees, some
//               mirrored, some fixed; its pins are through-hole padstacks
//               "BGTH" (pad "BGPAD" 50 x 50 on all signal layers, drill
//               radius 12): the signal pins at x 150 (west) and 350 (east),
//               the power pins 3 (GND) and 4 (VCC, VCC2 in the split plane
//               area) at y 140 and 340
//   east        the connection to the next cell of the row, one net: a
//               trace from the east pin to a via "BGVIA" (pad "BGVPAD" 30 x
//               30, drill radius 8) at (440, 240) on the top layer, then a
//               trace with a half-circle arc (440..500) and a straight run
//               to the west pin of the next cell on the bottom layer (on
//               layer 1 for every second cell when there are inner layers)
//   even cells  a copper polygon of net GND (type 4) x 60..440, y 20..70 on
//               the bottom layer, joined to the GND plane by a GND via at
//               (250, 45)
//   cells 1 mod 3  a copper text on the top layer at (60, 410)
//   anywhere    documentary texts (layer 1024) that make up the node count
//
// Board: an outline (polygon type 3, fixed) 60 units outside the cells; the
// via type "BGVIA" (internal reference); power layer 768 carries GND, 769
// carries VCC; a split power plane (type 9, net VCC2) on layer 769 covers
// the last third of the columns. The netlist (class 200) holds GND, one net
// "N<n>" per connection, VCC and VCC2, and every part with its pins: the
// first west pin and the last east pin of a row have no net.
//
// The figure list is in the order a load leaves it: outline, via type,
// parts in name order, the other items, then the vias and traces (which a
// save puts in the class 150 element). The node count is exactly the one
// asked for (documentary texts fill up), unless it is too small for one
// cell and the defects (then the board is refused).
//
// Clean mode: all copper of different nets (a copper text counting as a
// net of its own) is at least `clearance` apart on every common layer,
// measured between boxes that enclose the copper, and every net is routed.
// The geometry is scaled by u = max(1, clearance / 20) so that this holds
// for any clearance. The clearances of the design rule check (chkttdist,
// chktcdist, chkccdist) are set to `clearance`.
//
// Defects, each in a cell of its own (chosen by the seed among the cells
// whose part has a west and an east net), at the distance d = clearance / 2
// where a distance applies; net A is the west net, net B the east net:
//   BG_SHORT       a top-layer trace from the west pad to the east pad
//                  (net A); joins A and B
//   BG_OPEN        the bottom-layer trace of the connection that leaves the
//                  cell is left out: net B is open
//   BG_CLRTT       two top-layer stubs, of A from the west pad and of B from
//                  the east pad, side by side d apart
//   BG_CLRTP       a top-layer stub of B from the east pad ending d short of
//                  the west pad (A)
//   BG_CLRPP       a GND copper polygon d above the west pad (A) on the
//                  bottom layer, joined to the GND plane by a via
//   BG_CLRTEXT     a copper text (no net) on the top layer, its box d below
//                  the east pad (B)
//   BG_VIASHORT    a top-layer stub of A and a bottom-layer stub of B meeting
//                  at a via (no net) between the pads; joins A and B
//   BG_SPLITCROSS  a split power plane of net GND on layer 769 across the
//                  edge of the VCC2 split plane, between two rows of parts
// Each placed defect is reported (bg_defect): kind, cell, where, layer, the
// nets' tree numbers and the distance. What the checks of the layout model
// see: a clean board has no clearance violation, short, open connection or
// power-layer error; each clearance defect is one violation at its place,
// each BG_SHORT and BG_VIASHORT one short level, each BG_OPEN one open
// connection, each BG_SPLITCROSS two crossing split planes. Shorts in
// neighbouring cells of a row share a net and may form one short level.
//
// Library element names: pads "BGPAD", "BGVPAD" (103), padstacks "BGTH",
// "BGVIA" (102), parts "BGR2", "BGQ4" (101).
//
// The generator keeps no state between calls besides bg_errstat: each call
// plans and builds afresh from its parameters.
//
// Failures return -1 with bg_errstat (BG_EPARAM bad parameters, BG_ENOMEM out
// of memory, BG_EFILE the database file: d_errstat tells); a failed build
// may leave a partial model, which the caller discards.
#ifndef TESTSUPPORT_BOARDGEN_H
#define TESTSUPPORT_BOARDGEN_H

enum bg_defkind {
    BG_SHORT,
    BG_OPEN,
    BG_CLRTT,
    BG_CLRTP,
    BG_CLRPP,
    BG_CLRTEXT,
    BG_VIASHORT,
    BG_SPLITCROSS,
    BG_NDEFKINDS
};

#define BG_EPARAM 2
#define BG_ENOMEM 1
#define BG_EFILE 3

// Cell size and scale base, database units (u = 1).
#define BG_CELLW 500.0
#define BG_CELLH 480.0
#define BG_CLRUNIT 20.0

struct bg_params {
    unsigned seed;              // same seed, same board
    int nodes;                  // figure nodes wanted
    int siglayers;              // signal layers, 2..100 (top layer = n - 1)
    double clearance;           // database units, above 0
    int ndef[BG_NDEFKINDS];     // defects of each kind to place
    const char *name;           // layout name, at most 40 characters
    int update;                 // 1: run the full connectivity update (its
                                // level search grows with the square of the
                                // node count); 0: leave the derived data to
                                // the caller's update
};

struct bg_defect {
    int kind;                   // bg_defkind
    int cell;                   // cell index (row-major), -1 none
    double x, y;                // plan position of the violation
    int layer;                  // layer code (-1 all signal layers)
    int net1, net2;             // tree numbers of the nets, -1 none
    double dist;                // distance between the pieces, 0 touching
};

struct bg_report {
    int nodes;                  // figure nodes made
    int cells, cols, rows;
    double unit;                // the scale u
    int parts, nets, traces, vias, polys, texts;
    int ndefects;
    bg_defect *defects;         // m_malloc'd; bg_freereport frees it
};

extern int bg_errstat;

// Default parameters: seed 1, 1,000 nodes, 2 signal layers, clearance 8, no
// defects, name "board", update 1.
void bg_defaults(bg_params *p);

// Builds the board into the layout model as the loaded layout, as a load
// leaves it: planclass 100, planname = name, pfname empty, the font
// "standard" read from the program directory (none when it is missing),
// library elements as read macros, netlist with
// bound pins, workspace grown, state permanent, derived data and levels
// computed by the connectivity update, unsavedplan clear. Without `update`
// the figure list stays marked changed and nothing is derived yet. The model must
// hold no element (after l_initlay with the netlist and the scan hooked in).
// The report may be null.
int bg_build(const bg_params *p, bg_report *r);

// Writes the board into the design file `file` (created when missing): the
// library elements, each as its own element through the element save, then
// the layout as bg_build makes it, saved with its traces and vias (150),
// stored levels (151) and netlist (200). The model must hold no element;
// afterwards it holds the generated layout, saved. BG_EFILE when a save
// fails.
int bg_writefile(const bg_params *p, const char *file, bg_report *r);
// Writes only the library elements (a file into which a loaded board can be
// saved so that it matches a generated one).
int bg_writelib(const bg_params *p, const char *file);

void bg_freereport(bg_report *r);

#endif
