// Plot traversal, layer table and power-plane plots (see camplot.h).
#include "cam/camplot.h"

#include <math.h>
#include <string.h>

#include "base/memalloc.h"
#include "cam/camaper.h"
#include "cam/camdrill.h"
#include "cam/camgbfill.h"
#include "cam/camgerber.h"
#include "cam/camhpgl.h"
#include "cam/campen.h"
#include "cam/camraster.h"
#include "cam/camset.h"
#include "layout/layfont.h"
#include "layout/laypowsp.h"
#include "layout/layscan.h"
#include "layout/geometry/pathcalc.h"

// Walks the nodes of figlist for one layer selection and sends what belongs to it to the back end
// of pltformat. plotlayer stores format, file, selection and pen width in module variables, then
// plotfelem scans each node with the callbacks plotpoly, plotpath, plottext and plotdrill. These
// pass their shapes through plotplist or plotwideline, and backend turns the resulting code into 0
// or -1 with plt_errmsg. Since the callbacks read the module variables, plotlayer has to set them
// before a scan, and two plots cannot be interleaved.
int pltformat = PLT_GERBER, pltcurlayer, pltcurtabc = -1, pltpowlmode, pltpowlidx, plterrflag;
double pltpenwidth;
FILE *pltoutfile;
char plt_errmsg[120];
int pltlaytbstd[100], pltlaytbpow[12], pltlaytbdoc[100][3], pltlaytbspc[11];

static const char *writefailmsg = "Schreiben der ASCII-Datei fehlgeschlagen!";
static const char *memorymsg = "Speicher voll!";

// ---- Layer table ------------------------------------------------------------

void initplotlaytab()
{
    // The start value must be negative: without a plot code, plotlayenable and plotpowlaychk take
    // any entry of 0 or more as selected.
    for (int &v : pltlaytbstd)
        v = -1;
    for (int &v : pltlaytbpow)
        v = -1;
    for (auto &d : pltlaytbdoc)
        for (int &v : d)
            v = -1;
    for (int &v : pltlaytbspc)
        v = -1;
}

// Gives the table cell of a layer code, or null for a code outside the four ranges, so that
// reading and writing share one range check.
static int *laytabslot(int code)
{
    if (code >= 0 && code < 100)
        return &pltlaytbstd[code];
    if (code >= LAY_POWLAY0 && code < LAY_POWLAY0 + 12)
        return &pltlaytbpow[code - LAY_POWLAY0];
    if (code >= LAY_DOCLAY0) {
        // Documentary codes step by 16 per layer with the side in the remainder. An offset of 34
        // gives n = 2, s = 2 and a valid cell; 35 gives s = 3 and null.
        int n = (code - LAY_DOCLAY0) / 16, s = (code - LAY_DOCLAY0) % 16;
        if (n <= 99 && s < 3)
            return &pltlaytbdoc[n][s];
        return nullptr;
    }
    // Special codes count downwards: -1 is index 0, -11 is index 10.
    if (code >= -11 && code <= -1)
        return &pltlaytbspc[-code - 1];
    return nullptr;
}

// An unknown code reads as -1, the same as a layer that is not plotted, so plotlayenable can ask
// for any layer.
int getplotlaytab(int code)
{
    int *p = laytabslot(code);
    return p ? *p : -1;
}

int setplotlaytab(int code, int value)
{
    int *p = laytabslot(code);
    if (!p)
        return -1;
    *p = value;
    return 0;
}

// Lets the pen and colour loops skip a code that no layer uses. The comparison is exact, so a
// negative value would match disabled entries too.
int testplottabcode(int value)
{
    for (int v : pltlaytbstd)
        if (v == value)
            return 1;
    for (int v : pltlaytbpow)
        if (v == value)
            return 1;
    for (auto &d : pltlaytbdoc)
        for (int v : d)
            if (v == value)
                return 1;
    for (int v : pltlaytbspc)
        if (v == value)
            return 1;
    return 0;
}

// *idx is written only when the result is 1; with 0 or -1 the caller's variable stays as it was.
int plotpowlaychk(int code, int plotcode, int *idx)
{
    int count = 0, found = -1;
    if (code == PLT_LAYTAB) {
        for (int i = 0; i < 12; i++) {
            int v = pltlaytbpow[i];
            // A negative plotcode counts every enabled power layer, otherwise only those with
            // exactly this code. Entries 1 and 2 give a count of 2 for plotcode -1, but 1 for
            // plotcode 2.
            if (plotcode < 0 ? v >= 0 : v == plotcode) {
                count++;
                found = i;
            }
        }
    } else if (code >= LAY_POWLAY0 && code < LAY_POWLAY0 + 12) {
        count = 1;
        found = code - LAY_POWLAY0;
    }
    if (count > 1)
        return -1;
    if (count == 0)
        return 0;
    if (cp.powlaynet[found] < 0)
        return -1;
    *idx = found;
    return 1;
}

