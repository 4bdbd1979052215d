// Part name lists; see cappname.h.
#include "schematic/cappname.h"

#include <string.h>

#include "base/ddbclass.h"
#include "base/errkeep.h"
#include "base/fileacc.h"
#include "base/memalloc.h"
#include "schematic/capattr.h"
#include "schematic/caprec.h"

namespace schematic {

// Moves attribute values, pin values and tag assignments between the modifier chains of placed
// symbols and the part lists of a design file, and settles part names after a merge. Storing walks
// the figure list and writes one complete element per part. Loading finds each part's list by name
// and hands every record to a reader, which builds a pool record and links it through headmod at
// the shared reading place rdlink. The merge step first registers or marks the new parts, then
// gives the marked ones new names. Failures answer -1 with the reason in d_errstat.
static int fail(int status)
{
    d_errstat = status;
    return -1;
}

// Closes an element whose reading is given up; f_end runs inside d_keeperr so that the status of
// the first failure is the one the caller sees.
static int endread(ddb_handle fh, int r)
{
    d_keeperr([&] { f_end(fh); });
    return r;
}

// Null stands for a bad slot, an empty one and a wrong type alike, so lookups can be chained
// without testing the slot first, as partof does with the result of c_getrefmac.
static void *dataof(int slot, int type)
{
    return ci_validslot(slot) && pooll[slot]->data && pooll[slot]->type == type
               ? pooll[slot]->data : nullptr;
}

// The named placement of a node when it places a symbol, else null.
static cap_nref *partof(const cap_figure_node *n)
{
    cap_nref *r = static_cast<cap_nref *>(dataof(n->poolidx, CAP_PT_NREF));
    if (!r)
        return nullptr;
    const cap_macro *m = static_cast<cap_macro *>(dataof(c_getrefmac(n->poolidx), CAP_PT_MACRO));
    return m && m->elclass == DDB_CL_SYMBOL ? r : nullptr;
}

// Binary search by node address: old->nodes must be in ascending address order. An empty record (n
// 0) gives hi -1 and the answer 0.
static int inold(const cap_flsnap *old, const cap_figure_node *n)
{
    int lo = 0, hi = old->n - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (old->nodes[mid] == n)
            return 1;
        if (old->nodes[mid] < n)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}

int c_getpartplan(ddb_handle fh, const char *partname, char *planbuf)
{
    planbuf[0] = 0;
    // Not found is a normal answer here, as it means the part name is free.
    if (f_search(fh, DDB_CL_PARTNAMES, partname) != 0)
        return d_errstat == DDB_ENOTFOUND ? 0 : -1;
    int code;
    if (f_loadint(fh, &code) != 0)
        return endread(fh, -1);
    if (code != 1)
        return endread(fh, fail(DDB_EDAMAGED));
    if (f_loadstr(fh, planbuf, CAP_MAXNAME) != 0) {
        planbuf[0] = 0;
        return endread(fh, -1);
    }
    // The records after the plan name stay unread; f_end closes the element.
    return f_end(fh) != 0 ? -1 : 1;
}

// Writes just the plan record and the end record, which is enough to claim the name: from then on
// c_getpartplan answers the current plan for it.
int ci_alcpartname(ddb_handle fh, const char *partname)
{
    if (f_storestart(fh, DDB_CL_PARTNAMES, partname, 1) != 0 || f_storeint(fh, 1) != 0 ||
        f_storestr(fh, planname, CAP_MAXNAME) != 0 || f_storeint(fh, 0) != 0)
        return -1;
    return f_end(fh);
}

int writepattr(ddb_handle fh, int slot)
{
    // The chain starts at the placement's ref and runs over next; the symbol's macro is its last
    // link and ends the walk.
    for (int i = pooll[slot]->ref; ci_validslot(i) && pooll[i]->type != CAP_PT_MACRO;
         i = pooll[i]->next) {
        const cap_pool_entry *e = pooll[i];
        if (!e->data)
            continue;
        if (e->type == CAP_PT_ATTRVAL) {
            const char *value = static_cast<char *>(e->data);
            // What the value refers to decides the record: a definition makes it a part attribute,
            // a named placement a pin attribute. Value "5" on pin "A" is written as 3, "A", "$",
            // "5".
            if (const char *def = static_cast<char *>(dataof(e->ref, CAP_PT_ATTRDEF))) {
                if (f_storeint(fh, 2) != 0 || f_storestr(fh, def, CAP_MAXNAME) != 0 ||
                    f_storestr(fh, value, CAP_MAXNAME) != 0)
                    return -1;
            } else if (const cap_nref *pin = static_cast<cap_nref *>(dataof(e->ref, CAP_PT_NREF))) {
                if (f_storeint(fh, 3) != 0 || f_storestr(fh, pin->name, CAP_MAXNAME) != 0 ||
                    f_storestr(fh, "$", CAP_MAXNAME) != 0 ||
                    f_storestr(fh, value, CAP_MAXNAME) != 0)
                    return -1;
            }
        } else if (e->type == CAP_PT_TAGLINK) {
            const cap_tag_link *t = static_cast<cap_tag_link *>(e->data);
            const cap_nref *pin = static_cast<cap_nref *>(dataof(e->ref, CAP_PT_NREF));
            // names holds the destination and, behind its NUL, the pin name, so storing names as a
            // string writes the destination alone.
            if (pin && (f_storeint(fh, 4) != 0 || f_storeint(fh, t->mode) != 0 ||
                        f_storestr(fh, pin->name, CAP_MAXNAME) != 0 ||
                        f_storestr(fh, t->names, CAP_MAXNAME) != 0 ||
                        f_storestr(fh, t->pinname, CAP_MAXNAME) != 0))
                return -1;
        }
    }
    return 0;
}

int ci_writeplst(ddb_handle fh, int grouponly, const char *plan)
{
    for (cap_figure_node *n = figlist; n; n = n->next) {
        const cap_nref *r = partof(n);
        // Any number of parts may be called "#", so a list under that name could not belong to one
        // of them.
        if (!r || strcmp(r->name, "#") == 0 || (grouponly && !(n->flags & CAP_FL_GROUP)))
            continue;
        if (f_storestart(fh, DDB_CL_PARTNAMES, r->name, 1) != 0 || f_storeint(fh, 1) != 0 ||
            f_storestr(fh, plan, CAP_MAXNAME) != 0 || writepattr(fh, n->poolidx) != 0 ||
            f_storeint(fh, 0) != 0 || f_end(fh) != 0)
            return -1;
    }
    return 0;
}

// Where the next record read for a placement goes: the records of one
// list go in front of its chain in the order they are read, so that the
// next store writes them in the same order.
static int *rdlink;

// Puts the new modifier at the reading place of the placement's chain; its
// hold passes to the link before it, that link's old target's to its next.
static void headmod(int slot, int mod)
{
    // Null means that no list is under way; the record then goes to the head of the chain.
    if (!rdlink)
        rdlink = &pooll[slot]->ref;
    // With a chain M, macro and the records A and B read in turn, the chain becomes A, M, macro
    // and then A, B, M, macro.
    pooll[mod]->next = *rdlink;
    *rdlink = mod;
    // This address lies inside the new pool entry and is good only as long as that entry lives,
    // which is why ci_readplst clears rdlink after each part.
    rdlink = &pooll[mod]->next;
}

int readvapart(ddb_handle fh, int slot)
{
    char name[CAP_MAXNAME + 1], value[CAP_MAXNAME + 1];
    if (f_loadstr(fh, name, CAP_MAXNAME) != 0 || f_loadstr(fh, value, CAP_MAXNAME) != 0)
        return -1;
    int def = fcattrdef(name);
    int v = def < 0 ? -1 : ci_newattrval(def, value);
    if (v < 0)
        return fail(DDB_ENOMEM);
    headmod(slot, v);
    return 0;
}

int readvapin(ddb_handle fh, int slot)
{
    char pin[CAP_MAXNAME + 1], marker[CAP_MAXNAME + 1], value[CAP_MAXNAME + 1];
    if (f_loadstr(fh, pin, CAP_MAXNAME) != 0 || f_loadstr(fh, marker, CAP_MAXNAME) != 0 ||
        f_loadstr(fh, value, CAP_MAXNAME) != 0)
        return -1;
    // All three strings have been read by now, so a record dropped for a foreign marker or an
    // unknown pin leaves the file at the next record code.
    int p = strcmp(marker, "$") == 0 ? c_findpinref(slot, pin) : -1;
    if (p < 0)
        return 0;
    int v = ci_newattrval(p, value);
    if (v < 0)
        return fail(DDB_ENOMEM);
    headmod(slot, v);
    return 0;
}

int readtagra(ddb_handle fh, cap_figure_node *node)
{
    int mode;
    char pin[CAP_MAXNAME + 1], dest[CAP_MAXNAME + 1], destpin[CAP_MAXNAME + 1];
    if (f_loadint(fh, &mode) != 0 || f_loadstr(fh, pin, CAP_MAXNAME) != 0 ||
        f_loadstr(fh, dest, CAP_MAXNAME) != 0 || f_loadstr(fh, destpin, CAP_MAXNAME) != 0)
        return -1;
    if (mode < CAP_TAG_SYMBOL || mode > CAP_TAG_NET)
        return 0;
    int slot = node->poolidx;
    int p = c_findpinref(slot, pin);
    const cap_nref *pr = static_cast<cap_nref *>(dataof(p, CAP_PT_NREF));
    // The pin must have the tag type the record was written for: a net tag record (mode 3) on a
    // pin of type 2 is dropped.
    if (!pr || pr->tagptyp != mode)
        return 0;
    int t = ci_newtaglink(mode, dest, destpin, node);
    if (t < 0)
        return fail(DDB_ENOMEM);
    // ci_newtaglink makes the link without a ref, so the pin is entered here and the hold that
    // goes with it is taken by hand.
    pooll[t]->ref = p;
    ci_poolref(p);
    headmod(slot, t);
    return 0;
}

// Reads the records of one list into the node's placement.
static int readplist(ddb_handle fh, cap_figure_node *n)
{
    rdlink = &pooll[n->poolidx]->ref;
    for (;;) {
        int code;
        if (f_loadint(fh, &code) != 0)
            return -1;
        int r = 0;
        switch (code) {
        case 0:
            return 0;
        // The plan name is read only to get past it; the list was found by the part's name.
        case 1: {
            char plan[CAP_MAXNAME + 1];
            r = f_loadstr(fh, plan, CAP_MAXNAME);
            break;
        }
        case 2:
            r = readvapart(fh, n->poolidx);
            break;
        case 3:
            r = readvapin(fh, n->poolidx);
            break;
        case 4:
            r = readtagra(fh, n);
            break;
        default:
            // The fields of an unknown code have no known length, so reading cannot go on behind
            // it.
            return fail(DDB_EDAMAGED);
        }
        if (r != 0)
            return -1;
    }
}

int ci_readplst(ddb_handle fh, const cap_flsnap *old)
{
    for (cap_figure_node *n = figlist; n; n = n->next) {
        const cap_nref *r = partof(n);
        if (!r || strcmp(r->name, "#") == 0 || (old && inold(old, n)))
            continue;
        if (f_search(fh, DDB_CL_PARTNAMES, r->name) != 0) {
            if (d_errstat == DDB_ENOTFOUND)
                continue;
            return -1;
        }
        int rr = readplist(fh, n);
        // Cleared before the result is looked at, so that a failed read does not leave it pointing
        // into this part's chain either.
        rdlink = nullptr;
        if (rr != 0)
            return endread(fh, -1);
        if (f_end(fh) != 0)
            return -1;
    }
    return 0;
}

// A new named placement like the node's, named `name`, in the node's
// place: the old node goes, the new one takes its flags and its chain.
static int renamepart(cap_figure_node *n, const char *name)
{
    const cap_nref *o = static_cast<cap_nref *>(pooll[n->poolidx]->data);
    // Made without a macro, because the chain taken over below ends in the old placement's macro
    // and brings it along.
    int s = ci_newnref(-1, name, o->x, o->y, o->angle, o->selector, o->childsel, o->tagptyp,
                       o->mirror & ~CAP_RENAME);
    if (s < 0)
        return fail(DDB_ENOMEM);
    int ref = pooll[n->poolidx]->ref;
    cap_figure_node *nn = c_creafiglist(c_flinsptr(s), s);
    if (!nn) {
        ci_poolrel(s);
        return fail(DDB_ENOMEM);
    }
    // The new placement takes its own hold of the chain while the old node still has one; without
    // it c_delfiglist could release the chain that both share.
    pooll[s]->ref = ref;
    if (ci_validslot(ref))
        ci_poolref(ref);
    nn->flags = n->flags;
    // Tag links point back to their node, so those of the old node must be moved to the new one
    // before it is deleted.
    for (int i = ref; ci_validslot(i) && pooll[i]->type != CAP_PT_MACRO; i = pooll[i]->next)
        if (cap_tag_link *t = static_cast<cap_tag_link *>(dataof(i, CAP_PT_TAGLINK)))
            if (t->owner == n)
                t->owner = nn;
    c_delfiglist(n);
    return 0;
}

int assrefnames(ddb_handle fh, const cap_flsnap *old)
{
    char plan[CAP_MAXNAME + 1];
    for (cap_figure_node *n = figlist; n; n = n->next) {
        cap_nref *r = partof(n);
        if (!r || inold(old, n) || (r->mirror & CAP_RENAME) || strcmp(r->name, "#") == 0)
            continue;
        int e = c_getpartplan(fh, r->name, plan);
        if (e < 0)
            return -1;
        // A free name is registered at once, so a second merged part of the same name finds it
        // held by this plan and keeps it too.
        if (e == 0 && ci_alcpartname(fh, r->name) != 0)
            return -1;
        // With plan "A" loaded, a merged part whose list names plan "B" is marked for renaming;
        // one whose list names "A" keeps its name.
        if (e == 1 && strcmp(plan, planname) != 0)
            r->mirror |= CAP_RENAME;
    }
    // The renamed nodes are collected first: renaming moves them in the
    // figure list.
    cap_figure_node **ren = nullptr;
    int nren = 0, capren = 0;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        cap_nref *r = static_cast<cap_nref *>(dataof(n->poolidx, CAP_PT_NREF));
        if (!r || !(r->mirror & CAP_RENAME))
            continue;
        // The mark is taken off every named placement that has it, old nodes included, but only
        // merged symbol placements are collected.
        r->mirror &= static_cast<unsigned char>(~CAP_RENAME);
        if (inold(old, n) || !partof(n))
            continue;
        if (nren == capren) {
            capren = capren ? 2 * capren : 16;
            void *p = m_realloc(ren, sizeof(*ren) * capren);
            if (!p) {
                m_free(ren);
                return fail(DDB_ENOMEM);
            }
            ren = static_cast<cap_figure_node **>(p);
        }
        ren[nren++] = n;
    }
    int rc = 0;
    for (int i = 0; i < nren && rc == 0; i++) {
        char pat[CAP_MAXNAME + 1], name[CAP_MAXNAME + 1];
        int mac = c_getrefmac(ren[i]->poolidx);
        if (c_findnamepat(mac, pat) != 0)
            strcpy(pat, CAP_PNDEFPAT);
        if (f_newkey(fh, DDB_CL_PARTNAMES, pat, name) != 0) {
            // No name left, or a pattern without a run of "?".
            if (d_errstat != DDB_ENOTFOUND && d_errstat != DDB_EINVAL) {
                rc = -1;
                break;
            }
            strcpy(name, "#");
        } else if (ci_alcpartname(fh, name) != 0) {
            rc = -1;
            break;
        }
        // The new name is already registered at this point, so the next f_newkey in the loop
        // counts it as used. A part that became "#" has no list to register.
        rc = renamepart(ren[i], name);
    }
    m_free(ren);
    return rc;
}

} // namespace schematic
