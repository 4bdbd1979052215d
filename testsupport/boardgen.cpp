// Board generator: lays out the cells, the library elements, the netlist and
// the defects of a generated board in the layout model (see boardgen.h).
#include "testsupport/boardgen.h"
#include "testsupport/boardgen_int.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "layout/layfont.h"
#include "layout/layitem.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/laynet_int.h"
#include "layout/laypowsp.h"
#include "layout/layrec.h"
#include "layout/laysize.h"
#include "layout/geometry/polybuf.h"

int bg_errstat;

// Tree numbers of the power nets; the signal nets follow from BG_NET0.
#define NET_GND 1
#define NET_VCC 2
#define NET_VCC2 3
#define BG_NET0 4

// These sizes are in board units before scaling; their users multiply them by g.u to get plan
// coordinates.
#define PADHALF 25.0            // half side of the pin pad
#define VPADHALF 15.0           // half side of the via pad
#define TRACEW 10.0             // trace width
#define PINDX 100.0             // pin offset from the part centre
#define TEXTSIZE 0.3            // copper texts (height 28.8)
#define DOCSIZE 0.2             // documentary texts
#define DOCLAYER LAY_DOCLAY0    // documentary layer 1, side 1

// Nodes a defect adds (the open net removes one).
static const int defnodes[BG_NDEFKINDS] = {1, -1, 2, 1, 2, 1, 3, 1};

// Filled once by plan() and then read by the building passes, so the netlist, the placed parts and
// the routes agree on nets, rotation and defects.
struct bgcell {
    unsigned char quad;         // part with power pins (BGQ4)
    unsigned char mirror;
    unsigned char rot;          // rotated by 180 degrees
    unsigned char fixed;
    signed char defect;         // bg_defkind placed here, -1 none
    unsigned char arccw;        // turning sense of the connection's arc
    int westnet, eastnet;       // tree numbers, -1 none
    int vccnet;
};

// The one working state of the generator. bgi_setup() clears and fills it, and the item makers
// read the scale u from it, so they need a setup first.
struct bgstate {
    bg_params p;
    double u;                   // scale
    double d;                   // defect distance
    unsigned long long rng;
    int ncells, cols, rows;
    int splitcol;               // first column of the VCC2 split plane
    bgcell *cells;
    int nnets;                  // signal nets (connections)
    int ndoc;                   // documentary texts still to place
    bg_report *r;
    int padmac, vpadmac, thmac, viamac, r2mac, q4mac;
};

static bgstate g;

// ---------------------------------------------------------------------------
// Random numbers: a 64-bit linear congruential generator, so that a seed
// gives the same board on every platform.

static unsigned rnd(void)
{
    // The unsigned product wraps modulo 2^64, which is the modulus of the generator. The shift
    // keeps the upper 31 bits, as the low bits of such a generator repeat with short periods.
    g.rng = g.rng * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(g.rng >> 33);
}

static int rndbelow(int n)
{
    // For n of 1 or less no number is drawn, so the sequence does not advance.
    return n <= 1 ? 0 : static_cast<int>(rnd() % static_cast<unsigned>(n));
}

// ---------------------------------------------------------------------------
// Records

static int nomem(void)
{
    bg_errstat = BG_ENOMEM;
    return -1;
}

// The pool index of a record just made; -1 is memory exhausted.
static int newentry(int idx)
{
    return idx < 0 ? nomem() : idx;
}

// Collects the points in the shared polygon buffer, makes the record from it and leaves the buffer
// empty on every path. Returns the pool index, or -1 with bg_errstat set: a result of -2 from the
// buffer counts as lack of memory, any other failure as a bad parameter.
int bgi_poly(int layer, int ptype, int net, const double *xy, const unsigned char *kinds, int n)
{
    p_clearpoly();
    for (int i = 0; i < n; i++) {
        int r = p_storepoly(xy[2 * i], xy[2 * i + 1], kinds ? kinds[i] : 0);
        if (r != 0) {
            p_clearpoly();
            return r == -2 ? nomem() : (bg_errstat = BG_EPARAM, -1);
        }
    }
    // Type 5 skips the termination, so its caller passes the closing point itself, as the part
    // outline in bgi_libitems() does by repeating its first corner.
    if (ptype != 5) {
        int r = p_termpoly();
        if (r != 0) {
            p_clearpoly();
            return r == -2 ? nomem() : (bg_errstat = BG_EPARAM, -1);
        }
    }
    int idx = li_newpoly(layer, net, ptype, 0, p_polyl, p_polyn);
    p_clearpoly();
    return newentry(idx);
}

int bgi_rect(int layer, int ptype, int net, double lx, double ly, double ux, double uy)
{
    const double xy[8] = {lx, ly, ux, ly, ux, uy, lx, uy};
    return bgi_poly(layer, ptype, net, xy, nullptr, 4);
}

