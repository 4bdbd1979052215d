// Parts, pins and swap records. The part list is kept sorted by identifier
// (pins refer to parts by index, so an insertion renumbers them); a part
// carries its placement, so that the host may give its pins in the part's
// own coordinates, and the list of its pins by part pin number. Pins are also
// named by the host's pin identifiers, which the connections use.
#include <math.h>
#include <string.h>

#include "router/rkern_int.h"

namespace router {

// Second result of getpartidx: after a miss it holds the index where the identifier must go to
// keep rv_part sorted. A hit leaves it unchanged, so read it only straight after a return of -1.
int rv_inspartidx;

int getpartidx(int id)
{
    int lo = 0, hi = rv_part.n - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int v = rv_part[mid]->id;
        if (v == id)
            return mid;
        if (v < id)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // With identifiers 10, 20 and 30 and a search for 25, the loop ends with lo = 2, the place now
    // held by 30. An empty list gives 0.
    rv_inspartidx = lo;
    return -1;
}

// Needs pinidl in ascending id order; rp_plcpin itself only appends in call order.
int getpididx(int pinid)
{
    int lo = 0, hi = pinidn - 1, found = -1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (pinidl[mid].id < pinid)
            lo = mid + 1;
        else {
            // A hit does not end the search: it goes on to the left, so that among equal
            // identifiers the first entry is returned.
            if (pinidl[mid].id == pinid)
                found = mid;
            hi = mid - 1;
        }
    }
    return found;
}

// The checks all come before the first change to rv_part and rely on ri_fail not returning, so a
// refused part leaves the list as it was.
static void rp_plcpart(int id, int macro, double x, double y, double rx, double ry, double ang,
                       int mirror, int fixed, int netidx)
{
    checkseq(5, 1, 4);
    if (id < 0 || macro < -1)
        ri_fail(RS_RANGE);
    checkrange(mirror, -1, rv_siglays - 1);
    checkrange(fixed, 0, 1);
    if (getpartidx(id) >= 0)
        ri_fail(RS_PARTTWICE);
    int at = rv_inspartidx;
    ru_mc_alcptrlelem(rv_part, 100);
    // The new element is the last pointer; move it to its place.
    void *e = rv_part.l[rv_part.n - 1];
    // n already counts the new element, so n - 1 - at old pointers move up. With four old parts
    // and at = 1, n is 5 and three pointers move.
    memmove(&rv_part.l[at + 1], &rv_part.l[at], sizeof(void *) * (size_t)(rv_part.n - 1 - at));
    rv_part.l[at] = e;
    // Pins without a part hold -1 and stay untouched, since at is never negative.
    for (int i = 0; i < rv_pin.n; i++)
        if (rv_pin[i]->part >= at)
            rv_pin[i]->part++;
    rt_part *p = rv_part[at];
    p->x = (float)(x * coordintf);
    p->y = (float)(y * coordintf);
    p->refx = (float)(rx * coordintf);
    p->refy = (float)(ry * coordintf);
    p->angle = (float)ang;
    p->angclass = p_angclass(ang);
    p->mirror = mirror;
    p->id = id;
    p->macro = macro;
    p->netidx = netidx;
    p->fixed = fixed;
}

