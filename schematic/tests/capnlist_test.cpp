// Plan netlists and part name lists written with every store of a plan:
// their records for the cases that matter, the store that fails before it
// writes anything, the lists applied at a load, and the names of merged
// parts.
#include "schematic/tests/capfile.h"

#include <functional>

#include "schematic/capattr.h"
#include "schematic/capcon.h"
#include "schematic/capnet.h"
#include "schematic/capnlist.h"
#include "schematic/cappname.h"
#include "testsupport/plangen/plangen.h"
#include "schematic/tests/elemdump.h"

namespace {

struct NlTest : CapFileTest {
    // A new plan of the file with the library macros in memory.
    void newplan(const char *name)
    {
        ASSERT_GE(c_newelem(file.c_str(), DDB_CL_PLAN, name, 20000, 20000), 0);
    }
    int save(const char *name = nullptr)
    {
        return c_saveelem(file.c_str(), name ? name : planname, 0, 0, 0);
    }
    std::string net() { return dump(file, DDB_CL_PLANNET, planname); }
};

// A bus at y with a label at its left end, a tap "tap" at x 200 and a wire
// from the tap's stub down to the pin of a part at (200, y + 300).
void busplan(int y, const char *label, const char *tap, const char *part)
{
    int s1 = cl_symbol("s1", {{"1", 0, 0, 0}});
    cl_wire(0, y, 500, y);
    cl_place(cl_label(), label, 0, y);
    cap_figure_node *line = ci_findcone(0, y);
    ASSERT_NE(line, nullptr);
    ci_linkmod(line->poolidx, ci_newbustap(cl_tap(), tap, 0, 200, 0, 0, 0));
    cl_wire(200, y + CL_STUB, 200, y + 300);
    cl_place(s1, part, 200, y + 300);
}

TEST_F(NlTest, NetlistRecords)
{
    const std::string l37(37, 'L');
    const struct {
        const char *what;
        std::function<void()> build;
        std::string expect;
    } cases[] = {
        {"automatic names only, each its own number",
         [] {
             int s2 = cl_symbol("s2", {{"1", 0, 0, 0}, {"2", 100, 0, 0}});
             cl_place(s2, "u1", 0, 0);
             cl_place(s2, "u2", 300, 0);
             cl_wire(100, 0, 300, 0);
         },
         "3 1 '@10000' 3 0 1 '@10001' 4 0 1 '@10002' 5 0 2 'u1' 's2' 2 0 '1' 5 0 '2' 3 0 2 'u2' "
         "'s2' 2 0 '1' 3 0 '2' 4 0 0"},
        {"bus member", [] { busplan(0, "DATA", "D0", "x1"); },
         "3 1 '@10000' 3 0 1 'DATA' 2 0 1 'DATA.D0' 3 0 2 'x1' 's1' 1 0 '1' 3 0 0"},
        {"bus labelled twice",
         [] {
             busplan(0, "DATA", "D0", "x1");
             cl_place(cl_label(), "DB", 500, 0);
         },
         "3 1 '@10000' 3 0 1 'DATA' 2 0 1 'DB' 2 0 1 'DATA.D0' 3 0 1 'DB.D0' 3 0 2 'x1' 's1' 1 0 "
         "'1' 3 0 0"},
        {"composed name of 40 characters",
         [&] { busplan(0, l37.c_str(), "D0", "x1"); },
         "3 1 '@10000' 3 0 1 '" + l37 + "' 2 0 1 '" + l37 + ".D0' 3 0 2 'x1' 's1' 1 0 '1' 3 0 0"},
        {"virtual tag symbol",
         [] {
             int vt = cl_symbol("vt", {{"S", 0, 0, CAP_TAG_SYMBOL}}, CAP_TAGSYM_VIRTUAL);
             cl_place(vt, "t1", 0, 0);
         },
         "3 1 '@10000' 1 0 5 't1' 0"},
        {"symbol without pins",
         [] { cl_place(cl_symbol("np", {}), "z1", 0, 0); }, "3 2 'z1' 'np' 0 0 0"},
        {"sub-block",
         [] {
             cp.baseblock = 0;
             strcpy(cp.blockname, "blk");
             cl_place(cl_symbol("np", {}), "z1", 0, 0);
         },
         "3 4 'blk' 0 2 'z1' 'np' 0 0 0"},
        {"pin count is the pins written",
         [] {
             // Pin "2" shows only under childsel 1; the placement has 0.
             int s = cl_symbol("sel", {{"1", 0, 0, 0}, {"2", 100, 0, 0}});
             for (int i = pooll[s]->next; i >= 0; i = pooll[i]->next)
                 if (strcmp(static_cast<cap_nref *>(pooll[i]->data)->name, "2") == 0)
                     static_cast<cap_nref *>(pooll[i]->data)->selector = 1;
             cl_place(s, "w1", 0, 0);
         },
         "3 1 '@10000' 1 0 2 'w1' 'sel' 1 0 '1' 1 0 0"},
    };
    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = "p" + std::to_string(k++);
        newplan(name.c_str());
        c.build();
        ASSERT_EQ(save(), 0);
        EXPECT_EQ(net(), c.expect);
    }
}

