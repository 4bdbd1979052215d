// The router binding on generated boards, headless: the feed, the routing
// run written back into the layout, the undo step, the feed skipped without
// a change, the checks of the feed and the stored options.
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <functional>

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
