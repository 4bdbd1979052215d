// Pointer lists of the placement kernel: an array of element pointers over
// blocks of elements, so that an element never moves once allocated.
#include <string.h>

#include "base/memalloc.h"
#include "routerprog/aplc_int.h"

namespace routerprog {

// When the count reaches the pointer capacity, the pointer array grows by
// step entries and one new block of step elements is entered into it.
void *au_mc_alcptrlelem(void ***list, int *count, au_ptrldesc *d, size_t elsize, int step)
{
    if (*count >= d->ptrcap) {
        if (d->blockn >= d->blockcap) {
            int cap = d->blockcap + 16;
            void **nb = static_cast<void **>(m_realloc(d->blocks, sizeof(void *) * cap));
            if (!nb)
                ai_sizeerr();
            d->blocks = nb;
            d->blockcap = cap;
        }
        void **np = static_cast<void **>(m_realloc(*list, sizeof(void *) * (d->ptrcap + step)));
        if (!np)
            ai_sizeerr();
        *list = np;
        char *blk = static_cast<char *>(m_malloc(elsize * step));
        if (!blk)
            ai_sizeerr();
        memset(blk, 0, elsize * step);
        d->blocks[d->blockn++] = blk;
        d->lastfirst = d->ptrcap;
        for (int k = 0; k < step; k++)
            np[d->ptrcap + k] = blk + elsize * k;
        d->ptrcap += step;
    }
    return (*list)[(*count)++];
}

void au_mc_relptrl(void ***list, int *count, au_ptrldesc *d)
{
    for (int k = 0; k < d->blockn; k++)
        m_free(d->blocks[k]);
    m_free(d->blocks);
    m_free(*list);
    *list = nullptr;
    *count = 0;
    *d = au_ptrldesc{};
}

} // namespace routerprog
