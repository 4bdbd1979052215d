// Capture model index types of the User Language: how programs running in
// the schematic editor enumerate the loaded element (forall over C_FIGURE,
// C_CONSEG, C_CNET, ... and the nested "of" forms) and read the members of
// each element, through the interpreter's index-access set (ul_idxfcts).
//
// Index values: for the pool-based types the slot of the element; for
// C_CNET, C_LEVEL, C_POOL, KVBPARAM and GLOBALVAR the position in their
// table; for C_CONSEG a flat segment number (the segments of every current
// connection line counted in figure list order); for the inner types
// C_ATTRIBUTE, C_POINT and the C_CNET of a C_LEVEL a position inside the
// outer element. -1 is none.
//
// Values cross in User Language units: metres (database units times
// CAP_UL_DSU2M; wire coordinates, node boxes and bus tap positions in 0.1
// mm first times CAP_DSU01), radians, text sizes as the text height.
//
// Module state:
//   cache_felp  the figure node reached by the last figure-list step, so
//               that the next step of a forall continues from it instead of
//               searching the list; a start step clears it.
//   scanpolyp, scanpolypl  the polygon whose scan callback runs and its
//               points in plan coordinates, so that its C_POINT members read
//               what the callback sees; null otherwise.
//
// Invariants:
//   1. An index value is followed only when it names a live slot of its
//      type (for figure-list types, one whose node is current); any other
//      leaves the member as it was (an index member -1).
//   2. cache_felp is used only after checking that it is current and holds
//      the slot asked for; nodes never move, so a stale pointer is safe to
//      test.
#ifndef SCHEMATIC_ULFCT_ULFCTCAPIDX_H
#define SCHEMATIC_ULFCT_ULFCTCAPIDX_H

#include "schematic/capkern.h"
#include "ulang/ulfct.h"

namespace schematic {

#define CAP_UL_M2DSU 37795.27559055118          // database units per metre
#define CAP_UL_DSU2M 0.000026458333333333334    // metres per database unit

// Index type numbers of the capture model (with the two shared ones).
#define CAP_IX_KVBPARAM 0
#define CAP_IX_ATTRIBUTE 1
#define CAP_IX_BUSTAP 2
#define CAP_IX_CNET 3
#define CAP_IX_CONBASE 4
#define CAP_IX_CONSEG 5
#define CAP_IX_FIGURE 6
#define CAP_IX_INIREF 7
#define CAP_IX_LEVEL 8
#define CAP_IX_MACRO 9
#define CAP_IX_NREF 10
#define CAP_IX_POINT 11
#define CAP_IX_POLY 12
#define CAP_IX_POOL 13
#define CAP_IX_REFTEXT 14
#define CAP_IX_TEXT 15
#define CAP_IX_UREF 16
#define CAP_IX_GLOBALVAR 17

extern cap_figure_node *cache_felp;
// The polygon whose points a scan callback is reading and those points
// transformed (kept by the cap_ scan functions, ulfctcap.h).
extern cap_polygon *scanpolyp;
extern lay_poly_point *scanpolypl;

// ---- Index access (the schematic editor's ul_idxfcts; ctx unused) ----------

int cap_castoiv(void *ctx, int ot, int oi, int tt, int v, int *res);
int cap_getidx(void *ctx, int t, int cursor, int *res);
int cap_getidxof(void *ctx, int ot, int oi, int it, int cursor, int *res);
int cap_loadiv(void *ctx, int t, int i, int member, ul_value *v);
int cap_loadoiv(void *ctx, int ot, int oi, int it, int ii, int member, ul_value *v);

// Clears the module state (tests, a new interpreter run).
void cap_idxreset(void);

// The current figure node of slot idx (the cached node first), null when
// none.
cap_figure_node *cap_pooltofig(int idx);
// 0 when idx is a live slot of the pool type of index type t, else 1.
int chkpoolidx(int idx, int t);
// Pool type of index type t, -1 for the types that are no pool entries.
int idxtopooltyp(int t);
// Rows of the editor's parameter table (before its end mark).
int idx_kvbparamcnt(void);
// The connection line holding bus tap slot tap: its slot, and in *base the
// number of segments of the lines before it in the figure list; -1 when no
// current line holds the tap.
int flatscantapcon(int tap, int *base);
// Line node and segment index of flat segment number flat: the node, null
// when there is no such segment.
cap_figure_node *cap_flatseg(int flat, int *segidx);

} // namespace schematic

#endif
