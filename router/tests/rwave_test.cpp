// The search dot queue and the wave on hand-made matrices: queue order and
// counters, the pending-cost stamps, the range margin, the channel sides,
// and the independent check that with mode word 0 the wave is a plain
// breadth-first search (vias counted as their cost plus one step).
#include <stdlib.h>

#include <array>
#include <deque>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "router/tests/rroutefix.h"

namespace {

class WaveTest : public RouteFixture {
protected:
    // Runs a wave in the error frame; -2 when it failed with a status.
    int wave(int dest, int channel, int maxvias, int mode, int guard = 0)
    {
        int r = rk_frame([&] {
            return rf_fillmat(rn_getnetclass(1), dest, channel, maxvias, 0, mode, 0, guard, 0,
                              -1, -1) + 2;
        });
        return r < 0 ? -2 : r - 2;
    }
};

// ---------------------------------------------------------------------------
// Queue

TEST_F(WaveTest, QueueOrderCountersAndSlots)
{
    board(40, 40);
    ru_clrdotb();
    // Same cost: first in, first out. Cost 0 filed while a chain is being
    // read comes after the rest of that chain and before cost 1.
    for (int i = 0; i < 3; i++)
        ru_insdotb(0)->x = i;
    ru_insdotb(2)->x = 10;
    EXPECT_EQ(ru_readdotb()->x, 0);
    ru_insdotb(1)->x = 11;
    ru_insdotb(0)->x = 3;
    std::vector<int> order;
    while (rv_dbrdcnt > 0)
        order.push_back(ru_readdotb()->x);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 10, 11}));

    // 13 consumed chains wrap the modulo count; empty buckets are skipped
    // without counting.
    ru_clrdotb();
    rv_stepcount = rv_stpmodcnt = 0;
    for (int i = 0; i < 13; i++) {
        ru_insdotb(i == 5 ? 40 : 0);
        ru_readdotb();
    }
    EXPECT_EQ(rv_stepcount, 13);
    EXPECT_EQ(rv_stpmodcnt, 0);

    // Slots of a fresh block come from the top down; a block whose dots
    // have all been read is the next one a bucket takes.
    ru_clrdotb();
    rt_search_dot *a = ru_insdotb(0), *b = ru_insdotb(0);
    EXPECT_EQ(b, a - 1);
    rt_search_dot *r = ru_readdotb();
    EXPECT_EQ(r, a);
    EXPECT_EQ(ru_readdotb(), b);
    EXPECT_EQ(ru_insdotb(3), a);

    // Many dots: further blocks, and every dot comes back once in order.
    ru_clrdotb();
    int n = rv_dotsperblk * 3 + 7;
    for (int i = 0; i < n; i++)
        ru_insdotb(i % 5)->x = i;
    EXPECT_GE(ru_dotblocks(), 4);
    int last = -1, cnt = 0;
    while (rv_dbrdcnt > 0) {
        int x = ru_readdotb()->x;
        EXPECT_LE(last % 5, x % 5);
        last = x;
        cnt++;
    }
    EXPECT_EQ(cnt, n);

    // Reading an empty queue is an internal error.
    EXPECT_EQ(rk_frame([] {
                  ru_readdotb();
                  return 0;
              }),
              -1);
    EXPECT_EQ(r_errstat, RS_INTERNAL);
    EXPECT_EQ(r_interr, 1033);
}

// ---------------------------------------------------------------------------
// Wave details

// A pending dot of remaining cost 3 on the cell above the start: a move
// of cost 2 replaces it, one of cost 3 does not (or leaves a pass mark with
// mode bit 10).
TEST_F(WaveTest, PendingCostStamp)
{
    struct {
        int crossdly, mode;
        unsigned expect;
    } cases[] = {{2, 1, 192}, {3, 1, 6}, {3, 1 | 1024, 14}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.crossdly * 10000 + c.mode);
        restart();
        board(12, 12);
        for (int x = 0; x < 12; x++)
            for (int y = 0; y < 12; y++)
                ru_psetlmat(x, y, 0, RC_BLOCKED);
        ru_psetlmat(5, 5, 0, 0);
        // Stamp of remaining cost 3 as seen at the first read (count 1).
        ru_psetlmat(5, 6, 0, 6);
        rv_layat[0] = 1;            // y steps cross the preferred direction
        rv_crossdly = c.crossdly;
        ru_clrdotb();
        addinidot(5, 5, 0, 0, -1);
        EXPECT_EQ(wave(-1, 0, 0, c.mode), -1);
        EXPECT_EQ(ru_getlmat(5, 6, 0), c.expect);
        purgemat();
    }
}

