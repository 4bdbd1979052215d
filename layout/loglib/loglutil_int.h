// Logical library utilities, internal part: the text builder of the
// definition-text dump and the lists it collects while it reads an entry.
// Only loglutil.cpp and its tests include this.
//
// Text builder: one text at a time is bound to the module (ll_textbind), and
// appstr appends pieces to it under a line length limit. The builder knows
// the text's length, its capacity and where its last line starts, so an
// append costs the piece, not the text.
//
// Collected lists (emptied at the start of a dump, freed at its end), each
// grown by LL_LISTSTEP slots:
//   llpinl   pins of the part, in element order, with a covered flag
//   llswapl  swap entries: name and the five numbers of the entry
//   llbusl   bus names
//
// Invariants:
//   1. While a text is bound, lltextlen is its length and lllinestart the
//      index just after its last line break (0 without one).
//   2. lltextlen never exceeds LL_MAXTEXT.
#ifndef LAYOUT_LOGLUTIL_INT_H
#define LAYOUT_LOGLUTIL_INT_H

#include "layout/loglib/loglutil.h"

#define LL_LISTSTEP 10          // growth step of the collected lists
#define LL_BREAKINDENT "\n     " // what appstr inserts at a line break

struct ll_pin_entry {
    char name[LL_MAXNAME + 1];
    int covered;                // equals a bus name, or is "bus." and more
};

struct ll_swap_entry {
    char name[LL_MAXNAME + 1];
    int sub;                    // sub-group (gate)
    int group;                  // swap group: one swap line per group number
    int inner;                  // innermost group (equivalence position)
    int block;                  // bracketed block
    int flag;                   // below -1: the group swaps internally
    int order;                  // index in element order
};

struct ll_bus_entry {
    char name[LL_MAXNAME + 1];
};

extern ll_pin_entry *llpinl;
extern int llpincnt, llpincap;
extern ll_swap_entry *llswapl;
extern int llswapcnt, llswapcap;
extern ll_bus_entry *llbusl;
extern int llbuscnt, llbuscap;

// Binds text s (a heap string, or null for none yet) with the line length
// limit; ll_textunbind returns the text as it now is and unbinds it.
void ll_textbind(char *s, int limit);
char *ll_textunbind();

// Appends a piece under the line limit: when the last line and the piece up
// to its first line break together exceed the limit, a line break and five
// blanks are inserted after the last "," or blank of the last line that
// stands outside a quoted string and after the line's leading blanks. Only
// one break per piece, so a line may still exceed the limit. An empty piece
// changes nothing. 0, or -1
// with d_errstat 1 (memory) or 6 (text beyond LL_MAXTEXT, which only a
// damaged entry can produce); the text stays whole either way.
int appstr(const char *piece);
// Appends a name the way pin lists need it: empty as nothing, plain when it
// reads back unchanged as a composite name, else quoted (appqustr).
int appoptqustr(const char *name);
// Appends a name between double quotes, escaped so that the scanner of the
// definition language ends the string at the closing quote.
int appqustr(const char *name);
// 1 when appoptqustr writes the name without quotes.
int ll_isplainname(const char *name);

// Add to the collected lists: 0, or -1 with d_errstat 1.
int ll_addpin(const char *name);
int ll_addbus(const char *name);
int ll_addswap(const char *name, int sub, int group, int inner, int block, int flag);
// Appends the collected sections (bus line, pin line of the pins no bus
// covers, one swap line per group number): 0 or -1 (d_errstat 1 or 6).
int ll_appendlists();
// Frees the collected lists.
void ll_freelists();

#endif
