// Figure-list scan: placement transforms, quarter turns, mirroring, layer
// offsets, name texts, net context, level slots and the nesting limit.
#include "layout/tests/scanfix.h"
#include "layout/tests/netfix.h"

#include <math.h>

#include <string>
#include <vector>

#include "layout/layattr.h"
#include "layout/laylevel.h"
#include "layout/layscan.h"

namespace {

// One record per callback call, so a test can compare what the scan reported and in which order.
// Fields that a callback doesn't receive keep their defaults.
struct seen {
    explicit seen(char k) : kind(k) {}
    char kind;                  // 'P' polygon, 'L' path, 'T' text, 'D' drill, 'M' macro
    int layer = 0;
    // In an 'M' record this is not a net but the pool index of the reference that led to the
    // macro.
    int net = 0;
    int flag = 0;
    int *slot = nullptr;
    std::vector<lay_poly_point> pts;
    // The address the scan passed in, kept only to compare identity. Read coordinates from pts,
    // which is a copy and outlives the callback.
    const lay_poly_point *raw = nullptr;
    double x = 0, y = 0, angle = 0, size = 0;
    int mirror = 0;
    std::string text;
    int angclass = 0;
};

// Shared by the recording callbacks. scanall empties it; a test that calls l_scanpool or
// l_scanflist directly has to clear it first.
std::vector<seen> got;
// What cbmac answers: 2 enters the macro, 3 makes the scan fail. Callbacks written inside the
// tests also use 0 to skip a macro and 1 to enter it with the level flag set.
int macresult = 2;

// The angle class and reference index are asked for during the call, since they describe the
// scan's current level and not the finished scan. A missing reference name is stored as an empty
// text.
int cbmac(lay_macro_header *, int, int flag, const char *ref, void *, int *slot)
{
    seen s('M');
    s.flag = flag;
    s.slot = slot;
    s.text = ref ? ref : "";
    s.angclass = l_macangclass();
    s.net = l_getscrefpidx();
    got.push_back(s);
    return macresult;
}

// Copies the points at once, because transformed points live in storage of the scan and not in the
// polygon record.
int cbpoly(lay_poly_rec *p, lay_poly_point *pts, int layer, int flag, int net, int *slot)
{
    seen s('P');
    s.layer = layer;
    s.net = net;
    s.flag = flag;
    s.slot = slot;
    s.pts.assign(pts, pts + p->npoints);
    s.raw = pts;
    got.push_back(s);
    return 0;
}

int cbpath(lay_path_rec *p, lay_poly_point *pts, int layer, int flag, int *slot)
{
    seen s('L');
    s.layer = layer;
    s.flag = flag;
    s.slot = slot;
    s.pts.assign(pts, pts + p->npoints);
    got.push_back(s);
    return 0;
}

int cbtext(lay_text_rec *, double x, double y, double angle, int mirror, int layer,
           double size, const char *text, int flag)
{
    seen s('T');
    s.x = x;
    s.y = y;
    s.angle = angle;
    s.mirror = mirror;
    s.layer = layer;
    s.size = size;
    s.text = text;
    s.flag = flag;
    got.push_back(s);
    return 0;
}

int cbdrill(lay_drill_rec *, double x, double y, int flag, int net, int *slot)
{
    seen s('D');
    s.x = x;
    s.y = y;
    s.flag = flag;
    s.net = net;
    s.slot = slot;
    got.push_back(s);
    return 0;
}

// Scans with the recording callbacks and without net context, passing on the scan's result. After
// a failure got still holds what was reported up to that point.
int scanall(int idx, double x = 0, double y = 0, double a = 0, int topflag = 0)
{
    got.clear();
    return l_scanpool(idx, x, y, a, topflag, 0, cbmac, cbpoly, cbpath, cbtext, cbdrill,
                      nullptr, nullptr);
}

// Keeps the order of the walk, so an index into the result means the n-th piece of that kind.
std::vector<seen> only(char kind)
{
    std::vector<seen> v;
    for (const seen &s : got)
        if (s.kind == kind)
            v.push_back(s);
    return v;
}

// Resets macresult because a test may leave it at 3. With the top layer at 3, mirroring swaps
// layers 0 and 3; planclass 101 is the default here, and the layout tests set 100.
class LayScan : public LayModel {
protected:
    void SetUp() override
    {
        LayModel::SetUp();
        macresult = 2;
        cp.toplayer = 3;
        planclass = 101;
    }
    void TearDown() override
    {
        planclass = -1;
        LayModel::TearDown();
    }
};

}   // namespace

