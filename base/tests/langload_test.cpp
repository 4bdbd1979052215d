// Message tables: loading texts from the message database, escapes, the
// conversion check and the fallbacks that keep the built-in texts.
#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <utility>
#include <vector>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/langload.h"
#include "base/tests/testdir.h"

namespace {

// Loads message texts from a language file over built-in ones and checks which rows change. Each
// fixture test writes a table into its temporary directory with write(), runs a loader over the
// rows of a fresh Table and compares the buffers those rows point to. The loader takes no
// directory, so SetUp must set vs_progdir before a load. The LangText tests call the escape and
// conversion helpers directly.
struct Table {
    // The rows point into these buffers, so a load changes the texts in place. A copied Table
    // would still point into its source.
    char text[5][LA_MAXTEXT + 1];
    lang_msg_entry rows[6];
    Table()
    {
        const char *defaults[][2] = {{"MSGA", "Alpha %d"}, {"MSGB", "Beta"}, {"MSGC", "Gamma %s"},
                                     {"MSGD", "Delta"}, {"MSGE", "Eps %4.1f"}};
        for (int i = 0; i < 5; i++) {
            strcpy(text[i], defaults[i][1]);
            rows[i].text = text[i];
            strcpy(rows[i].key, defaults[i][0]);
        }
        // A null text with an empty key ends the table, since the loaders are given no row count.
        rows[5].text = nullptr;
        rows[5].key[0] = 0;
    }
};

using Records = std::vector<std::pair<std::string, std::string>>;

class LangLoad : public ::testing::Test {
protected:
    TestDir dir;
    void SetUp() override
    {
        ch_reset();
        la_reset();
        snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.path.c_str());
    }
    void TearDown() override { ch_reset(); }

    // Writes element (700, name) of "language.dat"; code 1 records from the
    // list, then endcode (0 ends the table, anything else damages it).
    void write(const char *name, const Records &recs, int endcode = 0)
    {
        int h = f_open(dir.file("language.dat").c_str(), 1);
        ASSERT_GE(h, 0);
        ASSERT_EQ(f_storestart(h, 700, name, 1), 0);
        for (const auto &r : recs) {
            f_storeint(h, 1);
            f_storestr(h, r.first.c_str(), 200);
            f_storestr(h, r.second.c_str(), 200);
        }
        f_storeint(h, endcode);
        ASSERT_EQ(f_end(h), 0);
        ASSERT_EQ(f_close(h), 0);
    }
};

TEST_F(LangLoad, PresentKeysTakeTheLoadedTexts)
{
    write("testmsg", {
                         {"MSGA", "Neu %d\\101\\n"},        // escapes resolved
                         {"MSGAB", "not in the table"},     // skipped, the rest loads
                         {"MSGC", "Falsch %d"},             // other conversion: default kept
                         {"MSGB", "too late"},              // out of order: ignored
                         {"MSGD", std::string(70, 'x')},    // cut to 60
                     });
    Table t;
    // Skipped records are no failure: the result is still 0.
    EXPECT_EQ(la_loadlngtab("testmsg", t.rows), 0);
    // Octal 101 is 65, the letter A. The %d survives, so the text still matches the built-in one.
    EXPECT_STREQ(t.text[0], "Neu %dA\n");
    EXPECT_STREQ(t.text[1], "Beta");
    EXPECT_STREQ(t.text[2], "Gamma %s");
    EXPECT_EQ(std::string(t.text[3]), std::string(60, 'x'));
    EXPECT_STREQ(t.text[4], "Eps %4.1f");
    EXPECT_STREQ(la_findmsg(t.rows, "MSGD"), t.text[3]);
    EXPECT_EQ(la_findmsg(t.rows, "MSGZ"), nullptr);
}

TEST_F(LangLoad, MissingFileOrTableKeepsTheDefaults)
{
    Table t;
    EXPECT_EQ(la_loadlngtab("testmsg", t.rows), 0);   // no file
    write("othermsg", {{"MSGA", "x %d"}});
    EXPECT_EQ(la_loadlngtab("testmsg", t.rows), 0);   // no such table
    EXPECT_STREQ(t.text[0], "Alpha %d");

    la_setlangfname("other.dat");
    // The loader now looks for other.dat, so this text must not show up.
    write("testmsg", {{"MSGA", "Neu %d"}});           // still into language.dat
    EXPECT_EQ(la_loadlngtab("testmsg", t.rows), 0);
    EXPECT_STREQ(t.text[0], "Alpha %d");
}

TEST_F(LangLoad, ADamagedTableStopsAfterTheRowsLoadedSoFar)
{
    write("testmsg", {{"MSGA", "Erst %d"}, {"MSGC", "Dann %s"}}, 5);
    Table t;
    // The printed line is part of the result: la_loadlngtab reports the damage on stdout,
    // la_loadlexttab by its return value alone.
    testing::internal::CaptureStdout();
    EXPECT_EQ(la_loadlngtab("testmsg", t.rows), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: Language load failed!\n");
    EXPECT_EQ(d_errstat, 6);
    // Rows replaced before the damage keep their new texts; nothing is rolled back.
    EXPECT_STREQ(t.text[0], "Erst %d");
    EXPECT_STREQ(t.text[2], "Dann %s");

    Table u;
    testing::internal::CaptureStdout();
    EXPECT_EQ(la_loadlexttab("testmsg", u.rows), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(LangText, Escapes)
{
    // Three octal digits give one byte, cut to eight bits: 501 is 321, and 321 - 256 is 65, an A.
    // With fewer digits the whole escape vanishes, so \12x leaves x. An unknown letter only loses
    // its backslash, and a lone backslash at the end disappears.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"\\101", "A"},  {"\\12x", "x"},      {"\\1x", "x"},   {"a\\nb\\tc\\r", "a\nb\tc\r"},
        {"\\q\\\\", "q\\"}, {"end\\1", "end"}, {"end\\17", "end"}, {"\\501", "A"},
        {"plain", "plain"}, {"\\", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        char buf[64];
        strcpy(buf, c.in);
        convmsgstr(buf);
        EXPECT_STREQ(buf, c.out);
    }
}

TEST(LangText, ConversionsMustMatch)
{
    // Texts match when they take the same arguments in the same order. Width, flags and precision
    // don't count, and %% takes no argument. A star does take one, so %*d differs from %d.
    const struct {
        const char *a, *b;
        int same;
    } cases[] = {
        {"Datei '%s' fehlt", "File '%s' missing", 1},
        {"%d von %d", "%3d / %-5d", 1},
        {"%d", "%s", 0},
        {"%s %d", "%d %s", 0},
        {"%d", "%d %d", 0},
        {"100%%", "voll", 1},
        {"%ld", "%d", 0},
        {"%f", "%.2e", 1},
        {"%*d", "%d", 0},
        {"%d", "%n", 0},
        {"text", "%", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(la_sameformat(c.a, c.b), c.same);
    }
}

}  // namespace
