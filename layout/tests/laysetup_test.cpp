// Layout setup and parameter sets: the setup reader with its defaults and
// message texts, and parameter sets loaded and stored with the records of
// other programs kept.
#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/filecode.h"
#include "base/langload.h"
#include "base/memalloc.h"
#include "base/tests/elemtest.h"
#include "base/tests/testdir.h"
#include "layout/laykern.h"
#include "layout/laysetup.h"
#include "layout/tests/setupvals.h"

namespace {

// Every test gets its own temporary directory, and vs_progdir is pointed at it, so the loader
// finds only the setup file and language.dat that the test itself wrote there. The kernel keeps
// its state in globals, so the same resets run before and after each test, and neither a failed
// test nor an earlier one can colour the next.
class LaySetup : public ::testing::Test {
protected:
    TestDir dir;
    std::string kprefs;
    void SetUp() override
    {
        // A limit of -1 switches the simulated allocation failures off. A limit of 0 or more, as
        // the failed-store test sets, makes allocations fail.
        m_setfaillimit(-1);
        ch_reset();
        la_reset();
        snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.path.c_str());
        kprefs = dir.file(LS_SETUPFILE);
        ls_reset();
    }
    void TearDown() override
    {
        m_setfaillimit(-1);
        f_reset();
        ch_reset();
        la_reset();
        ls_reset();
    }
    void setup(const SetVals &v)
    {
        // A fatal assertion in a helper leaves only the helper. The calling test runs on, but is
        // still marked as failed.
        ASSERT_EQ(sv_write(kprefs, LS_SETUPCLASS, LS_SETUPNAME, v), 0) << d_errstat;
    }
};

// The built-in setup, checked value by value.
void expectdefaults()
{
    const char *names[] = {"Bestueckungs&plan", "&Loetmaske", "&Bohrplan",
                           "&Film Passermarken", "Bau&gruppen", "Bauteil-DR&C",
                           "Pin-&Nummer", "Lotauftrag (&SMD)", "Be&massung/Hinweise"};
    const int sides[] = {1, -16384, 2, 2, 2, 1, 1, 1, 1};
    const int texts[] = {1, 0, 2, 0, 1, 1, 1, 1, 1};
    // The whole array is compared, not just the nine named layers: the rest must have an empty
    // name, side -16384 and text 0. Entries left over from a partly read setup therefore show up
    // here.
    for (int i = 0; i < LS_NDOCLAY; i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(doclayname[i], i < 9 ? names[i] : "");
        EXPECT_EQ(doclayside[i], i < 9 ? sides[i] : -16384);
        EXPECT_EQ(doclaytext[i], i < 9 ? texts[i] : 0);
    }
    EXPECT_EQ(padlaysel, 0);
    ASSERT_EQ(laymlcnt, 4);
    for (int i = 0; i < 4; i++) {
        // The menu names count from 1 while the layer numbers behind them count from 0, so the
        // fourth entry carries a 4 in its name and stands for layer 3.
        EXPECT_EQ(laymlname[i], sv_name("Lage &", i + 1));
        EXPECT_EQ(laymllnum[i], i);
    }
    EXPECT_STREQ(toplayname, "Bes&tueckungslage");
    // Documentary layer n is coded as 1024 + 16 * n + 2, so 1074 is layer 3 and the 1090 below is
    // layer 4.
    EXPECT_EQ(pltmarklay, 1074);
    EXPECT_EQ(grpdisplay, 1090);
    EXPECT_STREQ(deflibname, "");
    EXPECT_STREQ(defelemname, "");
    EXPECT_EQ(defusrunit, 0);
    EXPECT_EQ(advroutmode, 0);
}

TEST_F(LaySetup, WithoutASetupFileTheDefaultsStand)
{
    // A missing file is reported as a failure, yet the defaults are in place afterwards, so the
    // variables can be used whatever the result.
    EXPECT_EQ(ls_loadsetup(), -1);
    EXPECT_EQ(d_errstat, DDB_ENOFILE);
    expectdefaults();
}