TEST_F(LayScan, UnplacedTopLevelPolygonIsReportedAsStored)
{
    int p = sf_square(2, 5, 5);
    ASSERT_EQ(scanall(p), 0);
    ASSERT_EQ(got.size(), 1u);
    // Same address, not just equal points: without a placement to apply, the stored array is
    // handed out uncopied.
    EXPECT_EQ(got[0].raw, static_cast<lay_poly_rec *>(pooll[p]->data)->points);
    EXPECT_EQ(got[0].layer, 2);
    EXPECT_EQ(rstkcnt, 0);
}

TEST_F(LayScan, PlacementMapsThroughTranslationRotationMirrorAndOrigin)
{
    // Pad with origin (10, 0): its point (11, 2) is (1, 2) from the origin.
    int pad = sf_mac(103, "p", 10, 0);
    sf_content(pad, {sf_drill(11, 2, 1)});
    // The offset (1, 2) is mirrored first, then rotated, then moved to (100, 200). A quarter turn
    // makes it (-2, 1), hence (98, 201). Mirrored it is (1, -2), and the same turn gives (2, 1),
    // hence (102, 201).
    struct {
        float angle;
        int mirror;
        double x, y;
    } cases[] = {
        {0, 0, 101, 202},
        {static_cast<float>(M_PI_2), 0, 98, 201},
        {static_cast<float>(M_PI), 0, 99, 198},
        {static_cast<float>(3 * M_PI_2), 0, 102, 199},
        {0, 1, 101, 198},
        {static_cast<float>(M_PI_2), 1, 102, 201},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.angle + 10 * c.mirror);
        int ref = sf_uref(pad, 100, 200, c.angle, 0, c.mirror);
        ASSERT_EQ(scanall(ref), 0);
        auto d = only('D');
        ASSERT_EQ(d.size(), 1u);
        // Exact comparison on purpose: quarter turns must swap and negate coordinates instead of
        // going through sine and cosine.
        EXPECT_EQ(d[0].x, c.x);
        EXPECT_EQ(d[0].y, c.y);
    }
}

TEST_F(LayScan, NearQuarterTurnsAreExactFurtherOffUsesTrigonometry)
{
    int pad = sf_mac(103, "p");
    sf_content(pad, {sf_drill(1000, 0, 1)});
    // An angle 0.00005 off is taken as a true quarter turn, so (1000, 0) lands exactly on (0,
    // 1000). At 0.001 off the class is -1 and x becomes 1000 * cos(pi/2 + 0.001), about -1.
    int exact = sf_uref(pad, 0, 0, static_cast<float>(M_PI_2 + 0.00005));
    ASSERT_EQ(scanall(exact), 0);
    EXPECT_EQ(got[0].angclass, 1);
    EXPECT_EQ(only('D')[0].x, 0.0);
    EXPECT_EQ(only('D')[0].y, 1000.0);
    int trig = sf_uref(pad, 0, 0, static_cast<float>(M_PI_2 + 0.001));
    ASSERT_EQ(scanall(trig), 0);
    EXPECT_EQ(got[0].angclass, -1);
    EXPECT_NEAR(only('D')[0].x, -1.0, 0.01);
    EXPECT_NE(only('D')[0].y, 1000.0);
}

TEST_F(LayScan, ZeroAngleInsideARotatedLevelKeepsItsClass)
{
    int pad = sf_mac(103, "pad");
    sf_content(pad, {sf_drill(1, 0, 1)});
    int ps = sf_mac(102, "ps");
    sf_content(ps, {sf_uref(pad, 0, 0, 0)});
    // The outer level snaps to class 3, and the pad placed at angle 0 inside must inherit that. If
    // it went back to the unsnapped angle, the drill's x would be about 0.00005 instead of 0.
    int ref = sf_uref(ps, 0, 0, static_cast<float>(3 * M_PI_2 + 0.00005));
    ASSERT_EQ(scanall(ref), 0);
    ASSERT_EQ(only('M').size(), 2u);
    EXPECT_EQ(only('M')[1].angclass, 3);
    EXPECT_EQ(only('D')[0].x, 0.0);
    EXPECT_EQ(only('D')[0].y, -1.0);
}

