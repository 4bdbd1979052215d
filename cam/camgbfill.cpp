// Gerber pad flashes, drill apertures and area fill (see camgbfill.h).
#include "cam/camgbfill.h"

#include <math.h>
#include <string.h>

#include "base/memalloc.h"
#include "cam/camaper.h"
#include "cam/camgerber.h"
#include "cam/campen.h"
#include "cam/camplot.h"
#include "cam/camset.h"
#include "layout/layscan.h"

namespace {

// Matches pads and drill holes to apertures and outputs them as flashes, short pen paths or filled
// areas. assgbmasks prepares a plot: it selects the aperture table, builds the lookup table and
// stores one block per pool slot. During the traversal gbchkfpoly and gbchkfdrill tell from the
// block of the current slot whether a fast form exists, and gbfastpoly and gbfastdrill output it.
// Other areas go through gbpoly, which draws an outline or fills with one pen, with rings of
// several pens or as an area outline. The blocks are valid only as long as the pool slots and the
// aperture table stay as they were at the assignment.
struct CamBlock {
    int type;                   // 0 none, 64 pad aperture, 65 drill aperture
    poly_aperture_block poly;
    drill_aperture_block drill;
};

CamBlock *camblkl;
int camblkn;

int movecb(void *, double x, double y) { return gbfpoint(x, y); }
int drawcb(void *, double x, double y) { return gbnpoint(x, y); }
int arccb(void *, double sx, double sy, double ex, double ey, double cx, double cy, int cw)
{
    return gbarc(sx, sy, ex, ey, cx, cy, cw);
}

// The arc callback is set only if the caller allows arcs and gbarcmode is 1; otherwise the pen has
// just move and draw.
cam_pen gbpen(int arcs)
{
    return cam_pen{movecb, drawcb, arcs && gbarcmode == 1 ? arccb : nullptr, nullptr, 0};
}

// An area narrower than the pen: one overdraw error, the element marked.
void overdraw(const cam_pen &p)
{
    if (p.toosmall) {
        pltfillerrcnt++;
        plterrflag = 1;
    }
}

// The type has to match because only the member it names was filled in. With no blocks camblkn is
// 0, so every index is refused.
const CamBlock *curblock(int type)
{
    int idx = l_getscpoolidx();
    if (idx < 0 || idx >= camblkn || camblkl[idx].type != type)
        return nullptr;
    return &camblkl[idx];
}

} // namespace

// ---- Matching ---------------------------------------------------------------

