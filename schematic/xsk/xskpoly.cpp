// Schematic editor: graphic lines, dotted lines, graphic areas and contact
// areas with arcs -- drawing them point by point, moving, copying and
// deleting them, inserting and moving corners and shifting segments.
//
// While a polygon is drawn its points live in a local list; the pool block
// is rebuilt from it after every change, an area shown as an outline
// (editing type 16) until it is finished.
#include "schematic/xsk/xskedit.h"

#include <math.h>
#include <string.h>

#include <vector>

#include "base/memalloc.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/geometry/polybuf.h"
#include "schematic/caprec.h"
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

// newpolyelem switches on the codes of this menu, 0 and 1 and 3 to 7, so menu lines and cases must
// change together.
#define GINMENU 102
// The menu of emoveaseg, with its own codes: 0, 2, 3 and 4.
#define POINTMENU 101

namespace {

// Every type other than these two counts as closed, and the drawing, corner and segment code wraps
// from the last point to the first for it.
int isopen(int ptype)
{
    return ptype == CAP_POLY_LINE || ptype == CAP_POLY_DOTTED;
}

// Yields null for a null node, a node without a pool slot and a slot that holds another element
// type.
cap_polygon *polyof(const cap_figure_node *n)
{
    if (!n || n->poolidx < 0 || pooll[n->poolidx]->type != CAP_PT_POLY)
        return nullptr;
    return static_cast<cap_polygon *>(pooll[n->poolidx]->data);
}

// Replaces the block of a polygon slot: 0, or -1 out of memory (the old
// block stays).
int setblock(int idx, int selector, int ptype, const lay_poly_point *p, int n)
{
    // Room for one point is reserved even when n is 0, as for an element whose first point is not
    // yet set.
    cap_polygon *b = static_cast<cap_polygon *>(
        c_dimdatablk(n > 0 ? n : 1, sizeof(cap_polygon), sizeof(lay_poly_point)));
    if (!b)
        return -1;
    memset(b, 0, sizeof(cap_polygon));
    b->selector = selector;
    b->ptype = static_cast<unsigned char>(ptype);
    b->pn = n;
    // An empty vector may pass a null p, so the copy is skipped for n 0.
    if (n > 0)
        memcpy(b->pts, p, sizeof(lay_poly_point) * n);
    // Freed after the copy, so p may point into the old block.
    m_free(pooll[idx]->data);
    pooll[idx]->data = b;
    return 0;
}

lay_poly_point pt(double x, double y, int kind)
{
    lay_poly_point p;
    // Coordinates are kept in single precision, so a double handed in can come back slightly
    // rounded.
    p.x = (float)x;
    p.y = (float)y;
    p.kind = (unsigned char)kind;
    return p;
}

int loaded()
{
    if (planclass < 0) {
        illcall();
        return 0;
    }
    return 1;
}

} // namespace

// Moves the XSK_PTMARK mark of an open line to its last real corner: old marks are reset to 0
// first, and with clear set none is put back. Closed types and empty lists are left alone.
void updtmppline(lay_poly_point *p, int n, int ptype, int clear)
{
    if (!isopen(ptype) || n <= 0)
        return;
    for (int i = 0; i < n; i++)
        if (p[i].kind == XSK_PTMARK)
            p[i].kind = 0;
    if (clear)
        return;
    // A last point with a kind is an arc centre and cannot carry the mark, so the point before it
    // does: with n 4 and p[3] a centre, k is 2.
    int k = n >= 2 && p[n - 1].kind != 0 ? n - 2 : n - 1;
    p[k].kind = XSK_PTMARK;
}

// Feeds the points through the shared polygon buffer of polybuf.h and hands the buffer over in
// out, where the caller frees it with m_free. Returns the new point count, -2 out of memory or -1
// for a polygon the buffer refuses; out is set on success alone.
int normpoly(const lay_poly_point *p, int n, int closed, lay_poly_point **out)
{
    // Points left from an earlier use of the buffer would otherwise join this polygon.
    p_clearpoly();
    for (int i = 0; i < n; i++) {
        int r = p_storepoly(p[i].x, p[i].y, p[i].kind == XSK_PTMARK ? 0 : p[i].kind);
        if (r != 0) {
            p_clearpoly();
            return r == -2 ? -2 : -1;
        }
    }
    if (closed) {
        int r = p_termpoly();
        if (r != 0) {
            p_clearpoly();
            return r == -2 ? -2 : -1;
        }
    }
    *out = p_polyl;
    // The globals are detached from the memory now owned by the caller, so that the next
    // p_clearpoly or p_storepoly does not touch it.
    int m = p_polyn;
    p_polyl = nullptr;
    p_polyn = 0;
    maxpoly = 0;
    return m;
}

