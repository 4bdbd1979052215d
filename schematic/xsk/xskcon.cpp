// Schematic editor: editing the wires of a plan -- new paths, moving and
// bending a segment, deleting a segment, a path or a connected cluster,
// and picking a segment or a segment end.
//
// Wire coordinates are integers in 0.1 mm; the connection store (capcon.h)
// keeps them orthogonal, merges collinear segments and splits lines where
// another wire ends on them. Bus taps go with the segments that carry them
// (busmovetaps) and follow or vanish with the wire ends on their symbols
// (updbustap).
#include "schematic/xsk/xskedit.h"

#include <math.h>
#include <stdlib.h>

#include <vector>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/geometry/polycalc.h"
#include "schematic/capcon.h"
#include "schematic/capscan.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskprompt.h"
#include "schematic/xsk/xskview.h"

namespace xsk {

using namespace schematic;
using schematic::figlist;
using schematic::planclass;
using schematic::pooll;

// Edits the orthogonal wires of a plan, interactively and when a symbol moves. Commands that
// change an existing wire find it with pickcon, save the undo state, cut the old segments and lay
// new ones. partmoveseg does the same for a symbol: it collects the new pins, cuts the wire ends
// on the old ones into a job list, and only then lets conproute lay new wires. Inserts go through
// ins and deletes through del, which redraw by drawnodecb. Cut nodes and segment indexes are kept
// after the delete, as the source from which instaps takes the bus taps.
#define CONPOINTMENU 101

// Gives null for a null node, an empty slot or another kind of element, so loops over figlist use
// it as filter and cast in one. The pointer leads to the pool element itself, not to a copy.
cap_connection *conofnode(const cap_figure_node *n)
{
    return n && n->poolidx >= 0 && pooll[n->poolidx]->data &&
                   pooll[n->poolidx]->type == CAP_PT_CON
               ? static_cast<cap_connection *>(pooll[n->poolidx]->data)
               : nullptr;
}

// Handed to the connection store by ins and del. While text output covers the work area nothing is
// drawn, but the wires change all the same.
void drawnodecb(void *, cap_figure_node *node, int mode)
{
    if (!hg_wtextflag)
        dispflist(node, mode);
}

int onplan()
{
    if (planclass == DDB_CL_PLAN)
        return 1;
    illcall();
    return 0;
}

// Rounds to the nearest unit, halves upward: 2.5 units give 3 and -2.5 give -2. Taking floor
// instead of a plain cast keeps the rule the same on both sides of zero.
int dsutogrid(double v)
{
    return (int)floor(v / CAP_DSU01 + 0.5);
}

namespace {

int ins(int x1, int y1, int x2, int y2, cap_figure_node **node = nullptr)
{
    // Starting from null means that the caller's node is set even when the insert fails.
    cap_figure_node *n = nullptr;
    int r = c_insconseg(x1, y1, x2, y2, &n, drawnodecb, nullptr);
    if (node)
        *node = n;
    return r;
}

// Inserts the wire and moves the taps of segment seg of the old line onto
// it (none without an old line): 0, -1 out of memory.
int instaps(int x1, int y1, int x2, int y2, cap_figure_node *old, int seg)
{
    cap_figure_node *n;
    if (ins(x1, y1, x2, y2, &n) != 0)
        return -1;
    // busmovetaps accepts a null node, so an insert that yields no node simply moves no taps.
    return old ? busmovetaps(n, old, seg) : 0;
}

int del(cap_figure_node *node, int seg, int join)
{
    return c_delconseg(node, seg, join, drawnodecb, nullptr);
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
// and ends there is deleted, and the walk goes on from its far end; a bus
// tap where the walk stops goes too.
int delchain(int x, int y)
{
    cap_figure_node *n;
    int s, fx, fy;
    while (endcont(x, y, &n, &s, &fx, &fy)) {
        // Each round removes the segment it walks over, so the walk ends even on a closed ring.
        if (del(n, s, 1) != 0)
            return -1;
        x = fx;
        y = fy;
    }
    // Both 0 (no tap here) and 1 (tap removed) are success; only a negative result is passed on as
    // failure.
    return updbustap(x, y, x, y, 0, 1) < 0 ? -1 : 0;
}

} // namespace

// ---- Re-routing the wires of a moved symbol -----------------------------------------

namespace {

// One cut wire end waiting for its new route. moveconpseg fills the jobs, and until routing starts
// retarget may still change fx and fy. contidx has a meaning only when contnode is set.
struct route_job {
    int nx, ny;                 // new pin
    int fx, fy;                 // far end: where the remaining wire goes on
    int vertical;               // orientation of the removed segment
    cap_figure_node *segnode;   // the removed segment (source of its bus taps)
    int segidx;
    cap_figure_node *contnode;  // the removed continuation, null none
    int contidx;
    int level;                  // connectivity level of the pin, -1
};

// These variables carry state between the scan callbacks. partmoveseg resets them and frees both
// lists at its end, so one call must finish before another starts.
route_job *conrtrl;
int conrtrn, maxconrtr;
int *mkcorl;                    // new pin positions, pairs
int mkcorn, maxmkcor;
int mkcori;
int mkpixl, mkpiyl, mkpixu, mkpiyu;
// partmoveseg does not look at the scan results; a callback that fails has to say so here.
int routefail;

// Makes index n usable, adding 20 elements when the list is full: n = 20 with capacity 20 gives
// 40. List and capacity are written only after success, so on -1 the caller still holds the old
// block and can free it.
int grow(void **list, int *cap, int n, size_t elem)
{
    if (n < *cap)
        return 0;
    void *p = m_realloc(*list, (size_t)(*cap + 20) * elem);
    if (!p)
        return -1;
    *list = p;
    *cap += 20;
    return 0;
}

// Appends the position of each macro of class 802 in scan order. That order matters: fcpmac counts
// the same class in the old symbol, and the wires of its n-th pin go to the n-th position stored
// here.
int fmcmac(void *, cap_macro *mac, int, int, const char *, int *, int *)
{
    if (mac->elclass != 802)
        return 2;
    double x, y, a;
    int m, cs;
    c_maccoords(&x, &y, &a, &m, &cs);
    if (grow(reinterpret_cast<void **>(&mkcorl), &maxmkcor, 2 * mkcorn + 1, 2 * sizeof(int)) !=
        0) {
        routefail = 1;
        return -1;
    }
    mkcorl[2 * mkcorn] = dsutogrid(x);
    mkcorl[2 * mkcorn + 1] = dsutogrid(y);
    mkcorn++;
    return 2;
}

int fcpmac(void *, cap_macro *mac, int, int, const char *, int *, int *)
{
    if (mac->elclass == 802)
        mkcori++;
    return 2;
}

// The first wire end inside the current pin area: 1 with its segment and
// which end (1 the upper), else 0.
int findpinend(int validarea, cap_figure_node **node, int *seg, int *upper)
{
    for (cap_figure_node *n = figlist; n; n = n->next) {
        const cap_connection *c = conofnode(n);
        if (!c)
            continue;
        // A shortcut only: a line without a valid box still has all its ends tested.
        if (n->boxvalid && (n->rux < mkpixl || n->rlx > mkpixu || n->ruy < mkpiyl ||
                            n->rly > mkpiyu))
            continue;
        for (int i = 0; i < c->sn; i++)
            for (int e = 0; e < 2; e++) {
                int along = e ? c->seg[i].to : c->seg[i].from;
                int x = c->vertical ? c->coord : along, y = c->vertical ? along : c->coord;
                // The box is tested first, then the polygon that fcppoly has set up. An end counts
                // only at distance zero or less, and without a valid polygon no end counts.
                if (x < mkpixl || x > mkpixu || y < mkpiyl || y > mkpiyu || !validarea ||
                    p_polydist(x * CAP_DSU01, y * CAP_DSU01) > 0)
                    continue;
                *node = n;
                *seg = i;
                *upper = e;
                return 1;
            }
    }
    return 0;
}

// Earlier jobs whose far end lies on the segment get (x, y) as far end.
void retarget(cap_figure_node *node, int seg, int x, int y)
{
    for (int j = 0; j < conrtrn; j++) {
        cap_figure_node *n;
        int s;
        // The far end must meet this segment alone; where several wires meet, something remains to
        // connect to and the job keeps its point.
        if (c_searchconseg(conrtrl[j].fx, conrtrl[j].fy, &n, &s) == 1 && n == node && s == seg) {
            conrtrl[j].fx = x;
            conrtrl[j].fy = y;
        }
    }
}

// Cuts the segment ending on a pin and records how to reconnect it. The end away from the pin
// becomes the far end; if a single wire continues there, that one is cut too and its far end is
// taken instead, so that the new route can replace the whole corner.
int moveconpseg(cap_figure_node *node, int seg, int upper, int nx, int ny, int level)
{
    int x1, y1, x2, y2;
    if (c_getsegcoord(node, seg, &x1, &y1, &x2, &y2) != 0)
        return -1;
    int vertical = conofnode(node)->vertical;
    int ox = upper ? x1 : x2, oy = upper ? y1 : y2;
    // This must come before the delete, because retarget finds the segment by searching the plan.
    // It matters when a wire joins two pins of the same symbol: the earlier job would otherwise
    // aim at a point on a wire that is gone.
    retarget(node, seg, ox, oy);
    if (del(node, seg, 1) != 0)
        return -1;
    cap_figure_node *cn, *cont = nullptr;
    int cs, fx, fy, contidx = -1;
    if (endcont(ox, oy, &cn, &cs, &fx, &fy)) {
        retarget(cn, cs, fx, fy);
        if (del(cn, cs, 1) != 0)
            return -1;
        ox = fx;
        oy = fy;
        cont = cn;
        contidx = cs;
    }
    if (grow(reinterpret_cast<void **>(&conrtrl), &maxconrtr, conrtrn, sizeof(route_job)) != 0)
        return -1;
    conrtrl[conrtrn++] = {nx, ny, ox, oy, vertical, node, seg, cont, contidx, level};
    return 0;
}

int fcppoly(void *, cap_polygon *poly, lay_poly_point *pts, int, int *level, int, int)
{
    // Polygons met before the first pin, or for a pin without a new position, leave their wires
    // alone. With no new symbol the list is empty and nothing is cut.
    if (mkcori < 0 || mkcori >= mkcorn)
        return 0;
    int n = poly->pn;
    if (p_polyrange(pts, n) != 0)
        return 0;
    // The box is widened outward to whole units: a minimum of 10.2 gives 9 and a maximum of 10.2
    // gives 11. Rounding thus loses no end; the polygon test decides.
    mkpixl = (int)floor(p_polyxmin * CAP_01DSU - 0.5);
    mkpiyl = (int)floor(p_polyymin * CAP_01DSU - 0.5);
    mkpixu = (int)ceil(p_polyxmax * CAP_01DSU + 0.5);
    mkpiyu = (int)ceil(p_polyymax * CAP_01DSU + 0.5);
    int valid = p_polydinit(pts, n) == 0;
    int lev = poly->ptype == CAP_POLY_CONTACT && level ? *level : -1;
    cap_figure_node *node;
    int seg, upper, r = 0;
    // The search starts again from the head of figlist after each cut, since cutting changes the
    // lines. A failure leaves by break, not return, so that p_polydterm still runs.
    while (findpinend(valid, &node, &seg, &upper)) {
        if (moveconpseg(node, seg, upper, mkcorl[2 * mkcori], mkcorl[2 * mkcori + 1], lev) != 0) {
            routefail = 1;
            r = -1;
            break;
        }
    }
    if (valid)
        p_polydterm();
    return r;
}

} // namespace

// Compares the wire's box with the boxes of the placed symbols; touching borders count as a hit.
// With tolerance, one symbol may be overlapped if it holds (x1, y1) but not (x2, y2), so callers
// must pass the end that may lie on a symbol first.
int testnonconcol(int x1, int y1, int x2, int y2, int tolerance)
{
    int lx = x1 < x2 ? x1 : x2, ux = x1 < x2 ? x2 : x1;
    int ly = y1 < y2 ? y1 : y2, uy = y1 < y2 ? y2 : y1;
    int tolerated = 0;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (!n->boxvalid || n->poolidx < 0 || pooll[n->poolidx]->type != CAP_PT_NREF)
            continue;
        if (n->rux < lx || n->rlx > ux || n->ruy < ly || n->rly > uy)
            continue;
        auto in = [&](int x, int y) {
            return x >= n->rlx && x <= n->rux && y >= n->rly && y <= n->ruy;
        };
        if (!in(x1, y1) || in(x2, y2))
            return 1;
        if (!tolerance || tolerated)
            return 1;
        tolerated = 1;
    }
    return 0;
}

// Rounds to the nearest grid point first and then goes one step: with a grid of 10 units, 42 gives
// 50 upward and 30 downward. A grid of about one unit or less steps by 1, so the result always
// differs from a whole-numbered a.
int getnextcongridpt(int a, int axis, int up)
{
    double g = (axis ? gridyinp : gridxinp) * CAP_01DSU;
    if (g <= 1.01)
        return up ? a + 1 : a - 1;
    return (int)floor(g * (floor(a / g + 0.5) + (up ? 1 : -1)) + 0.5);
}

// Lays up to three legs: far end to jog, jog to corner, corner to pin. The result is also 0 when
// no free route is found and nothing is laid; -1 is kept for failures.
int conproute(int job)
{
    const route_job j = conrtrl[job];
    // The corner keeps the old direction at the pin. For a vertical segment with far end (10, 0)
    // and new pin (30, 50) it is (30, 0): across first, then up to the pin. If corner and far end
    // coincide, the wire runs straight and the pin itself is taken as corner.
    int kx = j.vertical ? j.nx : j.fx, ky = j.vertical ? j.fy : j.ny;
    if (kx == j.fx && ky == j.fy) {
        kx = j.nx;
        ky = j.ny;
    }
    cap_figure_node *tn;
    int ts;
    // A bus tap at the far end slides along its bus to the corner: only
    // the last leg is drawn.
    int u = updbustap(j.fx, j.fy, kx, ky, j.vertical, 0);
    if (u < 0)
        return -1;
    if (u == 1) {
        if (c_alctestconseg(j.nx, j.ny, kx, ky, j.level, &tn, &ts) != 0)
            return 0;
        return instaps(kx, ky, j.nx, j.ny, j.segnode, j.segidx);
    }
    // m counts the wires already at the far end. A leg starting there necessarily meets them, so
    // up to m is accepted; once the jog has left that point the limit for the middle leg is 0.
    int m = c_searchconseg(j.fx, j.fy, &tn, &ts);
    int jx = j.fx, jy = j.fy;
    for (int first = 1;; first = 0) {
        int ok = c_alctestconseg(jx, jy, kx, ky, j.level, &tn, &ts) <= (first ? m : 0) &&
                 !testnonconcol(jx, jy, kx, ky, first);
        ok = ok && ((kx == j.nx && ky == j.ny) ||
                    (c_alctestconseg(j.nx, j.ny, kx, ky, j.level, &tn, &ts) == 0 &&
                     !testnonconcol(j.nx, j.ny, kx, ky, 1)));
        if (ok)
            break;
        // The jog moves along the removed segment's axis toward the pin,
        // one input grid step at a time.
        if (!j.vertical && gridxinp <= 0.01)
            return 0;
        // Jog and corner move together, which keeps the middle leg square to the others: in the
        // example above a step of 10 gives (10, 10) and (30, 10). The loop stops at the first step
        // whose leg from the far end is free, and gives up rather than pass the pin.
        for (;;) {
            int cur = j.vertical ? jy : jx, target = j.vertical ? j.ny : j.nx;
            if (cur == target)
                return 0;
            int nxt = getnextcongridpt(cur, j.vertical, target > cur);
            if ((target > cur && nxt > target) || (target < cur && nxt < target))
                return 0;
            if (j.vertical)
                jy = ky = nxt;
            else
                jx = kx = nxt;
            if (c_alctestconseg(j.fx, j.fy, jx, jy, j.level, &tn, &ts) <= m &&
                !testnonconcol(j.fx, j.fy, jx, jy, 1))
                break;
        }
    }
    // The outer legs run along the removed segment's axis and take its taps; the middle leg takes
    // those of the continuation.
    if (instaps(j.fx, j.fy, jx, jy, j.segnode, j.segidx) != 0 ||
        instaps(jx, jy, kx, ky, j.contnode, j.contidx) != 0 ||
        instaps(kx, ky, j.nx, j.ny, j.segnode, j.segidx) != 0)
        return -1;
    return 0;
}

// Runs in three phases whose order matters: collect the new pins, cut all wires on the old pins,
// then route. Since every cut comes before the first route, no route is blocked by a wire that is
// itself about to move.
int partmoveseg(int newidx, int oldidx)
{
    mkcorn = conrtrn = 0;
    routefail = 0;
    int r = 0;
    if (newidx >= 0)
        c_scanpool(newidx, 0, 0, 0, 0, fmcmac, nullptr, nullptr, nullptr, nullptr);
    // Starts at -1 because fcpmac counts a pin up before the polygons under it arrive, so the
    // first pin gets index 0.
    mkcori = -1;
    if (!routefail)
        c_scanpool(oldidx, 0, 0, 0, 0, fcpmac, nullptr, fcppoly, nullptr, nullptr);
    if (routefail)
        r = -1;
    m_free(mkcorl);
    mkcorl = nullptr;
    maxmkcor = mkcorn = 0;
    for (int i = 0; r == 0 && i < conrtrn; i++)
        if (conproute(i) != 0)
            r = -1;
    m_free(conrtrl);
    conrtrl = nullptr;
    maxconrtr = conrtrn = 0;
    return r;
}

// Returns -1 without a hit, else which end was met: 0 the lower, 1 the upper, and 0 whenever
// endmode is 0. The pick point stays in pickxcoord and pickycoord, which ecutseg reads afterwards.
int pickcon(cap_figure_node **node, int *segidx, int endmode)
{
    if (grinpick() != XSK_INPOINT)
        return -1;
    pickxcoord = hg_mswsx;
    pickycoord = hg_mswsy;
    double r = pickcatch();
    int cx = dsutogrid(pickxcoord), cy = dsutogrid(pickycoord);
    // The catch window is rounded outward, so a wire just at the catch radius is not lost.
    int xlo = (int)floor((pickxcoord - r) / CAP_DSU01), xhi = (int)ceil((pickxcoord + r) / CAP_DSU01);
    int ylo = (int)floor((pickycoord - r) / CAP_DSU01), yhi = (int)ceil((pickycoord + r) / CAP_DSU01);
    long best = -1;
    int end = 0;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        const cap_connection *c = conofnode(n);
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
            // Without endmode a segment only has to reach into the window, and its distance across
            // the line decides alone. With endmode the distance along the line to the end is
            // added, and the lower end is tested first.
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
            // The strict comparison lets the first of several equally near segments win.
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

// Draws a path point by point; each segment is inserted at once, so ending the path by menu or
// cancel keeps what is already laid. The undo state is saved once, so the whole path belongs to
// one state.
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
            // The menu moves the mouse position; it is put back before the same point is asked for
            // again.
            if (r != XSK_INPOINT) {
                hg_mswsx = cx;
                hg_mswsy = cy;
                continue;
            }
        }
        double x = hg_mswsx, y = hg_mswsy;
        if (ins(dsutogrid(x), dsutogrid(y), dsutogrid(px), dsutogrid(py)) != 0) {
            vi_sizeerr();
            return -1;
        }
        // The unrounded point is kept, yet the segments join exactly, because the same value
        // rounds to the same grid coordinate next time.
        px = x;
        py = y;
    }
}

