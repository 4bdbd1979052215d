// Instruction set of the User Language stack machine, shared by the compiler
// (which emits it) and the interpreter (which runs it).
//
// An instruction is one code cell holding the opcode (operand kind 0),
// followed by one operand cell when the opcode's row names an operand kind.
// Opcodes are the positions of the names in alphabetical order; the table
// `ul_opctab` lists them in that order and ends with a row whose name is null.
//
// Columns of a row: values the instruction reads from the stack, the net
// change of the stack depth, the operand kind of the following cell (0 none),
// the name. calls and callu count the one value a call leaves on top of its
// arguments (the result, or a spent value for a void function). push, pop,
// swap and xchg move as many values as their operand says; the table gives 0.
#ifndef COMPILER_ULOPCODE_H
#define COMPILER_ULOPCODE_H

// Operand kinds (the kind byte of a code cell).
#define UL_OKNONE 0          // no operand: the cell holds an opcode
#define UL_OKINT 1           // integer
#define UL_OKCHR 2           // character (low byte of the value)
#define UL_OKDBL 3           // number of a double constant
#define UL_OKSTR 4           // number of a string constant
#define UL_OKGVAR 5          // global variable number
#define UL_OKSTACK 6         // frame-relative slot: local + 1, or -(parameter + 1)
#define UL_OKIDX 7           // index type number
#define UL_OKMEMBER 8        // member number of an index type
#define UL_OKSFCT 9          // system function number
#define UL_OKUFCT 10         // user function number
#define UL_OKADDR 11         // code address (cell index)
#define UL_OKLIB 12          // library prefix of a stored program

enum ul_opcode {
    UL_ADD, UL_ADDSTR, UL_AND, UL_BNOT, UL_CALLS, UL_CALLU, UL_CAST, UL_CASTOIV,
    UL_CMPEQ, UL_CMPGE, UL_CMPGT, UL_CMPLE, UL_CMPLT, UL_CMPNE, UL_DECR, UL_DIV,
    UL_DIVR, UL_GETARY, UL_GETIDX, UL_GETIDXOF, UL_HLT, UL_INCR, UL_JUMP, UL_JUMPEQ,
    UL_JUMPNZ, UL_JUMPZ, UL_LOADAS, UL_LOADAV, UL_LOADCHR, UL_LOADDBL, UL_LOADINT,
    UL_LOADIV, UL_LOADOIV, UL_LOADS, UL_LOADSTR, UL_LOADUREF, UL_LOADV, UL_MUL, UL_NEG,
    UL_NOP, UL_NOT, UL_OR, UL_POP, UL_POPT, UL_PUSH, UL_RET, UL_SHL, UL_SHR, UL_STOP,
    UL_STOREAS, UL_STOREAV, UL_STORES, UL_STOREV, UL_SUB, UL_SWAP, UL_XCHG, UL_XCHGT,
    UL_XOR,
    UL_OPCOUNT           // 58
};

struct ul_opcdesc {
    int reads;           // stack values read
    int net;             // net change of the stack depth
    int operand;         // operand kind of the next cell, UL_OKNONE for none
    const char *name;    // null ends the table
};

inline constexpr ul_opcdesc ul_opctab[UL_OPCOUNT + 1] = {
    {2, -1, UL_OKNONE, "add"},
    {2, -1, UL_OKNONE, "addstr"},
    {2, -1, UL_OKNONE, "and"},
    {1, 0, UL_OKNONE, "bnot"},
    {0, 1, UL_OKSFCT, "calls"},
    {0, 1, UL_OKUFCT, "callu"},
    {1, 0, UL_OKINT, "cast"},
    {3, -2, UL_OKIDX, "castoiv"},
    {2, -1, UL_OKNONE, "cmpeq"},
    {2, -1, UL_OKNONE, "cmpge"},
    {2, -1, UL_OKNONE, "cmpgt"},
    {2, -1, UL_OKNONE, "cmple"},
    {2, -1, UL_OKNONE, "cmplt"},
    {2, -1, UL_OKNONE, "cmpne"},
    {1, 0, UL_OKNONE, "decr"},
    {2, -1, UL_OKNONE, "div"},
    {2, -1, UL_OKNONE, "divr"},
    {2, -1, UL_OKNONE, "getary"},
    {1, 1, UL_OKIDX, "getidx"},
    {3, -1, UL_OKIDX, "getidxof"},
    {0, 0, UL_OKNONE, "hlt"},
    {1, 0, UL_OKNONE, "incr"},
    {0, 0, UL_OKADDR, "jump"},
    {2, -1, UL_OKADDR, "jumpeq"},
    {1, -1, UL_OKADDR, "jumpnz"},
    {1, -1, UL_OKADDR, "jumpz"},
    {1, 0, UL_OKSTACK, "loadas"},
    {1, 0, UL_OKGVAR, "loadav"},
    {0, 1, UL_OKCHR, "loadchr"},
    {0, 1, UL_OKDBL, "loaddbl"},
    {0, 1, UL_OKINT, "loadint"},
    {2, -1, UL_OKMEMBER, "loadiv"},
    {4, -3, UL_OKMEMBER, "loadoiv"},
    {0, 1, UL_OKSTACK, "loads"},
    {0, 1, UL_OKSTR, "loadstr"},
    {0, 1, UL_OKUFCT, "loaduref"},
    {0, 1, UL_OKGVAR, "loadv"},
    {2, -1, UL_OKNONE, "mul"},
    {1, 0, UL_OKNONE, "neg"},
    {0, 0, UL_OKNONE, "nop"},
    {1, 0, UL_OKNONE, "not"},
    {2, -1, UL_OKNONE, "or"},
    {0, 0, UL_OKINT, "pop"},
    {1, -1, UL_OKNONE, "popt"},
    {0, 0, UL_OKINT, "push"},
    {1, -1, UL_OKNONE, "ret"},
    {2, -1, UL_OKNONE, "shl"},
    {2, -1, UL_OKNONE, "shr"},
    {0, 0, UL_OKNONE, "stop"},
    {2, -2, UL_OKSTACK, "storeas"},
    {2, -2, UL_OKGVAR, "storeav"},
    {1, -1, UL_OKSTACK, "stores"},
    {1, -1, UL_OKGVAR, "storev"},
    {2, -1, UL_OKNONE, "sub"},
    {0, 0, UL_OKINT, "swap"},
    {0, 0, UL_OKINT, "xchg"},
    {2, 0, UL_OKNONE, "xchgt"},
    {2, -1, UL_OKNONE, "xor"},
    {0, 0, UL_OKNONE, nullptr},
};

// Shift counts are taken AND 31, in the machine and in constant folding.
inline constexpr int ul_shiftcount(int n)
{
    return n & 31;
}

#endif
