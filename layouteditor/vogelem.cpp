// Figure elements made from coordinates and replaced by changed copies.
#include "layouteditor/vogelem.h"

#include <string.h>

#include "base/memalloc.h"
#include "graphics/hgrafmot.h"
#include "layout/geometry/polybuf.h"
#include "layout/layrec.h"
#include "layout/laysetup.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogplace.h"
#include "layouteditor/vogundo.h"

// Returns the kinds of element a layer accepts as a set of bits, or 0 for a layer that accepts
// none; polylayerok tests against it.
int laytyp(int code)
{
    if (code >= 0 && code <= 99)
        return VF_LT_TRACE | VF_LT_COPPER | VF_LT_TEXT;
    if (code == -5 || code == -1 || code == -6)
        return VF_LT_COPPER | VF_LT_TEXT;
    if (code >= LAY_POWLAY0 && code < LAY_POWLAY0 + LAY_NPOWLAY)
        return VF_LT_SPLIT;
    // Documentation codes come in blocks of 16, of which only the first three are valid: offset 34
    // is block 2, remainder 2, and accepted, while offset 35 has remainder 3 and is not.
    if (code >= LAY_DOCLAY0 && (code - LAY_DOCLAY0) / 16 < 100 && (code - LAY_DOCLAY0) % 16 <= 2)
        return VF_LT_DOC | VF_LT_TEXT;
    return 0;
}

int textmodeof(int layer)
{
    if (layer == -9)
        return 1;
    if (layer < LAY_DOCLAY0)
        return 0;
    int n = (layer - LAY_DOCLAY0) / 16;
    // Blocks beyond the doclaytext table get mode 0 instead of reading past its end.
    return n < LS_NDOCLAY ? doclaytext[n] : 0;
}

int polylayerok(int type, int layer)
{
    int need;
    switch (type) {
    case VF_PT_COPPER:
    case VF_PT_CONNCOPPER:
    case VF_PT_FILL:
        need = VF_LT_COPPER;
        break;
    case VF_PT_KEEPOUT:
        // The text bit is set for signal, special copper and documentation layers alike, so a
        // keepout area is allowed on all of these but not on a power layer.
        need = VF_LT_TEXT;
        break;
    case VF_PT_OUTLINE:
        return layer == -2 ? 0 : -1;
    case VF_PT_DOCLINE:
    case VF_PT_DOCAREA:
        need = VF_LT_DOC;
        break;
    case VF_PT_SPLIT:
        need = VF_LT_SPLIT;
        break;
    default:
        return -1;
    }
    // One common bit is enough for the layer to be accepted.
    return laytyp(layer) & need ? 0 : -1;
}

lay_figure_node *vf_nodeof(int idx)
{
    if (idx < 0 || idx >= pooln || !pooll[idx]->data)
        return nullptr;
    // Searches the whole list, so the cost grows with the number of elements.
    for (lay_figure_node *f = figlist; f; f = f->next)
        if (f->poolidx == idx)
            return f;
    return nullptr;
}

void vf_drawnew(lay_figure_node *node)
{
    // While the work area shows text nothing is drawn.
    if (!hg_wtextflag)
        dispflist(node, 2);
}

namespace {

// The node for the new slot idx where its type belongs, drawn: idx, or -2
// out of memory (the slot released).
int enter(int idx)
{
    // Any negative index from the li_new functions is treated as out of memory.
    if (idx < 0)
        return -2;
    lay_figure_node *n = l_creafiglist(l_flinsptr(idx), idx);
    if (!n) {
        // Without a node nothing would refer to the new slot, so it is given back.
        l_poolrel(idx);
        return -2;
    }
    vf_drawnew(n);
    return idx;
}

// A copy of the polygon buffer's points: a block of p_polyn points (null
// with none), or -1 out of memory through *fail.
lay_poly_point *savebuffer(int *n, int *fail)
{
    *n = p_polyn;
    *fail = 0;
    // Null is a valid result for an empty buffer, so callers must test fail, not the pointer.
    if (p_polyn == 0)
        return nullptr;
    auto *s = static_cast<lay_poly_point *>(m_malloc(sizeof(lay_poly_point) * p_polyn));
    if (!s)
        *fail = 1;
    else
        memcpy(s, p_polyl, sizeof(lay_poly_point) * p_polyn);
    return s;
}

// The buffer as it was before the closing: 0, -2 out of memory.
int restbuffer(lay_poly_point *s, int n)
{
    // Takes over the block s and frees it even when storing a point fails.
    p_clearpoly();
    int r = 0;
    for (int k = 0; k < n && r == 0; k++)
        if (p_storepoly(s[k].x, s[k].y, s[k].kind) == -2)
            r = -2;
    m_free(s);
    return r;
}

} // namespace

