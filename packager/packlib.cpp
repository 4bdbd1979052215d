// Logical library resolution and part records: for each plan part, its
// part name list attributes, its library entry (class 900, taken from the
// library file into the design file when needed), the logical part and the
// records of the entry's body; see pack.h.
//
// Logical library entry (class 900, named after the logical part; strings
// at most 40 characters). Head: an optional 15 (main part), then exactly one
// of 1 package, 7 package a requested package may replace, 16 main part's
// entry (a sub part), 9 virtual part, 20 purely logical part. Body records
// until 0, allowed per kind of entry (V virtual, P physical):
//   2  int n, n logical pins              V P   pin list
//   3  net name, int n, n physical pins   V P   fixed net ("" internal,
//                                               "$attr" named by attribute)
//   4  int n, n x (pin, 5 ints)             P   swap data
//   5  int k, int j, k names, j x k pins    P   pin translation
//   6  -                                  V P   logical pins = physical pins
//   8  int n, n logical pins              V P   bus pins
//   10 11 12 13  pin, attribute           V     routing width, minimum
//                                               distance, priority, power
//                                               width of the pin's net
//   14 name, value                        V P   part attribute
//   17 block, int n, n x (pin, port)      V     block call
//   18 pin, net attribute, attribute      V     net attribute
//   19 int n, n packages                    P   alternative packages
//   21 name, value, int n, n pins         V P   pin attribute
//
// Part name list (class 850, named after the plain part name): 1 plan;
// 2 attribute, value; 3 pin, attribute, value; 4 int kind, pin, name,
// value (a tag); 0 end.
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "base/sysutil.h"
#include "packager/pack.h"
#include "packager/pack_int.h"

