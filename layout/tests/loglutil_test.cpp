// Logical library utilities on database files: attributes of part name
// lists, writing logical library entries, and golden dumps of hand-made
// entries.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/tests/testdir.h"
#include "layout/loglib/loglutil.h"
#include "layout/tests/loglvals.h"

namespace {

// Each test works on a database file in a directory of its own. The file does not exist until a
// test stores something, which the tests for missing files rely on.
class Logl : public ::testing::Test {
protected:
    // Must stay ahead of db, whose initializer uses it: members are initialized in the order of
    // their declaration.
    TestDir dir;
    std::string db = dir.file("proj.ddb");

    void SetUp() override
    {
        m_setfaillimit(-1);
        f_reset();
        ll_reset();
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the file layer is reset while the
        // directory still exists.
        m_setfaillimit(-1);
        f_reset();
        ll_reset();
    }

    // Opening with 1 creates a missing file, and storing under a name already in the class
    // replaces that element. A failed ASSERT leaves only this helper; the test itself goes on.
    void store(int eclass, const char *name, const Vals &vals)
    {
        int h = f_open(db.c_str(), 1);
        ASSERT_GE(h, 0);
        ASSERT_EQ(storevals(h, eclass, name, vals), 0) << d_errstat;
        ASSERT_EQ(f_close(h), 0);
    }

    // Every value of the element, read until the end of its record.
    Vals load(int eclass, const char *name)
    {
        // Only EXPECT is possible in this function, since a fatal gtest assertion needs a function
        // returning void.
        Vals vals;
        int h = f_open(db.c_str(), 0);
        EXPECT_GE(h, 0);
        EXPECT_EQ(f_search(h, eclass, name), 0);
        for (;;) {
            // The stored type decides how the next value is read, so integers and strings come
            // back in the order in which they were stored. A negative type ends the loop.
            int t = f_gettype(h);
            if (t < 0)
                break;
            if (t == F_TYPEINT) {
                int i;
                EXPECT_EQ(f_loadint(h, &i), 0);
                vals.push_back(Val(i));
            } else {
                // One byte more than the 1000 characters asked for, to hold the terminator.
                char buf[1001];
                EXPECT_EQ(f_loadstr(h, buf, 1000), 0);
                vals.push_back(Val(buf));
            }
        }
        // Tells the normal end of the record from a read error that stopped the loop early. It is
        // checked before f_close so that closing cannot change the status.
        EXPECT_EQ(d_errstat, DDB_EEND);
        f_close(h);
        return vals;
    }

    // The dump of a logical library entry stored first under the name "x".
    std::string dump(const Vals &vals, int limit = 1000)
    {
        // Replaces the entry of an earlier call, so one test can dump many entries in turn. The
        // name shows up in each text as "part x".
        store(LL_CLASSLOGLIB, "x", vals);
        char *out = nullptr;
        EXPECT_EQ(ll_symletdump(&out, db.c_str(), "x", limit), 0) << d_errstat;
        std::string s = out ? out : "";
        m_free(out);
        return s;
    }
};

// Asks the file system directly, because opening the database for writing would create the very
// file being looked for.
bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// ---- Part name lists ----------------------------------------------------------

const Vals parts = {
    4, 7, "t", "tagname", "tagval",
    1, "plan1",
    2, "wert", "10k",
    3, "3", "value", "pinval",
    2, "dup", "a",
    3, "1", "dup", "b",
    1, "plan2",
    0,
};

TEST_F(Logl, GetAnswersWithTheFirstMatchingRecord)
{
    // A list is a row of records, each led by its code: 1 plan name; 2 attribute and value of the
    // part; 3 pin, attribute and value; 4 a tag with a number and three strings; 0 the end.
    store(LL_CLASSPARTNAMES, "ic1", parts);
    // The first match in list order wins. For "dup" without a pin that is the part record with
    // "a"; with pin "1" the part record is passed over and the pin record gives "b". An empty
    // attribute asks for the plan, whatever the pin.
    const struct {
        const char *pin, *attr;
        int result;
        const char *value;
    } cases[] = {
        {"", "", 1, "plan1"},           // the plan name
        {"9", "", 1, "plan1"},
        {"", "wert", 1, "10k"},
        {"3", "wert", 0, ""},           // a part attribute has no pin
        {"3", "value", 1, "pinval"},
        {"", "value", 1, "pinval"},     // without a pin any pin answers
        {"4", "value", 0, ""},
        {"", "dup", 1, "a"},
        {"1", "dup", 1, "b"},
        {"", "tagname", 0, ""},         // tag records never answer
        {"", "nix", 0, ""},
        {"", "VALUE", 0, ""},           // names compare exactly
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pin << "/" << c.attr);
        // Filled beforehand, so that a result of 0 also proves that the value was emptied.
        char value[LL_MAXNAME + 1] = "junk";
        EXPECT_EQ(ll_getdbppattr(db.c_str(), "ic1", c.pin, c.attr, value), c.result);
        EXPECT_STREQ(value, c.value);
    }
    EXPECT_EQ(load(LL_CLASSPARTNAMES, "ic1"), parts);
}

