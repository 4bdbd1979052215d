// Physical netlist: the class 200 element moved between the records of
// layphys.h and the netlist tables (see laynet.h).
#include <string.h>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "layout/laynet.h"
#include "layout/laynet_int.h"

// Sets d_errstat and returns -1.
static int neterr(int status)
{
    d_errstat = status;
    return -1;
}

// ---------------------------------------------------------------------------
// Reading

// One net; the record joins the table first, so that whatever fails later is
// released with the rest of the netlist. Attributes go to the head of the
// chain: the chain holds them in the reverse of the order read.
static int takenet(void *, const lay_nlnet *n)
{
    lay_con_tree *t = li_newtree(n->name);
    if (!t)
        return neterr(DDB_ENOMEM);
    if (li_appendtree(t) < 0) {
        m_free(t);
        return neterr(DDB_ENOMEM);
    }
    t->treenum = n->number;
    t->priority = n->priority;
    t->mindist = static_cast<float>(n->mindist);
    t->airline = -1;
    t->aldirty = 1;
    if (t->mindist > maxctreerdist)
        maxctreerdist = t->mindist;
    for (int i = 0; i < n->nattrs; i++)
        if (li_addtreeattr(t, n->attrs[i].name, n->attrs[i].value) < 0)
            return neterr(DDB_ENOMEM);
    return 0;
}

static int takepin(lay_con_part *p, const lay_nlpin *q)
{
    lay_con_pin *pin = li_newpin(q->name);
    if (!pin)
        return neterr(DDB_ENOMEM);
    p->pins[p->pinn++] = pin;
    pin->netnum = q->net;
    pin->width = static_cast<float>(q->width);
    for (int k = 0; k < LAY_NSWAP; k++)
        pin->swap[k] = static_cast<short>(q->swap[k]);
    pin->ident[0] = q->ident[0];
    pin->ident[1] = q->ident[1];
    for (int i = 0; i < q->nattrs; i++)
        if (li_addpinattr(pin, q->attrs[i].name, q->attrs[i].value) < 0)
            return neterr(DDB_ENOMEM);
    return 0;
}

// One part: its record takes one count of the part macro's header (made
// when the macro is not known yet) and holds its pins in the order read.
static int takepart(void *, const lay_nlpart *q)
{
    lay_con_part *p = li_newpart(q->name);
    if (!p)
        return neterr(DDB_ENOMEM);
    if (li_appendpart(p) < 0) {
        m_free(p);
        return neterr(DDB_ENOMEM);
    }
    p->macro = getmacidx(LAY_PARTCLASS, q->macro);
    if (p->macro < 0)
        return neterr(DDB_ENOMEM);
    l_poolref(p->macro);
    p->pkgval = q->pkgval;
    p->partnum = q->partnum;
    if (q->nalts > 0) {
        p->alts = static_cast<int *>(m_malloc(sizeof(int) * static_cast<size_t>(q->nalts)));
        if (!p->alts)
            return neterr(DDB_ENOMEM);
        for (int i = 0; i < q->nalts; i++) {
            int a = addaltphname(q->alts[i]);
            if (a < 0)
                return neterr(DDB_ENOMEM);
            p->alts[p->altn++] = a;
        }
    }
    for (int i = 0; i < q->nattrs; i++)
        if (li_addpartattr(p, q->attrs[i].name, q->attrs[i].value) < 0)
            return neterr(DDB_ENOMEM);
    if (q->pinn > 0) {
        p->pins = static_cast<lay_con_pin **>(
            m_malloc(sizeof(lay_con_pin *) * static_cast<size_t>(q->pinn)));
        if (!p->pins)
            return neterr(DDB_ENOMEM);
        for (int i = 0; i < q->pinn; i++)
            if (takepin(p, &q->pins[i]) < 0)
                return -1;
    }
    return 0;
}

// The part callback runs only once the nets are complete: the tree table is
// closed before the first part (and at the end for a netlist without parts).
namespace {
struct netread {
    int treesdone;
};
}   // namespace

static int endtrees(netread *r)
{
    if (r->treesdone)
        return 0;
    r->treesdone = 1;
    return li_endtrees() < 0 ? neterr(DDB_ENOMEM) : 0;
}

static int takepartc(void *ctx, const lay_nlpart *p)
{
    if (endtrees(static_cast<netread *>(ctx)) < 0)
        return -1;
    return takepart(ctx, p);
}

int readcon(ddb_handle h)
{
    maxctreerdist = 0.0;
    netread r{0};
    lay_nlreader rd{&r, nullptr, takenet, takepartc};
    if (l_rdnetlist(h, &rd) < 0)
        return -1;
    if (endtrees(&r) < 0)
        return -1;
    li_endparts();
    return 0;
}

// ---------------------------------------------------------------------------
// Writing

