// Part placement and netlist changes with queued answers: the swap rules of
// the netlist as a table, the swap records applied by the connectivity
// update and reverted by undo; on a generated board: the next netlist part
// placed with rotation steps and a point outside the workspace, every part
// placed, a refused replacement, renames, and "Up&date Loeschen".
#include "layouteditor/tests/vogmodel.h"
#include "layouteditor/tests/vogboard.h"

#include <ctype.h>
#include <math.h>
#include <string.h>
#include <unistd.h>

#include "layout/laynet_int.h"
#include "layout/laylevel.h"
#include "layout/tests/netfix.h"
#include "layout/tests/scanfix.h"
#include "layouteditor/vog/vogpart.h"
#include "layout/layair.h"
#include "layout/laydrc.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogdrc.h"
#include "layouteditor/vogplace.h"
#include "layouteditor/vogtrace.h"

namespace {

struct Swap : VogModel {};

// Five swap values per pin: gate, swap type, pin swap class, gate group,
// pin index in the gate.
void setswap(lay_con_part *p, int pin, std::initializer_list<int> v)
{
    int k = 0;
    for (int x : v)
        p->pins[pin]->swap[k++] = static_cast<short>(x);
}

TEST_F(Swap, RulesOfTheNetlist)
{
    nf_tree("a", 0), nf_tree("b", 1), nf_tree("c", 2), nf_tree("d", 3);
    nf_endtrees();
    // u1: two gates of a dual part (pins 1,2 gate 0; 3,4 gate 1), and an
    // ungated pin 5; u2 the same package class; u3 another class; u4 two
    // gate groups.
    lay_con_part *u1 = nf_part("u1", "dual", {{"1", 0}, {"2", 1}, {"3", 2}, {"4", 3}, {"5", -1}});
    lay_con_part *u2 = nf_part("u2", "dual", {{"1", 2}, {"2", 3}, {"3", 0}, {"4", 1}, {"5", -1}});
    lay_con_part *u3 = nf_part("u3", "dual", {{"1", 0}, {"2", 1}, {"3", 2}, {"4", 3}, {"5", -1}});
    lay_con_part *u4 = nf_part("u4", "quad", {{"1", 0}, {"2", 1}, {"3", 2}, {"4", 3}, {"5", -1}});
    for (lay_con_part *p : {u1, u2}) {
        p->pkgval = 1;
        setswap(p, 0, {0, 1, 0, -1, 0});
        setswap(p, 1, {0, 1, 0, -1, 1});
        setswap(p, 2, {1, 1, 0, -1, 0});
        setswap(p, 3, {1, 1, 0, -1, 1});
        setswap(p, 4, {-1, 1, 0, -1, -1});
    }
    u3->pkgval = 2;
    for (int i = 0; i < 4; i++)
        setswap(u3, i, {i / 2, 1, 0, -1, i % 2});
    u4->pkgval = 1;
    setswap(u4, 0, {0, 1, 0, 0, 0});
    setswap(u4, 1, {0, 1, 0, 0, 1});
    setswap(u4, 2, {0, 1, 0, 1, 0});
    setswap(u4, 3, {0, 1, 0, 1, 1});
    const struct {
        int pa, na, pb, nb, kind;
    } cases[] = {
        {0, 0, 0, 1, 1},        // two pins of one gate
        {0, 0, 0, 0, 0},        // a pin with itself
        {0, 0, 0, 2, 2},        // pins of two gates of one part: the gates swap
        {0, 0, 1, 0, 2},        // gates of two parts of one class
        {0, 0, 2, 0, 0},        // another part class
        {0, 4, 0, 0, 0},        // a pin in no gate
        {3, 0, 3, 2, 3},        // two gate groups of one part
        {3, 0, 3, 1, 1},        // pins of one gate in one group
    };
    for (auto &c : cases)
        EXPECT_EQ(vog::swapkind(c.pa, c.na, c.pb, c.nb), c.kind)
            << c.pa << "." << c.na << " " << c.pb << "." << c.nb;
    // Unequal swap types refuse.
    setswap(u2, 0, {0, 7, 0, -1, 0});
    EXPECT_EQ(vog::swapkind(0, 0, 1, 0), 0);
}

TEST_F(Swap, RecordsReachTheNetlistAndUndo)
{
    nf_tree("a", 0), nf_tree("b", 1), nf_tree("c", 2), nf_tree("d", 3);
    nf_endtrees();
    lay_con_part *u1 = nf_part("u1", "dual", {{"1", 0}, {"2", 1}, {"3", 2}, {"4", 3}});
    u1->pkgval = 0;
    for (int i = 0; i < 4; i++)
        setswap(u1, i, {i / 2, 1, 0, -1, i % 2});
    l_savestate();
    ASSERT_EQ(vog::writeswap(vog::swapkind(0, 0, 0, 2), 0, 0, 0, 2), 0);
    int records = 0;
    for (lay_figure_node *n = figlist; n; n = n->next)
        records += pooll[n->poolidx]->type == LAY_PT_CONCHG;
    EXPECT_EQ(records, 2);
    ASSERT_GE(l_setupflist(), 0);
    // The gates exchanged their nets pin by pin.
    auto nets = [&] {
        std::vector<int> v;
        for (int i = 0; i < 4; i++)
            v.push_back(cpartl[0]->pins[i]->netnum);
        return v;
    };
    EXPECT_EQ(nets(), (std::vector<int>{2, 3, 0, 1}));
    l_reststate();
    ASSERT_GE(l_setupflist(), 0);
    EXPECT_EQ(nets(), (std::vector<int>{0, 1, 2, 3}));
    l_redostate();
    ASSERT_GE(l_setupflist(), 0);
    EXPECT_EQ(nets(), (std::vector<int>{2, 3, 0, 1}));
}

// The part name moved on turned and mirrored parts, and a moved part: its
// flags kept, its name back where the macro puts it.
struct PartName : VogModel {
    int part = -1;
    void SetUp() override
    {
        VogModel::SetUp();
        cp.toplayer = 1;
        cp.wslx = cp.wsly = -9600;
        cp.wsux = cp.wsuy = 9600;
        l_updstate();
        griddis = anglockdis = 1;
        hg_defelembounds(cp.wslx, cp.wsly, cp.wsux, cp.wsuy);
        int pad = sf_mac(102, "pad");
        sf_content(pad, {sf_square(-1, 0, 0)});
        part = sf_mac(101, "dip");
        sf_content(part, {sf_nref("1", pad, 0, 0), sf_nref("2", pad, 100, 0)});
    }
    static void point(double x, double y) { hg_storeiactitem(HG_IACTPOINT, 1, x, y, nullptr, 0, 0, 16); }
    static int refidx(const char *name)
    {
        for (lay_figure_node *n = figlist; n; n = n->next)
            if (pooll[n->poolidx]->type == LAY_PT_NREF &&
                strcmp(static_cast<lay_named_ref *>(pooll[n->poolidx]->data)->name, name) == 0)
                return n->poolidx;
        return -1;
    }
    static const lay_pool_entry *ref(const char *name)
    {
        for (lay_figure_node *n = figlist; n; n = n->next)
            if (pooll[n->poolidx]->type == LAY_PT_NREF &&
                strcmp(static_cast<lay_named_ref *>(pooll[n->poolidx]->data)->name, name) == 0)
                return pooll[n->poolidx];
        return nullptr;
    }
};

TEST_F(PartName, NameMovedOnTurnedAndMirroredParts)
{
    place(sf_nref("ic1", part, 300, 200, static_cast<float>(M_PI / 2), 0, 0));
    place(sf_nref("ic2", part, -2000, -2000, 0, 0, 1));
    const struct {
        const char *name;
        double px, py, tx, ty;      // the part, the click
        double mx, my;              // the name in the part's own coordinates
        int mirror;
    } cases[] = {
        {"ic1", 300, 200, 250, 300, 100, 50, 0},
        // Mirrored: the name starts mirrored with the part and is stored
        // unmirrored relative to it, its y taken in the mirrored part.
        {"ic2", -2000, -2000, -1960, -1970, 40, -30, 0},
    };
    for (auto &c : cases) {
        point(c.px, c.py);
        point(c.tx, c.ty);
        vog::emovepname();
        EXPECT_EQ(iactn, 0);
        const lay_pool_entry *e = ref(c.name);
        ASSERT_TRUE(e);
        ASSERT_EQ(pooll[e->sub]->type, LAY_PT_NAMEPLC) << c.name;
        auto *m = static_cast<lay_name_place *>(pooll[e->sub]->data);
        EXPECT_NEAR(m->x, c.mx, 1e-3) << c.name;
        EXPECT_NEAR(m->y, c.my, 1e-3) << c.name;
        EXPECT_EQ(m->mirror, c.mirror) << c.name;
        EXPECT_NEAR(m->angle, 0, 1e-5) << c.name;
        EXPECT_EQ(pooll[e->sub]->next, part);
        double a, sz;
        int mi;
        EXPECT_EQ(getrefnamedata(refidx(c.name), &a, &mi, &sz), 0);
        EXPECT_EQ(mi, c.mirror);
        EXPECT_DOUBLE_EQ(sz, 1);
        vog::genpostproc();
    }
    lf_checkstructure();
    // Moved: the fixed flag stays, the name modifier goes.
    for (lay_figure_node *n = figlist; n; n = n->next)
        n->flags |= LAY_FL_FIXED;
    point(300, 200);
    point(600, 600);
    vog::emovepart();
    const lay_pool_entry *e = ref("ic1");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->sub, part);
    EXPECT_FLOAT_EQ(static_cast<lay_named_ref *>(e->data)->x, 600);
    EXPECT_FLOAT_EQ(static_cast<lay_named_ref *>(e->data)->angle, static_cast<float>(M_PI / 2));
    for (lay_figure_node *n = figlist; n; n = n->next)
        EXPECT_TRUE(n->flags & LAY_FL_FIXED);
    vog::genpostproc();
    lf_checkstructure();
}

