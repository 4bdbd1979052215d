// Connectivity levels: every copper piece of the loaded layout belongs to one
// level, an electrically connected piece of copper. Each figure node keeps
// one level slot per copper piece of its item, in the order in which the
// figure-list scan (layscan.h) meets them:
//   - one slot per padstack (class 102) placed, whose pads share it;
//   - one per copper polygon (types 1, 4 and 9), path and drill hole;
//   - the hatch lines of a hatched polygon (type 8) one each.
// Texts and the other polygon types have no slot.
//
// Stored levels (class 151, an element named like the layout), values of
// the element layer (fileacc.h), all integers:
//   value                 meaning
//   -1000                 mark
//   12 levels             the level of each power layer
//   slots                 every slot of every figure node that is not a via
//                         (pool type 5) or trace (pool type 17), in
//                         figure-list order
//   slots                 the slots of the vias and traces, in figure-list
//                         order
//   -16384                end
// After a load the figure list holds the items in this order (the vias and
// traces come from class 150), so the reader fills the nodes in the same
// two groups. Levels are only numbers: their nets are derived again by the
// full connectivity update that follows a load.
#ifndef LAYOUT_LAYLEVEL_H
#define LAYOUT_LAYLEVEL_H

#include "base/ddbclass.h"
#include "base/filesys.h"
#include "layout/laypoint.h"

#define LAY_LEVDEPTH 20         // reference nesting that the count follows
#define LAY_LEVCLASS DDB_CL_LEVELS     // element class of the stored levels
#define LAY_LEVMARK -1000       // first value of a stored level table
#define LAY_LEVSTEP 100         // growth step of the level table

// Level table values besides a net tree number (levil).
#define LAY_LEVSHORT -1         // the level joins pins of different nets
#define LAY_LEVNONET -2         // its net is not known yet
#define LAY_LEVRECHECK -3       // its holders' nets must be checked again
// Slot values besides a level during an update.
#define LAY_SLOTSPLIT -1        // a member of the level being split
#define LAY_SLOTPEND -2         // the slot being assigned, no contact yet

// Number of level slots of the item at pool index `idx`, its chain (next)
// included: references are followed into their macros, at most
// LAY_LEVDEPTH deep (deeper ones count nothing); internal references are not.
int li_conlevelcnt(int idx);

// Work flags of the connectivity update in a figure node's scanflags.
#define LAY_SF_RECHECK 1        // the nets of the node must be checked again
#define LAY_SF_CHANGED 2        // a level of the node changed

struct lay_figure_node;

// A new level with no net known (-2); its number, or -1 out of memory. The
// table grows 100 levels at a time.
int getnewlevel(void);

// Merges level a into b: b (when a level) has its net derived again (-2),
// and the last level takes number a, so the numbers stay 0..levin-1. Every
// slot of every node of the history (with `flagged`, only nodes with
// LAY_SF_CHANGED) that held a or b gets LAY_SF_RECHECK | LAY_SF_CHANGED.
// The power layer levels are renumbered alike. b of -1 or -16384 unassigns
// the members of a with that value. Nothing when a equals b or there are
// no levels; the table is freed when its last level goes.
void combinelevels(int a, int b, int flagged);

// combinelevels(a, b, 1) over the given nodes instead of the history: for
// a caller that knows every node flagged LAY_SF_CHANGED that can hold a, b
// or the last level.
void li_combinein(int a, int b, lay_figure_node **nodes, int n);

// Unassigns (-16384) every level of the node's slots, in every slot and
// power layer that shares them.
void li_frcreconelem(lay_figure_node *node);

// 1 when the levels of the item at pool index idx (its chain included, as
// li_conlevelcnt) depend on the top signal layer: somewhere inside it, at
// most LAY_LEVDEPTH references deep, is a mirrored reference, a reference
// on layer -5 or -6, or a copper polygon (type 1 or 4) or path on layer -5
// or -6; else 0.
int pslaydep(int idx);

// Writes the power layer levels and the slots of the figure list (slots not
// set up count as none) as the class 151 element `name`, replacing one of
// that name. 0, or -1 with d_errstat; a failed store leaves the old element.
int l_storelevels(ddb_handle h, const char *name);

