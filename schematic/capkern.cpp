// Capture kernel: pool, figure list and undo; see capkern.h.
#include "schematic/capkern.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "schematic/capfont.h"
#include "schematic/capnet.h"
#include "schematic/capnlist.h"
#include "schematic/caprule.h"
#include "schematic/capscan.h"

namespace schematic {

// Items are addressed by slot index, not by pointer. An entry with refcnt 0 keeps its data until
// c_purgepool runs, and a released entry stays in the array for reuse, so an index kept past its
// release can come to name a different item.
cap_pool_entry **pooll;
int pooln;
int maxpool;
int plfreel = -1;

// Doubly linked list of the nodes current at fsaveage. updfiglist rebuilds it from figlold, so the
// order of the two lists has to agree.
cap_figure_node *figlist, *figlend;
// Undo list, linked through oldnext. Deleted nodes stay in it until savefiglist finds that no kept
// age can see them.
cap_figure_node *figlold;
cap_figure_node *lastnewfigelem;
int figlchanged;
// fsaveage is the age being shown and edited; flastage is the age shown before the latest save,
// undo or redo.
int fsaveage = CAP_MAXAGE, flastage = CAP_MAXAGE;
static cap_figure_node **flistbufl;     // every node handed out, by block
static int flistbufn, maxflbuf;
static cap_figure_node *flbfreel;       // released nodes, linked through next

cap_plan_header cp;
// One header per age. cp is the working copy and reaches its slot here through c_updstate.
cap_plan_header oldchgpl[CAP_MAXAGE + 1];
int chgplanage = CAP_MAXAGE, lastplanage = CAP_MAXAGE;

int planclass = -1;
char planname[CAP_MAXNAME + 1];
char pfname[CAP_MAXPATH + 1];
int unsavedplan;
char fontname[CAP_MAXNAME + 1];
int fontcharcnt;

// ---------------------------------------------------------------------------
// Whole model

void c_initcap(void)
{
    // The pool is emptied before the figure list because ci_initfiglist frees nodes without
    // telling the tag links that point at them.
    ci_initpool();
    ci_initfiglist();
    initcon();
    ci_initscan();
    // Must come before ci_resetstate, which copies cp into every header slot.
    ci_initstate();
    ci_resetstate();
    ci_initrulesys();
    ci_initnlist();
}

// Every node is deleted at the current age; the reset then finds none
// current and drops them all, which gives back every item slot, and its
// purge releases whatever they held. The header ring starts again at age
// 10 with the ages. The connectivity tables go first, so that the nodes
// hold no levels when they are dropped.
void delplanbuf(void)
{
    if (rl_clearall() < 0)
        ci_struleerr();
    freecon();
    for (cap_figure_node *n = figlist, *nx; n; n = nx) {
        // Read first, because c_delfiglist unlinks the node and clears its next.
        nx = n->next;
        c_delfiglist(n);
    }
    ci_resetstate();
    planclass = -1;
}

// ---------------------------------------------------------------------------
// Record blocks

static size_t blksize(int n, int head, int elem)
{
    // The head size already includes one element, so counts below 1 are treated as 1 and the block
    // is never smaller than the head. With head 24, elem 8 and n 3 the size is 24 + 2 * 8 = 40.
    if (n < 1)
        n = 1;
    return static_cast<size_t>(head) + static_cast<size_t>(n - 1) * elem;
}

void *c_dimdatablk(int n, int head, int elem)
{
    return m_malloc(blksize(n, head, elem));
}

void *c_redimdatablk(void *block, int n, int head, int elem)
{
    return m_realloc(block, blksize(n, head, elem));
}

// Copies bytes only, so a pointer inside the block is shared with the copy. The source must really
// span n elements.
void *c_copydatablk(const void *block, int n, int head, int elem)
{
    size_t sz = blksize(n, head, elem);
    void *p = m_malloc(sz);
    if (p)
        m_bytecopy(p, block, sz);
    return p;
}

// ---------------------------------------------------------------------------
// Pool

void ci_initpool(void)
{
    for (int i = 0; i < pooln; i++)
        m_free(pooll[i]->data);
    m_freeptrlist(&pooll, &pooln, &maxpool, CAP_BLOCKSTEP);
    plfreel = -1;
}

// Takes over `block` and returns its slot with one hold, which belongs to the caller. On -1 the
// block still belongs to the caller, as getmacidx shows by freeing it.
int c_creapool(void *block, int type)
{
    int idx = plfreel;
    if (idx >= 0) {
        assert(pooll[idx]->type == CAP_PT_FREE && !pooll[idx]->data);
        plfreel = pooll[idx]->next;
    } else {
        idx = m_allocptrlistelem(&pooll, &pooln, &maxpool, CAP_BLOCKSTEP);
        if (idx < 0)
            return -1;
    }
    cap_pool_entry *e = pooll[idx];
    e->data = block;
    e->refcnt = 1;
    e->type = type;
    e->next = -1;
    e->ref = -1;
    return idx;
}

// Releases the slot whatever its refcnt. It does not give back the holds on ref and next, and it
// overwrites both fields, so a caller that needs them must read them first.
void freepool(int index)
{
    ci_unregrule(CAP_RO_POOL, index);
    cap_pool_entry *e = pooll[index];
    // remfigtag finds the link through the slot's type and data, so it has to run before both are
    // cleared; otherwise the node would keep the index of a free slot.
    if (e->type == CAP_PT_TAGLINK && e->data)
        remfigtag(index);
    m_free(e->data);
    e->data = nullptr;
    e->refcnt = 0;
    e->type = CAP_PT_FREE;
    e->ref = -1;
    e->next = plfreel;
    plfreel = index;
}

// Gives back the hold that a released slot had on its ref. 1 when the
// target is now unheld but lies before `passidx`, which the running pass
// has already gone by.
static int relref(int ref, int passidx)
{
    if (!ci_validslot(ref) || !pooll[ref]->data)
        return 0;
    // With the pass at slot 7, a ref to slot 3 that drops to 0 asks for another pass, while one to
    // slot 9 does not, since the loop still gets there.
    pooll[ref]->refcnt--;
    return pooll[ref]->refcnt <= 0 && ref < passidx;
}

// Passes in index order until one leaves nothing behind: a released slot
// gives back its ref hold and its chain is followed while each member
// loses its last holder; a target below the pass position waits for the
// next pass, one above is reached later in the same pass.
void c_purgepool(void)
{
    int again;
    do {
        again = 0;
        for (int i = 0; i < pooln; i++) {
            cap_pool_entry *e = pooll[i];
            if (e->refcnt > 0 || !e->data)
                continue;
            // Saved now because freepool reuses next as the free list link.
            int nx = e->next;
            again |= relref(e->ref, i);
            freepool(i);
            while (ci_validslot(nx) && pooll[nx]->data) {
                cap_pool_entry *m = pooll[nx];
                m->refcnt--;
                // A member that is still held keeps the rest of the chain alive. In a chain 4, 6,
                // 8 with counts 0, 1, 2, slots 4 and 6 are freed and slot 8 stays with count 1.
                if (m->refcnt > 0)
                    break;
                int nn = m->next;
                again |= relref(m->ref, i);
                freepool(nx);
                nx = nn;
            }
        }
    } while (again);
}

// The search starts at the slot's ref and follows next from there; the slot itself is not tested.
int c_getrefmac(int index)
{
    if (!ci_validslot(index))
        return -1;
    for (int i = pooll[index]->ref; ci_validslot(i); i = pooll[i]->next)
        if (pooll[i]->type == CAP_PT_MACRO)
            return i;
    return -1;
}

// Unlike c_getrefmac, this starts at `index` itself. `buf` needs room for CAP_MAXNAME + 1
// characters and is left untouched when -1 is returned.
int c_findnamepat(int index, char *buf)
{
    for (int i = index; ci_validslot(i); i = pooll[i]->next) {
        if (pooll[i]->type == CAP_PT_NPAT && pooll[i]->data) {
            snprintf(buf, CAP_MAXNAME + 1, "%s", static_cast<char *>(pooll[i]->data));
            return 0;
        }
    }
    return -1;
}

// Finds the macro by class and name, or creates an unread one. A new slot has no holder, so the
// caller must take a hold before the next c_purgepool or the slot is released.
int getmacidx(int elclass, const char *name)
{
    for (int i = 0; i < pooln; i++) {
        cap_pool_entry *e = pooll[i];
        if (e->type != CAP_PT_MACRO || !e->data)
            continue;
        const cap_macro *m = static_cast<cap_macro *>(e->data);
        if (m->elclass == elclass && strcmp(m->name, name) == 0)
            return i;
    }
    // sizeof(cap_macro) counts as the first name character, so len + 1 elements add len bytes,
    // which leaves room for the terminator.
    size_t len = strnlen(name, CAP_MAXNAME);
    cap_macro *m = static_cast<cap_macro *>(
        c_dimdatablk(static_cast<int>(len) + 1, sizeof(cap_macro), 1));
    if (!m)
        return -1;
    memset(m, 0, sizeof(cap_macro));
    m->storeid = -1;
    m->elclass = elclass;
    m->comp = CAP_MAC_NOTREAD;
    memcpy(m->name, name, len);
    // The memset covers only the struct size, not the extra name bytes, so the terminator is
    // written explicitly.
    m->name[len] = '\0';
    int idx = c_creapool(m, CAP_PT_MACRO);
    if (idx < 0) {
        m_free(m);
        return -1;
    }
    pooll[idx]->refcnt = 0;     // held by the placements that refer to it
    return idx;
}

// ---------------------------------------------------------------------------
// Figure list

static int curat(const cap_figure_node *n, int age)
{
    // The interval is half open: insage 4 and delage 7 mean current at ages 4, 5 and 6. A node
    // with equal ages is current at none.
    return n->insage <= age && age < n->delage;
}

int c_cvalfelem(const cap_figure_node *node)
{
    return curat(node, fsaveage);
}

int c_pvalfelem(const cap_figure_node *node)
{
    return curat(node, flastage);
}

static void freelevels(cap_figure_node *n)
{
    // Only a count above 1 means a separately allocated array; otherwise the pointer is just
    // cleared.
    if (n->levcount > 1)
        m_free(n->levels);
    n->levels = nullptr;
    n->levcount = CAP_NOTSET;
}

void ci_initfiglist(void)
{
    for (int i = 0; i < flistbufn; i++) {
        cap_figure_node *n = flistbufl[i];
        if (n->levcount > 1)
            m_free(n->levels);
        m_free(n->tags);
    }
    m_freeptrlist(&flistbufl, &flistbufn, &maxflbuf, CAP_BLOCKSTEP);
    flbfreel = nullptr;
    figlist = figlend = figlold = nullptr;
    lastnewfigelem = nullptr;
    figlchanged = 0;
    fsaveage = flastage = CAP_MAXAGE;
}

// A recycled node comes back with old values in fields such as flags and ages, so the caller must
// set them, as c_creafiglist does. Nodes return to the heap only in ci_initfiglist.
cap_figure_node *allocfiglist(void)
{
    cap_figure_node *n = flbfreel;
    if (n) {
        flbfreel = n->next;
        return n;
    }
    int i = m_allocptrlistelem(&flistbufl, &flistbufn, &maxflbuf, CAP_BLOCKSTEP);
    if (i < 0)
        return nullptr;
    n = flistbufl[i];
    n->tags = nullptr;
    n->tagcount = n->tagcap = 0;
    n->levels = nullptr;
    n->levcount = CAP_NOTSET;
    n->gridrec = -1;
    return n;
}

// Puts the node on the free list. The caller must already have taken it out of the figure list and
// undo list and freed its levels, because the links are cleared here and c_creafiglist later
// overwrites the levels pointer.
void phrelfiglist(cap_figure_node *node)
{
    if (node->ruleid >= 0)
        ci_unregrule(-1, node->ruleid);
    node->ruleid = -1;
    clrfigtags(node);
    node->poolidx = -1;
    node->oldnext = nullptr;
    node->prev = nullptr;
    node->next = flbfreel;
    flbfreel = node;
}

// A null `after` puts the node at the front.
void inclfiglist(cap_figure_node *node, cap_figure_node *after)
{
    node->prev = after;
    node->next = after ? after->next : figlist;
    if (node->next)
        node->next->prev = node;
    else
        figlend = node;
    if (after)
        after->next = node;
    else
        figlist = node;
}

void exclfiglist(cap_figure_node *node)
{
    // The node must be in the list: a detached one has both links null, and both list ends would
    // then be set to null.
    if (node->prev)
        node->prev->next = node->next;
    else
        figlist = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        figlend = node->prev;
    node->next = node->prev = nullptr;
}

cap_figure_node *c_creafiglist(cap_figure_node *after, int poolidx)
{
    // A node that is not current is outside the figure list, so it cannot serve as an insertion
    // point.
    assert(!after || c_cvalfelem(after));
    cap_figure_node *n = allocfiglist();
    if (!n)
        return nullptr;
    // The node takes over the caller's hold on the slot; no count is raised here, and dropnode
    // gives the hold back.
    n->poolidx = poolidx;
    n->ruleid = -1;
    n->flags = 0;
    n->boxvalid = 0;
    n->rlx = n->rly = n->rux = n->ruy = 0;
    n->levels = nullptr;
    n->levcount = CAP_NOTSET;
    n->levsingle = CAP_NOTSET;
    n->conmark = 0;
    n->gridrec = -1;
    n->tags = nullptr;
    n->tagcount = n->tagcap = 0;
    n->insage = static_cast<unsigned char>(fsaveage);
    n->delage = CAP_NEVER;
    inclfiglist(n, after);
    // The node gets the same predecessor in the undo list as in the figure list, so that
    // updfiglist restores the same order after undo and redo.
    if (after) {
        n->oldnext = after->oldnext;
        after->oldnext = n;
    } else {
        n->oldnext = figlold;
        figlold = n;
    }
    figlchanged = 1;
    lastnewfigelem = n;
    return n;
}

// The node leaves the figure list but stays in the undo list with its pool slot, so that an undo
// can show it again.
void c_delfiglist(cap_figure_node *node)
{
    if (!c_cvalfelem(node))
        return;                 // not in the figure list
    clrfigtags(node);
    exclfiglist(node);
    // A node from an earlier age deleted at age 10 is still current at 9. One created and deleted
    // at age 10 has equal ages and is dropped at the next savefiglist.
    if (node->delage > fsaveage)
        node->delage = static_cast<unsigned char>(fsaveage);
    figlchanged = 1;
}

static int slottype(int idx)
{
    // An invalid index or an empty slot reads as CAP_PT_FREE, so callers that match another type
    // can use data without a further check.
    return ci_validslot(idx) && pooll[idx]->data ? pooll[idx]->type : CAP_PT_FREE;
}

static int isborder(int idx)
{
    return slottype(idx) == CAP_PT_POLY &&
           static_cast<cap_polygon *>(pooll[idx]->data)->ptype == CAP_POLY_BORDER;
}

// Items of the leading block: internal references, name patterns, border.
static int isleading(int idx)
{
    int t = slottype(idx);
    return t == CAP_PT_IREF || t == CAP_PT_NPAT || isborder(idx);
}

// Gives the node after which a new internal reference goes: the first existing one, or else the
// last leading item. Null means the front of the list.
cap_figure_node *c_ireffirst(void)
{
    cap_figure_node *last = nullptr;
    for (cap_figure_node *n = figlist; n && isleading(n->poolidx); n = n->next) {
        if (slottype(n->poolidx) == CAP_PT_IREF)
            return n;
        last = n;
    }
    return last;
}

// Only the run of name patterns at the very start counts; null means a new one goes to the front.
cap_figure_node *c_npatfirst(void)
{
    cap_figure_node *last = nullptr;
    for (cap_figure_node *n = figlist; n && slottype(n->poolidx) == CAP_PT_NPAT; n = n->next)
        last = n;
    return last;
}

// A named placement of a label counts as lying before a placement of the
// same name, so that a part named like a label goes after the label.
static int islabel(int idx)
{
    int m = c_getrefmac(idx);
    return m >= 0 && static_cast<cap_macro *>(pooll[m]->data)->elclass == DDB_CL_LABEL;
}

// Relies on named placements lying in strcmp order behind the leading block. With A and C present,
// a search for B sets *node to A and returns 0. Equal names are passed over, so a new placement
// goes after them; *node is null when it belongs at the front.
int c_nrefsearch(const char *name, cap_figure_node **node)
{
    cap_figure_node *last = nullptr;
    int found = 0;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        int t = slottype(n->poolidx);
        if (t == CAP_PT_NREF) {
            int c = strcmp(static_cast<cap_nref *>(pooll[n->poolidx]->data)->name, name);
            if (c > 0)
                break;
            if (c == 0 && !islabel(n->poolidx))
                found = 1;
        } else if (!isleading(n->poolidx)) {
            break;
        }
        last = n;
    }
    *node = last;
    return found;
}

