// Element store, find and load beside SQLite on the same data in the same
// run: 10,000 elements of 2 KB and 100 elements of 1 MB.
//
// Both sides do the same work per element: the values of the element (a
// layout-like mix of record codes, coordinates, layers and names) are
// encoded into the tagged stream format and stored under (class, name); a
// load finds the element by (class, name) and decodes every value. SQLite
// keeps one table (cls, name, v BLOB, primary key (cls, name)) in one file,
// with synchronous=OFF, because the element layer does not sync either; its
// values are encoded and decoded with the same inline codec (filecode.h).
// Stores run in one transaction per run; loads open the file afresh and
// visit the elements in a shuffled order.
//
// Prints, after the benchmark table, one line per workload:
//   <work>:  ours <ms>  sqlite <ms>  ratio <ours/sqlite>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/fileacc.h"
#include "base/filecode.h"
#include "bench/benchdir.h"

namespace {

// One value of an element; kind tells which of the other fields counts. The same list drives
// storing and loading, so the loaders know which type to expect next.
struct Val {
    char kind;          // 'i', 'd' or 's'
    int32_t i;
    double d;
    std::string s;
};

// A layout-like element of about `bytes` encoded bytes.
std::vector<Val> makeelement(size_t bytes, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<Val> v;
    // Estimate of the encoded size, which ends the loop. A real counts 5 bytes, a string its
    // length plus 2 for tag and terminator, an integer 1, 2 or 4 by its size.
    size_t n = 0;
    int rec = 0;
    // The size is tested between records only, so the estimate can pass the target by part of a
    // record, at most 36 bytes.
    while (n < bytes) {
        v.push_back({'i', static_cast<int32_t>(1 + rng() % 20), 0, {}});
        n += 1;
        for (int k = 0; k < 4; k++) {
            v.push_back({'d', 0, (rng() % 2000000) / 9.6, {}});
            n += 5;
        }
        int32_t layer = static_cast<int32_t>(rng() % 100);
        v.push_back({'i', layer, 0, {}});
        n += layer <= 63 ? 1 : 2;
        int32_t width = static_cast<int32_t>(rng() % 20000);
        v.push_back({'i', width, 0, {}});
        // For example, a width of 50 counts 1 byte, 5000 counts 2 and 15000 counts 4.
        n += width <= 63 ? 1 : width <= 8191 ? 2 : 4;
        if (++rec % 8 == 0) {
            // The name has at least four characters, "net" and a digit, so the loaders can read
            // s[3]. With at most eight it stays well below the limit of 40.
            v.push_back({'s', 0, 0, "net" + std::to_string(rng() % 100000)});
            n += v.back().s.size() + 2;
        }
    }
    // Record codes run from 1 to 20, so this closing 0 differs from all of them.
    v.push_back({'i', 0, 0, {}});
    return v;
}

// A workload: count elements that share one value list and differ only in their names. The order
// holds the indexes into names in the sequence in which loads visit them.
struct Work {
    const char *label;
    int count;
    size_t bytes;
    std::vector<Val> vals;
    std::vector<std::string> names;
    std::vector<int> order;
};

// Fills the workload on its first use and returns the same object afterwards. The benchmarks call
// it ahead of their timed loops, so generating the data is not measured.
Work &work(int which)
{
    static Work w[2] = {{"10000 x 2 KB", 10000, 2048, {}, {}, {}}, {"100 x 1 MB", 100, 1 << 20, {}, {}, {}}};
    Work &x = w[which];
    if (x.vals.empty()) {
        x.vals = makeelement(x.bytes, 7 + which);
        for (int i = 0; i < x.count; i++) {
            char nm[32];
            // Spreads the names so that they do not come in sorted order: i = 1 gives part007919,
            // i = 127 gives part005710. The modulus is prime and larger than count, so no name
            // repeats, which the primary key of the SQLite table requires.
            snprintf(nm, sizeof nm, "part%06d", i * 7919 % 1000003);
            x.names.push_back(nm);
            x.order.push_back(i);
        }
        // The fixed seed gives both sides the same visiting order.
        std::shuffle(x.order.begin(), x.order.end(), std::mt19937(3));
    }
    return x;
}

// Keys have the form "workload|side", such as "store 100 x 1 MB|ours"; main splits them at the bar
// to pair the two sides.
std::map<std::string, double> best;   // fastest run per benchmark, ms

// Keeps the smallest time, so a run slowed by other load does not count if a faster one exists.
void record(const std::string &name, double ms)
{
    auto it = best.find(name);
    if (it == best.end() || ms < it->second)
        best[name] = ms;
}

double now()
{
    // The monotonic clock is not set back or forward by changes to the system time.
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// ---- Ours -------------------------------------------------------------------

void oursstore(Work &w, const std::string &path)
{
    int h = f_open(path.c_str(), 2);
    if (h < 0)
        abort();
    for (const auto &name : w.names) {
        if (f_storestart(h, 100, name.c_str(), 0) != 0)
            abort();
        for (const auto &v : w.vals) {
            if (v.kind == 'i')
                f_storeint(h, v.i);
            else if (v.kind == 'd')
                f_storedbl(h, v.d);
            else
                f_storestr(h, v.s.c_str(), 40);
        }
        if (f_end(h) != 0)
            abort();
    }
    if (f_close(h) != 0)
        abort();
}

// Returns a sum over all values, which the caller hands to DoNotOptimize so that the decoding
// cannot be dropped as unused.
double oursload(Work &w, const std::string &path, int bufmode)
{
    int h = f_open(path.c_str(), 0);
    if (h < 0)
        abort();
    double sum = 0;
    // Room for 40 characters, the limit given to f_loadstr, and the terminator.
    char s[41];
    for (int k : w.order) {
        if (f_search(h, 100, w.names[k].c_str()) != 0)
            abort();
        // Requested anew for each element, after the search has found it and before its first
        // value is read.
        if (bufmode)
            f_loadbufmode(h, 1);
        for (const auto &v : w.vals) {
            int i;
            double d;
            if (v.kind == 'i') {
                if (f_loadint(h, &i) != 0)
                    abort();
                sum += i;
            } else if (v.kind == 'd') {
                if (f_loaddbl(h, &d) != 0)
                    abort();
                sum += d;
            } else {
                if (f_loadstr(h, s, 40) != 0)
                    abort();
                sum += s[3];
            }
        }
        f_end(h);
    }
    f_close(h);
    return sum;
}

// ---- SQLite -----------------------------------------------------------------

void encode(const std::vector<Val> &vals, std::vector<uint8_t> &out)
{
    // Clearing keeps the capacity, so the caller's buffer is not allocated again for every
    // element.
    out.clear();
    uint8_t t[8];
    for (const auto &v : vals) {
        if (v.kind == 'i') {
            out.insert(out.end(), t, t + f_encint(t, v.i));
        } else if (v.kind == 'd') {
            // A real takes 5 bytes, the tag and four of data; decode advances by the same amount.
            t[0] = F_TAG_REAL;
            f_encreal(t + 1, v.d);
            out.insert(out.end(), t, t + 5);
        } else {
            // Tag, characters, terminating zero: "net4711" takes 9 bytes.
            out.push_back(F_TAG_STR);
            out.insert(out.end(), v.s.begin(), v.s.end());
            out.push_back(0);
        }
    }
}

// Decodes the values of a blob as the element layer's loader would.
double decode(const std::vector<Val> &vals, const uint8_t *p, int n)
{
    double sum = 0;
    const uint8_t *end = p + n;
    for (const auto &v : vals) {
        if (p >= end)
            abort();
        if (v.kind == 'i') {
            // The first byte gives the length of an integer; 0 means that no integer starts here.
            int len = f_intlen(*p);
            if (!len)
                abort();
            sum += f_decint(p);
            p += len;
        } else if (v.kind == 'd') {
            if (*p != F_TAG_REAL)
                abort();
            sum += f_decreal(p + 1);
            p += 5;
        } else {
            char s[41];
            if (*p++ != F_TAG_STR)
                abort();
            // The search stops at the end of the blob. Without a terminator p + k equals end and
            // the check below aborts; with one, k is at most 40, so the copy with its zero fits
            // into s.
            size_t k = strnlen(reinterpret_cast<const char *>(p), end - p);
            if (k > 40 || p + k >= end)
                abort();
            memcpy(s, p, k + 1);
            sum += s[3];
            p += k + 1;
        }
    }
    return sum;
}

sqlite3 *sqlopen(const std::string &path, int flags)
{
    sqlite3 *db;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK)
        abort();
    // The setting belongs to the connection, not to the file, so it is made on every open.
    sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    return db;
}

void sqlstore(Work &w, const std::string &path)
{
    // Each run starts with a new file; with the old one left in place CREATE TABLE would fail from
    // the second run on.
    unlink(path.c_str());
    sqlite3 *db = sqlopen(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // The BEGIN at the end opens the transaction that holds all inserts until the COMMIT below.
    if (sqlite3_exec(db,
                     "CREATE TABLE e (cls INTEGER, name TEXT, v BLOB, PRIMARY KEY (cls, name));"
                     "BEGIN",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        abort();
    sqlite3_stmt *st;
    sqlite3_prepare_v2(db, "INSERT INTO e VALUES (100, ?, ?)", -1, &st, nullptr);
    std::vector<uint8_t> buf;
    for (const auto &name : w.names) {
        // Encoded again for each element although the values are the same, because oursstore
        // encodes them each time too.
        encode(w.vals, buf);
        sqlite3_bind_text(st, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
        // SQLITE_STATIC makes SQLite use the memory without copying it, so buf must stay unchanged
        // until the step is done; the next encode comes only after the reset.
        sqlite3_bind_blob(st, 2, buf.data(), static_cast<int>(buf.size()), SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE)
            abort();
        sqlite3_reset(st);
    }
    // The statement has to be finalized first, as sqlite3_close refuses to close a connection with
    // open statements.
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

double sqlload(Work &w, const std::string &path)
{
    sqlite3 *db = sqlopen(path, SQLITE_OPEN_READONLY);
    sqlite3_stmt *st;
    sqlite3_prepare_v2(db, "SELECT v FROM e WHERE cls = 100 AND name = ?", -1, &st, nullptr);
    double sum = 0;
    for (int k : w.order) {
        const std::string &name = w.names[k];
        sqlite3_bind_text(st, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_ROW)
            abort();
        // The blob pointer is valid only until the statement is stepped or reset, so the values
        // are decoded before the reset.
        sum += decode(w.vals, static_cast<const uint8_t *>(sqlite3_column_blob(st, 0)),
                      sqlite3_column_bytes(st, 0));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return sum;
}

// ---- Benchmarks -------------------------------------------------------------

std::string ourspath(int which)
{
    return bench_dir() + (which ? "/big.ddb" : "/small.ddb");
}

std::string sqlpath(int which)
{
    return bench_dir() + (which ? "/big.sqlite" : "/small.sqlite");
}

void BM_store_ours(benchmark::State &st)
{
    int which = static_cast<int>(st.range(0));
    Work &w = work(which);
    for (auto _ : st) {
        // The time covers opening, storing all elements and closing.
        double t = now();
        oursstore(w, ourspath(which));
        record(std::string("store ") + w.label + "|ours", now() - t);
    }
}

void BM_store_sqlite(benchmark::State &st)
{
    int which = static_cast<int>(st.range(0));
    Work &w = work(which);
    for (auto _ : st) {
        double t = now();
        sqlstore(w, sqlpath(which));
        record(std::string("store ") + w.label + "|sqlite", now() - t);
    }
}

void BM_load_ours(benchmark::State &st)
{
    int which = static_cast<int>(st.range(0));
    int bufmode = static_cast<int>(st.range(1));
    Work &w = work(which);
    // Makes the file, untimed, when no store benchmark has run before, for example under a filter.
    if (access(ourspath(which).c_str(), F_OK) != 0)
        oursstore(w, ourspath(which));
    for (auto _ : st) {
        double t = now();
        benchmark::DoNotOptimize(oursload(w, ourspath(which), bufmode));
        record(std::string("find+load ") + w.label + (bufmode ? " (buffered)" : "") + "|ours", now() - t);
    }
}

void BM_load_sqlite(benchmark::State &st)
{
    int which = static_cast<int>(st.range(0));
    Work &w = work(which);
    if (access(sqlpath(which).c_str(), F_OK) != 0)
        sqlstore(w, sqlpath(which));
    for (auto _ : st) {
        double t = now();
        benchmark::DoNotOptimize(sqlload(w, sqlpath(which)));
        record(std::string("find+load ") + w.label + "|sqlite", now() - t);
        // SQLite has no buffered variant here, so the same run is also entered under the buffered
        // name, where main looks for the partner of our buffered load.
        record(std::string("find+load ") + w.label + " (buffered)|sqlite", now() - t);
    }
}

BENCHMARK(BM_store_ours)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_store_sqlite)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
// The second argument is bufmode: buffered loading is measured for the 1 MB elements only.
BENCHMARK(BM_load_ours)->Args({0, 0})->Args({1, 0})->Args({1, 1})->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load_sqlite)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printf("\nfastest of 5 runs each (same data, same process):\n");
    for (const auto &[key, ms] : best) {
        auto bar = key.find('|');
        // Each line starts from our entry, so SQLite entries without a partner, such as the
        // buffered one for the 2 KB elements, are passed over.
        if (key.substr(bar + 1) != "ours")
            continue;
        std::string work = key.substr(0, bar);
        // The partner is absent when a filter left the SQLite benchmark out; the workload then
        // gets no line.
        auto ref = best.find(work + "|sqlite");
        if (ref == best.end())
            continue;
        printf("%-36s ours %8.1f ms   sqlite %8.1f ms   ratio %.2f\n", (work + ":").c_str(), ms, ref->second,
               ms / ref->second);
    }
    bench_removedir();
    return 0;
}
