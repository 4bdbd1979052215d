// Drill readers and the tool table: Excellon tools, holes, milling paths and
// arcs, Sieb & Meier tape with its tool table file, and their errors.
#include <gtest/gtest.h>

#include <math.h>

#include <string>

#include "camview/tests/cvfix.h"

using namespace camview;

namespace {

// Runs the drill readers on small texts written to scratch files and checks the holes, milling
// paths and tool sizes they leave in the global tool table. Excellon text goes through the
// fixture's helper, while Sieb & Meier tape goes straight to readdrl once readsmtools has loaded
// its sizes. Results live in shared globals such as dtabl, drlsetn and cv_msg, so the fixture
// rebuilds the model before a test and frees it afterwards. Tests that loop over several texts
// reset the model and the tool table themselves.
class DrillRead : public ::testing::Test {
protected:
    void SetUp() override { cv_fresh(); }
    void TearDown() override { cv_freeall(); }
    int excellon(const std::string &text, int dclass = 0)
    {
        return readdrl(cv_put("in.drl", text).c_str(), dclass, DRF_EXCELLON);
    }
};

TEST_F(DrillRead, ToolDefinitionsAndConflicts)
{
    // Coordinates carry three decimals of an inch and the model has 960 units to the inch, so
    // X1000 lands at 960 and the tool size 0.8 becomes 768.
    ASSERT_EQ(excellon("M48\nINCH\nT1C0.8\n%\nT1\nX1000Y2000\n"), 0) << cv_msg;
    ASSERT_EQ(dtabn, 1);
    EXPECT_EQ(dtabl[0].number, 1);
    EXPECT_DOUBLE_EQ(dtabl[0].diameter, 0.8 * 960);
    ASSERT_EQ(dtabl[0].holen, 1);
    EXPECT_FLOAT_EQ(dtabl[0].holes[0].x, 960);
    // Repeating T1 with the same size is accepted; a different size for a known number fails the
    // read.
    EXPECT_EQ(excellon("T1C0.8\n"), 0);
    EXPECT_EQ(excellon("T1C0.9\n"), -1);
    EXPECT_STREQ(cv_msg, "Werkzeugdefinitionen inkonsistent!");
    // The refused read still counts as a data set, and the tool has a boundary entry for each of
    // the three.
    EXPECT_EQ(drlsetn, 3);
    EXPECT_EQ(dtabl[0].hsetbn, 3);
}

TEST_F(DrillRead, TwoXOnOneLineDrillTheFirst)
{
    // A second X on the line starts a new position, so the hole at X1000 has to be stored before
    // its coordinate is replaced.
    ASSERT_EQ(excellon("T1C0.8\nX1000Y0X2000\n", 3), 0) << cv_msg;
    ASSERT_EQ(dtabl[0].holen, 2);
    EXPECT_FLOAT_EQ(dtabl[0].holes[0].x, 960);
    EXPECT_FLOAT_EQ(dtabl[0].holes[1].x, 1920);
    EXPECT_EQ(dtabl[0].holes[1].dclass, 3);
}

TEST_F(DrillRead, MillingToolsAreComplemented)
{
    ASSERT_EQ(excellon("M48\nMETRIC\nT3\nCP,3,2.0\n%\nT3\nG00X0Y0\nG01X10000Y0\nG41\n"), 0)
        << cv_msg;
    ASSERT_EQ(dtabn, 1);
    // Milling tools are stored under the bitwise complement of their number, ~3 = -4, which keeps
    // them apart from a drill with number 3.
    EXPECT_EQ(dtabl[0].number, -4);
    EXPECT_NEAR(dtabl[0].diameter, 2 * CV_MM, 1e-9);
    ASSERT_EQ(dtabl[0].pathn, 1);
    EXPECT_EQ(dtabl[0].pathcnt[0], 2);
    // G41 comes after the last point and still marks the path that is already begun.
    EXPECT_EQ(dtabl[0].pathcomp[0], 41);
    EXPECT_NEAR(dtabl[0].paths[0][1].x, 100 * CV_MM, 1e-3);   // 1/100 mm units
}

TEST_F(DrillRead, DrillModeAfterAGerberFile)
{
    // The Gerber text ends with a linear draw in force. If that mode leaked into the drill reader,
    // X1000Y0 would become a path instead of a hole.
    ASSERT_EQ(cv_readtext("X0Y0D02*\nG01X100Y0D01*\n"), 0);
    ASSERT_EQ(excellon("T1C0.8\nX1000Y0\n"), 0);
    EXPECT_EQ(dtabl[0].holen, 1);
    EXPECT_EQ(dtabl[0].pathn, 0);
}

TEST_F(DrillRead, LeadingZerosPadToTheGerberFormat)
{
    gboutconv = 10000.0 / 960;
    gbunitmode = 1;
    exczeromode = 1;
    ASSERT_EQ(excellon("INCH,LZ\nT1C0.8\nX12Y-1\n"), 0) << cv_msg;
    // Six places are two before and four after the point. "12" is filled on the right to 120000,
    // which is 12 inches; the minus sign takes up no place, so "-1" becomes -100000.
    EXPECT_EQ(excpadzeros, 6);
    EXPECT_FLOAT_EQ(dtabl[0].holes[0].x, 120000 / gboutconv);
    EXPECT_FLOAT_EQ(dtabl[0].holes[0].y, -100000 / gboutconv);
}

TEST_F(DrillRead, ArcsAndRoutedCircles)
{
    // Metric: X and A in 1/100 mm. From (0, 0) to (200, 0) radius 100: a half
    // circle whose centre is the chord midpoint; a chord of no length adds nothing.
    ASSERT_EQ(excellon("METRIC\nT1\nCP,1,1.0\nT1\nG00X0Y0\nG03X200Y0A100\nG02X200Y0A100\n"
                       "G32X1000Y1000A50\n"),
              0)
        << cv_msg;
    const drill_tool &t = dtabl[0];
    ASSERT_EQ(t.pathn, 2);
    // Start, centre and end of the G03 arc; a stored G02 arc would have made the string longer.
    ASSERT_EQ(t.pathcnt[0], 3);
    EXPECT_NEAR(t.paths[0][1].x, 100 / DRCONVTAPE, 1e-3);
    EXPECT_NEAR(t.paths[0][1].y, 0, 1e-3);
    EXPECT_EQ(t.paths[0][1].kind, 1);
    // The routed circle is a path of its own. It starts one radius left of the centre, 1000 - 50 =
    // 950, and its five points hold two arcs.
    ASSERT_EQ(t.pathcnt[1], 5);
    EXPECT_EQ(t.paths[1][1].kind, 1);
    EXPECT_NEAR(t.paths[1][0].x, 950 / DRCONVTAPE, 1e-3);
}

TEST_F(DrillRead, Errors)
{
    // The tool table must still be empty here, because both this case and the Sieb & Meier case
    // below depend on missing tools.
    EXPECT_EQ(excellon("T5\nX100Y100\n"), -1);
    EXPECT_STREQ(cv_msg, "Bohrer 5 nicht in Werkzeugtabelle!");
    EXPECT_EQ(readdrl(cv_put("t.drl", "X1Y1\n").c_str(), 0, DRF_SIEBMEIER), -1);
    EXPECT_STREQ(cv_msg, "Werkzeugtabelle nicht geladen!");
    EXPECT_EQ(readdrl("/nonexistent/x.drl", 0, DRF_EXCELLON), -1);
    EXPECT_STREQ(cv_msg, "Eingabedatei nicht gefunden!");
    EXPECT_EQ(readdrl(cv_put("t.drl", "").c_str(), 0, 7), -1);
    // A number with too many digits costs a warning, not the whole read.
    EXPECT_EQ(excellon("T1C0.8\nX123456789012Y0\n"), 0);
    EXPECT_EQ(cv_warnn, 1);
}

// A tool definition takes its size wherever C stands on the line, after a
// feed rate and a spindle speed too; comment lines define nothing.
TEST_F(DrillRead, ToolSizeWhereverItStands)
{
    const char *texts[] = {
        "M48\nINCH,TZ\nT01F00S00C0.020\n%\nT01\nX3070Y2010\nM30\n",
        "%\nT1C0.020F200S100\nX3070Y2010\nM30\n",
        "M48\nT1S300F10C0.020\n%\nT1\nX3070Y2010\n",
        "; User : PC35:gn\n; Feed F100 C9\nM48\nINCH\nT1F00S00C0.020\n%\nT1\nX3070Y2010\n",
    };
    for (const char *t : texts) {
        SCOPED_TRACE(t);
        cv_fresh();
        // Without an empty table, T1 from the previous text would hide a definition that was not
        // read.
        freetooltab();
        ASSERT_EQ(excellon(t), 0) << cv_msg;
        EXPECT_STREQ(cv_msg, "Es wurden keine Fehler festgestellt.");
        ASSERT_EQ(dtabn, 1);
        EXPECT_EQ(dtabl[0].number, 1);
        EXPECT_DOUBLE_EQ(dtabl[0].diameter, 0.020 * 960);
        ASSERT_EQ(dtabl[0].holen, 1);
        EXPECT_NEAR(dtabl[0].holes[0].x, 3070 / gboutconv, 1e-3);
    }
}

// A digit format that the reader would scale wrong, and tools defined before
// the unit command in the other unit, are warnings, not a silent scale.
TEST_F(DrillRead, FormatsTheReaderDoesNotTakeWarn)
{
    // A null warning stands for a clean read. For a digit format the expected line is that of the
    // first coordinates, not of the format statement; for a late unit it is that of the unit
    // command.
    struct Case {
        const char *text;
        const char *warning;
    } cases[] = {
        {"M48\nMETRIC,TZ,000.000\nT1C0.8\n%\nT1\nX2550Y80000\n",
         "Zeile 6 : Zahlenformat 3.3 (mm) nicht unterstuetzt!"},
        {"; Format  : 3.3 / Absolute / MM / Leading\nM48\nMETRIC,TZ\nT03C0.8\n%\nT03\n"
         "G00X2550Y80000\n",
         "Zeile 7 : Zahlenformat 3.3 (mm)"},
        {";FILE_FORMAT=2:4\nM48\nINCH,LZ\nT1C0.012\n%\nT1\nX0152Y00455\n",
         "Zeile 7 : Zahlenformat 2.4 (Zoll)"},
        {"M48\nT01C.864\nT02C1.092\n%\nG90\nM71\nT01\nX40500Y6270\n",
         "Zeile 6 : Werkzeuge vor der Masseinheit definiert, Groessen in Zoll gelesen!"},
        {"M48\nMETRIC,TZ,000.00\nT1C0.8\n%\nT1\nX2550Y8000\n", nullptr},
        {"M48\nMETRIC,LZ,000.00\nT1C0.8\n%\nT1\nX02550Y08000\n", nullptr},
        {";FILE_FORMAT=2:3\nM48\nINCH,LZ\nT1C0.012\n%\nT1\nX0152Y00455\n", nullptr},
        {"M48\nT1C0.03\nINCH\n%\nT1\nX1000Y1000\n", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        cv_fresh();
        freetooltab();
        ASSERT_EQ(excellon(c.text), 0) << cv_msg;
        // rfind with position 0 matches at the start of the message alone, so the expected text
        // may be just its beginning.
        if (c.warning)
            EXPECT_EQ(std::string(cv_msg).rfind(c.warning, 0), 0u) << cv_msg;
        else
            EXPECT_STREQ(cv_msg, "Es wurden keine Fehler festgestellt.");
        EXPECT_EQ(cv_warnn, c.warning ? 1 : 0);
        EXPECT_GT(dtabn, 0);
    }
}

TEST_F(DrillRead, SiebMeierWithItsToolTable)
{
    // The sizes have to be loaded before the tape, which names tools by number but carries no
    // diameters. The heading and the blank lines must not become tools.
    ASSERT_EQ(readsmtools(cv_put("tools.txt", "head\n\n  1  0.80\n  2 1.20\n\n").c_str()), 0)
        << cv_msg;
    ASSERT_EQ(dtabn, 2);
    EXPECT_NEAR(dtabl[1].diameter, 1.2 * CV_MM, 1e-9);
    ASSERT_EQ(readdrl(cv_put("t.drl", "%\nX100Y200\nX300Y200T2\nX400Y0\nM30\n").c_str(), 1,
                      DRF_SIEBMEIER),
              0)
        << cv_msg;
    EXPECT_EQ(dtabl[0].holen, 1);   // before the first T: the first tool
    // The T2 at the end of its line already applies to the hole on that line and stays in force
    // for X400Y0, which makes two holes.
    EXPECT_EQ(dtabl[1].holen, 2);
    EXPECT_NEAR(dtabl[1].holes[0].x, 300 / DRCONVTAPE, 1e-3);
    EXPECT_EQ(readdrl(cv_put("t2.drl", "X1Y1T9\n").c_str(), 0, DRF_SIEBMEIER), -1);
    EXPECT_STREQ(cv_msg, "Bohrer 9 nicht in Werkzeugtabelle!");
}

} // namespace
