// Stored programs and libraries: the element written for a compiled job,
// read back field by field; string conversion; deletion by name and pattern.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string>

#include "base/fileacc.h"
#include "compiler/tests/wucdecode.h"
#include "compiler/tests/wucjob.h"
#include "compiler/wucwrite.h"

namespace {

// Compiles short sources with the inherited job fixture, stores the job through wuc_progstore in a
// database file named after the test, and reads the element back with wucdecode::decode as one
// text in which single fields are looked up. SetUp runs the base fixture first, then removes a
// leftover file and sets the clock; TearDown ends with the base. Some tests alter pp between
// compiling and storing, because the store takes the element's kind and caller mask from the job.
// The escape test needs no job and calls strtointernal directly.
class WucWrite : public WucJob {
protected:
    std::string db;
    void SetUp() override
    {
        WucJob::SetUp();
        const char *tmp = getenv("KVBTMP");
        // The test name is part of the path, so two different tests do not meet in one file.
        db = std::string(tmp ? tmp : "/tmp") + "/wucwrite_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ddb";
        f_unlink(db.c_str());
        // With the clock held at one value, a stored time cannot make the two file images in
        // StoreIsRepeatableAndReplaces differ.
        f_setclock(1000000000);
    }
    void TearDown() override
    {
        f_setclock(-1);
        f_reset();
        f_unlink(db.c_str());
        WucJob::TearDown();
    }
    // Returns the whole file as bytes, or an empty string if it cannot be opened. Callers assert
    // that the store succeeded before they take an image.
    std::string fileimage()
    {
        FILE *f = fopen(db.c_str(), "rb");
        std::string s;
        if (!f)
            return s;
        // An int, not a char, so that a byte 0xFF in the file stays distinct from EOF.
        int c;
        while ((c = fgetc(f)) != EOF)
            s += static_cast<char>(c);
        fclose(f);
        return s;
    }
};

TEST(WucStrConv, Escapes)
{
    // An octal escape takes at most three digits: \1012 is \101, which is 65 or 'A', followed by a
    // plain '2'. \477 is 319, and 319 - 256 = 63 is '?'. After \0 the comparison sees the end of
    // the string, so "cd" is not compared.
    static const struct {
        const char *src, *out;
    } cases[] = {
        {"a\\tb", "a\tb"},
        {"\\\"x\\\\", "\"x\\"},
        {"\\b\\f\\n\\r", "\b\f\n\r"},
        {"\\101\\1012", "AA2"},
        {"\\7x", "\7x"},
        {"\\q", "\\q"},
        {"end\\", "end\\"},
        {"ab\\0cd", "ab"},
        {"\\477", "?"},   // 0477 keeps its low 8 bits
    };
    for (const auto &c : cases) {
        char out[64];
        EXPECT_EQ(strtointernal(out, c.src), 0);
        EXPECT_STREQ(out, c.out) << c.src;
    }
}

TEST_F(WucWrite, ProgramElementFields)
{
    compile("string s = \"a\\tb\";\ndouble d = 1.5;\nint f(int n) { int k; k = n; return k; }\n"
            "main() { f(2); }\n");
    ASSERT_EQ(status, 0) << logged();
    pp->callermask = 0xFFFF;
    ASSERT_EQ(wuc_progstore(db.c_str(), "hello", pp), 0) << logged();
    EXPECT_NE(logged().find("Programm 'hello' erfolgreich generiert."), std::string::npos);
    std::string d = wucdecode::decode(db.c_str(), WUC_CLPROG, "hello");
    // Header counts, then the cells from address 0 (the first cell is the
    // jump around f), the real, the converted string and f's entry.
    char head[200];
    // Code and constant counts come from the job, since they depend on the code generated. The
    // fixed ones follow from the source: s and d are the two globals, f and main the two
    // functions.
    snprintf(head, sizeof head, "ver=28 res1=0 res2=0 mask=65535 cells=%d dbls=%d strs=%d gvars=2 fcts=2 refs=0 ",
             pp->cmdn, pp->cdbln, pp->cstrn);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(d.rfind(head, 0), 0u) << d;
    EXPECT_NE(d.find("dbl=1.5"), std::string::npos) << d;
    EXPECT_NE(d.find("str=\"a\\x09b\""), std::string::npos) << d;
    const wuc_ufct *f = pp->ufctl[0];
    std::string fe = "type=1 pars=1 locs=1 start=" + std::to_string(f->start) +
                     " end=" + std::to_string(f->end);
    EXPECT_NE(d.find(fe), std::string::npos) << d;
    // "bnf=0 end=0" has 11 characters, so the element must end with exactly this text.
    EXPECT_EQ(d.substr(d.size() - 11), "bnf=0 end=0") << d;
    EXPECT_EQ(d.find("ERR"), std::string::npos) << d;
    EXPECT_EQ(d.find("TRAILING"), std::string::npos) << d;
}

TEST_F(WucWrite, LibraryElementHasSymbolsAndChecksum)
{
    compile("struct P { int x; };\nstruct P gp;\nstatic int f(string t) { t = \"q\\q\"; return 1; }\n");
    ASSERT_EQ(status, 0) << logged();
    // Kind 3 files the element under WUC_CLLIB; the other tests leave the kind as compiled and
    // read under WUC_CLPROG.
    pp->kind = 3;
    ASSERT_EQ(wuc_progstore(db.c_str(), "mylib", pp), 0) << logged();
    std::string d = wucdecode::decode(db.c_str(), WUC_CLLIB, "mylib");
    EXPECT_EQ(d.find("ERR"), std::string::npos) << d;
    EXPECT_NE(d.find("str=\"q\\q\""), std::string::npos) << d;   // unknown escape kept
    EXPECT_NE(d.find("src=\"q\\q\""), std::string::npos) << d;
    EXPECT_NE(d.find("fct=\"f\" static=1 tnum=-1 dim=0 par=\"t\" type=4 tnum=-1 dim=0 ref=1"),
              std::string::npos) << d;
    // The tnum=0 of gp refers to the num=0 of struct P checked below; plain types carry tnum=-1.
    EXPECT_NE(d.find("gvar=\"gp\" static=0 type=6 tnum=0 num=0 dim=0"), std::string::npos) << d;
    EXPECT_NE(d.find("struct=\"P\" num=0 members=1 mem=\"x\" type=1 tnum=-1 dim=0"),
              std::string::npos) << d;
    EXPECT_NE(d.find("bnf=0 optim=0 sum=ok end=0"), std::string::npos) << d;
    // A program reader is refused the library class and vice versa.
    EXPECT_EQ(wucdecode::decode(db.c_str(), WUC_CLPROG, "mylib"), "ERR128");
}

TEST_F(WucWrite, StoreIsRepeatableAndReplaces)
{
    compile("main() { printf(\"x\"); }\n");
    ASSERT_EQ(status, 0) << logged();
    ASSERT_EQ(wuc_progstore(db.c_str(), "p", pp), 0);
    std::string first = fileimage();
    // The second store must start without a file, as the first did, for the images to be equal.
    f_unlink(db.c_str());
    ASSERT_EQ(wuc_progstore(db.c_str(), "p", pp), 0);
    EXPECT_EQ(fileimage(), first);
    ASSERT_EQ(wuc_progstore(db.c_str(), "p", pp), 0);   // replaced, not refused
    EXPECT_EQ(wucdecode::decode(db.c_str(), WUC_CLPROG, "p").find("ERR"), std::string::npos);
    pp->kind = 4;
    EXPECT_EQ(wuc_progstore(db.c_str(), "p", pp), -1);
    EXPECT_NE(logged().find("INTERNER FEHLER IN wuc_progstore"), std::string::npos);
}

TEST_F(WucWrite, DeleteByNameAndPattern)
{
    compile("main() { }\n");
    ASSERT_EQ(status, 0) << logged();
    // "x*" is stored as a real name, so that a literal delete can be told apart from a pattern
    // delete, which would take xa and xb too.
    for (const char *n : {"xa", "xb", "xab", "x*", "y", "ya"})
        ASSERT_EQ(wuc_progstore(db.c_str(), n, pp), 0);
    fresh();
    // Without wildcards the pattern is a literal name.
    EXPECT_EQ(wuc_ddbdelelem(db.c_str(), "x*", WUC_CLPROG, 0), 0);
    EXPECT_EQ(wucdecode::decode(db.c_str(), WUC_CLPROG, "x*"), "ERR128");
    EXPECT_EQ(wucdecode::decode(db.c_str(), WUC_CLPROG, "xa").find("ERR"), std::string::npos);
    // '?' is exactly one character.
    EXPECT_EQ(wuc_ddbdelelem(db.c_str(), "x?", WUC_CLPROG, 1), 0);
    EXPECT_EQ(wucdecode::decode(db.c_str(), WUC_CLPROG, "xa"), "ERR128");
    EXPECT_EQ(wucdecode::decode(db.c_str(), WUC_CLPROG, "xb"), "ERR128");
    EXPECT_EQ(wucdecode::decode(db.c_str(), WUC_CLPROG, "xab").find("ERR"), std::string::npos);
    EXPECT_EQ(wuc_ddbdelelem(db.c_str(), "*", WUC_CLPROG, 1), 0);
    for (const char *n : {"xab", "y", "ya"})
        EXPECT_EQ(wucdecode::decode(db.c_str(), WUC_CLPROG, n), "ERR128") << n;
    std::string l = logged();
    EXPECT_NE(l.find("Programm 'x*' geloescht."), std::string::npos) << l;
    EXPECT_NE(l.find("Programm 'ya' geloescht."), std::string::npos) << l;
    // Nothing left: warnings, still success.
    fresh();
    warnlevel = 1;
    EXPECT_EQ(wuc_ddbdelelem(db.c_str(), "z*", WUC_CLPROG, 1), 0);
    // The element class also selects the word in the message: Library here, Programm above.
    EXPECT_EQ(wuc_ddbdelelem(db.c_str(), "zz", WUC_CLLIB, 1), 0);
    l = logged();
    EXPECT_NE(l.find("Programm 'z*' nicht gefunden"), std::string::npos) << l;
    EXPECT_NE(l.find("Library 'zz' nicht gefunden"), std::string::npos) << l;
    EXPECT_EQ(wuc_errcount, 0);
}

} // namespace
