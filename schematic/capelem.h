// Schematic element format: plans (class 800), symbols (801), markers
// (802) and labels (803) between a design file and the capture model
// (capkern.h): creating, loading, merging (loading another element into
// the current one as a group), storing whole or only the group, checking
// that an element exists, and loading the library elements that
// placements refer to, each once.
//
// Element stream, after the element header of the element layer
// (fileacc.h); "int", "real" (4-byte float), "string" (at most 40
// characters) and "ref" (a reference to a library element: a symbol or
// label on a plan, a marker in a symbol or label, the tap symbol of a bus
// tap) are values of the element layer:
//   6 reals    workspace lower x, lower y, upper x, upper y, origin x, y
//   records    each an int code and its fields; 0 ends the list. An item
//              code may have 64 added: the item is fixed.
//   code  record               fields
//   0     end of the list      -
//   2     unnamed placement    real x, y, angle; int selector, childsel,
//                              mirror; ref
//   3     named placement      string name; int tag pin type (missing in
//                              older streams: a real follows the name);
//                              real x, y, angle; int selector, childsel,
//                              mirror; ref
//   4     internal reference   int kind (0 junction); ref
//   5     transform (modifier) int mode; real x, y, angle, size; int mirror
//   16    polygon              int n (at least 1), selector, type; n times
//                              int kind, real x, y
//   17    text                 string; real x, y, angle, size; int
//                              selector; int mirror + 2 * mode
//   18    connection line      int n (at least 1), coordinate (0.1 mm),
//                              vertical; n times int from, to, bus flag
//                              (ascending, from < to, not overlapping)
//   19    bus tap (modifier)   string name; real angle; int position (0.1
//                              mm), segment index, childsel, mirror; ref
//   20    name pattern         string
//   31    rule names           int n; n strings
//   32    font name            string
//   33    block                string block name; int base-block flag
//   34    tag symbol mode      int
//   46    build connections    -
// Modifiers are collected until the next placement (2, 3, 4) or line (18),
// which takes them as its modifier chain; any other record after them is
// damage. A rule record belongs to the element when it is the element's
// first record, else to the item read just before it (nothing after an
// element record, a modifier or another rule record).
//
// Storing writes: the six reals; 31 with the element's rules when it has
// any; for a plan 46 (group stores only), 32, 33; for a symbol 34; then per
// item of the figure list its transforms (5), the record, its rules (31);
// a line writes its bus taps (19) first; then 0. References are entered
// into the element's reference table at their first use.
//
// Loading a plan whose stream carries 46 (a stored group) inserts its lines
// through the connection store and stores the element again at once; a
// merge always inserts its lines so.
//
// Failures return -1 with d_errstat: 1 memory (also a failed box or
// connectivity computation), 6 damaged stream (an unknown code, a modifier
// not taken by a placement or line, a polygon or line without points, a
// line whose segments do not ascend, two lines of one orientation and
// coordinate, a reference to an element of another class, library elements
// that place each other in a ring), 7 a bad
// argument (a class outside 800..803, a merge into another class, a store
// without an element), 129 element exists (c_newelem; a group stored under
// the loaded element's own file and name), or the element layer's status.
#ifndef SCHEMATIC_CAPELEM_H
#define SCHEMATIC_CAPELEM_H

#include "base/filesys.h"
#include "schematic/capkern.h"

namespace schematic {

// Record codes.
#define CAP_RC_END 0
#define CAP_RC_UREF 2
#define CAP_RC_NREF 3
#define CAP_RC_IREF 4
#define CAP_RC_TRANS 5
#define CAP_RC_POLY 16
#define CAP_RC_TEXT 17
#define CAP_RC_CON 18
#define CAP_RC_BUSTAP 19
#define CAP_RC_NPAT 20
#define CAP_RC_RULES 31
#define CAP_RC_FONT 32
#define CAP_RC_BLOCK 33
#define CAP_RC_TAGSYM 34
#define CAP_RC_BUILD 46
#define CAP_RC_FIXED 64

// Results besides 0 and -1.
#define CAP_LDNOFONT 1          // loaded, the element's font is missing
#define CAP_LDMISSMAC 2         // loaded, some library elements are missing
#define CAP_MACMISSING -2       // complmacs, readmacro, c_loadmacro
#define CAP_ENDITEMS -2         // loaditem: the end code
#define CAP_NOITEM -3           // loaditem: a record that made no item

#define CAP_STDFONT "standard"

// The font the loaded element asks for (its record 32, "standard" by
// default); stored with a plan when no font could be loaded.
extern char ci_elemfont[CAP_MAXNAME + 1];

// Discards the loaded element and creates (class, name) in file with the
// workspace (0, 0)-(xu, yu), stored at once: 0, 1 (the font "standard"
// could not be loaded) or -1 (129 when it exists; the loaded element then
// stays).
int c_newelem(const char *file, int elclass, const char *name, double xu, double yu);
// Loads (class, name) of file as the element, or with merge into the
// loaded element of the same class, its origin placed at (x, y) (rounded
// to 0.1 mm) and turned by the quarter turns of angle (another angle
// counts as 0), its items or-ed with groupflags. 0, CAP_LDNOFONT,
// CAP_LDMISSMAC or -1. A load that fails while reading the file leaves no
// element; one whose connectivity update or storing again (of an element
// holding record 46) fails keeps the element it read whole. A failed merge
// leaves the loaded element as it was before the merge.
int c_loadelem(const char *file, int elclass, const char *name, int merge, double x, double y,
               double angle, int groupflags);
// Stores the element as `name` of class planclass in file (replacing),
// with grouponly only the group (items with the group flag, segments with
// the group mark) with (gx, gy) as its origin; an empty group stores
// nothing. Clears unsavedplan when file and name are the element's own.
int c_saveelem(const char *file, const char *name, int grouponly, double gx, double gy);
// 1 exists, 0 it or the file does not, -1 error.
int c_existselem(const char *file, int elclass, const char *name);
// Loads one library element and everything it places: its macro slot
// (held by nobody), CAP_MACMISSING (something is missing; the pool is
// purged) or -1. With skipcons its connection lines are left out.
int c_loadmacro(const char *file, int elclass, const char *name, int skipcons);

// Reads every macro that is not read yet from the open file (only: -1
// all, else that one and what it places): 0, CAP_MACMISSING or -1.
int complmacs(ddb_handle fh, int only, int skipcons);
int readmacro(ddb_handle fh, int slot, int skipcons);
// Reads one record of the element the handle is loading: the slot of an
// item (count 1, the caller's), CAP_NOITEM, CAP_ENDITEMS or -1. With merge
// the item is turned by angleclass about (ixbase, iybase) and moved to
// (ixnew, iynew) (0.1 mm); inlibrary: it belongs to a library element.
int loaditem(ddb_handle fh, int ixnew, int iynew, int ixbase, int iybase, int angleclass,
             int merge, int inlibrary);
// Writes the item of slot (-1: the element records) with the rules of
// rule object ruleid (-1 none) and the fixed flag; with grouponly a line
// writes only its group segments. 0 or -1.
int storeitem(ddb_handle fh, int slot, int ruleid, int fixed, int grouponly);
// Forgets the reference ids of the element last stored.
void clrrtidx(void);

} // namespace schematic

#endif