// ---- Layer enable -----------------------------------------------------------

int plotlayenable(int a)
{
    // The first matching test enables the item. A drill-only selection refuses every layer; its
    // holes still come out because plotdrill does not ask here in drill format.
    int c = pltcurlayer;
    if (c == PLT_DRILLONLY)
        return 0;
    // The symbolic top layer is replaced before any comparison, so that it matches both its table
    // entry and a selection by number.
    if (a == LAY_LAYTOP)
        a = cp.toplayer;
    if (c == PLT_LAYTAB) {
        // No match here is not yet a refusal: the border and mark layer tests below can still add
        // the item to a table plot.
        int v = getplotlaytab(a);
        if (pltcurtabc < 0 ? v >= 0 : v == pltcurtabc)
            return 1;
    }
    if (a == c)
        return 1;
    if (pltalllaymode == 1) {
        if (a == LAY_LAYALL && c >= 0 && c <= 99)
            return 1;
        // Inner means strictly between the outer layers: with a toplayer of 3 these are layers 1
        // and 2.
        if (a == LAY_LAYINNER && c >= 1 && c <= cp.toplayer - 1)
            return 1;
        // Side 2 of a documentary layer joins sides 0 and 1 of the same layer: offset 18 is
        // plotted with selections at offsets 16 and 17, not with 32.
        if (a >= LAY_DOCLAY0 && (a - LAY_DOCLAY0) % 16 == 2 && c >= LAY_DOCLAY0 &&
            (c - LAY_DOCLAY0) / 16 == (a - LAY_DOCLAY0) / 16 && (c - LAY_DOCLAY0) % 16 < 2)
            return 1;
    }
    // A single power layer is left out because plotpoly draws the outline there by itself, with
    // its own width.
    if (pltbordermode == 1 && a == -2 && !(c >= LAY_POWLAY0 && c < LAY_POWLAY0 + 12))
        return 1;
    if (pltmrklaymode == 1 && pltmarklay != LS_NOLAYER && a == pltmarklay)
        return 1;
    return 0;
}

// ---- Dispatch ---------------------------------------------------------------

// The result of a back end: 0 continue, -1 stop with the message set.
static int backend(int r)
{
    if (r == 0)
        return 0;
    // An inexact result does not stop the traversal. plotlayer can therefore return 0 with
    // plt_errmsg filled, and callers must go by the return value, not by the text.
    if (r == -3) {
        snprintf(plt_errmsg, sizeof plt_errmsg, "Der Plot ist ungenau oder unvollstaendig!");
        return 0;
    }
    snprintf(plt_errmsg, sizeof plt_errmsg, "%s", r == -1 ? writefailmsg : memorymsg);
    return -1;
}

int plotplist(const lay_poly_point *pts, int n, int type, int fastcls)
{
    switch (pltformat) {
    case PLT_HPGL:
        return hppoly(pltoutfile, pts, n, type, pltpenwidth);
    case PLT_PS:
        return pspoly(pltoutfile, pts, n, type, pltpenwidth);
    case PLT_LASER:
        return bppoly(pts, n, type);
    case PLT_GENERIC:
        return gppoly(pts, n, type);
    case PLT_GERBER:
        break;
    default:
        return 0;       // drill and insertion data draw nothing
    }
    if (type == PLT_FILLED && fastcls > 0)
        return gbfastpoly(fastcls, pts, n);
    return gbpoly(pts, n, type);
}

