// Feed of the placement kernel from a generated board: see plcfeed.h.
#include "routerprog/tests/support/plcfeed.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <random>

#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "routerprog/aplc.h"
#include "testsupport/boardgen.h"

namespace {

// Cleans the layout model up on every path out of the feed.
struct model {
    // The hook table is emptied first, so hooks left by an earlier user are gone before l_hooknet
    // and l_hookscan run; the layout is initialised last, with that setup in place.
    model()
    {
        l_hooks = lay_kern_hooks{};
        l_hooknet();
        l_hookscan();
        l_initlay();
    }
    // Hooks are cleared last, so delcon and l_initlay still run with the ones set up by the
    // constructor.
    ~model()
    {
        delcon();
        l_initlay();
        l_hooks = lay_kern_hooks{};
    }
};

// Replaces the polygon buffer with the x, y pairs in c. The next call here clears the buffer
// again, so a_border or a_plcfarea must take each polygon first.
int polyin(const std::vector<double> &c)
{
    if (a_clrpoly() != 0)
        return -1;
    for (size_t k = 0; k + 1 < c.size(); k += 2)
        if (a_polypoint(c[k], c[k + 1], 0) != 0)
            return -1;
    return 0;
}

} // namespace

// The layout model is gone on return, so b holds copied values, no pointers into it. After a
// failure b keeps what was gathered up to that point.
int pf_feed(unsigned seed, int nparts, pf_mode mode, pf_board *b)
{
    *b = pf_board{};
    model m;
    bg_params p;
    bg_defaults(&p);
    p.seed = seed;
    // The product comes before the integer division: 10 parts give 160 / 3 + 4 = 57 nodes.
    p.nodes = nparts * 16 / 3 + 4;
    p.update = 0;
    if (bg_build(&p, nullptr) != 0)
        return -1;
    if (a_init(1.0 / 960) != 0)
        return -1;

    // The outline is the first figure node; a rectangle from the generator.
    const lay_poly_rec *o = static_cast<const lay_poly_rec *>(pooll[figlist->poolidx]->data);
    double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
    for (int k = 0; k < o->npoints; k++) {
        // polyin enters every corner with 0 as third argument, so another kind of corner cannot be
        // passed on and ends the feed.
        if (o->points[k].kind != 0)
            return -1;
        b->outline.push_back(o->points[k].x);
        b->outline.push_back(o->points[k].y);
        x1 = std::min(x1, double(o->points[k].x));
        y1 = std::min(y1, double(o->points[k].y));
        x2 = std::max(x2, double(o->points[k].x));
        y2 = std::max(y2, double(o->points[k].y));
    }
    if (polyin(b->outline) != 0 || a_border() != 0)
        return -1;

    // The generator's places, shuffled among equal macros when asked.
    std::vector<const lay_named_ref *> at(cpartn);
    std::map<int, std::vector<int>> bymacro;
    // With PF_UNPLACED the body never runs; the null entries of at are then not read below.
    for (int k = 0; k < cpartn && mode != PF_UNPLACED; k++) {
        lay_figure_node *n = nullptr;
        if (!l_nrefsearch(cpartl[k]->name, &n) || !n)
            return -1;
        at[k] = static_cast<const lay_named_ref *>(pooll[n->poolidx]->data);
        bymacro[cpartl[k]->macro].push_back(k);
    }
    if (mode == PF_SHUFFLED) {
        std::mt19937 rng(seed);
        for (auto &kv : bymacro) {
            std::vector<int> to = kv.second;
            std::shuffle(to.begin(), to.end(), rng);
            // The copy is needed because at is overwritten in the loop. A group {2, 5, 9} shuffled
            // to {9, 2, 5} gives part 2 the place of 9, part 5 that of 2 and part 9 that of 5.
            std::vector<const lay_named_ref *> old = at;
            for (size_t i = 0; i < to.size(); i++)
                at[kv.second[i]] = old[to[i]];
        }
    }
    const bool placed = mode != PF_UNPLACED;
    for (int k = 0; k < cpartn; k++) {
        const lay_con_part *cp = cpartl[k];
        const lay_macro_header *mh = static_cast<const lay_macro_header *>(pooll[cp->macro]->data);
        // The origin is measured from the box's lower left corner: lx -10, ox 0 and ux 50 give
        // orgleft 10 and width 60.
        pf_part pp{k, mh->ox - mh->lx, mh->oy - mh->ly, mh->ux - mh->lx, mh->uy - mh->ly,
                   0, 0, 0, 0};
        if (placed) {
            pp.x = at[k]->x;
            pp.y = at[k]->y;
            pp.angle = at[k]->angle;
            pp.mirror = at[k]->mirror;
        }
        // The part goes in before its pins, which name it by its id k.
        if (a_plcpart(k, cp->macro, pp.x, pp.y, pp.angle, pp.mirror, 7, placed, 0, 0,
                      pp.orgleft, pp.orgbottom, pp.width, pp.height) != 0)
            return -1;
        b->parts.push_back(pp);
        for (int i = 0; i < cp->pinn; i++) {
            const lay_con_pin *cn = cp->pins[i];
            // A skipped pin still uses up its index i, so the pin numbers entered can have gaps.
            if (cn->pinref < 0)
                continue;
            const lay_named_ref *r = static_cast<const lay_named_ref *>(pooll[cn->pinref]->data);
            pf_pin pn{k, i, r->x - mh->ox, r->y - mh->oy, cn->netnum < 0 ? -1 : cn->netnum};
            // Pins "1" and "2" of a four-pin part: one gate, pins 0 and 1.
            bool gate = cp->pinn == 4 && (strcmp(cn->name, "1") == 0 || strcmp(cn->name, "2") == 0);
            // Pin "1" gets s5 0 and pin "2" gets s5 1, with equal s1, s2 and s3, so the two can
            // exchange nets; s1 -1 keeps other pins out.
            int s1 = gate ? 0 : -1, s5 = gate ? cn->name[0] - '1' : -1;
            if (a_plcpin(i, k, pn.dx, pn.dy, pn.net, s1, 0, gate ? 1 : -1, -1, s5) != 0)
                return -1;
            b->pins.push_back(pn);
        }
    }

    // Keep-out areas: a bar across the lower middle, a triangle upper right.
    double w = x2 - x1, h = y2 - y1;
    // An outline from (0, 0) to (1000, 800) gives a bar from (300, 160) to (700, 200) and a
    // triangle (750, 600), (800, 600), (800, 680).
    b->keepouts.push_back({x1 + 0.3 * w, y1 + 0.2 * h, x1 + 0.7 * w, y1 + 0.2 * h,
                           x1 + 0.7 * w, y1 + 0.25 * h, x1 + 0.3 * w, y1 + 0.25 * h});
    b->keepouts.push_back({x1 + 0.75 * w, y1 + 0.75 * h, x1 + 0.8 * w, y1 + 0.75 * h,
                           x1 + 0.8 * w, y1 + 0.85 * h});
    for (const auto &ko : b->keepouts)
        if (polyin(ko) != 0 || a_plcfarea(7) != 0)
            return -1;
    return 0;
}
