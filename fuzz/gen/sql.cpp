// Writes the seed files of fuzz/corpus/sql: statements of every kind on the
// target's tables (t, u, one), several in one file (cut at NUL bytes), and
// broken ones: syntax errors, unknown names, mistyped values, open strings
// and comments, over-long tokens and nesting beyond the parser's stack.
//
//   build-test/tests-bin/gen_sql fuzz/corpus/sql
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

using namespace std::string_literals;

// Builds every seed as a string in memory, then writes them in two passes: the damaged-database
// inputs under bare names, the statement files with the extension .sql. The damaged inputs are
// binary, with a two-byte head, an optional list of changes and a shared tail of statement
// records. A wrong command line returns 2, and the first file that cannot be opened or fully
// written returns 1, leaving the files before it in place.
int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 2;
    }
    std::string deep = "select from t where ";
    // None of the 2100 parentheses is closed and no operand follows, so the text is also
    // incomplete.
    for (int i = 0; i < 2100; i++)
        deep += "(";
    std::string chain = "select from t where i = 1";
    // Gives 61 comparisons in one condition, the first i = 1 and then i = 0 to i = 59.
    for (int i = 0; i < 60; i++)
        chain += " OR i = " + std::to_string(i);
    std::string nots = "select from t where ";
    // An even number of NOTs cancels out, so the condition still means i > 2.
    for (int i = 0; i < 40; i++)
        nots += "NOT ";
    nots += "i > 2;";
    // The s suffix keeps the NUL bytes between statements; a plain literal would end at the first
    // one and lose the rest. A statement placed right after \0 must not begin with a digit from 0
    // to 7, which would become part of the escape.
    const std::vector<std::pair<const char *, std::string>> seeds = {
        {"select_all", "select from t;"s},
        {"select_fields", "select i, t.s, b from t where i >= 2 AND i < 8;"s},
        {"select_like", "select s from t where s LIKE 'k%a' OR UPPER(s) LIKE '?B';"s},
        {"select_float", "select f from t where f = 1 OR f >= 100.2499 OR f <> 0.5;"s},
        {"select_date", "select d from t where d > 15/3/1998 AND b = TRUE;"s},
        {"select_near", "select i from t where i NEXTTO 2;\0select s from t where s PREVTO 'b';"s},
        {"select_arith", "select from t where (i) / 2 + i % 3 * 2 - -1 = 4 AND f * 2.5 > 1;"s},
        {"select_join", "select t.i, w from t, u where t.i = u.k AND w LIKE 'a%';"s},
        {"select_join3", "select from t, u, one where z = 1 AND NOT (k = i);"s},
        {"select_const", "select from t where 1 = 1;\0select from t where 'a' > 'b';"s},
        {"insert_delete", "insert into t values (5, 2.5, 'x', 2/2/2002, TRUE);\0"s
                          "delete from t where i = 5;\0select from t where i = 5;"s},
        {"insert_empty", "insert into t values (, , 'it''s\\', , );\0insert into u values ();"s},
        {"create_drop", "create table n (a integer, b float, c string, d date, e boolean);\0"s
                        "insert into n values (1);\0help n;\0help;\0drop table n;\0help;"s},
        {"delete_all", "delete from u;\0select from t, u;"s},
        {"errors_syntax", "SELECT from t;\0select from t\0select from t; x\0create table (a integer);"s},
        {"errors_names", "select x from t;\0select from nosuch;\0select from t, u where k = w.k;\0"s
                         "select from t, t where i = 1;"s},
        {"errors_types", "select from t where i = 'x';\0select from t where s + 1 = 2;\0"s
                         "select from t where i = NULL;\0select from t where i = (1) / 0;\0"s
                         "insert into t values ('x');\0insert into u values (1, 'a', 2);"s},
        {"errors_delete", "delete from t, u where i = 1;\0delete from t where i = 99;"s},
        {"open_string", "select from t where s = 'abc"s},
        {"open_comment", "help; /* never closed"s},
        {"long_token", "select from t where s = '"s + std::string(260, 'q') + "';"s},
        {"deep_parens", deep},
        {"or_chain", chain + ";"},
        {"nots", nots},
        {"odd_bytes", "select \x01 from t where \x80 = \xff;"s},
    };
    // Damaged databases (see the target): no change and every statement
    // kind, then changes spread over the file, each followed by statements
    // that read, search and write the tables.
    std::string kinds = "\x01\x00"s;
    // Each record takes four bytes; k = 7 gives 7, 2, 7, 119. With the head, kinds is 34 bytes
    // long.
    for (int k = 0; k < 8; k++)
        kinds += std::string{static_cast<char>(k), static_cast<char>(k % 5), static_cast<char>(k),
                             static_cast<char>(k * 17)};
    std::vector<std::pair<std::string, std::string>> damaged = {{"damaged_none", kinds}};
    for (int d = 0; d < 6; d++) {
        // The second head byte is the number of changes that follow, so it must match the loop
        // below; in kinds it is 0.
        std::string b = "\x01\x08"s;
        for (int j = 0; j < 8; j++) {
            // d * 8 + j runs from 0 to 47, so the offsets are all different, 173 apart, from 11 to
            // 8142.
            unsigned off = (d * 8 + j) * 173u + 11u;
            // Offset with the low byte first, then a byte with a single bit set. For d = 1, j = 0
            // the offset is 1395, or 0x573, giving 0x73, 0x05, 0x01.
            b += std::string{static_cast<char>(off & 0xff), static_cast<char>(off >> 8),
                             static_cast<char>(1 << (j % 8))};
        }
        // Skips the head of kinds, since b has its own; the result is 2 + 24 + 32 = 58 bytes.
        b += kinds.substr(2);
        damaged.push_back({"damaged_" + std::to_string(d), b});
    }
    for (const auto &s : damaged) {
        std::string path = std::string(argv[1]) + "/" + s.first;
        FILE *f = fopen(path.c_str(), "wb");
        // The size is passed explicitly because the data holds NUL bytes.
        if (!f || fwrite(s.second.data(), 1, s.second.size(), f) != s.second.size()) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        fclose(f);
    }
    for (const auto &s : seeds) {
        std::string path = std::string(argv[1]) + "/" + s.first + ".sql";
        FILE *f = fopen(path.c_str(), "wb");
        if (!f || fwrite(s.second.data(), 1, s.second.size(), f) != s.second.size()) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        fclose(f);
    }
    return 0;
}
