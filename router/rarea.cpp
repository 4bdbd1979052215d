// Areas and fixed copper input: junction copper, copper areas of nets,
// keep-out areas and split power areas (levels 5), fixed and existing paths
// and vias (level 7). Fixed elements go into the matrix at once; existing
// ones are only recorded, snapped to the grid, for the evaluation pass.
// Every area is also kept as a display polygon for the output.
#include <math.h>

#include <algorithm>

#include "base/memalloc.h"
#include "layout/geometry/polybuf.h"
#include "router/rkern_int.h"

namespace router {

// Takes the polygon buffer over and moves it into matrix coordinates.
static lay_poly_point *ra_takepoly(int *n, int err)
{
    // Result -1 means an unusable polygon and -2 a lack of room. Anything else nonzero is reported
    // under the caller's own error number.
    int r = p_termpoly();
    if (r == -1)
        ri_fail(RS_BADPOLY);
    if (r == -2)
        ri_sizeerr();
    if (r != 0)
        ri_interr(err);
    // Works on the shared buffer, so it has to come before the buffer is detached.
    p_addoffpoly(rv_plxoff, rv_plyoff);
    lay_poly_point *p = p_polyl;
    *n = p_polyn;
    // Count, pointer and capacity are reset together. The caller now owns the points, and the next
    // polygon must not be written into them.
    p_polyn = 0;
    p_polyl = nullptr;
    maxpoly = 0;
    return p;
}

// The points are stored, not copied. The shared flag marks those that a copper or split area
// record refers to as well, so the display entry is not their only user.
static void ra_disppoly(lay_poly_point *poly, int n, int cop, int layer, int kind, int shared)
{
    rt_area_poly *a = ru_mc_alcptrlelem(rv_areap, 20);
    *a = {poly, n, cop, layer, kind, (uint8_t)shared};
    if (kind == 0 || kind == 1)         // signal-layer copper and keep-outs
        rs_regobj(GO_AREA, rv_areap.n - 1, -1);
}

// Centre cell of a copper area: the mean of its corner points.
static void stcpcoparea(rt_copper_area *a)
{
    double sx = 0, sy = 0;
    int k = 0;
    // Only true corners count, since an arc centre would pull the mean away. Corners (0,0),
    // (100,0), (100,100) and (0,100) give (50,50), which is then taken to the nearest cell.
    for (int i = 0; i < a->n; i++)
        if (a->poly[i].kind == P_CORNER) {
            sx += a->poly[i].x;
            sy += a->poly[i].y;
            k++;
        }
    if (k == 0)
        ri_interr(1139);
    a->cx = rg_nearcell(sx / k);
    a->cy = rg_nearcell(sy / k);
}

// Enters the area at the head of its net class's list and returns its index in rv_cop. The points
// are only referenced; the caller passes the same pointer on to ra_disppoly.
static int ra_copper(lay_poly_point *poly, int n, int nc, int tree, int layer, int anchor)
{
    rt_copper_area *a = ru_mc_alcptrlelem(rv_cop, 50);
    int idx = rv_cop.n - 1;
    a->poly = poly;
    a->n = n;
    a->net = nc;
    a->tree = tree;
    a->layer = layer;
    a->planeanchor = a->anchored = (uint8_t)anchor;
    stcpcoparea(a);
    // The old head must be saved in next before firstcop is overwritten, or the rest of the list
    // is lost.
    a->next = rv_lec[nc]->firstcop;
    rv_lec[nc]->firstcop = idx;
    return idx;
}

// A polygon that the failing check releases when it is not handed over.
struct ra_poly {
    lay_poly_point *p = nullptr;
    int n = 0;
    ~ra_poly() { ru_mc_relblk(p); }
    lay_poly_point *give()
    {
        // Clearing p makes the hand-over final: the destructor then has nothing left to release.
        lay_poly_point *q = p;
        p = nullptr;
        return q;
    }
};

// Junction copper blocks the matrix like a keep-out, but with a net it also becomes a copper area
// that the net can connect to. Without a net only the blocking and the display polygon remain.
static void ra_jctcop(int layer, int net)
{
    checkseq(5, 1, 4);
    checkrange(layer, -1, rv_siglays - 1);
    ra_poly poly;
    poly.p = ra_takepoly(&poly.n, 1170);
    int nc = -1, serial = 0;
    if (net >= 0) {
        nc = rn_getnetclass(net);
        // Each junction polygon gets a tree number of its own. If the class stands at 4, this one
        // becomes tree 4 and the next element 5.
        serial = rv_lec[nc]->serial++;
    }
    rd_plcpolyelem(poly.p, poly.n, layer, PP_FORBID, 0);
    int cop = nc >= 0 ? ra_copper(poly.p, poly.n, nc, serial, layer, 0) : -1;
    int n = poly.n;
    ra_disppoly(poly.give(), n, cop, layer, 1, cop >= 0);
}

// Copper areas carry a level that is tied to their net. For nets 5, 9, 5, none of them on a power
// layer, the levels are 0, 1, 0.
static void ra_copperarea(int layer, int net)
{
    checkseq(5, 1, 4);
    checkrange(layer, -1, rv_siglays - 1);
    if (net < 0)
        ri_fail(RS_RANGE);
    int level = -1, nc = -1;
    // The net of a power layer gets the special level R_NLEVELS. Its class stays -1, so no copper
    // area record is made for it further down.
    for (int i = 0; i < rv_playern && level < 0; i++)
        if (rv_playerl[i] == net)
            level = R_NLEVELS;
    // A net seen before reuses its level and class, so further areas of it do not use up levels.
    for (int i = 0; i < rv_pleveln && level < 0; i++)
        if (rv_plevell[i] == net) {
            level = i;
            nc = rv_plevec[i];
        }
    if (level < 0) {
        // The limit concerns different nets, not areas: only a net without a level gets here.
        if (rv_pleveln >= R_NLEVELS)
            ri_fail(RS_MANYAREAS);
        nc = rn_getnetclass(net);
        level = rv_pleveln++;
        rv_plevell[level] = net;
        rv_plevec[level] = nc;
    }
    ra_poly poly;
    poly.p = ra_takepoly(&poly.n, 1117);
    rd_plcpolyelem(poly.p, poly.n, layer, PP_COPPER, level);
    // All these areas enter with tree 0 and the anchor flag set, unlike junction copper with its
    // own serial and no anchor.
    int cop = nc >= 0 ? ra_copper(poly.p, poly.n, nc, 0, layer, 1) : -1;
    int n = poly.n;
    ra_disppoly(poly.give(), n, cop, layer, 1, cop >= 0);
}

static void ra_forbid(int layer)
{
    checkseq(5, 1, 4);
    checkrange(layer, -1, rv_siglays - 1);
    ra_poly poly;
    poly.p = ra_takepoly(&poly.n, 1118);
    rd_plcpolyelem(poly.p, poly.n, layer, PP_FORBID, 0);
    int n = poly.n;
    // A keep-out belongs to no copper record, so the display list alone refers to its points.
    ra_disppoly(poly.give(), n, -1, layer, 0, 0);
}

static void ra_powarea(int player, int net)
{
    checkseq(5, 1, 4);
    checkrange(player, 0, rv_playern - 1);
    int nc = -1, serial = 0;
    if (net >= 0) {
        nc = rn_getnetclass(net);
        serial = rv_lec[nc]->serial++;
    }
    ra_poly poly;
    poly.p = ra_takepoly(&poly.n, 1170);
    // Builds distance data for this polygon in shared state. p_polydget then turns it into a
    // handle that is stored with the area.
    if (p_polydinit(poly.p, poly.n) != 0)
        ri_interr(1174);
    pdist_handle *h = p_polydget();
    if (!h) {
        // When no handle could be made, the shared distance data still has to be released before
        // the error is raised.
        p_polydterm();
        ri_sizeerr();
    }
    // Sets the p_polyxmin to p_polyymax values from which the cell box below is computed.
    p_polyrange(poly.p, poly.n);
    rt_split_area *a = ru_mc_alcptrlelem(rv_spa, 10);
    int idx = rv_spa.n - 1;
    a->n = poly.n;
    // From here on the points must be reached through the record, as poly.p is null.
    a->poly = poly.give();
    a->dist = h;
    a->net = nc;
    a->tree = serial;
    a->player = player;
    a->next = a->sibling = a->child = -1;
    double r = rv_resol;
    // The box in cells is widened by half a cell and rounded outward. With a resolution of 20, x
    // from 105 to 205 gives 4.75 and 10.75, hence cells 4 to 11.
    a->bx0 = (int)floor(p_polyxmin / r - 0.5);
    a->by0 = (int)floor(p_polyymin / r - 0.5);
    a->bx1 = (int)ceil(p_polyxmax / r + 0.5);
    a->by1 = (int)ceil(p_polyymax / r + 0.5);
    // An area without a net is kept in rv_spa but is in no class's list.
    if (nc >= 0) {
        a->next = rv_lec[nc]->firstspa;
        rv_lec[nc]->firstspa = idx;
    }
    // Kind 4 is not registered as an object by ra_disppoly, and the layer passed is a power layer
    // number.
    ra_disppoly(a->poly, a->n, -1, player, 4, 1);
}

// ---------------------------------------------------------------------------
// Paths and vias

// Records the band of cells beside a straight fixed segment in which a trace
// of the net shares the segment's copper.
static void chkcopshare(int fp, int seg, double d)
{
    const rt_fixed_path *f = rv_lfixp[fp];
    const lay_poly_point &a = f->pts[seg], &b = f->pts[seg + 1];
    double res = rv_resol;
    int vertical;
    // Only segments parallel to an axis, within 0.01, get a band; oblique ones are left without a
    // record.
    if (fabs(a.y - b.y) <= 0.01)
        vertical = 0;
    else if (fabs(a.x - b.x) <= 0.01)
        vertical = 1;
    else
        return;
    // Half of both widths plus the distance, less a small margin. Widths 20 and 10 with distance 8
    // give 22.97. The lower limit keeps the reach positive.
    double e = std::max((f->width + rv_stdpwidth) / 2 + d - 0.03, 1e-20);
    double c = vertical ? (a.x + b.x) / 2.0 : (a.y + b.y) / 2.0;
    double lo = vertical ? std::min(a.y, b.y) : std::min(a.x, b.x);
    double hi = vertical ? std::max(a.y, b.y) : std::max(a.x, b.x);
    // u runs along the segment and v across it. Rounding inward keeps only grid lines within the
    // band: with resolution 20, centre 100 and reach 22.97, v goes from 4 to 6.
    int u0 = (int)ceil(lo / res), u1 = (int)floor(hi / res);
    int v0 = (int)ceil((c - e) / res), v1 = (int)floor((c + e) / res);
    // A short segment may lie between two grid lines and then covers no cell.
    if (u0 > u1 || v0 > v1)
        return;
    int x0 = vertical ? v0 : u0, x1 = vertical ? v1 : u1;
    int y0 = vertical ? u0 : v0, y1 = vertical ? u1 : v1;
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, rv_xsize - 1), y1 = std::min(y1, rv_ysize - 1);
    if (x0 > x1 || y0 > y1)
        return;
    rt_fixpath_rect *r = ru_mc_alcptrlelem(rv_lcsh, 50);
    int idx = rv_lcsh.n - 1;
    r->centre = (float)c;
    r->path = fp;
    r->seg = seg;
    r->bx0 = x0, r->by0 = y0, r->bx1 = x1, r->by1 = y1;
    r->layer = f->layer;
    r->vertical = (uint8_t)vertical;
    rt_net_class *nc = rv_lec[f->net];
    r->next = nc->firstrect;
    nc->firstrect = idx;
}

