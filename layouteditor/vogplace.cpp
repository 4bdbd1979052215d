// Placement of references: library elements into the pool and the design
// file, the interactive placement of parts, pins, vias and pads, and the
// hand-over of flags and rules to a replacing node.
#include "layouteditor/vogplace.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "base/memalloc.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/layelem.h"
#include "layout/laynet.h"
#include "layout/layrec.h"
#include "layout/laysize.h"
#include "layout/rules/rulesys.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogplcin.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogundo.h"
#include "layouteditor/vogwait.h"

// ---- Library elements ----------------------------------------------------------------

int placemacro(int eclass, const char *name, int *fromlib, const char *libfile)
{
    const char *file;
    // An empty pfname means no design file is open to search, so the element counts as absent
    // there and the library is next. A negative result is an error and must not be taken for
    // "found" by the test of there below.
    int there = pfname[0] ? l_existselem(pfname, eclass, name) : 0;
    if (there < 0) {
        vi_fileerr();
        return -1;
    }
    if (there) {
        file = pfname;
        *fromlib = 0;
    } else if (libfile && libfile[0]) {
        file = libfile;
        *fromlib = 1;
    } else {
        return noliberr();
    }
    int mac = l_loadmacro(file, eclass, name, -1);
    // Tested before the general failure branch so that an incompatible element gets its own report
    // instead of the file error one.
    if (mac == LAY_MACMISSING)
        return incompmacs();
    if (mac < 0) {
        if (d_errstat == DDB_ENOTFOUND)
            return nopartfound();
        vi_fileerr();
        return -1;
    }
    return mac;
}

// The design file is opened for writing before the library is opened for reading, so a failure of
// the second open has to close the first again.
int copypart(int eclass, const char *name, const char *libfile)
{
    ddb_handle hd = f_open(pfname, 1);
    if (hd < 0) {
        vi_fileerr();
        return -1;
    }
    ddb_handle hs = f_open(libfile, 0);
    if (hs < 0) {
        // f_close can overwrite d_errstat, so the code of the failed open is kept across it for
        // vi_fileerr to report.
        int e = d_errstat;
        f_close(hd);
        d_errstat = e;
        vi_fileerr();
        return -1;
    }
    int r = f_refcopy(hd, hs, eclass, name, 0);
    int e = d_errstat;
    int c1 = f_close(hs), c2 = f_close(hd);
    // A failed close counts as a failed copy even when f_refcopy succeeded. If the copy itself
    // failed, its saved code is put back, so it wins over whatever the closes left in d_errstat.
    if (r != 0 || c1 != 0 || c2 != 0) {
        if (r != 0)
            d_errstat = e;
        vi_fileerr();
        return -1;
    }
    return 0;
}

int transfattr(lay_figure_node *nn, const lay_figure_node *old)
{
    nn->flags = old->flags;
    // A negative ruleobj means no registration. The index is cleared right after the removal, so a
    // failing copy below leaves the node without rules instead of with the index of a removed
    // object.
    if (nn->ruleobj >= 0) {
        if (rl_unregobject(-1, nn->ruleobj) < 0)
            goto fail;
        nn->ruleobj = -1;
    }
    if (old->ruleobj >= 0) {
        int objid = -1;
        if (rl_copyobjreg(RL_OBJFIGURE, -1, -1, old->ruleobj, &objid) < 0)
            goto fail;
        nn->ruleobj = objid;
    }
    return 0;
fail:
    ruleerr();
    return rl_errstat == 1 ? -2 : -1;
}

// ---- Interactive placement -------------------------------------------------------------

namespace {

// The placement in progress: the new slot and the macro held.
struct placing {
    int slot = -1;
    // Stays at the macro the placement began with, even when setmac moves the slot to another one.
    // finish compares the two to find out whether the package changed.
    int held = -1;              // macro whose count is held during the input
    int named = 0;
    const char *name = nullptr;
    double angle = 0;
    int mirror = 0, layer = 0, quad = 0;
    int part = -1;              // netlist part of a chosen alternative

