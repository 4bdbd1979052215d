// Schematic editor: the plot output -- the walk over the element into
// point lists, the dispatch to HP-GL, Postscript, the LaserJet and the
// generic printer driver, and the plot menu's settings and commands.
#include "schematic/xsk/xskplot.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "cam/genpout.h"
#include "cam/hpljout.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "schematic/capfont.h"
#include "schematic/capscan.h"
#include "schematic/capsetup.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskedit.h"

namespace xsk {

using namespace schematic;
using schematic::cp;
using schematic::figlist;
using schematic::planclass;
using schematic::pooll;

// Plots the loaded element by scanning the figure list and turning everything found into point
// lists or single lines. An output function opens its file or driver, sets the raster factors
// where needed and calls plotxsk, which fills the run state pr and scans with plotmac, plotcon,
// plotpoly and plottext. Their output meets in plotplist, which picks the writer by pr.format and
// reports its errors. The settings functions at the end change the values that later plots read.
#define DASHFAC 0.013229166666666665   // pieces per database unit: 2 mm each
#define BUSHALF 37.795275590551185     // half the width of a bus bar
#define MMDSU 37.795275590551185
#define RASTERPEN 0.01
#define STATICDOTS 20

// The width is 0.3 mm at 37.795 units per mm. A negative speed means that no number has been
// chosen.
double hpcurpenwidth = 11.338582677165356, hpcurspeed = -1.0;
int hpfillmode = 1;

// The run state.
static struct {
    // 0 is HP-GL, 1 Postscript, 2 the LaserJet and 3 the generic printer.
    int format;
    FILE *out;
    double pen;
    double xoff, yoff;     // minus the element origin
    // markmode is 1 while a junction marker is drawn, tagsym holds the flag of the symbol last
    // entered, and a negative jnct means there is no junction marker.
    int markmode, tagsym, jnct;
    // Dots per database unit: one factor for the LaserJet, one per axis for the generic printer.
    // They must be set before plotxsk runs.
    double bpconvf, gpconvfx, gpconvfy;
    int scaleadj;
} pr;

// The emptied file name makes the next plot to a file ask for one.
void initplotstat()
{
    hpcurfilename[0] = 0;
    hpcurpenwidth = 11.338582677165356;
    hpcurspeed = -1.0;
    hpcurscaling = 1.0;
    hpfillmode = 1;
    pltrotatemode = 0;
}

// ---- Raster drivers ----------------------------------------------------------------------

static void todots(double x, double y, double fx, double fy, int *dx, int *dy)
{
    // The scan delivers points relative to the element origin; taking the offset away makes them
    // comparable with the bounds in cp again.
    x -= pr.xoff;
    y -= pr.yoff;
    // Rotated, the distance below the upper edge becomes the dot column and the distance from the
    // left edge the row. Adding 0.5 before floor rounds to the nearest dot.
    if (pltrotatemode) {
        *dx = (int)floor((cp.yu - y) * fx + 0.5);
        *dy = (int)floor((x - cp.xl) * fy + 0.5);
    } else {
        *dx = (int)floor((x - cp.xl) * fx + 0.5);
        *dy = (int)floor((y - cp.yl) * fy + 0.5);
    }
}

static int rasterpoly(const lay_poly_point *p, int n, int type, int generic)
{
    bitmap_poly_point fixed[STATICDOTS], *d = fixed;
    // Up to 20 points fit on the stack; longer lists go to the heap and must be freed after
    // drawing. Without memory the result is -2, which plotplist reports as a size error.
    if (n > STATICDOTS) {
        d = static_cast<bitmap_poly_point *>(m_malloc(sizeof *d * n));
        if (!d)
            return -2;
    }
    double fx = generic ? pr.gpconvfx : pr.bpconvf, fy = generic ? pr.gpconvfy : pr.bpconvf;
    for (int i = 0; i < n; i++) {
        todots(p[i].x, p[i].y, fx, fy, &d[i].x, &d[i].y);
        d[i].kind = p[i].kind;
    }
    int t = type == 1 ? BP_FILLED : type == 2 ? BP_OPEN : BP_CLOSED;
    int r = generic ? gp_drawpoly(d, n, t) : bp_drawpoly(d, n, t);
    if (d != fixed)
        m_free(d);
    return r;
}

// ---- Point lists ---------------------------------------------------------------------------

// One point list to the output: 0, or -1 after a message (the plot ends).
static int plotplist(const lay_poly_point *p, int n, int type)
{
    // A single point draws nothing and is no error.
    if (n < 2)
        return 0;
    int r;
    switch (pr.format) {
    case 0:
        // With filling switched off, HP-GL gets filled areas as type 0, a closed outline; the
        // other formats ignore hpfillmode.
        r = drawpoly(pr.out, p, n, type == 1 && !hpfillmode ? 0 : type, pr.pen, hpfpoint,
                     hpnpoint);
        break;
    case 1:
        r = pspoly(pr.out, p, n, type, pr.pen);
        break;
    default:
        r = rasterpoly(p, n, type, pr.format == 3);
    }
    if (r == 0)
        return 0;
    // Bad data in one list is reported, but the plot goes on without it.
    if (r == -3) {
        badplotdaterr();
        return 0;
    }
    if (r == -1)
        textwrerr();
    else
        vi_sizeerr();
    return -1;
}

static int plotline(double x1, double y1, double x2, double y2)
{
    lay_poly_point l[2] = {{(float)x1, (float)y1, 0}, {(float)x2, (float)y2, 0}};
    return plotplist(l, 2, 2);
}

// Splits each straight piece into an odd number of parts and draws every other one, so that it
// starts and ends with a dash. A length of 300 units gives 3.97, rounded up to 4 and raised to 5
// parts of 60: dashes run 0-60, 120-180 and 240-300.
static int plotdashpline(const lay_poly_point *p, int n)
{
    for (int i = 0; i + 1 < n; i++) {
        if (p[i + 1].kind != 0) {
            // Arcs are drawn solid as start, centre and end. The extra step makes the arc's end
            // the start of the next piece.
            if (i + 2 < n && plotplist(&p[i], 3, 2) != 0)
                return -1;
            i++;
            continue;
        }
        double x1 = p[i].x, y1 = p[i].y, dx = p[i + 1].x - x1, dy = p[i + 1].y - y1;
        int k = (int)ceil(hypot(dx, dy) * DASHFAC);
        // A piece without length gives 0 here, and k is a divisor below.
        if (k < 1)
            k = 1;
        if (k % 2 == 0)
            k++;
        for (int j = 0; j < k; j += 2)
            if (plotline(x1 + dx * j / k, y1 + dy * j / k, x1 + dx * (j + 1) / k,
                         y1 + dy * (j + 1) / k) != 0)
                return -1;
    }
    return 0;
}

// ---- Scan callbacks ------------------------------------------------------------------------

static int plotmac(void *, cap_macro *mac, int, int, const char *, int *, int *)
{
    // Symbols set the flag that plotpoly and plottext test and labels clear it; other classes
    // leave it as it was.
    if (mac->elclass == DDB_CL_SYMBOL)
        pr.tagsym = mac->tagsym;
    else if (mac->elclass == DDB_CL_LABEL)
        pr.tagsym = 0;
    return 2;
}

// Declared ahead because plotcon passes both callbacks to the scan of the junction marker.
static int plotpoly(void *, cap_polygon *p, lay_poly_point *pts, int, int *, int elclass, int);
static int plottext(void *, cap_text *t, double x, double y, double angle, int mirror,
                    double size, const char *shown, int, int elclass);

static int plotcon(void *, cap_connection *, int, int joint, double x1, double y1, double x2,
                   double y2, int busflag, int, int *)
{
    if (joint) {
        if (pr.jnct < 0)
            return 0;
        // plotpoly drops marker shapes in a plan unless markmode is set, so it is raised just for
        // this scan and restored even when the scan fails.
        int old = pr.markmode;
        pr.markmode = 1;
        int r = c_scanpool(pr.jnct, x1, y1, 0, 0, nullptr, nullptr, plotpoly, plottext, nullptr);
        pr.markmode = old;
        return r;
    }
    if (busflag) {
        // The bar reaches 1 mm beyond the line on all sides and is drawn as a closed outline. The
        // first point is moved down and left, the second up and right, so this counts on x1 <= x2
        // and y1 <= y2.
        lay_poly_point r[4] = {{(float)(x1 - BUSHALF), (float)(y1 - BUSHALF), 0},
                               {(float)(x2 + BUSHALF), (float)(y1 - BUSHALF), 0},
                               {(float)(x2 + BUSHALF), (float)(y2 + BUSHALF), 0},
                               {(float)(x1 - BUSHALF), (float)(y2 + BUSHALF), 0}};
        return plotplist(r, 4, 0);
    }
    return plotline(x1, y1, x2, y2);
}

static int plotpoly(void *, cap_polygon *p, lay_poly_point *pts, int, int *, int elclass, int)
{
    // These exclusions hold for plans only; when a symbol itself is plotted, its shapes are all
    // considered.
    if (planclass == DDB_CL_PLAN) {
        if (elclass == DDB_CL_MARKER && !pr.markmode)
            return 0;
        if ((elclass == DDB_CL_SYMBOL || elclass == DDB_CL_MARKER) && pr.tagsym)
            return 0;
    }
    // Lines are drawn open, type 1 filled and type 5 dashed. Other polygon types leave no trace on
    // the plot.
    switch (p->ptype) {
    case 0:
        return plotplist(pts, p->pn, 2);
    case 1:
        return plotplist(pts, p->pn, 1);
    case 5:
        return plotdashpline(pts, p->pn);
    }
    return 0;
}

static int plottline(void *, double x1, double y1, double x2, double y2)
{
    return plotline(x1, y1, x2, y2);
}

static int plottext(void *, cap_text *t, double x, double y, double angle, int mirror,
                    double size, const char *shown, int, int elclass)
{
    // Texts of mode 1 aren't plotted, nor is a marker text that reads just "#".
    if (t->mode == 1)
        return 0;
    if (planclass == DDB_CL_PLAN && (elclass == DDB_CL_SYMBOL || elclass == DDB_CL_MARKER) &&
        pr.tagsym)
        return 0;
    if (elclass == DDB_CL_MARKER && strcmp(shown, "#") == 0)
        return 0;
    // The text is broken into strokes, each coming back through plottline, so every format gets it
    // as plain lines.
    return c_vecttext(x, y, angle, mirror, size, shown, plottline, nullptr);
}

// Returns 0, or -1 as soon as one scan fails. Callers add no message of their own then, since
// plotplist has already reported output errors.
int plotxsk(int format, FILE *out, double penwidth)
{
    pr.format = format;
    pr.out = out;
    pr.pen = penwidth;
    pr.xoff = -cp.nx;
    pr.yoff = -cp.ny;
    pr.markmode = 0;
    pr.tagsym = 0;
    pr.jnct = getjnctmacidx();
    for (cap_figure_node *n = figlist; n; n = n->next) {
        // The scan window is set to the full element bounds again before each entry.
        scanrlx = cp.xl;
        scanrly = cp.yl;
        scanrux = cp.xu;
        scanruy = cp.yu;
        if (c_scanflist(n, pr.xoff, pr.yoff, 0, 1, plotmac, plotcon, plotpoly, plottext,
                        nullptr) != 0)
            return -1;
    }
    return 0;
}

// ---- Outputs -------------------------------------------------------------------------------

// The plot file: the set name or asked; never a design file. 0 or -1.
static int plotfname(char *name, const char *format)
{
    if (hpcurfilename[0]) {
        snprintf(name, CAP_MAXPATH + 1, "%s", hpcurfilename);
    } else {
        name[0] = 0;
        if (vi_askplotfname(name, format) != 0)
            return -1;
        if (!name[0]) {
            vi_badname();
            return -1;
        }
    }
    // A name set in advance is checked just like one typed in.
    return chkplotfname(name);
}

int plothpgl(const char *file, int pen)
{
    FILE *fp = fopen(file, "w");
    if (!fp) {
        textwrerr();
        return -1;
    }
    // r stays -1 until the closing sequence has been written, so every earlier way out counts as a
    // failure.
    int r = -1;
    if (hpinit(fp) != 0 || hpspeed(fp, hpcurspeed) != 0 || hppen(fp, pen) != 0) {
        textwrerr();
    } else if (plotxsk(0, fp, hpcurpenwidth / hpcurscaling) == 0) {
        if (hpterm(fp) != 0)
            textwrerr();
        else
            r = 0;
    }
    // Buffered output may fail only at closing, so that counts as a write error too. When r is
    // already -1, a second message is avoided.
    if (fclose(fp) != 0 && r == 0) {
        textwrerr();
        r = -1;
    }
    return r;
}

int plotps(const char *file)
{
    FILE *fp = fopen(file, "w");
    if (!fp) {
        textwrerr();
        return -1;
    }
    int r = -1;
    if (psinit(fp) != 0) {
        textwrerr();
    } else if (plotxsk(1, fp, hpcurpenwidth) == 0) {
        if (psterm(fp) != 0)
            textwrerr();
        else
            r = 0;
    }
    if (fclose(fp) != 0 && r == 0) {
        textwrerr();
        r = -1;
    }
    return r;
}

// Dots per unit at which the element fills the bitmap on each axis, with the sides swapped for a
// rotated plot. For 200 by 100 units on 1000 by 1000 dots this gives about 5 and 10, rotated 10
// and 5. The 0.01 keeps an element without width or height from dividing by zero.
static void fitscale(int bx, int by, double *fx, double *fy)
{
    double w = cp.xu - cp.xl + 0.01, h = cp.yu - cp.yl + 0.01;
    if (pltrotatemode) {
        double t = w;
        w = h;
        h = t;
    }
    *fx = bx / w;
    *fy = by / h;
}

int plotlaser(const char *file)
{
    int r = bp_open(file);
    if (r != 0) {
        if (r == -1)
            textwrerr();
        else
            hg_prtdialog(xskmsg("MSGBITMAPERR"));
        return -1;
    }
    int bx, by;
    bp_getbmsize(&bx, &by);
    double fx, fy;
    fitscale(bx, by, &fx, &fy);
    // The smaller factor serves both axes, so the whole element fits and keeps its proportions.
    pr.bpconvf = fmin(fx, fy);
    if (plotxsk(2, nullptr, RASTERPEN) != 0) {
        // A failed plot is aborted rather than closed, and plotxsk's failure needs no further
        // message here.
        bp_abort();
        return -1;
    }
    r = bp_close();
    if (r != 0) {
        if (r == -1)
            textwrerr();
        else
            vi_sizeerr();
        return -1;
    }
    return 0;
}

int ehprunplot()
{
    if (planclass < 0) {
        illcall();
        return -1;
    }
    int pen;
    // Pen and file name are asked for before anything is opened, so cancelling either one leaves
    // existing files alone.
    if (askpen(&pen) != 0)
        return -1;
    char name[CAP_MAXPATH + 1];
    if (plotfname(name, "HP-GL") != 0)
        return -1;
    if (plothpgl(name, pen) != 0)
        return -1;
    hg_prtdialog(xskmsg("MSGHPDONE"));
    return 0;
}

int epsrunout()
{
    if (planclass < 0) {
        illcall();
        return -1;
    }
    char name[CAP_MAXPATH + 1];
    if (plotfname(name, "Postscript") != 0)
        return -1;
    if (plotps(name) != 0)
        return -1;
    hg_prtdialog(xskmsg("MSGPSDONE"));
    return 0;
}

int ebprunout()
{
    if (planclass < 0) {
        illcall();
        return -1;
    }
    char name[CAP_MAXPATH + 1];
    // Like the other outputs, a design file is never overwritten by a plot.
    if (plotfname(name, "HP Laser") != 0)
        return -1;
    if (plotlaser(name) != 0)
        return -1;
    hg_prtdialog(xskmsg("MSGBPDONE"));
    return 0;
}

int egprunout()
{
    if (planclass < 0) {
        illcall();
        return -1;
    }
    int r = gp_open();
    if (r != 0) {
        if (r == -1)
            textwrerr();
        else
            hg_prtdialog(xskmsg("MSGBITMAPERR"));
        return -1;
    }
    int bx, by;
    gp_getbmsize(&bx, &by);
    gp_getbmfac(&pr.gpconvfx, &pr.gpconvfy);
    double fx, fy;
    fitscale(bx, by, &fx, &fy);
    pr.scaleadj = 0;
    // The driver's own factors are kept if the element fits the page with them. If it is too large
    // on either axis, both are replaced by the fitted ones, and scaleadj selects the closing
    // message that says so.
    if (fx < pr.gpconvfx || pr.gpconvfy > fy) {
        pr.gpconvfx = fx;
        pr.gpconvfy = fy;
        pr.scaleadj = 1;
    }
    if (plotxsk(3, nullptr, RASTERPEN) != 0) {
        // The driver must be closed after a failed plot as well; its result no longer matters
        // then.
        gp_close();
        return -1;
    }
    if (gp_close() != 0) {
        textwrerr();
        return -1;
    }
    hg_prtdialog(pr.scaleadj ? xskmsg("MSGPRNTSCALE")
                             : xskmsg("MSGGPDONE"));
    return 0;
}

// ---- Settings ------------------------------------------------------------------------------

int ehpplotfile()
{
    char name[CAP_MAXPATH + 1];
    snprintf(name, sizeof name, "%s", hpcurfilename);
    if (vi_askplotfname(name, "Plotdatei") != 0)
        return -1;
    // A single "-" clears the set name, so that each plot asks again. The new name is stored only
    // after the check, so a refused one leaves the old setting.
    if (strcmp(name, "-") == 0)
        name[0] = 0;
    if (name[0] && chkplotfname(name) != 0)
        return -1;
    snprintf(hpcurfilename, sizeof hpcurfilename, "%s", name);
    return 0;
}

int ehppenwidth()
{
    double v = hpcurpenwidth;
    if (getdist(&v, xskmsg("MSGASKPWIDTH"), 0) != 0)
        return -1;
    // The limits are 0.01 mm and 10 mm in database units.
    if (v < 0.37795275590551186 || v > 377.9527559055118) {
        vi_badvalue();
        return -1;
    }
    hpcurpenwidth = v;
    return 0;
}

int ehpspeed()
{
    for (;;) {
        char p[64], buf[3] = "";
        if (hpcurspeed < -1e-20)
            snprintf(p, sizeof p, "%s", xskmsg("MSGASKSPEEDS"));
        else
            snprintf(p, sizeof p, xskmsg("MSGASKSPEEDN"),
                     hpcurspeed);
        // Two characters at most, which limits the speed to 99.
        hg_readtext(p, buf, 2);
        // An empty answer or a lone Ctrl-C ends the question with an error and keeps the old
        // speed.
        if ((buf[0] == 3 && !buf[1]) || !buf[0]) {
            vi_badvalue();
            return -1;
        }
        if ((buf[0] == 's' || buf[0] == 'S') && !buf[1]) {
            hpcurspeed = -1.0;
            return 0;
        }
        char *end;
        long v = strtol(buf, &end, 10);
        // The whole input must be a number: "4x" stops at the x and "-5" is negative, so both lead
        // to the question being asked again.
        if (*end == 0 && v >= 0 && v <= 99) {
            hpcurspeed = (double)v;
            return 0;
        }
    }
}

int ehpscale()
{
    char p[64], buf[7] = "";
    snprintf(p, sizeof p, xskmsg("MSGASKSCALE"),
             hpcurscaling);
    hg_readtext(p, buf, 6);
    int dots = 0, ok = buf[0] != 0;
    // The characters are checked by hand because atof would accept "2abc" as 2. Faulty input such
    // as "1.2.3" becomes 0, which the range test below rejects.
    for (const char *c = buf; *c; c++) {
        if (*c == '.')
            dots++;
        else if (*c < '0' || *c > '9')
            ok = 0;
    }
    double v = ok && dots <= 1 ? atof(buf) : 0;
    if (v < 0.1 || v > 100.0) {
        vi_badvalue();
        return -1;
    }
    hpcurscaling = v;
    return 0;
}

// Stores a menu choice of 0 or 1. Any other result leaves the value alone and still returns 0, so
// callers can't tell a cancelled menu from a choice.
static int choice(int menu, int *value)
{
    for (;;) {
        int l = stdmenumouse(menu, *value, 0);
        if (l == XSK_CODEREPEAT)
            continue;
        if (l == 0 || l == 1)
            *value = l;
        return 0;
    }
}

int ehpfill()
{
    return choice(111, &hpfillmode);
}

int ehprotmode()
{
    return choice(112, &pltrotatemode);
}

} // namespace xsk
