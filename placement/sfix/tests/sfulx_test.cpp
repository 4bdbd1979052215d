// sitefix's User Language functions in real runs under the test's X server.
//
// Each program of the corpus ulcorpus/ is compiled by wuc as the start-up
// program "ap_st" of a run started as the loader starts it. It loads a
// generated board whose netlist parts are unplaced but three, writes its
// results into "out.txt", stores what it changed under a new name and
// loads that again. The file must equal the program's ".out" beside it.
// Names of the board stand in the text as @PART@ (a placed netlist part),
// @PKG@ (its package), @UNPL@ and @UNPL2@ (unplaced netlist parts) and
// @UNPL2PKG@ (the package of @UNPL2@).
//
// Key programs then pick by real clicks, ask a layer, refuse their changes
// while a menu function waits for a point, leave the airlines alone when
// the airline mode stays, refuse a program calling a router function, and
// run the placement binding's mode menus and value prompts through
// kvb_callmenu with typed answers and clicks.
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ddbclass.h"
#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "graphics/visifmot.h"
#include "layout/layair.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrec.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/laysetup.h"
#include "layouteditor/tests/vogboard.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogstate.h"
#include "placement/sfix/sitefix.h"
#include "placement/sfix/tests/sfxfix.h"
#include "routerprog/aplc.h"
#include "testsupport/progtest.h"
#include "testsupport/scratchprog.h"
#include "testsupport/unplcwrite.h"
#include "testsupport/xprogrun.h"
#include "ulang/ulfct.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"

using namespace sitefix;