// A missing file or element is an error with result -1, unlike an attribute not found in an
// existing list, which gives 0.
TEST_F(Logl, GetFailsWithoutCreatingAMissingFile)
{
    char value[LL_MAXNAME + 1] = "junk";
    EXPECT_EQ(ll_getdbppattr(db.c_str(), "ic1", "", "wert", value), -1);
    EXPECT_EQ(d_errstat, DDB_ENOFILE);
    EXPECT_STREQ(value, "");
    EXPECT_FALSE(exists(db));

    store(LL_CLASSPARTNAMES, "ic2", parts);
    EXPECT_EQ(ll_getdbppattr(db.c_str(), "ic1", "", "wert", value), -1);
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
}

// No record matches "nix", so the search has to read on until it meets the damage. Setting fails
// with the same status and leaves the list alone, as the damage is found before anything is
// replaced.
TEST_F(Logl, GetReportsDamagedLists)
{
    const struct {
        Vals vals;
        int status;
    } cases[] = {
        {{2, "a", "1", 5, 0}, DDB_EDAMAGED},            // unknown record code
        {{2, "a", "1", -1, 0}, DDB_EDAMAGED},
        {{2, "a", 1, 0}, DDB_ETYPE},                    // an integer for a string
        {{2, "a", "1"}, DDB_EEND},                      // no end record
        {{2, "a", std::string(41, 'v'), 0}, DDB_EDAMAGED},  // string too long
    };
    for (const auto &c : cases) {
        store(LL_CLASSPARTNAMES, "ic1", c.vals);
        char value[LL_MAXNAME + 1];
        EXPECT_EQ(ll_getdbppattr(db.c_str(), "ic1", "", "nix", value), -1);
        EXPECT_EQ(d_errstat, c.status);
        EXPECT_EQ(ll_setdbppattr(db.c_str(), "ic1", "", "nix", "1"), -1);
        EXPECT_EQ(d_errstat, c.status);
        EXPECT_EQ(load(LL_CLASSPARTNAMES, "ic1"), c.vals);
    }
}

