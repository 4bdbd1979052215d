// Fixture and checks of the board generator tests: a fresh layout model with
// the netlist and the scan hooked in, a digest of the figure list, and a
// clearance check of its own that walks the copper through the figure-list
// scan and measures between enclosing boxes.
#ifndef TESTSUPPORT_TESTS_BGFIX_H
#define TESTSUPPORT_TESTS_BGFIX_H

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/memalloc.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "testsupport/boardgen.h"

class BoardGen : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_setfaillimit(-1);
        l_hooks = lay_kern_hooks{};
        l_hooknet();
        l_hookscan();
        l_initlay();
    }
    void TearDown() override
    {
        m_setfaillimit(-1);
        delcon();
        l_initlay();
        l_hooks = lay_kern_hooks{};
    }
    // Empties the model for a second board in the same test.
    void reset()
    {
        delcon();
        l_initlay();
    }
};

// Pool type and record bytes of every node's item, one string per node, and
// the element header last: equal digests mean equal boards.
inline std::vector<std::string> bf_digest()
{
    std::vector<std::string> v;
    std::string s;
    auto add = [&s](const void *p, size_t n) { s.append(static_cast<const char *>(p), n); };
    auto addpts = [&add](const lay_poly_point *pt, int n) {
        for (int i = 0; i < n; i++) {
            add(&pt[i].x, sizeof pt[i].x);
            add(&pt[i].y, sizeof pt[i].y);
            add(&pt[i].kind, 1);
        }
    };
    for (lay_figure_node *n = figlist; n; n = n->next) {
        v.push_back(s);
        s.clear();
        lay_pool_entry *e = pooll[n->poolidx];
        add(&e->type, sizeof e->type);
        add(&n->flags, 1);
        switch (e->type) {
        case LAY_PT_POLY: {
            auto *p = static_cast<lay_poly_rec *>(e->data);
            add(&p->layer, 4);
            add(&p->net, 4);
            add(&p->ptype, 1);
            addpts(p->points, p->npoints);
            break;
        }
        case LAY_PT_PATH: {
            auto *p = static_cast<lay_path_rec *>(e->data);
            add(&p->width, 4);
            add(&p->layer, 4);
            add(&p->net, 4);
            addpts(p->points, p->npoints);
            break;
        }
        case LAY_PT_NREF: {
            auto *r = static_cast<lay_named_ref *>(e->data);
            add(r, offsetof(lay_named_ref, mirror) + 1);
            s += r->name;
            break;
        }
        case LAY_PT_UNREF:
            add(e->data, offsetof(lay_unnamed_ref, mirror) + 1);
            break;
        case LAY_PT_TEXT: {
            auto *t = static_cast<lay_text_rec *>(e->data);
            add(t, offsetof(lay_text_rec, mode) + 1);
            s += t->text;
            break;
        }
        default:
            break;
        }
    }
    v.push_back(s);
    s.clear();
    add(&cp, sizeof cp);
    v.push_back(s);
    return v;
}

// One piece of copper: its box, layer and net (negative nets are unique to
// the piece: texts, vias without net, pins without net).
struct BfPiece {
    double lx, ly, ux, uy;
    int layer;
    int net;
};

struct BfViolation {
    double x, y;                // centre of the gap between the two boxes
    double dist;
    int net1, net2;
};

inline std::vector<BfPiece> *bf_pieces;
inline int bf_unique;

inline int bf_netof(int net)
{
    return net >= 0 ? net : --bf_unique;
}

inline void bf_add(double lx, double ly, double ux, double uy, int layer, int net)
{
    bf_pieces->push_back(BfPiece{lx, ly, ux, uy, layer, bf_netof(net)});
}

inline int bf_poly(lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int net, int *)
{
    if (rec->ptype != 1 && rec->ptype != 4 && rec->ptype != 9)
        return 0;
    double lx = 1e30, ly = 1e30, ux = -1e30, uy = -1e30;
    for (int i = 0; i < rec->npoints; i++) {
        lx = std::min<double>(lx, pts[i].x);
        ly = std::min<double>(ly, pts[i].y);
        ux = std::max<double>(ux, pts[i].x);
        uy = std::max<double>(uy, pts[i].y);
    }
    bf_add(lx, ly, ux, uy, layer, net);
    return 0;
}

