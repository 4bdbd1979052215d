// kolbrin's option dialogs with queued answers: the resolution with the
// special grid and its abandoned prompt, the minimum distance and standard
// width against the grid, the signal layer count, the switch options in the
// kernel, and the pass table editor.
#include <string.h>

#include "layout/laysetup.h"
#include "routerprog/kolb/tests/kbfix.h"

using namespace kolbrin;

namespace {

struct KbOpt : KbHeadless {
    void SetUp() override
    {
        KbHeadless::SetUp();
        defusrunit = 0;                // answers in millimetres
        dialtext[0] = 0;
    }
};

const double MM = 960.0 / 25.4;

TEST_F(KbOpt, ResolutionAndTheSpecialGrid)
{
    // A standard resolution takes grid, width and distance from the table.
    choose(4);
    ASSERT_EQ(esetresol(), 0);
    EXPECT_EQ(bresol, 4);
    EXPECT_DOUBLE_EQ(bgriddist, 12.0);
    EXPECT_DOUBLE_EQ(bstdwidth, 6.0);
    EXPECT_DOUBLE_EQ(bmindist, 5.0);
    EXPECT_EQ(arlaydirty, 1);
    EXPECT_STREQ(dialtext, "Die Bahnparameter wurden geaendert.");

    // "Keine &Aenderung" changes nothing.
    arlaydirty = 0;
    choose(11);
    ASSERT_EQ(esetresol(), 0);
    EXPECT_EQ(bresol, 4);
    EXPECT_EQ(arlaydirty, 0);

    // The special grid: the pitch asked, width and distance half of it, the
    // pitch the kernel's requested special grid.
    choose(10);
    text("0.5");
    ASSERT_EQ(esetresol(), 0);
    EXPECT_EQ(bresol, -1);
    EXPECT_NEAR(bgriddist, 0.5 * MM, 1e-6);
    EXPECT_NEAR(bstdwidth, 0.25 * MM, 1e-6);
    EXPECT_NEAR(bmindist, 0.25 * MM, 1e-6);
    double inch = 0;
    ASSERT_EQ(r_getdist(4, &inch), 0);
    EXPECT_NEAR(inch * 960.0, 0.5 * MM, 1e-3);

    // Abandoned while the special grid is already chosen: nothing changes.
    bstdwidth = 7.0;
    dialtext[0] = 0;
    choose(10);
    text("");
    ASSERT_EQ(esetresol(), 0);
    EXPECT_EQ(bresol, -1);
    EXPECT_NEAR(bgriddist, 0.5 * MM, 1e-6);
    EXPECT_DOUBLE_EQ(bstdwidth, 7.0);
    EXPECT_STRNE(dialtext, "Die Bahnparameter wurden geaendert.");

    // Abandoned coming from a standard grid: the kernel's requested special
    // grid stays the pitch.
    choose(1);
    ASSERT_EQ(esetresol(), 0);
    EXPECT_DOUBLE_EQ(bgriddist, 24.0);
    choose(10);
    text("");
    ASSERT_EQ(esetresol(), 0);
    EXPECT_EQ(bresol, -1);
    EXPECT_NEAR(bgriddist, 0.5 * MM, 1e-3);
    EXPECT_NEAR(bmindist, 0.25 * MM, 1e-3);
}

TEST_F(KbOpt, MinimumDistanceAndWidthAgainstTheGrid)
{
    ASSERT_DOUBLE_EQ(bgriddist, 24.0);
    struct {
        bool mindist;
        const char *answer;
        const char *dialog;
        double value;           // the option afterwards
    } cases[] = {
        {true, "0.5", "Akzeptiert fuer kleinere Leiterbreite.", 0.5 * MM},
        {true, "0.1", "Der neue Mindestabstand wurde akzeptiert.", 0.1 * MM},
        {true, "1", "Ungueltiger numerischer Wert!", 0.1 * MM},       // not below the grid
        {false, "0.6", "Akzeptiert fuer kleineren Mindestabstand.", 0.6 * MM},
        {false, "0.2", "Die neue Leiterbreite wurde akzeptiert.", 0.2 * MM},
        {false, "0", "Ungueltiger numerischer Wert!", 0.2 * MM},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.answer);
        text(c.answer);
        if (c.mindist)
            esetmindist();
        else
            esetstdwidth();
        EXPECT_EQ(std::string(dialtext).substr(0, strlen(c.dialog)), c.dialog);
        EXPECT_NEAR(c.mindist ? bmindist : bstdwidth, c.value, 1e-6);
    }
}

TEST_F(KbOpt, SignalLayerCountAndSwitches)
{
    choose(2);                         // " &4 Signallagen"
    ASSERT_EQ(esetsiglaycnt(), 0);
    EXPECT_EQ(bsiglayers, 4);
    EXPECT_EQ(tsiglay(3), 3);
    EXPECT_STREQ(dialtext, "Neue Anzahl Signallagen : 4.");
    choose(11);                        // "Keine &Aenderung"
    ASSERT_EQ(esetsiglaycnt(), 0);
    EXPECT_EQ(bsiglayers, 4);

    // Each switch lands in the kernel parameter and the option.
    choose(2);
    ASSERT_EQ(esetviagrid(), 0);
    EXPECT_EQ(bviagrid, 2);
    EXPECT_EQ(r_setpar(12, -1), 2);
    choose(1);
    ASSERT_EQ(esetsubgrid(), 0);
    EXPECT_EQ(bsubgrid, 2);            // entry + 1
    EXPECT_EQ(r_setpar(31, -1), 2);
    choose(1);
    ASSERT_EQ(esetongrtraces(), 0);
    EXPECT_EQ(btrongrid, 1);
    EXPECT_EQ(r_setpar(23, -1), 1);
    EXPECT_EQ(r_setpar(24, -1), 1);
    arlaydirty = 0;
    choose(1);
    ASSERT_EQ(epincontactmode(), 0);
    EXPECT_EQ(btrpinct, 1);
    EXPECT_EQ(arlaydirty, 1);
}

TEST_F(KbOpt, PassTableEditor)
{
    initpasstab();
    // Row 1 an initial pass with channel 3 and via limit 5, then the
    // popup preselects row 2: an optimiser run of 4; then a bad count ends.
    choose(0);
    text("i");
    text("3");
    text("5");
    choose(1);
    text("o");
    text("4");
    choose(2);
    text("o");
    text("1000");
    ASSERT_EQ(epasssetup(), 0);
    EXPECT_EQ(rpassb[0].type, 2);
    EXPECT_EQ(rpassb[0].v1, 3);
    EXPECT_EQ(rpassb[0].v2, 5);
    EXPECT_EQ(rpassb[1].type, 6);
    EXPECT_EQ(rpassb[1].v1, 4);
    EXPECT_EQ(rpassb[2].type, -1);
    EXPECT_STREQ(dialtext, "Ungueltiger numerischer Wert!");
}

} // namespace
