// Element layer: all design data is stored as elements. An element is keyed
// by (class, name) in the key tree of its file and stored as one data record
// whose bytes are a stream: the element header, then the element's values,
// written and read one at a time in the tagged encoding of filecode.h.
//
// Element header, at the start of every element's record:
//   field                 encoding            meaning
//   mark                  integer             -1 (an old-format element
//                                             starts with its class instead)
//   format                integer             6 when written; 1..6 read alike
//   class                 integer             the element's class code
//   name                  string              at most 40 characters
//   second, minute, hour  integers            local time of the store
//   day, month, year      integers            1..31, 1..12, four digits
//   references            (integer class,     the reference table, in index
//                          string name) pairs order
//   end                   integer             -1
// Old header (format 0, read only): class, name (untagged), the reference
// pairs (untagged) and -1; no mark, format or time.
//
// Values follow the header. By convention an element's values are records,
// each led by an integer code, 0 ending a list; optional groups sit in
// sections (0xE6 ... 0xE7) that readers can skip whole; references to other
// elements are written with f_storeref so that f_refcopy can bring the
// referenced elements along.
//
// Handles are those of the record level (filesys.h): f_open returns the
// record-level handle, and this layer keeps its own entry under the same
// index. A handle is closed (-1), idle (0), storing (1), loading (2) or
// broken (-2: a multi-step operation failed after it had begun; only f_close
// is accepted then). A call in a state it does not accept gives status 7.
//
// Storing buffers the values in memory (F_BUFSIZE bytes per handle) and
// beyond that in a spill file under a temporary name; the header goes first
// into the record and can be written only at f_end, once the last reference
// is known.
//
// Invariants:
//   1. f_end is the only call that makes a stored element visible; until the
//      new record is complete the key still names the old one.
//   2. A reference index written into a stream is below the table's count.
//   3. A handle's write buffer lives from its first store to f_close.
//
// Every failing call returns -1 with the reason in d_errstat (filesys.h).
#ifndef BASE_FILEACC_H
#define BASE_FILEACC_H

#include <stdint.h>

#include "base/filesys.h"

#define F_BUFSIZE 12288        // value buffer of a store, chunk of buffered reads
#define F_MAXSECT 16           // nested open sections; a 17th is status 10
#define F_FORMAT 6             // format number written
#define F_MAXSTREAM 2147483646 // value bytes of one element; more is status 10

// Value kinds returned by f_gettype.
#define F_TYPEINT 0
#define F_TYPEREAL 2
#define F_TYPESTR 4
#define F_TYPEREF 5

// One entry of an element's reference table.
struct ddb_ref_entry {
    char name[DDB_MAXNAME + 1];
    int32_t refclass;
    int32_t id;                // -1 until set by f_setlastid
};

// ---- Files ------------------------------------------------------------------

// Mode 0 read-only; 1 read/write, creating a missing (or empty) file; 2
// create or truncate.
ddb_handle f_open(const char *path, int mode);
// Read-only open of a file left by an interrupted change (d_opensalvage),
// for listing it and copying its readable elements out.
ddb_handle f_opensalvage(const char *path);
// Discards an element under way (a store's spill file is deleted) and
// closes the file. Accepted in every state but closed.
int f_close(ddb_handle h);

// ---- Storing ----------------------------------------------------------------

// Begins element (class, name). Without replace an existing element gives
// 129; with replace it is replaced at f_end. A refused start leaves the
// handle idle.
int f_storestart(ddb_handle h, int32_t eclass, const char *name, int replace);
int f_storeint(ddb_handle h, int v);
int f_storelong(ddb_handle h, int32_t v);
// Stored as a single-precision real.
int f_storedbl(ddb_handle h, double x);
// A string longer than limit characters is refused (7), nothing appended.
int f_storestr(ddb_handle h, const char *s, int limit);
// Enters (class, name) in the reference table (an equal pair is reused)
// and writes a reference to it.
int f_storeref(ddb_handle h, int32_t eclass, const char *name);
// Enters (class, name) and returns its index; writes nothing.
int f_storenid(ddb_handle h, int32_t eclass, const char *name);
// Writes a reference by index.
int f_storetid(ddb_handle h, int index);
int f_storeopsect(ddb_handle h);
int f_storeclsect(ddb_handle h);
// Storing: closes open sections, writes the record and points the key at
// it. Loading: ends the read. The handle is idle afterwards.
int f_end(ddb_handle h);

// ---- Loading ----------------------------------------------------------------

// The name of the element found last by f_search, f_first or f_next (on any
// handle).
extern char f_curkey[DDB_MAXNAME + 1];

