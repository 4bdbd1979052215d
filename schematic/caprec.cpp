// Record constructors; see caprec.h.
#include "schematic/caprec.h"

#include <stddef.h>
#include <string.h>

#include "base/memalloc.h"

namespace schematic {

// Builds the records of the capture kernel together with their pool slots. A constructor gets a
// block, fills its fields and passes it to slotof, which makes the slot, takes the hold on the ref
// and frees the block if no slot can be had. Blocks that end in text come from textblock with
// lengths cut by cutlen, those that end in an array of points or segments straight from
// c_dimdatablk. As slotof answers -1 for a null block, a failed allocation can be passed on to it.
// A new record is in no chain until it is linked, for example by ci_linkmod.
static size_t cutlen(const char *s)
{
    return s ? strnlen(s, CAP_MAXNAME) : 0;
}

// A block of head bytes plus room for len characters and a NUL at offset
// off (a plain text block has a head of one byte: its first character),
// the text copied from s unless s is null.
static void *textblock(size_t head, size_t off, const char *s, size_t len)
{
    // The head counts as holding the first character. For "abc" with a head of 1 that makes 4
    // characters, the NUL at offset 3.
    char *b = static_cast<char *>(c_dimdatablk(static_cast<int>(len) + 1, static_cast<int>(head), 1));
    if (!b)
        return nullptr;
    // Only the head is cleared. With s null the text behind it stays unset up to the NUL, so the
    // caller has to fill it, as ci_newtaglink does.
    memset(b, 0, head);
    if (s && len)
        memcpy(b + off, s, len);
    b[off + len] = '\0';
    return b;
}

// The slot of block with the given ref held (a ref that is not live is
// none); -1 (block freed) on failure.
static int slotof(void *block, int type, int ref)
{
    if (!block)
        return -1;
    // Tested before the slot is made: c_creapool might hand out the very slot that a dead ref
    // names, and the record would then refer to itself.
    int live = ci_validslot(ref) && pooll[ref]->data;
    int idx = c_creapool(block, type);
    if (idx < 0) {
        m_free(block);
        return -1;
    }
    if (live) {
        pooll[idx]->ref = ref;
        ci_poolref(ref);
    }
    return idx;
}

int ci_newuref(int mac, float x, float y, float angle, int selector, int childsel, int mirror)
{
    cap_uref *r = static_cast<cap_uref *>(m_malloc(sizeof(cap_uref)));
    if (r) {
        memset(r, 0, sizeof *r);
        r->x = x;
        r->y = y;
        r->angle = angle;
        r->selector = selector;
        r->childsel = childsel;
        r->mirror = static_cast<unsigned char>(mirror);
    }
    return slotof(r, CAP_PT_UREF, mac);
}

int ci_newnref(int mac, const char *name, float x, float y, float angle, int selector,
               int childsel, int tagptyp, int mirror)
{
    size_t len = cutlen(name);
    cap_nref *r = static_cast<cap_nref *>(
        textblock(sizeof(cap_nref), offsetof(cap_nref, name), name, len));
    if (r) {
        r->x = x;
        r->y = y;
        r->angle = angle;
        r->selector = selector;
        r->childsel = childsel;
        r->tagptyp = tagptyp;
        r->mirror = static_cast<unsigned char>(mirror);
    }
    return slotof(r, CAP_PT_NREF, mac);
}

int ci_newiref(int mac, int kind)
{
    cap_iref *r = static_cast<cap_iref *>(m_malloc(sizeof(cap_iref)));
    if (r)
        r->kind = static_cast<unsigned char>(kind);
    return slotof(r, CAP_PT_IREF, mac);
}

int ci_newtrans(float x, float y, float angle, float size, int mirror, int mode)
{
    cap_transform *t = static_cast<cap_transform *>(m_malloc(sizeof(cap_transform)));
    if (t) {
        memset(t, 0, sizeof *t);
        t->x = x;
        t->y = y;
        t->angle = angle;
        t->size = size;
        t->mirror = static_cast<unsigned char>(mirror);
        t->mode = static_cast<unsigned char>(mode);
    }
    return slotof(t, CAP_PT_TRANS, -1);
}

int ci_newattrval(int ref, const char *value)
{
    return slotof(textblock(1, 0, value, cutlen(value)), CAP_PT_ATTRVAL, ref);
}

int ci_newattrdef(const char *name)
{
    int idx = slotof(textblock(1, 0, name, cutlen(name)), CAP_PT_ATTRDEF, -1);
    if (idx >= 0)
        pooll[idx]->refcnt = 0;     // held by the values and texts using it
    return idx;
}

int ci_newtaglink(int mode, const char *destname, const char *pinname, cap_figure_node *owner)
{
    size_t dl = cutlen(destname), pl = cutlen(pinname);
    size_t off = offsetof(cap_tag_link, names);
    // Both strings share one block. For destination "R1" and pin "A" the length asked for is 2 + 1
    // + 1 = 4, names holds "R1", NUL, "A", NUL, pinname is names + 3 and textsize is 5.
    cap_tag_link *t = static_cast<cap_tag_link *>(textblock(sizeof(cap_tag_link), off, nullptr,
                                                             dl + 1 + pl));
    if (!t)
        return -1;
    memset(t->names, 0, dl + pl + 2);
    if (dl)
        memcpy(t->names, destname, dl);
    // Points into the record's own block, so a bytewise copy of the block would have to set it
    // anew.
    t->pinname = t->names + dl + 1;
    if (pl)
        memcpy(t->pinname, pinname, pl);
    t->textsize = static_cast<int>(dl + pl + 2);
    t->mode = mode;
    // A plain pointer without a hold; whoever replaces the node must update it, as renamepart
    // does.
    t->owner = owner;
    return slotof(t, CAP_PT_TAGLINK, -1);
}

int ci_newpoly(int selector, int ptype, const lay_poly_point *pts, int n)
{
    cap_polygon *p = static_cast<cap_polygon *>(
        c_dimdatablk(n, sizeof(cap_polygon), sizeof(lay_poly_point)));
    if (p) {
        // The struct contains the first point, so 3 points need room for 2 more behind it, and 0
        // or 1 point needs none.
        memset(p, 0, sizeof(cap_polygon) + (n > 1 ? n - 1 : 0) * sizeof(lay_poly_point));
        p->selector = selector;
        p->ptype = static_cast<unsigned char>(ptype);
        p->pn = n;
        if (pts && n > 0)
            memcpy(p->pts, pts, sizeof(lay_poly_point) * n);
    }
    return slotof(p, CAP_PT_POLY, -1);
}

int ci_newtext(const char *str, float x, float y, float angle, float size, int selector,
               int mirror, int mode, int def)
{
    cap_text *t = static_cast<cap_text *>(
        textblock(sizeof(cap_text), offsetof(cap_text, str), str, cutlen(str)));
    if (t) {
        t->x = x;
        t->y = y;
        t->angle = angle;
        t->size = size;
        t->selector = selector;
        t->mirror = static_cast<unsigned char>(mirror);
        t->mode = static_cast<unsigned char>(mode);
    }
    return slotof(t, CAP_PT_TEXT, def);
}

// Clears all segments and sets sn, so a caller that fills the segments itself starts from zeros.
// The struct includes the first segment, hence n - 1 more.
cap_connection *ci_conblock(int n)
{
    cap_connection *c = static_cast<cap_connection *>(
        c_dimdatablk(n, sizeof(cap_connection), sizeof(cap_segment)));
    if (c) {
        memset(c, 0, sizeof(cap_connection) + (n > 1 ? n - 1 : 0) * sizeof(cap_segment));
        c->sn = n;
    }
    return c;
}

int ci_newcon(int vertical, int coord, const cap_segment *segs, int n)
{
    cap_connection *c = ci_conblock(n);
    if (c) {
        // Compared with 0 before narrowing, so that a value such as 256 does not turn into 0.
        c->vertical = static_cast<unsigned char>(vertical != 0);
        c->coord = coord;
        if (segs && n > 0)
            memcpy(c->seg, segs, sizeof(cap_segment) * n);
    }
    return slotof(c, CAP_PT_CON, -1);
}

int ci_newbustap(int mac, const char *name, float angle, int pos, int segidx, int childsel,
                 int mirror)
{
    cap_bustap *t = static_cast<cap_bustap *>(
        textblock(sizeof(cap_bustap), offsetof(cap_bustap, name), name, cutlen(name)));
    if (t) {
        t->angle = angle;
        t->pos = pos;
        t->segidx = segidx;
        t->childsel = childsel;
        t->mirror = static_cast<unsigned char>(mirror);
    }
    return slotof(t, CAP_PT_BUSTAP, mac);
}

int ci_newnpat(const char *pattern)
{
    return slotof(textblock(1, 0, pattern, cutlen(pattern)), CAP_PT_NPAT, -1);
}

void ci_linkmod(int owner, int mod)
{
    // link is the address of the field to change, either the owner's ref or some modifier's next,
    // so an empty chain needs no case of its own. Adding B to a chain A, macro gives A, B, macro.
    int *link = &pooll[owner]->ref;
    while (ci_validslot(*link) && pooll[*link]->type != CAP_PT_MACRO)
        link = &pooll[*link]->next;
    // Overwrites the old next of mod, which therefore must not be in another chain.
    pooll[mod]->next = *link;
    *link = mod;
}

} // namespace schematic
