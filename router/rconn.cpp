// Initial connectivity: before routing, the trees of pins, fixed paths,
// copper areas, split areas and power layers that already touch are merged,
// so that the router knows which pins are connected by existing copper.
//
// Trees: every item of a net carries a tree number; items with equal numbers
// are connected. A tree tied to a plane or to a copper area of a net carries
// the negative number ~t and is anchored. Pins and fixed paths keep an own
// tree and a current tree; a merge renames both.
#include <algorithm>

#include "base/memalloc.h"
#include "layout/geometry/pathcalc.h"
#include "router/rkern_int.h"

namespace router {

// Two scratch polygons (pad outlines of two pins at once).
struct rc_polybuf {
    lay_poly_point *p;
    int cap;
};
static rc_polybuf rc_bufs[2];

// The capacity is zeroed along with the pointer, since rc_padpoly allocates only when the capacity
// is too small; a stale capacity would make it write through a null pointer. After this call the
// next pad test simply allocates again.
void rd_relbufs(void)
{
    for (rc_polybuf &b : rc_bufs) {
        ru_mc_relblk(b.p);
        b = {nullptr, 0};
    }
}

// PK_FREE is compared as a whole value while PK_DELETED is a bit that can accompany other kinds,
// so the two need different tests.
static inline int rc_live(const rt_pin *p)
{
    return p->kind != PK_FREE && !(p->kind & PK_DELETED);
}

// The pin's pad polygon on a signal layer, in matrix coordinates, into
// scratch buffer b: its point count, 0 when the pin has no pad there.
static int rc_padpoly(int pin, int layer, int b, const lay_poly_point **out)
{
    const rt_pin *p = rv_pin[pin];
    const rt_shape_place *plc = rv_plcoff[p->shape];
    if (plc->padstack < 0 || plc->padstack >= rv_pindefn)
        return 0;
    const rt_pad_def &pd = rv_pindefl[plc->padstack];
    for (int i = 0; i < R_MAXLAYERS; i++) {
        if (pd.padn[i] <= 0)
            continue;
        // Mirroring reverses layers 0..mirror and leaves the higher ones alone: with mirror 3,
        // layer 0 becomes 3 and 1 becomes 2, but 5 stays 5. A negative mirror means not mirrored.
        // The pin's layer offset is added only afterwards.
        int lay = (plc->mirror >= 0 && plc->mirror >= i) ? plc->mirror - i : i;
        if (lay + p->layoff != layer)
            continue;
        int n = pd.padn[i];
        rc_polybuf &buf = rc_bufs[b];
        // The buffer only grows and is shared by all calls with the same b, so a returned polygon
        // lasts only until the next call for that slot.
        if (buf.cap < n) {
            buf.p = static_cast<lay_poly_point *>(
                ru_mc_redim(buf.p, sizeof(lay_poly_point) * (size_t)n));
            buf.cap = n;
        }
        lay_poly_point *rot;
        int r = p_rotmirrpoly(&rot, pd.pad[i], n, plc->rot, plc->mirror >= 0, 0);
        if (r < 0)
            ri_sizeerr();
        float dx = (float)ru_gfpx(pin), dy = (float)ru_gfpy(pin);
        // The points are copied and shifted to the pin's position before the rotated polygon is
        // released below; a result of 1 marks it as a block that must be freed here.
        for (int k = 0; k < n; k++)
            buf.p[k] = {rot[k].x + dx, rot[k].y + dy, rot[k].kind};
        if (r == 1)
            m_free(rot);
        *out = buf.p;
        return n;
    }
    return 0;
}

struct rc_pinbox {
    int x0, y0, x1, y1, l0, l1;
};

// The box is widened by one cell on each side, because it only serves to rule out pairs cheaply;
// the exact polygon tests decide afterwards.
static rc_pinbox rc_box(int pin)
{
    const rt_pin *p = rv_pin[pin];
    const rt_shape *s = rv_shape[rv_plcoff[p->shape]->shape];
    return {p->x + s->mindx - 1, p->y + s->mindy - 1, p->x + s->maxdx + 1,
            p->y + s->maxdy + 1, p->layoff + s->minlayer, p->layoff + s->maxlayer};
}

static int rc_overlap(int ax0, int ay0, int ax1, int ay1, int bx0, int by0, int bx1, int by1)
{
    return ax0 <= bx1 && bx0 <= ax1 && ay0 <= by1 && by0 <= ay1;
}

// Result of a polygon test: yes, no, or a fault.
static int rc_test(int r, int err)
{
    // This has to come before the general check, which would otherwise report a size limit as an
    // internal error.
    if (r == -2)
        ri_sizeerr();
    if (r != 0 && r != 1)
        ri_interr(err);
    return r;
}

// ---------------------------------------------------------------------------
// Tree merging

struct rc_item {
    int kind, idx, net, tree, anchored, planeanchor;
};

// Takes a snapshot, so updinitree can still use the old numbers while rc_rename changes the items.
// For pins and fixed paths the own tree is read, not the current one. A power layer has no tree
// number and always counts as anchored.
static rc_item rc_getitem(int kind, int idx)
{
    rc_item it{kind, idx, -1, 0, 0, 0};
    switch (kind) {
    case IT_PIN:
        it.net = rv_pin[idx]->net;
        it.tree = rv_pin[idx]->owntree;
        it.anchored = rv_pin[idx]->anchored;
        break;
    case IT_FIXPATH:
        it.net = rv_lfixp[idx]->net;
        it.tree = rv_lfixp[idx]->owntree;
        it.anchored = rv_lfixp[idx]->anchored;
        break;
    case IT_COPPER:
        it.net = rv_cop[idx]->net;
        it.tree = rv_cop[idx]->tree;
        it.anchored = rv_cop[idx]->anchored;
        it.planeanchor = rv_cop[idx]->planeanchor;
        break;
    case IT_SPLIT:
        it.net = rv_spa[idx]->net;
        it.tree = rv_spa[idx]->tree;
        it.anchored = rv_spa[idx]->anchored;
        break;
    default:
        it.net = rv_plevec[R_NLEVELS + idx];
        it.anchored = 1;
        break;
    }
    return it;
}

// Renames tree `from` to `to` in every item of the net; then, when anchor is
// set, anchors every item of the resulting tree, and fixes the swap records
// of its pins.
static void rc_rename(int net, int from, int to, int anchor)
{
    rt_net_class *c = rv_lec[net];
    for (int i = c->firstpin; i >= 0; i = rv_pin[i]->next) {
        rt_pin *p = rv_pin[i];
        // Pins that are not live keep their old number and are never anchored.
        if (!rc_live(p))
            continue;
        if (p->owntree == from)
            p->owntree = p->tree = to;
        // Pins that carried `to` before the merge pass this test too, so both halves of the joined
        // tree are treated alike.
        if (p->owntree != to)
            continue;
        if (anchor)
            p->anchored = 1;
        // This does not depend on anchor: any merge fixes the swap records of the pins in the
        // joined tree.
        if (p->swap >= 0)
            rv_pgswap[p->swap]->fixed = 1;
    }
    for (int i = c->firstfix; i >= 0; i = rv_lfixp[i]->next) {
        rt_fixed_path *f = rv_lfixp[i];
        if (f->owntree == from)
            f->owntree = f->tree = to;
        if (anchor && f->owntree == to)
            f->anchored = 1;
    }
    for (int i = c->firstcop; i >= 0; i = rv_cop[i]->next) {
        rt_copper_area *a = rv_cop[i];
        if (a->tree == from)
            a->tree = to;
        if (anchor && a->tree == to)
            a->anchored = 1;
    }
    for (int i = c->firstspa; i >= 0; i = rv_spa[i]->next) {
        rt_split_area *a = rv_spa[i];
        if (a->tree == from)
            a->tree = to;
        if (anchor && a->tree == to)
            a->anchored = 1;
    }
}

// Joins the trees of two touching items of one net. Contact with a plane turns a tree t into ~t,
// so 5 becomes -6 and even 0 becomes a negative number, -1. Otherwise one number replaces the
// other, and a negative one survives. A power layer is accepted only as the second item.
void updinitree(int kinda, int idxa, int kindb, int idxb)
{
    if (kinda < IT_PIN || kinda > IT_SPLIT || kindb < IT_PIN || kindb > IT_PLAYER)
        ri_interr(1150);
    rc_item a = rc_getitem(kinda, idxa), b = rc_getitem(kindb, idxb);
    if (kindb != IT_PLAYER && a.net != b.net)
        ri_interr(1151);
    if (a.net < 0)
        ri_interr(1151);
    // A copper area with planeanchor set acts like a power layer: it gives the other tree a
    // negative number instead of sharing its own.
    int bplane = kindb == IT_PLAYER || (kindb == IT_COPPER && b.planeanchor);
    if (kinda == IT_COPPER && a.planeanchor) {
        if (bplane || b.tree < 0)
            return;
        rc_rename(a.net, b.tree, ~b.tree, 1);
        return;
    }
    if (bplane) {
        if (a.tree < 0)
            return;
        rc_rename(a.net, a.tree, ~a.tree, 1);
        return;
    }
    // The joined tree is anchored if either half was, so the flag is worked out before the rename.
    int anchor = a.anchored || b.anchored;
    // Two trees that are both negative are already tied down and keep their separate numbers. If
    // only a is negative, b takes its number; otherwise a takes b's, so with a = 4 and b = -3
    // every 4 becomes -3.
    if (a.tree < 0) {
        if (b.tree < 0)
            return;
        rc_rename(a.net, b.tree, a.tree, anchor);
    } else {
        rc_rename(a.net, a.tree, b.tree, anchor);
    }
}

// ---------------------------------------------------------------------------
// The check

static void powlconpin(int pin)
{
    const rt_pin *p = rv_pin[pin];
    const rt_shape_place *plc = rv_plcoff[p->shape];
    if (plc->padstack < 0 || plc->padstack >= rv_pindefn)
        return;
    const rt_pad_def &pd = rv_pindefl[plc->padstack];
    const rt_net_class *c = rv_lec[p->net];
    // Only a drilled pad or one on all layers reaches the power layers, and the search is
    // worthwhile only if the net has a split area or a power layer.
    if (!(pd.drill > 0 || pd.alllayers) || !(c->firstspa >= 0 || c->powflag))
        return;
    for (int L = 0; L < rv_playern; L++) {
        // A net without split areas only needs to know whether some area covers the pin, so the
        // search may stop at the outermost one. rd_getpowspa walks the containment forest, which
        // must have been built by then.
        int a = rd_getpowspa(ru_gfpx(pin), ru_gfpy(pin), p->x, p->y, L, c->firstspa < 0);
        if (a < 0) {
            // The pin lies outside every split area, so the layer's own net applies there. The
            // layer list holds net numbers, not net class indices, hence the comparison with
            // netnum.
            if (rv_playerl[L] == c->netnum)
                updinitree(IT_PIN, pin, IT_PLAYER, L);
        } else if (rv_spa[a]->net == p->net) {
            updinitree(IT_PIN, pin, IT_SPLIT, a);
        }
    }
}

// 1 when the pads of the two pins meet on a common layer.
static int rc_pinpin(int p, int q)
{
    rc_pinbox a = rc_box(p), b = rc_box(q);
    if (!rc_overlap(a.x0, a.y0, a.x1, a.y1, b.x0, b.y0, b.x1, b.y1) || a.l0 > b.l1 ||
        b.l0 > a.l1)
        return 0;
    for (int l = std::max(a.l0, b.l0); l <= std::min(a.l1, b.l1); l++) {
        const lay_poly_point *pa, *pb;
        // Both outlines are needed at once, so each pin uses its own scratch slot.
        int na = rc_padpoly(p, l, 0, &pa), nb = rc_padpoly(q, l, 1, &pb);
        if (na > 0 && nb > 0 && rc_test(p_crosspoly(pa, na, pb, nb), 1145))
            return 1;
    }
    return 0;
}

// Segments start only at corner points. In corner, arc centre, corner only index 0 is tested, and
// the callee gets the whole point array to find the rest of the arc.
static int rc_pathpoly(const rt_fixed_path *f, const lay_poly_point *poly, int n, int err)
{
    for (int s = 0; s + 1 < f->n; s++)
        if (f->pts[s].kind == P_CORNER &&
            rc_test(pa_crpathpoly(poly, n, f->pts, f->n, s, f->width), err))
            return 1;
    return 0;
}

static void pinconcheck(int pin)
{
    const rt_pin *p = rv_pin[pin];
    int net = p->net;
    if (!rc_live(p) || net < 0)
        return;
    powlconpin(pin);
    const rt_net_class *c = rv_lec[net];
    // Testing only q > pin visits each pair once. The own tree is read afresh for each q, so pins
    // joined by an earlier merge skip the costly polygon test.
    for (int q = c->firstpin; q >= 0; q = rv_pin[q]->next)
        if (q > pin && rc_live(rv_pin[q]) && rv_pin[q]->owntree != p->owntree &&
            rc_pinpin(pin, q))
            updinitree(IT_PIN, pin, IT_PIN, q);
    rc_pinbox box = rc_box(pin);
    for (int f = c->firstfix; f >= 0; f = rv_lfixp[f]->next) {
        const rt_fixed_path *fp = rv_lfixp[f];
        if (fp->owntree == p->owntree ||
            !rc_overlap(box.x0, box.y0, box.x1, box.y1, fp->bx0, fp->by0, fp->bx1, fp->by1))
            continue;
        const lay_poly_point *pad;
        int n = rc_padpoly(pin, fp->layer, 0, &pad);
        if (n > 0 && rc_pathpoly(fp, pad, n, 1146))
            updinitree(IT_PIN, pin, IT_FIXPATH, f);
    }
    for (int a = c->firstcop; a >= 0; a = rv_cop[a]->next) {
        const rt_copper_area *ca = rv_cop[a];
        // A negative layer means the area lies on all layers; then every layer the pin spans is
        // tried until one touches.
        int l0 = ca->layer < 0 ? box.l0 : ca->layer, l1 = ca->layer < 0 ? box.l1 : ca->layer;
        for (int l = l0; l <= l1; l++) {
            const lay_poly_point *pad;
            int n = rc_padpoly(pin, l, 0, &pad);
            // Equal trees are not skipped here, because a touching plane area may still have to
            // turn the pin's tree 3 into -4.
            if (n > 0 && rc_test(p_crosspoly(ca->poly, ca->n, pad, n), 1147)) {
                updinitree(IT_PIN, pin, IT_COPPER, a);
                break;
            }
        }
    }
}

static void lineconcheck(int f)
{
    const rt_fixed_path *fp = rv_lfixp[f];
    if (fp->net < 0)
        return;
    const rt_net_class *c = rv_lec[fp->net];
    for (int g = c->firstfix; g >= 0; g = rv_lfixp[g]->next) {
        const rt_fixed_path *gp = rv_lfixp[g];
        if (g <= f || gp->layer != fp->layer ||
            !rc_overlap(fp->bx0 - 1, fp->by0 - 1, fp->bx1 + 1, fp->by1 + 1, gp->bx0, gp->by0,
                        gp->bx1, gp->by1))
            continue;
        int hit = 0;
        // Both loops stop at the first contact, since one touching pair of segments is enough to
        // merge the paths.
        for (int s = 0; s + 1 < fp->n && !hit; s++)
            for (int t = 0; t + 1 < gp->n && !hit; t++)
                hit = rc_test(pa_crpathpath(fp->pts, fp->n, s, fp->width, gp->pts, gp->n, t,
                                            gp->width),
                              1148);
        if (hit)
            updinitree(IT_FIXPATH, f, IT_FIXPATH, g);
    }
    for (int a = c->firstcop; a >= 0; a = rv_cop[a]->next) {
        const rt_copper_area *ca = rv_cop[a];
        if ((ca->layer < 0 || ca->layer == fp->layer) && rc_pathpoly(fp, ca->poly, ca->n, 1149))
            updinitree(IT_FIXPATH, f, IT_COPPER, a);
    }
}

static void copconcheck(int a)
{
    const rt_copper_area *ca = rv_cop[a];
    if (ca->net < 0)
        return;
    for (int b = rv_lec[ca->net]->firstcop; b >= 0; b = rv_cop[b]->next) {
        const rt_copper_area *cb = rv_cop[b];
        // Areas meet on a common layer, or on any layer if one of them has a negative layer
        // number.
        if (b <= a || !(ca->layer == cb->layer || ca->layer < 0 || cb->layer < 0))
            continue;
        if (rc_test(p_crosspoly(ca->poly, ca->n, cb->poly, cb->n), 1171))
            updinitree(IT_COPPER, a, IT_COPPER, b);
    }
}

// Each pass tests its items against later ones of the same kind and against the kinds of the
// following passes, so no pair is tested twice. Split areas and power layers are reached only
// through pins, so their forest must be ready before this call.
void rd_statconcheck(void)
{
    for (int i = 0; i < rv_pin.n; i++)
        pinconcheck(i);
    for (int i = 0; i < rv_lfixp.n; i++)
        lineconcheck(i);
    for (int i = 0; i < rv_cop.n; i++)
        copconcheck(i);
}

} // namespace router
