// Schematic editor: the full redraw and the drawing of every item kind as
// callbacks of the capture model's figure scan, dashed lines, and the group
// and net highlighting.
#include "schematic/xsk/xskview.h"
#include "schematic/xsk/xskedit.h"

#include <math.h>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "schematic/capattr.h"
#include "schematic/capfont.h"
#include "schematic/capnet.h"
#include "schematic/capscan.h"
#include "schematic/xsk/xsk.h"

namespace xsk {

using namespace schematic;
using schematic::cp;
using schematic::figlist;
using schematic::planclass;
using schematic::pooll;

#define ORIGINARM 188.9763779527559    // half the origin cross, 5 mm
#define MINGRIDGAP 113.38582677165356  // closest background grid, 3 mm at zoom 1
// The number of pieces includes the gaps, so a dash and the gap after it cover about 4 mm.
#define DASHFAC 0.013229166666666665   // pieces per database unit: 2 mm each
#define BUSHALF 37.795275590551185     // a bus is a band 1 mm around its line
// drawnode clears this bit after each scan, and updredisp looks for it.
#define REDISPBIT 4                    // conmark bit: the node is to be redrawn

// Polygon styles of the graphics layer.
#define ST_CLOSED 0
#define ST_FILLED 1
#define ST_OPEN 2

// The drawing state the scan callbacks share.
static struct {
    // In this file mode 2 draws and mode 1 takes an item off the screen before it is redrawn. Mode
    // 3 turns filled areas into outlines.
    int mode;          // draw mode
    int markonly;      // only markers of levels to be redrawn
    int elemhl;        // the node is group-highlighted
    int hlcol, errcol; // highlight and error colour
    int tagsym;        // the symbol being drawn is a tag symbol
    int taglinked;     // the marker being drawn has a tag link
    // Set by dispmac and read by updredisp to decide whether a node has to be drawn again later.
    int misslink;      // some marker lacked its tag link
    // Refreshed by updatescreen; while it is -1, dispcon draws no junction markers.
    int jnctidx;       // pool index of the junction marker, -1
    // Handed from disptext to drawtline, because c_vecttext is called with a null context.
    int textcol, textvis;
} ds = {2, 0, 0, 15, 15, 0, 0, 0, -1, 0, 0};

// ---- Primitives ------------------------------------------------------------------

static void poly(const lay_poly_point *p, int n, int style, int visible, int col, int mode)
{
    if (visible)
        hg_wsvispoly(p, n, style, col, mode);
    else
        hg_wspoly(p, n, style, col, mode);
}

static void line(double x1, double y1, double x2, double y2, int visible, int col, int mode)
{
    if (visible)
        hg_visline(x1, y1, x2, y2, col, mode);
    else
        hg_wsline(x1, y1, x2, y2, col, mode);
}

// Takes the points in polygon order, start, centre, end, while the graphics layer wants the centre
// last. The kind of the centre point carries the direction, and 2 means clockwise.
static void arc(const lay_poly_point &a, const lay_poly_point &c, const lay_poly_point &b,
                int visible, int col, int mode)
{
    int cw = c.kind == 2;
    if (visible)
        hg_visarc(a.x, a.y, b.x, b.y, c.x, c.y, cw, col, mode);
    else
        hg_wsarc(a.x, a.y, b.x, b.y, c.x, c.y, cw, col, mode);
}

// Draws an open line, so a caller wanting a closed shape must repeat the first point at the end,
// as dispmac does for the symbol frame. Arcs come out solid; only straight pieces are dashed.
void dashpolyline(const lay_poly_point *p, int n, int visible, int col, int mode)
{
    for (int i = 0; i + 1 < n; i++) {
        if (p[i + 1].kind != 0) {
            // A centre point without an end point after it is skipped, which keeps the access to
            // p[i + 2] inside the list.
            if (i + 2 < n)
                arc(p[i], p[i + 1], p[i + 2], visible, col, mode);
            // Together with the loop's own step this moves on to the end point of the arc, where
            // the next piece starts.
            i++;
            continue;
        }
        double x1 = p[i].x, y1 = p[i].y, dx = p[i + 1].x - x1, dy = p[i + 1].y - y1;
        int k = (int)ceil(hypot(dx, dy) * DASHFAC);
        if (k < 1)
            k = 1;
        // An odd number of pieces makes the line begin and end with a dash. A length of 400 units
        // gives 5.29, rounded up to 6 and raised to 7: dashes at j = 0, 2, 4 and 6 with three gaps
        // between. A zero length still gives one piece, so k is never a zero divisor.
        if (k % 2 == 0)
            k++;
        for (int j = 0; j < k; j += 2)
            line(x1 + dx * j / k, y1 + dy * j / k, x1 + dx * (j + 1) / k, y1 + dy * (j + 1) / k,
                 visible, col, mode);
    }
}

// Draws a closed outline: the index wraps modulo n, so with four corners the last edge runs from
// point 3 back to point 0. The list must not repeat its first point. Centre points are passed over
// as starting points because the edge before them has already drawn the arc.
void drawtmppoly(const lay_poly_point *p, int n, int visible, int col, int mode)
{
    for (int i = 0; i < n; i++) {
        if (p[i].kind != 0)
            continue;
        const lay_poly_point &a = p[i], &b = p[(i + 1) % n];
        if (b.kind != 0)
            arc(a, b, p[(i + 2) % n], visible, col, mode);
        else
            line(a.x, a.y, b.x, b.y, visible, col, mode);
    }
}

static int drawtline(void *, double x1, double y1, double x2, double y2)
{
    line(x1, y1, x2, y2, ds.textvis, ds.textcol, ds.mode);
    return 0;
}

// Reads one flag of a level: 0 highlight, 1 errflag, 2 segflag, anything else display. A null
// pointer, an index out of range or an empty slot reads as 0, so callers can pass the scan's level
// pointer unchecked.
static int levelflag(const int *level, int which)
{
    if (!level || *level < 0 || *level >= levcnt || !levlist[*level])
        return 0;
    const cap_level *l = levlist[*level];
    return which == 0 ? l->highlight : which == 1 ? l->errflag : which == 2 ? l->segflag : l->display;
}

// ---- Scan callbacks ----------------------------------------------------------------

static int dispmac(void *, cap_macro *mac, int, int mark, const char *, int *pinlevel, int *)
{
    // The polygons and texts of this macro are drawn by later callbacks that read tagsym and
    // taglinked, so both must be settled here. A marker leaves tagsym as its symbol set it.
    if (mac->elclass == DDB_CL_SYMBOL)
        ds.tagsym = mac->tagsym != CAP_TAGSYM_STD;
    else if (mac->elclass == DDB_CL_LABEL)
        ds.tagsym = 0;
    else if (mac->elclass == DDB_CL_MARKER)
        ds.taglinked = 0;
    int r = 2;
    // Without a mark the range decides: result 0 leaves the macro out, 1 also sets the mark used
    // for the frame below, and any other result is returned as 2. A macro already marked needs no
    // test.
    if (!mark) {
        r = c_macinrange(mac->mlx, mac->mly, mac->mux, mac->muy);
        if (r == 0)
            return 0;
        mark = r == 1;
        r = r == 1 ? 1 : 2;
    }
    // In a marker-only pass a marker is kept only if the level of its pin has the display flag.
    // Other macros return here, before a frame is drawn, but still let the scan go on to what they
    // contain.
    if (ds.markonly) {
        if (mac->elclass == DDB_CL_MARKER && !levelflag(pinlevel, 3))
            return 0;
        if (mac->elclass != DDB_CL_MARKER)
            return r;
    }
    if (mac->elclass == DDB_CL_SYMBOL && !ds.tagsym && !ds.markonly) {
        int c = itemcolor(XSK_COLSYMBND);
        if (c) {
            lay_poly_point b[5] = {{mac->mlx, mac->mly, 0}, {mac->mux, mac->mly, 0},
                                   {mac->mux, mac->muy, 0}, {mac->mlx, mac->muy, 0},
                                   {mac->mlx, mac->mly, 0}};
            lay_poly_point *t;
            // A result of 1 means that t was allocated and has to be freed here after drawing.
            int k = c_transfpointl(&t, b, 5);
            if (k < 0)
                return -1;
            dashpolyline(t, 5, mark, c, ds.mode);
            if (k == 1)
                m_free(t);
        }
    } else if (mac->elclass == DDB_CL_MARKER) {
        int typ, linked;
        double px, py, dx, dy;
        if (c_mactaglink(&typ, &linked, &px, &py, &dx, &dy, 0) != 0)
            return -1;
        // A tag link that cannot be resolved yet is only noted; updredisp then leaves the node
        // flagged for another try.
        if (typ > 0 && !linked) {
            ds.misslink = 1;
        } else if (typ > 0 && linked) {
            // Must be set even when the link line itself is hidden or left out, since disppoly
            // uses it to suppress the contact area.
            ds.taglinked = 1;
            int c = itemcolor(XSK_COLTAGLINK);
            if (c && !ds.markonly) {
                lay_poly_point l[2] = {{(float)px, (float)py, 0}, {(float)dx, (float)dy, 0}};
                dashpolyline(l, 2, 0, c, ds.mode);
            }
        }
    }
    return r;
}

static int dispcon(void *, cap_connection *, int, int joint, double x1, double y1, double x2,
                   double y2, int busflag, int mark, int *level)
{
    // For a joint only the first point counts, and the junction marker is drawn there. Marker-only
    // passes leave joints out but do draw the segments, which is how a changed net highlight
    // reaches the wires through updmarkscr.
    if (joint) {
        if (!ds.markonly && ds.jnctidx >= 0) {
            int old = ds.elemhl;
            ds.elemhl = 0;
            disppool(ds.jnctidx, ds.mode, 0, x1, y1);
            ds.elemhl = old;
        }
        return 0;
    }
    int c = itemcolor(XSK_COLCON);
    if (c && levelflag(level, 0))
        c |= ds.hlcol;
    if (ds.elemhl)
        c |= ds.hlcol;
    if (busflag) {
        if (ds.mode == 0)
            line(x1, y1, x2, y2, mark, 0, 0);
        // Widens the line by BUSHALF on every side, ends included: a bus from (0, 0) to (100, 0)
        // covers about -37.8 to 137.8 by -37.8 to 37.8. This relies on x1 <= x2 and y1 <= y2.
        lay_poly_point r[4] = {{(float)(x1 - BUSHALF), (float)(y1 - BUSHALF), 0},
                               {(float)(x2 + BUSHALF), (float)(y1 - BUSHALF), 0},
                               {(float)(x2 + BUSHALF), (float)(y2 + BUSHALF), 0},
                               {(float)(x1 - BUSHALF), (float)(y2 + BUSHALF), 0}};
        drawtmppoly(r, 4, mark, c, ds.mode);
    } else {
        line(x1, y1, x2, y2, mark, c, ds.mode);
    }
    return 0;
}

static int disppoly(void *, cap_polygon *p, lay_poly_point *pts, int mark, int *level,
                    int elclass, int)
{
    if (ds.markonly && elclass != DDB_CL_MARKER)
        return 0;
    int inplan = planclass == DDB_CL_PLAN;
    int c;
    if (inplan && (elclass == DDB_CL_SYMBOL || elclass == DDB_CL_LABEL)) {
        c = itemcolor(ds.tagsym ? XSK_COLTAGSYM : XSK_COLSYM);
    } else if (elclass == DDB_CL_MARKER && planclass != DDB_CL_MARKER) {
        // On a plan the contact area disappears once its level has segflag set or the marker has a
        // tag link. While a marker itself is being edited, the type-based colours below apply
        // instead.
        if (p->ptype == CAP_POLY_CONTACT)
            c = inplan && (levelflag(level, 2) || ds.taglinked) ? 0 : itemcolor(XSK_COLCONTACT);
        else
            c = itemcolor(XSK_COLMARK);
    } else {
        switch (p->ptype) {
        case 2:
            c = itemcolor(XSK_COLPOLY2);
            break;
        case 3:
            c = itemcolor(XSK_COLPOLY3);
            break;
        case 4:
            c = itemcolor(XSK_COLCONTACT);
            break;
        default:
            c = itemcolor(XSK_COLDOC);
        }
    }
    // Colour 0 means hidden. The test has to come before the highlight bits are added, or a
    // highlight would bring hidden polygons back.
    if (c == 0)
        return 0;
    if (levelflag(level, 0))
        c |= ds.hlcol;
    if (ds.elemhl)
        c |= ds.hlcol;
    // drawnode uses the highlight colour for errors as well, while disppool sets errcol to 0, so a
    // pool element drawn on its own shows no errors.
    if (levelflag(level, 1))
        c |= ds.errcol;
    int n = p->pn, m = ds.mode;
    // Types not listed here draw nothing. Type 0 stays open, 5 is dashed, and 16 goes through the
    // temporary outline routine.
    switch (p->ptype) {
    case 0:
        poly(pts, n, ST_OPEN, mark, c, m);
        break;
    case 1:
    case 4:
        poly(pts, n, m == 3 ? ST_CLOSED : ST_FILLED, mark, c, m);
        break;
    case 2:
    case 3:
    case 17:
        poly(pts, n, ST_CLOSED, mark, c, m);
        break;
    case 5:
        dashpolyline(pts, n, mark, c, m);
        break;
    case 16:
        drawtmppoly(pts, n, mark, c, m);
        break;
    }
    return 0;
}

static int disptext(void *, cap_text *t, double x, double y, double angle, int mirror,
                    double size, const char *shown, int mark, int elclass)
{
    // A marker text consisting of a lone # is not shown at all.
    if (elclass == DDB_CL_MARKER && shown[0] == '#' && shown[1] == 0)
        return 0;
    if (ds.markonly && elclass != DDB_CL_MARKER)
        return 0;
    int inplan = planclass == DDB_CL_PLAN;
    int c;
    // Comment mode is tested first, so such a text keeps its own colour in any kind of element.
    if (t->mode == 1)
        c = itemcolor(XSK_COLCOMMENT);
    else if (inplan && (elclass == DDB_CL_SYMBOL || elclass == DDB_CL_LABEL))
        c = itemcolor(ds.tagsym ? XSK_COLTAGSYM : XSK_COLSYM);
    else if (elclass == DDB_CL_MARKER && planclass != DDB_CL_MARKER)
        c = itemcolor(XSK_COLMARK);
    else
        c = itemcolor(XSK_COLDOC);
    if (c == 0)
        return 0;
    if (ds.elemhl)
        c |= ds.hlcol;
    ds.textcol = c;
    ds.textvis = mark;
    c_vecttext(x, y, angle, mirror, size, shown, drawtline, nullptr);
    return 0;
}

// ---- Nodes and pool elements -------------------------------------------------------

static void setscanwin()
{
    scanrlx = hg_wlx;
    scanrly = hg_wly;
    scanrux = hg_wux;
    scanruy = hg_wuy;
}

// Common path of the node redraws: it fills the shared state, copies the window into the scan
// limits and lets the scan call the callbacks above. The group highlight is decided here from the
// node's flags and disphlatrmask, so that mask must be right before the call.
static void drawnode(cap_figure_node *node, int mode, int markonly)
{
    ds.mode = mode;
    ds.markonly = markonly;
    ds.elemhl = (node->flags & disphlatrmask) != 0;
    ds.hlcol = ds.errcol = itemcolor(XSK_COLHIGHL);
    ds.tagsym = 0;
    setscanwin();
    if (c_scanflist(node, 0, 0, 0, curwinall, dispmac, dispcon, disppoly, disptext, nullptr) != 0)
        vi_sizeerr();
    node->conmark &= ~REDISPBIT;
}

void dispflist(cap_figure_node *node, int mode)
{
    drawnode(node, mode, 0);
}

// Redraws the flagged markers of a node and, for connections, their segments; symbol frames,
// joints and other polygons and texts stay as they are.
void dispflmark(cap_figure_node *node, int mode)
{
    drawnode(node, mode, 1);
}

void disppool(int idx, int mode, int notext, double x, double y)
{
    if (!ci_validslot(idx) || !pooll[idx]->data)
        return;
    // dispcon calls this in the middle of a running scan to draw a junction marker. The outer
    // drawing state is therefore saved here and put back at the end, or the rest of the node would
    // be drawn with the wrong mode and colours.
    int oldmode = ds.mode, oldmark = ds.markonly, oldhl = ds.elemhl, oldhc = ds.hlcol,
        olderr = ds.errcol, oldtag = ds.tagsym;
    ds.mode = mode;
    ds.markonly = 0;
    ds.elemhl = 0;
    ds.hlcol = itemcolor(XSK_COLHIGHL);
    ds.errcol = 0;
    setscanwin();
    if (c_scanpool(idx, x, y, 0, 0, dispmac, nullptr, disppoly, notext ? nullptr : disptext,
                   nullptr) != 0)
        vi_sizeerr();
    ds.mode = oldmode;
    ds.markonly = oldmark;
    ds.elemhl = oldhl;
    ds.hlcol = oldhc;
    ds.errcol = olderr;
    ds.tagsym = oldtag;
}

void dispfix(int idx, int mode)
{
    disppool(idx, mode, 0, 0, 0);
}

// ---- Workspace ---------------------------------------------------------------------

void dispwsbound()
{
    int c = itemcolor(XSK_COLWS);
    if (planclass < 0 || !c)
        return;
    hg_wsline(cp.xl, cp.yl, cp.xu, cp.yl, c, 0);
    hg_wsline(cp.xu, cp.yl, cp.xu, cp.yu, c, 0);
    hg_wsline(cp.xu, cp.yu, cp.xl, cp.yu, c, 0);
    hg_wsline(cp.xl, cp.yu, cp.xl, cp.yl, c, 0);
}

void dispwsnull()
{
    int c = itemcolor(XSK_COLORIGIN);
    if (planclass < 0 || !c)
        return;
    hg_wsline(cp.nx - ORIGINARM, cp.ny, cp.nx + ORIGINARM, cp.ny, c, 0);
    hg_wsline(cp.nx, cp.ny - ORIGINARM, cp.nx, cp.ny + ORIGINARM, c, 0);
}

void dispwsgrid()
{
    int c = itemcolor(XSK_COLWS);
    if (planclass < 0 || !c || gridxback <= 1e-20 || gridyback <= 1e-20)
        return;
    // Too fine a grid is left out: a spacing of 200 units is drawn at zoom 1, but at zoom 0.5 it
    // shrinks to 100, below the 113.4 limit. One narrow direction is enough to drop the whole
    // grid.
    if (gridxback * curzoom < MINGRIDGAP || gridyback * curzoom < MINGRIDGAP)
        return;
    hg_wsgrid(0, 0, gridxback, gridyback, c, 0);
}

void updatescreen()
{
    uif_ultextflag = 0;
    // The banner stands in for an empty screen only until an element has been drawn once; after
    // that, having no element just gives a cleared window.
    if (planclass < 0 && !bannergone) {
        prtcopyright();
        return;
    }
    if (planclass >= 0)
        bannergone = 1;
    ds.jnctidx = getjnctmacidx();
    if (hg_wtextflag)
        hg_endwstext();
    // Everything is painted from back to front: bounds, origin and grid first, so that the items
    // lie on top of them.
    hg_clearws();
    dispwsbound();
    dispwsnull();
    dispwsgrid();
    if (planclass < 0)
        return;
    ds.misslink = 0;
    for (cap_figure_node *n = figlist; n; n = n->next)
        dispflist(n, 2);
}

// ---- Highlighting ------------------------------------------------------------------

void highlattr(int mask)
{
    // Must be set before the loop, because drawnode compares each node's flags with it.
    disphlatrmask = mask;
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (n->flags & mask)
            dispflist(n, 2);
}

void dehlattr()
{
    int mask = disphlatrmask;
    if (!mask)
        return;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (!(n->flags & mask))
            continue;
        // The node is first removed while the mask still gives it the highlight colour, then drawn
        // plain with the mask at 0. The mask returns afterwards so that the next node is also
        // removed in the colour it was drawn in.
        dispflist(n, 1);
        disphlatrmask = 0;
        dispflist(n, 2);
        disphlatrmask = mask;
    }
    disphlatrmask = 0;
}

