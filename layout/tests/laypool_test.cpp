// Layout kernel: pool slots, macro headers, the cascading purge, the hooks of
// later modules and running out of memory.
#include "layout/tests/layfix.h"

#include <string>
#include <vector>

using LayPool = LayModel;

TEST_F(LayPool, SlotsNeverMoveAndFreedOnesAreReused)
{
    std::vector<lay_pool_entry *> addr;
    for (int i = 0; i < 250; i++) {
        ASSERT_EQ(lf_drill(), i);
        addr.push_back(pooll[i]);
    }
    for (int i = 0; i < 250; i++)
        ASSERT_EQ(pooll[i], addr[i]);

    pooll[17]->refs = 0;
    pooll[120]->refs = 0;
    l_purgepool();
    EXPECT_TRUE(lf_isfree(17));
    EXPECT_TRUE(lf_isfree(120));
    EXPECT_EQ(lf_liveentries(), 248);
    // The free chain is a stack: the slot freed last is taken first.
    EXPECT_EQ(lf_drill(), 120);
    EXPECT_EQ(lf_drill(), 17);
    EXPECT_EQ(lf_drill(), 250);
    EXPECT_EQ(pooln, 251);
}

TEST_F(LayPool, MacroHeadersAreSharedAndFoundBehindModifiers)
{
    int m = getmacidx(101, "dip8");
    ASSERT_GE(m, 0);
    EXPECT_EQ(pooll[m]->refs, 0);
    EXPECT_EQ(getmacidx(101, "dip8"), m);
    EXPECT_NE(getmacidx(102, "dip8"), m);   // the class is part of the key
    lay_macro_header *h = static_cast<lay_macro_header *>(pooll[m]->data);
    EXPECT_STREQ(h->name, "dip8");
    EXPECT_EQ(h->saveid, -1);
    EXPECT_EQ(h->loadstate, LAY_MAC_NOTREAD);

    // A reference whose sub is a chain of two name-text placements.
    int p1 = l_creapool(m_malloc(sizeof(lay_name_place)), LAY_PT_NAMEPLC);
    int p2 = l_creapool(m_malloc(sizeof(lay_name_place)), LAY_PT_NAMEPLC);
    pooll[p1]->next = p2;
    pooll[p2]->next = m;
    int r = lf_ref(LAY_PT_NREF, "ic1", p1, m);
    int plain = lf_nref("ic2", m);
    EXPECT_EQ(l_getrefmac(r), m);
    EXPECT_EQ(l_getrefmac(plain), m);
    EXPECT_EQ(l_getrefmac(-1), -1);
    EXPECT_EQ(l_getrefmac(lf_drill()), -1);

    // A header that nobody references goes at the next purge.
    int lone = getmacidx(103, "round");
    l_purgepool();
    EXPECT_TRUE(lf_isfree(lone));
    EXPECT_FALSE(lf_isfree(m));
}

// A layout with three parts on two part macros. The pad macro and the
// padstack that only "dip8" uses come first in the pool, so their release
// needs further passes of the same purge.
struct Board {
    int pad, solo, shared, dip8, sot, ic1, ic2, ic3, mod;
    std::vector<int> dip8content, solocontent;
    lay_figure_node *n1, *n2, *n3;
};

