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

void rc_rtlayout(int n)
{
    rc_rtinit(n);
    if (!rc_allrouted() && !rv_stopflag && n < 0)
        templaystore(0);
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