// One box per segment of a path, an arc counted as its whole circle,
// widened by half the width.
inline int bf_path(lay_path_rec *rec, lay_poly_point *pts, int layer, int, int *)
{
    double w = rec->width / 2;
    for (int i = 0; i + 1 < rec->npoints; i++) {
        const lay_poly_point &a = pts[i];
        const lay_poly_point &b = pts[i + 1];
        if (a.kind != 0)
            continue;
        if (b.kind != 0) {
            double r = hypot(a.x - b.x, a.y - b.y) + w;
            bf_add(b.x - r, b.y - r, b.x + r, b.y + r, layer, rec->net);
            continue;
        }
        bf_add(std::min(a.x, b.x) - w, std::min(a.y, b.y) - w, std::max(a.x, b.x) + w,
               std::max(a.y, b.y) + w, layer, rec->net);
    }
    return 0;
}

inline int bf_text(lay_text_rec *, double x, double y, double angle, int mirror, int layer,
                   double size, const char *text, int)
{
    if (layer < 0 || layer > 99)
        return 0;
    double b[4];
    if (l_gettextbound(x, y, angle, mirror, size, text, &b[0], &b[1], &b[2], &b[3]) != 0)
        return 1;
    bf_add(b[0], b[1], b[2], b[3], layer, -1);
    return 0;
}

// Signal layers meet each other when equal or when one is -1 (all signal
// layers); power layers only themselves.
inline bool bf_layersmeet(int a, int b)
{
    if (a == b)
        return true;
    return (a == -1 && b >= 0 && b <= 99) || (b == -1 && a >= 0 && a <= 99);
}

// Every pair of copper pieces of different nets on layers that meet whose
// boxes are less than `clearance` apart.
inline std::vector<BfViolation> bf_violations(double clearance)
{
    std::vector<BfPiece> pieces;
    bf_pieces = &pieces;
    bf_unique = -1;
    for (lay_figure_node *n = figlist; n; n = n->next)
        EXPECT_EQ(l_scanflist(n, 0, 0, 0, 0, 1, nullptr, bf_poly, bf_path, bf_text, nullptr,
                              nullptr, nullptr),
                  0);
    bf_pieces = nullptr;
    std::sort(pieces.begin(), pieces.end(),
              [](const BfPiece &a, const BfPiece &b) { return a.lx < b.lx; });
    std::vector<BfViolation> out;
    for (size_t i = 0; i < pieces.size(); i++) {
        const BfPiece &a = pieces[i];
        for (size_t j = i + 1; j < pieces.size() && pieces[j].lx < a.ux + clearance; j++) {
            const BfPiece &b = pieces[j];
            if (a.net == b.net || !bf_layersmeet(a.layer, b.layer))
                continue;
            double dx = std::max({0.0, a.lx - b.ux, b.lx - a.ux});
            double dy = std::max({0.0, a.ly - b.uy, b.ly - a.uy});
            double d = hypot(dx, dy);
            if (d < clearance - 1e-3) {
                double x = (std::max(a.lx, b.lx) + std::min(a.ux, b.ux)) / 2;
                double y = (std::max(a.ly, b.ly) + std::min(a.uy, b.uy)) / 2;
                out.push_back(BfViolation{x, y, d, a.net, b.net});
            }
        }
    }
    return out;
}

inline int bf_count(int type, int ptype = -1)
{
    int n = 0;
    for (lay_figure_node *f = figlist; f; f = f->next) {
        lay_pool_entry *e = pooll[f->poolidx];
        if (e->type == type &&
            (ptype < 0 || static_cast<lay_poly_rec *>(e->data)->ptype == ptype))
            n++;
    }
    return n;
}

#endif