// The drawing loop behind new elements and corner changes. It starts from a copy of pts, without
// corner start if movecorner is set, and puts each new point in at index f. Returns the finished
// node, or null after a cancel, an error or too few points. Attributes are left to the caller, and
// the callers run c_savestate first because several exits go through abortfunc.
cap_figure_node *newpolyelem(int ptype, int selector, const lay_poly_point *pts, int n, int start,
                             int movecorner)
{
    std::vector<lay_poly_point> p;
    for (int i = 0; i < n; i++)
        if (!(movecorner && i == start))
            p.push_back(pt(pts[i].x, pts[i].y, pts[i].kind == XSK_PTMARK ? 0 : pts[i].kind));
    int open = isopen(ptype);
    int showtype = open ? ptype : XSK_PTEDIT;
    int idx = ci_newpoly(selector, showtype, p.data(), (int)p.size());
    if (idx < 0) {
        vi_sizeerr();
        return nullptr;
    }
    cap_figure_node *node =
        c_creafiglist(ptype == CAP_POLY_BORDER ? nullptr : figlend, idx);
    if (!node) {
        // No node refers to the slot yet, so it has to be released by hand.
        ci_poolrel(idx);
        c_purgepool();
        vi_sizeerr();
        return nullptr;
    }
    dispflist(node, 2);
    // f is the index the next point gets. With four corners and start 1, moving leaves three
    // points and f 1, the gap of the removed corner; inserting keeps four and sets f 2, right
    // behind the picked corner.
    int f = n == 0 ? 0 : movecorner ? start : (start + 1 > (int)p.size() ? 0 : start + 1);
    if (f > (int)p.size())
        f = 0;
    int arcdir = 0;
    for (;;) {
        int m = (int)p.size();
        // The neighbours of the gap at f. With m 3 and f 3, prev is 2, and next is 0 for a closed
        // area but -1 for an open line, which has nothing behind its end.
        int prev = m ? (f - 1 + m) % m : -1;
        int next = open && f >= m ? -1 : (m ? f % m : -1);
        int r;
        if (m == 0) {
            r = graphin(-1, 0, 0, XSK_NOCOL, 0, 0, XSK_NOCOL);
        } else if (arcdir) {
            // The centre of an arc is awaited, so its start point goes along as the reference.
            r = graphin(-3, p[prev].x, p[prev].y, XSK_COLDOC, 0, 0, XSK_NOCOL);
        } else if (m >= 2 && p[prev].kind != 0) {
            // The point before the gap is a centre, so the input is the arc's end; the mode passed
            // follows the direction, 1 or 2.
            const lay_poly_point &s = p[(prev - 1 + m) % m];
            r = graphin(p[prev].kind == 1 ? -4 : -5, s.x, s.y, XSK_COLDOC, p[prev].x, p[prev].y,
                        XSK_NOCOL);
        } else if (open && f == 0) {
            // At the front of an open line prev wraps to the far end, which is no neighbour, so
            // p[0] alone is used.
            r = graphin(-1, p[0].x, p[0].y, XSK_COLDOC, 0, 0, XSK_NOCOL);
        } else if (next >= 0 && m >= 2) {
            r = graphin(-1, p[prev].x, p[prev].y, XSK_COLDOC, p[next].x, p[next].y, XSK_COLDOC);
        } else {
            r = graphin(-1, p[prev].x, p[prev].y, XSK_COLDOC, 0, 0, XSK_NOCOL);
        }
        int add = r == XSK_INPOINT, finish = 0;
        if (!add) {
            int c = stdmenumouse(GINMENU, 0, 1);
            switch (c) {
            case 0:
                finish = 1;
                break;
            case 1:
                if (m > 0) {
                    // Removes the point before the gap, and f steps back with it: f 2 drops point
                    // 1 and becomes 1. At f 0 prev is the last point, behind f, so f stays.
                    p.erase(p.begin() + prev);
                    if (prev < f)
                        f--;
                    if (f > (int)p.size())
                        f = (int)p.size();
                }
                break;
            case 3:
                // The offset counts from the previous point, or from cp while there is none. Zero
                // means a point was entered, which is then taken from hg_mswsx and hg_mswsy like a
                // mouse point.
                add = jumprel(m ? p[prev].x : cp.nx, m ? p[prev].y : cp.ny) == 0;
                break;
            case 4:
                add = jumpabs() == 0;
                break;
            case 5:
            case 6:
                // An arc needs a real corner as its start: not an empty list, not another centre,
                // and not the front of an open line.
                if (m == 0 || p[prev].kind != 0 || (open && f == 0))
                    hg_prtdialog(xskmsg("MSGARCSTART"));
                else
                    arcdir = c == 5 ? 1 : 2;
                break;
            case 7:
            case XSK_CODECANCEL:
                abortfunc();
                return nullptr;
            default:
                break;
            }
        }
        if (finish)
            break;
        if (add) {
            double x = hg_mswsx, y = hg_mswsy;
            int mm = (int)p.size();
            // The new point ends an arc, so it is adjusted against the arc's start and centre.
            if (mm >= 2 && p[prev].kind != 0) {
                const lay_poly_point &s = p[(prev - 1 + mm) % mm];
                adjarcend(s.x, s.y, p[prev].x, p[prev].y, x, y, &x, &y);
            }
            // The new point also starts the arc that follows, so it is adjusted against that arc's
            // end, working on from the result of the first adjustment.
            if (next >= 0 && mm >= 2 && p[next].kind != 0) {
                const lay_poly_point &e = p[(next + 1) % mm];
                adjarcend(e.x, e.y, p[next].x, p[next].y, x, y, &x, &y);
            }
            // While arcdir is set this stores the centre, with the direction as its kind; arcdir
            // is then reset so that the next point is the arc's end.
            p.insert(p.begin() + (f > mm ? mm : f), pt(x, y, arcdir));
            f++;
            arcdir = 0;
        }
        // The old outline is taken off the screen while its points are still in the block, and the
        // new one is drawn after the swap.
        dispflist(node, 1);
        if (setblock(idx, selector, showtype, p.data(), (int)p.size()) != 0) {
            vi_sizeerr();
            abortfunc();
            return nullptr;
        }
        dispflist(node, 2);
    }
    dispflist(node, 1);
    // A single point makes no element, so the node goes without a message.
    if (p.size() < 2) {
        c_delfiglist(node);
        return nullptr;
    }
    // A start and a centre alone stand for a full circle, made of two half arcs through the
    // opposite point. With s (0, 0) and c (5, 0) that point is (10, 0).
    if (open && p.size() == 2 && p[1].kind != 0) {
        lay_poly_point s = p[0], c = p[1];
        p = {s, c, pt(2.0 * c.x - s.x, 2.0 * c.y - s.y, 0), c, s};
    }
    lay_poly_point *q;
    int m = normpoly(p.data(), (int)p.size(), !open, &q);
    if (m < 0) {
        if (m == -1)
            badpolyerr();
        else
            vi_sizeerr();
        abortfunc();
        return nullptr;
    }
    // The block gets its real type here in place of the editing type. setblock copies q, so q is
    // freed whatever the result.
    int r = setblock(idx, selector, ptype, q, m);
    m_free(q);
    if (r != 0) {
        vi_sizeerr();
        abortfunc();
        return nullptr;
    }
    figlchanged = 1;
    dispflist(node, 2);
    return node;
}

