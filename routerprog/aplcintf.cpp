// Placement kernel interface: the entry points with their call levels, the
// sticky error state, the parameter tables, the part and pin input, the host
// callbacks and the output sequence.
#include <math.h>
#include <string.h>

#include <initializer_list>

#include "base/memalloc.h"
#include "layout/geometry/polybuf.h"
#include "routerprog/aplc_int.h"

// Set when an error is raised and not cleared by a later successful call; a_term at level 1 or
// above and a_reset set it back to 0.
int a_errstat = 0;
int a_interr = 0;

namespace routerprog {

int av_passcount, av_partswapen, av_pgswapen, av_gridmode, av_mirrmode, av_rotmode,
    av_retrycount;
double av_gridx, av_gridy, av_expandval, av_partorder, av_segfit;

// Input is multiplied by coordintf and output by its reciprocal av_coouttf. With a unit of 1,
// a_init sets 960, so an x of 2.5 is stored as 2400 and handed to the host as 2.5 again.
double coordintf = 1, av_coouttf = 1;

au_list<plc_part> av_lpartl;
au_list<plc_pin> av_lpinl;
au_list<plc_net> av_lnetl;
au_list<plc_farea> av_fareal;
au_list<plc_exbox> av_exboxl;
au_list<plc_range> av_rangel;
au_list<plc_cluster> av_clusterl;
au_list<int> av_memberl;
au_list<int> av_pcmat;
au_list<int> av_cmat;

// Head of the chain of freed boxes, linked by index through their link field, -1 when empty.
// av_exused counts the occupied boxes; when it is 0 the next box restarts the extent below instead
// of widening it.
int av_exfree = -1;
int av_exused = 0;
double av_pllx, av_plly, av_plux, av_pluy;

// A non-zero av_outn tells the rest of the kernel that a border exists and that av_outdist is
// built, so the three must be set and cleared together.
lay_poly_point *av_outl;
int av_outn;
pdist_table av_outdist;

// av_partsprep keeps a second run from preparing the parts again; that step widens the part boxes
// in place, and repeating it would widen them twice.
int av_partsprep, av_clustersmade, av_netidx;
int **av_netpin;
int *av_netpinn;

namespace {

int callseq;                    // current call level 0..4
int errflag;                    // sticky error state
int plcparinit = 1;             // 1 until the parameter defaults are loaded
a_hostfns host;                 // registered callbacks, null entries succeed
void *hostctx;

// Integer parameter table: variable, default, lower and upper bound.
struct intpar {
    int *var;
    int def, lo, hi;
};
// The position in the table is the index a caller passes to a_setpar. No lower bound is negative,
// which leaves -1, -2 and -3 free as query codes there.
const intpar partab[A_NPARS] = {
    {&av_passcount, 2, 1, 99},  {&av_partswapen, 1, 0, 1}, {&av_pgswapen, 1, 0, 1},
    {&av_gridmode, 0, 0, 1},    {&av_mirrmode, 0, 0, 1},   {&av_rotmode, 1, 0, 1},
    {&av_retrycount, 2, 1, 10},
};
struct distpar {
    double *var;
    double def, hi;             // hi: upper bound, 0 none
};
const distpar disttab[A_NDISTS] = {
    {&av_gridx, 24.0, 0},    {&av_gridy, 24.0, 0},   {&av_expandval, 0.0, 0},
    {&av_partorder, 0.9, 1.01}, {&av_segfit, 0.1, 1.01},
};

// Runs at the first a_init, a_setpar or a_setdist, so values set before a_init are not overwritten
// by it. They also survive a_term; a_reset makes the defaults load again.
void initplcpars(void)
{
    if (!plcparinit)
        return;
    for (const auto &p : partab)
        *p.var = p.def;
    for (const auto &p : disttab)
        *p.var = p.def;
    plcparinit = 0;
}

void seterr(int status)
{
    a_errstat = status;
    errflag = 1;
}

// In order when (repeat and level = L) or (m <= level < L); an in-order
// call in the error state is refused with status 4.
void checkseq(int target, int repeat, int lowest)
{
    // With target 3, repeat 1 and lowest 1, as in a_plcpart, levels 1, 2 and 3 pass while 0 and 4
    // are refused. This test comes before the error state test, so a call that fails both reports
    // the order error.
    if (!((repeat && callseq == target) || (callseq < target && callseq >= lowest)))
        ai_raise(A_EORDER);
    if (errflag)
        ai_raise(A_EPREV);
    // The level moves before the entry point does its work, so a call that fails later still
    // leaves the new level behind.
    callseq = target;
}

void checkrange(double v, double lo, double hi)
{
    // Written as a negated conjunction so that a NaN, for which both comparisons are false, is
    // refused too.
    if (!(v >= lo && v <= hi))
        ai_raise(A_ERANGE);
}

void checkfinite(double v)
{
    if (!isfinite(v))
        ai_raise(A_ERANGE);
}

// The polygon functions need a level of at least 1 and no error state.
void checkpoly(void)
{
    if (callseq < 1 || errflag)
        ai_raise(A_EORDER);
}

// Closes the polygon buffer into a valid polygon and takes its points over
// (m_malloc'd); the buffer is left empty.
lay_poly_point *closepoly(int *n)
{
    // The result -1 is raised as a polygon error, -2 as lack of memory, and any other non-zero
    // value as an internal error.
    int r = p_termpoly();
    if (r == -1)
        ai_raise(A_EPOLY);
    if (r == -2)
        ai_sizeerr();
    if (r != 0)
        ai_interr(1001);
    lay_poly_point *pts = static_cast<lay_poly_point *>(m_malloc(sizeof(lay_poly_point) * p_polyn));
    if (!pts)
        ai_sizeerr();
    // The copy must precede p_clearpoly, which empties the buffer it reads from. The caller owns
    // the returned points and has to m_free them.
    memcpy(pts, p_polyl, sizeof(lay_poly_point) * p_polyn);
    *n = p_polyn;
    p_clearpoly();
    return pts;
}

int findpart(int id)
{
    // Pins mostly follow their part: the last one found is tried first.
    static int last = -1;
    // The remembered index outlives ak_release and may point past the end or at another part,
    // hence both the range and the id test.
    if (last >= 0 && last < av_lpartl.n && av_lpartl.l[last]->id == id)
        return last;
    for (int k = av_lpartl.n - 1; k >= 0; k--)
        if (av_lpartl.l[k]->id == id)
            return last = k;
    return -1;
}

// Returns the index of the net and enters it when the number is new, so the result is never
// negative. Numbers 70, 5, 70 on an empty list give 0, 1, 0.
int findnet(int netnum)
{
    static int last = -1;
    if (last >= 0 && last < av_lnetl.n && av_lnetl.l[last]->netnum == netnum)
        return last;
    for (int k = av_lnetl.n - 1; k >= 0; k--)
        if (av_lnetl.l[k]->netnum == netnum)
            return last = k;
    plc_net *nt = au_add(av_lnetl, AU_NETSTEP);
    nt->netnum = netnum;
    return last = av_lnetl.n - 1;
}

// Runs an entry point's body inside the error frame.
template <class F>
int framed(F body)
{
    // The raising code has already stored the status, so only the -1 is left to produce. Other
    // results pass through unchanged, which a_setpar uses to return parameter values.
    try {
        return body();
    } catch (const a_fatal &) {
        return -1;
    }
}

// A run: converts the distances for its duration and restores them after,
// also when the run fails.
struct distscope {
    double gx, gy, ex;
    distscope() : gx(av_gridx), gy(av_gridy), ex(av_expandval)
    {
        av_gridx *= coordintf;
        av_gridy *= coordintf;
        av_expandval *= coordintf;
    }
    ~distscope()
    {
        av_gridx = gx;
        av_gridy = gy;
        av_expandval = ex;
    }
};

int hostret(int r)
{
    if (r != 0)
        ai_extferr();
    return 0;
}

} // namespace

// Never returns: callers put no else or return after it and rely on the throw to leave. It has to
// run below framed, which turns the exception into -1.
void ai_raise(int status)
{
    seterr(status);
    throw a_fatal{};
}

void ai_sizeerr(void)
{
    ai_raise(A_ENOMEM);
}

// Every internal check passes its own number, kept in a_interr because a_errstat holds the same
// A_EINTERN for them all.
void ai_interr(int n)
{
    a_interr = n;
    ai_raise(A_EINTERN);
}

void ai_extferr(void)
{
    ai_raise(A_ECALLBACK);
}

int ao_curstat(int kind, int total, int current, int passes, int pass)
{
    if (host.a_curstat)
        hostret(host.a_curstat(hostctx, kind, total, current, passes, pass));
    return 0;
}

void ao_drawbox(const plc_exbox *b, int mode)
{
    if (host.a_drawbox)
        hostret(host.a_drawbox(hostctx, b->x1 * av_coouttf, b->y1 * av_coouttf,
                               b->x2 * av_coouttf, b->y2 * av_coouttf, b->mask, mode));
}

// A non-zero answer here is a request to stop, not a failure: placement ends early and what has
// been placed so far is still output. Without a callback the run goes on.
int ao_stop(void)
{
    return host.a_stopplace && host.a_stopplace(hostctx) != 0;
}

// Output after every run: the placed parts in entry order, then the pin
// exchanges that realise the slot permutation as pairwise swaps. Settled
// slots stay settled, so a second output does not repeat an exchange.
void ao_outlay(void)
{
    if (host.a_stclear)
        hostret(host.a_stclear(hostctx, 1));
    for (int k = 0; k < av_lpartl.n; k++) {
        const plc_part *p = av_lpartl.l[k];
        if ((p->flags & PF_PLACED) && host.a_stpart)
            hostret(host.a_stpart(hostctx, p->id, p->x * av_coouttf, p->y * av_coouttf, p->angle,
                                  p->mirror, p->fixed));
    }
    for (int i = 0; i < av_lpinl.n; i++) {
        plc_pin *pi = av_lpinl.l[i];
        // islot is the slot already reported to the host, slot the one wanted. For slots 1, 2, 0
        // and islots 0, 1, 2, pin 0 swaps with pin 1, which then holds 0; pin 1 swaps with pin 2,
        // which then holds 0 as wanted. Two exchanges settle the cycle of three.
        if (pi->slot == pi->islot)
            continue;
        // Earlier pins are settled and hold their own slots, so the search can start behind i.
        // Finding no holder means that the slots are no longer a permutation.
        int j = i + 1;
        while (j < av_lpinl.n && av_lpinl.l[j]->islot != pi->slot)
            j++;
        if (j >= av_lpinl.n)
            ai_interr(1002);
        plc_pin *pj = av_lpinl.l[j];
        if (pi->part < 0 || pi->part >= av_lpartl.n)
            ai_interr(1003);
        if (pj->part < 0 || pj->part >= av_lpartl.n)
            ai_interr(1004);
        // The partner takes over the old slot first, because the next line overwrites it.
        pj->islot = pi->islot;
        pi->islot = pi->slot;
        if (host.a_stpinswap)
            hostret(host.a_stpinswap(hostctx, av_lpartl.l[pi->part]->id, pi->pinnum,
                                     av_lpartl.l[pj->part]->id, pj->pinnum));
    }
    if (host.a_stterm)
        hostret(host.a_stterm(hostctx));
}

void ak_turn(double ang, double *dx, double *dy)
{
    double x = *dx, y = *dy;
    // Classes 0 to 3 are quarter turns done by swapping and negating, which keeps them free of the
    // rounding of cos and sin. Class 1 turns (1, 0) into (0, 1).
    switch (p_angclass(ang)) {
    case 0:
        return;
    case 1:
        *dx = -y;
        *dy = x;
        return;
    case 2:
        *dx = -x;
        *dy = -y;
        return;
    case 3:
        *dx = y;
        *dy = -x;
        return;
    default: {
        double c = cos(ang), s = sin(ang);
        *dx = c * x - s * y;
        *dy = s * x + c * y;
    }
    }
}

void ak_pinpos(const plc_pin *pin, double *x, double *y)
{
    const plc_part *p = av_lpartl.l[pin->part];
    // The mirror negates y before the turn, the same order a_plcpart uses for the centre. An
    // offset of (3, 2) on a mirrored part in angle class 1 becomes (3, -2) and then (2, 3).
    double dx = pin->dx, dy = p->mirror ? -pin->dy : pin->dy;
    ak_turn(p->angle, &dx, &dy);
    *x = p->x + dx;
    *y = p->y + dy;
}

// Drops all input and work data but leaves the call level, the error state, the parameters and the
// callbacks to its callers. The points of the areas are freed before the list, since its elements
// hold the only pointers to them.
void ak_release(void)
{
    ak_freeplcwork();
    ak_freeswapwork();
    for (int k = 0; k < av_fareal.n; k++)
        m_free(av_fareal.l[k]->points);
    au_rel(av_lpartl);
    au_rel(av_lpinl);
    au_rel(av_lnetl);
    au_rel(av_fareal);
    au_rel(av_exboxl);
    av_exfree = -1;
    av_exused = 0;
    av_pllx = av_plly = av_plux = av_pluy = 0;
    // The distance table exists only with a border, so av_outn must be tested before it is zeroed
    // below.
    if (av_outn)
        p_tabdterm(&av_outdist);
    m_free(av_outl);
    av_outl = nullptr;
    av_outn = 0;
    av_partsprep = av_clustersmade = 0;
    p_clearpoly();
}

} // namespace routerprog