cap_figure_node *c_nreffind(const char *name)
{
    for (cap_figure_node *n = figlist; n; n = n->next) {
        int t = slottype(n->poolidx);
        if (t == CAP_PT_NREF) {
            int c = strcmp(static_cast<cap_nref *>(pooll[n->poolidx]->data)->name, name);
            // The names are sorted, so a greater one proves that no match follows.
            if (c > 0)
                break;
            if (c == 0 && !islabel(n->poolidx))
                return n;
        } else if (!isleading(n->poolidx)) {
            break;
        }
    }
    return nullptr;
}

// Picks the `after` argument for c_creafiglist, which keeps the list in its order: leading items,
// sorted named placements, then the rest. A border gets null and so goes first; other types are
// appended.
cap_figure_node *c_flinsptr(int poolidx)
{
    switch (slottype(poolidx)) {
    case CAP_PT_NREF: {
        cap_figure_node *after;
        c_nrefsearch(static_cast<cap_nref *>(pooll[poolidx]->data)->name, &after);
        return after;
    }
    case CAP_PT_IREF:
        return c_ireffirst();
    case CAP_PT_NPAT:
        return c_npatfirst();
    default:
        return isborder(poolidx) ? nullptr : figlend;
    }
}

// ---------------------------------------------------------------------------
// Tag lists

