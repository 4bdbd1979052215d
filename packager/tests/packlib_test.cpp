// Library entries and part records: where entries are found, requested
// packages, sub parts, fixed nets, attributes, tags, block calls and the
// reports on entries that do not fit.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "packager/tests/packfix.h"
#include "tools/lognet.h"

namespace {

// Entry text that SetUp compiles into the library file for each test. The entries differ where the
// tests need it: resd has a default package that a part may replace, while res is fixed to r2.
// main2 is a main part and base is not, so half2 finds its main part and half does not. Pin 2 of
// reg takes its net name from the attribute $sup.
const char *const kLib =
    "part res : r2 { pin (1, 2); newattr \"$kind\"=\"r\"; newattr \"$p\"=\"x\" to (2); }\n"
    "part resd : default r2, r3 { pin (1, 2); }\n"
    "part reg : r2 { pin (1); net \"$sup\" : (2); }\n"
    "part base : r2 { pin (1, 2); }\n"
    "part half : subpart base { pin (1); }\n"
    "part main2 : mainpart r2 { pin (1); }\n"
    "part half2 : subpart main2 { pin (2); }\n"
    "part blk : logical { pin (in); call nowhere; }\n"
    "part busr : r2 { bus (1); }\n";

// Fixture with the compiled entries and two packages, r2 and r3, whose pins are both named "1" and
// "2". The design file gets no entries here, so whatever a test finds there came from the test
// itself or from a packing run.
struct Lib : PackFix {
    void SetUp() override
    {
        // Has to come first: it resets the packager and initialises the compiler for the symlet
        // language, which the symlet call below depends on.
        PackFix::SetUp();
        symlet(kLib);
        package("r2", 2);
        package("r3", 2);
    }
    // Tells whether the design file holds a logical library entry of its own. The handle is not
    // checked, so the file must exist already; plan() creates it.
    bool indesign(const char *name)
    {
        ddb_handle h = f_open(des.c_str(), 0);
        int r = f_search(h, PK_CLLOGLIB, name);
        f_close(h);
        return r == 0;
    }
    // The value of an attribute, or "none" if the list lacks it, so that a missing attribute shows
    // up as a readable mismatch.
    std::string attr(const pk_attrlist &l, const char *name)
    {
        int i = findattr(&l, name);
        return i < 0 ? "none" : l.v[i].value;
    }
};

TEST_F(Lib, EntriesComeFromTheDesignFileOnceCopied)
{
    plan("p", ppart("r1", "res", {}));
    // Storing a plan copies nothing; the entry reaches the design file only through the packing
    // run that follows.
    EXPECT_FALSE(indesign("res"));
    ASSERT_EQ(pack(), 0) << out();
    EXPECT_TRUE(indesign("res"));
    // Without the library entry the copy in the design file serves; the
    // library file itself must still be there.
    f_reset();
    unlink(lib.c_str());
    EXPECT_EQ(pack(), -1);
    EXPECT_TRUE(said("FEHLER : Datei nicht gefunden!")) << out();
    package("r2", 2);
    // The package call above has created the library file anew with nothing but the pin list of
    // r2, so res can only come from the design file now.
    ASSERT_EQ(pack(), 0) << out();
    EXPECT_EQ(attr(cpart("r1")->attrs, "$llname"), "res");
    EXPECT_EQ(attr(cpart("r1")->attrs, "$kind"), "r");
    // The entry gives $p to pin 2 alone, which is index 1 in the pin list of the package.
    EXPECT_EQ(attr(cpart("r1")->pins[1].attrs, "$p"), "x");
}

// A design as the netlist converters write it: a plan netlist, part name
// lists with the physical type as requested package, and default library
// entries whose package "*" every part replaces by its own.
TEST_F(Lib, ConverterDesignsPack)
{
    tools::ln_model m;
    tools::ln_init(&m);
    // The parser actions take their current word from m.name, so it is set before each action that
    // needs a new one.
    auto name = [&m](const char *s) { snprintf(m.name, sizeof m.name, "%s", s); };
    for (const char *p : {"r1", "r2"}) {
        name(p);
        tools::p_partname(&m, 0);
        name("res");
        ASSERT_EQ(tools::p_newpart(&m, 0), 0);
        // Part r1 gets type r2 and part r2 gets type r3. The library's own res is fixed to r2, so
        // r3 is reached only if the entry written to the design file is the one used.
        strcpy(m.parts[tools::ln_findpart(&m, p)].phys, p[1] == '1' ? "r2" : "r3");
    }
    // Two nets: "vcc" joins pin 1 of both parts, and one without a name joins their pins 2.
    for (const char *net : {"vcc", ""}) {
        for (const char *p : {"r1", "r2"}) {
            name(p);
            tools::p_conpart(&m, 0);
            name(net[0] ? "1" : "2");
            tools::p_conpin(&m, 0);
        }
        if (net[0]) {
            name(net);
            tools::p_conname(&m, 0);
        }
        tools::p_conend(&m, 0);
    }
    ASSERT_EQ(tools::writecon(&m, des.c_str(), "conv"), 0);
    ASSERT_EQ(tools::writeattr(&m, des.c_str(), "conv"), 0);
    ASSERT_EQ(tools::writesymletdef(&m, des.c_str()), 0);
    tools::ln_free(&m);
    ASSERT_EQ(pack(), 0) << out();
    EXPECT_STREQ(cpart("r1")->package, "r2");
    EXPECT_STREQ(cpart("r2")->package, "r3");
    EXPECT_EQ(netof("r1", "1"), "vcc");
    EXPECT_EQ(netof("r2", "1"), "vcc");
    // The test gives this net no name, so the two ends are compared with each other instead of
    // with a fixed text.
    EXPECT_EQ(netof("r2", "2"), netof("r1", "2"));
    EXPECT_EQ(net("vcc")->pincount, 2);
}

// Requested names are trimmed and put in lower case: "R3" selects r3 for r1. The request of r2
// fails because res has no default package, and the part keeps r2. A blank request counts as none
// and is not reported.
TEST_F(Lib, RequestedPackages)
{
    partnames("r1", {2, "$plname", "R3"});
    partnames("r2", {2, "$plname", " r3 "});
    partnames("r3", {2, "$plname", "   "});
    plan("p", ppart("r1", "resd", {}) + ppart("r2", "res", {}) + ppart("r3", "res", {}));
    EXPECT_EQ(pack(), -1);
    EXPECT_STREQ(cpart("r1")->package, "r3");
    EXPECT_STREQ(cpart("r2")->package, "r2");
    EXPECT_STREQ(cpart("r3")->package, "r2");
    EXPECT_EQ(out(), "Aktiver Planname ........: 'p'.\n"
                     "FEHLER : Bib. Name fuer 'r2' ist nicht aenderbar!\n");
    // Only the part name list is replaced; the stored plan is packed again. The error for r2 comes
    // up again as well, so the test looks for a single line.
    partnames("r1", {2, "$plname", "*"});
    EXPECT_EQ(pack(), -1);
    EXPECT_TRUE(said("FEHLER : Bauteil 'r1' hat ungueltigen Gehaeusenamen!")) << out();
}

TEST_F(Lib, SubPartsNeedAMainPart)
{
    plan("p", ppart("h", "half2", {}) + ppart("m", "main2", {}));
    ASSERT_EQ(pack(), 0) << out();
    // The sub part is recorded under the name of its main part, not under half2. Its physical part
    // is named h, after the sub part itself.
    EXPECT_EQ(attr(cpart("h")->attrs, "$llname"), "main2");
    EXPECT_STREQ(cpart("h")->package, "r2");
    // The main part takes the sub part's physical part: the same kind,
    // and none of its pins claimed by the main part yet.
    EXPECT_EQ(phys("m", "1"), "h.1");
    EXPECT_EQ(phys("h", "2"), "h.2");
    plan("p", ppart("h", "half", {}));
    EXPECT_EQ(pack(), -1);
    EXPECT_TRUE(said("FEHLER : Bauteil 'half' Hauptbauteil ist undefiniert!")) << out();
}

// The value " VDD " becomes net vdd. Part u2 has no $sup, so its fixed net cannot be named and the
// run fails, yet the results for u1 can still be examined.
TEST_F(Lib, FixedNetsNamedByAnAttribute)
{
    partnames("u1", {2, "$sup", " VDD "});
    plan("p", ppart("u1", "reg", {}) + ppart("u2", "reg", {}));
    EXPECT_EQ(pack(), -1);
    // The plan connects no pins of u1, so pin 1 is assigned to a physical pin but lies on no net.
    EXPECT_EQ(netof("u1", "1"), "-");
    ASSERT_NE(net("vdd"), nullptr);
    EXPECT_EQ(net("vdd")->pincount, 1);
    EXPECT_TRUE(cpart("u1")->pins[1].fixednet);
    EXPECT_EQ(out(), "Aktiver Planname ........: 'p'.\n"
                     "FEHLER : Fragliches Bauteil : 'u2' !\n"
                     "FEHLER : Festnetz-Attribut '$sup' nicht gefunden!\n");
}

// Each entry is written as raw values, past the compiler, to reach the checks made when the
// packager reads it. In "cut entry" the pin list announces 3 names and holds one, so reading runs
// off the end; in the translation case pin a goes to "7", while r2 has only "1" and "2".
TEST_F(Lib, RecordsThatDoNotFit)
{
    static const struct {
        const char *what;
        Vals entry;
        const char *line;
    } cases[] = {
        {"pin list twice", {1, "r2", 2, 1, "1", 2, 1, "2", 0},
         "FEHLER : Ungueltiges log. Bauteilformat : 'u1' !"},
        {"bus pin unknown", {1, "r2", 2, 1, "1", 8, 1, "x", 0},
         "FEHLER : Ungueltiges log. Bauteilformat : 'u1' !"},
        {"swap in a virtual entry", {9, 2, 1, "1", 4, 0, 0}, "FEHLER : Die Datenbankstruktur ist beschaedigt!"},
        {"unknown record", {1, "r2", 6, 99, 0}, "FEHLER : Die Datenbankstruktur ist beschaedigt!"},
        {"unknown head", {44, 0}, "FEHLER : Die Datenbankstruktur ist beschaedigt!"},
        {"string for a count", {1, "r2", 2, "x", 0}, "FEHLER : Der Dateiaufbau ist fehlerhaft!"},
        {"cut entry", {1, "r2", 2, 3, "1"}, "FEHLER : Allgemeiner Datenbankfehler!"},
        {"translation to a missing pin", {1, "r2", 2, 1, "a", 5, 1, 1, "a", "7", 0},
         "FEHLER : Pinumsetzung-Pin '7' nicht gefunden!"},
        {"pin attribute on a missing pin", {1, "r2", 6, 21, "$a", "1", 1, "9", 0},
         "FEHLER : Pin '9' fuer Attribut nicht gefunden!"},
        {"bad routing width", {1, "r2", 6, 21, "$routwidth", "0.001", 1, "1", 0},
         "FEHLER : Pin '1' hat ungueltige Routing-Breite!"},
        {"bad priority", {9, 2, 1, "a", 12, "a", "$pr", 0},
         "FEHLER : Pin 'a' hat ungueltige Netz-Prioritaet!"},
        {"missing net attribute", {9, 2, 1, "a", 10, "a", "$none", 0},
         "FEHLER : Pin 'a' Netz-Attribut fehlt!"},
        {"swap data on a missing pin", {1, "r2", 6, 4, 1, "9", 0, 0, 0, -1, 0, 0},
         "FEHLER : Swapdaten-Pin '9' nicht gefunden!"},
        {"pin list of the package", {1, "badpkg", 6, 0},
         "FEHLER : Die Datenbankstruktur ist beschaedigt!"},
        {"block of no plan", {20, 2, 1, "in", 17, "nowhere", 1, "in", "in", 0},
         "FEHLER : Block 'nowhere' Netzliste fehlt!"},
    };
    // Serves the "bad priority" case, whose entry takes the priority from $pr; "$none" is left out
    // of this list on purpose of the "missing net attribute" case.
    partnames("u1", {2, "$pr", "-1"});
    // A pin list with 7 where the next record or the closing 0 belongs, read through the case that
    // names badpkg as its package.
    store(lib, PK_CLPHYSPINS, "badpkg", {1, "1", 7, 0});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Stored in the design file under the same name every time, so each case replaces the
        // entry of the one before.
        store(des, PK_CLLOGLIB, "odd", c.entry);
        plan("p", ppart("u1", "odd", {}));
        EXPECT_EQ(pack(), -1);
        EXPECT_TRUE(said(c.line)) << out();
    }
}

