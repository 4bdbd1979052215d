// Growable arrays; see memlist.h.
#include "base/memlist.h"

#include "base/memalloc.h"

// Grows and trims arrays whose pointer, count and capacity belong to the caller. m_alloclistelem
// and m_growlist add step slots to a full array, so 10 slots with step 5 become 15; the first also
// takes the slot, while the second leaves the count to the caller. After m_termlist the array is
// full, so the next append reallocates it.
int m_alloclistelem(void **array, int *count, int *capacity, int slotsize, int step)
{
    if (step < 1 || slotsize < 1)
        return -1;
    if (*count <= 0) {
        *count = 0;
        void *p = m_malloc(static_cast<size_t>(slotsize) * step);
        if (!p)
            return -1;
        *array = p;
        *capacity = step;
    } else if (*count >= *capacity) {
        size_t ncap = static_cast<size_t>(*capacity) + step;
        void *p = m_realloc(*array, static_cast<size_t>(slotsize) * ncap);
        if (!p) {
            // A failed realloc leaves the old block allocated, so it is released before the
            // pointer is cleared.
            m_free(*array);
            *array = nullptr;
            *count = 0;
            *capacity = 0;
            return -1;
        }
        *array = p;
        *capacity = static_cast<int>(ncap);
    }
    return (*count)++;
}

int m_termlist(void **array, int *count, int *capacity, int slotsize)
{
    if (*count > 0 && *count != *capacity) {
        void *p = m_realloc(*array, static_cast<size_t>(slotsize) * *count);
        // The old block is still allocated and *array still points to it, so freeing it remains
        // the caller's task.
        if (!p) {
            *count = 0;
            return -1;
        }
        *array = p;
    }
    *capacity = *count;
    return 0;
}

int m_growlist(void **array, int n, int *capacity, size_t slotsize, int step)
{
    if (n < *capacity)
        return 0;
    size_t ncap = static_cast<size_t>(*capacity) + step;
    void *p = *array ? m_realloc(*array, ncap * slotsize) : m_malloc(ncap * slotsize);
    if (!p)
        return -1;
    *array = p;
    *capacity = static_cast<int>(ncap);
    return 0;
}
