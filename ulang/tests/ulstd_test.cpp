// Standard functions through compiled programs run in-process: differential
// tables against the C library (snprintf, strtol, strtod, fnmatch), the
// printf length letters and argument count, file handles of another
// program, and database elements copied and deleted with their companions.
#include <gtest/gtest.h>

#include <fnmatch.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/sysutil.h"
#include "ulang/tests/ulfixture.h"
#include "ulang/ulstd.h"

namespace {

class UlStd : public UlProgTest {
protected:
    void SetUp() override
    {
        UlProgTest::SetUp();
        ul_stdreset();
        ASSERT_EQ(uli_regcommon(), 0);
    }
    void TearDown() override
    {
        ul_stdreset();
        UlProgTest::TearDown();
    }
    // Runs main() { body } after opening the result file as fh; returns the
    // run's status and leaves the file's text in *text.
    // The program runs in the scratch directory: it names files relative to
    // it (string constants are short).
    int runout(const std::string &decls, const std::string &body, std::string *text)
    {
        char here[4096];
        if (!getcwd(here, sizeof here) || chdir(dir.c_str()) != 0)
            return -2000;
        int st = runmain("int fh;\n" + decls, "fh = fopen(\"res.txt\", 1);\n" + body + "\nfclose(fh);");
        if (chdir(here) != 0)
            return -3000;
        uli_reset(ULI_CALLER_TEST);
        ul_stdreset();
        uli_regcommon();
        *text = ultest::readfile(dir + "/res.txt");
        return st;
    }
};

// A UL string constant for a text (quotes, backslashes and percent signs
// kept as they are by escaping the first two).
std::string ulquote(const std::string &s)
{
    std::string r = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            r += '\\';
        r += c;
    }
    return r + "\"";
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> v;
    size_t p = 0, q;
    while ((q = text.find('\n', p)) != std::string::npos) {
        v.push_back(text.substr(p, q - p));
        p = q + 1;
    }
    return v;
}

// ---- Element files -----------------------------------------------------------------

// Stores element (c, name) with one int record and optional references.
void putelem(ddb_handle h, int c, const char *name, int value,
             std::vector<std::pair<int, const char *>> refs = {})
{
    ASSERT_EQ(f_storestart(h, c, name, 1), 0) << d_errstat;
    ASSERT_EQ(f_storeint(h, value), 0);
    for (auto &r : refs)
        ASSERT_EQ(f_storeref(h, r.first, r.second), 0);
    ASSERT_EQ(f_end(h), 0) << d_errstat;
}

bool haselem(const std::string &file, int c, const char *name)
{
    ddb_handle h = f_open(file.c_str(), 0);
    if (h < 0)
        return false;
    bool r = f_search(h, c, name) == 0;
    f_close(h);
    return r;
}

} // namespace

// Formats, flags, widths, precisions and length letters against snprintf;
// doubles come from atof so that they keep full precision.
TEST_F(UlStd, SprintfAgreesWithTheCLibrary)
{
    const struct {
        const char *fmt;
        char kind;              // i int, d double, s string
        const char *value;
    } cases[] = {
        {"%d", 'i', "0"},        {"%5d", 'i', "-42"},       {"%-6d|", 'i', "42"},
        {"%+d", 'i', "7"},       {"% d", 'i', "7"},         {"%05d", 'i', "-3"},
        {"%.3d", 'i', "5"},      {"%x", 'i', "48879"},      {"%#X", 'i', "255"},
        {"%o", 'i', "-1"},       {"%u", 'i', "-2"},         {"%i", 'i', "2147483647"},
        {"%ld", 'i', "-2147483648"}, {"%lu", 'i', "4000000000"}, {"%hd", 'i', "70000"},
        {"%hx", 'i', "-1"},      {"%c", 'i', "65"},          {"%f", 'd', "3.14159265358979"},
        {"%.0f", 'd', "2.5"},    {"%10.4f", 'd', "-1.5"},   {"%e", 'd', "123456.789"},
        {"%.2E", 'd', "0.000123"}, {"%g", 'd', "1e-5"},     {"%G", 'd', "1e20"},
        {"%#g", 'd', "2"},       {"%Lf", 'd', "0.1"},       {"%lf", 'd', "1e10"},
        {"%-12.3e|", 'd', "-7.25"}, {"%+.1f", 'd', "0.05"}, {"%s", 's', "text"},
        {"%8s|", 's', "ab"},     {"%-8s|", 's', "ab"},      {"%.2s", 's', "abcdef"},
        {"<%s>", 's', ""},       {"%%%d%%", 'i', "9"},      {"a%%b", 'i', "0"},
    };
    std::string body;
    for (const auto &c : cases) {
        std::string v = c.kind == 'i' ? std::string(c.value)
                        : c.kind == 'd' ? "atof(\"" + std::string(c.value) + "\")"
                                        : ulquote(c.value);
        body += "sprintf(s, " + ulquote(c.fmt) + ", " + v + ");\nfputs(s, fh);\nfputs(\"\\n\", fh);\n";
    }
    std::string text;
    ASSERT_EQ(runout("string s;", body, &text), 0);
    std::vector<std::string> got = lines(text);
    ASSERT_EQ(got.size(), sizeof cases / sizeof cases[0]);
    for (size_t k = 0; k < got.size(); k++) {
        const auto &c = cases[k];
        char want[256];
        // The C library is asked with the width the value really has.
        std::string f = c.fmt;
        for (const char *len : {"l", "L"}) {
            size_t p;
            while ((p = f.find(len)) != std::string::npos)
                f.erase(p, 1);
        }
        if (c.kind == 'i') {
            long long v = strtoll(c.value, nullptr, 10);
            int iv = static_cast<int>(static_cast<unsigned>(v));
            snprintf(want, sizeof want, f.c_str(), iv);
        } else if (c.kind == 'd') {
            snprintf(want, sizeof want, f.c_str(), strtod(c.value, nullptr));
        } else {
            snprintf(want, sizeof want, f.c_str(), c.value);
        }
        EXPECT_EQ(got[k], want) << c.fmt << " " << c.value;
    }
}

