// Attributes of parts, pins and nets, the lookups of parts and pins by
// name, and the tags of part name lists; see pack.h.
//
// Tags (list tagl, sorted by kind, name, value; tags of equal keys in the
// order read) come from the part name lists read in the current plan, and
// apply only when the tagging part has been packed in the same plan
// (planpartl: plain part names of the plan and their logical parts).
#include <stdio.h>
#include <string.h>

#include "base/memalloc.h"
#include "base/memlist.h"
#include "packager/pack.h"
#include "packager/pack_int.h"

namespace packager {

// Stores name and value attributes on parts, pins and nets, and carries them from tagging parts
// over to whatever they tag. addtag collects the tags and addplanpart the packed parts;
// applyparttags, applypintags and applynettags then look up a target's tags, find each tagger by
// its plain name and copy its attributes on. Both lists belong to one plan and last until
// cleartags empties them. The lookups by name are binary searches and need their lists in strcmp
// order.
pk_attrlist curattrl;

namespace {

part_tag **tagl;
int tagn, tagcap;

// The logical part is only referred to: cleartags frees this record and leaves lp alone.
struct plan_part {
    char plain[PK_MAXNAME + 1];
    log_part *lp;
};
plan_part **planpartl;
int planpartn, planpartcap;

// This order must stay the one addtag inserts by, since tagfirst and the loops over equal keys
// rely on it.
int tagcmp(const part_tag *t, int32_t kind, const char *name, const char *value)
{
    if (t->kind != kind)
        return t->kind < kind ? -1 : 1;
    int c = strcmp(t->name, name);
    return c ? c : strcmp(t->value, value);
}

// The first tag of the key, or where it would go.
int tagfirst(int32_t kind, const char *name, const char *value)
{
    int lo = 0, hi = tagn;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (tagcmp(tagl[mid], kind, name, value) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Null means that no part of that plain name has been packed in this plan, so its tags have no
// effect.
log_part *planpart(const char *plain)
{
    int i = pk_bsearch(planpartn, [plain](int k) { return strcmp(planpartl[k]->plain, plain); });
    return i >= 0 ? planpartl[i]->lp : nullptr;
}

// The physical pin of a tagging part named by the tag: its logical pin's,
// else the physical pin of that name; null none.
con_pin *tagpin(log_part *lp, const char *pin)
{
    if (!lp->cpart)
        return nullptr;
    int i = findlogpin(lp, pin);
    // A logical pin without a physical one (phys -1 or -2) falls through to the search by physical
    // pin name.
    if (i >= 0 && lp->pins[i].phys >= 0)
        return &lp->cpart->pins[lp->pins[i].phys];
    i = findconpin(lp->cpart, pin);
    return i >= 0 ? &lp->cpart->pins[i] : nullptr;
}

} // namespace

// Attribute lists keep the order of arrival and are not sorted, hence the linear search.
int findattr(const pk_attrlist *l, const char *name)
{
    for (int i = 0; i < l->n; i++)
        if (strcmp(l->v[i].name, name) == 0)
            return i;
    return -1;
}

int setattr(pk_attrlist *l, const char *name, const char *value)
{
    int i = findattr(l, name);
    if (i < 0) {
        // Room is made before n is raised, so a failed growth leaves the list as it was.
        if (m_growlist(&l->v, l->n, &l->cap, PK_ATTRSTEP) != 0)
            return nomem();
        i = l->n++;
        pk_cpy(l->v[i].name, name);
    }
    pk_cpy(l->v[i].value, value);
    return 0;
}

int addpartattr(con_part *cp, const char *name, const char *value)
{
    int i = findattr(&cp->attrs, name);
    if (i >= 0) {
        // An empty value never wipes out a value the part already has.
        if (!value[0])
            return 0;
        if (strcmp(cp->attrs.v[i].value, value) != 0) {
            char item[PK_MAXITEM + 1], line[LA_MAXTEXT + 4 * PK_MAXNAME + 1];
            pk_cpy(item, cp->name);
            item[PK_MAXITEM] = '\0';
            snprintf(line, sizeof line, pk_msg("MSGMULATTR"), item, name, value,
                     cp->attrs.v[i].value);
            // A conflict is only printed and does not set errflag through prterr; the new value
            // then replaces the old one below.
            pk_print(line);
        }
    }
    return setattr(&cp->attrs, name, value);
}

int addpinattr(con_part *cp, int pin, const char *name, const char *value)
{
    con_pin *p = &cp->pins[pin];
    if (setattr(&p->attrs, name, value) != 0)
        return -1;
    if (strcmp(name, "$routwidth") == 0) {
        double w;
        // A bad width is reported, yet the attribute stays stored and the call still returns 0.
        if (pk_parsemm(value, &w) != 0)
            prtpartpin(cp->name, "MSGINVRWIDTH", p->name);
        else if (w > p->routwidth)
            p->routwidth = w;
    }
    return 0;
}

// A net holds one record per netattr; a repeated one overwrites value, origin and partattr
// together, so the origin always matches the value.
int addnetattr(con_tree *t, const char *netattr, const char *value, log_part *origin,
               const char *partattr)
{
    int i = 0;
    while (i < t->nattrs && strcmp(t->attrs[i].netattr, netattr) != 0)
        i++;
    if (i == t->nattrs) {
        if (m_growlist(&t->attrs, t->nattrs, &t->capattrs, PK_ATTRSTEP) != 0)
            return nomem();
        t->nattrs++;
    }
    net_attr *a = &t->attrs[i];
    a->origin = origin;
    pk_cpy(a->netattr, netattr);
    pk_cpy(a->value, value);
    pk_cpy(a->partattr, partattr);
    return 0;
}

int findlogpart(const char *name)
{
    int i = pk_bsearch(lpartn, [name](int k) { return strcmp(lpartl[k]->name, name); });
    return i >= 0 ? i : -1;
}

int findlogpin(const log_part *lp, const char *name)
{
    int i = pk_bsearch(lp->npins, [lp, name](int k) { return strcmp(lp->pins[k].name, name); });
    return i >= 0 ? i : -1;
}

int findconpin(const con_part *cp, const char *name)
{
    int i = pk_bsearch(cp->npins, [cp, name](int k) { return strcmp(cp->pins[k].name, name); });
    return i >= 0 ? i : -1;
}

int findconpart(const char *name, int virt)
{
    // The comparison repeats the order of cpartl: a virtual entry counts as greater than any
    // non-virtual key, whatever the names.
    int i = pk_bsearch(cpartn, [name, virt](int k) {
        if (cpartl[k]->virt != (virt != 0))
            return cpartl[k]->virt ? 1 : -1;
        return strcmp(cpartl[k]->name, name);
    });
    return i >= 0 ? i : -1;
}

int cpartindex(const con_part *cp)
{
    int i = findconpart(cp->name, cp->virt);
    // The pointer check rejects a record that merely shares name and virt with the listed one.
    return i >= 0 && cpartl[i] == cp ? i : -1;
}

// ---- Tags -------------------------------------------------------------------

int addtag(int32_t kind, const char *pin, const char *name, const char *value,
           const char *tagger)
{
    part_tag *t = static_cast<part_tag *>(m_malloc(sizeof(part_tag)));
    if (!t)
        return nomem();
    t->kind = kind;
    pk_cpy(t->pin, pin);
    pk_cpy(t->name, name);
    pk_cpy(t->value, value);
    pk_cpy(t->tagger, tagger);
    int pos = tagfirst(kind, name, value);
    // Going past equal keys keeps them in reading order, so where several tags set the same
    // attribute the last one read wins.
    while (pos < tagn && tagcmp(tagl[pos], kind, name, value) == 0)
        pos++;
    if (pk_insert(&tagl, &tagn, &tagcap, PK_STEP, pos, t) != 0) {
        m_free(t);
        return nomem();
    }
    return 0;
}

int addplanpart(const char *plain, log_part *lp)
{
    int i = pk_bsearch(planpartn, [plain](int k) { return strcmp(planpartl[k]->plain, plain); });
    // The first logical part entered under a plain name stays the tagger; later ones are ignored
    // without an error.
    if (i >= 0)
        return 0;
    plan_part *p = static_cast<plan_part *>(m_malloc(sizeof(plan_part)));
    if (!p)
        return nomem();
    pk_cpy(p->plain, plain);
    p->lp = lp;
    // Turns the search result back into a position: a miss at position 2 comes back as -3, and 3 -
    // 1 is 2.
    if (pk_insert(&planpartl, &planpartn, &planpartcap, PK_STEP, -i - 1, p) != 0) {
        m_free(p);
        return nomem();
    }
    return 0;
}

// Tags of kind 1 on the part being packed: the tagging part's attributes
// and those of its tagged pin join the current attribute list.
int applyparttags(const char *plain)
{
    for (int i = tagfirst(1, plain, ""); i < tagn && tagcmp(tagl[i], 1, plain, "") == 0; i++) {
        log_part *t = planpart(tagl[i]->tagger);
        // A tagger packed later than this part is not in planpartl yet and is passed over, so the
        // packing order matters.
        if (!t || !t->cpart)
            continue;
        const pk_attrlist *a = &t->cpart->attrs;
        for (int k = 0; k < a->n; k++)
            if (strcmp(a->v[k].name, "$llname") != 0 &&
                setattr(&curattrl, a->v[k].name, a->v[k].value) != 0)
                return -1;
        // The pin's attributes come after the part's and so override those of the same name.
        con_pin *p = tagpin(t, tagl[i]->pin);
        for (int k = 0; p && k < p->attrs.n; k++)
            if (setattr(&curattrl, p->attrs.v[k].name, p->attrs.v[k].value) != 0)
                return -1;
    }
    return 0;
}

// Tags of kind 2 on the pins of the logical part just packed.
int applypintags(log_part *lp)
{
    for (int n = 0; n < lp->npins; n++) {
        const char *pin = lp->pins[n].name;
        // Without a physical pin there is nothing to hang attributes on; an index from 0 up also
        // implies that lp->cpart is set.
        if (lp->pins[n].phys < 0)
            continue;
        for (int i = tagfirst(2, lp->name, pin); i < tagn && tagcmp(tagl[i], 2, lp->name, pin) == 0;
             i++) {
            log_part *t = planpart(tagl[i]->tagger);
            con_pin *p = t ? tagpin(t, tagl[i]->pin) : nullptr;
            for (int k = 0; p && k < p->attrs.n; k++)
                if (strcmp(p->attrs.v[k].name, "$llname") != 0 &&
                    addpinattr(lp->cpart, lp->pins[n].phys, p->attrs.v[k].name,
                               p->attrs.v[k].value) != 0)
                    return -1;
        }
    }
    return 0;
}

// Needs the taggers still in planpartl, so it has to run before cleartags.
int applynettags()
{
    for (int n = 0; n < ctreen; n++) {
        con_tree *net = ctreel[n];
        // Nets with a leading '@' carry generated names, which are not matched against tags.
        if (net->name[0] == '@')
            continue;
        for (int i = tagfirst(3, net->name, ""); i < tagn && tagcmp(tagl[i], 3, net->name, "") == 0;
             i++) {
            log_part *t = planpart(tagl[i]->tagger);
            if (!t || !t->cpart)
                continue;
            const pk_attrlist *a = &t->cpart->attrs;
            // The part attribute keeps its name as net attribute, and the tagger is recorded as
            // its origin.
            for (int k = 0; k < a->n; k++)
                if (strcmp(a->v[k].name, "$llname") != 0 &&
                    addnetattr(net, a->v[k].name, a->v[k].value, t, a->v[k].name) != 0)
                    return -1;
        }
    }
    return 0;
}

void cleartags()
{
    for (int i = 0; i < tagn; i++)
        m_free(tagl[i]);
    m_free(tagl);
    // Pointer, count and capacity are reset together so that the next addtag starts a fresh list.
    tagl = nullptr;
    tagn = tagcap = 0;
    for (int i = 0; i < planpartn; i++)
        m_free(planpartl[i]);
    m_free(planpartl);
    planpartl = nullptr;
    planpartn = planpartcap = 0;
}

} // namespace packager
