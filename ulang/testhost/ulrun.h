// Headless test host: runs a stored User Language program outside any
// interactive program, with the caller type of a test program
// (ULI_CALLER_TEST, or one given) and the common system functions
// (uli_regcommon). Used by the program `ulrun` and by tests in-process.
//
// Program: ulrun [-c callertype] file name
//   Loads program `name` of the database file `file` (a "kprefs.dat"-like
//   file) and runs it in the current directory. Exit status 0 when the
//   program ran to its end; 1 when it could not be loaded, 2 when the run
//   stopped with an error. On failure one line goes to standard error:
//   "ulrun: <name>: load error <uli_errstat>" or
//   "ulrun: <name>: run error <uli_errstat> at <uli_curpc>".
#ifndef ULANG_TESTHOST_ULRUN_H
#define ULANG_TESTHOST_ULRUN_H

// Initialises the interpreter for callertype (0: ULI_CALLER_TEST), enters
// the common functions, loads, runs and unloads the program. 0; -1 load
// failure; -2 run failure; *errstat and *pc (either may be null) receive
// uli_errstat and uli_curpc (0 and -1 after success).
int ulrun_prog(const char *file, const char *name, int callertype, int *errstat, int *pc);

// The program's main (argc/argv as above); returns the exit status.
int ulrun_main(int argc, char **argv);

#endif