// The format rules of the standard functions beyond the C library: '*'
// values, dropped directives (which take no value), an unfinished one
// at the end, and a char 0.
TEST_F(UlStd, SprintfDirectiveStates)
{
    const struct {
        const char *call;
        const char *want;
    } cases[] = {
        {"\"%*d|\", -4, 7", "7   |"},
        {"\"%.*f\", -1, 2.5", "2.500000"},
        {"\"%*q%d\", 5, 6", "5"},
        {"\"%-.-3d\", 4", "004"},
        {"\"%5-d\", 4", "d"},
        {"\"%.5.d\", 4", "d"},
        {"\"%hhd\", 4", "d"},
        {"\"%0*d\", 3, 4", "004"},
        {"\"%*5d\", 3, 4", "d"},
        {"\"x%\"", "x%"},
        {"\"%5\"", "%5"},
        {"\"a%cb\", 0", "a"},
        {"\"%s%s\", 'c', 65", "c"},
    };
    std::string body;
    for (const auto &c : cases)
        body += std::string("n = sprintf(s, ") + c.call + ");\nfprintf(fh, \"%d[%s]\\n\", n, s);\n";
    std::string text;
    ASSERT_EQ(runout("string s; int n;", body, &text), 0);
    std::vector<std::string> got = lines(text);
    ASSERT_EQ(got.size(), sizeof cases / sizeof cases[0]);
    for (size_t k = 0; k < got.size(); k++) {
        std::string w = cases[k].want;
        // A char 0 ends the text but counts in the length.
        int len = strcmp(cases[k].call, "\"a%cb\", 0") == 0 ? 3 : static_cast<int>(w.size());
        EXPECT_EQ(got[k], std::to_string(len) + "[" + w + "]") << cases[k].call;
    }
}

TEST_F(UlStd, AtoiAndAtofAgreeWithStrtolAndStrtod)
{
    const char *texts[] = {"0",           "42",          "-17",        "  +8x",       "abc",
                           "",            "2147483647",  "2147483648", "-2147483649", "99999999999999",
                           "0x10",        "010",         "1e3",        "-0",          " \t 12",
                           "3.25",        ".5",          "-1e-300",    "1e400",       "0x1p4",
                           "nan",         "-inf",        "1.7976931348623157e308", "4.9e-324", "12abc"};
    std::string body;
    for (const char *t : texts)
        body += "fprintf(fh, \"%d %.17g\\n\", atoi(" + ulquote(t) + "), atof(" + ulquote(t) + "));\n";
    std::string text;
    ASSERT_EQ(runout("", body, &text), 0);
    std::vector<std::string> got = lines(text);
    ASSERT_EQ(got.size(), sizeof texts / sizeof texts[0]);
    for (size_t k = 0; k < got.size(); k++) {
        long v = strtol(texts[k], nullptr, 10);
        int iv = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
        char want[128];
        snprintf(want, sizeof want, "%d %.17g", iv, strtod(texts[k], nullptr));
        EXPECT_EQ(got[k], want) << texts[k];
    }
}

