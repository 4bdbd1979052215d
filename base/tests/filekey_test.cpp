// Key tree: node bytes, key order across classes, searches and steps,
// splits, deletion down to an empty tree, a random run against std::map,
// damaged nodes, and the keyopflag of a change cut off by a failed write.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string.h>
#include <string>
#include <vector>

#include "base/filecheck.h"
#include "base/filesys.h"
#include "base/filesys_int.h"
#include "base/tests/dbbytes.h"
#include "base/tests/dbcheck.h"
#include "base/tests/testdir.h"

namespace {

class KeyTree : public ::testing::Test {
protected:
    TestDir dir;
    std::string path = dir.file("k.ddb");
    void TearDown() override
    {
        d_reset();
        d_checkreset();
    }
};

// A 40-character name starting with the number.
std::string longname(int i)
{
    std::string s = "k" + std::to_string(i);
    return s + std::string(40 - s.size(), 'x');
}

// Every key of the tree, in tree order, as the checker meets them.
using KeyList = std::vector<std::pair<std::pair<int32_t, std::string>, int32_t>>;
void collect(int32_t cls, const char *name, int32_t value, void *ctx)
{
    static_cast<KeyList *>(ctx)->push_back({{cls, name}, value});
}
KeyList listkeys(int h)
{
    KeyList keys;
    d_checkopt o = {norecords, collect, &keys, nullptr, 0, 0};
    d_check(h, &o);
    return keys;
}

TEST_F(KeyTree, EmptyTreeAndFirstKey)
{
    int h = d_creat(path.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(d_gtkey(h, nullptr), -1);
    EXPECT_EQ(d_errstat, 128);
    EXPECT_EQ(d_ltkey(h, nullptr), -1);
    EXPECT_EQ(d_errstat, 128);
    EXPECT_EQ(d_findkey(h, "a"), -1);
    EXPECT_EQ(d_errstat, 128);

    ASSERT_EQ(d_setkeyclass(h, 0x01020304), 0);
    ASSERT_EQ(d_inskey(h, "abc", 0x0a0b0c0d), 0);
    ASSERT_EQ(d_close(h), 0);
    auto b = readbytes(path);
    ASSERT_EQ(b.size(), 1024u);
    EXPECT_EQ(get32(b, HB_KEYROOT), 1);
    // The root leaf: lastchild -1, used 18, one entry of 18 bytes.
    std::vector<unsigned char> node(512, 0);
    put32(node, 0, -1);
    put16(node, 4, 18);
    put32(node, 6, -1);
    put32(node, 10, 0x0a0b0c0d);
    put32(node, 14, 0x01020304);
    put16(node, 18, 18);
    memcpy(node.data() + 20, "abc", 3);
    node[511] = 254;
    EXPECT_EQ(std::vector<unsigned char>(b.begin() + 512, b.end()), node);
}

TEST_F(KeyTree, KeysSortByClassThenUnsignedBytes)
{
    int h = d_creat(path.c_str());
    const struct { int32_t cls; const char *name; } keys[] = {
        {-1, "z"}, {0, "Abc"}, {0, "abc"}, {0, "b"}, {0, "\xe4"}, {1, "m"}, {3, "a"},
    };
    for (size_t i = 0; i < sizeof keys / sizeof keys[0]; i++) {
        ASSERT_EQ(d_setkeyclass(h, keys[i].cls), 0);
        ASSERT_EQ(d_inskey(h, keys[i].name, static_cast<int32_t>(i)), 0);
    }
    // op: g gt, G ge, l lt, L le, f find; name null for gt/lt is the class end.
    const struct { int32_t cls; char op; const char *name; const char *want; } cases[] = {
        {0, 'g', nullptr, "Abc"},   // first of the class although class -1 holds a key
        {0, 'l', nullptr, "\xe4"},  // last of the class: unsigned bytes put 0xe4 after 'b'
        {0, 'g', "Abc", "abc"},     // upper case sorts first
        {0, 'l', "abc", "Abc"},
        {0, 'l', "Abc", nullptr},   // nothing smaller in the class, though class -1 has keys
        {0, 'L', "Abc", "Abc"},
        {0, 'G', "abd", "b"},
        {0, 'g', "\xe4", nullptr},  // class 1 follows, but is another class
        {0, 'G', "c", "\xe4"},
        {0, 'L', "aaa", "Abc"},
        {-1, 'g', nullptr, "z"},    // class -1 before class 0
        {-1, 'l', nullptr, "z"},
        {2, 'g', nullptr, nullptr}, // an empty class between two that hold keys
        {2, 'l', nullptr, nullptr},
        {1, 'f', "m", "m"},
        {1, 'f', "n", nullptr},
        {3, 'l', "b", "a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(1, c.op) + " class " + std::to_string(c.cls) + " " + (c.name ? c.name : "(none)"));
        ASSERT_EQ(d_setkeyclass(h, c.cls), 0);
        int32_t v = c.op == 'g' ? d_gtkey(h, c.name) : c.op == 'G' ? d_gekey(h, c.name)
                  : c.op == 'l' ? d_ltkey(h, c.name) : c.op == 'L' ? d_lekey(h, c.name) : d_findkey(h, c.name);
        if (!c.want) {
            EXPECT_EQ(v, -1);
            EXPECT_EQ(d_errstat, 128);
            continue;
        }
        ASSERT_GE(v, 0);
        EXPECT_STREQ(d_lastkey, c.want);
        EXPECT_EQ(keys[v].cls, c.cls);
        EXPECT_STREQ(keys[v].name, c.want);
    }
    EXPECT_TRUE(fileclean(h, keysonly()));
}

TEST_F(KeyTree, NamesAreChecked)
{
    int h = d_creat(path.c_str());
    ASSERT_EQ(d_inskey(h, "a", 1), 0);
    std::string n41(41, 'n');
    for (const char *bad : {"", n41.c_str(), static_cast<const char *>(nullptr)}) {
        SCOPED_TRACE(bad ? strlen(bad) : 999);
        EXPECT_EQ(d_findkey(h, bad), -1);
        EXPECT_EQ(d_errstat, 7);
        EXPECT_EQ(d_gekey(h, bad), -1);
        EXPECT_EQ(d_errstat, 7);
        EXPECT_EQ(d_lekey(h, bad), -1);
        EXPECT_EQ(d_errstat, 7);
        EXPECT_EQ(d_inskey(h, bad, 1), -1);
        EXPECT_EQ(d_errstat, 7);
        EXPECT_EQ(d_modkey(h, bad, 1), -1);
        EXPECT_EQ(d_errstat, 7);
        EXPECT_EQ(d_delkey(h, bad), -1);
        EXPECT_EQ(d_errstat, 7);
        if (bad) {
            EXPECT_EQ(d_gtkey(h, bad), -1);
            EXPECT_EQ(d_errstat, 7);
            EXPECT_EQ(d_ltkey(h, bad), -1);
            EXPECT_EQ(d_errstat, 7);
        }
    }
    std::string n40(40, 'n');
    EXPECT_EQ(d_inskey(h, n40.c_str(), 2), 0);
    EXPECT_EQ(d_findkey(h, n40.c_str()), 2);
    EXPECT_EQ(d_findkey(99, "a"), -1);
    EXPECT_EQ(d_errstat, 7);
}

TEST_F(KeyTree, NineLongNamesFillANodeTheTenthSplitsIt)
{
    int h = d_creat(path.c_str());
    for (int i = 0; i < 9; i++)
        ASSERT_EQ(d_inskey(h, longname(i).c_str(), i), 0);
    ASSERT_EQ(d_flush(h), 0);
    auto b = readbytes(path);
    EXPECT_EQ(get32(b, HB_KEYROOT), 1);
    EXPECT_EQ(get16(b, 512 + 4), 504);

    ASSERT_EQ(d_inskey(h, longname(9).c_str(), 9), 0);
    ASSERT_EQ(d_flush(h), 0);
    b = readbytes(path);
    // Left part (five entries, 280 bytes) in the new block 2, the middle
    // entry in the new root 3, the right part (four entries) stays in 1.
    EXPECT_EQ(get32(b, HB_KEYROOT), 3);
    EXPECT_EQ(get32(b, HB_BLOCKCOUNT), 4);
    EXPECT_EQ(get16(b, 3 * 512 + 4), 56);
    EXPECT_EQ(get32(b, 3 * 512), 1);          // lastchild: the old block
    EXPECT_EQ(get32(b, 3 * 512 + 6), 2);      // left of the middle entry: the new block
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[3 * 512 + 6 + 14])), longname(5));
    EXPECT_EQ(get16(b, 2 * 512 + 4), 280);
    EXPECT_EQ(get16(b, 1 * 512 + 4), 224);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(d_findkey(h, longname(i).c_str()), i);
    EXPECT_TRUE(fileclean(h, keysonly()));
}