// Drops the mask without touching the screen, for callers such as undoredo that redraw everything
// anyway.
void dehlall()
{
    disphlatrmask = 0;
}

// Sets the highlight of every level carrying the net: positive on, 0 off, negative toggles.
void highlnet(int net, int value)
{
    int first = 1;
    for (int i = 0; i < levcnt; i++) {
        cap_level *l = levlist[i];
        if (!l || l->cnn < 1)
            continue;
        int match = 0;
        for (int k = 0; k < l->cnn && !match; k++) {
            int ni = l->nets[k];
            match = ni >= 0 && ni < netcnt && netlist[ni] && netlist[ni]->number == net;
        }
        if (!match)
            continue;
        // The first matching level decides for all, so they end up alike: with levels at 1 and 0,
        // value becomes 0 and both are switched off.
        if (value < 0 && first)
            value = !l->highlight;
        first = 0;
        l->highlight = (unsigned char)(value > 0);
        // Marks the level for updmarkscr, which redraws the nodes concerned and clears the mark.
        l->display = 1;
    }
    updmarkscr();
}

void updmarkscr()
{
    for (cap_figure_node *n = figlist; n; n = n->next) {
        int hit = 0;
        for (int k = 0; n->levels && k < n->levcount && !hit; k++) {
            int lv = n->levels[k];
            hit = lv >= 0 && lv < levcnt && levlist[lv] && levlist[lv]->display;
        }
        if (hit) {
            dispflmark(n, 0);
            dispflmark(n, 2);
        }
    }
    // Cleared only after all nodes are done, because several nodes can share a level and dispmac
    // reads the flag during each redraw.
    for (int i = 0; i < levcnt; i++)
        if (levlist[i])
            levlist[i]->display = 0;
}

void updredisp()
{
    ds.misslink = 0;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (!(n->conmark & REDISPBIT))
            continue;
        dispflist(n, 1);
        dispflist(n, 2);
        // The redraw has just cleared the bit, so it is set again for the next call.
        if (ds.misslink)
            n->conmark |= REDISPBIT;
    }
}

} // namespace xsk
