// Small boards for the kernel tests: a kernel started in internal units
// (caller unit 1/4800 inch, so caller and internal lengths agree before the
// offsets), and records that the input functions would make, built directly
// so that the matrix and connectivity code can be tested on their own.
#ifndef ROUTER_TESTS_RTESTBOARD_H
#define ROUTER_TESTS_RTESTBOARD_H

#include <math.h>

#include <vector>

#include "layout/geometry/polybuf.h"
#include "router/rkern_int.h"

using namespace router;

// A fresh kernel process: defaults loaded, level 0, no host.
inline void tb_reset()
{
    r_resetkernel();
    p_polyreset();
}

// r_init in internal units.
inline int tb_init(int res = 0, double mindist = 40, double width = 60, int layers = 2,
                   int players = 0, const int *pnets = nullptr)
{
    return r_init(1.0 / 4800, res, mindist, width, layers, players, pnets, 0);
}

// Rectangle outline (x0, y0)-(x1, y1) in caller units through the polygon
// buffer, then r_border.
inline int tb_border(double x0, double y0, double x1, double y1)
{
    r_clrpoly();
    r_polypoint(x0, y0, 0);
    r_polypoint(x1, y0, 0);
    r_polypoint(x1, y1, 0);
    r_polypoint(x0, y1, 0);
    return r_border();
}

// A rectangle into the polygon buffer, caller units.
inline void tb_polyrect(double x0, double y0, double x1, double y1)
{
    r_clrpoly();
    r_polypoint(x0, y0, 0);
    r_polypoint(x1, y0, 0);
    r_polypoint(x1, y1, 0);
    r_polypoint(x0, y1, 0);
}

// A rectangle as a kernel-owned point list.
inline lay_poly_point *tb_rect(double x0, double y0, double x1, double y1)
{
    lay_poly_point *p = static_cast<lay_poly_point *>(ru_mc_dim(4 * sizeof(lay_poly_point)));
    p[0] = {(float)x0, (float)y0, 0};
    p[1] = {(float)x1, (float)y0, 0};
    p[2] = {(float)x1, (float)y1, 0};
    p[3] = {(float)x0, (float)y1, 0};
    return p;
}

// Pad stack of square pads (half size h) on layers lo..hi, optionally
// drilled; returns its index.
inline int tb_padstack(double h, int lo, int hi, double drill = -1, int all = 0)
{
    rt_pad_def *d = ru_mc_alclistelem(rv_pindefl, rv_pindefn, rv_pindefcap, 5);
    d->drill = drill;
    d->id = rv_pindefn;
    d->alllayers = (unsigned char)all;
    lay_poly_point *shared = all ? tb_rect(-h, -h, h, h) : nullptr;
    for (int l = lo; l <= hi; l++) {
        d->pad[l] = all ? shared : tb_rect(-h, -h, h, h);
        d->padn[l] = 4;
    }
    return rv_pindefn - 1;
}

// Shape placement of a pad stack with an explicit dot list (layer 0-based),
// offsets 0, no rotation; returns the placement index.
inline int tb_shape(int padstack, const std::vector<rt_shape_dot> &dots, int mode = 0)
{
    rt_shape *s = ru_mc_alcptrlelem(rv_shape, 5);
    s->dotn = (int)dots.size();
    s->dots = static_cast<rt_shape_dot *>(ru_mc_dim(sizeof(rt_shape_dot) * dots.size()));
    s->mindx = s->mindy = s->minlayer = 1 << 20;
    s->maxdx = s->maxdy = s->maxlayer = -(1 << 20);
    for (size_t i = 0; i < dots.size(); i++) {
        s->dots[i] = dots[i];
        s->mindx = std::min<int>(s->mindx, dots[i].dx);
        s->mindy = std::min<int>(s->mindy, dots[i].dy);
        s->minlayer = std::min<int>(s->minlayer, dots[i].layer);
        s->maxdx = std::max<int>(s->maxdx, dots[i].dx);
        s->maxdy = std::max<int>(s->maxdy, dots[i].dy);
        s->maxlayer = std::max<int>(s->maxlayer, dots[i].layer);
    }
    rt_shape_place *p = ru_mc_alcptrlelem(rv_plcoff, 20);
    p->mirror = -1;
    p->padstack = padstack;
    p->shape = rv_shape.n - 1;
    p->mode = mode;
    return rv_plcoff.n - 1;
}

