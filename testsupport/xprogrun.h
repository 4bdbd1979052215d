// Steps of a test that runs an interactive program of the suite in-process
// on the test's own X server (graphics/xtest/xvfbfix.h): the test's steps
// run from the program's idle hook, chained after the program's own idle
// function, so that the program works as it does for a user while the test
// presses keys, moves the pointer, clicks menus and checks what is shown.
//
//   XvfbFixture x(24);
//   XProgRun run(x);
//   ... start the program in-process (it sets hg_idle) ...
//   run.chain();                    // the test's steps after its idle function
//   run.key("k"); run.step([&] { return strcmp(dialtext, "...") == 0; });
//   ... run the program's main loop: it returns when the steps end it ...
//   run.unchain();                  // before the program closes its window
//
// The program's idle function waits for the next window event; a timer of
// the toolkit ends that wait every few milliseconds, so steps that wait for
// a state (a dialog on the screen, a text in the dialog line) are tried
// again without events. A wait that outlasts the limit of idle calls fails
// the test and ends by throwing (xt_idlestep), so no test can hang.
#ifndef TESTSUPPORT_XPROGRUN_H
#define TESTSUPPORT_XPROGRUN_H

#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <Xm/Xm.h>

#include <functional>
#include <memory>
#include <string>

#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf.h"
#include "graphics/mwingraf_int.h"
#include "graphics/xtest/xsteps.h"
#include "graphics/xtest/xvfbfix.h"

struct XProgRun {
    XvfbFixture &x;
    xt_steps steps;
    int idles = 0;
    int limit = 8000;                // idle calls before a wait counts as hung
    std::string what = "the program did not reach the end of the test's steps";
    hg_idlehook prog{};              // the program's own idle hook
    XtIntervalId timer = 0;
    bool chained = false;

    explicit XProgRun(XvfbFixture &fix) : x(fix) {}
    ~XProgRun() { unchain(); }
    XProgRun(const XProgRun &) = delete;
    XProgRun &operator=(const XProgRun &) = delete;

    // Puts the test's steps behind the program's idle hook.
    void chain()
    {
        if (chained)
            return;
        prog = hg_idle;
        hg_idle = {this, idle};
        chained = true;
        arm();
    }
    // The program's own idle hook again; the timer stops.
    void unchain()
    {
        if (!chained)
            return;
        chained = false;
        if (timer && gr_appcontext)
            XtRemoveTimeOut(timer);
        timer = 0;
        hg_idle = prog;
    }

    static void idle(void *ctx)
    {
        XProgRun *r = static_cast<XProgRun *>(ctx);
        if (r->prog.fn)
            r->prog.fn(r->prog.ctx);
        else
            hg_waitevent();
        xt_idlestep(r->x, r->steps, r->idles, r->limit, r->what.c_str());
    }
    static void wake(XtPointer ctx, XtIntervalId *)
    {
        XProgRun *r = static_cast<XProgRun *>(ctx);
        r->timer = 0;
        if (r->chained)
            r->arm();
    }
    void arm()
    {
        if (gr_appcontext && !timer)
            timer = XtAppAddTimeOut(gr_appcontext, 4, wake, this);
    }

    // ---- Steps ----------------------------------------------------------------

    // A step tried at every idle call until it returns true.
    void step(std::function<bool()> fn) { steps.push_back(std::move(fn)); }
    // A step done once.
    void once(std::function<void()> fn)
    {
        steps.push_back([fn] {
            fn();
            return true;
        });
    }
    // Steps that let n idle calls pass.
    void pause(int n)
    {
        for (int i = 0; i < n; i++)
            steps.push_back([] { return true; });
    }
    // A key of a keysym name, with Shift when the keysym needs it.
    void key(const char *keysym)
    {
        std::string k = keysym;
        once([this, k] { x.key(k.c_str()); });
    }
    // Every character of text as a key, then (with enter) Return.
    void type(const std::string &text, bool enter = true)
    {
        for (char c : text) {
            std::string k(1, c);
            if (c == '.')
                k = "period";
            else if (c == '-')
                k = "minus";
            else if (c == '"')
                k = "quotedbl";
            else if (c == ' ')
                k = "space";
            else if (c == '_')
                k = "underscore";
            else if (c == '@')
                k = "at";
            once([this, k] { x.key(k.c_str()); });
        }
        if (enter)
            key("Return");
    }
    // The pointer to (px, py) of w (y down), then a click, with press and
    // release seen by separate polls as a hand gives them.
    void clickat(Window w, int px, int py, int button)
    {
        once([=, this] { x.move(w, px, py); });
        pause(1);
        once([=, this] { x.press(button); });
        pause(1);
        once([=, this] { x.release(button); });
    }
    // Clicks the child `name` of a Motif menu once the menu is on the screen.
    void clickitem(std::function<Widget()> menu, const std::string &name, int button = 1)
    {
        auto settle = std::make_shared<int>(0);
        step([=, this] {
            Widget m = menu();
            if (!m || !XtIsManaged(m) || !XtWindow(m) || !viewable(XtWindow(m)))
                return false;
            Widget b = XtNameToWidget(m, name.c_str());
            if (!b)
                return false;
            // Give the menu time to take its grab.
            if (++*settle < 20)
                return false;
            Position bx, by;
            Dimension bw, bh;
            XtVaGetValues(b, XmNx, &bx, XmNy, &by, XmNwidth, &bw, XmNheight, &bh, nullptr);
            x.move(XtWindow(m), bx + bw / 2, by + bh / 2);
            x.press(button);
            return true;
        });
        pause(1);
        once([=, this] { x.release(button); });
    }
    // Pull-down mode: opens the menu bar entry of main-menu line `line` and
    // chooses its item with the shown text `item`.
    void pulldown(int line, const std::string &item)
    {
        std::string name = "pulld" + std::to_string(line);
        step([=, this] {
            Widget c = gr_menubar ? XtNameToWidget(gr_menubar, name.c_str()) : nullptr;
            if (!c || !XtIsManaged(c) || !XtWindow(c) || !viewable(XtWindow(c)))
                return false;
            x.click(XtWindow(c), 5, 5, 1);
            return true;
        });
        clickitem(
            [name] {
                Widget c = gr_menubar ? XtNameToWidget(gr_menubar, name.c_str()) : nullptr;
                Widget sub = nullptr;
                if (c)
                    XtVaGetValues(c, XmNsubMenuId, &sub, nullptr);
                return sub;
            },
            item);
    }
    // Side-menu mode: a click on row `row` of the menu column (rows counted
    // from the top, the status lines included).
    void menurow(int row, int button = 1)
    {
        step([=, this] {
            int cy = hg_charysize;
            int px = (mareax1 + mareax2) / 2;
            int py = grafyrange - 1 - (mareay1 + (mrowrange - row - 1) * cy + cy / 2);
            x.move(grs.winid, px, py);
            return true;
        });
        pause(1);
        once([=, this] { x.press(button); });
        pause(1);
        once([=, this] { x.release(button); });
    }

    // ---- Checks ---------------------------------------------------------------

    bool viewable(Window w)
    {
        XWindowAttributes a;
        return XGetWindowAttributes(x.display(), w, &a) && a.map_state == IsViewable;
    }
    // The window title as the server has it.
    std::string title()
    {
        XSync(gr_dispid, False);
        return x.wmname(grs.topwinid);
    }
};

#endif
