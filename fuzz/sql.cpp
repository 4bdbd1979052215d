// Any text, cut at NUL bytes into at most eight statements, run one after
// another on a fresh copy of a small database with three tables: parsed,
// checked, selected, inserted, deleted, created and dropped as the text
// says. Nothing may crash, leak or hang.
#include <stdint.h>
#include <stdio.h>
#include <string>
#include <vector>

#include "base/filesql.h"
#include "fuzz/fuzzfile.h"

namespace {

const int MAXSTATEMENTS = 8;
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (base.empty())
        makebase();
    FuzzFile f(base.data(), base.size());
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
    return 0;
}
