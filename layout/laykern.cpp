// Layout kernel: element pool, figure list and undo; see laykern.h.
#include "layout/laykern.h"

#include <assert.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "base/memlist.h"

lay_pool_entry **pooll;
int pooln;
int plfreel = -1;
static int maxpool;             // pointer slots in pooll

lay_figure_node *figlist, *figlend;
lay_figure_node *figlold;
lay_figure_node *lastnewfigelem;
int figlchanged;
unsigned figlgen;
int fsaveage = LAY_MAXAGE, flastage = LAY_MAXAGE;
static lay_figure_node **flistbufl; // every node handed out, by block
static int flistbufn, maxflbuf;
static lay_figure_node *flbfreel;   // free nodes, linked through next

lay_plan_header cp;
lay_plan_header oldchgpl[LAY_MAXAGE + 1];
int chgplanage = LAY_MAXAGE, lastplanage = LAY_MAXAGE;
lay_plan_header *lpcptr = &oldchgpl[LAY_MAXAGE];

int planclass = -1;
char planname[LAY_MAXNAME + 1];
char pfname[LAY_MAXPATH + 1];
char fontname[LAY_MAXNAME + 1];
int fontcharcnt;
int unsavedplan;
int powlevel[LAY_NPOWLAY];

lay_kern_hooks l_hooks;

// ---------------------------------------------------------------------------
// Whole model

// Order matters: the netlist and the scan start empty before the element
// state is reset, and the rule system comes last because it binds to a model
// that is complete.
void l_initlay(void)
{
    li_initpool();
    li_initfiglist();
    if (l_hooks.initnet)
        l_hooks.initnet();
    if (l_hooks.initscan)
        l_hooks.initscan();
    li_initstate();
    li_resetstate();
    if (l_hooks.initrules)
        l_hooks.initrules();
}

// ---------------------------------------------------------------------------
// Record blocks

static size_t blksize(int n, int headsize, int elemsize)
{
    if (n < 1)
        n = 1;
    return static_cast<size_t>(headsize) + static_cast<size_t>(n - 1) * elemsize;
}

void *l_dimdatablk(int n, int headsize, int elemsize)
{
    return m_malloc(blksize(n, headsize, elemsize));
}

// On failure the old block stays as it was and null is returned.
void *l_redimdatablk(void *blk, int n, int headsize, int elemsize)
{
    return m_realloc(blk, blksize(n, headsize, elemsize));
}

void *l_copydatablk(const void *blk, int n, int headsize, int elemsize)
{
    size_t sz = blksize(n, headsize, elemsize);
    void *p = m_malloc(sz);
    if (p)
        m_bytecopy(p, blk, sz);
    return p;
}

// ---------------------------------------------------------------------------
// Pool

static int validx(int idx)
{
    return idx >= 0 && idx < pooln;
}

void li_initpool(void)
{
    for (int i = 0; i < pooln; i++)
        m_free(pooll[i]->data);
    m_freeptrlist(&pooll, &pooln, &maxpool, LAY_BLOCKSTEP);
    plfreel = -1;
}

int l_creapool(void *data, int type)
{
    int idx = plfreel;
    if (idx >= 0) {
        assert(pooll[idx]->type == LAY_PT_FREE && !pooll[idx]->data);
        plfreel = pooll[idx]->next;
    } else {
        idx = m_allocptrlistelem(&pooll, &pooln, &maxpool, LAY_BLOCKSTEP);
        if (idx < 0)
            return -1;
    }
    lay_pool_entry *e = pooll[idx];
    e->data = data;
    e->refs = 1;
    e->type = type;
    e->next = -1;
    e->sub = -1;
    return idx;
}

// Releases one slot (purge only): its rule registration, its block; the
// slot becomes the head of the free chain.
static void freepool(int idx)
{
    if (l_hooks.unregrule)
        l_hooks.unregrule(LAY_RO_POOL, idx);
    lay_pool_entry *e = pooll[idx];
    m_free(e->data);
    e->data = nullptr;
    e->refs = 0;
    e->type = LAY_PT_FREE;
    e->sub = -1;
    e->next = plfreel;
    plfreel = idx;
}

