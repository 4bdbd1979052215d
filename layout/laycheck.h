// Model check: recomputes what the layout model keeps implicitly and compares
// it with what it holds, for the tests and fuzz targets to call after every
// step of an edit (the file check of stored elements is a different thing).
//
// What it checks:
//   1. Pool counts: every live slot's count equals the number of its owners,
//      recomputed from the owners -- each history node owns its item; each
//      live slot its sub and its next; the netlist its part macros, bound
//      pins, attribute chains, airlines and split plane trees; the design
//      rule check its mark chain; and the caller the slots it names in
//      `held` (one count per mention). Links and items point at live slots.
//   2. The figure list is doubly linked end to end and holds exactly the
//      history nodes valid at the current age, in history order, and in the
//      order of the item kinds (outlines, internal references, named
//      references by name, the rest) that insertions keep.
//   3. Ages in range (insertion 0..10, deletion 0..11), the current and the
//      last age 0..10; the level slots of each node of the figure list set
//      up consistently (none, the inline slot for one, an array for more)
//      and each level not set, unassigned (-1) or a level of the table.
//   4. The netlist's tables sorted: nets and parts by name, each part's pins
//      by name, and the tree-number index by tree number.
// A load keeps the order in which the file holds items and netlist records,
// so a model read from outside bytes is checked with LI_CHK_ASREAD, which
// leaves out the kind order of 2 and the name orders of 4.
//
// The first fault found is described in li_checkmsg.
#ifndef LAYOUT_LAYCHECK_H
#define LAYOUT_LAYCHECK_H

extern char li_checkmsg[200];   // the first fault of the last check, "" none

#define LI_CHK_ALL 0
#define LI_CHK_ASREAD 1

// 0 when the model is sound, -1 with li_checkmsg set.
int li_checkmodel(int flags, const int *held, int nheld);

#endif
