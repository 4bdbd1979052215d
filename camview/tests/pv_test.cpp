// The CAM view program headless: command line, dispatcher, option menus and
// format settings with the written files, the view, point input snapping,
// the redraw and its messages, the report, the aperture table editor and
// the User Language binding.
#include "camview/tests/pvfix.h"

#include <math.h>
#include <unistd.h>

#include "base/fileacc.h"
#include "cam/camaper.h"
#include "camview/cvwrite.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/voguser.h"
#include "testsupport/progtest.h"

namespace {

using namespace plotsee;

const char *const GB20 = "%FSLAX23Y23*%\n%ADD10C,0.010*%\n%ADD11R,0.020X0.040*%\n";

TEST(PvCmdLine, WrongCallsPrintTheMessageAndEndWithAnError)
{
    ScratchProgDir pd;
    for (const char *args : {"", "'*rungb*'", "'*runcam*' .", "'*runvog*' .", "'*rungb*' . a b"}) {
        ProgRun r = runprogram(pd.dir.path, PLOTSEE_PROGRAM, args);
        EXPECT_EQ(r.out, "Ungueltiger Aufruf!\n") << args;
        EXPECT_EQ(r.status, 255) << args;
    }
}

using PvDispatch = PvHeadless;

TEST_F(PvDispatch, CodesWithoutFunctionAndTheEndFromAProgramAreUnknown)
{
    EXPECT_EQ(runmenufct(299, 0), PV_UNKNOWN);
    EXPECT_EQ(runmenufct(406, 0), PV_UNKNOWN);
    EXPECT_EQ(runmenufct(PV_CODEEND, 1), PV_UNKNOWN);
    // Pull-down choice and nothing-codes.
    EXPECT_EQ(runmenufct(2, 0), 0);
    EXPECT_EQ(selsubmenu, 3);
    EXPECT_EQ(runmenufct(9000, 0), 0);
    text("j");
    EXPECT_EQ(runmenufct(PV_CODEEND, 0), 1);
}

TEST_F(PvDispatch, CancelledOptionMenusKeepTheirValue)
{
    struct {
        int code;
        int *value;
    } opts[] = {{304, &cddispmode}, {305, &camview::gbcircmode}, {306, &camview::inpmirrmode},
                {308, &camview::gbextmode}, {309, &camview::gboptmode}};
    for (auto &o : opts) {
        *o.value = 1;
        choose(9000);
        EXPECT_EQ(runmenufct(o.code, 0), 0);
        EXPECT_EQ(*o.value, 1) << o.code;
        choose(0);
        EXPECT_EQ(runmenufct(o.code, 0), 0);
        EXPECT_EQ(*o.value, 0) << o.code;
    }
    camview::gbunitmode = 0;
    choose(9000);
    runmenufct(302, 0);
    EXPECT_EQ(camview::gbunitmode, 0);
}

TEST_F(PvDispatch, Format24WithLeadingZerosReadsGerberAndExcellonPaddedToSixDigits)
{
    choose(1);   // Gerber 2.4
    ASSERT_EQ(runmenufct(302, 0), 0);
    choose(1);   // leading zeros
    ASSERT_EQ(runmenufct(307, 0), 0);
    EXPECT_EQ(camview::gbpadzeros, 6);
    EXPECT_EQ(camview::excpadzeros, 6);
    EXPECT_DOUBLE_EQ(camview::excoutconv, camview::gboutconv);
    // 0.1 inch in format 2.4 with leading zeros: "001" padded to 6 digits.
    ASSERT_EQ(cv_readtext("%ADD10C,0.0100*%\nD10*\nX001Y001D02*\nX002Y001D01*\nM02*\n"), 0)
        << camview::cv_msg;
    EXPECT_FLOAT_EQ(camview::aper[10]->lines[0][0].x, 96.0f);
    // Excellon in the same form: "002" is 0.2 inch.
    ASSERT_EQ(camview::readdrl(cv_put("in.drl", "M48\nT1C0.0100\n%\nT1\nX002Y001\nM30\n").c_str(), 0,
                               camview::DRF_EXCELLON),
              0)
        << camview::cv_msg;
    ASSERT_EQ(camview::dtabn, 1);
    EXPECT_FLOAT_EQ(camview::dtabl[0].holes[0].x, 192.0f);
    EXPECT_FLOAT_EQ(camview::dtabl[0].holes[0].y, 96.0f);
    // Back to 2.3: the padding follows the format.
    choose(0);
    runmenufct(302, 0);
    EXPECT_EQ(camview::gbpadzeros, 5);
}

// Every line of the layer menu gives its layer to the data set, the
// documentary layer through its two menus; "&Abbruch" loads nothing.
TEST_F(PvDispatch, GerberLoadTakesTheLayerOfEveryLayerMenuLine)
{
    std::string gb = cv_put("lay.gbr", std::string(GB20) + "X0Y0D02*\nX100Y0D01*\nM02*\n");
    const int n = laymlcnt;
    ASSERT_GT(n, 0);
    int doc = 0;
    while (doc < LS_NDOCLAY && !doclayname[doc][0])
        doc++;
    ASSERT_LT(doc, LS_NDOCLAY);
    const struct {
        std::vector<int> lines;   // the line layer's menu choices
        int code;
    } cases[] = {{{n - 1}, laymllnum[n - 1]}, {{n}, 768},      {{n + 1}, 769},
                 {{n + 4}, -1},              {{n + 5}, -6},    {{n + 6, 0, 2}, 1024 + 16 * doc + 2},
                 {{n + 7}, -2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        for (int l : c.lines)
            choose(l);
        choose(n + 7);
        text(gb.c_str());
        ASSERT_EQ(runmenufct(200, 0), 0);
        ASSERT_GT(camview::setn, 0);
        EXPECT_EQ(camview::setl[camview::setn - 1]->layer1, c.code);
        EXPECT_EQ(camview::setl[camview::setn - 1]->layer2, -2);
    }
    int sets = camview::setn;
    choose(n + 8);
    ASSERT_EQ(runmenufct(200, 0), 0);
    EXPECT_EQ(camview::setn, sets);
}

TEST_F(PvDispatch, ZoomOutTakesTheNextLowerStepAndStopsAt001)
{
    const double cases[][2] = {{0.7, 0.5}, {1.0, 0.5}, {0.01, 0.01}, {0.005, 0.005}, {25.0, 20.0}};
    for (const auto &c : cases) {
        curzoom = c[0];
        hg_defzoom(c[0]);
        ASSERT_EQ(runmenufct(103, 0), 0);
        EXPECT_DOUBLE_EQ(curzoom, c[1]) << c[0];
    }
}

TEST_F(PvDispatch, PointInputSnapsToTheInputGridOnlyUnlessReleased)
{
    double x, y;
    gridxback = gridyback = 10;
    point(50, -70);
    ASSERT_EQ(getpoint(0, 0, 0, 1, &x, &y), 0);
    EXPECT_DOUBLE_EQ(x, 48);
    EXPECT_DOUBLE_EQ(y, -48);
    griddis = 1;
    point(50, -70);
    ASSERT_EQ(getpoint(0, 0, 0, 1, &x, &y), 0);
    EXPECT_DOUBLE_EQ(x, 50);
    EXPECT_DOUBLE_EQ(y, -70);
}

TEST_F(PvDispatch, InpointJumpsAbsoluteAndRelativeWithPolarInput)
{
    double x, y;
    // Ended with the right button: menu 117, "&Sprung absolut" to (1 mm, 2 mm).
    hg_storeiactitem(HG_IACTPOINT, 1, 0, 0, nullptr, 0, 0, 32);
    choose(3);
    text("1");
    text("2");
    ASSERT_EQ(inpoint(0, 0, 0, &x, &y), 0);
    EXPECT_NEAR(x, VF_MMPERDSU, 1e-6);
    EXPECT_NEAR(y, 2 * VF_MMPERDSU, 1e-6);
    // The middle button, "Sprung relati&v" from (96, 0) in polar form: 1 mm
    // at 90 degrees.
    hg_storeiactitem(HG_IACTPOINT, 1, 0, 0, nullptr, 0, 0, 64);
    choose(2);
    text("@");
    text("1");
    text("90");
    ASSERT_EQ(inpoint(0, 96, 0, &x, &y), 0);
    EXPECT_NEAR(x, 96, 1e-6);
    EXPECT_NEAR(y, VF_MMPERDSU, 1e-6);
    // "&Abbruch".
    hg_storeiactitem(HG_IACTPOINT, 1, 0, 0, nullptr, 0, 0, 32);
    choose(4);
    EXPECT_EQ(inpoint(0, 0, 0, &x, &y), -1);
}

// ---- Redraw and report -------------------------------------------------------------

using PvDraw = PvHeadless;

TEST_F(PvDraw, RectangleApertureDrawsNothingAndSaysSo)
{
    ASSERT_EQ(cv_readtext(std::string(GB20) + "D11*\nX0Y0D02*\nX1000Y0D01*\nM02*\n"), 0)
        << camview::cv_msg;
    camview::aper[11]->linecol = 12;
    plotsee::eoverview();
    EXPECT_STREQ(pv_redrawmsg, "Undefinierte Blende verwendet!");
    EXPECT_EQ(inkof(12), 0);
    // A round aperture on the same path draws.
    ASSERT_EQ(cv_readtext(std::string(GB20) + "D10*\nX0Y0D02*\nX1000Y0D01*\nM02*\n"), 0);
    camview::aper[10]->linecol = 12;
    plotsee::updatescreen();
    EXPECT_GT(inkof(12), 0);
}

TEST_F(PvDraw, ThinAndWideTracesByTheWidthThreshold)
{
    // A 0.2 mm round trace at zoom 1: 7.6 dsu, below 1.5 mm: a thin line.
    ASSERT_EQ(cv_readtext("%FSLAX23Y23*%\n%ADD10C,0.00787*%\nD10*\nX0Y0D02*\nX2000Y0D01*\nM02*\n"), 0);
    camview::aper[10]->linecol = 12;
    pv_setwinmid(960, 0);
    pv_setzoom(0.1);
    long thin = inkof(12);
    EXPECT_GT(thin, 0);
    pv_setzoom(1.0);
    thin = inkof(12);
    // The same trace much wider is drawn as a filled stroke: more ink.
    camview::aper[10]->sizex = camview::aper[10]->sizey = 200;
    widedrawwidth = 1;
    plotsee::updatescreen();
    EXPECT_GT(inkof(12), thin * 3);
}

// The texts written through the device's text call.
std::vector<std::string> *textsout;
gr_device realdev;

void texts(void *c, unsigned long d, int x, int y, const char *t, int len)
{
    textsout->push_back(std::string(t, (size_t)len));
    realdev.imagetext(c, d, x, y, t, len);
}

TEST_F(PvDraw, ReportCountsFlashesLinesAndZeroLinesAndLeavesOutOriginOnlyCodes)
{
    ASSERT_EQ(cv_readtext(std::string(GB20) +
                          "%ADD12C,0.010*%\n"
                          "D10*\nX0Y0D02*\nX1000Y0D01*\nX1000Y1000D01*\nX3000Y0D02*\nX3000Y0D01*\n"
                          "X500Y500D03*\nX600Y500D03*\n"
                          "D12*\nX0Y0D02*\nX0Y0D01*\nM02*\n"),
              0)
        << camview::cv_msg;
    plotsee::updatescreen();
    EXPECT_EQ(camview::aper[10]->zerolines, 1);
    EXPECT_EQ(camview::aper[12]->originlines, 1);
    std::vector<std::string> out;
    textsout = &out;
    realdev = *gr_dev;
    gr_device spy = realdev;
    spy.imagetext = texts;
    gr_device *keep = gr_dev;
    gr_dev = &spy;
    dispreport();
    gr_dev = keep;
    auto has = [&](const std::string &t) {
        return std::find(out.begin(), out.end(), t) != out.end();
    };
    EXPECT_TRUE(has("D10  0.25 mm  0.25 mm rund :"));
    EXPECT_TRUE(has("    Geblitzt               : 2"));
    EXPECT_TRUE(has("    Linien                 : 2"));
    EXPECT_TRUE(has("    Linien mit Laenge null : 1"));
    for (const std::string &t : out)
        EXPECT_EQ(t.rfind("D12", 0), std::string::npos) << t;
}

// ---- Aperture table editor -----------------------------------------------------------

using PvAper = PvHeadless;

TEST_F(PvAper, EditorChangesARowAndTheRecordAndTheTableStoresUnchanged)
{
    text("3");       // row 3
    text("r");       // round
    text("0.5");     // 0.5 mm
    text("f");       // flash
    text("20");      // D20
    text("3");       // row 3 again: move it to D21
    text("");
    text("");
    text("");
    text("21");
    text("");        // end
    ASSERT_EQ(egbsetmasks(), 0);
    EXPECT_EQ(gbmtab[2].dcode, 21);
    EXPECT_EQ(gbmtab[2].shape, 1);
    EXPECT_EQ(gbmtab[2].mode, 1);
    EXPECT_NEAR(gbmtab[2].sizex, 0.5 * VF_MMPERDSU, 1e-6);
    EXPECT_EQ(camview::aper[21]->shape, 1);
    EXPECT_NEAR(camview::aper[21]->sizex, 0.5 * VF_MMPERDSU, 1e-6);
    EXPECT_EQ(camview::aper[20]->shape, 0);
    // Stored and loaded again: the same rows.
    aperture_entry before[GBM_ROWS];
    memcpy(before, gbmtab, sizeof before);
    std::string cam = cv_scratch("cam.dat");
    unlink(cam.c_str());
    ASSERT_EQ(camview::egbstoremasks(cam.c_str(), "edited"), 0) << camview::cv_msg;
    camview::initgbmasktab();
    ASSERT_EQ(camview::egbloadmasks(cam.c_str(), "edited"), 0) << camview::cv_msg;
    for (int i = 0; i < GBM_ROWS; i++) {
        EXPECT_EQ(gbmtab[i].dcode, before[i].dcode) << i;
        EXPECT_EQ(gbmtab[i].shape, before[i].shape) << i;
        EXPECT_NEAR(gbmtab[i].sizex, before[i].sizex, 1e-3) << i;
    }
    EXPECT_EQ(camview::aper[21]->shape, 1);
}

TEST_F(PvAper, EditorRedrawFollowsTheNewSize)
{
    ASSERT_EQ(cv_readtext("%FSLAX23Y23*%\nD20*\nX500Y500D03*\nM02*\n"), 0);
    camview::aper[20]->flashcol = 12;
    text("1");
    text("q");
    text("0.2");
    text("f");
    text("20");
    text("");
    ASSERT_EQ(egbsetmasks(), 0);
    long small = inkof(12);
    text("1");
    text("q");
    text("2");
    text("");
    text("");
    text("");
    ASSERT_EQ(egbsetmasks(), 0);
    EXPECT_GT(inkof(12), small * 10);
}

// ---- User Language -------------------------------------------------------------------

using PvUl = PvHeadless;

// A program that writes what it gets into file `out` of the program directory.
std::string writes(const std::string &out, const std::string &what)
{
    return "main()\n{\n    int fh;\n    fh = fopen(\"" + out + "\", 1);\n    fprintf(fh, \"%d\\n\", " + what +
           ");\n    fclose(fh);\n}\n";
}

TEST_F(PvUl, KeysEventsAndRefusals)
{
    pd.compile("cv_a", writes(pd.file("a.txt"), "kvb_loadelem(\"x.ddb\", \"y\", 100)"));
    pd.compile("cv_b", writes(pd.file("b.txt"), "lay_defusrunit()"));
    pd.compile("cv_load", writes(pd.file("l.txt"), "7"));
    // Element load is not available here.
    hg_clrdialog();
    EXPECT_EQ(eusercall(VF_ULKEY, 'a'), 0);
    EXPECT_EQ(ultest::readfile(pd.file("a.txt")), "-2\n");
    // A layout function: status 10 and its text.
    EXPECT_NE(eusercall(VF_ULKEY, 'b'), 0);
    EXPECT_NE(std::string(dialtext).find("System-Funktion in dieser Umgebung nicht verfuegbar"),
              std::string::npos)
        << dialtext;
    // A key without a program, and the load event when its program is
    // missing: nothing happens, nothing is said.
    hg_clrdialog();
    EXPECT_EQ(eusercall(VF_ULKEY, 'z'), -1);
    pvevent(VF_EVSAVE);
    EXPECT_STREQ(dialtext, "");
    // The load event program runs after data is read.
    pvevent(VF_EVLOAD);
    EXPECT_EQ(ultest::readfile(pd.file("l.txt")), "7\n");
}

// Every program of the corpus (tests/corpus/*.ul) runs as the start-up
// program "cv_st" with a small Gerber file loaded and writes its results
// into "out.txt", compared with its ".out".
TEST_F(PvUl, CorpusProgramsWriteTheirExpectedResults)
{
    std::string corpus = std::string(KVB_TEST_SOURCE_DIR) + "/corpus";
    std::vector<std::string> names = ultest::corpusnames(corpus);
    ASSERT_GE(names.size(), 3u);
    ASSERT_EQ(cv_readtext("%FSLAX23Y23*%\n%ADD10C,0.010*%\nD10*\nX0Y0D02*\nX1000Y0D01*\nM02*\n"), 0);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(pd.dir.path.c_str()), 0);
    for (const std::string &n : names) {
        SCOPED_TRACE(n);
        pd.compile("cv_st", ultest::readfile(corpus + "/" + n + ".ul"));
        unlink(pd.file("out.txt").c_str());
        hg_clrdialog();
        runulstartup();
        EXPECT_EQ(ultest::readfile(pd.file("out.txt")), ultest::readfile(corpus + "/" + n + ".out"))
            << dialtext;
    }
    EXPECT_EQ(chdir(here), 0);
}

TEST_F(PvUl, StartupProgramSeesTheWorkspaceAndDrivesTheDispatcher)
{
    ASSERT_EQ(cv_readtext("%FSLAX23Y23*%\n%ADD10C,0.010*%\nD10*\nX0Y0D02*\nX1000Y0D01*\nM02*\n"), 0);
    pd.compile("cv_st", "main()\n{\n    int fh;\n    fh = fopen(\"" + pd.file("st.txt") +
                            "\", 1);\n"
                            "    fprintf(fh, \"%.4f %.4f\\n\", kvb_planwsux(), kvb_planwslx());\n"
                            "    fprintf(fh, \"%d %d %d\\n\", kvb_callmenu(400), kvb_callmenu(299), "
                            "kvb_callmenu(103));\n"
                            "    fclose(fh);\n}\n");
    runulstartup();
    // 1 inch plus 5 mm, and -5 mm, in metres; the end and a code without
    // function are unknown to a program, zoom out runs.
    EXPECT_EQ(ultest::readfile(pd.file("st.txt")), "0.0304 -0.0050\n255 255 0\n");
}

} // namespace