TEST_F(KeyTree, InsertingAnExistingKeyChangesNothing)
{
    int h = d_creat(path.c_str());
    for (int i = 0; i < 30; i++)
        ASSERT_EQ(d_inskey(h, longname(i).c_str(), i), 0);
    ASSERT_EQ(d_flush(h), 0);
    auto before = readbytes(path);
    EXPECT_EQ(d_inskey(h, longname(17).c_str(), 555), -1);
    EXPECT_EQ(d_errstat, 129);
    EXPECT_EQ(d_lastdrec, 17);
    EXPECT_EQ(d_modkey(h, "absent", 1), -1);
    EXPECT_EQ(d_errstat, 128);
    EXPECT_EQ(d_delkey(h, "absent"), -1);
    EXPECT_EQ(d_errstat, 128);
    ASSERT_EQ(d_flush(h), 0);
    EXPECT_EQ(readbytes(path), before);
    EXPECT_EQ(before[HB_KEYOPFLAG], 0);
    EXPECT_EQ(d_findkey(h, longname(17).c_str()), 17);

    EXPECT_EQ(d_modkey(h, longname(17).c_str(), 555), 0);
    EXPECT_EQ(d_findkey(h, longname(17).c_str()), 555);
    EXPECT_EQ(d_delkey(h, longname(17).c_str()), 0);
    EXPECT_EQ(d_lastdrec, 555);
    EXPECT_EQ(d_findkey(h, longname(17).c_str()), -1);
}

