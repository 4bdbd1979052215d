// Display of the layout programs: the full redraw and the drawing rules of
// each element kind, as callbacks of the layout model's figure-list scan.
#include "layouteditor/vogdisp.h"

#include <math.h>

#include "base/memalloc.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/geometry/pathcalc.h"
#include "layout/layair.h"
#include "layout/laydrc.h"
#include "layout/layfigidx.h"
#include "layout/laylevel.h"
#include "layout/layfont.h"
#include "layouteditor/vogframe.h"
#include "layout/laynet.h"
#include "layout/laypowsp.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"

#define ORIGINARM 188.9763779527559   // half the origin cross, 5 mm
#define MINGRIDGAP 113.38582677165356 // closest background grid, 3 mm at zoom 1
#define DRILLTEXTDIV 192.0            // drill letter size: radius / 192

// fetchpowcol fills this before a redraw: the colour of each power layer, or -1 for a layer that
// is not shown, so that dispdrill can skip it by its sign.
int dispcolpowlay[LAY_NPOWLAY];
// disppowlay is 1 when at least one power layer has a colour. dispdrilluse is also 1 when only the
// drill colour is set, and it decides which callback table the scans get.
int disppowlay, dispdrilluse;

// The drawing state the scan callbacks share.
static struct {
    int mode;       // draw mode
    int hlpass;     // net highlight pass
    int elemhl;     // the node is highlighted by its attribute bits
    int col;        // colour of the primitive's layer
    int hlcol;      // highlight colour
    // Zero turns the marking off; disppool sets it so, and drawnode sets it to the highlight
    // colour.
    int errcol;     // colour added to copper of a shorting level
    int textcol;    // colour of the text being drawn
    int textclip;   // the text may leave the window
} ds;

// Polygon drawing styles of the graphics layer.
#define ST_CLOSED 0
#define ST_FILLED 1
#define ST_OPEN 2
#define ST_DASHED 4

static void poly(const lay_poly_point *p, int n, int style, int clipped, int col, int mode)
{
    if (clipped)
        hg_wspoly(p, n, style, col, mode);
    else
        hg_wsvispoly(p, n, style, col, mode);
}

void drawdashbord(const lay_poly_point *p, int n, int style, int clipped, int col, int mode)
{
    // An open outline stays open and any other style becomes closed, so a filled area loses its
    // fill: ST_FILLED gives 0 | 4 = 4, ST_OPEN gives 2 | 4 = 6.
    poly(p, n, (style == ST_OPEN ? ST_OPEN : ST_CLOSED) | ST_DASHED, clipped, col, mode);
}

void drawtmppoly(const lay_poly_point *p, int n, int style, int clipped, int col, int mode)
{
    poly(p, n, style == ST_OPEN ? ST_OPEN : ST_CLOSED, clipped, col, mode);
}

// Line callback for l_vecttext. It receives coordinates only, so the caller must set ds.textcol,
// ds.textclip and ds.mode before the text is drawn.
int drawtline(double x1, double y1, double x2, double y2)
{
    if (ds.textclip)
        hg_wsline(x1, y1, x2, y2, ds.textcol, ds.mode);
    else
        hg_visline(x1, y1, x2, y2, ds.textcol, ds.mode);
    return 0;
}

// ---- Colours -----------------------------------------------------------------------

void fetchpowcol()
{
    disppowlay = 0;
    for (int i = 0; i < LAY_NPOWLAY; i++) {
        int c = laycolor(LAY_POWLAY0 + i);
        // Colour 0 means not shown and is stored as -1.
        dispcolpowlay[i] = c ? c : -1;
        disppowlay |= c != 0;
    }
    dispdrilluse = disppowlay || laycolor(VF_COLDRILL) != 0;
}

// 1 when net (a tree number) is highlighted now.
static int nethighlighted(int net)
{
    // With no highlighted net the search in the list is spared, which matters because this runs
    // for every primitive drawn.
    if (net < 0 || highln == 0)
        return 0;
    int i = gethlidx(net);
    // Being in the list is not enough: an entry whose count is 0 is not highlighted at present.
    return i >= 0 && highll[i].count >= 1;
}

