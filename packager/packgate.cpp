// Physical parts and gates: which physical part each logical part goes to,
// the physical pins of new parts, the gate chosen through the pin
// translation, the swap data, the remaining pins by name, the restoring of
// the previous run's pin and gate swaps, and the previous package; see
// pack.h.
//
// Physical pins of a package come from the layout part element (class 101,
// read by the layout model's part pin reader, layphys.h) or else from the
// physical pin info element (class 902: {1, pin name}, 0), in the design
// file first, then in the library file. They are
// sorted by name once read, so that every lookup is a binary search.
#include <limits.h>

#include <initializer_list>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "layout/layphys.h"
#include "packager/pack.h"
#include "packager/pack_int.h"

namespace packager {

namespace {

// Adds a pin name to a part being read, in name order (equal names in the
// order read).
int addpin(con_part *cp, int *cap, const char *name)
{
    // The comparison never reports a match: an equal name counts as smaller, so the search ends
    // behind the last equal one and returns -pos - 1. With pins A, B, B, C a further B gives -4,
    // hence position 3, just before C.
    int pos = pk_bsearch(cp->npins, [cp, name](int k) {
        int c = strcmp(cp->pins[k].name, name);
        return c ? c : -1;
    });
    pos = -pos - 1;
    if (m_growlist(&cp->pins, cp->npins, cap, PK_STEP) != 0) {
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    // Inserting shifts the index of every later pin. Indices into pins, such as phys of a logical
    // pin, may therefore be stored only once all the pins of the part are loaded.
    memmove(cp->pins + pos + 1, cp->pins + pos, sizeof(con_pin) * static_cast<size_t>(cp->npins - pos));
    con_pin *p = &cp->pins[pos];
    memset(p, 0, sizeof *p);
    p->treenum = -1;
    for (int k = 0; k < 5; k++)
        p->swap[k] = -1;
    // A new pin has no allocation code but counts as used. Only logpinxlat clears used, for pins
    // named in a translation, so a part without translated gates does not look as if it had a free
    // one.
    p->alloc = -1;
    p->used = 1;
    pk_cpy(p->name, name);
    cp->npins++;
    return 0;
}

// The pins of a layout part element, one call per pin (layphys.h).
struct pinload {
    con_part *cp;
    int *cap;
};

int laypin(void *ctx, const char *name, double, double)
{
    pinload *l = static_cast<pinload *>(ctx);
    return addpin(l->cp, l->cap, name);
}

// The pins of a physical pin info element being loaded.
int pininfopins(ddb_handle h, con_part *cp, int *cap)
{
    // Code 0 ends the list and code 1 brings one pin name; any other code is treated as damage,
    // not skipped.
    for (;;) {
        int code;
        char s[PK_MAXNAME + 1];
        if (f_loadint(h, &code) != 0)
            return -1;
        if (code == 0)
            return 0;
        if (code != 1)
            return D_DAMAGED();
        if (f_loadstr(h, s, PK_MAXNAME) != 0 || addpin(cp, cap, s) != 0)
            return -1;
    }
}

// Finds the pin info element name in the design file, then in the library
// file: the handle it is loading from, -1 not found (128), -2 another
// failure.
ddb_handle findpininfo(const char *name)
{
    for (ddb_handle h : {workfile, libfile}) {
        if (h < 0)
            continue;
        if (f_search(h, PK_CLPHYSPINS, name) == 0)
            return h;
        // Only "not found" lets the search go on to the library file. Another failure in the
        // design file ends it at once, so that it is not hidden by a hit in the library.
        if (d_errstat != DDB_ENOTFOUND)
            return -2;
    }
    return -1;
}

// Tries the layout part element in both files before the pin info element. A package that is empty
// or found nowhere is reported but is no failure: the part then exists without pins, and
// chkfreegate never offers it for sharing.
int rdplibcpins(con_part *cp)
{
    int cap = 0;
    if (cp->package[0]) {
        pinload l = {cp, &cap};
        for (ddb_handle h : {workfile, libfile}) {
            // A negative result is a failure, 0 sends the search on to the next file, and a
            // positive one means that the pins are now in cp. A file that is not open counts as 0.
            int r = h < 0 ? 0 : l_partpins(h, cp->package, LAY_PINSALL, laypin, &l);
            if (r < 0)
                return dberr();
            if (r > 0)
                return 0;
        }
    }
    ddb_handle h = cp->package[0] ? findpininfo(cp->package) : -1;
    if (h == -2)
        return dberr();
    if (h == -1) {
        prtitem("MSGNOLIBPART", cp->package);
        return 0;
    }
    int r = pininfopins(h, cp, &cap);
    // The status of the load is kept across f_end, so that dberr reports the failure of the load
    // and not the outcome of ending the element.
    int st = d_errstat;
    f_end(h);
    if (r != 0) {
        d_errstat = st;
        return dberr();
    }
    return 0;
}

// Five values of -1 mean that the pin has no swap data yet. logpinswap uses this to accept the
// first data for a pin, pingateswap to leave such pins alone.
int hasswap(const con_pin *p)
{
    for (int k = 0; k < 5; k++)
        if (p->swap[k] != -1)
            return 1;
    return 0;
}

// Takes a part named by request or by the previous run: its index, -2 when
// it is not usable for this entry.
int takerequested(const char *name, int32_t partequ, int32_t alloc, const char *package)
{
    // Only real parts are looked up here, not virtual ones. An existing part must have the same
    // partequ and a free gate for alloc; otherwise -2 leaves the decision to the caller, while -1
    // means that a new part could not be made.
    int i = findconpart(name, 0);
    if (i >= 0)
        return cpartl[i]->partequ == partequ && chkfreegate(cpartl[i], alloc) ? i : -2;
    con_part *cp = newconpart(name, package, partequ, 0, 0);
    if (!cp)
        return -1;
    // The mark keeps findfreegate from putting other logical parts into a part that was created
    // under a given name.
    cp->requested = 1;
    return cpartindex(cp);
}

// Exchanges the physical pins of the logical pins whose pins lie in a's
// gate (gate swap) or group (group swap) with their partners at the same
// position in b's gate or group; on a copy of the assignment.
int swapgroup(log_part *lp, const con_pin *a, const con_pin *b, int gateswap)
{
    // Example of a gate swap: A and B sit on pins 1 and 2 of the first gate, C and D on pins 3 and
    // 4 of the second, with equal positions for 1 and 3 and for 2 and 4. Afterwards A has 3, B has
    // 4, C has 1 and D has 2. C and D are not handled a second time, because their old pins lie
    // outside a's gate.
    con_part *cp = lp->cpart;
    int32_t *copy = static_cast<int32_t *>(m_malloc(sizeof(int32_t) * static_cast<size_t>(lp->npins + 1)));
    if (!copy)
        return nomem();
    // Partners are looked up in the unchanged assignment while the exchanges go into the copy.
    // Writing directly to phys would let a later step find a pin that has already moved, and a
    // failure halfway would leave a mixed assignment.
    for (int i = 0; i < lp->npins; i++)
        copy[i] = lp->pins[i].phys;
    int exchanged = 0;
    for (int i = 0; i < lp->npins; i++) {
        int32_t pi = lp->pins[i].phys;
        if (pi < 0)
            continue;
        const con_pin *p = &cp->pins[pi];
        if (p->swap[SW_GATEEQ] != a->swap[SW_GATEEQ] || p->swap[SW_GROUP] != a->swap[SW_GROUP] ||
            (gateswap ? p->swap[SW_GATE] != a->swap[SW_GATE] : 0))
            continue;
        // A gate swap looks for the partner in b's gate; a group swap stays within the gate of the
        // pin itself and changes only the group.
        int32_t pgate = gateswap ? b->swap[SW_GATE] : p->swap[SW_GATE];
        int partner = -1;
        for (int j = 0; j < lp->npins && partner < 0; j++) {
            int32_t qj = lp->pins[j].phys;
            if (qj < 0 || j == i)
                continue;
            const con_pin *q = &cp->pins[qj];
            if (q->swap[SW_GATE] == pgate && q->swap[SW_GROUP] == b->swap[SW_GROUP] &&
                q->swap[SW_GATEEQ] == b->swap[SW_GATEEQ] && q->swap[SW_POS] == p->swap[SW_POS])
                partner = j;
        }
        // Once one pair has been exchanged, a pin without a partner makes the whole swap fail. The
        // copy is dropped, so lp keeps the assignment it had.
        if (partner < 0) {
            if (!exchanged)
                continue;
            prtpartpin(lp->name, "MSGGPARSWAP", lp->pins[i].name);
            m_free(copy);
            return -1;
        }
        copy[i] = lp->pins[partner].phys;
        copy[partner] = pi;
        exchanged = 1;
    }
    for (int i = 0; i < lp->npins; i++)
        lp->pins[i].phys = copy[i];
    m_free(copy);
    return 0;
}

} // namespace

// A gate is free for alloc if a pin with that code is unused, or if no pin has the code yet, as on
// a part just created. If all pins with the code are used, the part is full for this entry: with
// two gates translated and one taken the result is 1, with both taken it is 0.
int chkfreegate(const con_part *cp, int32_t alloc)
{
    if (cp->npins == 0)
        return 0;
    int any = 0;
    for (int i = 0; i < cp->npins; i++) {
        if (cp->pins[i].alloc != alloc)
            continue;
        if (!cp->pins[i].used)
            return 1;
        any = 1;
    }
    return !any;
}

con_part *newconpart(const char *name, const char *package, int32_t partequ, int virt,
                     int purelog)
{
    // The list holds the real parts first and the virtual ones after them, each by name. A real
    // and a virtual part may thus share a name, but two of the same kind may not: the second is
    // reported and refused.
    int i = pk_bsearch(cpartn, [name, virt](int k) {
        if (cpartl[k]->virt != (virt != 0))
            return cpartl[k]->virt ? 1 : -1;
        return strcmp(cpartl[k]->name, name);
    });
    if (i >= 0) {
        prtitem("MSGMULPART", name);
        return nullptr;
    }
    con_part *cp = static_cast<con_part *>(m_malloc(sizeof(con_part)));
    if (!cp) {
        nomem();
        return nullptr;
    }
    memset(cp, 0, sizeof *cp);
    pk_cpy(cp->name, name);
    pk_cpy(cp->package, package);
    cp->partequ = partequ;
    cp->virt = virt != 0;
    cp->purelog = purelog != 0;
    // The search result -i - 1 is the place that keeps the order. Inserting moves later parts up,
    // so an index into cpartl holds only until the next new part; logical parts keep the pointer
    // instead.
    if (pk_insert(&cpartl, &cpartn, &cpartcap, PK_STEP, -i - 1, cp) != 0) {
        m_free(cp);
        nomem();
        return nullptr;
    }
    // From here on the list owns the part, so it is not freed when its pins cannot be read.
    // Virtual parts have no package and get no physical pins here.
    if (!virt && rdplibcpins(cp) != 0)
        return nullptr;
    return cp;
}

con_part *creavirtcpart(const char *name, int purelog)
{
    // Every virtual part takes a partequ of its own from the counter. Stopping at INT32_MAX keeps
    // the increment from overflowing.
    if (nextpartequc == INT32_MAX) {
        nomem();
        return nullptr;
    }
    return newconpart(name, "", nextpartequc++, 1, purelog);
}

int findreqgate(const char *name, int32_t partequ, int32_t alloc, const char *package)
{
    return takerequested(name, partequ, alloc, package);
}

int findoldgate(const char *lname, int32_t partequ, int32_t alloc, const char *package)
{
    // Without a record of the previous run the answer is -2, the same as for an old part that no
    // longer fits, so choosecpart handles both by looking for a free gate.
    old_part_ass *o = findoldass(lname);
    if (!o || !o->pname[0])
        return -2;
    return takerequested(o->pname, partequ, alloc, package);
}

int findfreegate(const char *lname, int32_t partequ, int32_t alloc, const char *package)
{
    // Takes the first fitting part in list order. If there is none, a new physical part gets the
    // name of the logical part, which fails if a real part of that name already exists.
    for (int i = 0; i < cpartn; i++) {
        con_part *cp = cpartl[i];
        if (!cp->virt && !cp->requested && cp->partequ == partequ && chkfreegate(cp, alloc))
            return i;
    }
    con_part *cp = newconpart(lname, package, partequ, 0, 0);
    return cp ? cpartindex(cp) : -1;
}

void prtallocgate(const char *name)
{
    for (int i = 0; i < lpartn; i++) {
        const con_part *cp = lpartl[i]->cpart;
        if (!cp || cp->virt || strcmp(cp->name, name) != 0)
            continue;
        char item[PK_MAXITEM + 1], line[LA_MAXTEXT + PK_MAXITEM + 1];
        pk_cpy(item, lpartl[i]->name);
        item[PK_MAXITEM] = '\0';
        snprintf(line, sizeof line, pk_msg("MSGASSPARTLI"), item);
        pk_print(line);
    }
}

// A virtual entry gets a part of its own. For the others a part requested by attribute comes
// first, then the part of the previous run, then any free gate.
int choosecpart(const char *full, llib_entry *e, con_part **cp)
{
    if (e->virt) {
        *cp = creavirtcpart(full, e->purelog);
        return *cp ? 0 : -1;
    }
    int i;
    char req[PK_MAXNAME + 1];
    if (pk_reqattr("$rpname", req) != 0) {
        prtitem("MSGBADPRTASS", full);
        return -1;
    }
    if (req[0]) {
        i = findreqgate(req, e->partequ, e->alloc, e->package);
        // A request that cannot be met is an error, and the logical parts already placed in that
        // physical part are listed to show what occupies it. An old part that no longer fits is
        // given up silently instead.
        if (i == -2) {
            char r[PK_MAXITEM + 1], l[PK_MAXITEM + 1];
            char line[LA_MAXTEXT + 2 * PK_MAXITEM + 1];
            pk_cpy(r, req);
            r[PK_MAXITEM] = '\0';
            pk_cpy(l, full);
            l[PK_MAXITEM] = '\0';
            snprintf(line, sizeof line, pk_msg("MSGASSPARTFL"), r, l);
            pk_print(line);
            errflag = 1;
            prtallocgate(req);
            return -1;
        }
    } else {
        i = findoldgate(full, e->partequ, e->alloc, e->package);
        if (i == -2)
            i = findfreegate(full, e->partequ, e->alloc, e->package);
    }
    if (i < 0)
        return -1;
    *cp = cpartl[i];
    return 0;
}

int logpinxlat(log_part *lp, llib_entry *e)
{
    ddb_handle h = workfile;
    con_part *cp = lp->cpart;
    int k, j;
    // Reads on from the current position in the design file: the number of logical pins k, the
    // number of alternatives j, the k logical names, then j times k physical names.
    if (f_loadint(h, &k) != 0 || f_loadint(h, &j) != 0)
        return dberr();
    if (k < 1 || j < 1)
        return 0;
    if (j > 1)
        cp->multigate = 1;
    // The logical pins, as indices into lp's pins, then one alternative of
    // physical pins at a time; both lists grow with what is read.
    int *lpins = nullptr, *pins = nullptr, *prev = nullptr, cap = 0, r = 0;
    char name[PK_MAXNAME + 1];
    for (int i = 0; i < k && r == 0; i++) {
        if (f_loadstr(h, name, PK_MAXNAME) != 0) {
            r = dberr();
            break;
        }
        if (m_growlist(&lpins, i, &cap, PK_STEP) != 0) {
            r = nomem();
            break;
        }
        // Each logical pin of the translation must exist and still be without a physical pin.
        lpins[i] = findlogpin(lp, name);
        if (lpins[i] < 0 || lp->pins[lpins[i]].phys != -1) {
            prtitem("MSGBADLOGPL", lp->name);
            r = -1;
        }
    }
    if (r == 0) {
        // k names have been read by now, so this size is backed by data in the file and not just
        // by a count found there.
        pins = static_cast<int *>(m_malloc(sizeof(int) * static_cast<size_t>(k)));
        prev = static_cast<int *>(m_malloc(sizeof(int) * static_cast<size_t>(k)));
        if (!pins || !prev)
            r = nomem();
    }
    // fresh tells whether this is the first logical part with this code in the physical part.
    // setalloccode sets allocated at the end of an assignment; once it is set, the used marks show
    // which gates are taken and must not be cleared again.
    int fresh = 1;
    for (int i = 0; r == 0 && i < cp->npins; i++)
        if (cp->pins[i].alloc == e->alloc && cp->pins[i].allocated)
            fresh = 0;
    old_part_ass *old = findoldass(lp->name);
    int assigned = -1, prevalt = -1;
    // The loop goes through all alternatives even after one has been chosen. This gives every gate
    // its allocation code, finds the gate of the previous run, and leaves the file position behind
    // the translation.
    for (int a = 0; r == 0 && a < j; a++) {
        int ok = 1;
        for (int i = 0; i < k; i++) {
            if (f_loadstr(h, name, PK_MAXNAME) != 0) {
                r = dberr();
                break;
            }
            pins[i] = findconpin(cp, name);
            if (pins[i] < 0) {
                prtpartpin(cp->name, "MSGNOXLATPIN", name);
                ok = 0;
                continue;
            }
            con_pin *p = &cp->pins[pins[i]];
            if (p->alloc >= 0 && p->alloc != e->alloc)
                prtpartpin(cp->name, "MSGDIFALCPIN", name);
            p->alloc = e->alloc;
            if (fresh)
                p->used = 0;
        }
        if (r != 0 || !ok)
            continue;
        int isprev = 0;
        // The gate of the previous run is recognised by the first physical pin of the alternative
        // alone.
        for (int q = 0; old && q < old->npairs && !isprev; q++)
            isprev = strcmp(old->pairs[q].ppin, cp->pins[pins[0]].name) == 0;
        int avail = 1;
        // Example: with the alternatives 1, 2, 3 and 4, 5, 6, a second logical part finds pins 1
        // to 3 used, skips that alternative and gets 4, 5 and 6.
        for (int i = 0; i < k && !fresh; i++)
            if (cp->pins[pins[i]].used)
                avail = 0;
        if (!avail)
            continue;
        if (assigned < 0 && (!fresh || a == 0)) {
            for (int i = 0; i < k; i++)
                lp->pins[lpins[i]].phys = pins[i];
            assigned = a;
        }
        if (isprev && prevalt < 0) {
            // pins is overwritten by the next alternative, so the earlier gate needs a copy of its
            // own.
            memcpy(prev, pins, sizeof(int) * static_cast<size_t>(k));
            prevalt = a;
        }
    }
    if (r == 0) {
        // The gate of the previous run replaces the one chosen first, which keeps assignments
        // stable between runs. Pins are marked used only after this choice, so the gate given up
        // stays free.
        if (prevalt >= 0) {
            for (int i = 0; i < k; i++)
                lp->pins[lpins[i]].phys = prev[i];
            assigned = prevalt;
        }
        if (assigned >= 0) {
            for (int i = 0; i < k; i++)
                cp->pins[lp->pins[lpins[i]].phys].used = 1;
        } else {
            prtitem("MSGXLATFAIL", lp->name);
            r = -1;
        }
    }
    m_free(lpins);
    m_free(pins);
    m_free(prev);
    return r;
}

int logpinswap(log_part *lp, llib_entry *e)
{
    ddb_handle h = workfile;
    con_part *cp = lp->cpart;
    // Entries with a common main entry draw their gate codes from one counter, kept in the main
    // entry.
    llib_entry *m = e->main ? e->main : e;
    int n;
    if (f_loadint(h, &n) != 0)
        return dberr();
    if (n < 0) {
        D_DAMAGED();
        return dberr();
    }
    // The base is set once per entry, so each later logical part of the entry gets the same codes.
    // With nextgate 3, file values 0 and 1 become 3 and 4 and the counter goes to 5; on the next
    // pass they are 3 and 4 again and the counter stays at 5.
    if (e->gatebase < 0)
        e->gatebase = m->nextgate;
    int64_t top = m->nextgate;
    for (int i = 0; i < n; i++) {
        char name[PK_MAXNAME + 1];
        int32_t v[5];
        if (f_loadstr(h, name, PK_MAXNAME) != 0)
            return dberr();
        for (int k = 0; k < 5; k++) {
            int x;
            if (f_loadint(h, &x) != 0)
                return dberr();
            v[k] = x;
        }
        if (v[SW_GATEEQ] >= 0) {
            int64_t code = static_cast<int64_t>(v[SW_GATEEQ]) + e->gatebase;
            // Keeping code below INT32_MAX ensures that code + 1, and with it the new nextgate,
            // still fits into 32 bits.
            if (code >= INT32_MAX)
                return nomem();
            v[SW_GATEEQ] = static_cast<int32_t>(code);
            if (code + 1 > top)
                top = code + 1;
        }
        int pi = findconpin(cp, name);
        if (pi < 0) {
            prtpartpin(cp->name, "MSGNOSWAPPIN", name);
            continue;
        }
        con_pin *p = &cp->pins[pi];
        // The first data for a pin stays. Equal data from a further logical part is normal,
        // different data is reported and ignored.
        if (!hasswap(p))
            memcpy(p->swap, v, sizeof v);
        else if (memcmp(p->swap, v, sizeof v) != 0)
            prtpartpin(cp->name, "MSGINVSWAP", name);
    }
    m->nextgate = static_cast<int32_t>(top);
    return 0;
}

void assutlogpins(log_part *lp)
{
    con_part *cp = lp->cpart;
    for (int i = 0; i < lp->npins; i++) {
        // Pins placed by the translation are left alone; the others go to the physical pin of the
        // same name. One without a counterpart is reported and keeps -1, which the later steps
        // skip.
        if (lp->pins[i].phys != -1)
            continue;
        int pi = findconpin(cp, lp->pins[i].name);
        if (pi < 0)
            prtpartpin(cp->name, "MSGNOPHYSPIN", lp->pins[i].name);
        else
            lp->pins[i].phys = pi;
    }
}

int pingateswap(log_part *lp, int a, int b)
{
    con_part *cp = lp->cpart;
    // a is the physical pin in use and b the one wanted. They can be exchanged only with swap data
    // on both and the same gate equivalence; in other cases nothing changes and the result is
    // still 0.
    const con_pin *pa = &cp->pins[a], *pb = &cp->pins[b];
    if (!hasswap(pa) || !hasswap(pb) || pa->swap[SW_GATEEQ] != pb->swap[SW_GATEEQ])
        return 0;
    int samegate = pa->swap[SW_GATE] == pb->swap[SW_GATE];
    int samegroup = pa->swap[SW_GROUP] == pb->swap[SW_GROUP] ||
                    (pa->swap[SW_GROUP] < 0 && pb->swap[SW_GROUP] < 0);
    if (samegate && samegroup) {
        // Within one gate and group, two single pins change places if they share a pin equivalence
        // and differ in position. Both must carry a logical pin.
        if (pa->swap[SW_PINEQ] < 0 || pa->swap[SW_PINEQ] != pb->swap[SW_PINEQ] ||
            pa->swap[SW_POS] == pb->swap[SW_POS])
            return 0;
        int la = -1, lb = -1;
        for (int i = 0; i < lp->npins; i++) {
            if (lp->pins[i].phys == a)
                la = i;
            else if (lp->pins[i].phys == b)
                lb = i;
        }
        if (la >= 0 && lb >= 0) {
            lp->pins[la].phys = b;
            lp->pins[lb].phys = a;
        }
        return 0;
    }
    // Different gates with the same group exchange whole gates. Different groups, both set,
    // exchange whole groups below.
    if (!samegate && samegroup && pa->swap[SW_PINEQ] >= 0 && pb->swap[SW_PINEQ] >= 0)
        return swapgroup(lp, pa, pb, 1);
    if (pa->swap[SW_GROUP] >= 0 && pb->swap[SW_GROUP] >= 0 && !samegroup)
        return swapgroup(lp, pa, pb, 0);
    return 0;
}

int adjpinass(log_part *lp)
{
    old_part_ass *o = findoldass(lp->name);
    if (!o || !lp->cpart)
        return 0;
    // The pairs are applied one after the other, and phys is read anew for each. A gate swap made
    // for the first pair usually moves its neighbours as well, so their pairs then already fit and
    // are passed over.
    for (int q = 0; q < o->npairs; q++) {
        int li = findlogpin(lp, o->pairs[q].lpin);
        if (li < 0 || lp->pins[li].phys < 0)
            continue;
        int b = findconpin(lp->cpart, o->pairs[q].ppin);
        if (b < 0 || b == lp->pins[li].phys)
            continue;
        if (pingateswap(lp, lp->pins[li].phys, b) != 0)
            return -1;
    }
    return 0;
}

void setalloccode(log_part *lp, llib_entry *e)
{
    con_part *cp = lp->cpart;
    for (int i = 0; i < lp->npins; i++) {
        if (lp->pins[i].phys < 0)
            continue;
        con_pin *p = &cp->pins[lp->pins[i].phys];
        // A pin that already carries the code of another entry is reported and keeps it. The rest
        // get the code and the allocated mark, from which logpinxlat sees that the part is no
        // longer fresh.
        if (p->alloc >= 0 && p->alloc != e->alloc) {
            prtpartpin(cp->name, "MSGDIFALCPIN", p->name);
            continue;
        }
        p->alloc = e->alloc;
        p->allocated = 1;
    }
}

void adjphyslibname(con_part *cp)
{
    if (cp->nalts == 0)
        return;
    const char *prev = findoldpkg(cp->name);
    if (!prev || strcmp(prev, cp->package) == 0)
        return;
    // The package of the previous run is taken back only if it is still among the alternatives of
    // the part; otherwise the present choice stands.
    for (int i = 0; i < cp->nalts; i++)
        if (strcmp(cp->alts[i], prev) == 0) {
            pk_cpy(cp->package, prev);
            return;
        }
}

} // namespace packager
