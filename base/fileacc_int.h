// Internal state of the element layer, shared by the element streams
// (fileacc), the copies and new names (filecopy) and the temporary files
// (filetemp). Not for callers outside base/.
#ifndef BASE_FILEACC_INT_H
#define BASE_FILEACC_INT_H

#include <stdint.h>

#include "base/fileacc.h"

#define F_RWIN 8192             // read window of an unbuffered load
#define F_RPIECE 512            // its first fill: the current piece

// Handle states.
#define F_CLOSED -1
#define F_IDLE 0
#define F_STORING 1
#define F_LOADING 2
#define F_BROKEN -2

// A reference table: pointers to entries that stay where they are while the
// table grows (callers hold entry pointers), and a hash of (class, name) so
// that entering a pair does not scan the table.
struct fref_table {
    ddb_ref_entry **refs;       // count used, cap slots
    int count;
    int cap;
    ddb_ref_entry **chunks;     // entries are allocated FREF_STEP at a time
    int nchunks;
    int *hash;                  // index + 1, 0 empty; hcap a power of two
    int hcap;
};
#define FREF_STEP 16

struct finfo_entry {
    int state;
    // The element under way.
    int32_t eclass;
    char ename[DDB_MAXNAME + 1];
    int format;                 // 0 old, 1..6 tagged
    int updtime[6];             // second, minute, hour, day, month, year
    int found;                  // last element came from f_search/f_first/f_next
    int replace;
    int depth;                  // open sections
    // Reading: a window of record bytes, either rwin or the write buffer.
    unsigned char *rbuf;
    int rpos;                   // next byte of the window
    int rcnt;                   // bytes in the window
    int32_t rleft;              // record bytes not yet fetched
    int reading;                // a record read is open at the record level
    int bufmode;
    unsigned char rwin[F_RWIN];
    // Writing.
    unsigned char *wbuf;        // F_BUFSIZE bytes, from the first store to f_close
    int wpos;
    int64_t wcount;             // value bytes of the element
    int spillfd;                // -1 while the values fit the buffer
    char *spillname;
    // Running checksum: bytes before ckpos (of the window or the buffer)
    // are already in ck.
    int ckon;
    uint32_t ck;
    int ckdepth;
    int ckpos;
    // References.
    fref_table refs;
    int lastref;                // index read last, -1 none
};

extern finfo_entry finfo[DDB_MAXHANDLES];

// 1 when h is a handle of this layer in one of the given states (a bit
// mask of 1 << (state + 2)); else status 7 and 0.
int fcheck(ddb_handle h, int statemask);
#define FS_IDLE (1 << (F_IDLE + 2))
#define FS_STORING (1 << (F_STORING + 2))
#define FS_LOADING (1 << (F_LOADING + 2))

// 1 for a name of 1 to 40 characters, else status 7 and 0.
int fcheckname(const char *name);

// Sets the status and returns -1.
int ferr(int status);

// Looks up key (class, name) of h: the record address; -2 when there is no
// such key (the status stays as it was); -1 on failure.
int32_t fkeyfind(ddb_handle h, int32_t eclass, const char *name);

// Reference tables.
void freftabclear(fref_table *t);   // empties it, keeps nothing
// Index of (class, name), entered when new; -1 with status 1.
int frefenter(fref_table *t, int32_t eclass, const char *name);

// Reading a record through a handle's window, for a header read of the copy:
// starts reading the record at addr (an invalid address is damage, 6) and
// reads its header, entering the reference pairs into refs. The class and
// name found must be the given ones (else 6). The handle's element fields
// hold the header afterwards; the read is left open.
int fstartread(ddb_handle h, int32_t addr, int32_t eclass, const char *name, fref_table *refs);

// Ends the record read of fstartread, if one is still open.
int fendread(ddb_handle h);

// The check of f_loadverify on the read fstartread began, with reference
// indexes below nrefs (the element's own table, not the copy's list).
int fverifyread(ddb_handle h, int nrefs);

// After a failure that is not the record level's own while a record is
// being written: ends that record and erases it again, so that the file is
// left with no data operation under way. The status stays.
void fdropput(ddb_handle h);

// Exactly n bytes into or out of a data record, for the stream and the copy.
int fputrec(ddb_handle h, const unsigned char *p, int n);
int fgetrec(ddb_handle h, unsigned char *p, int n);

// Temporary files: creates a new file under a unique name (O_EXCL, not
// following links, mode 0600) in the directory KVBTMP names (the current
// directory when it is unset), falling back to the system temporary
// directory when that one cannot take the file. Returns the descriptor and
// the name in a static buffer, or -1 with status 2.
int loctempname(const char **name);

#endif
