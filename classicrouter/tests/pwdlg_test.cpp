// The batch router's settings dialogs and display steps without a window
// system: the graphics layer on a memory raster, answers queued.
#include "classicrouter/tests/pwfix.h"

#include <math.h>

#include <stdexcept>
#include <string>

#include "classicrouter/pw/pw.h"
#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "graphics/visifmot.h"
#include "testsupport/scratchprog.h"

namespace {

using namespace pathwiz;

// Runs the settings dialogs without a window system, drawing on a memory raster and answering
// prompts from a queue. A test queues its answers with text and choose in the order the dialog
// will ask, calls the dialog directly or through dispatch, and then checks the globals and the
// message in dialtext. A dialog that asks for more than was queued ends in noanswer, which fails
// the test instead of waiting for ever. SetUp and TearDown reset the router and graphics state,
// since both live in globals that outlast a test.
struct PwDialogs : ::testing::Test {
    ScratchProgDir pd;
    // Counts idle calls over the whole test, not per wait; gtest builds a new fixture for each
    // test, so it starts at 0.
    int idles = 0;

    static void openraster(void *)
    {
        // The window size is set only when the raster exists.
        if (gr_initraster(800, 600, 24) == 0) {
            grs.winxdim = 800;
            grs.winydim = 600;
        }
    }
    static void noanswer(void *ctx)
    {
        PwDialogs *t = static_cast<PwDialogs *>(ctx);
        // The 51st idle call gives up. The exception is what leaves the dialog's wait loop, as a
        // recorded failure alone would let it go on.
        if (++t->idles > 50) {
            t->idles = 0;
            ADD_FAILURE() << "a wait found no queued answer";
            throw std::runtime_error("no answer");
        }
    }
    void SetUp() override
    {
        initpwmsg();
        hg_seams s = {};
        s.openwin = openraster;
        // Installed before hg_init, so that opening the window leads to openraster.
        hg_defseams(&s);
        hg_init();
        hg_idle = {this, noanswer};
        pwreset();
        setdefaults();
        pwsetuihooks();
        pw_sethost();
        // A two-layer table is the starting point that the layer tests count on; a failure here
        // keeps the test body from running.
        ASSERT_EQ(initlaytab(2), 0);
        bldmenus();
    }
    void TearDown() override
    {
        pwreset();
        pw_uihooks = {};
        r_sethost(nullptr);
        hg_idle = {};
        // Drops answers a test left unused, which the next test's dialogs would otherwise take as
        // theirs.
        hg_clriactqueue();
        initmenu();
        vi_reset();
        gr_termraster();
        hg_defseams(nullptr);
        l_initlay();
    }
    static void text(const char *answer) { hg_storeiactitem(HG_IACTTEXT, 1, 0, 0, answer, 0, 0, 0); }
    // Lines count from 0, so choose(2) picks the third.
    static void choose(int line) { hg_storeiactitem(HG_IACTMENU, 1, 0, 0, nullptr, line, 0, 0); }
};

TEST_F(PwDialogs, ResolutionSetsPitchWidthAndClearance)
{
    choose(2);     // "1/&50 Zoll Std."
    dispatch(201);
    EXPECT_EQ(bresol, 2);
    EXPECT_DOUBLE_EQ(bstdwidth, 9.6);
    EXPECT_DOUBLE_EQ(bmindist, 8.6);
    // 960 units to the inch make 1/50 inch a pitch of 19.2. Width 9.6 and clearance 8.6 add up to
    // 18.2, one unit below the pitch, just as the defaults 12 and 11 do for 24.
    EXPECT_DOUBLE_EQ(bgriddist, 19.2);
    EXPECT_STREQ(dialtext, "Die Bahnparameter wurden geaendert.");
}

TEST_F(PwDialogs, ClearanceMustStayBelowThePitch)
{
    ASSERT_DOUBLE_EQ(bgriddist, 24);
    // 0.025 inch times 960 is 24, equal to the pitch and therefore refused; the clearance stays at
    // 11.
    text("0.025\"");       // 24
    dispatch(203);
    EXPECT_DOUBLE_EQ(bmindist, 11);
    EXPECT_STRNE(dialtext, "Der neue Mindestabstand wurde akzeptiert.");
    // 0.6085417 / 25.4 * 960 gives 23, just below the pitch. Together with the standard width of
    // 12 it exceeds 24, which is why the reply speaks of a smaller width.
    text("0.6085417");        // 23 (mm)
    dispatch(203);
    EXPECT_NEAR(bmindist, 23, 1e-4);
    EXPECT_STREQ(dialtext, "Akzeptiert fuer kleinere Leiterbreite.");
}

TEST_F(PwDialogs, DistanceInputInMillimetresAndInch)
{
    // A plain number is in millimetres, 0.5 / 25.4 * 960 = 18.8976; a trailing inch mark makes it
    // 0.02 * 960 = 19.2. Refused answers must leave the 5.0 untouched.
    const struct {
        const char *answer;
        int result;
        double value;
    } cases[] = {
        {"0.5", 0, 18.8976}, {"0.02\"", 0, 19.2}, {"-1", -1, 5.0}, {"", -1, 5.0},
        {"1.2.3", -1, 5.0},  {"x", -1, 5.0},
    };
    for (const auto &c : cases) {
        double v = 5.0;
        text(c.answer);
        EXPECT_EQ(getdist(&v, pwmsg("MSGASKWIDE"), 0), c.result) << c.answer;
        EXPECT_NEAR(v, c.value, 1e-3) << c.answer;
    }
    double v = 0;
    text("-1");
    // With the last argument 1 the same -1 that was refused above is accepted and converted.
    EXPECT_EQ(getdist(&v, pwmsg("MSGASKWIDE"), 1), 0);
    EXPECT_NEAR(v, -PW_MMPERUNIT, 1e-6);
}

TEST_F(PwDialogs, NumbersOfFiveDigitsBeginWithZeroToTwo)
{
    const struct {
        const char *text;
        int v;
    } cases[] = {{"0", 0}, {"999", 999}, {"29999", 29999}, {"30000", -1}, {"123456", -1},
                 {"12a", -1}, {"", -1}, {"-1", -1}};
    // 29999 is the largest value taken; 30000 fails on its first digit and 123456 on its length.
    // Refused text gives -1, which no valid number can be.
    for (const auto &c : cases)
        EXPECT_EQ(strtocard(c.text), c.v) << c.text;
}

TEST_F(PwDialogs, ZoomStepsStopAtTheEnds)
{
    EXPECT_DOUBLE_EQ(nextzoom(20, 1), 20);
    EXPECT_DOUBLE_EQ(nextzoom(0.01, 0), 0.01);
    // 0.7 is not itself a step, so the neighbours 0.5 and 1 are expected; the second argument 1
    // goes up and 0 goes down.
    EXPECT_DOUBLE_EQ(nextzoom(0.7, 0), 0.5);
    EXPECT_DOUBLE_EQ(nextzoom(0.7, 1), 1);
    EXPECT_DOUBLE_EQ(nextzoom(10, 1), 20);
}

TEST_F(PwDialogs, SettingsThatShapeTheGridWaitForNoJob)
{
    // No job is loaded here; the flag alone makes the dialogs refuse.
    loaddone = 1;
    for (int code : {200, 201, 203, 204, 207, 209}) {
        // The expected message is the same for each code, so the last one is cleared or it could
        // pass for the next.
        hg_clrdialog();
        dispatch(code);
        EXPECT_STREQ(dialtext, "Aenderung jetzt nicht mehr moeglich!") << code;
    }
    loaddone = 0;
    dispatch(100);
    EXPECT_STREQ(dialtext, "Die Daten sind noch nicht geladen!");
    dispatch(4711);
    EXPECT_STREQ(dialtext, "Nicht implementiert!");
}

TEST_F(PwDialogs, KernelParameterPromptTakesValuesInItsBounds)
{
    text("5");
    dispatch(202);
    EXPECT_EQ(btrviamax, 5);
    // A value of -1 asks the kernel for the current setting, which shows that the dialog passed
    // the 5 on.
    EXPECT_EQ(r_setpar(2, -1), 5);
    EXPECT_STREQ(dialtext, "Der neue Wert wurde akzeptiert.");
    // -3 asks for the upper bound, so hi + 1 is the first value that must be refused.
    int hi = r_setpar(2, -3);
    text(std::to_string(hi + 1).c_str());
    dispatch(202);
    EXPECT_EQ(btrviamax, 5);
    text("abc");
    dispatch(202);
    EXPECT_EQ(btrviamax, 5);
}

// Jobs of a few hand-written records: the leading top layer index sets the
// layer table.
void writejob(const std::string &file, std::initializer_list<int> ints)
{
    // Only integers are written, enough for sections such as 12 with its layer or 11 with a net
    // count. A failed ASSERT leaves this helper but not the calling test.
    ddb_handle h = f_open(file.c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_storestart(h, DDB_CL_ROUTJOB, "board", 1), 0);
    for (int v : ints)
        ASSERT_EQ(f_storeint(h, v), 0);
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_close(h), 0);
}

