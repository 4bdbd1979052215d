// Internal state shared by the connectivity modules (capnet.cpp: nets,
// numbers and names; caplevel.cpp: the level table and its member lists;
// capupd.cpp: the update).
#ifndef SCHEMATIC_CAPNET_INT_H
#define SCHEMATIC_CAPNET_INT_H

#include "schematic/capnet.h"

namespace schematic {

// Beside each level: the nodes holding it, and work marks that move with
// the level when the table is compacted.
struct cap_levaux {
    cap_figure_node **mem;      // nodes holding the level, each once
    int nmem, capmem;
    unsigned char touched;      // joined in this pass: its members get
                                // conmark bits 0 and 1 at the pass end
    unsigned char recon;        // a node holding it was released: to be
                                // re-clustered by the next update
};

extern cap_levaux *levaux;      // maxlevcnt entries
extern int ci_conerr;           // sticky: memory ran out in this update

// 1 for a level index that names a live entry of the table.
inline int ci_validlev(int l)
{
    return l >= 0 && l < levcnt;
}

// Level entries of a node (none when not counted).
inline int ci_nodelevs(const cap_figure_node *n)
{
    return n->levcount > 0 ? n->levcount : 0;
}

// Enters node as a member of level l (no check that it is one already).
int ci_addmember(int l, cap_figure_node *node);
// Gives every member of every touched level conmark bits 0 and 1.
void ci_applytouched(void);
// Frees the data block of every level and the level table itself.
void ci_freelevels(void);
// Frees the nets and both allocators.
void ci_freenets(void);
// Frees the candidate indexes of the update.
void ci_freeindex(void);
// Begins (1) or ends (0) a batch of level removals and joins: deleted
// nets leave the table at its end in one pass. Nothing may make or look up
// a net inside.
void ci_netbatch(int on);
// Takes a node out of the grid of contact areas (nothing when not in it).
void ci_gridremove(cap_figure_node *node);

} // namespace schematic

#endif
