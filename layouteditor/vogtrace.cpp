// Trace point list: the list itself, collecting a trace from the figure
// list, building paths and vias from the list, and the redundant points.
#include "layouteditor/vogtrace.h"

#include <math.h>
#include <string.h>

#include "base/memlist.h"
#include "graphics/visifmot.h"
#include "layout/layrec.h"
#include "layout/laysize.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogundo.h"

// Turns one chain of paths and vias from the figure list into an editable array of points, and
// back again. scantrace stores the picked path and extend grows the array at both ends;
// storetrcelem deletes each element from the figure list once it is copied, so the array then
// holds the trace. placetrace reads the array in two passes, first runs of like segments into
// paths, then layer changes into vias, and appends them behind figlend. trcupdscreen repeats that
// build during input and keeps the first new node in temptrcptr, so that the tail can be deleted
// before the next build.
trace_point *curtpl;
int curtpn, maxcurtp;
lay_figure_node *temptrcptr;

#define TP_STEP 10

// ---- The list ----------------------------------------------------------------------

int alloctrpoint()
{
    // A block left behind by a list without points is released first, so that the append starts
    // from a null pointer and zero capacity.
    if (curtpn == 0 && curtpl) {
        m_free(curtpl);
        curtpl = nullptr;
        maxcurtp = 0;
    }
    int i = m_alloclistelem(&curtpl, &curtpn, &maxcurtp, (int)sizeof(trace_point), TP_STEP);
    if (i < 0)
        maxcurtp = 0;
    return i;
}

int instrpoint(int pos, int count)
{
    if (count <= 0 || pos < 0 || pos > curtpn)
        return -1;
    int old = curtpn;
    // Growing takes TP_STEP records more than needed: 8 points, capacity 10 and 3 to insert give
    // 11 > 10 and a new capacity of 21. Pointers and references into curtpl are invalid
    // afterwards.
    if (old + count > maxcurtp) {
        int cap = old + count + TP_STEP;
        void *p = curtpl ? m_realloc(curtpl, sizeof(trace_point) * cap)
                         : m_malloc(sizeof(trace_point) * cap);
        if (!p)
            return -1;
        curtpl = static_cast<trace_point *>(p);
        maxcurtp = cap;
    }
    memmove(curtpl + pos + count, curtpl + pos, sizeof(trace_point) * (old - pos));
    curtpn = old + count;
    return 0;
}

int deltrpoint(int pos, int count)
{
    if (count <= 0 || count > curtpn || pos < 0)
        return 0;
    if (pos + count > curtpn)
        return curtpn - count;
    memmove(curtpl + pos, curtpl + pos + count, sizeof(trace_point) * (curtpn - pos - count));
    curtpn -= count;
    if (curtpn == 0)
        freetplist();
    return curtpn;
}

void freetplist()
{
    m_free(curtpl);
    curtpl = nullptr;
    curtpn = maxcurtp = 0;
}

int tpsame(const trace_point &a, const trace_point &b)
{
    // The tolerance holds for each axis on its own and does not carry over: a may match b and b
    // match c while a and c lie 0.018 apart.
    return fabs(a.x - b.x) <= TP_PTTOL && fabs(a.y - b.y) <= TP_PTTOL;
}

// ---- Collecting ----------------------------------------------------------------------

