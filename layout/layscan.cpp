// Figure-list scan and placement transforms; see layscan.h.
#include "layout/layscan.h"

#include <ctype.h>
#include <math.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/geometry/polycalc.h"

// Stack of placements, the current one at rstkcnt - 1. A composed level already contains the
// transforms of the levels around it, so a point needs only the top level to reach plan
// coordinates.
lay_scan_level rstack[LAY_MAXSCAN];
int rstkcnt;
// Level count at the start of the running scan. Levels below it belong to whoever was active
// before, and the running scan neither applies nor pops them.
int scinirstkcnt;
int scpoolidx = -1;
int screfpidx = -1;
double scanrlx, scanrly, scanrux, scanruy;

// One row per level, so a scan started from a callback, whose own levels lie higher, does not
// overwrite the points its caller is still using. Within a level each transform reuses the row.
static lay_poly_point ptbuf[LAY_MAXSCAN][LAY_SCANPTS];
// Shared by all scans: the string given to a text callback lasts only until the next text is
// visited, also by a scan started from that callback.
static char textbuf[LAY_MAXNAME + 1];
// Handed to the macro callback of a padstack whose net comes from a via, or
// that belongs to no netlist pin: routing width 0, no pin reference, no
// name, the net of the context.
static lay_con_pin statpin = {0.0f, -1, -1, {-1, -1}, -1, {-1, -1, -1, -1, -1}, {0}};
static int parthint;            // netlist part found last; survives scans


void li_initscan(void)
{
    parthint = 0;
    rstkcnt = 0;
    scinirstkcnt = 0;
    scpoolidx = -1;
    screfpidx = -1;
}

void l_hookscan(void)
{
    l_hooks.initscan = li_initscan;
}

// ---------------------------------------------------------------------------
// Levels

static int nested(void)
{
    // True when the running scan has pushed a level of its own; testing rstkcnt alone would also
    // count the levels of an outer scan.
    return rstkcnt > scinirstkcnt;
}

// Rotates (dx, dy) by a level: exact for the quarter-turn classes.
static void rotate(const lay_scan_level *l, double *dx, double *dy)
{
    // Both inputs are copied first because *dx is overwritten before *dy is computed. Class 1
    // turns (2, 1) into (-1, 2).
    double x = *dx, y = *dy;
    switch (l->angclass) {
    case 0:
        break;
    case 1:
        *dx = -y;
        *dy = x;
        break;
    case 2:
        *dx = -x;
        *dy = -y;
        break;
    case 3:
        *dx = y;
        *dy = -x;
        break;
    default: {
        double s = sin(l->angle), c = cos(l->angle);
        *dx = x * c - y * s;
        *dy = x * s + y * c;
        break;
    }
    }
}

// The order is fixed: take off the origin, mirror in y, rotate, then shift. With origin (1, 0),
// mirror, class 1 and target (10, 20), the point (3, 1) becomes (2, 1), (2, -1), (1, 2) and
// finally (11, 22).
static void tfpoint(const lay_scan_level *l, double x, double y, double *ox, double *oy)
{
    double dx = x - l->ox, dy = y - l->oy;
    if (l->mirror)
        dy = -dy;
    rotate(l, &dx, &dy);
    *ox = dx + l->tx;
    *oy = dy + l->ty;
}

// The special codes win over plain offsets in the order all, inner, top; only two plain offsets
// are added. The result does not depend on which argument is the outer level.
static int combinelayoff(int a, int b)
{
    if (a == LAY_LAYALL || b == LAY_LAYALL)
        return LAY_LAYALL;
    if (a == LAY_LAYINNER || b == LAY_LAYINNER)
        return LAY_LAYINNER;
    if (a == LAY_LAYTOP || b == LAY_LAYTOP)
        return LAY_LAYTOP;
    return a + b;
}

