// Layout editor: test point generation on a grid, the placement of one test
// point part, and the User Language entry of vog_gentestpoints.
#include "layouteditor/vog/vogtestp.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/memalloc.h"
#include "graphics/hgrafmot.h"
#include "layout/geometry/polycalc.h"
#include "layout/laydrc.h"
#include "layout/layelem.h"
#include "layout/laynet.h"
#include "layout/layrec.h"
#include "layout/layscan.h"
#include "layout/ulfct/ulfctlay.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogelem.h"
#include "layouteditor/vogplace.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogundo.h"
#include "ulang/ulvalue.h"

namespace vog {

// Finds probe points on a regular grid for the padstacks of placed parts and puts a test point
// part on the points given away. gentestpoints validates the parameters and stores them in the
// variables below, which the later steps share. gridmodes then lets l_scanflist feed tpmac, which
// appends candidates, and tparea, which blocks grid points and hands out points at pads.
// Candidates still without a point go to spiralsearch or mode3search, and tpplace runs last, once
// the scan is over, so new parts do not become candidates. Mode 1 leaves for scantp after the
// settings are stored.
double tpgridval, tpgridconv, tppadrad;
int tpgridxn, tpgridyn, tpplcmode, tplayer, tpacnt, tppartscan;
char tpnamepat[LAY_MAXNAME + 1], tpmacro[LAY_MAXNAME + 1];
char tpbotfname[TP_MAXFNAME + 1], tptopfname[TP_MAXFNAME + 1];
int *tpgridm;
tp_cand *acrdl;
int acrdn, acrdm;
int tperrstat;

namespace {

int nconvpat;                   // integer conversions of the pattern (1 or 2)

// ---- Name pattern --------------------------------------------------------------------

} // namespace

// The pattern later serves as a snprintf format with int arguments, so anything that would read
// another argument type must be refused here. "TP%03d" with nconv 1 passes: 0 is taken as a flag,
// 3 as the width, d as the conversion, n becomes 1. "%ld" and "%*d" fail, because l and * are not
// in the conversion list.
int tpchkpattern(const char *pat, int nconv)
{
    int n = 0;
    for (const char *s = pat; *s; s++) {
        if (*s != '%')
            continue;
        s++;
        if (*s == '%')
            continue;
        while (*s && strchr("-+ #0", *s))
            s++;
        while (*s >= '0' && *s <= '9')
            s++;
        if (*s == '.') {
            s++;
            while (*s >= '0' && *s <= '9')
                s++;
        }
        // The end test must come first, since strchr also matches the terminating zero. It also
        // stops a pattern that ends in a lone %, before the loop's s++ could step past the
        // terminator.
        if (!*s || !strchr("diuxXo", *s))
            return -1;
        n++;
    }
    return n == nconv ? 0 : -1;
}

// Picks the call by nconvpat, which gentestpoints sets before any name is made. snprintf cuts the
// result to LAY_MAXNAME characters, so name needs LAY_MAXNAME + 1 bytes.
void tpfmtname(char *name, int a, int b)
{
    // The pattern was checked by tpchkpattern: only int conversions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (nconvpat == 2)
        snprintf(name, LAY_MAXNAME + 1, tpnamepat, a, b);
    else
        snprintf(name, LAY_MAXNAME + 1, tpnamepat, a);
#pragma GCC diagnostic pop
}

namespace {

// ---- Grid -----------------------------------------------------------------------------

int &gridat(int c, int r)
{
    // Points of one column lie next to each other: with 50 rows, column 2 row 3 is index 2 * 50 +
    // 3 = 103. There is no range check, so callers must pass a position inside the grid.
    return tpgridm[static_cast<long long>(c) * tpgridyn + r];
}

// Clears the pointers and counts as well as freeing, so that nothing from this call is left for
// the next one to use.
void release()
{
    m_free(tpgridm);
    tpgridm = nullptr;
    m_free(acrdl);
    acrdl = nullptr;
    acrdn = acrdm = 0;
}

// Mode 2: the three counterparts of (c, r) in the other quarters.
void blockcounter(int c, int r)
{
    if (tpplcmode != 2)
        return;
    // The counterpart lies half a grid away. With 10 columns hc is 5, so column 2 pairs with 7 and
    // column 7 with 2; rows work alike. The three writes are the column, the row and the diagonal
    // partner.
    int hc = tpgridxn / 2, hr = tpgridyn / 2;
    int c2 = c < hc ? c + hc : c - hc;
    int r2 = r < hr ? r + hr : r - hr;
    if (c2 >= 0 && c2 < tpgridxn)
        gridat(c2, r) = -1;
    if (r2 >= 0 && r2 < tpgridyn)
        gridat(c, r2) = -1;
    if (c2 >= 0 && c2 < tpgridxn && r2 >= 0 && r2 < tpgridyn)
        gridat(c2, r2) = -1;
}

// The grid holds k + 1, not k, because 0 already means free. tpacnt is left alone: it counts
// points won through a pad, and tppoly raises it itself, while searched points must not enter it.
void assign(int k, int c, int r, int state)
{
    tp_cand *a = &acrdl[k];
    a->state = state;
    a->ac = c;
    a->ar = r;
    gridat(c, r) = k + 1;
    blockcounter(c, r);
}

// Sum of the column and row distances, in grid steps, from the exact pin position. A pin at (3.4,
// 2.0) and grid point (3, 3) give 0.4 + 1.0 = 1.4.
double cost(const tp_cand *a, int c, int r)
{
    return fabs(a->ex - c) + fabs(a->ey - r);
}

// A double grid position rounded (plus 0.5, toward zero) and clamped to
// 0 .. n - 1 without passing through an int that could overflow.
int roundclamp(double v, int n)
{
    v = trunc(v + 0.5);
    // Written as a negated comparison so that NaN ends up at 0 too. For valid input, 2.6 becomes 3
    // and -0.7 becomes 0.
    if (!(v > 0.0))
        return 0;
    if (v > n - 1)
        return n - 1;
    return static_cast<int>(v);
}

// Cuts the fraction off instead of rounding, and serves rows as well as columns. The callers widen
// their range by one step, which makes up for the lost fraction.
int clampcol(double v, int n)
{
    v = trunc(v);
    if (!(v > 0.0))
        return 0;
    if (v > n - 1)
        return n - 1;
    return static_cast<int>(v);
}

// Blocks the grid points closer than radius to the polygon; in choose mode
// the deepest free one inside goes to the candidate appended last. 0, or
// -1 with tperrstat.
int tppoly(const lay_poly_point *pts, int n, double radius, int choose)
{
    if (p_polyrange(pts, n) != 0) {
        tperrstat = TP_EFAILED;
        return -1;
    }
    double conv = tpgridconv;
    // Limits the distance tests to the polygon's box, widened by the radius and one grid step.
    // With pitch 100, radius 50 and a box from 450 to 650, columns 3 to 8 are tested.
    int c0 = clampcol((p_polyxmin - radius) * conv - 1, tpgridxn);
    int c1 = clampcol((p_polyxmax + radius) * conv + 1, tpgridxn);
    int r0 = clampcol((p_polyymin - radius) * conv - 1, tpgridyn);
    int r1 = clampcol((p_polyymax + radius) * conv + 1, tpgridyn);
    int st = p_polydinit(pts, n);
    if (st != 0) {
        tperrstat = st == -2 ? TP_EMEMORY : TP_EFAILED;
        return -1;
    }
    int bc = -1, br = -1;
    double bd = 0.0;
    for (int i = c0; i <= c1; i++)
        for (int j = r0; j <= r1; j++) {
            double d = p_polydist(i * tpgridval, j * tpgridval);
            // The bound is the radius, not the outline, so a point just outside the polygon is
            // blocked and can be chosen as well. Smaller distances win the choice below.
            if (!(d < radius))
                continue;
            int &g = gridat(i, j);
            // Must run before the point is set to -1 further down. A value of 0 means that no
            // earlier polygon blocked the point and no other candidate holds it.
            if (choose && g == 0 && (bc < 0 || d < bd)) {
                bc = i;
                br = j;
                bd = d;
            }
            // Another candidate got this point earlier in the scan, but the present polygon comes
            // too close to it. That candidate goes back to unassigned and tpacnt drops, so acrdn -
            // tpacnt remains the number of pins the searches must serve.
            if (g > 0) {
                acrdl[g - 1].state = TP_UNASSIGNED;
                tpacnt--;
            }
            g = -1;
        }
    p_polydterm();
    // Done after the loop, which has set the chosen point to -1 along with its neighbours; assign
    // now overwrites that with the candidate's number.
    if (choose && bc >= 0) {
        assign(acrdn - 1, bc, br, TP_PADASSIGNED);
        tpacnt++;
    }
    return 0;
}

// ---- Element scan ---------------------------------------------------------------------

int tpmac(lay_macro_header *mac, int, int, const char *refname, void *, int *)
{
    // Handles parts and padstacks of the scan. A part sets tppartscan, and a padstack becomes the
    // newest candidate, to which tparea relates the polygons that follow. References without a
    // name are passed over.
    if (!refname)
        return 2;
    if (mac->ddbclass == DDB_CL_PART) {
        tppartscan = 1;
    } else if (mac->ddbclass == DDB_CL_PADSTACK) {
        if (acrdn == acrdm) {
            // The result goes into p first, so that acrdl stays valid for release when memory runs
            // out. The array may move here, so pointers into it must not be kept across this call.
            void *p = m_realloc(acrdl, sizeof(tp_cand) * (acrdm + 100));
            if (!p) {
                tperrstat = TP_EMEMORY;
                return -1;
            }
            acrdl = static_cast<tp_cand *>(p);
            acrdm += 100;
        }
        double x, y, ang;
        int mir, lo;
        l_maccoords(&x, &y, &ang, &mir, &lo);
        tp_cand *a = &acrdl[acrdn++];
        a->state = TP_UNASSIGNED;
        a->ex = x * tpgridconv;
        a->ey = y * tpgridconv;
        // The rounded start is clamped into the grid because the searches begin there, while ex
        // and ey stay unclamped so that costs are measured from the true position of a pin outside
        // the grid.
        a->rc = roundclamp(a->ex, tpgridxn);
        a->rr = roundclamp(a->ey, tpgridyn);
        a->ac = a->ar = -1;
    }
    return 2;
}

int tplchk(int layer)
{
    return layer == 0 || layer == LAY_LAYALL;
}

// Polygon types 1 and 4 keep the clearance chkccdist in addition to the pad radius; type 2 blocks
// by the pad radius alone and does not offer a point. Other types are ignored.
int tparea(lay_poly_rec *rec, lay_poly_point *pts, int, int, int, int *)
{
    switch (rec->ptype) {
    case 2:
        return tppoly(pts, rec->npoints, tppadrad, 0) ? -1 : 0;
    case 1:
    case 4: {
        // The newest candidate takes a point from the first polygon that has one. After that its
        // state is no longer unassigned, so its further polygons merely block. Polygons outside a
        // part do not choose, as gridmodes clears tppartscan for each figure.
        int choose =
            tppartscan && acrdn > 0 && acrdl[acrdn - 1].state == TP_UNASSIGNED;
        return tppoly(pts, rec->npoints, tppadrad + chkccdist, choose) ? -1 : 0;
    }
    default:
        return 0;
    }
}

// ---- Square spiral search (modes 0 and 2) -----------------------------------------------

struct found {
    // k below 0 means nothing found yet; cost has no meaning until then.
    int k = -1, c = -1, r = -1;
    double cost = 0.0;
};

// Walks a growing rectangle, one side per step, and widens one bound after each side. From (5, 5)
// the order is (5, 5), then (5, 6), (4, 6), then (4, 5), then row 4 from column 4 to 6. Bounds
// stop at the grid's edge, so some sides are walked twice there, which changes nothing because a
// point must be strictly cheaper to win.
void spiral(int k, found *best)
{
    const tp_cand *a = &acrdl[k];
    int left = a->rc, right = a->rc, lower = a->rr, upper = a->rr, cur = a->rr;
    long long limit = 2LL * (tpgridxn + tpgridyn) + 2, sides = 0;
    bool met = false;
    auto test = [&](int i, int j) {
        if (gridat(i, j) != 0)
            return;
        // The first free point met need not be the cheapest, since the walk starts at the rounded
        // position. The current side is finished and at most three more are walked, to close the
        // turn.
        if (!met) {
            met = true;
            if (limit > sides + 4)
                limit = sides + 4;
        }
        double c = cost(a, i, j);
        // best is shared by all candidates of a pass, so this compares across pins as well as
        // points. On equal cost the earlier candidate keeps its place.
        if (best->k < 0 || c < best->cost) {
            best->k = k;
            best->c = i;
            best->r = j;
            best->cost = c;
        }
    };
    for (int side = 0; sides < limit; side = (side + 1) % 4, sides++) {
        switch (side) {
        case 0:
            for (int i = left; i <= right; i++)
                test(i, cur);
            if (upper < tpgridyn - 1)
                upper++;
            break;
        case 1:
            for (int j = lower + 1; j <= upper - 1; j++)
                test(right, j);
            cur = upper;
            if (left > 0)
                left--;
            break;
        case 2:
            for (int i = right; i >= left; i--)
                test(i, cur);
            if (lower > 0)
                lower--;
            break;
        default:
            for (int j = upper - 1; j >= lower + 1; j--)
                test(left, j);
            cur = lower;
            if (right < tpgridxn - 1)
                right++;
            break;
        }
    }
}

void spiralsearch()
{
    // Greedy: a pass searches for all unassigned candidates but gives away a single point, the
    // cheapest pair of pin and point. With 3 candidates and 1 served by its pad, 2 passes run. The
    // search must be repeated because the point just given away may have been another pin's best.
    for (int pass = acrdn - tpacnt; pass > 0; pass--) {
        found best;
        for (int k = 0; k < acrdn; k++)
            if (acrdl[k].state == TP_UNASSIGNED)
                spiral(k, &best);
        if (best.k < 0)
            break;              // the grid only fills: later passes meet nothing
        assign(best.k, best.c, best.r, TP_SEARCHED);
    }
}

// ---- Mode 3 ----------------------------------------------------------------------------

// Ring search around candidate k's rounded position: true with the first
// free point of the smallest cost.
bool ring(int k, int *fc, int *fr, double *fcost)
{
    // Ring rk holds the 4 * rk points whose column and row offsets add up to rk. For rk 1 these
    // are (0, 1), (1, 0), (0, -1) and (-1, 0), with side 0 empty. Unlike the spiral, the rings run
    // beyond the grid, hence the range test inside test.
    const tp_cand *a = &acrdl[k];
    int c0 = a->rc, r0 = a->rr;
    long long limit = 2LL * (tpgridxn + tpgridyn) + 2, sides = 0;
    bool met = false;
    auto test = [&](int i, int j) {
        if (i < 0 || j < 0 || i >= tpgridxn || j >= tpgridyn || gridat(i, j) != 0)
            return;
        if (!met) {
            met = true;
            // After the first free point up to 19 more sides are walked, almost five rings. A
            // later ring can be cheaper, above all when the pin lies outside the grid and the
            // start was clamped.
            if (limit > sides + 20)
                limit = sides + 20;
        }
        double c = cost(a, i, j);
        if (*fc < 0 || c < *fcost) {
            *fc = i;
            *fr = j;
            *fcost = c;
        }
    };
    *fc = *fr = -1;
    *fcost = 0.0;
    test(c0, r0);
    sides = 1;
    for (int rk = 1; sides < limit; rk++) {
        for (int side = 0; side < 4 && sides < limit; side++, sides++) {
            switch (side) {
            case 0:
                for (int t = 1; t <= rk - 1; t++)
                    test(c0 - rk + t, r0 + t);
                break;
            case 1:
                for (int t = 0; t < rk; t++)
                    test(c0 + t, r0 + rk - t);
                break;
            case 2:
                for (int t = 0; t < rk; t++)
                    test(c0 + rk - t, r0 - t);
                break;
            default:
                for (int t = 0; t <= rk; t++)
                    test(c0 - t, r0 - rk + t);
                break;
            }
        }
    }
    return *fc >= 0;
}

// Selects the candidates whose points mode 3 may change. Points won through a pad stay fixed, and
// unassigned candidates have no point to exchange.
bool bysearch(int state)
{
    return state == TP_SEARCHED || state == TP_PENDING || state == TP_VISITED;
}

double cx, cy;                  // mean exact position of the candidates

// The candidate of the given state nearest the centre (first on equal
// distance), -1 when none.
int nearest(int state)
{
    int best = -1;
    double bd = 0.0;
    for (int k = 0; k < acrdn; k++) {
        if (acrdl[k].state != state)
            continue;
        double d = fabs(acrdl[k].ex - cx) + fabs(acrdl[k].ey - cy);
        if (best < 0 || d < bd) {
            best = k;
            bd = d;
        }
    }
    return best;
}

// Formats may use fewer than four numbers, as the one in shortpass does; the surplus arguments are
// ignored.
void dialog(const char *fmt, int a, int b, int c, int d)
{
    char buf[80];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    snprintf(buf, sizeof buf, fmt, a, b, c, d);
#pragma GCC diagnostic pop
    hg_prtdialog(buf);
}

// Box of a candidate: spanned by its exact position and its grid point.
struct box {
    double xmin, xmax, ymin, ymax;
};

box boxof(const tp_cand *a)
{
    return {fmin(a->ex, a->ac), fmax(a->ex, a->ac), fmin(a->ey, a->ar), fmax(a->ey, a->ar)};
}

// The comparisons are strict, so boxes that share an edge do not nest.
bool nests(const tp_cand *a, const tp_cand *b)
{
    box p = boxof(a), q = boxof(b);
    auto inside = [](const box &i, const box &o) {
        return i.xmin > o.xmin && i.xmax < o.xmax && i.ymin > o.ymin && i.ymax < o.ymax;
    };
    return inside(q, p) || inside(p, q);
}

bool crosses(const tp_cand *a, const tp_cand *b)
{
    box p = boxof(a), q = boxof(b);
    if (!(q.xmax > p.xmin && q.xmin < p.xmax && q.ymax > p.ymin && q.ymin < p.ymax))
        return false;
    // Solves for the crossing of the two lines from pin to grid point; s and t are the fractions
    // along them. With a from (0, 0) to (2, 2) and b from (0, 2) to (2, 0), den is -8 and s and t
    // are both 0.5. Parallel lines give den 0, and lines that merely touch at an end do not count.
    double ax = a->ac - a->ex, ay = a->ar - a->ey;
    double bx = b->ac - b->ex, by = b->ar - b->ey;
    double den = ax * by - ay * bx;
    if (den == 0.0)
        return false;
    double dx = b->ex - a->ex, dy = b->ey - a->ey;
    double s = (dx * by - dy * bx) / den;
    double t = (dx * ay - dy * ax) / den;
    return s > 0.0 && s < 1.0 && t > 0.0 && t < 1.0;
}

// Swaps the points and rewrites both grid entries, so that the grid and the list still agree. Both
// candidates become pending again, as their new lines have to be compared afresh.
void exchange(int ka, int kb)
{
    tp_cand *a = &acrdl[ka], *b = &acrdl[kb];
    int c = a->ac, r = a->ar;
    a->ac = b->ac;
    a->ar = b->ar;
    b->ac = c;
    b->ar = r;
    gridat(a->ac, a->ar) = ka + 1;
    gridat(b->ac, b->ar) = kb + 1;
    a->state = b->state = TP_PENDING;
}

// Sweeps of a pass give up after this many: an exchange that undoes another
// could otherwise go round for ever.
const int TP_MAXSWEEPS = 100;

// A nesting (nest true) or crossing pass of repetition j.
void exchpass(bool nest, int j)
{
    for (int k = 0; k < acrdn; k++)
        if (bysearch(acrdl[k].state))
            acrdl[k].state = TP_PENDING;
    for (int sweep = 1; sweep <= TP_MAXSWEEPS; sweep++) {
        int moves = 0;
        for (int ka = 0; ka < acrdn; ka++) {
            if (nest)
                dialog("b%d %d %d/%d", j, sweep, ka, acrdn);
            if (acrdl[ka].state != TP_PENDING)
                continue;
            if (!nest)
                dialog("u%d %d %d/%d", j, sweep, ka, acrdn);
            // Set before the comparisons, because exchange may put the candidate back to pending;
            // marking it afterwards would lose that.
            acrdl[ka].state = TP_VISITED;
            // In the first sweep a pair is tried from its lower number only. Later sweeps look at
            // all searched partners, since exchanges may have changed lower ones.
            for (int kb = sweep == 1 ? ka + 1 : 0; kb < acrdn; kb++) {
                if (kb == ka || !bysearch(acrdl[kb].state))
                    continue;
                if (nest ? nests(&acrdl[ka], &acrdl[kb]) : crosses(&acrdl[ka], &acrdl[kb])) {
                    exchange(ka, kb);
                    moves++;
                    break;
                }
            }
        }
        // Without an exchange no candidate is pending any more, so another sweep would do nothing.
        if (moves == 0)
            break;
    }
}

// Moves the candidates to cheaper free points, nearest the centre first;
// the number of moves.
int shortpass()
{
    for (int k = 0; k < acrdn; k++)
        if (bysearch(acrdl[k].state))
            acrdl[k].state = TP_PENDING;
    int moves = 0;
    for (int step = tpacnt; step < acrdn; step++) {
        int k = nearest(TP_PENDING);
        if (k < 0)
            break;
        dialog("s%d %d/%d", moves, step, acrdn, 0);
        tp_cand *a = &acrdl[k];
        int c, r;
        double fc;
        // ring returns free points only, so the candidate's own point is not among them. Requiring
        // a strictly lower cost makes the total fall with every move, which lets the caller repeat
        // the pass until no move is left.
        if (ring(k, &c, &r, &fc) && fc < cost(a, a->ac, a->ar)) {
            // The old point becomes free at once and can serve a later candidate of the same pass.
            gridat(a->ac, a->ar) = 0;
            a->ac = c;
            a->ar = r;
            gridat(c, r) = k + 1;
            moves++;
        }
        a->state = TP_VISITED;
    }
    return moves;
}

void mode3search()
{
    // Also protects the division by acrdn below.
    if (acrdn == 0 || tpacnt >= acrdn)
        return;
    cx = cy = 0.0;
    for (int k = 0; k < acrdn; k++) {
        cx += acrdl[k].ex;
        cy += acrdl[k].ey;
    }
    cx /= acrdn;
    cy /= acrdn;
    for (int n = acrdn - tpacnt; n > 0; n--) {
        int k = nearest(TP_UNASSIGNED);
        if (k < 0)
            break;
        int c, r;
        double fc;
        if (!ring(k, &c, &r, &fc))
            break;              // still the nearest: every further step fails alike
        assign(k, c, r, TP_SEARCHED);
    }
    for (int cycle = 0; cycle < 10; cycle++) {
        // The first two cycles run five rounds of nesting and crossing passes; the other eight run
        // one crossing pass. Shortening can create new crossings, so the last cycle skips it and
        // ends on a crossing pass.
        int reps = cycle < 2 ? 5 : 1;
        for (int j = 0; j < reps; j++) {
            if (cycle < 2)
                exchpass(true, j);
            exchpass(false, j);
        }
        if (cycle != 9)
            while (shortpass() > 0) {
            }
    }
}

// ---- The grid modes --------------------------------------------------------------------

int gridmodes()
{
    long long pts = static_cast<long long>(tpgridxn) * tpgridyn;
    tpgridm = static_cast<int *>(m_malloc(sizeof(int) * pts));
    if (!tpgridm) {
        tperrstat = TP_EMEMORY;
        return -1;
    }
    memset(tpgridm, 0, sizeof(int) * pts);
    acrdl = nullptr;
    acrdn = acrdm = 0;
    tpacnt = 0;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        tppartscan = 0;
        if (l_scanflist(n, 0, 0, 0, 0, 1, tpmac, tparea, nullptr, nullptr, nullptr, tplchk,
                        nullptr) != 0) {
            // Keeps a reason already set by tpmac or tppoly, such as lack of memory; a scan that
            // failed without one is reported as TP_EFAILED.
            if (tperrstat == TP_EOK)
                tperrstat = TP_EFAILED;
            release();
            return -1;
        }
    }
    if (tpplcmode == 3)
        mode3search();
    else
        spiralsearch();
    for (int k = 0; k < acrdn; k++) {
        const tp_cand *a = &acrdl[k];
        // A pin without a point is skipped and is not an error. Names follow the scan order, so if
        // candidate 2 has none, the numbers run 1, 3.
        if (a->state == TP_UNASSIGNED)
            continue;
        char name[LAY_MAXNAME + 1];
        tpfmtname(name, k + 1, 0);
        if (tpplace(name, a->ac * tpgridval, a->ar * tpgridval, 0) != 0) {
            release();
            return -1;
        }
    }
    release();
    return 0;
}

void copylim(char *dst, const char *src, int n)
{
    snprintf(dst, n + 1, "%s", src ? src : "");
}

} // namespace

