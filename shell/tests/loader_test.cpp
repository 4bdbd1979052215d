// Module loader: the program directory, the geometry option, the first
// module and its words, the argument file, and runs of the loader with
// stand-in modules that record their arguments and end with the status
// they are told.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/tests/testdir.h"
#include "compilers/tests/progrun.h"
#include "shell/loader.h"

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void spill(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(Loader, ProgramDirectory)
{
    ld_reset();
    EXPECT_EQ(ld_setprogdir("/opt/kvb/bin/loader"), 0);
    EXPECT_STREQ(ld_progdir, "/opt/kvb/bin/");
    EXPECT_EQ(ld_setprogdir("loader"), -1);
    EXPECT_STREQ(ld_error, "Der Programmdirectory Name ist unbekannt");
    EXPECT_EQ(ld_setprogdir(("/" + std::string(200, 'a')).c_str()), -1);
    EXPECT_STREQ(ld_error, "Der Programmdirectory Name ist zu lang");
}

TEST(Loader, Geometry)
{
    struct Case {
        const char *text;
        int ok, w, h, x, y;
    } cases[] = {
        {"800x600+10-20", 1, 800, 600, 10, -20},
        {"1x2-0+0", 1, 1, 2, 0, 0},
        {"800", 0, 0, 0, 0, 0},
        {"800x600+10", 0, 0, 0, 0, 0},
        {"800x600+10-20+3", 0, 0, 0, 0, 0},
        {"x600+10-20", 0, 0, 0, 0, 0},
        {"800x600+-10-20", 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int w, h, x, y;
        ASSERT_EQ(ld_geometry(c.text, &w, &h, &x, &y), c.ok ? 0 : -1);
        if (c.ok) {
            EXPECT_EQ(std::vector<int>({w, h, x, y}), std::vector<int>({c.w, c.h, c.x, c.y}));
        }
    }
}

// The words of the command line: the module, the passed-on words, the
// display and the stored window position.
TEST(Loader, CommandLine)
{
    TestDir d;
    ld_reset();
    ASSERT_EQ(ld_setprogdir((d.path + "/loader").c_str()), 0);
    auto options = [](std::vector<std::string> words) {
        std::vector<char *> v;
        for (std::string &w : words)
            v.push_back(w.data());
        return ld_options(static_cast<int>(v.size()), v.data());
    };
    auto args = []() {
        std::string s;
        for (int i = 0; i < ld_argn; i++)
            s += std::string(i ? "|" : "") + ld_args[i];
        return s;
    };
    std::string pd = d.path + "/";
    ASSERT_EQ(options({}), 0);
    EXPECT_STREQ(ld_module_name, "shell");
    EXPECT_EQ(args(), "shell|*runsh*|" + pd);
    ASSERT_EQ(options({"board", "x"}), 0);     // not a module: the project of the shell
    EXPECT_STREQ(ld_module_name, "shell");
    EXPECT_EQ(args(), "shell|*runsh*|" + pd + "|board|x");
    ASSERT_EQ(options({"-display", ":7", "cam", "a", "-geometry"}), 0);
    EXPECT_STREQ(ld_module_name, "cam");
    EXPECT_EQ(args(), "cam|*runcam*|" + pd + "|a");
    EXPECT_STREQ(getenv("DISPLAY"), ":7");
    EXPECT_EQ(options({"1", "2", "3", "4", "5", "6", "7", "8"}), -1);
    EXPECT_STREQ(ld_error, "Ungueltige Parameter in der Befehlszeile");
    EXPECT_EQ(options({std::string(201, 'w')}), -1);
    // A first word with a leading '-' that is no option asks for the usage.
    for (const char *w : {"-h", "--help", "-x"})
        EXPECT_EQ(options({w, "board"}), -2) << w;

    // A malformed geometry stores nothing, a good one the position element.
    ASSERT_EQ(options({"-geometry", "800"}), 0);
    EXPECT_NE(access((pd + LD_WINFILE).c_str(), F_OK), 0);
    ASSERT_EQ(options({"-geometry", "800x600+10-20"}), 0);
    ddb_handle h = f_open((pd + LD_WINFILE).c_str(), 0);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_search(h, 550, "$"), 0);
    std::vector<int> v(6);
    for (int &x : v)
        ASSERT_EQ(f_loadint(h, &x), 0);
    f_end(h);
    f_close(h);
    EXPECT_EQ(v, std::vector<int>({1, 10, -20, 800, 600, 0}));
}

// A program directory with the loader and stand-ins for modules.
struct LoaderRun : testing::Test {
    TestDir d;
    std::string pd = d.path + "/";
    void SetUp() override
    {
        ASSERT_EQ(symlink(LOADER_PROGRAM, (pd + "loader").c_str()), 0);
        for (const char *m : {"shell", "cam", "nettuck"})
            module(m);
    }
    void module(const char *name)
    {
        std::string to = pd + name;
        ASSERT_EQ(system(("cp '" STUB_PROGRAM "' '" + to + "'").c_str()), 0);
    }
    void orders(const char *module, int status, const std::string &argfile = "")
    {
        spill(pd + module + ".do", std::to_string(status) + "\n" + argfile);
    }
    ProgRun run(const std::string &args = "")
    {
        return runprogram(d.path, (pd + "loader").c_str(), args);
    }
    std::string calls() { return slurp(pd + "calls.txt"); }
};

TEST_F(LoaderRun, StatusesOfTheModule)
{
    struct Case {
        const char *what;
        int status;
        const char *out;
        int exit;
    } cases[] = {
        {"normal end", 0, "", 0},
        {"error end", 255, "", 255},
        {"start failed", 1, "LOADER FEHLER: Modul Start fehlgeschlagen!\n", 255},
        {"other status", 7, "LOADER FEHLER: Fehlerhafter Returncode!\n", 255},
        {"chain without a file", 16, "LOADER FEHLER: Argumentdatei nicht gefunden!\n", 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink((pd + "calls.txt").c_str());
        orders("shell", c.status);
        ProgRun r = run();
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.exit);
        EXPECT_EQ(calls(), "shell|shell|*runsh*|" + pd + "\n");
    }
    ProgRun r = run("plotsee");     // no such file in the program directory
    EXPECT_EQ(r.out, "LOADER FEHLER: Modul nicht verfuegbar!\n");
    EXPECT_EQ(r.status, 255);
}

TEST_F(LoaderRun, AnUnknownOptionGivesTheUsage)
{
    for (const char *args : {"-h", "--help", "-h board"}) {
        SCOPED_TRACE(args);
        ProgRun r = run(args);
        EXPECT_EQ(r.out, LD_USAGE);
        EXPECT_EQ(r.status, 255);
        EXPECT_NE(access((pd + "calls.txt").c_str(), F_OK), 0) << "no module was started";
    }
}

// Without a display, make run's start script says that the suite is built
// and how to start it, and ends successfully.
TEST(RunSuite, WithoutADisplayItSaysHowToStartAndSucceeds)
{
    TestDir d;
    for (const char *p : {"loader", "shell"}) {
        std::string f = d.file(p);
        spill(f, "#!/bin/sh\necho loader ran\n");
        ASSERT_EQ(chmod(f.c_str(), 0755), 0);
    }
    std::string cmd = "env -u DISPLAY sh '" KVB_TEST_SOURCE_DIR "/../../scripts/run-suite'";
    ProgRun r = runprogram(d.path, cmd.c_str(), d.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("The suite is built into " + d.path + "."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(d.path + "/loader -display :0"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("loader ran"), std::string::npos) << r.out;
    r = runprogram(d.path, ("env DISPLAY=:99 sh '" KVB_TEST_SOURCE_DIR "/../../scripts/run-suite'"),
                   d.path);
    EXPECT_EQ(r.out, "loader ran\n");
    EXPECT_EQ(r.status, 0);
}

// The argument file chains modules: the program directory for "%pdir%"
// (only as a whole argument), a module without arguments, the file deleted.
TEST_F(LoaderRun, ChainThroughTheArgumentFile)
{
    orders("shell", 16, std::string("cam\0cam\0%pdir%\0x%pdir%\0", 23));
    orders("cam", 16, std::string("nettuck\0", 8));
    ProgRun r = run("board");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    // An empty argument vector reaches the module as none, or as one empty
    // string where the kernel puts one in.
    std::string head = "shell|shell|*runsh*|" + pd + "|board\n" + "cam|cam|" + pd + "|x%pdir%\n";
    EXPECT_TRUE(calls() == head + "nettuck\n" || calls() == head + "nettuck|\n") << calls();
    EXPECT_NE(access((pd + LD_ARGFILE).c_str(), F_OK), 0);
}

TEST_F(LoaderRun, BadArgumentFiles)
{
    std::string eleven;
    for (int i = 0; i < 11; i++)
        eleven += std::string("a\0", 2);
    struct Case {
        const char *what;
        std::string file;
        const char *error;
        bool kept;      // the file is still there
    } cases[] = {
        {"no module name", "", "Der Modulname fehlt in der Argumentdatei", true},
        {"name without its NUL", "cam", "Der Modulname fehlt in der Argumentdatei", true},
        {"name too long", std::string(201, 'c') + std::string(1, '\0'), "Der Modulname ist zu lang",
         true},
        {"last argument without its NUL", std::string("cam\0cam\0x", 9),
         "Das Format der Argumentdatei ist fehlerhaft", true},
        {"eleven arguments", std::string("cam\0", 4) + eleven,
         "Das Format der Argumentdatei ist fehlerhaft", true},
        {"argument too long", std::string("cam\0", 4) + std::string(201, 'a') + std::string(1, '\0'),
         "Das Format der Argumentdatei ist fehlerhaft", true},
        {"a path as the module", std::string("../../bin/sh\0sh\0", 16), "Modul nicht verfuegbar",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink((pd + LD_ARGFILE).c_str());
        orders("shell", 16, c.file);
        if (c.file.empty())
            spill(pd + LD_ARGFILE, "");
        ProgRun r = run();
        EXPECT_EQ(r.out, std::string("LOADER FEHLER: ") + c.error + "!\n");
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(access((pd + LD_ARGFILE).c_str(), F_OK) == 0, c.kept);
    }
}

} // namespace
