// Menu choice on its own Xvfb with real pointer and button events: a click
// on a menu row in side-menu mode, the menu bar, the right-button repeat and
// the popup sub menu of pull-down mode, and the window title the window
// manager reads.
#include "graphics/tests/hgintest.h"
#include "graphics/xtest/xsteps.h"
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
    xt_steps steps;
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
    // Moves the pointer (one step) and clicks there (the next step), so that
    // the wait has seen the pointer on its row before the button goes down.
    void clickat(Window w, int px, int py, int button)
    {
        steps.push_back([=, this] {
            XWarpPointer(x.display(), None, w, 0, 0, 0, 0, px, py);
            x.sync();
            return true;
        });
        steps.push_back([] { return true; });
        // Press and release seen by separate polls, as a hand gives them.
        steps.push_back([=, this] {
            XTestFakeButtonEvent(x.display(), (unsigned)button, True, CurrentTime);
            x.sync();
            return true;
        });
        steps.push_back([] { return true; });
        steps.push_back([=, this] {
            XTestFakeButtonEvent(x.display(), (unsigned)button, False, CurrentTime);
            x.sync();
            return true;
        });
    }
    // Clicks a child of a menu once that menu is on the screen.
    void clickitem(std::function<Widget()> menu, const char *name, unsigned button = 1)
    {
        steps.push_back([=, this] {
            Widget m = menu();
            if (!m || !XtIsManaged(m) || !XtWindow(m))
                return false;
            XWindowAttributes a;
            if (!XGetWindowAttributes(x.display(), XtWindow(m), &a) ||
                a.map_state != IsViewable)
                return false;
            Widget b = XtNameToWidget(m, name);
            if (!b)
                return false;
            Position bx, by;
            Dimension bw, bh;
            XtVaGetValues(b, XmNx, &bx, XmNy, &by, XmNwidth, &bw, XmNheight, &bh, nullptr);
            // Give the menu time to take its grab, then press and release
            // in separate polls.
            static int settle;
            if (++settle < 20)
                return false;
            settle = 0;
            XWarpPointer(x.display(), None, XtWindow(m), 0, 0, 0, 0, bx + bw / 2, by + bh / 2);
            XTestFakeButtonEvent(x.display(), button, True, CurrentTime);
            x.sync();
            return true;
        });
        steps.push_back([] { return true; });
        steps.push_back([this, button] {
            XTestFakeButtonEvent(x.display(), button, False, CurrentTime);
            x.sync();
            return true;
        });
    }
    std::string wmname()
    {
        XSync(gr_dispid, False);
        x.sync();
        char *n = nullptr;
        XFetchName(x.display(), grs.topwinid, &n);
        std::string s = n ? n : "";
        if (n)
            XFree(n);
        return s;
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