namespace {

// The padstack behind a via node, -1 when the node is no via.
int viamacof(const lay_figure_node *n)
{
    if (n->poolidx < 0 || pooll[n->poolidx]->type != LAY_PT_UNREF)
        return -1;
    int mac = l_getrefmac(n->poolidx);
    if (mac < 0 || !pooll[mac]->data ||
        static_cast<lay_macro_header *>(pooll[mac]->data)->ddbclass != 102)
        return -1;
    return mac;
}

lay_path_rec *pathof(const lay_figure_node *n)
{
    if (n->poolidx < 0 || pooll[n->poolidx]->type != LAY_PT_PATH)
        return nullptr;
    return static_cast<lay_path_rec *>(pooll[n->poolidx]->data);
}

// 1 unless the node's coarse box is known and misses the point.
int boxnear(const lay_figure_node *n, short cx0, short cx1, short cy0, short cy1)
{
    if (n->layer == LAY_NOTSET)
        return 1;
    return l_compmgrid(cx0, cx1, n->lx, n->ux) && l_compmgrid(cy0, cy1, n->ly, n->uy);
}

struct ptbox {
    short x0, x1, y0, y1;
    ptbox(double x, double y)
    {
        // The box is widened by the tolerance before it goes to the coarse grid, so that boxnear
        // does not reject an element that near would accept.
        l_convmgrid(x - TP_PTTOL, x + TP_PTTOL, &x0, &x1);
        l_convmgrid(y - TP_PTTOL, y + TP_PTTOL, &y0, &y1);
    }
};

int near(double ax, double ay, double bx, double by)
{
    return fabs(ax - bx) <= TP_PTTOL && fabs(ay - by) <= TP_PTTOL;
}

} // namespace

int storetrcelem(lay_figure_node *node, int front, int rev)
{
    int fixed = node->flags & LAY_FL_FIXED;
    int mac = viamacof(node);
    lay_path_rec *p = pathof(node);
    int n;
    if (mac >= 0)
        n = 1;
    else if (p && p->npoints > 0)
        n = p->npoints;
    else
        return 0;
    int at = front ? 0 : curtpn;
    if (curtpn == 0) {
        for (int i = 0; i < n; i++)
            if (alloctrpoint() < 0)
                return -1;
    } else if (instrpoint(at, n) != 0) {
        return -1;
    }
    if (mac >= 0) {
        const lay_unnamed_ref *r = static_cast<lay_unnamed_ref *>(pooll[node->poolidx]->data);
        curtpl[at] = trace_point{r->x, r->y, 0.0f, TP_NOLAYER, mac, 0,
                                 static_cast<unsigned char>(fixed), 0};
    } else {
        for (int i = 0; i < n; i++) {
            const lay_poly_point &s = p->points[rev ? n - 1 - i : i];
            unsigned char arc = s.kind;
            // Read backwards, an arc runs the other way round, so 3 - arc exchanges 1 and 2:
            // corner, centre 1, corner becomes corner, centre 2, corner.
            if (rev && (arc == 1 || arc == 2))
                arc = static_cast<unsigned char>(3 - arc);
            curtpl[at + i] = trace_point{s.x, s.y, p->width, p->layer, -1, arc,
                                         static_cast<unsigned char>(fixed), 0};
        }
    }
    // The points are copied by now, so the node can go, first from the screen while it still
    // exists. Neither node nor p may be used afterwards. The deletion also keeps later scans from
    // finding the element again, which brings the loop in extend to an end.
    remfigscr(node);
    l_delfiglist(node);
    return 1;
}

int scanpin(double x, double y, int layer)
{
    lay_figure_node *n = nullptr;
    int r = pickfelem(x, y, layer, 6, TP_PTTOL, &n, nullptr, nullptr, nullptr);
    return r < 0 ? -1 : r > 0;
}

int scanvia(double x, double y, int lay1, int lay2, lay_figure_node **node)
{
    ptbox b(x, y);
    int found = 0;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        if (!boxnear(n, b.x0, b.x1, b.y0, b.y1))
            continue;
        int mac = viamacof(n);
        if (mac < 0)
            continue;
        const lay_unnamed_ref *r = static_cast<lay_unnamed_ref *>(pooll[n->poolidx]->data);
        if (!near(r->x, r->y, x, y))
            continue;
        if (lay1 != -1 || lay2 != -1) {
            int t = testlayviamidx(mac, lay1, lay2);
            if (t < 0)
                return -1;
            if (t == 0)
                continue;
        }
        if (++found == 1 && node)
            *node = n;
    }
    return found > 1 ? 2 : found;
}

