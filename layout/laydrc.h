// Design rule check: finds pairs of copper items of the loaded layout or part
// that come closer than the required clearance, marks each pair with an
// error mark in the pool, and counts the element's problems (open
// connections, short circuits, clearance violations, power-layer errors,
// unplaced parts, parts of the wrong type).
//
// Clearances (database units) of the loaded element, stored with it by the
// item stream (layitem.h, code 34): trace to trace, trace to copper item
// (polygon, pad, text), copper item to copper item. The clearance of a pair
// is the largest of its class clearance and the minimum distances of the two
// items' nets (lay_con_tree, laynet.h).
//
// Items that take part, found by the figure-list scan at any depth: polygons
// of type 1 (copper), 2 (keep-out) and 4 (connected copper), paths with their
// width, and texts on layers below 1024 as the turned rectangle of their box,
// which counts as a copper polygon without net and level. Drill holes do not
// take part.
//
// Mark list: pool entries of type LAY_PT_DRCMARK chained through next,
// headed by lr_chkerrlist (-1 none). The head holds the count that
// lr_chkerrlist owns and each mark owns the next one, so dropping the head's
// count and purging frees the whole list. A mark names the figure nodes of
// the violating items; a node is never freed while a mark refers to it,
// because nodes leave the history only after they have been invalid at the
// current age and every edit runs the incremental check, which first drops
// the marks of nodes that became invalid.
//
// Invariants:
//   1. Every mark has count 1 and lies on the chain exactly once.
//   2. At most one mark with two nodes exists for a pair of nodes.
//
// The check keeps its work state in module variables and calls back into the
// figure-list scan: it is not re-entrant, and the draw callback must not
// change the figure list or the mark list.
#ifndef LAYOUT_LAYDRC_H
#define LAYOUT_LAYDRC_H

struct lay_figure_node;

#define LR_DEFDIST 11.338582677165356   // default clearance, 0.3 mm

// Pool type 48.
struct lay_drc_mark {
    float lx, ly, ux, uy;       // marked area
    int count;                  // figure nodes that follow; 2 for a clearance
                                // violation
    lay_figure_node *nodes[1];  // variable part
};

// Draw callback modes.
#define LR_ERASE 1
#define LR_DRAW 2

// Draw (mark pool index, mode); progress (done, total) answers non-zero to
// abort the check.
typedef void (*lr_drawcb)(int mark, int mode);
typedef int (*lr_progcb)(int done, int total);

// Clearances: two traces, a trace and a copper item, two copper items.
extern double chkttdist, chktcdist, chkccdist;
extern int lr_chkerrlist;       // first mark, -1 none

// Default clearances and an empty mark list (the pool may already be gone,
// so nothing is released).
void lr_initdrc(void);

// Full check of every item: all marks erased and dropped first. 0, or -1 on
// memory shortage, a geometry error or an abort by the progress callback
// (the marks found so far stay).
int lr_newdrc(lr_drawcb draw, lr_progcb progress);

// Incremental check after a step: drops the marks of nodes that are no longer
// valid, then checks the nodes that became valid. 0 (also when the loaded
// element is not a layout or part), -1 as lr_newdrc.
int lr_updatedrc(lr_drawcb draw);

// Drops every mark without drawing and purges the pool.
void lr_delallerrmarks(void);

// 1 when a level slot of the node holds a level that shorts nets, else 0.
int lr_shcirelem(const lay_figure_node *node);
// Sets LAY_FL_SHORT on every node of the history for which lr_shcirelem is 1
// and clears it on all others.
void lr_chkflshcir(void);

// Counters.
int lr_getunrcnt(void);         // open connections (pieces of a net beyond
                                // its first), >= 0; 0 on memory shortage
int lr_getshortcnt(void);       // levels that short nets
int lr_getdviolcnt(void);       // marks in the list
int lr_getpowlayerrcnt(void);   // split planes crossing or outside; -1 out of
                                // memory
int lr_getunplccnt(void);       // netlist parts not placed (layouts only)
int lr_getwrongmaccnt(void);    // placed parts of another macro (layouts only)

#endif
