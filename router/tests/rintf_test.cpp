// The kernel's outer interface: tables, call levels, the sticky error state,
// the memory hooks and the host callbacks.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/memalloc.h"
#include "router/testhost/rechost.h"
#include "router/tests/rtestboard.h"

namespace {

struct KernelTest : ::testing::Test {
    void SetUp() override { tb_reset(); }
    void TearDown() override
    {
        m_setfaillimit(-1);
        r_term();
        tb_reset();
    }
};

TEST_F(KernelTest, ParameterTableBoundsAndDefaults)
{
    // index, default, lower, upper
    const int rows[][4] = {
        {0, 2, 0, 99},   {3, 10, 2, 20},  {9, 2, 1, 9},    {10, 50, 1, 999}, {16, 20, 2, 100},
        {27, 2, 0, 100}, {29, 1, 0, 1},   {30, 0, 0, 2},   {31, 1, 1, 2},    {38, 0, 0, 7},
        {39, 1, 0, 10},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r[0]);
        EXPECT_EQ(r_setpar(r[0], -1), r[1]);
        EXPECT_EQ(r_setpar(r[0], -2), r[2]);
        EXPECT_EQ(r_setpar(r[0], -3), r[3]);
        EXPECT_EQ(r_setpar(r[0], r[3]), 0);
        EXPECT_EQ(r_setpar(r[0], -1), r[3]);
    }
    EXPECT_EQ(errflag, 0);
    EXPECT_EQ(r_setpar(3, 21), -1);
    EXPECT_EQ(r_errstat, RS_RANGE);
}

TEST_F(KernelTest, RangeErrorOfATableLatchesUntilTerm)
{
    EXPECT_EQ(r_getversion(), 60);
    EXPECT_EQ(r_setpar(40, -1), -1);
    EXPECT_EQ(r_errstat, RS_RANGE);
    EXPECT_EQ(tb_init(), -1);
    EXPECT_EQ(r_errstat, RS_ERRSTATE);
    EXPECT_EQ(r_term(), -1);        // level 0, but the error state is cleared
    EXPECT_EQ(r_errstat, RS_ORDER);
    EXPECT_EQ(tb_init(), 0);
    EXPECT_EQ(r_getversion(), 60);
}

TEST_F(KernelTest, DistancesAreHeldIn4800thInch)
{
    double v = -5;
    EXPECT_EQ(r_getdist(0, &v), 0);
    EXPECT_DOUBLE_EQ(v, 200 / 4800.0);
    EXPECT_EQ(r_setdist(0, -1e-24), 0);
    EXPECT_EQ(rv_borderdist, 0.0);
    EXPECT_EQ(r_setdist(4, 0.025), 0);
    EXPECT_DOUBLE_EQ(rv_reqspecgrid, 120.0);
    EXPECT_EQ(errflag, 0);
    EXPECT_EQ(r_setdist(0, -1), -1);
    EXPECT_EQ(r_errstat, RS_RANGE);
    EXPECT_EQ(r_getdist(5, &v), -1);
}

TEST_F(KernelTest, SwapFileNameLengthAndLayerDirections)
{
    std::string n240(240, 'a');
    EXPECT_EQ(r_setname(1, n240.c_str()), 0);
    EXPECT_EQ(r_setname(0, "x"), -1);
    const char *bad[] = {"", nullptr};
    for (const char *b : bad) {
        tb_reset();
        EXPECT_EQ(r_setname(1, b), -1);
        EXPECT_EQ(r_errstat, RS_RANGE);
    }
    tb_reset();
    std::string n241(241, 'a');
    EXPECT_EQ(r_setname(1, n241.c_str()), -1);

    tb_reset();
    EXPECT_EQ(r_setlayat(0, -1), 1);
    EXPECT_EQ(r_setlayat(1, -1), 2);
    EXPECT_EQ(r_setlayat(15, 12), 0);
    EXPECT_EQ(r_setlayat(15, -1), 12);
    EXPECT_EQ(r_setlayat(15, 16), -1);
    EXPECT_EQ(r_errstat, RS_RANGE);
}

TEST_F(KernelTest, TablesSurviveTerm)
{
    ASSERT_EQ(r_setpar(0, 7), 0);
    ASSERT_EQ(tb_init(), 0);
    ASSERT_EQ(r_term(), 0);
    EXPECT_EQ(r_setpar(0, -1), 7);
}

// ---------------------------------------------------------------------------
// Every entry point at every level

enum Rule { ANY, POLY, TERM, PATH, LEVEL };
struct Entry {
    const char *name;
    std::function<int()> call;
    Rule rule;
    int target, stay, lowest;
};

