// Schematic editor: editing the wires of a plan -- new paths, moving and
// bending a segment, deleting a segment, a path or a connected cluster,
// and picking a segment or a segment end.
//
// Wire coordinates are integers in 0.1 mm; the connection store (capcon.h)
// keeps them orthogonal, merges collinear segments and splits lines where
// another wire ends on them.
#include "schematic/xsk/xskedit.h"

#include <math.h>
#include <stdlib.h>

#include <vector>

#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "schematic/capcon.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskprompt.h"
#include "schematic/xsk/xskview.h"

namespace xsk {

using namespace schematic;
using schematic::figlist;
using schematic::planclass;
using schematic::pooll;

#define CONPOINTMENU 101

namespace {

const cap_connection *lineof(const cap_figure_node *n)
{
    return n && n->poolidx >= 0 && pooll[n->poolidx]->data &&
                   pooll[n->poolidx]->type == CAP_PT_CON
               ? static_cast<cap_connection *>(pooll[n->poolidx]->data)
               : nullptr;
}

void drawcb(void *, cap_figure_node *node, int mode)
{
    dispflist(node, mode);
}

int onplan()
{
    if (planclass == 800)
        return 1;
    illcall();
    return 0;
}

int togrid(double v)
{
    return (int)floor(v / CAP_DSU01 + 0.5);
}

int ins(int x1, int y1, int x2, int y2)
{
    cap_figure_node *n = nullptr;
    return c_insconseg(x1, y1, x2, y2, &n, drawcb, nullptr);
}

int del(cap_figure_node *node, int seg, int join)
{
    return c_delconseg(node, seg, join, drawcb, nullptr);
}

// The segment that alone meets (x, y) and ends there: 1 with its far end,
// else 0.
int endcont(int x, int y, cap_figure_node **node, int *seg, int *fx, int *fy)
{
    if (c_searchconseg(x, y, node, seg) != 1)
        return 0;
    int a, b, c, d;
    if (c_getsegcoord(*node, *seg, &a, &b, &c, &d) != 0)
        return 0;
    if (a == x && b == y) {
        *fx = c;
        *fy = d;
        return 1;
    }
    if (c == x && d == y) {
        *fx = a;
        *fy = b;
        return 1;
    }
    return 0;
}

// Follows a chain from (x, y): every segment that alone meets the point
// and ends there is deleted, and the walk goes on from its far end.
int delchain(int x, int y)
{
    cap_figure_node *n;
    int s, fx, fy;
    while (endcont(x, y, &n, &s, &fx, &fy)) {
        if (del(n, s, 1) != 0)
            return -1;
        x = fx;
        y = fy;
    }
    return 0;
}

} // namespace

int pickcon(cap_figure_node **node, int *segidx, int endmode)
{
    if (grinpick() != XSK_INPOINT)
        return -1;
    pickxcoord = hg_mswsx;
    pickycoord = hg_mswsy;
    double r = pickcatch();
    int cx = togrid(pickxcoord), cy = togrid(pickycoord);
    int xlo = (int)floor((pickxcoord - r) / CAP_DSU01), xhi = (int)ceil((pickxcoord + r) / CAP_DSU01);
    int ylo = (int)floor((pickycoord - r) / CAP_DSU01), yhi = (int)ceil((pickycoord + r) / CAP_DSU01);
    long best = -1;
    int end = 0;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        const cap_connection *c = lineof(n);
        if (!c)
            continue;
        int lo, hi, at;
        long b;
        if (c->vertical) {
            if (c->coord < xlo || c->coord > xhi)
                continue;
            b = labs((long)c->coord - cx);
            lo = ylo;
            hi = yhi;
            at = cy;
        } else {
            if (c->coord < ylo || c->coord > yhi)
                continue;
            b = labs((long)c->coord - cy);
            lo = xlo;
            hi = xhi;
            at = cx;
        }
        for (int i = 0; i < c->sn; i++) {
            const cap_segment &s = c->seg[i];
            long d;
            int e = 0;
            if (endmode == 0) {
                if (s.to < lo || s.from > hi)
                    continue;
                d = 0;
            } else if (s.from >= lo && s.from <= hi) {
                d = labs((long)s.from - at);
            } else if (s.to >= lo && s.to <= hi) {
                d = labs((long)s.to - at);
                e = 1;
            } else {
                continue;
            }
            if (best < 0 || b + d < best) {
                best = b + d;
                *node = n;
                *segidx = i;
                end = e;
            }
        }
    }
    if (best < 0) {
        emptypickerr();
        return -1;
    }
    return end;
}

