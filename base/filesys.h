// Record level of design database files: files of 512-byte blocks opened
// through a table of DDB_MAXHANDLES handles, a ten-block read cache shared by
// all handles, block allocation with a free block list, the key tree of
// (class, name) keys and data records of any length. Every failing call
// returns -1 and leaves the reason in d_errstat (codes below).
//
// File header, block 0 (integers little-endian, as every integer of the
// record level):
//   offset  width        field        meaning
//   0       11 bytes     magic        "DTYPE001", then bytes 3 and 1, then 0
//   11      5 bytes      -            zero
//   16      int32        blockcount   blocks in the file, header included
//   20      int32        freeblock    head of the free block list, -1 empty
//   24      int32        keyroot      root node of the key tree, -1 empty
//   28      31 x int32   freeruns     heads of the free sub-block lists;
//                                     list k holds blocks with k+1 free slots
//   152     int16        modflag      1 while changes are not yet closed
//   154     int16        keyopflag    1 while a key operation is under way
//   156     int16        dataopstate  0 idle, 1 reading, 2 writing, -1 failed
//   158     354 bytes    -            zero
//
// Every other block names its kind in byte 511: 0..247 raw (a caller's own,
// through d_read/d_write), 248..251 unused (damaged where a typed block is
// expected), 252 sub-block block, 253 data block, 254 key node, 255 free.
//
// Free block: bytes 0..3 the next free block (-1 at the end), bytes 4..510
// zero, byte 511 255. The free list is a stack: freeing pushes, allocation
// pops.
//
// Invariants:
//   1. modflag is in the file before the first changed block is written, and
//      only a successful close or flush clears it.
//   2. The cache serves reads only; every block write drops that block from
//      the cache for every handle of the file. Below the cache each file has
//      a block buffer: blocks written (the header too, while modflag is
//      set) are held back and reach the file in runs of consecutive blocks,
//      one system call per run, when the buffer is full and at the latest
//      at d_flush, at d_close and before the write lock is given up or
//      turned into a read lock; a header that clears modflag is written
//      after them. Reads fetch runs of blocks ahead. A program that ends
//      without closing loses what was held back; the file then still has
//      modflag set and is refused, as after any interrupted change.
//   3. While a handle is open its process holds an advisory lock on bytes
//      0..511 of the file: a write lock for a read/write handle, a read lock
//      otherwise. The lock lives on one open file description, shared by
//      all handles of the process on that file (found by device and inode):
//      its own, or that of the read-only handle that opened the file first,
//      which stays open while other handles remain; so neither a flush's
//      reopen nor closing another handle drops it.
#ifndef BASE_FILESYS_H
#define BASE_FILESYS_H

#include <stdint.h>

typedef int ddb_handle;

#define DDB_MAXHANDLES 20
#define DDB_BLOCKSIZE 512
#define DDB_MAXPATH 200        // file paths; longer is status 7
#define DDB_CACHEBLOCKS 10
#define DDB_FREERUNS 31
#define DDB_MAXNAME 40         // key and element names; longer is status 7
#define DDB_MAXBLOCKS (1 << 26) // record addresses are block x 32 + slot in an int32

// Block types (byte 511).
#define DDB_BT_RAWMAX 247
#define DDB_BT_SUBBLOCK 252
#define DDB_BT_DATA 253
#define DDB_BT_KEYNODE 254
#define DDB_BT_FREE 255

// d_errstat codes.
#define DDB_ENOMEM 1       // memory exhausted (also a key path deeper than 20)
#define DDB_ECREATE 2      // creating a file failed
#define DDB_EIO 3          // reading, writing, seeking, locking or closing failed
#define DDB_ENOHANDLE 4    // all handles in use
#define DDB_EMAGIC 5       // not a design database file
#define DDB_EDAMAGED 6     // damaged structure, or flags of an interrupted change
#define DDB_EINVAL 7       // invalid argument, name, handle or call order
#define DDB_ETYPE 8        // stream value of another type than asked for
#define DDB_EOLDFMT 9      // not available for the old format
#define DDB_ELIMIT 10      // database limit exceeded
#define DDB_EFORMAT 11     // element format not supported
#define DDB_ENOTFOUND 128  // key or element not found
#define DDB_EEXISTS 129    // key or element already exists
#define DDB_ENOFILE 130    // file not found
#define DDB_EEND 131       // end of data record

extern int d_errstat;

// ---- Files and blocks -------------------------------------------------------