// strmatch against fnmatch without flags, on patterns of '*', '?' and
// plain characters (fnmatch's brackets and backslashes are not part of the
// language's patterns).
TEST_F(UlStd, StrmatchAgreesWithFnmatch)
{
    const char *texts[] = {"", "a", "abc", "aXbYb", "a*b", "/x/y", "aaaaaaaaab", "abcabc"};
    const char *pats[] = {"",    "*",     "?",    "a*",   "*c",    "a?c",  "*b*b",  "a*b",
                          "**",  "*?*?*", "?*?",  "abc*", "*abc",  "/*",   "*a*a*a*a*b", "a**c"};
    std::string body;
    for (const char *t : texts)
        for (const char *p : pats)
            body += "fprintf(fh, \"%d\", strmatch(" + ulquote(t) + ", " + ulquote(p) + "));\n";
    std::string text;
    ASSERT_EQ(runout("", body, &text), 0);
    ASSERT_EQ(text.size(), sizeof texts / sizeof texts[0] * (sizeof pats / sizeof pats[0]));
    size_t k = 0;
    for (const char *t : texts)
        for (const char *p : pats) {
            int want = fnmatch(p, t, 0) == 0;
            EXPECT_EQ(text[k++] - '0', want) << t << " / " << p;
            EXPECT_EQ(su_wccomp(t, p, 0), want) << t << " / " << p;
        }
}

TEST_F(UlStd, NumericStringOrder)
{
    const struct {
        const char *a, *b;
        int want;
    } cases[] = {
        {"file10", "file9", 1}, {"a9", "a10", -1},  {"x7", "x007", -1}, {"a12b", "a13", -1},
        {"a1x", "a12", -1},     {"ab", "a1", -1},   {"ab", "abc", -1},  {"r2c3", "r2c3", 0},
        {"10", "9", 1},         {"", "", 0},        {"0", "", 1},       {"b", "a99", 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ul_textnumcmp(c.a, c.b), c.want) << c.a << " " << c.b;
        EXPECT_EQ(ul_textnumcmp(c.b, c.a), -c.want) << c.b << " " << c.a;
    }
}

// A nested program (ulsystem) may not use the handles of the program that
// runs it: they are another program's, a bad handle.
TEST_F(UlStd, HandlesBelongToTheProgramThatOpenedThem)
{
    compile("child", "main()\n{\n int h;\n fseterrmode(0);\n varget(\"h\", h);\n"
                     " varset(\"put\", fputs(\"child\", h));\n varset(\"close\", fclose(h));\n}\n");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    int st = runmain("", "int h = fopen(\"shared.txt\", 1), pc;\nvarset(\"h\", h);\n"
                         "varset(\"nested\", ulsystem(\"child\", pc));\n"
                         "varset(\"own\", fputs(\"parent\", h));\nfclose(h);");
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(var("nested"), "i:0");
    EXPECT_EQ(var("put"), "i:-1");
    EXPECT_EQ(var("close"), "i:-1");
    EXPECT_EQ(var("own"), "i:0");
    EXPECT_EQ(ultest::readfile(dir + "/shared.txt"), "parent");
}