TEST_F(LaySetup, EveryKeyIsRead)
{
    // The element is a flat run of keys with their values. Key 1 is followed by a count and then
    // by name, side and text for each layer. All 120 layers have to be consumed, also those beyond
    // the array, or the next key would be read from the middle of a layer.
    SetVals v{1, 120};
    for (int i = 0; i < 120; i++)
        sv_append(v, {sv_name("doc", i + 1), i % 3, 2 - i % 3});
    // Key 2 takes a single value. Key 3 takes a count and then a name and a layer number for each
    // line, here 20 to 34.
    sv_append(v, {2, 1, 3, 15});
    for (int i = 0; i < 15; i++)
        sv_append(v, {sv_name("line", i), 20 + i});
    // The closing 0 is the end key. Without it the element counts as cut off and none of its
    // values is taken.
    sv_append(v, {4, "Oben", 5, 0, 6, 99, 7, std::string(200, 'l'), 8, "board", 11, 1, 15, 3, 0});
    setup(v);

    EXPECT_EQ(ls_loadsetup(), 0);
    EXPECT_STREQ(doclayname[0], "doc1");
    EXPECT_STREQ(doclayname[99], "doc100");     // layers beyond 100 are passed over
    // Layer 100 has i = 99, so its side is 99 % 3 = 0 and its text is 2 - 0 = 2.
    EXPECT_EQ(doclayside[99], 0);
    EXPECT_EQ(doclaytext[99], 2);
    EXPECT_EQ(padlaysel, 1);
    EXPECT_EQ(laymlcnt, 12);                    // 15 lines, 12 shown
    EXPECT_STREQ(laymlname[11], "line11");
    EXPECT_EQ(laymllnum[11], 31);
    EXPECT_STREQ(toplayname, "Oben");
    EXPECT_EQ(pltmarklay, 1026);
    EXPECT_EQ(grpdisplay, 1024 + 16 * 99 + 2);
    EXPECT_EQ(deflibname, std::string(200, 'l'));
    EXPECT_STREQ(defelemname, "board");
    EXPECT_EQ(defusrunit, 1);
    EXPECT_EQ(advroutmode, 3);
}

// Indices 0 to 99 give a layer code, for example 99 gives 1024 + 1584 + 2 = 2610. The neighbours
// on both sides, -1 and 100, give LS_NOLAYER, and the load still succeeds.
TEST_F(LaySetup, LayerIndexOutsideTheDocumentaryLayersSwitchesTheLayerOff)
{
    const struct {
        int n, code;
    } cases[] = {{0, 1026}, {4, 1090}, {99, 2610}, {100, LS_NOLAYER}, {-1, LS_NOLAYER}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        setup({5, c.n, 6, c.n, 3, -2, 0});
        EXPECT_EQ(ls_loadsetup(), 0);
        EXPECT_EQ(pltmarklay, c.code);
        EXPECT_EQ(grpdisplay, c.code);
        EXPECT_EQ(laymlcnt, 0);                 // a negative count is an empty menu
    }
}

