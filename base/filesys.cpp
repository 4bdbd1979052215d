// Block layer of design database files: handles, header, locks, the shared
// read cache, block allocation and raw blocks. See filesys.h.
#include "base/filedamage.h"
#include "base/filesys_int.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "base/memalloc.h"
#include "base/qsort.h"

int d_errstat;
fa_entry fa[DDB_MAXHANDLES];

static const unsigned char dmagic[11] = {'D', 'T', 'Y', 'P', 'E', '0', '0', '1', 3, 1, 0};

// Header field offsets.
enum {
    HDR_BLOCKCOUNT = 16,
    HDR_FREEBLOCK = 20,
    HDR_KEYROOT = 24,
    HDR_FREERUNS = 28,
    HDR_MODFLAG = 152,
    HDR_KEYOPFLAG = 154,
    HDR_DATAOPSTATE = 156,
};

// ---- Block cache ------------------------------------------------------------

struct dce_entry {
    unsigned char *buf;
    int32_t block;      // -1 for an empty entry
    int handle;
    int counter;        // 0..10, 10 for the block used last
};

static dce_entry dce[DDB_CACHEBLOCKS];
static unsigned char recbuf[DDB_BLOCKSIZE];
static long dwritefail = -1;    // test seam: block writes left before failing
static long diocalls;           // system calls on database files, for tests
long dwritegen;
long dcachefills;

// Counts one system call on a database file.
#define DIO(call) (diocalls++, (call))

// Allocates missing cache buffers and empties every entry.
static int dprepcache()
{
    dkeyforget(-1);
    for (auto &c : dce) {
        if (!c.buf) {
            c.buf = static_cast<unsigned char *>(m_malloc(DDB_BLOCKSIZE));
            if (!c.buf) {
                d_errstat = DDB_ENOMEM;
                return -1;
            }
        }
        c.block = -1;
        c.handle = -1;
        c.counter = 0;
    }
    return 0;
}

static void dfreecache()
{
    for (auto &c : dce) {
        m_free(c.buf);
        c = dce_entry{nullptr, -1, -1, 0};
    }
}

// Removes block n of the file of handle h from the cache, for every handle
// that has the same file open.
static void duncache(ddb_handle h, int32_t n)
{
    for (auto &c : dce)
        if (c.block == n && c.handle >= 0 && fa[c.handle].inuse &&
            fa[c.handle].lockidx == fa[h].lockidx) {
            c.block = -1;
            c.handle = -1;
            c.counter = 0;
        }
}

static void duncachehandle(ddb_handle h)
{
    for (auto &c : dce)
        if (c.handle == h) {
            c.block = -1;
            c.handle = -1;
            c.counter = 0;
        }
}

// ---- Locks ------------------------------------------------------------------
// One lock per file and process, on an open file description of its own, so
// that closing or reopening a handle's descriptor never drops it. A file
// first opened read-only borrows that handle's descriptor instead of a copy
// (read-only descriptors are never reopened); when that handle goes while
// others stay, the entry keeps its descriptor open.

// Block buffer of one file, below the cache: the write-behind set (blocks
// written under the write lock and not yet in the file, in order of their
// first write, found by block through an open-addressed table) and a
// direct-mapped store of blocks read ahead, as the file holds them. A block
// leaves the store when it is handed to the cache, so that a block the
// cache has dropped is read from the file again, as without the store. A
// block of the set is served from the set; its copy in the store goes when
// the set is written. While a statement asks for it (dkeepreads), blocks
// handed to the cache stay in the store as well: the statement holds its
// lock throughout, so no other program changes them, and every block it
// visits again is read once. A run after a miss is short; a miss where an earlier
// run ended (one of a few streams read side by side, such as key nodes and
// the records they name) doubles that stream's run; so does a miss a few
// blocks beyond, where other blocks lie between a stream's records.
#define DW_MAX 2048             // blocks of the write-behind set
#define DW_HASH 4096            // its table: a power of two above DW_MAX
#define DC_BLOCKS 8192          // blocks of the read store, a power of two
#define DR_MIN 8                // read-ahead run after a random miss
#define DR_BACK 4               // blocks before a random miss read with it
#define DR_MAX 256              // longest read-ahead run
#define DR_STREAMS 4
#define DR_GAP 64               // blocks a stream may skip and go on
#define DW_IOV 512              // blocks per vectored write
#define DR_HELD 4               // blocks held already in a row that end a run before them

struct dw_entry {
    int32_t block;
    int32_t slot;       // its content: wdata + slot * DDB_BLOCKSIZE
};

struct dblkbuf {
    dw_entry *wlist;            // DW_MAX entries, wn used
    unsigned char *wdata;       // DW_MAX blocks
    int32_t *whash;             // DW_HASH entries: slot + 1, 0 empty
    int wn;
    unsigned char *rdata;       // DC_BLOCKS blocks: block n in slot n mod DC_BLOCKS
    int64_t *rtag;              // per slot: repoch << 32 | the block it holds; another epoch or -1: none
    int32_t repoch;             // forgetting the store starts a new epoch
    int32_t send[DR_STREAMS];   // block after each stream's last run, -1 none
    int ssize[DR_STREAMS];      // length of that run
    int snext;                  // stream to replace next
    int keep;                   // blocks handed to the cache stay in the store (dkeepreads)
};