// The new list is the first plan record, then the other records in their old order, then the new
// record at the end. Setting "x" without a pin drops only the part record 2, "x"; those of pins p1
// and p2 stay. Setting "y" for p9 finds no such pin record and just adds one.
TEST_F(Logl, SetReplacesTheAttributeAndKeepsEveryOtherRecord)
{
    const Vals before = {
        4, 1, "a", "t1", "v1",
        2, "x", "1",
        1, "plan",
        3, "p1", "x", "2",
        2, "y", "3",
        4, 2, "b", "t2", "v2",
        3, "p2", "x", "4",
        0,
    };
    const struct {
        const char *pin, *attr, *value;
        Vals after;
    } cases[] = {
        {"", "x", "9",
         {1, "plan", 4, 1, "a", "t1", "v1", 2, "y", "3", 4, 2, "b", "t2", "v2", 2, "x", "9", 0}},
        {"p1", "x", "9",
         {1, "plan", 4, 1, "a", "t1", "v1", 2, "x", "1", 2, "y", "3", 4, 2, "b", "t2", "v2",
          3, "p2", "x", "4", 3, "p1", "x", "9", 0}},
        {"", "new", "",
         {1, "plan", 4, 1, "a", "t1", "v1", 2, "x", "1", 3, "p1", "x", "2", 2, "y", "3",
          4, 2, "b", "t2", "v2", 3, "p2", "x", "4", 2, "new", "", 0}},
        {"p9", "y", "v",
         {1, "plan", 4, 1, "a", "t1", "v1", 2, "x", "1", 3, "p1", "x", "2", 2, "y", "3",
          4, 2, "b", "t2", "v2", 3, "p2", "x", "4", 3, "p9", "y", "v", 0}},
    };
    store(LL_CLASSPARTNAMES, "ic2", parts);     // neighbours stay as they are
    // Same name in another class: an element is found by class and name together, so this one must
    // not be touched.
    store(LL_CLASSLOGLIB, "ic1", {9, 0});
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pin << "/" << c.attr);
        // Every case starts from the same list again, since the case before has rewritten it.
        store(LL_CLASSPARTNAMES, "ic1", before);
        ASSERT_EQ(ll_setdbppattr(db.c_str(), "ic1", c.pin, c.attr, c.value), 0) << d_errstat;
        EXPECT_EQ(load(LL_CLASSPARTNAMES, "ic1"), c.after);
        EXPECT_EQ(load(LL_CLASSPARTNAMES, "ic2"), parts);
        EXPECT_EQ(load(LL_CLASSLOGLIB, "ic1"), (Vals{9, 0}));
        char value[LL_MAXNAME + 1];
        EXPECT_EQ(ll_getdbppattr(db.c_str(), "ic1", c.pin, c.attr, value), 1);
        EXPECT_STREQ(value, c.value);
    }
}

// A list without a plan gets none, and an empty plan name is still a record to keep. With two
// plans only the first moves to the front: p goes ahead of "b", while q keeps its place behind it.
TEST_F(Logl, SetKeepsPlanRecordsItDoesNotNeed)
{
    const struct {
        Vals before, after;
    } cases[] = {
        {{0}, {2, "a", "v", 0}},
        {{2, "b", "1", 0}, {2, "b", "1", 2, "a", "v", 0}},
        {{1, "", 2, "b", "1", 0}, {1, "", 2, "b", "1", 2, "a", "v", 0}},
        {{2, "b", "1", 1, "p", 1, "q", 0}, {1, "p", 2, "b", "1", 1, "q", 2, "a", "v", 0}},
    };
    for (const auto &c : cases) {
        store(LL_CLASSPARTNAMES, "ic1", c.before);
        // A null pin counts like an empty one: the new record has code 2, for the part.
        ASSERT_EQ(ll_setdbppattr(db.c_str(), "ic1", nullptr, "a", "v"), 0);
        EXPECT_EQ(load(LL_CLASSPARTNAMES, "ic1"), c.after);
    }
}

// Giving a part list a new plan touches only its first plan record, which
// moves to the front; a missing list is made; a damaged one stays as it was.
TEST_F(Logl, PlanOfAPartListIsReplacedAndEverythingElseKept)
{
    const struct {
        // An empty before means that the element does not exist, while {0} is an existing list
        // with nothing but its end record. Both end up the same.
        Vals before, after;       // before empty: no list
        int status;               // 0 written, else d_errstat
    } cases[] = {
        {{}, {1, "neu", 0}, 0},
        {{0}, {1, "neu", 0}, 0},
        {parts, {1, "neu", 4, 7, "t", "tagname", "tagval", 2, "wert", "10k", 3, "3", "value",
                 "pinval", 2, "dup", "a", 3, "1", "dup", "b", 1, "plan2", 0}, 0},
        {{2, "b", "1", 1, "p", 1, "q", 0}, {1, "neu", 2, "b", "1", 1, "q", 0}, 0},
        {{1, "p", 9, 0}, {1, "p", 9, 0}, DDB_EDAMAGED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.after.size());
        // Reset before the file is removed, so the file layer does not go on working with the old
        // one. Each case then begins without a file.
        f_reset();
        unlink(db.c_str());
        if (!c.before.empty())
            store(LL_CLASSPARTNAMES, "ic1", c.before);
        // ll_storepartplan works on a file the caller has opened for writing and closes again,
        // whereas ll_setdbppattr takes the path.
        int h = f_open(db.c_str(), 1);
        ASSERT_GE(h, 0);
        int r = ll_storepartplan(h, "ic1", "neu");
        // Kept before f_close, which may set a status of its own.
        int st = d_errstat;
        f_close(h);
        EXPECT_EQ(r, c.status ? -1 : 0);
        if (c.status) {
            EXPECT_EQ(st, c.status);
        }
        EXPECT_EQ(load(LL_CLASSPARTNAMES, "ic1"), c.after);
    }
}

