// Libraries and listings: libraries stored by wuc and linked into programs
// (references, prefixed cells, errors), the placing order of the linker,
// and the listing files of modes 1 to 5.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <utility>

#include "base/fileacc.h"
#include "compiler/tests/wucdriver.h"
#include "compiler/wuccode.h"
#include "compiler/wuclib.h"
#include "compiler/wucmsg.h"
#include "compiler/wucparse.h"

using namespace compiler;

namespace {

std::string readtext(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "r");
    if (!f)
        return "<none>";
    std::string s;
    int c;
    while ((c = fgetc(f)) != EOF)
        s += static_cast<char>(c);
    fclose(f);
    return s;
}

// The listing with its date and time masked.
std::string masked(std::string text)
{
    for (auto [head, mask] : {std::pair{"Compilation Date       : ", "yy/mm/dd"},
                              std::pair{"Compilation Time       : ", "hh:mm:ss"}}) {
        size_t p = text.find(head);
        if (p != std::string::npos && p + strlen(head) + 8 <= text.size())
            text.replace(p + strlen(head), 8, mask);
    }
    return text;
}

size_t count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        n++;
    return n;
}

} // namespace

// A program with a dynamically linked library d and a statically linked s
// (which itself links d dynamically): struct, static and by-reference
// declarations, stack slots of locals and parameters, a character operand
// that is no printable character, code addresses from the first own cell.
TEST_F(WucDriver, ListingModes)
{
    const std::string src = KVB_TEST_SOURCE_DIR "/listing/";
    for (const char *f : {"d.ul", "s.ul", "t.ul"})
        put(f, readtext(src + f));
    wuc("d.ul -ulp t.ddb -cl d -O");
    ASSERT_EQ(status, 0) << out;
    wuc("s.ul -ulp t.ddb -dll d -cl s -O");
    ASSERT_EQ(status, 0) << out;
    for (int mode = 1; mode <= 5; mode++) {
        SCOPED_TRACE(mode);
        wuc("t.ul -ulp t.ddb -dll d -lib s -l" + std::to_string(mode));
        ASSERT_EQ(status, 0) << out;
        EXPECT_EQ(masked(get("t.lst")), readtext(src + "t" + std::to_string(mode) + ".lst"));
    }
    // Every destination name is listed, in name order; a library source
    // without names lists its own.
    wuc("t.ul -ulp t.ddb -dll d -lib s -l1 -cp z x y");
    ASSERT_EQ(status, 0) << out;
    std::string l = get("t.lst");
    EXPECT_NE(l.find("    Program Name           : 'x' ;\n"
                     "    Program Name           : 'y' ;\n"
                     "    Program Name           : 'z' ;\n"
                     "    WUC/UL Program Version : 28 ;\n"),
              std::string::npos) << l;
    wuc("d.ul -ulp t.ddb -cl -l1");
    ASSERT_EQ(status, 0) << out;
    l = get("d.lst");
    EXPECT_NE(l.find("    Library Name           : 'd' ;\n    WUC/UL Library Version : 28 ;\n"),
              std::string::npos) << l;
    // A grammar section's tables follow the code from mode 3 on.
    put("g.ul", "int n;\nint act() { n++; return 0; }\n#bnf {\na : IDENT (act) EOF ;\n}\n"
                "void main() { synparsestring(\"x\"); }\n");
    for (int mode = 2; mode <= 3; mode++) {
        wuc("g.ul -ulp t.ddb -l" + std::to_string(mode));
        ASSERT_EQ(status, 0) << out;
        l = get("g.lst");
        size_t code = l.find("\nCOMMAND LIST {"), gram = l.find("\nBNF PARSER/SCANNER STATE MACHINE");
        if (mode == 2) {
            EXPECT_EQ(gram, std::string::npos) << l;
        } else {
            ASSERT_NE(gram, std::string::npos) << l;
            EXPECT_LT(code, gram);
            EXPECT_LT(gram, l.find("/* ZANDROK USER LANGUAGE LISTING FILE END */"));
        }
    }
}