// Reads the class 151 element `name` into the power layer levels and the
// slots of the figure list; the level table is freed first. The stored
// levels do not fit when the mark or the end value is wrong, when there are
// fewer or more slots than the figure list has, when a value is not a level
// (below 0, which includes an unassigned -16384, or not below the number of
// slots plus the 12 power layers), or when the stream is damaged.
//   1   read: the level count is the largest level plus one, each level -2
//       (no net known);
//   0   missing or not fitting: every slot and power layer level -16384, no
//       levels, so that the update assigns them all;
//   -1  out of memory, d_errstat 1; the levels are unassigned as for 0.
int l_loadlevels(ddb_handle h, const char *name);

// ---- Connectivity update -----------------------------------------------------
//
// After every change of the figure list the update rebuilds the derived data
// of the nodes (coarse box, layer, net number, level slots) and, with
// levels, brings the levels up to date incrementally: netlist changes of the
// step are applied (undone ones in reverse order), levels that deleted items
// held together are split, new items join the levels of the copper they
// touch, and the nets of the changed levels are derived again.

// Progress callback: (-1, total) at the start, (0, total) and then (i, total)
// per node while levels are assigned; total is the number of figure nodes.
// A non-zero answer aborts the update.
typedef int (*lay_progcb)(int done, int total);

// The update. levels: maintain the levels; full: rebuild the split power
// plane trees and derive every net again. 0 nothing to do (the figure list
// is unchanged); 1 updated; -1 failed (out of memory, a netlist change that
// cannot be made, a geometry error, or the callback aborted); the figure
// list then stays marked changed.
int selsetup(int levels, int full, lay_progcb cb);

// The update after an edit, undo or redo: levels on, not full, no callback.
int l_setupflist(void);

// The net number the item at pool index idx carries itself: a via, polygon
// or path its net, a named reference -2, anything else (or without a
// netlist) -1.
int pooltreenum(int idx);

// Resets the update's work state (tests).
void li_initlevupd(void);

// The level search finds its candidates through an index of the figure list
// in the order of the plain walk: from the end of the figure list towards
// its start, in a split down to the node being assigned. A test that
// compares the two sets li_levwalk; the search then calls it in place of
// the index with that node (null outside a split), and it calls visit for
// each node of the walk, stopping after `stop` or when visit answers
// non-zero. Null (the default) uses the index.
typedef int (*lay_levvisit)(void *ctx, lay_figure_node *node);
typedef void (*lay_levwalk)(lay_figure_node *stop, lay_levvisit visit, void *ctx);
extern lay_levwalk li_levwalk;

// A step that only added and removed items (no netlist change, no split
// power plane coming or going, the top layer and the power layers' nets
// unchanged) is brought up to date from the nodes that came and went,
// which the kernel reports (lay_kern_hooks.figchange), instead of walks of
// the figure list: the same levels, nets of levels and nets of vias and
// traces, though not always the same level numbers. A test that compares
// it with the full procedure clears li_levincr (default 1).
extern int li_levincr;

// The full procedure keeps the lists of the nodes holding each level from
// the last update and renumbers, flags and splits through them, instead of
// walking the history for every merge and split: the same levels, with the
// same numbers, and the same work flags. A test that compares it with the
// walks clears li_levtrack (default 1).
extern int li_levtrack;

// ---- Contact tests -------------------------------------------------------------
// Each answers 1 contact, 0 none, -1 when the geometry fails (out of memory).
// Degenerate figures (too few points, zero-length arcs) touch nothing.

// Polygons that cross, touch, or one inside the other.
int lc_polypoly(const lay_poly_point *a, int na, const lay_poly_point *b, int nb);
// A path of the given width against a polygon, segment by segment. An end
// point of a straight segment on the polygon's edge touches: pathnew set
// (the path is the piece being assigned) takes a signed distance of at most
// 0, else at most 0.01.
int lc_pathpoly(const lay_poly_point *path, int pn, double width, const lay_poly_point *poly,
                int n, int pathnew);
// Two paths of the given widths, segment by segment.
int lc_pathpath(const lay_poly_point *p1, int n1, double w1, const lay_poly_point *p2, int n2,
                double w2);

#endif
