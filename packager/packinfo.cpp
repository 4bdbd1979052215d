// Packager information element (class 201): written after packing, read
// at the start of the next run so that logical parts keep their physical
// parts, gates, pin swaps and packages; see pack.h for the format.
#include <string.h>

#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "packager/pack.h"
#include "packager/pack_int.h"

namespace packager {

namespace {

int oldpkg(const char *part, const char *package)
{
    // The list is kept in order of part names for findoldpkg. A second record for the same part
    // replaces the package of the first.
    int i = pk_bsearch(ophpassn, [part](int k) { return strcmp(ophpassl[k]->part, part); });
    if (i >= 0) {
        pk_cpy(ophpassl[i]->package, package);
        return 0;
    }
    old_package *p = static_cast<old_package *>(m_malloc(sizeof(old_package)));
    if (!p) {
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    pk_cpy(p->part, part);
    pk_cpy(p->package, package);
    if (pk_insert(&ophpassl, &ophpassn, &ophpasscap, PK_STEP, -i - 1, p) != 0) {
        m_free(p);
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    return 0;
}

// Record 1 after its code.
int readass(ddb_handle h)
{
    old_part_ass *o = static_cast<old_part_ass *>(m_malloc(sizeof(old_part_ass)));
    if (!o) {
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    // Zeroing leaves pairs null and npairs 0, so the list can grow from nothing and the failure
    // path can free it at any point.
    memset(o, 0, sizeof *o);
    int n, cap = 0;
    if (f_loadstr(h, o->lname, PK_MAXNAME) != 0 || f_loadstr(h, o->pname, PK_MAXNAME) != 0 ||
        f_loadint(h, &n) != 0) {
        m_free(o);
        return -1;
    }
    if (n < 0) {
        m_free(o);
        return D_DAMAGED();
    }
    // The list grows with the pairs actually read, so a wrong count runs into a read failure
    // instead of causing one huge allocation.
    for (int i = 0; i < n; i++) {
        pin_pair pp;
        int x;
        // The two numbers are the part and pin indices that storepart wrote. They are read over,
        // because the pins are matched by name and indices can differ in the next run.
        if (f_loadstr(h, pp.lpin, PK_MAXNAME) != 0 || f_loadstr(h, pp.ppin, PK_MAXNAME) != 0 ||
            f_loadint(h, &x) != 0 || f_loadint(h, &x) != 0)
            goto bad;
        if (m_growlist(&o->pairs, o->npairs, &cap, PK_STEP) != 0) {
            d_errstat = DDB_ENOMEM;
            goto bad;
        }
        o->pairs[o->npairs++] = pp;
    }
    // Records are appended in file order without a search. findoldass searches by halves, so the
    // element must hold them in order of logical names.
    if (pk_insert(&oldassl, &oldassn, &oldasscap, PK_STEP, oldassn, o) != 0) {
        d_errstat = DDB_ENOMEM;
        goto bad;
    }
    return 0;
bad:
    m_free(o->pairs);
    m_free(o);
    return -1;
}

// Record 2 after its code; the older form has no package.
int readpkg(ddb_handle h)
{
    char part[PK_MAXNAME + 1], pkg[PK_MAXNAME + 1] = "";
    int x;
    if (f_loadstr(h, part, PK_MAXNAME) != 0)
        return -1;
    // In format 1 the type of the next value tells the two forms apart: a string is the package,
    // an integer is already the index that ends the older record.
    if (f_getformat(h) == 1) {
        int t = f_gettype(h);
        if (t == F_TYPESTR) {
            if (f_loadstr(h, pkg, PK_MAXNAME) != 0)
                return -1;
        } else if (t != F_TYPEINT) {
            d_errstat = DDB_ETYPE;
            return -1;
        }
    }
    if (f_loadint(h, &x) != 0)
        return -1;
    return oldpkg(part, pkg);
}

int storepart(ddb_handle h, const log_part *lp)
{
    const con_part *cp = lp->cpart;
    int n = 0, idx = cpartindex(cp);
    // The count precedes the pairs in the record, so it is taken first, under the same condition
    // as the loop below. If the two differed, the reader would lose its place.
    for (int i = 0; i < lp->npins; i++)
        n += lp->pins[i].phys >= 0;
    if (f_storeint(h, 1) != 0 || f_storestr(h, lp->name, PK_MAXNAME) != 0 ||
        f_storestr(h, cp->name, PK_MAXNAME) != 0 || f_storeint(h, n) != 0)
        return -1;
    for (int i = 0; i < lp->npins; i++) {
        int32_t p = lp->pins[i].phys;
        if (p < 0)
            continue;
        if (f_storestr(h, lp->pins[i].name, PK_MAXNAME) != 0 ||
            f_storestr(h, cp->pins[p].name, PK_MAXNAME) != 0 || f_storeint(h, idx) != 0 ||
            f_storeint(h, p) != 0)
            return -1;
    }
    return 0;
}

} // namespace

old_part_ass *findoldass(const char *lname)
{
    // Null means that the logical part was not in the previous run; callers then assign it as new.
    int i = pk_bsearch(oldassn, [lname](int k) { return strcmp(oldassl[k]->lname, lname); });
    return i >= 0 ? oldassl[i] : nullptr;
}

const char *findoldpkg(const char *part)
{
    int i = pk_bsearch(ophpassn, [part](int k) { return strcmp(ophpassl[k]->part, part); });
    return i >= 0 ? ophpassl[i]->package : nullptr;
}

int readcass(const char *design, const char *elname)
{
    ddb_handle h = f_open(design, 0);
    if (h < 0)
        return dberr();
    if (f_search(h, PK_CLPACKINFO, elname) != 0) {
        // An element that does not exist is a normal first run: the lists stay empty and the
        // result is 0. Any other search failure is an error.
        if (d_errstat != DDB_ENOTFOUND)
            return pk_fail(h);
        f_close(h);
        return 0;
    }
    for (;;) {
        int code;
        char s[PK_MAXNAME + 1];
        if (f_loadint(h, &code) != 0)
            return pk_fail(h);
        int r = 0;
        // Each case must consume its record completely, because the next integer read is taken as
        // a code.
        switch (code) {
        case 0:
            if (f_end(h) != 0)
                return pk_fail(h);
            f_close(h);
            return 0;
        case 1:
            r = readass(h);
            break;
        case 2:
            r = readpkg(h);
            break;
        case 3:
            // Net attribute records are read over, with nothing kept; the four strings match those
            // that writecass stores.
            for (int i = 0; i < 4 && r == 0; i++)
                r = f_loadstr(h, s, PK_MAXNAME);
            break;
        default:
            r = D_DAMAGED();
            break;
        }
        if (r != 0)
            return pk_fail(h);
    }
}

int writecass(const char *design, const char *elname)
{
    ddb_handle h = f_open(design, 1);
    if (h < 0)
        return dberr();
    if (f_storestart(h, PK_CLPACKINFO, elname, 1) != 0)
        return pk_fail(h);
    // Logical parts without a physical part or with a virtual one get no record, so the next run
    // assigns them anew.
    for (int i = 0; i < lpartn; i++) {
        const log_part *lp = lpartl[i];
        if (lp->cpart && !lp->cpart->virt && storepart(h, lp) != 0)
            return pk_fail(h);
    }
    for (int i = 0; i < cpartn; i++) {
        const con_part *cp = cpartl[i];
        if (cp->virt)
            continue;
        // The index is the position in cpartl, the same number that storepart writes with each
        // pin, as the list does not change during writing.
        if (f_storeint(h, 2) != 0 || f_storestr(h, cp->name, PK_MAXNAME) != 0 ||
            f_storestr(h, cp->package, PK_MAXNAME) != 0 || f_storeint(h, i) != 0)
            return pk_fail(h);
    }
    for (int i = 0; i < ctreen; i++) {
        const con_tree *t = ctreel[i];
        for (int k = 0; k < t->nattrs; k++) {
            const net_attr *a = &t->attrs[k];
            if (f_storeint(h, 3) != 0 || f_storestr(h, t->name, PK_MAXNAME) != 0 ||
                f_storestr(h, a->netattr, PK_MAXNAME) != 0 ||
                f_storestr(h, a->origin ? a->origin->name : "", PK_MAXNAME) != 0 ||
                f_storestr(h, a->partattr, PK_MAXNAME) != 0)
                return pk_fail(h);
        }
    }
    if (f_storeint(h, 0) != 0 || f_end(h) != 0)
        return pk_fail(h);
    // A failed close counts as a failed write, so success is reported only when the file was
    // closed properly.
    return f_close(h) == 0 ? 0 : dberr();
}

} // namespace packager