    // Read from the slot each time, so it follows setmac, unlike held.
    int mac() const { return pooll[slot]->sub; }
    // Writes angle, mirror and layer into the slot's record. The menu branches change only the
    // fields of this struct, so this has to run before the slot is shown, dragged or put into the
    // figure list.
    void settake()
    {
        lay_pool_entry *e = pooll[slot];
        if (named) {
            auto *r = static_cast<lay_named_ref *>(e->data);
            r->angle = static_cast<float>(angle);
            r->mirror = static_cast<unsigned char>(mirror);
            r->layer = layer;
        } else {
            auto *r = static_cast<lay_unnamed_ref *>(e->data);
            r->angle = static_cast<float>(angle);
            r->mirror = static_cast<unsigned char>(mirror);
            r->layer = layer;
        }
    }
    void setpos(double x, double y)
    {
        lay_pool_entry *e = pooll[slot];
        if (named) {
            auto *r = static_cast<lay_named_ref *>(e->data);
            r->x = static_cast<float>(x);
            r->y = static_cast<float>(y);
        } else {
            auto *r = static_cast<lay_unnamed_ref *>(e->data);
            r->x = static_cast<float>(x);
            r->y = static_cast<float>(y);
        }
    }
    void getpos(double *x, double *y) const
    {
        lay_pool_entry *e = pooll[slot];
        if (named) {
            auto *r = static_cast<lay_named_ref *>(e->data);
            *x = r->x, *y = r->y;
        } else {
            auto *r = static_cast<lay_unnamed_ref *>(e->data);
            *x = r->x, *y = r->y;
        }
    }
    int fits(double x, double y) const
    {
        // The layer goes into the check only for named references, where it is a shift; an unnamed
        // reference passes 0. The angle and mirror come from this struct, not from the record.
        return l_chkmacbound(x, y, angle, mirror, named ? layer : 0, mac());
    }
    // Rotation steps and the typed angle.
    void turn(int step)
    {
        // Adding 4 keeps the operand of % from going negative for a step of -1: quad 0 turned back
        // gives (0 - 1 + 4) % 4 = 3, which is 270 degrees. The angle is then recomputed from quad,
        // so a typed angle in between is lost at the next turn.
        quad = (quad + step + 4) % 4;
        angle = quad * M_PI / 2;
        prtangnum(quad);
    }
    void askangle()
    {
        double a;
        if (getangle(&a, vogmsg("MSGROTANG")) == 0) {
            angle = a;
            // quad follows the typed angle, so that a later turn steps on from there. When
            // getangle returns nonzero both stay as they were.
            quad = getnangnum(a);
        }
    }
    // The reference refers to another macro from now on.
    void setmac(int m)
    {
        int old = pooll[slot]->sub;
        if (m == old)
            return;
        // The new macro is counted before the old one is released. The old one still has the count
        // of held if it is the macro the placement began with.
        l_poolref(m);
        pooll[slot]->sub = m;
        l_poolrel(old);
    }
};

// Makes the reference at (0, 0) and takes the extra count of the macro. When the reference can't
// be made, nothing is held yet, so the caller just returns without cancel.
int start(placing *p, int mac, int named, const char *name, double angle, int mirror, int layer)
{
    p->named = named;
    p->name = name;
    p->angle = angle;
    p->mirror = mirror ? 1 : 0;
    p->layer = layer;
    p->quad = getnangnum(angle);
    p->slot = named ? li_newnref(mac, name, 0, 0, static_cast<float>(angle), layer, p->mirror)
                    : li_newuref(mac, 0, 0, static_cast<float>(angle), layer, p->mirror, -1);
    if (p->slot < 0) {
        vi_sizeerr();
        return -1;
    }
    l_poolref(mac);
    p->held = mac;
    return 0;
}

// Ends the highlighting under the condition by which placeref began it, then gives up the slot and
// the held macro. The caller returns the null result directly.
lay_figure_node *cancel(placing *p)
{
    if (p->named && planclass == DDB_CL_LAYOUT)
        dehlpartnet(p->name);
    l_poolrel(p->slot);
    l_poolrel(p->held);
    abortfunc();
    return nullptr;
}

// The accepted point: the node for the slot, and the package change of a
// netlist part whose alternative was chosen.
lay_figure_node *finish(placing *p, double x, double y)
{
    if (p->named && planclass == DDB_CL_LAYOUT)
        dehlpartnet(p->name);
    // The last menu choices and the accepted point go into the record before the figure node is
    // made from it.
    p->settake();
    p->setpos(x, y);
    lay_figure_node *n = l_creafiglist(l_flinsptr(p->slot), p->slot);
    if (!n) {
        vi_sizeerr();
        l_poolrel(p->slot);
        l_poolrel(p->held);
        return nullptr;
    }
    // A record is made only if the macro really differs in the end: choosing B for A and then A
    // again leaves part set but mac() equal to held, so nothing is recorded. This must come before
    // the release of held, because chgcpmacro takes its own count of the old macro. If it fails,
    // the report is given and the placed node is still returned.
    if (p->part >= 0 && p->mac() != p->held && chgcpmacro(p->part, p->held, p->mac()) != 0)
        vi_sizeerr();
    l_poolrel(p->held);
    return n;
}

} // namespace