// Drops the count that a freed slot held on its sub. Returns 1 when the sub
// is now unowned but lies before `passidx`, which the running pass has
// already gone by.
static int relsub(int sub, int passidx)
{
    if (!validx(sub) || !pooll[sub]->data)
        return 0;
    l_poolrel(sub);
    return pooll[sub]->refs <= 0 && sub < passidx;
}

void l_purgepool(void)
{
    int again;
    do {
        again = 0;
        for (int i = 0; i < pooln; i++) {
            lay_pool_entry *e = pooll[i];
            if (e->refs > 0 || !e->data)
                continue;
            int nx = e->next;
            again |= relsub(e->sub, i);
            freepool(i);
            // The freed slot owned its chain: release the members in turn
            // while each loses its last owner.
            while (validx(nx) && pooll[nx]->data) {
                lay_pool_entry *m = pooll[nx];
                l_poolrel(nx);
                if (m->refs > 0)
                    break;
                int nn = m->next;
                again |= relsub(m->sub, i);
                freepool(nx);
                nx = nn;
            }
        }
    } while (again);
}

int getmacidx(int ddbclass, const char *name)
{
    for (int i = 0; i < pooln; i++) {
        lay_pool_entry *e = pooll[i];
        if (e->type != LAY_PT_MACRO || !e->data)
            continue;
        lay_macro_header *h = static_cast<lay_macro_header *>(e->data);
        if (h->ddbclass == ddbclass && strcmp(h->name, name) == 0)
            return i;
    }
    int len = static_cast<int>(strlen(name));
    lay_macro_header *h = static_cast<lay_macro_header *>(
        l_dimdatablk(len + 1, sizeof(lay_macro_header), 1));
    if (!h)
        return -1;
    h->lx = h->ly = h->ux = h->uy = 0.0f;
    h->ox = h->oy = 0.0f;
    h->saveid = -1;
    h->ddbclass = ddbclass;
    h->loadstate = LAY_MAC_NOTREAD;
    h->sizeflag = 0;
    m_bytecopy(h->name, name, len + 1);
    int idx = l_creapool(h, LAY_PT_MACRO);
    if (idx < 0) {
        m_free(h);
        return -1;
    }
    pooll[idx]->refs = 0;       // the reference that asked adds its own count
    return idx;
}

