// Figure scan: transforms of nested placements, the nesting limit, the
// range test, the shown texts (names, attribute values, pin values), the
// connection point slots of markers, segments and bus taps, and the boxes
// and sizes built on the scan.
#include "schematic/tests/capfix.h"

#include <math.h>

#include "schematic/capscan.h"
#include "schematic/capsize.h"

namespace {

using ScanTest = CapTest;

// What a scan handed out, one line per callback.
struct Trace {
    // scannode empties this before a scan. A test that calls c_scanflist itself adds to what is
    // there.
    std::vector<std::string> lines;
    int declines = -1;          // slot of a macro to decline, -1 none
};

// Both values are passed as doubles, so f needs two floating-point conversions, and integers such
// as a class go through %g. Output beyond 63 characters is cut.
std::string fmt(const char *f, double a, double b)
{
    char buf[64];
    snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

// Coordinates rounded to 1e-3 so that the sines of quarter turns compare.
double r3(double v)
{
    // Rounding a tiny negative value such as -0.0001 gives -0, which %g would print as "-0". The
    // comparison with 0 turns it into a plain 0.
    double r = round(v * 1000) / 1000;
    return r == 0 ? 0 : r;
}

// A null name, pin or bus adds nothing to the line, so an expected line without them also checks
// that the scan passed none. The line is written before the answer, which is why a declined macro
// still shows up in the trace.
int macfn(void *ctx, cap_macro *m, int slot, int mark, const char *name, int *pin, int *bus)
{
    Trace *t = static_cast<Trace *>(ctx);
    std::string s = std::string("mac ") + m->name + " mark " + std::to_string(mark);
    if (name)
        s += std::string(" name ") + name;
    if (pin)
        s += " pin " + std::to_string(*pin);
    if (bus)
        s += " bus " + std::to_string(*bus);
    t->lines.push_back(s);
    return slot == t->declines ? 0 : 2;
}

int confn(void *ctx, cap_connection *, int i, int joint, double x1, double y1, double x2,
          double y2, int busflag, int, int *level)
{
    Trace *t = static_cast<Trace *>(ctx);
    std::string s = (joint ? "joint " : "seg ") + std::to_string(i) + fmt(" %g,%g", r3(x1), r3(y1)) +
                    fmt(" %g,%g", r3(x2), r3(y2)) + " bus " + std::to_string(busflag);
    if (level)
        s += " lev " + std::to_string(*level);
    t->lines.push_back(s);
    return 0;
}

// Reads three points whatever the count, so the polygons of these tests need at least three.
int polyfn(void *ctx, cap_polygon *, lay_poly_point *pts, int, int *level, int elclass,
           int tapslot)
{
    Trace *t = static_cast<Trace *>(ctx);
    std::string s = "poly";
    for (int i = 0; i < 3; i++)
        s += fmt(" %g,%g", r3(pts[i].x), r3(pts[i].y));
    s += " class " + std::to_string(elclass);
    if (level)
        s += " lev " + std::to_string(*level);
    if (tapslot >= 0)
        s += " tap";
    t->lines.push_back(s);
    return 0;
}

int textfn(void *ctx, cap_text *, double x, double y, double angle, int mirror, double size,
           const char *shown, int, int elclass)
{
    Trace *t = static_cast<Trace *>(ctx);
    t->lines.push_back(std::string("text ") + shown + fmt(" %g,%g", r3(x), r3(y)) +
                       fmt(" a%g m%g", r3(angle), mirror) + fmt(" s%g c%g", size, elclass));
    return 0;
}

// Scans with all four callbacks and hands back a copy of the lines, so the trace can be used
// again. The check of rstkcnt holds the scan to popping every frame it pushed.
std::vector<std::string> scannode(cap_figure_node *n, Trace *t, double x = 0, double y = 0,
                                  double a = 0)
{
    t->lines.clear();
    EXPECT_EQ(c_scanflist(n, x, y, a, 0, macfn, confn, polyfn, textfn, t), 0);
    EXPECT_EQ(rstkcnt, 0);
    return t->lines;
}

// A triangle (0,0) (10,0) (0,5) of the given type and selector.
int tri(int ptype = CAP_POLY_LINE, int selector = 0)
{
    // The unequal sides of 10 and 5 make a quarter turn or a mirror visible in the printed
    // corners.
    const lay_poly_point pts[3] = {{0, 0, 0}, {10, 0, 0}, {0, 5, 0}};
    return ci_newpoly(selector, ptype, pts, 3);
}

// The defaults are size 1, no turn, no mirror and, with def -1, no attribute definition, so a
// changed value in a trace comes from the placement.
int text(const char *s, float x = 0, float y = 0, int def = -1, int selector = 0)
{
    return ci_newtext(s, x, y, 0, 1, selector, 0, 0, def);
}

TEST_F(ScanTest, PlacementsTransformTheirContents)
{
    // The symbol's origin is (10, 0): its triangle's corner (10, 0) lands on
    // the placement point.
    int sym = cf_macro(DDB_CL_SYMBOL, "s", {tri()}, 0, 0, 100, 100, 10, 0);
    // Corner (0, 0) lies at (-10, 0) from the origin. Turned by 45 degrees it is (-7.071, -7.071),
    // and with the placement at (100, 50) it prints as 92.929,42.929. Mirrored without a turn, the
    // last corner (0, 5) becomes (-10, -5) and comes first as 90,45.
    const struct {
        double angle;
        int mirror;
        const char *poly;
    } cases[] = {
        {0, 0, "poly 90,50 100,50 90,55 class 801"},
        {M_PI / 2, 0, "poly 100,40 100,50 95,40 class 801"},
        {M_PI, 0, "poly 110,50 100,50 110,45 class 801"},
        {3 * M_PI / 2, 0, "poly 100,60 100,50 105,60 class 801"},
        {M_PI / 4, 0, "poly 92.929,42.929 100,50 89.393,46.464 class 801"},
        // Mirrored: y negated before the turn, the points in reverse order.
        {0, 1, "poly 90,45 100,50 90,50 class 801"},
        {M_PI / 2, 1, "poly 105,40 100,50 100,40 class 801"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.angle);
        cap_figure_node *n =
            cf_place(ci_newuref(sym, 100, 50, static_cast<float>(c.angle), 0, 0, c.mirror));
        Trace t;
        auto lines = scannode(n, &t);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "mac s mark 0");
        EXPECT_EQ(lines[1], c.poly);
        // Removes the placement so that the next case starts without it. The symbol is used again.
        c_delfiglist(n);
    }
}

TEST_F(ScanTest, NestingDeeperThanTwentyEndsTheScan)
{
    for (int depth : {20, 21}) {
        SCOPED_TRACE(depth);
        // Element k places element k + 1; the innermost holds a triangle.
        int inner = cf_macro(DDB_CL_SYMBOL, ("m" + std::to_string(depth)).c_str(), {tri()});
        // Wraps the innermost element depth - 1 times, so depth elements lie inside each other.
        // Each wrapper shifts its content by 1 in x, which for depth 20 adds up to 19 and puts the
        // triangle at 19 to 29. The depth in the names keeps the two chains apart.
        for (int k = depth - 1; k >= 1; k--) {
            int p = ci_newuref(inner, 1, 0, 0, 0, 0, 0);
            inner = cf_macro(DDB_CL_SYMBOL,
                             ("m" + std::to_string(depth) + "_" + std::to_string(k)).c_str(), {p});
        }
        cap_figure_node *n = cf_place(ci_newuref(inner, 0, 0, 0, 0, 0, 0));
        Trace t;
        // Called directly because scannode expects the result 0. The frame count has to be back at
        // 0 after the failed scan too.
        int r = c_scanflist(n, 0, 0, 0, 0, macfn, confn, polyfn, textfn, &t);
        EXPECT_EQ(rstkcnt, 0) << "the stack is restored";
        if (depth == 20) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(t.lines.back(), "poly 19,0 29,0 19,5 class 801");
        } else {
            EXPECT_EQ(r, -1);
        }
        // With a top frame one level less fits.
        EXPECT_EQ(c_scanflist(n, 1, 0, 0, 0, macfn, confn, polyfn, textfn, &t), -1);
        c_delfiglist(n);
    }
}

