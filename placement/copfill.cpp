// Copper fill of one fill area: obstacle collection, bands, pieces, chaining
// and thermal spokes (see copfill.h).
#include "placement/copfill.h"

#include <cmath>
#include <cstring>

#include "base/memalloc.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layout/geometry/pathcalc.h"
#include "layout/geometry/polybuf.h"
#include "layout/geometry/polyext.h"
#include "placement/copfill_int.h"

// Fills an outline with copper around the obstacles on one layer. fillcop stores the outline
// slightly shrunk, then scans the figure list and stores every obstacle that meets it, grown by
// its clearance. The y values of all corners, arc extremes and crossings cut the plane into
// horizontal bands; each band yields pieces bounded by one left and one right edge. Pieces that
// join from band to band are chained into polygons, grown back and entered as copper, and a second
// scan adds the thermal spokes. The steps share one cfwork and depend on this order.
double cf_isodist, cf_minstruct, cf_spokewidth;
// A trace mode of 1 outlines straight path segments as octagons and arcs by pa_widearcpoly; other
// values leave both to pa_psegpoly. The thermal mode picks the polygons of the fill's own net that
// get spokes, see wantrelief; 0 also skips the spoke scan.
int cf_tracemode, cf_islandmode, cf_thermalmode, cf_maxspokes;
int cf_errstat;
void (*cf_msghook)(void *ctx, const char *msg);
void *cf_msgctx;
void (*cf_drawhook)(void *ctx, lay_figure_node *node, int erase);
void *cf_drawctx;

#define MM 37.795275590551185

// Sets the defaults, for example a minimum structure of 0.1 * MM, about 3.78 units. It also clears
// both hooks and their contexts, so a caller has to install its hooks after this call.
void cf_init(void)
{
    cf_isodist = 0.3 * MM;
    cf_minstruct = 0.1 * MM;
    cf_tracemode = 1;
    cf_islandmode = 1;
    cf_thermalmode = 1;
    cf_spokewidth = 0.3 * MM;
    cf_maxspokes = 4;
    cf_errstat = 0;
    cf_msghook = nullptr;
    cf_msgctx = nullptr;
    cf_drawhook = nullptr;
    cf_drawctx = nullptr;
    ch_spacing = 48.0;
    ch_width = 0.3 * MM;
    ch_mode = 0;
}

void cf_message(const char *msg)
{
    if (cf_msghook)
        cf_msghook(cf_msgctx, msg);
}

// ---- Work state -------------------------------------------------------------