// The editor on a generated board loaded from its design file.
struct Board : VogModel {
    std::string file = "board.ddb";
    char here[4096] = {};
    void SetUp() override
    {
        VogModel::SetUp();
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(pd.dir.path.c_str()), 0);
        writeboard(file, 2, 400, 0, 7);
        l_hooks = lay_kern_hooks{};
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        ASSERT_GE(l_loadelem(file.c_str(), 100, "board", nullptr, 0, 0, 0), 0) << d_errstat;
        ASSERT_EQ(l_setupflist() < 0, false);
        griddis = anglockdis = 1;
        hg_defelembounds(cp.wslx, cp.wsly, cp.wsux, cp.wsuy);
        l_savestate();
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(here), 0);
        VogModel::TearDown();
    }
    static void point(double x, double y) { hg_storeiactitem(HG_IACTPOINT, 1, x, y, nullptr, 0, 0, 16); }
    static void menu() { hg_storeiactitem(HG_IACTPOINT, 1, 0, 0, nullptr, 0, 0, 32); }
    static lay_figure_node *nref(const char *name)
    {
        for (lay_figure_node *n = figlist; n; n = n->next)
            if (pooll[n->poolidx]->type == LAY_PT_NREF &&
                strcmp(static_cast<lay_named_ref *>(pooll[n->poolidx]->data)->name, name) == 0)
                return n;
        return nullptr;
    }
    static lay_named_ref *rec(lay_figure_node *n)
    {
        return static_cast<lay_named_ref *>(pooll[n->poolidx]->data);
    }
    static int nrefs()
    {
        int c = 0;
        for (lay_figure_node *n = figlist; n; n = n->next)
            c += pooll[n->poolidx]->type == LAY_PT_NREF;
        return c;
    }
};