TEST_F(ScanTest, RangeTestOfPlacedBoxes)
{
    // The range the boxes are tested against is global and must be set before c_macinrange is
    // called.
    scanrlx = 0;
    scanrly = 0;
    scanrux = 100;
    scanruy = 100;
    // The results are 0 for apart, 1 for wholly inside and 2 for partly inside or undecided. A
    // quarter turn at (5, 10) takes the 20 by 10 box to x 5 - 10 = -5 up to 5, which crosses the
    // left edge and gives 2.
    const struct {
        double x, y, angle;
        int want;
    } cases[] = {
        {10, 10, 0, 1},         // box 10..30 x 10..20 inside
        {90, 10, 0, 2},         // reaches beyond the right edge
        {100, 10, 0, 2},        // touches the edge: partly
        {101, 10, 0, 0},        // apart
        {5, 10, M_PI / 2, 2},   // turned to -5..5 x 10..30
        {10, 10, M_PI / 2, 1},  // turned to 0..10: the border counts
        {-1, 10, M_PI / 2, 0},
        {50, 50, M_PI / 4, 2},  // no quarter turn: always entered
        {500, 500, M_PI / 4, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.angle);
        // Pushes the frame by hand, as no scan is running. rstkcnt is set back after each case, or
        // the next box would be tested under two frames.
        ASSERT_EQ(pushref(-1, c.x, c.y, c.angle, 0, 0, nullptr, 0), 0);
        EXPECT_EQ(c_macinrange(0, 0, 20, 10), c.want);
        rstkcnt = 0;
    }
    EXPECT_EQ(c_macinrange(0, 0, 20, 10), 1) << "without a frame the box as given";
}

