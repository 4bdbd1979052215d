// Schematic editor: the User Language functions of the xsk_ family.
#include "schematic/xsk/xskulfct.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "base/memalloc.h"
#include "graphics/hgrafmot.h"
#include "layout/geometry/polybuf.h"
#include "schematic/capcon.h"
#include "schematic/capelem.h"
#include "schematic/capnet.h"
#include "schematic/cappname.h"
#include "schematic/caprec.h"
#include "schematic/capsetup.h"
#include "schematic/ulfct/ulfctcap.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskedit.h"
#include "schematic/xsk/xskview.h"
#include "ulang/ulfctarg.h"
#include "ulang/ulstd.h"
#include "ulang/ulvalue.h"

namespace xsk {

using namespace schematic;
using schematic::cp;
using schematic::figlist;
using schematic::pfname;
using schematic::planclass;
using schematic::planname;
using schematic::pooll;

namespace {

// The limit applies to the net name as given; a port's name gets a question mark in front and can
// reach 40 characters.
#define LABELMAX 39                   // net names of labels and ports

// ---- Change permission ---------------------------------------------------------------

// Argument i, a coordinate in metres or an angle, is not one a record can
// hold: not finite, or beyond a kilometre (it would overflow the grid's
// integers on the way in).
int badnum(ul_program_image *img, int i)
{
    // The comparison is negated on purpose: with NaN it is false, so NaN comes out as bad, which a
    // plain test for greater than 1000 would let through.
    return !(fabs(ul_argdbl(img, i)) <= 1000.0);
}

// No change permitted, or a scan callback of a cap_ function walks the
// plan: an element made, replaced or deleted now could be the one scanned.
int nochg()
{
    return chkchgpermit() != 0 || schematic::cap_ulscanbusy > 0;
}

// ---- Model access ---------------------------------------------------------------------

int slottype(int idx)
{
    // The -1 for an invalid or empty slot matches none of the element types, so callers can
    // compare the result without a separate check.
    return ci_validslot(idx) && pooll[idx]->data ? pooll[idx]->type : -1;
}

// The node of the index argument k, null when it names no current node.
cap_figure_node *nodearg(ul_program_image *img, int k)
{
    const ul_value *v = uli_exstkget(img, k);
    return v ? schematic::cap_figofpool(v->i) : nullptr;
}

// The line node and its segment of running segment number k: 0, -1 none.
int segofnum(int k, cap_figure_node **node, int *seg)
{
    // Segments are numbered through all connections in figure list order. With connections of 3
    // and 2 segments, number 4 skips the first (4 - 3 = 1) and gives segment 1 of the second. A
    // number therefore holds only until connections or segments are added or removed.
    if (k < 0)
        return -1;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        const cap_connection *c = conofnode(n);
        if (!c)
            continue;
        if (k < c->sn) {
            *node = n;
            *seg = k;
            return 0;
        }
        k -= c->sn;
    }
    return -1;
}

// The running number of segment seg of the line node.
int numofseg(const cap_figure_node *node, int seg)
{
    // The reverse of segofnum: the segments of the connections before the node are summed. Segment
    // 1 of the second connection, after one of 3 segments, gets number 4.
    int k = 0;
    for (cap_figure_node *n = figlist; n && n != node; n = n->next)
        if (const cap_connection *c = conofnode(n))
            k += c->sn;
    return k + seg;
}

// While text output covers the graphic area nothing is drawn; the plan appears when restgrscreen
// redraws it as a whole.
void drawnode(cap_figure_node *n)
{
    if (!hg_wtextflag)
        dispflist(n, 2);
}

// Has to be called before the node is deleted, since the drawing is removed by way of the node.
void erasenode(cap_figure_node *n)
{
    if (!hg_wtextflag)
        remfigscr(n);
}

// The graphic work area back when text output shows.
void restgrscreen()
{
    if (hg_wtextflag)
        updatescreen();
}

// ---- Part names ---------------------------------------------------------------------------

// 1 when the project's part name lists give the name to another plan.
int otherplan(const char *name)
{
    // A name counts as taken only when the lists name a plan and it differs from the current one,
    // so a name registered for this plan can be placed again. A file that cannot be opened gives
    // 0.
    ddb_handle fh = f_open(pfname, 0);
    if (fh < 0)
        return 0;
    char plan[CAP_MAXNAME + 1] = "";
    int r = c_getpartplan(fh, name, plan);
    f_close(fh);
    return r == 1 && strcmp(plan, planname) != 0;
}

// ---- Creations --------------------------------------------------------------------------

// A new item in slot idx (the caller's hold) in the figure list, drawn: its
// node, null out of memory (the slot given up).
cap_figure_node *insitem(int idx)
{
    // On success the node takes over the caller's hold on the slot. On failure the hold is
    // released here, so callers must not release it again.
    cap_figure_node *n = c_creafiglist(c_flinsptr(idx), idx);
    if (!n) {
        ci_poolrel(idx);
        c_purgepool();
        return nullptr;
    }
    drawnode(n);
    return n;
}

// A polygon of n points: 0, -1 memory.
int creapoly(int type, const lay_poly_point *p, int n)
{
    // A negative slot index stops the test before insitem, so both ways of running out of memory
    // end in the same -1.
    int idx = ci_newpoly(0, type, p, n);
    return idx >= 0 && insitem(idx) ? 0 : -1;
}

// A text (database units, radians, size in units of 96): 0, -1 memory.
int creatext(const char *text, double x, double y, double angle, double size, int mirror,
             int mode)
{
    int idx = ci_newtext(text, (float)x, (float)y, (float)angle, (float)size, 0, mirror, mode, -1);
    return idx >= 0 && insitem(idx) ? 0 : -1;
}

// A named placement of macro mac (which gets one hold more): 0, -1 memory.
int creanref(const char *name, int mac, double x, double y, double angle, int mirror)
{
    // The selectors and the tag type start at 0; only the name, macro, position, angle and
    // mirroring come from the caller.
    int idx = ci_newnref(mac, name, (float)x, (float)y, (float)angle, 0, 0, 0, mirror);
    return idx >= 0 && insitem(idx) ? 0 : -1;
}

// ---- Copies of figure elements ------------------------------------------------------------

// Replaces the element of node by a copy next to it (placements with copies
// of their modifiers, the old one kept for undo): the copy's node; null
// with *err -1 (not copyable, or its rules cannot follow) or -2 (memory).
cap_figure_node *copyfelem(cap_figure_node *old, int *err)
{
    // The change functions below work through this: the copy is built completely and takes over
    // the attributes and rules before the old element goes. Each failure up to then removes only
    // the copy, so the plan keeps the old element.
    int oi = old->poolidx, idx;
    const cap_pool_entry *e = pooll[oi];
    switch (slottype(oi)) {
    case CAP_PT_UREF: {
        const cap_uref *u = static_cast<cap_uref *>(e->data);
        idx = ci_newuref(c_getrefmac(oi), u->x, u->y, u->angle, u->selector, u->childsel,
                         u->mirror);
        break;
    }
    case CAP_PT_NREF: {
        const cap_nref *r = static_cast<cap_nref *>(e->data);
        idx = ci_newnref(c_getrefmac(oi), r->name, r->x, r->y, r->angle, r->selector,
                         r->childsel, r->tagptyp, r->mirror);
        break;
    }
    case CAP_PT_POLY: {
        const cap_polygon *p = static_cast<cap_polygon *>(e->data);
        idx = ci_newpoly(p->selector, p->ptype, p->pts, p->pn);
        // The copy points at the same referenced slot as the original and must count its own hold;
        // otherwise deleting the original would release a reference the copy still uses.
        if (idx >= 0 && ci_validslot(e->ref)) {
            pooll[idx]->ref = e->ref;
            ci_poolref(e->ref);
        }
        break;
    }
    case CAP_PT_TEXT: {
        const cap_text *t = static_cast<cap_text *>(e->data);
        idx = ci_newtext(t->str, t->x, t->y, t->angle, t->size, t->selector, t->mirror, t->mode,
                         e->ref);
        break;
    }
    default:
        *err = -1;
        return nullptr;
    }
    *err = -2;
    if (idx < 0)
        return nullptr;
    // From here on the list node owns the slot, so later failures delete the node and no longer
    // release the slot directly.
    cap_figure_node *n = c_creafiglist(old, idx);
    if (!n) {
        ci_poolrel(idx);
        c_purgepool();
        return nullptr;
    }
    // Only placements carry attributes to copy. A failure here keeps the -2 set above, so the
    // caller reports it as a memory error.
    int t = slottype(idx);
    if ((t == CAP_PT_UREF || t == CAP_PT_NREF) && copyattr(n, oi, -1, -1, 1) != 0) {
        c_delfiglist(n);
        return nullptr;
    }
    int tr = transfattr(n, old);
    // Only -2 means memory; any other failure means the rules cannot follow and becomes -1, which
    // the User Language program receives as a result and not as a memory error.
    if (tr != 0) {
        c_delfiglist(n);
        *err = tr == -2 ? -2 : -1;
        return nullptr;
    }
    // The last step, reached only when the copy is complete. The old node must still exist for
    // erasing, so it is erased before it is deleted.
    erasenode(old);
    c_delfiglist(old);
    return n;
}

// ---- Library names and the point list ---------------------------------------------------

int ul_deflibname(ul_program_image *, ul_value *res)
{
    return uli_setstr(res, schematic::deflibname) < 0 ? ula_memerr() : 0;
}

int ul_defloglname(ul_program_image *, ul_value *res)
{
    return uli_setstr(res, schematic::defloglname) < 0 ? ula_memerr() : 0;
}

// Has no result to report a refusal with: when no change is permitted the point list just stays as
// it is.
int ul_clearpoints(ul_program_image *, ul_value *)
{
    if (!nochg())
        p_clearpoly();
    return 0;
}

// Results: 0 stored, -1 refused, -2 an argument out of range. The list built here is global and is
// read by ul_storepoly and ul_storecon, which leave it filled, so a program clears it before
// starting another shape.
int ul_storepoint(ul_program_image *img, ul_value *res)
{
    int kind = ul_argint(img, 3);
    if (nochg())
        return ula_intres(res, -1);
    if (kind < 0 || kind > 2 || badnum(img, 1) || badnum(img, 2))
        return ula_intres(res, -2);
    // Coordinates arrive in metres and are kept in database units, so the functions that read the
    // list do not convert again.
    int r = p_storepoly(ul_argdbl(img, 1) * CAP_UL_M2DSU, ul_argdbl(img, 2) * CAP_UL_M2DSU, kind);
    if (r == -2)
        return ula_memerr();
    return ula_intres(res, r == 0 ? 0 : -1);
}

// ---- Creation from coordinates ---------------------------------------------------------

// The point list closed as an area, the list itself left as it is: the
// closed points in *out (m_free), their count; -1 invalid, -2 memory.
int closedcopy(lay_poly_point **out)
{
    // p_storepoly and p_termpoly work on the global list, so the globals are set aside and a
    // fresh, empty list is built in their place. There must be no return before they are put back
    // at the end.
    lay_poly_point *keep = p_polyl;
    int keepn = p_polyn, keepmax = maxpoly;
    p_polyl = nullptr;
    p_polyn = maxpoly = 0;
    int r = 0;
    for (int i = 0; i < keepn && r == 0; i++)
        r = p_storepoly(keep[i].x, keep[i].y, keep[i].kind);
    // Closing runs only when each point was stored. It can change the points and their count,
    // which is why it works on the copy and the count is read afterwards.
    if (r == 0)
        r = p_termpoly();
    int n = -1;
    if (r == 0) {
        *out = p_polyl;
        n = p_polyn;
    } else {
        // On failure the partly built list is released here and the caller's pointer stays unset,
        // so the caller frees only after success.
        m_free(p_polyl);
        n = r == -2 ? -2 : -1;
    }
    // Runs on success and failure alike, so the program can use its point list again after a
    // refused area.
    p_polyl = keep;
    p_polyn = keepn;
    maxpoly = keepmax;
    return n;
}

// Results: 0 stored, -1 not allowed here, -2 no such type, -3 unusable points. Lines and dotted
// lines take the points as they are; the other accepted types are areas and go through a closed
// copy.
int ul_storepoly(ul_program_image *img, ul_value *res)
{
    int type = ul_argint(img, 1);
    if (nochg() || planclass < 0)
        return ula_intres(res, -1);
    if (type < 0 || type > 5)
        return ula_intres(res, -2);
    // These types lie in the valid range but are refused with -1; a contact area is accepted only
    // while a marker is being edited.
    if (type == 2 || type == 3 || (type == CAP_POLY_CONTACT && planclass != DDB_CL_MARKER))
        return ula_intres(res, -1);
    if (p_polyn < 2)
        return ula_intres(res, -3);
    if (type == CAP_POLY_LINE || type == CAP_POLY_DOTTED)
        return creapoly(type, p_polyl, p_polyn) == 0 ? ula_intres(res, 0) : ula_memerr();
    lay_poly_point *p = nullptr;
    int n = closedcopy(&p);
    if (n == -2)
        return ula_memerr();
    if (n < 0)
        return ula_intres(res, -3);
    int r = creapoly(type, p, n);
    // The closed copy belongs to this function and is released whether or not the element could be
    // made.
    m_free(p);
    return r == 0 ? ula_intres(res, 0) : ula_memerr();
}

int ul_storecon(ul_program_image *, ul_value *res)
{
    if (nochg() || planclass != DDB_CL_PLAN)
        return ula_intres(res, -1);
    // Wires need the junction macro, so its absence is reported as -2 before any point is looked
    // at.
    if (getjnctmacidx() < 0)
        return ula_intres(res, -2);
    int n = p_polyn;
    if (n < 2)
        return ula_intres(res, -3);
    // The whole list is checked before the first segment is inserted, so a bad point refuses the
    // wire without leaving part of it in the plan.
    for (int i = 0; i < n; i++) {
        if (p_polyl[i].kind != 0)
            return ula_intres(res, -3);
        // A segment has to run along one axis, judged on the grid: from (2,5) to (7,5) passes,
        // from (2,5) to (7,6) gives -3. Differences in database units that fall on the same grid
        // line do not count.
        if (i > 0 && dsutogrid(p_polyl[i].x) != dsutogrid(p_polyl[i - 1].x) &&
            dsutogrid(p_polyl[i].y) != dsutogrid(p_polyl[i - 1].y))
            return ula_intres(res, -3);
    }
    // Each pair of neighbouring points is one segment, so n points give n - 1 segments. The
    // callback passed along draws the nodes as they change.
    for (int i = 1; i < n; i++) {
        cap_figure_node *node = nullptr;
        if (c_insconseg(dsutogrid(p_polyl[i - 1].x), dsutogrid(p_polyl[i - 1].y), dsutogrid(p_polyl[i].x),
                        dsutogrid(p_polyl[i].y), &node, drawnodecb, nullptr) != 0)
            return ula_memerr();
    }
    return ula_intres(res, 0);
}

int ul_storetext(ul_program_image *img, ul_value *res)
{
    const char *text = ul_argstr(img, 1);
    double height = ul_argdbl(img, 5);
    // Mirror and mode are flags here: anything but 0 or 1 gives -2, so no stray value reaches the
    // record.
    int mirror = ul_argint(img, 6), mode = ul_argint(img, 7);
    if (nochg() || planclass < 0)
        return ula_intres(res, -1);
    // A text longer than the record holds would be cut.
    if (!text[0] || strlen(text) > CAP_MAXNAME || !(height > 0) || mirror < 0 || mirror > 1 ||
        mode < 0 || mode > 1 || badnum(img, 2) || badnum(img, 3) || badnum(img, 4) ||
        badnum(img, 5))
        return ula_intres(res, -2);
    // The position is converted from metres to database units and the height to text size units,
    // while the angle stays in radians.
    if (creatext(text, ul_argdbl(img, 2) * CAP_UL_M2DSU, ul_argdbl(img, 3) * CAP_UL_M2DSU, ul_argdbl(img, 4), height * CAP_UL_M2TEXT,
                 mirror, mode) != 0)
        return ula_memerr();
    return ula_intres(res, 0);
}

// Places a library element under a name. The order matters: arguments and name are checked first,
// then the macro is loaded, a missing name is chosen, the element is copied to the project file,
// and only then is the placement made and its name registered.
int ul_storepart(ul_program_image *img, ul_value *res)
{
    char name[CAP_MAXNAME + 1] = "";
    const char *given = ul_argstr(img, 1), *elem = ul_argstr(img, 2);
    int mirror = ul_argint(img, 6), cls;
    if (nochg())
        return ula_intres(res, -1);
    // The class being edited decides what can be placed: symbols on a plan, markers on a symbol or
    // label. Other classes refuse with -1.
    switch (planclass) {
    case DDB_CL_PLAN:
        cls = DDB_CL_SYMBOL;
        break;
    case DDB_CL_SYMBOL:
    case DDB_CL_LABEL:
        cls = DDB_CL_MARKER;
        break;
    default:
        return ula_intres(res, -1);
    }
    if (!elem[0] || strlen(elem) > CAP_MAXNAME || mirror < 0 || mirror > 1 || badnum(img, 3) ||
        badnum(img, 4) || badnum(img, 5))
        return ula_intres(res, -2);
    // The marker on a label has the fixed name "#", whatever name was given. As a placed name is
    // refused below, a second marker on the same label gives -5.
    if (planclass == DDB_CL_LABEL) {
        strcpy(name, "#");
    } else {
        // Outside labels "#" is reserved. An empty name is allowed only on a plan, where one is
        // generated further down.
        if (strlen(given) > CAP_MAXNAME || strcmp(given, "#") == 0 ||
            (!given[0] && planclass != DDB_CL_PLAN))
            return ula_intres(res, -2);
        strcpy(name, given);
    }
    // A name placed here, or one the part name lists give to another plan.
    if (name[0] && (c_nreffind(name) || (planclass == DDB_CL_PLAN && otherplan(name))))
        return ula_intres(res, -5);
    int fromlib = 0;
    char lib[CAP_MAXPATH + 1] = "";
    int mac = placemacro(cls, elem, &fromlib, lib, 1);
    if (mac == -2)
        return ula_memerr();
    // Memory was dealt with just before, so any other negative value is reported as an element
    // that could not be loaded.
    if (mac < 0)
        return ula_intres(res, -3);
    if (!name[0]) {
        char pat[CAP_MAXNAME + 1];
        // The macro's own name pattern is preferred; when it has none or an empty one, the default
        // pattern is used.
        if (c_findnamepat(mac, pat) < 0 || !pat[0])
            snprintf(pat, sizeof pat, "%s", CAP_PNDEFPAT);
        // When no free name is found nothing has been placed yet, so purging the pool is enough to
        // drop the macro loaded for it.
        if (findfreename(name, pat, 1) != 0) {
            c_purgepool();
            return ula_intres(res, -6);
        }
        // The generated name is written back into the program's argument, which is how the caller
        // learns what the part is called.
        if (ul_value *v = uli_exstkget(img, 1))
            if (uli_setstr(v, name) < 0)
                return ula_memerr();
    }
    // The library element goes into the project file before the placement
    // is made, so that a failed copy leaves no placement the file lacks.
    if (fromlib && copypart(cls, elem, lib, 1) != 0)
        return ula_intres(res, -4);
    if (creanref(name, mac, ul_argdbl(img, 3) * CAP_UL_M2DSU, ul_argdbl(img, 4) * CAP_UL_M2DSU, ul_argdbl(img, 5), mirror) != 0)
        return ula_memerr();
    // Only plan parts are entered in the part name lists; marker names on symbols and labels stay
    // local to the element.
    if (planclass == DDB_CL_PLAN && allocfreename(name, 1) != 0) {
        // Without its entry in the part name lists another plan could take
        // the name: the placement is taken back.
        if (cap_figure_node *n = c_nreffind(name)) {
            erasenode(n);
            c_delfiglist(n);
        }
        return ula_intres(res, -6);
    }
    return ula_intres(res, 0);
}

// Kind 0 places a label, kind 1 a port and kind 2 a bus tap. Each case sets the name and the
// element to load; the loading, copying and placing after that is shared.
int ul_storelabel(ul_program_image *img, ul_value *res)
{
    const char *net = ul_argstr(img, 1);
    int kind = ul_argint(img, 2), mirror = ul_argint(img, 6);
    double x = ul_argdbl(img, 3) * CAP_UL_M2DSU, y = ul_argdbl(img, 4) * CAP_UL_M2DSU;
    if (nochg() || planclass != DDB_CL_PLAN)
        return ula_intres(res, -1);
    // A leading question mark is refused because it marks the names of ports, which get it added
    // below; a label named that way could not be told from a port.
    if (!net[0] || strlen(net) > LABELMAX || net[0] == '?' || kind < 0 || kind > 2 ||
        mirror < 0 || mirror > 1 || badnum(img, 3) || badnum(img, 4) || badnum(img, 5))
        return ula_intres(res, -2);
    if (kind == 1 && cp.baseblock)
        return ula_intres(res, -1);
    char name[CAP_MAXNAME + 1], elem[CAP_MAXNAME + 1];
    cap_figure_node *line = nullptr;
    int seg = -1, pos = 0;
    if (kind == 0) {
        snprintf(name, sizeof name, "%s", net);
        // A label element with the net's own name takes precedence, looked up in the project file
        // and then in the library if one is set. Otherwise the element "standard" is used.
        int own = c_existselem(pfname, DDB_CL_LABEL, net) == 1 ||
                  (xsk::libfname[0] && c_existselem(xsk::libfname, DDB_CL_LABEL, net) == 1);
        snprintf(elem, sizeof elem, "%s", own ? net : "standard");
    } else if (kind == 1) {
        // Net CLK as a port is placed under the name "?CLK" with the element "port".
        snprintf(name, sizeof name, "?%s", net);
        snprintf(elem, sizeof elem, "port");
    } else {
        int gx = dsutogrid(x), gy = dsutogrid(y);
        if (c_searchconseg(gx, gy, &line, &seg) != 1)
            return ula_intres(res, -5);
        const cap_connection *c = conofnode(line);
        const cap_segment &s = c->seg[seg];
        // A tap needs a bus under the point: no segment found there and a segment that is no bus
        // both give -5.
        if (!s.busflag)
            return ula_intres(res, -5);
        // The tap's position is measured along the segment, so y counts on a vertical one and x on
        // a horizontal one. It is then limited to the segment's ends: on a segment from 10 to 20,
        // a point at 23 becomes 20.
        pos = c->vertical ? gy : gx;
        pos = pos < s.from ? s.from : pos > s.to ? s.to : pos;
        snprintf(name, sizeof name, "%s", net);
        snprintf(elem, sizeof elem, "bustap");
    }
    int fromlib = 0;
    char lib[CAP_MAXPATH + 1] = "";
    int mac = placemacro(DDB_CL_LABEL, elem, &fromlib, lib, 1);
    if (mac == -2)
        return ula_memerr();
    if (mac < 0)
        return ula_intres(res, -3);
    if (fromlib && copypart(DDB_CL_LABEL, elem, lib, 1) != 0)
        return ula_intres(res, -4);
    // A tap becomes part of its connection, at a segment and a position, so the angle argument has
    // no effect for it. Labels and ports are placements of their own.
    int r = kind == 2 ? addbustap(line, name, mac, seg, pos, mirror)
                      : creanref(name, mac, x, y, ul_argdbl(img, 5), mirror);
    if (r != 0)
        return ula_memerr();
    return ula_intres(res, 0);
}

// ---- Deletion, buses and attributes ---------------------------------------------------------

int ul_delelem(ul_program_image *img, ul_value *res)
{
    ul_value *v = uli_exstkget(img, 1);
    cap_figure_node *n = v ? schematic::cap_figofpool(v->i) : nullptr;
    // Connections are refused here with -1; their segments go through ul_delconseg, which also
    // looks after the taps.
    int t = n ? slottype(n->poolidx) : -1;
    if (nochg() || (t != CAP_PT_UREF && t != CAP_PT_NREF && t != CAP_PT_POLY && t != CAP_PT_TEXT))
        return ula_intres(res, -1);
    erasenode(n);
    c_delfiglist(n);
    // The program's index variable is set to -1, so it no longer refers to the deleted element.
    uli_setidx(v, -1);
    return ula_intres(res, 0);
}

int ul_defsegbus(ul_program_image *img, ul_value *res)
{
    const ul_value *v = uli_exstkget(img, 1);
    cap_figure_node *n;
    int seg;
    if (nochg() || planclass != DDB_CL_PLAN || !v || segofnum(v->i, &n, &seg) != 0)
        return ula_intres(res, -1);
    // The bus is the segment's level: wires drawn by the program before
    // have theirs only after the connectivity update.
    int k = v->i;
    if (genpostproc() != 0)
        return ula_memerr();
    // Finds the segment again by its number in the updated list; a number that no longer exists
    // gives -1.
    if (segofnum(k, &n, &seg) != 0)
        return ula_intres(res, -1);
    if (c_defsegbus(n, seg, drawnodecb, nullptr) != 0)
        return ula_memerr();
    return ula_intres(res, 0);
}

int ul_delconseg(ul_program_image *img, ul_value *res)
{
    const ul_value *v = uli_exstkget(img, 1);
    cap_figure_node *n;
    int seg, x1, y1, x2, y2;
    // The end points are read before the deletion, because afterwards the segment is no longer
    // there to ask and the tap update needs both of them.
    if (nochg() || planclass != DDB_CL_PLAN || !v || segofnum(v->i, &n, &seg) != 0 ||
        c_getsegcoord(n, seg, &x1, &y1, &x2, &y2) != 0)
        return ula_intres(res, -1);
    // A tap at either end goes with the segment.
    if (c_delconseg(n, seg, 1, drawnodecb, nullptr) != 0 || updbustap(x1, y1, x1, y1, 0, 1) < 0 ||
        updbustap(x2, y2, x2, y2, 0, 1) < 0)
        return ula_memerr();
    return ula_intres(res, 0);
}

int ul_setpartattrib(ul_program_image *img, ul_value *res)
{
    const char *part = ul_argstr(img, 1), *attr = ul_argstr(img, 2), *val = ul_argstr(img, 3);
    if (nochg() || planclass != DDB_CL_PLAN)
        return ula_intres(res, -1);
    // Only the part and attribute names are required; an empty value is passed on.
    if (!part[0] || !attr[0])
        return ula_intres(res, -2);
    cap_figure_node *n = c_nreffind(part), *out = nullptr;
    if (!n)
        return ula_intres(res, -3);
    int r = setplanpartattr(n, attr, val, &out);
    if (r < 0)
        return ula_memerr();
    // Only a return of 1 counts as set and becomes 0 for the program; other values that are not
    // negative become -4.
    return ula_intres(res, r == 1 ? 0 : -4);
}

// ---- Picking -------------------------------------------------------------------------------

int ul_pickelem(ul_program_image *img, ul_value *res)
{
    cap_figure_node *node = nullptr;
    int kind = ul_argint(img, 2), ok = 0, seg;
    // The screen is switched back to graphics only for a kind that can be picked; an unknown one
    // fails without touching the display.
    if (kind >= 1 && kind <= 6)
        restgrscreen();
    switch (kind) {
    case 1:
        ok = pickpoly(&node, 0) >= 0;
        break;
    case 2:
        ok = pickcon(&node, &seg, 0) >= 0;
        break;
    // The segment found along with the connection is not passed on here; ul_pickconseg is the call
    // that reports it.
    case 3:
        ok = pickref(&node, 1) == 0;
        break;
    case 4:
        ok = pickref(&node, 0) == 0;
        break;
    case 5:
        ok = picktext(&node) == 0;
        break;
    default:
        break;
    }
    // The pick functions signal success differently, so the cases reduce it to one flag. The flag
    // holds only with a node that has a pool slot, and the index variable is set to -1 otherwise.
    ok = ok && node && node->poolidx >= 0;
    if (ul_value *v = uli_exstkget(img, 1))
        uli_setidx(v, ok ? node->poolidx : -1);
    return ula_intres(res, ok ? 0 : -1);
}

int ul_pickconseg(ul_program_image *img, ul_value *res)
{
    cap_figure_node *node = nullptr;
    int seg = -1;
    restgrscreen();
    int ok = pickcon(&node, &seg, 0) >= 0 && conofnode(node) && seg >= 0;
    // The program receives the running number that ul_defsegbus, ul_delconseg and ul_conseggrpchg
    // take, not a pool index.
    if (ul_value *v = uli_exstkget(img, 1))
        uli_setidx(v, ok ? numofseg(node, seg) : -1);
    return ula_intres(res, ok ? 0 : -1);
}

// ---- Changes through a copy ------------------------------------------------------------------

// The element of the index argument for a change: its node, null when the
// change is refused or the index names no current node.
cap_figure_node *chgnode(ul_program_image *img)
{
    // Permission is tested first, so a refused change and a stale index look the same to the
    // caller, which answers both with -1.
    return nochg() ? nullptr : nodearg(img, 1);
}

// Copies the element of the index argument: the copy's record, null with
// the result set (-1) or *stop set (memory).
void *copyvar(ul_program_image *img, cap_figure_node *old, ul_value *res, int *stop,
              cap_figure_node **copy)
{
    int err;
    *stop = 0;
    cap_figure_node *n = copyfelem(old, &err);
    if (!n) {
        if (err == -2)
            *stop = ula_memerr();
        else
            ula_intres(res, -1);
        return nullptr;
    }
    // The old index dies with the old element, so the program's variable moves on to the copy and
    // can be used for the next change. The caller then alters the returned record and draws the
    // node.
    uli_setidx(uli_exstkget(img, 1), n->poolidx);
    *copy = n;
    return pooll[n->poolidx]->data;
}

int ul_elemposchg(ul_program_image *img, ul_value *res)
{
    cap_figure_node *old = chgnode(img), *n;
    if (!old)
        return ula_intres(res, -1);
    // The type is read from the old node before copying, since copyvar deletes that node on
    // success.
    int t = slottype(old->poolidx);
    if (t != CAP_PT_UREF && t != CAP_PT_NREF && t != CAP_PT_TEXT && t != CAP_PT_POLY)
        return ula_intres(res, -2);
    if (badnum(img, 2) || badnum(img, 3))
        return ula_intres(res, -1);
    float x = (float)(ul_argdbl(img, 2) * CAP_UL_M2DSU), y = (float)(ul_argdbl(img, 3) * CAP_UL_M2DSU);
    int stop;
    void *rec = copyvar(img, old, res, &stop, &n);
    if (!rec)
        return stop;
    if (t == CAP_PT_UREF || t == CAP_PT_NREF) {
        // Named and unnamed placements begin with the same fields.
        static_cast<cap_uref *>(rec)->x = x;
        static_cast<cap_uref *>(rec)->y = y;
    } else if (t == CAP_PT_TEXT) {
        static_cast<cap_text *>(rec)->x = x;
        static_cast<cap_text *>(rec)->y = y;
    } else {
        cap_polygon *p = static_cast<cap_polygon *>(rec);
        if (p->pn > 0) {
            // The first point goes to the given position and the others keep their distance from
            // it. With first point (10,10) and target (15,8) the shift is (5,-2), so (20,10)
            // becomes (25,8). The shift is taken before the loop because the loop overwrites the
            // first point.
            double dx = x - p->pts[0].x, dy = y - p->pts[0].y;
            for (int k = 0; k < p->pn; k++) {
                p->pts[k].x = (float)(p->pts[k].x + dx);
                p->pts[k].y = (float)(p->pts[k].y + dy);
            }
        }
    }
    // The copy's extent was possibly worked out before the change, so it is marked invalid before
    // the node is drawn.
    n->boxvalid = 0;
    drawnode(n);
    return ula_intres(res, 0);
}

int ul_elemangchg(ul_program_image *img, ul_value *res)
{
    cap_figure_node *old = chgnode(img), *n;
    if (!old)
        return ula_intres(res, -1);
    int t = slottype(old->poolidx);
    if (t != CAP_PT_UREF && t != CAP_PT_NREF && t != CAP_PT_TEXT)
        return ula_intres(res, -2);
    if (badnum(img, 2))
        return ula_intres(res, -1);
    float a = (float)ul_argdbl(img, 2);
    int stop;
    void *rec = copyvar(img, old, res, &stop, &n);
    if (!rec)
        return stop;
    // Named and unnamed placements share their leading fields, so one cast serves both; a text has
    // a record of its own.
    if (t == CAP_PT_TEXT)
        static_cast<cap_text *>(rec)->angle = a;
    else
        static_cast<cap_uref *>(rec)->angle = a;
    n->boxvalid = 0;
    drawnode(n);
    return ula_intres(res, 0);
}

int ul_elemsizechg(ul_program_image *img, ul_value *res)
{
    cap_figure_node *old = chgnode(img), *n;
    double h = ul_argdbl(img, 2);
    // The height test is written so that NaN fails as well as zero and negative values. Only texts
    // have a size; other elements give -2.
    if (!old || !(h > 0) || badnum(img, 2))
        return ula_intres(res, -1);
    if (slottype(old->poolidx) != CAP_PT_TEXT)
        return ula_intres(res, -2);
    int stop;
    void *rec = copyvar(img, old, res, &stop, &n);
    if (!rec)
        return stop;
    static_cast<cap_text *>(rec)->size = (float)(h * CAP_UL_M2TEXT);
    n->boxvalid = 0;
    drawnode(n);
    return ula_intres(res, 0);
}

int ul_elemmirrchg(ul_program_image *img, ul_value *res)
{
    cap_figure_node *old = chgnode(img), *n;
    int m = ul_argint(img, 2);
    if (!old || m < 0 || m > 1)
        return ula_intres(res, -1);
    int t = slottype(old->poolidx);
    // Polygons can be moved but have no angle or mirror field, so they are refused here as in
    // ul_elemangchg.
    if (t != CAP_PT_UREF && t != CAP_PT_NREF && t != CAP_PT_TEXT)
        return ula_intres(res, -2);
    int stop;
    void *rec = copyvar(img, old, res, &stop, &n);
    if (!rec)
        return stop;
    if (t == CAP_PT_TEXT) {
        static_cast<cap_text *>(rec)->mirror = (unsigned char)m;
    } else if (t == CAP_PT_NREF) {
        // The name resolution bit stays.
        cap_nref *r = static_cast<cap_nref *>(rec);
        // Only the lowest bit is the mirror flag: a stored 3 becomes 2 when mirroring is switched
        // off, and the upper bit survives.
        r->mirror = (unsigned char)((r->mirror & ~1) | m);
    } else {
        static_cast<cap_uref *>(rec)->mirror = (unsigned char)m;
    }
    n->boxvalid = 0;
    drawnode(n);
    return ula_intres(res, 0);
}

// ---- Group -----------------------------------------------------------------------------------

// Sets or clears the group flag of node: set shows the group highlighted,
// clear draws the node plain again.
void setgrpflag(cap_figure_node *n, int sel)
{
    // The flag is changed in the node itself, without a copy, so the element keeps its index when
    // it joins or leaves the group.
    if (sel) {
        n->flags |= CAP_FL_GROUP;
        restgrscreen();
        highlattr(CAP_FL_GROUP);
    } else {
        n->flags &= ~CAP_FL_GROUP;
        drawnode(n);
    }
}

int ul_elemgrpchg(ul_program_image *img, ul_value *res)
{
    cap_figure_node *n = chgnode(img);
    int sel = ul_argint(img, 2);
    if (!n || sel < 0 || sel > 1)
        return ula_intres(res, -1);
    int t = slottype(n->poolidx);
    if (t != CAP_PT_UREF && t != CAP_PT_NREF && t != CAP_PT_POLY && t != CAP_PT_TEXT &&
        t != CAP_PT_CON)
        return ula_intres(res, -2);
    // A connection carries the group mark on each segment as well as on its node, so all its
    // segments follow the node here; ul_conseggrpchg handles a single one.
    if (cap_connection *c = conofnode(n))
        for (int i = 0; i < c->sn; i++)
            c->seg[i].attrib = (unsigned char)(sel ? c->seg[i].attrib | CAP_SEG_GROUP
                                                   : c->seg[i].attrib & ~CAP_SEG_GROUP);
    setgrpflag(n, sel);
    return ula_intres(res, 0);
}

int ul_conseggrpchg(ul_program_image *img, ul_value *res)
{
    const ul_value *v = uli_exstkget(img, 1);
    int sel = ul_argint(img, 2), seg;
    cap_figure_node *n;
    // The segment lookup stands before the range test of the flag, but nothing is changed until
    // both have passed.
    if (nochg() || planclass != DDB_CL_PLAN || !v || segofnum(v->i, &n, &seg) != 0 || sel < 0 ||
        sel > 1)
        return ula_intres(res, -1);
    cap_connection *c = conofnode(n);
    if (sel)
        c->seg[seg].attrib |= CAP_SEG_GROUP;
    else
        c->seg[seg].attrib &= ~CAP_SEG_GROUP;
    // The node stays in the group as long as one of its segments does. With two marked segments,
    // clearing the first only redraws the node; clearing the second also removes the node's flag.
    int any = 0;
    for (int i = 0; i < c->sn; i++)
        any |= (c->seg[i].attrib & CAP_SEG_GROUP) != 0;
    if (sel || !any)
        setgrpflag(n, sel);
    else
        drawnode(n);
    return ula_intres(res, 0);
}

// Connects each User Language name with its function; a new function becomes callable by adding
// its pair here, as the count is taken from the array.
const ul_stdentry xskfcts[] = {
    {"xsk_clearpoints", ul_clearpoints},     {"xsk_conseggrpchg", ul_conseggrpchg},
    {"xsk_deflibname", ul_deflibname},       {"xsk_defloglname", ul_defloglname},
    {"xsk_defsegbus", ul_defsegbus},         {"xsk_delconseg", ul_delconseg},
    {"xsk_delelem", ul_delelem},             {"xsk_elemangchg", ul_elemangchg},
    {"xsk_elemgrpchg", ul_elemgrpchg},       {"xsk_elemmirrchg", ul_elemmirrchg},
    {"xsk_elemposchg", ul_elemposchg},       {"xsk_elemsizechg", ul_elemsizechg},
    {"xsk_pickconseg", ul_pickconseg},       {"xsk_pickelem", ul_pickelem},
    {"xsk_setpartattrib", ul_setpartattrib}, {"xsk_storecon", ul_storecon},
    {"xsk_storelabel", ul_storelabel},       {"xsk_storepart", ul_storepart},
    {"xsk_storepoint", ul_storepoint},       {"xsk_storepoly", ul_storepoly},
    {"xsk_storetext", ul_storetext},
};

} // namespace

int xskulfctinit()
{
    return ul_regnamed(xskfcts, static_cast<int>(sizeof xskfcts / sizeof xskfcts[0]));
}

} // namespace xsk
