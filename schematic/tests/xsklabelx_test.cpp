// Labels, the junction marker, the block name and tag destinations as a
// user meets them: the editor on its own X server in side-menu mode with a
// generated plan, the commands chosen by clicks in the menu column, names
// typed in the dialog line, the label and the tag destinations placed and
// picked by clicks in the work area (screenshots kept); the plan saved,
// the program ended, and the stored plan, its plan netlist and the tag
// symbol's part name list read back.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "schematic/capcon.h"
#include "schematic/capelem.h"
#include "schematic/capnet.h"
#include "schematic/tests/xskxfix.h"
#include "schematic/xsk/xskedit.h"
#include "schematic/xsk/xskview.h"
#include "testsupport/plangen/plangen.h"

namespace {

using schematic::cap_figure_node;
using schematic::cap_nref;
using schematic::pooll;

const double U = CAP_DSU01;     // database units per 0.1 mm

// The values of element (class, name) of file, blank-separated, strings
// quoted; "-" when it is missing.
std::string dump(const char *file, int cls, const char *name)
{
    ddb_handle h = f_open(file, 0);
    if (h < 0)
        return "-";
    if (f_search(h, cls, name) != 0) {
        f_close(h);
        return "-";
    }
    std::string s;
    for (;;) {
        int t = f_gettype(h);
        char buf[64];
        if (t == F_TYPEINT) {
            int v;
            if (f_loadint(h, &v) != 0)
                break;
            s += (s.empty() ? "" : " ") + std::to_string(v);
        } else if (t == F_TYPESTR) {
            if (f_loadstr(h, buf, 40) != 0)
                break;
            s += (s.empty() ? "'" : " '") + std::string(buf) + "'";
        } else {
            break;
        }
    }
    f_end(h);
    f_close(h);
    return s;
}

cap_figure_node *named(const char *name)
{
    for (cap_figure_node *n = schematic::figlist; n; n = n->next)
        if (pooll[n->poolidx]->type == schematic::CAP_PT_NREF &&
            strcmp(static_cast<cap_nref *>(pooll[n->poolidx]->data)->name, name) == 0)
            return n;
    return nullptr;
}

// The name of the named placement at (x, y) (0.1 mm), "" none.
std::string partat(int x, int y)
{
    for (cap_figure_node *n = schematic::figlist; n; n = n->next) {
        if (pooll[n->poolidx]->type != schematic::CAP_PT_NREF)
            continue;
        auto *r = static_cast<cap_nref *>(pooll[n->poolidx]->data);
        if (fabs(r->x - x * U) < 1 && fabs(r->y - y * U) < 1)
            return r->name;
    }
    return "";
}

std::string junction()
{
    int m = xsk::getjnctmacidx();
    return m >= 0 ? static_cast<schematic::cap_macro *>(pooll[m]->data)->name : "-";
}

struct XskLabelX : ::testing::Test {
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
        p.symbols = 9;
        p.buses = 0;
        ASSERT_EQ(pg_writefile(&p, "plan.ddb", nullptr), 0);
        schematic::c_initcap();
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(here), 0);
    }
    void settle()
    {
        auto n = std::make_shared<int>(0);
        r.step([n] { return ++*n > 20; });
        r.once([] { XSync(gr_dispid, False); });
    }
    void idle()
    {
        r.step([] { return menumainmcode == XSK_MAINMENU && xsk::menufctactive == 0; });
    }
    // Line `line` of pull-down n.
    void choose(int n, int line)
    {
        r.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
        r.menurow(XSKX_MAINROW + n);
        r.step([n] { return xsk::selsubmenu == n && menusubmcode == n; });
        r.menurow(XSKX_PULLROW + line);
    }
    void popup(int menu, int line)
    {
        r.step([menu] { return menusubmcode == menu; });
        settle();
        r.menurow(XSKX_PULLROW + line);
    }
    // The answer typed once the dialog line shows the prompt.
    void answer(const char *prompt, const char *text)
    {
        std::string p = prompt;
        r.step([p] { return p == dialtext; });
        r.once([this] { xp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
        r.pause(3);
        r.type(text);
    }
    // A click at a world point (0.1 mm).
    void click(int x, int y)
    {
        r.once([this, x, y] { xp.moveto(x * U, y * U); });
        r.pause(1);
        r.once([this] { xp.x.press(1); });
        r.pause(1);
        r.once([this] { xp.x.release(1); });
    }
};

// A label named by a typed name and placed by a click on a wire's end; the
// junction marker and the block name typed; the tags of the plan's tag
// symbol assigned by clicks: the net tag on the labelled wire, the pin tag
// on pin 1 of the first part, the symbol tag on that part.
TEST_F(XskLabelX, LabelJunctionBlockNameAndTagsByClicksAndTypedNames)
{
    auto first = std::make_shared<std::string>();
    r.limit = 30000;
    r.step([this] {
        return schematic::planclass == 800 && r.viewable(grs.winid) &&
               menumainmcode == XSK_MAINMENU;
    });
    settle();
    r.once([first] {
        // an open wire in the free part of the first cell
        cap_figure_node *n;
        ASSERT_EQ(schematic::c_insconseg(1300, 1050, 1400, 1050, &n, nullptr, nullptr), 0);
        xsk::genpostproc();
        xsk::updatescreen();
        *first = partat(1100, 1100);
        ASSERT_FALSE(first->empty());
        ASSERT_NE(named("t5"), nullptr) << "the tag symbol of the sixth cell";
    });
    // "Neuer &Label": "abc" at the wire's right end (on the input grid)
    choose(3, 1);
    answer("Netzname ? ", "abc");
    settle();
    click(1400, 1050);
    idle();
    settle();
    r.once([this] {
        ASSERT_NE(named("abc"), nullptr);
        EXPECT_EQ(xsk::partlabplcstat, 1);
        ASSERT_EQ(xsk::genpostproc(), 0);
        EXPECT_GE(schematic::c_findnet("abc", -1), 0) << "the label on the wire's end";
        EXPECT_FALSE(xp.x.screenshot(grs.topwinid, "xsk_label_placed").empty());
    });
    // "Name Punkt&symbol": the marker "pin" in place of "junction"
    choose(8, 5);
    answer("Verbindungspunkt Name (junction) ? ", "pin");
    r.step([] { return strcmp(dialtext, "Verbindungspunkt Marker Zuweisung durchgefuehrt.") == 0; });
    idle();
    r.once([] { EXPECT_EQ(junction(), "pin"); });
    // "Plan Blo&ckname": "&Sub-Block" named "blk"
    choose(8, 1);
    popup(120, 1);
    answer("Plan Blockname (-) ? ", "blk");
    idle();
    r.once([] {
        EXPECT_EQ(schematic::cp.baseblock, 0);
        EXPECT_STREQ(schematic::cp.blockname, "blk");
    });
    // "Symboltag z&uweisen": t5, then its tags "N", "P", "S"; the view
    // closer on the first cell and the tag symbol
    r.once([] {
        double w = hg_wux - hg_wlx, h = hg_wuy - hg_wly;
        xsk::setwinmid(1850 * U, 1450 * U);
        xsk::setzoom(xsk::curzoom * fmin(w / (1900 * U), h / (1000 * U)));
    });
    settle();
    choose(3, 11);
    settle();
    click(2550, 1790);
    r.step([] { return strcmp(dialtext, "Netz Tag : N") == 0; });
    click(1350, 1050);
    r.step([] { return strcmp(dialtext, "Pin Tag : P") == 0; });
    click(1100, 1100);
    r.step([] { return strcmp(dialtext, "Symbol Tag : S") == 0; });
    click(1150, 1110);
    idle();
    settle();
    r.once([this] { EXPECT_FALSE(xp.x.screenshot(grs.topwinid, "xsk_tags_assigned").empty()); });
    // "&Speichern", "Programm&ende"
    choose(2, 1);
    r.step([] { return !schematic::unsavedplan; });
    choose(10, 0);
    EXPECT_EQ(xp.runmain({"plan.ddb", "plan"}), 0);
    EXPECT_TRUE(r.steps.empty());

    schematic::c_initcap();
    ASSERT_GE(schematic::c_loadelem("plan.ddb", 800, "plan", 0, 0, 0, 0, 0), 0);
    EXPECT_NE(named("abc"), nullptr);
    EXPECT_EQ(junction(), "pin");
    EXPECT_EQ(schematic::cp.baseblock, 0);
    EXPECT_STREQ(schematic::cp.blockname, "blk");
    std::string nl = dump("plan.ddb", DDB_CL_PLANNET, "plan");
    EXPECT_EQ(nl.rfind("3 4 'blk' 0 ", 0), 0u) << nl;
    EXPECT_NE(nl.find(" 1 'abc' "), std::string::npos) << nl;
    std::string pl = dump("plan.ddb", DDB_CL_PARTNAMES, "t5");
    EXPECT_EQ(pl, "1 'plan' 4 1 'S' '" + *first + "' '' 4 2 'P' '" + *first + "' '1' 4 3 'N' 'abc' '' 0");
}

} // namespace
