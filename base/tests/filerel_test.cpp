// Relational tables in a database file: preparing the file, the catalog and
// the free-class list through creates and drops, rows and their index lists,
// the statuses of the table operations, damaged catalog and index records,
// and random inserts and deletes against a model.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string.h>
#include <string>
#include <vector>

#include "base/filecheck.h"
#include "base/filerel.h"
#include "base/memalloc.h"
#include "base/tests/dbbytes.h"
#include "base/tests/dbcheck.h"
#include "base/tests/testdir.h"

namespace {

// The bytes of the record a key points at.
std::vector<int> recordof(int h, int32_t keyclass, const char *key)
{
    // An empty result stands for a missing key or an unreadable record as well as for a record
    // without bytes.
    std::vector<int> v;
    if (d_setkeyclass(h, keyclass) != 0)
        return v;
    int32_t a = d_findkey(h, key);
    if (a < 0 || d_getstart(h, a) < 0)
        return v;
    int c;
    while ((c = d_getchar(h)) >= 0)
        v.push_back(c);
    d_getend(h);
    return v;
}

// Writes a record of the given bytes and points key (class, name) at it,
// inserting the key when it is absent.
int32_t putrecord(int h, int32_t keyclass, const char *key, const std::vector<int> &bytes)
{
    // The new record is complete before the key is pointed at it. The record the key named before
    // is not erased, so a test that kept its address can point the key back.
    EXPECT_EQ(d_putstart(h), 0);
    for (int b : bytes)
        EXPECT_EQ(d_putchar(h, b), 0);
    int32_t a = d_putend(h);
    EXPECT_GE(a, 0);
    EXPECT_EQ(d_setkeyclass(h, keyclass), 0);
    // d_modkey fails when the key is absent, and the insert then takes its place.
    if (d_modkey(h, key, a) != 0) {
        EXPECT_EQ(d_inskey(h, key, a), 0);
    }
    return a;
}

// One key as d_check reports it; value is the address of the record the key points at.
struct KeyEntry {
    int32_t keyclass;
    std::string name;
    int32_t value;
};

void collectkey(int32_t keyclass, const char *name, int32_t value, void *ctx)
{
    static_cast<std::vector<KeyEntry> *>(ctx)->push_back({keyclass, name, value});
}

// Every key of the file, and the checker's verdict.
std::vector<KeyEntry> checkfile(int h, int *problems)
{
    std::vector<KeyEntry> keys;
    d_checkopt opt = {};
    opt.onkey = collectkey;
    opt.ctx = &keys;
    *problems = d_check(h, &opt);
    // Each message of the checker becomes a test failure of its own, so the log shows what is
    // wrong beside the bare problem count.
    for (int i = 0; i < d_checkcount(); i++)
        ADD_FAILURE() << d_checkmsg(i);
    return keys;
}

// The last item of the list stands for itself and every class above it: {4354, 4355, 4358} means
// that 4356 and 4357 are in use and everything from 4358 up is free.
std::vector<int32_t> freeclasses(int h)
{
    d_setkeyclass(h, DU_INFOCLASS);
    int32_t a = d_findkey(h, DU_INFOKEY);
    // The list starts out empty so that the free below also covers the paths on which nothing was
    // read.
    du_itemlist l = {nullptr, 0, 0};
    std::vector<int32_t> v;
    if (a >= 0 && readitemlist(h, a, &l) == 0)
        v.assign(l.item, l.item + l.n);
    du_freeitemlist(&l);
    return v;
}

// The arguments of one call to the data function, kept so that whole listings can be compared at
// once.
struct HelpRow {
    std::string text;
    int32_t ival;
    int present, type;
    std::string table, field;
    int pos;
    bool operator==(const HelpRow &o) const
    {
        return text == o.text && ival == o.ival && present == o.present && type == o.type &&
               table == o.table && field == o.field && pos == o.pos;
    }
};
// The data function gets no context pointer, so its calls are collected here. SetUp clears both
// variables for each test.
std::vector<HelpRow> helprows;
int helpstop = -1;   // stop at this call

int collecthelp(const char *text, int32_t ival, double, int present, int type, const char *table,
                const char *field, int pos)
{
    // A std::string must not be built from a null pointer, so a null text is recorded as a visible
    // marker.
    helprows.push_back({text ? text : "(null)", ival, present, type, table, field, pos});
    // A nonzero result stops the listing. The default of -1 never equals the row count, so nothing
    // is stopped unless a test sets helpstop.
    return static_cast<int>(helprows.size()) == helpstop;
}

// Gives each test a prepared database file in a directory of its own. create and drop open and
// close the file themselves, so a test must not rely on table descriptors from before such a call.
class RelTables : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, and path is built from dir, so
    // dir has to come first.
    TestDir dir;
    std::string path = dir.file("rel.ddb");
    void SetUp() override
    {
        helprows.clear();
        helpstop = -1;
        ASSERT_EQ(du_init(path.c_str(), 1), 0);
    }
    void TearDown() override
    {
        // Table descriptors and file handles live outside the fixture, so a test that stops at a
        // failed ASSERT would otherwise hand them on to the next one.
        du_reset();
        d_reset();
        d_checkreset();
    }

    struct Field {
        int type;
        const char *name;
    };
    // create table name (fields)
    int create(const char *name, std::vector<Field> fields)
    {
        // A table is made by du_tabstart, one du_tabentry for each field and du_tabend. The first
        // failure skips the remaining steps, but the file is closed in either case.
        int h = du_open(path.c_str(), 1);
        EXPECT_GE(h, 0);
        int rc = du_tabstart(h, name);
        for (const auto &f : fields)
            if (rc == 0)
                rc = du_tabentry(h, f.type, f.name);
        if (rc == 0)
            rc = du_tabend(h);
        // du_close may set d_errstat itself, so the status of the statement is kept across it for
        // the caller to check.
        int status = d_errstat;
        EXPECT_EQ(du_close(h), 0);
        d_errstat = status;
        return rc;
    }
    int drop(const char *name)
    {
        int h = du_open(path.c_str(), 1);
        int rc = du_tabdrop(h, name);
        // As in create, the status of the drop must survive the close.
        int status = d_errstat;
        EXPECT_EQ(du_close(h), 0);
        d_errstat = status;
        return rc;
    }
};

