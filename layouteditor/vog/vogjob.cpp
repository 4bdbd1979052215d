// Layout editor: the router job writer and the hand-overs to the other
// programs; see vogjob.h.
#include "layouteditor/vog/vogjob.h"

#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/errkeep.h"
#include "base/fileacc.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "layout/laysetup.h"
#include "layout/laysize.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vogfile.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogtrace.h"

namespace vog {

ddb_handle arfhandle = -1;
// Scan callbacks can only hand a nonzero result up through the scan, so the reason travels in
// arerrstat, which scannode and arsnglstk clear beforehand and read afterwards.
int arerrstat, ardrillflag, arpadstknum, armviewflag;

namespace {

// The power layer index the batch router's kernel knows a layout power
// layer by: the position of its net among the assigned layers, -1 when
// the layer has no net.
int powindex(int l)
{
    // A net number outside 0 to ctreen - 1 counts as no net. With nets {3, -1, 5} on the first
    // three power layers and more than five nets in the list, layer 0 gives 0, layer 1 gives -1
    // and layer 2 gives 1, because the unassigned layer is not counted.
    if (cp.powlaynet[l] < 0 || cp.powlaynet[l] >= ctreen)
        return -1;
    int k = 0;
    for (int m = 0; m < l; m++)
        if (cp.powlaynet[m] >= 0 && cp.powlaynet[m] < ctreen)
            k++;
    return k;
}

lay_macro_header *macof(int idx)
{
    // A bad index, an empty pool slot and a slot of another type all give null, so callers can
    // walk the whole pool or pass on a negative lookup result without testing it first.
    if (idx < 0 || idx >= pooln || !pooll[idx]->data || pooll[idx]->type != LAY_PT_MACRO)
        return nullptr;
    return static_cast<lay_macro_header *>(pooll[idx]->data);
}

// Net of a connectivity level slot, -1 none.
int levnet(const int *slot)
{
    if (!slot || *slot < 0 || *slot >= levin || !levil)
        return -1;
    return levil[*slot] >= 0 ? levil[*slot] : -1;
}

// Layers a record goes to: the top layer code becomes the top signal layer,
// the inner layers code every inner layer, other negative codes but -1 none.
// fn(layer) for each; 0, -1 when fn failed, 1 when the code is skipped.
template <typename F> int forlayers(int layer, F fn)
{
    // With a top layer of 3 the inner code calls fn for 1 and 2; with a top layer of 1 it calls
    // nothing and still returns 0. The all-layers code is handed to fn unchanged, so it reaches
    // the record as that code.
    if (layer == LAY_LAYTOP)
        layer = cp.toplayer;
    if (layer == LAY_LAYINNER) {
        for (int l = 1; l < cp.toplayer; l++)
            if (fn(l) != 0)
                return -1;
        return 0;
    }
    if (layer < 0 && layer != LAY_LAYALL)
        return 1;
    return fn(layer);
}

// ---- Pad stacks ------------------------------------------------------------------

int ardrillchk(void *, lay_drill_rec *, double, double, int, int, int *)
{
    // Only notes that a drill was met. arpadstk clears the flag before each pad stack's scan and
    // reads it afterwards.
    ardrillflag = 1;
    return 0;
}

int arpaddef(void *, lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int, int *)
{
    if (rec->ptype != 1)
        return 0;
    double x, y, a;
    int mir = 0, off;
    l_maccoords(&x, &y, &a, &mir, &off);
    // Brought to 0 or 1 so that it can be compared with armviewflag. Kind 1 pads are kept where
    // the two agree, kind 2 where they differ: for an unmirrored pad the normal view writes kind 1
    // and drops kind 2, and the mirrored view does the reverse.
    mir = mir != 0;
    if ((rec->mirvis == 1 && armviewflag != mir) || (rec->mirvis == 2 && armviewflag == mir))
        return 0;
    // These codes would merely be skipped by forlayers; here they refuse the pad stack, so that it
    // is not written with a pad missing.
    if (layer < 0 && layer != LAY_LAYALL && layer != LAY_LAYINNER && layer != LAY_LAYTOP) {
        arerrstat = -2;
        return -1;
    }
    // A pad record refers to the polygon before it, so the polygon is written again for each layer
    // the pad expands to.
    int r = forlayers(layer, [&](int l) {
        if (arpoly(arfhandle, pts, rec->npoints) != 0 || f_storeint(arfhandle, AR_PAD) != 0 ||
            f_storeint(arfhandle, arpadstknum) != 0 || f_storeint(arfhandle, l) != 0)
            return -1;
        return 0;
    });
    if (r < 0) {
        arerrstat = -1;
        return -1;
    }
    return 0;
}

// ---- Placement -----------------------------------------------------------------------

struct plcctx {
    int inpart;     // scan level of the part being walked, 0 none
};

int arpinmac(void *, lay_macro_header *mac, int idx, int, const char *refname, void *netrec,
             int *)
{
    // A part writes its name and returns 2, which takes the scan on into its contents, so its pin
    // records follow the name they belong to.
    if (mac->ddbclass == DDB_CL_PART && refname) {
        int i = l_findconpart(refname);
        // The part counts as placed only if it uses the macro the connection list asks for.
        // writerouterjob later refuses the job if a listed part is left unmarked.
        if (i >= 0 && cpartl[i]->macro == idx)
            cpartl[i]->work = 1;
        if (arname(arfhandle, refname) != 0) {
            arerrstat = -1;
            return -1;
        }
        return 2;
    }
    if (mac->ddbclass != DDB_CL_PADSTACK)
        return 2;
    // A via (no name) is the traces' business; a pin's pads are its pad
    // stack's, written with the pad stacks.
    if (!refname)
        return 0;
    double x, y, a;
    int mir = 0, off = 0;
    l_maccoords(&x, &y, &a, &mir, &off);
    int stack = idx;
    // A mirrored pin refers to the number under which arpadstk wrote the mirrored variant, the
    // slot's next index. Without such an index there is no variant, and the normal number stays.
    if (mir && pooll[idx]->next >= 0)
        stack = pooll[idx]->next;
    const lay_con_pin *pin = static_cast<const lay_con_pin *>(netrec);
    // A pin without a record or with a negative net counts as unconnected. The record holds the
    // net plus one, so net 4 is stored as 5 and an unconnected pin as 0; its width is then 0 too.
    int net = pin && pin->netnum >= 0 ? pin->netnum : -1;
    double width = pin && pin->netnum >= 0 ? pin->width : 0.0;
    ddb_handle h = arfhandle;
    if (f_storeint(h, AR_PIN) != 0 || f_storedbl(h, x) != 0 || f_storedbl(h, y) != 0 ||
        f_storeint(h, off) != 0 || f_storedbl(h, a) != 0 ||
        f_storeint(h, mir ? cp.toplayer : -1) != 0 || f_storeint(h, net + 1) != 0 ||
        f_storeint(h, stack) != 0 || f_storedbl(h, width > 1e-20 ? width : 0.0) != 0) {
        arerrstat = -1;
        return -1;
    }
    return 0;
}

int ararea(void *, lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int net, int *slot)
{
    ddb_handle h = arfhandle;
    if (rec->ptype == 9) {
        // Split power areas count only on power layers. One on a layer without a valid net has no
        // index in the power layer list, which makes the layout unsuitable.
        if (layer < LAY_POWLAY0 || layer >= LAY_POWLAY0 + LAY_NPOWLAY)
            return 0;
        int k = powindex(layer - LAY_POWLAY0);
        if (k < 0) {
            arerrstat = -2;
            return -1;
        }
        // The area's own net goes first; the net handed in by the scan is used when the area has
        // none.
        int n = rec->net >= 0 ? rec->net : net;
        if (arpoly(h, pts, rec->npoints) != 0 || f_storeint(h, AR_POWAREA) != 0 ||
            f_storeint(h, k) != 0 || f_storeint(h, n) != 0) {
            arerrstat = -1;
            return -1;
        }
        return 0;
    }
    int tag, val = 0, twovals = 0;
    // Chooses the record tag and whether a second integer follows the layer. Forbidden areas have
    // none, so twovals must match the tag or the reader would lose its place in the stream. Type 1
    // areas with a net of their own are left out.
    switch (rec->ptype) {
    case 1:
        if (rec->net >= 0)
            return 0;
        tag = AR_JCTCOP;
        val = levnet(slot);
        twovals = 1;
        break;
    case 2:
    case 8:
        tag = AR_FAREA;
        break;
    case 4:
        tag = AR_COPPER;
        val = rec->net >= 0 ? rec->net : net;
        twovals = 1;
        break;
    default:
        return 0;
    }
    if (layer >= LAY_POWLAY0)
        return 0;
    int r = forlayers(layer, [&](int l) {
        if (arpoly(h, pts, rec->npoints) != 0 || f_storeint(h, tag) != 0 ||
            f_storeint(h, l) != 0 || (twovals && f_storeint(h, val) != 0))
            return -1;
        return 0;
    });
    if (r < 0) {
        arerrstat = -1;
        return -1;
    }
    return 0;
}

int artext(void *, lay_text_rec *, double x, double y, double angle, int mirror, int layer,
           double size, const char *text, int)
{
    if (!text || !text[0] || layer >= LAY_POWLAY0)
        return 0;
    if (layer < 0 && layer != LAY_LAYALL && layer != LAY_LAYTOP && layer != LAY_LAYINNER)
        return 0;
    // The router gets a text as a forbidden area the size of its bounding box, four straight
    // corners running from lower left through lower right and upper right to upper left.
    double lx, ly, ux, uy;
    if (l_gettextbound(x, y, angle, mirror, size, text, &lx, &ly, &ux, &uy) != 0) {
        arerrstat = -2;
        return -1;
    }
    lay_poly_point box[4] = {{(float)lx, (float)ly, 0}, {(float)ux, (float)ly, 0},
                             {(float)ux, (float)uy, 0}, {(float)lx, (float)uy, 0}};
    ddb_handle h = arfhandle;
    int r = forlayers(layer, [&](int l) {
        if (arpoly(h, box, 4) != 0 || f_storeint(h, AR_FAREA) != 0 || f_storeint(h, l) != 0)
            return -1;
        return 0;
    });
    if (r < 0) {
        arerrstat = -1;
        return -1;
    }
    return 0;
}

// ---- Traces inside parts ------------------------------------------------------------------

int arpviamac(void *, lay_macro_header *mac, int idx, int, const char *refname, void *,
              int *slot)
{
    // A named pad stack is a pin, which arplc has written already, so it gives 0 and no record.
    // Macros of other classes give 2 to be searched further; an unnamed pad stack goes on below as
    // a via.
    if (mac->ddbclass != DDB_CL_PADSTACK || refname)
        return mac->ddbclass == DDB_CL_PADSTACK ? 0 : 2;
    double x, y, a;
    int mir = 0, off = 0;
    l_maccoords(&x, &y, &a, &mir, &off);
    ddb_handle h = arfhandle;
    // Unlike a pin, which holds a stack number, a via refers to its pad stack by class and name.
    // Its net comes from the connectivity level, -1 when there is none.
    if (f_storeint(h, AR_VIA) != 0 || f_storedbl(h, x) != 0 || f_storedbl(h, y) != 0 ||
        f_storedbl(h, a) != 0 || f_storeint(h, off) != 0 || f_storeint(h, mir != 0) != 0 ||
        f_storeint(h, levnet(slot)) != 0 || f_storeref(h, DDB_CL_PADSTACK, mac->name) != 0) {
        arerrstat = -1;
        return -1;
    }
    (void)idx;
    return 0;
}

int arppath(void *, lay_path_rec *rec, lay_poly_point *pts, int layer, int, int *slot)
{
    ddb_handle h = arfhandle;
    // The point count comes first because it tells the reader how many kind, x, y triples follow
    // the fixed fields. Just the top layer code is translated here; other layer values are stored
    // as they come.
    if (f_storeint(h, AR_PATH) != 0 || f_storeint(h, rec->npoints) != 0 ||
        f_storeint(h, layer == LAY_LAYTOP ? cp.toplayer : layer) != 0 ||
        f_storedbl(h, rec->width) != 0 || f_storeint(h, levnet(slot)) != 0) {
        arerrstat = -1;
        return -1;
    }
    for (int i = 0; i < rec->npoints; i++)
        if (f_storeint(h, pts[i].kind) != 0 || f_storedbl(h, pts[i].x) != 0 ||
            f_storedbl(h, pts[i].y) != 0) {
            arerrstat = -1;
            return -1;
        }
    return 0;
}

int partref(const lay_figure_node *f)
{
    // True for a named reference whose macro is a part. An index that leads to no macro gives 0
    // through macof.
    if (f->poolidx < 0 || pooll[f->poolidx]->type != LAY_PT_NREF)
        return 0;
    const lay_macro_header *h = macof(l_getrefmac(f->poolidx));
    return h && h->ddbclass == DDB_CL_PART;
}

// A scan over one figure node with the writer's callbacks: 0, or the
// failure the callbacks noted (-1 write, -2 unsuitable; -2 as well when the
// scan itself failed).
int scannode(lay_figure_node *f, const lay_scancbs *cbs)
{
    // Cleared first, so that a scan that fails by itself is reported as -2 and not with the reason
    // left by an earlier one.
    arerrstat = 0;
    if (li_scanflistc(f, 0.0, 0.0, 0.0, 0, 1, cbs) != 0)
        return arerrstat ? arerrstat : -2;
    return 0;
}

} // namespace

// ---- Records -----------------------------------------------------------------------------

int arpoly(ddb_handle h, const lay_poly_point *p, int n)
{
    if (f_storeint(h, AR_POLY) != 0 || f_storeint(h, n) != 0)
        return -1;
    for (int i = 0; i < n; i++)
        if (f_storeint(h, p[i].kind) != 0 || f_storedbl(h, p[i].x) != 0 ||
            f_storedbl(h, p[i].y) != 0)
            return -1;
    return 0;
}

int arname(ddb_handle h, const char *text)
{
    // A longer name is cut to LAY_MAXNAME characters, and the buffer has room for the closing
    // zero.
    char buf[LAY_MAXNAME + 1];
    snprintf(buf, sizeof buf, "%s", text);
    if (f_storeint(h, AR_NAME) != 0 || f_storestr(h, buf, LAY_MAXNAME) != 0)
        return -1;
    return 0;
}

int arpowlay(ddb_handle h)
{
    if (f_storeint(h, AR_SIGLAY) != 0 || f_storeint(h, cp.toplayer) != 0)
        return -1;
    // Uses the same test as powindex, so a net's position in this list equals the index arpowlay's
    // reader finds in split area records. What is stored is the net's treenum, not its place in
    // ctreel. There is at most one entry per power layer, so the array cannot overflow.
    int nets[LAY_NPOWLAY], n = 0;
    for (int l = 0; l < LAY_NPOWLAY; l++)
        if (powindex(l) >= 0)
            nets[n++] = ctreel[cp.powlaynet[l]]->treenum;
    if (f_storeint(h, AR_POWLAY) != 0 || f_storeint(h, n) != 0)
        return -1;
    for (int i = 0; i < n; i++)
        if (f_storeint(h, nets[i]) != 0)
            return -1;
    return 0;
}

int arborder(ddb_handle h)
{
    // The outline has to be the first figure node; an outline further down the list is not looked
    // for. arplc relies on the same position when it leaves the outline out.
    lay_figure_node *f = figlist;
    if (!f || f->poolidx < 0 || pooll[f->poolidx]->type != LAY_PT_POLY)
        return -2;
    const lay_poly_rec *p = static_cast<lay_poly_rec *>(pooll[f->poolidx]->data);
    if (p->ptype != LAY_POLY_OUTLINE)
        return -2;
    if (arpoly(h, p->points, p->npoints) != 0 || f_storeint(h, AR_BORDER) != 0)
        return -1;
    return 0;
}

int arsnglstk(ddb_handle h, int stack, const char *name, int pool, int drill, int mview)
{
    // stack is the number written into the records and pool the macro that is scanned. They differ
    // for a mirrored variant, which has its own number but takes its pads from the same macro.
    if (arname(h, name) != 0 || f_storeint(h, AR_PADSTK) != 0 || f_storeint(h, stack) != 0 ||
        f_storestr(h, name, LAY_MAXNAME) != 0 || f_storedbl(h, 0.0) != 0 ||
        f_storedbl(h, 0.0) != 0 || f_storedbl(h, drill ? AR_DRILLMARK : -1.0) != 0)
        return -1;
    arfhandle = h;
    arpadstknum = stack;
    armviewflag = mview;
    arerrstat = 0;
    lay_scancbs cbs{};
    cbs.poly = arpaddef;
    // planclass is switched to the pad stack class for the scan and put back before the result is
    // tested, so a failed scan does not leave the editor with the wrong class.
    int cls = planclass;
    planclass = DDB_CL_PADSTACK;
    int r = li_scanpoolc(pool, 0.0, 0.0, 0.0, 0, 0, &cbs);
    planclass = cls;
    if (r != 0)
        return arerrstat ? arerrstat : -2;
    return 0;
}

int arpadstk(ddb_handle h)
{
    for (int i = 0; i < pooln; i++) {
        lay_macro_header *m = macof(i);
        if (!m || m->ddbclass != DDB_CL_PADSTACK)
            continue;
        // The mirrored variant puts an asterisk in front of the name, so 39 characters become 40,
        // the longest string the job format allows.
        if (strlen(m->name) > 39)
            return -2;
        // The drill value stands in the pad stack record ahead of the pads, so a separate scan has
        // to find out about the hole before arsnglstk starts writing.
        ardrillflag = 0;
        lay_scancbs cbs{};
        cbs.drill = ardrillchk;
        if (li_scanpoolc(i, 0.0, 0.0, 0.0, 0, 0, &cbs) != 0)
            return -2;
        int drill = ardrillflag;
        int r = arsnglstk(h, i, m->name, i, drill, 0);
        if (r != 0)
            return r;
        // The same macro is scanned again in the mirrored view. A pad stack VIA in slot 5 whose
        // next index is 12 is written as stack 5 named VIA and stack 12 named *VIA.
        if (pooll[i]->next >= 0) {
            char mname[LAY_MAXNAME + 1];
            snprintf(mname, sizeof mname, "*%.39s", m->name);
            r = arsnglstk(h, pooll[i]->next, mname, i, drill, 1);
            if (r != 0)
                return r;
        }
    }
    // The via definitions are numbered from 0 without gaps as far as this loop goes: the first
    // negative index ends it.
    for (int i = 0;; i++) {
        int mac = getviamacidx(i);
        if (mac < 0)
            break;
        if (f_storeint(h, AR_VIASTK) != 0 || f_storeint(h, mac) != 0)
            return -1;
    }
    return 0;
}

int arplc(ddb_handle h)
{
    arfhandle = h;
    lay_scancbs cbs{};
    cbs.mac = arpinmac;
    cbs.poly = ararea;
    cbs.text = artext;
    for (lay_figure_node *f = figlist; f; f = f->next) {
        if (f->poolidx < 0)
            continue;
        int t = pooll[f->poolidx]->type;
        // Top-level traces and vias are the layout's trace element, which
        // the batch router reads itself; the outline is written already.
        if (t == LAY_PT_PATH || t == LAY_PT_UNREF || t == LAY_PT_INTREF)
            continue;
        if (f == figlist && t == LAY_PT_POLY &&
            static_cast<lay_poly_rec *>(pooll[f->poolidx]->data)->ptype == LAY_POLY_OUTLINE)
            continue;
        int r = scannode(f, &cbs);
        if (r != 0)
            return r;
    }
    return 0;
}

int arcon(ddb_handle h)
{
    // Each net is written as its name and then its connection record. The last field, treenum plus
    // one, follows the numbering of the pin records, where 0 is left for no net.
    for (int i = 0; i < ctreen; i++) {
        const lay_con_tree *t = ctreel[i];
        if (arname(h, t->name) != 0 || f_storeint(h, AR_CON) != 0 ||
            f_storeint(h, t->treenum) != 0 || f_storeint(h, t->priority) != 0 ||
            f_storedbl(h, t->mindist) != 0 || f_storeint(h, t->treenum + 1) != 0)
            return -1;
    }
    return 0;
}

int arptrace(ddb_handle h)
{
    arfhandle = h;
    lay_scancbs cbs{};
    cbs.mac = arpviamac;
    cbs.path = arppath;
    for (lay_figure_node *f = figlist; f; f = f->next) {
        // Only part references are scanned, so the traces and vias that reach the callbacks lie
        // inside parts; those at the top level stay out of the job.
        if (!partref(f))
            continue;
        int r = scannode(f, &cbs);
        if (r != 0)
            return r == -1 ? -1 : -2;
    }
    return 0;
}

// ---- The job -------------------------------------------------------------------------------

int writerouterjob(const char *file, const char *name)
{
    ddb_handle h = f_open(file, 1);
    if (h < 0) {
        vi_fileerr();
        return -1;
    }
    // An older job goes first, so that a refused or failed one leaves none.
    if (f_delete(h, DDB_CL_ROUTJOB, name) != 0 && d_errstat != DDB_ENOTFOUND) {
        d_keeperr([&] { f_close(h); });
        vi_fileerr();
        return -1;
    }
    // arplc sets these marks during its scan, so they must start at zero for the completeness
    // check below to mean anything.
    for (int i = 0; i < cpartn; i++)
        cpartl[i]->work = 0;
    // Each step runs only while r is 0, so the first failure stops the writing. A -2 also sets the
    // message to show; a -1 leaves refusal null, and the file error is shown instead.
    const char *refusal = nullptr;
    int r = f_storestart(h, DDB_CL_ROUTJOB, name, 1) != 0 ? -1 : arpowlay(h);
    if (r == 0 && (r = arborder(h)) == -2)
        refusal = "MSGNOBORDER";
    if (r == 0 && (r = arpadstk(h)) == -2)
        refusal = "MSGBADARPSTK";
    if (r == 0 && (r = arplc(h)) == -2)
        refusal = "MSGBADARPLC";
    if (r == 0) {
        // Must come after arplc, which marks the placed parts. An unmarked one is missing from the
        // layout or uses another macro than the connection list names.
        for (int i = 0; i < cpartn; i++)
            if (!cpartl[i]->work) {
                refusal = "MSGINCOMPPLC";
                r = -2;
                break;
            }
    }
    if (r == 0)
        r = arcon(h);
    if (r == 0 && (r = arptrace(h)) == -2)
        refusal = "MSGBADARPLC";
    if (r == 0 && (f_storeint(h, AR_END) != 0 || f_end(h) != 0))
        r = -1;
    for (int i = 0; i < cpartn; i++)
        cpartl[i]->work = 0;
    if (r != 0) {
        // Closing discards the element under way: no job is left.
        d_keeperr([&] { f_close(h); });
        if (refusal)
            hg_prtdialog(vogmsg(refusal));
        else
            vi_fileerr();
        return r < 0 && !refusal ? -1 : -2;
    }
    if (f_close(h) != 0) {
        // The job may be complete but the file is not to be trusted.
        int st = d_errstat;
        // Tries to remove the job through a fresh handle. The results of these calls are dropped,
        // and the saved status is put back so that the message tells of the failed close.
        ddb_handle h2 = f_open(file, 1);
        if (h2 >= 0) {
            f_delete(h2, DDB_CL_ROUTJOB, name);
            f_close(h2);
        }
        d_errstat = st;
        vi_fileerr();
        return -1;
    }
    return 0;
}

// ---- Hand-overs ------------------------------------------------------------------------------

namespace {

// Saves unsaved work before a switch: 0, or -1 when the save failed (its
// file error shown), and the editor then stays.
int savefirst()
{
    // A negative planclass means that no element is loaded, so there is nothing to save.
    if (planclass >= 0 && unsavedplan && esave(0) != 0)
        return -1;
    return 0;
}

// A program started with the loaded layout (design file and name) or,
// without a layout, with its run marker and the program directory only.
int handover(const char *prog, const char *marker)
{
    if (savefirst() != 0)
        return -1;
    // Only a layout is passed on by file and name; with another element class loaded, the program
    // starts as it does with none. The argument list must end with a null pointer.
    if (planclass == DDB_CL_LAYOUT) {
        const char *const args[] = {prog, marker, "%pdir%", pfname, planname, nullptr};
        return chainmod(prog, args);
    }
    const char *const args[] = {prog, marker, "%pdir%", nullptr};
    return chainmod(prog, args);
}

} // namespace

int eshell()
{
    if (savefirst() != 0)
        return -1;
    return chainshell();
}

int eautoplace()
{
    return handover("sitefix", "*runap*");
}

int eautorouter()
{
    // In this mode the other router is started directly with the layout, without a router job and
    // without the checks below.
    if (advroutmode)
        return handover("kolbrin", "*runvx*");
    if (planclass != DDB_CL_LAYOUT)
        return illcall();
    // The refusals come before the save, so that a call that cannot go ahead leaves the design
    // file as it was.
    if (ctreen <= 0 || cpartn <= 0) {
        hg_prtdialog(vogmsg("MSGNOCONLIST"));
        return -1;
    }
    if (getviamacidx(0) < 0)
        return missstdvia();
    // The batch router reads the layout's own traces from the design file, so unsaved work must be
    // there before the job is written and the program started.
    if (savefirst() != 0)
        return -1;
    l_savestate();
    if (writerouterjob(pfname, planname) != 0)
        return -1;
    const char *const args[] = {"pathwiz", "*runar*", "%pdir%", pfname, planname, nullptr};
    return chainmod("pathwiz", args);
}

} // namespace vog