static cap_tag_link *taglink(int idx)
{
    return slottype(idx) == CAP_PT_TAGLINK ? static_cast<cap_tag_link *>(pooll[idx]->data)
                                            : nullptr;
}

int addfigtag(int tagidx, cap_figure_node *node, double x, double y)
{
    cap_tag_link *t = taglink(tagidx);
    if (!t)
        return 0;
    // Detaches the link from its former node first, so that it is listed in one node at most. If
    // growing the list then fails, the link stays detached.
    remfigtag(tagidx);
    if (m_growlist(&node->tags, node->tagcount, &node->tagcap, CAP_TAGSTEP) < 0)
        return -1;
    node->tags[node->tagcount++] = tagidx;
    t->destnode = node;
    t->dx = static_cast<float>(x);
    t->dy = static_cast<float>(y);
    return 0;
}

void remfigtag(int tagidx)
{
    cap_tag_link *t = taglink(tagidx);
    if (!t)
        return;
    cap_figure_node *n = t->destnode;
    if (n) {
        int k = 0;
        while (k < n->tagcount && n->tags[k] != tagidx)
            k++;
        if (k < n->tagcount) {
            // Closes the gap and keeps the order: removing 8 from 5, 8, 9 moves one entry and
            // leaves 5, 9.
            memmove(&n->tags[k], &n->tags[k + 1], sizeof(int) * (n->tagcount - k - 1));
            if (--n->tagcount == 0) {
                m_free(n->tags);
                n->tags = nullptr;
                n->tagcap = 0;
            }
        }
    }
    t->destnode = nullptr;
    t->dx = t->dy = 0.0f;
    t->lost = 0;
}