static Board buildboard()
{
    Board b;
    b.pad = getmacidx(103, "round");
    b.solo = getmacidx(102, "solo");
    b.shared = getmacidx(102, "shared");
    // Padstacks: one pad each, both on the same pad macro.
    int last = b.solo;
    lf_chain(&last, lf_ref(LAY_PT_UNREF, "", b.pad, b.pad));
    b.solocontent.push_back(last);
    last = b.shared;
    lf_chain(&last, lf_ref(LAY_PT_UNREF, "", b.pad, b.pad));
    // Part "dip8": pins on both padstacks and a text.
    b.dip8 = getmacidx(101, "dip8");
    last = b.dip8;
    lf_chain(&last, lf_ref(LAY_PT_NREF, "1", b.solo, b.solo));
    b.dip8content.push_back(last);
    lf_chain(&last, lf_ref(LAY_PT_NREF, "2", b.shared, b.shared));
    b.dip8content.push_back(last);
    lf_chain(&last, lf_text("$"));
    b.dip8content.push_back(last);
    // Part "sot": one pin on the shared padstack.
    b.sot = getmacidx(101, "sot");
    last = b.sot;
    lf_chain(&last, lf_ref(LAY_PT_NREF, "1", b.shared, b.shared));
    // ic2 places its name text through a modifier in front of the macro.
    b.ic1 = lf_nref("ic1", b.dip8);
    b.mod = l_creapool(m_malloc(sizeof(lay_name_place)), LAY_PT_NAMEPLC);
    pooll[b.mod]->next = b.dip8;
    b.ic2 = lf_ref(LAY_PT_NREF, "ic2", b.mod, b.dip8);
    b.ic3 = lf_nref("ic3", b.sot);
    b.n1 = lf_place(b.ic1);
    b.n2 = lf_place(b.ic2);
    b.n3 = lf_place(b.ic3);
    li_resetstate();
    return b;
}

TEST_F(LayPool, PurgeCascadesOnlyWhenTheLastOwnerGoes)
{
    Board b = buildboard();
    EXPECT_EQ(pooll[b.dip8]->refs, 2);
    EXPECT_EQ(pooll[b.shared]->refs, 2);
    EXPECT_EQ(pooll[b.pad]->refs, 2);

    // Deleting one of the two parts on "dip8" frees only that reference.
    l_savestate();
    l_delfiglist(b.n1);
    li_resetstate();
    EXPECT_TRUE(lf_isfree(b.ic1));
    EXPECT_FALSE(lf_isfree(b.dip8));
    EXPECT_EQ(pooll[b.dip8]->refs, 1);
    for (int i : b.dip8content)
        EXPECT_FALSE(lf_isfree(i));

    // The second one takes the macro, its pins and text, the padstack only it
    // uses and that padstack's pad along; the shared padstack, the pad macro
    // and the other part stay.
    l_savestate();
    l_delfiglist(b.n2);
    li_resetstate();
    for (int i : {b.ic2, b.mod, b.dip8, b.solo})
        EXPECT_TRUE(lf_isfree(i)) << i;
    for (int i : b.dip8content)
        EXPECT_TRUE(lf_isfree(i)) << i;
    for (int i : b.solocontent)
        EXPECT_TRUE(lf_isfree(i)) << i;
    EXPECT_FALSE(lf_isfree(b.shared));
    EXPECT_EQ(pooll[b.shared]->refs, 1);
    EXPECT_FALSE(lf_isfree(b.pad));
    EXPECT_EQ(pooll[b.pad]->refs, 1);
    EXPECT_FALSE(lf_isfree(b.sot));

    // The last part empties the pool.
    l_savestate();
    l_delfiglist(b.n3);
    li_resetstate();
    EXPECT_EQ(lf_liveentries(), 0);
    EXPECT_EQ(figlold, nullptr);
}

TEST_F(LayPool, UndoneDeletionKeepsNodeAndEntries)
{
    Board b = buildboard();
    l_savestate();
    l_delfiglist(b.n2);
    l_reststate();
    l_savestate();              // the deletion is final as undone
    EXPECT_TRUE(l_cvalfelem(b.n2));
    EXPECT_EQ(b.n2->delage, LAY_NEVER);
    EXPECT_FALSE(lf_isfree(b.ic2));
    EXPECT_FALSE(lf_isfree(b.dip8));
}