// Moves a segment parallel to itself and reconnects its ends. A vertical one from (100, 0) to
// (100, 50) moved to x = 130 gets a connection from (130, 0) to (100, 0). If a lone wire went on
// from there to (60, 0), that wire is cut and the connection runs to (60, 0) in one piece.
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
    int vertical = conofnode(node)->vertical;
    c_getsegcoord(node, seg, &e[0][0], &e[0][1], &e[1][0], &e[1][1]);
    if (del(node, seg, 1) != 0) {
        vi_sizeerr();
        return -1;
    }
    // A wire that merely continues an end is followed to its far end; a T
    // or a passing wire stays and gets a connecting segment.
    cap_figure_node *cont[2] = {nullptr, nullptr};
    int contidx[2] = {-1, -1};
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
            cont[i] = cn;
            contidx[i] = cs;
        }
    }
    // The wires are already cut at this point, so a cancelled drag leaves through abortfunc and
    // not by a plain return.
    if (grconin(1, 0, vertical, 0, 0, 0, e[0][0], e[0][1], e[1][0], e[1][1]) != XSK_INPOINT) {
        abortfunc();
        return -1;
    }
    int c = vertical ? dsutogrid(hg_mswsx) : dsutogrid(hg_mswsy);
    int nx[2], ny[2];
    for (int i = 0; i < 2; i++) {
        nx[i] = vertical ? c : e[i][0];
        ny[i] = vertical ? e[i][1] : c;
    }
    if (instaps(nx[0], ny[0], nx[1], ny[1], node, seg) != 0) {
        vi_sizeerr();
        return -1;
    }
    // A bus tap at an old end slides along its bus instead of getting a
    // connecting segment.
    for (int i = 0; i < 2; i++) {
        // 1 means that a tap has moved and no wire is needed, 0 that there is none to move and the
        // connection is laid, below 0 a failure.
        int u = updbustap(e[i][0], e[i][1], nx[i], ny[i], vertical, 0);
        if (u == 0)
            u = instaps(nx[i], ny[i], e[i][0], e[i][1], cont[i], contidx[i]);
        if (u < 0) {
            vi_sizeerr();
            return -1;
        }
    }
    return 0;
}

