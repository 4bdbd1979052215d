// Definition text of logical library entries: quoting of names, the line
// limit, and the bus, pin and swap sections built from collected entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/filesys.h"
#include "base/memalloc.h"
#include "layout/loglib/loglutil_int.h"

namespace {

// The ll_ calls take no handle: bound text and collected lists live in state that one test would
// pass on to the next. So both are emptied before and after each test.
class LoglText : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The limit goes first, because the calls after it may allocate and a test that stopped
        // early can have left one set.
        m_setfaillimit(-1);
        ll_freelists();
        // Binding a null pointer starts an empty text. With 1000 columns the short lines of these
        // tests never reach the limit.
        ll_textbind(nullptr, 1000);
    }
    void TearDown() override
    {
        m_setfaillimit(-1);
        ll_freelists();
        // Unbinding hands the text to the caller, who then has to free it.
        m_free(ll_textunbind());
    }
    // The text built so far; the builder stays bound to it.
    static std::string text()
    {
        // The text can be read only while it is unbound. It is copied into t and bound again, so s
        // must not be freed here. The new binding has limit 1000, whatever was set before.
        char *s = ll_textunbind();
        std::string t = s ? s : "";
        ll_textbind(s, 1000);
        return t;
    }
};

struct Swap {
    const char *name;
    // Same order as the arguments of ll_addswap. group picks the swap line, block the bracket, sub
    // the element and inner the parentheses within it; -1 in sub, inner or block means there is no
    // such level. flag orders the pins of one innermost group, and -2 in a group's first entry
    // makes the line internal.
    int sub, group, inner, block, flag;
};

// Binds its own empty text, so the limit holds from the first piece on, and leaves the builder
// unbound.
std::string build(int limit, const std::vector<const char *> &pieces)
{
    ll_textbind(nullptr, limit);
    for (const char *p : pieces)
        EXPECT_EQ(appstr(p), 0);
    char *s = ll_textunbind();
    std::string t = s ? s : "";
    m_free(s);
    return t;
}

// Lists are freed on entry and again on exit, so the entries of one case cannot show up in the
// next one.
std::string swaps(const std::vector<Swap> &entries)
{
    ll_freelists();
    for (const auto &e : entries)
        EXPECT_EQ(ll_addswap(e.name, e.sub, e.group, e.inner, e.block, e.flag), 0);
    ll_textbind(nullptr, 1000);
    EXPECT_EQ(ll_appendlists(), 0);
    char *s = ll_textunbind();
    std::string t = s ? s : "";
    m_free(s);
    ll_freelists();
    return t;
}

} // namespace

// A name stays bare if it is made of letters, digits and single inner pieces the scanner joins
// again; otherwise it is quoted. Only a quote after an even run of backslashes gets another one:
// with two before it, a third is added, with one before it nothing changes.
TEST_F(LoglText, NamesArePlainOnlyWhenTheyReadBackUnchanged)
{
    const struct {
        const char *name;
        const char *text;
    } cases[] = {
        {"", ""},
        {"a1", "a1"},
        {"VCC", "VCC"},
        {"/reset", "/reset"},           // leading slash
        {"d.0", "d.0"},                 // inner point
        {"/d.0", "/d.0"},
        {"a..b", "a..b"},
        {"12", "12"},
        {"1.to", "1.to"},               // one number token, no keyword inside
        {"NET", "NET"},                 // keywords are lower case
        {"a-1", "\"a-1\""},             // minus sign
        {".a", "\".a\""},               // point first
        {"a.", "\"a.\""},               // point last
        {"/.a", "\"/.a\""},             // point after the leading slash
        {"/", "\"/\""},                 // a slash needs a piece after it
        {"a/b", "\"a/b\""},
        {"a_b", "\"a_b\""},
        {"a b", "\"a b\""},
        {"net", "\"net\""},             // keyword
        {"d.to", "\"d.to\""},           // keyword piece
        {"/or", "\"/or\""},
        // A quote must not end the string: the scanner ends it only at a
        // quote after an even number of backslashes.
        {"a\"b", "\"a\\\"b\""},
        {"a\\\"b", "\"a\\\"b\""},       // escaped already: unchanged
        {"a\\\\\"b", "\"a\\\\\\\"b\""},
        {"\"", "\"\\\"\""},
        {"a\\", "\"a\\\\\""},           // a trailing backslash would eat the close
        {"a\\\\", "\"a\\\\\""},         // two of them do not
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ll_textbind(nullptr, 1000);
        // The parenthesis makes sure there is a text even for the empty name, which adds nothing;
        // s + 1 skips it below.
        ASSERT_EQ(appstr("("), 0);
        ASSERT_EQ(appoptqustr(c.name), 0);
        char *s = ll_textunbind();
        EXPECT_EQ(std::string(s + 1), c.text);
        m_free(s);
    }
}

