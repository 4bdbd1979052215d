// Point input helpers of the layout editor: the arc end of the arc rubber
// bands and the typed coordinate jumps with their workspace tests, answered
// by queued texts on the memory raster.
#include "layouteditor/tests/vogfix.h"

#include <math.h>

#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "layout/laykern.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogstate.h"

namespace {

using Input = VogHeadless;

TEST(ArcEnd, MovesTheCursorAlongItsRayOntoTheCircle)
{
    const struct {
        double sx, sy, cx, cy, mx, my, x, y;
    } cases[] = {
        {10, 0, 0, 5, 0, 0, 0, 10},          // radius 10, cursor inside
        {10, 0, 0, -40, 0, 0, 0, -10},       // cursor outside
        {13, 4, 1, 8, 1, 4, 1, 16},          // centre off the origin
        {3, 4, 6, 8, 0, 0, 3, 4},            // on the ray through the start
        {0, 0, 5, 5, 0, 0, 0, 0},            // null radius: the centre
        {5, 0, 0, 0, 0, 0, 0, 0},            // cursor on the centre
    };
    for (const auto &c : cases) {
        double x, y;
        adjarcend(c.sx, c.sy, c.cx, c.cy, c.mx, c.my, &x, &y);
        EXPECT_NEAR(x, c.x, 1e-9);
        EXPECT_NEAR(y, c.y, 1e-9);
    }
}

// The workspace 0..960 x 0..960 (one inch) with the origin at its lower
// left corner; inch answers keep the boundary points exact.
static void workspace()
{
    cp.wslx = cp.wsly = 0;
    cp.wsux = cp.wsuy = 960;
    cp.wsox = cp.wsoy = 0;
    rangerelflag = 0;
}

TEST_F(Input, JumpsTakeTheBoundaryAbsoluteButNotRelative)
{
    workspace();
    const struct {
        int rel;                // relative from 480, 480
        const char *x, *y;      // y null: refused after the x prompt
        int result;
        double ex, ey;
    } cases[] = {
        {0, "0\"", "0\"", 0, 0, 0},                // the lower corner itself
        {0, "1\"", "0.5\"", 0, 960, 480},          // x on the upper boundary
        {0, "1.001\"", nullptr, -1, 0, 0},         // x beyond, y not asked
        {0, "0.5\"", "-0.001\"", -1, 0, 0},
        {1, "0.5\"", nullptr, -1, 0, 0},           // relative onto the boundary
        {1, "0.25\"", "0.25\"", 0, 720, 720},
        {1, "0.25\"", "-0.5\"", -1, 0, 0},         // y on the boundary
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.rel ? "rel " : "abs ") + c.x);
        text(c.x);
        if (c.y)
            text(c.y);
        hg_mswsx = hg_mswsy = -1;
        EXPECT_EQ(c.rel ? jumprel(480, 480) : jumpabs(), c.result);
        if (c.result == 0) {
            EXPECT_DOUBLE_EQ(hg_mswsx, c.ex);
            EXPECT_DOUBLE_EQ(hg_mswsy, c.ey);
        } else {
            EXPECT_STREQ(dialtext, "Position ausserhalb der Grenzen!");
        }
    }
}

TEST_F(Input, AtSignSwitchesAJumpToPolarInput)
{
    workspace();
    cp.wsox = cp.wsoy = 96;
    text("@");
    text("5");
    text("90");
    ASSERT_EQ(jumpabs(), 0);
    EXPECT_NEAR(hg_mswsx, 96, 1e-6);
    EXPECT_NEAR(hg_mswsy, 96 + 5 * 37.795275590551185, 1e-6);
    EXPECT_STREQ(dialtext, "Abs. Polarkoord. Winkel (Deg./(R)ad.) ? ");

    // A cancelled radius ends the jump; the range release admits any point.
    text("\003");
    EXPECT_EQ(jumprel(0, 0), -1);
    rangerelflag = 1;
    text("-100");
    text("-100");
    EXPECT_EQ(jumprel(0, 0), 0);
    rangerelflag = 0;
}

// Queues a pointer event: the position and the event bits of hg_wsmouse.
static void event(double x, double y, int code)
{
    hg_storeiactitem(HG_IACTPOINT, 1, x, y, nullptr, 0, 0, code);
}

TEST_F(Input, PointsSnapAndLockUnlessReleased)
{
    workspace();
    gridxinp = gridyinp = 48;
    const struct {
        int griddis, anglockdis, mode, lay;
        double x, y, ex, ey;
    } cases[] = {
        {0, 0, -2, LAY_NOTSET, 100, 130, 96, 144},        // snapped, no lock
        {1, 0, -2, LAY_NOTSET, 100, 130, 100, 130},       // grid released
        {0, 0, -1, 0, 490, 110, 480, 96},                 // locked: horizontal from 96,96
        {0, 0, -1, 0, 300, 310, 288, 288},                // the diagonal, equal parts
        {0, 1, -1, 0, 300, 310, 288, 288},                // lock released: 288, 288 snapped only
        {0, 0, -1, 0, 490, 300, 480, 96},                 // 384, 192: half of m stays 0
        {0, 1, -1, 0, 490, 300, 480, 288},                // lock released
        {0, 0, -1, 0, 490, 350, 480, 480},                // 384, 240: the diagonal
        {0, 0, -1, LAY_NOTSET, 490, 350, 480, 336},       // no line, no lock
        {0, 0, -1, 0, 960, 960, 960, 960},                // the corner is accepted
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " mode " << c.mode);
        griddis = c.griddis;
        anglockdis = c.anglockdis;
        event(c.x, c.y, 16);
        ASSERT_EQ(graphin(c.mode, 96, 96, c.lay, 0, 0, LAY_NOTSET), 0);
        EXPECT_DOUBLE_EQ(hg_mswsx, c.ex);
        EXPECT_DOUBLE_EQ(hg_mswsy, c.ey);
    }
    griddis = anglockdis = 0;
    // A point outside the workspace is ignored; the cancel button ends.
    event(1200, 100, 16);
    event(100, 100, 32);
    EXPECT_EQ(graphin(-2, 0, 0, LAY_NOTSET, 0, 0, LAY_NOTSET), 1);
}

TEST_F(Input, CancelShowsThePointMenu)
{
    workspace();
    gridxinp = gridyinp = 48;
    event(200, 200, 32);
    choose(0);                          // "&Fertig": the cursor
    ASSERT_EQ(inpoint(-1, 0, 0), 0);
    EXPECT_DOUBLE_EQ(hg_mswsx, 192);
    event(200, 200, 32);
    choose(4);                          // "&Abbruch"
    EXPECT_EQ(inpoint(-1, 0, 0), -1);
    event(200, 200, 32);
    choose(2);                          // "Sprung relati&v"
    text("0.1\"");
    text("0.2\"");
    ASSERT_EQ(inpoint(-1, 480, 480), 0);
    EXPECT_DOUBLE_EQ(hg_mswsx, 576);
    EXPECT_DOUBLE_EQ(hg_mswsy, 672);
}

} // namespace