TEST_F(KeyTree, ARefusedChangeOnAReadOnlyHandleLeavesNoFlag)
{
    int h = d_creat(path.c_str());
    ASSERT_EQ(d_inskey(h, "a", 1), 0);
    ASSERT_EQ(d_close(h), 0);
    h = d_open(path.c_str(), 0);
    EXPECT_EQ(d_inskey(h, "b", 2), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_delkey(h, "a"), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_findkey(h, "a"), 1);
}

// Unique names of 1..40 characters: the number's digits, then letters
// (upper and lower case and a byte above 127).
std::string randname(int i)
{
    static const char pad[] = "aZz\xe4~B";
    std::string s = std::to_string(i);
    size_t len = 1 + (static_cast<uint32_t>(i) * 2654435761u >> 7) % 40;
    while (s.size() < len)
        s += pad[(static_cast<size_t>(i) + s.size()) % 6];
    return s;
}

// 200,000 random operations against std::map; the file checker runs after
// every batch and must find nothing, and the keys it meets must be the map's.
TEST_F(KeyTree, AgreesWithAMapUnderRandomOperations)
{
    using Key = std::pair<int32_t, std::string>;
    std::map<Key, int32_t> model;
    std::mt19937 rnd(20240611);
    const int32_t classes[] = {-1, 0, 1, 7};
    const int nnames = 12000;
    const int nops = 200000;
    int h = d_creat(path.c_str());
    ASSERT_GE(h, 0);
    for (int op = 0; op < nops; op++) {
        int32_t cls = classes[rnd() % 4];
        std::string name = randname(static_cast<int>(rnd() % nnames));
        Key k{cls, name};
        ASSERT_EQ(d_setkeyclass(h, cls), 0);
        int r = static_cast<int>(rnd() % 100);
        int grow = op < nops * 6 / 10;
        if (r < (grow ? 45 : 20)) {
            int32_t v = static_cast<int32_t>(rnd() & 0x7fffffff);
            int got = d_inskey(h, name.c_str(), v);
            auto it = model.find(k);
            if (it == model.end()) {
                ASSERT_EQ(got, 0) << op;
                model[k] = v;
            } else {
                ASSERT_EQ(got, -1);
                ASSERT_EQ(d_errstat, 129);
                ASSERT_EQ(d_lastdrec, it->second);
            }
        } else if (r < 70) {
            int got = d_delkey(h, name.c_str());
            auto it = model.find(k);
            if (it == model.end()) {
                ASSERT_EQ(got, -1);
                ASSERT_EQ(d_errstat, 128);
            } else {
                ASSERT_EQ(got, 0) << op;
                ASSERT_EQ(d_lastdrec, it->second);
                model.erase(it);
            }
        } else if (r < 72) {
            int32_t v = static_cast<int32_t>(rnd() & 0x7fffffff);
            int got = d_modkey(h, name.c_str(), v);
            auto it = model.find(k);
            ASSERT_EQ(got, it == model.end() ? -1 : 0);
            if (it != model.end())
                it->second = v;
        } else if (r < 75) {
            // Insert or replace in one search.
            int32_t v = static_cast<int32_t>(rnd() & 0x7fffffff), old = 0;
            int got = d_setkey(h, name.c_str(), v, &old);
            auto it = model.find(k);
            ASSERT_EQ(got, it == model.end() ? 0 : 1) << op;
            ASSERT_EQ(old, it == model.end() ? -1 : it->second);
            model[k] = v;
        } else if (r < 85) {
            int32_t got = d_findkey(h, name.c_str());
            auto it = model.find(k);
            ASSERT_EQ(got, it == model.end() ? -1 : it->second);
        } else {
            // A step in either direction, from a name or from the class end.
            int kind = static_cast<int>(rnd() % 6);
            std::map<Key, int32_t>::iterator it;
            int32_t got;
            switch (kind) {
            case 0: got = d_gtkey(h, name.c_str()); it = model.upper_bound(k); break;
            case 1: got = d_gekey(h, name.c_str()); it = model.lower_bound(k); break;
            case 2: got = d_gtkey(h, nullptr); it = model.lower_bound({cls, ""}); break;
            case 3: got = d_ltkey(h, name.c_str()); it = model.lower_bound(k); break;
            case 4: got = d_lekey(h, name.c_str()); it = model.upper_bound(k); break;
            default: got = d_ltkey(h, nullptr); it = model.lower_bound({cls + 1, ""}); break;
            }
            if (kind >= 3)
                it = it == model.begin() ? model.end() : std::prev(it);
            if (it == model.end() || it->first.first != cls) {
                ASSERT_EQ(got, -1) << op;
                ASSERT_EQ(d_errstat, 128);
            } else {
                ASSERT_EQ(got, it->second) << op;
                ASSERT_EQ(d_lastkey, it->first.second);
            }
        }
        if ((op + 1) % 5000 == 0) {
            SCOPED_TRACE(op);
            KeyList keys;
            d_checkopt o = {norecords, collect, &keys, nullptr, 0, 0};
            ASSERT_TRUE(fileclean(h, &o));
            ASSERT_EQ(keys, KeyList(model.begin(), model.end()));
            if ((op + 1) % 25000 == 0) {
                ASSERT_EQ(d_close(h), 0);
                h = d_open(path.c_str(), 1);
                ASSERT_GE(h, 0);
            }
        }
    }
    // Delete what is left in random order: every node block goes back.
    std::vector<Key> rest;
    for (const auto &kv : model)
        rest.push_back(kv.first);
    std::shuffle(rest.begin(), rest.end(), rnd);
    for (const auto &k : rest) {
        ASSERT_EQ(d_setkeyclass(h, k.first), 0);
        ASSERT_EQ(d_delkey(h, k.second.c_str()), 0);
    }
    EXPECT_TRUE(fileclean(h, keysonly()));
    ASSERT_EQ(d_close(h), 0);
    auto b = readbytes(path);
    EXPECT_EQ(get32(b, HB_KEYROOT), -1);
    int32_t blocks = get32(b, HB_BLOCKCOUNT);
    int32_t nfree = 0;
    for (int32_t n = get32(b, HB_FREEBLOCK); n != -1 && nfree < blocks; n = get32(b, 512 * static_cast<size_t>(n)))
        nfree++;
    EXPECT_GT(blocks, 100);
    EXPECT_EQ(nfree, blocks - 1);
}