// The range box keeps max(guard + 1, 2) cells off the matrix edge.
TEST_F(WaveTest, RangeMarginDropsDotsNearTheEdge)
{
    struct {
        int x, guard;
        bool visited;
    } cases[] = {{1, 0, false}, {2, 0, true}, {2, 2, false}, {3, 2, true}};
    board(20, 20);
    for (auto &c : cases) {
        SCOPED_TRACE(c.x * 10 + c.guard);
        ru_clrdotb();
        addinidot(c.x, 10, 0, 0, -1);
        EXPECT_EQ(wave(-1, 0, 0, 0, c.guard), -1);
        EXPECT_EQ(ru_getlmat(c.x, 10, 0) >= RC_WAVE, c.visited);
        purgemat();
    }
}

// The anti-preferred grid cost, read from the stamps that dots leave on
// cells just outside the range box (such dots are filed, then dropped):
// with a preferred grid of 2, coordinates 2..3 modulo 4 pay once each.
TEST_F(WaveTest, AntiPreferredGridCost)
{
    board(13, 16);              // guard 5: columns 6, rows 6..9 in the range box
    rv_prefgrid = 2;
    rv_aprefgrdly = 3;
    ru_clrdotb();
    addinidot(6, 8, 0, 0, -1);
    addinidot(6, 6, 0, 0, -1);
    EXPECT_EQ(wave(-1, 0, 0, 4096, 5), -1);
    struct {
        int x, y, cost;
    } cases[] = {{5, 8, 0}, {7, 8, 3}, {5, 6, 3}, {7, 6, 6}};
    for (auto &c : cases)
        EXPECT_EQ(ru_getlmat(c.x, c.y, 0), c.cost + 3) << c.x << "," << c.y;
}

// Without vias a positive channel opens the upper side, a negative one the
// lower side; with vias both sides get the width.
TEST_F(WaveTest, ChannelSides)
{
    struct {
        int channel, maxvias, ymin, ymax;
    } cases[] = {{5, 0, 20, 25}, {-5, 0, 15, 20}, {5, 1, 15, 25}, {0, 0, 2, 37}};
    board(40, 40);
    onecellvia();
    rv_layat[0] = rv_layat[1] = 1;
    for (auto &c : cases) {
        SCOPED_TRACE(c.channel * 10 + c.maxvias);
        ru_clrdotb();
        addinidot(20, 20, 0, 0, -1);
        EXPECT_EQ(wave(-1, c.channel, c.maxvias, 0), -1);
        int ymin = 99, ymax = -1;
        for (int x = 0; x < 40; x++)
            for (int y = 0; y < 40; y++)
                if (ru_getlmat(x, y, 0) >= RC_WAVE)
                    ymin = std::min(ymin, y), ymax = std::max(ymax, y);
        EXPECT_EQ(ymin, c.ymin);
        EXPECT_EQ(ymax, c.ymax);
        purgemat();
    }
}

// The stop callback is polled before the first read and then every 3000.
TEST_F(WaveTest, StopPollEvery3000Reads)
{
    board(60, 60);
    ru_clrdotb();
    addinidot(30, 30, 0, 0, -1);
    host.log.clear();
    EXPECT_EQ(wave(-1, 0, 0, 0), -1);
    size_t polls = 0;
    for (size_t p = host.log.find("stoproute"); p != std::string::npos;
         p = host.log.find("stoproute", p + 1))
        polls++;
    // 56 x 56 cells inside the margin, one read each, plus the start dot.
    EXPECT_EQ(polls, (size_t)((56 * 56) / 3000 + 1));
    host.stopdefault = 7;
    ru_clrdotb();
    addinidot(30, 30, 1, 0, -1);
    EXPECT_EQ(wave(-1, 0, 0, 0), -2);
    EXPECT_EQ(r_errstat, RS_HOST);
}

// ---------------------------------------------------------------------------
// Independent check: mode word 0 is a breadth-first search.