// Used when the node goes away, not the tag: unlike remfigtag it keeps each link's offsets, marks
// the link lost and flags its owner.
void clrfigtags(cap_figure_node *node)
{
    for (int k = 0; k < node->tagcount; k++) {
        cap_tag_link *t = taglink(node->tags[k]);
        // A link that now points at another node must not be marked lost.
        if (!t || t->destnode != node)
            continue;
        t->destnode = nullptr;
        t->lost = 1;
        if (t->owner)
            t->owner->flags |= CAP_FL_TAGLOST;
    }
    m_free(node->tags);
    node->tags = nullptr;
    node->tagcount = node->tagcap = 0;
}

// ---------------------------------------------------------------------------
// Ages and undo

// Removes a node for good: its slot hold, its levels, its rule object and
// tags; the node is recycled.
static void dropnode(cap_figure_node *n)
{
    if (ci_validslot(n->poolidx) && pooll[n->poolidx]->data)
        ci_poolrel(n->poolidx);
    // Called while the levels are still in place, since freelevels resets levcount.
    if (n->levcount > 0)
        ci_levnodegone(n);
    freelevels(n);
    // The node is about to be recycled, so the pointer would soon name an unrelated element.
    if (n == lastnewfigelem)
        lastnewfigelem = nullptr;
    phrelfiglist(n);
}

