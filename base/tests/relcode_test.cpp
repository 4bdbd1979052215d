// Relational tables without a file: index keys of every field type, row
// keys, the value encoding of table records, and row lists in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <string>
#include <vector>

#include "base/filerel.h"
#include "base/memalloc.h"

namespace {

// Compares keys and stored bytes with fixed literals, so a change in either format shows up at
// once. Small builders make a du_value of each type, key() turns one into its index key, and
// bytes(), list() and items() convert between the C buffers and vectors. Buffers and item lists
// start as null with zero counts, grow on demand and are freed by the test. A failing call returns
// -1 and leaves the reason in d_errstat.
du_value intval(int32_t v) { return du_value{DU_TINT, v, static_cast<double>(v), nullptr, 1}; }
du_value dblval(double x) { return du_value{DU_TFLOAT, 0, x, nullptr, 1}; }
// The value only borrows the pointer, so the string must outlive it.
du_value strval(const char *s) { return du_value{DU_TSTRING, 0, 0.0, const_cast<char *>(s), 1}; }
du_value boolval(int b) { return du_value{DU_TBOOL, b, 0.0, nullptr, 1}; }
// An empty value doesn't carry its column type, which is why key() takes the type separately.
du_value noval() { return du_value{DU_TEMPTY, 0, 0.0, nullptr, 0}; }

std::string key(int type, const du_value &v)
{
    char k[DDB_MAXNAME + 1];
    // The fill leaves no zero byte, so the key comes out right only if du_valuekey writes its own
    // terminator.
    memset(k, 'x', sizeof k);
    du_valuekey(type, &v, k);
    return k;
}

TEST(RelKeys, IntegerKeysSortInNumericOrder)
{
    // A negative number becomes '-' and the nines complement of its digits: for -10, 999999999 -
    // 10 gives 999999989. The further below zero, the smaller the key. Ten-digit numbers are taken
    // from 9999999999 and get a '/' in front, which sorts just below '0'. The '-' itself sorts
    // below all digits, so negative keys come first.
    const struct { int32_t v; const char *key; } cases[] = {
        {0, "0000000000"},
        {5, "0000000005"},
        {2147483647, "2147483647"},
        {-1, "-999999998"},
        {-5, "-999999994"},          // the sign, eight nines and a 4
        {-10, "-999999989"},
        {-999999999, "-000000000"},
        {-1000000000, "-/8999999999"}, // ten digits: below every shorter negative key
        {-2147483647 - 1, "-/7852516351"},
    };
    std::vector<std::pair<int32_t, std::string>> all;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(key(DU_TINT, intval(c.v)), c.key);
        all.push_back({c.v, c.key});
    }
    // Sorting by key (byte order, as the key tree does) gives numeric order.
    auto bykey = all;
    std::sort(bykey.begin(), bykey.end(), [](auto &a, auto &b) { return a.second < b.second; });
    // Pairs compare by number first, so this is the numeric order that the key order must equal.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(bykey, all);
}

TEST(RelKeys, FloatKeysAreExponentAndFractionDigits)
{
    // The key holds the biased exponent in four digits, the upper 20 fraction bits in seven and
    // the lower 32 in ten. For 1.5 these are 1023, 0524288 and 0000000000. A negative number gets
    // '-' and the nines complement of all 21 digits, so -2.0 begins with 9999 - 1024 = 8975 and
    // sorts before -1.0 with 8976.
    const struct { double x; const char *key; } cases[] = {
        {0.0, "000000000000000000000"},
        {-0.0, "000000000000000000000"},
        {1.0, "102300000000000000000"},
        {1.5, "102305242880000000000"},
        {-1.0, "-897699999999999999999"},
        {-1.5, "-897694757119999999999"},
        {ldexp(1.0, -1074), "000000000000000000001"},
        {1.7976931348623157e308, "204610485754294967295"},
        {-2.0, "-897599999999999999999"},
    };
    std::vector<std::pair<double, std::string>> all;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        std::string k = key(DU_TFLOAT, dblval(c.x));
        EXPECT_EQ(k, c.key);
        EXPECT_LE(k.size(), 40u);
        // Minus zero shares the key of zero, so it adds nothing to the order check.
        if (!(c.x == 0 && signbit(c.x)))
            all.push_back({c.x, k});
    }
    auto bykey = all;
    std::sort(bykey.begin(), bykey.end(), [](auto &a, auto &b) { return a.second < b.second; });
    std::sort(all.begin(), all.end());
    EXPECT_EQ(bykey, all);
}

