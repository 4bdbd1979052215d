// Boxes and sizes; see capsize.h.
#include "schematic/capsize.h"

#include <math.h>

#include "layout/geometry/polycalc.h"
#include "schematic/capattr.h"
#include "schematic/capfont.h"
#include "schematic/capkern.h"
#include "schematic/capscan.h"

namespace schematic {

// One range is shared by all callers, and the scan callbacks below only add to it. Whoever wants
// the extent of one thing clears ci_erngdef first. While the flag is 0 the four bounds hold
// leftovers and must not be read.
double ci_erngxl, ci_erngyl, ci_erngxu, ci_erngyu;
int ci_erngdef;

int c_tfrectbound(double x, double y, double angle, int mirror, double ox, double oy, double lx,
                  double ly, double ux, double uy, double *rlx, double *rly, double *rux,
                  double *ruy)
{
    // The box goes through a temporary frame on the reference stack, so frames already there stay
    // beneath it. The depth is put back at the end, because a frame left behind would shift later
    // transforms.
    int depth = rstkcnt;
    if (pushref(-1, x, y, angle, mirror, 0, nullptr, 0) != 0)
        return -1;
    // The origin is written into the new top frame before the first corner is transformed.
    rstack[rstkcnt - 1].ox = ox;
    rstack[rstkcnt - 1].oy = oy;
    const double cx[4] = {lx, ux, ux, lx}, cy[4] = {ly, ly, uy, uy};
    // All four corners are needed, since rotation or mirroring can make any of them the extreme
    // one: a 10 by 4 box turned a quarter becomes 4 wide and 10 high. Corner 0 starts the result,
    // so the outputs need no initial values.
    for (int i = 0; i < 4; i++) {
        double px, py;
        c_transfcoord(cx[i], cy[i], &px, &py);
        if (i == 0 || px < *rlx)
            *rlx = px;
        if (i == 0 || px > *rux)
            *rux = px;
        if (i == 0 || py < *rly)
            *rly = py;
        if (i == 0 || py > *ruy)
            *ruy = py;
    }
    rstkcnt = depth;
    return 0;
}

int c_gettextbound(double x, double y, double angle, int mirror, double size, const char *text,
                   double *rlx, double *rly, double *rux, double *ruy)
{
    // A negative size gives the same box as its absolute value. Size 0.5 with three shown
    // characters gives 96 by 48 before placement.
    double s = fabs(size);
    return c_tfrectbound(x, y, angle, mirror, 0, 0, 0, 0,
                         2 * CAP_FONTCELLW * s * ci_textlen(text), 2 * CAP_FONTCELLH * s, rlx,
                         rly, rux, ruy);
}

static int inws(int r, double lx, double ly, double ux, double uy)
{
    return r == 0 && lx >= cp.xl && ly >= cp.yl && ux <= cp.xu && uy <= cp.yu;
}

int c_chkmacbound(double x, double y, double angle, int mirror, int macroslot)
{
    // A slot that holds no macro data answers 0, the same as a macro outside the workspace.
    if (!ci_validslot(macroslot) || pooll[macroslot]->type != CAP_PT_MACRO ||
        !pooll[macroslot]->data)
        return 0;
    const cap_macro *m = static_cast<cap_macro *>(pooll[macroslot]->data);
    double lx, ly, ux, uy;
    int r = c_tfrectbound(x, y, angle, mirror, m->mnx, m->mny, m->mlx, m->mly, m->mux, m->muy,
                          &lx, &ly, &ux, &uy);
    return inws(r, lx, ly, ux, uy);
}

int c_chktextbound(double x, double y, double angle, int mirror, double size, const char *text)
{
    double lx, ly, ux, uy;
    int r = c_gettextbound(x, y, angle, mirror, size, text, &lx, &ly, &ux, &uy);
    return inws(r, lx, ly, ux, uy);
}

void upderange(double lx, double ly, double ux, double uy)
{
    if (!ci_erngdef) {
        ci_erngxl = lx;
        ci_erngyl = ly;
        ci_erngxu = ux;
        ci_erngyu = uy;
        ci_erngdef = 1;
        return;
    }
    ci_erngxl = fmin(ci_erngxl, lx);
    ci_erngyl = fmin(ci_erngyl, ly);
    ci_erngxu = fmax(ci_erngxu, ux);
    ci_erngyu = fmax(ci_erngyu, uy);
}

// Only widens: a side already beyond the range stays, and an empty range changes nothing.
void ci_expwsrange(void)
{
    if (!ci_erngdef)
        return;
    cp.xl = fmin(cp.xl, ci_erngxl);
    cp.yl = fmin(cp.yl, ci_erngyl);
    cp.xu = fmax(cp.xu, ci_erngxu);
    cp.yu = fmax(cp.yu, ci_erngyu);
}

// ---------------------------------------------------------------------------
// Size callbacks

// A placed macro adds its box; a tag pin's tag is resolved on the way.
static int dsizemac(void *, cap_macro *m, int, int, const char *, int *, int *)
{
    if (!(m->comp & CAP_MAC_READ))
        return 2;
    const double cx[4] = {m->mlx, m->mux, m->mux, m->mlx};
    const double cy[4] = {m->mly, m->mly, m->muy, m->muy};
    for (int i = 0; i < 4; i++) {
        double px, py;
        c_transfcoord(cx[i], cy[i], &px, &py);
        upderange(px, py, px, py);
    }
    int tagptyp, linked;
    double px, py, dx, dy;
    if (c_mactaglink(&tagptyp, &linked, &px, &py, &dx, &dy, 0) != 0)
        return -1;
    // The box of an adjusted macro already covers its items, so 0 keeps the scan out of them; 2
    // sends it inside to measure them one by one.
    return m->adjusted ? 0 : 2;
}

static int dsizecon(void *, cap_connection *, int, int, double x1, double y1, double x2,
                    double y2, int, int, int *)
{
    upderange(fmin(x1, x2) - CAP_HALFWIRE, fmin(y1, y2) - CAP_HALFWIRE,
              fmax(x1, x2) + CAP_HALFWIRE, fmax(y1, y2) + CAP_HALFWIRE);
    return 0;
}

static int dsizepoly(void *, cap_polygon *p, lay_poly_point *pts, int, int *, int, int)
{
    // A polygon without a usable range adds nothing and does not stop the scan.
    if (p_polyrange(pts, p->pn) == 0)
        upderange(p_polyxmin, p_polyymin, p_polyxmax, p_polyymax);
    return 0;
}

static int dsizetext(void *, cap_text *, double x, double y, double angle, int mirror,
                     double size, const char *shown, int, int)
{
    double lx, ly, ux, uy;
    if (c_gettextbound(x, y, angle, mirror, size, shown, &lx, &ly, &ux, &uy) != 0)
        return -1;
    upderange(lx, ly, ux, uy);
    return 0;
}

// Does not clear the range, so calls for several items add up to one extent.
int ci_getelemsize(int slot)
{
    return c_scanpool(slot, 0, 0, 0, 0, dsizemac, dsizecon, dsizepoly, dsizetext, nullptr);
}

// ---------------------------------------------------------------------------
// Library element boxes and the workspace

int testadjelem(int slot)
{
    // An empty chain counts as adjusted, which lets elements without placements go first. A
    // placement whose macro cannot be found answers 0.
    for (int i = slot; ci_validslot(i); i = pooll[i]->next) {
        int t = pooll[i]->type;
        if (!pooll[i]->data || (t != CAP_PT_UREF && t != CAP_PT_NREF))
            continue;
        int m = c_getrefmac(i);
        if (m < 0 || !static_cast<cap_macro *>(pooll[m]->data)->adjusted)
            return 0;
    }
    return 1;
}

int ci_adjmacsizes(void)
{
    c_purgepool();
    int changed;
    // Works from the innermost elements outwards. If A places B and B places C, stored in that
    // order, the passes adjust C, then B, then A, and a fourth finds nothing. Macros that place
    // each other in a circle stay unadjusted, and the loop still ends because each further pass
    // needs a newly set flag.
    do {
        changed = 0;
        for (int i = 0; i < pooln; i++) {
            const cap_pool_entry *e = pooll[i];
            if (e->type != CAP_PT_MACRO || !e->data)
                continue;
            cap_macro *m = static_cast<cap_macro *>(e->data);
            if (!(m->comp & CAP_MAC_READ) || m->adjusted || !testadjelem(e->next))
                continue;
            ci_erngdef = 0;
            if (e->next >= 0 && ci_getelemsize(e->next) != 0)
                return -1;
            if (ci_erngdef) {
                m->mlx = static_cast<float>(fmin(m->mlx, ci_erngxl));
                m->mly = static_cast<float>(fmin(m->mly, ci_erngyl));
                m->mux = static_cast<float>(fmax(m->mux, ci_erngxu));
                m->muy = static_cast<float>(fmax(m->muy, ci_erngyu));
            }
            // Set only after a successful scan, so a failed macro can be tried again. An element
            // without items keeps its box and is marked too, or those placing it would wait
            // forever.
            m->adjusted = 1;
            changed = 1;
        }
    } while (changed);
    return 0;
}

int c_adjwssize(void)
{
    // Macros come first, so that the figure scan can use their finished boxes. The workspace is
    // touched only after every figure was measured; a failure leaves it as it was.
    if (ci_adjmacsizes() != 0)
        return -1;
    ci_erngdef = 0;
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (n->poolidx >= 0 && ci_getelemsize(n->poolidx) != 0)
            return -1;
    ci_expwsrange();
    return 0;
}

} // namespace schematic