// Renumbers every age so that the state left becomes age 9 and the new
// current one age 10; nodes no age 0..10 can see any more are dropped
// (created in an undone step, deleted before the oldest kept state, or
// current at no age), then the pool is purged.
static void savefiglist(void)
{
    // At age 10 the shift is -1, so ages 10 and 9 become 9 and 8. After two undos, at age 8, it is
    // +1: a node created at 9 would land on 10 and is dropped, and one deleted at 9 becomes
    // CAP_NEVER because that deletion was undone.
    int shift = CAP_MAXAGE - 1 - fsaveage;
    fsaveage = CAP_MAXAGE;
    flastage = CAP_MAXAGE - 1;
    // pp points at the link that leads to the node, so the head and inner nodes are unlinked in
    // the same way.
    cap_figure_node **pp = &figlold;
    while (*pp) {
        cap_figure_node *n = *pp;
        int drop = n->delage <= n->insage;
        // An insage of 0 means present since the oldest kept state. It must not move up with a
        // positive shift, or the node would vanish from that state.
        if (!drop && n->insage > 0) {
            int a = n->insage + shift;
            if (a > CAP_MAXAGE - 1)
                drop = 1;
            else
                n->insage = static_cast<unsigned char>(a < 0 ? 0 : a);
        }
        if (!drop && n->delage <= CAP_MAXAGE) {
            int a = n->delage + shift;
            if (a <= 0)
                drop = 1;
            else
                n->delage = static_cast<unsigned char>(a > CAP_MAXAGE - 1 ? CAP_NEVER : a);
        }
        // The node is unlinked before dropnode, which clears its oldnext.
        if (drop) {
            *pp = n->oldnext;
            dropnode(n);
        } else {
            pp = &n->oldnext;
        }
    }
    // Runs last, when the dropped nodes have given up their slot holds.
    c_purgepool();
}

