// Figure-list scan: the one walker that hands the primitives of an item
// (polygons, paths, texts, drill holes) to its callers in plan coordinates.
// It descends through references into macros, keeping a stack of placement
// transforms `rstack`; it tracks the net context of pins and vias and the
// connectivity level slot of every copper piece.
//
// Placement of a level: a point p of the macro entered at that level maps to
// T + R(angle) M(mirror) (p - O), T the translation, O the macro origin, M
// negating y when mirrored. Angles of class 0..3 (within 0.0001 rad of a
// quarter turn) are applied by exchanging and negating coordinates; only
// class -1 uses sine and cosine.
//
// Nesting: a callback may start another scan. The inner scan's first level
// is not composed with the outer levels (`scinirstkcnt` marks where the
// running scan's own levels begin), and at its end the stack is back at the
// outer scan's state. All running scans share the 20 levels.
//
// Invariants:
//   1. Between scans the stack is empty (rstkcnt 0, scinirstkcnt 0).
//   2. Every exit of l_scanflist, l_scanpool and l_tfrectbound restores
//      rstkcnt and scinirstkcnt to their values at entry; a scan also gives
//      back scpoolidx and screfpidx, so that a callback that started an
//      inner scan still sees its own entry.
//   3. Point arrays handed to callbacks live in the buffer of the level that
//      transformed them (up to LAY_SCANPTS points) or in a heap copy that is
//      freed right after the callback; callbacks must not keep them.
#ifndef LAYOUT_LAYSCAN_H
#define LAYOUT_LAYSCAN_H

#include "layout/laykern.h"

#define LAY_MAXSCAN 20          // transform stack levels of all scans
#define LAY_SCANPTS 10          // points transformed without allocation

struct lay_scan_level {
    double tx, ty;              // plan position of the placement origin
    double ox, oy;              // origin of the macro entered here, 0 until
                                // its header is reached
    double angle;               // accumulated rotation, not normalised
    const char *refname;        // name of the named reference, null
    int angclass;               // 0..3 quarter turns, -1 other
    int layoff;                 // accumulated layer offset
    int flag;                   // level flag, inherited by nested levels
    int cont;                   // pool index where the walk resumes, -1
    int nameplc;                // first name-text placement, -1
    int mirror;                 // 0 or 1, accumulated
    int partref;                // named reference of the part walked, -1
};

extern lay_scan_level rstack[LAY_MAXSCAN];
extern int rstkcnt;             // levels in use
extern int scinirstkcnt;        // rstkcnt when the innermost scan started
extern int scpoolidx;           // entry being visited, -1
extern int screfpidx;           // reference through which the macro being
                                // entered was reached, -1
// The window that l_macinrange tests against (database units).
extern double scanrlx, scanrly, scanrux, scanruy;

// Callbacks. The level slot pointer is null when the piece has no slot. The
// macro callback's netlist record is the netlist part at a part's header,
// the netlist pin (or the static pin record) at a padstack's header, else
// null. Results: macro 0 skip the content, 1 walk it and set the level flag,
// 2 walk it, anything else aborts; primitives 0 continue, anything else
// aborts; layer filter 0 skip the primitive; pin filter 0 pass the pin over,
// 1 enter it, anything else aborts.
typedef int (*lay_maccb)(lay_macro_header *mac, int idx, int flag, const char *refname,
                         void *netrec, int *slot);
typedef int (*lay_polycb)(lay_poly_rec *rec, lay_poly_point *pts, int layer, int flag,
                          int net, int *slot);
typedef int (*lay_pathcb)(lay_path_rec *rec, lay_poly_point *pts, int layer, int flag,
                          int *slot);
typedef int (*lay_textcb)(lay_text_rec *rec, double x, double y, double angle, int mirror,
                          int layer, double size, const char *text, int flag);
typedef int (*lay_drillcb)(lay_drill_rec *rec, double x, double y, int flag, int net,
                           int *slot);