int l_getrefmac(int idx)
{
    if (!validx(idx))
        return -1;
    for (int i = pooll[idx]->sub; validx(i); i = pooll[i]->next)
        if (pooll[i]->type == LAY_PT_MACRO)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Figure list

static int validat(const lay_figure_node *n, int age)
{
    return n->insage <= age && age < n->delage;
}

int l_cvalfelem(const lay_figure_node *node)
{
    return validat(node, fsaveage);
}

int l_pvalfelem(const lay_figure_node *node)
{
    return validat(node, flastage);
}

int l_permfelem(const lay_figure_node *node)
{
    return node->insage <= 0 && node->delage > LAY_MAXAGE;
}

// Frees a node's level array (when it is not the inline slot) and marks its
// levels as not set up.
static void freelevels(lay_figure_node *n)
{
    if (n->levcnt > 1)
        m_free(n->levels);
    n->levels = nullptr;
    n->levcnt = LAY_NOTSET;
}

void li_initfiglist(void)
{
    for (int i = 0; i < flistbufn; i++)
        if (flistbufl[i]->levcnt > 1)
            m_free(flistbufl[i]->levels);
    m_freeptrlist(&flistbufl, &flistbufn, &maxflbuf, LAY_BLOCKSTEP);
    flbfreel = nullptr;
    figlist = figlend = figlold = nullptr;
    figlgen++;
    lastnewfigelem = nullptr;
    figlchanged = 0;
    fsaveage = flastage = LAY_MAXAGE;
    if (l_hooks.figchange)
        l_hooks.figchange(nullptr);
}

static void unlinkfig(lay_figure_node *n)
{
    figlgen++;
    if (n->prev)
        n->prev->next = n->next;
    else
        figlist = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        figlend = n->prev;
    n->next = n->prev = nullptr;
}

static void appendfig(lay_figure_node *n)
{
    figlgen++;
    n->next = nullptr;
    n->prev = figlend;
    if (figlend)
        figlend->next = n;
    else
        figlist = n;
    figlend = n;
}

lay_figure_node *l_creafiglist(lay_figure_node *after, int poolidx)
{
    assert(!after || l_cvalfelem(after));
    lay_figure_node *n = flbfreel;
    if (n) {
        flbfreel = n->next;
    } else {
        int i = m_allocptrlistelem(&flistbufl, &flistbufn, &maxflbuf, LAY_BLOCKSTEP);
        if (i < 0)
            return nullptr;
        n = flistbufl[i];
    }
    n->poolidx = poolidx;
    n->ruleobj = -1;
    n->levels = nullptr;
    n->levcnt = LAY_NOTSET;
    n->inlevel = LAY_NOTSET;
    n->netnum = LAY_NOTSET;
    n->lx = n->ly = n->ux = n->uy = 0;
    n->layer = LAY_NOTSET;
    n->insage = static_cast<signed char>(fsaveage);
    n->delage = LAY_NEVER;
    n->flags = 0;
    n->scanflags = 0;
    if (after) {
        n->prev = after;
        n->next = after->next;
        if (after->next)
            after->next->prev = n;
        else
            figlend = n;
        after->next = n;
        n->hnext = after->hnext;
        after->hnext = n;
    } else {
        n->prev = nullptr;
        n->next = figlist;
        if (figlist)
            figlist->prev = n;
        else
            figlend = n;
        figlist = n;
        n->hnext = figlold;
        figlold = n;
    }
    figlchanged = 1;
    figlgen++;
    lastnewfigelem = n;
    if (l_hooks.figchange)
        l_hooks.figchange(n);
    return n;
}

void l_delfiglist(lay_figure_node *node)
{
    assert(node && node->poolidx >= 0);
    if (!l_cvalfelem(node))
        return;                 // not in the figure list
    unlinkfig(node);
    if (node->delage > fsaveage)
        node->delage = static_cast<signed char>(fsaveage);
    figlchanged = 1;
    if (l_hooks.figchange)
        l_hooks.figchange(node);
}

void l_invrelfelem(lay_figure_node *node)
{
    if (l_cvalfelem(node))
        unlinkfig(node);
    node->insage = 0;
    node->delage = 0;
    figlchanged = 1;
    if (l_hooks.figchange)
        l_hooks.figchange(node);
}

static int isoutline(int idx)
{
    if (!validx(idx))
        return 0;
    lay_pool_entry *e = pooll[idx];
    return e->type == LAY_PT_POLY && e->data
           && static_cast<lay_poly_rec *>(e->data)->ptype == LAY_POLY_OUTLINE;
}

static int isintref(int idx)
{
    return validx(idx) && pooll[idx]->type == LAY_PT_INTREF;
}

lay_figure_node *l_ireffirst(void)
{
    lay_figure_node *prev = nullptr;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        if (isintref(n->poolidx))
            return n;
        if (!isoutline(n->poolidx))
            break;
        prev = n;
    }
    return prev;
}

int li_borderexists(void)
{
    return figlist && isoutline(figlist->poolidx);
}