int assgbpoly(const lay_poly_rec *rec, poly_aperture_block *out)
{
    // Both accepted forms have four points: a rectangle of four corners, or a circle of two
    // corners with an arc centre after each.
    if (rec->npoints != 4)
        return 0;
    const lay_poly_point *p = rec->points;
    const double a = pltaccuracy;
    int arcs = 0;
    for (int i = 0; i < 4; i++)
        arcs += p[i].kind != 0;
    bool circle = arcs > 0;
    double cx, cy, f, h;
    double lx = 1e300, ly = 1e300, ux = -1e300, uy = -1e300;
    for (int i = 0; i < 4; i++)
        if (p[i].kind == 0) {
            lx = fmin(lx, p[i].x);
            ux = fmax(ux, p[i].x);
            ly = fmin(ly, p[i].y);
            uy = fmax(uy, p[i].y);
        }
    if (circle) {
        if (arcs != 2)
            return 0;
        // Opposite points are compared, so the two arc points must share kind and place. As
        // exactly two of the four are arcs, this also forces corners and centres to alternate.
        for (int i = 0; i < 4; i++)
            if (p[i].kind) {
                const lay_poly_point &o = p[(i + 2) % 4];
                if (o.kind != p[i].kind || fabs(o.x - p[i].x) > a || fabs(o.y - p[i].y) > a)
                    return 0;
            }
        // The corners are points 0 and 2 or points 1 and 3. They are the ends of a diameter, so
        // their midpoint is the centre.
        int c1 = p[0].kind ? 0 : 1;
        cx = (p[c1].x + p[c1 + 2].x) / 2.0;
        cy = (p[c1].y + p[c1 + 2].y) / 2.0;
        // The box of all four points: its corners lie one radius from the
        // centre when the two corners face each other.
        lx = ly = 1e300;
        ux = uy = -1e300;
        for (int i = 0; i < 4; i++) {
            lx = fmin(lx, p[i].x);
            ux = fmax(ux, p[i].x);
            ly = fmin(ly, p[i].y);
            uy = fmax(uy, p[i].y);
        }
        double d1 = hypot(lx - cx, ly - cy), d2 = hypot(ux - cx, uy - cy);
        if (fabs(d1 - d2) > a)
            return 0;
        f = 2 * fmin(d1, d2);
        h = f;
    } else {
        // At each corner one edge must run vertically and the other horizontally within
        // pltaccuracy, in either order. A rectangle at a slant fails here and gets no block.
        for (int i = 0; i < 4; i++) {
            const lay_poly_point &q = p[i], &nx = p[(i + 1) % 4], &pv = p[(i + 3) % 4];
            bool ok = (fabs(q.x - nx.x) <= a && fabs(q.y - pv.y) <= a) ||
                      (fabs(q.y - nx.y) <= a && fabs(q.x - pv.x) <= a);
            if (!ok)
                return 0;
        }
        cx = (lx + ux) / 2;
        cy = (ly + uy) / 2;
        f = ux - lx;
        h = uy - ly;
    }
    bool oblong = !circle && fabs(f - h) > 0.01;
    int best = -1;
    bool bestexact = false;
    double bm = -0.01, bn = -0.01, brx = 0, bry = 0;
    for (int i = 0; i < curgbmtabn; i++) {
        const aperture_entry &e = curgbmtab[i];
        if (e.dcode < 10 || e.dcode > 999)
            continue;
        double M = e.sizex, N = e.sizey;
        if (circle) {
            if (e.shape != GBM_ROUND)
                continue;
        } else if (!oblong) {
            if (e.shape != GBM_SQUARE)
                continue;
        } else if (e.shape != GBM_SQUARE && e.shape != GBM_RECT) {
            continue;
        }
        if (oblong && e.shape == GBM_RECT) {
            if (!(f - M <= a && h - N <= a))
                continue;
        } else if (oblong) {
            // Only the shorter side limits a square aperture, since the path runs along both long
            // edges and the strokes have to meet between them. At 1.7 times the aperture the path
            // lies 0.35 of its size off the middle, less than the half size the pen covers, so no
            // gap stays open.
            double s = fmin(f, h);
            if (!(N <= s + 0.01 && s <= 1.7 * N))
                continue;
        } else if (!(M <= f + 0.01 && f <= 1.7 * M)) {
            continue;
        }
        double rx = f - M, ry = circle ? f - M : h - N;
        // An exact match is flashed and any other is drawn as a path, so line-only apertures drop
        // out of the first case and flash-only ones out of the second.
        bool exact = rx <= a && ry <= a;
        if (exact ? e.mode == GBM_LINE : e.mode == GBM_FLASH)
            continue;
        // With a pltaccuracy below 0.01 such a rest would give a circle path of radius 0.005 or
        // less.
        if (!exact && circle && rx <= 0.01)
            continue;
        // An exact match replaces an inexact one and is never replaced by one. Within the same
        // kind an aperture must be larger in both sizes to win, so on equal sizes the earlier row
        // stays.
        bool take;
        if (best < 0 || exact != bestexact)
            take = best < 0 || exact;
        else
            take = M > bm && N > bn;
        if (take) {
            best = i;
            bestexact = exact;
            bm = M;
            bn = N;
            brx = rx;
            bry = ry;
        }
    }
    if (best < 0)
        return 0;
    // Half of what the aperture leaves uncovered, so that the pen edge runs along the pad edge. A
    // circle of 15 with an aperture of 10 gets 2.5: path radius 2.5 plus pen radius 5 gives 7.5.
    out->offx = bestexact ? 0 : brx / 2;
    out->offy = bestexact ? 0 : bry / 2;
    out->cx = cx;
    out->cy = cy;
    out->dcode = curgbmtab[best].dcode;
    out->circle = circle;
    out->oblong = oblong;
    out->exact = bestexact;
    return 1;
}