// A layout copied into another file brings the part it references and its
// companions (traces, netlist, packager information, router parameters),
// after the destination's connectivity elements were deleted; deleting it
// removes its own companions and the connectivity again.
TEST_F(UlStd, LayoutCopyAndDeleteTakeTheCompanions)
{
    std::string src = dir + "/src.ddb", dst = dir + "/dst.ddb";
    const std::string s = "\"src.ddb\"", d = "\"dst.ddb\"";
    ddb_handle h = f_open(src.c_str(), 2);
    ASSERT_GE(h, 0);
    putelem(h, 101, "res", 1);
    putelem(h, 100, "board", 2, {{101, "res"}});
    for (int c : {150, 200, 201, 301, 151, 402, 300})
        putelem(h, c, "board", c);
    putelem(h, 100, "other", 3);
    putelem(h, 150, "other", 4);
    ASSERT_EQ(f_close(h), 0);
    h = f_open(dst.c_str(), 2);
    ASSERT_GE(h, 0);
    putelem(h, 151, "stale", 5);
    putelem(h, 151, "board", 6);
    ASSERT_EQ(f_close(h), 0);

    std::string text;
    ASSERT_EQ(runout("", "fprintf(fh, \"%d\\n\", ddbcopyelem(" + s + ", " + d + ", 100, \"board\", 0));",
                     &text),
              0);
    EXPECT_EQ(text, "0\n");
    for (int c : {100, 150, 200, 201, 301})
        EXPECT_TRUE(haselem(dst, c, "board")) << c;
    EXPECT_TRUE(haselem(dst, 101, "res"));
    EXPECT_FALSE(haselem(dst, 151, "stale"));
    EXPECT_FALSE(haselem(dst, 151, "board"));
    EXPECT_FALSE(haselem(dst, 402, "board"));
    EXPECT_FALSE(haselem(dst, 100, "other"));

    ASSERT_EQ(runout("", "fprintf(fh, \"%d %d\\n\", ddbdelelem(" + s + ", 100, \"board\"),\n ddbdelelem(" + s +
                             ", 100, \"board\"));",
                     &text),
              0);
    EXPECT_EQ(text, "0 -1\n");
    for (int c : {100, 151, 402, 301, 300, 150})
        EXPECT_FALSE(haselem(src, c, "board")) << c;
    // Not companions of a layout's deletion: the netlist and its packager
    // information stay, as does everything of another name.
    EXPECT_TRUE(haselem(src, 200, "board"));
    EXPECT_TRUE(haselem(src, 201, "board"));
    EXPECT_TRUE(haselem(src, 100, "other"));
    EXPECT_TRUE(haselem(src, 150, "other"));
    EXPECT_TRUE(haselem(src, 101, "res"));
}

// A plan brings its plan netlist and the part name lists whose first
// record names it; a symbol its logical library entry.
TEST_F(UlStd, PlanCopyTakesItsPartNameLists)
{
    std::string src = dir + "/src.ddb", dst = dir + "/dst.ddb";
    const std::string s = "\"src.ddb\"", d = "\"dst.ddb\"";
    ddb_handle h = f_open(src.c_str(), 2);
    ASSERT_GE(h, 0);
    putelem(h, 800, "main", 1);
    putelem(h, 901, "main", 2);
    for (const char *part : {"r1", "r2", "u1"}) {
        ASSERT_EQ(f_storestart(h, 850, part, 1), 0);
        ASSERT_EQ(f_storeint(h, 1), 0);
        ASSERT_EQ(f_storestr(h, strcmp(part, "u1") == 0 ? "other" : "main", 40), 0);
        ASSERT_EQ(f_storeint(h, 0), 0);
        ASSERT_EQ(f_end(h), 0);
    }
    putelem(h, 801, "sym", 3);
    putelem(h, 900, "sym", 4);
    ASSERT_EQ(f_close(h), 0);
    std::string text;
    ASSERT_EQ(runout("", "fprintf(fh, \"%d %d\\n\", ddbcopyelem(" + s + ", " + d + ", 800, \"main\", 0),\n ddbcopyelem(" +
                             s + ", " + d + ", 801, \"sym\", 1));",
                     &text),
              0);
    EXPECT_EQ(text, "0 0\n");
    EXPECT_TRUE(haselem(dst, 901, "main"));
    EXPECT_TRUE(haselem(dst, 850, "r1"));
    EXPECT_TRUE(haselem(dst, 850, "r2"));
    EXPECT_FALSE(haselem(dst, 850, "u1"));
    EXPECT_TRUE(haselem(dst, 900, "sym"));
}

// Two names of one file, through a relative path and a symbolic link, are
// one file: nothing is copied and the copy reports success.
TEST_F(UlStd, CopyIntoTheSameFileUnderAnotherName)
{
    std::string src = dir + "/x.ddb", link = dir + "/link.ddb";
    ddb_handle h = f_open(src.c_str(), 2);
    ASSERT_GE(h, 0);
    putelem(h, 100, "board", 1);
    putelem(h, 151, "conn", 2);
    ASSERT_EQ(f_close(h), 0);
    ASSERT_EQ(symlink(src.c_str(), link.c_str()), 0);
    std::string text;
    ASSERT_EQ(runout("int mode = 2;", "fprintf(fh, \"%d %d %d\\n\", ddbcopyelem(\"x.ddb\", \"link.ddb\", 100, \"board\", 1),\n"
                             " ddbcopyelem(\"x.ddb\", \"./x.ddb\", 100, \"board\", 1),\n"
                             " ddbcopyelem(\"x.ddb\", \"y.ddb\", 100, \"board\", mode));",
                     &text),
              0);
    EXPECT_EQ(text, "0 0 -1\n");
    // The connectivity a real copy would have deleted is still there.
    EXPECT_TRUE(haselem(src, 151, "conn"));
    EXPECT_TRUE(haselem(src, 100, "board"));
}