static void rp_plcpin(int pinid, int partpin, int partid, double x, double y, int layoff,
                      double ang, int mirror, int padid, double width, int ownwidth)
{
    checkseq(5, 1, 4);
    if (pinid < 0 || partpin < -1 || partid < -1)
        ri_fail(RS_RANGE);
    checkrange(layoff, 0, rv_siglays - 1);
    checkrange(mirror, -1, rv_siglays - 1);
    checkrange(ownwidth, 0, 1);
    double w = width * coordintf;
    // Written as a negated comparison so that a NaN width is refused too.
    if (!(w >= -1e-20) || w >= (double)rv_xsize * rv_resol || w >= (double)rv_ysize * rv_resol)
        ri_fail(RS_RANGE);
    int part = -1;
    // A partid of -1 places a free pin, whose coordinates are taken as they are. Otherwise the
    // part must have been placed before its pins.
    if (partid >= 0 && (part = getpartidx(partid)) < 0)
        ri_fail(RS_NOPART);
    int ps = rp_findpadstack(padid);
    if (ps < 0)
        ri_fail(RS_NOPAD);
    if (w < 0.01)
        w = 0.01;
    // Handed to ru_stpinvia as its entry argument, which matters there only while rv_pinentmode is
    // 0.
    int wide = w > rv_stdpwidth + 0.01;
    double px = x * coordintf, py = y * coordintf;
    if (part >= 0) {
        const rt_part *pt = rv_part[part];
        double dx = px - pt->refx, dy = py - pt->refy;
        // On a mirrored part y is flipped before the rotation and the pin's angle counts
        // backwards. Two mirrorings cancel out: a pin that is itself mirrored ends up with -1.
        if (pt->mirror >= 0) {
            dy = -dy;
            ang = pt->angle - ang;
            mirror = mirror >= 0 ? -1 : pt->mirror;
        } else {
            ang = ang + pt->angle;
        }
        double rx, ry;
        // Classes 0 to 3 are quarter turns done by swaps and sign changes, free of the rounding of
        // cos and sin, which could push a pin over a cell border in the floor below. Class 1 takes
        // (3, 1) to (-1, 3).
        switch (pt->angclass) {
        case 0:
            rx = dx, ry = dy;
            break;
        case 1:
            rx = -dy, ry = dx;
            break;
        case 2:
            rx = -dx, ry = -dy;
            break;
        case 3:
            rx = dy, ry = -dx;
            break;
        default: {
            double c = cos(pt->angle), s = sin(pt->angle);
            rx = dx * c - dy * s;
            ry = dx * s + dy * c;
        }
        }
        px = pt->x + rx;
        py = pt->y + ry;
    }
    double qx = px + rv_plxoff, qy = py + rv_plyoff;
    double fi = floor(qx / rv_resol), fj = floor(qy / rv_resol);
    // Tested while still double, because converting a value outside the int range is undefined.
    // The negated form also refuses NaN.
    if (!(fi >= 0 && fj >= 0 && fi < rv_xsize && fj < rv_ysize))
        ri_fail(RS_PINOUT);
    int i = (int)fi, j = (int)fj;
    // What remains inside the cell goes to genshape: with rv_resol 10, a qx of 37 gives cell 3 and
    // offset 7.
    double ox = qx - (double)i * rv_resol, oy = qy - (double)j * rv_resol;
    if (!isfinite(ang))
        ri_fail(RS_RANGE);
    int plc = genshape(ps, ox, oy, ang, mirror, rv_minpindist, w, 0, RS_PINOUT);
    const rt_shape *sh = rv_shape[rv_plcoff[plc]->shape];
    if (sh->dotn > 0 && (sh->minlayer + layoff < 0 || sh->maxlayer + layoff >= rv_siglays))
        ri_fail(RS_PINOUT);
    int pin = ru_stpinvia(i, j, layoff, -1, 0, PK_PIN, plc, -1, wide);
    rt_pin *p = rv_pin[pin];
    p->part = part;
    p->flags = ownwidth;
    // A pin given with partpin -1 knows its part but is not in the part's list, so rp_setswap
    // cannot find it.
    if (part >= 0 && partpin >= 0) {
        rt_part *pt = rv_part[part];
        rt_partpin *e = ru_mc_alclistelem(pt->pins, pt->pinn, pt->pincap, 5);
        *e = {partpin, pin};
    }
    rt_pinid *e = ru_mc_alclistelem(pinidl, pinidn, pinidcap, 100);
    *e = {pinid, pin};
    rs_regobj(GO_PIN, pin, -1);
}

// Needs the part and its pin to be placed already. If a part pin number occurs twice, the first
// one entered is taken; a pin can have one swap record only.
static void rp_setswap(int partpin, int partid, const int attr[5])
{
    checkseq(5, 1, 4);
    int part = getpartidx(partid);
    if (part < 0)
        ri_fail(RS_NOPART);
    const rt_part *pt = rv_part[part];
    int pin = -1;
    for (int k = 0; k < pt->pinn && pin < 0; k++)
        if (pt->pins[k].number == partpin)
            pin = pt->pins[k].pin;
    if (pin < 0)
        ri_fail(RS_NOPARTPIN);
    if (rv_pin[pin]->swap >= 0)
        ri_fail(RS_SWAPTWICE);
    rt_swap_group *g = ru_mc_alcptrlelem(rv_pgswap, 100);
    g->pin = pin;
    for (int k = 0; k < 5; k++)
        g->attr[k] = attr[k];
    // Every slot starts with the pin's own index.
    for (int &a : g->assign)
        a = pin;
    rv_pin[pin]->swap = rv_pgswap.n - 1;
}

} // namespace router

using namespace router;

int r_plcpart(int id, int macro, double x, double y, double rx, double ry, double angle,
              int mirror, int fixed, int netidx)
{
    // The 0 stands for success; rp_plcpart reports errors through ri_fail, not through a return
    // value.
    return rk_frame([&] {
        rp_plcpart(id, macro, x, y, rx, ry, angle, mirror, fixed, netidx);
        return 0;
    });
}

int r_plcpin(int pinid, int partpin, int partid, double x, double y, int layoff, double angle,
             int mirror, int padid, double width, int ownwidth)
{
    return rk_frame([&] {
        rp_plcpin(pinid, partpin, partid, x, y, layoff, angle, mirror, padid, width, ownwidth);
        return 0;
    });
}

int r_setpingateswap(int partpin, int partid, int a0, int a1, int a2, int a3, int a4)
{
    return rk_frame([&] {
        const int attr[5] = {a0, a1, a2, a3, a4};
        rp_setswap(partpin, partid, attr);
        return 0;
    });
}