static void ra_fixedpath(int net, int id, int layer, double width)
{
    int n = rv_pathpn;
    lay_poly_point *pts =
        static_cast<lay_poly_point *>(ru_mc_dim(sizeof(lay_poly_point) * (size_t)n));
    // Holds the new block so that it is released if one of the checks below fails.
    ra_poly own;
    own.p = pts;
    for (int i = 0; i < n; i++)
        pts[i] = {(float)rv_pathpl[i].x, (float)rv_pathpl[i].y,
                  (unsigned char)rv_pathpl[i].kind};
    // Emptied once the points are copied, so that a path rejected later does not leave its points
    // to the next one.
    rv_pathpn = 0;
    int nc = rn_getnetclass(net);
    rt_net_class *c = rv_lec[nc];
    int serial = c->serial++;
    double d = c->mindist;
    if (p_polyrange(pts, n) != 0)
        ri_interr(1172);
    double res = rv_resol;
    // The box is kept in floating point until it has been checked, because converting a value
    // outside the int range is undefined.
    double fx0 = floor((p_polyxmin - width) / res), fy0 = floor((p_polyymin - width) / res);
    double fx1 = ceil((p_polyxmax + width) / res), fy1 = ceil((p_polyymax + width) / res);
    // One cell must remain free at each edge of the matrix. The negated form also turns away
    // values that are not numbers.
    if (!(fx0 >= 1 && fy0 >= 1 && fx1 <= rv_xsize - 2 && fy1 <= rv_ysize - 2))
        ri_fail(RS_TRACEOUT);
    int x0 = (int)fx0, y0 = (int)fy0, x1 = (int)fx1, y1 = (int)fy1;
    rt_fixed_path *f = ru_mc_alcptrlelem(rv_lfixp, 50);
    int idx = rv_lfixp.n - 1;
    f->width = (float)width;
    f->pts = own.give();
    f->n = n;
    f->id = id;
    f->net = nc;
    f->tree = f->owntree = serial;
    f->bx0 = x0, f->by0 = y0, f->bx1 = x1, f->by1 = y1;
    f->layer = (uint8_t)layer;
    f->next = c->firstfix;
    c->firstfix = idx;
    // The record must already be in rv_lfixp, because chkcopshare reads the path back through its
    // index.
    for (int s = 0; s + 1 < n; s++) {
        rd_fillpathseg(f->pts, n, s, layer, width, d);
        // Copper can be shared only along a straight piece, that is between two corners, and only
        // with a known net.
        if (net != -1 && f->pts[s].kind == P_CORNER && f->pts[s + 1].kind == P_CORNER)
            chkcopshare(idx, s, d);
        rs_regobj(GO_FIXPATH, idx, s);
    }
}

