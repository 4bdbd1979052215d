// Wave expansion: the cost-ordered maze search of the kernel. Start dots
// placed by the caller spread over the free cells of every signal layer in
// the four planar directions and through vias; each step adds the cost terms
// that the mode word selects, and the first dot that lands on a destination
// ends the wave. With a rip-up level the wave also records the paths it
// bumps into and, when it runs out of room, continues from the best of them
// as if that path were gone.
//
// A visited cell becomes a wave cell (192 + its bits 4-5 + the arrival
// nibble) from which the backtrace finds its way back. A free cell with a dot
// pending carries a stamp of that dot's cost in its low nibble, so that a
// dearer dot for the same cell is never queued. Every cell written here lies
// in a tile flagged dirty; the caller's purge restores them.
//
// The 5 x 5 neighbour maps travel with the dots: bit 5 * (dy + 2) + (dx + 2)
// of nbmap0 / nbmap1 says whether that neighbour's code is in nm0ctab /
// nm1ctab; a planar step shifts them by one row or column.
#include <string.h>

#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "router/rkern_int.h"

namespace router {

int rv_xdest, rv_ydest, rv_sdest, rv_firstrop, rv_pldest;
int rv_xbusgdl, rv_ybusgdl;

// Neighbour map masks.
#define NB_ALL 0x1FFFFFF
#define NB_RING 0x729C0         // the 3 x 3 ring around the cell
#define NB_COLL 0x108421        // column dx = -2
#define NB_COLR 0x1084210       // column dx = +2

#define DK_MARKS 0              // destination kinds
#define DK_AREA 1
#define DK_PLANE 2
#define DK_SMDVIA 3

// Per-wave state.
int rv_wavenet = -1;
static int fw_net, fw_lx, fw_ly, fw_ux, fw_uy;
static unsigned char emptytab[256], guardtab[256];
static int fw_chanup, fw_chanlo, fw_channel;
static int fw_viacost, fw_statdiv, fw_viagrid, fw_runlim;
static int fw_destkind, fw_destcode, fw_dest;
static int fw_rolevel, fw_ripflag;
static int fw_swap1, fw_swap2;
static int fw_mode, fw_eval, fw_guard, fw_maxvias, fw_subgrid, fw_busturn;
static long fw_poll;
static unsigned fw_wavegen;             // counts the waves, never 0 after the first

// Both class tables in one: bit 0 nm0ctab, bit 32 nm1ctab, so that one
// lookup and one shift bring a cell into both maps at once (map 0 in the low
// half, map 1 in the high half of a 64-bit word).
static uint64_t nmtab[256];
static int nmtabready;
#define NB_BOTH (NB_ALL | (uint64_t)NB_ALL << 32)

static void fw_nmtabinit(void)
{
    for (int c = 0; c < 256; c++)
        nmtab[c] = nm0ctab[c] | (uint64_t)nm1ctab[c] << 32;
    nmtabready = 1;
}

static inline unsigned char &fw_cell(int x, int y, int l)
{
    return rv_lmat[l][x][y];
}

static inline int fw_stat(int x, int y, int l)
{
    return rv_lstat[l][(x >> 4) * rv_ystsize + (y >> 4)];
}

static void fillinit(int net, int dest, int channel, int maxvias, int rolevel, int mode,
                     int evalmode, int guard, int limitwin, int swappin1, int swappin2)
{
    fw_net = net;
    rv_wavenet = net;
    fw_dest = dest;
    fw_mode = mode;
    fw_eval = evalmode;
    fw_guard = guard;
    fw_maxvias = maxvias;
    fw_channel = channel;
    fw_swap1 = swappin1;
    fw_swap2 = swappin2;
    fw_rolevel = rolevel;
    fw_ripflag = 0;

    int m = guard + 1 > 2 ? guard + 1 : 2;
    fw_lx = fw_ly = m;
    fw_ux = rv_xsize - m - 1;
    fw_uy = rv_ysize - m - 1;
    if (dest < 0 && limitwin) {
        int w = rv_wavelimoff * 480 / rv_resol;
        fw_lx = std::max(fw_lx, rv_dswinlx - w);
        fw_ly = std::max(fw_ly, rv_dswinly - w);
        fw_ux = std::min(fw_ux, rv_dswinux + w);
        fw_uy = std::min(fw_uy, rv_dswinuy + w);
    }

    fw_destkind = DK_MARKS;
    if (dest >= 0 && dest <= 62)
        fw_destkind = DK_AREA;
    else if (dest > 78)
        fw_destkind = DK_SMDVIA;
    else if (dest > 62)
        fw_destkind = DK_PLANE;
    fw_destcode = fw_destkind == DK_AREA ? RC_AREA + dest : -1;

    memset(emptytab, 0, sizeof emptytab);
    for (int c = 0; c < 64; c++)
        emptytab[c] = evalmode ? (c & 1) : ((c & 15) < 14);
    for (int c = 104; c <= 111; c++)
        emptytab[c] = 1;
    emptytab[72] = emptytab[73] = emptytab[76] = emptytab[77] = 1;
    emptytab[92] = emptytab[93] = 1;
    if (fw_destcode >= 0)
        emptytab[fw_destcode] = 1;

    memset(guardtab, 0, sizeof guardtab);
    if (guard > 0) {
        for (int c = 64; c <= 191; c++)
            guardtab[c] = 1;
        for (int c = 64; c <= 79; c++)
            if (c != 64 && c != 65 && c != 68 && c != 69)
                guardtab[c] = 0;
        guardtab[RC_CLOSEDPAD] = 0;
        for (int c = 90; c <= 95; c++)
            guardtab[c] = 0;
        for (int c = 104; c <= 127; c++)
            guardtab[c] = 0;
        if (fw_destcode >= 0)
            guardtab[fw_destcode] = 0;
    }

    if (maxvias > 0) {
        fw_chanup = fw_chanlo = channel < 0 ? -channel : channel;
    } else {
        fw_chanup = channel > 0 ? channel : 0;
        fw_chanlo = channel < 0 ? -channel : 0;
    }

    fw_viacost = rv_viadelay * 480 / rv_resol;
    fw_statdiv = 20000 / (rv_statdly + 1);
    fw_viagrid = rv_viagridx <= 0 ? 0 : (480 / rv_resol) >> (rv_viagridx - 1);
    fw_runlim = 0;
    if (fw_destkind == DK_PLANE && rv_powplrunlen > 0.01)
        fw_runlim = (int)floor(rv_powplrunlen * rv_parcorf / rv_resol + 0.5);
    fw_subgrid = rv_subgrid > 1;
    fw_busturn = rv_busmode == 1 && !fw_subgrid;

    if (rolevel > 0)
        for (int i = 0; i < rv_lpathl.n; i++) {
            rt_path *p = rv_lpathl[i];
            if (p->state == PS_FREE || (p->state & PS_DELETED))
                continue;
            if (p->ripstate != 1)
                p->ripstate = 0;
            p->riplink = -1;
        }

    if (!nmtabready)
        fw_nmtabinit();
    if (++fw_wavegen == 0)
        fw_wavegen = 1;
    fw_poll = 1;
    rv_pldest = 0;
    rv_stepcount = 0;
    rv_stpmodcnt = 0;
}

// The whole 5 x 5 maps around (x, y).
static uint64_t fw_readmaps(int x, int y, int l)
{
    uint64_t m = 0;
    for (int dx = -2; dx <= 2; dx++) {
        const unsigned char *col = rv_lmat[l][x + dx];
        for (int dy = -2; dy <= 2; dy++)
            m |= nmtab[col[y + dy]] << (5 * (dy + 2) + (dx + 2));
    }
    return m;
}

// Brings the maps of the dot's parent to the dot's own cell.
static void memupdnbmaps(rt_search_dot &d)
{
    int x = d.x, y = d.y, l = d.layer;
    unsigned char *const *cols = rv_lmat[l];
    uint64_t m = (uint32_t)d.nbmap0 | (uint64_t)(uint32_t)d.nbmap1 << 32;
    switch (d.dir) {
    case 0:     // arrived moving +y: the row dy = +2 is new
        m = (m >> 5) & NB_BOTH;
        for (int dx = -2; dx <= 2; dx++)
            m |= nmtab[cols[x + dx][y + 2]] << (20 + dx + 2);
        break;
    case 1:
        m = (m << 5) & NB_BOTH;
        for (int dx = -2; dx <= 2; dx++)
            m |= nmtab[cols[x + dx][y - 2]] << (dx + 2);
        break;
    case 2: {   // moving -x: the column dx = -2 is new
        m = (m << 1) & (NB_BOTH & ~(NB_COLL | (uint64_t)NB_COLL << 32));
        const unsigned char *col = cols[x - 2];
        for (int dy = -2; dy <= 2; dy++)
            m |= nmtab[col[y + dy]] << (5 * (dy + 2));
        break;
    }
    case 3: {
        m = (m >> 1) & (NB_BOTH & ~(NB_COLR | (uint64_t)NB_COLR << 32));
        const unsigned char *col = cols[x + 2];
        for (int dy = -2; dy <= 2; dy++)
            m |= nmtab[col[y + dy]] << (5 * (dy + 2) + 4);
        break;
    }
    default:
        m = fw_readmaps(x, y, l);
    }
    // The cell itself was just rewritten as a wave cell: read it again.
    const uint64_t self = (uint64_t)1 << 12 | (uint64_t)1 << 44;
    m = (m & ~self) | nmtab[cols[x][y]] << 12;
    d.nbmap0 = (int32_t)(uint32_t)m;
    d.nbmap1 = (int32_t)(uint32_t)(m >> 32);
}

// Guard violation in the box x0..x1 x y0..y1 on layer l.
static int fw_guardhit(int x0, int y0, int x1, int y1, int l)
{
    for (int x = x0; x <= x1; x++)
        for (int y = y0; y <= y1; y++)
            if (guardtab[fw_cell(x, y, l)])
                return 1;
    return 0;
}

// Plane check: whether a via with definition v at cell (x, y) lands on a
// power plane of the routed net.
int spowplchk(int x, int y, int v)
{
    if (v < 0)
        ri_interr(1175);
    const rt_via_def *vd = rv_viadef[v];
    const rt_net_class *nc = rv_lec[fw_net];
    double wx = (double)x * rv_resol + vd->cx, wy = (double)y * rv_resol + vd->cy;
    int gx = x + vd->cdx, gy = y + vd->cdy;
    for (int i = 0; i < rv_playern; i++) {
        if (rv_sparoot[i] < 0) {
            if (rv_playerl[i] == nc->netnum)
                return 1;
            continue;
        }
        int a = rd_getpowspa(wx, wy, gx, gy, i, nc->firstspa < 0);
        if (a >= 0) {
            if (rv_spa[a]->net == fw_net)
                return 1;
        } else if (rv_playerl[i] == nc->netnum) {
            return 1;
        }
    }
    return 0;
}

// The matrix columns of all layers lie side by side, layer by layer for
// each x (rmat.cpp), in blocks. Where the columns a via definition covers
// at x lie in one block, its cells are fixed offsets from the cell (x, y)
// of layer 0: dx * siglays + layer columns and dy bytes away. The offsets
// of a definition's cells, in the order of its dots, are made when a wave
// first tests it and serve that wave only.
struct fw_viacell {
    int32_t off;
    int16_t dx, dy;
};
struct fw_viaoffs {
    unsigned gen;               // wave that made them, 0 none
    fw_viacell *pad, *route;    // pad without reach dots; route
    int padn, routen, padcap, routecap;
    int mindx, maxdx;           // over both shapes
};
static fw_viaoffs *fw_vo;
static int fw_von, fw_vocap;

void rf_relviaoffs(void)
{
    for (int i = 0; i < fw_von; i++) {
        ru_mc_relblk(fw_vo[i].pad);
        ru_mc_relblk(fw_vo[i].route);
    }
    ru_mc_rellist(fw_vo, fw_von, fw_vocap);
}

static void fw_mkoffs(const rt_shape_dot *s, int n, int skipreach, fw_viacell *&list, int &m,
                      int &cap, int &mindx, int &maxdx)
{
    m = 0;
    for (int i = 0; i < n; i++) {
        if (skipreach && (s[i].flags & SD_REACH))
            continue;
        fw_viacell *c = ru_mc_alclistelem(list, m, cap, 16);
        c->off = (s[i].dx * rv_siglays + s[i].layer) * rv_ysize + s[i].dy;
        c->dx = (int16_t)s[i].dx, c->dy = (int16_t)s[i].dy;
        mindx = std::min(mindx, s[i].dx);
        maxdx = std::max(maxdx, s[i].dx);
    }
}

static const fw_viaoffs &fw_offsof(int v, const rt_via_def *vd)
{
    while (fw_von <= v)
        ru_mc_alclistelem(fw_vo, fw_von, fw_vocap, 8);
    fw_viaoffs &o = fw_vo[v];
    if (o.gen != fw_wavegen) {
        o.mindx = 0, o.maxdx = 0;
        fw_mkoffs(vd->paddots, vd->paddotn, 1, o.pad, o.padn, o.padcap, o.mindx, o.maxdx);
        fw_mkoffs(vd->routedots, vd->routedotn, 0, o.route, o.routen, o.routecap, o.mindx,
                  o.maxdx);
        o.gen = fw_wavegen;
    }
    return o;
}

// Via check at the dot's cell: the first via definition that may be set
// there, or -1. Marks the body cells as reserved and the dot's own cell as
// having a via planned. (Via shapes have no reach dots; the reserve marks
// that bar a linked definition's connect layers are codes of viactab.)
static int viaallowed(const rt_search_dot &d)
{
    const int x = d.x, y = d.y, l = d.layer;
    if (fw_viagrid > 0 &&
        (((x + rv_vgrxoff) % fw_viagrid) != 0 || ((y + rv_vgryoff) % fw_viagrid) != 0))
        return -1;
    unsigned char **const *lm = rv_lmat;
    const int plane = fw_destkind == DK_PLANE || fw_destkind == DK_SMDVIA;
    const int tree = rs_treeviachk();
    for (int v = 0; v < rv_viadef.n; v++) {
        const rt_via_def *vd = rv_viadef[v];
        if ((plane && vd->partial) || !vd->padlay[l] || !rk_viainside(vd, x, y))
            continue;
        if ((d.dflags & 0x40) && abs(x - d.vx) <= vd->rmaxdx - vd->rmindx &&
            abs(y - d.vy) <= vd->rmaxdy - vd->rmindy)
            continue;
        // The columns from x + mindx on layer 0 to x + maxdx on the last
        // layer in one block: every cell is an offset from (x, y).
        const fw_viaoffs &o = fw_offsof(v, vd);
        unsigned char *const base = lm[0][x] + y;
        if (lm[rv_siglays - 1][x + o.maxdx] - lm[0][x + o.mindx] ==
            (ptrdiff_t)((o.maxdx - o.mindx) * rv_siglays + rv_siglays - 1) * rv_ysize) {
            const fw_viacell *c, *ce;
            for (c = o.pad, ce = c + o.padn; c < ce; c++)
                if (viactab[base[c->off]])
                    break;
            if (c < ce)
                continue;
            if (tree) {
                if (!rs_grlessviaok(v, x, y, fw_net))
                    continue;
            } else {
                for (c = o.route, ce = c + o.routen; c < ce; c++)
                    if (viaptab[base[c->off]])
                        break;
                if (c < ce)
                    continue;
            }
            for (c = o.pad, ce = c + o.padn; c < ce; c++) {
                unsigned char &b = base[c->off];
                if ((b < 64 || b >= RC_WAVE) && !(b & 32)) {
                    b |= 32;
                    settempdim(x + c->dx, y + c->dy);
                }
            }
            unsigned char &b = lm[l][x][y];
            unsigned n = b & 15;
            if (b >= RC_WAVE && n <= 3)
                b += 4;
            else if (b >= RC_WAVE && n == 8)
                b += 1;
            return v;
        }
        const rt_shape_dot *s, *e;
        for (s = vd->paddots, e = s + vd->paddotn; s < e; s++)
            if (!(s->flags & SD_REACH) && viactab[lm[s->layer][x + s->dx][y + s->dy]])
                break;
        if (s < e)
            continue;
        if (tree) {
            if (!rs_grlessviaok(v, x, y, fw_net))
                continue;
        } else {
            for (s = vd->routedots, e = s + vd->routedotn; s < e; s++)
                if (viaptab[lm[s->layer][x + s->dx][y + s->dy]])
                    break;
            if (s < e)
                continue;
        }
        for (s = vd->paddots, e = s + vd->paddotn; s < e; s++) {
            if (s->flags & SD_REACH)
                continue;
            int cx = x + s->dx, cy = y + s->dy;
            unsigned char &c = lm[s->layer][cx][cy];
            if ((c < 64 || c >= RC_WAVE) && !(c & 32)) {
                c |= 32;
                settempdim(cx, cy);
            }
        }
        unsigned char &c = lm[l][x][y];
        unsigned n = c & 15;
        if (c >= RC_WAVE && n <= 3)
            c += 4;
        else if (c >= RC_WAVE && n == 8)
            c += 1;
        return v;
    }
    return -1;
}

// A blocking element met by a move of a rip-up wave: records the path
// through it as a rip-up candidate.
static void fw_ripcandidate(int x, int y, int l, unsigned code, const rt_search_dot &d)
{
    if (code >= RC_GUARD && code <= RC_GUARD + 3) {
        int ex, ey;
        code = (unsigned)rk_guarditem(x, y, l, &ex, &ey);
        x = ex, y = ey;
    }
    if (!((code >= RC_TRACE && code <= RC_TRACE + 3) || code == RC_PAD + 1))
        return;
    int id;
    if (rk_identcon(x, y, l, &id) != 1)
        ri_interr(1030);
    rt_path *p = rv_lpathl[id];
    if ((p->state & PS_DELETED) || p->ripstate > 1)
        ri_interr(1031);
    rk_markfordel(id, 0);
    if (p->ripstate == 0 &&
        ((fw_swap1 < 0 && fw_swap2 < 0) || testswappath(id, fw_swap1, fw_swap2))) {
        p->ripstate = 2;
        p->riplevel = (uint8_t)fw_rolevel;
        p->riplink = d.ropath;
        fw_ripflag = 1;
    }
}

// Continues a rip-up wave from the best recorded path.
static void ripupfill(void)
{
    int best = -1, cand = 0;
    for (int i = 0; i < rv_lpathl.n; i++) {
        rt_path *p = rv_lpathl[i];
        if (p->state == PS_FREE || (p->state & PS_DELETED) || p->ripstate != 2)
            continue;
        cand++;
        if (best < 0)
            best = i;
        else {
            rt_path *b = rv_lpathl[best];
            if (p->riplevel > b->riplevel ||
                (p->riplevel == b->riplevel && p->effort < b->effort))
                best = i;
        }
    }
    if (best < 0)
        ri_interr(1029);
    fw_ripflag = cand > 1;
    rt_path *p = rv_lpathl[best];
    rk_markfordel(best, 1);
    p->ripstate = 3;
    if (p->riplevel == fw_rolevel)
        fw_rolevel--;
}

// The remaining cost of the dot pending on a free cell with stamp s.
static inline int fw_pending(unsigned s)
{
    int k = ((int)s - rv_stpmodcnt - 1) % 13;
    if (k < 0)
        k += 13;
    return k - 1;
}

// Queues start dots two cells away across a full row or column of vias and
// traces (bad-connection search).
static void fw_skipdots(const rt_search_dot &d)
{
    static const int sdx[4] = {0, 0, -1, 1}, sdy[4] = {1, -1, 0, 0};
    uint32_t t = (uint32_t)(d.nbmap0 & d.nbmap1);
    for (int k = 0; k < 4; k++) {
        int full = 1;
        for (int o = -1; o <= 1 && full; o++) {
            int dx = sdx[k] ? sdx[k] : o, dy = sdy[k] ? sdy[k] : o;
            full = (t >> (5 * (dy + 2) + dx + 2)) & 1;
        }
        if (!full)
            continue;
        int tx = d.x + 2 * sdx[k], ty = d.y + 2 * sdy[k];
        unsigned char &c = fw_cell(tx, ty, d.layer);
        if (c >= 64)
            continue;
        unsigned s = c & 15;
        if (s >= 14)
            continue;
        if (s >= 1 && s <= 13) {
            if (rv_skippdly > 11 || rv_skippdly >= fw_pending(s))
                continue;
        }
        rt_search_dot *n = ru_insdotb(rv_skippdly);
        *n = rt_search_dot{};
        n->x = (int16_t)tx, n->y = (int16_t)ty, n->layer = d.layer;
        n->dir = 4;
        n->ropath = -2;
        n->nbmap0 = d.x + sdx[k];
        n->nbmap1 = d.y + sdy[k];
        n->vx = (int16_t)tx, n->vy = (int16_t)ty;
        n->viadef = -1;
        if (rv_skippdly <= 11)
            c = (unsigned char)((c & 48) | (((rv_skippdly + rv_stpmodcnt + 1) % 13) + 1));
        settempdim(tx, ty);
    }
}

// The cost of a step onto a layer (the layer terms of the mode word).
static int fw_laycost[R_MAXLAYERS];
// The cross cost of a step along y (index 0) or x (1) on a layer.
static int fw_crosscost[R_MAXLAYERS][2];

// Variants of the main loop, so that a wave leaves out what its call
// cannot use: a guard, a channel, the neighbour maps, and the rare terms
// (density, bus, off-grid and preferred-grid costs, the subgrid, run
// length, evaluation mode, rip-up and skip dots).
#define FW_GUARD 1
#define FW_CHAN 2
#define FW_MAPS 4
#define FW_RARE 8

template <int F>
static int fw_loop(int channel, int maxvias, int rolevel, int mode, int evalmode, int guard)
{
    // The neighbour maps feed only the packing, channel and rip-up area
    // terms and the skip dots: a wave without them leaves them unread.
    const int needmaps = (F & FW_MAPS) != 0;
    const int rare = (F & FW_RARE) != 0;
    const int m_stat = rare && (mode & 64), m_bus = rare && (mode & 8);
    const int m_dirchg = (mode & 4) && !(mode & 8);
    const int m_offgrid = rare && (mode & 2048) && fw_subgrid;
    const int m_pref = rare && (mode & 4096) && rv_prefgrid > 0;
    const int prefmask = m_pref ? 1 << (rv_prefgrid - 1) : 0;
    const int m_equal = mode & 1024, m_pack = needmaps && (mode & 2);
    const int stampok = !(rare && evalmode);
    int pendk[16], pendstp = -1;
    for (int &k : pendk)
        k = 1 << 20;
    int result = -1;
    for (;;) {
        if (--fw_poll <= 0) {
            fw_poll = 3000;
            ro_stopsavereq();
        }
        if (rv_dbrdcnt <= 0) {
            if (!fw_ripflag)
                break;
            ripupfill();
            continue;
        }
        rt_search_dot D = *ru_readdotb();
        // The cells of a dot a few places on are fetched while this one is
        // worked on: the wave front touches more matrix than the caches hold.
        // (Every dot lies in the matrix; its column's neighbours need not.)
        if (const rt_search_dot *a = ru_peekdotb(12)) {
            if ((unsigned)(a->x - 1) < (unsigned)(rv_xsize - 2)) {
                unsigned char *const *ac = rv_lmat[a->layer];
                __builtin_prefetch(ac[a->x] + a->y);
                __builtin_prefetch(ac[a->x - 1] + a->y);
                __builtin_prefetch(ac[a->x + 1] + a->y);
                if (rv_siglays == 2)
                    __builtin_prefetch(rv_lmat[a->layer ^ 1][a->x] + a->y);
            }
        }
        const int x = D.x, y = D.y, l = D.layer;
        if (x < fw_lx || x > fw_ux || y < fw_ly || y > fw_uy)
            continue;
        unsigned char *const *cols = rv_lmat[l];
        unsigned char *col = cols[x];
        unsigned char &cell = col[y];
        const unsigned u = cell;

        if (D.dflags & 0x20) {
            if (u < 64 && (u & 15) < 14)
                cell = D.dir <= 1 ? 14 : 15;
            continue;
        }
        if (D.dir == 4) {
            if (!(rv_layat[l] & 3))
                continue;
            if ((F & FW_CHAN) && (mode & 8) && maxvias == 0 && (rv_layat[l] & 8) && channel != 0)
                continue;
            if ((F & FW_GUARD) && guard > 0 &&
                fw_guardhit(x - guard, y - guard, x + guard, y + guard, l))
                continue;
            if (mode & 1024)
                D.dflags &= (uint8_t)~7;
        }
        if (u > 191)
            continue;
        if (D.ropath == -2) {
            if (D.dir != 4)
                ri_interr(1166);
            int id;
            if (rk_identcon(D.nbmap0, D.nbmap1, l, &id) != 1)
                ri_interr(1133);
            D.ropath = id;
        }
        if ((fw_destkind == DK_PLANE || fw_destkind == DK_SMDVIA) && D.dir > 11 &&
            (fw_destkind == DK_SMDVIA || spowplchk(x, y, D.viadef))) {
            rv_pldest = 1;
            result = D.dir;
            rv_xdest = x, rv_ydest = y, rv_sdest = l;
            rv_firstrop = D.ropath;
            break;
        }
        if (D.dflags & 0x80) {
            result = D.dir;
            rv_xdest = x, rv_ydest = y, rv_sdest = l;
            rv_firstrop = D.ropath;
            break;
        }

        // Visit.
        int prev = D.dir;
        unsigned n = u & 15;
        if (u < 64 && (n == 14 || n == 15) &&
            ((n == 14 && (D.dir == 2 || D.dir == 3)) || (n == 15 && D.dir <= 1))) {
            cell = (unsigned char)(200 + (u & 48));
            prev = 4;
        } else if (u < 64) {
            cell = (unsigned char)(RC_WAVE + (u & 48) + D.dir);
        }
        settempdim(x, y);

        int viadef = -1;
        if (!(u >= 32 && u <= 63) && D.vias < maxvias && D.dir <= 11 &&
            (!evalmode || (u < 64 && (u & 2)) || (u >= 96 && u <= 127 && (u & 4)) ||
             u == 89 || u == 91 || u == 93 || u == 95))
            viadef = viaallowed(D);

        uint32_t T = 0, N = ~0u;
        int near = 0, chterm = 0, ripterm = 0;
        if (needmaps) {
            memupdnbmaps(D);
            T = (uint32_t)(D.nbmap0 & D.nbmap1);
            N = ~T;
            near = (T & NB_RING) != 0;
            if (mode & 16) {
                uint32_t P = (uint32_t)(D.nbmap1 & ~D.nbmap0);
                if (P & NB_RING) {
                    int v = !(P & 0x20080) && (((P & 0x18C60) && (P & 0x42100)) ||
                                               ((P & 0x10840) && (P & 0x84200)));
                    int h = !(P & 0x2800) && (((P & 0x1CE) && (P & 0x70000)) ||
                                              ((P & 0x1C0) && (P & 0xE00000)));
                    if (v || h)
                        chterm = rv_channeldly;
                }
            }
            if (mode & 32) {
                uint32_t R = (uint32_t)(D.nbmap0 & ~D.nbmap1);
                if (R & 0x23880)
                    ripterm = rv_rrarea1dly;
                else if (R & 0x454544)
                    ripterm = rv_rrarea2dly;
            }
        }
        if (m_stat) {
            int acc = D.statacc + fw_stat(x, y, l), sd = D.statdly;
            while (acc >= fw_statdiv) {
                acc -= fw_statdiv;
                sd = std::min(sd + 1, rv_statdly);
            }
            D.statacc = (uint16_t)acc;
            D.statdly = (uint8_t)sd;
        }
        if (rare && fw_runlim > 0) {
            D.runlen++;
            if (D.runlen >= fw_runlim)
                continue;
        }
        int hcoll = 0, vcoll = 0;
        if (rare && fw_subgrid) {
            for (int s = -1; s <= 1; s += 2) {
                unsigned a = col[y + s], b = cols[x + s][y];
                if (subgctab[a] ||
                    (subghtab[a] && (subgctab[cols[x - 1][y + s]] || subgctab[cols[x + 1][y + s]])))
                    hcoll = 1;
                if (subgctab[b] ||
                    (subghtab[b] && (subgctab[cols[x + s][y - 1]] || subgctab[cols[x + s][y + 1]])))
                    vcoll = 1;
            }
        }
        const int straightonly = rare && (hcoll || vcoll) && rolevel >= 0 && !(D.dflags & 0x10);

        // The packing cost of the planar moves along y and along x.
        int packy = 0, packx = 0;
        if (m_pack) {
            if (fw_subgrid) {
                if (!(T & (NB_ALL & ~(1u << 12)))) {
                    packy = packx = 1;
                } else {
                    packy = (N & 0x108420) && (N & 0x8421) && (N & 0x1084200) && (N & 0x84210);
                    packx = (N & 0x1E) && (N & 0xF) && (N & 0x1E00000) && (N & 0xF00000);
                }
            } else if (!near) {
                packy = packx = 1;
            } else {
                packy = (N & 0x210840) && (N & 0x10842) && (N & 0x842100) && (N & 0x42108);
                packx = (N & 0x3C0) && (N & 0x1E0) && (N & 0xF0000) && (N & 0x78000);
            }
        }
        const int basey = (packy ? rv_packdly : 0) + chterm + ripterm + fw_crosscost[l][0];
        const int basex = (packx ? rv_packdly : 0) + chterm + ripterm + fw_crosscost[l][1];
        // Pending-cost stamps: the remaining cost of the dot pending on a
        // free cell with stamp s is pendk[s] (fw_pending), 1 << 20 for none.
        const int stp = rv_stpmodcnt;
        if (stp != pendstp) {
            pendstp = stp;
            for (int st = 1; st <= 13; st++) {
                int k = st - stp - 1;
                pendk[st] = (k < 0 ? k + 13 : k) - 1;
            }
        }

        const int allow = D.dflags & 7;
        // One move: planar moves 0..3 (+y, -y, -x, +x) and via moves 4 + layer.
        // Inlined into each call with its move number, so that the planar
        // moves lose their tests of the move number.
        auto move = [&](const int mv, int tx, int ty, int tl, unsigned char *tcell, int b)
                        __attribute__((always_inline)) {
            const int isvia = mv >= 4;
            const int E = isvia ? (D.dir > 3 ? 12 : 12 + D.dir) : mv;
            const unsigned tc = *tcell;
            if ((F & FW_GUARD) && guard > 0) {
                int g = guard, hit;
                if (isvia)
                    hit = fw_guardhit(tx - g, ty - g, tx + g, ty + g, tl);
                else if (mv == 0)
                    hit = fw_guardhit(tx - g, ty + g, tx + g, ty + g, tl);
                else if (mv == 1)
                    hit = fw_guardhit(tx - g, ty - g, tx + g, ty - g, tl);
                else if (mv == 2)
                    hit = fw_guardhit(tx - g, ty - g, tx - g, ty + g, tl);
                else
                    hit = fw_guardhit(tx + g, ty - g, tx + g, ty + g, tl);
                if (hit)
                    return;
            }
            if (!emptytab[tc]) {
                if (rare && fw_rolevel > 0)
                    fw_ripcandidate(tx, ty, tl, tc, D);
                return;
            }
            if ((F & FW_CHAN) && channel != 0 && !isvia) {
                if (mv == 0 && !(rv_layat[l] & 2) && ty > D.vy + fw_chanup)
                    return;
                if (mv == 1 && !(rv_layat[l] & 2) && ty < D.vy - fw_chanlo)
                    return;
                if (mv == 2 && !(rv_layat[l] & 1) && tx < D.vx - fw_chanup)
                    return;
                if (mv == 3 && !(rv_layat[l] & 1) && tx > D.vx + fw_chanlo)
                    return;
            }
            if (rare && ((vcoll && mv < 2) || (hcoll && (mv == 2 || mv == 3))))
                return;
            if (straightonly && E != D.dir)
                return;

            int cost = b, statdly = 0;
            if (m_stat) {
                if (E == prev && E < 4)
                    statdly = D.statdly;
                else
                    cost += D.statdly;
            }
            if (m_bus) {
                if (fw_busturn) {
                    int offaxis = (prev <= 1 && !(rv_layat[l] & 2)) ||
                                  ((prev == 2 || prev == 3) && !(rv_layat[l] & 1));
                    if ((allow > 0 || E == prev || offaxis) && prev <= 3 && E <= 3)
                        cost += rv_busstrdly;
                } else if (tx != rv_xbusgdl && ty != rv_ybusgdl) {
                    cost += 2 * rv_busstrdly;
                }
            } else if (m_dirchg) {
                // Branch-free: the turn is as likely as not.
                cost += rv_dirchgdly & -(int)(allow == 0 && E != prev && prev <= 3 && E <= 3);
            }
            cost += fw_laycost[tl];
            if (m_offgrid) {
                if (tc >= 64 && tc <= 79)
                    cost += rk_calcpinddly(tx, ty, tl);
                else if (tc < 64 && ((tx + rv_vgrxoff) & 1) && ((ty + rv_vgryoff) & 1))
                    cost += rv_offgriddly;
            }
            if (m_pref) {
                if (tx & prefmask)
                    cost += rv_aprefgrdly;
                if (ty & prefmask)
                    cost += rv_aprefgrdly;
            }

            int markonly = 0;
            if (stampok && tc < 64) {
                // The remaining cost of a pending dot, if any.
                const int K = pendk[tc & 15];
                if (cost >= K) {
                    if (m_equal && cost == K && !isvia) {
                        markonly = 1;
                        if (cost - 1 < 0) {
                            *tcell = E <= 1 ? 14 : 15;
                            settempdim(tx, ty);
                            return;
                        }
                        cost--;
                    } else {
                        return;
                    }
                }
            }

            int nallow = 0;
            if (allow > 0 && (D.dir == 4 || (E != prev && prev <= 3 && E <= 3)))
                nallow = allow - 1;
            uint8_t fl = (uint8_t)(D.dflags & 0x40);
            rt_search_dot nd = D;
            nd.x = (int16_t)tx, nd.y = (int16_t)ty, nd.layer = (uint8_t)tl;
            nd.dir = (uint8_t)E;
            nd.statdly = (uint8_t)statdly;
            if (isvia) {
                nd.vx = (int16_t)x, nd.vy = (int16_t)y;
                nd.vias = (uint8_t)(D.vias + 1);
                nd.viadef = viadef;
                fl |= 0x40;
            }
            if (markonly) {
                fl |= 0x20;
                nallow = 0;
            } else if (tc >= 64) {
                fl |= 0x80;
            }
            nd.dflags = (uint8_t)(fl | nallow);
            rt_search_dot *q = ru_insdotb(cost);
            *q = nd;
            if (stampok && tc < 64 && !markonly && cost <= 11) {
                int st = cost + stp + 1;
                if (st >= 13)
                    st -= 13;
                *tcell = (unsigned char)((tc & 48) | (st + 1));
            }
            // The dot's own tile is flagged already.
            if (((tx ^ x) | (ty ^ y)) & ~31)
                settempdim(tx, ty);
        };
        move(0, x, y + 1, l, &col[y + 1], basey);
        move(1, x, y - 1, l, &col[y - 1], basey);
        move(2, x - 1, y, l, &cols[x - 1][y], basex);
        move(3, x + 1, y, l, &cols[x + 1][y], basex);
        if (viadef >= 0) {
            const rt_via_def *vdp = rv_viadef[viadef];
            for (int tl = 0; tl < rv_siglays; tl++)
                if (tl != l && (rv_layat[tl] & 3) && vdp->padlay[tl])
                    move(4, x, y, tl, &rv_lmat[tl][x][y], fw_viacost);
        }
        if (rare && rolevel < 0 && D.ropath == -1 && near)
            fw_skipdots(D);
    }
    ru_unuseddotb();
    return result;
}

int rf_fillmat(int net, int dest, int channel, int maxvias, int rolevel, int mode, int evalmode,
               int guard, int limitwin, int swappin1, int swappin2)
{
    fillinit(net, dest, channel, maxvias, rolevel, mode, evalmode, guard, limitwin, swappin1,
             swappin2);
    for (int l = 0; l < rv_siglays; l++) {
        int c = 0;
        if (mode & 128) {
            if (rv_layat[l] & 4)
                c = rv_stdlaydly;
        } else if ((mode & 256) && (rv_layat[l] & 8)) {
            c = rv_buslaydly;
        }
        fw_laycost[l] = c;
        fw_crosscost[l][0] = (mode & 1) && !(rv_layat[l] & 2) ? rv_crossdly : 0;
        fw_crosscost[l][1] = (mode & 1) && !(rv_layat[l] & 1) ? rv_crossdly : 0;
    }
    int f = (guard > 0 ? FW_GUARD : 0) | (channel != 0 ? FW_CHAN : 0) |
            ((mode & (2 | 16 | 32)) || rolevel < 0 ? FW_MAPS : 0);
    if ((mode & (64 | 8)) || ((mode & 2048) && fw_subgrid) || ((mode & 4096) && rv_prefgrid > 0) ||
        fw_subgrid || fw_runlim > 0 || evalmode || rolevel != 0)
        f |= FW_RARE;
    switch (f) {
#define FW_CASE(n)                                                                                \
    case n:                                                                                       \
        return fw_loop<n>(channel, maxvias, rolevel, mode, evalmode, guard);
        FW_CASE(0) FW_CASE(1) FW_CASE(2) FW_CASE(3) FW_CASE(4) FW_CASE(5) FW_CASE(6) FW_CASE(7)
        FW_CASE(8) FW_CASE(9) FW_CASE(10) FW_CASE(11) FW_CASE(12) FW_CASE(13) FW_CASE(14)
#undef FW_CASE
    default:
        return fw_loop<15>(channel, maxvias, rolevel, mode, evalmode, guard);
    }
}

} // namespace router
