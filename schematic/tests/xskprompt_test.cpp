// The schematic editor's small dialogs and hooks without a window system:
// the graphics layer on a memory raster, every wait answered by a queued
// text or menu choice. Distances, angles, net ranges, name patterns, sheet
// sizes and plot names; the choice popups; the message table; the hooks
// over the nesting state; the editor's User Language binding.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "base/filesys.h"
#include "base/langload.h"
#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "graphics/visifmot.h"
#include "schematic/capelem.h"
#include "schematic/capkern.h"
#include "schematic/capnet.h"
#include "schematic/capsetup.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskhooks.h"
#include "schematic/xsk/xskprompt.h"
#include "testsupport/scratchprog.h"
#include "ulang/ulfct.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"
#include "ulang/ulint.h"
#include "ulang/uliutil.h"
#include "ulang/ulvalue.h"

namespace {

const char *const BADVALUE = "Ungueltiger numerischer Wert!";
const char *const BADNAME = "Ungueltiger Name!";

struct XskHeadless : ::testing::Test {
    ScratchProgDir pd;
    int idles = 0;
    // Takes the place of opening a window. The window size is set only if the raster came up;
    // SetUp then checks that the device really is a raster.
    static void openraster(void *)
    {
        if (gr_initraster(800, 600, 24) == 0) {
            grs.winxdim = 800;
            grs.winydim = 600;
        }
    }
    // A wait with nothing queued: the answer the test forgot.
    static void noanswer(void *ctx)
    {
        XskHeadless *t = static_cast<XskHeadless *>(ctx);
        // The count runs over the whole test and is not reset by an answered wait. The 51st idle
        // call fails the test.
        if (++t->idles > 50) {
            t->idles = 0;
            ADD_FAILURE() << "a wait found no queued answer";
            // ADD_FAILURE only records the failure. The exception is what leaves the waiting loop,
            // which would otherwise go on for an answer that never comes.
            throw std::runtime_error("no answer");
        }
    }
    void SetUp() override
    {
        snprintf(vs_progdir, sizeof vs_progdir, "%s", pd.path().c_str());
        xsk::initmsgtab();
        hg_seams s = {};
        // The seam has to be in place before hg_init(), so that the start of the graphics layer
        // opens the raster and not a window.
        s.openwin = openraster;
        hg_defseams(&s);
        hg_init();
        ASSERT_TRUE(gr_rasterof(gr_devwindow));
        // The fixture itself is the context, which lets the static callback reach idles.
        hg_idle = {this, noanswer};
        schematic::c_initcap();
        xsk::xskreset();
        xsk::initedstat();
        xsk::bldmainmenu();
    }
    void TearDown() override
    {
        // Cleared first, because the hook points to this fixture, which is about to go away.
        hg_idle = {};
        // Answers a test queued but did not use would otherwise be taken by the first wait of the
        // next test.
        hg_clriactqueue();
        mcancelreqcnt = 0;
        hg_droppop();
        hg_clrselitems();
        hg_endwstext();
        initmenu();
        vi_reset();
        // LoadAndSaveFollowTheNestingState sets this flag by hand, so it is put back here for the
        // tests that follow.
        vi_outmemflag = 0;
        uif_sethooks(nullptr);
        uif_reset();
        xsk::xskreset();
        uli_reset(ULI_CALLER_TEST);
        la_reset();
        schematic::c_initcap();
        gr_termraster();
        hg_defseams(nullptr);
    }
    static void text(const char *answer)
    {
        // Queued before the call under test and taken in the order of queuing. A test must queue
        // exactly as many answers as the dialog asks for.
        hg_storeiactitem(HG_IACTTEXT, 1, 0, 0, answer, 0, 0, 0);
    }
    static void choose(int line)
    {
        // The line counts from 0, as in hg_getmenutext().
        hg_storeiactitem(HG_IACTMENU, 1, 0, 0, nullptr, line, 0, 0);
    }
};

using XskPrompts = XskHeadless;

TEST_F(XskPrompts, DistancesInMillimetresOrInches)
{
    // Serves as the old value that a refused or cancelled input must leave alone. It is also what
    // the prompt shows: 7 / 37.795 = 0.185, printed as 0.19.
    const double keep = 7.0;
    // A plain number is in millimetres, one with a quote mark in inches: 5 gives 188.98 units, 5"
    // gives 5 * 960 = 4800. Flag 1 admits negative values, and flag 2 admits "@", which answers 1
    // and leaves the value. Text after a blank is ignored, but text joined to the number is
    // refused. An empty answer and \003 cancel without an error message, so the prompt stays in
    // the dialog line.
    const struct {
        const char *answer;
        int flags, result;
        double value;
        const char *dialog;
    } cases[] = {
        {"5\"", 0, 0, 4800, "Wert ( 0.19mm) ? "},
        {"5", 0, 0, 188.97637795275593, "Wert ( 0.19mm) ? "},
        {"-5", 0, -1, keep, BADVALUE},
        {"-5", 1, 0, -188.97637795275593, "Wert ( 0.19mm) ? "},
        {"0.5\"", 1, 0, 480, "Wert ( 0.19mm) ? "},
        {"  2 x", 0, 0, 75.59055118110237, "Wert ( 0.19mm) ? "},
        {"1.2.3", 0, -1, keep, BADVALUE},
        {"\"", 0, -1, keep, BADVALUE},
        {"5mm", 0, -1, keep, BADVALUE},
        {"@", 2, 1, keep, "Wert ( 0.19mm) ? "},
        {"@", 1, -1, keep, BADVALUE},
        {"", 0, -1, keep, "Wert ( 0.19mm) ? "},
        {"\003", 0, -1, keep, "Wert ( 0.19mm) ? "},
    };
    for (const auto &c : cases) {
        // Emptied for each case, so that the text compared below comes from this call and not from
        // the one before.
        hg_clrdialog();
        text(c.answer);
        double v = keep;
        EXPECT_EQ(xsk::getdist(&v, "Wert (%5.2fmm) ? ", c.flags), c.result) << c.answer;
        EXPECT_DOUBLE_EQ(v, c.value) << c.answer;
        EXPECT_STREQ(dialtext, c.dialog) << c.answer;
    }
}

TEST_F(XskPrompts, AnglesAreNormalisedIntoOneTurn)
{
    // Degrees unless an "r" follows the number. -90 becomes 270 degrees (4.712) and 450 becomes 90
    // (1.571). The -9 lies outside a turn, so it shows that a refused answer leaves the angle
    // untouched.
    const struct {
        const char *answer;
        int result;
        double angle;
    } cases[] = {
        {"90", 0, 1.5707963267948966}, {"-90", 0, 4.71238898038469}, {"1.5r", 0, 1.5},
        {"450", 0, 1.5707963267948966}, {"", -1, -9}, {"r", -1, -9}, {"9x", -1, -9},
        {"\003", -1, -9},
    };
    for (const auto &c : cases) {
        text(c.answer);
        double a = -9;
        EXPECT_EQ(xsk::getangle(&a, "Winkel ? "), c.result) << c.answer;
        EXPECT_NEAR(a, c.angle, 1e-12) << c.answer;
    }
}

TEST_F(XskPrompts, NetRanges)
{
    // "d(0-7)x" splits into the name d, the suffix x and the members 0 to 7. Equal bounds make a
    // valid range of one member, falling bounds are refused. A name without brackets reports range
    // 0 and leaves first and last at -1.
    const struct {
        const char *answer;
        int result;
        const char *name, *suffix;
        int range, first, last;
    } cases[] = {
        {"d(0-7)x", 0, "d", "x", 1, 0, 7},
        {"D(3-3)", 0, "d", "", 1, 3, 3},
        {"clk", 0, "clk", "", 0, -1, -1},
        {"d(7-0)", -1, "", "", 0, -1, -1},
        {"d(12345-1)", -1, "", "", 0, -1, -1},
        {"d(1-2", -1, "", "", 0, -1, -1},
        {"d(-2)", -1, "", "", 0, -1, -1},
        {"", 0, "last", "", 0, -1, -1},     // the last net name
    };
    // Set once before the loop. The last case still finds "last" after "clk" was accepted, so an
    // accepted answer here does not replace the last net name.
    snprintf(xsk::lastnetname, sizeof xsk::lastnetname, "last");
    for (const auto &c : cases) {
        hg_clrdialog();
        text(c.answer);
        char name[41] = "?", suffix[41] = "?";
        int range = 0, first = -1, last = -1;
        EXPECT_EQ(xsk::asknetrange(name, suffix, &range, &first, &last), c.result) << c.answer;
        // After a refusal only the message and the range values are checked; what the two name
        // buffers then hold is left open.
        if (c.result == 0) {
            EXPECT_STREQ(name, c.name) << c.answer;
            EXPECT_STREQ(suffix, c.suffix) << c.answer;
        } else {
            EXPECT_STREQ(dialtext, BADNAME) << c.answer;
        }
        EXPECT_EQ(range, c.range) << c.answer;
        EXPECT_EQ(first, c.first) << c.answer;
        EXPECT_EQ(last, c.last) << c.answer;
    }
}

TEST_F(XskPrompts, NamePatternsAndPlotNames)
{
    // A pattern needs one unbroken run of question marks. None at all, as in "ic", or two runs, as
    // in "i?c?", gives the empty string, and so do the characters *, $ and tab. Capitals become
    // small and the text ends at the first blank.
    const struct {
        const char *in, *out;
    } pats[] = {
        {"ic?" "?", "ic?" "?"}, {"IC?" "?x more", "ic?" "?x"}, {"i?c?", ""}, {"ic", ""},
        {"?", "?"},       {"a*??", ""},            {"$a??", ""}, {"a\t??", ""},
    };
    for (const auto &c : pats) {
        // formnpat() works in place, so the literal is copied into a buffer first.
        char p[41];
        snprintf(p, sizeof p, "%s", c.in);
        xsk::formnpat(p);
        EXPECT_STREQ(p, c.out) << c.in;
    }
    // Only a name ending in exactly ".ddb", in small letters, is refused. Capitals, a missing dot
    // or a further letter after it let the name pass.
    EXPECT_EQ(xsk::chkplotfname("plot.ddb"), -1);
    EXPECT_STREQ(dialtext, BADNAME);
    hg_clrdialog();
    for (const char *ok : {"plot.DDB", "ddb", ".ddbx", "plot.hpgl"})
        EXPECT_EQ(xsk::chkplotfname(ok), 0) << ok;
    EXPECT_STREQ(dialtext, "");

    // The prompt shows the current pattern; an empty answer keeps it.
    text("U??");
    char pat[41] = "old";
    EXPECT_EQ(xsk::asknamepat(pat, "n????"), 0);
    EXPECT_STREQ(pat, "u??");
    EXPECT_STREQ(dialtext, "Name Muster (n???" "?) ? ");
    text("");
    EXPECT_EQ(xsk::asknamepat(pat, ""), -1);
    EXPECT_STREQ(dialtext, "Name Muster (-) ? ");
    EXPECT_STREQ(pat, "u??");
}

TEST_F(XskPrompts, SheetSizes)
{
    const double mm = 37.795275590551185;
    // The letter is looked up per kind: a3 is a plan size but no symbol size. "m" asks for width
    // and height in turn, each read like any distance, so 1" gives 960.
    const struct {
        int kind;                // 0 plan, 1 symbol, 2 label
        const char *answer, *w, *h;
        int result;
        double width, height;
    } cases[] = {
        {0, "A3", nullptr, nullptr, 0, 420 * mm, 297 * mm},
        {0, "a0", nullptr, nullptr, 0, 1189 * mm, 841 * mm},
        {1, "c", nullptr, nullptr, 0, 50 * mm, 90 * mm},
        {1, "D", nullptr, nullptr, 0, 15 * mm, 10 * mm},
        {2, "s", nullptr, nullptr, 0, 15 * mm, 10 * mm},
        {0, "m", "100", "1\"", 0, 100 * mm, 960},
        {2, "m", "", nullptr, -1, -1, -1},
        {0, "a5", nullptr, nullptr, -1, -1, -1},
        {1, "a3", nullptr, nullptr, -1, -1, -1},
        {0, "", nullptr, nullptr, -1, -1, -1},
    };
    for (const auto &c : cases) {
        text(c.answer);
        // Width before height, as the dialog asks for them. The label case that cancels at the
        // width queues no height, since a leftover answer would go to the next case.
        if (c.w)
            text(c.w);
        if (c.h)
            text(c.h);
        // Negative start values show that a refused size writes neither result.
        double w = -1, h = -1;
        int r = c.kind == 0 ? xsk::askxsksize(&w, &h)
                : c.kind == 1 ? xsk::asksymsize(&w, &h)
                              : xsk::asklabsize(&w, &h);
        EXPECT_EQ(r, c.result) << c.answer;
        EXPECT_DOUBLE_EQ(w, c.width) << c.answer;
        EXPECT_DOUBLE_EQ(h, c.height) << c.answer;
    }
}

TEST_F(XskPrompts, PlotValuesAskAgainUntilValid)
{
    // One call takes all three answers: 11 is above the highest pen, x is no number, and 10 ends
    // the loop. An empty answer leaves the loop with -1.
    text("11");
    text("x");
    text("10");
    int pen = 0;
    EXPECT_EQ(xsk::askpen(&pen), 0);
    EXPECT_EQ(pen, 10);
    text("");
    EXPECT_EQ(xsk::askpen(&pen), -1);

    // A negative speed stands for "S", with no number given; the prompt then leaves the value out.
    double speed = -1.0;
    text("S");
    EXPECT_EQ(xsk::askspeed(&speed), 0);
    EXPECT_DOUBLE_EQ(speed, -1.0);
    EXPECT_STREQ(dialtext, "Plotter Geschwindigkeit (cm/s,S) ? ");
    speed = 12.5;
    // -1 cannot be typed as a number to get "S": it is refused and the prompt comes again. The
    // text checked below shows 12.5, the value before the answer.
    text("-1");
    text("40");
    EXPECT_EQ(xsk::askspeed(&speed), 0);
    EXPECT_DOUBLE_EQ(speed, 40);
    EXPECT_STREQ(dialtext, "Plotter Geschwindigkeit (12.5cm/s,S) ? ");

    double scale = 1.0;
    // Unlike the pen and the speed, the scale is asked only once, so each bad answer returns -1
    // and one queued text per call is enough. The upper limit itself is accepted, as the 20 below
    // shows.
    for (const char *a : {"0.05", "20.5", "-2", "x"}) {
        text(a);
        EXPECT_EQ(xsk::askscale(&scale, "Faktor (%4.2f) ? ", 0.1, 20.0), -1) << a;
    }
    text("20");
    EXPECT_EQ(xsk::askscale(&scale, "Faktor (%4.2f) ? ", 0.1, 20.0), 0);
    EXPECT_DOUBLE_EQ(scale, 20.0);

    // Digits only and at most four of them: leading zeros are fine, a fifth digit or a letter
    // gives -1. An empty string counts as 0.
    EXPECT_EQ(xsk::strtocard(""), 0);
    EXPECT_EQ(xsk::strtocard("0042"), 42);
    EXPECT_EQ(xsk::strtocard("12345"), -1);
    EXPECT_EQ(xsk::strtocard("4a"), -1);
}

TEST_F(XskPrompts, NamesAndKeys)
{
    char name[41] = "";
    // An empty reference name is a valid answer here, not a cancel. Otherwise the name is cut at
    // the first blank and put in small letters, and a * is refused.
    text("");
    EXPECT_EQ(xsk::askrefname(name), 0);
    EXPECT_STREQ(name, "");
    text("R12 x");
    EXPECT_EQ(xsk::askrefname(name), 0);
    EXPECT_STREQ(name, "r12");
    text("r*");
    EXPECT_EQ(xsk::askrefname(name), -1);
    EXPECT_STREQ(dialtext, BADNAME);

    // The attribute name gets its leading $ from the dialog. For the value, empty is valid and
    // only \003 cancels.
    text("Wert");
    EXPECT_EQ(xsk::askattrname(name), 0);
    EXPECT_STREQ(name, "$wert");
    text("");
    EXPECT_EQ(xsk::askattrval(name), 0);
    EXPECT_STREQ(name, "");
    text("\003");
    EXPECT_EQ(xsk::askattrval(name), -1);

    // An empty net name takes the last one; without one it is refused.
    xsk::lastnetname[0] = 0;
    text("");
    EXPECT_EQ(xsk::asknetname(name), -1);
    snprintf(xsk::lastnetname, sizeof xsk::lastnetname, "vcc");
    text("");
    EXPECT_EQ(xsk::asknetname(name), 0);
    EXPECT_STREQ(name, "vcc");

    // The result is the position of the letter in the given set, whatever its case: "c" in "abc"
    // gives 2. Empty and cancel have different negative codes.
    for (auto [answer, result] : {std::pair{"", -1}, {"\003", -2}, {"A", 0}, {"c", 2}}) {
        text(answer);
        EXPECT_EQ(xsk::askchar("? ", "abc"), result) << answer;
    }
    // "x" is no answer to this prompt, so the same call goes on to the empty text and returns 1.
    // If it had stopped at "x", the empty text would be left for the next call and the 0 expected
    // there would not come.
    text("x");
    text("");
    EXPECT_EQ(xsk::contdisp(), 1);
    text("a");
    EXPECT_EQ(xsk::contdisp(), 0);
}

// The net list popup lists the named plan nets, upper-cased, and pages.
TEST_F(XskPrompts, NetListPopupAnswersWithTheNetName)
{
    // A net list built on the stack in place of a loaded plan. "?auto" is there to be left out,
    // because its name starts with a question mark.
    schematic::cap_net nets[3] = {};
    schematic::cap_net *list[3] = {&nets[0], &nets[1], &nets[2]};
    const char *names[] = {"clk", "?auto", "data"};
    for (int i = 0; i < 3; i++) {
        nets[i].intnum = -1;
        nets[i].netglo = 1;
        snprintf(nets[i].name, sizeof nets[i].name, "%s", names[i]);
    }
    schematic::cap_net **keep = schematic::netlist;
    int keepn = schematic::netcnt;
    schematic::netlist = list;
    schematic::netcnt = 3;
    EXPECT_EQ(xsk::popupnetnl(1, 0), 0);
    // The answers are copied into strings while the nets and the popup's lines are still as the
    // call left them.
    std::vector<std::string> answers;
    for (int i = 0; i < selitn; i++)
        answers.push_back(selitl[i].answer ? selitl[i].answer : "(null)");
    // Put back before the first ASSERT, which may leave the function; netlist would then point to
    // dead stack memory.
    schematic::netlist = keep;
    schematic::netcnt = keepn;
    // The two named nets, "(Abbruch)"; on the only page without "(Weiter)",
    // "(Zurueck)" and, with no last net, "(Alt)".
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], "clk");
    EXPECT_EQ(answers[1], "data");
    EXPECT_EQ(answers[2], "\003");
}

