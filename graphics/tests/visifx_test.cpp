// Dialog module on its own Xvfb with real key and button events: the
// parameter dialog's live checks and unit input, the confirmation dialog,
// and the side-menu file request typed on the keyboard. Every wait runs
// the idle hook below, which gives up (and fails the test) after a fixed
// number of calls, so a dialog that never ends cannot hang the run.
#include "graphics/tests/hgintest.h"
#include "graphics/visifmot.h"
#include "graphics/xtest/xsteps.h"
#include "graphics/xtest/xvfbfix.h"

#include "base/fileacc.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <deque>
#include <functional>
#include <math.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

struct XDialogs : ::testing::Test {
    XvfbFixture x{24};
    ProgDir pd;
    TestDir work;
    char oldcwd[512] = "";
    // Steps run from the idle hook; a step returning false is tried again.
    xt_steps steps;
    int idles = 0;

    static void idle(void *ctx)
    {
        XDialogs *t = static_cast<XDialogs *>(ctx);
        xt_idlestep(t->x, t->steps, t->idles, 4000, "the dialog did not end");
        gr_syncevents();
        usleep(2000);
    }
    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(oldcwd, sizeof oldcwd), nullptr);
        ASSERT_EQ(chdir(work.path.c_str()), 0);
        hg_idle = {this, idle};
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(oldcwd), 0);
        hg_idle = {};
        hg_clriactqueue();
        mcancelreqcnt = 0;
        vi_reset();
        initmenu();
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
        vi_reset();
        gr_syncevents();
    }
    Window titled(const char *title) { return x.titled(title); }
    // Presses a key of a keysym (with Shift when the keysym needs it).
    void press(const char *keysym) { x.key(keysym); }
    // Steps: one key each, so that each is handled before the next.
    void keys(std::initializer_list<const char *> ks)
    {
        for (const char *k : ks)
            steps.push_back([this, k] {
                press(k);
                return true;
            });
    }
    // The pointer over the work area, as a user leaves it.
    void pointerinwork()
    {
        steps.push_back([this] {
            x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange - 1 - (wareay1 + wareay2) / 2);
            return true;
        });
    }
    // A step waiting for the dialog titled title to be on the screen; the
    // dialog takes the keyboard focus itself.
    void waitdialog(const char *title, Window *out = nullptr)
    {
        pointerinwork();
        steps.push_back([this, title, out] {
            Window w = titled(title);
            if (!w)
                return false;
            XWindowAttributes a;
            if (!XGetWindowAttributes(x.display(), w, &a) || a.map_state != IsViewable)
                return false;
            if (out)
                *out = w;
            return true;
        });
        // Give the dialog the polls that it takes the focus in.
        for (int i = 0; i < 5; i++)
            steps.push_back([] { return true; });
    }
};