static cap_figure_node *newpoly(int ptype)
{
    c_savestate();
    return newpolyelem(ptype, 0, nullptr, 0, 0, 0);
}

int edocline()
{
    return loaded() && newpoly(CAP_POLY_LINE) ? 0 : -1;
}

int edashline()
{
    return loaded() && newpoly(CAP_POLY_DOTTED) ? 0 : -1;
}

int edocarea()
{
    return loaded() && newpoly(CAP_POLY_AREA) ? 0 : -1;
}

int econtarea()
{
    // Covers the case without a loaded plan too, as a negative class differs from 802.
    if (planclass != 802) {
        illcall();
        return -1;
    }
    return newpoly(CAP_POLY_CONTACT) ? 0 : -1;
}

// A new figure node for a polygon slot, drawn, with the attributes of
// the node it replaces.
static cap_figure_node *placepoly(int idx, const cap_figure_node *from)
{
    cap_figure_node *n = c_creafiglist(c_flinsptr(idx), idx);
    if (!n) {
        // The slot has no owner yet; this function releases it, so callers must not do it again.
        ci_poolrel(idx);
        c_purgepool();
        vi_sizeerr();
        return nullptr;
    }
    if (from)
        transfattr(n, from);
    dispflist(n, 2);
    return n;
}

// Moves or copies a polygon, held at the picked corner k.
int chgareapos(int move)
{
    c_savestate();
    cap_figure_node *node;
    int k = pickpoly(&node, 1);
    if (k < 0)
        return -1;
    const cap_polygon *g = polyof(node);
    // A plan has one border, which may be moved but not copied.
    if (!move && g->ptype == CAP_POLY_BORDER) {
        hg_prtdialog(xskmsg("MSGONEBORDER"));
        return -1;
    }
    // The points are made relative to the picked corner and get the placed position added at the
    // end. A corner at (30, 20) turns (50, 20) into (20, 0), and placing it at (100, 70) gives
    // (120, 70).
    double cx = g->pts[k].x, cy = g->pts[k].y;
    std::vector<lay_poly_point> rel(g->pts, g->pts + g->pn);
    for (auto &q : rel) {
        q.x = (float)(q.x - cx);
        q.y = (float)(q.y - cy);
    }
    // Built before the original is removed, so running out of memory here leaves the drawing as it
    // was.
    int idx = ci_newpoly(g->selector, g->ptype, rel.data(), g->pn);
    if (idx < 0) {
        vi_sizeerr();
        return -1;
    }
    if (move) {
        remfigscr(node);
        c_delfiglist(node);
    }
    // The cursor starts on the picked corner, so the polygon first appears where it was.
    hg_mswsx = cx;
    hg_mswsy = cy;
    if (inpoint(idx, cx, cy, cx, cy) != 0) {
        ci_poolrel(idx);
        c_purgepool();
        abortfunc();
        return -1;
    }
    cap_polygon *ng = static_cast<cap_polygon *>(pooll[idx]->data);
    for (int i = 0; i < ng->pn; i++) {
        ng->pts[i].x = (float)(ng->pts[i].x + hg_mswsx);
        ng->pts[i].y = (float)(ng->pts[i].y + hg_mswsy);
    }
    return placepoly(idx, node) ? 0 : -1;
}