TEST_F(XskPrompts, ChoicePopups)
{
    int v = -9;
    choose(4);
    EXPECT_EQ(xsk::askgrpelem(&v, 0), -1);   // the cancel line without "all"
    choose(4);
    EXPECT_EQ(xsk::askgrpelem(&v, 1), 0);
    EXPECT_EQ(v, -1);
    choose(1);
    EXPECT_EQ(xsk::askgrpelem(&v, 0), 0);
    EXPECT_EQ(v, 18);
    EXPECT_STREQ(hg_getmenutext(114, 4), "&Abbruch");

    choose(0);
    EXPECT_EQ(xsk::askgrpmode(&v), 0);
    EXPECT_EQ(v, 1);
    choose(1);
    EXPECT_EQ(xsk::askgrpmode(&v), 0);
    EXPECT_EQ(v, 0);
    choose(2);
    EXPECT_EQ(xsk::askgrpmode(&v), -1);

    choose(3);
    EXPECT_EQ(xsk::askpclass(), 802);
    choose(4);
    EXPECT_EQ(xsk::askpclass(), -1);
    choose(7);
    EXPECT_EQ(xsk::askeclass(), 502);
    choose(5);
    EXPECT_EQ(xsk::askitdisp(&v), 0);
    EXPECT_EQ(v, 7);

    double x = -1, y = -1;
    choose(XSK_CODEREPEAT);
    choose(2);
    EXPECT_EQ(xsk::askgridval(&x, &y), 0);
    EXPECT_DOUBLE_EQ(x, 188.9763779527559);
    EXPECT_DOUBLE_EQ(y, 188.9763779527559);
    choose(6);
    text("2");
    text("1\"");
    EXPECT_EQ(xsk::askgridval(&x, &y), 0);
    EXPECT_DOUBLE_EQ(x, 75.59055118110237);
    EXPECT_DOUBLE_EQ(y, 960);
    choose(7);
    EXPECT_EQ(xsk::askgridval(&x, &y), 0);
    EXPECT_EQ(x + y, 0);
    choose(0);
    EXPECT_EQ(xsk::askgridval(&x, &y), -1);

    double a = -1;
    choose(3);
    EXPECT_EQ(xsk::getortang(&a), 0);
    EXPECT_DOUBLE_EQ(a, 3.141592653589793);
    choose(0);
    EXPECT_EQ(xsk::getortang(&a), -1);

    v = 7;     // outside 1..3: the standard pin is offered
    choose(2);
    EXPECT_EQ(xsk::asktagpintyp(&v), 0);
    EXPECT_EQ(v, 2);
}