TEST_F(XDialogs, ParameterDialogConvertsUnitsAndChecksWhileTyping)
{
    start(1);
    ASSERT_EQ(vi_dialsupport(), 1);
    char text[9] = "alt";
    vi_paramdesc p[4] = {};
    p[0].flags = VI_PREAL | VI_PLENGTH;
    strcpy(p[0].label, "laenge");
    p[1].flags = VI_PINT | VI_PMINACC;
    p[1].imin = 5;
    p[1].ival = 7;
    strcpy(p[1].label, "anzahl");
    p[2].flags = VI_PTOGGLE;
    strcpy(p[2].label, "aktiv");
    p[3].flags = VI_PTEXT;
    p[3].text = text;
    p[3].textlen = 8;
    strcpy(p[3].label, "name");
    Window dw = None;
    Widget len = nullptr, cnt = nullptr;
    std::string seen[3];
    waitdialog("Parametereingabe :", &dw);
    steps.push_back([&] {
        Widget shell = XtWindowToWidget(gr_dispid, dw);
        len = shell ? XtNameToWidget(shell, "*laenge") : nullptr;
        cnt = shell ? XtNameToWidget(shell, "*anzahl") : nullptr;
        EXPECT_TRUE(len && cnt);
        if (!len || !cnt)
            throw std::runtime_error("no fields");
        x.click(XtWindow(len), 145, 5, 1);
        return true;
    });
    // The field shows 0.000 with the cursor at its end: clear it, then 1".
    keys({"BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "1"});
    steps.push_back([&] {
        char *t = XmTextFieldGetString(len);
        seen[0] = t;
        XtFree(t);
        return true;
    });
    keys({"quotedbl"});
    steps.push_back([&] {
        char *t = XmTextFieldGetString(len);
        seen[1] = t;
        XtFree(t);
        x.click(XtWindow(cnt), 40, 5, 1);
        return true;
    });
    // A letter is removed at once; 3 is below the minimum on acceptance.
    keys({"BackSpace", "3", "x"});
    steps.push_back([&] {
        char *t = XmTextFieldGetString(cnt);
        seen[2] = t;
        XtFree(t);
        x.screenshot(dw, "params");
        return true;
    });
    keys({"Return"});
    ASSERT_EQ(vi_dialaskparams(p, 4, nullptr, 0, 0.001), 0);
    EXPECT_EQ(seen[0], "1");
    EXPECT_EQ(seen[1], "25.400");
    EXPECT_EQ(seen[2], "3");
    EXPECT_NEAR(p[0].dval, 0.0254, 1e-9);
    EXPECT_EQ(p[1].ival, 7);
    EXPECT_EQ(p[2].ival, 0);
    EXPECT_STREQ(text, "alt");
    EXPECT_TRUE(steps.empty());

    // Inch display: "m" converts from millimetres; Escape cancels.
    p[0].dval = 0;
    waitdialog("Masse");
    steps.push_back([&] {
        Widget shell = XtWindowToWidget(gr_dispid, titled("Masse"));
        len = shell ? XtNameToWidget(shell, "*laenge") : nullptr;
        if (!len)
            throw std::runtime_error("no field");
        x.click(XtWindow(len), 145, 5, 1);
        return true;
    });
    keys({"BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "2", "5", "4", "m"});
    steps.push_back([&] {
        char *t = XmTextFieldGetString(len);
        seen[0] = t;
        XtFree(t);
        return true;
    });
    keys({"Return"});
    ASSERT_EQ(vi_dialaskparams(p, 1, "Masse", 1, 0.001), 0);
    EXPECT_EQ(seen[0], "10.000");
    EXPECT_NEAR(p[0].dval, 0.254, 1e-9);
    waitdialog("Masse");
    keys({"Escape"});
    EXPECT_EQ(vi_dialaskparams(p, 1, "Masse", 1, 0.001), -1);
    EXPECT_TRUE(steps.empty());
}

TEST_F(XDialogs, ConfirmationDialogAcceptsAndCancels)
{
    start(1);
    waitdialog("Befehl freigeben ?");
    keys({"Return"});
    EXPECT_EQ(vi_confirm(), 1);
    EXPECT_STREQ(dialtext, "Bestaetigt, wird durchgefuehrt!");
    waitdialog("Befehl freigeben ?");
    keys({"Escape"});
    EXPECT_EQ(vi_confmsg("Wirklich ? "), 0);
    EXPECT_STREQ(dialtext, "Operation abgebrochen!");
    EXPECT_TRUE(steps.empty());
}

// The edit-text prompt of pull-down mode, typed with no window manager and
// the pointer over the work area: the prompt takes the keyboard focus, a
// name typed with Return is the answer, Escape the cancel answer, and the
// program goes on to the next prompt.
TEST_F(XDialogs, PullDownTextPromptTakesTheFocusItself)
{
    start(1);
    ASSERT_EQ(hg_winmenu, 1);
    char buf[21] = "";
    waitdialog("Name ? ");
    keys({"N", "a", "m", "e", "1", "Return"});
    hg_readedittext("Name ? ", buf, 20);
    EXPECT_STREQ(buf, "Name1");
    waitdialog("Name ? ");
    keys({"x", "Escape"});
    strcpy(buf, "alt");
    hg_readedittext("Name ? ", buf, 20);
    EXPECT_STREQ(buf, "\003");
    EXPECT_GT(mcancelreqcnt, 0);
    mcancelreqcnt = 0;     // as the program's next menu wait does
    // The dialog line prompt of pull-down mode takes the keys as well.
    pointerinwork();
    keys({"z", "w", "e", "i", "Return"});
    hg_readtext("Noch ? ", buf, 20);
    EXPECT_STREQ(buf, "zwei");
    EXPECT_TRUE(steps.empty());
}

TEST_F(XDialogs, SideMenuFileRequestFromTheKeyboard)
{
    start(0);
    ASSERT_EQ(vi_dialsupport(), 0);
    pointerinwork();
    keys({"b", "o", "a", "r", "d", "Return"});
    char buf[VI_MAXPATH + 1] = "";
    ASSERT_EQ(vi_askpfname(buf, 0), 0);
    EXPECT_STREQ(buf, "board.ddb");
    hg_prtdialog("");
    keys({"x", "Escape"});
    EXPECT_EQ(vi_askpfname(buf, 0), -1);
    EXPECT_STREQ(buf, "board.ddb");
    EXPECT_STREQ(dialtext, "Dateiname ? x");    // no message after Escape
    EXPECT_TRUE(steps.empty());
}

TEST_F(XDialogs, FileSelectionBoxTakesTheProjectFileAndKeepsItsCase)
{
    start(1);
    ddb_handle h = f_open(work.file("Board.ddb").c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_close(h), 0);
    char cwd[512];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string proj = std::string(cwd) + "/Board.ddb";
    vi_init(proj.c_str(), "");
    waitdialog("Dateiname ? ");
    keys({"Return"});
    char buf[VI_MAXPATH + 1] = "";
    ASSERT_EQ(vi_askpfname(buf, 1), 0) << dialtext << "|" << buf;
    EXPECT_EQ(std::string(buf), proj);
    // Cancel fails with the bad-name message.
    waitdialog("Dateiname ? ");
    keys({"Escape"});
    EXPECT_EQ(vi_askpfname(buf, 1), -1);
    EXPECT_STREQ(dialtext, "Ungueltiger Name!");
    EXPECT_TRUE(steps.empty());
}

} // namespace
