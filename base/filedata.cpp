// Data records of design database files: byte strings of any length, named
// by their record address (block x 32 + slot), written and read byte by byte
// through the one sequential operation a handle can have under way.
//
// Record content: a 4-byte length L (int32, little-endian), then the L bytes.
// The content is cut into pieces of 506 bytes; the last piece (1..506 bytes)
// goes into a data block when it is longer than 465 bytes and into a chain of
// 15-byte slots of a sub-block block otherwise.
//
// Data block (type 253):
//   bytes     meaning
//   0..3      address of the next piece (a data block, or the first slot of
//             the tail chain); -1 in the last piece
//   4         1 in the record's first piece, else 0
//   5..510    506 content bytes (the first piece starts with the length)
//   511       253
//
// Sub-block block (type 252): 32 slots of 16 bytes, slot i at 16 i.
//   slot bytes 0..14   content; zero in a free slot, except that the first
//                      free slot holds the address of the next block's first
//                      free slot in the same free list (0..3, -1 at the end)
//                      and of the previous one (4..7, -1 at the head)
//   slot i < 31, byte 15   link byte: bit 7 in use, bits 0..5 the next slot of
//                      the chain (63 at the end); bit 6 of slot 30's link byte
//                      is the in-use bit of slot 31, 0 in every other
//   slot 31, byte 15   the block type 252; slot 31 can only end a chain
//
// Invariants:
//   1. A chain runs through one block in ascending slot order; a record's
//      first slot is in use and the link target of no other slot.
//   2. The free slots of a block form one ascending chain; the block is in
//      free list k (header freeruns[k], doubly linked through the first free
//      slots) exactly when it has k+1 free slots, 1 <= k+1 <= 31. A block
//      without free slots is in no list; one with 32 is a free block.
//   3. dataopstate is 2 while writing, 1 while reading, -1 while a write
//      step or an erasure is under way or after one failed.
#include <limits.h>
#include <string.h>

#include "base/filedamage.h"
#include "base/filesys_int.h"
#include "base/memalloc.h"

#define DPIECE 506        // content bytes of a data block
#define DDATAOFF 5        // first content byte of a data block
#define DTAILMAX 465      // longest last piece kept in slots
#define DSLOTDATA 15      // content bytes of a slot
#define DSLOTS 32
#define DENDLINK 63       // link value that ends a chain

static int dfail(int status)
{
    d_errstat = status;
    return -1;
}

// ---- Sub-block blocks -------------------------------------------------------

static inline void dsetinuse(unsigned char *b, int s, int on)
{
    unsigned char *p = s == 31 ? &b[16 * 30 + 15] : &b[16 * s + 15];
    unsigned char bit = s == 31 ? 0x40 : 0x80;
    *p = static_cast<unsigned char>(on ? *p | bit : *p & ~bit);
}

static inline void dsetlink(unsigned char *b, int s, int next)
{
    b[16 * s + 15] = static_cast<unsigned char>((b[16 * s + 15] & 0xc0) | next);
}

// Number of free slots of a block; *first receives the lowest (-1 none).
static int dfreecount(const unsigned char *b, int *first)
{
    int m = 0;
    *first = -1;
    for (int s = 0; s < DSLOTS; s++)
        if (!dslotinuse(b, s)) {
            if (*first < 0)
                *first = s;
            m++;
        }
    return m;
}

// Reads the sub-block block of address a into buf and checks that the slot
// is free, as the first free slot of a block in a free list is (else 6).
static int drdfirstfree(ddb_handle h, int32_t a, unsigned char *buf)
{
    if (a < 0)
        return D_DAMAGED();
    if (readrec(h, a >> 5, buf) != 0)
        return -1;
    if (buf[DDB_BLOCKSIZE - 1] != DDB_BT_SUBBLOCK || dslotinuse(buf, a & 31))
        return D_DAMAGED();
    return 0;
}

