// Work state of the design rule check shared by the element check
// (laydrc.cpp) and the compare cases (laydrcmp.cpp). Valid while one
// element check runs; see laydrc.h.
#ifndef LAYOUT_LAYDRC_INT_H
#define LAYOUT_LAYDRC_INT_H

#include "layout/laydrc.h"
#include "layout/layfigidx.h"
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

// Candidate index of the figure list, kept from one check to the next; the
// check uses relevel of its slots as its marks (laydrc.cpp).
extern lay_figidx lr_idx;

#endif
