// Placement kernel, inside: the records, the kernel lists, the run state and
// the error raisers shared by the interface (aplcintf.cpp), the placement
// (aplcplace.cpp), the optimisation (aplcswap.cpp) and the pointer lists
// (aplcmem.cpp). All lengths are internal units (1/960 inch).
//
// Pointer lists: every kernel list is an array of element pointers with a
// count and a descriptor. Elements are allocated in blocks of `step`, zeroed;
// an element keeps its address for the life of the list; the index of an
// element in the pointer array is its identity in every link below.
//
// Invariants:
//   1. A part's pins are chained through plc_pin.next from plc_part.firstpin,
//      pincount long; every pin's part names the part whose chain holds it.
//   2. An occupied box is in use (link -2) or on the free chain from
//      av_exfree; a placed part (flag 1) that got its box from the kernel
//      names it in exbox, and the box names the part back.
//   3. Pin current slots form a permutation of 0..pins-1; so do initial
//      slots; the output settles them pairwise.
//   4. av_netpin holds, per net, exactly the pins whose net is that net;
//      plc_pin.netpos is the pin's index there.
#ifndef ROUTERPROG_APLC_INT_H
#define ROUTERPROG_APLC_INT_H

#include <stddef.h>

#include "layout/geometry/polycalc.h"
#include "routerprog/aplc.h"