int assgbdrill(const lay_drill_rec *rec, drill_aperture_block *out)
{
    double R = rec->radius;
    // The round aperture may lie anywhere between the smallest and largest clearance diameter; the
    // middle of the range is the target. The same scheme holds for the thermal aperture with its
    // own distances.
    double dmin = 2 * (pltpowismdist + R), dmax = 2 * (pltpowismdist + R + pltpowisrange);
    double dnom = 2 * (pltpowismdist + R + pltpowisrange / 2);
    double tmin = 2 * (pltpowhtmdist + R), tmax = 2 * (pltpowhtmdist + R + pltpowhtrange);
    double tnom = 2 * (pltpowhtmdist + R + pltpowhtrange / 2);
    int rb = -1, tb = -1;
    bool rflash = false;
    double rdev = 0, tdev = 0, rv = 0;
    for (int i = 0; i < curgbmtabn; i++) {
        const aperture_entry &e = curgbmtab[i];
        if (e.dcode < 10 || e.dcode > 999)
            continue;
        double v = e.sizex;
        // A round aperture below dmin is still usable as a pen if a circle path can widen it to
        // dmin, which works up to 1.7 times its size.
        if (e.shape == GBM_ROUND && dmin <= 1.7 * v && v <= dmax + 0.01) {
            bool flash = v >= dmin;
            if (flash ? e.mode == GBM_LINE : e.mode == GBM_FLASH)
                continue;
            double dev = fabs(v - dnom);
            // Any flash beats any drawn circle; among equals the one nearest to the middle
            // diameter wins.
            if (rb < 0 || (flash && !rflash) || (flash == rflash && dev < rdev)) {
                rb = i;
                rflash = flash;
                rdev = dev;
                rv = v;
            }
        } else if (e.shape == GBM_THERMAL && tmin - 0.01 <= v && v <= tmax + 0.01 &&
                   e.mode != GBM_LINE) {
            double dev = fabs(v - tnom);
            if (tb < 0 || dev < tdev) {
                tb = i;
                tdev = dev;
            }
        }
    }
    if (rb < 0 && tb < 0)
        return 0;
    out->rounddcode = rb >= 0 ? curgbmtab[rb].dcode : -1;
    out->thermdcode = tb >= 0 ? curgbmtab[tb].dcode : -1;
    out->exact = rb >= 0 && rflash;
    // The path widens the aperture to dnom, but its radius stays within 0.35 of the aperture so
    // that the centre is covered. With dmin 36 and dnom 40, an aperture of 30 gets radius 5 and
    // reaches 40; one of 22 is held at 7.7 and reaches 37.4, still above dmin.
    out->pathrad = (rb < 0 || rflash) ? 0 : fmin(dnom - rv, 0.7 * rv) / 2;
    return 1;
}

void gbfreeblocks()
{
    m_free(camblkl);
    camblkl = nullptr;
    camblkn = 0;
}

// Needs the final aperture table, because the D-codes are copied into the blocks. Returns -1 only
// when memory runs out; an empty pool leaves no blocks and succeeds.
int gbassignblocks()
{
    gbfreeblocks();
    if (pooln == 0)
        return 0;
    camblkl = static_cast<CamBlock *>(m_malloc(sizeof(CamBlock) * pooln));
    if (!camblkl)
        return -1;
    camblkn = pooln;
    for (int i = 0; i < pooln; i++) {
        CamBlock &b = camblkl[i];
        // The memory comes uninitialized, so each slot is marked empty before the checks that may
        // skip it.
        b.type = 0;
        const lay_pool_entry *e = pooll[i];
        if (!e || !e->data)
            continue;
        if (e->type == LAY_PT_POLY && assgbpoly(static_cast<lay_poly_rec *>(e->data), &b.poly))
            b.type = 64;
        else if (e->type == LAY_PT_DRILL &&
                 assgbdrill(static_cast<lay_drill_rec *>(e->data), &b.drill))
            b.type = 65;
    }
    return 0;
}

// ---- Dynamic table ----------------------------------------------------------

static int dynpoly(void *, lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int, int *)
{
    bool area = rec->ptype == 1 || rec->ptype == 4 || (rec->ptype == 6 && layer >= LAY_DOCLAY0);
    int shape;
    double x, y;
    if (area && rec->npoints == 4 && gbchkshape(pts, 4, &shape, &x, &y)) {
        maskdef(shape, x, y);
        // An element turned by a quarter shows the rectangle with its sides exchanged, and a flash
        // cannot be turned, so both forms get a row.
        if (shape == GBM_RECT && x != y)
            maskdef(shape, y, x);
    }
    return 0;
}

