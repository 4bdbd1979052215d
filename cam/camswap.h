// Swap file: fixed pages of 16384 bytes in one file, for the spool store's
// buffers that do not fit in memory. The layer keeps no cache: every read and
// write goes to the file.
//
// File layout: page p occupies bytes p * 16384 .. p * 16384 + 16383; the file
// has no header. Pages are handed out lowest first from a bitmap of 128
// words of 32 bits (4096 pages, 64 MB at most).
//
// State: sw_fname (the file's path, any length the system accepts; owned
// copy), swapfile (descriptor, -1 when closed), allocmap.
//
// Invariants:
//   1. A page is read or written only while its bit is set.
//   2. swapfile >= 0 exactly between sw_init and sw_term.
#ifndef CAM_CAMSWAP_H
#define CAM_CAMSWAP_H

#define SW_PAGESIZE 16384
#define SW_MAXPAGES 4096

extern char *sw_fname;

// Opens (creates, truncates, mode 0600) the file at path and clears the
// bitmap. -1 when the path is too long for the system or cannot be opened.
int sw_init(const char *path);
// Closes and deletes the file; -1 when either fails.
int sw_term();
// The lowest free page, marked used; -1 when all 4096 are used.
int sw_allocblk();
// Frees a page; -1 when out of range or not allocated.
int sw_freeblk(int page);
// Transfer exactly len bytes (0 < len <= 16384) of an allocated page.
int sw_readblk(int page, void *buf, int len);
int sw_writeblk(int page, const void *buf, int len);
// The layer keeps no cache.
int sw_cachesize();
int sw_incache(int page);
int sw_accpage(int page);
// Number of pages written and read since sw_init (swap traffic).
extern long sw_writecnt, sw_readcnt;
// Closes without deleting anything and clears the state (tests).
void sw_reset();

#endif
