// The capture model's index types read directly, on small hand-built
// models: which way a wire or bus tap member turns on a vertical line, flat
// segment numbers across lines, the attributes a placement shows, stale
// figure steps, name patterns, the points a polygon callback sees, and
// values that name nothing.
#include "schematic/tests/capfix.h"

#include <string.h>

#include <string>
#include <vector>

#include "compiler/ultables.h"
#include "schematic/capsetup.h"
#include "schematic/ulfct/ulfctcapidx.h"
#include "ulang/ulvalue.h"

namespace {

const double W = CAP_DSU01 * CAP_UL_DSU2M;     // metres per 0.1 mm

struct CapUlIdx : CapTest {
    ul_value v{};
    void SetUp() override
    {
        CapTest::SetUp();
        cap_idxreset();
    }
    void TearDown() override
    {
        uli_freevalue(&v);
        cap_idxreset();
        CapTest::TearDown();
    }
    static int member(int t, const char *name)
    {
        for (int k = 0; k < ul_sysidx[t].membercount; k++)
            if (strcmp(ul_sysidx[t].members[k].name, name) == 0)
                return k;
        ADD_FAILURE() << "no member " << name;
        return -1;
    }
    // Member `name` of value i of type t (of outer oi of type ot when ot >=
    // 0) into v, which held the int -5 before: a member left unfilled
    // reads -5 (an index member -1).
    ul_value &load(int t, int i, const char *name, int ot = -1, int oi = -1)
    {
        int m = member(t, name);
        uli_setint(&v, -5);
        EXPECT_EQ(ot < 0 ? cap_loadiv(nullptr, t, i, m, &v)
                         : cap_loadoiv(nullptr, ot, oi, t, i, m, &v),
                  0);
        return v;
    }
    double dbl(int t, int i, const char *name, int ot = -1, int oi = -1)
    {
        return load(t, i, name, ot, oi).type == UL_TDBL ? v.d : -999.0;
    }
    int num(int t, int i, const char *name, int ot = -1, int oi = -1)
    {
        ul_value &r = load(t, i, name, ot, oi);
        return r.type == UL_TINT || r.type == UL_TIDX ? r.i : -999;
    }
    std::string str(int t, int i, const char *name, int ot = -1, int oi = -1)
    {
        load(t, i, name, ot, oi);
        return v.type == UL_TSTR ? std::string(uli_strget(&v)) : "?";
    }
    // Every value of a top-level type, or of an inner type of (ot, oi).
    static std::vector<int> all(int t, int ot = -1, int oi = -1)
    {
        std::vector<int> r;
        int c = -1;
        for (int guard = 0; guard < 1000; guard++) {
            if (ot < 0)
                cap_getidx(nullptr, t, c, &c);
            else
                cap_getidxof(nullptr, ot, oi, t, c, &c);
            if (c < 0)
                break;
            r.push_back(c);
        }
        return r;
    }
};

// A horizontal line of two segments, then a vertical one with a bus tap on
// its second segment: the tap's X is the line's coordinate and Y its
// position; flat numbers continue over the lines in figure list order.
TEST_F(CapUlIdx, WireAndTapMembersFollowTheLine)
{
    const cap_segment h[2] = {{0, 40, 0, 0, 0, 0}, {40, 90, 1, CAP_SEG_GROUP, 0, 0}};
    int hl = ci_newcon(0, 10, h, 2);
    cf_place(hl);
    int tapsym = cf_macro(DDB_CL_LABEL, "tap", {});
    const cap_segment vs[2] = {{0, 50, 1, 0, 0, 0}, {50, 120, 1, 0, 0, 0}};
    int vl = ci_newcon(1, 100, vs, 2);
    int tap = ci_newbustap(tapsym, "d0", 1.5f, 80, 1, 0, 1);
    ci_linkmod(vl, tap);
    cf_place(vl);
    CF_CHECK();

    EXPECT_EQ(all(CAP_IX_CONSEG), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(all(CAP_IX_CONBASE), (std::vector<int>{hl, vl}));
    EXPECT_EQ(all(CAP_IX_CONSEG, CAP_IX_CONBASE, vl), (std::vector<int>{2, 3}));
    EXPECT_EQ(all(CAP_IX_BUSTAP, CAP_IX_CONBASE, vl), (std::vector<int>{tap}));
    EXPECT_EQ(all(CAP_IX_BUSTAP, CAP_IX_CONBASE, hl), (std::vector<int>{}));
    EXPECT_EQ(all(CAP_IX_BUSTAP), (std::vector<int>{tap}));

    struct {
        int t, i;
        const char *m;
        double want;
    } dcases[] = {
        {CAP_IX_BUSTAP, tap, "X", 100 * W},      {CAP_IX_BUSTAP, tap, "Y", 80 * W},
        {CAP_IX_BUSTAP, tap, "MINCOORD", 80 * W}, {CAP_IX_BUSTAP, tap, "ANGLE", 1.5},
        {CAP_IX_CONSEG, 3, "X1", 100 * W},       {CAP_IX_CONSEG, 3, "Y1", 50 * W},
        {CAP_IX_CONSEG, 3, "X2", 100 * W},       {CAP_IX_CONSEG, 3, "Y2", 120 * W},
        {CAP_IX_CONSEG, 1, "X1", 40 * W},        {CAP_IX_CONSEG, 1, "Y2", 10 * W},
        {CAP_IX_CONSEG, 1, "MINUCOORD", 90 * W}, {CAP_IX_CONBASE, vl, "MAJCOORD", 100 * W},
        {CAP_IX_CONBASE, vl, "X", 100 * W},      {CAP_IX_CONBASE, vl, "Y", 0},
        {CAP_IX_FIGURE, vl, "X", 100 * W},       {CAP_IX_FIGURE, hl, "Y", 10 * W},
    };
    for (const auto &c : dcases)
        EXPECT_DOUBLE_EQ(dbl(c.t, c.i, c.m), c.want) << c.t << " " << c.i << " " << c.m;

    struct {
        int t, i;
        const char *m;
        int want;
    } icases[] = {
        {CAP_IX_BUSTAP, tap, "SEG", 3},   {CAP_IX_BUSTAP, tap, "SEGIDX", 1},
        {CAP_IX_BUSTAP, tap, "CON", vl},  {CAP_IX_BUSTAP, tap, "MIRROR", 1},
        {CAP_IX_CONSEG, 1, "GROUP", 1},   {CAP_IX_CONSEG, 1, "ATTRIB", CAP_SEG_GROUP},
        {CAP_IX_CONSEG, 1, "BUSFLAG", 1}, {CAP_IX_CONSEG, 0, "GROUP", 0},
        {CAP_IX_CONSEG, 2, "CON", vl},    {CAP_IX_CONBASE, vl, "ORI", 1},
        {CAP_IX_CONBASE, hl, "SN", 2},    {CAP_IX_FIGURE, vl, "CONBASE", vl},
        {CAP_IX_FIGURE, vl, "TYP", 2},    {CAP_IX_FIGURE, vl, "NREF", -1},
        {CAP_IX_CONSEG, 4, "CON", -1},    {CAP_IX_CONSEG, -1, "CON", -1},
    };
    for (const auto &c : icases)
        EXPECT_EQ(num(c.t, c.i, c.m), c.want) << c.t << " " << c.i << " " << c.m;
}

// A placement's attributes are the values of its chain that refer to a
// named definition, in chain order; a pin attribute is none. Its name text
// positions are the transforms of the chain.
TEST_F(CapUlIdx, PlacementAttributesAndNameTexts)
{
    int pinm = cf_macro(DDB_CL_MARKER, "pin", {});
    int pin = ci_newnref(pinm, "1", 0, 0, 0, 0, 0, 0, 0);
    int sym = cf_macro(DDB_CL_SYMBOL, "res", {pin});
    int part = ci_newnref(sym, "r1", 1000, 2000, 0.5f, 0, 0, 0, 1 | CAP_RENAME);
    int tr = ci_newtrans(5, 6, 0, 2, 1, 3);
    ci_linkmod(part, tr);
    ci_linkmod(part, ci_newattrval(pin, "pinvalue"));
    ci_linkmod(part, ci_newattrval(ci_newattrdef("$a"), "1"));
    ci_linkmod(part, ci_newattrval(ci_newattrdef("$b"), "2"));
    cf_place(part);
    CF_CHECK();

    EXPECT_EQ(all(CAP_IX_ATTRIBUTE, CAP_IX_NREF, part), (std::vector<int>{0, 1}));
    EXPECT_EQ(str(CAP_IX_ATTRIBUTE, 0, "NAME", CAP_IX_NREF, part), "$a");
    EXPECT_EQ(str(CAP_IX_ATTRIBUTE, 1, "VALUE", CAP_IX_NREF, part), "2");
    EXPECT_EQ(all(CAP_IX_REFTEXT, CAP_IX_NREF, part), (std::vector<int>{tr}));
    EXPECT_DOUBLE_EQ(dbl(CAP_IX_REFTEXT, tr, "SIZE", CAP_IX_NREF, part), 2 * 96 * CAP_UL_DSU2M);
    EXPECT_EQ(num(CAP_IX_REFTEXT, tr, "MODE"), 3);
    // The pending rename bit is no mirror.
    EXPECT_EQ(num(CAP_IX_NREF, part, "MIRROR"), 1);
    EXPECT_EQ(num(CAP_IX_NREF, part, "MACRO"), sym);
    EXPECT_DOUBLE_EQ(dbl(CAP_IX_NREF, part, "X"), 1000 * CAP_UL_DSU2M);
    // The symbol's own pin placement is no item of the element.
    EXPECT_EQ(all(CAP_IX_NREF), (std::vector<int>{part}));
    EXPECT_EQ(all(CAP_IX_MACRO), (std::vector<int>{pinm, sym}));
}

// Values that name nothing of the type, members outside the table and
// figure steps from an element that left the figure list leave the value
// as it was (an index member -1).
TEST_F(CapUlIdx, ValuesThatNameNothing)
{
    int tx = ci_newtext("T", 10, 20, 0, 1, 0, 0, 0, -1);
    cap_figure_node *tn = cf_place(tx);
    int ln = ci_newpoly(0, CAP_POLY_LINE, nullptr, 2);
    cf_place(ln);
    CF_CHECK();
    EXPECT_EQ(num(CAP_IX_FIGURE, tx, "CONBASE"), -1);
    EXPECT_EQ(num(CAP_IX_FIGURE, tx, "TEXT"), tx);
    EXPECT_EQ(num(CAP_IX_NREF, tx, "MACRO"), -1);
    EXPECT_EQ(num(CAP_IX_POOL, pooln, "NXT"), -1);
    uli_setint(&v, 7);
    int m = ul_sysidx[CAP_IX_TEXT].membercount;
    EXPECT_EQ(cap_loadiv(nullptr, CAP_IX_TEXT, tx, m, &v), 0);
    EXPECT_EQ(cap_loadiv(nullptr, 40, tx, 0, &v), 0);
    EXPECT_EQ(v.type, UL_TINT);
    EXPECT_EQ(v.i, 7);
    EXPECT_EQ(all(CAP_IX_ATTRIBUTE), (std::vector<int>{}));
    EXPECT_EQ(all(CAP_IX_POINT), (std::vector<int>{}));

    // A step from the text continues after it; once the text is deleted,
    // the remembered node no longer leads anywhere.
    int c = -1;
    cap_getidx(nullptr, CAP_IX_FIGURE, -1, &c);
    EXPECT_EQ(c, tx);
    EXPECT_EQ(cache_felp, tn);
    c_delfiglist(tn);
    EXPECT_EQ(num(CAP_IX_FIGURE, tx, "TYP"), -5);
    cap_getidx(nullptr, CAP_IX_FIGURE, tx, &c);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(all(CAP_IX_FIGURE), (std::vector<int>{ln}));
}

// A symbol without a name pattern item gets the default pattern; one with
// it gives its own; a label gets none.
TEST_F(CapUlIdx, NamePatterns)
{
    int plain = cf_macro(DDB_CL_SYMBOL, "plain", {});
    int own = cf_macro(DDB_CL_SYMBOL, "own", {ci_newnpat("k??")});
    int label = cf_macro(DDB_CL_LABEL, "lab", {});
    EXPECT_EQ(str(CAP_IX_MACRO, plain, "PNAMEPAT"), "n????");
    EXPECT_EQ(str(CAP_IX_MACRO, own, "PNAMEPAT"), "k??");
    EXPECT_EQ(str(CAP_IX_MACRO, label, "PNAMEPAT"), "");
    EXPECT_EQ(num(CAP_IX_MACRO, own, "CLASS"), DDB_CL_SYMBOL);
}

// While a polygon's scan callback runs, its points read the transformed
// coordinates handed to the callback; other polygons read their own.
TEST_F(CapUlIdx, PointsOfTheScannedPolygon)
{
    const lay_poly_point pts[3] = {{1, 2, 0}, {3, 4, 1}, {5, 6, 0}};
    int a = ci_newpoly(0, CAP_POLY_AREA, pts, 3);
    int b = ci_newpoly(0, CAP_POLY_AREA, pts, 3);
    cf_place(a);
    cf_place(b);
    EXPECT_EQ(all(CAP_IX_POINT, CAP_IX_POLY, a), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(num(CAP_IX_POINT, 1, "TYP", CAP_IX_POLY, a), 1);
    lay_poly_point moved[3] = {{100, 200, 0}, {300, 400, 1}, {500, 600, 0}};
    scanpolyp = static_cast<cap_polygon *>(pooll[a]->data);
    scanpolypl = moved;
    EXPECT_DOUBLE_EQ(dbl(CAP_IX_POINT, 2, "Y", CAP_IX_POLY, a), 600 * CAP_UL_DSU2M);
    EXPECT_DOUBLE_EQ(dbl(CAP_IX_POINT, 2, "Y", CAP_IX_POLY, b), 6 * CAP_UL_DSU2M);
    EXPECT_DOUBLE_EQ(dbl(CAP_IX_FIGURE, a, "X"), 1 * CAP_UL_DSU2M);
    EXPECT_EQ(num(CAP_IX_POINT, 3, "TYP", CAP_IX_POLY, a), -5);
}

// The text height parameter is kept in units of 96 database units.
TEST_F(CapUlIdx, TextHeightParameterInMetres)
{
    int row = -1;
    for (int k = 0; k < idx_kvbparamcnt(); k++)
        if (modparsetfld[k].id == 2011)
            row = k;
    ASSERT_GE(row, 0);
    double old = deftextsize;
    deftextsize = 1.5;
    EXPECT_DOUBLE_EQ(dbl(CAP_IX_KVBPARAM, row, "VALDBL"), 1.5 * 96 * CAP_UL_DSU2M);
    EXPECT_EQ(num(CAP_IX_KVBPARAM, row, "TYP"), 2);
    deftextsize = old;
}

} // namespace
