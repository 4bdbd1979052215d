// Figure scan; see capscan.h.
#include "schematic/capscan.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "layout/geometry/polycalc.h"

namespace schematic {

// One array serves all running scans: a scan notes rstkcnt on entry, works with the frames it
// pushes above that depth and sets rstkcnt back on exit. A push overwrites old contents, so a
// dropped frame needs no cleanup.
cap_scan_frame rstack[CAP_MAXSCAN];
int rstkcnt;
int scpoolidx = -1;
double scanrlx, scanrly, scanrux, scanruy;

// One buffer per frame depth: a scan started from a polygon callback pushes its frames deeper and
// so leaves the outer callback's points intact, while another transform at the same depth
// overwrites them.
static lay_poly_point ptbuf[CAP_MAXSCAN][CAP_SCANPTS];

void ci_initscan(void)
{
    rstkcnt = 0;
    scpoolidx = -1;
}

// ---------------------------------------------------------------------------
// Frames and transforms

static void tfpoint(const cap_scan_frame *f, double px, double py, double *wx, double *wy)
{
    // The order matters: origin, mirror, turn, position. With origin (10, 0), mirror, class 1 and
    // position (100, 50), the point (30, 5) gives dx 20 and dy 5, mirrored -5, turned (5, 20), and
    // ends at (105, 70).
    double dx = px - f->ox, dy = py - f->oy;
    if (f->mirror)
        dy = -dy;
    double rx, ry;
    switch (f->angclass) {
    case 0: rx = dx; ry = dy; break;
    case 1: rx = -dy; ry = dx; break;
    case 2: rx = -dx; ry = -dy; break;
    case 3: rx = dy; ry = -dx; break;
    default: {
        double s = sin(f->angle), c = cos(f->angle);
        rx = dx * c - dy * s;
        ry = dx * s + dy * c;
        break;
    }
    }
    *wx = f->x + rx;
    *wy = f->y + ry;
}

// A nested placement is composed once, at the push, so later points need just the top frame. Its
// position goes through the parent's transform, so the parent's ox and oy must be set by then.
int pushref(int cont, double x, double y, double angle, int mirror, int childsel,
            const char *name, int nested)
{
    if (rstkcnt >= CAP_MAXSCAN)
        return -1;
    cap_scan_frame *f = &rstack[rstkcnt];
    if (nested && rstkcnt > 0) {
        const cap_scan_frame *p = &rstack[rstkcnt - 1];
        tfpoint(p, x, y, &f->x, &f->y);
        if (angle != 0.0) {
            // A mirror reverses the turns inside it: under a parent mirrored and turned by 90
            // degrees, a child turned by 90 gets 360 - 90 + 90 = 360, no turn at all. A zero angle
            // takes over the parent's angle and class unchanged.
            f->angle = (p->mirror ? 2 * M_PI - angle : angle) + p->angle;
            f->angclass = p_angclass(f->angle);
        } else {
            f->angle = p->angle;
            f->angclass = p->angclass;
        }
        f->mirror = (mirror != 0) != (p->mirror != 0);
        f->mark = p->mark;
        // Inherited, so that polygons in placements deep inside a tap's element still report the
        // tap.
        f->tapslot = p->tapslot;
    } else {
        f->x = x;
        f->y = y;
        f->angle = angle;
        f->angclass = p_angclass(angle);
        f->mirror = mirror != 0;
        f->mark = 0;
        f->tapslot = -1;
    }
    f->ox = f->oy = 0.0;
    f->name = name;
    f->childsel = childsel;
    f->cont = cont;
    f->firstmod = -1;
    f->elclass = planclass;
    f->symmod = -1;
    f->pinslot = -1;
    rstkcnt++;
    return 0;
}

void c_maccoords(double *x, double *y, double *angle, int *mirror, int *childsel)
{
    if (rstkcnt == 0) {
        *x = *y = *angle = 0.0;
        *mirror = *childsel = 0;
        return;
    }
    const cap_scan_frame *f = &rstack[rstkcnt - 1];
    *x = f->x;
    *y = f->y;
    *angle = f->angle;
    *mirror = f->mirror;
    *childsel = f->childsel;
}

int c_macangclass(void)
{
    return rstkcnt ? rstack[rstkcnt - 1].angclass : 0;
}

int c_getscpoolidx(void)
{
    return scpoolidx;
}

int c_transfcoord(double x, double y, double *wx, double *wy)
{
    if (rstkcnt == 0) {
        *wx = x;
        *wy = y;
        return 0;
    }
    tfpoint(&rstack[rstkcnt - 1], x, y, wx, wy);
    return 0;
}

// Points under frame f (none: the input itself), into the buffer of the
// frame's depth or a heap copy.
static int tfpoints(const cap_scan_frame *f, int depth, lay_poly_point **out,
                    lay_poly_point *pts, int n)
{
    if (!f) {
        *out = pts;
        return 0;
    }
    lay_poly_point *dst = ptbuf[depth];
    int ret = 0;
    if (n > CAP_SCANPTS) {
        dst = static_cast<lay_poly_point *>(m_malloc(sizeof(lay_poly_point) * n));
        if (!dst)
            return -1;
        ret = 1;
    }
    for (int i = 0; i < n; i++) {
        double x, y;
        tfpoint(f, pts[i].x, pts[i].y, &x, &y);
        // Under a mirror, point 0 of 4 lands at index 3 and point 3 at index 0.
        lay_poly_point *d = &dst[f->mirror ? n - 1 - i : i];
        d->x = static_cast<float>(x);
        d->y = static_cast<float>(y);
        d->kind = pts[i].kind;
    }
    // Reversing the order reverses the direction of every arc, and the
    // mirror reverses it once more: the arc kinds stay as they are.
    *out = dst;
    return ret;
}

int c_transfpointl(lay_poly_point **out, lay_poly_point *pts, int n)
{
    return tfpoints(rstkcnt ? &rstack[rstkcnt - 1] : nullptr, rstkcnt - 1, out, pts, n);
}

int c_macinrange(double lx, double ly, double ux, double uy)
{
    double bx1 = lx, by1 = ly, bx2 = ux, by2 = uy;
    if (rstkcnt > 0) {
        const cap_scan_frame *f = &rstack[rstkcnt - 1];
        if (f->angclass < 0)
            return 2;
        double ax, ay, cx, cy;
        tfpoint(f, lx, ly, &ax, &ay);
        tfpoint(f, ux, uy, &cx, &cy);
        // Two opposite corners are enough after quarter turns, but a turn or mirror can swap them.
        // Box (0, 0)-(4, 2) under class 1 at (10, 10) with origin (0, 0) gives (10, 10) and (8,
        // 14), sorted to x 8..10 and y 10..14.
        bx1 = fmin(ax, cx);
        bx2 = fmax(ax, cx);
        by1 = fmin(ay, cy);
        by2 = fmax(ay, cy);
    }
    if (bx2 < scanrlx || bx1 > scanrux || by2 < scanrly || by1 > scanruy)
        return 0;
    if (bx1 >= scanrlx && bx2 <= scanrux && by1 >= scanrly && by2 <= scanruy)
        return 1;
    return 2;
}

// ---------------------------------------------------------------------------
// Counting connection points

static int slotof(int idx, int type)
{
    // Yields 1 or 0, not a slot: the index must be valid and the slot filled and of the given
    // type.
    return ci_validslot(idx) && pooll[idx]->data && pooll[idx]->type == type;
}

// Points of the chain from slot; placements at the first level are entered
// when any is set or their selector is sel, deeper ones when it is the
// childsel of the placement above. Deeper than CAP_MAXSCAN levels nothing
// more is entered.
static int countpoints(int slot, int sel, int any)
{
    // The count follows the chains without touching rstack, so it can run in the middle of a scan.
    // Each entry keeps where to go on and the selector rule of the chain that was left.
    struct {
        int cont, sel, any;
    } st[CAP_MAXSCAN];
    int depth = 0, n = 0, cur = slot;
    for (;;) {
        while (cur < 0) {
            if (depth == 0)
                return n;
            depth--;
            cur = st[depth].cont;
            sel = st[depth].sel;
            any = st[depth].any;
        }
        if (!ci_validslot(cur) || !pooll[cur]->data) {
            cur = ci_validslot(cur) ? pooll[cur]->next : -1;
            continue;
        }
        const cap_pool_entry *e = pooll[cur];
        int enter = 0, nsel = sel;
        switch (e->type) {
        case CAP_PT_MACRO:
            // A marker is one point whatever it contains, so the rest of its chain is dropped. A
            // line with 3 segments and one tap leading to a marker gives 3 at the line and 1 here,
            // 4 in all.
            if (static_cast<cap_macro *>(e->data)->elclass == DDB_CL_MARKER) {
                n++;
                cur = -1;
                continue;
            }
            break;
        case CAP_PT_UREF:
        case CAP_PT_NREF: {
            int s = e->type == CAP_PT_UREF ? static_cast<cap_uref *>(e->data)->selector
                                           : static_cast<cap_nref *>(e->data)->selector;
            if (any || s == sel) {
                enter = 1;
                nsel = e->type == CAP_PT_UREF ? static_cast<cap_uref *>(e->data)->childsel
                                              : static_cast<cap_nref *>(e->data)->childsel;
            }
            break;
        }
        case CAP_PT_CON:
            n += static_cast<cap_connection *>(e->data)->sn;
            enter = e->ref >= 0;
            break;
        case CAP_PT_BUSTAP:
            enter = 1;
            nsel = static_cast<cap_bustap *>(e->data)->childsel;
            break;
        default:
            break;
        }
        if (enter && depth < CAP_MAXSCAN) {
            st[depth].cont = e->next;
            st[depth].sel = sel;
            st[depth].any = any;
            depth++;
            sel = nsel;
            // The free pass holds for the first level only; below it the selector has to match.
            any = 0;
            cur = e->ref;
        } else {
            cur = e->next;
        }
    }
}

int ci_conlevelcnt(int slot)
{
    return slot < 0 ? 0 : countpoints(slot, 0, 1);
}

int mactermlev(int macroslot, int base)
{
    int goeson = 0;
    // The count serves to move past slots so that later items get the right ones. When no open
    // frame has anything to go on with, no later item needs a slot and the counting is spared.
    for (int d = base; d < rstkcnt; d++)
        if (rstack[d].cont >= 0)
            goeson = 1;
    if (!goeson)
        return 0;
    return countpoints(macroslot, rstkcnt ? rstack[rstkcnt - 1].childsel : 0, 0);
}

// ---------------------------------------------------------------------------
// The walk

namespace {

// State of one scan. The stack is shared, so topdepth separates off the frames of an outer scan,
// and base also the optional frame that places the whole item.
struct walkctx {
    int topdepth;               // depth at entry: frames below are not ours
    int base;                   // frames above it belong to placed elements
    int mark;                   // mark of the top level
    int *levels;                // the node's connection point slots
    int levcount;
    int k;                      // next slot to hand out
    int *pinlev;                // held slot of a marker, released below
    int pindepth;               // this depth
    int *buslev;                // held slot of a bus tap's segment
    int busdepth;
    struct {
        int k0, n;              // slots of the line's segments
        int coord, vertical;
    } line[CAP_MAXSCAN];        // per depth of a line's bus tap frame
    cap_macfn macfn;
    cap_confn confn;
    cap_polyfn polyfn;
    cap_textfn textfn;
    void *ctx;
};

// Shared by all scans: a callback that starts another scan must have used its text by then, as the
// next text overwrites it.
char shownbuf[CAP_MAXNAME + 1];

} // namespace

// The frame whose transform applies to what the walk meets now.
static cap_scan_frame *topframe(const walkctx *w)
{
    return rstkcnt > w->topdepth ? &rstack[rstkcnt - 1] : nullptr;
}

static int curmark(const walkctx *w)
{
    const cap_scan_frame *f = topframe(w);
    return f ? f->mark : w->mark;
}

static int curclass(const walkctx *w)
{
    const cap_scan_frame *f = topframe(w);
    return f ? f->elclass : planclass;
}

static int wpush(walkctx *w, int cont, double x, double y, double angle, int mirror,
                 int childsel, const char *name)
{
    // Frames of an outer scan are no parents, so the first frame of a scan is pushed as not
    // nested. pushref gives it mark 0, which is replaced by the scan's mark; deeper frames inherit
    // that.
    int nested = rstkcnt > w->topdepth;
    if (pushref(cont, x, y, angle, mirror, childsel, name, nested) != 0)
        return -1;
    if (!nested)
        rstack[rstkcnt - 1].mark = w->mark;
    return 0;
}

static void release(walkctx *w)
{
    // A slot is held as long as the frame that took it is on the stack. A marker met at depth 3
    // keeps its slot for everything nested inside it and loses it when the depth falls to 2.
    if (w->pinlev && rstkcnt < w->pindepth)
        w->pinlev = nullptr;
    if (w->buslev && rstkcnt < w->busdepth)
        w->buslev = nullptr;
}

// The selector test of items inside a placed element.
static int selected(const walkctx *w, int selector)
{
    // Items of the chain the scan started with have no placement to select them, so they pass
    // untested.
    return rstkcnt <= w->base || selector == rstack[rstkcnt - 1].childsel;
}

static int wpoint(const walkctx *w, double x, double y, double *wx, double *wy)
{
    const cap_scan_frame *f = topframe(w);
    if (f) {
        tfpoint(f, x, y, wx, wy);
    } else {
        *wx = x;
        *wy = y;
    }
    return 0;
}

static int scanpoly(walkctx *w, cap_polygon *p)
{
    if (!w->polyfn || !selected(w, p->selector))
        return 0;
    lay_poly_point *pts;
    const cap_scan_frame *f = topframe(w);
    int r = tfpoints(f, rstkcnt - 1, &pts, p->pts, p->pn);
    if (r < 0)
        return -1;
    int *level = p->ptype == CAP_POLY_CONTACT ? w->pinlev : nullptr;
    int res = w->polyfn(w->ctx, p, pts, curmark(w), level, curclass(w), f ? f->tapslot : -1);
    if (r == 1)
        m_free(pts);
    return res ? -1 : 0;
}

// The first modifier of a chain of that type (and, for attribute values,
// referring to ref), -1.
static int findmod(int first, int type, int ref)
{
    // Modifiers are expected as one unbroken run, so the first slot of another type ends the
    // search. A negative ref matches whatever the modifier refers to.
    for (int i = first; ci_validslot(i); i = pooll[i]->next) {
        const cap_pool_entry *e = pooll[i];
        if (e->type != CAP_PT_TRANS && e->type != CAP_PT_ATTRVAL && e->type != CAP_PT_TAGLINK)
            return -1;
        if (e->data && e->type == type && (ref < 0 || e->ref == ref))
            return i;
    }
    return -1;
}

static const char *upper(const char *s)
{
    int i = 0;
    for (; s[i] && i < CAP_MAXNAME; i++)
        shownbuf[i] = static_cast<char>(toupper(static_cast<unsigned char>(s[i])));
    shownbuf[i] = '\0';
    return shownbuf;
}

static int scantext(walkctx *w, int slot, cap_text *t)
{
    if (!w->textfn || !selected(w, t->selector))
        return 0;
    const cap_scan_frame *f = topframe(w);
    double x = t->x, y = t->y, angle = t->angle, size = t->size;
    int mirror = t->mirror;
    const char *shown = t->str;
    // Both strings are placeholders for the placement's name. A transform modifier then replaces
    // the text's position, angle, size and mirror; its values are local to the element and still
    // go through the frame below.
    if (f && f->name && (strcmp(t->str, "$") == 0 || strcmp(t->str, "@") == 0)) {
        shown = upper(f->name);
        int tr = findmod(f->firstmod, CAP_PT_TRANS, -1);
        if (tr >= 0) {
            const cap_transform *m = static_cast<cap_transform *>(pooll[tr]->data);
            x = m->x;
            y = m->y;
            angle = m->angle;
            size = m->size;
            mirror = m->mirror;
        }
        // The value for a pin is among the modifiers of its symbol, which start at symmod: the one
        // referring to the pin's own placement slot replaces the pin name.
        int av = f->pinslot >= 0 && f->symmod >= 0
                     ? findmod(f->symmod, CAP_PT_ATTRVAL, f->pinslot) : -1;
        if (av >= 0)
            shown = upper(static_cast<char *>(pooll[av]->data));
    } else if (f && slotof(pooll[slot]->ref, CAP_PT_ATTRDEF)) {
        // A text tied to an attribute definition shows the value this placement gives to the same
        // definition slot, or its own string when there is none.
        int av = findmod(f->firstmod, CAP_PT_ATTRVAL, pooll[slot]->ref);
        if (av >= 0)
            shown = static_cast<char *>(pooll[av]->data);
    }
    // Limits the string to the buffer's length. Text that is in the buffer already is left alone,
    // because snprintf must not read from the area it writes to.
    if (shown != shownbuf) {
        snprintf(shownbuf, sizeof shownbuf, "%s", shown);
        shown = shownbuf;
    }
    if (f) {
        mirror = (mirror != 0) != (f->mirror != 0);
        // Under a mirror the angle counts the other way, so its sign changes before the frame's
        // angle is added: 30 degrees in a frame mirrored and turned by 90 becomes -30 + 90 = 60.
        if (f->mirror)
            angle = -angle;
        angle += f->angle;
        tfpoint(f, x, y, &x, &y);
    }
    return w->textfn(w->ctx, t, x, y, angle, mirror, size, shown, curmark(w), curclass(w)) ? -1
                                                                                          : 0;
}

static int scancon(walkctx *w, cap_connection *c, int k0, int nslots)
{
    if (!w->confn)
        return 0;
    for (int i = 0; i < c->sn; i++) {
        const cap_segment *s = &c->seg[i];
        // A vertical line has its fixed coordinate in x and runs in y, a horizontal one the
        // reverse.
        double a = c->coord * CAP_DSU01, lo = s->from * CAP_DSU01, hi = s->to * CAP_DSU01;
        double x1, y1, x2, y2;
        wpoint(w, c->vertical ? a : lo, c->vertical ? lo : a, &x1, &y1);
        wpoint(w, c->vertical ? a : hi, c->vertical ? hi : a, &x2, &y2);
        int *level = i < nslots ? &w->levels[k0 + i] : nullptr;
        int mark = curmark(w);
        if (w->confn(w->ctx, c, i, 0, x1, y1, x2, y2, s->busflag, mark, level) != 0)
            return -1;
        // Segments 0..100 and 100..250 produce three calls: one for each segment, then a joint at
        // 100 that carries the slot and bus flag of the second.
        if (i > 0 && c->seg[i - 1].to == s->from &&
            w->confn(w->ctx, c, i, 1, x1, y1, x1, y1, s->busflag, mark, level) != 0)
            return -1;
    }
    return 0;
}

// One slot of the walk: *cur becomes the slot to go on with.
static int step(walkctx *w, int *cur)
{
    // Going on with the next slot is the default. The cases below set *cur to -1 to leave a chain
    // early, or to e->ref to descend; the frame pushed for the descent then keeps the next slot as
    // cont.
    int slot = *cur;
    scpoolidx = slot;
    cap_pool_entry *e = pooll[slot];
    *cur = e->next;
    if (!e->data)
        return 0;
    switch (e->type) {
    case CAP_PT_MACRO: {
        cap_macro *m = static_cast<cap_macro *>(e->data);
        // An element met at the top level has no placement, so it gets a frame at (0, 0) for its
        // origin, class and mark, unless a modifier before it has pushed one already.
        if (rstkcnt <= w->base && wpush(w, -1, 0, 0, 0, 0, 0, nullptr) != 0)
            return -1;
        cap_scan_frame *f = &rstack[rstkcnt - 1];
        // From here on the point (mnx, mny) falls on the placement's position. This has to precede
        // the transform of the element's items and nested placements.
        f->ox = m->mnx;
        f->oy = m->mny;
        f->elclass = m->elclass;
        if (m->elclass == DDB_CL_MARKER && !w->pinlev && w->k < w->levcount) {
            w->pinlev = &w->levels[w->k++];
            w->pindepth = rstkcnt;
        }
        int r = w->macfn ? w->macfn(w->ctx, m, slot, f->mark, f->name, w->pinlev, w->buslev)
                         : 2;
        if (r == 0) {
            // The skipped items would have taken slots, so k moves past them; otherwise the items
            // that follow would get the wrong ones. A marker holding a slot has advanced k
            // already.
            if (!w->pinlev)
                w->k += mactermlev(slot, w->base);
            *cur = -1;
        } else if (r == 1) {
            f->mark = 1;
        } else if (r != 2) {
            return -1;
        }
        return 0;
    }
    case CAP_PT_UREF:
    case CAP_PT_NREF: {
        int named = e->type == CAP_PT_NREF;
        const cap_uref *u = static_cast<cap_uref *>(e->data);
        const cap_nref *n = static_cast<cap_nref *>(e->data);
        if (!selected(w, named ? n->selector : u->selector))
            return 0;
        const cap_scan_frame *p = topframe(w);
        // A named placement directly inside a symbol is a pin. The symbol's first modifier is
        // taken from the parent frame and handed to the pin's frame, where scantext looks for a
        // value meant for this pin.
        int pin = p && named && p->elclass == DDB_CL_SYMBOL;
        int symmod = pin ? p->firstmod : -1;
        int ok = named ? wpush(w, *cur, n->x, n->y, n->angle, n->mirror & 1, n->childsel, n->name)
                       : wpush(w, *cur, u->x, u->y, u->angle, u->mirror & 1, u->childsel, nullptr);
        if (ok != 0)
            return -1;
        if (pin) {
            rstack[rstkcnt - 1].symmod = symmod;
            rstack[rstkcnt - 1].pinslot = slot;
        }
        *cur = e->ref;
        return 0;
    }
    case CAP_PT_TRANS:
    case CAP_PT_ATTRVAL:
    case CAP_PT_TAGLINK:
        if (rstkcnt <= w->base && wpush(w, -1, 0, 0, 0, 0, 0, nullptr) != 0)
            return -1;
        if (rstack[rstkcnt - 1].firstmod < 0)
            rstack[rstkcnt - 1].firstmod = slot;
        return 0;
    case CAP_PT_POLY:
        return scanpoly(w, static_cast<cap_polygon *>(e->data));
    case CAP_PT_TEXT:
        return scantext(w, slot, static_cast<cap_text *>(e->data));
    case CAP_PT_CON: {
        cap_connection *c = static_cast<cap_connection *>(e->data);
        // The slots left, limited to the line's segments. The difference can be negative, because
        // skipping an element may move k beyond levcount, and then counts as 0.
        int k0 = w->k, n = w->levcount - w->k;
        if (n > c->sn)
            n = c->sn;
        if (n < 0)
            n = 0;
        if (scancon(w, c, k0, n) != 0)
            return -1;
        // Segments use up their slots before the taps are entered: a line with 3 segments starting
        // at slot 0 leaves k at 3, so the first marker on its taps gets slot 3.
        w->k += n;
        if (e->ref >= 0) {
            if (wpush(w, *cur, 0, 0, 0, 0, 0, nullptr) != 0)
                return -1;
            // Stored under the depth of the frame just pushed. The walk is back at this depth
            // after each tap's element, so the line's next tap finds the same entry.
            auto &l = w->line[rstkcnt - 1];
            l.k0 = k0;
            l.n = n;
            l.coord = c->coord;
            l.vertical = c->vertical;
            *cur = e->ref;
        }
        return 0;
    }
    case CAP_PT_BUSTAP: {
        const cap_bustap *t = static_cast<cap_bustap *>(e->data);
        if (rstkcnt <= w->base)
            return 0;           // a tap outside a line's chain
        // Read before the push below, since the tap's own frame raises rstkcnt and would select
        // another entry.
        auto l = w->line[rstkcnt - 1];
        double a = l.coord * CAP_DSU01, p = t->pos * CAP_DSU01;
        if (wpush(w, *cur, l.vertical ? a : p, l.vertical ? p : a, t->angle, t->mirror & 1,
                  t->childsel, t->name) != 0)
            return -1;
        rstack[rstkcnt - 1].tapslot = slot;
        if (!w->buslev && t->segidx >= 0 && t->segidx < l.n) {
            w->buslev = &w->levels[l.k0 + t->segidx];
            w->busdepth = rstkcnt;
        }
        *cur = e->ref;
        return 0;
    }
    default:
        return 0;               // internal reference, definition, name pattern
    }
}

static int walkfrom(walkctx *w, int slot)
{
    int cur = slot;
    for (;;) {
        while (cur < 0) {
            if (rstkcnt <= w->base)
                return 0;
            // release compares the new depth, so it has to follow the decrement.
            cur = rstack[--rstkcnt].cont;
            release(w);
        }
        // An index that is neither negative nor valid ends the whole walk without an error, with
        // its frames left for scan to drop.
        if (!ci_validslot(cur))
            return 0;
        if (step(w, &cur) != 0)
            return -1;
    }
}

static int scan(int slot, int *levels, int levcount, double x, double y, double angle,
                int mark, cap_macfn macfn, cap_confn confn, cap_polyfn polyfn,
                cap_textfn textfn, void *ctx)
{
    walkctx w;
    w.topdepth = rstkcnt;
    w.mark = mark;
    w.levels = levels;
    w.levcount = levels && levcount > 0 ? levcount : 0;
    w.k = 0;
    w.pinlev = w.buslev = nullptr;
    w.pindepth = w.busdepth = 0;
    w.macfn = macfn;
    w.confn = confn;
    w.polyfn = polyfn;
    w.textfn = textfn;
    w.ctx = ctx;
    int atidx = scpoolidx;
    int r = 0;
    if (x != 0.0 || y != 0.0 || angle != 0.0)
        r = wpush(&w, -1, x, y, angle, 0, 0, nullptr);
    // Taken after the optional placement frame, which thereby counts as top level: the item's own
    // chain needs no selector, and the walk does not pop that frame.
    w.base = rstkcnt;
    if (r == 0)
        r = walkfrom(&w, slot);
    // Drops frames that a failed walk left behind. Depth and slot return to their values at entry,
    // so an outer scan whose callback started this one goes on undisturbed.
    rstkcnt = w.topdepth;
    scpoolidx = atidx;
    return r;
}

int c_scanflist(cap_figure_node *node, double x, double y, double angle, int mark,
                cap_macfn macfn, cap_confn confn, cap_polyfn polyfn, cap_textfn textfn,
                void *ctx)
{
    return scan(node->poolidx, node->levels, node->levcount, x, y, angle, mark, macfn, confn,
                polyfn, textfn, ctx);
}

int c_scanpool(int slot, double x, double y, double angle, int mark, cap_macfn macfn,
               cap_confn confn, cap_polyfn polyfn, cap_textfn textfn, void *ctx)
{
    return scan(slot, nullptr, 0, x, y, angle, mark, macfn, confn, polyfn, textfn, ctx);
}

} // namespace schematic
