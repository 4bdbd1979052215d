// Main menu: the command line check of the program, the module table with
// and without the optional modules, and the main loop on its own Xvfb driven
// by real button and key events. Every wait runs the idle hook below, which
// gives up (and fails the test) after a fixed number of calls, so a menu
// that never ends cannot hang the run.
#include "graphics/tests/hgtest.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/visifmot.h"
#include "graphics/xtest/xsteps.h"
#include "graphics/xtest/xvfbfix.h"

#include "compilers/tests/progrun.h"
#include "shell/menu/mainmenu.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <Xm/Xm.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace shell;

TEST(MainMenu, RefusesABadCommandLine)
{
    TestDir d;
    // Too few, too many, or the run marker of another module.
    for (const char *args : {"", "'*runsh*'", "'*runvog*' /tmp/", "'*runsh*' /tmp/ a b"}) {
        ProgRun r = runprogram(d.path, SHELL_PROGRAM, args);
        EXPECT_EQ(r.out, "Ungueltiger Aufruf!\n") << args;
        EXPECT_EQ(r.status, 255) << args;
    }
}

TEST(MainMenu, ModuleTableListsTheOptionalModulesOnlyWhenPresent)
{
    ProgDir pd;
    sh_reset();
    buildmodtab();
    std::vector<std::string> texts;
    for (int i = 0; i < modcnt; i++)
        texts.push_back(modtab[i].text);
    EXPECT_EQ(texts, (std::vector<std::string>{"&Schaltplan", "&Layout", "&Packager",
                                               "&Retrofedtation", "&CAM-View"}));
    EXPECT_STREQ(modtab[4].prog, "plotsee");
    EXPECT_STREQ(modtab[4].marker, "*rungb*");

    // Either form of the module file counts.
    pd.dir.touch("jyx.exe");
    pd.dir.touch("kvbsim");
    buildmodtab();
    ASSERT_EQ(modcnt, 7);
    EXPECT_STREQ(modtab[2].text, "&IC-Design");
    EXPECT_STREQ(modtab[2].marker, "*runjyx*");
    EXPECT_STREQ(modtab[3].prog, "kvbsim");
    EXPECT_STREQ(modtab[3].marker, "*runsim*");
    EXPECT_STREQ(modtab[6].prog, "plotsee");
    sh_reset();
}

struct XMainMenu : ::testing::Test {
    XvfbFixture x{24};
    ProgDir pd;
    xt_steps steps;
    int idles = 0;

