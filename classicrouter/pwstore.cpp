// Batch router core: the kernel's host callbacks, the result output stored
// as the layout's trace element, and the passes; see pwcore.h.
#include "classicrouter/pwcore.h"

#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/errkeep.h"
#include "base/fileacc.h"
#include "base/memalloc.h"
#include "routerprog/rparam/rparam.h"

namespace pathwiz {

// Supplies the kernel's host callbacks, writes its result output as the board's trace element, and
// runs the passes. runpass loads the job if needed and calls a kernel entry point, which reports
// back through hosttab. h_stclear opens the element, the path and via callbacks append records,
// and h_stterm writes the end code; diskactive tells the writers whether an element is open. Paths
// and polygons arrive point by point and collect in cpath and cpoly until their last callback. The
// records have to keep the field order that readpath and readvia expect.
int diskactive;
ddb_handle dfhandle = -1;
pw_pass rpassb[PW_NPASS];
int mstopflag;
// Hooks may be null; the callbacks test them before calling.
pw_ui pw_uihooks;

// Indexed by the pass type that runpass switches on: 2 is IP, 6 is Optim.
const char *const pw_passname[7] = {"Einlesen", "Vollrouter", "IP", "SVP", "CP", "RP", "Optim."};

namespace {

// The path being output: its attributes and points (grown 50 at a time).
struct curpath {
    int layer, net, id, fixed, mode;
    double width;
    lay_poly_point *pts;
    int n, max;
} cpath;

// The polygon being output.
struct curpoly {
    int layer, type, mode, count;
    lay_poly_point *pts;
    int n, max;
} cpoly;

// Starts with 100 points and then grows by 50, so point 101 makes room for 150. On failure the old
// buffer and its count stay valid.
int addpoint(lay_poly_point **pts, int *n, int *max, double x, double y, int kind)
{
    if (*n == *max) {
        int m = *max ? *max + 50 : 100;
        void *p = m_realloc(*pts, sizeof(lay_poly_point) * m);
        if (!p) {
            d_errstat = DDB_ENOMEM;
            return -1;
        }
        *pts = static_cast<lay_poly_point *>(p);
        *max = m;
    }
    (*pts)[*n].x = (float)x;
    (*pts)[*n].y = (float)y;
    (*pts)[*n].kind = (unsigned char)kind;
    (*n)++;
    return 0;
}

// The common failure result of the store callbacks; d_errstat already holds the reason when it is
// called.
int dbfail()
{
    return -1;
}

// ---- Callbacks -------------------------------------------------------------------

int h_curstat(void *, int cons, int routed, int best, int pins, int vias, int deepest, int code,
              int phase, int vialimit, int level, int swaps)
{
    if (pw_uihooks.curstat)
        return pw_uihooks.curstat(cons, routed, best, pins, vias, deepest, code, phase,
                                  vialimit, level, swaps);
    return 0;
}

int h_stoproute(void *)
{
    return pw_uihooks.stoproute ? pw_uihooks.stoproute() : 0;
}

int h_stclear(void *, int store)
{
    if (pw_uihooks.clearws)
        pw_uihooks.clearws();
    // The display is cleared for other values too, but the trace element is rewritten for 1 alone.
    if (store != 1)
        return 0;
    if (diskactive) {
        f_close(dfhandle);
        diskactive = 0;
    }
    dfhandle = f_open(dfilename, 1);
    if (dfhandle < 0)
        return dbfail();
    // A board without this element is fine; other failures end the store before the traces are
    // touched.
    if (f_delete(dfhandle, DDB_CL_LEVELS, dboardname) != 0 && d_errstat != DDB_ENOTFOUND) {
        d_keeperr([] { f_close(dfhandle); });
        return dbfail();
    }
    if (f_storestart(dfhandle, DDB_CL_TRACKS, dboardname, 1) != 0) {
        d_keeperr([] { f_close(dfhandle); });
        return dbfail();
    }
    // Reference indexes belong to one element, so those of an earlier store must not be reused in
    // the new one.
    for (int i = 0; i < padstkn; i++)
        padstkl[i].refid = -1;
    // Set last, so that the writers stay idle if opening or starting the element failed.
    diskactive = 1;
    return 0;
}

int h_stterm(void *)
{
    if (!diskactive)
        return 0;
    // Cleared first, so that a failed end is not tried again on a handle that has been closed.
    diskactive = 0;
    // The 0 is the record code at which readexistlay stops; without it a later load would run into
    // the end of the data.
    if (f_storeint(dfhandle, 0) != 0 || f_end(dfhandle) != 0) {
        d_keeperr([] { f_close(dfhandle); });
        return dbfail();
    }
    if (f_close(dfhandle) != 0)
        return dbfail();
    return 0;
}

int h_stfpoint(void *, int net, int pathid, int dispmode, int layer, double width, int fixed,
               double x, double y, int kind)
{
    // The kernel counts routing positions and the file holds layers, the mapping readpath undoes
    // with trutlay. Negative values pass unchanged.
    cpath.layer = layer >= 0 ? tsiglay(layer) : layer;
    cpath.net = net;
    cpath.id = pathid;
    cpath.fixed = fixed;
    cpath.width = width;
    cpath.mode = dispmode == 1 ? 2 : 1;
    // Empties the path but keeps its buffer for reuse.
    cpath.n = 0;
    return addpoint(&cpath.pts, &cpath.n, &cpath.max, x, y, kind);
}

int h_stnpoint(void *, double x, double y, int kind)
{
    return addpoint(&cpath.pts, &cpath.n, &cpath.max, x, y, kind);
}

int h_stlpoint(void *)
{
    if (pw_uihooks.path)
        pw_uihooks.path(cpath.pts, cpath.n, cpath.layer, cpath.width, cpath.net, cpath.mode);
    // The path has been shown by now; storing is stricter. Traces that readexistlay loaded carry
    // id -1 and are written back, the job's own paths have id 0 and are left out, as is a path of
    // fewer than two points.
    if (!diskactive || cpath.layer < 0 || cpath.n < 2 || cpath.id >= 0)
        return 0;
    ddb_handle h = dfhandle;
    if (f_storeint(h, 17 + (cpath.fixed ? 64 : 0)) != 0 || f_storeint(h, cpath.n) != 0 ||
        f_storeint(h, cpath.layer) != 0 || f_storedbl(h, cpath.width) != 0 ||
        f_storeint(h, cpath.net) != 0)
        return dbfail();
    for (int i = 0; i < cpath.n; i++)
        if (f_storeint(h, cpath.pts[i].kind) != 0 || f_storedbl(h, cpath.pts[i].x) != 0 ||
            f_storedbl(h, cpath.pts[i].y) != 0)
            return dbfail();
    return 0;
}

int h_stvia(void *, int net, int viaid, int, int padstack, int fixed, double x, double y)
{
    if (!diskactive || viaid >= 0)
        return 0;
    // The kernel gives an id, but the file needs the name, so the via is traced back through the
    // table filled from job section 3.
    int i = 0;
    while (i < padstkn && padstkl[i].id != padstack)
        i++;
    if (i == padstkn) {
        d_errstat = DDB_EDAMAGED;
        return dbfail();
    }
    ddb_handle h = dfhandle;
    // Writes the short via form, 2 or 66 when fixed, which readvia takes without the two extra
    // integers. The 0.0 fills the third number that readvia reads and drops.
    if (f_storeint(h, fixed ? 66 : 2) != 0 || f_storedbl(h, x) != 0 || f_storedbl(h, y) != 0 ||
        f_storedbl(h, 0.0) != 0 || f_storeint(h, net) != 0)
        return dbfail();
    // The name is stored at its first via; later vias of the same pad stack reuse the index.
    if (padstkl[i].refid < 0) {
        int idx = f_storenid(h, DDB_CL_PADSTACK, padstkl[i].name);
        if (idx < 0)
            return dbfail();
        padstkl[i].refid = idx;
    }
    if (f_storetid(h, padstkl[i].refid) != 0)
        return dbfail();
    return 0;
}

int h_stpinswap(void *, int, int, int, int)
{
    return 0;
}

int h_stpower(void *, int, int, int, double, double, double)
{
    return 0;
}

int h_stspoly(void *, int count, int dispmode, int layer, int type)
{
    cpoly.layer = layer >= 0 ? tsiglay(layer) : layer;
    cpoly.type = type;
    cpoly.count = count;
    cpoly.n = 0;
    // Type 2 gives mode 0. Type 3 gives 2 when dispmode is 1 and otherwise 1; the remaining types
    // give 2.
    cpoly.mode = type == 2 ? 0 : type == 3 ? (dispmode == 1 ? 2 : 1) : 2;
    return 0;
}

int h_stppoly(void *, double x, double y, int kind)
{
    // More points than h_stspoly announced are refused.
    if (cpoly.n >= cpoly.count) {
        d_errstat = DDB_ENOMEM;
        return dbfail();
    }
    return addpoint(&cpoly.pts, &cpoly.n, &cpoly.max, x, y, kind);
}

int h_stlpoly(void *)
{
    if (pw_uihooks.poly && cpoly.n > 0)
        pw_uihooks.poly(cpoly.pts, cpoly.n, cpoly.layer, cpoly.type, cpoly.mode);
    cpoly.n = 0;
    return 0;
}

// Filled by position, so the entries must follow the member order of r_hostcalls.
const r_hostcalls hosttab = {
    nullptr,     h_curstat, h_stoproute, h_stclear,   h_stterm,  h_stfpoint, h_stnpoint,
    h_stlpoint,  h_stvia,   h_stpinswap, h_stpower,   h_stspoly, h_stppoly,  h_stlpoly,
};

} // namespace

const r_hostcalls *pw_hosttable()
{
    return &hosttab;
}

void pw_sethost()
{
    r_sethost(&hosttab);
}

// termcore runs first because it still needs the open handle and the flags; the kernel error it
// may leave is then cleared. The buffers are freed before their structures are zeroed.
void pw_reset()
{
    termcore();
    rp_clearkernerr();
    m_free(padstkl);
    padstkl = nullptr;
    padstkn = padstkmax = 0;
    m_free(cpath.pts);
    m_free(cpoly.pts);
    cpath = {};
    cpoly = {};
    arelemname[0] = 0;
    bpartside = 2;
    fixpelem = 0;
    diskactive = 0;
    dfhandle = -1;
    mstopflag = 0;
    // Type -1 marks an empty entry, which runpass passes over with result 0.
    for (auto &p : rpassb)
        p = {-1, 0, 0};
    rp_notrouted = -5;
}

namespace {

void say(const char *key)
{
    if (pw_uihooks.msg)
        pw_uihooks.msg(key);
}

// Loads the job when it is not loaded: 0, or the load's failure.
int needload(int all, int *why)
{
    if (loaddone)
        return 0;
    *why = loadcore(all);
    if (*why)
        return -1;
    // Reached after an actual load, not when the job was already there.
    if (pw_uihooks.loaded)
        pw_uihooks.loaded();
    return 0;
}

} // namespace

// Returns 0 when done, 1 when a load pass finds the job loaded, -1 when loading failed with its
// code in why, and -2 when the kernel failed.
int runpass(const pw_pass &p, int *why)
{
    *why = 0;
    int r = 0;
    switch (p.type) {
    case 0:
        if (loaddone)
            return 1;
        say("MSGLOADSTART");
        // Asks for the non-fixed traces as well, which r_evalpaths then evaluates. The routing
        // passes load with 0 and leave them out unless this pass came before.
        if (needload(1, why) != 0)
            return -1;
        r = r_evalpaths();
        break;
    case 1:
        say("MSGFULLSTART");
        if (needload(0, why) != 0)
            return -1;
        r = r_route();
        break;
    case 2:
        say("MSGIPSTART");
        if (needload(0, why) != 0)
            return -1;
        r = r_iroute(p.par1, p.par2);
        break;
    case 3:
        say("MSGSVPSTART");
        if (needload(0, why) != 0)
            return -1;
        r = r_svroute(p.par1);
        break;
    case 4:
        say("MSGCPSTART");
        if (needload(0, why) != 0)
            return -1;
        r = r_croute();
        break;
    case 5:
        say("MSGRPSTART");
        if (needload(0, why) != 0)
            return -1;
        r = r_ruroute();
        break;
    case 6:
        say("MSGOPTSTART");
        if (needload(0, why) != 0)
            return -1;
        // par1 is the number of rounds; a kernel failure or mstopflag ends them early, and a stop
        // still counts as success.
        for (int i = 0; i < p.par1 && r == 0 && !mstopflag; i++)
            r = r_optimize();
        break;
    default:
        return 0;
    }
    return r != 0 ? -2 : 0;
}

} // namespace pathwiz
