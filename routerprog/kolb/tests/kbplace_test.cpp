// The router program's placement, headless: a generated board whose netlist
// parts are taken out of the layout (a few stay placed: one fixed, one with
// a rule, a flag and a name-text placement, one outside the netlist) is
// placed through the menu; the result is checked with GEOS, the attributes
// and the undo step. Then the replacing of a placed part with its checks,
// and the mode menus and value prompts.
#include <geos_c.h>
#include <math.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "base/memalloc.h"
#include "layout/layrec.h"
#include "layout/rules/rulesys.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogplace.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogundo.h"
#include "layouteditor/vogwait.h"
#include "placement/tests/cfgeos.h"
#include "routerprog/aplc.h"
#include "routerprog/kolb/tests/kbfix.h"
#include "routerprog/plcbind/plcbind.h"

using namespace kolbrin;

namespace {

lay_figure_node *nref(const char *name)
{
    lay_figure_node *at;
    return l_nrefsearch(name, &at) ? at : nullptr;
}

const lay_named_ref *refof(const lay_figure_node *n)
{
    return static_cast<const lay_named_ref *>(pooll[n->poolidx]->data);
}

// The plan box of a placed part reference.
void refbox(const lay_figure_node *n, double b[4])
{
    const lay_named_ref *r = refof(n);
    const lay_macro_header *h =
        static_cast<const lay_macro_header *>(pooll[l_getrefmac(n->poolidx)]->data);
    ASSERT_EQ(l_tfrectbound(r->x, r->y, r->angle, r->mirror, 0, h->ox, h->oy, h->lx, h->ly, h->ux,
                            h->uy, &b[0], &b[1], &b[2], &b[3]),
              0);
}

struct KbPlace : KbHeadless {
    std::vector<std::string> unplaced;
    std::string fixedname, attrname;
    double fixedat[3] = {}, outsideat[2] = {};
    lay_poly_point keepout[4] = {};
    int ruleobj = -1;

