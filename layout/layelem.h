// Element load and save: brings a whole layout element (layout 100, part 101,
// padstack 102, pad 103) from a design file into the layout model (laykern.h)
// and writes it back, with every library element that it references loaded
// once as a macro.
//
// Elements of a layout named N in its design file:
//   class  name  content
//   100    N     workspace, origin and items (layitem.h)
//   150    N     its traces and vias (layitem.h)
//   151    N     its stored connectivity levels (laylevel.h)
//   200    N     its physical netlist (laynet.h)
//   101..103     library elements, keyed by their own names, that items
//                reference; each becomes one macro header in the pool
// Parts, padstacks and pads are single elements of their class. Saving one of
// them into a file deletes every class 151 element of that file: a changed
// library element makes the stored levels of the file's layouts stale, and
// their next load recomputes them.
//
// Loading reads, in this order: the netlist, the element, its class 150
// traces and vias, every referenced macro (passes until no new macro
// appears), the rules, then binds netlist pins to the pins of the part
// macros, sizes the workspace, loads the font and runs the connectivity
// update; a layout's stored levels spare that update its contact search.
//
// State after a load (planclass >= 0): the history is empty, derived data is
// computed and `unsavedplan` is clear -- except when the stored levels were
// missing or did not fit: they are then recomputed in memory and the element
// is marked unsaved, so that opening a file never writes it; the user's next
// save stores the new levels.
//
// Invariants:
//   1. A load that fails after it began to replace the loaded element leaves
//      no element (planclass -1), never a partial one that a later save could
//      write over the good file. A failed merge removes what it had added.
//   2. A library element whose content references itself, directly or
//      through others, is refused (status 6): the nested walks of the model
//      would not end.
//
// Failures return -1 with d_errstat (filesys.h): the element layer's status,
// 1 out of memory (also a failed connectivity update or an aborted progress
// callback), 6 damaged item stream, 129 element exists (l_newelem; and a
// group saved under the name of the loaded element in its own file), -7 no
// element loaded (l_saveelem).
#ifndef LAYOUT_LAYELEM_H
#define LAYOUT_LAYELEM_H

#include "base/filesys.h"
#include "layout/laylevel.h"
#include "layout/layphys.h"

// Results of l_loadelem besides 0 and -1.
#define LAY_LDNOFONT 1          // loaded, the font is missing
#define LAY_LDMISSMAC 2         // loaded, some library elements are missing
#define LAY_LDPINDIFF 3         // loaded, netlist pins differ from part macros

// Results of complmacs and l_loadmacro besides 0 / an index and -1.
#define LAY_MACMISSING -2

// Status of a saved element without a loaded one.
#define LAY_ENOELEM -7

// Loads element (eclass, name) of file. Without merge the loaded element is
// replaced; with merge the element is added to the loaded one as a group
// (its origin placed at x, y), and the caller runs the connectivity update.
// The progress callback (laylevel.h) follows a level computation; a result
// other than 0 aborts the load (status 1).
// 0, LAY_LDNOFONT, LAY_LDPINDIFF, LAY_LDMISSMAC (the first that applies in
// this order), or -1.
int l_loadelem(const char *file, int eclass, const char *name, lay_progcb progress,
               int merge, double x, double y);
// Saves the loaded element as `name` in file (created when missing); with
// group only the group members, with the origin x, y. 0 also when a group
// has no extent (nothing written). -1 with d_errstat.
int l_saveelem(const char *file, const char *name, int group, double x, double y);
// Replaces the loaded element by a new empty one of class eclass and saves
// it: 0, 1 created but the font is missing, -1 (129 when (eclass, name)
// exists, the loaded element then staying).
int l_newelem(const char *file, int eclass, const char *name, double width, double height);
// Loads library element (eclass, name) as a macro (taking only items on
// layer `layer` when not -1): its pool index, LAY_MACMISSING when it or an
// element it references is missing (the pool purged), or -1.
int l_loadmacro(const char *file, int eclass, const char *name, int layer);
// Reads the macros that are not read yet from the open file h: every one
// (mac -1) or only mac and what it references. Missing ones are retried
// once per call. 0, LAY_MACMISSING, or -1.
int complmacs(ddb_handle h, int mac, int layer);
// Searches (eclass, name) in the open file h: 1 found, the handle loading
// at its first value; 0 not there (d_errstat DDB_ENOTFOUND); -1 error with
// d_errstat (the load that a damaged header started is ended).
int l_seekelem(ddb_handle h, int eclass, const char *name);
// 1 element exists, 0 it (or the file) does not, -1 error.
int l_existselem(const char *file, int eclass, const char *name);
// l_deledcon, which deletes every class 151 element of a file, is
// layphys.h's.
// Discards the loaded element: netlist, rules, figure nodes, history;
// planclass -1.
void delplanbuf(void);

#endif