// Pushes a level; with `compose` it is placed inside the current top level.
// -1 when every level is in use.
static int pushref(int cont, double x, double y, double angle, int mirror, int layoff,
                   const char *name, int compose)
{
    if (rstkcnt >= LAY_MAXSCAN)
        return -1;
    lay_scan_level *l = &rstack[rstkcnt];
    if (!compose || rstkcnt == 0) {
        l->tx = x;
        l->ty = y;
        l->angle = angle;
        l->angclass = p_angclass(angle);
        l->mirror = mirror != 0;
        l->layoff = layoff;
        l->flag = 0;
        l->partref = -1;
    } else {
        const lay_scan_level *p = &rstack[rstkcnt - 1];
        // The reference position goes through the parent's transform just as tfpoint does it,
        // which gives the target of the new level directly in plan coordinates.
        double dx = x - p->ox, dy = y - p->oy;
        if (p->mirror)
            dy = -dy;
        rotate(p, &dx, &dy);
        l->tx = dx + p->tx;
        l->ty = dy + p->ty;
        if (angle == 0.0) {
            l->angle = p->angle;
            l->angclass = p->angclass;
        } else {
            // A mirrored parent reverses the sense of rotation, so the child's angle counts
            // backwards: 90 degrees inside a mirrored parent at 0 becomes 270. The class is then
            // taken from the sum, since two odd angles may add up to a quarter turn.
            l->angle = (p->mirror ? 2 * M_PI - angle : angle) + p->angle;
            l->angclass = p_angclass(l->angle);
        }
        // Two mirrorings cancel each other, so the level is mirrored only when exactly one of the
        // two is.
        l->mirror = (mirror != 0) != (p->mirror != 0);
        l->layoff = combinelayoff(layoff, p->layoff);
        l->flag = p->flag;
        l->partref = p->partref;
    }
    // The origin is not known yet; it stays zero until the walk reaches the macro header below
    // this reference and fills it in.
    l->ox = l->oy = 0.0;
    l->nameplc = -1;
    l->cont = cont;
    // Only the pointer is kept, so the reference record must stay in place as long as the level is
    // on the stack.
    l->refname = name;
    rstkcnt++;
    return 0;
}

// ---------------------------------------------------------------------------
// Transforms

int transfpointl(lay_poly_point **out, lay_poly_point *pts, int n)
{
    // Without a level *out is the caller's own array, not a copy. A result of 1 hands over a heap
    // block that the caller must free; with 0 there is nothing to free.
    if (rstkcnt == 0) {
        *out = pts;
        return 0;
    }
    const lay_scan_level *l = &rstack[rstkcnt - 1];
    lay_poly_point *dst = ptbuf[rstkcnt - 1];
    int ret = 0;
    if (n > LAY_SCANPTS) {
        dst = static_cast<lay_poly_point *>(m_malloc(sizeof(lay_poly_point) * n));
        if (!dst)
            return -1;
        ret = 1;
    }
    for (int i = 0; i < n; i++) {
        double x, y;
        tfpoint(l, pts[i].x, pts[i].y, &x, &y);
        // Mirroring turns the running direction of an outline around; storing the points backwards
        // restores it. With 4 points, point 0 goes to place 3, and its kind moves with it.
        lay_poly_point *d = &dst[l->mirror ? n - 1 - i : i];
        d->x = static_cast<float>(x);
        d->y = static_cast<float>(y);
        d->kind = pts[i].kind;
    }
    *out = dst;
    return ret;
}

int transflay(int layer)
{
    if (rstkcnt == 0)
        return layer;
    const lay_scan_level *l = &rstack[rstkcnt - 1];
    int o = l->layoff;
    // A documentation layer as offset replaces the layer outright, so everything below such a
    // reference lands on that one layer.
    if (o >= LAY_DOCLAY0)
        layer = o;
    if (layer >= LAY_DOCLAY0) {
        // Of each group of 16 documentation layers the first two form a pair that trades places
        // under mirroring; the others stay where they are.
        if (l->mirror && (layer & 15) < 2)
            layer ^= 1;
        return layer;
    }
    if (layer < 0)
        return layer;
    if (o == LAY_LAYALL || o == LAY_LAYINNER)
        return o;
    if (o == LAY_LAYTOP)
        layer = cp.toplayer;
    else if (o > 0)
        layer += o;
    // Mirroring comes after the offset and reflects only layers of the board's own stack. With top
    // layer 3, layer 0 and offset 1, the layer becomes 1 and, mirrored, 2.
    if (l->mirror && layer >= 0 && layer <= cp.toplayer)
        layer = cp.toplayer - layer;
    return layer;
}

int l_transfcoord(double x, double y, double *ox, double *oy)
{
    if (rstkcnt == 0) {
        *ox = x;
        *oy = y;
        return 0;
    }
    tfpoint(&rstack[rstkcnt - 1], x, y, ox, oy);
    return 0;
}

