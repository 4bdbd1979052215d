// Schematic editor: the group -- selecting items and single wire segments
// by pointing or by a polygon, moving and copying the group through the
// temporary element "$group$", deleting it, saving it as an element of its
// own, loading an element as a group, and exchanging its symbols.
#include "schematic/xsk/xskedit.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/geometry/polycalc.h"
#include "schematic/capcon.h"
#include "schematic/capelem.h"
#include "schematic/caprec.h"
#include "schematic/capsize.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskview.h"

namespace xsk {

using namespace schematic;
using schematic::figlend;
using schematic::figlist;
using schematic::figlold;
using schematic::pfname;
using schematic::planname;
using schematic::unsavedplan;
using schematic::figlchanged;
using schematic::cp;
using schematic::pooll;
using schematic::planclass;

// Lets the user mark items and single line segments as a group, then moves, copies, saves, loads,
// deletes or exchanges it. Membership lives in the figure list: GRPHL on a node, CAP_SEG_GROUP on
// a line's segments, the line's node bit being derived from its segments. Moving and copying write
// the group to a temporary file, let plcgroup drag it, then merge it back. These variables carry
// the placement between the steps: grpxbase and grpybase are set before plcgroup, which sets
// grpxnew, grpynew and grprotang for mergegroup to read.
double grpxbase, grpybase, grpxnew, grpynew, grprotang;

#define GRPPLCMENU 116
#define GRPHL CAP_FL_GROUP

namespace {

int grpclass()
{
    if (planclass != 800 && planclass != 801 && planclass != 803) {
        illcall();
        return 0;
    }
    return 1;
}

// Yields -1 for a node without a pool slot or whose slot has no data, so callers can compare the
// type without testing either themselves.
int slottype(const cap_figure_node *n)
{
    return n->poolidx >= 0 && pooll[n->poolidx]->data ? pooll[n->poolidx]->type : -1;
}

cap_connection *lineof(const cap_figure_node *n)
{
    return slottype(n) == CAP_PT_CON ? static_cast<cap_connection *>(pooll[n->poolidx]->data)
                                     : nullptr;
}

void drawnode(void *, cap_figure_node *node, int mode)
{
    dispflist(node, mode);
}

// The node's group bit after a change of its segment marks (lines), or as
// asked (other items).
void setnodebit(cap_figure_node *n, int select)
{
    if (lineof(n))
        select = grpnodesel(n);
    // Setting the bit draws nothing; the callers follow with highlattr. Clearing redraws at once,
    // and only if the bit was set.
    if (select) {
        n->flags |= GRPHL;
    } else if (n->flags & GRPHL) {
        n->flags &= ~GRPHL;
        dispflist(n, 1);
        int m = disphlatrmask;
        // The highlight mask is zero just for this one redraw and must be put back, since it is
        // shared by all other drawing.
        disphlatrmask = 0;
        dispflist(n, 2);
        disphlatrmask = m;
    }
}

// The number of quarter turns of an angle.
int quarterof(double a)
{
    int n = (int)floor(a / (M_PI / 2) + 0.5);
    return (n % 4 + 4) % 4;
}

} // namespace

// A line is judged by its segments alone, never by its node bit, which may be stale while marks
// are being changed. One marked segment is enough.
int grpnodesel(const cap_figure_node *n)
{
    const cap_connection *c = lineof(n);
    if (!c)
        return (n->flags & GRPHL) != 0;
    for (int i = 0; i < c->sn; i++)
        if (c->seg[i].attrib & CAP_SEG_GROUP)
            return 1;
    return 0;
}

// Clears both levels of marks in the data without touching the screen. The callers see to that:
// egrpclear with dehlattr beforehand, egrpload with updatescreen afterwards.
void grpclrflags()
{
    for (cap_figure_node *n = figlist; n; n = n->next) {
        n->flags &= ~GRPHL;
        if (cap_connection *c = lineof(n))
            for (int i = 0; i < c->sn; i++)
                c->seg[i].attrib &= ~CAP_SEG_GROUP;
    }
}

int egrpclear()
{
    if (planclass != 800 && planclass != 801) {
        illcall();
        return -1;
    }
    dehlattr();
    grpclrflags();
    hg_prtdialog(xskmsg("MSGGROUPCLR"));
    return 0;
}

int egrpmark()
{
    if (!grpclass())
        return -1;
    int kind, select;
    if (askgrpelem(&kind, 0) != 0 || askgrpmode(&select) != 0)
        return -1;
    // Each pass picks one item and shows the new state at once. A pick that yields nothing ends
    // the loop, which is the normal way out and returns 0.
    for (;;) {
        cap_figure_node *n = nullptr;
        if (kind == CAP_PT_CON) {
            int seg;
            if (pickcon(&n, &seg, 0) < 0)
                break;
            // Only the picked segment changes here; setnodebit below then works out the node bit
            // from all segments of the line.
            cap_connection *c = lineof(n);
            if (select)
                c->seg[seg].attrib |= CAP_SEG_GROUP;
            else
                c->seg[seg].attrib &= ~CAP_SEG_GROUP;
        } else if (kind == CAP_PT_NREF) {
            if (pickref(&n, 1) != 0)
                break;
        } else if (kind == CAP_PT_POLY) {
            if (pickpoly(&n, 0) < 0)
                break;
        } else {
            if (picktext(&n) != 0)
                break;
        }
        setnodebit(n, select);
        highlattr(GRPHL);
    }
    return 0;
}

// A negative kind takes every type. Symbols and texts count by their reference point, polygons by
// all their corners, and line segments by both ends, each on its own. Only corner and end points
// are tested, so an edge that leaves a concave area and returns still counts as inside. Returns -1
// with no mark changed if the distance table can't be built.
int grpinpoly(const lay_poly_point *p, int n, int kind, int select, const cap_figure_node *skip)
{
    pdist_table t;
    if (p_tabdinit(&t, p, n) != 0)
        return -1;
    for (cap_figure_node *f = figlist; f; f = f->next) {
        if (f == skip)
            continue;
        int ty = slottype(f);
        if (kind >= 0 && ty != kind)
            continue;
        int inside = 0;
        void *d = ty >= 0 ? pooll[f->poolidx]->data : nullptr;
        if (ty == CAP_PT_NREF) {
            const cap_nref *r = static_cast<cap_nref *>(d);
            // Inside means a distance below zero, so a point at distance zero, on the outline, is
            // not taken.
            inside = p_tabdist(&t, r->x, r->y) < 0;
        } else if (ty == CAP_PT_TEXT) {
            const cap_text *x = static_cast<cap_text *>(d);
            inside = p_tabdist(&t, x->x, x->y) < 0;
        } else if (ty == CAP_PT_POLY) {
            const cap_polygon *g = static_cast<cap_polygon *>(d);
            // Starting from pn > 0 keeps a polygon without points out; the loop stops at the first
            // corner that is not inside.
            inside = g->pn > 0;
            for (int i = 0; i < g->pn && inside; i++)
                inside = p_tabdist(&t, g->pts[i].x, g->pts[i].y) < 0;
        } else if (ty == CAP_PT_CON) {
            cap_connection *c = static_cast<cap_connection *>(d);
            for (int i = 0; i < c->sn; i++) {
                // A segment is stored as one fixed coordinate and a range, scaled by CAP_DSU01 to
                // the units of the polygon. For a vertical line the fixed coordinate is x and the
                // range runs in y, otherwise the other way round.
                double k = c->coord * CAP_DSU01, a = c->seg[i].from * CAP_DSU01,
                       b = c->seg[i].to * CAP_DSU01;
                int in = c->vertical ? p_tabdist(&t, k, a) < 0 && p_tabdist(&t, k, b) < 0
                                     : p_tabdist(&t, a, k) < 0 && p_tabdist(&t, b, k) < 0;
                if (!in)
                    continue;
                // One segment inside is enough to have the node bit worked out again; segments
                // outside keep the marks they had.
                inside = 1;
                if (select)
                    c->seg[i].attrib |= CAP_SEG_GROUP;
                else
                    c->seg[i].attrib &= ~CAP_SEG_GROUP;
            }
        } else {
            continue;
        }
        if (inside)
            setnodebit(f, select);
    }
    p_tabdterm(&t);
    return 0;
}

int egrppoly()
{
    if (!grpclass())
        return -1;
    int kind, select;
    if (askgrpelem(&kind, 1) != 0 || askgrpmode(&select) != 0)
        return -1;
    c_savestate();
    // The area is drawn as a real polygon element in the figure list, so it must be left out of
    // the selection and removed again whatever the result.
    cap_figure_node *n = newpolyelem(XSK_PTSELECT, 0, nullptr, 0, 0, 0);
    if (!n)
        return -1;
    const cap_polygon *g = static_cast<cap_polygon *>(pooll[n->poolidx]->data);
    // g points into the data of n, so the test has to run before c_delfiglist. Its result is kept
    // and reported only after the helper polygon is gone.
    int r = grpinpoly(g->pts, g->pn, kind, select, n);
    remfigscr(n);
    c_delfiglist(n);
    if (r != 0) {
        badpolyerr();
        return -1;
    }
    highlattr(GRPHL);
    return 0;
}

// Works in two passes: whole nodes first, then lines segment by segment, because a line may be
// only partly in the group. Returns -1 if a line or bus tap update fails; what was deleted until
// then stays deleted, so callers save the state first.
int delgrpelem()
{
    for (cap_figure_node *n = figlist, *next; n; n = next) {
        // The successor is read before the node can be deleted.
        next = n->next;
        if ((n->flags & GRPHL) && !lineof(n)) {
            remfigscr(n);
            c_delfiglist(n);
        }
    }
    // The search starts again from the head of the list after each deletion, so no node pointer or
    // segment index is used once c_delconseg has changed the lines.
    for (;;) {
        cap_figure_node *hit = nullptr;
        int seg = -1;
        for (cap_figure_node *n = figlist; n && !hit; n = n->next) {
            const cap_connection *c = lineof(n);
            for (int i = 0; c && i < c->sn; i++)
                if (c->seg[i].attrib & CAP_SEG_GROUP) {
                    hit = n;
                    seg = i;
                    break;
                }
        }
        if (!hit)
            return 0;
        // The bus taps at the segment's ends go with it.
        int x1, y1, x2, y2, vertical = lineof(hit)->vertical;
        // The end points must be read before the deletion, as the bus tap updates need them when
        // the segment no longer exists.
        c_getsegcoord(hit, seg, &x1, &y1, &x2, &y2);
        if (c_delconseg(hit, seg, 1, drawnode, nullptr) != 0 ||
            updbustap(x1, y1, x1, y1, vertical, 1) < 0 ||
            updbustap(x2, y2, x2, y2, vertical, 1) < 0) {
            vi_sizeerr();
            return -1;
        }
    }
}

int egrpdelete()
{
    if (!grpclass())
        return -1;
    c_savestate();
    return delgrpelem();
}

// Drags the group from the base point until it is placed or cancelled. On 0 the new position and
// angle are in grpxnew, grpynew and grprotang; on -1 these keep their old values. A symbol that
// can't be previewed because of missing macros is still dragged, with idx left at -1.
int plcgroup(int move, const char *file, int elclass, const char *name)
{
    // The capture model places no plans: a plan's group is dragged without
    // its preview.
    int mac = elclass == 800 ? CAP_MACMISSING - 1 : c_loadmacro(file, elclass, name, 0);
    int idx = -1;
    // CAP_MACMISSING - 1 stands for "no preview wanted". It and CAP_MACMISSING must be tested
    // before the general mac < 0, which gives up.
    if (mac == CAP_MACMISSING - 1) {
    } else if (mac == CAP_MACMISSING) {
        incompmacs();
    } else if (mac < 0) {
        vi_fileerr();
        return -1;
    } else {
        // This pool entry serves the preview only and never enters the figure list; it is released
        // after the loop on both the placed and the cancelled path.
        idx = ci_newuref(mac, 0, 0, 0, 0, 0, 0);
        if (idx < 0) {
            c_purgepool();
            vi_sizeerr();
            return -1;
        }
    }
    int n = 0, placed = 0;
    double angle = 0;
    hg_mswsx = grpxbase;
    hg_mswsy = grpybase;
    for (;;) {
        // Written anew on each pass, so a rotation chosen in the menu shows in the next drag.
        if (idx >= 0)
            static_cast<cap_uref *>(pooll[idx]->data)->angle = (float)angle;
        int r = graphin(idx >= 0 ? idx : -1, grpxbase, grpybase, move ? XSK_COLHIGHL : XSK_NOCOL,
                        grpxbase, grpybase, XSK_NOCOL);
        if (r == XSK_INPOINT) {
            placed = 1;
            break;
        }
        // The position is kept across the menu, so that choice 0 places the group where the
        // pointer was when the menu opened.
        double cx = hg_mswsx, cy = hg_mswsy;
        int c = stdmenumouse(GRPPLCMENU, 0, 1);
        if (c == 0) {
            hg_mswsx = cx;
            hg_mswsy = cy;
            placed = 1;
        } else if (c == 2) {
            placed = jumprel(grpxbase, grpybase) == 0;
        } else if (c == 3) {
            placed = jumpabs() == 0;
        } else if (c == 4 || c == 5) {
            // Adding 3 modulo 4 steps back one quarter without going negative: from 0 it gives 3,
            // an angle of 3 * M_PI / 2.
            n = c == 4 ? (n + 1) % 4 : (n + 3) % 4;
            angle = n * M_PI / 2;
            prtangnum(n);
        } else if (c == 6) {
            // The prompt works on a copy, so an abandoned entry leaves the angle alone. A free
            // angle also sets n to its nearest quarter: after 100 degrees n is 1, and the next
            // step forward gives exactly 180.
            double a = angle;
            if (getortang(&a) == 0) {
                angle = a;
                n = quarterof(a);
            }
        } else if (c == 7 || c == XSK_CODECANCEL) {
            break;
        }
        if (placed)
            break;
    }
    if (idx >= 0) {
        ci_poolrel(idx);
        c_purgepool();
    }
    if (!placed)
        return -1;
    // All ways of placing leave the position in hg_mswsx and hg_mswsy, which is read here once.
    grpxnew = hg_mswsx;
    grpynew = hg_mswsy;
    grprotang = angle;
    return 0;
}

// The merge of a stored element at the group position: 0 to 2 as
// c_loadelem, the workspace widened and the header kept for undo.
static int mergegroup(const char *file, const char *name, int groupflags)
{
    int r = c_loadelem(file, planclass, name, 1, grpxnew, grpynew, grprotang, groupflags);
    if (r < 0 || r > 2)
        return r;
    if (c_adjwssize() != 0)
        vi_sizeerr();
    c_updstate();
    return r;
}

// Returns 0 when done and -1 on cancel or error. Once the temporary file name exists, every path
// runs through the removal at the end.
int grpmovecopy(int copy)
{
    if (!grpclass())
        return -1;
    highlattr(GRPHL);
    hg_mswsx = cp.nx;
    hg_mswsy = cp.ny;
    if (inpoint(-1, cp.nx, cp.ny, cp.nx, cp.ny) != 0)
        return -1;
    grpxbase = hg_mswsx;
    grpybase = hg_mswsy;
    char *tmp = nullptr;
    if (f_tempfname(&tmp) != 0) {
        vi_fileerr();
        return -1;
    }
    int res = 0;
    if (c_saveelem(tmp, XSK_GROUPNAME, 1, grpxbase, grpybase) != 0) {
        vi_fileerr();
        res = -1;
    } else if (plcgroup(!copy, tmp, planclass, XSK_GROUPNAME) != 0) {
        res = -1;
    } else {
        // The state is saved only after the group is placed, so a cancelled drag changes nothing
        // in the element.
        c_savestate();
        // The originals must go before the merge: the merged items get GRPHL too, and a later
        // delgrpelem would take them as well. For a copy the flags are 0, so the originals stay
        // the group.
        if (!copy && delgrpelem() != 0) {
            res = -1;
        } else {
            int r = mergegroup(tmp, XSK_GROUPNAME, copy ? 0 : GRPHL);
            if (r < 0 || r > 2) {
                vi_fileerr();
                res = -1;
            }
            updatescreen();
            highlattr(GRPHL);
        }
    }
    int u = f_unlink(tmp);
    f_freefname(tmp);
    // A temporary file that can't be removed is reported only if nothing failed before, so the
    // user gets one message.
    if (u != 0 && res == 0) {
        vi_fileerr();
        res = -1;
    }
    return res;
}

int egrpmove()
{
    return grpmovecopy(0);
}

int egrpcopy()
{
    return grpmovecopy(1);
}

int egrpsave()
{
    if (!grpclass())
        return -1;
    highlattr(GRPHL);
    hg_mswsx = cp.nx;
    hg_mswsy = cp.ny;
    if (inpoint(-1, cp.nx, cp.ny, cp.nx, cp.ny) != 0)
        return -1;
    // The picked point is handed to c_saveelem as the origin of the new element.
    double x = hg_mswsx, y = hg_mswsy;
    char file[CAP_MAXPATH + 1], name[CAP_MAXNAME + 1] = "";
    snprintf(file, sizeof file, "%s", pfname);
    if (vi_askpfname(file, 0) != 0 || vi_askpname(name, file, planclass) != 0)
        return -1;
    // The group replaces no element, least of all the loaded one, without
    // the question.
    int own = strcmp(file, pfname) == 0 && strcmp(name, planname) == 0;
    if ((own || c_existselem(file, planclass, name) == 1) && !vi_confirm())
        return -1;
    // Writing the group does not save the loaded element, so its unsaved mark is put back after
    // c_saveelem.
    int unsaved = unsavedplan;
    if (c_saveelem(file, name, 1, x, y) != 0) {
        vi_fileerr();
        return -1;
    }
    unsavedplan = unsaved;
    if (strcmp(file, pfname) != 0) {
        // In another file the new element also needs what it references, fetched from the project
        // file. The source is opened only if the target could be, and a failed close of the target
        // counts as an error because it is the file written to.
        ddb_handle dst = f_open(file, 1), src = dst >= 0 ? f_open(pfname, 0) : -1;
        int r = src >= 0 ? f_refupdate(dst, src, planclass, name, 0) : -1;
        if (src >= 0)
            f_close(src);
        if (dst >= 0 && f_close(dst) != 0)
            r = -1;
        if (r != 0) {
            vi_fileerr();
            return -1;
        }
    }
    hg_prtdialog(xskmsg("MSGSAVEDONE"));
    return 0;
}

// Copies (class, name) of file with all it references into the project
// file: 0 or -1.
static int copyin(const char *file, int elclass, const char *name)
{
    if (strcmp(file, pfname) == 0)
        return 0;
    ddb_handle dst = f_open(pfname, 1), src = dst >= 0 ? f_open(file, 0) : -1;
    int r = src >= 0 ? f_refcopy(dst, src, elclass, name, 0) : -1;
    if (src >= 0)
        f_close(src);
    if (dst >= 0 && f_close(dst) != 0)
        r = -1;
    return r;
}

int egrpload()
{
    if (!grpclass())
        return -1;
    char file[CAP_MAXPATH + 1], name[CAP_MAXNAME + 1] = "";
    snprintf(file, sizeof file, "%s", pfname);
    if (vi_askpfname(file, 1) != 0 || vi_askpname(name, file, planclass) != 0)
        return -1;
    if (hg_wtextflag)
        updatescreen();
    grpxbase = cp.nx;
    grpybase = cp.ny;
    if (plcgroup(0, file, planclass, name) != 0)
        return -1;
    c_savestate();
    // The old marks are cleared before the merge, so that afterwards the group consists of just
    // the loaded items.
    grpclrflags();
    int r = mergegroup(file, name, GRPHL);
    if (r == 0)
        hg_prtdialog(xskmsg("MSGLOADDONE"));
    else if (r == CAP_LDNOFONT)
        misscharfont();
    else if (r == CAP_LDMISSMAC)
        incompmacs();
    else
        vi_fileerr();
    // Results 0 to 2 mean the items are in, with or without a warning, so their references are
    // still copied. A failure here is reported but does not change the return value.
    if (r >= 0 && r <= 2 && copyin(file, planclass, name) != 0)
        vi_fileerr();
    updatescreen();
    highlattr(GRPHL);
    return r >= 0 && r <= 2 ? 0 : -1;
}

int egrpmacro()
{
    // The exchangeable symbols belong to the class one level below the loaded element: 801 for
    // 800, and 802 for 801 or 803.
    int cls = planclass == 800 ? 801 : planclass == 801 || planclass == 803 ? 802 : -1;
    if (cls < 0) {
        illcall();
        return -1;
    }
    highlattr(GRPHL);
    c_savestate();
    char name[CAP_MAXNAME + 1] = "", lib[CAP_MAXPATH + 1] = "";
    if (vi_asksym(name, lib, cls, libpath, libfname, lastpartname, 0) != 0)
        return -1;
    if (hg_wtextflag)
        updatescreen();
    const char *file = lib[0] ? lib : pfname;
    int mac = c_loadmacro(file, cls, name, 0);
    if (mac < 0) {
        if (mac == CAP_MACMISSING)
            incompmacs();
        else
            vi_fileerr();
        return -1;
    }
    // Holds the new macro while symbols are exchanged. The matching release comes before the last
    // c_purgepool, so the macro can be dropped if no symbol uses it.
    ci_poolref(mac);
    int changed = 0, res = 0;
    for (cap_figure_node *n = figlist, *next; n; n = next) {
        next = n->next;
        if (!(n->flags & GRPHL) || slottype(n) != CAP_PT_NREF)
            continue;
        // Symbols whose macro is of another class stay as they are, even when they are in the
        // group.
        int m = c_getrefmac(n->poolidx);
        if (m < 0 || static_cast<cap_macro *>(pooll[m]->data)->elclass != cls)
            continue;
        const cap_nref *r = static_cast<cap_nref *>(pooll[n->poolidx]->data);
        // The new symbol takes over name, position, angle and the other settings from the old
        // data, so the old node may be deleted only after this and transfattr.
        int idx = ci_newnref(mac, r->name, r->x, r->y, r->angle, r->selector, r->childsel,
                             r->tagptyp, r->mirror);
        if (idx < 0) {
            vi_sizeerr();
            res = -1;
            break;
        }
        cap_figure_node *nn = c_creafiglist(n, idx);
        if (!nn) {
            // Without a node nothing owns the new entry, so it is released here.
            ci_poolrel(idx);
            vi_sizeerr();
            res = -1;
            break;
        }
        transfattr(nn, n);
        c_delfiglist(n);
        changed = 1;
    }
    ci_poolrel(mac);
    c_purgepool();
    if (changed && copyin(file, cls, name) != 0)
        vi_fileerr();
    // Runs after a failure in the loop too, since symbols exchanged before it stay exchanged.
    if (c_adjwssize() != 0)
        vi_sizeerr();
    c_updstate();
    updatescreen();
    return res;
}

} // namespace xsk