// Find an element and read its header; the handle is then loading, at the
// first value. 128 when there is no such element. A damaged header leaves
// the handle loading (end it with f_end).
int f_search(ddb_handle h, int32_t eclass, const char *name);
int f_first(ddb_handle h, int32_t eclass);   // lowest name of the class
int f_next(ddb_handle h);                    // next name after the element ended last
// 1 when h is loading an element, else 0. After a failed f_first or f_next
// it tells a damaged element (loading: its key was found, f_curkey names
// it) from a failed key walk (idle: nothing was found).
int f_isloading(ddb_handle h);

// The next value. A value of another kind gives 8 and stays unread; reading
// past the last value gives 131; a string longer than limit characters
// gives 6 (buf holds limit + 1 bytes).
int f_loadint(ddb_handle h, int *v);
int f_loadlong(ddb_handle h, int32_t *v);
int f_loaddbl(ddb_handle h, double *x);
int f_loadstr(ddb_handle h, char *buf, int limit);
// A reference: the referenced class and name (name holds 41 bytes).
int f_loadref(ddb_handle h, int32_t *eclass, char *name);
// A reference: its table entry and the id last set for it.
int f_loadrid(ddb_handle h, int32_t *eclass, ddb_ref_entry **entry, int32_t *id);
// Sets the id of the entry read last (6 when none was read).
int f_setlastid(ddb_handle h, int32_t id);
// Kind of the next value (F_TYPE*), section marks passed over; -1 with 9 in
// the old format.
int f_gettype(ddb_handle h);
// Skips the next section whole; 8 when a value or the end of the values
// comes next.
int f_loadskipsect(ddb_handle h);
// Reads the rest of the element's values, checking that each decodes: a
// valid lead byte, all of its bytes present, a string ended, a reference
// index inside the reference table, the sections balanced at the end. 0 when
// the stream decodes to its end (the element is then read whole; f_end ends
// it), else -1 with 6, or the status of a failed read.
int f_loadverify(ddb_handle h);
int f_getrefcount(ddb_handle h);
int f_getrefentry(ddb_handle h, int i, int32_t *eclass, char *name);
// 1 tagged format, 0 old format.
int f_getformat(ddb_handle h);
int f_getupdtime(ddb_handle h, int *second, int *minute, int *hour, int *day, int *month,
                 int *year);
// 1: fetch the record in F_BUFSIZE chunks (for long elements), 0: in small
// pieces (the default of every load).
int f_loadbufmode(ddb_handle h, int mode);

// ---- Other ------------------------------------------------------------------

// Deletes the key, then erases the record it named.
int f_delete(ddb_handle h, int32_t eclass, const char *name);
// Running checksum (ck_crc32, chksum.h) over every stream byte written or
// consumed between start and end. Loading, f_chksumend first consumes the
// section marks that bring the depth back to where the checksum started.
int f_chksumstart(ddb_handle h);
int f_chksumend(ddb_handle h, int32_t *value);

// ---- Copies, new names, temporary files (filecopy.cpp, filetemp.cpp) -------

// Copies element (class, name) of src into dst with every element it
// references, directly or indirectly; with replace, elements already in dst
// are replaced, else kept (their references are still followed). Refused
// (7) when dst and src are the same file.
int f_refcopy(ddb_handle dst, ddb_handle src, int32_t eclass, const char *name, int replace);
// As f_refcopy for the elements that element (class, name) of dst
// references; the element itself stays.
int f_refupdate(ddb_handle dst, ddb_handle src, int32_t eclass, const char *name, int replace);
// Copies from a handle of f_opensalvage decode each element's whole stream
// (f_loadverify) before copying it. A referenced element that does not
// decode, or whose key or header is damaged, is passed over and given to fn
// (with ctx); the requested element itself fails the copy with 6 before
// anything is written, the destination staying idle. fn null: no report.
void f_setsalvagereport(void (*fn)(int32_t eclass, const char *name, void *ctx), void *ctx);
// The pattern (at most 40 characters, one run of '?') with the run replaced
// by the next free number of as many digits; result holds 41 bytes.
int f_newkey(ddb_handle h, int32_t eclass, const char *pattern, char *result);
// A new temporary file, created empty (mode 0600) under a unique name in the
// directory KVBTMP names; *name receives an allocated copy of its name. The
// file stays until it is deleted (f_unlink) or, still empty, its name is
// released (f_freefname).
int f_tempfname(char **name);
// Frees the name and deletes its file when that is still the empty file
// f_tempfname made.
int f_freefname(char *name);
// Deletes a file; 130 when that fails.
int f_unlink(const char *path);

// ---- Tests ------------------------------------------------------------------

// Closes every handle of this layer (as f_close does) and clears the table.
void f_reset();
// Clock seam: with t >= 0 every store is stamped with the local time of t
// (seconds since the epoch); -1 returns to the system clock.
void f_setclock(long t);

#endif
