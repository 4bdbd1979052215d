// Evaluation drawing: the existing (imported) paths and vias of one net
// number are drawn into the matrix as marks on free cells, so that a wave in
// evaluation mode can only follow them. Axis-parallel segments are drawn
// cell by cell, diagonal ones with the corner cells that keep them
// 4-connected, and a short jog between two corners as a staircase.
#include <stdlib.h>

#include <algorithm>

#include "router/rkern_int.h"

namespace router {

// The existing-path mark on one cell.
void setexppoint(int x, int y, int layer)
{
    if (ru_tpoint(x, y, layer))
        return;
    unsigned char &c = rv_lmat[layer][x][y];
    if (c < 64)
        c |= 1;
    else if (c == RC_FIXPATH)
        c = RC_FIXPATH + 1;
    settempdim(x, y);
}

// One unit step from (x, y) by (sx, sy) with its corner cells.
void drawexstep(int x, int y, int sx, int sy, int layer)
{
    if (sx != 0 && sy != 0) {
        setexppoint(x + sx, y, layer);
        if (!rv_exorimode)
            setexppoint(x, y + sy, layer);
    }
    setexppoint(x + sx, y + sy, layer);
}

void drawexpath(const rt_exist_path *e)
{
    int l = e->layer;
    for (int i = 0; i + 1 < e->n; i++) {
        const rt_grid_point &a = e->pts[i], &b = e->pts[i + 1];
        int dx = b.x - a.x, dy = b.y - a.y, adx = abs(dx), ady = abs(dy);
        int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
        int x = a.x, y = a.y;
        setexppoint(x, y, l);
        int inner = i > 0 && i + 2 < e->n;
        if (inner && a.kind == 1 && b.kind == 2 &&
            (ady == adx + 1 || ady + 1 == adx || ady == adx)) {
            // Staircase: a y step first after a horizontal segment, an x
            // step first after a vertical one.
            const rt_grid_point &p = e->pts[i - 1];
            int ystep = p.y == a.y;
            while (x != b.x || y != b.y) {
                if ((ystep && y != b.y) || x == b.x)
                    y += sy;
                else
                    x += sx;
                if (ru_tpoint(x, y, l))
                    ri_interr(1082);
                setexppoint(x, y, l);
                ystep = !ystep;
            }
            continue;
        }
        if (dx == 0 || dy == 0 || adx == ady) {
            while (x != b.x || y != b.y) {
                drawexstep(x, y, sx, sy, l);
                x += sx, y += sy;
            }
            continue;
        }
        // Other slopes: along the longer axis, with both corner cells at
        // every step of the shorter one.
        int along = std::max(adx, ady), across = std::min(adx, ady);
        int err = along / 2;
        for (int k = 0; k < along; k++) {
            err -= across;
            int stepacross = 0;
            if (err < 0) {
                err += along;
                stepacross = 1;
            }
            int nx = x + (adx >= ady ? sx : (stepacross ? sx : 0));
            int ny = y + (adx >= ady ? (stepacross ? sy : 0) : sy);
            if (nx != x && ny != y) {
                setexppoint(nx, y, l);
                setexppoint(x, ny, l);
            }
            x = nx, y = ny;
            setexppoint(x, y, l);
        }
    }
}

int rk_exdatavail(int netnum)
{
    for (int i = 0; i < rv_expath.n; i++)
        if (rv_expath[i]->net == netnum)
            return 1;
    for (int i = 0; i < rv_exvia.n; i++)
        if (rv_exvia[i]->net == netnum)
            return 1;
    return 0;
}

void plcexpaths(int netnum)
{
    for (int i = 0; i < rv_expath.n; i++)
        if (rv_expath[i]->net == netnum)
            drawexpath(rv_expath[i]);
}

void plcexvias(int netnum)
{
    for (int i = 0; i < rv_exvia.n; i++) {
        const rt_exist_via *e = rv_exvia[i];
        if (e->net != netnum)
            continue;
        const rt_via_def *vd = rv_viadef[e->viadef];
        for (int l = 0; l < rv_siglays; l++) {
            if (!vd->padlay[l] || ru_tpoint(e->x, e->y, l))
                continue;
            unsigned char &c = rv_lmat[l][e->x][e->y];
            if (c < 64)
                c |= 2;
            else if (c >= RC_FIXPATH && c <= 95)
                c |= 1;
            else if (c >= RC_TRACE && c <= 127)
                c |= 4;
            settempdim(e->x, e->y);
        }
        for (int k = 0; k < vd->paddotn; k++) {
            const rt_shape_dot &s = vd->paddots[k];
            if (!(s.flags & SD_REACH))
                setexppoint(e->x + s.dx, e->y + s.dy, s.layer);
        }
    }
}

int rk_evalcon(int con, int maxvias, int mode, int type)
{
    const rt_connection *c = rv_lcon[con];
    int netnum = rv_lec[c->net]->netnum;
    ro_ostat(netnum, 0, maxvias, -1);
    return runrouter(con, 0, maxvias, mode, -1, netnum, type, 0);
}

} // namespace router