// A value for an insert, as the statement parser hands it over.
struct Val {
    enum { EMPTY, NUM, STR, DATE, BOOL } kind;
    // Holds the number of a NUM and also the 0 or 1 of a BOOL.
    double num;
    std::string str;
    int d, m, y;
};
Val num(double x) { return {Val::NUM, x, "", 0, 0, 0}; }
Val str(const std::string &s) { return {Val::STR, 0, s, 0, 0, 0}; }
Val date(int d, int m, int y) { return {Val::DATE, 0, "", d, m, y}; }
Val boolean(int b) { return {Val::BOOL, static_cast<double>(b), "", 0, 0, 0}; }
Val empty() { return {Val::EMPTY, 0, "", 0, 0, 0}; }

int setvalue(const Val &v)
{
    switch (v.kind) {
    case Val::NUM:
        // Both forms of the number are handed over, and the field's type decides which is stored:
        // 7.9 arrives as 7 and 7.9, and an integer field keeps 7. The value must fit an int32_t
        // for the cast to be defined.
        return du_numvalue(static_cast<int32_t>(v.num), v.num);
    case Val::STR:
        return du_strvalue(v.str.c_str());
    case Val::DATE:
        return du_datevalue(v.d, v.m, v.y);
    case Val::BOOL:
        return du_boolvalue(static_cast<int>(v.num));
    default:
        return du_emptyvalue();
    }
}

// insert into table values (...) on an open handle.
int insert(int h, const char *table, const std::vector<Val> &vals)
{
    // Repeated calls on one handle get the same descriptor back, so several rows can be inserted
    // before the file is closed.
    int t = du_preptab(h, table);
    if (t < 0 || du_valueinit(t) != 0)
        return -1;
    // Each value is set first and then added to the next field of the row. A refused value returns
    // before du_valueend, so no part of the row is stored.
    for (const auto &v : vals)
        if (setvalue(v) != 0 || du_tabaddvalue(t) != 0)
            return -1;
    return du_valueend(h, t);
}

// Deletes row number n of a loaded table.
int deleterow(int h, int t, int32_t n)
{
    char key[DU_ROWKEYLEN + 1];
    // Row keys have a fixed width, such as "0000000001" for row 1, so their byte order is the
    // order of the row numbers.
    du_rowkey(n, key);
    d_setkeyclass(h, tabl[t]->rowclass);
    int32_t a = d_findkey(h, key);
    // du_delrec is given no address. It works on the row that du_readrec loaded, whose values tell
    // which index lists name it, so the read has to come first.
    if (a < 0 || du_readrec(h, t, a) != 0)
        return -1;
    return du_delrec(h, t);
}

