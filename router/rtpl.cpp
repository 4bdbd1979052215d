// Trace point lists and the point stream. A routed path is stored as grid
// points; before it reaches the host it is turned into world points: 90°
// corners cut by a diagonal where the matrix leaves room, pin entry points
// at pin centres, breaks where other paths of the net end on a straight
// segment, ends on fixed paths carried to the fixed segment's end. The point
// stream drops collinear points and straightens short jogs before a point is
// sent, and can record what it sends as the path's trace point list.
//
// Corner flags of a grid point: 0 no cut, 1 cut by half a grid step, 2 cut by
// a full grid step; 3 to 7 are temporary marks of the treatments.
#include <math.h>

#include <initializer_list>

#include "router/rkern_int.h"

namespace router {

// ---------------------------------------------------------------------------
// Point stream

static double ps_x, ps_y, ps_dx, ps_dy;
// The stream runs one point behind its input: ps_x, ps_y is the newest point, held back until the
// next one shows whether it is still needed, and ps_dx, ps_dy is the step that led to it. ps_has
// says that a point is held, ps_first that the piece has sent nothing yet.
static int ps_kind, ps_has, ps_first, ps_prevarc;
// These attributes are taken when a piece starts and stay fixed until it ends; nextpoint ignores
// the values passed with later points of the same piece.
static int ps_disp, ps_layer, ps_fixed, ps_net, ps_id;
static double ps_width;

// Trace point list under construction (display 2 or 3).
static rt_trace_point *curtptl;
// Fill count and capacity of curtptl. The list belongs to the stream until tp_store hands it to a
// path.
static int curtptn, curtptcap;

static inline double ro_cx(double v)
{
    // Offset first, then scale: with an offset of 100 and a factor of 0.5, world 300 becomes host
    // 100. Lengths such as the width take the factor alone.
    return (v - rv_plxoff) * rv_coouttf;
}

static inline double ro_cy(double v)
{
    return (v - rv_plyoff) * rv_coouttf;
}

static void outpoint(double x, double y, int kind)
{
    // Display 2 records without sending, 3 does both, other values send without recording. Flag 16
    // marks the first point of a piece; the low four bits hold the kind, so a kind must stay below
    // 16.
    if (ps_disp == 2 || ps_disp == 3) {
        rt_trace_point *t = ru_mc_alclistelem(curtptl, curtptn, curtptcap, 5);
        *t = {(float)x, (float)y, ps_layer, kind + (ps_first ? 16 : 0)};
        if (ps_disp == 2) {
            ps_first = 0;
            return;
        }
    }
    // The opening call carries the attributes of the whole piece, later points just their
    // coordinates. ps_first may be cleared only after this test, since recording above reads it
    // too.
    if (ps_first)
        ri_stfpoint(ps_net, ps_id, ps_disp != 0, ps_layer, ps_width * rv_coouttf, ps_fixed,
                    ro_cx(x), ro_cy(y), kind);
    else
        ri_stnpoint(ro_cx(x), ro_cy(y), kind);
    ps_first = 0;
}

// Ends the piece by sending the held point, which nothing else would send. Without a held point it
// does nothing, so a second call in a row is harmless.
void lastpoint(int disp)
{
    if (!ps_has)
        return;
    outpoint(ps_x, ps_y, ps_kind);
    ps_has = 0;
    // The entry just recorded is the end of the piece; flag 32 lets outtracepointl close it at the
    // same place.
    if ((disp == 2 || disp == 3) && curtptn > 0)
        curtptl[curtptn - 1].flags |= 32;
    if (disp != 2)
        ri_stlpoint();
}

void nextpoint(double x, double y, int kind, int cont, int disp, int layer, double width,
               int fixed, int net, int id)
{
    if (!cont || !ps_has) {
        // The old piece is flushed under its own display value, so this must come before the ps_
        // attributes are overwritten.
        lastpoint(ps_disp);
        ps_dx = ps_dy = 0;
        ps_x = x, ps_y = y, ps_kind = kind;
        ps_has = ps_first = 1;
        ps_prevarc = 0;
        ps_disp = disp, ps_layer = layer, ps_width = width, ps_fixed = fixed;
        ps_net = net, ps_id = id;
        return;
    }
    double sx = x - ps_x, sy = y - ps_y, dx = ps_dx, dy = ps_dy;
    if (kind == 0 && ps_kind == 0) {
        int replace;
        // The first point of a piece has no incoming step, so the cross product would be 0 for any
        // new point and the start would be lost. Here, and after a point of nonzero kind, just a
        // coincident point is merged.
        if (ps_first || ps_prevarc || (ps_fixed && rv_cornercon == 2))
            replace = fabs(sx) <= 0.01 && fabs(sy) <= 0.01;
        else
            replace = fabs(sx * dy - sy * dx) <= 0.01 && sx * dx + sy * dy >= -0.01;
        // The new point lies straight ahead, so the held one is moved instead of sent. After (0,0)
        // with (0,10) held, (0,25) gives cross product 0 and dot product 150, and one segment from
        // (0,0) to (0,25) remains.
        if (replace) {
            ps_x = x, ps_y = y;
            return;
        }
    }
    double px = ps_x, py = ps_y, r = rv_resol;
    if (!ps_fixed) {
        if (fabs(sy) > 0.01 && fabs(dy) > 0.01 && dy * sy < 0 && (fabs(sy) < r || fabs(dy) < r)) {
            if (fabs(dy) < fabs(sy))
                px += dx, py -= dy;
            if (fabs(dy) == fabs(sy) && fabs(dx) < fabs(sx))
                px += dx;
            else
                px -= sx, py += sy;
        } else if (fabs(sx) > 0.01 && fabs(dx) > 0.01 && dx * sx < 0 &&
                   (fabs(sx) < r || fabs(dx) < r)) {
            // Example with r = 10: from (0,0) the held point is (4,4) and the next (-16,24), so
            // the x step turns from 4 to -20. The held point moves to (0,8): the small bump
            // becomes a straight piece and the rest stays diagonal.
            if (fabs(dx) < fabs(sx))
                px -= dx, py += dy;
            else if (fabs(dx) == fabs(sx) && fabs(dy) < fabs(sy))
                py += dy;
            else
                px += sx, py -= sy;
        }
    }
    // The point goes out with its own kind, so ps_kind must be used here and for ps_prevarc before
    // the new point replaces it.
    outpoint(px, py, ps_kind);
    ps_prevarc = ps_kind != 0;
    ps_x = x, ps_y = y, ps_kind = kind;
    ps_dx = sx, ps_dy = sy;
}

void ro_resetstream(void)
{
    // Drops the held point unsent and gives up the unfinished list, so that nothing of an aborted
    // path runs into the next one.
    ps_has = 0;
    ru_mc_rellist(curtptl, curtptn, curtptcap);
}

// ---------------------------------------------------------------------------
// Corner treatment

static inline int tp_plain(const rt_path_point &q)
{
    // A code below 16 is the layer itself, and x, y are grid coordinates. With pin centre and
    // attach codes x is an index instead, so coordinates may be compared only after this test.
    return q.code < 16;
}

static inline int tp_adjacent(const rt_path_point &a, const rt_path_point &b)
{
    return abs(a.x - b.x) <= 1 && abs(a.y - b.y) <= 1;
}

static inline int tp_near(const rt_path_point &a, const rt_path_point &b)
{
    return abs(a.x - b.x) <= 2 && abs(a.y - b.y) <= 2;
}

static inline int tp_sign(int v)
{
    return (v > 0) - (v < 0);
}

static int tp_propercorner(const rt_path_point *pl, int n, int a)
{
    // Keeps the reads at a - 1 and a + 1 inside the list; end points are no corners.
    if (a <= 0 || a >= n - 1)
        return 0;
    const rt_path_point &p = pl[a - 1], &q = pl[a], &nx = pl[a + 1];
    if (!tp_plain(p) || !tp_plain(q) || !tp_plain(nx) || p.code != q.code || nx.code != q.code)
        return 0;
    int px = p.x == q.x, nxx = nx.x == q.x, py = p.y == q.y, ny = nx.y == q.y;
    // One neighbour must share x and the other y. The last test rejects a neighbour equal to the
    // corner itself: it shares both coordinates, which would still give the two sums of 1.
    return px + nxx == 1 && py + ny == 1 && px != py;
}

// Unit step from the corner into its inner side, valid only after tp_propercorner. Neighbours
// (5,2) and (9,5) of corner (5,5) give du = 1, dv = -1.
static void tp_diag(const rt_path_point *pl, int a, int *du, int *dv)
{
    *du = tp_sign(pl[a - 1].x - pl[a].x) + tp_sign(pl[a + 1].x - pl[a].x);
    *dv = tp_sign(pl[a - 1].y - pl[a].y) + tp_sign(pl[a + 1].y - pl[a].y);
}

// A live path of the net starts or ends at this grid point.
static int contermpoint(int x, int y, int layer, int net)
{
    const rt_net_class *c = rv_lec[net];
    // Without treeflag the net's path chain is not searched and no point counts as an end.
    if (!c->treeflag)
        return 0;
    for (int k = c->firstpath; k >= 0; k = rv_lpathl[k]->next) {
        const rt_path *p = rv_lpathl[k];
        if (!rk_pathlive(p))
            continue;
        if (p->ptn < 2)
            ri_interr(1089);
        // Comparing the code with the layer also leaves out ends at pin centres, whose x is no
        // coordinate.
        for (const rt_path_point *e : {&p->pts[0], &p->pts[p->ptn - 1]})
            if (e->code == layer && e->x == x && e->y == y)
                return 1;
    }
    return 0;
}

// Visiting order: alternately from both ends toward the middle.
static int tp_order(int n, int k)
{
    // For n = 5 the order is 0, 4, 1, 3, 2, so each index comes up once. The order matters because
    // a full cut denies one to a neighbour visited later.
    return (k & 1) ? n - 1 - k / 2 : k / 2;
}

// Tells whether a neighbour one step away already has a full cut. Two full cuts would need two
// steps of a segment that has one. The mask 3 hides the temporary 4 of offgriddeedge.
static int tp_adjflag2(const rt_path_point *pl, int n, int a, int mask)
{
    for (int b : {a - 1, a + 1})
        if (b >= 0 && b < n && tp_adjacent(pl[a], pl[b]) && (pl[b].flags & mask) == 2)
            return 1;
    return 0;
}

static void og_test(rt_path_point *pl, int n, int a)
{
    if (tp_adjflag2(pl, n, a, 0xff))
        return;
    int du, dv;
    tp_diag(pl, a, &du, &dv);
    int l = pl[a].code;
    // Starts one step inside the corner and passes over cells in the two skipped ranges. The first
    // other cell decides; if the walk ends before one is found, the flag keeps its value 0.
    for (int x = pl[a].x + du, y = pl[a].y + dv; !ru_tpoint(x, y, l); x += du, y += dv) {
        unsigned c = ru_getlmat(x, y, l);
        if ((c >= RC_TRACE && c <= 127) || (c >= RC_GUARD && c <= RC_GUARD + 3))
            continue;
        if (c <= 63 || c >= RC_WAVE)
            pl[a].flags = 2;
        return;
    }
}

void ongriddeedge(rt_path_point *pl, int n, int net)
{
    for (int i = 0; i < n; i++)
        pl[i].flags = 0;
    for (int k = 0; k < n; k++) {
        int a = tp_order(n, k);
        if (!tp_propercorner(pl, n, a) || contermpoint(pl[a].x, pl[a].y, pl[a].code, net))
            continue;
        int du, dv;
        tp_diag(pl, a, &du, &dv);
        // Corners opening toward lower y wait with mark 3, which tp_adjflag2 does not count. Of
        // two adjacent corners the one opening upward therefore gets the cut first.
        if (dv < 0)
            pl[a].flags = 3;
        else
            og_test(pl, n, a);
    }
    for (int k = 0; k < n; k++) {
        int a = tp_order(n, k);
        if (pl[a].flags != 3)
            continue;
        // The mark must go before the test, because og_test writes the flag only when it grants a
        // cut.
        pl[a].flags = 0;
        og_test(pl, n, a);
    }
}

static int tp_freecell(int x, int y, int l)
{
    if (ru_tpoint(x, y, l))
        return 0;
    unsigned c = ru_getlmat(x, y, l);
    // The same values that let og_test grant a cut, here asked of a single cell.
    return c <= 63 || c >= RC_WAVE;
}

static int tp_notoccupied(int x, int y, int l)
{
    return !ru_tpoint(x, y, l) && !rc_occupied(ru_getlmat(x, y, l));
}

void offgriddeedge(rt_path_point *pl, int n, int net)
{
    for (int i = 0; i < n; i++)
        pl[i].flags = 0;
    for (int k = 0; k < n; k++) {
        int a = tp_order(n, k);
        if (!tp_propercorner(pl, n, a))
            continue;
        int f = 0;
        // The 4 marks a corner on a segment of at most two steps whose far end is followed by
        // another plain point and so may be a corner too. Such corners are settled together below.
        if ((tp_near(pl[a - 1], pl[a]) && a >= 2 && tp_plain(pl[a - 2])) ||
            (tp_near(pl[a + 1], pl[a]) && a + 2 < n && tp_plain(pl[a + 2])))
            f = 4;
        if (!contermpoint(pl[a].x, pl[a].y, pl[a].code, net)) {
            // Flag 3 means that an adjacent corner already took the full cut; a corner without
            // such a neighbour gets at least the half cut.
            if (tp_adjflag2(pl, n, a, 3)) {
                f += 3;
            } else {
                f += 1;
                int du, dv, l = pl[a].code;
                tp_diag(pl, a, &du, &dv);
                int cx = pl[a].x + du, cy = pl[a].y + dv;
                // The full cut needs the inner diagonal cell free. With a subgrid above 1 the two
                // cells beside it, one step further along x and along y, must be unoccupied as
                // well.
                if (tp_freecell(cx, cy, l) &&
                    (rv_subgrid <= 1 ||
                     (tp_notoccupied(cx + du, cy, l) && tp_notoccupied(cx, cy + dv, l))))
                    f += 1;
            }
        }
        pl[a].flags = (uint8_t)f;
    }
    // Runs of short corners.
    for (int i = 0; i < n;) {
        if (pl[i].flags <= 3) {
            i++;
            continue;
        }
        int j = i + 1;
        // A run goes on while corners carry the 4 and lie within two steps of each other, so i
        // always moves forward.
        while (j < n && pl[j].flags > 3 && tp_near(pl[j], pl[j - 1]))
            j++;
        int had5 = 0;
        for (int k = i; k < j; k++)
            had5 |= pl[k].flags == 5;
        // A 5 in the run means that one corner allows a half cut only, and the others then go down
        // to it: 5, 6, 7 become 1, 1, 1. Two half cuts just fit a one-step segment. Without a 5,
        // the pair 6, 7 becomes 2, 3.
        for (int k = i; k < j; k++) {
            pl[k].flags -= 4;
            if (had5 && (pl[k].flags == 2 || pl[k].flags == 3))
                pl[k].flags = 1;
        }
        i = j;
    }
    // A 3 left over sits beside a full cut and stays square.
    for (int i = 0; i < n; i++)
        if (pl[i].flags > 2)
            pl[i].flags = 0;
}

void disdeedge(rt_path_point *pl, int n, int)
{
    // The flags live in the path's points, so cuts from an earlier conversion have to be cleared.
    for (int i = 0; i < n; i++)
        pl[i].flags = 0;
}

// ---------------------------------------------------------------------------
// Conversion

static void tp_pos(const rt_path_point &q, double *v, double *u)
{
    // World position by kind of point: a pin centre has the pin number in x. An attach point has
    // the rectangle number in x and the grid position along it in y; across the rectangle its
    // centre line counts.
    double r = rv_resol;
    if (q.code >= PT_CENTRE && q.code < PT_CENTRE + 16) {
        *v = ru_gfpx(q.x), *u = ru_gfpy(q.x);
    } else if (q.code >= PT_ATTACH && q.code < PT_ATTACH + 16) {
        const rt_fixpath_rect *s = rv_lcsh[q.x];
        if (s->vertical)
            *v = s->centre, *u = q.y * r;
        else
            *v = q.y * r, *u = s->centre;
    } else {
        *v = q.x * r, *u = q.y * r;
    }
}

static inline int tp_centre(const rt_path_point &q)
{
    return q.code >= PT_CENTRE && q.code < PT_CENTRE + 16;
}

static inline int tp_attach(const rt_path_point &q)
{
    return q.code >= PT_ATTACH && q.code < PT_ATTACH + 16;
}

// Attributes of the path being sent.
static int tc_disp, tc_layer, tc_net, tc_cont;
static double tc_width;

static void tc_send(double x, double y)
{
    // Clearing tc_cont makes the next point open a new piece; after that the points continue it
    // until someone clears it again.
    nextpoint(x, y, 0, tc_cont, tc_disp, tc_layer, tc_width, 0, tc_net, -1);
    tc_cont = 1;
}

static void outfpcorner(int rect, double v, double u)
{
    // Sends the end of the fixed segment that is nearer by the sum of the x and y distances; on a
    // tie the second end wins. With ends (0,0) and (100,0), the point (30,0) goes to (0,0).
    const rt_fixpath_rect *s = rv_lcsh[rect];
    const rt_fixed_path *f = rv_lfixp[s->path];
    const lay_poly_point &e1 = f->pts[s->seg], &e2 = f->pts[s->seg + 1];
    int save = tc_layer;
    // Takes effect when this point opens the piece, as at the start of a path, since the stream
    // reads the layer only then.
    tc_layer = s->layer;
    if (fabs(e1.x - v) + fabs(e1.y - u) >= fabs(e2.x - v) + fabs(e2.y - u))
        tc_send(e2.x, e2.y);
    else
        tc_send(e1.x, e1.y);
    tc_layer = save;
}

static inline double tp_toward(double from, double to, double by)
{
    // Equal values would step downward; outcentip calls this only along the longer axis, where the
    // two differ.
    return to > from ? from + by : from - by;
}

// Side value of the pin's shape dot at a cell: 1 beside a vertical pad side,
// 2 beside a horizontal one, 0 otherwise.
static int tp_side(int pin, int x, int y, int layer)
{
    const rt_pin *p = rv_pin[pin];
    const rt_shape *s = rv_shape[rv_plcoff[p->shape]->shape];
    for (int i = 0; i < s->dotn; i++) {
        const rt_shape_dot &d = s->dots[i];
        // Dots are stored relative to the pin, so both the cell and the layer are brought to the
        // pin's origin before comparing.
        if (d.dx == x - p->x && d.dy == y - p->y && d.layer + p->layoff == layer &&
            (d.flags & SD_SIDE))
            return (d.flags & SD_HSIDE) ? 2 : 1;
    }
    return 0;
}

void outcentip(double cx, double cy, double nx, double ny, int side)
{
    // Beside a horizontal pad side the extra corner lies at the neighbour's x, so the trace
    // crosses that side at a right angle; for a vertical side it lies at the neighbour's y.
    if (side == 2) {
        tc_send(nx, cy);
        return;
    }
    if (side == 1) {
        tc_send(cx, ny);
        return;
    }
    double ax = fabs(cx - nx), ay = fabs(cy - ny);
    // The direct line is already a 45° diagonal and needs no corner.
    if (fabs(ay - ax) <= 0.01)
        return;
    if (ay > ax) {
        // From centre (0,0) to neighbour (6,10), 12 > 10 puts the corner at (6,6), with the
        // diagonal at the pin. To (2,10), 4 is not above 10, so the corner is (0,8), with the
        // diagonal at the neighbour.
        if (2 * ax > ay + 0.01)
            tc_send(nx, tp_toward(cy, ny, ax));
        else
            tc_send(cx, tp_toward(ny, cy, ax));
    } else {
        if (2 * ay > ax + 0.01)
            tc_send(tp_toward(cx, nx, ay), ny);
        else
            tc_send(tp_toward(nx, cx, ay), cy);
    }
}

static inline int tp_between(double c, double p, double q)
{
    // Half open: the lower bound counts, the upper does not, and equal bounds contain nothing.
    return (p <= c && c < q) || (q <= c && c < p);
}

static inline int tp_strictly(double c, double p, double q)
{
    return (p < c && c < q) || (q < c && c < p);
}

void modpinentry(double *px, double *py, double qx, double qy, double cx, double cy)
{
    // The line from q to p passes the pin centre's x before it reaches p, so p is pulled back to
    // the crossing. With q (0,0), p (10,0) and centre (6,5), p becomes (6,0) and the trace does
    // not overshoot. The last test keeps the division away from zero.
    if (tp_strictly(cx, *px, qx) && !tp_between(cy, *py, qy) && fabs(*px - qx) > 0.01) {
        *py = qy + (cx - qx) * (*py - qy) / (*px - qx);
        *px = cx;
    } else if (tp_strictly(cy, *py, qy) && !tp_between(cx, *px, qx) && fabs(*py - qy) > 0.01) {
        *px = qx + (cy - qy) * (*px - qx) / (*py - qy);
        *py = cy;
    } else if (((*px > cx && *px > qx) || (*px < cx && cx < qx)) && !tp_between(cy, *py, qy)) {
        *px = cx, *py = qy;
    } else if (((*py > cy && *py > qy) || (*py < cy && cy < qy)) && !tp_between(cx, *px, qx)) {
        *px = qx, *py = cy;
    }
}

// Breaks where other paths of the net end inside the axis-parallel segment
// (x0, y0)-(x1, y1) on layer l.
static void outtconpoints(int net, int x0, int y0, int x1, int y1, int l)
{
    // Distances below are sums of x and y steps, which give the order along the segment only if it
    // is axis-parallel.
    if (x0 != x1 && y0 != y1)
        return;
    int bx0 = x0 < x1 ? x0 : x1, bx1 = x0 < x1 ? x1 : x0;
    int by0 = y0 < y1 ? y0 : y1, by1 = y0 < y1 ? y1 : y0;
    int len = abs(x1 - x0) + abs(y1 - y0), last = 0, found;
    // Each pass breaks at the nearest end beyond the last break. Ends at distances 3 and 7 of a
    // segment of 10 give found = 2 and a break at 3, then found = 1 and a break at 7. Ends at the
    // same point yield one break.
    do {
        found = 0;
        int best = 0, bx = 0, by = 0;
        for (int k = rv_lec[net]->firstpath; k >= 0; k = rv_lpathl[k]->next) {
            const rt_path *p = rv_lpathl[k];
            if (!rk_pathlive(p))
                continue;
            if (p->ptn < 2)
                ri_interr(1162);
            for (const rt_path_point *e : {&p->pts[0], &p->pts[p->ptn - 1]}) {
                if (e->code != l || e->x < bx0 || e->x > bx1 || e->y < by0 || e->y > by1)
                    continue;
                int d = abs(e->x - x0) + abs(e->y - y0);
                // Ends at the segment's own end points are corners, not breaks.
                if (d <= last || d >= len)
                    continue;
                if (!found || d < best)
                    best = d, bx = e->x, by = e->y;
                found++;
            }
        }
        if (found) {
            double r = rv_resol;
            // The point is sent twice, as the end of one piece and the start of the next, so that
            // the pieces touch.
            tc_send(bx * r, by * r);
            lastpoint(tc_disp);
            tc_cont = 0;
            tc_send(bx * r, by * r);
            last = best;
        }
    } while (found > 1);
}

void outpinpoly(int pin, int disp);

static void tp_store(rt_path *p)
{
    // The old list is released before the path takes over the new one. Clearing the stream's
    // pointer and counts afterwards keeps the next path from growing or releasing a list that is
    // now the path's.
    ru_mc_relblk(p->tpts);
    p->tpts = nullptr;
    p->tptn = 0;
    if (curtptn > 0)
        ru_mc_trmlist(curtptl, curtptn, curtptcap);
    p->tpts = curtptl;
    p->tptn = curtptn;
    curtptl = nullptr;
    curtptn = curtptcap = 0;
}

void ro_creatracepointl(int path, int mode)
{
    rt_path *p = rv_lpathl[path];
    rt_path_point *pl = p->pts;
    int n = p->ptn, net = p->net, netnum = rv_lec[net]->netnum;
    double r = rv_resol;
    if (mode >= 2) {
        // A live path goes through rk_remptpath while its old points still exist and through
        // rk_insptpath once the new list is stored; the two calls must enclose the change.
        if (rk_pathlive(p))
            rk_remptpath(path);
        ru_mc_relblk(p->tpts);
        p->tpts = nullptr;
        p->tptn = 0;
        ru_mc_rellist(curtptl, curtptn, curtptcap);
    }
    // Vias come before the trace pieces. A recorded via has the pin number where trace points hold
    // the layer, and flag 64 tells them apart.
    for (int i = 0; i < n; i++) {
        if (pl[i].code != PT_VIA)
            continue;
        int v = pl[i].x;
        const rt_pin *vp = rv_pin[v];
        if ((vp->kind & ~PK_DELETED) != PK_RVIA)
            ri_interr(1087);
        if (mode >= 2)
            *ru_mc_alclistelem(curtptl, curtptn, curtptcap, 5) = {
                (float)ru_gfpx(v), (float)ru_gfpy(v), v, 64};
        if (mode != 2) {
            ri_stvia(netnum, -1, mode != 0, rv_pindefl[rv_plcoff[vp->shape]->padstack].id, 0,
                     ro_cx(ru_gfpx(v)), ro_cy(ru_gfpy(v)));
            if (rv_fulldisp == 1)
                outpinpoly(v, mode != 0);
        }
    }
    // Mode 0 computes no cuts and uses the flags already in the points.
    if (mode != 0) {
        if (rv_mitrmode == 2)
            disdeedge(pl, n, net);
        else if (rv_mitrmode == 1 || p->segguard > 0)
            ongriddeedge(pl, n, net);
        else
            offgriddeedge(pl, n, net);
    }
    tc_disp = mode, tc_width = p->width, tc_net = netnum, tc_cont = 0;
    int prevlayer = -1, prev = -1;
    for (int i = 0; i < n; i++) {
        const rt_path_point &q = pl[i];
        // A via ends the piece, and clearing prev keeps the point after it from being joined to
        // the one before.
        if (q.code == PT_VIA) {
            tc_cont = 0;
            prevlayer = -1;
            prev = -1;
            continue;
        }
        int l = q.code & 15;
        if (prevlayer >= 0 && l != prevlayer)
            tc_cont = 0;
        tc_layer = l;
        // Must run before q is sent, so that the breaks fall between the previous point and q.
        // Mode 2 leaves them out of its recorded list.
        if (rv_cornercon > 0 && tc_cont && mode != 2 && rv_lec[net]->treeflag && prev >= 0 &&
            tp_plain(q) && tp_plain(pl[prev]))
            outtconpoints(net, pl[prev].x, pl[prev].y, q.x, q.y, l);
        // End points are never cut, because the cut reads both neighbours.
        int flag = (i > 0 && i < n - 1) ? q.flags : 0;
        double v, u;
        tp_pos(q, &v, &u);
        if (rv_cornercon > 1 && i == 0 && tp_attach(q))
            outfpcorner(q.x, v, u);
        // At the last point the extra corner goes out before the pin centre, at the first point
        // after it, so in both cases it lies between centre and neighbour.
        if (i == n - 1 && tp_centre(q) && n > 1 && prev >= 0 && tp_plain(pl[prev])) {
            double nv, nu;
            tp_pos(pl[prev], &nv, &nu);
            outcentip(v, u, nv, nu, tp_side(q.x, pl[prev].x, pl[prev].y, l));
        }
        // Just an uncut point next to a pin centre is shifted; a cut corner keeps its place
        // because its two cut points are measured from it.
        if (flag == 0 && n > 2 && tp_plain(q)) {
            double qv, qu, cv, cu;
            if (i == 1 && tp_centre(pl[0]) && tp_plain(pl[2])) {
                tp_pos(pl[2], &qv, &qu);
                tp_pos(pl[0], &cv, &cu);
                modpinentry(&v, &u, qv, qu, cv, cu);
            } else if (i == n - 2 && tp_centre(pl[n - 1]) && tp_plain(pl[n - 3])) {
                tp_pos(pl[n - 3], &qv, &qu);
                tp_pos(pl[n - 1], &cv, &cu);
                modpinentry(&v, &u, qv, qu, cv, cu);
            }
        }
        if (flag == 0) {
            tc_send(v, u);
        } else {
            double c = flag == 2 ? r : (double)(rv_resol / 2);
            const rt_path_point &a = pl[i - 1], &b = pl[i + 1];
            // Directions: 0 down, 1 up, 2 +x, 3 -x.
            int in = a.x == q.x ? (q.y < a.y ? 0 : 1) : (q.x > a.x ? 2 : 3);
            int out = b.x == q.x ? (b.y < q.y ? 0 : 1) : (b.x > q.x ? 2 : 3);
            int a1, b1, a2, b2;
            if (in <= 1 && out >= 2) {
                // a1, b1 point back toward the previous point and a2, b2 on toward the next.
                // Corner (5,5) with neighbours (5,2) and (9,5) and r = 10 has in = 1, out = 2; a
                // full cut sends (50,40) and (60,50), a half cut (50,45) and (55,50).
                a1 = 0, b1 = in == 0 ? 1 : -1;
                a2 = out == 2 ? 1 : -1, b2 = 0;
            } else if (in >= 2 && out <= 1) {
                a1 = in == 2 ? -1 : 1, b1 = 0;
                a2 = 0, b2 = out == 0 ? -1 : 1;
            } else {
                ri_interr(1088);
            }
            tc_send(v + c * a1, u + c * b1);
            tc_send(v + c * a2, u + c * b2);
        }
        if (rv_cornercon > 1 && i == n - 1 && tp_attach(q))
            outfpcorner(q.x, v, u);
        if (i == 0 && tp_centre(q) && n > 1 && tp_plain(pl[1])) {
            double nv, nu;
            tp_pos(pl[1], &nv, &nu);
            outcentip(v, u, nv, nu, tp_side(q.x, pl[1].x, pl[1].y, l));
        }
        prevlayer = l;
        prev = i;
    }
    // The last point is still held and must be flushed before tp_store takes the list, or the list
    // would lack its end.
    lastpoint(mode);
    if (mode >= 2) {
        tp_store(p);
        if (rk_pathlive(p))
            rk_insptpath(path);
    }
}

// Sends a path from its stored trace point list.
void outtracepointl(int path, int disp)
{
    const rt_path *p = rv_lpathl[path];
    int netnum = rv_lec[p->net]->netnum;
    for (int i = 0; i < p->tptn; i++) {
        const rt_trace_point &t = p->tpts[i];
        // Bits 16, 32 and 64 are tested together: 64 alone is a via, whose pin field is a pin
        // number.
        if ((t.flags & 112) == 64) {
            const rt_pin *v = rv_pin[t.pin];
            ri_stvia(netnum, -1, disp, rv_pindefl[rv_plcoff[v->shape]->padstack].id, 0,
                     ro_cx(t.x), ro_cy(t.y));
            if (rv_fulldisp == 1)
                outpinpoly(t.pin, disp);
            continue;
        }
        // Stored points are in world units and run through the stream again. Flag 16 restarts a
        // piece where one began when recorded, and the pin field supplies the layer.
        nextpoint(t.x, t.y, t.flags & 15, !(t.flags & 16), disp, t.pin, p->width, 0, netnum, -1);
        if (t.flags & 32) {
            // the piece ends here
            lastpoint(disp);
        }
    }
    // Closes a piece whose last entry had no end flag; after a flagged end nothing is held and the
    // call has no effect.
    lastpoint(disp);
}

} // namespace router
