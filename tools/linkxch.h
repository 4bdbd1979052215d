// Logical netlist conversion: reads a logical netlist text (".net": parts
// with their symbols, then connections of part pins) and stores it in the
// project database as the plan netlist "netlist" with its part name lists
// (lognet.h). The text names no physical types, so no library entries
// arise.
//
// Text (keywords in capitals, names lower-cased):
//   NETLIST ; PARTS <part> : <symbol> ; ... CONNECT
//   [ / <net> / ] <part> . <pin> { = <part> . <pin> } ; ...
//   END .
// A connection without a net name makes a net "@1", "@2", ...
#ifndef TOOLS_LINKXCH_H
#define TOOLS_LINKXCH_H

#include "compilers/cmdframe.h"
#include "tools/lognet.h"

namespace tools {

#define LX_NAMELIMIT 36
#define LX_PLANNAME "netlist"

extern const compilers::cf_program lx_program;

// Parses the file (isfile) or the text src into m (initialised first). 0,
// or -1 after the error lines.
int lx_read(ln_model *m, const char *src, int isfile);

// The whole program. 0 or -1.
int lx_main(int argc, char **argv);

} // namespace tools

#endif