TEST_F(XskPrompts, StatusLinesAndMessages)
{
    xsk::prtzoom(1.5);
    EXPECT_STREQ(hg_getmenutext(XSK_STATMENU, 0), "Zoom : 1.50");
    EXPECT_STREQ(hg_getmenutext(XSK_STATMENU, 1), "");
    // The number counts quarter turns: 3 * 90 = 270. A 4 is out of range and prints nothing, so
    // the earlier text still stands.
    xsk::prtangnum(3);
    EXPECT_STREQ(dialtext, "Winkel 270 Grad.");
    xsk::prtangnum(4);
    EXPECT_STREQ(dialtext, "Winkel 270 Grad.");
    xsk::prttagpinname("t1", 2);
    EXPECT_STREQ(dialtext, "Pin Tag : t1");
    // The line is printed only for a loaded element, and a class of -1 empties it. The file name
    // is cut to 20 characters to leave room for the element name.
    schematic::planclass = 800;
    snprintf(schematic::pfname, sizeof schematic::pfname, "a_very_long_design_file_name.ddb");
    snprintf(schematic::planname, sizeof schematic::planname, "top");
    xsk::prtprojname();
    EXPECT_STREQ(dialtext, "Datei: a_very_long_design_f Element: top");
    schematic::planclass = -1;
    xsk::prtprojname();
    EXPECT_STREQ(dialtext, "");
    xsk::illcall();
    EXPECT_STREQ(dialtext, "Befehl fuer dieses Element nicht erlaubt!");
    xsk::chainerr();
    EXPECT_STREQ(dialtext, "Aufruf des Programmmoduls fehlgeschlagen!");
}

