// Candidate index of the figure list: for every figure node it holds, a copy
// of the node's coarse box and layer, an order key and its coarse-grid
// buckets. The design rule check and the connectivity update each keep one
// from one run to the next, so that an incremental run touches only the
// nodes that came or went.
//
// Invariants:
//   1. The order keys grow along the figure list: a node that comes takes a
//      key between those of its neighbours. Sorting the candidates of a
//      window by key, highest first, gives the order of the plain walk from
//      the end of the figure list to its start.
//   2. A query yields every held node whose box (as entered) meets the
//      window, each once, and may yield more; a node entered without a box
//      (layer LAY_NOTSET) or spanning too many buckets is a candidate of
//      every window.
//
// Storage: slots (a free chain through next), a hash table from node to
// slot (open addressing, linear probing), the buckets as chains of entries
// (a free chain through enext), and the slots that span too many buckets on
// an axis in a list of their own.
#ifndef LAYOUT_LAYFIGIDX_H
#define LAYOUT_LAYFIGIDX_H

#include "layout/laykern.h"

// A node held by an index.
struct lay_fxslot {
    lay_figure_node *node;          // null for a free slot
    long long key;                  // order key, growing along the figure list
    unsigned long long mix;         // li_fxmixof the node when entered
    short lx, ux, ly, uy, layer;    // coarse box and layer of the node
    unsigned char relevel;          // free for the index's user (0 on entry)
    int stamp;                      // query that took it last
    int gpos;                       // position in the global list
    int next;                       // free chain
};

// One index; a zero-initialised instance is empty.
struct lay_figidx {
    int withbox;                    // set by the user before the first
                                    // build: the mix of a node covers its
                                    // box and layer too (for a user that
                                    // enters nodes only once their boxes are
                                    // known), so that a figure list rebuilt
                                    // from recycled nodes and pool entries
                                    // is not taken for the one held
    lay_fxslot *slots;
    int *cand;                      // candidates of the last query
    int nslots, capslots;
    int freeslot1;                  // first free slot plus one, 0 none
    int *htab;                      // slot per hash position, -1 empty
    int hcap, hused;
    int *bhead;                     // first entry per bucket, -1 empty
    int *eslot, *enext;             // entries: slot, next entry of the bucket
    int nents, capents;
    int freeent1;                   // first free entry plus one, 0 none
    int *glist;                     // slots of the global list
    int nglob, capglob;
    int query;                      // stamp of the current query
    int live;                       // slots in use
    unsigned long long livesum;     // li_fxmixof their nodes, summed
};

// A hash of the node and its item; the index sums it over its nodes.
inline unsigned long long li_fxmix(const lay_figure_node *nd)
{
    unsigned long long v = reinterpret_cast<unsigned long long>(nd) ^
                           (static_cast<unsigned long long>(static_cast<unsigned>(nd->poolidx))
                            << 40);
    return v * 0x9E3779B97F4A7C15ULL;
}

// The mix of node nd for index x: li_fxmix, with withbox also its box and
// layer.
inline unsigned long long li_fxmixof(const lay_figidx *x, const lay_figure_node *nd)
{
    unsigned long long v = li_fxmix(nd);
    if (x->withbox) {
        unsigned long long b =
            (static_cast<unsigned long long>(static_cast<unsigned short>(nd->lx)) << 48) |
            (static_cast<unsigned long long>(static_cast<unsigned short>(nd->ux)) << 32) |
            (static_cast<unsigned long long>(static_cast<unsigned short>(nd->ly)) << 16) |
            static_cast<unsigned short>(nd->uy);
        v ^= (b ^ (static_cast<unsigned long long>(static_cast<unsigned short>(nd->layer))
                   << 24)) *
             0xC2B2AE3D27D4EB4FULL;
        v *= 0x9E3779B97F4A7C15ULL;
    }
    return v;
}

// 1 when the index holds count nodes whose li_fxmixof sum is sum.
int li_fxinsync(const lay_figidx *x, int count, unsigned long long sum);
// The index of the figure list as it is now. 0, or -1 out of memory (the
// index is then empty).
int li_fxbuild(lay_figidx *x);
// Slot of a node, -1 none.
int li_fxfind(const lay_figidx *x, const lay_figure_node *nd);
// Removes a node that is no longer valid.
void li_fxgo(lay_figidx *x, lay_figure_node *nd);
// Enters a node that became valid (valid now, not at the age before the last
// step) with the others of its run in the figure list. 0, 1 when the index
// must be built again, -1 out of memory.
int li_fxcome(lay_figidx *x, lay_figure_node *nd);
// Brings an index that held the valid nodes of the age before the last step
// up to date: the nodes of chg (n of them, those whose validity changed)
// that went leave, those that came enter; an index that does not hold
// count nodes of li_fxmixof sum sum (the nodes valid before the step) is
// built again. 0, or -1 out of memory.
int li_fxsync(lay_figidx *x, lay_figure_node *const *chg, int n, int count,
              unsigned long long sum);
// Candidates of the coarse window in x->cand, last node first: their number,
// or -1 when the window is too large for the index (walk the whole list).
int li_fxquery(lay_figidx *x, short wxl, short wxu, short wyl, short wyu);
// Sorts slots by key, last node first.
void li_fxsort(const lay_figidx *x, int *slots, int n);
// Frees the index; it is then empty (withbox kept).
void li_fxfree(lay_figidx *x);

#endif