TEST_F(Board, NextPartEveryPlacedAndUpdateDelete)
{
    ASSERT_GT(cpartn, 1);
    int before = nrefs();
    vog::eplacepart(1);
    EXPECT_STREQ(dialtext, "Alle Bauteile sind bereits plaziert!");
    EXPECT_EQ(nrefs(), before);
    // "Up&date Loeschen" on a layout that matches its netlist: nothing asked,
    // nothing deleted.
    vog::edelupdate();
    EXPECT_STREQ(dialtext, "Es wurden 0 Bauteile geloescht!");
    EXPECT_EQ(nrefs(), before);
    EXPECT_EQ(iactn, 0);
}

TEST_F(Board, NextPartPlacedWithRotationSteps)
{
    // Two parts taken off the board; the next part is the first of them in
    // name order.
    const char *first = cpartl[0]->name;
    lay_figure_node *a = nref(first), *b = nref(cpartl[1]->name);
    ASSERT_TRUE(a && b);
    double x = rec(a)->x, y = rec(a)->y;
    l_delfiglist(a);
    l_delfiglist(b);
    ASSERT_GE(l_setupflist(), 0);
    l_savestate();
    int before = nrefs();
    defrotangle = 0;
    // Four steps to the left, a point outside the workspace (input goes on),
    // then the old place.
    for (int i = 0; i < 4; i++) {
        menu();
        choose(3);
    }
    point(cp.wsux + 5000, cp.wsuy + 5000);
    point(x, y);
    vog::eplacepart(1);
    lay_figure_node *n = nref(first);
    ASSERT_TRUE(n);
    EXPECT_FLOAT_EQ(rec(n)->angle, 0);
    EXPECT_FLOAT_EQ(rec(n)->x, (float)x);
    EXPECT_EQ(nrefs(), before + 1);
    EXPECT_EQ(iactn, 0);
    // The second: 100 degrees typed, one step left: quadrant 2.
    menu();
    choose(5);
    text("100");
    menu();
    choose(3);
    point(x, y);
    vog::eplacepart(1);
    lay_figure_node *m = nref(cpartl[1]->name);
    ASSERT_TRUE(m);
    EXPECT_NEAR(rec(m)->angle, M_PI, 1e-5);
    // One undo step each.
    l_reststate();
    EXPECT_FALSE(nref(cpartl[1]->name));
    EXPECT_TRUE(nref(first));
    lf_checkstructure();
}