TEST_F(ScanTest, NamesAndAttributeValuesAreShown)
{
    int def = ci_newattrdef("$value");
    int marker = cf_macro(DDB_CL_MARKER, "pin", {text("$", 1, 1), tri(CAP_POLY_CONTACT)});
    // The pool index of a pin is kept because the value given to that pin below refers to it.
    int pin1 = ci_newnref(marker, "1", 20, 0, 0, 0, 0, 0, 0);
    int pin2 = ci_newnref(marker, "2", 40, 0, 0, 0, 0, 0, 0);
    int sym = cf_macro(DDB_CL_SYMBOL, "res",
                       {text("$"), text("@", 5, 5), text("$value", 0, 10, def), text("plain"),
                        pin1, pin2});
    // Part "clk" with a name position, a value and a pin value for pin 2.
    int part = ci_newnref(sym, "clk", 1000, 0, 0, 0, 0, 0, 0);
    // Gives the name its own place in the part: offset (3, 4), a quarter turn and size 2. Both "$"
    // and "@" are then drawn there, whatever position their texts have in the symbol.
    ci_linkmod(part, ci_newtrans(3, 4, static_cast<float>(M_PI / 2), 2, 0, 0));
    // The first argument decides what the value is for: an attribute definition here, a pin of the
    // symbol in the next line.
    ci_linkmod(part, ci_newattrval(def, "10k"));
    ci_linkmod(part, ci_newattrval(pin2, "vcc"));
    cap_figure_node *n = cf_place(part);
    Trace t;
    auto lines = scannode(n, &t);
    // Names and pin values come in capitals, the attribute value "10k" as written. Positions add
    // up through the levels: part 1000, pin 20 and marker text 1 give 1021.
    const std::vector<std::string> want = {
        "mac res mark 0 name clk",
        "text CLK 1003,4 a1.571 m0 s2 c801",        // the name at its position
        "text CLK 1003,4 a1.571 m0 s2 c801",
        "text 10k 1000,10 a0 m0 s1 c801",           // the attribute value
        "text plain 1000,0 a0 m0 s1 c801",
        "mac pin mark 0 name 1",
        "text 1 1021,1 a0 m0 s1 c802",              // a pin shows its name
        "poly 1020,0 1030,0 1020,5 class 802",
        "mac pin mark 0 name 2",
        "text VCC 1041,1 a0 m0 s1 c802",            // or its value
        "poly 1040,0 1050,0 1040,5 class 802",
    };
    EXPECT_EQ(lines, want);
    // Without the value the attribute text shows itself; the text at the
    // top level of the plan is handed over as it is.
    cap_figure_node *bare = cf_place(ci_newnref(sym, "u2", 0, 0, 0, 0, 0, 0, 0));
    lines = scannode(bare, &t);
    // Without a name position the name stays where the symbol's own text is. Index 0 is the line
    // of the macro.
    EXPECT_EQ(lines[1], "text U2 0,0 a0 m0 s1 c801");
    EXPECT_EQ(lines[3], "text $value 0,10 a0 m0 s1 c801");
    // No placement surrounds this text, so there is no name to put in for "$".
    cap_figure_node *top = cf_place(ci_newtext("$", 7, 8, 0.5f, 3, 0, 1, 0, -1));
    EXPECT_EQ(scannode(top, &t), std::vector<std::string>{"text $ 7,8 a0.5 m1 s3 c800"});
}

