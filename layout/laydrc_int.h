// Work state of the design rule check shared by the element check
// (laydrc.cpp) and the compare cases (laydrcmp.cpp). Valid while one
// element check runs; see laydrc.h.
#ifndef LAYOUT_LAYDRC_INT_H
#define LAYOUT_LAYDRC_INT_H

#include "layout/laydrc.h"
#include "layout/laykern.h"

#define LR_KPOLY LAY_PT_POLY    // kind of the item under test
#define LR_KPATH LAY_PT_PATH
#define LR_POLYCOPPER 1         // polygon types that take part
#define LR_POLYKEEPOUT 2
#define LR_POLYCONN 4

// 1 for a polygon type that takes part.
inline int lr_drcpoly(int ptype)
{
    return ptype == LR_POLYCOPPER || ptype == LR_POLYKEEPOUT || ptype == LR_POLYCONN;
}

extern int lr_oldhead;          // head of the mark list before its check
extern lr_drawcb lr_draw;

// The work state of one element check, handed to the scan callbacks as
// their context (one instance; a check is not re-entered).
struct lr_work {
    // The node under test.
    lay_figure_node *node;
    int nodenref;               // 1 when it is a named reference
    // The item under test.
    int ikind;                  // LR_KPOLY (texts too) or LR_KPATH
    int itext;                  // 1 for a text
    int iptype;                 // polygon type
    int ilayer;
    int ilevel;                 // LAY_NOTSET none
    int ipartref;               // part reference it lies in, -1
    double iwidth;              // path width
    const lay_poly_point *ipts;
    int ipn;
    double inetdist;            // minimum distance of its net
    double ilx, ily, iux, iuy;  // its box
    // The compared node.
    lay_figure_node *cnode;
    int cnodenref;
    int relonly;                // compare only with nodes whose levels changed
};

// Minimum distance of net tree number `net`, 0 for none.
double lr_netdist(int net);

// Box of n points in b (lx, ly, ux, uy). 0, or -1 when there are none.
int lr_polybox(const lay_poly_point *pts, int n, double *b);

// The rectangle of a text's box, turned and placed: 0 and four points in
// out; 1 when the box is empty (no characters or size 0).
int lr_textrect(lay_poly_point *out, double x, double y, double angle, int mirror,
                double size, const char *text);

// Marks the pair (compared node, node under test) with the area common to
// the boxes of the compared item (b1) and the item under test (b2). 0, or -1
// out of memory.
int lr_setmark(lr_work *w, const double *b1, const double *b2);

// Scan callbacks of the compared nodes; the context is the lr_work.
int lr_cmpmac(void *ctx, lay_macro_header *mac, int idx, int flag, const char *refname,
              void *netrec, int *slot);
int lr_cmppolycb(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int layer, int flag,
                 int net, int *slot);
int lr_cmppathcb(void *ctx, lay_path_rec *rec, lay_poly_point *pts, int layer, int flag,
                 int *slot);
int lr_cmptextcb(void *ctx, lay_text_rec *rec, double x, double y, double angle, int mirror,
                 int layer, double size, const char *text, int flag);
int lr_cmplayer(void *ctx, int layer);

// Candidate index of the figure list, kept from one check to the next
// (laydrcidx.cpp). A slot per figure node valid at the last check.
struct lr_slot {
    lay_figure_node *node;          // null for a free slot
    long long key;                  // order key, growing along the figure list
    unsigned long long mix;         // lr_idxmix of the node when entered
    short lx, ux, ly, uy, layer;    // coarse box and layer of the node
    unsigned char relevel;          // the update compares it again
    int stamp;                      // query that took it last
    int gpos;                       // position in the global list
    int next;                       // free chain
};

extern lr_slot *lr_slots;
extern int *lr_cand;            // candidates of the last query

// A hash of the node and its item; the index sums it over its nodes.
inline unsigned long long lr_idxmix(const lay_figure_node *nd)
{
    unsigned long long v = reinterpret_cast<unsigned long long>(nd) ^
                           (static_cast<unsigned long long>(static_cast<unsigned>(nd->poolidx))
                            << 40);
    return v * 0x9E3779B97F4A7C15ULL;
}
// 1 when the index holds count nodes whose lr_idxmix sum is sum.
int lr_idxinsync(int count, unsigned long long sum);
// The index of the figure list as it is now. 0, or -1 out of memory.
int lr_idxbuild(void);
// Slot of a node, -1 none.
int lr_idxfind(const lay_figure_node *nd);
// Removes a node that is no longer valid.
void lr_idxgo(lay_figure_node *nd);
// Enters a node that became valid (valid now, not at the age before the last
// step) with the others of its run in the figure list. 0, 1 when the index
// must be built again, -1 out of memory.
int lr_idxcome(lay_figure_node *nd);
// Candidates of the coarse window in lr_cand, last node first: their number,
// or -1 when the window is too large for the index (walk the whole list).
int lr_idxquery(short wxl, short wxu, short wyl, short wyu);
// Sorts slots by key, last node first.
void lr_idxsort(int *slots, int n);
// Frees the index.
void lr_idxfree(void);

#endif