// Moves a coordinate near the middle between two grid lines 7 units away
// from (dir > 0) or towards smaller values, then takes it to the grid.
static int ra_snap(int c, int dir)
{
    int h = rv_resol / 2;
    if (abs(c % rv_resol - h) < 7)
        c += dir > 0 ? 7 : -7;
    return (c + h) / rv_resol;
}

// Gives the direction that leads away from ref; equal values count as -1.
static inline int ra_away(int c, int ref)
{
    return c >= ref + 1 ? 1 : -1;
}

static void ra_existpath(int net, int layer)
{
    int n = rv_pathpn;
    // Emptied before the net check, so an ignored path also leaves no points behind.
    rv_pathpn = 0;
    if (net == -1)
        return;
    double xmax = (double)rv_xsize * rv_resol - 1, ymax = (double)rv_ysize * rv_resol - 1;
    // One block holds three arrays of n values: x, y and kind.
    rk_scratch sx(sizeof(int) * (size_t)n * 3);
    int *px = static_cast<int *>(sx.p), *py = px + n, *pk = py + n;
    for (int i = 0; i < n; i++) {
        double x = floor(rv_pathpl[i].x + 0.5), y = floor(rv_pathpl[i].y + 0.5);
        // Checked before the conversion to int. The limits are strict, so points on the matrix
        // border are refused.
        if (!(x > 0 && x < xmax && y > 0 && y < ymax))
            ri_fail(RS_TRACEOUT);
        px[i] = (int)x, py[i] = (int)y, pk[i] = rv_pathpl[i].kind;
    }
    // The matrix path knows no arcs: a middle point is replaced by the midpoint of its neighbours.
    for (int i = 1; i + 1 < n; i++)
        if (pk[i] != P_CORNER) {
            px[i] = (px[i - 1] + px[i + 1]) / 2;
            py[i] = (py[i - 1] + py[i + 1]) / 2;
        }
    // ra_snap needs half a cell as a whole number.
    if (rv_resol % 2 != 0)
        ri_interr(1001);
    rt_exist_path *e = ru_mc_alcptrlelem(rv_expath, 50);
    e->pts = static_cast<rt_grid_point *>(ru_mc_dim(sizeof(rt_grid_point) * (size_t)n));
    e->n = n;
    // Stores the net number as given, whereas fixed paths store the net class.
    e->net = net;
    e->layer = layer;
    for (int i = 0; i < n; i++) {
        int dx, dy, kind = P_CORNER;
        // End points near the middle of a cell move away from their neighbour, so snapping tends
        // to lengthen the path rather than shorten it.
        if (i == 0) {
            dx = ra_away(px[0], px[1]);
            dy = ra_away(py[0], py[1]);
        } else if (i == n - 1) {
            dx = ra_away(px[i], px[i - 1]);
            dy = ra_away(py[i], py[i - 1]);
        } else {
            int prevaxis = px[i] == px[i - 1] || py[i] == py[i - 1];
            int nextaxis = px[i] == px[i + 1] || py[i] == py[i + 1];
            // Passing from an axis-parallel piece to an oblique one, the point moves so that the
            // axis-parallel piece gets longer. The next case mirrors this, and kind 1 or 2 records
            // which side that piece is on.
            if (prevaxis && !nextaxis) {
                dx = ra_away(px[i], px[i - 1]);
                dy = ra_away(py[i], py[i - 1]);
                kind = 1;
            } else if (!prevaxis && nextaxis) {
                dx = ra_away(px[i], px[i + 1]);
                dy = ra_away(py[i], py[i + 1]);
                kind = 2;
            } else {
                dx = dy = -1;
            }
        }
        e->pts[i] = {ra_snap(px[i], dx), ra_snap(py[i], dy), kind};
    }
}