TEST_F(WaveTest, ModeZeroIsBreadthFirst)
{
    int seeds = getenv("KVB_WAVE_SEEDS") ? atoi(getenv("KVB_WAVE_SEEDS")) : 200;
    std::mt19937 rng(12345);
    int reached = 0, withvia = 0;
    for (int seed = 0; seed < seeds; seed++) {
        SCOPED_TRACE(seed);
        restart();
        int w = 12 + (int)(rng() % 40), h = 12 + (int)(rng() % 40);
        board(w, h);
        onecellvia();
        rv_viadelay = 2 + (int)(rng() % 3);
        int viacost = rv_viadelay * 480 / rv_resol;
        int density = 10 + (int)(rng() % 30);
        std::vector<unsigned char> code((size_t)(2 * w * h));
        auto at = [&](int x, int y, int l) -> unsigned char & {
            return code[(size_t)((l * w + x) * h + y)];
        };
        for (int l = 0; l < 2; l++)
            for (int x = 0; x < w; x++)
                for (int y = 0; y < h; y++)
                    if ((int)(rng() % 100) < density)
                        at(x, y, l) = RC_BLOCKED;
        auto inside = [&](int x, int y) { return x >= 2 && y >= 2 && x < w - 2 && y < h - 2; };
        std::vector<std::array<int, 3>> src, dst;
        for (int i = 0; i < 1 + (int)(rng() % 3); i++) {
            int x = 2 + (int)(rng() % (unsigned)(w - 4)), y = 2 + (int)(rng() % (unsigned)(h - 4));
            int l = (int)(rng() % 2);
            at(x, y, l) = 66;
            src.push_back({x, y, l});
        }
        for (int i = 0; i < 1 + (int)(rng() % 3); i++) {
            int x = 2 + (int)(rng() % (unsigned)(w - 4)), y = 2 + (int)(rng() % (unsigned)(h - 4));
            int l = (int)(rng() % 2);
            if (at(x, y, l) == 66)
                continue;
            at(x, y, l) = 72;
            dst.push_back({x, y, l});
        }
        for (int l = 0; l < 2; l++)
            for (int x = 0; x < w; x++)
                for (int y = 0; y < h; y++)
                    ru_psetlmat(x, y, l, at(x, y, l));

        // Reference: breadth-first over the cells; a via is a chain of
        // viacost + 1 steps to the same cell on the other layer.
        const int INF = 1 << 29;
        std::vector<int> dist(code.size(), INF);
        std::vector<std::vector<int>> level(1);
        auto id = [&](int x, int y, int l) { return (l * w + x) * h + y; };
        for (auto &s : src) {
            dist[(size_t)id(s[0], s[1], s[2])] = 0;
            level[0].push_back(id(s[0], s[1], s[2]));
        }
        int found = -1, nonempty = 0;
        for (int d = 0; d < (int)level.size() && found < 0; d++) {
            bool any = false;
            for (int n : level[(size_t)d]) {
                if (dist[(size_t)n] != d)
                    continue;
                any = true;
                int l = n / (w * h), x = (n % (w * h)) / h, y = n % h;
                if (at(x, y, l) == 72) {
                    found = d;
                    continue;
                }
                auto push = [&](int m, int nd) {
                    if (dist[(size_t)m] <= nd)
                        return;
                    dist[(size_t)m] = nd;
                    if ((int)level.size() <= nd)
                        level.resize((size_t)nd + 1);
                    level[(size_t)nd].push_back(m);
                };
                static const int dx[4] = {0, 0, -1, 1}, dy[4] = {1, -1, 0, 0};
                for (int k = 0; k < 4; k++) {
                    int tx = x + dx[k], ty = y + dy[k];
                    unsigned c = at(tx, ty, l);
                    if (inside(tx, ty) && (c == 0 || c == 72))
                        push(id(tx, ty, l), d + 1);
                }
                if (at(x, y, l) == 0 && at(x, y, 1 - l) == 0)
                    push(id(x, y, 1 - l), d + viacost + 1);
            }
            nonempty += any;
        }

        ru_clrdotb();
        for (auto &s : src)
            addinidot(s[0], s[1], s[2], 0, -1);
        int arr = wave(-1, 0, 1000, 0);
        ASSERT_NE(arr, -2) << r_interr;
        ASSERT_EQ(arr >= 0, found >= 0);
        if (found < 0) {
            purgemat();
            continue;
        }
        EXPECT_EQ(at(rv_xdest, rv_ydest, rv_sdest), 72);
        // Every bucket up to the arrival was read at most once, at least
        // the levels at which the search found new cells.
        EXPECT_LE(rv_stepcount, found + 1);
        EXPECT_GE(rv_stepcount, nonempty);
        int xd = rv_xdest, yd = rv_ydest, sd = rv_sdest;
        ASSERT_EQ(rk_frame([&] {
                      backtrace(xd, yd, sd, arr, 1000, 0);
                      return 0;
                  }),
                  0)
            << r_interr;
        int len = 0, vias = 0;
        const rt_path_point *prev = nullptr;
        for (int i = 0; i < rv_curpn; i++) {
            const rt_path_point &p = rv_curpl[i];
            if (p.code == PT_VIAMARK) {
                vias++;
                prev = nullptr;
                continue;
            }
            if (p.code >= 16)
                continue;
            if (prev && prev->code == p.code)
                len += abs(p.x - prev->x) + abs(p.y - prev->y);
            prev = &p;
        }
        EXPECT_EQ(len + vias * (viacost + 1), found);
        reached++;
        withvia += vias > 0;
        // The path ends on a source cell.
        const rt_path_point &e = rv_curpl[rv_curpn - 1];
        EXPECT_EQ(at(e.x, e.y, e.code), 66);
        rv_curpn = 0;
        purgemat();
    }
    // The grids exercise both outcomes and paths through vias.
    EXPECT_GT(reached, seeds / 4);
    EXPECT_GT(withvia, seeds / 20);
}

