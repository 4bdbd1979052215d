// Sorted name lists; see namelist.h.
#include "tools/namelist.h"

#include <string.h>

#include "base/memalloc.h"
#include "compilers/cmdframe.h"

namespace tools {

int nl_grow(void **list, int n, int *cap, size_t sz, int step)
{
    if (n < *cap)
        return 0;
    // The size asked for is capacity plus step, so with cap 10 and step 5 it is 15 elements. Both
    // *list and *cap change after success alone.
    void *p = m_realloc(*list, sz * static_cast<size_t>(*cap + step));
    if (!p) {
        compilers::sizeerr();
        s_errstat = CF_REPORTED;
        return -1;
    }
    *list = p;
    *cap += step;
    return 0;
}

int nl_search(const void *base, int n, size_t stride, size_t offset, const char *name)
{
    int lo = 0, hi = n - 1;
    const char *b = static_cast<const char *>(base);
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = strcmp(b + stride * static_cast<size_t>(mid) + offset, name);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // lo is the insert position; the extra -1 keeps position 0 apart from a hit at index 0. A miss
    // before all records gives -1, one after three records -4.
    return -lo - 1;
}

} // namespace tools
