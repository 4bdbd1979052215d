// Gerber reader: blocks, modal state, areas, arcs, aperture definitions,
// format statements and the range checks with their warnings.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "camview/tests/cvfix.h"

using namespace camview;

namespace {

// Feeds short Gerber texts through the reader and compares the strokes, flashes, areas and
// aperture shapes it leaves in the global aperture table, along with its message and warning
// count. A text is written to a scratch file, read as a new data set, and its line strings are
// copied out as plain points for comparison. In such a string kind 0 is a vertex, while 1 and 2
// mark the centre of a counter-clockwise or clockwise arc standing between its end points.
// Settings and modes are globals that a read can change, so table-driven tests rebuild the model
// for each case.
struct P {
    float x, y;
    int kind;
    // Exact comparison works because the expected values are whole model units, for instance 1000
    // / (1000 / 960) = 960.
    bool operator==(const P &o) const { return x == o.x && y == o.y && kind == o.kind; }
};

// Copies one line string of an aperture. An index past the last string gives an empty vector, so a
// missing stroke shows up as a failed comparison and not as a bad access; a negative point count,
// used for polygons, gives an empty one too.
std::vector<P> line(int dcode, int idx)
{
    std::vector<P> v;
    const dcode_record *r = aper[dcode];
    if (idx >= r->linen)
        return v;
    for (int i = 0; i < r->pcnt[idx]; i++)
        v.push_back({r->lines[idx][i].x, r->lines[idx][i].y, r->lines[idx][i].kind});
    return v;
}

class GerberRead : public ::testing::Test {
protected:
    void SetUp() override { cv_fresh(); }
    void TearDown() override { cv_freeall(); }
};

TEST_F(GerberRead, MoveAndDrawMakeOneLineString)
{
    // X3000D01 has no Y and keeps the 2000 of the move, so both points lie at 1920.
    ASSERT_EQ(cv_readtext("G54D11*\nX1000Y2000D02*\nX3000D01*\nM02*\n"), 0) << cv_msg;
    EXPECT_STREQ(cv_msg, "Es wurden keine Fehler festgestellt.");
    ASSERT_EQ(aper[11]->linen, 1);
    EXPECT_EQ(line(11, 0), (std::vector<P>{{960, 1920, 0}, {2880, 1920, 0}}));
    EXPECT_EQ(gbsetn, 1);
    ASSERT_EQ(setn, 1);
    EXPECT_EQ(setl[0]->kind, CV_GERBER);
}

TEST_F(GerberRead, LeadingZerosPadTheToken)
{
    // With leading zeros kept, a short number is filled on the right to five digits: 12 becomes
    // 12000 and then 11520 units. The sign is not counted as a digit.
    gbzeromode = 1;
    gbpadzeros = 5;
    ASSERT_EQ(cv_readtext("X12Y-12D03*\n"), 0) << cv_msg;
    ASSERT_EQ(aper[10]->flashn, 1);
    EXPECT_FLOAT_EQ(aper[10]->flash[0].x, 11520);
    EXPECT_FLOAT_EQ(aper[10]->flash[0].y, -11520);
}

TEST_F(GerberRead, ModalBlocks)
{
    struct Case {
        const char *text;
        int flashes, lines;
    } cases[] = {
        {"X100Y100D03*\nD03*\n", 2, 0},         // D03 alone flashes in place
        {"X100Y100D02*\nD01*\n", 0, 0},         // D01 alone does nothing
        {"X100Y100D03*\nX200Y200*\n", 1, 0},    // coordinates after a flash: nothing
        {"X100Y100D02*\nX200Y200*\nX300Y200*\n", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        cv_fresh();
        ASSERT_EQ(cv_readtext(c.text), 0) << cv_msg;
        // No text here selects an aperture, so everything falls to D10.
        EXPECT_EQ(aper[10]->flashn, c.flashes);
        EXPECT_EQ(aper[10]->linen, c.lines);
    }
    // The first coordinate-only block after D02 moves again, the next draws.
    EXPECT_EQ(line(10, 0), (std::vector<P>{{192, 192, 0}, {288, 192, 0}}));
}

TEST_F(GerberRead, AreasGoToDcode9AndRestoreTheAperture)
{
    ASSERT_EQ(cv_readtext("G54D12*\nG36*\nX0Y0D02*\nX1000Y0D01*\nX1000Y1000D01*\nX0Y0D01*\n"
                          "G37*\nX2000Y0D03*\nG36D02*\n"),
              0);
    // The closing G36D02 opens an area without points, which must not add a second string.
    ASSERT_EQ(aper[CV_AREA]->linen, 1);
    EXPECT_EQ(line(CV_AREA, 0).size(), 4u);
    // The flash after G37 lands on D12, which shows that the area put the earlier aperture back;
    // the contour itself leaves no stroke there.
    EXPECT_EQ(aper[12]->flashn, 1);
    EXPECT_EQ(aper[12]->linen, 0);
}

TEST_F(GerberRead, FullCircleBecomesTwoHalves)
{
    // The end equals the start, which in G75 mode means a full turn. The centre is 1000 - 1000 =
    // 0, and the added point at -960 lies opposite the start.
    ASSERT_EQ(cv_readtext("G75*\nX1000Y0D02*\nG03X1000Y0I-1000J0D01*\n"), 0);
    EXPECT_EQ(line(10, 0), (std::vector<P>{{960, 0, 0}, {0, 0, 1}, {-960, 0, 0}, {0, 0, 1},
                                           {960, 0, 0}}));
}

TEST_F(GerberRead, QuarterCircleFindsTheCentreSigns)
{
    // From (1000, 0) counter-clockwise to (0, 1000) around the origin: the
    // unsigned offsets I1000 J0 need the sign pair (-I, +J).
    ASSERT_EQ(cv_readtext("G74*\nX1000Y0D02*\nG03X0Y1000I1000J0D01*\n"), 0);
    EXPECT_EQ(gbcircmode, 1);
    EXPECT_EQ(line(10, 0), (std::vector<P>{{960, 0, 0}, {0, 0, 1}, {0, 960, 0}}));
}

TEST_F(GerberRead, MirrorNegatesAndSwapsTheArc)
{
    // Mode 2 negates x alone. One reflection reverses the turning sense, so the clockwise G02 is
    // stored as kind 1.
    inpmirrmode = 2;
    ASSERT_EQ(cv_readtext("X1000Y0D02*\nG02X0Y1000I-1000J0D01*\n"), 0);
    EXPECT_EQ(line(10, 0), (std::vector<P>{{-960, 0, 0}, {0, 0, 1}, {0, 960, 0}}));
    cv_fresh();
    // Set after cv_fresh, which puts the default settings back. Mode 3 negates both axes, and the
    // two reversals cancel, so the arc stays clockwise with kind 2.
    inpmirrmode = 3;
    ASSERT_EQ(cv_readtext("X1000Y0D02*\nG02X0Y1000I-1000J0D01*\n"), 0);
    EXPECT_EQ(line(10, 0), (std::vector<P>{{-960, 0, 0}, {0, 0, 2}, {0, -960, 0}}));
}

TEST_F(GerberRead, ApertureDefinitions)
{
    ASSERT_EQ(cv_readtext("%ADD10C,0.01*%\n%ADD11R,0.02X0.02*%\n%ADD12R,0.02X0.03*%\n"
                          "%ADD13T,0.05X0.03X0.01*%\n%ADD14P,0.05*%\n"),
              0);
    EXPECT_EQ(aper[10]->shape, CVS_ROUND);
    EXPECT_DOUBLE_EQ(aper[10]->sizex, 9.6);
    // A rectangle with equal sides is classed as a square, which matters because a square is
    // stroked with its own shape.
    EXPECT_EQ(aper[11]->shape, CVS_SQUARE);
    EXPECT_EQ(aper[12]->shape, CVS_RECT);
    EXPECT_DOUBLE_EQ(aper[12]->sizey, 0.03 * 960);
    EXPECT_EQ(aper[13]->shape, CVS_THERMAL);
    // The stored size 0.04 is neither the first nor the second parameter but lies between them.
    EXPECT_DOUBLE_EQ(aper[13]->sizex, 0.04 * 960);
    // A polygon aperture stays undefined, yet the read still returns 0.
    EXPECT_EQ(aper[14]->shape, CVS_UNDEF);
    EXPECT_EQ(gbextmode, 1);
}

TEST_F(GerberRead, FormatStatements)
{
    ASSERT_EQ(cv_readtext("%FSLAX24Y24*%\nX10000Y0D03*\n"), 0);
    // The format statement replaces the unit setting, so 10000 is read with four decimals and
    // gives one inch, 960 units.
    EXPECT_EQ(gbunitmode, 1);
    EXPECT_FLOAT_EQ(aper[10]->flash[0].x, 960);
    EXPECT_EQ(cv_warnn, 0);
}

// Every out-of-range value and every form the reader does not take is a
// warning with its line; nothing is read at a wrong place or scale silently.
TEST_F(GerberRead, RangeChecksAndUnsupportedFormsWarn)
{
    struct Case {
        const char *text;
        const char *warning;
    } cases[] = {
        {"X0Y0D03*\n%FSLAX25Y25*%\n", "Zeile 2 : Gerberformat X25"},
        {"%FSTAX23Y23*%\n", "Zeile 1 : Formatangabe FSTAX"},
        {"%MOMM*%\n", "Zeile 1 : Masseinheit mm"},
        {"G71*\n", "Zeile 1 : Masseinheit mm (G71)"},
        {"\nD1000*\nX0Y0D03*\n", "Zeile 2 : D-Code 1000"},
        {"G54D-5*\nX0Y0D03*\n", "Zeile 1 : D-Code -5"},
        {"%ADD1000C,0.01*%\n", "Zeile 1 : Blendendefinition D1000"},
        {"X12345678901234Y0D03*\n", "Zeile 1 : Zahl 12345678901234"},
        {"%ADD10C,1e999*%\n", nullptr},   // not a number token: "e" ends it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        cv_fresh();
        ASSERT_EQ(cv_readtext(c.text), 0) << cv_msg;
        // The text without a warning only has to leave a bounded size; a parsed 1e999 would be
        // infinite.
        if (!c.warning) {
            EXPECT_LE(aper[10]->sizex, 1e6);
            continue;
        }
        EXPECT_EQ(cv_warnn, 1);
        EXPECT_EQ(std::string(cv_msg).rfind(c.warning, 0), 0u) << cv_msg;
        // A refused format or unit must leave the scale as it was, or later coordinates would be
        // misplaced.
        EXPECT_EQ(gboutconv, 1000.0 / 960);
        // A refused D-code must not put its flash on some other aperture. D10 is left out because
        // it is the one in force when nothing valid was selected.
        for (int d = 0; d < CV_DCODES; d++)
            if (d != 10) {
                EXPECT_EQ(aper[d]->flashn, 0) << d;
            }
    }
}

// A G04 block is a comment up to its "*": nothing in it is data, and it
// leaves the modal state alone.
TEST_F(GerberRead, CommentBlocksAreNoData)
{
    struct Case {
        const char *text;
        int flashes, lines;
    } cases[] = {
        {"G04 Text: D3*\nX100Y100D02*\n", 0, 0},
        {"X0Y0D02*\nG04 Text: X1000 D01*\n", 0, 0},
        {"G04 two lines\nG04 X100Y100D03 *\nX0Y0D03*\n", 1, 0},
        {"G04 ADD10C,0.5 X5 D03*\nX0Y0D03*\n", 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        cv_fresh();
        ASSERT_EQ(cv_readtext(c.text), 0) << cv_msg;
        EXPECT_STREQ(cv_msg, "Es wurden keine Fehler festgestellt.");
        EXPECT_EQ(aper[10]->flashn, c.flashes);
        EXPECT_EQ(aper[10]->linen, c.lines);
        // The fourth text has an aperture definition inside its comment, which must not take
        // effect.
        EXPECT_EQ(aper[10]->shape, CVS_UNDEF);
    }
    // A comment between two arcs keeps the counter-clockwise mode.
    cv_fresh();
    // The second arc has no G code of its own, so it turns the right way only if G03 survives the
    // comment.
    ASSERT_EQ(cv_readtext("G75*\nX1000Y0D02*\nG03X0Y1000I-1000J0D01*\nG04 note*\n"
                          "X-1000Y0I0J-1000D01*\n"),
              0);
    ASSERT_EQ(aper[10]->linen, 1);
    // Both arcs share one string: start, centre, end, centre, end. Index 3 is thus the second
    // centre, at y = 1000 - 1000 = 0.
    EXPECT_EQ(line(10, 0)[3], (P{0, 0, 1}));
}

// Every construct the reader does not take is a warning with its line, once
// per kind and file, and the read no longer ends as a clean one.
TEST_F(GerberRead, SkippedConstructsWarn)
{
    struct Case {
        const char *text;
        const char *warning;
        // Two polygon apertures count once because they are of one kind; the macro text counts
        // twice, for the macro and for the aperture built on it. The message keeps the first
        // warning.
        int warnings;
    } cases[] = {
        {"%FSLAX23Y23*%\n%ADD12O,0.024X0.080*%\nG54D12*\nX0Y0D03*\n",
         "Zeile 2 : Blende D12 vom Typ O ", 1},
        {"%ADD13P,0.05X6*%\n%ADD14P,0.06X8*%\n", "Zeile 1 : Blende D13 vom Typ P ", 1},
        {"G04 x*\n%AMOC8*\n5,1,8,0,0,1.08239X$1,22.5*\n*%\n%ADD15OC8,0.05*%\n",
         "Zeile 2 : Blendenmakro %AMOC8 ", 2},
        {"X0Y0D03*\n%SRX2Y3I4.000J3.000*%\nX0Y0D03*\n%SR*%\n", "Zeile 2 : Schritt und Wiederholung", 1},
        {"%LPD*%\nX0Y0D03*\n%LPC*%\nX0Y0D03*\n%LPC*%\n", "Zeile 3 : Loeschende Polaritaet", 1},
        {"%IPPOS*%\n%IPNEG*%\nX0Y0D03*\n", "Zeile 2 : Negatives Bild", 1},
        {"%OFA0B0*%\n%SFA1B1*%\n%OFA0.5B0*%\nX0Y0D03*\n", "Zeile 3 : Bildparameter %OFA0.5B0", 1},
        {"%ADD16C,0.016X0.006*%\nX0Y0D03*\n", "Zeile 1 : Blende D16 mit Loch", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        cv_fresh();
        ASSERT_EQ(cv_readtext(c.text), 0) << cv_msg;
        EXPECT_EQ(std::string(cv_msg).rfind(c.warning, 0), 0u) << cv_msg;
        EXPECT_EQ(cv_warnn, c.warnings);
    }
    // Blocks that only repeat the defaults change nothing and say nothing.
    cv_fresh();
    ASSERT_EQ(cv_readtext("%IPPOS*%\n%LPD*%\n%SRX1Y1I0.000J0.000*%\n%OFA0.0000B0.0000*%\n"
                          "%SFA1.000B1.000*%\n%MIA0B0*%\n%ASAXBY*%\n%LNTOP*%\nX0Y0D03*\n"),
              0);
    EXPECT_STREQ(cv_msg, "Es wurden keine Fehler festgestellt.");
}

// Bytes without a single Gerber command are no Gerber file.
TEST_F(GerberRead, FilesWithoutGerberCommandsAreErrors)
{
    // The literal is split before the "a" because a hex escape takes in every hex digit that
    // follows it.
    static const char pngbytes[] =
        "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1f\xf3\xff"
        "a\0\0\0\x13IDATx\x9c\xed\xc1\x01\r\0\0\0\xc2\xa0\xf7Om\x0e7\xa0\0\0\0\0IEND\xae"
        "\x42\x60\x82";
    // The explicit length keeps the embedded zero bytes, at which a plain C string would end; the
    // -1 drops the terminator.
    std::string png(pngbytes, sizeof pngbytes - 1);
    std::string noise;
    // A fixed seed makes the noise the same on each run. Unsigned overflow wraps by definition,
    // and the byte is taken from bit 16 up because the low bits of such a generator repeat
    // quickly.
    unsigned v = 12345;
    for (int k = 0; k < 20000; k++) {
        v = v * 1103515245 + 12345;
        noise += static_cast<char>(v >> 16);
    }
    // The drill text shares X, Y and M words with Gerber and must be refused all the same, as must
    // an empty file.
    const std::string texts[] = {png, noise, "", "M48\nINCH,TZ\nT01C0.020\n%\nT01\nX3070Y2010\nM30\n",
                                 "hello world\n"};
    for (const std::string &t : texts) {
        SCOPED_TRACE(t.substr(0, 8));
        cv_fresh();
        EXPECT_EQ(cv_readtext(t), -1);
        EXPECT_STREQ(cv_msg, "Eingabedatei enthaelt keine Gerberdaten!");
    }
}

// A negative aperture size or a number that is no plain decimal is refused
// with its line; the aperture stays undefined.
TEST_F(GerberRead, BadApertureSizesAreRefused)
{
    for (const char *text : {"%ADD11C,-5*%\n", "%ADD11C,1e308*%\n", "%ADD11R,0.5X-0.1*%\n",
                             "%ADD11C,0.5E2*%\n"}) {
        SCOPED_TRACE(text);
        cv_fresh();
        // A bad size does not stop the read; it is reported in the message while the result stays
        // 0.
        ASSERT_EQ(cv_readtext(text), 0) << cv_msg;
        EXPECT_EQ(std::string(cv_msg).rfind("Zeile 1 : Blendendefinition D11 mit ungueltiger", 0),
                  0u)
            << cv_msg;
        // In the rectangle case the first side is valid, so this also shows that nothing is stored
        // from a half-good definition.
        EXPECT_EQ(aper[11]->shape, CVS_UNDEF);
        EXPECT_EQ(aper[11]->sizex, 0);
    }
}

// Arcs in a file that declares no circle mode are read in the setting's mode
// with a warning at the first arc that names it.
TEST_F(GerberRead, ArcsWithoutCircleModeWarn)
{
    struct Case {
        int setting;
        const char *text;
        const char *warning;
    } cases[] = {
        {0, "X1000Y0D02*\nX2000Y0D01*\nG03X0Y1000I1000J0D01*\nX-1000Y0I1000J0D01*\n",
         "Zeile 3 : Kreisbogen ohne G74/G75, Vollkreismodus (G75) verwendet!"},
        {1, "X1000Y0D02*\nG03X0Y1000I1000J0D01*\n",
         "Zeile 2 : Kreisbogen ohne G74/G75, Viertelkreismodus (G74) verwendet!"},
        {1, "G75*\nX1000Y0D02*\nG03X0Y1000I-1000J0D01*\n", nullptr},
        {0, "G74*\nX1000Y0D02*\nG03X0Y1000I1000J0D01*\n", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        cv_fresh();
        // Has to follow cv_fresh, which would overwrite it with the default.
        gbcircmode = c.setting;
        ASSERT_EQ(cv_readtext(c.text), 0) << cv_msg;
        EXPECT_STREQ(cv_msg, c.warning ? c.warning : "Es wurden keine Fehler festgestellt.");
        EXPECT_EQ(cv_warnn, c.warning ? 1 : 0);
    }
    // The last text ran with setting 0, so its G74 has replaced the global setting and outlives
    // the read.
    EXPECT_EQ(gbcircmode, 1);
}

TEST_F(GerberRead, TokenErrors)
{
    // An overlong token ends the read with an error, unlike the 14-digit number above, which is
    // merely warned about.
    EXPECT_EQ(cv_readtext("X" + std::string(81, '1') + "*"), -1);
    EXPECT_STREQ(cv_msg, "Eingabedatei Dateielement zu lang!");
    // The file ends before the "*" that would close the block.
    EXPECT_EQ(cv_readtext("X100"), -1);
    EXPECT_STREQ(cv_msg, "Unerwartetes Dateiende!");
    EXPECT_EQ(readgbset("/nonexistent/x.gbr", 0, 0), -1);
    EXPECT_STREQ(cv_msg, "Eingabedatei nicht gefunden!");
}

TEST_F(GerberRead, SetBoundariesSeparateFiles)
{
    ASSERT_EQ(cv_readtext("X0Y0D03*\n"), 0);
    ASSERT_EQ(cv_readtext("X100Y0D03*\nX200Y0D03*\n", 5), 0);
    EXPECT_EQ(gbsetn, 2);
    ASSERT_EQ(aper[10]->fsetbn, 2);
    // The second file's flashes start at index 1 and run to the end of the array, so set 1 owns
    // items 1 and 2 of the three.
    EXPECT_EQ(aper[10]->fsetb[1], 1);
    EXPECT_EQ(aper[10]->flashn, 3);
    EXPECT_EQ(setl[1]->layer1, 5);
    EXPECT_EQ(setl[1]->index, 1);
}

TEST_F(GerberRead, OutOfMemoryStops)
{
    // The limit is set after the fixture's setup, which allocates memory itself and lifts any
    // limit first.
    m_setfaillimit(0);
    // EXPECT lets the test go on after a failure, so the next line still lifts the limit.
    EXPECT_EQ(cv_readtext("X0Y0D02*\nX100Y0D01*\n"), -1);
    m_setfaillimit(-1);
}

} // namespace
