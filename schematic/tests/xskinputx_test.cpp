// The schematic editor's graphic input on a real X server, with real
// pointer motion, clicks and typed answers, on a generated plan loaded from
// the command line: snapping on the input grid, released through the grid
// and lock menu or with no grid; clicks outside the element passed over
// unless range-release is set, the final point clamped into the element;
// a connection's rubber line locked to 90 degrees and other lines to 45; an
// element in placement showing its texts once the pointer rests; absolute
// and relative jumps to the element's edge.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "schematic/capelem.h"
#include "schematic/caprec.h"
#include "schematic/tests/xskxfix.h"
#include "schematic/xsk/xskview.h"
#include "testsupport/plangen/plangen.h"

namespace {

using schematic::cp;

const double MM = 37.795275590551185;

// A key program that asks one point (from the element's lower left corner,
// without rubber band) and appends the answer in millimetres to
// "points.txt".
const char *const POINTPROG = R"(// One point, noted in millimetres.
main()
{
    int fh, r;
    double x, y;
    x = 0.0;
    y = 0.0;
    r = kvb_inpoint(0.0, 0.0, x, y, 0);
    fh = fopen("points.txt", 2);
    fprintf(fh, "%d %.4f %.4f\n", r, x * 1000.0, y * 1000.0);
    fclose(fh);
}
)";

struct XskInput : XskDirTest<> {
    void SetUp() override
    {
        enterplan("plan.ddb", [](pg_params *p) { p->symbols = 9; });
        if (HasFatalFailure())
            return;
        xp.pd.compile("xsk_p", POINTPROG);
        schematic::c_initcap();
    }
    std::string points() { return ultest::readfile(xp.pd.file("points.txt")); }

    // Waits for the main menu, with the pointer resting in the work area.
    void mainmenu()
    {
        r.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
    }
    // A click of the accept button on world point (wx, wy).
    void clickworld(const double *wx, const double *wy)
    {
        r.once([=, this] { xp.moveto(*wx, *wy); });
        r.pause(2);
        r.once([this] { xp.x.press(1); });
        r.pause(1);
        r.once([this] { xp.x.release(1); });
    }
    // Line `line` of pull-down or popup shown in the menu column.
    void row(int line) { r.menurow(XSKX_PULLROW + line); }
    // "&Raster/Winkel" of the display menu, then the popup's line.
    void lockmenu(int line)
    {
        mainmenu();
        r.menurow(XSKX_MAINROW + 1);
        r.step([] { return menusubmcode == 1; });
        row(6);
        r.step([] { return menusubmcode == 106; });
        row(line);
    }
    // Runs fn, a wait of the editor, from the idle hook: the steps after
    // this one drive it, and fn returns before the step after them runs.
    void waitof(std::function<void()> fn)
    {
        auto f = std::make_shared<std::function<void()>>(std::move(fn));
        XProgRun *run = &r;
        r.step([run, f] {
            // This step leaves the queue before the wait starts (what it
            // needs is copied first: leaving destroys it), and a done step
            // takes its place for the caller's removal.
            XProgRun *self = run;
            auto keep = f;
            self->steps.pop_front();
            (*keep)();
            self->steps.push_front([] { return true; });
            return true;
        });
    }
    // The keys of the text that fn gives when the step comes, one key per
    // idle call (the window keeps one key between two polls), then Return.
    void typelater(std::function<std::string()> fn)
    {
        auto text = std::make_shared<std::string>();
        auto at = std::make_shared<size_t>(0);
        auto started = std::make_shared<bool>(false);
        XvfbFixture *x = &xp.x;
        r.step([=] {
            if (!*started) {
                *text = fn();
                *started = true;
            }
            if (*at == text->size()) {
                x->key("Return");
                return true;
            }
            char c = (*text)[(*at)++];
            std::string k(1, c);
            if (c == '.')
                k = "period";
            else if (c == '-')
                k = "minus";
            x->key(k.c_str());
            return false;
        });
    }
    // The pointer into the work area, then key k for a key program.
    void keyprog(const char *k)
    {
        mainmenu();
        r.once([this] { xp.moveto(curx(), cury()); });
        r.pause(2);
        r.key(k);
        r.pause(10);
    }
    static double curx() { return (hg_wlx + hg_wux) / 2; }
    static double cury() { return (hg_wly + hg_wuy) / 2; }
    int lines() { std::string p = points(); return (int)std::count(p.begin(), p.end(), '\n'); }
    // "Programm&ende" from the side menu.
    void end()
    {
        mainmenu();
        r.menurow(XSKX_MAINROW + 10);
        r.step([] { return menusubmcode == 10; });
        row(0);
    }
    // The work area as the server shows it.
    std::vector<uint32_t> area()
    {
        XSync(gr_dispid, False);
        int w = wareax2 - wareax1, h = wareay2 - wareay1;
        return xp.x.grab(grs.winid, wareax1, grafyrange - wareay1 - h, w, h);
    }
    // Pixels of the work area that differ between two grabs within d pixels
    // of world point (wx, wy).
    static int changed(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, double wx,
                       double wy, int d)
    {
        int w = wareax2 - wareax1, h = wareay2 - wareay1, px, py;
        XskProcess::topix(wx, wy, &px, &py);
        px -= wareax1;
        py -= grafyrange - wareay1 - h;
        int n = 0;
        for (int y = py - d; y <= py + d; y++)
            for (int x = px - d; x <= px + d; x++)
                if (x >= 0 && y >= 0 && x < w && y < h)
                    n += a[(size_t)y * w + x] != b[(size_t)y * w + x];
        return n;
    }
};

