// Design rule check against Boost.Geometry on random boards of traces with
// arcs, copper rectangles, half discs and texts on layers that do and do not
// meet: every compared pair closer than its clearance is marked, and every
// mark has a pair within its clearance.
#include <random>

#include "layout/geometry/polycalc.h"
#include "layout/tests/drcfix.h"
#include "layout/tests/drcgeo.h"

namespace {

const double TOL = 0.02;        // chords, floats and the geometry's 0.01

int randomitem(std::mt19937 &rng)
{
    std::uniform_real_distribution<float> pos(0, 600), len(5, 80), ang(0, 6.2831853f);
    const int layers[] = {0, 0, 1, 1, -1};
    int layer = layers[rng() % 5];
    float x = pos(rng), y = pos(rng);
    switch (rng() % 6) {
    case 0:
    case 1:
        return df_trace(layer, 4 + rng() % 10, x, y, x + len(rng) - 40, y + len(rng) - 40);
    case 2: {
        float r = len(rng) / 2, a0 = ang(rng), a1 = a0 + ang(rng) / 2 + 0.3f;
        unsigned char k = rng() % 2 ? P_CCW : P_CW;
        if (k == P_CW)
            std::swap(a0, a1);
        return sf_path(layer, 3 + rng() % 8,
                       {{x - 30, y, 0}, {x + r * cosf(a0), y + r * sinf(a0), 0},
                        {x, y, k}, {x + r * cosf(a1), y + r * sinf(a1), 0}});
    }
    case 3:
        return df_rect(layer, rng() % 2 ? 1 : 4, x, y, x + len(rng), y + len(rng));
    case 4: {
        float r = len(rng) / 2;
        return sf_poly(layer, 1, {{x + r, y, 0}, {x, y, P_CCW}, {x - r, y, 0}});
    }
    default:
        return sf_text("T1", layer < 0 ? 0 : layer, x, y, ang(rng), 0.3f, rng() % 2);
    }
}

}  // namespace

class DrcGeo : public DrcModel {};

TEST_F(DrcGeo, MarksAgreeWithBoostGeometryOnRandomBoards)
{
    int must = 0;
    for (unsigned seed = 1; seed <= 20; seed++) {
        SCOPED_TRACE(seed);
        delcon();
        l_initlay();
        lr_initdrc();
        planclass = 100;
        cp.toplayer = 1;
        l_updstate();
        std::mt19937 rng(seed);
        chkttdist = 8 + rng() % 8;
        chktcdist = 8 + rng() % 8;
        chkccdist = 8 + rng() % 8;
        for (int i = 0; i < 60; i++)
            lf_place(randomitem(rng));
        df_derive();
        dg::ownlevels();
        ASSERT_EQ(lr_newdrc(nullptr, nullptr), 0);
        dg::verdict v = dg::judge(TOL);
        EXPECT_TRUE(v.missing.empty()) << v.missing.size() << " pairs not marked";
        EXPECT_TRUE(v.unfounded.empty()) << v.unfounded.size() << " marks without cause";
        must += v.must;
    }
    EXPECT_GT(must, 100);
}