// mode 1 moves the picked corner and 0 inserts behind it; either way newpolyelem builds a new
// element, which can go on taking further points.
int chgacorner(int mode)
{
    c_savestate();
    cap_figure_node *node;
    int k = pickpoly(&node, mode);
    if (k < 0)
        return -1;
    const cap_polygon *g = polyof(node);
    remfigscr(node);
    c_delfiglist(node);
    cap_figure_node *n = newpolyelem(g->ptype, g->selector, g->pts, g->pn, k, mode);
    if (!n)
        return -1;
    transfattr(n, node);
    return 0;
}

int emovearea()
{
    return loaded() ? chgareapos(1) : -1;
}

int ecopyarea()
{
    return loaded() ? chgareapos(0) : -1;
}

int einsacorner()
{
    return loaded() ? chgacorner(0) : -1;
}

int emoveacorner()
{
    return loaded() ? chgacorner(1) : -1;
}

int edelarea()
{
    if (!loaded())
        return -1;
    c_savestate();
    cap_figure_node *node;
    if (pickpoly(&node, 0) < 0)
        return -1;
    remfigscr(node);
    c_delfiglist(node);
    return 0;
}

// Shifts the segment from point i to the next one parallel to itself until its line runs through
// (x, y).
void shiftseg(lay_poly_point *p, int n, int closed, int i, double x, double y)
{
    int j = (i + 1) % n;
    double dx = p[j].x - p[i].x, dy = p[j].y - p[i].y, l = hypot(dx, dy);
    // A segment without length has no normal to shift along.
    if (l <= 1e-20)
        return;
    // t is the distance of (x, y) from the line along the unit normal. From (0, 0) to (10, 0) with
    // (4, 3) the normal is (0, 1) and t is 3, so both ends rise by 3; the 4 along the segment is
    // ignored.
    double nx = -dy / l, ny = dx / l, t = nx * (x - p[i].x) + ny * (y - p[i].y);
    // On a small closed polygon the two walks below can meet, and no point may be shifted twice.
    std::vector<char> moved(n, 0);
    auto mv = [&](int k) {
        if (moved[k])
            return;
        moved[k] = 1;
        p[k].x = (float)(p[k].x + t * nx);
        p[k].y = (float)(p[k].y + t * ny);
    };
    mv(i);
    mv(j);
    // arcs hanging at either end move with the segment as a whole
    for (int dir = -1; dir <= 1; dir += 2) {
        // Walks backwards from i and then forwards from j, two points a step: the centre c and the
        // arc's far end b. Shifting both keeps the radius, and b may be the start of another arc.
        int k = dir < 0 ? i : j, stop = dir < 0 ? j : i;
        for (;;) {
            int c = k + dir, b = k + 2 * dir;
            // An open line has no neighbours beyond its ends, so the indices must not wrap.
            if (!closed && (c < 0 || c >= n || b < 0 || b >= n))
                break;
            c = (c + n) % n;
            b = (b + n) % n;
            if (p[c].kind == 0 || c == stop || moved[c])
                break;
            mv(c);
            if (b == stop || moved[b])
                break;
            mv(b);
            k = b;
        }
    }
}