TEST_F(PwDialogs, LeadingTopLayerIndexSetsTheLayerCount)
{
    std::string file = pd.file("job.ddb");
    // In 12, 1, 11, 0, 0 the top layer is 1, section 11 has no nets and 0 ends the job. The third
    // job has its 12 behind section 11, where it is not looked for, so the top layer stays 2 and
    // three layers result.
    const struct {
        std::initializer_list<int> job;
        int partside, layers;
    } cases[] = {
        {{12, 1, 11, 0, 0}, 1, 2},
        {{12, 5, 11, 0, 0}, 5, 6},
        {{11, 0, 12, 1, 0}, 2, 3},
    };
    for (const auto &c : cases) {
        writejob(file, c.job);
        // Each round starts from the defaults, so that the layers of the job before cannot show
        // through.
        setdefaults();
        ASSERT_EQ(initlaytab(2), 0);
        snprintf(dfilename, sizeof dfilename, "%s", file.c_str());
        snprintf(dboardname, sizeof dboardname, "board");
        ASSERT_EQ(filepar(), 0);
        EXPECT_EQ(bpartside, c.partside);
        EXPECT_EQ(bsiglayers, c.layers);
        // Without a parameter element the defaults stay.
        EXPECT_EQ(bresol, 1);
        EXPECT_DOUBLE_EQ(bstdwidth, 12);
        EXPECT_DOUBLE_EQ(bmindist, 11);
        // Layers count from 0, so this index is the first one past the table and has no routing
        // position.
        EXPECT_EQ(trutlay(c.layers), -5);
    }
}

