// Stored programs and libraries: writing a compiled job as one element of a
// design database file (class 1200 program, class 1201 library), deleting
// stored elements by name or pattern, and the conversion of string
// constants to the form the interpreter runs with.
//
// Element stream after the element header (L: library only):
//   int      format version 28
//   int, int reserved values of the job record
//   L        running checksum starts
//   int      caller mask
//   int      own code cells, double constants, string constants,
//            own global variables, own user functions (five ints)
//   L open   library body section
//   L int    own structure types
//   int      library references (each: reference to class 1201, string
//            name, long checksum)
//   cells    per own cell: int value, int operand kind (code addresses,
//            globals and functions count from the first own item); a
//            global or function of a dynamically linked library is
//            preceded by the prefix pair (int reference number, int 12)
//            and counts from that library's first item
//   reals    per double constant
//   open     run-time section: per string constant the text in internal
//            form (at most 1024 characters); per own function: int return
//            type, parameters, locals, start cell, end cell
//   close
//   L open   symbol section: per string constant its source form; per own
//            function its function record; per own global its variable
//            record; per own structure its structure record
//   L close
//   int      grammar flag (1: parser tables follow)
//   L int    optimisation level
//   L close  end of the body section
//   L        checksum ends; long checksum
//   int      0
//
// Function record: int return type, parameters, locals, start, end; string
// name; int static flag; int result type number; int result dimensions; per
// parameter: string name, int type, type number, dimensions, by-reference
// flag; per local: string name, int type, type number, slot, dimensions.
// Variable record: string name, int static flag, type, type number, number,
// dimensions. Structure record: string name, int number, member count; per
// member: string name, int type, type number, dimensions.
#ifndef COMPILER_WUCWRITE_H
#define COMPILER_WUCWRITE_H

#include "compiler/wucprog.h"

#define WUC_CLPROG 1200          // stored program
#define WUC_CLLIB 1201           // stored library
#define WUC_MAXSTRCONST 1024     // characters of a stored string constant
#define WUC_MAXLIBNAME 40        // characters of a library reference's name

namespace compiler {

// Copies a string constant with its escapes resolved; dst holds at least
// strlen(src) + 1 bytes. 0.
int strtointernal(char *dst, const char *src);
// A string constant is held as written until it is stored. The characters
// it stands for at run time, in a block of their own (m_free); null when
// memory fails (reported).
char *wuc_strrun(const char *src);
// The text, as written, of run-time characters: every backslash doubled,
// so that strtointernal gives them back. A block of its own, or null.
char *wuc_strsource(const char *run);

// Stores the compiled job (kind 2: class 1200, kind 3: class 1201) under
// ename in the file, replacing an element of that class and name; the file
// is created when missing. 0 after the done message, -1 after an error.
int wuc_progstore(const char *fname, const char *ename, wuc_prog *pp);

// Deletes the element of that class and name, or with wildcard mode on and
// a name holding '*' or '?' every element of the class matching it. A name
// not found is a warning. 0, or -1 after a database error.
int wuc_ddbdelelem(const char *fname, const char *name, int eclass, int wcmode);

} // namespace compiler

#endif
