// Candidate index of the figure list (layfigidx.h).
#include "layout/layfigidx.h"

#include <string.h>

#include <algorithm>

#include "base/memalloc.h"
#include "layout/laysize.h"

#define IDXCELLS 16             // coarse cells per bucket side
#define IDXDIM 256              // buckets per axis (bucket numbers folded)
#define IDXSPAN 8               // a node spanning more buckets on an axis is
                                // a candidate of every window
#define IDXWIN 24               // a window spanning more buckets on an axis
                                // has no candidates (walk the whole list)
#define KEYSTEP (1LL << 24)     // key distance of neighbours after a build
#define KEYLOW (-(1LL << 61))   // bounds of the keys
#define KEYHIGH (1LL << 61)

static unsigned hpos(const lay_figidx *x, const lay_figure_node *nd)
{
    unsigned long long v = reinterpret_cast<unsigned long long>(nd) * 0x9E3779B97F4A7C15ULL;
    return static_cast<unsigned>(v >> 32) & static_cast<unsigned>(x->hcap - 1);
}

int li_fxfind(const lay_figidx *x, const lay_figure_node *nd)
{
    if (x->hcap == 0)
        return -1;
    for (unsigned p = hpos(x, nd);; p = (p + 1) & static_cast<unsigned>(x->hcap - 1)) {
        int s = x->htab[p];
        if (s < 0)
            return -1;
        if (x->slots[s].node == nd)
            return s;
    }
}

static void hput(lay_figidx *x, int s)
{
    unsigned p = hpos(x, x->slots[s].node);
    while (x->htab[p] >= 0)
        p = (p + 1) & static_cast<unsigned>(x->hcap - 1);
    x->htab[p] = s;
    x->hused++;
}

// Room for one more key in the hash table (at most half full); 0, or -1.
static int hgrow(lay_figidx *x)
{
    if (2 * (x->hused + 1) <= x->hcap)
        return 0;
    int cap = x->hcap ? 2 * x->hcap : 1024;
    int *t = static_cast<int *>(m_malloc(static_cast<size_t>(cap) * sizeof(int)));
    if (!t)
        return -1;
    int *old = x->htab, oldcap = x->hcap;
    x->htab = t;
    x->hcap = cap;
    x->hused = 0;
    memset(x->htab, 0xff, static_cast<size_t>(cap) * sizeof(int));
    for (int i = 0; i < oldcap; i++)
        if (old[i] >= 0)
            hput(x, old[i]);
    m_free(old);
    return 0;
}

// Removes slot s from the hash table, moving later keys of its probe run
// back so that no search stops early.
static void hdel(lay_figidx *x, int s)
{
    unsigned mask = static_cast<unsigned>(x->hcap - 1);
    unsigned p = hpos(x, x->slots[s].node);
    while (x->htab[p] != s)
        p = (p + 1) & mask;
    x->htab[p] = -1;
    x->hused--;
    for (unsigned q = (p + 1) & mask; x->htab[q] >= 0; q = (q + 1) & mask) {
        unsigned h = hpos(x, x->slots[x->htab[q]].node);
        // keep it where it is when its home lies cyclically in (p, q]
        if ((p < q) ? (p < h && h <= q) : (p < h || h <= q))
            continue;
        x->htab[p] = x->htab[q];
        x->htab[q] = -1;
        p = q;
    }
}

// Buckets covered by the coarse range lo..hi on one axis: first bucket and
// count, the count IDXDIM + 1 when the range covers more than maxspan.
static void idxspan(short lo, short hi, int maxspan, int *first, int *count)
{
    int a = lo / IDXCELLS, b = hi / IDXCELLS;
    int n;
    if (lo <= hi)
        n = b - a + 1;
    else
        n = (LAY_MGRIDN / IDXCELLS - a) + b + 1;
    *first = a;
    *count = n > maxspan ? IDXDIM + 1 : n;
}

static int grow(int **p, int need, int *cap, int elem)
{
    if (need <= *cap)
        return 0;
    int c = *cap ? *cap : 1024;
    while (c < need)
        c *= 2;
    void *n = m_realloc(*p, static_cast<size_t>(c) * static_cast<size_t>(elem));
    if (!n)
        return -1;
    *p = static_cast<int *>(n);
    *cap = c;
    return 0;
}

static int addentry(lay_figidx *x, int b, int s)
{
    int e = x->freeent1 - 1;
    if (e >= 0) {
        x->freeent1 = x->enext[e] + 1;
    } else {
        int c1 = x->capents, c2 = x->capents;
        if (grow(&x->eslot, x->nents + 1, &c1, sizeof(int)) < 0 ||
            grow(&x->enext, x->nents + 1, &c2, sizeof(int)) < 0)
            return -1;
        x->capents = c1 < c2 ? c1 : c2;
        e = x->nents++;
    }
    x->eslot[e] = s;
    x->enext[e] = x->bhead[b];
    x->bhead[b] = e;
    return 0;
}