using namespace routerprog;

void a_sethost(const a_hostfns *fns, void *ctx)
{
    // The table is copied, so the caller's structure need not stay alive, but ctx is kept as a
    // pointer. A null table removes all callbacks.
    host = fns ? *fns : a_hostfns{};
    hostctx = ctx;
}

int a_getversion(void)
{
    return A_VERSION;
}

int a_init(double unit)
{
    return framed([&] {
        initplcpars();
        checkseq(1, 0, 0);
        // The negated comparison refuses zero, negative and NaN units, so the division for
        // av_coouttf below is by a positive number.
        if (!(unit > 1e-20) || !isfinite(unit))
            ai_raise(A_ERANGE);
        ak_release();
        coordintf = unit * 960;
        av_coouttf = 1 / coordintf;
        return 0;
    });
}

int a_setpar(int index, int value)
{
    return framed([&] {
        initplcpars();
        if (index < 0 || index >= A_NPARS)
            ai_raise(A_ERANGE);
        const intpar &p = partab[index];
        // The three queries return before the range check. There is no level check, but a bad
        // index or value sets the error state and so blocks later sequenced calls.
        if (value == -1)
            return *p.var;
        if (value == -2)
            return p.lo;
        if (value == -3)
            return p.hi;
        checkrange(value, p.lo, p.hi);
        *p.var = value;
        return 0;
    });
}

