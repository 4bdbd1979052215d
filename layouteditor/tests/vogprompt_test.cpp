// Prompts of the layout editor, answered by queued texts and menu choices
// on the memory raster: lengths with units, angles, numbers, classes,
// layers, names, choices and the keyboard prompts.
#include "layouteditor/tests/vogfix.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "layout/laynet.h"
#include "layout/rules/rulesys.h"
#include "layout/layscan.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "testsupport/boardgen.h"

namespace {

using Prompts = VogHeadless;

// getdist and getangle put this message on the dialog line in place of the prompt when they refuse
// an answer, so the tests below can tell a refusal from a quiet cancel.
const char *const BADVALUE = "Ungueltiger numerischer Wert!";

// One inch is 960 internal units and one mm is 960 / 25.4 = 37.795, so 12.5 mm gives 472.44 and
// 1.5 inches give 1440. Without a mark the number is read in the setup unit; the mark of the other
// unit overrides that for this one answer.
TEST_F(Prompts, DistancesTakeTheSetupUnitAndAMarkOfTheOther)
{
    // 7 / 37.795 = 0.185, which the %5.2f of the prompt pads to " 0.19". The prompt shows mm in
    // inch mode too.
    const double keep = 7.0;     // shown as 0.19 mm
    // Flag 1 admits negative values. Flag 2 admits "@", which returns 1 and leaves the value
    // alone, so the caller can tell it from a typed length. Text after a blank is ignored ("  2 x"
    // is 2 mm), but a second point or a decimal comma makes the whole answer invalid.
    const struct {
        int inch;
        const char *answer;
        int flags, result;
        double value;            // `keep` when unchanged
        const char *dialog;      // the dialog line afterwards
    } cases[] = {
        {0, "12.5", 0, 0, 472.44094488188983, "Wert ( 0.19mm) ? "},
        {0, "1.5\"", 0, 0, 1440, "Wert ( 0.19mm) ? "},
        {0, "  2 x", 0, 0, 75.59055118110237, "Wert ( 0.19mm) ? "},
        {1, "0.5mm", 0, 0, 18.897637795275593, "Wert ( 0.19mm) ? "},
        {1, "0.5MM", 0, 0, 18.897637795275593, "Wert ( 0.19mm) ? "},
        {1, "2", 0, 0, 1920, "Wert ( 0.19mm) ? "},
        {1, "1.5\"", 0, -1, keep, BADVALUE},      // an inch mark in inch mode
        {0, "-3", 0, -1, keep, BADVALUE},         // negative without flag 1
        {0, "-3", 1, 0, -113.38582677165356, "Wert ( 0.19mm) ? "},
        {0, "-", 1, -1, keep, BADVALUE},
        {0, "1.2.3", 0, -1, keep, BADVALUE},
        {0, "12,5", 0, -1, keep, BADVALUE},
        {0, "@", 2, 1, keep, "Wert ( 0.19mm) ? "},
        {0, "@", 1, -1, keep, BADVALUE},
        {0, "", 0, -1, keep, "Wert ( 0.19mm) ? "},       // no message
        {0, "\003", 0, -1, keep, "Wert ( 0.19mm) ? "},   // cancel, no message
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        defusrunit = c.inch;
        // The answer has to be queued before the prompt runs, because getdist takes it from the
        // queue within the call.
        text(c.answer);
        double v = keep;
        EXPECT_EQ(getdist(&v, "Wert (%5.2fmm) ? ", c.flags), c.result);
        EXPECT_DOUBLE_EQ(v, c.value);
        // The result is -1 for a bad number, an empty answer and a cancel alike; only the dialog
        // line separates them, as the last two keep the prompt.
        EXPECT_STREQ(dialtext, c.dialog);
    }
    defusrunit = 0;
}

TEST_F(Prompts, AForeignPromptIsFilledOnlyWhenItTakesOneValue)
{
    // Only a format with a single floating point conversion is filled in. The others are shown
    // letter for letter: formatted with one double, %s would take it for a pointer, %n would write
    // through one, and %d%d would read arguments that were not passed.
    const struct {
        const char *format, *shown;
    } cases[] = {
        {"Breite (%4.1fmm) ? ", "Breite ( 0.2mm) ? "},
        {"Breite ? ", "Breite ? "},
        {"Breite (%s %n) ? ", "Breite (%s %n) ? "},
        {"%d%d ? ", "%d%d ? "},
    };
    for (const auto &c : cases) {
        // An empty answer ends getdist without a message, so the prompt is still on the dialog
        // line for the comparison.
        text("");
        double v = 7.0;
        getdist(&v, c.format, 0);
        EXPECT_STREQ(dialtext, c.shown) << c.format;
    }
}

TEST_F(Prompts, AnglesInDegreesOrRadiansAreReducedToOneTurn)
{
    // Results lie from 0 up to, but not including, a full turn: 450 - 360 = 90 degrees, 720
    // becomes 0, and -7 rad needs two turns added, 4 pi - 7 = 5.566. A trailing r marks radians,
    // but needs a number before it.
    const struct {
        const char *answer;
        int result;
        double angle;
    } cases[] = {
        {"450", 0, M_PI / 2},   {"-90", 0, 3 * M_PI / 2}, {"1.5r", 0, 1.5},
        {"720", 0, 0},          {"-7r", 0, 4 * M_PI - 7}, {"90.5", 0, 90.5 * M_PI / 180},
        {"", -1, 9},            {"abc", -1, 9},           {"r", -1, 9},
        {"\003", -1, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        text(c.answer);
        // 9 rad is more than one turn, so no reduced angle can be mistaken for the untouched
        // value.
        double a = 9;
        EXPECT_EQ(getangle(&a, "Winkel ? "), c.result);
        EXPECT_NEAR(a, c.angle, 1e-12);
        // Here an empty answer counts as a bad value, unlike in getdist; only a cancel leaves the
        // prompt standing.
        EXPECT_STREQ(dialtext, c.result == 0 || c.answer[0] == 3 ? "Winkel ? " : BADVALUE);
    }
}

TEST_F(Prompts, CardinalsHaveOneToFourDigits)
{
    // -1 stands for "not a cardinal", while empty text is a valid 0. Leading zeros do not switch
    // to octal: "0042" is 42. A sign or a leading blank is refused as well.
    const struct {
        const char *text;
        int value;
    } cases[] = {{"", 0},      {"7", 7},   {"0042", 42}, {"1234", 1234}, {"12345", -1},
                 {"12a", -1}, {"-1", -1}, {" 1", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(strtocard(c.text), c.value) << c.text;
}

TEST_F(Prompts, ProgressIsReportedAtEveryFiftiethStepAndAtTheEnd)
{
    for (auto *cb : {dispreconmsg, dispdrcmsg}) {
        std::vector<std::string> shown;
        for (int step = 0; step <= 120; step++) {
            // Clearing before each step means that text found afterwards was written by this very
            // step and is not left over from an earlier one.
            hg_clrdialog();
            EXPECT_EQ(cb(step, 120), 0);
            if (dialtext[0])
                shown.push_back(std::to_string(step) + ":" + dialtext);
        }
        hg_clrdialog();
        // Step 1 is a reporting step, as the list below shows, so this call would divide by the
        // total of 0 if that were not caught first.
        cb(1, 0);
        EXPECT_STREQ(dialtext, "") << "a total of 0 shows nothing";
        const char *what = cb == dispreconmsg ? "Connectivity Generierung" : "Design Rule Check";
        std::string w = what;
        // Reports come at steps 1, 51 and 101 and at the last one; step 0 is silent. Percentages
        // are cut, not rounded: 51 * 100 / 120 = 42.5 shows as 42.
        EXPECT_EQ(shown, (std::vector<std::string>{"1:" + w + " : 0%. ", "51:" + w + " : 42%. ",
                                                   "101:" + w + " : 84%. ",
                                                   "120:" + w + " : 100%. "}));
    }
}

TEST_F(Prompts, KeyboardPromptsTakeOneLetter)
{
    // "x" is not among the allowed letters, so the prompt asks again and takes the second text.
    // "B" matches "b" regardless of case and gives its index in "ab", 1.
    text("x");
    text("B");
    EXPECT_EQ(askchar("Wahl ? ", "ab"), 1);
    // An empty answer (-1) and a cancel (-2) have separate results, so a caller can treat Return
    // as a default.
    text("");
    EXPECT_EQ(askchar("Wahl ? ", "ab"), -1);
    text("\003");
    EXPECT_EQ(askchar("Wahl ? ", "ab"), -2);
    text("");
    EXPECT_EQ(contdisp(), 1);
    EXPECT_STREQ(dialtext, "Weiter mit <Return>, Abbruch mit <A>.");
    text("a");
    EXPECT_EQ(contdisp(), 0);
}

TEST_F(Prompts, LayerMenusGiveTheirCodes)
{
    ASSERT_GT(laymlcnt, 0);
    // The setup's own layer lines come first in each menu, so the fixed entries are addressed
    // relative to their count.
    const int n = laymlcnt;
    // The answers of each run: menu lines (>= 0) and texts, in order.
    struct answer {
        int line;
        const char *text;
    };
    // Typed layers count from 1 and codes from 0: "7" gives 6, and power layer 12 gives 768 + 11 =
    // 779. Documentary codes are 1024 + 16 * layer + side, so layer 1 with side 2 is 1042. A text
    // that is not accepted, such as "x" or "13", makes the prompt ask again and take the next
    // answer.
    const struct {
        const char *what;
        int (*ask)(int, int *);
        std::vector<answer> answers;
        int result, code;
    } cases[] = {
        {"setup line", askslayer, {{0, nullptr}}, 0, laymllnum[0]},
        {"all", askslayer, {{n + 1, nullptr}}, 0, -1},
        {"top", askslayer, {{n + 2, nullptr}}, 0, -5},
        {"inner", askslayer, {{n + 3, nullptr}}, 0, -6},
        {"cancel line", askslayer, {{n + 4, nullptr}}, -1, 99},
        {"other 7", askslayer, {{n, nullptr}, {-1, "7"}}, 0, 6},
        {"other, again, b", askslayer, {{n, nullptr}, {-1, "x"}, {-1, "b"}}, 0, -5},
        {"other, empty", askslayer, {{n, nullptr}, {-1, ""}}, -1, 99},
        {"power 1", asksigpowlayer, {{n + 4, nullptr}}, 0, 768},
        {"power 2", asksigpowlayer, {{n + 5, nullptr}}, 0, 769},
        {"other power 12", asksigpowlayer, {{n + 6, nullptr}, {-1, "13"}, {-1, "12"}}, 0, 779},
        {"plain other", askpslayer, {{n, nullptr}, {-1, "a"}, {-1, "100"}}, 0, 99},
        {"plain cancel", askpslayer, {{n + 1, nullptr}}, -1, 99},
        {"documentary, its side", asktlayer, {{n + 7, nullptr}, {0, nullptr}}, 0,
         1024 + doclayside[0]},
        {"documentary by d, side asked", askdslayer,
         {{n, nullptr}, {-1, "d"}, {1, nullptr}, {2, nullptr}}, 0, 1024 + 16 + 2},
        {"documentary line", askdslayer, {{n + 4, nullptr}, {1, nullptr}, {0, nullptr}}, 0,
         1024 + 16},
    };
    // The cases above rely on these two sides: the first documentary layer must not open a side
    // menu, as no answer is queued for one, while the second must.
    ASSERT_GE(doclayside[0], 0) << "the setup fixes the first documentary layer's side";
    ASSERT_LT(doclayside[1], 0) << "the setup leaves the second one's side open";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &a : c.answers)
            a.text ? text(a.text) : choose(a.line);
        int code = 99;
        EXPECT_EQ(c.ask(0, &code), c.result);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(iactn, 0) << "every answer taken";
        // Answers left over from a failed case would otherwise be taken by the next one and make
        // it fail too.
        hg_clriactqueue();
    }
    // 0 and 101 are outside the range and are asked again; 55 is then stored counted from 0.
    text("0");
    text("101");
    text("55");
    int code = 0;
    EXPECT_EQ(askcmdllay(&code), 0);
    EXPECT_EQ(code, 54);
}

TEST_F(Prompts, ClassAndChoiceMenus)
{
    choose(2);
    EXPECT_EQ(askpclass(0), 102);
    choose(4);
    EXPECT_EQ(askpclass(0), -1);
    choose(5);
    EXPECT_EQ(askeclass(0), 501);
    choose(4);
    EXPECT_EQ(askeclass(0), 200);
    int kind = 0;
    choose(4);
    EXPECT_EQ(askgrpelem(0, &kind, 1), 0);
    EXPECT_EQ(kind, -1);
    choose(1);
    EXPECT_EQ(askgrpelem(0, &kind, 0), 0);
    EXPECT_EQ(kind, 17);
    choose(4);
    EXPECT_EQ(askgrpelem(0, &kind, 0), -1);
    int mode = 2;
    choose(0);
    EXPECT_EQ(askgrpmode(0, &mode), 0);
    EXPECT_EQ(mode, 1);
    choose(1);
    EXPECT_EQ(askmirrvis(&mode), 0);
    EXPECT_EQ(mode, 1);
    double x = 1, y = 1;
    choose(3);
    EXPECT_EQ(askgridval(0, &x, &y), 0);
    EXPECT_EQ(x, 24);
    EXPECT_EQ(y, 24);
    choose(10);
    text("1");
    text("2\"");
    EXPECT_EQ(askgridval(0, &x, &y), 0);
    EXPECT_DOUBLE_EQ(x, 37.795275590551185);
    EXPECT_DOUBLE_EQ(y, 1920);
    choose(11);
    EXPECT_EQ(askgridval(0, &x, &y), 0);
    EXPECT_EQ(x, 0);
    choose(0);
    EXPECT_EQ(askgridval(0, &x, &y), -1);
    // A width can be above zero and still be refused as too small; the old width then stays.
    double w = 11;
    text("0.0002");      // 0.00756 units
    EXPECT_EQ(asktrcwidth(&w), -1);
    EXPECT_EQ(w, 11);
    text("0.3");
    EXPECT_EQ(asktrcwidth(&w), 0);
    EXPECT_DOUBLE_EQ(w, 11.338582677165355);
}

TEST_F(Prompts, DrillClassesAreLettersOrADash)
{
    // Class 0 is the dash and 1 to 26 are A to Z, in either case when typed. The prompt shows the
    // current class, with "?" for a number outside that range such as 27. An empty answer fails
    // without a message and keeps the class.
    const struct {
        int before;
        const char *answer;
        int result, after;
        const char *dialog;
    } cases[] = {
        {3, "-", 0, 0, "Neue Bohrungsklasse (-,A..Z) (C) ? "},
        {0, "c", 0, 3, "Neue Bohrungsklasse (-,A..Z) (-) ? "},
        {27, "Z", 0, 26, "Neue Bohrungsklasse (-,A..Z) (?) ? "},
        {5, "1", -1, 5, "Ungueltige Bohrungsklassenbezeichnung!"},
        {5, "", -1, 5, "Neue Bohrungsklasse (-,A..Z) (E) ? "},
    };
    for (const auto &c : cases) {
        text(c.answer);
        int cls = c.before;
        EXPECT_EQ(askdrclass(&cls), c.result) << c.answer;
        EXPECT_EQ(cls, c.after) << c.answer;
        EXPECT_STREQ(dialtext, c.dialog) << c.answer;
    }
}

TEST_F(Prompts, NamesAreReducedAndTheLastPartNameIsOffered)
{
    // A name is put in lower case and ends at the first blank. askrefname accepts an empty name as
    // an answer, whereas askpart below takes it as a request for the last part name.
    char name[41] = "alt";
    text("R12 x");
    EXPECT_EQ(askrefname(name), 0);
    EXPECT_STREQ(name, "r12");
    text("");
    EXPECT_EQ(askrefname(name), 0);
    EXPECT_STREQ(name, "");
    text("a?b");
    EXPECT_EQ(askrefname(name), -1);
    EXPECT_STREQ(dialtext, "Ungueltiger Name!");

    text("");
    EXPECT_EQ(askpart(name), -1) << "no part name entered yet";
    text("DIP14");
    EXPECT_EQ(askpart(name), 0);
    EXPECT_STREQ(name, "dip14");
    // Overwriting the buffer shows that the offered name comes from askpart's own memory and not
    // from what the caller passed in.
    strcpy(name, "x");
    text("");
    EXPECT_EQ(askpart(name), 0);
    EXPECT_STREQ(name, "dip14");

    // "-" gives 1, a result of its own, apart from the -1 for a name that is not in the netlist.
    // The net number is still 5 after both.
    int net = 5;
    text("-");
    EXPECT_EQ(asktreename(&net), 1);
    text("gnd");
    EXPECT_EQ(asktreename(&net), -1);
    EXPECT_STREQ(dialtext, "Netz nicht gefunden!");
    EXPECT_EQ(net, 5);
}

// The part popup of a layout's netlist: pages forward and back, placed
// parts in brackets, the buttons as choices only where they lead somewhere.
TEST_F(Prompts, PartPopupPagesThroughTheNetlist)
{
    l_hooknet();
    l_hookscan();
    l_initlay();
    bg_params p;
    bg_defaults(&p);
    // The board must have more parts than one popup page holds, or there would be no paging to
    // test.
    p.nodes = 400;
    ASSERT_EQ(bg_build(&p, nullptr), 0);
    ASSERT_GT(cpartn, 40);
    // Collects the text that each popup entry would enter if chosen: "?" pages forward, "<" pages
    // back, an empty text is the unplaced choice and \003 cancels.
    auto answers = [] {
        std::vector<std::string> a;
        for (int i = 0; i < selitn; i++)
            a.push_back(selitl[i].answer);
        return a;
    };
    auto has = [](const std::vector<std::string> &a, const char *s) {
        return std::find(a.begin(), a.end(), s) != a.end();
    };
    // The first argument starts again at the first page, the second pages back and the third adds
    // the unplaced choice. The page position is kept between calls, so the calls below depend on
    // their order.
    ASSERT_EQ(popupcpartnl(1, 0, 1), 0);
    auto page1 = answers();
    EXPECT_EQ(page1[0], cpartl[0]->name);
    EXPECT_TRUE(has(page1, "?"));
    EXPECT_FALSE(has(page1, "<")) << "no page before the first";
    EXPECT_TRUE(has(page1, "")) << "unplaced choice";
    EXPECT_TRUE(has(page1, "\003"));
    // Three entries of this page are buttons: forward, unplaced and cancel. The rest are parts, so
    // the next page has to begin at index `shown`.
    size_t shown = page1.size() - 3;
    ASSERT_LT(shown, (size_t)cpartn);
    hg_restpop();
    ASSERT_EQ(popupcpartnl(0, 0, 0), 0);
    auto page2 = answers();
    EXPECT_EQ(page2[0], cpartl[shown]->name);
    EXPECT_TRUE(has(page2, "<"));
    EXPECT_FALSE(has(page2, "")) << "no unplaced choice without the flag";
    hg_restpop();
    ASSERT_EQ(popupcpartnl(0, 1, 0), 0);
    EXPECT_EQ(answers()[0], cpartl[0]->name) << "back to the first page";
    hg_restpop();

    // A queued "?" pages, a name answers; the popup goes with the answer.
    text("?");
    text("Zz9");
    char name[41];
    EXPECT_EQ(askrefname(name), 0);
    EXPECT_STREQ(name, "zz9");
    EXPECT_EQ(selitn, 0);

    // A netlist that fits one page: forward and back are plain text.
    l_initlay();
    p.nodes = 30;
    ASSERT_EQ(bg_build(&p, nullptr), 0);
    ASSERT_GT(cpartn, 0);
    ASSERT_LT(cpartn, 8);
    ASSERT_EQ(popupcpartnl(1, 0, 0), 0);
    auto one = answers();
    EXPECT_FALSE(has(one, "?"));
    EXPECT_FALSE(has(one, "<"));
    // Without paging and without the unplaced choice, the cancel is the one entry besides the
    // parts.
    EXPECT_EQ(one.size(), (size_t)cpartn + 1);
    hg_restpop();
}

TEST_F(Prompts, InterpreterAndRuleStatusTexts)
{
    // Load errors 2 to 4 print position 0 although uli_curpc is 17; the later ones print the
    // position, with a negative one shown as 0. Program names are cut to 20 characters, and an
    // unknown status such as 42 gets the general text.
    const struct {
        int status, pc;
        const char *name, *dialog;
    } ul[] = {
        {3, 17, "ein_sehr_langer_programmname", "UL(   0): Programm 'ein_sehr_langer_prog' nicht gefunden!"},
        {2, 17, "p", "UL(   0): Programm 'p' ist bereits geladen!"},
        {4, 17, "p", "UL(   0): Programm Version inkompatibel!"},
        {5, 17, "p", "UL(  17): Programm inkompatibel zur Umgebung!"},
        {8, -3, "p", "UL(   0): Division durch Null!"},
        {10, 1234, "p", "UL(1234): System-Funktion in dieser Umgebung nicht verfuegbar!"},
        {11, 9, "p", "UL(   9): System-Funktion nicht implementiert!"},
        {-2, 5, "p", "UL(   5): User Language interner Fehler!"},
        {42, 5, "p", "UL(   5): Allgemeiner User Language Fehler!"},
    };
    for (const auto &c : ul) {
        uli_errstat = c.status;
        uli_curpc = c.pc;
        EXPECT_EQ(ulerr(c.name), -1);
        EXPECT_STREQ(dialtext, c.dialog);
    }
    // Status 0 writes nothing, so the last error text has to go first for the empty line to prove
    // it.
    hg_clrdialog();
    uli_errstat = 0;
    EXPECT_EQ(ulerr("p"), 2);
    EXPECT_STREQ(dialtext, "");

    // rl_interr appears between the equals signs for 2 and 135, and rl_errstring between the
    // quotes for 134 and 139; the other texts use neither.
    const struct {
        int status, interr;
        const char *string, *dialog;
    } rl[] = {
        {2, 7, "", "Interner Regelsystemfehler =7= !"},
        {3, 0, "", "Regelsystem Parameterfehler!"},
        {4, 0, "", "Regelsystem allgemeiner Fehler!"},
        {132, 0, "", "Regeldatenbank nicht gefunden!"},
        {134, 0, "abc", "Regel 'abc' nicht in Datenbank!"},
        {135, 1000, "", "Regel Datenformatfehler =1000= !"},
        {139, 0, "v2", "Regel 'v2' Version inkompatibel!"},
    };
    for (const auto &c : rl) {
        rl_errstat = c.status;
        rl_interr = c.interr;
        snprintf(rl_errstring, sizeof rl_errstring, "%s", c.string);
        EXPECT_EQ(ruleerr(), -1);
        EXPECT_STREQ(dialtext, c.dialog);
    }
    rl_errstat = 0;
    prtnetname(12345);
    EXPECT_STREQ(dialtext, "Netzname : -");
    // The line still holds the net name text at this point, so an empty line shows that
    // prtprojname replaced it.
    prtprojname();
    EXPECT_STREQ(dialtext, "");
    EXPECT_EQ(illcall(), -1);
    EXPECT_STREQ(dialtext, "Befehl fuer dieses Element nicht erlaubt!");
}

TEST_F(Prompts, StatusLinesAndBanner)
{
    prterrcnt(3);
    EXPECT_STREQ(hg_getmenutext(51, 0), "Fehler : 3");
    EXPECT_STREQ(hg_getmenutext(51, 1), "");
    prtcopyright();
    EXPECT_EQ(hg_wtextflag, 0) << "the banner is no text output";
    // The argument counts quarter turns: 2 * 90 = 180 degrees.
    prtangnum(2);
    EXPECT_STREQ(dialtext, "Winkel 180 Grad.");
}

} // namespace