TEST(RelKeys, TextBooleanAndEmptyKeys)
{
    std::string fifty(50, 'a');
    for (int i = 0; i < 50; i++)
        fifty[i] = static_cast<char>('a' + i % 26);
    EXPECT_EQ(key(DU_TSTRING, strval("abc")), "Iabc");
    EXPECT_EQ(key(DU_TSTRING, strval("")), "I");
    EXPECT_EQ(key(DU_TSTRING, strval(fifty.c_str())), std::string("I").append(fifty, 0, 39));
    EXPECT_EQ(key(DU_TDATE, strval("19980315")), "I19980315");
    EXPECT_EQ(key(DU_TBOOL, boolval(1)), "T");
    EXPECT_EQ(key(DU_TBOOL, boolval(0)), "F");
    for (int type : {DU_TINT, DU_TFLOAT, DU_TSTRING, DU_TDATE, DU_TBOOL})
        EXPECT_EQ(key(type, noval()), "N") << type;
}

TEST(RelKeys, RowKeys)
{
    char k[DU_ROWKEYLEN + 1];
    du_rowkey(1, k);
    EXPECT_STREQ(k, "0000000001");
    du_rowkey(2147483647, k);
    EXPECT_STREQ(k, "2147483647");

    // A row key is exactly ten digits and at most 2147483647, the largest int32_t. Zero parses,
    // although du_rowkey is only tried from 1 up.
    const struct { const char *key; int ok; int32_t n; } cases[] = {
        {"0000000001", 1, 1},
        {"2147483647", 1, 2147483647},
        {"0000000000", 1, 0},
        {"2147483648", 0, 0},
        {"000000001", 0, 0},
        {"00000000001", 0, 0},
        {"00000000a1", 0, 0},
        {"-000000001", 0, 0},
        {"", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        // No case expects -7, so a parse that succeeds without storing a number is noticed.
        int32_t n = -7;
        d_errstat = 0;
        EXPECT_EQ(du_parserowkey(c.key, &n), c.ok ? 0 : -1);
        if (c.ok)
            EXPECT_EQ(n, c.n);
        else
            EXPECT_EQ(d_errstat, 6);
    }
}

std::vector<int> bytes(const du_buf &b) { return std::vector<int>(b.p, b.p + b.n); }

TEST(RelEncoding, ValuesAsStored)
{
    // The leading bits give the length: 0 for one byte with 7 value bits, 10 for two bytes with
    // 14, 110 for four bytes with 29, and E0 ahead of a full 32-bit value. Negative numbers are
    // two's complement in that width: -64 is 3FC0 in 14 bits, and with the 10 in front BFC0. The
    // lowest number of a width, such as -64 or -8192, already takes the next longer form.
    const struct { int32_t v; std::vector<int> bytes; } ints[] = {
        {0, {0x00}},
        {63, {0x3F}},
        {-63, {0x41}},
        {-1, {0x7F}},
        {64, {0x80, 0x40}},
        {-64, {0xBF, 0xC0}},
        {8191, {0x9F, 0xFF}},
        {-8192, {0xDF, 0xFF, 0xE0, 0x00}},
        {8192, {0xC0, 0x00, 0x20, 0x00}},
        {(1 << 28) - 1, {0xCF, 0xFF, 0xFF, 0xFF}},
        {1 << 28, {0xE0, 0x10, 0x00, 0x00, 0x00}},
        {-2147483647 - 1, {0xE0, 0x80, 0x00, 0x00, 0x00}},
    };
    for (const auto &c : ints) {
        SCOPED_TRACE(c.v);
        du_buf b = {nullptr, 0, 0};
        ASSERT_EQ(du_putint(&b, c.v), 0);
        EXPECT_EQ(bytes(b), c.bytes);
        du_freebuf(&b);
    }

    // A float is E3 and its eight bytes, highest first; texts and dates are E4, the characters and
    // a zero byte. Booleans use the integer form, so an empty one is F0 as well. The other empty
    // values keep the low digit of their type's tag: F3 and F4.
    const struct { int type; du_value v; std::vector<int> bytes; } vals[] = {
        {DU_TFLOAT, dblval(1.0), {0xE3, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {DU_TFLOAT, dblval(-2.5), {0xE3, 0xC0, 0x04, 0, 0, 0, 0, 0, 0}},
        {DU_TSTRING, strval("ab"), {0xE4, 0x61, 0x62, 0x00}},
        {DU_TDATE, strval("19980315"), {0xE4, '1', '9', '9', '8', '0', '3', '1', '5', 0x00}},
        {DU_TBOOL, boolval(1), {0x01}},
        {DU_TINT, intval(-5), {0x7B}},
        {DU_TINT, noval(), {0xF0}},
        {DU_TBOOL, noval(), {0xF0}},
        {DU_TFLOAT, noval(), {0xF3}},
        {DU_TSTRING, noval(), {0xF4}},
        {DU_TDATE, noval(), {0xF4}},
    };
    for (const auto &c : vals) {
        SCOPED_TRACE(c.type);
        du_buf b = {nullptr, 0, 0};
        ASSERT_EQ(du_putvalue(&b, c.type, &c.v), 0);
        EXPECT_EQ(bytes(b), c.bytes);
        du_freebuf(&b);
    }
}

du_itemlist list(std::vector<int32_t> v)
{
    du_itemlist l = {nullptr, 0, 0};
    // ASSERT can't be used here, because it needs a function that returns void.
    for (int32_t a : v)
        EXPECT_EQ(du_additem(&l, a), 0);
    return l;
}

std::vector<int32_t> items(const du_itemlist &l) { return std::vector<int32_t>(l.item, l.item + l.n); }

TEST(RelItemLists, MergeInsertRemove)
{
    const struct { std::vector<int32_t> a, b, both, either; } cases[] = {
        {{}, {}, {}, {}},
        {{1, 3, 5}, {}, {}, {1, 3, 5}},
        {{1, 3, 5}, {2, 3, 6}, {3}, {1, 2, 3, 5, 6}},
        {{32, 64}, {32, 64}, {32, 64}, {32, 64}},
        {{1}, {2}, {}, {1, 2}},
    };
    for (const auto &c : cases) {
        // The 99 is in no expected result, so the merge must replace the old content of out. Both
        // inputs are in ascending order.
        du_itemlist a = list(c.a), b = list(c.b), out = list({99});
        ASSERT_EQ(anditemlists(&a, &b, &out), 0);
        EXPECT_EQ(items(out), c.both);
        ASSERT_EQ(oritemlists(&a, &b, &out), 0);
        EXPECT_EQ(items(out), c.either);
        ASSERT_EQ(oritemlists(&b, &a, &a), 0);     // the result may replace an input
        EXPECT_EQ(items(a), c.either);
        du_freeitemlist(&a);
        du_freeitemlist(&b);
        du_freeitemlist(&out);
    }

    du_itemlist l = {nullptr, 0, 0};
    // Values arrive unsorted; du_insitemlist has to put each in its place.
    for (int32_t a : {500, 100, 300, 200, 400})
        ASSERT_EQ(du_insitemlist(&l, a), 0);
    EXPECT_EQ(items(l), (std::vector<int32_t>{100, 200, 300, 400, 500}));
    // Inserting a number twice and removing an absent one are both refused with status 6.
    EXPECT_EQ(du_insitemlist(&l, 300), -1);
    EXPECT_EQ(d_errstat, 6);
    EXPECT_EQ(remitemlist(&l, 250), -1);
    EXPECT_EQ(d_errstat, 6);
    // Takes the first, the last and then inner items, so each kind of gap gets closed.
    for (int32_t a : {100, 500, 300, 200, 400})
        ASSERT_EQ(remitemlist(&l, a), 0);
    EXPECT_EQ(l.n, 0);
    ASSERT_EQ(du_insitemlist(&l, 7), 0);    // an emptied list grows again
    EXPECT_EQ(items(l), std::vector<int32_t>{7});
    du_freeitemlist(&l);

    // Lists longer than one growth step, gathered unsorted with repeats.
    du_itemlist g = {nullptr, 0, 0};
    std::vector<int32_t> want;
    for (int32_t i = 0; i < 250; i++) {
        // 37 and 250 have no common factor, so the product runs through 0 to 249 once each, out of
        // order. Every number is added twice.
        ASSERT_EQ(du_additem(&g, (i * 37) % 250), 0);
        ASSERT_EQ(du_additem(&g, (i * 37) % 250), 0);
        want.push_back(i);
    }
    // Sorting must also drop the repeats, since want holds each number once.
    du_sortitemlist(&g);
    EXPECT_EQ(items(g), want);
    du_freeitemlist(&g);
}

TEST(RelItemLists, OutOfMemoryIsStatusOne)
{
    du_itemlist l = {nullptr, 0, 0};
    m_setfaillimit(0);
    EXPECT_EQ(du_insitemlist(&l, 5), -1);
    EXPECT_EQ(d_errstat, 1);
    du_buf b = {nullptr, 0, 0};
    EXPECT_EQ(du_putint(&b, 5), -1);
    EXPECT_EQ(d_errstat, 1);
    // The limit stays in force until lifted and would make later allocations fail too.
    m_setfaillimit(-1);
    du_freebuf(&b);
    du_freeitemlist(&l);
}

} // namespace
