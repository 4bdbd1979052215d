// Layout editor: the User Language functions of the editor's settings (airline
// mode, pick layer, draw and trace widths, top layer), of net highlighting,
// and of the point list that the polygon and trace functions read.
//
// Lengths cross in metres (database units times LAY_UL_DSU2M). The point
// list is the polygon buffer of the layout model (polybuf.h); only
// vog_clearpoints empties it.
#include "layouteditor/vog/vogulset.h"

#include "base/ddbclass.h"
#include "base/filesys.h"
#include "graphics/hgrafmot.h"
#include "layout/geometry/polybuf.h"
#include "layout/layair.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/ulfct/ulfctlay.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogstate.h"
#include "ulang/ulhooks.h"
#include "ulang/ulvalue.h"

namespace vog {

namespace {

const ul_value *arg(ul_program_image *img, int k)
{
    return uli_exstkget(img, k);
}

// While the work area shows text the redraw is left out, so a changed setting does not draw the
// layout over that text.
void redraw()
{
    if (!hg_wtextflag)
        updatescreen();
}

// The graphic work area back when text output is shown.
void restgrscreen()
{
    if (hg_wtextflag)
        uif_updatescreen();
}

} // namespace

int ul_vog_getmincon(ul_program_image *, ul_value *res)
{
    uli_setint(res, mc_mcclass);
    return 0;
}

int ul_vog_setmincon(ul_program_image *img, ul_value *res)
{
    const ul_value *m = arg(img, 1);
    if (!m || m->i < 0 || m->i >= MC_MODES) {
        uli_setint(res, -1);
        return 0;
    }
    uli_setint(res, 0);
    if (m->i == mc_mcclass)
        return 0;
    restgrscreen();
    mc_mcclass = m->i;
    // The present airlines were laid under the old mode, so every tree is marked dirty, after
    // mc_mcclass has its new value and before mc_minallcon runs; a tree left unmarked would risk
    // keeping its old airlines.
    for (int i = 0; i < ctreen; i++)
        ctreel[i]->aldirty = 1;
    if (mc_minallcon(dispfix) != 0) {
        uli_errstat = -1;
        return -1;
    }
    return 0;
}

int ul_vog_highlnet(ul_program_image *img, ul_value *res)
{
    const ul_value *n = arg(img, 1), *on = arg(img, 2);
    // The answer is 0 even for a refused net or switch value, so a program cannot tell a refusal
    // from success.
    uli_setint(res, 0);
    if (!n || !on || n->i < 0 || on->i < 0 || on->i > 1)
        return 0;
    restgrscreen();
    if (on->i)
        highlnet(n->i);
    else
        dehlnet(n->i);
    return 0;
}

int ul_vog_getpickpreflay(ul_program_image *, ul_value *res)
{
    uli_setint(res, pickpreflay);
    return 0;
}

int ul_vog_setpickpreflay(ul_program_image *img, ul_value *res)
{
    const ul_value *l = arg(img, 1);
    if (!l || !(laytyp(l->i) & 8)) {
        uli_setint(res, -1);
        return 0;
    }
    pickpreflay = l->i;
    char nm[VOG_MAXNAME + 1];
    getlaycoltname(l->i, nm);
    // A layer whose table cannot be loaded keeps the present colours and still answers 0, with
    // pickpreflay changed. Only d_errstat 1 is treated as fatal and stops the program.
    if (vf_loadcoltab(nm) == 0) {
        redraw();
    } else if (d_errstat == 1) {
        uli_errstat = -1;
        return -1;
    }
    uli_setint(res, 0);
    return 0;
}

int ul_vog_getwidedraw(ul_program_image *, ul_value *res)
{
    uli_setdbl(res, widedrawwidth * LAY_UL_DSU2M);
    return 0;
}

int ul_vog_setwidedraw(ul_program_image *img, ul_value *res)
{
    const ul_value *w = arg(img, 1);
    // The negated comparison also turns away a NaN, which w->d <= 0.0 would let through.
    if (!w || !(w->d > 0.0)) {
        uli_setint(res, -1);
        return 0;
    }
    widedrawwidth = w->d * LAY_UL_M2DSU;
    redraw();
    uli_setint(res, 0);
    return 0;
}

int ul_vog_getpathwidth(ul_program_image *img, ul_value *res)
{
    // The two widths go back through the program's own arguments, so the stack values are fetched
    // without arg(), whose result is const; the function value is always 0.
    ul_value *s = uli_exstkget(img, 1), *w = uli_exstkget(img, 2);
    if (s)
        uli_setdbl(s, defroutwidth * LAY_UL_DSU2M);
    if (w)
        uli_setdbl(w, defwidertwidth * LAY_UL_DSU2M);
    uli_setint(res, 0);
    return 0;
}

int ul_vog_setpathwidth(ul_program_image *img, ul_value *res)
{
    const ul_value *s = arg(img, 1), *w = arg(img, 2);
    // Both widths are checked before either is stored, so a bad second width leaves the first
    // setting untouched as well.
    if (!s || !w || !(s->d > 0.0) || !(w->d > 0.0)) {
        uli_setint(res, -1);
        return 0;
    }
    defroutwidth = s->d * LAY_UL_M2DSU;
    defwidertwidth = w->d * LAY_UL_M2DSU;
    uli_setint(res, 0);
    return 0;
}

int ul_vog_setplantoplay(ul_program_image *img, ul_value *res)
{
    const ul_value *l = arg(img, 1);
    uli_setint(res, -1);
    if (!l || l->i < 0 || l->i > 99 || planclass != DDB_CL_LAYOUT || uif_chkchgpermit() != 0 ||
        lay_ulscanbusy > 0)
        return 0;
    // The state update and the redraw come after the assignment, since colour code -5 is looked up
    // through cp.toplayer: with 3 stored, it yields the colour in coltbstd[3].
    cp.toplayer = l->i;
    l_updstate();
    redraw();
    uli_setint(res, 0);
    return 0;
}

int ul_vog_clearpoints(ul_program_image *, ul_value *res)
{
    // The result is void, so a refused call leaves the points in place without the program
    // learning of it.
    uli_setvoid(res);
    if (uif_chkchgpermit() != 0)
        return 0;
    p_clearpoly();
    return 0;
}

int ul_vog_storepoint(ul_program_image *img, ul_value *res)
{
    const ul_value *x = arg(img, 1), *y = arg(img, 2), *k = arg(img, 3);
    uli_setint(res, -1);
    if (!x || !y || !k || k->i < 0 || k->i > 2 || uif_chkchgpermit() != 0)
        return 0;
    // Two kinds of failure are kept apart: -2 stops the program, while any other non-zero result
    // reaches it as -1 and lets it run on.
    int r = p_storepoly(x->d * LAY_UL_M2DSU, y->d * LAY_UL_M2DSU, k->i);
    if (r == -2) {
        uli_errstat = -1;
        return -1;
    }
    uli_setint(res, r == 0 ? 0 : -1);
    return 0;
}

} // namespace vog
