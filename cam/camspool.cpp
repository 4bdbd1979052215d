// Spool store (see camspool.h).
#include "cam/camspool.h"

#include <string.h>

#include "base/memalloc.h"
#include "base/memlist.h"
#include "cam/camswap.h"

// Appends integers and doubles as raw bytes to chains of blocks, one chain per key, and reads the
// chains back in key order. Stored bytes pass through storechr into a buffer, for which getfreebuf
// may first write another block to the swap file; loadchr comes back the same way through
// getdatabuf. strstatus enforces the order of calls: sr_init, storing, sr_readstart, reading; once
// reading has begun, only closing the spool leads on. No type marks are kept, so a reader must ask
// for values in the types and order in which they were stored.
int sr_errstat;

namespace {

// first and last are indices into datal, both -1 while the key has received no byte.
struct SortEntry {
    int key;
    int first;
    int last;
};

// Blocks are linked by index, not by pointer, so the chains stay valid when datal grows and moves.
struct DataBlock {
    int next;
    int count;
    int location;
};

SortEntry *sortl;
int sortn, sortcap;
DataBlock *datal;
int datan, datacap;
unsigned char *databufl[SR_MAXBUFS];
int dbufdidxl[SR_MAXBUFS];
int nbufs;
int lastallocbuf;
int strstatus;
// strdatacnt is the read offset within block strdataidx; storing uses the block's own count
// instead.
int strsortidx, strdataidx, strdatacnt;

int fail(int status)
{
    sr_errstat = status;
    return -1;
}

void freelists()
{
    m_free(sortl);
    m_free(datal);
    sortl = nullptr;
    datal = nullptr;
    sortn = sortcap = datan = datacap = 0;
    for (int i = 0; i < nbufs; i++)
        m_free(databufl[i]);
    nbufs = 0;
}

// A buffer that holds no block, evicting the one handed out last when all
// are taken. -1 with the status set.
int getfreebuf()
{
    for (int i = 0; i < nbufs; i++)
        if (dbufdidxl[i] < 0) {
            lastallocbuf = i;
            return i;
        }
    if (lastallocbuf < 0 || lastallocbuf >= nbufs)
        lastallocbuf = 0;
    int b = lastallocbuf;
    int page = sw_allocblk();
    if (page < 0)
        return fail(SR_ESWAP);
    if (sw_writeblk(page, databufl[b], SR_BLOCKSIZE) != 0) {
        sw_freeblk(page);
        return fail(SR_ESWAP);
    }
    // Changed only after the write succeeded, so a failed eviction leaves the block valid in its
    // buffer.
    datal[dbufdidxl[b]].location = page;
    dbufdidxl[b] = -1;
    return b;
}

// The buffer of block d, paging it in when needed; null with the status set.
unsigned char *getdatabuf(int d)
{
    DataBlock *blk = &datal[d];
    // The complement turns a negative location into a buffer index: -1 is buffer 0, -3 is buffer
    // 2.
    if (blk->location < 0)
        return databufl[~blk->location];
    int b = getfreebuf();
    if (b < 0)
        return nullptr;
    blk = &datal[d];
    // The page is freed as soon as it is read, so the block never has two homes. An eviction in
    // getfreebuf takes its page before this one is released, so with all buffers taken one more
    // free page is needed.
    if (sw_readblk(blk->location, databufl[b], SR_BLOCKSIZE) != 0 ||
        sw_freeblk(blk->location) != 0) {
        sr_errstat = SR_ESWAP;
        return nullptr;
    }
    blk->location = ~b;
    dbufdidxl[b] = d;
    return databufl[b];
}

// Binary search: index of key, or ~insertion index.
int findkey(int key)
{
    int lo = 0, hi = sortn;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (sortl[mid].key == key)
            return mid;
        if (sortl[mid].key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The complement keeps a miss negative even at index 0. With keys 10, 20, 30 a search for 25
    // ends at lo = 2 and returns -3, and ~(-3) is the place to insert.
    return ~lo;
}

int storechr(unsigned char c)
{
    SortEntry *s = &sortl[strsortidx];
    // A stream without blocks or with a full last block gets a new one. The test is made for each
    // byte, so a value may straddle two blocks.
    if (strdataidx < 0 || datal[strdataidx].count > SR_BLOCKSIZE - 1) {
        // The buffer first: a failure then leaves the block lists unchanged.
        int b = getfreebuf();
        if (b < 0)
            return -1;
        int d = datan;
        if (m_growlist(reinterpret_cast<void **>(&datal), datan, &datacap, sizeof(DataBlock), 10) != 0)
            return fail(SR_ENOMEM);
        datan++;
        datal[d] = {-1, 0, ~b};
        dbufdidxl[b] = d;
        if (s->last < 0)
            s->first = d;
        else
            datal[s->last].next = d;
        s->last = d;
        strdataidx = d;
    }
    // A stream resumed by sr_storestart may have its last block on a swap page; this brings it
    // back before the byte is added.
    unsigned char *buf = getdatabuf(strdataidx);
    if (!buf)
        return -1;
    DataBlock *blk = &datal[strdataidx];
    buf[blk->count++] = c;
    return 0;
}

int loadchr(unsigned char *c)
{
    for (;;) {
        if (strdataidx >= 0 && strdatacnt < datal[strdataidx].count)
            break;
        if (strdataidx >= 0 && datal[strdataidx].next >= 0) {
            strdataidx = datal[strdataidx].next;
            strdatacnt = 0;
            continue;
        }
        // Next stream with blocks.
        strsortidx++;
        while (strsortidx < sortn && sortl[strsortidx].first < 0)
            strsortidx++;
        if (strsortidx >= sortn) {
            // Held at sortn so that each further read reports SR_EEND again.
            strsortidx = sortn;
            strdataidx = -1;
            return fail(SR_EEND);
        }
        strdataidx = sortl[strsortidx].first;
        strdatacnt = 0;
    }
    unsigned char *buf = getdatabuf(strdataidx);
    if (!buf)
        return -1;
    *c = buf[strdatacnt++];
    return 0;
}

int storebytes(const void *p, int n)
{
    if (strstatus != 3)
        return fail(SR_ESTATE);
    const unsigned char *b = static_cast<const unsigned char *>(p);
    for (int i = 0; i < n; i++)
        if (storechr(b[i]) != 0)
            return -1;
    return 0;
}

int loadbytes(void *p, int n)
{
    if (strstatus != 2)
        return fail(SR_ESTATE);
    unsigned char *b = static_cast<unsigned char *>(p);
    for (int i = 0; i < n; i++)
        if (loadchr(&b[i]) != 0)
            return -1;
    return 0;
}

} // namespace

int sr_init(const char *path)
{
    if (strstatus != 0)
        return fail(SR_ESTATE);
    // Held while the buffers are taken and released afterwards, so that they cannot use up the
    // memory that the growing lists need.
    void *probe = m_malloc(32768);
    if (!probe)
        return fail(SR_ENOMEM);
    nbufs = 0;
    for (int i = 0; i < SR_MAXBUFS; i++) {
        databufl[i] = static_cast<unsigned char *>(m_malloc(SR_BLOCKSIZE));
        // Fewer than 16 buffers is no error; a single one is enough, as getfreebuf can swap it
        // out.
        if (!databufl[i])
            break;
        dbufdidxl[i] = -1;
        nbufs++;
    }
    m_free(probe);
    if (nbufs == 0)
        return fail(SR_ENOMEM);
    sortl = nullptr;
    datal = nullptr;
    sortn = sortcap = datan = datacap = 0;
    lastallocbuf = 0;
    strsortidx = strdataidx = -1;
    strdatacnt = 0;
    if (sw_init(path) != 0) {
        freelists();
        return fail(SR_ESWAP);
    }
    strstatus = 1;
    return 0;
}

int sr_term()
{
    if (strstatus == 0)
        return fail(SR_ESTATE);
    int r = sw_term();
    // Memory and state are released even when closing the swap file failed, so sr_init can be
    // called again.
    freelists();
    strstatus = 0;
    if (r != 0)
        return fail(SR_ESWAP);
    return 0;
}

int sr_storestart(int key)
{
    if (strstatus != 1 && strstatus != 3)
        return fail(SR_ESTATE);
    int i = findkey(key);
    if (i < 0) {
        i = ~i;
        if (m_growlist(reinterpret_cast<void **>(&sortl), sortn, &sortcap, sizeof(SortEntry), 10) != 0)
            return fail(SR_ENOMEM);
        memmove(&sortl[i + 1], &sortl[i], (sortn - i) * sizeof(SortEntry));
        sortn++;
        sortl[i] = {key, -1, -1};
    }
    strsortidx = i;
    // Storing goes on in the last block of the key; -1 for a new key makes the first byte open a
    // block.
    strdataidx = sortl[i].last;
    strstatus = 3;
    return 0;
}

int sr_storeint(int value) { return storebytes(&value, sizeof value); }
int sr_storedbl(double value) { return storebytes(&value, sizeof value); }

int sr_readstart()
{
    if (strstatus != 1 && strstatus != 3)
        return fail(SR_ESTATE);
    strsortidx = -1;
    strdataidx = -1;
    strdatacnt = 0;
    strstatus = 2;
    return 0;
}

int sr_readint(int *out) { return loadbytes(out, sizeof *out); }
int sr_readdbl(double *out) { return loadbytes(out, sizeof *out); }

int sr_bufcount() { return nbufs; }

void sr_reset()
{
    if (strstatus != 0)
        sw_term();
    sw_reset();
    freelists();
    strstatus = 0;
    sr_errstat = 0;
}