static void ra_conpath(int net, int id, int layer, double width, int fixed)
{
    checkrange(fixed, 0, 1);
    rk_pathlevel(fixed);
    if (net < -1 || id < -1)
        ri_fail(RS_RANGE);
    checkrange(layer, 0, rv_siglays - 1);
    double w = width * coordintf;
    // The negated comparison also refuses a width that is not a number. A tiny negative value
    // passes and is raised to 0.01 below, as is a width of zero.
    if (!(w >= -1e-20) || w >= (double)rv_xsize * rv_resol || w >= (double)rv_ysize * rv_resol)
        ri_fail(RS_RANGE);
    if (w < 0.01)
        w = 0.01;
    // A path of fewer than two points has no segment and is dropped without an error.
    if (rv_pathpn < 2) {
        rv_pathpn = 0;
        return;
    }
    if (fixed)
        ra_fixedpath(net, id, layer, w);
    else
        ra_existpath(net, layer);
}

static void ra_convia(int net, int id, double x, double y, int padid, int fixed)
{
    checkrange(fixed, 0, 1);
    rk_pathlevel(fixed);
    if (net < -1 || id < -1)
        ri_fail(RS_RANGE);
    int ps = rp_findpadstack(padid);
    if (ps < 0)
        ri_fail(RS_NOPAD);
    double px = x * coordintf + rv_plxoff, py = y * coordintf + rv_plyoff;
    double res = rv_resol;
    if (fixed) {
        // The via's cell is found by rounding down and the rest goes to genshape as an offset.
        // With resolution 20, x = 47 gives cell 2 and offset 7.
        double fi = floor(px / res), fj = floor(py / res);
        if (!(fi >= 0 && fj >= 0 && fi < rv_xsize && fj < rv_ysize))
            ri_fail(RS_VIAOUT);
        int i = (int)fi, j = (int)fj;
        int plc = genshape(ps, px - i * res, py - j * res, 0, -1, rv_minpindist, rv_stdpwidth, 1,
                           RS_VIAOUT);
        const rt_shape *s = rv_shape[rv_plcoff[plc]->shape];
        // The whole shape must lie in the matrix, not just the cell of its centre.
        if (i + s->mindx < 0 || j + s->mindy < 0 || i + s->maxdx >= rv_xsize ||
            j + s->maxdy >= rv_ysize)
            ri_fail(RS_VIAOUT);
        int nc = rn_getnetclass(net);
        int serial = rv_lec[nc]->serial++;
        int pin = ru_stpinvia(i, j, 0, nc, serial, PK_FVIA, plc, id, 0);
        rs_regobj(GO_PIN, pin, -1);
        return;
    }
    // An existing via without a net is ignored, but only after its padstack has been checked.
    if (net == -1)
        return;
    int vd = -1;
    // A via definition with the same padstack is preferred. Failing that, the first one that is
    // not partial is taken, and the vd < 0 condition skips that search after a match.
    for (int k = 0; k < rv_viadef.n && vd < 0; k++)
        if (rv_viadef[k]->padstack == ps)
            vd = k;
    for (int k = 0; k < rv_viadef.n && vd < 0; k++)
        if (!rv_viadef[k]->partial)
            vd = k;
    if (vd < 0)
        ri_fail(RS_NOSTDVIA);
    const rt_shape_place *sp = rv_plcoff[rv_viadef[vd]->shapeplc];
    // The offset of the definition's shape is taken off first, then the nearest grid point is
    // chosen. With no offset and resolution 20, x = 47 gives 2 and x = 52 gives 3.
    double fi = floor((px - sp->xoff) / res + 0.5), fj = floor((py - sp->yoff) / res + 0.5);
    if (!(fi >= 0 && fj >= 0 && fi < rv_xsize && fj < rv_ysize))
        ri_fail(RS_VIAOUT);
    int i = (int)fi, j = (int)fj;
    if (i < 0 || j < 0 || i >= rv_xsize || j >= rv_ysize)
        ri_fail(RS_VIAOUT);
    rt_exist_via *e = ru_mc_alcptrlelem(rv_exvia, 50);
    *e = {i, j, net, vd};
}

} // namespace router

