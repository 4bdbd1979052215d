// Scripted input for the graphics layer tests on the memory raster: the idle
// hook runs one step per call (a key, a pointer move, a button change), so a
// wait sees the input arrive one event at a time, as from the window system.
#ifndef GRAPHICS_TESTS_HGINTEST_H
#define GRAPHICS_TESTS_HGINTEST_H

#include "graphics/tests/hgtest.h"

#include "graphics/hginput.h"
#include "graphics/hgmenu.h"

#include <deque>
#include <functional>
#include <stdexcept>

struct Script {
    std::deque<std::function<void()>> steps;
    int idles = 0;

    static void run(void *ctx)
    {
        Script *s = static_cast<Script *>(ctx);
        s->idles++;
        if (s->steps.empty()) {
            // A wait that outlives its script would never end.
            ADD_FAILURE() << "wait still running after the script ended";
            throw std::runtime_error("script ended");
        }
        auto f = s->steps.front();
        s->steps.pop_front();
        f();
    }
    Script() { hg_idle = {this, run}; }
    ~Script() { hg_idle = {}; }

    // Pointer at drawing-area pixel (x, y), y up.
    static void at(int x, int y)
    {
        grs.winmsx = x;
        grs.winmsy = grs.windysize - 1 - y;
    }
    Script &key(int k)
    {
        steps.push_back([k] { grs.keybuf = k; });
        return *this;
    }
    Script &keys(const char *s)
    {
        for (; *s; s++)
            key((unsigned char)*s);
        return *this;
    }
    Script &move(int x, int y)
    {
        steps.push_back([x, y] { at(x, y); });
        return *this;
    }
    // Press and release of device button bits (1 first, 2 third, 4 second).
    Script &click(int bits)
    {
        steps.push_back([bits] { grs.msbstat = bits; });
        steps.push_back([] { grs.msbstat = 0; });
        return *this;
    }
    Script &idle()
    {
        steps.push_back([] {});
        return *this;
    }
};

// Test menus: status 2 lines, main menu 5 lines (code 1), sub menus 10 (3 lines) and
// 11 (6 lines, changing texts), pull-down 20 of area 103 on slot 2.
inline void definemenus()
{
    ASSERT_EQ(hg_startdef(0), 0);
    hg_defmenu(0, 0);
    hg_dmenutext(0, "Status");
    hg_dmenudyn(1);
    hg_dmenuend();
    hg_defmenu(1, 1);
    const char *mains[] = {"&Datei", "&Bearbeiten", "&Ansicht", "Zoom", "&Ende"};
    for (int i = 0; i < 5; i++)
        hg_dmenutext(i, mains[i]);
    hg_dmenuend();
    hg_defmenu(10, 2);
    hg_dmenutext(0, "Ja");
    hg_dmenutext(1, "Nein");
    hg_dmenutext(2, "Abbruch");
    hg_dmenuend();
    hg_defmenu(11, 3);
    for (int i = 0; i < 6; i++)
        hg_dmenudyn(i);
    hg_dmenuend();
    hg_defselmenu(20, 103, 2);
    hg_dmenutext(0, "Fenster");
    hg_dmenutext(5, "&Alles");
    hg_dmenuend();
    ASSERT_EQ(hg_enddef(), 0);
}

#endif