static void delentry(lay_figidx *x, int b, int s)
{
    for (int *pe = &x->bhead[b]; *pe >= 0; pe = &x->enext[*pe]) {
        int e = *pe;
        if (x->eslot[e] == s) {
            *pe = x->enext[e];
            x->enext[e] = x->freeent1 - 1;
            x->freeent1 = e + 1;
            return;
        }
    }
}

// Visits the buckets of slot s: mode 1 enters it, 0 removes it. With a
// layer not yet known (box not computed) or a box spanning too many buckets
// the slot is global. 0, or -1 out of memory.
static int buckets(lay_figidx *x, int s, int mode)
{
    lay_fxslot *sl = &x->slots[s];
    int fx, nx, fy, ny;
    idxspan(sl->lx, sl->ux, IDXSPAN, &fx, &nx);
    idxspan(sl->ly, sl->uy, IDXSPAN, &fy, &ny);
    if (nx > IDXDIM || ny > IDXDIM || sl->layer == LAY_NOTSET) {
        if (mode) {
            if (grow(&x->glist, x->nglob + 1, &x->capglob, sizeof(int)) < 0)
                return -1;
            sl->gpos = x->nglob;
            x->glist[x->nglob++] = s;
        } else {
            int last = x->glist[--x->nglob];
            x->glist[sl->gpos] = last;
            x->slots[last].gpos = sl->gpos;
        }
        return 0;
    }
    for (int i = 0; i < nx; i++) {
        int bx = (fx + i) % IDXDIM;
        for (int j = 0; j < ny; j++) {
            int b = bx * IDXDIM + (fy + j) % IDXDIM;
            if (mode == 0)
                delentry(x, b, s);
            else if (addentry(x, b, s) < 0)
                return -1;
        }
    }
    return 0;
}

void li_fxfree(lay_figidx *x)
{
    m_free(x->slots);
    m_free(x->cand);
    m_free(x->htab);
    m_free(x->bhead);
    m_free(x->eslot);
    m_free(x->enext);
    m_free(x->glist);
    int wb = x->withbox;
    *x = lay_figidx{};
    x->withbox = wb;
}

// Empties the index, keeping its memory.
static void idxclear(lay_figidx *x)
{
    if (x->htab)
        memset(x->htab, 0xff, static_cast<size_t>(x->hcap) * sizeof(int));
    if (x->bhead)
        memset(x->bhead, 0xff, IDXDIM * IDXDIM * sizeof(int));
    x->hused = x->nslots = x->nents = x->nglob = x->live = 0;
    x->freeslot1 = x->freeent1 = 0;
    x->livesum = 0;
}

int li_fxinsync(const lay_figidx *x, int count, unsigned long long sum)
{
    return x->bhead && count == x->live && sum == x->livesum;
}

// Enters node nd with order key `key`. 0, or -1 out of memory (the index is
// then emptied, so that the next run builds it again).
static int idxadd(lay_figidx *x, lay_figure_node *nd, long long key)
{
    if (!x->bhead) {
        x->bhead = static_cast<int *>(m_malloc(IDXDIM * IDXDIM * sizeof(int)));
        if (!x->bhead)
            return -1;
        memset(x->bhead, 0xff, IDXDIM * IDXDIM * sizeof(int));
    }
    if (hgrow(x) < 0) {
        idxclear(x);
        return -1;
    }
    int s = x->freeslot1 - 1, nextfree = -1;
    if (s >= 0) {
        nextfree = x->slots[s].next;
    } else {
        if (x->nslots == x->capslots) {
            int cap = x->capslots ? 2 * x->capslots : 1024;
            lay_fxslot *ns = static_cast<lay_fxslot *>(
                m_realloc(x->slots, static_cast<size_t>(cap) * sizeof(lay_fxslot)));
            if (ns)
                x->slots = ns;
            int *nc = static_cast<int *>(
                m_realloc(x->cand, static_cast<size_t>(cap) * sizeof(int)));
            if (nc)
                x->cand = nc;
            if (!ns || !nc) {
                idxclear(x);
                return -1;
            }
            x->capslots = cap;
        }
        s = x->nslots;
    }
    lay_fxslot *sl = &x->slots[s];
    sl->node = nd;
    sl->key = key;
    sl->mix = li_fxmixof(x, nd);
    sl->lx = nd->lx;
    sl->ux = nd->ux;
    sl->ly = nd->ly;
    sl->uy = nd->uy;
    sl->layer = nd->layer;
    sl->relevel = 0;
    sl->stamp = 0;
    sl->next = -1;
    if (buckets(x, s, 1) < 0) {
        idxclear(x);
        return -1;
    }
    if (s == x->nslots)
        x->nslots++;
    else
        x->freeslot1 = nextfree + 1;
    hput(x, s);
    x->live++;
    x->livesum += sl->mix;
    return 0;
}