// ---- Message table --------------------------------------------------------------------

TEST(XskMessages, TheTableHasAllItsEntriesSortedAndWithinTheLimits)
{
    // This test runs without the fixture, so it has to fill the table itself.
    xsk::initmsgtab();
    int n = 0;
    // The table ends at the first entry without a text, and n is then the number of messages.
    for (; xsk::xskmsgtab[n].text; n++) {
        EXPECT_LE(strlen(xsk::xskmsgtab[n].key), 14u) << xsk::xskmsgtab[n].key;
        EXPECT_LE(strlen(xsk::xskmsgtab[n].text), (size_t)LA_MAXTEXT) << xsk::xskmsgtab[n].key;
        if (n > 0) {
            // Strictly rising keys prove the order and rule out duplicates at once.
            EXPECT_LT(strcmp(xsk::xskmsgtab[n - 1].key, xsk::xskmsgtab[n].key), 0)
                << xsk::xskmsgtab[n].key;
        }
    }
    EXPECT_EQ(n, XSK_NMSG);
    const struct {
        const char *key, *text;
    } quoted[] = {
        {"MSGASKREF", "Bauteilname ? "},
        {"MSGASKNPAT", "Name Muster (%s) ? "},
        {"MSGASKSPEEDN", "Plotter Geschwindigkeit (%4.1fcm/s,S) ? "},
        {"MSGNELWIDTH", "Elementbreite (mm/\") ? "},
        {"UINSTOP", "a"},
        {"MSGINVCALL", "Ungueltiger Aufruf!\n"},
        {"MSGPLC11", "&Abbruch"},
    };
    for (const auto &q : quoted)
        EXPECT_STREQ(xsk::xskmsg(q.key), q.text);
}