const int pinids[] = {1, 2};
const int pinids2[] = {3, 4};
const int pownets[] = {9};

// Pad stack 2: pads on layers 0 and 1 of three.
void padstack2()
{
    r_padstack(2, 0, 0, 10);
    r_stdpad(2, 0, 1, 30);
    r_stdpad(2, 1, 1, 30);
}

// Part 1 with pins 1..4 in a row, pin 1 its part pin 1.
void place5()
{
    r_plcpart(1, -1, 0, 0, 0, 0, 0, -1, 0, -1);
    for (int i = 1; i <= 4; i++)
        r_plcpin(i, i, i == 1 ? 1 : -1, 480 * i, 600, 0, 0, -1, 1, 60, 0);
}

std::vector<Entry> entries()
{
    return {
        {"r_getversion", [] { return r_getversion() == 60 ? 0 : -1; }, ANY, 0, 0, 0},
        {"r_setpar", [] { return r_setpar(0, 3); }, ANY, 0, 0, 0},
        {"r_setlayat", [] { return r_setlayat(2, 3); }, ANY, 0, 0, 0},
        {"r_getdist", [] { double v; return r_getdist(1, &v); }, ANY, 0, 0, 0},
        {"r_setdist", [] { return r_setdist(1, 0.02); }, ANY, 0, 0, 0},
        {"r_setname", [] { return r_setname(1, "swap"); }, ANY, 0, 0, 0},
        {"r_init", [] { return tb_init(); }, LEVEL, 1, 0, 0},
        {"r_clrpoly", [] { return r_clrpoly(); }, POLY, 0, 0, 0},
        {"r_polypoint", [] { return r_polypoint(1, 1, 0); }, POLY, 0, 0, 0},
        {"r_border", [] { return tb_border(0, 0, 2400, 1200); }, LEVEL, 2, 0, 1},
        {"r_padstack", [] { return r_padstack(7, 0, 0, 10); }, LEVEL, 3, 1, 2},
        {"r_stdpad", [] { int r = r_padstack(7, 0, 0, 10); return r ? r : r_stdpad(7, -1, 1, 30); }, LEVEL, 3, 1, 2},
        {"r_paddef", [] {
             int r = r_padstack(7, 0, 0, 10);
             if (r)
                 return r;
             tb_polyrect(-30, -30, 30, 30);
             return r_paddef(7, 0);
         }, LEVEL, 3, 1, 2},
        {"r_viastack", [] {
             if (callseq == 2)
                 padstack2();
             return r_viastack(2);
         }, LEVEL, 4, 1, 2},
        {"r_plcpart", [] { return r_plcpart(9, -1, 0, 0, 0, 0, 0, -1, 0, -1); }, LEVEL, 5, 1, 4},
        {"r_plcpin", [] { return r_plcpin(5, -1, -1, 100, 100, 0, 0, -1, 1, 60, 0); }, LEVEL, 5, 1, 4},
        {"r_setpingateswap", [] {
             if (callseq == 4)
                 place5();
             return r_setpingateswap(1, 1, 0, 0, 0, 0, 0);
         }, LEVEL, 5, 1, 4},
        {"r_plcjctcop", [] { tb_polyrect(300, 300, 400, 400); return r_plcjctcop(0, 4); }, LEVEL, 5, 1, 4},
        {"r_plccopper", [] { tb_polyrect(300, 300, 400, 400); return r_plccopper(0, 4); }, LEVEL, 5, 1, 4},
        {"r_plcfarea", [] { tb_polyrect(300, 300, 400, 400); return r_plcfarea(0); }, LEVEL, 5, 1, 4},
        {"r_plcpowarea", [] { tb_polyrect(300, 300, 400, 400); return r_plcpowarea(0, 4); }, LEVEL, 5, 1, 4},
        {"r_storecon", [] {
             if (callseq == 4)
                 place5();
             return r_storecon(5, 0, 0.01, 2, pinids2);
         }, LEVEL, 6, 1, 4},
        {"r_clrpath", [] { return r_clrpath(); }, PATH, 0, 0, 0},
        {"r_pathpoint", [] { return r_pathpoint(10, 10, 0); }, PATH, 0, 0, 0},
        {"r_conpath fixed 0", [] { return r_conpath(4, 1, 0, 60, 0); }, PATH, 0, 0, 0},
        {"r_conpath fixed 1", [] { return r_conpath(4, 1, 0, 60, 1); }, LEVEL, 7, 1, 4},
        {"r_convia fixed 0", [] { return r_convia(4, 1, 600, 300, 1, 0); }, PATH, 0, 0, 0},
        {"r_convia fixed 1", [] { return r_convia(4, 1, 600, 300, 1, 1); }, LEVEL, 7, 1, 4},
        {"r_evalpaths", [] { return r_evalpaths(); }, LEVEL, 8, 1, 4},
        {"r_route", [] { return r_route(); }, LEVEL, 8, 1, 4},
        {"r_iroute", [] { return r_iroute(1, 2); }, LEVEL, 8, 1, 4},
        {"r_svroute", [] { return r_svroute(1); }, LEVEL, 8, 1, 4},
        {"r_croute", [] { return r_croute(); }, LEVEL, 8, 1, 4},
        {"r_ruroute", [] { return r_ruroute(); }, LEVEL, 8, 1, 4},
        {"r_optimize", [] { return r_optimize(); }, LEVEL, 8, 1, 4},
        {"r_redraw", [] { return r_redraw(); }, LEVEL, 8, 1, 4},
        {"r_makeswapsperm", [] { return r_makeswapsperm(); }, LEVEL, 8, 1, 4},
        {"r_term", [] { return r_term(); }, TERM, 0, 0, 0},
    };
}

