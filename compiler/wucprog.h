// The compiler's job record: everything the compiler knows about one source
// file or library while it compiles it, and the records of its code list
// (code cells, code areas, constant pools).
//
// Every table is a growable list owned by the record (pointer, capacity,
// count, grown by wuc_alloclistelem). The first entries of each list may come
// from linked libraries; the library bases say where the record's own entries
// start. Records with a trailing name or text are one block made by
// wuc_dimdatablk (head plus name).
//
// Invariants:
//   1. Own double constants are sorted by value and own string constants by
//      byte comparison, after the library entries, so the number of a
//      constant is its position; no two own constants are equal.
//   2. Every cell names its code area (an index into areal) and its source
//      line.
#ifndef COMPILER_WUCPROG_H
#define COMPILER_WUCPROG_H

namespace compiler {

// Records of the symbol tables; their layout belongs to the declaration,
// preprocessor and expression modules.
struct wuc_var;
struct wuc_ufct;
struct wuc_struct;
struct wuc_typedef;
struct wuc_macro;
struct expr_operand;

// One cell of the code list.
struct wuc_cmd {
    int libnum;              // library of a cell taken over from a library
    int area;                // code area number
    int line;                // source line
    int work;                // working word of the later passes
    int value;               // opcode, operand or address
    int value0;              // the value as first stored
    unsigned char kind;      // operand kind, 0 for an opcode cell
    unsigned char kind0;     // the kind as first stored
};

// A run of code from one file (or, in the options record, an include
// directory).
struct wuc_code_area {
    int cleared;
    int kind;                // 0, 1 library; 2, 3 source; 9 include directory
    int libref;              // library reference number, -1 at creation
    // A linked library's area: where its items start in the linking
    // record's lists; a library reference of a loaded library: the
    // checksum the reference was stored with.
    int libgvarbase;
    int libufctbase;
    int libstructbase, libcmdbase, libcstrbase, libcdblbase;
    int chksum;
    char name[1];            // file or directory name (trailing block)
};

struct wuc_cdbl {
    int area;
    double value;
};

struct wuc_cstr {
    int area;
    char text[1];            // trailing block
};

struct wuc_prog {
    wuc_code_area **areal;   int maxarea, arean;
    wuc_cmd *cmdl;           int maxcmd, cmdn;
    wuc_var **gvarl;         int maxgvar, gvarn;
    wuc_ufct **ufctl;        int maxufct, ufctn;
    wuc_struct **structl;    int maxstruct, structn;
    wuc_cdbl **cdbll;        int maxcdbl, cdbln;
    wuc_cstr **cstrl;        int maxcstr, cstrn;
    wuc_typedef **gtypedefl; int maxgtypedef, gtypedefn;
    wuc_macro **macrol;      int maxmacro, macron;
    expr_operand **exprl;    int maxexpr, exprn;
    int cleared1;
    int kind;                // job kind
    int version;             // 0 at creation, 28 once compiled
    int cleared2;
    int minusone;
    int callermask;          // 0xFFFF at creation
    int cleared3;
    // Library bases (first own entry of each list).
    int libareabase, libcmdbase, libgvarbase, libufctbase, libstructbase, libcdblbase,
        libcstrbase, libgtypedefbase, libmacrobase;
    unsigned char compiled, byte2;
    // Loaded libraries (kinds 0 and 1): the stored checksum (the library's
    // identity in references), the stored optimisation level, and the marks
    // of the loader and of the linker of the current source.
    int chksum;
    int liboptim;
    unsigned char loaded, linked;
    char name[1];            // trailing block
};

} // namespace compiler

#endif
