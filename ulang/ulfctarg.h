// Argument, result and callback helpers that the host programs' system
// function families share (the models' cap_ and lay_ families, the editors'
// and tools' own functions): reading an argument with a check that it was
// passed, setting a result, stopping for want of memory, making the values
// a callback is called with, and the line callback of a vector text.
//
// Keeps nothing. Every helper follows the calling convention of ulfct.h:
// argument k is 1-based, a function returns 0 or -1 to stop the run.
#ifndef ULANG_ULFCTARG_H
#define ULANG_ULFCTARG_H

#include "ulang/ulfct.h"
#include "ulang/ulvalue.h"

// Argument k's int or double into *x: true, or false when it is absent
// (*x unchanged).
bool ula_getint(ul_program_image *img, int k, int *x);
bool ula_getdbl(ul_program_image *img, int k, double *x);

// Sets an int result: 0.
int ula_intres(ul_value *res, int r);
// Sets a string result: 0, or -1 (stop, out of memory) when it fails.
int ula_strres(ul_value *res, const char *s);
// Out of memory: the program stops with the interpreter's memory error
// (uli_errstat -1); returns -1.
int ula_memerr();

// Values for a callback's arguments (released by ula_callfree).
ul_value ula_ival(int x);
ul_value ula_dval(double x);
// A string value (null taken as ""); *failed set when out of memory.
ul_value ula_sval(const char *s, int *failed);

// Calls user function f with the n values and releases them: its int
// result, or -1 with *failed set when the run stopped.
int ula_callfree(ul_program_image *img, int f, ul_value *args, int n, int *failed);

// The end of a scan with callbacks: -1 to stop the run when a callback
// failed (uli_errstat -1 unless one is set), else the scan's result r as
// the int result and 0.
int ula_scanend(ul_value *res, int failed, int r);

// The line callback of a running vector text: the program, its user
// function (bound by the caller after uli_checkcallback) and the metres per
// database unit of the model's coordinates.
struct ula_lines {
    ul_program_image *img;
    int fct;
    double scale;
};
// Passes one line (database units) to the function in metres: its int
// result, or -1 when the run stopped.
int ula_line(const ula_lines *l, double x1, double y1, double x2, double y2);

#endif
