// Binary search over a sorted run of positions, shared by the compiler's
// tables. cmp(k) compares the key with the entry at position k: negative when
// the key sorts before it, 0 when equal, positive after it.
#ifndef COMPILER_WUCSEARCH_H
#define COMPILER_WUCSEARCH_H

namespace compiler {

// The position lo .. hi of an equal entry, or -1; *pos (when given) receives
// the position where the key is or would be inserted.
template <typename Cmp>
int wuc_bsearch(int lo, int hi, Cmp cmp, int *pos = nullptr)
{
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = cmp(mid);
        if (c == 0) {
            if (pos)
                *pos = mid;
            return mid;
        }
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    if (pos)
        *pos = lo;
    return -1;
}

} // namespace compiler

#endif
