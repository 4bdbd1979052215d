// Airlines: the minimum connections of every net over its connectivity
// levels; see layair.h.
#include "layout/layair.h"

#include <math.h>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "layout/layairmst.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layscan.h"

#define INTLIMIT 32767.0        // points within get integer positions

int mc_mcclass = MC_DEFMODE;

// One candidate end point of the net being computed.
struct mc_point {
    double x, y;                // position, database units
    int ix, iy;                 // integer position, when intvalid
    int level;                  // level of the piece it belongs to
    unsigned char usable;       // may be an airline end
    unsigned char excluded;     // never usable through its level
    unsigned char intvalid;     // ix and iy are set
};

static mc_point *mctreepl;      // candidate points of the net, kept for the
                                // next net until the end of the run
static int mctreepn, maxmctreep;
static int mctreenum;           // tree number of the net being computed

// Group of each level while a net is computed (-1 none); it covers the
// level table, is reset after each net and freed at the end of the run.
static int *mclevgrp;
static int mclevgrpn;

void mc_initmincon(void)
{
    mc_mcclass = MC_DEFMODE;
}

// ---------------------------------------------------------------------------
// Collecting the candidate points

static int addpoint(double x, double y, int level, int usable, int excluded)
{
    if (m_growlist(&mctreepl, mctreepn, &maxmctreep, maxmctreep > MC_PTSTEP ? maxmctreep : MC_PTSTEP) < 0)
        return -1;
    mc_point *p = &mctreepl[mctreepn++];
    p->x = x;
    p->y = y;
    p->level = level;
    // A piece whose level is not one of the table's cannot be joined: it
    // stays out of the computation.
    int known = level >= 0 && level < levin;
    p->usable = static_cast<unsigned char>(usable && known);
    p->excluded = static_cast<unsigned char>(excluded || !known);
    p->intvalid = 0;
    if (x >= -INTLIMIT && x <= INTLIMIT && y >= -INTLIMIT && y <= INTLIMIT) {
        p->ix = static_cast<int>(floor(x + 0.5));
        p->iy = static_cast<int>(floor(y + 0.5));
        p->intvalid = 1;
    } else {
        p->ix = p->iy = 0;
    }
    return 0;
}

// The netlist part whose macro is being walked (null none) and its pin found
// last, for the pin filter.
static const lay_con_part *mcpart;
static int mcpincur;

// A part is entered when one of its netlist pins is on the net; a padstack
// is never entered, but the pin or via it is adds its position.
static int collmac(lay_macro_header *mac, int, int, const char *refname, void *netrec,
                   int *slot)
{
    if (mac->ddbclass == LAY_PARTCLASS) {
        const lay_con_part *part = static_cast<lay_con_part *>(netrec);
        if (!part)
            return 0;
        for (int i = 0; i < part->pinn; i++)
            if (part->pins[i]->netnum == mctreenum) {
                mcpart = part;
                mcpincur = -1;
                return 2;
            }
        return 0;
    }
    if (mac->ddbclass == DDB_CL_PADSTACK) {
        const lay_con_pin *pin = static_cast<lay_con_pin *>(netrec);
        if (pin && pin->netnum == mctreenum && slot) {
            double x, y, angle;
            int mirror, layoff;
            l_maccoords(&x, &y, &angle, &mirror, &layoff);
            if (addpoint(x, y, *slot, refname != nullptr, 0) != 0)
                return -1;
        }
        return 0;
    }
    return 2;
}

// Pin filter: a pin of the walked part whose netlist pin is on another net
// adds nothing, so it is passed over without entering it. The pins come in
// name order, so the search starts after the pin found last; a pin that is
// not found is entered and left to collmac.
static int collpin(int *)
{
    const lay_con_part *part = mcpart;
    if (!part || part->pinn == 0)
        return 1;
    int ref = l_getscpoolidx();
    for (int k = 0; k < part->pinn; k++) {
        int i = (mcpincur + 1 + k) % part->pinn;
        if (part->pins[i]->pinref == ref) {
            mcpincur = i;
            return part->pins[i]->netnum == mctreenum;
        }
    }
    return 1;
}

static int addpoints(const lay_poly_point *pts, int n, int level, int excluded)
{
    for (int i = 0; i < n; i++)
        if (addpoint(pts[i].x, pts[i].y, level, 0, excluded) != 0)
            return -1;
    return 0;
}

// Copper polygons of the net: every point, arc centres included. Only
// copper and split planes lend their corners to airlines.
static int collpoly(lay_poly_rec *rec, lay_poly_point *pts, int, int, int net, int *slot)
{
    if (!slot)
        return 0;
    if (net < 0)
        net = rec->net;
    if (net != mctreenum)
        return 0;
    return addpoints(pts, rec->npoints, *slot, rec->ptype != 1 && rec->ptype != 9);
}