int creapoly(int layer, int net, int type, int mirvis)
{
    // A documentation line stays open, so the buffer is not closed and needs no saving.
    if (type == VF_PT_DOCLINE)
        return enter(li_newpoly(layer, net, type, mirvis, p_polyl, p_polyn));
    int n, fail;
    lay_poly_point *s = savebuffer(&n, &fail);
    if (fail)
        return -2;
    // Closing changes the buffer. The points were saved first so that the caller finds them as
    // entered, whether or not the polygon was accepted.
    int t = p_termpoly();
    int idx = t == 0 ? li_newpoly(layer, net, type, mirvis, p_polyl, p_polyn) : -1;
    // The restore stands first in the condition so that it runs in every case. If it fails after
    // the polygon was made, the slot is released again.
    if (restbuffer(s, n) != 0 || t == -2 || (t == 0 && idx < 0)) {
        if (idx >= 0)
            l_poolrel(idx);
        return -2;
    }
    // A closing that fails for a reason other than memory gives -1, which tells an unusable
    // outline from the -2 of a memory shortage.
    return t != 0 ? -1 : enter(idx);
}

int creapath(double width, int layer)
{
    return enter(li_newpath(static_cast<float>(width), layer, -1, p_polyl, p_polyn));
}

int creatext(const char *text, double x, double y, double angle, double size, int layer,
             int mirror)
{
    return enter(li_newtext(text, static_cast<float>(x), static_cast<float>(y),
                            static_cast<float>(angle), static_cast<float>(size), layer, mirror,
                            textmodeof(layer)));
}

int creadrill(double x, double y, double radius, int dclass)
{
    return enter(li_newdrill(static_cast<float>(x), static_cast<float>(y),
                             static_cast<float>(radius), dclass));
}

int creanref(const char *name, int mac, double x, double y, double angle, int layeroff,
             int mirror)
{
    return enter(li_newnref(mac, name, static_cast<float>(x), static_cast<float>(y),
                            static_cast<float>(angle), layeroff, mirror));
}

int creauref(int mac, double x, double y, double angle, int layer, int mirror)
{
    return enter(li_newuref(mac, static_cast<float>(x), static_cast<float>(y),
                            static_cast<float>(angle), layer, mirror, -1));
}

// Replaces an element by a copy with its own data block and returns the new pool index. The result
// is -1 if there is no such element or its type cannot be copied, and -2 when memory runs out. The
// old node goes only after every step has succeeded.
int copyfelem(int idx)
{
    lay_figure_node *old = vf_nodeof(idx);
    if (!old)
        return -1;
    const lay_pool_entry *e = pooll[idx];
    void *blk = nullptr;
    switch (e->type) {
    case LAY_PT_UNREF:
        blk = l_copydatablk(e->data, 0, sizeof(lay_unnamed_ref), 1);
        break;
    case LAY_PT_NREF: {
        int len = static_cast<int>(strlen(static_cast<lay_named_ref *>(e->data)->name));
        // The extra byte is the terminating zero: a name of 5 characters needs 6.
        blk = l_copydatablk(e->data, len + 1, sizeof(lay_named_ref), 1);
        break;
    }
    case LAY_PT_POLY:
        blk = l_copydatablk(e->data, static_cast<lay_poly_rec *>(e->data)->npoints,
                            sizeof(lay_poly_rec), sizeof(lay_poly_point));
        break;
    case LAY_PT_PATH:
        blk = l_copydatablk(e->data, static_cast<lay_path_rec *>(e->data)->npoints,
                            sizeof(lay_path_rec), sizeof(lay_poly_point));
        break;
    case LAY_PT_TEXT: {
        int len = static_cast<int>(strlen(static_cast<lay_text_rec *>(e->data)->text));
        blk = l_copydatablk(e->data, len + 1, sizeof(lay_text_rec), 1);
        break;
    }
    case LAY_PT_DRILL:
        blk = l_copydatablk(e->data, 0, sizeof(lay_drill_rec), 1);
        break;
    default:
        return -1;
    }
    if (!blk)
        return -2;
    int ni = l_creapool(blk, e->type);
    if (ni < 0) {
        // Until the pool accepts the block it belongs to this function; after that l_poolrel is
        // used instead.
        m_free(blk);
        return -2;
    }
    // The copy holds its own count of what the element refers to: the
    // macro (or the first modifier) of a reference, the hatch lines of a
    // polygon, the definition of a "$" text.
    int sub = pooll[idx]->sub;
    if (sub >= 0) {
        pooll[ni]->sub = sub;
        l_poolref(sub);
    }
    // The copy is entered at the old node, which keeps its place in the list.
    lay_figure_node *n = l_creafiglist(old, ni);
    if (!n) {
        l_poolrel(ni);
        return -2;
    }
    int r = transfattr(n, old);
    if (r < 0) {
        // The node is removed before its slot is released, so that the list never refers to a
        // released slot.
        l_invrelfelem(n);
        l_poolrel(ni);
        return r;
    }
    // The old element must be erased while its node still exists. The copy is not drawn here.
    if (!hg_wtextflag)
        remfigscr(old);
    l_delfiglist(old);
    return ni;
}