TEST_F(NlTest, AComposedNameOver40CharactersChangesNothingStored)
{
    newplan("p");
    busplan(0, "DATA", "D0", "x1");
    ASSERT_EQ(save(), 0);
    std::vector<unsigned char> plan = cf_elembytes(file, DDB_CL_PLAN, "p");
    std::vector<unsigned char> nl = cf_elembytes(file, DDB_CL_PLANNET, "p");
    std::vector<unsigned char> pn = cf_elembytes(file, DDB_CL_PARTNAMES, "x1");
    ASSERT_FALSE(nl.empty());
    ASSERT_FALSE(pn.empty());
    // A second label of 38 characters on the bus: "<38>.D0" has 41.
    cl_place(cl_label(), std::string(38, 'L').c_str(), 500, 0);
    cl_place(cl_symbol("s1", {}), "x2", 2000, 2000);
    EXPECT_EQ(save(), -1);
    EXPECT_EQ(d_errstat, DDB_EINVAL);
    EXPECT_EQ(cf_elembytes(file, DDB_CL_PLAN, "p"), plan);
    EXPECT_EQ(cf_elembytes(file, DDB_CL_PLANNET, "p"), nl);
    EXPECT_EQ(cf_elembytes(file, DDB_CL_PARTNAMES, "x1"), pn);
    EXPECT_EQ(dump(file, DDB_CL_PARTNAMES, "x2"), "-");
    EXPECT_EQ(unsavedplan, 1);
}

// The library of the file and the symbol "tg": pin "1", symbol tag pin "S",
// pin tag pin "P", name pattern "q?".
void tglib(const std::string &file)
{
    cf_writelib(file);
    ASSERT_GE(c_newelem(file.c_str(), DDB_CL_SYMBOL, "tg", 400, 400), 0);
    int pin = c_loadmacro(file.c_str(), DDB_CL_MARKER, "pin", 0);
    ASSERT_GE(pin, 0);
    cf_place(ci_newnref(pin, "1", 0, 0, 0, 0, 0, 0, 0));
    cf_place(ci_newnref(pin, "S", 0, 40 * CL_D, 0, 0, 0, CAP_TAG_SYMBOL, 0));
    cf_place(ci_newnref(pin, "P", 0, 80 * CL_D, 0, 0, 0, CAP_TAG_PIN, 0));
    cf_place(ci_newnpat("q?"));
    ASSERT_EQ(c_saveelem(file.c_str(), "tg", 0, 0, 0), 0);
}

// A plan stream with named placements (name, symbol) at 100 apart.
std::vector<CfVal> rawplan(std::vector<std::pair<const char *, const char *>> parts)
{
    std::vector<CfVal> v = {0.0, 0.0, 8000.0, 8000.0, 0.0, 0.0};
    int k = 0;
    for (auto &p : parts) {
        std::vector<CfVal> r = {3, p.first, 0, 1000.0 + 400 * k++, 1000.0, 0.0, 0, 0, 0,
                                CfRef{DDB_CL_SYMBOL, p.second}};
        v.insert(v.end(), r.begin(), r.end());
    }
    v.push_back(0);
    return v;
}

cap_figure_node *part(const char *name)
{
    cap_figure_node *n = nullptr;
    return c_nrefsearch(name, &n) == 1 ? n : nullptr;
}

std::vector<std::string> partnames()
{
    std::vector<std::string> v;
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (pooll[n->poolidx]->type == CAP_PT_NREF)
            v.push_back(static_cast<cap_nref *>(pooll[n->poolidx]->data)->name);
    return v;
}

