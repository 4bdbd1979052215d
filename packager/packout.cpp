// Packager outputs: the previous physical netlist read for its net numbers,
// the physical netlist and its logical view (class 200), the part name
// lists of the schematic parts (class 850) and the free-pin list.
//
// The netlists go through the layout model's netlist records (layphys.h),
// which decide their byte layout and order. What the packager hands in:
//   nets     every net whose pin count is not 0, with its priority,
//            minimum distance and net attributes (both netlists alike)
//   physical parts  the non-virtual parts: package, part equivalence code
//            (when not negative), the part's index in cpartl, the
//            alternative packages when there are more than one, the part
//            attributes; per pin its net (-1 unconnected), the five swap
//            values when the gate is not negative, the part index and the
//            pin's index, the routing width and the pin attributes
//   logical view  the logical parts with a physical part and a library
//            entry, except those whose physical part is virtual and not
//            pure-logical: library entry name as package, the physical
//            part's attributes; per logical pin that has a physical pin its
//            net, width and attributes; no indices
//
// Part name list (class 850, named by the plain part name):
//   1 str plan | 2 str attr, str value | 3 str pin, str attr, str value |
//   4 int, str pin, str attr, str value | 0 end
// The packager owns the records with attribute "$": the physical part
// name (code 2) and the physical pin names (code 3).
#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "packager/pack.h"
#include "packager/pack_int.h"
#include "layout/layphys.h"

