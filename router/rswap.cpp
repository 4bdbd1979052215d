// Pin and gate swap. Pins that the host declared swappable carry a swap
// record with five keys: group, family, pin class, gate and position. Two
// pins of one gate with the same pin class swap singly; whole pin groups and
// whole gates swap pin by pin, each pin paired with the pin of the same
// position on the other side. A swap exchanges the two pins' nets, trees and
// places in every connection, after the paths that end at either pin are
// ripped out; the working assignments of the two records follow, so that a
// rollback can find and undo every swap made since the last commit.
#include <initializer_list>

#include "router/rkern_int.h"

namespace router {

// Keys of a swap record.
#define SW_GROUP 0
#define SW_FAMILY 1
#define SW_CLASS 2
#define SW_GATE 3
#define SW_POS 4

static void sw_unlink(int net, int pin, int repl)
{
    rt_net_class *nc = rv_lec[net];
    if (nc->firstpin == pin) {
        nc->firstpin = repl;
        return;
    }
    for (int k = nc->firstpin; k >= 0; k = rv_pin[k]->next)
        if (rv_pin[k]->next == pin) {
            rv_pin[k]->next = repl;
            return;
        }
}

void swappins(int a, int b, int restore)
{
    rt_pin *pa = rv_pin[a], *pb = rv_pin[b];
    if (pa->swap < 0)
        ri_interr(1180);
    if (pb->swap < 0)
        ri_interr(1181);
    // Rip out the paths ending at either pin; their connections take the
    // current rip-up level so that the caller routes them again.
    for (int i = 0; i < rv_lpathl.n; i++) {
        const rt_path *p = rv_lpathl[i];
        if (!rk_pathlive(p))
            continue;
        int hit = (p->srckind == IK_PIN && (p->srcid == a || p->srcid == b)) ||
                  (p->dstkind == IK_PIN && (p->dstid == a || p->dstid == b));
        if (!hit)
            continue;
        callconent(p->net, p->tree, setrolevel);
        rk_delpath(i, 0);
    }
    rt_swap_group *sa = rv_pgswap[pa->swap], *sb = rv_pgswap[pb->swap];
    int t = sa->assign[0];
    sa->assign[0] = sb->assign[0];
    sb->assign[0] = t;
    for (int i = 0; i < rv_lcon.n; i++) {
        rt_connection *c = rv_lcon[i];
        for (int *e : {&c->pin1, &c->pin2}) {
            if (*e == a)
                *e = b;
            else if (*e == b)
                *e = a;
        }
    }
    int na = pa->net, nb = pb->net;
    if (na != nb) {
        // Each pin takes the other's place in the other's net chain.
        if (na >= 0)
            sw_unlink(na, a, b);
        if (nb >= 0)
            sw_unlink(nb, b, a);
        int nx = pa->next;
        pa->next = pb->next;
        pb->next = nx;
    }
    pa->net = nb;
    pb->net = na;
    int ot = pa->owntree;
    pa->owntree = pb->owntree;
    pb->owntree = ot;
    pa->tree = pa->owntree;
    pb->tree = pb->owntree;
    if (na != nb) {
        rs_regobj(GO_PIN, a, -1);
        rs_regobj(GO_PIN, b, -1);
    }
    rv_lswaps += restore ? -1 : 1;
}

// Pairs of a group or gate swap: every pin of part pa whose record matches
// `sel` with the first pin of part pb that `partner` accepts. The number of
// pairs, or 0 when a pin has no partner or a record of a pair is fixed.
template <class Sel, class Partner>
static int sw_pairs(int parta, int partb, Sel sel, Partner partner, int *pairs)
{
    const rt_part *ta = rv_part[parta], *tb = rv_part[partb];
    int n = 0;
    for (int i = 0; i < ta->pinn; i++) {
        int p = ta->pins[i].pin;
        if (rv_pin[p]->swap < 0)
            continue;
        const rt_swap_group *sp = rv_pgswap[rv_pin[p]->swap];
        if (!sel(sp))
            continue;
        int q = -1;
        for (int k = 0; k < tb->pinn && q < 0; k++) {
            int c = tb->pins[k].pin;
            if (rv_pin[c]->swap >= 0 && partner(sp, rv_pgswap[rv_pin[c]->swap]))
                q = c;
        }
        if (q < 0 || sp->fixed || rv_pgswap[rv_pin[q]->swap]->fixed)
            return 0;
        pairs[2 * n] = p;
        pairs[2 * n + 1] = q;
        n++;
    }
    return n;
}

int rk_swapgatepin(int a, int b, int doit, int restore)
{
    const rt_pin *pa = rv_pin[a], *pb = rv_pin[b];
    if (pa->part < 0 || pb->part < 0 || pa->swap < 0 || pb->swap < 0)
        return 0;
    const rt_part *ta = rv_part[pa->part], *tb = rv_part[pb->part];
    if (ta->fixed || tb->fixed || ta->netidx < 0 || ta->netidx != tb->netidx)
        return 0;
    const rt_swap_group *sa = rv_pgswap[pa->swap], *sb = rv_pgswap[pb->swap];
    const int *ka = sa->attr, *kb = sb->attr;
    int same = pa->part == pb->part;
    if (ka[SW_GROUP] < 0 || kb[SW_GROUP] < 0 || ka[SW_FAMILY] != kb[SW_FAMILY])
        return 0;
    if ((ka[SW_POS] < 0 || kb[SW_POS] < 0) && !same)
        return 0;
    int samegroup = ka[SW_GROUP] == kb[SW_GROUP];
    // Single pin swap inside one gate.
    if (samegroup && ka[SW_CLASS] >= 0 && ka[SW_CLASS] == kb[SW_CLASS] &&
        ka[SW_GATE] == kb[SW_GATE] && ka[SW_POS] != kb[SW_POS] && same && a != b) {
        if (sa->fixed || sb->fixed)
            return 0;
        if (doit)
            swappins(a, b, restore);
        rk_purgetrees();
        return 1;
    }
    int family = ka[SW_FAMILY];
    rk_scratch s(sizeof(int) * 2 * (size_t)(ta->pinn + 1));
    int *pairs = static_cast<int *>(s.p), n = 0;
    int gateswap = samegroup && same;
    if (!gateswap) {
        // Group swap: pins of A's group and gate with the pins of B's group
        // at the same positions.
        if (((ka[SW_GATE] < 0 && kb[SW_GATE] < 0) || (ka[SW_GATE] == kb[SW_GATE] && same)) &&
            ka[SW_CLASS] >= 0 && kb[SW_CLASS] >= 0) {
            int ga = ka[SW_GROUP], gb = kb[SW_GROUP], gate = ka[SW_GATE];
            n = sw_pairs(
                pa->part, pb->part,
                [&](const rt_swap_group *p) {
                    return p->attr[SW_GROUP] == ga && p->attr[SW_GATE] == gate &&
                           p->attr[SW_FAMILY] == family;
                },
                [&](const rt_swap_group *p, const rt_swap_group *q) {
                    return q->attr[SW_GROUP] == gb && q->attr[SW_POS] == p->attr[SW_POS] &&
                           q->attr[SW_GATE] == gate && q->attr[SW_FAMILY] == family;
                },
                pairs);
        } else {
            gateswap = 1;
        }
    }
    if (gateswap) {
        // Gate swap: every pin of A's gate with the pin of B's gate in the
        // same group and position.
        if (ka[SW_GATE] < 0 || kb[SW_GATE] < 0 || (ka[SW_GATE] == kb[SW_GATE] && same))
            return 0;
        int gta = ka[SW_GATE], gtb = kb[SW_GATE];
        n = sw_pairs(
            pa->part, pb->part,
            [&](const rt_swap_group *p) {
                return p->attr[SW_GATE] == gta && p->attr[SW_FAMILY] == family;
            },
            [&](const rt_swap_group *p, const rt_swap_group *q) {
                return q->attr[SW_GATE] == gtb && q->attr[SW_GROUP] == p->attr[SW_GROUP] &&
                       q->attr[SW_POS] == p->attr[SW_POS] && q->attr[SW_FAMILY] == family;
            },
            pairs);
    }
    if (n == 0)
        return 0;
    if (doit)
        for (int i = 0; i < n; i++)
            swappins(pairs[2 * i], pairs[2 * i + 1], restore);
    rk_purgetrees();
    return n;
}

// The pin ends of a path (-1 where an end is no pin).
static void sw_ends(int path, int *src, int *dst)
{
    const rt_path *p = rv_lpathl[path];
    *src = p->srckind == IK_PIN ? p->srcid : -1;
    *dst = p->dstkind == IK_PIN ? p->dstid : -1;
}

int swappathpin(int path, int pin1, int pin2)
{
    int src, dst;
    sw_ends(path, &src, &dst);
    const int tries[4][2] = {{pin1, src}, {pin1, dst}, {pin2, src}, {pin2, dst}};
    for (const auto &t : tries) {
        if (t[0] < 0 || t[1] < 0)
            continue;
        int n = rk_swapgatepin(t[0], t[1], 1, 0);
        if (n > 0)
            return n;
    }
    ri_interr(1185);
}

int testswappath(int path, int pin1, int pin2)
{
    int src, dst;
    sw_ends(path, &src, &dst);
    for (int p : {pin1, pin2})
        for (int e : {src, dst})
            if (p >= 0 && e >= 0 && rk_swapgatepin(p, e, 0, 0) > 0)
                return 1;
    return 0;
}

void restpinswaps(void)
{
    for (int i = 0; i < rv_pgswap.n; i++) {
        rt_swap_group *g = rv_pgswap[i];
        // A chain of swaps may need several exchanges to bring one record
        // back; each one puts at least one further record in place.
        for (int guard = 0; g->assign[0] != g->assign[2]; guard++) {
            int j = 0;
            while (j < rv_pgswap.n && rv_pgswap[j]->assign[2] != g->assign[0])
                j++;
            if (j >= rv_pgswap.n || guard > rv_pgswap.n)
                ri_interr(1182);
            swappins(g->pin, rv_pgswap[j]->pin, 1);
        }
    }
}

} // namespace router
