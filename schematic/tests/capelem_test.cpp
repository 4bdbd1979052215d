// Element format: every record stored, loaded and stored again to the same
// bytes; damaged streams; the older form of the named placement; where
// rule records attach; group stores and the build-connections record;
// merging with renames and quarter turns; a failed merge that leaves the
// element as it was; missing library elements and fonts; rings of library
// elements.
#include "schematic/tests/capfile.h"

#include <math.h>

#include "layout/rules/rulesys_int.h"
#include "schematic/capattr.h"
#include "schematic/capnet.h"
#include "schematic/caprule.h"

namespace {

// Checks how schematic elements are stored, loaded and merged, against a library file that
// cf_writelib fills at the start of each test. Elements come either from editing calls followed by
// c_saveelem or, where a stream has to be old, damaged or known value by value, from lists that
// head() and cat() build and cf_rawelem writes. c_loadelem and c_loadmacro read them back, and the
// tests then inspect global state such as figlist, pooll, planclass, unsavedplan and d_errstat. A
// plain load replaces the current element, so figures have to be looked up again after it.
// findnref(), rules() and figsig() turn that state into values that can be compared.
struct ElemTest : CapFileTest {
};

// A macro and not a function, because ASSERT_EQ leaves just the function it stands in: expanded
// here, a failure ends the test itself.
#define ASREAD() \
    ASSERT_EQ(ci_checkmodel(CAP_CHK_ASREAD, nullptr, 0), 0) << ci_checkmsg

// The six values in front of the records of each raw element. They are written as doubles on
// purpose, since the tests keep 0 and 0.0 apart in their value lists.
std::vector<CfVal> head()
{
    return {0.0, 0.0, 4000.0, 4000.0, 0.0, 0.0};
}

// Takes a by value, so the caller's list stays as it is and calls can be nested; to extend a list,
// the result has to be assigned back.
std::vector<CfVal> cat(std::vector<CfVal> a, const std::vector<CfVal> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Returns the first match in list order, or null. The pool type is tested before the cast because
// data points to a different structure for each type.
cap_figure_node *findnref(const char *name)
{
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (pooll[n->poolidx]->type == CAP_PT_NREF &&
            strcmp(static_cast<cap_nref *>(pooll[n->poolidx]->data)->name, name) == 0)
            return n;
    return nullptr;
}

// The names are copied into strings before the array is freed. An object without rules gives an
// empty list, and clearing rl_errstat keeps a failed query from showing up in later checks.
std::vector<std::string> rules(int objclass, int id)
{
    const char **names = nullptr;
    int n = 0;
    std::vector<std::string> v;
    if (rl_getobjrules(objclass, id, &names, &n) == 0)
        for (int i = 0; i < n; i++)
            v.push_back(names[i]);
    m_free(names);
    rl_errstat = 0;
    return v;
}

// The figure list as a list of pool types and names, for comparing states.
std::string figsig()
{
    std::string s;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        s += std::to_string(pooll[n->poolidx]->type);
        if (pooll[n->poolidx]->type == CAP_PT_NREF)
            s += static_cast<cap_nref *>(pooll[n->poolidx]->data)->name;
        // Lines add their direction, coordinate and segments, so a line that was split or
        // lengthened changes the signature: a vertical line at 1000 from 500 to 1000 adds
        // "V1000:500-1000" after its type number. Flags and the positions of placements are not
        // part of it.
        if (pooll[n->poolidx]->type == CAP_PT_CON) {
            const cap_connection *c = static_cast<cap_connection *>(pooll[n->poolidx]->data);
            s += (c->vertical ? "V" : "H") + std::to_string(c->coord);
            for (int i = 0; i < c->sn; i++)
                s += ":" + std::to_string(c->seg[i].from) + "-" + std::to_string(c->seg[i].to);
        }
        s += " ";
    }
    return s;
}

// Builds an element with many kinds of record, stores it, loads it over itself, stores it into a
// second file and compares the bytes. Equal bytes show that nothing was lost or reordered on the
// way; the checks in between show that the values also reached the right structures.
TEST_F(ElemTest, EveryRecordIsStoredLoadedAndStoredToTheSameBytes)
{
    cf_writelib(file);
    ASSERT_GE(c_newelem(file.c_str(), DDB_CL_PLAN, "plan", 8000, 6000), 0);
    // A loaded macro is held by nothing until it is placed: each is placed
    // before the next load purges the pool.
    int s2 = c_loadmacro(file.c_str(), DDB_CL_SYMBOL, "s2", 0);
    ASSERT_GE(s2, 0);
    cap_figure_node *u1 = cl_place(s2, "u1", 1000, 1000);
    // The transform hangs on the pool item of u1, not on the figure node; after loading, it is
    // expected again as the first entry of the item's ref chain.
    ci_linkmod(u1->poolidx, ci_newtrans(5, 6, 0.5f, 2, 1, 3));
    u1->flags |= CAP_FL_FIXED;
    cf_place(ci_newuref(s2, 3000.5f, 1000.25f, static_cast<float>(M_PI / 2), 1, 2, 1));
    int pin = c_loadmacro(file.c_str(), DDB_CL_MARKER, "pin", 0);
    ASSERT_GE(pin, 0);
    cf_place(ci_newiref(pin, 0));
    const lay_poly_point sq[4] = {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}};
    cf_place(ci_newpoly(3, CAP_POLY_AREA, sq, 4));
    cf_place(ci_newtext("hello", 10, 20, 0.25f, 1.5f, 2, 1, 3, -1));
    cf_place(ci_newnpat("x????"));
    cl_wire(1100, 1000, 1100, 500);
    cap_figure_node *bus = cl_wire(0, 2000, 800, 2000);
    int tap = c_loadmacro(file.c_str(), DDB_CL_LABEL, "tap", 0);
    ASSERT_GE(tap, 0);
    ci_linkmod(bus->poolidx, ci_newbustap(tap, "d0", 0, 300, 0, 0, 0));
    // Starts at the x of the tap, 300, and one stub length off the bus at y 2000, where the tap's
    // connection ends. This contact is what gives the wire the net d0 further down.
    cl_wire(300, 2000 + CL_STUB, 300, 2400);
    const char *er[] = {"erule"};
    const char *ir[] = {"irule", "jrule"};
    ASSERT_EQ(rl_regobject(RL_OBJELEM, 0, er, 1, nullptr, nullptr), 0);
    // The object id is -1 and the address of u1->ruleid goes along for the callback, in contrast
    // to the element's own rules, which are registered under id 0.
    ASSERT_EQ(rl_regobject(RL_OBJFIGURE, -1, ir, 2, c_ruleattrfunc, &u1->ruleid), 0);
    cp.baseblock = 0;
    strcpy(cp.blockname, "blk");
    ASSERT_EQ(c_setupflist(), 1);
    ASSERT_EQ(c_saveelem(file.c_str(), "plan", 0, 0, 0), 0);
    EXPECT_EQ(unsavedplan, 0);
    // Taken before the element is loaded again, as the reference for the final comparison.
    std::vector<unsigned char> first = cf_elembytes(file, DDB_CL_PLAN, "plan");
    ASSERT_FALSE(first.empty());