TEST_F(LayScan, MirroredPartReversesPointsAndSwapsLayersAndSides)
{
    int pad = sf_mac(103, "pad");
    // Asymmetric on purpose: only point 2 is an arc, so the test can tell whether the kind travels
    // with its point when the order is reversed.
    int poly = sf_poly(0, 1, {{0, 0, 0}, {4, 0, 0}, {4, 4, 1}, {0, 4, 0}});
    sf_content(pad, {poly, sf_square(-1, 0, 0), sf_text("x", 1024, 0, 0, 0.5f)});
    int part = sf_mac(101, "part");
    sf_content(part, {sf_uref(pad, 0, 0)});
    int ref = sf_nref("ic1", part, 0, 0, 0, 0, 1);
    ASSERT_EQ(scanall(ref), 0);
    auto p = only('P');
    ASSERT_EQ(p.size(), 2u);
    // Layer 0 becomes 3, the top layer, while -1 names no single signal layer and stays. The text
    // below moves from 1024 to its counterpart 1025 in the same way.
    EXPECT_EQ(p[0].layer, 3);
    EXPECT_EQ(p[1].layer, -1);
    // Point i lands at n - 1 - i, y negated; the arc kind goes with its point.
    const float want[4][3] = {{0, -4, 0}, {4, -4, 1}, {4, 0, 0}, {0, 0, 0}};
    // Mirroring alone would flip the sense of rotation of the outline; reversing the order
    // restores it. Point 2, (4, 4) with kind 1, ends up at index 1 as (4, -4).
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(p[0].pts[i].x, want[i][0]) << i;
        EXPECT_EQ(p[0].pts[i].y, want[i][1]) << i;
        EXPECT_EQ(p[0].pts[i].kind, want[i][2]) << i;
    }
    auto t = only('T');
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].layer, 1025);
    EXPECT_EQ(t[0].mirror, 1);
    EXPECT_DOUBLE_EQ(t[0].angle, -0.5);
}

TEST_F(LayScan, LayerOffsetsReplaceOrShiftSignalLayersOnly)
{
    int pad = sf_mac(103, "pad");
    sf_content(pad, {sf_square(1, 0, 0), sf_square(-1, 0, 0), sf_square(1026, 0, 0),
                     sf_square(LAY_LAYTOP, 0, 0)});
    int ps = sf_mac(102, "ps");
    sf_content(ps, {sf_uref(pad, 0, 0)});
    // The expected layers follow the order of the pad's content. Offset 2 shifts 1 to 3 and the
    // top layer 3 to 5, with no clamping to the top layer. The negative offsets replace signal
    // layers: -5 puts both on layer 3, while -6 and -1 appear unchanged. 1040 replaces all four,
    // even -1 and 1026.
    struct {
        int offset;
        int layers[4];
    } cases[] = {
        {0, {1, -1, 1026, 3}},
        {2, {3, -1, 1026, 5}},
        {-6, {-6, -1, 1026, -6}},
        {-1, {-1, -1, 1026, -1}},
        {-5, {3, -1, 1026, 3}},
        {1040, {1040, 1040, 1040, 1040}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        int part = sf_mac(101, ("part" + std::to_string(c.offset)).c_str());
        // The offset sits on the pin's reference, two levels above the squares, so it has to be
        // carried down through the padstack to the pad.
        sf_content(part, {sf_nref("1", ps, 0, 0, 0, c.offset)});
        ASSERT_EQ(scanall(sf_nref("ic", part, 0, 0)), 0);
        auto p = only('P');
        ASSERT_EQ(p.size(), 4u);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(p[i].layer, c.layers[i]) << i;
    }
}

TEST_F(LayScan, DollarTextShowsTheReferenceNameAtItsNamePlacement)
{
    int part = sf_mac(101, "so8");
    sf_content(part, {sf_text("$", 1024, 1, 2, 0, 1, 0, 0), sf_text("@", 1024, 1, 2, 0, 1, 0, 1),
                      sf_text("$x", 1024, 1, 2)});
    // The lower-case name is reported in upper case. Both "$" and "@" are replaced, but only as
    // the whole text, which is why "$x" comes through unchanged.
    int ref = sf_nref("u12", part, 100, 0);
    // Moves the name to (7, 8) relative to the reference, so the logical text lands at 100 + 7 =
    // 107, with the angle and size given here instead of its own.
    sf_nameplc(ref, 7, 8, 0.25f, 3, 0);
    ASSERT_EQ(scanall(ref), 0);
    auto t = only('T');
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, "U12");
    EXPECT_EQ(t[0].x, 101);         // physical: its own position
    EXPECT_EQ(t[1].text, "U12");
    EXPECT_EQ(t[1].x, 107);         // logical: the placement's
    EXPECT_EQ(t[1].y, 8);
    EXPECT_FLOAT_EQ(t[1].angle, 0.25f);
    EXPECT_EQ(t[1].size, 3);
    EXPECT_EQ(t[2].text, "$x");
    // Outside a reference "$" stays as it is.
    ASSERT_EQ(scanall(sf_text("$", 1024, 0, 0)), 0);
    EXPECT_EQ(got[0].text, "$");
}