// ---- Hooks ------------------------------------------------------------------------------

using XskHooks = XskHeadless;

// Loads and saves through the hooks pass at depth 0 (a program from the
// main menu, also one started by "Anwenderfunktion", which runs at the
// caller's depth) and are refused inside a running menu function.
TEST_F(XskHooks, LoadAndSaveFollowTheNestingState)
{
    // The binding comes first, because the uif_ calls below reach the editor through the hooks it
    // installs.
    ASSERT_EQ(xsk::ulbind(), 0);
    // File names are reduced like names (lower case): a relative one.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(pd.dir.path.c_str()), 0);
    std::string file = "hook.ddb";
    ASSERT_EQ(schematic::c_newelem(file.c_str(), 800, "top", 1000, 800), 0);
    // The depth decides: 0 passes, and 1 or 2 is refused whichever menu function is given as the
    // running one.
    const struct {
        int depth, code, result;
    } cases[] = {
        {0, -1, 0}, {1, 1003, -1}, {1, 150, -1}, {2, 150, -1},
    };
    for (const auto &c : cases) {
        xsk::menufctactive = c.depth;
        menufctentnum = c.code;
        // Cleared in each round, so that the 7 checked below comes from this save and not from an
        // earlier refusal.
        d_errstat = 0;
        EXPECT_EQ(uif_saveelem(file.c_str(), "top"), c.result) << c.depth << " " << c.code;
        if (c.result < 0) {
            EXPECT_EQ(d_errstat, 7);
        }
        EXPECT_EQ(uif_loadelem(file.c_str(), 800, "top"), c.result) << c.depth << " " << c.code;
    }
    // Back to depth 0, so the results below come from the arguments and not from the nesting: -2
    // for a class the editor does not load, -1 for an element that is not in the file. "TOP" finds
    // "top" because names are put in small letters.
    xsk::menufctactive = 0;
    menufctentnum = -1;
    EXPECT_EQ(uif_loadelem(file.c_str(), 700, "top"), -2);
    EXPECT_EQ(uif_loadelem(file.c_str(), 801, "none"), -1);
    EXPECT_EQ(uif_loadelem(file.c_str(), 800, "TOP"), 0);
    EXPECT_STREQ(dialtext, "Plan geladen!");
    EXPECT_EQ(schematic::planclass, 800);
    EXPECT_DOUBLE_EQ(uif_planwsux(), 1000 * UIF_DSU2M);
    EXPECT_DOUBLE_EQ(uif_planwsuy(), 800 * UIF_DSU2M);
    // Out of memory the save is refused with the memory status.
    vi_outmemflag = 1;
    EXPECT_EQ(uif_saveelem(file.c_str(), "top"), -1);
    EXPECT_EQ(d_errstat, 1);
    EXPECT_EQ(chdir(here), 0);
}