// The figure list becomes the nodes current at the current age, in undo
// list order; a node that is not current loses the tags pointing at it.
static void updfiglist(void)
{
    figlist = figlend = nullptr;
    for (cap_figure_node *n = figlold; n; n = n->oldnext) {
        // Appending at figlend overwrites the links left from the former list, and the first node
        // becomes the head because figlend starts out null.
        if (c_cvalfelem(n))
            inclfiglist(n, figlend);
        else
            clrfigtags(n);
    }
    figlchanged = 1;
}

// ---------------------------------------------------------------------------
// Records of the undo list

namespace {

// Keeps each deletion age with its node while the pairs are sorted by address.
struct snapent {
    cap_figure_node *node;
    unsigned char delage;
};

int snapcmp(const void *a, const void *b)
{
    const cap_figure_node *x = static_cast<const snapent *>(a)->node;
    const cap_figure_node *y = static_cast<const snapent *>(b)->node;
    return x < y ? -1 : x > y;
}

} // namespace

// Records the deletion age of every node in the undo list, sorted by address for the search in
// ci_restfiglist. The caller releases the arrays with ci_freesnap; on -1 the snapshot is left
// empty.
int ci_snapfiglist(cap_flsnap *s)
{
    s->nodes = nullptr;
    s->delage = nullptr;
    s->n = 0;
    int n = 0;
    for (cap_figure_node *f = figlold; f; f = f->oldnext)
        n++;
    // An empty list still asks for one element, so that a null result can be read as a failed
    // allocation.
    snapent *e = static_cast<snapent *>(m_malloc(sizeof(snapent) * (n ? n : 1)));
    cap_figure_node **nodes =
        static_cast<cap_figure_node **>(m_malloc(sizeof(cap_figure_node *) * (n ? n : 1)));
    unsigned char *ages = static_cast<unsigned char *>(m_malloc(n ? n : 1));
    if (!e || !nodes || !ages) {
        m_free(e);
        m_free(nodes);
        m_free(ages);
        return -1;
    }
    int i = 0;
    for (cap_figure_node *f = figlold; f; f = f->oldnext)
        e[i++] = snapent{f, f->delage};
    qsort(e, n, sizeof(snapent), snapcmp);
    for (i = 0; i < n; i++) {
        nodes[i] = e[i].node;
        ages[i] = e[i].delage;
    }
    m_free(e);
    s->nodes = nodes;
    s->delage = ages;
    s->n = n;
    return 0;
}

