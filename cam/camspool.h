// Spool store: byte streams keyed by an integer. Any stream can be appended
// to at any time; reading returns all streams in ascending key order, each
// in the order its bytes were stored. Stream data lives in blocks of 16384
// bytes; at most 16 blocks are held in memory buffers, the others are paged
// to the swap file (camswap.h). One spool is open at a time.
//
// State:
//   sortl/sortn    streams, ascending by key: key, first and last block
//   datal/datan    blocks: next block of the stream (-1 last), bytes used,
//                  location (swap page >= 0, or ~buffer index < 0)
//   databufl       up to 16 buffers; dbufdidxl the block each holds (-1 free)
//   strstatus      0 closed, 1 open, 2 reading, 3 storing
//
// Invariants:
//   1. A block is either in exactly one buffer or on exactly one swap page.
//   2. Only the buffer handed out last may be evicted; while storing it holds
//      a complete block, while reading a consumed one.
//
// Status sr_errstat: 1 out of memory, 2 swap file error, 3 call in the wrong
// state, 128 end of data.
#ifndef CAM_CAMSPOOL_H
#define CAM_CAMSPOOL_H

#define SR_BLOCKSIZE 16384
#define SR_MAXBUFS 16

#define SR_ENOMEM 1
#define SR_ESWAP 2
#define SR_ESTATE 3
#define SR_EEND 128

extern int sr_errstat;

// Opens the spool with its swap file at path (any temporary path).
int sr_init(const char *path);
// Closes the spool, deleting the swap file and releasing all memory.
int sr_term();
// Continues (or begins) the stream of key.
int sr_storestart(int key);
int sr_storeint(int value);
int sr_storedbl(double value);
// Positions before the first stream.
int sr_readstart();
int sr_readint(int *out);
int sr_readdbl(double *out);
// Number of buffers obtained by sr_init (tests and benchmark).
int sr_bufcount();
// Closes anything open without error checks and clears the state (tests).
void sr_reset();

#endif