TEST_F(Lib, TagsCarryAttributesWithinAPlan)
{
    // t1 tags part r5 (kind 1) and r5's pin 2 (kind 2) with its pin 1; t2
    // tags the net sig (kind 3). Tags of parts packed later do nothing.
    partnames("t1", {2, "$col", "red", 4, 1, "1", "r5", "", 4, 2, "1", "r5", "2"});
    partnames("t2", {2, "$cls", "fast", 4, 3, "", "sig", ""});
    partnames("t3", {2, "$late", "1", 4, 3, "", "sig", ""});
    // The record of t1 is spelled out because ppart closes every pin with 0 and cannot give one an
    // attribute. Here pin 1 is on no net (-1) and carries $pa, which both tags of t1 pass on since
    // they name that pin.
    plan("p", pnet("sig", 1) +
                  Vals{2, "t1", "res", 1, 0, "1", -1, 4, "$pa", "pv", 0} +
                  ppart("t2", "res", {}) + ppart("r5", "res", {{"1", 1}}) +
                  ppart("t3", "res", {}));
    ASSERT_EQ(pack(), 0) << out();
    const con_part *r5 = cpart("r5");
    EXPECT_EQ(attr(r5->attrs, "$col"), "red");
    EXPECT_EQ(attr(r5->attrs, "$pa"), "pv");
    EXPECT_EQ(attr(r5->pins[1].attrs, "$pa"), "pv");
    // The second tag names pin 2 of r5, so pin 1 stays without the attribute.
    EXPECT_EQ(attr(r5->pins[0].attrs, "$pa"), "none");
    const con_tree *sig = net("sig");
    ASSERT_NE(sig, nullptr);
    std::string na;
    for (int i = 0; i < sig->nattrs; i++)
        na += std::string(sig->attrs[i].netattr) + "=" + sig->attrs[i].value + "(" +
              sig->attrs[i].origin->name + ") ";
    // Both t2 and t3 have $kind=r from the entry res; the net keeps one record of it, with t3 as
    // origin. $late shows that a net tag also works from a part listed after r5.
    EXPECT_EQ(na, "$kind=r(t3) $cls=fast(t2) $late=1(t3) ");
}

// The part's own value "c" wins over "r" from the library entry, and the conflict is only a
// warning: the run still returns 0.
TEST_F(Lib, DifferentValuesOfOneAttributeWarn)
{
    partnames("r1", {2, "$kind", "c"});
    plan("p", ppart("r1", "res", {}));
    ASSERT_EQ(pack(), 0) << out();
    EXPECT_TRUE(said("WARNUNG: Bauteil 'r1' versch. Werte fuer '$kind'('c'<>'r')!")) << out();
    EXPECT_EQ(attr(cpart("r1")->attrs, "$kind"), "c");
}

} // namespace
