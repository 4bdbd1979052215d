// Router binding: the loaded layout fed to the router kernel in the order of
// its call levels, the end of a kernel run, the routing functions of the
// menus and the kernel's error dialog.
#include "routerprog/kolb/kolbrin.h"

#include <stdio.h>
#include <string.h>

#include "base/memalloc.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layouteditor/vogreport.h"
#include "router/rkern.h"
#include "routerprog/kolb/kolbfeed.h"
#include "routerprog/rparam/rparam.h"

namespace kolbrin {

// arinitdone is set once r_init has succeeded, arloaddone once the whole layout has been fed.
// arlaydirty makes initrouter feed the layout again instead of reusing the loaded kernel.
int arinitdone, arloaddone, arlaydirty, armstopflag, arsaveflag, arredrawflag;
// Name of the element being fed, which ruterr puts into its message. It holds 40 characters and
// the closing zero.
char arelemname[41];
int arfeedcnt;
kb_padstk *padstkl;
int padstkn, padstkmax;

namespace {

// A feed step's failure: the kernel took part (its dialog) or not (the
// step's own text).
struct feedfail {};

// For failures whose reason is in r_errstat. Steps that fail for a reason of their own show their
// own dialog and return -1 directly, so the user gets one message.
int kernfail()
{
    ruterr();
    return -1;
}

// Macro header of a pool slot, or null.
lay_macro_header *macof(int idx)
{
    // Range, content and type are tested before the cast, so callers can pass the result of
    // l_getrefmac as it is, negative values included.
    if (idx < 0 || idx >= pooln || !pooll[idx]->data || pooll[idx]->type != LAY_PT_MACRO)
        return nullptr;
    return static_cast<lay_macro_header *>(pooll[idx]->data);
}

// Returns -1 without a dialog when memory runs out, leaving the present table intact; arsnglstk
// reports it.
int addpadstk(int id, int pool, const char *name)
{
    if (padstkn == padstkmax) {
        void *p = m_realloc(padstkl, sizeof(kb_padstk) * (padstkmax + 5));
        if (!p)
            return -1;
        padstkl = static_cast<kb_padstk *>(p);
        padstkmax += 5;
    }
    padstkl[padstkn].id = id;
    padstkl[padstkn].pool = pool;
    snprintf(padstkl[padstkn].name, sizeof padstkl[padstkn].name, "%s", name);
    padstkn++;
    return 0;
}

// Loads the kernel's polygon points, which the caller's next kernel call then uses. The old points
// must be cleared first, or the new ones would join them.
int polytokern(const lay_poly_point *p, int n)
{
    if (r_clrpoly() != 0)
        return -1;
    for (int i = 0; i < n; i++)
        if (r_polypoint(p[i].x, p[i].y, p[i].kind) != 0)
            return -1;
    return 0;
}

// ---- Outline ---------------------------------------------------------------------

int arborder()
{
    // Only the head of the figure list is looked at, so the outline has to be the first figure of
    // the layout.
    lay_figure_node *f = figlist;
    lay_poly_rec *p = nullptr;
    if (f && f->poolidx >= 0 && pooll[f->poolidx]->type == LAY_PT_POLY) {
        p = static_cast<lay_poly_rec *>(pooll[f->poolidx]->data);
        if (p->ptype != LAY_POLY_OUTLINE)
            p = nullptr;
    }
    if (!p) {
        kbdialog("MSGARNOBORD");
        return -1;
    }
    if (polytokern(p->points, p->npoints) != 0 || r_border() != 0)
        return kernfail();
    return 0;
}

// ---- Pad stacks -------------------------------------------------------------------

struct padscan {
    int id;
    int bad;
    int drill;
    // Tells arsnglstk that a kernel call failed during the scan, so that the kernel's own message
    // is shown instead of the one for a bad pad stack.
    int kernel;
    int view;                   // 1: the mirrored variant's view
};

// Layers of a pad or area: a single layer, all layers, or every inner one.
// fn(position) for each routed one; 0, or -1 when fn failed.
template <typename F> int forlayers(int layer, F fn)
{
    // The top layer is turned into its number first and then treated as a single layer. With
    // toplayer 3 this gives fn(trutlay(3)), while LAY_LAYALL goes to fn unchanged in one call.
    if (layer == LAY_LAYTOP)
        layer = cp.toplayer;
    if (layer == LAY_LAYALL)
        return fn(LAY_LAYALL);
    if (layer == LAY_LAYINNER) {
        // Layer 0 and the top layer are left out: toplayer 3 visits layers 1 and 2, and toplayer 1
        // visits none, which counts as success.
        for (int l = 1; l < cp.toplayer; l++) {
            int pos = trutlay(l);
            if (pos >= 0 && fn(pos) != 0)
                return -1;
        }
        return 0;
    }
    int pos = trutlay(layer);
    // A layer that is not routed is skipped and is no failure.
    if (pos < 0)
        return 0;
    return fn(pos);
}

int padpoly(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int, int *)
{
    padscan &s = *static_cast<padscan *>(ctx);
    if (rec->ptype != 1)
        return 0;
    double mx, my, ma;
    int mir = 0, mlay;
    l_maccoords(&mx, &my, &ma, &mir, &mlay);
    // Visibility 1: only when the scan's mirror state agrees with the view;
    // 2: only when they differ.
    int differ = (mir != 0) != (s.view != 0);
    if ((rec->mirvis == 1 && differ) || (rec->mirvis == 2 && !differ))
        return 0;
    // Apart from the three special values a negative layer is an error in the pad stack and ends
    // the scan.
    if (layer < 0 && layer != LAY_LAYALL && layer != LAY_LAYINNER && layer != LAY_LAYTOP) {
        s.bad = 1;
        return -1;
    }
    // The points are sent again for each layer, since a pad on the inner layers becomes one
    // definition per routed layer.
    int r = forlayers(layer, [&](int pos) {
        return polytokern(pts, rec->npoints) != 0 || r_paddef(s.id, pos) != 0 ? -1 : 0;
    });
    if (r != 0) {
        s.kernel = 1;
        return -1;
    }
    return 0;
}

int paddrill(void *ctx, lay_drill_rec *, double, double, int, int, int *)
{
    static_cast<padscan *>(ctx)->drill = 1;
    return 0;
}

// Enters pad stack `pool` as kernel pad stack `id` in the given view (1:
// the mirrored variant); its table row maps the id back to the pool slot.
int arsnglstk(int id, const char *name, int pool, int view)
{
    lay_scancbs cbs{};
    padscan s{id, 0, 0, 0, view};
    cbs.ctx = &s;
    cbs.drill = paddrill;
    // A first scan only looks for drills, because r_padstack has to be told about one before any
    // pad shape is entered. The second scan then delivers the shapes.
    if (li_scanpoolc(pool, 0, 0, 0, 0, 0, &cbs) != 0) {
        vi_sizeerr();
        return -1;
    }
    if (addpadstk(id, pool, name) != 0) {
        vi_sizeerr();
        return -1;
    }
    snprintf(arelemname, sizeof arelemname, "%s", name);
    if (r_padstack(id, 0, 0, s.drill ? RP_DRILLMARK : -1) != 0)
        return kernfail();
    cbs.drill = nullptr;
    cbs.poly = padpoly;
    // The second scan runs with the class set to pad stack. The old class is put back before the
    // result is looked at, so no error path leaves it changed.
    int cls = planclass;
    planclass = DDB_CL_PADSTACK;
    int r = li_scanpoolc(pool, 0, 0, 0, 0, 0, &cbs);
    planclass = cls;
    if (r != 0) {
        if (s.kernel)
            return kernfail();
        kbdialog("MSGARBADSTK");
        return -1;
    }
    return 0;
}

// The kernel id of a pad stack's mirrored variant: the pool index of the
// first element of its content, which no other pad stack uses; -1 for a
// pad stack without content.
int mirvariant(int mac)
{
    int next = pooll[mac]->next;
    return next >= 0 && next < pooln ? next : -1;
}

int arpadstk()
{
    for (int i = 0; i < pooln; i++) {
        lay_macro_header *h = macof(i);
        if (!h || h->ddbclass != DDB_CL_PADSTACK || (h->loadstate & 3) != LAY_MAC_READ)
            continue;
        // Longer names would not fit the 41 bytes of arelemname and of the name buffer below.
        if (strlen(h->name) > 40) {
            kbdialog("MSGARBADSTK");
            return -1;
        }
        if (arsnglstk(i, h->name, i, 0) != 0)
            return -1;
        // A pad stack in slot 12 whose content starts in slot 13 is entered twice, as id 12 and as
        // id 13 for mirrored parts. Both rows lead back to slot 12.
        int var = mirvariant(i);
        if (var >= 0) {
            char name[41];
            // The star and at most 39 characters fill the buffer with its closing zero, so a name
            // of 40 characters loses its last one here.
            snprintf(name, sizeof name, "*%.39s", h->name);
            if (arsnglstk(var, name, i, 1) != 0)
                return -1;
        }
    }
    // Via definitions come after the loop above, so that the pad stacks they refer to have been
    // entered.
    for (lay_figure_node *f = figlist; f; f = f->next) {
        if (f->poolidx < 0 || pooll[f->poolidx]->type != LAY_PT_INTREF)
            continue;
        int mac = l_getrefmac(f->poolidx);
        if (mac >= 0 && r_viastack(mac) != 0)
            return kernfail();
    }
    return 0;
}

// ---- Parts, pins, areas, texts ------------------------------------------------------

int badpart()
{
    kbdialog("MSGARBADPART");
    return -1;
}

// A polygon of the layout as a kernel area.
int ararea(const lay_poly_rec *p, int net)
{
    int layer = p->layer;
    if (p->ptype == 9) {
        if (layer < LAY_POWLAY0 || layer >= LAY_POWLAY0 + LAY_NPOWLAY)
            return 0;
        // The kernel counts only power layers with a net, in layer order.
        int l = layer - LAY_POWLAY0, k = 0;
        // With powlaynet {5, -1, 7} an area on the third power layer gets k = 1, since the second
        // has no net. feedkernel packs its list of power nets the same way, so the numbers agree.
        // An area on a layer without a net is refused.
        if (cp.powlaynet[l] < 0)
            return badpart();
        for (int m = 0; m < l; m++)
            if (cp.powlaynet[m] >= 0)
                k++;
        if (polytokern(p->points, p->npoints) != 0 || r_plcpowarea(k, net) != 0)
            return kernfail();
        return 0;
    }
    // Areas on layers outside the router's range are left out without an error.
    if (layer < 0 && layer != LAY_LAYTOP && layer != LAY_LAYALL && layer != LAY_LAYINNER)
        return 0;
    if (layer >= RP_NLAYERS)
        return 0;
    int r = forlayers(layer, [&](int pos) {
        if (polytokern(p->points, p->npoints) != 0)
            return -1;
        switch (p->ptype) {
        case 1:
            return r_plcjctcop(pos, net);
        case 2:
        case 8:
            return r_plcfarea(pos);
        case 4:
            // The polygon's own net goes before the net of its figure.
            return r_plccopper(pos, p->net >= 0 ? p->net : net);
        }
        return 0;
    });
    return r != 0 ? kernfail() : 0;
}

int artext(const lay_text_rec *t)
{
    // Empty texts and texts on layers the router does not know take no space and are skipped.
    if (!t->text[0] || (t->layer < 0 && t->layer != LAY_LAYTOP && t->layer != LAY_LAYALL &&
                        t->layer != LAY_LAYINNER) || t->layer >= RP_NLAYERS)
        return 0;
    double lx, ly, ux, uy;
    if (l_gettextbound(t->x, t->y, t->angle, t->mirror, t->size, t->text, &lx, &ly, &ux, &uy))
        return badpart();
    // The text is entered as its bounding rectangle, through the same call as polygon types 2 and
    // 8. Bounds (10, 20) to (50, 30) give the corners (10, 20), (50, 20), (50, 30) and (10, 30).
    lay_poly_point box[4] = {{(float)lx, (float)ly, 0}, {(float)ux, (float)ly, 0},
                             {(float)ux, (float)uy, 0}, {(float)lx, (float)uy, 0}};
    int r = forlayers(t->layer, [&](int pos) {
        return polytokern(box, 4) != 0 || r_plcfarea(pos) != 0 ? -1 : 0;
    });
    return r != 0 ? kernfail() : 0;
}

// The netlist index of a pin reference among the part's pins, -1.
int pinindex(const lay_con_part *part, int pinref)
{
    // A null part, meaning one that is not in the netlist, skips the loop and gives -1.
    for (int k = 0; part && k < part->pinn; k++)
        if (part->pins[k]->pinref == pinref)
            return k;
    return -1;
}

int arpart(lay_figure_node *f, int id)
{
    const lay_named_ref *ref = static_cast<lay_named_ref *>(pooll[f->poolidx]->data);
    int mac = l_getrefmac(f->poolidx);
    lay_macro_header *h = macof(mac);
    if (!h || h->ddbclass != DDB_CL_PART)
        return 0;
    int fixed = (f->flags & LAY_FL_FIXED) != 0;
    // A part of the netlist takes its netlist index as id. Others keep the id from arplc, which
    // starts at cpartn: with 20 netlist parts, figure 3 gets 23 and cannot clash with 0 to 19.
    int ni = l_findconpart(ref->name);
    lay_con_part *part = ni >= 0 ? cpartl[ni] : nullptr;
    if (part) {
        id = ni;
        // arplc later looks for netlist parts without this mark to find those missing from the
        // layout.
        part->work = 1;
    }
    snprintf(arelemname, sizeof arelemname, "%s", ref->name);
    int mirror = ref->mirror ? cp.toplayer : -1;
    if (r_plcpart(id, mac, ref->x, ref->y, h->ox, h->oy, ref->angle, mirror, fixed,
                  part ? part->pkgval : -1) != 0)
        return kernfail();
    for (int k = pooll[mac]->next; k >= 0; k = pooll[k]->next) {
        lay_pool_entry *e = pooll[k];
        if (!e->data)
            continue;
        // A pad stack placed inside a part without a pin name is refused; other unnamed references
        // are passed over.
        if (e->type == LAY_PT_UNREF) {
            lay_macro_header *ph = macof(l_getrefmac(k));
            if (ph && ph->ddbclass == DDB_CL_PADSTACK)
                return badpart();
            continue;
        }
        if (e->type != LAY_PT_NREF)
            continue;
        int stk = l_getrefmac(k);
        lay_macro_header *ph = macof(stk);
        if (!ph || ph->ddbclass != DDB_CL_PADSTACK)
            continue;
        const lay_named_ref *pin = static_cast<lay_named_ref *>(e->data);
        int pi = pinindex(part, k);
        const lay_con_pin *cpin = pi >= 0 ? part->pins[pi] : nullptr;
        // A width of practically zero means the pin has none of its own. It then gets bstdwidth,
        // and own tells the kernel which case applies.
        int own = cpin && cpin->width > 1e-20;
        double width = own ? cpin->width : bstdwidth;
        // Nets are numbered from 1 here so that 0 can mean no net: netnum 4 becomes 5. arcon adds
        // the same 1 to the tree number, and both must stay in step.
        int pinid = cpin && cpin->netnum >= 0 ? cpin->netnum + 1 : 0;
        int stkid = stk;
        // A mirrored part uses the mirrored variant entered by arpadstk. A pad stack without
        // content has no variant and keeps its normal id.
        if (ref->mirror && mirvariant(stk) >= 0)
            stkid = mirvariant(stk);
        if (r_plcpin(pinid, pi, id, pin->x, pin->y, pin->layer, pin->angle,
                     pin->mirror ? cp.toplayer : -1, stkid, width, own) != 0)
            return kernfail();
        // Swap values exist only for pins found in the netlist, and are sent after the pin itself
        // has been placed.
        if (cpin && r_setpingateswap(pi, id, cpin->swap[0], cpin->swap[1], cpin->swap[2],
                                     cpin->swap[3], cpin->swap[4]) != 0)
            return kernfail();
    }
    return 0;
}

int arplc()
{
    // Counts every figure, skipped ones too, so the ids made from it are unique.
    int idx = 0;
    for (lay_figure_node *f = figlist; f; f = f->next, idx++) {
        if (f->poolidx < 0)
            continue;
        lay_pool_entry *e = pooll[f->poolidx];
        int r = 0;
        if (e->type == LAY_PT_NREF) {
            r = arpart(f, idx + cpartn);
        } else if (e->type == LAY_PT_POLY) {
            const lay_poly_rec *p = static_cast<lay_poly_rec *>(e->data);
            if (p->ptype == 1 && p->net >= 0)
                continue;
            int net = f->netnum >= 0 ? f->netnum : -1;
            if (p->ptype == 1 || p->ptype == 2 || p->ptype == 4 || p->ptype == 8 || p->ptype == 9)
                r = ararea(p, net);
        } else if (e->type == LAY_PT_TEXT) {
            r = artext(static_cast<lay_text_rec *>(e->data));
        }
        if (r != 0)
            return -1;
    }
    // All netlist parts must have been met in the layout. initrouter clears the marks before the
    // feed, so one left from an earlier run cannot hide a missing part.
    for (int i = 0; i < cpartn; i++) {
        if (!cpartl[i]->work) {
            kbdialog("MSGARPARTMISS");
            return -1;
        }
    }
    return 0;
}

// ---- Connections, traces and vias -------------------------------------------------------

int arcon()
{
    for (int i = 0; i < ctreen; i++) {
        const lay_con_tree *t = ctreel[i];
        snprintf(arelemname, sizeof arelemname, "%s", t->name);
        // A tree is stored as a connection with a single entry, its number plus 1, as arpart
        // numbers the pins.
        int pin = t->treenum + 1;
        if (r_storecon(t->treenum, t->priority, t->mindist, 1, &pin) != 0)
            return kernfail();
    }
    return 0;
}

int artrace(int mode)
{
    for (lay_figure_node *f = figlist; f; f = f->next) {
        if (f->poolidx < 0)
            continue;
        lay_pool_entry *e = pooll[f->poolidx];
        int fixed = (f->flags & LAY_FL_FIXED) != 0;
        // Mode 0 feeds only the fixed traces and vias; the other modes feed all of them.
        if (!fixed && mode == 0)
            continue;
        if (e->type == LAY_PT_PATH) {
            const lay_path_rec *p = static_cast<lay_path_rec *>(e->data);
            int pos = p->layer >= 0 ? trutlay(p->layer) : -1;
            // Paths on layers that are not routed, or with fewer than two points, are skipped.
            if (pos < 0 || p->npoints < 2)
                continue;
            // The path's own net is used if it has one, then the net of its figure, and -1 if
            // neither is set. Vias follow the same order.
            int net = p->net >= 0 ? p->net : (f->netnum >= 0 ? f->netnum : -1);
            if (r_clrpath() != 0)
                return kernfail();
            for (int i = 0; i < p->npoints; i++)
                if (r_pathpoint(p->points[i].x, p->points[i].y, p->points[i].kind) != 0)
                    return kernfail();
            if (r_conpath(net, -1, pos, p->width, fixed) != 0)
                return kernfail();
        } else if (e->type == LAY_PT_UNREF) {
            int mac = l_getrefmac(f->poolidx);
            lay_macro_header *h = macof(mac);
            if (!h || h->ddbclass != DDB_CL_PADSTACK)
                continue;
            const lay_unnamed_ref *v = static_cast<lay_unnamed_ref *>(e->data);
            int net = v->net >= 0 ? v->net : (f->netnum >= 0 ? f->netnum : -1);
            if (r_convia(net, -1, v->x, v->y, mac, fixed) != 0)
                return kernfail();
        }
    }
    return 0;
}

// The first via definition of the layout: its pad stack, or -1.
int stdvia()
{
    for (lay_figure_node *f = figlist; f; f = f->next)
        if (f->poolidx >= 0 && pooll[f->poolidx]->type == LAY_PT_INTREF)
            return l_getrefmac(f->poolidx);
    return -1;
}

// The feed from the kernel start on; any failure ends the run.
int feedkernel(int mode)
{
    int pownets[LAY_NPOWLAY], npow = 0;
    for (int l = 0; l < LAY_NPOWLAY; l++) {
        // The entry is an index into the connection trees, and power layers without a net are left
        // out of the list. An index past the last tree stops the feed before the kernel is
        // started.
        int t = cp.powlaynet[l];
        if (t >= 0 && t < ctreen)
            pownets[npow++] = ctreel[t]->treenum;
        else if (t >= 0)
            return badpart();
    }
    if (setintarpar() != 0)
        return kernfail();
    if (r_init(RP_UNIT, bresol, bmindist, bstdwidth, bsiglayers, npow, pownets, 0) != 0)
        return kernfail();
    // Set at once, so that a failure in any later step makes initrouter end the kernel run through
    // termrouter.
    arinitdone = 1;
    arfeedcnt++;
    // The order matters: parts refer to pad stack ids, and connections to the pin numbers given
    // with the parts. The chain stops at the first failing step, which has already shown its
    // message.
    if (arborder() != 0 || arpadstk() != 0 || arplc() != 0 || arcon() != 0 || artrace(mode) != 0)
        return -1;
    if (mode == 1 && r_evalpaths() != 0)
        return kernfail();
    return 0;
}

} // namespace

// Only the binding's own state is cleared. The kernel is not ended here, and with arinitdone at 0
// a later termrouter does nothing, so a running kernel has to be ended first.
void kb_resetbind()
{
    arinitdone = arloaddone = arlaydirty = armstopflag = arsaveflag = arredrawflag = 0;
    arelemname[0] = 0;
    arfeedcnt = 0;
    m_free(padstkl);
    padstkl = nullptr;
    padstkn = padstkmax = 0;
    kb_resetoutput();
}

// Normal and mirrored ids give the same pool slot, and an id that was not entered gives -1.
int kb_padstkpool(int id)
{
    for (int i = 0; i < padstkn; i++)
        if (padstkl[i].id == id)
            return padstkl[i].pool;
    return -1;
}

int initrouter(int mode)
{
    l_savestate();
    kb_outputs = 0;
    // A fully fed kernel is used again as long as the layout has not changed. If r_makeswapsperm
    // fails, the run is ended, so the next call feeds everything anew.
    if (arloaddone && !arlaydirty) {
        if (r_makeswapsperm() != 0) {
            ruterr();
            termrouter();
            return -1;
        }
        return 0;
    }
    // A run that is half loaded or out of date is closed before the tables are emptied and a new
    // feed begins.
    if (arinitdone && termrouter() != 0)
        return -1;
    arlaydirty = 0;
    if (planclass != DDB_CL_LAYOUT)
        return illcall();
    if (ctreen <= 0 || cpartn <= 0) {
        kbdialog("MSGARNOCON");
        return -1;
    }
    if (stdvia() < 0)
        return missstdvia();
    padstkn = 0;
    kb_resetoutput();
    arsaveflag = 0;
    arelemname[0] = 0;
    if (savearpar(pfname, planname) != 0) {
        vi_fileerr();
        return -1;
    }
    for (int i = 0; i < cpartn; i++)
        cpartl[i]->work = 0;
    // The two failures are told apart because -1 leaves its reason in the kernel's status, while
    // -2 is a file error with its own message.
    int pr = preprouter();
    if (pr == -1)
        return kernfail();
    if (pr == -2) {
        vi_fileerr();
        return -1;
    }
    if (feedkernel(mode) != 0) {
        // The run ends; the kernel's status stays for nothing more.
        int st = r_errstat;
        // If the feed failed before r_init succeeded, termrouter would return without doing
        // anything, so the error state and the swap file are dealt with directly.
        if (arinitdone) {
            termrouter();
        } else {
            rp_clearkernerr();
            rp_freeswap();
        }
        r_errstat = st;
        for (int i = 0; i < cpartn; i++)
            cpartl[i]->work = 0;
        return -1;
    }
    for (int i = 0; i < cpartn; i++)
        cpartl[i]->work = 0;
    // Set only after the complete feed, so a partly loaded kernel is not taken for a usable one.
    arloaddone = 1;
    return 0;
}

// Without a started kernel this is a success with nothing to do. Otherwise both cleanup steps are
// carried out even if the first fails, and -1 reports that either did.
int termrouter()
{
    if (!arinitdone)
        return 0;
    // Also after memory ran out: r_term frees the kernel's memory.
    int r = 0;
    if (r_term() != 0) {
        ruterr();
        r = -1;
    }
    if (rp_freeswap() != 0) {
        vi_fileerr();
        r = -1;
    }
    // Cleared after a failure too, so the same run is not ended twice and the next initrouter
    // starts afresh.
    arinitdone = arloaddone = 0;
    return r;
}

// Turns r_errstat into a dialog. Memory, host and internal errors are handled before the table is
// searched, and RS_HOST shows nothing here.
void ruterr()
{
    static const struct {
        int st;
        const char *key;
    } tab[] = {
        {RS_RANGE, "MSGARERR003"},   {RS_ERRSTATE, "MSGARERR004"}, {RS_INTERNAL, "MSGARERR005"},
        {RS_SWAPFILE, "MSGARERR006"}, {128, "MSGARERR128"},         {129, "MSGARERR129"},
        {130, "MSGARERR130"},         {131, "MSGARERR131"},         {132, "MSGARERR132"},
        {133, "MSGARERR133"},         {134, "MSGARERR134"},         {135, "MSGARERR135"},
        {136, "MSGARERR136"},         {137, "MSGARERR137"},         {138, "MSGARERR138"},
        {139, "MSGARERR139"},         {140, "MSGARERR140"},         {141, "MSGARERR141"},
        {142, "MSGARERR142"},         {143, "MSGARERR143"},         {144, "MSGARERR144"},
        {145, "MSGARERR145"},         {146, "MSGARERR146"},         {147, "MSGARERR147"},
        {148, "MSGARERR148"},
    };
    if (r_errstat == RS_MEMORY) {
        vi_sizeerr();
        return;
    }
    if (r_errstat == RS_HOST)
        return;
    // Handled ahead of the table so that the message carries the internal error number instead of
    // an element name.
    if (r_errstat == RS_INTERNAL) {
        kbdialogd("MSGARERR005", r_interr);
        return;
    }
    // The message names the element fed last, as left in arelemname by the feed steps.
    for (const auto &t : tab) {
        if (t.st == r_errstat) {
            kbdialogs(t.key, arelemname);
            return;
        }
    }
    // A status that is not in the table still gets a general message, so a kernel failure does not
    // pass unnoticed.
    kbdialog("MSGARERRGEN");
}

} // namespace kolbrin
