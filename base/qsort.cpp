// Heap sort of fixed-size records; see qsort.h.
#include "base/qsort.h"

static void swap(unsigned char *a, unsigned char *b, size_t size)
{
    for (size_t i = 0; i < size; i++) {
        unsigned char t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

// Sifts the record at position p down within positions 0 to last of a
// max-heap: the larger child (the right one when left < right) moves up
// while it is greater than the record.
static void heapsort(unsigned char *base, size_t p, size_t last, size_t size,
                     qs_compare compare)
{
    for (;;) {
        size_t l = 2 * p + 1;
        if (l > last)
            return;
        size_t c = l;
        if (l + 1 <= last && compare(base + l * size, base + (l + 1) * size) < 0)
            c = l + 1;
        if (compare(base + c * size, base + p * size) <= 0)
            return;
        swap(base + c * size, base + p * size, size);
        p = c;
    }
}

void qs_qsort(void *vbase, size_t n, size_t size, qs_compare compare)
{
    if (n < 2 || size == 0)
        return;
    unsigned char *base = static_cast<unsigned char *>(vbase);
    for (size_t p = n - 1; p-- > 0;)           // n - 2 down to 0
        heapsort(base, p, n - 1, size, compare);
    for (size_t k = n - 1; k-- > 0;) {         // n - 2 down to 0
        swap(base, base + (k + 1) * size, size);
        if (k > 0)
            heapsort(base, 0, k, size, compare);
    }
}
