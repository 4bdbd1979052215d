// Physical netlist: the sorted tables, lookups, pin binding and netlist
// changes; see laynet.h. The class 200 stream is in laynetio.cpp.
#include "layout/laynet.h"

#include <stddef.h>
#include <string.h>

#include "base/memalloc.h"
#include "base/memlist.h"
#include "base/qsort.h"
#include "layout/layattr.h"
#include "layout/laynet_int.h"

lay_con_tree **ctreel;
int ctreen;
static int maxctree;
int *ctrnumil;
double maxctreerdist;
lay_con_part **cpartl;
int cpartn;
static int maxcpart;
char **caltphl;
int caltphn;
static int maxcaltph;
int inscpartidx;

int powsppidx[LAY_NPOWLAY] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int li_powconchg[LAY_NPOWLAY];
int *levil;
int levin, maxlevi;

#define CHGMARK -2              // a part index of a netlist change that names
                                // the part being renamed, while it is moved

// ---------------------------------------------------------------------------
// Records and tables

// A record block of type T whose name (its variable part) holds a copy of
// name; the other fields are the caller's to set.
template <typename T>
static T *newrec(const char *name)
{
    int n = static_cast<int>(strlen(name)) + 1;
    T *r = static_cast<T *>(l_dimdatablk(n, sizeof(T), 1));
    if (r)
        m_bytecopy(r->name, name, n);
    return r;
}

lay_con_tree *li_newtree(const char *name)
{
    lay_con_tree *t = newrec<lay_con_tree>(name);
    if (!t)
        return nullptr;
    t->mindist = 0.0f;
    t->priority = 0;
    t->treenum = -1;
    t->attr = -1;
    t->airline = -1;
    t->aldirty = 1;
    return t;
}

lay_con_part *li_newpart(const char *name)
{
    lay_con_part *p = newrec<lay_con_part>(name);
    if (!p)
        return nullptr;
    p->pins = nullptr;
    p->pinn = 0;
    p->alts = nullptr;
    p->altn = 0;
    p->macro = -1;
    p->pkgval = -1;
    p->partnum = -1;
    p->attr = -1;
    p->work = 0;
    return p;
}

lay_con_pin *li_newpin(const char *name)
{
    lay_con_pin *p = newrec<lay_con_pin>(name);
    if (!p)
        return nullptr;
    p->width = 0.0f;
    p->netnum = -1;
    p->pinref = -1;
    p->ident[0] = p->ident[1] = -1;
    p->attr = -1;
    for (short &s : p->swap)
        s = -1;
    return p;
}

int li_netgrow(void **tab, int n, int *cap, size_t elsize)
{
    return m_growlist(tab, n, cap, elsize, LAY_NETSTEP);
}

void li_nettrim(void **tab, int n, int *cap, size_t elsize)
{
    if (n >= *cap)
        return;
    if (n == 0) {
        m_free(*tab);
        *tab = nullptr;
        *cap = 0;
        return;
    }
    void *t = m_realloc(*tab, static_cast<size_t>(n) * elsize);
    if (t) {
        *tab = t;
        *cap = n;
    }
}

int li_appendtree(lay_con_tree *t)
{
    if (li_netgrow(&ctreel, ctreen, &maxctree) < 0)
        return -1;
    ctreel[ctreen++] = t;
    return 0;
}

int li_appendpart(lay_con_part *p)
{
    if (li_netgrow(&cpartl, cpartn, &maxcpart) < 0)
        return -1;
    cpartl[cpartn++] = p;
    return 0;
}

static int cmptreenum(const void *a, const void *b)
{
    int na = ctreel[*static_cast<const int *>(a)]->treenum;
    int nb = ctreel[*static_cast<const int *>(b)]->treenum;
    return na < nb ? -1 : na > nb;
}

