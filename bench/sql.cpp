// SQL selects beside SQLite on the same data, in the same run: equality and
// range selects on 10,000 rows through an index and without one (a
// condition on an expression of the field), and a join of two tables of
// 1,000 rows on equal keys. Each statement here opens, parses and closes
// the file; SQLite runs each statement text on an open connection
// (prepare, step, finalize), and once more with a connection opened and
// closed per statement, as here. The ratios are printed at the end, the
// one against the kept-open connection first.
//
// The allocator is told to keep freed memory (a high trim threshold and top
// pad): otherwise every SQLite open and close hands its page cache back to
// the system and faults it in again, which would measure the allocator, not
// the reopening.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <map>
#include <random>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/benchcollect.h"
#include "base/filesql.h"

namespace {

std::string dir, ourdb, litedb;
sqlite3 *lite;
long delivered;

int count(const char *, int32_t, double, int, int, const char *, const char *, int)
{
    delivered++;
    return 0;
}

void must(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "bench_sql: %s failed (%d %s)\n", what, fr_errstat, fr_errstring);
        exit(1);
    }
}

void liteexec(const std::string &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(lite, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        fprintf(stderr, "bench_sql: %s: %s\n", sql.c_str(), err);
        exit(1);
    }
}

void ours(const char *stmt)
{
    must(fr_sqlcmd(ourdb.c_str(), stmt, nullptr) == 0, stmt);
}

// Both databases: t (10,000 rows: k 0..9999 shuffled, v a text), a and b
// (1,000 rows each, keys 0..999 shuffled).
void setup()
{
    const char *t = getenv("KVBTMP");
    char buf[512];
    snprintf(buf, sizeof buf, "%s/benchsql.XXXXXX", t && *t ? t : "/tmp");
    if (!mkdtemp(buf))
        exit(1);
    dir = buf;
    ourdb = dir + "/rel.ddb";
    litedb = dir + "/lite.db";
    must(fr_init(ourdb.c_str(), 1) == 0, "fr_init");
    must(sqlite3_open(litedb.c_str(), &lite) == SQLITE_OK, "sqlite3_open");
    ours("create table t (k integer, v string);");
    ours("create table a (k integer, x integer);");
    ours("create table b (k integer, y integer);");
    liteexec("CREATE TABLE t(k INTEGER, v TEXT); CREATE INDEX tk ON t(k);"
             "CREATE TABLE a(k INTEGER, x INTEGER); CREATE INDEX ak ON a(k);"
             "CREATE TABLE b(k INTEGER, y INTEGER); CREATE INDEX bk ON b(k);");
    std::mt19937 rng(5);
    auto fill = [&](const char *table, int n) {
        std::vector<int> keys(n);
        for (int i = 0; i < n; i++)
            keys[i] = i;
        std::shuffle(keys.begin(), keys.end(), rng);
        liteexec("BEGIN");
        for (int k : keys) {
            std::string vals = std::to_string(k) + (table[0] == 't' ? ", 'row" + std::to_string(k) + "'" : ", " + std::to_string(k * 3));
            ours(("insert into " + std::string(table) + " values (" + vals + ");").c_str());
            liteexec("INSERT INTO " + std::string(table) + " VALUES (" + vals + ")");
        }
        liteexec("COMMIT");
    };
    fill("t", 10000);
    fill("a", 1000);
    fill("b", 1000);
}

void teardown()
{
    sqlite3_close(lite);
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "cannot remove %s\n", dir.c_str());
}

struct Query {
    const char *name, *ours, *lite;
    long rows;
};

const Query queries[] = {
    {"equality, index", "select from t where k = 4321;", "SELECT * FROM t WHERE k = 4321", 1},
    {"equality, no index", "select from t where k + 0 = 4321;", "SELECT * FROM t WHERE +k = 4321", 1},
    {"range of 100, index", "select from t where k >= 5000 AND k < 5100;",
     "SELECT * FROM t WHERE k >= 5000 AND k < 5100", 100},
    {"range of 100, no index", "select from t where k + 0 >= 5000 AND k + 0 < 5100;",
     "SELECT * FROM t WHERE +k >= 5000 AND +k < 5100", 100},
    {"join 1000 x 1000", "select from a, b where a.k = b.k;", "SELECT * FROM a, b WHERE a.k = b.k", 1000},
};

void runours(benchmark::State &st, const Query *q)
{
    for (auto _ : st) {
        delivered = 0;
        must(fr_sqlcmd(ourdb.c_str(), q->ours, count) == 0, q->ours);
    }
    if (delivered == 0 || delivered % q->rows != 0)
        st.SkipWithError("wrong row count");
}

void runlite(benchmark::State &st, const Query *q, bool reopen)
{
    for (auto _ : st) {
        sqlite3 *db = lite;
        if (reopen && sqlite3_open_v2(litedb.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            st.SkipWithError("open failed");
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, q->lite, -1, &s, nullptr);
        long rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); c++)
                benchmark::DoNotOptimize(sqlite3_column_text(s, c));
            rows++;
        }
        sqlite3_finalize(s);
        if (reopen)
            sqlite3_close(db);
        if (rows != q->rows)
            st.SkipWithError("wrong row count");
    }
}

// Keeps every result's time per iteration for the table of ratios.

} // namespace

int main(int argc, char **argv)
{
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
    setup();
    for (const Query &q : queries) {
        benchmark::RegisterBenchmark((std::string("ours/") + q.name).c_str(), runours, &q)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("sqlite/") + q.name).c_str(), runlite, &q, false)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("sqlite-reopen/") + q.name).c_str(), runlite, &q, true)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    BenchCollect keep;
    benchmark::RunSpecifiedBenchmarks(&keep);
    printf("\n%-24s %11s %11s %10s %10s %14s\n", "select", "ratio open", "ratio reop", "ours us", "sqlite us",
           "reopening us");
    for (const Query &q : queries) {
        double a = keep.get(std::string("ours/") + q.name) * 1e3;
        double b = keep.get(std::string("sqlite/") + q.name) * 1e3;
        double c = keep.get(std::string("sqlite-reopen/") + q.name) * 1e3;
        if (a > 0 && b > 0 && c > 0)
            printf("%-24s %11.2f %11.2f %10.1f %10.1f %14.1f\n", q.name, a / b, a / c, a, b, c);
    }
    benchmark::Shutdown();
    teardown();
    return 0;
}
