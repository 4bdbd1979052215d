// Board generator: exact sizes, every kind of item, determinism, the
// clearance of clean boards, defects where the report says, bad parameters
// and exhausted memory.
#include "testsupport/tests/bgfix.h"

#include "layout/layair.h"
#include "layout/laydrc.h"
#include "layout/layitem.h"
#include "layout/laypowsp.h"

namespace {

// Vias and traces, the two types that have to close the figure list.
bool isroute(lay_figure_node *n)
{
    int t = pooll[n->poolidx]->type;
    return t == LAY_PT_UNREF || t == LAY_PT_PATH;
}

// The order a load leaves: outline, via type, parts by name, other items,
// then the vias and traces.
void checkorder()
{
    lay_figure_node *n = figlist;
    ASSERT_TRUE(n);
    ASSERT_EQ(pooll[n->poolidx]->type, LAY_PT_POLY);
    EXPECT_EQ(static_cast<lay_poly_rec *>(pooll[n->poolidx]->data)->ptype, LAY_POLY_OUTLINE);
    n = n->next;
    ASSERT_EQ(pooll[n->poolidx]->type, LAY_PT_INTREF);
    // Starting from the empty string makes the first comparison demand a name that is not empty.
    // The comparison is strict and by bytes, so a duplicate name fails and "U10" comes before
    // "U2".
    const char *last = "";
    for (n = n->next; n && pooll[n->poolidx]->type == LAY_PT_NREF; n = n->next) {
        const char *name = static_cast<lay_named_ref *>(pooll[n->poolidx]->data)->name;
        ASSERT_LT(strcmp(last, name), 0);
        last = name;
    }
    // Turns true at the first via or trace and stays so; any other item after that point is out of
    // order.
    bool routes = false;
    for (; n; n = n->next) {
        ASSERT_NE(pooll[n->poolidx]->type, LAY_PT_NREF);
        if (isroute(n))
            routes = true;
        else
            ASSERT_FALSE(routes) << "item after the vias and traces";
    }
}

} // namespace

