// User Language layout functions: the system functions lay_* (numbers 339
// to 376) through which User Language programs of the layout programs read
// the loaded layout element, and the layout set of index-access functions
// through which they read its records (index types L_ALTPLNAME .. L_UREF,
// KVBPARAM and GLOBALVAR).
//
// Values cross in User Language units: metres (database units times
// LAY_UL_DSU2M) and radians; text sizes as the text height (stored size
// times 96).
//
// Module state:
//   scanpolyp/scanpolypl, scanpathp/scanpathpl  the polygon (path) whose
//            callback runs and its points in plan coordinates, so that its
//            L_POINT members read what the callback sees; null otherwise.
//   cache_felp  the figure node reached by the last figure-list step, so
//            that forall over figure nodes steps without searching.
//   the count of scans whose callbacks run, and the macro headers that the
//            running program loaded (lay_macload) and may release.
//
// Invariants:
//   1. While a scan callback runs, nothing that purges the pool or opens an
//      undo step runs: lay_macload, lay_macrelease and the rule attach and
//      detach functions are refused (their failure result).
//   2. lay_macrelease gives back only a count that lay_macload took for the
//      same program run; counts still held when the run ends stay held.
//   3. An index value is followed only when it names a live pool entry of
//      its type (and, for figure nodes, a node of the current figure list);
//      any other leaves the member unfilled.
#ifndef LAYOUT_ULFCT_ULFCTLAY_H
#define LAYOUT_ULFCT_ULFCTLAY_H

#include "layout/laykern.h"
#include "layout/laysetup.h"
#include "ulang/ulfct.h"

#define LAY_UL_M2DSU 37795.27559055118          // database units per metre
#define LAY_UL_DSU2M 0.000026458333333333334    // metres per database unit

// Index type numbers of the layout set.
#define LAY_IX_KVBPARAM 0
#define LAY_IX_GLOBALVAR 17
#define LAY_IX_ALTPLNAME 35
#define LAY_IX_ATTRIBUTE 36
#define LAY_IX_CNET 37
#define LAY_IX_CONCHANGE 38
#define LAY_IX_CPART 39
#define LAY_IX_CPIN 40
#define LAY_IX_DRILL 41
#define LAY_IX_FIGURE 42
#define LAY_IX_INIREF 43
#define LAY_IX_LEVEL 44
#define LAY_IX_LINE 45
#define LAY_IX_MACRO 46
#define LAY_IX_NREF 47
#define LAY_IX_POINT 48
#define LAY_IX_POLY 49
#define LAY_IX_POOL 50
#define LAY_IX_POWLAYER 51
#define LAY_IX_REFTEXT 52
#define LAY_IX_TEXT 53
#define LAY_IX_UREF 54

// Scans of lay_ functions whose callbacks are running (nesting counts):
// above 0, every function that purges the pool, opens an undo step or
// creates, deletes or copies figure elements refuses, so that the list a
// running scan walks does not change under it.
extern int lay_ulscanbusy;

// The editor's parameter table (the program's modparsetfld) that index type
// KVBPARAM reads; the program sets it. Null: no rows.
extern const ls_param_field *lay_ulparfld;

extern lay_poly_rec *scanpolyp;
extern lay_poly_point *scanpolypl;
extern lay_path_rec *scanpathp;
extern lay_poly_point *scanpathpl;
extern lay_figure_node *cache_felp;

// Enters the lay_* functions (for the interpreter's caller type) and
// installs the layout set of index-access functions; the host calls it
// after uli_init and uli_regcommon. Resets the module state. 0 or -1.
int lay_ulinit(void);

// ---- Index access (the layout set of ul_idxfcts; ctx unused) ----------------

int lay_castoiv(void *ctx, int ot, int oi, int tt, int v, int *res);
int lay_getidx(void *ctx, int t, int cursor, int *res);
int lay_getidxof(void *ctx, int ot, int oi, int it, int cursor, int *res);
int lay_loadiv(void *ctx, int t, int i, int member, ul_value *v);
int lay_loadoiv(void *ctx, int ot, int oi, int it, int ii, int member, ul_value *v);

// The figure node of the current figure list whose item is pool index idx
// (the cached node first), null when none.
lay_figure_node *lay_pooltofig(int idx);
// 1 when idx is outside the pool, its entry is free or not of the pool
// type of index type t; else 0.
int chkpoolidx(int idx, int t);
// Pool type of index type t, -1 for the types that are no pool entries.
int idxtopooltyp(int t);
// Part index and pin position of the plain pin number n: 0, or -1 when n
// is below 0 or beyond the last pin.
int pinabstorel(int n, int *part, int *pos);
// Rows of the parameter table (up to the first with a negative type).
int idx_kvbparamcnt(void);

#endif
