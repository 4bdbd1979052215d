// Plan netlists: listing the plans of the design file, packing every plan
// and block instance, and reading one plan netlist (class 901) with its
// nets and parts; see pack.h.
//
// Plan netlist (class 901, one element per plan, strings at most 40):
//   3                                      format mark
//   [4, block name, int flag]              flag 1 top-level plan, 0 block
//                                          definition; without it 1
//   per net: 1, name, int plan net number, 0
//   per part, in any order after the nets:
//     2, part name, library name, int pin count,
//        part attributes {3, name, value}, 0,
//        per pin: pin name, int plan net number (-1 unconnected),
//                 pin attributes {4, name, value}, 0
//     5, part name                         a part that is not packed
//   0                                      end
// Net names: '?' ports, '&' labels (a leading "/&" reads as "&/"), '@'
// plan-internal; every other name is global across plans and instances.
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "packager/pack.h"
#include "packager/pack_int.h"

namespace packager {

namespace {

// The closing 0 of a record; any other value is a damaged element.
int rdclose(ddb_handle h)
{
    int v;
    if (pk_rdint(h, &v) != 0)
        return -1;
    return v != 0 ? PK_DAMAGED() : 0;
}

struct prefixes {
    char part[16], port[16], label[16];
};

int readnet(ddb_handle h, const prefixes *px)
{
    char name[PK_MAXNAME + 1], full[2 * PK_MAXNAME + 2];
    int plannum;
    if (pk_rdstr(h, name) != 0 || pk_rdint(h, &plannum) != 0 || rdclose(h) != 0)
        return -1;
    if (name[0] == '/' && name[1] == '&') {
        name[0] = '&';
        name[1] = '/';
    }
    if (name[0] == '?' || name[0] == '&') {
        const char *pre = name[0] == '?' ? px->port : px->label;
        snprintf(full, sizeof full, "%s%s", pre, name + 1);
        if (strlen(full) > PK_MAXNAME) {
            prtitem(name[0] == '?' ? "MSGMBINAMLEN" : "MSGNBINAMLEN", name);
            return -1;
        }
    } else {
        strcpy(full, name);
    }
    if (plannum < 0) {
        prtitem("MSGINVTREENM", full);
        return -1;
    }
    int net = getcon(full, 0);
    if (net < 0)
        return -1;
    return setplannum(net, plannum);
}

int readpart(ddb_handle h, const prefixes *px, const char *block, int toplevel)
{
    char name[PK_MAXNAME + 1], lib[PK_MAXNAME + 1], full[2 * PK_MAXNAME + 2];
    if (pk_rdstr(h, name) != 0 || pk_rdstr(h, lib) != 0)
        return -1;
    snprintf(full, sizeof full, "%s%s", px->part, name);
    if (strlen(full) > PK_MAXNAME) {
        prtitem("MSGPBINAMLEN", name);
        return -1;
    }
    if (addaepart(name) != 0)
        return -1;
    con_part *cp;
    if (storelogpart(full, name, lib, block, toplevel, &cp) != 0)
        return -1;
    int npins;
    if (pk_rdint(h, &npins) != 0)
        return -1;
    if (npins < 0)
        return PK_DAMAGED();
    if (pk_rdattrs(h, 3, [cp](const char *n, const char *v) { return addpartattr(cp, n, v); }) != 0)
        return -1;
    int l = findlogpart(full);
    log_part *lp = l >= 0 ? lpartl[l] : nullptr;
    for (int i = 0; i < npins; i++) {
        char pin[PK_MAXNAME + 1];
        int plannum;
        if (pk_rdstr(h, pin) != 0 || pk_rdint(h, &plannum) != 0)
            return -1;
        // Pin attributes go to the physical pin of the logical pin.
        auto pinattr = [cp, lp, &pin](const char *n, const char *v) {
            int pi = lp ? findlogpin(lp, pin) : -1;
            if (pi < 0 || lp->pins[pi].phys < 0) {
                prtpartpin(cp->name, "MSGNOPATRPIN", pin);
                return 0;
            }
            return addpinattr(lp->cpart, lp->pins[pi].phys, n, v);
        };
        if (pk_rdattrs(h, 4, pinattr) != 0)
            return -1;
        if (storepincon(full, pin, plannum) != 0)
            return -1;
    }
    return 0;
}

int badformat()
{
    prterr("MSGBADLOGNL");
    return -1;
}

} // namespace

int addaepart(const char *name)
{
    int i = pk_bsearch(aepartn, [name](int k) { return strcmp(aepartl[k], name); });
    if (i >= 0)
        return 0;
    if (m_growlist(&aepartl, aepartn, &aepartcap, PK_STEP) != 0)
        return nomem();
    int pos = -i - 1;
    memmove(aepartl + pos + 1, aepartl + pos, sizeof aepartl[0] * static_cast<size_t>(aepartn - pos));
    pk_cpy(aepartl[pos], name);
    aepartn++;
    return 0;
}

int adddesent(int32_t inst, int toplevel, int blockdef, const char *block, const char *plan)
{
    des_entry *d = static_cast<des_entry *>(m_malloc(sizeof(des_entry)));
    if (!d)
        return nomem();
    d->inst = inst;
    d->parent = curdes;
    d->toplevel = toplevel != 0;
    d->blockdef = blockdef != 0;
    pk_cpy(d->block, block);
    pk_cpy(d->plan, plan);
    if (pk_insert(&desel, &desn, &descap, PK_STEP, desn, d) != 0) {
        m_free(d);
        return nomem();
    }
    return 0;
}

int getdesnames()
{
    ddb_handle h = f_open(desfname, 0);
    if (h < 0)
        return dberr();
    int r = f_first(h, PK_CLPLAN);
    while (r == 0) {
        char plan[PK_MAXNAME + 1], block[PK_MAXNAME + 1] = "";
        pk_cpy(plan, f_curkey);
        int v, flag = 1;
        if (f_loadint(h, &v) != 0 || v != 3) {
            f_close(h);
            return badformat();
        }
        if (f_gettype(h) == F_TYPEINT && f_loadint(h, &v) == 0 && v == 4) {
            if (f_loadstr(h, block, PK_MAXNAME) != 0 || f_loadint(h, &flag) != 0) {
                int st = d_errstat;
                f_close(h);
                d_errstat = st;
                return dberr();
            }
        }
        if (f_end(h) != 0 || adddesent(-1, flag != 0, flag == 0, block, plan) != 0) {
            int st = d_errstat;
            f_close(h);
            d_errstat = st;
            return errflag ? -1 : dberr();
        }
        r = f_next(h);
    }
    int st = d_errstat;
    f_close(h);
    if (st != DDB_ENOTFOUND) {
        d_errstat = st;
        return dberr();
    }
    return 0;
}

int readlnet(const char *plan, const char *block, int toplevel, int32_t inst)
{
    prefixes px;
    if (toplevel) {
        strcpy(px.part, "");
        strcpy(px.port, "[MT]");
        strcpy(px.label, "[LT]");
    } else {
        snprintf(px.part, sizeof px.part, "[P%d]", inst);
        snprintf(px.port, sizeof px.port, "[M%d]", inst);
        snprintf(px.label, sizeof px.label, "[L%d]", inst);
    }
    if (f_refcopy(netlfile, workfile, PK_CLPLAN, plan, 1) != 0 ||
        f_search(netlfile, PK_CLPLAN, plan) != 0)
        return dberr();
    ddb_handle h = netlfile;
    int v, flag = 1;
    if (pk_rdint(h, &v) != 0)
        return -1;
    if (v != 3)
        return badformat();
    if (pk_rdint(h, &v) != 0)
        return -1;
    if (v == 4) {
        char bname[PK_MAXNAME + 1];
        if (pk_rdstr(h, bname) != 0 || pk_rdint(h, &flag) != 0 || pk_rdint(h, &v) != 0)
            return -1;
    }
    if ((flag != 0) != (toplevel != 0))
        return badformat();
    for (; v == 1; ) {
        if (readnet(h, &px) != 0 || pk_rdint(h, &v) != 0)
            return -1;
    }
    for (; v == 2 || v == 5; ) {
        if (v == 5) {
            char name[PK_MAXNAME + 1];
            if (pk_rdstr(h, name) != 0 || addaepart(name) != 0)
                return -1;
        } else if (readpart(h, &px, block, toplevel) != 0) {
            return -1;
        }
        if (pk_rdint(h, &v) != 0)
            return -1;
    }
    if (v != 0)
        return badformat();
    return f_end(h) == 0 ? 0 : dberr();
}

int packdes(const char *plan, const char *block, int toplevel, int32_t inst)
{
    char line[LA_MAXTEXT + 3 * PK_MAXNAME + 16];
    if (toplevel)
        snprintf(line, sizeof line, pk_msg("MSGCURDSETOP"), plan);
    else
        snprintf(line, sizeof line, pk_msg("MSGCURDSEBLK"), inst, block, plan);
    pk_print(line);
    errflag = 0;
    clrinpnet();
    freeintxlt();
    cleartags();
    workfile = f_open(desfname, 1);
    if (workfile < 0)
        return dberr();
    int r = -1;
    char *tname = nullptr;
    if (f_search(workfile, PK_CLPLAN, plan) != 0) {
        if (d_errstat == DDB_ENOTFOUND)
            prtitem("MSGNONETLIST", plan);
        else
            dberr();
    } else if (f_end(workfile) != 0) {
        dberr();
    } else if ((libfile = f_open(libfname, 0)) < 0) {
        dberr();
    } else if (f_tempfname(&tname) != 0 || (netlfile = f_open(tname, 2)) < 0) {
        dberr();
    } else {
        r = readlnet(plan, block, toplevel, inst);
    }
    int used = netlfile >= 0;
    for (ddb_handle *h : {&workfile, &libfile, &netlfile}) {
        if (*h >= 0)
            f_close(*h);
        *h = -1;
    }
    // A temporary file that was used is deleted by its name, and only the
    // name is freed then: once the file is gone another process may take
    // the same name for an empty file of its own.
    if (tname && used) {
        f_unlink(tname);
        m_free(tname);
    } else if (tname) {
        f_freefname(tname);
    }
    if (applynettags() != 0)
        r = -1;
    freeintxlt();
    cleartags();
    return r < 0 || errflag ? -1 : 0;
}

int chkpartpinass()
{
    for (int i = 0; i < lpartn; i++) {
        log_part *lp = lpartl[i];
        int bad = !lp->cpart;
        for (int k = 0; !bad && k < lp->npins; k++)
            bad = lp->pins[k].phys == -1;
        if (bad) {
            prterr("MSGFATINTERR");
            return -1;
        }
    }
    return 0;
}

int packall()
{
    if (desn == 0) {
        prterr("MSGNODESENT");
        return -1;
    }
    for (int i = 0; i < desn; i++) {
        des_entry d = *desel[i];
        if (d.blockdef)
            continue;
        curdes = i;
        int r = packdes(d.plan, d.block, d.toplevel, d.inst);
        curdes = -1;
        if (r != 0)
            return -1;
    }
    if (combbusnets() != 0 || updpincount() != 0)
        return -1;
    setpinwidth();
    return chkpartpinass();
}

} // namespace packager
