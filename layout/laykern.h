// Layout kernel: the one layout element (layout, part, padstack or pad) that a
// layout program holds in memory, in three structures:
//
//   pool         `pooll`: reference-counted slots (`lay_pool_entry`), one per
//                item record and one per library element loaded as a macro.
//                Items refer to each other by pool index.
//   figure list  `figlist`..`figlend`: the element's top-level items valid now,
//                each a `lay_figure_node` pointing at its pool slot and
//                carrying the derived data (box, layer, levels, net).
//   history      `figlold`: every node that still exists, valid or not, with
//                an insert age and a delete age; together with the 11 saved
//                element headers `oldchgpl` it gives ten steps of undo/redo.
//
// There is one model per program; all state is module-level.
//
// Ownership: a slot's count is the number of its owners. A figure node owns
// one count of its item; a reference (types 4, 5, 6) owns one count of its
// sub; a chain member (macro content, modifier chain, hatch lines, attribute
// chain) is owned by its predecessor, so whoever owns a chain head owns the
// chain; an attribute value owns one count of its definition. A new slot
// starts with count 1, no next and no sub; a new macro header or attribute
// definition starts with count 0 (its first user adds its own). Slots whose
// count has dropped to 0 stay until the next l_purgepool, which frees them
// and cascades along sub and next.
//
// Ages: the current age `fsaveage` is 0..10 and is 10 after every new step. A
// node is valid at age a when insage <= a < delage; a new node has insage =
// the current age and delage 11. Undo and redo only move the current age and
// rebuild the figure list from the history chain; opening a step renormalises
// every age so that the current state is age 10 again.
//
// Invariants:
//   1. The figure list holds exactly the nodes valid at `fsaveage`, in the
//      order of the history chain.
//   2. Order of the figure list: board outlines (polygons of type 3) and
//      internal references first, then named references in ascending C
//      string order of their names, then every other item in insertion order.
//      Every insertion through l_flinsptr keeps it.
//   3. Pool slots and figure nodes are allocated 100 at a time and never
//      move: a pool index and a node address stay valid for the life of the
//      model (freed ones are recycled through `plfreel` and `flbfreel`).
//   4. `oldchgpl[chgplanage]` is the header of age `fsaveage`; `lpcptr` is
//      `&oldchgpl[lastplanage]`, the header of age `flastage`.
//
// Record blocks: a record with a variable part (points, a name, a text) is
// one heap block made of a fixed head that already holds the first element of
// the variable part, followed by the remaining n - 1 elements (l_dimdatablk).
// A name is such a block with n = length + 1 and one byte per element.
#ifndef LAYOUT_LAYKERN_H
#define LAYOUT_LAYKERN_H

#include <assert.h>

#include "layout/laypoint.h"

#define LAY_NOTSET -16384       // layer, level count, level or net not computed
#define LAY_MAXNAME 40          // element, reference and attribute names
#define LAY_MAXPATH 200         // design file names
#define LAY_MAXAGE 10           // newest age; ages run 0..10
#define LAY_NEVER 11            // delete age of a node that was never deleted
#define LAY_NPOWLAY 12          // power layers
#define LAY_BLOCKSTEP 100       // pool slots and figure nodes per block

// Layer codes (`lay_layer_code`): 0..99 signal layers, 768..779 power layers,
// 1024 + 16 n + s documentary layer n + 1 (s 0 side 1, 1 side 2, 2 both),
// and negative special layers.
typedef int lay_layer_code;
#define LAY_LAYALL -1           // all layers
#define LAY_LAYTOP -5           // the top signal layer
#define LAY_LAYINNER -6         // the inner signal layers
#define LAY_POWLAY0 768         // first power layer
#define LAY_DOCLAY0 1024        // first documentary layer