// Typed names are lower case, the generated ones are not: the tests first
// give two parts lower-case netlist names, which also checks the rename
// records.
TEST_F(Board, RenamesAndReplacement)
{
    int before = nrefs();
    const char *newnames[] = {"zz8", "zz9"};
    double x[2], y[2];
    char oldname[2][LAY_MAXNAME + 1];
    for (int k = 0; k < 2; k++) {
        snprintf(oldname[k], sizeof oldname[k], "%s", cpartl[k]->name);
        lay_figure_node *n = nref(oldname[k]);
        ASSERT_TRUE(n);
        x[k] = rec(n)->x, y[k] = rec(n)->y;
        point(x[k], y[k]);
        text(newnames[k]);
        vog::echgpart(1);
        vog::genpostproc();
        EXPECT_FALSE(nref(oldname[k]));
        ASSERT_TRUE(nref(newnames[k]));
        EXPECT_GE(l_findconpart(newnames[k]), 0);
        EXPECT_LT(l_findconpart(oldname[k]), 0);
    }
    EXPECT_EQ(nrefs(), before);
    // Renaming to its own name changes nothing.
    lay_figure_node *z9 = nref("zz9");
    point(x[1], y[1]);
    text("zz9");
    vog::echgpart(0);
    EXPECT_EQ(nref("zz9"), z9);
    // A netlist name that exists is refused.
    point(x[1], y[1]);
    text("zz8");
    vog::echgpart(1);
    EXPECT_STREQ(dialtext, "Der Bauteilname existiert bereits!");
    EXPECT_EQ(nref("zz9"), z9);
    // Placing under an existing name: refused, the old part stays.
    text("zz9");
    text("n");
    vog::eplacepart(0);
    EXPECT_STREQ(dialtext, "Das alte Bauteil bleibt bestehen!");
    EXPECT_EQ(nref("zz9"), z9);
    // Accepted, then the placement cancelled: the old part is back.
    text("zz9");
    text("j");
    menu();
    choose(9);
    vog::eplacepart(0);
    vog::genpostproc();
    lay_figure_node *n = nref("zz9");
    ASSERT_TRUE(n);
    EXPECT_FLOAT_EQ(rec(n)->x, (float)x[1]);
    EXPECT_EQ(iactn, 0);
    // Undo back over the second rename (the refused and cancelled calls
    // left empty steps) brings its old name back to the netlist.
    for (int i = 0; i < 8 && !nref(oldname[1]); i++) {
        l_reststate();
        vog::genpostproc();
    }
    EXPECT_GE(l_findconpart(oldname[1]), 0);
    EXPECT_TRUE(nref(oldname[1]));
    EXPECT_TRUE(nref("zz8"));
    lf_checkstructure();
}

