// Memory: every heap block of the suite is taken and returned through these
// functions, so that one place decides how memory is obtained. They are the C
// library's allocation functions under the suite's names; a failed request
// returns null and the caller reports its module's "memory exhausted" status.
#ifndef BASE_MEMALLOC_H
#define BASE_MEMALLOC_H

#include <stddef.h>

void *m_malloc(size_t size);
void *m_realloc(void *p, size_t size);
void m_free(void *p);

// Copies n bytes from src to dst, ascending from the first byte.
void m_bytecopy(void *dst, const void *src, size_t n);

// Test seam: after n further successful m_malloc/m_realloc calls every call
// fails (returns null) until the limit is cleared with -1.
void m_setfaillimit(long n);

#endif