TEST_F(LayScan, FixedTextIsNotRotatedOrMirroredWithItsReference)
{
    int part = sf_mac(101, "p");
    // The last argument 2 makes the first text fixed. The second is mirrored to -0.5 and then
    // turned by pi, giving pi - 0.5; the tolerance covers pi being stored as a float.
    sf_content(part, {sf_text("a", 1024, 0, 0, 0.5f, 1, 0, 2), sf_text("b", 1024, 0, 0, 0.5f)});
    ASSERT_EQ(scanall(sf_nref("x", part, 0, 0, static_cast<float>(M_PI), 0, 1)), 0);
    auto t = only('T');
    EXPECT_EQ(t[0].mirror, 0);
    EXPECT_DOUBLE_EQ(t[0].angle, 0.5);
    EXPECT_EQ(t[1].mirror, 1);
    EXPECT_NEAR(t[1].angle, M_PI - 0.5, 1e-6);
}

// A header scanned directly has no reference to place it, yet its origin is still subtracted: (11,
// 22) - (10, 20) = (1, 2).
TEST_F(LayScan, ScanOfAMacroHeaderIsRelativeToItsOrigin)
{
    int pad = sf_mac(103, "pad", 10, 20);
    sf_content(pad, {sf_drill(11, 22, 1)});
    ASSERT_EQ(scanall(pad), 0);
    EXPECT_EQ(only('D')[0].x, 1);
    EXPECT_EQ(only('D')[0].y, 2);
}

TEST_F(LayScan, TwentyLevelsWalkTheTwentyFirstFails)
{
    int mac = sf_mac(103, "m0");
    sf_content(mac, {sf_drill(0, 0, 1)});
    int top = -1;
    // Each turn wraps the previous macro in another reference shifted by 1 in x. In turn i, top is
    // i levels deep, so at 20 levels the drill has moved to x = 20. After the loop top is the
    // 21-level reference.
    for (int i = 1; i <= 21; i++) {
        top = sf_uref(mac, 1, 0);
        if (i == 20) {
            ASSERT_EQ(scanall(top), 0);
            EXPECT_EQ(only('D')[0].x, 20);
        }
        mac = sf_mac(103, ("m" + std::to_string(i)).c_str());
        sf_content(mac, {top});
    }
    rstkcnt = 0;
    ASSERT_EQ(scanall(top), -1);
    // A scan that fails halfway must unwind both stacks completely, or the next scan would start
    // with levels already used up.
    EXPECT_EQ(rstkcnt, 0);
    EXPECT_EQ(scinirstkcnt, 0);
}

TEST_F(LayScan, ViaNetReachesItsPadsCopperAndDrill)
{
    int pad = sf_mac(103, "pad");
    // The two squares differ only in type. The plain one takes the via's net, the one of type 2 is
    // a keepout and must not.
    sf_content(pad, {sf_square(1, 0, 0), sf_square(1, 0, 0, 2), sf_drill(0, 0, 1)});
    int ps = sf_mac(102, "via");
    sf_content(ps, {sf_uref(pad, 0, 0)});
    int via = sf_uref(ps, 5, 5, 0, 0, 0, 5);
    ASSERT_EQ(scanall(via), 0);
    EXPECT_EQ(only('M')[0].net, via);      // the reference that reached it
    EXPECT_NE(only('M')[1].net, via);      // the pad's reference in the padstack
    EXPECT_EQ(pooll[only('M')[1].net]->type, LAY_PT_UNREF);
    auto p = only('P');
    EXPECT_EQ(p[0].net, 5);
    EXPECT_EQ(p[1].net, -1);        // keepout: no net
    EXPECT_EQ(only('D')[0].net, 5);
    // A polygon of its own net keeps it; outside the via there is no net.
    ASSERT_EQ(scanall(sf_poly(1, 4, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 9)), 0);
    EXPECT_EQ(got[0].net, 9);
    ASSERT_EQ(scanall(sf_square(1, 0, 0)), 0);
    EXPECT_EQ(got[0].net, -1);
}