// Brings a fresh kernel to the level.
void reach(int level)
{
    tb_reset();
    // The routing entry point reports and outputs its result.
    static r_rechost host;
    host = r_rechost{};
    rh_register(&host);
    const std::function<int()> steps[] = {
        [] { return tb_init(0, 40, 60, 3, 1, pownets); },
        [] { return tb_border(0, 0, 2400, 1200); },
        [] {
            padstack2();
            int r = r_padstack(1, 0, 0, 10);
            return r ? r : r_stdpad(1, -1, 2, 30);
        },
        [] { return r_viastack(1); },
        [] {
            place5();
            return errflag ? -1 : 0;
        },
        [] { return r_storecon(4, 0, 0.01, 2, pinids); },
        [] { return r_clrpath(); },
        [] { return r_route(); },
    };
    for (int l = 0; l < level; l++)
        ASSERT_EQ(steps[l](), 0) << "step to level " << l + 1;
    ASSERT_EQ(callseq, level);
}

int accepted(const Entry &e, int level)
{
    switch (e.rule) {
    case ANY:
        return 1;
    case POLY:
    case TERM:
        return level >= 1;
    case PATH:
        return (level >= 4 && level <= 7) || level == 8;
    default:
        return (e.stay && level == e.target) || (level < e.target && level >= e.lowest);
    }
}

TEST_F(KernelTest, EveryEntryPointAtEveryLevel)
{
    for (const Entry &e : entries())
        for (int level = 0; level <= 8; level++) {
            SCOPED_TRACE(std::string(e.name) + " at level " + std::to_string(level));
            reach(level);
            int ok = accepted(e, level);
            int r = e.call();
            if (ok) {
                EXPECT_EQ(r, 0);
                EXPECT_EQ(errflag, 0);
                int expect = e.rule == LEVEL ? e.target : e.rule == TERM ? 0 : level;
                if (e.rule == PATH && level < 8)
                    expect = 7;
                EXPECT_EQ(callseq, expect);
            } else {
                EXPECT_EQ(r, -1);
                EXPECT_EQ(r_errstat, RS_ORDER);
                EXPECT_EQ(callseq, level);
                EXPECT_EQ(errflag, e.rule != TERM);
            }

            // With the error state set, a call in order is refused with 4
            // (the polygon buffer with 2); the tables still work.
            reach(level);
            seterr(RS_RANGE);
            r = e.call();
            if (e.rule == ANY) {
                EXPECT_EQ(r, 0);
            } else if (e.rule == TERM) {
                EXPECT_EQ(r, level >= 1 ? 0 : -1);
                EXPECT_EQ(errflag, 0);
            } else {
                EXPECT_EQ(r, -1);
                EXPECT_EQ(r_errstat, ok && e.rule != POLY ? RS_ERRSTATE : RS_ORDER);
                EXPECT_EQ(callseq, level);
            }
        }
}