int enewcon()
{
    if (!onplan())
        return -1;
    if (getjnctmacidx() < 0) {
        hg_prtdialog(xskmsg("MSGNOJUNCT"));
        return -1;
    }
    c_savestate();
    if (graphin(-1, 0, 0, XSK_NOCOL, 0, 0, XSK_NOCOL) != XSK_INPOINT)
        return 0;
    double px = hg_mswsx, py = hg_mswsy;
    for (;;) {
        int r = graphin(-1, px, py, XSK_COLCON, px, py, XSK_NOCOL);
        if (r != XSK_INPOINT) {
            double cx = hg_mswsx, cy = hg_mswsy;
            int c = stdmenumouse(CONPOINTMENU, 0, 1);
            if (c == 2)
                r = jumprel(px, py) == 0 ? XSK_INPOINT : -1;
            else if (c == 3)
                r = jumpabs() == 0 ? XSK_INPOINT : -1;
            else if (c == 0 || c == 4 || c == XSK_CODECANCEL)
                return 0;
            if (r != XSK_INPOINT) {
                hg_mswsx = cx;
                hg_mswsy = cy;
                continue;
            }
        }
        double x = hg_mswsx, y = hg_mswsy;
        if (ins(togrid(x), togrid(y), togrid(px), togrid(py)) != 0) {
            vi_sizeerr();
            return -1;
        }
        px = x;
        py = y;
    }
}

int emoveseg()
{
    if (!onplan())
        return -1;
    cap_figure_node *node;
    int seg;
    if (pickcon(&node, &seg, 0) < 0)
        return -1;
    c_savestate();
    int e[2][2];
    int vertical = lineof(node)->vertical;
    c_getsegcoord(node, seg, &e[0][0], &e[0][1], &e[1][0], &e[1][1]);
    if (del(node, seg, 1) != 0) {
        vi_sizeerr();
        return -1;
    }
    // A wire that merely continues an end is followed to its far end; a T
    // or a passing wire stays and gets a connecting segment.
    for (int i = 0; i < 2; i++) {
        cap_figure_node *cn;
        int cs, fx, fy;
        if (endcont(e[i][0], e[i][1], &cn, &cs, &fx, &fy)) {
            if (del(cn, cs, 1) != 0) {
                vi_sizeerr();
                return -1;
            }
            e[i][0] = fx;
            e[i][1] = fy;
        }
    }
    if (grconin(1, 0, vertical, 0, 0, 0, e[0][0], e[0][1], e[1][0], e[1][1]) != XSK_INPOINT) {
        abortfunc();
        return -1;
    }
    int c = vertical ? togrid(hg_mswsx) : togrid(hg_mswsy);
    int nx[2], ny[2];
    for (int i = 0; i < 2; i++) {
        nx[i] = vertical ? c : e[i][0];
        ny[i] = vertical ? e[i][1] : c;
    }
    if (ins(nx[0], ny[0], nx[1], ny[1]) != 0 || ins(nx[0], ny[0], e[0][0], e[0][1]) != 0 ||
        ins(nx[1], ny[1], e[1][0], e[1][1]) != 0) {
        vi_sizeerr();
        return -1;
    }
    return 0;
}

