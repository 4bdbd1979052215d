// Layout editor: the router job and the hand-overs to the other programs of
// the suite (main menu, autoplacement, the two routers, CAM processor).
//
// Router job (class 300, named after the layout, in its design file): the
// whole routing task of the loaded layout for the batch router, a stream of
// records, each an int tag and its fields ("int" the compact integer,
// "float" the 4-byte real of the element layer, database units and
// radians; strings at most 40 characters):
//
//   tag  record            fields after the tag
//   0    end               -
//   1    polygon           int n; n x {int kind (0 corner, 1/2 arc centre),
//                          float x, float y}
//   2    board outline     - (the polygon before it)
//   3    pad stack         int stack; string name; float 0; float 0; float
//                          drill (37.795275590551185 with a drill hole, -1)
//   4    pad               int stack; int layer (the polygon before it)
//   5    pin               float x; float y; int layer shift; float angle;
//                          int mirror (top signal layer, -1); int net + 1
//                          (0 none); int stack; float width (0 none)
//   6    connection        int net; int priority; float distance; int net + 1
//   7    junction copper   int layer; int net of its level (-1) (polygon)
//   8    copper            int layer; int net (polygon)
//   9    forbidden area    int layer (polygon)
//   10   via stack         int stack
//   11   power layers      int n (0..12); n x int net
//   12   signal layers     int top signal layer
//   13   name              string: pad stack, part or net of the next record
//   14   split power area  int kernel power layer index; int net (polygon)
//   15   path              int n; int layer; float width; int net of its
//                          level (-1); n x {int kind, float x, float y}
//   16   via               float x; float y; float angle; int layer shift;
//                          int mirror; int net of its level (-1); reference
//                          to the pad stack (class 102)
//
// Order: 12, 11; outline; per pad stack macro in pool order 13, 3, {1, 4}...
// and its mirrored variant ("*" + name, stack = the macro slot's first
// content index) when it has contents; 10 per via definition; the figure
// nodes through their macro hierarchy (13 part name, 5 pins, areas, texts);
// 13 and 6 per net in name order; 15 and 16 inside parts; 0.
//
// Power layers: record 11 lists the nets of the assigned power layers in
// layer order; a split area's index (record 14) is the position of its
// layer's net in that list (the layer index itself when no lower layer is
// unassigned). A split area on a power layer without a net refuses the job.
//
// The writer's state (module-level, while a job is written): arfhandle the
// design file, arerrstat the failure of a scan, ardrillflag,
// arpadstknum the stack being written, armviewflag its mirror view.
#ifndef LAYOUTEDITOR_VOG_VOGJOB_H
#define LAYOUTEDITOR_VOG_VOGJOB_H

#include "base/filesys.h"
#include "layout/laypoint.h"

namespace vog {

// Record tags.
enum {
    AR_END = 0, AR_POLY = 1, AR_BORDER = 2, AR_PADSTK = 3, AR_PAD = 4, AR_PIN = 5, AR_CON = 6,
    AR_JCTCOP = 7, AR_COPPER = 8, AR_FAREA = 9, AR_VIASTK = 10, AR_POWLAY = 11, AR_SIGLAY = 12,
    AR_NAME = 13, AR_POWAREA = 14, AR_PATH = 15, AR_VIA = 16
};

#define AR_DRILLMARK 37.795275590551185

extern ddb_handle arfhandle;
extern int arerrstat, ardrillflag, arpadstknum, armviewflag;

// The writers: 0; -1 a write failure (d_errstat); -2 (where said) the
// layout is unsuitable.
int arpowlay(ddb_handle h);
int arborder(ddb_handle h);                      // -2 no outline
int arpadstk(ddb_handle h);                      // -2 unsuitable pad stack
int arsnglstk(ddb_handle h, int stack, const char *name, int pool, int drill, int mview);
int arplc(ddb_handle h);                         // -2 a failed scan
int arcon(ddb_handle h);
int arptrace(ddb_handle h);
int arpoly(ddb_handle h, const lay_poly_point *p, int n);
int arname(ddb_handle h, const char *text);

// The whole job of the loaded layout into file under name. 0; -1 a file
// failure (d_errstat; shown); -2 refused (its message shown). In both
// failure cases the file holds no job of that name afterwards.
int writerouterjob(const char *file, const char *name);

// Menu functions 901 to 903 (904 is ecam): they return only when the
// hand-over did not happen (-1), the editor going on.
int eshell();
int eautoplace();
int eautorouter();

} // namespace vog

#endif