TEST_F(LayPool, HooksRunInTheirOrderAndSeeReleases)
{
    static std::vector<std::string> calls;
    calls.clear();
    l_hooks.initnet = [] {
        calls.push_back("net pool=" + std::to_string(pooln));
    };
    l_hooks.initscan = [] { calls.push_back("scan"); };
    l_hooks.initrules = [] {
        calls.push_back("rules class=" + std::to_string(planclass)
                        + " age=" + std::to_string(chgplanage));
    };
    l_hooks.unregrule = [](int cls, int id) {
        calls.push_back("unreg " + std::to_string(cls) + " " + std::to_string(id));
    };
    lf_drill();
    planclass = 100;
    chgplanage = 3;
    l_initlay();
    EXPECT_EQ(calls, (std::vector<std::string>{"net pool=0", "scan", "rules class=-1 age=10"}));

    calls.clear();
    int a = lf_drill();
    int b = lf_drill();
    lay_figure_node *na = lf_place(a);
    lay_figure_node *nb = lf_place(b);
    li_resetstate();
    na->ruleobj = 42;
    l_savestate();
    l_delfiglist(na);
    l_delfiglist(nb);
    li_resetstate();
    // Each released node gives up its rule object first; its pool entry
    // follows in the purge.
    EXPECT_EQ(calls, (std::vector<std::string>{"unreg 1 42", "unreg 2 " + std::to_string(a),
                                               "unreg 2 " + std::to_string(b)}));
}

TEST_F(LayPool, RecordBlocksHoldHeadAndElements)
{
    lay_path_rec *p = static_cast<lay_path_rec *>(
        l_dimdatablk(2, sizeof(lay_path_rec), sizeof(lay_poly_point)));
    p->npoints = 2;
    lay_poly_point *pt = p->points;
    pt[0] = lay_poly_point{1, 2, 0};
    pt[1] = lay_poly_point{3, 4, 0};
    p = static_cast<lay_path_rec *>(
        l_redimdatablk(p, 40, sizeof(lay_path_rec), sizeof(lay_poly_point)));
    ASSERT_NE(p, nullptr);
    pt = p->points;
    pt[39] = lay_poly_point{5, 6, 1};
    lay_path_rec *c = static_cast<lay_path_rec *>(
        l_copydatablk(p, 40, sizeof(lay_path_rec), sizeof(lay_poly_point)));
    lay_poly_point *cpt = c->points;
    EXPECT_EQ(cpt[1].x, 3.0f);
    EXPECT_EQ(cpt[39].kind, 1);
    m_free(p);
    m_free(c);
}

// Every allocation that a pool or node request makes can fail: the request
// reports it, nothing is half linked and nothing leaks (the leak checker
// runs at the end of the test).
TEST_F(LayPool, OutOfMemoryLeavesPoolAndListIntact)
{
    for (int i = 0; i < LAY_BLOCKSTEP; i++)
        lf_place(lf_drill());
    lay_figure_node *last = figlend;
    std::vector<lay_pool_entry *> addr(pooll, pooll + pooln);

    // Each request fails at each of its allocations in turn: the block of
    // 100, the grown pointer table, and for a macro header its record first.
    for (long limit : {0L, 1L, 2L}) {
        SCOPED_TRACE(limit);
        m_setfaillimit(limit);
        int mac = getmacidx(101, "new");
        m_setfaillimit(limit);
        int idx = limit < 2 ? l_creapool(nullptr, LAY_PT_DRILL) : -1;
        m_setfaillimit(limit);
        lay_figure_node *n = limit < 2 ? l_creafiglist(figlend, 0) : nullptr;
        m_setfaillimit(-1);
        EXPECT_EQ(mac, -1);
        EXPECT_EQ(idx, -1);
        EXPECT_EQ(n, nullptr);
        EXPECT_EQ(pooln, LAY_BLOCKSTEP);
        EXPECT_EQ(std::vector<lay_pool_entry *>(pooll, pooll + pooln), addr);
        EXPECT_EQ(lf_liveentries(), LAY_BLOCKSTEP);
        EXPECT_EQ(figlend, last);
        EXPECT_EQ(lastnewfigelem, last);
        lf_checkstructure();
    }

    EXPECT_EQ(lf_drill(), LAY_BLOCKSTEP);
    EXPECT_NE(lf_place(LAY_BLOCKSTEP), nullptr);
}