TEST_F(LaySetup, AnElementThatCannotBeReadWholeLeavesEveryDefault)
{
    const struct {
        const char *what;
        SetVals tail;
        int status;
    } cases[] = {
        {"unknown key 9", {9, 1, 1, 0}, DDB_EDAMAGED},
        {"no end key", {11, 1}, DDB_EEND},
        {"name of 41 characters", {4, std::string(41, 'x'), 0}, DDB_EDAMAGED},
        {"string for an integer", {11, "mm", 0}, DDB_ETYPE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The elements start with valid keys, each changing a value that expectdefaults looks at.
        // A reader that set the variables while still reading would leave 1, "Erste" or "x" behind
        // when it meets the bad tail.
        SetVals v{2, 1, 11, 1, 1, 1, "Erste", 0, 0, 8, "x"};
        sv_append(v, c.tail);
        setup(v);
        EXPECT_EQ(ls_loadsetup(), -1);
        EXPECT_EQ(d_errstat, c.status);
        expectdefaults();
    }

    // Another element of the file is not the setup.
    ASSERT_EQ(f_unlink(kprefs.c_str()), 0);
    // The file from the last case is removed first, so that it holds this one element only. The
    // status is then DDB_ENOTFOUND and not DDB_ENOFILE, because the file exists but the setup in
    // it does not.
    ASSERT_EQ(sv_write(kprefs, LS_SETUPCLASS, "xsksetup", {2, 1, 0}), 0);
    EXPECT_EQ(ls_loadsetup(), -1);
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
    expectdefaults();
}

TEST_F(LaySetup, DefaultTextsComeFromTheMessageTable)
{
    // Each entry is a 1, the name of the message and its text; a 0 ends the table. MSGMENLAY is a
    // format that receives the line number counted from 1, hence "Layer 4" at index 3.
    ASSERT_EQ(sv_write(dir.file("language.dat"), LA_MSGCLASS, LS_MSGTABLE,
                       {1, "MSGDLPPLAN", "Bestueckung", 1, "MSGMENLAY", "Layer %d", 1,
                        "MSGTOPLAY", "Oben", 0}),
              0);
    EXPECT_EQ(ls_loadsetup(), -1);              // no setup file
    EXPECT_STREQ(doclayname[0], "Bestueckung");
    EXPECT_STREQ(laymlname[3], "Layer 4");
    EXPECT_STREQ(toplayname, "Oben");

    ls_reset();                                 // built-in texts again
    expectdefaults();

    // A damaged table fails the start-up although the setup was read.
    ASSERT_EQ(sv_write(dir.file("language.dat"), LA_MSGCLASS, LS_MSGTABLE,
                       {1, "MSGTOPLAY", "Oben", 5}),
              0);
    // The setup is valid here, so the -1 below can only come from the table, where a 5 stands in
    // place of a 1 or 0.
    setup({11, 1, 0});
    testing::internal::CaptureStdout();
    EXPECT_EQ(ls_loadsetup(), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(defusrunit, 1);
    // Unlike the setup, the message table is not all or nothing: the text read before the damaged
    // entry stays in force.
    EXPECT_STREQ(toplayname, "Oben");
}

// ---- Parameter sets -------------------------------------------------------------

// The variables of a small program's field table.
struct Params {
    int grid = 0;
    int32_t width = 0;
    double snap = 0;
    char lib[12] = "";
    // The rows point at the members of this very object. A copied Params would have a table that
    // still reads and writes the original's variables, so objects are made afresh and never
    // copied.
    ls_param_field table[5];
    // The capacity counts characters without the terminator. lib has 12 bytes, so libcap must not
    // exceed 11.
    explicit Params(int libcap = 10)
    {
        table[0] = {&grid, LS_PTINT, 3000, 0, 0};
        table[1] = {&width, LS_PTLONG, 3001, 0, 1};
        table[2] = {&snap, LS_PTREAL, 3002, 0, 1};
        table[3] = {lib, LS_PTSTR, 3003, libcap, 0};
        // The row with type -1 ends the table.
        table[4] = {nullptr, -1, 0, 0, 0};
    }
};

// One record of a stored set, its value read by type.
struct Rec {
    // Types 0 and 1 use ival and type 3 uses dval. For type 4 ival is the stored length and str
    // the text, kept apart because the two may disagree.
    int type, id;
    int32_t ival;
    double dval;
    std::string str;
    bool operator==(const Rec &) const = default;
};

// Reads the set with the plain file calls instead of ls_loadpar, so that what a store wrote is
// checked independently of the loader. Records are read up to the negative type that ends a set.
std::vector<Rec> readset(const std::string &file, const char *name)
{
    std::vector<Rec> out;
    int h = f_open(file.c_str(), 0);
    EXPECT_GE(h, 0);
    EXPECT_EQ(f_search(h, LS_PARCLASS, name), 0);
    for (;;) {
        Rec r{0, 0, 0, 0, ""};
        // Without the break, a set that lacks its end mark would keep this loop running for ever.
        if (f_loadint(h, &r.type) != 0) {
            ADD_FAILURE() << "set " << name << " cut short, status " << d_errstat;
            break;
        }
        if (r.type < 0)
            break;
        f_loadint(h, &r.id);
        if (r.type == LS_PTREAL)
            f_loaddbl(h, &r.dval);
        else
            f_loadlong(h, &r.ival);
        if (r.type == LS_PTSTR) {
            char buf[256];
            f_loadstr(h, buf, 255);
            r.str = buf;
        }
        out.push_back(r);
    }
    f_close(h);
    return out;
}

// Only the path of board.ddb is set up; the file does not exist until a test writes a set or
// stores one.
class ParSet : public LaySetup {
protected:
    std::string ddb;
    void SetUp() override
    {
        LaySetup::SetUp();
        ddb = dir.file("board.ddb");
    }
    void set(const char *name, const SetVals &v)
    {
        ASSERT_EQ(sv_write(ddb, LS_PARCLASS, name, v), 0) << d_errstat;
    }
};

TEST_F(ParSet, EveryTypeGoesRoundTrip)
{
    Params a;
    a.grid = -7;
    a.width = 123456789;
    a.snap = 0.1;
    // Eleven characters and the terminator fill lib exactly, so the variable itself is not
    // overrun; only the capacity given in the table is exceeded.
    strcpy(a.lib, "abcdefghijk");               // longer than the capacity of 10
    ASSERT_EQ(ls_storepar(ddb.c_str(), "brd", a.table), 0);

    Params b;
    ASSERT_EQ(ls_loadpar(ddb.c_str(), "brd", b.table), 0);
    EXPECT_EQ(b.grid, -7);
    EXPECT_EQ(b.width, 123456789);
    EXPECT_EQ(b.snap, static_cast<double>(0.1f));   // stored as a single-precision real
    EXPECT_STREQ(b.lib, "abcdefghij");

    // The string is cut when it is stored, not when it is loaded: the file already holds length 10
    // and ten characters.
    const std::vector<Rec> want = {{0, 3000, -7, 0, ""},
                                   {1, 3001, 123456789, 0, ""},
                                   {3, 3002, 0, static_cast<double>(0.1f), ""},
                                   {4, 3003, 10, 0, "abcdefghij"}};
    EXPECT_EQ(readset(ddb, "brd"), want);
}

// The values of records that another program wrote: types 0, 1, 3, 4.
const SetVals kForeign[] = {
    {7},
    {-100000},
    {2.5},
    {5, "hallo"},
    {9, "kurz"},                                // stored length need not be the string's
};
const int kForeignType[] = {0, 1, 3, 4, 4};

TEST_F(ParSet, RecordsOfUnknownIdsAreStoredBackUnchanged)
{
    // A set written by another program: one of our ids among its own.
    SetVals v = sv_parrec(4, 3003, {3, "alt"});
    SetVals foreign;
    for (int i = 0; i < 5; i++)
        sv_append(foreign, sv_parrec(kForeignType[i], 7000 + i, kForeign[i]));
    // The foreign records lie between our 3003 and our 3000. The store has to pick its own ids out
    // from both ends and still keep the others in sequence.
    sv_append(v, foreign);
    sv_append(v, sv_parrec(0, 3000, {99}));
    v.push_back(-1);
    set("brd", v);

    // The bytes of the foreign records as that program stored them.
    std::vector<uint8_t> tail;
    // Each record is its type, its id and then the value enclosed in section tags. The bytes are
    // built by hand, so that a value changed by decoding and encoding again would be noticed, such
    // as the length 9 of "kurz" corrected to 4.
    for (int i = 0; i < 5; i++) {
        appendint(tail, kForeignType[i]);
        appendint(tail, 7000 + i);
        tail.push_back(F_TAG_OPSECT);
        for (const SetVal &x : kForeign[i]) {
            if (x.kind == SetVal::INT) {
                appendint(tail, x.i);
            } else if (x.kind == SetVal::REAL) {
                tail.push_back(F_TAG_REAL);
                uint8_t b[4];
                f_encreal(b, x.d);
                tail.insert(tail.end(), b, b + 4);
            } else {
                appendstr(tail, x.s.c_str());
            }
        }
        tail.push_back(F_TAG_CLSECT);
    }
    // The end mark belongs to the comparison, so nothing may follow the kept records.
    appendint(tail, -1);

    Params p;
    ASSERT_EQ(ls_loadpar(ddb.c_str(), "brd", p.table), 0);
    EXPECT_EQ(p.grid, 99);
    EXPECT_STREQ(p.lib, "alt");
    p.grid = 5;
    for (int round = 0; round < 2; round++) {   // a second store keeps them again
        SCOPED_TRACE(round);
        ASSERT_EQ(ls_storepar(ddb.c_str(), "brd", p.table), 0);
        std::vector<Rec> got = readset(ddb, "brd");
        // Four rows of the table and five foreign records. The old 3003 and 3000 are replaced, not
        // kept beside the new ones.
        ASSERT_EQ(got.size(), 9u);
        // Our rows first, in table order, then the kept records in their order.
        const int ids[] = {3000, 3001, 3002, 3003, 7000, 7001, 7002, 7003, 7004};
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(got[i].id, ids[i]);
        EXPECT_EQ(got[0].ival, 5);

        int h = f_open(ddb.c_str(), 0);
        ASSERT_GE(h, 0);
        std::vector<uint8_t> rec = rawrecord(h, LS_PARCLASS, "brd");
        f_close(h);
        // The subtraction below would point before the start of rec if it were shorter than tail.
        ASSERT_GE(rec.size(), tail.size());
        EXPECT_EQ(std::vector<uint8_t>(rec.end() - static_cast<long>(tail.size()), rec.end()), tail);
    }
}

TEST_F(ParSet, LoadingSkipsWhatTheTableCannotTake)
{
    const struct {
        const char *what;
        SetVals recs;
        int result, status;
        // 11 means that reading went on to the last record. 12 means that it stopped at the bad
        // one, with the first record already applied.
        int grid;                               // expected value of id 3000
        const char *lib;                        // expected value of id 3003
    } cases[] = {
        {"real stored for an int", sv_parrec(3, 3000, {4.0}), 0, 0, 11, "vorher"},
        {"unknown id", sv_parrec(0, 4711, {1}), 0, 0, 11, "vorher"},
        {"string of the capacity", sv_parrec(4, 3003, {10, "0123456789"}), 0, 0, 11, "0123456789"},
        {"stored length above the capacity", sv_parrec(4, 3003, {11, "0123"}), -1, DDB_ETYPE, 12, "vorher"},
        {"string longer than its length says", sv_parrec(4, 3003, {3, "0123456789x"}), -1, DDB_EDAMAGED, 12, "vorher"},
        {"unknown type", sv_parrec(2, 4711, {1}), -1, DDB_ETYPE, 12, "vorher"},
        // No section follows the head where one is skipped: status 8.
        {"cut short", {0, 3001}, -1, DDB_ETYPE, 12, "vorher"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A good record first: values read before a failure stay set.
        SetVals v = sv_parrec(0, 3000, {12});
        sv_append(v, c.recs);
        // Only the cases that succeed get this record. It proves that a skipped value was passed
        // over completely and the next head found.
        if (c.result == 0)
            sv_append(v, sv_parrec(0, 3000, {11}));  // reading goes on behind it
        if (strcmp(c.what, "cut short") != 0)
            v.push_back(-1);
        set("brd", v);
        Params p;
        strcpy(p.lib, "vorher");
        EXPECT_EQ(ls_loadpar(ddb.c_str(), "brd", p.table), c.result);
        if (c.result != 0) {
            EXPECT_EQ(d_errstat, c.status);
        }
        EXPECT_EQ(p.grid, c.grid);
        EXPECT_STREQ(p.lib, c.lib);
    }
}

// A missing file is an error, but a file without the set is not: the load returns 0 and the
// variables keep their values, as for a program that has not stored anything yet.
TEST_F(ParSet, AMissingSetChangesNothing)
{
    Params p;
    p.grid = 3;
    EXPECT_EQ(ls_loadpar(ddb.c_str(), "brd", p.table), -1);     // no file
    EXPECT_EQ(d_errstat, DDB_ENOFILE);
    set("other", {-1});
    EXPECT_EQ(ls_loadpar(ddb.c_str(), "brd", p.table), 0);
    EXPECT_EQ(p.grid, 3);
}

TEST_F(ParSet, AFailedStoreLeavesTheOldSet)
{
    SetVals v;
    for (int i = 0; i < 40; i++)
        sv_append(v, sv_parrec(4, 8000 + i, {20, std::string(20, 'a' + i % 26)}));
    v.push_back(-1);
    set("brd", v);
    const std::vector<Rec> before = readset(ddb, "brd");

    // Out of memory at every allocation in turn, until the store succeeds.
    Params p;
    p.grid = 1;
    int failures = 0;
    // With n = 0 the first allocation fails, and each round lets one more succeed, so every point
    // of failure is visited once. The first successful store ends the loop.
    for (long n = 0;; n++) {
        m_setfaillimit(n);
        int r = ls_storepar(ddb.c_str(), "brd", p.table);
        // The limit is lifted and the file state reset before the set is read back, since readset
        // needs memory and open files itself.
        m_setfaillimit(-1);
        f_reset();
        if (r == 0)
            break;
        failures++;
        ASSERT_EQ(d_errstat, DDB_ENOMEM) << n;
        ASSERT_EQ(readset(ddb, "brd"), before) << n;
    }
    // Guards against a loop that passes without having tested anything, as it would if the limit
    // had no effect.
    EXPECT_GT(failures, 2);
    // Four rows of the table and the 40 old records. No load came before, so the records to keep
    // are taken from the file during the store.
    EXPECT_EQ(readset(ddb, "brd").size(), 44u);

    // A record whose value cannot be read by type cannot be kept.
    SetVals u = sv_parrec(0, 8000, {1});
    sv_append(u, sv_parrec(2, 8001, {1}));
    u.push_back(-1);
    set("brd", u);
    // The whole file is compared byte by byte here, so a refused store must not touch it at all.
    std::vector<uint8_t> file = readfile(ddb);
    EXPECT_EQ(ls_storepar(ddb.c_str(), "brd", p.table), -1);
    EXPECT_EQ(d_errstat, DDB_ETYPE);
    EXPECT_EQ(readfile(ddb), file);
}

// Class 100 stores under the name of the element itself; the other three classes share one fixed
// name each, whatever the element is called.
TEST_F(ParSet, LayoutElementsNameTheirSets)
{
    const struct {
        int eclass;
        const char *set;
    } cases[] = {{100, "brd"}, {101, "[part]"}, {102, "[padstack]"}, {103, "[pad]"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.eclass);
        planclass = c.eclass;
        strcpy(planname, "brd");
        strcpy(pfname, ddb.c_str());
        Params a;
        // The class serves as the value, so a set read under the wrong name would show another
        // number.
        a.grid = c.eclass;
        ASSERT_EQ(ls_storelaypar(a.table), 0);
        EXPECT_EQ(readset(ddb, c.set)[0].ival, c.eclass);
        Params b;
        ASSERT_EQ(ls_loadlaypar(ddb.c_str(), c.eclass, "brd", b.table), 0);
        EXPECT_EQ(b.grid, c.eclass);
    }

    // Other classes have no set: nothing read, nothing written.
    std::string other = dir.file("other.ddb");
    planclass = 800;
    strcpy(pfname, other.c_str());
    Params p;
    EXPECT_EQ(ls_storelaypar(p.table), 0);
    EXPECT_EQ(ls_loadlaypar(other.c_str(), 800, "brd", p.table), 0);
    // A size of -1 means that the file was not even created.
    EXPECT_EQ(filesize(other), -1);
    planclass = -1;
    planname[0] = pfname[0] = '\0';
}

} // namespace
