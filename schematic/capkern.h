// Capture kernel: the one schematic element (plan, symbol, marker or label)
// that the schematic editor holds in memory, in three linked structures:
//
//   pool         `pooll`: reference-counted slots (`cap_pool_entry`), each
//                holding one typed data block: an item record, a modifier,
//                or the header (`cap_macro`) of a library element that
//                placements refer to. Slots refer to each other by index.
//   figure list  `figlist`..`figlend`: the element's top-level items current
//                now, one `cap_figure_node` each, pointing at its slot and
//                carrying the derived data (box, levels, tags).
//   undo list    `figlold`: every node still needed for undo, current or
//                not, each with the age at which it appeared and the age at
//                which it was deleted; with the ring of eleven plan headers
//                `oldchgpl` it gives ten steps of undo and redo.
//
// All state is module-level; every global of the capture model lives in
// namespace `schematic`, since the layout model (which the schematic editor
// links in part) uses the same names for its own model.
//
// Ownership: every link is a hold. A figure node of the undo list holds its
// item's slot, a `next` link holds the following slot, a `ref` link holds its
// target. A new slot starts with `refcnt` 1 (the creator's hold, which it
// hands on to whatever links the slot); macro headers and attribute
// definitions start with 0 and are held only by the slots referring to them.
// A slot whose count dropped to 0 or below keeps its block until the next
// c_purgepool, which releases it and, with it, its `next` and `ref` holds.
//
// Chains: a placement's `ref` starts its modifier chain (transforms,
// attribute values, tag links) linked by `next` and ending in the macro slot
// of the placed element; the macro's `next` leads through that element's
// items. A connection line's `ref` starts its chain of bus taps, each tap's
// `ref` being the macro of its tap symbol.
//
// Ages: the current age `fsaveage` and the previous one `flastage` run 0..10
// (10 after every new step). A node is current when insage <= fsaveage <
// delage, and was current before the last undo or redo step when insage <=
// flastage < delage; delage 11 means never deleted. Undo and redo move the
// age and relink the figure list; nothing is copied. c_savestate renumbers
// every age so that the state left becomes 9 and the new one 10.
//
// Units: coordinates in pool blocks are floats in database units (1/960
// inch), angles radians; wire coordinates, node boxes and bus tap positions
// are integers in 0.1 mm (CAP_DSU01 database units each).
//
// Invariants:
//   1. The figure list holds exactly the current nodes of the undo list, in
//      undo list order.
//   2. Order of the figure list (kept by every insertion through
//      c_flinsptr): the border polygon, name patterns and internal
//      references lead, then the named placements by ascending name, then
//      every other item in insertion order.
//   3. Slots and nodes come in blocks of 100 and never move: a slot index
//      and a node address stay valid for the life of the model; released
//      ones are recycled through `plfreel` and `flbfreel`.
//   4. `oldchgpl[chgplanage]` belongs to age `fsaveage` (chgplanage ==
//      fsaveage).
//   5. A tag link with a destination node is listed once in that node's
//      `tags`, and the node is current; a node's `tags` lists only tag
//      links whose destination it is.
//
// Record blocks: a block with a variable part (points, segments, a text) is
// one heap block made of a fixed head that already holds the first element
// of the variable part, followed by the remaining n - 1 (c_dimdatablk); a
// text at the end of a block is allocated with room for its NUL.
#ifndef SCHEMATIC_CAPKERN_H
#define SCHEMATIC_CAPKERN_H

#include <assert.h>

#include "layout/laypoint.h"