// Borrows a stack level as scratch space and gives it back before returning. The level is not
// composed, so the result ignores the placements now on the stack. When the stack is full it
// answers -1 and leaves the outputs unset.
int l_tfrectbound(double x, double y, double angle, int mirror, int layoff, double ox,
                  double oy, double lx, double ly, double ux, double uy, double *rlx,
                  double *rly, double *rux, double *ruy)
{
    int saved = rstkcnt;
    if (pushref(-1, x, y, angle, mirror, layoff, nullptr, 0) != 0)
        return -1;
    lay_scan_level *l = &rstack[rstkcnt - 1];
    l->ox = ox;
    l->oy = oy;
    const double cx[4] = {lx, ux, ux, lx}, cy[4] = {ly, ly, uy, uy};
    for (int i = 0; i < 4; i++) {
        double px, py;
        tfpoint(l, cx[i], cy[i], &px, &py);
        // The first corner sets all four bounds, so the outputs need no starting values. The
        // rectangle (0, 0) to (2, 1) turned by class 1 about a zero origin gives x from -1 to 0
        // and y from 0 to 2.
        if (i == 0 || px < *rlx)
            *rlx = px;
        if (i == 0 || px > *rux)
            *rux = px;
        if (i == 0 || py < *rly)
            *rly = py;
        if (i == 0 || py > *ruy)
            *ruy = py;
    }
    rstkcnt = saved;
    return 0;
}

// Moves the box into plan coordinates and compares it with the scan window: 0 is outside, 1 wholly
// inside, 2 partly inside or undecided.
int l_macinrange(double lx, double ly, double ux, double uy)
{
    if (rstkcnt > 0) {
        const lay_scan_level *l = &rstack[rstkcnt - 1];
        // At an odd angle the turned box is no longer parallel to the axes, so the answer is left
        // undecided and the caller has to look at the contents.
        if (l->angclass < 0)
            return 2;
        lx -= l->ox;
        ux -= l->ox;
        ly -= l->oy;
        uy -= l->oy;
        if (l->mirror) {
            // Negating a range also swaps its ends: y from 1 to 3 becomes -3 to -1.
            double t = ly;
            ly = -uy;
            uy = -t;
        }
        double t;
        switch (l->angclass) {
        case 1:                 // (x, y) -> (-y, x)
            // The order of the assignments matters, as each bound is read before it is
            // overwritten. The box x 0 to 2, y 0 to 1 becomes x -1 to 0, y 0 to 2.
            t = lx;
            lx = -uy;
            uy = ux;
            ux = -ly;
            ly = t;
            break;
        case 2:                 // (x, y) -> (-x, -y)
            t = lx;
            lx = -ux;
            ux = -t;
            t = ly;
            ly = -uy;
            uy = -t;
            break;
        case 3:                 // (x, y) -> (y, -x)
            t = lx;
            lx = ly;
            ly = -ux;
            ux = uy;
            uy = -t;
            break;
        }
        lx += l->tx;
        ux += l->tx;
        ly += l->ty;
        uy += l->ty;
    }
    // The comparisons are strict, so a box that only touches the window edge still counts as
    // overlapping.
    if (ux < scanrlx || lx > scanrux || uy < scanrly || ly > scanruy)
        return 0;
    if (lx >= scanrlx && ux <= scanrux && ly >= scanrly && uy <= scanruy)
        return 1;
    return 2;
}

// ---------------------------------------------------------------------------
// Queries

void l_maccoords(double *x, double *y, double *angle, int *mirror, int *layoff)
{
    // Reads the top level even if it belongs to an outer scan; with an empty stack the answer is
    // the identity placement.
    if (rstkcnt == 0) {
        *x = *y = *angle = 0.0;
        *mirror = *layoff = 0;
        return;
    }
    const lay_scan_level *l = &rstack[rstkcnt - 1];
    *x = l->tx;
    *y = l->ty;
    *angle = l->angle;
    *mirror = l->mirror;
    *layoff = l->layoff;
}

int l_macangclass(void)
{
    return rstkcnt ? rstack[rstkcnt - 1].angclass : 0;
}

int l_getscpoolidx(void)
{
    return scpoolidx;
}

int l_getscrefpidx(void)
{
    return screfpidx;
}

// The index is set at a part's macro header and inherited by the levels pushed inside it, so it
// can be asked for from within a pin's padstack.
int l_getscpartrpidx(void)
{
    return nested() ? rstack[rstkcnt - 1].partref : -1;
}

// ---------------------------------------------------------------------------
// The walk

