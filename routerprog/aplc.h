// Placement kernel: places the parts of a board automatically (cluster and
// area placement) and improves a placement by exchanging equal parts and
// pins or gates. It knows nothing of the layout model: a host feeds it the
// board outline, the parts with their pins and the keep-out areas through
// the a_ entry points in a fixed order of call levels, starts runs, and
// receives every result through the host callbacks of a registered table.
//
// Call levels (callseq):
//   0  idle                 start, a_term
//   1  a_init               unit known, lists empty
//   2  a_border             board outline (optional)
//   3  a_plcpart ...        parts, pins, part areas, keep-out areas
//   4  a_sitefix ...        runs, any number
//
// Units: a_init takes the caller's unit in inch (1/960 for database units).
// Inside, lengths are 1/960 inch: entry coordinates are multiplied by
// unit * 960, callback coordinates by its inverse. The distance table is
// held in caller units and converted only for the duration of a run.
//
// Every entry point returns 0 (or the value asked for) on success and -1 on
// failure with a_errstat set (A_E* below). Any failure puts the kernel into
// a sticky error state in which every entry point with a level check fails
// with status 4 until a_term. The parameter tables (a_setpar, a_setdist)
// live outside the level cycle: loaded with their defaults once per process
// and kept across a_term.
//
// Host callbacks: the host registers one table of functions (a_sethost),
// each getting the host's context pointer first. A null entry counts as a
// callback that returns 0. A non-zero return fails the run with status 6,
// except for a_stopplace, where non-zero stops the run (the output of the
// state reached still follows). Callbacks must not call entry points.
#ifndef ROUTERPROG_APLC_H
#define ROUTERPROG_APLC_H

#define A_VERSION 30

// Status codes (a_errstat).
#define A_ENOMEM 1              // memory exhausted, or a polygon test failed
#define A_EORDER 2              // entry point called out of order
#define A_ERANGE 3              // argument out of range
#define A_EPREV 4               // refused because of an earlier failure
#define A_EINTERN 5             // internal error, its number in a_interr
#define A_ECALLBACK 6           // a host callback reported failure
#define A_EPOLY 128             // the polygon buffer holds no valid polygon
#define A_ENOPART 129           // part id names no part
#define A_EPARTTWICE 130        // part id entered twice

// Integer parameters (a_setpar index).
#define A_PASSCOUNT 0           // passes of a_multiswap, 1..99 (2)
#define A_PARTSWAPEN 1          // part swapping on, 0..1 (1)
#define A_PGSWAPEN 2            // pin and gate swapping on, 0..1 (1)
#define A_GRIDMODE 3            // boxes and start point on the grid, 0..1 (0)
#define A_MIRRMODE 4            // one-sided parts also tried mirrored, 0..1 (0)
#define A_ROTMODE 5             // 0: 0 and 90 degrees, 1: all quarter turns (1)
#define A_RETRYCOUNT 6          // divisor of the cluster retry interval, 1..10 (2)
#define A_NPARS 7

// Real parameters (a_setdist index, caller units).
#define A_GRIDX 0               // placement grid x (24)
#define A_GRIDY 1               // placement grid y (24)
#define A_EXPANDVAL 2           // added on every side of a part's box (0)
#define A_PARTORDER 3           // pin count weighting of the cluster order, 0..1.01 (0.9)
#define A_SEGFIT 4              // weight of the side length mismatch, 0..1.01 (0.1)
#define A_NDISTS 5

// Layer mask of parts and areas.
#define A_BOTTOM 1
#define A_TOP 2
#define A_INNER 4

// The host's callbacks; each returns 0 on success.
struct a_hostfns {
    // Progress: kind 0 parts, 1 pins.
    int (*a_curstat)(void *ctx, int kind, int total, int current, int passes, int pass);
    // A part's occupied box added (mode 2) or freed (mode 1), caller units.
    int (*a_drawbox)(void *ctx, double x1, double y1, double x2, double y2, int mask,
                     int mode);
    // Polled between work items; non-zero stops the run.
    int (*a_stopplace)(void *ctx);
    // Output: start (store is always 1), every placed part in entry order,
    // every pin exchange to apply, end.
    int (*a_stclear)(void *ctx, int store);
    int (*a_stpart)(void *ctx, int id, double x, double y, double angle, int mirror,
                    int fixed);
    int (*a_stpinswap)(void *ctx, int part1, int pin1, int part2, int pin2);
    int (*a_stterm)(void *ctx);
};

extern int a_errstat;           // status of the last failure, 0 after a_term
extern int a_interr;            // internal error number of the last status 5

// Registers the host's callbacks (copied) and its context; null clears them.
// May be called at any time outside a run.
void a_sethost(const a_hostfns *fns, void *ctx);

int a_getversion(void);
int a_init(double unit);
int a_setpar(int index, int value);
int a_setdist(int index, double *value);
int a_clrpoly(void);
int a_polypoint(double x, double y, int kind);
int a_border(void);
int a_plcpart(int id, int macro, double x, double y, double angle, int mirror, int mask,
              unsigned char placed, int fixed, int swapclass, double orgleft, double orgbottom,
              double width, double height);
int a_plcpin(int pinnum, int partid, double dx, double dy, int net, int s1, int s2, int s3,
             int s4, int s5);
int a_plcpartarea(int partid, int mask);
int a_plcfarea(int mask);
int a_autoswap(void);
int a_multiswap(void);
int a_sitefix(int mode, double x, double y, int *unplaced);
int a_term(void);

// Back to the start of the process: all memory released, level 0, no error,
// the parameter defaults reloaded at the next use, no host table.
void a_reset(void);

#endif
