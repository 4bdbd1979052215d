// kolbrin's User Language binding: the interpreter for the router
// program's caller type with the common families, the layout functions and
// the router's own ar_ functions, and the program's hook set.
//
// The ar_ functions that create or change figure elements are the layout
// editor's functions of the same names (layouteditor/vog/vogulfct.h).
#include "routerprog/kolb/kolbrin.h"

#include <math.h>
#include <string.h>

#include "base/filesys.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/geometry/polybuf.h"
#include "layout/geometry/polycalc.h"
#include "layout/layair.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/ulfct/ulfctlay.h"
#include "layouteditor/vog/vogulfct.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/voghooks.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogstate.h"
#include "ulang/ulfct.h"
#include "ulang/ulhooks.h"

namespace kolbrin {

namespace {

int arg(ul_program_image *img, int k)
{
    const ul_value *v = uli_exstkget(img, k);
    return v ? (int)v->d : 0;
}

double dblarg(ul_program_image *img, int k)
{
    const ul_value *v = uli_exstkget(img, k);
    return v ? v->d : 0.0;
}

int ul_arnotimpl(ul_program_image *, ul_value *)
{
    uli_errstat = 11;
    return -1;
}

// ar_asklayer(int &layer, int kind): the layer questions of the router.
int ul_asklayer(ul_program_image *img, ul_value *res)
{
    int kind = arg(img, 2), code = 0, r = -1;
    switch (kind) {
    case 1:
        r = askslayer(0, &code);
        break;
    case 3:
        r = askdoclay(0, &code, 0);
        break;
    case 5:
        r = askclayer(&code);
        if (r == 0)
            updatescreen();
        break;
    default:
        uli_setint(res, -1);
        return 0;
    }
    if (r == 0)
        uli_setint(uli_exstkget(img, 1), code);
    uli_setint(res, r);
    return 0;
}

// A fill area (top-level polygon of type 7) at a point read with the mouse:
// the nearest within the pick distance by its signed distance, one on the
// preferred pick layer before any other, never one on a hidden layer. 0 with
// the node; -1 (nothing: the empty-pick dialog; memory: its dialog).
int pickfillarea(lay_figure_node **node)
{
    if (grinpick() != 0)
        return -1;
    double tol = picktolerance(), best = 0;
    int bestpref = 0;
    *node = nullptr;
    for (lay_figure_node *f = figlist; f; f = f->next) {
        if (f->poolidx < 0 || pooll[f->poolidx]->type != LAY_PT_POLY)
            continue;
        const lay_poly_rec *p = static_cast<lay_poly_rec *>(pooll[f->poolidx]->data);
        if (p->ptype != 7 || laycolor(p->layer) == 0)
            continue;
        int st = p_polydinit(p->points, p->npoints);
        if (st == -2) {
            vi_sizeerr();
            return -1;
        }
        if (st != 0)
            continue;
        double d = p_polydist(hg_mswsx, hg_mswsy);
        p_polydterm();
        int pref = p->layer == pickpreflay;
        if (d > tol || (*node && bestpref && !pref) ||
            (*node && pref == bestpref && fabs(d) >= fabs(best)))
            continue;
        *node = f;
        best = d;
        bestpref = pref;
    }
    if (!*node) {
        emptypickerr();
        return -1;
    }
    return 0;
}

// ar_pickelem(element &, int kind): 1 a fill area, 2 a trace, 3 a part,
// picked with the mouse: 0 with the element's index; nothing picked or
// another kind: -1 with the index none.
int ul_pickelem(ul_program_image *img, ul_value *res)
{
    int kind = arg(img, 2), r = -1;
    lay_figure_node *node = nullptr;
    if (kind >= 1 && kind <= 3 && hg_wtextflag)
        updatescreen();
    switch (kind) {
    case 1:
        r = pickfillarea(&node);
        break;
    case 2:
        r = pickpath(&node, 0);
        break;
    case 3:
        r = pickref(&node, 1);
        break;
    }
    ul_value *ix = uli_exstkget(img, 1);
    if (r == 0 && node && node->poolidx >= 0) {
        uli_setidx(ix, node->poolidx);
        uli_setint(res, 0);
    } else {
        uli_setidx(ix, -1);
        uli_setint(res, -1);
    }
    return 0;
}

int ul_getmincon(ul_program_image *, ul_value *res)
{
    uli_setint(res, mc_mcclass);
    return 0;
}

int ul_setmincon(ul_program_image *img, ul_value *res)
{
    int m = arg(img, 1);
    if (m < 0 || m > 8 || vf_chkchgpermit() != 0) {
        uli_setint(res, -1);
        return 0;
    }
    if (m != mc_mcclass) {
        mc_mcclass = m;
        for (int i = 0; i < ctreen; i++)
            ctreel[i]->aldirty = 1;
        if (mc_minallcon(dispfix) != 0) {
            uli_errstat = -1;
            return -1;
        }
        if (planclass >= 0)
            updatescreen();
    }
    uli_setint(res, 0);
    return 0;
}

int ul_getpickpreflay(ul_program_image *, ul_value *res)
{
    uli_setint(res, pickpreflay);
    return 0;
}

int ul_setpickpreflay(ul_program_image *img, ul_value *res)
{
    int l = arg(img, 1);
    if (l < 0 || l > 99 || vf_chkchgpermit() != 0) {
        uli_setint(res, -1);
        return 0;
    }
    pickpreflay = l;
    // The colour table that shows the layer in front, when the data file
    // holds one.
    char nm[VOG_MAXNAME + 1];
    getlaycoltname(l, nm);
    if (vf_loadcoltab(nm) != 0) {
        uli_setint(res, d_errstat == DDB_ENOTFOUND ? 0 : -1);
        return 0;
    }
    if (planclass >= 0)
        updatescreen();
    uli_setint(res, 0);
    return 0;
}

int ul_getwidedraw(ul_program_image *, ul_value *res)
{
    uli_setdbl(res, widedrawwidth / UIF_M2DSU);
    return 0;
}

int ul_setwidedraw(ul_program_image *img, ul_value *res)
{
    double w = dblarg(img, 1);
    if (!(w > 0) || vf_chkchgpermit() != 0) {
        uli_setint(res, -1);
        return 0;
    }
    widedrawwidth = w * UIF_M2DSU;
    if (planclass >= 0)
        updatescreen();
    uli_setint(res, 0);
    return 0;
}

int ul_clearpoints(ul_program_image *, ul_value *)
{
    if (vf_chkchgpermit() == 0)
        p_clearpoly();
    return 0;
}

int ul_storepoint(ul_program_image *img, ul_value *res)
{
    int kind = arg(img, 3);
    if (vf_chkchgpermit() != 0 || kind < 0 || kind > 2) {
        uli_setint(res, -1);
        return 0;
    }
    int r = p_storepoly(dblarg(img, 1) * UIF_M2DSU, dblarg(img, 2) * UIF_M2DSU, kind);
    if (r == -2) {
        uli_errstat = -1;
        return -1;
    }
    uli_setint(res, r == 0 ? 0 : -1);
    return 0;
}

int ul_highlnet(ul_program_image *img, ul_value *res)
{
    int net = arg(img, 1), on = arg(img, 2);
    if (planclass != DDB_CL_LAYOUT || vf_chkchgpermit() != 0) {
        uli_setint(res, -1);
        return 0;
    }
    if (on)
        highlnet(net);
    else
        dehlnet(net);
    uli_setint(res, 0);
    return 0;
}

int regarfcts()
{
    static const struct {
        const char *name;
        ul_sysfct_fn fn;
    } own[] = {
        {"ar_asklayer", ul_asklayer},       {"ar_pickelem", ul_pickelem},
        {"ar_getmincon", ul_getmincon},     {"ar_setmincon", ul_setmincon},
        {"ar_getpickpreflay", ul_getpickpreflay}, {"ar_setpickpreflay", ul_setpickpreflay},
        {"ar_getwidedraw", ul_getwidedraw}, {"ar_setwidedraw", ul_setwidedraw},
        {"ar_clearpoints", ul_clearpoints}, {"ar_storepoint", ul_storepoint},
        {"ar_highlnet", ul_highlnet},
    };
    ul_fctentry tab[UL_FCTMAX];
    int n = 0;
    for (int f = 0; f < UL_FCTMAX; f++) {
        if (strncmp(ul_sysfct[f].name, "ar_", 3) != 0)
            continue;
        ul_sysfct_fn fn = vog::ulelemfctof(ul_sysfct[f].name + 3);
        if (!fn)
            fn = ul_arnotimpl;
        for (const auto &o : own)
            if (strcmp(o.name, ul_sysfct[f].name) == 0)
                fn = o.fn;
        tab[n++] = {f, fn};
    }
    return uli_regfcts(tab, n);
}

int hookmenufct(void *, int, int code, int ulflag)
{
    return runmenufct(code, ulflag);
}

void hookbldmainmenu(void *)
{
    bldmainmenu();
}

int hookloadelem(void *, const char *file, int eclass, const char *name)
{
    return ulloadelem(file, eclass, name);
}

int hooksaveelem(void *, const char *file, const char *name)
{
    return ulsaveelem(file, name);
}

} // namespace

int ulbind()
{
    uif_hookset h = {};
    vf_framehooks(&h);
    h.runmenufct = hookmenufct;
    h.bldmainmenu = hookbldmainmenu;
    h.loadelem = hookloadelem;
    h.saveelem = hooksaveelem;
    uif_sethooks(&h);
    uli_init(UL_CALLER_AR);
    lay_ulparfld = modparsetfld;
    if (uli_regcommon() != 0 || lay_ulinit() != 0 || regarfcts() != 0)
        return -1;
    return 0;
}

} // namespace kolbrin
