// Schematic editor: picking -- the item under the cursor by its kind, with
// the distance rules of each kind, and the corner and segment picks of
// polygons and wires.
#include "schematic/xsk/xskedit.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "graphics/hginput.h"
#include "graphics/visifmot.h"
#include "layout/geometry/polycalc.h"
#include "schematic/capfont.h"
#include "schematic/capscan.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskview.h"

namespace xsk {

using namespace schematic;
using schematic::figlend;
using schematic::figlist;
using schematic::figlold;
using schematic::pfname;
using schematic::planname;
using schematic::unsavedplan;
using schematic::figlchanged;
using schematic::cp;
using schematic::pooll;
using schematic::planclass;

// Finds the item nearest to a point by scanning the figure list with callbacks that measure
// distances and keep the best hit in these shared variables. pickfelem stores the point, mode and
// limit, clears the best hit and scans one list entry at a time; tpkmac, tpkpoly and tpktext then
// measure what they are handed and report through takebest. The corner and segment picks walk the
// stored points without a scan, but also take their limit from pickmaxdist. As this state is
// global, one pick must finish before the next starts.
double pickxcoord, pickycoord, pickmaxdist, pickmindist;
int pickelemtyp, pickmintidx;
cap_figure_node *pickcurelem, *pickminelem;
char pickminpin[41], pickcurpin[41];

#define NOBEST 1e30

double pickcatch()
{
    // Dividing by the zoom keeps the catch distance constant on screen; a zoom of zero or less
    // counts as 1.
    return XSK_PICKDIST / (curzoom > 0 ? curzoom : 1);
}

namespace {

double segdist(double px, double py, double ax, double ay, double bx, double by)
{
    double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    // t is the foot of the perpendicular as a fraction of the segment, clamped to its ends. For
    // (0,0)-(10,0) the point (13,4) gives t = 1.3, clamped to 1, and the distance 5. A segment
    // without length keeps t = 0 and measures to a.
    double t = l2 > 1e-20 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return hypot(px - ax - t * dx, py - ay - t * dy);
}

// Distance from an arc leaving s round c (kind 1 counter-clockwise, 2
// clockwise) to e.
double arcdist(double px, double py, const lay_poly_point &s, const lay_poly_point &c,
               const lay_poly_point &e)
{
    double r = hypot(s.x - c.x, s.y - c.y);
    double a0 = atan2(s.y - c.y, s.x - c.x), a1 = atan2(e.y - c.y, e.x - c.x);
    double ap = atan2(py - c.y, px - c.x);
    // Swapping the ends of a clockwise arc lets the sweep below be counted counter-clockwise in
    // both cases.
    if (c.kind == P_CW) {
        double t = a0;
        a0 = a1;
        a1 = t;
    }
    // atan2 differences lie between -2 pi and 2 pi, so adding 4 pi keeps the fmod argument
    // positive. From 0 to 90 degrees span is 90; the same ends clockwise give 270.
    double span = fmod(a1 - a0 + 4 * M_PI, 2 * M_PI), at = fmod(ap - a0 + 4 * M_PI, 2 * M_PI);
    // Equal start and end directions mean a full circle, not an empty arc.
    if (span < 1e-12)
        span = 2 * M_PI;
    if (at <= span)
        return fabs(hypot(px - c.x, py - c.y) - r);
    // Outside the sweep the nearest point of the arc is one of its ends.
    return fmin(hypot(px - s.x, py - s.y), hypot(px - e.x, py - e.y));
}

// Unsigned distance to the outline of a point list (arcs by their centres).
double pathdist(const lay_poly_point *p, int n, int closed, double x, double y)
{
    double best = NOBEST;
    if (n == 1)
        return hypot(x - p[0].x, y - p[0].y);
    int last = closed ? n : n - 1;
    for (int i = 0; i < last; i++) {
        // An arc centre starts no piece of its own; the corner before it has already measured the
        // arc.
        if (p[i].kind != P_CORNER)
            continue;
        const lay_poly_point &a = p[(i + 1) % n];
        double d;
        // An arc takes three entries: start, centre, end. The modulo lets a closed list of one
        // corner and one centre work as a full circle, since its end is its start again.
        if (a.kind != P_CORNER && (closed || i + 2 < n)) {
            d = arcdist(x, y, p[i], a, p[(i + 2) % n]);
        } else {
            d = segdist(x, y, p[i].x, p[i].y, a.x, a.y);
        }
        best = fmin(best, d);
    }
    // A list in which no piece was measured falls back to its first point, so the caller never
    // gets NOBEST.
    return best == NOBEST ? hypot(x - p[0].x, y - p[0].y) : best;
}

int closedtype(int t)
{
    return t != CAP_POLY_LINE && t != CAP_POLY_DOTTED;
}

// Signed distance to a polygon: negative inside an area.
double polydist(const lay_poly_point *p, int n, int closed, double x, double y)
{
    // The table gives the sign for areas. If it can't be set up, or there are fewer than three
    // entries, the unsigned outline distance is used and the inside is no longer negative.
    if (closed && n > 2) {
        pdist_table t;
        if (p_tabdinit(&t, p, n) == 0) {
            double d = p_tabdist(&t, x, y);
            p_tabdterm(&t);
            return d;
        }
    }
    return pathdist(p, n, closed, x, y);
}

// Negative inside, by the distance to the nearest edge, otherwise the straight distance to the
// box. For a box from (0,0) to (10,4), the point (3,1) gives -1 and (13,8) gives 5.
double boxdist(double x, double y, double lx, double ly, double ux, double uy)
{
    if (x >= lx && x <= ux && y >= ly && y <= uy)
        return -fmin(fmin(x - lx, ux - x), fmin(y - ly, uy - y));
    double dx = fmax(fmax(lx - x, 0), x - ux), dy = fmax(fmax(ly - y, 0), y - uy);
    return hypot(dx, dy);
}

// The pick point in the frame of a placement at (fx, fy) with the angle
// (quarter turn class, -1 other) and mirror, origin (ox, oy) added.
void toframe(double fx, double fy, double angle, int angclass, int mirror, double ox, double oy,
             double *lx, double *ly)
{
    double dx = pickxcoord - fx, dy = pickycoord - fy, rx, ry;
    // Rotates back by the placement's angle. Quarter turns only swap and negate, which avoids the
    // rounding of sin and cos.
    switch (angclass) {
    case 0: rx = dx; ry = dy; break;
    case 1: rx = dy; ry = -dx; break;
    case 2: rx = -dx; ry = -dy; break;
    case 3: rx = -dy; ry = dx; break;
    default: {
        double c = cos(angle), s = sin(angle);
        rx = dx * c + dy * s;
        ry = -dx * s + dy * c;
    }
    }
    // The mirror is undone after the rotation, so it acts along the placement's own y axis.
    if (mirror)
        ry = -ry;
    *lx = rx + ox;
    *ly = ry + oy;
}

int angclassof(double a)
{
    double q = a / (M_PI / 2);
    double r = floor(q + 0.5);
    if (fabs(q - r) > 1e-9)
        return -1;
    // The second modulo brings negative turns into 0 to 3: -90 degrees gives r = -1 and class 3.
    return ((int)r % 4 + 4) % 4;
}

// The pin name is copied because pickcurpin changes as the scan moves on.
void takebest(double d, int tidx)
{
    pickminelem = pickcurelem;
    pickmindist = d;
    pickmintidx = tidx;
    snprintf(pickminpin, sizeof pickminpin, "%s", pickcurpin);
}

} // namespace

// Macros: a placement as a whole in modes 0 and 1; entered in modes 4, 5.
int tpkmac(void *, cap_macro *mac, int, int mark, const char *name, int *, int *)
{
    if (pickelemtyp == 4 || pickelemtyp == 5) {
        // The name of the class 802 placement is noted before its contacts are tested, so that a
        // hit in tpkpoly can store it as the pin.
        if (pickelemtyp == 5 && mac->elclass == 802)
            snprintf(pickcurpin, sizeof pickcurpin, "%s", name ? name : "");
        return mark ? 2 : 1;
    }
    if (pickelemtyp != 0 && pickelemtyp != 1)
        return 0;
    double x, y, a, lx, ly;
    int mirror, childsel;
    c_maccoords(&x, &y, &a, &mirror, &childsel);
    toframe(x, y, a, c_macangclass(), mirror, mac->mnx, mac->mny, &lx, &ly);
    double d = boxdist(lx, ly, mac->mlx, mac->mly, mac->mux, mac->muy);
    if (d > pickmaxdist)
        return 0;
    // Inside, the depth is divided by the mean side length, so a small box beats a large one
    // around it. A depth of 10 gives -0.1 in a 100 by 100 box and -0.25 in a 40 by 40 one, and the
    // lower value wins. The 0.01 prevents a division by zero.
    if (d < 0)
        d /= fmax((mac->mux - mac->mlx + mac->muy - mac->mly) / 2, 0.01);
    if (d < pickmaxdist && d <= pickmindist)
        takebest(d, -1);
    return 0;
}

int tpkpoly(void *, cap_polygon *poly, lay_poly_point *pts, int, int *, int elclass,
                   int tapslot)
{
    if (pickelemtyp == 3 || pickelemtyp == 0 || pickelemtyp == 1)
        return 0;
    // Mode 4 takes contacts that have a tap slot; mode 5 takes those without one, inside class
    // 802.
    if (pickelemtyp == 4 && (poly->ptype != CAP_POLY_CONTACT || tapslot < 0))
        return 0;
    if (pickelemtyp == 5 && (poly->ptype != CAP_POLY_CONTACT || elclass != 802 || tapslot >= 0))
        return 0;
    double d = polydist(pts, poly->pn, closedtype(poly->ptype), pickxcoord, pickycoord);
    if (d <= pickmaxdist && fabs(d) <= fabs(pickmindist))
        takebest(d, pickelemtyp == 4 ? tapslot : -1);
    return 0;
}

int tpktext(void *, cap_text *, double x, double y, double angle, int mirror, double size,
                   const char *shown, int, int)
{
    if (pickelemtyp != 3)
        return 0;
    // The box starts at the text origin and grows with the shown length; a negative size would
    // turn it inside out.
    double lx, ly, s = fabs(size);
    toframe(x, y, angle, angclassof(angle), mirror, 0, 0, &lx, &ly);
    double d = boxdist(lx, ly, 0, 0, 2 * CAP_FONTCELLW * s * ci_textlen(shown),
                       2 * CAP_FONTCELLH * s);
    if (d <= pickmaxdist && fabs(d) <= fabs(pickmindist))
        takebest(d, -1);
    return 0;
}

// Returns 1 with the outputs filled, 0 when nothing is in reach, or -1 when the scan fails; in the
// last two cases the outputs stay untouched. A pin buffer needs 41 characters.
int pickfelem(double x, double y, int mode, double maxdist, cap_figure_node **node, int *tidx,
              char *pin)
{
    pickxcoord = x;
    pickycoord = y;
    pickelemtyp = mode;
    pickmaxdist = maxdist;
    pickminelem = nullptr;
    pickmindist = NOBEST;
    pickmintidx = -1;
    pickminpin[0] = pickcurpin[0] = 0;
    int want = mode == 0 || mode == 5 ? CAP_PT_NREF : mode == 1 ? CAP_PT_UREF
               : mode == 4 ? CAP_PT_CON : -1;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (n->poolidx < 0 || !pooll[n->poolidx]->data)
            continue;
        int t = pooll[n->poolidx]->type;
        if (want >= 0 && t != want)
            continue;
        if (mode == 2 && t != CAP_PT_POLY)
            continue;
        if (mode == 3 && t != CAP_PT_TEXT)
            continue;
        pickcurelem = n;
        // Cleared per entry, so a pin name can't carry over from the part scanned before.
        pickcurpin[0] = 0;
        if (c_scanflist(n, 0, 0, 0, 0, tpkmac, nullptr, tpkpoly, tpktext, nullptr) != 0)
            return -1;
    }
    pickcurelem = nullptr;
    if (!pickminelem)
        return 0;
    *node = pickminelem;
    if (tidx)
        *tidx = pickmintidx;
    if (pin)
        snprintf(pin, 41, "%s", pickminpin);
    return 1;
}