// Valid only while no savefiglist has run since the snapshot, because that renumbers the ages and
// may recycle the recorded nodes.
void ci_restfiglist(const cap_flsnap *s)
{
    for (cap_figure_node *f = figlold; f; f = f->oldnext) {
        // Lower bound search: lo ends at the first recorded address not below f, which is f itself
        // if it was recorded.
        int lo = 0, hi = s->n;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (s->nodes[mid] < f)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < s->n && s->nodes[lo] == f) {
            f->delage = s->delage[lo];
        } else {
            // The node was created after the snapshot. Equal ages make it current at no age, and
            // the next savefiglist drops it.
            f->delage = f->insage;
            if (f->ruleid >= 0)
                ci_unregrule(-1, f->ruleid);
            f->ruleid = -1;
        }
    }
    updfiglist();
}

void ci_freesnap(cap_flsnap *s)
{
    m_free(s->nodes);
    m_free(s->delage);
    s->nodes = nullptr;
    s->delage = nullptr;
    s->n = 0;
}

void ci_resetfiglist(void)
{
    for (cap_figure_node *n = figlold; n; n = n->oldnext) {
        // Tested before the ages are overwritten. Current nodes then span every age, while the
        // others get 0 and 0, which savefiglist drops. The figure list needs no rebuild because
        // the set of current nodes is unchanged.
        int cur = c_cvalfelem(n);
        n->insage = 0;
        n->delage = cur ? CAP_NEVER : 0;
    }
    savefiglist();
    lastnewfigelem = nullptr;
}