// An empty attribute, which asks for the plan when reading, is refused when writing. Names and
// values may have at most LL_MAXNAME characters, hence one more here. Unlike ll_storepartplan,
// setting an attribute does not create a missing list.
TEST_F(Logl, SetRefusesBadArgumentsAndMissingElements)
{
    store(LL_CLASSPARTNAMES, "ic1", parts);
    store(LL_CLASSLOGLIB, "ic1", {9, 0});
    const std::string longname(LL_MAXNAME + 1, 'n');
    const struct {
        const char *part, *pin, *attr, *value;
        int status;
    } cases[] = {
        {"ic1", "", "", "v", DDB_EINVAL},
        {"ic1", "1", nullptr, "v", DDB_EINVAL},
        {"ic1", "", longname.c_str(), "v", DDB_EINVAL},
        {"ic1", longname.c_str(), "a", "v", DDB_EINVAL},
        {"ic1", "", "a", longname.c_str(), DDB_EINVAL},
        {"ic2", "", "a", "v", DDB_ENOTFOUND},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ll_setdbppattr(db.c_str(), c.part, c.pin, c.attr, c.value), -1);
        EXPECT_EQ(d_errstat, c.status);
    }
    EXPECT_EQ(load(LL_CLASSPARTNAMES, "ic1"), parts);
    EXPECT_EQ(load(LL_CLASSLOGLIB, "ic1"), (Vals{9, 0}));
}

// Each allocation in turn fails: the call reports it and the element is the
// one before the call.
TEST_F(Logl, SetOutOfMemoryLeavesTheElementAsItWas)
{
    store(LL_CLASSPARTNAMES, "ic1", parts);
    int failures = 0;
    // The limit rises by one each round until the call gets through, so the failure moves on
    // through the call one allocation at a time.
    for (long limit = 0;; limit++) {
        SCOPED_TRACE(limit);
        f_reset();
        m_setfaillimit(limit);
        int r = ll_setdbppattr(db.c_str(), "ic1", "", "wert", "22k");
        m_setfaillimit(-1);
        if (r == 0)
            break;
        failures++;
        // Drops what the failed call left in the file layer, so the list is read afresh from the
        // file.
        f_reset();
        EXPECT_EQ(load(LL_CLASSPARTNAMES, "ic1"), parts);
    }
    EXPECT_GE(failures, 1);
    char value[LL_MAXNAME + 1];
    // The round that ended the loop was the successful one, so the new value has to be there now.
    EXPECT_EQ(ll_getdbppattr(db.c_str(), "ic1", "", "wert", value), 1);
    EXPECT_STREQ(value, "22k");
}

// ---- Writing entries ----------------------------------------------------------