// Sets the forward (off 0) or backward (off 4) address of the free-list
// member at address a to v, after checking that it holds `expect` (else 6).
static int dsetfree(ddb_handle h, int32_t a, int off, int32_t v, int32_t expect)
{
    unsigned char buf[DDB_BLOCKSIZE];
    if (drdfirstfree(h, a, buf) != 0)
        return -1;
    unsigned char *p = buf + 16 * (a & 31) + off;
    if (d_get32(p) != expect)
        return D_DAMAGED();
    d_put32(p, v);
    return writerec(h, a >> 5, buf);
}

// Puts block blk (image b, in no list, nfree free slots from slot first) at
// the head of free list nfree-1. The image is not written here.
static int dpushfree(ddb_handle h, int32_t blk, unsigned char *b, int first, int nfree)
{
    fa_entry &e = fa[h];
    int32_t a = blk * DSLOTS + first;
    int32_t head = e.freeruns[nfree - 1];
    d_put32(b + 16 * first, head);
    d_put32(b + 16 * first + 4, -1);
    if (head != -1) {
        if (head >> 5 == blk)
            return D_DAMAGED();
        if (dsetfree(h, head, 4, a, -1) != 0)
            return -1;
    }
    e.freeruns[nfree - 1] = a;
    return 0;
}

// ---- Operation state --------------------------------------------------------

// The state every start of an operation needs: 0 (6 when -1, else 7).
static int dstartstate(ddb_handle h)
{
    if (!dcheckhandle(h))
        return -1;
    int s = fa[h].dataopstate;
    if (s == -1)
        return D_DAMAGED();
    if (s != 0)
        return dfail(DDB_EINVAL);
    return 0;
}

static int dgetbufs(fa_entry &e, int n)
{
    for (int i = 0; i < n; i++)
        if (!e.dbuf[i]) {
            e.dbuf[i] = static_cast<unsigned char *>(m_malloc(DDB_BLOCKSIZE));
            if (!e.dbuf[i]) {
                dfreebufs(&e);
                return dfail(DDB_ENOMEM);
            }
        }
    return 0;
}

// ---- Writing ----------------------------------------------------------------

int d_putstart(ddb_handle h)
{
    if (dstartstate(h) != 0)
        return -1;
    fa_entry &e = fa[h];
    if (!e.writable)
        return dfail(DDB_EINVAL);
    if (dgetbufs(e, 2) != 0)
        return -1;
    e.dcur = 0;
    e.dpos = 4;       // the length is filled in at the end
    e.dcount = 0;
    e.dpieces = 0;
    e.daddr = -1;
    e.dblock = -1;
    e.dslot = -1;
    e.dataopstate = 2;
    return 0;
}

// The current buffer is full: it gets a block and becomes the held-back
// piece; the piece held back so far now knows its link and is written.
static int dputfull(ddb_handle h, int byte)
{
    fa_entry &e = fa[h];
    e.dataopstate = -1;
    unsigned char *full = e.dbuf[e.dcur];
    int32_t blk = d_alloc(h);
    if (blk < 0)
        return -1;
    full[4] = e.dpieces == 0 ? 1 : 0;
    full[DDB_BLOCKSIZE - 1] = DDB_BT_DATA;
    if (e.dpieces == 0) {
        e.daddr = blk * DSLOTS;
    } else {
        unsigned char *held = e.dbuf[1 - e.dcur];
        d_put32(held, blk * DSLOTS);
        if (writerec(h, e.dblock, held) != 0)
            return -1;
    }
    e.dblock = blk;
    e.dcur = 1 - e.dcur;
    e.dpieces++;
    e.dbuf[e.dcur][DDATAOFF] = static_cast<unsigned char>(byte);
    e.dpos = 1;
    e.dcount++;
    e.dataopstate = 2;
    return 0;
}