// The colour of a primitive of the current layer with its net and level
// slot.
static int itemcolour(int net, const int *slot)
{
    int c = ds.col;
    // Colours are combined as bits, so the layer's own colour stays part of the result: layer
    // colour 2 with highlight colour 8 gives 10.
    if (ds.elemhl || nethighlighted(net))
        c |= ds.hlcol;
    // The slot pointer may be null and its value may be outside levil, so both are tested before
    // the level is looked up.
    if (ds.errcol && slot && *slot >= 0 && *slot < levin && levil[*slot] == LAY_LEVSHORT)
        c |= ds.errcol;
    return c;
}

// ---- Scan callbacks ------------------------------------------------------------------

static int displchk(void *, int layer)
{
    // Besides answering whether the layer is drawn, this stores its colour for the primitives that
    // follow; itemcolour and disptext rely on it.
    ds.col = laycolor(layer);
    // The net highlight pass keeps to LAY_LAYALL and the layers from 0 up to just below
    // LAY_DOCLAY0, so documentation layers are not drawn again.
    if (ds.hlpass && !(layer == LAY_LAYALL || (layer >= 0 && layer < LAY_DOCLAY0)))
        return 0;
    return ds.col != 0;
}

static int dispmac(void *, lay_macro_header *mac, int, int flag, const char *, void *netrec,
                   int *)
{
    // In the highlight pass a macro of class 102 with a net record goes on only if its net is
    // listed and either has a count below 1 or is marked changed while the mode is 2. With count 2
    // and changed set, mode 2 continues but mode 0 returns 0.
    if (ds.hlpass && mac->ddbclass == 102 && netrec) {
        int i = gethlidx(static_cast<lay_con_pin *>(netrec)->netnum);
        if (i < 0 || !(highll[i].count < 1 || (highll[i].changed && ds.mode == 2)))
            return 0;
    }
    // With flag clear the range test is not needed, and the answer is the same 2 that case 1 below
    // gives.
    if (!flag)
        return 2;
    // The macro box is compared with the scan range, which scannode and disppool set to the
    // current window before they start the scan.
    switch (l_macinrange(mac->lx, mac->ly, mac->ux, mac->uy)) {
    case 0:
        return 0;
    case 1:
        return 2;
    default:
        return 1;
    }
}

static int disppoly(void *, lay_poly_rec *rec, lay_poly_point *pts, int, int flag, int net,
                    int *slot)
{
    int n = rec->npoints, m = ds.mode, c = itemcolour(net, slot);
    switch (rec->ptype) {
    case 0:
        drawtmppoly(pts, n, ST_CLOSED, flag, c, m);
        break;
    case 1:
    case 4:
    case 6:
        // Mode 3 reduces filled areas to their outline; cases 9 and the dashed marks below also
        // depend on it.
        poly(pts, n, m == 3 ? ST_CLOSED : ST_FILLED, flag, c, m);
        break;
    case 5:
        poly(pts, n, ST_OPEN, flag, c, m);
        break;
    case 7:
    case 8:
        drawdashbord(pts, n, ST_CLOSED, flag, c, m);
        break;
    case 9:
        // The net tested here is the one stored in the record, not the net argument that chose the
        // colour. Without a stored net the area is filled, otherwise only its outline is drawn.
        poly(pts, n, rec->net < 0 && m != 3 ? ST_FILLED : ST_CLOSED, flag, c, m);
        break;
    default:
        poly(pts, n, ST_CLOSED, flag, c, m);
        break;
    }
    // In a library element, an area shown only mirrored or only unmirrored
    // gets a dashed border as a mark.
    if (planclass != 100 && rec->mirvis != 0 && m != 3) {
        // Types 7 and 8 already have a dashed border, so they are not repeated here.
        switch (rec->ptype) {
        case 1:
        case 2:
        case 4:
        case 6:
            drawdashbord(pts, n, ST_CLOSED, flag, c, m);
            break;
        case 5:
            // An open line keeps an open border; a closed one would add a segment between its ends
            // that does not exist.
            drawdashbord(pts, n, ST_OPEN, flag, c, m);
            break;
        }
    }
    return 0;
}