TEST_F(KernelTest, OrderEdgeCases)
{
    ASSERT_EQ(tb_init(), 0);
    EXPECT_EQ(tb_init(), -1);
    EXPECT_EQ(r_errstat, RS_ORDER);

    tb_reset();
    EXPECT_EQ(r_border(), -1);
    EXPECT_EQ(r_errstat, RS_ORDER);

    reach(2);
    EXPECT_EQ(r_storecon(4, 0, 0.01, 2, pinids), -1);
    EXPECT_EQ(r_errstat, RS_ORDER);

    reach(3);
    EXPECT_EQ(r_plcpart(1, -1, 0, 0, 0, 0, 0, -1, 0, -1), -1);
    EXPECT_EQ(r_errstat, RS_ORDER);

    reach(8);
    EXPECT_EQ(r_conpath(4, 1, 0, 60, 0), 0);
    EXPECT_EQ(callseq, 8);
    EXPECT_EQ(r_conpath(4, 1, 0, 60, 1), -1);
    EXPECT_EQ(r_errstat, RS_ORDER);
}

TEST_F(KernelTest, RoutingArgumentsAndUnknownNet)
{
    const std::function<int()> bad[] = {
        [] { return r_iroute(-1, 0); },
        [] { return r_iroute(0, -1); },
        [] { return r_svroute(-1); },
    };
    for (const auto &b : bad) {
        reach(8);
        EXPECT_EQ(b(), -1);
        EXPECT_EQ(r_errstat, RS_RANGE);
    }
    reach(8);
    EXPECT_EQ(r_netroute(12345), -1);
    EXPECT_EQ(r_errstat, RS_NOCON);
}

TEST_F(KernelTest, FailedInitReleasesItsMemory)
{
    const int nets[] = {5, -1};
    EXPECT_EQ(tb_init(0, 40, 60, 2, 2, nets), -1);
    EXPECT_EQ(r_errstat, RS_RANGE);
    EXPECT_EQ(callseq, 0);
    EXPECT_EQ(rv_lec.n, 0);         // the class made for net 5 is gone
    EXPECT_EQ(r_term(), -1);
    EXPECT_EQ(tb_init(), 0);
}

// ---------------------------------------------------------------------------
// Memory hooks and host callbacks

TEST_F(KernelTest, HookFailureLeavesTheErrorState)
{
    void *before = m_malloc(32);
    ASSERT_EQ(tb_init(), 0);
    m_setfaillimit(0);
    EXPECT_EQ(m_malloc(100), nullptr);
    m_setfaillimit(-1);
    EXPECT_EQ(r_errstat, RS_MEMORY);
    EXPECT_EQ(memsubact, 0);
    EXPECT_EQ(tb_border(0, 0, 2400, 1200), -1);
    EXPECT_EQ(r_errstat, RS_ERRSTATE);
    m_free(before);                  // a block from before r_init
    EXPECT_EQ(r_term(), 0);
    EXPECT_EQ(r_errstat, 0);
    // Without a kernel run the hook is gone: a failure sets no status.
    m_setfaillimit(0);
    EXPECT_EQ(m_malloc(100), nullptr);
    m_setfaillimit(-1);
    EXPECT_EQ(r_errstat, 0);
}

TEST_F(KernelTest, KernelAllocationFailureIsStatusOne)
{
    ASSERT_EQ(tb_init(), 0);
    for (long n = 0;; n++) {
        ASSERT_LT(n, 200);
        tb_reset();
        ASSERT_EQ(tb_init(), 0);
        r_clrpoly();
        r_polypoint(0, 0, 0);
        r_polypoint(2400, 0, 0);
        r_polypoint(2400, 1200, 0);
        r_polypoint(0, 1200, 0);
        m_setfaillimit(n);
        int r = r_border();
        m_setfaillimit(-1);
        if (r == 0)
            break;
        EXPECT_EQ(r_errstat, RS_MEMORY);
        EXPECT_EQ(callseq, 1);
        EXPECT_EQ(r_term(), 0);
    }
}

TEST_F(KernelTest, CallbackFailureIsStatusSevenAfterTheHostReturns)
{
    r_rechost host;
    rh_register(&host);
    host.stopscript = {0, 3};
    host.failat = 2;
    auto run = [](std::function<void()> f) {
        return rk_frame([&] {
            f();
            return 0;
        });
    };
    EXPECT_EQ(run([] { ri_stclear(1); }), 0);
    EXPECT_EQ(ri_stoproute(), 0);
    EXPECT_EQ(run([] { ri_stppoly(1.5, 2, 0); }), -1);
    EXPECT_EQ(r_errstat, RS_HOST);
    EXPECT_EQ(host.log, "stclear 1\nstoproute -> 0\nstppoly 1.5000 2.0000 0\n");
    EXPECT_EQ(ri_stoproute(), 3);

    r_sethost(nullptr);
    EXPECT_EQ(run([] { ri_stterm(); }), -1);
    EXPECT_EQ(r_errstat, RS_HOST);
}

} // namespace