    static void idle(void *ctx)
    {
        XMainMenu *t = static_cast<XMainMenu *>(ctx);
        xt_idlestep(t->x, t->steps, t->idles, 6000, "the main menu did not end");
        gr_syncevents();
        sh_checkresize();
        usleep(2000);
    }
    void SetUp() override { ASSERT_TRUE(x.ok()) << "Xvfb did not start"; }
    void TearDown() override
    {
        hg_idle = {};
        hg_clriactqueue();
        mcancelreqcnt = 0;
        vi_reset();
        initmenu();
        if (gr_dispid)
            hg_term();
        hg_defseams(nullptr);
        hg_winmenu = 0;
        sh_reset();
    }
    // Clicks the menu bar entry of a main menu line.
    void choose(int line)
    {
        steps.push_back([this, line] {
            std::string name = "pulld" + std::to_string(line);
            Widget b = gr_menubar ? XtNameToWidget(gr_menubar, name.c_str()) : nullptr;
            if (!b || !XtWindow(b))
                return false;
            x.click(XtWindow(b), 5, 5, 1);
            return true;
        });
    }
    void start(const std::string &dir)
    {
        const char *argv[] = {"shell", "*runsh*", dir.c_str(), nullptr};
        ASSERT_EQ(sh_start(3, const_cast<char **>(argv)), 0);
        hg_idle = {this, idle};
    }
    // Steps that wait a number of idle calls.
    void pause(int n)
    {
        for (int i = 0; i < n; i++)
            steps.push_back([] { return true; });
    }
    // Clicks a main menu row of side-menu mode: the pointer moves first, and
    // press and release are seen by separate polls, as a hand gives them.
    void clickrow(int line)
    {
        steps.push_back([this, line] {
            int cy = hg_charysize, row = menustatlines + line;
            int px = (mareax1 + mareax2) / 2;
            int py = grafyrange - 1 - (mareay1 + (mrowrange - row - 1) * cy + cy / 2);
            XWarpPointer(x.display(), None, grs.winid, 0, 0, 0, 0, px, py);
            x.sync();
            return true;
        });
        pause(1);
        steps.push_back([this] {
            XTestFakeButtonEvent(x.display(), 1, True, CurrentTime);
            x.sync();
            return true;
        });
        pause(1);
        steps.push_back([this] {
            XTestFakeButtonEvent(x.display(), 1, False, CurrentTime);
            x.sync();
            return true;
        });
    }
    // Chooses "Programm&ende" at side-menu row line; the popup takes "j".
    void endbyside(int line)
    {
        clickrow(line);
        steps.push_back([] { return wpopdispflag != 0; });
        pause(5);
        steps.push_back([this] {
            x.key("j");
            return true;
        });
        pause(2);
        steps.push_back([this] {
            x.key("Return");
            return true;
        });
    }
    // Answers the end confirmation with a key once it is on the screen (it
    // takes the keyboard focus itself).
    void confirm(const char *key)
    {
        steps.push_back([this] {
            Window w = x.titled("Befehl freigeben ?");
            XWindowAttributes a;
            return w && XGetWindowAttributes(x.display(), w, &a) && a.map_state == IsViewable;
        });
        for (int i = 0; i < 5; i++)
            steps.push_back([] { return true; });
        steps.push_back([this, key] {
            x.key(key);
            return true;
        });
    }
};

TEST_F(XMainMenu, MissingModuleAndDeclinedEndKeepItRunning)
{
    writeframe(pd, {16, 1, 0});
    std::string dir = pd.dir.path + "/";
    start(dir);
    ASSERT_EQ(hg_winmenu, 1);

    // The logo lies in the middle of the work area, away from its corner.
    steps.push_back([this] {
        Widget end = gr_menubar ? XtNameToWidget(gr_menubar, "pulld5") : nullptr;
        Widget after = gr_menubar ? XtNameToWidget(gr_menubar, "pulld6") : nullptr;
        if (!end || !XtIsManaged(end) || !XtWindow(end))
            return false;
        EXPECT_FALSE(after && XtIsManaged(after));
        // Let the menu bar draw its labels before the screenshot.
        static int settle;
        if (++settle < 30)
            return false;
        settle = 0;
        x.sync();
        int wx = wareax1 + clxftodot(7), wy = grafyrange - 1 - (wareay1 + clyftodot(1.5));
        int cx = wareax1 + 2, cy = grafyrange - 1 - (wareay2 - 2);
        EXPECT_NE(x.pixel(grs.winid, wx, wy), x.pixel(grs.winid, cx, cy));
        x.screenshot(grs.topwinid, "main_menu");
        return true;
    });
    // "&Schaltplan": its program is missing, so the menu stays.
    choose(0);
    bool failedcall = false;
    steps.push_back([&] {
        if (strcmp(dialtext, "Aufruf des Programmmoduls fehlgeschlagen!") != 0)
            return false;
        failedcall = true;
        return true;
    });
    // "Programm&ende", declined, then accepted.
    choose(5);
    confirm("Escape");
    bool declined = false;
    steps.push_back([&] {
        if (strcmp(dialtext, "Operation abgebrochen!") != 0)
            return false;
        declined = true;
        return true;
    });
    choose(5);
    confirm("Return");

    EXPECT_EQ(runmainmenu(), 0);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(failedcall);
    EXPECT_TRUE(declined);
    EXPECT_STREQ(hg_getmenutext(SH_MAINMENU, 5), "Programm&ende");
    EXPECT_STREQ(hg_getmenutext(SH_HEADMENU, 0), "Cirquamaster V4.0 ");
    // Without a project file the module gets three arguments.
    const char *const *a = ch_prepargs();
    ASSERT_NE(a[2], nullptr);
    EXPECT_STREQ(a[0], "xsk");
    EXPECT_STREQ(a[1], "*runxsk*");
    EXPECT_EQ(std::string(a[2]), dir);
    EXPECT_EQ(a[3], nullptr);
}

