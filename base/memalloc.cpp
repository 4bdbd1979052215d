// Memory functions of the suite; see memalloc.h.
#include "base/memalloc.h"

#include <stdlib.h>

// Routes heap requests to the installed hook or to the C library. The failure countdown sits in
// the m_sys functions, so with a hook installed it applies only to what is taken through them.
static long m_faillimit = -1;   // calls left before failing, -1 never fails
static const m_hooktab *m_hook = nullptr;  // installed allocation hook or none

static int m_shouldfail()
{
    if (m_faillimit < 0)
        return 0;
    if (m_faillimit == 0)
        return 1;
    // With a limit of 2, two calls pass and the count then stays at 0, failing every later one.
    m_faillimit--;
    return 0;
}

void *m_sysmalloc(size_t size)
{
    if (m_shouldfail())
        return nullptr;
    // A zero size asks for one byte, since malloc(0) may return null and look like a failure.
    return malloc(size ? size : 1);
}

void *m_sysrealloc(void *p, size_t size)
{
    if (m_shouldfail())
        return nullptr;
    return realloc(p, size ? size : 1);
}

void m_sysfree(void *p)
{
    free(p);
}

void *m_malloc(size_t size)
{
    if (m_hook)
        return m_hook->malloc_fn(size);
    return m_sysmalloc(size);
}

void *m_realloc(void *p, size_t size)
{
    if (m_hook)
        return m_hook->realloc_fn(p, size);
    return m_sysrealloc(p, size);
}

void m_free(void *p)
{
    if (m_hook) {
        m_hook->free_fn(p);
        return;
    }
    m_sysfree(p);
}

void m_sethook(const m_hooktab *hooks)
{
    // Only the pointer is kept, so the table must outlive its installation.
    m_hook = hooks;
}

void m_bytecopy(void *dst, const void *src, size_t n)
{
    unsigned char *d = static_cast<unsigned char *>(dst);
    const unsigned char *s = static_cast<const unsigned char *>(src);
    for (size_t i = 0; i < n; i++)
        d[i] = s[i];
}

void m_setfaillimit(long n)
{
    m_faillimit = n;
}
