// Fixture of kolbrin's X tests: the program run in-process on the test's
// own X server, started with the command line of the loader, its menus
// chosen with real clicks in the menu column (side-menu mode).
#ifndef ROUTERPROG_KOLB_TESTS_KBXFIX_H
#define ROUTERPROG_KOLB_TESTS_KBXFIX_H

#include <string>
#include <vector>

#include "routerprog/kolb/tests/kbfix.h"
#include "testsupport/xprogrun.h"

namespace kbx {

using namespace kolbrin;

// The rows of the menu column in side-menu mode.
const int MAINROW = 2, PULLROW = 12;

struct KbProcess {
    XvfbFixture x{24};
    ScratchProgDir pd;
    XProgRun run{x};
    std::vector<std::string> args;
    std::vector<char *> argv;
    ~KbProcess()
    {
        run.unchain();
        if (gr_dispid)
            kbstop();
        kbcleanup();
    }
    int runmain(const std::vector<std::string> &extra)
    {
        args = {"kolbrin", "*runvx*", pd.path()};
        args.insert(args.end(), extra.begin(), extra.end());
        argv.clear();
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int st = kbmain((int)args.size(), argv.data(),
                        [](void *c) { static_cast<KbProcess *>(c)->run.chain(); }, this);
        run.unchain();
        return st;
    }
    // Line `line` of pull-down `n`, with a key pressed right behind the
    // click, so that the function finds it at its first stop poll.
    void choosekey(int n, int line, const char *key)
    {
        run.step([] { return menumainmcode == KB_MAINMENU && menufctactive == 0; });
        run.menurow(MAINROW + n);
        run.step([n] { return menusubmcode == n; });
        int row = PULLROW + line;
        run.step([this, row] {
            int cy = hg_charysize;
            int px = (mareax1 + mareax2) / 2;
            int py = grafyrange - 1 - (mareay1 + (mrowrange - row - 1) * cy + cy / 2);
            x.move(grs.winid, px, py);
            return true;
        });
        run.pause(1);
        run.once([this] { x.press(1); });
        run.pause(1);
        run.once([this, key] {
            x.release(1);
            x.key(key);
        });
    }
    // A click of the button at plan point (px, py) of the work area.
    void clickworld(double px, double py, int button = 1)
    {
        run.once([this, px, py] {
            int vx = hg_roundpix((px - hg_wlx) * wxconv);
            int vy = hg_roundpix((py - hg_wly) * wyconv);
            x.move(grs.winid, wareax1 + vx, grs.windysize - 1 - (wareay1 + vy));
        });
        run.pause(2);
        run.once([this, button] { x.press(button); });
        run.pause(2);
        run.once([this, button] { x.release(button); });
    }
    // Line `line` of pull-down `n`.
    void choose(int n, int line)
    {
        run.step([] { return menumainmcode == KB_MAINMENU && menufctactive == 0; });
        run.menurow(MAINROW + n);
        run.step([n] { return menusubmcode == n; });
        run.menurow(PULLROW + line);
    }
};

} // namespace kbx

#endif
