// Model check; see laycheck.h.
#include "layout/laycheck.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "base/memalloc.h"
#include "layout/laydrc.h"
#include "layout/laykern.h"
#include "layout/laynet.h"

// Recounts the owners of each pool slot and walks the figure list, node ages, level slots and
// netlist tables, comparing them with what the model stores. li_checkmodel runs the structural
// checks first and the pool counts last, stopping at the first failure. Each check reports through
// fault, which fills this shared buffer and returns -1, so the text describes the fault that ended
// the run. The model itself is only read; the recount uses a temporary array with one counter per
// pool slot.
char li_checkmsg[200];

// Returns -1 in every case, so a check can report and fail in one return statement. Text beyond
// 199 characters is cut off.
static int fault(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(li_checkmsg, sizeof li_checkmsg, fmt, ap);
    va_end(ap);
    return -1;
}

// A slot whose data is null counts as not live, even when its index is in range.
static int live(int idx)
{
    return idx >= 0 && idx < pooln && pooll[idx]->data;
}

// One owner of idx (-1: no link); a link to a slot that is not live is a
// fault.
static int own(int *owners, int idx, const char *what, int from)
{
    if (idx < 0)
        return 0;
    if (!live(idx))
        return fault("%s of %d links slot %d, which is not live", what, from, idx);
    owners[idx]++;
    return 0;
}

// Owners outside the pool count only a chain's head; the slots behind it are counted through next.
// For a net with three attribute values, the net counts the first, and the first and second values
// count the other two.
static int ownchains(int *owners)
{
    for (int i = 0; i < pooln; i++) {
        if (!live(i))
            continue;
        if (own(owners, pooll[i]->sub, "sub", i) != 0 ||
            own(owners, pooll[i]->next, "next", i) != 0)
            return -1;
    }
    for (int i = 0; i < ctreen; i++)
        if (own(owners, ctreel[i]->attr, "net attributes", i) != 0 ||
            own(owners, ctreel[i]->airline, "net airlines", i) != 0)
            return -1;
    for (int i = 0; i < cpartn; i++) {
        const lay_con_part *p = cpartl[i];
        if (own(owners, p->macro, "part macro", i) != 0 ||
            own(owners, p->attr, "part attributes", i) != 0)
            return -1;
        for (int j = 0; j < p->pinn; j++)
            if (own(owners, p->pins[j]->pinref, "pin reference", i) != 0 ||
                own(owners, p->pins[j]->attr, "pin attributes", i) != 0)
                return -1;
    }
    for (int l = 0; l < LAY_NPOWLAY; l++)
        if (own(owners, powsppidx[l], "split plane tree", l) != 0)
            return -1;
    return own(owners, lr_chkerrlist, "rule check marks", 0);
}

static int checkcounts(const int *held, int nheld)
{
    // Room for at least one counter, since an allocation of zero bytes may return null and would
    // look like exhausted memory.
    int *owners = static_cast<int *>(m_malloc(sizeof(int) * (pooln ? pooln : 1)));
    if (!owners)
        return fault("out of memory");
    memset(owners, 0, sizeof(int) * (pooln ? pooln : 1));
    int r = 0;
    // This follows the history, not the figure list, because a node that is not valid at the
    // current age still owns its item.
    for (const lay_figure_node *n = figlold; r == 0 && n; n = n->hnext)
        r = own(owners, n->poolidx, "history node", 0);
    if (r == 0)
        r = ownchains(owners);
    for (int k = 0; r == 0 && k < nheld; k++)
        r = own(owners, held[k], "caller", k);
    // Counts can be compared only once every owner is in. A difference either way is a fault:
    // count 2 with one owner fails just as count 1 with two does.
    for (int i = 0; r == 0 && i < pooln; i++)
        if (live(i) && pooll[i]->refs != owners[i])
            r = fault("slot %d of type %d has count %d but %d owners", i, pooll[i]->type,
                      pooll[i]->refs, owners[i]);
    m_free(owners);
    return r;
}

// Reads the item's data, so idx must be a live slot; checkfiglist tests that before it calls rank.
static int isoutline(int idx)
{
    return pooll[idx]->type == LAY_PT_POLY &&
           static_cast<lay_poly_rec *>(pooll[idx]->data)->ptype == LAY_POLY_OUTLINE;
}

// Kind rank of the figure-list order: 0 outline, 1 internal reference,
// 2 named reference, 3 the rest.
static int rank(int idx)
{
    if (isoutline(idx))
        return 0;
    if (pooll[idx]->type == LAY_PT_INTREF)
        return 1;
    return pooll[idx]->type == LAY_PT_NREF ? 2 : 3;
}

