// Independent check of element picking: random clicks at several zooms over
// a generated board, for every element kind; the element that pickfelem
// returns must be the one a brute-force choice over every candidate makes by
// the picking rules (visible layers only, the preferred layer first, then
// the smallest absolute distance, the later on a tie), with the distances
// from GEOS. The candidates: areas, traces, the copper of pins with a net,
// the copper of vias, the origins of parts and vias (visible with the
// workspace colour) and the rotated boxes of texts. Clicks whose choice
// hangs on a near tie are passed over.
//
// KVB_PICKSEED sets the seed, KVB_PICKCLICKS the clicks per zoom (1,000).
#include "layouteditor/tests/vogfix.h"

#include <geos_c.h>
#include <math.h>
#include <stdlib.h>

#include <random>
#include <vector>

#include "layout/layair.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogstate.h"
#include "placement/tests/cfgeos.h"
#include "testsupport/boardgen.h"

namespace {

const double EPS = 0.05;

struct cand {
    lay_figure_node *node;
    int layer;
    int ptype;              // polygon type (a text's box counts as one), -1 a trace
    double width;           // traces
    double lx, ly, ux, uy;  // box of the points
    std::vector<GEOSGeometry *> parts;  // a polygon, or the segments of a trace
    GEOSGeometry *boundary = nullptr;
    unsigned kinds = 0;     // bit k: a candidate of element kind k
    int origin = 0;         // the origin of a reference (a point in parts[0])
};

GEOSContextHandle_t gh;
std::vector<cand> *cands;
lay_figure_node *curnode;
int curtype;                // pool type of the scanned figure node

GEOSGeometry *point(double x, double y)
{
    GEOSCoordSequence *s = GEOSCoordSeq_create_r(gh, 1, 2);
    GEOSCoordSeq_setXY_r(gh, s, 0, x, y);
    return GEOSGeom_createPoint_r(gh, s);
}

// The origins of the top-level parts (kind 0) and vias (kind 1).
int takemac(lay_macro_header *, int, int, const char *, void *, int *)
{
    if (rstkcnt == scinirstkcnt + 1 && (curtype == LAY_PT_NREF || curtype == LAY_PT_UNREF)) {
        double x, y, angle;
        int mirror, layoff;
        l_maccoords(&x, &y, &angle, &mirror, &layoff);
        cand c{curnode, -1, -1, 0, x, y, x, y, {point(x, y)}};
        c.kinds = curtype == LAY_PT_NREF ? 1u << 0 : 1u << 1;
        c.origin = 1;
        cands->push_back(c);
    }
    return 2;
}

void box(cand &c, const std::vector<double> &xy)
{
    c.lx = c.ly = HUGE_VAL;
    c.ux = c.uy = -HUGE_VAL;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        c.lx = fmin(c.lx, xy[i]);
        c.ux = fmax(c.ux, xy[i]);
        c.ly = fmin(c.ly, xy[i + 1]);
        c.uy = fmax(c.uy, xy[i + 1]);
    }
}

int takepoly(lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int net, int *)
{
    if (rec->npoints < 3)
        return 0;
    cand c{curnode, layer, rec->ptype, 0, 0, 0, 0, 0, {}};
    int t = rec->ptype;
    if (t == 1 || t == 2 || t == 4 || (t >= 6 && t <= 9))
        c.kinds |= 1u << 2;
    if ((t == 1 || t == 4) && (layer < 1024 || layer == -1 || layer == -6))
        c.kinds |= 1u << 5;
    // Pin copper: inside a part, with a net; via copper: inside a via.
    if (t == 1 && curtype == LAY_PT_NREF && net >= 0)
        c.kinds |= 1u << 0 | 1u << 6;
    if (t == 1 && curtype == LAY_PT_UNREF)
        c.kinds |= 1u << 1;
    if (!c.kinds)
        return 0;
    box(c, cg_ring(pts, rec->npoints));
    c.parts.push_back(cg_poly(gh, pts, rec->npoints));
    c.boundary = GEOSBoundary_r(gh, c.parts[0]);
    cands->push_back(c);
    return 0;
}