// Pool slot types.
enum lay_pool_type {
    LAY_PT_FREE = -1,
    LAY_PT_MACRO = 1,           // lay_macro_header; next: first content item
    LAY_PT_INTREF = 4,          // lay_int_ref; sub: the macro header
    LAY_PT_UNREF = 5,           // lay_unnamed_ref (via, pad); sub: first
                                // modifier, else the macro header
    LAY_PT_NREF = 6,            // lay_named_ref (part, pin); sub as type 5
    LAY_PT_NAMEPLC = 7,         // lay_name_place (modifier); next: next
                                // modifier or the macro header
    LAY_PT_ATTRVAL = 8,         // value string; next: next value of the owner,
                                // sub: the attribute definition
    LAY_PT_ATTRDEF = 9,         // the attribute name (shared)
    LAY_PT_POLY = 16,           // lay_poly_rec; sub: first hatch line (type 8)
    LAY_PT_PATH = 17,           // lay_path_rec; next: next item or hatch line
    LAY_PT_TEXT = 18,           // lay_text_rec; sub: definition of a "$" text
    LAY_PT_DRILL = 19,          // lay_drill_rec
    LAY_PT_CONCHG = 20,         // netlist change (lay_conchange)
    LAY_PT_POWSPT = 22,         // power split tree node
    LAY_PT_DRCMARK = 48,        // design rule error mark
};

// Polygon types of lay_poly_rec.
#define LAY_POLY_OUTLINE 3      // board outline

struct lay_pool_entry {
    void *data;                 // the record block (owned); null when free
    int refs;                   // number of owners
    int type;                   // lay_pool_type, -1 free
    int next;                   // next entry of a chain, -1 none (free chain
                                // link in a free entry)
    int sub;                    // the entry this one refers to, -1 none
};

// Pool type 1: one per library element, keyed by class and name.
struct lay_macro_header {
    float lx, ly, ux, uy;       // bounding box, database units
    float ox, oy;               // origin
    int saveid;                 // index in the reference table of the element
                                // being written, -1 none
    int ddbclass;               // 101 part, 102 padstack, 103 pad (100 or 101
                                // for a group file loaded as a macro)
    unsigned char loadstate;    // 0 not read, 1 read, 2 missing; +4 excluded
                                // from the current macro load
    unsigned char sizeflag;     // 1 once the box encloses the whole content
    char name[1];               // at most 40 characters; variable part
};

#define LAY_MAC_NOTREAD 0
#define LAY_MAC_READ 1
#define LAY_MAC_MISSING 2
#define LAY_MAC_EXCLUDED 4

// Pool type 4: a padstack offered as a via type (kind 0).
struct lay_int_ref {
    unsigned char kind;
};

// Pool type 5: a via in a layout, a pad in a padstack.
struct lay_unnamed_ref {
    float x, y, angle;
    int net;                    // net tree number, -1 none
    int layer;                  // layer shift
    unsigned char mirror;
};

// Pool type 6: a part in a layout, a pin in a part.
struct lay_named_ref {
    float x, y, angle;
    int layer;                  // layer shift
    unsigned char mirror;
    char name[1];               // variable part
};

// Pool type 7: position of a named reference's name text.
struct lay_name_place {
    float x, y, angle, size;
    unsigned char mirror;
    unsigned char reserved;
};

// Pool type 16.
struct lay_poly_rec {
    int layer;
    int net;                    // net tree number, -1 none
    unsigned char ptype;        // polygon type, LAY_POLY_OUTLINE ...
    unsigned char mirvis;       // 0 always, 1 unmirrored, 2 mirrored only
    int npoints;
    lay_poly_point points[1];   // variable part
};

// Pool type 17: trace, line, hatch line.
struct lay_path_rec {
    float width;
    int layer;
    int net;
    int npoints;
    lay_poly_point points[1];   // variable part
};

// Pool type 18.
struct lay_text_rec {
    float x, y, angle, size;    // size = height / 96
    int layer;
    unsigned char mirror;
    unsigned char mode;         // 0 physical, 1 logical, 2 fixed
    char text[1];               // variable part
};

