// Backtrace, path records and vias. After a successful wave the backtrace
// walks from the destination cell back to the source along the arrival
// codes the wave left, first to choose the vias, then to write the trace
// codes and collect the corner points. The point list runs from the
// destination end to the source end and becomes a path record; markpath
// walks a stored path segment by segment for every operation that marks it.
#include <math.h>

#include <algorithm>

#include "router/rkern_int.h"

namespace router {

// Path records are addressed by index. Records freed by relpath stay in the list and are reused,
// so an index stays valid until relpath releases it or ru_relpaths drops the whole list.
rt_plist<rt_path> rv_lpathl;
// Head of the chain of free records, linked through their next field; -1 when there is none.
int rv_lpathfree = -1;
// The point list under construction. backtrace fills it and storecurpath hands the block to a path
// record, after which these three start again from null and zero.
rt_path_point *rv_curpl;
int rv_curpn, rv_curpcap;
int rv_diagmode;
int rv_lconn, rv_lroutes, rv_lmaxroutes, rv_lpins, rv_lvias, rv_highrol, rv_lswaps;

// One via chosen by the first walk: its cell, the layer nearer the source that the walk continues
// on, and the index of its definition in rv_viadef.
struct rk_btvia {
    int x, y, layer, def;
};
// Vias of the current backtrace, ordered from the destination end. They must outlive backtrace,
// because PT_VIAMARK points hold indexes into this list until setvias resolves them and releases
// it.
static rk_btvia *bt_vias;
static int bt_vian, bt_viacap;

static inline unsigned bt_cell(int x, int y, int l)
{
    return rv_lmat[l][x][y];
}

// Tells whether a cell code ends the walk. Both walks of backtrace use this same test, so they
// stop at the same cell.
static inline int bt_source(unsigned c)
{
    return c == 66 || c == 67 || c == 70 || c == 71 || (c >= 112 && c <= 119) || c == 90 ||
           c == 91;
}

// The code decides what x and y mean. A code below 16 is a layer and the point is a grid cell; for
// PT_CENTRE, PT_ATTACH and via entries x is an index, not a coordinate.
void addpoint(int x, int y, int code)
{
    rt_path_point *p = ru_mc_alclistelem(rv_curpl, rv_curpn, rv_curpcap, 5);
    p->x = x, p->y = y;
    p->code = (uint8_t)code;
    p->flags = 0;
}

// Chooses the definition with the fewest pad dots among those that have pads on both layers and
// fit at the cell, or returns -1. With smdonly set, partial definitions are passed over.
int getviadef(int x, int y, int lfrom, int lto, int smdonly)
{
    int best = -1;
    for (int v = 0; v < rv_viadef.n; v++) {
        const rt_via_def *vd = rv_viadef[v];
        if ((smdonly && vd->partial) || !vd->padlay[lfrom] || !vd->padlay[lto])
            continue;
        if (!rk_viainside(vd, x, y))
            continue;
        int ok = 1;
        for (int i = 0; ok && i < vd->paddotn; i++) {
            const rt_shape_dot &s = vd->paddots[i];
            if (s.flags & SD_REACH)
                continue;
            unsigned c = bt_cell(x + s.dx, y + s.dy, s.layer);
            // Pad cells may be free, visited by the wave, or hold one of the listed codes. Wave
            // codes must pass, since the wave has run over this ground by now.
            ok = c < 64 || c >= RC_WAVE || (c >= 90 && c <= 93) || (c >= 104 && c <= 119);
        }
        // The tree check takes the place of the route dot test; only one of the two is made.
        if (ok && rs_treeviachk())
            ok = rs_grlessviaok(v, x, y, rv_wavenet);
        for (int i = 0; ok && !rs_treeviachk() && i < vd->routedotn; i++) {
            const rt_shape_dot &s = vd->routedots[i];
            unsigned c = bt_cell(x + s.dx, y + s.dy, s.layer);
            ok = !((c >= 64 && c <= 83) || c == 88 || c == 89 || c == 94 || c == 95 ||
                   (c >= RC_AREA && c < RC_WAVE));
        }
        // The strict comparison keeps the earlier definition when two have equally many pad dots.
        if (ok && (best < 0 || vd->paddotn < rv_viadef[best]->paddotn))
            best = v;
    }
    return best;
}

// Returns 1, with the pin index in pin, only if the cell is a pin cell whose pin centre lies off
// the grid point. On 0 the pin argument is left unset.
int testcenter(int x, int y, int layer, int *pin)
{
    unsigned c = bt_cell(x, y, layer);
    if (c < 64 || c > 79)
        return 0;
    int p = ru_findpinidx(x, y, layer);
    if (p < 0)
        return 0;
    // At ordinary coordinate sizes this tolerance amounts to an exact comparison, so the smallest
    // offset already counts as off-centre.
    if (fabs(ru_gfpx(p) - (double)x * rv_resol) > 1e-20 ||
        fabs(ru_gfpy(p) - (double)y * rv_resol) > 1e-20) {
        *pin = p;
        return 1;
    }
    return 0;
}

// Attach point or off-centre pin centre of an end cell.
static void bt_endpoint(int x, int y, int l)
{
    unsigned c = bt_cell(x, y, l);
    int fp, rect, pin;
    if (c >= RC_FIXPATH && c <= 95 && searchfixpath(x, y, l, &fp, &rect)) {
        const rt_fixpath_rect *r = rv_lcsh[rect];
        // The entry holds the rectangle index and the position along its long direction: y for a
        // vertical rectangle, x for a horizontal one.
        addpoint(rect, r->vertical ? y : x, PT_ATTACH + l);
    } else if (testcenter(x, y, l, &pin)) {
        addpoint(pin, 0, PT_CENTRE + l);
    }
}

// Undoes one planar move. Arrival code 0 means the wave came in moving +y, so the way back is y -
// 1; code 2 came in moving -x, so it is x + 1.
static inline void bt_stepback(int f, int &x, int &y)
{
    switch (f) {
    case 0: y--; break;
    case 1: y++; break;
    case 2: x++; break;
    default: x--; break;
    }
}

// Reach dots do not count as body, so a cell covered only by one is outside the via.
static inline int bt_inbody(const rk_btvia &v, int x, int y, int l)
{
    const rt_via_def *vd = rv_viadef[v.def];
    for (int i = 0; i < vd->paddotn; i++) {
        const rt_shape_dot &s = vd->paddots[i];
        if (!(s.flags & SD_REACH) && s.layer == l && v.x + s.dx == x && v.y + s.dy == y)
            return 1;
    }
    return 0;
}

// Area destination: the end point inside the area.
static void bt_areaend(int x, int y, int l, int d)
{
    unsigned a = bt_cell(x, y, l);
    int ix = x, iy = y;
    int bx = x, by = y;
    // Looks one cell further in the direction of arrival, so that the path ends inside the area
    // and not on its first cell, if the area reaches that far.
    switch (d) {
    case 0: by++; break;
    case 1: by--; break;
    case 2: bx--; break;
    default: bx++; break;
    }
    if (!ru_tpoint(bx, by, l) && bt_cell(bx, by, l) == a)
        ix = bx, iy = by;
    int vert = d <= 1;
    int s1x = vert ? ix - 1 : ix, s1y = vert ? iy : iy - 1;
    int s2x = vert ? ix + 1 : ix, s2y = vert ? iy : iy + 1;
    int a1 = !ru_tpoint(s1x, s1y, l) && bt_cell(s1x, s1y, l) == a;
    int a2 = !ru_tpoint(s2x, s2y, l) && bt_cell(s2x, s2y, l) == a;
    int ex = ix, ey = iy;
    // Shifts sideways only if exactly one side belongs to the area; with both or neither the point
    // stays in line.
    if (a1 && !a2)
        ex = s1x, ey = s1y;
    else if (a2 && !a1)
        ex = s2x, ey = s2y;
    addpoint(ex, ey, l);
    if (ex != ix || ey != iy) {
        int kx = x + (ex - ix), ky = y + (ey - iy);
        int kside = !ru_tpoint(kx, ky, l) && bt_cell(kx, ky, l) == a;
        // With d = 0 at (5,5), area at (5,6) and (6,6) but not (4,6), the end is (6,6). If (6,5)
        // is outside the area the corner is (5,6); otherwise (5,5) follows directly, and the
        // slanting first leg is one that markpath accepts and does not report.
        if ((ix != x || iy != y) && !kside)
            addpoint(ix, iy, l);
        else
            addpoint(x, y, l);
    }
}

// Diagonal mode: corners become unit staircases where the wave left room.
// Trace code of a step (dx, dy) toward the source end.
static int bt_code(int dx, int dy)
{
    // Inverse of bt_stepback: gives the code whose step back is (dx, dy).
    if (dx == 1)
        return 2;
    if (dx == -1)
        return 3;
    return dy == 1 ? 1 : 0;
}

// Replaces a right-angled corner A, B, C by unit steps. With A (0,0), B (3,0), C (3,5) the points
// become (0,0), (1,0), (1,1), (2,1), (2,2), (3,2), (3,5). The new unit legs have a count of 2 and
// are not split again, so the scan ends.
static void bt_diagonal(void)
{
    for (int k = 0; k + 2 < rv_curpn; k++) {
        rt_path_point A = rv_curpl[k], B = rv_curpl[k + 1], C = rv_curpl[k + 2];
        if (A.code >= 16 || B.code != A.code || C.code != A.code)
            continue;
        int t = (B.x > A.x) - (B.x < A.x), u = (B.y > A.y) - (B.y < A.y);
        int w = (C.x > B.x) - (C.x < B.x), v = (C.y > B.y) - (C.y < B.y);
        // Two axis-parallel legs at a right angle.
        if ((t != 0) == (u != 0) || (w != 0) == (v != 0) || (t != 0) == (w != 0))
            continue;
        int l = A.code;
        int len2 = abs(C.x - B.x) + abs(C.y - B.y);
        // Number of cells on the first leg, both ends included. It shrinks as the start of the
        // staircase moves towards B, and at 2 no room is left for one.
        int count = abs(B.x - A.x) + abs(B.y - A.y) + 1;
        int ax = A.x, ay = A.y;
        while (count > 2) {
            unsigned c = bt_cell(ax, ay, l);
            if (!((c >= 96 && c <= 99) || (c >= 64 && c <= 79)))
                break;
            // The second leg must be at least as long as what remains of the first, as the
            // staircase uses up equal amounts of both.
            int ok = len2 + 1 >= count;
            for (int px = ax + t, py = ay + u, step = 0; ok; step++) {
                if (px == C.x || py == C.y)
                    break;
                if (step % 2 == 0)
                    px += w, py += v;
                else
                    px += t, py += u;
                if (px == C.x || py == C.y)
                    break;
                // Only cells the wave has visited may be taken over. In the example these are
                // (1,1), (2,1) and (2,2).
                ok = bt_cell(px, py, l) >= RC_WAVE;
            }
            if (!ok) {
                ax += t, ay += u, count--;
                continue;
            }
            // Both cut-off pieces go back to plain wave cells before the new codes are written;
            // otherwise the old corner would remain in the matrix as trace.
            for (int x = ax + t, y = ay + u;; x += t, y += u) {
                ru_psetlmat(x, y, l, RC_WAVE);
                if (x == B.x && y == B.y)
                    break;
            }
            for (int i = 0, x = B.x, y = B.y; i < count - 1; i++, x += w, y += v)
                ru_psetlmat(x, y, l, RC_WAVE);
            int c1 = RC_TRACE + bt_code(t, u), c2 = RC_TRACE + bt_code(w, v);
            rt_path_point *old = rv_curpl;
            int oldn = rv_curpn;
            // Detaches the old block so that addpoint builds a new one while the old points are
            // still read; it is released once the tail is copied.
            rv_curpl = nullptr;
            rv_curpn = rv_curpcap = 0;
            for (int i = 0; i <= k; i++)
                addpoint(old[i].x, old[i].y, old[i].code);
            if (ax != A.x || ay != A.y)
                addpoint(ax, ay, l);
            // The last point lies on leg 2; C itself follows from the list.
            auto last = [&](int x, int y) {
                if (x != C.x || y != C.y) {
                    ru_psetlmat(x, y, l, c2);
                    addpoint(x, y, l);
                }
            };
            for (int x = ax + t, y = ay + u;;) {
                if (x == C.x || y == C.y) {
                    last(x, y);
                    break;
                }
                // A cell carries the code of the step that leaves it towards the source, so the
                // first stair cell gets the direction of the second leg, and the codes then
                // alternate.
                ru_psetlmat(x, y, l, c2);
                addpoint(x, y, l);
                x += w, y += v;
                if (x == C.x || y == C.y) {
                    last(x, y);
                    break;
                }
                ru_psetlmat(x, y, l, c1);
                addpoint(x, y, l);
                x += t, y += u;
            }
            for (int i = k + 2; i < oldn; i++)
                addpoint(old[i].x, old[i].y, old[i].code);
            ru_mc_relblk(old);
            break;
        }
    }
}

// Needs the arrival codes of the wave intact. arr is the code with which the last dot reached the
// cell; values above 3 mean through a via, with the planar direction before it in the low two
// bits. With planedest the path begins at a via and gets no destination end point.
void backtrace(int x0, int y0, int l0, int arr, int maxvias, int planedest)
{
    rv_curpn = 0;
    bt_vian = 0;
    // First walk: the vias.
    int x = x0, y = y0, l = l0, f = arr, g = 0;
    for (;;) {
        if (f > 3) {
            int j, def = -1;
            for (j = 0; j < rv_siglays; j++) {
                if (j == l)
                    continue;
                unsigned c = bt_cell(x, y, j);
                unsigned n = c & 15;
                // The layer the via came from shows as a wave cell with a via planned (nibble 4 to
                // 7, or 9) or as a source cell. The lowest layer that also has a fitting
                // definition is taken.
                if (!((c >= RC_WAVE && ((n >= 4 && n <= 7) || n == 9)) || bt_source(c)))
                    continue;
                def = getviadef(x, y, l, j, planedest);
                if (def >= 0)
                    break;
            }
            if (def < 0)
                ri_interr(1169);
            unsigned c = bt_cell(x, y, j);
            if (c >= RC_WAVE) {
                unsigned n = c & 15;
                // Takes back the planned-via mark, 9 to 8 or 4..7 to 0..3, so that both walks read
                // the planar arrival on this layer.
                rv_lmat[j][x][y] = (unsigned char)(n == 9 ? c - 1 : c - 4);
            }
            if (bt_vian >= maxvias)
                ri_interr(1040);
            rk_btvia *v = ru_mc_alclistelem(bt_vias, bt_vian, bt_viacap, 5);
            *v = {x, y, j, def};
            l = j;
            // Keeps the planar direction from before the via, for a cell whose nibble names none.
            g = f & 3;
        } else {
            bt_stepback(f, x, y);
        }
        if (ru_tpoint(x, y, l))
            ri_interr(1041);
        unsigned c = bt_cell(x, y, l);
        if (bt_source(c))
            break;
        if (c < RC_WAVE)
            ri_interr(1042);
        unsigned n = c & 15;
        // Nibbles 0 to 3 and 12 up are arrival codes, and 4 to 7 are planar ones with a via
        // planned. The rest, such as 8 where arrivals along both axes cost the same, leave the
        // direction as it was, which avoids a needless corner.
        if (n <= 3 || n >= 12)
            f = (int)n;
        else if (n <= 7)
            f = (int)(n & 3);
        else if (f > 3)
            f = g;
    }

    // Destination end.
    if (!planedest) {
        unsigned c = bt_cell(x0, y0, l0);
        // An area can only be entered by a planar move, since the end point is found from the
        // direction of arrival.
        if (c >= RC_AREA && c < RC_WAVE) {
            if (arr > 3)
                ri_interr(1043);
            bt_areaend(x0, y0, l0, arr);
        } else {
            bt_endpoint(x0, y0, l0);
            addpoint(x0, y0, l0);
        }
    }

    // Second walk: trace codes, corners and via points.
    x = x0, y = y0, l = l0, f = arr, g = 0;
    // j is the via being crossed or the next one, invia tells whether the walk is within its body,
    // and vialayer is the layer it entered on. The last cell is remembered because leaving a via
    // is noticed one cell too late.
    int j = 0, invia = 0, vialayer = -1, lastx = 0, lasty = 0, lastl = 0, cd = arr;
    auto vx = [](const rk_btvia &v) { return (double)v.x * rv_resol + rv_viaxoff; };
    auto vy = [](const rk_btvia &v) { return (double)v.y * rv_resol + rv_viayoff; };
    for (int first = 1;; first = 0) {
        // The second pass lets one cell both leave a via and enter the next.
        for (int pass = 0; pass < 2; pass++) {
            if (!invia && j < bt_vian && bt_inbody(bt_vias[j], x, y, l)) {
                if (!(planedest && j == 0)) {
                    if (!first)
                        addpoint(x, y, l);
                    // The trace meets the via off its centre, so a centre entry is needed. The pin
                    // does not exist yet: -1 stands for the via entry that follows, -2 for the one
                    // before.
                    if (fabs(vx(bt_vias[j]) - (double)x * rv_resol) > 1e-9 ||
                        fabs(vy(bt_vias[j]) - (double)y * rv_resol) > 1e-9)
                        addpoint(-1, 0, PT_CENTRE + l);
                }
                addpoint(j, 0, PT_VIAMARK);
                invia = 1;
                vialayer = l;
                break;
            }
            // Leaving counts only on another layer than the one of entry; on the entry layer the
            // walk is still heading for the via's own cell.
            if (invia && l != vialayer && !bt_inbody(bt_vias[j], x, y, l)) {
                if (fabs(vx(bt_vias[j]) - (double)lastx * rv_resol) > 1e-9 ||
                    fabs(vy(bt_vias[j]) - (double)lasty * rv_resol) > 1e-9)
                    addpoint(-2, 0, PT_CENTRE + lastl);
                addpoint(lastx, lasty, lastl);
                j++;
                invia = 0;
                continue;
            }
            break;
        }
        int u = f;
        if (!first) {
            unsigned c = bt_cell(x, y, l);
            if (bt_source(c)) {
                if (invia && (fabs(vx(bt_vias[j]) - (double)x * rv_resol) > 1e-9 ||
                              fabs(vy(bt_vias[j]) - (double)y * rv_resol) > 1e-9))
                    addpoint(-2, 0, PT_CENTRE + l);
                addpoint(x, y, l);
                bt_endpoint(x, y, l);
                break;
            }
            if (c < RC_WAVE)
                ri_interr(1045);
            unsigned n = c & 15;
            if (n <= 3 || n >= 12)
                u = (int)n;
            else if (n <= 7)
                u = (int)(n & 3);
            else
                u = cd > 3 ? g : cd;
            // Cells inside a via body get neither trace code nor corner; the path is described
            // there by the via entry alone.
            if (!invia) {
                ru_psetlmat(x, y, l, RC_TRACE + (u > 3 ? 0 : u));
                int pd = cd > 3 ? g : cd;
                if (u <= 3 && u != pd)
                    addpoint(x, y, l);
            }
        }
        lastx = x, lasty = y, lastl = l;
        if (u > 3) {
            // A layer change must fall exactly on the cell the first walk recorded, or the two
            // walks have parted.
            if (j >= bt_vian || bt_vias[j].x != x || bt_vias[j].y != y)
                ri_interr(1046);
            g = u & 3;
            l = bt_vias[j].layer;
        } else {
            bt_stepback(u, x, y);
            g = u;
        }
        cd = u;
        f = u;
        if (ru_tpoint(x, y, l))
            ri_interr(1047);
    }
    if (rv_diagmode)
        bt_diagonal();
    ru_mc_trmlist(rv_curpl, rv_curpn, rv_curpcap);
}

// Call it after storecurpath, with the index that returned, and before the next backtrace. It
// creates a pin for each via and puts the pin numbers into the stored points.
void setvias(int net, int tree, int path)
{
    // The point list is the stored path's.
    rt_path_point *pl = rv_lpathl[path]->pts;
    int pn = rv_lpathl[path]->ptn;
    for (int i = 0; i < pn; i++) {
        rt_path_point &p = pl[i];
        if (p.code != PT_VIAMARK)
            continue;
        const rk_btvia &v = bt_vias[p.x];
        const rt_via_def *vd = rv_viadef[v.def];
        int pin = ru_stpinvia(v.x, v.y, 0, net, tree, PK_RVIA, vd->shapeplc, path, 0);
        p.x = pin;
        p.code = PT_VIA;
        rv_lvias++;
    }
    // A second pass is needed because a -1 entry stands before its via, whose pin number is known
    // only after the first. Entries with x of 0 or more already name a real pin.
    for (int i = 0; i < pn; i++) {
        rt_path_point &p = pl[i];
        if (p.code < PT_CENTRE || p.code >= PT_CENTRE + 16 || p.x >= 0)
            continue;
        if (p.x == -1) {
            if (i + 1 >= pn || pl[i + 1].code != PT_VIA)
                ri_interr(1128);
            p.x = pl[i + 1].x;
        } else if (p.x == -2) {
            if (i == 0 || pl[i - 1].code != PT_VIA)
                ri_interr(1129);
            p.x = pl[i - 1].x;
        } else {
            ri_interr(1130);
        }
    }
    ru_mc_rellist(bt_vias, bt_vian, bt_viacap);
}

// Turns the current point list into a path record and returns its index. The record becomes the
// owner of the points, so the list must not be used through rv_curpl afterwards.
int storecurpath(int con, int net, int tree, int srckind, int srcid, int dstkind, int dstid,
                 double width, int segguard, int viaguard, int effort, int routedlevel)
{
    int idx;
    rt_path *p;
    if (rv_lpathfree >= 0) {
        idx = rv_lpathfree;
        p = rv_lpathl[idx];
        if (p->state != PS_FREE)
            ri_interr(1161);
        // The next field serves both the free chain and the chain of the net, so it has to be read
        // before the record is cleared.
        rv_lpathfree = p->next;
    } else {
        p = ru_mc_alcptrlelem(rv_lpathl, 100);
        idx = rv_lpathl.n - 1;
    }
    *p = rt_path{};
    p->pts = rv_curpl;
    p->ptn = rv_curpn;
    rv_curpl = nullptr;
    rv_curpn = rv_curpcap = 0;
    p->width = (float)width;
    p->effort = effort;
    p->con = con;
    p->net = net;
    p->tree = tree;
    p->routedlevel = routedlevel;
    p->riplink = -1;
    p->srcid = srcid, p->dstid = dstid;
    p->srckind = (uint8_t)srckind, p->dstkind = (uint8_t)dstkind;
    p->segguard = (int16_t)segguard, p->viaguard = (int16_t)viaguard;
    p->state = PS_NEW;
    p->fromgrid = 1;
    // New paths go to the head of the net's chain.
    p->next = rv_lec[net]->firstpath;
    rv_lec[net]->firstpath = idx;
    return idx;
}

// Unlinks the path from its net and puts the record on the free chain. Matrix cells and via pins
// of the path are not touched here.
void relpath(int path)
{
    rt_path *p = rv_lpathl[path];
    if (p->state == PS_FREE)
        ri_interr(1153);
    // Walks by the address of the link, so the first path of the net needs no special case.
    int *link = &rv_lec[p->net]->firstpath;
    while (*link >= 0 && *link != path)
        link = &rv_lpathl[*link]->next;
    if (*link != path)
        ri_interr(1156);
    *link = p->next;
    ru_mc_relblk(p->pts);
    ru_mc_relblk(p->tpts);
    p->pts = nullptr;
    p->tpts = nullptr;
    p->ptn = p->tptn = 0;
    p->state = PS_FREE;
    p->next = rv_lpathfree;
    rv_lpathfree = path;
}

// Drops all records at once without unlinking them, so the firstpath indexes of the nets are stale
// afterwards.
void ru_relpaths(void)
{
    for (int i = 0; i < rv_lpathl.n; i++) {
        ru_mc_relblk(rv_lpathl[i]->pts);
        ru_mc_relblk(rv_lpathl[i]->tpts);
    }
    ru_mc_relptrl(rv_lpathl);
    rv_lpathfree = -1;
    rv_lconn = rv_lroutes = rv_lmaxroutes = rv_lpins = rv_lvias = rv_highrol = rv_lswaps = 0;
    ru_mc_rellist(rv_curpl, rv_curpn, rv_curpcap);
    ru_mc_rellist(bt_vias, bt_vian, bt_viacap);
}

// Calls seg for each straight run and via for each via pin, and returns the number of runs. Either
// callback may be null, so the function can also just count. For (2,5), (2,9), (6,9) it reports
// (2,6)-(2,9) and (2,9)-(5,9): the two end cells are left out and the corner is reported twice.
int markpath(int path, rk_segfn seg, rk_viafn via)
{
    const rt_path *p = rv_lpathl[path];
    if (p->ptn < 2)
        ri_interr(1071);
    // Indexes of the grid points, with via entries in between.
    int lastgrid = -1, nseg = 0;
    int total = 0;
    // Counts the grid points in advance, so that the last segment is known when it is reached.
    for (int i = 0; i < p->ptn; i++)
        if (p->pts[i].code < 16)
            total++;
    int gridno = 0;
    for (int i = 0; i < p->ptn; i++) {
        const rt_path_point &q = p->pts[i];
        if (q.code == PT_VIA) {
            if (via)
                via(q.x);
            // Breaks the chain, so no segment is drawn across the via.
            lastgrid = -1;
            continue;
        }
        if (q.code >= 16)
            continue;
        gridno++;
        if (lastgrid >= 0 && p->pts[lastgrid].code == q.code) {
            const rt_path_point &a = p->pts[lastgrid];
            int firstseg = gridno == 2, lastseg = gridno == total;
            int x0 = a.x, y0 = a.y, x1 = q.x, y1 = q.y, vert;
            if (x0 == x1) {
                if (y0 == y1)
                    ri_interr(1072);
                vert = 1;
            } else if (y0 == y1) {
                vert = 0;
            } else {
                // Only the first or last leg may slant, as when it leads into an area; it is
                // passed over without a call.
                if (!firstseg && !lastseg)
                    ri_interr(1073);
                lastgrid = i;
                continue;
            }
            int down = vert ? y1 < y0 : x1 < x0;
            int sx = (x1 > x0) - (x1 < x0), sy = (y1 > y0) - (y1 < y0);
            if (firstseg)
                x0 += sx, y0 += sy;
            int skip = 0;
            if (lastseg) {
                // With only two neighbouring grid points, the shortened start already equals the
                // end and nothing lies between them.
                if (x0 == x1 && y0 == y1)
                    skip = 1;
                x1 -= sx, y1 -= sy;
            }
            if (!skip && (x1 - x0) * sx >= 0 && (y1 - y0) * sy >= 0) {
                nseg++;
                if (seg)
                    seg(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1),
                        q.code, vert, down);
            }
        }
        lastgrid = i;
    }
    return nseg;
}