int a_setdist(int index, double *value)
{
    return framed([&] {
        initplcpars();
        if (index < 0 || index >= A_NDISTS || !value)
            ai_raise(A_ERANGE);
        const distpar &p = disttab[index];
        if (*value == -1) {
            *value = *p.var;
            return 0;
        }
        double v = *value;
        // A negative value within 1e-20 of zero is accepted as 0, and the caller's variable is
        // corrected as well. Distances stay in the caller's unit; distscope converts them for a
        // run.
        if (!isfinite(v) || v < -1e-20 || (p.hi > 0 && v > p.hi))
            ai_raise(A_ERANGE);
        if (v < 0)
            *value = v = 0;
        *p.var = v;
        return 0;
    });
}

int a_clrpoly(void)
{
    return framed([&] {
        checkpoly();
        p_clearpoly();
        return 0;
    });
}

int a_polypoint(double x, double y, int kind)
{
    return framed([&] {
        checkpoly();
        checkrange(kind, 0, 2);
        checkfinite(x);
        checkfinite(y);
        int r = p_storepoly(x * coordintf, y * coordintf, kind);
        if (r == -1)
            ai_raise(A_EPOLY);
        if (r == -2)
            ai_sizeerr();
        if (r != 0)
            ai_interr(1000);
        return 0;
    });
}

