// Any text, cut at NUL bytes into at most eight statements, run one after
// another on a fresh copy of a small database with three tables: parsed,
// checked, selected, inserted, deleted, created and dropped as the text
// says. An input that starts with byte 1 damages the copy first and runs
// statements made from its bytes instead:
//   byte   1
//   byte   n, the number of changes (at most 32)
//   n x 3  offset (two bytes, low first, taken modulo the file size) and a
//          byte xored into the file there: table, index and catalog records
//   4 each a statement: kind, table, field, value (see genstmt)
// Nothing may crash, leak or hang, and no single allocation may exceed
// 64 MB: the database is a few kilobytes, so a larger request believes a
// damaged length.
#include <stdint.h>
#include <stdio.h>
#include <string>
#include <vector>

#include "base/filesql.h"
#include "base/memalloc.h"
#include "fuzz/fuzzfile.h"

namespace {

const int MAXSTATEMENTS = 8;
const size_t MAXREQUEST = 64u << 20;

void *boundedmalloc(size_t size)
{
    if (size > MAXREQUEST)
        abort();
    return m_sysmalloc(size);
}

void *boundedrealloc(void *p, size_t size)
{
    if (size > MAXREQUEST)
        abort();
    return m_sysrealloc(p, size);
}

const m_hooktab bounded = {boundedmalloc, boundedrealloc, m_sysfree};
const long MAXFIELDS = 5000;   // fields delivered per statement before the callback stops

std::vector<uint8_t> base;     // the database every input starts from
long fields;

int receive(const char *, int32_t, double, int, int, const char *, const char *, int)
{
    return ++fields > MAXFIELDS;
}

void run(const std::string &path, const char *stmt)
{
    if (fr_sqlcmd(path.c_str(), stmt, nullptr) != 0) {
        fprintf(stderr, "fuzz_sql: \"%s\" failed with %d\n", stmt, fr_errstat);
        abort();
    }
}

// Builds the database once: t (integers, floats, strings with long ones,
// dates, booleans, empty values), u and a one-row table.
void makebase()
{
    FuzzFile f(nullptr, 0);
    remove(f.path.c_str());
    if (fr_init(f.path.c_str(), 1) != 0)
        abort();
    run(f.path, "create table t (i integer, f float, s string, d date, b boolean);");
    run(f.path, "create table u (k integer, w string);");
    run(f.path, "create table one (z integer);");
    run(f.path, "insert into one values (1);");
    const char *trows[] = {
        "1, 0.5, 'a', 1/1/1998, TRUE", "2, 1.00005, 'ab', 15/3/1998, FALSE", "-3, -2.5, 'b', , TRUE",
        "7, 1, 'kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkka', 31/12/1999, FALSE",
        "7, , 'kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkab', 1/1/2000, ", ", 100.25, 'A%?', 29/2/2000, TRUE",
        "2147483647, -0.0001, '', 1/1/1998, FALSE", "-2147483647, 3, 'it''s', , TRUE",
    };
    for (const char *r : trows)
        run(f.path, (std::string("insert into t values (") + r + ");").c_str());
    const char *urows[] = {"1, 'a'", "7, 'x'", "2, ", ", 'ab'"};
    for (const char *r : urows)
        run(f.path, (std::string("insert into u values (") + r + ");").c_str());
    FILE *in = fopen(f.path.c_str(), "rb");
    if (!in)
        abort();
    int c;
    while ((c = getc(in)) != EOF)
        base.push_back(static_cast<uint8_t>(c));
    fclose(in);
}

const char *const kTables[] = {"t", "u", "one", "t, u", "t, u, one"};
const char *const kFields[] = {"i", "f", "s", "d", "b", "k", "w", "z", "t.i", "u.k"};
const char *const kValues[] = {"1", "7", "-3", "0.5", "'a'", "'k%'", "1/1/1998", "TRUE", "2147483647", ""};
const char *const kOps[] = {"=", "<>", "<", ">=", "LIKE", "NEXTTO", "PREVTO"};

std::string pick(const char *const *list, size_t n, int v)
{
    return list[static_cast<size_t>(v) % n];
}

#define PICK(list, v) pick(list, sizeof list / sizeof list[0], v)

// A statement from four bytes: mostly well formed, so that a damaged file is
// read through its indices, searched and written.
std::string genstmt(int kind, int tab, int fld, int val)
{
    std::string t = PICK(kTables, tab), f = PICK(kFields, fld), v = PICK(kValues, val);
    std::string cond = f + " " + PICK(kOps, val >> 4) + " " + v;
    switch (kind % 8) {
    case 0:
        return "select from " + t + ";";
    case 1:
        return "select " + f + " from " + t + " where " + cond + ";";
    case 2:
        return "select from " + t + " where " + cond + " OR NOT " + f + " = " + PICK(kValues, tab) + ";";
    case 3:
        return "insert into " + PICK(kTables, tab % 3) + " values (" + v + ", " + PICK(kValues, fld) +
               ", 'x', 2/2/2002, FALSE);";
    case 4:
        return "delete from " + PICK(kTables, tab % 3) + " where " + cond + ";";
    case 5:
        return "select from t, u where t.i = u.k AND " + cond + ";";
    case 6:
        return tab & 1 ? "help " + PICK(kTables, tab % 3) + ";" : "help;";
    default:
        return tab & 1 ? "drop table " + PICK(kTables, tab % 3) + ";"
                       : "create table " + PICK(kTables, tab % 3) + " (a integer, b string);";
    }
}

// Binary mode: damages the copy at path, then runs the generated statements.
void damaged(const std::string &path, const uint8_t *data, size_t size)
{
    std::vector<uint8_t> db = base;
    size_t at = 1;
    int n = at < size ? data[at++] % 33 : 0;
    for (int i = 0; i < n && at + 3 <= size; i++, at += 3) {
        size_t off = (data[at] | data[at + 1] << 8) % db.size();
        db[off] ^= data[at + 2];
    }
    FILE *out = fopen(path.c_str(), "wb");
    if (!out || fwrite(db.data(), 1, db.size(), out) != db.size() || fclose(out) != 0)
        abort();
    for (int k = 0; k < MAXSTATEMENTS && at + 4 <= size; k++, at += 4) {
        fields = 0;
        fr_sqlcmd(path.c_str(), genstmt(data[at], data[at + 1], data[at + 2], data[at + 3]).c_str(),
                  receive);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (base.empty())
        makebase();
    m_sethook(&bounded);
    FuzzFile f(base.data(), base.size());
    if (size > 0 && data[0] == 1) {
        damaged(f.path, data, size);
        fr_reset();
        m_sethook(nullptr);
        return 0;
    }
    std::string text(reinterpret_cast<const char *>(data), size);
    size_t at = 0;
    for (int n = 0; n < MAXSTATEMENTS && at <= text.size(); n++) {
        size_t end = text.find('\0', at);
        if (end == std::string::npos)
            end = text.size();
        fields = 0;
        fr_sqlcmd(f.path.c_str(), text.substr(at, end - at).c_str(), receive);
        at = end + 1;
    }
    fr_reset();
    m_sethook(nullptr);
    return 0;
}