TEST_F(Logl, WrittenEntriesAndTheirDumps)
{
    const char *two[] = {"dil14", "so14"};
    // Code 1 or 7 holds the package, 7 for a default one. The list under 19 is written only for
    // two or more packages and repeats the first, which the dump prints just once. Without a
    // package the entry is {9, 0}, whatever deflt and count say.
    const struct {
        const char *package;
        int deflt;
        int count;
        Vals vals;
        const char *text;
    } cases[] = {
        {"dil14", 0, 2, {1, "dil14", 6, 19, 2, "dil14", "so14", 0}, "part 7400 : dil14,so14;\n"},
        {"dil14", 1, 2, {7, "dil14", 6, 19, 2, "dil14", "so14", 0},
         "part 7400 : default dil14,so14;\n"},
        {"dil14", 0, 1, {1, "dil14", 6, 0}, "part 7400 : dil14;\n"},
        {"dil14", 1, 0, {7, "dil14", 6, 0}, "part 7400 : default dil14;\n"},
        {"", 0, 2, {9, 0}, "part 7400 : virtual;\n"},
        {nullptr, 1, 2, {9, 0}, "part 7400 : virtual;\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.package ? c.package : "null") << c.deflt << c.count);
        ASSERT_EQ(ll_writesymlet(db.c_str(), "7400", c.package, c.deflt, two, c.count), 0);
        EXPECT_EQ(load(LL_CLASSLOGLIB, "7400"), c.vals);
        char *out = nullptr;
        ASSERT_EQ(ll_symletdump(&out, db.c_str(), "7400", 80), 0);
        EXPECT_STREQ(out, c.text);
        m_free(out);
    }
    // A null name within the count is refused before writing, so the virtual entry of the last
    // case is still there.
    const char *holes[] = {"dil14", nullptr};
    EXPECT_EQ(ll_writesymlet(db.c_str(), "7400", "dil14", 0, holes, 2), -1);
    EXPECT_EQ(d_errstat, DDB_EINVAL);
    EXPECT_EQ(load(LL_CLASSLOGLIB, "7400"), (Vals{9, 0}));
}

// ---- Golden dumps -------------------------------------------------------------

TEST_F(Logl, DumpHeaders)
{
    // Braces appear as soon as the entry has a body, even if that prints nothing, like a bus list
    // with count 0. Under 19 every repetition of the main package is skipped, so p, q, p gives
    // "p,q".
    const struct {
        Vals vals;
        const char *text;
    } cases[] = {
        {{15, 1, "dil14", 6, 0}, "part x : mainpart dil14;\n"},
        {{16, "base", 6, 0}, "part x : subpart base;\n"},
        {{7, "*", 6, 0}, "part x : default *;\n"},
        {{9, 0}, "part x : virtual;\n"},
        {{1, "p", 19, 3, "p", "q", "p", 0}, "part x : p,q;\n"},
        {{16, "base", 19, 2, "base", "q", 0}, "part x : subpart base,q;\n"},
        {{20, 2, 1, "a", 0}, "part x : logical {\n    pin (a);\n    }\n"},
        {{1, "p", 8, 0, 0}, "part x : p {\n    }\n"},      // an empty bus list
        {{1, "p", 5, 0, 2, 0}, "part x : p {\n    }\n"},   // an empty translation
    };
    for (const auto &c : cases)
        EXPECT_EQ(dump(c.vals), c.text);
}

TEST_F(Logl, DumpOfAFullEntry)
{
    // Pins, buses and swaps are collected and written last, in the order bus, pin, swap, though
    // their records come early here. Other body records print where they stand. The packages under
    // 19 still reach the header, because the records before them have printed nothing yet. Pins d,
    // d.0 and d.1 vanish from the pin line, being covered by bus d.
    const Vals vals = {
        1, "dil14",
        2, 6, "1a", "1b", "1y", "d", "d.0", "d.1",
        8, 1, "d",
        19, 2, "dil14", "so14",
        14, "$value", "7400",
        21, "$type", "in", 2, "1a", "1b",
        3, "vcc", 1, "14",
        3, "", 2, "7", "gnd",
        13, "14", "$pw",
        10, "1a", "$rw",
        11, "1b", "$md",
        12, "1y", "$pr",
        18, "1y", "speed", "$sp",
        17, "sub", 2, "a", "a", "b", "b",
        5, 2, 2, "a", "b", "1", "2", "3", "4",
        4, 5,
            "1a", 0, 0, 0, -1, 0,
            "1b", 0, 0, 0, -1, 1,
            "2a", 1, 0, 0, -1, 0,
            "2b", 1, 0, 0, -1, 1,
            "1", 0, 1, -1, -1, -2,
        0,
    };
    EXPECT_EQ(dump(vals),
              "part x : dil14,so14 {\n"
              "    newattr \"$value\"=\"7400\";\n"
              "    newattr \"$type\"=\"in\" to (1a,1b);\n"
              "    net \"vcc\" : (14);\n"
              "    net internal : (7,gnd);\n"
              "    netattr powwidth \"$pw\" : (14);\n"
              "    netattr routwidth \"$rw\" : (1a);\n"
              "    netattr mindist \"$md\" : (1b);\n"
              "    netattr priority \"$pr\" : (1y);\n"
              "    netattr speed \"$sp\" : (1y);\n"
              "    call sub;\n"
              "    xlat (a,b) to\n"
              "     (1,2) or\n"
              "     (3,4);\n"
              "    bus (d);\n"
              "    pin (1a,1b,1y);\n"
              "    swap (((1a,1b)),((2a,2b)));\n"
              "    swap internal (1);\n"
              "    }\n");
}

TEST_F(Logl, DumpOfSwapBlocksAndGroupsWithoutEntries)
{
    // Groups are counted from 0, and the entries begin with group 1, so an empty swap line comes
    // first. In group 1 the blocks 0 and 1 each hold sub 0 and 1, giving one bracket of two names
    // each.
    const Vals vals = {
        1, "dil16",
        4, 6,
            "a1", 0, 1, -1, 0, 0,
            "a2", 1, 1, -1, 0, 1,
            "b1", 0, 1, -1, 1, 0,
            "b2", 1, 1, -1, 1, 1,
            "x", 0, 2, -1, -1, 0,
            "y", 1, 2, -1, -1, 1,
        0,
    };
    EXPECT_EQ(dump(vals),
              "part x : dil16 {\n"
              "    swap ();\n"
              "    swap ([a1,a2],\n"
              "     [b1,b2]);\n"
              "    swap (x,y);\n"
              "    }\n");
}

TEST_F(Logl, DumpBreaksLongLinesAtTheLimit)
{
    // The first line is exactly 20 columns long with the comma after 10, so 20 starts a new one.
    // 60 would still fit at 19 columns, but the closing parenthesis and semicolon make 21, and the
    // line is cut after the comma before 60.
    const Vals net = {1, "p", 3, "gnd", 6, "10", "20", "30", "40", "50", "60", 0};
    EXPECT_EQ(dump(net, 20),
              "part x : p {\n"
              "    net \"gnd\" : (10,\n"
              "     20,30,40,50,\n"
              "     60);\n"
              "    }\n");

    // Both names have 40 characters and exceed the limit of 30 by themselves. They are never
    // split, so each stands on a line that is too long; the minus sign makes the second one
    // quoted.
    const std::string l40(40, 'l'), m40 = std::string(39, 'm') + "-";
    const Vals longnames = {1, "p", 2, 3, l40, m40, "a", 0};
    EXPECT_EQ(dump(longnames, 30),
              "part x : p {\n"
              "    pin \n"        // the blank after "pin" is the only break point
              "     (" + l40 + ",\n"
              "     \"" + m40 + "\",\n"
              "     a);\n"
              "    }\n");
}

TEST_F(Logl, DumpQuotesWhatNeedsQuotes)
{
    // Net names and attribute texts are quoted in any case, pins only when they need it: /y.0
    // stays bare while x-1 does not.
    const Vals vals = {
        1, "p",
        3, "a\"b", 2, "x-1", "/y.0",
        14, "$c", "10k, 5%",
        10, "n e t", "$w\\",
        0,
    };
    EXPECT_EQ(dump(vals),
              "part x : p {\n"
              "    net \"a\\\"b\" : (\"x-1\",/y.0);\n"
              "    newattr \"$c\"=\"10k, 5%\";\n"
              "    netattr routwidth \"$w\\\\\" : (\"n e t\");\n"
              "    }\n");
}

// A model of the definition scanner reads the dump back: strings end at a
// quote after an even number of backslashes and drop control characters;
// nothing outside them is an unknown character. The strings read must be the
// names as written, a backslash before each quote the only change.
TEST_F(Logl, DumpReadsBackThroughTheDefinitionScanner)
{
    // Every name here needs quotes, by a quote, backslash, comma, blank, minus sign or keyword. So
    // each comes back as a string, and a bare one would be missing from the comparison.
    const std::vector<std::string> names = {
        "a\"b", "\"", "q\\", "x\\\"y", "a, b", "10k, 5% tol", "x-1", "to", "d.or", "1 2 3 4 5",
    };
    Vals vals = {1, "p", 3, "net", static_cast<int>(names.size())};
    for (const auto &n : names)
        vals.push_back(n);
    vals.push_back(0);
    // The small limits force line breaks. A break inside a string would show: the scanner drops
    // the line feed but keeps the five blanks after it.
    for (int limit : {8, 20, 1000}) {
        SCOPED_TRACE(limit);
        std::string text = dump(vals, limit);
        std::vector<std::string> strings;
        const std::string ops = ".;:,{}()=[]/";
        size_t i = 0;
        while (i < text.size()) {
            char c = text[i];
            if (static_cast<unsigned char>(c) <= ' ') {
                i++;
            } else if (c == '"') {
                std::string s;
                // Length of the run of backslashes directly before the current character; any
                // other character sets it back to 0.
                size_t bs = 0;
                for (i++;; i++) {
                    ASSERT_LT(i, text.size()) << "string not closed";
                    if (text[i] == '"' && bs % 2 == 0)
                        break;
                    bs = text[i] == '\\' ? bs + 1 : 0;
                    // Backslashes stay in the string as read, so the expected names below carry
                    // the added ones too.
                    if (static_cast<unsigned char>(text[i]) >= ' ')
                        s += text[i];
                }
                i++;
                strings.push_back(s);
            } else if (isalnum(static_cast<unsigned char>(c)) || c == '_') {
                // c remains the first character of the word. A point therefore belongs to a word
                // that starts with a digit, while after a letter it ends the word and is read as
                // an operator.
                while (i < text.size() && (isalnum(static_cast<unsigned char>(text[i])) ||
                                           text[i] == '_' || (text[i] == '.' && isdigit(c))))
                    i++;
            } else {
                ASSERT_NE(ops.find(c), std::string::npos) << "unknown character " << c;
                i++;
            }
        }
        std::vector<std::string> want = {"net"};
        for (const auto &n : names) {
            std::string w;
            for (size_t k = 0; k < n.size(); k++) {
                size_t bs = 0;
                // Counts the backslashes before position k; bs < k keeps the index from running
                // below 0. In x\"y there is one, so the quote is left alone, while in a"b there is
                // none and one is added.
                while (bs < k && n[k - 1 - bs] == '\\')
                    bs++;
                if (n[k] == '"' && bs % 2 == 0)
                    w += '\\';
                w += n[k];
            }
            size_t bs = 0;
            while (bs < w.size() && w[w.size() - 1 - bs] == '\\')
                bs++;
            if (bs % 2)
                w += '\\';
            want.push_back(w);
        }
        EXPECT_EQ(strings, want);
    }
}

// If the file or the element is missing, no text is begun and out stays null. Damage met later
// leaves what was written up to there: with a count of 2 and only "a" stored, the text stops right
// after "(a".
TEST_F(Logl, DumpFailuresLeaveTheTextMadeSoFar)
{
    char *out = nullptr;
    EXPECT_EQ(ll_symletdump(&out, db.c_str(), "x", 80), -1);
    EXPECT_EQ(d_errstat, DDB_ENOFILE);
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(exists(db));

    store(LL_CLASSLOGLIB, "y", {9, 0});
    EXPECT_EQ(ll_symletdump(&out, db.c_str(), "x", 80), -1);
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
    EXPECT_EQ(out, nullptr);

    const struct {
        Vals vals;
        int status;
        const char *text;
    } cases[] = {
        {{1, "p", 22, 0}, DDB_EDAMAGED, "part x : p"},
        {{1, "p", 3, "n", 2, "a"}, DDB_EEND, "part x : p {\n    net \"n\" : (a"},
        {{1, "p", 4, 1, "a", 0, -1, 0, 0, 0, 0}, DDB_EDAMAGED, "part x : p {\n"},
        {{1, 7}, DDB_ETYPE, "part x : "},
    };
    for (const auto &c : cases) {
        store(LL_CLASSLOGLIB, "x", c.vals);
        // A dump appends to the text it is given, so the pointer freed in the round before must
        // not be passed in again.
        out = nullptr;
        EXPECT_EQ(ll_symletdump(&out, db.c_str(), "x", 80), -1);
        EXPECT_EQ(d_errstat, c.status);
        EXPECT_STREQ(out, c.text);
        m_free(out);
    }
}

TEST_F(Logl, DumpAppendsToTheCallersText)
{
    // Comes from m_malloc because the dump takes the text over and may return it at another
    // address; four bytes hold the three characters and the terminator.
    char *out = static_cast<char *>(m_malloc(4));
    strcpy(out, "ab\n");
    store(LL_CLASSLOGLIB, "x", {1, "p", 0});
    ASSERT_EQ(ll_symletdump(&out, db.c_str(), "x", 80), 0);
    EXPECT_STREQ(out, "ab\npart x : p;\n");
    m_free(out);
}

} // namespace
