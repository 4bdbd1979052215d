// The gate and connector circuit built by a User Language program from
// coordinates (ulcircuit/circuit.ul), run as the editor's start-up program
// on its own X server: a new plan in a new design file, the generator's
// library, the parts, wires, bus, labels, port, tags and values. What it
// saves must be what the same circuit drawn by hand saves: its plan netlist
// has the nets (pins and names) and its part name lists the records of the
// drawn circuit's expected dump (golden/circuit.dump), and its plan the
// dump's items.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "schematic/capelem.h"
#include "schematic/tests/xskcircuit.h"
#include "schematic/tests/xskxfix.h"
#include "testsupport/plangen/plangen.h"
#include "testsupport/progtest.h"

namespace {

const std::string srcdir = KVB_TEST_SOURCE_DIR;

struct XskUlCircuit : ::testing::Test {
    XskProcess xp{24};
    XProgRun &r = xp.run;
    char here[4096] = {};

    void SetUp() override
    {
        ASSERT_TRUE(xp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(xp.pd.dir.path.c_str()), 0);
        xp.pd.frame(0);
        ASSERT_EQ(pg_writelib("lib.ddb"), 0);
        schematic::c_initcap();
        r.limit = 30000;
    }
    void TearDown() override { EXPECT_EQ(chdir(here), 0); }
};

TEST_F(XskUlCircuit, SavesWhatTheDrawnCircuitSaves)
{
    xp.pd.compile("xsk_st", ultest::readfile(srcdir + "/ulcircuit/circuit.ul"));
    // "Programm&ende" once the program has left the editor at its main menu.
    r.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
    r.once([this] {
        EXPECT_FALSE(xp.x.screenshot(grs.topwinid, "xsk_ulcircuit").empty());
        schematic::unsavedplan = 0;
    });
    r.menurow(XSKX_MAINROW + 10);
    r.step([] { return menusubmcode == 10; });
    r.menurow(XSKX_PULLROW + 0);
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());

    EXPECT_EQ(ultest::readfile("out.txt"), ultest::readfile(srcdir + "/ulcircuit/circuit.out"));
    // The netlist in its electrical form (net numbers and automatic names
    // follow the order of the edits), the part name lists as they are.
    std::string drawn = ultest::readfile(srcdir + "/golden/circuit.dump");
    std::vector<std::string> want = recordlines(drawn);
    ASSERT_EQ(want.size(), 6u) << "the netlist and five part name lists of the drawn circuit";
    std::string wantform = netlistform(linevalues(want[0]));
    ASSERT_EQ(wantform.find("<bad"), std::string::npos);
    EXPECT_EQ(netlistform(elemvalues("circ.ddb", 901, "plan")), wantform);
    std::string wantlists, lists;
    for (size_t i = 1; i < want.size(); i++) {
        wantlists += want[i];
        lists += recordline("circ.ddb", 850, want[i].substr(4, want[i].find(':') - 4));
    }
    EXPECT_EQ(lists, wantlists);

    // The plan holds the drawn circuit's items (its junction reference,
    // parts, labels, wires with their segments and the bus with its taps),
    // whatever their order.
    schematic::c_initcap();
    ASSERT_GE(schematic::c_loadelem("circ.ddb", 800, "plan", 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(sorteditems(circuititems()), sorteditems(drawn));
    schematic::c_initcap();
}

} // namespace
