// Net classes: one record per net number used anywhere in the kernel (power
// layers, areas, pins, fixed paths), chained by descending net number from
// rv_lecmin. A net class hands out the tree serial numbers of its elements.
#include <math.h>

#include <algorithm>

#include "router/rkern_int.h"

namespace router {

// Turns the pin list of each net into two-point connections and finally puts them all in routing
// order. r_storecon runs rn_storecon, which finds or creates the net class, resolves the pin
// identifiers and stores plane connections, a single pair or, through convmultobin, a spanning
// tree. Each connection passes through storebincon, which links it into its class by its index in
// rv_lcon. rn_closeconnections must follow the last net: it releases the identifier table that
// rn_storecon searches, then sorts the list and rebuilds the chains, whose indices the sort makes
// stale.
int rn_getnetclass(int netnum)
{
    int prev = -1;
    for (int i = rv_lecmin; i >= 0; i = rv_lec[i]->next) {
        int n = rv_lec[i]->netnum;
        if (n == netnum)
            return i;
        // The chain descends, so a smaller number proves the net absent. Looking for 7 in 9, 5, 2
        // stops at 5 with prev on 9, and the new class goes between them.
        if (n < netnum)
            break;
        prev = i;
    }
    rt_net_class *c = ru_mc_alcptrlelem(rv_lec, 100);
    // Classes are appended, so existing indices stay valid; only the chain carries the order by
    // net number.
    int idx = rv_lec.n - 1;
    c->mindist = (float)rv_minisdist;
    c->firstpin = c->firstpath = c->firstfix = c->firstrect = -1;
    c->firstcop = c->firstspa = c->firstcon = -1;
    c->netnum = netnum;
    c->serial = 1;
    c->treeflag = 1;
    if (prev < 0) {
        c->next = rv_lecmin;
        rv_lecmin = idx;
    } else {
        c->next = rv_lec[prev]->next;
        rv_lec[prev]->next = idx;
    }
    return idx;
}

} // namespace router

// ---------------------------------------------------------------------------
// Connections