    ASSERT_EQ(c_loadelem(file.c_str(), DDB_CL_PLAN, "plan", 0, 0, 0, 0, 0), 0) << d_errstat;
    ASREAD();
    EXPECT_EQ(unsavedplan, 0);
    SCOPED_TRACE(figsig());
    EXPECT_EQ(cp.baseblock, 0);
    EXPECT_STREQ(cp.blockname, "blk");
    EXPECT_EQ(rules(RL_OBJELEM, 0), std::vector<std::string>({"erule"}));
    // u1 and bus point to figures of the element that was just replaced, so the placement is
    // searched by name.
    cap_figure_node *n = findnref("u1");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->flags & CAP_FL_FIXED, CAP_FL_FIXED);
    EXPECT_EQ(rules(-1, n->ruleid), std::vector<std::string>({"irule", "jrule"}));
    EXPECT_EQ(pooll[pooll[n->poolidx]->ref]->type, CAP_PT_TRANS);
    // The tap's wire carries the member net d0 of the bus.
    int members = 0;
    // Each comparison adds 0 or 1. The busid test leaves out a net that happens to be called d0
    // without belonging to a bus.
    for (int i = 0; i < netcnt; i++)
        members += netlist[i]->busid >= 0 && strcmp(netlist[i]->name, "d0") == 0;
    EXPECT_EQ(members, 1);
    // A second file, so that the bytes compared can come from nothing but this store.
    std::string other = dir.file("q.ddb");
    ASSERT_EQ(c_saveelem(other.c_str(), "plan", 0, 0, 0), 0);
    EXPECT_EQ(cf_elembytes(other, DDB_CL_PLAN, "plan"), first);
}

