// The connectivity update c_setupflist: level assignment by geometry, the
// re-clustering of levels whose members went, and the net passes; see
// capnet.h.
//
// Candidates: a node is compared with every node whose box overlaps its own;
// the update finds them through two indexes, a map from (orientation,
// coordinate) to the current line there, built for the run, and a grid of
// the boxes of the nodes that carry contact areas (placements with markers,
// lines with bus taps), kept from run to run. Both give the nodes a plain
// walk of the figure list would give, and no others that matter.
#include "schematic/capnet.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "layout/geometry/polycalc.h"
#include "schematic/capattr.h"
#include "schematic/capnet_int.h"
#include "schematic/capscan.h"
#include "schematic/capsize.h"

namespace schematic {

#define GRIDCELL 256            // grid cell, 0.1 mm
#define GRIDSPAN 64             // cells of one node; more: always a candidate
#define LINESPAN 512            // coordinates of a contact area searched one
                                // by one; more: every line is looked at
#define BOXLIMIT 1000000000     // node boxes are cut to +-this (0.1 mm)

// A box coordinate in 0.1 mm cut to the range the indexes work in (a
// coordinate read from a file may be anything a float holds).
static int boxint(double v)
{
    return static_cast<int>(fmin(fmax(v, -BOXLIMIT), BOXLIMIT));
}

// ---------------------------------------------------------------------------
// Indexes of one run

namespace {

// Open addressing from a 64-bit key to an int, -1 empty.
struct keymap {
    unsigned long long *keys;
    int *vals;
    int cap, used;
};

unsigned long long keyhash(unsigned long long k)
{
    return (k * 0x9E3779B97F4A7C15ULL) >> 17;
}

void kmclear(keymap *m)
{
    for (int i = 0; i < m->cap; i++)
        m->vals[i] = -1;
    m->used = 0;
}

int kmgrow(keymap *m, int need)
{
    if (need * 2 <= m->cap)
        return 0;
    int ncap = 64;
    while (ncap < need * 2)
        ncap *= 2;
    unsigned long long *k =
        static_cast<unsigned long long *>(m_malloc(sizeof(unsigned long long) * ncap));
    int *v = static_cast<int *>(m_malloc(sizeof(int) * ncap));
    if (!k || !v) {
        m_free(k);
        m_free(v);
        return -1;
    }
    for (int i = 0; i < ncap; i++)
        v[i] = -1;
    for (int i = 0; i < m->cap; i++) {
        if (m->vals[i] < 0)
            continue;
        int h = static_cast<int>(keyhash(m->keys[i]) & (ncap - 1));
        while (v[h] >= 0)
            h = (h + 1) & (ncap - 1);
        k[h] = m->keys[i];
        v[h] = m->vals[i];
    }
    m_free(m->keys);
    m_free(m->vals);
    m->keys = k;
    m->vals = v;
    m->cap = ncap;
    return 0;
}

// The slot of key: its value or -1 there.
int kmslot(const keymap *m, unsigned long long key)
{
    int h = static_cast<int>(keyhash(key) & (m->cap - 1));
    while (m->vals[h] >= 0 && m->keys[h] != key)
        h = (h + 1) & (m->cap - 1);
    return h;
}

int kmget(const keymap *m, unsigned long long key)
{
    return m->cap ? m->vals[kmslot(m, key)] : -1;
}

// Sets key to val (the table has room).
void kmset(keymap *m, unsigned long long key, int val)
{
    int h = kmslot(m, key);
    if (m->vals[h] < 0)
        m->used++;
    m->keys[h] = key;
    m->vals[h] = val;
}

void kmfree(keymap *m)
{
    m_free(m->keys);
    m_free(m->vals);
    *m = keymap{nullptr, nullptr, 0, 0};
}

unsigned long long linekey(int vertical, int coord)
{
    return (static_cast<unsigned long long>(static_cast<unsigned>(coord)) << 1) |
           static_cast<unsigned>(vertical != 0);
}

unsigned long long cellkey(int cx, int cy)
{
    return (static_cast<unsigned long long>(static_cast<unsigned>(cx)) << 32) |
           static_cast<unsigned>(cy);
}

struct grident {
    cap_figure_node *node;
    int next;                   // next entry of the cell, -1
};

// A growable array of node pointers.
struct nodevec {
    cap_figure_node **v;
    int n, cap;

