// Aperture table: stored form, normalising, listing, lookup and shapes.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string>

#include "base/fileacc.h"
#include "cam/camaper.h"
#include "cam/camset.h"
#include "cam/tests/camfix.h"

namespace {

// The name contains the running test's name, so this works only while a test is running, and each
// test gets a database file of its own.
std::string dbpath()
{
    return cam_scratch("camaper", "aper.ddb");
}

// One stored table row. shapemode packs two values into one integer: the shape in the low byte
// plus 256 times the mode.
struct Row {
    int dcode, shapemode;
    double sx, sy;   // sy < 0: not stored
};

// Writes a class 500 element by hand, as another writer might.
void writetable(const char *name, int count, std::initializer_list<Row> rows)
{
    ddb_handle h = f_open(dbpath().c_str(), 1);
    // A failed ASSERT leaves only this helper; the calling test carries on and then fails at its
    // own load.
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_storestart(h, GBM_CLASS, name, 1), 0);
    // The count is stored as given and not taken from rows, so a caller can write a table whose
    // count disagrees with its contents.
    ASSERT_EQ(f_storeint(h, count), 0);
    for (const Row &r : rows) {
        ASSERT_EQ(f_storeint(h, r.dcode), 0);
        ASSERT_EQ(f_storeint(h, r.shapemode), 0);
        ASSERT_EQ(f_storedbl(h, r.sx), 0);
        // Without a size Y the row is three values long, and the next row's integer D-code follows
        // directly.
        if (r.sy >= 0) {
            ASSERT_EQ(f_storedbl(h, r.sy), 0);
        }
    }
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_close(h), 0);
}

// The aperture table and plot settings are globals that outlive a test, and the database file
// outlives the process. Both are reset here so that no test sees rows left by another test or an
// earlier run.
struct Aper : ::testing::Test {
    void SetUp() override
    {
        f_reset();
        unlink(dbpath().c_str());
        initplotstat();
        initgbmasktab();
    }
    void TearDown() override { f_reset(); }
};

TEST_F(Aper, LoadNormalisesRowsAndDefaultsSizeY)
{
    const double mm = CAM_MM;
    writetable("t", 5,
               {{10, GBM_ROUND, 1.6 * mm, -1},            // no size Y
                {11, GBM_RECT + 256 * GBM_FLASH, 2 * mm, 1 * mm},
                {12, GBM_ROUND, 60 * mm, -1},             // too large: special
                {-1, 0, 0, -1},                           // free
                {13, 9 + 256 * 7, 1 * mm, -1}});          // unknown shape and mode
    ASSERT_EQ(gbloadmasks(dbpath().c_str(), "t"), 0) << gbm_errmsg << d_errstat;
    EXPECT_STREQ(gbmasktabname, "t");
    // 1.6 mm is about 60.5 database units, where rounding to float costs a few millionths at most,
    // well inside the tolerance.
    EXPECT_NEAR(gbmtab[0].sizey, 1.6 * mm, 1e-4);   // reals are stored as floats
    EXPECT_EQ(gbmtab[1].mode, GBM_FLASH);
    EXPECT_NEAR(gbmtab[1].sizey, 1 * mm, 1e-4);
    EXPECT_EQ(gbmtab[2].shape, GBM_SPECIAL);
    EXPECT_EQ(gbmtab[2].sizex, 0);
    EXPECT_EQ(gbmtab[3].dcode, -1);
    // 9 + 256 * 7 = 1801 splits into shape 9 and mode 7. Neither is known, so each falls back on
    // its own: the shape to special, the mode to all.
    EXPECT_EQ(gbmtab[4].shape, GBM_SPECIAL);
    EXPECT_EQ(gbmtab[4].mode, GBM_ALL);
    // The stored count was 5, so the row after the last loaded one must be free.
    EXPECT_EQ(gbmtab[5].dcode, -1);

    // Store and load again: the same rows.
    aperture_entry before[GBM_ROWS];
    memcpy(before, gbmtab, sizeof before);
    ASSERT_EQ(gbstoremasks(dbpath().c_str(), "copy"), 0);
    // Emptied first, so that the rows compared below can only come from the load.
    initgbmasktab();
    ASSERT_EQ(gbloadmasks(dbpath().c_str(), "copy"), 0);
    // Exact equality can be asked for here: the sizes in before already went through float once,
    // and a second trip changes nothing.
    EXPECT_EQ(memcmp(before, gbmtab, sizeof before), 0);
    ASSERT_EQ(gbdelmasks(dbpath().c_str(), "copy"), 0) << gbm_errmsg;
    EXPECT_EQ(gbloadmasks(dbpath().c_str(), "copy"), -1);
    EXPECT_EQ(gbm_errstat, 1);
}

