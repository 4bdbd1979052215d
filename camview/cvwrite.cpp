/*
 * Turns the aperture, tool and data set tables in memory back into Gerber, drill tape and Excellon
 * text. writegb and writedrl open and close the file and hand the stream to inner writers, which
 * pass -1 up as soon as a write fails. The objects sit grouped by aperture or tool, with
 * boundaries per data set inside, so the writers walk the sets to pick out a layer or drill class.
 * In point strings, a point with non-zero kind is the centre of an arc that runs from the point
 * before it to the one after. Coordinates become scaled integers just before printing.
 */
#include "camview/cvwrite.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "camview/cvdrill.h"
#include "camview/cvmodel.h"

namespace camview {

long gbconv(double v)
{
    // Adding 0.5 before floor rounds to the nearest integer with halves going up: 2.5 gives 3 and
    // -2.5 gives -2.
    return static_cast<long>(floor(v * gboutconv + 0.5));
}

long excconv(double v)
{
    return static_cast<long>(floor(v * excoutconv + 0.5));
}

namespace {

// Items that a writer puts out for record r: line strings and flashes, less
// the single-point strings at the origin.
long outitems(const dcode_record *r)
{
    long n = r->linen + r->flashn;
    // Such a point draws nothing in writedcode, so an aperture holding just these counts as unused
    // and gets neither definition nor selection.
    for (int i = 0; i < r->linen; i++)
        if (r->pcnt[i] == 1 && r->lines[i][0].x == 0 && r->lines[i][0].y == 0)
            n--;
    return n;
}

// The range [*from, *to) of set number k among boundaries b of count bn
// ending at total.
void setrange(const int *b, int bn, int k, int total, int *from, int *to)
{
    *from = k < bn ? b[k] : total;
    *to = k + 1 < bn ? b[k + 1] : total;
}

int aperdef(FILE *fp, int d)
{
    const dcode_record *r = aper[d];
    const double gap = 0.3 * CV_MM;
    switch (r->shape) {
    case CVS_ROUND:
        return fprintf(fp, "%%ADD%dC,%.5f*%%\n", d, r->sizex / 960);
    case CVS_SQUARE:
    case CVS_RECT:
        return fprintf(fp, "%%ADD%dR,%.5fX%.5f*%%\n", d, r->sizex / 960, r->sizey / 960);
    case CVS_THERMAL:
        // The arguments fill the macro T of writegbfp: outer diameter 0.3 mm above the nominal
        // size, inner diameter 0.3 mm below it, and a gap of a third of the size (2880 is 3 *
        // 960).
        return fprintf(fp, "%%ADD%dT,%.5fX%.5fX%.5f*%%\n", d, (r->sizex + gap) / 960,
                       (r->sizex - gap) / 960, r->sizex / 2880);
    default:
        // No definition form for the other shapes: they stay undefined.
        return 0;
    }
}

} // namespace

int writedcode(FILE *fp, int d, int layer)
{
    const dcode_record *r = aper[d];
    // Areas are filled outlines between G36 and G37 and need no aperture, so no D-code is selected
    // for them.
    if (d != CV_AREA && fprintf(fp, "G54D%02d*\n", d) < 0)
        return -1;
    int k = 0;
    for (int s = 0; s < setn; s++) {
        const data_set *ds = setl[s];
        if (ds->kind != CV_GERBER)
            continue;
        int from, to;
        // k counts Gerber sets whatever their layer, so it has to advance before the layer test.
        // With boundaries 0 and 4 and 9 strings, set 0 owns 0 to 3 and set 1 owns 4 to 8.
        setrange(r->lsetb, r->lsetbn, k++, r->linen, &from, &to);
        if (ds->layer1 != layer)
            continue;
        for (int i = from; i < to; i++) {
            int n = r->pcnt[i];
            const lay_poly_point *p = r->lines[i];
            if (n < 2)
                continue;
            if (d == CV_AREA && fputs("G36*\n", fp) < 0)
                return -1;
            if (fprintf(fp, "X%ldY%ldD02*\n", gbconv(p[0].x), gbconv(p[0].y)) < 0)
                return -1;
            // Reset for each string, because a D02 move comes before it: the first target then
            // gets X, Y and D01 in full even with gboptmode on.
            bool xval = false, yval = false, first = true;
            long lx = 0, ly = 0;
            for (int j = 1; j < n; j++) {
                bool arc = p[j].kind != 0 && j < n - 1;
                const lay_poly_point &e = arc ? p[j + 1] : p[j];
                if (arc && fprintf(fp, "G0%d", p[j].kind == 1 ? 3 : 2) < 0)
                    return -1;
                long ex = gbconv(e.x), ey = gbconv(e.y);
                // With gboptmode a coordinate equal to the last one written is left out: going
                // from 100,200 to 100,300 yields Y300 alone.
                if (!(gboptmode && xval && lx == ex) && fprintf(fp, "X%ld", ex) < 0)
                    return -1;
                if (!(gboptmode && yval && ly == ey) && fprintf(fp, "Y%ld", ey) < 0)
                    return -1;
                if (arc) {
                    long ci = gbconv(p[j].x - p[j - 1].x), cj = gbconv(p[j].y - p[j - 1].y);
                    if (gbcircmode == 1) {
                        ci = labs(ci);
                        cj = labs(cj);
                    }
                    if (fprintf(fp, "I%ldJ%ld", ci, cj) < 0)
                        return -1;
                }
                if (!(gboptmode && !first) && fputs("D01", fp) < 0)
                    return -1;
                // Straight segments print no G code of their own, so linear mode has to come back
                // right after an arc.
                if (fputs(arc ? "*\nG01*\n" : "*\n", fp) < 0)
                    return -1;
                lx = ex;
                ly = ey;
                xval = yval = true;
                first = false;
                if (arc)
                    j++;
            }
            if (d == CV_AREA && fputs("G37*\n", fp) < 0)
                return -1;
        }
    }
    if (r->linen > 0 && fputs("D02*\n", fp) < 0)
        return -1;
    // Flashes have their own boundaries, so the set count starts over. fx and fy stay valid across
    // sets, as the flashes follow one another with no other coordinates between.
    k = 0;
    bool fval = false;
    long fx = 0, fy = 0;
    for (int s = 0; s < setn; s++) {
        const data_set *ds = setl[s];
        if (ds->kind != CV_GERBER)
            continue;
        int from, to;
        setrange(r->fsetb, r->fsetbn, k++, r->flashn, &from, &to);
        if (ds->layer2 != layer)
            continue;
        for (int i = from; i < to; i++) {
            long x = gbconv(r->flash[i].x), y = gbconv(r->flash[i].y);
            if (!(gboptmode && fval && x == fx) && fprintf(fp, "X%ld", x) < 0)
                return -1;
            if (!(gboptmode && fval && y == fy) && fprintf(fp, "Y%ld", y) < 0)
                return -1;
            if (fputs("D03*\n", fp) < 0)
                return -1;
            fx = x;
            fy = y;
            fval = true;
        }
    }
    return 0;
}

// Whether an extended file can define aperture d: only round, square,
// rectangle and thermal apertures have a definition form. An aperture
// without one is left out with its objects (its D-code would be undefined
// for every reader); the first one is the warning of the output.
static bool defined(int d)
{
    // This list has to match the cases of aperdef, or a D-code would be selected without a
    // definition.
    int s = aper[d]->shape;
    return !gbextmode || s == CVS_ROUND || s == CVS_SQUARE || s == CVS_RECT || s == CVS_THERMAL;
}

static int writegbfp(FILE *fp, int layer)
{
    // Only the first D-code gets into the message while the count goes on: with D12 and D15 left
    // out, cv_warnn ends at 2 and the text names D12.
    for (int d = 10; d < CV_DCODES; d++)
        if (outitems(aper[d]) != 0 && !defined(d) && cv_warnn++ == 0)
            snprintf(cv_warnmsg, sizeof cv_warnmsg,
                     "D-Code %d ohne Blendendefinition nicht ausgegeben!", d);
    if (gbextmode) {
        if (fputs("G04 KVB CAM-View Output*\n", fp) < 0)
            return -1;
        const char *fs = nullptr;
        // At 960 units to the inch, 1000/960 turns one inch into 1000, three decimals, and
        // 10000/960 into 10000, four decimals. Other factors get neither format nor unit
        // statement.
        if (fabs(gboutconv - 1000.0 / 960) <= 0.01)
            fs = "%FSLAX23Y23*%\n";
        else if (fabs(gboutconv - 10000.0 / 960) <= 0.01)
            fs = "%FSLAX24Y24*%\n";
        if (fs && (fputs(fs, fp) < 0 || fputs("%MOIN*%\n", fp) < 0))
            return -1;
        if (fputs("%AMT*7,0,0,$1,$2,$3,0*%\n", fp) < 0)
            return -1;
        for (int d = 10; d < CV_DCODES; d++)
            if (outitems(aper[d]) != 0 && defined(d) && aperdef(fp, d) < 0)
                return -1;
    }
    if (fputs("G01*\nG54D10*\nX0Y0D02*\n", fp) < 0)
        return -1;
    if (fputs(gbcircmode == 1 ? "G90*\nG74*\n" : "G90*\nG75*\n", fp) < 0)
        return -1;
    for (int d = 10; d < CV_DCODES; d++)
        if (outitems(aper[d]) != 0 && defined(d) && writedcode(fp, d, layer) != 0)
            return -1;
    if (aper[CV_AREA]->linen > 0 && writedcode(fp, CV_AREA, layer) != 0)
        return -1;
    return fputs("X0Y0D02*\nG54D10*\nM02*\n*\n", fp) < 0 ? -1 : 0;
}

int writegb(const char *path, int layer)
{
    // Tested before fopen, so that a missing table does not empty an existing file.
    if (!aper)
        return -1;
    cv_warnn = 0;
    cv_warnmsg[0] = 0;
    FILE *fp = fopen(path, "w");
    if (!fp)
        return -1;
    int r = writegbfp(fp, layer);
    if (ferror(fp))
        r = -1;
    // Buffered text may reach the disk no earlier than the close, so its result counts as well.
    if (fclose(fp) != 0)
        r = -1;
    return r;
}

// ---- Drill and milling data ------------------------------------------------

namespace {

long tapeconv(double v)
{
    // The divisor is 960/2540, the units in 1/100 mm. The cast cuts toward zero, so the half
    // carries the sign of v: -2.5 steps become -3.
    return static_cast<long>(v / 0.3779527559055118613 + (v < 0 ? -0.5 : 0.5));
}

int tnum(int number)
{
    // Negative numbers fold to counts from zero: -1 gives 0 and -3 gives 2.
    return number < 0 ? -1 - number : number;
}

// Excellon header; the unit it declares is the unit of every coordinate,
// radius and diameter that follows.
int exchead(FILE *fp, bool mill)
{
    bool inch = excunitmode == 1;
    if (fprintf(fp, "M48\nFMAT,2\nVER,1\n%s\n/\n", inch ? "INCH" : "METRIC") < 0)
        return -1;
    for (int t = 0; t < dtabn; t++) {
        const drill_tool &d = dtabl[t];
        double dia = inch ? d.diameter / 960 : d.diameter / CV_MM;
        int r = 0;
        if (mill && d.pathn > 0)
            r = fprintf(fp, inch ? "T%d\nCP,%d,%.4f\n" : "T%d\nCP,%d,%.3f\n", tnum(d.number),
                        tnum(d.number), dia);
        else if (!mill && d.holen > 0)
            r = fprintf(fp, inch ? "T%dC%.4f\n" : "T%dC%.3f\n", tnum(d.number), dia);
        if (r < 0)
            return -1;
    }
    return fprintf(fp, "ICI,OFF\n%s,TZ\n%%\nG90\n%s\n", inch ? "INCH" : "METRIC",
                   inch ? "M72" : "M71") < 0
               ? -1
               : 0;
}

// Runs item(set k of its kind, range) for every drill set of class dclass.
template <typename F> int eachset(const int *b, int bn, int total, int dclass, F item)
{
    // As in writedcode, k also counts the sets that the class test then skips.
    int k = 0;
    for (int s = 0; s < setn; s++) {
        if (setl[s]->kind != CV_DRILL)
            continue;
        int from, to;
        setrange(b, bn, k++, total, &from, &to);
        if (setl[s]->layer1 != dclass)
            continue;
        for (int i = from; i < to; i++)
            if (item(i) != 0)
                return -1;
    }
    return 0;
}

int writedrlfp(FILE *fp, int dclass, int format, int type)
{
    if (format == DRF_EXCELLON && type == 1)
        return writemills(fp, dclass);
    if (format == DRF_SIEBMEIER ? fputs("%\n", fp) < 0 : exchead(fp, false) != 0)
        return -1;
    for (int t = 0; t < dtabn; t++) {
        const drill_tool &d = dtabl[t];
        // Shared by the calls for this tool, so T is written once even when its holes come from
        // several sets, and not at all if no set matches dclass.
        bool first = true;
        int r = eachset(d.hsetb, d.hsetbn, d.holen, dclass, [&](int i) {
            const drill_hole &h = d.holes[i];
            if (format == DRF_SIEBMEIER) {
                if (fprintf(fp, "X%ldY%ld", tapeconv(h.x), tapeconv(h.y)) < 0 ||
                    (first && fprintf(fp, "T%d", tnum(d.number)) < 0) || fputs("\n", fp) < 0)
                    return -1;
            } else {
                if ((first && fprintf(fp, "T%d\n", tnum(d.number)) < 0) ||
                    writeexccoord(fp, h.x, h.y, 1) != 0)
                    return -1;
            }
            first = false;
            return 0;
        });
        if (r != 0)
            return -1;
    }
    return fputs("M30\n", fp) < 0 ? -1 : 0;
}

double angle(double x, double y)
{
    return atan2(y, x);
}

} // namespace

int writeexccoord(FILE *fp, double x, double y, int newline)
{
    return fprintf(fp, "X%ldY%ld%s", excconv(x), excconv(y), newline ? "\n" : "") < 0 ? -1 : 0;
}

// A path of five points of two half circles around one centre: 1 and the
// centre and radius.
static int routedcircle(const lay_poly_point *p, int n, double *cx, double *cy, double *rad)
{
    if (n != 5 || fabs(p[0].x - p[4].x) > 0.01 || fabs(p[0].y - p[4].y) > 0.01)
        return 0;
    int arcs = 0;
    for (int i = 0; i < 4; i++) {
        if (p[i].kind == 0)
            continue;
        arcs++;
        // The other centre lies two places on, at 1 and 3 or at 0 and 2; both have to share
        // position and direction.
        const lay_poly_point &o = p[(i + 2) % 4];
        if (o.kind != p[i].kind || fabs(o.x - p[i].x) > 0.01 || fabs(o.y - p[i].y) > 0.01)
            return 0;
    }
    if (arcs != 2)
        return 0;
    int a = p[0].kind ? 0 : 1;
    *cx = (static_cast<double>(p[a].x) + p[a + 2].x) / 2;
    *cy = (static_cast<double>(p[a].y) + p[a + 2].y) / 2;
    // With the two end points opposite each other, both corners of the bounding box lie one radius
    // from the centre: 10,0 and -10,0 around 0,0 give dl = du = 100 and radius 10.
    double lx = p[0].x, ly = p[0].y, ux = lx, uy = ly;
    for (int i = 1; i < 4; i++) {
        lx = fmin(lx, p[i].x);
        ly = fmin(ly, p[i].y);
        ux = fmax(ux, p[i].x);
        uy = fmax(uy, p[i].y);
    }
    double dl = (lx - *cx) * (lx - *cx) + (ly - *cy) * (ly - *cy);
    double du = (ux - *cx) * (ux - *cx) + (uy - *cy) * (uy - *cy);
    if (fabs(dl - du) > 0.01)
        return 0;
    *rad = sqrt(dl);
    return 1;
}

int writemillpoly(FILE *fp, const lay_poly_point *p, int n, int comp)
{
    if (n < 1)
        return 0;
    double cx, cy, rad;
    if (routedcircle(p, n, &cx, &cy, &rad)) {
        // A full circle goes out as one G32 with centre and radius, without the G00, M15 and M16
        // of a path.
        if (fprintf(fp, "G%d\nG32", comp) < 0 || writeexccoord(fp, cx, cy, 0) != 0 ||
            fprintf(fp, "A%ld\n", excconv(rad)) < 0)
            return -1;
        return 0;
    }
    if (fputs("G00", fp) < 0 || writeexccoord(fp, p[0].x, p[0].y, 1) != 0 ||
        fprintf(fp, "G%d\nM15\n", comp) < 0)
        return -1;
    for (int i = 1; i < n; i++) {
        if (p[i].kind == 0 || i == n - 1) {
            if (fputs("G01", fp) < 0 || writeexccoord(fp, p[i].x, p[i].y, 1) != 0)
                return -1;
            continue;
        }
        const char *dir = p[i].kind == 1 ? "3" : "2";
        double px = p[i - 1].x, py = p[i - 1].y, ccx = p[i].x, ccy = p[i].y;
        double ex = p[i + 1].x, ey = p[i + 1].y;
        double r = hypot(ex - ccx, ey - ccy);
        // Signed angle from start to end, brought into the range from -pi (excluded) to pi.
        double sweep = angle(ex - ccx, ey - ccy) - angle(px - ccx, py - ccy);
        while (sweep <= -M_PI)
            sweep += 2 * M_PI;
        while (sweep > M_PI)
            sweep -= 2 * M_PI;
        // A sweep against the arc's direction means more than half a turn: counter-clockwise from
        // 0 to 270 degrees shows as -90. The 0.01 keeps half circles, which rounding can put on
        // either side, out of this case.
        bool longway = (p[i].kind == 1 && sweep < 0 && fabs(sweep + M_PI) > 0.01) ||
                       (p[i].kind == 2 && sweep > 0 && fabs(sweep - M_PI) > 0.01);
        if (fprintf(fp, "G0%s", dir) < 0)
            return -1;
        // A radius alone does not tell the short arc from the long one, so full circles and long
        // arcs are cut in two at a middle point.
        if (sweep == 0 || longway) {
            double mx, my;
            if (sweep == 0) {
                mx = ccx - (ex - ccx);
                my = ccy - (ey - ccy);
            } else {
                // The sum of both arms points into the short side, and its opposite is the middle
                // of the long arc: counter-clockwise from 10,0 to 0,-10 around 0,0 gives about
                // -7.07,7.07.
                double ux = (ex - ccx) + (px - ccx), uy = (ey - ccy) + (py - ccy);
                double len = hypot(ux, uy);
                mx = ccx - r * ux / len;
                my = ccy - r * uy / len;
            }
            if (writeexccoord(fp, mx, my, 0) != 0 ||
                fprintf(fp, "A%ld\nG0%s", excconv(r), dir) < 0)
                return -1;
        }
        if (writeexccoord(fp, ex, ey, 0) != 0 || fprintf(fp, "A%ld\n", excconv(r)) < 0)
            return -1;
        i++;
    }
    return fputs("M16\n", fp) < 0 ? -1 : 0;
}

int writemills(FILE *fp, int dclass)
{
    if (exchead(fp, true) != 0)
        return -1;
    for (int t = 0; t < dtabn; t++) {
        const drill_tool &d = dtabl[t];
        bool first = true;
        int r = eachset(d.psetb, d.psetbn, d.pathn, dclass, [&](int i) {
            if (first && fprintf(fp, "T%d\n", tnum(d.number)) < 0)
                return -1;
            first = false;
            return writemillpoly(fp, d.paths[i], d.pathcnt[i], d.pathcomp[i]);
        });
        if (r != 0)
            return -1;
    }
    return fputs("G40\nM30\n", fp) < 0 ? -1 : 0;
}

int writedrl(const char *path, int dclass, int format, int type)
{
    if (format != DRF_SIEBMEIER && format != DRF_EXCELLON) {
        snprintf(cv_msg, sizeof cv_msg, "Ungueltiges Bohrdatenformat!");
        return -1;
    }
    FILE *fp = fopen(path, "w");
    if (!fp)
        return -1;
    int r = writedrlfp(fp, dclass, format, type);
    if (ferror(fp))
        r = -1;
    if (fclose(fp) != 0)
        r = -1;
    return r;
}

} // namespace camview
