// Interactive routing: new and continued traces, corners and segments
// inserted, moved, split and deleted, traces deleted.
#include <math.h>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laysetup.h"
#include "layouteditor/vog/vogtrc.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogtrace.h"
#include "layouteditor/vogundo.h"
#include "layouteditor/vogwait.h"

namespace vog {

namespace {

// Edits traces interactively on a shared working list, curtpl with curtpn points. A menu function
// picks a path, saves the undo state and lets scantrace collect the whole trace into the list;
// newtrace, movetrcseg, cuttrcseg or deltrcseg then changes it, placetrace puts the result back
// into the layout, and freetplist empties the list. In the list, layer and width of point k belong
// to the segment from k to k + 1, and a point with arc set is the centre between the two ends of
// an arc. Cancelling runs through cancelrun, which needs the state saved beforehand.
int traceclass()
{
    return planclass == DDB_CL_LAYOUT || planclass == DDB_CL_PART;
}

// Highlight of the net being routed: at most one request of ours.
struct netmark {
    // -1 while nothing is highlighted, which makes a repeated off harmless.
    int net = -1;
    void on(int n)
    {
        // The old highlight goes first, so switching nets leaves no second one behind.
        off();
        if (n >= 0) {
            prtnetname(n);
            highlnet(n);
            net = n;
        }
    }
    void off()
    {
        if (net >= 0)
            dehlnet(net);
        net = -1;
    }
};

// Cancel of an editing function: temporary trace and list gone, the saved
// state back.
int cancelrun(netmark *hl)
{
    // The temporary trace is taken off the screen before the list is freed. The result is 0, so
    // callers that stop on an error return -1 themselves.
    trcupdscreen(-1, 1, 0, -1, 0);
    if (hl)
        hl->off();
    freetplist();
    abortfunc();
    return 0;
}

// Coordinates and width are narrowed to float here, so values read back from the list can differ
// slightly from the doubles passed in.
trace_point mkpoint(double x, double y, double w, int layer, int viamac, int arc, int fixed)
{
    return trace_point{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                       layer, viamac, static_cast<unsigned char>(arc),
                       static_cast<unsigned char>(fixed), 0};
}

// The layer entry of a routing menu: codes first..first+laymlcnt-1 set the
// layer and become first, later ones below 100 close up.
int maplayers(int code, int first, int *layer)
{
    // Keeps the case labels of the callers independent of the number of layers. With first 3 and
    // four layers in the menu, codes 3 to 6 pick the layer and return 3, while code 7 becomes 7 +
    // 1 - 4 = 4. Codes of 100 and more pass unchanged.
    if (code >= first && code < first + laymlcnt) {
        *layer = laymllnum[code - first];
        return first;
    }
    if (code >= first + laymlcnt && code <= 99)
        return code + 1 - laymlcnt;
    return code;
}

} // namespace

// ---- New and continued traces ----------------------------------------------------

int newtrace(int start, double width, int net)
{
    // Routing needs a standard via for layer changes, so it is looked up before anything is drawn;
    // -2 is reported as a memory error, other negative values as a missing via.
    int stdvia = getlayviamidx(-1, -1);
    if (stdvia == -2) {
        vi_sizeerr();
        freetplist();
        return -1;
    }
    if (stdvia < 0) {
        missstdvia();
        freetplist();
        abortfunc();
        return -1;
    }
    netmark hl;
    int a, layer;
    double w;
    if (start < 0) {
        freetplist();
        a = 0;
        layer = pickpreflay >= 0 && pickpreflay <= 99 ? pickpreflay : 0;
        w = defroutwidth;
        net = -1;
    } else {
        // a is the list index where the next point goes. Going forward the new point joins onto a
        // - 1 and a advances; going backward it joins onto the point now at a, and a stays.
        a = start < curtpn ? start : curtpn;
        // Layer and width come from the point at the insertion place, or from the last point when
        // appending.
        int ref = a < curtpn ? a : curtpn - 1;
        layer = ref >= 0 ? curtpl[ref].layer : -1;
        if (layer < 0 || layer > 99)
            layer = pickpreflay >= 0 && pickpreflay <= 99 ? pickpreflay : 0;
        w = width > 0 ? width : (ref >= 0 ? curtpl[ref].width : defroutwidth);
        if (w <= TP_WTOL)
            w = defroutwidth;
        hl.on(net);
    }
    // arcmode is nonzero while the next point is to be an arc centre; its value is the arc
    // direction stored in the list.
    int arcmode = 0, forward = 1;
    if (trcupdscreen(net, 0, 1, -1, 0) != 0)
        return cancelrun(&hl), -1;
    for (;;) {
        // Number of points put in at the given place; a layer or width change on a single start
        // point needs two.
        int npts = 1;
        double px = 0, py = 0;
        int given = 0;
        if (trcupdscreen(net, 1, 1, a - 1, 1) != 0) {
            cancelrun(&hl);
            return -1;
        }
        // Tell whether the insertion gap has a point before it and a point after it; at either end
        // of the trace one of them is missing.
        int hasprev = a > 0 && a <= curtpn, hasnext = a >= 0 && a <= curtpn - 1;
        int mode = -1;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        int l1 = LAY_NOTSET, l2 = LAY_NOTSET;
        if (arcmode) {
            // The arc starts at the point being joined onto, on whichever side of the gap that is.
            int k = forward ? a - 1 : a;
            mode = -3;
            x1 = curtpl[k].x;
            y1 = curtpl[k].y;
            l1 = layer;
        } else if (hasprev && a > 1 && curtpl[a - 1].arc) {
            // The point before the gap is an arc centre, so the next point is the arc end: start
            // and centre go to the cursor display. The branch below does the same from the other
            // side, with the directions exchanged because that arc is drawn against the list
            // order.
            mode = curtpl[a - 1].arc == 1 ? -4 : -5;
            x1 = curtpl[a - 2].x, y1 = curtpl[a - 2].y, l1 = layer;
            x2 = curtpl[a - 1].x, y2 = curtpl[a - 1].y, l2 = layer;
        } else if (hasnext && a < curtpn - 1 && curtpl[a].arc) {
            mode = curtpl[a].arc == 1 ? -5 : -4;
            x1 = curtpl[a + 1].x, y1 = curtpl[a + 1].y, l1 = layer;
            x2 = curtpl[a].x, y2 = curtpl[a].y, l2 = layer;
        } else {
            if (hasprev)
                x1 = curtpl[a - 1].x, y1 = curtpl[a - 1].y, l1 = layer;
            if (hasnext)
                x2 = curtpl[a].x, y2 = curtpl[a].y, l2 = layer;
            // The neighbours of the gap lie on different layers, so the new point is where the
            // layer changes, and the via for that pair is shown at the cursor, or the standard via
            // if there is none.
            if (hasprev && hasnext && curtpl[a - 1].layer != curtpl[a].layer) {
                int vm = getlayviamidx(curtpl[a - 1].layer, curtpl[a].layer);
                mode = vm >= 0 ? vm : stdvia;
            }
            if (!hasprev && hasnext) {
                // Only the line to the next point: it goes first.
                x1 = x2, y1 = y2, l1 = l2;
                l2 = LAY_NOTSET;
            }
        }
        int r = graphin(mode, x1, y1, l1, x2, y2, l2);
        if (r == 0) {
            px = hg_mswsx;
            py = hg_mswsy;
            given = 1;
        } else {
            // The menu: the whole temporary trace shown again.
            trcupdscreen(net, 1, 1, -1, 0);
            // off is 100 in the second menu and is added to its codes, so both menus share one
            // switch: entry 3 there becomes 103, the trace width. Layer entries are mapped in the
            // first menu alone.
            int off = 0, done = 0;
            while (!done) {
                int code = stdmenumouse(off ? VOG_MADVTRACE : VOG_MTRACE, 0, 1);
                if (code < VF_CANCEL) {
                    code += off;
                    if (off == 0)
                        code = maplayers(code, 3, &layer);
                }
                // The menu closes after one choice unless a case switches to the other menu and
                // clears done again.
                done = 1;
                int apply = 0;
                switch (code) {
                case 0: {
                    trcupdscreen(net, 1, 0, -1, 0);
                    hl.off();
                    int st = 0;
                    // Ending with an empty list is no error; nothing is placed and the result is
                    // 0.
                    if (curtpn > 0) {
                        remredtrpoints();
                        st = placetrace(net, nullptr, -1, 0);
                    }
                    freetplist();
                    return st;
                }
                case 1:
                    if (curtpn == 0)
                        break;
                    // Going forward, the point to delete is the one before the gap. With four
                    // points and a at 4, a becomes 3, point 3 is deleted, and routing goes on
                    // behind point 2 with its width and layer.
                    if (forward && a > 0)
                        a--;
                    if (a > curtpn - 1)
                        a = curtpn - 1;
                    forward = 1;
                    // Deleting the last remaining point drops the net too, so the next start point
                    // chooses it anew.
                    if (curtpn == 1) {
                        hl.off();
                        net = -1;
                    }
                    deltrpoint(a, 1);
                    if (a - 1 >= 0 && a - 1 < curtpn) {
                        w = curtpl[a - 1].width > TP_WTOL ? curtpl[a - 1].width : w;
                        if (curtpl[a - 1].layer >= 0)
                            layer = curtpl[a - 1].layer;
                    }
                    break;
                case 3:
                    apply = 1;
                    break;
                case 4: {
                    int l;
                    if (askcmdllay(&l) == 0) {
                        layer = l;
                        apply = 1;
                    }
                    break;
                }
                case 5:
                    // Moves the gap to the other side of the same joining point: forward with a at
                    // 3 joins onto point 2, and so does backward with a at 2.
                    if (forward && a > 0) {
                        forward = 0;
                        a--;
                    } else if (!forward && a < curtpn - 1) {
                        forward = 1;
                        a++;
                    }
                    break;
                case 6:
                    w = defroutwidth;
                    apply = 1;
                    break;
                case 7:
                    w = defwidertwidth;
                    apply = 1;
                    break;
                case 8:
                    off = 100;
                    done = 0;
                    break;
                case 100:
                    off = 0;
                    done = 0;
                    break;
                case 101: {
                    // The relative jump counts from the point being joined onto, or from the
                    // element origin when there is none.
                    double rx = cp.wsox, ry = cp.wsoy;
                    if (forward && a - 1 >= 0 && a - 1 < curtpn)
                        rx = curtpl[a - 1].x, ry = curtpl[a - 1].y;
                    else if (!forward && a < curtpn)
                        rx = curtpl[a].x, ry = curtpl[a].y;
                    if (jumprel(rx, ry) == 0) {
                        px = hg_mswsx, py = hg_mswsy;
                        given = 1;
                    }
                    break;
                }
                case 102:
                    if (jumpabs() == 0) {
                        px = hg_mswsx, py = hg_mswsy;
                        given = 1;
                    }
                    break;
                case 103: {
                    double nw = w;
                    if (asktrcwidth(&nw) == 0) {
                        w = nw;
                        apply = 1;
                    }
                    break;
                }
                case 104:
                case 105: {
                    int left = code == 104;
                    // An arc can start at a point that is no arc centre itself and lies on the
                    // current layer. Going backward the stored direction is the opposite one,
                    // since the list then runs from the arc end to its start.
                    if (forward && a > 0 && a - 1 < curtpn && !curtpl[a - 1].arc &&
                        curtpl[a - 1].layer == layer)
                        arcmode = left ? 1 : 2;
                    else if (!forward && a < curtpn && !curtpl[a].arc && curtpl[a].layer == layer)
                        arcmode = left ? 2 : 1;
                    else
                        hg_prtdialog(vogmsg("MSGARCSTART"));
                    break;
                }
                case 9:
                case 106:
                case VF_CANCEL:
                    cancelrun(&hl);
                    return 0;
                default:
                    break;
                }
                // Brings a changed layer or width into the points already listed; with an empty
                // list the new values simply wait for the first point.
                if (apply && curtpn > 0) {
                    int connected = 0;
                    // A single start point on a pin or via that exists on the new layer can change
                    // layer in place, without another point there.
                    if (curtpn == 1 && a == 1) {
                        int p = scanpin(curtpl[0].x, curtpl[0].y, layer);
                        lay_figure_node *vn;
                        int v = scanvia(curtpl[0].x, curtpl[0].y, layer, layer, &vn);
                        if (p < 0 || v < 0) {
                            vi_sizeerr();
                            cancelrun(&hl);
                            return -1;
                        }
                        connected = p > 0 || v > 0;
                    }
                    if ((forward && a > 1 && a <= curtpn) || connected) {
                        curtpl[a - 1].width = static_cast<float>(w);
                        curtpl[a - 1].layer = layer;
                    }
                    // At the free end the change is fixed by a further point on the same spot,
                    // without asking for a position. A lone unconnected start point gets two, so
                    // that the old and the new layer both have a segment entry.
                    if (a == curtpn && !connected) {
                        px = curtpl[a - 1].x;
                        py = curtpl[a - 1].y;
                        npts = curtpn == 1 ? 2 : 1;
                        given = 1;
                        arcmode = 0;
                    }
                }
            }
            if (!given)
                continue;
        }
        // A point: on an empty list the element under it gives the trace
        // its net, layer and width.
        if (curtpn == 0) {
            // The start point takes net, layer and width from what it hits. On empty ground the
            // trace has no net and the default width, while the layer chosen before stays.
            lay_figure_node *n = nullptr;
            int lay = -1, pnet = -1, pw = -1;
            int f = pickfelem(px, py, -1, 5, TP_PTTOL, &n, &lay, &pnet, &pw);
            if (f < 0) {
                vi_sizeerr();
                cancelrun(&hl);
                return -1;
            }
            if (f > 0) {
                net = pnet >= 0 ? pnet : -1;
                w = pw > TP_WTOL ? pw : defroutwidth;
                if (lay >= 0 && lay <= 99)
                    layer = lay;
            } else {
                net = -1;
                w = defroutwidth;
            }
            hl.on(net);
        }
        // The point after a centre is the arc end. adjarcend gets the arc start, the given point
        // and the centre, and replaces px and py; the start is two entries back, or one entry past
        // the centre when going backward.
        if (a > 1 && a - 1 < curtpn && curtpl[a - 1].arc) {
            adjarcend(curtpl[a - 2].x, curtpl[a - 2].y, px, py, curtpl[a - 1].x,
                      curtpl[a - 1].y, &px, &py);
        } else if (a < curtpn - 1 && curtpl[a].arc) {
            adjarcend(curtpl[a + 1].x, curtpl[a + 1].y, px, py, curtpl[a].x, curtpl[a].y, &px,
                      &py);
        }
        for (int k = 0; k < npts; k++) {
            // Via macro and fixed flag are inherited from the point before the gap. In front of
            // the first point there is no macro, and the flag comes from that first point.
            int vm = a > 0 && a - 1 < curtpn ? curtpl[a - 1].viamac : -1;
            int fx = a > 0 && a - 1 < curtpn ? curtpl[a - 1].fixed : (curtpn > 0 ? curtpl[0].fixed : 0);
            int st = curtpn == 0 ? (alloctrpoint() < 0 ? -1 : 0) : instrpoint(a, 1);
            if (st < 0) {
                vi_sizeerr();
                cancelrun(&hl);
                return -1;
            }
            curtpl[a] = mkpoint(px, py, w, layer, vm, arcmode, fx);
            // Only the first point put in becomes the centre; the one after it is an ordinary arc
            // end.
            arcmode = 0;
            if (forward)
                a++;
        }
        // The index is passed by address because merging points can renumber the list.
        vf_mergetrpoints(&a);
    }
}

// ---- Segment moves -------------------------------------------------------------

int chktrcseg(int s)
{
    // On refusal the list is already freed and the saved state restored, so a caller just returns
    // -1.
    if (s < 0 || s > curtpn - 2) {
        freetplist();
        abortfunc();
        return -1;
    }
    auto arc = [](int k) { return k >= 0 && k < curtpn && curtpl[k].arc; };
    // A centre at s or s + 1 makes the segment part of an arc; one at s - 1 or s + 2 makes a
    // neighbour an arc, which moving the shared end would distort.
    if (arc(s) || arc(s + 1) || arc(s - 1) || arc(s + 2)) {
        hg_prtdialog(vogmsg("MSGPOLYARCC"));
        freetplist();
        abortfunc();
        return -1;
    }
    return 0;
}

namespace {

// Unit normal of the segment from a to b, zero for a null segment.
void segnormal(const trace_point &a, const trace_point &b, double *nx, double *ny)
{
    double dx = b.x - a.x, dy = b.y - a.y, l = sqrt(dx * dx + dy * dy);
    // A zero normal makes the offset computed from it zero too, so a null segment is not moved and
    // no division by zero occurs.
    if (l <= TP_WTOL) {
        *nx = *ny = 0;
        return;
    }
    *nx = -dy / l;
    *ny = dx / l;
}

void shift(int k, double ox, double oy)
{
    curtpl[k].x = static_cast<float>(curtpl[k].x + ox);
    curtpl[k].y = static_cast<float>(curtpl[k].y + oy);
}

// A copy of point k inserted at k (front) or appended (the last point).
int duppoint(int k)
{
    // Copied by value before the insertion, since an insertion at the front moves the entries.
    trace_point p = curtpl[k];
    if (instrpoint(k == 0 ? 0 : curtpn, 1) != 0)
        return -1;
    curtpl[k == 0 ? 0 : curtpn - 1] = p;
    return 0;
}

// Does a neighbour v (nearer end - farther end) absorb the move o?
int absorbs(double vx, double vy, double ox, double oy)
{
    // True when v is parallel to the move and either long enough or made longer by it. For v = (0,
    // -30) a move of (0, 20) passes, as 900 >= 400, and leaves 10 of the neighbour; (0, 40) fails,
    // as 900 < 1600 and the signs are opposite, so the walk has to carry the next point along.
    double d2 = ox * ox + oy * oy;
    return fabs(vx * oy - vy * ox) < 0.01 &&
           (vx * vx + vy * vy >= d2 || vx * ox > 0 || vy * oy > 0);
}

} // namespace

// Moves segment s by the offset o in the segment move mode; s may grow by
// one (a point put in front). 0 or -1 out of memory.
static int shiftseg(int *s, double ox, double oy)
{
    if (segmovmode == 0) {
        // A trace end must keep its place, so it is doubled and the copy moves. A two-point trace
        // ends up with four points: s becomes 1, points 1 and 2 move, 0 and 3 stay.
        if (*s == 0) {
            if (duppoint(0) != 0)
                return -1;
            *s = 1;
        }
        if (*s + 1 == curtpn - 1 && duppoint(curtpn - 1) != 0)
            return -1;
        shift(*s, ox, oy);
        shift(*s + 1, ox, oy);
        return 0;
    }
    // With neighbours: the old positions, then both walks outward.
    int n = curtpn;
    // Neighbours are judged by their positions before the move, which the shifts overwrite.
    float *old = static_cast<float *>(m_malloc(sizeof(float) * 2 * n));
    if (!old)
        return -1;
    for (int k = 0; k < n; k++)
        old[2 * k] = curtpl[k].x, old[2 * k + 1] = curtpl[k].y;
    int st = 0;
    shift(*s, ox, oy);
    shift(*s + 1, ox, oy);
    // Walks towards the end. A neighbour that absorbs the move stops the walk; otherwise its far
    // point is shifted as well and the next segment is tried. The old point count n stays the
    // limit even after a point has been appended.
    for (int cur = *s + 1;; cur++) {
        if (cur == n - 1) {
            // The trace end stays: its old place joined by a new segment.
            trace_point p = curtpl[cur];
            p.x = old[2 * cur], p.y = old[2 * cur + 1];
            if (instrpoint(curtpn, 1) != 0) {
                st = -1;
                break;
            }
            curtpl[curtpn - 1] = p;
            break;
        }
        double vx = old[2 * cur] - old[2 * (cur + 1)], vy = old[2 * cur + 1] - old[2 * (cur + 1) + 1];
        if (absorbs(vx, vy, ox, oy))
            break;
        shift(cur + 1, ox, oy);
    }
    // The same towards the start. It has to come second, because inserting in front renumbers the
    // points against the old positions; s then grows by one to keep naming the moved segment.
    for (int cur = *s; st == 0; cur--) {
        if (cur == 0) {
            trace_point p = curtpl[0];
            p.x = old[0], p.y = old[1];
            if (instrpoint(0, 1) != 0) {
                st = -1;
                break;
            }
            curtpl[0] = p;
            (*s)++;
            break;
        }
        double vx = old[2 * cur] - old[2 * (cur - 1)], vy = old[2 * cur + 1] - old[2 * (cur - 1) + 1];
        if (absorbs(vx, vy, ox, oy))
            break;
        shift(cur - 1, ox, oy);
    }
    m_free(old);
    return st;
}

int movetrcseg(int s, int net)
{
    if (chktrcseg(s) != 0)
        return -1;
    int layer = curtpl[s].layer;
    double w = curtpl[s].width;
    int laychg = 0, taken = 0;
    double px = 0, py = 0;
    netmark hl;
    hl.on(net);
    // Leaves with taken set when a position was given. A new layer or width leaves with taken at
    // 0, and the segment then keeps its place.
    while (!taken) {
        int r = graphin(-6, curtpl[s].x, curtpl[s].y, layer, curtpl[s + 1].x, curtpl[s + 1].y,
                        layer);
        if (r == 0) {
            px = hg_mswsx, py = hg_mswsy;
            taken = 1;
            break;
        }
        int code = stdmenumouse(VOG_MTRCSEG, 0, 1);
        int nl = layer;
        if (code < VF_CANCEL)
            code = maplayers(code, 2, &nl);
        int stop = 0;
        switch (code) {
        case 0:
            px = hg_mswsx, py = hg_mswsy;
            taken = 1;
            break;
        case 2:
            // Choosing the layer the segment already has still ends the loop, but keeps the via
            // macros at its ends.
            laychg = nl != layer;
            layer = nl;
            stop = 1;
            break;
        case 3: {
            int l;
            if (askcmdllay(&l) == 0) {
                laychg = l != layer;
                layer = l;
                stop = 1;
            }
            break;
        }
        case 4:
            if (jumprel(curtpl[s].x, curtpl[s].y) == 0)
                px = hg_mswsx, py = hg_mswsy, taken = 1;
            break;
        case 5:
            if (jumpabs() == 0)
                px = hg_mswsx, py = hg_mswsy, taken = 1;
            break;
        case 6: {
            double nw = w;
            if (asktrcwidth(&nw) == 0) {
                w = nw;
                stop = 1;
            }
            break;
        }
        case 7:
        case 8:
            // The mode is file-independent state and stays set for later segment moves.
            segmovmode = code - 7;
            break;
        case 9:
        case VF_CANCEL:
            cancelrun(&hl);
            return 0;
        default:
            break;
        }
        if (stop)
            break;
    }
    hl.off();
    if (taken) {
        double nx, ny;
        segnormal(curtpl[s], curtpl[s + 1], &nx, &ny);
        // Only the part of the cursor offset across the segment counts. For a segment running
        // right at y = 100 and a cursor at (57, 130), the normal is (0, 1) and d is 30, so it
        // moves straight up.
        double d = (px - curtpl[s].x) * nx + (py - curtpl[s].y) * ny;
        if (shiftseg(&s, d * nx, d * ny) != 0) {
            vi_sizeerr();
            freetplist();
            return -1;
        }
    }
    // The macros at both ends belonged to the old layer pair. This uses s as updated by shiftseg.
    if (laychg)
        curtpl[s].viamac = curtpl[s + 1].viamac = -1;
    curtpl[s].layer = layer;
    curtpl[s].width = static_cast<float>(w);
    remredtrpoints();
    int st = placetrace(net, nullptr, -1, 0);
    freetplist();
    return st;
}

int cuttrcseg(int s, int half, int net)
{
    if (chktrcseg(s) != 0)
        return -1;
    netmark hl;
    hl.on(net);
    double px = 0, py = 0;
    for (int taken = 0; !taken;) {
        // fix ends the half that stays, mov the half that moves. Both are bound again in each
        // round because the menu can exchange the halves.
        const trace_point &fix = curtpl[half ? s + 1 : s], &mov = curtpl[half ? s : s + 1];
        int r = graphin(-7, fix.x, fix.y, fix.layer, mov.x, mov.y, fix.layer);
        if (r == 0) {
            px = hg_mswsx, py = hg_mswsy;
            break;
        }
        switch (stdmenumouse(VOG_MTRCCUT, 0, 1)) {
        case 0:
            px = hg_mswsx, py = hg_mswsy;
            taken = 1;
            break;
        case 2:
            if (jumprel(fix.x, fix.y) == 0)
                px = hg_mswsx, py = hg_mswsy, taken = 1;
            break;
        case 3:
            if (jumpabs() == 0)
                px = hg_mswsx, py = hg_mswsy, taken = 1;
            break;
        case 4:
            half = !half;
            break;
        case 5:
        case VF_CANCEL:
            cancelrun(&hl);
            return 0;
        default:
            break;
        }
    }
    hl.off();
    // A trace end in the moving half stays where it is.
    int grow = 0;
    // After the insertion in front, the segment to split begins at 1.
    if (half && s == 0) {
        grow = duppoint(0);
        s = 1;
    } else if (!half && s + 1 == curtpn - 1) {
        grow = duppoint(curtpn - 1);
    }
    if (grow != 0) {
        vi_sizeerr();
        freetplist();
        return -1;
    }
    double nx, ny;
    segnormal(curtpl[s], curtpl[s + 1], &nx, &ny);
    double d = (px - curtpl[s].x) * nx + (py - curtpl[s].y) * ny;
    double ox = d * nx, oy = d * ny;
    // Makes room for the two cut points; the old end of the segment is now s + 3.
    if (instrpoint(s + 1, 2) != 0) {
        vi_sizeerr();
        freetplist();
        return -1;
    }
    // Both cut points take layer and width of the segment, but no via macro, since no layer
    // changes there.
    curtpl[s + 1] = curtpl[s + 2] = curtpl[s];
    curtpl[s + 1].viamac = curtpl[s + 2].viamac = -1;
    auto set = [](int k, double x, double y) {
        curtpl[k].x = static_cast<float>(x);
        curtpl[k].y = static_cast<float>(y);
    };
    if (half) {
        // For a segment from (0, 0) to (100, 0) and a cursor at (40, 20), half 1 gives (0, 20),
        // (40, 20), (40, 0), (100, 0); half 0 gives (0, 0), (40, 0), (40, 20), (100, 20). The
        // short piece between the cut points joins the halves.
        shift(s, ox, oy);
        set(s + 1, px, py);
        set(s + 2, px - ox, py - oy);
    } else {
        set(s + 1, px - ox, py - oy);
        set(s + 2, px, py);
        shift(s + 3, ox, oy);
    }
    remredtrpoints();
    int st = placetrace(net, nullptr, -1, 0);
    freetplist();
    return st;
}

int deltrcseg(int s, int net)
{
    // Arcs are not checked here; edelpseg does that through chktrcseg before the call.
    if (s < 0 || s > curtpn - 2) {
        freetplist();
        return -1;
    }
    int st = placetrace(net, nullptr, s, 2);
    freetplist();
    return st;
}

// ---- Menu functions ---------------------------------------------------------------

namespace {

// A picked trace: the path node, its segment (or corner) and the point.
struct trcpick {
    lay_figure_node *node;
    // Counts within the picked path; scantrace turns it into an index of the collected list.
    int index;
    int net;
    double x, y;
};

// Picks a path and its segment (corner: its corner) under a given point:
// 1 found, 0 nothing (reported) or cancelled, -1 out of memory.
int picktrc(int corner, trcpick *pk)
{
    if (grinpick() != 0)
        return 0;
    pk->x = hg_mswsx;
    pk->y = hg_mswsy;
    lay_figure_node *n = nullptr;
    int r = pickfelem(pk->x, pk->y, -1, 3, picktolerance(), &n, nullptr, &pk->net, nullptr);
    if (r < 0) {
        vi_sizeerr();
        return -1;
    }
    if (r == 0 || !n || n->poolidx < 0 || pooll[n->poolidx]->type != LAY_PT_PATH) {
        emptypickerr();
        return 0;
    }
    const lay_path_rec *p = static_cast<lay_path_rec *>(pooll[n->poolidx]->data);
    int best = -1;
    double bd = HUGE_VAL;
    // A path has one segment fewer than corners, so a single point offers no segment and ends in
    // the report below.
    int cnt = corner ? p->npoints : p->npoints - 1;
    for (int i = 0; i < cnt; i++) {
        const lay_poly_point &a = p->points[i];
        double d;
        if (corner) {
            d = hypot(pk->x - a.x, pk->y - a.y);
        } else {
            const lay_poly_point &b = p->points[i + 1];
            double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
            // Foot of the perpendicular as a fraction of the segment, held to 0..1 so that a point
            // beyond an end is measured to that end. For (0, 0) to (10, 0) and a pick at (13, 4),
            // t is cut from 1.3 to 1 and the distance is 5. A null segment uses its first point.
            double t = l2 > TP_WTOL ? ((pk->x - a.x) * dx + (pk->y - a.y) * dy) / l2 : 0;
            t = fmin(fmax(t, 0), 1);
            d = hypot(a.x + t * dx - pk->x, a.y + t * dy - pk->y);
        }
        // On equal distances the earlier segment or corner wins.
        if (d < bd)
            bd = d, best = i;
    }
    if (best < 0) {
        emptypickerr();
        return 0;
    }
    pk->node = n;
    pk->index = best;
    pk->net = p->net;
    return 1;
}

// The common start of the functions on a picked trace: class check, pick,
// undo step, collection. 1 with the marked point in *m, 0 to end quietly,
// -1 failed.
int takepicked(int corner, trcpick *pk, int *m)
{
    if (!traceclass())
        return illcall(), 0;
    int r = picktrc(corner, pk);
    if (r <= 0)
        return r;
    // Saved after a successful pick, so a missed or cancelled one leaves no undo step, and before
    // scantrace, so that abortfunc has a state to return to.
    l_savestate();
    if (scantrace(pk->node, pk->index, m) != 0) {
        vi_sizeerr();
        freetplist();
        return -1;
    }
    // The picked place was not found in the collected trace; the saved state is restored.
    if (*m < 0) {
        freetplist();
        abortfunc();
        return 0;
    }
    return 1;
}

} // namespace

int ecreapath()
{
    if (!traceclass())
        return illcall();
    // newtrace restores this state on cancel, so it must be saved first.
    l_savestate();
    return newtrace(-1, 0, -1);
}

int einspcorner()
{
    trcpick pk;
    int m;
    int r = takepicked(0, &pk, &m);
    if (r <= 0)
        return r;
    // The segment ends at a layer change. A copy of that point on the segment's own layer goes
    // before it, so the new corner at m + 1 stays on this layer and the change keeps its place.
    if (m + 1 < curtpn && curtpl[m].layer != curtpl[m + 1].layer) {
        trace_point p = curtpl[m + 1];
        p.layer = curtpl[m].layer;
        if (instrpoint(m + 1, 1) != 0) {
            vi_sizeerr();
            freetplist();
            return -1;
        }
        curtpl[m + 1] = p;
    }
    return newtrace(m + 1, 0, pk.net);
}

int emovepcorner()
{
    trcpick pk;
    int m;
    int r = takepicked(1, &pk, &m);
    if (r <= 0)
        return r;
    // The corner is followed by just two points, the nearer with layer -1. All three go, and
    // routing continues at the free end of what is left.
    if (curtpn == m + 3 && curtpl[m].layer != -1 && curtpl[m + 1].layer == -1) {
        deltrpoint(m, 3);
        return newtrace(m, 0, pk.net);
    }
    // The mirrored case at the start: the first two points go, and routing continues in front of
    // the rest.
    if (m == 1 && curtpl[0].layer == -1 && curtpl[1].layer != -1) {
        deltrpoint(0, 2);
        return newtrace(0, 0, pk.net);
    }
    // At a layer change the point is kept for its layer, moved onto its follower, and the new
    // place is inserted before it.
    if (m < curtpn - 1 && curtpl[m].layer != curtpl[m + 1].layer) {
        curtpl[m].x = curtpl[m + 1].x;
        curtpl[m].y = curtpl[m + 1].y;
        return newtrace(m, 0, pk.net);
    }
    // Width and via macro are rescued before the deletion: newtrace would take the width from the
    // next point, and it copies the macro from the point before the gap.
    double w = curtpl[m].width;
    if (m > 0)
        curtpl[m - 1].viamac = curtpl[m].viamac;
    deltrpoint(m, 1);
    return newtrace(m, w, pk.net);
}

int einspseg()
{
    if (!traceclass())
        return illcall();
    trcpick pk;
    int r = picktrc(0, &pk);
    if (r <= 0)
        return r;
    const lay_path_rec *p = static_cast<lay_path_rec *>(pooll[pk.node->poolidx]->data);
    const lay_poly_point a = p->points[pk.index], b = p->points[pk.index + 1];
    double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    double t[2];
    // Both limits are asked for before the undo state is saved, so cancelling here changes
    // nothing. Each is projected onto the segment and held to 0..1.
    for (int k = 0; k < 2; k++) {
        if (graphin(-1, a.x, a.y, p->layer, b.x, b.y, p->layer) != 0)
            return 0;
        double tt = l2 > TP_WTOL ? ((hg_mswsx - a.x) * dx + (hg_mswsy - a.y) * dy) / l2 : 0;
        t[k] = fmin(fmax(tt, 0), 1);
    }
    if (fabs(t[0] - t[1]) <= TP_WTOL)
        return 0;
    // Sorted, so the picks may be made in either order.
    double t1 = fmin(t[0], t[1]), t2 = fmax(t[0], t[1]);
    l_savestate();
    int m;
    if (scantrace(pk.node, pk.index, &m) != 0) {
        vi_sizeerr();
        freetplist();
        return -1;
    }
    if (m < 0 || m + 1 >= curtpn) {
        freetplist();
        abortfunc();
        return 0;
    }
    trace_point pm = curtpl[m], pn = curtpl[m + 1];
    if (instrpoint(m + 1, 4) != 0) {
        vi_sizeerr();
        freetplist();
        return -1;
    }
    // Two points go to each limit. With limits 0.25 and 0.75 on a segment from (0, 0) to (100, 0)
    // the x values are 25, 25, 75, 75; the part from m + 2 to m + 3 is then moved, and in mode 0
    // the doubled points open into the connecting legs.
    for (int k = 0; k < 4; k++) {
        double tt = k < 2 ? t1 : t2;
        trace_point q = pm;
        q.x = static_cast<float>(pm.x + tt * (pn.x - pm.x));
        q.y = static_cast<float>(pm.y + tt * (pn.y - pm.y));
        q.marker = 0;
        q.viamac = -1;
        curtpl[m + 1 + k] = q;
    }
    return movetrcseg(m + 2, pk.net);
}

int emovepseg()
{
    trcpick pk;
    int m;
    int r = takepicked(0, &pk, &m);
    if (r <= 0)
        return r;
    return movetrcseg(m, pk.net);
}

int ecutpseg()
{
    trcpick pk;
    int m;
    int r = takepicked(0, &pk, &m);
    if (r <= 0)
        return r;
    int half = 0;
    // The half nearer to the pick is the one that moves; the menu of cuttrcseg can still exchange
    // them.
    if (m + 1 < curtpn)
        half = hypot(pk.x - curtpl[m].x, pk.y - curtpl[m].y) <
               hypot(pk.x - curtpl[m + 1].x, pk.y - curtpl[m + 1].y);
    return cuttrcseg(m, half, pk.net);
}

int edelpseg()
{
    trcpick pk;
    int m;
    int r = takepicked(0, &pk, &m);
    if (r <= 0)
        return r;
    if (chktrcseg(m) != 0)
        return -1;
    return deltrcseg(m, pk.net);
}

int edelpath()
{
    trcpick pk;
    int m;
    int r = takepicked(0, &pk, &m);
    if (r <= 0)
        return r;
    // scantrace has taken the trace out of the layout, so dropping the list without placing it is
    // the deletion.
    freetplist();
    return 0;
}

} // namespace vog