// Subgrid collision: with a plain trace cell directly left of a start dot,
// the y moves are refused; unless the dot is a rip-up start dot or the
// search is the bad-connection search, the x moves too (only a straight
// continuation would pass, and a start dot has none). Without subgrid all
// three open neighbours are entered.
TEST_F(WaveTest, SubgridCollision)
{
    struct {
        int subgrid, ripstart, rolevel;
        bool x, y;
    } cases[] = {
        {1, 0, 0, true, true},
        {2, 0, 0, false, false},
        {2, 1, 0, true, false},
        {2, 0, -1, true, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.subgrid * 100 + c.ripstart * 10 - c.rolevel);
        restart();
        board(20, 20);
        for (int x = 0; x < 20; x++)
            for (int y = 0; y < 20; y++) {
                ru_psetlmat(x, y, 0, RC_BLOCKED);
                ru_psetlmat(x, y, 1, RC_BLOCKED);
            }
        for (auto xy : {std::array<int, 2>{10, 10}, {11, 10}, {10, 11}, {10, 9}})
            ru_psetlmat(xy[0], xy[1], 0, 0);
        ru_psetlmat(9, 10, 0, RC_TRACE);
        rv_subgrid = c.subgrid;
        ru_clrdotb();
        rt_search_dot *d = ru_insdotb(0);
        *d = rt_search_dot{};
        d->x = d->vx = 10, d->y = d->vy = 10;
        d->dir = 4;
        d->dflags = (uint8_t)(c.ripstart ? 0x10 : 0);
        d->ropath = -1, d->viadef = -1;
        int r = rk_frame([&] {
            return rf_fillmat(rn_getnetclass(1), -1, 0, 0, c.rolevel, 0, 0, 0, 0, -1, -1) + 2;
        });
        rv_subgrid = 1;
        EXPECT_EQ(r, 1) << r_interr;
        EXPECT_EQ(ru_getlmat(11, 10, 0) >= RC_WAVE, c.x);
        EXPECT_EQ(ru_getlmat(10, 11, 0) >= RC_WAVE, c.y);
        EXPECT_EQ(ru_getlmat(10, 9, 0) >= RC_WAVE, c.y);
        purgemat();
    }
}

// A way that needs two vias: the backtrace accepts it under a via limit of
// two and stops with an internal error under a limit of one.
TEST_F(WaveTest, BacktraceViaLimit)
{
    for (int limit : {2, 1}) {
        SCOPED_TRACE(limit);
        restart();
        board(20, 20);
        onecellvia();
        for (int y = 0; y < 20; y++)
            ru_psetlmat(10, y, 0, RC_BLOCKED);
        ru_psetlmat(5, 10, 0, 66);
        ru_psetlmat(15, 10, 0, 72);
        ru_clrdotb();
        addinidot(5, 10, 0, 0, -1);
        int arr = wave(-1, 0, 2, 0);
        ASSERT_GE(arr, 0) << r_interr;
        int xd = rv_xdest, yd = rv_ydest, sd = rv_sdest;
        int r = rk_frame([&] {
            backtrace(xd, yd, sd, arr, limit, 0);
            return 0;
        });
        EXPECT_EQ(r, limit == 2 ? 0 : -1);
        if (limit == 1) {
            EXPECT_EQ(r_interr, 1040);
        }
    }
}

} // namespace
