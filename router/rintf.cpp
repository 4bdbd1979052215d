// Router kernel interface: the call levels, the error state and frame, the
// parameter, distance, layer direction and file name tables, the host
// callback wrappers, the memory hooks and the routing entry points.
#include <string.h>

#include "base/memalloc.h"
#include "layout/geometry/polybuf.h"
#include "router/rkern_int.h"

int r_errstat;
int r_interr;

namespace router {

int callseq;
int errflag;
int memsubact;

static int rutparinit = 1;                  // 1 until the defaults are loaded
static const r_hostcalls *rk_host;          // the registered host or none

// ---------------------------------------------------------------------------
// Parameter tables

int rv_optcount, rv_optchar, rv_maxviacnt, rv_viadelay, rv_channeldly, rv_crossdly,
    rv_dirchgdly, rv_packdly, rv_statdly, rv_maxrocon, rv_maxrolevel, rv_maxroret,
    rv_viagridx, rv_busstrdly, rv_rrarea1dly, rv_rrarea2dly, rv_skippdly, rv_cleanrout,
    rv_cleanopt, rv_powvctunr, rv_autosave, rv_cornercon, rv_unroutsort, rv_mitrmode,
    rv_exorimode, rv_stdlaydly, rv_buslaydly, rv_wavelimoff, rv_grlessviachk, rv_errmode,
    rv_pinentmode, rv_reqsubgr, rv_offgriddly, rv_busmode, rv_smdviapass, rv_pgswapmode,
    rv_reqgrlessm, rv_incoutmode, rv_prefgrid, rv_aprefgrdly;
double rv_borderdist, rv_dhtrapdist, rv_disoldist, rv_powplrunlen, rv_reqspecgrid;
int rv_layat[R_MAXLAYERS];
char swapfname[R_MAXFNAME + 1];

struct rk_parrow {
    int *var;
    int def, lo, hi;
};

static const rk_parrow parptrtab[R_NPARS] = {
    {&rv_optcount, 2, 0, 99},    {&rv_optchar, 0, 0, 2},      {&rv_maxviacnt, 20, 0, 99},
    {&rv_viadelay, 10, 2, 20},   {&rv_channeldly, 3, 0, 10},  {&rv_crossdly, 1, 0, 5},
    {&rv_dirchgdly, 2, 0, 5},    {&rv_packdly, 1, 0, 5},      {&rv_statdly, 10, 0, 50},
    {&rv_maxrocon, 2, 1, 9},     {&rv_maxrolevel, 50, 1, 999}, {&rv_maxroret, 2, 0, 99},
    {&rv_viagridx, 0, 0, 2},     {&rv_busstrdly, 2, 0, 5},    {&rv_rrarea1dly, 5, 0, 10},
    {&rv_rrarea2dly, 2, 0, 10},  {&rv_skippdly, 20, 2, 100},  {&rv_cleanrout, 1, 0, 1},
    {&rv_cleanopt, 1, 0, 1},     {&rv_powvctunr, 0, 0, 1},    {&rv_autosave, 1, 0, 1},
    {&rv_cornercon, 0, 0, 2},    {&rv_unroutsort, 0, 0, 1},   {&rv_mitrmode, 0, 0, 2},
    {&rv_exorimode, 0, 0, 1},    {&rv_stdlaydly, 1, 0, 5},    {&rv_buslaydly, 1, 0, 5},
    {&rv_wavelimoff, 2, 0, 100}, {&rv_grlessviachk, 1, 0, 1}, {&rv_errmode, 1, 0, 1},
    {&rv_pinentmode, 0, 0, 2},   {&rv_reqsubgr, 1, 1, 2},     {&rv_offgriddly, 2, 0, 5},
    {&rv_busmode, 1, 0, 2},      {&rv_smdviapass, 0, 0, 1},   {&rv_pgswapmode, 0, 0, 1},
    {&rv_reqgrlessm, 0, 0, 1},   {&rv_incoutmode, 0, 0, 1},   {&rv_prefgrid, 0, 0, 7},
    {&rv_aprefgrdly, 1, 0, 10},
};

static double *const disttab[R_NDISTS] = {&rv_borderdist, &rv_dhtrapdist, &rv_disoldist,
                                          &rv_powplrunlen, &rv_reqspecgrid};
static const double distdef[R_NDISTS] = {200, 80, 80, 960, 120};

void initrutpars(void)
{
    if (!rutparinit)
        return;
    for (const rk_parrow &r : parptrtab)
        *r.var = r.def;
    for (int i = 0; i < R_NDISTS; i++)
        *disttab[i] = distdef[i];
    for (int i = 0; i < R_MAXLAYERS; i++)
        rv_layat[i] = (i % 2 == 0) ? 1 : 2;
    swapfname[0] = 0;
    rutparinit = 0;
}

// ---------------------------------------------------------------------------
// Error state and frame

void seterr(int status)
{
    errflag = 1;
    r_errstat = status;
}

void ri_fail(int status)
{
    seterr(status);
    throw rk_fault{};
}

void ri_sizeerr(void)
{
    ri_fail(RS_MEMORY);
}

void ri_swaperr(void)
{
    ri_fail(RS_SWAPFILE);
}

void ri_interr(int n)
{
    r_interr = n;
    ri_fail(RS_INTERNAL);
}

void ri_extferr(void)
{
    ri_fail(RS_HOST);
}

void checkrange(int v, int lo, int hi)
{
    if (v < lo || v > hi)
        ri_fail(RS_RANGE);
}

// Closing steps of the levels. Each runs once when the level is left behind,
// also when the host skipped the level.
static void closepadstacks(void)
{
    ru_mc_trmlist(rv_pindefl, rv_pindefn, rv_pindefcap);
}


static void closeplacement(void)
{
    ru_mc_trmptrlist(rv_part);
    for (int i = 0; i < rv_part.n; i++)
        ru_mc_trmlist(rv_part[i]->pins, rv_part[i]->pinn, rv_part[i]->pincap);
    rd_chainspowarealist();
    // Pin identifiers sorted for the connection input (stable insertion
    // sort, so equal identifiers keep their placement order).
    for (int i = 1; i < pinidn; i++) {
        rt_pinid e = pinidl[i];
        int j = i;
        while (j > 0 && pinidl[j - 1].id > e.id) {
            pinidl[j] = pinidl[j - 1];
            j--;
        }
        pinidl[j] = e;
    }
}


static void closefixedpaths(void)
{
    ru_mc_trmptrlist(rv_plcoff);
    ru_mc_trmptrlist(rv_shape);
    ru_mc_trmptrlist(rv_lec);
    ru_mc_trmptrlist(rv_lfixp);
    rd_statconcheck();
}

void checkseq(int level, int stay, int lowest)
{
    int cur = callseq;
    if (!((stay && cur == level) || (cur < level && cur >= lowest)))
        ri_fail(RS_ORDER);
    if (errflag)
        ri_fail(RS_ERRSTATE);
    if (cur <= 3 && level > 3)
        closepadstacks();
    if (cur <= 4 && level > 4)
        rp_closeviadefs();
    if (cur <= 5 && level > 5)
        closeplacement();
    if (cur <= 6 && level > 6)
        rn_closeconnections();
    if (cur <= 7 && level > 7)
        closefixedpaths();
    callseq = level;
}

// ---------------------------------------------------------------------------
// Host callbacks

} // namespace router

