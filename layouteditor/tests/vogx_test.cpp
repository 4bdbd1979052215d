// The layout editor as a user meets it: started as the shell or the loader
// starts it, on its own X server at 24 and 8 bits, in side-menu and in
// pull-down mode, driven by real keys and clicks. The command line, the
// banner and the menus, the window title around a User Language program
// asked for by name, the end of the program with its question, User
// Language programs driving the dispatcher and running on keys, prompts
// typed for real, a loaded message table, and the out-of-memory state.
#include "layouteditor/tests/vogfix.h"
#include "layouteditor/tests/vogboard.h"

#include <string.h>
#include <unistd.h>

#include <tuple>

#include "base/memalloc.h"
#include "layouteditor/vogwait.h"

namespace {

// The rows of the menu column in side-menu mode: the two status lines, the
// ten lines of the main menu, then the pull-down shown.
const int MAINROW = 2, PULLROW = 12;

// A program that notes in file `out` that it ran (and, with a line of its
// own, what else it does).
std::string noting(const char *out, const char *what, const std::string &more = "")
{
    return std::string("main()\n{\n    int fh;\n    fh = fopen(\"") + out +
           "\", 2);\n    fprintf(fh, \"" + what + "\\n\");\n" + more + "    fclose(fh);\n}\n";
}

struct CmdLine : ::testing::Test {};

TEST_F(CmdLine, WrongCallsPrintTheMessageAndEndWithAnError)
{
    ScratchProgDir pd;
    for (const char *args : {"", "'*runvog*'", "'*runvo*' .", "'*runvog**' .", "'*RUNVOG*' .",
                             "'*runxsk*' .", "'*runvog*' . a b c"}) {
        ProgRun r = runprogram(pd.dir.path, VOG_PROGRAM, args);
        EXPECT_EQ(r.out, "Ungueltiger Aufruf!\n") << args;
        EXPECT_EQ(r.status, 255) << args;
    }
}

// ---- Both presentation modes at both depths ----------------------------------------

struct VogModes : ::testing::TestWithParam<std::tuple<int, int>> {
    VogProcess vp{std::get<0>(GetParam())};
    int pulldown = std::get<1>(GetParam());
    char here[4096] = {};
    void SetUp() override
    {
        ASSERT_TRUE(vp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(vp.pd.dir.path.c_str()), 0);
        vp.pd.frame(pulldown);
    }
    void TearDown() override { EXPECT_EQ(chdir(here), 0); }
    std::string file(const char *name) { return ultest::readfile(vp.pd.file(name)); }
    // Chooses pull-down n's line `line` (its shown text `item`).
    void choose(int n, int line, const char *item)
    {
        if (pulldown) {
            vp.run.pulldown(n, item);
            return;
        }
        vp.run.step([] { return menumainmcode == VOG_MAINMENU; });
        vp.run.menurow(MAINROW + n);
        vp.run.step([n] { return selsubmenu == n && menusubmcode == n; });
        vp.run.menurow(PULLROW + line);
    }
    // Ends the program through "Programm&ende" with unsaved changes and
    // confirms the question: "j" typed in the dialog line of side-menu mode,
    // Return in the confirmation dialog of pull-down mode. shown: pull-down 9
    // is in the menu column already.
    void endasked(bool shown)
    {
        XProgRun &r = vp.run;
        r.once([] { unsavedplan = 1; });
        if (pulldown) {
            r.pulldown(9, "Programmende");
            r.step([&] {
                Window w = vp.x.titled("Befehl freigeben ?");
                return w && r.viewable(w);
            });
            r.pause(10);
            r.key("Return");
            return;
        }
        if (shown)
            r.menurow(PULLROW + 0);
        else
            choose(9, 0, "Programmende");
        r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
        r.type("j");
    }
};

TEST_P(VogModes, BannerMenusTitleAndTheEndWithItsQuestion)
{
    vp.pd.compile("vog_p", noting("p.txt", "p ran"));
    XProgRun &r = vp.run;
    int depth = std::get<0>(GetParam());
    // Start: the design file of the command line is the default of the file
    // prompts, and nothing is loaded.
    r.step([&] {
        EXPECT_STREQ(vi_projfname(), "board.ddb");
        EXPECT_STREQ(pfname, "board.ddb");
        EXPECT_EQ(planclass, -1);
        return true;
    });
    // The banner and the menus are on the screen.
    r.step([&] {
        if (!r.viewable(grs.winid))
            return false;
        if (pulldown) {
            Widget c = gr_menubar ? XtNameToWidget(gr_menubar, "pulld9") : nullptr;
            if (!c || !XtIsManaged(c) || !XtWindow(c) || !r.viewable(XtWindow(c)))
                return false;
        }
        static int settle;
        if (++settle < 40)
            return false;
        settle = 0;
        XSync(gr_dispid, False);
        return true;
    });
    r.once([&] {
        // The banner: text pixels in the work area, in the palette's text
        // colour of side-menu mode (pull-down mode writes it in the
        // drawing area's own colours).
        int w = wareax2 - wareax1, h = wareay2 - wareay1;
        XSync(gr_dispid, False);
        auto pix = vp.x.grab(grs.winid, wareax1, grafyrange - wareay1 - h, w, h);
        int text = 0;
        for (uint32_t p : pix)
            text += p != pix[0];
        EXPECT_GT(text, 300) << "banner text in the work area";
        if (!pulldown) {
            EXPECT_EQ(text, vp.colourpixels(wareax1, wareay1, w, h, wstextcol));
            const unsigned char(*pal)[3] = depth == 24 ? gr_truepal : gr_pseudopal;
            int rgb[3];
            vp.x.rgb(grs.colttab[wstextcol], rgb);
            EXPECT_EQ(rgb[0], pal[wstextcol][0]);
            EXPECT_EQ(rgb[1], pal[wstextcol][1]);
            EXPECT_EQ(rgb[2], pal[wstextcol][2]);
        }
        EXPECT_STREQ(hg_getmenutext(51, 0), "VOG V4.0          ");
        for (int line = 0; line < 10; line++) {
            char key[16];
            snprintf(key, sizeof key, "MSGMAIN%02u", (unsigned)line % 100u);
            EXPECT_STREQ(hg_getmenutext(50, line), vogmsg(key));
        }
        if (pulldown) {
            for (int n = 1; n <= 9; n++) {
                std::string name = "pulld" + std::to_string(n);
                Widget c = XtNameToWidget(gr_menubar, name.c_str());
                ASSERT_TRUE(c && XtIsManaged(c)) << name;
                Widget sub = nullptr;
                XtVaGetValues(c, XmNsubMenuId, &sub, nullptr);
                EXPECT_TRUE(sub) << name << " opens its pull-down";
            }
        } else {
            // Each main menu row: the section's text and background colours;
            // pull-down 2 hangs below it.
            int cy = hg_charysize;
            for (int row = MAINROW; row < PULLROW + 10; row++) {
                int y = mareay1 + (mrowrange - row - 1) * cy;
                const hg_msection &s = msectab[row < PULLROW ? 1 : 2];
                EXPECT_GT(vp.colourpixels(mareax1, y, mareax2 - mareax1, cy, s.textcol), 10)
                    << "row " << row;
                EXPECT_GT(vp.colourpixels(mareax1, y, mareax2 - mareax1, cy, s.backcol), 10)
                    << "row " << row;
            }
            EXPECT_EQ(menusubmcode, 2);
        }
        EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "main_menu").empty());
    });
    // A program asked for by name: the title names the command while the
    // prompt waits, and the repeatable command back in the main menu.
    choose(9, 7, "Anwenderfunktion");
    std::string waiting;
    r.step([&] {
        if (strncmp(dialtext, vi_msg(VM_ULASKPN), strlen(vi_msg(VM_ULASKPN))) != 0)
            return false;
        waiting = r.title();
        return true;
    });
    r.once([&] { vp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
    r.type("vog_p");
    std::string back;
    r.step([&] { return file("p.txt").find("p ran") != std::string::npos; });
    r.pause(20);
    r.once([&] { back = r.title(); });
    // The end of the program asks while there are unsaved changes.
    endasked(false);
    EXPECT_EQ(vp.runmain({"board.ddb"}), 0);
    EXPECT_TRUE(r.steps.empty());
    // A choice by a mouse button in the menu column is no command to repeat;
    // the menu bar's choices are.
    EXPECT_EQ(waiting, pulldown ? "KVB - [Diverse, Anwenderfunktion]" : "KVB");
    EXPECT_EQ(back, pulldown ? "KVB - RM:Diverse, Anwenderfunktion" : "KVB");
    EXPECT_EQ(file("p.txt"), "p ran\n");
}

// The menu modes alone, where the depth plays no part.
using VogMenuModes = VogModes;

// In the out-of-memory state only pull-down 9 shows and only the end and the
// saves are taken.
TEST_P(VogMenuModes, OutOfMemoryKeepsTheEndAndTheSaves)
{
    vp.pd.compile("vog_o", noting("o.txt", "o ran"));
    XProgRun &r = vp.run;
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.once([&] { vp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
    // A key program that cannot be loaded for lack of memory. (The
    // element's items are enabled as for a loaded layout; the menu bar takes
    // that at its next wait.)
    r.once([] {
        hg_defelemclass(100);
        m_setfaillimit(0);
    });
    r.key("o");
    r.step([] { return vi_outmemflag != 0; });
    r.once([&] {
        m_setfaillimit(-1);
        EXPECT_STREQ(dialtext, "Zu wenig Speicherplatz!");
    });
    if (pulldown) {
        // A save is taken (with no element loaded it is refused); a
        // placement choice is dropped without a word.
        choose(3, 0, "Neues Bauteil");
        r.pause(20);
        r.once([] { EXPECT_STREQ(dialtext, "Zu wenig Speicherplatz!"); });
        choose(2, 1, "Speichern");
        r.step([] { return strcmp(dialtext, "Befehl fuer dieses Element nicht erlaubt!") == 0; });
    } else {
        // The choice of pull-down 2 is dropped: pull-down 9 stays.
        r.menurow(MAINROW + 2);
        r.step([] { return selsubmenu == VOG_OOMPULLDOWN && menusubmcode == 9; });
        r.pause(20);
        r.once([] {
            EXPECT_EQ(selsubmenu, 9);
            EXPECT_EQ(menulastselmcode, 9);
        });
    }
    // Even out of memory the end asks before unsaved work is dropped.
    endasked(true);
    EXPECT_EQ(vp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(file("o.txt"), "<none>");
}

// A clearance changed on a loaded board, then memory runs out: "&Speichern"
// still saves the board, and the end asks before the change is dropped.
// Out of memory the saves are offered in the menu bar only.
TEST_P(VogMenuModes, OutOfMemoryAfterASettingStillSavesAndAsksAtTheEnd)
{
    if (!pulldown)
        GTEST_SKIP() << "the out-of-memory state offers the saves in the menu bar only";
    writeboard(vp.pd.file("board.ddb"), 2, 300, 0, 3);
    vp.pd.compile("vog_o", noting("o.txt", "o ran"));
    XProgRun &r = vp.run;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([&] { vp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
    choose(8, 7, "Abstand LB/LB");
    r.step([] { return strncmp(dialtext, "Mindestabstand Bahn/Bahn", 24) == 0; });
    r.once([&] { vp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
    r.type("0.5");
    r.step([] { return unsavedplan == 1; });
    r.once([] { m_setfaillimit(0); });
    r.key("o");
    r.step([] { return vi_outmemflag != 0; });
    r.once([] { m_setfaillimit(-1); });
    if (pulldown) {
        choose(2, 1, "Speichern");
        r.step([] { return strcmp(dialtext, "Plan gespeichert!") == 0; });
        r.once([] { EXPECT_EQ(unsavedplan, 0); });
    }
    endasked(true);
    EXPECT_EQ(vp.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(file("o.txt"), "<none>");
}

std::string modename(const ::testing::TestParamInfo<std::tuple<int, int>> &info)
{
    return std::to_string(std::get<0>(info.param)) +
           (std::get<1>(info.param) ? "_pulldown" : "_sidemenu");
}

INSTANTIATE_TEST_SUITE_P(DepthAndMenus, VogModes,
                         ::testing::Values(std::make_tuple(24, 0), std::make_tuple(24, 1),
                                           std::make_tuple(8, 0), std::make_tuple(8, 1)),
                         modename);
INSTANTIATE_TEST_SUITE_P(Menus, VogMenuModes,
                         ::testing::Values(std::make_tuple(24, 0), std::make_tuple(24, 1)),
                         modename);

// ---- User Language -------------------------------------------------------------------

struct VogUl : ::testing::Test {
    VogProcess vp{24};
    char here[4096] = {};
    void SetUp() override
    {
        ASSERT_TRUE(vp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(vp.pd.dir.path.c_str()), 0);
        vp.pd.frame(0);
    }
    void TearDown() override { EXPECT_EQ(chdir(here), 0); }
    std::string file(const char *name) { return ultest::readfile(vp.pd.file(name)); }
    bool has(const char *name, const char *text)
    {
        return file(name).find(text) != std::string::npos;
    }
    // The pointer over the work area: keys reach the program.
    void pointerin()
    {
        vp.run.once([this] { vp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
    }
    // Ends the program through "Programm&ende" with nothing unsaved.
    void end()
    {
        vp.run.step([] { return menumainmcode == VOG_MAINMENU && mcancelreqcnt == 0; });
        vp.run.menurow(MAINROW + 9);
        vp.run.step([] { return menusubmcode == 9; });
        vp.run.menurow(PULLROW + 0);
    }
};

// A menu function of the test that waits in a sub menu until it is
// cancelled, so that key programs run inside it.
int waiting(int)
{
    stdmenumouse(120, 0, 1);
    return 0;
}
int loadctab(int arg)
{
    FILE *f = fopen("calls.txt", "a");
    fprintf(f, "loadctab %d %d %d\n", arg, menufctentnum, menufctactive);
    fclose(f);
    return 0;
}

TEST_F(VogUl, StartupProgramDrivesTheDispatcher)
{
    vp.pd.compile("vog_st", R"(// Start-up: the dispatcher's answers to a User Language program.
main()
{
    int fh, c, r;
    fh = fopen("calls.txt", 1);
    fprintf(fh, "900 %d\n", kvb_callmenu(900));
    fprintf(fh, "5 %d\n", kvb_callmenu(5));
    c = 10005;
    fprintf(fh, "10005 %d\n", kvb_callmenu(c));
    fprintf(fh, "def %d\n", kvb_defmenuprog(9, 10, "Test", "vog_m", 0));
    fclose(fh);
    c = 10000;
    r = kvb_callmenu(c);
    fh = fopen("calls.txt", 2);
    fprintf(fh, "10000 %d\n", r);
    fclose(fh);
    r = kvb_callmenu(109);
    fh = fopen("calls.txt", 2);
    fprintf(fh, "109 %d\n", r);
    fclose(fh);
    r = kvb_callmenu(208);
    fh = fopen("calls.txt", 2);
    fprintf(fh, "208 %d\n", r);
    fclose(fh);
    r = kvb_callmenu(106);
    fh = fopen("calls.txt", 2);
    fprintf(fh, "106 %d\n", r);
    fclose(fh);
}
)");
    vp.pd.compile("vog_m", noting("calls.txt", "m ran",
                                  "    fprintf(fh, \"at %d\\n\", kvb_getactmenu());\n"));
    vp.pd.compile("vog_n", R"(// Key program inside the running function 106.
main()
{
    int fh, r;
    fh = fopen("calls.txt", 2);
    fprintf(fh, "n %d\n", kvb_getactmenu());
    fprintf(fh, "n5 %d\n", kvb_callmenu(5));
    fprintf(fh, "n907 %d\n", kvb_callmenu(907));
    fprintf(fh, "n300 %d\n", kvb_callmenu(300));
    fclose(fh);
    r = kvb_callmenu(107);
    fh = fopen("calls.txt", 2);
    fprintf(fh, "n107 %d\n", r);
    fclose(fh);
}
)");
    vp.pd.compile("vog_d", R"(// Key program inside a function two levels deep.
main()
{
    int fh;
    fh = fopen("calls.txt", 2);
    fprintf(fh, "d %d %d\n", kvb_getactmenu(), kvb_callmenu(5));
    fclose(fh);
}
)");
    vp.pd.compile("vog_k", noting("calls.txt", "k ran"));
    vog::vog_menufct keep[] = {vog::menufcttab[vog::F_ELOCKANGGRID],
                               vog::menufcttab[vog::F_EPREFLAYER],
                               vog::menufcttab[vog::F_ELOADCTAB]};
    vog::menufcttab[vog::F_ELOCKANGGRID] = waiting;
    vog::menufcttab[vog::F_EPREFLAYER] = waiting;
    vog::menufcttab[vog::F_ELOADCTAB] = loadctab;
    XProgRun &r = vp.run;
    r.step([&] { return menusubmcode == 120 && has("calls.txt", "208"); });
    pointerin();
    r.key("n");
    r.step([&] { return menusubmcode == 120 && has("calls.txt", "n300"); });
    r.key("d");
    r.step([&] { return has("calls.txt", "\nd "); });
    r.key("Escape");
    r.step([&] { return has("calls.txt", "106 "); });
    pointerin();
    r.key("k");
    r.step([&] { return has("calls.txt", "k ran"); });
    end();
    int status = vp.runmain();
    vog::menufcttab[vog::F_ELOCKANGGRID] = keep[0];
    vog::menufcttab[vog::F_EPREFLAYER] = keep[1];
    vog::menufcttab[vog::F_ELOADCTAB] = keep[2];
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(file("calls.txt"), "900 -1\n"
                                 "5 0\n"
                                 "10005 -1\n"
                                 "def 0\n"
                                 "m ran\nat 10000\n"
                                 "10000 0\n"
                                 "loadctab 0 109 1\n"
                                 "109 0\n"
                                 "loadctab 0 208 1\n"
                                 "208 0\n"
                                 "n 106\n"
                                 "n5 0\n"
                                 "n907 -1\n"
                                 "n300 -1\n"
                                 "d 107 -1\n"
                                 "n107 0\n"
                                 "106 0\n"
                                 "k ran\n");
    EXPECT_STREQ(dialtext, "");
}

TEST_F(VogUl, KeyProgramsPromptsAndRefusedFunctions)
{
    // askdist shows the value in millimetres and takes the answer in the
    // setup's unit.
    vp.pd.compile("vog_a", R"(main()
{
    int fh, r;
    double v;
    v = 0.001;
    r = askdist(v, "Abstand (%5.2fmm) ? ", 0);
    fh = fopen("a.txt", 2);
    fprintf(fh, "%d %.9f\n", r, v);
    fclose(fh);
}
)");
    // A program that uses a capture function cannot run in the editor.
    vp.pd.compile("vog_c", R"(main()
{
    string s;
    s = cap_blockname();
}
)");
    vp.pd.compile("vog_v", R"(main()
{
    int r;
    r = vog_setnetattrib("N1", "A", "1");
}
)");
    vp.pd.compile("vog_l", R"(main()
{
    string s;
    s = lay_deflibname();
}
)");
    XProgRun &r = vp.run;
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    pointerin();
    r.key("a");
    r.step([] { return strcmp(dialtext, "Abstand ( 1.00mm) ? ") == 0; });
    r.type("12.5");
    r.step([&] { return has("a.txt", "\n"); });
    r.key("a");
    r.step([] { return strcmp(dialtext, "Abstand ( 1.00mm) ? ") == 0; });
    r.type("1.5\"");
    r.step([&] { return file("a.txt").size() > 16; });
    r.key("a");
    r.step([] { return strcmp(dialtext, "Abstand ( 1.00mm) ? ") == 0; });
    r.type("-3");
    r.step([] { return strcmp(dialtext, "Ungueltiger numerischer Wert!") == 0; });
    r.key("c");
    r.step([] { return strstr(dialtext, "Programm inkompatibel zur Umgebung!") != nullptr; });
    // Every editor function is built: one is replaced by a function that
    // answers as a function without implementation does.
    r.once([] {
        for (int f = 0; f < UL_FCTMAX; f++)
            if (strcmp(ul_sysfct[f].name, "vog_setnetattrib") == 0) {
                ul_fctentry e = {f, [](ul_program_image *, ul_value *) {
                                     uli_errstat = 11;
                                     return -1;
                                 }};
                EXPECT_EQ(uli_regfcts(&e, 1), 0);
            }
    });
    r.key("v");
    r.step([] { return strstr(dialtext, "System-Funktion nicht implementiert!") != nullptr; });
    // Every layout function is bound; one taken out again answers as a
    // function of another program does.
    r.once([] {
        for (int f = 0; f < UL_FCTMAX; f++)
            if (strcmp(ul_sysfct[f].name, "lay_deflibname") == 0) {
                ul_fctentry e = {f, ul_0};
                EXPECT_EQ(uli_regfcts(&e, 1), 0);
            }
    });
    r.key("l");
    r.step([] {
        return strstr(dialtext, "System-Funktion in dieser Umgebung nicht verfuegbar!") !=
               nullptr;
    });
    end();
    EXPECT_EQ(vp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(file("a.txt"), "0 0.012500000\n0 0.038100000\n-1 0.001000000\n");
}

TEST_F(VogUl, MessageTableOfTheMessageDatabaseIsShown)
{
    vp.pd.messages("vogmsg", {{"MSGNOTIMPL", "Gibt es noch nicht!"}, {"MSGMAINH1", "Testlauf"}});
    XProgRun &r = vp.run;
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.once([] { EXPECT_STREQ(hg_getmenutext(51, 1), "Testlauf"); });
    // "&Autoplacer" with its function taken away: the code without a
    // function shows the table's message.
    r.once([] { vog::menufcttab[vog::F_EAUTOPLACE] = nullptr; });
    r.menurow(MAINROW + 9);
    r.step([] { return selsubmenu == 9 && menusubmcode == 9; });
    r.menurow(PULLROW + 2);
    r.step([] { return strcmp(dialtext, "Gibt es noch nicht!") == 0; });
    r.once([] { vog::initmenufcts(); });
    end();
    EXPECT_EQ(vp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
    vog::initmenufcts();
}

} // namespace