// A file holding the keys longname(i) with value i, in the order given.
std::vector<unsigned char> filewith(const std::string &path, const std::vector<int> &keys)
{
    int h = d_creat(path.c_str());
    for (int i : keys)
        d_inskey(h, longname(i).c_str(), i);
    d_close(h);
    return readbytes(path);
}

// 300 long keys in random order: three levels.
std::vector<int> threelevels()
{
    std::vector<int> keys;
    for (int i = 0; i < 300; i++)
        keys.push_back(2 * i);   // odd numbers stay free for insertions
    std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    return keys;
}

TEST_F(KeyTree, DamagedNodesGiveStatus6)
{
    auto good = filewith(path, threelevels());
    int32_t root = get32(good, HB_KEYROOT);
    int32_t blocks = get32(good, HB_BLOCKCOUNT);
    size_t r = 512 * static_cast<size_t>(root);
    int32_t child = get32(good, r + 6);   // left child of the root's first entry
    size_t c = 512 * static_cast<size_t>(child);
    const struct { const char *what; size_t off; int width; int32_t value; int status; } damages[] = {
        {"root type byte", r + 511, 1, 253, 6},
        {"root type byte raw", r + 511, 1, 0, 6},
        {"root used beyond a node", r + 4, 2, 505, 6},
        {"root used zero", r + 4, 2, 0, 6},
        {"root used negative", r + 4, 2, -2, 6},
        {"child used beyond a node", c + 4, 2, 600, 6},
        {"child used zero", c + 4, 2, 0, 6},
        {"entry size odd", r + 6 + 12, 2, 55, 6},
        {"entry size past used", r + 6 + 12, 2, 504, 6},
        {"name not terminated", r + 6 + 14 + 40, 1, 'x', 6},
        {"link past the end", r + 6, 4, blocks + 5, 6},
        {"link to the header", r + 6, 4, 0, 6},
        {"link to a negative block", r + 6, 4, -7, 6},
        {"child links back to the root", c + 6, 4, root, 1},   // a path deeper than 20 levels
    };
    for (const auto &d : damages) {
        SCOPED_TRACE(d.what);
        auto bad = good;
        putn(bad, d.off, d.width, d.value);
        writebytes(path, bad);
        int h = d_open(path.c_str(), 1);
        ASSERT_GE(h, 0);
        // Every call walks down through the damaged spot: the root, and the
        // left child of the root's first entry for the smallest keys.
        std::string small = longname(0), ins = "k0";
        EXPECT_EQ(d_findkey(h, small.c_str()), -1);
        EXPECT_EQ(d_errstat, d.status);
        EXPECT_EQ(d_gtkey(h, nullptr), -1);
        EXPECT_EQ(d_errstat, d.status);
        EXPECT_EQ(d_ltkey(h, ins.c_str()), -1);
        EXPECT_EQ(d_errstat, d.status);
        EXPECT_EQ(d_lekey(h, ins.c_str()), -1);
        EXPECT_EQ(d_errstat, d.status);
        EXPECT_EQ(d_inskey(h, ins.c_str(), 1), -1);
        EXPECT_EQ(d_errstat, d.status);
        EXPECT_EQ(d_delkey(h, small.c_str()), -1);
        EXPECT_EQ(d_errstat, d.status);
        EXPECT_GT(d_check(h, keysonly()), 0);
        d_close(h);
    }
}

