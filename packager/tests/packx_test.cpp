// The text terminal and the two programs under their own X server, with
// real key events: the terminal's keys, rows and colours in this process,
// then a packing and a back-annotation run of the programs whose outputs
// must equal the golden files.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/chainli.h"
#include "compilers/tests/progrun.h"
#include "graphics/mwingraf_int.h"
#include "graphics/xtest/xvfbfix.h"
#include "packager/tests/packfix.h"
#include "packager/term/hterm.h"

namespace {

std::string golden(const char *name)
{
    return slurp(std::string(KVB_TEST_SOURCE_DIR) + "/golden/" + name);
}
// Keys typed by another thread once the terminal waits for them (it
// drops keys that came before).
void typelater(XvfbFixture &x, std::vector<std::string> keys)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const auto &k : keys)
        x.key(k.c_str());
}

struct XTerm : PackFix {
    XvfbFixture x{24};
    char olddir[4096];
    void SetUp() override
    {
        PackFix::SetUp();
        ASSERT_TRUE(x.ok());
        ASSERT_NE(getcwd(olddir, sizeof olddir), nullptr);
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        // The directory is given with a closing slash; the setup in kprefs.dat is looked for
        // there.
        snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.path.c_str());
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(olddir), 0);
        ch_reset();
        PackFix::TearDown();
    }
    void read(const std::vector<std::string> &keys, const char *prompt, char *buf, int max)
    {
        // ht_readtext blocks this thread until Return or Escape, so the keys come from a second
        // one, which is joined before the next read can start.
        std::thread t(typelater, std::ref(x), keys);
        ht_readtext(prompt, buf, max);
        t.join();
    }
};