TEST_F(XMainMenu, SideMenusShowTheHeaderRedrawTheLogoOnResizeAndEndOnTheTypedAnswer)
{
    pd.dir.touch("kvbsim");
    start(pd.dir.path + "/");
    ASSERT_EQ(hg_winmenu, 0);
    ASSERT_EQ(modcnt, 6);
    steps.push_back([this] {
        x.focus(grs.topwinid);
        return true;
    });
    pause(30);
    steps.push_back([this] {
        EXPECT_EQ(menumainmcode, SH_MAINMENU);
        EXPECT_EQ(menustatmcode, SH_HEADMENU);
        x.screenshot(grs.topwinid, "side_menu");
        return true;
    });
    // A resize draws the logo again at 90 % of the new work area's smaller side.
    int oldw = 0;
    steps.push_back([&] {
        oldw = wsxrange;
        XResizeWindow(x.display(), grs.topwinid, 800, 520);
        x.sync();
        return true;
    });
    steps.push_back([&] { return wsxrange != oldw; });
    pause(10);
    steps.push_back([this] {
        int side = wsxrange < wsyrange ? wsxrange : wsyrange;
        EXPECT_NEAR(14 * wxconv, 0.9 * side, 2);
        x.sync();
        int wx = wareax1 + clxftodot(7), wy = grafyrange - 1 - (wareay1 + clyftodot(1.5));
        int cx = wareax1 + 2, cy = grafyrange - 1 - (wareay2 - 2);
        EXPECT_NE(x.pixel(grs.winid, wx, wy), x.pixel(grs.winid, cx, cy));
        x.screenshot(grs.topwinid, "resized");
        return true;
    });
    // "Programm&ende" follows the six modules.
    endbyside(6);
    EXPECT_EQ(runmainmenu(), 0);
    EXPECT_TRUE(steps.empty());
    EXPECT_STREQ(hg_getmenutext(SH_MAINMENU, 2), "Si&mulation");
}

} // namespace

namespace {

// In side-menu mode a window without a stored size opens wide enough that
// the dialog line shows the whole text of a failed module call beside the
// menu: the cell of its last character holds ink.
TEST_F(XMainMenu, TheDialogLineShowsTheWholeFailureTextAtTheDefaultSize)
{
    start(pd.dir.path + "/");
    ASSERT_EQ(hg_winmenu, 0);
    ASSERT_EQ(modcnt, 5);
    steps.push_back([this] {
        x.focus(grs.topwinid);
        return true;
    });
    pause(30);
    clickrow(0);                              // "&Schaltplan": its program is missing
    const std::string text = "Aufruf des Programmmoduls fehlgeschlagen!";
    bool shown = false;
    steps.push_back([&] {
        if (dialtext != text)
            return false;
        x.sync();
        EXPECT_GE(dcolrange, static_cast<int>(text.size()));
        int cx = hg_charxsize, last = static_cast<int>(text.size()) - 1;
        int ink = 0;
        unsigned long back = x.pixel(grs.winid, dareax2 - 1, grafyrange - 1 - (dareay1 + 1));
        for (int px = dareax1 + last * cx; px < dareax1 + (last + 1) * cx; px++)
            for (int py = dareay1; py <= dareay2; py++)
                ink += x.pixel(grs.winid, px, grafyrange - 1 - py) != back;
        EXPECT_GT(ink, 0) << "the '!' is not drawn";
        x.screenshot(grs.topwinid, "dialog_line_failed_call");
        shown = true;
        return true;
    });
    endbyside(5);
    EXPECT_EQ(runmainmenu(), 0);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(shown);
}

} // namespace