namespace {

using PvConv = PvHeadless;

TEST_F(PvConv, LayoutConversionThroughTheMenuWritesTheLayout)
{
    ASSERT_EQ(cv_readtext("%FSLAX23Y23*%\n%ADD10C,0.010*%\n%ADD11C,0.060*%\nD10*\nX0Y0D02*\n"
                          "X1000Y0D01*\nD11*\nX0Y0D03*\nX1000Y0D03*\nM02*\n"),
              0);
    std::string file = cv_scratch("conv.ddb");
    unlink(file.c_str());
    // Cancelled mode: nothing written.
    choose(9000);
    EXPECT_EQ(runmenufct(207, 0), 0);
    EXPECT_NE(access(file.c_str(), F_OK), 0);
    // Connectivity mode, file and layout name typed.
    choose(1);
    text(file.c_str());
    text("board");
    EXPECT_EQ(runmenufct(207, 0), 0);
    EXPECT_STREQ(dialtext, "Es wurden keine Fehler festgestellt.");
    ddb_handle h = f_open(file.c_str(), 0);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_first(h, 100), 0);
    EXPECT_STREQ(f_curkey, "board");
    f_end(h);
    f_close(h);
    // Placement mode without a via D-code is refused with its reason.
    choose(0);
    EXPECT_EQ(runmenufct(207, 0), 0);
    EXPECT_STRNE(dialtext, "Es wurden keine Fehler festgestellt.");
}

} // namespace

