// Compiler diagnostics: every message of the compiler goes to standard output
// and, line for line, to the log file; errors and warnings are counted, and
// warnings are filtered by level and pass. The run ends with a summary and
// the exit status.
//
// Module state:
//   la_msgtab      the message table "wucmsg": one row per message number
//                  (enum wuc_msgid, in key order) and an end row; the built-in
//                  texts stand until wuc_loadmsg replaces those that the
//                  message database supplies (only texts whose printf
//                  conversions equal the built-in ones are taken)
//   wuc_errcount, wuc_wrncount   errors and warnings of the whole run
//   wuc_errflag    set by every error; cleared by the driver per source
//   wuc_fatalflag  set by a fatal error; the driver then ends the run
//   warnlevel      0 .. 4: warnings of a higher level are neither shown nor
//                  counted (0 shows none)
//   passnum        the compiler pass, 1 or 2
//   wuclogfile     the open log file, or null
//   cursfname      the current source name for line prefixes (at most 40
//                  characters; a longer name keeps its first 40)
//
// Output forms: an error is "FEHLER  : <text>!\n", a warning
// "WARNUNG : <text>!\n", each preceded by "(<file>/L<line, 5 digits>) " when
// the line is above 0. A message argument is cut to its first 20 characters.
#ifndef COMPILER_WUCMSG_H
#define COMPILER_WUCMSG_H

#include <stdio.h>

#include "base/langload.h"
#include "compiler/wucmsgtab.h"

#define WUC_MSGTABLE "wucmsg"
#define WUC_MAXSRCNAME 40    // characters of cursfname
#define WUC_MAXMSGARG 20     // characters of a message argument

namespace compiler {

#define WUC_MSGID(key, text) key,
enum wuc_msgid { WUC_MESSAGES(WUC_MSGID) WUC_MSGCOUNT };
#undef WUC_MSGID

extern lang_msg_entry la_msgtab[WUC_MSGCOUNT + 1];
extern int wuc_errcount;
extern int wuc_wrncount;
extern int wuc_errflag;
extern int wuc_fatalflag;
extern int warnlevel;
extern int passnum;
extern FILE *wuclogfile;
extern char cursfname[WUC_MAXSRCNAME + 1];

// Built-in texts, counters and flags cleared, warning level 0, pass 1, no
// log file, no source name. Does not close a log file.
void wuc_msginit();
// Loads the message table from the message database: 0, or -1 when the
// table there is damaged (the built-in texts then stay where not replaced).
int wuc_loadmsg();
// The current text of a message.
const char *wuc_msgtext(int msg);
// Sets cursfname (cut to 40 characters; null clears it).
void wuc_setsrcname(const char *name);

// Reports an error: prefix when line > 0, the message formatted with the
// argument (cut to 20 characters; null counts as empty), sets the error flag
// and counts the error.
void wuc_prterr(int msg, int line, const char *arg);
// wuc_prterr, then the fatal flag.
void wuc_fatalerr(int msg, int line, const char *arg);
// Reports a warning unless warnlevel < level, or pass is 1 or 2 and differs
// from passnum (pass -1 reports in either pass); counts it when reported.
void wuc_prtwrn(int pass, int msg, int level, int line, const char *arg);
// Prints and logs one text formatted with the argument (the format takes at
// most one string; null counts as empty).
void wuc_prtmsg(const char *format, const char *arg);
// The same to the log only (nothing without a log).
void wuc_prtlog(const char *format, const char *arg);

// Prints and logs the error and warning summary and the closing line, closes
// the log and returns the exit status: 0 without errors, else -1.
int wuc_endrun();
// wuc_endrun, then ends the program with its status.
[[noreturn]] void wuc_term();

// Reports the database layer's d_errstat for a file and an element (status 0
// reports nothing); most statuses are fatal.
void wuc_dberr(const char *fname, const char *ename);
// Reports a parser status: status and line of the parser, the scanned text,
// and the main source's name for a source that cannot be opened before any
// line was read (line 0 or below: no line prefix). Status 0 (an action
// ended the parse) and 256 report nothing.
void wuc_parseerr(const char *srcname, int status, int line, const char *scanned);

} // namespace compiler

#endif
