// Groups: the figure nodes with the group flag. Selection by polygon and
// one by one, move, rotate and mirror (each member replaced by its
// transformed copy), copy, delete, fix and release, package change, save
// as an element and load as a group.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "base/memalloc.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/geometry/polycalc.h"
#include "layout/layelem.h"
#include "layout/laynet.h"
#include "layout/layrec.h"
#include "layout/laysetup.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vog/vogpart.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogplace.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogprompt_int.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogundo.h"
#include "layouteditor/vogwait.h"

namespace vog {

#define VOG_MGRPPOS 128         // group positioning
#define VOG_MGRPDISP 134        // moving image mode
#define VOG_MGRPQUAD 137        // quadrant choice

// The transform shared by the grptf functions: the point grpxbase, grpybase lands on grpxnew,
// grpynew, after an optional mirror and a turn by grprotang in radians. The base comes from
// askbase or egrpload, the rest from plcgrpmacro. grpangsin and grpangcos count only while
// grpangclass is negative.
double grpxbase, grpybase, grpxnew, grpynew, grprotang, grpangsin, grpangcos = 1;
// Corner of the quadrant that limits the transform. It has a meaning only while grpquad is 0 to 3;
// grpquad -1 lets the transform act on the whole plane.
double grpxquad, grpyquad;
int grpangclass, grpmirror, grpquad = -1;

// Sets the identity: base and target coincide, there is no turn, no mirror and no quadrant, so
// grptfcoord gives back the point it was passed.
void vf_resetgrp()
{
    grpxbase = grpybase = grpxnew = grpynew = grprotang = grpangsin = 0;
    grpangcos = 1;
    grpxquad = grpyquad = 0;
    grpangclass = grpmirror = 0;
    grpquad = -1;
}

namespace {

// Gate of the menu functions that work on groups: they return illcall() at once unless a layout or
// a part is loaded.
int grpclass()
{
    return planclass == DDB_CL_LAYOUT || planclass == DDB_CL_PART;
}

// The nodes of the figure list now, so that copies put in during a walk are
// not walked again. Null with *n 0 for an empty list, *n -1 out of memory.
lay_figure_node **snapshot(int *n)
{
    // Two walks over the list, one to count and one to fill, so the array has exactly one slot per
    // node. The caller frees it with m_free.
    int c = 0;
    for (lay_figure_node *f = figlist; f; f = f->next)
        c++;
    *n = c;
    if (!c)
        return nullptr;
    auto **v = static_cast<lay_figure_node **>(m_malloc(sizeof(lay_figure_node *) * c));
    if (!v) {
        *n = -1;
        // The count -1 is what tells this null from the null of an empty list, so callers test the
        // count and not the pointer.
        return nullptr;
    }
    c = 0;
    for (lay_figure_node *f = figlist; f; f = f->next)
        v[c++] = f;
    return v;
}

int ismember(const lay_figure_node *n)
{
    return (n->flags & LAY_FL_GROUP) != 0;
}

// A vector rotated by an angle class, or by sine and cosine for class -1.
void rotvec(double *dx, double *dy, int cls, double s, double c)
{
    // Both inputs are taken first, because each result is written through a pointer that the other
    // result still needs.
    double x = *dx, y = *dy;
    switch (cls) {
    case 0:
        break;
    // A quarter turn by swap and sign change: (3, 1) becomes (-1, 3). Classes 1 to 3 need no sine
    // or cosine and so bring in no rounding.
    case 1:
        *dx = -y, *dy = x;
        break;
    case 2:
        *dx = -x, *dy = -y;
        break;
    case 3:
        *dx = y, *dy = -x;
        break;
    default:
        *dx = x * c - y * s;
        *dy = x * s + y * c;
        break;
    }
}

// The borders belong to the quadrant, so the corner itself lies in all four of them. Quadrant 0
// has x and y at or above the corner, 1 has x at or below it, 2 has both at or below, 3 has only y
// at or below.
int inquad(double x, double y)
{
    switch (grpquad) {
    case 0:
        return x >= grpxquad && y >= grpyquad;
    case 1:
        return x <= grpxquad && y >= grpyquad;
    case 2:
        return x <= grpxquad && y <= grpyquad;
    case 3:
        return x >= grpxquad && y <= grpyquad;
    default:
        return 1;
    }
}

// Changes the points in place. With a quadrant set, points outside it stay where they are, so a
// figure that crosses the border is stretched and not moved as a whole.
void tfpoints(lay_poly_point *p, int n)
{
    for (int i = 0; i < n; i++) {
        double x = p[i].x, y = p[i].y;
        // grptfcoord makes the same test, but it does not report the result. Without the test here
        // a point that stays would still have its kind swapped by a mirror.
        if (grpquad >= 0 && !inquad(x, y))
            continue;
        grptfcoord(&x, &y);
        p[i].x = static_cast<float>(x);
        p[i].y = static_cast<float>(y);
        p[i].kind = static_cast<unsigned char>(grptfptyp(p[i].kind));
    }
}

// The transformed copy of the item at idx: its new slot; -1 for an item
// that does not move (nothing made), -2 out of memory. A copied part takes
// the name "#" when copyname is set.
int tfitem(int idx, int copyname)
{
    lay_pool_entry *e = pooll[idx];
    switch (e->type) {
    case LAY_PT_UNREF: {
        auto *r = static_cast<lay_unnamed_ref *>(e->data);
        double x = r->x, y = r->y;
        grptfcoord(&x, &y);
        // With no macro behind the reference nothing can be made. The -1 makes grpmoverotmirr keep
        // the old node and grpcopy pass it over.
        int mac = l_getrefmac(idx);
        if (mac < 0)
            return -1;
        int ni = li_newuref(mac, static_cast<float>(x), static_cast<float>(y),
                            static_cast<float>(grptfangle(r->angle, 0, 0)), r->layer, r->mirror,
                            r->net);
        // Any failure becomes -2, because -1 already means an item that is left alone.
        return ni < 0 ? -2 : ni;
    }
    case LAY_PT_NREF: {
        auto *r = static_cast<lay_named_ref *>(e->data);
        double x = r->x, y = r->y;
        grptfcoord(&x, &y);
        int mac = l_getrefmac(idx);
        if (mac < 0)
            return -1;
        // The mirror flag is toggled, not set: a part already mirrored (1) in a mirrored group (1)
        // ends up unmirrored (0).
        int ni = li_newnref(mac, copyname ? "#" : r->name, static_cast<float>(x),
                            static_cast<float>(y), static_cast<float>(grptfangle(r->angle, 0, 0)),
                            r->layer, (r->mirror ^ grpmirror) & 1);
        return ni < 0 ? -2 : ni;
    }
    case LAY_PT_POLY: {
        auto *p = static_cast<lay_poly_rec *>(e->data);
        if (p->npoints <= 0)
            return -1;
        // The copy starts with the old points and is transformed afterwards. This relies on q
        // having its own points, since p->points[0] is still needed below as the old position.
        int ni = li_newpoly(grptflayer(p->layer), p->net, p->ptype, p->mirvis, p->points,
                            p->npoints);
        if (ni < 0)
            return -2;
        auto *q = static_cast<lay_poly_rec *>(pooll[ni]->data);
        tfpoints(q->points, q->npoints);
        if (e->sub >= 0) {
            // The chain's points are relative to the polygon's first point, so base and target are
            // passed relative to the old and the new first point. Example: base and target (0, 0),
            // quarter turn, first point (10, 0) going to (0, 10). The reference is (-10, 0) and
            // the target (0, -10); a chain point (2, 0) gives the offset (12, 0), turned (0, 12),
            // and ends at (0, 2), the old offset turned.
            int h = rotpolysubchain(e->sub, grpxbase - p->points[0].x, grpybase - p->points[0].y,
                                    grpxnew - q->points[0].x, grpynew - q->points[0].y, grprotang,
                                    grpangclass, grpmirror);
            if (h == -2) {
                // No figure node holds the new polygon yet, so it has to be given back here; the
                // caller sees only -2.
                l_poolrel(ni);
                return -2;
            }
            pooll[ni]->sub = h;
        }
        return ni;
    }
    case LAY_PT_PATH: {
        auto *p = static_cast<lay_path_rec *>(e->data);
        // The width is passed on unchanged, as the transform has no scaling; only the layer and
        // the points can differ.
        int ni = li_newpath(p->width, grptflayer(p->layer), p->net, p->points, p->npoints);
        if (ni < 0)
            return -2;
        auto *q = static_cast<lay_path_rec *>(pooll[ni]->data);
        tfpoints(q->points, q->npoints);
        return ni;
    }
    case LAY_PT_TEXT: {
        auto *t = static_cast<lay_text_rec *>(e->data);
        double x = t->x, y = t->y;
        grptfcoord(&x, &y);
        // grptfangle gets the text's mirror flag as it was before the toggle, and works out the
        // new state itself.
        int ni = li_newtext(t->text, static_cast<float>(x), static_cast<float>(y),
                            static_cast<float>(grptfangle(t->angle, 1, t->mirror)), t->size,
                            grptflayer(t->layer), (t->mirror ^ grpmirror) & 1, t->mode);
        if (ni < 0)
            return -2;
        // The sub item is shared by the old and the new text and not copied, so it needs one more
        // reference.
        if (e->sub >= 0) {
            pooll[ni]->sub = e->sub;
            l_poolref(e->sub);
        }
        return ni;
    }
    default:
        return -1;
    }
}

void adjustws()
{
    l_adjwssize();
    l_updstate();
}

// The reference point: a point from the origin without a rubber band.
int askbase()
{
    if (inpoint(-1, cp.wsox, cp.wsoy) != 0)
        return -1;
    // inpoint leaves the chosen point in hg_mswsx and hg_mswsy. A cancelled input returns earlier
    // and keeps the former base.
    grpxbase = hg_mswsx;
    grpybase = hg_mswsy;
    return 0;
}

// The members shown while the group follows the cursor (grpdispmode 1:
// only those on the group layer; 2: every part, area and text).
int *dispmembers(int *n)
{
    *n = 0;
    // Mode 0 shows no items. The null list with a count of 0 makes grpdragfn draw a line instead.
    if (grpdispmode == 0)
        return nullptr;
    int c = 0;
    for (lay_figure_node *f = figlist; f; f = f->next)
        c += ismember(f);
    if (!c)
        return nullptr;
    // Sized for every member, although the filter below may take fewer; *n gets the number
    // actually stored. The caller frees the array.
    int *v = static_cast<int *>(m_malloc(sizeof(int) * c));
    // Running out of memory is not reported here: *n is still 0, so the positioning goes on with
    // the line.
    if (!v)
        return nullptr;
    c = 0;
    for (lay_figure_node *f = figlist; f; f = f->next) {
        if (!ismember(f))
            continue;
        // Paths and unnamed references are left out of the moving image, whichever mode is set.
        int t = pooll[f->poolidx]->type;
        if (t != LAY_PT_NREF && t != LAY_PT_POLY && t != LAY_PT_TEXT)
            continue;
        // In mode 1 the layer test holds for areas and texts; a part is shown whatever its layer.
        if (grpdispmode == 1 && t != LAY_PT_NREF && l_poollaynum(f->poolidx) != grpdisplay)
            continue;
        v[c++] = f->poolidx;
    }
    *n = c;
    return v;
}

// The group positioned from the reference point with its moving image.
int plcgroup()
{
    int n;
    int *v = dispmembers(&n);
    int r = plcgrpmacro(v, n, grpxbase, grpybase);
    m_free(v);
    return r;
}

// Rubber band of the group positioning: the shown items displaced by the
// cursor's offset from the reference point, or a line from it.
struct grpdrag {
    // disp is borrowed from the caller and must outlive the drag. With n 0 it is not read and may
    // be null.
    const int *disp;
    int n;
    double bx, by;
    // The offset at which the image was last drawn, valid while drawn is set. It is kept because
    // the image is taken away by drawing it again at the same place.
    double ox, oy;
    int drawn;
};

void grpdragfn(int code, double x, double y, void *data)
{
    auto *d = static_cast<grpdrag *>(data);
    // Takes an offset from the reference point, not a position, since the items are stored at
    // their own places and are shown displaced.
    auto draw = [d](double dx, double dy) {
        if (d->n > 0) {
            for (int i = 0; i < d->n; i++)
                disppool(d->disp[i], 3, dx, dy);
        } else {
            hg_wsline(d->bx, d->by, d->bx + dx, d->by + dy, 15, 3);
        }
    };
    switch (code) {
    case 0:
        // Without this test a call before the first draw would leave an image on the screen
        // instead of removing one.
        if (d->drawn)
            draw(d->ox, d->oy);
        d->drawn = 0;
        break;
    case 1:
        // The offset is stored before drawing, so that the next removal hits the same place even
        // if the cursor has moved on.
        d->ox = x - d->bx, d->oy = y - d->by;
        draw(d->ox, d->oy);
        d->drawn = 1;
        break;
    case 3:
        if (d->drawn)
            draw(d->ox, d->oy);
        d->drawn = 0;
        break;
    default:
        break;
    }
}

// Whether a node's kind is one a selection of kind takes.
int kindof(const lay_figure_node *f, int kind)
{
    int t = pooll[f->poolidx]->type;
    // Unnamed references go along with paths, so a selection of paths takes them too. Any other
    // kind value stands for all five types together.
    switch (kind) {
    case LAY_PT_NREF:
        return t == LAY_PT_NREF;
    case LAY_PT_PATH:
        return t == LAY_PT_PATH || t == LAY_PT_UNREF;
    case LAY_PT_POLY:
        return t == LAY_PT_POLY;
    case LAY_PT_TEXT:
        return t == LAY_PT_TEXT;
    default:
        return t == LAY_PT_NREF || t == LAY_PT_PATH || t == LAY_PT_UNREF || t == LAY_PT_POLY ||
               t == LAY_PT_TEXT;
    }
}

// Visibility of an element: some layer of it has a colour.
int visfound;

// Sets visfound but never clears it, so visible() must zero it before each scan; one coloured
// layer is enough.
int vislayer(int layer)
{
    if (laycolor(layer) != 0)
        visfound = 1;
    return 0;
}

int visible(const lay_figure_node *f)
{
    // Areas, paths and texts are judged by the colour of their own layer, as is a reference that
    // yields a layer. A reference with layer -1 has to be scanned through its contents.
    int layer = l_poollaynum(f->poolidx);
    if (layer != -1 || pooll[f->poolidx]->type == LAY_PT_POLY ||
        pooll[f->poolidx]->type == LAY_PT_PATH || pooll[f->poolidx]->type == LAY_PT_TEXT)
        return laycolor(layer) != 0;
    // The layer filter runs for the primitives that have a callback.
    visfound = 0;
    l_scanpool(
        f->poolidx, 0, 0, 0, 0, 0, nullptr,
        [](lay_poly_rec *, lay_poly_point *, int, int, int, int *) { return 0; },
        [](lay_path_rec *, lay_poly_point *, int, int, int *) { return 0; },
        [](lay_text_rec *, double, double, double, int, int, double, const char *, int) {
            return 0;
        },
        nullptr, vislayer, nullptr);
    return visfound;
}

// Measures against the polygon given to p_polydinit, which must have run before. References and
// texts count by their origin alone, so a part whose body sticks out is still inside. Areas and
// paths need every stored point inside; a point on the border, at distance 0, is outside.
int inside(const lay_figure_node *f)
{
    const lay_pool_entry *e = pooll[f->poolidx];
    const lay_poly_point *p = nullptr;
    int n = 0;
    switch (e->type) {
    case LAY_PT_NREF: {
        auto *r = static_cast<lay_named_ref *>(e->data);
        return p_polydist(r->x, r->y) < 0;
    }
    case LAY_PT_UNREF: {
        auto *r = static_cast<lay_unnamed_ref *>(e->data);
        return p_polydist(r->x, r->y) < 0;
    }
    case LAY_PT_TEXT: {
        auto *t = static_cast<lay_text_rec *>(e->data);
        return p_polydist(t->x, t->y) < 0;
    }
    case LAY_PT_POLY: {
        auto *r = static_cast<lay_poly_rec *>(e->data);
        p = r->points, n = r->npoints;
        break;
    }
    case LAY_PT_PATH: {
        auto *r = static_cast<lay_path_rec *>(e->data);
        p = r->points, n = r->npoints;
        break;
    }
    default:
        return 0;
    }
    // Without this test an item with no points would pass the loop below and count as inside.
    if (n <= 0)
        return 0;
    for (int i = 0; i < n; i++)
        if (p_polydist(p[i].x, p[i].y) >= 0)
            return 0;
    return 1;
}

// A closed selection polygon entered point by point; the cancel button
// ends it. 0 with at least three points, -1 otherwise.
int inselpoly(lay_poly_point **pts, int *n)
{
    int cap = 16, cnt = 0;
    auto *p = static_cast<lay_poly_point *>(m_malloc(sizeof(lay_poly_point) * cap));
    if (!p) {
        vi_sizeerr();
        return -1;
    }
    for (;;) {
        // The first point has nothing to hang on. From then on the input is tied to the last point
        // and to the first one, which is where the closing side will go.
        int r = cnt ? graphin(-1, p[cnt - 1].x, p[cnt - 1].y, -9, p[0].x, p[0].y, -9)
                    : graphin(-1, 0, 0, LAY_NOTSET, 0, 0, LAY_NOTSET);
        if (r != 0)
            break;
        if (cnt == cap) {
            // The result goes to a second pointer, because after a failed enlargement the old
            // block still exists and must be freed.
            auto *q = static_cast<lay_poly_point *>(m_realloc(p, sizeof(lay_poly_point) * cap * 2));
            if (!q) {
                m_free(p);
                vi_sizeerr();
                return -1;
            }
            p = q;
            cap *= 2;
        }
        p[cnt].x = static_cast<float>(hg_mswsx);
        p[cnt].y = static_cast<float>(hg_mswsy);
        p[cnt].kind = 0;
        // Draws the side just added: cnt is not yet raised, so p + cnt - 1 is the previous point
        // and p[cnt] the new one.
        if (cnt)
            drawtmppoly(p + cnt - 1, 2, 2, 1, 15, 3);
        cnt++;
    }
    // Goes over the sides once more in one call, before the points can be freed. A single point
    // has no side.
    if (cnt > 1)
        drawtmppoly(p, cnt, 2, 1, 15, 3);
    // Fewer than three points enclose no area. On success the array passes to the caller, who must
    // free it.
    if (cnt < 3) {
        m_free(p);
        return -1;
    }
    *pts = p;
    *n = cnt;
    return 0;
}

} // namespace

// ---- Transforms --------------------------------------------------------------------------

void grpclrflags()
{
    for (lay_figure_node *f = figlist; f; f = f->next)
        f->flags &= ~LAY_FL_GROUP;
}

// Sine and cosine are worked out only for a negative class. For the other classes older values may
// remain in grpangsin and grpangcos, which rotvec does not read then.
void grpsetang(double angle)
{
    grprotang = angle;
    grpangclass = p_angclass(angle);
    if (grpangclass < 0) {
        grpangsin = sin(angle);
        grpangcos = cos(angle);
    }
}

void grptfcoord(double *x, double *y)
{
    if (grpquad >= 0 && !inquad(*x, *y))
        return;
    // The order is fixed: offset from the base, mirror, turn, shift to the target. Example: base
    // (10, 10), target (50, 50), mirrored, angle class 1. The point (13, 11) has the offset (3,
    // 1), mirrored (3, -1), turned (1, 3), and lands on (51, 53).
    double dx = *x - grpxbase, dy = *y - grpybase;
    if (grpmirror)
        dy = -dy;
    rotvec(&dx, &dy, grpangclass, grpangsin, grpangcos);
    *x = dx + grpxnew;
    *y = dy + grpynew;
}

// For parts the angle is negated by a mirror and then turned, in the same order as grptfcoord. For
// text, textmirror is the flag before the transform. If the text ends up mirrored its angle runs
// the other way and the rotation is subtracted: 30 degrees in a mirrored group turned by 90 gives
// -60, returned as 300 degrees, in radians.
double grptfangle(double angle, int text, int textmirror)
{
    double a;
    if (!text)
        a = (grpmirror ? -angle : angle) + grprotang;
    else if ((textmirror ? 1 : 0) != (grpmirror ? 1 : 0))
        a = angle - grprotang;
    else
        a = angle + grprotang;
    // fmod keeps the sign of its first argument, so a negative rest is lifted by a full turn. For
    // a tiny negative rest that sum rounds to a full turn exactly, which the last test brings to
    // 0; the result stays from 0 to below 2 pi.
    a = fmod(a, 2 * M_PI);
    if (a < 0)
        a += 2 * M_PI;
    if (a >= 2 * M_PI)
        a = 0;
    return a;
}

// Kinds 1 and 2 change places under a mirror (3 - 1 = 2, 3 - 2 = 1); other kinds and an unmirrored
// group keep theirs.
int grptfptyp(int kind)
{
    if (grpmirror && (kind == 1 || kind == 2))
        return 3 - kind;
    return kind;
}

static int mirrlayer(int layer)
{
    // In this range the low four bits give the side. Sides 0 and 1 are exchanged with the upper
    // bits kept; other side values do not change.
    if (layer >= LAY_DOCLAY0) {
        int side = layer & 15;
        if (side == 0 || side == 1)
            return (layer & ~15) | (1 - side);
        return layer;
    }
    if (layer == LAY_LAYTOP)
        return 0;
    if (layer < 0)
        return layer;
    // The layers from 0 to cp.toplayer are reversed: with cp.toplayer 3, layer 0 becomes 3 and
    // layer 1 becomes 2. Layers between that and LAY_DOCLAY0 keep their number.
    if (layer <= cp.toplayer)
        return cp.toplayer - layer;
    return layer;
}

int grptflayer(int layer)
{
    return grpmirror ? mirrlayer(layer) : layer;
}

// Works on its own reference and target, not on the group's, because the chain's coordinates are
// relative to the polygon. Returns the head of the new chain, -1 if there is none, -2 out of
// memory. The caller owns one reference to the result.
int rotpolysubchain(int chain, double rx, double ry, double nx, double ny, double angle,
                    int angclass, int mirror)
{
    if (chain < 0)
        return -1;
    // A plain move usually ends here: with base (0, 0), target (5, 0) and first point (10, 0)
    // going to (15, 0), both relative points are (-10, 0). The chain is then shared with one more
    // reference.
    if (angclass == 0 && !mirror && rx == nx && ry == ny) {
        l_poolref(chain);
        return chain;
    }
    // Computed from the argument and not taken from grpangsin and grpangcos, which may be stale
    // and belong to the group's angle.
    double s = sin(angle), c = cos(angle);
    int first = -1, last = -1;
    for (int i = chain; i >= 0; i = pooll[i]->next) {
        const lay_pool_entry *e = pooll[i];
        // The copy ends at the first entry that is not a path with data; what has been built up to
        // there is the result.
        if (e->type != LAY_PT_PATH || !e->data)
            break;
        auto *p = static_cast<lay_path_rec *>(e->data);
        int ni = li_newpath(p->width, mirror ? mirrlayer(p->layer) : p->layer, p->net, p->points,
                            p->npoints);
        if (ni < 0) {
            if (first >= 0)
                l_poolrel(first);
            return -2;
        }
        auto *q = static_cast<lay_path_rec *>(pooll[ni]->data);
        for (int k = 0; k < q->npoints; k++) {
            double dx = q->points[k].x - rx, dy = q->points[k].y - ry;
            // Same order as in grptfcoord, mirror before turn, with the point kinds swapped along;
            // no quadrant is looked at here.
            if (mirror) {
                dy = -dy;
                if (q->points[k].kind == 1 || q->points[k].kind == 2)
                    q->points[k].kind = static_cast<unsigned char>(3 - q->points[k].kind);
            }
            rotvec(&dx, &dy, angclass, s, c);
            q->points[k].x = static_cast<float>(dx + nx);
            q->points[k].y = static_cast<float>(dy + ny);
        }
        // New entries are added at the tail, so the copy keeps the order of the original chain.
        if (first < 0)
            first = ni;
        else
            pooll[last]->next = ni;
        last = ni;
    }
    return first;
}

// Uses the transform globals as they stand, so base and target must be set before. A failure ends
// the walk at once: members already replaced stay replaced, and going back is left to the state
// the menu functions save beforehand.
int grpmoverotmirr()
{
    int cnt;
    lay_figure_node **v = snapshot(&cnt);
    if (cnt < 0) {
        vi_sizeerr();
        return -1;
    }
    int st = 0;
    for (int i = 0; i < cnt && st == 0; i++) {
        lay_figure_node *old = v[i];
        if (!ismember(old))
            continue;
        int ni = tfitem(old->poolidx, 0);
        // An item that yields no copy stays in the list as it is, still in the group.
        if (ni == -1)
            continue;
        lay_figure_node *n = ni < 0 ? nullptr : l_creafiglist(old, ni);
        if (!n) {
            // The item was made but got no node, so nobody else would release it.
            if (ni >= 0)
                l_poolrel(ni);
            st = -1;
            break;
        }
        // The new node is already in the list at this point, so the old one is deleted even when
        // this fails; otherwise the figure would be there twice. The loop condition then ends the
        // walk.
        if (transfattr(n, old) == -2)
            st = -1;
        l_delfiglist(old);
    }
    m_free(v);
    if (st != 0) {
        vi_sizeerr();
        return -1;
    }
    adjustws();
    return 0;
}

// Like grpmoverotmirr, but the originals stay. Afterwards the group still consists of the
// originals.
int grpcopy()
{
    int cnt;
    lay_figure_node **v = snapshot(&cnt);
    if (cnt < 0) {
        vi_sizeerr();
        return -1;
    }
    int st = 0;
    for (int i = 0; i < cnt; i++) {
        lay_figure_node *old = v[i];
        if (!ismember(old))
            continue;
        const lay_pool_entry *e = pooll[old->poolidx];
        // An outline area is moved with its group but never copied.
        if (e->type == LAY_PT_POLY &&
            static_cast<lay_poly_rec *>(e->data)->ptype == LAY_POLY_OUTLINE)
            continue;
        // Parts differ in two ways: the copy is named "#" instead of repeating the original's
        // name, and its place in the list comes from l_flinsptr, while other copies go in at their
        // original.
        int part = e->type == LAY_PT_NREF;
        int ni = tfitem(old->poolidx, part);
        if (ni == -1)
            continue;
        lay_figure_node *n = ni < 0 ? nullptr : l_creafiglist(part ? l_flinsptr(ni) : old, ni);
        if (!n) {
            if (ni >= 0)
                l_poolrel(ni);
            st = -1;
            break;
        }
        if (transfattr(n, old) == -2) {
            st = -1;
            break;
        }
        // Keeps the copy out of the group, so a repeated copy takes the originals alone and does
        // not double the number each time.
        n->flags &= ~LAY_FL_GROUP;
    }
    m_free(v);
    if (st != 0) {
        vi_sizeerr();
        return -1;
    }
    adjustws();
    return 0;
}

// Returns how many nodes matched, including those already in the wanted state, or -1 if the
// polygon could not be set up. After a successful p_polydinit the polygon stays in use for
// inside() until p_polydterm.
int grpselpoly(const lay_poly_point *pts, int n, int kind, int sel)
{
    if (p_polydinit(pts, n) != 0)
        return -1;
    int cnt = 0;
    for (lay_figure_node *f = figlist; f; f = f->next) {
        // Kind and position are tested before visibility, which may have to scan a whole macro.
        // Figures on layers without a colour are not touched.
        if (!kindof(f, kind) || !inside(f) || !visible(f))
            continue;
        if (sel) {
            f->flags |= LAY_FL_GROUP;
        } else if (f->flags & LAY_FL_GROUP) {
            // A node that leaves the group is redrawn at once to lose its highlight. Newly
            // selected nodes are not drawn here; egrppoly highlights the group afterwards.
            f->flags &= ~LAY_FL_GROUP;
            dispflist(f, 0);
        }
        cnt++;
    }
    p_polydterm();
    return cnt;
}

// Each round tracks the cursor and may open the menu; angle, mirror and quadrant are gathered in
// locals over the rounds. The globals are written only when a position is accepted, so a cancel
// with -1 leaves the former transform. The base is not set here.
int plcgrpmacro(const int *disp, int ndisp, double x, double y)
{
    int mirror = 0, quad = -1, n = 0;
    double angle = 0, qx = 0, qy = 0;
    double px, py;
    for (;;) {
        // Built anew in each round, with drawn at 0, because a menu may have come between.
        grpdrag d = {disp, ndisp, x, y, 0, 0, 0};
        double cx, cy;
        int r = objgraphin(grpdragfn, &d, 1, 0, x, y, &cx, &cy);
        if (vf_servein(r))
            continue;
        if (r == 0) {
            px = cx, py = cy;
            break;
        }
        hg_mswsx = cx, hg_mswsy = cy;
        int code = stdmenumouse(VOG_MGRPPOS, 0, 1);
        int done = 0;
        switch (code) {
        case 0:
            px = cx, py = cy;
            done = 1;
            break;
        case 2:
        case 3:
            // Relative input starts from the reference point, absolute input does not. If it is
            // broken off, the positioning goes on with the next round.
            if ((code == 2 ? jumprel(x, y) : jumpabs()) == 0) {
                px = hg_mswsx, py = hg_mswsy;
                done = 1;
            }
            break;
        case 4:
        case 5:
            // Adding 3 modulo 4 is one step back without going negative: from 0 it gives 3, that
            // is 270 degrees.
            n = (n + (code == 4 ? 1 : 3)) % 4;
            angle = n * M_PI / 2;
            prtangnum(n);
            break;
        case 6: {
            double a;
            if (getangle(&a, vogmsg("MSGROTANG")) == 0) {
                angle = a;
                // Keeps the step counter in line with the typed angle, since the next quarter step
                // computes the angle from n alone.
                n = getnangnum(a);
            }
            break;
        }
        case 7:
        case 8:
            mirror = code == 8;
            break;
        case 9: {
            hg_prtdialog(vogmsg("MSGGROUPQUAD"));
            if (inpoint(-1, x, y) != 0)
                break;
            double ix = hg_mswsx, iy = hg_mswsy;
            int q = vf_menuline(VOG_MGRPQUAD, 0);
            if (q >= 0 && q <= 3) {
                quad = q, qx = ix, qy = iy;
            } else {
                px = cx, py = cy;
                done = 1;
            }
            break;
        }
        case 10:
        case VF_CANCEL:
            return -1;
        default:
            break;
        }
        if (done)
            break;
    }
    grpxnew = px;
    grpynew = py;
    grpmirror = mirror;
    grpquad = quad;
    grpxquad = qx;
    grpyquad = qy;
    // Last step of taking over: it sets the angle class along with the angle, which grptfcoord and
    // rotvec depend on.
    grpsetang(angle);
    return 0;
}

// ---- Menu functions ---------------------------------------------------------------------

int egrpclear()
{
    if (!grpclass())
        return illcall();
    dehlattr();
    grpclrflags();
    hg_prtdialog(vogmsg("MSGGROUPCLR"));
    return 0;
}

int egrppoly()
{
    if (!grpclass())
        return illcall();
    int kind, sel;
    // Breaking off a question is no error, so it returns 0 before any state is saved or flag
    // changed.
    if (askgrpelem(0, &kind, 1) != 0 || askgrpmode(0, &sel) != 0)
        return 0;
    l_savestate();
    lay_poly_point *p;
    int n;
    if (inselpoly(&p, &n) != 0)
        return 0;
    int r = grpselpoly(p, n, kind, sel);
    m_free(p);
    if (r < 0) {
        vi_sizeerr();
        return -1;
    }
    // Done after the selection, because grpselpoly changes flags without highlighting the new
    // members.
    highlattr(LAY_FL_GROUP);
    return 0;
}

int egrpmark()
{
    if (!grpclass())
        return illcall();
    int kind, sel;
    if (askgrpelem(0, &kind, 0) != 0 || askgrpmode(0, &sel) != 0)
        return 0;
    highlattr(LAY_FL_GROUP);
    for (;;) {
        lay_figure_node *n = nullptr;
        int r;
        switch (kind) {
        case LAY_PT_NREF:
            r = pickref(&n, 1);
            break;
        case LAY_PT_POLY:
            r = pickpoly(&n, 0);
            // pickpoly and pickpath report success with values from 0 up; these are brought to 0
            // so that one test after the switch serves all kinds.
            r = r < 0 ? -1 : 0;
            break;
        case LAY_PT_PATH:
            r = pickpath(&n, 0);
            r = r < 0 ? -1 : 0;
            break;
        default:
            r = picktext(&n);
            break;
        }
        if (r != 0 || !n)
            break;
        if (sel)
            n->flags |= LAY_FL_GROUP;
        else
            n->flags &= ~LAY_FL_GROUP;
        // The node is first drawn plainly and then the group is highlighted again, so a node just
        // taken out loses its highlight and one just added gains it.
        dispflist(n, 0);
        highlattr(LAY_FL_GROUP);
    }
    return 0;
}

int egrpmove()
{
    if (!grpclass())
        return illcall();
    highlattr(LAY_FL_GROUP);
    if (askbase() != 0 || plcgroup() != 0)
        return 0;
    // Saved only after the placement is accepted, so a cancelled move leaves no undo state behind.
    l_savestate();
    int r = grpmoverotmirr();
    // Redrawn even after a failure, since some members may have been replaced by then.
    updatescreen();
    return r;
}

int egrpcopy()
{
    if (!grpclass())
        return illcall();
    highlattr(LAY_FL_GROUP);
    if (askbase() != 0 || plcgroup() != 0)
        return 0;
    l_savestate();
    int r = grpcopy();
    updatescreen();
    return r;
}

int egrpdelete()
{
    if (!grpclass())
        return illcall();
    l_savestate();
    for (lay_figure_node *f = figlist; f;) {
        // The successor is read first, because l_delfiglist takes the node away.
        lay_figure_node *next = f->next;
        if (ismember(f)) {
            // Must come before the deletion, as it needs the node to know what to remove from the
            // screen.
            remfigscr(f);
            l_delfiglist(f);
        }
        f = next;
    }
    return 0;
}

int egrpfixunfix(int fix)
{
    if (!grpclass())
        return illcall();
    l_savestate();
    int cnt;
    lay_figure_node **v = snapshot(&cnt);
    if (cnt < 0) {
        vi_sizeerr();
        return -1;
    }
    for (int i = 0; i < cnt; i++) {
        lay_figure_node *old = v[i];
        if (!ismember(old))
            continue;
        // For a moment the old and the new node hold the same pool item, so it needs a second
        // reference. If the new node cannot be made, that reference is given back.
        l_poolref(old->poolidx);
        lay_figure_node *n = l_creafiglist(old, old->poolidx);
        if (!n) {
            l_poolrel(old->poolidx);
            m_free(v);
            vi_sizeerr();
            return -1;
        }
        transfattr(n, old);
        if (fix)
            n->flags |= LAY_FL_FIXED;
        else
            n->flags &= ~LAY_FL_FIXED;
        l_delfiglist(old);
    }
    m_free(v);
    return 0;
}

int egrpsave()
{
    if (!grpclass())
        return illcall();
    highlattr(LAY_FL_GROUP);
    if (askbase() != 0)
        return 0;
    char file[VOG_MAXPATH + 1], name[VOG_MAXNAME + 1];
    if (vi_askpfname(file, 0) != 0 || vi_askpname(name, file, planclass) != 0)
        return 0;
    // Another element of that name is not replaced unasked; the loaded
    // element itself the layout model refuses.
    int own = strcmp(file, pfname) == 0 && strcmp(name, planname) == 0;
    if (!own && l_existselem(file, planclass, name) == 1 && !vi_confirm())
        return 0;
    // The reference point is passed along with the group, so that the saved element can be placed
    // by it later.
    if (l_saveelem(file, name, 1, grpxbase, grpybase) != 0) {
        vi_fileerr();
        return -1;
    }
    // An element saved to another file needs its references there too. With no file loaded there
    // is nothing to take them from.
    if (strcmp(file, pfname) != 0 && pfname[0]) {
        ddb_handle hd = f_open(file, 1);
        // A failed open runs through as -1, so one error path covers both opens and the update,
        // and each handle is closed only if it was opened.
        ddb_handle hs = hd < 0 ? -1 : f_open(pfname, 0);
        int r = hs < 0 ? -1 : f_refupdate(hd, hs, planclass, name, 1);
        if (r == 0 && planclass == DDB_CL_LAYOUT && l_existselem(file, DDB_CL_TRACKS, name) == 1)
            r = f_refupdate(hd, hs, DDB_CL_TRACKS, name, 1);
        // The error code is kept across the closes, which may change it, and put back before it is
        // reported.
        int e = d_errstat;
        if (hs >= 0)
            f_close(hs);
        if (hd >= 0)
            f_close(hd);
        if (r != 0) {
            d_errstat = e;
            vi_fileerr();
            return -1;
        }
    }
    hg_prtdialog(vogmsg("MSGSAVEDONE"));
    return 0;
}

int egrpload()
{
    if (!grpclass())
        return illcall();
    char file[VOG_MAXPATH + 1], name[VOG_MAXNAME + 1];
    if (vi_askpfname(file, 1) != 0 || vi_askpname(name, file, planclass) != 0)
        return 0;
    l_savestate();
    int mac = -1;
    if (grpdispmode != 0) {
        // Mode 1 limits the image to the layer grpdisplay, mode 2 passes -1 instead. Missing
        // macros are reported and the positioning goes on without an image.
        mac = l_loadmacro(file, planclass, name, grpdispmode == 1 ? grpdisplay : -1);
        if (mac == LAY_MACMISSING) {
            incompmacs();
            mac = -1;
        } else if (mac < 0) {
            vi_fileerr();
            return -1;
        }
    } else {
        // With no image to load, this only makes sure the element exists before the user places
        // it. A plain "not there" sets no error code of its own, so one is supplied.
        int e = l_existselem(file, planclass, name);
        if (e != 1) {
            if (e == 0)
                d_errstat = DDB_ENOTFOUND;
            vi_fileerr();
            return -1;
        }
    }
    // The macro is held by a reference while it serves as moving image. After the release
    // l_purgepool can drop it, also when the placement was cancelled.
    int held = mac;
    if (held >= 0)
        l_poolref(held);
    int r = plcgrpmacro(held >= 0 ? &held : nullptr, held >= 0 ? 1 : 0, cp.wsox, cp.wsoy);
    if (held >= 0)
        l_poolrel(held);
    l_purgepool();
    if (r != 0)
        return 0;
    // The former group is dissolved only once the placement is accepted. Its members would
    // otherwise be turned and mirrored along with the loaded element below.
    grpclrflags();
    int lr = l_loadelem(file, planclass, name, nullptr, 1, grpxnew, grpynew);
    switch (lr) {
    case 0:
        hg_prtdialog(vogmsg("MSGLOADDONE"));
        break;
    // This and the next two results are warnings: the element is loaded and the function goes on.
    // Other non-zero results end it.
    case LAY_LDNOFONT:
        misscharfont();
        break;
    case LAY_LDMISSMAC:
        incompmacs();
        break;
    case LAY_LDPINDIFF:
        diffparts();
        break;
    default:
        vi_fileerr();
        return -1;
    }
    if (strcmp(file, pfname) != 0 && pfname[0]) {
        ddb_handle hd = f_open(pfname, 1);
        ddb_handle hs = hd < 0 ? -1 : f_open(file, 0);
        int cr = hs < 0 ? -1 : f_refcopy(hd, hs, planclass, name, 0);
        if (cr == 0 && planclass == DDB_CL_LAYOUT && l_existselem(file, DDB_CL_TRACKS, name) == 1)
            cr = f_refcopy(hd, hs, DDB_CL_TRACKS, name, 0);
        int e = d_errstat;
        if (hs >= 0)
            f_close(hs);
        if (hd >= 0)
            f_close(hd);
        // A failed copy of the references is reported, but the figures are already in the list, so
        // the placement is still finished.
        if (cr != 0) {
            d_errstat = e;
            vi_fileerr();
        }
    }
    // The element was loaded at its target without turn or mirror, so these follow here about that
    // very point. Placed at (50, 50) with a quarter turn, a figure at (53, 50) goes to (50, 53).
    // The quadrant is dropped so that the whole element takes part.
    if (grpangclass != 0 || grpmirror || grpquad >= 0) {
        grpxbase = grpxnew;
        grpybase = grpynew;
        grpquad = -1;
        grpmoverotmirr();
    } else {
        // Needed only in this branch, as grpmoverotmirr does it itself on success.
        adjustws();
    }
    updatescreen();
    highlattr(LAY_FL_GROUP);
    return 0;
}

int egrpmacro()
{
    if (!grpclass())
        return illcall();
    // The exchanged macro is one level below the loaded element: parts in a layout, padstacks in a
    // part.
    int eclass = planclass == DDB_CL_LAYOUT ? DDB_CL_PART : DDB_CL_PADSTACK;
    highlattr(LAY_FL_GROUP);
    l_savestate();
    char name[LAY_MAXNAME + 1];
    if (askpart(name) != 0)
        return 0;
    int fromlib = 0;
    int mac = placemacro(eclass, name, &fromlib, libfname);
    if (mac < 0)
        return -1;
    snprintf(lastpartname, sizeof lastpartname, "%s", name);
    // Held during the exchange, so the macro keeps a reference even while no new node uses it;
    // released after the loop.
    l_poolref(mac);
    int cnt;
    lay_figure_node **v = snapshot(&cnt);
    int st = cnt < 0 ? -1 : 0;
    for (int i = 0; i < cnt && st == 0; i++) {
        lay_figure_node *old = v[i];
        const lay_pool_entry *e = pooll[old->poolidx];
        if (!ismember(old) || e->type != LAY_PT_NREF)
            continue;
        auto *r = static_cast<lay_named_ref *>(e->data);
        int part = planclass == DDB_CL_LAYOUT ? l_findconpart(r->name) : -1;
        // A part known to the net list is changed only if the list assigns it this same macro.
        // Names not in the list, and padstacks, have part -1 and are changed without that test.
        if (part >= 0 && cpartl[part]->macro != mac)
            continue;
        // Name, position, angle, layer and mirror are taken over from the old reference; the macro
        // alone changes.
        int ni = li_newnref(mac, r->name, r->x, r->y, r->angle, r->layer, r->mirror);
        lay_figure_node *n = ni < 0 ? nullptr : l_creafiglist(old, ni);
        if (!n) {
            if (ni >= 0)
                l_poolrel(ni);
            st = -1;
            break;
        }
        transfattr(n, old);
        l_delfiglist(old);
        // Runs after the old node is gone, so that the pins are set from the new reference. A
        // mismatch is reported and does not stop the exchange.
        if (part >= 0 && l_setconpinpool(part) != 0)
            diffparts();
    }
    m_free(v);
    l_poolrel(mac);
    if (st != 0) {
        vi_sizeerr();
        return -1;
    }
    // A macro taken from the library is copied from there only after the exchange has succeeded.
    if (fromlib)
        copypart(eclass, name, libfname);
    adjustws();
    updatescreen();
    return 0;
}

int egrpdispmode()
{
    int code = vf_menuline(VOG_MGRPDISP, grpdispmode);
    // A cancelled menu gives a code outside 0 to 2, and the present mode then stays.
    if (code >= 0 && code <= 2)
        grpdispmode = code;
    return 0;
}

void initgrpfcts()
{
    // The wrappers give the functions one common signature. The argument is dropped except for the
    // fix function, where it chooses between fixing and releasing.
    const struct {
        vog_fct f;
        vog_menufct fn;
    } tab[] = {
        {F_EGRPCLEAR, [](int) { return egrpclear(); }},
        {F_EGRPPOLY, [](int) { return egrppoly(); }},
        {F_EGRPMARK, [](int) { return egrpmark(); }},
        {F_EGRPMOVE, [](int) { return egrpmove(); }},
        {F_EGRPCOPY, [](int) { return egrpcopy(); }},
        {F_EGRPDELETE, [](int) { return egrpdelete(); }},
        {F_EGRPLOAD, [](int) { return egrpload(); }},
        {F_EGRPSAVE, [](int) { return egrpsave(); }},
        {F_EGRPMACRO, [](int) { return egrpmacro(); }},
        {F_EGRPFIXUNFIX, [](int fix) { return egrpfixunfix(fix); }},
        {F_EGRPDISPMODE, [](int) { return egrpdispmode(); }},
    };
    for (const auto &e : tab)
        menufcttab[e.f] = e.fn;
}

} // namespace vog
