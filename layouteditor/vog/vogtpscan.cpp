// Layout editor: scan mode of the test point generation. Per connectivity
// level the copper pads of recognised shape (circle, axis-parallel
// rectangle, point-symmetric polygon) become candidates; traces reaching
// them and drill holes in them are counted, overlapping duplicates are
// dropped, and per net the pads reached by exactly one test-layer trace
// end (after promotion of through-going ones when too few) are written
// into the side files and get a test point part each.
//
// Side file lines, numbers in inches (database units / 960), positions
// relative to the element origin:
//   "%.4f %.4f C %.4f %.4f\n"   circle: x, y, radius twice
//   "%.4f %.4f R %.4f %.4f\n"   rectangle or point-symmetric polygon:
//                               x, y, width, height
// width and height times 0.8 for a pad without drill hole; side 0 (and
// pads on all layers) to the bottom side file, other layers to the top.
#include "layouteditor/vog/vogtestp.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "base/memalloc.h"
#include "layout/geometry/polycalc.h"
#include "layout/laynet.h"
#include "layout/layscan.h"

namespace vog {

namespace {

// Turns copper pads into test point parts by way of candidate lists, one per connectivity level.
// scantp walks the elements three times: polygons fill the lists, then paths and drill holes are
// matched against the candidates already there, so the polygon pass must come first. After that
// overlaps merges duplicates, a net with fewer than two usable pads gets others promoted, and
// writetp writes the side file lines and places the parts. The lists hang on file-wide variables
// because the scan callbacks have no parameter for them; freelevels releases them at the end.
struct tpscand {
    double x, y;                // centre
    double xmin, xmax, ymin, ymax;
    double w, h;
    // Listed pads start with 4 or 5 for circles, 6 or 7 for symmetric polygons, 8 or 9 for
    // rectangles; the even value stands for a pad on all layers.
    int rank;                   // 0 dropped
    int layer;                  // -1 all layers
    int trc, testtrc;           // trace counts
    int drill;
};

struct tplevel {
    tpscand *l;
    // n entries are in use out of m allocated.
    int n, m;
};

tplevel *levl;
int nlev;

// Gives -1 for a missing slot or a number outside the level table, which makes the callbacks skip
// the item.
int levelof(const int *slot)
{
    return slot && *slot >= 0 && *slot < nlev ? *slot : -1;
}

bool iscentre(const lay_poly_point &p)
{
    return p.kind != P_CORNER;
}

// Rank and size of a polygon's shape (rank below 4: not recognised).
void shapeof(const lay_poly_point *pts, int n, int allay, int *rank, double *w, double *h)
{
    // Below 4 in either case, so an early return leaves the shape unrecognised.
    int base = allay ? 1 : 2;
    *rank = base;
    *w = *h = tppadrad;
    if (n == 4) {
        int na = 0;
        for (int i = 0; i < 4; i++)
            na += iscentre(pts[i]);
        if (na == 2) {
            // f and s are the two centres of a list that must alternate corner and centre: 2 and
            // 0, or 1 and 3. Two arcs of the same kind and centre with exactly equal radius make a
            // circle, whose radius goes into both w and h.
            int f = iscentre(pts[0]) ? 2 : 1, s = iscentre(pts[0]) ? 0 : 3;
            if (!iscentre(pts[f]) || !iscentre(pts[s]))
                return;
            const lay_poly_point &pb = pts[f - 1], &pa = pts[(f + 1) % 4];
            float r1 = hypotf(pts[f].x - pb.x, pts[f].y - pb.y);
            float r2 = hypotf(pts[s].x - pa.x, pts[s].y - pa.y);
            if (r1 == r2 && pts[f].kind == pts[s].kind && pts[f].x == pts[s].x &&
                pts[f].y == pts[s].y) {
                *rank = allay ? 4 : 5;
                *w = *h = r2;
            }
        } else if (na == 0) {
            const lay_poly_point *p0 = &pts[0], *p1 = &pts[1], *p2 = &pts[2], *p3 = &pts[3];
            // The first form starts with a vertical side, the second with a horizontal one. The
            // comparisons are exact, so a turned rectangle fails both and, having four points,
            // does not reach the symmetry test either.
            if (p1->x == p0->x && p3->x == p2->x && p3->y == p0->y && p2->y == p1->y &&
                p2->y - p3->y == p1->y - p0->y && p3->x - p0->x == p2->x - p1->x) {
                *rank = allay ? 8 : 9;
                *w = fabsf(p2->x - p1->x);
                *h = fabsf(p1->y - p0->y);
            } else if (p1->y == p0->y && p2->y == p3->y && p3->x == p0->x && p2->x == p1->x &&
                       p2->x - p3->x == p1->x - p0->x && p3->y - p0->y == p2->y - p1->y) {
                *rank = allay ? 8 : 9;
                *w = fabsf(p1->x - p0->x);
                *h = fabsf(p2->y - p1->y);
            }
        }
        return;
    }
    if (n >= 6 && n % 2 == 0) {
        // The mean of all points is taken as centre of symmetry, and point i must mirror onto
        // point i + n/2. With the mean at (100, 50), a point at (80, 40) needs its partner within
        // 0.1 of (120, 60) in x and in y.
        double mx = 0, my = 0;
        for (int i = 0; i < n; i++) {
            mx += pts[i].x;
            my += pts[i].y;
        }
        mx /= n;
        my /= n;
        for (int i = 0; i < n / 2; i++) {
            const lay_poly_point &a = pts[i], &b = pts[i + n / 2];
            if (fabs(2 * mx - a.x - b.x) > 0.1 || fabs(2 * my - a.y - b.y) > 0.1 ||
                iscentre(a) != iscentre(b))
                return;
        }
        // p_polyrange leaves the extent in the p_poly variables read below.
        if (p_polyrange(pts, n) != 0)
            return;
        *rank = allay ? 6 : 7;
        *w = p_polyxmax - p_polyxmin;
        *h = p_polyymax - p_polyymin;
    }
}

int levsmac(lay_macro_header *, int, int, const char *, void *, int *)
{
    return 1;
}

int levslchk(int layer)
{
    return layer == 0 || layer == LAY_LAYALL || layer == tplayer;
}

int levspoly(lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int, int *slot)
{
    int lv = levelof(slot);
    if (rec->ptype != 1 || lv < 0 || rec->npoints <= 0)
        return 0;
    int n = rec->npoints, rank;
    double w, h;
    shapeof(pts, n, layer == LAY_LAYALL, &rank, &w, &h);
    if (rank < 4)
        return 0;
    // The pad position is the mean of the corners; arc centres are left out.
    double x = 0, y = 0;
    int nc = 0;
    for (int i = 0; i < n; i++)
        if (!iscentre(pts[i])) {
            x += pts[i].x;
            y += pts[i].y;
            nc++;
        }
    if (nc == 0)
        return 0;
    x /= nc;
    y /= nc;
    tplevel *L = &levl[lv];
    if (L->n == L->m) {
        // On failure L->l still holds the old block, which freelevels releases once the scan has
        // stopped.
        void *p = m_realloc(L->l, sizeof(tpscand) * (L->m + 4));
        if (!p)
            return -1;
        L->l = static_cast<tpscand *>(p);
        L->m += 4;
    }
    tpscand *c = &L->l[L->n++];
    *c = {x, y, x - w / 2, x + w / 2, y - h / 2, y + h / 2, w, h, rank, layer, 0, 0, 0};
    return 0;
}

bool inbox(const tpscand *c, double g, double x, double y)
{
    return x > c->xmin - g && x < c->xmax + g && y > c->ymin - g && y < c->ymax + g;
}

int levspath(lay_path_rec *rec, lay_poly_point *pts, int layer, int, int *slot)
{
    int lv = levelof(slot);
    int n = rec->npoints;
    if (lv < 0 || n < 2)
        return 0;
    // Half the trace width widens the pad box, so a point slightly outside the pad still counts
    // when the trace is wide enough to reach it.
    double h = rec->width / 2.0;
    int test = layer == 0 || layer == tplayer;
    tplevel *L = &levl[lv];
    for (int k = 0; k < L->n; k++) {
        tpscand *c = &L->l[k];
        if (c->layer != layer && c->layer != LAY_LAYALL)
            continue;
        int in = 0;
        for (int i = 0; i < n; i++)
            if (!iscentre(pts[i]) && inbox(c, h, pts[i].x, pts[i].y))
                in++;
        if (in == 0)
            continue;
        // A path with no end in the pad runs through and counts as two trace ends, one end inside
        // counts as one, and a path with both ends inside adds nothing. A three-point path with
        // just its middle point in the box adds 2.
        int ends = inbox(c, h, pts[0].x, pts[0].y) + inbox(c, h, pts[n - 1].x, pts[n - 1].y);
        int add = ends == 0 ? 2 : ends == 1 ? 1 : 0;
        c->trc += add;
        if (test)
            c->testtrc += add;
    }
    return 0;
}

int levsdrl(lay_drill_rec *rec, double x, double y, int, int, int *slot)
{
    int lv = levelof(slot);
    if (lv < 0)
        return 0;
    tplevel *L = &levl[lv];
    // Marks the candidates of the level whose box, widened by the hole radius, contains the hole
    // centre, whatever their layer.
    for (int k = 0; k < L->n; k++)
        if (inbox(&L->l[k], rec->radius, x, y))
            L->l[k].drill = 1;
    return 0;
}

int scanall(lay_polycb poly, lay_pathcb path, lay_drillcb drill, lay_layfilter lchk)
{
    for (lay_figure_node *n = figlist; n; n = n->next)
        if (l_scanflist(n, 0, 0, 0, 0, 1, levsmac, poly, path, nullptr, drill, lchk, nullptr) !=
            0)
            return -1;
    return 0;
}

void overlaps(tplevel *L)
{
    // A pad on all layers can be reached by traces of other layers alone. Its count is cleared, so
    // it is neither merged, promoted nor written.
    for (int k = 0; k < L->n; k++) {
        tpscand *c = &L->l[k];
        if (c->trc > 0 && c->testtrc == 0)
            c->trc = 0;
    }
    for (int j = 0; j < L->n; j++)
        for (int k = j + 1; k < L->n; k++) {
            tpscand *a = &L->l[j], *b = &L->l[k];
            if (!a->trc || !a->rank || !b->trc || !b->rank)
                continue;
            // Boxes that merely touch count as overlapping.
            if (!(a->xmin <= b->xmax && a->xmax >= b->xmin && a->ymin <= b->ymax &&
                  a->ymax >= b->ymin))
                continue;
            if (a->layer != b->layer && a->layer != LAY_LAYALL && b->layer != LAY_LAYALL)
                continue;
            // Both pads take the larger counts and a hole found in either, so the survivor carries
            // the full data. Counts of 1 and 2 become 2 for both, and then neither is dropped
            // here.
            a->trc = b->trc = a->trc > b->trc ? a->trc : b->trc;
            a->testtrc = b->testtrc = a->testtrc > b->testtrc ? a->testtrc : b->testtrc;
            a->drill = b->drill = a->drill | b->drill;
            if (a->trc == 1) {
                // The pad with the smaller sum of width and height goes. On equal sums that is a,
                // and the inner loop ends because a dropped pad can merge no further.
                if (b->w + b->h < a->w + a->h) {
                    b->rank = 0;
                } else {
                    a->rank = 0;
                    break;
                }
            }
        }
}

int writetp(FILE *top, FILE *bot, const tpscand *c)
{
    if (!c->rank || c->trc != 1)
        return 0;
    int side = c->layer == LAY_LAYALL ? 0 : c->layer;
    FILE *f = side == 0 ? bot : top;
    double w = c->w, h = c->h;
    // A rectangle 48 units wide without a hole is written as 48 * 0.8 / 960 = 0.0400 inches.
    if (!c->drill) {
        w *= 0.8;
        h *= 0.8;
    }
    const double in = 1.0 / 960.0;
    fprintf(f, "%.4f %.4f ", (c->x - cp.wsox) * in, (c->y - cp.wsoy) * in);
    if (c->rank == 4 || c->rank == 5)
        fprintf(f, "C %.4f %.4f\n", w * in, h * in);
    else if (c->rank >= 6 && c->rank <= 9)
        fprintf(f, "R %.4f %.4f\n", w * in, h * in);
    else
        fprintf(f, "C %.4f %.4f\n", 2 * tppadrad * in, 2 * tppadrad * in);
    if (ferror(f))
        return -1;
    // Counted before the name is built, so numbering starts at 1 after the reset in scantp.
    tpacnt++;
    char name[LAY_MAXNAME + 1];
    tpfmtname(name, side + 1, tpacnt);
    return tpplace(name, c->x, c->y, side == 0);
}

void freelevels()
{
    for (int i = 0; i < nlev; i++)
        m_free(levl[i].l);
    m_free(levl);
    levl = nullptr;
    nlev = 0;
}

} // namespace

int scantp()
{
    nlev = levin > 0 ? levin : 0;
    levl = nullptr;
    if (nlev > 0) {
        levl = static_cast<tplevel *>(m_malloc(sizeof(tplevel) * nlev));
        if (!levl) {
            nlev = 0;
            tperrstat = TP_EMEMORY;
            return -1;
        }
        // Set before the scans, so that freelevels finds a valid entry for each level after a
        // failure.
        for (int i = 0; i < nlev; i++)
            levl[i] = {nullptr, 0, 0};
    }
    if (scanall(levspoly, nullptr, nullptr, levslchk) != 0 ||
        scanall(nullptr, levspath, nullptr, nullptr) != 0 ||
        scanall(nullptr, nullptr, levsdrl, nullptr) != 0) {
        freelevels();
        tperrstat = TP_EFAILED;
        return -1;
    }
    for (int i = 0; i < nlev; i++)
        overlaps(&levl[i]);
    FILE *top = fopen(tptopfname, "w");
    FILE *bot = top ? fopen(tpbotfname, "w") : nullptr;
    if (!top || !bot) {
        if (top)
            fclose(top);
        freelevels();
        tperrstat = TP_EFAILED;
        return -1;
    }
    tpacnt = 0;
    int st = 0;
    for (int i = 0; i < nlev && st == 0; i++) {
        tplevel *L = &levl[i];
        int cnt = 0;
        for (int k = 0; k < L->n; k++)
            cnt += L->l[k].rank && L->l[k].trc == 1;
        // Pads with more than one trace end are promoted in list order until the net has two. One
        // pad with count 1 and three with count 2 give cnt 1, so the first of the three is
        // promoted and the loop stops.
        for (int k = 0; k < L->n && cnt <= 1; k++)
            if (L->l[k].rank && L->l[k].trc > 1) {
                L->l[k].trc = 1;
                cnt++;
            }
        for (int k = 0; k < L->n && st == 0; k++)
            st = writetp(top, bot, &L->l[k]);
    }
    freelevels();
    if (fclose(top) != 0 || fclose(bot) != 0)
        st = -1;
    // An error code that is already set is kept; the general one fills in otherwise.
    if (st != 0 && tperrstat == TP_EOK)
        tperrstat = TP_EFAILED;
    return st;
}

} // namespace vog
