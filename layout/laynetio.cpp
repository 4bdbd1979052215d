// Physical netlist: the class 200 element, read in its tagged and its older
// untagged form and written in the tagged form; see laynet.h for the layout.
#include <string.h>

#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/memalloc.h"
#include "layout/laynet.h"
#include "layout/laynet_int.h"

#define TAG_END 0
#define REC_TREE 1
#define REC_PART 2
#define OLD_EXTENDED -2         // older form: more fields follow

// Sets d_errstat and returns -1.
static int neterr(int status)
{
    d_errstat = status;
    return -1;
}

// Two strings of an attribute (name, value).
static int loadattr(ddb_handle h, char *name, char *value)
{
    if (f_loadstr(h, name, LAY_MAXNAME) < 0 || f_loadstr(h, value, LAY_MAXNAME) < 0)
        return -1;
    return 0;
}

// ---------------------------------------------------------------------------
// Reading

// One net; the record is appended first, so that whatever fails later is
// released with the rest of the netlist.
static int readtree(ddb_handle h, int tagged)
{
    char name[LAY_MAXNAME + 1], value[LAY_MAXNAME + 1];
    if (f_loadstr(h, name, LAY_MAXNAME) < 0)
        return -1;
    lay_con_tree *t = li_newtree(name);
    if (!t)
        return neterr(DDB_ENOMEM);
    if (li_appendtree(t) < 0) {
        m_free(t);
        return neterr(DDB_ENOMEM);
    }
    int n;
    double dist = 0.0;
    if (f_loadint(h, &n) < 0)
        return -1;
    if (tagged) {
        t->treenum = n;
        for (;;) {
            int tag;
            if (f_loadint(h, &tag) < 0)
                return -1;
            if (tag == TAG_END)
                break;
            switch (tag) {
            case 1:
                if (f_loadint(h, &t->priority) < 0)
                    return -1;
                break;
            case 2:
                if (f_loaddbl(h, &dist) < 0)
                    return -1;
                break;
            case 3:                 // no net value of this number: passed over
                if (f_loadskipsect(h) < 0)
                    return -1;
                break;
            case 4:
                if (loadattr(h, name, value) < 0)
                    return -1;
                if (li_addtreeattr(t, name, value) < 0)
                    return neterr(DDB_ENOMEM);
                break;
            default:
                return D_DAMAGED();
            }
        }
    } else if (n == OLD_EXTENDED) {
        if (f_loadint(h, &t->treenum) < 0 || f_loadint(h, &t->priority) < 0
            || f_loaddbl(h, &dist) < 0)
            return -1;
    } else {
        t->treenum = n;
    }
    t->mindist = static_cast<float>(dist);
    t->airline = -1;
    t->aldirty = 1;
    if (t->mindist > maxctreerdist)
        maxctreerdist = t->mindist;
    return 0;
}

// One alternatives tag: the count and the names.
static int readalts(ddb_handle h, lay_con_part *p)
{
    char name[LAY_MAXNAME + 1];
    int n, cap = 0;
    if (f_loadint(h, &n) < 0)
        return -1;
    if (n < 0)
        return D_DAMAGED();
    for (int i = 0; i < n; i++) {
        if (f_loadstr(h, name, LAY_MAXNAME) < 0)
            return -1;
        int a = addaltphname(name);
        if (a < 0 || li_netgrow(&p->alts, p->altn, &cap) < 0)
            return neterr(DDB_ENOMEM);
        p->alts[p->altn++] = a;
    }
    li_nettrim(&p->alts, p->altn, &cap);
    return 0;
}

