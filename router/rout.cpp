// Result output and status reporting: the status line and the stop poll, the
// display rebuild during a run and the stored result at its end (framed by
// r_stclear and r_stterm), the unrouted markers of a net, the swap output
// relative to the last permanent state and the power layer rings.
#include <initializer_list>

#include "router/rkern_int.h"

namespace router {

// Turns the router's state into calls of the ri_st... output interface, either as a fresh display
// or as a stored layout. ro_stopsavereq latches requests in the three flags, and the next ro_ostat
// acts on a save or redraw and clears it. ro_oiniscr and ro_outlay both clear first, then send
// polygons, unrouted markers and the nets in list order. ro_outlay adds the swaps, the power
// layers and the closing ri_stterm. Coordinates are shifted by the placement offset and scaled by
// rv_coouttf on the way out.
int rv_stopflag, rv_saveflag, rv_redrawflag;

static inline double ro_cx(double v)
{
    return (v - rv_plxoff) * rv_coouttf;
}

static inline double ro_cy(double v)
{
    return (v - rv_plyoff) * rv_coouttf;
}

// The answer of the poll is latched as well as returned, so a save or redraw request survives
// until ro_ostat handles it. The stop flag is set here but not cleared by the status output.
int ro_stopsavereq(void)
{
    int r = ri_stoproute();
    if (r == 1)
        rv_stopflag = 1;
    else if (r == 2)
        rv_saveflag = 1;
    else if (r == 3)
        rv_redrawflag = 1;
    return r;
}

static void ro_report(int a, int b, int c, int d)
{
    ri_curstat(rv_lconn, rv_lroutes, rv_lmaxroutes, rv_lpins, rv_lvias, rv_highrol, a, b, c, d,
               rv_lswaps);
}

void ro_ostat(int netorcode, int channelorphase, int vialimit, int riplevel)
{
    ro_report(netorcode, channelorphase, vialimit, riplevel);
    // A pending save is served first and settles a pending redraw too, so both flags are cleared
    // together.
    if (rv_saveflag) {
        ro_outlay();
        rv_saveflag = rv_redrawflag = 0;
    } else if (rv_redrawflag) {
        ro_oiniscr();
        rv_redrawflag = 0;
    }
}

void ro_opath(int path, int mode)
{
    const rt_path *p = rv_lpathl[path];
    int disp = mode != 0;
    // A path that already has a point list is output from it, so adjusted points are kept.
    // Otherwise the list is made from the path, with mode 3 standing for each nonzero display
    // mode.
    if (p->tptn > 0)
        outtracepointl(path, disp);
    else
        ro_creatracepointl(path, mode == 0 ? 0 : 3);
}

// ---------------------------------------------------------------------------
// Polygons

static void outpoly(const lay_poly_point *pts, int n, int disp, int layer, int type, double ox,
                    double oy)
{
    // One polygon is a header, its n points and a closing call. The offset is added before
    // scaling, so callers pass it in internal units with the placement offset already subtracted.
    ri_stspoly(n, disp, layer, type);
    for (int i = 0; i < n; i++)
        ri_stppoly((pts[i].x + ox) * rv_coouttf, (pts[i].y + oy) * rv_coouttf, pts[i].kind);
    ri_stlpoly();
}

static void ro_padpoly(lay_poly_point *pad, int n, const rt_shape_place *sp, int disp,
                       int layer, double ox, double oy)
{
    lay_poly_point *rot;
    int r = p_rotmirrpoly(&rot, pad, n, sp->rot, sp->mirror >= 0, 0);
    if (r < 0)
        ri_sizeerr();
    outpoly(rot, n, disp, layer, 3, ox, oy);
    // Result 1 means that the rotated polygon is a block of its own, which is released here after
    // output.
    if (r == 1)
        ru_mc_relblk(rot);
}

void outpinpoly(int pin, int disp)
{
    const rt_pin *p = rv_pin[pin];
    const rt_shape_place *sp = rv_plcoff[p->shape];
    const rt_pad_def &pd = rv_pindefl[sp->padstack];
    double ox = ru_gfpx(pin) - rv_plxoff, oy = ru_gfpy(pin) - rv_plyoff;
    if (pd.alllayers) {
        for (int l = 0; l < R_MAXLAYERS; l++)
            if (pd.padn[l] > 0) {
                // The layers of such a stack share one polygon, so it is sent once with layer -1
                // and the loop ends at the first layer that has it.
                ro_padpoly(pd.pad[l], pd.padn[l], sp, disp, -1, ox, oy);
                break;
            }
        return;
    }
    for (int l = 0; l < R_MAXLAYERS; l++) {
        if (pd.padn[l] <= 0)
            continue;
        // Mirroring reverses the layers 0 to sp->mirror and leaves higher ones alone: with mirror
        // 3, layer 1 becomes 2 and layer 4 stays 4. A negative value means not mirrored.
        int layer = (sp->mirror >= 0 && sp->mirror >= l) ? sp->mirror - l : l;
        ro_padpoly(pd.pad[l], pd.padn[l], sp, disp, layer + p->layoff, ox, oy);
    }
}

static void ro_displist(void)
{
    if (rv_fulldisp != 1)
        return;
    for (int i = 0; i < rv_areap.n; i++) {
        const rt_area_poly *a = rv_areap[i];
        outpoly(a->poly, a->n, 1, a->layer, a->kind, -rv_plxoff, -rv_plyoff);
    }
    for (int i = 0; i < rv_pin.n; i++) {
        // Vias are passed over here. The polygons of fixed vias follow with their net in
        // ro_siglayers.
        int k = rv_pin[i]->kind;
        if (k == PK_PIN)
            outpinpoly(i, 1);
        else if (k != PK_RVIA && k != PK_FVIA && k != PK_FREE && !(k & PK_DELETED))
            ri_interr(1083);
    }
}

// ---------------------------------------------------------------------------
// Unrouted markers

static void modunrflag(int con, int on, int always)
{
    rt_connection *c = rv_lcon[con];
    // A marker is sent when its state changes. With `always` a set marker is sent again even if
    // unchanged, which is needed after the output was cleared, while an unchanged cleared one
    // stays silent.
    if (!((always && on) || on != c->unrmark))
        return;
    const rt_net_class *nc = rv_lec[c->net];
    const rt_pin *a = rv_pin[c->pin1];
    ri_stfpoint(nc->netnum, -1, on, -1, 0, 0, ro_cx(ru_gfpx(c->pin1)), ro_cy(ru_gfpy(c->pin1)),
                0);
    (void)a;
    if (c->pin2 >= 0) {
        ri_stnpoint(ro_cx(ru_gfpx(c->pin2)), ro_cy(ru_gfpy(c->pin2)), 0);
    } else if (rv_powvctunr == 1 && !nc->powflag) {
        int best = -1;
        long bestd = 0;
        for (int k = nc->firstcop; k >= 0; k = rv_cop[k]->next) {
            const rt_copper_area *cp = rv_cop[k];
            if (!cp->planeanchor)
                continue;
            long d = (long)cp->cx * cp->cx + (long)cp->cy * cp->cy;
            if (best < 0 || d < bestd)
                best = k, bestd = d;
        }
        // Without a plane anchor the marker is closed with its first point alone.
        if (best >= 0)
            ri_stnpoint(ro_cx((double)rv_cop[best]->cx * rv_resol),
                        ro_cy((double)rv_cop[best]->cy * rv_resol), 0);
    }
    ri_stlpoint();
    c->unrmark = (uint8_t)on;
}

void ro_otreeunr(int net, int always)
{
    const rt_net_class *nc = rv_lec[net];
    int n = 0, plane = 0, twopin = 0;
    for (int k = nc->firstcon; k >= 0; k = rv_lcon[k]->next) {
        n++;
        if (rv_lcon[k]->pin2 < 0)
            plane = 1;
        else
            twopin = 1;
    }
    // A net has either plane connections or pin pairs. The tree labels below are read differently
    // in the two cases, so a mixture is an internal error.
    if (plane && twopin)
        ri_interr(1086);
    if (n == 0)
        return;
    rk_scratch s(sizeof(int) * 3 * (size_t)n);
    int *con = static_cast<int *>(s.p), *l1 = con + n, *l2 = l1 + n;
    int m = 0;
    for (int k = nc->firstcon; k >= 0; k = rv_lcon[k]->next) {
        if (ru_conexists(k)) {
            modunrflag(k, 0, always);
            continue;
        }
        const rt_connection *c = rv_lcon[k];
        con[m] = k;
        l1[m] = rv_pin[c->pin1]->tree;
        l2[m] = c->pin2 >= 0 ? rv_pin[c->pin2]->tree : 0;
        m++;
    }
    // Marks just the connections that are still needed to join the trees. Each marked one relabels
    // its first tree in the later entries as if it were routed. With pairs 1-2, 2-3 and 1-3 the
    // first turns the third into 2-3, the second turns it into 3-3, and the third is left
    // unmarked.
    for (int i = 0; i < m; i++) {
        if (plane ? l1[i] < 0 : l1[i] == l2[i]) {
            modunrflag(con[i], 0, always);
            continue;
        }
        modunrflag(con[i], 1, always);
        // For a plane the tree gets a negative label, for example 5 becomes -6, so further
        // connections of the same tree count as joined to the plane.
        int e = l1[i], to = plane ? -1 - e : l2[i];
        for (int j = i + 1; j < m; j++) {
            if (l1[j] == e)
                l1[j] = to;
            if (!plane && l2[j] == e)
                l2[j] = to;
        }
    }
}

static int ro_allrouted(int net)
{
    // A net without connections counts as routed.
    for (int k = rv_lec[net]->firstcon; k >= 0; k = rv_lcon[k]->next)
        if (!ru_conexists(k))
            return 0;
    return 1;
}

// ---------------------------------------------------------------------------
// Swaps

static int ro_partpinnum(int pin)
{
    const rt_pin *p = rv_pin[pin];
    const rt_part *pt = rv_part[p->part];
    for (int i = 0; i < pt->pinn; i++)
        if (pt->pins[i].pin == pin)
            return pt->pins[i].number;
    ri_interr(1179);
}

void ro_outallswaps(int permanent)
{
    if (rv_incoutmode == 1 && permanent)
        return;
    // Breaks the permutation into pair swaps, each of which settles entry i. With wanted values 1,
    // 2, 3 and current values 2, 3, 1, the first swap gives 1, 3, 2 and the second 1, 2, 3.
    for (int i = 0; i < rv_pgswap.n; i++) {
        rt_swap_group *a = rv_pgswap[i];
        if (a->assign[0] == a->assign[1])
            continue;
        int j = i + 1;
        while (j < rv_pgswap.n && rv_pgswap[j]->assign[1] != a->assign[0])
            j++;
        // Entries before i are settled already, so the wanted value must be found behind i;
        // otherwise the lists are no permutation of each other.
        if (j >= rv_pgswap.n)
            ri_interr(1176);
        rt_swap_group *b = rv_pgswap[j];
        for (int pin : {a->pin, b->pin})
            if (pin < 0 || pin >= rv_pin.n || rv_pin[pin]->kind == PK_FREE)
                ri_interr(1177);
        for (int pin : {a->pin, b->pin})
            if (rv_pin[pin]->part < 0)
                ri_interr(1178);
        int na = ro_partpinnum(a->pin), nb = ro_partpinnum(b->pin);
        int t = a->assign[1];
        a->assign[1] = b->assign[1];
        b->assign[1] = t;
        if (!permanent)
            ri_stpinswap(rv_part[rv_pin[a->pin]->part]->id, na, rv_part[rv_pin[b->pin]->part]->id,
                         nb);
    }
    // By now assign[1] equals assign[0] throughout. A permanent call keeps that state in
    // assign[3]; any other call goes back to assign[3], so the next output again lists all swaps
    // since the last permanent state.
    if (rv_incoutmode == 0)
        for (int i = 0; i < rv_pgswap.n; i++) {
            rt_swap_group *g = rv_pgswap[i];
            if (permanent)
                g->assign[3] = g->assign[1];
            else
                g->assign[1] = g->assign[3];
        }
}

// ---------------------------------------------------------------------------
// Paths, vias and power layers

static void outfixpath(int fp)
{
    const rt_fixed_path *f = rv_lfixp[fp];
    int netnum = rv_lec[f->net]->netnum;
    for (int i = 0; i < f->n; i++)
        nextpoint(f->pts[i].x, f->pts[i].y, f->pts[i].kind, i > 0, 1, f->layer, f->width, 1,
                  netnum, f->id);
    lastpoint(1);
}

static void ro_siglayers(int mode)
{
    for (int net = rv_lecmin; net >= 0; net = rv_lec[net]->next) {
        const rt_net_class *nc = rv_lec[net];
        // With rv_unroutsort 1 the markers come just before the copper of their net, and fully
        // routed nets are skipped. With 0, ro_unrall has sent them all beforehand.
        if (rv_unroutsort == 1 && !ro_allrouted(net))
            ro_otreeunr(net, 1);
        for (int k = nc->firstfix; k >= 0; k = rv_lfixp[k]->next)
            outfixpath(k);
        for (int k = nc->firstpin; k >= 0; k = rv_pin[k]->next) {
            const rt_pin *v = rv_pin[k];
            if (v->kind != PK_FVIA)
                continue;
            ri_stvia(nc->netnum, v->value, 1, rv_pindefl[rv_plcoff[v->shape]->padstack].id, 1,
                     ro_cx(ru_gfpx(k)), ro_cy(ru_gfpy(k)));
            if (rv_fulldisp == 1)
                outpinpoly(k, 1);
        }
        for (int k = nc->firstpath; k >= 0; k = rv_lpathl[k]->next)
            if (rk_pathlive(rv_lpathl[k]))
                ro_opath(k, mode);
    }
}

static void ro_unrall(void)
{
    if (rv_unroutsort)
        return;
    for (int net = rv_lecmin; net >= 0; net = rv_lec[net]->next)
        ro_otreeunr(net, 1);
}

static void ro_powerlayer(int i)
{
    int pnc = -1;
    // If no class has the net number of this layer, pnc stays -1.
    for (int k = 0; k < rv_lec.n; k++)
        if (rv_lec[k]->netnum == rv_playerl[i])
            pnc = k;
    for (int k = 0; k < rv_pin.n; k++) {
        const rt_pin *p = rv_pin[k];
        if (p->kind == PK_FREE || (p->kind & PK_DELETED))
            continue;
        if (p->kind > PK_FVIA)
            ri_interr(1085);
        const rt_pad_def &pd = rv_pindefl[rv_plcoff[p->shape]->padstack];
        if (pd.drill < 0)
            continue;
        double x = ru_gfpx(k) + pd.drillx, y = ru_gfpy(k) + pd.drilly;
        // A split area at the hole centre decides the net there; outside such areas the net of the
        // whole layer counts. The test for p->net >= 0 keeps a pin without a net from matching a
        // pnc of -1.
        int a = rd_getpowspa(x, y, -1, -1, i, 0);
        int conn = p->net >= 0 && (a >= 0 ? p->net == rv_spa[a]->net : p->net == pnc);
        if (conn)
            ri_stpower(rv_playerl[i], i, 1, (rv_dhtrapdist * rv_parcorf + pd.drill) * rv_coouttf,
                       ro_cx(x), ro_cy(y));
        else
            ri_stpower(-1, i, 0, (rv_disoldist * rv_parcorf + pd.drill) * rv_coouttf, ro_cx(x),
                       ro_cy(y));
    }
}

void ro_oiniscr(void)
{
    ro_report(-3, -1, -1, -1);
    ri_stclear(0);
    ro_displist();
    ro_unrall();
    ro_siglayers(4);
    rv_scrinit = 1;
}

void ro_outlay(void)
{
    ro_report(-4, -1, -1, -1);
    ri_stclear(1);
    ro_displist();
    ro_unrall();
    // The swaps go out before the vias and paths of the nets. Since the call is not permanent,
    // saving does not move the reference state of later swap output.
    ro_outallswaps(0);
    ro_siglayers(1);
    for (int i = 0; i < rv_playern; i++)
        ro_powerlayer(i);
    ri_stterm();
}

} // namespace router
