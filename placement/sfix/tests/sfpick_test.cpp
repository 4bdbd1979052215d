// sitefix without a window (memory raster): the placement feed of the loaded
// layout, which refuses an unplaced part whose package the design file
// lacks, the polygon pick rule of the program, and its table of User
// Language functions.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <string>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "graphics/visifmot.h"
#include "layout/layair.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrec.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/laysetup.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogstate.h"
#include "placement/copfill.h"
#include "placement/sfix/sitefix.h"
#include "routerprog/aplc.h"
#include "routerprog/aplc_int.h"
#include "routerprog/plcbind/plcbind.h"
#include "testsupport/boardgen.h"
#include "testsupport/scratchprog.h"
#include "testsupport/unplcwrite.h"
#include "ulang/ulfct.h"
#include "ulang/ulhooks.h"

using namespace sitefix;

namespace {

struct SfModel : ::testing::Test {
    ScratchProgDir pd;
    std::string design;

    static void openraster(void *)
    {
        if (gr_initraster(800, 600, 24) == 0) {
            grs.winxdim = 800;
            grs.winydim = 600;
        }
    }
    void SetUp() override
    {
        initmsgtab();
        sfdescribe();
        hg_seams s = {};
        s.openwin = openraster;
        hg_defseams(&s);
        hg_init();
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        mc_initmincon();
        ls_loadsetup();
        initedstat();
        sfreset();
        a_reset();
        ulbind();
        bldmainmenu();
        design = pd.file("board.ddb");
    }
    void TearDown() override
    {
        a_term();
        sfreset();
        a_reset();
        hg_clriactqueue();
        hg_droppop();
        initmenu();
        vi_reset();
        uif_sethooks(nullptr);
        uif_reset();
        vf_setprogram(nullptr);
        uli_reset(ULI_CALLER_TEST);
        la_reset();
        ls_reset();
        l_initlay();
        planclass = -1;
        unsavedplan = 0;
        libfname[0] = 0;
        gr_termraster();
        hg_defseams(nullptr);
    }
    void load()
    {
        ASSERT_GE(eload(1, design.c_str(), "board"), 0) << dialtext;
        ASSERT_EQ(planclass, DDB_CL_LAYOUT) << dialtext;
        ASSERT_EQ(genpostproc(), 0);
    }
};

const char *macname(int mac)
{
    return static_cast<lay_macro_header *>(pooll[mac]->data)->name;
}

const routerprog::plc_part *kernpart(int id)
{
    using namespace routerprog;
    for (int i = 0; i < av_lpartl.n; i++)
        if (av_lpartl.l[i]->id == id)
            return av_lpartl.l[i];
    return nullptr;
}

// A board whose netlist parts are unplaced but two; the package of one
// unplaced part (used by no placed part) is taken out of the design file,
// as after the packager. While no library holds it the feed fails; with
// the library that holds it the feed loads it and feeds every part.
TEST_F(SfModel, FeedLoadsAPackageTheDesignFileLacksFromTheLibrary)
{
    bg_params p;
    bg_defaults(&p);
    p.nodes = 200;
    ASSERT_EQ(bg_writeunplaced(&p, design.c_str(), 2, 0, nullptr), 0) << bg_errstat;
    std::string placedpkg[2], pkg;
    int n = 0;
    for (int k = 0; k < cpartn && n < 2; k++) {
        lay_figure_node *at;
        if (l_nrefsearch(cpartl[k]->name, &at))
            placedpkg[n++] = macname(cpartl[k]->macro);
    }
    ASSERT_EQ(n, 2);
    for (int k = 0; k < cpartn && pkg.empty(); k++) {
        std::string m = macname(cpartl[k]->macro);
        if (m != placedpkg[0] && m != placedpkg[1])
            pkg = m;
    }
    ASSERT_FALSE(pkg.empty());
    delcon();
    l_initlay();
    const std::string lib = pd.file("lib.ddb");
    ASSERT_EQ(l_loadelem(design.c_str(), DDB_CL_PART, pkg.c_str(), nullptr, 0, 0, 0), 0);
    ASSERT_EQ(l_saveelem(lib.c_str(), pkg.c_str(), 0, 0, 0), 0);
    l_initlay();
    ddb_handle h = f_open(design.c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_delete(h, DDB_CL_PART, pkg.c_str()), 0);
    ASSERT_EQ(f_close(h), 0);
    snprintf(libfname, sizeof libfname, "%s", pd.file("nolib.ddb").c_str());

    load();
    EXPECT_EQ(applc(), -1);
    a_term();

    snprintf(libfname, sizeof libfname, "%s", lib.c_str());
    ASSERT_EQ(applc(), 0) << a_errstat;
    int unplaced = 0;
    for (int k = 0; k < cpartn; k++) {
        SCOPED_TRACE(cpartl[k]->name);
        const routerprog::plc_part *q = kernpart(k);
        ASSERT_NE(q, nullptr);
        lay_figure_node *at;
        if (l_nrefsearch(cpartl[k]->name, &at))
            continue;
        unplaced++;
        EXPECT_EQ(q->macro, cpartl[k]->macro);
        EXPECT_EQ(q->fixed, 0);
        EXPECT_EQ(q->x, 0);
        EXPECT_EQ(q->y, 0);
    }
    EXPECT_EQ(unplaced, cpartn - 2);
    a_term();

    // Placing a part of that package, as the kernel's result does, copies
    // the package into the design file, so that the saved layout loads
    // whole without the library.
    int k = 0;
    while (k < cpartn && macname(cpartl[k]->macro) != pkg)
        k++;
    ASSERT_LT(k, cpartn);
    ASSERT_EQ(l_existselem(design.c_str(), DDB_CL_PART, pkg.c_str()), 0);
    ASSERT_EQ(placepart(k, 500, 500, 0, 0), 0) << dialtext;
    EXPECT_EQ(l_existselem(design.c_str(), DDB_CL_PART, pkg.c_str()), 1);
}

} // namespace