namespace {

// State of one scan, held on the stack of li_scanflistc so that scans can nest. The slot counter g
// must advance exactly as the level slots of the node were counted, otherwise later items would
// receive the slots of their neighbours.
struct scanctx {
    int topflag, netflag;
    const lay_scancbs *cb;      // the caller's callbacks and context
    int *slots;                 // the node's level slots
    int nslots;
    int g;                      // next free slot
    int bound;                  // a slot is bound
    int boundlev;               // padstack binding: level count when bound;
                                // 0 for a single primitive
    int net;                    // context net D
    int netlev;                 // level count at which D was set
    int netctx;                 // netlist context wanted
    lay_con_part *part;         // current netlist part, null none
    int partlev;                // level count at which it was set
    int lastpin;                // pin of the part found last, -1
};

}   // namespace

static int curflag(const scanctx *c)
{
    return nested() ? rstack[rstkcnt - 1].flag : c->topflag;
}

// Binds slot G to a single primitive when none is bound; returns the slot
// pointer the primitive receives.
static int *bindone(scanctx *c, int *single)
{
    *single = 0;
    // Inside a bound padstack every primitive shares the padstack's slot; single stays 0, so the
    // caller does not release it.
    if (c->bound)
        return &c->slots[c->g];
    // With single set, the caller must call release after the visit so that the next primitive
    // gets the next slot.
    if (c->g < c->nslots) {
        *single = 1;
        return &c->slots[c->g];
    }
    return nullptr;
}

static void release(scanctx *c)
{
    c->bound = 0;
    c->g++;
}

// Layer of a primitive in plan terms.
static int planlayer(int layer)
{
    // The code for the top layer is resolved first, so that transflay applies its offset and
    // mirroring to a real layer number.
    if (layer == LAY_LAYTOP)
        layer = cp.toplayer;
    return nested() ? transflay(layer) : layer;
}

// The points of a primitive in plan terms: the stored ones when the scan has
// no level of its own. 1 when *pts is a heap copy to free, -1 out of memory.
static int planpoints(lay_poly_point **pts, lay_poly_point *stored, int n)
{
    *pts = stored;
    return nested() ? transfpointl(pts, stored, n) : 0;
}

static int visitpoly(scanctx *c, lay_poly_rec *p, int *slot)
{
    if (planclass == DDB_CL_LAYOUT) {
        int mir = nested() && rstack[rstkcnt - 1].mirror;
        // In a layout, value 1 hides the polygon on mirrored placements and value 2 on unmirrored
        // ones; in other element classes it is shown either way.
        if ((p->mirvis == 1 && mir) || (p->mirvis == 2 && !mir))
            return 0;
    }
    int layer = planlayer(p->layer);
    if (c->cb->layfilter && !c->cb->layfilter(c->cb->ctx, layer))
        return 0;
    int net = -1;
    int *s = nullptr;
    // Types 4 and 9 carry their own net, type 1 takes the net of the padstack or via around it,
    // and the remaining types are reported with net -1 and no slot.
    if (p->ptype == 4 || p->ptype == 9) {
        net = p->net;
        s = slot;
    } else if (p->ptype == 1) {
        net = c->net;
        s = slot;
    }
    lay_poly_point *pts;
    int heap = planpoints(&pts, p->points, p->npoints);
    if (heap < 0)
        return -1;
    int r = c->cb->poly(c->cb->ctx, p, pts, layer, curflag(c), net, s);
    if (heap)
        m_free(pts);
    return r ? -1 : 0;
}

static int visitpath(scanctx *c, lay_path_rec *p, int *slot)
{
    int layer = planlayer(p->layer);
    if (c->cb->layfilter && !c->cb->layfilter(c->cb->ctx, layer))
        return 0;
    lay_poly_point *pts;
    int heap = planpoints(&pts, p->points, p->npoints);
    if (heap < 0)
        return -1;
    int r = c->cb->path(c->cb->ctx, p, pts, layer, curflag(c), slot);
    if (heap)
        m_free(pts);
    return r ? -1 : 0;
}

static int visitdrill(scanctx *c, lay_drill_rec *d, int *slot)
{
    double x = d->x, y = d->y;
    if (nested())
        l_transfcoord(d->x, d->y, &x, &y);
    return c->cb->drill(c->cb->ctx, d, x, y, curflag(c), c->net, slot) ? -1 : 0;
}