// Builds the lookup table from the sizes the pool uses. The standard widths are entered first, so
// they find room even if the pool fills all rows. When maskdef finds the table full the size is
// left out, and the matching then works with the rows that exist.
int gbmaskscan()
{
    gbclearlookup();
    maskdef(GBM_ROUND, gbstdlinewd, gbstdlinewd);
    if (gbfillpenwidth > 0)
        maskdef(GBM_ROUND, gbfillpenwidth, gbfillpenwidth);
    maskdef(GBM_ROUND, pltpowbordwd, pltpowbordwd);
    maskdef(GBM_ROUND, pltpowplanewd, pltpowplanewd);
    lay_scancbs cbs{};
    cbs.poly = dynpoly;
    for (int i = 0; i < pooln; i++) {
        const lay_pool_entry *e = pooll[i];
        if (!e || !e->data)
            continue;
        if (e->type == LAY_PT_MACRO) {
            const lay_macro_header *m = static_cast<lay_macro_header *>(e->data);
            if ((m->loadstate & 3) != LAY_MAC_READ)
                continue;
            if (li_scanpoolc(i, 0, 0, 0, 0, 0, &cbs) != 0)
                return -1;
        } else if (e->type == LAY_PT_PATH) {
            const lay_path_rec *p = static_cast<lay_path_rec *>(e->data);
            if (p->layer != -4)
                maskdef(GBM_ROUND, p->width, p->width);
        } else if (e->type == LAY_PT_DRILL) {
            double r = static_cast<lay_drill_rec *>(e->data)->radius;
            // The same middle diameter that assgbdrill aims at as dnom.
            double d = 2 * (pltpowismdist + r + pltpowisrange / 2);
            maskdef(GBM_ROUND, d, d);
        }
    }
    // Numbering waits until the last size is entered: the table is sorted and the codes follow the
    // sorted order. The rows are looked up again afterwards, as an index from maskdef may have
    // moved with later entries.
    gbnumberdyn();
    int l = gbmaskget(GBM_ROUND, gbstdlinewd, gbstdlinewd);
    gblinedcode = l >= 0 ? egbmtab[l].dcode : -1;
    int f = gbfillpenwidth > 0 ? gbmaskget(GBM_ROUND, gbfillpenwidth, gbfillpenwidth) : -1;
    gbfilldcode = f >= 0 ? egbmtab[f].dcode : -1;
    // The pen width is taken from the row found, so that the fill spacing fits the aperture really
    // used.
    if (f >= 0)
        gbfillpenwidth = egbmtab[f].sizex;
    return 0;
}

// Order matters: gbstdfillmask reads the current table, so the fixed one is selected first, and
// gbmaskscan then takes over the fill width found there. The line aperture is chosen from
// whichever table is current after that. The purge precedes the blocks because they are indexed by
// pool slot.
int assgbmasks()
{
    curgbmtab = gbmtab;
    curgbmtabn = GBM_ROWS;
    gbstdfillmask();
    if (gbextmode == 2) {
        if (gbmaskscan() != 0)
            return -1;
    } else {
        gbbuildlookup();
    }
    gblinedcode = gblinemask(gbstdlinewd, nullptr, 1);
    l_purgepool();
    if (gbassignblocks() != 0)
        return -1;
    return 0;
}

// ---- Traversal hooks --------------------------------------------------------

int gbchkfpoly()
{
    const CamBlock *b = curblock(64);
    if (!b)
        return 0;
    if (b->poly.circle)
        return 1;
    int ac = l_macangclass();
    if (b->poly.oblong && b->poly.exact)
        return ac >= 0 ? 2 : 0;
    return ac >= 0 ? 1 : 0;
}

// Draws the circle as two halves, left to right and back, so that neither arc starts where it
// ends. The pen has no arc callback here, whatever gbarcmode says.
static int chordcircle(double cx, double cy, double r)
{
    cam_pen p = gbpen(0);
    if (gbfpoint(cx - r, cy) != 0 || drawarc(&p, cx - r, cy, cx + r, cy, cx, cy, 0) != 0 ||
        drawarc(&p, cx + r, cy, cx - r, cy, cx, cy, 0) != 0)
        return -1;
    return 0;
}