    // The board with its parts taken out but three: the first part stays
    // fixed, the second keeps a rule, the group flag and a name-text
    // placement, and a part "ZZ1" outside the netlist stands where the third
    // was. A keep-out area on all layers covers a cell in the middle.
    void unplacedboard(bool withkeepout = true)
    {
        board(300);
        ASSERT_GE(cpartn, 10);
        for (int k = 0; k < cpartn; k++) {
            lay_figure_node *n = nref(cpartl[k]->name);
            ASSERT_TRUE(n);
            if (k == 0) {
                fixedname = cpartl[k]->name;
                n->flags |= LAY_FL_FIXED;
                fixedat[0] = refof(n)->x, fixedat[1] = refof(n)->y, fixedat[2] = refof(n)->angle;
            } else if (k == 1) {
                attrname = cpartl[k]->name;
                n->flags |= LAY_FL_GROUP;
                const char *names[] = {"plcrule"};
                ASSERT_EQ(rl_regobject(RL_OBJFIGURE, -1, names, 1, nullptr, &ruleobj), 0);
                n->ruleobj = ruleobj;
                int m = li_newnplc(11, 22, 1.5f, 2.0f, 1, 0);
                ASSERT_GE(m, 0);
                pooll[m]->next = pooll[n->poolidx]->sub;
                pooll[n->poolidx]->sub = m;
            } else {
                if (k == 2) {
                    outsideat[0] = refof(n)->x, outsideat[1] = refof(n)->y;
                    int idx = li_newnref(l_getrefmac(n->poolidx), "ZZ1", refof(n)->x, refof(n)->y,
                                         0, 0, 0);
                    ASSERT_GE(idx, 0);
                    l_invrelfelem(n);
                    ASSERT_TRUE(l_creafiglist(l_flinsptr(idx), idx));
                    unplaced.push_back(cpartl[k]->name);
                    continue;
                }
                unplaced.push_back(cpartl[k]->name);
                l_invrelfelem(n);
            }
        }
        // The keep-out: the middle cell of the workspace.
        double mx = (cp.wslx + cp.wsux) / 2, my = (cp.wsly + cp.wsuy) / 2;
        const float s = 250;
        keepout[0] = {float(mx - s), float(my - s), 0};
        keepout[1] = {float(mx + s), float(my - s), 0};
        keepout[2] = {float(mx + s), float(my + s), 0};
        keepout[3] = {float(mx - s), float(my + s), 0};
        if (withkeepout) {
            int k = li_newpoly(LAY_LAYALL, -1, 2, 0, keepout, 4);
            ASSERT_GE(k, 0);
            ASSERT_TRUE(l_creafiglist(l_flinsptr(k), k));
        }
        li_resetstate();
        ASSERT_EQ(genpostproc(), 0);
    }
};

TEST_F(KbPlace, FullPlacementFromTheMenu)
{
    unplacedboard();
    ASSERT_EQ(runmenufct(200, 0), 0) << dialog();
    const std::string msg = dialog();
    int notplaced = 0;
    if (msg != "Es wurden keine Fehler festgestellt.") {
        ASSERT_EQ(sscanf(msg.c_str(), "%d Bauteile konnten nicht plaziert werden!", &notplaced), 1)
            << msg;
    }

    // Every part the kernel could place has its reference now.
    int placed = 0;
    for (const std::string &n : unplaced)
        placed += nref(n.c_str()) != nullptr;
    EXPECT_EQ(placed, (int)unplaced.size() - notplaced);
    EXPECT_GT(placed, 0);

    // The fixed part and the part outside the netlist did not move.
    lay_figure_node *f = nref(fixedname.c_str());
    ASSERT_TRUE(f);
    EXPECT_EQ(refof(f)->x, (float)fixedat[0]);
    EXPECT_EQ(refof(f)->y, (float)fixedat[1]);
    EXPECT_TRUE(f->flags & LAY_FL_FIXED);
    lay_figure_node *z = nref("ZZ1");
    ASSERT_TRUE(z);
    EXPECT_EQ(refof(z)->x, (float)outsideat[0]);
    EXPECT_EQ(refof(z)->y, (float)outsideat[1]);

    // The attributed part keeps flag, rule and name-text placement, moved
    // or not.
    lay_figure_node *a = nref(attrname.c_str());
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->flags & LAY_FL_GROUP);
    ASSERT_GE(a->ruleobj, 0);
    const char **names = nullptr;
    int cnt = 0;
    ASSERT_EQ(rl_getobjrules(RL_OBJFIGURE, a->ruleobj, &names, &cnt), 0);
    ASSERT_EQ(cnt, 1);
    EXPECT_STREQ(names[0], "plcrule");
    m_free(names);
    double ang, size;
    int mir;
    ASSERT_EQ(getrefnamedata(a->poolidx, &ang, &mir, &size), 0);
    EXPECT_FLOAT_EQ(ang, 1.5f);
    EXPECT_EQ(mir, 1);
    EXPECT_FLOAT_EQ(size, 2.0f);

