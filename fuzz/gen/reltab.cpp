// Writes the seed files of fuzz/corpus/reltab: a file without tables, one
// with three tables and their rows, and copies of it with one damaged
// catalog record, index list, row, free-class list or key each.
//
//   build-test/tests-bin/gen_reltab fuzz/corpus/reltab
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

#include "base/filerel.h"

// Builds sound relational tables through the du_ calls and then breaks copies of them through the
// lower d_ record calls. create() sets up the tables and fill() adds rows; damaged() copies the
// finished file and lets a small function change one spot, mostly by way of putrecord().
// tables.ddb must be filled and closed before the first copy is taken. A failure in a checked step
// goes to fail(), which ends the program.
static std::string dir;

static std::string file(const char *name) { return dir + "/" + name; }

// Reports the global d_errstat, so it has to be called before another database call can change
// that value.
static void fail(const char *what)
{
    fprintf(stderr, "gen_reltab: %s failed, status %d\n", what, d_errstat);
    exit(1);
}

static void copyfile(const std::string &from, const std::string &to)
{
    FILE *in = fopen(from.c_str(), "rb"), *out = fopen(to.c_str(), "wb");
    if (!in || !out)
        fail("copy");
    // An int, because fgetc() returns EOF outside the range of a byte; in a char, a 0xFF byte
    // could look like the end of the file.
    int c;
    while ((c = fgetc(in)) != EOF)
        fputc(c, out);
    fclose(in);
    fclose(out);
}

static void create(const char *path, const char *name, std::vector<std::pair<int, const char *>> fields)
{
    int h = du_open(path, 1);
    if (h < 0 || du_tabstart(h, name) != 0)
        fail("create");
    // Fields are added between du_tabstart() and du_tabend(), and their order here is the order in
    // which fill() has to add the values of a row.
    for (auto &f : fields)
        if (du_tabentry(h, f.first, f.second) != 0)
            fail("field");
    if (du_tabend(h) != 0 || du_close(h) != 0)
        fail("create end");
}

// Inserts n rows into the all-types table t1 (some values empty).
static void fill(const char *path, int n)
{
    int h = du_open(path, 1);
    int t = du_preptab(h, "t1");
    for (int i = 0; i < n; i++) {
        du_valueinit(t);
        // 37 and 50 have no common factor, so the values from -25 to 24 come in mixed order and
        // repeat only after 50 rows: row 0 gives -25, row 1 gives 12, row 2 gives 24. Row 3 and
        // every seventh row after it stay empty.
        i % 7 == 3 ? du_emptyvalue() : du_numvalue(i * 37 % 50 - 25, i * 37 % 50 - 25);
        du_tabaddvalue(t);
        i % 5 == 1 ? du_emptyvalue() : du_numvalue(i, i / 3.0 - 10);
        du_tabaddvalue(t);
        // Length and letter follow the row number: row 2 gives "cc", rows 0 and 45 an empty
        // string, and 44 characters are the longest.
        std::string s = std::string(static_cast<size_t>(i % 45), static_cast<char>('a' + i % 26));
        du_strvalue(s.c_str());
        du_tabaddvalue(t);
        // Days stop at 28, so the date is valid in every month.
        du_datevalue(1 + i % 28, 1 + i % 12, 1990 + i);
        du_tabaddvalue(t);
        du_boolvalue(i % 2);
        du_tabaddvalue(t);
        if (du_valueend(h, t) != 0)
            fail("insert");
    }
    du_close(h);
    h = du_open(path, 1);
    t = du_preptab(h, "t2");
    for (int i = 0; i < 3; i++) {
        du_valueinit(t);
        // Gives "y", "x", "x": out of sorted order and with one value twice.
        du_strvalue(i ? "x" : "y");
        du_tabaddvalue(t);
        if (du_valueend(h, t) != 0)
            fail("insert t2");
    }
    du_close(h);
}

static void putrecord(int h, int32_t keyclass, const char *key, std::vector<int> bytes)
{
    if (d_putstart(h) != 0)
        fail("putstart");
    for (int b : bytes)
        d_putchar(h, b);
    // d_putend() returns the address of the new record, which the key is pointed at below. The key
    // class has to be chosen before that, since the key calls take only the key itself.
    int32_t a = d_putend(h);
    if (a < 0 || d_setkeyclass(h, keyclass) != 0)
        fail("putend");
    // Redirects the key if it exists and inserts it otherwise, so the same helper can replace a
    // record or add one under a new key.
    if (d_modkey(h, key, a) != 0 && d_inskey(h, key, a) != 0)
        fail("key");
}