TEST_F(NlTest, PartNameListsAreWrittenAndApplied)
{
    tglib(file);
    newplan("a");
    // A library element is held by nothing until placed: each is placed
    // before the next is loaded.
    int s2 = c_loadmacro(file.c_str(), DDB_CL_SYMBOL, "s2", 0);
    cl_place(s2, "u1", 0, 0);
    int u2 = cl_place(s2, "u2", 400, 0)->poolidx;
    cap_figure_node *q1 = cl_place(c_loadmacro(file.c_str(), DDB_CL_SYMBOL, "tg", 0), "q1", 800, 0);
    ci_linkmod(u2, ci_newattrval(fcattrdef("$val"), "10k"));
    ci_linkmod(u2, ci_newattrval(c_findpinref(u2, "1"), "A1"));
    int t = ci_newtaglink(CAP_TAG_PIN, "u2", "1", q1);
    pooll[t]->ref = c_findpinref(q1->poolidx, "P");
    ci_poolref(pooll[t]->ref);
    ci_linkmod(q1->poolidx, t);
    ASSERT_EQ(save(), 0);
    EXPECT_EQ(dump(file, DDB_CL_PARTNAMES, "u1"), "1 'a' 0");
    EXPECT_EQ(dump(file, DDB_CL_PARTNAMES, "u2"), "1 'a' 2 '$val' '10k' 3 '1' '$' 'A1' 0");
    EXPECT_EQ(dump(file, DDB_CL_PARTNAMES, "q1"), "1 'a' 4 2 'P' 'u2' '1' 0");
    std::vector<unsigned char> u2bytes = cf_elembytes(file, DDB_CL_PARTNAMES, "u2");

    // A load applies them; a store writes them back unchanged.
    ASSERT_EQ(c_loadelem(file.c_str(), DDB_CL_PLAN, "a", 0, 0, 0, 0, 0), 0);
    CF_CHECK();
    const char *v = nullptr;
    ASSERT_EQ(c_findsymattr(part("u2")->poolidx, "$val", &v), 0);
    EXPECT_STREQ(v, "10k");
    EXPECT_EQ(c_findsymattr(part("u1")->poolidx, "$val", &v), -1);
    ASSERT_EQ(save(), 0);
    EXPECT_EQ(cf_elembytes(file, DDB_CL_PARTNAMES, "u2"), u2bytes);
    EXPECT_EQ(dump(file, DDB_CL_PARTNAMES, "q1"), "1 'a' 4 2 'P' 'u2' '1' 0");
    // The pin tag gives the pin the net of its destination.
    EXPECT_NE(net().find("2 'q1' 'tg' 3 0 '1' "), std::string::npos) << net();

    // A part without a list loads without attributes; records naming no
    // pin, a marker other than "$" and a tag of another tag pin type are
    // dropped; the rest applies.
    ASSERT_EQ(cf_rawelem(file, DDB_CL_PLAN, "r", rawplan({{"q2", "tg"}, {"u7", "s2"}, {"u8", "s2"}})),
              0);
    ASSERT_EQ(cf_rawelem(file, DDB_CL_PARTNAMES, "u8",
                         {1, "r", 3, "1", "#", "x", 3, "9", "$", "y", 3, "2", "$", "z", 2, "$v",
                          "w", 0}),
              0);
    ASSERT_EQ(cf_rawelem(file, DDB_CL_PARTNAMES, "q2",
                         {1, "r", 4, 1, "P", "u7", "", 4, 7, "S", "u7", "", 4, 1, "S", "u8", "", 0}),
              0);
    ASSERT_EQ(c_loadelem(file.c_str(), DDB_CL_PLAN, "r", 0, 0, 0, 0, 0), 0);
    CF_CHECK();
    EXPECT_EQ(pooll[part("u7")->poolidx]->ref, c_getrefmac(part("u7")->poolidx));
    std::string mods;
    for (int i = pooll[part("u8")->poolidx]->ref; pooll[i]->type != CAP_PT_MACRO;
         i = pooll[i]->next)
        mods += std::string(static_cast<char *>(pooll[i]->data)) + ";";
    EXPECT_EQ(mods, "z;w;");
    int tags = 0;
    for (int i = pooll[part("q2")->poolidx]->ref; pooll[i]->type != CAP_PT_MACRO;
         i = pooll[i]->next)
        tags += pooll[i]->type == CAP_PT_TAGLINK;
    EXPECT_EQ(tags, 1);

    // A list with an unknown code fails the load with status 6.
    ASSERT_EQ(cf_rawelem(file, DDB_CL_PARTNAMES, "u7", {1, "r", 9, 0}), 0);
    EXPECT_EQ(c_loadelem(file.c_str(), DDB_CL_PLAN, "r", 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(d_errstat, DDB_EDAMAGED);
    EXPECT_EQ(planclass, -1);

    // The plan of a part; 0 without a list, status 6 when the first record
    // is not the plan.
    ASSERT_EQ(cf_rawelem(file, DDB_CL_PARTNAMES, "bad", {2, "$v", "w", 0}), 0);
    ddb_handle h = f_open(file.c_str(), 1);
    ASSERT_GE(h, 0);
    char plan[CAP_MAXNAME + 1];
    EXPECT_EQ(c_getpartplan(h, "u1", plan), 1);
    EXPECT_STREQ(plan, "a");
    EXPECT_EQ(c_getpartplan(h, "none", plan), 0);
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
    EXPECT_EQ(c_getpartplan(h, "bad", plan), -1);
    EXPECT_EQ(d_errstat, DDB_EDAMAGED);
    EXPECT_EQ(f_close(h), 0);
}

TEST_F(NlTest, MergedPartsAreRegisteredOrRenamed)
{
    tglib(file);
    newplan("a");
    cl_place(c_loadmacro(file.c_str(), DDB_CL_SYMBOL, "s2", 0), "u1", 0, 0);
    ASSERT_EQ(save(), 0);
    // Another plan holds u1003; q1..q9 are all taken.
    ASSERT_EQ(cf_rawelem(file, DDB_CL_PARTNAMES, "u1003", {1, "zz", 0}), 0);
    for (int i = 1; i <= 9; i++)
        ASSERT_EQ(cf_rawelem(file, DDB_CL_PARTNAMES, ("q" + std::to_string(i)).c_str(),
                             {1, "zz", 0}),
                  0);
    ASSERT_EQ(cf_rawelem(file, DDB_CL_PLAN, "src",
                         rawplan({{"u1", "s2"}, {"u5", "s2"}, {"u6", "s2"}, {"q3", "tg"}})),
              0);
    // u5 has no list; u6 has one of the plan merged from.
    ASSERT_EQ(cf_rawelem(file, DDB_CL_PARTNAMES, "u6", {1, "src", 2, "$v", "kept", 0}), 0);
    newplan("b");
    ASSERT_EQ(c_loadelem(file.c_str(), DDB_CL_PLAN, "src", 1, 0, 0, 0, 0), 0);
    CF_CHECK();
    EXPECT_EQ(partnames(), std::vector<std::string>({"#", "u1004", "u1005", "u5"}));
    EXPECT_EQ(dump(file, DDB_CL_PARTNAMES, "u1"), "1 'a' 0");
    EXPECT_EQ(dump(file, DDB_CL_PARTNAMES, "u1004"), "1 'b' 0");
    EXPECT_EQ(dump(file, DDB_CL_PARTNAMES, "u1005"), "1 'b' 2 '$v' 'kept' 0");
    EXPECT_EQ(dump(file, DDB_CL_PARTNAMES, "u5"), "1 'b' 0");
    EXPECT_EQ(dump(file, DDB_CL_PARTNAMES, "u6"), "1 'src' 2 '$v' 'kept' 0");
    EXPECT_EQ(dump(file, DDB_CL_PARTNAMES, "#"), "-");
    // The part named "#" keeps its part record and gets no list.
    ASSERT_EQ(save(), 0);
    EXPECT_EQ(dump(file, DDB_CL_PARTNAMES, "#"), "-");
    EXPECT_NE(net().find("2 '#' 'tg' 3 0 "), std::string::npos) << net();
}

// The golden dump of a generated sub-block plan with labels, buses with
// taps and tags of every mode: its plan netlist and every part name list.
// KVB_GOLDEN_WRITE=1 writes the file afresh.
TEST_F(NlTest, GeneratedPlanMatchesItsGoldenDump)
{
    pg_params p;
    pg_defaults(&p);
    p.symbols = 12;
    p.subblock = 1;
    ASSERT_EQ(pg_writefile(&p, file.c_str(), nullptr), 0) << pg_errstat;
    std::string got = "901 plan: " + dump(file, DDB_CL_PLANNET, "plan") + "\n";
    ddb_handle h = f_open(file.c_str(), 0);
    ASSERT_GE(h, 0);
    std::vector<std::string> names;
    for (int r = f_first(h, DDB_CL_PARTNAMES); r == 0; r = f_next(h)) {
        names.push_back(f_curkey);
        f_end(h);
    }
    f_close(h);
    for (const std::string &n : names)
        got += "850 " + n + ": " + dump(file, DDB_CL_PARTNAMES, n.c_str()) + "\n";
    std::string path = std::string(KVB_TEST_SOURCE_DIR) + "/golden/plannet.dump";
    const char *w = getenv("KVB_GOLDEN_WRITE");
    if (w && *w == '1') {
        FILE *f = fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(got.c_str(), f);
        fclose(f);
    }
    std::string want;
    FILE *f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr) << path;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        want.append(buf, n);
    fclose(f);
    EXPECT_EQ(got, want);
}

} // namespace
