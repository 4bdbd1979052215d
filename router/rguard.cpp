// Guard rings and rip-up marks. A path wider than the grid allows keeps a
// ring of guard codes around its segments and vias, each pointing one step
// toward the guarded element, so that the wave keeps the clearance. A net's
// own guards are taken away while one of its connections is routed and put
// back afterwards. Rip-up marks flag the cells of a path that a wave may
// pass through; continuing a wave from a path queues start dots around it.
#include <algorithm>

#include "router/rkern_int.h"

namespace router {

static int gd_seg, gd_via;      // guard sizes of the element being marked
static int gd_mode;             // 1 set, 0 remove
static int gd_path;             // path being marked for deletion
static int gd_pattern;          // free-cell pattern of the previous cell

// Guard codes in the box widened by gd_seg around x0..x1 x y0..y1.
static void gd_box(int x0, int y0, int x1, int y1, int layer, int g, int clip)
{
    int bx0 = x0 - g, by0 = y0 - g, bx1 = x1 + g, by1 = y1 + g;
    if (clip) {
        bx0 = std::max(bx0, 0), by0 = std::max(by0, 0);
        bx1 = std::min(bx1, rv_xsize - 1), by1 = std::min(by1, rv_ysize - 1);
    } else if (bx0 < 0 || by0 < 0 || bx1 >= rv_xsize || by1 >= rv_ysize) {
        ri_interr(1068);
    }
    for (int x = bx0; x <= bx1; x++)
        for (int y = by0; y <= by1; y++) {
            unsigned c = rv_lmat[layer][x][y];
            if (gd_mode) {
                if (c < 64 || c >= RC_WAVE) {
                    int code = x < x0 ? 86 : x > x1 ? 87 : y > y1 ? 84 : 85;
                    ru_psetlmat(x, y, layer, code);
                }
            } else if (c >= RC_GUARD && c <= 87) {
                ru_psetlmat(x, y, layer, 0);
            }
        }
}

static void srlguard(int x0, int y0, int x1, int y1, int layer, int, int)
{
    if (gd_seg > 0)
        gd_box(x0, y0, x1, y1, layer, gd_seg, 0);
}

void srpvguard(int pin)
{
    if (gd_via <= 0)
        return;
    ru_gpindots(pin);
    for (int i = 0; i < rv_cursn; i++) {
        const rt_pad_cell &c = rv_cursl[i];
        gd_box(c.x, c.y, c.x, c.y, c.layer, gd_via, 1);
    }
}

void pathguard(int path, int mode)
{
    const rt_path *p = rv_lpathl[path];
    if (p->segguard <= 0 && p->viaguard <= 0)
        return;
    gd_seg = p->segguard;
    gd_via = p->viaguard;
    gd_mode = mode;
    markpath(path, srlguard, srpvguard);
}

void setremguard(int net, int mode)
{
    const rt_net_class *c = rv_lec[net];
    for (int k = c->firstpath; k >= 0; k = rv_lpathl[k]->next)
        if (rk_pathlive(rv_lpathl[k]))
            pathguard(k, mode);
    int pg = getguardsize(rv_stdpwidth, c->mindist);
    if (pg <= 0)
        return;
    gd_seg = gd_via = pg;
    gd_mode = mode;
    for (int k = c->firstpin; k >= 0; k = rv_pin[k]->next) {
        const rt_pin *p = rv_pin[k];
        if (p->kind == PK_PIN || p->kind == PK_FVIA)
            srpvguard(k);
    }
}

void rk_inipinguards(void)
{
    for (int n = 0; n < rv_lec.n; n++)
        setremguard(n, 1);
}

// Rip-up marks.
static void md_seg(int x0, int y0, int x1, int y1, int layer, int, int)
{
    for (int x = x0; x <= x1; x++)
        for (int y = y0; y <= y1; y++) {
            unsigned char &c = rv_lmat[layer][x][y];
            if (c >= RC_TRACE && c <= 99)
                c = (unsigned char)(c + 4);
        }
    areatempdim(x0, y0, x1, y1);
}

static void md_via(int pin)
{
    ru_gpindots(pin);
    for (int i = 0; i < rv_cursn; i++) {
        const rt_pad_cell &pc = rv_cursl[i];
        unsigned char &c = rv_lmat[pc.layer][pc.x][pc.y];
        if (c == 65)
            c = 69;
        settempdim(pc.x, pc.y);
    }
}

// Start dots around a path that a wave continues from.
static void md_dot(int x, int y, int layer, int allow)
{
    if (ru_tpoint(x, y, layer))
        return;
    rt_search_dot *d = ru_insdotb(0);
    *d = rt_search_dot{};
    d->x = (int16_t)x, d->y = (int16_t)y;
    d->layer = (uint8_t)layer;
    d->dir = 4;
    d->dflags = (uint8_t)(0x10 | allow);
    d->ropath = gd_path;
    d->viadef = -1;
    d->vx = (int16_t)x, d->vy = (int16_t)y;
}

static void mc_seg(int x0, int y0, int x1, int y1, int layer, int, int)
{
    int g = gd_seg, r = g + 1;
    for (int x = x0; x <= x1; x++)
        for (int y = y0; y <= y1; y++) {
            static const int ox[4] = {0, 0, -1, 1}, oy[4] = {1, -1, 0, 0};
            int pattern = 0, forced = 0;
            for (int k = 0; k < 4 && !forced; k++) {
                int cx = x + ox[k] * r, cy = y + oy[k] * r;
                if (ru_tpoint(cx, cy, layer))
                    continue;
                unsigned c = rv_lmat[layer][cx][cy];
                if (c == 72 || c == 73 || (c >= 104 && c <= 107) || (c >= RC_AREA && c < RC_WAVE))
                    forced = 1;
                else if (c < 64)
                    pattern |= 1 << k;
            }
            if (forced || (pattern && (rv_subgrid > 1 || pattern != gd_pattern))) {
                if (g <= 0) {
                    md_dot(x, y, layer, 0);
                } else {
                    for (int k = 0; k < 4; k++)
                        md_dot(x + ox[k] * g, y + oy[k] * g, layer, 0);
                }
            }
            gd_pattern = pattern;
        }
}

static void mc_via(int pin)
{
    ru_gpindots(pin);
    static const int ox[4] = {0, 0, -1, 1}, oy[4] = {1, -1, 0, 0};
    const rt_pad_cell *cells = rv_cursl;
    int v = gd_via;
    for (int i = 0; i < rv_cursn; i++) {
        if (v <= 0) {
            md_dot(cells[i].x, cells[i].y, cells[i].layer, 3);
        } else {
            for (int k = 0; k < 4; k++)
                md_dot(cells[i].x + ox[k] * v, cells[i].y + oy[k] * v, cells[i].layer, 3);
        }
    }
}

void rk_markfordel(int path, int mode)
{
    const rt_path *p = rv_lpathl[path];
    if (mode == 0) {
        markpath(path, md_seg, md_via);
        return;
    }
    gd_seg = p->segguard;
    gd_via = p->viaguard;
    gd_path = path;
    gd_pattern = 0;
    markpath(path, mc_seg, mc_via);
}

} // namespace router