static int disppath(void *, lay_path_rec *rec, lay_poly_point *pts, int, int flag, int *slot)
{
    // The path's net comes from its record, since this callback gets no net argument as disppoly
    // does.
    int n = rec->npoints, c = itemcolour(rec->net, slot);
    // The width is compared as it appears at the current zoom: width 10 at zoom 2 counts as 20.
    // The same path can therefore be a thin line when zoomed out and filled segments when zoomed
    // in.
    if (rec->width * curzoom >= widedrawwidth) {
        for (int i = 0; i < n; i++) {
            lay_poly_point *seg;
            int sn;
            pa_psegpoly(pts, n, i, rec->width, &seg, &sn);
            // An index for which pa_psegpoly delivers no points is passed over.
            if (sn > 0)
                poly(seg, sn, ST_FILLED, flag, c, ds.mode);
        }
    } else if (n >= 2) {
        // A thin path needs two points to have a segment, while the wide branch above also tries a
        // path with a single point.
        poly(pts, n, ST_OPEN, flag, c, ds.mode);
    }
    return 0;
}

static int disptext(void *, lay_text_rec *rec, double x, double y, double angle, int mirror, int,
                    double size, const char *text, int flag)
{
    if (ds.hlpass)
        return 0;
    // Text follows only the highlight of its element; nets and shorting levels do not affect its
    // colour.
    ds.textcol = ds.col | (ds.elemhl ? ds.hlcol : 0);
    ds.textclip = flag;
    l_vecttext(x, y, angle, mirror, size, rec->mode == 0, 0, text, drawtline);
    return 0;
}

static int dispdrill(void *, lay_drill_rec *rec, double x, double y, int flag, int net, int *)
{
    double r = rec->radius;
    int m = ds.mode;
    if (disppowlay) {
        for (int i = 0; i < LAY_NPOWLAY; i++) {
            if (dispcolpowlay[i] < 0)
                continue;
            // The result is a net to compare with the hole's net, a negative value for none, or -2
            // for a failure, which ends the callback with -1. The pn < 0 test below is needed
            // because net may be negative too: -1 against -1 would otherwise look like a
            // connection.
            int pn = l_getpowspcon(x, y, i, nullptr);
            if (pn == -2)
                return -1;
            // The plane is cut out around the hole, unless the hole
            // connects to it.
            if (pn < 0 || pn != net) {
                // The circle is given by a point on its edge, r to the right, followed by its
                // centre.
                if (flag)
                    hg_wsfillcircle(x + r, y, x, y, dispcolpowlay[i], m);
                else
                    hg_visfillcircle(x + r, y, x, y, dispcolpowlay[i], m);
            } else if (flag) {
                // A hole connected to the plane gets only an outline. With plane net 7, a hole of
                // net 7 comes here, while one of net 4 is filled above.
                hg_wscircle(x + r, y, x, y, dispcolpowlay[i], m);
            } else {
                hg_viscircle(x + r, y, x, y, dispcolpowlay[i], m);
            }
        }
    }
    // The drill symbol has its own colour. Without one the work ends here, but the power layer
    // circles above have already been drawn.
    int c = laycolor(VF_COLDRILL);
    if (!c)
        return 0;
    if (ds.elemhl)
        c |= ds.hlcol;
    if (flag) {
        hg_wscircle(x + r, y, x, y, c, m);
        hg_wsline(x - r, y, x + r, y, c, m);
        hg_wsline(x, y - r, x, y + r, c, m);
    } else {
        hg_viscircle(x + r, y, x, y, c, m);
        hg_visline(x - r, y, x + r, y, c, m);
        hg_visline(x, y - r, x, y + r, c, m);
    }
    // Classes 1 to 26 map to A to Z, so class 3 shows C; other classes get no letter.
    if (rec->dclass >= 1 && rec->dclass <= 26) {
        // The class letter, half the radius high, centred on the hole.
        char letter[2] = {(char)('A' + rec->dclass - 1), 0};
        // A radius of 384 gives size 2 and unit 4. The text starts half a font cell, scaled by
        // unit, to the left of and below the centre, which puts the letter in the middle of the
        // hole.
        double size = r / DRILLTEXTDIV, unit = 2 * size;
        ds.textcol = c;
        ds.textclip = flag;
        l_vecttext(x - LAY_FONTCELLW / 2 * unit, y - LAY_FONTCELLH / 2 * unit, 0, 0, size, 1, 0,
                   letter, drawtline);
    }
    return 0;
}