// Each row is a whole record list with one defect. A failed plain load has to leave no element at
// all, not the part read before the defect.
TEST_F(ElemTest, DamagedStreamsAreRefused)
{
    cf_writelib(file);
    // Three points, each an int followed by two doubles, for the polygon of the first row.
    const std::vector<CfVal> tri = {0, 0.0, 0.0, 0, 10.0, 0.0, 0, 0.0, 10.0};
    const struct {
        const char *what;
        // A line record reads 18, segment count, coordinate, vertical flag, then from, to and bus
        // flag for each segment. The rows show the rules for lines: at least one segment, each of
        // positive length, in ascending order, and one record for each line, so 0-10 and 20-30 at
        // x 5 are refused as two records although they do not overlap. A transform or tap comes
        // before the item it belongs to, which must be of a fitting type.
        std::vector<CfVal> recs;
        // The last row stops inside a text record and has no closing 0, so its status is the end
        // of the data and not that of a wrong record.
        int status;
    } cases[] = {
        {"transform before a polygon",
         cat(cat({5, 0, 1.0, 2.0, 0.0, 1.0, 0, 16, 3, 0, 1}, tri), {0}), 6},
        {"polygon without points", {16, 0, 0, 1, 0}, 6},
        {"line without segments", {18, 0, 5, 1, 0}, 6},
        {"descending segments", {18, 2, 0, 1, 10, 20, 0, 5, 8, 0, 0}, 6},
        {"empty segment", {18, 1, 0, 1, 10, 10, 0, 0}, 6},
        {"two lines at x 5", {18, 1, 5, 1, 0, 10, 0, 18, 1, 5, 1, 20, 30, 0, 0}, 6},
        {"unknown code", {77, 0}, 6},
        {"fixed element record", {32 + 64, "standard", 0}, 6},
        {"transform at the end", {5, 0, 1.0, 2.0, 0.0, 1.0, 0, 0}, 6},
        {"tap before a text", {19, "d", 0.0, 0, 0, 0, 0, CfRef{803, "tap"}, 17, "t", 0.0, 0.0,
                              0.0, 1.0, 0, 0, 0}, 6},
        {"reference to a layout", {2, 0.0, 0.0, 0.0, 0, 0, 0, CfRef{100, "x"}, 0}, 6},
        {"truncated", {17, "t", 1.0}, DDB_EEND},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Writes the same name again for each row, so each load sees the stream of its own row.
        ASSERT_EQ(cf_rawelem(file, DDB_CL_PLAN, "bad", cat(head(), c.recs)), 0);
        EXPECT_EQ(c_loadelem(file.c_str(), DDB_CL_PLAN, "bad", 0, 0, 0, 0, 0), -1);
        EXPECT_EQ(d_errstat, c.status);
        EXPECT_EQ(planclass, -1);
        EXPECT_EQ(figlist, nullptr);
        CF_CHECK();
    }
}

// The two records differ in the int after the name: u1 goes straight on with the double 110.0, u2
// has a 2 before its 330.0. Both forms have to load from one stream.
TEST_F(ElemTest, ANamedPlacementOfOlderStreamsHasNoTagPinType)
{
    cf_writelib(file);
    ASSERT_EQ(cf_rawelem(file, DDB_CL_PLAN, "old",
                         cat(head(), {3, "u1", 110.0, 220.0, 0.0, 0, 0, 0, CfRef{801, "s2"},
                                      3, "u2", 2, 330.0, 440.0, 0.0, 0, 0, 0, CfRef{801, "s2"},
                                      0})),
              0);
    ASSERT_EQ(c_loadelem(file.c_str(), DDB_CL_PLAN, "old", 0, 0, 0, 0, 0), 0);
    ASREAD();
    const cap_nref *u1 = static_cast<cap_nref *>(pooll[findnref("u1")->poolidx]->data);
    const cap_nref *u2 = static_cast<cap_nref *>(pooll[findnref("u2")->poolidx]->data);
    EXPECT_EQ(u1->tagptyp, 0);
    // The coordinates show that the fields after the absent value have not shifted: had 110.0 been
    // consumed as the pin type, x would be 220.
    EXPECT_EQ(u1->x, 110.0f);
    EXPECT_EQ(u1->y, 220.0f);
    EXPECT_EQ(u2->tagptyp, 2);
    EXPECT_EQ(u2->x, 330.0f);
}