namespace packager {

namespace {

// Attribute records pointing into an attribute list.
void attrrecs(const pk_attrlist *l, lay_nlattr *out)
{
    for (int i = 0; i < l->n; i++)
        out[i] = lay_nlattr{l->v[i].name, l->v[i].value};
}

// A logical part of the logical view: written when it has a physical part
// and a library entry, unless that part is virtual and not pure-logical.
bool inlogview(const log_part *lp)
{
    return lp->cpart && lp->llib && (!lp->cpart->virt || lp->cpart->purelog);
}

// The records of one netlist, pointing into the packing state.
struct netrecs {
    lay_nlnet *nets;
    int nnets;
    lay_nlpart *parts;
    int nparts;
    lay_nlpin *pins;
    lay_nlattr *attrs;
    const char **alts;
};

void freerecs(netrecs *r)
{
    m_free(r->nets);
    m_free(r->parts);
    m_free(r->pins);
    m_free(r->attrs);
    m_free(r->alts);
}

template <typename T>
T *recalloc(int n)
{
    return static_cast<T *>(m_malloc(sizeof(T) * static_cast<size_t>(n > 0 ? n : 1)));
}

// Sizes of the lists: nets with pins, parts, pins, attributes, alternatives.
void countrecs(bool logical, int *nn, int *np, int *npin, int *nattr, int *nalt)
{
    *nn = *np = *npin = *nattr = *nalt = 0;
    for (int i = 0; i < ctreen; i++)
        if (ctreel[i]->pincount != 0) {
            (*nn)++;
            *nattr += ctreel[i]->nattrs;
        }
    if (logical) {
        for (int i = 0; i < lpartn; i++) {
            const log_part *lp = lpartl[i];
            if (!inlogview(lp))
                continue;
            (*np)++;
            *nattr += lp->cpart->attrs.n;
            for (int k = 0; k < lp->npins; k++)
                if (lp->pins[k].phys >= 0) {
                    (*npin)++;
                    *nattr += lp->cpart->pins[lp->pins[k].phys].attrs.n;
                }
        }
        return;
    }
    for (int i = 0; i < cpartn; i++) {
        const con_part *cp = cpartl[i];
        if (cp->virt)
            continue;
        (*np)++;
        *nattr += cp->attrs.n;
        *npin += cp->npins;
        *nalt += cp->nalts;
        for (int k = 0; k < cp->npins; k++)
            *nattr += cp->pins[k].attrs.n;
    }
}

void physpart(netrecs *r, int i, int *np, int *na, int *nl)
{
    const con_part *cp = cpartl[i];
    lay_nlpart &q = r->parts[r->nparts++];
    q = l_nlpart(cp->name, cp->package);
    q.pkgval = cp->partequ >= 0 ? cp->partequ : -1;
    q.partnum = i;
    if (cp->nalts > 1) {
        q.alts = r->alts + *nl;
        q.nalts = cp->nalts;
        for (int k = 0; k < cp->nalts; k++)
            r->alts[(*nl)++] = cp->alts[k];
    }
    q.attrs = r->attrs + *na;
    q.nattrs = cp->attrs.n;
    attrrecs(&cp->attrs, r->attrs + *na);
    *na += cp->attrs.n;
    q.pins = r->pins + *np;
    q.pinn = cp->npins;
    for (int k = 0; k < cp->npins; k++) {
        const con_pin *p = &cp->pins[k];
        lay_nlpin &o = r->pins[(*np)++];
        o = l_nlpin(p->name, p->treenum);
        if (p->swap[SW_GATE] >= 0)
            for (int s = 0; s < 5; s++)
                o.swap[s] = p->swap[s];
        o.ident[0] = i;
        o.ident[1] = k;
        o.width = p->routwidth;
        o.attrs = r->attrs + *na;
        o.nattrs = p->attrs.n;
        attrrecs(&p->attrs, r->attrs + *na);
        *na += p->attrs.n;
    }
}

void logpart(netrecs *r, const log_part *lp, int *np, int *na)
{
    const con_part *cp = lp->cpart;
    lay_nlpart &q = r->parts[r->nparts++];
    q = l_nlpart(lp->name, lp->llib->libname);
    q.attrs = r->attrs + *na;
    q.nattrs = cp->attrs.n;
    attrrecs(&cp->attrs, r->attrs + *na);
    *na += cp->attrs.n;
    q.pins = r->pins + *np;
    for (int k = 0; k < lp->npins; k++) {
        int32_t ph = lp->pins[k].phys;
        if (ph < 0)
            continue;
        const con_pin *p = &cp->pins[ph];
        lay_nlpin &o = r->pins[(*np)++];
        o = l_nlpin(lp->pins[k].name, p->treenum);
        o.width = p->routwidth;
        o.attrs = r->attrs + *na;
        o.nattrs = p->attrs.n;
        attrrecs(&p->attrs, r->attrs + *na);
        *na += p->attrs.n;
        q.pinn++;
    }
}

// The records of the physical netlist or of its logical view.
int buildrecs(bool logical, netrecs *r)
{
    int nn, np, npin, nattr, nalt;
    countrecs(logical, &nn, &np, &npin, &nattr, &nalt);
    r->nets = recalloc<lay_nlnet>(nn);
    r->parts = recalloc<lay_nlpart>(np);
    r->pins = recalloc<lay_nlpin>(npin);
    r->attrs = recalloc<lay_nlattr>(nattr);
    r->alts = recalloc<const char *>(nalt);
    if (!r->nets || !r->parts || !r->pins || !r->attrs || !r->alts) {
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    int na = 0, npn = 0, nl = 0;
    for (int i = 0; i < ctreen; i++) {
        const con_tree *t = ctreel[i];
        if (t->pincount == 0)
            continue;
        lay_nlnet &n = r->nets[r->nnets++];
        n = lay_nlnet{t->name, t->treenum, t->priority, t->mindist, r->attrs + na, t->nattrs};
        for (int k = 0; k < t->nattrs; k++)
            r->attrs[na++] = lay_nlattr{t->attrs[k].netattr, t->attrs[k].value};
    }
    if (logical) {
        for (int i = 0; i < lpartn; i++)
            if (inlogview(lpartl[i]))
                logpart(r, lpartl[i], &npn, &na);
    } else {
        for (int i = 0; i < cpartn; i++)
            if (!cpartl[i]->virt)
                physpart(r, i, &npn, &na, &nl);
    }
    return 0;
}

// One netlist element: connectivity removed, then the netlist stored.
int writenetl(const char *design, const char *elname, bool logical)
{
    netrecs r{};
    if (buildrecs(logical, &r) != 0) {
        freerecs(&r);
        return dberr();
    }
    ddb_handle h = f_open(design, 1);
    int ret = h < 0 ? -1 : 0;
    if (ret == 0 && (l_deledcon(h) != 0 ||
                     l_storenetlist(h, elname, r.nets, r.nnets, r.parts, r.nparts) != 0))
        ret = -1;
    freerecs(&r);
    if (h < 0)
        return dberr();
    if (ret != 0)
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
            return D_DAMAGED();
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

namespace {

// Each net of the previous netlist into the previous-run nets; *failed
// when that reported a failure of its own.
int takeoldnet(void *ctx, const lay_nlnet *n)
{
    if (addoldtree(n->name, n->number) == 0)
        return 0;
    *static_cast<int *>(ctx) = 1;
    return -1;
}

} // namespace

int readcon(const char *design, const char *elname)
{
    ddb_handle h = f_open(design, 0);
    if (h < 0)
        return dberr();
    int failed = 0;
    lay_nlreader rd{&failed, nullptr, takeoldnet, nullptr};
    if (l_loadnetlist(h, elname, &rd) < 0) {
        if (!failed)
            return pk_fail(h);
        f_close(h);
        return -1;
    }
    f_close(h);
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
