// The CAM view run in-process on its own X server as the shell starts it
// (PvProcess), and the steps that load the CAM program's output of the
// fixture board (pvcamout.h) through its menus with typed names.
#ifndef CAMVIEW_TESTS_PVXRUN_H
#define CAMVIEW_TESTS_PVXRUN_H

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "camview/tests/pvfix.h"
#include "testsupport/xprogrun.h"

// Rows of the menu column in side-menu mode: two status lines, the four
// lines of the main menu, then the pull-down or sub menu shown.
const int MAINROW = 2, PULLROW = 6;

struct PvProcess {
    XvfbFixture x{24};
    ScratchProgDir pd;
    XProgRun run{x};
    std::vector<std::string> args;
    std::vector<char *> argv;
    ~PvProcess()
    {
        run.unchain();
        if (gr_dispid)
            plotsee::pvstop();
        pvcleanup();
    }
    int runmain()
    {
        args = {"plotsee", "*rungb*", pd.path(), "board.ddb"};
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int st = plotsee::pvmain((int)args.size(), argv.data(),
                                     [](void *c) { static_cast<PvProcess *>(c)->run.chain(); }, this);
        run.unchain();
        return st;
    }
};

// A step's condition: menu `code` is the sub menu shown.
inline std::function<bool()> pvmenu(int code)
{
    return [code] { return menusubmcode == code; };
}

// "&Gerberdaten Laden" of top.gbr (line and flash layer the setup's first
// layer) and bot.gbr (the second), "Gerber 2.&4 Format", then
// "Bo&hrdaten laden" of drill.xln: no class, Excellon.
inline void loadcamfiles(XProgRun &r)
{
    auto menu = pvmenu;
    r.step([&] { return r.viewable(grs.winid) && menumainmcode == PV_MAINMENU; });
    // "&Gerberdaten Laden": line layer and flash layer the setup's first
    // layer (the second for the bottom), then the file name typed.
    const struct {
        const char *file;
        int layer;
    } gerber[] = {{"top.gbr", 0}, {"bot.gbr", 1}};
    for (int n = 0; n < 2; n++) {
        r.menurow(MAINROW + 1);
        r.step(menu(2));
        r.menurow(PULLROW + 0);
        r.step(menu(100));
        r.menurow(PULLROW + gerber[n].layer);
        r.step(menu(100));
        r.menurow(PULLROW + gerber[n].layer);
        r.step([] { return strstr(dialtext, "Gerber Datei Name") != nullptr; });
        r.type(gerber[n].file);
        r.step([n] { return camview::gbsetn == n + 1; });
    }
    // "Gerber 2.&4 Format" before the drill file.
    r.menurow(MAINROW + 2);
    r.step(menu(3));
    r.menurow(PULLROW + 2);
    r.step(menu(113));
    r.menurow(PULLROW + 1);
    r.step([] { return camview::gbunitmode == 1; });
    // "Bo&hrdaten laden": name, no class, Excellon.
    r.menurow(MAINROW + 1);
    r.step(menu(2));
    r.menurow(PULLROW + 4);
    r.step([] { return strstr(dialtext, "Bohrdaten Datei Name") != nullptr; });
    r.type("drill.xln");
    r.step([] { return strstr(dialtext, "Bohrungsklasse") != nullptr; });
    r.type("");
    r.step(menu(119));
    r.menurow(PULLROW + 1);
    r.step([] { return camview::drlsetn == 1; });
}

// The end through "Programm&ende" with its question.
inline void endplotsee(XProgRun &r)
{
    r.menurow(MAINROW + 3);
    r.step(pvmenu(4));
    r.menurow(PULLROW + 0);
    r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
    r.type("j");
}

#endif
