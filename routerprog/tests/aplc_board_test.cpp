// Placement and swaps on generated boards of 20 to 500 parts, checked with
// GEOS from the kernel's output alone: placed boxes do not overlap, lie
// inside the outline and outside the keep-out areas; a swap run never
// raises the summed size of the net boxes; replaying the output's pin
// exchanges on the nets at entry gives the kernel's final nets.
#include <geos_c.h>
#include <math.h>
#include <stdlib.h>

#include <map>
#include <utility>

#include "routerprog/aplc_int.h"
#include "routerprog/tests/support/plcfeed.h"
#include "routerprog/tests/plcfix.h"

namespace {

// Each test resets the kernel, feeds it a board generated from a seed, runs it and then judges
// what the host object has recorded. One path turns the recorded placements into rectangles, by
// outbox, and hands them to GEOS in checkboxes. The other path computes pin positions from the
// same placements and sums the net boxes in netsum, before and after a swap run. Both paths work
// out mirroring and turning for themselves, so they must keep the same convention: mirror in the
// part's own frame first, then turn.
struct gbox {
    double x1, y1, x2, y2;
};

// Box of a part from its output placement and its entered box values,
// widened by the expansion e.
gbox outbox(const pf_part &p, const rh_part &o, double e)
{
    double l = p.orgleft + e, b = p.orgbottom + e, w = p.width + 2 * e, h = p.height + 2 * e;
    // Offset from the part's origin to its box centre. The expansion cancels out here, so it
    // widens the box without moving it.
    double ox = w / 2 - l, oy = h / 2 - b;
    if (o.mirror)
        oy = -oy;
    // Masking keeps q in 0..3, so the check below also demands an angle from 0 up to less than a
    // full turn: -90 degrees gives q 3 and fails against 270.
    int q = static_cast<int>(lround(o.angle / (M_PI / 2))) & 3;
    EXPECT_NEAR(o.angle, q * M_PI / 2, 1e-9) << "placements turn by quarter turns only";
    double rx = ox, ry = oy;
    if (q == 1)
        rx = -oy, ry = ox;
    else if (q == 2)
        rx = -ox, ry = -oy;
    else if (q == 3)
        rx = oy, ry = -ox;
    // Example: origin (30, 40), box 8 by 6 with the origin 2 from its left and 1 from its bottom,
    // mirrored, turned by 90 degrees. The offset (2, 2) is mirrored to (2, -2) and turned to (2,
    // 2), so the centre is (32, 42). Width and height change places, giving 29..35 by 38..46.
    double cx = o.x + rx, cy = o.y + ry;
    double hw = (q & 1 ? h : w) / 2, hh = (q & 1 ? w : h) / 2;
    return gbox{cx - hw, cy - hh, cx + hw, cy + hh};
}

class Geos {
public:
    GEOSContextHandle_t c = GEOS_init_r();
    ~Geos() { GEOS_finish_r(c); }

