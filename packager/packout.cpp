// Packager outputs: the previous physical netlist read for its net numbers,
// the physical netlist and its logical view (class 200), the part name
// lists of the schematic parts (class 850) and the free-pin list.
//
// Netlist records (class 200; "{...}" is a section: a code, then the
// values between an open and a close mark):
//   int 3                                    sectioned form
//   per net in name order, pin count not 0:
//     int 1, str name, int net number
//     1 {int priority}                       when not 0
//     2 {real minimum distance}              when not 0
//     4 {str attribute, str value}           per net attribute
//     int 0
//   per part (physical netlist: non-virtual parts in list order):
//     int 2, str part, str package, int pin count
//     1 {int part equivalence code}          when not negative
//     2 {int part index}
//     4 {int n, n x str package}             alternatives, when n > 1
//     3 {str attribute, str value}           per part attribute
//     int 0
//     per pin: str name, int net number (-1 unconnected)
//       2 {5 x int swap values}              when the gate is not negative
//       3 {int part index, int pin index}
//       1 {real routing width}               when above 0.01
//       4 {str attribute, str value}         per pin attribute
//       int 0
//   int 0
// The logical view has the same net records; its parts are the logical
// parts (library entry as package), without the index sections.
//
// Part name list (class 850, named by the plain part name):
//   1 str plan | 2 str attr, str value | 3 str pin, str attr, str value |
//   4 int, str pin, str attr, str value | 0 end
// The packager owns the records with attribute "$": the physical part
// name (code 2) and the physical pin names (code 3).
#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "packager/pack.h"
#include "packager/pack_int.h"
#include "tools/physnet.h"