TEST_F(Board, GroupSaveAsksBeforeReplacingAndLoadsBack)
{
    int marked = 0;
    for (lay_figure_node *n = figlist; n && marked < 2; n = n->next)
        if (pooll[n->poolidx]->type == LAY_PT_NREF) {
            n->flags |= LAY_FL_GROUP;
            marked++;
        }
    unsavedplan = 1;
    // A new element: written without a question.
    point(0, 0);
    text("board");
    text("grp");
    vog::egrpsave();
    EXPECT_STREQ(dialtext, "Plan gespeichert!");
    EXPECT_EQ(l_existselem(file.c_str(), 100, "grp"), 1);
    EXPECT_EQ(unsavedplan, 1);
    // Another existing element: asked first; refused, nothing written.
    hg_clrdialog();
    point(0, 0);
    text("board");
    text("grp");
    text("n");
    vog::egrpsave();
    EXPECT_EQ(iactn, 0);
    EXPECT_STRNE(dialtext, "Plan gespeichert!");
    point(0, 0);
    text("board");
    text("grp");
    text("j");
    vog::egrpsave();
    EXPECT_STREQ(dialtext, "Plan gespeichert!");
    // The loaded element itself: the model refuses, shown as a file error;
    // the element stays unsaved.
    hg_clrdialog();
    point(0, 0);
    text("board");
    text("board");
    vog::egrpsave();
    EXPECT_EQ(iactn, 0);
    EXPECT_STRNE(dialtext, "Plan gespeichert!");
    EXPECT_STRNE(dialtext, "");
    EXPECT_EQ(unsavedplan, 1);
    // Loaded back as a new group 960 units to the right: two more parts,
    // the only members.
    int before = nrefs();
    grpdispmode = 0;
    text("board");
    text("grp");
    point(960, 0);
    vog::egrpload();
    EXPECT_STREQ(dialtext, "Plan geladen!");
    EXPECT_EQ(nrefs(), before + 2);
    int members = 0;
    for (lay_figure_node *n = figlist; n; n = n->next)
        members += (n->flags & LAY_FL_GROUP) != 0;
    EXPECT_EQ(members, 2);
    EXPECT_EQ(iactn, 0);
    // Again with the moving image of the element, turned by a quarter: two
    // more parts.
    grpdispmode = 2;
    text("board");
    text("grp");
    menu();
    choose(4);
    point(960, 960);
    vog::egrpload();
    EXPECT_STREQ(dialtext, "Plan geladen!");
    EXPECT_EQ(nrefs(), before + 4);
    EXPECT_EQ(iactn, 0);
    vog::genpostproc();
    lf_checkstructure();
}

