// What the physical netlist writers of the converters share: the pins of a
// layout part element (class 101) and the removal of the connectivity
// elements (class 151) that a new netlist makes stale.
//
// A part element starts with its head (six reals: the box and the origin);
// its pins are the pin records that follow, interleaved with the records
// that may stand among them, up to the first record of any other kind:
//   3 name x y angle ref(102)             pin
//   6 name x y angle int int ref(102)     pin with its layer pair
//   4 int ref                             other reference
//   7 int x1 y1 x2 y2 int                 name placement
//   31 n name...                          rule list
// Record codes may carry the flag 64, which is ignored here.
#ifndef TOOLS_PHYSNET_H
#define TOOLS_PHYSNET_H

#include "base/filesys.h"

namespace tools {

#define PN_MAXNAME 40          // pin names
#define PN_PARTCLASS 101
#define PN_CONNCLASS 151

// Called per pin of a part element in element order, with ctx.
typedef void (*pn_pinfn)(void *ctx, const char *name, double x, double y);

// Looks the part element pkg up in h (skipped when h < 0) and calls fn for
// each of its pins. 1 when the element was read, 0 when there is none, -1
// on a database error (d_errstat).
int pn_partpins(ddb_handle h, const char *pkg, pn_pinfn fn, void *ctx);

// Deletes every class 151 element of h. 0 or -1 (d_errstat).
int pn_delconnect(ddb_handle h);

} // namespace tools

#endif
