// Routing grid and board outline: r_init fixes the grid pitch, subgrid,
// offsets and unit factors, the clearance and standard width and the layers;
// r_border sizes the matrices around the outline and fixes the origin of the
// internal coordinates (internal = caller * coordintf + rv_plxoff).
#include <math.h>

#include "layout/geometry/polybuf.h"
#include "router/rkern_int.h"

namespace router {

// Pitch, placement offset and via offset per resolution index.
const int restab[10] = {240, 120, 96, 80, 60, 48, 120, 80, 60, 48};
const int plcofftab[10] = {0, 0, 0, 40, 0, 0, 0, 40, 0, 0};
const int viaofftab[10] = {0, 60, 0, 0, 30, 0, 0, 40, 0, 24};

int rv_residx, rv_subgrid, rv_grlessmode, rv_resol;
double rv_parcorf = 1.0, coordintf, rv_coouttf;
double rv_plxoff, rv_plyoff, rv_viaxoff, rv_viayoff;
double rv_minisdist, rv_stdpwidth, rv_minpindist, rv_mingrdist;
int rv_siglays, rv_playern, rv_playerl[R_MAXPLAYERS], rv_fulldisp;
int rv_scrinit;
int rv_rtready;
int rv_xsize, rv_ysize, rv_vgrxoff, rv_vgryoff;
int rv_dotsperblk;
} // namespace router

double r_bdxmin, r_bdymin, r_bdxmax, r_bdymax;

namespace router {

// The largest board side, in internal units (100 inch).
#define RG_MAXEXTENT 480000.0

int rg_nearcell(double v)
{
    return (int)floor(v / rv_resol + 0.5);
}

// The special grid: among the resolutions without offsets, the one whose
// pitch is nearest to the requested pitch (the first on a tie).
static int rg_specidx(double req)
{
    static const int cand[] = {0, 2, 5, 6, 8};
    int best = cand[0];
    for (int i : cand)
        if (fabs(restab[i] - req) < fabs(restab[best] - req))
            best = i;
    return best;
}

static int rg_init(double unit, int resolution, double mindist, double stdwidth, int siglayers,
                   int powlayers, const int *pownets, int dispmode)
{
    checkseq(1, 0, 0);
    initrutpars();                  // the special grid below reads a default
    rk_installhooks(1);
    ru_initstmlists();
    p_clearpoly();
    if (!(unit > 1e-20))
        ri_fail(RS_RANGE);
    checkrange(siglayers, 2, R_MAXLAYERS);
    checkrange(powlayers, 0, R_MAXPLAYERS);
    checkrange(resolution, -1, 9);
    if (powlayers > 0 && !pownets)
        ri_fail(RS_RANGE);
    coordintf = unit * 4800.0;
    rv_parcorf = 1.0;
    rv_residx = resolution;
    if (resolution == -1) {
        if (!(rv_reqspecgrid > 0.01))
            ri_fail(RS_RANGE);
        rv_residx = rg_specidx(rv_reqspecgrid);
        rv_parcorf = restab[rv_residx] / rv_reqspecgrid;
        coordintf *= rv_parcorf;
    }
    rv_coouttf = 1.0 / coordintf;
    checkrange(dispmode, 0, 1);
    rv_fulldisp = dispmode;
    rv_scrinit = 0;
    rv_rtready = 0;
    rf_tabinit();

    rv_subgrid = rv_reqsubgr;
    rv_grlessmode = rv_reqgrlessm;
    rv_resol = restab[rv_residx] / rv_subgrid;
    rv_plxoff = rv_plyoff = plcofftab[rv_residx] * rv_subgrid;
    rv_viaxoff = rv_viayoff = rv_subgrid == 1 ? viaofftab[rv_residx] : 0;

    rv_minisdist = mindist * coordintf;
    rv_stdpwidth = stdwidth * coordintf;
    if (!(rv_minisdist > 0.01) || !(rv_stdpwidth > 0.01) ||
        rv_minisdist + rv_stdpwidth > rv_resol * rv_subgrid)
        ri_fail(RS_RANGE);
    rv_minpindist = rv_stdpwidth / 2 + rv_minisdist;
    rv_mingrdist = fmax(rv_minpindist, rv_resol / 2 + 0.01);

    rv_siglays = siglayers;
    rv_playern = powlayers;
    for (int i = 0; i < powlayers; i++) {
        if (pownets[i] < 0)
            ri_fail(RS_RANGE);
        rv_playerl[i] = pownets[i];
        int nc = rn_getnetclass(pownets[i]);
        rv_plevec[R_NLEVELS + i] = nc;
        rv_lec[nc]->powflag = 1;
    }
    rv_pleveln = 0;
    ru_iniswap();
    return 0;
}

} // namespace router

using namespace router;

int r_init(double unit, int resolution, double mindist, double stdwidth, int siglayers,
           int powlayers, const int *pownets, int dispmode)
{
    return rk_frame([&] {
        int entry = callseq;
        try {
            return rg_init(unit, resolution, mindist, stdwidth, siglayers, powlayers,
                           pownets, dispmode);
        } catch (const rk_fault &) {
            // No run is open after a failed start: release what it took.
            if (entry == 0 && r_errstat != RS_ORDER && r_errstat != RS_ERRSTATE) {
                ru_freestmem();
                rk_installhooks(0);
            }
            throw;
        }
    });
}

static int rg_border(void)
{
    checkseq(2, 0, 1);
    int r = p_termpoly();
    if (r == -1)
        ri_fail(RS_BADPOLY);
    if (r == -2)
        ri_sizeerr();
    if (r != 0)
        ri_interr(1115);
    if (p_polyxmax - p_polyxmin > RG_MAXEXTENT || p_polyymax - p_polyymin > RG_MAXEXTENT)
        ri_sizeerr();
    r_bdxmin = p_polyxmin * rv_coouttf;
    r_bdymin = p_polyymin * rv_coouttf;
    r_bdxmax = p_polyxmax * rv_coouttf;
    r_bdymax = p_polyymax * rv_coouttf;

    p_addoffpoly(rv_plxoff, rv_plyoff);
    double res = rv_resol;
    int xlo = (int)floor(p_polyxmin / res - 1.5);
    int ylo = (int)floor(p_polyymin / res - 1.5);
    int xhi = (int)ceil(p_polyxmax / res + 1.5);
    int yhi = (int)ceil(p_polyymax / res + 1.5);
    rv_xsize = xhi - xlo + 1;
    rv_ysize = yhi - ylo + 1;
    rv_plxoff -= xlo * res;
    rv_plyoff -= ylo * res;
    p_addoffpoly(-xlo * res, -ylo * res);
    double fx = xlo * res / 480.0, fy = ylo * res / 480.0;
    rv_vgrxoff = (int)floor((fx - floor(fx)) * 480.0 / res + 0.5);
    rv_vgryoff = (int)floor((fy - floor(fy)) * 480.0 / res + 0.5);

    rv_dotsperblk = ru_alcstmem();

    // The outline becomes a display polygon; the buffer is handed over.
    rt_area_poly *ap = ru_mc_alcptrlelem(rv_areap, 20);
    ap->poly = p_polyl;
    ap->n = p_polyn;
    ap->cop = -1;
    ap->layer = -1;
    ap->kind = 2;
    p_polyn = 0;
    rd_plcpolyelem(ap->poly, ap->n, -1, PP_BORDER, 0);
    return 0;
}

int r_border(void)
{
    return rk_frame(rg_border);
}