namespace packager {

int choosecpart(const char *full, llib_entry *e, con_part **cp);

namespace {

// A count: not negative.
int rdcount(ddb_handle h, int *n)
{
    if (pk_rdint(h, n) != 0)
        return -1;
    return *n < 0 ? PK_DAMAGED() : 0;
}

// The value of a part attribute: the part name list's first, then the
// physical part's; null none.
const char *partattr(const con_part *cp, const char *name)
{
    int i = findattr(&curattrl, name);
    if (i >= 0)
        return curattrl.v[i].value;
    i = findattr(&cp->attrs, name);
    return i >= 0 ? cp->attrs.v[i].value : nullptr;
}

// Head of an entry: the record code (1, 7, 16, 9 or 20), its string and
// the main-part flag.
int readhead(ddb_handle h, int *head, char *str, int *mainflag)
{
    *mainflag = 0;
    str[0] = '\0';
    for (;;) {
        int code;
        if (pk_rdint(h, &code) != 0)
            return -1;
        switch (code) {
        case 15:
            *mainflag = 1;
            continue;
        case 1:
        case 7:
        case 16:
            *head = code;
            return pk_rdstr(h, str);
        case 9:
        case 20:
            *head = code;
            return 0;
        default:
            return PK_DAMAGED();
        }
    }
}

int readlpattr(const char *plain)
{
    if (f_search(workfile, PK_CLPARTNAMES, plain) != 0)
        return dberr();
    for (;;) {
        int code, kind;
        char a[PK_MAXNAME + 1], b[PK_MAXNAME + 1], c[PK_MAXNAME + 1];
        if (pk_rdint(workfile, &code) != 0)
            return -1;
        switch (code) {
        case 0:
            return f_end(workfile) == 0 ? 0 : dberr();
        case 1:
            if (pk_rdstr(workfile, a) != 0)
                return -1;
            break;
        case 2:
            if (pk_rdstr(workfile, a) != 0 || pk_rdstr(workfile, b) != 0)
                return -1;
            if (strcmp(a, "$") != 0 && strcmp(a, "$llname") != 0 && setattr(&curattrl, a, b) != 0)
                return -1;
            break;
        case 3:
            if (pk_rdstr(workfile, a) != 0 || pk_rdstr(workfile, b) != 0 || pk_rdstr(workfile, c) != 0)
                return -1;
            break;
        case 4: {
            char v[PK_MAXNAME + 1];
            if (pk_rdint(workfile, &kind) != 0 || pk_rdstr(workfile, a) != 0 ||
                pk_rdstr(workfile, b) != 0 || pk_rdstr(workfile, v) != 0 ||
                addtag(kind, a, b, v, plain) != 0)
                return -1;
            break;
        }
        default:
            return PK_DAMAGED();
        }
    }
}

// Record 2: the logical pin list.
int rdpinlist(ddb_handle h, log_part *lp, llib_entry *e)
{
    int n;
    if (rdcount(h, &n) != 0)
        return -1;
    int had = lp->npins > 0;
    if (had)
        prtitem("MSGBADLOGPL", lp->name);
    for (int i = 0; i < n; i++) {
        char name[PK_MAXNAME + 1];
        if (pk_rdstr(h, name) != 0)
            return -1;
        if (had)
            continue;
        int pos = pk_bsearch(lp->npins, [lp, &name](int k) {
            int c = strcmp(lp->pins[k].name, name);
            return c ? c : -1;    // equal names stay in the order read
        });
        pos = -pos - 1;
        if (m_growlist(&lp->pins, lp->npins, &lp->cappins, PK_STEP) != 0)
            return nomem();
        memmove(lp->pins + pos + 1, lp->pins + pos,
                sizeof(log_pin) * static_cast<size_t>(lp->npins - pos));
        lp->pins[pos] = log_pin{-1, 0, ""};
        strcpy(lp->pins[pos].name, name);
        lp->npins++;
    }
    if (had || !e->virt)
        return 0;
    con_part *cp = lp->cpart;
    if (cp->npins > 0) {
        prterr("MSGFATINTERR");
        return -1;
    }
    if (lp->npins == 0)
        return 0;
    cp->pins = static_cast<con_pin *>(m_malloc(sizeof(con_pin) * static_cast<size_t>(lp->npins)));
    if (!cp->pins)
        return nomem();
    cp->npins = lp->npins;
    for (int i = 0; i < lp->npins; i++) {
        con_pin *p = &cp->pins[i];
        memset(p, 0, sizeof *p);
        p->treenum = -1;
        for (int k = 0; k < 5; k++)
            p->swap[k] = -1;
        p->alloc = -1;
        p->used = 1;
        strcpy(p->name, lp->pins[i].name);
        lp->pins[i].phys = i;
    }
    return 0;
}

// Record 6: the logical pins are the physical part's pins.
int allpins(log_part *lp)
{
    if (lp->npins > 0) {
        prtitem("MSGBADLOGPL", lp->name);
        return 0;
    }
    con_part *cp = lp->cpart;
    if (cp->npins == 0)
        return 0;
    lp->pins = static_cast<log_pin *>(m_malloc(sizeof(log_pin) * static_cast<size_t>(cp->npins)));
    if (!lp->pins)
        return nomem();
    lp->npins = lp->cappins = cp->npins;
    for (int i = 0; i < cp->npins; i++) {
        lp->pins[i] = log_pin{-1, 0, ""};
        strcpy(lp->pins[i].name, cp->pins[i].name);
    }
    return 0;
}

// Record 8: bus pins.
int buspins(ddb_handle h, log_part *lp, llib_entry *e)
{
    int n;
    if (rdcount(h, &n) != 0)
        return -1;
    for (int i = 0; i < n; i++) {
        char name[PK_MAXNAME + 1];
        if (pk_rdstr(h, name) != 0)
            return -1;
        int pi = findlogpin(lp, name);
        if (pi < 0 || (!e->virt && lp->pins[pi].phys != -1)) {
            prtitem("MSGBADLOGPL", lp->name);
            return -1;
        }
        if (!e->virt)
            lp->pins[pi].phys = -2;
        lp->pins[pi].bus = 1;
    }
    return 0;
}

// A physical pin that a fixed net or a port claims for the entry: null
// after the report when it is missing or serves another entry.
con_pin *claimpin(con_part *cp, llib_entry *e, const char *pin, const char *missingkey)
{
    int pi = findconpin(cp, pin);
    if (pi < 0) {
        prtpartpin(cp->name, missingkey, pin);
        return nullptr;
    }
    con_pin *p = &cp->pins[pi];
    if (p->alloc >= 0 && p->alloc != e->alloc) {
        prtpartpin(cp->name, "MSGDIFALCPIN", pin);
        return nullptr;
    }
    p->alloc = e->alloc;
    return p;
}

// Record 3: a fixed net.
int logpinnet(ddb_handle h, log_part *lp, llib_entry *e)
{
    con_part *cp = lp->cpart;
    char name[PK_MAXNAME + 1], net[PK_MAXNAME + 1];
    int n, bad = 0;
    if (pk_rdstr(h, name) != 0 || rdcount(h, &n) != 0)
        return -1;
    pk_cpy(net, name);
    if (name[0] == '$') {
        const char *v = partattr(cp, name);
        if (!v) {
            prtpartpin(cp->name, "MSGNOPNETATR", name);
            bad = 1;
        } else {
            pk_cpy(net, v);
            pk_trim(net);
            su_formdname(net);
            if (!net[0]) {
                prtpartpin(cp->name, "MSGBDPNETATR", name);
                bad = 1;
            }
        }
    }
    int t = bad ? -1 : getcon(net, 0);
    if (!bad && t < 0)
        return -1;
    for (int i = 0; i < n; i++) {
        char pin[PK_MAXNAME + 1];
        if (pk_rdstr(h, pin) != 0)
            return -1;
        con_pin *p = bad ? nullptr : claimpin(cp, e, pin, "MSGNOPNETPIN");
        if (!p)
            continue;
        p->fixednet = 1;
        if (!net[0])
            p->joinable = 1;
        if (p->treenum < 0) {
            p->treenum = ctreel[t]->treenum;
            if (!cp->virt || cp->purelog)
                ctreel[t]->pincount++;
        } else if (p->treenum != ctreel[t]->treenum) {
            prtpartpin(cp->name, "MSGMULPIN", pin);
        }
    }
    return 0;
}

// Records 10 to 13 and 18: a value for the net of a logical pin.
int netvalue(ddb_handle h, log_part *lp, int code)
{
    char pin[PK_MAXNAME + 1], attr[PK_MAXNAME + 1], netattr[PK_MAXNAME + 1] = "";
    if (pk_rdstr(h, pin) != 0 || (code == 18 && pk_rdstr(h, netattr) != 0) || pk_rdstr(h, attr) != 0)
        return -1;
    int pi = findlogpin(lp, pin);
    if (pi < 0) {
        prtpartpin(lp->name, "MSGNOPASSPIN", pin);
        return 0;
    }
    const char *v = partattr(lp->cpart, attr);
    if (!v) {
        prtpartpin(lp->name, "MSGNOPASSATR", pin);
        return 0;
    }
    double units = 0;
    int32_t prio = 0;
    const char *badkey = nullptr;
    switch (code) {
    case 10: badkey = pk_parsemm(v, &units) ? "MSGINVRWIDTH" : nullptr; break;
    case 11: badkey = pk_parsemm(v, &units) ? "MSGINVRDIST" : nullptr; break;
    case 12: badkey = pk_parseprio(v, &prio) ? "MSGINVPRIVAL" : nullptr; break;
    case 13: badkey = pk_parsemm(v, &units) ? "MSGINVPWIDTH" : nullptr; break;
    default: break;
    }
    if (badkey) {
        prtpartpin(lp->name, badkey, pin);
        return 0;
    }
    int net = getcon("", 0);
    if (net < 0)
        return -1;
    storestdcon(lp, pi, net);
    con_tree *t = ctreel[net];
    switch (code) {
    case 10: t->routwidth = units; break;
    case 11: t->mindist = units; break;
    case 12: t->priority = prio; break;
    case 13: t->powwidth = units; break;
    default: return addnetattr(t, netattr, v, lp, attr);
    }
    return 0;
}

// Record 17: a block call.
int logblkcall(ddb_handle h, log_part *lp, llib_entry *e)
{
    con_part *cp = lp->cpart;
    char block[PK_MAXNAME + 1];
    int n;
    if (pk_rdstr(h, block) != 0 || rdcount(h, &n) != 0)
        return -1;
    // A block that calls itself, directly or through other blocks, would
    // make instances without end.
    for (int k = curdes; k >= 0 && k < desn; k = desel[k]->parent)
        if (desel[k]->inst >= 0 && strcmp(desel[k]->block, block) == 0) {
            prterr("MSGBADLOGNL");
            return -1;
        }
    if (nextbinstid == INT32_MAX)
        return nomem();
    int32_t inst = nextbinstid++;
    int found = 0, count = desn;
    for (int i = 0; i < count; i++) {
        des_entry d = *desel[i];
        if (!d.blockdef || strcmp(d.block, block) != 0)
            continue;
        if (adddesent(inst, 0, 0, block, d.plan) != 0)
            return -1;
        found = 1;
    }
    if (!found) {
        prtitem("MSGBLKNOTFND", block);
        return -1;
    }
    for (int i = 0; i < n; i++) {
        char pin[PK_MAXNAME + 1], port[PK_MAXNAME + 1], net[2 * PK_MAXNAME + 16];
        if (pk_rdstr(h, pin) != 0 || pk_rdstr(h, port) != 0)
            return -1;
        snprintf(net, sizeof net, "[M%d]%s", inst, port);
        if (strlen(net) > PK_MAXNAME) {
            prtitem("MSGMBINAMLEN", port);
            return -1;
        }
        int t = getcon(net, 0);
        if (t < 0)
            return -1;
        con_pin *p = claimpin(cp, e, pin, "MSGNOPORTPIN");
        if (!p)
            continue;
        p->joinable = 1;
        if (p->treenum < 0)
            p->treenum = ctreel[t]->treenum;
        else if (p->treenum != ctreel[t]->treenum)
            prtpartpin(cp->name, "MSGMULPIN", pin);
    }
    return 0;
}

// Record 19: alternative packages, each once.
int altpackages(ddb_handle h, con_part *cp)
{
    int n;
    if (rdcount(h, &n) != 0)
        return -1;
    for (int i = 0; i < n; i++) {
        char name[PK_MAXNAME + 1];
        if (pk_rdstr(h, name) != 0)
            return -1;
        int k = 0;
        while (k < cp->nalts && strcmp(cp->alts[k], name) != 0)
            k++;
        if (k < cp->nalts)
            continue;
        if (m_growlist(&cp->alts, cp->nalts, &cp->capalts, PK_ATTRSTEP) != 0)
            return nomem();
        strcpy(cp->alts[cp->nalts++], name);
    }
    return 0;
}

// Record 21: an attribute for some physical pins.
int pinattr(ddb_handle h, con_part *cp)
{
    char name[PK_MAXNAME + 1], value[PK_MAXNAME + 1];
    int n;
    if (pk_rdstr(h, name) != 0 || pk_rdstr(h, value) != 0 || rdcount(h, &n) != 0)
        return -1;
    for (int i = 0; i < n; i++) {
        char pin[PK_MAXNAME + 1];
        if (pk_rdstr(h, pin) != 0)
            return -1;
        int pi = findconpin(cp, pin);
        if (pi < 0)
            prtpartpin(cp->name, "MSGNOPATRPIN", pin);
        else if (addpinattr(cp, pi, name, value) != 0)
            return -1;
    }
    return 0;
}

// The body records of the entry, after its head.
int readbody(ddb_handle h, log_part *lp, llib_entry *e)
{
    con_part *cp = lp->cpart;
    for (;;) {
        int code;
        if (pk_rdint(h, &code) != 0)
            return -1;
        int r;
        switch (code) {
        case 0:
            return 0;
        case 2: r = rdpinlist(h, lp, e); break;
        case 3: r = logpinnet(h, lp, e); break;
        case 4: r = e->virt ? PK_DAMAGED() : logpinswap(lp, e); break;
        case 5: r = e->virt ? PK_DAMAGED() : logpinxlat(lp, e); break;
        case 6: r = e->virt ? 0 : allpins(lp); break;
        case 8: r = buspins(h, lp, e); break;
        case 10:
        case 11:
        case 12:
        case 13:
        case 18: r = e->virt ? netvalue(h, lp, code) : PK_DAMAGED(); break;
        case 14: {
            char name[PK_MAXNAME + 1], value[PK_MAXNAME + 1];
            r = pk_rdstr(h, name) != 0 || pk_rdstr(h, value) != 0 ? -1 : addpartattr(cp, name, value);
            break;
        }
        case 17: r = e->virt ? logblkcall(h, lp, e) : PK_DAMAGED(); break;
        case 19: r = e->virt ? PK_DAMAGED() : altpackages(h, cp); break;
        case 21: r = pinattr(h, cp); break;
        default: r = PK_DAMAGED(); break;
        }
        if (r != 0)
            return -1;
    }
}

int llibcmp(const llib_entry *e, const char *lib, const char *req)
{
    int c = strcmp(e->libname, lib);
    return c ? c : strcmp(e->reqpkg, req);
}

} // namespace

int getonellibent(const char *part, const char *libname, const char *req, llib_entry **e)
{
    int i = pk_bsearch(llibpn, [libname, req](int k) { return llibcmp(llibpl[k], libname, req); });
    if (i >= 0) {
        *e = llibpl[i];
        return 0;
    }
    if (f_search(workfile, PK_CLLOGLIB, libname) != 0) {
        if (d_errstat != DDB_ENOTFOUND)
            return dberr();
        if (f_search(libfile, PK_CLLOGLIB, libname) != 0) {
            if (d_errstat != DDB_ENOTFOUND)
                return dberr();
            prtitem("MSGNOLIBPART", libname);
            return -1;
        }
        if (f_end(libfile) != 0 || f_refcopy(workfile, libfile, PK_CLLOGLIB, libname, 0) != 0 ||
            f_search(workfile, PK_CLLOGLIB, libname) != 0)
            return dberr();
    }
    int head = 0, mainflag = 0;
    char str[PK_MAXNAME + 1];
    if (readhead(workfile, &head, str, &mainflag) != 0) {
        f_end(workfile);
        return -1;
    }
    if (f_end(workfile) != 0)
        return dberr();
    if (req[0] && head != 7) {
        prtitem("MSGNOPNAMCHG", part);
        return getonellibent(part, libname, "", e);
    }
    llib_entry *n = static_cast<llib_entry *>(m_malloc(sizeof(llib_entry)));
    if (!n)
        return nomem();
    memset(n, 0, sizeof *n);
    n->sub = head == 16;
    n->virt = head == 9 || head == 20;
    n->purelog = head == 20;
    n->mainflag = mainflag != 0;
    n->gatebase = -1;
    n->partequ = -1;
    pk_cpy(n->libname, libname);
    pk_cpy(n->reqpkg, req);
    if (n->sub)
        pk_cpy(n->mainlib, str);
    else
        pk_cpy(n->package, head == 7 && req[0] ? req : str);
    if ((!n->sub && nextpartequc == INT32_MAX) || nextalcequc == INT32_MAX) {
        m_free(n);
        return nomem();
    }
    if (!n->sub)
        n->partequ = nextpartequc++;
    n->alloc = nextalcequc++;
    if (pk_insert(&llibpl, &llibpn, &llibcap, PK_LIBSTEP, -i - 1, n) != 0) {
        m_free(n);
        return nomem();
    }
    *e = n;
    return 0;
}

int getllibpart(const char *part, const char *libname, const char *req, llib_entry **e,
                const char **mainname)
{
    if (getonellibent(part, libname, req, e) != 0)
        return -1;
    llib_entry *s = *e;
    *mainname = s->libname;
    if (!s->sub)
        return 0;
    llib_entry *m;
    if (getonellibent(part, s->mainlib, req, &m) != 0)
        return -1;
    if (!m->mainflag) {
        prtitem("MSGSUBNOMAIN", s->libname);
        return -1;
    }
    s->main = m;
    pk_cpy(s->package, m->package);
    s->partequ = m->partequ;
    s->nooverride = 1;
    *mainname = m->libname;
    return 0;
}

int crealogpart(const char *full, llib_entry *e, con_part *cp, int toplevel,
                const char *mainname, const char *block)
{
    int i = pk_bsearch(lpartn, [full](int k) { return strcmp(lpartl[k]->name, full); });
    if (i >= 0) {
        prtitem("MSGMULPART", full);
        return 0;
    }
    log_part *lp = static_cast<log_part *>(m_malloc(sizeof(log_part)));
    if (!lp)
        return nomem();
    memset(lp, 0, sizeof *lp);
    lp->cpart = cp;
    lp->llib = e;
    lp->toplevel = toplevel != 0;
    pk_cpy(lp->name, full);
    if (pk_insert(&lpartl, &lpartn, &lpartcap, PK_STEP, -i - 1, lp) != 0) {
        m_free(lp);
        return nomem();
    }
    int head = 0, mainflag = 0;
    char str[PK_MAXNAME + 1];
    if (f_search(workfile, PK_CLLOGLIB, e->libname) != 0)
        return dberr();
    if (readhead(workfile, &head, str, &mainflag) != 0 || readbody(workfile, lp, e) != 0) {
        f_end(workfile);
        return -1;
    }
    if (f_end(workfile) != 0)
        return dberr();
    assutlogpins(lp);
    if (adjpinass(lp) != 0)
        return -1;
    setalloccode(lp, e);
    adjphyslibname(cp);
    if (applypintags(lp) != 0)
        return -1;
    if (!cp->multigate)
        for (int k = 0; k < curattrl.n; k++)
            if (addpartattr(cp, curattrl.v[k].name, curattrl.v[k].value) != 0)
                return -1;
    if (addpartattr(cp, "$llname", mainname) != 0)
        return -1;
    if (!toplevel && addpartattr(cp, "$blkname", block) != 0)
        return -1;
    return 0;
}

int storelogpart(const char *full, const char *plain, const char *libname, const char *block,
                 int toplevel, con_part **cp)
{
    freeattrs(&curattrl);
    if (readlpattr(plain) != 0) {
        f_end(workfile);
        return -1;
    }
    if (applyparttags(plain) != 0)
        return -1;
    char req[PK_MAXNAME + 1];
    if (pk_reqattr("$plname", req) != 0) {
        prtitem("MSGBADPLBASS", full);
        return -1;
    }
    llib_entry *e;
    const char *mainname;
    if (getllibpart(full, libname, req, &e, &mainname) != 0)
        return -1;
    if (choosecpart(full, e, cp) != 0)
        return -1;
    if (crealogpart(full, e, *cp, toplevel, mainname, block) != 0)
        return -1;
    int l = findlogpart(full);
    if (l >= 0 && lpartl[l]->cpart == *cp && addplanpart(plain, lpartl[l]) != 0)
        return -1;
    freeattrs(&curattrl);
    return 0;
}

} // namespace packager