// Reads the pick position: 0, or -1 when cancelled.
static int readpick()
{
    if (grinpick() != XSK_INPOINT)
        return -1;
    pickxcoord = hg_mswsx;
    pickycoord = hg_mswsy;
    return 0;
}

// Turns every failure into -1. A cancelled pick gives no message, while a failed scan and an empty
// pick each report their own.
static int interactive(int mode, cap_figure_node **node, int *tidx, char *pin)
{
    if (readpick() != 0)
        return -1;
    int r = pickfelem(pickxcoord, pickycoord, mode, pickcatch(), node, tidx, pin);
    if (r < 0) {
        vi_sizeerr();
        return -1;
    }
    if (r == 0) {
        emptypickerr();
        return -1;
    }
    return 0;
}

int pickref(cap_figure_node **node, int named)
{
    return interactive(named ? 0 : 1, node, nullptr, nullptr);
}

int picktext(cap_figure_node **node)
{
    return interactive(3, node, nullptr, nullptr);
}

int pickpin(char *part, char *pin)
{
    cap_figure_node *n;
    char p[41];
    if (interactive(5, &n, nullptr, p) != 0)
        return -1;
    if (pooll[n->poolidx]->type != CAP_PT_NREF) {
        emptypickerr();
        return -1;
    }
    snprintf(part, 41, "%s", static_cast<cap_nref *>(pooll[n->poolidx]->data)->name);
    snprintf(pin, 41, "%s", p);
    return 0;
}

