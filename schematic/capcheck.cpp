// Model check of the capture model; see capcheck.h.
#include "schematic/capcheck.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <utility>
#include <vector>

#include "schematic/capkern.h"

namespace schematic {

// Recomputes the model's hold counts, list links and line order from the raw data and compares
// them with what is stored. ci_checkmodel runs the figure list first, then nodes and tags, then
// lines, and the pool last; each check returns at its first fault, so the message left is that of
// the first one. Nothing in the model is changed, only the message buffer. The undo list serves as
// the reference for the figure list, and the holders counted from the links as the reference for
// each count.
char ci_checkmsg[200];

// Returns -1 so that a check can report and leave in one statement. Longer messages are cut to fit
// the buffer.
static int fault(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(ci_checkmsg, sizeof ci_checkmsg, fmt, ap);
    va_end(ap);
    return -1;
}

static int live(int idx)
{
    return ci_validslot(idx) && pooll[idx]->data;
}

// Counts one hold on idx. A negative idx means no link and passes; the live test comes before the
// count because idx is used as an index into holders.
static int own(std::vector<int> &holders, int idx, const char *what, int from)
{
    if (idx < 0)
        return 0;
    if (!live(idx))
        return fault("%s of %d links slot %d, which is not live", what, from, idx);
    holders[idx]++;
    return 0;
}

static int checkpool(const int *held, int nheld)
{
    // Example: a definition that two texts refer to, with no other holder, collects 2 here and
    // must have refcnt 2.
    std::vector<int> holders(pooln, 0);
    // Walks the undo list and not the figure list, because nodes that are not current hold their
    // items as well.
    for (const cap_figure_node *n = figlold; n; n = n->oldnext)
        if (own(holders, n->poolidx, "undo node", 0) != 0)
            return -1;
    // Links of free slots are left out: their next belongs to the free chain and is no hold.
    for (int i = 0; i < pooln; i++)
        if (live(i) && (own(holders, pooll[i]->next, "next", i) != 0 ||
                        own(holders, pooll[i]->ref, "ref", i) != 0))
            return -1;
    for (int k = 0; k < nheld; k++)
        if (own(holders, held[k], "caller", k) != 0)
            return -1;
    int nfree = 0;
    for (int i = 0; i < pooln; i++) {
        const cap_pool_entry *e = pooll[i];
        if (e->data) {
            if (e->refcnt != holders[i])
                return fault("slot %d of type %d has count %d but %d holders", i, e->type,
                             e->refcnt, holders[i]);
        } else {
            if (e->type != CAP_PT_FREE || e->refcnt != 0 || e->ref != -1)
                return fault("free slot %d not cleared", i);
            nfree++;
        }
    }
    std::vector<char> seen(pooln, 0);
    int onchain = 0;
    // The range test must come before pooll[i] is read, and the seen mark ends the walk if the
    // chain runs in a ring.
    for (int i = plfreel; i >= 0; i = pooll[i]->next) {
        if (i >= pooln || pooll[i]->data || seen[i])
            return fault("free chain broken at slot %d", i);
        seen[i] = 1;
        onchain++;
    }
    // The walk has shown that each chained slot is free and appears once, so equal numbers mean
    // that no free slot is missing.
    if (onchain != nfree)
        return fault("free chain holds %d of %d free slots", onchain, nfree);
    return 0;
}

static int isborder(int idx)
{
    return pooll[idx]->type == CAP_PT_POLY &&
           static_cast<cap_polygon *>(pooll[idx]->data)->ptype == CAP_POLY_BORDER;
}

// Kind rank of the figure list order: 0 leading block, 1 named placement,
// 2 the rest.
static int rank(int idx)
{
    int t = pooll[idx]->type;
    if (t == CAP_PT_IREF || t == CAP_PT_NPAT || isborder(idx))
        return 0;
    return t == CAP_PT_NREF ? 1 : 2;
}

static int checkfiglist(int order)
{
    if (fsaveage < 0 || fsaveage > CAP_MAXAGE || flastage < 0 || flastage > CAP_MAXAGE)
        return fault("ages %d and %d out of range", fsaveage, flastage);
    if (chgplanage != fsaveage)
        return fault("header ring at %d, age %d", chgplanage, fsaveage);
    for (const cap_figure_node *n = figlold; n; n = n->oldnext)
        if (n->insage > CAP_MAXAGE || n->delage > CAP_NEVER)
            return fault("node ages %d, %d out of range", n->insage, n->delage);
    // h follows the undo list in step with n. With undo nodes A, B, C of which B is not current,
    // the figure list must be exactly A, C.
    const cap_figure_node *h = figlold, *prev = nullptr;
    int lastrank = 0;
    const char *lastname = nullptr;
    for (const cap_figure_node *n = figlist; n; prev = n, n = n->next) {
        while (h && !c_cvalfelem(h))
            h = h->oldnext;
        if (n != h)
            return fault("figure list and undo list current now differ");
        h = h->oldnext;
        if (n->prev != prev)
            return fault("figure list back link broken");
        // Has to precede rank, which reads the slot's type and data without a test.
        if (!live(n->poolidx))
            return fault("figure node without a live item");
        if (!order)
            continue;
        int rk = rank(n->poolidx);
        if (rk < lastrank)
            return fault("item of type %d out of the kind order", pooll[n->poolidx]->type);
        if (rk == 1) {
            const char *name = static_cast<cap_nref *>(pooll[n->poolidx]->data)->name;
            // Equal names may follow each other; only a descending pair is a fault.
            if (lastname && strcmp(lastname, name) > 0)
                return fault("named placement %s after %s", name, lastname);
            lastname = name;
        }
        lastrank = rk;
    }
    // Skips the nodes at the tail that are not current; whatever is left then should have been in
    // the figure list.
    while (h && !c_cvalfelem(h))
        h = h->oldnext;
    if (h)
        return fault("a current node of the undo list is missing from the figure list");
    // prev is the last node visited, or null for an empty list, so the end pointer must be null
    // then too.
    if (figlend != prev)
        return fault("figure list end pointer wrong");
    return 0;
}

static int checknodes(void)
{
    for (const cap_figure_node *n = figlist; n; n = n->next) {
        if (n->levcount == CAP_NOTSET) {
            // A count of 0 uses the inline slot just as 1 does; an array of its own is expected
            // only from 2 on.
            if (n->levels)
                return fault("connection points not counted but an array");
        } else if (n->levcount < 0 || (n->levcount <= 1 && n->levels != &n->levsingle) ||
                   (n->levcount > 1 && (!n->levels || n->levels == &n->levsingle))) {
            return fault("connection point slots %d inconsistent", n->levcount);
        }
        if (n->tagcount < 0 || n->tagcount > n->tagcap || (n->tagcount > 0 && !n->tags))
            return fault("tag list of %d in %d entries", n->tagcount, n->tagcap);
        // This pass goes from the nodes to their links, the loop over the pool below from the
        // links back to the nodes. Both are needed: one finds foreign or repeated entries, the
        // other missing ones.
        for (int k = 0; k < n->tagcount; k++) {
            int t = n->tags[k];
            if (!live(t) || pooll[t]->type != CAP_PT_TAGLINK)
                return fault("tag list names slot %d, no tag link", t);
            if (static_cast<cap_tag_link *>(pooll[t]->data)->destnode != n)
                return fault("tag link %d listed by a node it does not point at", t);
            for (int j = 0; j < k; j++)
                if (n->tags[j] == t)
                    return fault("tag link %d listed twice", t);
        }
    }
    for (int i = 0; i < pooln; i++) {
        if (!live(i) || pooll[i]->type != CAP_PT_TAGLINK)
            continue;
        const cap_figure_node *d = static_cast<cap_tag_link *>(pooll[i]->data)->destnode;
        if (!d)
            continue;
        // Tested before d's tag list is read: a link must not keep pointing at a node that an edit
        // or undo has taken out of the current state.
        if (!c_cvalfelem(d) || d->poolidx < 0)
            return fault("tag link %d points at a node that is not current", i);
        int listed = 0;
        for (int k = 0; k < d->tagcount; k++)
            listed |= d->tags[k] == i;
        if (!listed)
            return fault("tag link %d missing from its destination's list", i);
    }
    return 0;
}

static int checklines(int order)
{
    // Covers each live line in the pool, including those held only by nodes that are not current.
    for (int i = 0; i < pooln; i++) {
        if (!live(i) || pooll[i]->type != CAP_PT_CON)
            continue;
        const cap_connection *c = static_cast<cap_connection *>(pooll[i]->data);
        if (c->sn < 1)
            return fault("line %d without segments", i);
        for (int k = 0; k < c->sn; k++) {
            if (c->seg[k].from >= c->seg[k].to)
                return fault("line %d segment %d runs %d..%d", i, k, c->seg[k].from,
                             c->seg[k].to);
            // Touching is allowed: 0..10 and 10..20 pass, 0..10 and 9..20 do not.
            if (k > 0 && c->seg[k - 1].to > c->seg[k].from)
                return fault("line %d segments %d and %d overlap", i, k - 1, k);
        }
    }
    std::map<std::pair<int, int>, int> lines;
    for (const cap_figure_node *n = figlist; n; n = n->next) {
        if (!live(n->poolidx) || pooll[n->poolidx]->type != CAP_PT_CON)
            continue;
        const cap_connection *c = static_cast<cap_connection *>(pooll[n->poolidx]->data);
        // The map entry starts at 0 and is raised after the test, so the first line at a
        // coordinate passes and a second one is reported.
        if (lines[{c->vertical, c->coord}]++)
            return fault("two current lines at %s %d", c->vertical ? "x" : "y", c->coord);
        for (int t = pooll[n->poolidx]->ref; order && live(t); t = pooll[t]->next) {
            if (pooll[t]->type != CAP_PT_BUSTAP)
                return fault("chain of line %d holds a slot of type %d", n->poolidx,
                             pooll[t]->type);
            const cap_bustap *b = static_cast<cap_bustap *>(pooll[t]->data);
            // The index is checked before it is used. Both ends of the segment count as on it.
            if (b->segidx < 0 || b->segidx >= c->sn || b->pos < c->seg[b->segidx].from ||
                b->pos > c->seg[b->segidx].to)
                return fault("bus tap %d off its segment %d", t, b->segidx);
        }
    }
    return 0;
}

int ci_checkmodel(int flags, const int *held, int nheld)
{
    // An element as read from outside skips the kind and name order and the tap chains; the other
    // checks still run.
    int order = !(flags & CAP_CHK_ASREAD);
    ci_checkmsg[0] = '\0';
    if (checkfiglist(order) != 0 || checknodes() != 0 || checklines(order) != 0)
        return -1;
    return checkpool(held, nheld);
}

} // namespace schematic