int bgi_path(int layer, double width, int net, const double *xy, const unsigned char *kinds,
             int n)
{
    int idx = li_newpath(static_cast<float>(width), layer, net, nullptr, n);
    if (idx < 0)
        return nomem();
    // The record is made for n points without their values; they are written straight into its
    // pool data here. Without a kinds array every point gets kind 0.
    lay_path_rec *p = static_cast<lay_path_rec *>(pooll[idx]->data);
    for (int i = 0; i < n; i++)
        p->points[i] = lay_poly_point{static_cast<float>(xy[2 * i]),
                                      static_cast<float>(xy[2 * i + 1]),
                                      static_cast<unsigned char>(kinds ? kinds[i] : 0)};
    return idx;
}

int bgi_line(int layer, int net, double x1, double y1, double x2, double y2)
{
    const double xy[4] = {x1, y1, x2, y2};
    return bgi_path(layer, TRACEW * g.u, net, xy, nullptr, 2);
}

int bgi_text(const char *s, int layer, double x, double y, double size, int mode)
{
    return newentry(li_newtext(s, static_cast<float>(x), static_cast<float>(y), 0.0f,
                               static_cast<float>(size), layer, 0, mode));
}

int bgi_drill(double x, double y, double radius)
{
    return newentry(li_newdrill(static_cast<float>(x), static_cast<float>(y),
                                static_cast<float>(radius), 0));
}

// A reference's sub is the macro header, of which it takes one count.

int bgi_uref(int mac, double x, double y, int layer, int net)
{
    return newentry(
        li_newuref(mac, static_cast<float>(x), static_cast<float>(y), 0.0f, layer, 0, net));
}

int bgi_nref(int mac, const char *name, double x, double y, double angle, int mirror)
{
    return newentry(li_newnref(mac, name, static_cast<float>(x), static_cast<float>(y),
                               static_cast<float>(angle), 0, mirror));
}

int bgi_intref(int mac)
{
    return newentry(li_newiref(mac, 0));
}

// ---------------------------------------------------------------------------
// Library elements. Each is described once as a list of items (bgi_libitems)
// so that the same content becomes a macro here and an element of its own in
// a written file.

static const char *const libnames[BGI_NLIB] = {"BGPAD", "BGVPAD", "BGTH", "BGVIA", "BGR2",
                                               "BGQ4"};
// Runs parallel to libnames: one index picks both the class and the name, and getmacidx() is asked
// with the pair.
static const int libclasses[BGI_NLIB] = {DDB_CL_PAD, DDB_CL_PAD, DDB_CL_PADSTACK,
                                               DDB_CL_PADSTACK, DDB_CL_PART, DDB_CL_PART};

const char *bgi_libname(int lib)
{
    return libnames[lib];
}

int bgi_libclass(int lib)
{
    return libclasses[lib];
}

void bgi_libbox(int lib, double *box)
{
    // Half the side of the box: 150 units for the two parts, and the pad's own half side for pads
    // and padstacks, so that their box equals the pad.
    double h = 150.0;
    if (lib == BGI_PAD || lib == BGI_TH)
        h = PADHALF;
    else if (lib == BGI_VPAD || lib == BGI_VIA)
        h = VPADHALF;
    box[0] = box[1] = -h * g.u;
    box[2] = box[3] = h * g.u;
}

int bgi_macro(int lib)
{
    return getmacidx(libclasses[lib], libnames[lib]);
}

// The items of library element `lib` into items[] (at most BGI_MAXLIBITEMS);
// their count, or -1. Pins come first, in name order.
int bgi_libitems(int lib, int *items)
{
    double u = g.u;
    int n = 0;
    switch (lib) {
    case BGI_PAD:
    case BGI_VPAD: {
        double h = (lib == BGI_PAD ? PADHALF : VPADHALF) * u;
        items[n++] = bgi_rect(0, 1, -1, -h, -h, h, h);
        break;
    }
    case BGI_TH:
    case BGI_VIA: {
        // A padstack refers to its pad by macro index, and a part to its padstack likewise, so an
        // element's items depend on the macros of simpler elements.
        int pad = bgi_macro(lib == BGI_TH ? BGI_PAD : BGI_VPAD);
        if (pad < 0)
            return nomem();
        items[n++] = bgi_uref(pad, 0, 0, LAY_LAYALL, -1);
        items[n++] = bgi_drill(0, 0, (lib == BGI_TH ? 12.0 : 8.0) * u);
        break;
    }
    case BGI_R2:
    case BGI_Q4: {
        int th = bgi_macro(BGI_TH);
        if (th < 0)
            return nomem();
        // Pins 1 and 2 lie west and east, 3 and 4 south and north. westpin() and addconpart() rely
        // on this order when they give the pins their nets.
        static const double pins[4][2] = {{-PINDX, 0}, {PINDX, 0}, {0, -PINDX}, {0, PINDX}};
        int np = lib == BGI_R2 ? 2 : 4;
        for (int i = 0; i < np; i++) {
            char name[2] = {static_cast<char>('1' + i), 0};
            items[n++] = bgi_nref(th, name, pins[i][0] * u, pins[i][1] * u, 0, 0);
        }
        double hx = 130 * u, hy = (lib == BGI_R2 ? 40 : 130) * u;
        const double xy[10] = {-hx, -hy, hx, -hy, hx, hy, -hx, hy, -hx, -hy};
        items[n++] = bgi_poly(DOCLAYER, 5, -1, xy, nullptr, 5);
        items[n++] = bgi_text("$", DOCLAYER, -40 * u, hy + 10 * u, 0.25 * u, 1);
        break;
    }
    default:
        bg_errstat = BG_EPARAM;
        return -1;
    }
    // The makers' results are stored unchecked above and tested together here. The maker that
    // failed has already set bg_errstat.
    for (int i = 0; i < n; i++)
        if (items[i] < 0)
            return -1;
    return n;
}