TEST_F(LayScan, MirrorVisibilityInALayout)
{
    planclass = 100;
    int part = sf_mac(101, "p");
    // The last argument limits visibility: 1 shows the polygon only unmirrored, 2 only mirrored.
    // Each placement therefore reports exactly one of the two, on 1024 as placed and on 1025 when
    // mirrored.
    sf_content(part, {sf_poly(1024, 6, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, -1, 1),
                      sf_poly(1024, 6, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, -1, 2)});
    ASSERT_EQ(scanall(sf_nref("a", part, 0, 0)), 0);
    EXPECT_EQ(only('P').size(), 1u);
    EXPECT_EQ(only('P')[0].layer, 1024);
    ASSERT_EQ(scanall(sf_nref("b", part, 0, 0, 0, 0, 1)), 0);
    EXPECT_EQ(only('P').size(), 1u);
    EXPECT_EQ(only('P')[0].layer, 1025);
    // The rule holds without a reference too: at the top level nothing is mirrored, so the
    // mirrored-only polygon is not reported.
    ASSERT_EQ(scanall(sf_poly(1024, 6, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, -1, 2), 10, 10), 0);
    EXPECT_TRUE(got.empty());
}

TEST_F(LayScan, HatchLinesAreRelativeToThePolygonsFirstPoint)
{
    int poly = sf_poly(1, 8, {{100, 50, 0}, {200, 50, 0}, {200, 80, 0}});
    int h1 = sf_path(1, 2, {{0, 0, 0}, {10, 0, 0}});
    int h2 = sf_path(1, 2, {{0, 5, 0}, {10, 5, 0}});
    // Hatch lines hang below their polygon as a chain. Their points count from the polygon's first
    // point (100, 50), so (10, 5) on the second line is reported as (110, 55).
    pooll[poly]->sub = h1;
    pooll[h1]->next = h2;
    ASSERT_EQ(scanall(poly, 0, 0, 0), 0);
    auto l = only('L');
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1].pts[1].x, 110);
    EXPECT_EQ(l[1].pts[1].y, 55);
    // Each line takes a level slot, the hatched polygon itself none.
    EXPECT_EQ(li_conlevelcnt(poly), 2);
}

