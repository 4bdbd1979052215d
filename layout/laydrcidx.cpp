// Design rule check: the candidate index of the figure list. It keeps, for
// every figure node valid at the last check, a copy of its coarse box and
// layer, an order key and its coarse-grid buckets, and lives from one check
// to the next, so that an incremental check touches only the nodes that
// came or went. The order keys grow along the figure list (a node that comes
// takes a key between those of its neighbours), so sorting the candidates
// of a window by key gives the figure-list order of the plain walk.
//
// Storage: slots (a free chain through next), a hash table from node to
// slot (open addressing, linear probing), the buckets as chains of entries
// (a free chain through enext), and the slots that span too many buckets on
// an axis in a list of their own, candidates of every window.
#include <string.h>

#include "base/memalloc.h"
#include "base/qsort.h"
#include "layout/laydrc_int.h"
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

lr_slot *lr_slots;
int *lr_cand;

static int nslots, capslots, freeslot = -1;
static int *htab;               // slot per hash position, -1 empty
static int hcap, hused;
static int *bhead;              // first entry per bucket, -1 empty
static int *eslot, *enext;      // entries: slot, next entry of the bucket
static int nents, capents, freeent = -1;
static int *glist;              // slots of the global list
static int nglob, capglob;
static int query;               // stamp of the current query
static int live;                // slots in use
static unsigned long long livesum;  // lr_idxmix of their nodes, summed

static unsigned hpos(const lay_figure_node *nd)
{
    unsigned long long v = reinterpret_cast<unsigned long long>(nd) * 0x9E3779B97F4A7C15ULL;
    return static_cast<unsigned>(v >> 32) & static_cast<unsigned>(hcap - 1);
}

int lr_idxfind(const lay_figure_node *nd)
{
    if (hcap == 0)
        return -1;
    for (unsigned p = hpos(nd);; p = (p + 1) & static_cast<unsigned>(hcap - 1)) {
        int s = htab[p];
        if (s < 0)
            return -1;
        if (lr_slots[s].node == nd)
            return s;
    }
}

static void hput(int s)
{
    unsigned p = hpos(lr_slots[s].node);
    while (htab[p] >= 0)
        p = (p + 1) & static_cast<unsigned>(hcap - 1);
    htab[p] = s;
    hused++;
}

// Room for one more key in the hash table (at most half full); 0, or -1.
static int hgrow(void)
{
    if (2 * (hused + 1) <= hcap)
        return 0;
    int cap = hcap ? 2 * hcap : 1024;
    int *t = static_cast<int *>(m_malloc(static_cast<size_t>(cap) * sizeof(int)));
    if (!t)
        return -1;
    int *old = htab, oldcap = hcap;
    htab = t;
    hcap = cap;
    hused = 0;
    memset(htab, 0xff, static_cast<size_t>(cap) * sizeof(int));
    for (int i = 0; i < oldcap; i++)
        if (old[i] >= 0)
            hput(old[i]);
    m_free(old);
    return 0;
}

