// Fixed copper in the matrix: polygons (keep-out areas, junction copper,
// copper areas, the board border) and fixed path segments rasterised into
// cell codes; the containment forest of the split power areas of each power
// layer; and the initial connectivity that merges the trees of pins, fixed
// paths, copper areas and planes that touch.
//
// Polygons are covered hierarchically in blocks of 20, 5 and 1 cells; a
// block is decided as a whole when the signed distance at its centre, give
// or take its half diagonal, settles every cell in it, so the result is the
// same as testing every cell on its own.
#include <math.h>

#include <algorithm>

#include "layout/geometry/pathcalc.h"
#include "router/rkern_int.h"

namespace router {

static const int sqrstab[3] = {20, 5, 1};

// ---------------------------------------------------------------------------
// Marking

void markfixpath(int x0, int y0, int x1, int y1, int layer)
{
    for (int x = x0; x <= x1; x++)
        for (int y = y0; y <= y1; y++) {
            unsigned c = ru_getlmat(x, y, layer);
            if (c == RC_FIXPATH)
                ru_psetlmat(x, y, layer, RC_SHARED);
            else if (!((c >= RC_AREA && c < RC_WAVE) || (c >= RC_PAD && c <= RC_SHARED)))
                ru_psetlmat(x, y, layer, RC_FIXPATH);
        }
}

// Marks the box on layers l0..l1 for a polygon of the kind.
static void setplcarea(int x0, int y0, int x1, int y1, int l0, int l1, int kind, int value,
                       int err)
{
    switch (kind) {
    case PP_FORBID:
        for (int l = l0; l <= l1; l++)
            for (int x = x0; x <= x1; x++)
                for (int y = y0; y <= y1; y++) {
                    unsigned c = ru_getlmat(x, y, l);
                    if (!(c >= RC_AREA && c < RC_WAVE))
                        ru_psetlmat(x, y, l, RC_BLOCKED);
                }
        break;
    case PP_COPPER:
        ru_pslmatarea(x0, y0, l0, x1, y1, l1, RC_AREA + (value & 63));
        break;
    case PP_BORDER:
        ru_pslmatarea(x0, y0, l0, x1, y1, l1, RC_BORDER);
        break;
    case PP_FIXCOP:
        for (int l = l0; l <= l1; l++)
            markfixpath(x0, y0, x1, y1, l);
        break;
    default:
        ri_interr(err);
    }
}

// Distance table of one rasterisation, released on every path out.
struct rd_disttab {
    pdist_table t;
    int live = 0;
    ~rd_disttab()
    {
        if (live)
            p_tabdterm(&t);
    }
};

struct rd_raster {
    const pdist_table *t;
    int border, kind, value, l0, l1;
    double lim;     // mingrdist, or the border distance for the border
};

// 1 when a cell at distance d is marked.
static inline int rd_marked(const rd_raster &r, double d)
{
    return r.border ? -d < r.lim : d < r.lim;
}

static void placepolystep(const rd_raster &r, int depth, int x0, int y0, int x1, int y1)
{
    const double res = rv_resol;
    if (depth == 2) {
        // Cell by cell; a cell whose distance bound from the last exact
        // distance decides it needs no distance of its own.
        int have = 0, h0 = 0, g0 = 0;
        double d = 0;
        for (int x = x0; x <= x1; x++)
            for (int y = y0; y <= y1; y++) {
                int mark;
                double b = res * (abs(y - g0) + abs(x - h0));
                if (have && (r.border ? -d - b >= r.lim : d - b >= r.lim))
                    mark = 0;
                else if (have && (r.border ? d - b > 0 : -d - b > 0))
                    mark = 1;
                else {
                    d = p_tabdist(r.t, x * res, y * res);
                    h0 = x;
                    g0 = y;
                    have = 1;
                    mark = rd_marked(r, d);
                }
                if (mark)
                    setplcarea(x, y, x, y, r.l0, r.l1, r.kind, r.value, 1013);
            }
        return;
    }
    int side = sqrstab[depth];
    double h = (side - 1) * res / 2 * M_SQRT2;
    for (int bx = x0; bx <= x1; bx += side)
        for (int by = y0; by <= y1; by += side) {
            int ex = bx + side - 1, ey = by + side - 1;
            if (ex > x1 || ey > y1) {
                placepolystep(r, depth + 1, bx, by, ex > x1 ? x1 : ex, ey > y1 ? y1 : ey);
                continue;
            }
            double t = p_tabdist(r.t, (bx + ex) * res / 2, (by + ey) * res / 2);
            if (r.border ? -t - h >= r.lim : t - h >= r.lim)
                continue;
            if (r.border ? t > h : t < -h) {
                setplcarea(bx, by, ex, ey, r.l0, r.l1, r.kind, r.value, 1124);
                continue;
            }
            placepolystep(r, depth + 1, bx, by, ex, ey);
        }
}

void rd_plcpolyelem(const lay_poly_point *poly, int n, int layer, int kind, int value)
{
    if (kind < PP_FORBID || kind > PP_FIXCOP)
        ri_interr(1013);
    rd_disttab dt;
    int r = p_tabdinit(&dt.t, poly, n);
    if (r == -2)
        ri_sizeerr();
    if (r != 0)
        ri_interr(1113);
    dt.live = 1;
    rd_raster ras{&dt.t, kind == PP_BORDER, kind, value, 0, rv_siglays - 1, rv_mingrdist};
    if (layer >= 0)
        ras.l0 = ras.l1 = layer;
    int x0 = 0, y0 = 0, x1 = rv_xsize - 1, y1 = rv_ysize - 1;
    if (ras.border) {
        ras.lim = rv_borderdist * rv_parcorf;
    } else {
        if (p_polyrange(poly, n) != 0)
            ri_interr(1173);
        double res = rv_resol;
        x0 = std::max(x0, (int)floor((p_polyxmin - rv_mingrdist) / res));
        y0 = std::max(y0, (int)floor((p_polyymin - rv_mingrdist) / res));
        x1 = std::min(x1, (int)ceil((p_polyxmax + rv_mingrdist) / res));
        y1 = std::min(y1, (int)ceil((p_polyymax + rv_mingrdist) / res));
    }
    if (x0 <= x1 && y0 <= y1)
        placepolystep(ras, 0, x0, y0, x1, y1);
}

// ---------------------------------------------------------------------------
// Fixed path segments

// Range of v on the line u = const covered by the capsule of radius r round
// the segment (u0, v0)-(u1, v1): 0 when empty.
static int rd_capspan(double u, double u0, double v0, double u1, double v1, double r, double *lo,
                      double *hi)
{
    int any = 0;
    auto take = [&](double a, double b) {
        if (!any || a < *lo)
            *lo = a;
        if (!any || b > *hi)
            *hi = b;
        any = 1;
    };
    for (int e = 0; e < 2; e++) {
        double du = u - (e ? u1 : u0), vc = e ? v1 : v0;
        if (fabs(du) <= r) {
            double w = sqrt(r * r - du * du);
            take(vc - w, vc + w);
        }
    }
    double du = u1 - u0, dv = v1 - v0, len = sqrt(du * du + dv * dv);
    if (len > 0.01) {
        // Band: 0 <= projection <= len and |perpendicular| <= r, both linear
        // in v along the line.
        double pu = u - u0;
        double a[2] = {dv / len, -du / len};          // d(proj)/dv, d(perp)/dv
        double b[2] = {pu * du / len, pu * dv / len};  // proj, perp at v = v0
        double lim[2][2] = {{0, len}, {-r, r}};
        double blo = -INFINITY, bhi = INFINITY;
        for (int k = 0; k < 2; k++) {
            if (fabs(a[k]) < 1e-12) {
                if (b[k] < lim[k][0] || b[k] > lim[k][1])
                    return any;
                continue;
            }
            double s0 = (lim[k][0] - b[k]) / a[k] + v0, s1 = (lim[k][1] - b[k]) / a[k] + v0;
            blo = std::max(blo, std::min(s0, s1));
            bhi = std::min(bhi, std::max(s0, s1));
        }
        if (blo <= bhi)
            take(blo, bhi);
    }
    return any;
}

void rd_fillpathseg(const lay_poly_point *pts, int n, int idx, int layer, double width,
                    double clearance)
{
    if (idx < 0 || idx + 1 >= n || pts[idx].kind != P_CORNER)
        return;
    if (pts[idx + 1].kind != P_CORNER) {
        if (idx + 2 >= n)
            return;
        lay_poly_point *band;
        int bn = 0;
        pa_widearcpoly(pts[idx].x, pts[idx].y, pts[idx + 2].x, pts[idx + 2].y, pts[idx + 1].x,
                       pts[idx + 1].y, pts[idx + 1].kind == P_CW,
                       width + clearance - rv_minisdist, &band, &bn);
        if (bn < 3)
            return;
        lay_poly_point copy[PA_WIDEARCN];
        for (int i = 0; i < bn && i < PA_WIDEARCN; i++)
            copy[i] = band[i];
        rd_plcpolyelem(copy, bn, layer, PP_FIXCOP, 0);
        return;
    }
    double res = rv_resol;
    double r = std::max(res / 2 + 0.01, (width + rv_stdpwidth) / 2 + clearance - 0.02);
    double x0 = pts[idx].x, y0 = pts[idx].y, x1 = pts[idx + 1].x, y1 = pts[idx + 1].y;
    // Scan along the longer axis; u is that axis, v the other.
    int alongx = fabs(x1 - x0) >= fabs(y1 - y0);
    double u0 = alongx ? x0 : y0, v0 = alongx ? y0 : x0;
    double u1 = alongx ? x1 : y1, v1 = alongx ? y1 : x1;
    int usize = alongx ? rv_xsize : rv_ysize, vsize = alongx ? rv_ysize : rv_xsize;
    int ulo = std::max(0, (int)ceil((std::min(u0, u1) - r) / res));
    int uhi = std::min(usize - 1, (int)floor((std::max(u0, u1) + r) / res));
    for (int u = ulo; u <= uhi; u++) {
        double lo, hi;
        if (!rd_capspan(u * res, u0, v0, u1, v1, r, &lo, &hi))
            continue;
        int vlo = std::max(0, (int)ceil(lo / res));
        int vhi = std::min(vsize - 1, (int)floor(hi / res));
        if (vlo > vhi)
            continue;
        if (alongx)
            markfixpath(u, vlo, u, vhi, layer);
        else
            markfixpath(vlo, u, vhi, u, layer);
    }
}

// ---------------------------------------------------------------------------
// Split power areas

// Signed distance from a split area's outline through its prepared table.
static double rd_spadist(const rt_split_area *a, double x, double y)
{
    p_polydput(a->dist);
    double d = p_polydist(x, y);
    p_polydput(nullptr);
    return d;
}

// 1 when area a lies in area b.
static int rd_nested(const rt_split_area *a, const rt_split_area *b)
{
    for (int i = 0; i < a->n; i++)
        if (a->poly[i].kind == P_CORNER && rd_spadist(b, a->poly[i].x, a->poly[i].y) > 0.01)
            return 0;
    for (int i = 0; i < b->n; i++)
        if (rd_spadist(a, b->poly[i].x, b->poly[i].y) < -0.01)
            return 0;
    return 1;
}

static void chainspowlayer(int L)
{
    int cnt = 0;
    for (int i = 0; i < rv_spa.n; i++)
        if (rv_spa[i]->player == L) {
            rv_spa[i]->sibling = rv_spa[i]->child = -1;
            cnt++;
        }
    rv_sparoot[L] = -1;
    if (cnt == 0)
        return;
    rk_scratch sids(sizeof(int) * (size_t)cnt), spar(sizeof(int) * (size_t)cnt),
        sin((size_t)cnt * (size_t)cnt);
    int *ids = static_cast<int *>(sids.p);
    int *parent = static_cast<int *>(spar.p);
    unsigned char *in = static_cast<unsigned char *>(sin.p);
    int k = 0;
    for (int i = 0; i < rv_spa.n; i++)
        if (rv_spa[i]->player == L)
            ids[k++] = i;
    for (int a = 0; a < cnt; a++) {
        parent[a] = -1;
        for (int b = 0; b < cnt; b++)
            in[a * cnt + b] = a != b && rd_nested(rv_spa[ids[a]], rv_spa[ids[b]]);
    }
    // Two equal outlines lie in each other; only the later one is nested,
    // so that the forest has no cycle.
    for (int a = 0; a < cnt; a++)
        for (int b = 0; b < a; b++)
            if (in[a * cnt + b] && in[b * cnt + a])
                in[b * cnt + a] = 0;
    for (int changed = 1; changed;) {
        changed = 0;
        for (int a = 0; a < cnt; a++)
            for (int b = 0; b < cnt; b++) {
                if (!in[a * cnt + b] || parent[a] == b)
                    continue;
                if (parent[a] < 0 || parent[b] == parent[a]) {
                    parent[a] = b;
                    changed = 1;
                }
            }
    }
    for (int a = 0; a < cnt; a++) {
        rt_split_area *s = rv_spa[ids[a]];
        if (parent[a] < 0) {
            s->sibling = rv_sparoot[L];
            rv_sparoot[L] = ids[a];
        } else {
            rt_split_area *p = rv_spa[ids[parent[a]]];
            s->sibling = p->child;
            p->child = ids[a];
        }
    }
}

void rd_chainspowarealist(void)
{
    for (int L = 0; L < rv_playern; L++)
        chainspowlayer(L);
}

int rd_getpowspa(double x, double y, int gx, int gy, int player, int outermost)
{
    if (gx < 0 || gy < 0) {
        gx = rg_nearcell(x);
        gy = rg_nearcell(y);
    }
    int found = -1;
    int a = rv_sparoot[player];
    while (a >= 0) {
        const rt_split_area *s = rv_spa[a];
        if (gx >= s->bx0 && gx <= s->bx1 && gy >= s->by0 && gy <= s->by1 &&
            rd_spadist(s, x, y) < 0) {
            if (outermost || s->net < 0)
                return a;
            found = a;
            a = s->child;
        } else {
            a = s->sibling;
        }
    }
    return found;
}

} // namespace router
