// Lists of the converters' models that are kept sorted by a name field and
// searched by binary search (parts, nets, pins), and their growth.
#ifndef TOOLS_NAMELIST_H
#define TOOLS_NAMELIST_H

#include <stddef.h>

namespace tools {

// Makes room for one more element of size sz in *list (count n, capacity
// *cap, growing by step). 0, or -1 after the memory message, with the
// parser status of a reported error so that the parse stops.
int nl_grow(void **list, int n, int *cap, size_t sz, int step);

// Binary search over n records of stride bytes whose name lies at offset:
// the index of name, or -(insert position) - 1.
int nl_search(const void *base, int n, size_t stride, size_t offset, const char *name);

} // namespace tools

#endif
