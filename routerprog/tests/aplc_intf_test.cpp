// Placement kernel interface: call levels and the sticky error state, the
// parameter tables, the input checks, the output sequence and its unit
// conversion, callback and memory failures.
#include <math.h>

#include <functional>

#include "routerprog/tests/plcfix.h"

TEST_F(Placer, ParameterTablesReadBoundsAndRejectOutOfRange)
{
    const struct {
        int index, def, lo, hi;
    } pars[] = {{0, 2, 1, 99}, {1, 1, 0, 1}, {2, 1, 0, 1}, {3, 0, 0, 1},
                {4, 0, 0, 1},  {5, 1, 0, 1}, {6, 2, 1, 10}};
    for (const auto &c : pars) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(a_setpar(c.index, -1), c.def);
        EXPECT_EQ(a_setpar(c.index, -2), c.lo);
        EXPECT_EQ(a_setpar(c.index, -3), c.hi);
        EXPECT_EQ(a_setpar(c.index, c.hi), 0);
        EXPECT_EQ(a_setpar(c.index, -1), c.hi);
    }
    // The tables keep their values across a kernel life.
    ASSERT_EQ(a_init(1.0 / 960), 0);
    ASSERT_EQ(a_term(), 0);
    EXPECT_EQ(a_setpar(0, -1), 99);

    // A value outside its bounds is status 3 and the error state, which
    // a_term at level 0 clears while failing itself.
    EXPECT_EQ(a_setpar(6, 11), -1);
    EXPECT_EQ(a_errstat, A_ERANGE);
    EXPECT_EQ(a_init(1.0 / 960), -1);
    EXPECT_EQ(a_errstat, A_EPREV);
    EXPECT_EQ(a_term(), -1);
    EXPECT_EQ(a_errstat, A_EORDER);
    EXPECT_EQ(a_init(1.0 / 960), 0);
    EXPECT_EQ(a_setpar(7, -1), -1);
    EXPECT_EQ(a_errstat, A_ERANGE);
}

TEST_F(Placer, DistancesReadSetAndClampTinyNegatives)
{
    const struct {
        int index;
        double in;
        int ret;
        double out;     // *value afterwards
        double held;    // read back afterwards (ret 0)
    } cases[] = {
        {0, -1, 0, 24.0, 24.0},         // -1 reads
        {4, -1, 0, 0.1, 0.1},
        {0, 12.5, 0, 12.5, 12.5},
        {2, -1e-24, 0, 0, 0},           // a tiny negative is taken as 0
        {0, -0.5, -1, -0.5, 0},         // below -1e-20: status 3
        {3, 1.01, 0, 1.01, 1.01},       // weights up to 1.01
        {4, 1.02, -1, 1.02, 0},
        {5, 1, -1, 1, 0},               // no such index
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        SCOPED_TRACE(c.in);
        a_reset();
        double v = c.in;
        EXPECT_EQ(a_setdist(c.index, &v), c.ret);
        EXPECT_EQ(v, c.out);
        if (c.ret == 0) {
            double r = -1;
            EXPECT_EQ(a_setdist(c.index, &r), 0);
            EXPECT_EQ(r, c.held);
        } else {
            EXPECT_EQ(a_errstat, A_ERANGE);
        }
    }
}