// Where a named reference belongs: the leading outlines and internal
// references and the names that sort before it (or equal it) lie before.
static int nrefcmp(const lay_figure_node *n, const char *name)
{
    if (!validx(n->poolidx))
        return 1;
    lay_pool_entry *e = pooll[n->poolidx];
    if (e->type == LAY_PT_NREF) {
        if (!e->data)
            return 1;
        int c = strcmp(static_cast<lay_named_ref *>(e->data)->name, name);
        return c < 0 ? -1 : c > 0;
    }
    if (e->type == LAY_PT_INTREF || isoutline(n->poolidx))
        return -1;
    return 1;
}

int l_nrefsearch(const char *name, lay_figure_node **after)
{
    lay_figure_node *cand = nullptr;
    int found = 0;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        int c = nrefcmp(n, name);
        if (c > 0)
            break;
        cand = n;
        if (c == 0) {
            found = 1;
            break;
        }
    }
    *after = cand;
    return found;
}

lay_figure_node *l_flinsptr(int poolidx)
{
    if (!validx(poolidx))
        return figlend;
    lay_pool_entry *e = pooll[poolidx];
    switch (e->type) {
    case LAY_PT_INTREF:
        return l_ireffirst();
    case LAY_PT_NREF: {
        if (!e->data)
            return figlend;
        lay_figure_node *after;
        l_nrefsearch(static_cast<lay_named_ref *>(e->data)->name, &after);
        return after;
    }
    default:
        return isoutline(poolidx) ? nullptr : figlend;
    }
}

// ---------------------------------------------------------------------------
// Ages and undo

// Removes a node from the model for good: its pool count, its levels, its
// rule registration; the node is recycled.
static void dropnode(lay_figure_node *n)
{
    if (l_hooks.figdrop)
        l_hooks.figdrop(n);
    if (validx(n->poolidx))
        l_poolrel(n->poolidx);
    freelevels(n);
    if (n->ruleobj != -1 && l_hooks.unregrule)
        l_hooks.unregrule(LAY_RO_FIGURE, n->ruleobj);
    n->ruleobj = -1;
    n->poolidx = -1;
    if (n == lastnewfigelem)
        lastnewfigelem = nullptr;
    n->hnext = nullptr;
    n->prev = nullptr;
    n->next = flbfreel;
    flbfreel = n;
}

// Opens a new step: the current state becomes age 9 and the new current age
// is 10. Every age moves by the same distance; nodes that no age 0..10 can
// see any more are dropped (inserted in an undone step, deleted before the
// oldest kept state, or valid at no age), then the pool is purged.
static void savefiglist(void)
{
    int d = LAY_MAXAGE - 1 - fsaveage;
    fsaveage = LAY_MAXAGE;
    flastage = LAY_MAXAGE - 1;
    lay_figure_node **pp = &figlold;
    while (*pp) {
        lay_figure_node *n = *pp;
        int drop = n->delage <= n->insage;
        if (!drop && n->insage > 0) {
            int a = n->insage + d;
            if (a > LAY_MAXAGE - 1)
                drop = 1;
            else
                n->insage = static_cast<signed char>(a < 0 ? 0 : a);
        }
        if (!drop && n->delage <= LAY_MAXAGE) {
            int a = n->delage + d;
            if (a <= 0)
                drop = 1;
            else
                n->delage = static_cast<signed char>(a > LAY_MAXAGE - 1 ? LAY_NEVER : a);
        }
        if (drop) {
            *pp = n->hnext;
            dropnode(n);
        } else {
            pp = &n->hnext;
        }
    }
    l_purgepool();
}

// The figure list becomes the nodes valid at the current age, in history
// chain order.
static void updfiglist(void)
{
    figlist = figlend = nullptr;
    figlgen++;
    for (lay_figure_node *n = figlold; n; n = n->hnext) {
        if (l_cvalfelem(n))
            appendfig(n);
        if (l_hooks.figchange && l_cvalfelem(n) != l_pvalfelem(n))
            l_hooks.figchange(n);
    }
    figlchanged = 1;
}

static void restfiglist(void)
{
    flastage = fsaveage;
    if (fsaveage > 0)
        fsaveage--;
    updfiglist();
}

