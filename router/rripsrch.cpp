// The rip-up searches. Each runs the wave for an unrouted connection with
// permission to pass through other paths and acts on the chain of paths the
// successful branch went through:
//   - targeted rip-up: the chain is ripped out (its connections take the
//     given rip-up level so that the pass control routes them again); with
//     retries left, the chain is only excluded and the search runs again, so
//     that retry n takes the (n + 1)-th set found; in the pass control's
//     closing round (rk_riplock) the paths routed at shallower levels of
//     the forcing under way are excluded from the start;
//   - bad-connection search: skip dots jump single traces, and the first
//     path of another net jumped on the way is ripped out;
//   - swap search: only paths whose end pin could be swapped with a pin of
//     the connection count, and the swap is made instead of a rip-out.
#include "router/rkern_int.h"

namespace router {

int rk_riplock;

static void rs_ripstates(void)
{
    for (int i = 0; i < rv_lpathl.n; i++) {
        rt_path *p = rv_lpathl[i];
        if (rk_pathlive(p))
            p->ripstate = 0;
    }
}

// One search wave for con: 1 when it reached a destination. The caller
// restores the guards (rs_done) after acting on the result.
static int rs_wave(int con, int maxvias, int rolevel, int limitwin, int sw1, int sw2)
{
    int guard;
    int dest = rk_prepripwave(con, &guard);
    if (dest == -2)
        return 0;
    rv_diagmode = 0;
    return rf_fillmat(rv_lcon[con]->net, dest, 0, maxvias, rolevel, 0, 0, guard, limitwin, sw1,
                      sw2) >= 0;
}

static void rs_done(int con)
{
    setremguard(rv_lcon[con]->net, 1);
    purgemat();
    rk_narrowmark = 0;
}

// Rips out a path: its connections take the current rip-up level, its cells
// the recently-freed marks.
static void rs_ripout(int path)
{
    const rt_path *p = rv_lpathl[path];
    callconent(p->net, p->tree, setrolevel);
    rk_delpath(path, 1);
}

int rk_findripoutcon(int con, int maxvias, int rolevel, int level, int retries, int limitwin)
{
    if (ru_conexists(con))
        ri_interr(1121);
    rs_ripstates();
    if (rk_riplock) {
        // Paths routed at a shallower level of this forcing stay: the set is
        // found around them (they count as excluded).
        for (int i = 0; i < rv_lpathl.n; i++) {
            rt_path *p = rv_lpathl[i];
            if (rk_pathlive(p) && p->routedlevel >= 0 && p->routedlevel < level - 1)
                p->ripstate = 1;
        }
    }
    int ok = 0;
    for (int n = retries;; n--) {
        rk_currolevel = level;
        ok = rs_wave(con, maxvias, rolevel, limitwin, -1, -1);
        if (ok) {
            // Take the chain first: deleting frees new paths.
            for (int k = rv_firstrop; k >= 0;) {
                rt_path *p = rv_lpathl[k];
                int next = p->riplink;
                if (n > 0)
                    p->ripstate = 1;
                else if (rk_pathlive(p))
                    rs_ripout(k);
                k = next;
            }
        }
        rs_done(con);
        if (!ok || n - 1 < 0)
            break;
    }
    redrawpaths();
    purgepathrefs();
    return ok;
}

int rk_findbadcon(int con, int maxvias, int limitwin)
{
    if (ru_conexists(con))
        ri_interr(1135);
    rs_ripstates();
    rk_currolevel = 1;
    int net = rv_lcon[con]->net, done = 0;
    if (rs_wave(con, maxvias, -1, limitwin, -1, -1) && rv_firstrop >= 0) {
        const rt_path *p = rv_lpathl[rv_firstrop];
        if (rk_pathlive(p) && p->net != net) {
            rs_ripout(rv_firstrop);
            done = 1;
        }
    }
    rs_done(con);
    rk_purgetrees();
    return done;
}

int rk_findpgswapcon(int con, int maxvias, int level, int retries, int limitwin)
{
    if (ru_conexists(con))
        ri_interr(1184);
    rs_ripstates();
    int ok = 0;
    for (int n = retries;; n--) {
        rk_currolevel = level;
        const rt_connection *c = rv_lcon[con];
        int pin1 = c->pin1, pin2 = c->pin2 >= 0 ? c->pin2 : -1;
        ok = rs_wave(con, maxvias, 1, limitwin, pin1, pin2);
        if (ok && rv_firstrop >= 0) {
            if (n > 0)
                rv_lpathl[rv_firstrop]->ripstate = 1;
            else
                swappathpin(rv_firstrop, pin1, pin2);
        }
        rs_done(con);
        if (!ok || n - 1 < 0)
            break;
    }
    return ok;
}

} // namespace router