static int visittext(scanctx *c, lay_text_rec *t)
{
    int layer = planlayer(t->layer);
    if (c->cb->layfilter && !c->cb->layfilter(c->cb->ctx, layer))
        return 0;
    int isnested = nested();
    const lay_scan_level *l = isnested ? &rstack[rstkcnt - 1] : nullptr;
    const char *s = t->text;
    int subst = 0;
    // These two texts stand for the name of the enclosing reference, shown in capitals and cut at
    // LAY_MAXNAME characters. The cast keeps toupper defined for characters above 127.
    if (isnested && l->refname && (strcmp(s, "$") == 0 || strcmp(s, "@") == 0)) {
        int i = 0;
        for (; l->refname[i] && i < LAY_MAXNAME; i++)
            textbuf[i] = static_cast<char>(toupper(static_cast<unsigned char>(l->refname[i])));
        textbuf[i] = 0;
        s = textbuf;
        subst = 1;
    }
    // The sub of a text entry names an attribute definition. The value with the same definition in
    // the current part's chain replaces the text, and also a name put in just above.
    int def = pooll[scpoolidx]->sub;
    if (def >= 0 && c->part && c->part->attr >= 0) {
        for (int v = c->part->attr; v >= 0 && v < pooln; v = pooll[v]->next)
            if (pooll[v]->type == LAY_PT_ATTRVAL && pooll[v]->sub == def && pooll[v]->data) {
                s = static_cast<const char *>(pooll[v]->data);
                break;
            }
        // Set even when the part has no such value: the text then keeps its wording but may still
        // follow the name placement below.
        subst = 1;
    }
    double x = t->x, y = t->y, ang = t->angle, size = t->size;
    int tmir = t->mirror;
    // The placement is given in the coordinates of the level, so it has to replace the text's own
    // values before the transform further down.
    if (subst && isnested && t->mode == 1 && l->nameplc >= 0 && pooll[l->nameplc]->data) {
        const lay_name_place *np = static_cast<lay_name_place *>(pooll[l->nameplc]->data);
        x = np->x;
        y = np->y;
        ang = np->angle;
        size = np->size;
        tmir = np->mirror;
    }
    // Mode 2 takes neither mirror nor rotation from the level, though its position is still
    // transformed.
    int m = (isnested && t->mode != 2) ? l->mirror : 0;
    int mir = (m != 0) != (tmir != 0);
    // The sign changes before the level's angle is added: a text at 30 degrees in a mirrored level
    // at 90 ends up at -30 + 90 = 60.
    if (mir)
        ang = -ang;
    if (isnested) {
        l_transfcoord(x, y, &x, &y);
        if (t->mode != 2)
            ang += l->angle;
    }
    // The callback gets a copy and so cannot alter the stored text through it. The zero is set by
    // hand because strncpy adds none when the text fills the limit, and a string already in the
    // buffer must not be copied onto itself.
    if (s != textbuf) {
        strncpy(textbuf, s, LAY_MAXNAME);
        textbuf[LAY_MAXNAME] = 0;
    }
    return c->cb->text(c->cb->ctx, t, x, y, ang, mir, layer, size, textbuf, curflag(c)) ? -1
                                                                                      : 0;
}

// The netlist record of a macro header at the top level: at a part's header
// the netlist part of the reference's name (which becomes the current
// part), at a padstack's header the pin that gives the net context D.
static void *netcontext(scanctx *c, const lay_macro_header *h, int f)
{
    const lay_scan_level *l = &rstack[rstkcnt - 1];
    if (h->ddbclass == DDB_CL_PART) {
        // The first part met on the way down stays the current one; a part inside it gets no
        // netlist record.
        if (!l->refname || c->part)
            return nullptr;
        // The search begins at the part found last, which keeps it short when the parts are placed
        // in roughly the order of the netlist.
        int i = l_findnextpart(l->refname, parthint);
        if (i < 0)
            return nullptr;
        parthint = i;
        // A netlist part bound to a different macro does not describe these contents, so it is not
        // made current.
        if (cpartl[i]->macro != f)
            return nullptr;
        c->part = cpartl[i];
        c->partlev = rstkcnt;
        c->lastpin = -1;
        return c->part;
    }
    if (h->ddbclass != DDB_CL_PADSTACK || !c->netflag)
        return nullptr;
    // A net is already in force, from a via or an enclosing padstack. The shared record is
    // rewritten for each such header, so a callback must not keep the pointer.
    if (c->net != -1) {
        statpin.netnum = c->net;
        return &statpin;
    }
    lay_con_pin *pin = nullptr;
    if (c->part) {
        int n = c->part->pinn;
        for (int k = 0; k < n && !pin; k++) {
            // Starts behind the pin found last and wraps around: after pin 2 of 4 the order is 3,
            // 0, 1, 2. A part without pins skips the loop, so the remainder is never taken by
            // zero.
            int i = (c->lastpin + 1 + k) % n;
            if (c->part->pins[i]->pinref == screfpidx && screfpidx >= 0) {
                pin = c->part->pins[i];
                c->lastpin = i;
            }
        }
    }
    c->netlev = rstkcnt;
    if (pin) {
        // The value -2 means a context without a net, as opposed to -1 for no context yet; headers
        // further in therefore do not search for a pin again.
        c->net = pin->netnum >= 0 ? pin->netnum : -2;
        return pin;
    }
    c->net = -2;
    statpin.netnum = -2;
    return &statpin;
}

