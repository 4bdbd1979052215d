// In-place sort of fixed-size records: heap sort, so O(n log n) in every case
// and no memory beyond one record swapped byte by byte. Not stable: records
// with equal keys may change their order.
#ifndef BASE_QSORT_H
#define BASE_QSORT_H

#include <stddef.h>

typedef int (*qs_compare)(const void *a, const void *b);

// Sorts n records of size bytes at base into ascending order of compare
// (negative, zero, positive as the C library's comparison functions).
void qs_qsort(void *base, size_t n, size_t size, qs_compare compare);

#endif