// A netlist part whose package is only in the library: placed from there
// and the package copied into the design file with what it references.
TEST_F(Board, NextPartFromTheLibraryIsCopiedIntoTheDesignFile)
{
    ASSERT_GE(cpartl[0]->macro, 0);
    std::string pkg = static_cast<lay_macro_header *>(pooll[cpartl[0]->macro]->data)->name;
    int mac = cpartl[0]->macro;
    double x = 0, y = 0;
    int off = 0;
    for (lay_figure_node *n = figlist; n;) {
        lay_figure_node *next = n->next;
        if (pooll[n->poolidx]->type == LAY_PT_NREF && l_getrefmac(n->poolidx) == mac) {
            if (!off) {
                x = static_cast<lay_named_ref *>(pooll[n->poolidx]->data)->x;
                y = static_cast<lay_named_ref *>(pooll[n->poolidx]->data)->y;
            }
            l_delfiglist(n);
            off++;
        }
        n = next;
    }
    ASSERT_GT(off, 0);
    ASSERT_EQ(l_saveelem(file.c_str(), "board", 0, 0, 0), 0);
    {
        FILE *a = fopen(file.c_str(), "rb"), *b = fopen("lib.ddb", "wb");
        ASSERT_TRUE(a && b);
        char buf[4096];
        size_t k;
        while ((k = fread(buf, 1, sizeof buf, a)) > 0)
            fwrite(buf, 1, k, b);
        fclose(a);
        fclose(b);
    }
    ddb_handle h = f_open(file.c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_delete(h, 101, pkg.c_str()), 0);
    ASSERT_EQ(f_close(h), 0);
    delcon();
    l_initlay();
    ASSERT_GE(l_loadelem(file.c_str(), 100, "board", nullptr, 0, 0, 0), 0) << d_errstat;
    vog::genpostproc();
    l_savestate();
    ASSERT_EQ(l_existselem(file.c_str(), 101, pkg.c_str()), 0);
    snprintf(libfname, sizeof libfname, "lib.ddb");
    point(x, y);
    vog::eplacepart(1);
    EXPECT_EQ(iactn, 0);
    EXPECT_EQ(l_existselem(file.c_str(), 101, pkg.c_str()), 1);
    EXPECT_STREQ(lastpartname, pkg.c_str());
    lay_figure_node *n = nref(cpartl[0]->name);
    ASSERT_TRUE(n);
    EXPECT_EQ(l_getrefmac(n->poolidx), cpartl[0]->macro);
    vog::genpostproc();
    lf_checkstructure();
}

// An alternative package chosen in the placement menu: recorded as a
// package change with the placement and taken back by undo; a cancelled
// placement leaves the netlist part's package as it was.
TEST_F(Board, AlternativePackageRecordedWithThePlacement)
{
    int oldmac = cpartl[0]->macro, alt = -1;
    for (int i = 1; i < cpartn && alt < 0; i++)
        if (cpartl[i]->macro != oldmac)
            alt = cpartl[i]->macro;
    ASSERT_GE(alt, 0);
    std::string altname = static_cast<lay_macro_header *>(pooll[alt]->data)->name;
    int ai = addaltphname(altname.c_str());
    ASSERT_GE(ai, 0);
    cpartl[0]->alts = static_cast<int *>(m_malloc(sizeof(int)));
    cpartl[0]->alts[0] = ai;
    cpartl[0]->altn = 1;
    std::string name = cpartl[0]->name;
    lay_figure_node *a = nref(name.c_str());
    ASSERT_TRUE(a);
    double x = rec(a)->x, y = rec(a)->y;
    l_delfiglist(a);
    vog::genpostproc();
    l_savestate();
    // Chosen, then cancelled.
    menu();
    choose(8);
    choose(0);
    menu();
    choose(9);
    vog::eplacepart(1);
    vog::genpostproc();
    EXPECT_EQ(iactn, 0);
    EXPECT_FALSE(nref(name.c_str()));
    EXPECT_EQ(cpartl[l_findconpart(name.c_str())]->macro, oldmac);
    // Chosen and placed.
    menu();
    choose(8);
    choose(0);
    point(x, y);
    vog::eplacepart(1);
    vog::genpostproc();
    EXPECT_EQ(iactn, 0);
    lay_figure_node *n = nref(name.c_str());
    ASSERT_TRUE(n);
    EXPECT_EQ(l_getrefmac(n->poolidx), alt);
    EXPECT_EQ(cpartl[l_findconpart(name.c_str())]->macro, alt);
    int records = 0;
    for (lay_figure_node *f = figlist; f; f = f->next)
        records += pooll[f->poolidx]->type == LAY_PT_CONCHG;
    EXPECT_EQ(records, 1);
    lf_checkstructure();
    l_reststate();
    vog::genpostproc();
    EXPECT_FALSE(nref(name.c_str()));
    EXPECT_EQ(cpartl[l_findconpart(name.c_str())]->macro, oldmac);
    l_redostate();
    vog::genpostproc();
    EXPECT_EQ(cpartl[l_findconpart(name.c_str())]->macro, alt);
    lf_checkstructure();
}

