// A copper fill and a Gerber plot started from inside a scan callback of a
// User Language program (the layout binding's lay_scanall, the callback
// deep in a placed part) give what they give outside any scan, and the
// program's own scan goes on as it would without them.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <set>
#include <string>

#include "cam/camrun.h"
#include "cam/tests/camfix.h"
#include "layout/laylevel.h"
#include "layout/ulfct/ulfctlay.h"
#include "placement/copfill.h"
#include "ulang/tests/ultesthost.h"

namespace {

const double MM = CAM_MM;

void setrow(int i, int dcode, int shape, double sx, double sy)
{
    gbmtab[i] = aperture_entry{sx, sy, 0, 0, dcode, static_cast<unsigned char>(shape),
                               static_cast<unsigned char>(GBM_ALL)};
}

// The job the program's host function runs, once, from inside the scan.
void (*nestjob)(void);

int hostjob(ul_program_image *, ul_value *res)
{
    if (nestjob) {
        void (*job)(void) = nestjob;
        nestjob = nullptr;
        job();
    }
    uli_setint(res, 0);
    return 0;
}

// Every polygon the scan reaches, with its entry and the placement it is
// scanned under; the 40th (inside a placed part: its pads) calls the host
// function that the test takes over (a function of the layout editor's
// set) before it asks for them.
const char *scanprog = R"(
int fh, n;
int poly(int idx, int layer, int flag, int net, int lev)
{
    double x, y, a;
    int m, lo;
    n++;
    if (n == 40)
        vog_getmincon();
    lay_maccoords(x, y, a, m, lo);
    fprintf(fh, "%d %d %d %d %d %.6f %.6f %.6f %d %d\n", n, idx, layer, flag, net, x, y, a, m, lo);
    return 0;
}
main()
{
    fh = fopen("out.txt", 1);
    fprintf(fh, "R %d\n", lay_scanall(0.0, 0.0, 0.0, 0, 1, -1, poly, -1, -1, -1, -1, -1));
    fclose(fh);
}
)";

std::string plotfile, fillresult;

// A fill area over the lower left quarter of the board on the top layer,
// without net; what it made, one line per new polygon.
void filljob()
{
    std::set<lay_figure_node *> before;
    for (lay_figure_node *n = figlist; n; n = n->next)
        before.insert(n);
    double xm = (cp.wslx + cp.wsux) / 2, ym = (cp.wsly + cp.wsuy) / 2;
    lay_poly_point outl[4] = {{float(cp.wslx + 100), float(cp.wsly + 100), 0},
                              {float(xm), float(cp.wsly + 100), 0},
                              {float(xm), float(ym), 0},
                              {float(cp.wslx + 100), float(ym), 0}};
    cf_init();
    cf_islandmode = 0;
    fillresult = fillcop(outl, 4, 12.0, 0, -1) == 0 ? "" : "failed\n";
    for (lay_figure_node *n = figlist; n; n = n->next) {
        if (before.count(n))
            continue;
        const lay_poly_rec *r = static_cast<lay_poly_rec *>(pooll[n->poolidx]->data);
        char line[64];
        snprintf(line, sizeof line, "%d %d %d %d:", r->layer, r->net, r->ptype, r->npoints);
        fillresult += line;
        for (int i = 0; i < r->npoints; i++) {
            snprintf(line, sizeof line, " %.3f %.3f %d", r->points[i].x, r->points[i].y,
                     r->points[i].kind);
            fillresult += line;
        }
        fillresult += "\n";
    }
}

void plotjob()
{
    setrow(0, 10, GBM_ROUND, 0.3 * MM, 0.3 * MM);
    if (cam_plotgerber(plotfile.c_str(), 0, -1, 0) != 0)
        plotfile += " failed: " + std::string(cam_errmsg);
}

class Nest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        cam_fixsetup();
        dir = ultest::scratchdir(std::string("camnest_") +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(dir.empty());
        ultest::writefile(dir + "/scan.ul", scanprog);
        std::string msg;
        ASSERT_EQ(ultest::compile(dir, "scan.ul", &msg), 0) << msg;
    }
    void TearDown() override
    {
        nestjob = nullptr;
        uli_reset(UL_CALLER_VOG);
        cam_fixteardown();
    }
    // A fresh board, as every run starts from.
    void board()
    {
        delcon();
        l_initlay();
        li_initlevupd();
        cam_fixboard(600);
        initgbmasktab();
        setrow(0, 10, GBM_ROUND, 0.3 * MM, 0.3 * MM);
        gbextmode = 1;
    }
    // Runs the program with `job` behind its host function; what its scan
    // wrote.
    std::string run(void (*job)(void))
    {
        uli_reset(UL_CALLER_VOG);
        EXPECT_EQ(uli_regcommon(), 0);
        EXPECT_EQ(lay_ulinit(), 0);
        const ul_fctentry hook[] = {{265, hostjob}};
        EXPECT_EQ(uli_regfcts(hook, 1), 0);
        nestjob = job;
        char cwd[4096];
        EXPECT_TRUE(getcwd(cwd, sizeof cwd));
        EXPECT_EQ(chdir(dir.c_str()), 0);
        EXPECT_GE(uli_progload("kprefs.dat", "scan"), 0) << uli_errstat;
        EXPECT_EQ(uli_progrun("scan"), 0) << uli_errstat;
        EXPECT_EQ(chdir(cwd), 0);
        EXPECT_EQ(nestjob, nullptr) << "the host function was not reached";
        return ultest::readfile(dir + "/out.txt");
    }
};

TEST_F(Nest, CopperFillFromInsideAScanCallback)
{
    board();
    filljob();
    std::string outside = fillresult;
    ASSERT_NE(outside.find(':'), std::string::npos) << "the fill made nothing";

    board();
    std::string scan = run(nullptr);
    board();
    fillresult.clear();
    std::string nested = run(filljob);
    EXPECT_EQ(fillresult, outside);
    // The scan reached what it reached without the fill, up to the polygon
    // that started it (the fill's copper lies ahead in the figure list).
    EXPECT_EQ(nested.substr(0, nested.find("\n40 ")), scan.substr(0, scan.find("\n40 ")));
}

TEST_F(Nest, GerberPlotFromInsideAScanCallback)
{
    board();
    plotfile = cam_scratch("camnest", "outside.gbr");
    plotjob();
    std::string outside = cam_slurp(plotfile);
    ASSERT_GT(outside.size(), 1000u) << plotfile;

    board();
    std::string scan = run(nullptr);
    board();
    plotfile = cam_scratch("camnest", "inside.gbr");
    std::string nested = run(plotjob);
    EXPECT_EQ(cam_slurp(plotfile), outside) << plotfile;
    EXPECT_EQ(nested, scan);
}

} // namespace
