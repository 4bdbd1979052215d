// Internal state of the record level, shared by the block layer (filesys),
// the key tree (filekey) and the data records (filedata). Not for callers
// outside base/.
#ifndef BASE_FILESYS_INT_H
#define BASE_FILESYS_INT_H

#include "base/filesys.h"

// One entry of the handle table fa, indexed by ddb_handle.
struct fa_entry {
    int inuse;
    char path[DDB_MAXPATH + 1];
    int fd;
    int writable;
    int salvage;                    // read-only, flags of an interrupted change ignored
    int lockidx;                    // entry of the process's lock table (file identity)
    // Working copies of the header fields.
    int32_t blockcount;
    int32_t freeblock;
    int32_t keyroot;
    int32_t freeruns[DDB_FREERUNS];
    int16_t modflag;
    int16_t keyopflag;
    int16_t dataopstate;
    int32_t keyclass;               // selected by d_setkeyclass, 0 after opening
    // The one data-record operation a handle can have under way.
    unsigned char *dbuf[2];         // block buffers, allocated per operation
    int dcur;                       // buffer being filled or read
    int dpieces;                    // pieces of the record passed so far
    int32_t daddr;                  // the record's address
    int32_t dblock;                 // block of the held-back full buffer, or current block
    int32_t dcount;                 // bytes written, or bytes still to read
    int dpos;                       // byte position in the current piece
    int dslot;                      // current sub-block slot, -1 in a data block
};

extern fa_entry fa[DDB_MAXHANDLES];

// Little-endian integers of headers, links and key nodes.
inline int32_t d_get32(const unsigned char *p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
inline int16_t d_get16(const unsigned char *p)
{
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}
inline void d_put32(unsigned char *p, int32_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
    p[2] = static_cast<unsigned char>(u >> 16);
    p[3] = static_cast<unsigned char>(u >> 24);
}
inline void d_put16(unsigned char *p, int16_t v)
{
    uint16_t u = static_cast<uint16_t>(v);
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
}

// Slots of sub-block blocks (see filedata.cpp): the in-use bit of slot s
// (slot 31's is bit 6 of slot 30's link byte) and the link of slot s < 31.
inline int dslotinuse(const unsigned char *b, int s)
{
    return s == 31 ? (b[16 * 30 + 15] >> 6) & 1 : b[16 * s + 15] >> 7;
}
inline int dslotlink(const unsigned char *b, int s)
{
    return b[16 * s + 15] & 63;
}
// 1 when slot s starts a record's chain: in use and no other slot links to it.
inline int dchainstart(const unsigned char *b, int s)
{
    if (!dslotinuse(b, s))
        return 0;
    for (int i = 0; i < s; i++)
        if (dslotlink(b, i) == s)
            return 0;
    return 1;
}

// 1 when h names an open handle; else sets status 7 and returns 0.
int dcheckhandle(ddb_handle h);
// Cached read of any block 1..blockcount-1 (a bad number is damage: 6).
int readrec(ddb_handle h, int32_t n, unsigned char *buf);
// The same read, without the copy: the cache's own copy of the block,
// unchanged while no block is taken into the cache (dcachefills) and
// nothing is written (dwritegen); null on failure.
const unsigned char *dreadptr(ddb_handle h, int32_t n);
// Block n as the file holds it, read past the cache (which is neither
// consulted nor changed; it holds nothing else than the file does): for
// the pieces of a long record read in a run, each of them once. A bad block
// number is damage (6).
int dreadpast(ddb_handle h, int32_t n, unsigned char *buf);
// 1 when block n of handle h is in the cache (a read of it would cost no
// file access); looks without touching the counters.
int dincache(ddb_handle h, int32_t n);
// Counts a read of block n of handle h that the caller does not need, as a
// cache hit when the block is cached (nothing when it is not).
void dtouchcache(ddb_handle h, int32_t n);
// Counts every block and header write asked for on any file, so that a
// caller holding copies of what it read can tell the file may have changed.
extern long dwritegen;
// Counts the blocks the cache has taken in, so that a copy of a cached
// block is known to match the cache while it holds the block and the count
// and dwritegen stay.
extern long dcachefills;
// While on, blocks read from the file stay in the block buffer below the
// cache after the cache takes them, so that what a statement visits again
// under its lock is read from the file once; off forgets them. The last
// handle of the file closing turns it off.
void dkeepreads(ddb_handle h, int on);
// Write-through of any block (marks the file modified first; 7 read-only).
int writerec(ddb_handle h, int32_t n, const unsigned char *buf);
// Sets modflag in the file before its first changed block.
int dmarkmod(ddb_handle h);
// Writes the header from the handle entry (writable handles only).
int dwrheadrec(ddb_handle h);
// Frees the data-record buffers of a handle.
void dfreebufs(fa_entry *e);
// Checks the `used` bytes of entries of a key node (see filekey.cpp): each
// of an even size 16..56 that fits, with a zero-terminated name of 1..40
// characters whose length gives that size. 0, or -1 without status.
int dkeyentries(const unsigned char *node, int used);
// Hands the keys of the handle's key class that sort after `after` (with
// `inclusive`, also the key equal to it; null: every key of the class) to
// fn in key order, as a d_gtkey step (d_gekey with `inclusive`) and then
// repeated d_gtkey steps would give them, until fn returns nonzero. 1 when
// fn stopped the walk, 0 after the last key of the class, -1 on failure (6
// for a damaged tree).
// The name handed on lives until the next key call; fn must not change
// the key tree.
typedef int (*dkeywalkfn)(void *ctx, const char *name, int32_t value);
int dkeywalk(ddb_handle h, const char *after, int inclusive, dkeywalkfn fn, void *ctx);
// Up to n bytes (at least 1) of the record being read, as d_getbytes gives
// them, and then the bytes of the data pieces after the current one, as
// long as each of them reads without failure: a piece that would fail
// ends the run before it, and the next call meets its failure as
// d_getbytes would.
int dgetrun(ddb_handle h, unsigned char *p, int n);
// Whole records that lie in the slots of one sub-block block, taken out
// one after another: dwholeblock reads block blk through the cache, as one
// read for all its records, and returns the cache's copy (unchanged until
// the next block is read or written) and, unless linked is null, in
// *linked the slots that a lower slot links to, for dwholerec (worth it for
// several records of the block); null when the block is no sub-block block
// or cannot be read, or the handle is not open or has an operation under
// way (its records are then read the usual way; the status is not to be
// relied on). dwholerec copies the record of slot s into out (cap bytes
// at most) and returns its length, as d_getstart and d_getbytes would give
// it; -2 when the record is to be read the usual way (no chain start,
// longer than cap, a damaged chain).
const unsigned char *dwholeblock(ddb_handle h, int32_t blk, uint32_t *linked);
int32_t dwholerec(const unsigned char *b, const uint32_t *linked, int s, unsigned char *out, int32_t cap);
// Inserts the key of the current class (0), or gives an existing one the
// new value (1, *old the value it had), in one search of the tree; -1 on
// failure. The store of an element that may replace its old one.
int d_setkey(ddb_handle h, const char *name, int32_t value, int32_t *old);
// Forgets the leaf a step on handle h left for the next step (the handle
// closes); h -1 forgets it for every handle (a file is created or opened).
void dkeyforget(ddb_handle h);
// Forgets the key tree's results (d_lastkey, d_lastdrec) and search path.
void dkeyreset();

#endif
