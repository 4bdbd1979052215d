// Record constructors; see layrec.h.
#include "layout/layrec.h"

#include <string.h>

#include "base/memalloc.h"

// The slot for a filled block; the block is freed when there is none.
static int newslot(void *blk, int type)
{
    if (!blk)
        return -1;
    // A null block is answered with -1 before this point, so constructors can pass an unchecked
    // allocation straight in. From here on the block belongs to the slot, or is gone.
    int idx = l_creapool(blk, type);
    if (idx < 0)
        m_free(blk);
    return idx;
}

// Sets the sub before taking the macro's count, and does neither when idx is -1, so a constructor
// that failed leaves the count of the macro as it was. The index is passed through for use in a
// return statement.
static int bindmac(int idx, int mac)
{
    if (idx >= 0 && mac >= 0) {
        pooll[idx]->sub = mac;
        l_poolref(mac);
    }
    return idx;
}

// Here n counts points, not bytes. The memcpy needs pts to lie outside the new block, which holds
// because the block was allocated just before.
static void setpoints(lay_poly_point *dst, const lay_poly_point *pts, int n)
{
    if (pts)
        memcpy(dst, pts, sizeof(lay_poly_point) * n);
    else
        memset(dst, 0, sizeof(lay_poly_point) * n);
}

int li_newpoly(int layer, int net, int ptype, int mirvis, const lay_poly_point *pts, int n)
{
    // Fixed fields and points share one block sized for n points, so the single m_free in newslot
    // gives back both when no slot can be had.
    lay_poly_rec *p = static_cast<lay_poly_rec *>(
        l_dimdatablk(n, sizeof(lay_poly_rec), sizeof(lay_poly_point)));
    if (!p)
        return -1;
    p->layer = layer;
    p->net = net;
    // Type and mirror visibility are kept in one byte each, so only values from 0 to 255 survive
    // the cast.
    p->ptype = static_cast<unsigned char>(ptype);
    p->mirvis = static_cast<unsigned char>(mirvis);
    p->npoints = n;
    setpoints(p->points, pts, n);
    return newslot(p, LAY_PT_POLY);
}

int li_newpath(float width, int layer, int net, const lay_poly_point *pts, int n)
{
    lay_path_rec *p = static_cast<lay_path_rec *>(
        l_dimdatablk(n, sizeof(lay_path_rec), sizeof(lay_poly_point)));
    if (!p)
        return -1;
    p->width = width;
    p->layer = layer;
    p->net = net;
    p->npoints = n;
    setpoints(p->points, pts, n);
    return newslot(p, LAY_PT_PATH);
}

int li_newtext(const char *text, float x, float y, float angle, float size, int layer,
               int mirror, int mode)
{
    int len = static_cast<int>(strlen(text));
    // The extra byte holds the terminating zero, which the memcpy of len + 1 bytes brings along:
    // "R12" takes 4 bytes. The block fits any length, so the limit on the text is for the caller
    // to keep.
    lay_text_rec *t = static_cast<lay_text_rec *>(l_dimdatablk(len + 1, sizeof(lay_text_rec), 1));
    if (!t)
        return -1;
    t->x = x;
    t->y = y;
    t->angle = angle;
    t->size = size;
    t->layer = layer;
    t->mirror = static_cast<unsigned char>(mirror);
    t->mode = static_cast<unsigned char>(mode);
    memcpy(t->text, text, len + 1);
    return newslot(t, LAY_PT_TEXT);
}

int li_newdrill(float x, float y, float radius, int dclass)
{
    lay_drill_rec *d = static_cast<lay_drill_rec *>(m_malloc(sizeof(lay_drill_rec)));
    // The values are matched to the fields by position, so a change of the field order in
    // lay_drill_rec must be repeated here. On a null block the fill is skipped and newslot answers
    // -1.
    if (d)
        *d = lay_drill_rec{x, y, radius, dclass};
    return newslot(d, LAY_PT_DRILL);
}

int li_newuref(int mac, float x, float y, float angle, int layer, int mirror, int net)
{
    lay_unnamed_ref *r = static_cast<lay_unnamed_ref *>(m_malloc(sizeof(lay_unnamed_ref)));
    // The record takes net before layer, the reverse of the parameter order; both are int, so
    // swapping them would compile without a complaint.
    if (r)
        *r = lay_unnamed_ref{x, y, angle, net, layer, static_cast<unsigned char>(mirror)};
    return bindmac(newslot(r, LAY_PT_UNREF), mac);
}

int li_newnref(int mac, const char *name, float x, float y, float angle, int layer,
               int mirror)
{
    int len = static_cast<int>(strlen(name));
    lay_named_ref *r = static_cast<lay_named_ref *>(
        l_dimdatablk(len + 1, sizeof(lay_named_ref), 1));
    if (!r)
        return -1;
    r->x = x;
    r->y = y;
    r->angle = angle;
    r->layer = layer;
    r->mirror = static_cast<unsigned char>(mirror);
    memcpy(r->name, name, len + 1);
    return bindmac(newslot(r, LAY_PT_NREF), mac);
}

int li_newiref(int mac, int kind)
{
    lay_int_ref *r = static_cast<lay_int_ref *>(m_malloc(sizeof(lay_int_ref)));
    if (r)
        r->kind = static_cast<unsigned char>(kind);
    return bindmac(newslot(r, LAY_PT_INTREF), mac);
}

int li_newnplc(float x, float y, float angle, float size, int mirror, int reserved)
{
    lay_name_place *p = static_cast<lay_name_place *>(m_malloc(sizeof(lay_name_place)));
    if (p)
        *p = lay_name_place{x, y, angle, size, static_cast<unsigned char>(mirror),
                            static_cast<unsigned char>(reserved)};
    return newslot(p, LAY_PT_NAMEPLC);
}