// The position of a rule record decides what it belongs to. Records named "lost" stand where they
// must attach to nothing, so their absence from the lists and from the object count is the actual
// check.
TEST_F(ElemTest, RuleRecordsAttachToTheElementOrTheItemBefore)
{
    cf_writelib(file);
    // A rule record: the code 31, the number of names, then the names, here one.
    auto rule = [](const char *n) { return std::vector<CfVal>{31, 1, n}; };
    std::vector<CfVal> text = {17, "t", 1.0, 2.0, 0.0, 1.0, 0, 0};
    std::vector<CfVal> recs = rule("relem");
    // A rule after any of these element records no longer counts as a rule of the element. The
    // first entry spells out its type because the compiler deduces the element type of the list
    // from it.
    for (std::vector<CfVal> el : {std::vector<CfVal>{32, "standard"}, {33, "b", 1}, {46}}) {
        recs = cat(recs, el);
        recs = cat(recs, rule("lost"));
    }
    recs = cat(cat(recs, text), rule("ritem"));
    // A second rule record directly after "ritem" is dropped too; the text keeps the names of the
    // first.
    recs = cat(cat(recs, rule("lost")), {0});
    ASSERT_EQ(cf_rawelem(file, DDB_CL_PLAN, "r", cat(head(), recs)), 0);
    ASSERT_EQ(c_loadelem(file.c_str(), DDB_CL_PLAN, "r", 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(rules(RL_OBJELEM, 0), std::vector<std::string>({"relem"}));
    ASSERT_NE(figlist, nullptr);
    EXPECT_EQ(rules(-1, figlist->ruleid), std::vector<std::string>({"ritem"}));
    // One object for the element and one for the text; a "lost" rule that had been attached to
    // some other object would raise the count.
    EXPECT_EQ(objtab.ptrn, 2);
    // The same in a symbol, after its tag symbol mode; a library element's
    // rules belong to its macro slot.
    recs = cat(cat(cat(rule("selem"), {34, 1}), rule("lost")), {0});
    ASSERT_EQ(cf_rawelem(file, DDB_CL_SYMBOL, "rs", cat(head(), recs)), 0);
    int m = c_loadmacro(file.c_str(), DDB_CL_SYMBOL, "rs", 0);
    ASSERT_GE(m, 0);
    EXPECT_EQ(rules(CAP_RO_POOL, m), std::vector<std::string>({"selem"}));
    EXPECT_EQ(static_cast<cap_macro *>(pooll[m]->data)->tagsym, 1);
    EXPECT_EQ(objtab.ptrn, 3);
    // Nothing places the symbol, so the purge removes its macro and with it the rule object: the
    // count falls from 3 to 2.
    c_purgepool();
    EXPECT_EQ(objtab.ptrn, 2);
}

// Stores the marked part of a plan as an element of its own, then loads it twice over in effect:
// the first load rebuilds the lines and rewrites the element, and a later full store must match
// what was rewritten.
TEST_F(ElemTest, GroupStores)
{
    cf_writelib(file);
    ASSERT_GE(c_newelem(file.c_str(), DDB_CL_PLAN, "plan", 8000, 6000), 0);
    int s2 = c_loadmacro(file.c_str(), DDB_CL_SYMBOL, "s2", 0);
    cap_figure_node *u1 = cl_place(s2, "u1", 1000, 1000);
    cl_wire(1000, 1000, 1000, 500);
    cl_wire(1000, 700, 800, 700);     // a junction splits the vertical wire
    ASSERT_EQ(c_setupflist(), 1);
    // Nothing in the group: nothing stored.
    EXPECT_EQ(c_saveelem(file.c_str(), "grp", 1, 0, 0), 0);
    EXPECT_EQ(c_existselem(file.c_str(), DDB_CL_PLAN, "grp"), 0);
    u1->flags |= CAP_FL_GROUP;
    // Looked up after the last cl_wire, since inserting a wire replaces the elements of the lines
    // it changes. The vertical line is now 500-700 and 700-1000.
    cap_figure_node *v = ci_findcone(1, 1000);
    cap_connection *c = static_cast<cap_connection *>(pooll[v->poolidx]->data);
    ASSERT_EQ(c->sn, 2);
    // Lines carry the group mark on each segment, unlike placements, which have it in the node's
    // flags. The wire at y 700 stays unmarked and must therefore be absent after loading.
    c->seg[0].attrib |= CAP_SEG_GROUP;
    c->seg[1].attrib |= CAP_SEG_GROUP;
    // Not over the element itself.
    EXPECT_EQ(c_saveelem(file.c_str(), "plan", 1, 0, 0), -1);
    EXPECT_EQ(d_errstat, DDB_EEXISTS);
    // The last two arguments become the origin of the stored group and are read back below as
    // cp.nx and cp.ny.
    ASSERT_EQ(c_saveelem(file.c_str(), "grp", 1, 100.0, 200.0), 0);
    // Loaded whole, the group's lines go through the connection store (the
    // two segments are one wire without the junction) and the element is
    // stored again at once, without the build record.
    std::vector<unsigned char> grp = cf_elembytes(file, DDB_CL_PLAN, "grp");
    ASSERT_EQ(c_loadelem(file.c_str(), DDB_CL_PLAN, "grp", 0, 0, 0, 0, 0), 0);
    CF_CHECK();
    EXPECT_EQ(cp.nx, 100.0);
    EXPECT_EQ(cp.ny, 200.0);
    v = ci_findcone(1, 1000);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(static_cast<cap_connection *>(pooll[v->poolidx]->data)->sn, 1);
    EXPECT_EQ(ci_findcone(0, 700), nullptr);
    EXPECT_EQ(unsavedplan, 0);
    std::vector<unsigned char> again = cf_elembytes(file, DDB_CL_PLAN, "grp");
    // Loading has already written the file, which is why grp had to be read before the load.
    EXPECT_NE(again, grp);
    ASSERT_EQ(c_saveelem(dir.file("q.ddb").c_str(), "grp", 0, 0, 0), 0);
    EXPECT_EQ(cf_elembytes(dir.file("q.ddb"), DDB_CL_PLAN, "grp"), again);
}

// A clash of names is settled by the class of the element: in a symbol the merged pin becomes "#",
// in a plan it gets a fresh name. Names without a clash are kept.
TEST_F(ElemTest, MergedNamesThatExistBecomeHashesInASymbol)
{
    cf_writelib(file);
    ASSERT_GE(c_newelem(file.c_str(), DDB_CL_SYMBOL, "part", 400, 400), 0);
    int pin = c_loadmacro(file.c_str(), DDB_CL_MARKER, "pin", 0);
    cf_place(ci_newnref(pin, "1", 0, 0, 0, 0, 0, 0, 0));
    cf_place(ci_newnref(pin, "9", 50, 0, 0, 0, 0, 0, 0));
    ASSERT_EQ(c_saveelem(file.c_str(), "part", 0, 0, 0), 0);
    ASSERT_GE(c_newelem(file.c_str(), DDB_CL_SYMBOL, "host", 400, 400), 0);
    // The pin macro is loaded again for the new element; the slot number from the previous one is
    // not carried over.
    pin = c_loadmacro(file.c_str(), DDB_CL_MARKER, "pin", 0);
    cf_place(ci_newnref(pin, "1", 0, 0, 0, 0, 0, 0, 0));
    ASSERT_EQ(c_loadelem(file.c_str(), DDB_CL_SYMBOL, "part", 1, 200, 0, 0, CAP_FL_GROUP), 0);
    CF_CHECK();
    std::vector<std::string> names;
    // The "g" shows which figures got the flag passed to the merge: both merged pins, but not the
    // host's own "1". The cast needs no type test because this symbol holds nothing but named
    // placements.
    for (cap_figure_node *n = figlist; n; n = n->next)
        names.push_back(static_cast<cap_nref *>(pooll[n->poolidx]->data)->name +
                        std::string(n->flags & CAP_FL_GROUP ? "g" : ""));
    EXPECT_EQ(names, std::vector<std::string>({"#g", "1", "9g"}));
    // Into a plan the name is marked to be resolved, and the merge gives
    // it a new one from the symbol's pattern.
    ASSERT_GE(c_newelem(file.c_str(), DDB_CL_PLAN, "a", 8000, 6000), 0);
    cl_place(c_loadmacro(file.c_str(), DDB_CL_SYMBOL, "s2", 0), "u1", 0, 0);
    ASSERT_EQ(c_saveelem(file.c_str(), "a", 0, 0, 0), 0);
    // Merges the stored plan into itself, moved by 1000, so that its u1 is certain to meet an
    // existing u1.
    ASSERT_EQ(c_loadelem(file.c_str(), DDB_CL_PLAN, "a", 1, 1000, 0, 0, 0), 0);
    names.clear();
    for (cap_figure_node *n = figlist; n; n = n->next) {
        const cap_nref *r = static_cast<cap_nref *>(pooll[n->poolidx]->data);
        EXPECT_EQ(r->mirror & CAP_RENAME, 0);
        names.push_back(r->name);
    }
    EXPECT_EQ(names, std::vector<std::string>({"u1", "u1000"}));
    // A merge into another class is refused.
    EXPECT_EQ(c_loadelem(file.c_str(), DDB_CL_SYMBOL, "part", 1, 0, 0, 0, 0), -1);
    EXPECT_EQ(d_errstat, DDB_EINVAL);
}

// Merges one element at (1000, 1000) under five angles. Lines can lie just horizontally or
// vertically, so an angle that is no multiple of a quarter turn is dropped for the whole merge,
// while the shift still applies.
TEST_F(ElemTest, MergesTurnByQuarterTurnsOnly)
{
    cf_writelib(file);
    // The element: a horizontal wire 0..100 at y 0 with a tap at 20, a
    // text at (10, 0), its origin at (0, 0).
    ASSERT_EQ(cf_rawelem(file, DDB_CL_PLAN, "m",
                         cat(head(), {19, "d", 0.0, 20, 0, 0, 0, CfRef{803, "tap"}, 18, 1, 0, 0,
                                      0, 100, 1, 17, "t", 10 * CL_D, 0.0, 0.0, 1.0, 0, 0,
                                      5, 1, 7.0, 8.0, 0.5, 1.0, 0, 3, "u9", 0, 0.0, 500.0, 0.0,
                                      0, 0, 0, CfRef{801, "s2"}, 0})),
              0);
    // For a half turn the wire 0-100 becomes 1000-100 to 1000, so 900-1000, the tap goes to
    // 1000-20 = 980 and the text to 1000-10 = 990. For a quarter turn the text's (10, 0) becomes
    // (0, 10), so it lies at (1000, 1010). The 45 degree row equals the row for 0.
    const struct {
        double angle;
        const char *line;
        int tappos;
        float textx, texty, texta;
    } cases[] = {
        {0, "H1000:1000-1100", 1020, 1010, 1000, 0},
        {M_PI / 4, "H1000:1000-1100", 1020, 1010, 1000, 0},
        {M_PI / 2, "V1000:1000-1100", 1020, 1000, 1010, static_cast<float>(M_PI / 2)},
        {M_PI, "H1000:900-1000", 980, 990, 1000, static_cast<float>(M_PI)},
        {3 * M_PI / 2, "V1000:900-1000", 980, 1000, 990, static_cast<float>(3 * M_PI / 2)},
    };
    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.angle);
        std::string host = "host" + std::to_string(k++);
        ASSERT_GE(c_newelem(file.c_str(), DDB_CL_PLAN, host.c_str(), 8000, 6000), 0);
        ASSERT_EQ(c_loadelem(file.c_str(), DDB_CL_PLAN, "m", 1, 1000 * CL_D, 1000 * CL_D,
                             c.angle, 0),
                  0);
        CF_CHECK();
        std::string line;
        int tappos = -1;
        const cap_text *t = nullptr;
        for (cap_figure_node *n = figlist; n; n = n->next) {
            if (pooll[n->poolidx]->type == CAP_PT_TEXT)
                t = static_cast<cap_text *>(pooll[n->poolidx]->data);
            if (pooll[n->poolidx]->type != CAP_PT_CON)
                continue;
            const cap_connection *l = static_cast<cap_connection *>(pooll[n->poolidx]->data);
            line = (l->vertical ? "V" : "H") + std::to_string(l->coord) + ":" +
                   std::to_string(l->seg[0].from) + "-" + std::to_string(l->seg[0].to);
            int tp = pooll[n->poolidx]->ref;
            ASSERT_GE(tp, 0);
            tappos = static_cast<cap_bustap *>(pooll[tp]->data)->pos;
            // A half or three-quarter turn reverses the direction along the line, and the tap is
            // mirrored to match. The small margin keeps rounding of the angle from deciding the
            // comparison.
            EXPECT_EQ(static_cast<cap_bustap *>(pooll[tp]->data)->mirror,
                      c.angle >= M_PI - 0.001 ? 1 : 0);
        }
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(tappos, c.tappos);
        ASSERT_NE(t, nullptr);
        // Texts are stored as floats in element units, hence the factor CL_D and the tolerance;
        // line coordinates are integers and are compared exactly.
        EXPECT_NEAR(t->x, c.textx * CL_D, 1e-3);
        EXPECT_NEAR(t->y, c.texty * CL_D, 1e-3);
        EXPECT_NEAR(t->angle, c.texta, 1e-5);
        // A placement turns with the merge, its name text's place does not.
        // The first host registered "u9"; the others give it a new name.
        cap_figure_node *u9 = findnref(k == 1 ? "u9" : ("u" + std::to_string(998 + k)).c_str());
        ASSERT_NE(u9, nullptr);
        const cap_nref *pl = static_cast<cap_nref *>(pooll[u9->poolidx]->data);
        EXPECT_NEAR(pl->angle, c.texta, 1e-5);
        const cap_transform *tr = static_cast<cap_transform *>(pooll[pooll[u9->poolidx]->ref]->data);
        // These are the values from the raw record, unchanged for all angles, because the
        // transform is relative to its placement.
        EXPECT_EQ(tr->x, 7.0f);
        EXPECT_EQ(tr->y, 8.0f);
        EXPECT_EQ(tr->angle, 0.5f);
    }
}