// Used while dispdrilluse is 0; it differs from drillcbs only in the null entry in place of
// dispdrill.
static const lay_scancbs nodecbs = {nullptr, dispmac, disppoly, disppath, disptext, nullptr,
                                    displchk, nullptr};
static const lay_scancbs drillcbs = {nullptr, dispmac, disppoly, disppath, disptext, dispdrill,
                                     displchk, nullptr};

// ---- Nodes and pool elements ---------------------------------------------------------

static void scannode(lay_figure_node *node)
{
    scanrlx = hg_wlx;
    scanrly = hg_wly;
    scanrux = hg_wux;
    scanruy = hg_wuy;
    // Net numbers are requested only when something compares them: itemcolour for highlighted
    // nets, dispdrill for power layers.
    int netflag = highln > 0 || disppowlay;
    if (li_scanflistc(node, 0, 0, 0, !curwinall, netflag, dispdrilluse ? &drillcbs : &nodecbs) != 0)
        vi_sizeerr();
}

static void drawnode(lay_figure_node *node, int mode, int hlpass)
{
    // The callbacks read all of this, so it must be complete before scannode starts.
    ds.mode = mode;
    ds.hlpass = hlpass;
    // One matching attribute bit is enough to highlight the whole element.
    ds.elemhl = (node->flags & disphlatrmask) != 0;
    // Copper of a shorting level is shown in the same colour as highlighted elements.
    ds.hlcol = ds.errcol = laycolor(VF_COLHIGHL);
    scannode(node);
}

void dispflist(lay_figure_node *node, int mode)
{
    drawnode(node, mode, 0);
}

void disphlnetelem(lay_figure_node *node, int mode)
{
    drawnode(node, mode, 1);
}

// Draws a pool element at an offset without needing a node in the figure list. There are thus no
// node flags to consult, and elemhl is 0.
void disppool(int idx, int mode, double x, double y)
{
    // A slot without data holds no element and is ignored, like an index outside the pool.
    if (idx < 0 || idx >= pooln || !pooll[idx]->data)
        return;
    ds.mode = mode;
    ds.hlpass = 0;
    ds.elemhl = 0;
    ds.hlcol = laycolor(VF_COLHIGHL);
    ds.errcol = 0;
    scanrlx = hg_wlx;
    scanrly = hg_wly;
    scanrux = hg_wux;
    scanruy = hg_wuy;
    if (li_scanpoolc(idx, x, y, 0, 1, highln > 0 || disppowlay, dispdrilluse ? &drillcbs : &nodecbs) !=
        0)
        vi_sizeerr();
}

int dispfix(int idx, int mode)
{
    // The count is tested first so that the usual case, with nothing hidden, costs no search.
    if (vf_airlhiden > 0 && vf_airlhidden(idx))
        return 0;
    disppool(idx, mode, 0, 0);
    return 0;
}

void dispairline(int i, int mode)
{
    // A tree with no airline has a negative index here.
    if (i >= 0 && i < ctreen && ctreel[i]->airline >= 0 && !vf_airlhidden(ctreel[i]->airline))
        disppool(ctreel[i]->airline, mode, 0, 0);
}

// ---- Hidden airlines ----------------------------------------------------------------

