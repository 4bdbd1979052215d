// Pins and vias: one list holds pins, fixed vias and the vias the router
// makes; each enters the cells of its shape into the matrix as pad cells.
// Freed slots (kind 127) are chained from rv_pinfree through the next field.
#include "router/rkern_int.h"

namespace router {

// Freed slots and pins with the PK_DELETED bit keep their place in rv_pin, because pins are
// referred to by index; scans over the list have to skip them.
static inline int rp_live(const rt_pin *p)
{
    return p->kind != PK_FREE && !(p->kind & PK_DELETED);
}

// Resolves a placement index to its shape in two checked steps; err is the internal error number
// to raise.
static const rt_shape *rp_shape(int shapeplc, int err)
{
    if (shapeplc < 0 || shapeplc >= rv_plcoff.n)
        ri_interr(err);
    int s = rv_plcoff[shapeplc]->shape;
    if (s < 0 || s >= rv_shape.n)
        ri_interr(err);
    return rv_shape[s];
}

// The order of the tests matters. A cell that already holds a pad becomes shared, even if the new
// pad is closed; a closed pad then overwrites any other code unchecked. Blocked, shared and area
// codes stay as they are for an open pad, and a code outside the listed ranges is an internal
// error.
void alcpinpoint(int x, int y, int layer, int closed)
{
    unsigned c = ru_getlmat(x, y, layer);
    if ((c >= 64 && c <= 79 && !(c & 1)) || c == RC_CLOSEDPAD)
        ru_psetlmat(x, y, layer, RC_SHARED);
    else if (closed)
        ru_psetlmat(x, y, layer, RC_CLOSEDPAD);
    else if (c <= 63 || c >= RC_WAVE || (c >= RC_GUARD && c <= 95))
        ru_psetlmat(x, y, layer, RC_PAD);
    else if (!((c >= RC_BLOCKED && c <= RC_SHARED) || (c >= RC_AREA && c < RC_WAVE)))
        ri_interr(1091);
}

int ru_stpinvia(int x, int y, int layoff, int net, int tree, int kind, int shape, int value,
                int entry)
{
    const rt_shape *sh = rp_shape(shape, 1093);
    int closed = kind == PK_PIN && (rv_pinentmode == 1 || (rv_pinentmode == 0 && entry));
    int outside = 0;
    for (int i = 0; i < sh->dotn; i++) {
        const rt_shape_dot &d = sh->dots[i];
        int cx = x + d.dx, cy = y + d.dy, cl = d.layer + layoff;
        // Only pins may hang over the edge. The test comes before the SD_REACH skip, so the
        // outside flag also covers reach cells, which ru_gpindots depends on once the pin is
        // extended.
        if (ru_tpoint(cx, cy, cl)) {
            if (kind != PK_PIN)
                ri_interr(1090);
            outside = 1;
            continue;
        }
        // Reach cells stay out of the matrix until ru_extendpin enters them.
        if (d.flags & SD_REACH)
            continue;
        // A router via may replace only the codes listed here; meeting anything else is an
        // internal error.
        if (kind == PK_RVIA) {
            unsigned c = ru_getlmat(cx, cy, cl);
            if (!(c <= 63 || c >= RC_WAVE || (c >= RC_TRACE && c <= 127) ||
                  (c >= RC_FIXPATH && c <= 95)))
                ri_interr(1092);
            ru_psetlmat(cx, cy, cl, RC_PAD + 1);
        } else {
            alcpinpoint(cx, cy, cl, closed && (d.flags & SD_CORNER));
        }
    }
    int idx;
    rt_pin *p;
    // A reused slot still holds the old pin's values, so every field is set again below.
    if (rv_pinfree >= 0) {
        idx = rv_pinfree;
        p = rv_pin[idx];
        if (p->kind != PK_FREE)
            ri_interr(1160);
        rv_pinfree = p->next;
    } else {
        p = ru_mc_alcptrlelem(rv_pin, 100);
        idx = rv_pin.n - 1;
    }
    p->x = x;
    p->y = y;
    p->layoff = (uint8_t)layoff;
    p->part = p->swap = -1;
    p->net = -1;
    p->tree = tree;
    p->owntree = kind == PK_RVIA ? 0 : tree;
    p->kind = (uint8_t)kind;
    p->shape = shape;
    p->value = value;
    p->next = -1;
    p->flags = 0;
    p->extended = 0;
    p->anchored = kind != PK_FVIA;
    p->outside = (uint8_t)outside;
    // Must follow the resets above, since ru_incpinequc sets net and next itself.
    if (net >= 0)
        ru_incpinequc(idx, net);
    return idx;
}

// Leaves its result in the shared buffer rv_cursl, with rv_cursn entries, which the next call
// overwrites; ru_findpinidx calls it as well.
void ru_gpindots(int pin)
{
    const rt_pin *p = rv_pin[pin];
    const rt_shape *sh = rp_shape(p->shape, 1093);
    rv_cursn = 0;
    // Room for all dots is made up front, so the loop needs no bound check. The buffer only grows.
    if (rv_curssize < sh->dotn) {
        rv_cursl = static_cast<rt_pad_cell *>(
            ru_mc_redim(rv_cursl, sizeof(rt_pad_cell) * (size_t)sh->dotn));
        rv_curssize = sh->dotn;
    }
    for (int i = 0; i < sh->dotn; i++) {
        const rt_shape_dot &d = sh->dots[i];
        if ((d.flags & SD_REACH) && !p->extended)
            continue;
        int cx = p->x + d.dx, cy = p->y + d.dy, cl = d.layer + p->layoff;
        if (p->outside && ru_tpoint(cx, cy, cl))
            continue;
        rv_cursl[rv_cursn++] = {cx, cy, cl, d.flags};
    }
}

// Once extended is set, ru_gpindots lists the reach cells too.
void ru_extendpin(int pin)
{
    rt_pin *p = rv_pin[pin];
    const rt_shape *sh = rp_shape(p->shape, 1093);
    p->extended = 1;
    for (int i = 0; i < sh->dotn; i++) {
        const rt_shape_dot &d = sh->dots[i];
        int cx = p->x + d.dx, cy = p->y + d.dy, cl = d.layer + p->layoff;
        if ((d.flags & SD_REACH) && !ru_tpoint(cx, cy, cl))
            alcpinpoint(cx, cy, cl, 0);
    }
}

// The bounding box rules out most pins before their cells are built. Where pads share a cell, the
// lowest index wins.
int ru_findpinidx(int x, int y, int layer)
{
    for (int i = 0; i < rv_pin.n; i++) {
        const rt_pin *p = rv_pin[i];
        if (!rp_live(p))
            continue;
        const rt_shape *sh = rp_shape(p->shape, 1093);
        if (x < p->x + sh->mindx || x > p->x + sh->maxdx || y < p->y + sh->mindy ||
            y > p->y + sh->maxdy)
            continue;
        ru_gpindots(i);
        for (int k = 0; k < rv_cursn; k++)
            if (rv_cursl[k].x == x && rv_cursl[k].y == y && rv_cursl[k].layer == layer)
                return i;
    }
    return -1;
}

// Pushes the pin at the head of the net's chain. It must not be in another chain, as its only next
// field is overwritten.
void ru_incpinequc(int pin, int net)
{
    rt_pin *p = rv_pin[pin];
    rt_net_class *c = rv_lec[net];
    p->net = net;
    p->next = c->firstpin;
    c->firstpin = pin;
}

// Changes the lists only; the via's cells keep their codes in the matrix.
void ru_relvia(int pin)
{
    rt_pin *p = rv_pin[pin];
    if (p->kind == PK_FREE)
        ri_interr(1157);
    if (p->net < 0)
        ri_interr(1158);
    rt_net_class *c = rv_lec[p->net];
    // Walks the links rather than the pins, so the head needs no special case. Releasing 4 from
    // the chain 7, 4, 9 stops at the next field of 7 and sets it to 9.
    int *link = &c->firstpin;
    while (*link >= 0 && *link != pin)
        link = &rv_pin[*link]->next;
    if (*link != pin)
        ri_interr(1159);
    *link = p->next;
    p->kind = PK_FREE;
    // The next field now serves the free chain, so the net's chain has to be closed up first.
    p->next = rv_pinfree;
    rv_pinfree = pin;
}

// Cell position plus the offset kept with the shape placement: x = 3, rv_resol = 10 and xoff = 7
// give 37.
double ru_gfpx(int pin)
{
    const rt_pin *p = rv_pin[pin];
    return rv_plcoff[p->shape]->xoff + (double)p->x * rv_resol;
}

double ru_gfpy(int pin)
{
    const rt_pin *p = rv_pin[pin];
    return rv_plcoff[p->shape]->yoff + (double)p->y * rv_resol;
}

} // namespace router
