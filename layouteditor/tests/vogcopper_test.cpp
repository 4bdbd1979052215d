// The copper of each signal layer as the layout editor draws it, beside an
// independent rasterisation: GEOS unites the layer's pads, areas and traces
// (each trace the area its round pen sweeps) in world units, the union goes
// through the same world-to-screen transform, and a plain scan-line fill of
// the result gives the pixels that must show the layer. At three zooms and
// on every layer, the pixels away from an edge agree on at least 99 % of the
// work area.
#include "layouteditor/tests/vogfix.h"
#include "layouteditor/tests/vogboard.h"

#include <geos_c.h>

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <vector>

#include "layout/layfont.h"
#include "layouteditor/vogdisp.h"
#include "placement/tests/cfgeos.h"

namespace {

const int MAINROW = 2, PULLROW = 12;
const double EDGE = 1.5;        // pixels of the band around every edge left out

// The copper primitives of one plan layer, collected by the model's scan.
struct layercopper {
    int layer, inner;
    std::vector<std::vector<lay_poly_point>> areas;      // filled polygons
    std::vector<std::vector<lay_poly_point>> outlines;   // drawn as lines
    std::vector<std::pair<double, std::vector<lay_poly_point>>> paths;  // width, points
    std::vector<std::array<double, 4>> strokes;          // text strokes
};

layercopper *cur;

int onlayer(int layer)
{
    return layer == cur->layer || layer == LAY_LAYALL || (cur->inner && layer == LAY_LAYINNER);
}

int takepoly(lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int, int *)
{
    if (!onlayer(layer))
        return 0;
    std::vector<lay_poly_point> p(pts, pts + rec->npoints);
    if (rec->ptype == 1 || rec->ptype == 4)
        cur->areas.push_back(p);
    else
        cur->outlines.push_back(p);
    return 0;
}

int takepath(lay_path_rec *rec, lay_poly_point *pts, int layer, int, int *)
{
    if (onlayer(layer))
        cur->paths.push_back({rec->width, std::vector<lay_poly_point>(pts, pts + rec->npoints)});
    return 0;
}

int takestroke(double x1, double y1, double x2, double y2)
{
    cur->strokes.push_back({x1, y1, x2, y2});
    return 0;
}

int taketext(lay_text_rec *rec, double x, double y, double angle, int mirror, int layer,
             double size, const char *text, int)
{
    if (onlayer(layer))
        l_vecttext(x, y, angle, mirror, size, rec->mode == 0, 0, text, takestroke);
    return 0;
}

layercopper collect(int layer, int top)
{
    layercopper c;
    c.layer = layer;
    c.inner = layer > 0 && layer < top;
    cur = &c;
    for (lay_figure_node *n = figlist; n; n = n->next)
        l_scanflist(n, 0, 0, 0, 0, 0, nullptr, takepoly, takepath, taketext, nullptr, nullptr,
                    nullptr);
    return c;
}

// The layer's copper united in world units; thin lines one pixel (px
// world units) wide.
GEOSGeometry *unite(GEOSContextHandle_t h, const layercopper &c, double px)
{
    std::vector<GEOSGeometry *> gs;
    for (const auto &a : c.areas)
        gs.push_back(cg_poly(h, a.data(), (int)a.size(), px / 20));
    auto line = [&](GEOSGeometry *l, double w) {
        gs.push_back(GEOSBuffer_r(h, l, w / 2, 8));
        GEOSGeom_destroy_r(h, l);
    };
    for (const auto &o : c.outlines) {
        std::vector<lay_poly_point> closed = o;
        closed.push_back(o[0]);
        line(cg_line(h, closed.data(), (int)closed.size()), px);
    }
    for (const auto &p : c.paths)
        line(cg_line(h, p.second.data(), (int)p.second.size()), std::max(p.first, px));
    for (const auto &s : c.strokes) {
        lay_poly_point l[2] = {{(float)s[0], (float)s[1], 0}, {(float)s[2], (float)s[3], 0}};
        line(cg_line(h, l, 2), px);
    }
    return cg_union(h, gs);
}

// The rings of a polygonal geometry.
void rings(GEOSContextHandle_t h, const GEOSGeometry *g, std::vector<std::vector<double>> *out)
{
    int t = GEOSGeomTypeId_r(h, g);
    if (t == GEOS_MULTIPOLYGON || t == GEOS_GEOMETRYCOLLECTION) {
        for (int i = 0; i < GEOSGetNumGeometries_r(h, g); i++)
            rings(h, GEOSGetGeometryN_r(h, g, i), out);
        return;
    }
    if (t != GEOS_POLYGON)
        return;
    auto ring = [&](const GEOSGeometry *r) {
        const GEOSCoordSequence *s = GEOSGeom_getCoordSeq_r(h, r);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(h, s, &n);
        std::vector<double> xy;
        for (unsigned i = 0; i < n; i++) {
            double x, y;
            GEOSCoordSeq_getXY_r(h, s, i, &x, &y);
            xy.push_back(x);
            xy.push_back(y);
        }
        out->push_back(xy);
    };
    ring(GEOSGetExteriorRing_r(h, g));
    for (int i = 0; i < GEOSGetNumInteriorRings_r(h, g); i++)
        ring(GEOSGetInteriorRingN_r(h, g, i));
}

// A ring moved into pixel space.
GEOSGeometry *pixring(GEOSContextHandle_t h, const GEOSGeometry *r)
{
    const GEOSCoordSequence *s = GEOSGeom_getCoordSeq_r(h, r);
    unsigned n = 0;
    GEOSCoordSeq_getSize_r(h, s, &n);
    GEOSCoordSequence *t = GEOSCoordSeq_create_r(h, n, 2);
    for (unsigned i = 0; i < n; i++) {
        double x, y;
        GEOSCoordSeq_getXY_r(h, s, i, &x, &y);
        GEOSCoordSeq_setX_r(h, t, i, (x - hg_wlx) * wxconv);
        GEOSCoordSeq_setY_r(h, t, i, (y - hg_wly) * wyconv);
    }
    return GEOSGeom_createLinearRing_r(h, t);
}

// The polygons of a geometry, with their holes, moved into pixel space.
void topixels(GEOSContextHandle_t h, const GEOSGeometry *g, std::vector<GEOSGeometry *> *out)
{
    int t = GEOSGeomTypeId_r(h, g);
    if (t == GEOS_MULTIPOLYGON || t == GEOS_GEOMETRYCOLLECTION) {
        for (int i = 0; i < GEOSGetNumGeometries_r(h, g); i++)
            topixels(h, GEOSGetGeometryN_r(h, g, i), out);
        return;
    }
    if (t != GEOS_POLYGON)
        return;
    std::vector<GEOSGeometry *> holes;
    for (int i = 0; i < GEOSGetNumInteriorRings_r(h, g); i++)
        holes.push_back(pixring(h, GEOSGetInteriorRingN_r(h, g, i)));
    out->push_back(GEOSGeom_createPolygon_r(h, pixring(h, GEOSGetExteriorRing_r(h, g)),
                                            holes.data(), (unsigned)holes.size()));
}

// Pixel centres (integer positions) inside the rings, even-odd.
std::vector<char> fill(const std::vector<std::vector<double>> &rs, int w, int hgt)
{
    std::vector<char> in((size_t)w * hgt, 0);
    struct edge {
        double x0, y0, x1, y1;
    };
    std::vector<std::vector<edge>> byrow(hgt);
    for (const auto &r : rs)
        for (size_t i = 0; i + 3 < r.size(); i += 2) {
            edge e = {r[i], r[i + 1], r[i + 2], r[i + 3]};
            double lo = std::min(e.y0, e.y1), hi = std::max(e.y0, e.y1);
            int a = std::max(0, (int)ceil(lo)), b = std::min(hgt - 1, (int)ceil(hi) - 1);
            for (int y = a; y <= b; y++)
                byrow[y].push_back(e);
        }
    std::vector<double> xs;
    for (int y = 0; y < hgt; y++) {
        xs.clear();
        for (const edge &e : byrow[y]) {
            if ((e.y0 <= y) == (e.y1 <= y))
                continue;
            xs.push_back(e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
            for (int x = std::max(0, (int)ceil(xs[k])); x < w && x < xs[k + 1]; x++)
                in[(size_t)y * w + x] ^= 1;
    }
    return in;
}

struct VogCopper : ::testing::TestWithParam<int> {
    VogProcess vp{24};
    char here[4096] = {};
    void SetUp() override
    {
        ASSERT_TRUE(vp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(vp.pd.dir.path.c_str()), 0);
        vp.pd.frame(0);
        writeboard(vp.pd.file("board.ddb"), GetParam(), 400, 1, 5);
    }
    void TearDown() override { EXPECT_EQ(chdir(here), 0); }

    // Draws only layer L in white and compares with the rasterised copper:
    // the share of agreeing pixels away from the edges.
    double compare(int L, GEOSContextHandle_t h, const layercopper &c, const char *shot)
    {
        memset(coltbstd, 0, sizeof coltbstd);
        memset(coltbspc, 0, sizeof coltbspc);
        memset(coltbdoc, 0, sizeof coltbdoc);
        memset(coltbpow, 0, sizeof coltbpow);
        coltbstd[L] = 15;
        coltbspc[-LAY_LAYALL - 1] = 15;
        if (c.inner)
            coltbspc[-LAY_LAYINNER - 1] = 15;
        updatescreen();
        XSync(gr_dispid, False);
        if (shot)
            vp.x.screenshot(grs.topwinid, shot);
        int w = wsxrange, hgt = wsyrange;
        auto pix = vp.x.grab(grs.winid, wareax1, grafyrange - wareay1 - hgt, w, hgt);

        GEOSGeometry *u = unite(h, c, 1 / wxconv);
        std::vector<GEOSGeometry *> polys;
        topixels(h, u, &polys);
        GEOSGeom_destroy_r(h, u);
        GEOSGeometry *g = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, polys.data(),
                                                      (unsigned)polys.size());
        GEOSGeometry *inner = GEOSBuffer_r(h, g, -EDGE, 8), *outer = GEOSBuffer_r(h, g, EDGE, 8);
        std::vector<std::vector<double>> ri, ro;
        rings(h, inner, &ri);
        rings(h, outer, &ro);
        GEOSGeom_destroy_r(h, g);
        GEOSGeom_destroy_r(h, inner);
        GEOSGeom_destroy_r(h, outer);
        std::vector<char> fin = fill(ri, w, hgt), fout = fill(ro, w, hgt);
        // lit: drawn pixels where the layer has copper, edges included, so
        // that the comparison is never one of two empty pictures.
        long agree = 0, counted = 0, lit = 0;
        for (int y = 0; y < hgt; y++)
            for (int x = 0; x < w; x++) {
                size_t k = (size_t)y * w + x;
                uint32_t v = pix[(size_t)(hgt - 1 - y) * w + x];
                bool white = v == grs.colttab[15];
                lit += white && fout[k];
                if (fin[k] == 0 && fout[k] == 1)
                    continue;
                counted++;
                agree += white == (fin[k] == 1);
            }
        EXPECT_GT(lit, 50) << "layer " << L << " at zoom " << curzoom << " shows copper";
        return counted ? (double)agree / counted : 0;
    }
};

TEST_P(VogCopper, EachLayerAgreesWithAGeosRasterisation)
{
    int layers = GetParam();
    XProgRun &r = vp.run;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([&] {
        int top = cp.toplayer;
        ASSERT_EQ(top, layers - 1);
        // Every trace with its width.
        widedrawwidth = 0.01;
        cg_ctx geos;
        std::vector<layercopper> copper;
        for (int L = 0; L <= top; L++)
            copper.push_back(collect(L, top));
        // The overview, the middle at zoom 1, a corner at zoom 4 (arcs and
        // round caps many pixels wide).
        const struct {
            double zoom, fx, fy;
        } views[] = {{0, 0.5, 0.5}, {1, 0.4, 0.55}, {4, 0.12, 0.1}};
        for (const auto &v : views) {
            if (v.zoom > 0) {
                curzoom = v.zoom;
                hg_defzoom(v.zoom);
                setwinmid(cp.wslx + v.fx * (cp.wsux - cp.wslx), cp.wsly + v.fy * (cp.wsuy - cp.wsly));
            }
            for (int L = 0; L <= top; L++) {
                std::string shot = "zoom" + std::to_string((int)v.zoom) + "_layer" + std::to_string(L);
                double share = compare(L, geos.h, copper[L], L == top ? shot.c_str() : nullptr);
                EXPECT_GE(share, 0.99) << "zoom " << curzoom << " layer " << L;
            }
        }
    });
    r.once([] { unsavedplan = 0; });
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.menurow(MAINROW + 9);
    r.step([] { return menusubmcode == 9; });
    r.menurow(PULLROW + 0);
    EXPECT_EQ(vp.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
}

INSTANTIATE_TEST_SUITE_P(Layers, VogCopper, ::testing::Values(2, 6),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::to_string(i.param) + "layers";
                         });

} // namespace
