// Code area of the compiler: the two routines through which every code
// generator stores cells, the code areas that tie cells to their files, the
// pools of double and string constants, the label stack with which jumps are
// resolved, dead-code suppression, and the growable lists and memory routines
// on which all compiler tables rest.
//
// Every source is compiled in two passes with the same actions. Pass 1 enters
// declarations, creates constants and only counts code cells; between the
// passes (wuc_codepass2) the code list gets its capacity and the code count
// restarts after the library cells; pass 2 finds the constants again, stores
// the cells and resolves jumps. Addresses computed in pass 1 are never
// written into cells.
//
// A forward jump is stored with the operand -1 and a label whose value is the
// number of its operand cell; reaching the target resolves the label to the
// current code count. Backward jumps take their target from a label that
// recorded a code address.
//
// Module state:
//   curpp          the job record being compiled
//   curcaidx       number of the current code area
//   codesuppress   set while dead code is skipped: nothing is stored
//   optimlevel     optimisation level; dead code is suppressed from 1 on
//   wuc_linenumber the scanner's current line (bound to s_linenumber): stamped on every stored cell
//                  and named by fatal list and memory errors
//   labell, labeln, maxlabel   the label stack
//
// Label kinds (value: a code address or the operand cell of a jump):
//   1 if   2-5 for   6, 7 while   8 do   9 switch   10 case body jump
//   11 next case tests jump   12, 13 forall   14 continue target (marks a
//   loop)   15 continue jump   16 break target (marks a loop or switch)
//   17 break jump   18, 19 "||" chain mark and jump   20, 21 "&&" chain mark
//   and jump   23 jump around a function   24 initialiser brace level
//   25 "?:" jump   26 preprocessor if (flag = skipping; never suppresses code)
#ifndef COMPILER_WUCCODE_H
#define COMPILER_WUCCODE_H

#include <stddef.h>
#include <string.h>

#include "compiler/ulopcode.h"
#include "compiler/wucprog.h"

#define WUC_LISTMAX 0x100000     // list entries; reaching it minus the step is ERRLISTOVFL
#define WUC_CMDSTEP 128          // growth step of the code list
#define WUC_AREASTEP 10          // code areas, constants, variables, functions, macros
#define WUC_TYPESTEP 5           // typedefs, structures, members, parameters, call records
#define WUC_LABELSTEP 10
#define WUC_PROGSTEP 40          // job records

namespace compiler {

struct wuc_label {
    int kind;
    int value;               // operand cell or code address, -1 for none
    unsigned char flag;      // the code that follows is dead
};

extern wuc_prog *curpp;
extern int curcaidx;
extern int codesuppress;
extern int optimlevel;
extern int &wuc_linenumber;    // the scanner's s_linenumber
extern wuc_label *labell;
extern int labeln;
extern int maxlabel;

// Clears the label stack (freeing it), suppression, the current area and
// record, the line and the optimisation level.
void wuc_codeinit();

// Memory: through m_malloc/m_realloc; a request for 0 bytes asks for 1.
// Failure reports the fatal ERROUTOFMEM and returns null.
void *wuc_malloc(size_t size);
void *wuc_realloc(void *p, size_t size);
// A record of a head (headsize minus one element) and count elements.
void *wuc_dimdatablk(int count, size_t headsize, size_t elemsize);

// A record of a head with a trailing name (headsize counts one name byte).
void *wuc_namedblk(size_t headsize, const char *text);

// Appends one slot to a list (array, count, capacity) of elements of size
// elemsize: an empty list gets step slots, a full one grows by step. Returns
// the slot's index, or -1 after the fatal ERRLISTOVFL (count would reach
// WUC_LISTMAX - step) or ERROUTOFMEM; the list is unchanged then.
int wuc_alloclistelem(void **list, int *count, int *capacity, size_t elemsize, int step);
template <typename T>
inline int wuc_alloclistelem(T **list, int *count, int *capacity, size_t elemsize, int step)
{
    void *p = *list;
    int r = wuc_alloclistelem(&p, count, capacity, elemsize, step);
    *list = static_cast<T *>(p);
    return r;
}

// Opens a gap at pos in a list of record pointers (one slot appended first,
// growing by step). pos, or -1 after a fatal list or memory error.
template <typename T>
inline int wuc_insertslot(T ***list, int *count, int *capacity, int pos, int step = WUC_AREASTEP)
{
    if (wuc_alloclistelem(list, count, capacity, sizeof(T *), step) < 0)
        return -1;
    memmove(*list + pos + 1, *list + pos, sizeof(T *) * static_cast<size_t>(*count - 1 - pos));
    return pos;
}

// A new empty job record of that kind and name, or null (fatal ERROUTOFMEM).
wuc_prog *wuc_newprog(int kind, const char *name);
// Frees a job record with its code areas, cells and constants; the other
// lists must have been emptied by their owners (only their arrays are freed).
void wuc_freeprog(wuc_prog *pp);

// Makes a code area current: in pass 1 (and outside pass 2) a new area of
// that kind and name, in pass 2 the next existing one. Kind 0, 1, 2, 3 or 9;
// anything else, or no next area in pass 2, is the fatal ERRINTERN.
int wuc_newcodearea(wuc_prog *pp, const char *name, int kind);

// Between the passes: the code list gets the capacity of the pass 1 count
// rounded down to a multiple of 128, plus 128 (above 0xFFFFF: fatal
// ERRLISTOVFL, -1); the code count restarts after the library cells, and the
// area before the record's first own area becomes current.
int wuc_codepass2(wuc_prog *pp);

// Constant pools of curpp. Find: the number of an equal constant or -1, and
// where a new one would go (library entries are searched one by one, the own
// entries by binary search). Get-or-create: the number of an equal constant,
// or of a new one inserted at its sorted place with the current area.
int wuc_findcdbl(double value, int *pos);
int wuc_findcstr(const char *text, int *pos);
int wuc_gccdbl(double value);
int wuc_gccstr(const char *text);

// Stores one cell with the current area and line: nothing while code is
// suppressed; pass 2 appends it, pass 1 only counts it. 0 or -1.
int wuc_cmdstore1(int value, int kind);
// Stores an opcode cell and, when the opcode takes one, its operand cell.
int wuc_cmdstore2(int opcode, int operand);

// Label stack.
int pushlabel(int kind, int value, int flag);
int findlabel(int kind);
void removelabel(int index);
// In pass 2 with code stored, for cell and address not negative: a code
// address cell takes the address; any other cell is left alone.
void setlabjmp(int cell, int address);
// Resolves the innermost label of the kind to the code count and removes it;
// none: fatal ERRINTERN "reljmplab", -1.
int reljmplab(int kind);
// Resolves the break jumps (kind 17) above the innermost kind 16 label to the
// code count and removes them with that label; none: fatal ERRINTERN, -1.
int removebreaks();
// The same for the continue jumps (kind 15) above the innermost kind 14 label,
// resolved to address (-1: they keep their target).
int removeconts(int address);
// Resolves and removes every label of the kind (10 or 11) above the innermost
// kind 9 label; the switch mark stays.
int removecases(int kind);
// Resolves and removes the kind 19 (21) jumps above the innermost kind 18
// (20) mark, from the top down; the mark stays. Without a mark (a chain at
// the outermost expression level) every such jump is resolved.
int removecondors();
int removecondands();

} // namespace compiler

#endif
