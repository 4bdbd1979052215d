// Library elements loaded as macros: reading the macro headers that items
// reference, in passes until no new header appears; see layelem.h.
#include "layout/layelem.h"

#include "base/errkeep.h"
#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/memalloc.h"
#include "layout/layitem.h"
#include "layout/laykern.h"
#include "layout/layrule.h"
#include "layout/laysize.h"

// Work marks of the cycle search in a header's load state, above the state
// and the excluded bit; cleared before the search returns.
#define MARKOPEN 0x10           // on the search path
#define MARKDONE 0x20           // everything below it searched

static lay_macro_header *header(int idx)
{
    if (idx < 0 || idx >= pooln || pooll[idx]->type != LAY_PT_MACRO)
        return nullptr;
    return static_cast<lay_macro_header *>(pooll[idx]->data);
}

// Releases the content chain that a failed read attached to the header.
static void dropcontent(int mac)
{
    int first = pooll[mac]->next;
    pooll[mac]->next = -1;
    if (first >= 0)
        l_poolrel(first);
}

// Reads one macro from h. 0 read, LAY_MACMISSING not in the file, -1 error.
static int readmacro(ddb_handle h, int mac, int layer)
{
    lay_macro_header *m = header(mac);
    int f = l_seekelem(h, m->ddbclass, m->name);
    if (f < 0)
        return -1;
    if (f == 0) {
        m->loadstate = static_cast<unsigned char>((m->loadstate & LAY_MAC_EXCLUDED) |
                                                  LAY_MAC_MISSING);
        return LAY_MACMISSING;
    }
    double v[6];
    for (double &d : v)
        if (f_loaddbl(h, &d) != 0)
            goto fail;
    m->lx = static_cast<float>(v[0]);
    m->ly = static_cast<float>(v[1]);
    m->ux = static_cast<float>(v[2]);
    m->uy = static_cast<float>(v[3]);
    m->ox = static_cast<float>(v[4]);
    m->oy = static_cast<float>(v[5]);
    {
        int last = mac;
        while (pooll[last]->next >= 0)
            last = pooll[last]->next;
        li_rulectx = LI_RULEPOOL;
        li_rulepidx = mac;
        for (;;) {
            int r = loaditem(h, 0.0, 0.0, 0, 1);
            if (r == LI_ENDITEMS)
                break;
            if (r == LI_NOITEM) {
                li_rulectx = LI_RULENONE;
                continue;
            }
            if (r < 0)
                goto fail;
            if (layer == -1 || l_poollaynum(r) == layer) {
                pooll[last]->next = r;      // the chain takes the reader's count
                last = r;
                li_rulectx = LI_RULEPOOL;
                li_rulepidx = r;
            } else {
                l_poolrel(r);
                li_rulectx = LI_RULENONE;
            }
        }
    }
    li_rulectx = LI_RULENONE;
    m = header(mac);
    m->loadstate = static_cast<unsigned char>((m->loadstate & LAY_MAC_EXCLUDED) | LAY_MAC_READ);
    return f_end(h);

fail:
    d_keeperr([&] {
        li_rulectx = LI_RULENONE;
        dropcontent(mac);
        f_end(h);
    });
    return -1;
}

// Macro header referenced by a content item, -1 none.
static int itemmac(int idx)
{
    int t = pooll[idx]->type;
    if (t != LAY_PT_UNREF && t != LAY_PT_NREF && t != LAY_PT_INTREF)
        return -1;
    return l_getrefmac(idx);
}

static void setmark(int mac, int bits)
{
    lay_macro_header *m = header(mac);
    m->loadstate = static_cast<unsigned char>(m->loadstate | bits);
}

static int hasmark(int mac, int bits)
{
    return (header(mac)->loadstate & bits) != 0;
}