// A plan's parameter set reaches the editor's settings when the plan is
// loaded, and the editor's settings are what a save stores.
TEST_F(XskHooks, TheSettingsOfALoadedPlanReachTheEditor)
{
    ASSERT_EQ(xsk::ulbind(), 0);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(pd.dir.path.c_str()), 0);
    std::string file = "set.ddb";
    ASSERT_EQ(schematic::c_newelem(file.c_str(), 800, "top", 1000, 800), 0);
    // The parameter set is stored with known values and then both copies, the capture core's and
    // the editor's, are zeroed. The 123 and 1.5 found after the load can only come from the file.
    schematic::gridxinp = 123;
    schematic::defrotangle = 1.5;
    ASSERT_EQ(schematic::cs_storecappar(schematic::modparsetfld), 0);
    schematic::gridxinp = 0;
    schematic::defrotangle = 0;
    xsk::gridxinp = 0;
    xsk::defrotangle = 0;
    ASSERT_EQ(uif_loadelem(file.c_str(), 800, "top"), 0);
    EXPECT_DOUBLE_EQ(xsk::gridxinp, 123);
    EXPECT_DOUBLE_EQ(xsk::defrotangle, 1.5);
    // Only the editor's copy changes. Reading the file back with cs_loadpar() into a zeroed core
    // value shows that the save wrote 456 and not the 123 from the load.
    xsk::gridxinp = 456;
    ASSERT_EQ(uif_saveelem(file.c_str(), "top"), 0);
    schematic::gridxinp = 0;
    ASSERT_EQ(schematic::cs_loadpar(file.c_str(), "top", schematic::modparsetfld), 0);
    EXPECT_DOUBLE_EQ(schematic::gridxinp, 456);
    EXPECT_EQ(chdir(here), 0);
}