TEST_F(BoardGen, SizesAreExactAndBoardsHoldEveryKindOfItem)
{
    const struct {
        int nodes, siglayers;
    } cases[] = {{1000, 2}, {5000, 4}, {20000, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nodes);
        // The cases share one fixture, and bg_build refuses a model that already holds an element.
        reset();
        bg_params p;
        bg_defaults(&p);
        p.nodes = c.nodes;
        p.siglayers = c.siglayers;
        // The two smaller boards are built with the update and the 20000-node board without it.
        // The flag figlchanged then tells them apart: clear after an update, still set when it was
        // skipped.
        p.update = c.nodes <= 5000;
        bg_report r;
        ASSERT_EQ(bg_build(&p, &r), 0) << bg_errstat;
        EXPECT_EQ(figlchanged, !p.update);
        int nodes = 0;
        for (lay_figure_node *n = figlist; n; n = n->next)
            nodes++;
        EXPECT_EQ(nodes, c.nodes);
        EXPECT_EQ(r.nodes, c.nodes);
        EXPECT_EQ(planclass, 100);
        EXPECT_STREQ(planname, "board");
        // Signal layers count from 0, so two of them give a top layer of 1 and four give 3.
        EXPECT_EQ(cp.toplayer, c.siglayers - 1);
        checkorder();

        // Parts: named, some mirrored, some rotated, some fixed.
        int mirrored = 0, rotated = 0, fixed = 0;
        for (lay_figure_node *n = figlist; n; n = n->next) {
            if (pooll[n->poolidx]->type != LAY_PT_NREF)
                continue;
            auto *ref = static_cast<lay_named_ref *>(pooll[n->poolidx]->data);
            // The sums only have to exceed zero, because how many parts are turned or mirrored is
            // left to the generator.
            mirrored += ref->mirror;
            rotated += ref->angle != 0;
            fixed += (n->flags & LAY_FL_FIXED) != 0;
        }
        EXPECT_EQ(bf_count(LAY_PT_NREF), r.parts);
        EXPECT_GT(mirrored, 0);
        EXPECT_GT(rotated, 0);
        EXPECT_GT(fixed, 0);

        // Traces with arcs on the signal layers, vias with nets.
        int arcs = 0, inner = 0, netvias = 0;
        for (lay_figure_node *n = figlist; n; n = n->next) {
            lay_pool_entry *e = pooll[n->poolidx];
            if (e->type == LAY_PT_PATH) {
                auto *pa = static_cast<lay_path_rec *>(e->data);
                // A point whose kind is not 0 is the centre of an arc between its two neighbours,
                // so an arc adds one to the count.
                for (int i = 0; i < pa->npoints; i++)
                    arcs += pa->points[i].kind != 0;
                // Strictly between bottom and top: with two signal layers no layer qualifies, with
                // four layers 1 and 2 do. The test further down expects inner traces exactly when
                // there are more than two signal layers.
                inner += pa->layer > 0 && pa->layer < cp.toplayer;
                EXPECT_GE(pa->net, 0);
            } else if (e->type == LAY_PT_UNREF) {
                netvias += static_cast<lay_unnamed_ref *>(e->data)->net >= 0;
            }
        }
        EXPECT_GT(arcs, 0);
        EXPECT_EQ(inner > 0, c.siglayers > 2);
        EXPECT_EQ(bf_count(LAY_PT_PATH), r.traces);
        EXPECT_EQ(bf_count(LAY_PT_UNREF), r.vias);
        // Together with the count above this means that no via is without a net.
        EXPECT_EQ(netvias, r.vias);
        EXPECT_EQ(bf_count(LAY_PT_INTREF), 1);

        // Copper polygons, one split power plane, texts.
        EXPECT_EQ(bf_count(LAY_PT_POLY, LAY_POLY_OUTLINE), 1);
        EXPECT_GT(bf_count(LAY_PT_POLY, 4), 0);
        EXPECT_EQ(bf_count(LAY_PT_POLY, LAY_POLY_SPLIT), 1);
        // Without a polygon type bf_count takes polygons of every type, so outline, copper and
        // split plane are all in this total.
        EXPECT_EQ(bf_count(LAY_PT_POLY), r.polys);
        EXPECT_EQ(bf_count(LAY_PT_TEXT), r.texts);

        // Netlist: power nets on the power layers, every pin bound, every
        // signal net joining two pins, the split plane area on VCC2.
        ASSERT_EQ(ctreen, r.nets);
        ASSERT_EQ(cpartn, r.parts);
        EXPECT_STREQ(ctreel[cp.powlaynet[0]]->name, "GND");
        EXPECT_STREQ(ctreel[cp.powlaynet[1]]->name, "VCC");
        std::vector<int> pins(ctreen, 0);
        for (int i = 0; i < cpartn; i++)
            for (int k = 0; k < cpartl[i]->pinn; k++) {
                lay_con_pin *pin = cpartl[i]->pins[k];
                EXPECT_GE(pin->pinref, 0);
                // A pin without a net has a negative number and is left out. For the others the
                // net number is not the position in ctreel, so l_gettreeidx translates it before
                // the tally.
                if (pin->netnum >= 0)
                    pins[l_gettreeidx(pin->netnum)]++;
            }
        for (int t = 0; t < ctreen; t++) {
            SCOPED_TRACE(ctreel[t]->name);
            // Signal nets are told by a name starting with N and must join exactly two pins. The
            // other nets may have any number of pins but not none.
            if (ctreel[t]->name[0] == 'N')
                EXPECT_EQ(pins[t], 2);
            else
                EXPECT_GT(pins[t], 0);
        }
        bg_freereport(&r);
    }
}

TEST_F(BoardGen, TheSeedDecidesTheBoard)
{
    bg_params p;
    bg_defaults(&p);
    // With defects asked for, the comparison also covers where the seed puts them.
    p.ndef[BG_SHORT] = 1;
    p.ndef[BG_CLRTT] = 1;
    ASSERT_EQ(bg_build(&p, nullptr), 0);
    std::vector<std::string> first = bf_digest();
    reset();
    ASSERT_EQ(bg_build(&p, nullptr), 0);
    // The digest holds coordinates as raw bytes, so this is exact equality without a tolerance.
    EXPECT_EQ(bf_digest(), first);
    reset();
    p.seed = 2;
    ASSERT_EQ(bg_build(&p, nullptr), 0);
    EXPECT_NE(bf_digest(), first);
}

TEST_F(BoardGen, CleanBoardsKeepTheClearanceBetweenNets)
{
    const struct {
        double clearance;
        int siglayers;
    } cases[] = {{8, 2}, {20, 3}, {55, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clearance);
        reset();
        bg_params p;
        bg_defaults(&p);
        p.clearance = c.clearance;
        p.siglayers = c.siglayers;
        p.seed = 7;
        ASSERT_EQ(bg_build(&p, nullptr), 0);
        // The requested clearance must also reach the model's own rule, which the design rule
        // check reads.
        EXPECT_EQ(chkttdist, c.clearance);
        // The gap between two enclosing boxes is never larger than the gap between the shapes
        // inside them. An empty result therefore means that the pieces it compares keep the
        // clearance, to within 0.001.
        std::vector<BfViolation> v = bf_violations(c.clearance);
        // The message is evaluated only when the expectation fails, so v[0] exists whenever it is
        // read.
        EXPECT_TRUE(v.empty()) << v.size() << " violations, first at " << v[0].x << ", "
                               << v[0].y;
    }
}

