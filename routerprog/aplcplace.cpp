// Automatic placement: the derived data of a run (pin count and connection
// matrices, net and part classes, clusters), cluster placement and area
// placement. Each part is tried at candidate boxes around the start point
// and the boxes already occupied, in every allowed rotation and mirror, and
// goes to the feasible candidate of lowest cost.
#include <math.h>
#include <string.h>

#include "base/memalloc.h"
#include "routerprog/aplc_int.h"

namespace routerprog {

namespace {

int plcmode;                    // 0 cluster, 1 area
double av_plix, av_pliy;        // start point
double clx, cly, cux, cuy;      // candidate box of the last test
double cpx, cpy;                // part position of the last test
double odx, ody;                // extent of the occupied boxes before the candidate
double pdx, pdy;                // ... and with it
double cval;                    // cost of the last candidate
int noplcn;                     // parts that found no place
int clcnt;                      // cluster counter of the retry interval
int procpartcnt, procpartemax;  // progress
int lastexbox;                  // last box added
double rangdist;                // span sum of the pin ranges
int *mainof;                    // per part: the cluster it leads, -1 none

// Bucket index of the occupied boxes: the plane is cut into squares of side
// bxsize, and a box is entered in the bucket of every square it covers; a
// box covering more than BX_MAXCELLS squares goes to the bucket of big
// boxes, which every query scans. Two overlapping boxes share a square, so a
// query over the candidate's squares finds every box that a scan of the
// whole list finds.
#define BX_NBUCKET 4096         // a power of two
#define BX_MAXCELLS 64
struct bxbucket {
    int *l;
    int n, cap;
};
bxbucket *bxtab;                // BX_NBUCKET buckets, then the big boxes
double bxsize;

plc_part *P(int k)
{
    return av_lpartl.l[k];
}

plc_pin *PIN(int k)
{
    return av_lpinl.l[k];
}

// Raises a length to the next multiple of the grid when its remainder
// exceeds the tolerance; the amount added.
double togrid(double v, double grid)
{
    if (!av_gridmode || grid <= 0)
        return 0;
    double rem = fmod(v, grid);
    return rem > A_EPS ? grid - rem : 0;
}

// Orders every part's pin chain by net index; equal nets keep their order.
void sortpins(plc_part *p)
{
    bool changed = true;
    while (changed) {
        changed = false;
        int *link = &p->firstpin;
        while (*link >= 0 && PIN(*link)->next >= 0) {
            int a = *link, b = PIN(a)->next;
            if (PIN(b)->net < PIN(a)->net) {
                PIN(a)->next = PIN(b)->next;
                PIN(b)->next = a;
                *link = b;
                changed = true;
            }
            link = &PIN(*link)->next;
        }
    }
}

// Does the box conflict with a keep-out area of a shared layer, or with
// the board outline?
bool chkrect(double x1, double y1, double x2, double y2, int mask)
{
    // A box thinner than the tolerance is tested as a box of that size.
    if (x2 - x1 < 2 * A_EPS) {
        double m = (x1 + x2) / 2;
        x1 = m - A_EPS;
        x2 = m + A_EPS;
    }
    if (y2 - y1 < 2 * A_EPS) {
        double m = (y1 + y2) / 2;
        y1 = m - A_EPS;
        y2 = m + A_EPS;
    }
    lay_poly_point box[4] = {
        {static_cast<float>(x1), static_cast<float>(y1), P_CORNER},
        {static_cast<float>(x2), static_cast<float>(y1), P_CORNER},
        {static_cast<float>(x2), static_cast<float>(y2), P_CORNER},
        {static_cast<float>(x1), static_cast<float>(y2), P_CORNER},
    };
    for (int k = 0; k < av_fareal.n; k++) {
        const plc_farea *a = av_fareal.l[k];
        if (!(a->mask & mask))
            continue;
        if (a->x1 > x2 + 1 || a->x2 < x1 - 1 || a->y1 > y2 + 1 || a->y2 < y1 - 1)
            continue;
        int r = p_crosspoly(box, 4, a->points, a->npoints);
        if (r < 0)
            ai_sizeerr();
        if (r)
            return true;
    }
    if (!av_outn)
        return false;
    double hw = (x2 - x1) / 2, hh = (y2 - y1) / 2;
    double r = hw < hh ? hw : hh, R2 = hw * hw + hh * hh;
    double d = p_tabdist(&av_outdist, x1 + hw, y1 + hh);
    if (d + A_EPS > -r)
        return true;
    if ((d + A_EPS) * (d + A_EPS) >= R2)
        return false;
    const double cx[4] = {x1, x2, x2, x1}, cy[4] = {y1, y1, y2, y2};
    for (int k = 0; k < 4; k++)
        if (p_tabdist(&av_outdist, cx[k], cy[k]) > A_EPS)
            return true;
    const lay_poly_point *o = av_outl;
    int n = av_outn;
    for (int k = 0; k < n; k++)
        if (o[k].kind == P_CORNER && o[k].x > x1 + A_EPS && o[k].x < x2 - A_EPS &&
            o[k].y > y1 + A_EPS && o[k].y < y2 - A_EPS)
            return true;
    for (int k = 0; k < n; k++) {
        if (o[k].kind != P_CORNER)
            continue;
        int nx = (k + 1) % n;
        int centre = -1;
        if (o[nx].kind != P_CORNER) {
            centre = nx;
            nx = (nx + 1) % n;
        }
        double sx = o[k].x, sy = o[k].y, ex = o[nx].x, ey = o[nx].y;
        double ex1, ey1, ex2, ey2;
        if (centre < 0) {
            ex1 = fmin(sx, ex);
            ex2 = fmax(sx, ex);
            ey1 = fmin(sy, ey);
            ey2 = fmax(sy, ey);
        } else {
            double ccx = o[centre].x, ccy = o[centre].y;
            double rad = hypot(sx - ccx, sy - ccy);
            ex1 = ccx - rad;
            ex2 = ccx + rad;
            ey1 = ccy - rad;
            ey2 = ccy + rad;
        }
        if (ex1 > x2 || ex2 < x1 || ey1 > y2 || ey2 < y1)
            continue;
        for (int s = 0; s < 4; s++) {
            double ax = cx[s], ay = cy[s], bx = cx[(s + 1) % 4], by = cy[(s + 1) % 4];
            int c = centre < 0 ? p_crsegseg(ax, ay, bx, by, sx, sy, ex, ey)
                               : p_crsegarc(ax, ay, bx, by, sx, sy, ex, ey, o[centre].x,
                                            o[centre].y, o[centre].kind == P_CW);
            if (c > 0)
                return true;
        }
    }
    return false;
}

long long bxcell(double v)
{
    return static_cast<long long>(floor(v / bxsize));
}

bxbucket *bxbucketof(long long ix, long long iy)
{
    unsigned long long h = static_cast<unsigned long long>(ix) * 73856093ull ^
                           static_cast<unsigned long long>(iy) * 19349663ull;
    return &bxtab[h & (BX_NBUCKET - 1)];
}

// Calls fn with every bucket that the box's squares fall into (the big box
// bucket when they are too many); false when they are too many.
template <class F>
bool bxcells(double x1, double y1, double x2, double y2, int limit, F fn)
{
    long long ix1 = bxcell(x1), ix2 = bxcell(x2), iy1 = bxcell(y1), iy2 = bxcell(y2);
    if ((ix2 - ix1 + 1) * (iy2 - iy1 + 1) > limit)
        return false;
    for (long long ix = ix1; ix <= ix2; ix++)
        for (long long iy = iy1; iy <= iy2; iy++)
            fn(bxbucketof(ix, iy));
    return true;
}

void bxpush(bxbucket *bk, int k)
{
    if (bk->n >= bk->cap) {
        int cap = bk->cap + 8;
        int *nl = static_cast<int *>(m_realloc(bk->l, sizeof(int) * cap));
        if (!nl)
            ai_sizeerr();
        bk->l = nl;
        bk->cap = cap;
    }
    bk->l[bk->n++] = k;
}

void bxremove(bxbucket *bk, int k)
{
    for (int i = 0; i < bk->n;)
        if (bk->l[i] == k)
            bk->l[i] = bk->l[--bk->n];
        else
            i++;
}

// The square side follows the parts: the mean of their larger box sides.
void bxinit(void)
{
    bxtab = static_cast<bxbucket *>(m_malloc(sizeof(bxbucket) * (BX_NBUCKET + 1)));
    if (!bxtab)
        ai_sizeerr();
    memset(bxtab, 0, sizeof(bxbucket) * (BX_NBUCKET + 1));
    double sum = 0;
    int n = 0;
    for (int k = 0; k < av_lpartl.n; k++) {
        double m = fmax(P(k)->w, P(k)->h);
        if (m > 0) {
            sum += m;
            n++;
        }
    }
    bxsize = n ? sum / n : 1000;
}

void bxinsert(int k)
{
    if (!bxtab)
        bxinit();
    const plc_exbox *b = av_exboxl.l[k];
    if (!bxcells(b->x1, b->y1, b->x2, b->y2, BX_MAXCELLS, [&](bxbucket *bk) { bxpush(bk, k); }))
        bxpush(&bxtab[BX_NBUCKET], k);
}

void bxdelete(int k)
{
    const plc_exbox *b = av_exboxl.l[k];
    if (!bxcells(b->x1, b->y1, b->x2, b->y2, BX_MAXCELLS, [&](bxbucket *bk) { bxremove(bk, k); }))
        bxremove(&bxtab[BX_NBUCKET], k);
}

bool overlaps(const plc_exbox *b, int mask)
{
    return b->link == -2 && (b->mask & mask) && b->x2 - clx >= A_EPS && cux - b->x1 >= A_EPS &&
           b->y2 - cly >= A_EPS && cuy - b->y1 >= A_EPS;
}

// Does the candidate box overlap an occupied box of a shared layer?
bool boxhit(int mask)
{
    bool hit = false;
    auto scan = [&](const bxbucket *bk) {
        for (int i = 0; i < bk->n && !hit; i++)
            hit = overlaps(av_exboxl.l[bk->l[i]], mask);
    };
    if (bxtab) {
        scan(&bxtab[BX_NBUCKET]);
        if (hit || bxcells(clx, cly, cux, cuy, 4 * BX_MAXCELLS, scan))
            return hit;
    }
    for (int k = 0; k < av_exboxl.n && !hit; k++)
        hit = overlaps(av_exboxl.l[k], mask);
    return hit;
}

// Occupies a box for the part: the most recently freed box is reused first.
void addexbox(double x1, double y1, double x2, double y2, int part)
{
    int k;
    if (av_exfree >= 0) {
        k = av_exfree;
        av_exfree = av_exboxl.l[k]->link;
    } else {
        au_add(av_exboxl, AU_BOXSTEP);
        k = av_exboxl.n - 1;
    }
    plc_exbox *b = av_exboxl.l[k];
    plc_part *p = P(part);
    b->x1 = x1;
    b->y1 = y1;
    b->x2 = x2;
    b->y2 = y2;
    b->part = part;
    b->link = -2;
    b->mask = ak_sidemask(p->mask, p->mirror);
    b->conflict = 0;
    p->exbox = k;
    bxinsert(k);
    if (av_exused++ == 0) {
        av_pllx = x1;
        av_plly = y1;
        av_plux = x2;
        av_pluy = y2;
    } else {
        av_pllx = fmin(av_pllx, x1);
        av_plly = fmin(av_plly, y1);
        av_plux = fmax(av_plux, x2);
        av_pluy = fmax(av_pluy, y2);
    }
    lastexbox = k;
    ao_drawbox(b, 2);
}

// Frees the part's box; the extent is not reduced.
void freeexbox(int part)
{
    plc_part *p = P(part);
    int k = p->exbox;
    if (k < 0)
        return;
    plc_exbox *b = av_exboxl.l[k];
    ao_drawbox(b, 1);
    bxdelete(k);
    b->link = av_exfree;
    av_exfree = k;
    av_exused--;
    p->exbox = -1;
}

// Pin count matrix, net classes, part classes 0 and 2, connection matrix,
// widened boxes, and the boxes of the parts entered placed. Done once.
void procpartdata(void)
{
    int np = av_lpartl.n, nn = av_lnetl.n;
    for (int k = 0; k < np; k++) {
        au_add(av_pcmat, AU_ROWSTEP, sizeof(int) * (nn > 0 ? nn : 1));
        au_add(av_cmat, AU_ROWSTEP, sizeof(int) * (np > 0 ? np : 1));
    }
    for (int k = 0; k < np; k++) {
        plc_part *p = P(k);
        sortpins(p);
        double e = av_expandval, add;
        p->l += e;
        p->w += e;
        add = togrid(p->l, av_gridx);
        p->l += add;
        p->w += add + e;
        p->w += togrid(p->w, av_gridx);
        p->b += e;
        p->h += e;
        add = togrid(p->b, av_gridy);
        p->b += add;
        p->h += add + e;
        p->h += togrid(p->h, av_gridy);
        for (int i = p->firstpin; i >= 0; i = PIN(i)->next)
            if (PIN(i)->net >= 0)
                av_pcmat.l[k][PIN(i)->net]++;
        p->pclass = p->pincount < 4 ? 0 : 2;
    }
    // Net classes, and per net the parts on it for the connection matrix.
    int *cnt = static_cast<int *>(m_malloc(sizeof(int) * (nn > 0 ? nn : 1)));
    if (!cnt)
        ai_sizeerr();
    memset(cnt, 0, sizeof(int) * (nn > 0 ? nn : 1));
    for (int k = 0; k < np; k++)
        for (int n = 0; n < nn; n++)
            if (av_pcmat.l[k][n])
                cnt[n]++;
    for (int n = 0; n < nn; n++)
        av_lnetl.l[n]->nclass = cnt[n] > np / 2 ? 0 : cnt[n] == 2 ? 1 : 2;
    m_free(cnt);
    int *on = static_cast<int *>(m_malloc(sizeof(int) * (np > 0 ? np : 1)));
    if (!on)
        ai_sizeerr();
    for (int n = 0; n < nn; n++) {
        if (av_lnetl.l[n]->nclass == 0)
            continue;
        int m = 0;
        for (int k = 0; k < np; k++)
            if (av_pcmat.l[k][n])
                on[m++] = k;
        for (int a = 0; a < m; a++)
            for (int b = a + 1; b < m; b++) {
                av_cmat.l[on[a]][on[b]]++;
                av_cmat.l[on[b]][on[a]]++;
            }
    }
    m_free(on);
    for (int k = 0; k < np; k++) {
        plc_part *p = P(k);
        if (!(p->flags & PF_PLACED))
            continue;
        double c = cos(p->angle), s = sin(p->angle);
        double hx = fabs(c * p->w - s * p->h) / 2, hy = fabs(s * p->w + c * p->h) / 2;
        addexbox(p->cx - hx, p->cy - hy, p->cx + hx, p->cy + hy, k);
        plc_exbox *b = av_exboxl.l[p->exbox];
        if (chkrect(b->x1, b->y1, b->x2, b->y2, b->mask)) {
            b->conflict = 1;
            p->flags |= PF_CONFLICT;
        }
    }
    av_partsprep = 1;
}

bool sharesnet(int a, int b)
{
    for (int i = P(a)->firstpin; i >= 0; i = PIN(i)->next)
        if (PIN(i)->net >= 0 && av_pcmat.l[b][PIN(i)->net] > 0)
            return true;
    return false;
}

// Class-2 parts open clusters and collect the connected small parts.
void buildclusters(void)
{
    int np = av_lpartl.n;
    for (int k = 0; k < np; k++) {
        plc_part *p = P(k);
        if (p->pincount != 2 || p->pclass != 0)
            continue;
        bool global = true;
        for (int i = p->firstpin; i >= 0; i = PIN(i)->next)
            if (PIN(i)->net < 0 || av_lnetl.l[PIN(i)->net]->nclass != 0)
                global = false;
        if (global)
            p->pclass = 1;
    }
    mainof = static_cast<int *>(m_malloc(sizeof(int) * (np > 0 ? np : 1)));
    if (!mainof)
        ai_sizeerr();
    for (int k = 0; k < np; k++)
        mainof[k] = -1;
    auto open = [&](int m) {
        plc_cluster *c = au_add(av_clusterl, AU_CLUSTERSTEP);
        c->main = m;
        c->first = c->end = av_memberl.n;
        P(m)->flags |= PF_HANDLED;
        mainof[m] = av_clusterl.n - 1;
        return c;
    };
    for (int m = 0; m < np; m++) {
        if (P(m)->pclass != 2 || (P(m)->flags & PF_HANDLED))
            continue;
        plc_cluster *c = open(m);
        for (int k = 0; k < np; k++) {
            plc_part *p = P(k);
            if ((p->flags & PF_HANDLED) || p->pclass == 2)
                continue;
            bool join = p->pclass == 0 ? av_cmat.l[m][k] > 0 : !c->hastwopin && sharesnet(k, m);
            if (!join)
                continue;
            if (p->pclass == 1)
                c->hastwopin = 1;
            *au_add(av_memberl, AU_MEMBERSTEP) = k;
            c->end = av_memberl.n;
            p->flags |= PF_HANDLED;
        }
    }
    for (int k = 0; k < np; k++)
        if (!(P(k)->flags & PF_HANDLED))
            open(k);
    av_clustersmade = 1;
}

// Pin ranges of the part from its counting partners (all parts for -1).
void buildcmplist(int part, int partner, int onlyconn)
{
    av_rangel.n = 0;            // the elements stay allocated for reuse
    rangdist = 0;
    plc_part *p = P(part);
    bool created = false;
    int lo = partner < 0 ? 0 : partner, hi = partner < 0 ? av_lpartl.n : partner + 1;
    for (int k = lo; k < hi; k++) {
        plc_part *q = P(k);
        if (k == part || !(q->flags & PF_PLACED) || (onlyconn && av_cmat.l[part][k] <= 0))
            continue;
        if (!created) {
            for (int i = p->firstpin; i >= 0; i = PIN(i)->next) {
                plc_range *r;
                if (av_rangel.n < av_rangel.d.ptrcap)
                    r = av_rangel.l[av_rangel.n++];
                else
                    r = au_add(av_rangel, AU_RANGESTEP);
                r->valid = 0;
            }
            created = true;
        }
        // Both chains are ordered by net: walk them together.
        int j = q->firstpin, ri = 0;
        for (int i = p->firstpin; i >= 0; i = PIN(i)->next, ri++) {
            int net = PIN(i)->net;
            if (net < 0 || (onlyconn && av_lnetl.l[net]->nclass == 0))
                continue;
            while (j >= 0 && PIN(j)->net < net)
                j = PIN(j)->next;
            plc_range *r = av_rangel.l[ri];
            for (int t = j; t >= 0 && PIN(t)->net == net; t = PIN(t)->next) {
                double x, y;
                ak_pinpos(PIN(t), &x, &y);
                ak_boxadd(r, x, y);
            }
        }
    }
    for (int k = 0; k < av_rangel.n; k++)
        if (av_rangel.l[k]->valid)
            rangdist += (av_rangel.l[k]->x2 - av_rangel.l[k]->x1) +
                        (av_rangel.l[k]->y2 - av_rangel.l[k]->y1);
}

// Tests one candidate box; true when feasible, with its cost in cval and
// the part position in cpx, cpy. Rotations 2 and 3 share the footprint of
// 0 and 1, whose overlap and conflict test the caller has made.
bool chkbox(double ax, double ay, int type, int part, int r, int m, double slide)
{
    plc_part *p = P(part);
    double w = (r & 1) ? p->h : p->w, h = (r & 1) ? p->w : p->h;
    double lx, ly;
    switch (type) {
    case 0: lx = ax; ly = ay - h; break;
    case 1: lx = ax - w; ly = ay - h; break;
    case 2: lx = ax; ly = ay; break;
    case 3: lx = ax; ly = ay - h; break;
    case 4: lx = ax - w; ly = ay; break;
    case 5: lx = ax; ly = ay; break;
    case 6: lx = ax - w; ly = ay - h; break;
    case 7: lx = ax - w; ly = ay; break;
    case 8: lx = ax; ly = ay - h; break;
    case 9: lx = ax; ly = ay; break;
    case 10: lx = ax - w; ly = ay; break;
    case 11: lx = ax - w; ly = ay - h; break;
    default: lx = ax; ly = ay; break;
    }
    clx = lx;
    cly = ly;
    cux = lx + w;
    cuy = ly + h;
    int mask = ak_sidemask(p->mask, m);
    if (r < 2 && (boxhit(mask) || chkrect(clx, cly, cux, cuy, mask)))
        return false;
    if (!av_outn) {
        if (av_exused) {
            pdx = fmax(av_plux, cux) - fmin(av_pllx, clx);
            pdy = fmax(av_pluy, cuy) - fmin(av_plly, cly);
        } else {
            pdx = cux - clx;
            pdy = cuy - cly;
        }
    }
    double l = p->l, b = p->b;
    switch (r) {
    case 0: cpx = clx + l; cpy = m ? cuy - b : cly + b; break;
    case 1: cpx = m ? clx + b : cux - b; cpy = cly + l; break;
    case 2: cpx = cux - l; cpy = m ? cly + b : cuy - b; break;
    default: cpx = m ? cux - b : clx + b; cpy = cuy - l; break;
    }
    bool grown = !(fabs(odx - pdx) <= A_EPS && fabs(ody - pdy) <= A_EPS);
    if (plcmode == 1) {
        if (av_outn)
            cval = 0;
        else
            cval = grown ? pdx * pdy + (pdx - pdy) * (pdx - pdy) : -0.5;
        return true;
    }
    double sx = p->x, sy = p->y, sa = p->angle;
    int sm = p->mirror;
    unsigned char sf = p->flags;
    p->x = cpx;
    p->y = cpy;
    p->mirror = m;
    p->angle = r * M_PI / 2;
    p->flags |= PF_PLACED;
    double c = 0;
    if (type <= 7) {
        double g = slide - ((type == 2 || type == 3 || type == 6 || type == 7) ? h : w);
        c = g > A_EPS ? g : 0;
    }
    int nr = av_rangel.n;
    cval = av_segfit * nr * c + rangdist;
    int ri = 0;
    for (int i = p->firstpin; i >= 0 && ri < nr; i = PIN(i)->next, ri++) {
        const plc_range *rg = av_rangel.l[ri];
        if (!rg->valid)
            continue;
        double x, y;
        ak_pinpos(PIN(i), &x, &y);
        cval += (x < rg->x1 ? rg->x1 - x : x > rg->x2 ? x - rg->x2 : 0) +
                (y < rg->y1 ? rg->y1 - y : y > rg->y2 ? y - rg->y2 : 0);
    }
    if (!av_outn) {
        if (!grown)
            cval *= 0.9;
        else
            cval += (sqrt(pdx * pdy) + fabs(pdx - pdy)) * nr / 5;
    }
    if (p->pclass == 2 && (mask == 1 || mask == 2) &&
        ((mask == 2 && (r & 1)) || (mask == 1 && !(r & 1))))
        cval *= 1.5;
    p->x = sx;
    p->y = sy;
    p->angle = sa;
    p->mirror = sm;
    p->flags = sf;
    return true;
}

// Anchor point and slide length of the anchor types at an occupied box.
void anchorat(const plc_exbox *b, int type, double *ax, double *ay, double *slide)
{
    static const unsigned char corner[12] = {0, 1, 1, 2, 2, 3, 3, 0, 1, 2, 3, 0};
    switch (corner[type]) {
    case 0: *ax = b->x1; *ay = b->y1; break;
    case 1: *ax = b->x2; *ay = b->y1; break;
    case 2: *ax = b->x2; *ay = b->y2; break;
    default: *ax = b->x1; *ay = b->y2; break;
    }
    if (type >= 8)
        *slide = 0;
    else if (type == 2 || type == 3 || type == 6 || type == 7)
        *slide = b->y2 - b->y1;
    else
        *slide = b->x2 - b->x1;
}

// Places one part at its best candidate, or marks it as finding no place.
void plcpart(int part)
{
    procpartcnt++;
    ao_curstat(0, procpartemax, procpartcnt, 1, 1);
    plc_part *p = P(part);
    if (p->flags & PF_PLACED)
        return;
    if (av_exused) {
        odx = av_plux - av_pllx;
        ody = av_pluy - av_plly;
    } else {
        odx = ody = 0;
    }
    int nm = (av_mirrmode && (p->mask == 1 || p->mask == 2)) ? 2 : 1;
    int nrot = av_rotmode ? 4 : 2;
    bool found = false;
    double best = 0, bx = 0, by = 0, bpx = 0, bpy = 0;
    int bm = 0, brot = 0;
    int nbox = av_exboxl.n;     // boxes added later are not anchors of this part
    for (int cand = -1; cand < nbox; cand++) {
        const plc_exbox *b = nullptr;
        if (cand >= 0) {
            b = av_exboxl.l[cand];
            if (b->link != -2 || b->conflict)
                continue;
        }
        for (int type = cand < 0 ? 12 : 0; type < (cand < 0 ? 13 : 12); type++) {
            double ax = av_plix, ay = av_pliy, slide = 0;
            if (b)
                anchorat(b, type, &ax, &ay, &slide);
            for (int m = 0; m < nm; m++) {
                bool ok[2] = {false, false};
                for (int r = 0; r < nrot; r++) {
                    if (r >= 2 && !ok[0] && !ok[1])
                        break;
                    if (r >= 2 && !ok[r - 2])
                        continue;
                    bool f = chkbox(ax, ay, type, part, r, m, slide);
                    if (r < 2)
                        ok[r] = f;
                    if (f && (!found || cval < best)) {
                        found = true;
                        best = cval;
                        bx = clx;
                        by = cly;
                        bpx = cpx;
                        bpy = cpy;
                        bm = m;
                        brot = r;
                    }
                }
            }
        }
    }
    if (!found) {
        p->cx = p->cy = 0;
        if (!(p->flags & PF_NOPLACE)) {
            noplcn++;
            p->flags |= PF_NOPLACE;
        }
        return;
    }
    p->mirror = bm;
    p->angle = brot * M_PI / 2;
    p->x = bpx;
    p->y = bpy;
    double w = (brot & 1) ? p->h : p->w, h = (brot & 1) ? p->w : p->h;
    p->cx = bx + w / 2;
    p->cy = by + h / 2;
    if (p->flags & PF_NOPLACE) {
        p->flags &= ~PF_NOPLACE;
        noplcn--;
    }
    p->flags |= PF_PLACED;
    addexbox(bx, by, bx + w, by + h, part);
}

void unplace(int part)
{
    freeexbox(part);
    P(part)->flags &= ~PF_PLACED;
}

void plccluster(int ci)
{
    plc_cluster *c = av_clusterl.l[ci];
    buildcmplist(c->main, -1, 1);
    plcpart(c->main);
    c->placed = 1;
    for (int k = c->first; k < c->end; k++) {
        int mb = *av_memberl.l[k];
        if (P(mb)->flags & PF_PLACED)
            continue;
        buildcmplist(mb, c->main, 0);
        plcpart(mb);
    }
    // Retry: at every interval the large parts are placed again, now that
    // more of their partners are in place.
    clcnt++;
    if (clcnt < av_clusterl.n / av_retrycount)
        return;
    clcnt = 0;
    for (int k = 0; k < av_lpartl.n; k++) {
        plc_part *p = P(k);
        if (p->fixed || !(p->flags & (PF_PLACED | PF_NOPLACE)) || (p->flags & PF_CONFLICT) ||
            p->pclass != 2)
            continue;
        if (p->flags & PF_PLACED)
            unplace(k);
        const plc_cluster *mc = mainof[k] >= 0 ? av_clusterl.l[mainof[k]] : nullptr;
        if (mc)
            for (int t = mc->first; t < mc->end; t++) {
                int mb = *av_memberl.l[t];
                const plc_part *q = P(mb);
                if (!q->fixed && (q->flags & PF_PLACED) && !(q->flags & PF_CONFLICT))
                    unplace(mb);
            }
        buildcmplist(k, -1, 1);
        plcpart(k);
        if (mc)
            for (int t = mc->first; t < mc->end; t++) {
                int mb = *av_memberl.l[t];
                buildcmplist(mb, k, 0);
                plcpart(mb);
            }
    }
}

void plcclusters(void)
{
    procpartemax = (av_retrycount + 3) * av_lpartl.n / 2;
    bool first = true;
    for (;;) {
        int pick = -1;
        double bestscore = 0;
        for (int ci = 0; ci < av_clusterl.n; ci++) {
            const plc_cluster *c = av_clusterl.l[ci];
            if (c->placed)
                continue;
            const plc_part *mp = P(c->main);
            if (first) {
                if (mp->flags & PF_PLACED)
                    continue;
                if (pick < 0 || mp->pincount > bestscore) {
                    pick = ci;
                    bestscore = mp->pincount;
                }
                continue;
            }
            double sum = 0;
            for (int k = 0; k < av_lpartl.n; k++)
                if (P(k)->flags & PF_PLACED)
                    sum += av_cmat.l[c->main][k];
            double w = av_partorder;
            double score = sum > 0 ? sum * (1 - w + w / mp->pincount) : 0;
            if (pick < 0 || score > bestscore) {
                pick = ci;
                bestscore = score;
            }
        }
        if (pick < 0)
            return;
        first = false;
        plccluster(pick);
        if (ao_stop())
            return;
    }
}

void plcarea(void)
{
    procpartemax = av_lpartl.n;
    for (;;) {
        int pick = -1;
        double best = 0;
        for (int k = 0; k < av_lpartl.n; k++) {
            const plc_part *p = P(k);
            if (p->flags & (PF_PLACED | PF_HANDLED))
                continue;
            if (p->w + p->h > best) {
                best = p->w + p->h;
                pick = k;
            }
        }
        if (pick < 0)
            return;
        plcpart(pick);
        P(pick)->flags |= PF_HANDLED;
        if (ao_stop())
            return;
    }
}

} // namespace

void ak_freeplcwork(void)
{
    if (bxtab)
        for (int k = 0; k <= BX_NBUCKET; k++)
            m_free(bxtab[k].l);
    m_free(bxtab);
    bxtab = nullptr;
    au_rel(av_pcmat);
    au_rel(av_cmat);
    au_rel(av_rangel);
    au_rel(av_clusterl);
    au_rel(av_memberl);
    m_free(mainof);
    mainof = nullptr;
}

int ak_initplc(int mode, double x, double y)
{
    plcmode = mode == 2 ? 1 : 0;
    if (mode == 0) {
        double sx = 0, sy = 0;
        int n = 0;
        for (int k = 0; k < av_outn; k++)
            if (av_outl[k].kind == P_CORNER) {
                sx += av_outl[k].x;
                sy += av_outl[k].y;
                n++;
            }
        av_plix = n ? sx / n : 0;
        av_pliy = n ? sy / n : 0;
        av_plix += togrid(av_plix, av_gridx);
        av_pliy += togrid(av_pliy, av_gridy);
    } else {
        av_plix = x;
        av_pliy = y;
    }
    noplcn = clcnt = procpartcnt = procpartemax = 0;
    for (int k = 0; k < av_lpartl.n; k++)
        if (P(k)->flags & PF_NOPLACE)
            noplcn++;
    if (!av_partsprep)
        procpartdata();
    if (plcmode == 0) {
        if (!av_clustersmade)
            buildclusters();
        plcclusters();
    } else {
        plcarea();
    }
    return noplcn;
}

} // namespace routerprog