int a_border(void)
{
    return framed([&] {
        checkseq(2, 0, 1);
        int n;
        lay_poly_point *pts = closepoly(&n);
        av_outl = pts;
        av_outn = n;
        // On failure the outline is freed and both variables are cleared, so that a later
        // ak_release neither frees it again nor terminates a table that was not built.
        if (p_tabdinit(&av_outdist, pts, n) != 0) {
            m_free(pts);
            av_outl = nullptr;
            av_outn = 0;
            ai_sizeerr();
        }
        return 0;
    });
}

int a_plcpart(int id, int macro, double x, double y, double angle, int mirror, int mask,
              unsigned char placed, int fixed, int swapclass, double orgleft, double orgbottom,
              double width, double height)
{
    return framed([&] {
        checkseq(3, 1, 1);
        if (id < 0)
            ai_raise(A_ERANGE);
        checkrange(mirror, 0, 1);
        checkrange(mask, 0, 7);
        checkrange(placed, 0, 1);
        checkrange(fixed, 0, 1);
        for (double v : {x, y, angle, orgleft, orgbottom})
            checkfinite(v);
        checkrange(width, 0, HUGE_VAL);
        checkrange(height, 0, HUGE_VAL);
        if (findpart(id) >= 0)
            ai_raise(A_EPARTTWICE);
        plc_part *p = au_add(av_lpartl, AU_PARTSTEP);
        p->x = x * coordintf;
        p->y = y * coordintf;
        p->angle = angle;
        p->l = orgleft * coordintf;
        p->b = orgbottom * coordintf;
        p->w = width * coordintf;
        p->h = height * coordintf;
        // Offset from the part origin to the centre of its box: a width of 10 with orgleft 2 gives
        // 5 - 2 = 3. It is mirrored and turned like a pin offset and added to the position.
        double ox = p->w / 2 - p->l, oy = p->h / 2 - p->b;
        if (mirror)
            oy = -oy;
        ak_turn(angle, &ox, &oy);
        p->cx = p->x + ox;
        p->cy = p->y + oy;
        p->mirror = mirror;
        p->mask = mask;
        p->fixed = fixed;
        p->id = id;
        p->macro = macro;
        p->swapclass = swapclass;
        p->firstpin = -1;
        p->pincount = 0;
        p->exbox = -1;
        p->flags = placed ? PF_PLACED : 0;
        return 0;
    });
}

