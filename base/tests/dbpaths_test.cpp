// The quick paths of the database layers against the plain ones, on seeded
// random files (KVB_DBSEEDS seeds, 3 by default): element values read in
// runs of pieces against the record read byte by byte, also with a damaged
// piece; rows of a select that decode only what the condition reads
// against rows decoded whole, also with damaged rows; key walks from a key
// on against single steps; index ranges against a row-by-row scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/filecode.h"
#include "base/filerel.h"
#include "base/filesql.h"
#include "base/filesys_int.h"
#include "base/tests/dbbytes.h"
#include "base/tests/testdir.h"

namespace {

int seeds()
{
    const char *s = getenv("KVB_DBSEEDS");
    return s && atoi(s) > 0 ? atoi(s) : 3;
}

struct DbPaths : ::testing::Test {
    TestDir dir;
    std::string path = dir.file("p.ddb");
    void SetUp() override
    {
        f_reset();
        d_reset();
    }
    void TearDown() override
    {
        fr_reset();
        f_reset();
        d_reset();
    }
};

// ---- Element values read in runs --------------------------------------------

struct Val {
    char kind;          // 'i', 'd', 's'
    int32_t i;
    double d;
    std::string s;
    int len;            // encoded bytes
};

std::vector<Val> randomvalues(std::mt19937 &rng, int bytes)
{
    std::vector<Val> v;
    int n = 0;
    while (n < bytes) {
        Val x{"ids"[rng() % 3], 0, 0.0, {}, 0};
        if (x.kind == 'i') {
            static const int32_t mags[] = {50, 8000, 1 << 27, INT32_MAX};
            int32_t m = mags[rng() % 4];
            x.i = static_cast<int32_t>(rng() % (static_cast<uint32_t>(m) + 1)) * (rng() % 2 ? 1 : -1);
            unsigned char t[F_MAXINTLEN];
            x.len = f_encint(t, x.i);
        } else if (x.kind == 'd') {
            unsigned char t[4];
            f_encreal(t, (static_cast<double>(rng() % 2000000) - 1e6) / 7.0);
            x.d = f_decreal(t);
            x.len = 5;
        } else {
            x.s = std::string(rng() % 60, 'a');
            for (auto &c : x.s)
                c = static_cast<char>('a' + rng() % 26);
            x.len = static_cast<int>(x.s.size()) + 2;
        }
        n += x.len;
        v.push_back(x);
    }
    return v;
}

// The blocks of a record's data pieces, followed through the file's bytes.
std::vector<int32_t> pieceblocks(const std::vector<unsigned char> &b, int32_t addr)
{
    std::vector<int32_t> out;
    while (addr >= 0 && (addr & 31) == 0 && static_cast<size_t>(addr >> 5) * DDB_BLOCKSIZE < b.size()) {
        size_t off = static_cast<size_t>(addr >> 5) * DDB_BLOCKSIZE;
        if (b[off + DDB_BLOCKSIZE - 1] != DDB_BT_DATA)
            break;
        out.push_back(addr >> 5);
        addr = static_cast<int32_t>(b[off] | b[off + 1] << 8 | b[off + 2] << 16 |
                                    static_cast<uint32_t>(b[off + 3]) << 24);
    }
    return out;
}

// Elements of up to 40 pieces, one of them sometimes with a later piece
// damaged (its type, its first-piece mark, or the link to the next): every
// value whose bytes lie before the first byte that the record level cannot
// read loads as stored, in small windows and in chunks alike; the value
// across it fails with the status of the byte-by-byte read there.
TEST_F(DbPaths, ElementValuesReadInRunsStopWhereTheRecordDoes)
{
    for (int seed = 0; seed < seeds(); seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(static_cast<unsigned>(seed));
        std::vector<std::vector<Val>> elems;
        ddb_handle h = f_open(path.c_str(), 2);
        ASSERT_GE(h, 0);
        for (int e = 0; e < 4; e++) {
            elems.push_back(randomvalues(rng, 100 + static_cast<int>(rng() % 20000)));
            ASSERT_EQ(f_storestart(h, 100, ("e" + std::to_string(e)).c_str(), 0), 0);
            for (const Val &x : elems.back()) {
                int rc = x.kind == 'i' ? f_storelong(h, x.i) : x.kind == 'd' ? f_storedbl(h, x.d)
                                                                             : f_storestr(h, x.s.c_str(), 100);
                ASSERT_EQ(rc, 0);
            }
            ASSERT_EQ(f_end(h), 0);
        }
        ASSERT_EQ(f_close(h), 0);

        // Damage one later piece of one element.
        int victim = static_cast<int>(rng() % 4);
        h = d_open(path.c_str(), 0);
        ASSERT_GE(h, 0);
        d_setkeyclass(h, 100);
        int32_t vaddr = d_findkey(h, ("e" + std::to_string(victim)).c_str());
        ASSERT_GE(vaddr, 0);
        ASSERT_EQ(d_close(h), 0);
        std::vector<unsigned char> bytes = readbytes(path);
        std::vector<int32_t> pieces = pieceblocks(bytes, vaddr);
        if (pieces.size() > 1 && rng() % 4 != 0) {
            size_t off = static_cast<size_t>(pieces[1 + rng() % (pieces.size() - 1)]) * DDB_BLOCKSIZE;
            switch (rng() % 3) {
            case 0: bytes[off + DDB_BLOCKSIZE - 1] = 7; break;
            case 1: bytes[off + 4] = 1; break;
            default: put32(bytes, off, 0x7ffffe0); break;
            }
            writebytes(path, bytes);
        }

        for (int e = 0; e < 4; e++) {
            std::string name = "e" + std::to_string(e);
            SCOPED_TRACE(name);
            // The plain read: byte by byte at the record level.
            h = d_open(path.c_str(), 0);
            ASSERT_GE(h, 0);
            d_setkeyclass(h, 100);
            int32_t len = d_getstart(h, d_findkey(h, name.c_str()));
            ASSERT_GT(len, 0);
            int32_t good = 0;
            while (good < len && d_getchar(h) >= 0)
                good++;
            int status = good < len ? d_errstat : 0;
            d_reset();

            int before = len;
            for (const Val &x : elems[static_cast<size_t>(e)])
                before -= x.len;
            for (int bufmode = 0; bufmode < 2; bufmode++) {
                SCOPED_TRACE(bufmode);
                h = f_open(path.c_str(), 0);
                ASSERT_GE(h, 0);
                ASSERT_EQ(f_search(h, 100, name.c_str()), 0);
                ASSERT_EQ(f_loadbufmode(h, bufmode), 0);
                // The first window holds the rest of the first piece; in
                // chunks, every later one takes F_BUFSIZE bytes, and a
                // chunk that reaches the damage fails whole.
                const int firstwin = DDB_BLOCKSIZE - 10;
                int end = before;
                for (const Val &x : elems[static_cast<size_t>(e)]) {
                    end += x.len;
                    int need = end;
                    if (bufmode && end > firstwin)
                        need = std::min(len, firstwin + F_BUFSIZE * ((end - 1 - firstwin) / F_BUFSIZE + 1));
                    int32_t i = 0;
                    double d = 0;
                    char s[101];
                    int rc = x.kind == 'i' ? f_loadlong(h, &i) : x.kind == 'd' ? f_loaddbl(h, &d)
                                                                               : f_loadstr(h, s, 100);
                    if (need > good) {
                        ASSERT_EQ(rc, -1);
                        EXPECT_EQ(d_errstat, status);
                        break;
                    }
                    ASSERT_EQ(rc, 0) << d_errstat;
                    if (x.kind == 'i')
                        ASSERT_EQ(i, x.i);
                    else if (x.kind == 'd')
                        ASSERT_EQ(d, x.d);
                    else
                        ASSERT_EQ(std::string(s), x.s);
                }
                if (!status) {
                    int32_t more;
                    EXPECT_EQ(f_loadlong(h, &more), -1);
                    EXPECT_EQ(d_errstat, DDB_EEND);
                }
                f_reset();
                d_reset();
            }
        }
    }
}

// ---- Rows decoded as far as a condition needs ---------------------------------

struct RowRead {
    int rc, status;
    int32_t rownum;
    std::vector<std::string> vals;
    bool operator==(const RowRead &o) const
    {
        return rc == o.rc && status == o.status && rownum == o.rownum && vals == o.vals;
    }
};

std::string showvalue(const du_value &v)
{
    if (!v.present)
        return "-";
    char b[80];
    snprintf(b, sizeof b, "%d:%d:%.17g:", v.kind, v.ival, v.dval);
    return b + std::string(v.str ? v.str : "");
}

// Every row of table t as du_firstrow and du_nextrow read it: with
// `needed` null every value decoded; else only the needed fields while
// reading, the rest by du_completerow.
std::vector<RowRead> readrows(const std::string &path, const std::vector<int> *needed)
{
    std::vector<RowRead> out;
    ddb_handle h = du_open(path.c_str(), 0);
    EXPECT_GE(h, 0);
    int t = du_preptabread(h, "t");
    if (t != 0) {
        out.push_back(RowRead{-2, d_errstat, 0, {}});     // the catalog record itself is damaged
        du_close(h);
        return out;
    }
    if (needed) {
        du_deferfields(t, 1);
        for (int f : *needed)
            du_needfield(t, f);
    }
    for (int32_t a = du_firstrow(h, t);; a = du_nextrow(h, t)) {
        RowRead r{a < 0 ? -1 : 0, a < 0 ? d_errstat : 0, 0, {}};
        if (a >= 0 && needed) {
            for (int f : *needed)
                r.vals.push_back(showvalue(tabl[t]->vals[f]));
            r.rc = du_completerow(t);
        }
        if (a >= 0) {
            r.rownum = tabl[t]->rownum;
            for (int f = 0; f < tabl[t]->fieldn; f++)
                r.vals.push_back(showvalue(tabl[t]->vals[f]));
        }
        out.push_back(r);
        if (a < 0 || out.size() > 5000)
            break;
    }
    du_close(h);
    return out;
}

const char *literal(std::mt19937 &rng, int type, char *buf, size_t n)
{
    if (rng() % 8 == 0)
        return "NULL";
    int a = static_cast<int>(rng() % 40000), b = static_cast<int>(rng() % 100), c = static_cast<int>(rng() % 30);
    switch (type) {
    case DU_TINT: snprintf(buf, n, "%d", a - 20000); break;
    case DU_TFLOAT: snprintf(buf, n, "%d.%d", a % 2000 - 1000, b); break;
    case DU_TSTRING: {
        std::string s(rng() % 12, 'x');
        for (auto &c : s)
            c = static_cast<char>('a' + rng() % 5);
        snprintf(buf, n, "'%s'", s.c_str());
        break;
    }
    case DU_TDATE: snprintf(buf, n, "%d/%d/%d", 1 + a % 28, 1 + b % 12, 1990 + c); break;
    default: return rng() % 2 ? "TRUE" : "FALSE";
    }
    return buf;
}

// The positions where the values of a row record begin: the row number,
// then each field's value.
std::vector<size_t> leadsof(const std::vector<unsigned char> &rec)
{
    std::vector<size_t> leads;
    for (size_t p = 0; p < rec.size();) {
        leads.push_back(p);
        unsigned c = rec[p];
        if (c == 0xe4) {
            while (++p < rec.size() && rec[p] != 0) {
            }
            p++;
        } else {
            p += c == 0xe3 ? 9 : c >= 0xf0 ? 1 : static_cast<size_t>(f_intlen(c) ? f_intlen(c) : 1);
        }
    }
    return leads;
}

// Replaces a random row record of table t by a copy with one change: a
// byte flipped, a lead byte of another kind, cut short, or longer.
void damagerow(const std::string &path, std::mt19937 &rng)
{
    ddb_handle h = du_open(path.c_str(), 0);
    ASSERT_GE(h, 0);
    ASSERT_EQ(du_preptabread(h, "t"), 0);
    int32_t rowclass = tabl[0]->rowclass;
    du_close(h);
    h = d_open(path.c_str(), 1);
    ASSERT_GE(h, 0);
    std::vector<std::pair<std::string, int32_t>> keys;
    ASSERT_EQ(d_setkeyclass(h, rowclass), 0);
    for (int32_t a = d_gtkey(h, nullptr); a >= 0; a = d_gtkey(h, keys.back().first.c_str()))
        keys.emplace_back(d_lastkey, a);
    static const unsigned char tags[] = {0x00, 0x7f, 0x80, 0xc0, 0xe0, 0xe3, 0xe4, 0xf0, 0xf3, 0xf4, 0xe1};
    ASSERT_FALSE(keys.empty());
    {
        const auto &k = keys[rng() % keys.size()];
        std::vector<unsigned char> rec;
        int32_t len = d_getstart(h, k.second);
        ASSERT_GE(len, 0);
        for (int32_t i = 0; i < len; i++)
            rec.push_back(static_cast<unsigned char>(d_getchar(h)));
        ASSERT_EQ(d_getend(h), 0);
        // Often where a value begins.
        std::vector<size_t> leads = leadsof(rec);
        size_t at = rng() % 2 ? leads[rng() % leads.size()] : rng() % rec.size();
        switch (rng() % 4) {
        case 0: rec[at] ^= static_cast<unsigned char>(1 + rng() % 255); break;
        case 1: rec[at] = tags[rng() % 11]; break;
        case 2: rec.resize(at); break;
        default: rec.insert(rec.end(), 1 + rng() % 300, static_cast<unsigned char>(rng() % 2 ? 'q' : 0)); break;
        }
        ASSERT_EQ(d_putstart(h), 0);
        for (unsigned char c : rec)
            ASSERT_EQ(d_putchar(h, c), 0);
        int32_t a = d_putend(h);
        ASSERT_GE(a, 0);
        ASSERT_EQ(d_setkeyclass(h, rowclass), 0);
        ASSERT_EQ(d_modkey(h, k.first.c_str(), a), 0);
    }
    ASSERT_EQ(d_close(h), 0);
}

// Random tables of every field type, then with a damaged row record:
// reading the rows with only some fields decoded and the others completed
// afterwards gives the statuses and the values of reading every row
// whole.
TEST_F(DbPaths, RowsDecodedAsNeededReadAsWholeRowsDo)
{
    static const int types[] = {DU_TINT, DU_TFLOAT, DU_TSTRING, DU_TDATE, DU_TBOOL};
    static const char *typenames[] = {"integer", "float", "string", "date", "boolean"};
    for (int seed = 0; seed < seeds(); seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(static_cast<unsigned>(100 + seed));
        remove(path.c_str());
        ASSERT_EQ(fr_init(path.c_str(), 1), 0);
        int nf = 1 + static_cast<int>(rng() % 6);
        std::vector<int> ftype;
        std::string create = "create table t (";
        for (int f = 0; f < nf; f++) {
            ftype.push_back(static_cast<int>(rng() % 5));
            create += (f ? ", f" : "f") + std::to_string(f) + " " + typenames[ftype.back()];
        }
        ASSERT_EQ(fr_sqlcmd(path.c_str(), (create + ");").c_str(), nullptr), 0) << fr_errstat;
        int rows = 50 + static_cast<int>(rng() % 400);
        for (int r = 0; r < rows; r++) {
            std::string ins = "insert into t values (";
            for (int f = 0; f < nf; f++) {
                char buf[64];
                int type = types[ftype[static_cast<size_t>(f)]];
                ins += (f ? ", " : "") + std::string(literal(rng, type, buf, sizeof buf));
            }
            ASSERT_EQ(fr_sqlcmd(path.c_str(), (ins + ");").c_str(), nullptr), 0) << ins << " " << fr_errstat;
        }
        std::vector<int> needed;
        for (int f = 0; f < nf; f++)
            if (rng() % 3 == 0)
                needed.push_back(f);
        std::vector<unsigned char> good = readbytes(path);
        for (int round = 0; round < 8; round++) {
            SCOPED_TRACE(round);
            if (round > 0) {
                // One row damaged at a time: the scan ends at it.
                writebytes(path, good);
                damagerow(path, rng);
            }
            std::vector<RowRead> whole = readrows(path, nullptr);
            std::vector<RowRead> part = readrows(path, &needed);
            ASSERT_EQ(whole.size(), part.size());

            for (size_t i = 0; i < whole.size(); i++) {
                RowRead w = whole[i];
                if (w.rc == 0) {
                    std::vector<std::string> first;
                    for (int f : needed)
                        first.push_back(w.vals[static_cast<size_t>(f)]);
                    w.vals.insert(w.vals.begin(), first.begin(), first.end());
                }
                EXPECT_TRUE(w == part[i]) << "row " << i << " rc " << w.rc << "/" << part[i].rc << " status "
                                          << w.status << "/" << part[i].status;
            }
            if (round == 0) {
                EXPECT_EQ(whole.back().status, DDB_ENOTFOUND);
            }
        }
    }
}

// The record of the first row of table t.
std::vector<unsigned char> rowrecord(const std::string &path)
{
    std::vector<unsigned char> rec;
    ddb_handle h = du_open(path.c_str(), 0);
    EXPECT_EQ(du_preptabread(h, "t"), 0);
    int32_t rowclass = tabl[0]->rowclass;
    du_close(h);
    h = d_open(path.c_str(), 0);
    d_setkeyclass(h, rowclass);
    int32_t len = d_getstart(h, d_findkey(h, "0000000001"));
    for (int32_t i = 0; i < len; i++)
        rec.push_back(static_cast<unsigned char>(d_getchar(h)));
    d_close(h);
    return rec;
}

// Writes rec as the record of the only row of table t.
void setrow(const std::string &path, const std::vector<unsigned char> &rec)
{
    ddb_handle h = du_open(path.c_str(), 0);
    ASSERT_GE(h, 0);
    ASSERT_EQ(du_preptabread(h, "t"), 0);
    int32_t rowclass = tabl[0]->rowclass;
    du_close(h);
    h = d_open(path.c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(d_putstart(h), 0);
    for (unsigned char c : rec)
        ASSERT_EQ(d_putchar(h, c), 0);
    int32_t a = d_putend(h);
    ASSERT_GE(a, 0);
    ASSERT_EQ(d_setkeyclass(h, rowclass), 0);
    ASSERT_EQ(d_modkey(h, "0000000001", a), 0);
    ASSERT_EQ(d_close(h), 0);
}

// A row of every field type (in two orders), with each value's lead byte
// replaced by every byte value in turn, and the row cut short at every
// length: read with every field left undecoded, or one field decoded, it
// gives the status and values of the whole read.
TEST_F(DbPaths, EveryLeadByteOfARowReadsAsAWholeRead)
{
    const struct {
        const char *create, *insert, *plain;
    } layouts[] = {
        {"create table t (i integer, f float, s string, d date, b boolean);",
         "insert into t values (-70000, 2.5, 'abc', 1/2/2003, TRUE);",
         "2:-70000:-70000:|3:2:2.5:|4:0:0:abc|5:0:0:20030201|6:1:1:|"},
        {"create table t (b boolean, s string, i integer, d date, f float);",
         "insert into t values (FALSE, '', 9000, 31/12/1999, -0.125);",
         "6:0:0:|4:0:0:|2:9000:9000:|5:0:0:19991231|3:0:-0.125:|"},
    };
    for (const auto &l : layouts) {
        SCOPED_TRACE(l.create);
        remove(path.c_str());
        ASSERT_EQ(fr_init(path.c_str(), 1), 0);
        ASSERT_EQ(fr_sqlcmd(path.c_str(), l.create, nullptr), 0);
        ASSERT_EQ(fr_sqlcmd(path.c_str(), l.insert, nullptr), 0);
        std::vector<RowRead> plain = readrows(path, nullptr);
        ASSERT_EQ(plain.size(), 2u);
        std::string got;
        for (const auto &v : plain[0].vals)
            got += v + "|";
        EXPECT_EQ(got, l.plain);
        std::vector<unsigned char> row = rowrecord(path);
        std::vector<size_t> leads = leadsof(row);
        ASSERT_EQ(leads.size(), 6u);
        std::vector<std::vector<unsigned char>> recs;
        for (size_t lead : leads)
            for (int c = 0; c < 256; c++) {
                recs.push_back(row);
                recs.back()[lead] = static_cast<unsigned char>(c);
            }
        for (size_t n = 0; n < row.size(); n++)
            recs.emplace_back(row.begin(), row.begin() + static_cast<long>(n));
        // Texts of 252 to 256 characters more, and a text running to the end.
        for (size_t lead : leads)
            if (row[lead] == 0xe4)
                for (size_t more : {252, 253, 254, 255, 256, 400}) {
                    recs.push_back(row);
                    recs.back().insert(recs.back().begin() + static_cast<long>(lead) + 1, more, 'x');
                    if (more == 400)
                        recs.back().resize(lead + 300);
                }
        for (size_t k = 0; k < recs.size(); k++) {
            setrow(path, recs[k]);
            std::vector<RowRead> whole = readrows(path, nullptr);
            ASSERT_FALSE(whole.empty());
            for (int f = -1; f < 5; f++) {
                std::vector<int> needed;
                if (f >= 0)
                    needed.push_back(f);
                std::vector<RowRead> part = readrows(path, &needed);
                std::vector<RowRead> w = whole;
                if (w[0].rc == 0 && f >= 0)
                    w[0].vals.insert(w[0].vals.begin(), w[0].vals[static_cast<size_t>(f)]);
                ASSERT_TRUE(w == part) << "record " << k << " field " << f << " rc " << w[0].rc << "/"
                                       << part[0].rc << " status " << w[0].status << "/" << part[0].status;
            }
        }
    }
}

// ---- Key walks ------------------------------------------------------------------

struct WalkKeys {
    std::vector<std::pair<std::string, int32_t>> got;
    size_t stop;
};

int takekey(void *ctx, const char *name, int32_t value)
{
    auto *w = static_cast<WalkKeys *>(ctx);
    w->got.emplace_back(name, value);
    return w->got.size() >= w->stop;
}

// Random keys in a few classes: a walk from a key on (the key itself
// included or not) gives what a d_gekey or d_gtkey step and then d_gtkey
// steps give, up to where the walk is stopped or the class ends.
TEST_F(DbPaths, KeyWalksFromAKeyGiveTheStepsKeys)
{
    for (int seed = 0; seed < seeds(); seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(static_cast<unsigned>(200 + seed));
        remove(path.c_str());
        ddb_handle h = d_creat(path.c_str());
        ASSERT_GE(h, 0);
        std::vector<std::string> names;
        for (int i = 0; i < 3000; i++) {
            std::string n(1 + rng() % 12, 'a');
            for (auto &c : n)
                c = static_cast<char>('a' + rng() % 4);
            ASSERT_EQ(d_setkeyclass(h, 10 + static_cast<int32_t>(rng() % 3)), 0);
            if (d_inskey(h, n.c_str(), i) == 0)
                names.push_back(n);
        }
        for (int q = 0; q < 300; q++) {
            int32_t cls = 9 + static_cast<int32_t>(rng() % 5);
            std::string from = q % 7 == 0 ? "" : names[rng() % names.size()];
            if (q % 3 == 0 && !from.empty())
                from.back() = static_cast<char>('a' + rng() % 5);
            int inclusive = static_cast<int>(rng() % 2);
            WalkKeys w{{}, 1 + rng() % 200};
            ASSERT_EQ(d_setkeyclass(h, cls), 0);
            int r = dkeywalk(h, from.empty() ? nullptr : from.c_str(), inclusive, takekey, &w);
            ASSERT_GE(r, 0);
            std::vector<std::pair<std::string, int32_t>> want;
            ASSERT_EQ(d_setkeyclass(h, cls), 0);
            d_errstat = 0;
            int32_t a = from.empty() ? d_gtkey(h, nullptr)
                                     : inclusive ? d_gekey(h, from.c_str()) : d_gtkey(h, from.c_str());
            while (a != -1 && want.size() < w.stop) {
                want.emplace_back(d_lastkey, a);
                std::string at = d_lastkey;
                a = d_gtkey(h, at.c_str());
            }
            EXPECT_EQ(w.got, want) << "class " << cls << " from '" << from << "' " << inclusive;
            EXPECT_EQ(r, want.size() == w.stop ? 1 : 0);
        }
        ASSERT_EQ(d_close(h), 0);
    }
}

// ---- Index ranges -----------------------------------------------------------------

std::vector<std::string> *selected;

int keeprow(const char *text, int32_t ival, double dval, int present, int, const char *table, const char *, int pos)
{
    if (strcmp(table, "one") == 0)
        return 0;
    char b[80];
    snprintf(b, sizeof b, "%d|%d|%.9g|", pos, ival, dval);
    if (pos == 1)
        selected->push_back("");
    selected->back() += b + std::string(present ? (text ? text : "") : "-") + ";";
    return 0;
}

// Random tables with repeated values, and random ranges, comparisons and
// LIKE patterns on one field, combined with AND, OR and NOT: the rows the
// field's index gives are the rows that stepping the table row by row
// gives (a one-row table joined after it makes the statement step it).
TEST_F(DbPaths, IndexRangesSelectTheRowsOfAScan)
{
    static const char *ops[] = {"=", "<>", "<", "<=", ">", ">="};
    for (int seed = 0; seed < seeds(); seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(static_cast<unsigned>(300 + seed));
        remove(path.c_str());
        ASSERT_EQ(fr_init(path.c_str(), 1), 0);
        ASSERT_EQ(fr_sqlcmd(path.c_str(), "create table t (i integer, f float, s string, b boolean);", nullptr), 0);
        ASSERT_EQ(fr_sqlcmd(path.c_str(), "create table one (z integer);", nullptr), 0);
        ASSERT_EQ(fr_sqlcmd(path.c_str(), "insert into one values (1);", nullptr), 0);
        for (int r = 0; r < 600; r++) {
            char a[64], b[64], c[64];
            std::string ins = std::string("insert into t values (") + literal(rng, DU_TINT, a, sizeof a) + ", " +
                              literal(rng, DU_TFLOAT, b, sizeof b) + ", " + literal(rng, DU_TSTRING, c, sizeof c) +
                              ", " + (rng() % 2 ? "TRUE" : "FALSE") + ");";
            // Repeated values: small integers and a few strings.
            if (r % 3 == 0)
                ins = "insert into t values (" + std::to_string(rng() % 20) + ", 1.5, 'ab', TRUE);";
            ASSERT_EQ(fr_sqlcmd(path.c_str(), ins.c_str(), nullptr), 0) << ins;
        }
        for (int q = 0; q < 150; q++) {
            static const char *fields[] = {"i", "f", "s", "b"};
            static const int ftypes[] = {DU_TINT, DU_TFLOAT, DU_TSTRING, DU_TBOOL};
            int f = static_cast<int>(rng() % 4);
            auto comp = [&]() {
                char buf[64];
                const char *lit = literal(rng, ftypes[f], buf, sizeof buf);
                if (strcmp(lit, "NULL") == 0)
                    lit = ftypes[f] == DU_TSTRING ? "'b'" : ftypes[f] == DU_TBOOL ? "TRUE" : "3";
                if (ftypes[f] == DU_TSTRING && rng() % 4 == 0)
                    return std::string(fields[f]) + " LIKE '" + std::string(lit + 1, strlen(lit) - 2) + "%'";
                return std::string(fields[f]) + " " + ops[rng() % 6] + " " + lit;
            };
            std::string cond = comp();
            switch (rng() % 4) {
            case 0: cond = cond + " AND " + comp(); break;
            case 1: cond = cond + " OR " + comp(); break;
            case 2: cond = "NOT " + cond; break;
            default: break;
            }
            std::vector<std::string> ix, scan;
            selected = &ix;
            ASSERT_EQ(fr_sqlcmd(path.c_str(), ("select from t where " + cond + ";").c_str(), keeprow), 0) << cond;
            selected = &scan;
            ASSERT_EQ(fr_sqlcmd(path.c_str(), ("select from t, one where " + cond + ";").c_str(), keeprow), 0) << cond;
            std::sort(ix.begin(), ix.end());
            std::sort(scan.begin(), scan.end());
            EXPECT_EQ(ix, scan) << cond;
        }
    }
}

} // namespace