int d_putchar(ddb_handle h, int byte)
{
    if (static_cast<unsigned>(h) >= DDB_MAXHANDLES || !fa[h].inuse || fa[h].dataopstate != 2)
        return dfail(DDB_EINVAL);
    fa_entry &e = fa[h];
    if (e.dcount == INT32_MAX)
        return dfail(DDB_ELIMIT);
    if (e.dpos < DPIECE) {
        e.dbuf[e.dcur][DDATAOFF + e.dpos++] = static_cast<unsigned char>(byte);
        e.dcount++;
        return 0;
    }
    return dputfull(h, byte);
}

int d_putbytes(ddb_handle h, const unsigned char *p, int n)
{
    if (static_cast<unsigned>(h) >= DDB_MAXHANDLES || !fa[h].inuse || fa[h].dataopstate != 2 || n < 0)
        return dfail(DDB_EINVAL);
    fa_entry &e = fa[h];
    if (n > INT32_MAX - e.dcount)
        return dfail(DDB_ELIMIT);
    while (n > 0) {
        if (e.dpos == DPIECE) {
            if (dputfull(h, *p++) != 0)
                return -1;
            n--;
            continue;
        }
        int k = DPIECE - e.dpos < n ? DPIECE - e.dpos : n;
        memcpy(e.dbuf[e.dcur] + DDATAOFF + e.dpos, p, static_cast<size_t>(k));
        e.dpos += k;
        e.dcount += k;
        p += k;
        n -= k;
    }
    return 0;
}

// Stores the last piece of n bytes (1..465, the current buffer) in slots:
// from the block of the lowest free list that has room, else a new block.
// Links the held-back piece to the tail first. Returns the tail's address.
static int32_t dputtail(ddb_handle h, int n)
{
    fa_entry &e = fa[h];
    int c = (n + DSLOTDATA - 1) / DSLOTDATA;
    int k = c - 1;
    while (k < DDB_FREERUNS && e.freeruns[k] == -1)
        k++;
    int32_t tail, blk;
    if (k < DDB_FREERUNS) {
        tail = e.freeruns[k];
        if (tail < 0)
            return D_DAMAGED();
        blk = tail >> 5;
    } else {
        blk = d_alloc(h);
        if (blk < 0)
            return -1;
        tail = blk * DSLOTS;
    }
    unsigned char *held = e.dbuf[1 - e.dcur];
    if (e.dpieces > 0) {
        d_put32(held, tail);
        if (writerec(h, e.dblock, held) != 0)
            return -1;
    }
    // The held-back buffer is free now and takes the sub-block block.
    unsigned char *sb = held;
    int nfree;
    if (k < DDB_FREERUNS) {
        if (drdfirstfree(h, tail, sb) != 0)
            return -1;
        int first;
        nfree = dfreecount(sb, &first);
        unsigned char *f = sb + 16 * (tail & 31);
        if (first != (tail & 31) || nfree != k + 1 || d_get32(f + 4) != -1)
            return D_DAMAGED();
        int32_t next = d_get32(f);
        if (next != -1) {
            if (next >> 5 == blk)
                return D_DAMAGED();
            if (dsetfree(h, next, 4, -1, tail) != 0)
                return -1;
        }
        e.freeruns[k] = next;
    } else {
        memset(sb, 0, DDB_BLOCKSIZE);
        for (int i = 0; i < 31; i++)
            sb[16 * i + 15] = static_cast<unsigned char>(i + 1);
        sb[DDB_BLOCKSIZE - 1] = DDB_BT_SUBBLOCK;
        nfree = DSLOTS;
    }
    const unsigned char *src = e.dbuf[e.dcur] + DDATAOFF;
    int s = tail & 31;
    for (int i = 0;; i++) {
        unsigned char *slot = sb + 16 * s;
        int len = n - DSLOTDATA * i < DSLOTDATA ? n - DSLOTDATA * i : DSLOTDATA;
        memcpy(slot, src + DSLOTDATA * i, static_cast<size_t>(len));
        memset(slot + len, 0, static_cast<size_t>(DSLOTDATA - len));
        dsetinuse(sb, s, 1);
        if (i == c - 1)
            break;
        int nx = s < 31 ? dslotlink(sb, s) : DENDLINK;
        if (nx <= s || nx > 31 || dslotinuse(sb, nx))
            return D_DAMAGED();
        s = nx;
    }
    int rest = DENDLINK;
    if (s < 31) {
        rest = dslotlink(sb, s);
        dsetlink(sb, s, DENDLINK);
    }
    int remaining = nfree - c;
    if (remaining > 0) {
        if (rest <= s || rest > 31 || dslotinuse(sb, rest))
            return D_DAMAGED();
        if (dpushfree(h, blk, sb, rest, remaining) != 0)
            return -1;
    }
    if (writerec(h, blk, sb) != 0)
        return -1;
    return tail;
}

