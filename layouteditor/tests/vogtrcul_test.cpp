// Trace edits run by the editor's start-up program: it loads a layout of
// fixture traces, zooms to each, queues the points and menu choices of one
// edit and calls its menu function, then stores the layout under a new
// name. The point lists of the stored layout, loaded again, are the table's
// expected traces: moves of a middle, first and last segment in both move
// modes, a split, the rectangular detour, deleted segments that take their
// vias along, a trace with a double point and a corner on a straight line,
// a trace through an existing via, and a new trace with one via at its
// layer change.
#include "layouteditor/tests/vogfix.h"
#include "layouteditor/tests/vogboard.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/ddbclass.h"
#include "layout/layelem.h"
#include "layout/laysetup.h"
#include "layout/tests/layfix.h"
#include "layout/tests/scanfix.h"

namespace {

const int MAINROW = 2, PULLROW = 12;
const double SPACING = 2000;
const int COLS = 4;

// The lower left corner of the fixture of case k.
double basex(int k) { return 500 + SPACING * (k % COLS); }
double basey(int k) { return 500 + SPACING * (k / COLS); }

struct Pt {
    float x, y;
};

// A fixture trace: its paths (layer, points) and vias, relative to the base.
struct Fixture {
    std::vector<std::pair<int, std::vector<Pt>>> paths;
    std::vector<Pt> vias;
};

// One row: the fixture, the start-up program's lines for the edit (with X
// and Y standing for the base), and the traces expected afterwards.
struct Row {
    const char *what;
    Fixture fix;
    std::string edit;
    std::vector<std::string> want;
};

const Fixture U = {{{0, {{0, 0}, {0, 480}, {960, 480}, {960, 0}}}}, {}};

// Queues a first-button point and a right-button point relative to the base.
std::string pt(double x, double y)
{
    char b[160];
    snprintf(b, sizeof b, "    kvb_storemouseiact(1, (X + %g) / M, (Y + %g) / M, 0, 1);\n", x, y);
    return b;
}
std::string rightbutton(double x, double y)
{
    char b[160];
    snprintf(b, sizeof b, "    kvb_storemouseiact(1, (X + %g) / M, (Y + %g) / M, 0, 3);\n", x, y);
    return b;
}
std::string call(int code)
{
    return "    r = kvb_callmenu(" + std::to_string(code) +
           ");\n    fh = fopen(\"edits.txt\", 2);\n    fprintf(fh, \"%d\\n\", r);\n"
           "    fclose(fh);\n";
}

struct VogTrcUl : ::testing::Test {
    VogProcess vp{24};
    char here[4096] = {};
    void SetUp() override
    {
        ASSERT_TRUE(vp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(vp.pd.dir.path.c_str()), 0);
        vp.pd.frame(0);
        writeboard(vp.pd.file("board.ddb"), 2, 300, 0, 3);
        snprintf(voglibpath, sizeof voglibpath, "%s", vp.pd.file("vog.dat").c_str());
        writestdtable();
    }
    void TearDown() override
    {
        l_initlay();
        EXPECT_EQ(chdir(here), 0);
    }
    static void hooks()
    {
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
    }
    // Layout "t" of the design file: the generated board's via definition
    // and the fixtures, each at its base, on a workspace that holds them.
    static void writefixtures(const std::vector<Row> &rows)
    {
        hooks();
        ASSERT_EQ(l_loadelem("board.ddb", DDB_CL_LAYOUT, "board", nullptr, 0, 0, 0), 0);
        l_savestate();
        for (lay_figure_node *n = figlist, *next; n; n = next) {
            next = n->next;
            if (pooll[n->poolidx]->type != LAY_PT_INTREF)
                l_delfiglist(n);
        }
        int via = getmacidx(DDB_CL_PADSTACK, "BGVIA");
        for (size_t k = 0; k < rows.size(); k++) {
            float bx = (float)basex((int)k), by = (float)basey((int)k);
            for (const auto &p : rows[k].fix.paths) {
                int idx = li_newpath(20, p.first, -1, nullptr, (int)p.second.size());
                lay_path_rec *rec = static_cast<lay_path_rec *>(pooll[idx]->data);
                for (size_t i = 0; i < p.second.size(); i++)
                    rec->points[i] = lay_poly_point{bx + p.second[i].x, by + p.second[i].y, 0};
                lf_place(idx);
            }
            for (const Pt &v : rows[k].fix.vias)
                lf_place(li_newuref(via, bx + v.x, by + v.y, 0, 0, 0, -1));
        }
        cp.wslx = cp.wsly = 0;
        cp.wsux = SPACING * COLS + 500;
        cp.wsuy = SPACING * ((int)(rows.size() + COLS - 1) / COLS) + 500;
        cp.wsox = cp.wsoy = 0;
        l_updstate();
        l_setupflist();
        li_resetstate();
        ASSERT_EQ(l_saveelem("board.ddb", "t", 0, 0, 0), 0);
        l_initlay();
    }
    // The paths and vias of layout `name` by case, relative to the case's
    // base, each case's list sorted.
    static std::map<int, std::vector<std::string>> traces(const char *name)
    {
        std::map<int, std::vector<std::string>> m;
        hooks();
        EXPECT_EQ(l_loadelem("board.ddb", DDB_CL_LAYOUT, name, nullptr, 0, 0, 0), 0);
        auto caseof = [](double x, double y) {
            int c = (int)floor((x - 100) / SPACING), r = (int)floor((y - 100) / SPACING);
            return r * COLS + c;
        };
        for (lay_figure_node *n = figlist; n; n = n->next) {
            const lay_pool_entry *e = pooll[n->poolidx];
            char b[400];
            if (e->type == LAY_PT_PATH) {
                auto *p = static_cast<lay_path_rec *>(e->data);
                int k = caseof(p->points[0].x, p->points[0].y);
                int len = snprintf(b, sizeof b, "P%d", p->layer);
                for (int i = 0; i < p->npoints && len < 380; i++)
                    len += snprintf(b + len, sizeof b - len, " %g,%g",
                                    round(p->points[i].x - basex(k)),
                                    round(p->points[i].y - basey(k)));
                m[k].push_back(b);
            } else if (e->type == LAY_PT_UNREF) {
                auto *r = static_cast<lay_unnamed_ref *>(e->data);
                int k = caseof(r->x, r->y);
                snprintf(b, sizeof b, "V %g,%g", round(r->x - basex(k)), round(r->y - basey(k)));
                m[k].push_back(b);
            }
        }
        for (auto &kv : m)
            std::sort(kv.second.begin(), kv.second.end());
        l_initlay();
        return m;
    }
};

TEST_F(VogTrcUl, SegmentAndCornerEditsByTheStartUpProgram)
{
    // The line of the segment move's menu that picks move mode 1 comes
    // after the setup's layer entries.
    ls_loadsetup();
    int mode1 = 7 + laymlcnt;
    // The trace menu's lines of layers 1 and 2: after its first three.
    int lay[2] = {-1, -1};
    for (int i = 0; i < laymlcnt; i++)
        if (laymllnum[i] == 0 || laymllnum[i] == 1)
            lay[laymllnum[i]] = 3 + i;
    ls_reset();
    ASSERT_GE(lay[0], 0);
    ASSERT_GE(lay[1], 0);
    auto layer = [&lay](int l, double x, double y) {
        return rightbutton(x, y) + "    kvb_storemenuiact(1, " + std::to_string(lay[l]) + ", 1);\n";
    };
    const std::string done = rightbutton(0, 700) + "    kvb_storemenuiact(1, 0, 1);\n";
    const Fixture L01 = {{{0, {{0, 0}, {480, 0}}}, {1, {{480, 0}, {960, 0}}}}, {{480, 0}}};
    const Fixture VIA = {{{0, {{0, 0}, {480, 0}}}, {1, {{480, 0}, {960, 0}, {960, 480}}}},
                         {{480, 0}}};
    const Fixture DOUBLE = {{{0, {{0, 0}, {0, 240}, {0, 480}, {0, 480}, {960, 480}, {960, 0}}}},
                            {}};
    const Fixture LINE = {{{0, {{0, 0}, {960, 0}}}}, {}};
    const Fixture TWOVIAS = {{{0, {{0, 0}, {480, 0}}}, {1, {{480, 0}, {960, 0}}},
                              {0, {{960, 0}, {1440, 0}}}},
                             {{480, 0}, {960, 0}}};
    const Fixture NONE = {{}, {}};
    const Fixture SLANTED = {{{0, {{0, 0}, {240, 480}, {720, 480}, {960, 0}}}}, {}};
    std::string mode1menu = rightbutton(480, 700) + "    kvb_storemenuiact(1, " +
                            std::to_string(mode1) + ", 1);\n";
    const std::vector<Row> rows = {
        {"middle segment, mode 0", U, pt(480, 480) + pt(480, 576) + call(404),
         {"P0 0,0 0,576 960,576 960,0"}},
        {"first segment, mode 0", U, pt(0, 240) + pt(96, 240) + call(404),
         {"P0 0,0 96,0 96,480 960,480 960,0"}},
        {"split, the far half", U, pt(720, 480) + pt(480, 576) + call(405),
         {"P0 0,0 0,480 480,480 480,576 960,576 960,0"}},
        {"rectangular detour", LINE, pt(480, 0) + pt(240, 0) + pt(720, 0) + pt(480, 96) + call(403),
         {"P0 0,0 240,0 240,96 720,96 720,0 960,0"}},
        {"deleted segment takes its via", L01, pt(240, 0) + call(406), {"P1 480,0 960,0"}},
        {"deleted middle segment takes both vias", TWOVIAS, pt(720, 0) + call(406),
         {"P0 0,0 480,0", "P0 960,0 1440,0"}},
        {"new trace, one via at the layer change", NONE,
         "    kvb_storemenuiact(1, " + std::to_string(lay[0] - 3) + ", 1);\n" + call(107) +
             pt(0, 0) + pt(480, 0) + layer(1, 480, 300) + pt(960, 0) + done + call(400),
         {"P0 0,0 480,0", "P1 480,0 960,0", "V 480,0"}},
        {"double point merged, corner on the line removed", DOUBLE,
         pt(480, 480) + pt(480, 576) + call(404), {"P0 0,0 0,576 960,576 960,0"}},
        {"last segment beside a via, mode 0: the via stays the only one", VIA,
         pt(960, 240) + pt(1056, 240) + call(404),
         {"P0 0,0 480,0", "P1 480,0 1056,0 1056,480 960,480", "V 480,0"}},
        // Mode 1 from the move's menu, then kept.
        // Mode 1 takes the slanted neighbours along; the trace ends stay,
        // joined by new segments.
        {"middle segment, mode 1, slanted neighbours", SLANTED,
         pt(480, 480) + mode1menu + pt(480, 576) + call(404),
         {"P0 0,0 0,96 240,576 720,576 960,96 960,0"}},
        {"last segment, mode 1", U, pt(960, 240) + pt(864, 240) + call(404),
         {"P0 0,0 0,480 864,480 864,0 960,0"}},
    };
    writefixtures(rows);
    std::string prog = R"(// Start-up: trace edits with queued input, then the layout stored.
main()
{
    int fh, r;
    double X, Y, M;
    M = 37795.27559055118;
    fh = fopen("edits.txt", 1);
    fprintf(fh, "load %d\n", kvb_loadelem("board.ddb", "t", 100));
    fclose(fh);
    kvb_setgridlock(0);
    kvb_setanglelock(0);
)";
    for (size_t k = 0; k < rows.size(); k++) {
        char b[200];
        snprintf(b, sizeof b, "    X = %g;\n    Y = %g;\n", basex((int)k), basey((int)k));
        prog += b;
        // Zoomed to the case: a tolerance that reaches no other segment.
        prog += pt(-300, -400) + pt(1300, 900) + "    kvb_callmenu(104);\n";
        prog += rows[k].edit;
    }
    prog += R"(    fh = fopen("edits.txt", 2);
    fprintf(fh, "store %d\n", kvb_storeelem("board.ddb", "t2"));
    fclose(fh);
}
)";
    vp.pd.compile("vog_st", prog);
    XProgRun &r = vp.run;
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.once([] { unsavedplan = 0; });
    r.menurow(MAINROW + 9);
    r.step([] { return menusubmcode == 9; });
    r.menurow(PULLROW + 0);
    EXPECT_EQ(vp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
    std::string out = ultest::readfile(vp.pd.file("edits.txt"));
    std::string want = "load 0\n";
    for (const Row &row : rows)
        for (size_t at = row.edit.find("r = kvb_callmenu"); at != std::string::npos;
             at = row.edit.find("r = kvb_callmenu", at + 1))
            want += "0\n";
    want += "store 0\n";
    EXPECT_EQ(out, want);
    std::map<int, std::vector<std::string>> got = traces("t2");
    for (size_t k = 0; k < rows.size(); k++) {
        std::vector<std::string> w = rows[k].want;
        std::sort(w.begin(), w.end());
        EXPECT_EQ(got[(int)k], w) << rows[k].what;
    }
}

} // namespace
