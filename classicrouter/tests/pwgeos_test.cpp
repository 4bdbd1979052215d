// Independent check of the batch router's result: the trace element it
// stored, loaded with the layout, has copper that -- each piece grown by
// half its width with GEOS -- joins every pin of each signal net into one
// piece (union-find over touching copper of a common layer), and copper of
// different nets keeps the board's clearance. Nets of the power layers and
// split planes join through their planes and are left out.
#include <geos_c.h>

#include <math.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <vector>

#include "classicrouter/tests/pwfix.h"
#include "placement/tests/cfgeos.h"
#include "testsupport/scratchprog.h"

namespace {

// Turns the copper of the stored layout into GEOS shapes and checks them pair by pair. The scan
// callbacks append each shape to one shared list with its net, layer span and bounding box. The
// test then sweeps the list from left to right, uniting touching shapes of one net and measuring
// the gap between different nets. Union-find entries are positions in that list, so its order must
// not change once the scan is done. The GEOS context has to outlive the shapes, which are
// destroyed just before it is finished.
struct piece {
    GEOSGeometry *g;
    int net;
    int lo, hi;          // signal layers covered
    bool pin;
    double x0, y0, x1, y1;
};

struct collect {
    GEOSContextHandle_t h;
    std::vector<piece> v;
    bool inpart = false;
};

// Needs a loaded layout, since both special layers resolve through cp.toplayer: with toplayer 1,
// LAY_LAYALL gives 0 to 1 and LAY_LAYTOP gives 1 to 1.
void layers(int layer, int *lo, int *hi)
{
    if (layer == LAY_LAYTOP)
        layer = cp.toplayer;
    if (layer == LAY_LAYALL) {
        *lo = 0;
        *hi = cp.toplayer;
    } else {
        *lo = *hi = layer;
    }
}

// Takes over g, which stays alive in the list until the end of the board's round.
void add(collect &c, GEOSGeometry *g, int net, int layer, bool pin)
{
    piece p{g, net, 0, 0, pin, 0, 0, 0, 0};
    layers(layer, &p.lo, &p.hi);
    GEOSGeom_getXMin_r(c.h, g, &p.x0);
    GEOSGeom_getYMin_r(c.h, g, &p.y0);
    GEOSGeom_getXMax_r(c.h, g, &p.x1);
    GEOSGeom_getYMax_r(c.h, g, &p.y1);
    c.v.push_back(p);
}

int maccb(void *ctx, lay_macro_header *mac, int, int, const char *, void *, int *)
{
    // The flag is only set here and never cleared, so a macro nested in a part keeps it; the test
    // resets it before each figure.
    if (mac->ddbclass == DDB_CL_PART)
        static_cast<collect *>(ctx)->inpart = true;
    return 2;
}

int polycb(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int net, int *)
{
    collect &c = *static_cast<collect *>(ctx);
    if ((rec->ptype != 1 && rec->ptype != 4) || layer >= RP_NLAYERS ||
        (layer < 0 && layer != LAY_LAYALL && layer != LAY_LAYTOP))
        return 0;
    // A type 4 polygon's own net wins over the net passed by the scan, unless it is negative.
    int n = rec->ptype == 4 && rec->net >= 0 ? rec->net : net;
    add(c, cg_poly(c.h, pts, rec->npoints), n, layer, c.inpart && rec->ptype == 1);
    return 0;
}

int pathcb(void *ctx, lay_path_rec *rec, lay_poly_point *pts, int layer, int, int *)
{
    collect &c = *static_cast<collect *>(ctx);
    if (layer < 0 || layer >= RP_NLAYERS || rec->npoints < 2)
        return 0;
    GEOSGeometry *l = cg_line(c.h, pts, rec->npoints);
    // The buffer grows the centre line to both sides, so width 12 becomes 6 each way. It is a new
    // geometry, hence the line is destroyed separately.
    add(c, GEOSBuffer_r(c.h, l, rec->width / 2, 16), rec->net, layer, false);
    GEOSGeom_destroy_r(c.h, l);
    return 0;
}

struct Uf {
    std::vector<int> p;
    explicit Uf(size_t n) : p(n) { std::iota(p.begin(), p.end(), 0); }
    // Finds the root and points every entry on the way straight at it, shortening later lookups.
    int f(int a) { return p[(size_t)a] == a ? a : p[(size_t)a] = f(p[(size_t)a]); }
    void u(int a, int b) { p[(size_t)f(a)] = f(b); }
};

TEST(PwGeos, StoredResultConnectsEveryNetAndKeepsTheClearance)
{
    ScratchProgDir pd;
    std::string file = pd.file("board.ddb");
    for (int layers : {2, 4}) {
        SCOPED_TRACE(layers);
        unlink(file.c_str());
        writejobboard(file, layers, 400, 30 + layers);
        pwstart(file);
        ASSERT_EQ(pathwiz::loadcore(0), 0) << r_errstat << " at " << pathwiz::arelemname;
        ASSERT_EQ(r_route(), 0) << r_errstat;
        pathwiz::termcore();
        // Reloading from the file makes the check see what was stored, not what the router held in
        // memory.
        l_initlay();
        ASSERT_GE(l_loadelem(file.c_str(), DDB_CL_LAYOUT, "board", nullptr, 0, 0.0, 0.0), 0);
        collect c;
        c.h = GEOS_init_r();
        lay_scancbs cbs{};
        cbs.ctx = &c;
        cbs.mac = maccb;
        cbs.poly = polycb;
        cbs.path = pathcb;
        for (lay_figure_node *f = figlist; f; f = f->next) {
            c.inpart = false;
            ASSERT_EQ(li_scanflistc(f, 0, 0, 0, 0, 1, &cbs), 0);
        }
        std::set<int> power;
        // powlaynet holds an index into ctreel, negative for none; the pieces carry tree numbers,
        // hence the translation.
        for (int l = 0; l < LAY_NPOWLAY; l++)
            if (cp.powlaynet[l] >= 0)
                power.insert(ctreel[cp.powlaynet[l]]->treenum);
        for (lay_figure_node *f = figlist; f; f = f->next) {
            if (f->poolidx < 0 || pooll[f->poolidx]->type != LAY_PT_POLY)
                continue;
            const lay_poly_rec *p = static_cast<lay_poly_rec *>(pooll[f->poolidx]->data);
            if (p->ptype == 9)
                power.insert(p->net >= 0 ? p->net : f->netnum);
        }
        // The boards are generated with clearance 8; the allowance lets a gap of 7.96 pass and
        // 7.94 fail.
        const double clearance = 8.0 - 0.05;
        std::vector<size_t> order(c.v.size());
        std::iota(order.begin(), order.end(), 0);
        // Sorts indices rather than pieces, so list positions stay valid for the union-find.
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return c.v[a].x0 < c.v[b].x0; });
        Uf uf(c.v.size());
        int tooclose = 0;
        for (size_t i = 0; i < order.size(); i++) {
            const piece &a = c.v[order[i]];
            for (size_t j = i + 1; j < order.size(); j++) {
                const piece &b = c.v[order[j]];
                // Later pieces start at least as far right, so none of them can be near a either.
                if (b.x0 > a.x1 + clearance)
                    break;
                // Boxes too far apart vertically, or no common layer. A piece spanning all layers
                // passes the layer test with each, which is how vias join layers.
                if (b.y0 > a.y1 + clearance || a.y0 > b.y1 + clearance || b.hi < a.lo ||
                    a.hi < b.lo)
                    continue;
                if (a.net == b.net && a.net >= 0) {
                    // GEOS returns 2 on an error, so only a definite 1 unites the pieces.
                    if (GEOSIntersects_r(c.h, a.g, b.g) == 1)
                        uf.u((int)order[i], (int)order[j]);
                } else if (a.net != b.net && a.net >= 0 && b.net >= 0) {
                    double d = 0;
                    GEOSDistance_r(c.h, a.g, b.g, &d);
                    // Every violation is counted, but only the first five are printed.
                    if (d < clearance && tooclose++ < 5)
                        ADD_FAILURE() << "nets " << a.net << " and " << b.net << " " << d
                                      << " apart at " << a.x0 << "," << a.y0;
                }
            }
        }
        EXPECT_EQ(tooclose, 0);
        int nets = 0, open = 0;
        for (int t = 0; t < ctreen; t++) {
            int net = ctreel[t]->treenum;
            if (power.count(net))
                continue;
            // Stays -1 for a net without pins, which then counts neither as checked nor as open.
            int root = -1;
            bool joined = true;
            for (size_t i = 0; i < c.v.size(); i++) {
                if (!c.v[i].pin || c.v[i].net != net)
                    continue;
                if (root < 0)
                    root = uf.f((int)i);
                else if (uf.f((int)i) != root)
                    joined = false;
            }
            if (root >= 0)
                nets++;
            if (!joined && open++ < 3)
                ADD_FAILURE() << "net " << ctreel[t]->name << " open";
        }
        // Keeps the test from passing on a layout where hardly any net had pins to check.
        EXPECT_GT(nets, 10);
        EXPECT_EQ(open, 0);
        for (piece &p : c.v)
            GEOSGeom_destroy_r(c.h, p.g);
        GEOS_finish_r(c.h);
        pathwiz::pw_reset();
        r_sethost(nullptr);
    }
}

} // namespace
