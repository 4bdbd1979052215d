// The feed of the placement kernel from the loaded layout.
#include "routerprog/plcbind/plcbind.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "base/ddbclass.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layouteditor/vogplace.h"
#include "layouteditor/vogstate.h"
#include "routerprog/aplc.h"

int apsaveflag;
namespace {
std::vector<int> libcells;   // pool indexes of cells the feed took from the library
}
int appartid;
void (*plcfeedhook)();

namespace {

// A failure that has shown its dialog: the kernel status that makes plcerr
// silent.
int reported()
{
    a_errstat = A_ECALLBACK;
    return -1;
}

// The kernel status of a failure of the layout model itself (memory).
int memfail()
{
    a_errstat = A_ENOMEM;
    return -1;
}

lay_macro_header *macof(int idx)
{
    if (idx < 0 || idx >= pooln || !pooll[idx]->data || pooll[idx]->type != LAY_PT_MACRO)
        return nullptr;
    return static_cast<lay_macro_header *>(pooll[idx]->data);
}

int polytokern(const lay_poly_point *p, int n)
{
    if (a_clrpoly() != 0)
        return -1;
    for (int i = 0; i < n; i++)
        if (a_polypoint(p[i].x, p[i].y, p[i].kind) != 0)
            return -1;
    return 0;
}

int collectlay(void *ctx, int layer)
{
    *static_cast<int *>(ctx) |= aplayfield(layer);
    return 0;
}

// The layer mask over a cell's content (7 when it has none): 0, or -1 when
// the scan failed.
int cellmask(int mac, int *mask)
{
    *mask = 0;
    lay_scancbs cbs{};
    cbs.ctx = mask;
    cbs.layfilter = collectlay;
    if (li_scanpoolc(mac, 0, 0, 0, 0, 0, &cbs) != 0)
        return -1;
    if (*mask == 0)
        *mask = 7;
    return 0;
}

// Part areas of a cell: keep-out polygons on documentary layers of its
// content, in cell coordinates from its origin.
int cellareas(int id, int mac)
{
    const lay_macro_header *h = macof(mac);
    for (int k = pooll[mac]->next; k >= 0 && k < pooln && pooll[k]->data; k = pooll[k]->next) {
        if (pooll[k]->type != LAY_PT_POLY)
            continue;
        const lay_poly_rec *p = static_cast<lay_poly_rec *>(pooll[k]->data);
        if (p->ptype != 2 || p->layer < LAY_DOCLAY0)
            continue;
        static const int masks[3] = {1, 2, 7};
        int side = p->layer & 15;
        if (side > 2)
            continue;
        if (a_clrpoly() != 0)
            return -1;
        for (int i = 0; i < p->npoints; i++)
            if (a_polypoint(p->points[i].x - h->ox, p->points[i].y - h->oy, p->points[i].kind) != 0)
                return -1;
        if (a_plcpartarea(id, masks[side]) != 0)
            return -1;
    }
    return 0;
}

// The part and its pins: placed (x, y, angle, mirror from the reference) or
// not. The pins are the netlist part's pins bound to pin references of the
// cell.
int feedpart(int id, int mac, int part, double x, double y, double angle, int mirror,
             int placed, int fixed)
{
    const lay_macro_header *h = macof(mac);
    int mask;
    if (cellmask(mac, &mask) != 0)
        return memfail();
    const lay_con_part *cpp = part >= 0 ? cpartl[part] : nullptr;
    appartid = id;
    if (a_plcpart(id, mac, x, y, angle, mirror, mask, (unsigned char)placed, fixed,
                  cpp ? cpp->pkgval : -1, h->ox - h->lx, h->oy - h->ly, h->ux - h->lx,
                  h->uy - h->ly) != 0)
        return -1;
    if (cpp && cpp->macro == mac) {
        for (int i = 0; i < cpp->pinn; i++) {
            const lay_con_pin *pin = cpp->pins[i];
            double dx = 0, dy = 0;
            if (pin->pinref >= 0 && pin->pinref < pooln && pooll[pin->pinref]->data &&
                pooll[pin->pinref]->type == LAY_PT_NREF) {
                const lay_named_ref *r = static_cast<lay_named_ref *>(pooll[pin->pinref]->data);
                dx = r->x - h->ox;
                dy = r->y - h->oy;
            } else if (placed) {
                continue;
            }
            if (a_plcpin(i, id, dx, dy, pin->netnum < 0 ? -1 : pin->netnum, pin->swap[0],
                         pin->swap[1], pin->swap[2], pin->swap[3], pin->swap[4]) != 0)
                return -1;
        }
    }
    return cellareas(id, mac);
}

// A keep-out area outside the parts: polygon or the box of a copper text.
int keepout(lay_figure_node *f)
{
    lay_pool_entry *e = pooll[f->poolidx];
    if (e->type == LAY_PT_POLY) {
        const lay_poly_rec *p = static_cast<lay_poly_rec *>(e->data);
        if (p->ptype != 2)
            return 0;
        int mask = aplayfield(p->layer);
        if (mask == 0)
            return 0;
        if (polytokern(p->points, p->npoints) != 0 || a_plcfarea(mask) != 0)
            return -1;
        return 0;
    }
    if (e->type == LAY_PT_TEXT) {
        const lay_text_rec *t = static_cast<lay_text_rec *>(e->data);
        int mask = aplayfield(t->layer);
        if (mask == 0 || !t->text[0])
            return 0;
        double lx, ly, ux, uy;
        if (l_gettextbound(t->x, t->y, t->angle, t->mirror, t->size, t->text, &lx, &ly, &ux,
                           &uy) != 0) {
            a_errstat = -1;
            return -1;
        }
        const lay_poly_point box[4] = {{(float)lx, (float)ly, 0},
                                       {(float)ux, (float)ly, 0},
                                       {(float)ux, (float)uy, 0},
                                       {(float)lx, (float)uy, 0}};
        if (polytokern(box, 4) != 0 || a_plcfarea(mask) != 0)
            return -1;
    }
    return 0;
}

int feedlayout()
{
    lay_figure_node *f = figlist;
    if (f && f->poolidx >= 0 && pooll[f->poolidx]->type == LAY_PT_POLY) {
        const lay_poly_rec *p = static_cast<lay_poly_rec *>(pooll[f->poolidx]->data);
        if (p->ptype == LAY_POLY_OUTLINE &&
            (polytokern(p->points, p->npoints) != 0 || a_border() != 0))
            return -1;
    }

    // The placed parts, then the keep-outs (the kernel takes areas only
    // after its parts).
    for (f = figlist; f; f = f->next) {
        if (f->poolidx < 0 || !l_cvalfelem(f))
            continue;
        lay_pool_entry *e = pooll[f->poolidx];
        if (e->type != LAY_PT_NREF)
            continue;
        int mac = l_getrefmac(f->poolidx);
        const lay_macro_header *h = macof(mac);
        if (!h || h->ddbclass != DDB_CL_PART)
            continue;
        const lay_named_ref *r = static_cast<lay_named_ref *>(e->data);
        int part = l_findconpart(r->name);
        int id = part >= 0 ? part : f->poolidx + cpartn;
        // A part outside the netlist is never written back: it goes in as
        // fixed, so that the kernel neither moves it nor gives its place to
        // another part.
        int fixed = part < 0 || (f->flags & LAY_FL_FIXED) != 0;
        if (feedpart(id, mac, part, r->x, r->y, r->angle, r->mirror, 1, fixed) != 0)
            return -1;
    }

    // The unplaced netlist parts.
    for (int k = 0; k < cpartn; k++) {
        lay_figure_node *at;
        if (l_nrefsearch(cpartl[k]->name, &at))
            continue;
        // A package not read yet, or one the design file lacks (a netlist
        // fresh from the packager, none of whose parts is placed), comes
        // from the project file or else the library.
        int mac = cpartl[k]->macro;
        lay_macro_header *h = macof(mac);
        if (!h) {
            vi_badvalue();
            return reported();
        }
        if ((h->loadstate & 3) != LAY_MAC_READ) {
            int fromlib = 0;
            char name[LAY_MAXNAME + 1];
            strncpy(name, h->name, LAY_MAXNAME);
            name[LAY_MAXNAME] = 0;
            mac = placemacro(DDB_CL_PART, name, &fromlib, libfname);
            if (mac < 0)
                return reported();
            if (fromlib && std::find(libcells.begin(), libcells.end(), mac) == libcells.end())
                libcells.push_back(mac);
            if (mac != cpartl[k]->macro) {
                l_poolrel(cpartl[k]->macro);
                cpartl[k]->macro = mac;
                l_poolref(mac);
            }
        }
        l_setconpinpool(k);
        if (feedpart(k, mac, k, 0, 0, 0, 0, 0, 0) != 0)
            return -1;
    }

    for (f = figlist; f; f = f->next)
        if (f->poolidx >= 0 && l_cvalfelem(f) && keepout(f) != 0)
            return -1;
    return 0;
}

} // namespace

int aplayfield(int layer)
{
    if (layer == 0)
        return A_BOTTOM;
    if (layer == LAY_LAYTOP || layer == cp.toplayer)
        return A_TOP;
    if ((layer > 0 && layer < 100) || layer == LAY_LAYINNER)
        return A_INNER;
    if (layer == LAY_LAYALL)
        return A_BOTTOM | A_TOP | A_INNER;
    return 0;
}

int plctakelib(int mac)
{
    auto it = std::find(libcells.begin(), libcells.end(), mac);
    if (it == libcells.end())
        return 0;
    libcells.erase(it);
    return 1;
}

int applc()
{
    if (plcfeedhook)
        plcfeedhook();
    apsaveflag = 0;
    libcells.clear();
    plcregister();
    if (a_init(1.0 / 960) != 0)
        return -1;
    return feedlayout();
}