int scanpath(double x, double y, int layer, lay_figure_node **node, int *end)
{
    ptbox b(x, y);
    int found = 0;
    lay_figure_node *hit = nullptr;
    int hitend = 0;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        if (!boxnear(n, b.x0, b.x1, b.y0, b.y1))
            continue;
        lay_path_rec *p = pathof(n);
        if (!p || p->npoints < 2 || (layer != -1 && p->layer != layer))
            continue;
        const lay_poly_point &f = p->points[0], &l = p->points[p->npoints - 1];
        // A closed path with both ends at the point counts once, by its first end, and so does not
        // pass for a branching.
        if (near(f.x, f.y, x, y)) {
            hit = n;
            hitend = 0;
            found++;
        } else if (near(l.x, l.y, x, y)) {
            hit = n;
            hitend = 1;
            found++;
        }
    }
    if (found != 1)
        return 0;
    *node = hit;
    *end = hitend;
    return 1;
}

namespace {

// Extends the list at one end (front or back) until a pin, a branching or
// an open end. lastvia: the element stored last at that end was a via.
int extend(int front, int lastvia)
{
    for (;;) {
        const trace_point &P = front ? curtpl[0] : curtpl[curtpn - 1];
        double x = P.x, y = P.y;
        int layer = P.layer;
        int r = scanpin(x, y, layer);
        if (r < 0)
            return -1;
        if (r > 0)
            return 0;
        lay_figure_node *n = nullptr;
        int end = 0;
        // Vias are tried before paths. Right after a via no second one is looked for, and since a
        // via point has no layer, a path on any layer may continue the chain; otherwise the path
        // must lie on the same layer. Two vias at the point end the walk like a branching.
        if (!lastvia) {
            int v = scanvia(x, y, layer, layer, &n);
            if (v < 0)
                return -1;
            if (v == 2)
                return 0;
            if (v == 1) {
                if (storetrcelem(n, front, 0) < 0)
                    return -1;
                lastvia = 1;
                continue;
            }
        }
        if (!scanpath(x, y, lastvia ? -1 : layer, &n, &end))
            return 0;
        // At the front the path's matched end must come last, at the back
        // first.
        int rev = front ? end == 0 : end == 1;
        if (storetrcelem(n, front, rev) < 0)
            return -1;
        lastvia = 0;
    }
}

} // namespace

// Merges coincident inner neighbours (never the first or the last point);
// a via macro and the marker go over to the point kept. *a, when given, is
// an insertion index kept pointing at the same point.
static void mergedups(int *a)
{
    // The later of two coincident points is kept because its layer is that of the segment leaving
    // the spot. Where a path on layer 0, a via and a path on layer 2 meet, three points with
    // layers 0, -1, 2 shrink to one with layer 2 and the via's macro; the change from 0 before it
    // still marks the via. The index stays after a deletion so that longer runs collapse too.
    for (int i = 1; i < curtpn - 2;) {
        if (!tpsame(curtpl[i], curtpl[i + 1])) {
            i++;
            continue;
        }
        if (curtpl[i].viamac >= 0 && curtpl[i + 1].viamac < 0)
            curtpl[i + 1].viamac = curtpl[i].viamac;
        if (curtpl[i].marker)
            curtpl[i + 1].marker = 1;
        // With i 3, an index of 5 becomes 4, while 3 stays and now names the point kept.
        if (a && i < *a)
            (*a)--;
        deltrpoint(i, 1);
    }
}

void vf_mergetrpoints(int *a)
{
    mergedups(a);
}

int scantrace(lay_figure_node *node, int markseg, int *markidx)
{
    *markidx = -1;
    freetplist();
    int r = storetrcelem(node, 0, 0);
    if (r < 0)
        return -1;
    if (r == 0)
        return 0;
    // The mark sits on the point itself because extending at the front shifts the indices; the
    // final index is looked up after merging.
    if (markseg >= 0 && markseg < curtpn)
        curtpl[markseg].marker = 1;
    if (extend(1, 0) != 0 || extend(0, 0) != 0)
        return -1;
    mergedups(nullptr);
    // placetrace builds no via at the last point, so a trace ending in a via gets that point twice
    // and the via comes to lie at the last but one. The copy is taken first because alloctrpoint
    // may move the block.
    if (curtpn > 0 && curtpl[curtpn - 1].layer == TP_NOLAYER) {
        trace_point last = curtpl[curtpn - 1];
        if (alloctrpoint() < 0)
            return -1;
        curtpl[curtpn - 1] = last;
    }
    for (int i = 0; i < curtpn; i++)
        if (curtpl[i].marker) {
            *markidx = i;
            break;
        }
    return 0;
}