TEST_F(BoardGen, DefectsLieWhereTheReportSays)
{
    bg_params p;
    bg_defaults(&p);
    p.clearance = 10;
    p.seed = 3;
    for (int k = 0; k < BG_NDEFKINDS; k++)
        p.ndef[k] = 2;
    bg_report r;
    ASSERT_EQ(bg_build(&p, &r), 0) << bg_errstat;
    int nodes = 0;
    for (lay_figure_node *n = figlist; n; n = n->next)
        nodes++;
    EXPECT_EQ(nodes, p.nodes);
    // Asserted because the loops below take ndefects as the size of the defect array.
    ASSERT_EQ(r.ndefects, 2 * BG_NDEFKINDS);

    // The search radius grows with the generator's unit, so it fits boards of other clearances as
    // well.
    double near = 120 * r.unit;
    std::vector<BfViolation> v = bf_violations(p.clearance);
    // One defect can give several violations, since every segment of a trace is a piece of its
    // own; hence counters instead of flags.
    std::vector<int> found(r.ndefects, 0);
    for (const BfViolation &x : v) {
        bool placed = false;
        for (int i = 0; i < r.ndefects; i++) {
            const bg_defect &d = r.defects[i];
            // An open net has no gap to measure and is checked separately below. There is no early
            // exit, because a violation can lie near more than one defect.
            if (d.kind != BG_OPEN && hypot(x.x - d.x, x.y - d.y) < near) {
                placed = true;
                // Being near is enough to explain a violation, but only the reported distance
                // proves the defect. For a reported 6.00 a gap of 6.005 counts as found, while
                // 6.02 is merely placed.
                if (fabs(x.dist - d.dist) < 0.01)
                    found[i]++;
            }
        }
        EXPECT_TRUE(placed) << "violation at " << x.x << ", " << x.y << " nets " << x.net1
                            << ", " << x.net2 << " distance " << x.dist;
    }
    for (int i = 0; i < r.ndefects; i++) {
        const bg_defect &d = r.defects[i];
        SCOPED_TRACE(d.kind);
        if (d.kind != BG_OPEN) {
            EXPECT_GT(found[i], 0) << "at " << d.x << ", " << d.y;
            continue;
        }
        // The open net has no trace on the layer of the missing one.
        int traces = 0;
        for (lay_figure_node *n = figlist; n; n = n->next)
            if (pooll[n->poolidx]->type == LAY_PT_PATH) {
                auto *pa = static_cast<lay_path_rec *>(pooll[n->poolidx]->data);
                // Other layers are not looked at, so the net may still have traces there.
                traces += pa->net == d.net1 && pa->layer == d.layer;
            }
        EXPECT_EQ(traces, 0);
    }
    bg_freereport(&r);
}

