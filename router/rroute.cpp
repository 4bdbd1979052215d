// Connection routing and net trees: one connection becomes one routed path.
// The side with fewer wide fixed-path rectangles is the source; its copper
// gets source marks and start dots, the other side's copper destination
// marks; the wave and the backtrace find and lay the path; the items at its
// two ends are identified, their trees merged, and the path is stored with
// its vias and sent to the host.
//
// Trees: items of one net with equal tree numbers are connected; a tree tied
// to a copper area or power level carries the negative number ~t.
#include <math.h>

#include <algorithm>

#include "router/rkern_int.h"

namespace router {

// ---------------------------------------------------------------------------
// Widths and small tests

double rk_padwidth(int pin)
{
    return rv_plcoff[rv_pin[pin]->shape]->width;
}

// Type 0 takes the narrower of the two pads, type 1 or 2 the pad of that pin. A connection to a
// level has one pin, so the type is ignored there.
double conpwidth(int con, int type)
{
    const rt_connection *c = rv_lcon[con];
    if (c->pin2 < 0)
        return rk_padwidth(c->pin1);
    switch (type) {
    case 0:
        return std::min(rk_padwidth(c->pin1), rk_padwidth(c->pin2));
    case 1:
        return rk_padwidth(c->pin1);
    case 2:
        return rk_padwidth(c->pin2);
    default:
        ri_interr(1168);
    }
}

double conmindist(int con)
{
    return rv_lec[rv_lcon[con]->net]->mindist;
}

// Number of guard cells needed around copper of this width and spacing, beyond what the minimum
// pin distance already gives; 0 when nothing extra is needed.
int getguardsize(double width, double dist)
{
    if (width < 0)
        ri_interr(1074);
    // The excess is width + 2 * dist - 2 * rv_minpindist, rounded up to whole grid steps with 0.03
    // tolerance and then halved, rounding up. With a step of 10, an excess of 0 gives c = 0 and
    // guard 0, 12 gives c = 2 and guard 1, and 25 gives c = 3 and guard 2.
    int c = (int)floor((width + 2 * dist - 2 * rv_minpindist + rv_resol - 0.03) / rv_resol);
    return c + 1 < 0 ? 0 : (c + 1) / 2;
}

int rk_widthprior(int con)
{
    return getguardsize(conpwidth(con, 0), conmindist(con));
}

// A connection counts as made when its ends share a tree, even if other connections brought them
// together. For a level connection, pin2 is the complement of the level number and a negative tree
// on pin1 is the proof.
int ru_conexists(int con)
{
    const rt_connection *c = rv_lcon[con];
    if (c->pin2 < 0)
        return rv_pin[c->pin1]->tree < 0;
    return rv_pin[c->pin1]->tree == rv_pin[c->pin2]->tree;
}

// Anything but a plain pin answers yes, as does a pin whose tree already holds a live path, so
// rk_routesmdvia leaves those alone.
int ru_smdviaexists(int pin)
{
    const rt_pin *p = rv_pin[pin];
    if (p->kind != PK_PIN)
        return 1;
    for (int k = rv_lec[p->net]->firstpath; k >= 0; k = rv_lpathl[k]->next)
        if (rk_pathlive(rv_lpathl[k]) && rv_lpathl[k]->tree == p->tree)
            return 1;
    return 0;
}

// True for a pad without drill that has cells on exactly one layer.
int chksmdpin(int pin)
{
    const rt_pad_def &pd = rv_pindefl[rv_plcoff[rv_pin[pin]->shape]->padstack];
    if (pd.drill >= 0 || pd.alllayers)
        return 0;
    int n = 0;
    for (int l = 0; l < R_MAXLAYERS; l++)
        n += pd.padn[l] > 0;
    return n == 1;
}

// Start delay of a pad cell, used by addinidot as the bucket offset. It is nonzero only with a
// subgrid, for a cell at an edge of the pad in just one direction, and when its coordinate along
// that edge is odd after adding the grid offset. Cells on the border of the grid return 0, which
// also keeps the neighbour reads inside the matrix.
int rk_calcpinddly(int x, int y, int layer)
{
    if (rv_subgrid <= 1 || x <= 0 || y <= 0 || x >= rv_xsize - 1 || y >= rv_ysize - 1)
        return 0;
    unsigned c = rv_lmat[layer][x][y];
    if (c < 64 || c > 79)
        return 0;
    int pinpad = !(c & 1);
    // The mask removes mark bits, so a pin pad that mk_pad has marked only in part still looks
    // uniform: 66 & 0xF1 and 72 & 0xF1 both give 64.
    unsigned mask = pinpad ? 0xF1 : 0xFB;
    auto differs = [&](int nx, int ny) {
        unsigned n = rv_lmat[layer][nx][ny];
        // Next to a pin pad, blocked and guard cells do not count as an edge.
        if (pinpad && n >= RC_BLOCKED && n <= 87)
            return 0;
        unsigned m = (n >= 64 && n <= 79) ? (n & mask) : n;
        return (int)(m != (c & mask));
    };
    int dx = differs(x - 1, y) || differs(x + 1, y);
    int dy = differs(x, y - 1) || differs(x, y + 1);
    // With a left or right edge only, the row decides: y = 7 and offset 0 is odd and gets the
    // delay, y = 8 does not.
    if (dx && !dy)
        return ((y + rv_vgryoff) & 1) ? rv_offgriddly : 0;
    if (dy && !dx)
        return ((x + rv_vgrxoff) & 1) ? rv_offgriddly : 0;
    return 0;
}

// ---------------------------------------------------------------------------
// Identification

int rk_guarditem(int x, int y, int layer, int *ox, int *oy)
{
    // Guard codes point one cell towards the item they protect, so following them ends at its
    // copper. For example, 86 at (4, 7) leads to (5, 7). A start cell that is no guard is returned
    // unchanged. The step limit catches codes that point in a circle.
    unsigned c = rv_lmat[layer][x][y];
    for (int n = 0; c >= RC_GUARD && c <= 87; n++) {
        if (n > rv_xsize + rv_ysize)
            ri_interr(1067);
        switch (c) {
        case 84: y--; break;
        case 85: y++; break;
        case 86: x++; break;
        default: x--; break;
        }
        if (ru_tpoint(x, y, layer))
            ri_interr(1067);
        c = rv_lmat[layer][x][y];
    }
    *ox = x, *oy = y;
    return (int)c;
}

// Linear scan by bounding box; where rectangles overlap on a layer, the lowest index wins.
int searchfixpath(int x, int y, int layer, int *fixpath, int *rect)
{
    for (int i = 0; i < rv_lcsh.n; i++) {
        const rt_fixpath_rect *r = rv_lcsh[i];
        if (r->layer == layer && x >= r->bx0 && x <= r->bx1 && y >= r->by0 && y <= r->by1) {
            *fixpath = r->path;
            *rect = i;
            return 1;
        }
    }
    return 0;
}

// A live path of the net (of the tree unless anytree) with a segment through
// the cell, which is neither its first nor its last point.
static int getpathnum(int net, int tree, int anytree, int x, int y, int layer)
{
    for (int k = rv_lec[net]->firstpath; k >= 0; k = rv_lpathl[k]->next) {
        const rt_path *p = rv_lpathl[k];
        if (!rk_pathlive(p) || (!anytree && p->tree != tree))
            continue;
        // Codes below 16 are layer numbers, so these are the first and last points that lie on
        // copper layers.
        int first = -1, last = -1;
        for (int i = 0; i < p->ptn; i++)
            if (p->pts[i].code < 16) {
                if (first < 0)
                    first = i;
                last = i;
            }
        int prev = -1;
        for (int i = 0; i < p->ptn; i++) {
            const rt_path_point &q = p->pts[i];
            if (q.code == PT_VIA) {
                // A via ends the run: the points before and after it form no segment.
                prev = -1;
                continue;
            }
            if (q.code >= 16)
                continue;
            if (prev >= 0 && p->pts[prev].code == layer && q.code == layer) {
                const rt_path_point &a = p->pts[prev];
                int inx = x >= std::min(a.x, q.x) && x <= std::max(a.x, q.x);
                int iny = y >= std::min(a.y, q.y) && y <= std::max(a.y, q.y);
                int axis = a.x == q.x || a.y == q.y;
                int endp = (x == p->pts[first].x && y == p->pts[first].y &&
                            p->pts[first].code == layer) ||
                           (x == p->pts[last].x && y == p->pts[last].y &&
                            p->pts[last].code == layer);
                // Only horizontal and vertical segments match. On layer 0, a segment from (2, 5)
                // to (9, 5) contains (4, 5); an outer end of the path is refused because it lies
                // on the item the path connects to.
                if (axis && inx && iny && !endp)
                    return k;
            }
            prev = i;
        }
    }
    return -1;
}

// Finds the item that owns a cell and returns its kind, with its index in id. The code alone
// settles a level; for a trace the direction codes are followed to the item it starts from, which
// supplies net and tree for finding the path. A result of -1 leaves id unset.
int rk_identcon(int x, int y, int layer, int *id)
{
    unsigned c0 = rv_lmat[layer][x][y];
    if (c0 >= RC_AREA && c0 < RC_WAVE) {
        *id = (int)c0 - RC_AREA;
        return IK_LEVEL;
    }
    if (c0 >= 64 && (c0 < RC_FIXPATH || c0 >= RC_TRACE) && c0 < RC_AREA) {
        int cx = x, cy = y, net, tree, pin = -1;
        unsigned c = c0;
        for (int n = 0; c >= RC_TRACE && c <= 127; n++) {
            if (n > rv_xsize * rv_ysize)
                ri_interr(1050);
            // The low two bits give the direction. The source and destination marks add 16 or 8
            // and leave them intact, so 98 and 114 both step to x + 1.
            switch (c & 3) {
            case 0: cy--; break;
            case 1: cy++; break;
            case 2: cx++; break;
            default: cx--; break;
            }
            if (ru_tpoint(cx, cy, layer))
                ri_interr(1050);
            c = rv_lmat[layer][cx][cy];
        }
        if (c >= RC_FIXPATH && c <= 95) {
            int fp, rect;
            if (!searchfixpath(cx, cy, layer, &fp, &rect))
                ri_interr(1164);
            net = rv_lfixp[fp]->net;
            tree = rv_lfixp[fp]->tree;
        } else {
            if (!(c >= 64 && c <= 79) && !(cx == x && cy == y))
                ri_interr(1051);
            pin = ru_findpinidx(cx, cy, layer);
            if (pin < 0)
                ri_interr(1052);
            net = rv_pin[pin]->net;
            tree = rv_pin[pin]->tree;
            if (net < 0)
                return -1;
        }
        if (c0 >= 64 && c0 <= 78 && !(c0 & 1)) {
            int p = ru_findpinidx(x, y, layer);
            if (p < 0)
                ri_interr(1165);
            *id = p;
            return IK_PIN;
        }
        // The cell lies on a routed via, whose value field holds the index of its path.
        if (!(c0 >= RC_TRACE && c0 <= 127) && pin >= 0 && rv_pin[pin]->kind == PK_RVIA) {
            *id = rv_pin[pin]->value;
            return IK_PATH;
        }
        // The tree of the starting item is tried first; if no path of that tree covers the cell,
        // any live path of the net will do.
        int k = getpathnum(net, tree, 0, x, y, layer);
        if (k < 0)
            k = getpathnum(net, tree, 1, x, y, layer);
        if (k < 0)
            ri_interr(1050);
        *id = k;
        return IK_PATH;
    }
    if (c0 >= RC_FIXPATH && c0 <= 95) {
        int fp, rect;
        if (searchfixpath(x, y, layer, &fp, &rect)) {
            *id = fp;
            return IK_FIXPATH;
        }
    }
    return -1;
}

// A level reports tree 0, so callers must test for the level kind before comparing trees. Ends of
// kind none or stub stop with an error.
void getidequcon(int kind, int id, int *net, int *tree)
{
    switch (kind) {
    case IK_PIN:
        *net = rv_pin[id]->net, *tree = rv_pin[id]->tree;
        break;
    case IK_PATH:
        *net = rv_lpathl[id]->net, *tree = rv_lpathl[id]->tree;
        break;
    case IK_LEVEL:
        *net = rv_plevec[id], *tree = 0;
        break;
    case IK_FIXPATH:
        *net = rv_lfixp[id]->net, *tree = rv_lfixp[id]->tree;
        break;
    default:
        ri_interr(1053);
    }
}

// ---------------------------------------------------------------------------
// Trees

static void rk_retree(int net, int from, int to)
{
    // Deleted pins and paths keep their old number, so restpath has to assign a fresh one.
    const rt_net_class *c = rv_lec[net];
    for (int k = c->firstpin; k >= 0; k = rv_pin[k]->next) {
        rt_pin *p = rv_pin[k];
        if (!(p->kind & PK_DELETED) && p->tree == from)
            p->tree = to;
    }
    for (int k = c->firstpath; k >= 0; k = rv_lpathl[k]->next) {
        rt_path *p = rv_lpathl[k];
        if (rk_pathlive(p) && p->tree == from)
            p->tree = to;
    }
    for (int k = c->firstfix; k >= 0; k = rv_lfixp[k]->next)
        if (rv_lfixp[k]->tree == from)
            rv_lfixp[k]->tree = to;
}

// Joins two items of one net by renumbering one tree. The ends must be in different trees, and a
// level may only be passed as the second item. With report set, the host is told of the change.
void updatetree(int kinda, int ida, int kindb, int idb, int report)
{
    if (kinda == IK_LEVEL)
        ri_interr(1078);
    int na, ta, nb, tb;
    getidequcon(kinda, ida, &na, &ta);
    getidequcon(kindb, idb, &nb, &tb);
    if (na != nb || (kindb != IK_LEVEL && ta == tb))
        ri_interr(1079);
    if (kindb == IK_LEVEL) {
        if (ta < 0)
            ri_interr(1081);
        // Tying a tree to a level complements its number: tree 3 becomes -4.
        rk_retree(na, ta, ~ta);
    } else if (ta < 0) {
        // Two trees that both have a level tie cannot be joined. If only the first has one, its
        // negative number is kept for both; otherwise the second number is kept, which may itself
        // be negative.
        if (tb < 0)
            ri_interr(1141);
        rk_retree(na, tb, ta);
    } else {
        rk_retree(na, ta, tb);
    }
    if (report)
        ro_otreeunr(na, 0);
}

// Level that setrolevel stores. It is a global because the callback of callconent receives only
// the connection, so it must be set before the call.
int rk_currolevel;

void setrolevel(int con)
{
    rv_lcon[con]->riplevel = rk_currolevel;
}

// Calls fn for the made connections of a tree. This relies on current tree numbers, so rs_ripout
// runs it before rk_delpath dissolves the tree.
void callconent(int net, int tree, void (*fn)(int con))
{
    const rt_net_class *nc = rv_lec[net];
    for (int k = nc->firstcon; k >= 0; k = rv_lcon[k]->next) {
        if (!ru_conexists(k))
            continue;
        if (rv_pin[rv_lcon[k]->pin1]->tree == tree)
            fn(k);
        else if (!nc->treeflag)
            ri_interr(1028);
        // Without treeflag the net is treated as having one connection, so the first made one ends
        // the loop.
        if (!nc->treeflag)
            return;
    }
}

// Gives tree numbers back to live paths at tree 0 on nets with treeflag, merging the trees at
// their ends. A path that ends on another treeless path has to wait for it, hence the repeated
// passes. Each success turns a 0 into a tree number, so the loop ends when a pass makes no
// progress.
void recreatrees(void)
{
    for (int changed = 1; changed;) {
        changed = 0;
        for (int i = 0; i < rv_lpathl.n; i++) {
            rt_path *p = rv_lpathl[i];
            if (!rk_pathlive(p) || p->tree != 0 || !rv_lec[p->net]->treeflag)
                continue;
            int sn, st, dn = 0, dt = 1;
            getidequcon(p->srckind, p->srcid, &sn, &st);
            int stub = p->dstkind == IK_STUB;
            if (!stub) {
                getidequcon(p->dstkind, p->dstid, &dn, &dt);
                if (dn != sn)
                    ri_interr(1075);
            }
            // A level also reports tree 0 but is no reason to wait.
            if (st == 0 || (!stub && p->dstkind != IK_LEVEL && dt == 0))
                continue;
            // A stub has nothing to merge with, and ends already in one tree would be rejected by
            // updatetree.
            if (!stub && !(p->dstkind != IK_LEVEL && dt == st))
                updatetree(p->srckind, p->srcid, p->dstkind, p->dstid, 0);
            // Read again after the merge, as the source may have a new number that the path and
            // its vias must take.
            getidequcon(p->srckind, p->srcid, &sn, &st);
            if (sn != p->net)
                ri_interr(1076);
            p->tree = st;
            for (int k = 0; k < p->ptn; k++)
                if (p->pts[k].code == PT_VIA) {
                    rt_pin *v = rv_pin[p->pts[k].x];
                    if (v->net != p->net)
                        ri_interr(1077);
                    v->tree = st;
                }
            changed = 1;
        }
    }
}

// Counts the connections that really need a path by joining trees as if each were routed. With
// A-B, B-C and A-C, the third is already made once the first two are joined, so two are counted
// and one starts out as routed. No path may exist yet.
void rk_setrtcnt(void)
{
    for (int i = 0; i < rv_lpathl.n; i++)
        if (rv_lpathl[i]->state != PS_FREE)
            ri_interr(1152);
    int counted = 0;
    for (int i = 0; i < rv_lcon.n; i++) {
        if (ru_conexists(i))
            continue;
        const rt_connection *c = rv_lcon[i];
        if (c->pin2 < 0)
            updatetree(IK_PIN, c->pin1, IK_LEVEL, ~c->pin2, 0);
        else
            updatetree(IK_PIN, c->pin1, IK_PIN, c->pin2, 0);
        counted++;
    }
    rv_lconn = rv_lcon.n;
    rv_lroutes = rv_lmaxroutes = rv_lcon.n - counted;
    // The joins were only for counting, so the items go back to their own trees.
    for (int i = 0; i < rv_pin.n; i++)
        if (rv_pin[i]->kind != PK_FREE)
            rv_pin[i]->tree = rv_pin[i]->owntree;
    for (int i = 0; i < rv_lfixp.n; i++)
        rv_lfixp[i]->tree = rv_lfixp[i]->owntree;
}

// ---------------------------------------------------------------------------
// Source and destination marking

static double mk_w0;
// Both settings are statics because mk_seg and mk_pad reach markpath as plain functions; set them
// before marking.
static int mk_add;              // mark added to plain codes
static int mk_dots;             // start dots for the marked cells

// Files a start dot at the cell. ru_clrdotb must have run first, otherwise dots of an earlier wave
// would be read too.
void addinidot(int x, int y, int layer, int pad, int ropath)
{
    // Slots are recycled, so the record is cleared as a whole before the fields are set.
    rt_search_dot *d = ru_insdotb(pad ? rk_calcpinddly(x, y, layer) : 0);
    *d = rt_search_dot{};
    d->x = (int16_t)x, d->y = (int16_t)y;
    d->layer = (uint8_t)layer;
    d->dir = 4;
    d->dflags = (uint8_t)(pad ? 3 : 0);
    d->ropath = ropath;
    d->viadef = -1;
    d->vx = (int16_t)x, d->vy = (int16_t)y;
}

static void mk_box(int x0, int y0, int x1, int y1)
{
    areatempdim(x0, y0, x1, y1);
    areadswin(x0, y0, x1, y1);
}

// Segment writer: trace cells 96..99 get the current mark.
static void mk_seg(int x0, int y0, int x1, int y1, int layer, int, int)
{
    for (int x = x0; x <= x1; x++)
        for (int y = y0; y <= y1; y++) {
            unsigned char &c = rv_lmat[layer][x][y];
            // A marked cell leaves this range, becoming 112..115 as source or 104..107 as
            // destination, so a cell shared by two paths is marked once and gets one dot.
            if (c >= RC_TRACE && c <= 99) {
                c = (unsigned char)(c + mk_add);
                if (mk_dots)
                    addinidot(x, y, layer, 0, -1);
            }
        }
    mk_box(x0, y0, x1, y1);
}

// Pad writer: pad cells 64, 65 get the current mark.
static void mk_pad(int pin)
{
    ru_gpindots(pin);
    for (int i = 0; i < rv_cursn; i++) {
        const rt_pad_cell &pc = rv_cursl[i];
        unsigned char &c = rv_lmat[pc.layer][pc.x][pc.y];
        if (c == 64 || c == 65) {
            // Source pads become 66 or 67, destination pads 72 or 73. Both steps are even, so pin
            // pads stay even and via pads odd, which rk_identcon and dl_via rely on.
            c = (unsigned char)(c + (mk_add == 16 ? 2 : 8));
            if (mk_dots)
                addinidot(pc.x, pc.y, pc.layer, 1, -1);
        }
        mk_box(pc.x, pc.y, pc.x, pc.y);
    }
}

static void mk_fixrect(int rect, int add)
{
    const rt_fixpath_rect *r = rv_lcsh[rect];
    for (int x = r->bx0; x <= r->bx1; x++)
        for (int y = r->by0; y <= r->by1; y++) {
            // The rectangle may reach past the grid; such cells are skipped here and the box is
            // clipped below.
            if (ru_tpoint(x, y, r->layer))
                continue;
            unsigned char &c = rv_lmat[r->layer][x][y];
            if (c == 88 || c == 89) {
                // 88 and 89 become 90 and 91 as source, 92 and 93 as destination.
                c = (unsigned char)(c + add);
                if (mk_dots)
                    addinidot(x, y, r->layer, 0, -1);
            }
        }
    mk_box(std::max(r->bx0, 0), std::max(r->by0, 0), std::min(r->bx1, rv_xsize - 1),
           std::min(r->by1, rv_ysize - 1));
}

int rk_narrowmark;              // narrow paths of the net are marked for rip-up

// Marks the paths, fixed paths and pins of a net selected by `sel`.
template <class SelPath, class SelFix, class SelPin>
static void mk_net(int net, int source, SelPath selpath, SelFix selfix, SelPin selpin)
{
    const rt_net_class *c = rv_lec[net];
    mk_add = source ? 16 : 8;
    mk_dots = source;
    for (int k = c->firstpath; k >= 0; k = rv_lpathl[k]->next) {
        rt_path *p = rv_lpathl[k];
        if (!rk_pathlive(p) || !selpath(p))
            continue;
        // A path narrower than the connection cannot serve as an end. In a rip-up wave it is
        // passed to rk_markfordel instead.
        if (p->width >= mk_w0)
            markpath(k, mk_seg, source ? nullptr : mk_pad);
        else if (rk_narrowmark)
            rk_markfordel(k, 0);
    }
    mk_add = source ? 16 : 8;
    for (int k = c->firstrect; k >= 0; k = rv_lcsh[k]->next) {
        const rt_fixed_path *f = rv_lfixp[rv_lcsh[k]->path];
        if (f->width >= mk_w0 && selfix(f))
            mk_fixrect(k, source ? 2 : 4);
    }
    for (int k = c->firstpin; k >= 0; k = rv_pin[k]->next) {
        const rt_pin *p = rv_pin[k];
        // Only pins and vias of kind PK_FVIA are selected here; routed vias belong to their path
        // and are left to the path loop.
        if ((p->kind == PK_PIN || p->kind == PK_FVIA) && rk_padwidth(k) >= mk_w0 && selpin(p))
            mk_pad(k);
    }
}

static void sourceequtree(int net, int tree, double width)
{
    // The small allowance lets copper of equal width pass despite rounding.
    mk_w0 = width - 0.01;
    mk_net(
        net, 1, [&](const rt_path *p) { return p->tree == tree; },
        [&](const rt_fixed_path *f) { return f->tree == tree; },
        [&](const rt_pin *p) { return p->tree == tree; });
}

// Paths and pins count only if they are in the destination tree, but an anchored fixed path is
// accepted from any tree except the source's.
static void destequtree(int net, int stree, int dtree, double width)
{
    mk_w0 = width - 0.01;
    mk_net(
        net, 0, [&](const rt_path *p) { return p->tree == dtree; },
        [&](const rt_fixed_path *f) { return f->anchored && f->tree != stree; },
        [&](const rt_pin *p) { return p->tree == dtree; });
}

// Marks everything outside the tree as destination; fixed paths and pins must also be anchored,
// paths need not be.
static void destothertrees(int net, int tree, double width)
{
    mk_w0 = width - 0.01;
    mk_net(
        net, 0, [&](const rt_path *p) { return p->tree != tree; },
        [&](const rt_fixed_path *f) { return f->anchored && f->tree != tree; },
        [&](const rt_pin *p) { return p->anchored && p->tree != tree; });
}

// Copper of the net that is already tied to a level, shown by a negative tree, is as good a target
// as the level itself.
static void destsamelevel(int level, double width)
{
    int net = rv_plevec[level];
    if (net < 0)
        return;
    mk_w0 = width - 0.01;
    mk_net(
        net, 0, [&](const rt_path *p) { return p->tree < 0; },
        [&](const rt_fixed_path *f) { return f->anchored && f->tree < 0; },
        [&](const rt_pin *p) { return p->anchored && p->tree < 0; });
}

// Wide fixed-path rectangles of the net in a tree.
static int equtfpathcnt(int net, int tree, double width)
{
    int n = 0;
    for (int k = rv_lec[net]->firstrect; k >= 0; k = rv_lcsh[k]->next) {
        const rt_fixed_path *f = rv_lfixp[rv_lcsh[k]->path];
        n += f->tree == tree && f->width >= width - 0.01;
    }
    return n;
}

static void rk_busguide(int pin)
{
    rv_xbusgdl = rv_pin[pin]->x;
    rv_ybusgdl = rv_pin[pin]->y;
}

// Sets up source and destination for a connection and returns the level to reach, or -1 if there
// is none. Queue and window are cleared first because marking the source already files dots.
static int prepconfill(int con, double width)
{
    const rt_connection *c = rv_lcon[con];
    ru_clrdotb();
    clrdswindow();
    rk_busguide(c->pin1);
    if (c->pin2 < 0) {
        sourceequtree(c->net, rv_pin[c->pin1]->tree, width);
        if (!(rv_pin[c->pin1]->flags & 1))
            destsamelevel(~c->pin2, width);
        // The complement turns pin2 back into a level number, for instance -3 into 2.
        return ~c->pin2;
    }
    int t1 = rv_pin[c->pin1]->tree, t2 = rv_pin[c->pin2]->tree;
    int src = t1, dst = t2;
    // Each source cell costs a start dot, so the side with fewer wide rectangles starts. On a tie
    // the first pin stays the source.
    if (equtfpathcnt(c->net, t2, width) < equtfpathcnt(c->net, t1, width))
        src = t2, dst = t1;
    sourceequtree(c->net, src, width);
    destequtree(c->net, src, dst, width);
    return -1;
}

// Routes from the tree of one pin to any other tree of the net. It returns -2, before anything is
// marked, if the net has no treeflag or type 2 asks for a second pin that does not exist.
static int preptpfill(int con, double width, int type)
{
    const rt_connection *c = rv_lcon[con];
    if (!rv_lec[c->net]->treeflag || (type == 2 && c->pin2 < 0))
        return -2;
    ru_clrdotb();
    clrdswindow();
    int from = type == 1 ? c->pin1 : c->pin2;
    rk_busguide(from);
    int tree = rv_pin[from]->tree;
    sourceequtree(c->net, tree, width);
    destothertrees(c->net, tree, width);
    return (type == 1 && c->pin2 < 0) ? ~c->pin2 : -1;
}

// Prepares a wave that may pass through other paths. The narrow mark is set before the marking,
// since mk_net reads it. The net's guards are off on return; rs_done switches them back on and
// clears the marks.
int rk_prepripwave(int con, int *guard)
{
    cleartempdim();
    rk_narrowmark = 1;
    double width = conpwidth(con, 0);
    *guard = getguardsize(width, conmindist(con)) + (rv_subgrid > 1 ? 1 : 0);
    int dest = prepconfill(con, width);
    setremguard(rv_lcon[con]->net, 0);
    return dest;
}

// ---------------------------------------------------------------------------
// Routing

// Source end and destination end of the current point list.
static int rk_endpoint(int last)
{
    // The point list runs from the destination back to the source, so the source is at its end. If
    // the last point is a via, the point before it carries the position: with five points, index
    // 3.
    if (last) {
        int i = rv_curpn - 1;
        if (rv_curpl[i].code >= 16)
            i--;
        return i;
    }
    // A leading via is skipped in the same way, unless the path ends on a level, where the
    // destination is not looked up by position.
    return rv_curpl[0].code >= 16 && !rv_pldest ? 1 : 0;
}

// Routes one connection that is not made yet and returns 1 on success. After the wave and the
// backtrace, the two ends are identified, their trees merged and the path stored. Guards and marks
// are reset at the end whether or not a path was found.
int runrouter(int con, int channel, int maxvias, int mode, int rolevel, int evaltag, int type,
              int limitwin)
{
    const rt_connection *c = rv_lcon[con];
    if (ru_conexists(con))
        ri_interr(1020);
    cleartempdim();
    rk_narrowmark = 0;
    double width = conpwidth(con, type), dist = conmindist(con);
    int guard = getguardsize(width, dist);
    int viaguard = getguardsize(rv_stdpwidth, dist);
    // Wide connections override the caller's via limit and mode. The value 1157 has bit 512 clear,
    // so rv_diagmode is 0 for them.
    if (guard > 0) {
        maxvias = rv_maxviacnt;
        mode = 1157;
    }
    int net = c->net;
    if (rv_lec[net]->powflag)
        maxvias = rv_maxviacnt;
    int dest;
    switch (type) {
    case 0:
        dest = prepconfill(con, width);
        break;
    case 1:
    case 2:
        dest = preptpfill(con, width, type);
        break;
    default:
        ri_interr(1021);
    }
    // Nothing has been marked and no guards are off yet, so there is nothing to undo.
    if (dest == -2)
        return 0;
    setremguard(net, 0);
    if (evaltag >= 0) {
        plcexpaths(evaltag);
        plcexvias(evaltag);
    }
    rv_diagmode = (mode & 512) != 0;
    int arr = rf_fillmat(net, dest, channel, maxvias, 0, mode, evaltag >= 0,
                         guard + (rv_subgrid > 1 ? 1 : 0), limitwin, -1, -1);
    int ok = arr >= 0;
    if (ok) {
        rv_lroutes++;
        rv_lmaxroutes = std::max(rv_lmaxroutes, rv_lroutes);
        backtrace(rv_xdest, rv_ydest, rv_sdest, arr, maxvias, rv_pldest);
        if (rv_curpn < 2)
            ri_interr(1022);
        const rt_path_point &s = rv_curpl[rk_endpoint(1)];
        const rt_path_point &d = rv_curpl[rk_endpoint(0)];
        if (s.code >= 16 || ru_tpoint(s.x, s.y, s.code))
            ri_interr(1023);
        int sid, did, dkind;
        int skind = rk_identcon(s.x, s.y, s.code, &sid);
        if (rv_pldest) {
            if (dest < 0)
                ri_interr(1111);
            dkind = IK_LEVEL, did = dest;
        } else {
            if (d.code >= 16 || ru_tpoint(d.x, d.y, d.code))
                ri_interr(1024);
            dkind = rk_identcon(d.x, d.y, d.code, &did);
        }
        if (skind < 0 || skind > 3 || dkind < 0 || dkind > 3 || skind == IK_LEVEL)
            ri_interr(1025);
        int sn, st, dn, dt;
        getidequcon(skind, sid, &sn, &st);
        getidequcon(dkind, did, &dn, &dt);
        // A wave that ends in its own tree would add a loop; only a level, which reports tree 0,
        // is exempt from the comparison.
        if (sn != dn || (dkind != IK_LEVEL && st == dt))
            ri_interr(1026);
        updatetree(skind, sid, dkind, did, 1);
        // The merge may have renumbered the source; path and vias must be stored with the number
        // that is valid now.
        getidequcon(skind, sid, &sn, &st);
        if (sn != net)
            ri_interr(1027);
        // The path has to be stored before setvias, which needs its index.
        int path = storecurpath(con, net, st, skind, sid, dkind, did, width, guard, viaguard,
                                rv_stepcount + c->key, rolevel);
        setvias(net, st, path);
        rs_adjoffgridpath(path);
        ro_opath(path, 1);
        // A path that the new one ends on may have had a corner cut where
        // the new end lies; its point list is made again without that cut.
        for (int e = 0; e < 2; e++) {
            int kind = e ? dkind : skind, id = e ? did : sid;
            if (kind != IK_PATH || !rk_pathlive(rv_lpathl[id]) || rv_lpathl[id]->tptn <= 0)
                continue;
            ro_opath(id, 0);
            ro_creatracepointl(id, 3);
        }
    }
    setremguard(net, 1);
    purgemat();
    return ok;
}

// If no path without vias is found, the search runs once more with the channel's sign reversed,
// for example 3 and then -3. With vias allowed or channel 0 there is no second try.
int rk_routecon(int con, int channel, int maxvias, int mode, int rolevel, int limitwin)
{
    const rt_connection *c = rv_lcon[con];
    ro_ostat(rv_lec[c->net]->netnum, channel, maxvias, rolevel);
    if (runrouter(con, channel, maxvias, mode, rolevel, -1, 0, limitwin))
        return 1;
    if (maxvias == 0 && channel != 0)
        return runrouter(con, -channel, maxvias, mode, rolevel, -1, 0, limitwin);
    return 0;
}

// Leads a short path from a single-layer pad to a via, without a connection behind it. Pins
// without a net, nets with powflag and pads whose tree already has a path are left out.
int rk_routesmdvia(int pin, int channel, int mode, int limitwin)
{
    const rt_pin *p = rv_pin[pin];
    if (p->kind != PK_PIN || p->net < 0 || !chksmdpin(pin) || rv_lec[p->net]->powflag ||
        ru_smdviaexists(pin))
        return 0;
    int net = p->net;
    double width = rk_padwidth(pin), dist = rv_lec[net]->mindist;
    int guard = getguardsize(width, dist);
    int viaguard = getguardsize(rv_stdpwidth, dist);
    if (guard >= 1)
        mode = 1157;
    cleartempdim();
    ru_clrdotb();
    clrdswindow();
    rk_busguide(pin);
    mk_w0 = -1;
    // Only this pad is the source, so the settings that mk_net would make are set by hand.
    mk_add = 16;
    mk_dots = 1;
    mk_pad(pin);
    setremguard(net, 0);
    rv_diagmode = (mode & 512) != 0;
    int arr = rf_fillmat(net, 79, channel, 1, 0, mode, 0, guard + (rv_subgrid > 1 ? 1 : 0),
                         limitwin, -1, -1);
    int ok = arr >= 0;
    if (ok) {
        if (!rv_pldest)
            ri_interr(1174);
        backtrace(rv_xdest, rv_ydest, rv_sdest, arr, 1, 1);
        const rt_path_point &s = rv_curpl[rk_endpoint(1)];
        if (s.code >= 16)
            ri_interr(1175);
        if (ru_tpoint(s.x, s.y, s.code))
            ri_interr(1176);
        if (ru_findpinidx(s.x, s.y, s.code) != pin)
            ri_interr(1177);
        // The stub has no connection and no destination item, takes the pin's tree unmerged, and
        // is left out of rv_lroutes as in rk_delpath.
        int path = storecurpath(-1, net, rv_pin[pin]->tree, IK_PIN, pin, IK_STUB, -1, width,
                                guard, viaguard, rv_stepcount, -1);
        setvias(net, rv_pin[pin]->tree, path);
        rs_adjoffgridpath(path);
        ro_opath(path, 1);
        // The net now holds a path that is not its connection, so the shortcuts for nets without
        // treeflag in rk_delcon, callconent and restpath must no longer apply.
        rv_lec[net]->treeflag = 1;
    }
    setremguard(net, 1);
    purgemat();
    return ok;
}

// Estimates the work left: each unmade connection adds its key and, between two pins, their
// distance along the axes. Pins at (2, 3) and (7, 1) add 5 + 2 = 7; a level connection adds only
// its key.
int rk_layunrcompl(void)
{
    int sum = 0;
    for (int i = 0; i < rv_lcon.n; i++) {
        const rt_connection *c = rv_lcon[i];
        if (ru_conexists(i))
            continue;
        if (c->pin1 < 0)
            ri_interr(1134);
        sum += c->key;
        if (c->pin2 >= 0)
            sum += abs(rv_pin[c->pin1]->x - rv_pin[c->pin2]->x) +
                   abs(rv_pin[c->pin1]->y - rv_pin[c->pin2]->y);
    }
    return sum;
}

} // namespace router
