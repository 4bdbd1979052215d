// Batch router core: the router job and the trace element read into the
// kernel; see pwcore.h.
#include "classicrouter/pwcore.h"

#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/errkeep.h"
#include "base/fileacc.h"
#include "base/memalloc.h"
#include "routerprog/rparam/rparam.h"

namespace pathwiz {

// Loads a board's router job and its stored traces into the routing kernel and shuts the kernel
// down again. loadcore saves the parameters, ends an earlier kernel session, feeds in the job
// through readboard and then the traces through readexistlay. Both readers pull tagged records
// through an rd, which keeps the first failure and stops further loading. The job has to come
// first: it fills the pad stack table that trace vias are resolved against, and its section 11
// starts the kernel. The file and board names, the pad stack table and loaddone are shared with
// the passes and store callbacks.
char dfilename[PW_MAXDIR + 1], dboardname[PW_MAXNAME + 1];
// bpartside is a top layer index, not a count: readlaypar asks for bpartside + 1 layers, so the
// default 2 means three.
int initdone, loaddone, bpartside = 2;
pw_padstk *padstkl;
int padstkn, padstkmax;
char arelemname[PW_MAXNAME + 1];
// Fixed state of the record being read: 1 throughout a job, bit 64 of the record code in a trace
// element.
int fixpelem;

namespace {

// A reader's failure: which layer reported it.
struct rd {
    ddb_handle h;
    int err = 0;               // -1 database, -2 kernel
    int all = 0;               // non-fixed records wanted
    int pathid = 0;            // 0 job, -1 trace element