TEST(RelInit, PreparesOnceAndLeavesOtherFilesAlone)
{
    TestDir dir;
    std::string path = dir.file("new.ddb");
    // With 0 a missing file is an error, with 1 it is created, and other modes are refused. A
    // result of 0 means the file was prepared now, and 1 that it already was.
    EXPECT_EQ(du_init(path.c_str(), 0), -1);
    EXPECT_EQ(d_errstat, 130);
    // du_errstring keeps at most the first 40 characters of the path.
    EXPECT_STREQ(du_errstring, path.substr(0, 40).c_str());
    EXPECT_EQ(du_init(path.c_str(), 2), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(du_init(path.c_str(), 1), 0);
    EXPECT_EQ(du_init(path.c_str(), 1), 1);
    EXPECT_EQ(du_init(path.c_str(), 0), 1);
    int h = d_open(path.c_str(), 0);
    EXPECT_EQ(freeclasses(h), std::vector<int32_t>{4352});
    // The stored list is a count of one followed by the class 4352 in two bytes.
    EXPECT_EQ(recordof(h, DU_INFOCLASS, "info"), (std::vector<int>{0x01, 0x91, 0x00}));
    d_close(h);

    // An existing database file without tables is prepared too.
    std::string plain = dir.file("plain.ddb");
    // d_creat makes a valid file without a free-class list, which is what du_init takes as not yet
    // prepared.
    ASSERT_EQ(d_close(d_creat(plain.c_str())), 0);
    EXPECT_EQ(du_init(plain.c_str(), 0), 0);

    // A file that is not a database, or one left open after a change, fails
    // with the open's status and keeps its bytes.
    std::string junk = dir.file("junk.ddb");
    std::vector<unsigned char> bytes(1024, 'x');
    writebytes(junk, bytes);
    EXPECT_EQ(du_init(junk.c_str(), 1), -1);
    EXPECT_EQ(d_errstat, 5);
    EXPECT_EQ(readbytes(junk), bytes);
    auto mod = readbytes(plain);
    // Only this byte changes, so the refusal with status 6 comes from the mark of an unfinished
    // change and not from other damage.
    mod[152] = 1;
    writebytes(plain, mod);
    EXPECT_EQ(du_init(plain.c_str(), 1), -1);
    EXPECT_EQ(d_errstat, 6);
    EXPECT_EQ(readbytes(plain), mod);
    // This test does not use the fixture, so it has to reset the file layer itself.
    d_reset();
}

TEST_F(RelTables, CreateAndDropKeepCatalogAndFreeClasses)
{
    // A table takes one class for its rows and one for the index of each field: here 4352 and 4353
    // to 4355, which leaves 4356 as the first free class.
    ASSERT_EQ(create("a", {{DU_TINT, "x"}, {DU_TSTRING, "y"}, {DU_TDATE, "z"}}), 0);
    int h = d_open(path.c_str(), 0);
    EXPECT_EQ(freeclasses(h), std::vector<int32_t>{4356});
    // format 1, row class 4352, (2, 4353, "x"), (4, 4354, "y"), (5, 4355, "z"), 1
    EXPECT_EQ(recordof(h, DU_CATCLASS, "a"),
              (std::vector<int>{0x01, 0x91, 0x00, 0x02, 0x91, 0x01, 0xE4, 'x', 0, 0x04, 0x91, 0x02, 0xE4,
                                'y', 0, 0x05, 0x91, 0x03, 0xE4, 'z', 0, 0x01}));
    d_close(h);

    // The refused duplicate must not use up classes. Table b then gets 4356 and 4357, and the
    // first step below finds 4358 at the head of the list.
    EXPECT_EQ(create("a", {{DU_TINT, "x"}}), -1);
    EXPECT_EQ(d_errstat, 264);
    EXPECT_STREQ(du_errstring, "a");
    ASSERT_EQ(create("b", {{DU_TBOOL, "f"}}), 0);
    EXPECT_EQ(drop("nope"), -1);
    EXPECT_EQ(d_errstat, 266);
    EXPECT_STREQ(du_errstring, "nope");

    // Each step: the table dropped or created, and the free-class list after.
    const struct { const char *drop, *create; std::vector<int32_t> free; } steps[] = {
        {nullptr, nullptr, {4358}},
        {"a", nullptr, {4352, 4353, 4354, 4355, 4358}},
        {nullptr, "c", {4354, 4355, 4358}},                // c takes 4352 and 4353
        {"b", nullptr, {4354}},                            // 4354..4358 run together
        {"c", nullptr, {4352}},
    };
    // Dropping b returns 4356 and 4357 to {4354, 4355, 4358}. That closes the gap below the open
    // end, so the whole run shrinks to its first class, 4354.
    for (const auto &s : steps) {
        if (s.drop) {
            ASSERT_EQ(drop(s.drop), 0) << s.drop;
        }
        if (s.create) {
            ASSERT_EQ(create(s.create, {{DU_TFLOAT, "v"}}), 0) << s.create;
        }
        h = d_open(path.c_str(), 0);
        EXPECT_EQ(freeclasses(h), s.free);
        d_close(h);
    }

    // Nothing is left but the free-class list, and the file is clean.
    h = d_open(path.c_str(), 0);
    int problems;
    auto keys = checkfile(h, &problems);
    EXPECT_EQ(problems, 0);
    // The one key left is that of the free-class list, so the drops removed the catalog entries as
    // well as the rows and indexes.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].keyclass, DU_INFOCLASS);
    d_close(h);
}

TEST_F(RelTables, ClassesRunOutAt8190)
{
    // The list [8190], its class written in the four-byte form (read alike).
    int h = d_open(path.c_str(), 1);
    putrecord(h, DU_INFOCLASS, "info", {0x01, 0xC0, 0x00, 0x1F, 0xFE});
    d_close(h);
    h = d_open(path.c_str(), 0);
    EXPECT_EQ(freeclasses(h), std::vector<int32_t>{8190});
    d_close(h);

    // The row class takes 8190, and the index of x would need 8191, which is past the last usable
    // class. The list was already rewritten by then, so the failed create still costs a class.
    EXPECT_EQ(create("t", {{DU_TINT, "x"}}), -1);
    EXPECT_EQ(d_errstat, 265);
    h = d_open(path.c_str(), 0);
    EXPECT_EQ(freeclasses(h), std::vector<int32_t>{8191});   // 8190 went to the row class
    d_close(h);
}

TEST_F(RelTables, RowsAndIndexKeysAsStored)
{
    ASSERT_EQ(create("t", {{DU_TINT, "i"}, {DU_TFLOAT, "f"}, {DU_TSTRING, "s"}, {DU_TDATE, "d"},
                           {DU_TBOOL, "b"}}),
              0);
    // Fifty characters are more than an index key holds but fewer than a string field allows, so
    // key and stored value must differ.
    std::string fifty(50, 'q');
    int h = du_open(path.c_str(), 1);
    ASSERT_EQ(insert(h, "t", {num(-5), num(1.0), str("ab"), date(15, 3, 1998), boolean(1)}), 0);
    // An insert without values still makes a row, with every field empty.
    ASSERT_EQ(insert(h, "t", {}), 0);
    ASSERT_EQ(insert(h, "t", {num(7.9), num(2), str(fifty), empty(), boolean(0)}), 0);
    ASSERT_EQ(du_close(h), 0);

    h = d_open(path.c_str(), 0);
    // A row record begins with its own row number and then holds the values in field order. The
    // date is stored as the string "19980315".
    EXPECT_EQ(recordof(h, 4352, "0000000001"),
              (std::vector<int>{0x01, 0x7B, 0xE3, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0xE4, 'a', 'b', 0, 0xE4, '1',
                                '9', '9', '8', '0', '3', '1', '5', 0, 0x01}));
    // An empty value is stored as a marker that depends on the field's type: integer and boolean
    // share one, string and date share another, and the real has its own.
    EXPECT_EQ(recordof(h, 4352, "0000000002"), (std::vector<int>{0x02, 0xF0, 0xF3, 0xF4, 0xF4, 0xF0}));

    // Every field's index: its keys, each with the rows holding that value.
    int problems;
    auto keys = checkfile(h, &problems);
    EXPECT_EQ(problems, 0);
    // Index lists hold record addresses, which depend on the layout of the file. Turning them back
    // into row numbers makes the expected lists readable.
    std::map<int32_t, int> rowof;     // record address -> row number
    for (const auto &k : keys)
        if (k.keyclass == 4352)
            rowof[k.value] = atoi(k.name.c_str());
    std::map<int32_t, std::map<std::string, std::vector<int>>> index;
    // The only table has 4352 as its row class, so every class above it is one of its indexes.
    for (const auto &k : keys)
        if (k.keyclass > 4352) {
            du_itemlist l = {nullptr, 0, 0};
            ASSERT_EQ(readitemlist(h, k.value, &l), 0);
            for (int i = 0; i < l.n; i++)
                index[k.keyclass][k.name].push_back(rowof.at(l.item[i]));
            du_freeitemlist(&l);
        }
    using Keys = std::map<std::string, std::vector<int>>;
    // The key of -5 is a minus sign and 999999999 - 5 = 999999994. Since '-' sorts before the
    // digits in ASCII, it comes before the key of 7.
    EXPECT_EQ(index[4353], (Keys{{"-999999994", {1}}, {"0000000007", {3}}, {"N", {2}}}));
    // The keys of 1.0 and 2.0 begin with 1023 and 1024, the biased exponents of these doubles, so
    // they sort as the numbers do.
    EXPECT_EQ(index[4354], (Keys{{"102300000000000000000", {1}}, {"102400000000000000000", {3}}, {"N", {2}}}));
    // An "I" and the first 39 characters make up the key, so longer strings with the same
    // beginning share one list. The "I" also keeps the string "N" apart from the key "N" of empty
    // values.
    EXPECT_EQ(index[4355], (Keys{{"Iab", {1}}, {"I" + fifty.substr(0, 39), {3}}, {"N", {2}}}));
    EXPECT_EQ(index[4356], (Keys{{"I19980315", {1}}, {"N", {2, 3}}}));
    EXPECT_EQ(index[4357], (Keys{{"T", {1}}, {"F", {3}}, {"N", {2}}}));
    d_close(h);

    // Read back in row order.
    h = du_open(path.c_str(), 0);
    int t = du_preptab(h, "t");
    ASSERT_EQ(t, 0);
    EXPECT_EQ(du_preptab(h, "t"), 0);    // named twice: one descriptor
    EXPECT_EQ(tabl[0]->usecount, 2);
    // The highest row in the file is 3, so the next insert gets 4.
    EXPECT_EQ(tabl[0]->nextrow, 4);
    ASSERT_GE(du_firstrow(h, t), 0);
    // Moving to another row refills the same array, so v stays usable through the whole walk.
    const du_value *v = tabl[t]->vals;
    EXPECT_EQ(tabl[t]->rownum, 1);
    EXPECT_EQ(v[0].ival, -5);
    EXPECT_EQ(v[1].dval, 1.0);
    EXPECT_STREQ(v[2].str, "ab");
    EXPECT_STREQ(v[3].str, "19980315");
    EXPECT_EQ(v[4].ival, 1);
    ASSERT_GE(du_nextrow(h, t), 0);
    EXPECT_EQ(tabl[t]->rownum, 2);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(v[i].present, 0) << i;
    ASSERT_GE(du_nextrow(h, t), 0);
    EXPECT_EQ(v[0].ival, 7);              // the integer part of a number
    EXPECT_EQ(v[1].dval, 2.0);
    // Only the index key is shortened; the record keeps all fifty characters.
    EXPECT_EQ(strlen(v[2].str), 50u);
    EXPECT_EQ(du_nextrow(h, t), -1);
    // Status 128 marks the normal end of the rows, so a caller has to look at it to tell the end
    // from a read error.
    EXPECT_EQ(d_errstat, 128);
    ASSERT_EQ(du_close(h), 0);
}

TEST_F(RelTables, ValuesThatDoNotFit)
{
    ASSERT_EQ(create("t", {{DU_TINT, "i"}, {DU_TFLOAT, "f"}, {DU_TSTRING, "s"}}), 0);
    int h = du_open(path.c_str(), 1);
    // The first value that does not fit decides the status, and the message names it as
    // table.field. Having more values than fields concerns no single field, so that case leaves
    // du_errstring alone.
    const struct { std::vector<Val> vals; int status; const char *errstring; } cases[] = {
        {{str("x")}, 256, "t.i"},
        {{boolean(1)}, 256, "t.i"},
        {{num(1), str("x")}, 256, "t.f"},
        {{num(1), num(2), date(1, 1, 2000)}, 256, "t.s"},
        {{num(1), num(2), str("x"), num(3)}, 257, ""},
        {{empty(), empty(), str(std::string(256, 'x'))}, 258, "t.s"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        // Cleared so that a name left by the previous case cannot pass for this one's.
        du_errstring[0] = 0;
        EXPECT_EQ(insert(h, "t", c.vals), -1);
        EXPECT_EQ(d_errstat, c.status);
        EXPECT_STREQ(du_errstring, c.errstring);
    }
    // A number fits a float field; 255 characters fit a string.
    EXPECT_EQ(insert(h, "t", {empty(), num(3), str(std::string(255, 'x'))}), 0);
    EXPECT_EQ(du_preptab(h, "u"), -1);
    EXPECT_EQ(d_errstat, 266);
    EXPECT_STREQ(du_errstring, "u");
    ASSERT_EQ(du_close(h), 0);

    h = du_open(path.c_str(), 0);
    ASSERT_EQ(du_preptab(h, "t"), 0);
    ASSERT_GE(du_firstrow(h, 0), 0);
    EXPECT_EQ(tabl[0]->rownum, 1);       // the refused rows left nothing behind
    EXPECT_EQ(tabl[0]->vals[1].dval, 3.0);
    EXPECT_EQ(strlen(tabl[0]->vals[2].str), 255u);
    EXPECT_EQ(du_nextrow(h, 0), -1);
    ASSERT_EQ(du_close(h), 0);
}

TEST_F(RelTables, RowNumbersAndDeletes)
{
    ASSERT_EQ(create("t", {{DU_TINT, "i"}, {DU_TSTRING, "s"}}), 0);
    ASSERT_EQ(create("u", {{DU_TBOOL, "b"}}), 0);
    int h = du_open(path.c_str(), 1);
    // Row 2 gets an empty i, and s is left out of all three rows, so both indexes have an "N"
    // list.
    for (int i = 1; i <= 3; i++)
        ASSERT_EQ(insert(h, "t", {i == 2 ? empty() : num(i)}), 0);
    ASSERT_EQ(insert(h, "u", {boolean(1)}), 0);
    ASSERT_EQ(du_close(h), 0);

    // Deleting the highest row: the next statement reuses its number.
    h = du_open(path.c_str(), 1);
    int t = du_preptab(h, "t");
    ASSERT_EQ(deleterow(h, t, 3), 0);
    // The row key went with the first delete, so the lookup in deleterow already fails.
    EXPECT_EQ(deleterow(h, t, 3), -1);
    ASSERT_EQ(du_close(h), 0);
    // Preparing the table on the new handle works out the next number from the rows that are left.
    // The highest is 2, so the new row becomes 3 again.
    h = du_open(path.c_str(), 1);
    ASSERT_EQ(insert(h, "t", {num(30)}), 0);
    EXPECT_EQ(tabl[0]->rownum, 3);

    // A row with empty values leaves the "N" lists as well.
    ASSERT_EQ(deleterow(h, 0, 2), 0);
    ASSERT_EQ(du_close(h), 0);
    h = d_open(path.c_str(), 0);
    int problems;
    auto keys = checkfile(h, &problems);
    EXPECT_EQ(problems, 0);
    // A key must vanish together with the last row in its list: "N" of index 4353 held only row 2
    // and has to be gone, while "N" of 4354 still holds rows 1 and 3.
    std::vector<std::string> names;
    for (const auto &k : keys)
        if (k.keyclass == 4353 || k.keyclass == 4354)
            names.push_back(std::to_string(k.keyclass) + ":" + k.name);
    // i: 1 and 30 (the empty value of row 2 is gone); s: empty in rows 1 and 3.
    EXPECT_EQ(names, (std::vector<std::string>{"4353:0000000001", "4353:0000000030", "4354:N"}));
    d_close(h);

    // A condition's rows: one table only, and at least one row.
    h = du_open(path.c_str(), 1);
    ASSERT_EQ(du_preptab(h, "t"), 0);
    // Descriptors are numbered in the order in which the tables are prepared, so u becomes 1.
    ASSERT_EQ(du_preptab(h, "u"), 1);
    du_itemlist rows = {nullptr, 0, 0};
    // With two tables prepared, a list of record addresses does not say which table it means, and
    // the call is refused before the empty list matters.
    EXPECT_EQ(du_delselected(h, &rows), -1);
    EXPECT_EQ(d_errstat, 259);
    ASSERT_EQ(du_close(h), 0);
    h = du_open(path.c_str(), 1);
    ASSERT_EQ(du_preptab(h, "t"), 0);
    EXPECT_EQ(du_delselected(h, &rows), -1);
    EXPECT_EQ(d_errstat, 268);
    int32_t first = du_firstrow(h, 0);
    ASSERT_GE(first, 0);
    // The list takes record addresses as du_firstrow returns them, not row numbers.
    du_additem(&rows, first);
    EXPECT_EQ(du_delselected(h, &rows), 0);
    du_freeitemlist(&rows);
    ASSERT_GE(du_firstrow(h, 0), 0);
    // Rows 1 and 3 were left, and the list named row 1, so row 3 is now the first.
    EXPECT_EQ(tabl[0]->rownum, 3);
    ASSERT_EQ(du_close(h), 0);

    // Without a condition every row of every named table goes, indexes too.
    h = du_open(path.c_str(), 1);
    ASSERT_EQ(du_preptab(h, "t"), 0);
    ASSERT_EQ(du_preptab(h, "u"), 1);
    ASSERT_EQ(du_deltabs(h), 0);
    ASSERT_EQ(du_close(h), 0);
    h = d_open(path.c_str(), 0);
    keys = checkfile(h, &problems);
    EXPECT_EQ(problems, 0);
    // Row and index classes start at 4352, so a key at or above it would be a leftover of a
    // deleted row. The catalog and the free-class list lie below.
    for (const auto &k : keys)
        EXPECT_LT(k.keyclass, 4352) << k.keyclass << " " << k.name;
    d_close(h);
    h = du_open(path.c_str(), 1);
    // With no rows left, the numbering starts again at 1.
    ASSERT_EQ(insert(h, "t", {num(1)}), 0);
    EXPECT_EQ(tabl[0]->rownum, 1);
    ASSERT_EQ(du_close(h), 0);
}

TEST_F(RelTables, HelpListsTablesAndFields)
{
    int h = du_open(path.c_str(), 0);
    du_setdatafunc(collecthelp);
    EXPECT_EQ(du_help(h), 0);        // no tables: no calls
    EXPECT_TRUE(helprows.empty());
    ASSERT_EQ(du_close(h), 0);

    ASSERT_EQ(create("zeta", {{DU_TINT, "n"}}), 0);
    ASSERT_EQ(create("Alpha", {{DU_TSTRING, "name"}, {DU_TBOOL, "ok"}}), 0);
    h = du_open(path.c_str(), 0);
    du_setdatafunc(collecthelp);
    ASSERT_EQ(du_help(h), 0);
    ASSERT_EQ(du_helptab(h, "Alpha"), 0);
    // Tables come in byte order of their names, not in order of creation. A field's number is its
    // index class: zeta holds 4352 and 4353 and Alpha's rows 4354, so name has 4355 and ok 4356.
    // Positions count from 1.
    EXPECT_EQ(helprows, (std::vector<HelpRow>{
                            {"Alpha", 0, 1, DU_TSTRING, "Alpha", "", 0},
                            {"zeta", 0, 1, DU_TSTRING, "zeta", "", 0},
                            {"name", 4355, 1, DU_TSTRING, "Alpha", "name", 1},
                            {"ok", 4356, 1, DU_TBOOL, "Alpha", "ok", 2},
                        }));
    // The stop compares the number of collected rows with helpstop, so the rows from before have
    // to go for the first call to be the one that stops.
    helprows.clear();
    helpstop = 1;
    EXPECT_EQ(du_help(h), -1);
    EXPECT_EQ(d_errstat, 267);
    EXPECT_EQ(du_helptab(h, "none"), -1);
    EXPECT_EQ(d_errstat, 266);
    ASSERT_EQ(du_close(h), 0);
}

// Damaged catalog records and index lists give a status, never a crash.
TEST_F(RelTables, DamagedCatalogRecords)
{
    ASSERT_EQ(create("t", {{DU_TINT, "i"}}), 0);
    std::string longname(41, 'n');
    // Apart from the length of its name, this is a complete record with one integer field, so the
    // length alone causes the refusal.
    std::vector<int> longrec = {0x01, 0x91, 0x00, 0x02, 0x91, 0x01, 0xE4};
    longrec.insert(longrec.end(), longname.begin(), longname.end());
    longrec.insert(longrec.end(), {0, 0x01});
    const struct { const char *what; std::vector<int> rec; int status; } cases[] = {
        {"format 2", {0x02, 0x91, 0x00, 0x01}, 11},
        {"format 0", {0x00, 0x91, 0x00, 0x01}, 6},
        {"empty record", {}, 6},
        {"no end", {0x01, 0x91, 0x00, 0x02, 0x91, 0x01, 0xE4, 'i', 0}, 6},
        {"field type 9", {0x01, 0x91, 0x00, 0x09, 0x91, 0x01, 0xE4, 'i', 0, 0x01}, 6},
        {"row class 4096", {0x01, 0x90, 0x00, 0x01}, 6},
        {"index class 8192", {0x01, 0x91, 0x00, 0x02, 0xC0, 0x00, 0x20, 0x00, 0xE4, 'i', 0, 0x01}, 6},
        {"name not a string", {0x01, 0x91, 0x00, 0x02, 0x91, 0x01, 0x05, 0x01}, 6},
        {"empty name", {0x01, 0x91, 0x00, 0x02, 0x91, 0x01, 0xE4, 0, 0x01}, 6},
        {"41-character name", longrec, 6},
        {"bad lead byte", {0x01, 0xE8, 0x01}, 6},
    };
    // An unknown higher format has a status of its own, 11, while format 0 counts as damage like
    // the rest.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int h = d_open(path.c_str(), 1);
        // Writing through the record layer bypasses the checks of the table functions, which would
        // not produce such a record.
        putrecord(h, DU_CATCLASS, "t", c.rec);
        ASSERT_EQ(d_close(h), 0);
        h = du_open(path.c_str(), 1);
        EXPECT_EQ(du_preptab(h, "t"), -1);
        EXPECT_EQ(d_errstat, c.status);
        EXPECT_STREQ(du_errstring, "t");
        // A drop reads its classes from this same record, so it has to refuse what du_preptab
        // refuses.
        EXPECT_EQ(du_tabdrop(h, "t"), -1);
        EXPECT_EQ(d_errstat, c.status);
        EXPECT_EQ(du_helptab(h, "t"), -1);
        ASSERT_EQ(du_close(h), 0);
    }

    // A catalog key that points at no record.
    int h = d_open(path.c_str(), 1);
    d_setkeyclass(h, DU_CATCLASS);
    for (int32_t bad : {-1, 3, 1 << 20}) {
        SCOPED_TRACE(bad);
        ASSERT_EQ(d_modkey(h, "t", bad), 0);
        du_errstring[0] = 0;
        EXPECT_EQ(du_preptab(h, "t"), -1);
        EXPECT_EQ(d_errstat, 6);
        // The handle comes from d_open and stays open over all three addresses, so the descriptors
        // are released by hand before the next try.
        du_freetabs();
    }
    ASSERT_EQ(d_close(h), 0);
}

TEST_F(RelTables, DamagedRowsIndexesAndClassList)
{
    ASSERT_EQ(create("t", {{DU_TINT, "i"}, {DU_TSTRING, "s"}}), 0);
    int h = du_open(path.c_str(), 1);
    ASSERT_EQ(insert(h, "t", {num(5), str("a")}), 0);
    ASSERT_EQ(insert(h, "t", {num(6), str("b")}), 0);
    ASSERT_EQ(du_close(h), 0);

    // Row values of another type than their field, or a string too long.
    std::vector<int> longrow = {0x01, 0x05, 0xE4};
    longrow.insert(longrow.end(), 256, 'x');
    longrow.push_back(0);
    // A readable value of the wrong type gives 8, a record that cannot be read 6, and a string
    // over 255 characters 258. The last case is well formed, but its row number 2 contradicts its
    // key.
    const struct { const char *what; std::vector<int> rec; int status; } rows[] = {
        {"string in an integer field", {0x01, 0xE4, 'x', 0, 0xE4, 'a', 0}, 8},
        {"empty real in an integer field", {0x01, 0xF3, 0xF4}, 8},
        {"integer in a string field", {0x01, 0x05, 0x05}, 8},
        {"invalid lead byte", {0x01, 0xF1, 0xF4}, 6},
        {"cut short", {0x01, 0x05}, 6},
        {"string without its end", {0x01, 0x05, 0xE4, 'a'}, 6},
        {"256 characters", longrow, 258},
        {"row number of another row", {0x02, 0x05, 0xE4, 'a', 0}, 6},
    };
    h = d_open(path.c_str(), 1);
    d_setkeyclass(h, 4352);
    // The address of the good record is kept because each case points the key elsewhere; it is put
    // back after the loop.
    int32_t row1 = d_findkey(h, "0000000001");
    ASSERT_EQ(d_close(h), 0);
    for (const auto &c : rows) {
        SCOPED_TRACE(c.what);
        h = du_open(path.c_str(), 1);
        int32_t a = putrecord(h, 4352, "0000000001", c.rec);
        ASSERT_EQ(du_preptab(h, "t"), 0);
        EXPECT_EQ(du_firstrow(h, 0), -1);
        EXPECT_EQ(d_errstat, c.status);
        // Deleting needs the row's values to find its index entries, so it stops at the same
        // damage with the same status.
        EXPECT_EQ(du_deltabs(h), -1);
        EXPECT_EQ(d_errstat, c.status);
        // The key is left pointing at an erased record only until the next case, or the repair
        // after the loop, sets it again.
        d_erase(h, a);
        ASSERT_EQ(du_close(h), 0);
    }
    h = d_open(path.c_str(), 1);
    d_setkeyclass(h, 4352);
    ASSERT_EQ(d_modkey(h, "0000000001", row1), 0);
    ASSERT_EQ(d_close(h), 0);

    // Index lists that lose a row's entry, or lose its key.
    const struct { const char *what; int32_t keyclass; const char *key; std::vector<int> list; int status; } lists[] = {
        {"row missing from its list", 4353, "0000000005", {0x01, 0x01}, 6},
        {"list not ascending", 4354, "Ia", {0x02, 0x8F, 0x00, 0x3F}, 6},
        {"count beyond the record", 4353, "0000000005", {0x05, 0x40}, 6},
        {"negative count", 4353, "0000000005", {0x7F}, 6},
        {"address not an integer", 4353, "0000000005", {0x01, 0xE4, 0}, 6},
        {"list key points nowhere", 4353, "0000000005", {}, 6},
    };
    for (const auto &c : lists) {
        SCOPED_TRACE(c.what);
        TestDir d2;
        std::string copy = d2.file("c.ddb");
        // Each case works on a copy, since a delete that fails halfway may already have changed
        // the file.
        writebytes(copy, readbytes(path));
        h = d_open(copy.c_str(), 1);
        if (c.list.empty()) {
            d_setkeyclass(h, c.keyclass);
            // An empty list in the table selects this case: the key stays, but no record starts at
            // address 7.
            ASSERT_EQ(d_modkey(h, c.key, 7), 0);
        } else {
            putrecord(h, c.keyclass, c.key, c.list);
        }
        ASSERT_EQ(d_close(h), 0);
        h = du_open(copy.c_str(), 1);
        ASSERT_EQ(du_preptab(h, "t"), 0);
        du_errstring[0] = 0;
        EXPECT_EQ(du_deltabs(h), -1);
        EXPECT_EQ(d_errstat, c.status);
        // The message names the key of the damaged list, not the table.
        EXPECT_STREQ(du_errstring, c.key);
        ASSERT_EQ(du_close(h), 0);
    }
    // Here the index key itself is missing, so the search ends with the not-found status 128 and
    // not with 6 for damage.
    h = d_open(path.c_str(), 1);
    d_setkeyclass(h, 4354);
    ASSERT_EQ(d_delkey(h, "Ia"), 0);
    ASSERT_EQ(d_close(h), 0);
    h = du_open(path.c_str(), 1);
    ASSERT_EQ(du_preptab(h, "t"), 0);
    EXPECT_EQ(du_deltabs(h), -1);
    EXPECT_EQ(d_errstat, 128);
    EXPECT_STREQ(du_errstring, "Ia");
    ASSERT_EQ(du_close(h), 0);

    // Row keys that are not row numbers.
    h = d_open(path.c_str(), 1);
    // The row number in the record is sound; only the key "x" is wrong. du_preptab already refuses
    // it, since it has to work out the next row number from the row keys.
    putrecord(h, 4352, "x", {0x03, 0x05, 0xF4});
    ASSERT_EQ(d_close(h), 0);
    h = du_open(path.c_str(), 1);
    EXPECT_EQ(du_preptab(h, "t"), -1);
    EXPECT_EQ(d_errstat, 6);
    ASSERT_EQ(du_close(h), 0);

    // The free-class list: empty, not ascending, outside the classes, absent.
    const struct { const char *what; std::vector<int> rec; } classlists[] = {
        {"empty", {0x00}},
        {"descending", {0x02, 0x91, 0x05, 0x91, 0x04}},
        {"class 4096", {0x01, 0x90, 0x00}},
    };
    // An empty list counts as damage because even a file without tables keeps one item, the start
    // of the open range at the end.
    for (const auto &c : classlists) {
        SCOPED_TRACE(c.what);
        h = d_open(path.c_str(), 1);
        putrecord(h, DU_INFOCLASS, "info", c.rec);
        ASSERT_EQ(d_close(h), 0);
        EXPECT_EQ(create("u", {{DU_TINT, "i"}}), -1);
        EXPECT_EQ(d_errstat, 6);
    }
    // Without its key the list is not found at all, which gives 128 and the name of the key.
    h = d_open(path.c_str(), 1);
    d_setkeyclass(h, DU_INFOCLASS);
    ASSERT_EQ(d_delkey(h, "info"), 0);
    ASSERT_EQ(d_close(h), 0);
    EXPECT_EQ(create("u", {{DU_TINT, "i"}}), -1);
    EXPECT_EQ(d_errstat, 128);
    EXPECT_STREQ(du_errstring, "info");
}

// Random inserts and deletes on a table with three indexed fields, against a
// model; after every batch the rows, every index list and the file checker
// must agree with it.
TEST_F(RelTables, AgreesWithAModelUnderRandomInsertsAndDeletes)
{
    ASSERT_EQ(create("m", {{DU_TINT, "n"}, {DU_TSTRING, "s"}, {DU_TBOOL, "b"}}), 0);
    // The three flags say which fields have a value; n, s and b mean nothing while their flag is
    // 0.
    struct Row {
        int hasn, hass, hasb;
        int32_t n;
        std::string s;
        int b;
    };
    std::map<int32_t, Row> model;
    std::mt19937 rng(1234);
    // Strings of 45 equal characters and one differing letter get the same index key, which keeps
    // only the first 39. Rows with different values then share a list.
    const std::string longprefix(45, 'p');
    auto randrow = [&]() {
        Row r;
        r.hasn = rng() % 8 != 0;
        r.hass = rng() % 8 != 0;
        r.hasb = rng() % 4 != 0;
        // Only 41 different numbers occur, so many rows fall under the same key and their lists
        // grow and shrink.
        r.n = static_cast<int32_t>(rng() % 41) - 20;
        if (rng() % 16 == 0)
            r.n = rng() % 2 ? -2000000000 : 2000000000;
        int k = static_cast<int>(rng() % 12);
        // The other strings have 0 to 4 characters. The one of length 0 is a present value and
        // must not be confused with an empty field.
        r.s = k < 4 ? longprefix + static_cast<char>('a' + k) : std::string(static_cast<size_t>(k % 5), 'x');
        r.b = static_cast<int>(rng() % 2);
        return r;
    };

    auto verify = [&]() {
        int h = du_open(path.c_str(), 0);
        ASSERT_GE(h, 0);
        ASSERT_EQ(du_preptab(h, "m"), 0);
        du_table *t = tabl[0];
        std::map<int32_t, int32_t> addrof;   // row number -> record
        // The key each record should have in each index, computed from the row as it was read
        // back.
        std::map<int32_t, std::string> keyof[3];
        int32_t a = du_firstrow(h, 0);
        while (a >= 0) {
            auto it = model.find(t->rownum);
            ASSERT_NE(it, model.end()) << t->rownum;
            const Row &r = it->second;
            EXPECT_EQ(t->vals[0].present, r.hasn);
            EXPECT_EQ(t->vals[1].present, r.hass);
            EXPECT_EQ(t->vals[2].present, r.hasb);
            if (r.hasn) {
                EXPECT_EQ(t->vals[0].ival, r.n);
            }
            if (r.hass) {
                EXPECT_EQ(std::string(t->vals[1].str), r.s);
            }
            if (r.hasb) {
                EXPECT_EQ(t->vals[2].ival, r.b);
            }
            addrof[t->rownum] = a;
            for (int f = 0; f < 3; f++) {
                char k[DDB_MAXNAME + 1];
                du_valuekey(t->fields[f].type, &t->vals[f], k);
                keyof[f][a] = k;
            }
            a = du_nextrow(h, 0);
        }
        // The loop also ends on a read error; only 128 shows that all rows were seen.
        ASSERT_EQ(d_errstat, 128);
        // Every row read was found in the model, so equal sizes mean that none is missing.
        ASSERT_EQ(addrof.size(), model.size());

        // Each row is in exactly one list of each index: the list of its key.
        for (int f = 0; f < 3; f++) {
            std::map<int32_t, int> seen;
            char name[DDB_MAXNAME + 1] = "";
            d_setkeyclass(h, t->fields[f].iclass);
            int32_t la = d_gtkey(h, nullptr);
            while (la >= 0) {
                // d_lastkey is shared by all key searches, so the name is copied before other
                // calls can change it. The walk goes on from this copy.
                snprintf(name, sizeof name, "%s", d_lastkey);
                du_itemlist l = {nullptr, 0, 0};
                ASSERT_EQ(readitemlist(h, la, &l), 0);
                // A list without rows should have been removed together with its key.
                EXPECT_GT(l.n, 0);
                for (int i = 0; i < l.n; i++) {
                    auto it = keyof[f].find(l.item[i]);
                    ASSERT_NE(it, keyof[f].end()) << "index " << f << " key " << name << " names a dead row";
                    EXPECT_EQ(it->second, name);
                    seen[l.item[i]]++;
                }
                du_freeitemlist(&l);
                // The walk sets the class again so that it does not depend on the one left behind
                // by reading the list.
                d_setkeyclass(h, t->fields[f].iclass);
                la = d_gtkey(h, name);
            }
            // As many different records as rows, each counted once, means that no row is missing
            // from the index or listed twice.
            EXPECT_EQ(seen.size(), model.size());
            for (auto &s : seen)
                EXPECT_EQ(s.second, 1);
        }
        EXPECT_TRUE(fileclean(h));
        ASSERT_EQ(du_close(h), 0);
    };

    for (int batch = 0; batch < 12; batch++) {
        int h = du_open(path.c_str(), 1);
        ASSERT_EQ(du_preptab(h, "m"), 0);
        for (int op = 0; op < 150; op++) {
            // About 90 inserts and 60 deletes in a batch let the table grow slowly while old rows
            // keep leaving.
            if (model.empty() || rng() % 100 < 60) {
                Row r = randrow();
                // The number is taken before the insert, which uses it up; it is the row's key in
                // the model.
                int32_t n = tabl[0]->nextrow;
                std::vector<Val> vals = {r.hasn ? num(r.n) : empty(), r.hass ? str(r.s) : empty(),
                                         r.hasb ? boolean(r.b) : empty()};
                // b is the last field and is empty in this row, so leaving its value out must give
                // the same row as passing an empty one.
                if (rng() % 4 == 0 && !r.hasb)
                    vals.pop_back();        // a short value list leaves the rest empty
                ASSERT_EQ(du_valueinit(0), 0);
                for (const auto &v : vals) {
                    ASSERT_EQ(setvalue(v), 0);
                    ASSERT_EQ(du_tabaddvalue(0), 0);
                }
                ASSERT_EQ(du_valueend(h, 0), 0);
                model[n] = r;
            } else {
                auto it = model.begin();
                std::advance(it, static_cast<long>(rng() % model.size()));
                ASSERT_EQ(deleterow(h, 0, it->first), 0);
                model.erase(it);
            }
        }
        ASSERT_EQ(du_close(h), 0);
        verify();
        // A failed ASSERT inside verify only leaves the lambda, so the test has to stop here
        // itself.
        if (HasFatalFailure())
            return;
    }

    // Dropping the table leaves the file as it was prepared.
    ASSERT_EQ(drop("m"), 0);
    int h = d_open(path.c_str(), 0);
    EXPECT_TRUE(fileclean(h));
    // The table's four classes 4352 to 4355 are free again and have merged with the open range
    // behind them.
    EXPECT_EQ(freeclasses(h), std::vector<int32_t>{4352});
    d_setkeyclass(h, DU_CATCLASS);
    EXPECT_EQ(d_gtkey(h, nullptr), -1);
    d_close(h);
}

// Running out of memory, or a write failing, at any point of a statement
// gives a status and leaves nothing allocated; the file may hold what was
// written before (there is no transaction), but can be opened and read.
TEST_F(RelTables, FailuresAtEveryStepAreStatuses)
{
    ASSERT_EQ(create("t", {{DU_TINT, "i"}, {DU_TSTRING, "s"}}), 0);
    int h = du_open(path.c_str(), 1);
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(insert(h, "t", {num(i), str("v")}), 0);
    ASSERT_EQ(du_close(h), 0);
    auto good = readbytes(path);

    // Each statement on a fresh copy of the file, failing after n steps.
    auto statements = [&](int which) {
        int h = du_open(path.c_str(), 1);
        // With a low memory limit the open itself may fail, and d_errstat then already holds the
        // status to check.
        if (h < 0)
            return -1;
        int rc;
        du_setdatafunc(collecthelp);
        switch (which) {
        case 0:
            rc = du_tabstart(h, "u") == 0 && du_tabentry(h, DU_TDATE, "d") == 0 ? du_tabend(h) : -1;
            break;
        case 1:
            rc = insert(h, "t", {num(7), str("w")});
            break;
        case 2:
            rc = du_preptab(h, "t") == 0 ? du_deltabs(h) : -1;
            break;
        case 3:
            rc = du_tabdrop(h, "t");
            break;
        default:
            rc = du_help(h) == 0 ? du_helptab(h, "t") : -1;
            break;
        }
        // Closing and resetting can change d_errstat, so the statement's own status is put back
        // before returning.
        int status = d_errstat;
        du_close(h);
        // The reset drops what a failed statement or close left open, so the next round starts
        // from nothing.
        d_reset();
        d_errstat = status;
        return rc;
    };
    for (int which = 0; which < 5; which++) {
        for (int memory = 0; memory < 2; memory++) {
            // The trace number combines both loops: 31 is the table drop under failing
            // allocations, 30 the same under failing writes.
            SCOPED_TRACE(which * 10 + memory);
            int n = 0;
            // The limit n rises by one until the statement succeeds, so each allocation or write
            // on the way gets its turn to fail.
            for (;; n++) {
                writebytes(path, good);
                if (memory)
                    m_setfaillimit(n);
                else
                    d_setwritefail(n);
                int rc = statements(which);
                // The status is read at once, and both limits are lifted before the next round
                // restores the file.
                int status = d_errstat;
                m_setfaillimit(-1);
                d_setwritefail(-1);
                if (rc == 0)
                    break;
                ASSERT_EQ(status, memory ? 1 : 3) << n;
                // Bounds the loop in case a statement never succeeds.
                ASSERT_LT(n, 2000);
            }
        }
    }
}

} // namespace
