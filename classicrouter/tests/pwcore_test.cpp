// The batch router's core without its frame: generated boards loaded from
// their router job and trace element, routed, and the rewritten trace
// element loaded back with the layout; the readers' failures.
#include "classicrouter/tests/pwfix.h"

#include <stdio.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "layout/laydrc.h"
#include "layout/layelem.h"
#include "router/testhost/rechost.h"
#include "testsupport/scratchprog.h"

namespace {

using namespace pathwiz;

struct PwCore : ::testing::Test {
    ScratchProgDir pd;
    std::string file;
    void SetUp() override { file = pd.file("board.ddb"); }
    void TearDown() override
    {
        pw_reset();
        r_sethost(nullptr);
        l_initlay();
    }
};

// Records of the trace element: paths, vias, fixed ones, and the pad stack
// references by name.
struct tracks {
    int paths = 0, vias = 0, fixed = 0;
    std::vector<std::string> refs;
    std::vector<double> widths;     // of the paths that are not fixed
    int reftable = 0;               // entries of the element's reference table
};

std::string readtracks(const std::string &file, tracks *t)
{
    ddb_handle h = f_open(file.c_str(), 0);
    if (h < 0 || f_search(h, DDB_CL_TRACKS, "board") != 0)
        return "no element";
    std::string err;
    for (;;) {
        int code, n, v;
        double d;
        if (f_loadint(h, &code) != 0) {
            err = "int";
            break;
        }
        if (code == 0)
            break;
        if (code & 64)
            t->fixed++;
        if ((code & ~64) == 17) {
            f_loadint(h, &n), f_loadint(h, &v), f_loaddbl(h, &d), f_loadint(h, &v);
            if (!(code & 64))
                t->widths.push_back(d);
            for (int i = 0; i < n; i++)
                f_loadint(h, &v), f_loaddbl(h, &d), f_loaddbl(h, &d);
            t->paths++;
        } else if ((code & ~64) == 2 || (code & ~64) == 5) {
            int32_t cls;
            ddb_ref_entry *e;
            int32_t id;
            f_loaddbl(h, &d), f_loaddbl(h, &d), f_loaddbl(h, &d), f_loadint(h, &v);
            if ((code & ~64) == 5)
                f_loadint(h, &v), f_loadint(h, &v);
            if (f_loadrid(h, &cls, &e, &id) != 0) {
                err = "reference";
                break;
            }
            t->refs.push_back(e->name);
            t->vias++;
        } else {
            err = "code " + std::to_string(code);
            break;
        }
    }
    t->reftable = f_getrefcount(h);
    f_end(h);
    f_close(h);
    return err;
}

TEST_F(PwCore, FullRunRoutesTheBoardAndTheLayoutLoadsItConnected)
{
    writejobboard(file, 2, 400, 3);
    pwcheck before = checkboard(file);
    ASSERT_GT(before.opens, 0);
    EXPECT_EQ(before.shorts, 0);
    pwstart(file);
    EXPECT_EQ(l_existselem(file.c_str(), DDB_CL_ROUTPARAM, "board"), 0);
    ASSERT_EQ(loadcore(0), 0) << d_errstat << " " << r_errstat;
    EXPECT_EQ(l_existselem(file.c_str(), DDB_CL_ROUTPARAM, "board"), 1);
    EXPECT_EQ(bpartside, 1);
    EXPECT_EQ(bsiglayers, 2);
    ASSERT_EQ(r_route(), 0) << r_errstat << " " << r_interr;
    EXPECT_EQ(termcore(), 0);
    tracks t;
    ASSERT_EQ(readtracks(file, &t), "");
    EXPECT_GT(t.paths, 0);
    // Pad stacks by name once: every via names the via pad stack.
    for (auto &n : t.refs)
        EXPECT_EQ(n, "BGVIA");
    EXPECT_EQ(t.reftable, t.refs.empty() ? 0 : 1);
    // The pins have no width of their own: routed at the standard width.
    ASSERT_FALSE(t.widths.empty());
    for (double w : t.widths)
        EXPECT_NEAR(w, bstdwidth, 1e-3);
    pwcheck after = checkboard(file);
    EXPECT_EQ(after.opens, 0);
    EXPECT_EQ(after.shorts, 0);
    EXPECT_EQ(after.violations, 0);
}

// Paths on signal layers that the kernel shows after a load.
int shownpaths(int all)
{
    r_rechost rec;
    rh_register(&rec);
    EXPECT_EQ(loadcore(all), 0) << r_errstat;
    if (all) {
        EXPECT_EQ(r_evalpaths(), 0) << r_errstat;
    }
    rec.log.clear();
    EXPECT_EQ(r_redraw(), 0);
    int n = 0;
    size_t p = 0;
    while ((p = rec.log.find("stfpoint ", p)) != std::string::npos) {
        int net, id, disp, layer;
        if (sscanf(rec.log.c_str() + p, "stfpoint %d %d %d %d", &net, &id, &disp, &layer) == 4 &&
            layer >= 0)
            n++;
        p++;
    }
    termcore();
    r_sethost(nullptr);
    return n;
}

TEST_F(PwCore, EvaluatedTracesStayWhileAFullRunDropsTheNonFixedOnes)
{
    // The board with its own traces: a load for the full run takes only
    // the fixed ones, "Einlesen" all of them.
    l_hooknet();
    l_hookscan();
    l_hookrules();
    l_initlay();
    bg_params p;
    bg_defaults(&p);
    p.seed = 4;
    p.nodes = 300;
    ASSERT_EQ(bg_writefile(&p, file.c_str(), nullptr), 0);
    vog::initmsgtab();
    ASSERT_EQ(vog::writerouterjob(file.c_str(), "board"), 0);
    tracks orig;
    ASSERT_EQ(readtracks(file, &orig), "");
    ASSERT_GT(orig.paths, orig.fixed);

    pwstart(file);
    int fixedonly = shownpaths(0);
    pwstart(file);
    int all = shownpaths(1);
    EXPECT_LT(fixedonly, all);

    // "Einlesen", then the full run: every net routed, the evaluated
    // traces written back with the routed ones.
    pwstart(file);
    pw_pass load = {0, 0, 0}, full = {1, 0, 0};
    int why;
    ASSERT_EQ(runpass(load, &why), 0) << why << " " << r_errstat;
    EXPECT_EQ(runpass(load, &why), 1);
    ASSERT_EQ(runpass(full, &why), 0) << r_errstat;
    termcore();
    tracks kept;
    ASSERT_EQ(readtracks(file, &kept), "");
    EXPECT_GT(kept.paths, 0);
    pwcheck after = checkboard(file);
    EXPECT_EQ(after.opens, 0);
    EXPECT_EQ(after.shorts, 0);
}

TEST_F(PwCore, PassTableInitialPassRunsWithItsParameters)
{
    writejobboard(file, 2, 300, 6);
    pwstart(file);
    r_rechost rec;
    rh_register(&rec);
    pw_pass ip = {2, 4, 2};
    int why;
    ASSERT_EQ(runpass(ip, &why), 0) << why << " " << r_errstat;
    EXPECT_EQ(loaddone, 1);
    // The pass reports its channel width and via limit.
    bool seen = false;
    std::istringstream in(rec.log);
    std::string line;
    while (std::getline(in, line)) {
        int a[11];
        if (sscanf(line.c_str(), "curstat %d %d %d %d %d %d %d %d %d %d %d", &a[0], &a[1], &a[2],
                   &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10]) == 11 &&
            a[7] == 4 && a[8] == 2)
            seen = true;
    }
    EXPECT_TRUE(seen);
    pw_pass opt = {6, 2, 0};
    EXPECT_EQ(runpass(opt, &why), 0);
    r_sethost(nullptr);
}