// Counts the block writes a change makes: the smallest n for which
// d_setwritefail(n) lets it through.
template <typename F>
int writesof(const std::string &path, const std::vector<unsigned char> &file, F change)
{
    for (int n = 0; n < 100; n++) {
        writebytes(path, file);
        int h = d_open(path.c_str(), 1);
        d_setwritefail(n);
        int r = change(h);
        d_setwritefail(-1);
        d_close(h);
        if (r == 0)
            return n;
    }
    return -1;
}

// Every key of the file before the change, found in the tree walk of the
// file after the change was cut off (duplicates allowed, the changed key
// aside).
void expectnothinglost(int h, const std::map<std::string, int32_t> &before, const std::string &changed)
{
    KeyList keys = listkeys(h);
    std::set<std::pair<std::string, int32_t>> found;
    for (const auto &k : keys)
        found.insert({k.first.second, k.second});
    for (const auto &kv : before)
        if (kv.first != changed) {
            EXPECT_TRUE(found.count(kv)) << kv.first;
        }
}

// A change cut off by a failed block write leaves keyopflag set: the handle
// refuses every key call with 6; a program that ends there (a crash) leaves
// modflag in the file, which no open accepts; a program that closes the file
// writes keyopflag into the header, so the file opens but refuses every key
// call with 6. Either way every key of the file before the change is still
// in its tree. Each change is cut off after each of its writes.
TEST_F(KeyTree, ACutOffChangeLeavesKeyopflagAndLosesNothing)
{
    struct Scenario {
        std::string what;
        std::vector<int> keys;
        bool insert;
        std::string key;
        int writes;
    };
    std::vector<int> evens = threelevels(), nine, ten;
    for (int i = 0; i < 10; i++) {
        if (i < 9)
            nine.push_back(i);
        ten.push_back(i);
    }
    std::vector<Scenario> scenarios = {
        {"root leaf splits", nine, true, longname(9), 0},
        {"emptied root gives way to its child", ten, false, longname(9), 0},
        {"insertion splitting most nodes", evens, true, "", 0},
        {"deletion rebalancing most nodes", evens, false, "", 0},
    };
    for (auto &sc : scenarios) {
        auto base = filewith(path, sc.keys);
        auto changeof = [&](const std::string &key) {
            return [&, key](int h) { return sc.insert ? d_inskey(h, key.c_str(), 1) : d_delkey(h, key.c_str()); };
        };
        if (sc.key.empty()) {
            // The candidate that makes the most block writes.
            for (int i = sc.insert ? 1 : 0; i < 600; i += 4) {
                int w = writesof(path, base, changeof(longname(i)));
                if (w > sc.writes) {
                    sc.writes = w;
                    sc.key = longname(i);
                }
            }
        } else {
            sc.writes = writesof(path, base, changeof(sc.key));
        }
        std::map<std::string, int32_t> before;
        for (int i : sc.keys)
            before[longname(i)] = i;
        ASSERT_GE(sc.writes, 4) << sc.what;
        auto change = changeof(sc.key);
        for (int n = 0; n < sc.writes; n++) {
            for (int crash = 0; crash < 2; crash++) {
                SCOPED_TRACE(sc.what + " (" + sc.key + "), cut off after write " + std::to_string(n) +
                             (crash ? ", crash" : ", closed"));
                writebytes(path, base);
                int h = d_open(path.c_str(), 1);
                ASSERT_GE(h, 0);
                d_setwritefail(n);
                ASSERT_EQ(change(h), -1);
                ASSERT_EQ(d_errstat, 3);
                d_setwritefail(-1);
                EXPECT_EQ(d_findkey(h, longname(0).c_str()), -1);
                EXPECT_EQ(d_errstat, 6);
                EXPECT_EQ(d_setkeyclass(h, 0), -1);
                EXPECT_EQ(d_errstat, 6);
                if (crash) {
                    d_abandon(h);
                    auto b = readbytes(path);
                    if (n == 0) {   // not even the mark reached the file
                        EXPECT_EQ(b, base);
                        continue;
                    }
                    EXPECT_EQ(get16(b, HB_MODFLAG), 1);
                    EXPECT_EQ(get16(b, HB_KEYOPFLAG), 1);
                    EXPECT_EQ(d_open(path.c_str(), 0), -1);
                    EXPECT_EQ(d_errstat, 6);
                    // What the file holds at block level, read as a repair
                    // would: without the mark, and with every block that the
                    // change appended (the header was written before them).
                    put16(b, HB_MODFLAG, 0);
                    put32(b, HB_BLOCKCOUNT, static_cast<int32_t>(b.size() / 512));
                    writebytes(path, b);
                } else {
                    ASSERT_EQ(d_close(h), 0);
                    auto b = readbytes(path);
                    EXPECT_EQ(get16(b, HB_MODFLAG), 0);
                    EXPECT_EQ(get16(b, HB_KEYOPFLAG), 1);
                }
                h = d_open(path.c_str(), 1);
                ASSERT_GE(h, 0);
                EXPECT_EQ(d_findkey(h, longname(0).c_str()), -1);
                EXPECT_EQ(d_errstat, 6);
                EXPECT_EQ(d_gtkey(h, nullptr), -1);
                EXPECT_EQ(d_errstat, 6);
                EXPECT_EQ(d_inskey(h, "new", 1), -1);
                EXPECT_EQ(d_errstat, 6);
                expectnothinglost(h, before, sc.insert ? "" : sc.key);
                d_close(h);
            }
        }
    }
}

