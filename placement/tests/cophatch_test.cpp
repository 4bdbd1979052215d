// Hatching of copper areas: replacement by a hatched polygon, the hatch grid
// anchored at the element origin, grid mode, degenerate and failing cases.
#include <gtest/gtest.h>

#include <cmath>

#include "layout/geometry/polycalc.h"
#include "placement/tests/cffix.h"

namespace {

using CopHatch = CfModel;

// The hatch paths chained to a polygon node.
std::vector<const lay_path_rec *> hatchpaths(const lay_figure_node *f)
{
    std::vector<const lay_path_rec *> v;
    // The paths hang below the polygon's pool element as an index chain that ends at a negative
    // index.
    for (int i = pooll[f->poolidx]->sub; i >= 0; i = pooll[i]->next) {
        EXPECT_EQ(pooll[i]->type, LAY_PT_PATH);
        v.push_back(static_cast<const lay_path_rec *>(pooll[i]->data));
    }
    return v;
}

// Null when no new polygon has type 8, which the tests check before using the result.
lay_figure_node *hatched(const std::set<lay_figure_node *> &before)
{
    for (lay_figure_node *f : cf_newpolys(before))
        if (cf_rec(f)->ptype == 8)
            return f;
    return nullptr;
}

TEST_F(CopHatch, ReplacesTheAreaAndAlignsToTheOrigin)
{
    // An origin away from zero, so that a grid anchored at (0, 0) would in general miss the whole
    // numbers expected below.
    cp.wsox = 13;
    cp.wsoy = -7;
    lay_figure_node *a = cf_addpoly(4, 0, 3, cf_rect(100, 100, 700, 500));
    lay_figure_node *b = cf_addpoly(1, 0, -1,
                                    {{800, 130, 0}, {1300, 160, 0}, {1100, 600, 0}});
    for (lay_figure_node *n : {a, b}) {
        std::set<lay_figure_node *> before = cf_nodes();
        ASSERT_EQ(ehatcharea(n), 0);
        EXPECT_FALSE(cf_nodes().count(n));
        lay_figure_node *h = hatched(before);
        ASSERT_NE(h, nullptr);
        lay_poly_rec *r = cf_rec(h);
        // Hatch points are stored relative to the polygon's first point, which is added back
        // before any comparison.
        double x0 = r->points[0].x, y0 = r->points[0].y;
        // Sets up the shared distance data that p_polydist reads. It is released again before the
        // next polygon is handled.
        ASSERT_EQ(p_polydinit(r->points, r->npoints), 0);
        int lines = 0, outlines = 0;
        for (const lay_path_rec *p : hatchpaths(h)) {
            EXPECT_EQ(p->layer, 0);
            EXPECT_FLOAT_EQ(p->width, (float)ch_width);
            // Hatch lines have exactly two points; everything else is counted as an outline.
            if (p->npoints != 2) {
                outlines++;
                continue;
            }
            lines++;
            double s = sin(M_PI / 4), c = cos(M_PI / 4);
            for (int e = 0; e < 2; e++) {
                double x = p->points[e].x + x0, y = p->points[e].y + y0;
                // The distance of the point from the 45 degree line through the origin, in units
                // of the spacing. A point on that line gives 0, one raised by ch_spacing * sqrt(2)
                // gives 1, so every line end must come out whole.
                double t = ((y - cp.wsoy) * c - (x - cp.wsox) * s) / ch_spacing;
                EXPECT_NEAR(t, std::round(t), 1e-3);
                // Distances are negative inside the polygon. Line ends must lie half a line width
                // inside, so that the drawn width does not cross the border.
                EXPECT_LE(p_polydist(x, y), -ch_width / 2 + 0.05);
            }
        }
        p_polydterm();
        EXPECT_GT(lines, 5);
        EXPECT_EQ(outlines, 1);
    }
    // Each hatching is its own undo step, so two steps bring back both originals.
    l_reststate();
    l_reststate();
    std::set<lay_figure_node *> now = cf_nodes();
    EXPECT_TRUE(now.count(a) && now.count(b));
}

TEST_F(CopHatch, GridHatchHasOneOutlinePerLayer)
{
    ch_mode = 1;
    lay_figure_node *a = cf_addpoly(4, -1, 3, cf_rect(0, 0, 500, 500));
    std::set<lay_figure_node *> before = cf_nodes();
    ASSERT_EQ(ehatcharea(a), 0);
    lay_figure_node *h = hatched(before);
    ASSERT_NE(h, nullptr);
    int outl[2] = {0, 0}, up = 0, down = 0;
    for (const lay_path_rec *p : hatchpaths(h)) {
        // Layer -1 stands for all layers, here 0 and 1. These checks must abort the test, since
        // the layer indexes outl next.
        ASSERT_GE(p->layer, 0);
        ASSERT_LE(p->layer, 1);
        if (p->npoints != 2) {
            outl[p->layer]++;
            continue;
        }
        // The sign of the product tells rising from falling lines, whichever end is stored first.
        double dx = p->points[1].x - p->points[0].x, dy = p->points[1].y - p->points[0].y;
        (dx * dy > 0 ? up : down)++;
    }
    EXPECT_EQ(outl[0], 1);
    EXPECT_EQ(outl[1], 1);
    EXPECT_GT(up, 0);
    EXPECT_GT(down, 0);
}

TEST_F(CopHatch, NarrowAreaAndOtherTypes)
{
    // Lower than one line width, so no hatch line fits. The area is still replaced, by a type 8
    // polygon without paths.
    lay_figure_node *thin = cf_addpoly(4, 0, 3, cf_rect(0, 0, 500, ch_width * 0.8));
    std::set<lay_figure_node *> before = cf_nodes();
    ASSERT_EQ(ehatcharea(thin), 0);
    lay_figure_node *h = hatched(before);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(hatchpaths(h).empty());
    // Other types return 1 and stay in place, as opposed to the -1 of a failed hatching.
    for (int t : {2, 7, 8}) {
        lay_figure_node *o = cf_addpoly(t, 0, 3, cf_rect(0, 0, 100, 100));
        EXPECT_EQ(ehatcharea(o), 1) << t;
        EXPECT_TRUE(cf_nodes().count(o));
    }
    EXPECT_EQ(ehatcharea(nullptr), 1);
}

TEST_F(CopHatch, MemoryFailureLeavesTheArea)
{
    lay_figure_node *a = cf_addpoly(4, 0, 3, cf_rect(0, 0, 800, 800));
    int failed = 0;
    for (long n = 0; n < 200; n += 3) {
        std::set<lay_figure_node *> before = cf_nodes();
        m_setfaillimit(n);
        int r = ehatcharea(a);
        m_setfaillimit(-1);
        // A success replaces the area, so the pointer must not be used for another round.
        if (r == 0)
            break;
        failed++;
        EXPECT_EQ(r, -1);
        // A failed run must leave neither a half-built hatch nor a missing area behind.
        EXPECT_EQ(cf_nodes(), before);
        l_purgepool();
    }
    EXPECT_GT(failed, 0);
}

} // namespace