TEST_F(XskHooks, ColoursGridsAndUnits)
{
    ASSERT_EQ(xsk::ulbind(), 0);
    EXPECT_EQ(uif_getcolor(0), 3);
    // The first number outside the table on either side reads as colour 0.
    EXPECT_EQ(uif_getcolor(14), 0);
    EXPECT_EQ(uif_getcolor(-1), 0);
    // A copy of the whole table, since setting a colour outside the range also returns 0. Only the
    // comparison shows that nothing was written.
    int before[XSK_NITEMCOL];
    memcpy(before, xsk::itemcoltab, sizeof before);
    EXPECT_EQ(uif_setcolor(14, 5), 0);
    EXPECT_EQ(memcmp(before, xsk::itemcoltab, sizeof before), 0);
    // Too large a colour is limited to 15. Keeping just its low four bits would give 8.
    EXPECT_EQ(uif_setcolor(2, 40), 0);
    EXPECT_EQ(uif_getcolor(2), 15);

    // The hooks speak metres and the editor stores database units: 0.001 m is 1 mm, 37.795 units.
    // Reading back goes the other way, hence the small tolerance.
    uif_setinpgrid(0.001, 0.002);
    EXPECT_DOUBLE_EQ(xsk::gridxinp, 37.79527559055118);
    double x, y;
    uif_getinpgrid(&x, &y);
    EXPECT_NEAR(y, 0.002, 1e-15);
    uif_getbackgrid(&x, &y);
    EXPECT_NEAR(x, 0.001, 1e-15);
    uif_convmspos(1.0, -0.5, &x, &y);
    EXPECT_DOUBLE_EQ(x, 37795.27559055118);
    EXPECT_DOUBLE_EQ(y, -18897.63779527559);
    EXPECT_DOUBLE_EQ(uif_m2dsu() * uif_dsu2m(), 1.0);

    // The distance hook asks in database units and answers in metres.
    text("5");
    // The start value is in metres as well and appears in the prompt as 1.00 mm. The typed 5 is
    // millimetres and returns as 0.005.
    double d = 0.001;
    EXPECT_EQ(uif_getdist(&d, "Abstand (%5.2fmm) ? ", 0), 0);
    EXPECT_STREQ(dialtext, "Abstand ( 1.00mm) ? ");
    EXPECT_NEAR(d, 0.005, 1e-15);
}