// The merge fails after it has already changed lines and added a placement, so the loader has to
// undo its own work. List, class, unsaved mark, rules, levels and history are all compared with
// the time before.
TEST_F(ElemTest, AFailedMergeLeavesTheElementAsItWas)
{
    cf_writelib(file);
    ASSERT_GE(c_newelem(file.c_str(), DDB_CL_PLAN, "plan", 8000, 6000), 0);
    cl_place(c_loadmacro(file.c_str(), DDB_CL_SYMBOL, "s2", 0), "u1", 1000, 1000);
    cl_wire(1000, 1000, 1000, 500);
    ASSERT_EQ(c_setupflist(), 1);
    ASSERT_EQ(c_saveelem(file.c_str(), "plan", 0, 0, 0), 0);
    c_savestate();
    cl_wire(0, 600, 2000, 600);         // an unsaved change
    ASSERT_EQ(c_setupflist(), 1);
    ASSERT_EQ(unsavedplan, 1);
    std::string before = figsig();
    int levels = levcnt;
    // The damaged element: a wire that the merge inserts into the existing
    // lines, a part, a new library element, then damage.
    ASSERT_EQ(cf_rawelem(file, DDB_CL_PLAN, "bad",
                         cat(head(), {18, 1, 1000, 1, 100, 800, 0, 18, 1, 600, 0, 500, 3000, 0,
                                      3, "u7", 0, 100.0, 100.0, 0.0, 0, 0, 0, CfRef{801, "s2"},
                                      31, 1, "r", 77, 0})),
              0);
    // The second saved state; the first was taken before the wire at y 600. If the failed merge
    // left a state of its own in the history, the two undos below would not reach the plan without
    // that wire.
    c_savestate();
    EXPECT_EQ(c_loadelem(file.c_str(), DDB_CL_PLAN, "bad", 1, 0, 0, 0, CAP_FL_GROUP), -1);
    EXPECT_EQ(d_errstat, DDB_EDAMAGED);
    CF_CHECK();
    EXPECT_EQ(figsig(), before);
    EXPECT_EQ(planclass, DDB_CL_PLAN);
    EXPECT_EQ(unsavedplan, 1);
    // The rule "r" was read together with u7 and must not outlive it.
    EXPECT_EQ(objtab.ptrn, 0);
    ASSERT_GE(c_setupflist(), 0);
    CF_CHECK();
    EXPECT_EQ(levcnt, levels);
    // The history is the element's: two undos go back to the stored state.
    c_reststate();
    c_reststate();
    ASSERT_GE(c_setupflist(), 0);
    EXPECT_EQ(ci_findcone(0, 600), nullptr);
    CF_CHECK();
    // A merge whose library element is damaged is taken back the same way.
    c_redostate();
    c_redostate();
    ASSERT_GE(c_setupflist(), 0);
    // The damage now lies in the symbol, so the plan's own records are sound and the error comes
    // from the nested load of the library element.
    ASSERT_EQ(cf_rawelem(file, DDB_CL_SYMBOL, "broken", cat(head(), {77})), 0);
    ASSERT_EQ(cf_rawelem(file, DDB_CL_PLAN, "badlib",
                         cat(head(), {18, 1, 1000, 1, 100, 800, 0, 3, "u8", 0, 100.0, 100.0,
                                      0.0, 0, 0, 0, CfRef{801, "broken"}, 0})),
              0);
    c_savestate();
    EXPECT_EQ(c_loadelem(file.c_str(), DDB_CL_PLAN, "badlib", 1, 0, 0, 0, 0), -1);
    EXPECT_EQ(d_errstat, DDB_EDAMAGED);
    EXPECT_EQ(figsig(), before);
    CF_CHECK();
}