// Each round gives one point from grplcin or, when that returns nonzero, one menu choice. Choices
// that alter the reference go back to the input; code 0 and a successful jump go on to the bounds
// check.
lay_figure_node *placeref(int mac, int named, const char *name, double angle, int mirror,
                          int layer)
{
    placing p;
    if (start(&p, mac, named, name, angle, mirror, layer) != 0)
        return nullptr;
    if (named && planclass == DDB_CL_LAYOUT)
        highlpartnet(name);
    for (;;) {
        p.settake();
        int r = grplcin(p.slot);
        // Taken before the menu, so that code 0 accepts the point at which grplcin ended. Only the
        // absolute jump reads the coordinates again.
        double x = hg_mswsx, y = hg_mswsy;
        if (r != 0) {
            int code = stdmenumouse(VF_MPLACE, 0, 1);
            switch (code) {
            case 0:
                break;
            case 2:
                if (jumpabs() != 0)
                    continue;
                x = hg_mswsx, y = hg_mswsy;
                break;
            case 3:
                p.turn(1);
                continue;
            case 4:
                p.turn(-1);
                continue;
            case 5:
                p.askangle();
                continue;
            case 6:
            case 7:
                p.mirror = code == 7;
                continue;
            case 8: {
                int part = -1;
                int m = selaltphpart(p.mac(), named, name, &part);
                // selaltphpart returns the macro it was given when nothing was chosen, so part is
                // noted only for a real change.
                if (m >= 0 && m != p.mac()) {
                    p.setmac(m);
                    p.part = part;
                }
                continue;
            }
            case 9:
            case VF_CANCEL:
                return cancel(&p);
            default:
                continue;
            }
        }
        p.settake();
        // A point that does not fit starts another round of input, with the angle, mirror and
        // macro kept.
        if (p.fits(x, y))
            return finish(&p, x, y);
    }
}

// Here the menu leads instead of the mouse: the position is held in x and y, the choices move or
// alter the pad, and only code 0 places it.
lay_figure_node *placepad(int mac, int named, const char *name, double angle, int mirror,
                          int layer)
{
    placing p;
    if (start(&p, mac, named, name, angle, mirror, layer) != 0)
        return nullptr;
    double x = cp.wsox, y = cp.wsoy;
    p.setpos(x, y);
    for (;;) {
        p.settake();
        p.setpos(x, y);
        // Both disppool calls around the menu see the same record, since choices change only x, y
        // and the fields of p, which reach the slot at the top of the next round. Keep it so when
        // adding a menu item.
        disppool(p.slot, 3, 0, 0);
        int code = stdmenumouse(VF_MPADPLACE, 0, 1);
        disppool(p.slot, 3, 0, 0);
        switch (code) {
        case 0:
            if (p.fits(x, y))
                return finish(&p, x, y);
            outbounderr();
            break;
        case 1:
            x = cp.wsox, y = cp.wsoy;
            break;
        case 2:
            if (jumpabs() == 0)
                x = hg_mswsx, y = hg_mswsy;
            break;
        case 3:
            // The point given by mouse only moves the pad; it still has to be accepted with code
            // 0. On a nonzero result the former position stays.
            if (grplcin(p.slot) == 0)
                x = hg_mswsx, y = hg_mswsy;
            break;
        case 4: {
            int l;
            if (askdslayer(0, &l) == 0)
                p.layer = l;
            break;
        }
        case 5:
            p.turn(1);
            break;
        case 6:
            p.turn(-1);
            break;
        case 7:
            p.askangle();
            break;
        case 8:
        case 9:
            p.mirror = code == 9;
            break;
        case 10:
        case VF_CANCEL:
            return cancel(&p);
        default:
            break;
        }
    }
}

