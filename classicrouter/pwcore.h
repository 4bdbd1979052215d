// Batch router core, without X: the router job and the layout's trace
// element read into the router kernel, the kernel's host callbacks that
// store every result output as the layout's trace element, and the passes
// the program runs. The program's frame (pw/) draws through the display
// hooks and shows the texts through the message hook; without them the
// core runs silently (tests, benchmarks, fuzz targets).
//
// What it keeps (namespace pathwiz, module-level):
//   dfilename, dboardname  design file and layout name of the job
//   initdone, loaddone     r_init done; the job is loaded
//   bpartside              the job's top layer index (section 12), 2
//   padstkl[padstkn]       pad stack name table: {id, reference index of
//                          the current output (-1 not yet written), name};
//                          joins the job's ids to the trace element's names
//   arelemname             the last name record of the job, for messages
//   fixpelem               fixed flag of the record being read
//   diskactive, dfhandle   a result output is being stored into the file
//   rpassb[10]             the pass table {type, parameter 1, parameter 2}
//
// Invariants:
//   1. loaddone implies initdone; termcore clears both.
//   2. While diskactive, dfhandle is storing the class 150 element of
//      dboardname; r_stterm (or termcore) ends it.
//
// Router job (class 300, written by the layout editor) as read here, tag
// and fields (ints, 4-byte reals read as doubles, strings of 40):
//   0 end; 1 polygon n, n x (kind, x, y); 2 outline; 3 pad stack id, name,
//   dx, dy, drill; 4 pad id, layer; 5 pin x, y, layer shift, angle, mirror,
//   pin id, pad stack id, width; 6 net, priority, distance, pin id;
//   7 junction copper layer, level net; 8 copper layer, net; 9 keep-out
//   layer; 10 via pad stack id; 11 power layers n, n nets; 12 top layer
//   index; 13 name; 14 split power area index, net; 15 path; 16 via.
// Path (15 of the job, 17 of the trace element): n, layer, width, net,
// n x (kind, x, y). Via (16, and 5 of the trace element): x, y, a real, two
// ints, net, pad stack reference (class 102). Simple via (2 of the trace
// element): x, y, a real, net, reference.
//
// Trace element (class 150) as written here: codes 17 (path) and 2 (via),
// plus 64 when fixed, then 0:
//   17  n, layout layer, width, net, n x (kind, x, y)
//   2   x, y, 0.0, net, pad stack reference (by name the first time in an
//       output, by its table index after)
#ifndef CLASSICROUTER_PWCORE_H
#define CLASSICROUTER_PWCORE_H

#include "base/filesys.h"
#include "layout/laypoint.h"
#include "router/rkern.h"

namespace pathwiz {

#define PW_MAXNAME 40
#define PW_MAXDIR 200
#define PW_NPASS 10
#define PW_MMPERUNIT 37.795275590551185     // database units per mm

struct pw_padstk {
    int id;
    int refid;                  // reference index in the current output, -1
    char name[PW_MAXNAME + 1];
};

struct pw_pass {
    int type;                   // 0..6, -1 (or above 6) empty
    int par1, par2;
};

extern char dfilename[PW_MAXDIR + 1], dboardname[PW_MAXNAME + 1];
extern int initdone, loaddone, bpartside;
extern pw_padstk *padstkl;
extern int padstkn, padstkmax;
extern char arelemname[PW_MAXNAME + 1];
extern int fixpelem;
extern int diskactive;
extern ddb_handle dfhandle;
extern pw_pass rpassb[PW_NPASS];
extern int mstopflag;

// What the frame supplies; every member may be null.
struct pw_ui {
    // A text for the dialog line.
    void (*dialog)(const char *text);
    // The message of a key of the program's message table (printf format
    // with the arguments given), shown in the dialog line.
    void (*msg)(const char *key);
    // Host callbacks that only show: r_curstat and r_stoproute (their
    // results are the callbacks' results), r_stclear's clearing.
    int (*curstat)(int cons, int routed, int best, int pins, int vias, int deepest, int code,
                   int phase, int vialimit, int level, int swaps);
    int (*stoproute)();
    void (*clearws)();
    // A path of n points (layout layer, width) in a colour and draw mode;
    // a one-point path on no layer is a mark.
    void (*path)(const lay_poly_point *p, int n, int layer, double width, int net, int mode);
    // The job has just been loaded (before the pass that needed it runs).
    void (*loaded)();
    // A polygon of the kernel's polygon types 0..4 on a layout layer.
    void (*poly)(const lay_poly_point *p, int n, int layer, int type, int mode);
};
extern pw_ui pw_uihooks;

// Everything back to the start state (kernel run ended, table emptied,
// pass table empty, defaults of bpartside).
void pw_reset();

// The job's layer count (sections 12 at its start): bpartside, and the
// layer table for bpartside + 1 layers when that is 2..bmaxlayers. 0, or -1
// with d_errstat (a missing job is no error).
int readlaypar(const char *file, const char *name);

// The kernel parameters of the settings: 12, 2, 23, 24, 30, 31, then the
// special grid distance. 0, or -1 (r_errstat).
int setintarpar();

// The router job into the kernel: 0, -1 database failure (d_errstat), -2
// kernel failure (r_errstat).
int readboard(const char *file, const char *name);
// The trace element into the kernel (all: also the non-fixed records): 0,
// -1, -2. A missing element is none.
int readexistlay(const char *file, const char *name, int all);
// Steps of a load without the display: the table emptied, the settings
// stored as the layout's class 301 element, the job, the trace element.
// 0; -1 database failure; -2 kernel failure. Sets loaddone on success.
int loadcore(int all);
// Ends the kernel run (when there is one): 0; -1 r_term failed
// (r_errstat); -2 the swap file name (d_errstat). initdone and loaddone
// are clear afterwards, an output under way is dropped.
int termcore();

// The host callback table of the program (registered by pw_sethost).
const r_hostcalls *pw_hosttable();
void pw_sethost();

// Pass names of the pass table editor, by type.
extern const char *const pw_passname[7];
// One pass of the table on the loaded (or loaded now) job: 0; -1 a load
// failure (-1 database, -2 kernel in *why); -2 kernel failure; 1 the pass
// asks for a load while one is loaded (the run ends).
int runpass(const pw_pass &p, int *why);

} // namespace pathwiz

#endif