// ---- Building ----------------------------------------------------------------------

namespace {

// Appends a pool entry as a new node behind *last and draws it; 0, or -1
// (the entry released) out of memory.
int appendnode(int idx, int fixed, lay_figure_node **last, lay_figure_node **first)
{
    lay_figure_node *n = l_creafiglist(*last, idx);
    if (!n) {
        l_poolrel(idx);
        return -1;
    }
    if (fixed)
        n->flags |= LAY_FL_FIXED;
    *last = n;
    if (!*first)
        *first = n;
    dispfix(idx, 2);
    return 0;
}

int buildpath(int i, int cnt, int net, lay_figure_node **last, lay_figure_node **first)
{
    const trace_point &s = curtpl[i];
    // A run starting at a via point has no layer and yields no path, which is no failure: the via
    // pass deals with that point.
    if (cnt < 2 || s.layer < 0)
        return 0;
    if (cnt == 2 && tpsame(curtpl[i], curtpl[i + 1]))
        return 0;
    int idx = li_newpath(s.width, s.layer, net, nullptr, cnt);
    if (idx < 0)
        return -1;
    lay_path_rec *p = static_cast<lay_path_rec *>(pooll[idx]->data);
    for (int k = 0; k < cnt; k++)
        p->points[k] = lay_poly_point{curtpl[i + k].x, curtpl[i + k].y, curtpl[i + k].arc};
    p->points[0].kind = 0;
    p->points[cnt - 1].kind = 0;
    // Going upwards, each step sees the value just settled before it: centres 1, 2, 1 between two
    // corners become 1, 0, 1, so the third one survives.
    for (int k = 1; k < cnt; k++)
        if (p->points[k - 1].kind != 0)
            p->points[k].kind = 0;
    // The end of each arc is recomputed from its start, given end and centre. The order must
    // ascend, since the corrected end of one arc may be the start of the next. The points in
    // curtpl keep their old values.
    for (int k = 2; k < cnt; k++) {
        if (p->points[k - 1].kind == 0)
            continue;
        const lay_poly_point &st = p->points[k - 2], &c = p->points[k - 1];
        double x, y;
        adjarcend(st.x, st.y, p->points[k].x, p->points[k].y, c.x, c.y, &x, &y);
        p->points[k].x = static_cast<float>(x);
        p->points[k].y = static_cast<float>(y);
    }
    return appendnode(idx, s.fixed, last, first);
}

int buildvia(int k, int stdvia, int net, lay_figure_node **last, lay_figure_node **first)
{
    const trace_point &a = curtpl[k - 1], &b = curtpl[k];
    // A via in the figure list that already joins both layers here serves as it is, and no second
    // one is put on top.
    int v = scanvia(b.x, b.y, a.layer, b.layer, nullptr);
    if (v < 0)
        return -1;
    if (v > 0)
        return 0;
    // The macro at this point comes first, then that of the point before. The latter covers a
    // trace that starts with a via: point 0 holds the macro, but the layer change is found at
    // point 1. An edit may have changed the layers, so the macro must still join both; otherwise
    // getlayviamidx chooses, and stdvia is the last resort.
    int mac = b.viamac >= 0 ? b.viamac : a.viamac;
    int ok = 0;
    if (mac >= 0) {
        int t = testlayviamidx(mac, a.layer, b.layer);
        if (t < 0)
            return -1;
        ok = t;
    }
    if (!ok) {
        mac = getlayviamidx(a.layer, b.layer);
        if (mac == -2)
            return -1;
        if (mac < 0)
            mac = stdvia;
    }
    int idx = li_newuref(mac, b.x, b.y, 0.0f, 0, 0, net);
    if (idx < 0)
        return -1;
    return appendnode(idx, a.fixed || b.fixed, last, first);
}

} // namespace

