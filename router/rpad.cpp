// Pad stacks, their shapes and the via definitions.
//
// A pad stack holds one pad polygon per signal layer (internal units, about
// the pad origin). Every placement of a pad stack is turned into a shape: the
// grid cells round the placement point that lie within the clearance of the
// pads. Two caches keep the distance work to one run per distinct placement:
// shape placements by (pad stack, mode, offset in the cell, rotation, mirror,
// clearance, width), and shapes by checksum and content.
#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "base/memalloc.h"
#include "layout/geometry/polybuf.h"
#include "router/rkern_int.h"

namespace router {

// Builds pad stacks from the caller's pads and turns them into lists of grid cells. r_padstack
// creates a stack, r_stdpad and r_paddef then fill its layers, and r_viastack makes a via
// definition from the finished stack. genshape does the geometry for placements, and its result is
// an index into rv_plcoff whose entry names a shape in rv_shape. Via definitions point into the
// dot lists of these shapes, and rp_closeviadefs puts them in their final order.
int rp_findpadstack(int id)
{
    for (int i = 0; i < rv_pindefn; i++)
        if (rv_pindefl[i].id == id)
            return i;
    return -1;
}

// Closes the polygon buffer and takes the polygon over (internal units);
// `err` is the internal error of an unexpected closing result.
lay_poly_point *rp_takepoly(int *n, int err)
{
    int r = p_termpoly();
    if (r == -1)
        ri_fail(RS_BADPOLY);
    if (r == -2)
        ri_sizeerr();
    if (r != 0)
        ri_interr(err);
    lay_poly_point *p = p_polyl;
    *n = p_polyn;
    // The caller now owns the block. The buffer globals are reset so that the next polygon starts
    // with a block of its own and cannot write into this one.
    p_polyn = 0;
    p_polyl = nullptr;
    maxpoly = 0;
    return p;
}

// Gives the pad stack its polygon on one layer or, for layer -1, on every
// signal layer (one shared polygon). The polygon is released on a refusal.
static void rp_setpad(int ps, int layer, lay_poly_point *poly, int n)
{
    rt_pad_def &d = rv_pindefl[ps];
    int lo = layer < 0 ? 0 : layer, hi = layer < 0 ? rv_siglays - 1 : layer;
    // All layers are checked before one is set, so a refusal leaves the stack as it was. For layer
    // -1 a single occupied layer is enough to refuse.
    for (int l = lo; l <= hi; l++)
        if (d.padn[l] > 0) {
            ru_mc_relblk(poly);
            ri_fail(RS_LAYERTWICE);
        }
    for (int l = lo; l <= hi; l++) {
        d.pad[l] = poly;
        d.padn[l] = n;
    }
    // The flag records that the pad pointers are one and the same block, which matters to code
    // that walks the layers.
    if (layer < 0)
        d.alllayers = 1;
}

// ---------------------------------------------------------------------------
// Shapes

// Signed distance of a point from a pad, 0 inside.
static inline double rp_dist(const pdist_table *t, double x, double y)
{
    double d = p_tabdist(t, x, y);
    return d < 0 ? 0 : d;
}

// Owns the growing dot list until genshape hands it to a shape and clears the pointer; on the
// other ways out the destructor releases it.
struct rp_dots {
    rt_shape_dot *d = nullptr;
    int n = 0, cap = 0;
    ~rp_dots() { ru_mc_relblk(d); }
};

// Orders by distance from the origin cell in steps, so its dots come first. The further keys leave
// no ties between different cells or layers, and equal dot sets therefore end up in the same
// sequence.
static bool rp_dotless(const rt_shape_dot &a, const rt_shape_dot &b)
{
    int ma = abs(a.dx) + abs(a.dy), mb = abs(b.dx) + abs(b.dy);
    if (ma != mb)
        return ma < mb;
    if (a.dx != b.dx)
        return a.dx < b.dx;
    if (a.dy != b.dy)
        return a.dy < b.dy;
    return a.layer < b.layer;
}

// The dots of one pad layer into `out`; 0, or -1 (nothing added) when the
// cells to examine outnumber the cells of a layer of the routing grid: such
// a shape could only be a pad far larger than the board.
static int rp_layerdots(const rt_shape_place &sp, int p, rp_dots &out)
{
    const rt_pad_def &pd = rv_pindefl[sp.padstack];
    const double res = rv_resol;
    const int mode = sp.mode;
    // Mode 0 looks one grid step beyond the clearance, for the reach dots.
    const double clear = sp.clear, r = clear + (mode == 0 ? res : 0);
    lay_poly_point *rot;
    int rr = p_rotmirrpoly(&rot, pd.pad[p], pd.padn[p], sp.rot, sp.mirror >= 0, 0);
    if (rr == -2)
        ri_sizeerr();
    if (rr < 0)
        ri_interr(1127);
    // Frees the polygon just when the rotation made a new one. It is declared before the table
    // guard, so the distance table is released first.
    struct owned {
        lay_poly_point *p;
        ~owned() { m_free(p); }
    } own{rr == 1 ? rot : nullptr};
    if (p_polyrange(rot, pd.padn[p]) != 0)
        ri_interr(1127);
    // The range comes back in globals, which are copied before other polygon calls can overwrite
    // them.
    double xmin = p_polyxmin, ymin = p_polyymin, xmax = p_polyxmax, ymax = p_polyymax;
    pdist_table t;
    int tr = p_tabdinit(&t, rot, pd.padn[p]);
    if (tr == -2)
        ri_sizeerr();
    if (tr != 0)
        ri_interr(1112);
    struct tabguard {
        pdist_table *t;
        ~tabguard() { p_tabdterm(t); }
    } tg{&t};
    int layer = (sp.mirror >= 0 && sp.mirror >= p) ? sp.mirror - p : p;
    int wide = xmax - xmin > ymax - ymin;
    int centre = wide ? (sp.yoff >= res / 2) : (sp.xoff >= res / 2);
    double fi0 = floor((sp.xoff + xmin - r) / res), fi1 = ceil((sp.xoff + xmax + r) / res);
    double fj0 = floor((sp.yoff + ymin - r) / res), fj1 = ceil((sp.yoff + ymax + r) / res);
    // The count is made in doubles, before the conversion to int, because a huge pad could
    // overflow an int.
    if ((fi1 - fi0 + 1) * (fj1 - fj0 + 1) > (double)rv_xsize * rv_ysize)
        return -1;
    int i0 = (int)fi0, i1 = (int)fi1, j0 = (int)fj0, j1 = (int)fj1;
    for (int i = i0; i <= i1; i++)
        for (int j = j0; j <= j1; j++) {
            double qx = i * res - sp.xoff, qy = j * res - sp.yoff;
            double d = rp_dist(&t, qx, qy);
            // The differences across 48 units give the direction to the pad. Well inside the pad
            // all distances are 0, so there is no direction, no flag and no correction.
            double gx = rp_dist(&t, qx - 24, qy) - rp_dist(&t, qx + 24, qy);
            double gy = rp_dist(&t, qx, qy - 24) - rp_dist(&t, qx, qy + 24);
            double nn = sqrt(gx * gx + gy * gy);
            int flags = 0;
            if (nn > 0.01) {
                gx /= nn;
                gy /= nn;
                // In mode 2 slanting directions reach further: nothing is subtracted straight
                // beside the pad, but about 0.41 of a step at 45 degrees, where the two parts sum
                // to 1.414.
                if (mode == 2)
                    d -= (fabs(gx) + fabs(gy) - 1) * res;
                // A cell straight above or below the pad gets both side flags, one straight left
                // or right gets SD_SIDE alone, and a slanting one gets none.
                flags = fabs(gx) <= 0.01 ? SD_SIDE | SD_HSIDE : fabs(gy) <= 0.01 ? SD_SIDE : 0;
            }
            // A cell exactly at the clearance is outside. In mode 0 it may still become a reach
            // dot, but just on the centre line of the longer pad direction.
            if (!(d < clear)) {
                if (mode != 0 || !(d < r) || (wide ? j != centre : i != centre))
                    continue;
                flags = SD_REACH;
            }
            if (out.n >= out.cap) {
                out.cap += 64;
                out.d = static_cast<rt_shape_dot *>(
                    ru_mc_redim(out.d, sizeof(rt_shape_dot) * (size_t)out.cap));
            }
            out.d[out.n++] = {i, j, (uint8_t)layer, (uint8_t)flags};
        }
    return 0;
}

int genshape(int padstack, double xoff, double yoff, double rot, int mirror, double clear,
             double width, int mode, int toobig)
{
    // Looks for an equal placement first. The tolerances are needed because the stored values were
    // rounded to float. The key holds the stack's index and not its polygons.
    for (int k = 0; k < rv_plcoff.n; k++) {
        const rt_shape_place *s = rv_plcoff[k];
        if (s->padstack == padstack && s->mode == mode && fabs(s->xoff - xoff) <= 0.01 &&
            fabs(s->yoff - yoff) <= 0.01 && fabs(s->clear - clear) <= 0.01 &&
            fabs(s->width - width) <= 0.01 && fabs(s->rot - rot) <= 0.0001 &&
            s->mirror == mirror)
            return k;
    }
    rt_shape_place *sp = ru_mc_alcptrlelem(rv_plcoff, 20);
    int plc = rv_plcoff.n - 1;
    *sp = {(float)xoff, (float)yoff, (float)rot, (float)clear, (float)width, mirror, padstack,
           -1, mode};
    rp_dots dots;
    const rt_pad_def &pd = rv_pindefl[padstack];
    for (int p = 0; p < R_MAXLAYERS; p++)
        if (pd.padn[p] > 0 && rp_layerdots(*sp, p, dots) != 0) {
            // The unfinished entry is taken off the list before failing, or a later lookup would
            // find a placement without a shape.
            rv_plcoff.n--;
            ri_fail(toobig);
        }

    // Boxes of all dots and of the core (no reach dots).
    int mindx = 0, mindy = 0, minl = 0, maxdx = 0, maxdy = 0, maxl = 0;
    int cx0 = 0, cy0 = 0, cx1 = -1, cy1 = -1, core = 0;
    for (int k = 0; k < dots.n; k++) {
        const rt_shape_dot &d = dots.d[k];
        if (k == 0) {
            mindx = maxdx = d.dx;
            mindy = maxdy = d.dy;
            minl = maxl = d.layer;
        }
        mindx = std::min<int>(mindx, d.dx), maxdx = std::max<int>(maxdx, d.dx);
        mindy = std::min<int>(mindy, d.dy), maxdy = std::max<int>(maxdy, d.dy);
        minl = std::min<int>(minl, d.layer), maxl = std::max<int>(maxl, d.layer);
        if (d.flags & SD_REACH)
            continue;
        if (!core) {
            cx0 = cx1 = d.dx;
            cy0 = cy1 = d.dy;
            core = 1;
        }
        cx0 = std::min<int>(cx0, d.dx), cx1 = std::max<int>(cx1, d.dx);
        cy0 = std::min<int>(cy0, d.dy), cy1 = std::max<int>(cy1, d.dy);
    }
    // Pad corners: the cells next to the corners of a core of 3 x 3 or more.
    if (mode == 0 && core && cx1 - cx0 >= 2 && cy1 - cy0 >= 2) {
        // The corner zone is at most half the core wide. With rv_subgrid 2 the limit is 3, so a
        // core spanning 0 to 8 has corner columns 0 to 2 and 6 to 8; a span of 0 to 2 gives one
        // column on each side.
        int a = 2 * rv_subgrid - 1;
        int bx = std::min((cx1 - cx0) / 2, a), by = std::min((cy1 - cy0) / 2, a);
        for (int k = 0; k < dots.n; k++) {
            rt_shape_dot &d = dots.d[k];
            if (d.flags & SD_REACH)
                continue;
            int nx = d.dx - cx0 < bx || cx1 - d.dx < bx;
            int ny = d.dy - cy0 < by || cy1 - d.dy < by;
            if (nx && ny)
                d.flags |= SD_CORNER;
        }
    }
    // The comparison below goes dot by dot, so both lists must be in the same order.
    std::sort(dots.d, dots.d + dots.n, rp_dotless);
    // The sum is just a quick filter: on layer 0 the dots (1,2) and (2,0) both give 8. Hence the
    // full comparison after a match.
    int sum = 0;
    for (int k = 0; k < dots.n; k++)
        sum += 2 * dots.d[k].dy + 4 * dots.d[k].dx + dots.d[k].layer;
    for (int k = 0; k < rv_shape.n; k++) {
        const rt_shape *s = rv_shape[k];
        if (s->checksum != sum || s->dotn != dots.n)
            continue;
        int same = 1;
        for (int q = 0; q < dots.n && same; q++) {
            const rt_shape_dot &a = s->dots[q], &b = dots.d[q];
            same = a.dx == b.dx && a.dy == b.dy && a.layer == b.layer && a.flags == b.flags;
        }
        // The new placement refers to the existing shape, and the dots collected here are released
        // on return.
        if (same) {
            sp->shape = k;
            return plc;
        }
    }
    rt_shape *s = ru_mc_alcptrlelem(rv_shape, 5);
    s->checksum = sum;
    s->dotn = dots.n;
    s->dots = dots.n ? static_cast<rt_shape_dot *>(
                           ru_mc_redim(dots.d, sizeof(rt_shape_dot) * (size_t)dots.n))
                     : nullptr;
    // The shape owns the trimmed list now; without this the destructor would release it a second
    // time.
    if (dots.n)
        dots.d = nullptr;
    s->mindx = mindx, s->mindy = mindy, s->minlayer = minl;
    s->maxdx = maxdx, s->maxdy = maxdy, s->maxlayer = maxl;
    sp->shape = rv_shape.n - 1;
    return plc;
}

// ---------------------------------------------------------------------------
// Via definitions

static void rp_viastack(int id)
{
    int ps = rp_findpadstack(id);
    if (ps < 0)
        ri_fail(RS_NOPAD);
    const rt_pad_def &pd = rv_pindefl[ps];
    uint8_t lay[R_MAXLAYERS] = {};
    int cnt = 0;
    for (int l = 0; l < R_MAXLAYERS; l++)
        if (pd.padn[l] > 0) {
            if (p_concavepoly(pd.pad[l], pd.padn[l]) != 0)
                ri_fail(RS_BADVIA);
            lay[l] = 1;
            cnt++;
        }
    if (cnt < 2)
        ri_fail(RS_BADVIA);
    // Compares the layers with each earlier definition. Equal sets are refused, as are sets that
    // overlap in more than one layer while each has layers of its own. Layers 0-1 and 1-2 go
    // together, 0-1 may lie within 0-3, but 0-2 and 1-3 are refused for sharing two layers.
    for (int k = 0; k < rv_viadef.n; k++) {
        const rt_via_def *o = rv_viadef[k];
        int common = 0, own = 0, other = 0;
        for (int l = 0; l < R_MAXLAYERS; l++) {
            common += lay[l] && o->padlay[l];
            own |= lay[l] && !o->padlay[l];
            other |= !lay[l] && o->padlay[l];
        }
        if (!own && !other)
            ri_fail(RS_BADVIA);
        if (own && other && common > 1)
            ri_fail(RS_BADVIA);
    }
    // Two shapes are made from one stack: the cells within the pin clearance of the pads, and in
    // mode 2 those within a grid step less half the standard path width.
    int padplc = genshape(ps, rv_viaxoff, rv_viayoff, 0, -1, rv_minpindist, 0, 1, RS_BADVIA);
    int routeplc = genshape(ps, rv_viaxoff, rv_viayoff, 0, -1, rv_resol - rv_stdpwidth / 2, 0,
                            2, RS_BADVIA);
    const rt_shape *pad = rv_shape[rv_plcoff[padplc]->shape];
    const rt_shape *route = rv_shape[rv_plcoff[routeplc]->shape];
    for (int l = 0; l < R_MAXLAYERS; l++) {
        if (!lay[l])
            continue;
        // On each pad layer the via's own cell must belong to the pad shape, or the definition is
        // refused.
        int hit = 0;
        for (int k = 0; k < pad->dotn && !hit; k++)
            hit = pad->dots[k].dx == 0 && pad->dots[k].dy == 0 && pad->dots[k].layer == l;
        if (!hit)
            ri_fail(RS_BADVIA);
    }
    rt_via_def *v = ru_mc_alcptrlelem(rv_viadef, 10);
    // Without a hole the drill offsets do not count, and the centre is the via offset alone.
    v->cx = (pd.drill > 0 ? pd.drillx : 0) + rv_viaxoff;
    v->cy = (pd.drill > 0 ? pd.drilly : 0) + rv_viayoff;
    v->cdx = rg_nearcell(v->cx);
    v->cdy = rg_nearcell(v->cy);
    for (int l = 0; l < R_MAXLAYERS; l++)
        v->padlay[l] = v->conlay[l] = lay[l];
    // Exactly one shared layer and layers of its own on each side: linked.
    for (int k = 0; k + 1 < rv_viadef.n; k++) {
        rt_via_def *o = rv_viadef[k];
        int common = 0;
        for (int l = 0; l < R_MAXLAYERS; l++)
            common += lay[l] && o->padlay[l];
        if (common != 1)
            continue;
        o->linked = v->linked = 1;
        for (int l = 0; l < R_MAXLAYERS; l++) {
            o->conlay[l] |= lay[l];
            v->conlay[l] |= o->padlay[l];
        }
    }
    v->padstack = ps;
    v->shapeplc = padplc;
    v->padshape = rv_plcoff[padplc]->shape;
    v->routeshape = rv_plcoff[routeplc]->shape;
    // These lists still belong to the shapes, which must outlive the definition and be the ones to
    // release them.
    v->paddots = pad->dots;
    v->paddotn = pad->dotn;
    v->routedots = route->dots;
    v->routedotn = route->dotn;
    v->rmindx = route->mindx, v->rmindy = route->mindy;
    v->rmaxdx = route->maxdx, v->rmaxdy = route->maxdy;
    v->partial = cnt < rv_siglays;
    for (int l = 0; l < R_MAXLAYERS; l++) {
        if (!lay[l])
            continue;
        // The boxes are taken from the pad polygons themselves, about the pad origin, without the
        // via offset.
        p_polyrange(pd.pad[l], pd.padn[l]);
        v->boxxmin[l] = (float)p_polyxmin, v->boxymin[l] = (float)p_polyymin;
        v->boxxmax[l] = (float)p_polyxmax, v->boxymax[l] = (float)p_polyymax;
    }
}

void rp_closeviadefs(void)
{
    ru_mc_trmptrlist(rv_viadef);
    // The via with the most pad dots comes first and becomes the standard one; ties go to the
    // lower stack index. Sorting moves the pointers, so indexes into rv_viadef taken earlier do
    // not hold afterwards.
    std::stable_sort(rv_viadef.l, rv_viadef.l + rv_viadef.n, [](void *a, void *b) {
        const rt_via_def *x = static_cast<rt_via_def *>(a), *y = static_cast<rt_via_def *>(b);
        if (x->paddotn != y->paddotn)
            return x->paddotn > y->paddotn;
        return x->padstack < y->padstack;
    });
    if (rv_viadef.n > 0)
        rv_viadef[0]->standard = 1;
}

} // namespace router