int li_endtrees(void)
{
    li_nettrim(&ctreel, ctreen, &maxctree);
    m_free(ctrnumil);
    ctrnumil = nullptr;
    if (ctreen == 0)
        return 0;
    ctrnumil = static_cast<int *>(m_malloc(static_cast<size_t>(ctreen) * sizeof(int)));
    if (!ctrnumil)
        return -1;
    for (int i = 0; i < ctreen; i++)
        ctrnumil[i] = i;
    qs_qsort(ctrnumil, ctreen, sizeof(int), cmptreenum);
    return 0;
}

void li_endparts(void)
{
    li_nettrim(&cpartl, cpartn, &maxcpart);
    li_nettrim(&caltphl, caltphn, &maxcaltph);
}

// ---------------------------------------------------------------------------
// Whole netlist

// Drops one count of a pool slot that a netlist record owns.
static void relpool(int idx)
{
    if (idx >= 0 && idx < pooln && pooll[idx]->data)
        l_poolrel(idx);
}

// Frees every table; with release, first drops the pool counts the records
// hold (not when the pool itself has been emptied already).
static void freenet(int release)
{
    for (int i = 0; i < ctreen; i++) {
        if (release) {
            relpool(ctreel[i]->airline);
            relpool(ctreel[i]->attr);
        }
        m_free(ctreel[i]);
    }
    m_free(ctreel);
    ctreel = nullptr;
    ctreen = maxctree = 0;
    m_free(ctrnumil);
    ctrnumil = nullptr;
    maxctreerdist = 0.0;
    for (int i = 0; i < cpartn; i++) {
        lay_con_part *p = cpartl[i];
        if (release) {
            relpool(p->macro);
            relpool(p->attr);
        }
        for (int j = 0; j < p->pinn; j++) {
            if (release) {
                relpool(p->pins[j]->pinref);
                relpool(p->pins[j]->attr);
            }
            m_free(p->pins[j]);
        }
        m_free(p->pins);
        m_free(p->alts);
        m_free(p);
    }
    m_free(cpartl);
    cpartl = nullptr;
    cpartn = maxcpart = 0;
    for (int i = 0; i < caltphn; i++)
        m_free(caltphl[i]);
    m_free(caltphl);
    caltphl = nullptr;
    caltphn = maxcaltph = 0;
    inscpartidx = 0;
    for (int i = 0; i < LAY_NPOWLAY; i++) {
        if (release)
            relpool(powsppidx[i]);
        powsppidx[i] = -1;
        li_powconchg[i] = 0;
    }
    m_free(levil);
    levil = nullptr;
    levin = maxlevi = 0;
}

void initcon(void)
{
    freenet(0);
}

void delcon(void)
{
    freenet(1);
}

void l_hooknet(void)
{
    l_hooks.initnet = initcon;
}

int l_hascon(void)
{
    return ctreen > 0 || cpartn > 0;
}

// ---------------------------------------------------------------------------
// Lookups