namespace {

// A polygon of the work list, owning its points. A point of kind 0 is a corner; any other kind
// marks an arc centre standing between the arc's start and end corners. The flag inside is scratch
// state of the band sweep, and keep marks cuts made from polygons of type 2.
struct cfplist {
    lay_poly_point *pts;
    int n;
    short xl, xu, yl, yu;       // coarse-grid ranges
    double bxl, byl, bxu, byu;  // box
    unsigned char outl, keep, inside;
};

// A crossing of a band's middle line with an edge: poly indexes the polygon list and edge is the
// index of the edge's start corner.
struct cfcross {
    double x;
    int poly, edge;
};

// One side of a piece. For an arc, kind is its sense as chainpoly walks the side, upwards on the
// left and downwards on the right, which is not always its sense in the source polygon.
struct cfside {
    double xb, xt;              // x at bottom and at top
    float cx, cy;               // arc centre
    unsigned char kind;         // 0 straight
};

// A copper area between y0 and y1 within a single band. No edge crosses another inside a band, so
// one left and one right side describe it fully.
struct cfpiece {
    double y0, y1;
    cfside l, r;
    int band;
};

// State of one fill. Entry 0 of polyl is the outline and the obstacles follow; intpl holds the
// band boundaries in ascending order; pil holds the crossings of the current band in ascending x;
// psl holds the pieces by band and is null where a piece has been used up. ptyp is -1 until cfmac
// meets a macro of class 102 in the current figure node.
struct cfwork {
    cfplist *polyl;
    int polyn, polymax;
    double *intpl;
    int intpn, intpmax;
    cfcross *pil;
    int pin, pimax;
    cfpiece **psl;
    int psn, psmax;
    double filldist, cutdist;
    int layer, net, ptyp;
    double rxl, ryl, rxu, ryu;  // scan window
    int fail;                   // a callback failed (memory or geometry)
};

// Grows a list by step elements when full; 0, or -1 out of memory.
int growlist(void **list, int *max, int n, int step, size_t size)
{
    // There is room for one more entry. On failure *list and *max keep their values, so the work
    // state stays consistent for freework.
    if (n < *max)
        return 0;
    void *p = m_realloc(*list, (size_t)(*max + step) * size);
    if (!p)
        return -1;
    *list = p;
    *max += step;
    return 0;
}

// Releases everything the work state owns and empties it. Entries of psl that combseg has used up
// are null and are passed on as they are, so m_free has to accept null.
void freework(cfwork &w)
{
    for (int i = 0; i < w.polyn; i++)
        m_free(w.polyl[i].pts);
    m_free(w.polyl);
    m_free(w.intpl);
    m_free(w.pil);
    for (int i = 0; i < w.psn; i++)
        m_free(w.psl[i]);
    m_free(w.psl);
    w = cfwork{};
}

// Appends a polygon (taking over pts) with its box and coarse ranges.
int addpoly(cfwork &w, lay_poly_point *pts, int n, int outl, int keep)
{
    if (growlist((void **)&w.polyl, &w.polymax, w.polyn, 50, sizeof(cfplist))) {
        // Ownership of pts has passed to this function even when it fails, so callers must not
        // free the points after a -1.
        m_free(pts);
        return -1;
    }
    cfplist &p = w.polyl[w.polyn++];
    p = cfplist{};
    p.pts = pts;
    p.n = n;
    p.outl = (unsigned char)outl;
    p.keep = (unsigned char)keep;
    p_polyrange(pts, n);
    p.bxl = p_polyxmin;
    p.byl = p_polyymin;
    p.bxu = p_polyxmax;
    p.byu = p_polyymax;
    if (outl) {
        // The reversed range marks the outline as unbounded on the grid. buildintl and chkiv also
        // leave entry 0 out of their grid tests.
        p.xl = p.yl = 1;        // every cell
        p.xu = p.yu = 0;
    } else {
        l_convmgrid(p.bxl, p.bxu, &p.xl, &p.xu);
        l_convmgrid(p.byl, p.byu, &p.yl, &p.yu);
    }
    return 0;
}

// ---- Edges ------------------------------------------------------------------

// The edge starting at corner i: its end corner index, and the centre index
// (-1 for a straight edge).
inline int edgeend(const lay_poly_point *pts, int n, int i, int *centre)
{
    // Corner i must itself be of kind 0, so callers skip arc centres. With points 0 to 3 and a
    // centre at 1, the edge from 0 ends at 2 with centre 1, and the edge from 3 wraps round to 0.
    int j = (i + 1) % n;
    if (pts[j].kind != 0) {
        *centre = j;
        return (j + 1) % n;
    }
    *centre = -1;
    return j;
}

// Box of an edge; an arc counts with its whole circle.
void edgebox(const lay_poly_point *pts, int n, int i, double *xl, double *yl, double *xu,
             double *yu)
{
    int c;
    int e = edgeend(pts, n, i, &c);
    if (c >= 0) {
        // The whole circle is larger than the arc needs, which costs some extra crossing tests but
        // can never hide a crossing.
        double r = hypot(pts[i].x - pts[c].x, pts[i].y - pts[c].y);
        *xl = pts[c].x - r;
        *xu = pts[c].x + r;
        *yl = pts[c].y - r;
        *yu = pts[c].y + r;
        return;
    }
    *xl = fmin(pts[i].x, pts[e].x);
    *xu = fmax(pts[i].x, pts[e].x);
    *yl = fmin(pts[i].y, pts[e].y);
    *yu = fmax(pts[i].y, pts[e].y);
}

// ---- Obstacles --------------------------------------------------------------

// Cuts out one obstacle with clearance c (cfccutpoly).
int cutpoly(cfwork &w, const lay_poly_point *pts, int n, double c, int keep)
{
    if (n < 3 || p_polyrange(pts, n))
        return 0;
    // Obstacles outside the scan window are dropped before the costly expansion. The window
    // already includes the clearance margin that fillcop adds.
    if (p_polyxmax < w.rxl || p_polyxmin > w.rxu || p_polyymax < w.ryl || p_polyymin > w.ryu)
        return 0;
    // The box is copied because the p_poly* values are shared by all range calls, and the fallback
    // below needs it after the expansion.
    double bxl = p_polyxmin, byl = p_polyymin, bxu = p_polyxmax, byu = p_polyymax;
    // The growth includes the minimum structure, which chainpoly later gives back to the copper.
    // With filldist 10 and minimum structure 4, cutdist is 14.01; a net clearance of 15 gives
    // 14.01 + 5.01 = 19.02, and growing the copper by 4.01 leaves a gap of 15.01.
    double d = c <= w.filldist ? w.cutdist : w.cutdist + (c - w.filldist + 0.01);
    lay_poly_point *res = nullptr;
    int rn = 0;
    int r = pe_expredpoly(&res, &rn, pts, n, d, 0, PE_CHKFULL);
    // For this result the obstacle's bounding box, grown by the same distance, stands in for the
    // outline. Its corners run counter-clockwise, the sense that creaside relies on.
    if (r == -1) {
        res = static_cast<lay_poly_point *>(m_malloc(4 * sizeof(lay_poly_point)));
        if (!res)
            return -1;
        res[0] = {(float)(bxl - d), (float)(byl - d), 0};
        res[1] = {(float)(bxu + d), (float)(byl - d), 0};
        res[2] = {(float)(bxu + d), (float)(byu + d), 0};
        res[3] = {(float)(bxl - d), (float)(byu + d), 0};
        rn = 4;
    } else if (r != 0) {
        return -1;
    }
    if (rn <= 0) {
        m_free(res);
        return 0;
    }
    // Only obstacles that meet the stored outline enter the list, which keeps the pairwise
    // crossing search small. Entry 0 must exist by now, so storeoutl has to run before the scan.
    int x = p_crosspoly(w.polyl[0].pts, w.polyl[0].n, res, rn);
    if (x < 0) {
        m_free(res);
        return -1;
    }
    if (x == 0) {
        m_free(res);
        return 0;
    }
    return addpoly(w, res, rn, 0, keep);
}

// The clearance a net asks for: 0 without a net or when the net is not in the tree list. cutpoly
// never goes below the fill distance, so 0 means the default clearance.
double netdist(int net)
{
    if (net < 0)
        return 0.0;
    int t = l_gettreeidx(net);
    return t >= 0 ? ctreel[t]->mindist : 0.0;
}

// Tells whether the polygon being scanned is to be joined by spokes. Mode 1 takes every one, mode
// 2 those under a class 102 macro with a reference name, mode 3 those under one without. Modes 2
// and 3 take nothing while ptyp is still -1.
int wantrelief(cfwork &w)
{
    switch (cf_thermalmode) {
    case 1:
        return 1;
    case 2:
        return w.ptyp == 1;
    case 3:
        return w.ptyp == 0;
    default:
        return 0;
    }
}

// Besides the range test, this records the kind of class 102 macro for wantrelief. That is done
// before the test and stays in force until the next such macro or figure node.
int cfmac(void *ctx, lay_macro_header *mac, int, int, const char *refname, void *, int *)
{
    cfwork &w = *static_cast<cfwork *>(ctx);
    if (mac->ddbclass == 102)
        w.ptyp = refname && *refname ? 1 : 0;
    if (l_macinrange(mac->lx, mac->ly, mac->ux, mac->uy) == 0)
        return 0;
    return 2;
}

int cflchk(void *ctx, int layer)
{
    cfwork &w = *static_cast<cfwork *>(ctx);
    if (layer == w.layer || layer == LAY_LAYALL)
        return 1;
    // Inner-layer elements count only when the fill layer lies strictly between 0 and the top
    // layer; on either outer layer they are no obstacle.
    return layer == LAY_LAYINNER && w.layer > 0 && w.layer < cp.toplayer;
}

// Polygon types that are copper or keep copper away.
inline int obstacletype(int t)
{
    return t == 1 || t == 2 || t == 4 || t == 8 || t == 9;
}

// Cuts out a polygon found by the scan. Copper of the fill's own net is left in so that the fill
// joins it, except for type 1 polygons wanting relief: they are cut out like foreign copper and
// cfhtpoly later bridges the gap. Type 2 is cut out whatever its net and marked keep.
int cfpoly(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int, int, int net, int *)
{
    cfwork &w = *static_cast<cfwork *>(ctx);
    if (!obstacletype(rec->ptype))
        return 0;
    if (w.net >= 0 && net == w.net && rec->ptype != 2) {
        if (rec->ptype != 1 || !wantrelief(w))
            return 0;
    }
    if (cutpoly(w, pts, rec->npoints, netdist(net), rec->ptype == 2)) {
        // The flag is set in addition to the return value so that scanall sees the failure
        // whatever the scan hands back.
        w.fail = 1;
        return -1;
    }
    return 0;
}

// Eight-point outline of a straight segment (cfcoctlpoly); 0 points for a
// degenerate one.
int octlpoly(double x1, double y1, double x2, double y2, double width, lay_poly_point *out)
{
    static const double k = tan(M_PI / 8);
    double dx = x2 - x1, dy = y2 - y1, len;
    if (fabs(dy) <= 1e-20)
        len = fabs(dx);
    else if (fabs(dx) <= 1e-20)
        len = fabs(dy);
    else if (fabs(fabs(dx) - fabs(dy)) <= 1e-20)
        len = 1.414 * fabs(dx);
    else
        len = sqrt(dx * dx + dy * dy);
    if (len <= 1e-20)
        return 0;
    // The vector (ux, uy) is half the width along the segment, and k = tan(22.5 degrees) makes the
    // ends halves of a regular octagon. A segment from (0, 0) to (10, 0) of width 2 gives corners
    // such as (-0.414, -1), (10.414, -1) and (11, -0.414), so it reaches half a width past both
    // end points.
    double ux = dx / len * width / 2, uy = dy / len * width / 2;
    double c[8][2] = {{x1 - k * ux + uy, y1 - k * uy - ux}, {x2 + k * ux + uy, y2 + k * uy - ux},
                      {x2 + ux + k * uy, y2 + uy - k * ux}, {x2 + ux - k * uy, y2 + uy + k * ux},
                      {x2 + k * ux - uy, y2 + k * uy + ux}, {x1 - k * ux - uy, y1 - k * uy + ux},
                      {x1 - ux - k * uy, y1 - uy + k * ux}, {x1 - ux + k * uy, y1 - uy - k * ux}};
    for (int i = 0; i < 8; i++)
        out[i] = {(float)c[i][0], (float)c[i][1], 0};
    return 8;
}

// Cuts out a path segment by segment, each as a closed outline of its own; the overlaps at the
// joints do no harm because the sweep counts how many obstacles cover a place. Paths of the fill's
// own net are left joined to the copper.
int cfpath(void *ctx, lay_path_rec *rec, lay_poly_point *pts, int, int, int *)
{
    cfwork &w = *static_cast<cfwork *>(ctx);
    if (w.net >= 0 && rec->net == w.net)
        return 0;
    double c = netdist(rec->net);
    int n = rec->npoints;
    for (int i = 0; i + 1 < n; i++) {
        // An arc centre starts no segment; the arc was handled from its start corner.
        if (pts[i].kind != 0)
            continue;
        lay_poly_point oct[8];
        lay_poly_point *o = nullptr;
        int on = 0;
        if (cf_tracemode == 1 && pts[i + 1].kind == 0) {
            on = octlpoly(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, rec->width, oct);
            o = oct;
        } else if (cf_tracemode == 1) {
            // A path is open, so an arc needs its end corner at i + 2 and does not wrap round to
            // the first point.
            if (i + 2 >= n)
                continue;
            pa_widearcpoly(pts[i].x, pts[i].y, pts[i + 2].x, pts[i + 2].y, pts[i + 1].x,
                           pts[i + 1].y, pts[i + 1].kind == 2, rec->width, &o, &on);
        } else {
            pa_psegpoly(pts, n, i, rec->width, &o, &on);
        }
        if (on < 3)
            continue;
        // the outline lives in a static buffer that the expansion may reuse
        lay_poly_point cpy[16];
        if (on > 16)
            continue;
        memcpy(cpy, o, (size_t)on * sizeof *cpy);
        if (cutpoly(w, cpy, on, c, 0)) {
            w.fail = 1;
            return -1;
        }
    }
    return 0;
}

// Text is cut out as its upright bounding box, whatever its angle. It has no net clearance of its
// own, so 0 leaves it the fill distance.
int cftext(void *ctx, lay_text_rec *, double x, double y, double angle, int mirror, int, double size,
           const char *text, int)
{
    cfwork &w = *static_cast<cfwork *>(ctx);
    double lx, ly, ux, uy;
    if (l_gettextbound(x, y, angle, mirror, size, text, &lx, &ly, &ux, &uy)) {
        w.fail = 1;
        return -1;
    }
    lay_poly_point r[4] = {{(float)lx, (float)ly, 0}, {(float)ux, (float)ly, 0},
                           {(float)ux, (float)uy, 0}, {(float)lx, (float)uy, 0}};
    if (cutpoly(w, r, 4, 0.0, 0)) {
        w.fail = 1;
        return -1;
    }
    return 0;
}

// Outline entry (cfcstoreoutl).
int storeoutl(cfwork &w, const lay_poly_point *outl, int outn)
{
    lay_poly_point *res = nullptr;
    int rn = 0;
    // The shrink matches the growth in chainpoly, so the finished copper ends at the given outline
    // while places too narrow to survive the shrink drop out.
    int r = pe_expredpoly(&res, &rn, outl, outn, -(cf_minstruct + 0.01), 0, PE_CHKFULL);
    if (r == -2 || r < -2 || r > 0)
        return -1;
    // Nothing was left after shrinking or the reduction gave no polygon: a copy of the outline is
    // used unshrunk and the message hook is told.
    if (r == -1 || rn <= 0) {
        m_free(res);
        res = static_cast<lay_poly_point *>(m_malloc((size_t)outn * sizeof *res));
        if (!res)
            return -1;
        memcpy(res, outl, (size_t)outn * sizeof *res);
        rn = outn;
        cf_message(CF_WARNMSG);
    }
    return addpoly(w, res, rn, 1, 0);
}

// ---- Band boundaries --------------------------------------------------------

int addbound(cfwork &w, double y)
{
    int lo = 0, hi = w.intpn;
    while (lo < hi) {
        int m = (lo + hi) / 2;
        if (w.intpl[m] < y)
            lo = m + 1;
        else
            hi = m;
    }
    // Boundaries within 0.01 of each other become one, so that no sliver bands arise. With 10 and
    // 20 stored, 10.005 is dropped and 10.02 is inserted between them.
    if ((lo < w.intpn && w.intpl[lo] - y <= 0.01) || (lo > 0 && y - w.intpl[lo - 1] <= 0.01))
        return 0;
    if (growlist((void **)&w.intpl, &w.intpmax, w.intpn, 100, sizeof(double)))
        return -1;
    memmove(w.intpl + lo + 1, w.intpl + lo, (size_t)(w.intpn - lo) * sizeof(double));
    w.intpl[lo] = y;
    w.intpn++;
    return 0;
}

// Crossing points of two edges (0..2, in p_crp*).
int crossedges(const lay_poly_point *a, int an, int i, const lay_poly_point *b, int bn, int k)
{
    int ca, cb;
    int ea = edgeend(a, an, i, &ca), eb = edgeend(b, bn, k, &cb);
    return p_credges(a, i, ea, ca, b, k, eb, cb);
}

// Adds the y of every edge crossing of two list polygons (cfccrosspoly).
int crosspair(cfwork &w, const cfplist *p, const cfplist *q)
{
    // The polygon with more points takes the outer loop, where the box test can discard an edge
    // before it is compared with each edge of the other.
    if (p->n < q->n) {
        const cfplist *t = p;
        p = q;
        q = t;
    }
    for (int i = 0; i < p->n; i++) {
        if (p->pts[i].kind != 0)
            continue;
        double xl, yl, xu, yu;
        edgebox(p->pts, p->n, i, &xl, &yl, &xu, &yu);
        if (xu < q->bxl || xl > q->bxu || yu < q->byl || yl > q->byu)
            continue;
        for (int k = 0; k < q->n; k++) {
            if (q->pts[k].kind != 0)
                continue;
            int c = crossedges(p->pts, p->n, i, q->pts, q->n, k);
            if (c >= 1 && addbound(w, p_crp1y))
                return -1;
            if (c >= 2 && addbound(w, p_crp2y))
                return -1;
        }
    }
    return 0;
}

// Collects the band boundaries so that inside a band no edge starts, ends, turns back in x or
// crosses another. An arc adds its centre height and its top and bottom: with centre y 50 and
// radius 10 these are 50, 60 and 40. Extremes outside the arc's sweep merely add a needless
// boundary.
int buildintl(cfwork &w)
{
    for (int i = 0; i < w.polyn; i++) {
        const cfplist &p = w.polyl[i];
        for (int k = 0; k < p.n; k++) {
            if (p.pts[k].kind == 0) {
                if (addbound(w, p.pts[k].y))
                    return -1;
                continue;
            }
            // The point before an arc centre is the arc's start corner and gives the radius.
            int s = (k + p.n - 1) % p.n;
            double r = hypot(p.pts[s].x - p.pts[k].x, p.pts[s].y - p.pts[k].y);
            if (addbound(w, p.pts[k].y) || addbound(w, p.pts[k].y + r) || addbound(w, p.pts[k].y - r))
                return -1;
        }
    }
    for (int i = 0; i < w.polyn; i++)
        for (int k = i + 1; k < w.polyn; k++) {
            const cfplist &p = w.polyl[i], &q = w.polyl[k];
            // Obstacle pairs whose grid ranges do not meet cannot cross. The outline is compared
            // with every obstacle.
            if (i != 0 && (!l_compmgrid(p.xl, p.xu, q.xl, q.xu) ||
                           !l_compmgrid(p.yl, p.yu, q.yl, q.yu)))
                continue;
            if (crosspair(w, &p, &q))
                return -1;
        }
    return 0;
}

// ---- Bands ------------------------------------------------------------------

int addcross(cfwork &w, double x, int poly, int edge)
{
    int lo = 0, hi = w.pin;
    while (lo < hi) {
        int m = (lo + hi) / 2;
        if (w.pil[m].x < x)
            lo = m + 1;
        else
            hi = m;
    }
    // A second crossing of the same polygon within 0.01 is dropped: where two edges meet at a
    // corner, both report it, and counting it twice would switch inside back at once. Crossings of
    // different polygons at the same place are all kept.
    for (int j = lo; j < w.pin && w.pil[j].x - x <= 0.01; j++)
        if (w.pil[j].poly == poly)
            return 0;
    for (int j = lo - 1; j >= 0 && x - w.pil[j].x <= 0.01; j--)
        if (w.pil[j].poly == poly)
            return 0;
    if (growlist((void **)&w.pil, &w.pimax, w.pin, 100, sizeof(cfcross)))
        return -1;
    memmove(w.pil + lo + 1, w.pil + lo, (size_t)(w.pin - lo) * sizeof(cfcross));
    w.pil[lo] = {x, poly, edge};
    w.pin++;
    return 0;
}

// Crossings of every edge of list polygon pi with y = ym.
int hcrosspoly(cfwork &w, int pi, double ym)
{
    const cfplist &p = w.polyl[pi];
    for (int i = 0; i < p.n; i++) {
        if (p.pts[i].kind != 0)
            continue;
        int c;
        int e = edgeend(p.pts, p.n, i, &c);
        if (c < 0) {
            double x1 = p.pts[i].x, y1 = p.pts[i].y, x2 = p.pts[e].x, y2 = p.pts[e].y;
            double dy = y2 - y1;
            // A horizontal edge has no single crossing; its ends are already band boundaries.
            if (fabs(dy) <= 1e-20 || ym < fmin(y1, y2) || ym > fmax(y1, y2))
                continue;
            if (addcross(w, x1 + (ym - y1) * (x2 - x1) / dy, pi, i))
                return -1;
            continue;
        }
        double cx = p.pts[c].x, cy = p.pts[c].y;
        double sx = p.pts[i].x - cx, sy = p.pts[i].y - cy;
        double ex = p.pts[e].x - cx, ey = p.pts[e].y - cy;
        double r = hypot(sx, sy);
        double h = r * r - (ym - cy) * (ym - cy);
        if (h < 0)
            continue;
        double q = sqrt(h);
        double a0 = atan2(sy, sx), a1 = atan2(ey, ex);
        int cw = p.pts[c].kind == 2;
        // sweep from start to end in the arc's sense
        double sweep = cw ? a0 - a1 : a1 - a0;
        // The sweep ends up in the range above 0 up to a full turn, so an arc whose start and end
        // coincide counts as a whole circle.
        while (sweep <= 0)
            sweep += 2 * M_PI;
        // The line meets the circle left and right of the centre, and a point counts only if it
        // lies within the sweep. For a counter-clockwise arc from 0 to 90 degrees, the point at 45
        // degrees has t = 45 and counts; its mirror at 135 does not.
        for (int s = -1; s <= 1; s += 2) {
            double x = cx + s * q;
            double a = atan2(ym - cy, x - cx);
            double t = cw ? a0 - a : a - a0;
            while (t < 0)
                t += 2 * M_PI;
            while (t >= 2 * M_PI)
                t -= 2 * M_PI;
            if (t <= sweep && addcross(w, x, pi, i))
                return -1;
            // The line only touches the circle, so both signs give the same point.
            if (q == 0)
                break;
        }
    }
    return 0;
}

// One side of a piece from a crossing (cfccreapip): 0, or 1 when the edge
// does not reach y0 or y1.
int creaside(cfwork &w, const cfcross &c, double y0, double y1, cfside *s)
{
    const cfplist &p = w.polyl[c.poly];
    int ci;
    int e = edgeend(p.pts, p.n, c.edge, &ci);
    const lay_poly_point &a = p.pts[c.edge], &b = p.pts[e];
    if (ci < 0) {
        double lo = fmin(a.y, b.y) - 0.01, hi = fmax(a.y, b.y) + 0.01;
        // The edge has to span the whole band, with 0.01 of slack because nearby boundaries were
        // merged.
        if (y0 < lo || y0 > hi || y1 < lo || y1 > hi)
            return 1;
        double dy = (double)b.y - a.y;
        // The side is taken at the band's limits, not at the middle line. An edge from (0, 0) to
        // (10, 20) in a band from 5 to 10 gives xb = 2.5 and xt = 5.
        s->xb = a.x + (y0 - a.y) * ((double)b.x - a.x) / dy;
        s->xt = a.x + (y1 - a.y) * ((double)b.x - a.x) / dy;
        s->kind = 0;
        s->cx = s->cy = 0;
        return 0;
    }
    const lay_poly_point &m = p.pts[ci];
    double r = hypot((double)a.x - m.x, (double)a.y - m.y);
    double xs[2];
    double ys[2] = {y0, y1};
    for (int k = 0; k < 2; k++) {
        double d = ys[k] - m.y;
        if (fabs(d) > r + 0.01)
            return 1;
        double q = sqrt(fmax(0.0, r * r - d * d));
        double x1 = m.x - q, x2 = m.x + q;
        // Of the two points of the circle at this height, the one nearer the crossing lies on the
        // same half as the edge found.
        xs[k] = fabs(x1 - c.x) <= fabs(x2 - c.x) ? x1 : x2;
    }
    s->xb = xs[0];
    s->xt = xs[1];
    s->cx = m.x;
    s->cy = m.y;
    s->kind = m.kind;
    if (p.outl)
        s->kind = (unsigned char)(3 - s->kind);
    return 0;
}

int addpiece(cfwork &w, const cfpiece &pc)
{
    if (growlist((void **)&w.psl, &w.psmax, w.psn, 100, sizeof(cfpiece *)))
        return -1;
    cfpiece *n = static_cast<cfpiece *>(m_malloc(sizeof(cfpiece)));
    if (!n)
        return -1;
    *n = pc;
    w.psl[w.psn++] = n;
    return 0;
}

// Sweeps each band from left to right along its middle line and makes a piece wherever the line is
// inside the outline and outside all obstacles. Pieces are appended band by band, an order
// buildchain depends on.
int chkiv(cfwork &w)
{
    for (int b = 0; b + 1 < w.intpn; b++) {
        double y0 = w.intpl[b], y1 = w.intpl[b + 1], ym = (y0 + y1) / 2;
        short cl, ch;
        l_convmgrid(ym - 0.01, ym + 0.01, &cl, &ch);
        w.pin = 0;
        for (int i = 0; i < w.polyn; i++) {
            cfplist &p = w.polyl[i];
            // Cleared before the height test, so that no polygon carries its state over from the
            // band below.
            p.inside = 0;
            if (!p.outl && (ym < p.byl || ym > p.byu || !l_compmgrid(p.yl, p.yu, cl, ch)))
                continue;
            if (hcrosspoly(w, i, ym))
                return -1;
        }
        int nout = 0, nobs = 0;
        int left = -1;
        for (int k = 0; k < w.pin; k++) {
            cfplist &p = w.polyl[w.pil[k].poly];
            // Obstacles are counted, not just flagged, because they may overlap. With the outline
            // crossed at 0 and 100 and obstacles at 40 to 60 and 50 to 70, copper runs from 0 to
            // 40 and resumes only at 70, where the count is back to 0.
            int was = nout > 0 && nobs == 0;
            p.inside ^= 1;
            int d = p.inside ? 1 : -1;
            if (p.outl)
                nout += d;
            else
                nobs += d;
            int now = nout > 0 && nobs == 0;
            if (!was && now) {
                left = k;
            } else if (was && !now && left >= 0) {
                cfpiece pc{};
                pc.y0 = y0;
                pc.y1 = y1;
                pc.band = b;
                // A side that does not span the band just drops the piece; only a failed addpiece
                // ends the fill.
                if (!creaside(w, w.pil[left], y0, y1, &pc.l) && !creaside(w, w.pil[k], y0, y1, &pc.r) &&
                    addpiece(w, pc))
                    return -1;
                left = -1;
            }
        }
    }
    return 0;
}

// ---- Chaining ---------------------------------------------------------------

// Enters a copper polygon (taking over pts) in the pool and the figure list
// and draws it (creapoly). 0 or -1.
int creapoly(cfwork &w, lay_poly_point *pts, int n)
{
    lay_poly_rec *r =
        static_cast<lay_poly_rec *>(l_dimdatablk(n, sizeof(lay_poly_rec), sizeof(lay_poly_point)));
    if (!r) {
        m_free(pts);
        return -1;
    }
    r->layer = w.layer;
    r->net = w.net;
    // Copper with a net is stored as type 4 and netless copper as type 1. The spoke scan looks for
    // type 1 of the net, so it passes over the polygons entered here.
    r->ptype = w.net >= 0 ? 4 : 1;
    r->mirvis = 0;
    r->npoints = n;
    memcpy(r->points, pts, (size_t)n * sizeof *pts);
    m_free(pts);
    return cf_enterpoly(r);
}

// Builds the chain from piece i (at most limit pieces, 0 no limit) into
// chain[]; its length.
int buildchain(cfwork &w, int i, int limit, int *chain)
{
    int n = 0;
    chain[n++] = i;
    int cur = i;
    while (!limit || n < limit) {
        const cfpiece *c = w.psl[cur];
        int next = -1;
        for (int j = cur + 1; j < w.psn; j++) {
            const cfpiece *q = w.psl[j];
            if (!q)
                continue;
            // Pieces are stored in ascending bands, so none further on can join this one.
            if (q->band > c->band + 1)
                break;
            // The next piece must continue both sides within 0.01. Where the copper splits round
            // an obstacle or widens suddenly, the chain ends and another one starts.
            if (q->band == c->band + 1 && fabs(q->l.xb - c->l.xt) <= 0.01 &&
                fabs(q->r.xb - c->r.xt) <= 0.01) {
                next = j;
                break;
            }
        }
        if (next < 0)
            break;
        chain[n++] = next;
        cur = next;
    }
    return n;
}

// Closes, reduces and grows the chain's polygon: 0 stored, 1 degenerate, -1
// failure.
int chainpoly(cfwork &w, const int *chain, int n)
{
    p_clearpoly();
    int r = 0;
    // Walks the left sides upwards, then the right sides downwards. Each piece adds its starting
    // corner and, for an arc, the centre; the next piece's corner closes its side, so only the
    // last one on each side needs an extra corner. A single straight piece gives four corners.
    for (int k = 0; k < n && !r; k++) {
        const cfpiece *c = w.psl[chain[k]];
        r = p_storepoly(c->l.xb, c->y0, 0);
        if (!r && c->l.kind)
            r = p_storepoly(c->l.cx, c->l.cy, c->l.kind);
    }
    const cfpiece *last = w.psl[chain[n - 1]];
    if (!r)
        r = p_storepoly(last->l.xt, last->y1, 0);
    for (int k = n - 1; k >= 0 && !r; k--) {
        const cfpiece *c = w.psl[chain[k]];
        r = p_storepoly(c->r.xt, c->y1, 0);
        if (!r && c->r.kind)
            r = p_storepoly(c->r.cx, c->r.cy, c->r.kind);
    }
    if (!r)
        r = p_storepoly(w.psl[chain[0]]->r.xb, w.psl[chain[0]]->y0, 0);
    if (r == -2) {
        p_clearpoly();
        return -1;
    }
    if (!r)
        r = p_termredpoly(CF_REDTOL);
    if (r == -1) {
        p_clearpoly();
        return 1;
    }
    if (r) {
        p_clearpoly();
        return -1;
    }
    lay_poly_point *pts = p_polyl;
    int pn = p_polyn;
    // The point buffer is taken out of the polygon module and its counters are reset, so that the
    // next p_storepoly starts a new one and the points freed below are not used again.
    p_polyl = nullptr;
    p_polyn = 0;
    maxpoly = 0;
    lay_poly_point *res = nullptr;
    int rn = 0;
    // Gives back the margin by which the outline was shrunk and the obstacles were over-grown.
    r = pe_expredpoly(&res, &rn, pts, pn, cf_minstruct + 0.01, 1, PE_CHKQUICK);
    m_free(pts);
    if (r == -1)
        return 1;
    if (r)
        return -1;
    if (rn < 3) {
        m_free(res);
        return 1;
    }
    return creapoly(w, res, rn) ? -1 : 0;
}

// Turns all pieces into copper polygons. When a chain gives a degenerate polygon, it is tried
// again one piece shorter: a chain of 3 is tried with 3, 2 and 1 pieces, then its first piece is
// dropped. Pieces cut off the end have higher indices and get their own turn later.
int combseg(cfwork &w)
{
    // A chain has at most one piece per band, and there are fewer bands than boundaries, so this
    // length is enough.
    int *chain = static_cast<int *>(m_malloc((size_t)(w.intpn + 1) * sizeof(int)));
    if (!chain)
        return -1;
    int limit = 0;
    for (int i = 0; i < w.psn; i++) {
        while (w.psl[i]) {
            int n = buildchain(w, i, limit, chain);
            int r = chainpoly(w, chain, n);
            if (r < 0) {
                m_free(chain);
                return -1;
            }
            if (r == 0) {
                for (int k = 0; k < n; k++) {
                    m_free(w.psl[chain[k]]);
                    w.psl[chain[k]] = nullptr;
                }
                limit = 0;
                break;
            }
            if (!limit)
                limit = n;
            limit--;
            if (limit <= 0) {
                m_free(w.psl[i]);
                w.psl[i] = nullptr;
                limit = 0;
            }
        }
    }
    m_free(chain);
    return 0;
}

// ---- Thermal spokes ---------------------------------------------------------

// The spoke point test (cfchtcheck).
int htcheck(cfwork &w, double x, double y, int keeponly)
{
    pdist_table t;
    if (!p_tabdinit(&t, w.polyl[0].pts, w.polyl[0].n)) {
        double d = p_tabdist(&t, x, y);
        p_tabdterm(&t);
        // Distances are negative inside a polygon, so this rejects points outside the outline.
        if (d >= CF_REDTOL)
            return 0;
    } else {
        p_tabdterm(&t);
    }
    short gx, gy, dummy;
    l_convmgrid(x, x, &gx, &dummy);
    l_convmgrid(y, y, &gy, &dummy);
    for (int i = 1; i < w.polyn; i++) {
        const cfplist &p = w.polyl[i];
        if (keeponly && !p.keep)
            continue;
        if (!l_compmgrid(p.xl, p.xu, gx, gx) || !l_compmgrid(p.yl, p.yu, gy, gy))
            continue;
        if (p_tabdinit(&t, p.pts, p.n)) {
            p_tabdterm(&t);
            continue;
        }
        double d = p_tabdist(&t, x, y);
        p_tabdterm(&t);
        // The stored obstacles include the minimum structure that the copper later grew by. A
        // point may therefore lie that deep inside one and still be on copper; only a deeper point
        // is rejected.
        if (d < -cf_minstruct - CF_REDTOL)
            return 0;
    }
    return 1;
}

int junctrect(cfwork &w, double xl, double yl, double xu, double yu)
{
    lay_poly_point *r = static_cast<lay_poly_point *>(m_malloc(4 * sizeof(lay_poly_point)));
    if (!r)
        return -1;
    r[0] = {(float)xl, (float)yl, 0};
    r[1] = {(float)xu, (float)yl, 0};
    r[2] = {(float)xu, (float)yu, 0};
    r[3] = {(float)xl, (float)yu, 0};
    return creapoly(w, r, 4);
}

// Lays up to cf_maxspokes bars from the centre of a pad's box across the gap, trying left, right,
// low y and high y in turn. With spoke width 10 and distance 11, h is 5 and d is 16: for a box
// from 0 to 40 the left bar covers x -16 to 20 and y 15 to 25.
int heattrap(cfwork &w, double xl, double yl, double xu, double yu)
{
    double h = cf_spokewidth / 2, d = h + cf_isodist;
    double cx = (xl + xu) / 2, cy = (yl + yu) / 2;
    // Only the type 2 cuts are tested here, as the pad's own cut covers its centre.
    if (!htcheck(w, cx, cy, 1))
        return 0;
    int made = 0;
    struct spoke {
        double ex, ey;          // end
        int horiz;
        double rxl, ryl, rxu, ryu;
    } s[4] = {{xl - d, cy, 1, xl - d, cy - h, cx, cy + h},
              {xu + d, cy, 1, cx, cy - h, xu + d, cy + h},
              {cx, yl - d, 0, cx - h, yl - d, cx + h, cy},
              {cx, yu + d, 0, cx - h, cy, cx + h, yu + d}};
    for (int i = 0; i < 4 && made < cf_maxspokes; i++) {
        const spoke &p = s[i];
        int ok = htcheck(w, p.ex, p.ey, 0);
        // Besides the bar's end, two points d to either side of it must also be on copper, so that
        // a bar does not end in a narrow strip.
        if (ok && p.horiz)
            ok = htcheck(w, p.ex, cy + d, 0) && htcheck(w, p.ex, cy - d, 0);
        else if (ok)
            ok = htcheck(w, cx + d, p.ey, 0) && htcheck(w, cx - d, p.ey, 0);
        if (!ok)
            continue;
        if (junctrect(w, p.rxl, p.ryl, p.rxu, p.ryu))
            return -1;
        made++;
    }
    return 0;
}

// Second-scan callback: gives spokes to the polygons that cfpoly cut out for relief, provided they
// meet the stored outline. Both use the same net, type and wantrelief tests and have to be changed
// together.
int cfhtpoly(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int, int, int net, int *)
{
    cfwork &w = *static_cast<cfwork *>(ctx);
    if (w.net < 0 || net != w.net || rec->ptype != 1 || !wantrelief(w) || rec->npoints < 3)
        return 0;
    int x = p_crosspoly(w.polyl[0].pts, w.polyl[0].n, pts, rec->npoints);
    if (x < 0) {
        w.fail = 1;
        return -1;
    }
    if (!x)
        return 0;
    p_polyrange(pts, rec->npoints);
    if (heattrap(w, p_polyxmin, p_polyymin, p_polyxmax, p_polyymax)) {
        w.fail = 1;
        return -1;
    }
    return 0;
}

typedef int (*cfpolycb)(void *, lay_poly_rec *, lay_poly_point *, int, int, int, int *);
typedef int (*cfpathcb)(void *, lay_path_rec *, lay_poly_point *, int, int, int *);
typedef int (*cftextcb)(void *, lay_text_rec *, double, double, double, int, int, double,
                        const char *, int);

// Scans every figure node with the fill's callbacks, the work state as their
// context, in the fill's window; the window of a scan that runs around the
// fill is given back.
int scanall(cfwork &w, cfpolycb pcb, cfpathcb pathcb, cftextcb tcb)
{
    lay_scancbs cbs{};
    cbs.ctx = &w;
    cbs.mac = cfmac;
    cbs.poly = pcb;
    cbs.path = pathcb;
    cbs.text = tcb;
    cbs.layfilter = cflchk;
    const double outer[4] = {scanrlx, scanrly, scanrux, scanruy};
    scanrlx = w.rxl;
    scanrly = w.ryl;
    scanrux = w.rxu;
    scanruy = w.ryu;
    int r = 0;
    for (lay_figure_node *f = figlist; f && r == 0; f = f->next) {
        // Forgets the macro kind of the previous figure node, so that wantrelief does not judge
        // this one by it.
        w.ptyp = -1;
        if (li_scanflistc(f, 0, 0, 0, 0, 1, &cbs) || w.fail)
            r = -1;
    }
    scanrlx = outer[0];
    scanrly = outer[1];
    scanrux = outer[2];
    scanruy = outer[3];
    return r;
}

} // namespace

