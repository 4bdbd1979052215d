// Frame of the command-line compilers and converters: the program directory,
// the message catalogue, the banner, the argument and name checks, the error
// lines and the closing texts that every such program shares.
//
// What it keeps (module-level, one program per process):
//   - the message table of the running program: the shared texts below
//     merged with the program's own rows (a program row replaces a shared
//     one of the same key), sorted by key, with one text buffer per row so
//     that the texts loaded from "language.dat" replace the defaults;
//   - errflag, set by every reported error, and the error item (at most
//     CF_MAXITEM characters), the "%s" argument of every error text;
//   - whether error lines carry the source line (cf_setlineless).
//
// Shared keys and their texts (a program gives the banner lines, the usage
// line and the per-program parse and closing texts itself):
//   MSGFNAMELEN MSGFNAMECHR MSGPRTERR MSGOUTOFMEM MSGFERRCREAT MSGFERRRW
//   MSGFERRNODDB MSGFERRSTRUC MSGFERRWDATA MSGFERRNAFMT MSGFERRLIMIT
//   MSGFERRICFMT MSGFERRNFILE MSGFERROTHER MSGASCWRERR MSGNOERRS
//
// Error lines are "Zeile %4d : FEHLER : %s!\n" (MSGPRTERR) with the parser's
// current line (0 before a parse and while writing) and the message text
// formatted with the error item. All output goes to standard output.
#ifndef COMPILERS_CMDFRAME_H
#define COMPILERS_CMDFRAME_H

#include <stddef.h>
#include <stdio.h>

#include "base/fileacc.h"
#include "base/langload.h"
#include "compiler/ulsyntax/ulsyntax.h"

namespace compilers {

#define CF_MAXITEM 20          // characters of the error item
#define CF_MAXMSGS 80          // rows of a program's message table

// One default text of a message table.
struct cf_msgdef {
    const char *key;
    const char *text;
};

// What a program tells the frame about itself.
struct cf_program {
    const char *msgtable;      // name of its table in "language.dat"
    const cf_msgdef *own;      // its own rows, ended by a row with a null key
    int nargs;                 // argument count, the program name included
    int namelimit;             // largest length of a name argument
};

// s_errstat of an error that has already been reported.
#define CF_REPORTED 256

extern int errflag;
extern char erritem[CF_MAXITEM + 1];

// Builds the message table of prog with its defaults (no file is read).
void cf_init(const cf_program *prog);

// The first steps of a run: the program directory from argv[0] and the
// message table. 0, or -1 when the table failed to load.
int cf_load(const cf_program *prog, int argc, char **argv);
// Prints the four banner lines.
void cf_banner(void);
// Everything printed from now on is also written to log (null: stop).
void cf_setlog(FILE *log);

// Start of a run: takes the program directory from argv[0], loads the
// message table, prints the banner and checks the argument count and that
// the first argument does not begin with '-' (else printing the usage
// line). 0, or -1 when the program must end with -1.
int cf_start(const cf_program *prog, int argc, char **argv);

// Checks the length of a name argument against the program's limit and
// forms it with form (su_formename or su_formdname) into out (size bytes,
// at least namelimit + 1). Prints the reason and returns -1 for a name too
// long or one that forms to nothing.
int cf_formname(const char *arg, void (*form)(char *), char *out, size_t size);

// 1 when name is at most limit characters long.
int chkenamelen(const char *name, int limit);

// The current text of key; "" for a key the table lacks.
const char *cf_msg(const char *key);
// Prints the text of key as a format with the arguments given.
void cf_print(const char *key, ...);

// Error lines without the source line, for the database tools: MSGPRTERR
// is then printed with the formatted text as its only argument. Off after
// cf_init and cf_reset.
void cf_setlineless(int on);

// Copies at most CF_MAXITEM characters of text into the error item.
void strerritem(const char *text);
// Prints an error line for text (formatted with the error item); sets
// errflag.
void prterr(const char *text);
// Error lines for the parser status, the database status, memory and a
// text file write error.
void parseerr(void);
void dberr(void);
void sizeerr(void);
void fwrerr(void);

// One read of a definition source: installs the program's tables and its
// action dispatch (called with ctx), clears errflag, parses the file at src
// (isfile) or the text src, prints the error line of a failed parse (with
// report, or parseerr when null) while the source still tells its line, and
// closes every input. 0, or -1 when the parse failed or an error was
// reported.
int cf_parse(const parser_tables *tables, int (*dispatch)(void *ctx, int action, int param),
             void *ctx, const char *src, int isfile, void (*report)(void) = nullptr);

// Action dispatch of a program whose routines take its own context: calls
// routine action - 1 of the table with ctx and param. An action number the
// table lacks stops the parse (S_ERROTHER).
template <typename T, size_t N>
int cf_dispatch(int (*const (&routines)[N])(T *, int), void *ctx, int action, int param)
{
    if (action < 1 || action > static_cast<int>(N)) {
        s_errstat = S_ERROTHER;
        return -1;
    }
    return routines[action - 1](static_cast<T *>(ctx), param);
}

// Stores the values of one element through a handle open for writing. The
// first failure marks the writer and every later store is skipped, so a
// program checks once, at the end; d_errstat then holds the failure.
struct cf_writer {
    ddb_handle h;
    int failed;

    void put(int v)
    {
        if (!failed && f_storeint(h, v) != 0)
            failed = 1;
    }
    void put(double x)
    {
        if (!failed && f_storedbl(h, x) != 0)
            failed = 1;
    }
    // A string longer than limit is refused, as the element layer does.
    void put(const char *s, int limit)
    {
        if (!failed && f_storestr(h, s, limit) != 0)
            failed = 1;
    }
};

// Closes the file of a write: 0, or -1 when the write had failed (failed
// not 0) or the close fails, d_errstat holding the first failure's status.
int cf_closewrite(ddb_handle h, int failed);

// 1 when a file, a directory or a link of that name exists.
int cf_fileexists(const char *path);
// A design file that a failed run created itself holds nothing the user
// had: with created set it is removed; a file that existed before the run
// is never touched.
void cf_dropcreated(const char *path, int created);

// Back to no program: an empty table, errflag and the error item cleared.
void cf_reset(void);

} // namespace compilers

#endif
