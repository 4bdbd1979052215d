// Logical library compiler: reads a logical library definition and stores
// one logical library element (class 900) per part entry into a library
// database; "delete part" entries remove elements.
//
// What it keeps (module-level, handed to the action routines as their
// context): the state of the part being read (sy_part), reset at every
// "part" entry, and the library handle open during the parse. Each part is
// written at its end, during the parse, so that parts completed before an
// error stay stored. Once any error has been reported in a run, the next
// part end stops the parse instead of writing.
//
// Pin table: one descriptor per pin name met anywhere in the entry, in the
// order of first mention. Kind 0 only referenced, 1 declared by "pin", 2
// declared by "bus" or as a translated logical pin. Swap data is present
// when swapcmd >= 0.
//
// Logical library element (class 900, named after the logical part), value
// stream of records, each an integer code and its fields, strings at most
// 40 characters, written in this order:
//   15  -                                   main part
//   1   str package                         ordinary part (first name)
//   7   str package                         names given with "default"
//   16  str parent                          subpart
//   9   -                                   virtual part
//   20  -                                   purely logical part
//   2   int n, n str                        pins of kind 1 or 2 (pin list
//                                           given by "pin" or "xlat")
//   6   -                                   no pin list given
//   8   int n, n str                        bus pins ("bus" given)
//   19  int n, n str                        all package names (n >= 2)
//   14  str attribute, str value            per part attribute
//   21  str attribute, str value, int n,    per pin attribute group
//       n str pins
//   3   str net ("" internal), int n,       per net with pins, pins in
//       n str pins                          table order
//   13  str pin, str attribute              power width, one pass
//   10  str pin, str attribute              routing width, one pass
//   11  str pin, str attribute              minimum distance, one pass
//   12  str pin, str attribute              priority, one pass
//   18  str pin, str net attribute,         per net attribute entry
//       str attribute
//   17  str part, int n, n x (str pin,      per "call", over the pins of
//       str the same pin)                   kind 1 or 2
//   5   int k, int m, k str logical names,  per translation, names in
//       m x k str physical pins             position order
//   4   int n, n x (str pin, int gate,      pins with swap data, in table
//       int swap command, int equivalence   order; an internal swap stores
//       position, int gate group,           the pin number as -(number)-2
//       int pin number)
//   0   -                                   end
// A part carries exactly one head record: 1, 7, 16, 9 or 20 (15 comes
// before a 1 or 7).
#ifndef COMPILERS_SYMLET_H
#define COMPILERS_SYMLET_H

#include "compiler/ulsyntax/ulsyntax.h"
#include "compilers/cmdframe.h"

namespace compilers {

#define SY_CLASS 900           // logical library elements
#define SY_MAXNAME 40          // every string of the element
#define SY_MAXFNAME 36         // file name arguments

struct sy_pin {
    int gate, swapcmd, equiv, ggroup, pinnum;   // swap data, swapcmd -1 none
    int xlatcmd, xlatalt, xlatpos;              // translation target, -1 none
    int net;                                    // net entry, -1 none
    int pow, rout, dist, prio;                  // attribute indexes, -1 none
    int kind;                                   // 0, 1 or 2 (above)
    int bus;
    char name[SY_MAXNAME + 1];
};

struct sy_name {
    char name[SY_MAXNAME + 1];
};

struct sy_partattr {
    int attr;
    char value[SY_MAXNAME + 1];
};

struct sy_pingroup {
    int attr;
    char value[SY_MAXNAME + 1];
    int *pins;                  // pin indexes, grown by 5
    int n, cap;
};

struct sy_net {
    int num;                    // internal number, -1 a named net
    char name[SY_MAXNAME + 1];
};

struct sy_netattr {
    int pin, attr;
    char name[SY_MAXNAME + 1];  // net attribute name
};

struct sy_xlname {
    int cmd, pos;
    char name[SY_MAXNAME + 1];
};

struct sy_xlat {
    int k, m;                   // logical pins, alternatives
};

// The part being read and the statement being read.
struct sy_part {
    char name[SY_MAXNAME + 1];
    char parent[SY_MAXNAME + 1];
    int mainpart, subpart, virt, logical, deflt;
    int pinlist, buslist;

    sy_pin *pins;
    int npins, cappins;
    sy_name *phys;
    int nphys, capphys;
    sy_name *attrs;
    int nattrs, capattrs;
    sy_partattr *partattrs;
    int npartattrs, cappartattrs;
    sy_pingroup *groups;
    int ngroups, capgroups;
    sy_net *nets;
    int nnets, capnets;
    sy_netattr *netattrs;
    int nnetattrs, capnetattrs;
    sy_name *calls;
    int ncalls, capcalls;
    sy_xlname *xlnames;
    int nxlnames, capxlnames;
    sy_xlat *xlats;
    int nxlats, capxlats;

    // Counters of swaps and translations.
    int swapcount, gate, ggroup, pinnum, equiv, intswap, ingroup;
    int xlatcount, xlatalt, xlatpos, xlatk, nextnet;

    // Statement state: what a pin name means, the values read so far.
    int mode, attr, netidx;
    char value[SY_MAXNAME + 1];
    char netattr[SY_MAXNAME + 1];
    char string[S_MAXTOKEN + 1];
    char composite[SY_MAXNAME + 1];
};

extern sy_part sy_cur;

// The program's description for the frame.
extern const cf_program sy_program;

// Compiles the definition file at path (or the text) into the library file
// lib (created when missing): every error is printed; parts completed before
// a failure stay stored. 0, or -1 after the error lines.
int sy_compilefile(const char *path, const char *lib);
int sy_compiletext(const char *text, const char *lib);

// Frees the part state (tests and the fuzz target call it between runs).
void sy_reset(void);

// The whole program: banner, arguments, compile, closing line. 0 or -1. A
// library file that a failed run created is removed again.
int sy_main(int argc, char **argv);

} // namespace compilers

#endif