int32_t d_putend(ddb_handle h)
{
    if (!dcheckhandle(h))
        return -1;
    fa_entry &e = fa[h];
    if (e.dataopstate != 2)
        return dfail(DDB_EINVAL);
    e.dataopstate = -1;
    unsigned char *cur = e.dbuf[e.dcur];
    unsigned char *held = e.dbuf[1 - e.dcur];
    int n = e.dpos;
    // The length goes into the first piece while it is still in a buffer:
    // the current one for a single piece, the held-back one for two.
    if (e.dpieces == 0)
        d_put32(cur + DDATAOFF, e.dcount);
    else if (e.dpieces == 1)
        d_put32(held + DDATAOFF, e.dcount);
    int32_t tail;
    if (n > DTAILMAX) {
        int32_t blk = d_alloc(h);
        if (blk < 0)
            return -1;
        tail = blk * DSLOTS;
        d_put32(cur, -1);
        cur[4] = e.dpieces == 0 ? 1 : 0;
        // The unused end of the block is zero, so that equal content gives
        // equal files whatever the buffer held before.
        memset(cur + DDATAOFF + n, 0, static_cast<size_t>(DPIECE - n));
        cur[DDB_BLOCKSIZE - 1] = DDB_BT_DATA;
        if (e.dpieces > 0) {
            d_put32(held, tail);
            if (writerec(h, e.dblock, held) != 0)
                return -1;
        }
        if (writerec(h, blk, cur) != 0)
            return -1;
    } else {
        tail = dputtail(h, n);
        if (tail < 0)
            return -1;
    }
    if (e.dpieces == 0) {
        e.daddr = tail;
    } else if (e.dpieces >= 2) {
        // The first block was written long ago: read it back for the length.
        if (readrec(h, e.daddr >> 5, cur) != 0)
            return -1;
        if (cur[DDB_BLOCKSIZE - 1] != DDB_BT_DATA || cur[4] != 1)
            return D_DAMAGED();
        d_put32(cur + DDATAOFF, e.dcount);
        if (writerec(h, e.daddr >> 5, cur) != 0)
            return -1;
    }
    dfreebufs(&e);
    e.dataopstate = 0;
    return e.daddr;
}

// ---- Reading ----------------------------------------------------------------

// Loads the piece at address a into the read buffer: a data block addressed
// with slot 0 whose first-piece byte fits, or a valid chain start. Anything
// else gives 7 for the record's first piece and 6 for later ones.
static int dloadpiece(ddb_handle h, int32_t a, int first)
{
    fa_entry &e = fa[h];
    int bad = first ? DDB_EINVAL : DDB_EDAMAGED;
    if (a < 0)
        return dfail(bad);
    unsigned char *b = e.dbuf[0];
    if (readrec(h, a >> 5, b) != 0) {
        if (d_errstat == DDB_EDAMAGED)
            d_errstat = bad;
        return -1;
    }
    int s = a & 31;
    if (b[DDB_BLOCKSIZE - 1] == DDB_BT_DATA) {
        if (s != 0 || b[4] != (first ? 1 : 0))
            return dfail(bad);
        e.dslot = -1;
    } else if (b[DDB_BLOCKSIZE - 1] == DDB_BT_SUBBLOCK) {
        if (!dchainstart(b, s))
            return dfail(bad);
        e.dslot = s;
    } else {
        return dfail(bad);
    }
    e.dblock = a >> 5;
    e.dpos = 0;
    return 0;
}