void copystate(int to, int from)
{
    oldchgpl[to] = oldchgpl[from];
}

// Starts a new step: the state so far becomes age 9 and edits go to age 10. Undone states that
// could still be redone are lost.
void c_savestate(void)
{
    savefiglist();
    // The headers move just as savefiglist moves the node ages. From age 10, b is -1 and slot i
    // takes i + 1, so the oldest is lost; from age 8, b is 1 and slot n takes n - 1. The loops run
    // in opposite directions so that no slot is overwritten before it is read.
    int b = CAP_MAXAGE - 1 - chgplanage;
    if (b < 0) {
        for (int i = 0; i <= CAP_MAXAGE - 1; i++)
            copystate(i, i - b > CAP_MAXAGE ? CAP_MAXAGE : i - b);
    } else if (b > 0) {
        for (int n = CAP_MAXAGE - 1; n >= 1; n--)
            copystate(n, n - b < 0 ? 0 : n - b);
    }
    // The new current age starts as a copy of the state just saved.
    copystate(CAP_MAXAGE, CAP_MAXAGE - 1);
    chgplanage = CAP_MAXAGE;
    lastplanage = CAP_MAXAGE - 1;
}

// Steps back one age; at age 0 it stays there. Nodes of the undone step keep their pool slots,
// which lets c_redostate bring them back.
void c_reststate(void)
{
    flastage = fsaveage;
    if (fsaveage > 0)
        fsaveage--;
    updfiglist();
    lastplanage = chgplanage;
    if (chgplanage > 0)
        chgplanage--;
    // Header edits not stored with c_updstate are lost here.
    cp = oldchgpl[chgplanage];
}

void c_redostate(void)
{
    flastage = fsaveage;
    // At the newest age there is nothing to redo, so the age stays and the lists are merely
    // rebuilt.
    if (fsaveage < CAP_MAXAGE)
        fsaveage++;
    updfiglist();
    lastplanage = chgplanage;
    if (chgplanage < CAP_MAXAGE)
        chgplanage++;
    cp = oldchgpl[chgplanage];
}

// Call this after changing cp. c_savestate shifts only the stored headers, so an edit missing from
// them would not come back on undo or redo.
void c_updstate(void)
{
    oldchgpl[chgplanage] = cp;
    figlchanged = 1;
}

// Drops the undo history: the kept nodes are current at every age and all header slots equal cp,
// so an undo changes neither.
void ci_resetstate(void)
{
    ci_resetfiglist();
    chgplanage = lastplanage = CAP_MAXAGE;
    for (int i = 0; i <= CAP_MAXAGE; i++)
        oldchgpl[i] = cp;
}

// ---------------------------------------------------------------------------
// Element state

void ci_initpspool(void)
{
    cp.baseblock = 1;
    cp.blockname[0] = '\0';
    cp.tagsym = CAP_TAGSYM_STD;
}

// Sets cp but not the header ring; c_initcap fills that with ci_resetstate right afterwards.
void ci_initstate(void)
{
    chgplanage = lastplanage = CAP_MAXAGE;
    planclass = -1;
    planname[0] = '\0';
    pfname[0] = '\0';
    ci_initfont();
    cp.xl = cp.yl = cp.xu = cp.yu = 0.0;
    cp.nx = cp.ny = 0.0;
    ci_initpspool();
    unsavedplan = 0;
}

void ci_initwsbound(double xu, double yu, int elclass)
{
    cp.xl = 0.0;
    cp.yl = 0.0;
    cp.xu = xu;
    cp.yu = yu;
    // For a marker with xu 8 and yu 6 this gives nx 4 and ny 3; other classes get 0. Only cp
    // changes, so c_updstate is needed to store the result for the current age.
    cp.nx = elclass == DDB_CL_MARKER ? xu / 2 : 0.0;
    cp.ny = elclass == DDB_CL_MARKER ? yu / 2 : 0.0;
}

} // namespace schematic