// ---- Placement of one test point ---------------------------------------------------------

int tpplace(const char *name, double x, double y, int mirror)
{
    // An element that already has this name is replaced, so a repeated run does not pile up parts.
    // The loop must stop after the deletion, as n is gone.
    for (lay_figure_node *n = figlist; n; n = n->next) {
        if (n->poolidx < 0)
            continue;
        lay_pool_entry *e = pooll[n->poolidx];
        if (e->type == LAY_PT_NREF &&
            strcmp(static_cast<lay_named_ref *>(e->data)->name, name) == 0) {
            remfigscr(n);
            l_delfiglist(n);
            break;
        }
    }
    int part = l_findconpart(name);
    char macname[LAY_MAXNAME + 1];
    // A part of that name in the connection list with a loaded macro decides which macro is
    // placed; otherwise it is the one given by the caller.
    if (part >= 0 && cpartl[part]->macro >= 0 && pooll[cpartl[part]->macro]->data)
        copylim(macname,
                static_cast<lay_macro_header *>(pooll[cpartl[part]->macro]->data)->name,
                LAY_MAXNAME);
    else
        copylim(macname, tpmacro, LAY_MAXNAME);
    int fromlib = 0;
    int mac = placemacro(DDB_CL_PART, macname, &fromlib, libfname);
    if (mac < 0) {
        tperrstat = d_errstat == 1 ? TP_EMEMORY : TP_EFAILED;
        return -1;
    }
    if (part >= 0 && l_setconpinpool(part) != 0) {
        tperrstat = TP_EFAILED;
        return -1;
    }
    if (creanref(name, mac, x, y, 0.0, 0, mirror ? 1 : 0) < 0) {
        tperrstat = TP_EMEMORY;
        return -1;
    }
    // Needed just when placemacro reported that the macro came from the library file.
    if (fromlib && copypart(DDB_CL_PART, macname, libfname) != 0) {
        tperrstat = TP_EFAILED;
        return -1;
    }
    return 0;
}

