// sitefix's binding of the User Language: the frame's hooks with the
// program's dispatcher, menus and element load and save, the interpreter
// for the autoplacement caller with the common and the layout functions
// and the program's own ap_ functions.
//
// Most ap_ functions are the layout editor's functions of the same names
// (layouteditor/vog/vogulfct.h); sitefix has its own layer question, pick,
// airline mode and the part placement and package change where its rules
// differ. Every other function of the table stays unavailable (status 10).
#include "placement/sfix/sitefix.h"

#include <string.h>

#include "base/ddbclass.h"
#include "graphics/hgrafmot.h"
#include "layout/layair.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/ulfct/ulfctlay.h"
#include "layouteditor/vog/vogulfct.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/voghooks.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogstate.h"
#include "ulang/ulfct.h"
#include "ulang/ulfctarg.h"
#include "ulang/ulhooks.h"
#include "ulang/uliutil.h"
#include "ulang/ulstd.h"
#include "ulang/ulvalue.h"

namespace sitefix {

namespace {

// ap_asklayer(int &layer, int kind): 1 a signal layer, 3 a documentary
// layer with its side, 5 any layer through the colour popup (the work area
// redrawn after it); the question's result, -1 for other kinds.
int ul_asklayer(ul_program_image *img, ul_value *res)
{
    int code = 0, r;
    switch (ul_argint(img, 2)) {
    case 1:
        r = askslayer(0, &code);
        break;
    case 3:
        r = askdoclay(0, &code, 0);
        break;
    case 5:
        r = askclayer(&code);
        if (planclass >= 0 && !hg_wtextflag)
            updatescreen();
        break;
    default:
        return ula_intres(res, -1);
    }
    if (r == 0)
        if (ul_value *v = uli_exstkget(img, 1))
            uli_setint(v, code);
    return ula_intres(res, r == 0 ? 0 : -1);
}

// ap_pickelem(element &, int kind): 1 a fill area, 3 a part, picked with
// the mouse: 0 with the element's index; nothing picked or another kind:
// -1 with the index none.
int ul_pickelem(ul_program_image *img, ul_value *res)
{
    int kind = ul_argint(img, 2), r = -1;
    lay_figure_node *node = nullptr;
    if ((kind == 1 || kind == 3) && hg_wtextflag)
        updatescreen();
    if (kind == 1)
        r = pickpolykind(3, &node);
    else if (kind == 3)
        r = pickref(&node, 1);
    int found = r >= 0 && node && node->poolidx >= 0;
    if (ul_value *v = uli_exstkget(img, 1))
        uli_setidx(v, found ? node->poolidx : -1);
    return ula_intres(res, found ? 0 : -1);
}

// ap_setmincon(int mode): the airline mode 0 to 8; a new mode marks every
// net and recomputes the airlines, the current one changes nothing. -1
// for another mode or while changes are refused.
int ul_setmincon(ul_program_image *img, ul_value *res)
{
    int m = ul_argint(img, 1);
    if (m < 0 || m >= MC_MODES || vf_chkchgpermit() != 0)
        return ula_intres(res, -1);
    if (m != mc_mcclass) {
        if (hg_wtextflag)
            updatescreen();
        mc_mcclass = m;
        for (int i = 0; i < ctreen; i++)
            ctreel[i]->aldirty = 1;
        if (mc_minallcon(dispfix) != 0) {
            uli_errstat = -1;
            return -1;
        }
    }
    return ula_intres(res, 0);
}

// ap_storepart(name, package, x, y, angle, mirror): the layout editor's
// part placement, but an empty name in a layout takes the first selected
// unplaced part (-2 when there is none).
int ul_storepart(ul_program_image *img, ul_value *res)
{
    if (vf_chkchgpermit() != 0 || lay_ulscanbusy > 0)
        return ula_intres(res, -1);
    ul_value *name = uli_exstkget(img, 1);
    if (name && !uli_strget(name)[0] && planclass == DDB_CL_LAYOUT) {
        int k = 0;
        lay_figure_node *at;
        while (k < cpartn && (cpartl[k]->work != 2 || l_nrefsearch(cpartl[k]->name, &at)))
            k++;
        if (k == cpartn)
            return ula_intres(res, -2);
        if (uli_setstr(name, cpartl[k]->name) != 0) {
            uli_errstat = -1;
            return -1;
        }
    }
    return vog::ulelemfctof("storepart")(img, res);
}

// ap_partaltmacro(part, package): the layout editor's package change; a
// netlist part that has the package already, placed or not, answers 0.
int ul_partaltmacro(ul_program_image *img, ul_value *res)
{
    const char *pname = ul_argstr(img, 1), *pkg = ul_argstr(img, 2);
    int part = pname[0] ? l_findconpart(pname) : -1;
    if (planclass == DDB_CL_LAYOUT && pkg[0] && part >= 0 && vf_chkchgpermit() == 0 &&
        lay_ulscanbusy == 0 && vog::chkdblchg(part) == 0) {
        int mac = cpartl[part]->macro;
        lay_figure_node *at;
        if (mac >= 0 && mac < pooln && pooll[mac]->data && pooll[mac]->type == LAY_PT_MACRO &&
            strcmp(static_cast<lay_macro_header *>(pooll[mac]->data)->name, pkg) == 0 &&
            (!l_nrefsearch(pname, &at) || l_getrefmac(at->poolidx) == mac))
            return ula_intres(res, 0);
    }
    return vog::ulelemfctof("partaltmacro")(img, res);
}

// The ap_ functions: sitefix's own, else the layout editor's of the same
// suffix.
int regapfcts()
{
    static const struct {
        const char *suffix;
        ul_sysfct_fn fn;
    } own[] = {
        {"asklayer", ul_asklayer},     {"pickelem", ul_pickelem},
        {"setmincon", ul_setmincon},   {"storepart", ul_storepart},
        {"partaltmacro", ul_partaltmacro},
    };
    ul_fctentry tab[UL_FCTMAX];
    int n = 0;
    for (int f = 0; f < UL_FCTMAX; f++) {
        const char *name = ul_sysfct[f].name;
        if (!name || strncmp(name, "ap_", 3) != 0)
            continue;
        ul_sysfct_fn fn = vog::ulelemfctof(name + 3);
        for (const auto &o : own)
            if (strcmp(o.suffix, name + 3) == 0)
                fn = o.fn;
        if (fn)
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
    uli_init(UL_CALLER_AP);
    lay_ulparfld = sfparsetfld;
    if (uli_regcommon() != 0 || lay_ulinit() != 0 || regapfcts() != 0)
        return -1;
    return 0;
}

} // namespace sitefix
