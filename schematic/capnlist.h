// Plan netlist: the element of class 901 stored beside every plan under
// the plan's name, the logical netlist that the packager reads. Its record
// format is the one of the logical library utilities (ll_storeplannet,
// layout/loglib/loglutil.h), which this module fills from the net table
// (capnet.h) and a scan of the figure list (capscan.h):
//   3                       format number
//   4 block 0               only for a sub-block (base-block flag 0)
//   1 name number 0         per net name: a plan net under its own name, a
//                           named bus member under "bus.member" (an outer
//                           bus in front again, at most 8 levels) for every
//                           plan net that carries the bus's number
//   2 part symbol n 0       per named symbol placement in figure list
//     n x (pin net 0)       order, with the pins the scan reaches (net -1:
//                           on no net; a tag pin: its destination's net)
//   5 part                  a placement of a virtual tag symbol
//   0                       end
// The pin count n is the number of pin records written after it, whatever
// the symbol's items say, so that a reader by count keeps step.
//
// The tables are built (c_buildcon) before anything is written, so that a
// composed name that does not fit fails a store before it touches the
// design file. They live until the next build or ci_initnlist.
#ifndef SCHEMATIC_CAPNLIST_H
#define SCHEMATIC_CAPNLIST_H

#include "base/filesys.h"
#include "schematic/capkern.h"

namespace schematic {

#define CAP_NLFORMAT 3          // format number of the plan netlist
#define CAP_NLMAXDEPTH 8        // nesting of bus names

// Frees the tables.
void ci_initnlist(void);
// Builds the net records and part records of the loaded plan from the
// connectivity tables (brought up to date first): 0, or -1 with d_errstat
// 7 (a composed name longer than 40 characters, nesting deeper than 8) or
// 1 (memory, a failed scan or tag lookup).
int c_buildcon(void);
// Stores the tables built last as plan netlist `name` into the open file
// (replacing): 0 or -1 with the element layer's status.
int writecon(ddb_handle fh, const char *name);

} // namespace schematic

#endif
