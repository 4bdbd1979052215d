// Polygons of the element being edited: new areas of every type entered
// with the mouse, moved, copied, resized, reshaped and deleted.
#include <math.h>
#include <string.h>

#include <initializer_list>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/geometry/polybuf.h"
#include "layout/geometry/polyext.h"
#include "layout/layrec.h"
#include "layout/laysetup.h"
#include "layout/rules/rulesys.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vog/vogarea.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogplace.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogundo.h"
#include "layouteditor/vogwait.h"

namespace vog {

namespace {

// Outline style handed to hg_wspoly: drawrun draws its runs open, drawtmp draws an outline without
// marks closed.
#define ST_OPEN 2
#define ST_CLOSED 0

// Guard of the menu functions limited to certain element classes; they call it before any prompt
// or pick, so a refused call changes nothing.
int isclass(std::initializer_list<int> classes)
{
    for (int c : classes)
        if (planclass == c)
            return 1;
    return 0;
}

// A range test, so it holds for every class number from DDB_CL_LAYOUT through DDB_CL_PAD.
int anyclass()
{
    return planclass >= DDB_CL_LAYOUT && planclass <= DDB_CL_PAD;
}

// The pointer holds only until the record is resized: inspoint and takebuffer may put a new block
// into the slot, so callers fetch the record again after them. The slot must hold a polygon, since
// the cast checks nothing.
lay_poly_rec *recof(int idx)
{
    return static_cast<lay_poly_rec *>(pooll[idx]->data);
}

// Kinds 1 and 2 are arc centres, kind 0 is a corner. The mark bit is masked out first because the
// test also runs on points that are marked for the temporary outline.
int iscentre(const lay_poly_point &p)
{
    int k = p.kind & ~VOG_KINDMARK;
    return k == 1 || k == 2;
}

// Highlight of the net of the polygon being entered: one request of ours.
struct netmark {
    // The net highlighted by this object, -1 for none. Every path out of a function that called
    // on() has to call off(), or the highlight stays.
    int net = -1;
    void on(int n)
    {
        // A polygon without a net (-1) requests no highlight, so net stays -1 and off() has
        // nothing to undo.
        if (n >= 0) {
            highlnet(n);
            updhighlscr();
            net = n;
        }
    }
    void off()
    {
        if (net >= 0) {
            dehlnet(net);
            updhighlscr();
        }
        // Resetting the net makes a second off() harmless.
        net = -1;
    }
};

// One open run of the temporary outline, arc centres at its ends left out.
void drawrun(const lay_poly_point *p, int n, int col)
{
    // A centre at the end of a run has lost the arc end on its other side, so no arc can be drawn
    // from it. The run centre, A, B is drawn as A to B.
    while (n > 0 && iscentre(p[0]))
        p++, n--;
    while (n > 0 && iscentre(p[n - 1]))
        n--;
    if (n >= 2)
        hg_wspoly(p, n, ST_OPEN, col, 3);
}

// The temporary outline in exclusive-or (a second call erases it): closed
// unless the type is a documentary line, open after every marked point.
void drawtmp(const lay_poly_rec *r, int type)
{
    int n = r->npoints;
    // A single point has no segment to show.
    if (n < 2)
        return;
    int col = laycolor(r->layer);
    if (col <= 0)
        col = 15;
    lay_poly_point *buf = static_cast<lay_poly_point *>(m_malloc(sizeof(lay_poly_point) * (n + 1)));
    if (!buf)
        return;
    // The first marked point decides where drawing starts; without one the outline is drawn in one
    // piece.
    int first = -1;
    for (int i = 0; i < n && first < 0; i++)
        if (r->points[i].kind & VOG_KINDMARK)
            first = i;
    if (first < 0) {
        for (int i = 0; i < n; i++)
            buf[i] = r->points[i];
        if (type == VOG_PTDOCLINE)
            drawrun(buf, n, col);
        else
            hg_wspoly(buf, n, ST_CLOSED, col, 3);
        m_free(buf);
        return;
    }
    int k = 0;
    // Starts behind the first mark and ends on it, so the last run is flushed as well. With four
    // points and a mark on point 1 the order is 2, 3, 0, 1, drawn as one open run: the segment
    // from 1 to 2 is missing.
    for (int s = 1; s <= n; s++) {
        lay_poly_point p = r->points[(first + s) % n];
        int mark = p.kind & VOG_KINDMARK;
        p.kind &= ~VOG_KINDMARK;
        buf[k++] = p;
        if (mark) {
            drawrun(buf, k, col);
            k = 0;
        }
    }
    m_free(buf);
}

void clearmarks(lay_poly_point *p, int n)
{
    // Marks serve the temporary outline and must be gone before points are stored for good.
    for (int i = 0; i < n; i++)
        p[i].kind &= ~VOG_KINDMARK;
}

// Grows the record of slot idx by one point at i: 0, or -1 out of memory.
int inspoint(int idx, int i, double x, double y, int kind)
{
    // i may run from 0 to the point count; the count itself appends. With three points and i = 1,
    // points 1 and 2 move to 2 and 3. On failure the slot keeps its old record.
    lay_poly_rec *r = recof(idx);
    lay_poly_rec *nr = static_cast<lay_poly_rec *>(
        l_redimdatablk(r, r->npoints + 1, sizeof(lay_poly_rec), sizeof(lay_poly_point)));
    if (!nr)
        return -1;
    // The slot must take the new address at once, as the old block may be gone after the resize.
    pooll[idx]->data = nr;
    memmove(nr->points + i + 1, nr->points + i, sizeof(lay_poly_point) * (nr->npoints - i));
    nr->points[i] = lay_poly_point{static_cast<float>(x), static_cast<float>(y),
                                   static_cast<unsigned char>(kind)};
    nr->npoints++;
    return 0;
}

void delpoint(int idx, int i)
{
    // The block is not shrunk; the next inspoint sizes it from the reduced point count.
    lay_poly_rec *r = recof(idx);
    memmove(r->points + i, r->points + i + 1, sizeof(lay_poly_point) * (r->npoints - i - 1));
    r->npoints--;
}

// The polygon buffer filled from the points (marks removed) and, unless the
// type is a documentary line, closed and checked: 0, -1 invalid, -2 memory.
int normpoly(const lay_poly_point *p, int n, int type)
{
    // The buffer is shared, so leftovers of an earlier polygon are cleared first. After a failure
    // it may hold part of the points, and the callers clear it.
    p_clearpoly();
    for (int i = 0; i < n; i++) {
        int r = p_storepoly(p[i].x, p[i].y, p[i].kind & ~VOG_KINDMARK);
        if (r != 0)
            return r == -2 ? -2 : -1;
    }
    // A documentary line stays open, so the closing step and its check are skipped.
    if (type == VOG_PTDOCLINE)
        return 0;
    return p_termpoly();
}

// The record of slot idx replaced by the polygon buffer's points: 0, -1.
int takebuffer(int idx)
{
    // To be called only after normpoly returned 0. The point count is taken from the buffer, so it
    // may differ from what was entered. On failure the buffer is left filled for the caller to
    // clear.
    lay_poly_rec *r = recof(idx);
    lay_poly_rec *nr = static_cast<lay_poly_rec *>(
        l_redimdatablk(r, p_polyn, sizeof(lay_poly_rec), sizeof(lay_poly_point)));
    if (!nr)
        return -1;
    pooll[idx]->data = nr;
    memcpy(nr->points, p_polyl, sizeof(lay_poly_point) * p_polyn);
    nr->npoints = p_polyn;
    p_clearpoly();
    return 0;
}

// A copy of a polygon record in a new slot (its type byte set to type):
// the index, -1 out of memory.
int copypoly(const lay_poly_rec *r, int type, int mirvis)
{
    return li_newpoly(r->layer, r->net, type, mirvis, r->points, r->npoints);
}

// Node of slot idx in place of old (right behind it), old erased and
// deleted: the new node, null out of memory (the slot released).
lay_figure_node *replacepoly(lay_figure_node *old, int idx)
{
    // The new node is made before the old one is touched: old gives the list position, and if
    // memory runs out the old polygon is still in place. The caller must not release idx again
    // after a null result.
    lay_figure_node *n = l_creafiglist(old, idx);
    if (!n) {
        l_poolrel(idx);
        return nullptr;
    }
    remfigscr(old);
    l_delfiglist(old);
    return n;
}

// The picked polygon: 1 with node and record, 0 nothing (reported), -1.
int pickarea(int corner, lay_figure_node **node, int *index)
{
    // With corner 1 the callers use the index as a corner, with corner 0 as the first point of an
    // edge that runs to the next point.
    int k = pickpoly(node, corner);
    if (k < 0)
        return 0;
    *index = k;
    return 1;
}

// Returns -1 so that a menu function can report and leave in one statement.
int memfail()
{
    vi_sizeerr();
    return -1;
}

} // namespace

// ---- Polygon input -------------------------------------------------------------------

void updtmppline(lay_poly_point *pts, int n, int type, int final)
{
    // Other types are closed, so their outline needs no gap between the last and the first point.
    if (type != VOG_PTDOCLINE || n <= 0)
        return;
    if (final) {
        clearmarks(pts, n);
        return;
    }
    // A trailing centre still lacks its arc end, so the mark goes to the point before it. For A,
    // B, centre the mark sits on B; drawtmp then starts with the centre, drops it and draws A to
    // B.
    int last = n - 1;
    if (n > 1 && iscentre(pts[last]))
        last--;
    pts[last].kind |= VOG_KINDMARK;
}

// Enters a polygon point by point, or edits the copy passed in pts. With drop set, point ins is
// left out and input starts in its place; otherwise input starts behind ins. The callers here call
// l_savestate first, since a cancelled input goes through abortfunc. Null means cancelled, too few
// points, invalid or out of memory.
lay_figure_node *newpolyelem(int type, int mirvis, int layer, int net, const lay_poly_point *pts,
                             int n, int ins, int drop)
{
    netmark hl;
    hl.on(net);
    // An index outside the point list drops nothing.
    int dropidx = drop && ins >= 0 && ins < n ? ins : -1;
    // The slot starts without points and with type 0; it gets its real type after the finished
    // polygon has passed normpoly.
    int idx = li_newpoly(layer, net, 0, mirvis, nullptr, 0);
    if (idx < 0) {
        hl.off();
        memfail();
        return nullptr;
    }
    for (int k = 0, j = 0; k < n; k++) {
        if (k == dropidx)
            continue;
        if (inspoint(idx, j++, pts[k].x, pts[k].y, pts[k].kind & ~VOG_KINDMARK) != 0) {
            l_poolrel(idx);
            hl.off();
            memfail();
            return nullptr;
        }
    }
    // The board outline goes in without a predecessor node, as borderpoly looks for it at the head
    // of the list; other types are appended.
    lay_figure_node *node = l_creafiglist(type == VOG_PTOUTLINE ? nullptr : figlend, idx);
    if (!node) {
        l_poolrel(idx);
        hl.off();
        memfail();
        return nullptr;
    }
    int i;
    // Insertion index i within the remaining points. Dropping corner 2 of four leaves three points
    // and i = 2, so input goes on between old corners 1 and 3. Inserting behind point 1 also gives
    // i = 2. A new polygon (ins -1, no points) starts at 0.
    int cnt = recof(idx)->npoints;
    if (drop)
        i = ins < 0 ? 0 : (ins > cnt ? cnt : ins);
    else
        i = ins + 1 > cnt ? 0 : ins + 1;
    int open = type == VOG_PTDOCLINE, arcmode = 0;
    for (;;) {
        lay_poly_rec *r = recof(idx);
        int np = r->npoints;
        // prev: the point before the insertion position (for an open line
        // only one before it); next: the point at it (wrapping when closed).
        int prev = -1, prev2 = -1, next = -1;
        // Closed with four points and i = 0: prev is 3, prev2 is 2, next is 0. For an open line
        // with i = 0, prev and prev2 stay -1.
        if (np > 0) {
            if (i > 0)
                prev = i - 1;
            else if (!open)
                prev = np - 1;
            if (prev >= 0)
                prev2 = prev > 0 ? prev - 1 : (open ? -1 : np - 1);
            if (i < np)
                next = i;
            else if (!open)
                next = 0;
        }
        updtmppline(r->points, np, type, 0);
        // Saved before the mark is added, so the kind can be put back after the outline has been
        // erased.
        unsigned char prevkind = prev >= 0 ? r->points[prev].kind : 0;
        // The mark leaves the segment from prev to the insertion position out of the outline;
        // graphin gets the neighbouring points of that gap instead.
        if (prev >= 0)
            r->points[prev].kind |= VOG_KINDMARK;
        drawtmp(r, type);
        int mode = -1;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        int l1 = LAY_NOTSET, l2 = LAY_NOTSET;
        // Chooses what graphin is given: -3 while an arc centre is awaited, with the arc's start;
        // -4 or -5 when the last point is a centre of kind 1 or 2, with the arc's start and the
        // centre; otherwise -1 with up to two neighbours. A missing neighbour has layer
        // LAY_NOTSET.
        if (arcmode && prev >= 0) {
            mode = -3;
            x1 = r->points[prev].x, y1 = r->points[prev].y, l1 = layer;
        } else if (np > 1 && prev >= 0 && prev2 >= 0 && iscentre(r->points[prev])) {
            mode = (prevkind & ~VOG_KINDMARK) == 1 ? -4 : -5;
            x1 = r->points[prev2].x, y1 = r->points[prev2].y, l1 = layer;
            x2 = r->points[prev].x, y2 = r->points[prev].y, l2 = layer;
        } else {
            if (prev >= 0)
                x1 = r->points[prev].x, y1 = r->points[prev].y, l1 = layer;
            if (next >= 0) {
                x2 = r->points[next].x, y2 = r->points[next].y, l2 = layer;
                // With no point before the gap, the next one moves to the first place, leaving the
                // second unset.
                if (prev < 0) {
                    x1 = x2, y1 = y2, l1 = l2;
                    l2 = LAY_NOTSET;
                }
            }
        }
        int got = graphin(mode, x1, y1, l1, x2, y2, l2) == VF_INPOINT;
        // Erases the outline before any menu opens. Points and marks must still be those of the
        // first drawing, or the exclusive-or would leave traces; the kinds are therefore restored
        // afterwards.
        r = recof(idx);
        drawtmp(r, type);
        if (prev >= 0)
            r->points[prev].kind = prevkind;
        clearmarks(r->points, np);
        int code = 2;
        if (!got) {
            // Answers: 0 ends the input, 1 takes back the previous point, 3 and 4 give a position
            // relative or absolute, 5 and 6 start an arc, 7 cancels. Others go back to the input.
            code = stdmenumouse(VOG_MPOLYIN, 0, 1);
            switch (code) {
            case 0:
                break;
            case 1:
                // Input goes on where the deleted point was. On a closed polygon with i = 0 this
                // is the last point, and i becomes the new end of the list.
                if (prev >= 0) {
                    delpoint(idx, prev);
                    i = prev;
                }
                // An arc centre that was still awaited is given up too, as its start may just have
                // been deleted.
                arcmode = 0;
                continue;
            case 3:
                // Without a previous point the jump is relative to cp.wsox and cp.wsoy.
                got = (prev >= 0 ? jumprel(r->points[prev].x, r->points[prev].y)
                                 : jumprel(cp.wsox, cp.wsoy)) == 0;
                break;
            case 4:
                got = jumpabs() == 0;
                break;
            case 5:
            case 6:
                // An arc has to start at a corner, so a point must exist before the gap and must
                // not be a centre. arcmode becomes 1 or 2, the kind that the next point is stored
                // with.
                if (prev >= 0 && !iscentre(r->points[prev]) && (!open || prev < i))
                    arcmode = code - 4;
                else
                    hg_prtdialog(vogmsg("MSGARCSTART"));
                continue;
            case 7:
            case VF_CANCEL:
                hl.off();
                abortfunc();
                return nullptr;
            default:
                continue;
            }
            if (code == 0)
                break;
            if (!got)
                continue;
        }
        double px = hg_mswsx, py = hg_mswsy;
        r = recof(idx);
        // A corner next to a centre is an arc end, so adjarcend recomputes it from the arc's other
        // end and the centre. Both sides are checked because an inserted point can end one arc and
        // begin the next. A centre being entered is stored as given.
        if (!arcmode) {
            if (np > 1 && prev >= 0 && prev2 >= 0 && iscentre(r->points[prev]))
                adjarcend(r->points[prev2].x, r->points[prev2].y, px, py, r->points[prev].x,
                          r->points[prev].y, &px, &py);
            if (next >= 0 && iscentre(r->points[next])) {
                int after = next + 1 < np ? next + 1 : (open ? -1 : 0);
                if (after >= 0)
                    adjarcend(r->points[after].x, r->points[after].y, px, py, r->points[next].x,
                              r->points[next].y, &px, &py);
            }
        }
        if (inspoint(idx, i, px, py, arcmode) != 0) {
            hl.off();
            memfail();
            return nullptr;
        }
        i++;
        // The point after a centre is an ordinary one, the end of the arc.
        arcmode = 0;
    }
    hl.off();
    lay_poly_rec *r = recof(idx);
    clearmarks(r->points, r->npoints);
    // Too little for any polygon: the node is removed without a message.
    if (r->npoints < 2) {
        l_delfiglist(node);
        return nullptr;
    }
    // Start and centre alone make a full circle, built from two half arcs. Start (1,0) with centre
    // (0,0) becomes (1,0), centre, (-1,0), centre, (1,0), both centres having the kind entered. s
    // and c are copies because inspoint may move the record.
    if (type == VOG_PTDOCLINE && r->npoints == 2 && iscentre(r->points[1])) {
        lay_poly_point s = r->points[0], c = r->points[1];
        if (inspoint(idx, 2, 2.0 * c.x - s.x, 2.0 * c.y - s.y, 0) != 0 ||
            inspoint(idx, 3, c.x, c.y, c.kind) != 0 || inspoint(idx, 4, s.x, s.y, 0) != 0) {
            memfail();
            return nullptr;
        }
        r = recof(idx);
    }
    int st = normpoly(r->points, r->npoints, type);
    if (st == -1) {
        p_clearpoly();
        badpolyerr();
        abortfunc();
        return nullptr;
    }
    // The remaining status is -2, out of memory. takebuffer is tried only after normpoly
    // succeeded.
    if (st != 0 || takebuffer(idx) != 0) {
        p_clearpoly();
        memfail();
        return nullptr;
    }
    // Fetched again because takebuffer may have moved the record.
    r = recof(idx);
    r->ptype = static_cast<unsigned char>(type);
    r->mirvis = static_cast<unsigned char>(mirvis);
    dispflist(node, 2);
    return node;
}

lay_poly_rec *borderpoly()
{
    // Looks at the first node only, which is why newpolyelem puts an outline there. The result
    // points into the live record.
    if (!figlist || figlist->poolidx < 0 || pooll[figlist->poolidx]->type != LAY_PT_POLY)
        return nullptr;
    lay_poly_rec *r = recof(figlist->poolidx);
    return r->ptype == VOG_PTOUTLINE ? r : nullptr;
}

// ---- New areas -----------------------------------------------------------------------

namespace {

// The undo state is saved after all prompts, right before the input. A cancelled input returns -1
// as well.
int newarea(int type, int layer, int net)
{
    l_savestate();
    return newpolyelem(type, 0, layer, net, nullptr, 0, -1, 0) ? 0 : -1;
}

// A net typed by name: 0 with the net (-1 for none), -1 cancelled.
int asknetornone(int *net)
{
    int n = -1;
    // asktreename answers 1 for "no net" and a negative value for a cancelled prompt.
    int r = asktreename(&n);
    if (r < 0)
        return -1;
    *net = r == 1 ? -1 : n;
    return 0;
}

} // namespace

int ecoparea()
{
    if (!isclass({DDB_CL_LAYOUT, DDB_CL_PART, DDB_CL_PAD}))
        return illcall();
    int layer = 0;
    // A pad whose padlaysel is 0 is not asked for a layer and keeps layer 0. A cancelled prompt
    // returns 0, with nothing changed.
    if (!(planclass == DDB_CL_PAD && padlaysel == 0) && askslayer(0, &layer) != 0)
        return 0;
    return newarea(VOG_PTCOPPER, layer, -1);
}

int econcoparea()
{
    if (planclass != DDB_CL_LAYOUT)
        return illcall();
    int net, layer;
    if (asknetornone(&net) != 0 || asksigpowlayer(0, &layer) != 0)
        return 0;
    // The layer decides first: from LAY_POWLAY0 upwards the type is VOG_PTSPLIT, even without a
    // net. Below that, net 5 gives VOG_PTCONCOP and no net gives VOG_PTCOPPER.
    int type = layer >= LAY_POWLAY0 ? VOG_PTSPLIT : (net < 0 ? VOG_PTCOPPER : VOG_PTCONCOP);
    return newarea(type, layer, net);
}

int eforbarea()
{
    if (!isclass({DDB_CL_LAYOUT, DDB_CL_PART, DDB_CL_PADSTACK}))
        return illcall();
    int layer;
    if (askdslayer(0, &layer) != 0)
        return 0;
    return newarea(VOG_PTKEEPOUT, layer, -1);
}

int eborderpoly()
{
    if (planclass != DDB_CL_LAYOUT)
        return illcall();
    int old = borderpoly() != nullptr;
    // The old outline goes only after confirmation; declining leaves it as it is.
    if (old && !vi_confirm()) {
        hg_prtdialog(vogmsg("MSGOBORDREM"));
        return 0;
    }
    l_savestate();
    if (old) {
        // borderpoly has just found the outline at the head of the list, so figlist is its node.
        // It is removed before the new input, which takes the head position.
        lay_figure_node *n = figlist;
        remfigscr(n);
        l_delfiglist(n);
    }
    return newpolyelem(VOG_PTOUTLINE, 0, VOG_OUTLINELAY, -1, nullptr, 0, -1, 0) ? 0 : -1;
}

int edocline()
{
    // This type is the open one: newpolyelem, drawtmp and normpoly treat its points as a line
    // without a closing segment.
    if (!anyclass())
        return illcall();
    int layer;
    if (askdoclay(0, &layer, 0) != 0)
        return 0;
    return newarea(VOG_PTDOCLINE, layer, -1);
}

int edocarea()
{
    if (!anyclass())
        return illcall();
    int layer;
    if (askdoclay(0, &layer, 0) != 0)
        return 0;
    return newarea(VOG_PTDOCAREA, layer, -1);
}

int ecutfillarea()
{
    if (planclass != DDB_CL_LAYOUT)
        return illcall();
    int net, layer;
    if (asknetornone(&net) != 0 || askslayer(0, &layer) != 0)
        return 0;
    return newarea(VOG_PTFILL, layer, net);
}

// ---- Move, copy, resize, delete ------------------------------------------------------

int chgareapos(int move)
{
    if (!anyclass())
        return illcall();
    lay_figure_node *old;
    int k;
    if (!pickarea(1, &old, &k))
        return 0;
    l_savestate();
    const lay_poly_rec *r = recof(old->poolidx);
    // A layout has one outline, at the head of the list, so it can be moved but not copied.
    if (!move && r->ptype == VOG_PTOUTLINE) {
        hg_prtdialog(vogmsg("MSGBORDCOPY"));
        return 0;
    }
    // The picked corner is the reference point. With corner (10,5) placed at (12,5), point (14,9)
    // is first stored as (4,4) and ends at (16,9).
    double cx = r->points[k].x, cy = r->points[k].y;
    int idx = copypoly(r, r->ptype, r->mirvis);
    if (idx < 0)
        return memfail();
    int sub = pooll[old->poolidx]->sub;
    // The copy shares the sub entry of the original, so the entry needs one more reference.
    if (sub >= 0) {
        pooll[idx]->sub = sub;
        l_poolref(sub);
    }
    lay_poly_rec *nr = recof(idx);
    for (int i = 0; i < nr->npoints; i++) {
        nr->points[i].x = static_cast<float>(nr->points[i].x - cx);
        nr->points[i].y = static_cast<float>(nr->points[i].y - cy);
    }
    // A moved polygon leaves screen and list before the positioning; a copied one stays visible.
    if (move) {
        remfigscr(old);
        l_delfiglist(old);
    }
    netmark hl;
    hl.on(nr->net);
    int st = inpoint(idx, cx, cy);
    hl.off();
    // Cancelled: no node refers to the slot yet, so it is released here.
    if (st != 0) {
        l_poolrel(idx);
        abortfunc();
        return 0;
    }
    double px = hg_mswsx, py = hg_mswsy;
    nr = recof(idx);
    for (int i = 0; i < nr->npoints; i++) {
        nr->points[i].x = static_cast<float>(nr->points[i].x + px);
        nr->points[i].y = static_cast<float>(nr->points[i].y + py);
    }
    lay_figure_node *n = l_creafiglist(l_flinsptr(idx), idx);
    if (!n) {
        l_poolrel(idx);
        return memfail();
    }
    if (transfattr(n, old) == -2)
        return -1;
    dispflist(n, 2);
    return 0;
}

int emovearea()
{
    return chgareapos(1);
}

int ecopyarea()
{
    return chgareapos(0);
}

int eresizearea()
{
    if (!anyclass())
        return illcall();
    lay_figure_node *old;
    int k;
    if (!pickarea(0, &old, &k))
        return 0;
    double d = 0;
    if (getdist(&d, vogmsg("MSGEXPREDVAL"), 1) != 0)
        return 0;
    l_savestate();
    const lay_poly_rec *r = recof(old->poolidx);
    // An open line encloses no area that could grow or shrink.
    if (r->ptype == VOG_PTDOCLINE) {
        hg_prtdialog(vogmsg("MSGNOEXPRED"));
        return 0;
    }
    lay_poly_point *res = nullptr;
    int resn = 0;
    // -1 means that no valid polygon results for this distance; the old one is then still
    // untouched. Any other nonzero status counts as out of memory.
    int st = pe_expredpoly(&res, &resn, r->points, r->npoints, d, 1, PE_CHKNONE);
    if (st == -1) {
        hg_prtdialog(vogmsg("MSGBADEXPRED"));
        return 0;
    }
    if (st != 0)
        return memfail();
    int idx = li_newpoly(r->layer, r->net, r->ptype, r->mirvis, res, resn);
    // The result array belongs to this function and is freed before the index is tested, so the
    // error path frees it too.
    m_free(res);
    if (idx < 0)
        return memfail();
    lay_figure_node *n = replacepoly(old, idx);
    if (!n)
        return memfail();
    if (transfattr(n, old) == -2)
        return -1;
    dispflist(n, 2);
    return 0;
}

int edelarea()
{
    if (!anyclass())
        return illcall();
    l_savestate();
    lay_figure_node *old;
    int k;
    if (!pickarea(0, &old, &k))
        return 0;
    remfigscr(old);
    l_delfiglist(old);
    return 0;
}

// ---- Corners and segments ------------------------------------------------------------

int chgacorner(int move)
{
    if (!anyclass())
        return illcall();
    lay_figure_node *old;
    int k;
    // move serves twice: as pick mode (corner or edge) and as drop flag of newpolyelem. On four
    // points, moving corner 1 drops it and starts at index 1; inserting on edge 1 starts at index
    // 2.
    if (!pickarea(move, &old, &k))
        return 0;
    l_savestate();
    const lay_poly_rec *r = recof(old->poolidx);
    int n = r->npoints;
    lay_poly_point *pts = static_cast<lay_poly_point *>(m_malloc(sizeof(lay_poly_point) * (n + 1)));
    if (!pts)
        return memfail();
    // Points and attributes are copied out first, because the old polygon is deleted before the
    // input starts.
    memcpy(pts, r->points, sizeof(lay_poly_point) * n);
    int type = r->ptype, mirvis = r->mirvis, layer = r->layer, net = r->net;
    remfigscr(old);
    l_delfiglist(old);
    lay_figure_node *nn = newpolyelem(type, mirvis, layer, net, pts, n, k, move);
    m_free(pts);
    // newpolyelem has dealt with the failure or the cancelled input, so there is nothing left to
    // report.
    if (!nn)
        return 0;
    return transfattr(nn, old) == -2 ? -1 : 0;
}

int einsacorner()
{
    return chgacorner(0);
}

int emoveacorner()
{
    return chgacorner(1);
}

// Shifts the edge from point k to the next one by (ox, oy), along with arcs attached to its ends,
// so that those keep their radius. Returns -1 when an end is a centre, the edge then being part of
// an arc, and -2 out of memory; in both cases no point has moved.
int shiftpolyseg(lay_poly_point *pts, int n, int k, int closed, double ox, double oy)
{
    int k1 = k + 1 < n ? k + 1 : 0;
    if (iscentre(pts[k]) || iscentre(pts[k1]))
        return -1;
    char *moved = static_cast<char *>(m_malloc(n));
    if (!moved)
        return -2;
    // Flags first, shift later: a point reached from both directions is still shifted once.
    memset(moved, 0, n);
    moved[k] = moved[k1] = 1;
    // Walks from an end of the edge away from it: while the next point is an
    // arc centre, the centre and the arc's other end move as well.
    for (int dir = -1; dir <= 1; dir += 2) {
        // With points 0, 1, 2 (centre), 3, 4, 5 and edge 0 to 1, the forward walk flags 2 and 3
        // and stops at corner 4; the backward walk stops at 5. Points 0 to 3 move, 4 and 5 stay.
        int p = dir < 0 ? k : k1;
        for (;;) {
            int c = p + dir;
            if (c < 0 || c >= n) {
                if (!closed)
                    break;
                c = (c + n) % n;
            }
            if (!iscentre(pts[c]))
                break;
            int e = c + dir;
            if (e < 0 || e >= n) {
                if (!closed)
                    break;
                e = (e + n) % n;
            }
            // Ends the walk on a closed polygon made of arcs all round, which has no corner to
            // stop at.
            if (moved[c] || moved[e])
                break;
            moved[c] = moved[e] = 1;
            p = e;
        }
    }
    for (int i = 0; i < n; i++)
        if (moved[i]) {
            pts[i].x = static_cast<float>(pts[i].x + ox);
            pts[i].y = static_cast<float>(pts[i].y + oy);
        }
    m_free(moved);
    return 0;
}

int emoveaseg()
{
    if (!anyclass())
        return illcall();
    lay_figure_node *old;
    int k;
    if (!pickarea(0, &old, &k))
        return 0;
    l_savestate();
    const lay_poly_rec *r = recof(old->poolidx);
    int n = r->npoints;
    if (n < 2)
        return 0;
    int k1 = k + 1 < n ? k + 1 : 0;
    // A segment next to a centre is part of an arc and cannot be shifted as a straight edge.
    if (iscentre(r->points[k]) || iscentre(r->points[k1])) {
        hg_prtdialog(vogmsg("MSGPOLYARCC"));
        return 0;
    }
    int type = r->ptype;
    // As in newpolyelem, the working copy has type 0 until the result has passed normpoly.
    int idx = copypoly(r, 0, r->mirvis);
    if (idx < 0)
        return memfail();
    lay_figure_node *nn = replacepoly(old, idx);
    if (!nn)
        return memfail();
    netmark hl;
    hl.on(r->net);
    lay_poly_rec *nr = recof(idx);
    // Copies of the original ends; the direction and the offset are computed from them later.
    lay_poly_point a = nr->points[k], b = nr->points[k1];
    double px, py;
    for (;;) {
        // The mark on k leaves the moving edge out of the temporary outline. It is removed after
        // the second drawing, which has to match the first.
        nr->points[k].kind |= VOG_KINDMARK;
        drawtmp(nr, type);
        int got = graphin(-6, a.x, a.y, nr->layer, b.x, b.y, nr->layer) == VF_INPOINT;
        drawtmp(nr, type);
        nr->points[k].kind &= ~VOG_KINDMARK;
        if (got)
            break;
        // The position from before the menu is kept, so answer 0 means the point where the menu
        // was opened.
        double cx = hg_mswsx, cy = hg_mswsy;
        int code = stdmenumouse(vf_prog.mpoint, 0, 1);
        if (code == 0) {
            hg_mswsx = cx;
            hg_mswsy = cy;
            break;
        }
        // Answer 2 asks for a position relative to the edge's first end, 3 for an absolute one, 4
        // cancels; a failed jump returns to the input.
        if (code == 2 && jumprel(a.x, a.y) == 0)
            break;
        if (code == 3 && jumpabs() == 0)
            break;
        if (code == 4 || code == VF_CANCEL) {
            hl.off();
            abortfunc();
            return 0;
        }
    }
    hl.off();
    px = hg_mswsx, py = hg_mswsy;
    double dx = b.x - a.x, dy = b.y - a.y, len = sqrt(dx * dx + dy * dy);
    double ox = 0, oy = 0;
    // Only the part of the movement at right angles to the edge counts. For the edge (0,0) to
    // (4,0) and the point (3,2) the normal is (0,1), t is 2 and the offset (0,2). An edge without
    // length has no direction and stays put.
    if (len > 1e-20) {
        double nx = -dy / len, ny = dx / len;
        double t = (px - a.x) * nx + (py - a.y) * ny;
        ox = nx * t, oy = ny * t;
    }
    // Centres at the edge's ends were refused above, so -2 is the only failure to expect here.
    if (shiftpolyseg(nr->points, nr->npoints, k, type != VOG_PTDOCLINE, ox, oy) == -2)
        return memfail();
    // The shift can make the outline invalid, so the polygon is checked again before it gets its
    // type back.
    int st = normpoly(nr->points, nr->npoints, type);
    if (st == -1) {
        p_clearpoly();
        badpolyerr();
        abortfunc();
        return 0;
    }
    if (st != 0 || takebuffer(idx) != 0) {
        p_clearpoly();
        return memfail();
    }
    recof(idx)->ptype = static_cast<unsigned char>(type);
    if (transfattr(nn, old) == -2)
        return -1;
    dispflist(nn, 2);
    return 0;
}

// ---- Mirror visibility ---------------------------------------------------------------

int esetmirrvis()
{
    if (!isclass({DDB_CL_PART, DDB_CL_PADSTACK, DDB_CL_PAD}))
        return illcall();
    lay_figure_node *old;
    int k;
    if (!pickarea(0, &old, &k))
        return 0;
    const lay_poly_rec *r = recof(old->poolidx);
    int mode = r->mirvis;
    // The prompt starts with the present value. The undo state is saved after it, so a cancelled
    // prompt leaves none behind.
    if (askmirrvis(&mode) != 0)
        return 0;
    l_savestate();
    // The record is not changed in place: a copy with the new mode replaces it, as in the other
    // changes.
    int idx = copypoly(r, r->ptype, mode);
    if (idx < 0)
        return memfail();
    lay_figure_node *n = replacepoly(old, idx);
    if (!n)
        return memfail();
    if (transfattr(n, old) == -2)
        return -1;
    dispflist(n, 2);
    return 0;
}

void initareafcts()
{
    // Lambdas without captures convert to plain function pointers; they drop the dispatch table's
    // argument, which these functions do not need. The text and drill functions are entered here
    // as well.
    const struct {
        vog_fct f;
        vog_menufct fn;
    } tab[] = {
        {F_ECOPAREA, [](int) { return ecoparea(); }},
        {F_ECONCOPAREA, [](int) { return econcoparea(); }},
        {F_EFORBAREA, [](int) { return eforbarea(); }},
        {F_EBORDERPOLY, [](int) { return eborderpoly(); }},
        {F_EDOCLINE, [](int) { return edocline(); }},
        {F_EDOCAREA, [](int) { return edocarea(); }},
        {F_ECUTFILLAREA, [](int) { return ecutfillarea(); }},
        {F_EMOVEAREA, [](int) { return emovearea(); }},
        {F_ECOPYAREA, [](int) { return ecopyarea(); }},
        {F_ERESIZEAREA, [](int) { return eresizearea(); }},
        {F_EDELAREA, [](int) { return edelarea(); }},
        {F_EINSACORNER, [](int) { return einsacorner(); }},
        {F_EMOVEACORNER, [](int) { return emoveacorner(); }},
        {F_EMOVEASEG, [](int) { return emoveaseg(); }},
        {F_ESETMIRRVIS, [](int) { return esetmirrvis(); }},
        {F_ENEWTEXT, [](int) { return enewtext(); }},
        {F_EMOVETEXT, [](int) { return emovetext(); }},
        {F_ECOPYTEXT, [](int) { return ecopytext(); }},
        {F_EEDITTEXT, [](int) { return eedittext(); }},
        {F_EDELTEXT, [](int) { return edeltext(); }},
        {F_ESELFONT, [](int) { return eselfont(); }},
        {F_ESETDRILL, [](int) { return esetdrill(); }},
        {F_EDELDRILL, [](int) { return edeldrill(); }},
    };
    // Entries not listed keep their value, so other modules can fill their own part of the table.
    for (const auto &e : tab)
        menufcttab[e.f] = e.fn;
}

} // namespace vog