// ---- Netlist parts --------------------------------------------------------------------

int getunplcref(char *name)
{
    for (int i = 0; i < cpartn; i++) {
        lay_figure_node *after;
        // Any result but 1 counts as not placed. name is written only when such a part is found.
        if (l_nrefsearch(cpartl[i]->name, &after) != 1) {
            snprintf(name, LAY_MAXNAME + 1, "%s", cpartl[i]->name);
            return 0;
        }
    }
    return -1;
}

int selaltphpart(int mac, int named, const char *name, int *part)
{
    // Outside a layout, or for an unnamed reference, p is -1 and ends in the same message as a
    // part without alternatives.
    int p = planclass == DDB_CL_LAYOUT && named ? l_findconpart(name) : -1;
    if (p < 0 || cpartl[p]->altn <= 0) {
        hg_prtdialog(vogmsg("MSGNOALTPHN"));
        return mac;
    }
    int idx;
    if (askaltphname(&idx, p) != 0)
        return mac;
    char alt[LAY_MAXNAME + 1];
    // Two steps of indexing: idx counts within the part's own alts, whose entry is the index into
    // the common name list caltphl.
    snprintf(alt, sizeof alt, "%s", caltphl[cpartl[p]->alts[idx]]);
    char msg[200];
    snprintf(msg, sizeof msg, vogmsg("MSGPLANPART"), name, alt);
    hg_prtdialog(msg);
    int fromlib = 0;
    int m = placemacro(DDB_CL_PART, alt, &fromlib, libfname);
    // Up to here the part is untouched, so a failed load leaves the netlist as it was and hands
    // back mac.
    if (m < 0)
        return mac;
    lay_con_part *cpp = cpartl[p];
    // The part owns one count of its macro: the former one is given back, if there is a loaded
    // one, and the new one counted below. This count is separate from those of the placement.
    if (cpp->macro >= 0 && cpp->macro < pooln && pooll[cpp->macro]->data)
        l_poolrel(cpp->macro);
    cpp->macro = m;
    l_poolref(m);
    if (l_setconpinpool(p) != 0)
        diffparts();
    if (fromlib)
        copypart(DDB_CL_PART, alt, libfname);
    *part = p;
    return m;
}

int getrefnamedata(int ref, double *angle, int *mirror, double *size)
{
    *angle = 0;
    *mirror = 0;
    *size = 1;
    if (ref < 0 || ref >= pooln || !pooll[ref]->data ||
        (pooll[ref]->type != LAY_PT_NREF && pooll[ref]->type != LAY_PT_UNREF))
        return -1;
    int i = pooll[ref]->sub;
    // The first match along the chain decides, whichever of the two kinds it is. The guard ends
    // the walk after 100000 entries should the chain loop. Without a match the defaults stand and
    // the result is still 0.
    for (int guard = 0; i >= 0 && i < pooln && guard < 100000; guard++) {
        lay_pool_entry *e = pooll[i];
        if (!e->data)
            break;
        if (e->type == LAY_PT_NAMEPLC) {
            auto *m = static_cast<lay_name_place *>(e->data);
            *angle = m->angle, *mirror = m->mirror, *size = m->size;
            return 0;
        }
        if (e->type == LAY_PT_TEXT) {
            auto *t = static_cast<lay_text_rec *>(e->data);
            if (t->mode == 1 && strcmp(t->text, "$") == 0) {
                *angle = t->angle, *mirror = t->mirror, *size = t->size;
                return 0;
            }
        }
        i = e->next;
    }
    return 0;
}

