// The kernel's search dot queue and wave against the plain ones they
// replace (rwaveref.h), on seeded random input: the queue gives back the
// same dots in the same order with the same counters, and a wave on a
// random matrix with random start dots, via definitions and call arguments
// ends the same way, leaves every cell and purge flag as the plain wave
// does and leaves the same dots queued. KVB_WAVEFAST_SEEDS sets the number
// of seeds (default 60).
#include <stdlib.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "router/tests/rroutefix.h"
#include "router/tests/rwaveref.h"

namespace {

int seedcount(int dflt)
{
    const char *s = getenv("KVB_WAVEFAST_SEEDS");
    return s ? atoi(s) : dflt;
}

class WaveFast : public RouteFixture {
protected:
    void TearDown() override
    {
        router::ref::ru_reldotb();
        RouteFixture::TearDown();
    }
};

// A dot with the fields of the record that every queue keeps.
struct Seen {
    int x, y, layer, dir, vias, dflags, ropath, viadef, vx, vy, statdly, statacc, runlen;
    int32_t m0, m1;
    bool operator==(const Seen &) const = default;
};
// The neighbour maps only where the wave's terms read them.
Seen seen(const rt_search_dot &d, int maps)
{
    return {d.x,      d.y,     d.layer,   d.dir,    d.vias,
            d.dflags, d.ropath, d.viadef, d.vx,     d.vy,
            d.statdly, d.statacc, d.runlen, maps ? d.nbmap0 : 0, maps ? d.nbmap1 : 0};
}

TEST_F(WaveFast, QueueFilesAndReadsAsThePlainQueue)
{
    board(40, 40);
    std::mt19937 rng(77);
    for (int seed = 0; seed < seedcount(60); seed++) {
        SCOPED_TRACE(seed);
        // One script of operations: insert at a cost (a small cost most of
        // the time), or read; both queues run it in turn.
        std::vector<int> ops;
        int n = 200 + (int)(rng() % 3000);
        for (int i = 0; i < n; i++) {
            unsigned r = rng() % 100;
            ops.push_back(r < 45 ? -1 : r < 90 ? (int)(rng() % 4) : (int)(rng() % 511));
        }
        auto run = [&](bool fast) {
            std::vector<std::array<int, 3>> out;
            rk_frame([&] {
                fast ? ru_clrdotb() : router::ref::ru_clrdotb();
                rv_stepcount = rv_stpmodcnt = 0;
                int k = 0;
                for (int op : ops) {
                    if (op < 0) {
                        if (rv_dbrdcnt <= 0)
                            continue;
                        rt_search_dot *d = fast ? ru_readdotb() : router::ref::ru_readdotb();
                        out.push_back({d->x, rv_stepcount, rv_stpmodcnt});
                    } else {
                        rt_search_dot *d =
                            fast ? ru_insdotb(op) : router::ref::ru_insdotb(op);
                        d->x = (int16_t)k++;
                    }
                }
                while (rv_dbrdcnt > 0) {
                    rt_search_dot *d = fast ? ru_readdotb() : router::ref::ru_readdotb();
                    out.push_back({d->x, rv_stepcount, rv_stpmodcnt});
                }
                return 0;
            });
            return out;
        };
        ASSERT_EQ(run(true), run(false));
    }
}

TEST_F(WaveFast, WaveEndsAndMarksAsThePlainWave)
{
    std::mt19937 rng(4242);
    int ends = 0, vias = 0;
    for (int seed = 0; seed < seedcount(60); seed++) {
        SCOPED_TRACE(seed);
        restart();
        int w = 16 + (int)(rng() % 40), h = 16 + (int)(rng() % 40);
        // Every fifth board is tall: its matrix blocks hold a few columns
        // each, so that a via's columns often lie in two blocks.
        if (seed % 5 == 4)
            h = 700 + (int)(rng() % 900);
        board(w, h);
        // Via definitions: one cell on both layers, and a cross with a
        // larger clearance.
        onecellvia();
        if (rng() % 2) {
            int ps = tb_padstack(30, 0, 1, 20);
            std::vector<rt_shape_dot> pad, route = tb_square(1, 0, 1);
            for (int l = 0; l < 2; l++)
                for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    pad.push_back({dx, dy, (uint8_t)l, 0});
            int plc = tb_shape(ps, pad, 1);
            int rplc = tb_shape(ps, route, 2);
            rt_via_def *v = ru_mc_alcptrlelem(rv_viadef, 10);
            const rt_shape *s = rv_shape[rv_plcoff[plc]->shape];
            const rt_shape *r = rv_shape[rv_plcoff[rplc]->shape];
            v->padlay[0] = v->padlay[1] = v->conlay[0] = v->conlay[1] = 1;
            v->padstack = ps;
            v->shapeplc = plc;
            v->paddots = s->dots, v->paddotn = s->dotn;
            v->routedots = r->dots, v->routedotn = r->dotn;
            v->rmindx = v->rmindy = -1, v->rmaxdx = v->rmaxdy = 1;
            v->partial = (uint8_t)(rng() % 2);
            if (rng() % 2)
                std::swap(rv_viadef.l[0], rv_viadef.l[1]);
        }
        // Parameters of the run.
        rv_viadelay = 2 + (int)(rng() % 10);
        rv_layat[0] = 1 + (int)(rng() % 15), rv_layat[1] = 1 + (int)(rng() % 15);
        rv_prefgrid = (int)(rng() % 3);
        rv_busmode = (int)(rng() % 3);
        rv_viagridx = (int)(rng() % 3);
        rv_subgrid = 1 + (int)(rng() % 2);
        rv_powplrunlen = rng() % 3 ? 0 : 2400;
        int mode = (int)(rng() % 8192);
        int channel = rng() % 3 ? 0 : (int)(rng() % 11) - 5;
        int maxvias = (int)(rng() % 4);
        int guard = rng() % 3 ? 0 : 1 + (int)(rng() % 2);
        int evalmode = rng() % 6 == 0;
        int rolevel = rng() % 5 == 0 ? -1 : rng() % 5 == 0 ? 1 : 0;
        int limitwin = (int)(rng() % 2);
        static const int dests[] = {-1, -1, -1, 0, 3, 63, 79};
        int dest = dests[rng() % 7];

        // Codes: free cells (some recently freed, some marked on existing
        // paths in evaluation mode), pads with and without marks, blocked
        // and border cells, fixed paths, destination traces, areas; guards
        // and plain traces and vias only without rip-up (a rip-up wave
        // would look for the paths through them).
        std::vector<int> pool = {0,  0,  0,  0,  0,  0,  0,  16, 16,  1,   3,   17,  64,  66, 72,
                                 73, 76, 80, 81, 82, 83, 88, 92, 104, 105, 106, 107, 128, 131};
        if (rolevel <= 0)
            for (int c : {65, 84, 85, 86, 87, 96, 97, 98, 99, 112})
                pool.push_back(c);
        int density = 5 + (int)(rng() % 30);
        for (int l = 0; l < 2; l++)
            for (int x = 0; x < w; x++)
                for (int y = 0; y < h; y++) {
                    int c = (int)(rng() % 100) < density ? pool[rng() % pool.size()]
                                                          : (rng() % 4 ? 0 : 16);
                    if (evalmode && c < 64 && rng() % 2)
                        c |= 1;
                    ru_psetlmat(x, y, l, c);
                }
        std::vector<std::array<int, 4>> starts;
        for (int i = 0; i < 1 + (int)(rng() % 5); i++)
            starts.push_back({(int)(rng() % (unsigned)w), (int)(rng() % (unsigned)h),
                              (int)(rng() % 2), (int)(rng() % 2)});
        clrdswindow();
        for (auto &s : starts)
            setdswin(s[0], s[1]);
        cleartempdim();

        // The matrix before, and the two runs from it.
        std::vector<unsigned char> before;
        for (int l = 0; l < 2; l++)
            for (int x = 0; x < w; x++)
                before.insert(before.end(), rv_lmat[l][x], rv_lmat[l][x] + h);
        auto restore = [&] {
            size_t k = 0;
            for (int l = 0; l < 2; l++)
                for (int x = 0; x < w; x++)
                    for (int y = 0; y < h; y++)
                        rv_lmat[l][x][y] = before[k++];
            cleartempdim();
        };
        struct Run {
            int rc = 0, status = 0, xd = 0, yd = 0, sd = 0, rop = 0, pl = 0, steps = 0,
                stp = 0, polls = 0;
            std::vector<unsigned char> cells, flags;
            std::vector<Seen> left;
        };
        int net = rn_getnetclass(1);
        int maps = (mode & (2 | 16 | 32)) || rolevel < 0;
        auto run = [&](bool fast) {
            Run r;
            restore();
            size_t log0 = host.log.size();
            r.rc = rk_frame([&] {
                fast ? ru_clrdotb() : router::ref::ru_clrdotb();
                for (auto &s : starts)
                    fast ? addinidot(s[0], s[1], s[2], s[3], -1)
                         : router::ref::addinidot(s[0], s[1], s[2], s[3], -1);
                auto f = fast ? rf_fillmat : router::ref::rf_fillmat;
                return f(net, dest, channel, maxvias, rolevel, mode, evalmode, guard, limitwin,
                         -1, -1) + 2;
            });
            r.status = r.rc < 0 ? r_errstat * 10000 + r_interr : 0;
            if (r.rc >= 2)
                r.xd = rv_xdest, r.yd = rv_ydest, r.sd = rv_sdest, r.rop = rv_firstrop,
                r.pl = rv_pldest;
            r.steps = rv_stepcount, r.stp = rv_stpmodcnt;
            for (size_t p = host.log.find("stoproute", log0); p != std::string::npos;
                 p = host.log.find("stoproute", p + 1))
                r.polls++;
            for (int l = 0; l < 2; l++)
                for (int x = 0; x < w; x++)
                    r.cells.insert(r.cells.end(), rv_lmat[l][x], rv_lmat[l][x] + h);
            r.flags.assign(rv_lpurmat, rv_lpurmat + rv_xpursize * rv_ypursize);
            if (r.rc >= 0)
                rk_frame([&] {
                    while (rv_dbrdcnt > 0)
                        r.left.push_back(
                            seen(fast ? *ru_readdotb() : *router::ref::ru_readdotb(), maps));
                    return 0;
                });
            // The next run starts from a clean kernel state.
            r_errstat = r_interr = 0;
            errflag = 0;
            return r;
        };
        Run a = run(true), b = run(false);
        ASSERT_EQ(a.rc, b.rc);
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(std::tie(a.xd, a.yd, a.sd, a.rop, a.pl), std::tie(b.xd, b.yd, b.sd, b.rop, b.pl));
        EXPECT_EQ(std::tie(a.steps, a.stp, a.polls), std::tie(b.steps, b.stp, b.polls));
        EXPECT_TRUE(a.cells == b.cells);
        EXPECT_TRUE(a.flags == b.flags);
        EXPECT_TRUE(a.left == b.left);
        ends += a.rc >= 2;
        for (unsigned char c : a.cells)
            vias += c >= RC_WAVE && (c & 15) >= 12;
    }
    // The seeds reach destinations and lay vias.
    if (seedcount(60) >= 60) {
        EXPECT_GT(ends, 5);
        EXPECT_GT(vias, 0);
    }
}

} // namespace