// Uses the first way that fits: a Gerber aperture for the width, one filled polygon per segment if
// the line is wider than the pen, or a plain stroke with the pen. The result is a raw back-end
// code that the caller hands to backend.
int plotwideline(const lay_poly_point *pts, int n, double width, int mode)
{
    if (pltformat == PLT_GERBER) {
        double w;
        int d = gblinemask(width, &w, 1);
        if (d >= 0)
            return gbpline(pts, n, d, mode);
    }
    if (width > pltpenwidth + pltaccuracy) {
        // Four points make four segments when closed, but three when open.
        int segs = mode == PLT_CLOSED ? n : n - 1;
        // A closed line needs its closing segment: the list with its first
        // point repeated.
        lay_poly_point *list = const_cast<lay_poly_point *>(pts);
        lay_poly_point tmp[64];
        lay_poly_point *heap = nullptr;
        if (mode == PLT_CLOSED) {
            if (n + 1 <= 64) {
                list = tmp;
            } else {
                heap = static_cast<lay_poly_point *>(m_malloc(sizeof(lay_poly_point) * (n + 1)));
                if (!heap)
                    return -2;
                list = heap;
            }
            memcpy(list, pts, sizeof(lay_poly_point) * n);
            list[n] = pts[0];
        }
        int ln = mode == PLT_CLOSED ? n + 1 : n;
        int r = 0;
        for (int i = 0; i < segs && r == 0; i++) {
            // A kind other than 0 marks an arc centre, where no segment starts. The open list
            // start, centre, end thus yields one polygon, from i = 0.
            if (list[i].kind != 0)
                continue;
            lay_poly_point *o;
            int on;
            pa_psegpoly(list, ln, i, width, &o, &on);
            if (on <= 0)
                continue;
            // The points are copied because o is not owned here; seg stays valid whatever
            // plotplist does. The count must not exceed PA_WIDEARCN.
            lay_poly_point seg[PA_WIDEARCN];
            memcpy(seg, o, sizeof(lay_poly_point) * on);
            r = plotplist(seg, on, PLT_FILLED, 0);
        }
        m_free(heap);
        return r;
    }
    // The line comes out wider than asked. With a pen of 0.25, a width of 0.2 is counted and marks
    // the node through plterrflag, while 0.245 is tolerated.
    if (pltformat == PLT_GERBER && width < pltpenwidth - 0.01) {
        pltfillerrcnt++;
        plterrflag = 1;
    }
    return plotplist(pts, n, mode, 0);
}

// ---- Scan callbacks ---------------------------------------------------------
//
// The callbacks take the scan's context form and keep nothing of their own
// between calls: a plot may run from inside another scan's callback.

static int plotpoly(void *, lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int, int *)
{
    int n = rec->npoints;
    // This comes before the layer test, so a power plane gets its outline whatever layer the
    // outline lies on.
    if (pltpowlmode && rec->ptype == LAY_POLY_OUTLINE)
        return backend(plotwideline(pts, n, pltpowbordwd, PLT_CLOSED));
    if (!plotlayenable(layer))
        return 0;
    int r = 0;
    switch (rec->ptype) {
    case 1:
    case 4:
    case 6:
        r = plotplist(pts, n, PLT_FILLED, pltformat == PLT_GERBER ? gbchkfpoly() : 0);
        break;
    case LAY_POLY_OUTLINE:
        r = plotplist(pts, n, PLT_CLOSED, 0);
        break;
    case 5:
        r = plotplist(pts, n, PLT_OPEN, 0);
        break;
    case 9:
        // Type 9 draws only on power planes; in other plots it is passed over without an error.
        if (pltpowlmode)
            r = plotwideline(pts, n, pltpowplanewd, PLT_CLOSED);
        break;
    default:
        break;
    }
    return backend(r);
}

static int plotpath(void *, lay_path_rec *rec, lay_poly_point *pts, int layer, int, int *)
{
    if (!plotlayenable(layer))
        return 0;
    // Postscript strokes a path with its own width; round caps and joins
    // give its rounded ends.
    if (pltformat == PLT_PS)
        return backend(pspoly(pltoutfile, pts, rec->npoints, PLT_OPEN, rec->width));
    return backend(plotwideline(pts, rec->npoints, rec->width, PLT_OPEN));
}

static int plottline(double x1, double y1, double x2, double y2)
{
    lay_poly_point p[2] = {{float(x1), float(y1), 0}, {float(x2), float(y2), 0}};
    return backend(plotplist(p, 2, PLT_OPEN, 0));
}

static int plottext(void *, lay_text_rec *, double x, double y, double angle, int mirror,
                    int layer, double size, const char *text, int)
{
    if (!plotlayenable(layer))
        return 0;
    // Insertion data needs the text and its position, not its strokes, so this branch comes before
    // the vector font.
    if (pltformat == PLT_INSERT)
        return backend(inscommand(pltoutfile, text, x, y, angle));
    return l_vecttext(x, y, angle, mirror, size, 0, pltmirrormode / 2, text, plottline) ? -1 : 0;
}

// The list is start, centre with kind 1, end; the angles are in radians. The result is a raw
// back-end code.
static int plotarc(double cx, double cy, double r, double a0, double a1)
{
    lay_poly_point p[3] = {{float(cx + r * cos(a0)), float(cy + r * sin(a0)), 0},
                           {float(cx), float(cy), 1},
                           {float(cx + r * cos(a1)), float(cy + r * sin(a1)), 0}};
    return plotplist(p, 3, PLT_OPEN, 0);
}

static int plotfcircle(double x, double y, double r)
{
    // Two half circles: from bottom to top around the centre, then from the last entry back to the
    // first point.
    lay_poly_point p[4] = {{float(x), float(y - r), 0},
                           {float(x), float(y), 1},
                           {float(x), float(y + r), 0},
                           {float(x), float(y), 1}};
    return plotplist(p, 4, PLT_FILLED, 0);
}

