// Attributes; see layattr.h.
#include "layout/layattr.h"

#include <string.h>

#include "base/memalloc.h"
#include "layout/laykern.h"

// A name block holding a copy of s, or null.
static char *dupname(const char *s)
{
    // The terminating zero is counted, so a name of 4 characters takes 5 bytes and the copy reads
    // as a C string.
    int n = static_cast<int>(strlen(s)) + 1;
    char *p = static_cast<char *>(l_dimdatablk(n, 1, 1));
    if (p)
        m_bytecopy(p, s, n);
    return p;
}

// The range test comes before the pool access, so a sub of -1 yields 0 instead of indexing the
// pool.
static int isdef(int idx)
{
    return idx >= 0 && idx < pooln && pooll[idx]->type == LAY_PT_ATTRDEF && pooll[idx]->data;
}

// Linear search of the whole pool. Neither a hit nor a new definition counts the caller, who must
// take a reference with l_poolref.
int li_fcattrdef(const char *name)
{
    for (int i = 0; i < pooln; i++)
        if (isdef(i) && strcmp(static_cast<char *>(pooll[i]->data), name) == 0)
            return i;
    char *blk = dupname(name);
    if (!blk)
        return -1;
    int idx = l_creapool(blk, LAY_PT_ATTRDEF);
    if (idx < 0) {
        // The pool did not take the block, so it is still ours to free.
        m_free(blk);
        return -1;
    }
    pooll[idx]->refs = 0;
    return idx;
}

int li_addattr(int *chain, const char *name, const char *value)
{
    char *blk = dupname(value);
    if (!blk)
        return -1;
    int v = l_creapool(blk, LAY_PT_ATTRVAL);
    if (v < 0) {
        m_free(blk);
        return -1;
    }
    int def = li_fcattrdef(name);
    if (def < 0) {
        pooll[v]->refs = 0;     // nobody owns the value: the purge frees it
        return -1;
    }
    l_poolref(def);
    pooll[v]->sub = def;
    // The old head's count passes from *chain to this link, and the new slot's initial count
    // stands for *chain, so no count is adjusted.
    pooll[v]->next = *chain;
    *chain = v;
    return 0;
}

int li_assattrdef(int idx)
{
    if (idx < 0 || idx >= pooln)
        return 0;
    lay_pool_entry *e = pooll[idx];
    // A text already bound is skipped, so a repeated call adds no second count to the definition.
    if (e->type != LAY_PT_TEXT || !e->data || e->sub != -1)
        return 0;
    const char *text = static_cast<lay_text_rec *>(e->data)->text;
    if (text[0] != '$')
        return 0;
    int def = li_fcattrdef(text);
    if (def < 0)
        return -1;
    l_poolref(def);
    pooll[idx]->sub = def;
    return 0;
}

int l_findattr(int chain, const char *name, const char **value)
{
    // Of two values with the same name, the one added last is met first and returned.
    for (int i = chain; i >= 0 && i < pooln; i = pooll[i]->next) {
        lay_pool_entry *e = pooll[i];
        if (e->data && isdef(e->sub)
            && strcmp(static_cast<char *>(pooll[e->sub]->data), name) == 0) {
            *value = static_cast<char *>(e->data);
            return 0;
        }
    }
    return -1;
}