// Moves two cursors in step: n through the figure list and h through the history, skipping nodes
// not valid now. With history A, B, C and B deleted, the list must be exactly A, C.
static int checkfiglist(int order)
{
    const lay_figure_node *h = figlold, *prev = nullptr;
    int lastrank = 0;
    const char *lastname = nullptr;
    for (const lay_figure_node *n = figlist; n; prev = n, n = n->next) {
        while (h && !l_cvalfelem(h))
            h = h->hnext;
        // Also catches a surplus list node, as h is then null.
        if (n != h)
            return fault("figure list and history valid now differ");
        h = h->hnext;
        if (n->prev != prev)
            return fault("figure list back link broken");
        if (!live(n->poolidx))
            return fault("figure node without a live item");
        if (!order)
            continue;
        int rk = rank(n->poolidx);
        // Ranks may repeat or rise but not fall: 0, 2, 2, 3 passes, while 3 followed by 2 is a
        // fault.
        if (rk < lastrank)
            return fault("item of pool type %d out of the kind order", pooll[n->poolidx]->type);
        if (rk == 2) {
            const char *name = static_cast<lay_named_ref *>(pooll[n->poolidx]->data)->name;
            // Equal names may follow each other here, unlike in the netlist tables.
            if (lastname && strcmp(lastname, name) > 0)
                return fault("named reference %s after %s", name, lastname);
            lastname = name;
        }
        lastrank = rk;
    }
    // Invalid nodes may trail the last list node; a valid one left after them means the list ended
    // too early.
    while (h && !l_cvalfelem(h))
        h = h->hnext;
    if (h)
        return fault("history node valid now is missing from the figure list");
    // prev is now the last node visited, or null for an empty list, where figlend must be null
    // too.
    if (figlend != prev)
        return fault("figure list end pointer wrong");
    return 0;
}

static int checknodes(void)
{
    if (fsaveage < 0 || fsaveage > LAY_MAXAGE || flastage < 0 || flastage > LAY_MAXAGE)
        return fault("current age %d or last age %d out of range", fsaveage, flastage);
    // Ages are checked for the whole history, level slots below only for nodes in the figure list.
    for (const lay_figure_node *n = figlold; n; n = n->hnext)
        if (n->insage < 0 || n->insage > LAY_MAXAGE || n->delage < 0 || n->delage > LAY_NEVER)
            return fault("node ages %d, %d out of range", n->insage, n->delage);
    for (const lay_figure_node *n = figlist; n; n = n->next) {
        if (n->levcnt == LAY_NOTSET) {
            if (n->levels)
                return fault("levels not set up but an array");
            continue;
        }
        // A single level must sit in the node's own inlevel; more than one needs an array.
        if (n->levcnt < 0 || (n->levcnt == 1 && n->levels != &n->inlevel) ||
            (n->levcnt > 1 && !n->levels))
            return fault("level slots %d inconsistent", n->levcnt);
        for (int i = 0; i < n->levcnt; i++) {
            // Apart from the two special values, a level must index the table: with levin 5, only
            // 0 to 4 pass.
            int v = n->levels[i];
            if (v != LAY_NOTSET && v != -1 && (v < 0 || v >= levin))
                return fault("level %d outside the table of %d", v, levin);
        }
    }
    return 0;
}

static int checknet(int order)
{
    // Comparing with >= makes a duplicate name a fault as well, here and for parts and pins.
    for (int i = 1; order && i < ctreen; i++)
        if (strcmp(ctreel[i - 1]->name, ctreel[i]->name) >= 0)
            return fault("nets %s and %s out of order", ctreel[i - 1]->name, ctreel[i]->name);
    for (int i = 0; i < cpartn; i++) {
        const lay_con_part *p = cpartl[i];
        if (order && i > 0 && strcmp(cpartl[i - 1]->name, p->name) >= 0)
            return fault("parts %s and %s out of order", cpartl[i - 1]->name, p->name);
        for (int j = 1; order && j < p->pinn; j++)
            if (strcmp(p->pins[j - 1]->name, p->pins[j]->name) >= 0)
                return fault("pins of part %s out of order", p->name);
    }
    if (ctreen > 0 && !ctrnumil)
        return fault("no tree-number index");
    for (int i = 0; i < ctreen; i++) {
        // Each entry is range-checked before it indexes ctreel, and the previous entry passed the
        // same test one turn earlier. Equal tree numbers are accepted.
        int t = ctrnumil[i];
        if (t < 0 || t >= ctreen)
            return fault("tree-number index entry %d out of range", t);
        if (i > 0 && ctreel[ctrnumil[i - 1]]->treenum > ctreel[t]->treenum)
            return fault("tree-number index out of order");
    }
    return 0;
}

int li_checkmodel(int flags, const int *held, int nheld)
{
    // LI_CHK_ASREAD turns off only the kind and name orders; links, ages, levels, the tree-number
    // index and counts are still checked.
    int order = !(flags & LI_CHK_ASREAD);
    li_checkmsg[0] = '\0';
    if (checkfiglist(order) != 0 || checknodes() != 0 || checknet(order) != 0)
        return -1;
    return checkcounts(held, nheld);
}
