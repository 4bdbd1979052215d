// The placement kernel's host callbacks and the placing of a netlist part
// into the layout.
#include "routerprog/plcbind/plcbind.h"

#include <stdio.h>

#include "base/ddbclass.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrec.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogplace.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogundo.h"
#include "routerprog/aplc.h"

namespace {

int cb_curstat(void *, int kind, int total, int current, int passes, int pass)
{
    char t[120];
    snprintf(t, sizeof t, vogmsg(kind == 0 ? "MSGAPSTPART" : "MSGAPSTPIN"), pass, passes,
             current, total);
    hg_prtdialog(t);
    return 0;
}

int cb_drawbox(void *, double x1, double y1, double x2, double y2, int mask, int mode)
{
    int col;
    switch (mask & 3) {
    case 1:
        col = laycolor(0);
        break;
    case 2:
        col = laycolor(cp.toplayer);
        break;
    case 3:
        col = laycolor(LAY_LAYALL);
        break;
    default:
        return 0;
    }
    hg_wsrect(x1, y1, x2, y2, col, mode);
    return 0;
}

int cb_stopplace(void *)
{
    if (!c_kbhit())
        return 0;
    c_getch();
    return vi_confirm() ? 1 : 0;
}

int cb_stclear(void *, int store)
{
    apsaveflag = store;
    return 0;
}

int cb_stterm(void *)
{
    apsaveflag = 0;
    return 0;
}

int cb_stpart(void *, int id, double x, double y, double angle, int mirror, int fixed)
{
    if (!apsaveflag || id < 0 || id >= cpartn || fixed)
        return 0;
    return placepart(id, x, y, angle, mirror) != 0 ? -1 : 0;
}

int cb_stpinswap(void *, int part1, int pin1, int part2, int pin2)
{
    if (!apsaveflag || part1 < 0 || part1 >= cpartn || part2 < 0 || part2 >= cpartn ||
        pin1 < 0 || pin2 < 0)
        return 0;
    if (swappins(part1, pin1, part2, pin2) != 0) {
        vi_sizeerr();
        return -1;
    }
    return 0;
}

const a_hostfns hostfns = {cb_curstat, cb_drawbox, cb_stopplace, cb_stclear,
                           cb_stpart,  cb_stpinswap, cb_stterm};

// The figure node of the placed reference of a name, or null.
lay_figure_node *findnref(const char *name)
{
    lay_figure_node *at;
    if (!l_nrefsearch(name, &at) || !at)
        return nullptr;
    return at;
}

// Copies the name-text placements of reference old (its modifier chain) in
// front of the macro of the new reference ni: 0, or -1 out of memory (ni
// unchanged).
int copynameplc(int old, int ni)
{
    int first = -1, last = -1;
    for (int i = pooll[old]->sub; i >= 0 && i < pooln && pooll[i]->data &&
                                  pooll[i]->type == LAY_PT_NAMEPLC;
         i = pooll[i]->next) {
        const lay_name_place *m = static_cast<lay_name_place *>(pooll[i]->data);
        int c = li_newnplc(m->x, m->y, m->angle, m->size, m->mirror, m->reserved);
        if (c < 0) {
            // The copies made so far own each other in a chain: giving up
            // the first's count lets the purge free them all.
            if (first >= 0) {
                pooll[last]->next = -1;
                l_poolrel(first);
            }
            return -1;
        }
        if (first < 0)
            first = c;
        else
            pooll[last]->next = c;
        last = c;
    }
    if (first < 0)
        return 0;
    // The new reference's count of its macro passes to the last modifier.
    pooll[last]->next = pooll[ni]->sub;
    pooll[ni]->sub = first;
    return 0;
}

} // namespace

void plcregister()
{
    a_sethost(&hostfns, nullptr);
}

int placepart(int index, double x, double y, double angle, int mirror)
{
    if (index < 0 || index >= cpartn) {
        vi_badvalue();
        return -1;
    }
    lay_con_part *part = cpartl[index];
    lay_figure_node *old = findnref(part->name);
    int mac = part->macro;
    if (mac < 0 || mac >= pooln || !pooll[mac]->data || pooll[mac]->type != LAY_PT_MACRO) {
        vi_badvalue();
        return -1;
    }
    const lay_named_ref *oref =
        old ? static_cast<const lay_named_ref *>(pooll[old->poolidx]->data) : nullptr;
    if (oref && l_getrefmac(old->poolidx) == mac && oref->x == (float)x &&
        oref->y == (float)y && oref->angle == (float)angle &&
        oref->mirror == (unsigned char)(mirror != 0))
        return 0;

    // The cell and the pin binding before anything of the layout changes.
    int fromlib = 0;
    const lay_macro_header *h = static_cast<lay_macro_header *>(pooll[mac]->data);
    if ((h->loadstate & 3) != LAY_MAC_READ) {
        char name[LAY_MAXNAME + 1];
        snprintf(name, sizeof name, "%s", h->name);
        int m = placemacro(DDB_CL_PART, name, &fromlib, libfname);
        if (m < 0)
            return -1;
        if (m != mac) {
            l_poolrel(mac);
            part->macro = m;
            l_poolref(m);
            mac = m;
        }
    }
    // A cell from the library goes into the design file before the layout
    // changes: loaded here, or by the feed of this run when no part of its
    // package was placed yet.
    if ((fromlib || plctakelib(mac)) && libfname[0] && pfname[0]) {
        char name[LAY_MAXNAME + 1];
        snprintf(name, sizeof name, "%s", static_cast<lay_macro_header *>(pooll[mac]->data)->name);
        if (copypart(DDB_CL_PART, name, libfname) != 0)
            return -1;
    }
    if (l_setconpinpool(index) != 0) {
        diffparts();
        return -1;
    }

    int ni = li_newnref(mac, part->name, (float)x, (float)y, (float)angle,
                        oref ? oref->layer : 0, mirror != 0);
    if (ni < 0) {
        vi_sizeerr();
        return -1;
    }
    if (old && copynameplc(old->poolidx, ni) != 0) {
        pooll[ni]->refs = 0;
        vi_sizeerr();
        return -1;
    }
    lay_figure_node *n = l_creafiglist(l_flinsptr(ni), ni);
    if (!n) {
        pooll[ni]->refs = 0;
        vi_sizeerr();
        return -1;
    }
    if (old && transfattr(n, old) != 0) {
        l_invrelfelem(n);
        return -1;
    }
    if (old) {
        remfigscr(old);
        l_delfiglist(old);
    }
    dispflist(n, 2);
    return 0;
}