    int push(cap_figure_node *x)
    {
        if (m_growlist(&v, n, &cap, 256) < 0)
            return -1;
        v[n++] = x;
        return 0;
    }
};

// A node in the grid: its entries are ents[ent0 .. ent0 + nent), or it is
// big[bigidx]; node null when it left (its entries then hold null).
struct gridrec {
    cap_figure_node *node;
    int ent0, nent, bigidx;
};

struct runindex {
    keymap lines;               // line key -> index into linev
    nodevec linev;              // the current lines
    keymap cells;               // cell key -> first entry
    grident *ents;
    int nents, capents;
    nodevec big;                // nodes over too many cells (null: left)
    gridrec *recs;              // every node in the grid (null: left)
    int nrecs, caprecs;
    int dead;                   // records that left since the grid was built
    nodevec cand;               // candidates of the last query
    int gridok;                 // the grid holds every eligible node
};

runindex ix;

} // namespace

void ci_freeindex(void)
{
    kmfree(&ix.lines);
    kmfree(&ix.cells);
    m_free(ix.linev.v);
    m_free(ix.ents);
    m_free(ix.big.v);
    m_free(ix.recs);
    m_free(ix.cand.v);
    memset(&ix, 0, sizeof ix);
}

static cap_connection *lineof(const cap_figure_node *n)
{
    if (!n || !ci_validslot(n->poolidx))
        return nullptr;
    const cap_pool_entry *e = pooll[n->poolidx];
    return e->type == CAP_PT_CON && e->data ? static_cast<cap_connection *>(e->data) : nullptr;
}

static int buildlines(void)
{
    ix.linev.n = 0;
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (lineof(n) && ix.linev.push(n) < 0)
            return -1;
    if (kmgrow(&ix.lines, ix.linev.n + 16) < 0)
        return -1;
    kmclear(&ix.lines);
    // Walked from the head, so that the last line of a coordinate wins, as
    // a search from the end of the figure list finds it.
    for (int i = 0; i < ix.linev.n; i++) {
        const cap_connection *c = lineof(ix.linev.v[i]);
        kmset(&ix.lines, linekey(c->vertical, c->coord), i);
    }
    return 0;
}

static cap_figure_node *findline(int vertical, int coord)
{
    int i = kmget(&ix.lines, linekey(vertical, coord));
    return i >= 0 ? ix.linev.v[i] : nullptr;
}

static int floordiv(int v)
{
    return v >= 0 ? v / GRIDCELL : -((-v + GRIDCELL - 1) / GRIDCELL);
}

// Nodes that can hold a contact area another point may touch.
static int gridable(const cap_figure_node *n)
{
    if (!n->boxvalid || ci_nodelevs(n) == 0)
        return 0;
    const cap_pool_entry *e = pooll[n->poolidx];
    return e->type != CAP_PT_CON || e->ref >= 0;
}

// The grid is kept between updates: nodes enter it when they get their
// connection points (or their box) and leave it when they leave the
// current state or are released; it is built afresh when it holds more
// records that left than live ones.
static int gridadd(cap_figure_node *n)
{
    if (m_growlist(&ix.recs, ix.nrecs, &ix.caprecs, 256) < 0)
        return -1;
    gridrec *r = &ix.recs[ix.nrecs];
    *r = gridrec{n, ix.nents, 0, -1};
    int cx0 = floordiv(n->rlx), cx1 = floordiv(n->rux);
    int cy0 = floordiv(n->rly), cy1 = floordiv(n->ruy);
    if (static_cast<long long>(cx1 - cx0 + 1) * (cy1 - cy0 + 1) > GRIDSPAN) {
        if (ix.big.push(n) < 0)
            return -1;
        r->bigidx = ix.big.n - 1;
    } else {
        for (int cx = cx0; cx <= cx1; cx++) {
            for (int cy = cy0; cy <= cy1; cy++) {
                if (m_growlist(&ix.ents, ix.nents, &ix.capents, 1024) < 0 ||
                    kmgrow(&ix.cells, ix.cells.used + 1) < 0)
                    return -1;
                unsigned long long key = cellkey(cx, cy);
                int h = kmslot(&ix.cells, key);
                int head = ix.cells.vals[h];
                ix.ents[ix.nents] = grident{n, head};
                kmset(&ix.cells, key, ix.nents++);
                r->nent++;
            }
        }
    }
    n->gridrec = ix.nrecs++;
    return 0;
}

// A node's record is its own only while the record names it (a grid built
// afresh hands the numbers out again).
static int ingrid(const cap_figure_node *n)
{
    return n->gridrec >= 0 && n->gridrec < ix.nrecs && ix.recs[n->gridrec].node == n;
}

void ci_gridremove(cap_figure_node *n)
{
    if (!ingrid(n))
        return;
    gridrec *r = &ix.recs[n->gridrec];
    for (int e = r->ent0; e < r->ent0 + r->nent; e++)
        ix.ents[e].node = nullptr;
    if (r->bigidx >= 0)
        ix.big.v[r->bigidx] = nullptr;
    r->node = nullptr;
    n->gridrec = -1;
    ix.dead++;
}

// Enters a node that may carry a contact area, when the grid is kept.
static int gridenter(cap_figure_node *n)
{
    if (!ix.gridok || ingrid(n) || n->poolidx < 0 || !gridable(n))
        return 0;
    if (gridadd(n) < 0) {
        ix.gridok = 0;
        return -1;
    }
    return 0;
}

static int buildgrid(void)
{
    ix.nents = 0;
    ix.big.n = 0;
    ix.nrecs = 0;
    ix.dead = 0;
    ix.gridok = 0;
    if (kmgrow(&ix.cells, 64) < 0)
        return -1;
    kmclear(&ix.cells);
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (n->poolidx >= 0 && gridable(n) && gridadd(n) < 0)
            return -1;
    ix.gridok = 1;
    return 0;
}

// The grid is up to date for the nodes of the figure list that hold levels.
static int readygrid(void)
{
    if (ix.gridok && ix.dead <= ix.nrecs - ix.dead + 1024)
        return 0;
    return buildgrid();
}

static int overlaps(const cap_figure_node *n, int lx, int ly, int ux, int uy)
{
    return n->rlx <= ux && n->rux >= lx && n->rly <= uy && n->ruy >= ly;
}

static int ptrcmp(const void *a, const void *b)
{
    const void *x = *static_cast<void *const *>(a), *y = *static_cast<void *const *>(b);
    return x < y ? -1 : x > y;
}

// The grid nodes whose box meets the box (0.1 mm), each once, in ix.cand.
static int gridquery(int lx, int ly, int ux, int uy)
{
    ix.cand.n = 0;
    int cx0 = floordiv(lx), cx1 = floordiv(ux), cy0 = floordiv(ly), cy1 = floordiv(uy);
    long long cells = static_cast<long long>(cx1 - cx0 + 1) * (cy1 - cy0 + 1);
    if (cells > 4LL * ix.nents + 64) {
        // Figure list order, as a walk of the list gives them.
        for (cap_figure_node *n = figlist; n; n = n->next)
            if (ingrid(n) && overlaps(n, lx, ly, ux, uy) && ix.cand.push(n) < 0)
                return -1;
        return 0;
    }
    for (int cx = cx0; cx <= cx1; cx++) {
        for (int cy = cy0; cy <= cy1; cy++) {
            for (int e = kmget(&ix.cells, cellkey(cx, cy)); e >= 0; e = ix.ents[e].next) {
                cap_figure_node *n = ix.ents[e].node;
                if (n && overlaps(n, lx, ly, ux, uy) && ix.cand.push(n) < 0)
                    return -1;
            }
        }
    }
    for (int i = 0; i < ix.big.n; i++) {
        cap_figure_node *n = ix.big.v[i];
        if (n && overlaps(n, lx, ly, ux, uy) && ix.cand.push(n) < 0)
            return -1;
    }
    if (ix.cand.n > 1) {
        qsort(ix.cand.v, ix.cand.n, sizeof(cap_figure_node *), ptrcmp);
        int k = 1;
        for (int i = 1; i < ix.cand.n; i++)
            if (ix.cand.v[i] != ix.cand.v[k - 1])
                ix.cand.v[k++] = ix.cand.v[i];
        ix.cand.n = k;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Level assignment

namespace {

struct updctx {
    cap_figure_node *node;      // the node being scanned
    int recon;                  // reconnection mode
    int base;                   // levels below take no part
    int tobe;                   // entry of a point still to be assigned
    int *newptr;                // entry assigned last in this node
};

// A segment compared with the contact areas of other items.
struct cmpctx {
    updctx *u;
    cap_connection *line;
    int segidx;
    int *level;                 // the segment's entry
    double x1, y1, x2, y2;      // its ends, database units
};

} // namespace

static int validpt(const updctx *u, int l)
{
    return l >= u->base && ci_validlev(l);
}

static int holdsvalid(const cap_figure_node *n, int base)
{
    for (int k = 0; k < ci_nodelevs(n); k++)
        if (n->levels[k] >= base && ci_validlev(n->levels[k]))
            return 1;
    return 0;
}

static int assign(updctx *u, int *level)
{
    int l = getnewlevel();
    if (l < 0 || ci_addmember(l, u->node) < 0) {
        ci_conerr = 1;
        return -1;
    }
    *level = l;
    u->node->conmark |= CAP_CM_MODIFIED;
    return 0;
}

static void join(updctx *u, int other, int *level)
{
    if (other != *level)
        combinelevels(other, *level, u->recon);
}

// First segment whose upper end is at or above pos (sn when none).
static int lowerbound(const cap_connection *c, int pos)
{
    int lo = 0, hi = c->sn;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (c->seg[mid].to < pos)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

static int cmpmac(void *ctx, cap_macro *m, int, int, const char *, int *pin, int *)
{
    const cmpctx *c = static_cast<cmpctx *>(ctx);
    if (pin && (c_mactagpinflag() || !validpt(c->u, *pin)))
        return 0;
    if (!(m->comp & CAP_MAC_READ))
        return 0;
    int r = c_macinrange(m->mlx, m->mly, m->mux, m->muy);
    return r == 0 ? 0 : r == 1 ? 1 : 2;
}

// A contact area that holds the lower end (else the upper end) of the
// segment joins it and marks that end. The end is marked also when the
// two are one level already (joined another way before), so that the
// marks do not depend on the order of the comparisons.
static int cmppoly(void *ctx, cap_polygon *p, lay_poly_point *pts, int, int *level, int, int)
{
    cmpctx *c = static_cast<cmpctx *>(ctx);
    if (!level || p->ptype != CAP_POLY_CONTACT || !validpt(c->u, *level))
        return 0;
    pdist_table t;
    int r = p_tabdinit(&t, pts, p->pn);
    if (r == -2)
        return -1;
    if (r < 0)
        return 0;
    int low = p_tabdist(&t, c->x1, c->y1) <= 0;
    int up = !low && p_tabdist(&t, c->x2, c->y2) <= 0;
    p_tabdterm(&t);
    if (!low && !up)
        return 0;
    join(c->u, *level, c->level);
    cap_segment *s = &c->line->seg[c->segidx];
    if (low)
        s->lflags |= CAP_END_CONTACT;
    else
        s->uflags |= CAP_END_CONTACT;
    return 0;
}

// The perpendicular line through an end of the segment: its segments with
// a level that end on this line join, and both ends are marked.
static void perpend(updctx *u, cap_connection *line, cap_segment *s, int upper, int *level)
{
    cap_figure_node *p = findline(!line->vertical, upper ? s->to : s->from);
    if (!p || (u->recon && !(p->conmark & CAP_CM_VISITED)))
        return;
    cap_connection *pc = lineof(p);
    int i = lowerbound(pc, line->coord);
    for (int j = i; j <= i + 1 && j < pc->sn && j < ci_nodelevs(p); j++) {
        cap_segment *o = &pc->seg[j];
        int lo = o->from == line->coord, hi = o->to == line->coord;
        if ((!lo && !hi) || !validpt(u, p->levels[j]))
            continue;
        join(u, p->levels[j], level);
        if (lo)
            o->lflags |= CAP_END_JOINED;
        if (hi)
            o->uflags |= CAP_END_JOINED;
        if (upper)
            s->uflags |= CAP_END_JOINED;
        else
            s->lflags |= CAP_END_JOINED;
    }
}

static int ulevcon(void *ctx, cap_connection *line, int segidx, int joint, double x1, double y1,
                   double x2, double y2, int, int, int *level)
{
    updctx *u = static_cast<updctx *>(ctx);
    if (!level || joint || *level != u->tobe)
        return 0;
    if (assign(u, level) < 0)
        return -1;
    cap_figure_node *n = u->node;
    cap_segment *s = &line->seg[segidx];
    s->lflags = s->uflags = 0;
    int k = static_cast<int>(level - n->levels);
    if (segidx > 0 && validpt(u, level[-1]) && line->seg[segidx - 1].to == s->from) {
        join(u, level[-1], level);
        line->seg[segidx - 1].uflags |= CAP_END_JOINED;
        s->lflags |= CAP_END_JOINED;
    }
    if (segidx + 1 < line->sn && k + 1 < n->levcount && validpt(u, level[1]) &&
        s->to == line->seg[segidx + 1].from) {
        join(u, level[1], level);
        s->uflags |= CAP_END_JOINED;
        line->seg[segidx + 1].lflags |= CAP_END_JOINED;
    }
    // A line inside a placed element joins only along itself: its
    // coordinates are the element's own.
    if (pooll[n->poolidx]->data != line)
        return 0;
    perpend(u, line, s, 0, level);
    perpend(u, line, s, 1, level);
    scanrlx = fmin(x1, x2);
    scanrly = fmin(y1, y2);
    scanrux = fmax(x1, x2);
    scanruy = fmax(y1, y2);
    int lx = line->vertical ? line->coord : s->from, ux = line->vertical ? line->coord : s->to;
    int ly = line->vertical ? s->from : line->coord, uy = line->vertical ? s->to : line->coord;
    if (gridquery(lx, ly, ux, uy) < 0)
        return -1;
    // The comparison scans do not query the grid, so the candidate list
    // stays as it is while they run.
    cmpctx c{u, line, segidx, level, x1, y1, x2, y2};
    for (int i = 0; i < ix.cand.n; i++) {
        cap_figure_node *o = ix.cand.v[i];
        if ((u->recon && !(o->conmark & CAP_CM_VISITED)) || !holdsvalid(o, u->base))
            continue;
        if (c_scanflist(o, 0, 0, 0, 0, cmpmac, nullptr, cmppoly, nullptr, &c) != 0)
            return -1;
    }
    return 0;
}

// Segment ends of one line inside the contact area (box in 0.1 mm).
static void polyline(updctx *u, cap_figure_node *p, const pdist_table *t, const int box[4],
                     int *level)
{
    if (u->recon && !(p->conmark & CAP_CM_VISITED))
        return;
    cap_connection *pc = lineof(p);
    int lo = pc->vertical ? box[1] : box[0], hi = pc->vertical ? box[3] : box[2];
    for (int i = lowerbound(pc, lo); i < pc->sn && pc->seg[i].from <= hi && i < ci_nodelevs(p);
         i++) {
        int le = p->levels[i];
        if (!validpt(u, le))
            continue;
        cap_segment *s = &pc->seg[i];
        double c = pc->coord * CAP_DSU01;
        int hit = 0;
        for (int end = 0; end < 2 && !hit; end++) {
            int pos = end ? s->to : s->from;
            if (pos < lo || pos > hi)
                continue;
            double along = pos * CAP_DSU01;
            double d = pc->vertical ? p_tabdist(t, c, along) : p_tabdist(t, along, c);
            if (d <= 0)
                hit = end + 1;
        }
        if (!hit)
            continue;
        join(u, le, level);
        if (hit == 1)
            s->lflags |= CAP_END_CONTACT;
        else
            s->uflags |= CAP_END_CONTACT;
    }
}

static int ulevpoly(void *ctx, cap_polygon *p, lay_poly_point *pts, int, int *level, int, int)
{
    updctx *u = static_cast<updctx *>(ctx);
    if (!level || p->ptype != CAP_POLY_CONTACT)
        return 0;
    if (*level == u->tobe && assign(u, level) < 0)
        return -1;
    if (!validpt(u, *level) || p_polyrange(pts, p->pn) < 0)
        return 0;
    int box[4] = {
        boxint(floor(p_polyxmin * CAP_01DSU - 0.5)),
        boxint(floor(p_polyymin * CAP_01DSU - 0.5)),
        boxint(ceil(p_polyxmax * CAP_01DSU + 0.5)),
        boxint(ceil(p_polyymax * CAP_01DSU + 0.5)),
    };
    pdist_table t;
    int r = p_tabdinit(&t, pts, p->pn);
    if (r == -2)
        return -1;
    if (r < 0)
        return 0;
    for (int vertical = 1; vertical >= 0; vertical--) {
        int lo = vertical ? box[0] : box[1], hi = vertical ? box[2] : box[3];
        if (hi - lo <= LINESPAN) {
            for (int c = lo; c <= hi; c++) {
                cap_figure_node *ln = findline(vertical, c);
                if (ln)
                    polyline(u, ln, &t, box, level);
            }
        } else {
            for (int i = 0; i < ix.linev.n; i++) {
                const cap_connection *lc = lineof(ix.linev.v[i]);
                if (lc->vertical == vertical && lc->coord >= lo && lc->coord <= hi &&
                    findline(vertical, lc->coord) == ix.linev.v[i])
                    polyline(u, ix.linev.v[i], &t, box, level);
            }
        }
    }
    p_tabdterm(&t);
    return 0;
}

static int ulevmac(void *ctx, cap_macro *, int, int, const char *, int *pin, int *)
{
    updctx *u = static_cast<updctx *>(ctx);
    if (!pin)
        return 2;
    if (*pin == u->tobe) {
        if (assign(u, pin) < 0)
            return -1;
        u->newptr = pin;
        return c_mactagpinflag() ? 0 : 2;
    }
    if (pin == u->newptr)
        return 2;
    u->newptr = nullptr;
    return 0;
}

static int scanlevels(updctx *u, cap_figure_node *n)
{
    u->node = n;
    u->newptr = nullptr;
    int r = c_scanflist(n, 0, 0, 0, 0, ulevmac, ulevcon, ulevpoly, nullptr, u);
    return r != 0 || ci_conerr ? -1 : 0;
}

static int hasentry(const cap_figure_node *n, int v)
{
    for (int k = 0; k < ci_nodelevs(n); k++)
        if (n->levels[k] == v)
            return 1;
    return 0;
}

int updatelevels(void)
{
    updctx u{nullptr, 0, 0, CAP_NOTSET, nullptr};
    for (cap_figure_node *n = figlend; n; n = n->prev)
        if (n->poolidx >= 0 && hasentry(n, CAP_NOTSET) && scanlevels(&u, n) < 0)
            return -1;
    ci_applytouched();
    return 0;
}

// Re-clusters every level marked for it: each is removed (its members'
// entries become -1 and they get conmark bits 0 and 1), then the marked
// current nodes are scanned once in reconnection mode. Levels apart stay
// apart (their members did not touch), so one pass for all of them makes
// the clusters one pass per level would make.
static int reconmarked(void)
{
    for (cap_figure_node *n = figlist; n; n = n->next)
        n->conmark &= ~CAP_CM_VISITED;
    // Downwards: the level that the compaction moves into a removed one's
    // place was looked at already.
    for (int l = levcnt - 1; l >= 0; l--)
        if (l < levcnt && levaux[l].recon)
            invlevel(l);
    updctx u{nullptr, 1, levcnt, -1, nullptr};
    for (cap_figure_node *n = figlend; n; n = n->prev)
        if (n->poolidx >= 0 && (n->conmark & CAP_CM_VISITED) && scanlevels(&u, n) < 0)
            return -1;
    ci_applytouched();
    return 0;
}

int reconlevel(int level)
{
    if (!ci_validlev(level))
        return 0;
    levaux[level].recon = 1;
    return reconmarked();
}

// ---------------------------------------------------------------------------
// Net passes

namespace {

struct pinctx {
    char label[CAP_MAXNAME + 1];    // name of the label being walked
    int labeldepth;                 // its frame depth
};

} // namespace

static cap_level *levof(const int *level)
{
    return level && ci_validlev(*level) ? levlist[*level] : nullptr;
}

static int pinnetmac(void *ctx, cap_macro *m, int, int, const char *name, int *pin, int *bus)
{
    pinctx *p = static_cast<pinctx *>(ctx);
    if (m->elclass == DDB_CL_LABEL && name) {
        snprintf(p->label, sizeof p->label, "%s", name);
        p->labeldepth = rstkcnt;
        return 2;
    }
    if (m->elclass == DDB_CL_SYMBOL)
        return 0;
    if (m->elclass != DDB_CL_MARKER || !name || strcmp(name, "#") != 0 || !levof(pin) ||
        !p->label[0] || rstkcnt <= p->labeldepth)
        return 2;
    int busid = -1;
    if (bus) {
        cap_level *b = levof(bus);
        if (!b)
            return 0;
        b->busflag = 1;
        busid = b->idnum;
    }
    int net = getnewnet(p->label, busid);
    if (net < 0 || storelevnet(*pin, net) < 0) {
        ci_conerr = 1;
        return -1;
    }
    return 2;
}

static int pinnetcon(void *, cap_connection *line, int segidx, int joint, double, double, double,
                     double, int busflag, int, int *level)
{
    cap_level *v = levof(level);
    if (joint || !v)
        return 0;
    if (busflag)
        v->busflag = 1;
    if (!v->segflag)
        v->display = 1;
    const cap_segment *s = &line->seg[segidx];
    if (!v->busflag && (s->lflags == 0 || s->uflags == 0) && s->lflags != CAP_END_CONTACT &&
        s->uflags != CAP_END_CONTACT)
        v->errflag = 1;
    v->segflag = 1;
    return 0;
}

namespace {

struct busctx {
    cap_figure_node *node;
};

} // namespace

static int busnetcon(void *ctx, cap_connection *line, int segidx, int joint, double, double,
                     double, double, int busflag, int, int *level)
{
    const busctx *b = static_cast<busctx *>(ctx);
    cap_level *v = levof(level);
    if (joint || !v || !v->busflag || busflag || pooll[b->node->poolidx]->data != line)
        return 0;
    line->seg[segidx].busflag = 1;
    v->display = 1;
    return 0;
}

static int netpasses(void)
{
    if (asslevdatablk() < 0 || reconnetnum() < 0)
        return -1;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (n->poolidx < 0 || !(n->conmark & CAP_CM_MODIFIED))
            continue;
        pinctx p;
        p.label[0] = '\0';
        p.labeldepth = 0;
        if (c_scanflist(n, 0, 0, 0, 0, pinnetmac, pinnetcon, nullptr, nullptr, &p) != 0)
            return -1;
    }
    // A bus ends in the open everywhere: its wires are no open wires.
    for (int l = 0; l < levcnt; l++)
        if (levlist[l] && levlist[l]->busflag)
            levlist[l]->errflag = 0;
    if (conindirbus() < 0 || assintnames() < 0)
        return -1;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (n->poolidx < 0 || !(n->conmark & CAP_CM_MODIFIED))
            continue;
        busctx b{n};
        if (c_scanflist(n, 0, 0, 0, 0, nullptr, busnetcon, nullptr, nullptr, &b) != 0)
            return -1;
    }
    assbusnetnum();
    return 0;
}

// ---------------------------------------------------------------------------
// The update

static int lo01(double v)
{
    return boxint(floor(v * CAP_01DSU));
}

static int hi01(double v)
{
    return boxint(ceil(v * CAP_01DSU));
}

static int leftnode(const cap_figure_node *n)
{
    return !c_cvalfelem(n) && n->levcount != CAP_NOTSET;
}

// The levels of the nodes that left the current state are re-clustered
// (with those that released nodes left marked); then the nodes give their
// entries up.
static int dropleft(void)
{
    for (cap_figure_node *n = figlold; n; n = n->oldnext) {
        if (!leftnode(n))
            continue;
        ci_gridremove(n);
        for (int k = 0; k < ci_nodelevs(n); k++)
                if (ci_validlev(n->levels[k]))
                levaux[n->levels[k]].recon = 1;
    }
    if (reconmarked() < 0)
        return -1;
    for (cap_figure_node *n = figlold; n; n = n->oldnext) {
        if (!leftnode(n))
            continue;
        if (n->levcount > 1)
            m_free(n->levels);
        n->levels = nullptr;
        n->levcount = CAP_NOTSET;
    }
    return 0;
}

static int countpoints(cap_figure_node *n)
{
    int cnt = ci_conlevelcnt(n->poolidx);
    int *a = &n->levsingle;
    if (cnt > 1) {
        a = static_cast<int *>(m_malloc(sizeof(int) * cnt));
        if (!a)
            return -1;
    }
    for (int k = 0; k < cnt; k++)
        a[k] = CAP_NOTSET;
    if (cnt <= 1)
        n->levsingle = CAP_NOTSET;
    n->levels = a;
    n->levcount = cnt;
    return 0;
}

// The level removals and joins of the update, from the re-clustering to
// the new points, go in one batch that ends before the net passes.
static int setupflist(void)
{
    ci_conerr = 0;
    for (cap_figure_node *n = figlist; n; n = n->next)
        n->conmark = 0;
    int plan = planclass == DDB_CL_PLAN;
    if (plan) {
        ci_netbatch(1);
        int left = 0;
        for (cap_figure_node *n = figlold; n && !left; n = n->oldnext)
            left = leftnode(n);
        for (int l = 0; l < levcnt && !left; l++)
            left = levaux[l].recon;
        if (buildlines() < 0 || (left && (readygrid() < 0 || dropleft() < 0)))
            return -1;
    } else {
        ix.gridok = 0;          // nodes come and go unseen by the grid
    }
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (n->poolidx < 0)
            continue;
        int enter = 0;
        if (!n->boxvalid) {
            ci_erngdef = 0;
            if (ci_getelemsize(n->poolidx) != 0)
                return -1;
            if (ci_erngdef) {
                n->rlx = lo01(ci_erngxl);
                n->rly = lo01(ci_erngyl);
                n->rux = hi01(ci_erngxu);
                n->ruy = hi01(ci_erngyu);
                n->boxvalid = 1;
                ci_expwsrange();
                enter = 1;
            }
        }
        if (plan && n->levcount == CAP_NOTSET) {
            if (countpoints(n) < 0)
                return -1;
            enter = 1;
        }
        if (plan && enter && gridenter(n) < 0)
            return -1;
    }
    c_updstate();
    if (plan) {
        if (readygrid() < 0 || updatelevels() < 0)
            return -1;
        ci_netbatch(0);
        if (netpasses() < 0 || ci_conerr)
            return -1;
    }
    c_purgepool();
    unsavedplan = 1;
    figlchanged = 0;
    return 1;
}

int c_setupflist(void)
{
    if (!figlchanged)
        return 0;
    int r = setupflist();
    ci_netbatch(0);
    return r;
}

} // namespace schematic