// Millimetres of the pixel nearest to world coordinate v on the x axis.
double pixmm(double v, int xaxis)
{
    if (xaxis)
        return (hg_wlx + lround((v - hg_wlx) * wxconv) / wxconv) / MM;
    return (hg_wly + lround((v - hg_wly) * wyconv) / wyconv) / MM;
}

// Points clicked for a key program: snapped on the 1 mm grid, not snapped
// with the grid released ("Nur &R freigeben") or with "&Kein Grid"; a click
// outside the element is passed over, with range-release it counts; an
// input ended outside leaves its point clamped onto the element's edge.
TEST_F(XskInput, SnappingGridReleaseAndTheElementsEdge)
{
    static double tx, ty, ox, oy;
    static double want[4][2];
    r.limit = 20000;
    r.step([this] {
        if (schematic::planclass != 800 || !r.viewable(grs.winid))
            return false;
        static int settle;
        if (++settle < 20)
            return false;
        settle = 0;
        return true;
    });
    // Zoom 4 near the upper right corner: a pixel is below 0.1 mm, and
    // the work area shows room outside the element.
    r.once([] {
        xsk::setzoom(4);
        xsk::setwinmid(cp.xu - 5 * MM, cp.yu - 5 * MM);
        ASSERT_LT(1 / (wxconv * MM), 0.1);
        // 0.3 mm past a grid point, inside the element.
        tx = (floor(cp.xu / MM) - 5.7) * MM;
        ty = (floor(cp.yu / MM) - 4.7) * MM;
        ox = cp.xu + 3 * MM;
        oy = ty;
        ASSERT_GT(tx, hg_wlx);
        ASSERT_GT(ty, hg_wly + 10 / wyconv);
        ASSERT_LT(ox, hg_wux - 10 / wxconv) << "the outside point is in sight";
        want[0][0] = floor(tx / MM + 0.5);
        want[0][1] = floor(ty / MM + 0.5);
        want[1][0] = pixmm(tx, 1);
        want[1][1] = pixmm(ty, 0);
    });
    // The grid holds: snapped.
    keyprog("p");
    clickworld(&tx, &ty);
    r.step([this] { return lines() >= 1; });
    // Released through the menu: not snapped.
    lockmenu(2);
    r.step([] { return griddis == 1 && anglockdis == 0; });
    keyprog("p");
    clickworld(&tx, &ty);
    r.step([this] { return lines() >= 2; });
    // Held again, but "&Kein Grid" as the input grid: not snapped either.
    lockmenu(4);
    r.step([] { return menusubmcode == 107; });
    row(7);
    r.step([] { return menusubmcode == 106 && xsk::gridxinp == 0 && xsk::gridyinp == 0; });
    row(0);
    r.step([] { return griddis == 0 && anglockdis == 0 && menufctentnum == -1; });
    keyprog("p");
    clickworld(&tx, &ty);
    r.step([this] { return lines() >= 3; });
    keyprog("p");
    // Outside first: passed over, the program still waits.
    clickworld(&ox, &oy);
    r.pause(30);
    r.once([this] { EXPECT_EQ(lines(), 3); });
    clickworld(&tx, &ty);
    r.step([this] { return lines() >= 4; });
    // Range-release: the outside click is the point.
    r.once([] {
        xsk::rangerelflag = 1;
        want[3][0] = pixmm(ox, 1);
        want[3][1] = pixmm(oy, 0);
    });
    keyprog("p");
    clickworld(&ox, &oy);
    r.step([this] { return lines() >= 5; });
    // Without range-release an input that ends outside the element (here
    // cancelled there) leaves its point clamped onto the edge.
    static int cancelled = -9;
    static double cx, cy;
    r.once([] { xsk::rangerelflag = 0; });
    mainmenu();
    waitof([] {
        cancelled = xsk::graphin(-1, tx, ty, XSK_NOCOL, 0, 0, XSK_NOCOL);
        cx = hg_mswsx;
        cy = hg_mswsy;
    });
    r.pause(3);
    r.once([this] { xp.moveto(ox, oy); });
    r.pause(10);
    // The cancel button.
    r.once([this] { xp.x.press(3); });
    r.pause(1);
    r.once([this] { xp.x.release(3); });
    r.step([] { return cancelled != -9; });
    r.once([] {
        EXPECT_EQ(cancelled, XSK_INCANCEL);
        EXPECT_EQ(cx, cp.xu);
        EXPECT_NEAR(cy / MM, pixmm(oy, 0), 0.06);
    });
    end();
    EXPECT_EQ(xp.runmain({"plan.ddb", "plan"}), 0);
    EXPECT_TRUE(r.steps.empty());

    std::vector<std::array<double, 3>> got;
    std::string all = points();
    for (const char *p = all.c_str(); *p;) {
        std::array<double, 3> v{};
        int n = 0;
        if (sscanf(p, "%lf %lf %lf%n", &v[0], &v[1], &v[2], &n) != 3)
            break;
        got.push_back(v);
        p += n;
        while (*p == '\n')
            p++;
    }
    ASSERT_EQ(got.size(), 5u) << all;
    const double (*w)[2] = want;
    const struct {
        int line;
        double x, y, tol;
        const char *what;
    } cases[] = {
        {0, w[0][0], w[0][1], 1e-3, "snapped on 1 mm"},
        {1, w[1][0], w[1][1], 0.06, "grid released"},
        {2, w[1][0], w[1][1], 0.06, "no grid"},
        {3, w[1][0], w[1][1], 0.06, "inside after a click outside"},
        {4, w[3][0], w[3][1], 0.06, "range-release"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(got[c.line][0], 0) << c.what;
        EXPECT_NEAR(got[c.line][1], c.x, c.tol) << c.what;
        EXPECT_NEAR(got[c.line][2], c.y, c.tol) << c.what;
    }
    // Not snapped means off the grid: 0.3 mm from the nearest point.
    EXPECT_GT(fabs(got[1][1] - round(got[1][1])), 0.2);
}

// Rubber lines followed by the pointer: a connection's line locked to 90
// degrees, a documentation line to 45; the band drawn on the screen where
// the locked line runs. An element being placed shows its texts once the
// pointer has rested for 500 polls. Jumps typed for real: the absolute one
// takes the element's corner, the relative one refuses it before the y
// prompt.
TEST_F(XskInput, LocksRestingTextsAndJumps)
{
    static double rx, ry, px, py;
    static int res[5];
    static double got[3][2];
    static std::vector<uint32_t> before, during, rest1, rest2;
    static int nrefidx = -1, qr;
    static double qx, qy, sx, sy;
    r.limit = 20000;
    r.step([this] {
        if (schematic::planclass != 800 || !r.viewable(grs.winid))
            return false;
        static int settle;
        if (++settle < 20)
            return false;
        settle = 0;
        return true;
    });
    r.once([] {
        // A grid point in the middle of the element, the pointer 10.3 and
        // 6.3 mm right of and above it.
        rx = floor((cp.xl + cp.xu) / 2 / MM) * MM;
        ry = floor((cp.yl + cp.yu) / 2 / MM) * MM;
        px = rx + 10.3 * MM;
        py = ry + 6.3 * MM;
        xsk::setzoom(8);
        xsk::setwinmid(rx + 5 * MM, ry + 5 * MM);
        // The first gate of the plan (the other parts are connectors).
        schematic::cap_figure_node *n = nullptr;
        for (int k = 1; k <= 9 && !n; k++)
            if (schematic::c_nrefsearch(("u" + std::to_string(k)).c_str(), &n) != 1)
                n = nullptr;
        ASSERT_NE(n, nullptr);
        nrefidx = n->poolidx;
        // The placement follows the pointer offset by its own position:
        // with the pointer 20 mm inside the lower left corner, its box
        // (0.1 mm) centred at (qx, qy), qr pixels round.
        sx = cp.xl + 20 * MM;
        sy = cp.yl + 20 * MM;
        qx = (n->rlx + n->rux) / 2.0 * CAP_DSU01 + sx;
        qy = (n->rly + n->ruy) / 2.0 * CAP_DSU01 + sy;
        qr = (n->rux - n->rlx + n->ruy - n->rly) / 2;
    });
    const struct {
        int col;
        double ex, ey;     // the locked end in millimetres from the reference
    } lines[2] = {{xsk::XSK_COLCON, 10, 0}, {xsk::XSK_COLDOC, 10, 10}};
    for (int i = 0; i < 2; i++) {
        mainmenu();
        r.once([this] {
            xp.moveto(curx(), cury());
            before = area();
        });
        r.pause(3);
        int col = lines[i].col;
        waitof([i, col] {
            res[i] = xsk::graphin(-1, rx, ry, col, 0, 0, XSK_NOCOL);
            got[i][0] = (hg_mswsx - rx) / MM;
            got[i][1] = (hg_mswsy - ry) / MM;
        });
        r.pause(3);
        r.once([this] { xp.moveto(px, py); });
        r.pause(20);
        r.once([&, i] {
            during = area();
            // The band runs from the reference point to the locked end,
            // not to the pointer.
            double mx = rx + lines[i].ex / 2 * MM, my = ry + lines[i].ey / 2 * MM;
            EXPECT_GT(changed(before, during, mx, my, 1), 0) << "line " << i;
            EXPECT_EQ(changed(before, during, rx + 5.15 * MM, ry + 3.15 * MM, 1), 0)
                << "line " << i;
        });
        clickworld(&px, &py);
        r.step([i] { return res[i] != -9; });
    }

    // The element follows the pointer without its texts, and shows them
    // after 500 polls at rest; at the overview, where the pointer and the
    // element are both in sight.
    mainmenu();
    r.once([this] {
        xsk::eoverview();
        qr = (int)(qr * CAP_DSU01 * wxconv) + 3;
        xp.moveto(curx(), cury());
    });
    r.pause(3);
    r.once([this] { before = area(); });
    waitof([] { res[2] = xsk::graphin(nrefidx, rx, ry, XSK_NOCOL, 0, 0, XSK_NOCOL); });
    r.pause(3);
    r.once([this] { xp.moveto(sx, sy); });
    r.pause(30);
    r.once([this] { rest1 = area(); });
    r.pause(520);
    r.once([this] {
        rest2 = area();
        EXPECT_GT(changed(before, rest1, qx, qy, qr), 50) << "the element at the pointer";
        EXPECT_GT(changed(rest1, rest2, qx, qy, qr), 0) << "its texts after the rest";
    });
    clickworld(&sx, &sy);
    r.step([] { return res[2] != -9; });

    // Jumps: typed answers in the dialog line.
    static std::string ax, ay;
    r.once([] {
        char b[32];
        snprintf(b, sizeof b, "%g", (cp.xl - cp.nx) / MM);
        ax = b;
        snprintf(b, sizeof b, "%g", (cp.yl - cp.ny) / MM);
        ay = b;
    });
    mainmenu();
    waitof([] {
        res[3] = xsk::jumpabs();
        got[2][0] = hg_mswsx;
        got[2][1] = hg_mswsy;
    });
    r.step([] { return strncmp(dialtext, "Absolute X", 10) == 0; });
    r.pause(3);
    typelater([] { return ax; });
    r.step([] { return strncmp(dialtext, "Absolute Y", 10) == 0; });
    r.pause(3);
    typelater([] { return ay; });
    r.step([] { return res[3] != -9; });
    r.once([] {
        EXPECT_EQ(res[3], 0);
        EXPECT_EQ(got[2][0], cp.xl);
        EXPECT_EQ(got[2][1], cp.yl);
    });
    waitof([] { res[4] = xsk::jumprel(cp.nx, cp.ny); });
    r.step([] { return strncmp(dialtext, "Relative X", 10) == 0; });
    r.pause(3);
    typelater([] { return ax; });
    r.step([] { return res[4] != -9; });
    r.once([] { EXPECT_STREQ(dialtext, "Position ausserhalb der Grenzen!"); });
    end();
    for (int &v : res)
        v = -9;
    EXPECT_EQ(xp.runmain({"plan.ddb", "plan"}), 0);
    EXPECT_TRUE(r.steps.empty());

    EXPECT_EQ(res[0], 0);
    EXPECT_NEAR(got[0][0], 10, 1e-6) << "90 degrees";
    EXPECT_NEAR(got[0][1], 0, 1e-6) << "90 degrees";
    EXPECT_EQ(res[1], 0);
    EXPECT_NEAR(got[1][0], 10, 1e-6) << "45 degrees";
    EXPECT_NEAR(got[1][1], 10, 1e-6) << "45 degrees";
    EXPECT_EQ(res[2], 0);
    EXPECT_EQ(res[4], -1);
}

} // namespace
