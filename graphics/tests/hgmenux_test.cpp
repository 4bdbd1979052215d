// Menu choice on its own Xvfb with real pointer and button events: a click
// on a menu row in side-menu mode, the menu bar, the right-button repeat and
// the popup sub menu of pull-down mode, and the window title the window
// manager reads.
#include "graphics/tests/hgintest.h"
#include "graphics/xtest/xsteps.h"
#include "testsupport/xprogrun.h"
#include "graphics/xtest/xvfbfix.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <Xm/Xm.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

struct XMenus : ::testing::Test {
    XvfbFixture x{24};
    ProgDir pd;
    // Steps run from the idle hook; a step returning false is tried again.
    XProgRun run{x};
    xt_steps &steps = run.steps;
    int idles = 0;

    static void idle(void *ctx)
    {
        XMenus *t = static_cast<XMenus *>(ctx);
        xt_idlestep(t->x, t->steps, t->idles, 6000, "the wait did not end", [] {
            return ", buttons " + std::to_string(grs.msbstat) + " pointer " +
                   std::to_string(grs.winmsx) + "," + std::to_string(grs.winmsy) + " code " +
                   std::to_string(menucodebuf);
        });
        // As a program's idle hook does: handle what the server sent.
        gr_syncevents();
        usleep(2000);
    }
    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        hg_idle = {this, idle};
    }
    void TearDown() override
    {
        hg_idle = {};
        initmenu();
        hg_clriactqueue();
        if (gr_dispid)
            hg_term();
        hg_defseams(nullptr);
        hg_winmenu = 0;
    }
    void start(int pulldown)
    {
        if (pulldown)
            writeframe(pd, {16, 1, 0});
        hg_defseams(nullptr);
        hg_init();
        gr_syncevents();
        hg_deftitle("Layout");
        definemenus();
        gr_syncevents();
    }
    // Window pixel (y down) of a drawing-area pixel (y up).
    static int wy(int dy) { return grafyrange - 1 - dy; }
    // Clicks at a point of a window and on an item of a Motif menu, as a
    // hand gives them (the suite's step helpers).
    void clickat(Window w, int px, int py, int button) { run.clickat(w, px, py, button); }
    void clickitem(std::function<Widget()> menu, const char *name, unsigned button = 1)
    {
        run.clickitem(menu, name, (int)button);
    }
    std::string wmname()
    {
        XSync(gr_dispid, False);
        return x.wmname(grs.topwinid);
    }
};

TEST_F(XMenus, SideMenuRowsAreChosenByClicks)
{
    start(0);
    int cx = (mareax1 + mareax2) / 2, cy = hg_charysize;
    auto rowy = [&](int row) { return wy(mareay1 + (mrowrange - row - 1) * cy + cy / 2); };
    // Main menu rows follow the two status rows: row 6 is "Ende".
    clickat(grs.winid, cx, rowy(6), 1);
    EXPECT_EQ(hg_getmainmenusel(0), 4);
    EXPECT_EQ(wmname(), "Layout");
    // The pull-down menu shown in the sub rows: its line 5 is code 405.
    hg_showmenu(20);
    clickat(grs.winid, cx, rowy(7 + 5), 1);
    EXPECT_EQ(hg_getmainmenusel(0), 405);
    x.screenshot(grs.topwinid, "side_menu");
    // The sub menu: a click on its second row.
    clickat(grs.winid, cx, rowy(7 + 1), 1);
    EXPECT_EQ(hg_getsubmenusel(10, 0), 1);
    EXPECT_TRUE(steps.empty());
}

TEST_F(XMenus, PullDownMenuBarRepeatAndPopup)
{
    start(1);
    ASSERT_EQ(hg_winmenu, 1);
    Widget casc = XtNameToWidget(gr_menubar, "pulld2");
    ASSERT_NE(casc, nullptr);
    // Nothing to repeat yet: the third button in the work area gives 9001.
    clickat(grs.winid, (wareax1 + wareax2) / 2, wy((wareay1 + wareay2) / 2), 3);
    EXPECT_EQ(hg_getmainmenusel(0), HG_NOLASTCMD);
    EXPECT_EQ(wmname(), "Layout");

    // Menu bar: "Ansicht" opens the pull-down menu, "Alles" is code 405.
    steps.push_back([&] {
        x.click(XtWindow(casc), 5, 5, 1);
        return true;
    });
    clickitem([casc] {
        Widget sub = nullptr;
        XtVaGetValues(casc, XmNsubMenuId, &sub, nullptr);
        return sub;
    }, "Alles");
    EXPECT_EQ(hg_getmainmenusel(0), 405);
    EXPECT_EQ(mmlastselcode, 405);
    EXPECT_EQ(wmname(), "Layout - [Ansicht, Alles]");
    x.screenshot(grs.topwinid, "pulldown_bar");

    // The right button repeats it; the title names it while waiting.
    steps.push_back([&] {
        EXPECT_EQ(wmname(), "Layout - RM:Ansicht, Alles");
        return true;
    });
    clickat(grs.winid, (wareax1 + wareax2) / 2, wy((wareay1 + wareay2) / 2), 3);
    EXPECT_EQ(hg_getmainmenusel(0), 405);

    // A main menu item without a pull-down menu is a command of the bar.
    Widget zoom = XtNameToWidget(gr_menubar, "pulld3");
    ASSERT_NE(zoom, nullptr);
    steps.push_back([&] {
        x.click(XtWindow(zoom), 5, 5, 1);
        return true;
    });
    EXPECT_EQ(hg_getmainmenusel(0), 3);

    // Sub menu as a popup at the pointer: a choice, then one closed by a
    // click elsewhere, which cancels the next five waits.
    auto popup = [] { return XtNameToWidget(gr_toplevel, "*popup"); };
    XWarpPointer(x.display(), None, grs.winid, 0, 0, 0, 0, 300, 300);
    x.sync();
    clickitem(popup, "Nein");
    EXPECT_EQ(hg_getsubmenusel(10, 0), 1);
    steps.push_back([&] {
        Widget m = popup();
        if (!m || !XtWindow(m))
            return false;
        x.screenshot(grs.topwinid, "popup_menu");
        x.click(grs.winid, 20, 20, 1);
        return true;
    });
    EXPECT_EQ(hg_getsubmenusel(10, 0), HG_CANCELSEL);
    EXPECT_EQ(mcancelreqcnt, 5);
    EXPECT_EQ(hg_getsubmenusel(10, 0), HG_CANCELSEL);
    EXPECT_TRUE(steps.empty());
}


} // namespace
