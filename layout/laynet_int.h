// Internal calls of the netlist module shared by its table code (laynet.cpp)
// and its class 200 reader and writer (laynetio.cpp).
#ifndef LAYOUT_LAYNET_INT_H
#define LAYOUT_LAYNET_INT_H

#include <stddef.h>

#include "layout/laynet.h"

// New records with the given name, all other fields unset (-1, 0, null);
// null when memory is exhausted.
lay_con_tree *li_newtree(const char *name);
lay_con_part *li_newpart(const char *name);
lay_con_pin *li_newpin(const char *name);

// Makes room for one more element in a growable table of n elements of
// elsize bytes (capacity *cap, grown by LAY_NETSTEP). 0, or -1 when memory
// is exhausted; the table is then unchanged.
int li_netgrow(void **tab, int n, int *cap, size_t elsize);
// Shrinks the table's capacity to n; a failure keeps the larger table.
void li_nettrim(void **tab, int n, int *cap, size_t elsize);

// Typed forms: the element size comes from the table's type.
template <typename T>
inline int li_netgrow(T **tab, int n, int *cap)
{
    void *p = *tab;
    int r = li_netgrow(&p, n, cap, sizeof(T));
    *tab = static_cast<T *>(p);
    return r;
}

template <typename T>
inline void li_nettrim(T **tab, int n, int *cap)
{
    void *p = *tab;
    li_nettrim(&p, n, cap, sizeof(T));
    *tab = static_cast<T *>(p);
}

// Appends to the tree and part tables (the reader's order is kept). 0, or
// -1 when memory is exhausted; the record is then still the caller's.
int li_appendtree(lay_con_tree *t);
int li_appendpart(lay_con_part *p);
// After the last tree: trims the table and builds ctrnumil. 0 or -1.
int li_endtrees(void);
// After the last part: trims the part and alternative name tables.
void li_endparts(void);

#endif