struct dlock_entry {
    int refs;           // handles of this process on the file
    int writers;        // of those, read/write handles
    int fd;             // the description that holds the lock
    int fdwritable;
    dev_t dev;
    ino_t ino;
    int owner;          // handle whose descriptor fd is, -1 when fd is the entry's own
    dblkbuf *buf;       // kept with the entry's slot from its first use on
};

static const dlock_entry dlockfree = {0, 0, -1, 0, 0, 0, -1, nullptr};

static dlock_entry dlocks[DDB_MAXHANDLES];

// ---- Block buffer -----------------------------------------------------------

// Test seam: one block write more, or status 3 when the limit is reached.
// Counts the writes callers ask for, whenever they reach the file.
static int dseam()
{
    if (dwritefail == 0) {
        d_errstat = DDB_EIO;
        return -1;
    }
    if (dwritefail > 0)
        dwritefail--;
    return 0;
}

// The store's tag of block n in the current epoch; whether slot n holds it.
static inline int64_t drkey(const dblkbuf *b, int32_t n)
{
    return static_cast<int64_t>(b->repoch) << 32 | static_cast<uint32_t>(n);
}
static inline int drheld(const dblkbuf *b, int32_t n)
{
    return b->rtag[n & (DC_BLOCKS - 1)] == drkey(b, n);
}

// Empties the read store.
static void drforget(dblkbuf *b)
{
    if (b->rtag && ++b->repoch == INT32_MAX) {
        memset(b->rtag, 0xff, DC_BLOCKS * sizeof(int64_t));
        b->repoch = 0;
    }
    for (int i = 0; i < DR_STREAMS; i++) {
        b->send[i] = -1;
        b->ssize[i] = 0;
    }
}

static void dbuffree(dlock_entry &l)
{
    if (!l.buf)
        return;
    m_free(l.buf->wlist);
    m_free(l.buf->wdata);
    m_free(l.buf->whash);
    m_free(l.buf->rdata);
    m_free(l.buf->rtag);
    m_free(l.buf);
    l.buf = nullptr;
}

// The buffer of lock entry idx with its read part and, for a writer, its
// write part; null with status 1. Taken when a handle opens, so that a block
// write never fails for memory in the middle of a change; a slot keeps its
// buffer for the files that use it later (until d_reset).
static dblkbuf *dbufget(int idx, int write)
{
    dlock_entry &l = dlocks[idx];
    if (!l.buf) {
        l.buf = static_cast<dblkbuf *>(m_malloc(sizeof(dblkbuf)));
        if (!l.buf) {
            d_errstat = DDB_ENOMEM;
            return nullptr;
        }
        memset(l.buf, 0, sizeof(dblkbuf));
    }
    dblkbuf *b = l.buf;
    if (write && !b->wdata) {
        b->wlist = static_cast<dw_entry *>(m_malloc(DW_MAX * sizeof(dw_entry)));
        b->wdata = static_cast<unsigned char *>(m_malloc(static_cast<size_t>(DW_MAX) * DDB_BLOCKSIZE));
        b->whash = static_cast<int32_t *>(m_malloc(DW_HASH * sizeof(int32_t)));
        if (!b->wlist || !b->wdata || !b->whash) {
            m_free(b->wlist);
            m_free(b->wdata);
            m_free(b->whash);
            b->wlist = nullptr;
            b->wdata = nullptr;
            b->whash = nullptr;
            d_errstat = DDB_ENOMEM;
            return nullptr;
        }
        memset(b->whash, 0, DW_HASH * sizeof(int32_t));
        b->wn = 0;
    }
    if (!b->rdata) {
        b->rdata = static_cast<unsigned char *>(m_malloc(static_cast<size_t>(DC_BLOCKS) * DDB_BLOCKSIZE));
        b->rtag = static_cast<int64_t *>(m_malloc(DC_BLOCKS * sizeof(int64_t)));
        if (!b->rdata || !b->rtag) {
            m_free(b->rdata);
            m_free(b->rtag);
            b->rdata = nullptr;
            b->rtag = nullptr;
            d_errstat = DDB_ENOMEM;
            return nullptr;
        }
        memset(b->rtag, 0xff, DC_BLOCKS * sizeof(int64_t));
        b->repoch = 0;
        drforget(b);
    }
    return b;
}

static uint32_t dwhash(int32_t n)
{
    return (static_cast<uint32_t>(n) * 2654435761u) >> 20 & (DW_HASH - 1);
}

// Slot of block n in the write-behind set, or -1.
static int dwfind(const dblkbuf *b, int32_t n)
{
    if (!b || b->wn == 0)
        return -1;
    for (uint32_t k = dwhash(n);; k = (k + 1) & (DW_HASH - 1)) {
        int32_t v = b->whash[k];
        if (v == 0)
            return -1;
        if (b->wlist[v - 1].block == n)
            return v - 1;
    }
}

// Forgets the write-behind set (a crash, a truncation) and the window.
static void dbufdrop(int idx)
{
    dblkbuf *b = dlocks[idx].buf;
    if (!b)
        return;
    if (b->wn > 0) {
        b->wn = 0;
        memset(b->whash, 0, DW_HASH * sizeof(int32_t));
    }
    drforget(b);
}

static int cmpdw(const void *a, const void *b)
{
    int32_t x = static_cast<const dw_entry *>(a)->block, y = static_cast<const dw_entry *>(b)->block;
    return x < y ? -1 : x > y;
}