namespace {

struct SfPick : SfModel {
    double ox = 1000, oy = 1000;
    // An empty layout in memory.
    void SetUp() override
    {
        SfModel::SetUp();
        l_initlay();
        planclass = DDB_CL_LAYOUT;
    }
    // A rectangle polygon of type at (ox, oy) + (x0, y0)-(x1, y1).
    lay_figure_node *poly(int layer, int type, double x0, double y0, double x1, double y1)
    {
        const lay_poly_point pts[4] = {{(float)(ox + x0), (float)(oy + y0), 0},
                                       {(float)(ox + x1), (float)(oy + y0), 0},
                                       {(float)(ox + x1), (float)(oy + y1), 0},
                                       {(float)(ox + x0), (float)(oy + y1), 0}};
        int idx = li_newpoly(layer, -1, type, 0, pts, 4);
        if (idx < 0)
            return nullptr;
        return l_creafiglist(l_flinsptr(idx), idx);
    }
    lay_figure_node *pick(double x, double y, int layer, int kind, double radius = 100)
    {
        lay_figure_node *n = nullptr;
        int r = pickpolyat(ox + x, oy + y, layer, kind, radius, &n);
        EXPECT_GE(r, 0);
        return r == 1 ? n : nullptr;
    }
};

TEST_F(SfPick, LaterCandidateWinsATieAndThePreferredLayerWinsOverNearness)
{
    pickpreflay = 1;
    lay_figure_node *a = poly(0, 7, 0, 0, 960, 960);
    lay_figure_node *b = poly(0, 7, 0, 0, 960, 960);
    lay_figure_node *c = poly(1, 7, 1010, 0, 1400, 960);
    lay_figure_node *d = poly(0, 4, 0, 1200, 960, 1600);
    lay_figure_node *e = poly(-1, 7, 0, 2000, 960, 2400);
    ASSERT_TRUE(a && b && c && d && e);
    ASSERT_GE(l_setupflist(), 0);
    struct {
        const char *what;
        double x, y;
        int layer, kind;
        lay_figure_node *want;
    } rows[] = {
        {"equal areas: the later", 480, 480, -1, 3, b},
        {"the same on the wanted layer", 480, 480, 0, 3, b},
        // 30 units outside c on the preferred layer, 20 outside a and b.
        {"preferred layer before a nearer one", 980, 480, -1, 3, c},
        {"another layer asked", 980, 480, 0, 3, b},
        {"a fill area is no copper area", 480, 480, -1, 2, nullptr},
        {"a copper area", 480, 1400, -1, 2, d},
        {"a copper area is no fill area", 480, 1400, -1, 3, nullptr},
        {"all layers match any layer asked", 480, 2200, 5, 3, e},
        {"beyond the radius", 480, 2700, -1, 3, nullptr},
        {"pads: none here", 480, 480, -1, 1, nullptr},
        {"kinds above 4 pick nothing", 480, 1400, -1, 5, nullptr},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(pick(r.x, r.y, r.layer, r.kind), r.want);
    }
    // With the preferred layer elsewhere the nearer candidate wins.
    pickpreflay = 7;
    EXPECT_EQ(pick(980, 480, -1, 3), b);
}

// The place of pin `pin` of the placed part n: its package's pin reference
// turned and mirrored as the part is.
bool pinat(lay_figure_node *n, const char *pin, double *x, double *y)
{
    auto *r = static_cast<lay_named_ref *>(pooll[n->poolidx]->data);
    int mac = l_getrefmac(n->poolidx);
    if (mac < 0)
        return false;
    auto *h = static_cast<lay_macro_header *>(pooll[mac]->data);
    for (int i = pooll[mac]->next; i >= 0 && pooll[i]->type == LAY_PT_NREF; i = pooll[i]->next) {
        auto *q = static_cast<lay_named_ref *>(pooll[i]->data);
        if (strcmp(q->name, pin) != 0)
            continue;
        double dx = q->x - h->ox, dy = q->y - h->oy;
        if (r->mirror)
            dy = -dy;
        *x = r->x + dx * cos(r->angle) - dy * sin(r->angle);
        *y = r->y + dx * sin(r->angle) + dy * cos(r->angle);
        return true;
    }
    return false;
}

TEST_F(SfPick, PadsOfPinsNameThePin)
{
    l_initlay();
    planclass = -1;
    bg_params p;
    bg_defaults(&p);
    p.nodes = 200;
    ASSERT_EQ(bg_writefile(&p, design.c_str(), nullptr), 0) << bg_errstat;
    l_initlay();
    load();
    lay_figure_node *part = nullptr;
    std::string pin;
    double px = 0, py = 0;
    for (lay_figure_node *n = figlist; n && !part; n = n->next) {
        if (pooll[n->poolidx]->type != LAY_PT_NREF)
            continue;
        int i = l_findconpart(static_cast<lay_named_ref *>(pooll[n->poolidx]->data)->name);
        for (int k = 0; i >= 0 && k < cpartl[i]->pinn && !part; k++)
            if (cpartl[i]->pins[k]->netnum >= 0 && pinat(n, cpartl[i]->pins[k]->name, &px, &py)) {
                part = n;
                pin = cpartl[i]->pins[k]->name;
            }
    }
    ASSERT_NE(part, nullptr);
    for (int kind : {1, 4, 0}) {
        SCOPED_TRACE(kind);
        lay_figure_node *n = nullptr;
        ASSERT_EQ(pickpolyat(px, py, -1, kind, 1, &n), 1);
        EXPECT_EQ(n, part);
        EXPECT_EQ(sfpickpin, pin);
    }
    lay_figure_node *n = nullptr;
    EXPECT_EQ(pickpolyat(px, py, -1, 3, 1, &n), 0);
    EXPECT_STREQ(sfpickpin, "");
    // A copper area pick never answers the part for its pad.
    if (pickpolyat(px, py, -1, 2, 1, &n) == 1) {
        EXPECT_NE(n, part);
    }
}

} // namespace