namespace packager {

namespace {

int opensect(ddb_handle h, int code)
{
    return f_storeint(h, code) != 0 || f_storeopsect(h) != 0 ? -1 : 0;
}

int storeattrsect(ddb_handle h, int code, const char *name, const char *value)
{
    return opensect(h, code) != 0 || f_storestr(h, name, PK_MAXNAME) != 0 ||
                   f_storestr(h, value, PK_MAXNAME) != 0 || f_storeclsect(h) != 0
               ? -1
               : 0;
}

int storeattrs(ddb_handle h, int code, const pk_attrlist *l)
{
    for (int i = 0; i < l->n; i++)
        if (storeattrsect(h, code, l->v[i].name, l->v[i].value) != 0)
            return -1;
    return 0;
}

int storeintsect(ddb_handle h, int code, const int32_t *v, int n)
{
    if (opensect(h, code) != 0)
        return -1;
    for (int i = 0; i < n; i++)
        if (f_storeint(h, v[i]) != 0)
            return -1;
    return f_storeclsect(h);
}

int storedblsect(ddb_handle h, int code, double v)
{
    return opensect(h, code) != 0 || f_storedbl(h, v) != 0 || f_storeclsect(h) != 0 ? -1 : 0;
}

int storephyspart(ddb_handle h, const con_part *cp, int32_t idx)
{
    if (f_storeint(h, 2) != 0 || f_storestr(h, cp->name, PK_MAXNAME) != 0 ||
        f_storestr(h, cp->package, PK_MAXNAME) != 0 || f_storeint(h, cp->npins) != 0)
        return -1;
    if (cp->partequ >= 0 && storeintsect(h, 1, &cp->partequ, 1) != 0)
        return -1;
    if (storeintsect(h, 2, &idx, 1) != 0)
        return -1;
    if (cp->nalts > 1) {
        if (opensect(h, 4) != 0 || f_storeint(h, cp->nalts) != 0)
            return -1;
        for (int i = 0; i < cp->nalts; i++)
            if (f_storestr(h, cp->alts[i], PK_MAXNAME) != 0)
                return -1;
        if (f_storeclsect(h) != 0)
            return -1;
    }
    if (storeattrs(h, 3, &cp->attrs) != 0 || f_storeint(h, 0) != 0)
        return -1;
    for (int32_t k = 0; k < cp->npins; k++) {
        const con_pin *p = &cp->pins[k];
        int32_t ids[2] = {idx, k};
        if (f_storestr(h, p->name, PK_MAXNAME) != 0 || f_storeint(h, p->treenum) != 0 ||
            (p->swap[SW_GATE] >= 0 && storeintsect(h, 2, p->swap, 5) != 0) ||
            storeintsect(h, 3, ids, 2) != 0 ||
            (p->routwidth > 0.01 && storedblsect(h, 1, p->routwidth) != 0) ||
            storeattrs(h, 4, &p->attrs) != 0 || f_storeint(h, 0) != 0)
            return -1;
    }
    return 0;
}

// A logical part of the logical view: written when it has a physical part
// and a library entry, unless that part is virtual and not pure-logical.
bool inlogview(const log_part *lp)
{
    return lp->cpart && lp->llib && (!lp->cpart->virt || lp->cpart->purelog);
}

int storelogpart(ddb_handle h, const log_part *lp)
{
    const con_part *cp = lp->cpart;
    int n = 0;
    for (int i = 0; i < lp->npins; i++)
        n += lp->pins[i].phys >= 0;
    if (f_storeint(h, 2) != 0 || f_storestr(h, lp->name, PK_MAXNAME) != 0 ||
        f_storestr(h, lp->llib->libname, PK_MAXNAME) != 0 || f_storeint(h, n) != 0 ||
        storeattrs(h, 3, &cp->attrs) != 0 || f_storeint(h, 0) != 0)
        return -1;
    for (int i = 0; i < lp->npins; i++) {
        int32_t k = lp->pins[i].phys;
        if (k < 0)
            continue;
        const con_pin *p = &cp->pins[k];
        if (f_storestr(h, lp->pins[i].name, PK_MAXNAME) != 0 ||
            f_storeint(h, p->treenum) != 0 ||
            (p->routwidth > 0.01 && storedblsect(h, 1, p->routwidth) != 0) ||
            storeattrs(h, 4, &p->attrs) != 0 || f_storeint(h, 0) != 0)
            return -1;
    }
    return 0;
}

// One netlist element: connectivity removed, net records, then the parts.
int writenetl(const char *design, const char *elname, bool logical)
{
    ddb_handle h = f_open(design, 1);
    if (h < 0)
        return dberr();
    if (deledcon(h) != 0 || f_storestart(h, PK_CLNETLIST, elname, 1) != 0 || wrcontree(h) != 0)
        return pk_fail(h);
    if (logical) {
        for (int i = 0; i < lpartn; i++)
            if (inlogview(lpartl[i]) && storelogpart(h, lpartl[i]) != 0)
                return pk_fail(h);
    } else {
        for (int i = 0; i < cpartn; i++)
            if (!cpartl[i]->virt && storephyspart(h, cpartl[i], i) != 0)
                return pk_fail(h);
    }
    if (f_storeint(h, 0) != 0 || f_end(h) != 0)
        return pk_fail(h);
    return f_close(h) == 0 ? 0 : dberr();
}

// Records of a part name list kept over a rewrite: everything but the plan
// name and the records of attribute skip (code 2 and, when pins is set,
// code 3).
struct keptrecs {
    char plan[PK_MAXNAME + 1];
    struct rec {
        int32_t code, num;
        char pin[PK_MAXNAME + 1];
        char name[PK_MAXNAME + 1];
        char value[PK_MAXNAME + 1];
    } *v;
    int n, cap;
};

void freekept(keptrecs *k)
{
    m_free(k->v);
    k->v = nullptr;
    k->n = k->cap = 0;
}

int loadkept(ddb_handle h, const char *part, const char *skip, int pins, keptrecs *k)
{
    memset(k, 0, sizeof *k);
    if (f_search(h, PK_CLPARTNAMES, part) != 0)
        return -1;
    for (;;) {
        keptrecs::rec r;
        memset(&r, 0, sizeof r);
        if (f_loadint(h, &r.code) != 0)
            return -1;
        if (r.code == 0)
            return f_end(h);
        int st = 0;
        switch (r.code) {
        case 1:
            st = f_loadstr(h, k->plan, PK_MAXNAME);
            break;
        case 4:
            st = f_loadint(h, &r.num);
            [[fallthrough]];
        case 3:
            st = st != 0 ? st : f_loadstr(h, r.pin, PK_MAXNAME);
            [[fallthrough]];
        case 2:
            if (st == 0 && (f_loadstr(h, r.name, PK_MAXNAME) != 0 ||
                            f_loadstr(h, r.value, PK_MAXNAME) != 0))
                st = -1;
            break;
        default:
            d_errstat = DDB_EDAMAGED;
            return -1;
        }
        if (st != 0)
            return -1;
        if (r.code == 1 || ((r.code == 2 || (pins && r.code == 3)) && strcmp(r.name, skip) == 0))
            continue;
        if (m_growlist(&k->v, k->n, &k->cap, PK_STEP) != 0) {
            d_errstat = DDB_ENOMEM;
            return -1;
        }
        k->v[k->n++] = r;
    }
}

int storekept(ddb_handle h, const char *part, const keptrecs *k)
{
    if (f_storestart(h, PK_CLPARTNAMES, part, 1) != 0)
        return -1;
    if (k->plan[0] && (f_storeint(h, 1) != 0 || f_storestr(h, k->plan, PK_MAXNAME) != 0))
        return -1;
    for (int i = 0; i < k->n; i++) {
        const keptrecs::rec &r = k->v[i];
        if (f_storeint(h, r.code) != 0 || (r.code == 4 && f_storeint(h, r.num) != 0) ||
            (r.code >= 3 && f_storestr(h, r.pin, PK_MAXNAME) != 0) ||
            f_storestr(h, r.name, PK_MAXNAME) != 0 || f_storestr(h, r.value, PK_MAXNAME) != 0)
            return -1;
    }
    return 0;
}

} // namespace

int pk_namelist(ddb_handle h, const char *part, const char *skip, int pins, pk_listfn fn,
                void *ctx)
{
    keptrecs k;
    int r = loadkept(h, part, skip, pins, &k);
    if (r == 0)
        r = storekept(h, part, &k);
    if (r == 0)
        r = fn(h, ctx);
    if (r == 0 && (f_storeint(h, 0) != 0 || f_end(h) != 0))
        r = -1;
    freekept(&k);
    return r;
}

int pk_chknamelist(ddb_handle h, const char *part)
{
    keptrecs k;
    int r = loadkept(h, part, "", 0, &k);
    freekept(&k);
    return r;
}

int deledcon(ddb_handle h)
{
    return tools::pn_delconnect(h);
}

int readcon(const char *design, const char *elname)
{
    ddb_handle h = f_open(design, 0);
    if (h < 0)
        return dberr();
    if (f_search(h, PK_CLNETLIST, elname) != 0) {
        if (d_errstat != DDB_ENOTFOUND)
            return pk_fail(h);
        f_close(h);
        return 0;
    }
    int code;
    if (f_loadint(h, &code) != 0)
        return pk_fail(h);
    bool sect = code == 3;
    if (sect && f_loadint(h, &code) != 0)
        return pk_fail(h);
    while (code == 1) {
        char name[PK_MAXNAME + 1];
        int32_t num;
        if (f_loadstr(h, name, PK_MAXNAME) != 0 || f_loadlong(h, &num) != 0)
            return pk_fail(h);
        if (sect) {
            for (;;) {
                int s, x;
                double d;
                if (f_loadint(h, &s) != 0)
                    return pk_fail(h);
                if (s == 0)
                    break;
                int r = s == 1 ? f_loadint(h, &x) : s == 2 ? f_loaddbl(h, &d) : f_loadskipsect(h);
                if (r != 0)
                    return pk_fail(h);
            }
        } else if (num == -2) {
            int x;
            double d;
            if (f_loadlong(h, &num) != 0 || f_loadint(h, &x) != 0 || f_loaddbl(h, &d) != 0)
                return pk_fail(h);
        }
        if (addoldtree(name, num) != 0) {
            f_close(h);
            return -1;
        }
        if (f_loadint(h, &code) != 0)
            return pk_fail(h);
    }
    f_close(h);
    return 0;
}

int wrcontree(ddb_handle h)
{
    if (f_storeint(h, 3) != 0)
        return -1;
    for (int i = 0; i < ctreen; i++) {
        const con_tree *t = ctreel[i];
        if (t->pincount == 0)
            continue;
        if (f_storeint(h, 1) != 0 || f_storestr(h, t->name, PK_MAXNAME) != 0 ||
            f_storeint(h, t->treenum) != 0 ||
            (t->priority != 0 && storeintsect(h, 1, &t->priority, 1) != 0) ||
            (t->mindist != 0 && storedblsect(h, 2, t->mindist) != 0))
            return -1;
        for (int k = 0; k < t->nattrs; k++)
            if (storeattrsect(h, 4, t->attrs[k].netattr, t->attrs[k].value) != 0)
                return -1;
        if (f_storeint(h, 0) != 0)
            return -1;
    }
    return 0;
}

int writecon(const char *design, const char *elname)
{
    return writenetl(design, elname, false);
}

int writelogcl(const char *design, const char *elname)
{
    return writenetl(design, elname, true);
}

namespace {

// The "$" records of one logical part: its physical part, then the
// physical pin of each of its pins that has one.
int storephysnames(ddb_handle h, void *ctx)
{
    const log_part *lp = static_cast<const log_part *>(ctx);
    if (f_storeint(h, 2) != 0 || f_storestr(h, "$", PK_MAXNAME) != 0 ||
        f_storestr(h, lp->cpart->name, PK_MAXNAME) != 0)
        return -1;
    for (int i = 0; i < lp->npins; i++) {
        int32_t p = lp->pins[i].phys;
        if (p < 0)
            continue;
        if (f_storeint(h, 3) != 0 || f_storestr(h, lp->pins[i].name, PK_MAXNAME) != 0 ||
            f_storestr(h, "$", PK_MAXNAME) != 0 ||
            f_storestr(h, lp->cpart->pins[p].name, PK_MAXNAME) != 0)
            return -1;
    }
    return 0;
}

int inaepartl(const char *name)
{
    return pk_bsearch(aepartn, [name](int k) { return strcmp(aepartl[k], name); }) >= 0;
}

} // namespace

int updatepart(int i)
{
    const log_part *lp = lpartl[i];
    if (!lp->cpart || lp->cpart->virt || lp->name[0] == '[')
        return 0;
    ddb_handle h = workfile;
    if (pk_namelist(h, lp->name, "$", 1, storephysnames, const_cast<log_part *>(lp)) != 0)
        return dberr();
    return 0;
}

int updpartlists(const char *design)
{
    workfile = f_open(design, 1);
    if (workfile < 0)
        return dberr();
    // Elements of parts that no plan holds any more; the names are taken
    // first so that deleting does not disturb the walk.
    char (*gone)[PK_MAXNAME + 1] = nullptr;
    int ngone = 0, capgone = 0;
    int r = f_first(workfile, PK_CLPARTNAMES);
    while (r == 0) {
        if (!inaepartl(f_curkey)) {
            if (m_growlist(&gone, ngone, &capgone, PK_STEP) != 0) {
                d_errstat = DDB_ENOMEM;
                break;
            }
            pk_cpy(gone[ngone++], f_curkey);
        }
        r = f_end(workfile);
        if (r == 0)
            r = f_next(workfile);
    }
    int st = d_errstat;
    r = st == DDB_ENOTFOUND ? 0 : -1;
    for (int i = 0; r == 0 && i < ngone; i++)
        r = f_delete(workfile, PK_CLPARTNAMES, gone[i]);
    m_free(gone);
    if (r != 0) {
        if (st != DDB_ENOTFOUND)
            d_errstat = st;
        r = dberr();
    }
    for (int i = 0; r == 0 && i < lpartn; i++)
        r = updatepart(i);
    if (f_close(workfile) != 0 && r == 0)
        r = dberr();
    workfile = -1;
    return r;
}

int writepflist(const char *fname)
{
    FILE *f = fopen(fname, "w");
    if (!f) {
        prterr("MSGASCWRERR");
        return -1;
    }
    int bad = fputs("****\n\n", f) < 0;
    for (int i = 0; !bad && i < cpartn; i++) {
        const con_part *cp = cpartl[i];
        if (cp->virt)
            continue;
        bad = fprintf(f, "%s : %s :\n", cp->name, cp->package) < 0;
        for (int k = 0; !bad && k < cp->npins; k++)
            if (cp->pins[k].treenum < 0)
                bad = fprintf(f, "  %s\n", cp->pins[k].name) < 0;
    }
    bad = bad || fputs("\n****\n", f) < 0;
    for (int i = 0; !bad && i < ctreen; i++)
        if (ctreel[i]->pincount != 0)
            bad = fprintf(f, " /%s/ = %d;\n", ctreel[i]->name, ctreel[i]->pincount) < 0;
    bad = bad || fputs("\n****\n", f) < 0;
    bad = fclose(f) != 0 || bad;
    if (bad) {
        prterr("MSGASCWRERR");
        return -1;
    }
    return 0;
}

} // namespace packager
