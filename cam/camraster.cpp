// Raster plot binding (see camraster.h).
#include "cam/camraster.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/memalloc.h"
#include "cam/camrun.h"
#include "cam/camset.h"
#include "cam/genpout.h"
#include "layout/laykern.h"

// Fits the workspace into a printer bitmap and turns point lists into whole dots for the LaserJet
// or the generic driver. bpinit and gpinit open their driver and set the factors that bppoly and
// gppoly then use, so they must come first; bpterm and gpterm close it. Both paths share convpoly
// and the coordinate functions. Opening and closing report through cam_errmsg, while drawing
// returns codes for the traversal to interpret.
double bpconvf, gpconvfx, gpconvfy;
int genpscaleadj;

static int failmsg(const char *m)
{
    snprintf(cam_errmsg, sizeof cam_errmsg, "%s", m);
    return -1;
}

int bpconvx(double x, double y, double f)
{
    double v = pltrotatemode ? cp.wsuy - y - pltyorg : x - cp.wslx + pltxorg;
    // Rounding by floor also holds below zero: -0.6 becomes -1, where a plain cast after adding
    // 0.5 would give 0.
    return static_cast<int>(floor(f * v + 0.5));
}

int bpconvy(double x, double y, double f)
{
    // Mirroring flips this axis only, which reverses the sense of rotation; bpconvtyp makes up for
    // it on arcs.
    double v;
    if (!pltmirrored())
        v = pltrotatemode ? x - cp.wslx + pltxorg : y - cp.wsly + pltyorg;
    else
        v = pltrotatemode ? cp.wsux - x - pltxorg : cp.wsuy - y - pltyorg;
    return static_cast<int>(floor(f * v + 0.5));
}

int bpconvtyp(int kind)
{
    if (pltmirrored() && kind != 0)
        return kind == 1 ? 2 : 1;
    return kind;
}

// The fit factors of a bitmap of bx by by dots.
static void fitfactors(int bx, int by, double *fx, double *fy)
{
    // The added 0.01 keeps the divisors above zero for a workspace without extent. The smaller
    // ratio wins: about 100 by 100 units on 2000 by 3000 dots gives roughly 20 for both axes.
    double w = cp.wsux - cp.wslx + 0.01, h = cp.wsuy - cp.wsly + 0.01;
    if (pltrotatemode) {
        double t = w;
        w = h;
        h = t;
    }
    *fx = *fy = fmin(by / h, bx / w);
}

int bpinit(const char *path)
{
    size_t n = path ? strlen(path) : 0;
    if (n == 0 || (n >= 4 && strcmp(path + n - 4, ".ddb") == 0))
        return failmsg("Ungueltiger Dateiname!");
    int r = bp_open(path);
    if (r == -2)
        return failmsg("Zu wenig Speicher fuer Bit Map!");
    if (r != 0)
        return failmsg("Schreiben der ASCII-Datei fehlgeschlagen!");
    double fy;
    // One factor serves both axes, so fy is dropped.
    fitfactors(BP_XSIZE, BP_YSIZE, &bpconvf, &fy);
    return 0;
}

int bpterm()
{
    int r = bp_close();
    if (r == -1)
        return failmsg("Schreiben der ASCII-Datei fehlgeschlagen!");
    if (r != 0)
        return failmsg("Speicher voll!");
    return 0;
}

int gpinit()
{
    genpscaleadj = 0;
    int r = gp_open();
    if (r == -2)
        return failmsg("Zu wenig Speicher fuer Bit Map!");
    if (r != 0)
        return failmsg("Schreiben der ASCII-Datei fehlgeschlagen!");
    int bx = 0, by = 0;
    gp_getbmsize(&bx, &by);
    gp_getbmfac(&gpconvfx, &gpconvfy);
    double fx, fy;
    fitfactors(bx, by, &fx, &fy);
    // The driver's own factors stay if both fit. If either is too large, both are replaced by the
    // fit and genpscaleadj is set, which cam_plotgeneric reports to the user.
    if (gpconvfx > fx || gpconvfy > fy) {
        gpconvfx = fx;
        gpconvfy = fy;
        genpscaleadj = 1;
    }
    return 0;
}

int gpterm()
{
    int r = gp_close();
    if (r == -1)
        return failmsg("Schreiben der ASCII-Datei fehlgeschlagen!");
    if (r != 0)
        return failmsg("Speicher voll!");
    return 0;
}

// Converts a point list into dots and hands it to draw.
static int convpoly(const lay_poly_point *pts, int n, int type, double fx, double fy,
                    int (*draw)(const bitmap_poly_point *, int, int))
{
    // Lists of up to 20 points need no allocation. The buffer is static and shared by both
    // drivers, so draw must not call back into convpoly.
    static bitmap_poly_point fixed[20];
    bitmap_poly_point *b = fixed;
    if (n > 20) {
        b = static_cast<bitmap_poly_point *>(m_malloc(sizeof(bitmap_poly_point) * n));
        if (!b)
            return -2;
    }
    for (int i = 0; i < n; i++)
        b[i] = bitmap_poly_point{bpconvx(pts[i].x, pts[i].y, fx), bpconvy(pts[i].x, pts[i].y, fy),
                                 bpconvtyp(pts[i].kind)};
    // The result of draw is kept until the heap list is freed, then passed on unchanged.
    int r = draw(b, n, type);
    if (b != fixed)
        m_free(b);
    return r;
}

int bppoly(const lay_poly_point *pts, int n, int type)
{
    return convpoly(pts, n, type, bpconvf, bpconvf, bp_drawpoly);
}

int gppoly(const lay_poly_point *pts, int n, int type)
{
    return convpoly(pts, n, type, gpconvfx, gpconvfy, gp_drawpoly);
}
