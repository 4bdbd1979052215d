// Physical netlist of the loaded layout: which parts the board must carry
// (part name and part macro) and which pin of which part belongs to which net.
// The packager writes it as a class 200 element named like the layout; the
// layout model reads it at the start of a layout load, keeps it in the
// sorted tables below, binds each netlist pin to the pin reference of its
// part macro, applies the netlist changes made in the layout (pin swaps,
// part renames, part macro changes) and writes it back at every save.
//
// Tables (module-level; one netlist, the loaded layout's):
//   ctreel   net trees (`lay_con_tree`), ascending C string order of names;
//            ctrnumil holds their indices in ascending order of tree number
//   cpartl   parts (`lay_con_part`), ascending C string order of names, each
//            with its pins in ascending name order
//   caltphl  the names of all alternative part macros, each once
// Records are heap blocks whose name is their variable part (l_dimdatablk).
//
// Ownership: a part owns one count of its macro header, a pin one count of
// the pin reference it is bound to, and every net, part and pin the head of
// its attribute chain (layattr.h); a net also owns its airline entry.
// delcon releases these counts; the next l_purgepool frees what nobody owns.
//
// Invariants:
//   1. ctreel and cpartl are sorted by name, and every part's pin table by pin
//      name, as the reader found them (the packager writes them so); lookups
//      are binary searches over this order.
//   2. The table sizes change only through part renames, which keep the order.
//   3. ctrnumil is a permutation of 0..ctreen-1 sorted by tree number.
//
// Class 200 element (`phys_netlist`): its byte layout, its reader and its
// writer are layphys.h's; readcon and writecon move it between those
// records and the tables here.
#ifndef LAYOUT_LAYNET_H
#define LAYOUT_LAYNET_H

#include "base/ddbclass.h"
#include "base/filesys.h"
#include "layout/laykern.h"
#include "layout/layphys.h"

#define LAY_NETSTEP 20          // growth step of the tree, part and name tables
#define LAY_PARTCLASS DDB_CL_PART       // DDB class of part macros
#define LAY_NETCLASS DDB_CL_NETLIST     // DDB class of the netlist element

struct lay_con_tree {
    float mindist;              // the net's own clearance, 0 none
    int priority;               // routing priority, 0 none
    int treenum;                // the number by which items refer to the net
    int attr;                   // attribute chain, -1 none
    int airline;                // pool index of the net's airline data, -1
    unsigned char aldirty;      // 1: the airlines must be recomputed
    char name[1];               // at most 40 characters; variable part
};

struct lay_con_pin {
    float width;                // routing width, 0 none
    int netnum;                 // tree number of the pin's net, -1 none
    int pinref;                 // bound pin reference of the macro, -1
    int ident[2];               // packager's logical part and pin, -1 none
    int attr;                   // attribute chain, -1 none
    short swap[LAY_NSWAP];      // packager's gate and pin swap data, -1 none
    char name[1];               // variable part
};

struct lay_con_part {
    lay_con_pin **pins;         // in name order, null without pins
    int pinn;
    int *alts;                  // indices into caltphl, null without
    int altn;
    int macro;                  // pool index of the part macro's header
    int pkgval;                 // packager value, -1 none
    int partnum;                // packager's part number, -1 none
    int attr;                   // attribute chain, -1 none
    unsigned char work;         // work flag of the scans, 0 after reading
    char name[1];               // variable part
};

// Netlist change, pool type 20, kept in a figure node so that undo and redo
// reverse it. Kind 0 swaps pin itema of part parta with pin itemb of part
// partb. Kinds 1 (rename: items are named references carrying the old and the
// new name) and 2 (macro change: items are the old and the new macro header)
// hold the part's index in exactly one of parta and partb; which one tells
// the direction of the next application. Every application is its own
// inverse.
struct lay_conchange {
    int parta, partb;
    int itema, itemb;
    int kind;
};

#define LAY_CHG_SWAP 0
#define LAY_CHG_RENAME 1
#define LAY_CHG_MACRO 2

extern lay_con_tree **ctreel;
extern int ctreen;
extern int *ctrnumil;           // tree indices by tree number
extern double maxctreerdist;    // largest minimum distance of any tree
extern lay_con_part **cpartl;
extern int cpartn;
extern char **caltphl;
extern int caltphn;
extern int inscpartidx;         // where the last failed part search would
                                // insert its name

// State the netlist keeps for the connectivity update and the split power
// planes: it lives and dies with the nets. initcon and delcon reset it.
extern int powsppidx[LAY_NPOWLAY];  // first top-level split plane node, -1
extern int li_powconchg[LAY_NPOWLAY];   // split planes of the layer changed
extern int *levil;              // connectivity levels: net number, -1 short,
extern int levin, maxlevi;      // -2 unknown, -3 to re-check

// Empty netlist, no split plane trees, no levels. The pool may already be
// gone (l_initlay empties it first), so no counts are released: memory only.
void initcon(void);
// Releases the netlist's pool counts (macros, bound pins, attributes,
// airlines, split plane trees) and frees the tables.
void delcon(void);
// Hooks the netlist into the layout kernel (l_hooks.initnet); call once at
// program start, before l_initlay.
void l_hooknet(void);

// Class 200 element. readcon: the handle is positioned on the element's
// first value and the netlist is empty (initcon or delcon); 0, or -1 with d_errstat (1 memory, 6 damaged, 8 a second
// alternatives tag in one part, or the element layer's status); the caller
// discards a partial netlist with delcon. writecon: an element is started on
// the handle; writes the whole netlist; 0 or -1 with d_errstat.
int readcon(ddb_handle h);
int writecon(ddb_handle h);
// 1 when the netlist holds nets or parts, so that a save must write it.
int l_hascon(void);

// Lookups: index or -1. l_findconpart leaves in inscpartidx where a missing
// name would go. l_findnextpart tries the three parts after `hint` first, so
// that a scan in name order finds each part at once.
int l_findcontree(const char *name);
int l_gettreeidx(int treenum);
int l_findconpart(const char *name);
int l_findnextpart(const char *name, int hint);

// Binds the pins of part `part` to the pin references at the head of its
// macro's content chain (same names). 0 every pin bound; -1 a pin has no
// reference of its name, or the macro has none (not loaded, or content that
// does not start with its pin references).
int l_setconpinpool(int part);

// Index of `name` in caltphl, appended when new; -1 out of memory.
int addaltphname(const char *name);

// Applies the netlist change at pool index `chg` (another application undoes
// it). 0, or -1 when a rename cannot be made (the new name exists, or the
// reference carries no name); the netlist is then unchanged.
int conlchange(int chg);

// Attributes of nets, parts and pins (over layattr.h). The add calls put the
// new value at the head of the owner's chain: 0, or -1 out of memory. The
// find calls take a tree or part index and answer 0 with *value, or -1.
int li_addtreeattr(lay_con_tree *tree, const char *name, const char *value);
int li_addpartattr(lay_con_part *part, const char *name, const char *value);
int li_addpinattr(lay_con_pin *pin, const char *name, const char *value);
int l_findtreeattr(int tree, const char *name, const char **value);
int l_findpartattr(int part, const char *name, const char **value);

#endif