// Segment callback for markpath that writes the trace codes of a stored path back into the matrix.
void lredraw(int x0, int y0, int x1, int y1, int layer, int vert, int down)
{
    // Same directions as the backtrace uses: 96 steps to lower y, 97 to higher y, 98 to higher x
    // and 99 to lower x, seen towards the source.
    int code = vert ? (down ? 96 : 97) : (down ? 99 : 98);
    for (int x = x0; x <= x1; x++)
        for (int y = y0; y <= y1; y++) {
            unsigned c = bt_cell(x, y, layer);
            // Overwrites free, wave, guard and trace cells; pins, areas and fixed paths keep their
            // codes.
            if (c < 64 || c >= RC_WAVE || (c >= RC_GUARD && c <= 87) ||
                (c >= RC_TRACE && c <= 127))
                ru_psetlmat(x, y, layer, code);
        }
}

// Has the form of the via callback of markpath and draws nothing.
void vredraw(int)
{
}

// Repaints the cells of a fixed path rectangle, bounds included. Unlike lredraw it leaves trace
// cells as they are.
void fpredraw(int rect)
{
    const rt_fixpath_rect *r = rv_lcsh[rect];
    for (int x = r->bx0; x <= r->bx1; x++)
        for (int y = r->by0; y <= r->by1; y++) {
            if (ru_tpoint(x, y, r->layer))
                continue;
            unsigned c = bt_cell(x, y, r->layer);
            if (c < 64 || c >= RC_WAVE || (c >= RC_GUARD && c <= 87))
                ru_psetlmat(x, y, r->layer, RC_FIXPATH);
        }
}

} // namespace router