// Missing parts differ from damage: the load returns a code of its own instead of -1 and the
// element is usable. A missing element or file is still an error.
TEST_F(ElemTest, MissingLibraryElementsAndFonts)
{
    cf_writelib(file);
    std::string none = dir.file("none.ddb");
    EXPECT_EQ(c_existselem(none.c_str(), DDB_CL_PLAN, "x"), 0);
    EXPECT_EQ(c_existselem(file.c_str(), DDB_CL_PLAN, "x"), 0);
    EXPECT_EQ(c_existselem(file.c_str(), DDB_CL_SYMBOL, "s2"), 1);
    EXPECT_EQ(c_loadelem(none.c_str(), DDB_CL_PLAN, "x", 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(c_loadelem(file.c_str(), DDB_CL_PLAN, "x", 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
    ASSERT_EQ(cf_rawelem(file, DDB_CL_PLAN, "miss",
                         cat(head(), {3, "u1", 0, 0.0, 0.0, 0.0, 0, 0, 0, CfRef{801, "gone"},
                                      3, "u2", 0, 500.0, 0.0, 0.0, 0, 0, 0, CfRef{801, "s2"}, 0})),
              0);
    EXPECT_EQ(c_loadelem(file.c_str(), DDB_CL_PLAN, "miss", 0, 0, 0, 0, 0), CAP_LDMISSMAC);
    ASREAD();
    int gone = c_getrefmac(findnref("u1")->poolidx);
    // A placeholder macro marked as missing stands in for the symbol, so u1 keeps a valid
    // reference, and the intact u2 still gets its levels.
    EXPECT_EQ(static_cast<cap_macro *>(pooll[gone]->data)->comp, CAP_MAC_MISSING);
    EXPECT_EQ(findnref("u2")->levcount, 2);
    ASSERT_EQ(cf_rawelem(file, DDB_CL_PLAN, "nofont", cat(head(), {32, "nosuch", 0})), 0);
    EXPECT_EQ(c_loadelem(file.c_str(), DDB_CL_PLAN, "nofont", 0, 0, 0, 0, 0), CAP_LDNOFONT);
    EXPECT_EQ(planclass, DDB_CL_PLAN);
    // Stored again, the element still asks for its own font.
    ASSERT_EQ(c_saveelem(file.c_str(), "nofont", 0, 0, 0), 0);
    // The same result as before the store shows that the stored stream kept the name "nosuch" and
    // not that of a substitute.
    EXPECT_EQ(c_loadelem(file.c_str(), DDB_CL_PLAN, "nofont", 0, 0, 0, 0, 0), CAP_LDNOFONT);
    // A new element of an existing name is refused; the loaded one stays.
    EXPECT_EQ(c_newelem(file.c_str(), DDB_CL_SYMBOL, "s2", 100, 100), -1);
    EXPECT_EQ(d_errstat, DDB_EEXISTS);
    EXPECT_STREQ(planname, "nofont");
}

TEST_F(ElemTest, LibraryElementsLoadOnceAndRingsAreRefused)
{
    cf_writelib(file);
    int s2 = c_loadmacro(file.c_str(), DDB_CL_SYMBOL, "s2", 0);
    ASSERT_GE(s2, 0);
    // Both pins refer to the one macro "pin", read.
    std::vector<int> pins;
    // The contents of a library element are chained through next from its macro slot; they are not
    // in figlist.
    for (int i = pooll[s2]->next; i >= 0; i = pooll[i]->next)
        if (pooll[i]->type == CAP_PT_NREF)
            pins.push_back(c_getrefmac(i));
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0], pins[1]);
    ASSERT_GE(pins[0], 0);
    // comp holds flag bits, hence the mask and not a comparison of the whole value.
    EXPECT_EQ(static_cast<cap_macro *>(pooll[pins[0]]->data)->comp & CAP_MAC_READ, CAP_MAC_READ);
    EXPECT_EQ(static_cast<cap_macro *>(pooll[s2]->data)->adjusted, 1);
    // Placing s2 holds it in the pool, so the loads that follow cannot purge it.
    cl_place(s2, "u1", 0, 0);
    // Two symbols that place each other.
    ASSERT_EQ(cf_rawelem(file, DDB_CL_SYMBOL, "ra",
                         cat(head(), {2, 0.0, 0.0, 0.0, 0, 0, 0, CfRef{801, "rb"}, 0})),
              0);
    ASSERT_EQ(cf_rawelem(file, DDB_CL_SYMBOL, "rb",
                         cat(head(), {2, 0.0, 0.0, 0.0, 0, 0, 0, CfRef{801, "ra"}, 0})),
              0);
    // Loading ra needs rb, which needs ra again while it is still being read. The load has to end
    // with an error instead of recursing without end.
    EXPECT_EQ(c_loadmacro(file.c_str(), DDB_CL_SYMBOL, "ra", 0), -1);
    EXPECT_EQ(d_errstat, DDB_EDAMAGED);
    EXPECT_EQ(c_loadmacro(file.c_str(), DDB_CL_SYMBOL, "nosuch", 0), -1);
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
    ASSERT_EQ(cf_rawelem(file, DDB_CL_SYMBOL, "half",
                         cat(head(), {2, 0.0, 0.0, 0.0, 0, 0, 0, CfRef{802, "gone"}, 0})),
              0);
    // The symbol itself loads, but the element it places does not exist; this is reported apart
    // from the -1 for a symbol that cannot be found.
    EXPECT_EQ(c_loadmacro(file.c_str(), DDB_CL_SYMBOL, "half", 0), CAP_MACMISSING);
    CF_CHECK();
}

} // namespace
