// Router options of the router programs: the layer tables and grid settings
// that shape how a layout is given to the router kernel, their stored form
// (the router parameter element, class 301, kept with every layout under its
// name), their transfer into the kernel, and the kernel preparation that
// every router host makes before r_init. The interactive router and the
// batch router both link it; it knows nothing of X.
//
// What it keeps (module-level, defaults from initroutpar):
//   bsiglayers   signal layers given to the kernel (2)
//   bmaxlayers   most signal layers allowed (12)
//   bresol       resolution: 0..9 a standard grid, -1 the special grid (1)
//   bstdwidth    standard trace width, database units of 1/960 inch (12)
//   bmindist     standard minimum distance, database units (11)
//   bgriddist    routing grid pitch, database units (24)
//   bviagrid     via grid, kernel parameter 12: 0 free, 1 1/10", 2 1/20" (0)
//   btrviamax    vias per connection, kernel parameter 2 (20)
//   btrongrid    on-grid traces only, kernel parameters 23 and 24 (0)
//   btrpinct     pin contact mode, kernel parameter 30 (0)
//   bsubgrid     subgrid factor 1 or 2, kernel parameter 31 (1)
//   bgridless    gridless routing, kernel parameter 36 (0)
//   latab[100]   per layout layer {router position, direction type}: -1/-1
//                not routed; types 0 blocked, 1 horizontal, 2 vertical,
//                3 all directions
//   lbacktab[12] per router position the layout layer, -1 free
//   rp_notrouted the position trutlay answers for a layer that is not
//                routed (the interactive router -12, the batch router -5;
//                never stored nor given to the kernel)
//
// Invariants:
//   1. latab and lbacktab are inverse: latab[l].pos == p >= 0 exactly when
//      lbacktab[p] == l.
//   2. Positions in use are 0..bsiglayers-1 (ascending layer order after
//      initlaytab and rebuildlaytab, stored order after loadarpar).
//
// Router parameter element (class 301, named like the layout), a stream of
// integer tags with their values:
//   tag  values
//   1    int bresol, double bmindist, double bstdwidth; with bresol < 0
//        also double bgriddist
//   2    int bviagrid
//   3    pairs (int layout layer, int direction type) of every layer with a
//        type >= 0 in ascending layer order, ended by int -1
//   4    int btrviamax, int btrongrid, int btrpinct
//   5    int bsubgrid
//   6    int bgridless
//   0    end
// Doubles are the database's 4-byte reals. The writer writes the tags in
// the order 1, 2, 3, 4, 5, 6, 0. The reader accepts any order, takes the
// end of the values as tag 0, reads and skips tag 3 pairs beyond
// bmaxlayers, and refuses an element with a value out of range (tag above
// 6, resolution outside -1..9, a length that is not a positive number below
// 100 inch, a layer outside 0..99 or twice, a direction outside 0..3, a
// switch outside its values, a via limit outside the kernel's bounds) with
// database status 8 and every option left as it was.
#ifndef ROUTERPROG_RPARAM_RPARAM_H
#define ROUTERPROG_RPARAM_RPARAM_H

#define RP_NLAYERS 100          // layout signal layers
#define RP_MAXPOS 12            // router positions
#define RP_NRESOL 10            // standard resolutions
#define RP_UNIT (1.0 / 960.0)   // database unit in inch, the kernel's caller unit
#define RP_DRILLMARK 37.795275590551185   // drill value of a pad stack with holes

struct rp_layrow {
    int pos;                    // router position, -1 not routed
    int dir;                    // direction type, -1 not routed
};

extern int bsiglayers, bmaxlayers, bresol;
extern double bstdwidth, bmindist, bgriddist;
extern int bviagrid, btrviamax, btrongrid, btrpinct, bsubgrid, bgridless;
extern rp_layrow latab[RP_NLAYERS];
extern int lbacktab[RP_MAXPOS];
extern int rp_notrouted;

// Standard resolution rows: grid pitch, width and minimum distance in
// database units.
struct rp_resrow {
    double grid, width, mindist;
};
extern const rp_resrow rp_restab[RP_NRESOL];

// Every option back to its default and the layer tables cleared (not given
// to the kernel).
void initroutpar();

// The layer tables for n layers: layers 0..n-1 at positions 0..n-1,
// directions 1, 2, 1, ...; each given to the kernel (r_setlayat). 0, or -1
// after a kernel failure (r_errstat), the tables then set as far as given.
int initlaytab(int n);
// Layout layer to router position: negative codes unchanged, a layer above
// 99 or not routed rp_notrouted.
int trutlay(int layer);
// Router position to layout layer: negative unchanged, above 11 -1.
int tsiglay(int pos);
// The grid pitch of the current resolution (bgriddist for the special grid).
double lookupgriddist();
// Rebuilds the positions from the direction types in latab: every layer with
// a type >= 0 gets the next position in ascending layer order, given to the
// kernel. 0; 1 more layers than bmaxlayers, 2 fewer than two (both: the
// table is reset to two layers); -1 kernel failure.
int rebuildlaytab();

// The element: 0, or -1 with d_errstat. A missing element is no error (0,
// options unchanged). A refused element (d_errstat 8) changes nothing; a
// kernel failure while its layer directions are given is status 8 too.
int loadarpar(const char *file, const char *name);
int savearpar(const char *file, const char *name);
// The options into the kernel: parameters 12, 2, 23, 24, 30, 31, 36, then
// distance 4 (the special grid, in inch). 0, or -1 with r_errstat.
int setintarpar();

// Kernel preparation before r_init: parameter 21 = 1, 29 = 0, a new
// temporary swap file name (rp_swapname) set as name 1. 0; -1 kernel
// failure (r_errstat); -2 the temporary name failed (d_errstat).
extern char *rp_swapname;
int preprouter();
// Releases the swap file name: 0, or -1 with d_errstat.
int rp_freeswap();

// After a failing kernel table call the kernel is in its error state: this
// ends it (r_term also outside a run), so that the next run starts clean,
// keeping r_errstat and r_interr for the report; rp_onterm, when set, then
// tells the host that its kernel run has ended.
void rp_clearkernerr();
extern void (*rp_onterm)();

#endif