TEST_F(XTerm, KeysRowsAndColours)
{
    // The setup as the setup compiler writes it: the project root and the
    // menu mode before the colours.
    store(dir.file("kprefs.dat"), 401, "frmsetup",
          Vals{14, "", 16, 0, 9, 4, 3, 9, 6, 1, 10, 2, 5, 0});
    ht_init();
    // 3 here and 1 for headercol differ from the defaults 2 and 14 checked at the end, so they
    // show that the setup was read; wstextcol is 12 in both cases.
    EXPECT_EQ(dialogcol, 3);
    EXPECT_EQ(wstextcol, 12);
    EXPECT_EQ(headercol, 1);
    // Without the focus on the terminal's window the typed keys would not reach it.
    x.focus(grs.winid);

    char buf[200];
    read({"a", "b", "Escape"}, "Name ? ", buf, 40);
    EXPECT_STREQ(buf, PK_ABORT);
    read({"a", "b", "c", "BackSpace", "d", "Return"}, "Name ? ", buf, 40);
    EXPECT_STREQ(buf, "abd");
    // At the limit of 2 further characters are dropped, but Return still ends the input.
    read({"a", "b", "c", "Return"}, "Name ? ", buf, 2);
    EXPECT_STREQ(buf, "ab");
    // A prompt that fills the dialogue line leaves no room for a character.
    std::string longprompt(dcolrange - 1, 'p');
    read({"a", "b", "BackSpace", "Return"}, longprompt.c_str(), buf, 40);
    EXPECT_STREQ(buf, "");

    // Function keys; a key without a code is dropped.
    XSync(gr_dispid, False);
    x.key("F1");
    EXPECT_EQ(packager::c_getch(), 32768);
    x.key("F20");
    // The codes rise by 256 per key: F20 is 19 keys after F1, and 32768 + 19 * 256 = 37632.
    EXPECT_EQ(packager::c_getch(), 37632);
    // F21 has no code, so the next character read must be the x behind it.
    x.key("F21");
    x.key("x");
    // Both connections are synchronised so that the events have arrived before c_kbhit looks for
    // them.
    x.sync();
    XSync(gr_dispid, False);
    ASSERT_TRUE(packager::c_kbhit());
    EXPECT_EQ(packager::c_getch(), 'x');

    // A full work area starts again at the top.
    ASSERT_GT(ht_twrows, 0);
    for (int i = 0; i < ht_twrows; i++)
        ht_prtterm(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(wscrow, ht_twrows);
    ht_prtterm("again");
    EXPECT_EQ(wscrow, 1);
    // The text is drawn in the work area colour at the top row.
    XSync(gr_dispid, False);
    // The graphics count y upwards and X counts it downwards, so the upper edge of the work area
    // is turned round. With a height of 400 and an edge at 379 the row is 20.
    int top = grafyrange - 1 - wareay2;
    bool coloured = false;
    for (uint32_t p : x.grab(grs.winid, wareax1, top, 5 * charxsize, charysize))
        coloured = coloured || p == grs.colttab[12];
    EXPECT_TRUE(coloured);
    x.screenshot(grs.winid, "terminal");
    ht_term();
    std::string log = slurp("kvb.log");
    // The log keeps the lines that the screen has overwritten: it begins with the first one and
    // ends with the last.
    EXPECT_EQ(log.substr(0, 7), "line 0\n");
    EXPECT_EQ(log.substr(log.size() - 6), "again\n");

    // Without the setup element the defaults hold.
    ASSERT_EQ(unlink("kprefs.dat"), 0);
    // A failed read returns -1 but still sets the colours, so the values of the earlier setup do
    // not remain.
    EXPECT_EQ(framesetup(), -1);
    EXPECT_EQ(dialogcol, 2);
    EXPECT_EQ(wstextcol, 12);
    EXPECT_EQ(headercol, 14);
}

// ---- The programs -----------------------------------------------------------

TEST(Programs, InvalidCallsAreRefused)
{
    TestDir d;
    // The cases leave out the directory, add a name too many or give one program the marker of the
    // other.
    static const struct {
        const char *program, *args;
    } cases[] = {
        {NETTUCK_PROGRAM, "*runpack*"},
        {NETTUCK_PROGRAM, "*runpack* . a b"},
        {NETTUCK_PROGRAM, "*runback* ."},
        {RETROFED_PROGRAM, "*runback*"},
        {RETROFED_PROGRAM, "*runback* . a b"},
        {RETROFED_PROGRAM, "*runpack* ."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args);
        ProgRun r = runprogram(d.path, c.program, c.args);
        EXPECT_EQ(r.out, "Ungueltiger Aufruf!\n");
        EXPECT_EQ(r.status, 255);
    }
}

struct XProg : XTerm {
    // It is -1 while no program runs; finish sets it back so that TearDown does not kill a process
    // that was already waited for.
    pid_t pid = -1;
    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        XTerm::TearDown();
    }
    void start(const char *program, const char *marker)
    {
        std::string name = strrchr(program, '/') + 1;
        ASSERT_EQ(symlink(program, dir.file(name.c_str()).c_str()), 0);
        if (access(dir.file("shell").c_str(), F_OK) != 0) {
            ASSERT_EQ(symlink("/bin/true", dir.file("shell").c_str()), 0);
        }
        std::string pdir = dir.path + "/", self = dir.file(name.c_str());
        // await compares the end of the log, so the log of the previous program must be gone or
        // its last line could match.
        unlink("kvb.log");
        pid = fork();
        if (pid == 0) {
            execl(self.c_str(), name.c_str(), marker, pdir.c_str(), "des.ddb", nullptr);
            // Reached when execl failed; _exit leaves the child without running the test program's
            // exit handlers, and finish then returns 99.
            _exit(99);
        }
        ASSERT_GT(pid, 0);
    }
    // Waits until the log ends with line, then a moment more so that the
    // program is waiting for keys.
    bool await(const std::string &line)
    {
        // 300 rounds of 50 ms give up after about 15 seconds. The line must be the last one in the
        // log, so an earlier match does not count. The size is checked first because the
        // subtraction is unsigned.
        for (int i = 0; i < 300; i++) {
            std::string log = slurp("kvb.log");
            if (log.size() >= line.size() + 1 &&
                log.compare(log.size() - line.size() - 1, line.size() + 1, line + "\n") == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void type(const std::string &text)
    {
        Window w = None;
        // The window may appear some time after the program starts, so it is looked for over about
        // 5 seconds.
        for (int i = 0; i < 100 && !w; i++) {
            w = x.titled("Zandrok Cirquamaster");
            if (!w)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_NE(w, None);
        x.focus(w);
        for (char c : text)
            x.key(std::string(1, c).c_str());
        x.key("Return");
    }
    int finish()
    {
        // The result is -1 for a program that was ended by a signal or still runs after about 10
        // seconds.
        int st = -1;
        for (int i = 0; i < 200; i++) {
            if (waitpid(pid, &st, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    std::string elements(const std::vector<std::pair<int, const char *>> &els)
    {
        std::string s;
        for (const auto &e : els)
            s += std::to_string(e.first) + " " + e.second + ": " +
                 loadvals(des, e.first, e.second) + "\n";
        return s;
    }
};

TEST_F(XProg, PackThenCarryTheLayoutBack)
{
    des = dir.file("des.ddb");
    lib = dir.file("lib.ddb");
    symlet("part res : r2 { pin (1, 2); }\n"
           "part nand : mainpart dil {\n"
           "  xlat (a, b, y) to (1, 2, 3) or (4, 5, 6); }\n"
           "part term : virtual { pin (a); netattr rw \"$rw\" : (a); }\n");
    package("r2", 2);
    package("dil", 6);
    partnames("r1", {2, "val", "1k"});
    partnames("t", {2, "$rw", "0.3"});
    plan("p", pnet("n1", 1) + pnet("n2", 2) + ppart("r1", "res", {{"1", 1}, {"2", 2}}) +
                  ppart("r3", "res", {}) + ppart("t", "term", {{"a", 1}}) +
                  ppart("g1", "nand", {{"a", 1}, {"b", 1}, {"y", 2}}));

    // Each answer is typed after the line that shows the program has come to that question,
    // because earlier keys would be lost.
    start(NETTUCK_PROGRAM, "*runpack*");
    ASSERT_TRUE(await("Schaltplan-Netzlisten werden auf Bauteile gepackt.\n")) << slurp("kvb.log");
    type("des");
    ASSERT_TRUE(await("Design Dateiname ........: 'des'")) << slurp("kvb.log");
    type("lib");
    ASSERT_TRUE(await("Bibliothek Dateiname ....: 'lib'")) << slurp("kvb.log");
    type("board");
    ASSERT_TRUE(await("Es wurden keine Fehler festgestellt.")) << slurp("kvb.log");
    // The program waits for a key after its outcome line, so the picture is taken before Return
    // ends it.
    x.screenshot(x.titled("Zandrok Cirquamaster"), "nettuck");
    x.key("Return");
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(elements({{200, "board"}, {200, "board_log"}, {201, "board"}, {850, "g1"},
                        {850, "r1"}, {850, "r3"}, {850, "t"}}),
              golden("nettuck.elements"));
    EXPECT_EQ(slurp("des.fre"), golden("nettuck.fre"));
    EXPECT_EQ(slurp("kvb.log"), golden("nettuck.log"));

    // The layout renamed r1 to u7 and swapped the gates of g1.
    std::vector<LayPin> gate;
    static const char *const pins[] = {"1", "2", "3", "4", "5", "6"};
    // As packed, a, b and y sit on the indices 0 to 2; the shift by three puts those indices on
    // pins 4 to 6.
    for (int i = 0; i < 6; i++)
        gate.push_back({pins[i], -1, 0, (i + 3) % 6});
    laynet(des, "board", {{"n1", 0}, {"n2", 1}},
           {{{"g1", 0}, gate}, {{"u7", 1}, {{"1", 0, 1, 0}, {"2", 1, 1, 1}}}, {{"r3", 2}, {}}});
    // The back-annotation asks for the design and the element but not for a library, and it works
    // on the packager information that the first program left in the database.
    start(RETROFED_PROGRAM, "*runback*");
    ASSERT_TRUE(await("Layout-Aenderungen gehen in den Schaltplan zurueck.\n")) << slurp("kvb.log");
    type("des");
    ASSERT_TRUE(await("Design Dateiname ........: 'des'")) << slurp("kvb.log");
    type("board");
    ASSERT_TRUE(await("Es wurden keine Fehler festgestellt.")) << slurp("kvb.log");
    x.key("Return");
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(elements({{201, "board"}, {850, "g1"}, {850, "r1"}, {850, "r3"}, {850, "t"}}),
              golden("retrofed.elements"));
    EXPECT_EQ(slurp("des.ass"), golden("retrofed.ass"));
    EXPECT_EQ(slurp("kvb.log"), golden("retrofed.log"));
}

} // namespace