namespace routerprog {

// Part state flags.
#define PF_PLACED 1
#define PF_HANDLED 2            // clustered, or handled by area placement
#define PF_CONFLICT 4           // entered placed, overlapping an area
#define PF_NOPLACE 8            // found no place

#define A_EPS 0.01              // coordinates within this are equal

struct plc_part {
    double x, y, angle;         // origin, radians
    double w, h;                // unrotated box, widened by the expansion
    double l, b;                // origin offset from the box's left, bottom
    double cx, cy;              // box centre at the current placement
    int mirror, mask, fixed;
    int id, macro, swapclass;
    int firstpin, pclass, pincount;
    int exbox;                  // occupied box, -1 none
    unsigned char flags;        // PF_*
};

struct plc_pin {
    double dx, dy;              // offset in the unrotated, unmirrored frame
    int pinnum;
    int slot, islot;            // current and initial slot
    int net;                    // index of av_lnetl, -1 none
    int part;                   // index of av_lpartl
    int s[5];                   // swap values s1..s5
    int next;                   // next pin of the part, -1 ends
    int netpos;                 // index in av_netpin[net]
};

struct plc_net {
    double x1, y1, x2, y2;      // box of the net's placed pins
    int netnum;                 // host's net number
    unsigned char nclass;       // 0 global, 1 two parts, 2 other
    unsigned char valid;        // box holds at least one pin
    unsigned char dirty;        // pins moved since the last length sum
};

struct plc_farea {
    int mask, npoints;
    lay_poly_point *points;     // m_malloc'd
    double x1, y1, x2, y2;      // box of the points
};

struct plc_exbox {
    double x1, y1, x2, y2;
    int part;
    int link;                   // -2 in use, else next free box or -1
    unsigned char mask;         // part's mask, bits 0 and 1 exchanged when mirrored
    unsigned char conflict;
};

struct plc_range {
    double x1, y1, x2, y2;
    int valid;
};

struct plc_cluster {
    int main;                   // part index
    int first, end;             // member list range [first, end)
    int placed, hastwopin;
};

// Descriptor of a pointer list.
struct au_ptrldesc {
    void **blocks;
    int blockn, blockcap;
    int ptrcap;                 // pointers the array holds
    int lastfirst;              // index of the first element of the last block
};

// A kernel list: pointers, count, descriptor.
template <class T>
struct au_list {
    T **l = nullptr;
    int n = 0;
    au_ptrldesc d = {};
};

// Appends one zeroed element (of elsize bytes, blocks of step); status 1 on
// failure.
void *au_mc_alcptrlelem(void ***list, int *count, au_ptrldesc *d, size_t elsize, int step);
// Frees every block, the block list and the pointer array; count 0.
void au_mc_relptrl(void ***list, int *count, au_ptrldesc *d);

template <class T>
T *au_add(au_list<T> &lst, int step, size_t elsize = sizeof(T))
{
    return static_cast<T *>(au_mc_alcptrlelem(reinterpret_cast<void ***>(&lst.l), &lst.n,
                                              &lst.d, elsize, step));
}
template <class T>
void au_rel(au_list<T> &lst)
{
    au_mc_relptrl(reinterpret_cast<void ***>(&lst.l), &lst.n, &lst.d);
}

// Block steps of the lists.
#define AU_PARTSTEP 10
#define AU_PINSTEP 20
#define AU_NETSTEP 20
#define AU_AREASTEP 20
#define AU_BOXSTEP 16
#define AU_RANGESTEP 16
#define AU_CLUSTERSTEP 10
#define AU_MEMBERSTEP 10
#define AU_ROWSTEP 20

// The exception that ends an entry point; the status is already set.
struct a_fatal {};

// Raisers: set the status (and the error state) and end the entry point.
[[noreturn]] void ai_sizeerr(void);
[[noreturn]] void ai_interr(int n);
[[noreturn]] void ai_extferr(void);
[[noreturn]] void ai_raise(int status);

// Parameters (integer table, then distances in caller units).
extern int av_passcount, av_partswapen, av_pgswapen, av_gridmode, av_mirrmode, av_rotmode,
    av_retrycount;
extern double av_gridx, av_gridy, av_expandval, av_partorder, av_segfit;

extern double coordintf, av_coouttf;

// Kernel lists.
extern au_list<plc_part> av_lpartl;
extern au_list<plc_pin> av_lpinl;
extern au_list<plc_net> av_lnetl;
extern au_list<plc_farea> av_fareal;
extern au_list<plc_exbox> av_exboxl;
extern au_list<plc_range> av_rangel;
extern au_list<plc_cluster> av_clusterl;
extern au_list<int> av_memberl;
extern au_list<int> av_pcmat;   // pin count matrix rows: one int per net
extern au_list<int> av_cmat;    // part connection matrix rows: one int per part

extern int av_exfree;           // head of the free box chain, -1 none
extern int av_exused;           // boxes in use
extern double av_pllx, av_plly, av_plux, av_pluy;  // extent of the occupied boxes

// Board outline: points and distance table; none when av_outn is 0.
extern lay_poly_point *av_outl;
extern int av_outn;
extern pdist_table av_outdist;

// Derived data built once per kernel life (at the first run that needs it).
extern int av_partsprep;        // part data prepared (boxes widened, matrices)
extern int av_clustersmade;
extern int av_netidx;           // per-net pin lists built
extern int **av_netpin;         // per net: its pins
extern int *av_netpinn;         // per net: their count

// Host callbacks through the registered table.
int ao_curstat(int kind, int total, int current, int passes, int pass);
void ao_drawbox(const plc_exbox *b, int mode);
int ao_stop(void);
void ao_outlay(void);

// A part's layer mask with the bottom and top bits exchanged when mirrored.
inline unsigned char ak_sidemask(int mask, int mirror)
{
    if (mirror)
        mask = (mask & ~3) | ((mask & 1) << 1) | ((mask & 2) >> 1);
    return static_cast<unsigned char>(mask);
}

// Enlarges a box with a valid flag (net boxes, pin ranges) to hold a point.
template <class B>
void ak_boxadd(B *b, double x, double y)
{
    if (!b->valid) {
        b->x1 = b->x2 = x;
        b->y1 = b->y2 = y;
        b->valid = 1;
    } else {
        b->x1 = x < b->x1 ? x : b->x1;
        b->y1 = y < b->y1 ? y : b->y1;
        b->x2 = x > b->x2 ? x : b->x2;
        b->y2 = y > b->y2 ? y : b->y2;
    }
}

// Pin position at the part's current placement.
void ak_pinpos(const plc_pin *pin, double *x, double *y);
// Rotates (dx, dy) by an angle, quarter turns exactly.
void ak_turn(double ang, double *dx, double *dy);

// Placement run (mode 0 full, 1 cluster, 2 area), start point in internal
// units; returns the number of parts that found no place.
int ak_initplc(int mode, double x, double y);
// Optimisation passes.
void ak_optallswap(int passes);

// Net length: incremental 0 recomputes every net, 1 only the dirty ones.
double ak_plcnetdist(int incremental);
// Exchanges the net and current slot of two pins, marking the nets dirty.
void ak_exchpins(int i, int j);
// Exchanges pin i with pin j, or their gates or gate groups, when their
// swap values allow it; true when anything was exchanged.
bool ak_swapgrpgatepin(int i, int j);
// Builds the per-net pin lists (once).
void ak_buildnetidx(void);

// Frees every kernel list and the run's working memory.
void ak_release(void);
void ak_freeswapwork(void);
void ak_freeplcwork(void);

} // namespace routerprog

#endif
