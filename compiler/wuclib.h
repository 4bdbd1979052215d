// Libraries of a compile run: stored libraries (class 1201) read back into
// job records, and linked into the record of every source before it
// compiles.
//
// A loaded library record (kind 0 for "-dll", kind 1 for "-lib") holds the
// library's items with the numbers it was stored with, relative to the
// library itself: function start and end cells and code addresses from its
// first cell, variable numbers from its first variable, structure numbers
// from its first structure. A cell that came with a prefix pair keeps the
// library reference number in libnum (-1 for all others); value0 and kind0
// hold the cell as stored. The record's code areas are its own library
// references (kind 0, the referenced name, the checksum stored with the
// reference). Every library reference adds a kind 0 record of that name to
// the job list, so the libraries a library needs are loaded too.
//
// Linking a source appends one code area per library, in placing order (the
// dynamically linked libraries first, each library after every library it
// references), with the base numbers where the library's items start. The
// source's lists then hold the dynamically linked libraries' items, the
// statically linked ones' items, and after compilation the source's own;
// every linked item is the source's own copy. The dynamically linked
// libraries keep no constants.
#ifndef COMPILER_WUCLIB_H
#define COMPILER_WUCLIB_H

#include "base/fileacc.h"
#include "compiler/wucprog.h"

namespace compiler {

// Reads library lp->name of the file into lp (kind 0 or 1, not yet loaded);
// library references found or insert kind 0 records in the job list
// (list, count, capacity), which may move records but never lp. 0 or -1
// after an error report.
int wuc_libload(const char *fname, wuc_prog *lp, wuc_prog ***list, int *count, int *capacity);

// The parts of a library element, read in this order from an open handle
// (fname and ename name the element in error reports). 0 or -1.
int loadcmdl(ddb_handle h, const char *fname, const char *ename, wuc_prog *lp);
int loadcdbll(ddb_handle h, const char *fname, const char *ename, wuc_prog *lp);
int loadcstrl(ddb_handle h, const char *fname, const char *ename, wuc_prog *lp);
int loadufctl(ddb_handle h, const char *fname, const char *ename, wuc_prog *lp);
int loadgvarl(ddb_handle h, const char *fname, const char *ename, wuc_prog *lp);
int loadstructl(ddb_handle h, const char *fname, const char *ename, wuc_prog *lp);
int loadbnf(ddb_handle h, const char *fname, const char *ename, wuc_prog *lp);

// Links every loaded library of the job list into the source's fresh
// record. 0, or -1 after an error report (a checksum mismatch, an
// impossible order, or redefined names, which are reported while linking
// goes on).
int wuc_liblink(wuc_prog *pp, wuc_prog **list, int count);

// The first items that do not belong to a dynamically linked library: the
// element's own items, from which every stored number counts.
struct wuc_ownbase {
    int cmd, gvar, ufct, stru;
};
void wuc_ownbases(const wuc_prog *pp, wuc_ownbase *b);

// 1 when area is a code area of a dynamically linked library of pp.
int wuc_isdllarea(const wuc_prog *pp, int area);

} // namespace compiler

#endif