namespace {

using sfx::MAINROW;
using sfx::PULLROW;
const std::string corpusdir = std::string(KVB_TEST_SOURCE_DIR) + "/ulcorpus";

// The run of the fixture, ended without a question and with its files read.
struct SfProcess : sfx::SfProcess {
    // "Programm&ende" without a question.
    void end()
    {
        run.step([] { return menumainmcode == SF_MAINMENU && menufctactive == 0; });
        run.once([] { unsavedplan = 0; });
        choose(8, 0);
    }
    std::string file(const std::string &name)
    {
        std::string p = pd.file(name);
        return access(p.c_str(), 0) == 0 ? ultest::readfile(p) : "";
    }
};

void replaceall(std::string &s, const std::string &from, const std::string &to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

const char *macname(int mac)
{
    return static_cast<lay_macro_header *>(pooll[mac]->data)->name;
}

// A board of generated parts of which the first three netlist parts are
// placed (the first fixed), with a fill area in a corner.
struct SfUlBase {
    std::unique_ptr<SfProcess> sp;
    char here[4096] = {};
    std::vector<std::pair<std::string, std::string>> names;
    double fillx = 0, filly = 0;     // the centre of the fill area
    int unplaced = 0;                // netlist parts not placed

    // The first `keep` netlist parts placed; with unrouted no traces or vias.
    void setup(int keep = 3, int unrouted = 0)
    {
        sp = std::make_unique<SfProcess>();
        ASSERT_TRUE(sp->x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(sp->pd.dir.path.c_str()), 0);
        sp->pd.frame(0);
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        bg_params p;
        bg_defaults(&p);
        p.nodes = 200;
        p.siglayers = 2;
        const std::string design = sp->pd.file("board.ddb");
        ASSERT_EQ(bg_writeunplaced(&p, design.c_str(), keep, unrouted, nullptr), 0) << bg_errstat;
        std::string part, pkg, unpl, unpl2, unpl2pkg;
        for (int k = 0; k < cpartn; k++) {
            lay_figure_node *at;
            if (l_nrefsearch(cpartl[k]->name, &at)) {
                if (!(at->flags & LAY_FL_FIXED) && part.empty()) {
                    part = cpartl[k]->name;
                    pkg = macname(cpartl[k]->macro);
                }
                continue;
            }
            unplaced++;
            if (unpl.empty()) {
                unpl = cpartl[k]->name;
            } else if (unpl2.empty()) {
                unpl2 = cpartl[k]->name;
                unpl2pkg = macname(cpartl[k]->macro);
            }
        }
        ASSERT_FALSE(part.empty() || unpl2.empty());
        // Longer names first, so that no name is replaced inside another.
        names = {{"@UNPL2PKG@", unpl2pkg}, {"@UNPL2@", unpl2}, {"@UNPL@", unpl},
                 {"@PART@", part},         {"@PKG@", pkg}};
        double x0 = cp.wsux - 2400, y0 = cp.wsuy - 2400;
        const lay_poly_point sq[4] = {{(float)x0, (float)y0, 0},
                                      {(float)(x0 + 960), (float)y0, 0},
                                      {(float)(x0 + 960), (float)(y0 + 960), 0},
                                      {(float)x0, (float)(y0 + 960), 0}};
        fillx = x0 + 480;
        filly = y0 + 480;
        int idx = li_newpoly(0, -1, 7, 0, sq, 4);
        ASSERT_GE(idx, 0);
        ASSERT_TRUE(l_creafiglist(l_flinsptr(idx), idx));
        ASSERT_EQ(l_saveelem(design.c_str(), "board", 0, 0, 0), 0);
        delcon();
        l_initlay();
    }
    void teardown()
    {
        sp.reset();
        l_initlay();
        EXPECT_EQ(chdir(here), 0);
    }
    std::string named(std::string s)
    {
        for (const auto &n : names)
            replaceall(s, n.first, n.second);
        return s;
    }
    std::string unnamed(std::string s)
    {
        for (const auto &n : names)
            replaceall(s, n.second, n.first);
        return s;
    }
};

struct SfUl : ::testing::TestWithParam<std::string>, SfUlBase {
    void SetUp() override { setup(); }
    void TearDown() override { teardown(); }
};

TEST_P(SfUl, StartupProgramWritesItsExpectedResults)
{
    sp->pd.compile("ap_st", named(ultest::readfile(corpusdir + "/" + GetParam() + ".ul")));
    sp->end();
    EXPECT_EQ(sp->runmain({}), 0);
    EXPECT_TRUE(sp->run.steps.empty());
    EXPECT_EQ(unnamed(sp->file("out.txt")),
              ultest::readfile(corpusdir + "/" + GetParam() + ".out"));
}

INSTANTIATE_TEST_SUITE_P(Corpus, SfUl, ::testing::ValuesIn(ultest::corpusnames(corpusdir)),
                         [](const auto &info) { return info.param; });

} // namespace

namespace {

struct SfUlKey : ::testing::Test, SfUlBase {
    void SetUp() override { setup(); }
    void TearDown() override { teardown(); }
    // Key `k` with the pointer in the work area, then the wait until file
    // `out` has `lines` lines.
    void press(const char *k, const std::string &out, size_t lines)
    {
        XProgRun &r = sp->run;
        r.once([this] { sp->x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
        r.pause(2);
        r.key(k);
        r.step([this, out, lines] {
            std::string t = sp->file(out);
            return (size_t)std::count(t.begin(), t.end(), '\n') >= lines;
        });
        r.pause(5);
    }
    void loaded()
    {
        auto settle = std::make_shared<int>(0);
        XProgRun &r = sp->run;
        r.step([&r, settle] {
            return planclass == 100 && menumainmcode == SF_MAINMENU && r.viewable(grs.winid) &&
                   ++*settle > 40;
        });
    }
};

// Key p picks a fill area with a click inside it, then a part where there
// is none; key l asks a signal layer answered by a click on the popup.
TEST_F(SfUlKey, PicksAndLayerQuestionByClicks)
{
    sp->pd.compile("ap_p", R"(// Key p: a fill area, then a part.
main()
{
    index L_FIGURE f;
    int fh, r;
    r = ap_pickelem(f, 1);
    fh = fopen("p.txt", 2);
    if (r == 0)
        fprintf(fh, "fill %d %d\n", r, f.TYP);
    else
        fprintf(fh, "fill %d %d\n", r, f);
    r = ap_pickelem(f, 3);
    fprintf(fh, "part %d %d\n", r, f);
    fclose(fh);
}
)");
    sp->pd.compile("ap_l", R"(// Key l: a signal layer.
main()
{
    int fh, l, r;
    l = 77;
    r = ap_asklayer(l, 1);
    fh = fopen("l.txt", 1);
    fprintf(fh, "asklayer %d %d\n", r, l);
    fclose(fh);
}
)");
    XProgRun &r = sp->run;
    loaded();
    r.once([this] { sp->x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
    r.pause(2);
    r.key("p");
    r.pause(10);
    auto click = [this, &r](double x, double y) {
        r.once([this, x, y] {
            vb_pix p = worldpix(x, y);
            sp->x.move(grs.winid, p.wx, p.wy);
        });
        r.pause(2);
        r.once([this] { sp->x.press(1); });
        r.pause(2);
        r.once([this] { sp->x.release(1); });
        r.pause(10);
    };
    click(fillx, filly);
    click(fillx, filly);                 // no part inside the fill area
    r.step([this] { return sp->file("p.txt").size() > 0; });
    r.once([] { EXPECT_STREQ(dialtext, "Kein Pick Element gefunden!"); });
    r.key("l");
    r.step([] { return menusubmcode == 100; });
    r.menurow(PULLROW + 1);
    r.step([this] { return sp->file("l.txt").size() > 0; });
    sp->end();
    EXPECT_EQ(sp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(sp->file("p.txt"), "fill 0 1\npart -1 -1\n");
    EXPECT_EQ(sp->file("l.txt"), "asklayer 0 1\n");
}

// While "Matrix &definieren" waits for its origin every change is refused
// (and so is the element load); the readers still answer.
TEST_F(SfUlKey, KeyProgramDuringAPointInputIsRefusedItsChanges)
{
    sp->pd.compile("ap_k", R"(// Key k: changes while a point input waits.
main()
{
    index L_FIGURE f;
    int fh;
    forall (f where f.TYP == 3)
        break;
    fh = fopen("k.txt", 1);
    fprintf(fh, "load %d\n", kvb_loadelem("board.ddb", "board", 100));
    fprintf(fh, "storepart %d\n", ap_storepart("", "", 0.01, 0.01, 0.0, 0));
    fprintf(fh, "setmincon %d\n", ap_setmincon(2));
    fprintf(fh, "delelem %d\n", ap_delelem(f));
    fprintf(fh, "elemposchg %d\n", ap_elemposchg(f, 0.01, 0.01));
    fprintf(fh, "partnamechg %d\n", ap_partnamechg("@PART@", "RNEW"));
    fprintf(fh, "getmincon %d\n", ap_getmincon());
    fclose(fh);
}
)");
    XProgRun &r = sp->run;
    loaded();
    sp->choose(3, 0);                    // "Matrix &definieren" asks its origin
    r.step([] { return menufctactive > 0; });
    r.pause(5);
    press("k", "k.txt", 7);
    r.key("Escape");
    sp->end();
    EXPECT_EQ(sp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(sp->file("k.txt"), "load -1\nstorepart -1\nsetmincon -1\ndelelem -1\n"
                                 "elemposchg -1\npartnamechg -1\ngetmincon 7\n");
}

// A board without traces whose first ten parts are placed, so that their
// nets have airlines.
struct SfUlAir : SfUlKey {
    void SetUp() override { setup(10, 1); }
};

// The airline mode set to the current one recomputes nothing: an airline
// record marked beforehand keeps its mark; another mode recomputes it. A
// program calling a router function is refused: the compiler gives it the
// router's caller type only, so the interpreter refuses it at its load
// before the call could answer status 10.
TEST_F(SfUlAir, SameAirlineModeKeepsTheAirlinesAndRouterFunctionsAreRefused)
{
    sp->pd.compile("ap_s", R"(// Key s: the current airline mode again.
main()
{
    int fh;
    fh = fopen("s.txt", 2);
    fprintf(fh, "same %d\n", ap_setmincon(ap_getmincon()));
    fclose(fh);
}
)");
    sp->pd.compile("ap_n", R"(// Key n: another airline mode.
main()
{
    int fh;
    fh = fopen("s.txt", 2);
    fprintf(fh, "other %d %d\n", ap_setmincon(2), ap_getmincon());
    fclose(fh);
}
)");
    sp->pd.compile("ap_r", R"(// Key r: a function of the router program.
main()
{
    int fh;
    fh = fopen("r.txt", 1);
    fprintf(fh, "%d\n", ar_getmincon());
    fclose(fh);
}
)");
    XProgRun &r = sp->run;
    auto net = std::make_shared<int>(-1);
    const float mark = -12345;
    // The newest airline of the first net that has one: its first x.
    auto first = [net]() -> float {
        int a = ctreel[*net]->airline;
        if (a < 0 || a >= pooln || !pooll[a]->data || pooll[a]->type != LAY_PT_PATH)
            return 0;
        return static_cast<lay_path_rec *>(pooll[a]->data)->points[0].x;
    };
    loaded();
    r.once([net, mark] {
        for (int i = 0; i < ctreen && *net < 0; i++)
            if (ctreel[i]->airline >= 0)
                *net = i;
        ASSERT_GE(*net, 0);
        static_cast<lay_path_rec *>(pooll[ctreel[*net]->airline]->data)->points[0].x = mark;
    });
    press("s", "s.txt", 1);
    r.once([first, mark] { EXPECT_EQ(first(), mark) << "the airlines were computed again"; });
    press("n", "s.txt", 2);
    r.once([first, mark] {
        EXPECT_NE(first(), mark);
        EXPECT_EQ(mc_mcclass, 2);
    });
    r.once([] { hg_clrdialog(); });
    r.key("r");
    r.step([] { return strstr(dialtext, "Programm inkompatibel zur Umgebung") != nullptr; });
    sp->end();
    EXPECT_EQ(sp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(sp->file("s.txt"), "same 0\nother 0 2\n");
    EXPECT_EQ(sp->file("r.txt"), "");
}

// Every unplaced part selected through its menu code (the question
// answered), then the part placement without a name takes the first
// selected one; once none is left selected, -2.
TEST_F(SfUlKey, PlacementWithoutANameTakesTheSelectedParts)
{
    sp->pd.compile("ap_st", named(R"(// Start-up: select every unplaced part, place them all by
// the empty name, then once more.
main()
{
    index L_FIGURE f;
    int fh, r, n, k;
    fh = fopen("sel.txt", 1);
    fprintf(fh, "load %d\n", kvb_loadelem("board.ddb", "board", 100));
    fprintf(fh, "select %d\n", kvb_callmenu(500));
    r = 0;
    n = 0;
    for (k = 0; r == 0 && k < 1000; k++) {
        r = ap_storepart("", "", 0.002 * k, 0.01, 0.0, 0);
        if (r == 0)
            n++;
    }
    fprintf(fh, "placed %d last %d\n", n, r);
    fprintf(fh, "unplaced named %d\n", ap_storepart("@UNPL@", "", 0.01, 0.01, 0.0, 0));
    fclose(fh);
}
)"));
    XProgRun &r = sp->run;
    r.step([] { return planclass == 100 && menusubmcode == 115; });
    r.menurow(PULLROW + 0);              // select
    r.step([] { return strstr(dialtext, "(J/N)") != nullptr; });
    r.type("j");
    r.step([this] { return sp->file("sel.txt").size() > 0; });
    sp->end();
    EXPECT_EQ(sp->runmain({}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(unnamed(sp->file("sel.txt")),
              "load 0\nselect 0\nplaced " + std::to_string(unplaced) +
                  " last -2\nunplaced named -3\n");
}

// The placement binding's value prompts and mode menus by their codes.
TEST_F(SfUlKey, PlacementModesThroughTheUserLanguage)
{
    sp->pd.compile("ap_st", R"(// Start-up: the placement prompts and mode menus by their codes.
main()
{
    int fh, a, b, c, d, e, g;
    a = kvb_callmenu(411);
    b = kvb_callmenu(409);
    c = kvb_callmenu(407);
    d = kvb_callmenu(412);
    e = kvb_callmenu(408);
    g = kvb_callmenu(405);
    fh = fopen("plc.txt", 1);
    fprintf(fh, "%d %d %d %d %d %d\n", a, b, c, d, e, g);
    fclose(fh);
}
)");
    XProgRun &r = sp->run;
    r.step([] { return strstr(dialtext, "Anzahl Durchgaenge") != nullptr; });
    r.type("7");
    r.step([] { return strstr(dialtext, "Expansionswert") != nullptr; });
    r.type("0.5");
    r.step([] { return menusubmcode == 134; });
    r.menurow(PULLROW + 1);
    r.step([] { return menusubmcode == 132; });
    r.menurow(PULLROW + 3);
    r.step([] { return menusubmcode == 135; });
    r.menurow(PULLROW + 1);
    r.step([] { return strstr(dialtext, "Pinanzahlgewichtung") != nullptr; });
    r.type("0.25");
    r.step([this] { return sp->file("plc.txt").size() > 0; });
    sp->end();
    EXPECT_EQ(sp->runmain({}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(sp->file("plc.txt"), "0 0 0 0 0 0\n");
    EXPECT_EQ(a_setpar(A_PASSCOUNT, -1), 7);
    EXPECT_EQ(a_setpar(A_MIRRMODE, -1), 1);
    EXPECT_EQ(a_setpar(A_ROTMODE, -1), 1);
    EXPECT_EQ(a_setpar(A_PARTSWAPEN, -1), 0);
    EXPECT_EQ(a_setpar(A_PGSWAPEN, -1), 0);
    double v = -1;
    ASSERT_EQ(a_setdist(A_EXPANDVAL, &v), 0);
    EXPECT_NEAR(v, 0.5 * 37.795275590551185, 1e-6);
    v = -1;
    ASSERT_EQ(a_setdist(A_PARTORDER, &v), 0);
    EXPECT_NEAR(v, 0.25, 1e-9);
    a_reset();
}

} // namespace