TEST_F(PwDialogs, ColourTableLoadsAndTheLookupKeepsItsRanges)
{
    for (int l = 0; l < PW_NLAYCOL; l++)
        coltbstd[l] = l % 16;
    coltbspc[3] = 13;
    EXPECT_EQ(laycolor(3), 3);
    // Negative layers select the special colours from -1 downwards: -4 is entry 3, and -5 already
    // lies beyond the four.
    EXPECT_EQ(laycolor(-4), 13);
    EXPECT_EQ(laycolor(-5), 0);
    EXPECT_EQ(laycolor(100), 0);
    // A negative table entry is looked up as colour 0.
    coltbstd[7] = -2;
    EXPECT_EQ(laycolor(7), 0);
    snprintf(voglibpath, sizeof voglibpath, "%svog.dat", pd.path().c_str());
    // 99 is a marker that the load has to replace.
    coltbstd[0] = 99;
    ASSERT_EQ(loadcoltab("standard"), 0);
    EXPECT_NE(coltbstd[0], 99);
    EXPECT_EQ(loadcoltab("nosuch"), -1);
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
}

// Tables of the layout editor's data file read into the router's smaller
// tables: colours outside -16..15 are 0, a ten-entry special record (the
// older form that the editor widens) stays inside the four special
// entries, and damaged records fail with their status, keeping what was
// read before, without a crash (the sanitiser build watches the writes).
TEST_F(PwDialogs, DamagedColourTablesFailWithTheirStatus)
{
    snprintf(voglibpath, sizeof voglibpath, "%s", pd.file("cols.dat").c_str());
    auto write = [](const char *name, std::initializer_list<int> vals) {
        ddb_handle h = f_open(voglibpath, 1);
        ASSERT_GE(h, 0);
        ASSERT_EQ(f_storestart(h, DDB_CL_COLLAY, name, 1), 0);
        for (int v : vals)
            ASSERT_EQ(f_storeint(h, v), 0);
        ASSERT_EQ(f_end(h), 0);
        ASSERT_EQ(f_close(h), 0);
    };
    // Code 1 brings three colours: 99 and -40 lie outside the range and become 0, -3 stays. Code 2
    // brings ten special colours, of which the first four are kept.
    write("range", {1, 3, 99, -40, -3, 2, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 1, 2, 5, 6, 0});
    coltbstd[3] = 7;
    ASSERT_EQ(loadcoltab("range"), 0) << d_errstat;
    EXPECT_EQ(coltbstd[0], 0);
    EXPECT_EQ(coltbstd[1], 0);
    EXPECT_EQ(coltbstd[2], -3);
    EXPECT_EQ(coltbstd[3], 7) << "not in the record";
    for (int i = 0; i < PW_NSPCCOL; i++)
        EXPECT_EQ(coltbspc[i], i + 1);

    // The cases begin with 1, 1, 9, which stores 9 in entry 0 before the damage is met. In the
    // last one the two counts multiply to 4295032832, more than 32 bits hold, and the load must
    // still end with the end-of-data status.
    const struct {
        const char *name;
        std::initializer_list<int> vals;
        int status;
    } cases[] = {
        {"badcode", {1, 1, 9, 5, 3}, DDB_EDAMAGED},
        {"negcount", {1, 1, 9, 2, -1}, DDB_EDAMAGED},
        {"negsides", {1, 1, 9, 3, 1, -2}, DDB_EDAMAGED},
        {"short", {1, 1, 9, 2, 5, 1, 2}, DDB_EEND},
        {"noend", {1, 1, 9}, DDB_EEND},
        {"hugecount", {1, 1, 9, 3, 65536, 65537, 4}, DDB_EEND},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.vals);
        // Differs from the 9 in the records, so the check below proves that the entry was really
        // read.
        coltbstd[0] = 4;
        EXPECT_EQ(loadcoltab(c.name), -1);
        EXPECT_EQ(d_errstat, c.status);
        EXPECT_EQ(coltbstd[0], 9) << "entries read before stay";
    }
}

