// Design rule check: the full and the incremental check, the check of one
// figure node against every other, the mark list and the counters. The
// compare cases of a pair of items are in laydrcmp.cpp.
#include "layout/laydrc.h"

#include <string.h>

#include "base/memalloc.h"
#include "base/qsort.h"
#include "layout/laydrc_int.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/laypowsp.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layout/polycalc.h"

double chkttdist, chktcdist, chkccdist;
int lr_chkerrlist = -1;

lay_figure_node *lr_node;
int lr_nodenref;
int lr_oldhead = -1;
lr_drawcb lr_draw;

int lr_ikind;
int lr_itext;
int lr_iptype;
int lr_ilayer;
int lr_ilevel = LAY_NOTSET;
int lr_ipartref = -1;
double lr_iwidth;
const lay_poly_point *lr_ipts;
int lr_ipn;
double lr_inetdist;
double lr_ilx, lr_ily, lr_iux, lr_iuy;

lay_figure_node *lr_cnode;
int lr_cnodenref;

#define POWSTACKSTEP 100        // growth of the split plane walk's stack

static lay_poly_point itextpts[4];     // rectangle of a text under test

// ---------------------------------------------------------------------------
// Candidate index of the full check: the figure nodes by coarse-grid bucket,
// so that an item visits only the nodes whose coarse box can meet its window.
// The candidates of a window are every node of the buckets it covers, taken
// in figure-list order from the last to the first, and are then tested
// exactly as the plain walk tests them; the result and the order of the
// compares are those of the plain walk.

#define IDXCELLS 16             // coarse cells per bucket side
#define IDXDIM 256              // buckets per axis (bucket numbers folded)
#define IDXSPAN 8               // a node spanning more buckets on an axis is
                                // a candidate of every window
#define IDXWIN 24               // a window spanning more buckets on an axis
                                // walks the whole list

// Coarse box and layer of a node, copied so that the candidate tests run
// over an array instead of the list.
struct drc_nbox {
    short lx, ux, ly, uy, layer;
    unsigned char relevel;      // its levels changed in the last update
};

struct drc_index {
    lay_figure_node **nodes;    // figure list order
    drc_nbox *box;              // their boxes
    int n, cap;                 // kept between checks (capacity)
    int *fresh;                 // 2 k + 1 for node k new in this step, 2 k
    int nfresh;                 // for a node whose levels changed
    int *start;                 // IDXDIM * IDXDIM + 1 offsets into ents
    int *ents;                  // ordinals per bucket, ascending
    int *global;                // ordinals of the nodes in every window
    int globaln;
    int *stamp;                 // per ordinal: the query that took it last
    int query;
    int *cand;                  // candidates of the current window
};

static drc_index didx;
static int didxon;              // the buckets are set
static int relonly;             // compare only with nodes whose levels changed

// Buckets covered by the coarse range lo..hi on one axis: first bucket and
// count, the count IDXDIM + 1 when the range covers too many.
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

// Drops the buckets; the arrays of nodes stay for the next check.
static void idxfree(void)
{
    m_free(didx.start);
    m_free(didx.ents);
    m_free(didx.global);
    m_free(didx.stamp);
    m_free(didx.cand);
    didx.start = didx.ents = didx.global = didx.stamp = didx.cand = nullptr;
    didx.globaln = didx.query = 0;
    didxon = 0;
}

static void flatfree(void)
{
    idxfree();
    m_free(didx.nodes);
    m_free(didx.box);
    m_free(didx.fresh);
    memset(&didx, 0, sizeof(didx));
}

// Visits the buckets of node ordinal k (mode 0 counts, 1 fills); answers 1
// when the node spans too much and belongs to the global list.
static int idxnode(int k, int mode)
{
    const drc_nbox *nd = &didx.box[k];
    int fx, nx, fy, ny;
    idxspan(nd->lx, nd->ux, IDXSPAN, &fx, &nx);
    idxspan(nd->ly, nd->uy, IDXSPAN, &fy, &ny);
    if (nx > IDXDIM || ny > IDXDIM)
        return 1;
    for (int i = 0; i < nx; i++) {
        int bx = (fx + i) % IDXDIM;
        for (int j = 0; j < ny; j++) {
            int b = bx * IDXDIM + (fy + j) % IDXDIM;
            if (mode == 0)
                didx.start[b + 1]++;
            else
                didx.ents[didx.start[b]++] = k;
        }
    }
    return 0;
}