// Depth-first search over the macro graph (a header's content references
// other headers) with an explicit stack, so that a long chain of library
// elements cannot exhaust the call stack. 1 when a cycle exists, 0 when
// none, -1 out of memory.
static int findcycle(void)
{
    int nmac = 0;
    for (int i = 0; i < pooln; i++)
        if (header(i))
            nmac++;
    if (nmac == 0)
        return 0;
    // Per open header: its index and the content item to look at next.
    int *stk = static_cast<int *>(m_malloc(sizeof(int) * 2 * static_cast<size_t>(nmac)));
    if (!stk)
        return -1;
    int cycle = 0;
    for (int s = 0; s < pooln && !cycle; s++) {
        if (!header(s) || hasmark(s, MARKDONE))
            continue;
        stk[0] = s;
        stk[1] = pooll[s]->next;
        int sp = 1;
        setmark(s, MARKOPEN);
        while (sp > 0 && !cycle) {
            int *top = &stk[2 * (sp - 1)];
            int item = top[1];
            if (item < 0 || item >= pooln || !pooll[item]->data) {
                lay_macro_header *m = header(top[0]);
                m->loadstate = static_cast<unsigned char>((m->loadstate & ~MARKOPEN) | MARKDONE);
                sp--;
                continue;
            }
            top[1] = pooll[item]->next;
            int mac = itemmac(item);
            if (mac < 0 || !header(mac) || hasmark(mac, MARKDONE))
                continue;
            if (hasmark(mac, MARKOPEN)) {
                cycle = 1;
                break;
            }
            setmark(mac, MARKOPEN);
            stk[2 * sp] = mac;
            stk[2 * sp + 1] = pooll[mac]->next;
            sp++;
        }
    }
    m_free(stk);
    for (int i = 0; i < pooln; i++) {
        lay_macro_header *m = header(i);
        if (m)
            m->loadstate = static_cast<unsigned char>(m->loadstate & ~(MARKOPEN | MARKDONE));
    }
    return cycle;
}

int complmacs(ddb_handle h, int mac, int layer)
{
    for (int i = 0; i < pooln; i++) {
        lay_macro_header *m = header(i);
        if (!m)
            continue;
        if (mac == -1 || i == mac)
            m->loadstate = static_cast<unsigned char>(m->loadstate & ~LAY_MAC_EXCLUDED);
        else
            m->loadstate = static_cast<unsigned char>(m->loadstate | LAY_MAC_EXCLUDED);
    }
    int missing = 0, first = 1, nread;
    do {
        nread = 0;
        for (int i = 0; i < pooln; i++) {
            lay_macro_header *m = header(i);
            if (!m || (m->loadstate & LAY_MAC_EXCLUDED))
                continue;
            int st = m->loadstate & 3;
            if (st != LAY_MAC_NOTREAD && !(first && st == LAY_MAC_MISSING))
                continue;
            int r = readmacro(h, i, layer);
            if (r == -1)
                return -1;
            if (r == LAY_MACMISSING)
                missing = 1;
            nread++;
        }
        first = 0;
    } while (nread > 0);
    int c = findcycle();
    if (c != 0) {
        // Content that owns its own header would never be freed: drop what
        // this call read (a cycle lies among it, earlier reads were checked).
        for (int i = 0; i < pooln; i++) {
            lay_macro_header *m = header(i);
            if (m && m->loadstate == LAY_MAC_READ) {
                dropcontent(i);
                m->loadstate = LAY_MAC_NOTREAD;
            }
        }
        if (c >= 0)
            return D_DAMAGED();
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    return missing ? LAY_MACMISSING : 0;
}

int l_loadmacro(const char *file, int eclass, const char *name, int layer)
{
    ddb_handle h = f_open(file, 0);
    if (h < 0)
        return -1;
    if (l_seekelem(h, eclass, name) <= 0) {
        d_keeperr([&] { f_close(h); });
        return -1;
    }
    f_end(h);
    int mac = getmacidx(eclass, name);
    if (mac < 0) {
        f_close(h);
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    int r = complmacs(h, mac, layer);
    int st = d_errstat;
    f_close(h);
    if (r != 0) {
        l_purgepool();
        d_errstat = st;
        return r;
    }
    l_fetchrules(1);
    l_poolref(mac);         // the purge of the size pass must keep it
    r = li_adjmacsizes();
    l_poolrel(mac);
    if (r != 0) {
        return D_DAMAGED();
    }
    return mac;
}