// A part with two pins (padstacks of two pads each), a copper polygon, a
// keepout and a text: three slots. The pads of a pin share its slot.
TEST_F(LayScan, LevelSlotsFollowTheCopperPiecesInWalkOrder)
{
    int pad = sf_mac(103, "pad");
    sf_content(pad, {sf_square(1, 0, 0)});
    int ps = sf_mac(102, "ps");
    sf_content(ps, {sf_uref(pad, 0, 0), sf_uref(pad, 0, 0, 0, 1)});
    int part = sf_mac(101, "dip");
    sf_content(part, {sf_nref("1", ps, 0, 0), sf_nref("2", ps, 10, 0), sf_square(1, 5, 5),
                      sf_square(1, 5, 5, 2), sf_text("t", 1024, 0, 0)});
    int ref = sf_nref("ic1", part, 0, 0);
    // Two pins plus one copper polygon make three slots; the keepout and the text take none. The
    // slot array below must have exactly this length.
    ASSERT_EQ(li_conlevelcnt(ref), 3);
    lay_figure_node *node = lf_place(ref);
    int slots[3] = {};
    node->levels = slots;
    node->levcnt = 3;
    got.clear();
    ASSERT_EQ(l_scanflist(node, 0, 0, 0, 0, 0, cbmac, cbpoly, cbpath, cbtext, cbdrill, nullptr,
                          nullptr),
              0);
    auto p = only('P');
    ASSERT_EQ(p.size(), 6u);
    int *want[6] = {&slots[0], &slots[0], &slots[1], &slots[1], &slots[2], nullptr};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(p[i].slot, want[i]) << i;

    // Skipping the first pin's padstack still keeps the second on slot 1, and
    // a pin filter that passes pin 1 over does the same.
    got.clear();
    // Skips only the first padstack: got is empty at that moment, and the 'S' record pushed here
    // makes the test fail for the second. Skipped copper must still advance the slot, or pin 2
    // would write into the slot of pin 1.
    auto skipfirstps = [](lay_macro_header *h, int, int, const char *, void *, int *) {
        return h->ddbclass == 102 && got.empty() ? (got.push_back(seen('S')), 0) : 2;
    };
    ASSERT_EQ(l_scanflist(node, 0, 0, 0, 0, 0, skipfirstps, cbpoly, nullptr, nullptr, nullptr,
                          nullptr, nullptr),
              0);
    p = only('P');
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].slot, &slots[1]);
    EXPECT_EQ(p[2].slot, &slots[2]);

    got.clear();
    // Static because the filter is passed as a plain function pointer and so cannot capture. It
    // returns 0 to pass a pin over and 1 to scan it.
    static int *first;
    first = &slots[0];
    ASSERT_EQ(l_scanflist(node, 0, 0, 0, 0, 0, nullptr, cbpoly, nullptr, nullptr, nullptr,
                          nullptr, [](int *slot) { return slot == first ? 0 : 1; }),
              0);
    p = only('P');
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].slot, &slots[1]);
    // slots is a local array, so the node has to let go of it before the test returns.
    node->levels = nullptr;
    node->levcnt = LAY_NOTSET;
}

TEST_F(LayScan, CallbackMayRunAnInnerScanAndAbortsFail)
{
    static int inner;
    int pad = sf_mac(103, "pad");
    sf_content(pad, {sf_drill(1, 1, 1)});
    inner = sf_uref(pad, 50, 50);
    int outer = sf_uref(pad, 10, 10, static_cast<float>(M_PI_2));
    got.clear();
    static std::vector<double> xs;
    xs.clear();
    auto drill = [](lay_drill_rec *, double x, double, int, int, int *) {
        xs.push_back(x);
        // Starts the inner scan only from the first drill. Both the inner result and the stack
        // depth are checked; a non-zero return here would abort the outer scan and fail the test.
        if (xs.size() == 1) {
            int depth = rstkcnt;
            auto in = [](lay_drill_rec *, double x2, double, int, int, int *) {
                xs.push_back(x2);
                return 0;
            };
            if (l_scanpool(inner, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, in,
                           nullptr, nullptr) != 0 ||
                rstkcnt != depth)
                return 1;
        }
        return 0;
    };
    ASSERT_EQ(l_scanpool(outer, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, drill,
                         nullptr, nullptr),
              0);
    // The outer drill (1, 1) turns to (-1, 1) and moves to x = 9; the inner one is only moved, to
    // 51.
    EXPECT_EQ(xs, (std::vector<double>{9, 51}));
    // Any distinct non-zero value shows that the scan reports its own -1 and does not pass the
    // callback's result through.
    auto abort = [](lay_drill_rec *, double, double, int, int, int *) { return 7; };
    EXPECT_EQ(l_scanpool(outer, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, abort,
                         nullptr, nullptr),
              -1);
    EXPECT_EQ(rstkcnt, 0);
    macresult = 3;
    EXPECT_EQ(scanall(outer), -1);
}

TEST_F(LayScan, ManyPointsGoThroughAHeapCopy)
{
    int pad = sf_mac(103, "pad");
    int poly = sf_poly(1, 1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0},
                              {6, 0, 0}, {7, 0, 0}, {8, 0, 0}, {9, 0, 0}, {10, 0, 0}, {10, 5, 0}});
    sf_content(pad, {poly});
    ASSERT_EQ(scanall(sf_uref(pad, 0, 100)), 0);
    EXPECT_EQ(got[1].pts.size(), 12u);
    EXPECT_EQ(got[1].pts[11].y, 105);
    // The reference is built before the memory limit is set, so the failing allocation is the
    // scan's point copy and not the test's own setup.
    int ref = sf_uref(pad, 0, 100);
    m_setfaillimit(0);
    EXPECT_EQ(scanall(ref), -1);
    m_setfaillimit(-1);
}