// The nodes of the figure list and their boxes as arrays, in one walk;
// with fresh, also the nodes that were not valid before the last step or
// whose levels the last connectivity update changed. 0, or -1 out of memory.
static int flatbuild(int fresh)
{
    idxfree();
    didx.n = didx.nfresh = 0;
    for (lay_figure_node *nd = figlist; nd; nd = nd->next) {
        int k = didx.n;
        if (k == didx.cap) {
            int cap = didx.cap ? 2 * didx.cap : 1024;
            lay_figure_node **nn = static_cast<lay_figure_node **>(
                m_realloc(didx.nodes, cap * sizeof(lay_figure_node *)));
            if (nn)
                didx.nodes = nn;
            drc_nbox *nb = static_cast<drc_nbox *>(m_realloc(didx.box, cap * sizeof(drc_nbox)));
            if (nb)
                didx.box = nb;
            int *nf = static_cast<int *>(m_realloc(didx.fresh, cap * sizeof(int)));
            if (nf)
                didx.fresh = nf;
            if (!nn || !nb || !nf)
                return -1;
            didx.cap = cap;
        }
        didx.nodes[k] = nd;
        unsigned char rel = (nd->scanflags & (LAY_SF_RECHECK | LAY_SF_CHANGED)) != 0;
        didx.box[k] = drc_nbox{nd->lx, nd->ux, nd->ly, nd->uy, nd->layer, rel};
        if (fresh && (rel || !l_pvalfelem(nd)))
            didx.fresh[didx.nfresh++] = 2 * k + !l_pvalfelem(nd);
        didx.n++;
    }
    return 0;
}

// Builds the index of the figure list; 0, or -1 out of memory.
static int idxbuild(void)
{
    int n = didx.n;
    int nb = IDXDIM * IDXDIM;
    size_t sz = n > 0 ? static_cast<size_t>(n) : 1;
    didx.start = static_cast<int *>(m_malloc((nb + 1) * sizeof(int)));
    didx.global = static_cast<int *>(m_malloc(sz * sizeof(int)));
    didx.stamp = static_cast<int *>(m_malloc(sz * sizeof(int)));
    didx.cand = static_cast<int *>(m_malloc(sz * sizeof(int)));
    if (!didx.start || !didx.global || !didx.stamp || !didx.cand) {
        idxfree();
        return -1;
    }
    int k;
    memset(didx.start, 0, (nb + 1) * sizeof(int));
    memset(didx.stamp, 0, sz * sizeof(int));
    for (k = 0; k < n; k++)
        if (idxnode(k, 0))
            didx.global[didx.globaln++] = k;
    for (int b = 0; b < nb; b++)
        didx.start[b + 1] += didx.start[b];
    didx.ents = static_cast<int *>(m_malloc((didx.start[nb] > 0 ? didx.start[nb] : 1) *
                                            sizeof(int)));
    if (!didx.ents) {
        idxfree();
        return -1;
    }
    didxon = 1;
    didx.globaln = 0;
    for (k = 0; k < n; k++)
        if (idxnode(k, 1))
            didx.global[didx.globaln++] = k;
    // Filling advanced every start to the next bucket's; move them back.
    for (int b = nb; b > 0; b--)
        didx.start[b] = didx.start[b - 1];
    didx.start[0] = 0;
    return 0;
}

static int cmpdesc(const void *a, const void *b)
{
    int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
    return x < y ? 1 : x > y ? -1 : 0;
}

// Candidates of the coarse window, last node first: their number, or -1
// when the window is too large for the index (walk the whole list).
static int idxquery(short wxl, short wxu, short wyl, short wyu)
{
    int fx, nx, fy, ny;
    idxspan(wxl, wxu, IDXWIN, &fx, &nx);
    idxspan(wyl, wyu, IDXWIN, &fy, &ny);
    if (nx > IDXDIM || ny > IDXDIM)
        return -1;
    if (++didx.query == 0x7fffffff) {
        memset(didx.stamp, 0, static_cast<size_t>(didx.n) * sizeof(int));
        didx.query = 1;
    }
    int c = 0;
    for (int g = 0; g < didx.globaln; g++) {
        int k = didx.global[g];
        didx.stamp[k] = didx.query;
        didx.cand[c++] = k;
    }
    for (int i = 0; i < nx; i++) {
        int bx = (fx + i) % IDXDIM;
        for (int j = 0; j < ny; j++) {
            int b = bx * IDXDIM + (fy + j) % IDXDIM;
            for (int e = didx.start[b]; e < didx.start[b + 1]; e++) {
                int k = didx.ents[e];
                if (didx.stamp[k] != didx.query) {
                    didx.stamp[k] = didx.query;
                    didx.cand[c++] = k;
                }
            }
        }
    }
    qs_qsort(didx.cand, static_cast<size_t>(c), sizeof(int), cmpdesc);
    return c;
}