int *vf_airlhide;
// The list holds tree numbers, not pool indexes. vf_airlhidden looks up the tree's airline at each
// test, so an entry stays valid when the airline gets another pool slot.
int vf_airlhiden;

int vf_airlhidden(int idx)
{
    for (int k = 0; k < vf_airlhiden; k++) {
        int t = l_gettreeidx(vf_airlhide[k]);
        if (t >= 0 && ctreel[t]->airline == idx)
            return 1;
    }
    return 0;
}

int vf_setairlhide(int t, int hide)
{
    int k = 0;
    while (k < vf_airlhiden && vf_airlhide[k] != t)
        k++;
    if (!hide) {
        // The last entry fills the gap, so the order is not kept: removing 4 from 4, 7, 9 leaves
        // 9, 7.
        if (k < vf_airlhiden)
            vf_airlhide[k] = vf_airlhide[--vf_airlhiden];
        return 0;
    }
    // A tree is entered only once, which is why removing a single entry is enough to show it
    // again.
    if (k < vf_airlhiden)
        return 0;
    // The old pointer is replaced only after the check, so the list and its count are unchanged
    // when memory runs out.
    int *v = static_cast<int *>(m_realloc(vf_airlhide, sizeof(int) * (vf_airlhiden + 1)));
    if (!v)
        return -1;
    vf_airlhide = v;
    vf_airlhide[vf_airlhiden++] = t;
    return 0;
}

void vf_clrairlhide()
{
    m_free(vf_airlhide);
    vf_airlhide = nullptr;
    vf_airlhiden = 0;
}

// ---- Error marks ---------------------------------------------------------------------

void disperrmark(int idx, int mode)
{
    int c = laycolor(VF_COLERROR);
    // The type must be tested before the cast below, since other pool entries hold different
    // records.
    if (!c || idx < 0 || idx >= pooln || pooll[idx]->type != LAY_PT_DRCMARK || !pooll[idx]->data)
        return;
    const lay_drc_mark *mk = static_cast<const lay_drc_mark *>(pooll[idx]->data);
    // The four corners go round the box in order, and the closed style joins the last to the
    // first.
    lay_poly_point r[4] = {{mk->lx, mk->ly, 0}, {mk->ux, mk->ly, 0}, {mk->ux, mk->uy, 0},
                           {mk->lx, mk->uy, 0}};
    hg_wspoly(r, 4, ST_CLOSED, c, mode);
}

void disperrlist()
{
    if (!laycolor(VF_COLERROR))
        return;
    // The marks are chained by pool index; an index outside the pool ends the chain.
    for (int i = lr_chkerrlist; i >= 0 && i < pooln; i = pooll[i]->next)
        disperrmark(i, 2);
}

// ---- Workspace ---------------------------------------------------------------------

void dispwsbound()
{
    int c = laycolor(VF_COLWS);
    if (planclass < 0 || !c)
        return;
    hg_wsline(cp.wslx, cp.wsly, cp.wsux, cp.wsly, c, 0);
    hg_wsline(cp.wsux, cp.wsly, cp.wsux, cp.wsuy, c, 0);
    hg_wsline(cp.wsux, cp.wsuy, cp.wslx, cp.wsuy, c, 0);
    hg_wsline(cp.wslx, cp.wsuy, cp.wslx, cp.wsly, c, 0);
}

void dispwsnull()
{
    int c = laycolor(VF_COLORIGIN);
    if (planclass < 0 || !c)
        return;
    // The arms are plan lengths and grow with the zoom: at zoom 1 the whole cross measures 10 mm.
    hg_wsline(cp.wsox - ORIGINARM, cp.wsoy, cp.wsox + ORIGINARM, cp.wsoy, c, 0);
    hg_wsline(cp.wsox, cp.wsoy - ORIGINARM, cp.wsox, cp.wsoy + ORIGINARM, c, 0);
}