int emoveaseg()
{
    if (!loaded())
        return -1;
    cap_figure_node *node;
    int i = pickpoly(&node, 0);
    if (i < 0)
        return -1;
    const cap_polygon *g = polyof(node);
    if (g->pn <= 1)
        return 0;
    c_savestate();
    int n = g->pn, j = (i + 1) % n, closed = !isopen(g->ptype);
    // A kind at either end means the segment is half of an arc, which has no straight line to
    // shift.
    if (g->pts[i].kind != 0 || g->pts[j].kind != 0) {
        hg_prtdialog(xskmsg("MSGPOLYARCC"));
        return -1;
    }
    std::vector<lay_poly_point> p(g->pts, g->pts + n);
    int ptype = g->ptype, selector = g->selector;
    remfigscr(node);
    c_delfiglist(node);
    double x, y;
    for (;;) {
        if (graphin(-6, p[i].x, p[i].y, XSK_COLDOC, p[j].x, p[j].y, XSK_NOCOL) == XSK_INPOINT)
            break;
        // The menu works with the mouse as well, so the position is saved and put back if code 0
        // accepts it.
        double cx = hg_mswsx, cy = hg_mswsy;
        int c = stdmenumouse(POINTMENU, 0, 1);
        if (c == 0) {
            hg_mswsx = cx;
            hg_mswsy = cy;
            break;
        }
        if ((c == 2 && jumprel(p[i].x, p[i].y) == 0) || (c == 3 && jumpabs() == 0))
            break;
        if (c == 4 || c == XSK_CODECANCEL) {
            abortfunc();
            return -1;
        }
    }
    x = hg_mswsx;
    y = hg_mswsy;
    // Works on the copy p, and normpoly then checks the result, since a shift can make the polygon
    // invalid.
    shiftseg(p.data(), n, closed, i, x, y);
    lay_poly_point *q;
    int m = normpoly(p.data(), n, closed, &q);
    if (m < 0) {
        if (m == -1)
            badpolyerr();
        else
            vi_sizeerr();
        abortfunc();
        return -1;
    }
    int idx = ci_newpoly(selector, ptype, q, m);
    m_free(q);
    if (idx < 0) {
        vi_sizeerr();
        abortfunc();
        return -1;
    }
    return placepoly(idx, node) ? 0 : -1;
}

} // namespace xsk
