// Counts that system functions took on a host model's library elements for
// a program run (macload and macrelease of the cap_ and lay_ families): one
// entry per count taken, with the image that took it, the element's slot and
// the slot's block then, so that a slot released and reused since is not
// mistaken for it. A finished run's entries are forgotten (the counts stay
// held by the model).
//
// Invariant: 0 <= n <= max; l holds max entries (null when max is 0).
#ifndef ULANG_ULHOLD_H
#define ULANG_ULHOLD_H

#include "ulang/ulfct.h"

struct ula_hold {
    ul_program_image *img;
    int idx;
    const void *data;
};

struct ula_holds {
    ula_hold *l;
    int n, max;
};

// Empties the list and frees its block.
void ula_holdreset(ula_holds *h);
// Adds an entry: 0, or -1 out of memory (the list then empty).
int ula_holdadd(ula_holds *h, ul_program_image *img, int idx, const void *data);
// Takes out the entry of img for slot idx: 1 with its block in *data, or 0
// when img holds no count on idx.
int ula_holdtake(ula_holds *h, ul_program_image *img, int idx, const void **data);
// Forgets every entry of img.
void ula_holdterm(ula_holds *h, ul_program_image *img);

#endif