// ---- The function --------------------------------------------------------------------------

int gentestpoints(const tp_params *p)
{
    // Set first so that every early return below reports a refusal; it turns to TP_EOK once all
    // checks have passed.
    tperrstat = TP_EREFUSED;
    if (menufctactive > 0 || planclass != DDB_CL_LAYOUT || lay_ulscanbusy > 0)
        return -1;
    // The negated comparisons refuse NaN along with zero and negative values.
    if (!(p->pitch > 0.0) || p->cols < 1 || p->rows < 1 || !(p->padrad > 0.0) ||
        p->mode < 0 || p->mode > 3 || !p->namepat || !p->namepat[0] || !p->macro ||
        !p->macro[0])
        return -1;
    if (p->mode == 1 && (!p->botfile || !p->botfile[0] || !p->topfile || !p->topfile[0] ||
                         !p->unused12 || !p->unused12[0]))
        return -1;
    double pitch = p->pitch * LAY_UL_M2DSU;
    // The product is formed in 64 bits so that it cannot overflow: 4096 x 4096 is just accepted,
    // 4097 x 4096 is not. The reciprocal is tested too, because a tiny pitch can make it infinite.
    if (static_cast<long long>(p->cols) * p->rows > TP_MAXGRID || !isfinite(pitch) ||
        !isfinite(1.0 / pitch) || (p->cols - 1) * pitch > INT_MAX ||
        (p->rows - 1) * pitch > INT_MAX)
        return -1;
    // Cut before it is checked, so the check sees exactly the text tpfmtname will use, even if the
    // cut falls inside a conversion.
    copylim(tpnamepat, p->namepat, LAY_MAXNAME);
    nconvpat = p->mode == 1 ? 2 : 1;
    if (tpchkpattern(tpnamepat, nconvpat) != 0)
        return -1;
    tpgridval = pitch;
    tpgridconv = 1.0 / pitch;
    tpgridxn = p->cols;
    tpgridyn = p->rows;
    tppadrad = p->padrad * LAY_UL_M2DSU;
    copylim(tpmacro, p->macro, LAY_MAXNAME);
    tpplcmode = p->mode;
    tplayer = p->tplayer;
    tperrstat = TP_EOK;
    if (p->mode == 1) {
        copylim(tpbotfname, p->botfile, TP_MAXFNAME);
        copylim(tptopfname, p->topfile, TP_MAXFNAME);
        return scantp();
    }
    return gridmodes();
}

int ul_vog_gentestpoints(ul_program_image *img, ul_value *res)
{
    auto a = [img](int k) { return uli_exstkget(img, k); };
    // Preset so that a missing argument yields -1 as the function's value without stopping the
    // program.
    uli_setint(res, -1);
    for (int k = 1; k <= 12; k++)
        if (!a(k))
            return 0;
    tp_params p;
    p.pitch = a(1)->d;
    p.cols = a(2)->i;
    p.rows = a(3)->i;
    p.padrad = a(4)->d;
    p.namepat = uli_strget(a(5));
    p.macro = uli_strget(a(6));
    p.mode = a(7)->i;
    p.unused8 = a(8)->i;
    p.tplayer = a(9)->i;
    p.botfile = uli_strget(a(10));
    p.topfile = uli_strget(a(11));
    p.unused12 = uli_strget(a(12));
    int r = gentestpoints(&p);
    if (r == 0 || p.mode == 1 || tperrstat == TP_EREFUSED) {
        uli_setint(res, r);
        return 0;
    }
    // A grid mode that failed stops the program.
    uli_errstat = tperrstat == TP_EMEMORY ? -1 : 9;
    return -1;
}

} // namespace vog