TEST_F(WucDriver, LibraryErrors)
{
    put("x.ul", "int f() { return 1; }\n");
    put("y.ul", "int f() { return 2; }\nint g() { return 3; }\n");
    put("p.ul", "main() { g(); }\n");
    put("q.ul", "main() { f(); }\n");
    wuc("x.ul -ulp t.ddb -cl x");
    ASSERT_EQ(status, 0) << out;
    wuc("y.ul -ulp t.ddb -cl y -O");
    ASSERT_EQ(status, 0) << out;

    wuc("p.ul -ulp t.ddb -lib none");
    EXPECT_EQ(status, 255);
    EXPECT_TRUE(has("FEHLER  : Library 'none' nicht gefunden!")) << out;
    EXPECT_FALSE(has("kompiliert")) << out;

    wuc("p.ul -ulp t.ddb -lib x y");
    EXPECT_EQ(status, 255);
    EXPECT_TRUE(has("FEHLER  : Funktion 'f' mehrfach definiert!")) << out;

    // A library stored without optimisation is reported once per load, not
    // once per source.
    put("q2.ul", "main() { f(); f(); }\n");
    wuc("q.ul q2.ul -ulp t.ddb -lib x -w1");
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(count(out, "WARNUNG : User Language Library 'x' nicht optimiert!"), 1u) << out;
}

// Calls of a function of the second dynamically linked library carry the
// prefix (1, 12); when the optimiser drops the unused first library the
// prefix reads (0, 12) and only the second is referenced.
TEST_F(WucDriver, ProgramsStoreLibraryReferences)
{
    put("x.ul", "int f() { return 1; }\n");
    put("y.ul", "int h() { return 2; }\nint g() { return h(); }\n");
    put("p.ul", "main() { g(); }\n");
    wuc("x.ul -ulp t.ddb -cl x -O");
    ASSERT_EQ(status, 0) << out;
    wuc("y.ul -ulp t.ddb -cl y -O");
    ASSERT_EQ(status, 0) << out;

    wuc("p.ul -ulp t.ddb -dll x y");
    ASSERT_EQ(status, 0) << out;
    std::string e = elem("p");
    EXPECT_EQ(count(e, " lib="), 2u) << e;
    EXPECT_NE(e.find("lib=\"x\" sum="), std::string::npos) << e;
    EXPECT_NE(e.find("v=1 k=12 v=0 k=10"), std::string::npos) << e;

    wuc("p.ul -ulp t.ddb -dll x y -O -w4");
    ASSERT_EQ(status, 0) << out;
    EXPECT_TRUE(has("WARNUNG : Dynamic Link Library 'x' ist nicht referenziert!")) << out;
    e = elem("p");
    EXPECT_EQ(count(e, " lib="), 1u) << e;
    EXPECT_NE(e.find("lib=\"y\" sum="), std::string::npos) << e;
    EXPECT_NE(e.find("v=0 k=12 v=0 k=10"), std::string::npos) << e;
}

// Two libraries that reference each other cannot be placed.
TEST(WucLibLink, MutualReferencesCannotBePlaced)
{
    wuc_msginit();
    FILE *log = tmpfile();
    ASSERT_NE(log, nullptr);
    wuclogfile = log;
    passnum = 1;
    wuc_prog *list[3] = {wuc_newprog(0, "x"), wuc_newprog(0, "y"), wuc_newprog(2, "t.ul")};
    wuc_newcodearea(list[0], "y", 0);
    wuc_newcodearea(list[1], "x", 0);
    list[0]->loaded = list[1]->loaded = 1;
    EXPECT_EQ(wuc_liblink(list[2], list, 3), -1);
    EXPECT_EQ(wuc_fatalflag, 1);
    fflush(log);
    rewind(log);
    char line[200] = "";
    EXPECT_NE(fgets(line, sizeof line, log), nullptr);
    EXPECT_STREQ(line, "FEHLER  : INTERNER FEHLER IN wuc_liblink -- BITTE MELDEN!\n");
    for (wuc_prog *p : list)
        wuc_deljob(p);
    fclose(log);
    wuclogfile = nullptr;
    wuc_msginit();
}
