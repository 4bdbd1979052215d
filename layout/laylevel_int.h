// Holders of the connectivity levels, for the connectivity update's
// incremental path (internal to the layout model; see laylevel.h).
//
// For every level a list of the nodes that hold it in some slot, so that a
// merge renumbers only the nodes it concerns instead of walking the history.
// A list may name a node that no longer holds its level, or one node twice;
// lh_holders passes over both. The lists are only vouched for while
// lh_valid is set: the update sets it when it builds them from the figure
// list and clears it when something it does not follow changes the slots.
//
// While lh_on is set (the incremental path runs), combinelevels and
// li_combinein take the holders from the lists, flag only the nodes whose
// slots they renumber, and give the merged level the net its two levels
// make together (li_levcombine) instead of marking it for a new derivation.
//
// Every node that gets a work flag (LAY_SF_*) is recorded, so that the next
// update clears the flags of those nodes only.
#ifndef LAYOUT_LAYLEVEL_INT_H
#define LAYOUT_LAYLEVEL_INT_H

#include "layout/laykern.h"

extern int lh_valid;
extern int lh_on;
// While lh_track is set (the full update runs over lists vouched for),
// combinelevels and li_combinein renumber and flag exactly the nodes the
// walk of the history would, taking them from the lists of the levels
// concerned, and keep the lists; the nets of levels are derived as always.
extern int lh_track;

// The net of a level made of two levels of nets a and b (-2 none, -1 a
// short, a net tree number): the nets of both, folded as the nets of pins.
int li_levcombine(int a, int b);

// Node n holds level l (l >= 0). 0, or -1 out of memory (the lists are then
// no longer vouched for).
int lh_add(int l, lay_figure_node *n);
// Entries in the list of level l (an upper bound of its holders).
int lh_size(int l);
// The nodes that hold level l now, each once, in *out (valid until the
// next call). Their number, or -1 out of memory.
int lh_holders(int l, lay_figure_node ***out);
// The lists built afresh from the slots of the figure list. 0, or -1 out
// of memory.
int lh_rebuild(void);
// Empties the lists (not vouched for).
void lh_clear(void);

// The raw list of level l (see above), in *out; its length.
int lh_raw(int l, lay_figure_node ***out);
// Whether node n holds level l in some slot.
int lh_holds(const lay_figure_node *n, int l);

// Sets work flags on node n and records it.
void lh_flag(lay_figure_node *n, unsigned char flags);
// Clears the work flags of every node recorded since the last call.
void lh_clearflags(void);
// Forgets the recorded nodes without touching them (they may be gone).
void lh_dropflags(void);
// Clears LAY_SF_CHANGED on every node lh_flag gave it since the last clear
// (they stay recorded).
void lh_clearchanged(void);
// The recorded nodes, in *out; their number.
int lh_flagged(lay_figure_node ***out);
// Forgets a node that is recycled.
void lh_forget(lay_figure_node *n);

// Level l's net changed: its holders are flagged and its vias and traces
// take the net at the end of the update. The notes follow the renumbering
// of merges.
void lh_note(int l);
// The noted levels (may repeat), in *out; their number.
int lh_notes(int **out);
void lh_clearnotes(void);

// Releases the lists, the flag record and the notes.
void lh_free(void);

#endif