// Runs the whole fill and returns 0, or -1 with cf_errstat set to CF_EMEM, which here also covers
// geometry failures and an unusable outline. A negative net means copper without a net: nothing is
// then spared as the fill's own and no spokes are made.
int fillcop(const lay_poly_point *outl, int outn, double filldist, int layer, int net)
{
    cfwork w{};
    cf_errstat = 0;
    w.filldist = filldist;
    w.cutdist = filldist + cf_minstruct + 0.01;
    w.layer = layer;
    w.net = net < 0 ? -1 : net;
    if (outn < 3 || p_polyrange(outl, outn)) {
        cf_errstat = CF_EMEM;
        return -1;
    }
    // The window reaches out by the larger of the fill distance and maxctreerdist, so that
    // obstacles outside the outline whose clearance extends into it are found as well.
    double g = fmax(filldist, maxctreerdist);
    w.rxl = p_polyxmin - g;
    w.ryl = p_polyymin - g;
    w.rxu = p_polyxmax + g;
    w.ryu = p_polyymax + g;
    int r = storeoutl(w, outl, outn);
    // This scan must be finished before combseg enters copper, or the fill would meet its own
    // polygons as obstacles.
    if (!r)
        r = scanall(w, cfpoly, cfpath, cftext);
    if (!r)
        r = buildintl(w);
    if (!r)
        r = chkiv(w);
    if (!r)
        r = combseg(w);
    if (!r && cf_thermalmode != 0)
        r = scanall(w, cfhtpoly, nullptr, nullptr);
    freework(w);
    if (r) {
        cf_errstat = CF_EMEM;
        return -1;
    }
    return 0;
}
