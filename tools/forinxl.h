// Expanded part and net list conversion: reads the expanded part list
// "pstxprt.dat" and the expanded net list "pstxnet.dat" of another
// vendor's capture system from the current directory and stores them in
// the project database as the plan netlist "valid" with its part name
// lists and default logical library entries (lognet.h). A part's physical
// type is its "jedec_type" attribute.
//
// Text (keywords in capitals; text in braces is a comment; names are
// pieces joined by "~", which is dropped; quoted strings in single quotes):
//   FILE_TYPE = EXPANDEDPARTLIST ;
//   [ DIRECTIVES { name = 'text' ; } END_DIRECTIVES ; ]
//   { PART_NAME <part> '<symbol>' : ;
//     { SECTION_NUMBER n path : [ attr = 'value' { , attr = 'value' } ] ; } }
//   END .
//
//   FILE_TYPE = EXPANDEDNETLIST ;
//   { NET_NAME '<net>' signal : [ properties ] ;
//     { NODE_NAME <part> <pin> { path : signal : [ properties ] ; } } }
//   END .
// with path 'text' [ # n ] [ * n ] and signal [ - ] ( name | 'text' ) [ < n > ].
#ifndef TOOLS_FORINXL_H
#define TOOLS_FORINXL_H

#include "compilers/cmdframe.h"
#include "tools/lognet.h"

namespace tools {

#define FX_NAMELIMIT 36
#define FX_PLANNAME "valid"
#define FX_PARTFILE "pstxprt.dat"
#define FX_NETFILE "pstxnet.dat"

extern const compilers::cf_program fx_program;

// Parses one file (isfile) or text src into m, which holds what the files
// read before gave. 0, or -1 after the error lines.
int fx_read(ln_model *m, const char *src, int isfile);

// The whole program. 0 or -1.
int fx_main(int argc, char **argv);

} // namespace tools

#endif