void r_sethost(const r_hostcalls *host)
{
    router::rk_host = host;
}

namespace router {

// Calls one callback of the host; a missing host or callback or a non-zero
// answer is a host failure, raised only after the host's frame has returned.
#define RK_HOSTCALL(name, ...)                                                 \
    do {                                                                       \
        if (!rk_host || !rk_host->name)                                        \
            ri_extferr();                                                      \
        if (rk_host->name(rk_host->ctx, ##__VA_ARGS__) != 0)                   \
            ri_extferr();                                                      \
    } while (0)

void ri_curstat(int cons, int routed, int bestrouted, int pins, int vias, int deepestrip,
                int netorcode, int channelorphase, int vialimit, int riplevel, int swaps)
{
    RK_HOSTCALL(r_curstat, cons, routed, bestrouted, pins, vias, deepestrip, netorcode,
                channelorphase, vialimit, riplevel, swaps);
}

int ri_stoproute(void)
{
    if (!rk_host || !rk_host->r_stoproute)
        ri_extferr();
    int r = rk_host->r_stoproute(rk_host->ctx);
    if (r < 0 || r > 3)
        ri_extferr();
    return r;
}

void ri_stclear(int store)
{
    RK_HOSTCALL(r_stclear, store);
}

void ri_stterm(void)
{
    RK_HOSTCALL(r_stterm);
}

void ri_stfpoint(int net, int pathid, int dispmode, int layer, double width, int fixed,
                 double x, double y, int kind)
{
    RK_HOSTCALL(r_stfpoint, net, pathid, dispmode, layer, width, fixed, x, y, kind);
}

void ri_stnpoint(double x, double y, int kind)
{
    RK_HOSTCALL(r_stnpoint, x, y, kind);
}

void ri_stlpoint(void)
{
    RK_HOSTCALL(r_stlpoint);
}

void ri_stvia(int net, int viaid, int dispmode, int padstack, int fixed, double x, double y)
{
    RK_HOSTCALL(r_stvia, net, viaid, dispmode, padstack, fixed, x, y);
}

void ri_stpinswap(int part1, int pin1, int part2, int pin2)
{
    RK_HOSTCALL(r_stpinswap, part1, pin1, part2, pin2);
}

void ri_stpower(int net, int player, int connected, double radius, double x, double y)
{
    RK_HOSTCALL(r_stpower, net, player, connected, radius, x, y);
}

void ri_stspoly(int count, int dispmode, int layer, int type)
{
    RK_HOSTCALL(r_stspoly, count, dispmode, layer, type);
}

void ri_stppoly(double x, double y, int kind)
{
    RK_HOSTCALL(r_stppoly, x, y, kind);
}

void ri_stlpoly(void)
{
    RK_HOSTCALL(r_stlpoly);
}

// ---------------------------------------------------------------------------
// Memory hooks: while a kernel run is open every module of the program takes
// its memory through the kernel's block layer, so that a failed allocation
// anywhere leaves the kernel in its error state.

static void *rk_hookmalloc(size_t len)
{
    void *p = nullptr;
    memsubact = 1;
    try {
        p = ru_mc_dim(len);
    } catch (const rk_fault &) {
        p = nullptr;
    }
    memsubact = 0;
    return p;
}

static void *rk_hookrealloc(void *old, size_t len)
{
    void *p = nullptr;
    memsubact = 1;
    try {
        p = ru_mc_redim(old, len);
    } catch (const rk_fault &) {
        p = nullptr;
    }
    memsubact = 0;
    return p;
}

static void rk_hookfree(void *p)
{
    ru_mc_relblk(p);
}

static const m_hooktab rk_hooks = {rk_hookmalloc, rk_hookrealloc, rk_hookfree};

void rk_installhooks(int on)
{
    m_sethook(on ? &rk_hooks : nullptr);
}

// The path input may go on once routing has begun: at level 8 the existing
// (not fixed) paths and vias are taken without a level change. The error
// state still refuses them there, so that nothing is added to a kernel that
// failed.
void rk_pathlevel(int fixed)
{
    if (!fixed && callseq == 8) {
        if (errflag)
            ri_fail(RS_ERRSTATE);
        return;
    }
    checkseq(7, 1, 4);
}

} // namespace router

using namespace router;

// ---------------------------------------------------------------------------
// Table functions: no level check, no allocation.

int r_getversion(void)
{
    return R_VERSION;
}

int r_setpar(int idx, int value)
{
    initrutpars();
    if (idx < 0 || idx >= R_NPARS) {
        seterr(RS_RANGE);
        return -1;
    }
    const rk_parrow &r = parptrtab[idx];
    switch (value) {
    case -1:
        return *r.var;
    case -2:
        return r.lo;
    case -3:
        return r.hi;
    default:
        break;
    }
    if (value < r.lo || value > r.hi) {
        seterr(RS_RANGE);
        return -1;
    }
    *r.var = value;
    return 0;
}

int r_setlayat(int pos, int value)
{
    initrutpars();
    if (pos < 0 || pos >= R_MAXLAYERS || value < -1 || value > 15) {
        seterr(RS_RANGE);
        return -1;
    }
    if (value == -1)
        return rv_layat[pos] & 15;
    rv_layat[pos] = value;
    return 0;
}

int r_getdist(int idx, double *value)
{
    initrutpars();
    if (idx < 0 || idx >= R_NDISTS || !value) {
        seterr(RS_RANGE);
        return -1;
    }
    *value = *disttab[idx] / 4800.0;
    return 0;
}

int r_setdist(int idx, double inch)
{
    initrutpars();
    double v = inch * 4800.0;
    if (idx < 0 || idx >= R_NDISTS || !(v >= -1e-20)) {
        seterr(RS_RANGE);
        return -1;
    }
    *disttab[idx] = v < 0 ? 0.0 : v;
    return 0;
}

int r_setname(int idx, const char *name)
{
    initrutpars();
    size_t len = name ? strlen(name) : 0;
    if (idx != 1 || len < 1 || len > R_MAXFNAME) {
        seterr(RS_RANGE);
        return -1;
    }
    memcpy(swapfname, name, len + 1);
    return 0;
}

// ---------------------------------------------------------------------------
// Polygon buffer: points arrive in caller units and are held in internal
// units (the offsets are added by the function that takes the polygon).

static void rk_polylevel(void)
{
    if (callseq < 1 || errflag)
        ri_fail(RS_ORDER);
}

int r_clrpoly(void)
{
    return rk_frame([] {
        rk_polylevel();
        p_clearpoly();
        return 0;
    });
}

int r_polypoint(double x, double y, int kind)
{
    return rk_frame([&] {
        rk_polylevel();
        checkrange(kind, 0, 2);
        int r = p_storepoly(x * coordintf, y * coordintf, kind);
        if (r == -2)
            ri_sizeerr();
        if (r != 0)
            ri_fail(RS_RANGE);
        return 0;
    });
}

// ---------------------------------------------------------------------------
// Routing entry points

static void rk_rtprepare(void);

// The existing paths and vias are released once they have been evaluated.
int r_evalpaths(void)
{
    return rk_frame([] {
        checkseq(8, 1, 4);
        rk_rtprepare();
        rv_stopflag = rv_saveflag = rv_redrawflag = 0;
        if (!rv_scrinit)
            ro_oiniscr();
        rc_evalpaths(rv_maxviacnt);
        for (int i = 0; i < rv_expath.n; i++)
            ru_mc_relblk(rv_expath[i]->pts);
        ru_mc_relptrl(rv_expath);
        ru_mc_relptrl(rv_exvia);
        return 0;
    });
}

// Sets the routed counts and the pin guards once per kernel run.
static void rk_rtprepare(void)
{
    if (rv_rtready)
        return;
    rk_setrtcnt();
    rk_inipinguards();
    rv_rtready = 1;
}

// Routing entry points: clear the host's requests, rebuild its display, run
// the pass and output the result. The first entry into the routing level
// sets the routed counts and the pin guards.
template <class F> static int rk_routerun(F pass)
{
    return rk_frame([&] {
        checkseq(8, 1, 4);
        rk_rtprepare();
        rv_stopflag = rv_saveflag = rv_redrawflag = 0;
        ro_oiniscr();
        pass();
        ro_outlay();
        return 0;
    });
}

int r_route(void)
{
    return rk_routerun([] { rc_rtlayout(-1); });
}

int r_iroute(int channel, int vialimit)
{
    if (channel < 0 || vialimit < 0)
        return rk_frame([&]() -> int {
            checkseq(8, 1, 4);
            ri_fail(RS_RANGE);
        });
    return rk_routerun([&] {
        rc_rtchannel(-1, channel, vialimit < rv_maxviacnt ? vialimit : rv_maxviacnt);
    });
}

int r_svroute(int channel)
{
    if (channel < 0)
        return rk_frame([&]() -> int {
            checkseq(8, 1, 4);
            ri_fail(RS_RANGE);
        });
    return rk_routerun([&] { rc_rtsmdvia(channel); });
}

int r_croute(void)
{
    return rk_routerun([] { rc_rtinit(-1); });
}

int r_ruroute(void)
{
    return rk_routerun([] { rc_rtripout(-1); });
}

int r_optimize(void)
{
    return rk_routerun([] { rc_optimcon(-1, rv_maxviacnt, 0); });
}

int r_netroute(int net)
{
    int nc = -1;
    for (int i = 0; i < rv_lcon.n && nc < 0; i++) {
        int c = rv_lcon[i]->net;
        if (c >= 0 && c < rv_lec.n && rv_lec[c]->netnum == net)
            nc = c;
    }
    if (nc < 0)
        return rk_frame([&]() -> int {
            checkseq(8, 1, 4);
            ri_fail(RS_NOCON);
        });
    return rk_routerun([&] { rc_rtlayout(nc); });
}

int r_redraw(void)
{
    return rk_frame([] {
        checkseq(8, 1, 4);
        ro_oiniscr();
        return 0;
    });
}

int r_makeswapsperm(void)
{
    return rk_frame([] {
        checkseq(8, 1, 4);
        ro_outallswaps(1);
        return 0;
    });
}

// ---------------------------------------------------------------------------
// End of a kernel run

int r_term(void)
{
    return rk_frame([] {
        if (callseq < 1) {
            // Nothing is open; whatever a failed r_init left is released
            // all the same, and the error state is cleared.
            ru_freestmem();
            rk_installhooks(0);
            seterr(RS_ORDER);
            errflag = 0;
            return -1;
        }
        ru_termswap();
        ru_freestmem();
        rk_installhooks(0);
        callseq = 0;
        errflag = 0;
        r_errstat = 0;
        r_interr = 0;
        return 0;
    });
}

namespace router {

void r_resetkernel(void)
{
    if (callseq >= 1)
        ru_freestmem();
    rk_installhooks(0);
    callseq = 0;
    errflag = 0;
    r_errstat = 0;
    r_interr = 0;
    memsubact = 0;
    rk_host = nullptr;
    // The tables as at process start: not loaded yet.
    for (const rk_parrow &r : parptrtab)
        *r.var = 0;
    for (double *d : disttab)
        *d = 0;
    rutparinit = 1;
}

} // namespace router