// Creates or truncates a file and opens it read/write; the new header has
// modflag 1 until the file is closed or flushed.
ddb_handle d_creat(const char *path);
// Opens a file, mode 0 read-only, 1 read/write.
ddb_handle d_open(const char *path, int mode);
// Opens read-only a file that an interrupted change left with modflag,
// keyopflag or dataopstate set, so that what is still readable in it can be
// listed and copied out: those flags are ignored (key walks may then meet
// damaged nodes and fail with 6); a handle of this kind never writes. A
// file shorter than its block count is taken with the whole blocks it
// holds, and a link to a block beyond them is damage (6).
ddb_handle d_opensalvage(const char *path);
// Writes the header (clearing modflag), drops the lock and the handle.
int d_close(ddb_handle h);
// Clears modflag and commits the header, keeping the handle open.
int d_flush(ddb_handle h);
// Allocates a block (from the free list first); it is written as zeros.
int32_t d_alloc(ddb_handle h);
// Returns block n to the free block list.
int d_free(ddb_handle h, int32_t n);
// Reads or writes a raw block (type 0..247) of the caller.
int d_read(ddb_handle h, int32_t n, unsigned char *buf);
int d_write(ddb_handle h, int32_t n, const unsigned char *buf);

// 1 when both handles are open on the same file (device and inode), else 0.
int d_samefile(ddb_handle a, ddb_handle b);
// 1 when h is an open handle, 0 otherwise.
int d_isopen(ddb_handle h);

// ---- Key tree (class, name) -> int32 ----------------------------------------
// One B-tree per file (node format in filekey.cpp). Names have 1..40
// characters (else 7); keys sort by class, then by name as unsigned bytes.
// Every call works on the class chosen by d_setkeyclass; a step that meets a
// key of another class finds nothing (128). While keyopflag is set (a change
// was cut off, also in an earlier program) every call gives 6. A change on a
// read-only handle gives 7 and sets no flag.

extern const char *d_lastkey;  // name of the key just found; valid until the next key call
extern int32_t d_lastdrec;     // value of the key a failed insert met, or a delete removed

int d_setkeyclass(ddb_handle h, int32_t keyclass);
int32_t d_findkey(ddb_handle h, const char *name);
int32_t d_gtkey(ddb_handle h, const char *name);   // name may be null: first of class
int32_t d_gekey(ddb_handle h, const char *name);
int32_t d_ltkey(ddb_handle h, const char *name);   // name may be null: last of class
int32_t d_lekey(ddb_handle h, const char *name);
int d_inskey(ddb_handle h, const char *name, int32_t value);
int d_modkey(ddb_handle h, const char *name, int32_t value);
int d_delkey(ddb_handle h, const char *name);

// ---- Data records -----------------------------------------------------------
// Byte strings of any length named by their address, block x 32 + slot
// (format in filedata.cpp), written and read byte by byte through the one
// operation a handle can have under way. A write step or erasure that fails
// leaves dataopstate -1: the handle, and the file once reopened, refuse new
// operations with 6. Writing and erasing need a read/write handle (else 7).

int d_putstart(ddb_handle h);
int d_putchar(ddb_handle h, int byte);
int32_t d_putend(ddb_handle h);               // the new record's address
int32_t d_getstart(ddb_handle h, int32_t addr); // the record's length
int d_getchar(ddb_handle h);                  // next byte, or -1 (131 at the end)
int d_getend(ddb_handle h);
int d_erase(ddb_handle h, int32_t addr);
// Bulk forms of the byte calls for streams: n bytes appended as by n calls
// of d_putchar; and up to n bytes (at least 1) read as by d_getchar, from
// the current piece of the record (the next piece is loaded only when the
// current one is used up, so a damaged later piece is met no earlier than
// byte by byte), returning the count.
int d_putbytes(ddb_handle h, const unsigned char *p, int n);
int d_getbytes(ddb_handle h, unsigned char *p, int n);

// ---- Tests ------------------------------------------------------------------

// Closes every open handle (as d_close does) and frees the cache.
void d_reset();
// Drops a handle as a crashed program would: no header write, no unlock
// beyond what the process's exit would do.
void d_abandon(ddb_handle h);
// In a child process after fork: forgets the inherited handles and closes
// their descriptors without touching the parent's locks.
void d_dropinherited();
// After n further successful block writes, every block write fails with
// status 3 until the limit is cleared with -1. Counts the writes asked for
// (also those still held back), so a failure shows at the call that asked.
void d_setwritefail(long n);
// System calls made on database files so far (reads, writes, opens,
// closes, locks, status queries).
long d_iocalls();

#endif