static void redofiglist(void)
{
    flastage = fsaveage;
    if (fsaveage < LAY_MAXAGE)
        fsaveage++;
    updfiglist();
}

void li_resetfiglist(void)
{
    figlgen++;
    for (lay_figure_node *n = figlold; n; n = n->hnext) {
        if (l_cvalfelem(n)) {
            n->insage = 0;
            n->delage = LAY_NEVER;
        } else {
            n->insage = 0;
            n->delage = 0;
        }
    }
    savefiglist();
    lastnewfigelem = nullptr;
}

void l_savestate(void)
{
    savefiglist();
    int d = LAY_MAXAGE - 1 - chgplanage;
    if (d < 0) {
        for (int i = 0; i <= LAY_MAXAGE - 1; i++)
            oldchgpl[i] = oldchgpl[i - d > LAY_MAXAGE ? LAY_MAXAGE : i - d];
    } else if (d > 0) {
        for (int i = LAY_MAXAGE - 1; i >= 1; i--)
            oldchgpl[i] = oldchgpl[i - d < 0 ? 0 : i - d];
    }
    oldchgpl[LAY_MAXAGE] = oldchgpl[LAY_MAXAGE - 1];
    chgplanage = LAY_MAXAGE;
    lastplanage = LAY_MAXAGE - 1;
    lpcptr = &oldchgpl[lastplanage];
    assert(chgplanage == fsaveage);
}

lay_plan_header *l_reststate(void)
{
    restfiglist();
    lastplanage = chgplanage;
    if (chgplanage > 0)
        chgplanage--;
    cp = oldchgpl[chgplanage];
    lpcptr = &oldchgpl[lastplanage];
    assert(chgplanage == fsaveage);
    return lpcptr;
}

lay_plan_header *l_redostate(void)
{
    redofiglist();
    lastplanage = chgplanage;
    if (chgplanage < LAY_MAXAGE)
        chgplanage++;
    cp = oldchgpl[chgplanage];
    lpcptr = &oldchgpl[lastplanage];
    assert(chgplanage == fsaveage);
    return lpcptr;
}

void l_updstate(void)
{
    oldchgpl[chgplanage] = cp;
    figlchanged = 1;
}

void li_resetstate(void)
{
    li_resetfiglist();
    chgplanage = lastplanage = LAY_MAXAGE;
    for (int i = 0; i <= LAY_MAXAGE; i++)
        oldchgpl[i] = cp;
    lpcptr = &oldchgpl[lastplanage];
}

// ---------------------------------------------------------------------------
// Element state

void li_initpspool(void)
{
    cp.toplayer = 1;
    for (int i = 0; i < LAY_NPOWLAY; i++) {
        cp.powlaynet[i] = -1;
        powlevel[i] = LAY_NOTSET;
    }
}

void li_initstate(void)
{
    chgplanage = lastplanage = LAY_MAXAGE;
    lpcptr = &oldchgpl[LAY_MAXAGE];
    planclass = -1;
    planname[0] = '\0';
    pfname[0] = '\0';
    fontname[0] = '\0';
    fontcharcnt = 0;
    cp.wslx = cp.wsly = cp.wsux = cp.wsuy = 0.0;
    cp.wsox = cp.wsoy = 0.0;
    li_initpspool();
    unsavedplan = 0;
}

// Padstacks and pads are drawn around their origin; every other element
// starts at the origin.
void li_initwsbound(double width, double height, int ddbclass)
{
    if (ddbclass == DDB_CL_PADSTACK || ddbclass == DDB_CL_PAD) {
        cp.wslx = -width / 2;
        cp.wsly = -height / 2;
        cp.wsux = width / 2;
        cp.wsuy = height / 2;
    } else {
        cp.wslx = 0.0;
        cp.wsly = 0.0;
        cp.wsux = width;
        cp.wsuy = height;
    }
    cp.wsox = 0.0;
    cp.wsoy = 0.0;
}