// Trace elements that the reader refuses, written by hand beside the job.
void writetracks(const std::string &file, const std::vector<int> &ints, const char *ref,
                 bool end)
{
    ddb_handle h = f_open(file.c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_storestart(h, DDB_CL_TRACKS, "board", 1), 0);
    // A via: code, x, y, angle, layer, mirror, net, reference.
    for (int v : ints)
        ASSERT_EQ(f_storeint(h, v), 0);
    if (ref) {
        ASSERT_EQ(f_storeint(h, 5), 0);
        for (double d : {500.0, 500.0, 0.0})
            ASSERT_EQ(f_storedbl(h, d), 0);
        for (int v : {0, 0, -1})
            ASSERT_EQ(f_storeint(h, v), 0);
        ASSERT_EQ(f_storeref(h, DDB_CL_PADSTACK, ref), 0);
    }
    if (end) {
        ASSERT_EQ(f_storeint(h, 0), 0);
    }
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_close(h), 0);
}

TEST_F(PwCore, BadTraceElementsFailTheLoadWithTheirStatus)
{
    writejobboard(file, 2, 300, 7);
    const struct {
        const char *what;
        const char *ref;
        bool end;
        int status;
    } cases[] = {
        {"via of a pad stack that is not in the job", "NOSUCH", true, DDB_EDAMAGED},
        {"no end record", nullptr, false, DDB_EEND},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writetracks(file, {}, c.ref, c.end);
        pwstart(file);
        EXPECT_EQ(loadcore(1), -1);
        EXPECT_EQ(d_errstat, c.status);
    }
    // An unknown record code.
    writetracks(file, {9}, nullptr, true);
    pwstart(file);
    EXPECT_EQ(loadcore(1), -1);
    EXPECT_EQ(d_errstat, DDB_EDAMAGED);
    // The rules of an item, as the layout editor writes them, are passed
    // over.
    writetracks(file, {31, 0}, nullptr, true);
    pwstart(file);
    EXPECT_EQ(loadcore(1), 0) << d_errstat << " " << r_errstat;
}