    // Takes x and y alternating. GEOS wants a closed ring, so the loop runs one step past the end
    // and k % n repeats the first point: four corners give five coordinates.
    GEOSGeometry *poly(const std::vector<double> &pts)
    {
        size_t n = pts.size() / 2;
        GEOSCoordSequence *s = GEOSCoordSeq_create_r(c, static_cast<unsigned>(n + 1), 2);
        for (size_t k = 0; k <= n; k++)
            GEOSCoordSeq_setXY_r(c, s, static_cast<unsigned>(k), pts[2 * (k % n)],
                                 pts[2 * (k % n) + 1]);
        // The ring takes over the sequence and the polygon the ring, so the caller releases only
        // the polygon.
        return GEOSGeom_createPolygon_r(c, GEOSGeom_createLinearRing_r(c, s), nullptr, 0);
    }
    GEOSGeometry *rect(const gbox &b)
    {
        return poly({b.x1, b.y1, b.x2, b.y1, b.x2, b.y2, b.x1, b.y2});
    }
    double overlap(const GEOSGeometry *a, const GEOSGeometry *b)
    {
        GEOSGeometry *i = GEOSIntersection_r(c, a, b);
        double area = 0;
        GEOSArea_r(c, i, &area);
        GEOSGeom_destroy_r(c, i);
        return area;
    }
    void free(GEOSGeometry *g) { GEOSGeom_destroy_r(c, g); }
};

// Every check on the boxes of the latest output: no two overlap, each is
// covered by the outline and meets no keep-out area.
void checkboxes(const pf_board &b, const std::vector<rh_part> &out, double e)
{
    // Declared first so that its context outlives the geometries made with it.
    Geos g;
    std::map<int, const pf_part *> byid;
    for (const auto &p : b.parts)
        byid[p.id] = &p;
    std::vector<gbox> boxes;
    std::vector<GEOSGeometry *> geo;
    for (const auto &o : out) {
        // A failing ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(byid.count(o.id));
        boxes.push_back(outbox(*byid[o.id], o, e));
        geo.push_back(g.rect(boxes.back()));
    }
    GEOSGeometry *outline = g.poly(b.outline);
    std::vector<GEOSGeometry *> kos;
    for (const auto &k : b.keepouts)
        kos.push_back(g.poly(k));
    int overlaps = 0, outside = 0, onkeepout = 0;
    for (size_t i = 0; i < geo.size(); i++) {
        // GEOSCovers_r answers 2 on an exception, so comparing with 1 counts a failed call as
        // outside. A box touching the outline from inside passes.
        if (GEOSCovers_r(g.c, outline, geo[i]) != 1)
            outside++;
        for (auto *k : kos)
            if (g.overlap(k, geo[i]) > 1e-6)
                onkeepout++;
        for (size_t j = 0; j < i; j++) {
            const gbox &p = boxes[i], &q = boxes[j];
            // Cheap rejection before GEOS is asked; boxes that merely share an edge count as
            // apart.
            if (p.x1 >= q.x2 || q.x1 >= p.x2 || p.y1 >= q.y2 || q.y1 >= p.y2)
                continue;
            if (g.overlap(geo[i], geo[j]) > 1e-6)
                overlaps++;
        }
    }
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(onkeepout, 0);
    for (auto *x : geo)
        g.free(x);
    for (auto *x : kos)
        g.free(x);
    g.free(outline);
}

// Summed width + height of the net boxes, from the output placement and the
// given nets per pin.
double netsum(const pf_board &b, const std::vector<rh_part> &out, const std::vector<int> &nets)
{
    std::map<int, const rh_part *> at;
    for (const auto &o : out)
        at[o.id] = &o;
    std::map<int, gbox> box;
    for (size_t k = 0; k < b.pins.size(); k++) {
        const pf_pin &p = b.pins[k];
        // Pins without a net, and pins of parts missing from the output, add nothing.
        if (nets[k] < 0 || !at.count(p.part))
            continue;
        const rh_part &o = *at[p.part];
        double dx = p.dx, dy = o.mirror ? -p.dy : p.dy;
        double c = cos(o.angle), s = sin(o.angle);
        double x = o.x + c * dx - s * dy, y = o.y + s * dx + c * dy;
        auto it = box.find(nets[k]);
        if (it == box.end()) {
            // The first pin opens a box of no size, so a net with a single pin adds 0.
            box[nets[k]] = gbox{x, y, x, y};
        } else {
            gbox &g = it->second;
            g = gbox{fmin(g.x1, x), fmin(g.y1, y), fmax(g.x2, x), fmax(g.y2, y)};
        }
    }
    double sum = 0;
    for (const auto &kv : box)
        sum += kv.second.x2 - kv.second.x1 + kv.second.y2 - kv.second.y1;
    return sum;
}

// Boards per case, 1 by default. Text without a leading number gives 0, and the seed loops then
// run nothing.
int seeds()
{
    const char *s = getenv("KVB_PLCSEEDS");
    return s ? atoi(s) : 1;
}

class BoardPlacer : public Placer {};

} // namespace

