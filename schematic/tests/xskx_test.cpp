// The schematic editor as a user meets it: started as the shell or the
// loader starts it, on its own X server, in side-menu and in pull-down
// mode, driven by real clicks; the banner and the menus, the start-up
// program driving the dispatcher, and the end of the program.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <string>

#include "base/memalloc.h"
#include "schematic/tests/xskxfix.h"
#include "schematic/xsk/xskview.h"
#include "testsupport/plangen/plangen.h"

namespace {

// A program that notes in file out that it ran.
std::string noting(const char *out, const char *what)
{
    return std::string("main()\n{\n    int fh;\n    fh = fopen(\"") + out +
           "\", 2);\n    fprintf(fh, \"" + what + "\\n\");\n    fclose(fh);\n}\n";
}

const int MAINROW = XSKX_MAINROW, PULLROW = XSKX_PULLROW;

struct XskModes : XskDirTest<::testing::TestWithParam<int>> {
    int pulldown = GetParam();
    void SetUp() override { enterdir(pulldown); }
    std::string file(const char *name) { return ultest::readfile(xp.pd.file(name)); }
    // Chooses line `line` of pull-down n (shown text `item`).
    void choose(int n, int line, const char *item)
    {
        XProgRun &r = xp.run;
        if (pulldown) {
            r.pulldown(n, item);
            return;
        }
        r.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
        r.menurow(MAINROW + n);
        r.step([n] { return xsk::selsubmenu == n && menusubmcode == n; });
        r.menurow(PULLROW + line);
    }
    // Ends the program through "Programm&ende" with unsaved changes and
    // confirms the question: "j" typed in the dialog line of side-menu mode,
    // Return in the confirmation dialog of pull-down mode. shown: pull-down
    // 10 is in the menu column already.
    void endasked(bool shown)
    {
        XProgRun &r = xp.run;
        r.once([] { schematic::unsavedplan = 1; });
        if (pulldown) {
            r.pulldown(10, "Programmende");
            r.step([&] {
                Window w = xp.x.titled("Befehl freigeben ?");
                return w && r.viewable(w);
            });
            r.pause(10);
            r.key("Return");
            return;
        }
        if (shown)
            r.menurow(PULLROW + 0);
        else
            choose(10, 0, "Programmende");
        r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
        r.type("j");
    }
    // Ends the program through "Programm&ende" with nothing unsaved.
    void end()
    {
        XProgRun &r = xp.run;
        if (pulldown) {
            r.pulldown(10, "Programmende");
            return;
        }
        r.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
        r.menurow(MAINROW + 10);
        r.step([] { return menusubmcode == 10; });
        r.menurow(PULLROW + 0);
    }
};

TEST_P(XskModes, BannerMenusAndTheEnd)
{
    XProgRun &r = xp.run;
    // Four arguments: the design file is the default, nothing is loaded.
    r.step([&] {
        EXPECT_STREQ(schematic::pfname, "plan.ddb");
        EXPECT_EQ(schematic::planclass, -1);
        return true;
    });
    r.step([&] {
        if (!r.viewable(grs.winid))
            return false;
        if (pulldown) {
            Widget c = gr_menubar ? XtNameToWidget(gr_menubar, "pulld10") : nullptr;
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
        int w = wareax2 - wareax1, h = wareay2 - wareay1;
        auto pix = xp.x.grab(grs.winid, wareax1, grafyrange - wareay1 - h, w, h);
        int text = 0;
        for (uint32_t p : pix)
            text += p != pix[0];
        EXPECT_GT(text, 300) << "banner text in the work area";
        EXPECT_STREQ(hg_getmenutext(XSK_STATMENU, 0), "XSK V4.0          ");
        for (int line = 0; line <= 10; line++) {
            char key[16];
            snprintf(key, sizeof key, "MSGMAIN%02u", (unsigned)line % 100u);
            EXPECT_STREQ(hg_getmenutext(XSK_MAINMENU, line), xsk::xskmsg(key));
        }
        // No start-up program: nothing to say.
        EXPECT_STREQ(dialtext, "");
        if (!pulldown) {
            // Each menu row: the section's text and background colours of
            // the fixed palette; pull-down 2 hangs below the main menu.
            int cy = hg_charysize;
            for (int row = MAINROW; row < PULLROW + 10; row++) {
                int y = mareay1 + (mrowrange - row - 1) * cy;
                const hg_msection &s = msectab[row < PULLROW ? 1 : 2];
                EXPECT_GT(xp.colourpixels(mareax1, y, mareax2 - mareax1, cy, s.textcol), 10)
                    << "row " << row;
                EXPECT_GT(xp.colourpixels(mareax1, y, mareax2 - mareax1, cy, s.backcol), 10)
                    << "row " << row;
            }
        }
        // No generic printer driver in this build: nine plot items.
        EXPECT_STREQ(hg_getmenutext(9, 8), "HP &Laser Ausgabe");
        EXPECT_EQ(hg_getmenutext(9, 9), nullptr);
        EXPECT_FALSE(xp.x.screenshot(grs.topwinid, pulldown ? "xsk_pulldown" : "xsk_sidemenu")
                         .empty());
    });
    end();
    EXPECT_EQ(xp.runmain({"plan.ddb"}), 0);
    EXPECT_TRUE(r.steps.empty());
}

// Every pull-down of the main menu with all its items: in side-menu mode
// each is chosen with a click and its rows show the pull-down section's
// text and background colours of the fixed palette; in pull-down mode each
// menu bar entry holds exactly the items, under their texts.
TEST_P(XskModes, EveryPullDownHasItsItems)
{
    XProgRun &r = xp.run;
    static int rows[11];
    r.step([] { return menumainmcode == XSK_MAINMENU; });
    r.once([] {
        for (int n = 1; n <= 10; n++) {
            int count = 0;
            while (hg_getmenutext(n, count))
                count++;
            rows[n] = count;
        }
        // Without a generic printer driver: nine plot items.
        EXPECT_EQ(rows[9], 9);
    });
    if (pulldown) {
        r.step([&] { return menumainmcode == XSK_MAINMENU && r.viewable(grs.winid); });
        r.once([] {
            for (int n = 1; n <= 10; n++) {
                std::string name = "pulld" + std::to_string(n);
                Widget c = XtNameToWidget(gr_menubar, name.c_str()), sub = nullptr;
                ASSERT_NE(c, nullptr) << n;
                EXPECT_TRUE(XtIsManaged(c)) << n;
                XtVaGetValues(c, XmNsubMenuId, &sub, nullptr);
                ASSERT_NE(sub, nullptr) << n;
                WidgetList kids = nullptr;
                Cardinal nk = 0;
                XtVaGetValues(sub, XmNchildren, &kids, XmNnumChildren, &nk, nullptr);
                int managed = 0;
                for (Cardinal k = 0; k < nk; k++)
                    managed += XtIsManaged(kids[k]) ? 1 : 0;
                EXPECT_EQ(managed, rows[n]) << "pull-down " << n;
                for (int line = 0; line < rows[n]; line++) {
                    std::string t;
                    for (const char *p = hg_getmenutext(n, line); *p; p++)
                        if (*p != '&')
                            t += *p;
                    // (Names with a '.' are no resource path: compared.)
                    int found = 0;
                    for (Cardinal k = 0; k < nk; k++)
                        found += XtIsManaged(kids[k]) && t == XtName(kids[k]);
                    EXPECT_EQ(found, 1) << n << " " << t;
                }
            }
        });
    } else {
        for (int n = 1; n <= 10; n++) {
            r.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
            r.menurow(MAINROW + n);
            r.step([n] { return menusubmcode == n && xsk::selsubmenu == n; });
            r.pause(5);
            r.once([this, n] {
                ASSERT_GT(rows[n], 0) << n;
                int cy = hg_charysize;
                const hg_msection &sec = msectab[2];
                for (int line = 0; line < rows[n]; line++) {
                    int y = mareay1 + (mrowrange - PULLROW - line - 1) * cy;
                    EXPECT_GT(xp.colourpixels(mareax1, y, mareax2 - mareax1, cy, sec.textcol), 10)
                        << "pull-down " << n << " line " << line;
                    EXPECT_GT(xp.colourpixels(mareax1, y, mareax2 - mareax1, cy, sec.backcol), 10)
                        << "pull-down " << n << " line " << line;
                }
                std::string shot = "xsk_pulldown" + std::to_string(n);
                EXPECT_FALSE(xp.x.screenshot(grs.topwinid, shot.c_str()).empty());
            });
        }
    }
    end();
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
}

// The start-up program drives the dispatcher: the end of the program is
// refused to it, a sub menu choice passes, a code without a function does
// not.
TEST_P(XskModes, StartupProgramDrivesTheDispatcher)
{
    xp.pd.compile("xsk_st", R"(// Start-up: the dispatcher's answers to a User Language program.
main()
{
    int fh, c;
    fh = fopen("calls.txt", 1);
    fprintf(fh, "1000 %d\n", kvb_callmenu(1000));
    fprintf(fh, "5 %d\n", kvb_callmenu(5));
    c = 4711;
    fprintf(fh, "4711 %d\n", kvb_callmenu(c));
    fclose(fh);
}
)");
    end();
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(xp.run.steps.empty());
    EXPECT_EQ(file("calls.txt"), "1000 -1\n5 0\n4711 -1\n");
}

// A program asked for by name through "Anwenderf&unktion": the title names
// the command while the prompt waits; a program of another program's family
// is refused at load; the events of a load and a save without a program
// pass without a word.
TEST_P(XskModes, UserFunctionTitleAndAForeignProgram)
{
    xp.pd.compile("xsk_v", R"(// Calls a function of the layout editor.
main()
{
    int l;
    vog_asklayer(l, 0);
}
)");
    XProgRun &r = xp.run;
    r.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
    r.once([] {
        EXPECT_EQ(xsk::eusercall(XSK_ULKEY, XSK_EVLOAD), -1);
        EXPECT_EQ(xsk::eusercall(XSK_ULKEY, XSK_EVSAVE), -1);
        EXPECT_EQ(uli_errstat, 0);
        EXPECT_STREQ(dialtext, "");
    });
    choose(10, 3, "Anwenderfunktion");
    std::string waiting, back;
    r.step([&] {
        if (strncmp(dialtext, vi_msg(VM_ULASKPN), strlen(vi_msg(VM_ULASKPN))) != 0)
            return false;
        waiting = r.title();
        EXPECT_NE(xp.x.titled(waiting.c_str()), (Window)None);
        return true;
    });
    r.once([&] { xp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
    r.type("xsk_v");
    r.step([] { return strstr(dialtext, "Programm inkompatibel zur Umgebung") != nullptr; });
    r.once([] {
        EXPECT_EQ(uli_errstat, 5);
        EXPECT_STREQ(dialtext, "UL(   0): Programm inkompatibel zur Umgebung!");
    });
    r.pause(20);
    r.once([&] { back = r.title(); });
    end();
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(xp.run.steps.empty());
    // A choice by a mouse button in the menu column is no command to
    // repeat; the menu bar's choices are.
    const std::string cmd = "Diverse, Anwenderfunktion";
    if (pulldown) {
        EXPECT_NE(waiting.find(" - [" + cmd + "]"), std::string::npos) << waiting;
        EXPECT_NE(back.find(" - RM:" + cmd), std::string::npos) << back;
    } else {
        EXPECT_EQ(waiting.find(cmd), std::string::npos) << waiting;
        EXPECT_EQ(waiting, back);
    }
}

// The guard of the hooks with real events: a program asked for through
// "Anwenderf&unktion" runs at the main loop's depth and loads and saves; a
// key program pressed while "&Highlight Netz" waits for a pick runs inside
// that function: both hooks refuse it, and of its menu calls only a sub menu
// choice passes. Item 14 has no colour, and setting it changes nothing.
TEST_P(XskModes, HooksAndMenuCallsFollowTheNesting)
{
    pg_params pp;
    pg_defaults(&pp);
    pp.symbols = 4;
    ASSERT_EQ(pg_writefile(&pp, xp.pd.file("plan.ddb").c_str(), nullptr), 0);
    xp.pd.compile("xsk_h", R"(// Loads and saves from the outer level.
main()
{
    int fh;
    fh = fopen("hooks.txt", 2);
    fprintf(fh, "load %d\n", kvb_loadelem("plan.ddb", "plan", 800));
    fprintf(fh, "save %d\n", kvb_storeelem("copy.ddb", "plan"));
    fprintf(fh, "item14 %d %d\n", kvb_getcolor(14), kvb_setcolor(14, 3));
    fclose(fh);
}
)");
    xp.pd.compile("xsk_n", R"(// Pressed inside a menu function.
main()
{
    int fh;
    fh = fopen("hooks.txt", 2);
    fprintf(fh, "inner load %d\n", kvb_loadelem("plan.ddb", "plan", 800));
    fprintf(fh, "inner save %d\n", kvb_storeelem("inner.ddb", "plan"));
    fprintf(fh, "inner 5 %d\n", kvb_callmenu(5));
    fprintf(fh, "inner 200 %d\n", kvb_callmenu(200));
    fprintf(fh, "inner 1000 %d\n", kvb_callmenu(1000));
    fclose(fh);
}
)");
    static int colours[XSK_NITEMCOL];
    XProgRun &r = xp.run;
    r.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
    r.once([&] {
        xp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2);
        memcpy(colours, xsk::itemcoltab, sizeof colours);
    });
    choose(10, 3, "Anwenderfunktion");
    r.step([] {
        return strncmp(dialtext, vi_msg(VM_ULASKPN), strlen(vi_msg(VM_ULASKPN))) == 0;
    });
    r.type("xsk_h");
    r.step([&] { return file("hooks.txt").find("item14") != std::string::npos; });
    r.once([] {
        EXPECT_EQ(schematic::planclass, 800);
        EXPECT_EQ(memcmp(colours, xsk::itemcoltab, sizeof colours), 0);
    });
    choose(1, 10, "Highlight Netz");
    r.step([] { return menufctentnum == 110; });
    r.once([&] { xp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
    r.pause(10);
    r.key("n");
    r.step([&] { return file("hooks.txt").find("inner 1000") != std::string::npos; });
    r.once([] { EXPECT_EQ(menufctentnum, 110) << "the pick is still awaited"; });
    r.key("Escape");
    r.step([] { return menufctentnum == -1; });
    end();
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(file("hooks.txt"), "load 0\nsave 0\nitem14 0 0\n"
                                 "inner load -1\ninner save -1\ninner 5 0\ninner 200 -1\n"
                                 "inner 1000 -1\n");
    EXPECT_NE(file("copy.ddb"), "<none>");
    EXPECT_EQ(file("inner.ddb"), "<none>");
}

// Prompts as wide as the dialog line or wider (the plot speed and scale
// with their current values) still take the answer typed for real: the
// line scrolls instead of dropping the keys.
TEST_P(XskModes, PromptsWiderThanTheLineTakeTheTypedAnswer)
{
    XProgRun &r = xp.run;
    static size_t widths[2];
    const char *items[2] = {"Geschwindigkeit", "Massstab"};
    const char *answers[2] = {"40", "2.5"};
    for (int i = 0; i < 2; i++) {
        choose(9, 2 + i, items[i]);
        r.step([i] {
            if (menufctentnum != 902 + i || !dialtext[0])
                return false;
            widths[i] = strlen(dialtext);
            return true;
        });
        r.once([&] { xp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
        r.pause(5);
        r.type(answers[i], false);
        r.pause(3);
        r.once([&, i] {
            // The end of the typed answer is in the line: kept for a look.
            EXPECT_NE(strstr(dialtext, answers[i]), nullptr) << dialtext;
            std::string shot = std::string("xsk_longprompt_") +
                               (pulldown ? "pulldown" : "sidemenu") + std::to_string(i);
            EXPECT_FALSE(xp.x.screenshot(grs.topwinid, shot.c_str()).empty());
        });
        r.key("Return");
        r.step([] { return menufctentnum == -1; });
    }
    r.once([&] {
        if (!pulldown) {
            EXPECT_GE(widths[0] + 1, (size_t)dcolrange) << "the speed prompt fills the line";
            EXPECT_GE(widths[1] + 1, (size_t)dcolrange) << "the scale prompt fills the line";
        }
        EXPECT_DOUBLE_EQ(xsk::hpcurspeed, 40);
        EXPECT_DOUBLE_EQ(xsk::hpcurscaling, 2.5);
    });
    end();
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
}

// Out of memory only pull-down 10 shows and only the end and the saves are
// taken; the end still asks before unsaved work is dropped.
TEST_P(XskModes, OutOfMemoryKeepsTheEndAndTheSaves)
{
    xp.pd.compile("xsk_o", noting("o.txt", "o ran"));
    XProgRun &r = xp.run;
    r.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
    r.once([&] { xp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
    // A key program that cannot be loaded for lack of memory.
    r.once([] {
        hg_defelemclass(800);
        m_setfaillimit(0);
    });
    r.key("o");
    r.step([] { return vi_outmemflag != 0; });
    r.once([] {
        m_setfaillimit(-1);
        EXPECT_STREQ(dialtext, "Zu wenig Speicherplatz!");
    });
    if (pulldown) {
        // A placement choice is dropped without a word; a save is taken
        // (without an element it answers that it is not allowed).
        choose(3, 0, "Neues Symbol");
        r.pause(20);
        r.once([] { EXPECT_STREQ(dialtext, "Zu wenig Speicherplatz!"); });
        choose(2, 1, "Speichern");
        r.step([] { return strcmp(dialtext, "Befehl fuer dieses Element nicht erlaubt!") == 0; });
    } else {
        // The choice of pull-down 2 is dropped: pull-down 10 stays.
        r.menurow(MAINROW + 2);
        r.pause(20);
        r.once([] {
            EXPECT_EQ(xsk::selsubmenu, XSK_OOMPULLDOWN);
            EXPECT_EQ(menusubmcode, XSK_OOMPULLDOWN);
            EXPECT_STREQ(dialtext, "Zu wenig Speicherplatz!");
        });
    }
    endasked(true);
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(file("o.txt"), "<none>");
}

// Distances typed for real into the prompts of a key program: inches with a
// double quote, millimetres without, a negative value refused.
TEST_P(XskModes, KeyProgramPromptsTakeTypedDistances)
{
    xp.pd.compile("xsk_k", R"(// Three distances asked in metres.
main()
{
    int fh, i, r;
    double d;
    fh = fopen("dist.txt", 2);
    for (i = 0; i < 3; i++) {
        d = 0.0;
        r = askdist(d, "Abstand ? ", 0);
        fprintf(fh, "%d %.6f\n", r, d);
    }
    fclose(fh);
}
)");
    XProgRun &r = xp.run;
    r.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
    r.once([&] { xp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
    r.key("k");
    for (const char *answer : {"5\"", "5", "-5"}) {
        // The next prompt shows the same text: the keys of each answer go
        // out in order once a prompt waits.
        r.step([] { return strcmp(dialtext, "Abstand ? ") == 0; });
        r.type(answer);
        r.pause(10);
    }
    r.step([&] { return file("dist.txt").size() > 0 && strstr(dialtext, "Wert") != nullptr; });
    end();
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(file("dist.txt"), "0 0.127000\n0 0.005000\n-1 0.000000\n");
}

// Tests of side-menu mode alone: the answers typed into the dialog line.
struct XskSideMenu : XskModes {};

// "Farben la&den" of the display menu (108) and "&Farben laden" of the file
// menu (208), called by the start-up program, are one function: each asks
// for the table among those of "xsk.dat" in the dialog line over the page
// of names, and the name typed for real loads it.
TEST_P(XskSideMenu, ColourTablesByNameThroughEitherMenu)
{
    xp.pd.compile("xsk_st", R"(// Start-up: a colour table loaded through either menu.
main()
{
    int fh, c;
    fh = fopen("calls.txt", 1);
    kvb_setcolor(1, 11);
    c = kvb_callmenu(108);
    fprintf(fh, "108 %d %d\n", c, kvb_getcolor(1));
    kvb_setcolor(1, 12);
    c = kvb_callmenu(208);
    fprintf(fh, "208 %d %d\n", c, kvb_getcolor(1));
    fclose(fh);
}
)");
    XProgRun &r = xp.run;
    for (int i = 0; i < 2; i++) {
        r.step([] { return strcmp(dialtext, vi_msg(VM_ASKPLAN)) == 0; });
        r.once([&] { xp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
        r.pause(10);
        r.type("standard");
        // The table loaded: the program goes on to its next call, which
        // sets the colour of item 1 again, or to its end.
        r.step([i] { return xsk::itemcoltab[1] == (i ? 6 : 12); });
    }
    end();
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(xp.run.steps.empty());
    EXPECT_EQ(file("calls.txt"), "108 0 6\n208 0 6\n");
}

INSTANTIATE_TEST_SUITE_P(Menus, XskSideMenu, ::testing::Values(0),
                         [](const ::testing::TestParamInfo<int> &) {
                             return std::string("sidemenu");
                         });

INSTANTIATE_TEST_SUITE_P(Menus, XskModes, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(i.param ? "pulldown" : "sidemenu");
                         });

} // namespace
