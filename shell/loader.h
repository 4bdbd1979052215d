// Module loader: the program a user starts. It takes the program directory
// from its own path, starts the first interactive module (the main menu
// `shell`, or a module named on the command line) with the start protocol
// of every interactive program (program, run marker, program directory,
// further words), waits until that process ends and acts on its exit
// status: it ends, reports an error, or reads the argument file that names
// the next module and its arguments. The modules replace one another by
// exec, so the child is whatever module runs at the moment.
//
// What it keeps (module-level, one run): the program directory (ending with
// its separator), the current module name and its argument list (at most
// LD_MAXARGS strings of at most LD_MAXSTR characters).
//
// Argument file "pcbchn$$.tmp" in the current directory (deleted after
// reading):
//   bytes            meaning
//   name NUL         the next module: a program of the module table, or a
//                    plain file name of the program directory (no "/")
//   { arg NUL }      its argument vector, up to the end of the file, at most
//                    10 arguments of at most 200 characters; an argument that
//                    is exactly "%pdir%" stands for the program directory
//
// Exit statuses of a module: 0 end (loader 0), 255 error end (loader -1),
// 15 the module file could not be executed, 1 start failed, 16 read the
// argument file and start the module it names; any other is an error.
// Every error prints "LOADER FEHLER: %s!\n" on standard output and ends
// the loader with -1.
#ifndef SHELL_LOADER_H
#define SHELL_LOADER_H

#include <stddef.h>

#define LD_MAXSTR 200          // program directory, module name, argument
#define LD_MAXARGS 10          // argument list entries
#define LD_MAXWORDS 7          // command-line words passed on
#define LD_NMODULES 10
#define LD_ARGFILE "pcbchn$$.tmp"
#define LD_WINFILE "kvbxwin.dat"
#define LD_PDIR "%pdir%"
#define LD_USAGE "Aufruf: LOADER [-geometry BxH+X+Y] [-display name] [modul [argumente]]\n"

// Exit statuses of modules.
#define LD_STEND 0
#define LD_STERROR 255
#define LD_STNOEXEC 15
#define LD_STNOSTART 1
#define LD_STCHAIN 16

struct ld_module {
    const char *program;
    const char *marker;
};

extern const ld_module ld_modules[LD_NMODULES];

// The program directory, the module and its arguments of the run.
extern char ld_progdir[LD_MAXSTR + 2];
extern char ld_module_name[LD_MAXSTR + 1];
extern char ld_args[LD_MAXARGS][LD_MAXSTR + 1];
extern int ld_argn;

// The text of the last error ("" none).
extern const char *ld_error;

// Back to an empty run.
void ld_reset();

// Takes the program directory from the loader's own path. 0, or -1 with
// ld_error.
int ld_setprogdir(const char *path);

// Handles the options and words after the program name (argc, argv without
// it): geometry stored, display set, the first module and its arguments.
// 0, or -1 with ld_error; -2 when the first word begins with '-' and is no
// option ("-h", "--help"): the caller prints the usage LD_USAGE.
int ld_options(int argc, char **argv);

// Parses a window geometry "WxH+X+Y" (signs "+" or "-"): 0 with the values,
// -1 when malformed.
int ld_geometry(const char *s, int *w, int *h, int *x, int *y);

// Reads and deletes the argument file in the current directory, making
// what it names the current module. 0, or -1 with ld_error.
int ld_readargfile();
// The same for the argument file at path.
int ld_readargpath(const char *path);

// Starts the current module as a child process and waits for it: its exit
// status (the signal number for a module ended by a signal), or -1 when no
// process could be made.
int ld_runmodule();

// The whole loader. 0 or -1.
int ld_main(int argc, char **argv);

#endif