// Writes cnt blocks from iov at block n in one call, repeating it for
// what a short write left.
static int dwritev(int fd, int32_t n, struct iovec *iov, int cnt)
{
    off_t off = static_cast<off_t>(n) * DDB_BLOCKSIZE;
    while (cnt > 0) {
        ssize_t w = DIO(pwritev(fd, iov, cnt, off));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return -1;
        off += w;
        while (cnt > 0 && static_cast<size_t>(w) >= iov->iov_len) {
            w -= static_cast<ssize_t>(iov->iov_len);
            iov++;
            cnt--;
        }
        if (cnt > 0 && w > 0) {
            iov->iov_base = static_cast<char *>(iov->iov_base) + w;
            iov->iov_len -= static_cast<size_t>(w);
        }
    }
    return 0;
}

// Writes the write-behind set of lock entry idx to the file in ascending
// block order, each run of consecutive blocks in one call, and empties it.
// A failure (status 3) loses the rest of the set; what was written stays.
static int dwflush(int idx)
{
    dlock_entry &l = dlocks[idx];
    dblkbuf *b = l.buf;
    if (!b || b->wn == 0)
        return 0;
    int r = l.fdwritable ? 0 : -1;
    qs_qsort(b->wlist, static_cast<size_t>(b->wn), sizeof(dw_entry), cmpdw);
    struct iovec iov[DW_IOV];
    for (int i = 0; i < b->wn && r == 0;) {
        int j = i;
        do {
            iov[j - i].iov_base = b->wdata + static_cast<size_t>(b->wlist[j].slot) * DDB_BLOCKSIZE;
            iov[j - i].iov_len = DDB_BLOCKSIZE;
            j++;
        } while (j < b->wn && j - i < DW_IOV && b->wlist[j].block == b->wlist[j - 1].block + 1);
        r = dwritev(l.fd, b->wlist[i].block, iov, j - i);
        i = j;
    }
    // Copies read ahead before the blocks were written are old now.
    for (int i = 0; b->rtag && i < b->wn; i++) {
        int32_t n = b->wlist[i].block;
        if (drheld(b, n))
            b->rtag[n & (DC_BLOCKS - 1)] = -1;
    }
    b->wn = 0;
    memset(b->whash, 0, DW_HASH * sizeof(int32_t));
    if (r != 0)
        d_errstat = DDB_EIO;
    return r;
}

// Puts block n of handle h's file into the write-behind set (writing the
// set out first when it is full).
static int dwput(int idx, int32_t n, const unsigned char *buf)
{
    dblkbuf *b = dbufget(idx, 1);       // taken at the open: no allocation here
    if (!b)
        return -1;
    int s = dwfind(b, n);
    if (s < 0) {
        if (b->wn == DW_MAX && dwflush(idx) != 0)
            return -1;
        s = b->wn++;
        b->wlist[s] = dw_entry{n, s};
        uint32_t k = dwhash(n);
        while (b->whash[k] != 0)
            k = (k + 1) & (DW_HASH - 1);
        b->whash[k] = s + 1;
    }
    memcpy(b->wdata + static_cast<size_t>(s) * DDB_BLOCKSIZE, buf, DDB_BLOCKSIZE);
    return 0;
}

// Block n (1 <= n < blockcount) of handle h as the file will hold it: from
// the write-behind set, the read store, or a run read from the file into
// the store starting at n.
static int dfetch(ddb_handle h, int32_t n, unsigned char *buf)
{
    int idx = fa[h].lockidx;
    dblkbuf *b = dlocks[idx].buf;
    int s = dwfind(b, n);
    if (s >= 0) {
        memcpy(buf, b->wdata + static_cast<size_t>(s) * DDB_BLOCKSIZE, DDB_BLOCKSIZE);
        return 0;
    }
    b = dbufget(idx, 0);                // taken at the open
    if (!b)
        return -1;
    int k = n & (DC_BLOCKS - 1);
    if (!drheld(b, n)) {
        // A miss at or a little beyond where a stream's last run ended goes
        // on with that stream (records between which others lie).
        int st = 0;
        while (st < DR_STREAMS && !(b->send[st] >= 0 && n >= b->send[st] && n < b->send[st] + DR_GAP))
            st++;
        int len = DR_MIN;
        int cont = st < DR_STREAMS;
        if (cont) {
            len = b->ssize[st] * 2 > DR_MAX ? DR_MAX : b->ssize[st] * 2;
        } else {
            st = b->snext;
            b->snext = (b->snext + 1) % DR_STREAMS;
        }
        if (len > fa[h].blockcount - n)
            len = fa[h].blockcount - n;
        // A random miss reads a few blocks before it too, those the store
        // does not hold: nodes and records written together lie on both
        // sides.
        int32_t first = n;
        while (!cont && first > 1 && n - first < DR_BACK && !drheld(b, first - 1))
            first--;
        len += n - first;
        // A run ends before blocks that the store holds already (another
        // stream's run read them), unless only a few lie in its way; the
        // stream then goes on after the blocks held there.
        int32_t held = -1;
        for (int i = n - first + 1, k = 0; i < len; i++) {
            k = drheld(b, first + i) ? k + 1 : 0;
            if (k == DR_HELD) {
                len = i + 1 - k;
                held = first + i + 1;
                break;
            }
        }
        while (held >= 0 && held < fa[h].blockcount && held - first < 2 * DR_MAX && drheld(b, held))
            held++;
        // The run's slots are consecutive in the store but where it wraps
        // around: one or two pieces of memory.
        struct iovec iov[2];
        int pieces = 0;
        for (int i = 0; i < len; i++) {
            int slot = (first + i) & (DC_BLOCKS - 1);
            b->rtag[slot] = -1;
            if (i == 0 || slot == 0) {
                iov[pieces].iov_base = b->rdata + static_cast<size_t>(slot) * DDB_BLOCKSIZE;
                iov[pieces].iov_len = 0;
                pieces++;
            }
            iov[pieces - 1].iov_len += DDB_BLOCKSIZE;
        }
        ssize_t r = DIO(preadv(fa[h].fd, iov, pieces, static_cast<off_t>(first) * DDB_BLOCKSIZE));
        if (r < static_cast<ssize_t>(n - first + 1) * DDB_BLOCKSIZE) {
            d_errstat = DDB_EIO;
            return -1;
        }
        int got = static_cast<int>(r / DDB_BLOCKSIZE);
        for (int i = 0; i < got; i++)
            b->rtag[(first + i) & (DC_BLOCKS - 1)] = drkey(b, first + i);
        b->send[st] = got == len && held >= 0 ? held : first + got;
        b->ssize[st] = cont && len < b->ssize[st] ? b->ssize[st] : len;
    }
    memcpy(buf, b->rdata + static_cast<size_t>(k) * DDB_BLOCKSIZE, DDB_BLOCKSIZE);
    if (!b->keep)
        b->rtag[k] = -1;
    return 0;
}

