// Gates: how logical parts fill physical parts, requests, the previous
// run's parts, gates, pin and gate swaps and packages, and parts whose
// package is missing.
#include <gtest/gtest.h>

#include "packager/tests/packfix.h"

namespace {

const char *const kLib =
    "part nand : mainpart dil14 {\n"
    "  xlat (a, b, y) to (1, 2, 3) or (4, 5, 6) or (9, 10, 8) or (12, 13, 11);\n"
    "  net \"vcc\" : (14); net \"gnd\" : (7); }\n"
    "part quad : dil14 { pin (1, 2, 3, 4, 5, 6);\n"
    "  swap (((1, 2), 3), ((4, 5), 6)); }\n"
    "part grp : dil14 { pin (1, 2, 3, 4);\n"
    "  swap ([(1, 2)], [(3, 4)]); }\n"
    "part cap : c1, c2 { pin (1, 2); }\n"
    "part lost : nopkg { pin (1, 2); }\n";

Vals gates(int n, const Vals &nets = {})
{
    Vals v = pnet("s", 1) + nets;
    for (int i = 1; i <= n; i++) {
        std::string u = "u" + std::to_string(i);
        v = v + ppart(u.c_str(), "nand", {{"a", 1}, {"b", -1}, {"y", -1}});
    }
    return v;
}

struct Gates : PackFix {
    void SetUp() override
    {
        PackFix::SetUp();
        symlet(kLib);
        package("dil14", 14);
        package("c1", 2);
        package("c2", 2);
    }
    // A previous packager information element for layout "board".
    void previous(const Vals &records) { store(des, PK_CLPACKINFO, "board", records + Vals{0}); }
};

TEST_F(Gates, FourGatesFillOnePartInTheOrderOfTheirAlternatives)
{
    plan("p", gates(5));
    ASSERT_EQ(pack(), 0) << out();
    static const struct {
        const char *part, *a, *y;
    } want[] = {
        {"u1", "u1.1", "u1.3"}, {"u2", "u1.4", "u1.6"}, {"u3", "u1.9", "u1.8"},
        {"u4", "u1.12", "u1.11"}, {"u5", "u5.1", "u5.3"},
    };
    for (const auto &w : want) {
        SCOPED_TRACE(w.part);
        EXPECT_EQ(phys(w.part, "a"), w.a);
        EXPECT_EQ(phys(w.part, "y"), w.y);
    }
    EXPECT_EQ(cpartn, 2);
    EXPECT_EQ(net("vcc")->pincount, 2);
    EXPECT_EQ(net("s")->pincount, 5);
    // Gate swap data made from the translation: one code for all gates.
    const con_part *u1 = cpart("u1");
    EXPECT_EQ(u1->pins[findconpin(u1, "4")].swap[SW_GATE], 1);
    EXPECT_EQ(u1->pins[findconpin(u1, "4")].swap[SW_GATEEQ],
              u1->pins[findconpin(u1, "1")].swap[SW_GATEEQ]);
    EXPECT_TRUE(u1->multigate);
}

TEST_F(Gates, RequestsOfAFullPartListItsGates)
{
    partnames("u6", {2, "$rpname", " U1 "});
    plan("p", gates(4) + ppart("u6", "nand", {}));
    EXPECT_EQ(pack(), -1);
    EXPECT_EQ(out(), "Aktiver Planname ........: 'p'.\n"
                     "Bauteil 'u1' ('u6') ist ueberbelegt (Liste:) \n"
                     "Bereits belegt mit log. Bauteil : 'u1'\n"
                     "Bereits belegt mit log. Bauteil : 'u2'\n"
                     "Bereits belegt mit log. Bauteil : 'u3'\n"
                     "Bereits belegt mit log. Bauteil : 'u4'\n");
    // A request for a part of another kind, and one that is empty once
    // normalised.
    partnames("u6", {2, "$rpname", "r9"});
    plan("p", ppart("r9", "cap", {}) + ppart("u6", "nand", {}));
    EXPECT_EQ(pack(), -1);
    EXPECT_TRUE(said("Bauteil 'r9' ('u6') ist ueberbelegt (Liste:) ")) << out();
    partnames("u6", {2, "$rpname", "a?"});
    EXPECT_EQ(pack(), -1);
    EXPECT_TRUE(said("FEHLER : Bauteil 'u6' hat ungueltige phys. Zuweisung!")) << out();
}

TEST_F(Gates, ASecondRunKeepsNumbersGatesAndRecordedSwaps)
{
    plan("p", gates(3, pnet("t", 2)) + ppart("c", "cap", {{"1", 2}, {"2", 1}}));
    ASSERT_EQ(pack(), 0) << out();
    ASSERT_EQ(writecass(des.c_str(), "board"), 0);
    std::string first;
    for (const char *u : {"u1", "u2", "u3"})
        first += phys(u, "a") + phys(u, "b") + phys(u, "y") + " " + netof(u, "a") + " ";
    ASSERT_EQ(pack(), 0) << out();
    std::string again;
    for (const char *u : {"u1", "u2", "u3"})
        again += phys(u, "a") + phys(u, "b") + phys(u, "y") + " " + netof(u, "a") + " ";
    EXPECT_EQ(again, first);
    // The layout swapped the gates of u1 and u2: the packager information
    // says so, and the next run puts them there though gate 0 is free
    // when u1 is packed.
    previous({1, "u1", "ic1", 3, "a", "4", 0, 3, "b", "5", 0, 4, "y", "6", 0, 5,
              1, "u2", "ic1", 3, "a", "1", 0, 0, "b", "2", 0, 1, "y", "3", 0, 2,
              1, "u3", "ic1", 3, "a", "9", 0, 8, "b", "10", 0, 9, "y", "8", 0, 7,
              2, "ic1", "dil14", 0});
    ASSERT_EQ(pack(), 0) << out();
    EXPECT_EQ(phys("u1", "a"), "ic1.4");
    EXPECT_EQ(phys("u2", "a"), "ic1.1");
    EXPECT_EQ(phys("u3", "y"), "ic1.8");
    EXPECT_TRUE(cpart("ic1")->requested);
}

TEST_F(Gates, PartsOfThePreviousRunAreNotOfferedToOthers)
{
    previous({1, "u1", "ic9", 3, "a", "1", 0, 0, "b", "2", 0, 1, "y", "3", 0, 2});
    plan("p", gates(2));
    ASSERT_EQ(pack(), 0) << out();
    EXPECT_EQ(phys("u1", "a"), "ic9.1");
    EXPECT_EQ(phys("u2", "a"), "u2.1");
}

TEST_F(Gates, PinAndGateSwapsOfThePreviousRunAreRestored)
{
    static const struct {
        const char *what;
        Vals prev;
        const char *want;      // physical pins of logical 1..6
    } cases[] = {
        {"none", {}, "123456"},
        {"pin swap", {1, "q", "q", 2, "1", "2", 0, 1, "2", "1", 0, 0}, "213456"},
        {"pins of other positions", {1, "q", "q", 1, "1", "3", 0, 2}, "123456"},
        {"gate swap", {1, "q", "q", 1, "1", "4", 0, 3}, "456123"},
        {"gate swap by its second pin", {1, "q", "q", 1, "3", "6", 0, 5}, "456123"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        previous(c.prev);
        plan("p", ppart("q", "quad", {}));
        ASSERT_EQ(pack(), 0) << out();
        std::string got;
        for (const char *p : {"1", "2", "3", "4", "5", "6"}) {
            std::string s = phys("q", p);
            got += s.substr(s.find('.') + 1);
        }
        EXPECT_EQ(got, c.want);
    }
    // Groups: the two groups exchange their pins position by position.
    previous({1, "g", "g", 1, "1", "3", 0, 2});
    plan("p", ppart("g", "grp", {}));
    ASSERT_EQ(pack(), 0) << out();
    EXPECT_EQ(phys("g", "1") + phys("g", "3"), "g.3g.1");
}

TEST_F(Gates, ThePreviousPackageIsKept)
{
    plan("p", ppart("k1", "cap", {}) + ppart("k2", "cap", {}) + ppart("k3", "cap", {}));
    // The current form of record 2, the older one without the package,
    // and a package that is no alternative.
    previous({2, "k1", "c2", 0, 2, "k2", 1, 2, "k3", "c9", 2});
    ASSERT_EQ(pack(), 0) << out();
    EXPECT_STREQ(cpart("k1")->package, "c2");
    EXPECT_STREQ(cpart("k2")->package, "c1");
    EXPECT_STREQ(cpart("k3")->package, "c1");
    EXPECT_EQ(cpart("k1")->nalts, 2);
}

TEST_F(Gates, APartWithoutPackageDataHasNoPins)
{
    plan("p", ppart("r1", "lost", {}) + ppart("r2", "lost", {}));
    EXPECT_EQ(pack(), -1);
    EXPECT_TRUE(said("FEHLER : Bauteil 'nopkg' nicht in Bibliothek!")) << out();
    EXPECT_TRUE(said("FEHLER : Log. Pin '1' kann nicht umgesetzt werden!")) << out();
    ASSERT_NE(cpart("r1"), nullptr);
    ASSERT_NE(cpart("r2"), nullptr);
    EXPECT_EQ(cpart("r1")->npins, 0);
}

TEST_F(Gates, PinsOfALayoutPartElement)
{
    // A layout part element (class 101) of the package in the design file
    // wins over the pin list in the library: its named references, codes
    // 3 and 6 (fixed: 64 added), are the pins; the other items are passed.
    ddb_handle h = f_open(des.c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_storestart(h, PK_CLLAYPART, "c1", 1), 0);
    for (int i = 0; i < 6; i++)
        f_storedbl(h, 0.5);
    f_storeint(h, 18);
    f_storestr(h, "txt", 40);
    for (int i = 0; i < 4; i++)
        f_storedbl(h, 1);
    f_storeint(h, 3);
    f_storeint(h, 0);
    f_storeint(h, 6 + 64);
    f_storestr(h, "b", 40);
    for (int i = 0; i < 3; i++)
        f_storedbl(h, 1);
    f_storeint(h, 1);
    f_storeint(h, 0);
    f_storeref(h, 102, "pad");
    f_storeint(h, 17);
    f_storeint(h, 2);
    f_storeint(h, 0);
    f_storedbl(h, 2);
    f_storeint(h, -1);
    for (int i = 0; i < 2; i++) {
        f_storeint(h, 0);
        f_storedbl(h, i);
        f_storedbl(h, i);
    }
    f_storeint(h, 3);
    f_storestr(h, "1", 40);
    for (int i = 0; i < 3; i++)
        f_storedbl(h, 1);
    f_storeref(h, 102, "pad");
    f_storeint(h, 0);
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_close(h), 0);
    symlet("part cap2 : c1 { pin (1, b); }");
    plan("p", ppart("k", "cap2", {}));
    ASSERT_EQ(pack(), 0) << out();
    ASSERT_EQ(cpart("k")->npins, 2);
    EXPECT_EQ(phys("k", "b"), "k.b");
    EXPECT_EQ(phys("k", "1"), "k.1");
}

} // namespace