int takepath(lay_path_rec *rec, lay_poly_point *pts, int layer, int, int *)
{
    cand c{curnode, layer, -1, rec->width, 0, 0, 0, 0, {}};
    c.kinds = 1u << 3 | (layer < 1024 ? 1u << 5 : 0);
    std::vector<double> all;
    for (int i = 0; i + 1 < rec->npoints; i++) {
        if (pts[i].kind != 0)
            continue;
        int n = pts[i + 1].kind != 0 && i + 2 < rec->npoints ? 3 : 2;
        c.parts.push_back(cg_line(gh, pts + i, n));
        std::vector<double> r = cg_ring(pts + i, n);
        all.insert(all.end(), r.begin(), r.end());
    }
    box(c, all);
    if (!c.parts.empty())
        cands->push_back(c);
    return 0;
}

// A text as the polygon of its box, turned by its angle after the mirror.
int taketext(lay_text_rec *, double x, double y, double angle, int mirror, int layer,
             double size, const char *text, int)
{
    double lx, ly, ux, uy;
    if (l_gettextbound(0, 0, 0, 0, size, text, &lx, &ly, &ux, &uy) != 0 || ux - lx < 1e-9 ||
        uy - ly < 1e-9)
        return 0;
    double own[4][2] = {{lx, ly}, {ux, ly}, {ux, uy}, {lx, uy}};
    lay_poly_point pts[4] = {};
    double cs = cos(angle), sn = sin(angle);
    std::vector<double> xy;
    for (int i = 0; i < 4; i++) {
        double px = own[i][0], py = mirror ? -own[i][1] : own[i][1];
        pts[i].x = x + cs * px - sn * py;
        pts[i].y = y + sn * px + cs * py;
        xy.push_back(pts[i].x);
        xy.push_back(pts[i].y);
    }
    cand c{curnode, layer, 0, 0, 0, 0, 0, 0, {}};
    c.kinds = 1u << 4;
    box(c, xy);
    c.parts.push_back(cg_poly(gh, pts, 4));
    c.boundary = GEOSBoundary_r(gh, c.parts[0]);
    cands->push_back(c);
    return 0;
}

int kindtakes(int kind, const cand &c)
{
    return (c.kinds >> kind) & 1;
}

// Origins show with the workspace colour, everything else with its layer's.
int visible(const cand &c)
{
    return laycolor(c.origin ? VF_COLWS : c.layer) != 0;
}

// Signed distance of the point from the candidate by GEOS.
double distance(const cand &c, GEOSGeometry *pt)
{
    double d;
    if (c.origin) {
        GEOSDistance_r(gh, c.parts[0], pt, &d);
        return d;
    }
    if (c.ptype >= 0) {
        if (GEOSContains_r(gh, c.parts[0], pt) == 1) {
            GEOSDistance_r(gh, c.boundary, pt, &d);
            return -d;
        }
        GEOSDistance_r(gh, c.parts[0], pt, &d);
        return d;
    }
    double best = HUGE_VAL;
    for (GEOSGeometry *s : c.parts) {
        GEOSDistance_r(gh, s, pt, &d);
        d -= c.width / 2;
        if (fabs(d) < fabs(best))
            best = d;
    }
    return best;
}

struct PickProp : VogHeadless {
    std::vector<cand> all;
    bg_report rep{};

    void SetUp() override
    {
        VogHeadless::SetUp();
        gh = GEOS_init_r();
        l_hooks = lay_kern_hooks{};
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        bg_params p;
        bg_defaults(&p);
        p.nodes = 400;
        p.seed = 5;
        for (int k = 0; k < BG_NDEFKINDS; k++)
            p.ndef[k] = 1;
        ASSERT_EQ(bg_build(&p, &rep), 0);
        cands = &all;
        for (lay_figure_node *n = figlist; n; n = n->next) {
            curnode = n;
            curtype = n->poolidx >= 0 && pooll[n->poolidx]->data ? pooll[n->poolidx]->type : -1;
            ASSERT_EQ(l_scanflist(n, 0, 0, 0, 0, 1, takemac, takepoly, takepath, taketext,
                                  nullptr, nullptr, nullptr),
                      0);
        }
        setcolor(0, 2);
        setcolor(1, 3);
        setcolor(-1, 5);
    }
    void TearDown() override
    {
        for (cand &c : all) {
            for (GEOSGeometry *g : c.parts)
                GEOSGeom_destroy_r(gh, g);
            if (c.boundary)
                GEOSGeom_destroy_r(gh, c.boundary);
        }
        GEOS_finish_r(gh);
        bg_freereport(&rep);
        delcon();
        l_initlay();
        l_hooks = lay_kern_hooks{};
        VogHeadless::TearDown();
    }

