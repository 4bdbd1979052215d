// Interpreter internals shared by the loader, the machine and the calling
// convention: the system-function table, the index-access set, the
// termination hooks and the instruction budget.
#ifndef ULANG_ULINT_H
#define ULANG_ULINT_H

#include "compiler/ulopcode.h"
#include "ulang/ulfct.h"

extern ul_sysfct_fn uli_fcttable[UL_FCTMAX];
extern ul_idxfcts uli_idxset;
extern long uli_budget;          // 0: no limit
extern long uli_budgetleft;      // what the current run has left

// Sets the function table to ul_0 and the index set to the built-in one.
void uli_fctreset();
// Frees the UL global variables.
void uli_varreset();
// Runs the code of img from img->pc until the program counter reaches the
// end of code, or, after a return, equals stoppc; 0, or -1 after an error
// (uli_errstat set, img->pc at the failing instruction).
int uli_exec(ul_program_image *img, int stoppc);
// The machine's decoding of the code, made once at load time: one record per
// cell (img->xins, coden + 1 records), indexed like the code, so that a
// program counter, a return address and a jump target are the same numbers
// in both. The record of an instruction start names the handler that runs
// there with its operands resolved: either the instruction's own (plain)
// handler, or a fused one that runs a frequent sequence of instructions
// starting there in one step when its operands allow it (ints, slots inside
// the stack, room for what the sequence would push) and otherwise hands the
// cell to its plain handler. A jump into the middle of a sequence finds the
// records of the plain instructions there. Record coden ends the run.
//
// Operands: a is always the operand of the cell's own instruction as its
// plain handler reads it (so that a fused record can fall back): for a
// variable the byte offset of its slot from the frame base (sa 1) or from
// the stack bottom (sa 0), sa 2 for an offset that no stack can reach; b
// and c (with sb, sc for variables) are the further operands of a fused
// sequence. next is the record where the run continues after a sequence
// that ends in a store or a pop; when that is followed by an unconditional
// jump, next is the jump's target and bit 7 of op is set (the jump is
// counted in the instruction budget as if it had run).
struct uli_xins {
    const void *h;
    const uli_xins *next;
    int a, b, c;
    unsigned char op;            // opcode of the cell's own instruction, bit 7 see above
    unsigned char sa, sb, sc;
};
#define ULI_XFOLD 0x80

// Handler numbers of the records: 0 .. 57 the plain instructions (their
// opcodes), then the end of code, then the fused sequences. In the fused
// names S is a load of a variable (loads, loadv), K a loadint, Z a store
// into a variable (stores, storev), OP one of add, sub, mul, div, divr (5
// handlers each, in that order), CMP a comparison followed by jumpz or
// jumpnz (6 handlers each: the condition under which the run falls
// through, cmpeq .. cmpne), A an element access with one subscript.
enum {
    ULI_XEND = UL_OPCOUNT,       // past the last cell: the run ends
    ULI_XBAD,                    // an operand cell (never reached)
    ULI_XSKOP = 64,              // S K OP: pushes x op k
    ULI_XSSOP = ULI_XSKOP + 5,   // S S OP: pushes x op y
    ULI_XSKOPZ = ULI_XSSOP + 5,  // S K OP Z: z = x op k
    ULI_XSSOPZ = ULI_XSKOPZ + 5, // S S OP Z: z = x op y
    ULI_XSOP = ULI_XSSOPZ + 5,   // S OP: top = top op x
    ULI_XSOPZ = ULI_XSOP + 5,    // S OP Z: z = top op x, popped
    ULI_XKOP = ULI_XSOPZ + 5,    // K OP: top = top op k
    ULI_XKOPZ = ULI_XKOP + 5,    // K OP Z: z = top op k, popped
    ULI_XSKJ = ULI_XKOPZ + 5,    // S K CMP: x against k
    ULI_XSSJ = ULI_XSKJ + 6,     // S S CMP: x against y
    ULI_XSJ = ULI_XSSJ + 6,      // S CMP: the top against x, popped
    ULI_XKJ = ULI_XSJ + 6,       // K CMP: the top against k, popped
    ULI_XJ = ULI_XKJ + 6,        // CMP: the two top values, popped
    ULI_XINCS = ULI_XJ + 6,      // S incr Z (the same variable)
    ULI_XDECS,                   // S decr Z (the same variable)
    ULI_XDROP,                   // S incr/decr popt: nothing happens
    ULI_XALOADS,                 // S, loadint 1, loadav/loadas A, xchgt, popt: pushes A[x]
    ULI_XALOAD,                  // loadint 1, loadav/loadas A, xchgt, popt: top = A[top]
    ULI_XASTORESK,               // S K, loadint 1, storeav/storeas A, popt: A[x] = k
    ULI_XASTORESS,               // S S, loadint 1, storeav/storeas A, popt: A[x] = y
    ULI_XASTORE,                 // loadint 1, storeav/storeas A, popt: A[index] = value
    ULI_XMOVE,                   // S Z: z = x
    ULI_XSETK,                   // K Z: z = k
    ULI_XNIP,                    // xchgt, popt: the value below the top goes
    ULI_XCOUNT
};

// Test seam: with it set, uli_decode gives every cell its plain handler
// and folds no jumps, so that a test can run a program both ways.
extern int uli_plaindecode;
// Decodes img's code into img->xins; 0, or -1 when out of memory.
int uli_decode(ul_program_image *img);
// The handler addresses of uli_exec by handler number (filled at the first
// call).
const void *const *uli_xhandlers();
// Pushes a frame (value-stack base, return address); -1 with error 7 at
// the frame limit or -1 out of memory.
int uli_pushframe(ul_program_image *img, int base, int retpc);

#endif