typedef int (*lay_layfilter)(int layer);
typedef int (*lay_pinfilter)(int *slot);

// Empty stack, no entry visited. Part of l_initlay through l_hookscan.
void li_initscan(void);
// Puts li_initscan into the kernel hooks (l_hooks.initscan).
void l_hookscan(void);

// Walks the item of `node` placed at (x, y) rotated by `angle` (no level of
// its own when all three are 0). topflag sets the level flag of the first
// level; netflag asks for the net context of pins. Any callback may be null.
// 0 when the walk ended; -1 on stack overflow, out of memory or a callback
// that aborted.
int l_scanflist(lay_figure_node *node, double x, double y, double angle, int topflag,
                int netflag, lay_maccb maccb, lay_polycb polycb, lay_pathcb pathcb,
                lay_textcb textcb, lay_drillcb drillcb, lay_layfilter layfilter,
                lay_pinfilter pinfilter);
// The same for a pool entry outside the figure list (no level slots).
int l_scanpool(int idx, double x, double y, double angle, int topflag, int netflag,
               lay_maccb maccb, lay_polycb polycb, lay_pathcb pathcb, lay_textcb textcb,
               lay_drillcb drillcb, lay_layfilter layfilter, lay_pinfilter pinfilter);

// The internal form of the scan: the same callbacks with the caller's context
// pointer first, so that a module's work state reaches its callbacks without
// file-scope variables. A null member is an absent callback. l_scanflist and
// l_scanpool are this scan with their callbacks as the context.
struct lay_scancbs {
    void *ctx;
    int (*mac)(void *ctx, lay_macro_header *mac, int idx, int flag, const char *refname,
               void *netrec, int *slot);
    int (*poly)(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int layer, int flag,
                int net, int *slot);
    int (*path)(void *ctx, lay_path_rec *rec, lay_poly_point *pts, int layer, int flag,
                int *slot);
    int (*text)(void *ctx, lay_text_rec *rec, double x, double y, double angle, int mirror,
                int layer, double size, const char *text, int flag);
    int (*drill)(void *ctx, lay_drill_rec *rec, double x, double y, int flag, int net,
                 int *slot);
    int (*layfilter)(void *ctx, int layer);
    int (*pinfilter)(void *ctx, int *slot);
};

int li_scanflistc(lay_figure_node *node, double x, double y, double angle, int topflag,
                  int netflag, const lay_scancbs *cbs);
int li_scanpoolc(int idx, double x, double y, double angle, int topflag, int netflag,
                 const lay_scancbs *cbs);

// Queries of the top level, for callbacks. All 0 (or unchanged) with an
// empty stack.
void l_maccoords(double *x, double *y, double *angle, int *mirror, int *layoff);
int l_macangclass(void);
int l_getscpoolidx(void);
int l_getscrefpidx(void);
int l_getscpartrpidx(void);     // -1 unless the running scan has a level
int l_transfcoord(double x, double y, double *ox, double *oy);

// Transforms n points by the top level: 0 and *out the level's buffer (n up
// to LAY_SCANPTS) or, with an empty stack, the input itself; 1 and a heap
// block the caller frees; -1 out of memory. A mirrored level reverses the
// order so that polygons keep their orientation.
int transfpointl(lay_poly_point **out, lay_poly_point *pts, int n);

// Layer code in plan terms under the top level.
int transflay(int layer);

// Box of the box (lx, ly)-(ux, uy) of a macro with origin (ox, oy) placed at
// (x, y) with the angle, mirror and layer offset. 0, or -1 when no level is
// free.
int l_tfrectbound(double x, double y, double angle, int mirror, int layoff, double ox,
                  double oy, double lx, double ly, double ux, double uy, double *rlx,
                  double *rly, double *rux, double *ruy);

// Macro box against the scan window: 0 outside, 1 inside (borders count), 2
// partly inside or undecided (the top level's angle is no quarter turn).
int l_macinrange(double lx, double ly, double ux, double uy);

#endif