// Pool type 19.
struct lay_drill_rec {
    float x, y, radius;
    int dclass;                 // drill class
};

// Figure node flags.
#define LAY_FL_FIXED 1          // routers and placement must not move it
#define LAY_FL_GROUP 2          // member of the current group
#define LAY_FL_SHORT 4          // takes part in a short circuit
#define LAY_FL_APPLIED 8        // netlist change: applied to the netlist

struct lay_figure_node {
    int poolidx;                // the item, -1 none
    int ruleobj;                // rule object id of the item's rules, -1 none
    lay_figure_node *next;      // figure list (free chain link of a free node)
    lay_figure_node *hnext;     // history chain
    lay_figure_node *prev;      // figure list
    int *levels;                // level slots; &inlevel for one slot, null
                                // while not set up
    int levcnt;                 // number of level slots, LAY_NOTSET none
    int inlevel;                // storage of a single level slot
    int netnum;                 // net tree number, -2 named reference, -1
                                // none, LAY_NOTSET not computed
    short lx, ly, ux, uy;       // box in the coarse grid
    short layer;                // lay_layer_code, LAY_NOTSET box and layer
                                // not computed
    signed char insage, delage; // undo ages
    unsigned char flags;        // LAY_FL_*
    unsigned char scanflags;    // work flags of the connectivity update
};

// The element header `cp` and its saved copies.
struct lay_plan_header {
    double wslx, wsly, wsux, wsuy;  // workspace, database units
    double wsox, wsoy;              // origin
    int toplayer;                   // top signal layer 0..99
    int powlaynet[LAY_NPOWLAY];     // net tree index per power layer, -1 none
};

// Pool.
extern lay_pool_entry **pooll;
extern int pooln;               // slots handed out (indices 0..pooln-1)
extern int plfreel;             // free chain head, -1 empty

// Figure list and history.
extern lay_figure_node *figlist, *figlend;
extern lay_figure_node *figlold;
extern lay_figure_node *lastnewfigelem;
extern int figlchanged;
extern unsigned figlgen;        // grows with every change of the figure list's
                                // members or order and with every box set
extern int fsaveage, flastage;

// Element header and undo copies.
extern lay_plan_header cp;
extern lay_plan_header oldchgpl[LAY_MAXAGE + 1];
extern int chgplanage, lastplanage;
extern lay_plan_header *lpcptr;

// The loaded element. The layout programs take these from here; they are the
// element variables that the User Language functions read.
extern int planclass;           // 100..103, -1 nothing loaded
extern char planname[LAY_MAXNAME + 1];
extern char pfname[LAY_MAXPATH + 1];
extern char fontname[LAY_MAXNAME + 1];
extern int fontcharcnt;
extern int unsavedplan;
extern int powlevel[LAY_NPOWLAY];   // connectivity level of each power layer

// Hooks of the modules built on the kernel. Each module that keeps state for
// the loaded element fills its slot once at program start, before
// l_initlay; a null slot is skipped. l_initlay calls the three initialisers
// in this fixed order, between its own steps:
//   li_initpool, li_initfiglist, initnet, initscan, li_initstate,
//   li_resetstate, initrules.
struct lay_kern_hooks {
    // Physical netlist: empty netlist tables, no power split trees, and no
    // connectivity level table.
    void (*initnet)(void);
    // Figure-list scan: empty transform stack.
    void (*initscan)(void);
    // Rule system binding: initialise the rule system; a failure is latched
    // there, not returned.
    void (*initrules)(void);
    // Rule system binding: remove the rule registration of an object that
    // the kernel releases -- objclass 1 a figure node (id: its rule object
    // id, called only when it has one), objclass 2 a pool slot (id: its
    // index, called for every slot the purge frees). An object that is not
    // registered is not an error; any other failure is latched by the
    // binding for a later report and never stops the release.
    void (*unregrule)(int objclass, int id);
    // Connectivity update: a node whose validity at the current age may
    // have changed (created, deleted, taken out of every age, or valid at
    // another age after an undo or redo); a null node when every node may
    // have (the figure list emptied).
    void (*figchange)(lay_figure_node *node);
    // Connectivity update: a node that no age can see any more is about to
    // be recycled.
    void (*figdrop)(lay_figure_node *node);
};