// The attribute chain's values that have a text and an attribute definition,
// appended to a[*n] in chain order.
static void chainattrs(int chain, lay_nlattr *a, int *n)
{
    for (int i = chain; i >= 0 && i < pooln; i = pooll[i]->next) {
        lay_pool_entry *e = pooll[i];
        int d = e->sub;
        if (!e->data || d < 0 || d >= pooln || pooll[d]->type != LAY_PT_ATTRDEF || !pooll[d]->data)
            continue;
        if (a)
            a[*n] = lay_nlattr{static_cast<char *>(pooll[d]->data), static_cast<char *>(e->data)};
        (*n)++;
    }
}

static int written(const lay_con_part *p)
{
    int m = p->macro;
    return m >= 0 && m < pooln && pooll[m]->type == LAY_PT_MACRO && pooll[m]->data;
}

namespace {

// The netlist as records of layphys.h, pointing into the tables and the pool.
struct netrecs {
    lay_nlnet *nets;
    lay_nlpart *parts;
    int nparts;
    lay_nlpin *pins;
    lay_nlattr *attrs;
    const char **alts;
};

}   // namespace

static void freerecs(netrecs *r)
{
    m_free(r->nets);
    m_free(r->parts);
    m_free(r->pins);
    m_free(r->attrs);
    m_free(r->alts);
}

static void *recalloc(size_t n, size_t size)
{
    return m_malloc(n ? n * size : 1);
}

static int buildrecs(netrecs *r)
{
    int nattrs = 0, npins = 0, nalts = 0;
    for (int i = 0; i < ctreen; i++)
        chainattrs(ctreel[i]->attr, nullptr, &nattrs);
    for (int i = 0; i < cpartn; i++) {
        const lay_con_part *p = cpartl[i];
        chainattrs(p->attr, nullptr, &nattrs);
        for (int k = 0; k < p->pinn; k++)
            chainattrs(p->pins[k]->attr, nullptr, &nattrs);
        npins += p->pinn;
        nalts += p->altn;
    }
    r->nets = static_cast<lay_nlnet *>(recalloc(static_cast<size_t>(ctreen), sizeof(lay_nlnet)));
    r->parts = static_cast<lay_nlpart *>(recalloc(static_cast<size_t>(cpartn), sizeof(lay_nlpart)));
    r->pins = static_cast<lay_nlpin *>(recalloc(static_cast<size_t>(npins), sizeof(lay_nlpin)));
    r->attrs = static_cast<lay_nlattr *>(recalloc(static_cast<size_t>(nattrs), sizeof(lay_nlattr)));
    r->alts = static_cast<const char **>(recalloc(static_cast<size_t>(nalts), sizeof(char *)));
    if (!r->nets || !r->parts || !r->pins || !r->attrs || !r->alts)
        return neterr(DDB_ENOMEM);
    int na = 0, np = 0, nl = 0;
    for (int i = 0; i < ctreen; i++) {
        const lay_con_tree *t = ctreel[i];
        lay_nlnet &n = r->nets[i];
        n = lay_nlnet{t->name, t->treenum, t->priority, t->mindist, r->attrs + na, 0};
        chainattrs(t->attr, r->attrs + na, &n.nattrs);
        na += n.nattrs;
    }
    r->nparts = 0;
    for (int i = 0; i < cpartn; i++) {
        const lay_con_part *p = cpartl[i];
        if (!written(p))
            continue;
        lay_nlpart &q = r->parts[r->nparts++];
        q = l_nlpart(p->name, static_cast<lay_macro_header *>(pooll[p->macro]->data)->name);
        q.pkgval = p->pkgval;
        q.partnum = p->partnum;
        q.alts = r->alts + nl;
        q.nalts = p->altn;
        for (int k = 0; k < p->altn; k++)
            r->alts[nl++] = caltphl[p->alts[k]];
        q.attrs = r->attrs + na;
        chainattrs(p->attr, r->attrs + na, &q.nattrs);
        na += q.nattrs;
        q.pins = r->pins + np;
        q.pinn = p->pinn;
        for (int k = 0; k < p->pinn; k++) {
            const lay_con_pin *pin = p->pins[k];
            lay_nlpin &o = r->pins[np++];
            o = l_nlpin(pin->name, pin->netnum);
            o.width = pin->width;
            for (int s = 0; s < LAY_NSWAP; s++)
                o.swap[s] = pin->swap[s];
            o.ident[0] = pin->ident[0];
            o.ident[1] = pin->ident[1];
            o.attrs = r->attrs + na;
            chainattrs(pin->attr, r->attrs + na, &o.nattrs);
            na += o.nattrs;
        }
    }
    return 0;
}

int writecon(ddb_handle h)
{
    netrecs r{};
    int ret = buildrecs(&r);
    if (ret == 0)
        ret = l_wrnetlist(h, r.nets, ctreen, r.parts, r.nparts);
    freerecs(&r);
    return ret;
}
