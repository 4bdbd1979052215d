// Output of single routed paths and the cooperative stop poll. A path leaves
// the kernel as point streams, one per layer piece, with its vias between
// them, in caller units: its grid points at their cell positions, pin centres
// and via centres at their exact positions, attach points on the centre line
// of their fixed segment.
#include "router/rkern_int.h"

namespace router {

int rv_stopflag, rv_saveflag, rv_redrawflag;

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

void ro_ostat(int netorcode, int channelorphase, int vialimit, int riplevel)
{
    ri_curstat(rv_lconn, rv_lroutes, rv_lmaxroutes, rv_lpins, rv_lvias, rv_highrol, netorcode,
               channelorphase, vialimit, riplevel, rv_lswaps);
}

static inline double ro_cx(double v)
{
    return (v - rv_plxoff) * rv_coouttf;
}

static inline double ro_cy(double v)
{
    return (v - rv_plyoff) * rv_coouttf;
}

// Position of a point of a path in internal units.
static void ro_pointpos(const rt_path_point &q, double *x, double *y)
{
    double r = rv_resol;
    if (q.code >= PT_CENTRE && q.code < PT_CENTRE + 16) {
        *x = ru_gfpx(q.x), *y = ru_gfpy(q.x);
    } else if (q.code >= PT_ATTACH && q.code < PT_ATTACH + 16) {
        const rt_fixpath_rect *s = rv_lcsh[q.x];
        if (s->vertical)
            *x = s->centre, *y = q.y * r;
        else
            *x = q.y * r, *y = s->centre;
    } else {
        *x = q.x * r, *y = q.y * r;
    }
}

void ro_opath(int path, int mode)
{
    const rt_path *p = rv_lpathl[path];
    int netnum = rv_lec[p->net]->netnum, disp = mode != 0;
    int open = 0, layer = -1;
    for (int i = 0; i < p->ptn; i++) {
        const rt_path_point &q = p->pts[i];
        if (q.code == PT_VIA) {
            if (open)
                ri_stlpoint();
            open = 0;
            layer = -1;
            const rt_pin *v = rv_pin[q.x];
            if (v->kind != PK_RVIA && v->kind != (PK_RVIA | PK_DELETED))
                ri_interr(1087);
            const rt_shape_place *sp = rv_plcoff[v->shape];
            ri_stvia(netnum, -1, disp, rv_pindefl[sp->padstack].id, 0, ro_cx(ru_gfpx(q.x)),
                     ro_cy(ru_gfpy(q.x)));
            continue;
        }
        int l = q.code & 15;
        double x, y;
        ro_pointpos(q, &x, &y);
        if (open && l != layer) {
            ri_stlpoint();
            open = 0;
        }
        if (!open) {
            ri_stfpoint(netnum, -1, disp, l, p->width * rv_coouttf, 0, ro_cx(x), ro_cy(y), 0);
            open = 1;
            layer = l;
        } else {
            ri_stnpoint(ro_cx(x), ro_cy(y), 0);
        }
    }
    if (open)
        ri_stlpoint();
}

} // namespace router