TEST_F(BoardGen, BadParametersAreRefusedAndLeaveTheModelEmpty)
{
    // Each row spoils one parameter and keeps the others valid, so the refusal can be traced to
    // that one. The count of 2000000000 still fits an int, but twice that does not, and the long
    // name has 41 characters.
    const struct {
        const char *what;
        int nodes, siglayers;
        double clearance;
        int shorts, crosses;
        const char *name;
    } cases[] = {
        {"too few nodes", 5, 2, 8, 0, 0, "b"},
        {"no clearance", 1000, 2, 0, 0, 0, "b"},
        {"one signal layer", 1000, 1, 8, 0, 0, "b"},
        {"more defects than cells", 1000, 2, 8, 900, 0, "b"},
        {"more crossings than rows", 1000, 2, 8, 0, 900, "b"},
        {"negative defect count", 1000, 2, 8, -1, 0, "b"},
        {"defect count beyond any board", 1000, 2, 8, 2000000000, 0, "b"},
        {"name too long", 1000, 2, 8, 0, 0, "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJA"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        bg_params p;
        bg_defaults(&p);
        p.nodes = c.nodes;
        p.siglayers = c.siglayers;
        p.clearance = c.clearance;
        p.ndef[BG_SHORT] = c.shorts;
        p.ndef[BG_SPLITCROSS] = c.crosses;
        p.name = c.name;
        EXPECT_EQ(bg_build(&p, nullptr), -1);
        EXPECT_EQ(bg_errstat, BG_EPARAM);
        // The refusal must come before anything enters the model. The next case relies on it, as
        // there is no reset between them.
        EXPECT_EQ(figlist, nullptr);
        EXPECT_EQ(planclass, -1);
    }
    // A model that already holds an element.
    bg_params p;
    bg_defaults(&p);
    ASSERT_EQ(bg_build(&p, nullptr), 0);
    // The first build shows that the parameters are good, so only the occupied model can cause
    // this refusal.
    EXPECT_EQ(bg_build(&p, nullptr), -1);
    EXPECT_EQ(bg_errstat, BG_EPARAM);
}

TEST_F(BoardGen, ExhaustedMemoryIsAStatus)
{
    bg_params p;
    bg_defaults(&p);
    p.nodes = 40;
    p.ndef[BG_CLRPP] = 1;
    int res = -1;
    // The limit rises by one each round, which moves the failure to a later allocation until the
    // build succeeds.
    for (long limit = 0; res != 0; limit++) {
        reset();
        // Set after the reset and lifted right after the build, so that only the build runs short
        // of memory.
        m_setfaillimit(limit);
        bg_report r;
        res = bg_build(&p, &r);
        m_setfaillimit(-1);
        if (res != 0) {
            // No file is involved here, so running out of memory is the only status accepted.
            ASSERT_EQ(bg_errstat, BG_ENOMEM) << limit;
        }
        // Also runs after a failed build. Since r is not initialised here, bg_build has to leave
        // it fit for freeing in every case.
        bg_freereport(&r);
        ASSERT_LT(limit, 100000);
    }
}

// A regression table of boards: the design rule check, the connectivity
// levels and the airlines find exactly the placed defects, at the reported
// places, and nothing on a clean board.
TEST_F(BoardGen, TheChecksFindExactlyThePlacedDefects)
{
    // Each row gives the counters expected for a single defect of that kind; one crossing of the
    // split plane counts as two power layer errors.
    const struct {
        int kind;               // -1 clean
        int violations, shorts, opens, power;
    } cases[] = {
        {-1, 0, 0, 0, 0},         {BG_SHORT, 0, 1, 0, 0},  {BG_VIASHORT, 0, 1, 0, 0},
        {BG_OPEN, 0, 0, 1, 0},    {BG_CLRTT, 1, 0, 0, 0},  {BG_CLRTP, 1, 0, 0, 0},
        {BG_CLRPP, 1, 0, 0, 0},   {BG_CLRTEXT, 1, 0, 0, 0}, {BG_SPLITCROSS, 0, 0, 0, 2},
    };
    for (double clearance : {8.0, 30.0})
        for (const auto &c : cases) {
            SCOPED_TRACE(c.kind);
            SCOPED_TRACE(clearance);
            reset();
            // The fixture's reset empties the model but does not touch the state of the design
            // rule check.
            lr_initdrc();
            bg_params p;
            bg_defaults(&p);
            p.seed = 11;
            p.clearance = clearance;
            if (c.kind >= 0)
                p.ndef[c.kind] = 1;
            bg_report r;
            ASSERT_EQ(bg_build(&p, &r), 0);
            ASSERT_EQ(lr_newdrc(nullptr, nullptr), 0);
            EXPECT_EQ(lr_getdviolcnt(), c.violations);
            EXPECT_EQ(lr_getshortcnt(), c.shorts);
            EXPECT_EQ(lr_getunrcnt(), c.opens);
            EXPECT_EQ(lr_getpowlayerrcnt(), c.power);
            // Marks are pool entries chained by index, and a negative index ends the chain.
            for (int m = lr_chkerrlist; m >= 0; m = pooll[m]->next) {
                auto *mk = static_cast<lay_drc_mark *>(pooll[m]->data);
                // On a clean board ndefects is 0, so a stray mark stops the test here, before
                // defects[0] is read.
                ASSERT_EQ(r.ndefects, 1);
                const bg_defect &d = r.defects[0];
                EXPECT_TRUE(d.x >= mk->lx - 1 && d.x <= mk->ux + 1 && d.y >= mk->ly - 1 &&
                            d.y <= mk->uy + 1)
                    << "mark " << mk->lx << ", " << mk->ly << " - " << mk->ux << ", " << mk->uy;
            }
            // A second look at the shorts, independent of the counter: the entries at -1 in the
            // level list must be as many as the expected shorts.
            int shorts = 0;
            for (int i = 0; i < levin; i++)
                shorts += levil[i] == -1;
            EXPECT_EQ(shorts, c.shorts);
            // The airlines count the open connections by another route, and both counts must
            // agree.
            mc_initmincon();
            ASSERT_EQ(mc_minallcon(nullptr), 0);
            EXPECT_EQ(mc_opencount(), c.opens);
            bg_freereport(&r);
            lr_delallerrmarks();
        }
}