    // GEOS: no two part boxes overlap, every box inside the outline and
    // outside the keep-out.
    GEOSContextHandle_t h = GEOS_init_r();
    const lay_poly_rec *o = static_cast<const lay_poly_rec *>(pooll[figlist->poolidx]->data);
    ASSERT_EQ(o->ptype, LAY_POLY_OUTLINE);
    GEOSGeometry *outline = cg_poly(h, o->points, o->npoints);
    GEOSGeometry *ko = cg_poly(h, keepout, 4);
    std::vector<GEOSGeometry *> boxes;
    std::vector<std::string> bn;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        if (pooll[n->poolidx]->type != LAY_PT_NREF)
            continue;
        double b[4];
        refbox(n, b);
        const lay_poly_point r[4] = {{float(b[0]), float(b[1]), 0},
                                     {float(b[2]), float(b[1]), 0},
                                     {float(b[2]), float(b[3]), 0},
                                     {float(b[0]), float(b[3]), 0}};
        boxes.push_back(cg_poly(h, r, 4));
        bn.push_back(refof(n)->name);
    }
    for (size_t i = 0; i < boxes.size(); i++) {
        EXPECT_EQ(GEOSCovers_r(h, outline, boxes[i]), 1) << bn[i];
        GEOSGeometry *x = GEOSIntersection_r(h, boxes[i], ko);
        double area = 0;
        GEOSArea_r(h, x, &area);
        GEOSGeom_destroy_r(h, x);
        EXPECT_LT(area, 1e-6) << bn[i] << " in the keep-out";
        for (size_t j = i + 1; j < boxes.size(); j++) {
            GEOSGeometry *y = GEOSIntersection_r(h, boxes[i], boxes[j]);
            double a2 = 0;
            GEOSArea_r(h, y, &a2);
            GEOSGeom_destroy_r(h, y);
            EXPECT_LT(a2, 1e-6) << bn[i] << " overlaps " << bn[j];
        }
    }
    for (GEOSGeometry *g : boxes)
        GEOSGeom_destroy_r(h, g);
    GEOSGeom_destroy_r(h, outline);
    GEOSGeom_destroy_r(h, ko);
    GEOS_finish_r(h);

    // One undo step takes the whole placement back.
    ASSERT_EQ(eundostep(0), 0);
    for (const std::string &n : unplaced)
        EXPECT_EQ(nref(n.c_str()), nullptr) << n;
    EXPECT_TRUE(nref(attrname.c_str()));
}

TEST_F(KbPlace, ReplacingAPlacedPart)
{
    board(200);
    ASSERT_GE(cpartn, 3);
    // The first netlist part with a rule, the fixed flag and a name-text placement.
    lay_figure_node *n = nref(cpartl[0]->name);
    ASSERT_TRUE(n);
    n->flags |= LAY_FL_FIXED;
    const char *names[] = {"keep"};
    int obj;
    ASSERT_EQ(rl_regobject(RL_OBJFIGURE, -1, names, 1, nullptr, &obj), 0);
    n->ruleobj = obj;
    int m = li_newnplc(5, 6, 0.5f, 1.5f, 0, 0);
    ASSERT_GE(m, 0);
    pooll[m]->next = pooll[n->poolidx]->sub;
    pooll[n->poolidx]->sub = m;
    const lay_named_ref r0 = *refof(n);
    li_resetstate();

    // Nothing changed: the same node stays.
    l_savestate();
    ASSERT_EQ(placepart(0, r0.x, r0.y, r0.angle, r0.mirror), 0);
    EXPECT_EQ(nref(cpartl[0]->name), n);

    // Moved: a new node with the old attributes, the old one gone.
    ASSERT_EQ(placepart(0, r0.x + 96, r0.y, r0.angle, !r0.mirror), 0) << dialog();
    lay_figure_node *nn = nref(cpartl[0]->name);
    ASSERT_TRUE(nn);
    EXPECT_NE(nn, n);
    EXPECT_EQ(refof(nn)->x, r0.x + 96);
    EXPECT_EQ(refof(nn)->mirror, !r0.mirror);
    EXPECT_TRUE(nn->flags & LAY_FL_FIXED);
    ASSERT_GE(nn->ruleobj, 0);
    const char **got = nullptr;
    int cnt = 0;
    ASSERT_EQ(rl_getobjrules(RL_OBJFIGURE, nn->ruleobj, &got, &cnt), 0);
    ASSERT_EQ(cnt, 1);
    EXPECT_STREQ(got[0], "keep");
    m_free(got);
    double ang, size;
    int mir;
    ASSERT_EQ(getrefnamedata(nn->poolidx, &ang, &mir, &size), 0);
    EXPECT_FLOAT_EQ(ang, 0.5f);
    EXPECT_FLOAT_EQ(size, 1.5f);
    EXPECT_EQ(l_getrefmac(nn->poolidx), cpartl[0]->macro);

    // A cell whose pins do not fit the netlist part: refused, and the
    // placed reference stays as it was.
    int other = -1;
    for (int k = 1; k < cpartn && other < 0; k++)
        if (cpartl[k]->macro != cpartl[0]->macro)
            other = k;
    ASSERT_GE(other, 0);
    int big = cpartl[0]->pinn > cpartl[other]->pinn ? 0 : other;
    int small = big == 0 ? other : 0;
    lay_figure_node *before = nref(cpartl[big]->name);
    ASSERT_TRUE(before);
    const lay_named_ref rb = *refof(before);
    int keepmac = cpartl[big]->macro;
    l_poolrel(keepmac);
    cpartl[big]->macro = cpartl[small]->macro;
    l_poolref(cpartl[big]->macro);
    dialtext[0] = 0;
    EXPECT_EQ(placepart(big, rb.x + 48, rb.y, rb.angle, rb.mirror), -1);
    EXPECT_NE(dialtext[0], 0);
    EXPECT_EQ(nref(cpartl[big]->name), before);
    EXPECT_EQ(refof(before)->x, rb.x);
    l_poolrel(cpartl[big]->macro);
    cpartl[big]->macro = keepmac;
    l_poolref(keepmac);
    EXPECT_EQ(l_setconpinpool(big), 0);

    // A netlist index outside the netlist.
    EXPECT_EQ(placepart(cpartn, 0, 0, 0, 0), -1);
}

