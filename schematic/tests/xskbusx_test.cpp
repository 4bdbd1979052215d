// The schematic editor's bus commands as a user meets them: the editor on
// its own X server in side-menu mode with a generated plan, a wire made a
// bus and a bus tapped with a typed range, by real clicks in the menu
// column and the work area and the bus tap menu of the right button; the
// plan saved, the program ended, and the taps read back from the file.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "schematic/capelem.h"
#include "schematic/tests/xskxfix.h"
#include "testsupport/plangen/plangen.h"

namespace {

using schematic::cap_bustap;
using schematic::cap_connection;
using schematic::cap_figure_node;
using schematic::pooll;

const double U = CAP_DSU01;

struct Tap {
    std::string name;
    int coord, pos, mirror;
};

// The taps of every horizontal line, in chain order.
std::vector<Tap> taps()
{
    std::vector<Tap> v;
    for (cap_figure_node *n = schematic::figlist; n; n = n->next) {
        if (pooll[n->poolidx]->type != schematic::CAP_PT_CON)
            continue;
        auto *c = static_cast<const cap_connection *>(pooll[n->poolidx]->data);
        for (int t = pooll[n->poolidx]->ref; t >= 0; t = pooll[t]->next)
            if (pooll[t]->type == schematic::CAP_PT_BUSTAP && !c->vertical) {
                auto *b = static_cast<const cap_bustap *>(pooll[t]->data);
                v.push_back({b->name, c->coord, b->pos, b->mirror});
            }
    }
    return v;
}

const Tap *find(const std::vector<Tap> &v, const char *name)
{
    for (const Tap &t : v)
        if (t.name == name)
            return &t;
    return nullptr;
}

// The bus flag of the segment of line (vertical, coord) holding pos: -1
// no such segment.
int busat(int vertical, int coord, int pos)
{
    for (cap_figure_node *n = schematic::figlist; n; n = n->next) {
        if (pooll[n->poolidx]->type != schematic::CAP_PT_CON)
            continue;
        auto *c = static_cast<const cap_connection *>(pooll[n->poolidx]->data);
        if (c->vertical != vertical || c->coord != coord)
            continue;
        for (int i = 0; i < c->sn; i++)
            if (c->seg[i].from <= pos && pos <= c->seg[i].to)
                return c->seg[i].busflag;
    }
    return -1;
}

struct XskBusX : ::testing::Test {
    XskProcess xp{24};
    XProgRun &r = xp.run;
    char here[4096] = {};
    void SetUp() override
    {
        ASSERT_TRUE(xp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(xp.pd.dir.path.c_str()), 0);
        xp.pd.frame(0);
        pg_params p;
        pg_defaults(&p);
        p.symbols = 4;
        p.tags = 0;
        ASSERT_EQ(pg_writefile(&p, "plan.ddb", nullptr), 0);
        schematic::c_initcap();
    }
    void TearDown() override { EXPECT_EQ(chdir(here), 0); }
    void idle()
    {
        r.step([] { return menumainmcode == XSK_MAINMENU && xsk::menufctactive == 0; });
    }
    void choose(int n, int line)
    {
        r.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
        r.menurow(XSKX_MAINROW + n);
        r.step([n] { return xsk::selsubmenu == n && menusubmcode == n; });
        r.menurow(XSKX_PULLROW + line);
    }
    void settle()
    {
        auto n = std::make_shared<int>(0);
        r.step([n] { return ++*n > 20; });
    }
    // A click of button at wire point (x, y), 0.1 mm.
    void clickat(int x, int y, int button = 1)
    {
        r.once([this, x, y] { xp.moveto(x * U, y * U); });
        r.pause(1);
        r.once([this, button] { xp.x.press(button); });
        r.pause(1);
        r.once([this, button] { xp.x.release(button); });
    }
    // The pixels of a small square round wire point (x, y).
    std::vector<uint32_t> around(int x, int y)
    {
        XSync(gr_dispid, False);
        int px, py;
        XskProcess::topix(x * U, y * U, &px, &py);
        return xp.x.grab(grs.winid, px - 6, py - 6, 13, 13);
    }
};

// The generated plan's first row (two connectors) has a bus at y 1440
// labelled "data0"; the second row's gate chain ends in a wire at y 1600
// from 1450 to 1700. The chain wire becomes a
// bus ("Bus &definieren", a click on it); the row's bus is tapped with
// "q(0-1)" typed at the prompt: the right button's menu swaps the side
// ("&Spiegeln") before q0 is placed by a click, q1 follows by a click.
TEST_F(XskBusX, BusDefinedAndTappedWithARangeByClicks)
{
    static const int BUSY = PG_Y0 + 440, CHAINY = PG_Y0 + PG_CELLH + 100;
    auto shown = std::make_shared<std::vector<uint32_t>>();
    r.limit = 30000;
    r.step([this] {
        return schematic::planclass == 800 && r.viewable(grs.winid) &&
               menumainmcode == XSK_MAINMENU;
    });
    settle();
    r.once([this, shown] {
        ASSERT_EQ(busat(0, CHAINY, 1600), 0) << "the chain wire is no bus yet";
        ASSERT_EQ(busat(0, BUSY, 1300), 1);
        *shown = around(1300, BUSY - 20);
    });
    choose(4, 1);
    clickat(1600, CHAINY);
    idle();
    r.once([] { EXPECT_EQ(busat(0, CHAINY, 1600), 1) << dialtext; });

    choose(4, 2);
    r.step([] { return strcmp(dialtext, "Netzname (Bereich) ? ") == 0; });
    r.once([this] { xp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
    r.pause(3);
    r.type("q", false);
    r.key("parenleft");
    r.type("0-1", false);
    r.key("parenright");
    r.key("Return");
    clickat(1200, BUSY);
    settle();
    clickat(1300, BUSY, 3);
    r.step([] { return menusubmcode == 110; });
    settle();
    r.menurow(XSKX_PULLROW + 2);    // "&Spiegeln"
    settle();
    clickat(1300, BUSY + 30);       // off the line: the tap stays on it
    settle();
    clickat(1350, BUSY);
    idle();
    settle();
    r.once([this, shown] {
        auto v = taps();
        const Tap *q0 = find(v, "q0"), *q1 = find(v, "q1");
        ASSERT_TRUE(q0 && q1) << dialtext;
        EXPECT_EQ(q0->coord, BUSY);
        EXPECT_LE(abs(q0->pos - 1300), 10);
        EXPECT_LE(abs(q1->pos - 1350), 10);
        EXPECT_EQ(q0->mirror, 1);
        EXPECT_EQ(q1->mirror, 1) << "the side stays swapped for the next tap";
        EXPECT_NE(around(1300, BUSY - 20), *shown) << "q0's symbol below the bus";
        EXPECT_FALSE(xp.x.screenshot(grs.topwinid, "xsk_bus_tapped").empty());
    });
    // "&Speichern", then "Programm&ende".
    choose(2, 1);
    r.step([] { return !schematic::unsavedplan; });
    choose(10, 0);
    EXPECT_EQ(xp.runmain({"plan.ddb", "plan"}), 0);
    EXPECT_TRUE(r.steps.empty());

    schematic::c_initcap();
    ASSERT_GE(schematic::c_loadelem("plan.ddb", 800, "plan", 0, 0, 0, 0, 0), 0);
    auto v = taps();
    const Tap *q0 = find(v, "q0"), *q1 = find(v, "q1");
    ASSERT_TRUE(q0 && q1);
    EXPECT_LE(abs(q0->pos - 1300), 10);
    EXPECT_LE(abs(q1->pos - 1350), 10);
    EXPECT_EQ(busat(0, CHAINY, 1600), 1);
}

} // namespace