// Tests x and y separately, so the catch area is a square, and returns the first match.
// pickmaxdist must be set beforehand. Arc centres match like corners.
int hitpoint(const lay_poly_point *p, int n, double x, double y)
{
    double d = pickmaxdist;
    for (int i = 0; i < n; i++)
        if (fabs(p[i].x - x) <= d && fabs(p[i].y - y) <= d)
            return i;
    return -1;
}

int hitseg(const lay_poly_point *p, int n, int closed, double x, double y)
{
    double d = pickmaxdist;
    int last = closed ? n : n - 1;
    for (int i = 0; i < last; i++) {
        const lay_poly_point &a = p[i], &b = p[(i + 1) % n];
        double dx = b.x - a.x, dy = b.y - a.y, l = hypot(dx, dy);
        if (l <= 1e-20)
            continue;
        // Divided by the length once, t is a distance along the segment. For (0,0)-(10,0) and the
        // point (4,2), t is 4 and the offset tested below is 2. Points beyond the ends don't hit.
        double t = ((x - a.x) * dx + (y - a.y) * dy) / l;
        if (t < 0 || t > l)
            continue;
        if (fabs((x - a.x) * dy - (y - a.y) * dx) / l <= d)
            return i;
    }
    return -1;
}

// Returns the corner or segment index, or -1 with *node unchanged. The loop runs on after a hit,
// so the last matching polygon in the list wins.
int pickpolyat(double x, double y, double maxdist, int corner, cap_figure_node **node)
{
    pickmaxdist = maxdist;
    int found = -1;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (n->poolidx < 0 || pooll[n->poolidx]->type != CAP_PT_POLY)
            continue;
        const cap_polygon *pg = static_cast<cap_polygon *>(pooll[n->poolidx]->data);
        int i = corner ? hitpoint(pg->pts, pg->pn, x, y)
                       : hitseg(pg->pts, pg->pn, closedtype(pg->ptype), x, y);
        if (i >= 0) {
            found = i;
            *node = n;
        }
    }
    return found;
}

int pickpoly(cap_figure_node **node, int corner)
{
    if (readpick() != 0)
        return -1;
    int i = pickpolyat(pickxcoord, pickycoord, pickcatch(), corner, node);
    if (i < 0)
        emptypickerr();
    return i;
}

} // namespace xsk