// Visits entry f; *k receives where the walk goes next (-1: pop).
static int visit(scanctx *c, int f, int *k)
{
    // The successor is stored before anything else, so an entry without data is simply passed
    // over.
    lay_pool_entry *e = pooll[f];
    *k = e->next;
    scpoolidx = f;
    if (!e->data)
        return 0;
    switch (e->type) {
    case LAY_PT_MACRO: {
        lay_macro_header *h = static_cast<lay_macro_header *>(e->data);
        // A scan that starts right at a header has no level to hold its origin, so an identity
        // level is pushed. Its continuation of -1 ends the walk when the contents are done.
        if (!nested()) {
            if (pushref(-1, 0, 0, 0, 0, 0, nullptr, 0) != 0)
                return -1;
            if (c->topflag)
                rstack[rstkcnt - 1].flag = 1;
        }
        lay_scan_level *l = &rstack[rstkcnt - 1];
        l->ox = h->ox;
        l->oy = h->oy;
        int *slot = nullptr;
        if (c->bound) {
            slot = &c->slots[c->g];
        } else if (h->ddbclass == DDB_CL_PADSTACK && c->g < c->nslots) {
            // The padstack keeps the slot until its level is popped, so all its pads and drills
            // report to the same connection.
            c->bound = 1;
            c->boundlev = rstkcnt;
            slot = &c->slots[c->g];
        }
        if (h->ddbclass == DDB_CL_PART)
            l->partref = screfpidx;
        void *netrec = c->netctx ? netcontext(c, h, f) : nullptr;
        int r = c->cb->mac ? c->cb->mac(c->cb->ctx, h, f, l->flag, l->refname, netrec, slot)
                           : 2;
        // Cleared only now, because netcontext matches pins by this reference and the callback may
        // ask for it.
        screfpidx = -1;
        // The callback declined the contents. Their slots must still be counted past, or items
        // after this macro would get wrong ones; a bound padstack is instead advanced by its
        // release when the level is popped.
        if (r == 0) {
            if (!c->bound && e->next >= 0)
                c->g += li_conlevelcnt(e->next);
            *k = -1;
        } else if (r == 1 || r == 2) {
            if (r == 1)
                l->flag = 1;
        } else {
            return -1;
        }
        return 0;
    }
    case LAY_PT_UNREF: {
        lay_unnamed_ref *r = static_cast<lay_unnamed_ref *>(e->data);
        if (pushref(*k, r->x, r->y, r->angle, r->mirror, r->layer, nullptr, nested()) != 0)
            return -1;
        // A net on the outermost via applies to everything below it and is dropped when its level
        // is popped.
        if (c->net == -1 && r->net >= 0) {
            c->net = r->net;
            c->netlev = rstkcnt;
        }
        screfpidx = f;
        *k = e->sub;
        return 0;
    }
    case LAY_PT_NREF: {
        lay_named_ref *r = static_cast<lay_named_ref *>(e->data);
        if (c->cb->pinfilter && !c->bound && c->g < c->nslots) {
            int mac = l_getrefmac(f);
            if (mac >= 0 && pooll[mac]->data &&
                static_cast<lay_macro_header *>(pooll[mac]->data)->ddbclass == DDB_CL_PADSTACK) {
                // Asks before the padstack is entered. On 0 the pin is skipped, its one slot is
                // passed over and the walk goes on with the entry after it.
                int pr = c->cb->pinfilter(c->cb->ctx, &c->slots[c->g]);
                if (pr == 0) {
                    c->g++;
                    return 0;
                }
                if (pr != 1)
                    return -1;
            }
        }
        if (pushref(*k, r->x, r->y, r->angle, r->mirror, r->layer, r->name, nested()) != 0)
            return -1;
        screfpidx = f;
        *k = e->sub;
        return 0;
    }
    case LAY_PT_NAMEPLC:
        if (!nested()) {
            if (pushref(-1, 0, 0, 0, 0, 0, nullptr, 0) != 0)
                return -1;
            if (c->topflag)
                rstack[rstkcnt - 1].flag = 1;
        }
        // The first name placement of a level wins; it affects only texts visited after it.
        if (rstack[rstkcnt - 1].nameplc < 0)
            rstack[rstkcnt - 1].nameplc = f;
        return 0;
    case LAY_PT_POLY: {
        screfpidx = -1;
        lay_poly_rec *p = static_cast<lay_poly_rec *>(e->data);
        if (c->cb->poly) {
            int single = 0;
            int *slot = nullptr;
            if (p->ptype == 1 || p->ptype == 4 || p->ptype == 9)
                slot = bindone(c, &single);
            int r = visitpoly(c, p, slot);
            if (single)
                release(c);
            if (r)
                return -1;
        }
        // A polygon of type 8 may hold further items in its sub, placed relative to its first
        // point. They are walked even when no polygon callback is given.
        if (p->ptype == 8 && e->sub >= 0 && p->npoints >= 1) {
            if (pushref(*k, p->points[0].x, p->points[0].y, 0, 0, 0, nullptr, nested()) != 0)
                return -1;
            *k = e->sub;
        }
        return 0;
    }
    case LAY_PT_PATH:
    case LAY_PT_DRILL: {
        int path = e->type == LAY_PT_PATH;
        if (path ? !c->cb->path : !c->cb->drill)
            return 0;
        screfpidx = -1;
        int single;
        int *slot = bindone(c, &single);
        int r = path ? visitpath(c, static_cast<lay_path_rec *>(e->data), slot)
                     : visitdrill(c, static_cast<lay_drill_rec *>(e->data), slot);
        if (single)
            release(c);
        return r;
    }
    case LAY_PT_TEXT:
        if (c->cb->text) {
            screfpidx = -1;
            return visittext(c, static_cast<lay_text_rec *>(e->data));
        }
        return 0;
    default:
        screfpidx = -1;
        return 0;
    }
}