// ---------------------------------------------------------------------------
// Helpers of the compare cases.

double lr_netdist(int net)
{
    int t = l_gettreeidx(net);
    return t < 0 ? 0.0 : ctreel[t]->mindist;
}

int lr_textrect(lay_poly_point *out, double x, double y, double angle, int mirror, double size,
                const char *text)
{
    double s = size < 0 ? -size : size;
    size_t n = strlen(text);
    if (n == 0 || s == 0)
        return 1;
    float w = static_cast<float>(64.0 * s * static_cast<double>(n));
    float h = static_cast<float>(96.0 * s);
    lay_poly_point r[4] = {{0, 0, P_CORNER}, {w, 0, P_CORNER}, {w, h, P_CORNER},
                           {0, h, P_CORNER}};
    lay_poly_point *res;
    if (p_rotmirrpoly(&res, r, 4, angle, mirror, 1) != 0)
        return 1;                       // a copy of four points never fails
    for (int i = 0; i < 4; i++) {
        out[i].x = static_cast<float>(res[i].x + x);
        out[i].y = static_cast<float>(res[i].y + y);
        out[i].kind = P_CORNER;
    }
    return 0;
}

static int pairmatch(const lay_drc_mark *m)
{
    return m->count == 2 && ((m->nodes[0] == lr_cnode && m->nodes[1] == lr_node) ||
                             (m->nodes[0] == lr_node && m->nodes[1] == lr_cnode));
}

static void enlarge(lay_drc_mark *m, double lx, double ly, double ux, double uy)
{
    if (lx < m->lx)
        m->lx = static_cast<float>(lx);
    if (ly < m->ly)
        m->ly = static_cast<float>(ly);
    if (ux > m->ux)
        m->ux = static_cast<float>(ux);
    if (uy > m->uy)
        m->uy = static_cast<float>(uy);
}

int lr_setmark(const double *b1, const double *b2)
{
    double lx = b1[0] > b2[0] ? b1[0] : b2[0];
    double ly = b1[1] > b2[1] ? b1[1] : b2[1];
    double ux = b1[2] < b2[2] ? b1[2] : b2[2];
    double uy = b1[3] < b2[3] ? b1[3] : b2[3];
    int infront = 1;
    for (int m = lr_chkerrlist, prev = -1; m != -1; prev = m, m = pooll[m]->next) {
        if (m == lr_oldhead)
            infront = 0;
        lay_drc_mark *mk = static_cast<lay_drc_mark *>(pooll[m]->data);
        if (!pairmatch(mk))
            continue;
        if (infront) {
            enlarge(mk, lx, ly, ux, uy);
            return 0;
        }
        if (lr_draw)
            lr_draw(m, LR_ERASE);
        enlarge(mk, lx, ly, ux, uy);
        int next = pooll[m]->next;
        if (prev == -1)
            lr_chkerrlist = next;
        else
            pooll[prev]->next = next;
        if (m == lr_oldhead)
            lr_oldhead = next;
        pooll[m]->next = lr_chkerrlist;
        lr_chkerrlist = m;
        return 0;
    }
    lay_drc_mark *mk = static_cast<lay_drc_mark *>(
        l_dimdatablk(2, sizeof(lay_drc_mark), sizeof(lay_figure_node *)));
    if (!mk)
        return -1;
    mk->lx = static_cast<float>(lx);
    mk->ly = static_cast<float>(ly);
    mk->ux = static_cast<float>(ux);
    mk->uy = static_cast<float>(uy);
    mk->count = 2;
    mk->nodes[0] = lr_cnode;
    mk->nodes[1] = lr_node;
    int idx = l_creapool(mk, LAY_PT_DRCMARK);
    if (idx < 0) {
        m_free(mk);
        return -1;
    }
    pooll[idx]->next = lr_chkerrlist;
    lr_chkerrlist = idx;
    return 0;
}