int placetrace(int net, lay_figure_node **first, int skipseg, int viamode)
{
    if (first)
        *first = nullptr;
    // The standard via is looked up before anything is built, so that a failure here leaves the
    // figure list unchanged. It is required even for a trace without a layer change.
    int stdvia = getlayviamidx(-1, -1);
    if (stdvia == -2) {
        vi_sizeerr();
        return -1;
    }
    if (stdvia < 0) {
        missstdvia();
        freetplist();
        return -1;
    }
    lay_figure_node *last = figlend, *made = nullptr;
    for (int i = 0; i < curtpn - 1;) {
        if (i == skipseg || curtpl[i].arc) {
            i++;
            continue;
        }
        int j = i + 1;
        // Widths are compared with the first point of the run, so small differences cannot add up.
        // With layers 0, 0, 1, 1 the first run stops at j = 2 and takes points 0 to 2, the second
        // takes points 2 and 3; they share point 2, where the via pass sets the via.
        while (j < curtpn - 1 && j != skipseg && curtpl[j].layer == curtpl[i].layer &&
               curtpl[j].fixed == curtpl[i].fixed &&
               fabs(curtpl[j].width - curtpl[i].width) <= 0.01)
            j++;
        // A run stopped by an arc centre leaves it out, as a path must not end on one.
        int cnt = curtpl[j].arc ? j - i : j - i + 1;
        if (buildpath(i, cnt, net, &last, &made) != 0) {
            vi_sizeerr();
            // Elements made before the failure stay in the figure list; *first lets the caller
            // remove them.
            if (first)
                *first = made;
            return -1;
        }
        i = j;
    }
    for (int k = 1; k < curtpn - 1; k++) {
        if (curtpl[k - 1].layer == curtpl[k].layer)
            continue;
        if (viamode >= 1 && skipseg >= 0 && k == skipseg + 1)
            continue;
        if (viamode == 2 && k == skipseg)
            continue;
        if (buildvia(k, stdvia, net, &last, &made) != 0) {
            vi_sizeerr();
            if (first)
                *first = made;
            return -1;
        }
    }
    if (first)
        *first = made;
    return 0;
}

int trcupdscreen(int net, int erase, int draw, int skipseg, int viamode)
{
    // Everything from temptrcptr to the end of the figure list is deleted, so nothing permanent
    // may be appended while temporary elements exist.
    if (erase && temptrcptr) {
        drawflisttail(temptrcptr, 1);
        delflisttail(temptrcptr);
        temptrcptr = nullptr;
    }
    if (draw && curtpn > 0) {
        lay_figure_node *first = nullptr;
        int r = placetrace(net, &first, skipseg, viamode);
        // Set after a failed build too, so that the next call with erase removes what was made.
        temptrcptr = first;
        return r;
    }
    return 0;
}

void remredtrpoints()
{
    for (int i = 1; i < curtpn - 1;) {
        const trace_point &p = curtpl[i - 1], &q = curtpl[i], &r = curtpl[i + 1];
        double ax = q.x - p.x, ay = q.y - p.y, bx = r.x - q.x, by = r.y - q.y;
        int del = 0;
        // The second test takes the cross product of both segments: (0,0), (5,0), (10,0) gives 0
        // and the middle point goes, while (10,5) as third point gives 25 and it stays. Equal
        // layers at p and q mean that no via at q is lost. The first test spares q when r is the
        // last point.
        if (fabs(bx) <= TP_PTTOL && fabs(by) <= TP_PTTOL && i < curtpn - 2)
            del = 1;
        else if (fabs(ax * by - ay * bx) <= TP_PTTOL && !p.arc && !q.arc && !r.arc &&
                 p.layer == q.layer && fabs(p.width - q.width) <= TP_WTOL)
            del = 1;
        if (!del) {
            i++;
            continue;
        }
        if (q.viamac >= 0 && r.viamac < 0)
            curtpl[i + 1].viamac = q.viamac;
        // The index stays, so that the point moving into this place is tested against the same p.
        deltrpoint(i, 1);
    }
}

void vf_resettrace()
{
    freetplist();
    // The pointer is only forgotten; the nodes it led to are not deleted here.
    temptrcptr = nullptr;
}
