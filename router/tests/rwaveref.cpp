// The search dot queue and the wave as they were before the queue kept each
// bucket's dots side by side and the wave left out what its call cannot
// use: the plain versions that the faster ones are compared with, dot for
// dot and cell for cell, on seeded random matrices (rwavefast_test.cpp).
// Test support only. The queue here files dots in slots taken from the
// first block with a free slot; it shares the kernel's counters.
#include "router/tests/rwaveref.h"

#include <string.h>

#include <math.h>
#include <stdlib.h>

#include <algorithm>

namespace router {
namespace ref {

// A power of two, so that masking with RQ_BUCKETS - 1 wraps the ring. A dot goes in cost + 1
// buckets past dq_cur and a read looks at the 511 buckets after dq_cur, so costs must lie in
// 0..510; 511 would land on dq_cur itself, which the scan leaves out.
#define RQ_BUCKETS 512



// Names a dot by block and slot index instead of by address, so a link does not depend on where
// the block table lies. A blk of -1 means no dot.
struct rk_dotref {
    int blk, slot;
};
// A slot: the dot and the links of its chain (the next dot of its bucket or
// the next free slot of its block).
struct rq_slot {
    rt_search_dot d;
    // A filed dot uses both links. A free slot uses nextidx alone, because a free list stays
    // within its own block.
    int32_t nextidx, nextblk;
};
struct rq_dotblk {
    int state;          // -1 resident (blocks are never written out)
    int freehead;       // first free slot, -1 none
    int inuse;
    int slots;          // slots of mem (the dots per block when it was made)
    rq_slot *mem;
};

// Each bucket is a first-in first-out chain. Head and tail are set to -1 together, so testing
// either one tells whether the bucket is empty.
static rk_dotref dq_head[RQ_BUCKETS], dq_tail[RQ_BUCKETS];
static int dq_cur;                  // bucket being consumed or consumed last
static rk_dotref dq_read;           // next dot of the chain being consumed
static rq_dotblk *dq_blk;           // block table
static int dq_blkn, dq_blkcap;
static int dq_ins;                  // insert block, -1 none


// Turns a reference into an address. The reference must have blk >= 0, as nothing is checked here.
static inline rq_slot *dq_dot(rk_dotref r)
{
    return &dq_blk[r.blk].mem[r.slot];
}

// Puts the slots of a block back on its free list, each linked to the one below. With 4 slots the
// list runs 3, 2, 1, 0, so slots are handed out from the top down. Dots still filed in the block
// are lost, so the bucket chains must be emptied along with it.
void clrrpblk(int blk)
{
    rq_dotblk &b = dq_blk[blk];
    if (!b.mem)
        ri_interr(1037);
    for (int i = 0; i < b.slots; i++) {
        b.mem[i].nextidx = i - 1;
        b.mem[i].nextblk = -1;
    }
    b.freehead = b.slots - 1;
    b.inuse = 0;
}

// Empties the queue but keeps the memory of the blocks for the next wave. It has to run before the
// start dots are filed, since rf_fillmat does not clear the queue itself. The step counters are
// left alone here; fillinit resets them.
void ru_clrdotb(void)
{
    for (int k = 0; k < RQ_BUCKETS; k++)
        dq_head[k] = dq_tail[k] = {-1, -1};
    dq_cur = 0;
    dq_read = {-1, -1};
    rv_dbrdcnt = 0;
    for (int b = 0; b < dq_blkn; b++)
        if (dq_blk[b].mem)
            clrrpblk(b);
    dq_ins = -1;
}

// Sets dq_ins to a block with a free slot: an existing one if possible, then a table entry without
// memory, and last a new entry at the end of the table.
static void dq_pickblock(void)
{
    for (int b = 0; b < dq_blkn; b++)
        if (dq_blk[b].mem && dq_blk[b].freehead >= 0) {
            dq_ins = b;
            return;
        }
    int b = 0;
    while (b < dq_blkn && !(dq_blk[b].mem == nullptr && dq_blk[b].state == -1))
        b++;
    if (b == dq_blkn) {
        rq_dotblk *e = ru_mc_alclistelem(dq_blk, dq_blkn, dq_blkcap, 20);
        e->state = -1;
    }
    dq_blk[b].mem = static_cast<rq_slot *>(ru_mc_dim(sizeof(rq_slot) * (size_t)rv_dotsperblk));
    // The size is kept with the block because clrrpblk must rebuild the list for the length that
    // was allocated, even if rv_dotsperblk has changed since.
    dq_blk[b].slots = rv_dotsperblk;
    clrrpblk(b);
    dq_ins = b;
}

// Files a dot behind the others of its bucket and returns its record for the caller to fill. The
// record still holds whatever the slot had before, so callers assign the whole dot, as addinidot
// and rf_fillmat do.
rt_search_dot *ru_insdotb(int cost)
{
    if (dq_ins < 0)
        dq_pickblock();
    rq_dotblk &b = dq_blk[dq_ins];
    int slot = b.freehead;
    rq_slot *d = &b.mem[slot];
    b.freehead = d->nextidx;
    b.inuse++;
    d->nextidx = d->nextblk = -1;
    rk_dotref r = {dq_ins, slot};
    // The + 1 puts a dot of cost 0 in the bucket after the current one, so it waits until the
    // chain being read is finished. For example, with dq_cur 510 and cost 3 the sum is 514, which
    // wraps to bucket 2.
    int k = (cost + dq_cur + 1) & (RQ_BUCKETS - 1);
    if (dq_tail[k].blk < 0) {
        dq_head[k] = r;
    } else {
        rq_slot *t = dq_dot(dq_tail[k]);
        t->nextblk = r.blk;
        t->nextidx = r.slot;
    }
    dq_tail[k] = r;
    rv_dbrdcnt++;
    // The block has just given out its last slot; the next insert searches from block 0 again and
    // so reuses slots freed by reads.
    if (b.freehead < 0)
        dq_ins = -1;
    return &d->d;
}

// Takes the next dot in order of cost, and in order of filing within one cost. The slot is back on
// the free list before the pointer is returned, so the caller must copy the dot before its next
// ru_insdotb, which may hand out the same slot.
rt_search_dot *ru_readdotb(void)
{
    if (dq_read.blk < 0) {
        if (rv_dbrdcnt <= 0)
            ri_interr(1033);
        // Counted once for each chain that is started, however many empty buckets the scan below
        // passes over. The stamps in the cells are relative to rv_stpmodcnt, which runs through
        // 0..12.
        rv_stepcount++;
        if (++rv_stpmodcnt == 13)
            rv_stpmodcnt = 0;
        int i;
        for (i = 0; i < RQ_BUCKETS - 1; i++) {
            dq_cur = (dq_cur + 1) & (RQ_BUCKETS - 1);
            if (dq_head[dq_cur].blk >= 0) {
                dq_read = dq_head[dq_cur];
                // The chain is detached before it is read; dq_read alone leads through it from
                // here on, and the bucket is empty for when the ring comes round again.
                dq_head[dq_cur] = dq_tail[dq_cur] = {-1, -1};
                break;
            }
        }
        if (i == RQ_BUCKETS - 1)
            ri_interr(1034);
    }
    rk_dotref r = dq_read;
    rq_slot *d = dq_dot(r);
    // The successor must be saved before nextidx is reused as the free list link below.
    dq_read = {d->nextblk, d->nextidx};
    rq_dotblk &b = dq_blk[r.blk];
    b.inuse--;
    d->nextidx = b.freehead;
    d->nextblk = -1;
    b.freehead = r.slot;
    rv_dbrdcnt--;
    return &d->d;
}

// Resets just the usage counts. Dots that a finished wave left behind stay filed and can still be
// read.
void ru_unuseddotb(void)
{
    for (int b = 0; b < dq_blkn; b++)
        dq_blk[b].inuse = 0;
}

// Gives back the blocks and the table and leaves an empty queue, so that a later insert starts
// with a new block.
void ru_reldotb(void)
{
    for (int b = 0; b < dq_blkn; b++)
        ru_mc_relblk(dq_blk[b].mem);
    ru_mc_rellist(dq_blk, dq_blkn, dq_blkcap);
    dq_ins = -1;
    dq_read = {-1, -1};
    for (int k = 0; k < RQ_BUCKETS; k++)
        dq_head[k] = dq_tail[k] = {-1, -1};
    dq_cur = 0;
    rv_dbrdcnt = 0;
}

int ru_dotblocks(void)
{
    return dq_blkn;
}


// ---------------------------------------------------------------------------
// The wave



// Neighbour map masks.
#define NB_ALL 0x1FFFFFF
// Bit 5 * (dy + 2) + (dx + 2) of a map stands for the cell at offset (dx, dy), so the cell itself
// is bit 12. The ring is bits 6, 7, 8, 11, 13, 16, 17 and 18, without bit 12.
#define NB_RING 0x729C0         // the 3 x 3 ring around the cell
#define NB_COLL 0x108421        // column dx = -2
#define NB_COLR 0x1084210       // column dx = +2

// fillinit picks the kind from dest: negative gives marks, 0..62 an area, 63..78 a plane and
// anything above 78 the via kind. The last two let a wave end at a via as well as on a cell code.
#define DK_MARKS 0              // destination kinds
#define DK_AREA 1
#define DK_PLANE 2
#define DK_SMDVIA 3

// Per-wave state.
static int fw_net, fw_lx, fw_ly, fw_ux, fw_uy;
// Indexed by cell code: emptytab holds the codes that a move may enter, guardtab those that may
// not lie within the guard distance.
static unsigned char emptytab[256], guardtab[256];
static int fw_chanup, fw_chanlo, fw_channel;
static int fw_viacost, fw_statdiv, fw_viagrid, fw_runlim;
static int fw_destkind, fw_destcode, fw_dest;
// fw_rolevel starts as the caller's level and drops as paths are ripped. fw_ripflag says that
// recorded candidates wait, so an empty queue does not yet end the wave.
static int fw_rolevel, fw_ripflag;
static int fw_swap1, fw_swap2;
static int fw_mode, fw_eval, fw_guard, fw_maxvias, fw_subgrid, fw_busturn;
static long fw_poll;

// Returns a reference, so callers also write through it. There is no range check; the window
// margin set in fillinit keeps the offsets used around a visited cell inside the matrix.
static inline unsigned char &fw_cell(int x, int y, int l)
{
    return rv_lmat[l][x][y];
}

// One statistics value covers a tile of 16 x 16 cells: x = 35, y = 20 reads column 2, row 1.
static inline int fw_stat(int x, int y, int l)
{
    return rv_lstat[l][(x >> 4) * rv_ystsize + (y >> 4)];
}

static void fillinit(int net, int dest, int channel, int maxvias, int rolevel, int mode,
                     int evalmode, int guard, int limitwin, int swappin1, int swappin2)
{
    // Prepares the limits, code tables and costs that hold for the whole wave. The queue is not
    // touched, because the start dots are already in it.
    fw_net = net;
    rv_wavenet = net;
    fw_dest = dest;
    fw_mode = mode;
    fw_eval = evalmode;
    fw_guard = guard;
    fw_maxvias = maxvias;
    fw_channel = channel;
    fw_swap1 = swappin1;
    fw_swap2 = swappin2;
    fw_rolevel = rolevel;
    fw_ripflag = 0;

    // The neighbour maps read two cells out, and a move of one cell looks guard cells further.
    // With guard 3 the margin is 4: a dot at x = 4 moving to 3 checks down to x = 0.
    int m = guard + 1 > 2 ? guard + 1 : 2;
    fw_lx = fw_ly = m;
    fw_ux = rv_xsize - m - 1;
    fw_uy = rv_ysize - m - 1;
    if (dest < 0 && limitwin) {
        // Converts the offset to cells: 10 at a resolution of 240 gives 20 cells around the window
        // of the start dots. The max and min below can only shrink the window, so the margin above
        // still holds.
        int w = rv_wavelimoff * 480 / rv_resol;
        fw_lx = std::max(fw_lx, rv_dswinlx - w);
        fw_ly = std::max(fw_ly, rv_dswinly - w);
        fw_ux = std::min(fw_ux, rv_dswinux + w);
        fw_uy = std::min(fw_uy, rv_dswinuy + w);
    }

    fw_destkind = DK_MARKS;
    if (dest >= 0 && dest <= 62)
        fw_destkind = DK_AREA;
    else if (dest > 78)
        fw_destkind = DK_SMDVIA;
    else if (dest > 62)
        fw_destkind = DK_PLANE;
    fw_destcode = fw_destkind == DK_AREA ? RC_AREA + dest : -1;

    memset(emptytab, 0, sizeof emptytab);
    for (int c = 0; c < 64; c++)
        emptytab[c] = evalmode ? (c & 1) : ((c & 15) < 14);
    for (int c = 104; c <= 111; c++)
        emptytab[c] = 1;
    emptytab[72] = emptytab[73] = emptytab[76] = emptytab[77] = 1;
    emptytab[92] = emptytab[93] = 1;
    if (fw_destcode >= 0)
        emptytab[fw_destcode] = 1;

    memset(guardtab, 0, sizeof guardtab);
    if (guard > 0) {
        for (int c = 64; c <= 191; c++)
            guardtab[c] = 1;
        for (int c = 64; c <= 79; c++)
            if (c != 64 && c != 65 && c != 68 && c != 69)
                guardtab[c] = 0;
        guardtab[RC_CLOSEDPAD] = 0;
        for (int c = 90; c <= 95; c++)
            guardtab[c] = 0;
        for (int c = 104; c <= 127; c++)
            guardtab[c] = 0;
        // The destination area has to be exempt, or its own guard distance would keep the wave
        // from reaching it.
        if (fw_destcode >= 0)
            guardtab[fw_destcode] = 0;
    }

    // With vias allowed both sides get the full width; without them the sign selects one side.
    // Channel -3 gives 3 and 3 with vias, but 0 up and 3 down without.
    if (maxvias > 0) {
        fw_chanup = fw_chanlo = channel < 0 ? -channel : channel;
    } else {
        fw_chanup = channel > 0 ? channel : 0;
        fw_chanlo = channel < 0 ? -channel : 0;
    }

    fw_viacost = rv_viadelay * 480 / rv_resol;
    // The larger the highest statistics delay, the sooner it grows: rv_statdly 3 gives a threshold
    // of 5000. The + 1 keeps the divisor from being 0 when the delay is 0.
    fw_statdiv = 20000 / (rv_statdly + 1);
    // Zero means that vias may stand anywhere. At a resolution of 120, setting 1 gives every 4th
    // cell and setting 2 every 2nd.
    fw_viagrid = rv_viagridx <= 0 ? 0 : (480 / rv_resol) >> (rv_viagridx - 1);
    fw_runlim = 0;
    if (fw_destkind == DK_PLANE && rv_powplrunlen > 0.01)
        fw_runlim = (int)floor(rv_powplrunlen * rv_parcorf / rv_resol + 0.5);
    fw_subgrid = rv_subgrid > 1;
    fw_busturn = rv_busmode == 1 && !fw_subgrid;

    // Drops what an earlier rip-up wave recorded. State 1 survives, and since fw_ripcandidate
    // accepts state 0 alone, such a path cannot become a candidate.
    if (rolevel > 0)
        for (int i = 0; i < rv_lpathl.n; i++) {
            rt_path *p = rv_lpathl[i];
            if (p->state == PS_FREE || (p->state & PS_DELETED))
                continue;
            if (p->ripstate != 1)
                p->ripstate = 0;
            p->riplink = -1;
        }

    // The first turn of the loop counts this down to 0 and so polls at once.
    fw_poll = 1;
    rv_pldest = 0;
    rv_stepcount = 0;
    rv_stpmodcnt = 0;
}

// The whole 5 x 5 maps around (x, y).
static void fw_readmaps(int x, int y, int l, int32_t &m0, int32_t &m1)
{
    m0 = m1 = 0;
    for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++) {
            // The two tables together sort a code into four classes: both bits set, map 0 alone,
            // map 1 alone, or neither. rf_fillmat separates them again with and-not terms.
            unsigned c = fw_cell(x + dx, y + dy, l);
            int b = 5 * (dy + 2) + (dx + 2);
            m0 |= (int32_t)nm0ctab[c] << b;
            m1 |= (int32_t)nm1ctab[c] << b;
        }
}

// Brings the maps of the dot's parent to the dot's own cell.
static void memupdnbmaps(rt_search_dot &d)
{
    // After a move of one cell, 20 of the 25 cells are known from the parent, so the maps are
    // shifted and just the new row or column is read. Start dots and dots that came through a via
    // have no usable maps and take the full read.
    int x = d.x, y = d.y, l = d.layer;
    uint32_t m0 = (uint32_t)d.nbmap0, m1 = (uint32_t)d.nbmap1;
    switch (d.dir) {
    case 0:     // arrived moving +y: the row dy = +2 is new
        // The parent's row dy = +1 becomes dy = 0, so bit 17 moves to bit 12.
        m0 >>= 5, m1 >>= 5;
        for (int dx = -2; dx <= 2; dx++) {
            unsigned c = fw_cell(x + dx, y + 2, l);
            m0 |= (uint32_t)nm0ctab[c] << (20 + dx + 2);
            m1 |= (uint32_t)nm1ctab[c] << (20 + dx + 2);
        }
        break;
    case 1:
        // The mask drops the row that is shifted out above bit 24.
        m0 = (m0 << 5) & NB_ALL, m1 = (m1 << 5) & NB_ALL;
        for (int dx = -2; dx <= 2; dx++) {
            unsigned c = fw_cell(x + dx, y - 2, l);
            m0 |= (uint32_t)nm0ctab[c] << (dx + 2);
            m1 |= (uint32_t)nm1ctab[c] << (dx + 2);
        }
        break;
    case 2:     // moving -x: the column dx = -2 is new
        // The shift carries the old column dx = +2 into dx = -2 of the next row (bit 4 to bit 5),
        // so that column is cleared before it is read anew.
        m0 = (m0 << 1) & NB_ALL & ~NB_COLL, m1 = (m1 << 1) & NB_ALL & ~NB_COLL;
        for (int dy = -2; dy <= 2; dy++) {
            unsigned c = fw_cell(x - 2, y + dy, l);
            m0 |= (uint32_t)nm0ctab[c] << (5 * (dy + 2));
            m1 |= (uint32_t)nm1ctab[c] << (5 * (dy + 2));
        }
        break;
    case 3:
        // Here the old column dx = -2 slips into dx = +2 of the row before (bit 5 to bit 4) and
        // must be cleared likewise.
        m0 = (m0 >> 1) & ~NB_COLR, m1 = (m1 >> 1) & ~NB_COLR;
        for (int dy = -2; dy <= 2; dy++) {
            unsigned c = fw_cell(x + 2, y + dy, l);
            m0 |= (uint32_t)nm0ctab[c] << (5 * (dy + 2) + 4);
            m1 |= (uint32_t)nm1ctab[c] << (5 * (dy + 2) + 4);
        }
        break;
    default: {
        int32_t a, b;
        fw_readmaps(x, y, l, a, b);
        m0 = (uint32_t)a, m1 = (uint32_t)b;
    }
    }
    // The cell itself was just rewritten as a wave cell: read it again.
    unsigned c = fw_cell(x, y, l);
    m0 = (m0 & ~(1u << 12)) | ((uint32_t)nm0ctab[c] << 12);
    m1 = (m1 & ~(1u << 12)) | ((uint32_t)nm1ctab[c] << 12);
    d.nbmap0 = (int32_t)m0;
    d.nbmap1 = (int32_t)m1;
}

// Guard violation in the box x0..x1 x y0..y1 on layer l.
static int fw_guardhit(int x0, int y0, int x1, int y1, int l)
{
    for (int x = x0; x <= x1; x++)
        for (int y = y0; y <= y1; y++)
            if (guardtab[fw_cell(x, y, l)])
                return 1;
    return 0;
}

// Plane check: whether a via with definition v at cell (x, y) lands on a
// power plane of the routed net.
static int spowplchk(int x, int y, int v)
{
    // A dot that arrived through a via has to carry its definition.
    if (v < 0)
        ri_interr(1175);
    const rt_via_def *vd = rv_viadef[v];
    const rt_net_class *nc = rv_lec[fw_net];
    double wx = (double)x * rv_resol + vd->cx, wy = (double)y * rv_resol + vd->cy;
    int gx = x + vd->cdx, gy = y + vd->cdy;
    for (int i = 0; i < rv_playern; i++) {
        // A plane without areas is compared by net number. Otherwise the area found at the via
        // decides by its own net, and the plane's net counts only where no area is found. A
        // mismatch goes on to the next plane.
        if (rv_sparoot[i] < 0) {
            if (rv_playerl[i] == nc->netnum)
                return 1;
            continue;
        }
        int a = rd_getpowspa(wx, wy, gx, gy, i, nc->firstspa < 0);
        if (a >= 0) {
            if (rv_spa[a]->net == fw_net)
                return 1;
        } else if (rv_playerl[i] == nc->netnum) {
            return 1;
        }
    }
    return 0;
}

// Via check at the dot's cell: the first via definition that may be set
// there, or -1. Marks the body cells as reserved and the dot's own cell as
// having a via planned.
static int viaallowed(const rt_search_dot &d)
{
    // Definitions are tried in list order and the first that fits wins, so their order is a
    // preference. Nothing is marked until one has passed all its checks, so rejected definitions
    // leave the matrix as it was.
    int x = d.x, y = d.y, l = d.layer;
    if (fw_viagrid > 0 &&
        (((x + rv_vgrxoff) % fw_viagrid) != 0 || ((y + rv_vgryoff) % fw_viagrid) != 0))
        return -1;
    for (int v = 0; v < rv_viadef.n; v++) {
        const rt_via_def *vd = rv_viadef[v];
        if ((fw_destkind == DK_PLANE || fw_destkind == DK_SMDVIA) && vd->partial)
            continue;
        if (!vd->padlay[l])
            continue;
        if (!rk_viainside(vd, x, y))
            continue;
        // Flag 0x40 says that vx, vy is the cell of the last via. With extents -1..1 a new via is
        // refused while it is within 2 cells of that one on both axes.
        if ((d.dflags & 0x40) && abs(x - d.vx) <= vd->rmaxdx - vd->rmindx &&
            abs(y - d.vy) <= vd->rmaxdy - vd->rmindy)
            continue;
        int ok = 1;
        for (int i = 0; ok && i < vd->paddotn; i++) {
            const rt_shape_dot &s = vd->paddots[i];
            if (s.flags & SD_REACH)
                continue;
            if (viactab[fw_cell(x + s.dx, y + s.dy, s.layer)])
                ok = 0;
            else if (vd->linked && vd->conlay[s.layer]) {
                unsigned c = fw_cell(x + s.dx, y + s.dy, s.layer);
                // Bit 32 marks a free or wave cell as reserved by a via body; a linked definition
                // may not use such a cell on its connected layers.
                if ((c < 64 || c >= RC_WAVE) && (c & 32))
                    ok = 0;
            }
        }
        // When rs_treeviachk is on, rs_grlessviaok decides the clearance and the scan of the route
        // dots in the matrix is skipped.
        if (ok && rs_treeviachk())
            ok = rs_grlessviaok(v, x, y, fw_net);
        for (int i = 0; ok && !rs_treeviachk() && i < vd->routedotn; i++) {
            const rt_shape_dot &s = vd->routedots[i];
            if (viaptab[fw_cell(x + s.dx, y + s.dy, s.layer)])
                ok = 0;
        }
        if (!ok)
            continue;
        for (int i = 0; i < vd->paddotn; i++) {
            const rt_shape_dot &s = vd->paddots[i];
            if (s.flags & SD_REACH)
                continue;
            int cx = x + s.dx, cy = y + s.dy;
            unsigned char &c = fw_cell(cx, cy, s.layer);
            if ((c < 64 || c >= RC_WAVE) && !(c & 32)) {
                c |= 32;
                settempdim(cx, cy);
            }
        }
        unsigned char &c = fw_cell(x, y, l);
        unsigned n = c & 15;
        // The low bits 0..3, the direction of arrival, become 4..7, and 8 becomes 9, so the cell
        // still tells how it was reached. Start cells, with 4, stay unchanged.
        if (c >= RC_WAVE && n <= 3)
            c += 4;
        else if (c >= RC_WAVE && n == 8)
            c += 1;
        return v;
    }
    return -1;
}

// A blocking element met by a move of a rip-up wave: records the path
// through it as a rip-up candidate.
static void fw_ripcandidate(int x, int y, int l, unsigned code, const rt_search_dot &d)
{
    // A guard cell stands for the item it surrounds, so the code and position are swapped for
    // those of the item before the path is looked up.
    if (code >= RC_GUARD && code <= RC_GUARD + 3) {
        int ex, ey;
        code = (unsigned)rk_guarditem(x, y, l, &ex, &ey);
        x = ex, y = ey;
    }
    if (!((code >= RC_TRACE && code <= RC_TRACE + 3) || code == RC_PAD + 1))
        return;
    int id;
    if (rk_identcon(x, y, l, &id) != 1)
        ri_interr(1030);
    rt_path *p = rv_lpathl[id];
    if ((p->state & PS_DELETED) || p->ripstate > 1)
        ri_interr(1031);
    rk_markfordel(id, 0);
    // The path qualifies only in state 0, and if a swap pin is given it must also pass
    // testswappath. Its riplink takes the ropath of the dot that met it, which chains the ripped
    // paths.
    if (p->ripstate == 0 &&
        ((fw_swap1 < 0 && fw_swap2 < 0) || testswappath(id, fw_swap1, fw_swap2))) {
        p->ripstate = 2;
        p->riplevel = (uint8_t)fw_rolevel;
        p->riplink = d.ropath;
        fw_ripflag = 1;
    }
}

// Continues a rip-up wave from the best recorded path.
static void ripupfill(void)
{
    // Takes the candidate with the highest level, then the least effort; on a tie the first in the
    // list stays.
    int best = -1, cand = 0;
    for (int i = 0; i < rv_lpathl.n; i++) {
        rt_path *p = rv_lpathl[i];
        if (p->state == PS_FREE || (p->state & PS_DELETED) || p->ripstate != 2)
            continue;
        cand++;
        if (best < 0)
            best = i;
        else {
            rt_path *b = rv_lpathl[best];
            if (p->riplevel > b->riplevel ||
                (p->riplevel == b->riplevel && p->effort < b->effort))
                best = i;
        }
    }
    if (best < 0)
        ri_interr(1029);
    // The count includes the path taken now, so the flag stays set only if others remain.
    fw_ripflag = cand > 1;
    rt_path *p = rv_lpathl[best];
    rk_markfordel(best, 1);
    p->ripstate = 3;
    // Starting at level 2, paths met first carry 2. Once one of them is ripped, newly met paths
    // carry 1 and wait behind the remaining 2s. At level 0 no more are recorded, but those waiting
    // are still tried.
    if (p->riplevel == fw_rolevel)
        fw_rolevel--;
}

// The remaining cost of the dot pending on a free cell with stamp s.
static inline int fw_pending(unsigned s)
{
    // Undoes the stamp ((cost + rv_stpmodcnt + 1) % 13) + 1. Cost 3 filed at count 11 gives stamp
    // 3; one step later, at count 12, 3 - 12 - 1 is -10, corrected to 3, so 2 remain. The result
    // runs from -1, for a dot in the chain being read, to 11.
    int k = ((int)s - rv_stpmodcnt - 1) % 13;
    if (k < 0)
        k += 13;
    return k - 1;
}

// Queues start dots two cells away across a full row or column of vias and
// traces (bad-connection search).
static void fw_skipdots(const rt_search_dot &d)
{
    static const int sdx[4] = {0, 0, -1, 1}, sdy[4] = {1, -1, 0, 0};
    uint32_t t = (uint32_t)(d.nbmap0 & d.nbmap1);
    for (int k = 0; k < 4; k++) {
        int full = 1;
        for (int o = -1; o <= 1 && full; o++) {
            int dx = sdx[k] ? sdx[k] : o, dy = sdy[k] ? sdy[k] : o;
            // Counts a side as full when its three cells have their bits set in both maps.
            full = (t >> (5 * (dy + 2) + dx + 2)) & 1;
        }
        if (!full)
            continue;
        int tx = d.x + 2 * sdx[k], ty = d.y + 2 * sdy[k];
        unsigned char &c = fw_cell(tx, ty, d.layer);
        if (c >= 64)
            continue;
        unsigned s = c & 15;
        if (s >= 14)
            continue;
        if (s >= 1 && s <= 13) {
            // A stamped dot has at most 11 left, so a delay above 11 cannot beat it; otherwise the
            // new dot must be strictly cheaper.
            if (rv_skippdly > 11 || rv_skippdly >= fw_pending(s))
                continue;
        }
        rt_search_dot *n = ru_insdotb(rv_skippdly);
        *n = rt_search_dot{};
        n->x = tx, n->y = ty, n->layer = d.layer;
        n->dir = 4;
        // The path crossed is not looked up yet: -2 tells rf_fillmat to do so if the dot is
        // visited, and the map fields carry the crossed cell until then. Direction 4 makes
        // memupdnbmaps read fresh maps afterwards.
        n->ropath = -2;
        n->nbmap0 = d.x + sdx[k];
        n->nbmap1 = d.y + sdy[k];
        n->vx = tx, n->vy = ty;
        n->viadef = -1;
        if (rv_skippdly <= 11)
            c = (unsigned char)((c & 48) | (((rv_skippdly + rv_stpmodcnt + 1) % 13) + 1));
        settempdim(tx, ty);
    }
}

// Spreads the wave from the queued start dots and returns the direction of the dot that reached a
// destination, with its place in rv_xdest, rv_ydest and rv_sdest, or -1 when the queue and the
// rip-up candidates are used up. Each turn reads one dot, tests for the end, marks its cell and
// files the moves worth making.
int rf_fillmat(int net, int dest, int channel, int maxvias, int rolevel, int mode, int evalmode,
               int guard, int limitwin, int swappin1, int swappin2)
{
    fillinit(net, dest, channel, maxvias, rolevel, mode, evalmode, guard, limitwin, swappin1,
             swappin2);
    static const int mdx[4] = {0, 0, -1, 1}, mdy[4] = {1, -1, 0, 0};
    int result = -1;
    for (;;) {
        if (--fw_poll <= 0) {
            fw_poll = 3000;
            ro_stopsavereq();
        }
        if (rv_dbrdcnt <= 0) {
            if (!fw_ripflag)
                break;
            ripupfill();
            continue;
        }
        rt_search_dot D = *ru_readdotb();
        int x = D.x, y = D.y, l = D.layer;
        // Dots are dropped here rather than when filed, so a move may file a dot one cell outside
        // the window.
        if (x < fw_lx || x > fw_ux || y < fw_ly || y > fw_uy)
            continue;
        unsigned char &cell = fw_cell(x, y, l);
        unsigned u = cell;

        // A mark-only dot is read ahead of the pending dot it ties with. It notes the axis of the
        // second arrival, 14 for y and 15 for x, unless the cell has been visited meanwhile.
        if (D.dflags & 0x20) {
            if (u < 64 && (u & 15) < 14)
                cell = D.dir <= 1 ? 14 : 15;
            continue;
        }
        if (D.dir == 4) {
            if (!(rv_layat[l] & 3))
                continue;
            if ((mode & 8) && maxvias == 0 && (rv_layat[l] & 8) && channel != 0)
                continue;
            if (guard > 0 && fw_guardhit(x - guard, y - guard, x + guard, y + guard, l))
                continue;
            if (mode & 1024)
                D.dflags &= (uint8_t)~7;
        }
        // The cell was visited before. Dots come in order of cost, so the first to be read has
        // won, and costlier ones still queued for the cell end here.
        if (u > 191)
            continue;
        if (D.ropath == -2) {
            if (D.dir != 4)
                ri_interr(1166);
            int id;
            if (rk_identcon(D.nbmap0, D.nbmap1, l, &id) != 1)
                ri_interr(1133);
            D.ropath = id;
        }
        if ((fw_destkind == DK_PLANE || fw_destkind == DK_SMDVIA) && D.dir > 11 &&
            (fw_destkind == DK_SMDVIA || spowplchk(x, y, D.viadef))) {
            rv_pldest = 1;
            result = D.dir;
            rv_xdest = x, rv_ydest = y, rv_sdest = l;
            rv_firstrop = D.ropath;
            break;
        }
        // The end is taken when the dot is read, not when it is filed, since a cheaper way to a
        // destination may still be queued.
        if (D.dflags & 0x80) {
            result = D.dir;
            rv_xdest = x, rv_ydest = y, rv_sdest = l;
            rv_firstrop = D.ropath;
            break;
        }

        // Visit.
        int prev = D.dir;
        unsigned n = u & 15;
        // The mark and the arriving dot are on different axes, so two equally cheap ways meet
        // here. The cell gets low bits 8, and prev = 4 makes the moves below free of turn costs in
        // either direction.
        if (u < 64 && (n == 14 || n == 15) &&
            ((n == 14 && (D.dir == 2 || D.dir == 3)) || (n == 15 && D.dir <= 1))) {
            cell = (unsigned char)(200 + (u & 48));
            prev = 4;
        } else if (u < 64) {
            cell = (unsigned char)(RC_WAVE + (u & 48) + D.dir);
        }
        settempdim(x, y);

        int viadef = -1;
        // A via is not considered on a reserved cell, beyond the via limit or directly after
        // another via.
        if (!(u >= 32 && u <= 63) && D.vias < maxvias && D.dir <= 11 &&
            (!evalmode || (u < 64 && (u & 2)) || (u >= 96 && u <= 127 && (u & 4)) ||
             u == 89 || u == 91 || u == 93 || u == 95))
            viadef = viaallowed(D);

        // Runs after the cell and any via marks are written, as it reads the cell's own code into
        // bit 12.
        memupdnbmaps(D);
        uint32_t T = (uint32_t)(D.nbmap0 & D.nbmap1);
        uint32_t N = ~T;
        int near = (T & NB_RING) != 0;

        int chterm = 0, ripterm = 0;
        if (mode & 16) {
            uint32_t P = (uint32_t)(D.nbmap1 & ~D.nbmap0);
            if (P & NB_RING) {
                // Looks for a gap between map-1-only cells on two opposite sides: one side within
                // two cells and the other adjacent, or the reverse. Two sides both exactly two
                // away do not count, nor does a cell blocked directly ahead or behind along the
                // gap.
                int v = !(P & 0x20080) && (((P & 0x18C60) && (P & 0x42100)) ||
                                           ((P & 0x10840) && (P & 0x84200)));
                int h = !(P & 0x2800) && (((P & 0x1CE) && (P & 0x70000)) ||
                                          ((P & 0x1C0) && (P & 0xE00000)));
                if (v || h)
                    chterm = rv_channeldly;
            }
        }
        if (mode & 32) {
            uint32_t R = (uint32_t)(D.nbmap0 & ~D.nbmap1);
            // The first mask is the cell and its four direct neighbours; the second is the
            // diagonal ones and those two away in a straight line.
            if (R & 0x23880)
                ripterm = rv_rrarea1dly;
            else if (R & 0x454544)
                ripterm = rv_rrarea2dly;
        }
        if (mode & 64) {
            D.statacc += fw_stat(x, y, l);
            // With a threshold of 5000, an accumulated 4000 plus 2500 leaves 1500 and raises the
            // delay by one, up to rv_statdly.
            while (D.statacc >= fw_statdiv) {
                D.statacc -= fw_statdiv;
                D.statdly = std::min(D.statdly + 1, rv_statdly);
            }
        }
        if (fw_runlim > 0) {
            D.runlen++;
            // The cell stays marked as visited, but no moves go out from it: with a limit of 10
            // the tenth cell is the last.
            if (D.runlen >= fw_runlim)
                continue;
        }
        int hcoll = 0, vcoll = 0;
        if (fw_subgrid) {
            for (int s = -1; s <= 1; s += 2) {
                // Cells above and below set hcoll, which bars x moves further down; those at the
                // sides set vcoll, which bars y moves. A subghtab code counts only with a subgctab
                // cell next to it.
                unsigned a = fw_cell(x, y + s, l), b = fw_cell(x + s, y, l);
                if (subgctab[a] ||
                    (subghtab[a] && (subgctab[fw_cell(x - 1, y + s, l)] ||
                                     subgctab[fw_cell(x + 1, y + s, l)])))
                    hcoll = 1;
                if (subgctab[b] ||
                    (subghtab[b] && (subgctab[fw_cell(x + s, y - 1, l)] ||
                                     subgctab[fw_cell(x + s, y + 1, l)])))
                    vcoll = 1;
            }
        }
        int straightonly = (hcoll || vcoll) && rolevel >= 0 && !(D.dflags & 0x10);

        int nmoves = 4 + (viadef >= 0 ? rv_siglays : 0);
        int allow = D.dflags & 7;
        for (int mv = 0; mv < nmoves; mv++) {
            int tx = x, ty = y, tl = l, E, b = 0, isvia = mv >= 4;
            if (!isvia) {
                tx += mdx[mv], ty += mdy[mv];
                E = mv;
                int ymove = mv < 2;
                int pack = 0;
                if (mode & 2) {
                    if (fw_subgrid) {
                        if (!(T & (NB_ALL & ~(1u << 12))))
                            pack = 1;
                        else if (ymove)
                            pack = (N & 0x108420) && (N & 0x8421) && (N & 0x1084200) &&
                                   (N & 0x84210);
                        else
                            pack = (N & 0x1E) && (N & 0xF) && (N & 0x1E00000) && (N & 0xF00000);
                    } else if (!near) {
                        pack = 1;
                    } else if (ymove) {
                        // Each mask is four cells in a row beside the track, and N has a bit for
                        // each cell that is not in T. The packing delay is thus saved only where
                        // at least one such run is completely in T.
                        pack = (N & 0x210840) && (N & 0x10842) && (N & 0x842100) && (N & 0x42108);
                    } else {
                        pack = (N & 0x3C0) && (N & 0x1E0) && (N & 0xF0000) && (N & 0x78000);
                    }
                }
                b = (pack ? rv_packdly : 0) + chterm + ripterm;
                if ((mode & 1) && !(rv_layat[l] & (ymove ? 2 : 1)))
                    b += rv_crossdly;
            } else {
                tl = mv - 4;
                if (tl == l || !(rv_layat[tl] & 3) || !rv_viadef[viadef]->padlay[tl])
                    continue;
                b = fw_viacost;
                // Low bits 12..15 mark arrival through a via and keep the direction before it;
                // from a start dot it is 12.
                E = D.dir > 3 ? 12 : 12 + D.dir;
            }
            unsigned tc = fw_cell(tx, ty, tl);
            // A one-cell move needs just the edge that comes into reach, as the parent's box
            // covered the rest. With guard 2, moving +y from y = 10 tests row 13. A via changes
            // layer and needs the whole box.
            if (guard > 0) {
                int g = guard, hit;
                if (isvia)
                    hit = fw_guardhit(tx - g, ty - g, tx + g, ty + g, tl);
                else if (mv == 0)
                    hit = fw_guardhit(tx - g, ty + g, tx + g, ty + g, tl);
                else if (mv == 1)
                    hit = fw_guardhit(tx - g, ty - g, tx + g, ty - g, tl);
                else if (mv == 2)
                    hit = fw_guardhit(tx - g, ty - g, tx - g, ty + g, tl);
                else
                    hit = fw_guardhit(tx + g, ty - g, tx + g, ty + g, tl);
                if (hit)
                    continue;
            }
            if (!emptytab[tc]) {
                if (fw_rolevel > 0)
                    fw_ripcandidate(tx, ty, tl, tc, D);
                continue;
            }
            if (channel != 0 && !isvia) {
                // Limits drift against the layer's preferred direction, measured from the trace
                // start or last via. With fw_chanup 3 and fw_chanlo 0, y may run from vy to vy +
                // 3.
                if (mv == 0 && !(rv_layat[l] & 2) && ty > D.vy + fw_chanup)
                    continue;
                if (mv == 1 && !(rv_layat[l] & 2) && ty < D.vy - fw_chanlo)
                    continue;
                if (mv == 2 && !(rv_layat[l] & 1) && tx < D.vx - fw_chanup)
                    continue;
                if (mv == 3 && !(rv_layat[l] & 1) && tx > D.vx + fw_chanlo)
                    continue;
            }
            if ((vcoll && mv < 2) || (hcoll && (mv == 2 || mv == 3)))
                continue;
            // E is 12 or more for a via, so this drops vias as well as turns.
            if (straightonly && E != D.dir)
                continue;

            int cost = b, statdly = 0;
            if (mode & 64) {
                // Going straight on carries the delay along unpaid; a turn or a via pays it and
                // starts again from 0.
                if (E == prev && E < 4)
                    statdly = D.statdly;
                else
                    cost += D.statdly;
            }
            if (mode & 8) {
                if (fw_busturn) {
                    int offaxis = (prev <= 1 && !(rv_layat[l] & 2)) ||
                                  ((prev == 2 || prev == 3) && !(rv_layat[l] & 1));
                    if ((allow > 0 || E == prev || offaxis) && prev <= 3 && E <= 3)
                        cost += rv_busstrdly;
                } else if (tx != rv_xbusgdl && ty != rv_ybusgdl) {
                    cost += 2 * rv_busstrdly;
                }
            } else if ((mode & 4) && allow == 0 && E != prev && prev <= 3 && E <= 3) {
                cost += rv_dirchgdly;
            }
            if (mode & 128) {
                if (rv_layat[tl] & 4)
                    cost += rv_stdlaydly;
            } else if ((mode & 256) && (rv_layat[tl] & 8)) {
                cost += rv_buslaydly;
            }
            if ((mode & 2048) && fw_subgrid) {
                if (tc >= 64 && tc <= 79)
                    cost += rk_calcpinddly(tx, ty, tl);
                else if (tc < 64 && ((tx + rv_vgrxoff) & 1) && ((ty + rv_vgryoff) & 1))
                    cost += rv_offgriddly;
            }
            if ((mode & 4096) && rv_prefgrid > 0) {
                // Preference 1 tests bit 0, so odd coordinates cost extra; preference 2 tests bit
                // 1, so 2, 3, 6 and 7 do. The axes add up separately.
                int m = 1 << (rv_prefgrid - 1);
                if (tx & m)
                    cost += rv_aprefgrdly;
                if (ty & m)
                    cost += rv_aprefgrdly;
            }

            int markonly = 0;
            if (!evalmode && tc < 64) {
                unsigned s = tc & 15;
                if (s >= 1 && s <= 13) {
                    int K = fw_pending(s);
                    // A tie is filed one cost lower as a mark-only dot, so that it is read before
                    // the pending one: cost 5 against 5 goes in at 4. At cost 0 there is no
                    // earlier bucket, so the mark is written directly.
                    if ((mode & 1024) && cost == K && !isvia) {
                        markonly = 1;
                        if (cost - 1 < 0) {
                            fw_cell(tx, ty, tl) = E <= 1 ? 14 : 15;
                            settempdim(tx, ty);
                            continue;
                        }
                        cost--;
                    } else if (!(cost < K)) {
                        continue;
                    }
                }
            }

            int nallow = 0;
            // A pad start allows 3: the first move leaves 2, an immediate turn 1 and another 0. A
            // straight step after the first move ends the allowance at once.
            if (allow > 0 && (D.dir == 4 || (E != prev && prev <= 3 && E <= 3)))
                nallow = allow - 1;
            rt_search_dot *q = ru_insdotb(cost);
            *q = D;
            q->x = tx, q->y = ty, q->layer = (uint8_t)tl;
            q->dir = (uint8_t)E;
            q->statdly = statdly;
            // Only the record of an earlier via is inherited; the mark-only and destination flags
            // belong to a single dot and are set anew.
            uint8_t fl = (uint8_t)(D.dflags & 0x40);
            if (isvia) {
                q->vx = x, q->vy = y;
                q->vias = (uint8_t)(D.vias + 1);
                q->viadef = viadef;
                fl |= 0x40;
            }
            if (markonly) {
                fl |= 0x20;
                nallow = 0;
            } else if (tc >= 64) {
                fl |= 0x80;
            }
            q->dflags = (uint8_t)(fl | nallow);
            // Costs above 11 leave no stamp, as the count modulo 13 could not tell them apart from
            // smaller ones. Such cells may collect several dots, and the visited test above sorts
            // them out.
            if (!evalmode && tc < 64 && !markonly && cost <= 11)
                fw_cell(tx, ty, tl) =
                    (unsigned char)((tc & 48) | (((cost + rv_stpmodcnt + 1) % 13) + 1));
            settempdim(tx, ty);
        }
        if (rolevel < 0 && D.ropath == -1 && near)
            fw_skipdots(D);
    }
    ru_unuseddotb();
    return result;
}


// Files a start dot; call it after ru_clrdotb and before rf_fillmat. A pad adds its pin delay and
// grants three free turns, and vx, vy set the origin for the channel limits.
void addinidot(int x, int y, int layer, int pad, int ropath)
{
    rt_search_dot *d = ru_insdotb(pad ? rk_calcpinddly(x, y, layer) : 0);
    *d = rt_search_dot{};
    d->x = x, d->y = y;
    d->layer = (uint8_t)layer;
    d->dir = 4;
    d->dflags = (uint8_t)(pad ? 3 : 0);
    d->ropath = ropath;
    d->viadef = -1;
    d->vx = x, d->vy = y;
}

} // namespace ref
} // namespace router
