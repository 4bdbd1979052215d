// The CAM processor on the memory raster: the dispatcher's results and
// nesting, the mode and value dialogs with their ranges, the plot file
// name check, the aperture table commands with the table editor driven by
// typed answers, the layer selection and the plot layer table with pens.
#include "cam/camx/tests/camxfix.h"

#include <string.h>
#include <sys/stat.h>

#include "base/fileacc.h"
#include "cam/camrun.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogwait.h"
#include "testsupport/progtest.h"

namespace {

using namespace camx;
using CamDialog = CamHeadless;

bool exists(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

TEST_F(CamDialog, DispatcherGivesItsResultsWithoutMessages)
{
    const struct {
        int code, ulflag, result;
    } cases[] = {
        {600, 1, CAM_NOFCT},   // the end is not for a User Language program
        {609, 0, -1},   {4711, 1, -1}, {8999, 0, -1},
        {9000, 0, 0},   {9001, 1, 0},
        {110, 0, CAM_NOFCT}, {313, 1, CAM_NOFCT}, {407, 0, CAM_NOFCT}, {513, 0, CAM_NOFCT},
        {9005, 0, CAM_NOFCT},
    };
    for (const auto &c : cases) {
        hg_clrdialog();
        EXPECT_EQ(runmenufct(c.code, c.ulflag), c.result) << c.code;
        EXPECT_STREQ(dialtext, "") << c.code;
    }
    // Codes 0..5 show pull-downs 1..6.
    EXPECT_EQ(runmenufct(2, 0), 0);
    EXPECT_EQ(selsubmenu, 3);
    // While a menu function runs only display codes at depth 1.
    menufctactive = 1;
    EXPECT_EQ(runmenufct(300, 1), -1);
    EXPECT_EQ(runmenufct(100, 1), 0);
    menufctactive = 2;
    EXPECT_EQ(runmenufct(100, 1), -1);
    menufctactive = 0;
    // Every output refuses without an element, before any question.
    for (int code : {205, 206, 207, 312, 403, 404, 405, 406, 510}) {
        hg_clrdialog();
        EXPECT_EQ(runmenufct(code, 0), 0) << code;
        EXPECT_STREQ(dialtext, "Befehl fuer dieses Element nicht erlaubt!") << code;
    }
}

TEST_F(CamDialog, ModePopupsStoreChoicesInRangeOnly)
{
    const struct {
        int (*fn)();
        int *var;
        int line, want;
    } cases[] = {
        {ealllaymode, &pltalllaymode, 0, 0}, {ealllaymode, &pltalllaymode, 2, 0},
        {ebordermode, &pltbordermode, 0, 0}, {ebordermode, &pltbordermode, 1, 1},
        {emirrormode, &pltmirrormode, 5, 5}, {emirrormode, &pltmirrormode, 6, 5},
        {erotatemode, &pltrotatemode, 1, 1}, {ehpfill, &hpfillmode, 0, 0},
        {epltmarkmode, &pltmrklaymode, 0, 0}, {ecoordunit, &cddispmode, 1, 1},
        {egbsetmulfillmode, &gbmultifill, 2, 2}, {egbsetmulfillmode, &gbmultifill, 3, 2},
        {egbsetarcmode, &gbarcmode, 1, 1}, {egbsetextmode, &gbextmode, 2, 2},
        {egbsetextmode, &gbextmode, VF_CANCEL, 2},
    };
    for (const auto &c : cases) {
        choose(c.line);
        c.fn();
        EXPECT_EQ(*c.var, c.want) << c.line;
    }
    // The Gerber format: the choice split into unit and optimisation.
    const struct {
        int line, unit, opt;
    } fmts[] = {{3, 1, 1}, {0, 0, 0}, {2, 0, 1}, {1, 1, 0}, {4, 1, 0}};
    for (const auto &f : fmts) {
        choose(f.line);
        egbsetfilefmt();
        EXPECT_EQ(gbunitmode, f.unit) << f.line;
        EXPECT_EQ(gboptmode, f.opt) << f.line;
    }
}

TEST_F(CamDialog, ValueDialogsKeepTheOldValueOutsideTheirRange)
{
    const struct {
        int (*fn)();
        double *var;
        const char *answer;
        double want_mm;
    } cases[] = {
        {eplotacc, &pltaccuracy, "5", 5},        {eplotacc, &pltaccuracy, "10.5", 5},
        {eplotacc, &pltaccuracy, "0", 0},        {epowbordwidth, &pltpowbordwd, "15", 15},
        {epowbordwidth, &pltpowbordwd, "21", 15}, {epowisolwidth, &pltpowplanewd, "11", 0.3},
        {ehppenwidth, &hpcurpenwidth, "0.005", 0.3}, {ehppenwidth, &hpcurpenwidth, "0.01", 0.01},
        {egbsetstdline, &gbstdlinewd, "0.2", 0.2}, {edrillacc, &drillaccuracy, "10", 10},
        {epowhtdist, &pltpowhtmdist, "1", 1},    {epowisdist, &pltpowismdist, "2", 2},
        {epowhtrange, &pltpowhtrange, "3", 3},   {epowisrange, &pltpowisrange, "4", 4},
    };
    for (const auto &c : cases) {
        text(c.answer);
        c.fn();
        EXPECT_NEAR(*c.var, c.want_mm * CAM_MM, 1e-9) << c.answer;
    }
    // Scale: digits and at most one point, 0.1 .. 100.
    const struct {
        const char *answer;
        double want;
    } scales[] = {{"2.5", 2.5}, {"2.5.1", 2.5}, {"200", 2.5}, {"0.1", 0.1}, {"-1", 0.1}};
    for (const auto &s : scales) {
        text(s.answer);
        ehpscale();
        EXPECT_DOUBLE_EQ(hpcurscaling, s.want) << s.answer;
    }
    // Speed: "S" is the plotter's own, a bad answer asks again.
    text("12");
    ehpspeed();
    EXPECT_DOUBLE_EQ(hpcurspeed, 12);
    text("x");
    text("120");
    text("s");
    ehpspeed();
    EXPECT_DOUBLE_EQ(hpcurspeed, -1);
}

TEST_F(CamDialog, PlotNamesOfDesignFilesAreRefusedBeforeAFileExists)
{
    loadboard();
    std::string bad = pd.file("plot.ddb");
    // Gerber: layer menu line of signal layer 1 ("Andere Signallage", "1").
    choose(laymlcnt + 2);
    text("1");
    text(bad.c_str());
    EXPECT_NE(egbrunplot(), 0);
    EXPECT_FALSE(exists(bad));
    EXPECT_NE(chkplotfname("a.ddb"), 0);
    EXPECT_EQ(chkplotfname("a.gbr"), 0);
    strcpy(hpcurfilename, bad.c_str());
    choose(laymlcnt + 4);   // all layers
    EXPECT_NE(epsrunout(), 0);
    EXPECT_FALSE(exists(bad));
}

// ---- Apertures ------------------------------------------------------------------------

TEST_F(CamDialog, TableEditorPagesEditsAndValidatesRows)
{
    int cols = hg_twcols / 37, rows = hg_twrows - 3;
    ASSERT_GT(cols * rows, 0);
    int pages = (cols * rows + 199) / (cols * rows);
    // "+" beyond the last page asks again on the same page; "-" goes back.
    for (int i = 0; i < pages + 1; i++)
        text("+");
    text("");
    egbsetmasks();
    EXPECT_EQ(gbedpage, pages - 1);
    // Row 5: round 1.6 mm, flash only, D12.
    for (const char *a : {"5", "r", "1.6", "f", "12", ""})
        text(a);
    egbsetmasks();
    EXPECT_EQ(gbmtab[4].dcode, 12);
    EXPECT_EQ(gbmtab[4].shape, GBM_ROUND);
    EXPECT_EQ(gbmtab[4].mode, GBM_FLASH);
    EXPECT_NEAR(gbmtab[4].sizex, 1.6 * CAM_MM, 1e-9);
    EXPECT_NEAR(gbmtab[4].sizey, 1.6 * CAM_MM, 1e-9);
    // Row 6: a rectangle whose D-code is taken, then a free one; row 200
    // (the last page) is shown before it is edited.
    for (const char *a : {"6", "a", "1", "2", "", "12", "5", "13", "200", "s", "", "999", ""})
        text(a);
    egbsetmasks();
    EXPECT_EQ(gbmtab[5].dcode, 13);
    EXPECT_EQ(gbmtab[5].shape, GBM_RECT);
    EXPECT_NEAR(gbmtab[5].sizey, 2 * CAM_MM, 1e-9);
    EXPECT_EQ(gbmtab[199].dcode, 999);
    EXPECT_EQ(gbmtab[199].shape, GBM_SPECIAL);
    EXPECT_EQ(gbedpage, 199 / (cols * rows));
    // Freeing a row; a size over 50 mm makes the row special.
    for (const char *a : {"5", "-", "7", "q", "60", "", "20", ""})
        text(a);
    egbsetmasks();
    EXPECT_EQ(gbmtab[4].dcode, -1);
    EXPECT_EQ(gbmtab[6].dcode, 20);
    EXPECT_EQ(gbmtab[6].shape, GBM_SPECIAL);
    EXPECT_EQ(gbmtab[6].sizex, 0);
}

TEST(CamDialogSmall, TableEditorNeedsRoomForOnePage)
{
    struct Small : CamHeadless {
        void TestBody() override {}
    } t;
    t.rasterw = 200;
    t.rasterh = 300;
    t.start();
    hg_clrdialog();
    EXPECT_EQ(egbsetmasks(), -1);
    EXPECT_STREQ(dialtext, "Window zu klein!");
    t.TearDown();
}

TEST_F(CamDialog, TablesAreStoredListedDeletedOnlyWhenConfirmedAndWrittenAsAList)
{
    gbmtab[0] = {0.3 * CAM_MM, 0.3 * CAM_MM, 0, 0, 10, GBM_ROUND, GBM_ALL};
    gbmtab[1] = {1.5 * CAM_MM, 0.8 * CAM_MM, 0, 0, 11, GBM_RECT, GBM_FLASH};
    gbmtab[2] = {2.0 * CAM_MM, 2.0 * CAM_MM, 0, 0, 12, GBM_THERMAL, GBM_LINE};
    text("mytab");
    EXPECT_EQ(egbstoremasks(), 0);
    EXPECT_STREQ(dialtext, "Gerber Blendentabelle gespeichert.");
    // The directory lists both tables, with its end mark.
    gr_reclog(1);
    key(' ');
    EXPECT_EQ(egbmaskdir(), 0);
    std::string log = gr_reclog(0);
    EXPECT_NE(log.find("Vorhandene Blendentabellen :"), std::string::npos);
    EXPECT_NE(log.find(" : mytab"), std::string::npos) << log;
    EXPECT_NE(log.find(" : standard"), std::string::npos) << log;
    EXPECT_NE(log.find(" - Ende -"), std::string::npos);
    // A refused confirmation keeps the table, a given one deletes it.
    text("mytab");
    text("n");
    EXPECT_EQ(egbdelmasks(), 0);
    initgbmasktab();
    text("mytab");
    EXPECT_EQ(egbloadmasks(0, nullptr), 0);
    EXPECT_EQ(gbmtab[1].dcode, 11);
    text("mytab");
    text("j");
    EXPECT_EQ(egbdelmasks(), 0);
    EXPECT_STREQ(dialtext, "Gerber Blendentabelle geloescht.");
    EXPECT_NE(egbloadmasks(1, "mytab"), 0);
    // The listing file.
    std::string out = pd.file("apt.lst");
    text(out.c_str());
    EXPECT_EQ(egboutmasks(), 0);
    EXPECT_STREQ(dialtext, "Gerber Tabellendatei geschrieben.");
    std::string want = "/* Index D-Code Typ Dimension(en)(mm) Modus */\n\n"
                       "  1 D  10 R  0.300 A\n"
                       "  2 D  11 A  1.500  0.800 F\n"
                       "  3 D  12 T  2.000 L\n";
    for (int i = 4; i <= 200; i++) {
        char l[40];
        snprintf(l, sizeof l, "%3d -     - -      -\n", i);
        want += l;
    }
    want += "\n";
    EXPECT_EQ(ultest::readfile(out), want);
}

TEST_F(CamDialog, TheBuildsDataFileHoldsTheFreeStandardTable)
{
    gbmtab[3].dcode = 17;
    ASSERT_EQ(gbloadmasks((std::string(KVB_BIN_DIR) + "/cam.dat").c_str(), "standard"), 0);
    for (int i = 0; i < GBM_ROWS; i++) {
        EXPECT_EQ(gbmtab[i].dcode, -1) << i;
        EXPECT_EQ(gbmtab[i].shape, GBM_SPECIAL) << i;
    }
    EXPECT_STREQ(gbmasktabname, "standard");
}

// ---- Layers -------------------------------------------------------------------------

TEST_F(CamDialog, LayerMenuGivesTheCodesOfItsLines)
{
    const struct {
        int line;
        std::vector<const char *> answers;
        int code;
    } cases[] = {
        {0, {}, 768}, {1, {}, 769}, {2, {"x", "101", "7"}, 6}, {2, {"a"}, -1}, {2, {"b"}, -5},
        {2, {"M"}, -6}, {3, {"13", "3"}, 770}, {4, {}, -1}, {5, {}, -6}, {7, {}, -2},
    };
    for (const auto &c : cases) {
        choose(laymlcnt + c.line);
        for (const char *a : c.answers)
            text(a);
        int code = 12345;
        EXPECT_EQ(askpltlayer(&code, 0), 0) << c.line;
        EXPECT_EQ(code, c.code) << c.line;
    }
    int code = 12345;
    choose(laymlcnt + 9);
    EXPECT_EQ(askpltlayer(&code, 0), -1);
    choose(laymlcnt + 2);
    text("");
    EXPECT_EQ(askpltlayer(&code, 0), -1);
    EXPECT_EQ(code, 12345);
}

TEST_F(CamDialog, LayerTableTogglesKeepPensAndTheColoursFillIt)
{
    // Without pens: a choice toggles, keeping the code in the complement.
    choose(laymlcnt + 8);
    for (const char *a : {"1", "2", "2", ""})
        text(a);
    int code;
    ASSERT_EQ(askpltlayer(&code, 0), 0);
    EXPECT_EQ(code, PLT_LAYTAB);
    EXPECT_EQ(getplotlaytab(0), 1);
    EXPECT_EQ(getplotlaytab(1), -2);
    // With pens: stored, an empty answer disables and keeps the pen.
    for (const char *a : {"1", "3", "p1", "3", "a", "7", "a", "", ""})
        text(a);
    editplotlaytab(1);
    EXPECT_EQ(getplotlaytab(0), 3);
    EXPECT_EQ(getplotlaytab(768), 3);
    EXPECT_EQ(getplotlaytab(-1), -8);
    text("a");
    text("");
    editplotlaytab(0);
    EXPECT_EQ(getplotlaytab(-1), 7);
    // From the colours: colour c gives ((c + 15) mod 8) + 1, 0 not plotted.
    text("cs");
    text("");
    editplotlaytab(0);
    EXPECT_EQ(getplotlaytab(0), (coltbstd[0] + 15) % 8 + 1);
    EXPECT_EQ(getplotlaytab(50), -1);
}

TEST_F(CamDialog, HpglWithPensOneAndThreeFromTheLayerTablePlotsTwoPasses)
{
    loadboard();
    initplotlaytab();
    setplotlaytab(0, 1);
    setplotlaytab(1, 3);
    setplotlaytab(2, -3);   // pen 2 kept, not plotted
    std::string out = pd.file("two.plt");
    strcpy(hpcurfilename, out.c_str());
    choose(laymlcnt + 8);
    text("");
    EXPECT_EQ(ehprunplot(), 0) << dialtext;
    std::string s = ultest::readfile(out);
    EXPECT_NE(s.find("SP1;"), std::string::npos);
    EXPECT_NE(s.find("SP3;"), std::string::npos);
    EXPECT_EQ(s.find("SP2;"), std::string::npos);
    // The same as the plot entry point gives.
    std::string ref = pd.file("ref.plt");
    ASSERT_EQ(cam_plothpgl(ref.c_str(), PLT_LAYTAB, 1), 0);
    EXPECT_EQ(s, ultest::readfile(ref));
}

TEST_F(CamDialog, ColourTablesOfTenSpecialEntriesLoadWidened)
{
    ddb_handle h = f_open(voglibpath, 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_storestart(h, VF_COLCLASS, "old", 1), 0);
    const int spc[10] = {7, 9, 0, 13, 0, 0, 1, 15, 8, 8};
    ASSERT_EQ(f_storeint(h, 2), 0);
    ASSERT_EQ(f_storeint(h, 10), 0);
    for (int v : spc)
        ASSERT_EQ(f_storeint(h, v), 0);
    ASSERT_EQ(f_storeint(h, 0), 0);
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_close(h), 0);
    ASSERT_EQ(loadcoltab("old"), 0);
    EXPECT_EQ(coltbspc[5], 7);     // inner layers: the all-layers colour
    EXPECT_EQ(coltbspc[6], 0);
    EXPECT_EQ(coltbspc[10], 8);
    EXPECT_STREQ(coltabname, "old");
}

} // namespace

namespace {

TEST_F(CamDialog, OriginTakesAPointAndRefusesWithoutElement)
{
    hg_clrdialog();
    EXPECT_EQ(camx::esetorigin(), -1);
    EXPECT_STREQ(dialtext, "Befehl fuer dieses Element nicht erlaubt!");
    loadboard();
    EXPECT_DOUBLE_EQ(pltxorg, cp.wslx);
    EXPECT_DOUBLE_EQ(pltyorg, cp.wsly);
    hg_storeiactitem(HG_IACTPOINT, 1, 480, 960, nullptr, 0, 0, 16);   // left button
    EXPECT_EQ(camx::esetorigin(), 0);
    EXPECT_DOUBLE_EQ(pltxorg, 480);
    EXPECT_DOUBLE_EQ(pltyorg, 960);
    // A rotation leaves an origin away from the corners where it is.
    choose(1);
    camx::erotatemode();
    EXPECT_DOUBLE_EQ(pltxorg, 480);
}

} // namespace
