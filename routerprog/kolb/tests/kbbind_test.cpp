// The router binding on generated boards, headless: the feed, the routing
// run written back into the layout, the undo step, the feed skipped without
// a change, the checks of the feed and the stored options.
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <functional>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "layout/layelem.h"
#include "base/memalloc.h"
#include "router/rkern_int.h"
#include "routerprog/kolb/kolbfeed.h"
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

// The options as the class 301 element of the layout holds them, decoded
// here from its bytes (tags 1 to 6 in writing order, then 0).
struct StoredOptions {
    int resol = -2, viagrid = -1, viamax = -1, ongrid = -1, pinct = -1, subgrid = -1,
        gridless = -1;
    double mindist = 0, stdwidth = 0, griddist = 0;
    int dir[RP_NLAYERS];
};

void readstored(const std::string &file, const char *name, StoredOptions *o)
{
    for (int &d : o->dir)
        d = -1;
    ddb_handle h = f_open(file.c_str(), 0);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_search(h, DDB_CL_ROUTPARAM, name), 0);
    int tag = -1;
    for (int want = 1; want <= 7; want++) {
        ASSERT_EQ(f_loadint(h, &tag), 0);
        ASSERT_EQ(tag, want % 7);
        switch (tag) {
        case 1:
            ASSERT_EQ(f_loadint(h, &o->resol), 0);
            ASSERT_EQ(f_loaddbl(h, &o->mindist), 0);
            ASSERT_EQ(f_loaddbl(h, &o->stdwidth), 0);
            o->griddist = o->resol >= 0 && o->resol < RP_NRESOL ? rp_restab[o->resol].grid : 0;
            if (o->resol < 0) {
                ASSERT_EQ(f_loaddbl(h, &o->griddist), 0);
            }
            break;
        case 2:
            ASSERT_EQ(f_loadint(h, &o->viagrid), 0);
            break;
        case 3:
            for (;;) {
                int l, d;
                ASSERT_EQ(f_loadint(h, &l), 0);
                if (l == -1)
                    break;
                ASSERT_EQ(f_loadint(h, &d), 0);
                ASSERT_GE(l, 0);
                ASSERT_LT(l, RP_NLAYERS);
                o->dir[l] = d;
            }
            break;
        case 4:
            ASSERT_EQ(f_loadint(h, &o->viamax), 0);
            ASSERT_EQ(f_loadint(h, &o->ongrid), 0);
            ASSERT_EQ(f_loadint(h, &o->pinct), 0);
            break;
        case 5:
            ASSERT_EQ(f_loadint(h, &o->subgrid), 0);
            break;
        case 6:
            ASSERT_EQ(f_loadint(h, &o->gridless), 0);
            break;
        }
    }
    EXPECT_EQ(f_end(h), 0);
    EXPECT_EQ(f_close(h), 0);
}

// Every field of the stored element against the options in memory. The
// lengths are stored as 4-byte reals.
void expectstored(const std::string &file)
{
    StoredOptions o;
    ASSERT_NO_FATAL_FAILURE(readstored(file, "board", &o));
    EXPECT_EQ(o.resol, bresol);
    EXPECT_FLOAT_EQ((float)o.mindist, (float)bmindist);
    EXPECT_FLOAT_EQ((float)o.stdwidth, (float)bstdwidth);
    EXPECT_FLOAT_EQ((float)o.griddist, (float)bgriddist);
    EXPECT_EQ(o.viagrid, bviagrid);
    EXPECT_EQ(o.viamax, btrviamax);
    EXPECT_EQ(o.ongrid, btrongrid);
    EXPECT_EQ(o.pinct, btrpinct);
    EXPECT_EQ(o.subgrid, bsubgrid);
    EXPECT_EQ(o.gridless, bgridless);
    for (int l = 0; l < RP_NLAYERS; l++)
        EXPECT_EQ(o.dir[l], latab[l].dir) << "layer " << l;
}