// cls is the result of gbchkfpoly for the same pad. pts are the points as placed, while the block
// describes the pad as stored, so its centre is transformed first.
int gbfastpoly(int cls, const lay_poly_point *pts, int n)
{
    const CamBlock *b = curblock(64);
    if (!b)
        return gbpoly(pts, n, PLT_FILLED);
    const poly_aperture_block &pb = b->poly;
    double cx, cy;
    l_transfcoord(pb.cx, pb.cy, &cx, &cy);
    int dcode = pb.dcode;
    if (cls == 2) {
        int shape;
        double x, y;
        // The lookup table exists in both modes. If the placed shape has no row or no D-code, the
        // pad is filled as an ordinary area.
        int row = gbchkshape(pts, n, &shape, &x, &y) ? gbmaskget(shape, x, y) : -1;
        if (row < 0 || egbmtab[row].dcode < 0)
            return gbpoly(pts, n, PLT_FILLED);
        dcode = egbmtab[row].dcode;
    }
    if (gbselmask(dcode) != 0)
        return -1;
    if (cls == 2 || pb.exact) {
        if (gbflash(cx, cy) != 0)
            return -1;
        gbflashcnt++;
        return 0;
    }
    // For a circle offx is the radius of the pen path.
    if (pb.circle) {
        if (chordcircle(cx, cy, pb.offx) != 0)
            return -1;
        gbcfillcnt++;
        return 0;
    }
    double ox = pb.offx, oy = pb.offy;
    int ac = l_macangclass();
    // The offsets belong to the pad as stored; in angle classes 1 and 3 width and height change
    // places.
    if (ac == 1 || ac == 3) {
        double t = ox;
        ox = oy;
        oy = t;
    }
    if (gbfpoint(cx - ox, cy - oy) != 0 || gbnpoint(cx + ox, cy - oy) != 0 ||
        gbnpoint(cx + ox, cy + oy) != 0 || gbnpoint(cx - ox, cy + oy) != 0 ||
        gbnpoint(cx - ox, cy - oy) != 0)
        return -1;
    gbrfillcnt++;
    return 0;
}

int gbchkfdrill(int connected)
{
    const CamBlock *b = curblock(65);
    if (!b)
        return 0;
    return connected ? b->drill.thermdcode >= 0 : b->drill.rounddcode >= 0;
}

// May only be called after gbchkfdrill returned nonzero for the same slot and the same connected
// value, since the block and its D-code are used unchecked. A thermal aperture is always flashed,
// as assgbdrill accepts no line-only one.
int gbfastdrill(double x, double y, int connected)
{
    const drill_aperture_block &d = curblock(65)->drill;
    if (connected) {
        if (gbselmask(d.thermdcode) != 0 || gbflash(x, y) != 0)
            return -1;
        gbflashcnt++;
        return 0;
    }
    if (gbselmask(d.rounddcode) != 0)
        return -1;
    if (d.exact) {
        if (gbflash(x, y) != 0)
            return -1;
        gbflashcnt++;
        return 0;
    }
    if (chordcircle(x, y, d.pathrad) != 0)
        return -1;
    gbcfillcnt++;
    return 0;
}

// Draws just the outline, also for PLT_FILLED, which is turned into a closed line. Returns -2
// without an aperture, -1 as passed on from the pen, and maps every other failure to -2.
int gbpline(const lay_poly_point *pts, int n, int aperture, int type)
{
    if (aperture < 0)
        return -2;
    if (gbselmask(aperture) != 0)
        return -1;
    cam_pen p = gbpen(1);
    int r = drawpoly(&p, pts, n, type == PLT_FILLED ? PLT_CLOSED : type, 0);
    return r == 0 ? 0 : r == -1 ? -1 : -2;
}

static int linefill(const lay_poly_point *pts, int n)
{
    if (gbfilldcode < 0)
        return -2;
    if (gbselmask(gbfilldcode) != 0)
        return -1;
    cam_pen p = gbpen(1);
    int r = drawpoly(&p, pts, n, CAM_FILLED, gbfillpenwidth);
    // Evaluated after drawpoly, which works on this pen, and before the result is looked at, so a
    // narrow area is also counted when the fill fails.
    overdraw(p);
    if (r == 0)
        gbsfillcnt++;
    return r;
}

