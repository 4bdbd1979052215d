// Model check of the capture model: recomputes what the model keeps
// implicitly and compares it with what it holds, for the tests and fuzz
// targets to call after every step of an edit.
//
// What it checks:
//   1. Hold counts: every live slot's `refcnt` equals the number of its
//      holders, recomputed from them -- each node of the undo list holds its
//      item, each live slot its `next` and its `ref`, and the caller the
//      slots it names in `held` (one hold per mention). Links point at live
//      slots; the free chain holds exactly the free slots, once each.
//   2. The figure list is doubly linked end to end and holds exactly the
//      nodes of the undo list current at `fsaveage`, in undo list order;
//      ages are in range and the header ring moves with them.
//   3. Order of the figure list: leading border, name patterns and internal
//      references, then named placements by ascending name, then the rest.
//   4. Connection points of each current node set up consistently (none
//      counted, the inline slot for one, an array for more).
//   5. Tags: a node's tag list names live tag links pointing at it, once
//      each; a tag link with a destination is listed there, and the
//      destination is current.
//   6. Connection lines: every live line has at least one segment, each
//      with from < to, ascending and not overlapping; at most one current
//      line per orientation and coordinate; a bus tap of a current line
//      sits on its segment.
// An element read from outside keeps its file order, so CAP_CHK_ASREAD
// leaves out the order of 3 and the tap positions of 6.
//
// The first fault found is described in ci_checkmsg.
#ifndef SCHEMATIC_CAPCHECK_H
#define SCHEMATIC_CAPCHECK_H

namespace schematic {

extern char ci_checkmsg[200];

#define CAP_CHK_ALL 0
#define CAP_CHK_ASREAD 1

// 0 when the model is sound, -1 with ci_checkmsg set.
int ci_checkmodel(int flags, const int *held, int nheld);

} // namespace schematic

#endif