TEST_F(LayScan, BoxTransformAndWindowTest)
{
    double lx, ly, ux, uy;
    // The box (1, 1)-(3, 2) is (0, 0)-(2, 1) from its origin (1, 1). Turned by 90 degrees it
    // covers x -1..0 and y 0..2, and moving it by 100 gives x 99..100.
    ASSERT_EQ(l_tfrectbound(100, 0, M_PI_2, 0, 0, 1, 1, 1, 1, 3, 2, &lx, &ly, &ux, &uy), 0);
    EXPECT_EQ(lx, 99);
    EXPECT_EQ(ux, 100);
    EXPECT_EQ(ly, 0);
    EXPECT_EQ(uy, 2);
    EXPECT_EQ(rstkcnt, 0);
    scanrlx = 0;
    scanrly = 0;
    scanrux = 10;
    scanruy = 10;
    // The answer is 1 for a box inside the window, 2 for one that may reach across its edge, 0 for
    // one outside. Touching the edge at 10 still counts as inside.
    EXPECT_EQ(l_macinrange(1, 1, 10, 10), 1);
    EXPECT_EQ(l_macinrange(5, 5, 20, 20), 2);
    EXPECT_EQ(l_macinrange(11, 0, 20, 5), 0);
    static int r[3];
    int pad = sf_mac(103, "pad", 5, 5);
    sf_content(pad, {sf_drill(0, 0, 1)});
    auto mac = [](lay_macro_header *, int, int, const char *, void *, int *) {
        // Box (5, 5)-(8, 6) round origin (5, 5): at (1, 1) rotated by 90
        // degrees it lies in x 0..1, y 1..4; (5, 7)-(8, 8) in x -2..-1.
        r[0] = l_macinrange(5, 5, 8, 6);
        r[1] = l_macinrange(5, 7, 8, 8);
        return 0;
    };
    int ref = sf_uref(pad, 1, 1, static_cast<float>(M_PI_2));
    ASSERT_EQ(l_scanpool(ref, 0, 0, 0, 0, 0, mac, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr),
              0);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], 0);
    // At 0.3 rad the box covers roughly x 0.7..3.9 and y 1..2.8, well inside the window, yet the
    // answer is 2: away from quarter turns full containment is not claimed, so the caller has to
    // look at the pieces.
    ref = sf_uref(pad, 1, 1, 0.3f);
    ASSERT_EQ(l_scanpool(ref, 0, 0, 0, 0, 0, mac, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr),
              0);
    EXPECT_EQ(r[0], 2);
}

// Net context from the netlist: the part of a named reference, the net of
// each pin, the net of a via, and attribute texts of the part.
class LayScanNet : public NetModel {
protected:
    void SetUp() override
    {
        NetModel::SetUp();
        cp.toplayer = 3;
        planclass = 100;
    }
    void TearDown() override
    {
        planclass = -1;
        NetModel::TearDown();
    }
};

namespace {
// The net record handed to each macro callback in walk order, null where a level has none. Cleared
// by the tests before each scan.
std::vector<void *> netrecs;
int cbnetmac(lay_macro_header *, int, int, const char *, void *rec, int *)
{
    netrecs.push_back(rec);
    return 2;
}
}   // namespace