void li_fxgo(lay_figidx *x, lay_figure_node *nd)
{
    int s = li_fxfind(x, nd);
    if (s < 0)
        return;
    lay_fxslot *sl = &x->slots[s];
    buckets(x, s, 0);
    hdel(x, s);
    x->live--;
    x->livesum -= sl->mix;
    sl->node = nullptr;
    sl->next = x->freeslot1 - 1;
    x->freeslot1 = s + 1;
}

int li_fxbuild(lay_figidx *x)
{
    idxclear(x);
    long long key = 0;
    for (lay_figure_node *nd = figlist; nd; nd = nd->next, key += KEYSTEP)
        if (idxadd(x, nd, key) < 0)
            return -1;
    return 0;
}

static int newlyvalid(const lay_figure_node *nd)
{
    return nd->insage <= fsaveage && fsaveage < nd->delage &&
           !(nd->insage <= flastage && flastage < nd->delage);
}

// Node nd became valid: it and the nodes that became valid right after it in
// the figure list take keys spread evenly between those of the neighbours.
// 0 (also when it was entered with an earlier one), 1 when the keys leave
// no room or a neighbour is missing (build the index again), -1 out of
// memory.
int li_fxcome(lay_figidx *x, lay_figure_node *nd)
{
    if (li_fxfind(x, nd) >= 0)
        return 0;
    long long lo = KEYLOW, hi = KEYHIGH;
    if (nd->prev) {
        int s = li_fxfind(x, nd->prev);
        if (s < 0)
            return 1;
        lo = x->slots[s].key;
    }
    long long m = 0;
    lay_figure_node *f = nd;
    for (; f && newlyvalid(f); f = f->next)
        m++;
    if (f) {
        int s = li_fxfind(x, f);
        if (s < 0)
            return 1;
        hi = x->slots[s].key;
    }
    if (hi - lo <= m)
        return 1;
    long long step = (hi - lo) / (m + 1);
    f = nd;
    for (long long j = 1; j <= m; j++, f = f->next)
        if (idxadd(x, f, lo + step * j) < 0)
            return -1;
    return 0;
}

int li_fxsync(lay_figidx *x, lay_figure_node *const *chg, int n, int count,
              unsigned long long sum)
{
    int rebuild = !li_fxinsync(x, count, sum);
    for (int i = 0; !rebuild && i < n; i++)
        if (!l_cvalfelem(chg[i]))
            li_fxgo(x, chg[i]);
    for (int i = 0; !rebuild && i < n; i++) {
        if (!l_cvalfelem(chg[i]))
            continue;
        int r = li_fxcome(x, chg[i]);
        if (r < 0)
            return -1;
        rebuild = r;
    }
    return rebuild ? li_fxbuild(x) : 0;
}

void li_fxsort(const lay_figidx *x, int *slots, int n)
{
    const lay_fxslot *sl = x->slots;
    std::sort(slots, slots + n, [sl](int a, int b) { return sl[a].key > sl[b].key; });
}

int li_fxquery(lay_figidx *x, short wxl, short wxu, short wyl, short wyu)
{
    int fx, nx, fy, ny;
    idxspan(wxl, wxu, IDXWIN, &fx, &nx);
    idxspan(wyl, wyu, IDXWIN, &fy, &ny);
    if (nx > IDXDIM || ny > IDXDIM || !x->bhead)
        return -1;
    if (++x->query == 0x7fffffff) {
        for (int s = 0; s < x->nslots; s++)
            x->slots[s].stamp = 0;
        x->query = 1;
    }
    int c = 0;
    for (int g = 0; g < x->nglob; g++) {
        int s = x->glist[g];
        x->slots[s].stamp = x->query;
        x->cand[c++] = s;
    }
    for (int i = 0; i < nx; i++) {
        int bx = (fx + i) % IDXDIM;
        for (int j = 0; j < ny; j++) {
            for (int e = x->bhead[bx * IDXDIM + (fy + j) % IDXDIM]; e >= 0; e = x->enext[e]) {
                int s = x->eslot[e];
                if (x->slots[s].stamp != x->query) {
                    x->slots[s].stamp = x->query;
                    x->cand[c++] = s;
                }
            }
        }
    }
    li_fxsort(x, x->cand, c);
    return c;
}