// Removes slot s from the hash table, moving later keys of its probe run
// back so that no search stops early.
static void hdel(int s)
{
    unsigned mask = static_cast<unsigned>(hcap - 1);
    unsigned p = hpos(lr_slots[s].node);
    while (htab[p] != s)
        p = (p + 1) & mask;
    htab[p] = -1;
    hused--;
    for (unsigned q = (p + 1) & mask; htab[q] >= 0; q = (q + 1) & mask) {
        unsigned h = hpos(lr_slots[htab[q]].node);
        // keep it where it is when its home lies cyclically in (p, q]
        if ((p < q) ? (p < h && h <= q) : (p < h || h <= q))
            continue;
        htab[p] = htab[q];
        htab[q] = -1;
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

static int addentry(int b, int s)
{
    int e = freeent;
    if (e >= 0) {
        freeent = enext[e];
    } else {
        int c1 = capents, c2 = capents;
        if (grow(&eslot, nents + 1, &c1, sizeof(int)) < 0 ||
            grow(&enext, nents + 1, &c2, sizeof(int)) < 0)
            return -1;
        capents = c1 < c2 ? c1 : c2;
        e = nents++;
    }
    eslot[e] = s;
    enext[e] = bhead[b];
    bhead[b] = e;
    return 0;
}

static void delentry(int b, int s)
{
    for (int *pe = &bhead[b]; *pe >= 0; pe = &enext[*pe]) {
        int e = *pe;
        if (eslot[e] == s) {
            *pe = enext[e];
            enext[e] = freeent;
            freeent = e;
            return;
        }
    }
}

// Visits the buckets of slot s: mode 1 enters it, 0 removes it. With a
// layer not yet known (box not computed) or a box spanning too many buckets
// the slot is global. 0, or -1 out of memory.
static int buckets(int s, int mode)
{
    lr_slot *sl = &lr_slots[s];
    int fx, nx, fy, ny;
    idxspan(sl->lx, sl->ux, IDXSPAN, &fx, &nx);
    idxspan(sl->ly, sl->uy, IDXSPAN, &fy, &ny);
    if (nx > IDXDIM || ny > IDXDIM || sl->layer == LAY_NOTSET) {
        if (mode) {
            if (grow(&glist, nglob + 1, &capglob, sizeof(int)) < 0)
                return -1;
            sl->gpos = nglob;
            glist[nglob++] = s;
        } else {
            int last = glist[--nglob];
            glist[sl->gpos] = last;
            lr_slots[last].gpos = sl->gpos;
        }
        return 0;
    }
    for (int i = 0; i < nx; i++) {
        int bx = (fx + i) % IDXDIM;
        for (int j = 0; j < ny; j++) {
            int b = bx * IDXDIM + (fy + j) % IDXDIM;
            if (mode == 0)
                delentry(b, s);
            else if (addentry(b, s) < 0)
                return -1;
        }
    }
    return 0;
}

void lr_idxfree(void)
{
    m_free(lr_slots);
    m_free(lr_cand);
    m_free(htab);
    m_free(bhead);
    m_free(eslot);
    m_free(enext);
    m_free(glist);
    lr_slots = nullptr;
    lr_cand = htab = bhead = eslot = enext = glist = nullptr;
    nslots = capslots = hcap = hused = nents = capents = nglob = capglob = 0;
    freeslot = freeent = -1;
    query = live = 0;
    livesum = 0;
}

// Empties the index, keeping its memory.
static void idxclear(void)
{
    if (htab)
        memset(htab, 0xff, static_cast<size_t>(hcap) * sizeof(int));
    if (bhead)
        memset(bhead, 0xff, IDXDIM * IDXDIM * sizeof(int));
    hused = nslots = nents = nglob = live = 0;
    freeslot = freeent = -1;
    livesum = 0;
}

int lr_idxinsync(int count, unsigned long long sum)
{
    return bhead && count == live && sum == livesum;
}

// Enters node nd with order key `key`. 0, or -1 out of memory (the index is
// then emptied, so that the next check builds it again).
static int idxadd(lay_figure_node *nd, long long key)
{
    if (!bhead) {
        bhead = static_cast<int *>(m_malloc(IDXDIM * IDXDIM * sizeof(int)));
        if (!bhead)
            return -1;
        memset(bhead, 0xff, IDXDIM * IDXDIM * sizeof(int));
    }
    if (hgrow() < 0) {
        idxclear();
        return -1;
    }
    int s = freeslot, nextfree = -1;
    if (s >= 0) {
        nextfree = lr_slots[s].next;
    } else {
        if (nslots == capslots) {
            int cap = capslots ? 2 * capslots : 1024;
            lr_slot *ns = static_cast<lr_slot *>(
                m_realloc(lr_slots, static_cast<size_t>(cap) * sizeof(lr_slot)));
            if (ns)
                lr_slots = ns;
            int *nc = static_cast<int *>(
                m_realloc(lr_cand, static_cast<size_t>(cap) * sizeof(int)));
            if (nc)
                lr_cand = nc;
            if (!ns || !nc) {
                idxclear();
                return -1;
            }
            capslots = cap;
        }
        s = nslots;
    }
    lr_slot *sl = &lr_slots[s];
    sl->node = nd;
    sl->key = key;
    sl->mix = lr_idxmix(nd);
    sl->lx = nd->lx;
    sl->ux = nd->ux;
    sl->ly = nd->ly;
    sl->uy = nd->uy;
    sl->layer = nd->layer;
    sl->relevel = 0;
    sl->stamp = 0;
    sl->next = -1;
    if (buckets(s, 1) < 0) {
        idxclear();
        return -1;
    }
    if (s == nslots)
        nslots++;
    else
        freeslot = nextfree;
    hput(s);
    live++;
    livesum += sl->mix;
    return 0;
}

void lr_idxgo(lay_figure_node *nd)
{
    int s = lr_idxfind(nd);
    if (s < 0)
        return;
    lr_slot *sl = &lr_slots[s];
    buckets(s, 0);
    hdel(s);
    live--;
    livesum -= sl->mix;
    sl->node = nullptr;
    sl->next = freeslot;
    freeslot = s;
}

int lr_idxbuild(void)
{
    idxclear();
    long long key = 0;
    for (lay_figure_node *nd = figlist; nd; nd = nd->next, key += KEYSTEP)
        if (idxadd(nd, key) < 0)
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
int lr_idxcome(lay_figure_node *nd)
{
    if (lr_idxfind(nd) >= 0)
        return 0;
    long long lo = KEYLOW, hi = KEYHIGH;
    if (nd->prev) {
        int s = lr_idxfind(nd->prev);
        if (s < 0)
            return 1;
        lo = lr_slots[s].key;
    }
    long long m = 0;
    lay_figure_node *x = nd;
    for (; x && newlyvalid(x); x = x->next)
        m++;
    if (x) {
        int s = lr_idxfind(x);
        if (s < 0)
            return 1;
        hi = lr_slots[s].key;
    }
    if (hi - lo <= m)
        return 1;
    long long step = (hi - lo) / (m + 1);
    x = nd;
    for (long long j = 1; j <= m; j++, x = x->next)
        if (idxadd(x, lo + step * j) < 0)
            return -1;
    return 0;
}

static int cmpkeydesc(const void *a, const void *b)
{
    long long x = lr_slots[*static_cast<const int *>(a)].key;
    long long y = lr_slots[*static_cast<const int *>(b)].key;
    return x < y ? 1 : x > y ? -1 : 0;
}

void lr_idxsort(int *slots, int n)
{
    qs_qsort(slots, static_cast<size_t>(n), sizeof(int), cmpkeydesc);
}

int lr_idxquery(short wxl, short wxu, short wyl, short wyu)
{
    int fx, nx, fy, ny;
    idxspan(wxl, wxu, IDXWIN, &fx, &nx);
    idxspan(wyl, wyu, IDXWIN, &fy, &ny);
    if (nx > IDXDIM || ny > IDXDIM || !bhead)
        return -1;
    if (++query == 0x7fffffff) {
        for (int s = 0; s < nslots; s++)
            lr_slots[s].stamp = 0;
        query = 1;
    }
    int c = 0;
    for (int g = 0; g < nglob; g++) {
        int s = glist[g];
        lr_slots[s].stamp = query;
        lr_cand[c++] = s;
    }
    for (int i = 0; i < nx; i++) {
        int bx = (fx + i) % IDXDIM;
        for (int j = 0; j < ny; j++) {
            for (int e = bhead[bx * IDXDIM + (fy + j) % IDXDIM]; e >= 0; e = enext[e]) {
                int s = eslot[e];
                if (lr_slots[s].stamp != query) {
                    lr_slots[s].stamp = query;
                    lr_cand[c++] = s;
                }
            }
        }
    }
    lr_idxsort(lr_cand, c);
    return c;
}
