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

// The system allocation beneath the suite's names: the C library's malloc and
// realloc (with the failure seam below), whatever hook is installed. A module
// that installs a hook takes its own memory from here.
void *m_sysmalloc(size_t size);
void *m_sysrealloc(void *p, size_t size);
void m_sysfree(void *p);

// Allocation hook: while installed, m_malloc, m_realloc and m_free call these
// instead of the system allocation (a program that links a kernel with its own
// memory bookkeeping installs it for the kernel's lifetime). The hook's blocks
// must be system blocks, so that a block taken before the hook was installed
// may be released after, and the other way round. A null table removes the
// hook.
struct m_hooktab {
    void *(*malloc_fn)(size_t size);
    void *(*realloc_fn)(void *p, size_t size);
    void (*free_fn)(void *p);
};
void m_sethook(const m_hooktab *hooks);

// Test seam: after n further successful m_malloc/m_realloc calls every call
// fails (returns null) until the limit is cleared with -1.
void m_setfaillimit(long n);

#endif