static int collpath(lay_path_rec *rec, lay_poly_point *pts, int, int, int *slot)
{
    if (!slot || rec->net != mctreenum)
        return 0;
    return addpoints(pts, rec->npoints, *slot, 0);
}

// ---------------------------------------------------------------------------
// Which nodes a net scans
//
// A net collects its points from the nodes of its own net number and from
// the named references. Rather than walking the figure list once per net,
// one walk sorts the nodes out: a node with a net goes to that net; a part
// whose netlist part uses this macro goes to every net of its pins (a part
// is entered for no other net); a padstack placed by name belongs to no net
// (it has no netlist pin); any other named reference goes to every net
// (`mcanyl`). Node numbers are figure-list positions, so every list is in
// figure-list order.

static lay_figure_node **mcnodel;   // the figure list by position
static int *mcnetstart;             // per tree index: first entry in
                                    // mcnetnodes, and the end at index + 1
static int *mcnetnodes;
static int *mcanyl;                 // nodes every net scans
static int mcanyn;
static int *mctreeof;               // tree index by tree number while the
static int mctreeofn;               // index is built, when the numbers are
                                    // dense enough (else the netlist's search)

static void freeindex(void)
{
    m_free(mcnodel);
    m_free(mcnetstart);
    m_free(mcnetnodes);
    m_free(mcanyl);
    mcnodel = nullptr;
    mcnetstart = mcnetnodes = mcanyl = nullptr;
    mcanyn = 0;
    m_free(mctreeof);
    mctreeof = nullptr;
    mctreeofn = 0;
}

// The netlist part of a named reference node when the scan would pass it
// to the callback at the part's header (its name and macro agree), else
// null; *other is set when the reference is neither a part nor a padstack.
static const lay_con_part *nodepart(const lay_figure_node *n, int *hint, int *other)
{
    *other = 0;
    const lay_pool_entry *e = pooll[n->poolidx];
    if (e->type != LAY_PT_NREF || !e->data)
        return nullptr;
    int mac = l_getrefmac(n->poolidx);
    const lay_macro_header *h =
        mac >= 0 ? static_cast<lay_macro_header *>(pooll[mac]->data) : nullptr;
    if (!h)
        return nullptr;
    if (h->ddbclass != LAY_PARTCLASS) {
        *other = h->ddbclass != DDB_CL_PADSTACK;
        return nullptr;
    }
    int i = l_findnextpart(static_cast<lay_named_ref *>(e->data)->name, *hint);
    if (i < 0)
        return nullptr;
    *hint = i;
    return cpartl[i]->macro == mac ? cpartl[i] : nullptr;
}

static int treeof(int num)
{
    if (num < 0)
        return -1;
    if (mctreeof)
        return num < mctreeofn ? mctreeof[num] : -1;
    return l_gettreeidx(num);
}

static void buildtreeof(void)
{
    m_free(mctreeof);
    mctreeof = nullptr;
    mctreeofn = 0;
    int top = -1;
    for (int t = 0; t < ctreen; t++)
        if (ctreel[t]->treenum > top)
            top = ctreel[t]->treenum;
    if (top < 0 || top > 4 * ctreen + 1024)
        return;
    mctreeof = static_cast<int *>(m_malloc(sizeof(int) * (top + 1)));
    if (!mctreeof)
        return;
    mctreeofn = top + 1;
    for (int i = 0; i <= top; i++)
        mctreeof[i] = -1;
    for (int t = 0; t < ctreen; t++) {
        int num = ctreel[t]->treenum;
        if (num >= 0)
            mctreeof[num] = l_gettreeidx(num);
    }
}

// Calls visit(tree index) for every net the node belongs to (a net may come
// more than once); 1 when the node goes to every net.
template <class F> static int nodenets(const lay_figure_node *n, int *hint, F visit)
{
    if (n->poolidx < 0 || n->poolidx >= pooln)
        return 0;
    if (n->netnum >= 0) {
        int t = treeof(n->netnum);
        if (t >= 0)
            visit(t);
        return 0;
    }
    if (n->netnum != -2)
        return 0;
    int other;
    const lay_con_part *part = nodepart(n, hint, &other);
    if (other)
        return 1;
    if (part)
        for (int i = 0; i < part->pinn; i++) {
            int t = treeof(part->pins[i]->netnum);
            if (t >= 0)
                visit(t);
        }
    return 0;
}

