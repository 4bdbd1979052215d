// Standard functions of the User Language: the C-like library that every
// program offers, in one family per concept:
//   ulstdprog.cpp   the running program and its environment (exit, system,
//                   uliptype, ulipversion, ulproginfo, ulsystem, getenv)
//   ulstdstr.cpp    characters and strings
//   ulstdfmt.cpp    formatted text (sprintf; the engine fprintf shares)
//   ulstdnum.cpp    mathematics and unit conversion
//   ulstdtime.cpp   time
//   ulstdfile.cpp   text files through the handle table
//   ulstddir.cpp    directories and file attributes
//   ulstdddb.cpp    whole elements of design database files
// Each family enters itself into the interpreter's function table through
// ul_regstd. Every function follows the calling convention of ulfct.h:
// arguments by position (1 = first), a missing argument leaves the result
// at its preset value, reference arguments are set in place, and -1 stops
// the run only for out of memory or a fatal condition.
#ifndef ULANG_ULSTD_H
#define ULANG_ULSTD_H

#include <stdio.h>

#include "ulang/ulfct.h"

// Enters every standard function; 0, or -1 when a table is broken.
int ul_regstd();

// A function of a family by its name in the shared function table.
struct ul_stdentry {
    const char *name;
    ul_sysfct_fn fn;
};
// Enters the functions of a table under the numbers of their names; -1
// (uli_errstat -2, nothing entered) when a name is not in the table.
int ul_regnamed(const ul_stdentry *tab, int n);

int ul_regstdprog();
int ul_regstdstr();
int ul_regstdfmt();
int ul_regstdnum();
int ul_regstdtime();
int ul_regstdfile();
int ul_regstddir();
int ul_regstdddb();

// ---- Argument access shared by the families --------------------------------

// Argument k of the running call (1 = first), null when absent.
inline const ul_value *ul_arg(ul_program_image *img, int k)
{
    return uli_exstkget(img, k);
}
// Argument k for writing (a reference parameter), null when absent.
inline ul_value *ul_refarg(ul_program_image *img, int k)
{
    return uli_exstkget(img, k);
}
// The text of argument k; "" when absent or without text.
inline const char *ul_argstr(ul_program_image *img, int k)
{
    const ul_value *v = uli_exstkget(img, k);
    return v ? uli_strget(v) : "";
}
inline int ul_argint(ul_program_image *img, int k)
{
    const ul_value *v = uli_exstkget(img, k);
    return v ? v->i : 0;
}
inline double ul_argdbl(ul_program_image *img, int k)
{
    const ul_value *v = uli_exstkget(img, k);
    return v ? v->d : 0.0;
}

// Number of arguments of the system-function call running now, read from
// the compiled call sequence (the arguments are reversed by xchgt or swap n
// right before calls); -1 when the code does not show it.
int ul_callargc(ul_program_image *img);

// ---- Text rules shared with tests ------------------------------------------------

// Numeric string order of numstrcmp: -1, 0 or 1.
int ul_textnumcmp(const char *a, const char *b);

// atoi's conversion: the leading decimal digits, stopping at the int limits.
int ul_textatoi(const char *s);
// Quarter-turn class of an angle in radians: 0 to 3, or -1.
int ul_angleclass(double angle);
// Clock seam of the time functions: t >= 0 fixes the current time (seconds
// since 1970), -1 returns to the system clock.
void ul_setstdclock(long long t);

// ---- Formatted text (ulstdfmt.cpp) -------------------------------------------

// Where formatted pieces go: a growing text (fp null) or a C stream.
struct ul_fmtsink {
    FILE *fp;
    char *buf;          // m_malloc'ed text, 0-terminated (text sinks)
    int len, cap;
};

// Formats the values from argument position first onward by fmt into the
// sink (the rules of sprintf). 0; -1 out of memory (uli_errstat -1); -2 a
// conversion found no argument (more conversions than arguments); -3 a
// write to the stream failed.
int ul_format(ul_program_image *img, const char *fmt, int first, ul_fmtsink *sink);
// The same with the call's argument count given (argc, -1 unknown); with
// lenient set a conversion without an argument takes 0 or the empty text
// instead of failing.
int ul_formatn(ul_program_image *img, const char *fmt, int first, int argc, int lenient,
               ul_fmtsink *sink);
// Appends n bytes to the sink: 0; -1 out of memory (uli_errstat -1); -3 a
// write to the stream failed.
int ul_fmtput(ul_fmtsink *sink, const char *s, size_t n);
// Frees a text sink's buffer.
void ul_fmtfree(ul_fmtsink *sink);

// ---- Files (ulstdfile.cpp) ------------------------------------------------------

#define UL_MAXFILES 10

// File error mode: 1 (initially) a failing file function stops the run with
// its code, 0 it returns its failure result.
extern int ul_ferrmode;
// Closes every file of the image (run end, exit, fcloseall).
void ul_fcloseall(ul_program_image *img);
// Empties the name cache of scandirfnames.
void ul_dircachereset();
// Calls callback fn (a user-function number; an unusable number only
// counts) with each of the n names as a string: the number of names
// visited; -1 when the callback answered neither 0 (stop) nor 1 (go on);
// -2 when the run must stop (uli_errstat set).
int ul_scannames(ul_program_image *img, int fn, char **names, int n);
// Resets the handle table, the error mode and the directory cache (tests).
void ul_stdreset();

#endif
