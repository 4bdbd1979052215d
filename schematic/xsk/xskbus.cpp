// Schematic editor: buses and bus taps -- turning a wire cluster into a
// bus, tapping a bus segment with one tap or a numbered series of taps,
// and keeping the taps with their line when wire edits move, bend or
// delete segments.
//
// A tap is a bus tap record in the chain of its line element: its position
// along the line (0.1 mm), the segment holding it, its side and its name
// (the signal it taps). Its symbol is the label "bustap", drawn at the
// position with angle 0 on a vertical line and pi/2 on a horizontal one,
// pi more and mirrored when the side is swapped (deftapswap, kept for the
// next tap).
//
// Line elements are never changed in place once they belong to an earlier
// undo state: a change copies the element into a new slot and node next to
// the old one, which is erased and deleted.
#include "schematic/xsk/xskedit.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "schematic/capcon.h"
#include "schematic/caprec.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskprompt.h"
#include "schematic/xsk/xskview.h"

namespace xsk {

using namespace schematic;
using schematic::planclass;
using schematic::pooll;

#define BUSTAPMENU 110
#define BUSTAPMAC "bustap"

namespace {

// A tap on a horizontal line stands upright; a mirrored one turns round.
double tapangle(int vertical, int mirror)
{
    return (vertical ? 0 : M_PI / 2) + (mirror ? M_PI : 0);
}

// A copy of the line element of node in a new slot whose chain starts at
// first (a hold of it is taken), with a node after the old one carrying
// its flags: the new node, null out of memory.
cap_figure_node *copyline(cap_figure_node *node, int first)
{
    const cap_connection *c = conofnode(node);
    void *b = c_copydatablk(c, c->sn, sizeof(cap_connection), sizeof(cap_segment));
    if (!b)
        return nullptr;
    int slot = c_creapool(b, CAP_PT_CON);
    if (slot < 0) {
        m_free(b);
        return nullptr;
    }
    cap_figure_node *n = c_creafiglist(node, slot);
    if (!n) {
        pooll[slot]->refcnt = 0;
        return nullptr;
    }
    if (ci_validslot(first)) {
        ci_poolref(first);
        pooll[slot]->ref = first;
    }
    n->flags = node->flags;
    return n;
}

// The new line takes the place of the old one on the screen (unless text
// output covers the work area) and in the figure list.
void replaced(cap_figure_node *old, cap_figure_node *n)
{
    if (!hg_wtextflag) {
        dispflist(old, 1);
        dispflist(n, 2);
    }
    c_delfiglist(old);
}

// Replaces node's line by a copy whose tap chain starts with tap (whose
// hold passes to the line) and goes on with the old taps: the copy; null
// out of memory, the tap given up and the line kept.
cap_figure_node *taponcopy(cap_figure_node *node, int tap)
{
    cap_figure_node *line = copyline(node, pooll[node->poolidx]->ref);
    if (!line) {
        ci_poolrel(tap);
        c_purgepool();
        return nullptr;
    }
    // The old chain's hold passes from the line to the tap.
    pooll[tap]->next = pooll[line->poolidx]->ref;
    pooll[line->poolidx]->ref = tap;
    replaced(node, line);
    return line;
}

} // namespace

int edefbus()
{
    if (!onplan())
        return -1;
    cap_figure_node *node;
    int seg;
    int r = pickcon(&node, &seg, 0);
    if (r < 0)
        return r;
    c_savestate();
    if (c_defsegbus(node, seg, drawnodecb, nullptr) != 0) {
        vi_sizeerr();
        return -1;
    }
    return 0;
}

int plcbustap(const char *name, int mac, int segidx, int vertical, int coord, int from, int to)
{
    int idx =
        ci_newnref(mac, name, 0, 0, (float)tapangle(vertical, deftapswap), 0, 0, 0, deftapswap);
    if (idx < 0) {
        vi_sizeerr();
        return -1;
    }
    cap_nref *r = static_cast<cap_nref *>(pooll[idx]->data);
    for (;;) {
        if (grconin(0, idx, vertical, coord, from, to, 0, 0, 0, 0) == XSK_INPOINT)
            break;
        double cx = hg_mswsx, cy = hg_mswsy;
        int c = stdmenumouse(BUSTAPMENU, 0, 1);
        if (c == 0) {
            hg_mswsx = cx;
            hg_mswsy = cy;
            break;
        }
        if (c == 2) {
            deftapswap = !deftapswap;
            r->angle = (float)tapangle(vertical, deftapswap);
            r->mirror = (unsigned char)deftapswap;
        } else if (c == 3 || c == XSK_CODECANCEL) {
            ci_poolrel(idx);
            c_purgepool();
            abortfunc();
            return -1;
        }
    }
    int pos = dsutogrid(vertical ? hg_mswsy : hg_mswsx);
    pos = pos < from ? from : pos > to ? to : pos;
    // The tap takes its own hold of the macro before the dragged placement
    // lets go of it.
    int tap = ci_newbustap(mac, name, r->angle, pos, segidx, 0, deftapswap);
    ci_poolrel(idx);
    c_purgepool();
    if (tap < 0)
        vi_sizeerr();
    return tap;
}

int esetbustap()
{
    if (!onplan())
        return -1;
    char name[XSK_MAXNAME + 1], suffix[XSK_MAXNAME + 1];
    int range = 0, first = 0, last = 0;
    if (asknetrange(name, suffix, &range, &first, &last) != 0)
        return -1;
    if (!range)
        first = last = 0;
    cap_figure_node *node;
    int seg;
    if (pickcon(&node, &seg, 0) < 0)
        return -1;
    const cap_connection *c = conofnode(node);
    if (!c->seg[seg].busflag) {
        hg_prtdialog(xskmsg("MSGNOBUS"));
        return -1;
    }
    c_savestate();
    int fromlib = 0;
    char libfile[CAP_MAXPATH + 1] = "";
    int mac = placemacro(DDB_CL_LABEL, BUSTAPMAC, &fromlib, libfile, 0);
    if (mac < 0)
        return -1;
    int vertical = c->vertical, coord = c->coord, from = c->seg[seg].from, to = c->seg[seg].to;
    cap_figure_node *line = nullptr;
    for (int i = first; i <= last; i++) {
        // The composed name is cut to the name length.
        char full[2 * XSK_MAXNAME + 16], tn[XSK_MAXNAME + 1];
        if (range)
            snprintf(full, sizeof full, "%s%d%s", name, i, suffix);
        else
            snprintf(full, sizeof full, "%s", name);
        memcpy(tn, full, XSK_MAXNAME);
        tn[XSK_MAXNAME] = 0;
        int tap = plcbustap(tn, mac, seg, vertical, coord, from, to);
        if (tap < 0)
            return -1;
        if (line) {
            // The line made by this command: the tap goes first in its chain.
            dispflist(line, 1);
            pooll[tap]->next = pooll[line->poolidx]->ref;
            pooll[line->poolidx]->ref = tap;
            dispflist(line, 2);
            continue;
        }
        line = taponcopy(node, tap);
        if (!line) {
            vi_sizeerr();
            return -1;
        }
        if (fromlib && copypart(DDB_CL_LABEL, BUSTAPMAC, libfile, 0) != 0)
            return -1;
    }
    return 0;
}

int addbustap(cap_figure_node *node, const char *name, int mac, int seg, int pos, int mirror)
{
    const cap_connection *c = conofnode(node);
    int tap = ci_newbustap(mac, name, (float)tapangle(c->vertical, mirror), pos, seg, 0, mirror);
    if (tap < 0) {
        c_purgepool();
        return -1;
    }
    return taponcopy(node, tap) ? 0 : -1;
}

int busmovetaps(cap_figure_node *newnode, cap_figure_node *oldnode, int segidx)
{
    if (!newnode || !oldnode)
        return 0;
    dispflist(newnode, 1);
    int r = c_copybustaps(newnode, oldnode, segidx);
    dispflist(newnode, 2);
    return r;
}

int updbustap(int ox, int oy, int nx, int ny, int vertical, int delflag)
{
    cap_figure_node *node = nullptr;
    int tap = -1;
    int r = pickfelem(ox * CAP_DSU01, oy * CAP_DSU01, 4, 0, &node, &tap, nullptr);
    if (r < 0)
        return -1;
    const cap_connection *c = conofnode(node);
    if (r == 0 || !c || !ci_validslot(tap) || pooll[tap]->type != CAP_PT_BUSTAP)
        return 0;
    // A wire running along the bus does not drag the tap.
    if (!delflag && c->vertical == (vertical != 0))
        return 0;
    const cap_bustap *t = static_cast<cap_bustap *>(pooll[tap]->data);
    int pos = c->vertical ? ny : nx;
    if (!delflag && (t->segidx < 0 || t->segidx >= c->sn || pos < c->seg[t->segidx].from ||
                     pos > c->seg[t->segidx].to))
        return 0;
    int oldpos = t->pos, mirror = t->mirror;
    cap_figure_node *n = copyline(node, -1);
    if (!n)
        return -1;
    if (c_copybustaps(n, node, -1) != 0) {
        c_delfiglist(n);
        return -1;
    }
    for (int *link = &pooll[n->poolidx]->ref; ci_validslot(*link);
         link = &pooll[*link]->next) {
        int k = *link;
        cap_bustap *b = static_cast<cap_bustap *>(pooll[k]->data);
        if (pooll[k]->type != CAP_PT_BUSTAP || b->pos != oldpos || b->mirror != mirror)
            continue;
        if (delflag) {
            // The hold of the rest of the chain passes to the link.
            *link = pooll[k]->next;
            pooll[k]->next = -1;
            ci_poolrel(k);
        } else {
            b->pos = pos;
        }
        break;
    }
    replaced(node, n);
    return 1;
}

} // namespace xsk
