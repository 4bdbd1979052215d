// Split power plane trees: per power layer, the split power planes (polygons
// of type 9) as a containment tree, to tell which net the layer carries at
// a point. A power layer is one plane carrying the net of the element header
// (cp.powlaynet); a split plane cuts out an area with its own net, which can
// again hold smaller split planes.
//
// A tree node is a pool entry of type LAY_PT_POWSPT whose record is a
// lay_powsp_node; its next links the siblings (the top-level nodes of a
// layer form one chain, headed by powsppidx of the layer, laynet.h) and its
// sub is the first node directly inside it.
//
// The module keeps no state of its own: powsppidx and li_powconchg live with
// the netlist, whose initcon and delcon reset and release them.
//
// Invariants:
//   1. A node's count is 1 while it is in a tree and 0 once dropped; a
//      dropped node has no next and no sub, so the next purge frees it alone.
//   2. After li_buildpowsptree every node of a tree has a figure node that
//      is valid now, and every node lies under the smallest split plane of
//      the tree that contains it.
#ifndef LAYOUT_LAYPOWSP_H
#define LAYOUT_LAYPOWSP_H

#define LAY_POLY_SPLIT 9        // polygon type of a split power plane

struct lay_figure_node;

struct lay_powsp_node {
    lay_figure_node *fnode;     // the split plane's figure node; null once
                                // the polygon is gone
    unsigned char reconnect;    // 1: the levels of this plane must be
                                // assigned again (a plane inside it changed)
    unsigned char crossing;     // 1: crosses another split plane of the layer
    unsigned char outside;      // 1: not inside the board outline
};

// Links the tree nodes (pool indices) of power layer `layer` (0..11) into a
// containment tree, every node under the smallest node that contains it, and
// sets the crossing and outside marks; the first top-level node goes to
// *first (-1 none). 0, or -1 when a containment test fails (out of memory).
int sortpowsplist(int *nodes, int n, int layer, int *first);

// Brings the trees up to the figure list after a step (all: every tree
// built anew). Layers whose split planes changed are relinked and marked in
// li_powconchg. Nodes whose reconnect mark is set keep it for the
// connectivity update. 0, or -1 out of memory (a tree may then be
// incomplete).
int li_buildpowsptree(int all);

// Net tree number that power layer `layer` (0..11) carries at (x, y): the
// innermost split plane holding the point, else the layer's own net; -1
// none, -2 out of memory. *slot (when not null) receives the level slot of
// that plane (its first, null when it has none) or of the layer (powlevel).
int l_getpowspcon(double x, double y, int layer, int **slot);

#endif