int a_plcpin(int pinnum, int partid, double dx, double dy, int net, int s1, int s2, int s3,
             int s4, int s5)
{
    return framed([&] {
        checkseq(3, 1, 1);
        if (pinnum < 0 || net < -1)
            ai_raise(A_ERANGE);
        checkfinite(dx);
        checkfinite(dy);
        // The part is looked up before findnet, so a pin refused for an unknown part leaves no new
        // net behind.
        int part = findpart(partid);
        if (part < 0)
            ai_raise(A_ENOPART);
        int netidx = net >= 0 ? findnet(net) : -1;
        int idx = av_lpinl.n;
        plc_pin *pin = au_add(av_lpinl, AU_PINSTEP);
        pin->dx = dx * coordintf;
        pin->dy = dy * coordintf;
        pin->pinnum = pinnum;
        pin->slot = pin->islot = idx;
        pin->net = netidx;
        pin->part = part;
        const int s[5] = {s1, s2, s3, s4, s5};
        memcpy(pin->s, s, sizeof s);
        plc_part *p = av_lpartl.l[part];
        // Pins are put at the head of the chain, which therefore runs against the entry order
        // until sortpins orders it by net.
        pin->next = p->firstpin;
        p->firstpin = idx;
        p->pincount++;
        return 0;
    });
}

