// HP-GL and Postscript writers (see camhpgl.h).
#include "cam/camhpgl.h"

#include <math.h>

#include "cam/campen.h"
#include "cam/camplot.h"
#include "cam/camset.h"
#include "cam/camgerber.h"

// Prints plot points directly to the stream as HP-GL or Postscript commands, without a spool. Each
// point is mirrored and rotated, then scaled and rounded to device units. HP-GL polygons go
// through drawpoly, whose callbacks lead back to the point writers here; Postscript polygons are
// walked by pspoly, which leaves filling to the printer. The last pen position and line width are
// remembered between calls to leave out repeats, so hpinit or psinit has to come first in a plot.
double hplastx, hplasty;
int hplastval;
long pslasttrlwidth = -1;

// ---- HP-GL ------------------------------------------------------------------

long hpconv(double v)
{
    // At scale 1, 960 database units give 1021.08 and are written as 1021.
    return static_cast<long>(floor(v * hpcurscaling * HP_PLOTFAC + 0.5));
}

int hpinit(FILE *fp)
{
    hplastval = 0;
    return fprintf(fp, "IN;SC;PA;\n") < 0 ? -1 : 0;
}

int hpterm(FILE *fp)
{
    return fprintf(fp, "PU0,0;SP0;\n") < 0 ? -1 : 0;
}

int hppen(FILE *fp, int pen)
{
    // Forgets the position, so the first point after a pen change is written even if it equals the
    // last one.
    hplastval = 0;
    return fprintf(fp, "SP%d;\n", pen) < 0 ? -1 : 0;
}

int hpspeed(FILE *fp, double speed)
{
    // A negative speed sends VS without a number, which selects the plotter's default; others are
    // cut to whole numbers, 12.7 to 12.
    if (speed < -1e-20)
        return fprintf(fp, "VS;\n") < 0 ? -1 : 0;
    return fprintf(fp, "VS%d;\n", static_cast<int>(floor(speed))) < 0 ? -1 : 0;
}

static int hppoint(FILE *fp, const char *cmd, double x, double y)
{
    trpltcoord(&x, &y);
    // Compares transformed coordinates before scaling, so the stored position must be kept in the
    // same form.
    if (hplastval && fabs(x - hplastx) <= 1e-20 && fabs(y - hplasty) <= 1e-20)
        return 0;
    hplastx = x;
    hplasty = y;
    hplastval = 1;
    return fprintf(fp, "%s%ld,%ld;\n", cmd, hpconv(x), hpconv(y)) < 0 ? -1 : 0;
}

int hpfpoint(FILE *fp, double x, double y)
{
    return hppoint(fp, "PU", x, y);
}

int hpnpoint(FILE *fp, double x, double y)
{
    return hppoint(fp, "PD", x, y);
}

namespace {

int hpmovecb(void *ctx, double x, double y)
{
    return hpfpoint(static_cast<FILE *>(ctx), x, y);
}

int hpdrawcb(void *ctx, double x, double y)
{
    return hpnpoint(static_cast<FILE *>(ctx), x, y);
}

} // namespace

int hppoly(FILE *fp, const lay_poly_point *pts, int n, int type, double penwidth)
{
    // The arc callback is null, which makes drawoutline break arcs into chords. The stream travels
    // as ctx and is cast back in the callbacks.
    cam_pen pen{hpmovecb, hpdrawcb, nullptr, fp, 0};
    // As a closed outline the area is neither inset nor hatched, and the pen then follows the true
    // edge.
    if (type == PLT_FILLED && hpfillmode == 0)
        type = PLT_CLOSED;
    int r = drawpoly(&pen, pts, n, type, penwidth);
    // The area has been drawn all the same, so this is counted and flagged without changing the
    // return value.
    if (pen.toosmall) {
        pltfillerrcnt++;
        plterrflag = 1;
    }
    return r;
}

// ---- Postscript -------------------------------------------------------------

long psconv(double v)
{
    return static_cast<long>(floor(v * hpcurscaling * PS_UNITFAC + 0.5));
}

