// The compiler's two passes over one source, the stack of open source files,
// the preprocessor (macros as named compile-time constants, conditional
// regions) and the parse actions of declarations and function definitions.
//
// A source is parsed twice with the same action routines: pass 1 enters
// declarations and counts code cells, pass 2 emits code. A preprocessor
// region that is skipped is still parsed; codesuspend then makes every action
// return at once, except the conditional directives (which track nesting),
// the end-of-line switch and the end-of-file actions.
//
// Module state (reset by initparserstate at the start of each pass):
//   eofflag        the end of the main source was reached
//   blockdepth     nesting depth of braces
//   codesuspend    a preprocessor region is being skipped
//   curident       the last identifier read (at most 40 characters)
//   curstoreclass, curtype, curdim, curtypedim, curidxnameidx
//                  declaration state, reset by p_declend
//   curufp         the function being defined, or null
//   fctpardef      set from the "(" of a function definition to its ")"
//   fctbody        set inside the body of a function
//   curstructp, structstack   the structure being defined and the ones
//                  that enclose it (at most WUC_MAXSTRUCTNEST)
//   filestack      names of the open source files, main source first
//   curmacrop      the macro being defined
//   wuc_optpp      the options record: its macros are defined again in every
//                  source at the start of each pass, its areas of kind 9
//                  are the include directories in command-line order
//
// Invariant: filestackn <= WUC_MAXFILES, the scanner's own limit of open
// sources; deeper includes end the parse through the scanner (ERRPRSTMF).
#ifndef COMPILER_WUCPARSE_H
#define COMPILER_WUCPARSE_H

#include "compiler/ulsyntax/ulsyntax.h"
#include "compiler/wucalu.h"
#include "compiler/wucsym.h"
#include "compiler/wuctab.h"

#define WUC_MAXFNAME 200         // characters of a source file name
#define WUC_MAXFILES S_MAXFILES  // open source files
#define WUC_MAXSTRUCTNEST 19     // enclosing structure definitions
#define WUC_VERSION 28           // format version of a compiled job

namespace compiler {

extern int eofflag;
extern int blockdepth;
extern int codesuspend;
extern char curident[WUC_MAXIDENT + 1];
extern int curstoreclass, curtype, curdim, curtypedim, curidxnameidx;
extern wuc_ufct *curufp;
extern int fctpardef;
extern int fctbody;
extern wuc_struct *curstructp;
extern char filestack[WUC_MAXFILES][WUC_MAXFNAME + 1];
extern int filestackn;
extern wuc_macro *curmacrop;
extern wuc_prog *wuc_optpp;

// Clears all parser and preprocessor state, the options record pointer, and
// the code area, label and message state (wuc_codeinit, wuc_msginit).
void wuc_parseinit();
// The parser state of the start of a pass.
void initparserstate();

// Compiles the source named by the job record (its name) in two passes: 0,
// or -1 after errors (reported). wuc_progtext reads the text in place of the
// file; the job's name then only names the source in messages.
int wuc_progread(wuc_prog *pp);
int wuc_progtext(wuc_prog *pp, const char *text);

// In-memory compile for tests and tools: a new job record of kind 2 named
// name, compiled from text. Returns the job (also after errors, so that
// they can be inspected) or null when memory ran out; *status receives the
// result of the passes. wuc_deljob frees it.
wuc_prog *wuc_compiletext(const char *name, const char *text, int *status);
void wuc_deljob(wuc_prog *pp);

// Source file levels.
int filepush(const char *name);
void filepop();

// Macros.
int wuc_macrodef(const char *name, int defined);
// ERRIDISMACRO when a defined macro has the name: 1 then, else 0.
int wuc_chkmacroid(const char *name);

// Reads the operand of an identifier used as a value.
int wuc_varread(const char *name, expr_operand *op);
// Finds any name as a value: locals 9, parameters 10, globals 8, functions 7.
int wuc_findvar(const char *name, int *kind);

// Definers that report redefinitions (pass 1).
int wuc_gvardef(const char *name);
int wuc_pardef(const char *name);
int wuc_lvardef(const char *name);
int wuc_gtypedef(const char *name);
int wuc_ltypedef(const char *name);
int wuc_structdef(const char *name);
int wuc_memberdef(const char *name);

// The program end: the call of "main" and hlt, or nop for a library.
int maincall();
// Pushes the empty value of a result type (int 0, double 0.0, char 1, the
// empty string, index -1; int 0 for any other).
int wuc_pushempty(int type);

// Code dump: every cell of the job from the first own cell as one line
// "address  opcode operand" (operand by its kind: int, char, constant text,
// variable, function or address). Returns an owned text (m_free), or null.
char *wuc_codedump(const wuc_prog *pp);

} // namespace compiler

// Parse actions, one per name of the generated tables' routine list (a name
// that the list repeats is declared again, which is harmless).
#define WUC_ACTDECL(name) int name(int param);
namespace compiler {
WUCTAB_ROUTINES(WUC_ACTDECL)
}
#undef WUC_ACTDECL

#endif