// A job of hand-written records: a pad on layer 5 of a two-layer job (no
// routing position: left out, no error) and two pins of one net without a
// width of their own, routed at the standard width.
TEST_F(PwCore, PadWithoutPositionSkippedAndWidthlessPinsAtTheStandardWidth)
{
    ddb_handle h = f_open(file.c_str(), 2);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_storestart(h, DDB_CL_ROUTJOB, "board", 1), 0);
    auto I = [&](int v) { ASSERT_EQ(f_storeint(h, v), 0); };
    auto D = [&](double v) { ASSERT_EQ(f_storedbl(h, v), 0); };
    auto T = [&](const char *v) { ASSERT_EQ(f_storestr(h, v, 40), 0); };
    auto poly = [&](double x, double y, double d) {
        I(1), I(4);
        for (auto [px, py] : {std::pair{x - d, y - d}, {x + d, y - d}, {x + d, y + d}, {x - d, y + d}})
            I(0), D(px), D(py);
    };
    I(12), I(1), I(11), I(0);
    poly(600, 300, 600);
    I(2);
    I(13), T("P");
    I(3), I(1), T("P");
    D(0), D(0), D(37.795275590551185);
    poly(0, 0, 15);
    I(4), I(1), I(-1);
    poly(0, 0, 40);
    I(4), I(1), I(5);
    I(10), I(1);
    for (double x : {200.0, 1000.0})
        I(5), D(x), D(300), I(0), D(0), I(-1), I(1), I(1), D(0);
    I(13), T("N");
    I(6), I(0), I(0), D(0), I(1);
    I(0);
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_close(h), 0);

    pwstart(file);
    ASSERT_EQ(loadcore(0), 0) << d_errstat << " " << r_errstat;
    ASSERT_EQ(r_route(), 0) << r_errstat;
    termcore();
    tracks t;
    ASSERT_EQ(readtracks(file, &t), "");
    ASSERT_FALSE(t.widths.empty());
    for (double w : t.widths)
        EXPECT_NEAR(w, bstdwidth, 1e-3);
}

} // namespace
