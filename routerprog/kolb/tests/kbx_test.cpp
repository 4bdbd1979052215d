// kolbrin under its own X server, started as the loader starts it with a
// design file and a layout: "&Voll-Autorouter" and "&Speichern" chosen with
// real clicks in the menu column; the saved layout is loaded back and
// checked with the layout model's airlines and design rule check.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/laydrc.h"
#include "layout/layelem.h"
#include "layout/layrec.h"
#include "layouteditor/vogcolor.h"
#include "routerprog/aplc.h"
#include "routerprog/kolb/tests/kbxfix.h"
#include "testsupport/unplcwrite.h"

using namespace kolbrin;
using kbx::KbProcess;
using kbx::PULLROW;

namespace {

// Runs kolbrin inside the test process and checks what it leaves in its globals, its text files
// and the saved board. A test first queues steps on `run`, and these take effect only once
// `runmain` has entered the program, so values they need later are captured by reference and
// compared after it returns. A waiting step holds back the clicks and checks queued behind it
// until its condition is true. Test and program share the layout globals and the working
// directory, which is why the layout is initialised again after the test has used it and the old
// directory is restored at the end.
struct KbX : ::testing::Test {
    std::unique_ptr<KbProcess> kp;
    char here[4096] = {};
    void SetUp() override
    {
        kp = std::make_unique<KbProcess>();
        ASSERT_TRUE(kp->x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        // The tests pass relative names such as "board.ddb" to the program and to the layout
        // calls; they resolve to the scratch directory only after this change.
        ASSERT_EQ(chdir(kp->pd.dir.path.c_str()), 0);
        kp->pd.frame(0);
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        bg_params p;
        bg_defaults(&p);
        p.nodes = 300;
        p.siglayers = 2;
        ASSERT_EQ(bg_writefile(&p, kp->pd.file("board.ddb").c_str(), nullptr), 0);
        // The generator ran in this same process, so the layout state is initialised once more
        // before a test or the program loads anything.
        l_initlay();
    }
    void TearDown() override
    {
        // The destructor unhooks the steps, stops the program if its display is still open and
        // cleans up. This happens before the directory change, while the scratch directory is
        // still the current one.
        kp.reset();
        EXPECT_EQ(chdir(here), 0);
    }
};

TEST_F(KbX, FullRouterFromTheMenuStoresTheRoutedBoard)
{
    XProgRun &r = kp->run;
    int feeds = -1;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    // `choose` waits for an idle main menu, clicks row MAINROW + 3 = 5, waits until menusubmcode
    // is 3 and then clicks row PULLROW + 0 = 12.
    kp->choose(3, 0);                  // Autorouter / "&Voll-Autorouter"
    // menufctactive is also 0 in the idle menu before the function starts, so arloaddone is needed
    // to tell that the run has taken place.
    r.step([] { return arloaddone && menufctactive == 0; });
    r.once([&] {
        feeds = arfeedcnt;
        EXPECT_TRUE(strstr(dialtext, "Routes") != nullptr) << dialtext;
        EXPECT_STREQ(hg_getmenutext(KB_STATPOPUP, 0), "Interner Ablauf :");
        EXPECT_FALSE(kp->x.screenshot(grs.topwinid, "routed").empty());
    });
    kp->choose(9, 4);                  // Diverse / "&Speichern"
    r.step([] { return strcmp(dialtext, "Plan gespeichert!") == 0; });
    // No answer to a confirmation is queued here: the save before it left no unsaved changes, so
    // the program ends without asking.
    kp->choose(9, 0);                  // "Programm&ende"
    EXPECT_EQ(kp->runmain({"board.ddb", "board"}), 0);
    // A step whose condition never came true would still be queued, so an empty queue shows that
    // the script ran to its end.
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(feeds, 1);

    // The saved board: every net connected, no rule violation.
    kbcleanup();
    // Hooks, layout and airline state are set up anew after kbcleanup, in the order SetUp uses,
    // and before the load that relies on them.
    l_hooknet();
    l_hookscan();
    l_hookrules();
    l_initlay();
    mc_initmincon();
    ASSERT_GE(l_loadelem("board.ddb", DDB_CL_LAYOUT, "board", nullptr, 0, 0, 0), 0);
    ASSERT_GE(l_setupflist(), 0);
    // The airlines are computed from the loaded elements, so this follows the load and the figure
    // list setup; the open count is read only afterwards.
    ASSERT_EQ(mc_minallcon(nullptr), 0);
    EXPECT_EQ(mc_opencount(), 0);
    int traces, vias;
    countcopper(&traces, &vias);
    // At least one trace must exist, so that a board that came back without copper does not pass.
    EXPECT_GT(traces, 0);
    ASSERT_EQ(lr_newdrc(nullptr, nullptr), 0);
    EXPECT_EQ(lr_getshortcnt(), 0);
    EXPECT_EQ(lr_getdviolcnt(), 0);
}

} // namespace

namespace {

TEST_F(KbX, StartupProgramReachesTheRouterFunctions)
{
    // The calls before kvb_loadelem run with no layout loaded and show the refusals; the same
    // kinds of call after it show the results on a real board. The part is kept in g because a
    // failed pick overwrites f, so f is set from g again before the next pick.
    kp->pd.compile("ar_st", R"(// Start-up: the router's own functions.
main()
{
    int fh, l, r;
    index L_FIGURE f, g;
    fh = fopen("ar.txt", 1);
    l = 7;
    fprintf(fh, "ask2 %d %d\n", ar_asklayer(l, 2), l);
    fprintf(fh, "ask4 %d\n", ar_asklayer(l, 4));
    fprintf(fh, "pick4 %d\n", ar_pickelem(f, 4));
    fprintf(fh, "pick5 %d\n", ar_pickelem(f, 5));
    fprintf(fh, "pick6 %d\n", ar_pickelem(f, 6));
    fprintf(fh, "mincon %d\n", ar_getmincon());
    fprintf(fh, "wide %d %.4f\n", ar_setwidedraw(0.002), ar_getwidedraw());
    fprintf(fh, "pref %d %d\n", ar_setpickpreflay(1), ar_getpickpreflay());
    fprintf(fh, "hl0 %d\n", ar_highlnet(1, 1));
    fprintf(fh, "load %d\n", kvb_loadelem("board.ddb", "board", 100));
    // A pick of kinds 4 to 6 sets an index that held a part to none.
    forall (f where f.TYP == 3)
        g = f;
    fprintf(fh, "part %d\n", g.TYP);
    f = g;
    r = ar_pickelem(f, 4);
    fprintf(fh, "pick4 %d %d\n", r, f);
    f = g;
    r = ar_pickelem(f, 5);
    fprintf(fh, "pick5 %d %d\n", r, f);
    f = g;
    r = ar_pickelem(f, 6);
    fprintf(fh, "pick6 %d %d\n", r, f);
    // Out-of-range values through variables (constants the compiler refuses).
    l = 9;
    fprintf(fh, "setmc %d %d %d\n", ar_setmincon(3), ar_getmincon(), ar_setmincon(l));
    l = 3;
    fprintf(fh, "pts %d %d\n", ar_storepoint(0.001, 0.002, 0), ar_storepoint(0.001, 0.002, l));
    ar_clearpoints();
    fprintf(fh, "hl %d %d\n", ar_highlnet(1, 1), ar_highlnet(1, 0));
    fclose(fh);
}
)");
    XProgRun &r = kp->run;
    r.step([] { return planclass == 100 && menumainmcode == KB_MAINMENU; });
    // The command line below names only the file, so the element name can only come from the
    // start-up program's own load.
    r.once([] { EXPECT_STREQ(planname, "board"); });
    kp->choose(9, 0);
    EXPECT_EQ(kp->runmain({"board.ddb"}), 0);
    EXPECT_TRUE(r.steps.empty());
    // Some lines traced: "ask2 -1 7" is a refused query that leaves l at 7. "setmc 0 3 -1" accepts
    // 3, reads 3 back and refuses 9. "pts 0 -1" stores a point of kind 0 and refuses kind 3.
    // ar_highlnet answers -1 before the load and 0 after it.
    EXPECT_EQ(ultest::readfile(kp->pd.file("ar.txt")),
              "ask2 -1 7\nask4 -1\npick4 -1\npick5 -1\npick6 -1\nmincon 7\nwide 0 0.0020\npref 0 1\n"
              "hl0 -1\nload 0\npart 3\npick4 -1 -1\npick5 -1 -1\npick6 -1 -1\n"
              "setmc 0 3 -1\npts 0 -1\nhl 0 0\n");
}

} // namespace

namespace {

TEST_F(KbX, KeyDuringTheRunStopsItWhenConfirmed)
{
    XProgRun &r = kp->run;
    int traces = 0, vias = 0;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    // Declined: the run goes on to its end.
    kp->choosekey(3, 0, "a");
    // choosekey sends the key together with the button release, so it is already waiting when the
    // function first polls for a stop, and this prompt follows.
    r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
    r.type("n");
    r.step([] { return arloaddone && menufctactive == 0; });
    // A declined prompt must leave the stop flag clear, otherwise the wait for the second run
    // below could be met by the first.
    r.once([] { EXPECT_EQ(armstopflag, 0); });
    // Confirmed: the run stops at the poll, and its result is stored.
    kp->choosekey(3, 0, "a");
    r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
    r.type("j");
    // arloaddone is already set from the first run and cannot mark the end of this one; the stop
    // flag together with the finished function does.
    r.step([] { return menufctactive == 0 && armstopflag == 1; });
    r.once([&] { countcopper(&traces, &vias); });
    kp->choose(9, 0);
    // The routed result was never saved, so leaving the program asks first; without this answer it
    // would not end.
    r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
    r.type("j");
    EXPECT_EQ(kp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_GT(traces, 0);
}

} // namespace

namespace {

// A pin of a placed part that the netlist does not hold, picked with a
// real click after "&Single Net Route".
TEST_F(KbX, SingleNetRouteOfAPinOutsideTheNetlist)
{
    ASSERT_GE(l_loadelem("board.ddb", DDB_CL_LAYOUT, "board", nullptr, 0, 0, 0), 0);
    lay_named_ref *ref = nullptr;
    // Takes the first placed part in list order; figures with a negative pool index have no pool
    // entry to look at and are skipped.
    for (lay_figure_node *f = figlist; f && !ref; f = f->next)
        if (f->poolidx >= 0 && pooll[f->poolidx]->type == LAY_PT_NREF)
            ref = static_cast<lay_named_ref *>(pooll[f->poolidx]->data);
    ASSERT_NE(ref, nullptr);
    double px, py;
    // The pin position is read under the original name, which the next statement changes.
    ASSERT_TRUE(pinpos(ref->name, 0, &px, &py));
    // Only the layout's reference is renamed. The netlist keeps the old name, so the pin still
    // lies on the board but belongs to no netlist part.
    ref->name[0] = 'Z';
    ASSERT_EQ(l_saveelem("board.ddb", "board", 0, 0, 0), 0);
    // The edited layout is dropped from memory, so the program works on what it loads from the
    // file.
    delplanbuf();
    l_initlay();

    XProgRun &r = kp->run;
    r.step([] { return planclass == 100 && menumainmcode == KB_MAINMENU && menufctactive == 0; });
    kp->choose(4, 0);                  // Interaktion / "&Single Net Route"
    // The click may come only once the function is active; earlier it would not be taken as its
    // pick.
    r.step([] { return menufctactive > 0; });
    // The plan point is turned into pixels inside the queued step, because the view's scale and
    // origin are those of the running program.
    kp->clickworld(px, py);
    r.step([] { return strcmp(dialtext, "Der Pin ist nicht in der Netzliste definiert!") == 0; });
    r.once([&] {
        // The pick was refused before any board was handed to the router, so the feed count stays
        // 0.
        EXPECT_EQ(arfeedcnt, 0);
        EXPECT_FALSE(kp->x.screenshot(grs.topwinid, "pin_outside").empty());
    });
    kp->choose(9, 0);
    EXPECT_EQ(kp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
}

} // namespace

namespace {

// The key program "ar_p" sets the preferred pick layer: the colour table
// named for that layer is loaded from the data file; a layer without a
// table keeps the colours.
TEST_F(KbX, PreferredPickLayerLoadsItsColourTable)
{
    // The three calls cover a layer with a table, a layer without one and a refused layer. The
    // last prints "-1 5": the value 100 is rejected and the earlier 5 stays.
    kp->pd.compile("ar_p", R"(// Key p: preferred pick layers.
main()
{
    int fh;
    fh = fopen("pref.txt", 1);
    fprintf(fh, "%d %d\n", ar_setpickpreflay(1), ar_getpickpreflay());
    fprintf(fh, "%d %d\n", ar_setpickpreflay(5), ar_getpickpreflay());
    fprintf(fh, "%d %d\n", ar_setpickpreflay(100), ar_getpickpreflay());
    fclose(fh);
}
)");
    XProgRun &r = kp->run;
    int old = 0, want = 0, after = 0;
    r.step([] { return planclass == 100 && menumainmcode == KB_MAINMENU && menufctactive == 0; });
    r.once([&] {
        // A table for layer 2 (code 1) whose colour of the layer differs.
        old = laypurecolcode(1);
        // The new colour must differ from the present one: 9 is used, or 10 if the layer already
        // has 9.
        ASSERT_EQ(setcolor(1, old == 9 ? 10 : 9), 0);
        want = laypurecolcode(1);
        ASSERT_EQ(savecoltab("layer_s2"), 0);
        // The old colour is put back after the table was saved, so a later change can only come
        // from loading the table.
        ASSERT_EQ(setcolor(1, old), 0);
    });
    r.key("p");
    r.step([] { return pickpreflay == 5; });
    // pickpreflay is 5 from the second call on, before the key program has made its third call and
    // closed its file; the pause gives it time to finish.
    r.pause(5);
    // The last accepted layer is 5, which has no table, so the colour loaded for layer code 1 must
    // still be in place.
    r.once([&] { after = laypurecolcode(1); });
    kp->choose(9, 0);
    EXPECT_EQ(kp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    // If both colours were equal, the next check would pass without any table having been loaded.
    EXPECT_NE(want, old);
    EXPECT_EQ(after, want);
    EXPECT_EQ(ultest::readfile(kp->pd.file("pref.txt")), "0 1\n0 5\n-1 5\n");
}

} // namespace

namespace {

// Memory ran out: the kernel run is ended, "&Speichern" still saves, and
// "Programm&ende" still asks while the layout has unsaved changes.
TEST_F(KbX, OutOfMemoryStateEndsTheRunAndStillSaves)
{
    XProgRun &r = kp->run;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    kp->choose(3, 0);                  // "&Voll-Autorouter": a kernel run is open
    r.step([] { return arloaddone && menufctactive == 0; });
    r.once([] {
        // The kernel run stays open after the menu function has returned. This is checked first,
        // as otherwise the 0 expected after saving would prove nothing.
        EXPECT_EQ(arinitdone, 1);
        // The state is set by hand instead of using up memory; the program meets it at the next
        // menu choice.
        vi_outmemflag = 1;
        unsavedplan = 1;
    });
    kp->choose(9, 4);                  // "&Speichern"
    r.step([] { return strcmp(dialtext, "Plan gespeichert!") == 0; });
    r.once([] {
        EXPECT_EQ(arinitdone, 0);
        EXPECT_EQ(unsavedplan, 0);
        // The save has just cleared the flag. It is set again so that leaving the program has
        // something to ask about.
        unsavedplan = 1;
    });
    kp->choose(9, 0);                  // "Programm&ende" asks
    r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
    r.type("j");
    EXPECT_EQ(kp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
}

} // namespace

namespace {

// The key program "ar_k" picks with real clicks: a part at its origin, a
// trace on its first segment, a fill area inside it, and a fill area where
// there is none.
TEST_F(KbX, PickElementByKeyProgram)
{
    // The picks ask for kinds 3, 2, 1 and 1, so the clicks queued below must come in the order
    // part, trace, fill area, empty place. Each output line holds the result and the index picked,
    // with -1 for none.
    kp->pd.compile("ar_k", R"(// Key k: picks.
main()
{
    int fh, r;
    index L_FIGURE f;
    fh = fopen("pick.txt", 1);
    r = ar_pickelem(f, 3);
    fprintf(fh, "%d %d\n", r, f);
    r = ar_pickelem(f, 2);
    fprintf(fh, "%d %d\n", r, f);
    r = ar_pickelem(f, 1);
    fprintf(fh, "%d %d\n", r, f);
    r = ar_pickelem(f, 1);
    fprintf(fh, "%d %d\n", r, f);
    fclose(fh);
}
)");
    // The part and the trace, from the saved board.
    ASSERT_GE(l_loadelem("board.ddb", DDB_CL_LAYOUT, "board", nullptr, 0, 0, 0), 0);
    // trx doubles as the "no trace found yet" mark, so a midpoint at exactly x = 0 does not count
    // and the search goes on. The name try_ avoids the C++ keyword.
    double partx = 0, party = 0, trx = 0, try_ = 0;
    std::string partname;
    for (lay_figure_node *f = figlist; f; f = f->next) {
        if (f->poolidx < 0)
            continue;
        lay_pool_entry *e = pooll[f->poolidx];
        if (e->type == LAY_PT_NREF && partname.empty()) {
            const lay_named_ref *r = static_cast<lay_named_ref *>(e->data);
            partname = r->name;
            partx = r->x;
            party = r->y;
        } else if (e->type == LAY_PT_PATH && trx == 0) {
            const lay_path_rec *p = static_cast<lay_path_rec *>(e->data);
            // Needs a trace on a layer numbered 0 or higher whose first segment is plain: the
            // midpoint taken below lies on the copper only if that segment is straight.
            if (p->layer < 0 || p->npoints < 2 || p->points[1].kind != 0)
                continue;
            trx = (p->points[0].x + p->points[1].x) / 2;
            try_ = (p->points[0].y + p->points[1].y) / 2;
        }
    }
    ASSERT_FALSE(partname.empty());
    ASSERT_NE(trx, 0);
    // A fill area between the outline and the workspace's corner.
    const lay_poly_point fill[4] = {{-95, -95, 0}, {-65, -95, 0}, {-65, -65, 0}, {-95, -65, 0}};
    // The square runs from -95 to -65 both ways, so the click at (-80, -80) hits its centre. The 7
    // is the polygon type that the check on the picked element expects back.
    int fidx = li_newpoly(0, -1, 7, 0, fill, 4);
    ASSERT_GE(fidx, 0);
    ASSERT_NE(l_creafiglist(figlend, fidx), nullptr);
    ASSERT_EQ(l_saveelem("board.ddb", "board", 0, 0, 0), 0);
    delplanbuf();
    l_initlay();

    XProgRun &r = kp->run;
    std::string picked;
    int pathtype = -1;
    r.step([] { return planclass == 100 && menumainmcode == KB_MAINMENU && menufctactive == 0; });
    r.key("k");
    // Nothing the test watches tells that the key program has reached its next pick, so fixed
    // pauses separate the clicks.
    r.pause(10);
    kp->clickworld(partx, party);
    r.pause(10);
    kp->clickworld(trx, try_);
    r.pause(10);
    kp->clickworld(-80, -80);
    r.pause(10);
    // The part's origin lies outside the added fill area, so the second pick of kind 1 finds
    // nothing here.
    kp->clickworld(partx, party);
    // The key program creates the file before its first pick, so its existence alone does not show
    // that the picks are over; the idle menu and the pause count as well.
    r.step([this] { return access(kp->pd.file("pick.txt").c_str(), 0) == 0 && menufctactive == 0; });
    r.pause(5);
    r.once([&] {
        int a, pa, b, pb, c, pc, d, pd;
        std::string out = ultest::readfile(kp->pd.file("pick.txt"));
        // A failing ASSERT leaves only this lambda, not the test. `picked` then stays empty and
        // the comparison after the run fails too.
        ASSERT_EQ(sscanf(out.c_str(), "%d %d\n%d %d\n%d %d\n%d %d", &a, &pa, &b, &pb, &c, &pc,
                         &d, &pd),
                  8)
            << out;
        EXPECT_EQ(a, 0);
        // The index comes from a text file and is checked against the pool's range before it is
        // used to read the pool.
        ASSERT_GE(pa, 0);
        ASSERT_LT(pa, pooln);
        if (pooll[pa]->type == LAY_PT_NREF)
            picked = static_cast<lay_named_ref *>(pooll[pa]->data)->name;
        EXPECT_EQ(b, 0);
        ASSERT_GE(pb, 0);
        ASSERT_LT(pb, pooln);
        pathtype = pooll[pb]->type;
        EXPECT_EQ(c, 0);
        ASSERT_GE(pc, 0);
        ASSERT_LT(pc, pooln);
        ASSERT_EQ(pooll[pc]->type, LAY_PT_POLY);
        EXPECT_EQ(static_cast<lay_poly_rec *>(pooll[pc]->data)->ptype, 7);
        EXPECT_EQ(d, -1);
        EXPECT_EQ(pd, -1);
    });
    kp->choose(9, 0);
    EXPECT_EQ(kp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    // Compared by name and not by pool index, because the program loaded the board anew and the
    // indexes need not match those seen before the run.
    EXPECT_EQ(picked, partname);
    EXPECT_EQ(pathtype, LAY_PT_PATH);
}

} // namespace

namespace {

// A key program run while a menu function waits for a pick may not load
// an element: the load hook answers -1 and the layout stays.
TEST_F(KbX, LoadFromAKeyProgramInsideAMenuFunctionIsRefused)
{
    // The same call succeeds with 0 when a start-up program makes it; here only the moment of the
    // call differs.
    kp->pd.compile("ar_l", R"(// Key l: a load.
main()
{
    int fh;
    fh = fopen("load.txt", 1);
    fprintf(fh, "load %d\n", kvb_loadelem("board.ddb", "board", 100));
    fclose(fh);
}
)");
    XProgRun &r = kp->run;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    kp->choose(4, 0);                  // "&Single Net Route" waits for a pin
    r.step([] { return menufctactive > 0; });
    r.pause(5);
    r.key("l");
    r.step([this] { return access(kp->pd.file("load.txt").c_str(), 0) == 0; });
    r.pause(5);
    // A click one unit inside the workspace corner ends the waiting pick, so that the menu is idle
    // again and the program can be left.
    kp->clickworld(cp.wslx + 1, cp.wsly + 1);
    r.step([] { return menufctactive == 0; });
    kp->choose(9, 0);
    EXPECT_EQ(kp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(ultest::readfile(kp->pd.file("load.txt")), "load -1\n");
}

} // namespace

namespace {

// Parts of the netlist without a reference in the layout.
int unplacedparts()
{
    int n = 0;
    for (int k = 0; k < cpartn; k++) {
        lay_figure_node *at;
        // A search result of 0 adds one, so 5 netlist parts of which 3 are found give 2. The node
        // returned in `at` is not used.
        n += !l_nrefsearch(cpartl[k]->name, &at);
    }
    return n;
}

TEST_F(KbX, PlacementAndPlaceAndRouteFromTheMenus)
{
    bg_params p;
    bg_defaults(&p);
    p.nodes = 300;
    p.siglayers = 2;
    l_initlay();
    // The board goes into a file of its own; the board.ddb written by SetUp is left alone.
    ASSERT_EQ(bg_writeunplaced(&p, kp->pd.file("plc.ddb").c_str(), 2, 1, nullptr), 0);
    l_initlay();

    XProgRun &r = kp->run;
    int before = -1, after = -1;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([&] { before = unplacedparts(); });
    kp->choose(2, 0);                  // Plazierung / "&Voll-Autoplace"
    // Both closing messages are accepted, so a run that leaves parts over fails at the count below
    // instead of waiting here for the other message.
    r.step([] {
        return menufctactive == 0 && (strcmp(dialtext, "Es wurden keine Fehler festgestellt.") == 0 ||
                                      strstr(dialtext, "konnten nicht plaziert") != nullptr);
    });
    r.once([&] {
        after = unplacedparts();
        EXPECT_FALSE(kp->x.screenshot(grs.topwinid, "placed").empty());
    });
    kp->choose(4, 2);                  // Interaktion / "&Plazieren/routen"
    r.step([] { return menufctactive == 0 && strstr(dialtext, "Routes") != nullptr; });
    kp->choose(9, 4);                  // Diverse / "&Speichern"
    r.step([] { return strcmp(dialtext, "Plan gespeichert!") == 0; });
    kp->choose(9, 0);                  // "Programm&ende"
    EXPECT_EQ(kp->runmain({"plc.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    // Some parts must have been missing at the start, or the 0 expected afterwards would say
    // nothing about the placement.
    EXPECT_GT(before, 0);
    EXPECT_EQ(after, 0);

    // The saved board: every part placed, every net connected.
    kbcleanup();
    l_hooknet();
    l_hookscan();
    l_hookrules();
    l_initlay();
    mc_initmincon();
    ASSERT_GE(l_loadelem("plc.ddb", DDB_CL_LAYOUT, "board", nullptr, 0, 0, 0), 0);
    ASSERT_GE(l_setupflist(), 0);
    // Counted again on the reloaded file: the earlier count came from the program's memory and
    // does not show that the placement was saved.
    EXPECT_EQ(unplacedparts(), 0);
    ASSERT_EQ(mc_minallcon(nullptr), 0);
    EXPECT_EQ(mc_opencount(), 0);
    int traces, vias;
    countcopper(&traces, &vias);
    EXPECT_GT(traces, 0);
}

} // namespace

namespace {

TEST_F(KbX, PlacementModesThroughTheUserLanguage)
{
    // The first prompt is expected to offer 2 passes, so values left by an earlier test in this
    // process must be cleared first.
    a_reset();
    // Each kvb_callmenu returns only when its prompt or menu has been answered, so the steps below
    // answer them in the order 211, 209, 207, 212.
    kp->pd.compile("ar_st", R"(// Start-up: the placement prompts and mode menus by their codes.
main()
{
    int fh, a, b, c, d;
    a = kvb_callmenu(211);
    b = kvb_callmenu(209);
    c = kvb_callmenu(207);
    d = kvb_callmenu(212);
    fh = fopen("plc.txt", 1);
    fprintf(fh, "%d %d %d %d\n", a, b, c, d);
    fclose(fh);
}
)");
    XProgRun &r = kp->run;
    r.step([] { return strstr(dialtext, "Anzahl Durchgaenge : 2 (1..99) ? ") != nullptr; });
    r.type("7");
    r.step([] { return strstr(dialtext, "Expansionswert") != nullptr; });
    r.type("0.5");
    r.step([] { return menusubmcode == 134; });
    r.menurow(PULLROW + 1);            // "&SMD-Spiegeln"
    r.step([] { return menusubmcode == 132; });
    r.menurow(PULLROW + 3);            // "&Keine Swaps"
    r.step([] { return menumainmcode == KB_MAINMENU && menufctactive == 0; });
    kp->choose(9, 0);
    EXPECT_EQ(kp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(ultest::readfile(kp->pd.file("plc.txt")), "0 0 0 0\n");
    // With -1 these calls serve to read the value, as does the -1 put into v for a_setdist.
    EXPECT_EQ(a_setpar(A_PASSCOUNT, -1), 7);
    EXPECT_EQ(a_setpar(A_MIRRMODE, -1), 1);
    EXPECT_EQ(a_setpar(A_PARTSWAPEN, -1), 0);
    EXPECT_EQ(a_setpar(A_PGSWAPEN, -1), 0);
    double v = -1;
    ASSERT_EQ(a_setdist(A_EXPANDVAL, &v), 0);
    // The typed 0.5 is held internally multiplied by this factor, so about 18.8976 is expected.
    EXPECT_NEAR(v, 0.5 * 37.795275590551185, 1e-6);
    // The parameters outlive the program run, so they are reset for whichever test follows in this
    // process.
    a_reset();
}

} // namespace

namespace {

// The router's element functions are the layout editor's: a start-up
// program builds, changes and deletes elements, renames a part and sets a
// net attribute; the stored layout, loaded again, shows every change.
TEST_F(KbX, StartupProgramChangesElementsThroughTheSharedFunctions)
{
    std::string part, net;
    l_initlay();
    ASSERT_EQ(l_loadelem("board.ddb", DDB_CL_LAYOUT, "board", nullptr, 0, 0, 0), 0);
    // The part must be both placed and in the netlist, since the rename in the program is expected
    // to succeed.
    for (lay_figure_node *n = figlist; n && part.empty(); n = n->next)
        if (pooll[n->poolidx]->type == LAY_PT_NREF &&
            l_findconpart(static_cast<lay_named_ref *>(pooll[n->poolidx]->data)->name) >= 0)
            part = static_cast<lay_named_ref *>(pooll[n->poolidx]->data)->name;
    ASSERT_FALSE(part.empty());
    ASSERT_GT(ctreen, 0);
    net = ctreel[0]->name;
    // The net gets the attribute beforehand, because the program's call changes an existing one:
    // ROUTE then goes from a to b, while NOATTR is answered with -4.
    ASSERT_EQ(li_addtreeattr(ctreel[0], "ROUTE", "a"), 0);
    ASSERT_EQ(l_saveelem("board.ddb", "board", 0, 0, 0), 0);
    l_initlay();
    // Elements are found again by unusual values instead of by index. The trace is stored with
    // width 0.00027 and found between 0.000265 and 0.000275; after its change to 0.00028 the
    // reloaded one is found between 0.000275 and 0.000285. Storing as "t2" and reloading makes the
    // last part report the file's contents.
    std::string prog = R"(// Start-up: elements changed through the router's functions.
main()
{
    int fh, bad;
    index L_FIGURE f, tr, tx, v;
    index L_POINT p;
    index L_LINE l;
    index L_CNET n;
    index L_ATTRIBUTE a;
    fh = fopen("ar.txt", 1);
    fprintf(fh, "load %d\n", kvb_loadelem("board.ddb", "board", 100));
    ar_clearpoints();
    ar_storepoint(0.001, 0.001, 0);
    fprintf(fh, "path one point %d\n", ar_storepath(0, 0.00027));
    ar_storepoint(0.003, 0.001, 0);
    fprintf(fh, "path %d\n", ar_storepath(0, 0.00027));
    fprintf(fh, "via %d %d\n", ar_storeuref("BGVIA", 0.007, 0.008, 0.0, 0, 0),
            ar_storeuref("NOVIA", 0.007, 0.008, 0.0, 0, 0));
    fprintf(fh, "part %d %d\n", ar_storepart("X1", "BGR2", 0.04, 0.041, 0.5, 1),
            ar_storepart("X1", "BGR2", 0.0, 0.0, 0.0, 0));
    forall (f where f.TYP == 2 && f.SIZE > 0.000265 && f.SIZE < 0.000275)
        tr = f;
    forall (f where f.TYP == 4 && f.X > 0.0069 && f.X < 0.0071)
        v = f;
    fprintf(fh, "trace %d %d %d %d\n", ar_elemposchg(tr, 0.002, 0.001), ar_elemsizechg(tr, 0.00028),
            ar_elemlaychg(tr, 1), ar_elemfixchg(tr, 1));
    fprintf(fh, "trace angle %d mirror %d\n", ar_elemangchg(tr, 1.0), ar_elemmirrchg(tr, 1));
    fprintf(fh, "via delete %d %d\n", ar_delelem(v), ar_delelem(v));
    forall (f where f.TYP == 3 && f.NAME == "X1")
        tx = f;
    fprintf(fh, "part angle %d mirror %d\n", ar_elemangchg(tx, 0.25), ar_elemmirrchg(tx, 0));
    fprintf(fh, "rename %d %d\n", ar_partnamechg("@PART@", "ZZ1"), ar_partnamechg("NOPART", "ZZ2"));
    fprintf(fh, "attribute %d %d\n", ar_setnetattrib("@NET@", "ROUTE", "b"),
            ar_setnetattrib("@NET@", "NOATTR", "b"));
    bad = 3;
    fprintf(fh, "top layer %d\n", ar_setplantoplay(bad));
    fprintf(fh, "store %d\n", kvb_storeelem("board.ddb", "t2"));
    fprintf(fh, "reload %d\n", kvb_loadelem("board.ddb", "t2", 100));
    forall (f where f.TYP == 2 && f.SIZE > 0.000275 && f.SIZE < 0.000285) {
        fprintf(fh, "trace layer %d fixed %d:", f.LAYER, f.FIXED);
        l = f.LINE;
        forall (p of l)
            fprintf(fh, " %.4f,%.4f", p.X * 1000.0, p.Y * 1000.0);
        fprintf(fh, "\n");
    }
    forall (f where f.TYP == 4 && f.X > 0.0069 && f.X < 0.0071)
        fprintf(fh, "via left\n");
    forall (f where f.TYP == 3 && f.NAME == "X1")
        fprintf(fh, "part X1 %.4f %d\n", f.ANGLE, f.MIRROR);
    forall (f where f.TYP == 3 && (f.NAME == "ZZ1" || f.NAME == "@PART@"))
        fprintf(fh, "part %s\n", f.NAME);
    forall (n where n.NAME == "@NET@")
        forall (a of n)
            fprintf(fh, "attribute %s %s\n", a.NAME, a.VALUE);
    fprintf(fh, "top layer %d\n", lay_plantoplay());
    fclose(fh);
}
)";
    // Puts the real names in for both marks wherever they occur. The search resumes behind the
    // inserted text, so a name that contained the mark itself could not cause an endless loop.
    for (const auto &[from, to] : {std::pair<std::string, std::string>{"@PART@", part}, {"@NET@", net}})
        for (size_t at = prog.find(from); at != std::string::npos; at = prog.find(from, at + to.size()))
            prog.replace(at, from.size(), to);
    kp->pd.compile("ar_st", prog);
    XProgRun &r = kp->run;
    r.step([] { return planclass == 100 && menumainmcode == KB_MAINMENU; });
    kp->choose(9, 0);
    EXPECT_EQ(kp->runmain({"board.ddb"}), 0);
    EXPECT_TRUE(r.steps.empty());
    // The trace ran from (1, 1) to (3, 1) in thousandths; moving it to (2, 1) places its first
    // point there and shifts the second to (4, 1). The refused one-point store kept its point,
    // which is why a single further point completed the path. No "via left" line may appear, and
    // part X1 shows the changed angle 0.25 and mirror 0.
    EXPECT_EQ(ultest::readfile(kp->pd.file("ar.txt")),
              "load 0\npath one point -3\npath 0\nvia 0 -2\npart 0 -3\ntrace 0 0 0 0\n"
              "trace angle -2 mirror -2\nvia delete 0 -1\npart angle 0 mirror 0\nrename 0 -2\n"
              "attribute 0 -4\ntop layer 0\nstore 0\nreload 0\n"
              "trace layer 1 fixed 1: 2.0000,1.0000 4.0000,1.0000\n"
              "part X1 0.2500 0\npart ZZ1\n"
              "attribute ROUTE b\ntop layer 3\n");
}

} // namespace