namespace {

// Every ap_ function is bound; a function of another program (the router's)
// stays the placeholder, which stops a program with status 10.
TEST_F(SfModel, FunctionTableOffersTheApFunctionsOnly)
{
    int own = 0;
    for (int f = 0; f < UL_FCTMAX; f++) {
        const char *n = ul_sysfct[f].name;
        if (!n || !*n)
            continue;
        ul_sysfct_fn fn = uli_getfct(f);
        if (!(ul_sysfct[f].callermask & UL_CALLER_AP)) {
            EXPECT_EQ(fn, ul_0) << n;
        }
        if (strncmp(n, "ap_", 3) == 0) {
            EXPECT_NE(fn, ul_0) << n;
            own++;
        }
        if (strcmp(n, "ar_getmincon") == 0) {
            uli_errstat = 0;
            ul_value res = {};
            EXPECT_EQ(fn(nullptr, &res), -1);
            EXPECT_EQ(uli_errstat, 10);
            uli_errstat = 0;
        }
    }
    EXPECT_EQ(own, 17);
}

} // namespace

namespace {

int polytypes(int type)
{
    int n = 0;
    for (lay_figure_node *f = figlist; f; f = f->next)
        if (pooll[f->poolidx]->type == LAY_PT_POLY &&
            static_cast<lay_poly_rec *>(pooll[f->poolidx]->data)->ptype == type)
            n++;
    return n;
}

// The fill and hatch commands take the area at a click inside it, away
// from its edges: the hatch a copper area, the fill a fill area.
TEST_F(SfPick, FillAndHatchTakeTheAreaClickedInside)
{
    ASSERT_TRUE(poly(0, 4, 0, 0, 960, 960));
    ASSERT_TRUE(poly(0, 7, 2000, 0, 2960, 960));
    ASSERT_GE(l_setupflist(), 0);
    li_resetstate();
    hg_storeiactitem(HG_IACTPOINT, 1, ox + 480, oy + 480, nullptr, 0, 0, 16);
    ASSERT_EQ(runmenufct(612, 0), 0) << dialtext;
    EXPECT_EQ(polytypes(8), 1);
    EXPECT_EQ(polytypes(4), 0);
    cf_islandmode = 0;                  // the fill has no net: keep it
    hg_storeiactitem(HG_IACTPOINT, 1, ox + 2480, oy + 480, nullptr, 0, 0, 16);
    int before = 0, after = 0;
    for (lay_figure_node *f = figlist; f; f = f->next)
        before++;
    ASSERT_EQ(runmenufct(605, 0), 0) << dialtext;
    for (lay_figure_node *f = figlist; f; f = f->next)
        after++;
    EXPECT_GT(after, before) << dialtext;
}

} // namespace