int32_t d_getstart(ddb_handle h, int32_t addr)
{
    if (dstartstate(h) != 0)
        return -1;
    fa_entry &e = fa[h];
    if (dgetbufs(e, 1) != 0)
        return -1;
    if (dloadpiece(h, addr, 1) != 0) {
        dfreebufs(&e);
        return -1;
    }
    const unsigned char *b = e.dbuf[0];
    int32_t len = d_get32(e.dslot < 0 ? b + DDATAOFF : b + 16 * e.dslot);
    if (len < 0) {
        dfreebufs(&e);
        return D_DAMAGED();
    }
    e.daddr = addr;
    e.dcount = len;
    e.dpos = 4;
    e.dpieces = 0;
    e.dataopstate = 1;
    return len;
}

// The current piece or slot is used up: moves to the next one. A failure
// ends the reading.
static int dgetnext(ddb_handle h)
{
    fa_entry &e = fa[h];
    e.dataopstate = 0;
    const unsigned char *b = e.dbuf[0];
    if (e.dslot < 0) {
        if (dloadpiece(h, d_get32(b), 0) != 0) {
            dfreebufs(&e);
            return -1;
        }
        e.dpieces++;
    } else {
        int s = e.dslot;
        int nx = s < 31 ? dslotlink(b, s) : DENDLINK;
        if (nx <= s || nx > 31 || !dslotinuse(b, nx)) {
            dfreebufs(&e);
            return D_DAMAGED();
        }
        e.dslot = nx;
        e.dpos = 0;
    }
    e.dataopstate = 1;
    e.dcount--;
    return e.dslot < 0 ? e.dbuf[0][DDATAOFF + e.dpos++] : e.dbuf[0][16 * e.dslot + e.dpos++];
}

int d_getchar(ddb_handle h)
{
    if (static_cast<unsigned>(h) >= DDB_MAXHANDLES || !fa[h].inuse || fa[h].dataopstate != 1)
        return dfail(DDB_EINVAL);
    fa_entry &e = fa[h];
    if (e.dcount <= 0)
        return dfail(DDB_EEND);
    if (e.dslot < 0) {
        if (e.dpos < DPIECE) {
            e.dcount--;
            return e.dbuf[0][DDATAOFF + e.dpos++];
        }
    } else if (e.dpos < DSLOTDATA) {
        e.dcount--;
        return e.dbuf[0][16 * e.dslot + e.dpos++];
    }
    return dgetnext(h);
}

int d_getbytes(ddb_handle h, unsigned char *p, int n)
{
    if (static_cast<unsigned>(h) >= DDB_MAXHANDLES || !fa[h].inuse || fa[h].dataopstate != 1 || n < 1)
        return dfail(DDB_EINVAL);
    fa_entry &e = fa[h];
    if (e.dcount <= 0)
        return dfail(DDB_EEND);
    int got = 0;
    int room = e.dslot < 0 ? DPIECE : DSLOTDATA;
    if (e.dpos == room) {
        // The current piece or slot is used up: the next one, its first byte.
        int c = dgetnext(h);
        if (c < 0)
            return -1;
        p[got++] = static_cast<unsigned char>(c);
        room = e.dslot < 0 ? DPIECE : DSLOTDATA;
    }
    // Within a sub-block block the slots of a chain are copied one by one;
    // a data block's bytes at once.
    while (got < n && e.dcount > 0) {
        int k = room - e.dpos;
        if (k > n - got)
            k = n - got;
        if (k > e.dcount)
            k = e.dcount;
        const unsigned char *src = e.dslot < 0 ? e.dbuf[0] + DDATAOFF : e.dbuf[0] + 16 * e.dslot;
        memcpy(p + got, src + e.dpos, static_cast<size_t>(k));
        e.dpos += k;
        e.dcount -= k;
        got += k;
        if (e.dslot < 0 || got == n || e.dcount == 0)
            break;
        // The next slot of the chain lies in the same block: no block read.
        int c = dgetnext(h);
        if (c < 0)
            return -1;
        p[got++] = static_cast<unsigned char>(c);
    }
    return got;
}