static int plotdrill(void *, lay_drill_rec *rec, double x, double y, int, int net, int *)
{
    if (pltformat == PLT_DRILL) {
        int r = droutcoord(pltoutfile, l_getscpoolidx(), rec->dclass, x, y);
        // Here -2 means that dr_errmsg holds the text; backend would report it as a lack of
        // memory.
        if (r == -2) {
            snprintf(plt_errmsg, sizeof plt_errmsg, "%s", dr_errmsg);
            return -1;
        }
        return backend(r);
    }
    if (!pltpowlmode)
        return 0;
    // The scan delivers positions relative to the plot origin, so the origin is added back for the
    // lookup in layout coordinates.
    int con = l_getpowspcon(x + pltxorg, y + pltyorg, pltpowlidx, nullptr);
    if (con == -2) {
        snprintf(plt_errmsg, sizeof plt_errmsg, "%s", memorymsg);
        return -1;
    }
    // A negative con never connects, even if net has the same negative value.
    int connected = con >= 0 && con == net;
    if (pltformat == PLT_GERBER && gbchkfdrill(connected))
        return backend(gbfastdrill(x, y, connected));
    double rad = rec->radius;
    if (connected) {
        double r = rad + pltpowhtrange / 2 + pltpowhtmdist;
        double w = pltpenwidth;
        // th is the angle that half a pen width spans at radius r, from the cosine rule with a
        // chord of w / 2. For r = 1 and w = 0.2, c is 0.995 and th about 0.1. A pen wider than 4 r
        // would push c below -1, outside the range of acos.
        double c = 1 - w * w / (8 * r * r);
        double th = c >= -1 ? acos(c) : M_PI;
        // Each arc covers 60 degrees less th at both ends, so that the round pen does not run into
        // the gaps. From pi / 6 on nothing would be left; the limit lies just below. With th = 0.1
        // the first arc runs from about -0.42 to 0.42.
        if (th < 0.5234987755982988)
            for (int i = 0; i < 4; i++) {
                double mid = i * M_PI / 2;
                int res = backend(plotarc(x, y, r, mid - M_PI / 6 + th, mid + M_PI / 6 - th));
                if (res != 0)
                    return res;
            }
        if (pltformat == PLT_GERBER)
            gbdrwhtcnt++;
        return 0;
    }
    return backend(plotfcircle(x, y, rad + pltpowisrange / 2 + pltpowismdist));
}

static int plotfelem(lay_figure_node *node)
{
    lay_scancbs cbs{};
    cbs.poly = plotpoly;
    cbs.path = plotpath;
    cbs.text = plottext;
    cbs.drill = plotdrill;
    // Cleared for each node, so that an overdraw marks only the node that caused it.
    plterrflag = 0;
    int r = li_scanflistc(node, -pltxorg, -pltyorg, 0, 0, 1, &cbs);
    if (plterrflag)
        node->flags |= CAM_FL_PLTERR;
    return r == 0 ? 0 : -1;
}

void clrplterrattr()
{
    for (lay_figure_node *n = figlist; n; n = n->next)
        n->flags &= ~CAM_FL_PLTERR;
}

int plotlayer(int format, FILE *fp, int code, int plotcode, double penwidth)
{
    pltformat = format;
    pltoutfile = fp;
    pltcurlayer = code;
    pltcurtabc = plotcode;
    pltpenwidth = penwidth;
    plt_errmsg[0] = 0;
    int idx = 0;
    // Checked before the walk, so that a faulty power-layer selection draws nothing.
    int pc = plotpowlaychk(code, plotcode, &idx);
    if (pc < 0) {
        snprintf(plt_errmsg, sizeof plt_errmsg, "Die Plot Versorgungslagenauswahl ist fehlerhaft!");
        return -1;
    }
    pltpowlmode = pc;
    pltpowlidx = pc ? idx : 0;
    for (lay_figure_node *n = figlist; n; n = n->next)
        if (plotfelem(n) != 0) {
            // An empty text means that no back end reported the failure, so it came from the scan
            // itself.
            if (!plt_errmsg[0])
                snprintf(plt_errmsg, sizeof plt_errmsg, "%s", memorymsg);
            return -1;
        }
    return 0;
}

void updpltorg()
{
    // Only an origin in a left corner of the workspace follows, so that the
    // output coordinates stay positive.
    if (fabs(pltxorg - cp.wslx) > 0.01)
        return;
    if (fabs(pltyorg - cp.wsly) > 0.01 && fabs(pltyorg - cp.wsuy) > 0.01)
        return;
    pltxorg = cp.wslx;
    // The lower corner applies with neither or both of mirroring and rotation, the upper one with
    // just one of them.
    pltyorg = pltmirrored() == (pltrotatemode != 0) ? cp.wsly : cp.wsuy;
}