int getpindes(const char *part, const char *pin, int *pi, int *pn)
{
    int p = l_findconpart(part);
    if (p < 0)
        return -1;
    const lay_con_part *c = cpartl[p];
    // Binary search, so the pins must be in strcmp order, where "10" comes before "2". With pins A
    // to E and D wanted, mid is 2 (C, too small), lo becomes 3, and mid 3 hits. A part without
    // pins starts with hi -1 and skips the loop.
    int lo = 0, hi = c->pinn - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int d = strcmp(c->pins[mid]->name, pin);
        if (d == 0) {
            *pi = p;
            *pn = mid;
            return 0;
        }
        if (d < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// ---- Netlist change records ------------------------------------------------------------

// A change record in the figure list: its slot, or -1 out of memory
// (nothing left behind).
static int newchange(int parta, int partb, int itema, int itemb, int kind)
{
    auto *c = static_cast<lay_conchange *>(m_malloc(sizeof(lay_conchange)));
    if (!c)
        return -1;
    *c = lay_conchange{parta, partb, itema, itemb, kind};
    int idx = l_creapool(c, LAY_PT_CONCHG);
    if (idx < 0) {
        // The record belongs to the pool only once l_creapool succeeds; until then it has to be
        // freed here.
        m_free(c);
        return -1;
    }
    return idx;
}

// Puts the finished record into the figure list and releases it when that fails, so callers must
// not use idx after a -1.
static int listchange(int idx)
{
    if (!l_creafiglist(l_flinsptr(idx), idx)) {
        l_poolrel(idx);
        return -1;
    }
    return 0;
}

int chgcpmacro(int part, int oldmac, int newmac)
{
    int idx = newchange(part, -1, oldmac, newmac, LAY_CHG_MACRO);
    if (idx < 0)
        return -1;
    // The record keeps a count of the old macro through sub, so that it outlives the release by
    // the caller, as finish does right afterwards. Without a loaded old macro sub is left alone.
    if (oldmac >= 0 && oldmac < pooln && pooll[oldmac]->data) {
        pooll[idx]->sub = oldmac;
        l_poolref(oldmac);
    }
    return listchange(idx);
}

// The names of a rename are carried by references of their own that the
// record owns (sub: the old name, its next: the new name), so that the
// record stays valid whatever becomes of the placed references.
int chgcpname(int part, int oldref, int newref)
{
    if (part < 0 || part >= cpartn)
        return -1;
    // oldref and newref must be indexes of named references, as the casts rely on it; only part is
    // range checked.
    auto *o = static_cast<lay_named_ref *>(pooll[oldref]->data);
    auto *n = static_cast<lay_named_ref *>(pooll[newref]->data);
    int mac = l_getrefmac(newref);
    if (mac < 0)
        return -1;
    int a = li_newnref(mac, o->name, o->x, o->y, o->angle, o->layer, o->mirror);
    int b = a < 0 ? -1 : li_newnref(mac, n->name, n->x, n->y, n->angle, n->layer, n->mirror);
    // Each step is skipped once an earlier one failed, so a single test covers all three. If b
    // fails after a was made, idx is -1 and only a is released.
    int idx = b < 0 ? -1 : newchange(part, -1, a, b, LAY_CHG_RENAME);
    if (idx < 0) {
        if (a >= 0)
            l_poolrel(a);
        if (b >= 0)
            l_poolrel(b);
        return -1;
    }
    pooll[idx]->sub = a;
    pooll[a]->next = b;
    return listchange(idx);
}

// Nothing is exchanged here, only recorded. The record takes both parts first and then both pins,
// unlike the order of the parameters.
int swappins(int part1, int pin1, int part2, int pin2)
{
    int idx = newchange(part1, part2, pin1, pin2, LAY_CHG_SWAP);
    return idx < 0 ? -1 : listchange(idx);
}
