// Swap file pages (see camswap.h).
#include "cam/camswap.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include "base/memalloc.h"

// Keeps fixed-size pages in a temporary file and records in a bitmap, held only in memory, which
// of them are taken. A caller takes a page with sw_allocblk, transfers data by page number and
// returns the page with sw_freeblk. The contents last no longer than the session, since sw_term
// deletes the file.
char *sw_fname = nullptr;
long sw_writecnt, sw_readcnt;

static int swapfile = -1;
static unsigned allocmap[SW_MAXPAGES / 32];

static void dropname()
{
    m_free(sw_fname);
    sw_fname = nullptr;
}

int sw_init(const char *path)
{
    if (swapfile >= 0 || !path)
        return -1;
    size_t n = strlen(path);
    if (n == 0 || n >= PATH_MAX)
        return -1;
    // The path is copied because sw_term needs it for unlink, when the caller's string may be
    // gone.
    char *copy = static_cast<char *>(m_malloc(n + 1));
    if (!copy)
        return -1;
    memcpy(copy, path, n + 1);
    int fd = open(copy, O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        m_free(copy);
        return -1;
    }
    dropname();
    sw_fname = copy;
    swapfile = fd;
    memset(allocmap, 0, sizeof allocmap);
    sw_writecnt = sw_readcnt = 0;
    return 0;
}

int sw_term()
{
    if (swapfile < 0)
        return -1;
    int r = close(swapfile);
    // Marked closed whatever close returned, so a later sw_init is not refused.
    swapfile = -1;
    if (unlink(sw_fname) != 0)
        r = -1;
    dropname();
    return r == 0 ? 0 : -1;
}

int sw_allocblk()
{
    for (int w = 0; w < SW_MAXPAGES / 32; w++) {
        if (allocmap[w] == 0xffffffffu)
            continue;
        for (int b = 0; b < 32; b++)
            if (!(allocmap[w] & (1u << b))) {
                allocmap[w] |= 1u << b;
                // Word 1, bit 5 is page 37; allocated and sw_freeblk split the number the same
                // way.
                return w * 32 + b;
            }
    }
    return -1;
}

static bool allocated(int page)
{
    return page >= 0 && page < SW_MAXPAGES && (allocmap[page / 32] & (1u << (page % 32)));
}

int sw_freeblk(int page)
{
    if (!allocated(page))
        return -1;
    allocmap[page / 32] &= ~(1u << (page % 32));
    return 0;
}

int sw_readblk(int page, void *buf, int len)
{
    if (swapfile < 0 || !allocated(page) || len <= 0 || len > SW_PAGESIZE)
        return -1;
    ssize_t r = pread(swapfile, buf, len, static_cast<off_t>(page) * SW_PAGESIZE);
    // A short read is a failure, as for a page past the end of the file that was taken but not yet
    // written.
    if (r != len)
        return -1;
    sw_readcnt++;
    return 0;
}

int sw_writeblk(int page, const void *buf, int len)
{
    if (swapfile < 0 || !allocated(page) || len <= 0 || len > SW_PAGESIZE)
        return -1;
    ssize_t r = pwrite(swapfile, buf, len, static_cast<off_t>(page) * SW_PAGESIZE);
    if (r != len)
        return -1;
    sw_writecnt++;
    return 0;
}

int sw_cachesize() { return 0; }
int sw_incache(int) { return 0; }
int sw_accpage(int) { return -1; }

void sw_reset()
{
    if (swapfile >= 0)
        close(swapfile);
    swapfile = -1;
    dropname();
    memset(allocmap, 0, sizeof allocmap);
}