namespace {

TEST_F(PvDraw, DrillHolesShowTheirClassLetter)
{
    // One large hole without a class and one with class A; the hole colour
    // is 15.
    std::string drl = "M48\nINCH,TZ\nT1C1.0000\n%\nT1\nX1000Y1000\nM30\n";
    ASSERT_EQ(camview::readdrl(cv_put("a.drl", drl).c_str(), 0, camview::DRF_EXCELLON), 0);
    pv_setwinmid(960, 960);
    pv_setzoom(4.0);
    long plain = inkof(15);
    ASSERT_GT(plain, 0);
    camview::efreegbmem();
    ASSERT_EQ(camview::readdrl(cv_put("b.drl", drl).c_str(), 1, camview::DRF_EXCELLON), 0);
    plotsee::updatescreen();
    EXPECT_GT(inkof(15), plain + 10);
}

} // namespace

namespace {

using PvView = PvHeadless;

// A board of one stroke and two pads, and a drill set of two holes.
const char *const VIEWGB = "%FSLAX23Y23*%\n%ADD10C,0.010*%\n%ADD11C,0.100*%\n"
                           "D10*\nX0Y0D02*\nX1000Y0D01*\nD11*\nX0Y0D03*\nX1000Y0D03*\nM02*\n";
const char *const VIEWDRL = "M48\nINCH\nT1C0.0320\n%\nT1\nX0000Y0000\nX10000Y0000\nM30\n";

// "Zoom &Fenster" shows the box of two corners in the middle, filling one
// side; "Zoom a&lt" goes back; "Fenster &Mitte" centres on a point.
TEST_F(PvView, ZoomWindowZoomBackAndCentreThroughTheMenu)
{
    ASSERT_EQ(cv_readtext(VIEWGB), 0) << camview::cv_msg;
    pv_defbounds();
    ASSERT_EQ(runmenufct(101, 0), 0);
    double z0 = curzoom, x0 = curwinx, y0 = curwiny;
    point(480, 0);
    point(960, 240);
    ASSERT_EQ(runmenufct(104, 0), 0);
    EXPECT_DOUBLE_EQ(curwinx, 720);
    EXPECT_DOUBLE_EQ(curwiny, 120);
    EXPECT_GT(curzoom, z0);
    EXPECT_LE(hg_wlx, 480);
    EXPECT_GE(hg_wux, 960);
    EXPECT_LE(hg_wly, 0);
    EXPECT_GE(hg_wuy, 240);
    double fill = fmax(480 / (hg_wux - hg_wlx), 240 / (hg_wuy - hg_wly));
    EXPECT_NEAR(fill, 0.95, 0.01);
    // A box without area is refused and changes nothing.
    double z1 = curzoom;
    point(480, 0);
    point(480, 240);
    EXPECT_EQ(runmenufct(104, 0), 0);
    EXPECT_DOUBLE_EQ(curzoom, z1);
    // Back to the view before the window.
    ASSERT_EQ(runmenufct(102, 0), 0);
    EXPECT_DOUBLE_EQ(curzoom, z0);
    EXPECT_DOUBLE_EQ(curwinx, x0);
    EXPECT_DOUBLE_EQ(curwiny, y0);
    // Centred on a point (on the input grid), the zoom kept.
    point(96, 48);
    ASSERT_EQ(runmenufct(105, 0), 0);
    EXPECT_DOUBLE_EQ(curwinx, 96);
    EXPECT_DOUBLE_EQ(curwiny, 48);
    EXPECT_DOUBLE_EQ(curzoom, z0);
    EXPECT_NEAR((hg_wlx + hg_wux) / 2, 96, 1e-6);
}

// "Z&eichenmodus": "&Randdarstellung" draws the pads filled and their
// outlines in the D-code's border colour; "&Flaechendarstellung" without.
TEST_F(PvView, OutlineModeAddsTheBorderColourOutlines)
{
    ASSERT_EQ(cv_readtext(VIEWGB), 0) << camview::cv_msg;
    pv_defbounds();
    ASSERT_EQ(runmenufct(101, 0), 0);
    camview::aper[11]->flashcol = 4;
    camview::aper[11]->bordercol = 12;
    camview::aper[10]->linecol = 2;
    plotsee::updatescreen();
    long filled = inkof(4);
    EXPECT_GT(filled, 0);
    EXPECT_EQ(inkof(12), 0);
    choose(1);
    ASSERT_EQ(runmenufct(110, 0), 0);
    EXPECT_EQ(borderline, 1);
    EXPECT_GT(inkof(12), 0);
    EXPECT_GT(inkof(4), filled / 2);
    // A cancelled choice keeps the mode; filled again.
    choose(9000);
    ASSERT_EQ(runmenufct(110, 0), 0);
    EXPECT_EQ(borderline, 1);
    choose(0);
    ASSERT_EQ(runmenufct(110, 0), 0);
    EXPECT_EQ(inkof(12), 0);
}

// "Farb&palette": the D-code's flash colour is the box picked in the
// palette; a pick beside the palette keeps it and says so.
TEST_F(PvView, PalettePickSetsTheColourOfTheChosenItem)
{
    ASSERT_EQ(cv_readtext(VIEWGB), 0) << camview::cv_msg;
    pv_defbounds();
    ASSERT_EQ(runmenufct(101, 0), 0);
    griddis = 1;
    double w = hg_wux - hg_wlx, h = hg_wuy - hg_wly, bw = w / 18;
    double py = hg_wly + h * 4.5 / 6;
    for (int k : {0, 5, 15}) {
        SCOPED_TRACE(k);
        text("11");
        text("f");
        point(hg_wlx + bw * (k + 1.5), py);
        ASSERT_EQ(runmenufct(107, 0), 0);
        EXPECT_EQ(camview::aper[11]->flashcol, k);
    }
    hg_clrdialog();
    text("11");
    text("l");
    int line = camview::aper[11]->linecol;
    point(hg_wlx + bw * 0.5, py);
    ASSERT_EQ(runmenufct(107, 0), 0);
    EXPECT_EQ(camview::aper[11]->linecol, line);
    EXPECT_STRNE(dialtext, "");
}

// "Bewegen &Datensatz": the drill set chosen by its number moves by the two
// points' distance; the Gerber set stays; an empty answer moves nothing.
TEST_F(PvView, SetMoveThroughTheMenuMovesOnlyTheChosenSet)
{
    ASSERT_EQ(cv_readtext(VIEWGB), 0) << camview::cv_msg;
    std::string drl = cv_put("view.drl", VIEWDRL);
    camview::gbunitmode = 1;
    ASSERT_EQ(camview::readdrl(drl.c_str(), 0, camview::DRF_EXCELLON), 0) << camview::cv_msg;
    pv_defbounds();
    ASSERT_EQ(camview::setn, 2);
    ASSERT_EQ(camview::dtabl[0].holen, 2);
    double hx = camview::dtabl[0].holes[1].x, fx = camview::aper[11]->flash[1].x;
    text("");
    ASSERT_EQ(runmenufct(209, 0), 0);
    EXPECT_DOUBLE_EQ(camview::dtabl[0].holes[1].x, hx);
    text("2");
    point(0, 0);
    point(96, 48);
    ASSERT_EQ(runmenufct(209, 0), 0);
    EXPECT_STREQ(dialtext, "Es wurden keine Fehler festgestellt.");
    EXPECT_DOUBLE_EQ(camview::dtabl[0].holes[1].x, hx + 96);
    EXPECT_DOUBLE_EQ(camview::dtabl[0].holes[1].y, 48);
    EXPECT_DOUBLE_EQ(camview::aper[11]->flash[1].x, fx);
    EXPECT_DOUBLE_EQ(camview::aper[11]->flash[1].y, 0);
}

} // namespace
