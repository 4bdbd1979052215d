// Router kernel, inside: the error frame, the kernel state shared by its
// modules, the records of the board and the growable lists they live in.
//
// Error frame: a deep fault raises rk_fault through one of the ri_ raisers,
// which first set r_errstat (and r_interr) and the error state. Every entry
// point that arms a frame catches it (rk_frame) and returns -1; the memory
// hooks catch it themselves and return null. Host callbacks are called
// through ri_ wrappers that never let the fault pass through the host's
// frame: the host returns, then the wrapper raises.
//
// Lengths inside are in 1/4800 inch (internal units). Grid cell (x, y) has its
// centre at (x * rv_resol, y * rv_resol) in matrix coordinates; a caller
// coordinate c becomes c * coordintf + rv_plxoff (rv_plyoff).
//
// Lists: a contiguous list is (pointer, count, capacity) and may move when it
// grows; a pointer list is (pointer array, count, descriptor), whose elements
// sit in blocks that never move, so their addresses stay valid. Records refer
// to each other by list index, -1 for none.
#ifndef ROUTER_RKERN_INT_H
#define ROUTER_RKERN_INT_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#include "layout/geometry/polycalc.h"
#include "router/rkern.h"

// Everything inside the kernel lives in this namespace; the entry points, the
// status globals and the host interface of rkern.h stay global.
namespace router {

// ---------------------------------------------------------------------------
// Error frame

struct rk_fault {};

[[noreturn]] void ri_sizeerr(void);        // status 1
[[noreturn]] void ri_swaperr(void);        // status 6
[[noreturn]] void ri_interr(int n);        // status 5, r_interr = n
[[noreturn]] void ri_extferr(void);        // status 7
[[noreturn]] void ri_fail(int status);     // any status of an entry point check

// Sets the error state and the status (every failure passes here).
void seterr(int status);

extern int callseq;

// Runs the body of an entry point inside the error frame. A failure leaves
// the call level where it was before the call.
template <class F> int rk_frame(F body)
{
    int level = callseq;
    try {
        return body();
    } catch (const rk_fault &) {
        callseq = level;
        return -1;
    }
}

// Level check: raises status 2 or 4, or runs the closing steps of the levels
// left behind and makes `level` current.
void checkseq(int level, int stay, int lowest);
// Range check: raises status 3 unless lo <= v <= hi.
void checkrange(int v, int lo, int hi);

extern int callseq;         // current call level 0..8
extern int errflag;         // sticky error state
extern int memsubact;       // 1 while a memory hook call is under way

// Installs (1) or removes (0) the kernel's memory hooks.
void rk_installhooks(int on);

// Host callbacks (status 7 on failure or when no host is registered).
void ri_curstat(int cons, int routed, int bestrouted, int pins, int vias, int deepestrip,
                int netorcode, int channelorphase, int vialimit, int riplevel, int swaps);
int ri_stoproute(void);     // 0..3
void ri_stclear(int store);
void ri_stterm(void);
void ri_stfpoint(int net, int pathid, int dispmode, int layer, double width, int fixed,
                 double x, double y, int kind);
void ri_stnpoint(double x, double y, int kind);
void ri_stlpoint(void);
void ri_stvia(int net, int viaid, int dispmode, int padstack, int fixed, double x, double y);
void ri_stpinswap(int part1, int pin1, int part2, int pin2);
void ri_stpower(int net, int player, int connected, double radius, double x, double y);
void ri_stspoly(int count, int dispmode, int layer, int type);
void ri_stppoly(double x, double y, int kind);
void ri_stlpoly(void);

// ---------------------------------------------------------------------------
// Parameters (table functions) and grid state

extern int rv_optcount, rv_optchar, rv_maxviacnt, rv_viadelay, rv_channeldly, rv_crossdly,
    rv_dirchgdly, rv_packdly, rv_statdly, rv_maxrocon, rv_maxrolevel, rv_maxroret,
    rv_viagridx, rv_busstrdly, rv_rrarea1dly, rv_rrarea2dly, rv_skippdly, rv_cleanrout,
    rv_cleanopt, rv_powvctunr, rv_autosave, rv_cornercon, rv_unroutsort, rv_mitrmode,
    rv_exorimode, rv_stdlaydly, rv_buslaydly, rv_wavelimoff, rv_grlessviachk, rv_errmode,
    rv_pinentmode, rv_reqsubgr, rv_offgriddly, rv_busmode, rv_smdviapass, rv_pgswapmode,
    rv_reqgrlessm, rv_incoutmode, rv_prefgrid, rv_aprefgrdly;
// Distances, internal units.
extern double rv_borderdist, rv_dhtrapdist, rv_disoldist, rv_powplrunlen, rv_reqspecgrid;
extern int rv_layat[R_MAXLAYERS];
extern char swapfname[R_MAXFNAME + 1];
// Loads the defaults of the four tables once per process.
void initrutpars(void);
// Back to the process start state: tables not loaded, level 0, no error, no
// host, no hook (tests).
void r_resetkernel(void);

// Grid (fixed by r_init).
extern int rv_residx, rv_subgrid, rv_grlessmode, rv_resol;
extern double rv_parcorf, coordintf, rv_coouttf;
extern double rv_plxoff, rv_plyoff, rv_viaxoff, rv_viayoff;
extern double rv_minisdist, rv_stdpwidth, rv_minpindist, rv_mingrdist;
extern int rv_siglays, rv_playern, rv_playerl[R_MAXPLAYERS], rv_fulldisp;
extern int rv_scrinit;      // the host display has been built in this run
extern int rv_rtready;      // routed counts and pin guards are set in this run
// Board (fixed by r_border).
extern int rv_xsize, rv_ysize, rv_vgrxoff, rv_vgryoff;
extern int rv_dotsperblk;      // dots per queue block (ru_alcstmem)

extern const int restab[10], plcofftab[10], viaofftab[10];

// ---------------------------------------------------------------------------
// Memory blocks and lists

void *ru_mc_dim(size_t len);                 // size error when memory runs out
void ru_mc_relblk(void *p);                  // null allowed
void *ru_mc_redim(void *p, size_t len);      // min(old, new) bytes kept

// A scratch block of one function, released on every way out.
struct rk_scratch {
    void *p;
    explicit rk_scratch(size_t len) : p(ru_mc_dim(len)) {}
    ~rk_scratch() { ru_mc_relblk(p); }
    rk_scratch(const rk_scratch &) = delete;
    rk_scratch &operator=(const rk_scratch &) = delete;
};

// Contiguous list: appends one element (zeroed) and returns its address.
template <class T> T *ru_mc_alclistelem(T *&list, int &n, int &cap, int step)
{
    if (n >= cap) {
        list = static_cast<T *>(ru_mc_redim(list, sizeof(T) * (size_t)(cap + step)));
        cap += step;
    }
    T *e = &list[n++];
    *e = T{};
    return e;
}
// Shrinks the allocation to n elements (nothing for 0 or when exact).
template <class T> void ru_mc_trmlist(T *&list, int n, int &cap)
{
    if (n == 0 || n == cap)
        return;
    list = static_cast<T *>(ru_mc_redim(list, sizeof(T) * (size_t)n));
    cap = n;
}
// Releases the list and zeroes it.
template <class T> void ru_mc_rellist(T *&list, int &n, int &cap)
{
    ru_mc_relblk(list);
    list = nullptr;
    n = cap = 0;
}

// Descriptor of a pointer list: the element blocks (grown 10 at a time), the
// pointer capacity and the index of the first element of the last block.
struct rt_ptrdesc {
    void **blocks;
    int blockn, blockcap;
    int ptrcap;
    int lastfirst;
};
void *ru_ptrl_grow(void **&ptrs, int n, rt_ptrdesc &d, size_t esize, int step);
void ru_ptrl_trim(void **&ptrs, int n, rt_ptrdesc &d, size_t esize);
void ru_ptrl_rel(void **&ptrs, int &n, rt_ptrdesc &d);

// Pointer list of records of type T.
template <class T> struct rt_plist {
    void **l;       // pointer array, each entry a T
    int n;          // count
    rt_ptrdesc d;
    T *operator[](int i) const { return static_cast<T *>(l[i]); }
};
// Appends one zeroed element; its address never changes afterwards (until
// the list is trimmed, which moves the elements of the last block).
template <class T> T *ru_mc_alcptrlelem(rt_plist<T> &pl, int step)
{
    T *e = static_cast<T *>(ru_ptrl_grow(pl.l, pl.n, pl.d, sizeof(T), step));
    pl.n++;
    *e = T{};
    return e;
}
template <class T> void ru_mc_trmptrlist(rt_plist<T> &pl)
{
    ru_ptrl_trim(pl.l, pl.n, pl.d, sizeof(T));
}
template <class T> void ru_mc_relptrl(rt_plist<T> &pl)
{
    ru_ptrl_rel(pl.l, pl.n, pl.d);
}

// ---------------------------------------------------------------------------
// Records

// Pad stack definition.
struct rt_pad_def {
    double drill;                       // -1 without drill
    double drillx, drilly;              // via centre offset
    lay_poly_point *pad[R_MAXLAYERS];   // pad polygon per layer position
    int padn[R_MAXLAYERS];              // its point count, 0 no pad
    int id;
    unsigned char alllayers;            // one polygon shared by every layer
};

// One cell of a shape, relative to the placement point's cell.
#define SD_REACH 1      // reach dot, not entered into the matrix
#define SD_CORNER 2     // pad corner dot, may be closed for pin entry
#define SD_SIDE 4       // beside a straight pad side
#define SD_HSIDE 8      // with SD_SIDE: that side runs horizontally
struct rt_shape_dot {
    int32_t dx, dy;
    uint8_t layer, flags;
};
struct rt_shape {
    int checksum;
    rt_shape_dot *dots;
    int dotn;
    int mindx, mindy, minlayer, maxdx, maxdy, maxlayer;
};
struct rt_shape_place {
    float xoff, yoff;                   // placement point inside its cell
    float rot, clear, width;
    int mirror;                         // mirror layer sum, -1 none
    int padstack, shape, mode;          // mode 0 pin, 1 via pad, 2 via route
};
struct rt_via_def {
    double cx, cy;
    int32_t cdx, cdy;
    uint8_t padlay[R_MAXLAYERS], conlay[R_MAXLAYERS];
    int padstack, shapeplc, padshape, routeshape;
    rt_shape_dot *paddots;
    int paddotn;
    rt_shape_dot *routedots;
    int routedotn, rmindx, rmindy, rmaxdx, rmaxdy;
    uint8_t partial, linked, standard;
    float boxxmin[R_MAXLAYERS], boxymin[R_MAXLAYERS], boxxmax[R_MAXLAYERS],
        boxymax[R_MAXLAYERS];
};

// Pins, fixed vias and router vias share one list.
#define PK_RVIA 0       // router via
#define PK_PIN 1
#define PK_FVIA 2       // fixed via
#define PK_FREE 127     // free slot
#define PK_DELETED 0x40 // router via due for release
struct rt_pin {
    int32_t x, y;                       // grid cell
    uint8_t layoff;                     // added to the layers of the shape dots
    uint8_t kind;
    int part, swap;                     // -1 none
    int net;                            // net class, -1 none
    int tree, owntree;
    int value;                          // via id, -1 for pins, path of a router via
    int shape;                          // shape placement
    int next;                           // next pin of the net, or next free slot
    int flags;                          // bit 0: own trace width
    uint8_t extended, anchored, outside;
};
struct rt_pinid {
    int id, pin;
};
struct rt_partpin {
    int number, pin;
};
struct rt_part {
    rt_partpin *pins;
    int pinn, pincap;
    float x, y, refx, refy, angle;
    int angclass, mirror, id, macro, netidx, fixed;
};
struct rt_swap_group {
    int pin;
    int attr[5];
    int assign[4];                      // working, output, saved, permanent
    uint8_t fixed;
};

// Net class: one per net number used anywhere.
struct rt_net_class {
    float mindist;
    int firstpin, firstpath, firstfix, firstrect, firstcop, firstspa, firstcon;
    int netnum;
    int next;                           // by descending net number
    int serial;                         // next tree serial, from 1
    uint8_t treeflag, powflag, redraw, stored;
};
#define R_NLEVELS 63                    // copper area levels
#define R_NPLEVELS (R_NLEVELS + R_MAXPLAYERS)

struct rt_connection {
    int key, priority, pin1, pin2, net, next, widthprio;
    uint8_t passmark, bus;
    uint8_t unrmark;                    // the host shows its unrouted marker
    int riplevel;                       // rip-up level, -1 not involved
};

// Display polygon of an area; kinds 0 keep-out, 1 copper, 2 outline, 4 split.
struct rt_area_poly {
    lay_poly_point *poly;
    int n;
    int cop;                            // copper area owning the polygon, -1 none
    int layer;                          // -1 all
    int kind;
    uint8_t shared;                     // the polygon belongs to the area record
};
struct rt_copper_area {
    lay_poly_point *poly;
    int n;
    int net, tree;
    int cx, cy;
    int layer;                          // -1 all
    int next;
    uint8_t planeanchor, anchored;
};
struct rt_split_area {
    lay_poly_point *poly;
    int n;
    pdist_handle *dist;
    int net, tree, player;
    int next, sibling, child;
    int bx0, by0, bx1, by1;             // cell box
    uint8_t anchored;
};
struct rt_fixed_path {
    float width;
    lay_poly_point *pts;
    int n;
    int id, net, tree, owntree, next;
    int32_t bx0, by0, bx1, by1;
    uint8_t layer, anchored;
};
struct rt_fixpath_rect {
    float centre;
    int path, seg;
    int32_t bx0, by0, bx1, by1;
    uint8_t layer, vertical;
    int next;
};
struct rt_inpoint {                  // path point buffer
    double x, y;
    int gx, gy;
    int kind;
};
struct rt_grid_point {
    int32_t x, y, kind;
};
struct rt_exist_path {
    rt_grid_point *pts;
    int n, net, layer;
};
struct rt_exist_via {
    int32_t x, y, net, viadef;
};
struct rt_pad_cell {                    // pad cell buffer entry
    int x, y, layer, flags;
};

// A queued search dot of the wave (its size sets the dots per queue block).
// Kept small: the dots waiting in the queue of a wide wave outgrow the
// caches, so every byte of the record is read and written again per dot.
// Grid coordinates fit 16 bits (the outline is at most 20,004 cells on a
// side); statacc stays below 20000 + 256 and statdly at most 50.
struct rt_search_dot {
    int16_t x, y;
    uint8_t layer, dir, vias, dflags;
    int32_t ropath, viadef;
    int16_t vx, vy;                     // cell of the last via, or the start
    uint16_t statacc;
    uint8_t statdly;
    int32_t nbmap0, nbmap1, runlen;
};
static_assert(sizeof(rt_search_dot) == 36, "the dot record grew");

// ---------------------------------------------------------------------------
// Lists of the kernel

extern rt_pad_def *rv_pindefl;
extern int rv_pindefn, rv_pindefcap;
extern rt_plist<rt_shape_place> rv_plcoff;
extern rt_plist<rt_shape> rv_shape;
extern rt_plist<rt_via_def> rv_viadef;
extern rt_plist<rt_pin> rv_pin;
extern int rv_pinfree;                  // first free pin slot, -1 none
extern rt_pinid *pinidl;
extern int pinidn, pinidcap;
extern rt_plist<rt_part> rv_part;
extern rt_plist<rt_swap_group> rv_pgswap;
extern rt_plist<rt_net_class> rv_lec;
extern int rv_lecmin;                   // first net class by descending number
extern int rv_plevell[R_NLEVELS], rv_pleveln, rv_plevec[R_NPLEVELS];
extern rt_plist<rt_connection> rv_lcon;
extern rt_plist<rt_area_poly> rv_areap;
extern rt_plist<rt_copper_area> rv_cop;
extern rt_plist<rt_split_area> rv_spa;
extern int rv_sparoot[R_MAXPLAYERS];
extern rt_plist<rt_fixed_path> rv_lfixp;
extern rt_plist<rt_fixpath_rect> rv_lcsh;
extern rt_plist<rt_exist_path> rv_expath;
extern rt_plist<rt_exist_via> rv_exvia;
extern rt_inpoint *rv_pathpl;
extern int rv_pathpn, rv_pathpcap;
extern rt_pad_cell *rv_cursl;
extern int rv_cursn, rv_curssize;

void ru_initstmlists(void);
void ru_freestmem(void);
void ru_iniswap(void);
void ru_termswap(void);

// ---------------------------------------------------------------------------
// Pins and vias

int ru_stpinvia(int x, int y, int layoff, int net, int tree, int kind, int shape, int value,
                int entry);
void alcpinpoint(int x, int y, int layer, int closed);
void ru_gpindots(int pin);
void ru_extendpin(int pin);
int ru_findpinidx(int x, int y, int layer);
void ru_incpinequc(int pin, int net);
void ru_relvia(int pin);
double ru_gfpx(int pin);
double ru_gfpy(int pin);

// ---------------------------------------------------------------------------
// Matrices and cell codes

#define RC_PAD 64           // plain pin pad; 65 plain via
#define RC_BLOCKED 80       // keep-out or junction copper
#define RC_BORDER 81
#define RC_CLOSEDPAD 82
#define RC_SHARED 83
#define RC_GUARD 84         // 84..87
#define RC_FIXPATH 88       // 88..95
#define RC_TRACE 96         // 96..127
#define RC_AREA 128         // 128..191
#define RC_WAVE 192         // 192..255
#define RC_COLBLKSIZE 16384 // bytes of one matrix block at most

// Occupied: a code in 64..191 (pads, fixed copper, guards, paths, areas).
inline int rc_occupied(unsigned c)
{
    return c >= 64 && c <= 191;
}

extern unsigned char **rv_lmat[R_MAXLAYERS];    // [layer][x] -> column of rv_ysize
extern short *rv_lstat[R_MAXLAYERS];            // [layer][tx * rv_ystsize + ty]
extern unsigned char *rv_lpurmat;               // [px * rv_ypursize + py]
extern int rv_xstsize, rv_ystsize, rv_xpursize, rv_ypursize;
extern int rv_lmalcflag;
extern int colblk, rv_nblocks;
extern int rk_cxmin, rk_cxmax, rk_cymin, rk_cymax;             // cost window
extern int rv_dswinlx, rv_dswinly, rv_dswinux, rv_dswinuy;     // wave window
extern unsigned char viactab[256], viaptab[256], nm0ctab[256], nm1ctab[256],
    subgctab[256], subghtab[256];
extern const unsigned char purgetab[32];

int ru_tpoint(int x, int y, int layer);
inline unsigned char ru_getlmat(int x, int y, int layer)
{
    assert(!ru_tpoint(x, y, layer));
    return rv_lmat[layer][x][y];
}
inline short &ru_lstat(int layer, int x, int y)
{
    return rv_lstat[layer][(x >> 4) * rv_ystsize + (y >> 4)];
}
int ru_alcstmem(void);
void ru_relstmem(void);
void ru_clrlmloadcnts(void);
void ru_psetlmat(int x, int y, int layer, int code);
void ru_pslmatarea(int x0, int y0, int layer0, int x1, int y1, int layer1, int code);
void purgemat(void);
void rk_purgecost(void);
void cleartempdim(void);
void areatempdim(int x0, int y0, int x1, int y1);
// Flags the purge tile of a cell.
inline void settempdim(int x, int y)
{
    rv_lpurmat[(x >> 5) * rv_ypursize + (y >> 5)] = 1;
}
void setcostdim(int x, int y);
void areacostdim(int x0, int y0, int x1, int y1);
void rk_clrcostdim(void);
void setdswin(int x, int y);
void areadswin(int x0, int y0, int x1, int y1);
void clrdswindow(void);
void rf_tabinit(void);

// ---------------------------------------------------------------------------
// Grid and outline (r_init, r_border beside the entry points)

// Nearest whole grid step of an internal coordinate.
int rg_nearcell(double v);

// ---------------------------------------------------------------------------
// Fixed copper, split planes and initial connectivity

#define PP_FORBID 0         // polygon kinds of rd_plcpolyelem
#define PP_COPPER 1
#define PP_BORDER 2
#define PP_FIXCOP 3
void rd_plcpolyelem(const lay_poly_point *poly, int n, int layer, int kind, int value);
void rd_fillpathseg(const lay_poly_point *pts, int n, int idx, int layer, double width,
                    double clearance);
void markfixpath(int x0, int y0, int x1, int y1, int layer);
void rd_chainspowarealist(void);
int rd_getpowspa(double x, double y, int gx, int gy, int player, int outermost);
void rd_statconcheck(void);
void rd_relbufs(void);     // the scratch polygons of the check
#define IT_PIN 0            // item kinds of updinitree
#define IT_FIXPATH 1
#define IT_COPPER 2
#define IT_SPLIT 3
#define IT_PLAYER 4
void updinitree(int kinda, int idxa, int kindb, int idxb);

// Net class of a net number, created when missing (-1 is a net of its own).
int rn_getnetclass(int netnum);

// ---------------------------------------------------------------------------
// Pad stacks, shapes, via definitions, parts and connections

// Index of the pad stack of an identifier, -1 none.
int rp_findpadstack(int id);
// Closes the polygon buffer and takes its polygon over (status 128 when it is
// invalid; `err` the internal error of any other failure).
lay_poly_point *rp_takepoly(int *n, int err);
// Shape placement of a pad stack placed with the offset inside its cell. A
// shape whose cells to examine outnumber a layer of the routing grid is
// refused with status `toobig` (the pad would be far larger than the board).
int genshape(int padstack, double xoff, double yoff, double rot, int mirror, double clear,
             double width, int mode, int toobig);
void rp_closeviadefs(void);         // closing step of the via level
extern int rv_inspartidx;           // insertion index of the last failed getpartidx
int getpartidx(int id);
int getpididx(int pinid);           // first entry of the identifier, -1 none
int findequcon(int netnum);
int fcequcon(int netnum);
void storebincon(int priority, int pin1, int pin2, int net, int serial1, int serial2);
int badpowerpin(int pin, int level);
void extpinrow(int pin);
void rn_closeconnections(void);     // closing step of the connection level
// Level check of the path input: existing paths and vias are taken at level
// 8 without a level change.
void rk_pathlevel(int fixed);

// ---------------------------------------------------------------------------
// Search dot queue
//
// 512 cost buckets used cyclically; each bucket owns a chain of blocks that
// it fills slot after slot (the highest slot of a block first), so that the
// dots of one bucket lie side by side in the order in which they are read.
// A block goes back to the free blocks when its last dot has been read.
// Insert and read are inline; taking a block and moving to the next bucket
// are not.

#define DQ_BUCKETS 512
struct rk_dotblk {
    int state;          // -1 resident (blocks are never written out)
    int next;           // next block of its chain or of the free list, -1 end
    int fill;           // slots filed so far (slot dotsperblk - 1 first)
    rt_search_dot *mem;
};
struct rk_bucket {
    int head, tail;     // blocks, -1 empty
};
struct rk_dotqueue {
    rk_bucket bucket[DQ_BUCKETS];
    int cur;            // bucket being consumed or consumed last
    int rdblk;          // block being read, -1 none
    int rdpos;          // dots of it read so far
    rk_dotblk *blk;     // block table
    int blkn, blkcap;
    int free;           // first free block, -1 none
};
extern rk_dotqueue rk_dq;
extern int rv_dbrdcnt;              // dots in the queue
extern int rv_stepcount;            // bucket chains consumed in this wave
extern int rv_stpmodcnt;            // the same modulo 13
void ru_clrdotb(void);
// A block for bucket k, whose tail block is full or missing.
void ru_dotnewblock(rk_bucket &k);
// Detaches the next filled bucket's chain for reading.
void ru_dotnextchain(void);
// A slot filed at relative cost 0..510; the caller fills all of it.
inline rt_search_dot *ru_insdotb(int cost)
{
    rk_bucket &k = rk_dq.bucket[(cost + rk_dq.cur + 1) & (DQ_BUCKETS - 1)];
    if (k.tail < 0 || rk_dq.blk[k.tail].fill == rv_dotsperblk)
        ru_dotnewblock(k);
    rk_dotblk &b = rk_dq.blk[k.tail];
    rt_search_dot *d = &b.mem[rv_dotsperblk - 1 - b.fill++];
    rv_dbrdcnt++;
    return d;
}
// The next dot in cost order. Its slot is free again: the caller copies the
// dot before it files anything.
inline rt_search_dot *ru_readdotb(void)
{
    if (rk_dq.rdblk < 0)
        ru_dotnextchain();
    rk_dotblk &b = rk_dq.blk[rk_dq.rdblk];
    rt_search_dot *d = &b.mem[rv_dotsperblk - 1 - rk_dq.rdpos++];
    if (rk_dq.rdpos == b.fill) {
        // The block's last dot: the block is free again, the chain goes on
        // with the next one.
        int done = rk_dq.rdblk;
        rk_dq.rdblk = b.next;
        rk_dq.rdpos = 0;
        b.next = rk_dq.free;
        rk_dq.free = done;
    }
    rv_dbrdcnt--;
    return d;
}
// The dot `ahead` places after the next one of the chain being read, when it
// lies in the same block; null otherwise (a look ahead for prefetching).
inline const rt_search_dot *ru_peekdotb(int ahead)
{
    if (rk_dq.rdblk < 0)
        return nullptr;
    const rk_dotblk &b = rk_dq.blk[rk_dq.rdblk];
    int p = rk_dq.rdpos + ahead;
    return p < b.fill ? &b.mem[rv_dotsperblk - 1 - p] : nullptr;
}
void ru_unuseddotb(void);
void clrrpblk(int blk);
void ru_reldotb(void);              // releases every dot block
int ru_dotblocks(void);             // dot blocks allocated so far

// ---------------------------------------------------------------------------
// Paths

// One grid point of a routed path (list runs destination end first).
#define PT_VIAMARK 126      // via being built: x = via list index
#define PT_VIA 127          // via: x = pin index of the via
#define PT_ATTACH 32        // + layer: attach point on fixed-path rectangle x
#define PT_CENTRE 64        // + layer: pin centre (x pin), or via link x = -1 / -2
struct rt_path_point {
    int32_t x, y;
    uint8_t code, flags;
};
// Trace point of a path's output list.
struct rt_trace_point {
    float x, y;
    int pin;            // layer, or the pin of a via point
    int flags;
};

#define PS_NEW 0x20         // created since the last commit
#define PS_DELETED 0x40     // deleted, kept for restore
#define PS_FREE 127         // free slot
#define IK_PIN 0            // item kinds at path ends
#define IK_PATH 1
#define IK_LEVEL 2
#define IK_FIXPATH 3
#define IK_STUB 64          // destination of an SMD via stub
#define IK_NONE 127
struct rt_path {
    rt_trace_point *tpts;
    int tptn;
    rt_path_point *pts;
    int ptn;
    float width;
    int effort, con, net, tree, next, routedlevel, riplink, srcid, dstid;
    uint8_t srckind, dstkind;
    int16_t segguard, viaguard;
    uint8_t state, ripstate, riplevel, fromgrid;
};
extern rt_plist<rt_path> rv_lpathl;
extern int rv_lpathfree;

// Current point list of the backtrace.
extern rt_path_point *rv_curpl;
extern int rv_curpn, rv_curpcap;
extern int rv_diagmode;             // the routing call's mode word has bit 9

// Run counters.
extern int rv_lconn, rv_lroutes, rv_lmaxroutes, rv_lpins, rv_lvias, rv_highrol, rv_lswaps;
extern int rv_stopflag, rv_saveflag, rv_redrawflag;

inline int rk_pathlive(const rt_path *p)
{
    return p->state != PS_FREE && !(p->state & PS_DELETED);
}

// ---------------------------------------------------------------------------
// Object tree and off-grid adjustment (gridless mode)

#define GO_PIN 0            // object kinds: pin or via (pin list index)
#define GO_PATH 1           // segment `row` of a path's adjusted point list
#define GO_AREA 2           // display polygon of an area
#define GO_FIXPATH 3        // segment `row` of a fixed path
#define GO_VIADEF 4         // via definition, query only
struct rt_ptobj {
    int kind, index, row;
    int net;                // net class, -1 none (counts as foreign copper)
    float olo, ohi;         // in a tree: the extent on the other axis
};
struct rt_range_node {
    float lo, hi;           // the interval
    float lmax;             // largest high end of the left subtree, 0 none
    float minhi, maxhi;     // smallest and largest high end of the subtree
    int32_t size;           // nodes of the subtree
    rt_range_node *left, *right;
    rt_range_node *chain;   // further objects of the identical interval; free chain
    rt_ptobj obj;
    int32_t blk;            // owning pool block
    uint8_t inuse;
};
// Trees per layer and axis: [layer * 2 + 0] x extents, [layer * 2 + 1] y.
extern rt_range_node *rv_ptroot[2 * R_MAXLAYERS];
// Selection of the last query per layer, ascending by (kind, index, row).
extern rt_ptobj *rv_gselroot[R_MAXLAYERS];
extern int rv_gseln[R_MAXLAYERS];
extern int rv_smemn;        // slots of the node pool's block table

// Enters the object into every tree where it has an extent; an object that
// is there already with the same extent only takes its current net.
void rs_insptglobj(int kind, int index, int row);
// 0 when the object was removed, -1 when it was in no tree.
int rs_remptglobj(int kind, int index, int row);
// Selects per layer every object whose extents overlap the object's own,
// widened by dist on every side and moved by (dx, dy).
void rs_qryptglobj(int kind, int index, int row, double dist, double dx, double dy);
// 1 when that query finds an object of another net (or of none).
int rs_globjcrchk(int kind, int index, int row, double dist, double dx, double dy, int net);
void rs_freeptqrylist(void);
void rs_freeptree(void);            // every tree, the selections and the pool
extern unsigned rs_treegen;         // changes with every change of the trees
// Gridless mode: enter or remove every adjusted point of a path.
void rk_insptpath(int path);
void rk_remptpath(int path);
// Gridless mode: registers a pin, area, fixed path segment... when entered.
void rs_regobj(int kind, int index, int row);
// Gridless mode, live path: builds its adjusted list and adjusts it.
void rs_adjoffgridpath(int path);
// The adjustment proper, on the path's present adjusted list: jogs at pin
// ends pushed along, notches flattened.
void rs_adjpathlist(int path);
// Gridless via test: 1 when via definition vd at cell (x, y) keeps the net's
// distance to all copper of other nets.
int rs_grlessviaok(int vd, int x, int y, int net);
void rs_relviamemo(void);           // releases the answers it keeps
// The wave and the backtrace use the object tree for the via clearance.
inline int rs_treeviachk(void)
{
    return rv_grlessmode && rv_grlessviachk;
}

// ---------------------------------------------------------------------------
// Wave, backtrace and connection routing

extern int rv_wavenet;              // net class of the last wave
extern int rv_xdest, rv_ydest, rv_sdest, rv_firstrop, rv_pldest;
extern int rv_xbusgdl, rv_ybusgdl;
int rf_fillmat(int net, int dest, int channel, int maxvias, int rolevel, int mode, int evalmode,
               int guard, int limitwin, int swappin1, int swappin2);
int spowplchk(int x, int y, int viadef);
void rf_relviaoffs(void);           // the cell offsets of the via definitions
// The clearance box of a via definition placed at (x, y) lies inside the
// matrices.
inline int rk_viainside(const rt_via_def *vd, int x, int y)
{
    return x + vd->rmindx >= 0 && y + vd->rmindy >= 0 && x + vd->rmaxdx < rv_xsize &&
           y + vd->rmaxdy < rv_ysize;
}

void addpoint(int x, int y, int code);
void backtrace(int x, int y, int layer, int arr, int maxvias, int planedest);
int getviadef(int x, int y, int lfrom, int lto, int smdonly);
int testcenter(int x, int y, int layer, int *pin);
void setvias(int net, int tree, int path);
int storecurpath(int con, int net, int tree, int srckind, int srcid, int dstkind, int dstid,
                 double width, int segguard, int viaguard, int effort, int routedlevel);
void relpath(int path);
// Segment callback: box, layer, vertical flag, runs toward smaller
// coordinates (stored order).
typedef void (*rk_segfn)(int x0, int y0, int x1, int y1, int layer, int vert, int down);
typedef void (*rk_viafn)(int pin);
int markpath(int path, rk_segfn seg, rk_viafn via);
void lredraw(int x0, int y0, int x1, int y1, int layer, int vert, int down);
void vredraw(int pin);
void fpredraw(int rect);
void ru_relpaths(void);             // releases the path list and the point list

int rk_routecon(int con, int channel, int maxvias, int mode, int rolevel, int limitwin);
int rk_routesmdvia(int pin, int channel, int mode, int limitwin);
int rk_evalcon(int con, int maxvias, int mode, int type);
// Evaluation drawing of existing paths and vias.
int rk_exdatavail(int netnum);
void plcexpaths(int netnum);
void plcexvias(int netnum);
void drawexpath(const rt_exist_path *e);
void drawexstep(int x, int y, int sx, int sy, int layer);
void setexppoint(int x, int y, int layer);
int runrouter(int con, int channel, int maxvias, int mode, int rolevel, int evaltag, int type,
              int limitwin);
void addinidot(int x, int y, int layer, int pad, int ropath);
int rk_identcon(int x, int y, int layer, int *id);
int searchfixpath(int x, int y, int layer, int *fixpath, int *rect);
void getidequcon(int kind, int id, int *net, int *tree);
int rk_guarditem(int x, int y, int layer, int *ox, int *oy);
void updatetree(int kinda, int ida, int kindb, int idb, int report);
void recreatrees(void);
void rk_setrtcnt(void);
// Calls fn for the realised connections of a tree of the net.
void callconent(int net, int tree, void (*fn)(int con));
extern int rk_currolevel;          // rip-up level that setrolevel stores
void setrolevel(int con);
// Sources, destinations and guards of a rip-up search wave for a connection
// (narrow-path rip-up marking on); the destination selector, -2 nothing to
// route, and the guard size of the wave.
int rk_prepripwave(int con, int *guard);
int ru_conexists(int con);
int ru_smdviaexists(int pin);
double conpwidth(int con, int type);
double conmindist(int con);
int getguardsize(double width, double dist);
int rk_widthprior(int con);
int rk_calcpinddly(int x, int y, int layer);
int chksmdpin(int pin);
int rk_layunrcompl(void);
double rk_padwidth(int pin);

// Guards and rip-up marks.
void setremguard(int net, int mode);
void pathguard(int path, int mode);
void srpvguard(int pin);
extern int rk_narrowmark;          // narrow paths met while marking get rip-up marks
void rk_markfordel(int path, int mode);

// Rip-up searches.
int rk_findripoutcon(int con, int maxvias, int rolevel, int level, int retries, int limitwin);
// Set by the pass control for its closing rip-up round: a targeted rip-up
// leaves the paths routed at shallower levels of the same forcing in place.
extern int rk_riplock;
int rk_findbadcon(int con, int maxvias, int limitwin);
int rk_findpgswapcon(int con, int maxvias, int level, int retries, int limitwin);

// Pin and gate swap.
int rk_swapgatepin(int a, int b, int doit, int restore);
void swappins(int a, int b, int restore);
int swappathpin(int path, int pin1, int pin2);
int testswappath(int path, int pin1, int pin2);
void restpinswaps(void);

// Deleting, restoring, commit and rollback.
int rk_delpath(int path, int costmarks);   // the path's net
void rk_delcon(int con);
void restpath(int path);
void redrawpaths(void);
void remdeppaths(void);
void purgepathrefs(void);
void rk_purgetrees(void);
void rk_savelay(void);
void rk_restlay(void);
void rk_inipinguards(void);

// Pass control.
int templaystore(int value);
void rc_rtchannel(int n, int w, int v);
void rc_rtsmdvia(int w);
void rc_rtinit(int n);
void rc_optimcon(int n, int v, int type);
int rc_rtripout(int n);
void rc_evalpaths(int v);
void rc_rtlayout(int n);

// Output of single paths and the stop poll.
int ro_stopsavereq(void);
void ro_ostat(int netorcode, int channelorphase, int vialimit, int riplevel);
void ro_opath(int path, int mode);
void ro_oiniscr(void);
void ro_outlay(void);
void ro_otreeunr(int net, int always);
void ro_outallswaps(int permanent);
void outpinpoly(int pin, int disp);

// Point stream and trace point lists.
void nextpoint(double x, double y, int kind, int cont, int disp, int layer, double width,
               int fixed, int net, int id);
void lastpoint(int disp);
void ro_resetstream(void);          // drops a pending point and the list under construction
void ro_creatracepointl(int path, int mode);
void outtracepointl(int path, int disp);
void ongriddeedge(rt_path_point *pl, int n, int net);
void offgriddeedge(rt_path_point *pl, int n, int net);
void disdeedge(rt_path_point *pl, int n, int net);
void outcentip(double cx, double cy, double nx, double ny, int side);
void modpinentry(double *px, double *py, double qx, double qy, double cx, double cy);

} // namespace router

#endif