TEST_F(ScanTest, MirroredTextsInMirroredPlacements)
{
    int sym = cf_macro(DDB_CL_SYMBOL, "s", {ci_newtext("a", 10, 0, 0.5f, 1, 0, 0, 0, -1),
                                            ci_newtext("b", 10, 0, 0.5f, 1, 0, 1, 0, -1)});
    Trace t;
    // Under a mirror the direction is reflected (angle negated) and the
    // text's own mirror flips.
    auto lines = scannode(cf_place(ci_newuref(sym, 0, 0, 0, 0, 0, 1)), &t);
    EXPECT_EQ(lines[1], "text a 10,0 a-0.5 m1 s1 c801");
    EXPECT_EQ(lines[2], "text b 10,0 a-0.5 m0 s1 c801");
    // A turn without a mirror adds to the angle, 0.5 + 1.571 = 2.071, moves (10, 0) to (0, 10) and
    // leaves the mirror of each text alone.
    lines = scannode(cf_place(ci_newuref(sym, 0, 0, static_cast<float>(M_PI / 2), 0, 0, 0)), &t);
    EXPECT_EQ(lines[1], "text a 0,10 a2.071 m0 s1 c801");
    EXPECT_EQ(lines[2], "text b 0,10 a2.071 m1 s1 c801");
}

TEST_F(ScanTest, SelectorsChooseTheVariantOfAnElement)
{
    int marker = cf_macro(DDB_CL_MARKER, "pin", {});
    int sym = cf_macro(DDB_CL_SYMBOL, "s",
                       {text("zero", 0, 0, -1, 0), text("one", 0, 0, -1, 1),
                        ci_newnref(marker, "a", 0, 0, 0, 0, 0, 0, 0),
                        ci_newnref(marker, "b", 0, 0, 0, 1, 0, 0, 0),
                        ci_newnref(marker, "c", 0, 0, 0, 1, 0, 0, 0), tri(CAP_POLY_LINE, 1)});
    int p0 = ci_newuref(sym, 0, 0, 0, 7, 0, 0);     // its own selector is not tested
    // The sixth argument picks the variant. With 1, pins "b" and "c" are counted and shown, while
    // with 0 only pin "a" counts. Texts and polygons follow the same choice.
    int p1 = ci_newuref(sym, 0, 0, 0, 7, 1, 0);
    EXPECT_EQ(ci_conlevelcnt(p0), 1);
    EXPECT_EQ(ci_conlevelcnt(p1), 2);
    // A missing element, index -1, counts as having no connection points.
    EXPECT_EQ(ci_conlevelcnt(-1), 0);
    Trace t;
    auto lines = scannode(cf_place(p1), &t);
    EXPECT_EQ(lines, (std::vector<std::string>{"mac s mark 0", "text one 0,0 a0 m0 s1 c801",
                                               "mac pin mark 0 name b", "mac pin mark 0 name c",
                                               "poly 0,0 10,0 0,5 class 801"}));
    cf_place(p0);
}