int psinit(FILE *fp)
{
    // No width from zero upward converts to -1, so the first pswidth call writes its line.
    pslasttrlwidth = -1;
    return fprintf(fp,
                   "%%!PS\n"
                   "%% Postscript Output\n\n"
                   " gsave\n"
                   " 0.00072 0.00072 scale\n"
                   " 1 setlinecap 1 setlinejoin [] 0 setdash\n") < 0
               ? -1
               : 0;
}

int psterm(FILE *fp)
{
    return fprintf(fp, " showpage\n grestore\n\n%% Postscript end\n") < 0 ? -1 : 0;
}

int pswidth(FILE *fp, double width)
{
    // Compares rounded units, so a change too small to show writes nothing. At scale 1 a width of
    // 10 becomes 1042.
    long w = psconv(width);
    if (w == pslasttrlwidth)
        return 0;
    pslasttrlwidth = w;
    return fprintf(fp, " %ld setlinewidth\n", w) < 0 ? -1 : 0;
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

// An angle brought into 0 .. 2 pi, in degrees.
static double psdeg(double a)
{
    // atan2 returns -pi to pi; an angle of -pi/2 comes out as 270 degrees.
    if (a < 0)
        a += 2 * M_PI;
    return a * 57.29577951308232;
}

int psarc(FILE *fp, double sx, double sy, double ex, double ey, double cx, double cy, int cw)
{
    trpltcoord(&sx, &sy);
    trpltcoord(&ex, &ey);
    trpltcoord(&cx, &cy);
    double r = hypot(sx - cx, sy - cy);
    // With hardly any radius the angles mean nothing, so a straight line leads to the end point
    // and the path stays connected.
    if (r <= 0.01)
        return fprintf(fp, "  %ld %ld lineto\n", psconv(ex), psconv(ey)) < 0 ? -1 : 0;
    double a0 = psdeg(atan2(sy - cy, sx - cx));
    double a1 = psdeg(atan2(ey - cy, ex - cx));
    cw = trpltcwflag(cw);
    return fprintf(fp, "  %ld %ld %ld %6.2f %6.2f %s\n", psconv(cx), psconv(cy), psconv(r), a0,
                   a1, cw ? "arcn" : "arc") < 0
               ? -1
               : 0;
}

int psendpoly(FILE *fp, int type)
{
    if (type != PLT_OPEN && fprintf(fp, "  closepath\n") < 0)
        return -1;
    return fprintf(fp, type == PLT_FILLED ? " fill\n" : " stroke\n") < 0 ? -1 : 0;
}

int pspoly(FILE *fp, const lay_poly_point *pts, int n, int type, double width)
{
    if (n < 2)
        return 0;
    if (type != PLT_FILLED && pswidth(fp, width) != 0)
        return -1;
    // The list may begin with an arc centre; the walk then starts at the point after it and meets
    // the centre last.
    int start = pts[0].kind != 0 ? 1 : 0;
    if (psfpoint(fp, pts[start].x, pts[start].y) != 0)
        return -1;
    int cur = start;
    // The guard ends the walk even if it never returns to the start point.
    for (int guard = 0; guard <= n; guard++) {
        int nx = (cur + 1) % n;
        if (type == PLT_OPEN && nx <= cur)
            break;
        int centre = -1;
        if (pts[nx].kind != 0) {
            centre = nx;
            nx = (nx + 1) % n;
            if (type == PLT_OPEN && nx <= cur)
                break;
        }
        int r;
        if (centre >= 0) {
            r = psarc(fp, pts[cur].x, pts[cur].y, pts[nx].x, pts[nx].y, pts[centre].x,
                      pts[centre].y, pts[centre].kind == 2);
        } else {
            // The last straight side is left to closepath, so a square gets three linetos. A
            // closing arc is still written, since closepath can only add a line.
            if (nx == start && type != PLT_OPEN)
                break;
            r = psnpoint(fp, pts[nx].x, pts[nx].y);
        }
        if (r != 0)
            return -1;
        cur = nx;
        if (cur == start)
            break;
    }
    return psendpoly(fp, type);
}