// ---------------------------------------------------------------------------
// Checking one element.

static int nodrill(lay_drill_rec *, double, double, int, int, int *)
{
    return 0;
}

static int nodenref(const lay_figure_node *nd)
{
    return nd->poolidx >= 0 && pooll[nd->poolidx]->type == LAY_PT_NREF;
}

// Compares the item under test with every node that can come near it:
// the window is its box widened by d.
static int search(double d)
{
    scanrlx = lr_ilx - d;
    scanrly = lr_ily - d;
    scanrux = lr_iux + d;
    scanruy = lr_iuy + d;
    short wxl, wxu, wyl, wyu;
    l_convmgrid(scanrlx, scanrux, &wxl, &wxu);
    l_convmgrid(scanrly, scanruy, &wyl, &wyu);
    int q = didxon ? idxquery(wxl, wxu, wyl, wyu) : -1;
    int c = q < 0 ? didx.n : q;     // without candidates every node, the last first
    for (int i = 0; i < c; i++) {
        int k = q >= 0 ? didx.cand[i] : didx.n - 1 - i;
        const drc_nbox *b = &didx.box[k];
        if (b->layer >= 0 && lr_ilayer >= 0 && b->layer != lr_ilayer)
            continue;
        if (relonly && !b->relevel)
            continue;
        // most nodes lie apart from the window on x without wrapping
        if (b->lx <= b->ux && wxl <= wxu && (b->ux < wxl || wxu < b->lx))
            continue;
        if (!l_compmgrid(b->lx, b->ux, wxl, wxu) || !l_compmgrid(b->ly, b->uy, wyl, wyu))
            continue;
        lay_figure_node *nd = didx.nodes[k];
        lr_cnode = nd;
        lr_cnodenref = nodenref(nd);
        if (l_scanflist(nd, 0, 0, 0, 0, 1, lr_cmpmac, lr_cmppolycb, lr_cmppathcb, lr_cmptextcb,
                        nodrill, lr_cmplayer, nullptr) < 0)
            return -1;
    }
    return 0;
}

static double max3(double a, double b, double c)
{
    double m = a > b ? a : b;
    return m > c ? m : c;
}

static int setbox(const lay_poly_point *pts, int n)
{
    if (p_polyrange(pts, n) < 0)
        return -1;
    lr_ilx = p_polyxmin;
    lr_ily = p_polyymin;
    lr_iux = p_polyxmax;
    lr_iuy = p_polyymax;
    return 0;
}

static int itemlayer(int layer)
{
    return layer >= 0 || layer == LAY_LAYALL || layer == LAY_LAYINNER;
}

static int itempoly(lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int net, int *slot)
{
    if (rec->ptype != LR_POLYCOPPER && rec->ptype != LR_POLYKEEPOUT && rec->ptype != LR_POLYCONN)
        return 0;
    if (setbox(pts, rec->npoints) < 0)
        return 0;                       // no points: nothing to compare
    lr_ikind = LR_KPOLY;
    lr_itext = 0;
    lr_iptype = rec->ptype;
    lr_ilayer = layer;
    lr_ilevel = slot ? *slot : LAY_NOTSET;
    lr_ipartref = l_getscpartrpidx();
    lr_iwidth = 0;
    lr_ipts = pts;
    lr_ipn = rec->npoints;
    lr_inetdist = lr_netdist(net);
    return search(max3(chktcdist, chkccdist, maxctreerdist));
}

static int itempath(lay_path_rec *rec, lay_poly_point *pts, int layer, int, int *slot)
{
    if (setbox(pts, rec->npoints) < 0)
        return 0;
    lr_ikind = LR_KPATH;
    lr_itext = 0;
    lr_iptype = 0;
    lr_ilayer = layer;
    lr_ilevel = slot ? *slot : LAY_NOTSET;
    lr_ipartref = l_getscpartrpidx();
    lr_iwidth = rec->width;
    lr_ipts = pts;
    lr_ipn = rec->npoints;
    lr_inetdist = lr_netdist(rec->net);
    return search(max3(chkttdist, chktcdist, maxctreerdist) + rec->width / 2);
}

