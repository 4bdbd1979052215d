// The router binding on generated boards, headless: the feed, the routing
// run written back into the layout, the undo step, the feed skipped without
// a change, the checks of the feed and the stored options.
#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "layout/layelem.h"
#include "routerprog/kolb/tests/kbfix.h"

using namespace kolbrin;

namespace {

using KbBind = KbHeadless;

TEST_F(KbBind, FullRouteStoresTracesAndIsOneUndoStep)
{
    board(200);
    int t0, v0;
    countcopper(&t0, &v0);
    ASSERT_GT(t0, 0);
    ASSERT_EQ(efullrouter(), 0) << dialog();
    EXPECT_EQ(arfeedcnt, 1);
    EXPECT_EQ(arloaddone, 1);
    EXPECT_EQ(arlaydirty, 0);
    int t1, v1;
    countcopper(&t1, &v1);
    EXPECT_GT(t1, 0);
    printf("%s; traces %d -> %d, vias %d -> %d, open %d\n", dialtext, t0, t1, v0, v1,
           mc_opencount());
    EXPECT_EQ(mc_opencount(), 0);

    // A second function without a change feeds nothing.
    ASSERT_EQ(eoptrouter(), 0) << dialog();
    EXPECT_EQ(arfeedcnt, 1);

    // The stored options are the ones of the feed.
    initroutpar();
    bviagrid = 2;
    ASSERT_EQ(loadarpar(design.c_str(), "board"), 0);
    EXPECT_EQ(bviagrid, 0);

    // Undo of the optimiser run, then of the routing run: the board as it
    // was loaded.
    ASSERT_EQ(eundostep(0), 0);
    ASSERT_EQ(eundostep(0), 0);
    int t2, v2;
    countcopper(&t2, &v2);
    EXPECT_EQ(t2, t0);
    EXPECT_EQ(v2, v0);
    EXPECT_EQ(arlaydirty, 1);
    // After the change the next function feeds again.
    ASSERT_EQ(efullrouter(), 0) << dialog();
    EXPECT_EQ(arfeedcnt, 2);
}

TEST_F(KbBind, SavedResultLoadsBack)
{
    board(200);
    ASSERT_EQ(efullrouter(), 0) << dialog();
    int t1, v1;
    countcopper(&t1, &v1);
    ASSERT_EQ(esave(), 0) << dialog();
    l_initlay();
    kbreset();
    ASSERT_EQ(eload(1, design.c_str(), "board"), 0);
    ASSERT_EQ(genpostproc(), 0);
    int t2, v2;
    countcopper(&t2, &v2);
    EXPECT_EQ(t2, t1);
    EXPECT_EQ(v2, v1);
}

TEST_F(KbBind, FeedChecks)
{
    // No layout.
    EXPECT_EQ(initrouter(0), -1);
    EXPECT_STREQ(dialtext, "Befehl fuer dieses Element nicht erlaubt!");

    // No outline: the first node is not a board outline any more.
    board(200);
    lay_figure_node *f = figlist;
    ASSERT_EQ(pooll[f->poolidx]->type, LAY_PT_POLY);
    l_delfiglist(f);
    arlaydirty = 1;
    EXPECT_EQ(initrouter(0), -1);
    EXPECT_STREQ(dialtext, "Die Platinenumrandung fehlt!");
    EXPECT_EQ(arinitdone, 0);    // the run is ended after a failed feed
    EXPECT_EQ(arloaddone, 0);
}

TEST_F(KbBind, LoadRowAfterRoutingRowStops)
{
    board(200);
    initpasstab();
    rpassb[0] = {1, 0, 0};
    rpassb[1] = {0, 0, 0};
    EXPECT_EQ(epassrun(), -1);
    EXPECT_STREQ(dialtext, "Aenderung jetzt nicht mehr moeglich!");
}

TEST_F(KbBind, KernelErrorTexts)
{
    struct {
        int st;
        const char *text;
    } rows[] = {
        {RS_RANGE, "Die Options-Vorgaben widersprechen sich!"},
        {132, "Pin ausserhalb der Umrandung (R7) !"},
        {148, "Verbindung nicht gefunden!"},
        {250, "Allgemeiner Routerfehler!"},
    };
    strcpy(arelemname, "R7");
    for (auto &r : rows) {
        r_errstat = r.st;
        ruterr();
        EXPECT_STREQ(dialtext, r.text);
    }
    r_errstat = RS_INTERNAL;
    r_interr = 1234;
    ruterr();
    EXPECT_STREQ(dialtext, "Interner Fehler =1234= ! (Bitte Melden!)");
    r_errstat = 0;
}

} // namespace