    // The brute-force choice: 1 with the node, 0 none, -1 a near tie.
    int choose(double x, double y, int kind, double tol, lay_figure_node **node)
    {
        GEOSGeometry *pt = point(x, y);
        struct hit {
            lay_figure_node *node;
            double d;
            int pref;
        };
        std::vector<hit> hits;
        int ambiguous = 0;
        for (const cand &c : all) {
            if (!kindtakes(kind, c))
                continue;
            double m = tol + c.width / 2 + 1;
            if (x < c.lx - m || x > c.ux + m || y < c.ly - m || y > c.uy + m)
                continue;
            double d = distance(c, pt);
            if (fabs(d - tol) < EPS)
                ambiguous = 1;
            if (d > tol || !visible(c))
                continue;
            hits.push_back({c.node, d, c.layer == pickpreflay});
        }
        GEOSGeom_destroy_r(gh, pt);
        int anypref = 0;
        for (const hit &h : hits)
            anypref |= h.pref;
        const hit *best = nullptr;
        for (const hit &h : hits)
            if ((!anypref || h.pref) && (!best || fabs(h.d) <= fabs(best->d)))
                best = &h;
        if (!best)
            return ambiguous ? -1 : 0;
        for (const hit &h : hits)
            if ((!anypref || h.pref) && h.node != best->node && fabs(fabs(h.d) - fabs(best->d)) < EPS)
                ambiguous = 1;
        *node = best->node;
        return ambiguous ? -1 : 1;
    }
};

TEST_F(PickProp, PickfelemAgreesWithABruteForceChoiceByGeos)
{
    const char *sd = getenv("KVB_PICKSEED"), *sc = getenv("KVB_PICKCLICKS");
    std::mt19937 rng(sd ? (unsigned)atoi(sd) : 20261217u);
    int clicks = sc ? atoi(sc) : 1000;
    std::uniform_real_distribution<double> ux(cp.wslx, cp.wsux), uy(cp.wsly, cp.wsuy);
    const int prefs[] = {0, 1, 50};
    int compared = 0, found = 0;
    int foundof[7] = {};
    for (double zoom : {0.5, 1.0, 4.0}) {
        curzoom = zoom;
        double tol = picktolerance();
        for (int i = 0; i < clicks; i++) {
            // Near copper most of the time: a random candidate's box corner
            // region, else anywhere.
            double x = ux(rng), y = uy(rng);
            if (rng() % 4 != 0) {
                const cand &c = all[rng() % all.size()];
                x = c.lx + (c.ux - c.lx) * (rng() % 1000) / 1000.0 + ((int)(rng() % 200) - 100) * tol / 100;
                y = c.ly + (c.uy - c.ly) * (rng() % 1000) / 1000.0 + ((int)(rng() % 200) - 100) * tol / 100;
            }
            int kind = rng() % 7;
            pickpreflay = prefs[rng() % 3];
            setcolor(1, rng() % 5 == 0 ? 0 : 3);
            setcolor(VF_COLWS, rng() % 5 == 0 ? 0 : 1);
            lay_figure_node *want = nullptr, *got = nullptr;
            int r = choose(x, y, kind, tol, &want);
            if (r < 0)
                continue;
            compared++;
            int g = pickfelem(x, y, -1, kind, tol, &got, nullptr, nullptr, nullptr);
            ASSERT_EQ(g, r) << "zoom " << zoom << " kind " << kind << " at " << x << " " << y
                            << " preferred " << pickpreflay;
            if (r == 1) {
                found++;
                foundof[kind]++;
                ASSERT_EQ(got, want) << "zoom " << zoom << " kind " << kind << " at " << x << " "
                                     << y << " preferred " << pickpreflay;
            }
        }
    }
    pickpreflay = 0;
    EXPECT_GT(compared, clicks * 2);
    EXPECT_GT(found, compared / 4);
    for (int k = 0; k < 7; k++)
        EXPECT_GT(foundof[k], clicks / 50) << "too few hits of kind " << k;
}

} // namespace