// One pin of part p, appended to its pin table (capacity *cap).
static int readpin(ddb_handle h, int tagged, lay_con_part *p, int *cap)
{
    char name[LAY_MAXNAME + 1], value[LAY_MAXNAME + 1];
    if (f_loadstr(h, name, LAY_MAXNAME) < 0)
        return -1;
    lay_con_pin *pin = li_newpin(name);
    if (!pin)
        return neterr(DDB_ENOMEM);
    if (li_netgrow(&p->pins, p->pinn, cap) < 0) {
        m_free(pin);
        return neterr(DDB_ENOMEM);
    }
    p->pins[p->pinn++] = pin;
    int n;
    double width = 0.0;
    if (f_loadint(h, &n) < 0)
        return -1;
    if (tagged) {
        pin->netnum = n;
        for (;;) {
            int tag, v;
            if (f_loadint(h, &tag) < 0)
                return -1;
            if (tag == TAG_END)
                break;
            switch (tag) {
            case 1:
                if (f_loaddbl(h, &width) < 0)
                    return -1;
                break;
            case 2:
                for (short &s : pin->swap) {
                    if (f_loadint(h, &v) < 0)
                        return -1;
                    s = static_cast<short>(v);
                }
                break;
            case 3:
                if (f_loadint(h, &pin->ident[0]) < 0 || f_loadint(h, &pin->ident[1]) < 0)
                    return -1;
                break;
            case 4:
                if (loadattr(h, name, value) < 0)
                    return -1;
                if (li_addpinattr(pin, name, value) < 0)
                    return neterr(DDB_ENOMEM);
                break;
            default:
                return D_DAMAGED();
            }
        }
    } else if (n == OLD_EXTENDED) {
        if (f_loadint(h, &pin->netnum) < 0 || f_loaddbl(h, &width) < 0)
            return -1;
    } else {
        pin->netnum = n;
    }
    pin->width = static_cast<float>(width);
    return 0;
}

static int readpart(ddb_handle h, int tagged)
{
    char name[LAY_MAXNAME + 1], value[LAY_MAXNAME + 1], macro[LAY_MAXNAME + 1];
    int pinn;
    if (f_loadstr(h, name, LAY_MAXNAME) < 0 || f_loadstr(h, macro, LAY_MAXNAME) < 0)
        return -1;
    lay_con_part *p = li_newpart(name);
    if (!p)
        return neterr(DDB_ENOMEM);
    if (li_appendpart(p) < 0) {
        m_free(p);
        return neterr(DDB_ENOMEM);
    }
    p->macro = getmacidx(LAY_PARTCLASS, macro);
    if (p->macro < 0)
        return neterr(DDB_ENOMEM);
    l_poolref(p->macro);
    if (f_loadint(h, &pinn) < 0)
        return -1;
    if (pinn < 0)
        return D_DAMAGED();
    if (tagged) {
        int altsread = 0;
        for (;;) {
            int tag;
            if (f_loadint(h, &tag) < 0)
                return -1;
            if (tag == TAG_END)
                break;
            switch (tag) {
            case 1:
                if (f_loadint(h, &p->pkgval) < 0)
                    return -1;
                break;
            case 2:
                if (f_loadint(h, &p->partnum) < 0)
                    return -1;
                break;
            case 3:
                if (loadattr(h, name, value) < 0)
                    return -1;
                if (li_addpartattr(p, name, value) < 0)
                    return neterr(DDB_ENOMEM);
                break;
            case 4:
                if (altsread)
                    return neterr(DDB_ETYPE);
                altsread = 1;
                if (readalts(h, p) < 0)
                    return -1;
                break;
            default:
                return D_DAMAGED();
            }
        }
    }
    // The table grows pin by pin, so that a damaged count cannot ask for
    // more memory than the stream holds pins.
    int cap = 0;
    for (int i = 0; i < pinn; i++)
        if (readpin(h, tagged, p, &cap) < 0)
            return -1;
    li_nettrim(&p->pins, p->pinn, &cap);
    return 0;
}

int readcon(ddb_handle h)
{
    maxctreerdist = 0.0;
    int v;
    if (f_loadint(h, &v) < 0)
        return -1;
    int tagged = v == LAY_NETTAGGED;
    if (tagged && f_loadint(h, &v) < 0)
        return -1;
    while (v == REC_TREE) {
        if (readtree(h, tagged) < 0 || f_loadint(h, &v) < 0)
            return -1;
    }
    if (li_endtrees() < 0)
        return neterr(DDB_ENOMEM);
    while (v == REC_PART) {
        if (readpart(h, tagged) < 0 || f_loadint(h, &v) < 0)
            return -1;
    }
    li_endparts();
    if (v != 0)
        return D_DAMAGED();
    return 0;
}

// ---------------------------------------------------------------------------
// Writing

static int opentag(ddb_handle h, int tag)
{
    return f_storeint(h, tag) < 0 || f_storeopsect(h) < 0 ? -1 : 0;
}