// Pins picked on the board: two pins of one gate swap their nets through
// a record; a pin of another gate with no pin swap class is refused.
TEST_F(Board, PinSwapByPicks)
{
    int part = -1;
    for (int i = 0; i < cpartn && part < 0; i++) {
        int with = 0;
        for (int k = 0; k < cpartl[i]->pinn; k++)
            with += cpartl[i]->pins[k]->netnum >= 0;
        if (with >= 3 && with == cpartl[i]->pinn)
            part = i;
    }
    ASSERT_GE(part, 0);
    lay_con_part *p = cpartl[part];
    p->pkgval = 0;
    const short sw[3][5] = {{0, 1, 0, -1, 0}, {0, 1, 0, -1, 1}, {1, 1, -1, -1, 0}};
    for (int k = 0; k < 3; k++)
        for (int v = 0; v < 5; v++)
            p->pins[k]->swap[v] = sw[k][v];
    // Where the copper of each pin is.
    lay_figure_node *n = nref(p->name);
    ASSERT_TRUE(n);
    const lay_named_ref *r = rec(n);
    int mac = l_getrefmac(n->poolidx);
    const auto *h = static_cast<lay_macro_header *>(pooll[mac]->data);
    auto pinat = [&](int k, double *x, double *y) {
        for (int i = pooll[mac]->next; i >= 0; i = pooll[i]->next) {
            if (pooll[i]->type != LAY_PT_NREF)
                break;
            auto *q = static_cast<lay_named_ref *>(pooll[i]->data);
            if (strcmp(q->name, p->pins[k]->name) != 0)
                continue;
            double dx = q->x - h->ox, dy = q->y - h->oy;
            if (r->mirror)
                dy = -dy;
            *x = r->x + dx * cos(r->angle) - dy * sin(r->angle);
            *y = r->y + dx * sin(r->angle) + dy * cos(r->angle);
            return;
        }
        ADD_FAILURE() << "no pin " << p->pins[k]->name;
    };
    double x[3], y[3];
    for (int k = 0; k < 3; k++)
        pinat(k, &x[k], &y[k]);
    int n0 = p->pins[0]->netnum, n1 = p->pins[1]->netnum;
    ASSERT_NE(n0, n1);
    point(x[0], y[0]);
    point(x[1], y[1]);
    vog::epingateswap();
    EXPECT_EQ(iactn, 0);
    char want[200];
    snprintf(want, sizeof want, "Pick 2: Bauteil : %s, Pin : %s.", p->name, p->pins[1]->name);
    EXPECT_STREQ(dialtext, want);
    vog::genpostproc();
    EXPECT_EQ(p->pins[0]->netnum, n1);
    EXPECT_EQ(p->pins[1]->netnum, n0);
    point(x[0], y[0]);
    point(x[2], y[2]);
    vog::epingateswap();
    EXPECT_STREQ(dialtext, "Swap zwischen diesen Pins nicht moeglich!");
    l_reststate();
    vog::genpostproc();
    EXPECT_EQ(p->pins[0]->netnum, n0);
    lf_checkstructure();
}