// Rings of growing apertures from the outline inwards.
static int multifill(const lay_poly_point *pts, int n)
{
    if (gbfilldcode < 0)
        return -2;
    // c, w and d are D-code, width and depth of the current ring. The first ring lies half a pen
    // inside the outline, so the outer pen edge meets it.
    int c = gbfilldcode;
    double w = gbfillpenwidth, d = w / 2;
    lay_poly_point *first = nullptr, *last = nullptr;
    int firstn = 0, lastn = 0, firstc = c, lastc = c;
    double lastw = w;
    bool drawn = false;
    int result = 0;
    for (int ring = 0;; ring++) {
        lay_poly_point *cur = nullptr;
        int curn = 0;
        // Every ring is computed from the original outline at its full depth, not from the ring
        // before.
        int r = cam_shrinkpoly(&cur, &curn, pts, n, d);
        if (r == -1) {
            // No further ring fits. If nothing has been drawn yet, the whole area goes to the
            // single pen fill; otherwise the inside of the last ring is filled with the pen that
            // drew it.
            if (!drawn) {
                result = linefill(pts, n);
            } else {
                cam_pen p = gbpen(1);
                result = gbselmask(lastc) != 0 ? -1 : lfillpoly(&p, last, lastn, lastw);
                if (result == 0)
                    gbmfillcnt++;
            }
            break;
        }
        if (r != 0) {
            result = -2;
            break;
        }
        // The first ring is only kept for now. It is drawn once a second ring exists, so that the
        // single pen fill above can still take over without drawing anything twice.
        if (ring == 0) {
            first = cur;
            firstn = curn;
            firstc = c;
        } else {
            if (!drawn) {
                if (gbpline(first, firstn, firstc, PLT_CLOSED) != 0) {
                    // cur is not yet held by last, so it has to be released here; first and last
                    // are released after the loop.
                    m_free(cur);
                    result = -1;
                    break;
                }
                drawn = true;
            }
            if (gbpline(cur, curn, c, PLT_CLOSED) != 0) {
                m_free(cur);
                result = -1;
                break;
            }
        }
        // first may still wait to be drawn and is released at the end, so it must not be freed as
        // last.
        if (last && last != first)
            m_free(last);
        last = cur;
        lastn = curn;
        lastc = c;
        lastw = w;
        double lx, ly, ux, uy;
        cam_polybox(cur, curn, &lx, &ly, &ux, &uy);
        // A ring whose box is below 0.7 of the pen in both directions is closed inside by its own
        // stroke, so the fill ends. If this is the first ring, it has not been drawn yet.
        if (ux - lx < 0.7 * w && uy - ly < 0.7 * w) {
            if (!drawn)
                result = gbpline(cur, curn, c, PLT_CLOSED);
            if (result == 0)
                gbmfillcnt++;
            break;
        }
        // The next ring runs along the inner edge of the last stroke. Its pen may be up to 1.6
        // times the new depth, so it stays inside the outline: after a pen of 10 at depth 5 the
        // depth is 10 and the limit 16, and a pen of 16 covers depths 2 to 18.
        double nd = d + w / 2;
        double nw;
        int nc = gblinemask(2 * 0.8 * nd, &nw, 0);
        if (nc < 0) {
            result = -2;
            break;
        }
        d = nd;
        c = nc;
        w = nw;
    }
    if (last && last != first)
        m_free(last);
    m_free(first);
    return result;
}

int gbpoly(const lay_poly_point *pts, int n, int type)
{
    if (type != PLT_FILLED)
        return gbpline(pts, n, gblinedcode, type);
    switch (gbmultifill) {
    case 0:
        return linefill(pts, n);
    // Only the closed outline is output, so this way needs no fill aperture and leaves the fill
    // counters alone.
    case 2: {
        if (gbselmask(GB_AREAMASK) != 0)
            return -1;
        cam_pen p = gbpen(1);
        return drawpoly(&p, pts, n, CAM_CLOSED, 0);
    }
    default:
        return multifill(pts, n);
    }
}
