// User Language interpreter: the program loader and the stack machine.
//
// The interpreter keeps a list of loaded program images sorted by name in
// byte order (progl, progn, maxprogn; at most ULI_MAXPROGS). An image is the
// program element (class 1200) with the library elements (class 1201) it
// references, all laid into one set of tables: library 0's items, library
// 1's, ..., then the program's own. Every code cell is relocated at load
// time, so that the machine indexes the tables directly.
//
// An image is created by the first load of its name, loaded after a
// complete load, run any number of times (each run on fresh stacks) and
// removed by uli_progunload. A failed load leaves it listed and not loaded.
//
// Load-time checks: besides the format, every loaded image is whole before
// it can run: each opcode cell holds an opcode 0 .. 57 followed by an
// operand cell of the opcode's kind; double, string, global and user
// function operands lie inside their tables; code addresses and function
// start cells are instruction starts (or the end of code) within the
// element's own code; counts are not negative and fit the stack limits;
// system function numbers are 0 .. 456 and index type numbers 0 .. 54. An
// element failing a check is refused with error 4, so that the machine can
// trust the code it runs.
//
// Status: functions return 0 (or an index) on success and -1 on failure
// with the reason in uli_errstat:
//   -2 internal error (type code out of range, bad subscript count)
//   -1 out of memory, or the program list is full
//    1 database file error while loading
//    2 program already loaded
//    3 program not found
//    4 program version or library incompatible, or a damaged element
//    5 program not allowed in this program (caller mask)
//    6 stack underflow
//    7 stack overflow, or a slot above the stack top (for an element
//      access: a slot among its own operands)
//    8 division by zero
//    9 a system function failed without giving a code
//   10 system function not available in this program
//   11 system function not implemented
//   12 user function not found (callback number out of range)
//   13 referenced function has the wrong result type
//   14 referenced function has invalid parameters
//   15 array access error
//   16 array index out of range
//   17 file access error
//   18 file read error
//   19 file write error
//   20 the instruction budget of a test run is spent (uli_setbudget)
// uli_curpc holds the program counter at the last stop or error.
#ifndef ULANG_ULIUTIL_H
#define ULANG_ULIUTIL_H

#include <stddef.h>

#include "ulang/ulvalue.h"

#define ULI_VERSION 28           // stored format version
#define ULI_CLPROG 1200          // class of a stored program
#define ULI_CLLIB 1201           // class of a stored library
#define ULI_MAXNAME 40           // program and library names
#define ULI_MAXPROGS 1048571     // loaded images
#define ULI_MAXSTACK 1048543     // a push beyond this many values is error 7
#define ULI_MAXFRAMES 1048559    // active user-function frames

#define ULI_ERRBUDGET 20

// Caller-type bits of the running program: those of compiler/ultables.h
// (UL_CALLER_CAM 8, UL_CALLER_AR 16, UL_CALLER_AP 32, UL_CALLER_VOG 64,
// UL_CALLER_XSK 128) and the headless test host, which offers only the
// functions every program has.
#define ULI_CALLER_TEST 0x8000

struct ul_code_cell {
    int value;
    unsigned char kind;          // operand kind (compiler/ulopcode.h), 0 for an opcode
};

struct ul_ufct_desc {
    int parn;                    // parameters
    int varn;                    // local variables
    int start, end;              // absolute cells in the image's code
    int type;                    // result type code
};

struct ul_lib_desc {
    int chksum;                  // as recorded in the program's reference list
    int gbase, fbase, sbase, dbase, cbase;
    char name[ULI_MAXNAME + 1];
};

// Grammar tables of a program that defines one; read and kept by the loader,
// used by the grammar functions.
struct ul_gram_entry {
    int token, next, action;
};
struct ul_gram_action {
    int fct;                     // absolute user-function number, -1 when unresolved
    int arg;
};
struct parser_tables {
    int nstate, nprod, naction, nkey, nop2, nop1, ncomment;
    int *statecnt;               // entries per state
    ul_gram_entry **states;      // nstate lists, then a null entry
    int *prodlen, *prodlhs;      // per production
    ul_gram_action *actions;
    char **keywords;             // nkey strings
    char **ops2;                 // nop2 strings
    char *ops1;                  // the one-character operators
    char (*comments)[2][3];      // ncomment pairs of up to 2 characters
};

struct ul_program_image {
    parser_tables *grammar;
    ul_code_cell *code;
    double *doubles;
    ul_value *strings;           // string constants (string values, or void for "")
    ul_ufct_desc *functions;
    ul_value *stack;             // value stack; slots 0 .. gvarn-1 the globals
    int *frames;                 // value-stack index of each active frame's base
    ul_lib_desc *libs;           // libn + 1 entries, the last the program
    int *libmap;
    int libn;
    int version;
    int reserved[2];
    int callermask;
    int coden, dbln, strn, gvarn, fctn;
    int stkn, framen, stkmax, framemax;
    int pc;
    char loaded;
    char exitreq;                // set by uli_progexit: the run ends normally
    void *files;                 // open files of the file functions (theirs)
    struct uli_xins *xins;       // the machine's decoding of the code, per cell
    char name[ULI_MAXNAME + 1];
};

extern int uli_callertype;
extern int uli_errstat;
extern int uli_curpc;
extern ul_program_image **progl;
extern int progn, maxprogn;

// ---- Loader -----------------------------------------------------------------

// Sets the caller type, empties the program list, the UL global variables
// and the system-function table (every entry unavailable), and installs the
// built-in index functions. Loaded images are forgotten, not freed: call
// uli_reset in tests to free them.
int uli_init(int callertype);
// Unloads every image and frees the global variables; then uli_init.
void uli_reset(int callertype);
// Loads program element `name` (class 1200) of the database file.
int uli_progload(const char *file, const char *name);
// Frees the image of that name; 0 also when none is listed.
int uli_progunload(const char *name);
// Loads, runs and unloads; *stoppc is the program counter of a failed run,
// else -1.
int uli_progcall(const char *file, const char *name, int *stoppc);
int uli_findprog(const char *name, ul_program_image **list, int count, int *ins);
int uli_newprog(ul_program_image ***list, int *count, int *cap, const char *name);

// Memory of the interpreter: size 0 counts as 1; null sets uli_errstat -1.
void *uli_malloc(size_t size);
void *uli_realloc(void *p, size_t size);
// head + (n - 1) * elsize bytes.
void *uli_dimdatablk(int n, size_t head, size_t elsize);
// Index of a new last slot of the list (count grows by one; capacity in
// steps of step), or -1 with count 0 when growing fails.
int uli_alloclistelem(void **list, int *count, int *cap, size_t elsize, int step);

// ---- Machine ----------------------------------------------------------------

// Runs the loaded program of that name from its first cell to the end:
// 0, or -1 with uli_errstat and uli_curpc (3 when no loaded program has
// that name, 2 when it is running already).
int uli_progrun(const char *name);
int uli_progrunimage(ul_program_image *img);
// Ends a run: the termination hooks (open files), the value stack and the
// frame stack are released. The image stays loaded.
void uli_progterm(ul_program_image *img);
// Asks the running program to end normally after the current system
// function returns (the exit function).
void uli_progexit(ul_program_image *img);
// Called by uli_progterm for every image; a family with per-run state (the
// file functions) adds one. At most 8; -1 when full.
int uli_addtermhook(void (*fn)(ul_program_image *img));

// Test seam: with n > 0 every run stops with error 20 after about n
// executed jumps and calls (a bound on loops and recursion); 0 no limit.
void uli_setbudget(long n);

#endif