namespace schematic {

#define CAP_NOTSET -16384       // levels not counted or not assigned
#define CAP_MAXNAME 40          // element, placement, attribute and text strings
#define CAP_MAXPATH 200         // design file names
#define CAP_MAXAGE 10           // newest age; ages run 0..10
#define CAP_NEVER 11            // delete age of a node never deleted
#define CAP_BLOCKSTEP 100       // slots and nodes per block
#define CAP_TAGSTEP 5           // growth of a node's tag list

// Database units per 0.1 mm and the inverse.
#define CAP_DSU01 3.7795275590551185
#define CAP_01DSU 0.2645833333333333

// Pool slot types.
enum cap_pool_type {
    CAP_PT_FREE = -1,
    CAP_PT_MACRO = 1,           // cap_macro; next: first item of the element
    CAP_PT_UREF = 2,            // cap_uref; next: next item; ref: first
                                // modifier, else the macro
    CAP_PT_NREF = 3,            // cap_nref; links as type 2
    CAP_PT_IREF = 4,            // cap_iref; ref: the macro
    CAP_PT_TRANS = 5,           // cap_transform; next: next modifier
    CAP_PT_ATTRVAL = 6,         // value text; next: next modifier; ref: the
                                // definition, or a pin's named placement
    CAP_PT_ATTRDEF = 7,         // attribute name, beginning with "$"
    CAP_PT_TAGLINK = 8,         // cap_tag_link; next: next modifier; ref: the
                                // tag pin's named placement
    CAP_PT_POLY = 16,           // cap_polygon; next: next item
    CAP_PT_TEXT = 17,           // cap_text; ref: definition of a "$" text
    CAP_PT_CON = 18,            // cap_connection; ref: first bus tap
    CAP_PT_BUSTAP = 19,         // cap_bustap; next: next tap; ref: tap macro
    CAP_PT_NPAT = 20,           // automatic name pattern text; next: next item
};

struct cap_pool_entry {
    void *data;                 // the slot's block (owned); null when free
    int refcnt;                 // number of holders
    int type;                   // cap_pool_type, -1 free
    int next;                   // next slot of its chain (free chain link
                                // in a free slot), -1 end
    int ref;                    // the slot it refers to, -1 none
};

// Macro `comp` states.
#define CAP_MAC_NOTREAD 0
#define CAP_MAC_READ 1
#define CAP_MAC_MISSING 2
#define CAP_MAC_EXCLUDED 4      // added while excluded from a load pass

// Type 1: header of a library element placed in the loaded one.
struct cap_macro {
    float mlx, mly, mux, muy;   // box: its workspace, widened to its contents
    float mnx, mny;             // its origin
    int storeid;                // reference id in the element being stored, -1
    int elclass;                // 801 symbol, 802 marker, 803 label
    unsigned char tagsym;       // tag symbol mode of a symbol
    unsigned char comp;         // CAP_MAC_*
    unsigned char adjusted;     // 1 when the box covers the contents
    char name[1];               // variable part
};

// Type 2: unnamed placement.
struct cap_uref {
    float x, y, angle;
    int selector;               // items of the enclosing element show when it
                                // equals the enclosing placement's childsel
    int childsel;               // selector that this element's items need
    unsigned char mirror;
};

// Tag pin types of a named placement.
#define CAP_TAG_NONE 0
#define CAP_TAG_SYMBOL 1
#define CAP_TAG_PIN 2
#define CAP_TAG_NET 3

#define CAP_RENAME 0x80         // mirror bit: the name is to be resolved

// Type 3: named placement (symbol, label, pin marker).
struct cap_nref {
    float x, y, angle;
    int selector, childsel;
    int tagptyp;                // CAP_TAG_*
    unsigned char mirror;       // bit 0 mirror, CAP_RENAME
    char name[1];               // variable part
};

// Type 4: internal reference.
struct cap_iref {
    unsigned char kind;         // 0 junction
};

// Type 5: position of a placement's name text.
struct cap_transform {
    float x, y, angle, size;
    unsigned char mirror;
    unsigned char mode;
};

// Type 8: a tag of a placed part pointing at its destination.
struct cap_figure_node;
struct cap_tag_link {
    float dx, dy;               // resolved destination point
    cap_figure_node *destnode;  // null while unresolved
    cap_figure_node *owner;     // node of the placement carrying the tag
    int textsize;               // bytes of names: both names with their NULs
    int mode;                   // CAP_TAG_SYMBOL, CAP_TAG_PIN, CAP_TAG_NET
    unsigned char lost;         // 1: the destination left the current state
    char *pinname;              // the second name inside names
    char names[1];              // destination name, then destination pin name
};

// Polygon types.
#define CAP_POLY_LINE 0
#define CAP_POLY_AREA 1
#define CAP_POLY_BORDER 3       // at most one, at the head of the list
#define CAP_POLY_CONTACT 4      // contact area of a marker
#define CAP_POLY_DOTTED 5

// Type 16.
struct cap_polygon {
    int selector;
    unsigned char ptype;        // CAP_POLY_*; 16 and 17 temporary, never stored
    int pn;                     // point count
    lay_poly_point pts[1];      // variable part
};

// Type 17.
struct cap_text {
    float x, y, angle, size;    // size: height / 96
    int selector;
    unsigned char mirror;       // 0 or 1
    unsigned char mode;         // 0..15
    char str[1];                // variable part
};

// Segment end contact marks.
#define CAP_END_CONTACT 1       // touches a contact area
#define CAP_END_JOINED 2        // joins another segment
#define CAP_SEG_GROUP 2         // attrib: member of the current group

struct cap_segment {
    int from, to;               // 0.1 mm along the line, from < to
    unsigned char busflag;      // 1: part of a bus
    unsigned char attrib;       // CAP_SEG_GROUP
    unsigned char lflags, uflags;   // contact marks of the lower, upper end
};

// Type 18: every wire segment on one horizontal or vertical line.
struct cap_connection {
    int coord;                  // the fixed coordinate, 0.1 mm
    int sn;                     // segment count, at least 1
    unsigned char vertical;     // 1: fixed x, 0: fixed y
    cap_segment seg[1];         // variable part, ascending and disjoint
};

// Type 19: a tap of a bus line.
struct cap_bustap {
    float angle;
    int pos;                    // position along the line, 0.1 mm
    int segidx;                 // segment it sits on
    int childsel;
    unsigned char mirror;
    char name[1];               // variable part
};

// Figure node flags.
#define CAP_FL_FIXED 1
#define CAP_FL_GROUP 2
#define CAP_FL_TAGLOST 4        // a tag of this item lost its destination

// Figure node conmark bits.
#define CAP_CM_MODIFIED 1
#define CAP_CM_VISITED 2

struct cap_figure_node {
    int poolidx;                // the item's slot (negative: skipped)
    int ruleid;                 // rule object id of the item, -1 none
    cap_figure_node *next, *prev;   // figure list (free chain link in next)
    cap_figure_node *oldnext;   // undo list
    int *levels;                // level per connection point
    int levcount;               // entries of levels, CAP_NOTSET not counted
    int levsingle;              // storage of levels for at most one point
    int rlx, rly, rux, ruy;     // box, 0.1 mm
    int *tags;                  // slots of the tag links pointing here
    int tagcount, tagcap;
    unsigned char boxvalid;     // 1 when the box has been computed
    unsigned char insage;       // age at which the node appeared
    unsigned char delage;       // age at which it was deleted, CAP_NEVER
    unsigned char flags;        // CAP_FL_*
    unsigned char conmark;      // CAP_CM_*
    int gridrec;                // record in the connectivity's contact grid,
                                // -1 none
};

// Tag symbol modes of a symbol element.
#define CAP_TAGSYM_STD 0
#define CAP_TAGSYM_VIRTUAL 1
#define CAP_TAGSYM_NETLIST 2

// The element header `cp` and its ring of saved copies; copied whole.
struct cap_plan_header {
    double xl, yl, xu, yu;      // workspace, database units
    double nx, ny;              // origin
    int baseblock;              // 1 base block, 0 sub-block named blockname
    char blockname[CAP_MAXNAME + 1];
    int tagsym;                 // CAP_TAGSYM_* of a symbol element
};

// Pool.
extern cap_pool_entry **pooll;
extern int pooln;               // slots handed out
extern int maxpool;             // capacity of pooll
extern int plfreel;             // free chain head, -1 empty

// Figure list and undo list.
extern cap_figure_node *figlist, *figlend;
extern cap_figure_node *figlold;
extern cap_figure_node *lastnewfigelem;
extern int figlchanged;         // the change flag of the figure list
extern int fsaveage, flastage;

// Element header and undo ring.
extern cap_plan_header cp;
extern cap_plan_header oldchgpl[CAP_MAXAGE + 1];
extern int chgplanage, lastplanage;

// The loaded element.
extern int planclass;           // 800..803, -1 none
extern char planname[CAP_MAXNAME + 1];
extern char pfname[CAP_MAXPATH + 1];
extern int unsavedplan;
extern char fontname[CAP_MAXNAME + 1];
extern int fontcharcnt;

// Start-up of the whole model: pool, figure list, scan stack, state, reset
// of the state, rule system.
void c_initcap(void);
// Discards the loaded element: rule objects, every node and slot; no
// element is loaded afterwards.
void delplanbuf(void);

// Record blocks of n elements, the first inside the head. A failed resize
// leaves the old block as it was (null returned).
void *c_dimdatablk(int n, int head, int elem);
void *c_redimdatablk(void *block, int n, int head, int elem);
void *c_copydatablk(const void *block, int n, int head, int elem);

// Pool. Every call that allocates answers -1 when memory runs out and then
// has changed nothing.
void ci_initpool(void);
int c_creapool(void *block, int type);  // count 1; on -1 the caller keeps block
void c_purgepool(void);
void freepool(int index);               // purge only: releases one slot
int c_getrefmac(int index);             // macro behind a slot's ref chain, -1
int c_findnamepat(int index, char *buf);    // buf CAP_MAXNAME + 1 bytes
int getmacidx(int elclass, const char *name);   // made unread, count 0

inline int ci_validslot(int index)
{
    return index >= 0 && index < pooln;
}

// Holds taken and given back on live slots.
inline void ci_poolref(int index)
{
    assert(ci_validslot(index) && pooll[index]->data);
    pooll[index]->refcnt++;
}

inline void ci_poolrel(int index)
{
    assert(ci_validslot(index) && pooll[index]->data);
    pooll[index]->refcnt--;
}

// Figure list.
void ci_initfiglist(void);
cap_figure_node *allocfiglist(void);
void phrelfiglist(cap_figure_node *node);
cap_figure_node *c_creafiglist(cap_figure_node *after, int poolidx);
void c_delfiglist(cap_figure_node *node);   // no-op on a node not current
void inclfiglist(cap_figure_node *node, cap_figure_node *after);
void exclfiglist(cap_figure_node *node);
cap_figure_node *c_flinsptr(int poolidx);
int c_nrefsearch(const char *name, cap_figure_node **node);
// The named placement of a part (not of a label) called `name`, null when
// there is none. c_nrefsearch gives the insertion point, which may be a
// label of the same name that sorts after the part: whoever acts on the
// part itself (delete, read, centre on it) takes it from here.
cap_figure_node *c_nreffind(const char *name);
cap_figure_node *c_ireffirst(void);
cap_figure_node *c_npatfirst(void);
int c_cvalfelem(const cap_figure_node *node);
int c_pvalfelem(const cap_figure_node *node);

// Tag lists of destination nodes.
int addfigtag(int tagidx, cap_figure_node *node, double x, double y);
void remfigtag(int tagidx);
void clrfigtags(cap_figure_node *node);

// A record of the undo list for taking back a change that failed half way:
// every node with its delete age. ci_restfiglist gives the recorded nodes
// their delete ages back and makes every node created since invisible
// (deleted at its own age, dropped by the next undo step, its rules
// unregistered at once), then rebuilds the figure list. 0, or -1 out of memory (nothing recorded).
struct cap_flsnap {
    cap_figure_node **nodes;    // sorted by address
    unsigned char *delage;
    int n;
};
int ci_snapfiglist(cap_flsnap *s);
void ci_restfiglist(const cap_flsnap *s);
void ci_freesnap(cap_flsnap *s);

// Element state and undo.
void ci_initstate(void);
void ci_initwsbound(double xu, double yu, int elclass);
void ci_initpspool(void);
void ci_resetstate(void);
void ci_resetfiglist(void);
void c_savestate(void);
void c_reststate(void);
void c_redostate(void);
void c_updstate(void);
void copystate(int to, int from);

} // namespace schematic

#endif