// The check runs before a piece is added. With limit 6, "a," and "b,c" make 5 columns and "de"
// would make 7, so the line is cut after its last comma and "c" moves down behind five blanks.
// With limit 7 the same pieces fit.
TEST_F(LoglText, LongLinesBreakAfterTheirLastCommaOrBlank)
{
    const struct {
        const char *what;
        int limit;
        std::vector<const char *> pieces;
        const char *text;
    } cases[] = {
        {"the first piece is taken whole", 3, {"part abc"}, "part abc"},
        {"fits exactly", 7, {"a,", "b,c", "de"}, "a,b,cde"},
        {"after the last comma", 6, {"a,", "b,c", "de"}, "a,b,\n     cde"},
        {"after the last blank", 6, {"ab c", "def"}, "ab \n     cdef"},
        {"a break point at the end", 4, {"ab,", "cd"}, "ab,\n     cd"},
        {"only the piece up to its line break counts", 5, {"a b", "c\nlonger line"},
         "a bc\nlonger line"},
        {"the new line starts after the piece's line break", 8, {"x\n", "ab cd", "efgh"},
         "x\nab \n     cdefgh"},
        {"no break point: the line grows", 3, {"abc", "def"}, "abcdef"},
        {"one break per piece: the line may still exceed", 4, {"a,b", "cdefgh"},
         "a,\n     bcdefgh"},
        {"leading blanks are no break point", 6, {"x\n", "   abc", "defg"}, "x\n   abcdefg"},
        {"nor the blanks of a break", 6, {"ab,cdefgh", "ij", "kl"}, "ab,\n     cdefghijkl"},
        {"empty pieces change nothing", 2, {"a,b", "", "c"}, "a,\n     bc"},
        {"never inside a quoted string", 8, {"x \"a, b\"", "c"}, "x \n     \"a, b\"c"},
        {"an escaped quote does not end the string", 10, {"y \"a\\\" ,b\"", "c"},
         "y \n     \"a\\\" ,b\"c"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(build(c.limit, c.pieces), c.text);
    }
}

// A pin is covered if it is the bus name itself or the bus name followed by a point. A2 merely
// starts with the same letter and must stay in the pin line.
TEST_F(LoglText, BusesCoverTheirPinsAndTheirMembers)
{
    ASSERT_EQ(ll_addbus("A"), 0);
    for (const char *p : {"A", "A.0", "A.1", "A2", "B"})
        ASSERT_EQ(ll_addpin(p), 0);
    ASSERT_EQ(ll_appendlists(), 0);
    EXPECT_EQ(text(), "    bus (A);\n    pin (A2,B);\n");
}

// Covering compares the names as they were added, without quotes, so a-b.1 belongs to bus a-b
// although that bus is printed quoted.
TEST_F(LoglText, NoPinLineWhenEveryPinIsCovered)
{
    ASSERT_EQ(ll_addbus("d"), 0);
    ASSERT_EQ(ll_addbus("a-b"), 0);
    for (const char *p : {"d.0", "a-b", "a-b.1"})
        ASSERT_EQ(ll_addpin(p), 0);
    ASSERT_EQ(ll_appendlists(), 0);
    EXPECT_EQ(text(), "    bus (d,\"a-b\");\n");
}

// Entries are sorted by their numbers, not by the order of adding. In the second case sub 0 holds
// inner 0 and 1, giving ((a),(b)), and sub 1 gives ((c),(d)) beside it on the line of group 0.
TEST_F(LoglText, SwapLinesNestBlocksSubGroupsAndInnermostGroups)
{
    const struct {
        const char *what;
        std::vector<Swap> entries;
        const char *text;
    } cases[] = {
        {"single pins",
         {{"a", 0, 0, -1, -1, 0}, {"b", 1, 0, -1, -1, 1}, {"c", 2, 0, -1, -1, 2}},
         "    swap (a,b,c);\n"},
        {"gates of pins with positions",
         {{"a", 0, 0, 0, -1, 0}, {"b", 0, 0, 1, -1, 1}, {"c", 1, 0, 0, -1, 0}, {"d", 1, 0, 1, -1, 1}},
         "    swap (((a),(b)),((c),(d)));\n"},
        {"element order decides only within one innermost group",
         {{"q", 0, 0, 0, -1, 0}, {"b", 0, 0, 1, -1, 1}, {"p", 0, 0, 0, -1, 2}},
         "    swap (((q,p),(b)));\n"},
        {"sub-group -1 stands bare",
         {{"c", 1, 0, -1, -1, 0}, {"b", 0, 0, 1, -1, 0}, {"x", -1, 0, -1, -1, 0}, {"a", 0, 0, 0, -1, 0}},
         "    swap (x,((a),(b)),c);\n"},
        {"blocks in brackets, one per line",
         {{"a", 0, 0, -1, 0, 0}, {"b", 1, 0, -1, 0, 1}, {"c", 0, 0, -1, 1, 0}, {"d", 1, 0, -1, 1, 1}},
         "    swap ([a,b],\n     [c,d]);\n"},
        {"internal when the group's first entry says so",
         {{"a", 0, 0, -1, -1, -2}, {"b", 1, 0, -1, -1, 0}, {"c", 0, 1, -1, -1, 0},
          {"d", 1, 1, -1, -1, -3}},
         "    swap internal (a,b);\n    swap (c,d);\n"},
        {"a group number without entries gives an empty list",
         {{"a", 0, 0, -1, -1, 0}, {"b", 0, 2, -1, -1, 0}},
         "    swap (a);\n    swap ();\n    swap (b);\n"},
        {"an innermost number without entries gives empty parentheses",
         {{"a", 0, 0, 0, -1, 0}, {"c", 0, 0, 2, -1, 0}},
         "    swap (((a),()(c)));\n"},
        {"names that need quotes",
         {{"a-1", 0, 0, -1, -1, 0}, {"/b", 1, 0, -1, -1, 0}},
         "    swap (\"a-1\",/b);\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(swaps(c.entries), c.text);
    }
}

// ll_addswap takes any numbers; they are judged when the lists are written. Numbers without
// entries still print something, so a huge one has to be refused before the text passes
// LL_MAXTEXT.
TEST_F(LoglText, SwapNumbersOutsideTheWalkAreDamage)
{
    const Swap bad[] = {
        {"a", 0, -1, -1, -1, 0},        // group below 0
        {"a", -2, 0, -1, -1, 0},
        {"a", 0, 0, -2, -1, 0},
        {"a", 0, 0, -1, -2, 0},
        {"a", 0, 2000000000, -1, -1, 0},  // two billion swap lines
        {"a", 0, 0, 2000000000, -1, 0},
        {"a", 0, 0, -1, 2000000000, 0},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(testing::Message() << b.sub << " " << b.group << " " << b.inner << " "
                                        << b.block);
        ll_freelists();
        ASSERT_EQ(ll_addswap(b.name, b.sub, b.group, b.inner, b.block, b.flag), 0);
        ll_textbind(nullptr, 20);   // long lines without a break point, too
        // Cleared so that the status checked below can only come from ll_appendlists.
        d_errstat = 0;
        EXPECT_EQ(ll_appendlists(), -1);
        EXPECT_EQ(d_errstat, DDB_EDAMAGED);
        char *s = ll_textunbind();
        EXPECT_LE(s ? strlen(s) : 0, static_cast<size_t>(LL_MAXTEXT));
        m_free(s);
    }
}

// Thirty pins with a limit of 20 columns make the text grow and break several times, so that there
// is more than one allocation to fail.
TEST_F(LoglText, OutOfMemoryKeepsTheTextWhole)
{
    for (int i = 0; i < 30; i++)
        ASSERT_EQ(ll_addswap("pin", i, 0, -1, -1, 0), 0);
    int failures = 0;
    for (long limit = 0;; limit++) {
        ll_textbind(nullptr, 20);
        // Added before the limit is set, so a text exists in every round and its first character
        // shows whether a failure lost it.
        ASSERT_EQ(appstr("x"), 0);
        m_setfaillimit(limit);
        d_errstat = 0;
        int r = ll_appendlists();
        m_setfaillimit(-1);
        char *s = ll_textunbind();
        if (r == 0) {
            m_free(s);
            break;
        }
        failures++;
        EXPECT_EQ(d_errstat, DDB_ENOMEM);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s[0], 'x');
        m_free(s);
    }
    // Guards against a loop that ends at once without having seen a failure.
    EXPECT_GE(failures, 2);
}
