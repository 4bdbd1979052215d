// Outputs of a packing run: both netlists, the part name lists and the
// free-pin list, the previous net numbers read back, and the physical
// netlist loaded by the layout model.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "packager/tests/packfix.h"
// After the fixture: the layout model has netlist names of its own.
#include "layout/laynet.h"

namespace {

struct Out : PackFix {
    void SetUp() override
    {
        PackFix::SetUp();
        symlet("part res : r2 { pin (1, 2); }\n"
               "part term : virtual { pin (a); }\n"
               "part nand : mainpart dil {\n"
               "  xlat (a, b, y) to (1, 2, 3) or (4, 5, 6); }\n");
        package("r2", 2);
        package("dil", 6);
    }
    // r1 and g1 connected, r3 with no net, t alone on n3 (a net of a
    // virtual part only), g1 a gate of a two-gate part.
    void design()
    {
        partnames("r1", {2, "val", "1k", 2, "$", "old", 3, "1", "$", "9"});
        plan("p", pnet("n1", 1) + pnet("n2", 2) + pnet("n3", 3) +
                      ppart("r1", "res", {{"1", 1}, {"2", 2}}) + ppart("r3", "res", {}) +
                      ppart("t", "term", {{"a", 3}}) +
                      ppart("g1", "nand", {{"a", 1}, {"b", 1}, {"y", 2}}));
    }
    int writeall(const char *layout = "board")
    {
        std::string logname = std::string(layout) + "_log";
        if (writelogcl(des.c_str(), logname.c_str()) != 0 || writecon(des.c_str(), layout) != 0 ||
            writecass(des.c_str(), layout) != 0 || updpartlists(des.c_str()) != 0)
            return -1;
        return writepflist(dir.file("des.fre").c_str());
    }
};

TEST_F(Out, ARunWritesBothNetlistsTheNamesAndTheFreePins)
{
    design();
    store(des, 151, "board", Vals{0});
    ASSERT_EQ(pack(), 0) << out();
    ASSERT_EQ(writeall(), 0) << out();
    // The physical netlist: nets in name order without n3 (only a virtual
    // pin), parts with their index, pins with swap data and indices.
    EXPECT_EQ(loadvals(des, 200, "board"),
              "3 1 \"n1\" 0 0 1 \"n2\" 1 0 "
              "2 \"g1\" \"dil\" 6 1 3 2 0 3 \"$llname\" \"nand\" 0 "
              "\"1\" 0 2 0 0 0 -1 0 3 0 0 0 \"2\" 0 2 0 0 1 -1 1 3 0 1 0 "
              "\"3\" 1 2 0 0 2 -1 2 3 0 2 0 \"4\" -1 2 1 0 0 -1 0 3 0 3 0 "
              "\"5\" -1 2 1 0 1 -1 1 3 0 4 0 \"6\" -1 2 1 0 2 -1 2 3 0 5 0 "
              "2 \"r1\" \"r2\" 2 1 0 2 1 3 \"val\" \"1k\" 3 \"$llname\" \"res\" 0 "
              "\"1\" 0 3 1 0 0 \"2\" 1 3 1 1 0 "
              "2 \"r3\" \"r2\" 2 1 0 2 2 3 \"$llname\" \"res\" 0 "
              "\"1\" -1 3 2 0 0 \"2\" -1 3 2 1 0 0")
        << out();
    // The logical view names the logical parts and pins.
    EXPECT_EQ(loadvals(des, 200, "board_log"),
              "3 1 \"n1\" 0 0 1 \"n2\" 1 0 "
              "2 \"g1\" \"nand\" 3 3 \"$llname\" \"nand\" 0 "
              "\"a\" 0 0 \"b\" 0 0 \"y\" 1 0 "
              "2 \"r1\" \"res\" 2 3 \"val\" \"1k\" 3 \"$llname\" \"res\" 0 "
              "\"1\" 0 0 \"2\" 1 0 "
              "2 \"r3\" \"res\" 2 3 \"$llname\" \"res\" 0 \"1\" -1 0 \"2\" -1 0 0");
    // Connectivity is stale once a netlist changed.
    ddb_handle h = f_open(des.c_str(), 0);
    EXPECT_NE(f_search(h, 151, "board"), 0);
    f_close(h);
    // "$" records replace the old ones; other records stay in their order.
    EXPECT_EQ(loadvals(des, PK_CLPARTNAMES, "r1"),
              "1 \"plan\" 2 \"val\" \"1k\" 2 \"$\" \"r1\" 3 \"1\" \"$\" \"1\" "
              "3 \"2\" \"$\" \"2\" 0");
    EXPECT_EQ(loadvals(des, PK_CLPARTNAMES, "g1"),
              "1 \"p\" 2 \"$\" \"g1\" 3 \"a\" \"$\" \"1\" 3 \"b\" \"$\" \"2\" "
              "3 \"y\" \"$\" \"3\" 0");
    EXPECT_EQ(loadvals(des, PK_CLPARTNAMES, "t"), "1 \"p\" 0");
    EXPECT_EQ(slurp(dir.file("des.fre")), "****\n\n"
                                          "g1 : dil :\n  4\n  5\n  6\n"
                                          "r1 : r2 :\n"
                                          "r3 : r2 :\n  1\n  2\n"
                                          "\n****\n"
                                          " /n1/ = 3;\n /n2/ = 2;\n"
                                          "\n****\n");

    // A second run: the same records, not more of them; numbers kept from
    // the netlist even when a new net sorts before the old ones.
    std::string r1 = loadvals(des, PK_CLPARTNAMES, "r1");
    plan("p", pnet("a0", 4) + pnet("n1", 1) + pnet("n2", 2) +
                  ppart("r1", "res", {{"1", 1}, {"2", 2}}) + ppart("r3", "res", {{"1", 4}}) +
                  ppart("g1", "nand", {{"a", 1}, {"b", 4}, {"y", 2}}));
    initliststat();
    ASSERT_EQ(readcon(des.c_str(), "board"), 0);
    ASSERT_EQ(pk_setfiles(des.c_str(), lib.c_str()), 0);
    ASSERT_EQ(getdesnames(), 0);
    ASSERT_EQ(readcass(des.c_str(), "board"), 0);
    ASSERT_EQ(packall(), 0) << out();
    ASSERT_EQ(writeall(), 0) << out();
    EXPECT_EQ(loadvals(des, PK_CLPARTNAMES, "r1"), r1);
    EXPECT_EQ(net("n1")->treenum, 0);
    EXPECT_EQ(net("n2")->treenum, 1);
    EXPECT_EQ(net("a0")->treenum, 2);
    // t left every plan: its list is gone.
    EXPECT_EQ(loadvals(des, PK_CLPARTNAMES, "t"), "none");
}

TEST_F(Out, TheLayoutModelLoadsThePhysicalNetlist)
{
    design();
    partnames("g1", {2, "$rw", "0.5"});
    ASSERT_EQ(pack(), 0) << out();
    ASSERT_EQ(writecon(des.c_str(), "board"), 0) << out();
    ddb_handle h = f_open(des.c_str(), 0);
    ASSERT_EQ(f_search(h, 200, "board"), 0);
    initcon();
    ASSERT_EQ(::readcon(h), 0);
    f_end(h);
    f_close(h);
    EXPECT_EQ(::ctreen, 2);
    ASSERT_EQ(::cpartn, 3);
    int ic = l_findconpart("g1");
    ASSERT_GE(ic, 0);
    const lay_con_part *p = ::cpartl[ic];
    ASSERT_EQ(p->pinn, 6);
    EXPECT_EQ(p->partnum, 0);
    EXPECT_EQ(p->pins[2]->netnum, 1);
    EXPECT_EQ(p->pins[3]->swap[0], 1);
    EXPECT_EQ(p->pins[5]->ident[1], 5);
    delcon();
}

TEST_F(Out, PartsInBlockInstancesKeepTheirNameLists)
{
    symlet("part blk : logical { pin (in); call filt; }\n");
    plan("p", pnet("x", 1) + ppart("b1", "blk", {{"in", 1}}) +
                  ppart("r1", "res", {{"1", 1}}));
    plan("fdef", pnet("?in", 1) + ppart("r", "res", {{"1", 1}, {"2", 1}}), "filt", 0);
    partnames("r", {2, "$", "keep"});
    ASSERT_EQ(pack(), 0) << out();
    ASSERT_EQ(updpartlists(des.c_str()), 0) << out();
    EXPECT_EQ(loadvals(des, PK_CLPARTNAMES, "r"), "1 \"plan\" 2 \"$\" \"keep\" 0");
    EXPECT_EQ(loadvals(des, PK_CLPARTNAMES, "r1"),
              "1 \"p\" 2 \"$\" \"r1\" 3 \"1\" \"$\" \"1\" 3 \"2\" \"$\" \"2\" 0");
}

TEST_F(Out, FailuresAreReported)
{
    design();
    ASSERT_EQ(pack(), 0) << out();
    // A part without its name list: the writing stops with the database text.
    ddb_handle h = f_open(des.c_str(), 1);
    ASSERT_EQ(f_delete(h, PK_CLPARTNAMES, "r1"), 0);
    f_close(h);
    lines.clear();
    EXPECT_EQ(updpartlists(des.c_str()), -1);
    EXPECT_EQ(out(), "FEHLER : Datenbankeintrag nicht gefunden!\n");
    lines.clear();
    EXPECT_EQ(writepflist(dir.file("nodir/des.fre").c_str()), -1);
    EXPECT_EQ(out(), "FEHLER : ASCII-Datei Schreibfehler!\n");
    // The previous netlist in the old form: numbers with and without the
    // extended record.
    h = f_open(des.c_str(), 1);
    ASSERT_EQ(f_storestart(h, 200, "old", 1), 0);
    f_storeint(h, 1);
    f_storestr(h, "n2", 40);
    f_storeint(h, 7);
    f_storeint(h, 1);
    f_storestr(h, "n1", 40);
    f_storeint(h, -2);
    f_storeint(h, 5);
    f_storeint(h, 1);
    f_storedbl(h, 0.5);
    f_storeint(h, 2);
    f_storeint(h, 0);
    ASSERT_EQ(f_end(h), 0);
    f_close(h);
    initliststat();
    ASSERT_EQ(readcon(des.c_str(), "old"), 0);
    ASSERT_EQ(otreen, 2);
    EXPECT_STREQ(otreel[0]->name, "n1");
    EXPECT_EQ(otreel[0]->treenum, 5);
    EXPECT_EQ(otreel[1]->treenum, 7);
    EXPECT_EQ(readcon(des.c_str(), "none"), 0);
}

} // namespace
