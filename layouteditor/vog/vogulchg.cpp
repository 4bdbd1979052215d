// Layout editor: the User Language functions that change one figure element
// (position, angle, size, mirroring, fixed bit). The element is replaced by
// a changed copy (copyfelem), so that the change can be undone: the copy's
// node follows the old one in the figure list with the old node's flags and
// rules, the old node is deleted, and the caller's L_FIGURE variable gets
// the copy's pool index. An old index therefore has no figure node any more
// and a second change through it is refused (-1).
#include "layouteditor/vog/vogulset.h"

#include <string.h>

#include "base/memalloc.h"
#include "graphics/hgrafmot.h"
#include "layout/laykern.h"
#include "layout/ulfct/ulfctlay.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogplace.h"
#include "layouteditor/vogundo.h"
#include "ulang/ulhooks.h"
#include "ulang/ulvalue.h"

namespace vog {

namespace {

lay_figure_node *nodeof(int idx)
{
    if (idx < 0)
        return nullptr;
    for (lay_figure_node *n = figlist; n; n = n->next)
        if (n->poolidx == idx)
            return n;
    return nullptr;
}

// A copy of the record block of pool entry e, or null (out of memory or a
// type that is not copied).
void *copyrec(const lay_pool_entry *e)
{
    switch (e->type) {
    case LAY_PT_UNREF:
        return l_copydatablk(e->data, 1, sizeof(lay_unnamed_ref), 1);
    case LAY_PT_NREF: {
        const char *nm = static_cast<lay_named_ref *>(e->data)->name;
        return l_copydatablk(e->data, static_cast<int>(strlen(nm)) + 1, sizeof(lay_named_ref), 1);
    }
    case LAY_PT_POLY:
        return l_copydatablk(e->data, static_cast<lay_poly_rec *>(e->data)->npoints,
                             sizeof(lay_poly_rec), sizeof(lay_poly_point));
    case LAY_PT_PATH:
        return l_copydatablk(e->data, static_cast<lay_path_rec *>(e->data)->npoints,
                             sizeof(lay_path_rec), sizeof(lay_poly_point));
    case LAY_PT_TEXT: {
        const char *t = static_cast<lay_text_rec *>(e->data)->text;
        return l_copydatablk(e->data, static_cast<int>(strlen(t)) + 1, sizeof(lay_text_rec), 1);
    }
    case LAY_PT_DRILL:
        return l_copydatablk(e->data, 1, sizeof(lay_drill_rec), 1);
    default:
        return nullptr;
    }
}

bool copied(int type)
{
    return type == LAY_PT_UNREF || type == LAY_PT_NREF || type == LAY_PT_POLY ||
           type == LAY_PT_PATH || type == LAY_PT_TEXT || type == LAY_PT_DRILL;
}

} // namespace

// The element at pool index idx replaced by a copy: the copy's node, with
// *res 0; *res -1 no figure node or a type that is not copied, -2 out of
// memory, or transfattr's negative result.
lay_figure_node *copyfelem(int idx, int *res)
{
    lay_figure_node *old = nodeof(idx);
    *res = -1;
    if (!old || !copied(pooll[idx]->type))
        return nullptr;
    *res = -2;
    void *blk = copyrec(pooll[idx]);
    if (!blk)
        return nullptr;
    int ni = l_creapool(blk, pooll[idx]->type);
    if (ni < 0) {
        m_free(blk);
        return nullptr;
    }
    int sub = pooll[idx]->sub;
    if (sub >= 0) {
        pooll[ni]->sub = sub;
        l_poolref(sub);
    }
    lay_figure_node *nn = l_creafiglist(old, ni);
    if (!nn) {
        l_poolrel(ni);
        return nullptr;
    }
    int t = transfattr(nn, old);
    if (t < 0) {
        *res = t;
        return nullptr;
    }
    if (!hg_wtextflag)
        remfigscr(old);
    l_delfiglist(old);
    *res = 0;
    return nn;
}

namespace {

enum chgkind { CH_POS, CH_ANG, CH_SIZE, CH_MIRR, CH_FIX };

// Which changes each type takes.
bool takes(chgkind k, int t)
{
    bool ref = t == LAY_PT_UNREF || t == LAY_PT_NREF;
    switch (k) {
    case CH_POS:
        return copied(t);
    case CH_ANG:
        return ref || t == LAY_PT_TEXT;
    case CH_SIZE:
        return t == LAY_PT_PATH || t == LAY_PT_TEXT || t == LAY_PT_DRILL;
    case CH_MIRR:
        return ref || t == LAY_PT_TEXT || t == LAY_PT_POLY;
    default:
        return ref || t == LAY_PT_PATH;
    }
}

void shift(lay_poly_point *p, int n, double x, double y)
{
    if (n <= 0)
        return;
    double dx = x - p[0].x, dy = y - p[0].y;
    for (int i = 0; i < n; i++) {
        p[i].x = static_cast<float>(p[i].x + dx);
        p[i].y = static_cast<float>(p[i].y + dy);
    }
}

void apply(chgkind k, lay_figure_node *n, const double *v)
{
    lay_pool_entry *e = pooll[n->poolidx];
    float fx = static_cast<float>(v[0]), fy = static_cast<float>(v[1]);
    switch (e->type) {
    case LAY_PT_UNREF: {
        auto *r = static_cast<lay_unnamed_ref *>(e->data);
        if (k == CH_POS)
            r->x = fx, r->y = fy;
        else if (k == CH_ANG)
            r->angle = fx;
        else if (k == CH_MIRR)
            r->mirror = static_cast<unsigned char>(v[0]);
        break;
    }
    case LAY_PT_NREF: {
        auto *r = static_cast<lay_named_ref *>(e->data);
        if (k == CH_POS)
            r->x = fx, r->y = fy;
        else if (k == CH_ANG)
            r->angle = fx;
        else if (k == CH_MIRR)
            r->mirror = static_cast<unsigned char>(v[0]);
        break;
    }
    case LAY_PT_POLY: {
        auto *r = static_cast<lay_poly_rec *>(e->data);
        if (k == CH_POS)
            shift(r->points, r->npoints, v[0], v[1]);
        else if (k == CH_MIRR)
            r->mirvis = static_cast<unsigned char>(v[0]);
        break;
    }
    case LAY_PT_PATH: {
        auto *r = static_cast<lay_path_rec *>(e->data);
        if (k == CH_POS)
            shift(r->points, r->npoints, v[0], v[1]);
        else if (k == CH_SIZE)
            r->width = fx;
        break;
    }
    case LAY_PT_TEXT: {
        auto *r = static_cast<lay_text_rec *>(e->data);
        if (k == CH_POS)
            r->x = fx, r->y = fy;
        else if (k == CH_ANG)
            r->angle = fx;
        else if (k == CH_SIZE)
            r->size = static_cast<float>(v[2]);
        else if (k == CH_MIRR)
            r->mirror = static_cast<unsigned char>(v[0]);
        break;
    }
    case LAY_PT_DRILL: {
        auto *r = static_cast<lay_drill_rec *>(e->data);
        if (k == CH_POS)
            r->x = fx, r->y = fy;
        else if (k == CH_SIZE)
            r->radius = fx;
        break;
    }
    default:
        break;
    }
    if (k == CH_FIX) {
        if (v[0] != 0)
            n->flags |= LAY_FL_FIXED;
        else
            n->flags &= static_cast<unsigned char>(~LAY_FL_FIXED);
    }
}

// The common frame of the changes: v holds the new values (for a size:
// database units, then the text size in v[2]); ok the parameter check.
int change(ul_program_image *img, ul_value *res, chgkind k, const double *v, bool ok)
{
    uli_setint(res, -1);
    ul_value *f = uli_exstkget(img, 1);
    if (!f || uif_chkchgpermit() != 0 || lay_ulscanbusy > 0)
        return 0;
    lay_figure_node *old = nodeof(f->i);
    if (!old)
        return 0;
    int t = pooll[old->poolidx]->type;
    if (!takes(k, t)) {
        uli_setint(res, -2);
        return 0;
    }
    if (!ok)
        return 0;
    if (k == CH_MIRR && t != LAY_PT_POLY && v[0] > 1)
        return 0;
    int r;
    lay_figure_node *n = copyfelem(f->i, &r);
    if (!n) {
        if (r == -2) {
            uli_errstat = -1;
            return -1;
        }
        uli_setint(res, r);
        return 0;
    }
    apply(k, n, v);
    if (!hg_wtextflag)
        dispflist(n, 2);
    uli_setidx(f, n->poolidx);
    uli_setint(res, 0);
    return 0;
}

} // namespace

int ul_vog_elemposchg(ul_program_image *img, ul_value *res)
{
    const ul_value *x = uli_exstkget(img, 2), *y = uli_exstkget(img, 3);
    double v[3] = {x ? x->d * LAY_UL_M2DSU : 0, y ? y->d * LAY_UL_M2DSU : 0, 0};
    return change(img, res, CH_POS, v, x && y);
}

int ul_vog_elemangchg(ul_program_image *img, ul_value *res)
{
    const ul_value *a = uli_exstkget(img, 2);
    double v[3] = {a ? a->d : 0, 0, 0};
    return change(img, res, CH_ANG, v, a != nullptr);
}

int ul_vog_elemsizechg(ul_program_image *img, ul_value *res)
{
    const ul_value *s = uli_exstkget(img, 2);
    double d = s ? s->d : 0;
    double v[3] = {d * LAY_UL_M2DSU, 0, d * 393.7007874015748};
    return change(img, res, CH_SIZE, v, d > 0.0);
}

int ul_vog_elemmirrchg(ul_program_image *img, ul_value *res)
{
    const ul_value *m = uli_exstkget(img, 2);
    int mm = m ? m->i : -1;
    double v[3] = {static_cast<double>(mm), 0, 0};
    return change(img, res, CH_MIRR, v, mm >= 0 && mm <= 2);
}

int ul_vog_elemfixchg(ul_program_image *img, ul_value *res)
{
    const ul_value *m = uli_exstkget(img, 2);
    int fx = m ? m->i : -1;
    double v[3] = {static_cast<double>(fx), 0, 0};
    return change(img, res, CH_FIX, v, fx == 0 || fx == 1);
}

} // namespace vog
