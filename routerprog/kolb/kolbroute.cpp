// Router binding: the routing functions of the autorouter and interaction
// menus, and the pin pick they use.
#include "routerprog/kolb/kolbrin.h"

#include <math.h>
#include <string.h>

#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "router/rkern.h"
#include "routerprog/plcbind/plcbind.h"

namespace kolbrin {

namespace {

int needlayout()
{
    if (planclass != DDB_CL_LAYOUT) {
        illcall();
        return -1;
    }
    return 0;
}

int kerncall(int r)
{
    if (r != 0) {
        ruterr();
        return -1;
    }
    return 0;
}

// Plan position of point (px, py) of a macro with origin (ox, oy) placed
// at (x, y) with angle and mirror.
void place(double px, double py, double ox, double oy, double x, double y, double angle,
           int mirror, double *rx, double *ry)
{
    double dx = px - ox, dy = py - oy;
    if (mirror)
        dy = -dy;
    double c = cos(angle), s = sin(angle);
    *rx = x + dx * c - dy * s;
    *ry = y + dx * s + dy * c;
}

// The picked pin (netlist part and pin index, or -1) of the nearest pin
// reference within the catch distance; 1 found, 0 none.
int findpin(double px, double py, int *part, int *pin)
{
    double catchd = picktolerance();
    double best = catchd;
    int found = 0;
    for (lay_figure_node *f = figlist; f; f = f->next) {
        if (f->poolidx < 0 || pooll[f->poolidx]->type != LAY_PT_NREF)
            continue;
        const lay_named_ref *ref = static_cast<lay_named_ref *>(pooll[f->poolidx]->data);
        int mac = l_getrefmac(f->poolidx);
        if (mac < 0 || !pooll[mac]->data)
            continue;
        const lay_macro_header *h = static_cast<lay_macro_header *>(pooll[mac]->data);
        if (h->ddbclass != DDB_CL_PART)
            continue;
        int ni = l_findconpart(ref->name);
        for (int k = pooll[mac]->next; k >= 0; k = pooll[k]->next) {
            if (pooll[k]->type != LAY_PT_NREF || !pooll[k]->data)
                continue;
            const lay_named_ref *pr = static_cast<lay_named_ref *>(pooll[k]->data);
            double x, y;
            place(pr->x, pr->y, h->ox, h->oy, ref->x, ref->y, ref->angle, ref->mirror, &x, &y);
            double d = hypot(x - px, y - py);
            if (d >= best)
                continue;
            best = d;
            found = 1;
            *part = ni;
            *pin = -1;
            if (ni >= 0)
                for (int p = 0; p < cpartl[ni]->pinn; p++)
                    if (cpartl[ni]->pins[p]->pinref == k)
                        *pin = p;
        }
    }
    return found;
}

} // namespace

int pickpin(int *part, int *pin)
{
    if (grinpick() != 0)
        return -1;
    *part = *pin = -1;
    // The frame's pick of parts and pins: the pin copper (of pins with a
    // net) nearest to the point, the preferred layer first, hidden layers
    // never.
    lay_figure_node *node = nullptr;
    int r = pickfelem(hg_mswsx, hg_mswsy, -1, 0, picktolerance(), &node, nullptr, nullptr,
                      nullptr);
    if (r < 0) {
        vi_sizeerr();
        return -1;
    }
    if (r == 1 && pickminpin[0] && node && node->poolidx >= 0 &&
        pooll[node->poolidx]->type == LAY_PT_NREF) {
        const lay_named_ref *ref = static_cast<lay_named_ref *>(pooll[node->poolidx]->data);
        *part = l_findconpart(ref->name);
        for (int p = 0; *part >= 0 && p < cpartl[*part]->pinn; p++)
            if (strcmp(cpartl[*part]->pins[p]->name, pickminpin) == 0)
                *pin = p;
        return 0;
    }
    // The router takes every pin, also those without a net (whose part may
    // not be in the netlist at all): the nearest pin within the distance.
    if (!findpin(hg_mswsx, hg_mswsy, part, pin)) {
        emptypickerr();
        return -1;
    }
    return 0;
}

int efullrouter()
{
    if (needlayout() != 0)
        return -1;
    kbdialog("MSGARFULL");
    armstopflag = 0;
    if (initrouter(0) != 0)
        return -1;
    return kerncall(r_route());
}

int eoptrouter()
{
    if (needlayout() != 0)
        return -1;
    kbdialog("MSGAROPT");
    armstopflag = 0;
    if (initrouter(0) != 0)
        return -1;
    return kerncall(r_optimize());
}

int eloadexlay()
{
    if (needlayout() != 0)
        return -1;
    if (arloaddone) {
        nochange();
        return -1;
    }
    kbdialog("MSGARLOAD");
    return initrouter(1);
}

// The picked pin's netlist pin: 0, or -1 after its dialog.
static int pickedpin(int *part, int *pin)
{
    if (pickpin(part, pin) != 0)
        return -1;
    if (*part < 0 || *pin < 0) {
        kbdialog("MSGARPINNOTNL");
        return -1;
    }
    return 0;
}

int eroutenet()
{
    if (needlayout() != 0)
        return -1;
    int part, pin;
    if (pickedpin(&part, &pin) != 0)
        return -1;
    int net = cpartl[part]->pins[pin]->netnum;
    if (net < 0) {
        kbdialog("MSGARPINNOCON");
        return -1;
    }
    armstopflag = 0;
    if (initrouter(1) != 0)
        return -1;
    return kerncall(r_netroute(net));
}

int eroutepart()
{
    if (needlayout() != 0)
        return -1;
    int part, pin;
    if (pickedpin(&part, &pin) != 0)
        return -1;
    armstopflag = 0;
    if (initrouter(1) != 0)
        return -1;
    const lay_con_part *p = cpartl[part];
    for (int i = 0; i < p->pinn && !armstopflag; i++) {
        int net = p->pins[i]->netnum;
        if (net < 0)
            continue;
        int seen = 0;
        for (int j = 0; j < i && !seen; j++)
            seen = p->pins[j]->netnum == net;
        if (!seen && kerncall(r_netroute(net)) != 0)
            return -1;
    }
    return 0;
}

int eplaceroute()
{
    if (needlayout() != 0)
        return -1;
    hg_clearws();
    if (eplcinitial(0) != 0)
        return -1;
    kbdialog("MSGARFULL");
    armstopflag = 0;
    if (initrouter(0) != 0)
        return -1;
    return kerncall(r_route());
}

} // namespace kolbrin