// Makes library element `lib` a read macro: its header with the stored box
// and its items as the content chain.
static int makemacro(int lib)
{
    int mac = bgi_macro(lib);
    if (mac < 0)
        return nomem();
    int items[BGI_MAXLIBITEMS];
    int n = bgi_libitems(lib, items);
    if (n < 0)
        return -1;
    lay_macro_header *h = static_cast<lay_macro_header *>(pooll[mac]->data);
    double box[4];
    bgi_libbox(lib, box);
    h->lx = static_cast<float>(box[0]);
    h->ly = static_cast<float>(box[1]);
    h->ux = static_cast<float>(box[2]);
    h->uy = static_cast<float>(box[3]);
    h->ox = h->oy = 0.0f;
    h->loadstate = LAY_MAC_READ;
    // The chain starts at the header itself: with items a, b, c the links become header to a, a to
    // b and b to c, which keeps the pin order of bgi_libitems().
    int last = mac;
    for (int i = 0; i < n; i++) {
        pooll[last]->next = items[i];
        last = items[i];
    }
    return mac;
}

// ---------------------------------------------------------------------------
// Plan

// Cell-local coordinates in plan terms.
static double cx(int cell, double lx)
{
    // Cells are numbered row by row. With 3 columns cell 7 is in column 1 and row 2, so lx is
    // added to one cell width here and ly to two cell heights in cy().
    return ((cell % g.cols) * BG_CELLW + lx) * g.u;
}

static double cy(int cell, double ly)
{
    return ((cell / g.cols) * BG_CELLH + ly) * g.u;
}

static int cellnodes(int i)
{
    // Must match what the building passes place: the part; a ground polygon and its via in even
    // cells; a text in every third cell; and the two traces and the via of a connection. The
    // connection is charged to its eastern cell, though the western one builds it, because it
    // exists only once that cell does. With 3 columns cell 4 costs 1 + 2 + 1 + 3 = 7.
    return 1 + (i % 2 == 0 ? 2 : 0) + (i % 3 == 1 ? 1 : 0) + (i % g.cols != 0 ? 3 : 0);
}

// A cell whose part has a west and an east net.
static int eligible(int i)
{
    // Neither the first nor the last cell of a row qualifies, nor the last cell of the board. With
    // 3 columns only the middle one can hold a defect.
    return i % g.cols != 0 && i + 1 < g.ncells && (i + 1) % g.cols != 0;
}

static int netname(char *buf, int tree)
{
    switch (tree) {
    case NET_GND:
        return snprintf(buf, 16, "GND");
    case NET_VCC:
        return snprintf(buf, 16, "VCC");
    case NET_VCC2:
        return snprintf(buf, 16, "VCC2");
    default:
        // Signal names count from 1: tree BG_NET0 is N00001. The zero padding keeps name order
        // equal to number order up to five digits.
        return snprintf(buf, 16, "N%05d", tree - BG_NET0 + 1);
    }
}

static int adddefect(int kind, int cell, double x, double y, int layer, int n1, int n2,
                     double dist)
{
    bg_report *r = g.r;
    bg_defect *d = static_cast<bg_defect *>(
        m_realloc(r->defects, sizeof(bg_defect) * (r->ndefects + 1)));
    if (!d)
        return nomem();
    // Stored only after the growth succeeded; on failure the report keeps its old list, which
    // bg_freereport() can still release.
    r->defects = d;
    d[r->ndefects++] = bg_defect{kind, cell, x, y, layer, n1, n2, dist};
    return 0;
}

