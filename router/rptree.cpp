// Object tree of the gridless mode. For every signal layer and each axis a
// priority search tree holds the x or y extents of the board's copper: pins
// and vias, path segments, areas and fixed path segments. A box query asks
// the x tree and the y tree of each layer and keeps the objects both find.
//
// Tree invariants (per node): the node holds the interval with the smallest
// low end of its subtree; every high end in the left subtree is <= every
// high end in the right one; the left subtree is as large as the right one or
// one node larger. Objects with an identical interval share one node: the
// first is the node's own object, the others hang on its chain. The left
// maximum of a node is the largest high end of its left subtree (0 without
// one); a query descends left only when its low end reaches it, and right
// only when its high end reaches the node's low end, so a query costs the
// depth plus the objects found.
//
// Nodes come from a pool of blocks of 200; the blocks with free nodes form a
// list ordered by ascending free count, so that the fullest blocks are used
// first and a block whose nodes are all free is released.
//
// Beside the trees, a coverage table per layer counts for every grid cell the
// tree entries whose box reaches into it, with the sum and the sum of
// squares of their nets (net + 2): where every cell under a box counts no
// entry, or only entries of one net, no object of another net can meet the
// box, and the foreign-copper check needs no tree walk. (Equal sum and sum
// of squares to those of n equal values means n equal values.)
#include <math.h>
#include <string.h>

#include <algorithm>

#include "layout/geometry/pathcalc.h"
#include "router/rkern_int.h"