int dgetrun(ddb_handle h, unsigned char *p, int n)
{
    int got = d_getbytes(h, p, n);
    if (got <= 0)
        return got;
    fa_entry &e = fa[h];
    static unsigned char next[DDB_BLOCKSIZE];
    while (got < n && e.dslot < 0 && e.dpos == DPIECE && e.dcount > 0) {
        // The checks of dloadpiece for a later piece, on a copy, so that a
        // piece that fails leaves the read where it was.
        int32_t a = d_get32(e.dbuf[0]);
        if (a < 0 || (a & 31) != 0 || a >> 5 < 1 || a >> 5 >= e.blockcount)
            break;
        int status = d_errstat;
        if (dreadpast(h, a >> 5, next) != 0) {
            d_errstat = status;
            break;
        }
        if (next[DDB_BLOCKSIZE - 1] != DDB_BT_DATA || next[4] != 0)
            break;
        memcpy(e.dbuf[0], next, DDB_BLOCKSIZE);
        e.dblock = a >> 5;
        e.dpieces++;
        int k = n - got < DPIECE ? n - got : DPIECE;
        if (k > e.dcount)
            k = e.dcount;
        memcpy(p + got, e.dbuf[0] + DDATAOFF, static_cast<size_t>(k));
        e.dpos = k;
        e.dcount -= k;
        got += k;
    }
    return got;
}

int d_getend(ddb_handle h)
{
    if (!dcheckhandle(h))
        return -1;
    fa_entry &e = fa[h];
    if (e.dataopstate != 1)
        return dfail(DDB_EINVAL);
    dfreebufs(&e);
    e.dataopstate = 0;
    return 0;
}

// ---- Whole records ----------------------------------------------------------

const unsigned char *dwholeblock(ddb_handle h, int32_t blk, uint32_t *linked)
{
    if (!dcheckhandle(h) || fa[h].dataopstate != 0)
        return nullptr;
    const unsigned char *b = dreadptr(h, blk);
    if (!b || b[DDB_BLOCKSIZE - 1] != DDB_BT_SUBBLOCK)
        return nullptr;
    if (linked) {
        // The links looked at once for all records of the block
        // (dchainstart): bit t when a lower slot links to slot t.
        uint64_t m = 0;
        for (int i = 0; i < 31; i++) {
            unsigned t = dslotlink(b, i);
            m |= static_cast<uint64_t>(t > static_cast<unsigned>(i)) << t;
        }
        *linked = static_cast<uint32_t>(m);
    }
    return b;
}

int32_t dwholerec(const unsigned char *b, const uint32_t *linked, int s, unsigned char *out, int32_t cap)
{
    if (linked ? !dslotinuse(b, s) || (*linked >> s & 1) : !dchainstart(b, s))
        return -2;
    int32_t len = d_get32(b + 16 * s);
    if (len < 0 || len > cap)
        return -2;
    // The content: slot s after the length, then the slots of the chain.
    int32_t got = 0;
    int pos = 4;
    for (;;) {
        int k = DSLOTDATA - pos;
        if (k > len - got)
            k = len - got;
        memcpy(out + got, b + 16 * s + pos, static_cast<size_t>(k));
        got += k;
        if (got == len)
            return len;
        int nx = s < 31 ? dslotlink(b, s) : DENDLINK;
        if (nx <= s || nx > 31 || !dslotinuse(b, nx))
            return -2;
        s = nx;
        pos = 0;
    }
}

