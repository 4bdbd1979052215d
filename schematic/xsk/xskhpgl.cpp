// Schematic editor: the HP-GL and Postscript writers of the plot output --
// coordinates, outlines with arcs as chords, the hatching of filled areas
// and the Postscript paths with native arcs.
#include "schematic/xsk/xskplot.h"

#include <math.h>
#include <stdlib.h>

#include "base/memalloc.h"
#include "cam/camhpgl.h"
#include "layout/geometry/polyext.h"

namespace xsk {

// Writes plot output as HP-GL or Postscript text to an open stream. An outline is a ring of
// entries in which a non-zero kind marks an arc centre standing between the arc's start and end.
// For HP-GL, drawpoly walks the ring through two point functions, cuts arcs into chords and
// hatches filled areas; pspoly makes the same walk but writes native arcs and lets Postscript
// fill. Rotation and scaling are applied only when a point is written. The last pen position and
// line width are remembered to skip repeated commands, so hpinit or psinit has to come first.
#define ARCSTEP 0.39269908169872414     // radians per mm of arc length
#define ARCSTEPMAX 0.19634954084936207  // pi / 16
#define MMDSU 37.795275590551185
#define HATCHGAP 0.7                    // hatch distance in pen widths
#define STATICCROSS 20                  // crossings held without allocation

// Set while hplastx and hplasty hold the last point written, kept after rotation but before
// scaling. Clearing it forces the next point out.
int hplastval;
double hplastx, hplasty;
long pslasttrlwidth = -1;
int pltrotatemode;
double hpcurscaling = 1.0;

// Turns the point a quarter counter-clockwise about the origin, so (3, 1) becomes (-1, 3). The
// turn keeps the sense of rotation, which is why arc directions need no swap.
void trpltcoord(double *x, double *y)
{
    if (pltrotatemode) {
        double t = *x;
        *x = -*y;
        *y = t;
    }
}

long hpxconv(double v)
{
    return (long)floor(v * hpcurscaling * HP_PLOTFAC + 0.5);
}

long hpyconv(double v)
{
    return hpxconv(v);
}

// ---- HP-GL writers -----------------------------------------------------------------------

int hpinit(FILE *fp)
{
    hplastval = 0;
    return fputs("IN;SC;PA;\n", fp) < 0 ? -1 : 0;
}

int hpterm(FILE *fp)
{
    return fputs("PU0,0;SP0;\n", fp) < 0 ? -1 : 0;
}

int hppen(FILE *fp, int pen)
{
    hplastval = 0;
    return fprintf(fp, "SP%d;\n", pen) < 0 ? -1 : 0;
}

int hpspeed(FILE *fp, double speed)
{
    if (speed < -1e-20)
        return fputs("VS;\n", fp) < 0 ? -1 : 0;
    return fprintf(fp, "VS%d;\n", (int)floor(speed)) < 0 ? -1 : 0;
}

static int hppoint(FILE *fp, double x, double y, const char *cmd)
{
    trpltcoord(&x, &y);
    // A point equal to the last one is dropped, whether PU or PD. A line that starts where the
    // previous one ended therefore continues without a pen lift.
    if (hplastval && fabs(x - hplastx) <= 1e-20 && fabs(y - hplasty) <= 1e-20)
        return 0;
    hplastval = 1;
    hplastx = x;
    hplasty = y;
    return fprintf(fp, "%s%ld,%ld;\n", cmd, hpxconv(x), hpyconv(y)) < 0 ? -1 : 0;
}

int hpfpoint(FILE *fp, double x, double y)
{
    return hppoint(fp, x, y, "PU");
}

int hpnpoint(FILE *fp, double x, double y)
{
    return hppoint(fp, x, y, "PD");
}

// ---- Outlines ----------------------------------------------------------------------------

int drawarc(FILE *fp, double sx, double sy, double ex, double ey, double cx, double cy, int dir,
            pointfn next)
{
    double r = hypot(sx - cx, sy - cy);
    // An arc with next to no radius, or one ending on its centre, adds no point; the caller's next
    // edge then starts from where the pen stands.
    if (r <= 0.01 || (fabs(ex - cx) <= 0.01 * r && fabs(ey - cy) <= 0.01 * r))
        return 0;
    // The step falls as the radius grows, to keep chords near 0.39 mm: at r = 10 mm it is 0.039
    // radians. Below 2 mm the cap holds, so a full circle still has 32 chords.
    double step = fmin((MMDSU / r) * ARCSTEP, ARCSTEPMAX);
    double a0 = atan2(sy - cy, sx - cx), a1 = atan2(ey - cy, ex - cx);
    double sweep = dir == 2 ? a0 - a1 : a1 - a0;
    // The difference of two atan2 angles can be negative: from 170 to -170 degrees
    // counter-clockwise gives -340, raised here to 20. Equal start and end become a full circle.
    while (sweep <= 0.01 / r)
        sweep += 2 * M_PI;
    if (dir == 2)
        step = -step;
    for (int i = 1; fabs(step) * i < sweep - 0.01 / r; i++)
        if (next(fp, cx + r * cos(a0 + step * i), cy + r * sin(a0 + step * i)) != 0)
            return -1;
    return next(fp, ex, ey);
}

// The crossings of one hatch line.
struct crossing {
    double u;
    int dir;      // +1, -1, 0 cancelled
    int run;      // a run along the line starts here
};

struct crosslist {
    crossing *c;
    int n, cap;
    int lost;     // crossings dropped for want of room
};

// Sorted insertion; crossings within 1e-20 merge: equal directions once,
// opposite ones cancel. 0.
static int pcpstore(crosslist *l, double u, int dir, int run)
{
    int lo = 0, hi = l->n;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (l->c[mid].u < u - 1e-20)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Two edges meeting on the line report the same corner twice. Passing through gives equal
    // directions and stays one crossing; a peak that only touches gives +1 and -1 and cancels to
    // 0. A third report at the same place revives it.
    if (lo < l->n && fabs(l->c[lo].u - u) <= 1e-20) {
        crossing *c = &l->c[lo];
        if (run)
            c->run = 1;
        if (c->dir != dir)
            c->dir = c->dir == 0 ? dir : 0;
        return 0;
    }
    // The list has room for one crossing per corner; a corner met twice by
    // rounding must not write past it.
    if (l->n >= l->cap) {
        l->lost = 1;
        return 0;
    }
    for (int i = l->n; i > lo; i--)
        l->c[i] = l->c[i - 1];
    l->c[lo] = {u, dir, run};
    l->n++;
    return 0;
}

// Crossings of the edge a-b with the line v = const (horiz: y = v).
static void hcrossl(crosslist *l, double ax, double ay, double bx, double by, double v, int horiz)
{
    double au = horiz ? ax : ay, av = horiz ? ay : ax, bu = horiz ? bx : by, bv = horiz ? by : bx;
    // An edge lying on the line has no single crossing. It is stored as an entry at its lower end,
    // marked as a run, and an exit at its upper end, whichever way it is drawn.
    if (fabs(bv - av) <= 1e-20) {
        if (fabs(av - v) <= 1e-20) {
            double lo = fmin(au, bu), hi = fmax(au, bu);
            pcpstore(l, lo, 1, 1);
            pcpstore(l, hi, -1, 0);
        }
        return;
    }
    if (v < fmin(av, bv) || v > fmax(av, bv))
        return;
    pcpstore(l, au + (v - av) * (bu - au) / (bv - av), bv > av ? 1 : -1, 0);
}

// Crossings of an arc from a around c to b (dir 1 counter-clockwise).
static void hcrarc(crosslist *l, double ax, double ay, double bx, double by, double cx, double cy,
                   int dir, double v, int horiz)
{
    double r = hypot(ax - cx, ay - cy);
    double cv = horiz ? cy : cx, cu = horiz ? cx : cy, d = v - cv;
    if (fabs(d) > r)
        return;
    double h = sqrt(r * r - d * d);
    double a0 = atan2(ay - cy, ax - cx), a1 = atan2(by - cy, bx - cx);
    double sweep = dir == 2 ? a0 - a1 : a1 - a0;
    while (sweep <= 0)
        sweep += 2 * M_PI;
    // The line cuts the full circle at two places, and each counts only if it lies within the
    // sweep. For a quarter arc of radius 5 from 0 to 90 degrees and y = 3, u = 4 at 36.9 degrees
    // stays and u = -4 at 143.1 degrees is left out.
    for (int s = -1; s <= 1; s += 2) {
        double u = cu + s * h;
        double px = horiz ? u : v, py = horiz ? v : u;
        double a = atan2(py - cy, px - cx);
        double t = dir == 2 ? a0 - a : a - a0;
        while (t < 0)
            t += 2 * M_PI;
        while (t > 2 * M_PI)
            t -= 2 * M_PI;
        if (t > sweep + 1e-9)
            continue;
        // direction of travel across the line: the tangent's v component
        double tv = horiz ? (px - cx) : -(py - cy);
        if (dir == 2)
            tv = -tv;
        if (fabs(tv) <= 1e-20)
            continue;
        pcpstore(l, u, tv > 0 ? 1 : -1, 0);
    }
}

// Hatches the area: -2 out of memory, -1 write error, 1 some crossings
// were dropped, 0.
static int hatch(FILE *fp, const lay_poly_point *pts, int n, double pen)
{
    lay_poly_point *sh = nullptr;
    int shn = 0;
    // Hatches a copy offset inwards by 0.7 pen widths, so the strokes keep off the outline. Result
    // -1 or fewer than two points falls back to the given outline; other negative results count as
    // out of memory.
    int r = pe_expredpoly(&sh, &shn, pts, n, -HATCHGAP * pen, 1, PE_CHKNONE);
    if (r == -1 || (r == 0 && shn < 2)) {
        m_free(sh);
        sh = nullptr;
    } else if (r < 0) {
        return -2;
    }
    const lay_poly_point *p = sh ? sh : pts;
    int pn = sh ? shn : n;
    double lx = 1e300, ly = 1e300, ux = -1e300, uy = -1e300;
    for (int i = 0; i < pn; i++) {
        double x = p[i].x, y = p[i].y, rr = 0;
        if (p[i].kind != 0) {
            const lay_poly_point &a = p[(i + pn - 1) % pn];
            rr = hypot(a.x - x, a.y - y);
        }
        lx = fmin(lx, x - rr);
        ux = fmax(ux, x + rr);
        ly = fmin(ly, y - rr);
        uy = fmax(uy, y + rr);
    }
    int horiz = ux - lx > uy - ly + 0.01;
    double lo = (horiz ? ly : lx) + 0.01, hi = (horiz ? uy : ux) - 0.01, range = hi - lo;
    crossing fixed[STATICCROSS];
    crosslist l = {fixed, 0, pn, 0};
    if (pn > STATICCROSS) {
        l.c = static_cast<crossing *>(m_malloc(sizeof(crossing) * pn));
        if (!l.c) {
            m_free(sh);
            return -2;
        }
    }
    // Rounding up keeps the distance at or below 0.7 pen widths: range 30 and pen 10 give 30 / 7,
    // so 5 steps and 6 lines spaced 6 apart. An empty range gives -1, and the loop does not run.
    int res = 0, steps = range > 0 ? (int)ceil(range / (HATCHGAP * pen)) : -1;
    if (steps == 0)
        steps = 1;
    for (int k = 0; k <= steps && res >= 0; k++) {
        double v = lo + range * k / steps;
        l.n = 0;
        for (int i = 0; i < pn; i++) {
            if (p[i].kind != 0)
                continue;
            int j = (i + 1) % pn;
            if (p[j].kind != 0) {
                int e = (j + 1) % pn;
                hcrarc(&l, p[i].x, p[i].y, p[e].x, p[e].y, p[j].x, p[j].y, p[j].kind, v, horiz);
            } else {
                hcrossl(&l, p[i].x, p[i].y, p[j].x, p[j].y, v, horiz);
            }
        }
        if (l.lost)
            res = 1;
        int inside = 0, lastdir = 0;
        double start = 0;
        for (int i = 0; i < l.n && res >= 0; i++) {
            const crossing &c = l.c[i];
            if (c.dir == 0 && !c.run)
                continue;
            int was = inside;
            // Only a change of direction toggles the state, so +1, +1, -1 enters once and leaves
            // once, as with overlapping parts of an outline.
            if (c.dir != 0 && c.dir != lastdir) {
                inside = !inside;
                lastdir = c.dir;
            }
            if (!was && (inside || c.run))
                start = c.u;
            if (was && !inside) {
                double x1 = horiz ? start : v, y1 = horiz ? v : start;
                double x2 = horiz ? c.u : v, y2 = horiz ? v : c.u;
                if (xsk::hpfpoint(fp, x1, y1) != 0 || xsk::hpnpoint(fp, x2, y2) != 0)
                    res = -1;
            } else if (!was && !inside && c.run) {
                // a run along the line: inside up to its end
                inside = 1;
                // With lastdir cleared, the next crossing of either direction ends the run.
                lastdir = 0;
            }
        }
    }
    if (l.c != fixed)
        m_free(l.c);
    m_free(sh);
    return res;
}

// Type 1 is a filled area, 2 an open line, others a closed outline. Returns 0, -1 on a write
// error, and for filled areas also -2 out of memory or -3 when crossings were dropped.
int drawpoly(FILE *fp, const lay_poly_point *p, int n, int type, double pen, pointfn first,
             pointfn next)
{
    if (n < 2)
        return 0;
    // A ring may begin with an arc centre; the pen then starts at the entry after it, and that arc
    // comes last.
    int s = p[0].kind != 0 ? 1 : 0;
    if (first(fp, p[s].x, p[s].y) != 0)
        return -1;
    int i = s;
    for (;;) {
        int j = (i + 1) % n;
        // An open line stops at the wrap: with three corners, i = 2 and j = 0 end the walk before
        // the closing edge 2-0 is drawn.
        if (type == 2 && j <= i && j <= s)
            break;
        if (p[j].kind != 0) {
            int e = (j + 1) % n;
            if (type == 2 && e <= j)
                break;
            if (drawarc(fp, p[i].x, p[i].y, p[e].x, p[e].y, p[j].x, p[j].y, p[j].kind, next) != 0)
                return -1;
            i = e;
        } else {
            if (next(fp, p[j].x, p[j].y) != 0)
                return -1;
            i = j;
        }
        if (i == s)
            break;
    }
    if (type == 1) {
        int r = hatch(fp, p, n, pen);
        if (r == 1)
            return -3;
        return r;
    }
    return 0;
}

int hpdrawpoly(FILE *fp, const lay_poly_point *p, int n, int type, double penwidth)
{
    return drawpoly(fp, p, n, type, penwidth, hpfpoint, hpnpoint);
}

// ---- Postscript ------------------------------------------------------------------------

int psinit(FILE *fp)
{
    pslasttrlwidth = -1;
    return fputs("%!PS\n% Postscript Output\n\n gsave\n 0.00072 0.00072 scale\n"
                 " 1 setlinecap 1 setlinejoin [] 0 setdash\n",
                 fp) < 0
               ? -1
               : 0;
}

int psterm(FILE *fp)
{
    return fputs(" showpage\n grestore\n\n% Postscript end\n", fp) < 0 ? -1 : 0;
}

long psconv(double v)
{
    return (long)floor(v * hpcurscaling * PS_UNITFAC + 0.5);
}

int pswidth(FILE *fp, double w)
{
    long v = psconv(w);
    if (v == pslasttrlwidth)
        return 0;
    pslasttrlwidth = v;
    return fprintf(fp, " %ld setlinewidth\n", v) < 0 ? -1 : 0;
}

int psfpoint(FILE *fp, double x, double y)
{
    trpltcoord(&x, &y);
    return fprintf(fp, " newpath\n  %ld %ld moveto\n", psconv(x), psconv(y)) < 0 ? -1 : 0;
}

int psnpoint(FILE *fp, double x, double y)
{
    trpltcoord(&x, &y);
    return fprintf(fp, "  %ld %ld lineto\n", psconv(x), psconv(y)) < 0 ? -1 : 0;
}

int psarc(FILE *fp, double sx, double sy, double ex, double ey, double cx, double cy, int dir)
{
    double r = hypot(sx - cx, sy - cy);
    if (r <= 0.01)
        return xsk::psnpoint(fp, ex, ey);
    // Turning all three points first puts the quarter turn into the angles as well; the radius is
    // not affected by it.
    trpltcoord(&sx, &sy);
    trpltcoord(&ex, &ey);
    trpltcoord(&cx, &cy);
    double a0 = atan2(sy - cy, sx - cx) * 180 / M_PI, a1 = atan2(ey - cy, ex - cx) * 180 / M_PI;
    if (a0 < 0)
        a0 += 360;
    if (a1 < 0)
        a1 += 360;
    return fprintf(fp, "  %ld %ld %ld %6.2f %6.2f %s\n", psconv(cx), psconv(cy), psconv(r), a0, a1,
                   dir == 2 ? "arcn" : "arc") < 0
               ? -1
               : 0;
}

int psendpoly(FILE *fp, int type)
{
    if (type != 2 && fputs("  closepath\n", fp) < 0)
        return -1;
    return fputs(type == 1 ? " fill\n" : " stroke\n", fp) < 0 ? -1 : 0;
}

int pspoly(FILE *fp, const lay_poly_point *p, int n, int type, double width)
{
    if (n < 2)
        return 0;
    // A fill ignores the line width, so it is set for stroked types only.
    if (type != 1 && xsk::pswidth(fp, width) != 0)
        return -1;
    int s = p[0].kind != 0 ? 1 : 0;
    if (xsk::psfpoint(fp, p[s].x, p[s].y) != 0)
        return -1;
    int i = s;
    for (;;) {
        int j = (i + 1) % n;
        if (type == 2 && j <= i && j <= s)
            break;
        if (p[j].kind != 0) {
            int e = (j + 1) % n;
            if (type == 2 && e <= j)
                break;
            if (xsk::psarc(fp, p[i].x, p[i].y, p[e].x, p[e].y, p[j].x, p[j].y, p[j].kind) != 0)
                return -1;
            i = e;
        } else {
            if (xsk::psnpoint(fp, p[j].x, p[j].y) != 0)
                return -1;
            i = j;
        }
        if (i == s)
            break;
    }
    return xsk::psendpoly(fp, type);
}

} // namespace xsk
