// Independent check of the fixed copper raster: the cells the kernel marks
// for a fixed path and a keep-out area fed through the entry points agree
// with distances that GEOS measures to the same shapes, except for cells
// whose centre lies within one internal unit of the grown outline.
#ifdef KVB_HAVE_GEOS

#include <math.h>

#include <string>

#include <geos_c.h>
#include <gtest/gtest.h>

#include "router/testhost/rjobgen.h"
#include "router/tests/rtestboard.h"

namespace {

struct Geos {
    GEOSContextHandle_t h = GEOS_init_r();
    ~Geos() { GEOS_finish_r(h); }
    GEOSGeometry *wkt(const std::string &s)
    {
        GEOSWKTReader *r = GEOSWKTReader_create_r(h);
        GEOSGeometry *g = GEOSWKTReader_read_r(h, r, s.c_str());
        GEOSWKTReader_destroy_r(h, r);
        return g;
    }
    double dist(const GEOSGeometry *g, double x, double y)
    {
        GEOSGeometry *p = GEOSGeom_createPointFromXY_r(h, x, y);
        double d = -1;
        GEOSDistance_r(h, g, p, &d);
        GEOSGeom_destroy_r(h, p);
        return d;
    }
};

std::string pt(double x, double y)
{
    return std::to_string(x + rv_plxoff) + " " + std::to_string(y + rv_plyoff);
}

TEST(GeosCheck, FixedCopperCellsAgreeWithGeosDistances)
{
    for (int res : {6, 1, 0}) {
        SCOPED_TRACE(res);
        tb_reset();
        const double width = 50, kx[5] = {1900, 2500, 2700, 2300, 1800},
                     ky[5] = {300, 250, 800, 1100, 700};
        std::string job = "init " + std::to_string(res) +
                          " 40 60 2 0 0\n"
                          "clrpoly\npoly 0 0 0\npoly 3600 0 0\npoly 3600 1800 0\npoly 0 1800 0\n"
                          "border\npadstack 4 0 0 100\nstdpad 4 -1 2 70\nviastack 4\nclrpoly\n";
        for (int i = 0; i < 5; i++)
            job += "poly " + std::to_string(kx[i]) + " " + std::to_string(ky[i]) + " 0\n";
        job += "farea 1\n"
               "clrpath\npath 310 290 0\npath 1333 290 0\npath 1500 1410 0\n"
               "conpath 5 1 0 50 1\n";
        int status;
        ASSERT_EQ(rj_replay(job, &status), 0) << status;

        Geos g;
        GEOSGeometry *line = g.wkt("LINESTRING (" + pt(310, 290) + ", " + pt(1333, 290) + ", " +
                                   pt(1500, 1410) + ")");
        std::string ks = "POLYGON ((";
        for (int i = 0; i <= 5; i++)
            ks += (i ? ", " : "") + pt(kx[i % 5], ky[i % 5]);
        GEOSGeometry *keep = g.wkt(ks + "))");
        ASSERT_TRUE(line && keep);
        double rpath = std::max(rv_resol / 2 + 0.01, (width + rv_stdpwidth) / 2 + rv_minisdist - 0.02);
        int checked = 0, marked = 0;
        for (int x = 0; x < rv_xsize; x++)
            for (int y = 0; y < rv_ysize; y++) {
                double cx = (double)x * rv_resol, cy = (double)y * rv_resol;
                double dl = g.dist(line, cx, cy), dk = g.dist(keep, cx, cy);
                unsigned c0 = ru_getlmat(x, y, 0), c1 = ru_getlmat(x, y, 1);
                if (c0 == RC_BORDER)
                    continue;
                if (fabs(dl - rpath) > 1) {
                    // Where the two segments overlap the cells are shared.
                    EXPECT_EQ(c0 == RC_FIXPATH || c0 == RC_SHARED, dl < rpath)
                        << x << " " << y << " " << dl;
                    checked++;
                    marked += dl < rpath;
                }
                if (fabs(dk - rv_mingrdist) > 1) {
                    EXPECT_EQ(c1 == RC_BLOCKED, dk < rv_mingrdist) << x << " " << y << " " << dk;
                    EXPECT_NE(c0, (unsigned)RC_BLOCKED);
                }
            }
        EXPECT_GT(marked, 10);
        EXPECT_GT(checked, 50);
        GEOSGeom_destroy_r(g.h, line);
        GEOSGeom_destroy_r(g.h, keep);
        r_term();
    }
}

} // namespace

#endif