TEST_F(ScanTest, MarkersTakeTheNodesConnectionPointsInScanOrder)
{
    int marker = cf_macro(DDB_CL_MARKER, "pin", {tri(CAP_POLY_CONTACT)});
    int inner = cf_macro(DDB_CL_SYMBOL, "inner",
                         {ci_newnref(marker, "1", 0, 0, 0, 0, 0, 0, 0),
                          ci_newnref(marker, "2", 0, 0, 0, 0, 0, 0, 0)});
    int outer = cf_macro(DDB_CL_SYMBOL, "outer",
                         {ci_newuref(inner, 0, 0, 0, 0, 0, 0),
                          ci_newnref(marker, "3", 100, 0, 0, 0, 0, 0, 0)});
    int part = ci_newuref(outer, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(ci_conlevelcnt(part), 3);
    cap_figure_node *n = cf_place(part);
    // One level per connection point, as many as ci_conlevelcnt counts, and levcount has to agree
    // with the array. The values 10 to 12 tell in the trace which slot a marker took.
    n->levels = static_cast<int *>(m_malloc(3 * sizeof(int)));
    for (int i = 0; i < 3; i++)
        n->levels[i] = 10 + i;
    n->levcount = 3;
    Trace t;
    auto lines = scannode(n, &t);
    // The pins of the inner symbol come first, since it is placed first, so pin "3" gets the last
    // slot. The contact polygon of a marker carries the level of that marker.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "mac outer mark 0", "mac inner mark 0", "mac pin mark 0 name 1 pin 10",
                         "poly 0,0 10,0 0,5 class 802 lev 10", "mac pin mark 0 name 2 pin 11",
                         "poly 0,0 10,0 0,5 class 802 lev 11", "mac pin mark 0 name 3 pin 12",
                         "poly 100,0 110,0 100,5 class 802 lev 12"}));
    // Declining the inner symbol skips the slots of its pins.
    t.declines = inner;
    lines = scannode(n, &t);
    // Pin "3" keeps level 12. If the declined pins were not counted, it would wrongly take level
    // 10.
    EXPECT_EQ(lines, (std::vector<std::string>{"mac outer mark 0", "mac inner mark 0",
                                               "mac pin mark 0 name 3 pin 12",
                                               "poly 100,0 110,0 100,5 class 802 lev 12"}));
}

TEST_F(ScanTest, LinesHandOutSegmentsJointsAndBusTaps)
{
    int marker = cf_macro(DDB_CL_MARKER, "tp", {tri()});
    int tapsym = cf_macro(DDB_CL_LABEL, "tap", {text("$"), ci_newnref(marker, "#", 0, 0, 0, 0, 0, 0, 0)});
    // The first two segments meet at 10, and the gap from 20 to 30 leaves the third apart. Only
    // the second is a bus.
    const cap_segment segs[3] = {{0, 10, 0, 0, 0, 0}, {10, 20, 1, 0, 0, 0}, {30, 40, 0, 0, 0, 0}};
    int line = ci_newcon(1, 100, segs, 3);
    ci_linkmod(line, ci_newbustap(tapsym, "d0", 0, 15, 1, 0, 0));
    // Three segments and the one pin of the tap make four connection points, with the segments
    // first.
    ASSERT_EQ(ci_conlevelcnt(line), 4);
    cap_figure_node *n = cf_place(line);
    n->levels = static_cast<int *>(m_malloc(4 * sizeof(int)));
    for (int i = 0; i < 4; i++)
        n->levels[i] = 5 + i;
    n->levcount = 4;
    Trace t;
    auto lines = scannode(n, &t);
    // 0.1 mm units become database units.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "seg 0 377.953,0 377.953,37.795 bus 0 lev 5",
                         "seg 1 377.953,37.795 377.953,75.591 bus 1 lev 6",
                         "joint 1 377.953,37.795 377.953,37.795 bus 1 lev 6",
                         "seg 2 377.953,113.386 377.953,151.181 bus 0 lev 7",
                         "mac tap mark 0 name d0 bus 6", "text D0 377.953,56.693 a0 m0 s1 c803",
                         "mac tp mark 0 name # pin 8 bus 6",
                         "poly 377.953,56.693 387.953,56.693 377.953,61.693 class 802 tap"}));
}