TEST_F(BoardPlacer, FullPlacementKeepsBoxesApartInsideTheOutlineAndOffKeepOuts)
{
    const struct {
        int parts, mode;
        double expand;
    } cases[] = {{20, 0, 0}, {60, 2, 10}, {120, 0, 20}, {500, 0, 0}};
    for (int seed = 1; seed <= seeds(); seed++)
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << c.parts
                                            << " parts, mode " << c.mode);
            a_reset();
            host.clear();
            host.install();
            // a_setdist takes a pointer and writes the current value through it when given -1,
            // hence the copy of the const case value.
            double e = c.expand;
            ASSERT_EQ(a_setdist(A_EXPANDVAL, &e), 0);
            pf_board b;
            ASSERT_EQ(pf_feed(seed, c.parts, PF_UNPLACED, &b), 0) << a_errstat;
            // The generator may deliver fewer parts than asked for, but at least nine tenths: 450
            // of 500.
            ASSERT_GE(b.parts.size(), static_cast<size_t>(c.parts * 9 / 10));
            // Area placement starts at the lower left corner of the outline.
            double sx = b.outline[0] + 100, sy = b.outline[1] + 100;
            int unplaced = -1;
            ASSERT_EQ(a_sitefix(c.mode, sx, sy, &unplaced), 0) << a_errstat;
            // Each part fed is either in the output or counted as unplaced.
            EXPECT_EQ(host.parts.size() + unplaced, b.parts.size());
            EXPECT_LE(unplaced, static_cast<int>(b.parts.size()) / 10);
            checkboxes(b, host.parts, c.expand);
            EXPECT_EQ(a_term(), 0);
        }
}

TEST_F(BoardPlacer, SwapsNeverLengthenAndTheirExchangesReplayThePermutation)
{
    const struct {
        int parts;
        bool placed;
    } cases[] = {{20, true}, {80, false}, {200, true}, {300, false}};
    for (int seed = 1; seed <= seeds(); seed++)
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << c.parts << " parts");
            a_reset();
            host.clear();
            host.install();
            pf_board b;
            // The shifted seed gives boards other than those of the placement test for up to ten
            // seeds.
            ASSERT_EQ(pf_feed(seed + 10, c.parts, c.placed ? PF_SHUFFLED : PF_UNPLACED, &b), 0) << a_errstat;
            std::vector<int> nets;
            for (const auto &p : b.pins)
                nets.push_back(p.net);
            if (!c.placed) {
                ASSERT_EQ(a_sitefix(0, 0, 0, nullptr), 0) << a_errstat;
            } else {
                // A board fed as placed has had no run yet. A run with both swap kinds off makes
                // the kernel report the starting placement, which is the baseline for the
                // measurement.
                ASSERT_EQ(a_setpar(A_PARTSWAPEN, 0), 0);
                ASSERT_EQ(a_setpar(A_PGSWAPEN, 0), 0);
                ASSERT_EQ(a_autoswap(), 0);
                ASSERT_EQ(a_setpar(A_PARTSWAPEN, 1), 0);
                ASSERT_EQ(a_setpar(A_PGSWAPEN, 1), 0);
            }
            // Copied before the host is cleared, so that the swap run's output stands alone.
            std::vector<rh_part> before = host.parts;
            double lbefore = netsum(b, before, nets);
            host.clear();
            ASSERT_EQ(a_multiswap(), 0) << a_errstat;
            // Replay the exchanges on the nets at entry.
            std::map<std::pair<int, int>, size_t> idx;
            for (size_t k = 0; k < b.pins.size(); k++)
                idx[{b.pins[k].part, b.pins[k].pinnum}] = k;
            std::vector<int> replayed = nets;
            // Order matters: nets 1, 2, 3 exchanged at the first two pins, then the last two,
            // become 2, 3, 1; the other way round they become 3, 1, 2.
            for (const auto &s : host.swaps)
                std::swap(replayed[idx.at({s.part1, s.pin1})], replayed[idx.at({s.part2, s.pin2})]);
            double lafter = netsum(b, host.parts, replayed);
            EXPECT_LE(lafter, lbefore + 1e-6);
            EXPECT_LT(lafter, lbefore) << "no swap gained anything";
            EXPECT_FALSE(host.swaps.empty());

            // The replayed nets are the kernel's nets, pin by pin.
            using namespace routerprog;
            int differ = 0;
            for (int k = 0; k < av_lpinl.n; k++) {
                const plc_pin *p = av_lpinl.l[k];
                // The kernel's pin holds an index into its net table, not the caller's net number,
                // so it is translated back before comparing; a negative index means no net.
                int net = p->net < 0 ? -1 : av_lnetl.l[p->net]->netnum;
                differ += replayed[idx.at({av_lpartl.l[p->part]->id, p->pinnum})] != net;
            }
            EXPECT_EQ(differ, 0);
            // The generator's places cross the keep-out areas.
            if (!c.placed)
                checkboxes(b, host.parts, 0);
            EXPECT_EQ(a_term(), 0);
        }
}