    // A later failure leaves err as it is, so finish reports the layer that failed first.
    bool db(int r)
    {
        if (r != 0 && !err)
            err = -1;
        return r == 0;
    }
    bool kern(int r)
    {
        if (r != 0 && !err)
            err = -2;
        return r == 0;
    }
    // err is tested before loading, so a chain of reads can be checked once at its end.
    bool gi(int *v) { return !err && db(f_loadint(h, v)); }
    bool gd(double *v) { return !err && db(f_loaddbl(h, v)); }
    bool gs(char *buf) { return !err && db(f_loadstr(h, buf, PW_MAXNAME)); }
    // For values that load without error but make no sense; no database call has set a status
    // then, so it is set here.
    void bad()
    {
        if (!err) {
            d_errstat = DDB_EDAMAGED;
            err = -1;
        }
    }
};

int addpadstk(int id, const char *name)
{
    if (padstkn == padstkmax) {
        // Grows by five entries, 0 to 5 to 10. The result goes through p so that padstkl still
        // holds the old table when memory runs out.
        void *p = m_realloc(padstkl, sizeof(pw_padstk) * (padstkmax + 5));
        if (!p) {
            d_errstat = DDB_ENOMEM;
            return -1;
        }
        padstkl = static_cast<pw_padstk *>(p);
        padstkmax += 5;
    }
    padstkl[padstkn].id = id;
    // -1 until h_stvia has stored the name in the element being written.
    padstkl[padstkn].refid = -1;
    snprintf(padstkl[padstkn].name, sizeof padstkl[padstkn].name, "%s", name);
    padstkn++;
    return 0;
}

// The routing position of a layer of the job, or a reason to skip it: a
// layer without position (trutlay's answer) and codes other than -1.
bool routedlayer(int layer, int *pos)
{
    *pos = trutlay(layer);
    return *pos >= 0 || *pos == -1;
}

// Takes the fields in the order h_stlpoint writes them. A path that is not entered is still read
// to its last point, because the next record code follows directly.
void readpath(rd &r)
{
    int n, layer, net;
    double width;
    if (!r.gi(&n) || !r.gi(&layer) || !r.gd(&width) || !r.gi(&net))
        return;
    if (n < 0) {
        r.bad();
        return;
    }
    if (net < 0)
        net = -1;
    int pos = layer >= 0 ? trutlay(layer) : -1;
    // With all at 0 a path of code 17 is read past, while a fixed one, 17 + 64 = 81, goes to the
    // kernel if its layer has a routing position.
    bool enter = pos >= 0 && (fixpelem || r.all);
    if (enter && !r.kern(r_clrpath()))
        return;
    for (int i = 0; i < n; i++) {
        int kind;
        double x, y;
        if (!r.gi(&kind) || !r.gd(&x) || !r.gd(&y))
            return;
        if (enter && !r.kern(r_pathpoint(x, y, kind)))
            return;
    }
    if (enter)
        r.kern(r_conpath(net, r.pathid, pos, width, fixpelem));
}

// The pad stack reference of a via: its id through the name table, noted
// on the reference so that each name is looked up once.
bool viastack(rd &r, int *stack)
{
    int32_t cls, id;
    ddb_ref_entry *e;
    if (!r.db(f_loadrid(r.h, &cls, &e, &id)))
        return false;
    if (cls != DDB_CL_PADSTACK) {
        r.bad();
        return false;
    }
    // A negative id is a name not resolved yet. A name that the job did not define cannot be
    // placed, so the data counts as damaged.
    if (id < 0) {
        int i = 0;
        while (i < padstkn && strcmp(padstkl[i].name, e->name) != 0)
            i++;
        if (i == padstkn) {
            r.bad();
            return false;
        }
        id = padstkl[i].id;
        if (!r.db(f_setlastid(r.h, id)))
            return false;
    }
    *stack = id;
    return true;
}

// simple marks the short record, code 2; code 5 and job section 16 carry two more integers. Those
// and z are read to stay in step with the file, then dropped.
void readvia(rd &r, int simple)
{
    double x, y, z;
    int a, b, net, stack;
    if (!r.gd(&x) || !r.gd(&y) || !r.gd(&z))
        return;
    if (!simple && (!r.gi(&a) || !r.gi(&b)))
        return;
    if (!r.gi(&net) || !viastack(r, &stack))
        return;
    if (net < 0)
        net = -1;
    if (fixpelem || r.all)
        r.kern(r_convia(net, r.pathid, x, y, stack, fixpelem));
}

// The points stay in the kernel for the section that follows, such as the border (2) or a pad (4),
// whose calls pass no points themselves.
void readpoly(rd &r)
{
    int n;
    if (!r.gi(&n) || !r.kern(r_clrpoly()))
        return;
    if (n < 0) {
        r.bad();
        return;
    }
    for (int i = 0; i < n; i++) {
        int kind;
        double x, y;
        if (!r.gi(&kind) || !r.gd(&x) || !r.gd(&y) || !r.kern(r_polypoint(x, y, kind)))
            return;
    }
}

// Section 11: the kernel prepared and started.
void startkernel(rd &r)
{
    int n, nets[RP_MAXPOS];
    if (!r.gi(&n))
        return;
    // Checked before the loop fills nets, which has room for RP_MAXPOS entries. The failure counts
    // as the kernel's, hence r_errstat.
    if (n < 0 || n > RP_MAXPOS) {
        r_errstat = RS_RANGE;
        r.err = -2;
        return;
    }
    for (int i = 0; i < n; i++)
        if (!r.gi(&nets[i]))
            return;
    // preprouter numbers its failures the other way round from a reader: -1 is the kernel, -2 the
    // database.
    int p = preprouter();
    if (p == -1) {
        r.err = -2;
        return;
    }
    if (p == -2) {
        r.err = -1;
        return;
    }
    // Set before r_init, so that termcore still ends the kernel and frees its swap when r_init
    // fails.
    initdone = 1;
    r.kern(r_init(RP_UNIT, bresol, bmindist, bstdwidth, bsiglayers, n, nets, 1));
}

// One section of the job; 1 at its end.
int jobsection(rd &r, int tag)
{
    int a, b, pos;
    double x, y, z;
    char name[PW_MAXNAME + 1];
    switch (tag) {
    case 0:
        return 1;
    case 1:
        readpoly(r);
        break;
    case 2:
        r.kern(r_border());
        break;
    case 3:
        if (r.gi(&a) && r.gs(name) && r.gd(&x) && r.gd(&y) && r.gd(&z)) {
            // Kept in the name table as well as in the kernel: trace vias refer to a pad stack by
            // name, while h_stvia receives its id.
            if (addpadstk(a, name) != 0)
                r.err = -1;
            else
                r.kern(r_padstack(a, x, y, z));
        }
        break;
    case 4:
        if (r.gi(&a) && r.gi(&b) && routedlayer(b, &pos))
            r.kern(r_paddef(a, pos));
        break;
    case 5: {
        double angle, width;
        int layoff, mirror, pinid, stack;
        if (r.gd(&x) && r.gd(&y) && r.gi(&layoff) && r.gd(&angle) && r.gi(&mirror) &&
            r.gi(&pinid) && r.gi(&stack) && r.gd(&width)) {
            // A stored width of 0 means that the pin has none of its own: the kernel gets
            // bstdwidth with own 0. A stored 20 is passed as 20 with own 1.
            int own = width > 1e-20;
            r.kern(r_plcpin(pinid, pinid, -1, x, y, layoff, angle, mirror, stack,
                            own ? width : bstdwidth, own));
        }
        break;
    }
    case 6: {
        int net, prio, pinid;
        if (r.gi(&net) && r.gi(&prio) && r.gd(&x) && r.gi(&pinid))
            r.kern(r_storecon(net, prio, x, 1, &pinid));
        break;
    }
    case 7:
    case 8:
        if (r.gi(&a) && r.gi(&b) && routedlayer(a, &pos))
            r.kern(tag == 7 ? r_plcjctcop(pos, b) : r_plccopper(pos, b));
        break;
    case 9:
        if (r.gi(&a) && routedlayer(a, &pos))
            r.kern(r_plcfarea(pos));
        break;
    case 10:
        if (r.gi(&a))
            r.kern(r_viastack(a));
        break;
    case 11:
        startkernel(r);
        break;
    case 12:
        if (r.gi(&a))
            bpartside = a;
        break;
    case 13:
        if (r.gs(name))
            snprintf(arelemname, sizeof arelemname, "%s", name);
        break;
    case 14:
        if (r.gi(&a) && r.gi(&b))
            r.kern(r_plcpowarea(a, b));
        break;
    case 15:
        readpath(r);
        break;
    case 16:
        readvia(r, 0);
        break;
    default:
        r.bad();
    }
    return 0;
}

// Closes the file of a reader, keeping the status of its failure.
int finish(rd &r, int loading)
{
    if (r.err) {
        d_keeperr([&] {
            if (loading)
                f_end(r.h);
            f_close(r.h);
        });
        return r.err;
    }
    if ((loading && f_end(r.h) != 0) || f_close(r.h) != 0)
        return -1;
    return 0;
}

} // namespace

// Looks at the start of the job ahead of the full load, to size the layer table. A missing file or
// job is no failure and leaves the table alone.
int readlaypar(const char *file, const char *name)
{
    ddb_handle h = f_open(file, 0);
    if (h < 0)
        return d_errstat == DDB_ENOFILE ? 0 : -1;
    if (f_search(h, DDB_CL_ROUTJOB, name) != 0) {
        int st = d_errstat;
        if (st != DDB_ENOTFOUND)
            f_end(h);
        f_close(h);
        d_errstat = st;
        return st == DDB_ENOTFOUND ? 0 : -1;
    }
    int tag, v;
    // Stops at the first other tag: 12, 1, 11 sets bpartside to 1, but in 11, 0, 12, 1 the 12 is
    // not reached.
    while (f_loadint(h, &tag) == 0 && tag == 12 && f_loadint(h, &v) == 0)
        bpartside = v;
    f_end(h);
    f_close(h);
    if (bpartside >= 1 && bpartside < bmaxlayers && initlaytab(bpartside + 1) != 0)
        rp_clearkernerr();
    return 0;
}

// Stops at the first value the kernel refuses; those before it stay set. A bgriddist of 24 is
// passed as 24 / 960 = 0.025.
int setintarpar()
{
    if (r_setpar(12, bviagrid) != 0 || r_setpar(2, btrviamax) != 0 ||
        r_setpar(23, btrongrid) != 0 || r_setpar(24, btrongrid) != 0 ||
        r_setpar(30, btrpinct) != 0 || r_setpar(31, bsubgrid) != 0 ||
        r_setdist(4, bgriddist / 960.0) != 0) {
        rp_clearkernerr();
        return -1;
    }
    return 0;
}

int readboard(const char *file, const char *name)
{
    rd r;
    r.h = f_open(file, 0);
    if (r.h < 0)
        return -1;
    if (f_search(r.h, DDB_CL_ROUTJOB, name) != 0) {
        r.err = -1;
        return finish(r, f_isloading(r.h));
    }
    // Paths and vias of the job are entered as fixed although r.all is 0. Their id 0 keeps the
    // store callbacks from copying them into the trace element.
    fixpelem = 1;
    r.pathid = 0;
    for (;;) {
        int tag;
        if (!r.gi(&tag))
            break;
        if (jobsection(r, tag) != 0)
            break;
        if (r.err)
            break;
    }
    int res = finish(r, 1);
    if (res == 0 && r_clrpoly() != 0)
        return -2;
    return res;
}

int readexistlay(const char *file, const char *name, int all)
{
    rd r;
    r.h = f_open(file, 0);
    if (r.h < 0)
        return -1;
    if (f_search(r.h, DDB_CL_TRACKS, name) != 0) {
        // A board without traces is a normal case with nothing to load.
        if (d_errstat == DDB_ENOTFOUND) {
            f_close(r.h);
            return 0;
        }
        r.err = -1;
        return finish(r, f_isloading(r.h));
    }
    r.all = all;
    r.pathid = -1;
    for (;;) {
        int code;
        if (!r.gi(&code))
            break;
        // Bit 64 is split off before the code is compared: 66 is a fixed via of code 2.
        fixpelem = (code & 64) != 0;
        code &= ~64;
        if (code == 0)
            break;
        if (code == 2 || code == 5) {
            readvia(r, code == 2);
        } else if (code == 17) {
            readpath(r);
        } else if (code == 31) {
            // Rules of the item before: the router has no use for them.
            int n;
            char rule[PW_MAXNAME + 1];
            if (r.gi(&n)) {
                if (n < 0)
                    r.bad();
                for (int i = 0; i < n && !r.err; i++)
                    r.gs(rule);
            }
        } else {
            r.bad();
        }
        if (r.err)
            break;
    }
    return finish(r, 1);
}

// Returns 0 when loaded, -1 for a database failure and -2 for a kernel failure. The pad stack
// table keeps its memory and starts again at zero entries.
int loadcore(int all)
{
    padstkn = 0;
    arelemname[0] = 0;
    diskactive = 0;
    if (savearpar(dfilename, dboardname) != 0)
        return -1;
    if (initdone) {
        // termcore reports the kernel as -1 and the swap as -2, so its codes are exchanged for the
        // caller.
        int t = termcore();
        if (t != 0)
            return t == -1 ? -2 : -1;
    }
    int r = readboard(dfilename, dboardname);
    if (r == 0 && !initdone) {
        // A job without its power layer section never started the kernel.
        d_errstat = DDB_EDAMAGED;
        r = -1;
    }
    if (r == 0)
        r = readexistlay(dfilename, dboardname, all);
    if (r != 0)
        return r;
    loaddone = 1;
    return 0;
}

// Runs both shutdown steps even if the first fails, and clears the flags either way; a failure of
// r_term takes precedence over one of rp_freeswap.
int termcore()
{
    if (!initdone)
        return 0;
    int r = 0;
    if (diskactive) {
        f_close(dfhandle);
        // Cleared before r_term, so that a store callback during it does not write to the closed
        // handle.
        diskactive = 0;
        dfhandle = -1;
    }
    if (r_term() != 0)
        r = -1;
    if (rp_freeswap() != 0 && r == 0)
        r = -2;
    initdone = loaddone = 0;
    return r;
}

} // namespace pathwiz