TEST_F(ScanTest, TextBoxesCountTheShownCharacters)
{
    // A character is 64 wide and 96 high here: "AB" at (10, 20) reaches 10 + 128 = 138 and 20 + 96
    // = 116. Turned by 90 degrees, the height runs to the left, 10 - 96 = -86. An empty text has
    // no width but keeps its height.
    const struct {
        const char *text;
        double angle;
        int mirror;
        double lx, ly, ux, uy;
    } cases[] = {
        {"AB", 0, 0, 10, 20, 138, 116},
        {"?/A", 0, 0, 10, 20, 74, 116},         // the bar marks count nothing
        {"/A", 0, 0, 10, 20, 74, 116},
        {"?A", M_PI / 2, 0, -86, 20, 10, 84},
        {"A", 0, 1, 10, -76, 74, 20},           // a mirrored text hangs below
        {"", 0, 0, 10, 20, 10, 116},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        double lx, ly, ux, uy;
        ASSERT_EQ(c_gettextbound(10, 20, c.angle, c.mirror, -1, c.text, &lx, &ly, &ux, &uy), 0);
        EXPECT_DOUBLE_EQ(lx, c.lx);
        EXPECT_DOUBLE_EQ(ly, c.ly);
        EXPECT_DOUBLE_EQ(ux, c.ux);
        EXPECT_DOUBLE_EQ(uy, c.uy);
    }
    // The upper corner of the workspace is that of the box of "AB". A third character would reach
    // 202, and a mirrored text would hang down to -76, so both are refused.
    cp.xl = 0;
    cp.yl = 0;
    cp.xu = 138;
    cp.yu = 116;
    EXPECT_EQ(c_chktextbound(10, 20, 0, 0, 1, "AB"), 1) << "the borders count";
    EXPECT_EQ(c_chktextbound(10, 20, 0, 0, 1, "ABC"), 0);
    EXPECT_EQ(c_chktextbound(10, 20, 0, 1, 1, "A"), 0);
    // The origin is the middle of the 40 by 20 box, so at (20, 10) it just starts at 0 and at x 19
    // it starts at -1. Turned at (20, 20) it covers 10 to 30 by 0 to 40. Index -1, no element, is
    // never within bounds.
    int sym = cf_macro(DDB_CL_SYMBOL, "s", {}, 0, 0, 40, 20, 20, 10);
    EXPECT_EQ(c_chkmacbound(20, 10, 0, 0, sym), 1);
    EXPECT_EQ(c_chkmacbound(19, 10, 0, 0, sym), 0);
    EXPECT_EQ(c_chkmacbound(20, 20, M_PI / 2, 0, sym), 1);
    EXPECT_EQ(c_chkmacbound(20, 20, M_PI / 2, 0, -1), 0);
}