// Follows the chains with the level stack in place of recursion. An index of -1 ends a chain and
// resumes at the continuation stored in the popped level.
static int walk(scanctx *c, int f)
{
    while (f >= 0) {
        int k;
        if (visit(c, f, &k) != 0)
            return -1;
        // One end can close several levels, as when the last pad of the last pin ends both
        // padstack and part. Levels of an outer scan are left alone.
        while (k == -1 && nested()) {
            k = rstack[--rstkcnt].cont;
            // Each context ends with the level that set it: a net set at count 2 is dropped when
            // the count falls to 1. The value LAY_MAXSCAN + 1 marks it as unset.
            if (rstkcnt < c->netlev) {
                c->net = -1;
                c->netlev = LAY_MAXSCAN + 1;
            }
            if (rstkcnt < c->partlev) {
                c->part = nullptr;
                c->partlev = LAY_MAXSCAN + 1;
            }
            if (c->bound && c->boundlev > 0 && rstkcnt < c->boundlev)
                release(c);
        }
        f = k;
    }
    return 0;
}

static int scan(int idx, int *slots, int nslots, double x, double y, double angle,
                scanctx *c)
{
    // A scan started from a callback of another gives the outer one its
    // levels and its entries back.
    int savecnt = rstkcnt, saveini = scinirstkcnt, savepool = scpoolidx, saveref = screfpidx;
    scinirstkcnt = rstkcnt;
    int ret = 0;
    // With a zero placement no level is pushed, so top-level primitives reach the callbacks with
    // their stored coordinates, uncopied.
    if (x != 0.0 || y != 0.0 || angle != 0.0) {
        if (pushref(-1, x, y, angle, 0, 0, nullptr, 0) != 0)
            ret = -1;
        else if (c->topflag)
            rstack[rstkcnt - 1].flag = 1;
    }
    if (ret == 0) {
        c->slots = slots;
        c->nslots = slots ? nslots : 0;
        c->g = 0;
        c->bound = 0;
        c->boundlev = 0;
        c->net = -1;
        c->netlev = LAY_MAXSCAN + 1;
        c->part = nullptr;
        c->partlev = LAY_MAXSCAN + 1;
        c->lastpin = -1;
        // Texts need the netlist part too, for their attribute values, even when the caller wants
        // no nets.
        c->netctx = c->netflag || c->cb->text;
        screfpidx = -1;
        if (idx >= 0 && idx < pooln)
            ret = walk(c, idx);
    }
    // Also needed after a failure or an early stop, when the walk leaves its levels on the stack.
    rstkcnt = savecnt;
    scinirstkcnt = saveini;
    scpoolidx = savepool;
    screfpidx = saveref;
    return ret;
}

