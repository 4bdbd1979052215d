// Search dot queue of the wave: 512 cost buckets used cyclically. A dot is
// filed in the bucket `cost` places after the current one and read in bucket
// order, first in first out inside a bucket. Dot records sit in slots of
// blocks that are recycled at read time, so once enough blocks exist a wave
// allocates nothing.
//
// Invariants: a slot is either on its block's free chain or on exactly one
// bucket chain (or it is the slot just handed out by a read). The chain being
// consumed is detached from its bucket, so dots filed while it is read never
// join it. rv_dbrdcnt is the number of dots on bucket chains plus the rest of
// the chain being consumed.
#include <string.h>

#include "router/rkern_int.h"

namespace router {

#define DQ_BUCKETS 512

struct rk_dotref {
    int blk, slot;
};
struct rk_dotblk {
    int state;          // -1 resident (blocks are never written out)
    int freehead;       // first free slot, -1 none
    int inuse;
    rt_search_dot *mem;
};

static rk_dotref dq_head[DQ_BUCKETS], dq_tail[DQ_BUCKETS];
static int dq_cur;                  // bucket being consumed or consumed last
static rk_dotref dq_read;           // next dot of the chain being consumed
static rk_dotblk *dq_blk;           // block table
static int dq_blkn, dq_blkcap;
static int dq_ins;                  // insert block, -1 none

int rv_dbrdcnt;
int rv_stepcount, rv_stpmodcnt;

static inline rt_search_dot *dq_dot(rk_dotref r)
{
    return &dq_blk[r.blk].mem[r.slot];
}

void clrrpblk(int blk)
{
    rk_dotblk &b = dq_blk[blk];
    if (!b.mem)
        ri_interr(1037);
    for (int i = 0; i < rv_dotsperblk; i++) {
        b.mem[i].nextidx = i - 1;
        b.mem[i].nextblk = -1;
    }
    b.freehead = rv_dotsperblk - 1;
    b.inuse = 0;
}

void ru_clrdotb(void)
{
    for (int k = 0; k < DQ_BUCKETS; k++)
        dq_head[k] = dq_tail[k] = {-1, -1};
    dq_cur = 0;
    dq_read = {-1, -1};
    rv_dbrdcnt = 0;
    for (int b = 0; b < dq_blkn; b++)
        if (dq_blk[b].mem)
            clrrpblk(b);
    dq_ins = -1;
}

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
        rk_dotblk *e = ru_mc_alclistelem(dq_blk, dq_blkn, dq_blkcap, 20);
        e->state = -1;
    }
    dq_blk[b].mem = static_cast<rt_search_dot *>(
        ru_mc_dim(sizeof(rt_search_dot) * (size_t)rv_dotsperblk));
    clrrpblk(b);
    dq_ins = b;
}

rt_search_dot *ru_insdotb(int cost)
{
    if (dq_ins < 0)
        dq_pickblock();
    rk_dotblk &b = dq_blk[dq_ins];
    int slot = b.freehead;
    rt_search_dot *d = &b.mem[slot];
    b.freehead = d->nextidx;
    b.inuse++;
    d->nextidx = d->nextblk = -1;
    rk_dotref r = {dq_ins, slot};
    int k = (cost + dq_cur + 1) & (DQ_BUCKETS - 1);
    if (dq_tail[k].blk < 0) {
        dq_head[k] = r;
    } else {
        rt_search_dot *t = dq_dot(dq_tail[k]);
        t->nextblk = r.blk;
        t->nextidx = r.slot;
    }
    dq_tail[k] = r;
    rv_dbrdcnt++;
    if (b.freehead < 0)
        dq_ins = -1;
    return d;
}

rt_search_dot *ru_readdotb(void)
{
    if (dq_read.blk < 0) {
        if (rv_dbrdcnt <= 0)
            ri_interr(1033);
        rv_stepcount++;
        if (++rv_stpmodcnt == 13)
            rv_stpmodcnt = 0;
        int i;
        for (i = 0; i < DQ_BUCKETS - 1; i++) {
            dq_cur = (dq_cur + 1) & (DQ_BUCKETS - 1);
            if (dq_head[dq_cur].blk >= 0) {
                dq_read = dq_head[dq_cur];
                dq_head[dq_cur] = dq_tail[dq_cur] = {-1, -1};
                break;
            }
        }
        if (i == DQ_BUCKETS - 1)
            ri_interr(1034);
    }
    rk_dotref r = dq_read;
    rt_search_dot *d = dq_dot(r);
    dq_read = {d->nextblk, d->nextidx};
    rk_dotblk &b = dq_blk[r.blk];
    b.inuse--;
    d->nextidx = b.freehead;
    d->nextblk = -1;
    b.freehead = r.slot;
    rv_dbrdcnt--;
    return d;
}

void ru_unuseddotb(void)
{
    for (int b = 0; b < dq_blkn; b++)
        dq_blk[b].inuse = 0;
}

void ru_reldotb(void)
{
    for (int b = 0; b < dq_blkn; b++)
        ru_mc_relblk(dq_blk[b].mem);
    ru_mc_rellist(dq_blk, dq_blkn, dq_blkcap);
    dq_ins = -1;
    dq_read = {-1, -1};
    for (int k = 0; k < DQ_BUCKETS; k++)
        dq_head[k] = dq_tail[k] = {-1, -1};
    dq_cur = 0;
    rv_dbrdcnt = 0;
}

int ru_dotblocks(void)
{
    return dq_blkn;
}

} // namespace router