// ---- Erasing ----------------------------------------------------------------

// Frees the slot tail starting at address a, whose block image is in b: the
// block leaves its free list, the chain's slots become free, the free chain
// is rebuilt, and the block goes to the head of its new list, or back to the
// free block list when all its slots are free.
static int derasetail(ddb_handle h, int32_t a, unsigned char *b)
{
    fa_entry &e = fa[h];
    int32_t blk = a >> 5;
    int first;
    int m = dfreecount(b, &first);
    if (m > 0) {
        int32_t me = blk * DSLOTS + first;
        int32_t next = d_get32(b + 16 * first);
        int32_t prev = d_get32(b + 16 * first + 4);
        if ((next != -1 && next >> 5 == blk) || (prev != -1 && prev >> 5 == blk))
            return D_DAMAGED();
        if (prev == -1 && e.freeruns[m - 1] != me)
            return D_DAMAGED();
        if (next != -1 && dsetfree(h, next, 4, prev, me) != 0)
            return -1;
        if (prev == -1)
            e.freeruns[m - 1] = next;
        else if (dsetfree(h, prev, 0, next, me) != 0)
            return -1;
    }
    for (int s = a & 31;;) {
        dsetinuse(b, s, 0);
        if (s == 31)
            break;
        int nx = dslotlink(b, s);
        if (nx == DENDLINK)
            break;
        if (nx > 31 || nx <= s || !dslotinuse(b, nx))
            return D_DAMAGED();
        s = nx;
    }
    int prevfree = -1;
    int nfree = 0;
    first = -1;
    for (int s = 0; s < DSLOTS; s++) {
        if (dslotinuse(b, s))
            continue;
        memset(b + 16 * s, 0, DSLOTDATA);
        if (prevfree >= 0)
            dsetlink(b, prevfree, s);
        else
            first = s;
        prevfree = s;
        nfree++;
    }
    if (prevfree < 31)
        dsetlink(b, prevfree, DENDLINK);
    if (nfree == DSLOTS)
        return d_free(h, blk);
    if (dpushfree(h, blk, b, first, nfree) != 0)
        return -1;
    return writerec(h, blk, b);
}

int d_erase(ddb_handle h, int32_t addr)
{
    if (dstartstate(h) != 0)
        return -1;
    fa_entry &e = fa[h];
    if (!e.writable || addr < 0)
        return dfail(DDB_EINVAL);
    e.dataopstate = -1;
    unsigned char b[DDB_BLOCKSIZE];
    int32_t a = addr;
    for (int first = 1;; first = 0) {
        int bad = first ? DDB_EINVAL : DDB_EDAMAGED;
        int32_t blk = a >> 5;
        int s = a & 31;
        int ok = a >= 0 && readrec(h, blk, b) == 0;
        if (!ok && a >= 0 && d_errstat != DDB_EDAMAGED)
            return -1;   // an I/O failure passes through
        if (ok && b[DDB_BLOCKSIZE - 1] == DDB_BT_DATA && s == 0 && b[4] == (first ? 1 : 0)) {
            int32_t link = d_get32(b);
            if (d_free(h, blk) != 0)
                return -1;
            if (link == -1)
                break;
            a = link;
            continue;
        }
        if (ok && b[DDB_BLOCKSIZE - 1] == DDB_BT_SUBBLOCK && dchainstart(b, s)) {
            if (derasetail(h, a, b) != 0)
                return -1;
            break;
        }
        if (first)
            e.dataopstate = 0;
        return dfail(bad);
    }
    e.dataopstate = 0;
    return 0;
}