TEST_F(KbPlace, ModeMenusAndValuePrompts)
{
    a_reset();
    // Mirror and rotation mode: the line is the value; a cancel keeps it.
    choose(1);
    ASSERT_EQ(runmenufct(207, 0), 0);
    EXPECT_EQ(a_setpar(A_MIRRMODE, -1), 1);
    choose(0);
    ASSERT_EQ(runmenufct(208, 0), 0);
    EXPECT_EQ(a_setpar(A_ROTMODE, -1), 0);
    choose(VF_CANCEL);
    ASSERT_EQ(runmenufct(208, 0), 0);
    EXPECT_EQ(a_setpar(A_ROTMODE, -1), 0);

    // Swap mode: lines part only, pin/gate only, both, none.
    struct {
        int line, part, pg;
    } swaps[] = {{3, 0, 0}, {1, 0, 1}, {0, 1, 0}, {2, 1, 1}};
    for (const auto &s : swaps) {
        choose(s.line);
        ASSERT_EQ(runmenufct(212, 0), 0);
        EXPECT_EQ(a_setpar(A_PARTSWAPEN, -1), s.part) << s.line;
        EXPECT_EQ(a_setpar(A_PGSWAPEN, -1), s.pg) << s.line;
    }

    // Integer prompts: taken in range, refused outside, empty or not a
    // number, with the value unchanged.
    struct {
        int code, par;
        const char *answer;
        int want;
        bool ok;
    } ints[] = {{211, A_PASSCOUNT, "5", 5, true},  {211, A_PASSCOUNT, "100", 5, false},
                {211, A_PASSCOUNT, "", 5, false},  {211, A_PASSCOUNT, "x1", 5, false},
                {210, A_RETRYCOUNT, "3", 3, true}, {210, A_RETRYCOUNT, "0", 3, false}};
    for (const auto &c : ints) {
        text(c.answer);
        dialtext[0] = 0;
        runmenufct(c.code, 0);
        EXPECT_EQ(a_setpar(c.par, -1), c.want) << c.code << " " << c.answer;
        if (c.ok)
            EXPECT_STREQ(dialtext, "Der neue Wert wurde akzeptiert.");
        else
            EXPECT_STRNE(dialtext, "Der neue Wert wurde akzeptiert.") << c.answer;
    }

    // Weights from 0 to 1; the expansion in millimetres.
    struct {
        int code, dist;
        const char *answer;
        double want;
    } dists[] = {{205, A_PARTORDER, "0.5", 0.5}, {205, A_PARTORDER, "1.5", 0.5},
                 {206, A_SEGFIT, "0", 0},        {206, A_SEGFIT, "-0.1", 0},
                 {209, A_EXPANDVAL, "1", VF_MMPERDSU}};
    for (const auto &c : dists) {
        text(c.answer);
        runmenufct(c.code, 0);
        double v = -1;
        ASSERT_EQ(a_setdist(c.dist, &v), 0);
        EXPECT_NEAR(v, c.want, 1e-6) << c.code << " " << c.answer;
    }
}

} // namespace