int l_findcontree(const char *name)
{
    int lo = 0, hi = ctreen - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = strcmp(ctreel[mid]->name, name);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

int l_gettreeidx(int treenum)
{
    if (treenum < 0 || !ctrnumil)
        return -1;
    int lo = 0, hi = ctreen - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int n = ctreel[ctrnumil[mid]]->treenum;
        if (n == treenum)
            return ctrnumil[mid];
        if (n < treenum)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

int l_findconpart(const char *name)
{
    int lo = 0, hi = cpartn - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = strcmp(cpartl[mid]->name, name);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    inscpartidx = lo;
    return -1;
}

int l_findnextpart(const char *name, int hint)
{
    if (hint >= 0) {
        for (int i = hint + 1; i <= hint + 3 && i < cpartn; i++) {
            int c = strcmp(cpartl[i]->name, name);
            if (c == 0)
                return i;
            if (c > 0)
                break;
        }
    }
    return l_findconpart(name);
}

int addaltphname(const char *name)
{
    for (int i = 0; i < caltphn; i++)
        if (strcmp(caltphl[i], name) == 0)
            return i;
    if (li_netgrow(&caltphl, caltphn, &maxcaltph) < 0)
        return -1;
    int n = static_cast<int>(strlen(name)) + 1;
    char *s = static_cast<char *>(l_dimdatablk(n, 1, 1));
    if (!s)
        return -1;
    m_bytecopy(s, name, n);
    caltphl[caltphn] = s;
    return caltphn++;
}

// ---------------------------------------------------------------------------
// Pin binding

static int ismacro(int idx)
{
    return idx >= 0 && idx < pooln && pooll[idx]->type == LAY_PT_MACRO && pooll[idx]->data;
}

// The macro's content chain starts with its pin references in name order;
// walk it beside the part's pins, which are in the same order.
int l_setconpinpool(int part)
{
    if (part < 0 || part >= cpartn)
        return -1;
    lay_con_part *p = cpartl[part];
    if (p->pinn == 0)
        return 0;
    if (!ismacro(p->macro))
        return -1;
    int mismatch = 0;
    int c = pooll[p->macro]->next;
    int i = 0;
    while (i < p->pinn) {
        if (c < 0 || c >= pooln)
            return -1;
        lay_pool_entry *e = pooll[c];
        if (e->type != LAY_PT_NREF || !e->data)
            return -1;
        lay_con_pin *pin = p->pins[i];
        int cmp = strcmp(pin->name, static_cast<lay_named_ref *>(e->data)->name);
        if (cmp == 0) {
            relpool(pin->pinref);
            pin->pinref = c;
            l_poolref(c);
            i++;
            c = e->next;
        } else if (cmp < 0) {
            mismatch = 1;
            i++;
        } else {
            c = e->next;
        }
    }
    return mismatch ? -1 : 0;
}

// ---------------------------------------------------------------------------
// Netlist changes

static lay_con_pin *pinat(int part, int pin)
{
    if (part < 0 || part >= cpartn || pin < 0 || pin >= cpartl[part]->pinn)
        return nullptr;
    return cpartl[part]->pins[pin];
}

// Marks the airlines of the net with tree number n for recomputation.
static void dirtynet(int n)
{
    int t = l_gettreeidx(n);
    if (t >= 0)
        ctreel[t]->aldirty = 1;
}

// Kind 0: the pins exchange their nets and what comes with a net; the pin
// references and swap values stay with the pins. The levels of both nets and
// every short are re-checked by the next connectivity update.
static int conlswap(const lay_conchange *c)
{
    lay_con_pin *a = pinat(c->parta, c->itema);
    lay_con_pin *b = pinat(c->partb, c->itemb);
    if (!a || !b)
        return 0;
    int n = a->netnum;
    a->netnum = b->netnum;
    b->netnum = n;
    for (int k = 0; k < 2; k++) {
        n = a->ident[k];
        a->ident[k] = b->ident[k];
        b->ident[k] = n;
    }
    float w = a->width;
    a->width = b->width;
    b->width = w;
    n = a->attr;
    a->attr = b->attr;
    b->attr = n;
    dirtynet(a->netnum);
    dirtynet(b->netnum);
    for (int i = 0; i < levin; i++) {
        int v = levil[i];
        if (v == -1 || (v >= 0 && (v == a->netnum || v == b->netnum)))
            levil[i] = -3;
    }
    return 0;
}

// Applies f to both part indices of every netlist change in the pool.
template <typename F>
static void forchanges(F f)
{
    for (int i = 0; i < pooln; i++) {
        lay_pool_entry *e = pooll[i];
        if (e->type != LAY_PT_CONCHG || !e->data)
            continue;
        lay_conchange *c = static_cast<lay_conchange *>(e->data);
        c->parta = f(c->parta);
        c->partb = f(c->partb);
    }
}

// Records that a change of kind 1 or 2 was applied to the part now at pos:
// the index moves to the other slot, so the next application runs back.
static void flipdir(lay_conchange *c, int wasa, int pos)
{
    if (wasa) {
        c->parta = -1;
        c->partb = pos;
    } else {
        c->parta = pos;
        c->partb = -1;
    }
}

// Kind 1: the part leaves its place and is inserted under its new name; every
// netlist change follows the indices that move. A new name that another part
// already carries is refused before anything moves.
static int conlname(lay_conchange *c)
{
    int wasa = c->parta >= 0;
    int part = wasa ? c->parta : c->partb;
    int ref = wasa ? c->itemb : c->itema;
    if (part < 0 || part >= cpartn || ref < 0 || ref >= pooln)
        return -1;
    lay_pool_entry *e = pooll[ref];
    if (e->type != LAY_PT_NREF || !e->data)
        return -1;
    const char *name = static_cast<lay_named_ref *>(e->data)->name;
    int other = l_findconpart(name);
    if (other >= 0 && other != part)
        return -1;
    lay_con_part *old = cpartl[part];
    int n = static_cast<int>(strlen(name)) + 1;
    lay_con_part *p = static_cast<lay_con_part *>(
        l_dimdatablk(n, sizeof(lay_con_part), 1));
    if (!p)
        return -1;
    m_bytecopy(p, old, offsetof(lay_con_part, name));
    m_bytecopy(p->name, name, n);
    m_free(old);

    memmove(&cpartl[part], &cpartl[part + 1], (cpartn - part - 1) * sizeof(lay_con_part *));
    cpartn--;
    forchanges([part](int x) { return x == part ? CHGMARK : x > part ? x - 1 : x; });
    l_findconpart(p->name);
    int pos = inscpartidx;
    memmove(&cpartl[pos + 1], &cpartl[pos], (cpartn - pos) * sizeof(lay_con_part *));
    cpartl[pos] = p;
    cpartn++;
    forchanges([pos](int x) { return x == CHGMARK ? pos : x >= pos ? x + 1 : x; });
    flipdir(c, wasa, pos);
    return 0;
}

// Kind 2: the part takes the new macro; the change entry's sub holds the
// macro that the reverse application restores.
static int conlmac(int chg, lay_conchange *c)
{
    int wasa = c->parta >= 0;
    int part = wasa ? c->parta : c->partb;
    int newmac = wasa ? c->itemb : c->itema;
    int keep = wasa ? c->itema : c->itemb;
    if (part < 0 || part >= cpartn || !ismacro(newmac))
        return 0;
    lay_con_part *p = cpartl[part];
    relpool(pooll[chg]->sub);
    relpool(p->macro);
    p->macro = newmac;
    l_poolref(newmac);
    pooll[chg]->sub = keep;
    if (keep >= 0 && keep < pooln && pooll[keep]->data)
        l_poolref(keep);
    l_setconpinpool(part);
    flipdir(c, wasa, part);
    return 0;
}

int conlchange(int chg)
{
    if (chg < 0 || chg >= pooln || pooll[chg]->type != LAY_PT_CONCHG || !pooll[chg]->data)
        return 0;
    lay_conchange *c = static_cast<lay_conchange *>(pooll[chg]->data);
    switch (c->kind) {
    case LAY_CHG_SWAP:
        return conlswap(c);
    case LAY_CHG_RENAME:
        return conlname(c);
    case LAY_CHG_MACRO:
        return conlmac(chg, c);
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Attributes

int li_addtreeattr(lay_con_tree *tree, const char *name, const char *value)
{
    return li_addattr(&tree->attr, name, value);
}

int li_addpartattr(lay_con_part *part, const char *name, const char *value)
{
    return li_addattr(&part->attr, name, value);
}

int li_addpinattr(lay_con_pin *pin, const char *name, const char *value)
{
    return li_addattr(&pin->attr, name, value);
}

int l_findtreeattr(int tree, const char *name, const char **value)
{
    if (tree < 0 || tree >= ctreen)
        return -1;
    return l_findattr(ctreel[tree]->attr, name, value);
}

int l_findpartattr(int part, const char *name, const char **value)
{
    if (part < 0 || part >= cpartn)
        return -1;
    return l_findattr(cpartl[part]->attr, name, value);
}