static int itemtext(lay_text_rec *, double x, double y, double angle, int mirror, int layer,
                    double size, const char *text, int)
{
    if (layer >= LAY_DOCLAY0)
        return 0;
    if (lr_textrect(itextpts, x, y, angle, mirror, size, text) != 0)
        return 0;
    setbox(itextpts, 4);
    lr_ikind = LR_KPOLY;
    lr_itext = 1;
    lr_iptype = LR_POLYCOPPER;
    lr_ilayer = layer;
    lr_ilevel = LAY_NOTSET;
    lr_ipartref = l_getscpartrpidx();
    lr_iwidth = 0;
    lr_ipts = itextpts;
    lr_ipn = 4;
    lr_inetdist = 0;
    return search(max3(chktcdist, chkccdist, maxctreerdist));
}

static void drawnew(void)
{
    if (!lr_draw)
        return;
    for (int m = lr_chkerrlist; m != -1 && m != lr_oldhead; m = pooll[m]->next)
        lr_draw(m, LR_DRAW);
}

static int chkelem(lay_figure_node *nd)
{
    lr_oldhead = lr_chkerrlist;
    lr_node = nd;
    lr_nodenref = nodenref(nd);
    int r = l_scanflist(nd, 0, 0, 0, 0, 1, nullptr, itempoly, itempath, itemtext, nodrill,
                        itemlayer, nullptr);
    drawnew();
    return r < 0 ? -1 : 0;
}

// ---------------------------------------------------------------------------
// Mark list and checks.

void lr_initdrc(void)
{
    chkttdist = chktcdist = chkccdist = LR_DEFDIST;
    lr_chkerrlist = -1;
    lr_oldhead = -1;
    lr_node = lr_cnode = nullptr;
    lr_draw = nullptr;
    flatfree();
}

void lr_delallerrmarks(void)
{
    if (lr_chkerrlist != -1)
        pooll[lr_chkerrlist]->refs--;
    lr_chkerrlist = -1;
    l_purgepool();
}

int lr_newdrc(lr_drawcb draw, lr_progcb progress)
{
    int total = 0;
    for (lay_figure_node *nd = figlist; nd; nd = nd->next)
        total++;
    if (draw)
        for (int m = lr_chkerrlist; m != -1; m = pooll[m]->next)
            draw(m, LR_ERASE);
    lr_delallerrmarks();
    if (progress && progress(0, total) != 0)
        return -1;
    lr_draw = draw;
    int r = flatbuild(0) < 0 || idxbuild() < 0 ? -1 : 0;
    int k = 0;
    for (lay_figure_node *nd = figlend; r == 0 && nd; nd = nd->prev) {
        if (chkelem(nd) < 0)
            r = -1;
        else if (progress && progress(++k, total) != 0)
            r = -1;
    }
    idxfree();
    return r;
}

#define UPDIDXMIN 32            // nodes to check from which the update builds
                                // the candidate index

static int relevel(const lay_figure_node *nd)
{
    return (nd->scanflags & (LAY_SF_RECHECK | LAY_SF_CHANGED)) != 0;
}

// The incremental check. Besides the nodes that are new at this step, the
// levels of old nodes may have changed in the connectivity update that
// preceded it (the scan flags it leaves): two of them may now share a level
// (their marks must go) or no longer share one (they may violate now). The
// marks between two such nodes are therefore dropped, and each of them is
// compared again with the others of them; a node whose levels did not change
// keeps its relation to every other node, and so its marks.
int lr_updatedrc(lr_drawcb draw)
{
    if (planclass != 100 && planclass != LAY_PARTCLASS)
        return 0;
    int dropped = 0;
    for (int m = lr_chkerrlist, prev = -1; m != -1;) {
        lay_drc_mark *mk = static_cast<lay_drc_mark *>(pooll[m]->data);
        int next = pooll[m]->next;
        int valid = 1, rel = 0;
        for (int i = 0; i < mk->count; i++) {
            if (!l_cvalfelem(mk->nodes[i]))
                valid = 0;
            rel += relevel(mk->nodes[i]);
        }
        if (valid && rel < mk->count) {
            prev = m;
        } else {
            if (draw)
                draw(m, LR_ERASE);
            if (prev == -1)
                lr_chkerrlist = next;
            else
                pooll[prev]->next = next;
            pooll[m]->next = -1;
            pooll[m]->refs--;
            dropped = 1;
        }
        m = next;
    }
    if (dropped)
        l_purgepool();          // nothing else of the check leaves counts at 0
    lr_draw = draw;
    if (flatbuild(1) < 0)
        return -1;
    if (didx.nfresh >= UPDIDXMIN && idxbuild() < 0)
        return -1;
    int r = 0;
    for (int i = didx.nfresh - 1; i >= 0; i--) {
        relonly = !(didx.fresh[i] & 1);
        int c = chkelem(didx.nodes[didx.fresh[i] / 2]);
        relonly = 0;
        if (c < 0) {
            r = -1;
            break;
        }
    }
    idxfree();
    return r;
}

