// Growable arrays (grow_list): not a structure of their own but three
// variables owned by the caller -- the array pointer, the count of used slots
// and the capacity in slots -- always passed together with the slot size and
// the growth step the caller chose for that list.
//
// Invariants: count <= capacity; with count 0 the pointer may be stale and is
// replaced by the next m_alloclistelem.
#ifndef BASE_MEMLIST_H
#define BASE_MEMLIST_H

#include <stddef.h>

#include "base/memalloc.h"

// Returns the index of a new last slot (count is incremented), or -1. With
// count 0 a fresh array of step slots is allocated, whatever the pointer
// held (an owner that empties a list frees its array first); a full array grows by step slots. A failed growth sets count to 0 and
// the pointer to null (the old array is released).
int m_alloclistelem(void **array, int *count, int *capacity, int slotsize, int step);

// Trims the array to count slots and sets the capacity to count; an empty
// list keeps its array. A failed reallocation sets count to 0 and returns -1.
int m_termlist(void **array, int *count, int *capacity, int slotsize);

// Makes room for one more slot in an array of n used slots (capacity *cap,
// grown by step slots). Unlike m_alloclistelem a failed growth keeps the
// array and its contents: 0, or -1 with nothing changed.
int m_growlist(void **array, int n, int *capacity, size_t slotsize, int step);

// Typed forms, so that callers keep their element pointers.
template <typename T>
inline int m_alloclistelem(T **array, int *count, int *capacity, int slotsize, int step)
{
    void *p = *array;
    int r = m_alloclistelem(&p, count, capacity, slotsize, step);
    *array = static_cast<T *>(p);
    return r;
}

template <typename T>
inline int m_termlist(T **array, int *count, int *capacity, int slotsize)
{
    void *p = *array;
    int r = m_termlist(&p, count, capacity, slotsize);
    *array = static_cast<T *>(p);
    return r;
}

// Typed m_growlist: the slot size is the element's, so that a caller cannot
// pass the size of another type.
template <typename T>
inline int m_growlist(T **array, int n, int *capacity, int step)
{
    void *p = *array;
    int r = m_growlist(&p, n, capacity, sizeof(T), step);
    *array = static_cast<T *>(p);
    return r;
}

// Tables of pointers to elements that never move (pool slots, list nodes):
// the table grows by `step` pointers at a time, and each growth allocates
// one block of `step` elements whose addresses fill the new pointers, so
// the pointer at every multiple of `step` is the start of its block.
// m_allocptrlistelem hands out the next element: its index (the old count,
// which is incremented), or -1 when memory runs out; then nothing has
// changed and every element handed out before stays where it was.
template <typename T>
inline int m_allocptrlistelem(T ***table, int *count, int *capacity, int step)
{
    if (*count >= *capacity) {
        size_t ncap = static_cast<size_t>(*capacity) + step;
        T *blk = static_cast<T *>(m_malloc(sizeof(T) * step));
        if (!blk)
            return -1;
        T **t = static_cast<T **>(*table ? m_realloc(*table, ncap * sizeof(T *))
                                         : m_malloc(ncap * sizeof(T *)));
        if (!t) {
            m_free(blk);
            return -1;
        }
        for (int i = 0; i < step; i++)
            t[*capacity + i] = blk + i;
        *table = t;
        *capacity = static_cast<int>(ncap);
    }
    return (*count)++;
}

// Releases the element blocks and the table of such a list: empty.
template <typename T>
inline void m_freeptrlist(T ***table, int *count, int *capacity, int step)
{
    for (int i = 0; i < *capacity; i += step)
        m_free((*table)[i]);
    m_free(*table);
    *table = nullptr;
    *count = 0;
    *capacity = 0;
}

#endif