// Bends a segment at a dragged point (v, w). A vertical one from (100, 0) to (100, 200), picked
// near its upper end and dragged to (130, 80), becomes (100, 0)-(100, 80)-(130, 80)-(130, 200),
// with a connection back to (100, 200).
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
    int vertical = conofnode(node)->vertical;
    c_getsegcoord(node, seg, &x1, &y1, &x2, &y2);
    if (del(node, seg, 1) != 0) {
        vi_sizeerr();
        return -1;
    }
    // E2 is the end nearer to the pick: the bend is built toward it.
    double d1 = fabs(x1 * CAP_DSU01 - pickxcoord) + fabs(y1 * CAP_DSU01 - pickycoord);
    double d2 = fabs(x2 * CAP_DSU01 - pickxcoord) + fabs(y2 * CAP_DSU01 - pickycoord);
    // After the swap (x2, y2) is the nearer end; only that one is followed and reconnected below,
    // while (x1, y1) keeps its place.
    if (d1 < d2) {
        int t = x1;
        x1 = x2;
        x2 = t;
        t = y1;
        y1 = y2;
        y2 = t;
    }
    cap_figure_node *cn, *cont = nullptr;
    int cs, fx, fy, contidx = -1;
    if (endcont(x2, y2, &cn, &cs, &fx, &fy)) {
        if (del(cn, cs, 1) != 0) {
            vi_sizeerr();
            return -1;
        }
        x2 = fx;
        y2 = fy;
        cont = cn;
        contidx = cs;
    }
    if (grconin(2, 0, vertical, 0, 0, 0, x1, y1, x2, y2) != XSK_INPOINT) {
        abortfunc();
        return -1;
    }
    int v = dsutogrid(hg_mswsx), w = dsutogrid(hg_mswsy);
    int p1x = vertical ? x1 : v, p1y = vertical ? w : y1;
    int p2x = vertical ? v : x2, p2y = vertical ? y2 : w;
    // Both parallel parts are offered the taps of the old segment; the cross piece between them is
    // new and gets none.
    if (instaps(x1, y1, p1x, p1y, node, seg) != 0 || ins(p1x, p1y, v, w) != 0 ||
        instaps(v, w, p2x, p2y, node, seg) != 0) {
        vi_sizeerr();
        return -1;
    }
    int u = updbustap(x2, y2, p2x, p2y, vertical, 0);
    if (u == 0)
        u = instaps(p2x, p2y, x2, y2, cont, contidx);
    if (u < 0) {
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
    int x1, y1, x2, y2;
    int vertical = conofnode(node)->vertical;
    c_getsegcoord(node, seg, &x1, &y1, &x2, &y2);
    // The segment goes first, then any tap that sat at either end. A missing tap gives 0 and is no
    // error.
    if (del(node, seg, 1) != 0 || updbustap(x1, y1, x1, y1, vertical, 1) < 0 ||
        updbustap(x2, y2, x2, y2, vertical, 1) < 0) {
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
    // The walks start only after the picked segment is gone, since endcont needs the next wire to
    // be alone at the point. On a ring the first walk removes everything and the second finds
    // nothing.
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
    // Without a level for the picked segment its cluster is unknown; the command ends before an
    // undo state is saved.
    if (seg >= node->levcount || !node->levels)
        return 0;
    int level = node->levels[seg];
    c_savestate();
    // The levels belong to the lines as they were: each line is cut from
    // its last segment down, so that the lower indexes stay valid in the
    // line that replaces it.
    for (cap_figure_node *n = figlist, *next; n; n = next) {
        next = n->next;
        const cap_connection *c = conofnode(n);
        if (!c || !n->levels || n->levcount < c->sn)
            continue;
        int vertical = c->vertical, coord = c->coord, sn = c->sn;
        // The levels are copied because the first delete may replace n, and its own array must not
        // be relied on after that.
        std::vector<int> lev(n->levels, n->levels + sn);
        cap_figure_node *cur = n;
        for (int i = sn - 1; i >= 0 && cur; i--) {
            if (lev[i] != level)
                continue;
            // Joining is switched off here: merged segments would no longer match the copied
            // levels.
            if (del(cur, i, 0) != 0) {
                vi_sizeerr();
                return -1;
            }
            // The line is looked up again by direction and coordinate, as the delete puts another
            // in its place; null means that nothing is left of it, which ends the inner loop.
            cur = ci_findcone(vertical, coord);
        }
    }
    return 0;
}

} // namespace xsk