void dispwsgrid()
{
    int c = laycolor(VF_COLWS);
    // A spacing of zero or below switches the grid off.
    if (planclass < 0 || !c || gridxback <= 1e-20 || gridyback <= 1e-20)
        return;
    // If either direction is too close on the screen, the whole grid is left out. A 1 mm grid,
    // about 37.8 units, appears from about zoom 3.
    if (gridxback * curzoom < MINGRIDGAP || gridyback * curzoom < MINGRIDGAP)
        return;
    hg_wsgrid(0, 0, gridxback, gridyback, c, 0);
}

// ---- Full redraw -------------------------------------------------------------------

// The figure list by place, for the redraw of a window: built afresh when the
// list has changed since (figlgen), so that it holds every node of the list
// with its box as entered; a node entered without a box is a candidate of
// every window.
static lay_figidx visidx;
static unsigned visgen;
static int visbuilt;

void vf_resetvisidx()
{
    li_fxfree(&visidx);
    visbuilt = 0;
}

int vf_figquery(short xl, short xh, short yl, short yh)
{
    // A differing generation means that the list has changed, so the stored node pointers must not
    // be used any more.
    if (!visbuilt || visgen != figlgen) {
        visidx.withbox = 1;
        // Cleared before the build, so that after a failure the next query tries again instead of
        // searching a freed index.
        visbuilt = 0;
        if (li_fxbuild(&visidx) < 0) {
            li_fxfree(&visidx);
            return -1;
        }
        visbuilt = 1;
        visgen = figlgen;
    }
    return li_fxquery(&visidx, xl, xh, yl, yh);
}

// Valid for i from 0 to below the count of the last vf_figquery, and only until the next query or
// reset; i is not checked.
lay_figure_node *vf_figcand(int i)
{
    return visidx.slots[visidx.cand[i]].node;
}

// The candidates of the window, or -1 when the whole list must be walked.
static int visquery(short xl, short xh, short yl, short yh)
{
    // When the window shows everything, the index could exclude nothing.
    return curwinall ? -1 : vf_figquery(xl, xh, yl, yh);
}

// Returns how many nodes were examined, not how many were drawn. A nonzero walk, a window showing
// everything or a failed index build leads to the full list.
int vf_visitvisible(short xl, short xh, short yl, short yh, int walk)
{
    int q = walk ? -1 : visquery(xl, xh, yl, yh);
    if (q < 0) {
        int seen = 0;
        for (lay_figure_node *n = figlist; n; n = n->next, seen++)
            if (vf_nodevisible(n, xl, xh, yl, yh))
                dispflist(n, 2);
        return seen;
    }
    // the candidates come last node first; drawn in the order of the list
    for (int i = q - 1; i >= 0; i--) {
        // Candidates are only a preselection, so each still has to pass the visibility test. With
        // q = 3 they are taken as 2, 1, 0.
        lay_figure_node *n = vf_figcand(i);
        if (vf_nodevisible(n, xl, xh, yl, yh))
            dispflist(n, 2);
    }
    return q;
}

void updatescreen()
{
    // A program with its own redraw function replaces everything below.
    if (vf_prog.redraw) {
        vf_prog.redraw(vf_prog.ctx);
        return;
    }
    uif_ultextflag = 0;
    if (planclass < 0 && !bannergone) {
        prtcopyright();
        return;
    }
    // Once a redraw has come this far, the banner does not return, even with no element loaded.
    bannergone = 1;
    hg_clearws();
    // Must precede the elements, because the scans choose their callbacks and plane colours by its
    // results.
    fetchpowcol();
    dispwsbound();
    dispwsnull();
    dispwsgrid();
    // Called even when no element is loaded, unlike the element drawing below.
    if (vf_prog.dispextra)
        vf_prog.dispextra(vf_prog.ctx);
    if (planclass < 0)
        return;
    short xl, xh, yl, yh;
    vf_wincells(&xl, &xh, &yl, &yh);
    vf_visitvisible(xl, xh, yl, yh, 0);
    for (int i = 0; i < ctreen; i++)
        dispairline(i, 2);
    // Drawn last, so that the elements do not cover the marks.
    disperrlist();
}
