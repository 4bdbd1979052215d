// Pass control: the routing runs over the connection list. Initial passes
// with growing channel widths and via limits, a pass without channel limit,
// optimiser passes that re-route whole nets and single connections with
// other cost terms, and a final pass. Each pass reports to the host; a pass
// that re-routes keeps its change only when the routed count does not drop.
// A stop request ends every pass at its next test; the entry point still
// outputs the result.
#include "router/rkern_int.h"

namespace router {

// Channel widths of the initial passes per resolution index (grid steps at
// subgrid 1) and their via limits.
static const int cstab[10][3] = {{2, 4, 12},  {4, 8, 16},  {5, 10, 20}, {6, 12, 24},
                                 {8, 16, 32}, {10, 20, 40}, {4, 8, 16},  {6, 12, 24},
                                 {8, 16, 32}, {10, 20, 40}};
static const int viatab[3] = {0, 2, 3};

// Cost mode words, standard and bus connection.
#define MW_STD 6355
#define MW_STDBUS 2313
#define MW_SMDVIA 3204

static inline int rc_word(int con, int std, int bus)
{
    return rv_lcon[con]->bus ? bus : std;
}

static inline int rc_allrouted(void)
{
    return rv_lroutes >= rv_lconn;
}

static inline int rc_innet(int con, int n)
{
    return n < 0 || rv_lcon[con]->net == n;
}

static void rc_report(int a, int b, int c, int d)
{
    ro_ostat(a, b, c, d);
}

// A routing attempt of the rip-up and clean-up steps: none once a stop is
// requested.
static int rc_route(int con, int channel, int maxvias, int mode, int rolevel, int limitwin)
{
    if (rv_stopflag)
        return 0;
    return rk_routecon(con, channel, maxvias, mode, rolevel, limitwin);
}

int templaystore(int value)
{
    if (rv_autosave == 1)
        ro_outlay();
    return value;
}

void rc_rtchannel(int n, int w, int v)
{
    for (int i = 0; i < rv_lcon.n; i++) {
        if (!rc_innet(i, n) || ru_conexists(i))
            continue;
        if (rv_stopflag)
            return;
        rk_routecon(i, w, v, rc_word(i, MW_STD, MW_STDBUS), -1, w != 0);
    }
    rc_report(-1, w, v, -1);
}

void rc_rtsmdvia(int w)
{
    if (rc_allrouted())
        return;
    for (int i = 0; i < rv_lcon.n; i++) {
        if (ru_conexists(i) || !rv_lec[rv_lcon[i]->net]->powflag)
            continue;
        if (rv_stopflag)
            return;
        rk_routecon(i, w, 0, rc_word(i, MW_STD, MW_STDBUS), -1, w != 0);
    }
    for (int k = 0; k < rv_pin.n && !rv_stopflag; k++)
        if (rv_pin[k]->kind == PK_PIN)
            rk_routesmdvia(k, w, MW_SMDVIA, w != 0);
    rc_report(-1, w, 0, -1);
}

void rc_rtinit(int n)
{
    if (rv_smdviapass == 1 && n < 0)
        rc_rtsmdvia(cstab[rv_residx][1] * rv_subgrid);
    if (rc_allrouted() || rv_stopflag)
        return;
    for (int p = 0; p < 3 && !rc_allrouted() && !rv_stopflag; p++) {
        int v = viatab[p] < rv_maxviacnt ? viatab[p] : rv_maxviacnt;
        rc_rtchannel(n, cstab[rv_residx][p] * rv_subgrid, v);
    }
    if (!rv_stopflag)
        rc_rtchannel(n, 0, rv_maxviacnt);
}

// Clean-up of one routed connection: its route is taken out and the net
// routed again, after the search for a blocking path of another net has
// ripped that one out. The change stays when it routes more, or as many
// with no more vias (1 when it routes more or with fewer vias).
static int cleancon(int c, int v, int type)
{
    int std, bus, narrow = 0;
    switch (type) {
    case 0:
        std = 5252, bus = 7429;
        break;
    case 1:
        std = MW_STD, bus = MW_STDBUS;
        break;
    case 2:
        std = 6277, bus = 6409, narrow = 1;
        break;
    default:
        ri_interr(1138);
    }
    if (!ru_conexists(c))
        return 0;
    rk_savelay();
    rk_clrcostdim();
    int routes = rv_lroutes, vias = rv_lvias, net = rv_lcon[c]->net;
    for (int k = rv_lec[net]->firstpath; k >= 0; k = rv_lpathl[k]->next)
        if (rk_pathlive(rv_lpathl[k]) && rv_lpathl[k]->con == c) {
            rk_delpath(k, 0);
            rk_purgetrees();
            break;
        }
    if (ru_conexists(c)) {
        rk_delcon(c);
        rk_purgetrees();
    }
    if (!ru_conexists(c)) {
        for (int i = 0; i < rv_lcon.n; i++)
            rv_lcon[i]->riplevel = -1;
        rc_report(rv_lec[net]->netnum, -3, v, -1);
        int found = rk_findbadcon(c, v, narrow);
        for (int k = rv_lec[net]->firstcon; k >= 0; k = rv_lcon[k]->next)
            if (!ru_conexists(k))
                rc_route(k, 0, v, rc_word(k, std, bus) | (found ? 32 : 0), -1, narrow);
        if (found) {
            rk_purgecost();
            for (int k = 0; k < rv_lcon.n; k++)
                if (rv_lcon[k]->riplevel == 1 && !ru_conexists(k))
                    rc_route(k, 0, v, rc_word(k, std, bus), -1, narrow);
        }
    }
    if (rv_lroutes > routes || (rv_lroutes == routes && rv_lvias < vias))
        return 1;
    if (rv_lroutes == routes && rv_lvias == vias)
        return 0;
    rk_restlay();
    return 0;
}

// Re-routes the routed connections of one tree net (or of every net) with
// the optimiser's word; a change that loses routed connections is undone.
void rc_optimcon(int n, int v, int type)
{
    int std, bus;
    switch (type) {
    case 0:
        if (rv_optchar < 0 || rv_optchar > 2)
            ri_interr(1167);
        std = rv_optchar == 0 ? 5252 : rv_optchar == 1 ? 5253 : 4740;
        bus = 7429;
        break;
    case 1:
        std = MW_STD, bus = MW_STDBUS;
        break;
    case 2:
        std = 6277, bus = 6409;
        break;
    default:
        ri_interr(1137);
    }
    if (type == 0 ? rv_cleanopt : rv_cleanrout)
        for (int i = 0; i < rv_lcon.n && !rv_stopflag; i++) {
            if (!rc_innet(i, n))
                continue;
            for (int k = 0; k <= rv_maxroret && !rv_stopflag; k++)
                if (!cleancon(i, v, type))
                    break;
        }
    for (int i = 0; i < rv_lcon.n; i++)
        rv_lcon[i]->passmark = 0;
    // Whole tree nets.
    for (;;) {
        int net = n;
        if (n < 0) {
            net = -1;
            for (int i = 0; i < rv_lcon.n && net < 0; i++)
                if (!rv_lcon[i]->passmark && rv_lec[rv_lcon[i]->net]->treeflag)
                    net = rv_lcon[i]->net;
            if (net < 0)
                break;
        } else if (!rv_lec[net]->treeflag) {
            break;
        }
        if (rv_stopflag)
            return;
        rk_savelay();
        int before = rv_lroutes;
        for (int i = 0; i < rv_lcon.n; i++)
            if (rv_lcon[i]->net == net && ru_conexists(i))
                rk_delcon(i);
        rk_purgetrees();
        for (int any = 1; any;) {
            any = 0;
            for (int i = 0; i < rv_lcon.n; i++) {
                if (rv_lcon[i]->net != net)
                    continue;
                rv_lcon[i]->passmark = 1;
                if (ru_conexists(i))
                    continue;
                if (rv_stopflag)
                    return;
                any |= rk_routecon(i, 0, v, rc_word(i, std, bus), -1, 0) > 0;
            }
        }
        if (rv_lroutes < before)
            rk_restlay();
        else
            rk_savelay();
        if (n >= 0)
            break;
    }
    // Single connections.
    if (n < 0) {
        for (int any = 1; any;) {
            any = 0;
            for (int i = 0; i < rv_lcon.n; i++) {
                if (ru_conexists(i) && rv_lcon[i]->passmark)
                    continue;
                if (rv_stopflag)
                    return;
                int before = rv_lroutes;
                rk_savelay();
                if (ru_conexists(i)) {
                    rk_delcon(i);
                    rk_purgetrees();
                }
                any |= rk_routecon(i, 0, v, rc_word(i, std, bus), -1, 0) > 0;
                rv_lcon[i]->passmark = 1;
                if (rv_lroutes < before)
                    rk_restlay();
                else
                    rk_savelay();
            }
        }
    }
    rc_report(-1, 0, v, -1);
}

// ---------------------------------------------------------------------------
// Rip-up

#define MW_FORCE 6259           // first attempt at the connection being forced

static int rc_netnum(int con)
{
    return rv_lec[rv_lcon[con]->net]->netnum;
}

// Stop during a forcing: back to the saved state, nothing done.
static int rc_stopped(void)
{
    if (!rv_stopflag)
        return 0;
    rk_restlay();
    return 1;
}

// Forces one unrouted connection c in by ripping out what blocks it, then
// re-routing what was ripped out; connections that stay unrouted are forced
// in turn one level deeper. The routing state is saved at every improvement
// and restored when a level loses more than maxrocon connections. 1 when
// the routed count grew: a forcing that only shuffles routes counts as
// nothing done, so that the rip-up run cannot go round for ever.
static int ripoutcon(int c, int v, int maxrocon, int maxrolevel, int maxroret, int swap)
{
    for (int i = 0; i < rv_lcon.n; i++)
        rv_lcon[i]->riplevel = -1;
    rv_lcon[c]->riplevel = 0;
    for (int i = 0; i < rv_lpathl.n; i++)
        if (rk_pathlive(rv_lpathl[i]))
            rv_lpathl[i]->routedlevel = -1;
    rk_savelay();
    int start = rv_lroutes;
    int best = rv_lroutes, bestretry = 0, bestlevel = 0, bestq = rk_layunrcompl();
    int bestcon = c, retry = 0, L = 0;
    while (L >= 0) {
        if (L > rv_highrol)
            rv_highrol = L;
        int next = L, pending = 0;
        for (;;) {
            int j = -1;
            for (int i = 0; i < rv_lcon.n && j < 0; i++)
                if (rv_lcon[i]->riplevel == L && !ru_conexists(i))
                    j = i;
            if (j < 0) {
                next = L;
                pending = 0;
                break;
            }
            rk_clrcostdim();
            next = L + 1;
            int done = 0;
            while (retry <= maxroret) {
                if (rc_stopped())
                    return 0;
                if (swap && L == 0) {
                    rc_report(rc_netnum(j), -5, v, 0);
                    int found = rk_findpgswapcon(j, v, next, retry, 0);
                    if (rc_stopped())
                        return 0;
                    if (!found)
                        break;
                }
                rc_report(rc_netnum(j), -2, v, L);
                int jdone = ru_conexists(j);
                if (!jdone) {
                    int narrow = 1;
                    int found = rk_findripoutcon(j, v, maxrocon, next, retry, 1);
                    if (!found) {
                        narrow = 0;
                        found = rk_findripoutcon(j, v, maxrocon, next, retry, 0);
                    }
                    if (!found)
                        break;
                    jdone = rc_route(j, 0, v, MW_FORCE, L, narrow);
                    if (!jdone)
                        jdone = rc_route(j, 0, v, 0, L, 0);
                }
                rk_purgetrees();
                rk_purgecost();
                for (int k = 0; k < rv_lcon.n; k++) {
                    if (rv_lcon[k]->riplevel != next)
                        continue;
                    if (!ru_conexists(k)) {
                        if (rc_stopped())
                            return 0;
                        rc_route(k, 0, v, rc_word(k, MW_STD, MW_STDBUS), next, 0);
                    }
                    if (ru_conexists(k))
                        rv_lcon[k]->riplevel = -1;
                    else
                        pending = 1;
                }
                done = 1;
                if (jdone)
                    break;
                retry++;
            }
            rv_lcon[j]->riplevel = -1;
            if (L == bestlevel) {
                bestcon = j;
                bestretry = retry;
            }
            if (done && best - rv_lroutes <= maxrocon) {
                if (!pending)
                    continue;           // the next connection of this level
                if (L < maxrolevel) {
                    retry = 0;
                    next = L + 1;
                    break;              // one level deeper
                }
            }
            // Worse than allowed: back to the best state, and from there on
            // with the next retry of the best connection.
            rk_restlay();
            if (L == bestlevel) {
                L = -1;
                next = -1;
                pending = 1;
                break;
            }
            for (int i = 0; i < rv_lcon.n; i++)
                if (rv_lcon[i]->riplevel >= bestlevel)
                    rv_lcon[i]->riplevel = -1;
            rv_lcon[bestcon]->riplevel = bestlevel;
            best = rv_lroutes - 1;
            retry = bestretry + 1;
            next = bestlevel;
            pending = 1;
            break;
        }
        if (L < 0)
            break;
        int q = rk_layunrcompl();
        if (rv_lroutes > best || (rv_lroutes == best && q < bestq)) {
            rk_savelay();
            best = rv_lroutes;
            bestretry = retry;
            bestlevel = next;
            bestq = q;
        }
        if (!pending) {
            if (next > 0)
                for (int i = 0; i < rv_lpathl.n; i++) {
                    rt_path *p = rv_lpathl[i];
                    if (rk_pathlive(p) && p->routedlevel >= next)
                        p->routedlevel = -1;
                }
            next--;
        }
        L = next;
    }
    if (rv_lroutes < best)
        rk_restlay();
    rc_report(-1, -1, -1, -1);
    return rv_lroutes > start;
}

// One rip-up pass: every connection that was unrouted at its start is
// forced in turn.
static int ripoutpass(int n, int swap)
{
    for (int i = 0; i < rv_lcon.n; i++)
        rv_lcon[i]->passmark = (uint8_t)ru_conexists(i);
    int did = 0;
    for (int i = 0; i < rv_lcon.n; i++) {
        if (!rc_innet(i, n) || rv_lcon[i]->passmark || ru_conexists(i))
            continue;
        if (rv_stopflag)
            break;
        int before = rv_lroutes;
        did |= ripoutcon(i, rv_maxviacnt, rv_maxrocon, rv_maxrolevel, rv_maxroret, swap);
        if (rc_allrouted())
            break;
        if (rv_lroutes > before && n < 0)
            templaystore(0);
    }
    rk_savelay();
    rc_report(-1, -1, -1, -1);
    return did;
}

static void ripoutrun(int n)
{
    while (!rc_allrouted() && !rv_stopflag) {
        if (!ripoutpass(n, 0))
            break;
        if (rv_pgswapmode == 1 && !rv_stopflag)
            ripoutpass(n, 1);
        if (rc_allrouted())
            break;
        if (!rv_stopflag) {
            rc_optimcon(n, rv_maxviacnt, 2);
            if (n < 0 && !rv_stopflag)
                templaystore(0);
        }
        if (rc_allrouted())
            break;
        if (rv_stopflag)
            continue;
        rc_optimcon(n, rv_maxviacnt, 1);
        if (n < 0 && !rv_stopflag)
            templaystore(0);
    }
}

int rc_rtripout(int n)
{
    ripoutrun(n);
    if (rc_allrouted() || rv_stopflag)
        return rv_lroutes;
    // Forcing can go round between connections that each need the room of
    // the other: forcing one rips out the other, which, forced one level
    // deeper, rips out the first, down to the deepest level, and nothing is
    // gained. A closing round forces what is left with the paths routed at
    // shallower levels of a forcing left in place, so that the search finds
    // a set around them.
    struct lock {
        lock() { rk_riplock = 1; }
        ~lock() { rk_riplock = 0; }
    } held;
    ripoutrun(n);
    return rv_lroutes;
}

// ---------------------------------------------------------------------------
// Evaluation of existing paths

void rc_evalpaths(int v)
{
    for (int i = 0; i < rv_lcon.n; i++)
        rv_lcon[i]->passmark = 0;
    for (;;) {
        int net = -1;
        for (int i = 0; i < rv_lcon.n && net < 0; i++)
            if (!rv_lcon[i]->passmark && rv_lec[rv_lcon[i]->net]->treeflag)
                net = rv_lcon[i]->net;
        if (net < 0)
            break;
        if (rv_stopflag)
            return;
        const rt_net_class *nc = rv_lec[net];
        for (int k = nc->firstcon; k >= 0; k = rv_lcon[k]->next)
            rv_lcon[k]->passmark = 1;
        if (!rk_exdatavail(nc->netnum))
            continue;
        auto unrouted = [&] {
            for (int k = nc->firstcon; k >= 0; k = rv_lcon[k]->next)
                if (!ru_conexists(k))
                    return 1;
            return 0;
        };
        // Evaluates every unrouted connection of the net at stage s0 and,
        // where that fails, at stage s1: 1 when any succeeded, -1 on a stop.
        auto stages = [&](int s0, int s1) {
            int any = 0;
            for (int k = nc->firstcon; k >= 0; k = rv_lcon[k]->next) {
                if (ru_conexists(k))
                    continue;
                if (rv_stopflag)
                    return -1;
                int w = 2052 + rv_lcon[k]->bus;
                if (rk_evalcon(k, v, w, s0) ||
                    (s1 != s0 && !ru_conexists(k) && rk_evalcon(k, v, w, s1)))
                    any = 1;
            }
            return any;
        };
        int r = 1;
        while (r > 0 && unrouted())
            r = stages(0, 0);
        if (r < 0)
            return;
        for (r = unrouted(); r > 0;)
            r = stages(1, 2);
        if (r < 0)
            return;
    }
    for (int i = 0; i < rv_lcon.n; i++) {
        const rt_connection *c = rv_lcon[i];
        if (rv_lec[c->net]->treeflag || ru_conexists(i) || !rk_exdatavail(rv_lec[c->net]->netnum))
            continue;
        if (rv_stopflag)
            return;
        rk_evalcon(i, v, 2052 + c->bus, 0);
    }
    rc_report(-1, 0, v, -1);
}

void rc_rtlayout(int n)
{
    rc_rtinit(n);
    if (!rc_allrouted() && !rv_stopflag && n < 0)
        templaystore(0);
    rc_rtripout(n);
    if (!rv_stopflag)
        rc_report(-2, -1, -1, -1);
    for (int k = 0; k < rv_optcount && !rv_stopflag; k++) {
        if (n < 0)
            templaystore(0);
        rc_optimcon(n, rv_maxviacnt, 0);
    }
    if (!rc_allrouted() && !rv_stopflag)
        rc_rtchannel(n, 0, rv_maxviacnt);
    if (rv_stopflag)
        return;
    rc_report(-1, -1, -1, -1);
}

} // namespace router