// One walk of the figure list gives (net, node) pairs in node order; a
// counting sort by net then lays out every net's list in figure-list order.
static int buildindex(void)
{
    freeindex();
    buildtreeof();
    int nn = 0;
    for (lay_figure_node *n = figlist; n; n = n->next)
        nn++;
    mcnodel = static_cast<lay_figure_node **>(m_malloc(sizeof(lay_figure_node *) * (nn + 1)));
    mcnetstart = static_cast<int *>(m_malloc(sizeof(int) * (ctreen + 1)));
    mcanyl = static_cast<int *>(m_malloc(sizeof(int) * (nn + 1)));
    // seen[t]: the last node counted for net t, so that a part with several
    // pins on a net goes to it once.
    int *seen = static_cast<int *>(m_malloc(sizeof(int) * (ctreen + 1)));
    struct netnode {
        int net, node;
    };
    netnode *pairs = nullptr;
    int npairs = 0, maxpairs = 0;
    if (!mcnodel || !mcnetstart || !mcanyl || !seen) {
        m_free(seen);
        freeindex();
        return -1;
    }
    for (int t = 0; t <= ctreen; t++) {
        mcnetstart[t] = 0;
        seen[t] = -1;
    }
    int k = 0, hint = -1, err = 0;
    for (lay_figure_node *n = figlist; n && !err; n = n->next, k++) {
        mcnodel[k] = n;
        auto put = [&](int t) {
            if (seen[t] == k || err)
                return;
            seen[t] = k;
            // The list doubles, so that the walk stays linear.
            if (m_growlist(&pairs, npairs, &maxpairs, maxpairs > 1024 ? maxpairs : 1024) < 0) {
                err = 1;
                return;
            }
            pairs[npairs++] = netnode{t, k};
            mcnetstart[t + 1]++;
        };
        if (nodenets(n, &hint, put))
            mcanyl[mcanyn++] = k;
    }
    m_free(seen);
    if (!err) {
        for (int t = 0; t < ctreen; t++)
            mcnetstart[t + 1] += mcnetstart[t];
        mcnetnodes = static_cast<int *>(m_malloc(sizeof(int) * (mcnetstart[ctreen] + 1)));
        // fill[t] runs from the net's start; the start array serves, shifted
        // back afterwards.
        if (mcnetnodes) {
            for (int i = 0; i < npairs; i++)
                mcnetnodes[mcnetstart[pairs[i].net]++] = pairs[i].node;
            for (int t = ctreen; t > 0; t--)
                mcnetstart[t] = mcnetstart[t - 1];
            mcnetstart[0] = 0;
        }
    }
    m_free(pairs);
    if (err || !mcnetnodes) {
        freeindex();
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// One net

static void freework(void)
{
    m_free(mctreepl);
    mctreepl = nullptr;
    mctreepn = maxmctreep = 0;
}

static int growlevgrp(void)
{
    if (mclevgrpn >= levin)
        return 0;
    void *p = m_realloc(mclevgrp, sizeof(int) * levin);
    if (!p)
        return -1;
    mclevgrp = static_cast<int *>(p);
    for (int i = mclevgrpn; i < levin; i++)
        mclevgrp[i] = -1;
    mclevgrpn = levin;
    return 0;
}

// Sets the group of every level of the net's points back to none.
static void clearlevgrp(void)
{
    for (int k = 0; k < mctreepn; k++)
        if (!mctreepl[k].excluded)
            mclevgrp[mctreepl[k].level] = -1;
}

// A new airline from point i to point j at the head of the chain *head.
static int makeairline(int i, int j, int *head)
{
    lay_path_rec *r = static_cast<lay_path_rec *>(
        l_dimdatablk(2, sizeof(lay_path_rec), sizeof(lay_poly_point)));
    if (!r)
        return -1;
    r->width = 0.0f;
    r->layer = MC_LAYER;
    r->net = mctreenum;
    r->npoints = 2;
    r->points[0] = lay_poly_point{static_cast<float>(mctreepl[i].x),
                                  static_cast<float>(mctreepl[i].y), 0};
    r->points[1] = lay_poly_point{static_cast<float>(mctreepl[j].x),
                                  static_cast<float>(mctreepl[j].y), 0};
    int idx = l_creapool(r, LAY_PT_PATH);
    if (idx < 0) {
        m_free(r);
        return -1;
    }
    pooll[idx]->next = *head;
    *head = idx;
    return 0;
}

// The airline of each join, at the head of the chain.
struct mc_joinctx {
    const int *pts;             // usable point -> index into mctreepl
    int *head;
};

static int joined(void *ctx, int i, int j)
{
    mc_joinctx *c = static_cast<mc_joinctx *>(ctx);
    return makeairline(c->pts[i], c->pts[j], c->head);
}

// Joins the groups of the usable points by the shortest connections, the
// smallest group first (layairmst.h); the airlines go to *head.
static int spantree(int m, int *head)
{
    // Groups: one per level that holds a usable point, numbered in order of
    // first appearance; glevel is the level number that stands for the
    // group (ties choose the lowest).
    int ng = 0;
    for (int k = 0; k < mctreepn; k++) {
        mc_point *p = &mctreepl[k];
        if (p->usable && mclevgrp[p->level] < 0)
            mclevgrp[p->level] = ng++;
    }
    int ret = 0;
    if (ng > 1) {
        int *glevel = static_cast<int *>(m_malloc(sizeof(int) * ng));
        int *pts = static_cast<int *>(m_malloc(sizeof(int) * mctreepn));
        mc_upt *u = static_cast<mc_upt *>(m_malloc(sizeof(mc_upt) * mctreepn));
        if (!glevel || !pts || !u) {
            ret = -1;
        } else {
            // The usable points in list order; non-usable ones take no part.
            int n = 0;
            for (int k = 0; k < mctreepn; k++) {
                mc_point *p = &mctreepl[k];
                if (!p->usable)
                    continue;
                int g = mclevgrp[p->level];
                u[n] = mc_upt{p->x, p->y, p->ix, p->iy, g, p->intvalid};
                glevel[g] = p->level;
                pts[n++] = k;
            }
            mc_joinctx c{pts, head};
            ret = mc_spanjoin(m, u, n, ng, glevel, joined, &c);
        }
        m_free(glevel);
        m_free(pts);
        m_free(u);
    }
    clearlevgrp();
    return ret;
}

// Recomputes the airlines of net `tree` (an index into ctreel).
static int mincon(int tree, mc_drawcb draw)
{
    lay_con_tree *t = ctreel[tree];
    if (t->airline >= 0) {
        if (draw)
            draw(t->airline, 1);
        l_poolrel(t->airline);
        t->airline = -1;
    }
    // Mode 0 makes none, and so does a mode beyond 8 (a damaged parameter
    // set).
    if (mc_mcclass <= 0 || mc_mcclass >= MC_MODES)
        return 0;
    int m = (mc_mcclass - 1) % 4 + 1;
    mctreenum = t->treenum;
    mctreepn = 0;
    int ret = growlevgrp();
    // The net's own nodes and the nodes that every net must scan, merged in
    // figure-list order.
    int b = l_gettreeidx(mctreenum);
    int k = b >= 0 ? mcnetstart[b] : 0, kend = b >= 0 ? mcnetstart[b + 1] : 0;
    int g = 0;
    while (ret == 0 && (k < kend || g < mcanyn)) {
        int take;
        if (g >= mcanyn || (k < kend && mcnetnodes[k] < mcanyl[g]))
            take = mcnetnodes[k++];
        else
            take = mcanyl[g++];
        mcpart = nullptr;
        if (l_scanflist(mcnodel[take], 0, 0, 0, 0, 1, collmac, collpoly, collpath, nullptr,
                        nullptr, nullptr, collpin) != 0)
            ret = -1;
    }
    if (ret == 0 && mc_mcclass >= 5) {
        // Every point of a level with a pin may end an airline.
        for (int k = 0; k < mctreepn; k++)
            if (mctreepl[k].usable)
                mclevgrp[mctreepl[k].level] = 1;
        for (int k = 0; k < mctreepn; k++) {
            mc_point *p = &mctreepl[k];
            if (!p->excluded && mclevgrp[p->level] == 1)
                p->usable = 1;
        }
        clearlevgrp();
    }
    int head = -1;
    if (ret == 0)
        ret = spantree(m, &head);
    if (ret != 0) {
        if (head >= 0)
            l_poolrel(head);
        return -1;
    }
    t->airline = head;
    if (head >= 0 && draw)
        draw(head, 2);
    return 0;
}

int mc_minallcon(mc_drawcb draw)
{
    int ret = 0, dirty = 0;
    for (int i = 0; i < ctreen; i++)
        dirty |= ctreel[i]->aldirty;
    if (dirty && buildindex() != 0)
        ret = -1;
    for (int i = 0; i < ctreen && ret == 0; i++) {
        if (!ctreel[i]->aldirty)
            continue;
        if (mincon(i, draw) != 0)
            ret = -1;
        else
            ctreel[i]->aldirty = 0;
    }
    freeindex();
    freework();
    m_free(mclevgrp);
    mclevgrp = nullptr;
    mclevgrpn = 0;
    l_purgepool();
    return ret;
}

int mc_opencount(void)
{
    int n = 0;
    for (int i = 0; i < ctreen; i++)
        for (int a = ctreel[i]->airline; a >= 0 && a < pooln && pooll[a]->data;
             a = pooll[a]->next)
            n++;
    return n;
}