TEST_F(LayScanNet, PinsAndViasGiveTheirNetsToTheirCopper)
{
    nf_tree("gnd", 3);
    nf_endtrees();
    int pad = sf_mac(103, "pad");
    sf_content(pad, {sf_square(1, 0, 0)});
    int ps = sf_mac(102, "ps");
    sf_content(ps, {sf_uref(pad, 0, 0)});
    lay_con_part *part = nf_part("ic1", "dip", {{"1", 3}, {"2", -1}});
    int mac = part->macro;
    int text = sf_text("$val", 1024, 0, 0);
    ASSERT_EQ(li_assattrdef(text), 0);
    // The part's macro gets its content only now, with pin names matching the netlist's "1" and
    // "2". The header is then marked as read, and l_setconpinpool follows once the pin references
    // exist.
    sf_content(mac, {sf_nref("1", ps, 0, 0), sf_nref("2", ps, 10, 0), text});
    sf_hdr(mac)->loadstate = LAY_MAC_READ;
    ASSERT_EQ(l_setconpinpool(0), 0);
    ASSERT_EQ(li_addpartattr(part, "$val", "10k"), 0);
    int ref = sf_nref("ic1", mac, 0, 0);

    netrecs.clear();
    got.clear();
    ASSERT_EQ(l_scanpool(ref, 0, 0, 0, 0, 1, cbnetmac, cbpoly, nullptr, cbtext, nullptr, nullptr,
                         nullptr),
              0);
    auto p = only('P');
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].net, 3);
    // -2 sets a known pin without net apart from copper with no net context, which is reported
    // with -1.
    EXPECT_EQ(p[1].net, -2);        // a pin without net
    ASSERT_EQ(netrecs.size(), 5u);  // part, padstack, pad, padstack, pad
    EXPECT_EQ(netrecs[0], part);
    EXPECT_EQ(netrecs[1], part->pins[0]);
    EXPECT_EQ(netrecs[3], part->pins[1]);
    // Pads get no record of their own; their copper still takes the net found at the padstack
    // above.
    EXPECT_EQ(netrecs[2], nullptr);
    ASSERT_EQ(only('T').size(), 1u);
    EXPECT_EQ(only('T')[0].text, "10k");

    // A via with net 5: the static pin record with net 5.
    int via = sf_uref(ps, 0, 0, 0, 0, 0, 5);
    netrecs.clear();
    got.clear();
    ASSERT_EQ(l_scanpool(via, 0, 0, 0, 0, 1, cbnetmac, cbpoly, nullptr, nullptr, nullptr,
                         nullptr, nullptr),
              0);
    ASSERT_GE(netrecs.size(), 1u);
    ASSERT_NE(netrecs[0], nullptr);
    EXPECT_EQ(static_cast<lay_con_pin *>(netrecs[0])->netnum, 5);
    EXPECT_EQ(static_cast<lay_con_pin *>(netrecs[0])->pinref, -1);
    EXPECT_EQ(only('P')[0].net, 5);

    // Without the net context flag a padstack gets no record.
    netrecs.clear();
    ASSERT_EQ(l_scanpool(ref, 0, 0, 0, 0, 0, cbnetmac, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr),
              0);
    EXPECT_EQ(netrecs[1], nullptr);
}

TEST_F(LayScan, LevelFlagsAndThePartReference)
{
    int pad = sf_mac(103, "pad");
    sf_content(pad, {sf_square(1, 0, 0)});
    int ps = sf_mac(102, "ps");
    sf_content(ps, {sf_uref(pad, 0, 0)});
    int part = sf_mac(101, "p");
    sf_content(part, {sf_nref("1", ps, 0, 0), sf_square(1, 5, 5)});
    int ref = sf_nref("ic1", part, 0, 0);
    // These are static because the callbacks below are plain function pointers and cannot capture
    // locals.
    static int partref;
    static std::vector<int> flags;
    flags.clear();
    auto mac = [](lay_macro_header *h, int, int, const char *, void *, int *) {
        if (h->ddbclass == 103)
            partref = l_getscpartrpidx();
        // Answering 1 for the padstack sets the flag for the copper below it. The square beside
        // the pin lies outside that level and keeps 0.
        return h->ddbclass == 102 ? 1 : 2;
    };
    auto poly = [](lay_poly_rec *, lay_poly_point *, int, int flag, int, int *) {
        flags.push_back(flag);
        return 0;
    };
    ASSERT_EQ(l_scanpool(ref, 0, 0, 0, 0, 0, mac, poly, nullptr, nullptr, nullptr, nullptr,
                         nullptr),
              0);
    EXPECT_EQ(flags, (std::vector<int>{1, 0}));     // inside the padstack only
    // Asked from inside the pad, the part reference is the one two levels up, not the pad's or the
    // pin's.
    EXPECT_EQ(partref, ref);
    flags.clear();
    // A flag of 1 given for the top level reaches both squares, with no macro callback involved.
    ASSERT_EQ(l_scanpool(ref, 1, 0, 0, 1, 0, nullptr, poly, nullptr, nullptr, nullptr, nullptr,
                         nullptr),
              0);
    EXPECT_EQ(flags, (std::vector<int>{1, 1}));
    // Once the scan is over there is no current part, so the query answers -1.
    EXPECT_EQ(l_getscpartrpidx(), -1);
}