namespace router {

rt_range_node *rv_ptroot[2 * R_MAXLAYERS];
rt_ptobj *rv_gselroot[R_MAXLAYERS];
int rv_gseln[R_MAXLAYERS];
static int gselcap[R_MAXLAYERS];

// ---------------------------------------------------------------------------
// Node pool

#define RS_BLKNODES 200
struct rs_block {
    rt_range_node nodes[RS_BLKNODES];
    rt_range_node *free;
    int freecnt;
    int prev, next;         // list of blocks with free nodes
};
static rs_block **rv_smeml;
int rv_smemn;
static int smemcap;
static int rv_smemfreeidx = -1;

static void sm_unlist(int b)
{
    rs_block *k = rv_smeml[b];
    if (k->prev >= 0)
        rv_smeml[k->prev]->next = k->next;
    else
        rv_smemfreeidx = k->next;
    if (k->next >= 0)
        rv_smeml[k->next]->prev = k->prev;
    k->prev = k->next = -1;
}

// Puts block b into the free list at the place of its free count.
static void sm_list(int b)
{
    rs_block *k = rv_smeml[b];
    int prev = -1, at = rv_smemfreeidx;
    while (at >= 0 && rv_smeml[at]->freecnt < k->freecnt) {
        prev = at;
        at = rv_smeml[at]->next;
    }
    k->prev = prev;
    k->next = at;
    if (prev >= 0)
        rv_smeml[prev]->next = b;
    else
        rv_smemfreeidx = b;
    if (at >= 0)
        rv_smeml[at]->prev = b;
}

static rt_range_node *allocsmemblk(void)
{
    if (rv_smemfreeidx < 0) {
        int b = 0;
        while (b < rv_smemn && rv_smeml[b])
            b++;
        if (b == rv_smemn) {
            if (rv_smemn == smemcap) {
                rv_smeml = static_cast<rs_block **>(
                    ru_mc_redim(rv_smeml, sizeof(rs_block *) * (size_t)(smemcap + 100)));
                for (int i = smemcap; i < smemcap + 100; i++)
                    rv_smeml[i] = nullptr;
                smemcap += 100;
            }
            rv_smemn++;
        }
        rs_block *k = static_cast<rs_block *>(ru_mc_dim(sizeof(rs_block)));
        memset(static_cast<void *>(k), 0, sizeof(rs_block));
        for (int i = 0; i < RS_BLKNODES; i++) {
            k->nodes[i].blk = b;
            k->nodes[i].chain = i + 1 < RS_BLKNODES ? &k->nodes[i + 1] : nullptr;
        }
        k->free = &k->nodes[0];
        k->freecnt = RS_BLKNODES;
        k->prev = k->next = -1;
        rv_smeml[b] = k;
        sm_list(b);
    }
    int b = rv_smemfreeidx;
    rs_block *k = rv_smeml[b];
    rt_range_node *n = k->free;
    if (!n)
        ri_interr(1207);
    k->free = n->chain;
    k->freecnt--;
    sm_unlist(b);
    if (k->freecnt > 0)
        sm_list(b);
    int blk = n->blk;
    *n = rt_range_node{};
    n->blk = blk;
    n->inuse = 1;
    return n;
}

static void freesmemblk(rt_range_node *n)
{
    int b = n->blk;
    if (b < 0 || b >= rv_smemn || !rv_smeml[b] || !n->inuse)
        ri_interr(1206);
    rs_block *k = rv_smeml[b];
    n->inuse = 0;
    n->chain = k->free;
    k->free = n;
    int listed = k->freecnt > 0;
    k->freecnt++;
    if (listed)
        sm_unlist(b);
    if (k->freecnt < RS_BLKNODES) {
        sm_list(b);
        return;
    }
    ru_mc_relblk(k);
    rv_smeml[b] = nullptr;
    for (int i = 0; i < rv_smemn; i++)
        if (rv_smeml[i])
            return;
    ru_mc_relblk(rv_smeml);
    rv_smeml = nullptr;
    rv_smemn = smemcap = 0;
}

// ---------------------------------------------------------------------------
// Extents of the objects

// One box per layer; a layer whose box has x lo == x hi has no extent.
struct rs_boxes {
    float b[R_MAXLAYERS][4];    // x lo, y lo, x hi, y hi
    int net;
};

static void rs_setbox(rs_boxes &bx, int l, double x0, double y0, double x1, double y1, int err)
{
    if (l < 0 || l >= rv_siglays)
        ri_interr(err);
    bx.b[l][0] = (float)x0, bx.b[l][1] = (float)y0;
    bx.b[l][2] = (float)x1, bx.b[l][3] = (float)y1;
}

static void getpinrng(int pin, rs_boxes &bx)
{
    if (pin < 0 || pin >= rv_pin.n || rv_pin[pin]->kind == PK_FREE)
        ri_interr(1196);
    const rt_pin *p = rv_pin[pin];
    const rt_shape_place *sp = rv_plcoff[p->shape];
    rt_pad_def &pd = rv_pindefl[sp->padstack];
    double cx = ru_gfpx(pin), cy = ru_gfpy(pin);
    bx.net = p->net;
    for (int l = 0; l < R_MAXLAYERS; l++) {
        if (pd.padn[l] <= 0)
            continue;
        lay_poly_point *rot;
        int r = p_rotmirrpoly(&rot, pd.pad[l], pd.padn[l], sp->rot, sp->mirror >= 0, 0);
        if (r < 0)
            ri_sizeerr();
        p_polyrange(rot, pd.padn[l]);
        if (r == 1)
            ru_mc_relblk(rot);
        double x0 = p_polyxmin + cx, y0 = p_polyymin + cy;
        double x1 = p_polyxmax + cx, y1 = p_polyymax + cy;
        if (pd.alllayers) {
            for (int k = 0; k < rv_siglays; k++)
                rs_setbox(bx, k, x0, y0, x1, y1, 1196);
            return;
        }
        int layer = (sp->mirror >= 0 && sp->mirror >= l) ? sp->mirror - l : l;
        rs_setbox(bx, layer + p->layoff, x0, y0, x1, y1, 1196);
    }
}

// Box of segment idx of a point list with the width: an arc segment when
// the next point is an arc point, else the straight segment widened.
static void rs_segbox(rs_boxes &bx, int layer, double w, double x0, double y0, double x1,
                      double y1, int err)
{
    double h = w / 2;
    rs_setbox(bx, layer, std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h,
              std::max(y0, y1) + h, err);
}

static void rs_arcbox(rs_boxes &bx, int layer, double w, double sx, double sy, double cx,
                      double cy, double ex, double ey, int cw, int err)
{
    lay_poly_point *band;
    int bn = 0;
    pa_widearcpoly(sx, sy, ex, ey, cx, cy, cw, w, &band, &bn);
    if (bn < 3) {
        rs_segbox(bx, layer, w, sx, sy, ex, ey, err);
        return;
    }
    p_polyrange(band, bn);
    rs_setbox(bx, layer, p_polyxmin, p_polyymin, p_polyxmax, p_polyymax, err);
}

static void getpathrng(int path, int row, rs_boxes &bx)
{
    if (path < 0 || path >= rv_lpathl.n || rv_lpathl[path]->state == PS_FREE)
        ri_interr(1199);
    const rt_path *p = rv_lpathl[path];
    if (row < 0 || row >= p->tptn)
        ri_interr(1200);
    bx.net = p->net;
    const rt_trace_point &t = p->tpts[row];
    if ((t.flags & 112) == 64) {
        getpinrng(t.pin, bx);
        bx.net = p->net;
        return;
    }
    // The last point, a point inside an arc and the end of a piece start
    // no segment.
    if (row == p->tptn - 1 || (t.flags & 15) != 0 || (t.flags & 32))
        return;
    const rt_trace_point &u = p->tpts[row + 1];
    if ((u.flags & 112) == 64 || (u.flags & 16))
        return;
    if ((u.flags & 15) == 1 || (u.flags & 15) == 2) {
        if (row + 2 >= p->tptn)
            ri_interr(1202);
        const rt_trace_point &e = p->tpts[row + 2];
        rs_arcbox(bx, t.pin, p->width, t.x, t.y, u.x, u.y, e.x, e.y, (u.flags & 15) == 2, 1201);
        return;
    }
    rs_segbox(bx, t.pin, p->width, t.x, t.y, u.x, u.y, 1201);
}

static void getarearng(int area, rs_boxes &bx)
{
    if (area < 0 || area >= rv_areap.n)
        ri_interr(1197);
    const rt_area_poly *a = rv_areap[area];
    bx.net = a->cop >= 0 ? rv_cop[a->cop]->net : -1;
    // Outlines and split areas (polygons of power layers) lie on no signal
    // layer.
    if (a->kind == 2 || a->kind == 4 || a->n <= 0)
        return;
    if (a->layer < -1 || a->layer >= rv_siglays)
        ri_interr(1197);
    p_polyrange(a->poly, a->n);
    for (int l = 0; l < rv_siglays; l++)
        if (a->layer < 0 || a->layer == l)
            rs_setbox(bx, l, p_polyxmin, p_polyymin, p_polyxmax, p_polyymax, 1197);
}

static void getfixpathrng(int fp, int row, rs_boxes &bx)
{
    if (fp < 0 || fp >= rv_lfixp.n)
        ri_interr(1198);
    const rt_fixed_path *f = rv_lfixp[fp];
    if (row < 0 || row >= f->n)
        ri_interr(1203);
    bx.net = f->net;
    const lay_poly_point *q = f->pts;
    if (row == f->n - 1 || q[row].kind != P_CORNER)
        return;
    if (q[row + 1].kind != P_CORNER) {
        if (row + 2 >= f->n)
            ri_interr(1202);
        rs_arcbox(bx, f->layer, f->width, q[row].x, q[row].y, q[row + 1].x, q[row + 1].y,
                  q[row + 2].x, q[row + 2].y, q[row + 1].kind == P_CW, 1196);
        return;
    }
    rs_segbox(bx, f->layer, f->width, q[row].x, q[row].y, q[row + 1].x, q[row + 1].y, 1196);
}

static void getviadefrng(int vd, rs_boxes &bx)
{
    if (vd < 0 || vd >= rv_viadef.n)
        ri_interr(1208);
    const rt_via_def *v = rv_viadef[vd];
    bx.net = -1;
    for (int l = 0; l < rv_siglays; l++)
        if (v->boxxmin[l] != v->boxxmax[l])
            rs_setbox(bx, l, v->boxxmin[l], v->boxymin[l], v->boxxmax[l], v->boxymax[l], 1196);
}

static void getglobjrng(int kind, int index, int row, rs_boxes &bx)
{
    memset(&bx, 0, sizeof bx);
    bx.net = -1;
    switch (kind) {
    case GO_PIN:
        getpinrng(index, bx);
        break;
    case GO_PATH:
        getpathrng(index, row, bx);
        break;
    case GO_AREA:
        getarearng(index, bx);
        break;
    case GO_FIXPATH:
        getfixpathrng(index, row, bx);
        break;
    case GO_VIADEF:
        getviadefrng(index, bx);
        break;
    default:
        ri_interr(1204);
    }
}

static inline int rs_hasbox(const rs_boxes &bx, int l)
{
    return bx.b[l][0] != bx.b[l][2];
}

// ---------------------------------------------------------------------------
// Trees

// An interval with its objects: the node's own object and its chain.
struct rs_ent {
    float lo, hi;
    rt_ptobj obj;
    rt_range_node *chain;
};

static inline int rs_size(const rt_range_node *t)
{
    return t ? t->size : 0;
}

static inline rs_ent rs_take(const rt_range_node *t)
{
    return {t->lo, t->hi, t->obj, t->chain};
}

static inline void rs_put(rt_range_node *t, const rs_ent &e)
{
    t->lo = e.lo, t->hi = e.hi, t->obj = e.obj, t->chain = e.chain;
}

static inline int rs_sameobj(const rt_ptobj &a, const rt_ptobj &b)
{
    return a.kind == b.kind && a.index == b.index && a.row == b.row;
}

// Largest and smallest high end of a subtree (getminval), kept in every
// node: the smallest lies on the left spine and the largest on the right
// one, so they follow from the children's in constant time.
static inline float rs_maxhi(const rt_range_node *t)
{
    return t->maxhi;
}

static inline float getminval(const rt_range_node *t)
{
    return t->minhi;
}

// A node's left maximum and its subtree's high ends, from its own interval
// and its children's (after any change of either).
static inline void setmaxsv(rt_range_node *t)
{
    float mn = t->hi, mx = t->hi;
    if (t->left)
        mn = std::min(mn, t->left->minhi), mx = std::max(mx, t->left->maxhi);
    if (t->right)
        mn = std::min(mn, t->right->minhi), mx = std::max(mx, t->right->maxhi);
    t->minhi = mn, t->maxhi = mx;
    t->lmax = t->left ? t->left->maxhi : 0;
}

static void addptelem(rt_range_node *&t, rs_ent e);
static rs_ent delrminptelem(rt_range_node *&t);
static rs_ent dellmaxptelem(rt_range_node *&t);

// Rebalancing after a subtree lost a node.
static void chkbalptelem(rt_range_node *t)
{
    for (;;) {
        int l = rs_size(t->left), r = rs_size(t->right);
        if (l < r)
            addptelem(t->left, delrminptelem(t->right));
        else if (l > r + 1)
            addptelem(t->right, dellmaxptelem(t->left));
        else
            break;
    }
    setmaxsv(t);
}

// Fills the vacated node t from its children: the child with the smaller
// low end (left on ties) moves up, recursively; a leaf returns to the pool.
static void liftelem(rt_range_node *&t)
{
    if (!t->left && !t->right) {
        freesmemblk(t);
        t = nullptr;
        return;
    }
    t->size--;
    rt_range_node *&c = !t->right || (t->left && t->left->lo <= t->right->lo) ? t->left : t->right;
    rs_put(t, rs_take(c));
    liftelem(c);
    chkbalptelem(t);
}

// Takes the interval with the smallest high end out of a subtree (the
// right subtree's boundary object that moves left).
static rs_ent delrminptelem(rt_range_node *&t)
{
    rt_range_node *&c = t->left ? t->left : t->right;
    if (c && getminval(c) < t->hi) {
        rs_ent e = delrminptelem(c);
        t->size--;
        chkbalptelem(t);
        return e;
    }
    rs_ent e = rs_take(t);
    liftelem(t);
    return e;
}

// Takes the interval with the largest high end out of a subtree (the left
// subtree's boundary object that moves right).
static rs_ent dellmaxptelem(rt_range_node *&t)
{
    rt_range_node *&c = t->right ? t->right : t->left;
    if (c && rs_maxhi(c) > t->hi) {
        rs_ent e = dellmaxptelem(c);
        t->size--;
        chkbalptelem(t);
        return e;
    }
    rs_ent e = rs_take(t);
    liftelem(t);
    return e;
}

// Inserts an interval with its objects: the smaller low end stays at each
// node and the displaced interval goes down the smaller side; when its high
// end does not fit that side, the boundary interval of the other side moves
// across in its place.
static void addptelem(rt_range_node *&t, rs_ent e)
{
    if (!t) {
        t = allocsmemblk();
        rs_put(t, e);
        t->size = 1;
        setmaxsv(t);
        return;
    }
    t->size++;
    if (e.lo < t->lo) {
        rs_ent k = rs_take(t);
        rs_put(t, e);
        e = k;
    }
    if (rs_size(t->left) <= rs_size(t->right)) {
        if (t->right && e.hi > getminval(t->right)) {
            rs_ent y = delrminptelem(t->right);
            addptelem(t->right, e);
            e = y;
        }
        addptelem(t->left, e);
    } else {
        if (t->left && e.hi < t->lmax) {
            rs_ent y = dellmaxptelem(t->left);
            addptelem(t->left, e);
            e = y;
        }
        addptelem(t->right, e);
    }
    setmaxsv(t);
}

// The node holding exactly the interval, or null.
static rt_range_node *rs_find(rt_range_node *t, float lo, float hi)
{
    if (!t || t->lo > lo)
        return nullptr;
    if (t->lo == lo && t->hi == hi)
        return t;
    rt_range_node *r = nullptr;
    if (t->left && hi <= t->lmax)
        r = rs_find(t->left, lo, hi);
    if (!r && t->right && (!t->left || hi >= t->lmax))
        r = rs_find(t->right, lo, hi);
    return r;
}

// An identical interval: chains the object, or updates its net when it is
// chained already. 1 when the interval was there.
static int chkaddptelem(rt_range_node *t, float lo, float hi, const rt_ptobj &o)
{
    rt_range_node *n = rs_find(t, lo, hi);
    if (!n)
        return 0;
    if (rs_sameobj(n->obj, o)) {
        n->obj = o;
        return 1;
    }
    for (rt_range_node *c = n->chain; c; c = c->chain)
        if (rs_sameobj(c->obj, o)) {
            c->obj = o;
            return 1;
        }
    rt_range_node *c = allocsmemblk();
    c->lo = lo, c->hi = hi;
    c->obj = o;
    c->chain = n->chain;
    n->chain = c;
    return 1;
}

// Removes the object from the chain of node t: 1 done, 0 not there. When it
// is the node's own object the next chained one takes its place.
static int chkdelptelem(rt_range_node *t, const rt_ptobj &o)
{
    if (rs_sameobj(t->obj, o)) {
        rt_range_node *c = t->chain;
        t->obj = c->obj;
        t->chain = c->chain;
        freesmemblk(c);
        return 1;
    }
    for (rt_range_node **l = &t->chain; *l; l = &(*l)->chain)
        if (rs_sameobj((*l)->obj, o)) {
            rt_range_node *c = *l;
            *l = c->chain;
            freesmemblk(c);
            return 1;
        }
    return 0;
}

// Removes the object with the interval: 0 not found, 1 taken off a chain,
// 2 the node left the tree.
static int delptelem(rt_range_node *&t, float lo, float hi, const rt_ptobj &o)
{
    if (!t || t->lo > lo)
        return 0;
    if (t->lo == lo && t->hi == hi) {
        if (t->chain)
            return chkdelptelem(t, o);
        if (!rs_sameobj(t->obj, o))
            return 0;
        liftelem(t);
        return 2;
    }
    int r = 0;
    if (t->left && hi <= t->lmax)
        r = delptelem(t->left, lo, hi, o);
    if (!r && t->right && (!t->left || hi >= t->lmax))
        r = delptelem(t->right, lo, hi, o);
    if (r == 2) {
        t->size--;
        chkbalptelem(t);
    }
    return r;
}

// ---------------------------------------------------------------------------
// Coverage table

struct rs_cover {
    int32_t n;          // entries
    int32_t sum;        // of net + 2
    int64_t sq;         // of (net + 2)^2
};
static rs_cover *rs_cov[R_MAXLAYERS];

// The cell of a coordinate, clamped to the grid (an entry or a box outside
// the grid counts at its edge, which keeps every meeting of two boxes).
static inline int rs_covcell(double v, int size)
{
    double c = floor(v / rv_resol + 0.5);
    return c < 0 ? 0 : c > size - 1 ? size - 1 : (int)c;
}

// Adds (sign 1) or takes away (-1) an entry of box x0..x1, y0..y1.
static void rs_covadd(int layer, double x0, double x1, double y0, double y1, int net, int sign)
{
    if (!rs_cov[layer]) {
        size_t cells = (size_t)rv_xsize * (size_t)rv_ysize;
        rs_cov[layer] = static_cast<rs_cover *>(ru_mc_dim(sizeof(rs_cover) * cells));
        memset(static_cast<void *>(rs_cov[layer]), 0, sizeof(rs_cover) * cells);
    }
    int i0 = rs_covcell(x0, rv_xsize), i1 = rs_covcell(x1, rv_xsize);
    int j0 = rs_covcell(y0, rv_ysize), j1 = rs_covcell(y1, rv_ysize);
    int64_t v = net + 2;
    for (int i = i0; i <= i1; i++) {
        rs_cover *c = rs_cov[layer] + (size_t)i * (size_t)rv_ysize;
        for (int j = j0; j <= j1; j++) {
            c[j].n += sign;
            c[j].sum += sign * (int32_t)v;
            c[j].sq += sign * v * v;
        }
    }
}

// 1 when some cell under the box counts an entry of another net than `net`
// (every entry counts as foreign for a caller without a net).
static int rs_covforeign(int layer, double x0, double x1, double y0, double y1, int net)
{
    if (!rs_cov[layer])
        return 0;
    int i0 = rs_covcell(x0, rv_xsize), i1 = rs_covcell(x1, rv_xsize);
    int j0 = rs_covcell(y0, rv_ysize), j1 = rs_covcell(y1, rv_ysize);
    int64_t v = net + 2;
    for (int i = i0; i <= i1; i++) {
        const rs_cover *c = rs_cov[layer] + (size_t)i * (size_t)rv_ysize;
        for (int j = j0; j <= j1; j++)
            if (c[j].n && (net < 0 || c[j].sum != c[j].n * v || c[j].sq != c[j].n * v * v))
                return 1;
    }
    return 0;
}

// The net stored with the object in the node of the identical interval, or
// -3 when the object is not there.
static int rs_storednet(const rt_range_node *t, float lo, float hi, const rt_ptobj &o)
{
    const rt_range_node *n = rs_find(const_cast<rt_range_node *>(t), lo, hi);
    for (const rt_range_node *c = n; c; c = c == n ? n->chain : c->chain)
        if (rs_sameobj(c->obj, o))
            return c->obj.net;
    return -3;
}

// ---------------------------------------------------------------------------
// Queries

// Matches of one tree query, grown 100 at a time.
static rt_ptobj *qryl;
static int qryn, qrycap;

// Collects the objects of the tree whose interval meets [qlo, qhi].
static void qryptrange(const rt_range_node *t, double qlo, double qhi)
{
    if (!t || qhi < t->lo)
        return;
    if (qlo <= t->hi)
        for (const rt_range_node *c = t; c; c = c == t ? t->chain : c->chain)
            *ru_mc_alclistelem(qryl, qryn, qrycap, 100) = c->obj;
    if (t->left && qlo <= t->lmax)
        qryptrange(t->left, qlo, qhi);
    qryptrange(t->right, qlo, qhi);
}

static inline bool rs_less(const rt_ptobj &a, const rt_ptobj &b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind;
    if (a.index != b.index)
        return a.index < b.index;
    return a.row < b.row;
}

// Orders the matches by (kind, index, row) and drops duplicates.
static void rs_sortqry(void)
{
    auto less = [](const rt_ptobj &a, const rt_ptobj &b) { return rs_less(a, b); };
    std::make_heap(qryl, qryl + qryn, less);
    std::sort_heap(qryl, qryl + qryn, less);
    int k = 0;
    for (int i = 0; i < qryn; i++)
        if (k == 0 || !rs_sameobj(qryl[k - 1], qryl[i]))
            qryl[k++] = qryl[i];
    qryn = k;
}

// Keeps in the layer's selection the entries that the sorted matches hold
// too.
static void mergecursellist(int layer)
{
    rt_ptobj *s = rv_gselroot[layer];
    int n = rv_gseln[layer], k = 0, j = 0;
    for (int i = 0; i < n; i++) {
        while (j < qryn && rs_less(qryl[j], s[i]))
            j++;
        if (j < qryn && rs_sameobj(qryl[j], s[i]))
            s[k++] = s[i];
    }
    rv_gseln[layer] = k;
}

void rs_freeptqrylist(void)
{
    for (int l = 0; l < R_MAXLAYERS; l++)
        ru_mc_rellist(rv_gselroot[l], rv_gseln[l], gselcap[l]);
}

void rs_qryptglobj(int kind, int index, int row, double dist, double dx, double dy)
{
    rs_freeptqrylist();
    rs_boxes bx;
    getglobjrng(kind, index, row, bx);
    for (int l = 0; l < rv_siglays; l++) {
        if (!rs_hasbox(bx, l))
            continue;
        qryn = 0;
        qryptrange(rv_ptroot[2 * l], bx.b[l][0] - dist + dx, bx.b[l][2] + dist + dx);
        if (qryn == 0)
            continue;
        rs_sortqry();
        for (int i = 0; i < qryn; i++)
            *ru_mc_alclistelem(rv_gselroot[l], rv_gseln[l], gselcap[l], 100) = qryl[i];
        qryn = 0;
        qryptrange(rv_ptroot[2 * l + 1], bx.b[l][1] - dist + dy, bx.b[l][3] + dist + dy);
        rs_sortqry();
        mergecursellist(l);
    }
    qryn = 0;
}

// 1 when the x tree holds an object of another net (or of none) whose x
// interval meets [qlo, qhi] and whose y extent meets [ylo, yhi].
static int crchkrange(const rt_range_node *t, double qlo, double qhi, double ylo, double yhi,
                      int net)
{
    if (!t || qhi < t->lo)
        return 0;
    if (qlo <= t->hi)
        for (const rt_range_node *c = t; c; c = c == t ? t->chain : c->chain)
            if ((c->obj.net != net || c->obj.net < 0) && c->obj.olo <= yhi && c->obj.ohi >= ylo)
                return 1;
    if (t->left && qlo <= t->lmax && crchkrange(t->left, qlo, qhi, ylo, yhi, net))
        return 1;
    return crchkrange(t->right, qlo, qhi, ylo, yhi, net);
}

int rs_globjcrchk(int kind, int index, int row, double dist, double dx, double dy, int net)
{
    // The query of rs_qryptglobj, answered from one tree per layer: each
    // object there carries its extent on the other axis, and the first
    // object of another net ends the search. On a layer that prefers
    // horizontal runs the y tree is asked (its long segments lie along x,
    // where a slab of the x tree would meet them all), else the x tree.
    rs_freeptqrylist();
    rs_boxes bx;
    getglobjrng(kind, index, row, bx);
    for (int l = 0; l < rv_siglays; l++) {
        if (!rs_hasbox(bx, l))
            continue;
        double x0 = bx.b[l][0] - dist + dx, x1 = bx.b[l][2] + dist + dx;
        double y0 = bx.b[l][1] - dist + dy, y1 = bx.b[l][3] + dist + dy;
        if (!rs_covforeign(l, x0, x1, y0, y1, net))
            continue;
        int hit = (rv_layat[l] & 3) == 1 ? crchkrange(rv_ptroot[2 * l + 1], y0, y1, x0, x1, net)
                                        : crchkrange(rv_ptroot[2 * l], x0, x1, y0, y1, net);
        if (hit)
            return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Insertion and removal of objects

unsigned rs_treegen;

void rs_insptglobj(int kind, int index, int row)
{
    if (kind == GO_VIADEF)
        ri_interr(1204);
    rs_treegen++;
    rs_boxes bx;
    getglobjrng(kind, index, row, bx);
    rt_ptobj o = {kind, index, row, bx.net, 0, 0};
    for (int l = 0; l < rv_siglays; l++) {
        if (!rs_hasbox(bx, l))
            continue;
        // The coverage follows the entries of the x tree.
        int old = rs_storednet(rv_ptroot[2 * l], bx.b[l][0], bx.b[l][2], o);
        if (old != o.net) {
            if (old != -3)
                rs_covadd(l, bx.b[l][0], bx.b[l][2], bx.b[l][1], bx.b[l][3], old, -1);
            rs_covadd(l, bx.b[l][0], bx.b[l][2], bx.b[l][1], bx.b[l][3], o.net, 1);
        }
        for (int a = 0; a < 2; a++) {
            rt_range_node *&root = rv_ptroot[2 * l + a];
            float lo = bx.b[l][a], hi = bx.b[l][a + 2];
            o.olo = bx.b[l][1 - a], o.ohi = bx.b[l][3 - a];
            if (!chkaddptelem(root, lo, hi, o))
                addptelem(root, {lo, hi, o, nullptr});
        }
    }
}

int rs_remptglobj(int kind, int index, int row)
{
    rs_treegen++;
    rs_boxes bx;
    getglobjrng(kind, index, row, bx);
    rt_ptobj o = {kind, index, row, bx.net, 0, 0};
    int found = 0;
    for (int l = 0; l < rv_siglays; l++) {
        if (!rs_hasbox(bx, l))
            continue;
        int old = rs_storednet(rv_ptroot[2 * l], bx.b[l][0], bx.b[l][2], o);
        int fx = delptelem(rv_ptroot[2 * l], bx.b[l][0], bx.b[l][2], o) != 0;
        if (fx)
            rs_covadd(l, bx.b[l][0], bx.b[l][2], bx.b[l][1], bx.b[l][3], old, -1);
        int fy = delptelem(rv_ptroot[2 * l + 1], bx.b[l][1], bx.b[l][3], o) != 0;
        if (fx != fy)
            ri_interr(1205);
        found |= fx;
    }
    return found ? 0 : -1;
}

void rs_freeptree(void)
{
    rs_treegen++;
    // Every node lives in a pool block: releasing the blocks frees all.
    for (rt_range_node *&t : rv_ptroot)
        t = nullptr;
    for (int i = 0; i < rv_smemn; i++)
        ru_mc_relblk(rv_smeml[i]);
    ru_mc_relblk(rv_smeml);
    rv_smeml = nullptr;
    rv_smemn = smemcap = 0;
    rv_smemfreeidx = -1;
    rs_freeptqrylist();
    ru_mc_rellist(qryl, qryn, qrycap);
    for (rs_cover *&c : rs_cov) {
        ru_mc_relblk(c);
        c = nullptr;
    }
}

} // namespace router
