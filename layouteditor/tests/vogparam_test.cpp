// Workspace corners, origin, undo over them, and the parameter functions of
// the layout editor, answered by queued points, texts and menu choices on
// the memory raster.
#include "layouteditor/tests/vogfix.h"

#include <math.h>
#include <stdio.h>

#include "base/ddbclass.h"
#include "graphics/hginput.h"
#include "layout/laydrc.h"
#include "layout/laykern.h"
#include "layout/laysetup.h"
#include "layouteditor/vogparam.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogundo.h"
#include "layout/tests/layfix.h"
#include "layout/tests/scanfix.h"

namespace {

struct Param : VogHeadless {
    void SetUp() override
    {
        VogHeadless::SetUp();
        cp.wslx = cp.wsly = 0;
        cp.wsux = cp.wsuy = 960;
        cp.wsox = cp.wsoy = 0;
        l_updstate();
        gridxinp = gridyinp = 48;
        griddis = anglockdis = 0;
    }
    static void point(double x, double y)
    {
        hg_storeiactitem(HG_IACTPOINT, 1, x, y, nullptr, 0, 0, 16);
    }
};

TEST_F(Param, LowerCornerMovesTheOriginAndUndoRedoFollow)
{
    point(192, 96);
    ASSERT_EQ(elowbound(), 0);
    EXPECT_DOUBLE_EQ(cp.wslx, 192);
    EXPECT_DOUBLE_EQ(cp.wsly, 96);
    EXPECT_DOUBLE_EQ(cp.wsox, 192);     // the origin moved onto the corner
    EXPECT_DOUBLE_EQ(cp.wsoy, 96);
    ASSERT_EQ(eundostep(), 0);
    EXPECT_DOUBLE_EQ(cp.wslx, 0);
    EXPECT_DOUBLE_EQ(cp.wsox, 0);
    ASSERT_EQ(eredostep(), 0);
    EXPECT_DOUBLE_EQ(cp.wslx, 192);
    EXPECT_DOUBLE_EQ(cp.wsoy, 96);
    // The undo menu: undo, redo, undo, end.
    choose(0);
    choose(1);
    choose(0);
    choose(2);
    ASSERT_EQ(eundo(), 0);
    EXPECT_DOUBLE_EQ(cp.wslx, 0);
}

TEST_F(Param, CornersThatLeaveTheWorkspaceInvertedAreRefused)
{
    const struct {
        int upper;
        double x, y;
    } cases[] = {
        {0, 1200, 1200},    // beyond the upper corner in x and y
        {0, 1200, 480},     // right of it, below: nothing fills the gap
        {1, -96, -96},
        {1, 480, -96},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.upper << " " << c.x << "," << c.y);
        point(c.x, c.y);
        EXPECT_NE(c.upper ? eupbound() : elowbound(), 0);
        EXPECT_STREQ(dialtext, "Der definierte Arbeitsbereich ist ungueltig!");
        EXPECT_DOUBLE_EQ(cp.wslx, 0);
        EXPECT_DOUBLE_EQ(cp.wsly, 0);
        EXPECT_DOUBLE_EQ(cp.wsux, 960);
        EXPECT_DOUBLE_EQ(cp.wsuy, 960);
    }
}

// A lower corner right of the upper one but below it, where a trace out to
// the right makes the workspace valid again once it encloses the elements.
TEST_F(Param, ACornerOnTheWrongSideIsKeptWhenTheElementsMendIt)
{
    lf_place(sf_path(0, 20, {{1100, 600, 0}, {1500, 900, 0}}));
    point(1200, 480);
    ASSERT_EQ(elowbound(), 0);
    EXPECT_STREQ(dialtext, "");
    EXPECT_LE(cp.wslx, 1090);                // grown over the trace
    EXPECT_DOUBLE_EQ(cp.wsly, 480);
    EXPECT_GE(cp.wsux, 1510);
    EXPECT_DOUBLE_EQ(cp.wsuy, 960);
    EXPECT_DOUBLE_EQ(cp.wsox, cp.wslx);     // the origin kept inside
    EXPECT_DOUBLE_EQ(cp.wsoy, 480);
}

TEST_F(Param, AutosaveAnswers)
{
    const struct {
        const char *answer;
        int before, after;
    } cases[] = {
        {"-", 5, 0}, {"0", 5, 0}, {"15", 0, 15}, {"", 7, 7}, {"\003", 7, 7}, {"x1", 7, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        autosaveivl = c.before;
        text(c.answer);
        EXPECT_EQ(eautosave(), 0);
        EXPECT_EQ(autosaveivl, c.after);
    }
    autosaveivl = 0;
}

TEST_F(Param, LibraryNames)
{
    std::string lib = pd.file("parts.ddb");
    FILE *f = fopen(lib.c_str(), "wb");
    ASSERT_TRUE(f);
    fclose(f);
    deflibname[0] = 0;
    snprintf(libfname, sizeof libfname, "old.ddb");
    text(".");                              // no default library: none
    EXPECT_EQ(elibrary(), 0);
    EXPECT_STREQ(libfname, "");
    EXPECT_STREQ(dialtext, "Es wird keine Bibliothek benutzt.");
    text(pd.file("parts").c_str());
    EXPECT_EQ(elibrary(), 0);
    EXPECT_EQ(std::string(libfname), lib);
    text(pd.file("missing").c_str());       // a file that does not open
    EXPECT_EQ(elibrary(), 0);
    EXPECT_EQ(std::string(libfname), lib);
    text("-");
    EXPECT_EQ(elibrary(), 0);
    EXPECT_STREQ(libfname, "");
}

TEST_F(Param, ClearancesMarkTheLayoutUnsaved)
{
    planclass = DDB_CL_LAYOUT;
    unsavedplan = 0;
    text("0.5");
    EXPECT_EQ(etrcodist(), 0);
    EXPECT_DOUBLE_EQ(chktcdist, 0.5 * 37.795275590551185);
    EXPECT_EQ(unsavedplan, 1);
    planclass = -1;
    unsavedplan = 0;
}

TEST_F(Param, StandardAngleSetsAngleAndMirror)
{
    defrotangle = 0;
    defmirrmode = 0;
    choose(2);
    EXPECT_EQ(edefangle(), 0);
    EXPECT_DOUBLE_EQ(defrotangle, M_PI / 2);
    EXPECT_EQ(defmirrmode, 0);
    choose(8);
    EXPECT_EQ(edefangle(), 0);
    EXPECT_DOUBLE_EQ(defrotangle, 3 * M_PI / 2);
    EXPECT_EQ(defmirrmode, 1);
    choose(0);                              // no change
    EXPECT_EQ(edefangle(), 0);
    EXPECT_EQ(defmirrmode, 1);
    defrotangle = 0;
    defmirrmode = 0;
}

} // namespace