// Dots of a (2k+1) x (2k+1) square on layers lo..hi.
inline std::vector<rt_shape_dot> tb_square(int k, int lo, int hi)
{
    std::vector<rt_shape_dot> v;
    for (int l = lo; l <= hi; l++)
        for (int dx = -k; dx <= k; dx++)
            for (int dy = -k; dy <= k; dy++)
                v.push_back({dx, dy, (uint8_t)l, 0});
    return v;
}

// Next tree serial of a net class.
inline int tb_serial(int nc)
{
    return rv_lec[nc]->serial++;
}

// A pin of net number `net` (-1 none) at grid cell (x, y).
inline int tb_pin(int shapeplc, int x, int y, int net, int kind = PK_PIN)
{
    int nc = net >= 0 ? rn_getnetclass(net) : -1;
    return ru_stpinvia(x, y, 0, nc, nc >= 0 ? tb_serial(nc) : 0, kind, shapeplc, -1, 0);
}

// A fixed path in matrix coordinates, placed into the matrix.
inline int tb_fixpath(int net, int layer, double width, std::vector<lay_poly_point> pts)
{
    int nc = rn_getnetclass(net);
    rt_fixed_path *f = ru_mc_alcptrlelem(rv_lfixp, 50);
    int idx = rv_lfixp.n - 1;
    f->width = (float)width;
    f->n = (int)pts.size();
    f->pts = static_cast<lay_poly_point *>(ru_mc_dim(sizeof(lay_poly_point) * pts.size()));
    for (size_t i = 0; i < pts.size(); i++)
        f->pts[i] = pts[i];
    f->net = nc;
    f->tree = f->owntree = tb_serial(nc);
    f->layer = (uint8_t)layer;
    p_polyrange(f->pts, f->n);
    f->bx0 = (int)floor((p_polyxmin - width) / rv_resol);
    f->by0 = (int)floor((p_polyymin - width) / rv_resol);
    f->bx1 = (int)ceil((p_polyxmax + width) / rv_resol);
    f->by1 = (int)ceil((p_polyymax + width) / rv_resol);
    f->next = rv_lec[nc]->firstfix;
    rv_lec[nc]->firstfix = idx;
    for (int s = 0; s + 1 < f->n; s++)
        rd_fillpathseg(f->pts, f->n, s, layer, width, rv_lec[nc]->mindist);
    return idx;
}

// A copper area record (plane anchored like r_plccopper, or junction copper).
inline int tb_copper(int net, int layer, lay_poly_point *poly, int n, int planeanchor)
{
    int nc = rn_getnetclass(net);
    rt_copper_area *a = ru_mc_alcptrlelem(rv_cop, 50);
    int idx = rv_cop.n - 1;
    a->poly = poly;
    a->n = n;
    a->net = nc;
    a->tree = planeanchor ? 0 : tb_serial(nc);
    a->layer = layer;
    a->planeanchor = a->anchored = (uint8_t)planeanchor;
    a->next = rv_lec[nc]->firstcop;
    rv_lec[nc]->firstcop = idx;
    return idx;
}

// A split power area of net number `net` (-1 none) on a power layer.
inline int tb_split(int net, int player, double x0, double y0, double x1, double y1)
{
    int nc = net >= 0 ? rn_getnetclass(net) : -1;
    rt_split_area *a = ru_mc_alcptrlelem(rv_spa, 10);
    int idx = rv_spa.n - 1;
    a->poly = tb_rect(x0, y0, x1, y1);
    a->n = 4;
    p_polydinit(a->poly, 4);
    a->dist = p_polydget();
    a->net = nc;
    a->tree = nc >= 0 ? tb_serial(nc) : 0;
    a->player = player;
    a->sibling = a->child = a->next = -1;
    double r = rv_resol;
    a->bx0 = (int)floor(x0 / r - 0.5);
    a->by0 = (int)floor(y0 / r - 0.5);
    a->bx1 = (int)ceil(x1 / r + 0.5);
    a->by1 = (int)ceil(y1 / r + 0.5);
    if (nc >= 0) {
        a->next = rv_lec[nc]->firstspa;
        rv_lec[nc]->firstspa = idx;
    }
    return idx;
}

#endif