// Options changed through their menu functions are what the next feed
// stores, every one of them; a change during a kernel run makes the next
// function feed again and store the new values.
TEST_F(KbBind, EveryFeedStoresTheOptions)
{
    defusrunit = 0;                    // lengths answered in millimetres
    board(200);
    const double MM = 960.0 / 25.4;

    choose(10);                        // the special grid of 0.5 mm
    text("0.5");
    runmenufct(501, 0);
    text("0.2");
    runmenufct(503, 0);                // minimum distance
    text("0.15");
    runmenufct(504, 0);                // standard width
    text("7");
    runmenufct(502, 0);                // vias per connection
    choose(1);
    runmenufct(505, 0);                // via grid 1/10"
    choose(1);
    runmenufct(507, 0);                // subgrid 2
    choose(1);
    runmenufct(508, 0);                // gridless
    choose(1);
    runmenufct(509, 0);                // on-grid traces
    choose(1);
    runmenufct(510, 0);                // pin contact mode
    text("1");                         // layer 1 vertical, layer 2 all directions
    text("v");
    text("2");
    text("a");
    text("");
    runmenufct(506, 0);
    ASSERT_EQ(bresol, -1);
    ASSERT_NEAR(bgriddist, 0.5 * MM, 1e-6);
    ASSERT_NEAR(bmindist, 0.2 * MM, 1e-6);
    ASSERT_NEAR(bstdwidth, 0.15 * MM, 1e-6);
    ASSERT_EQ(btrviamax, 7);
    ASSERT_EQ(bviagrid, 1);
    ASSERT_EQ(bsubgrid, 2);
    ASSERT_EQ(bgridless, 1);
    ASSERT_EQ(btrongrid, 1);
    ASSERT_EQ(btrpinct, 1);
    ASSERT_EQ(latab[0].dir, 2);
    ASSERT_EQ(latab[1].dir, 3);

    ASSERT_EQ(initrouter(0), 0) << dialog();
    EXPECT_EQ(arfeedcnt, 1);
    expectstored(design);

    // Back to a standard grid and the other switch values while the run
    // lasts: the next function feeds and stores them.
    choose(3);
    runmenufct(501, 0);
    text("3");
    runmenufct(502, 0);
    const int switches[][2] = {{505, 2}, {507, 0}, {508, 0}, {509, 0}, {510, 0}};
    for (const auto &sw : switches) {
        choose(sw[1]);
        runmenufct(sw[0], 0);
    }
    ASSERT_EQ(bresol, 3);
    ASSERT_EQ(btrviamax, 3);
    ASSERT_EQ(bviagrid, 2);
    ASSERT_EQ(bsubgrid, 1);
    ASSERT_EQ(bgridless, 0);
    ASSERT_EQ(btrongrid, 0);
    ASSERT_EQ(btrpinct, 0);
    ASSERT_EQ(initrouter(0), 0) << dialog();
    EXPECT_EQ(arfeedcnt, 2);
    expectstored(design);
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

// A layout that cannot be fed: each lack gives its dialog, and no kernel
// run stays open. A split plane on a power layer without a net cannot reach
// the kernel (whose power layers are those with a net).
TEST_F(KbBind, FeedRefusesAnIncompleteLayout)
{
    struct Case {
        const char *what;
        std::function<void()> breakit, mend;
        const char *dialog;
    };
    int keep = 0;
    const Case cases[] = {
        {"no netlist", [&] { keep = ctreen, ctreen = 0; }, [&] { ctreen = keep; },
         "Die Verbindungsliste fehlt!"},
        {"no standard via",
         [] {
             for (lay_figure_node *f = figlist; f; f = f->next)
                 if (f->poolidx >= 0 && pooll[f->poolidx]->type == LAY_PT_INTREF) {
                     l_delfiglist(f);
                     return;
                 }
         },
         [] {}, "Die Standardvia Definition fehlt!"},
        {"split plane above a power layer without net",
         [&] { keep = cp.powlaynet[1], cp.powlaynet[1] = -1; }, [&] { cp.powlaynet[1] = keep; },
         "Die Bauteil-Definitionen sind ungeeignet!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        delplanbuf();
        l_initlay();
        kbreset();
        board(200);
        c.breakit();
        dialtext[0] = 0;
        EXPECT_EQ(efullrouter(), -1);
        EXPECT_STREQ(dialtext, c.dialog);
        EXPECT_EQ(arinitdone, 0);
        EXPECT_EQ(arloaddone, 0);
        c.mend();
    }
}

// Every pad stack with content is entered twice: plain under its name and
// as its mirrored variant under "*" + name, whose id is the pool index of
// the stack's first content element and whose row maps back to the stack.
// The pins of mirrored parts take the variant, the others the plain stack.
TEST_F(KbBind, MirroredPartsUseThePadStacksMirroredVariant)
{
    board(200);
    ASSERT_EQ(initrouter(0), 0) << dialog();
    int th = -1;
    for (int i = 0; i < pooln; i++)
        if (pooll[i]->type == LAY_PT_MACRO && pooll[i]->data &&
            strcmp(static_cast<lay_macro_header *>(pooll[i]->data)->name, "BGTH") == 0)
            th = i;
    ASSERT_GE(th, 0);
    int var = pooll[th]->next;
    ASSERT_GE(var, 0);
    int rows = 0;
    for (int i = 0; i < padstkn; i++) {
        if (padstkl[i].id == var) {
            EXPECT_STREQ(padstkl[i].name, "*BGTH");
            EXPECT_EQ(padstkl[i].pool, th);
            rows++;
        }
    }
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(kb_padstkpool(var), th);
    int plain = router::rp_findpadstack(th), mirrored = router::rp_findpadstack(var);
    ASSERT_GE(plain, 0);
    ASSERT_GE(mirrored, 0);
    int nmir = 0, nplain = 0;
    for (int i = 0; i < router::rv_pin.n; i++) {
        const router::rt_pin *p = router::rv_pin[i];
        if (!p || p->part < 0 || p->value >= 0)
            continue;
        int stk = router::rv_plcoff[p->shape]->padstack;
        if (router::rv_part[p->part]->mirror >= 0) {
            EXPECT_EQ(stk, mirrored);
            nmir++;
        } else {
            EXPECT_EQ(stk, plain);
            nplain++;
        }
    }
    EXPECT_GT(nmir, 0);
    EXPECT_GT(nplain, 0);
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

namespace {

void point(double x, double y)
{
    hg_storeiactitem(HG_IACTPOINT, 1, x, y, nullptr, 0, 0, 16);   // left button
}

TEST_F(KbBind, SingleNetRouteOfPickedPins)
{
    board(200);
    double x, y;
    // A pin whose part the netlist does not hold.
    const char *name = cpartl[3]->name;
    ASSERT_TRUE(pinpos(name, 0, &x, &y));
    lay_figure_node *f = figlist;
    while (f && !(f->poolidx >= 0 && pooll[f->poolidx]->type == LAY_PT_NREF &&
                  strcmp(static_cast<lay_named_ref *>(pooll[f->poolidx]->data)->name, name) == 0))
        f = f->next;
    ASSERT_NE(f, nullptr);
    std::string old = name;
    static_cast<lay_named_ref *>(pooll[f->poolidx]->data)->name[0] = 'Z';
    point(x, y);
    EXPECT_EQ(eroutenet(), -1);
    EXPECT_STREQ(dialtext, "Der Pin ist nicht in der Netzliste definiert!");
    static_cast<lay_named_ref *>(pooll[f->poolidx]->data)->name[0] = old[0];

    // Nothing near the point.
    point(cp.wslx + 1, cp.wsly + 1);
    EXPECT_EQ(eroutenet(), -1);
    EXPECT_STREQ(dialtext, "Kein Pick Element gefunden!");

    // A pin with a net: its net is routed.
    for (int p = 0; p < cpartn; p++) {
        const lay_con_part *cpp = cpartl[p];
        for (int k = 0; k < cpp->pinn; k++) {
            if (cpp->pins[k]->netnum < 0)
                continue;
            // Find the pin's place in the macro's content.
            int mac = cpp->macro, pos = 0, at = -1;
            for (int i = pooll[mac]->next; i >= 0; i = pooll[i]->next)
                if (pooll[i]->type == LAY_PT_NREF && pos++ >= 0 && i == cpp->pins[k]->pinref)
                    at = pos - 1;
            if (at < 0 || !pinpos(cpp->name, at, &x, &y))
                continue;
            point(x, y);
            EXPECT_EQ(eroutenet(), 0) << dialog();
            EXPECT_EQ(arloaddone, 1);
            return;
        }
    }
    ADD_FAILURE() << "no pin with a net";
}

} // namespace

namespace {

TEST_F(KbBind, UserLanguageLoadHook)
{
    board(200);
    menufctactive = 1;
    EXPECT_EQ(ulloadelem(design.c_str(), DDB_CL_LAYOUT, "board"), -1);
    menufctactive = 0;
    EXPECT_EQ(ulloadelem(design.c_str(), DDB_CL_PADSTACK, "bgth"), -2);
    ASSERT_EQ(efullrouter(), 0) << dialog();
    // A load ends the kernel run.
    EXPECT_EQ(ulloadelem(design.c_str(), DDB_CL_LAYOUT, "board"), 0);
    EXPECT_EQ(arinitdone, 0);
    EXPECT_STREQ(dialtext, "Plan geladen!");
}

} // namespace

namespace {

TEST_F(KbBind, SwitchStaysWhenTheSaveFails)
{
    board(200);
    unsavedplan = 1;
    // The design file's place is a directory now: the save fails.
    std::string dir = pd.file("asdir.ddb");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    snprintf(pfname, sizeof pfname, "%s", dir.c_str());
    dialtext[0] = 0;
    EXPECT_EQ(evog(), -1);
    EXPECT_NE(dialtext[0], 0);
    EXPECT_EQ(planclass, DDB_CL_LAYOUT);
    dialtext[0] = 0;
    EXPECT_EQ(eshell(), -1);
    EXPECT_NE(dialtext[0], 0);
    unsavedplan = 0;
}

} // namespace

namespace {

// The output callbacks of one routing function: each new output replaces
// the one before it, paths and vias the kernel was given (ids >= 0) and
// vias of unknown pad stacks are not written back, and the whole function
// stays one undo step.
TEST_F(KbBind, OutputsReplaceEachOtherAndGivenCopperStaysOut)
{
    board(200);
    int t0, v0;
    countcopper(&t0, &v0);
    ASSERT_EQ(initrouter(0), 0) << dialog();
    ASSERT_GT(padstkn, 0);
    const r_hostcalls *h = kb_hosttable();
    int stk = padstkl[0].id;
    auto path = [&](int id, double y) {
        ASSERT_EQ(h->r_stfpoint(nullptr, 4, id, 0, 0, 12.0, 0, 10, y, 0), 0);
        ASSERT_EQ(h->r_stnpoint(nullptr, 60, y, 0), 0);
        ASSERT_EQ(h->r_stlpoint(nullptr), 0);
    };
    ASSERT_EQ(h->r_stclear(nullptr, 1), 0);
    int t1, v1;
    countcopper(&t1, &v1);               // the unfixed copper is gone
    EXPECT_LT(t1, t0);
    path(-1, 5);
    path(3, 7);                          // given to the kernel: not stored
    ASSERT_EQ(h->r_stvia(nullptr, 4, -1, 0, stk, 0, 30, 5), 0);
    ASSERT_EQ(h->r_stvia(nullptr, 4, 2, 0, stk, 0, 40, 5), 0);
    ASSERT_EQ(h->r_stvia(nullptr, 4, -1, 0, 987654, 0, 50, 5), 0);
    int t2, v2;
    countcopper(&t2, &v2);
    EXPECT_EQ(t2, t1 + 1);
    EXPECT_EQ(v2, v1 + 1);
    // A second output of the same function replaces the first.
    ASSERT_EQ(h->r_stclear(nullptr, 1), 0);
    path(-1, 9);
    ASSERT_EQ(h->r_stterm(nullptr), 0);
    int t3, v3;
    countcopper(&t3, &v3);
    EXPECT_EQ(t3, t1 + 1);
    EXPECT_EQ(v3, v1);
    // One undo step: the board before the function.
    ASSERT_EQ(eundostep(0), 0);
    int t4, v4;
    countcopper(&t4, &v4);
    EXPECT_EQ(t4, t0);
    EXPECT_EQ(v4, v0);
}

TEST_F(KbBind, FullPointBufferShowsTheMemoryDialog)
{
    const r_hostcalls *h = kb_hosttable();
    ASSERT_EQ(h->r_stfpoint(nullptr, 1, -1, 0, 0, 12.0, 0, 0, 0, 0), 0);
    m_setfaillimit(0);
    int r = 0;
    for (int i = 1; i <= 200 && r == 0; i++)
        r = h->r_stnpoint(nullptr, i, 0, 0);
    m_setfaillimit(-1);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(vi_outmemflag, 1);
    EXPECT_NE(dialtext[0], 0);
    vi_outmemflag = 0;
    kb_resetoutput();
}

} // namespace