namespace router {

// Looks up without creating and returns -1 for an unknown net, whereas fcequcon adds a class.
int findequcon(int netnum)
{
    for (int i = 0; i < rv_lec.n; i++)
        if (rv_lec[i]->netnum == netnum)
            return i;
    return -1;
}

int fcequcon(int netnum)
{
    return rn_getnetclass(netnum);
}

static inline int rn_haspin2(const rt_connection *c)
{
    return c->pin2 >= 0;
}

// Puts the ends in order of x, then y, then layer offset; complval relies on pin1 not lying to the
// right of pin2. A negative pin2 denotes a plane and must not index rv_pin.
void storebincon(int priority, int pin1, int pin2, int net, int serial1, int serial2)
{
    if (pin2 >= 0) {
        const rt_pin *a = rv_pin[pin1], *b = rv_pin[pin2];
        if (a->x > b->x || (a->x == b->x && (a->y > b->y || (a->y == b->y && a->layoff > b->layoff)))) {
            std::swap(pin1, pin2);
            // The serials belong to the pins and have to move with them.
            std::swap(serial1, serial2);
        }
    }
    rt_connection *c = ru_mc_alcptrlelem(rv_lcon, 20);
    int idx = rv_lcon.n - 1;
    c->priority = priority;
    c->pin1 = pin1;
    c->pin2 = pin2;
    c->net = net;
    // New connections go to the front of the chain, so until closing it runs from newest to
    // oldest.
    c->next = rv_lec[net]->firstcon;
    rv_lec[net]->firstcon = idx;
    // A pin with several tree edges comes through here repeatedly, each time with the same serial,
    // so the repeated assignment is harmless.
    rv_pin[pin1]->tree = rv_pin[pin1]->owntree = serial1;
    rs_regobj(GO_PIN, pin1, -1);
    if (pin2 >= 0) {
        rv_pin[pin2]->tree = rv_pin[pin2]->owntree = serial2;
        rs_regobj(GO_PIN, pin2, -1);
    }
}

// 1 when the pin has pad cells and every one of them is a shared cell.
static int rn_allshared(int pin)
{
    ru_gpindots(pin);
    if (rv_cursn == 0)
        return 0;
    for (int k = 0; k < rv_cursn; k++)
        if (ru_getlmat(rv_cursl[k].x, rv_cursl[k].y, rv_cursl[k].layer) != RC_SHARED)
            return 0;
    return 1;
}

// Returns 1 only if the pin has pad cells and all of them lie in areas other than the one of the
// given level. One cell outside the areas, or in the matching one, is enough for 0. Level -1
// matches no area.
int badpowerpin(int pin, int level)
{
    ru_gpindots(pin);
    if (rv_cursn == 0)
        return 0;
    for (int k = 0; k < rv_cursn; k++) {
        unsigned c = ru_getlmat(rv_cursl[k].x, rv_cursl[k].y, rv_cursl[k].layer);
        if (c < RC_AREA || c >= RC_WAVE)
            return 0;
        if (level >= 0 && (int)(c - RC_AREA) == level)
            return 0;
    }
    return 1;
}

// Extends the pin and every equal pin (same pad stack, layer offset, mirror,
// rotation) that lies within 2 cells of a pin of the group.
void extpinrow(int pin)
{
    rt_pin *p = rv_pin[pin];
    if (p->extended)
        return;
    const rt_shape_place *s = rv_plcoff[p->shape];
    // One box around all pins extended so far, widened by 2 cells, decides who joins: from x = 10
    // it spans 8..12, a pin at 12 stretches it to 14, and then a pin at 14 fits.
    int x0 = p->x - 2, y0 = p->y - 2, x1 = p->x + 2, y1 = p->y + 2;
    // A pin passed over early in the list may fall inside the box after it grows, so passes repeat
    // until one adds nothing.
    for (int changed = 1; changed;) {
        changed = 0;
        for (int i = 0; i < rv_pin.n; i++) {
            rt_pin *q = rv_pin[i];
            if (q->kind != PK_PIN || q->extended || q->layoff != p->layoff)
                continue;
            const rt_shape_place *t = rv_plcoff[q->shape];
            if (t->padstack != s->padstack || t->mirror != s->mirror ||
                fabs(t->rot - s->rot) > 0.01)
                continue;
            if (q->x < x0 || q->x > x1 || q->y < y0 || q->y > y1)
                continue;
            ru_extendpin(i);
            x0 = std::min(x0, q->x - 2), y0 = std::min(y0, q->y - 2);
            x1 = std::max(x1, q->x + 2), y1 = std::max(y1, q->y + 2);
            changed = 1;
        }
    }
}

struct rn_mpin {
    int x, y, layoff, pin, group, wclass;
};

// Edge order of the spanning tree: the wider pair first, then the shorter,
// then the smaller coordinate sum, then the first pair.
struct rn_edgekey {
    int w;
    long long d2, sum;
    int j, k;
};
static bool rn_edgeless(const rn_edgekey &a, const rn_edgekey &b)
{
    if (a.w != b.w)
        return a.w > b.w;
    if (a.d2 != b.d2)
        return a.d2 < b.d2;
    if (a.sum != b.sum)
        return a.sum < b.sum;
    if (a.j != b.j)
        return a.j < b.j;
    return a.k < b.k;
}
// The order of the arguments does not matter. Pins at (0,0) and (3,4) with widths 8 and 5 give
// width 5, squared distance 25 and sum 7.
static rn_edgekey rn_key(const rn_mpin *m, int a, int b)
{
    int j = std::min(a, b), k = std::max(a, b);
    long long dx = m[j].x - m[k].x, dy = m[j].y - m[k].y;
    return {std::min(m[j].wclass, m[k].wclass), dx * dx + dy * dy,
            (long long)m[j].x + m[j].y + m[k].x + m[k].y, j, k};
}

// Spanning tree of a net of n pins. Every edge key is distinct (the pair
// ends the order), so the tree is unique: it is grown from entry 0 (n^2
// steps) and its edges are appended in key order, which is the order in
// which joining the two closest groups again and again would pick them.
static void convmultobin(const rn_mpin *m, int n, int priority, int nc)
{
    rt_net_class *c = rv_lec[nc];
    // Reserves n consecutive serials, so entry i of the net owns base + i whichever edges it ends
    // up in.
    int base = c->serial;
    c->serial += n;
    rk_scratch sin((size_t)n), sbest(sizeof(rn_edgekey) * (size_t)n),
        sedge(sizeof(rn_edgekey) * (size_t)n);
    unsigned char *in = static_cast<unsigned char *>(sin.p);
    rn_edgekey *best = static_cast<rn_edgekey *>(sbest.p);
    rn_edgekey *edge = static_cast<rn_edgekey *>(sedge.p);
    for (int i = 0; i < n; i++) {
        in[i] = i == 0;
        // For each entry outside the tree, best holds the first edge in key order that links it to
        // the tree. Slot 0 stays unset and is not read, as entry 0 starts inside.
        if (i)
            best[i] = rn_key(m, 0, i);
    }
    for (int e = 0; e < n - 1; e++) {
        int pick = -1;
        for (int i = 0; i < n; i++)
            if (!in[i] && (pick < 0 || rn_edgeless(best[i], best[pick])))
                pick = i;
        if (pick < 0)
            ri_interr(1014);
        edge[e] = best[pick];
        in[pick] = 1;
        for (int i = 0; i < n; i++)
            if (!in[i]) {
                // Only edges from the entry just added can improve on best. With equal widths and
                // pins at x = 0, 10, 4, entry 2 joins first (16), and its edge to entry 1 (36)
                // then replaces the one from entry 0 (100).
                rn_edgekey k = rn_key(m, pick, i);
                if (rn_edgeless(k, best[i]))
                    best[i] = k;
            }
    }
    std::sort(edge, edge + (n - 1), rn_edgeless);
    for (int e = 0; e < n - 1; e++)
        storebincon(priority, m[edge[e].j].pin, m[edge[e].k].pin, nc, base + edge[e].j,
                    base + edge[e].k);
    // Done once per pin, not once per edge.
    for (int i = 0; i < n; i++)
        ru_incpinequc(m[i].pin, nc);
}

static void rn_storecon(int net, int priority, double mindist, int pincount, const int *pinids)
{
    checkseq(6, 1, 4);
    if (net < 0)
        ri_fail(RS_RANGE);
    int nc = fcequcon(net);
    if (rv_lec[nc]->stored)
        ri_fail(RS_NETTWICE);
    // The distance is scaled by coordintf and raised to at least rv_minisdist; the test below
    // requires it to be smaller than the grid in both directions.
    double d = std::max(mindist * coordintf, rv_minisdist);
    if (d >= (double)rv_xsize * rv_resol || d >= (double)rv_ysize * rv_resol || pincount < 1 ||
        !pinids)
        ri_fail(RS_RANGE);
    // Stays -1 for an ordinary net. A power layer i gives R_NLEVELS + i and takes precedence,
    // because the search of rv_plevell runs only while level is negative.
    int level = -1, power = 0;
    for (int i = 0; i < rv_playern; i++)
        if (rv_playerl[i] == net) {
            level = R_NLEVELS + i;
            power = 1;
            break;
        }
    for (int i = 0; i < rv_pleveln && level < 0; i++)
        if (rv_plevell[i] == net)
            level = i;
    rt_net_class *c = rv_lec[nc];
    rn_mpin *buf = nullptr;
    int bufn = 0, bufcap = 0, first = -1, second = -1, count = 0;
    // Frees the pin buffer whichever way the function is left, by return or by an exception.
    struct release {
        rn_mpin **b;
        ~release() { ru_mc_relblk(*b); }
    } rel{&buf};
    auto push = [&](int pin) {
        const rt_pin *p = rv_pin[pin];
        rn_mpin *e = ru_mc_alclistelem(buf, bufn, bufcap, 20);
        *e = {p->x, p->y, p->layoff, pin, bufn - 1, (int)rv_plcoff[p->shape]->width};
    };
    for (int k = 0; k < pincount; k++) {
        int at = getpididx(pinids[k]);
        if (at < 0)
            ri_fail(RS_NOPIN);
        // One identifier may stand for several pins, held in neighbouring entries; each of them
        // joins the net.
        for (; at < pinidn && pinidl[at].id == pinids[k]; at++) {
            int pin = pinidl[at].pin;
            if (pin < 0 || pin >= rv_pin.n)
                ri_interr(1017);
            rt_pin *p = rv_pin[pin];
            if (p->net >= 0)
                ri_fail(RS_PINNETS);
            // A pin with nothing but shared cells is extended together with its row; in error mode
            // 1 it is refused if that leaves it without a cell of its own.
            if (rn_allshared(pin)) {
                extpinrow(pin);
                if (rv_errmode == 1 && rn_allshared(pin))
                    ri_fail(RS_PINPIN);
            }
            if (level >= 0) {
                if (badpowerpin(pin, level))
                    ri_fail(RS_PINAREA);
                int serial = c->serial++;
                ru_incpinequc(pin, nc);
                // Each pin of a plane net gets its own connection at once. The level is coded as
                // -1 - level, so level 0 gives -1 and level 3 gives -4, and the last argument is
                // ignored for such a connection.
                storebincon(priority, pin, -1 - level, nc, serial, 0);
                continue;
            }
            if (badpowerpin(pin, -1))
                ri_fail(RS_PINAREA);
            p->net = nc;        // a pin named twice in the net is refused above
            count++;
            if (count == 1)
                first = pin;
            else if (count == 2)
                second = pin;
            // The first two pins wait in first and second, so a two-pin net needs no buffer; the
            // third pin moves them in ahead of itself, which keeps the input order.
            if (count == 3) {
                push(first);
                push(second);
            }
            if (count >= 3)
                push(pin);
        }
    }
    if (level >= 0) {
        c->mindist = (float)d;
        c->treeflag = 1;
        c->powflag = (uint8_t)power;
        c->stored = 1;
        return;
    }
    if (count >= 3) {
        c->mindist = (float)d;
        c->treeflag = 1;
        c->powflag = 0;
        c->stored = 1;
        convmultobin(buf, bufn, priority, nc);
        return;
    }
    if (count == 2) {
        c->mindist = (float)d;
        c->treeflag = 0;
        c->powflag = 0;
        c->stored = 1;
        int s1 = c->serial++, s2 = c->serial++;
        storebincon(priority, first, second, nc, s1, s2);
        ru_incpinequc(first, nc);
        ru_incpinequc(second, nc);
        return;
    }
    // A lone pin makes no connection; its net mark is taken back so that another net can still use
    // it, and the class stays unstored.
    if (first >= 0)
        rv_pin[first]->net = -1;
    if (rv_errmode == 1)
        ri_fail(RS_FEWPINS);
}

// Ordering key of a connection: plane connections 0, bus connections a
// negative key shared by their parallels, others by length and crossings.
static int complval(int ci)
{
    const rt_connection *c = rv_lcon[ci];
    if (c->pin2 < 0)
        return 0;
    const rt_pin *a = rv_pin[c->pin1], *b = rv_pin[c->pin2];
    // x needs no sorting because storebincon ordered the ends, but y may run either way.
    int x1 = a->x, x2 = b->x, ylo = std::min(a->y, b->y), yhi = std::max(a->y, b->y);
    int vx = b->x - a->x, vy = b->y - a->y;
    int t = 0, o = 1, j = 1, hx = b->x, hy = b->y;
    for (int s = 0; s < rv_lcon.n; s++) {
        if (s == ci)
            continue;
        const rt_connection *e = rv_lcon[s];
        const rt_pin *p = rv_pin[e->pin1];
        const rt_pin *q = e->pin2 >= 0 ? rv_pin[e->pin2] : nullptr;
        // Counts connections with an end in the column band or the row band of this one's box,
        // which is an estimate of crowding and not a true crossing test.
        if ((p->x >= x1 && p->x <= x2) || (p->y >= ylo && p->y <= yhi) ||
            (q && ((q->x >= x1 && q->x <= x2) || (q->y >= ylo && q->y <= yhi))))
            t++;
        if (e->net != c->net)
            continue;
        // Plane connections do not share a net with two-pin ones, so a missing second pin here
        // means inconsistent data.
        if (!q)
            ri_interr(1018);
        o++;
        if (q->x - p->x == vx && q->y - p->y == vy) {
            j++;
            // Keeps the greatest second end by x, then y, so that all parallels arrive at the same
            // key.
            if (q->x > hx || (q->x == hx && q->y > hy))
                hx = q->x, hy = q->y;
        }
    }
    // At least two parallels making up 10 percent of the net: 2 of 20 qualifies, 2 of 21 gives 9
    // and does not.
    if (rv_busmode != 0 && j >= 2 && j * 100 / o >= 10) {
        if (hx < 0 || hy < 0)
            ri_interr(1019);
        return -1 - (hy + hx * rv_xsize);
    }
    // The final 1 keeps the key above the 0 of planes. With rv_xsize + rv_ysize = 1000, a 30 x 20
    // box and t = 2 of 8 connections, it is 500 + 2500 + 1 = 3001.
    return ((x2 - x1) + (yhi - ylo)) * 10000 / (rv_xsize + rv_ysize) + t * 10000 / rv_lcon.n + 1;
}

static int rn_conless(const rt_connection *a, const rt_connection *b)
{
    if (a->priority != b->priority)
        return a->priority > b->priority;
    if (a->widthprio != b->widthprio)
        return a->widthprio > b->widthprio;
    int pa = !rn_haspin2(a), pb = !rn_haspin2(b);
    if (pa != pb)
        return pa;
    const rt_pin *a1 = rv_pin[a->pin1], *b1 = rv_pin[b->pin1];
    if (pa) {
        int oa = a1->flags & 1, ob = b1->flags & 1;
        if (oa != ob)
            return oa;
    } else if (a->key != b->key) {
        // Smaller keys go first, so the negative bus keys precede the others, and equal keys keep
        // parallels together.
        return a->key < b->key;
    }
    // Both connections are of the same kind by now, so testing a2 alone also covers b2.
    const rt_pin *a2 = pa ? nullptr : rv_pin[a->pin2], *b2 = pb ? nullptr : rv_pin[b->pin2];
    if (a1->x != b1->x)
        return a1->x < b1->x;
    if (a2 && a2->x != b2->x)
        return a2->x < b2->x;
    if (a1->y != b1->y)
        return a1->y < b1->y;
    if (a2 && a2->y != b2->y)
        return a2->y < b2->y;
    if (a1->layoff != b1->layoff)
        return a1->layoff < b1->layoff;
    if (a2 && a2->layoff != b2->layoff)
        return a2->layoff < b2->layoff;
    return 0;
}

void rn_closeconnections(void)
{
    ru_mc_rellist(pinidl, pinidn, pinidcap);
    ru_mc_trmptrlist(rv_lcon);
    // All keys must exist before sorting, since the comparison reads them and complval scans the
    // whole list.
    for (int i = 0; i < rv_lcon.n; i++) {
        rt_connection *c = rv_lcon[i];
        c->key = complval(i);
        c->widthprio = 0;
    }
    // Moves pointers, not records; the stable sort leaves connections that compare equal in the
    // order they were stored.
    std::stable_sort(rv_lcon.l, rv_lcon.l + rv_lcon.n, [](void *a, void *b) {
        return rn_conless(static_cast<rt_connection *>(a), static_cast<rt_connection *>(b)) != 0;
    });
    rk_scratch stail(sizeof(int) * (size_t)std::max(rv_lec.n, 1));
    int *tail = static_cast<int *>(stail.p);
    for (int i = 0; i < rv_lec.n; i++) {
        rv_lec[i]->firstcon = -1;
        tail[i] = -1;
    }
    for (int i = 0; i < rv_lcon.n; i++) {
        rt_connection *c = rv_lcon[i];
        // The sign of the key has to be read before the next line reuses the field for a different
        // value.
        c->bus = c->key < 0;
        c->key = c->bus ? rv_xsize + rv_ysize : 0;
        c->widthprio = 0;
        c->next = -1;
        // Appending at the tail makes each class chain follow the sorted order, the reverse of the
        // front insertion in storebincon.
        if (tail[c->net] < 0)
            rv_lec[c->net]->firstcon = i;
        else
            rv_lcon[tail[c->net]]->next = i;
        tail[c->net] = i;
    }
}

} // namespace router

int r_storecon(int net, int priority, double mindist, int pincount, const int *pinids)
{
    return router::rk_frame([&] {
        router::rn_storecon(net, priority, mindist, pincount, pinids);
        return 0;
    });
}
