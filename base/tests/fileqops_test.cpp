// Operators of SQL conditions on plain values.
#include <gtest/gtest.h>

#include <math.h>
#include <random>
#include <string>

#include "base/fileqops.h"

namespace {

// Plain recursive matcher as the reference for LIKE.
bool likeref(const char *t, const char *p)
{
    if (!*p)
        return !*t;
    // A '%' either matches nothing and is skipped, or takes one character of the text and stays in
    // force, so every split of the text is tried.
    if (*p == '%')
        return likeref(t, p + 1) || (*t && likeref(t + 1, p));
    // Testing *t first keeps '?' from matching the end of the text and t + 1 from running past the
    // terminator.
    return *t && (*p == '?' || *p == *t) && likeref(t + 1, p + 1);
}

TEST(SqlOps, LikeMatchesWholeTexts)
{
    const struct {
        const char *text, *pat;
        int match;
    } cases[] = {
        {"abc", "abc", 1},   {"abc", "ab", 0},     {"ab", "abc", 0},    {"", "", 1},
        {"", "%", 1},        {"", "?", 0},         {"abc", "a%", 1},    {"abc", "%c", 1},
        {"abc", "%b%", 1},   {"abc", "a?c", 1},    {"ac", "a?c", 0},    {"abc", "%%%", 1},
        {"aXbXc", "a%b%c", 1}, {"abcbc", "%bc", 1}, {"abcb", "%bc", 0}, {"ABC", "abc", 0},
        {"a%b", "a%b", 1},   {"mississippi", "m%iss%ppi", 1}, {"mississippi", "m%iss%pi?", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " LIKE " + c.pat);
        EXPECT_EQ(du_like(c.text, c.pat), c.match);
    }
    std::mt19937 rng(3);
    const char alpha[] = "ab%?";
    // Texts and patterns have 0 to 6 characters, which keeps the branching reference matcher
    // cheap. The fixed seed repeats the same pairs on every run.
    for (int i = 0; i < 20000; i++) {
        std::string t, p;
        for (int k = rng() % 7; k > 0; k--)
            t += "ab"[rng() % 2];
        for (int k = rng() % 7; k > 0; k--)
            p += alpha[rng() % 4];
        ASSERT_EQ(du_like(t.c_str(), p.c_str()), likeref(t.c_str(), p.c_str()) ? 1 : 0)
            << t << " LIKE " << p;
    }
    // The prefix is the literal part before the first wildcard: 3 for "abc%d", and the whole
    // length when there is none.
    EXPECT_EQ(du_likeprefix("abc%d"), 3);
    EXPECT_EQ(du_likeprefix("ab?"), 2);
    EXPECT_EQ(du_likeprefix("%"), 0);
    EXPECT_EQ(du_likeprefix("abc"), 3);
}

TEST(SqlOps, IntegerArithmeticWrapsAndRefusesZeroDivisors)
{
    const struct {
        int op;
        int32_t a, b, r;
        int rc;
    } cases[] = {
        {DU_OPADD, INT32_MAX, 1, INT32_MIN, 0},
        {DU_OPSUB, INT32_MIN, 1, INT32_MAX, 0},
        {DU_OPMUL, 65536, 65536, 0, 0},
        {DU_OPDIV, 7, -2, -3, 0},
        {DU_OPMOD, -7, 2, -1, 0},
        {DU_OPDIV, INT32_MIN, -1, INT32_MIN, 0},
        {DU_OPMOD, INT32_MIN, -1, 0, 0},
        {DU_OPDIV, 1, 0, 0, -1},
        {DU_OPMOD, 1, 0, 0, -1},
    };
    // Results wrap to 32 bits: 65536 * 65536 is 2^32, whose low half is 0. INT32_MIN / -1 has no
    // 32-bit quotient and must wrap too. Division truncates toward zero, so 7 / -2 is -3.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.op);
        int32_t r = 0;
        EXPECT_EQ(du_intop(c.op, c.a, c.b, &r), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(r, c.r);
        }
    }
    double d;
    EXPECT_EQ(du_dblop(DU_OPMOD, 7.5, 2, &d), 0);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(du_dblop(DU_OPDIV, 1, 0.0, &d), -1);
}

TEST(SqlOps, FloatComparisonsAllowTheTolerance)
{
    // A difference of 0.00005 counts as equal and 0.0002 does not. DU_CMPGT ignores the tolerance,
    // so 1.00005 is both equal to 1.0 and greater than it.
    EXPECT_EQ(du_cmpdbl(DU_CMPEQ, 1.0, 1.00005), 1);
    EXPECT_EQ(du_cmpdbl(DU_CMPNE, 1.0, 1.00005), 0);
    EXPECT_EQ(du_cmpdbl(DU_CMPGT, 1.00005, 1.0), 1);
    EXPECT_EQ(du_cmpdbl(DU_CMPGT, 1.0, 1.00005), 0);
    EXPECT_EQ(du_cmpdbl(DU_CMPGE, 1.0, 1.00005), 1);
    EXPECT_EQ(du_cmpdbl(DU_CMPEQ, 1.0, 1.0002), 0);
    EXPECT_EQ(du_cmpdbl(DU_CMPGE, 1.0, 1.0002), 0);
    EXPECT_EQ(du_cmpdbl(DU_CMPEQ, NAN, NAN), 0);
    EXPECT_EQ(du_cmpint(DU_CMPGE, 2, 3), 0);
    EXPECT_EQ(du_cmpstr(DU_CMPGT, "\xe4", "z"), 1);     // bytes compare unsigned
    EXPECT_EQ(du_cmpstr(DU_CMPGT, "ab", "a"), 1);
    // The fraction is cut toward zero, values out of range stop at the nearest limit, and NaN
    // becomes 0.
    EXPECT_EQ(du_dbltoint(-2.9), -2);
    EXPECT_EQ(du_dbltoint(1e20), INT32_MAX);
    EXPECT_EQ(du_dbltoint(-1e20), INT32_MIN);
    EXPECT_EQ(du_dbltoint(NAN), 0);
}

} // namespace
