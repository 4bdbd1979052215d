// System functions and index types of the User Language, as the compiler and
// the interpreters of the suite both see them.
//
// The rows come from one table file, compiler/sysfuncs.tab, which the build
// turns into the generated header "compiler/ultabdata.h" (tool
// compiler/gen/ultabgen.cpp). Nothing of the rows is written anywhere else.
// The generated header defines, as inline constants:
//   ul_sysfct[UL_FCTMAX]        one row per system function in number order;
//                               the number is the operand of `calls` and is
//                               stored in compiled programs
//   ul_sysfctbyname[UL_FCTMAX]  the function numbers in byte order of the
//                               names, for look-ups by name
//   ul_sysidx[UL_IDXMAX]        one row per index type in number order (the
//                               operand of getidx, getidxof, loadiv, loadoiv
//                               and castoiv)
//   ul_sysidxbyname[UL_IDXMAX]  the index type numbers in name order
//   UL_FCT_NAMES(X)             X(number, name) for every function in number
//                               order, for a program's function pointer list
//
// Invariants (checked by the generator and by the table self-test):
//   1. Function numbers run 0 .. UL_FCTMAX - 1 without gaps; names are unique.
//   2. Members of an index type are sorted by name in byte order with the
//      unnamed members ("of" members, name "") first; a member's position is
//      its number. At most UL_IVARMAX members.
//   3. An index parameter, result or member names an index type 0 .. 54.
//   4. A callback parameter (mode UL_PASSFCT) has type int and is never
//      copied back.
#ifndef COMPILER_ULTABLES_H
#define COMPILER_ULTABLES_H

#define UL_FCTMAX 457        // system functions
#define UL_IDXMAX 55         // index types
#define UL_IVARMAX 25        // members of one index type

// Caller bits: the program in which a User Language program runs.
#define UL_CALLER_ICD 0x4    // IC design editor (not part of this suite)
#define UL_CALLER_CAM 0x8    // CAM processor
#define UL_CALLER_AR 0x10    // autorouter
#define UL_CALLER_AP 0x20    // autoplacement and CAM view
#define UL_CALLER_VOG 0x40   // layout editor
#define UL_CALLER_XSK 0x80   // schematic editor

// Value type codes.
#define UL_TVOID 0           // as a parameter: any type
#define UL_TINT 1
#define UL_TDBL 2
#define UL_TCHR 3
#define UL_TSTR 4
#define UL_TIDX 5

// Passing modes of a parameter.
#define UL_PASSVAL 0         // by value
#define UL_PASSREF 1         // by reference: copied back after the call
#define UL_PASSFCT -1        // user-function reference (a callback)

// Range flags of a parameter (compile-time test of constant arguments).
#define UL_RNGGE 1           // value >= minimum
#define UL_RNGGT 2           // value > minimum
#define UL_RNGLE 4           // value <= maximum
#define UL_RNGLT 8           // value < maximum

struct ul_parrange {
    int imin, imax;          // bounds of an int parameter
    double dmin, dmax;       // bounds of a double parameter (and of an int one)
    const char *text1, *text2;   // empty in the system function table
};

struct ul_fctpar {
    int type;                // type code; UL_TVOID accepts any type
    int mode;                // UL_PASSVAL, UL_PASSREF or UL_PASSFCT
    int rngidx;              // range flags, or the index type of an index parameter
    ul_parrange range;
};

struct ul_fctrow {
    int callermask;          // programs that offer the function
    int restype;             // result type code
    int parcount;            // declared parameters
    int varargs;             // 1: further arguments of any type may follow
    int residx;              // index type of an index result, else -1
    const char *name;
    const ul_fctpar *pars;   // parcount entries
};

struct ul_idxmember {
    int type;                // type code
    int idxtype;             // index type of an index member, else -1
    const char *name;        // "" for an unnamed ("of") member
};

struct ul_idxrow {
    int callermask;
    int membercount;
    const char *name;
    const ul_idxmember *members;   // membercount entries
};

#endif