TEST_F(Placer, CallLevelsRefuseCallsOutOfOrder)
{
    const std::function<int()> after_init[] = {
        [] { return a_init(1.0 / 960); },                    // twice
        [] { return a_sitefix(0, 0, 0, nullptr); },           // runs need level 2
        [] { return a_autoswap(); },
    };
    for (const auto &f : after_init) {
        a_reset();
        ASSERT_EQ(a_init(1.0 / 960), 0);
        EXPECT_EQ(f(), -1);
        EXPECT_EQ(a_errstat, A_EORDER);
    }
    const std::function<int()> at_idle[] = {
        [] { return a_border(); },
        [] { return a_clrpoly(); },
        [] { return a_polypoint(0, 0, 0); },
        [] { return part(1, 10, 10); },
        [] { return a_multiswap(); },
    };
    for (const auto &f : at_idle) {
        a_reset();
        EXPECT_EQ(f(), -1);
        EXPECT_EQ(a_errstat, A_EORDER);
    }
    // After a run no further parts; the border comes before the parts.
    a_reset();
    start();
    ASSERT_EQ(part(1, 10, 10), 0);
    rect(0, 0, 100, 100);
    EXPECT_EQ(a_border(), -1);
    EXPECT_EQ(a_errstat, A_EORDER);
    a_reset();
    start();
    ASSERT_EQ(part(1, 10, 10), 0);
    ASSERT_EQ(a_sitefix(0, 0, 0, nullptr), 0);
    ASSERT_EQ(a_sitefix(2, 0, 0, nullptr), 0);  // runs repeat
    EXPECT_EQ(part(2, 10, 10), -1);
    EXPECT_EQ(a_errstat, A_EORDER);
    EXPECT_EQ(a_getversion(), 30);              // at any level, in the error state too
}