extern lay_kern_hooks l_hooks;

#define LAY_RO_FIGURE 1
#define LAY_RO_POOL 2

// Whole model: empties pool, figure list and history and resets the element
// state, calling the hooks in their order (above).
void l_initlay(void);

// Record blocks of n elements, the first inside the head. l_redimdatablk
// leaves the old block untouched when it fails (null).
void *l_dimdatablk(int n, int headsize, int elemsize);
void *l_redimdatablk(void *blk, int n, int headsize, int elemsize);
void *l_copydatablk(const void *blk, int n, int headsize, int elemsize);

// Pool. Every call that allocates answers -1 when memory is exhausted and
// then has changed nothing.
void li_initpool(void);                     // empty pool, blocks released
int l_creapool(void *data, int type);       // new slot, count 1; on -1 the
                                            // caller still owns data
void l_purgepool(void);                     // frees every slot with data and
                                            // count <= 0, cascading
int getmacidx(int ddbclass, const char *name);  // header, made unloaded with
                                                // count 0 when missing
int l_getrefmac(int idx);                   // macro header behind a reference
                                            // (through its modifiers), -1

// Ownership: every owner of a live slot holds one count, taken with
// l_poolref and given back with l_poolrel; a slot whose last count went
// stays until the next l_purgepool. Both assert a live slot, and l_poolrel
// that the count it gives back was held.
inline void l_poolref(int idx)
{
    assert(idx >= 0 && idx < pooln && pooll[idx]->data);
    assert(pooll[idx]->refs >= 0);
    pooll[idx]->refs++;
}

inline void l_poolrel(int idx)
{
    assert(idx >= 0 && idx < pooln && pooll[idx]->data);
    assert(pooll[idx]->refs > 0);
    pooll[idx]->refs--;
}

// Figure list.
void li_initfiglist(void);                  // empty list and history, ages 10
lay_figure_node *l_creafiglist(lay_figure_node *after, int poolidx);
                                            // new node after `after` (null:
                                            // head), null when out of memory
void l_delfiglist(lay_figure_node *node);   // deleted at the current age, kept
                                            // for undo; no-op when not listed
void l_invrelfelem(lay_figure_node *node);  // removed so that no age sees it
lay_figure_node *l_flinsptr(int poolidx);   // node after which the item
                                            // belongs (null: the head)
int l_nrefsearch(const char *name, lay_figure_node **after);
                                            // 1 found, 0 not; *after: where
                                            // a reference of that name goes
lay_figure_node *l_ireffirst(void);         // first internal reference, else
                                            // last leading outline, else null
int li_borderexists(void);                  // first node is a board outline
int l_cvalfelem(const lay_figure_node *node);   // valid at the current age
int l_pvalfelem(const lay_figure_node *node);   // valid at the age before
int l_permfelem(const lay_figure_node *node);   // valid at every age

// Element state and undo.
void li_initstate(void);                    // nothing loaded
void li_initwsbound(double width, double height, int ddbclass);
void li_initpspool(void);                   // top layer 1, no power nets
void l_savestate(void);                     // opens a step (drops the redo
                                            // steps and the oldest)
// Undo and redo one step; at age 0 (undo) or 10 (redo) the age and the list
// stay as they are. Both return the saved header of the age left.
lay_plan_header *l_reststate(void);
lay_plan_header *l_redostate(void);
void l_updstate(void);                      // cp into the current slot
void li_resetstate(void);                   // current state made the only one
void li_resetfiglist(void);                 // the same for the figure list

#endif