// A part moved by a little opens the connections of its pins; a trace
// from the moved pin to where the pin was closes one again, and the batch
// rule check runs on the result.
TEST_F(Board, TraceRoutedToAMovedPart)
{
    int part = -1;
    for (int i = 0; i < cpartn && part < 0; i++)
        if (cpartl[i]->pinn > 0 && cpartl[i]->pins[0]->netnum >= 0)
            part = i;
    ASSERT_GE(part, 0);
    lay_con_part *p = cpartl[part];
    lay_figure_node *n = nref(p->name);
    ASSERT_TRUE(n);
    auto pinpos = [&](lay_figure_node *node, double *x, double *y) {
        const lay_named_ref *r = rec(node);
        int mac = l_getrefmac(node->poolidx);
        const auto *h = static_cast<lay_macro_header *>(pooll[mac]->data);
        for (int i = pooll[mac]->next; i >= 0; i = pooll[i]->next) {
            auto *q = static_cast<lay_named_ref *>(pooll[i]->data);
            if (pooll[i]->type != LAY_PT_NREF || strcmp(q->name, p->pins[0]->name) != 0)
                continue;
            double dx = q->x - h->ox, dy = q->y - h->oy;
            if (r->mirror)
                dy = -dy;
            *x = r->x + dx * cos(r->angle) - dy * sin(r->angle);
            *y = r->y + dx * sin(r->angle) + dy * cos(r->angle);
            return;
        }
        ADD_FAILURE() << "no pin";
    };
    double ox, oy, nx, ny;
    pinpos(n, &ox, &oy);
    lr_newdrc(nullptr, nullptr);
    int unr0 = lr_getunrcnt();
    point(ox, oy);
    point(rec(n)->x + 150, rec(n)->y);
    vog::emovepart();
    vog::genpostproc();
    n = nref(p->name);
    ASSERT_TRUE(n);
    pinpos(n, &nx, &ny);
    EXPECT_NEAR(nx - ox, 150, 1e-3);
    lr_newdrc(nullptr, nullptr);
    int unr1 = lr_getunrcnt();
    EXPECT_GT(unr1, unr0);
    l_savestate();
    freetplist();
    const trace_point tp[2] = {{(float)nx, (float)ny, 10, 0, -1, 0, 0, 0},
                               {(float)ox, (float)oy, 10, 0, -1, 0, 0, 0}};
    for (const trace_point &t : tp) {
        ASSERT_GE(alloctrpoint(), 0);
        curtpl[curtpn - 1] = t;
    }
    ASSERT_EQ(placetrace(p->pins[0]->netnum, nullptr, -1, 0), 0);
    freetplist();
    vog::genpostproc();
    lr_newdrc(nullptr, nullptr);
    EXPECT_EQ(lr_getunrcnt(), unr1 - 1);
    // The batch check, confirmed.
    text("j");
    hg_storeiactitem(HG_IACTKEY, 1, 0, 0, nullptr, 0, ' ', 0);
    ecompdrc();
    EXPECT_EQ(iactn, 0);
    EXPECT_EQ(lr_getunrcnt(), unr1 - 1);
    lf_checkstructure();
}

// The airline mode and one net's airlines hidden and shown again.
TEST_F(Board, AirlineModeAndHiddenNet)
{
    // Typed names are lower case: the generated nets are renamed so.
    for (int i = 0; i < ctreen; i++)
        for (char *c = ctreel[i]->name; *c; c++)
            *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
    // A trace taken out: its net has an airline.
    for (lay_figure_node *n = figlist; n; n = n->next)
        if (pooll[n->poolidx]->type == LAY_PT_PATH &&
            static_cast<lay_path_rec *>(pooll[n->poolidx]->data)->net >= 0) {
            l_delfiglist(n);
            break;
        }
    vog::genpostproc();
    int t = -1;
    for (int i = 0; i < ctreen && t < 0; i++)
        if (ctreel[i]->airline >= 0)
            t = i;
    ASSERT_GE(t, 0);
    std::string name = ctreel[t]->name;
    choose(11);
    text(name.c_str());
    vog::emincon();
    EXPECT_TRUE(vf_airlhidden(ctreel[t]->airline));
    // Hidden across a change of the airline mode.
    choose(5);
    vog::emincon();
    EXPECT_EQ(mc_mcclass, 4);
    ASSERT_GE(ctreel[t]->airline, 0);
    EXPECT_TRUE(vf_airlhidden(ctreel[t]->airline));
    choose(10);
    text(name.c_str());
    vog::emincon();
    EXPECT_FALSE(vf_airlhidden(ctreel[t]->airline));
    EXPECT_EQ(vf_airlhiden, 0);
    // "&Airlines Anzeige" while a part moves.
    choose(1);
    vog::epartairlines();
    EXPECT_EQ(partairlmode, 1);
    EXPECT_EQ(iactn, 0);
}

} // namespace
