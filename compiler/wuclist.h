// Program listing: a text file beside each compiled source showing its
// header (names, version, caller mask, libraries, counts, date), the
// declarations of libraries, structures, variables and functions, the
// constant pools and the code cell by cell with area and line. Listing modes
// 1 to 5 add sections in turn: 1 the header only, 2 the declarations, 3 the
// source's own code, 4 the constants, library functions and statically
// linked code, 5 area comments, code ranges and by-reference marks.
//
// Numbers in the listing count from the element's own items (the first item
// after the dynamically linked libraries), as the stored element does.
#ifndef COMPILER_WUCLIST_H
#define COMPILER_WUCLIST_H

#include <stdio.h>

#include "compiler/wucprog.h"

#define WUC_MAXLSTSRC 400        // characters of a source name with a listing

namespace compiler {

// Writes "<source without extension>.lst" for the compiled source pp (list
// and count: the run's job list, for the destination names). 0, or -1 when
// the file cannot be written.
int wuc_proglist(int mode, wuc_prog *pp, wuc_prog **list, int count);

// One declaration: "static " when static, the type word (with an index
// type's or a structure's name), the name, "[]" per dimension, then suffix
// (itself a format without conversions). 0 or -1.
int prtdef(FILE *f, const wuc_prog *pp, const char *name, int stat, int type, int typenum,
           int dim, const char *suffix);

// Writes format with number and the description of code area a ("DLL 'x'",
// "SLL 'x'" or "SRC \"x\""). 0 or -1.
int prtcodearea(FILE *f, const wuc_prog *pp, const char *format, int number, int a);

// The name of the listing file of a source ("" and -1 when the source name
// is too long).
int wuc_lstname(char *dst, size_t size, const char *srcname);

} // namespace compiler

#endif