int a_plcpartarea(int partid, int mask)
{
    return framed([&] {
        checkseq(3, 1, 1);
        checkrange(mask, 0, 7);
        int n;
        lay_poly_point *pts = closepoly(&n);
        // Freed before the part lookup, because a raise there would leave without freeing the
        // points.
        m_free(pts);            // validated only: part areas take no part
        if (findpart(partid) < 0)
            ai_raise(A_ENOPART);
        return 0;
    });
}

int a_plcfarea(int mask)
{
    return framed([&] {
        checkseq(3, 1, 1);
        checkrange(mask, 0, 7);
        int n;
        lay_poly_point *pts = closepoly(&n);
        plc_farea *a;
        // Until the new element takes them over, the points belong to this function alone, so they
        // are freed before the error is passed on.
        try {
            a = au_add(av_fareal, AU_AREASTEP);
        } catch (const a_fatal &) {
            m_free(pts);
            throw;
        }
        a->mask = mask;
        a->npoints = n;
        a->points = pts;
        // Leaves its result in global variables, which are copied at once. chkrect uses these
        // bounds to skip distant areas before the exact polygon test.
        p_polyrange(pts, n);
        a->x1 = p_polyxmin;
        a->y1 = p_polyymin;
        a->x2 = p_polyxmax;
        a->y2 = p_polyymax;
        return 0;
    });
}

int a_autoswap(void)
{
    return framed([&] {
        // Accepted from level 2 on, so a run needs a border or some part input first, and runs may
        // follow one another at level 4.
        checkseq(4, 1, 2);
        ak_optallswap(1);
        ao_outlay();
        return 0;
    });
}

int a_multiswap(void)
{
    return framed([&] {
        checkseq(4, 1, 2);
        ak_optallswap(av_passcount);
        ao_outlay();
        return 0;
    });
}

int a_sitefix(int mode, double x, double y, int *unplaced)
{
    return framed([&] {
        checkseq(4, 1, 2);
        checkrange(mode, 0, 2);
        checkfinite(x);
        checkfinite(y);
        int n;
        {
            distscope ds;
            // Mode 0 ignores x and y and starts at the mean of the outline corners, mode 1 starts
            // at the given point, and mode 2 places by area instead of by clusters.
            n = ak_initplc(mode, x * coordintf, y * coordintf);
        }
        // Stored before the output, so the caller has the count even when a host callback then
        // fails.
        if (unplaced)
            *unplaced = n;
        ao_outlay();
        return 0;
    });
}

int a_term(void)
{
    // At level 0 there is nothing to end and the call fails, yet it clears the error state, so a
    // bad a_setpar before a_init does not block the next start.
    if (callseq < 1) {
        errflag = 0;
        a_errstat = A_EORDER;
        return -1;
    }
    ak_release();
    callseq = 0;
    errflag = 0;
    a_errstat = 0;
    a_interr = 0;
    return 0;
}

// Works at any level and goes further than a_term: parameter defaults, callbacks and unit factors
// return to their initial state too.
void a_reset(void)
{
    ak_release();
    callseq = 0;
    errflag = 0;
    a_errstat = 0;
    a_interr = 0;
    plcparinit = 1;
    host = a_hostfns{};
    hostctx = nullptr;
    coordintf = av_coouttf = 1;
}