TEST_F(Placer, InputErrorsSetTheirStatusAndTheErrorState)
{
    const struct {
        const char *what;
        std::function<int()> call;
        int status;
    } cases[] = {
        {"unit 0", [] { return a_init(0); }, A_ERANGE},
        {"pin before any part",
         [] { start(); return pin(1, 5, 0, 0, 1); }, A_ENOPART},
        {"part id twice",
         [] { start(); part(5, 10, 10); return part(5, 20, 20); }, A_EPARTTWICE},
        {"negative part id", [] { start(); return part(-1, 10, 10); }, A_ERANGE},
        {"layer mask 8", [] { start(); return part(1, 10, 10, 1, 8); }, A_ERANGE},
        {"net -2", [] { start(); part(1, 10, 10); return pin(1, 1, 0, 0, -2); }, A_ERANGE},
        {"negative pin number",
         [] { start(); part(1, 10, 10); return pin(-1, 1, 0, 0, 3); }, A_ERANGE},
        {"point kind 3", [] { start(); return a_polypoint(0, 0, 3); }, A_ERANGE},
        {"arc centre after an arc centre",
         [] {
             start();
             a_polypoint(0, 0, 0);
             a_polypoint(5, 0, 1);
             return a_polypoint(6, 0, 2);
         },
         A_EPOLY},
        {"outline of two points",
         [] {
             start();
             a_polypoint(0, 0, 0);
             a_polypoint(10, 0, 0);
             return a_border();
         },
         A_EPOLY},
        {"part area of an unknown part",
         [] {
             start();
             part(1, 10, 10);
             rect(0, 0, 5, 5);
             return a_plcpartarea(2, 1);
         },
         A_ENOPART},
        {"keep-out area without points", [] { start(); return a_plcfarea(7); }, A_EPOLY},
        {"site mode 3", [] { start(); part(1, 1, 1); return a_sitefix(3, 0, 0, nullptr); },
         A_ERANGE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        a_reset();
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(a_errstat, c.status);
        // Only a_term is accepted now; the polygon functions refuse with 2.
        EXPECT_EQ(a_clrpoly(), -1);
        EXPECT_EQ(a_errstat, A_EORDER);
        EXPECT_EQ(part(99, 1, 1), -1);
        EXPECT_TRUE(a_errstat == A_EPREV || a_errstat == A_EORDER) << a_errstat;
        EXPECT_EQ(a_term(), 0);
        EXPECT_EQ(a_errstat, 0);
        EXPECT_EQ(a_init(1.0 / 960), 0);
    }
}

TEST_F(Placer, OutputRepeatsThePlacementInCallerUnitsWhenSwapsAreOff)
{
    // Unit 1/96 inch: ten database units per caller unit.
    ASSERT_EQ(a_init(1.0 / 96), 0);
    // Origin 2 right of the box's left edge and 1 above its bottom; mirrored
    // and turned by 90 degrees: the box centre lies at (x, y) + turn(2, -2).
    ASSERT_EQ(a_plcpart(7, 1, 30, 40, M_PI / 2, 1, 7, 1, 0, -1, 2, 1, 8, 6), 0);
    ASSERT_EQ(a_plcpart(3, 1, 60, 40, 0, 0, 7, 1, 1, -1, 0, 0, 8, 6), 0);
    ASSERT_EQ(pin(1, 7, 0, 0, 1), 0);
    ASSERT_EQ(pin(1, 3, 0, 0, 1), 0);
    ASSERT_EQ(a_setpar(A_PARTSWAPEN, 0), 0);
    ASSERT_EQ(a_setpar(A_PGSWAPEN, 0), 0);
    ASSERT_EQ(a_multiswap(), 0);
    ASSERT_EQ(a_multiswap(), 0);
    const std::vector<std::string> once = {"stclear 1", "stpart 7 30 40 1.5708 1 0",
                                           "stpart 3 60 40 0 0 1", "stterm"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    std::vector<std::string> out;
    for (const auto &l : host.log)
        if (l.rfind("curstat", 0) && l.rfind("stop", 0))
            out.push_back(l);
    EXPECT_EQ(out, twice);

    // The box of a part entered placed is drawn at its centre, in caller units:
    // centre (30 - (-2)... ) = (30 + 2, 40 + 2) for the turn of (2, -2).
    host.clear();
    ASSERT_EQ(a_sitefix(2, 0, 0, nullptr), 0);
    ASSERT_GE(host.boxes.size(), 2u);
    const rh_box &b = host.boxes[0];
    EXPECT_NEAR((b.x1 + b.x2) / 2, 32, 1e-9);
    EXPECT_NEAR((b.y1 + b.y2) / 2, 42, 1e-9);
    EXPECT_NEAR(b.x2 - b.x1, 6, 1e-9);          // turned: height across
    EXPECT_NEAR(b.y2 - b.y1, 8, 1e-9);
    EXPECT_EQ(b.mode, 2);
}

TEST_F(Placer, AFailingCallbackEndsTheRunWithStatus6)
{
    for (const char *cb : {"stclear", "stpart", "stterm", "drawbox", "curstat"}) {
        SCOPED_TRACE(cb);
        a_reset();
        host.clear();
        host.install();
        host.failon = cb;
        start(0, 0, 1000, 1000);
        ASSERT_EQ(part(1, 100, 100), 0);
        EXPECT_EQ(a_sitefix(0, 0, 0, nullptr), -1);
        EXPECT_EQ(a_errstat, A_ECALLBACK);
        EXPECT_EQ(a_autoswap(), -1);
        EXPECT_EQ(a_errstat, A_EPREV);
        EXPECT_EQ(a_term(), 0);
    }
}

TEST_F(Placer, MemoryExhaustionAnywhereIsStatus1AndLeaksNothing)
{
    // Each limit fails a different allocation of a small full run, until a
    // limit lets the whole run through.
    long limit = 0;
    for (;; limit++) {
        ASSERT_LT(limit, 5000);
        SCOPED_TRACE(limit);
        a_reset();
        ASSERT_EQ(a_init(1.0 / 960), 0);
        m_setfaillimit(limit);
        int r = 0;
        rect(0, 0, 2000, 2000);
        r |= a_border();
        for (int k = 0; k < 12 && r == 0; k++) {
            r |= part(k, 100, 100 + k);
            r |= pin(1, k, 0, 0, k % 3);
            r |= pin(2, k, 50, 50, k % 5 + 10);
        }
        if (r == 0) {
            rect(900, 900, 1100, 1100);
            r |= a_plcfarea(7);
        }
        if (r == 0)
            r |= a_sitefix(0, 0, 0, nullptr);
        if (r == 0)
            r |= a_multiswap();
        m_setfaillimit(-1);
        if (r != 0) {
            EXPECT_TRUE(a_errstat == A_ENOMEM || a_errstat == A_EPREV) << a_errstat;
        }
        EXPECT_EQ(a_term(), 0);
        if (r == 0)
            break;
    }
    EXPECT_GT(limit, 20);
}
