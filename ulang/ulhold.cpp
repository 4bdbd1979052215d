// Counts held on library elements by program runs.
#include "ulang/ulhold.h"

#include "base/memalloc.h"
#include "ulang/uliutil.h"

// Keeps the held counts in an unordered growing array, filling each removed entry's place with the
// last one.
void ula_holdreset(ula_holds *h)
{
    m_free(h->l);
    h->l = nullptr;
    h->n = h->max = 0;
}

int ula_holdadd(ula_holds *h, ul_program_image *img, int idx, const void *data)
{
    void *l = h->l;
    // Passed as a copy because uli_alloclistelem zeroes the count on failure; h->n must keep
    // counting the old entries.
    int n = h->n;
    int k = uli_alloclistelem(&l, &n, &h->max, sizeof(ula_hold), 10);
    h->l = static_cast<ula_hold *>(l);
    if (k < 0)
        return -1;     // the entries held so far stay
    h->n = n;
    h->l[k] = ula_hold{img, idx, data};
    return 0;
}

int ula_holdtake(ula_holds *h, ul_program_image *img, int idx, const void **data)
{
    for (int k = 0; k < h->n; k++) {
        if (h->l[k].img != img || h->l[k].idx != idx)
            continue;
        *data = h->l[k].data;
        h->l[k] = h->l[--h->n];
        return 1;
    }
    return 0;
}

void ula_holdterm(ula_holds *h, ul_program_image *img)
{
    // After a removal k stays put, since the entry moved in from the end is still untested.
    for (int k = 0; k < h->n;)
        if (h->l[k].img == img)
            h->l[k] = h->l[--h->n];
        else
            k++;
}