// Chooses the grid, the cells' parts and nets and the defects' cells.
static int plan(void)
{
    const bg_params *p = &g.p;
    int fixed = 3;              // outline, via type, split plane
    int budget = p->nodes - fixed;
    int want = 0, crosses = p->ndef[BG_SPLITCROSS];
    for (int k = 0; k < BG_NDEFKINDS; k++) {
        if (p->ndef[k] < 0 || p->ndef[k] > p->nodes) {
            bg_errstat = BG_EPARAM;
            return -1;
        }
        // A defect's own nodes come out of the budget first. An open connection gives one back,
        // because its crossing trace is left out.
        budget -= defnodes[k] * p->ndef[k];
        if (k != BG_SPLITCROSS)
            want += p->ndef[k];
    }
    // A cell costs a little over five nodes on average, so this estimates the cell count for a
    // roughly square grid. 1000 nodes without defects leave 997, an estimate of 199 and 14
    // columns. The floor of 4 gives at least 2 columns.
    int est = budget / 5;
    g.cols = static_cast<int>(lround(sqrt(est > 4 ? est : 4)));
    int used = 0;
    g.ncells = 0;
    // Takes cells in order while the next one still fits. cellnodes() depends on g.cols, so the
    // columns must be fixed before this loop; a budget of zero or less gives no cells and is
    // refused below.
    while (used + cellnodes(g.ncells) <= budget) {
        used += cellnodes(g.ncells);
        g.ncells++;
    }
    g.rows = (g.ncells + g.cols - 1) / g.cols;
    int neligible = 0;
    for (int i = 0; i < g.ncells; i++)
        neligible += eligible(i);
    // Besides refusing boards that are too small, these limits make the later searches end: each
    // cell defect finds a free eligible cell, and each crossing a free row.
    if (g.ncells < 2 || want > neligible || crosses > g.rows) {
        bg_errstat = BG_EPARAM;
        return -1;
    }
    // The nodes that did not suffice for another cell become documentary texts, so that the board
    // reaches the requested count exactly.
    g.ndoc = budget - used;
    // The split plane takes a third of the columns, at least one: of 14 columns the last 4,
    // starting at column 10; of 5 only the last.
    g.splitcol = g.cols - (g.cols / 3 > 1 ? g.cols / 3 : 1);

    g.cells = static_cast<bgcell *>(m_malloc(sizeof(bgcell) * g.ncells));
    if (!g.cells)
        return nomem();
    g.nnets = 0;
    for (int i = 0; i < g.ncells; i++) {
        bgcell *c = &g.cells[i];
        // The draws happen in a fixed order for each cell. Adding, dropping or moving one changes
        // every later choice and so the board that a seed gives.
        c->quad = rndbelow(3) == 0;
        c->mirror = rndbelow(4) == 0;
        c->rot = rndbelow(3) == 0;
        c->fixed = rndbelow(7) == 0;
        c->arccw = static_cast<unsigned char>(rndbelow(2));
        c->defect = -1;
        // Takes over the east net of the cell to the left, which this ascending loop has already
        // set. The shared number is what makes the two pins one connection.
        c->westnet = i % g.cols != 0 ? g.cells[i - 1].eastnet : -1;
        c->eastnet = i + 1 < g.ncells && (i + 1) % g.cols != 0 ? BG_NET0 + g.nnets++ : -1;
        c->vccnet = i % g.cols >= g.splitcol ? NET_VCC2 : NET_VCC;
    }
    // Defect cells: a random eligible cell for each, one defect per cell.
    for (int k = 0; k < BG_NDEFKINDS; k++) {
        if (k == BG_SPLITCROSS)
            continue;
        for (int j = 0; j < p->ndef[k]; j++) {
            int i = rndbelow(g.ncells);
            // Steps on from the random cell to the next eligible one without a defect, wrapping at
            // the end of the board.
            while (!eligible(i) || g.cells[i].defect >= 0)
                i = (i + 1) % g.ncells;
            g.cells[i].defect = static_cast<signed char>(k);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Building

static lay_figure_node *place(int idx, int fixed)
{
    // Accepts the -1 of a failed maker, so that maker calls can be nested directly in place(). The
    // error code is then already set and is left alone.
    if (idx < 0)
        return nullptr;
    lay_figure_node *n = l_creafiglist(figlend, idx);
    if (!n) {
        nomem();
        return nullptr;
    }
    if (fixed)
        n->flags |= LAY_FL_FIXED;
    // Every figure node of the board goes through here, which makes this the count that the budget
    // in plan() predicts.
    g.r->nodes++;
    return n;
}

static void partname(char *buf, int i)
{
    snprintf(buf, 16, "%c%05d", g.cells[i].quad ? 'U' : 'R', i + 1);
}

// West and east pins (0-based pin numbers) of the part in cell i.
static int westpin(int i)
{
    // Half a turn swaps pins 1 and 2, so the west net of a rotated part belongs to pin 2.
    return g.cells[i].rot ? 1 : 0;
}

// Calls fn for the cell of every part in name order (every R, then every
// U): 0, or -1 as soon as fn fails.
static int eachpart(int (*fn)(int i))
{
    // The quad flag is 0 or 1 and equals the pass that handles the cell. Within a pass the padded
    // cell number in the name keeps the order.
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < g.ncells; i++)
            if (g.cells[i].quad == pass && fn(i) != 0)
                return -1;
    return 0;
}

// Netlist part of cell i with its pins and their nets.
static int addconpart(int i)
{
    char name[16];
    const bgcell *c = &g.cells[i];
    partname(name, i);
    lay_con_part *cpt = li_newpart(name);
    if (!cpt)
        return nomem();
    cpt->macro = c->quad ? g.q4mac : g.r2mac;
    // The netlist part holds its own count on the macro; the failure path below gives it back.
    l_poolref(cpt->macro);
    int np = c->quad ? 4 : 2;
    cpt->pins = static_cast<lay_con_pin **>(m_malloc(np * sizeof(lay_con_pin *)));
    if (cpt->pins)
        for (int k = 0; k < np; k++)
            cpt->pins[k] = nullptr;
    int ok = cpt->pins != nullptr;
    for (int k = 0; ok && k < np; k++) {
        char pn[2] = {static_cast<char>('1' + k), 0};
        cpt->pins[k] = li_newpin(pn);
        ok = cpt->pins[k] != nullptr;
        // The pin count grows with each pin made, so after a failure the clean-up frees just the
        // pins that exist.
        if (ok)
            cpt->pinn = k + 1;
    }
    if (ok) {
        int w = westpin(i);
        cpt->pins[w]->netnum = c->westnet;
        cpt->pins[1 - w]->netnum = c->eastnet;
        if (c->quad) {
            cpt->pins[2]->netnum = NET_GND;
            cpt->pins[3]->netnum = c->vccnet;
        }
    }
    // Until li_appendpart() succeeds the part still belongs to this function, which must release
    // pins, pin array, macro count and part itself.
    if (!ok || li_appendpart(cpt) != 0) {
        for (int k = 0; k < cpt->pinn; k++)
            m_free(cpt->pins[k]);
        m_free(cpt->pins);
        l_poolrel(cpt->macro);
        m_free(cpt);
        return nomem();
    }
    g.r->parts++;
    return 0;
}

static int buildnetlist(void)
{
    char name[16];
    // The signal nets and the three power nets. With 2 signal nets the loop makes trees 1, 4, 5,
    // 2, 3: the order follows the names, while treenum keeps the numbers that the cells and
    // figures use.
    int total = g.nnets + 3;
    for (int t = 0; t < total; t++) {
        // Name order: GND, N..., VCC, VCC2.
        int tree = t == 0 ? NET_GND : t <= g.nnets ? BG_NET0 + t - 1 : t == g.nnets + 1 ? NET_VCC
                                                                                     : NET_VCC2;
        netname(name, tree);
        lay_con_tree *ct = li_newtree(name);
        if (!ct)
            return nomem();
        ct->treenum = tree;
        if (li_appendtree(ct) != 0) {
            m_free(ct);
            return nomem();
        }
    }
    if (li_endtrees() != 0)
        return nomem();
    g.r->nets = total;
    if (eachpart(addconpart) != 0)
        return -1;
    li_endparts();
    // Runs after the whole part list is finished, once for each part in it.
    for (int i = 0; i < cpartn; i++)
        if (l_setconpinpool(i) != 0) {
            bg_errstat = BG_ENOMEM;
            return -1;
        }
    // Power layers: GND on the first, VCC on the second.
    cp.powlaynet[0] = l_findcontree("GND");
    cp.powlaynet[1] = l_findcontree("VCC");
    return 0;
}

// Placed part of cell i.
static int placepart(int i)
{
    char name[16];
    const bgcell *c = &g.cells[i];
    partname(name, i);
    // The part centre is at (250, 240) of the cell, which puts the west and east pins at x 150 and
    // 350. The traces and defects use these positions as fixed numbers.
    int idx = bgi_nref(c->quad ? g.q4mac : g.r2mac, name, cx(i, 250), cy(i, 240),
                       c->rot ? M_PI : 0.0, c->mirror);
    return place(idx, c->fixed) ? 0 : -1;
}

// Items of the layout stream (not vias or traces) of cell i.
static int buildcell(int i)
{
    char buf[24];
    double u = g.u;
    if (i % 2 == 0) {
        // Spans x 60 to 440 and y 20 to 70 on layer 0; the ground via that buildroutes() sets at
        // (250, 45) falls in its middle.
        int idx = bgi_rect(0, 4, NET_GND, cx(i, 60), cy(i, 20), cx(i, 440), cy(i, 70));
        if (!place(idx, 0))
            return -1;
        g.r->polys++;
    }
    if (i % 3 == 1) {
        snprintf(buf, sizeof buf, "T%d", i + 1);
        if (!place(bgi_text(buf, cp.toplayer, cx(i, 60), cy(i, 410), TEXTSIZE * u, 0), 0))
            return -1;
        g.r->texts++;
    }
    return 0;
}

// Vias and traces of cell i: the GND via and the connection to the east.
static int buildroutes(int i)
{
    bgcell *c = &g.cells[i];
    int top = cp.toplayer;
    if (i % 2 == 0) {
        if (!place(bgi_uref(g.viamac, cx(i, 250), cy(i, 45), 0, NET_GND), 0))
            return -1;
        g.r->vias++;
    }
    if (c->eastnet < 0)
        return 0;
    int net = c->eastnet;
    // The connection leaves the east pin on the top layer and changes layer at a via at x 440.
    if (!place(bgi_line(top, net, cx(i, 350), cy(i, 240), cx(i, 440), cy(i, 240)), 0))
        return -1;
    if (!place(bgi_uref(g.viamac, cx(i, 440), cy(i, 240), 0, net), 0))
        return -1;
    g.r->traces++;
    g.r->vias++;
    // Odd cells cross on layer 1 if that is not the top layer, which takes at least three signal
    // layers; otherwise the crossing is on layer 0.
    int layer = top >= 2 && i % 2 == 1 ? 1 : 0;
    // Leaves out the crossing trace, so the stub and via stay cut off from the next cell. The
    // defect is reported at a point on the missing trace.
    if (c->defect == BG_OPEN)
        return adddefect(BG_OPEN, i, cx(i, 500), cy(i, 240), layer, net, -1, 0);
    const double xy[8] = {cx(i, 440), cy(i, 240), cx(i, 470), cy(i, 240),
                          cx(i, 500), cy(i, 240), cx(i, 650), cy(i, 240)};
    const unsigned char kinds[4] = {0, static_cast<unsigned char>(c->arccw ? 2 : 1), 0, 0};
    if (!place(bgi_path(layer, TRACEW * g.u, net, xy, kinds, 4), 0))
        return -1;
    g.r->traces++;
    return 0;
}

// The non-route items of the defect in cell i (polygons, texts).
static int builddefitems(int i)
{
    bgcell *c = &g.cells[i];
    double u = g.u, d = g.d;
    int top = cp.toplayer;
    switch (c->defect) {
    case BG_CLRPP: {
        // The pad of the west pin ends at y 265, so the polygon starts d above it. With u = 1 and
        // d = 4 it begins at 269 and the report points to 267, the middle of the gap. Its via
        // follows in builddefroutes().
        int idx = bgi_rect(0, 4, NET_GND, cx(i, 60), cy(i, 265) + d, cx(i, 200), cy(i, 315) + d);
        if (!place(idx, 0))
            return -1;
        g.r->polys++;
        return adddefect(BG_CLRPP, i, cx(i, 150), cy(i, 265) + d / 2, 0, NET_GND, c->westnet,
                         d);
    }
    case BG_CLRTEXT: {
        // Text height in plan terms, 28.8 at u = 1. Subtracting it together with d puts the top of
        // the text d below the lower pad edge at y 215; with d = 4 the text starts at 182.2.
        double h = 96 * TEXTSIZE * u;
        if (!place(bgi_text("X", top, cx(i, 340), cy(i, 215) - d - h, TEXTSIZE * u, 0), 0))
            return -1;
        g.r->texts++;
        return adddefect(BG_CLRTEXT, i, cx(i, 350), cy(i, 215) - d / 2, top, -1, c->eastnet, d);
    }
    default:
        return 0;
    }
}

// The vias and traces of the defect in cell i.
static int builddefroutes(int i)
{
    bgcell *c = &g.cells[i];
    double d = g.d, u = g.u;
    int top = cp.toplayer;
    int a = c->westnet, b = c->eastnet;
    switch (c->defect) {
    case BG_SHORT:
        // Runs from pin to pin on the west net, so it touches the east pin, which has another net.
        if (!place(bgi_line(top, a, cx(i, 150), cy(i, 240), cx(i, 350), cy(i, 240)), 0))
            return -1;
        g.r->traces++;
        return adddefect(BG_SHORT, i, cx(i, 250), cy(i, 240), top, a, b, 0);
    case BG_CLRTT: {
        // The centre lines are one trace width plus d apart, which leaves d between the edges.
        // With u = 1 and d = 4 the second trace runs at y 254, the edges are at 245 and 249, and
        // the report names 247. The traces overlap from x 210 to 290.
        double yb = cy(i, 240) + TRACEW * u + d;
        if (!place(bgi_line(top, a, cx(i, 150), cy(i, 240), cx(i, 290), cy(i, 240)), 0) ||
            !place(bgi_line(top, b, cx(i, 350), yb, cx(i, 210), yb), 0))
            return -1;
        g.r->traces += 2;
        return adddefect(BG_CLRTT, i, cx(i, 250), cy(i, 240) + TRACEW * u / 2 + d / 2, top, a,
                         b, d);
    }
    case BG_CLRTP:
        // The west pad ends at x 175 and the trace reaches half its width, 5, beyond its end
        // point. Ending at 180 + d therefore leaves a gap of d.
        if (!place(bgi_line(top, b, cx(i, 350), cy(i, 240), cx(i, 180) + d, cy(i, 240)), 0))
            return -1;
        g.r->traces++;
        return adddefect(BG_CLRTP, i, cx(i, 175) + d / 2, cy(i, 240), top, b, a, d);
    case BG_CLRPP:
        // Centred in the height of the polygon from builddefitems(), which has already reported
        // this defect; a second report here would count it twice.
        if (!place(bgi_uref(g.viamac, cx(i, 80), cy(i, 290) + d, 0, NET_GND), 0))
            return -1;
        g.r->vias++;
        return 0;
    case BG_VIASHORT:
        // The two nets come in on different layers, top and 0, and meet only through the via,
        // which carries no net of its own.
        if (!place(bgi_line(top, a, cx(i, 150), cy(i, 240), cx(i, 250), cy(i, 240)), 0) ||
            !place(bgi_line(0, b, cx(i, 350), cy(i, 240), cx(i, 250), cy(i, 240)), 0) ||
            !place(bgi_uref(g.viamac, cx(i, 250), cy(i, 240), 0, -1), 0))
            return -1;
        g.r->traces += 2;
        g.r->vias++;
        return adddefect(BG_VIASHORT, i, cx(i, 250), cy(i, 240), LAY_LAYALL, a, b, 0);
    default:
        return 0;
    }
}

// Split planes: VCC2 over the last columns, and the crossing defects.
static int buildsplits(void)
{
    double u = g.u;
    double bx = g.splitcol * BG_CELLW * u;
    double top = g.rows * BG_CELLH * u;
    // Reaches 30 units past the grid on its outer sides, still inside the board outline, which
    // lies 60 units out.
    int idx = bgi_rect(LAY_POWLAY0 + 1, LAY_POLY_SPLIT, NET_VCC2, bx, -30 * u,
                       g.cols * BG_CELLW * u + 30 * u, top + 30 * u);
    if (!place(idx, 0))
        return -1;
    g.r->polys++;
    int n = g.p.ndef[BG_SPLITCROSS];
    if (n == 0)
        return 0;
    unsigned char *used = static_cast<unsigned char *>(m_malloc(g.rows));
    if (!used)
        return nomem();
    memset(used, 0, g.rows);
    for (int j = 0; j < n; j++) {
        // One crossing per row: a taken row moves on to the next free one, and plan() has made
        // sure that there are enough rows.
        int r = rndbelow(g.rows);
        while (used[r])
            r = (r + 1) % g.rows;
        used[r] = 1;
        double y0 = r * BG_CELLH * u;
        // Lies 100 units to either side of the left edge of the VCC2 plane, so the ground area
        // crosses that edge. The report gives the middle of the crossing, 425 units up the row.
        idx = bgi_rect(LAY_POWLAY0 + 1, LAY_POLY_SPLIT, NET_GND, bx - 100 * u, y0 + 385 * u,
                       bx + 100 * u, y0 + 465 * u);
        if (!place(idx, 0) || adddefect(BG_SPLITCROSS, -1, bx, y0 + 425 * u, LAY_POWLAY0 + 1,
                                        NET_GND, NET_VCC2, 0) != 0) {
            m_free(used);
            return -1;
        }
        g.r->polys++;
    }
    m_free(used);
    return 0;
}

static int buildboard(const char *file)
{
    double u = g.u;
    // Element state of a loaded layout.
    planclass = DDB_CL_LAYOUT;
    snprintf(planname, sizeof planname, "%s", g.p.name);
    snprintf(pfname, sizeof pfname, "%s", file);
    li_initpspool();
    // Signal layers count from 0, so a board with 2 of them has its top on layer 1.
    cp.toplayer = g.p.siglayers - 1;
    li_inititem();
    chkttdist = chktcdist = chkccdist = g.p.clearance;

    // The macros must be complete before the netlist and the placed figures refer to them. The
    // table lists pads first, then padstacks, then parts, so each is made after what it uses.
    for (int lib = 0; lib < BGI_NLIB; lib++)
        if (makemacro(lib) < 0)
            return -1;
    g.padmac = bgi_macro(BGI_PAD);
    g.vpadmac = bgi_macro(BGI_VPAD);
    g.thmac = bgi_macro(BGI_TH);
    g.viamac = bgi_macro(BGI_VIA);
    g.r2mac = bgi_macro(BGI_R2);
    g.q4mac = bgi_macro(BGI_Q4);
    if (buildnetlist() != 0)
        return -1;

    double wx = g.cols * BG_CELLW * u, wy = g.rows * BG_CELLH * u;
    cp.wslx = -100 * u;
    cp.wsly = -100 * u;
    cp.wsux = wx + 100 * u;
    cp.wsuy = wy + 100 * u;
    cp.wsox = cp.wsoy = 0;

    if (!place(bgi_rect(0, LAY_POLY_OUTLINE, -1, -60 * u, -60 * u, wx + 60 * u, wy + 60 * u), 1))
        return -1;
    g.r->polys++;
    if (!place(bgi_intref(g.viamac), 0))
        return -1;
    if (eachpart(placepart) != 0 || buildsplits() != 0)
        return -1;
    for (int i = 0; i < g.ncells; i++)
        if (buildcell(i) != 0)
            return -1;
    for (int i = 0; i < g.ncells; i++)
        if (builddefitems(i) != 0)
            return -1;
    // Documentary texts fill up the count, spread over the cells.
    for (int k = 0; k < g.ndoc; k++) {
        char buf[16];
        // Deals the texts out one per cell and round; each round moves x by 20, and the sixth
        // starts over. With 10 cells text 23, counted from 0, goes to cell 3 at x 340.
        int i = k % g.ncells;
        snprintf(buf, sizeof buf, "D%d", k + 1);
        if (!place(bgi_text(buf, DOCLAYER, cx(i, 300 + 20 * ((k / g.ncells) % 5)), cy(i, 430),
                            DOCSIZE * u, 0),
                   0))
            return -1;
        g.r->texts++;
    }
    // Vias and traces follow in passes of their own, after all parts, polygons and texts, so the
    // figure list holds the items first and the routes last.
    for (int i = 0; i < g.ncells; i++)
        if (buildroutes(i) != 0)
            return -1;
    for (int i = 0; i < g.ncells; i++)
        if (builddefroutes(i) != 0)
            return -1;

    if (l_adjwssize() != 0)
        return nomem();
    // The font as a load asks for it; a missing font file leaves none.
    l_readfont("standard");
    li_resetstate();
    // Derived data and levels of every node, as the update at the end of a
    // load gives them; the element then counts as saved.
    if (g.p.update && selsetup(1, 1, nullptr) < 0)
        return nomem();
    unsavedplan = 0;
    return 0;
}

int bgi_setup(const bg_params *p, bg_report *r)
{
    bg_errstat = 0;
    memset(&g, 0, sizeof g);
    // Cleared before the parameters are checked, so the report holds no stale defect list even
    // when they are refused.
    memset(r, 0, sizeof *r);
    // The clearance test is written as a negated range so that a NaN fails it too. Two signal
    // layers are the minimum because connections cross below the top layer.
    if (!p || p->nodes <= 0 || p->siglayers < 2 || p->siglayers > 100 ||
        !(p->clearance > 0 && p->clearance < 1e6) || !p->name || !p->name[0] ||
        strlen(p->name) > LAY_MAXNAME) {
        bg_errstat = BG_EPARAM;
        return -1;
    }
    // Copies the structure but not the name it points to, so the caller's string must last until
    // the board is built. The report is likewise kept by pointer and filled during the build.
    g.p = *p;
    g.r = r;
    // Up to BG_CLRUNIT the board keeps its basic size; beyond it everything grows in proportion,
    // so twice that clearance doubles the board and its spacings stay wide enough relative to the
    // rule.
    g.u = p->clearance > BG_CLRUNIT ? p->clearance / BG_CLRUNIT : 1.0;
    // Half the required clearance, so that each spacing defect is a real gap and yet too small: 4
    // for a clearance of 8.
    g.d = p->clearance / 2;
    g.rng = 0x9e3779b97f4a7c15ULL ^ p->seed;
    if (plan() != 0)
        return -1;
    r->cells = g.ncells;
    r->cols = g.cols;
    r->rows = g.rows;
    r->unit = g.u;
    return 0;
}

void bgi_cleanup(void)
{
    // Releases the plan only. The report and the layout that was built stay with the caller.
    m_free(g.cells);
    g.cells = nullptr;
}

void bg_defaults(bg_params *p)
{
    memset(p, 0, sizeof *p);
    p->seed = 1;
    p->nodes = 1000;
    p->siglayers = 2;
    p->clearance = 8;
    p->name = "board";
    p->update = 1;
}

int bgi_build(const bg_params *p, bg_report *r, const char *file)
{
    bg_report local;
    if (!r)
        r = &local;
    memset(r, 0, sizeof *r);
    // The build needs an empty layout model: no element loaded and no figures. The report is
    // already cleared, so it can be freed after this refusal too.
    if (planclass != -1 || figlist || strlen(file) > LAY_MAXPATH) {
        bg_errstat = BG_EPARAM;
        return -1;
    }
    if (bgi_setup(p, r) != 0)
        return -1;
    int res = buildboard(file);
    bgi_cleanup();
    // A caller without a report still causes a defect list to be made, which has to be released
    // here.
    if (r == &local)
        bg_freereport(r);
    return res;
}

int bg_build(const bg_params *p, bg_report *r)
{
    return bgi_build(p, r, "");
}

void bg_freereport(bg_report *r)
{
    if (!r)
        return;
    m_free(r->defects);
    // With the list and count reset, a second call on the same report does nothing harmful.
    r->defects = nullptr;
    r->ndefects = 0;
}