// ---------------------------------------------------------------------------
// Short circuits and counters.

int lr_shcirelem(const lay_figure_node *nd)
{
    if (!nd->levels || nd->levcnt <= 0)
        return 0;
    for (int i = 0; i < nd->levcnt; i++) {
        int v = nd->levels[i];
        if (v >= 0 && v < levin && levil[v] == -1)
            return 1;
    }
    return 0;
}

void lr_chkflshcir(void)
{
    for (lay_figure_node *nd = figlold; nd; nd = nd->hnext) {
        if (lr_shcirelem(nd))
            nd->flags |= LAY_FL_SHORT;
        else
            nd->flags &= static_cast<unsigned char>(~LAY_FL_SHORT);
    }
}

int lr_getunrcnt(void)
{
    int n = 0;
    for (int i = 0; i < levin; i++)
        n += levil[i] >= 0 || levil[i] == -1;
    return n > ctreen ? n - ctreen : 0;
}

int lr_getshortcnt(void)
{
    int n = 0;
    for (int i = 0; i < levin; i++)
        n += levil[i] == -1;
    return n;
}

int lr_getdviolcnt(void)
{
    int n = 0;
    for (int m = lr_chkerrlist; m != -1; m = pooll[m]->next)
        n++;
    return n;
}

int lr_getpowlayerrcnt(void)
{
    int *stack = nullptr;
    int top = 0, cap = 0, n = 0;
    for (int l = 0; l < LAY_NPOWLAY; l++) {
        if (powsppidx[l] < 0)
            continue;
        top = 0;
        int cur = powsppidx[l];
        for (;;) {
            if (cur >= 0 && pooll[cur]->data) {
                const lay_powsp_node *p = static_cast<const lay_powsp_node *>(pooll[cur]->data);
                n += p->crossing || p->outside;
                if (pooll[cur]->next >= 0) {
                    if (top == cap) {
                        int *ns = static_cast<int *>(
                            m_realloc(stack, (cap + POWSTACKSTEP) * sizeof(int)));
                        if (!ns) {
                            m_free(stack);
                            return -1;
                        }
                        stack = ns;
                        cap += POWSTACKSTEP;
                    }
                    stack[top++] = pooll[cur]->next;
                }
                cur = pooll[cur]->sub;
                continue;
            }
            if (top == 0)
                break;
            cur = stack[--top];
        }
    }
    m_free(stack);
    return n;
}

// Walks the leading outlines and internal references and the named
// references of a layout and marks the netlist part of each named reference
// placed. want 0: the number of parts left unplaced; 1: the number of named
// references whose macro differs from their part's.
static int placewalk(int want)
{
    if (planclass != 100)
        return 0;
    for (int i = 0; i < cpartn; i++)
        cpartl[i]->work = 0;
    int hint = -1, wrong = 0;
    for (lay_figure_node *nd = figlist; nd; nd = nd->next) {
        if (nd->poolidx < 0 || !pooll[nd->poolidx]->data)
            break;
        lay_pool_entry *e = pooll[nd->poolidx];
        if (e->type == LAY_PT_INTREF ||
            (e->type == LAY_PT_POLY &&
             static_cast<lay_poly_rec *>(e->data)->ptype == LAY_POLY_OUTLINE))
            continue;
        if (e->type != LAY_PT_NREF)
            break;
        int p = l_findnextpart(static_cast<lay_named_ref *>(e->data)->name, hint);
        if (p < 0)
            continue;
        hint = p;
        cpartl[p]->work = 1;
        wrong += l_getrefmac(nd->poolidx) != cpartl[p]->macro;
    }
    if (want)
        return wrong;
    int n = 0;
    for (int i = 0; i < cpartn; i++)
        n += cpartl[i]->work == 0;
    return n;
}

int lr_getunplccnt(void)
{
    return placewalk(0);
}

int lr_getwrongmaccnt(void)
{
    return placewalk(1);
}
