// Value operations as system functions use them: conversions, shared
// blocks that behave as deep copies, and texts set from themselves.
#include <gtest/gtest.h>

#include <limits.h>
#include <string>

#include "ulang/uliutil.h"

namespace {

// A void value with a null block pointer, so the first setter or uli_aryput that works on it finds
// no older text or array to give up.
ul_value fresh()
{
    return ul_value{0.0, nullptr, 0, 0, UL_TVOID};
}

// Prints the numeric views and the text beside the type, so one comparison also catches a field
// that a conversion left stale: the int -2 must read i-2, d-2 and c254, its low byte.
std::string show(const ul_value &v)
{
    char b[96];
    snprintf(b, sizeof b, "t%d i%d d%g c%d '%s'", v.type, v.i, v.d, v.c, uli_strget(&v));
    return b;
}

} // namespace

TEST(UlValue, ConversionTable)
{
    struct Case {
        const char *what;
        void (*set)(ul_value *);
        int to;
        const char *want;
    };
    // A char's number is signed while its c field is not: 0xe9 is 233 in c and 233 - 256 = -23 in
    // i and d. A string converts to the int 0 whatever digits it holds.
    const Case cases[] = {
        {"double to int truncates", [](ul_value *v) { uli_setdbl(v, -2.7); }, UL_TINT, "t1 i-2 d-2 c254 ''"},
        {"huge double to int", [](ul_value *v) { uli_setdbl(v, 1e20); }, UL_TINT, "t1 i-2147483648 d-2.14748e+09 c0 ''"},
        {"int to char keeps the low byte", [](ul_value *v) { uli_setint(v, 0x141); }, UL_TCHR, "t3 i65 d65 c65 'A'"},
        {"char 0 has no text", [](ul_value *v) { uli_setint(v, 256); }, UL_TCHR, "t3 i0 d0 c0 ''"},
        {"high char is negative", [](ul_value *v) { uli_setchr(v, 0xe9); }, UL_TINT, "t1 i-23 d-23 c233 ''"},
        {"char to string", [](ul_value *v) { uli_setchr(v, 'q'); }, UL_TSTR, "t4 i0 d0 c0 'q'"},
        {"string to int", [](ul_value *v) { uli_setstr(v, "12"); }, UL_TINT, "t1 i0 d0 c0 ''"},
        {"int to index", [](ul_value *v) { uli_setint(v, 7); }, UL_TIDX, "t5 i7 d7 c0 ''"},
        {"string to void", [](ul_value *v) { uli_setstr(v, "x"); }, UL_TVOID, "t0 i0 d0 c0 ''"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ul_value v = fresh();
        c.set(&v);
        ASSERT_EQ(uli_recastvalue(&v, c.to), 0);
        EXPECT_EQ(show(v), c.want);
        uli_freevalue(&v);
    }
    ul_value v = fresh();
    EXPECT_EQ(uli_recastvalue(&v, 8), -1);
    EXPECT_EQ(uli_errstat, -2);
}

TEST(UlValue, CopiesAreIndependent)
{
    ul_value a = fresh(), b = fresh();
    uli_setstr(uli_aryput(uli_aryput(&a, 2), 1), "deep");
    // Both values may share blocks from here on, so the write to b[2][1] below has to split the
    // outer array and the nested one before it changes the text.
    uli_copyvalue(&b, &a);
    uli_setstr(uli_aryput(uli_aryput(&b, 2), 1), "changed");
    uli_setint(uli_aryput(&b, 5), 1);
    EXPECT_STREQ(uli_strget(uli_aryelem(uli_aryelem(&a, 2), 1)), "deep");
    EXPECT_STREQ(uli_strget(uli_aryelem(uli_aryelem(&b, 2), 1)), "changed");
    // The count is the highest index written plus one, so a has 3 elements although 0 and 1 were
    // never created.
    EXPECT_EQ(uli_arycount(&a), 3);
    EXPECT_EQ(uli_arycount(&b), 6);
    EXPECT_EQ(uli_aryelem(&a, 0), nullptr);

    // A text set from itself, and a string copied into its own block.
    ul_value s = fresh();
    // The source pointers below lie inside the block being replaced: "selfish" from offset 1 for 3
    // chars is "elf", and "elf" from offset 1 is "lf".
    uli_setstr(&s, "selfish");
    EXPECT_EQ(uli_setstrn(&s, uli_strget(&s) + 1, 3), 0);
    EXPECT_STREQ(uli_strget(&s), "elf");
    EXPECT_EQ(uli_copystrp(&s, uli_strget(&s) + 1), 0);
    EXPECT_STREQ(uli_strget(&s), "lf");
    char *t = uli_strbuf(&s, 4);
    ASSERT_NE(t, nullptr);
    memcpy(t, "abcd", 5);
    // uli_strbuf sets the length to the size asked for; uli_strfix cuts it back to the terminator
    // when less was written, here from 10 to 2.
    EXPECT_EQ(uli_strlen(&s), 4);
    t = uli_strbuf(&s, 10);
    ASSERT_NE(t, nullptr);
    memcpy(t, "ab", 3);
    uli_strfix(&s);
    EXPECT_EQ(uli_strlen(&s), 2);

    // Elements of an int cannot be written; the limit is kept.
    ul_value i = fresh();
    uli_setint(&i, 3);
    EXPECT_EQ(uli_aryput(&i, 0), nullptr);
    EXPECT_EQ(uli_errstat, 15);
    EXPECT_EQ(uli_aryput(&a, ULI_MAXSUBSCRIPT + 1), nullptr);
    EXPECT_EQ(uli_errstat, 16);
    uli_freevalue(&a);
    uli_freevalue(&b);
    uli_freevalue(&s);
}
