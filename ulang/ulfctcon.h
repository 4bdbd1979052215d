// Logical netlist functions of the User Language (con_*): a program builds
// the logical netlist of a schematic plan in memory and stores it for the
// packager, defines minimal logical library entries, reads one back as
// definition text, and reads and sets attributes in part name lists.
//
// What it keeps (module state, apart from any netlist of the host's model;
// it outlives program runs until con_clear or con_write empties it):
//   part table  pointers to part records sorted by name (byte order), grown
//               by 20; a part holds its name, its symbol name and its pins:
//               pointers to pin records sorted by pin name, grown by 2
//   pin record  name and net number (-1 while the pin has no net)
//   net table   pointers to net records sorted by name, grown by 20; a net
//               holds its name and its number
//   next net    the number the next new net takes, from 0
// Every name is a heap copy of its own. Names given by a program are 1 to
// 40 characters without blank, control character or "~", and are compared
// in lower case.
//
// Invariants:
//   1. Net numbers are 0 .. next net - 1, each held by exactly one net, in
//      the order the nets first appeared.
//   2. A pin's net number is -1 or the number of a net of the table.
#ifndef ULANG_ULFCTCON_H
#define ULANG_ULFCTCON_H

#include "ulang/ulfct.h"

// Enters the con_* functions; 0, or -1 (uli_errstat -2) when the shared
// table lacks one.
int ul_regcon();
// Empties the netlist and restarts net numbers at 0 (con_clear).
void ul_conreset();

// The name rule of the netlist objects: 0 and s converted to lower case in
// place when it is a valid name, else -1 (s unchanged).
int formconname(char *s);

#endif
