// Consistency check of a design database file through an open handle: walks
// the key tree, every data record named by a key (or given by the caller),
// every sub-block block with its slot chains and free chain, the 31 free
// sub-block lists and the free block list, and reports every block that is
// lost (reachable from nothing), doubly used or of the wrong type, and every
// other break of the file's structure. Reads only; works on files whose
// keyopflag or dataopstate is set (the flags are reported).
//
// Each block 1..blockcount-1 must be claimed exactly once: by the key tree
// (a key node), by one record (a data block), by the records and free list
// whose slots it holds (a sub-block block), or by the free block list.
//
// The problems of the last check stay available until the next check or
// d_checkreset.
#ifndef BASE_FILECHECK_H
#define BASE_FILECHECK_H

#include <stdint.h>

#include "base/filesys.h"

// Kinds of problems.
#define DCHK_LOST 1      // a block, or slots in use, reachable from nothing
#define DCHK_DOUBLE 2    // a block or slot claimed twice (also a loop)
#define DCHK_TYPE 3      // a block of another type than its user needs
#define DCHK_BAD 4       // any other break: order, sizes, links, lists, flags

#define DCHK_MAXMSG 200  // problems kept with their text; more are only counted

struct d_checkopt {
    // Whether the data value of key (keyclass, name) is a record address;
    // null: every key's value is.
    int (*isrecord)(int32_t keyclass, const char *name, void *ctx);
    // Called for every key entry of the tree, in tree order (null: none).
    void (*onkey)(int32_t keyclass, const char *name, int32_t value, void *ctx);
    void *ctx;
    // Further records held elsewhere than in key values.
    const int32_t *records;
    int nrecords;
    // Raw blocks (types 0..247) belong to the caller and are not lost.
    int rawok;
};

// Checks the file of handle h (options may be null). Returns the number of
// problems, or -1 with d_errstat (7 bad handle, 1 memory, 3 a read failed).
int d_check(ddb_handle h, const d_checkopt *opt);
// Problems of the last check: their number kept (at most DCHK_MAXMSG), and
// for each its kind, the block concerned (-1 for the header) and a text.
int d_checkcount();
int d_checkkind(int i);
int32_t d_checkblock(int i);
const char *d_checkmsg(int i);
// Frees the problem list.
void d_checkreset();

#endif