// Tag `tag` with one attribute per value of the chain, in chain order;
// values without text or without a definition are left out.
static int storeattrs(ddb_handle h, int chain, int tag)
{
    for (int i = chain; i >= 0 && i < pooln; i = pooll[i]->next) {
        lay_pool_entry *e = pooll[i];
        int d = e->sub;
        if (!e->data || d < 0 || d >= pooln || pooll[d]->type != LAY_PT_ATTRDEF || !pooll[d]->data)
            continue;
        if (opentag(h, tag) < 0
            || f_storestr(h, static_cast<char *>(pooll[d]->data), LAY_MAXNAME) < 0
            || f_storestr(h, static_cast<char *>(e->data), LAY_MAXNAME) < 0
            || f_storeclsect(h) < 0)
            return -1;
    }
    return 0;
}

static int storeinttag(ddb_handle h, int tag, const int *v, int n)
{
    if (opentag(h, tag) < 0)
        return -1;
    for (int i = 0; i < n; i++)
        if (f_storeint(h, v[i]) < 0)
            return -1;
    return f_storeclsect(h);
}

static int storedbltag(ddb_handle h, int tag, double v)
{
    return opentag(h, tag) < 0 || f_storedbl(h, v) < 0 || f_storeclsect(h) < 0 ? -1 : 0;
}

static int storetree(ddb_handle h, const lay_con_tree *t)
{
    if (f_storeint(h, REC_TREE) < 0 || f_storestr(h, t->name, LAY_MAXNAME) < 0
        || f_storeint(h, t->treenum) < 0)
        return -1;
    if (t->priority != 0 && storeinttag(h, 1, &t->priority, 1) < 0)
        return -1;
    if (t->mindist > 0.01 && storedbltag(h, 2, t->mindist) < 0)
        return -1;
    if (storeattrs(h, t->attr, 4) < 0)
        return -1;
    return f_storeint(h, TAG_END);
}

static int storepin(ddb_handle h, const lay_con_pin *p)
{
    if (f_storestr(h, p->name, LAY_MAXNAME) < 0 || f_storeint(h, p->netnum) < 0)
        return -1;
    int swap[LAY_NSWAP], anyswap = 0;
    for (int i = 0; i < LAY_NSWAP; i++) {
        swap[i] = p->swap[i];
        anyswap |= swap[i] != -1;
    }
    if (anyswap && storeinttag(h, 2, swap, LAY_NSWAP) < 0)
        return -1;
    if ((p->ident[0] != -1 || p->ident[1] != -1) && storeinttag(h, 3, p->ident, 2) < 0)
        return -1;
    if (p->width > 0.01 && storedbltag(h, 1, p->width) < 0)
        return -1;
    if (storeattrs(h, p->attr, 4) < 0)
        return -1;
    return f_storeint(h, TAG_END);
}

static int storepart(ddb_handle h, const lay_con_part *p)
{
    const char *macro = static_cast<lay_macro_header *>(pooll[p->macro]->data)->name;
    if (f_storeint(h, REC_PART) < 0 || f_storestr(h, p->name, LAY_MAXNAME) < 0
        || f_storestr(h, macro, LAY_MAXNAME) < 0 || f_storeint(h, p->pinn) < 0)
        return -1;
    if (p->pkgval != -1 && storeinttag(h, 1, &p->pkgval, 1) < 0)
        return -1;
    if (p->partnum != -1 && storeinttag(h, 2, &p->partnum, 1) < 0)
        return -1;
    if (p->altn > 0) {
        if (opentag(h, 4) < 0 || f_storeint(h, p->altn) < 0)
            return -1;
        for (int i = 0; i < p->altn; i++)
            if (f_storestr(h, caltphl[p->alts[i]], LAY_MAXNAME) < 0)
                return -1;
        if (f_storeclsect(h) < 0)
            return -1;
    }
    if (storeattrs(h, p->attr, 3) < 0 || f_storeint(h, TAG_END) < 0)
        return -1;
    for (int i = 0; i < p->pinn; i++)
        if (storepin(h, p->pins[i]) < 0)
            return -1;
    return 0;
}

int writecon(ddb_handle h)
{
    if (f_storeint(h, LAY_NETTAGGED) < 0)
        return -1;
    for (int i = 0; i < ctreen; i++)
        if (storetree(h, ctreel[i]) < 0)
            return -1;
    for (int i = 0; i < cpartn; i++) {
        int m = cpartl[i]->macro;
        if (m < 0 || m >= pooln || pooll[m]->type != LAY_PT_MACRO || !pooll[m]->data)
            continue;
        if (storepart(h, cpartl[i]) < 0)
            return -1;
    }
    return f_storeint(h, 0);
}