using namespace router;

int r_plcjctcop(int layer, int net)
{
    return rk_frame([&] {
        ra_jctcop(layer, net);
        return 0;
    });
}

int r_plccopper(int layer, int net)
{
    return rk_frame([&] {
        ra_copperarea(layer, net);
        return 0;
    });
}

int r_plcfarea(int layer)
{
    return rk_frame([&] {
        ra_forbid(layer);
        return 0;
    });
}

int r_plcpowarea(int player, int net)
{
    return rk_frame([&] {
        ra_powarea(player, net);
        return 0;
    });
}

// Only the count is reset, so the point buffer stays allocated for the next path.
int r_clrpath(void)
{
    return rk_frame([] {
        rk_pathlevel(0);
        rv_pathpn = 0;
        return 0;
    });
}

// Points gather in rv_pathpl until r_conpath uses them or r_clrpath drops them, so they must be
// entered in path order.
int r_pathpoint(double x, double y, int kind)
{
    return rk_frame([&] {
        rk_pathlevel(0);
        checkrange(kind, 0, 2);
        rt_inpoint *p = ru_mc_alclistelem(rv_pathpl, rv_pathpn, rv_pathpcap, 50);
        // Scaled and shifted on entry, which is why ra_conpath converts only the width.
        p->x = x * coordintf + rv_plxoff;
        p->y = y * coordintf + rv_plyoff;
        p->kind = kind;
        return 0;
    });
}

int r_conpath(int net, int id, int layer, double width, int fixed)
{
    return rk_frame([&] {
        ra_conpath(net, id, layer, width, fixed);
        return 0;
    });
}

// Takes its position directly and leaves the collected path points alone.
int r_convia(int net, int id, double x, double y, int padstack, int fixed)
{
    return rk_frame([&] {
        ra_convia(net, id, x, y, padstack, fixed);
        return 0;
    });
}