// A copy of base with one change made through the record level.
static void damaged(const std::string &base, const char *name, void (*change)(int h))
{
    std::string path = file(name);
    copyfile(base, path);
    int h = d_open(path.c_str(), 1);
    if (h < 0)
        fail(name);
    // change is a plain function pointer, so the lambdas passed in can't capture anything and work
    // with the handle alone.
    change(h);
    if (d_close(h) != 0)
        fail(name);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: gen_reltab corpus-directory\n");
        return 2;
    }
    dir = argv[1];
    std::string empty = file("empty.ddb"), tables = file("tables.ddb"), many = file("many.ddb");
    remove(empty.c_str());
    remove(tables.c_str());
    remove(many.c_str());
    if (du_init(empty.c_str(), 1) != 0 || du_init(tables.c_str(), 1) != 0 || du_init(many.c_str(), 1) != 0)
        fail("init");
    for (const std::string &p : {tables, many}) {
        // t1 has one column of each type used here, t2 has a single string column, and t3 gets no
        // rows from fill().
        create(p.c_str(), "t1", {{DU_TINT, "i"}, {DU_TFLOAT, "f"}, {DU_TSTRING, "s"}, {DU_TDATE, "d"}, {DU_TBOOL, "b"}});
        create(p.c_str(), "t2", {{DU_TSTRING, "name"}});
        create(p.c_str(), "t3", {{DU_TINT, "n"}, {DU_TINT, "m"}});
    }
    fill(tables.c_str(), 12);
    // With 120 rows the values of column i repeat, which the 12 rows of tables.ddb are too few
    // for.
    fill(many.c_str(), 120);

    // Catalog records.
    damaged(tables, "catformat.ddb", [](int h) { putrecord(h, DU_CATCLASS, "t1", {0x02, 0x91, 0x00, 0x01}); });
    damaged(tables, "cattype.ddb", [](int h) {
        putrecord(h, DU_CATCLASS, "t1", {0x01, 0x91, 0x00, 0x09, 0x91, 0x01, 0xE4, 'i', 0, 0x01});
    });
    damaged(tables, "catshort.ddb", [](int h) { putrecord(h, DU_CATCLASS, "t1", {0x01, 0x91}); });
    damaged(tables, "catclass.ddb", [](int h) {
        putrecord(h, DU_CATCLASS, "t3", {0x01, 0x90, 0x00, 0x02, 0x90, 0x01, 0xE4, 'n', 0, 0x01});
    });
    // The same record as in catclass.ddb, except that 0x91 stands in both places where that one
    // has 0x90.
    damaged(tables, "catshared.ddb", [](int h) {
        putrecord(h, DU_CATCLASS, "t3", {0x01, 0x91, 0x00, 0x02, 0x91, 0x01, 0xE4, 'n', 0, 0x01});
    });
    damaged(tables, "catnowhere.ddb", [](int h) {
        d_setkeyclass(h, DU_CATCLASS);
        // Points the key at address 5 without writing a record there.
        d_modkey(h, "t2", 5);
    });
    // Index lists of t1.i (class 4353) and t2.name.
    damaged(tables, "idxmissing.ddb", [](int h) { putrecord(h, 4353, "-999999999", {0x01, 0x01}); });
    // 12 is the value that row 1 gets from fill(), so this replaces the list of a value in use.
    damaged(tables, "idxorder.ddb", [](int h) { putrecord(h, 4353, "0000000012", {0x02, 0x8F, 0x00, 0x3F}); });
    damaged(tables, "idxcount.ddb", [](int h) { putrecord(h, 4353, "0000000012", {0x60, 0x40}); });
    damaged(tables, "idxnokey.ddb", [](int h) {
        d_setkeyclass(h, 4353);
        d_delkey(h, "N");
    });
    damaged(tables, "idxaddr.ddb", [](int h) {
        d_setkeyclass(h, 4359);
        // An address close to the largest 32-bit integer, far beyond the end of this small file.
        d_modkey(h, "Ix", 0x7FFFFFE0);
    });
    // Rows of t1.
    damaged(tables, "rowtype.ddb", [](int h) { putrecord(h, 4352, "0000000002", {0x02, 0xE4, 'x', 0, 0xF3, 0xF4, 0xF4, 0xF0}); });
    damaged(tables, "rowshort.ddb", [](int h) { putrecord(h, 4352, "0000000003", {0x03, 0x05}); });
    damaged(tables, "rowkey.ddb", [](int h) { putrecord(h, 4352, "zz", {0x03, 0xF0, 0xF3, 0xF4, 0xF4, 0xF0}); });
    damaged(tables, "rownumber.ddb", [](int h) { putrecord(h, 4352, "0000000004", {0x09, 0xF0, 0xF3, 0xF4, 0xF4, 0xF0}); });
    damaged(tables, "rowlong.ddb", [](int h) {
        // Built in steps to get a text of 300 characters between the leading and closing bytes,
        // far longer than the strings fill() writes.
        std::vector<int> r = {0x05, 0xF0, 0xF3, 0xE4};
        r.insert(r.end(), 300, 'L');
        r.insert(r.end(), {0, 0xF4, 0xF0});
        putrecord(h, 4352, "0000000005", r);
    });
    // The free-class list.
    damaged(tables, "infoempty.ddb", [](int h) { putrecord(h, DU_INFOCLASS, "info", {0x00}); });
    damaged(tables, "infolow.ddb", [](int h) { putrecord(h, DU_INFOCLASS, "info", {0x02, 0x90, 0x00, 0x91, 0x10}); });
    // Removes the key itself, where the two seeds before keep it and replace its record.
    damaged(tables, "infogone.ddb", [](int h) {
        d_setkeyclass(h, DU_INFOCLASS);
        d_delkey(h, "info");
    });

    FILE *g = fopen(file("garbage.bin").c_str(), "wb");
    // 131 is odd, so the low byte runs through all 256 values before it repeats. The bytes begin
    // 7, 138, 13 and are the same on every run.
    for (int i = 0; i < 700; i++)
        fputc((i * 131 + 7) & 0xFF, g);
    fclose(g);
    d_reset();
    return 0;
}
