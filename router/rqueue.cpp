// Search dot queue of the wave: 512 cost buckets used cyclically. A dot is
// filed in the bucket `cost` places after the current one and read in bucket
// order, first in first out inside a bucket. Dot records sit in slots of
// blocks that are recycled, so once enough blocks exist a wave allocates
// nothing.
//
// Each bucket owns a chain of blocks and fills them slot after slot (from
// the highest slot of a block down), so that the dots of one bucket lie side
// by side in the order in which they are read: the wave reads memory in a
// stream instead of chasing slots scattered over all blocks. A block goes
// back to the free blocks when its last dot has been read; the block freed
// last is taken first.
//
// Invariants: every block with memory is on exactly one bucket chain, on the
// rest of the chain being consumed or on the free list. The chain being
// consumed is detached from its bucket, so dots filed while it is read
// never join it. rv_dbrdcnt is the number of dots on bucket chains plus the
// rest of the chain being consumed. Insert and read are inline (rkern_int.h).
#include <string.h>

#include "router/rkern_int.h"

namespace router {

rk_dotqueue rk_dq = {{}, 0, -1, 0, nullptr, 0, 0, -1};

int rv_dbrdcnt;
int rv_stepcount, rv_stpmodcnt;

void clrrpblk(int blk)
{
    rk_dotblk &b = rk_dq.blk[blk];
    if (!b.mem)
        ri_interr(1037);
    b.fill = 0;
    b.next = rk_dq.free;
    rk_dq.free = blk;
}

void ru_clrdotb(void)
{
    for (int k = 0; k < DQ_BUCKETS; k++)
        rk_dq.bucket[k] = {-1, -1};
    rk_dq.cur = 0;
    rk_dq.rdblk = -1;
    rv_dbrdcnt = 0;
    rk_dq.free = -1;
    for (int b = rk_dq.blkn - 1; b >= 0; b--)
        if (rk_dq.blk[b].mem)
            clrrpblk(b);
}

void ru_dotnewblock(rk_bucket &k)
{
    if (rk_dq.free < 0) {
        // Every block is in use: the first descriptor without memory, or a
        // new one, gets a new block.
        int b = 0;
        while (b < rk_dq.blkn && !(rk_dq.blk[b].mem == nullptr && rk_dq.blk[b].state == -1))
            b++;
        if (b == rk_dq.blkn) {
            rk_dotblk *e = ru_mc_alclistelem(rk_dq.blk, rk_dq.blkn, rk_dq.blkcap, 20);
            e->state = -1;
        }
        rk_dq.blk[b].mem = static_cast<rt_search_dot *>(
            ru_mc_dim(sizeof(rt_search_dot) * (size_t)rv_dotsperblk));
        clrrpblk(b);
    }
    int b = rk_dq.free;
    rk_dotblk &nb = rk_dq.blk[b];
    rk_dq.free = nb.next;
    nb.next = -1;
    nb.fill = 0;
    if (k.tail < 0)
        k.head = b;
    else
        rk_dq.blk[k.tail].next = b;
    k.tail = b;
}

void ru_dotnextchain(void)
{
    if (rv_dbrdcnt <= 0)
        ri_interr(1033);
    rv_stepcount++;
    if (++rv_stpmodcnt == 13)
        rv_stpmodcnt = 0;
    for (int i = 0; i < DQ_BUCKETS - 1; i++) {
        rk_dq.cur = (rk_dq.cur + 1) & (DQ_BUCKETS - 1);
        rk_bucket &k = rk_dq.bucket[rk_dq.cur];
        if (k.head >= 0) {
            rk_dq.rdblk = k.head;
            rk_dq.rdpos = 0;
            k = {-1, -1};
            return;
        }
    }
    ri_interr(1034);
}

void ru_unuseddotb(void)
{
}

void ru_reldotb(void)
{
    for (int b = 0; b < rk_dq.blkn; b++)
        ru_mc_relblk(rk_dq.blk[b].mem);
    ru_mc_rellist(rk_dq.blk, rk_dq.blkn, rk_dq.blkcap);
    rk_dq.free = -1;
    rk_dq.rdblk = -1;
    for (int k = 0; k < DQ_BUCKETS; k++)
        rk_dq.bucket[k] = {-1, -1};
    rk_dq.cur = 0;
    rv_dbrdcnt = 0;
}

int ru_dotblocks(void)
{
    return rk_dq.blkn;
}

} // namespace router