void dkeepreads(ddb_handle h, int on)
{
    if (!dcheckhandle(h))
        return;
    dblkbuf *b = dlocks[fa[h].lockidx].buf;
    if (!b || b->keep == (on != 0))
        return;
    b->keep = on != 0;
    if (!on)
        drforget(b);
}

// Takes or converts the lock on bytes 0..511, waiting for other holders and
// repeating the request when a signal interrupts it.
static int dsetlock(int fd, short type, int wait)
{
    struct flock fl;
    memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = DDB_BLOCKSIZE;
    while (DIO(fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl)) != 0)
        if (errno != EINTR)
            return -1;
    return 0;
}

// Registers the descriptor of handle h with the lock table and makes sure
// the process holds the lock the handle needs. Returns the lock entry, or -1
// with status 3; *size receives the file's size as it was before the lock.
static int dlockacquire(ddb_handle h, int fd, int writable, off_t *size)
{
    struct stat st;
    if (DIO(fstat(fd, &st)) != 0) {
        d_errstat = DDB_EIO;
        return -1;
    }
    *size = st.st_size;
    int idx = -1;
    for (int i = 0; i < DDB_MAXHANDLES; i++)
        if (dlocks[i].refs > 0 && dlocks[i].dev == st.st_dev && dlocks[i].ino == st.st_ino) {
            idx = i;
            break;
        }
    if (idx < 0) {
        for (int i = 0; i < DDB_MAXHANDLES; i++)
            if (dlocks[i].refs == 0) {
                idx = i;
                break;
            }
        if (idx < 0) {
            d_errstat = DDB_EIO;
            return -1;
        }
        int lfd = writable ? DIO(fcntl(fd, F_DUPFD_CLOEXEC, 0)) : fd;
        if (lfd < 0 || dsetlock(lfd, writable ? F_WRLCK : F_RDLCK, 1) != 0) {
            if (lfd >= 0 && lfd != fd)
                DIO(close(lfd));
            d_errstat = DDB_EIO;
            return -1;
        }
        dblkbuf *keep = dlocks[idx].buf;
        dlocks[idx] = dlock_entry{0, 0, lfd, writable, st.st_dev, st.st_ino, lfd == fd ? h : -1, keep};
        dbufdrop(idx);
    } else if (writable && dlocks[idx].writers == 0) {
        dlock_entry &l = dlocks[idx];
        if (!l.fdwritable) {
            // A read lock held on a read-only description cannot become a
            // write lock: release it and take the write lock on a writable one.
            int lfd = DIO(fcntl(fd, F_DUPFD_CLOEXEC, 0));
            if (lfd < 0) {
                d_errstat = DDB_EIO;
                return -1;
            }
            dsetlock(l.fd, F_UNLCK, 0);
            if (l.owner < 0)
                DIO(close(l.fd));
            l.fd = lfd;
            l.fdwritable = 1;
            l.owner = -1;
        }
        if (dsetlock(l.fd, F_WRLCK, 1) != 0) {
            dsetlock(l.fd, F_RDLCK, 1);
            d_errstat = DDB_EIO;
            return -1;
        }
        // Another program may have changed the file while no lock was held
        // (a read lock on a read-only description is given up first).
        dbufdrop(idx);
    }
    dlocks[idx].refs++;
    dlocks[idx].writers += writable ? 1 : 0;
    return idx;
}