namespace {

void point(double x, double y)
{
    hg_storeiactitem(HG_IACTPOINT, 1, x, y, nullptr, 0, 0, 16);   // left button
}

// Parts placed of the names.
int placedof(const std::vector<std::string> &names)
{
    int n = 0;
    for (const std::string &s : names)
        n += nref(s.c_str()) != nullptr;
    return n;
}

TEST_F(KbPlace, ClusterAndAreaPlacementFromAPickedPoint)
{
    unplacedboard();
    double mx = (cp.wslx + cp.wsux) / 2, my = (cp.wsly + cp.wsuy) / 2;
    for (int code : {201, 202}) {
        point(mx, my + 600);
        ASSERT_EQ(runmenufct(code, 0), 0) << dialog();
        EXPECT_EQ(dialog().find("Startpunkt"), std::string::npos) << dialog();
        EXPECT_GT(placedof(unplaced), 0) << code;
        ASSERT_EQ(eundostep(0), 0);
        EXPECT_EQ(placedof(unplaced), 0) << code;
    }
    // The optimisation passes leave every part of the layout in place or
    // swapped, never removed.
    ASSERT_EQ(runmenufct(200, 0), 0) << dialog();
    int placed = placedof(unplaced);
    for (int code : {203, 204}) {
        ASSERT_EQ(runmenufct(code, 0), 0) << dialog();
        EXPECT_EQ(placedof(unplaced), placed) << code;
        EXPECT_TRUE(nref(attrname.c_str()));
        EXPECT_TRUE(nref(fixedname.c_str()));
    }
}

TEST_F(KbPlace, PlaceAndRouteRoutesTheBoard)
{
    // Without the keep-out, which the router takes as an obstacle too.
    unplacedboard(false);
    // Unrouted: no traces on signal layers and no vias.
    for (lay_figure_node *n = figlist; n;) {
        lay_figure_node *next = n->next;
        lay_pool_entry *e = pooll[n->poolidx];
        if ((e->type == LAY_PT_PATH && static_cast<lay_path_rec *>(e->data)->layer >= 0) ||
            e->type == LAY_PT_UNREF)
            l_invrelfelem(n);
        n = next;
    }
    li_resetstate();
    ASSERT_EQ(genpostproc(), 0);
    int t, v;
    countcopper(&t, &v);
    ASSERT_EQ(t, 0);
    ASSERT_EQ(runmenufct(402, 0), 0) << dialog();
    EXPECT_EQ(placedof(unplaced), (int)unplaced.size()) << dialog();
    countcopper(&t, &v);
    EXPECT_GT(t, 0);
    EXPECT_EQ(mc_opencount(), 0) << dialog();
}

TEST_F(KbPlace, KernelErrorDialog)
{
    struct {
        int stat;
        const char *text;
    } rows[] = {{3, "Die Options-Vorgaben widersprechen sich!"},
                {4, "Abbruch aufgrund vorangegangener Fehler!"},
                {128, "Fehlerhafte Polygondaten!"},
                {2, "Allgemeiner Placerfehler!"},
                {129, "Allgemeiner Placerfehler!"},
                {130, "Allgemeiner Placerfehler!"},
                {-1, "Allgemeiner Placerfehler!"},
                {6, ""}};
    for (const auto &r : rows) {
        dialtext[0] = 0;
        a_errstat = r.stat;
        plcerr();
        EXPECT_STREQ(dialtext, r.text) << r.stat;
    }
    a_errstat = 5;
    a_interr = 1004;
    plcerr();
    EXPECT_STREQ(dialtext, "Interner Fehler =1004= ! (Bitte Melden!)");
    a_reset();
}

} // namespace
