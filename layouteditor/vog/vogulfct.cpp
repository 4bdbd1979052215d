// The layout programs' User Language functions over the loaded element.
#include "layouteditor/vog/vogulfct.h"

#include <string.h>

#include "base/ddbclass.h"
#include "base/filesys.h"
#include "base/memalloc.h"
#include "graphics/hgrafmot.h"
#include "layout/geometry/polybuf.h"
#include "layout/layair.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrec.h"
#include "layout/ulfct/ulfctlay.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogelem.h"
#include "layouteditor/voghooks.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogplace.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogundo.h"
#include "ulang/ulfctarg.h"
#include "ulang/ulstd.h"
#include "ulang/ulvalue.h"

namespace vog {

namespace {

// User Language lengths are in metres. They are multiplied by M2DSU on the way in and by DSU2M on
// the way out; text sizes take their own factor TEXTSIZE instead.
#define M2DSU LAY_UL_M2DSU
#define DSU2M LAY_UL_DSU2M
#define TEXTSIZE 393.7007874015748   // metres to stored text size

// Changes are refused by the frame.
int nochg()
{
    return vf_chkchgpermit() != 0;
}

// Figure elements must not come or go: no change permitted, or a scan
// callback walks the figure list.
int nolistchg()
{
    return nochg() || lay_ulscanbusy > 0;
}

// The graphic work area back when text output shows.
void restgrscreen()
{
    if (hg_wtextflag)
        updatescreen();
}

// The counterpart of restgrscreen: it updates only when graphics are showing, so text output on
// the screen is left alone.
void redraw()
{
    if (!hg_wtextflag)
        updatescreen();
}

// Gives -1 for an index out of range and for a slot without data, so callers can compare the type
// directly and need no bounds or null check of their own.
int ptype(int idx)
{
    return idx >= 0 && idx < pooln && pooll[idx]->data ? pooll[idx]->type : -1;
}

// The node of a placed named reference of that name in the current list.
lay_figure_node *nrefnode(const char *name)
{
    for (lay_figure_node *f = figlist; f; f = f->next)
        if (ptype(f->poolidx) == LAY_PT_NREF &&
            strcmp(static_cast<lay_named_ref *>(pooll[f->poolidx]->data)->name, name) == 0)
            return f;
    return nullptr;
}

// A new named reference like the one at pool index ref but with name and
// macro mac (mac < 0: the same macro and modifiers), in the figure list
// where its name belongs, its flags and rules taken from old: the node; null
// with *err -1 out of memory, or transfattr's result.
lay_figure_node *newnref(int ref, const char *name, int mac, lay_figure_node *old, int *err)
{
    const lay_named_ref *r = static_cast<lay_named_ref *>(pooll[ref]->data);
    int idx = li_newnref(mac, name, r->x, r->y, r->angle, r->layer, r->mirror);
    *err = -2;
    if (idx < 0)
        return nullptr;
    // The new element shares the old one's macro slot, so it must count as a further user of it.
    // Without the added reference, deleting the old element could release a macro still in use.
    if (mac < 0 && pooll[ref]->sub >= 0) {
        pooll[idx]->sub = pooll[ref]->sub;
        l_poolref(pooll[idx]->sub);
    }
    lay_figure_node *after = nullptr;
    l_nrefsearch(name, &after);
    lay_figure_node *n = l_creafiglist(after, idx);
    if (!n) {
        l_poolrel(idx);
        return nullptr;
    }
    int t = transfattr(n, old);
    // On failure the node is taken back before its slot is released, the reverse of the order in
    // which they were made.
    if (t < 0) {
        l_invrelfelem(n);
        l_poolrel(idx);
        *err = t;
        return nullptr;
    }
    return n;
}

// ---- Settings ------------------------------------------------------------------------

int ul_getmincon(ul_program_image *, ul_value *res)
{
    return ula_intres(res, mc_mcclass);
}

// Modes run from 0 to 8. Setting the mode already in force does no work and still gives 0.
int ul_setmincon(ul_program_image *img, ul_value *res)
{
    int m = ul_argint(img, 1);
    if (m < 0 || m > 8)
        return ula_intres(res, -1);
    if (m != mc_mcclass) {
        restgrscreen();
        mc_mcclass = m;
        // Each net tree is marked before the calculation, because a new mode concerns all of them
        // and not only those changed since the last run.
        for (int i = 0; i < ctreen; i++)
            ctreel[i]->aldirty = 1;
        if (mc_minallcon(dispfix) != 0)
            return ula_memerr();
    }
    return ula_intres(res, 0);
}

int ul_getpickpreflay(ul_program_image *, ul_value *res)
{
    return ula_intres(res, pickpreflay);
}

// The layer is stored before its colour table is loaded. A table that cannot be loaded is not
// reported: the result is still 0 and just the redraw is dropped, unless memory ran out.
int ul_setpickpreflay(ul_program_image *img, ul_value *res)
{
    int l = ul_argint(img, 1);
    if (!(laytyp(l) & VF_LT_TEXT))
        return ula_intres(res, -1);
    pickpreflay = l;
    char nm[VOG_MAXNAME + 1];
    getlaycoltname(l, nm);
    if (vf_loadcoltab(nm) != 0) {
        if (d_errstat == DDB_ENOMEM)
            return ula_memerr();
    } else if (planclass >= 0) {
        redraw();
    }
    return ula_intres(res, 0);
}

int ul_getwidedraw(ul_program_image *, ul_value *res)
{
    uli_setdbl(res, widedrawwidth * DSU2M);
    return 0;
}

// The width is kept in internal units. The negated test also refuses a value that is not a number,
// and the screen is redrawn only with an element loaded.
int ul_setwidedraw(ul_program_image *img, ul_value *res)
{
    double w = ul_argdbl(img, 1);
    if (!(w > 0))
        return ula_intres(res, -1);
    widedrawwidth = w * M2DSU;
    if (planclass >= 0)
        redraw();
    return ula_intres(res, 0);
}

// Both widths go back through the program's variables, converted to metres; an argument that is
// absent is skipped.
int ul_getpathwidth(ul_program_image *img, ul_value *res)
{
    if (ul_value *v = uli_exstkget(img, 1))
        uli_setdbl(v, defroutwidth * DSU2M);
    if (ul_value *v = uli_exstkget(img, 2))
        uli_setdbl(v, defwidertwidth * DSU2M);
    return ula_intres(res, 0);
}

int ul_setpathwidth(ul_program_image *img, ul_value *res)
{
    double s = ul_argdbl(img, 1), w = ul_argdbl(img, 2);
    // Both widths are checked before either is stored, so a bad second value does not leave the
    // first one changed.
    if (!(s > 0) || !(w > 0))
        return ula_intres(res, -1);
    defroutwidth = s * M2DSU;
    defwidertwidth = w * M2DSU;
    return ula_intres(res, 0);
}

// The new layer must be in place before l_updstate runs, and the redraw comes last so that it
// shows the updated state.
int ul_setplantoplay(ul_program_image *img, ul_value *res)
{
    int l = ul_argint(img, 1);
    if (nochg() || planclass != DDB_CL_LAYOUT || l < 0 || l > 99)
        return ula_intres(res, -1);
    cp.toplayer = l;
    l_updstate();
    unsavedplan = 1;
    redraw();
    return ula_intres(res, 0);
}

// The second argument chooses which layer question is put. The variable is written only when the
// question returns 0; otherwise it keeps its value and the result is -1.
int ul_asklayer(ul_program_image *img, ul_value *res)
{
    int code = 0, r;
    switch (ul_argint(img, 2)) {
    case 0:
        r = askdslayer(0, &code);
        break;
    case 1:
        r = askpslayer(0, &code);
        break;
    case 2:
        r = askslayer(0, &code);
        break;
    case 3:
        r = askdoclay(0, &code, 0);
        break;
    case 4:
        r = asksigpowlayer(0, &code);
        break;
    case 5:
        r = askclayer(&code);
        if (planclass >= 0)
            redraw();
        break;
    default:
        return ula_intres(res, -1);
    }
    if (r == 0)
        if (ul_value *v = uli_exstkget(img, 1))
            uli_setint(v, code);
    return ula_intres(res, r == 0 ? 0 : -1);
}

// A negative net number or a switch other than 0 or 1 is ignored, and the result is 0 in that case
// too.
int ul_highlnet(ul_program_image *img, ul_value *res)
{
    int net = ul_argint(img, 1), on = ul_argint(img, 2);
    if (net >= 0 && (on == 0 || on == 1)) {
        restgrscreen();
        if (on)
            highlnet(net);
        else
            dehlnet(net);
    }
    return ula_intres(res, 0);
}

// ---- Group ---------------------------------------------------------------------------

int nodelayer(const lay_figure_node *f)
{
    if (f->layer != LAY_NOTSET)
        return f->layer;
    void *d = pooll[f->poolidx]->data;
    switch (ptype(f->poolidx)) {
    case LAY_PT_UNREF:
        return static_cast<lay_unnamed_ref *>(d)->layer;
    case LAY_PT_NREF:
        return static_cast<lay_named_ref *>(d)->layer;
    case LAY_PT_POLY:
        return static_cast<lay_poly_rec *>(d)->layer;
    case LAY_PT_PATH:
        return static_cast<lay_path_rec *>(d)->layer;
    case LAY_PT_TEXT:
        return static_cast<lay_text_rec *>(d)->layer;
    default:
        return LAY_NOTSET;
    }
}

// The range test depends on the type constants from LAY_PT_POLY to LAY_PT_DRILL being consecutive
// and holding figure elements only.
int isfigelem(int t)
{
    return t == LAY_PT_UNREF || t == LAY_PT_NREF || (t >= LAY_PT_POLY && t <= LAY_PT_DRILL);
}

// Sets (sel 1) or clears the group bit of a node: 1 when it changed.
int setgroup(lay_figure_node *f, int sel)
{
    if (sel == !!(f->flags & LAY_FL_GROUP))
        return 0;
    if (sel) {
        f->flags |= LAY_FL_GROUP;
    } else {
        f->flags &= ~LAY_FL_GROUP;
        if (!hg_wtextflag)
            dispflist(f, 2);
    }
    return 1;
}

void showgroup()
{
    restgrscreen();
    highlattr(LAY_FL_GROUP);
}

// The first argument selects by type (0), layer (1) or fixed state (2), and val is read
// accordingly. A layer value is not range checked; one that no element has simply gives 0.
int ul_groupselect(ul_program_image *img, ul_value *res)
{
    int kind = ul_argint(img, 1), val = ul_argint(img, 2), sel = ul_argint(img, 3);
    if (nochg() || kind < 0 || kind > 2 || sel < 0 || sel > 1 || (kind == 0 && (val < 0 || val > 6)) ||
        (kind == 2 && (val < 0 || val > 1)))
        return ula_intres(res, -1);
    // Indexed by val, which the check above limits to 0 to 6. Entry 0 is a filler, because val 0
    // takes each element before the table matters.
    static const int types[] = {0, LAY_PT_POLY, LAY_PT_PATH, LAY_PT_NREF, LAY_PT_UNREF,
                                LAY_PT_TEXT, LAY_PT_DRILL};
    int vias = planclass == DDB_CL_LAYOUT || planclass == DDB_CL_PART;
    int cnt = 0;
    for (lay_figure_node *f = figlist; f; f = f->next) {
        int t = ptype(f->poolidx);
        if (!isfigelem(t))
            continue;
        int take;
        if (kind == 0)
            take = val == 0 || t == types[val] || (val == 2 && vias && t == LAY_PT_UNREF);
        else if (kind == 1)
            take = nodelayer(f) == val;
        else
            take = !!(f->flags & LAY_FL_FIXED) == val;
        // Adds only real changes: of five matching elements with two already selected, selecting
        // counts 3.
        if (take)
            cnt += setgroup(f, sel);
    }
    if (sel && cnt > 0)
        showgroup();
    return ula_intres(res, cnt);
}

// Asks nochg only, as the list itself stays as it is. The element is highlighted just when its bit
// really changed.
int ul_elemgrpchg(ul_program_image *img, ul_value *res)
{
    const ul_value *v = uli_exstkget(img, 1);
    int sel = ul_argint(img, 2);
    lay_figure_node *f = v ? vf_nodeof(v->i) : nullptr;
    if (nochg() || !f || sel < 0 || sel > 1)
        return ula_intres(res, -1);
    int t = ptype(f->poolidx);
    if (t != LAY_PT_UNREF && t != LAY_PT_NREF && t != LAY_PT_POLY && t != LAY_PT_PATH &&
        t != LAY_PT_TEXT)
        return ula_intres(res, -2);
    if (setgroup(f, sel) && sel)
        showgroup();
    return ula_intres(res, 0);
}

int ul_layergrpchg(ul_program_image *img, ul_value *res)
{
    int layer = ul_argint(img, 1), sel = ul_argint(img, 2);
    if (nochg() || sel < 0 || sel > 1)
        return ula_intres(res, -1);
    int cnt = 0;
    for (lay_figure_node *f = figlist; f; f = f->next) {
        if (!isfigelem(ptype(f->poolidx)) || nodelayer(f) != layer)
            continue;
        // Counted before the bit is looked at, so the result is the number of elements on the
        // layer. Five elements with two already selected give 5, where groupselect would give 3.
        cnt++;
        setgroup(f, sel);
    }
    if (sel && cnt > 0)
        showgroup();
    return ula_intres(res, cnt);
}

// ---- Point buffer and creation -------------------------------------------------------

int ul_clearpoints(ul_program_image *, ul_value *)
{
    if (!nochg())
        p_clearpoly();
    return 0;
}

// Fills the shared point buffer that storepoly and storepath read, so a program calls it once for
// each point beforehand. Only -2 from the buffer stops the program; other failures give -1.
int ul_storepoint(ul_program_image *img, ul_value *res)
{
    int kind = ul_argint(img, 3);
    if (nochg() || kind < 0 || kind > 2)
        return ula_intres(res, -1);
    int r = p_storepoly(ul_argdbl(img, 1) * M2DSU, ul_argdbl(img, 2) * M2DSU, kind);
    if (r == -2)
        return ula_memerr();
    return ula_intres(res, r == 0 ? 0 : -1);
}

// The checks run in a fixed order that decides the code: -1 for a refused change, -2 for a missing
// fourth argument, -3 for fewer than two points, then the polygon type against the class of the
// loaded element.
int ul_storepoly(ul_program_image *img, ul_value *res)
{
    if (nolistchg() || planclass < 0)
        return ula_intres(res, -1);
    if (!uli_exstkget(img, 4))
        return ula_intres(res, -2);
    if (p_polyn < 2)
        return ula_intres(res, -3);
    int layer = ul_argint(img, 1), type = ul_argint(img, 2), mirvis = ul_argint(img, 4);
    const char *netname = ul_argstr(img, 3);
    int pc = planclass, ok;
    switch (type) {
    case VF_PT_COPPER:
        ok = pc != DDB_CL_PADSTACK;
        break;
    case VF_PT_KEEPOUT:
        ok = pc == DDB_CL_LAYOUT || pc == DDB_CL_PART || pc == DDB_CL_PADSTACK;
        break;
    case VF_PT_OUTLINE:
    case VF_PT_CONNCOPPER:
    case VF_PT_FILL:
    case VF_PT_SPLIT:
        ok = pc == DDB_CL_LAYOUT;
        break;
    case VF_PT_DOCLINE:
    case VF_PT_DOCAREA:
        ok = 1;
        break;
    default:
        return ula_intres(res, -1);
    }
    if (!ok)
        return ula_intres(res, -2);
    // polylayerok returns 0 for a permitted layer. A layout may have one outline only, so a second
    // is refused here with -1.
    if (polylayerok(type, layer) != 0 || (type == VF_PT_OUTLINE && li_borderexists()))
        return ula_intres(res, -1);
    if (mirvis < 0 || mirvis > 2)
        return ula_intres(res, -1);
    int net = -1;
    // Only these three types carry a net. An empty or unknown name leaves net at -1 and the
    // polygon is created all the same.
    if ((type == VF_PT_CONNCOPPER || type == VF_PT_FILL || type == VF_PT_SPLIT) && netname[0]) {
        int t = l_findcontree(netname);
        if (t >= 0)
            net = ctreel[t]->treenum;
    }
    int idx = creapoly(layer, net, type, mirvis);
    if (idx == -2)
        return ula_memerr();
    return ula_intres(res, idx < 0 ? -3 : 0);
}

// The layer must pass the trace test and the width be positive, otherwise -2. Any failure of
// creapath itself is treated as running out of memory.
int ul_storepath(ul_program_image *img, ul_value *res)
{
    int layer = ul_argint(img, 1);
    double w = ul_argdbl(img, 2);
    if (nolistchg() || (planclass != DDB_CL_LAYOUT && planclass != DDB_CL_PART))
        return ula_intres(res, -1);
    if (!(laytyp(layer) & VF_LT_TRACE) || !(w > 0))
        return ula_intres(res, -2);
    if (p_polyn < 2)
        return ula_intres(res, -3);
    if (creapath(w * M2DSU, layer) < 0)
        return ula_memerr();
    return ula_intres(res, 0);
}

int ul_storetext(ul_program_image *img, ul_value *res)
{
    const char *text = ul_argstr(img, 1);
    double size = ul_argdbl(img, 5);
    int layer = ul_argint(img, 6), mirror = ul_argint(img, 7);
    // A text longer than a name does not fit the stored record.
    if (nolistchg() || planclass < 0 || !text[0] || strlen(text) > LAY_MAXNAME || !(size > 0) ||
        !(laytyp(layer) & VF_LT_TEXT) || mirror < 0 || mirror > 1)
        return ula_intres(res, -1);
    // The size uses TEXTSIZE, not M2DSU: 0.001 metres becomes about 0.394. The angle is passed on
    // without conversion.
    if (creatext(text, ul_argdbl(img, 2) * M2DSU, ul_argdbl(img, 3) * M2DSU, ul_argdbl(img, 4), size * TEXTSIZE,
                 layer, mirror) < 0)
        return ula_memerr();
    return ula_intres(res, 0);
}

int ul_storedrill(ul_program_image *img, ul_value *res)
{
    double r = ul_argdbl(img, 3);
    int dc = ul_argint(img, 4);
    // Drills exist only in padstacks. The radius must be positive, which also excludes a value
    // that is not a number, and the class lie from 0 to 26.
    if (nolistchg() || planclass != DDB_CL_PADSTACK || !(r > 0) || dc < 0 || dc > 26)
        return ula_intres(res, -1);
    if (creadrill(ul_argdbl(img, 1) * M2DSU, ul_argdbl(img, 2) * M2DSU, r * M2DSU, dc) < 0)
        return ula_memerr();
    return ula_intres(res, 0);
}

// The macro (eclass, name) from the design file or the library: its index;
// -1 not loadable; -2 out of memory.
int loadmac(int eclass, const char *name, int *fromlib)
{
    int mac = placemacro(eclass, name, fromlib, libfname);
    if (mac < 0)
        return d_errstat == DDB_ENOMEM ? -2 : -1;
    return mac;
}

int ul_storeuref(ul_program_image *img, ul_value *res)
{
    const char *name = ul_argstr(img, 1);
    double angle = ul_argdbl(img, 4);
    int layer = ul_argint(img, 5), mirror = ul_argint(img, 6), eclass;
    if (nolistchg() || !name[0] || !(laytyp(layer) & VF_LT_TEXT) || mirror < 0 || mirror > 1)
        return ula_intres(res, -1);
    // In layouts and parts the reference is a padstack, and angle, layer and mirror are forced to
    // 0. The layer and mirror arguments were already checked above, so even there they must be
    // valid.
    if (planclass == DDB_CL_LAYOUT || planclass == DDB_CL_PART) {
        eclass = DDB_CL_PADSTACK;
        angle = 0;
        layer = mirror = 0;
    } else if (planclass == DDB_CL_PADSTACK) {
        eclass = DDB_CL_PAD;
    } else {
        return ula_intres(res, -1);
    }
    int fromlib = 0, mac = loadmac(eclass, name, &fromlib);
    if (mac == -2)
        return ula_memerr();
    if (mac < 0)
        return ula_intres(res, -2);
    if (creauref(mac, ul_argdbl(img, 2) * M2DSU, ul_argdbl(img, 3) * M2DSU, angle, layer, mirror) < 0)
        return ula_memerr();
    // The copy from the library comes after the placement. Result -3 therefore means that the
    // element is in the figure list but its macro did not get into the design file.
    if (fromlib && copypart(eclass, name, libfname) != 0)
        return ula_intres(res, -3);
    return ula_intres(res, 0);
}

// Places a named reference one level below the loaded element: a part on a layout, a padstack in a
// part, a pad in a padstack. Other classes are refused.
int ul_storepart(ul_program_image *img, ul_value *res)
{
    char name[LAY_MAXNAME + 1];
    const char *pkg = ul_argstr(img, 2);
    int mirror = ul_argint(img, 6), eclass;
    if (nolistchg())
        return ula_intres(res, -1);
    switch (planclass) {
    case DDB_CL_LAYOUT:
        eclass = DDB_CL_PART;
        break;
    case DDB_CL_PART:
        eclass = DDB_CL_PADSTACK;
        break;
    case DDB_CL_PADSTACK:
        eclass = DDB_CL_PAD;
        break;
    default:
        return ula_intres(res, -1);
    }
    // The length is checked before the copy below, because name holds just LAY_MAXNAME characters
    // and the terminator.
    if (mirror < 0 || mirror > 1 || strlen(ul_argstr(img, 1)) > LAY_MAXNAME)
        return ula_intres(res, -1);
    strcpy(name, ul_argstr(img, 1));
    if (!name[0]) {
        if (planclass != DDB_CL_LAYOUT)
            return ula_intres(res, -1);
        // Only a layout can supply a name by itself, since getunplcref looks for a part that is
        // not placed yet.
        if (getunplcref(name) != 0)
            return ula_intres(res, -2);
    }
    if (nrefnode(name))
        return ula_intres(res, -3);
    int part = planclass == DDB_CL_LAYOUT ? l_findconpart(name) : -1;
    char pkgname[LAY_MAXNAME + 1] = "";
    // A macro already set for the part in the connection list wins over the package argument. The
    // argument counts only if there is none, and must then be neither empty nor too long.
    if (part >= 0 && ptype(cpartl[part]->macro) == LAY_PT_MACRO)
        strcpy(pkgname,
               static_cast<lay_macro_header *>(pooll[cpartl[part]->macro]->data)->name);
    else if (pkg[0] && strlen(pkg) <= LAY_MAXNAME)
        strcpy(pkgname, pkg);
    else
        return ula_intres(res, -1);
    int fromlib = 0, mac = loadmac(eclass, pkgname, &fromlib);
    if (mac == -2)
        return ula_memerr();
    if (mac < 0)
        return ula_intres(res, -4);
    if (part >= 0) {
        // The part holds a reference on its macro, so a change releases the old one and takes the
        // new one. With the same macro both steps are skipped and the count stays right.
        if (cpartl[part]->macro != mac) {
            if (cpartl[part]->macro >= 0)
                l_poolrel(cpartl[part]->macro);
            cpartl[part]->macro = mac;
            l_poolref(mac);
        }
        // Done before the reference is created, so result -5 leaves no new element in the figure
        // list.
        if (l_setconpinpool(part) != 0)
            return ula_intres(res, -5);
    }
    if (creanref(name, mac, ul_argdbl(img, 3) * M2DSU, ul_argdbl(img, 4) * M2DSU, ul_argdbl(img, 5), 0,
                 mirror) < 0)
        return ula_memerr();
    // Result -6 reports only the failed copy into the design file; the part has been placed by
    // then.
    if (fromlib && copypart(eclass, pkgname, libfname) != 0)
        return ula_intres(res, -6);
    return ula_intres(res, 0);
}

// ---- Parts and nets ------------------------------------------------------------------

int ul_partaltmacro(ul_program_image *img, ul_value *res)
{
    const char *pname = ul_argstr(img, 1), *pkg = ul_argstr(img, 2);
    if (nolistchg() || planclass != DDB_CL_LAYOUT || !pname[0] || !pkg[0])
        return ula_intres(res, -1);
    int part = l_findconpart(pname);
    if (part < 0)
        return ula_intres(res, -3);
    if (chkdblchg(part) != 0)
        return ula_intres(res, -7);
    lay_con_part *p = cpartl[part];
    lay_figure_node *old = nrefnode(pname);
    if (old) {
        int rm = l_getrefmac(old->poolidx);
        if (rm < 0)
            return ula_intres(res, -1);
        // Nothing is to be done if the placed part and the connection list agree on a fully read
        // macro of that name. If one of these differs, the exchange is carried out.
        if (rm == p->macro &&
            static_cast<lay_macro_header *>(pooll[rm]->data)->loadstate == LAY_MAC_READ &&
            strcmp(static_cast<lay_macro_header *>(pooll[rm]->data)->name, pkg) == 0)
            return ula_intres(res, 0);
    }
    int alt = 0;
    // The package must be among the part's alternatives, whose entries are indexes into caltphl.
    // The loop ends at the first match; a part without alternatives gives -4.
    for (int k = 0; k < p->altn && !alt; k++)
        alt = strcmp(caltphl[p->alts[k]], pkg) == 0;
    if (!alt)
        return ula_intres(res, -4);
    int fromlib = 0, mac = loadmac(DDB_CL_PART, pkg, &fromlib);
    if (mac == -2)
        return ula_memerr();
    if (mac < 0)
        return ula_intres(res, -5);
    // This reference belongs to the connection list entry set further down. It is taken early so
    // that a failing newnref can be undone by one release.
    l_poolref(mac);
    if (old) {
        int err;
        // The replacement is made first because it takes position, flags and rules from the old
        // node; only then is the old one erased and deleted.
        lay_figure_node *n = newnref(old->poolidx, pname, mac, old, &err);
        if (!n) {
            l_poolrel(mac);
            return err == -2 ? ula_memerr() : ula_intres(res, -8);
        }
        if (!hg_wtextflag)
            remfigscr(old);
        l_delfiglist(old);
        dispnewflag = 1;
    }
    int oldmac = p->macro;
    // Also correct when both macros are the same: the reference taken above and this release
    // cancel out, and the count is unchanged.
    if (oldmac >= 0)
        l_poolrel(oldmac);
    p->macro = mac;
    if (oldmac != mac && chgcpmacro(part, oldmac, mac) != 0)
        return ula_memerr();
    // The pin result is kept back until after the library copy. A failed copy gives -6 even if the
    // pins failed too; -2 means that the macro was exchanged but the pins did not all bind.
    int bind = l_setconpinpool(part);
    if (fromlib && copypart(DDB_CL_PART, pkg, libfname) != 0)
        return ula_intres(res, -6);
    return ula_intres(res, bind != 0 ? -2 : 0);
}

int ul_partnamechg(ul_program_image *img, ul_value *res)
{
    const char *on = ul_argstr(img, 1), *nn = ul_argstr(img, 2);
    if (nolistchg() || planclass != DDB_CL_LAYOUT || !on[0] || !nn[0] ||
        strlen(nn) > LAY_MAXNAME)
        return ula_intres(res, -1);
    // Equal names end here with 0, before any look at whether such a part exists.
    if (strcmp(on, nn) == 0)
        return ula_intres(res, 0);
    // The new name must be free both among the placed parts and in the connection list. Otherwise
    // two entries would share it and the searches by name could find the wrong one.
    if (nrefnode(nn) || l_findconpart(nn) >= 0)
        return ula_intres(res, -4);
    lay_figure_node *old = nrefnode(on);
    if (!old)
        return ula_intres(res, -2);
    int part = l_findconpart(on);
    if (part < 0)
        return ula_intres(res, -3);
    if (chkdblchg(part) != 0)
        return ula_intres(res, -5);
    if (l_getrefmac(old->poolidx) < 0)
        return ula_intres(res, -1);
    int err;
    // The -1 keeps the macro of the old reference, so only the name and the place in the list
    // differ.
    lay_figure_node *n = newnref(old->poolidx, nn, -1, old, &err);
    if (!n)
        return err == -2 ? ula_memerr() : ula_intres(res, -6);
    // Needs the pool indexes of both references, so it must run before the old node is deleted.
    if (chgcpname(part, old->poolidx, n->poolidx) != 0)
        return ula_memerr();
    if (!hg_wtextflag)
        remfigscr(old);
    l_delfiglist(old);
    dispnewflag = 1;
    return ula_intres(res, 0);
}

// Changes the value of an attribute the net already has. It adds none, so an unknown attribute
// name gives -4.
int ul_setnetattrib(ul_program_image *img, ul_value *res)
{
    const char *net = ul_argstr(img, 1), *attr = ul_argstr(img, 2), *val = ul_argstr(img, 3);
    if (nochg() || planclass != DDB_CL_LAYOUT)
        return ula_intres(res, -1);
    if (!net[0] || !attr[0])
        return ula_intres(res, -2);
    int t = l_findcontree(net);
    if (t < 0)
        return ula_intres(res, -3);
    // The attributes form a chain through the pool: next leads to the following one, sub to the
    // slot holding the attribute's name, and data is the value. A negative index ends the chain.
    for (int i = ctreel[t]->attr; i >= 0 && i < pooln; i = pooll[i]->next) {
        int d = pooll[i]->sub;
        if (ptype(d) != LAY_PT_ATTRDEF || strcmp(static_cast<char *>(pooll[d]->data), attr) != 0)
            continue;
        size_t len = strlen(val);
        // The new string is complete before the old one is freed, so running out of memory leaves
        // the former value in place.
        char *s = static_cast<char *>(m_malloc(len + 1));
        if (!s)
            return ula_memerr();
        memcpy(s, val, len + 1);
        m_free(pooll[i]->data);
        pooll[i]->data = s;
        unsavedplan = 1;
        return ula_intres(res, 0);
    }
    return ula_intres(res, -4);
}

// ---- Picking and element changes -----------------------------------------------------

int ul_pickelem(ul_program_image *img, ul_value *res)
{
    lay_figure_node *node = nullptr;
    int kind = ul_argint(img, 1 + 1), r = -1;
    if (kind >= 1 && kind <= 6)
        restgrscreen();
    switch (kind) {
    case 1:
        r = pickpoly(&node, 0);
        break;
    case 2:
        r = pickpath(&node, 0);
        break;
    case 3:
        r = pickref(&node, 1);
        break;
    case 4:
        r = pickref(&node, 0);
        break;
    case 5:
        r = picktext(&node);
        break;
    case 6:
        r = pickdrill(&node);
        break;
    }
    // A pick counts only with a node that has a pool element. In each other case the variable is
    // set to -1, so it cannot keep an index from an earlier pick.
    int found = r >= 0 && node && node->poolidx >= 0;
    if (ul_value *v = uli_exstkget(img, 1))
        uli_setidx(v, found ? node->poolidx : -1);
    return ula_intres(res, found ? 0 : -1);
}

// The screen is cleared of the element while its node still exists, and the variable is then set
// to -1 because the element is gone.
int ul_delelem(ul_program_image *img, ul_value *res)
{
    ul_value *v = uli_exstkget(img, 1);
    lay_figure_node *f = v ? vf_nodeof(v->i) : nullptr;
    if (nolistchg() || !f)
        return ula_intres(res, -1);
    if (!hg_wtextflag)
        remfigscr(f);
    l_delfiglist(f);
    uli_setidx(v, -1);
    return ula_intres(res, 0);
}

// The element of the variable for a change: its pool type, -1 when the
// change is refused or the element has no figure node.
int chgtype(ul_program_image *img)
{
    const ul_value *v = uli_exstkget(img, 1);
    if (nolistchg() || !v || !vf_nodeof(v->i))
        return -1;
    return ptype(v->i);
}

// Copies the variable's element: the copy's record, null with the result
// set (-1 not copyable; the memory error through *stop).
void *copyvar(ul_program_image *img, ul_value *res, int *stop)
{
    ul_value *v = uli_exstkget(img, 1);
    int ni = copyfelem(v->i);
    *stop = 0;
    if (ni < 0) {
        if (ni == -2)
            *stop = ula_memerr();
        else
            ula_intres(res, -1);
        return nullptr;
    }
    uli_setidx(v, ni);
    return pooll[ni]->data;
}

// Draws the changed copy in the variable: result 0.
int drawcopy(ul_program_image *img, ul_value *res)
{
    if (lay_figure_node *f = vf_nodeof(uli_exstkget(img, 1)->i))
        vf_drawnew(f);
    return ula_intres(res, 0);
}

// The layer is checked completely before the copy is made, so a refused layer leaves the element
// and the variable as they were. Named references give -2.
int ul_elemlaychg(ul_program_image *img, ul_value *res)
{
    int t = chgtype(img), layer = ul_argint(img, 2);
    if (t < 0)
        return ula_intres(res, -1);
    const void *d = pooll[uli_exstkget(img, 1)->i]->data;
    int ok;
    switch (t) {
    case LAY_PT_UNREF:
        // In layouts and parts unnamed references are stored with layer 0, so only those in a
        // padstack can change theirs.
        if (planclass != DDB_CL_PADSTACK)
            return ula_intres(res, -2);
        ok = laytyp(layer) & VF_LT_TEXT;
        break;
    case LAY_PT_TEXT:
        ok = laytyp(layer) & VF_LT_TEXT;
        break;
    case LAY_PT_PATH:
        ok = laytyp(layer) & VF_LT_TRACE;
        break;
    case LAY_PT_POLY:
        ok = polylayerok(static_cast<const lay_poly_rec *>(d)->ptype, layer) == 0;
        break;
    case LAY_PT_DRILL:
        // For a drill the layer argument is its drill class, hence the range 0 to 26 and the store
        // into dclass below.
        ok = layer >= 0 && layer <= 26;
        break;
    default:
        return ula_intres(res, -2);
    }
    if (!ok)
        return ula_intres(res, -1);
    int stop;
    void *rec = copyvar(img, res, &stop);
    if (!rec)
        return stop;
    switch (t) {
    case LAY_PT_UNREF:
        static_cast<lay_unnamed_ref *>(rec)->layer = layer;
        break;
    case LAY_PT_TEXT:
        static_cast<lay_text_rec *>(rec)->layer = layer;
        // A text's mode follows from its layer, so both must be changed together.
        static_cast<lay_text_rec *>(rec)->mode = static_cast<unsigned char>(textmodeof(layer));
        break;
    case LAY_PT_PATH:
        static_cast<lay_path_rec *>(rec)->layer = layer;
        break;
    case LAY_PT_POLY:
        static_cast<lay_poly_rec *>(rec)->layer = layer;
        break;
    default:
        static_cast<lay_drill_rec *>(rec)->dclass = layer;
        break;
    }
    return drawcopy(img, res);
}

// Moves the first point to x, y and the others by the same distance, so the shape is kept. Points
// (10,10) and (30,10) moved to (0,5) shift by -10 and -5 and become (0,5) and (20,5).
void shiftpts(lay_poly_point *p, int n, double x, double y)
{
    if (n <= 0)
        return;
    // The distance must be taken before the loop, because its first pass overwrites p[0].
    double dx = x - p[0].x, dy = y - p[0].y;
    for (int k = 0; k < n; k++) {
        p[k].x = static_cast<float>(p[k].x + dx);
        p[k].y = static_cast<float>(p[k].y + dy);
    }
}

// References, texts and drills get the new coordinates directly. Polygons and paths have no single
// position; their first point serves as one.
int ul_elemposchg(ul_program_image *img, ul_value *res)
{
    int t = chgtype(img);
    double x = ul_argdbl(img, 2) * M2DSU, y = ul_argdbl(img, 3) * M2DSU;
    if (t < 0)
        return ula_intres(res, -1);
    if (!isfigelem(t))
        return ula_intres(res, -2);
    int stop;
    void *rec = copyvar(img, res, &stop);
    if (!rec)
        return stop;
    float fx = static_cast<float>(x), fy = static_cast<float>(y);
    switch (t) {
    case LAY_PT_UNREF:
        static_cast<lay_unnamed_ref *>(rec)->x = fx;
        static_cast<lay_unnamed_ref *>(rec)->y = fy;
        break;
    case LAY_PT_NREF:
        static_cast<lay_named_ref *>(rec)->x = fx;
        static_cast<lay_named_ref *>(rec)->y = fy;
        break;
    case LAY_PT_TEXT:
        static_cast<lay_text_rec *>(rec)->x = fx;
        static_cast<lay_text_rec *>(rec)->y = fy;
        break;
    case LAY_PT_DRILL:
        static_cast<lay_drill_rec *>(rec)->x = fx;
        static_cast<lay_drill_rec *>(rec)->y = fy;
        break;
    case LAY_PT_POLY: {
        auto *p = static_cast<lay_poly_rec *>(rec);
        shiftpts(p->points, p->npoints, x, y);
        break;
    }
    // Only paths are left here, as isfigelem has excluded other types and the cases above cover
    // the rest.
    default: {
        auto *p = static_cast<lay_path_rec *>(rec);
        shiftpts(p->points, p->npoints, x, y);
        break;
    }
    }
    return drawcopy(img, res);
}

// The angle is stored as given, without a range check. Only references and texts have one; other
// types give -2.
int ul_elemangchg(ul_program_image *img, ul_value *res)
{
    int t = chgtype(img);
    float a = static_cast<float>(ul_argdbl(img, 2));
    if (t < 0)
        return ula_intres(res, -1);
    if (t != LAY_PT_UNREF && t != LAY_PT_NREF && t != LAY_PT_TEXT)
        return ula_intres(res, -2);
    int stop;
    void *rec = copyvar(img, res, &stop);
    if (!rec)
        return stop;
    if (t == LAY_PT_UNREF)
        static_cast<lay_unnamed_ref *>(rec)->angle = a;
    else if (t == LAY_PT_NREF)
        static_cast<lay_named_ref *>(rec)->angle = a;
    else
        static_cast<lay_text_rec *>(rec)->angle = a;
    return drawcopy(img, res);
}

// What the size means depends on the type: the width of a path, the size of a text or the radius,
// not the diameter, of a drill. Texts use their own conversion factor.
int ul_elemsizechg(ul_program_image *img, ul_value *res)
{
    int t = chgtype(img);
    double s = ul_argdbl(img, 2);
    if (t < 0 || !(s > 0))
        return ula_intres(res, -1);
    if (t != LAY_PT_PATH && t != LAY_PT_TEXT && t != LAY_PT_DRILL)
        return ula_intres(res, -2);
    int stop;
    void *rec = copyvar(img, res, &stop);
    if (!rec)
        return stop;
    if (t == LAY_PT_PATH)
        static_cast<lay_path_rec *>(rec)->width = static_cast<float>(s * M2DSU);
    else if (t == LAY_PT_TEXT)
        static_cast<lay_text_rec *>(rec)->size = static_cast<float>(s * TEXTSIZE);
    else
        static_cast<lay_drill_rec *>(rec)->radius = static_cast<float>(s * M2DSU);
    return drawcopy(img, res);
}

int ul_elemmirrchg(ul_program_image *img, ul_value *res)
{
    int t = chgtype(img), m = ul_argint(img, 2);
    if (t < 0)
        return ula_intres(res, -1);
    if (t != LAY_PT_UNREF && t != LAY_PT_NREF && t != LAY_PT_TEXT && t != LAY_PT_POLY)
        return ula_intres(res, -2);
    // Checked after the type, because the upper limit depends on it: polygons have three mirror
    // modes, 0 to 2, and the others just 0 and 1.
    if (m < 0 || m > (t == LAY_PT_POLY ? 2 : 1))
        return ula_intres(res, -1);
    int stop;
    void *rec = copyvar(img, res, &stop);
    if (!rec)
        return stop;
    unsigned char c = static_cast<unsigned char>(m);
    if (t == LAY_PT_UNREF)
        static_cast<lay_unnamed_ref *>(rec)->mirror = c;
    else if (t == LAY_PT_NREF)
        static_cast<lay_named_ref *>(rec)->mirror = c;
    else if (t == LAY_PT_TEXT)
        static_cast<lay_text_rec *>(rec)->mirror = c;
    else
        static_cast<lay_poly_rec *>(rec)->mirvis = c;
    return drawcopy(img, res);
}

int ul_elemfixchg(ul_program_image *img, ul_value *res)
{
    int t = chgtype(img), fx = ul_argint(img, 2);
    if (t < 0)
        return ula_intres(res, -1);
    if (t != LAY_PT_UNREF && t != LAY_PT_NREF && t != LAY_PT_PATH)
        return ula_intres(res, -2);
    if (fx < 0 || fx > 1)
        return ula_intres(res, -1);
    int stop;
    if (!copyvar(img, res, &stop))
        return stop;
    // The fixed bit belongs to the node, not to the record. The node must be looked up after the
    // copy, when the variable names the new element; one fetched earlier would be that of the old
    // element.
    lay_figure_node *f = vf_nodeof(uli_exstkget(img, 1)->i);
    if (fx)
        f->flags |= LAY_FL_FIXED;
    else
        f->flags &= ~LAY_FL_FIXED;
    return drawcopy(img, res);
}

} // namespace

// Tells whether the part may take another rename or macro change: 0 if so, -1 if not. A part
// number out of range also gives -1, so callers refuse it the same way.
int chkdblchg(int part)
{
    if (part < 0 || part >= cpartn)
        return -1;
    // Walks figlold through hnext, a different chain from the next links of the current list, and
    // looks only at connection change entries.
    for (lay_figure_node *n = figlold; n; n = n->hnext) {
        if (ptype(n->poolidx) != LAY_PT_CONCHG)
            continue;
        const auto *c = static_cast<const lay_conchange *>(pooll[n->poolidx]->data);
        // An exchange may concern two parts, so both fields are compared. The entry blocks a
        // further change only if l_cvalfelem and l_pvalfelem disagree on it.
        if ((c->kind == LAY_CHG_RENAME || c->kind == LAY_CHG_MACRO) &&
            (c->parta == part || c->partb == part) && l_cvalfelem(n) != l_pvalfelem(n))
            return -1;
    }
    return 0;
}

// Connects each function name, without its prefix, to its function. The search compares entry by
// entry, so the order has no effect, and the count below follows the table by itself.
const ulelemfct ulelemfcts[] = {
    {"asklayer", ul_asklayer},         {"clearpoints", ul_clearpoints},
    {"delelem", ul_delelem},           {"elemangchg", ul_elemangchg},
    {"elemfixchg", ul_elemfixchg},     {"elemgrpchg", ul_elemgrpchg},
    {"elemlaychg", ul_elemlaychg},     {"elemmirrchg", ul_elemmirrchg},
    {"elemposchg", ul_elemposchg},     {"elemsizechg", ul_elemsizechg},
    {"getmincon", ul_getmincon},       {"getpathwidth", ul_getpathwidth},
    {"getpickpreflay", ul_getpickpreflay}, {"getwidedraw", ul_getwidedraw},
    {"groupselect", ul_groupselect},   {"highlnet", ul_highlnet},
    {"layergrpchg", ul_layergrpchg},   {"partaltmacro", ul_partaltmacro},
    {"partnamechg", ul_partnamechg},   {"pickelem", ul_pickelem},
    {"setmincon", ul_setmincon},       {"setnetattrib", ul_setnetattrib},
    {"setpathwidth", ul_setpathwidth}, {"setpickpreflay", ul_setpickpreflay},
    {"setplantoplay", ul_setplantoplay}, {"setwidedraw", ul_setwidedraw},
    {"storedrill", ul_storedrill},     {"storepart", ul_storepart},
    {"storepath", ul_storepath},       {"storepoint", ul_storepoint},
    {"storepoly", ul_storepoly},       {"storetext", ul_storetext},
    {"storeuref", ul_storeuref},
};
const int ulelemfctn = sizeof(ulelemfcts) / sizeof(ulelemfcts[0]);

// The comparison is exact, upper and lower case included. An unknown suffix gives null, which the
// caller must test before calling.
ul_sysfct_fn ulelemfctof(const char *suffix)
{
    for (int k = 0; k < ulelemfctn; k++)
        if (strcmp(ulelemfcts[k].suffix, suffix) == 0)
            return ulelemfcts[k].fn;
    return nullptr;
}

} // namespace vog