// Stepping from the key just found takes the next entry of its leaf; a
// change, a lookup through another handle, another class or another file
// under the same handle number must not leave a stale answer.
TEST_F(KeyTree, SteppingFromTheKeyJustFoundSeesEveryChange)
{
    std::set<std::string> model;
    for (int i : threelevels())
        model.insert(longname(i));
    filewith(path, threelevels());
    std::string other = dir.file("o.ddb");
    filewith(other, {1, 3});
    int h = d_open(path.c_str(), 1);
    int r = d_open(path.c_str(), 0);
    ASSERT_GE(h, 0);
    ASSERT_GE(r, 0);
    ASSERT_EQ(d_setkeyclass(h, 0), 0);
    ASSERT_EQ(d_setkeyclass(r, 0), 0);
    // The key after `after` through handle hh, checked against the model.
    auto step = [&](int hh, const std::string &after) {
        int32_t v = d_gtkey(hh, after.c_str());
        auto it = model.upper_bound(after);
        if (it == model.end())
            return v == -1 && d_errstat == 128;
        return v >= 0 && d_lastkey == *it;
    };

    // A whole walk, across every leaf, with lookups of other keys, also of
    // another class and through another handle, between some steps.
    auto nth = [&](int i) { return *std::next(model.begin(), i); };
    std::string cur = *model.begin();
    for (size_t i = 0; i < model.size(); i++) {
        ASSERT_TRUE(step(h, cur)) << cur;
        cur = i + 1 < model.size() ? d_lastkey : cur;
        if (i % 7 == 0) {
            ASSERT_GE(d_findkey(h, nth(static_cast<int>(i * 13 % model.size())).c_str()), 0);
            ASSERT_GE(d_findkey(r, cur.c_str()), 0);
            ASSERT_EQ(d_setkeyclass(h, 5), 0);
            EXPECT_EQ(d_findkey(h, cur.c_str()), -1);
            ASSERT_EQ(d_setkeyclass(h, 0), 0);
        }
    }

    // Changes between two steps, through the same or another handle.
    std::string a = nth(100), b = a;
    b.back() = 'y';      // right after a
    ASSERT_TRUE(step(h, nth(99)));
    ASSERT_EQ(d_inskey(h, b.c_str(), 1), 0);
    model.insert(b);
    EXPECT_TRUE(step(h, a));
    std::string c = nth(102);
    ASSERT_EQ(d_delkey(h, c.c_str()), 0);
    model.erase(c);
    EXPECT_TRUE(step(h, b));
    cur = d_lastkey;
    EXPECT_TRUE(step(r, cur));
    EXPECT_TRUE(step(h, cur));
    cur = d_lastkey;
    ASSERT_EQ(d_setkeyclass(h, 1), 0);
    EXPECT_EQ(d_gtkey(h, cur.c_str()), -1);
    EXPECT_EQ(d_errstat, 128);

    // Another file opened under the handle number of the one just closed.
    ASSERT_GE(d_findkey(r, longname(0).c_str()), 0);
    ASSERT_EQ(d_close(r), 0);
    int o = d_open(other.c_str(), 0);
    ASSERT_EQ(o, r);
    ASSERT_EQ(d_setkeyclass(o, 0), 0);
    EXPECT_EQ(d_gtkey(o, longname(0).c_str()), 1);
    ASSERT_EQ(d_close(o), 0);
    ASSERT_EQ(d_close(h), 0);
}

} // namespace
