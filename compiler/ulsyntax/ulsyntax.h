// Table-driven parser: a scanner and a shift/reduce driver that read one
// source (a file with nested include files, or a text) and recognise the
// language that a table set describes, calling numbered action routines at
// fixed points. The driver knows nothing of any language: keywords,
// operators, comment markers, states, reductions and actions all come from
// the installed `parser_tables`.
//
// Token numbers (the terminal symbols of every table set):
//   0  EOF      end of the main source
//   1  UNKNOWN  one character that starts no other token (its text)
//   2  IDENT    a word that is not a keyword
//   3  NUMBER   digits, letters and dots, letters upper-cased
//   4  SQSTR    single-quoted string, text without the quotes
//   5  DQSTR    double-quoted string, text without the quotes
//   6  EOLN     end of line, only while recognition is on (text "\n" as
//               the two characters backslash and n)
//   7  EOFINC   end of an include file
//   8+i         keyword i of s_keywords (K keywords)
//   8+K+j       two-character operator j of s_dops (D of them)
//   8+K+D+k     one-character operator k of s_sops
// Nonterminals take numbers above every terminal: the driver tells a freshly
// reduced nonterminal from the pending look-ahead by comparing numbers.
//
// State entry list: consecutive triples {symbol, next, action}, ended by the
// default entry whose symbol is -1. next >= 0 is the state to enter, next < 0
// reduces by reduction -next (numbered from 1, element -next-1 of s_formlen
// and s_formprod). action 0 is none, else action number a (from 1). A
// reduction's left side -1 accepts, -2 is a syntax error.
//
// Module state (one parse at a time): the state stack (S_MAXSTATES), the
// input stack (S_MAXFILES levels, each a file or a text with its saved line
// number), the scanner's one-character push-back and token text, and the
// switches below. s_parsefile resets everything but s_errstat and the
// switches; s_reset resets all of it.
//
// Invariants:
//   1. 1 <= statesp <= S_MAXSTATES while a parse runs.
//   2. Token texts are at most S_MAXTOKEN characters and always terminated.
//   3. s_errstat is only ever set by the driver, never cleared (s_reset
//      clears it); while it is non-zero, closing an include file leaves the
//      line number where the error was found.
#ifndef COMPILER_ULSYNTAX_H
#define COMPILER_ULSYNTAX_H

#define S_MAXSTATES 2000
#define S_MAXFILES 20
#define S_MAXTOKEN 80

// Token classes.
#define S_EOF 0
#define S_UNKNOWN 1
#define S_IDENT 2
#define S_NUMBER 3
#define S_SQSTR 4
#define S_DQSTR 5
#define S_EOLN 6
#define S_EOFINC 7
#define S_FIRSTKEY 8

// s_errstat codes.
#define S_ERRCLOSE 1     // closing a file failed, or nothing to close
#define S_ERRSTACK 2     // more than S_MAXSTATES states on the stack
#define S_ERROTHER 3     // stack underflow, tables naming what they lack, or
                         // reductions without end (a self-deriving rule)
#define S_ERROPEN 128    // source or include file cannot be opened
#define S_ERRITLEN 129   // token longer than S_MAXTOKEN characters
#define S_ERRSYNTAX 130  // syntax error
#define S_ERREOF 131     // end of input inside a comment or quoted string
#define S_ERRFILES 132   // more than S_MAXFILES open sources

// An action routine: gets its parameter, returns -1 to abort the parse.
typedef int (*s_actfn)(int param);

// A further comment pair; an empty end runs the comment to the end of line.
struct s_compair {
    char start[3];
    char end[3];
};

struct parser_tables {
    const char *const *s_keywords;  // ended by a null pointer
    const char *const *s_dops;      // 2-character strings, ended by null
    const char *s_sops;             // one character per operator
    char s_comst[3];                // block comment start; empty = none
    char s_comend[3];               // its end; empty = to the end of line
    const s_compair *s_morecom;     // further comment pairs (may be null)
    int nmorecom;
    const int *const *s_newstate;   // entry list per state
    int nstates;
    const int *s_formlen;           // per reduction: states removed
    const int *s_formprod;          // per reduction: left side, -1, -2
    int nforms;
    const int *s_aparams;           // per action: its parameter
    int nactions;
};

// Exported driver state, read by action routines and error printers.
extern char s_scanstr[S_MAXTOKEN + 1];
extern int s_linenumber;
extern int s_errstat;

// Installs the table set and the action routines (indexed by action number
// - 1; null, or a null entry, runs nothing). The pointers must stay valid
// while parses run.
void s_settables(const parser_tables *tables, const s_actfn *routines);

// Action dispatch through one call with a context, in place of the routine
// array (null fn switches back): fn(ctx, action number, parameter).
void s_setactcall(int (*fn)(void *ctx, int action, int param), void *ctx);

// Switches of the scanner, kept across parses (s_reset restores them):
// an end-of-line comment marker of 1 or 2 characters ("" for none, the
// default; the compiler's is "//"), and the number rule: 0 (default) turns
// exponent handling off once a letter other than E has been collected, so
// 0x1e-5 is 0X1E then "-" then 5; 1 takes a sign after the first E whatever
// came before, so 0x1e-5 is one number.
void s_setcomeoln(const char *marker);
void s_sethexexp(int runtime_rule);

// Parses the named file (or, s_parsestring, the text) to the end. 0 when the
// accept reduction is reached; -1 with s_errstat set, or with s_errstat
// untouched when an action routine returned -1.
int s_parsefile(const char *name);
int s_parsestring(const char *text);

// For action routines: continue reading from an include file; its tokens
// follow at once and its end yields one EOFINC. 0, or -1 with s_errstat 128
// or 132.
int s_parseincfile(const char *name);

// Non-zero makes each newline outside strings and comments an EOLN token.
int s_eolnflag(int flag);

// Number (from 1) of the table set's syntax-error reduction, the one whose
// left side is -2; -1 when there is none. Generated tables place it where
// the first state without a reduction was met, so users look it up.
int s_errreduction(const parser_tables *tables);

// Closes every input still open (after a failed parse the main file stays
// open so that its line number can be reported).
void s_closeall(void);

// Token stream without the driver, for tools that need the scanner alone:
// opens the text (s_scanopen) with the installed tables; s_scantoken returns
// the next token number and leaves its text in s_scanstr, or -1 with
// s_errstat set. An EOFINC closes its include file before it is returned.
int s_scanopen(const char *text);
int s_scantoken(void);

// Back to the state of a fresh program: inputs closed, no tables, default
// switches, s_errstat 0.
void s_reset(void);

#endif