// Drops the share of handle h in its file's lock; the last handle releases
// it, the last writer turns it back into a read lock. Called before the
// handle closes its descriptor.
static int dlockrelease(ddb_handle h, int idx, int writable)
{
    if (idx < 0 || dlocks[idx].refs <= 0)
        return 0;
    dlock_entry &l = dlocks[idx];
    l.refs--;
    if (writable)
        l.writers--;
    int r = 0;
    // The blocks held back reach the file while the write lock is held.
    if ((l.refs == 0 || (writable && l.writers == 0)) && dwflush(idx) != 0)
        r = -1;
    if (l.refs == 0) {
        if (dsetlock(l.fd, F_UNLCK, 0) != 0)
            r = -1;
        if (l.owner < 0 && DIO(close(l.fd)) != 0)
            r = -1;
        dbufdrop(idx);
        dblkbuf *keep = l.buf;
        if (keep)
            keep->keep = 0;
        l = dlockfree;
        l.buf = keep;
    } else if (l.owner == h) {
        l.owner = -1;   // the entry keeps the handle's descriptor
    }
    if (l.refs > 0 && writable && l.writers == 0) {
        if (dsetlock(l.fd, F_RDLCK, 0) != 0)
            r = -1;
    }
    if (r != 0)
        d_errstat = DDB_EIO;
    return r;
}

// ---- Handles ----------------------------------------------------------------

int dcheckhandle(ddb_handle h)
{
    if (h < 0 || h >= DDB_MAXHANDLES || !fa[h].inuse) {
        d_errstat = DDB_EINVAL;
        return 0;
    }
    return 1;
}

int d_isopen(ddb_handle h)
{
    return h >= 0 && h < DDB_MAXHANDLES && fa[h].inuse;
}

int d_samefile(ddb_handle a, ddb_handle b)
{
    return d_isopen(a) && d_isopen(b) && fa[a].lockidx == fa[b].lockidx;
}

static int dallochandle()
{
    for (int h = 0; h < DDB_MAXHANDLES; h++)
        if (!fa[h].inuse)
            return h;
    d_errstat = DDB_ENOHANDLE;
    return -1;
}

void dfreebufs(fa_entry *e)
{
    for (auto &b : e->dbuf) {
        m_free(b);
        b = nullptr;
    }
}

static int danyopen()
{
    for (const auto &e : fa)
        if (e.inuse)
            return 1;
    return 0;
}

// Closes the descriptor of handle h unless its file's lock entry kept it.
static int dclosefd(ddb_handle h)
{
    fa_entry &e = fa[h];
    for (const auto &l : dlocks)
        if (l.refs > 0 && l.owner < 0 && l.fd == e.fd)
            return 0;
    return DIO(close(e.fd));
}

// Releases a handle whose descriptor is already closed or abandoned.
static void dreleasehandle(ddb_handle h)
{
    fa_entry &e = fa[h];
    dfreebufs(&e);
    duncachehandle(h);
    dkeyforget(h);
    e.inuse = 0;
    e.fd = -1;
    e.lockidx = -1;
    if (!danyopen())
        dfreecache();
}

// ---- Raw I/O ----------------------------------------------------------------

static int dpwrite(int fd, int32_t n, const unsigned char *buf)
{
    ssize_t r = DIO(pwrite(fd, buf, DDB_BLOCKSIZE, static_cast<off_t>(n) * DDB_BLOCKSIZE));
    if (r != DDB_BLOCKSIZE) {
        d_errstat = DDB_EIO;
        return -1;
    }
    return 0;
}

// ---- Header -----------------------------------------------------------------

// Writes the header: held back with the other blocks while the file's
// modflag is set (buffered), else straight to the file after the blocks
// held back (so a cleared modflag never precedes them).
static int dwrhead(ddb_handle h, int buffered)
{
    fa_entry &e = fa[h];
    if (!e.writable)
        return 0;
    unsigned char b[DDB_BLOCKSIZE];
    memset(b, 0, sizeof b);
    memcpy(b, dmagic, sizeof dmagic);
    d_put32(b + HDR_BLOCKCOUNT, e.blockcount);
    d_put32(b + HDR_FREEBLOCK, e.freeblock);
    d_put32(b + HDR_KEYROOT, e.keyroot);
    for (int k = 0; k < DDB_FREERUNS; k++)
        d_put32(b + HDR_FREERUNS + 4 * k, e.freeruns[k]);
    d_put16(b + HDR_MODFLAG, e.modflag);
    d_put16(b + HDR_KEYOPFLAG, e.keyopflag);
    d_put16(b + HDR_DATAOPSTATE, e.dataopstate);
    dwritegen++;
    duncache(h, 0);
    if (dseam() != 0)
        return -1;
    if (buffered)
        return dwput(e.lockidx, 0, b);
    if (dwflush(e.lockidx) != 0)
        return -1;
    return dpwrite(e.fd, 0, b);
}

int dwrheadrec(ddb_handle h)
{
    return dwrhead(h, fa[h].modflag != 0);
}

