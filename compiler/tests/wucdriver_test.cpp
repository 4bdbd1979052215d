// The wuc program run in a scratch directory: usage, errors, exit status,
// source order and expansion, destinations, deletions and the log.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>

#include "base/fileacc.h"
#include "compiler/tests/wucdecode.h"
#include "compiler/tests/wucdriver.h"

namespace {

TEST_F(WucDriver, UsageErrorsAndExitStatus)
{
    static const struct {
        const char *args;
        int status;         // 255 is the exit status -1
        const char *text;   // expected in the output
        const char *absent; // not expected
    } cases[] = {
        {"", 255, "Aufruf: WUC [-wcon|-wcoff]", "Keine Fehler"},
        {"-O2 a", 255, "            [-log logfilename]", "kompiliert"},
        {"-e -e0 a", 255, "Aufruf: WUC", "kompiliert"},
        {"-x a", 255, "Aufruf: WUC", "kompiliert"},
        {"- a", 255, "Aufruf: WUC", "kompiliert"},
        {"-ulp t.ddb -Ol a", 0, "Programm 'a' erfolgreich generiert.", "FEHLER"},
        {"a.b.c", 255, "FEHLER  : Dateiname \"a.b.c\" enthaelt ungueltige Zeichen!", "kompiliert"},
        {".x", 255, "FEHLER  : Dateiname \".x\" enthaelt ungueltige Zeichen!", "kompiliert"},
        {"dir/", 255, "FEHLER  : Dateiname \"dir/\" enthaelt ungueltige Zeichen!", "kompiliert"},
        {"abcdefghijabcdefghijabcdefghijabcdefghij1", 255, "ist zu lang", "kompiliert"},
        {"-cp Prog a", 255, "FEHLER  : Elementname 'Prog' enthaelt ungueltige Zeichen!", "kompiliert"},
        {"-cp x y -S a b", 255, "FEHLER  : Zu viele Quellcodedateien spezifiziert!", "kompiliert"},
        {"-cp -cl a", 255, "Aufruf: WUC", "kompiliert"},
        {"-cp -cp a", 255, "Aufruf: WUC", "kompiliert"},
        {"-cp x -cp -S a", 255, "Aufruf: WUC", "kompiliert"},
        {"-wcon -wcoff a", 255, "Aufruf: WUC", "kompiliert"},
        {"-ulp t.ddb -ulp u.ddb a", 255, "Aufruf: WUC", "kompiliert"},
        {"-ulp", 255, "Aufruf: WUC", "kompiliert"},
        {"-log", 255, "Aufruf: WUC", "kompiliert"},
        {"-S", 255, "Aufruf: WUC", "kompiliert"},
        {"-S -O a", 255, "Aufruf: WUC", "kompiliert"},
        // Name lists run up to the next option: no source is left.
        {"-ulp t.ddb -cp x a", 0, "Keine Fehler", "kompiliert"},
        {"-dp", 255, "Aufruf: WUC", "kompiliert"},
        {"-I", 255, "Aufruf: WUC", "kompiliert"},
        // No match: nothing to compile, no error; taken literally it fails.
        {"-ulp t.ddb '*.zz'", 0, "Keine Fehler", "kompiliert"},
        {"-ulp t.ddb -wcoff '*.zz'", 255, "\"*.zz\" kann nicht geoeffnet werden", "generiert"},
        // A missing include directory is a level 1 warning.
        {"-ulp t.ddb -I nodir -S a", 0, "keine Warnungen", "nodir"},
        {"-ulp t.ddb -w1 -I nodir -S a", 0, "WARNUNG : Verzeichnis 'nodir' nicht gefunden", "FEHLER"},
        {"-ulp t.ddb -lib mylib -S a", 255, "Library 'mylib' nicht gefunden", "generiert"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        wuc(c.args);
        EXPECT_EQ(status, c.status) << out;
        EXPECT_TRUE(has(c.text)) << out;
        EXPECT_FALSE(has(c.absent)) << out;
    }
}

TEST_F(WucDriver, SourcesCompileOnceInNameOrder)
{
    wuc("-ulp t.ddb b a a.wuc");
    EXPECT_EQ(status, 0) << out;
    size_t a = out.find("\"a.wuc\" wird kompiliert"), b = out.find("\"b.wuc\" wird kompiliert");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_EQ(out.find("\"a.wuc\" wird kompiliert", a + 1), std::string::npos) << out;
    EXPECT_EQ(elem("a").rfind("ver=28 ", 0), 0u);
    EXPECT_EQ(elem("b").rfind("ver=28 ", 0), 0u);

    // Wildcards, case ignored; a source with errors is skipped, the others
    // are stored and the run still ends with -1.
    put("C.WUC", "main() { printf(\"c\"); }\n");
    put("bad.wuc", "main() { x = ; }\n");
    wuc("-ulp t.ddb '*.wuc'");
    EXPECT_EQ(status, 255) << out;
    EXPECT_TRUE(has("Programm 'c' erfolgreich generiert.")) << out;
    EXPECT_TRUE(has("(bad.wuc/L00001) FEHLER")) << out;
    EXPECT_FALSE(has("Programm 'bad'")) << out;
    // With error mode 0 the first source with errors ends the run.
    put("zz.wuc", "main() { }\n");
    wuc("-ulp t.ddb -e0 bad zz");
    EXPECT_EQ(status, 255) << out;
    EXPECT_TRUE(has("\"bad.wuc\" wird kompiliert")) << out;
    EXPECT_FALSE(has("\"zz.wuc\" wird kompiliert")) << out;

    // An absolute path is a source, not an option.
    wuc("-ulp t.ddb -cp abs -S '" + dir + "/a.wuc'");
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(elem("abs").rfind("ver=28 ", 0), 0u);
}

TEST_F(WucDriver, DestinationsAndDeletion)
{
    wuc("-ulp t.ddb -cp xa xb x1 ya -S a");
    ASSERT_EQ(status, 0) << out;
    for (const char *n : {"xa", "xb", "x1", "ya"})
        EXPECT_EQ(elem(n).rfind("ver=28 ", 0), 0u) << n;
    EXPECT_EQ(elem("a"), "ERR128");
    wuc("-ulp t.ddb -dp 'x?'");
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(has("Programm 'x1' geloescht.")) << out;
    for (const char *n : {"xa", "xb", "x1"})
        EXPECT_EQ(elem(n), "ERR128") << n;
    EXPECT_EQ(elem("ya").rfind("ver=28 ", 0), 0u);
    // A library goes to its own class; "-dl" does not touch programs.
    wuc("-ulp t.ddb -cl lib1 -S a");
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(elem("lib1", 1201).find("sum=ok"), std::string::npos);
    wuc("-ulp t.ddb -w1 -dl 'y*'");
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(has("WARNUNG : Library 'y*' nicht gefunden")) << out;
    EXPECT_EQ(elem("ya").rfind("ver=28 ", 0), 0u);
}

TEST_F(WucDriver, LogListingAndProgramDirectory)
{
    // "-log" appends what was logged to the named file and keeps logging
    // there.
    put("my.log", "earlier run\n");
    wuc("-log my.log -ulp t.ddb a");
    EXPECT_EQ(status, 0) << out;
    std::string log = get("my.log");
    EXPECT_EQ(log.rfind("earlier run\n=====", 0), 0u) << log;
    EXPECT_NE(log.find("Programm 'a' erfolgreich generiert."), std::string::npos) << log;
    EXPECT_EQ(get("wuc.log"), "<none>");

    // A source with the listing's extension is refused before its listing
    // could replace it.
    put("x.lst", "main() { }\n");
    wuc("-ulp t.ddb -l x.lst");
    EXPECT_EQ(status, 255) << out;
    EXPECT_TRUE(has("Listing-Datei \"x.lst\"")) << out;
    EXPECT_EQ(get("x.lst"), "main() { }\n");

    // Started through PATH the program stores into "kprefs.dat" beside
    // its executable.
    ASSERT_EQ(system(("mkdir -p '" + dir + "/pd' && cp " KVB_BIN_DIR "/wuc '" + dir + "/pd/'").c_str()), 0);
    wuc("a", "PATH='" + dir + "/pd':$PATH wuc");
    EXPECT_EQ(status, 0) << out;
    f_reset();
    EXPECT_EQ(wucdecode::decode((dir + "/pd/kprefs.dat").c_str(), 1200, "a").rfind("ver=28 ", 0), 0u);
}

} // namespace

// "-O" optimises each source before the checks: a division by a local that
// only ever holds 0 is seen once the optimiser has propagated it.
TEST_F(WucDriver, OptimiserRunsBeforeTheChecks)
{
    put("d.wuc", "int f() { return 1; }\nmain() { int z; z = 0; printf(\"%d\", 1 / z); }\n");
    wuc("-ulp t.ddb -w2 d");
    EXPECT_EQ(status, 0) << out;
    EXPECT_FALSE(has("nicht referenziert")) << out;
    wuc("-ulp t.ddb -O -w2 d");
    EXPECT_EQ(status, 255) << out;
    EXPECT_TRUE(has("(d.wuc/L00001) WARNUNG : Funktion 'f' ist nicht referenziert!")) << out;
    EXPECT_TRUE(has("(d.wuc/L00002) FEHLER  : Division durch Null!")) << out;
}