TEST_F(Aper, DamagedTablesAreRefusedAndKeepTheLoadedOne)
{
    const double mm = CAM_MM;
    writetable("good", 1, {{20, GBM_ROUND, 1 * mm, -1}});
    ASSERT_EQ(gbloadmasks(dbpath().c_str(), "good"), 0);
    // Status 3 is a repeated D-code, 4 a D-code out of range (5 and 1000 are refused, 10 is
    // accepted), 2 a count above the 200 rows of the table, and 1 a failed read, here because the
    // count promises a third row that was never stored. In "low" the first row is good, so the
    // loader must not have copied it into gbmtab by the time the second is refused.
    const struct {
        const char *name;
        int count;
        Row a, b;
        int status;
    } cases[] = {
        {"twice", 2, {10, 1, mm, -1}, {10, 1, 2 * mm, -1}, 3},
        {"low", 2, {10, 1, mm, -1}, {5, 1, 2 * mm, -1}, 4},
        {"high", 2, {1000, 1, mm, -1}, {11, 1, 2 * mm, -1}, 4},
        {"over", 201, {10, 1, mm, -1}, {11, 1, 2 * mm, -1}, 2},
        {"short", 3, {10, 1, mm, -1}, {11, 1, 2 * mm, -1}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writetable(c.name, c.count, {c.a, c.b});
        EXPECT_EQ(gbloadmasks(dbpath().c_str(), c.name), -1);
        EXPECT_EQ(gbm_errstat, c.status);
        EXPECT_STRNE(gbm_errmsg, "");
        EXPECT_EQ(gbmtab[0].dcode, 20);
        EXPECT_STREQ(gbmasktabname, "good");
    }
    // This is the message of the last case, "short"; a case added after it would change what is
    // expected here.
    EXPECT_STREQ(gbm_errmsg, "Datei-Fehler (Status 131)!");
}

TEST_F(Aper, ListingAndRowDisplay)
{
    const double mm = CAM_MM;
    gbmtab[0] = {1.6 * mm, 1.6 * mm, 0, 0, 10, GBM_ROUND, GBM_ALL};
    gbmtab[1] = {2 * mm, 1 * mm, 0, 0, 123, GBM_RECT, GBM_FLASH};
    std::string s = cam_written([](FILE *fp) { return gbwritemasklist(fp); });
    // Indexes are listed from 1. A round aperture shows one dimension, a rectangle both, and a
    // free row dashes.
    const std::string head = "/* Index D-Code Typ Dimension(en)(mm) Modus */\n\n"
                                "  1 D  10 R  1.600 A\n"
                                "  2 D 123 A  2.000  1.000 F\n"
                                "  3 -     - -      -\n";
    EXPECT_EQ(s.substr(0, head.size()), head);
    EXPECT_EQ(s.substr(s.size() - 3), "-\n\n");
    char row[48];
    // The argument counts from 0 while the text counts from 1, so row 1 is shown as 2.
    dispgbmask(1, row, sizeof row);
    EXPECT_STREQ(row, "   2:D123 area.  2.000mm  1.000mm flash");
    dispgbmask(2, row, sizeof row);
    EXPECT_STREQ(row, "   3:frei                            ");
    EXPECT_EQ(gboutmasks("plot.ddb"), -1);
    EXPECT_EQ(gbm_errstat, 5);
}

TEST_F(Aper, LookupKeepsTheLowerIndexAndSortsBySizeThenShape)
{
    const double mm = CAM_MM;
    gbmtab[0] = {2 * mm, 2 * mm, 0, 0, 30, GBM_SQUARE, GBM_ALL};
    gbmtab[3] = {1 * mm, 1 * mm, 0, 0, 21, GBM_ROUND, GBM_ALL};
    gbmtab[5] = {1 * mm, 1 * mm, 0, 0, 22, GBM_ROUND, GBM_ALL};   // same as row 3
    gbmtab[7] = {2 * mm, 2 * mm, 0, 0, 31, GBM_ROUND, GBM_ALL};
    gbbuildlookup();
    // Four rows are in use, but rows 3 and 5 agree in shape and size and share one entry, which
    // keeps D-code 21 of the lower row.
    ASSERT_EQ(egbmtabn, 3);
    EXPECT_EQ(egbmtab[0].dcode, 21);
    EXPECT_EQ(egbmtab[1].dcode, 31);   // round sorts before square at equal size
    EXPECT_EQ(egbmtab[2].dcode, 30);
    EXPECT_EQ(egbmtab[gbmaskget(GBM_ROUND, 1 * mm, 1 * mm)].dcode, 21);
    EXPECT_EQ(gbmaskget(GBM_THERMAL, 1 * mm, 1 * mm), -1);
    // Rows 0, 3, 5 and 7 are taken, which leaves 1 as the lowest free index of gbmtab.
    EXPECT_EQ(gbminsidx, 1);
}

TEST_F(Aper, LineAndFillApertures)
{
    const double mm = CAM_MM;
    gbmtab[0] = {0.25 * mm, 0, 0, 0, 10, GBM_ROUND, GBM_ALL};
    gbmtab[1] = {0.2 * mm, 0, 0, 0, 11, GBM_ROUND, GBM_FLASH};   // flash only: never
    gbmtab[2] = {0.5 * mm, 0, 0, 0, 12, GBM_ROUND, GBM_LINE};
    gbmtab[3] = {0.4 * mm, 0, 0, 0, 13, GBM_SQUARE, GBM_ALL};
    gbstdfillmask();
    // D-code 11 is thinner but can only flash, so the thinnest round aperture able to draw lines
    // is 0.25 mm.
    EXPECT_EQ(gbfilldcode, 10);
    EXPECT_DOUBLE_EQ(gbfillpenwidth, 0.25 * mm);
    double w;
    EXPECT_EQ(gblinemask(0.5 * mm, &w, 1), 12);
    // The square 0.4 mm aperture would be nearer to 0.35, but lines are drawn with round ones
    // only.
    EXPECT_EQ(gblinemask(0.35 * mm, &w, 1), 10);      // 0.25 within 0.15 of 0.35
    EXPECT_EQ(gblinemask(0.45 * mm, &w, 1), -1);      // 0.25 too thin
    EXPECT_EQ(w, 0);
    // With a last argument of 0 the 0.15 mm limit is dropped and the widest aperture not above the
    // asked width is taken; one that is too wide is still refused, as the 0.1 mm case shows.
    EXPECT_EQ(gblinemask(0.45 * mm, &w, 0), 10);
    EXPECT_EQ(gblinemask(0.1 * mm, &w, 0), -1);
}

TEST_F(Aper, DynamicNumberingFollowsAscendingSize)
{
    const double mm = CAM_MM;
    gbclearlookup();
    maskdef(GBM_ROUND, 1.8 * mm, 1.8 * mm);
    maskdef(GBM_ROUND, 0.3 * mm, 0.3 * mm);
    maskdef(GBM_ROUND, 1.6 * mm, 1.6 * mm);
    maskdef(GBM_ROUND, 1.6 * mm, 1.6 * mm);
    gbnumberdyn();
    // Four definitions give three entries, as the repeated 1.6 mm finds the existing one. Numbers
    // start at 10 and follow size, not the order of definition.
    ASSERT_EQ(curgbmtabn, 3);
    EXPECT_EQ(curgbmtab[0].dcode, 10);
    EXPECT_NEAR(curgbmtab[0].sizex, 0.3 * mm, 1e-9);
    EXPECT_NEAR(curgbmtab[2].sizex, 1.8 * mm, 1e-9);
    // The lookup table stops at 200 rows.
    gbclearlookup();
    for (int i = 0; i < 210; i++)
        maskdef(GBM_ROUND, (i + 1) * 0.1 * mm, 0);
    EXPECT_EQ(egbmtabn, GBM_ROWS);
    // 999 mm matches none of the entries, so it would need a new row in the full table.
    EXPECT_EQ(maskdef(GBM_ROUND, 999 * mm, 0), -1);
}

TEST_F(Aper, ShapeRecognition)
{
    // Points of kind 1 or 2 are arc centres between two corners. The circle is two half arcs of
    // radius 5, hence size 10. With mixed kinds the second arc runs back over the first and
    // encloses nothing. The slanted figure is a true square, refused because its sides are not
    // parallel to the axes. "three points" holds four valid corners but passes n = 3, so the count
    // must decide.
    const struct {
        const char *what;
        lay_poly_point p[4];
        int n, ok, shape;
        double x, y;
    } cases[] = {
        {"circle", {{0, -5, 0}, {0, 0, 1}, {0, 5, 0}, {0, 0, 1}}, 4, 1, GBM_ROUND, 10, 10},
        {"circle centres at 1,3", {{0, -5, 0}, {0, 0, 2}, {0, 5, 0}, {0, 0, 2}}, 4, 1, GBM_ROUND, 10, 10},
        {"mixed arc kinds", {{0, -5, 0}, {0, 0, 1}, {0, 5, 0}, {0, 0, 2}}, 4, 0, 0, 0, 0},
        {"unequal radii", {{0, -5, 0}, {0, 0, 1}, {0, 6, 0}, {0, 0, 1}}, 4, 0, 0, 0, 0},
        {"square", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, 4, 1, GBM_SQUARE, 4, 4},
        {"rect other order", {{0, 0, 0}, {0, 2, 0}, {6, 2, 0}, {6, 0, 0}}, 4, 1, GBM_RECT, 6, 2},
        {"slanted", {{0, 0, 0}, {4, 1, 0}, {3, 5, 0}, {-1, 4, 0}}, 4, 0, 0, 0, 0},
        {"three points", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, 3, 0, 0, 0, 0},
        {"flat", {{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {0, 0, 0}}, 4, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int shape = -1;
        double x = 0, y = 0;
        EXPECT_EQ(gbchkshape(c.p, c.n, &shape, &x, &y), c.ok);
        // For refused outlines the shape and sizes in the table are mere fillers and are not
        // compared.
        if (c.ok) {
            EXPECT_EQ(shape, c.shape);
            EXPECT_DOUBLE_EQ(x, c.x);
            EXPECT_DOUBLE_EQ(y, c.y);
        }
    }
}

} // namespace
