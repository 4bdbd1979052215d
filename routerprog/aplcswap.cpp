// Swap optimisation: equal parts exchange places, and pins or whole gates
// exchange their nets, whenever the summed size of the net boxes shrinks.
// The net length is kept incrementally: an exchange marks the nets it
// touches dirty, and only those boxes are measured again; a rejected trial
// gets the saved boxes back.
#include <math.h>
#include <string.h>

#include <initializer_list>

#include "base/memalloc.h"
#include "routerprog/aplc_int.h"

namespace routerprog {

namespace {

// Only ak_plcnetdist brings this total up to date and netundo puts it back, so between an exchange
// and the next sum it still holds the length before the exchange.
double netlen;                  // sum over the net boxes of width + height
// markdirty sets a net's dirty flag and appends the net here in one step, so a net touched by
// several pins of an exchange is listed and measured once.
int *dirtyl;                    // dirty nets, in marking order
int dirtyn, dirtycap;

// Boxes of the nets measured by the last incremental sum, for an undo.
struct savednet {
    int net;
    double x1, y1, x2, y2;
    unsigned char valid;
};
savednet *savel;
int saven, savecap;
double savelen;

plc_part *P(int k)
{
    return av_lpartl.l[k];
}

plc_pin *PIN(int k)
{
    return av_lpinl.l[k];
}

bool placed(int part)
{
    return (P(part)->flags & PF_PLACED) != 0;
}

// A net without a placed pin has no valid box and adds nothing. A box from (0, 0) to (30, 20)
// counts 30 + 20 = 50.
double boxlen(const plc_net *n)
{
    return n->valid ? (n->x2 - n->x1) + (n->y2 - n->y1) : 0;
}

// Negative net numbers are unconnected pins and are ignored, so callers pass a pin's net without a
// test.
void markdirty(int net)
{
    if (net < 0 || av_lnetl.l[net]->dirty)
        return;
    if (dirtyn >= dirtycap) {
        int cap = dirtycap + 64;
        int *nl = static_cast<int *>(m_realloc(dirtyl, sizeof(int) * cap));
        if (!nl)
            ai_sizeerr();
        dirtyl = nl;
        dirtycap = cap;
    }
    av_lnetl.l[net]->dirty = 1;
    dirtyl[dirtyn++] = net;
}

void measure(int n)
{
    plc_net *nt = av_lnetl.l[n];
    // Dropping the old box first lets the box shrink as well as grow. If no pin of the net is on a
    // placed part, the net stays without a box.
    nt->valid = 0;
    for (int k = 0; k < av_netpinn[n]; k++) {
        const plc_pin *pin = PIN(av_netpin[n][k]);
        if (!placed(pin->part))
            continue;
        double x, y;
        ak_pinpos(pin, &x, &y);
        ak_boxadd(nt, x, y);
    }
}

// Gives the nets of the last incremental sum their boxes back and clears
// the dirty marks that the undoing exchange set.
void netundo(void)
{
    for (int k = 0; k < saven; k++) {
        plc_net *nt = av_lnetl.l[savel[k].net];
        nt->x1 = savel[k].x1;
        nt->y1 = savel[k].y1;
        nt->x2 = savel[k].x2;
        nt->y2 = savel[k].y2;
        nt->valid = savel[k].valid;
    }
    // The reversing exchange marks the same nets dirty again, but their boxes have just been
    // restored. Without clearing the marks the next sum would measure them needlessly.
    for (int k = 0; k < dirtyn; k++)
        av_lnetl.l[dirtyl[k]]->dirty = 0;
    dirtyn = 0;
    netlen = savelen;
}

// A trial's length counts as shorter only beyond the rounding of the sums.
bool shorter(double nl, double l)
{
    // With l = 1000 the gain must exceed about 0.000001. Equal lengths are therefore undone, and
    // the added 1 keeps the margin above zero when l is 0.
    return nl < l - 1e-9 * (1 + fabs(l));
}

// Its own inverse: a second call with the same parts restores them, which optpartswap uses for a
// rejected trial. Pins and nets stay with their part, so the net index needs no change.
void exchparts(int a, int b)
{
    plc_part *p = P(a), *q = P(b);
    double t;
    t = p->x, p->x = q->x, q->x = t;
    t = p->y, p->y = q->y, q->y = t;
    t = p->angle, p->angle = q->angle, q->angle = t;
    t = p->cx, p->cx = q->cx, q->cx = t;
    t = p->cy, p->cy = q->cy, q->cy = t;
    int m = p->mirror;
    p->mirror = q->mirror;
    q->mirror = m;
    int e = p->exbox;
    p->exbox = q->exbox;
    q->exbox = e;
    // The box entries have changed hands with exbox, so each must name its new owner, and its mask
    // is worked out again from that owner's own mask and its new mirror state. A negative exbox
    // means the part has no entry.
    for (plc_part *r : {p, q})
        if (r->exbox >= 0) {
            plc_exbox *bx = av_exboxl.l[r->exbox];
            bx->part = r == p ? a : b;
            bx->mask = ak_sidemask(r->mask, r->mirror);
        }
    for (int k : {a, b})
        for (int i = P(k)->firstpin; i >= 0; i = PIN(i)->next)
            markdirty(PIN(i)->net);
}

// Returns true when the run was stopped.
bool optpartswap(int pass, int passes)
{
    int np = av_lpartl.n;
    // The full sum gives the starting length and drops dirty marks and saved boxes left from
    // before.
    double L = ak_plcnetdist(0);
    for (int i = 0; i < np; i++) {
        if (!placed(i))
            continue;
        ao_curstat(0, np, i, passes, pass);
        if (ao_stop())
            return true;
        if (P(i)->fixed)
            continue;
        // With j below i each pair is tried once per pass. A gain is kept at once, so later pairs
        // are judged against the shorter length.
        for (int j = 0; j < i; j++) {
            if (!placed(j) || P(j)->fixed || P(j)->macro != P(i)->macro)
                continue;
            exchparts(i, j);
            double nl = ak_plcnetdist(1);
            if (shorter(nl, L)) {
                L = nl;
            } else {
                // The parts must go back before netundo, because this second exchange sets dirty
                // marks that netundo then clears.
                exchparts(i, j);
                netundo();
            }
        }
    }
    ao_curstat(0, np, np, passes, pass);
    return false;
}

// Pins matched between two parts: the pins of P selected by sel are
// exchanged with the first pin of S that match accepts.
template <class Sel, class Match>
void exchgroup(int P_, int S_, Sel sel, Match match, int err)
{
    // ak_exchpins moves slot, net and netpos but leaves next and the swap values alone, so the
    // chain can be walked and matched while its pins are being exchanged.
    for (int g = P(P_)->firstpin; g >= 0; g = PIN(g)->next) {
        if (!sel(PIN(g)))
            continue;
        int h = P(S_)->firstpin;
        while (h >= 0 && !match(PIN(g), PIN(h)))
            h = PIN(h)->next;
        if (h < 0)
            ai_interr(err);
        ak_exchpins(g, h);
    }
}

} // namespace

// Exchanges pin i with pin j, or i's gate or gate group with j's, when the
// swap values allow it; true when anything was exchanged. Called again with
// the same pins it undoes its exchange.
bool ak_swapgrpgatepin(int i, int j)
{
    const plc_pin *a = PIN(i), *b = PIN(j);
    if (a->part < 0 || a->part >= av_lpartl.n)
        ai_interr(1005);
    if (b->part < 0 || b->part >= av_lpartl.n)
        ai_interr(1006);
    int Pp = a->part, Sp = b->part;
    const plc_part *p = P(Pp), *s = P(Sp);
    bool same = Pp == Sp;
    // By the tests below, pins of a part that agree in s[0], s[1] and s[3] move together as a
    // gate, s[3] joins gates into a group, and s[4] pairs a pin with its counterpart.
    const int *ai = a->s, *bj = b->s;
    if (p->fixed || s->fixed || p->swapclass != s->swapclass || p->swapclass < 0 || ai[0] < 0 ||
        bj[0] < 0 || ai[1] != bj[1])
        return false;
    if (!same && (ai[4] < 0 || bj[4] < 0))
        return false;
    // Two pins of one gate trade nets when s[2] agrees: {0,1,3,-1,1} and {0,1,3,-1,2} in the same
    // part exchange just these two pins.
    if (ai[0] == bj[0] && ai[2] >= 0 && ai[2] == bj[2] && ai[3] == bj[3] && ai[4] != bj[4] &&
        same && i != j) {
        ak_exchpins(i, j);
        return true;
    }
    // Gates and groups move only when the chosen pins both have s[4] 0, or both -2. Other pin
    // pairs of the same two gates therefore do not repeat the trial.
    bool s5ok = (ai[4] == 0 && bj[4] == 0) || (ai[4] == -2 && bj[4] == -2);
    const int s1i = ai[0], s1j = bj[0], s2 = ai[1], s4i = ai[3], s4j = bj[3];
    if (ai[0] != bj[0] || !same) {
        // Both gates must be ungrouped, or lie in the same group of one part. Pins {0,1,0,-1,0}
        // and {1,1,0,-1,0} of one part make gate 0 trade nets with gate 1, pin by pin of equal
        // s[4].
        if (((s4i < 0 && s4j < 0) || (s4i == s4j && same)) && ai[2] >= 0 && bj[2] >= 0 && s5ok) {
            exchgroup(
                Pp, Sp,
                [&](const plc_pin *g) { return g->s[0] == s1i && g->s[3] == s4i && g->s[1] == s2; },
                [&](const plc_pin *g, const plc_pin *h) {
                    return h->s[0] == s1j && h->s[4] == g->s[4] && h->s[3] == s4i &&
                           h->s[1] == s2;
                },
                1007);
            return true;
        }
    }
    // Whole groups trade nets, each pin with the one of equal s[0] and s[4] in the other group. A
    // group is not exchanged with itself.
    if (s4i >= 0 && s4j >= 0 && !(s4i == s4j && same) && s5ok) {
        exchgroup(
            Pp, Sp, [&](const plc_pin *h) { return h->s[3] == s4i && h->s[1] == s2; },
            [&](const plc_pin *h, const plc_pin *k) {
                return k->s[3] == s4j && k->s[0] == h->s[0] && k->s[4] == h->s[4] &&
                       k->s[1] == s2;
            },
            1008);
        return true;
    }
    return false;
}

namespace {

bool optpgswap(int pass, int passes)
{
    int n = av_lpinl.n;
    double L = ak_plcnetdist(0);
    for (int i = 0; i < n; i++) {
        if (i % 10 == 0)
            ao_curstat(1, n, i, passes, pass);
        if (!placed(PIN(i)->part))
            continue;
        if (ao_stop())
            return true;
        for (int j = 0; j < i; j++) {
            if (!placed(PIN(j)->part) || !ak_swapgrpgatepin(i, j))
                continue;
            double nl = ak_plcnetdist(1);
            if (shorter(nl, L)) {
                L = nl;
            } else {
                // The swap values have not moved, so the same call takes the same branch and
                // reverses the exchange; a refusal here is an internal error.
                if (!ak_swapgrpgatepin(i, j))
                    ai_interr(1009);
                netundo();
            }
        }
    }
    return false;
}

} // namespace

// Lists the pins of each net by counting, allocating and filling. An existing index is kept, and
// ak_exchpins updates it in place, so pins or nets changed by other means need ak_freeswapwork
// first.
void ak_buildnetidx(void)
{
    if (av_netidx)
        return;
    int nn = av_lnetl.n;
    size_t sz = sizeof(int) * (nn > 0 ? nn : 1);
    av_netpinn = static_cast<int *>(m_malloc(sz));
    av_netpin = static_cast<int **>(m_malloc(sizeof(int *) * (nn > 0 ? nn : 1)));
    if (!av_netpinn || !av_netpin) {
        m_free(av_netpinn);
        m_free(av_netpin);
        av_netpinn = nullptr;
        av_netpin = nullptr;
        ai_sizeerr();
    }
    memset(av_netpinn, 0, sz);
    // The null pointers let ak_freeswapwork run over the whole table even if an allocation below
    // fails halfway.
    memset(av_netpin, 0, sizeof(int *) * (nn > 0 ? nn : 1));
    av_netidx = 1;              // from here ak_freeswapwork releases what exists
    for (int k = 0; k < av_lpinl.n; k++)
        if (PIN(k)->net >= 0)
            av_netpinn[PIN(k)->net]++;
    for (int n = 0; n < nn; n++) {
        av_netpin[n] = static_cast<int *>(m_malloc(sizeof(int) * (av_netpinn[n] + 1)));
        if (!av_netpin[n])
            ai_sizeerr();
        // The count becomes the fill position and grows back to its old value. Pins 4 and 7 on net
        // 2 give count 2, then netpos 0 and 1.
        av_netpinn[n] = 0;
    }
    for (int k = 0; k < av_lpinl.n; k++) {
        plc_pin *pin = PIN(k);
        if (pin->net >= 0) {
            pin->netpos = av_netpinn[pin->net];
            av_netpin[pin->net][av_netpinn[pin->net]++] = k;
        }
    }
}

// Needs the net index. A second call with the same pins restores both.
void ak_exchpins(int i, int j)
{
    plc_pin *a = PIN(i), *b = PIN(j);
    int t = a->slot;
    a->slot = b->slot;
    b->slot = t;
    if (a->net == b->net)
        return;
    // The list entries are overwritten in place while the pins still hold their old nets. If pin 4
    // is entry 0 of net 1 and pin 9 entry 2 of net 3, those entries become 9 and 4.
    if (a->net >= 0)
        av_netpin[a->net][a->netpos] = j;
    if (b->net >= 0)
        av_netpin[b->net][b->netpos] = i;
    t = a->net, a->net = b->net, b->net = t;
    t = a->netpos, a->netpos = b->netpos, b->netpos = t;
    markdirty(a->net);
    markdirty(b->net);
}

// With incremental 0 every net is measured; otherwise only the dirty ones are, and their old boxes
// are saved for netundo, which can take back just this latest sum.
double ak_plcnetdist(int incremental)
{
    ak_buildnetidx();
    if (!incremental) {
        netlen = 0;
        for (int n = 0; n < av_lnetl.n; n++) {
            measure(n);
            netlen += boxlen(av_lnetl.l[n]);
            av_lnetl.l[n]->dirty = 0;
        }
        dirtyn = 0;
        saven = 0;
        return netlen;
    }
    if (dirtyn > savecap) {
        savednet *ns = static_cast<savednet *>(m_realloc(savel, sizeof(savednet) * dirtycap));
        if (!ns)
            ai_sizeerr();
        savel = ns;
        savecap = dirtycap;
    }
    savelen = netlen;
    saven = 0;
    for (int k = 0; k < dirtyn; k++) {
        plc_net *nt = av_lnetl.l[dirtyl[k]];
        savel[saven++] = savednet{dirtyl[k], nt->x1, nt->y1, nt->x2, nt->y2, nt->valid};
        // The old box is taken out before measuring overwrites it. A net going from 50 to 38 turns
        // a total of 400 into 388.
        netlen -= boxlen(nt);
        measure(dirtyl[k]);
        netlen += boxlen(nt);
        nt->dirty = 0;
    }
    dirtyn = 0;
    return netlen;
}

// Each pass tries parts before gates and pins, and a stop ends all passes while keeping the gains
// so far. The work memory stays until ak_freeswapwork.
void ak_optallswap(int passes)
{
    for (int p = 1; p <= passes; p++) {
        if (av_partswapen && optpartswap(p, passes))
            return;
        if (av_pgswapen && optpgswap(p, passes))
            return;
    }
}

void ak_freeswapwork(void)
{
    // The lists are counted by the present number of nets, so this must run before that number
    // changes.
    if (av_netpin)
        for (int n = 0; n < av_lnetl.n; n++)
            m_free(av_netpin[n]);
    m_free(av_netpin);
    m_free(av_netpinn);
    av_netpin = nullptr;
    av_netpinn = nullptr;
    av_netidx = 0;
    m_free(dirtyl);
    dirtyl = nullptr;
    dirtyn = dirtycap = 0;
    m_free(savel);
    savel = nullptr;
    saven = savecap = 0;
    netlen = savelen = 0;
}

} // namespace routerprog