TEST_F(ScanTest, SizesWidenMacrosInnerFirstAndThenTheWorkspace)
{
    // The inner element's triangle reaches beyond its box; the outer
    // element places it turned.
    int inner = cf_macro(DDB_CL_SYMBOL, "inner", {tri()}, 0, 0, 4, 4);
    int outer = cf_macro(DDB_CL_SYMBOL, "outer",
                         {ci_newuref(inner, 0, 0, static_cast<float>(M_PI / 2), 0, 0, 0)}, 0, 0,
                         1, 1);
    // Only what the element holds survives the purge that starts the
    // adjustment.
    const cap_segment seg = {0, 10, 0, 0, 0, 0};
    // The outer element goes in first, and ci_getelemsize relies on that below when it takes the
    // head of figlist.
    cf_place(ci_newuref(outer, 200, 0, 0, 0, 0, 0));
    cf_place(ci_newcon(0, -10, &seg, 1));
    int stray = cf_macro(DDB_CL_SYMBOL, "stray", {});
    // The content of the outer element isn't ready yet, as the inner one has no adjusted size. The
    // same question after the adjustment gives 1.
    EXPECT_EQ(testadjelem(pooll[outer]->next), 0);
    ASSERT_EQ(ci_adjmacsizes(), 0);
    // Nothing places this symbol, so the purge has taken its data.
    EXPECT_EQ(pooll[stray]->data, nullptr);
    const cap_macro *mi = static_cast<cap_macro *>(pooll[inner]->data);
    const cap_macro *mo = static_cast<cap_macro *>(pooll[outer]->data);
    EXPECT_EQ(mi->adjusted, 1);
    EXPECT_EQ(mo->adjusted, 1);
    EXPECT_EQ(mi->mux, 10);
    EXPECT_EQ(mi->muy, 5);
    // The inner box, widened to 10 by 5, turns into x -5 to 0 and y 0 to 10. The outer box can
    // only be right if the inner one was adjusted before it.
    EXPECT_EQ(mo->mlx, -5) << "the turned box of the inner element";
    EXPECT_EQ(mo->muy, 10);
    EXPECT_EQ(testadjelem(pooll[outer]->next), 1);

    cp.xl = cp.yl = 0;
    cp.xu = cp.yu = 100;
    ASSERT_EQ(c_adjwssize(), 0);
    // The wire sets the lower corner, half its width beyond its own line. On the right the outer
    // box still ends at its first 1, since the turned content reaches only 0, which gives 201. The
    // upper edge stays at 100: sizes grow here and don't shrink.
    EXPECT_DOUBLE_EQ(cp.xl, -CAP_HALFWIRE);
    EXPECT_DOUBLE_EQ(cp.yl, -10 * CAP_DSU01 - CAP_HALFWIRE);
    EXPECT_DOUBLE_EQ(cp.xu, 200 + 1);
    EXPECT_DOUBLE_EQ(cp.yu, 100);
    // Marks the range as not yet defined, so that the sizes found next don't build on an earlier
    // one. The outer element at x 200 then gives 200 - 5 = 195.
    ci_erngdef = 0;
    ASSERT_EQ(ci_getelemsize(figlist->poolidx), 0);
    EXPECT_DOUBLE_EQ(ci_erngxl, 195);
    EXPECT_DOUBLE_EQ(ci_erngyu, 10);
}

TEST_F(ScanTest, FrameQueriesAreNeutralWithoutAFrame)
{
    // The start values are not 0, so the sum of 0 below shows that all five were written.
    double x = 1, y = 1, a = 1;
    int m = 1, cs = 1;
    c_maccoords(&x, &y, &a, &m, &cs);
    EXPECT_EQ(x + y + a + m + cs, 0);
    EXPECT_EQ(c_macangclass(), 0);
    lay_poly_point pts[12] = {};
    lay_poly_point *out;
    EXPECT_EQ(c_transfpointl(&out, pts, 12), 0);
    // Without a frame the caller gets its own array back, and the result 0 says there is nothing
    // to free.
    EXPECT_EQ(out, pts);
    ASSERT_EQ(pushref(-1, 5, 6, M_PI, 1, 3, "u1", 0), 0);
    c_maccoords(&x, &y, &a, &m, &cs);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(cs, 3);
    EXPECT_EQ(c_macangclass(), 2);
    pts[0].x = 1;
    pts[11].y = 2;
    // Under the half turn with mirror at (5, 6), point 0 at (1, 0) goes to x 5 - 1 = 4 and point
    // 11 at (0, 2) to y 6 + 2 = 8. They come out at the opposite ends of the list.
    EXPECT_EQ(c_transfpointl(&out, pts, 12), 1) << "more than ten points are allocated";
    EXPECT_FLOAT_EQ(out[11].x, 4) << "mirrored lists come reversed";
    EXPECT_FLOAT_EQ(out[0].y, 8);
    // The result 1 means that the list was allocated and now belongs to the caller. For ten points
    // or fewer the result is 0: the list is not the input array, but it is not the caller's to
    // free.
    m_free(out);
    EXPECT_EQ(c_transfpointl(&out, pts, 10), 0);
    EXPECT_NE(out, pts);
    // Takes off the frame pushed by hand above, since no scan does it.
    rstkcnt = 0;
}

} // namespace