// Reads the header into the handle entry: 0, -1 with status 3 for a short
// read, -2 for a magic mismatch.
static int drdheadrec(ddb_handle h)
{
    fa_entry &e = fa[h];
    unsigned char b[DR_MIN * DDB_BLOCKSIZE];
    ssize_t r = DIO(pread(e.fd, b, sizeof b, 0));
    if (r < DDB_BLOCKSIZE) {
        d_errstat = DDB_EIO;
        return -1;
    }
    if (memcmp(b, dmagic, sizeof dmagic) != 0)
        return -2;
    // The blocks after the header come with it, as a run read ahead: the
    // key tree's first nodes and records are most often among them.
    dblkbuf *s = e.lockidx >= 0 ? dlocks[e.lockidx].buf : nullptr;
    int32_t count = d_get32(b + HDR_BLOCKCOUNT);
    for (int32_t n = 1; s && s->rdata && n < r / DDB_BLOCKSIZE && n < count; n++) {
        memcpy(s->rdata + static_cast<size_t>(n & (DC_BLOCKS - 1)) * DDB_BLOCKSIZE, b + n * DDB_BLOCKSIZE,
               DDB_BLOCKSIZE);
        s->rtag[n & (DC_BLOCKS - 1)] = drkey(s, n);
    }
    e.blockcount = d_get32(b + HDR_BLOCKCOUNT);
    e.freeblock = d_get32(b + HDR_FREEBLOCK);
    e.keyroot = d_get32(b + HDR_KEYROOT);
    for (int k = 0; k < DDB_FREERUNS; k++)
        e.freeruns[k] = d_get32(b + HDR_FREERUNS + 4 * k);
    e.modflag = d_get16(b + HDR_MODFLAG);
    e.keyopflag = d_get16(b + HDR_KEYOPFLAG);
    e.dataopstate = d_get16(b + HDR_DATAOPSTATE);
    return 0;
}

// ---- Flush step -------------------------------------------------------------

// Commits the header by closing the descriptor and opening the path again.
// The reopened file must be the one that is locked. On failure the handle is
// released (status 3).
static int dflush(ddb_handle h)
{
    fa_entry &e = fa[h];
    int r = DIO(close(e.fd));
    e.fd = -1;
    if (r == 0) {
        e.fd = DIO(open(e.path, (e.writable ? O_RDWR : O_RDONLY) | O_CLOEXEC));
        struct stat st;
        if (e.fd >= 0 && (DIO(fstat(e.fd, &st)) != 0 || st.st_dev != dlocks[e.lockidx].dev ||
                          st.st_ino != dlocks[e.lockidx].ino)) {
            DIO(close(e.fd));
            e.fd = -1;
        }
    }
    if (e.fd < 0) {
        dlockrelease(h, e.lockidx, e.writable);
        dreleasehandle(h);
        d_errstat = DDB_EIO;
        return -1;
    }
    return 0;
}

int dmarkmod(ddb_handle h)
{
    fa_entry &e = fa[h];
    if (e.modflag != 0)
        return 0;
    e.modflag = 1;
    if (dwrhead(h, 0) != 0)
        return -1;
    return dflush(h);
}

// ---- Block access -----------------------------------------------------------

// A hit on block n of handle h: every other entry ages by one, the hit
// entry becomes the newest. Null when the block is not cached.
static dce_entry *dcachehit(ddb_handle h, int32_t n)
{
    for (auto &c : dce)
        if (c.block == n && c.handle == h) {
            for (auto &o : dce)
                if (o.block != -1 && o.counter > 0)
                    o.counter--;
            c.counter = DDB_CACHEBLOCKS;
            return &c;
        }
    return nullptr;
}

void dtouchcache(ddb_handle h, int32_t n)
{
    dcachehit(h, n);
}

// Block n through the cache: the cache's copy (a miss takes the entry used
// least lately, or an empty one), or spare when the cache has no buffer;
// null on failure.
static const unsigned char *dcacheread(ddb_handle h, int32_t n, unsigned char *spare)
{
    if (!dcheckhandle(h))
        return nullptr;
    if (n < 1 || n >= fa[h].blockcount) {
        D_DAMAGED();
        return nullptr;
    }
    dce_entry *c = dcachehit(h, n);
    if (c)
        return c->buf;
    dce_entry *victim = nullptr;
    for (auto &e : dce)
        if (e.block == -1) {
            victim = &e;
            break;
        }
    if (!victim) {
        victim = &dce[0];
        for (auto &e : dce)
            if (e.counter < victim->counter)
                victim = &e;
    }
    // The entry changes only when the block has been read.
    unsigned char *dst = victim->buf ? victim->buf : spare;
    if (dfetch(h, n, dst) != 0)
        return nullptr;
    if (victim->buf) {
        dcachefills++;
        victim->block = n;
        victim->handle = h;
        victim->counter = DDB_CACHEBLOCKS;
    }
    return dst;
}

int readrec(ddb_handle h, int32_t n, unsigned char *buf)
{
    const unsigned char *p = dcacheread(h, n, buf);
    if (!p)
        return -1;
    if (p != buf)
        memcpy(buf, p, DDB_BLOCKSIZE);
    return 0;
}

const unsigned char *dreadptr(ddb_handle h, int32_t n)
{
    static unsigned char spare[DDB_BLOCKSIZE];
    return dcacheread(h, n, spare);
}

int dreadpast(ddb_handle h, int32_t n, unsigned char *buf)
{
    if (!dcheckhandle(h))
        return -1;
    if (n < 1 || n >= fa[h].blockcount)
        return D_DAMAGED();
    return dfetch(h, n, buf);
}

int dincache(ddb_handle h, int32_t n)
{
    for (const auto &c : dce)
        if (c.block == n && c.handle == h)
            return 1;
    return 0;
}

int writerec(ddb_handle h, int32_t n, const unsigned char *buf)
{
    if (!dcheckhandle(h))
        return -1;
    if (n < 1 || n >= fa[h].blockcount) {
        D_DAMAGED();
        return -1;
    }
    if (!fa[h].writable) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    if (dmarkmod(h) != 0)
        return -1;
    dwritegen++;
    duncache(h, n);
    if (dseam() != 0)
        return -1;
    return dwput(fa[h].lockidx, n, buf);
}