// The colour bar across the work area: a first-button click on a field
// takes its colour, a click beside the bar is no pick, another button
// changes nothing; without a job the work area is cleared afterwards.
TEST_F(PwDialogs, ColourPickFromTheBar)
{
    // The centre of a colour's field: the bar covers 5 to 95 percent of the width in 16 fields.
    // Colour 9 lies at 0.05 + 0.9 * 9.5 / 16, about 58 percent across.
    auto field = [](int c) {
        double lx = hg_wlx + 0.05 * (hg_wux - hg_wlx), ux = hg_wlx + 0.95 * (hg_wux - hg_wlx);
        double y = hg_wly + 0.775 * (hg_wuy - hg_wly);
        return std::make_pair(lx + (c + 0.5) * (ux - lx) / 16, y);
    };
    auto click = [](double x, double y, int code) {
        hg_storeiactitem(HG_IACTPOINT, 1, x, y, nullptr, 0, 0, code);
    };
    coltbstd[2] = 4;
    // The answer counts layers from 1, so 3 changes entry 2; letters select the special colours.
    text("3");
    click(field(9).first, field(9).second, 16);
    EXPECT_EQ(esetcolor(), 0);
    EXPECT_EQ(coltbstd[2], 9);
    text("F");
    click(field(15).first, field(15).second, 16);
    EXPECT_EQ(esetcolor(), 0);
    EXPECT_EQ(coltbspc[3], 15);
    text("u");
    click(field(0).first, hg_wly + 0.1 * (hg_wuy - hg_wly), 16);
    EXPECT_EQ(esetcolor(), -1);
    EXPECT_STREQ(dialtext, "Kein Pick Element gefunden!");
    EXPECT_EQ(coltbspc[1], 1);
    hg_clrdialog();
    text("3");
    click(field(2).first, field(2).second, 64);
    EXPECT_EQ(esetcolor(), 0);
    EXPECT_EQ(coltbstd[2], 9);
    // Refused before a pick is asked for, so no click is queued.
    text("101");
    EXPECT_EQ(esetcolor(), -1);
}

