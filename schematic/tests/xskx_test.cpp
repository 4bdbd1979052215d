// The schematic editor as a user meets it: started as the shell or the
// loader starts it, on its own X server, in side-menu and in pull-down
// mode, driven by real clicks; the banner and the menus, the start-up
// program driving the dispatcher, and the end of the program.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/langload.h"
#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "graphics/visifmot.h"
#include "schematic/capkern.h"
#include "schematic/xsk/xsk.h"
#include "testsupport/scratchprog.h"
#include "testsupport/xprogrun.h"
#include "ulang/ulfct.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"
#include "ulang/uliutil.h"

namespace {

// Everything a run of the editor leaves behind in the process.
void xskcleanup()
{
    hg_idle = {};
    usp_reset();
    hg_clriactqueue();
    mcancelreqcnt = 0;
    hg_droppop();
    hg_clrselitems();
    hg_clrtselitems();
    hg_endwstext();
    wtextmodeflag = 0;
    initmenu();
    vi_reset();
    vi_outmemflag = 0;
    uif_sethooks(nullptr);
    uif_reset();
    xsk::xskreset();
    uli_reset(ULI_CALLER_TEST);
    la_reset();
    schematic::planclass = -1;
    schematic::unsavedplan = 0;
    hg_winmenu = 0;
}

// The editor in-process on its own X server: a scratch program directory,
// the start-up, then the main loop driven by the test's steps until they
// end the program.
struct XskProcess {
    XvfbFixture x;
    ScratchProgDir pd;
    XProgRun run;
    std::vector<std::string> args;
    std::vector<char *> argv;
    explicit XskProcess(int depth) : x(depth), run(x) {}
    ~XskProcess()
    {
        run.unchain();
        if (gr_dispid)
            xsk::xskstop();
        xskcleanup();
    }
    int runmain(const std::vector<std::string> &extra = {})
    {
        args = {"xsk", "*runxsk*", pd.path()};
        args.insert(args.end(), extra.begin(), extra.end());
        argv.clear();
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int st = xsk::xskmain(
            (int)args.size(), argv.data(),
            [](void *c) { static_cast<XskProcess *>(c)->run.chain(); }, this);
        run.unchain();
        return st;
    }
};

// The rows of the menu column in side-menu mode: the two status lines, the
// eleven lines of the main menu, then the pull-down shown.
const int MAINROW = 2, PULLROW = 13;

struct XskModes : ::testing::TestWithParam<int> {
    XskProcess xp{24};
    int pulldown = GetParam();
    char here[4096] = {};
    void SetUp() override
    {
        ASSERT_TRUE(xp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(xp.pd.dir.path.c_str()), 0);
        xp.pd.frame(pulldown);
    }
    void TearDown() override { EXPECT_EQ(chdir(here), 0); }
    std::string file(const char *name) { return ultest::readfile(xp.pd.file(name)); }
    // Ends the program through "Programm&ende" with nothing unsaved.
    void end()
    {
        XProgRun &r = xp.run;
        if (pulldown) {
            r.pulldown(10, "Programmende");
            return;
        }
        r.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
        r.menurow(MAINROW + 10);
        r.step([] { return menusubmcode == 10; });
        r.menurow(PULLROW + 0);
    }
};

TEST_P(XskModes, BannerMenusAndTheEnd)
{
    XProgRun &r = xp.run;
    // Four arguments: the design file is the default, nothing is loaded.
    r.step([&] {
        EXPECT_STREQ(schematic::pfname, "plan.ddb");
        EXPECT_EQ(schematic::planclass, -1);
        return true;
    });
    r.step([&] {
        if (!r.viewable(grs.winid))
            return false;
        if (pulldown) {
            Widget c = gr_menubar ? XtNameToWidget(gr_menubar, "pulld10") : nullptr;
            if (!c || !XtIsManaged(c) || !XtWindow(c) || !r.viewable(XtWindow(c)))
                return false;
        }
        static int settle;
        if (++settle < 40)
            return false;
        settle = 0;
        XSync(gr_dispid, False);
        return true;
    });
    r.once([&] {
        int w = wareax2 - wareax1, h = wareay2 - wareay1;
        auto pix = xp.x.grab(grs.winid, wareax1, grafyrange - wareay1 - h, w, h);
        int text = 0;
        for (uint32_t p : pix)
            text += p != pix[0];
        EXPECT_GT(text, 300) << "banner text in the work area";
        EXPECT_STREQ(hg_getmenutext(XSK_STATMENU, 0), "XSK V4.0          ");
        for (int line = 0; line <= 10; line++) {
            char key[16];
            snprintf(key, sizeof key, "MSGMAIN%02u", (unsigned)line % 100u);
            EXPECT_STREQ(hg_getmenutext(XSK_MAINMENU, line), xsk::xskmsg(key));
        }
        // No generic printer driver in this build: nine plot items.
        EXPECT_STREQ(hg_getmenutext(9, 8), "HP &Laser Ausgabe");
        EXPECT_EQ(hg_getmenutext(9, 9), nullptr);
        EXPECT_FALSE(xp.x.screenshot(grs.topwinid, pulldown ? "xsk_pulldown" : "xsk_sidemenu")
                         .empty());
    });
    end();
    EXPECT_EQ(xp.runmain({"plan.ddb"}), 0);
    EXPECT_TRUE(r.steps.empty());
}

// The start-up program drives the dispatcher: the end of the program is
// refused to it, a sub menu choice passes, a code without a function does
// not.
TEST_P(XskModes, StartupProgramDrivesTheDispatcher)
{
    xp.pd.compile("xsk_st", R"(// Start-up: the dispatcher's answers to a User Language program.
main()
{
    int fh, c;
    fh = fopen("calls.txt", 1);
    fprintf(fh, "1000 %d\n", kvb_callmenu(1000));
    fprintf(fh, "5 %d\n", kvb_callmenu(5));
    c = 4711;
    fprintf(fh, "4711 %d\n", kvb_callmenu(c));
    fclose(fh);
}
)");
    end();
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(xp.run.steps.empty());
    EXPECT_EQ(file("calls.txt"), "1000 -1\n5 0\n4711 -1\n");
}

INSTANTIATE_TEST_SUITE_P(Menus, XskModes, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(i.param ? "pulldown" : "sidemenu");
                         });

} // namespace