// ---- Public calls -----------------------------------------------------------

static void dinitentry(fa_entry &e, const char *path, int fd, int writable, int lockidx)
{
    e.inuse = 1;
    strcpy(e.path, path);
    e.fd = fd;
    e.writable = writable;
    e.lockidx = lockidx;
    e.salvage = 0;
    e.keyclass = 0;
    e.dbuf[0] = e.dbuf[1] = nullptr;
    e.dcur = 0;
    e.dpieces = 0;
    e.daddr = -1;
    e.dblock = -1;
    e.dcount = 0;
    e.dpos = 0;
    e.dslot = -1;
}

ddb_handle d_creat(const char *path)
{
    if (!path || strlen(path) > DDB_MAXPATH) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    int h = dallochandle();
    if (h < 0)
        return -1;
    if (dprepcache() != 0)
        return -1;
    int fd = DIO(open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (fd < 0) {
        d_errstat = DDB_ECREATE;
        return -1;
    }
    // Lock before truncating: a file another program has open is not cut
    // under its feet; this waits until that program closes it.
    off_t size;
    int lk = dlockacquire(h, fd, 1, &size);
    if (lk < 0) {
        DIO(close(fd));
        return -1;
    }
    if (!dbufget(lk, 1)) {
        dlockrelease(h, lk, 1);
        DIO(close(fd));
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    dbufdrop(lk);
    if (DIO(ftruncate(fd, 0)) != 0) {
        dlockrelease(h, lk, 1);
        DIO(close(fd));
        d_errstat = DDB_ECREATE;
        return -1;
    }
    fa_entry &e = fa[h];
    dinitentry(e, path, fd, 1, lk);
    e.blockcount = 1;
    e.freeblock = -1;
    e.keyroot = -1;
    for (auto &r : e.freeruns)
        r = -1;
    e.modflag = 1;
    e.keyopflag = 0;
    e.dataopstate = 0;
    if (dwrhead(h, 0) != 0) {
        DIO(close(fd));
        dlockrelease(h, lk, 1);
        dreleasehandle(h);
        d_errstat = DDB_EIO;
        return -1;
    }
    if (dflush(h) != 0)
        return -1;
    return h;
}

// Opens a file; salvage accepts the flags of an interrupted change on a
// read-only handle (d_opensalvage).
static ddb_handle dopen(const char *path, int mode, int salvage);

ddb_handle d_open(const char *path, int mode)
{
    return dopen(path, mode, 0);
}

ddb_handle d_opensalvage(const char *path)
{
    return dopen(path, 0, 1);
}

static ddb_handle dopen(const char *path, int mode, int salvage)
{
    if (!path || (mode != 0 && mode != 1) || strlen(path) > DDB_MAXPATH) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    int h = dallochandle();
    if (h < 0)
        return -1;
    if (dprepcache() != 0)
        return -1;
    int fd = DIO(open(path, (mode ? O_RDWR : O_RDONLY) | O_CLOEXEC));
    if (fd < 0) {
        d_errstat = DDB_ENOFILE;
        return -1;
    }
    off_t size;
    int lk = dlockacquire(h, fd, mode, &size);
    if (lk < 0) {
        DIO(close(fd));
        return -1;
    }
    if (!dbufget(lk, mode)) {
        dlockrelease(h, lk, mode);
        DIO(close(fd));
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    fa_entry &e = fa[h];
    dinitentry(e, path, fd, mode, lk);
    int r = drdheadrec(h);
    int status = 0;
    if (r == -1)
        status = DDB_EIO;
    else if (r == -2)
        status = DDB_EMAGIC;
    else if (e.modflag != 0 && !salvage)
        status = DDB_EDAMAGED;
    else if (e.blockcount < 1 || e.blockcount > DDB_MAXBLOCKS)
        status = DDB_EDAMAGED;
    else {
        // Blocks are appended by writing them, so a count beyond the end of
        // the file can only come from a damaged header. The size was taken
        // before the lock: a writer we waited for may have grown the file
        // since, so a count that seems too large is checked once more.
        struct stat st;
        if (static_cast<off_t>(e.blockcount) * DDB_BLOCKSIZE > size) {
            if (DIO(fstat(fd, &st)) != 0)
                status = DDB_EIO;
            else if (static_cast<off_t>(e.blockcount) * DDB_BLOCKSIZE > st.st_size) {
                // A cut file: salvage reads the whole blocks still there,
                // and a link beyond them is damage like any bad link.
                if (salvage)
                    e.blockcount = static_cast<int32_t>(st.st_size / DDB_BLOCKSIZE);
                else
                    status = DDB_EDAMAGED;
            }
        }
    }
    if (status != 0) {
        dlockrelease(h, lk, mode);
        DIO(close(fd));
        dreleasehandle(h);
        if (status == DDB_EDAMAGED)
            return D_DAMAGED();
        d_errstat = status;
        return -1;
    }
    e.salvage = salvage;
    if (e.dataopstate != 0)
        e.dataopstate = salvage ? 0 : -1;
    return h;
}

int d_close(ddb_handle h)
{
    if (!dcheckhandle(h))
        return -1;
    fa_entry &e = fa[h];
    int r = 0;
    dfreebufs(&e);
    if (e.dataopstate == 1)
        e.dataopstate = 0;
    e.modflag = 0;
    if (e.writable ? dwrheadrec(h) != 0 : dwflush(e.lockidx) != 0)
        r = -1;
    if (dlockrelease(h, e.lockidx, e.writable) != 0)
        r = -1;
    if (dclosefd(h) != 0)
        r = -1;
    dreleasehandle(h);
    if (r != 0)
        d_errstat = DDB_EIO;
    return r;
}

int d_flush(ddb_handle h)
{
    if (!dcheckhandle(h))
        return -1;
    fa_entry &e = fa[h];
    if (e.dataopstate == 1) {
        // A flush ends a reading under way.
        dfreebufs(&e);
        e.dataopstate = 0;
    }
    e.modflag = 0;
    if (!e.writable)
        return dwflush(e.lockidx);
    if (dwrheadrec(h) != 0)
        return -1;
    return dflush(h);
}

int32_t d_alloc(ddb_handle h)
{
    if (!dcheckhandle(h))
        return -1;
    fa_entry &e = fa[h];
    if (!e.writable) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    if (dmarkmod(h) != 0)
        return -1;
    int32_t n;
    int32_t oldfree = e.freeblock, oldcount = e.blockcount;
    if (e.freeblock != -1) {
        n = e.freeblock;
        if (readrec(h, n, recbuf) != 0)
            return -1;
        int32_t next = d_get32(recbuf);
        if (recbuf[DDB_BLOCKSIZE - 1] != DDB_BT_FREE ||
            (next != -1 && (next < 1 || next >= e.blockcount))) {
            D_DAMAGED();
            return -1;
        }
        e.freeblock = next;
    } else {
        if (e.blockcount >= DDB_MAXBLOCKS) {
            d_errstat = DDB_ELIMIT;
            return -1;
        }
        n = e.blockcount++;
    }
    memset(recbuf, 0, sizeof recbuf);
    if (writerec(h, n, recbuf) != 0) {
        // The block did not reach the file: it stays free, or stays beyond
        // the end, so that the header written later still fits the file.
        e.freeblock = oldfree;
        e.blockcount = oldcount;
        return -1;
    }
    return n;
}

int d_free(ddb_handle h, int32_t n)
{
    if (!dcheckhandle(h))
        return -1;
    fa_entry &e = fa[h];
    if (!e.writable || n < 1 || n >= e.blockcount) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    if (readrec(h, n, recbuf) != 0)
        return -1;
    if (recbuf[DDB_BLOCKSIZE - 1] == DDB_BT_FREE) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    memset(recbuf, 0, sizeof recbuf);
    d_put32(recbuf, e.freeblock);
    recbuf[DDB_BLOCKSIZE - 1] = DDB_BT_FREE;
    if (writerec(h, n, recbuf) != 0)
        return -1;
    e.freeblock = n;
    return 0;
}

int d_read(ddb_handle h, int32_t n, unsigned char *buf)
{
    if (!dcheckhandle(h))
        return -1;
    if (n < 1 || n >= fa[h].blockcount) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    if (readrec(h, n, recbuf) != 0)
        return -1;
    if (recbuf[DDB_BLOCKSIZE - 1] > DDB_BT_RAWMAX) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    memcpy(buf, recbuf, DDB_BLOCKSIZE);
    return 0;
}

int d_write(ddb_handle h, int32_t n, const unsigned char *buf)
{
    if (!dcheckhandle(h))
        return -1;
    if (n < 1 || n >= fa[h].blockcount || buf[DDB_BLOCKSIZE - 1] > DDB_BT_RAWMAX) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    if (readrec(h, n, recbuf) != 0)
        return -1;
    if (recbuf[DDB_BLOCKSIZE - 1] > DDB_BT_RAWMAX) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    return writerec(h, n, buf);
}

// ---- Tests ------------------------------------------------------------------

void d_reset()
{
    for (int h = 0; h < DDB_MAXHANDLES; h++)
        if (fa[h].inuse)
            d_close(h);
    dfreecache();
    for (auto &l : dlocks)
        dbuffree(l);
    dwritefail = -1;
    dkeyreset();
}

void d_abandon(ddb_handle h)
{
    if (!d_isopen(h))
        return;
    fa_entry &e = fa[h];
    const dlock_entry &l = dlocks[e.lockidx];
    if (l.refs == 1 || (e.writable && l.writers == 1))
        dbufdrop(e.lockidx);
    dlockrelease(h, e.lockidx, e.writable);
    dclosefd(h);
    dreleasehandle(h);
}

void d_setwritefail(long n)
{
    dwritefail = n;
}

long d_iocalls()
{
    return diocalls;
}

void d_dropinherited()
{
    for (auto &e : fa)
        if (e.inuse) {
            close(e.fd);
            dfreebufs(&e);
            e.inuse = 0;
        }
    for (auto &l : dlocks) {
        if (l.refs > 0 && l.owner < 0)
            close(l.fd);
        dblkbuf *keep = l.buf;
        if (keep)
            keep->keep = 0;
        l = dlockfree;
        l.buf = keep;
        dbufdrop(static_cast<int>(&l - dlocks));
    }
    for (auto &c : dce)
        c.block = -1, c.handle = -1, c.counter = 0;
    dkeyreset();
}