// The point hook clamps its start into the element and answers in metres.
TEST_F(XskHooks, PointInputStartsInsideTheElement)
{
    ASSERT_EQ(xsk::ulbind(), 0);
    // The bounds are set by hand, as no plan is loaded and the clamping needs a rectangle.
    schematic::cp.xl = schematic::cp.yl = 0;
    schematic::cp.xu = 1000;
    schematic::cp.yu = 500;
    double xo = -1, yo = -1;
    xsk::xskdisp.inpoint = nullptr;
    EXPECT_EQ(uif_inpoint(1.0, 1.0, &xo, &yo, 1), -1);   // no point input bound
    // Static, because a lambda that captures nothing is what converts to a plain function pointer,
    // and it can use static locals without a capture.
    static double sx, sy;
    static int rubber;
    xsk::xskdisp.inpoint = [](double x, double y, int r) {
        sx = x;
        sy = y;
        rubber = r;
        // The point input hands its result over in these two globals, not in its return value,
        // which only tells success.
        hg_mswsx = 960;
        hg_mswsy = 96;
        return 0;
    };
    // 1 m is about 37795 units, far beyond the right edge, so the start is pulled back to 1000; -1
    // m is pulled up to 0.
    EXPECT_EQ(uif_inpoint(1.0, -1.0, &xo, &yo, 1), 0);
    EXPECT_DOUBLE_EQ(sx, 1000);
    EXPECT_DOUBLE_EQ(sy, 0);
    EXPECT_EQ(rubber, 1);
    // The result is the point left by the input, not the clamped start: 960 units are one inch,
    // 0.0254 m.
    EXPECT_DOUBLE_EQ(xo, 960 * UIF_DSU2M);
    EXPECT_DOUBLE_EQ(yo, 96 * UIF_DSU2M);
}

// The binding: the capture rows are the capture functions, the editor's
// xsk_ rows (395 to 415) are entered, the layout editor's stay
// unavailable, and KVBPARAM reads the parameter table.
TEST_F(XskHooks, UserLanguageBinding)
{
    ASSERT_EQ(xsk::ulbind(), 0);
    EXPECT_EQ(uli_callertype, UL_CALLER_XSK);
    ul_value name = nullval;
    uli_errstat = 0;
    // Called through the function table as a program would reach it, here without arguments. The
    // string result belongs to the caller and is freed below.
    EXPECT_EQ(uli_getfct(157)(nullptr, &name), 0);     // cap_blockname
    EXPECT_EQ(name.type, UL_TSTR);
    EXPECT_EQ(uli_errstat, 0);
    uli_freevalue(&name);
    // ul_0 is the entry of a function that is not available to this caller, so a row counts as
    // entered when it differs from it.
    for (int f = 395; f <= 415; f++)
        EXPECT_NE(uli_getfct(f), ul_0) << f;
    EXPECT_EQ(uli_getfct(353), ul_0);   // a lay_ row

    // Index -1 asks for the first row. Each further call takes the last index and gives the next
    // one, and -1 as the result ends the walk.
    int idx = -1;
    ASSERT_EQ(uli_idxset.getidx(uli_idxset.ctx, 0, -1, &idx), 0);
    EXPECT_EQ(idx, 0);
    int n = 0;
    for (int i = -1; uli_idxset.getidx(uli_idxset.ctx, 0, i, &idx) == 0 && idx >= 0; i = idx)
        n++;
    EXPECT_EQ(n, CS_NPARAMS);
    ul_value v{};
    // The arguments after the context are the type, the row and the member: member 0 is the
    // integer code, member 2 the double value.
    ASSERT_EQ(uli_idxset.loadiv(uli_idxset.ctx, 0, 0, 0, &v), 0);   // IDCODE
    EXPECT_EQ(v.i, 2000);
    // The table reads the live setting and converts it: 37795.28 units come out as 1 metre.
    schematic::gridxinp = 37795.27559055118;
    ASSERT_EQ(uli_idxset.loadiv(uli_idxset.ctx, 0, 0, 2, &v), 0);   // VALDBL
    EXPECT_DOUBLE_EQ(v.d, 1.0);
    // The text height row (13th): 4 mm.
    schematic::deftextsize = 4.0 * 37.795275590551185 / 96.0;
    ASSERT_EQ(uli_idxset.loadiv(uli_idxset.ctx, 0, 12, 0, &v), 0);
    EXPECT_EQ(v.i, 2011);
    ASSERT_EQ(uli_idxset.loadiv(uli_idxset.ctx, 0, 12, 2, &v), 0);
    EXPECT_NEAR(v.d, 0.004, 1e-15);
    // The capture model's types have no entries yet.
    ASSERT_EQ(uli_idxset.getidx(uli_idxset.ctx, 6, -1, &idx), 0);
    EXPECT_EQ(idx, -1);
}

} // namespace