using namespace router;

int r_padstack(int id, double dx, double dy, double drill)
{
    return rk_frame([&] {
        checkseq(3, 1, 2);
        if (id < 0)
            ri_fail(RS_RANGE);
        if (rp_findpadstack(id) >= 0)
            ri_fail(RS_PADTWICE);
        rt_pad_def *d = ru_mc_alclistelem(rv_pindefl, rv_pindefn, rv_pindefcap, 5);
        d->id = id;
        d->drill = -1;
        // A drill of zero or less leaves -1 as the mark for no hole, and the offsets given with it
        // are ignored.
        if (drill * coordintf > 0) {
            d->drill = drill * coordintf;
            d->drillx = dx * coordintf;
            d->drilly = dy * coordintf;
        }
        return 0;
    });
}

int r_stdpad(int id, int layer, int shape, double size)
{
    return rk_frame([&] {
        checkseq(3, 1, 2);
        checkrange(layer, -1, rv_siglays - 1);
        checkrange(shape, 1, 2);
        double s = size * coordintf;
        // Written as a negation so that a size that is not a number is refused too.
        if (!(s > 1e-20))
            ri_fail(RS_RANGE);
        int ps = rp_findpadstack(id);
        if (ps < 0)
            ri_fail(RS_NOPAD);
        int n = shape == 1 ? 4 : 8;
        lay_poly_point *p =
            static_cast<lay_poly_point *>(ru_mc_dim(sizeof(lay_poly_point) * (size_t)n));
        float f = (float)s;
        if (shape == 1) {
            // The size is half the width: the square runs from -f to f in both directions.
            p[0] = {f, f, 0}, p[1] = {-f, f, 0}, p[2] = {-f, -f, 0}, p[3] = {f, -f, 0};
        } else {
            // The factor is the tangent of 22.5 degrees and gives a regular octagon. For size 100
            // the corners lie at 100 and 41.4, and straight and slanting edges are both about 82.8
            // long.
            float t = (float)(s * 0.414213563);
            p[0] = {f, t, 0}, p[1] = {t, f, 0}, p[2] = {-t, f, 0}, p[3] = {-f, t, 0};
            p[4] = {-f, -t, 0}, p[5] = {-t, -f, 0}, p[6] = {t, -f, 0}, p[7] = {f, -t, 0};
        }
        rp_setpad(ps, layer, p, n);
        return 0;
    });
}

int r_paddef(int id, int layer)
{
    return rk_frame([&] {
        checkseq(3, 1, 2);
        checkrange(layer, -1, rv_siglays - 1);
        // The stack is looked up before the polygon is taken over, so after an unknown id no
        // detached block is left. From rp_setpad on the stack owns it.
        int ps = rp_findpadstack(id);
        if (ps < 0)
            ri_fail(RS_NOPAD);
        int n;
        lay_poly_point *p = rp_takepoly(&n, 1116);
        rp_setpad(ps, layer, p, n);
        return 0;
    });
}

// The pads must be complete before this call, since genshape would return the cached shapes for
// the same stack even if a pad were added later.
int r_viastack(int id)
{
    return rk_frame([&] {
        checkseq(4, 1, 2);
        rp_viastack(id);
        return 0;
    });
}
