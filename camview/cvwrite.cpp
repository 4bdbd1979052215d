#include "camview/cvwrite.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "camview/cvdrill.h"
#include "camview/cvmodel.h"

namespace camview {

long gbconv(double v)
{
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
    if (d != CV_AREA && fprintf(fp, "G54D%02d*\n", d) < 0)
        return -1;
    int k = 0;
    for (int s = 0; s < setn; s++) {
        const data_set *ds = setl[s];
        if (ds->kind != CV_GERBER)
            continue;
        int from, to;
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
            bool xval = false, yval = false, first = true;
            long lx = 0, ly = 0;
            for (int j = 1; j < n; j++) {
                bool arc = p[j].kind != 0 && j < n - 1;
                const lay_poly_point &e = arc ? p[j + 1] : p[j];
                if (arc && fprintf(fp, "G0%d", p[j].kind == 1 ? 3 : 2) < 0)
                    return -1;
                long ex = gbconv(e.x), ey = gbconv(e.y);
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

static int writegbfp(FILE *fp, int layer)
{
    if (gbextmode) {
        if (fputs("G04 KVB CAM-View Output*\n", fp) < 0)
            return -1;
        const char *fs = nullptr;
        if (fabs(gboutconv - 1000.0 / 960) <= 0.01)
            fs = "%FSLAX23Y23*%\n";
        else if (fabs(gboutconv - 10000.0 / 960) <= 0.01)
            fs = "%FSLAX24Y24*%\n";
        if (fs && (fputs(fs, fp) < 0 || fputs("%MOIN*%\n", fp) < 0))
            return -1;
        if (fputs("%AMT*7,0,0,$1,$2,$3,0*%\n", fp) < 0)
            return -1;
        for (int d = 10; d < CV_DCODES; d++)
            if (outitems(aper[d]) != 0 && aperdef(fp, d) < 0)
                return -1;
    }
    if (fputs("G01*\nG54D10*\nX0Y0D02*\n", fp) < 0)
        return -1;
    if (fputs(gbcircmode == 1 ? "G90*\nG74*\n" : "G90*\nG75*\n", fp) < 0)
        return -1;
    for (int d = 10; d < CV_DCODES; d++)
        if (outitems(aper[d]) != 0 && writedcode(fp, d, layer) != 0)
            return -1;
    if (aper[CV_AREA]->linen > 0 && writedcode(fp, CV_AREA, layer) != 0)
        return -1;
    return fputs("X0Y0D02*\nG54D10*\nM02*\n*\n", fp) < 0 ? -1 : 0;
}

int writegb(const char *path, int layer)
{
    if (!aper)
        return -1;
    FILE *fp = fopen(path, "w");
    if (!fp)
        return -1;
    int r = writegbfp(fp, layer);
    if (ferror(fp))
        r = -1;
    if (fclose(fp) != 0)
        r = -1;
    return r;
}

} // namespace camview
