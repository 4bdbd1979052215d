// The compiler driver: reads the command line into a job list, then runs
// the jobs in a fixed order (deletions, library loading, then per source:
// two-pass compile, caller mask, checks, store) and ends with the summary.
//
// Job list progl (progn records, capacity maxprogn), sorted by (kind, name):
//   0 "-dll" library   1 "-lib" library   2 program source   3 library
//   source   4 "-cp" destination   5 "-cl" destination   6 source as given
//   (expanded into 2 or 3)   7 "-dp" name   8 "-dl" name   9 the options
//   record (its areas of kind 9 are the include directories, its macros the
//   "-D" names)
// Sources therefore compile in name order, each once.
//
// Run values (-1 until an option sets them; defaults after the options):
//   optimlevel 0, errlevel 1 (1: a source with errors is skipped, 0: the
//   run ends), warnlevel 0, listmode 0, wcmode 1 (wildcards in source names
//   and deletion patterns).
//
// Options start with "-"; a word starting with "/" is a path. Messages go
// to standard output and line for line to the log "wuc.log" (or the file
// named by "-log", which is appended to).
#ifndef COMPILER_WUC_H
#define COMPILER_WUC_H

#include "compiler/wucprog.h"

#define WUC_MAXDBFNAME 240       // program and library file names
#define WUC_MAXARGFNAME 236      // source and log file arguments
#define WUC_MAXSRCFNAME 196      // a source name after the extension is added
#define WUC_MAXELEMNAME 40       // element names and file parts
#define WUC_LOGNAME "wuc.log"
#define WUC_SETUPFILE "kprefs.dat"

namespace compiler {

extern wuc_prog **progl;
extern int progn, maxprogn;
extern int errlevel, listmode, wcmode;

// The whole run; returns the exit status (0, or -1 after errors or the
// usage text). Ends the process itself where a run ends early.
int wuc_main(int argc, char **argv);

// 1 when arg is an option named name (empty name: any option).
int isoption(const char *arg, const char *name);
// 1 when the directory can be listed.
int isdirectory(const char *path);
// The file part of a path (after the last directory separator).
void wuc_getfilename(char *dst, const char *path);
// The file part in lower case, without its extension when ext is set.
void wuc_getelemname(char *dst, const char *path, int ext);
// 1 when the text holds '*' or '?'.
int wuc_wctest(const char *text);

} // namespace compiler

#endif