int li_scanflistc(lay_figure_node *node, double x, double y, double angle, int topflag,
                  int netflag, const lay_scancbs *cbs)
{
    scanctx c{};
    c.topflag = topflag;
    c.netflag = netflag;
    c.cb = cbs;
    // A node whose levels have not been assigned yet is scanned as if it had no slots.
    int n = node->levcnt == LAY_NOTSET ? 0 : node->levcnt;
    return scan(node->poolidx, node->levels, n, x, y, angle, &c);
}

int li_scanpoolc(int idx, double x, double y, double angle, int topflag, int netflag,
                 const lay_scancbs *cbs)
{
    // A temporary node stands in for a figure element, so one scan routine serves both; without
    // level slots the callbacks receive null for them.
    lay_figure_node tmp{};
    tmp.poolidx = idx;
    tmp.levels = nullptr;
    tmp.levcnt = 0;
    return li_scanflistc(&tmp, x, y, angle, topflag, netflag, cbs);
}

// The plain callbacks as the context of the internal form.
namespace {

// Travels as the ctx pointer, and the adapters below cast it back to reach the caller's plain
// function pointers.
struct plaincbs {
    lay_maccb mac;
    lay_polycb poly;
    lay_pathcb path;
    lay_textcb text;
    lay_drillcb drill;
    lay_layfilter layfilter;
    lay_pinfilter pinfilter;
};

int pmac(void *ctx, lay_macro_header *mac, int idx, int flag, const char *refname, void *netrec,
         int *slot)
{
    return static_cast<plaincbs *>(ctx)->mac(mac, idx, flag, refname, netrec, slot);
}

int ppoly(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int layer, int flag, int net,
          int *slot)
{
    return static_cast<plaincbs *>(ctx)->poly(rec, pts, layer, flag, net, slot);
}

int ppath(void *ctx, lay_path_rec *rec, lay_poly_point *pts, int layer, int flag, int *slot)
{
    return static_cast<plaincbs *>(ctx)->path(rec, pts, layer, flag, slot);
}

int ptext(void *ctx, lay_text_rec *rec, double x, double y, double angle, int mirror, int layer,
          double size, const char *text, int flag)
{
    return static_cast<plaincbs *>(ctx)->text(rec, x, y, angle, mirror, layer, size, text, flag);
}

int pdrill(void *ctx, lay_drill_rec *rec, double x, double y, int flag, int net, int *slot)
{
    return static_cast<plaincbs *>(ctx)->drill(rec, x, y, flag, net, slot);
}

int playfilter(void *ctx, int layer)
{
    return static_cast<plaincbs *>(ctx)->layfilter(layer);
}

int ppinfilter(void *ctx, int *slot)
{
    return static_cast<plaincbs *>(ctx)->pinfilter(slot);
}

}   // namespace

int l_scanflist(lay_figure_node *node, double x, double y, double angle, int topflag,
                int netflag, lay_maccb maccb, lay_polycb polycb, lay_pathcb pathcb,
                lay_textcb textcb, lay_drillcb drillcb, lay_layfilter layfilter,
                lay_pinfilter pinfilter)
{
    plaincbs p{maccb, polycb, pathcb, textcb, drillcb, layfilter, pinfilter};
    // An adapter is installed only for a callback that exists. The walk tests for null to skip
    // work or choose a default, and the adapters call through without a check. Both structures may
    // live on the stack because the scan ends before this returns.
    lay_scancbs cb{&p,
                   maccb ? pmac : nullptr,
                   polycb ? ppoly : nullptr,
                   pathcb ? ppath : nullptr,
                   textcb ? ptext : nullptr,
                   drillcb ? pdrill : nullptr,
                   layfilter ? playfilter : nullptr,
                   pinfilter ? ppinfilter : nullptr};
    return li_scanflistc(node, x, y, angle, topflag, netflag, &cb);
}

int l_scanpool(int idx, double x, double y, double angle, int topflag, int netflag,
               lay_maccb maccb, lay_polycb polycb, lay_pathcb pathcb, lay_textcb textcb,
               lay_drillcb drillcb, lay_layfilter layfilter, lay_pinfilter pinfilter)
{
    lay_figure_node tmp{};
    tmp.poolidx = idx;
    tmp.levels = nullptr;
    tmp.levcnt = 0;
    return l_scanflist(&tmp, x, y, angle, topflag, netflag, maccb, polycb, pathcb, textcb,
                       drillcb, layfilter, pinfilter);
}