TEST_F(PwDialogs, PassTableEditorStoresEntriesAndTheRunTakesThem)
{
    // Entry 0 becomes an IP pass with 4 and 2, entry 1 an Optim. pass with 3 rounds. The line
    // after the last entry leaves the editor.
    choose(0);
    text("i");
    text("4");
    text("2");
    choose(1);
    text("o");
    text("3");
    choose(PW_NPASS);       // "Keine &Aenderung"
    rpasssetup();
    EXPECT_EQ(rpassb[0].type, 2);
    EXPECT_EQ(rpassb[0].par1, 4);
    EXPECT_EQ(rpassb[0].par2, 2);
    EXPECT_EQ(rpassb[1].type, 6);
    EXPECT_EQ(rpassb[1].par1, 3);
    EXPECT_EQ(rpassb[2].type, -1);
    EXPECT_STREQ(hg_getmenutext(PW_PASSMENU, 0), " 1 : IP(4,2)");
    EXPECT_STREQ(hg_getmenutext(PW_PASSMENU, 1), " 2 : Optim.(3)");
    EXPECT_STREQ(hg_getmenutext(PW_PASSMENU, 2), " 3 : ---");
    // A dash empties an entry; a bad number leaves it as it was.
    choose(1);
    text("-");
    choose(0);
    text("s");
    // 1000 is refused, and the type chosen just before it must not be stored either, so entry 0
    // stays IP.
    text("1000");
    choose(PW_NPASS);
    rpasssetup();
    EXPECT_EQ(rpassb[1].type, -1);
    EXPECT_EQ(rpassb[0].type, 2);
}

TEST_F(PwDialogs, LayerAssignmentRenumbersTheRoutingLayers)
{
    ASSERT_EQ(bsiglayers, 2);
    // Layer 3 gets h and layer 1 gets a, which show up below as dir 1 and 3 at indexes 2 and 0.
    // The empty answer ends the dialog.
    text("3");
    text("h");
    text("1");
    text("a");
    text("");
    rsiglayassign();
    EXPECT_EQ(bsiglayers, 3);
    EXPECT_EQ(trutlay(2), 2);
    EXPECT_EQ(latab[0].dir, 3);
    EXPECT_EQ(latab[2].dir, 1);
    // Taking one away leaves too few: the table goes back to two layers.
    text("1");
    text("-");
    text("2");
    text("-");
    text("");
    rsiglayassign();
    EXPECT_STREQ(dialtext, "Es sind zu wenige Signallagen definiert!");
    EXPECT_EQ(bsiglayers, 2);
    // With a job loaded a layer may not stop being a routing layer (the
    // dialog ends; the redraw of the pretended job fails afterwards).
    loaddone = 1;
    text("1");
    text("-");
    rsiglayassign();
    EXPECT_GE(latab[0].pos, 0);
    EXPECT_EQ(bsiglayers, 2);
    // Undoes the pretended load, since no kernel job stands behind it.
    loaddone = 0;
}

} // namespace