int ecutseg()
{
    if (!onplan())
        return -1;
    cap_figure_node *node;
    int seg;
    if (pickcon(&node, &seg, 0) < 0)
        return -1;
    c_savestate();
    int x1, y1, x2, y2;
    int vertical = lineof(node)->vertical;
    c_getsegcoord(node, seg, &x1, &y1, &x2, &y2);
    if (del(node, seg, 1) != 0) {
        vi_sizeerr();
        return -1;
    }
    // E2 is the end nearer to the pick: the bend is built toward it.
    double d1 = fabs(x1 * CAP_DSU01 - pickxcoord) + fabs(y1 * CAP_DSU01 - pickycoord);
    double d2 = fabs(x2 * CAP_DSU01 - pickxcoord) + fabs(y2 * CAP_DSU01 - pickycoord);
    if (d1 < d2) {
        int t = x1;
        x1 = x2;
        x2 = t;
        t = y1;
        y1 = y2;
        y2 = t;
    }
    cap_figure_node *cn;
    int cs, fx, fy;
    if (endcont(x2, y2, &cn, &cs, &fx, &fy)) {
        if (del(cn, cs, 1) != 0) {
            vi_sizeerr();
            return -1;
        }
        x2 = fx;
        y2 = fy;
    }
    if (grconin(2, 0, vertical, 0, 0, 0, x1, y1, x2, y2) != XSK_INPOINT) {
        abortfunc();
        return -1;
    }
    int v = togrid(hg_mswsx), w = togrid(hg_mswsy);
    int p1x = vertical ? x1 : v, p1y = vertical ? w : y1;
    int p2x = vertical ? v : x2, p2y = vertical ? y2 : w;
    if (ins(x1, y1, p1x, p1y) != 0 || ins(p1x, p1y, v, w) != 0 || ins(v, w, p2x, p2y) != 0 ||
        ins(p2x, p2y, x2, y2) != 0) {
        vi_sizeerr();
        return -1;
    }
    return 0;
}

int edelseg()
{
    if (!onplan())
        return -1;
    cap_figure_node *node;
    int seg;
    if (pickcon(&node, &seg, 0) < 0)
        return -1;
    c_savestate();
    if (del(node, seg, 1) != 0) {
        vi_sizeerr();
        return -1;
    }
    return 0;
}

int edelpath()
{
    if (!onplan())
        return -1;
    cap_figure_node *node;
    int seg;
    if (pickcon(&node, &seg, 0) < 0)
        return -1;
    c_savestate();
    int x1, y1, x2, y2;
    c_getsegcoord(node, seg, &x1, &y1, &x2, &y2);
    if (del(node, seg, 1) != 0 || delchain(x1, y1) != 0 || delchain(x2, y2) != 0) {
        vi_sizeerr();
        return -1;
    }
    return 0;
}

int edelnet()
{
    if (!onplan())
        return -1;
    cap_figure_node *node;
    int seg;
    if (pickcon(&node, &seg, 0) < 0)
        return -1;
    if (seg >= node->levcount || !node->levels)
        return 0;
    int level = node->levels[seg];
    c_savestate();
    // The levels belong to the lines as they were: each line is cut from
    // its last segment down, so that the lower indexes stay valid in the
    // line that replaces it.
    for (cap_figure_node *n = figlist, *next; n; n = next) {
        next = n->next;
        const cap_connection *c = lineof(n);
        if (!c || !n->levels || n->levcount < c->sn)
            continue;
        int vertical = c->vertical, coord = c->coord, sn = c->sn;
        std::vector<int> lev(n->levels, n->levels + sn);
        cap_figure_node *cur = n;
        for (int i = sn - 1; i >= 0 && cur; i--) {
            if (lev[i] != level)
                continue;
            if (del(cur, i, 0) != 0) {
                vi_sizeerr();
                return -1;
            }
            cur = ci_findcone(vertical, coord);
        }
    }
    return 0;
}

} // namespace xsk
