// The plain join of airline groups; see airwalk.h.
#include "testsupport/airwalk.h"

#include <math.h>
#include <stdlib.h>

#include "base/memalloc.h"
#include "base/qsort.h"

namespace {

// Metric of the mode (1..4) for coordinate differences ax, ay: exact in
// doubles, or in integers for the bounds, where a difference below 0 counts
// as 0.
template <class T> T metric(int m, T ax, T ay)
{
    if (ax < 0)
        ax = 0;
    if (ay < 0)
        ay = 0;
    switch (m) {
    case 1:
        return 10 * ax + ay;
    case 2:
        return ax + 10 * ay;
    case 3:
        return ax + ay;
    default:
        return ax * ax + ay * ay;
    }
}

// Nearest partner of usable point i among the usable points of other
// groups: the shortest pair, the first in list order among equals.
struct mc_near {
    int nnj;                    // partner, an index into the usable points;
                                // -1 none or not searched
    double nnd;                 // its exact metric
};

// Lower bound of the metric from |dx| alone.
template <int M> double xbound(double ax)
{
    return M == 1 ? 10.0 * ax : M == 4 ? ax * ax : ax;
}

// The points are visited outwards from i in the order of x (`xorder`,
// `xrank`), each side until |dx| alone makes the metric longer than the best
// pair's, so the partner is the shortest pair with the lowest list index
// among equals, whatever the visiting order. A candidate whose integer
// bounds lie wholly above the best pair's is passed over without the exact
// metric, which decides every other case.
template <int M> void nearest(const mc_upt *u, const int *xorder, const int *xrank,
                                     int n, int i, mc_near *nn)
{
    const mc_upt *pi = &u[i];
    int bj = -1, bbounds = 0;
    long long bhi = 0;
    double bd = 0;
    for (int side = 0; side < 2; side++) {
        int step = side ? 1 : -1;
        for (int r = xrank[i] + step; r >= 0 && r < n; r += step) {
            int j = xorder[r];
            const mc_upt *pj = &u[j];
            double ax = fabs(pj->x - pi->x);
            if (bj >= 0 && xbound<M>(ax) > bd)
                break;
            if (pj->group == pi->group)
                continue;
            int cbounds = pi->intvalid && pj->intvalid;
            long long clo = 0, chi = 0;
            if (cbounds) {
                long long w = llabs(pj->ix - pi->ix), v = llabs(pj->iy - pi->iy);
                clo = metric<long long>(M, w - 1, v - 1);
                chi = metric<long long>(M, w + 1, v + 1);
                if (bj >= 0 && bbounds && clo > bhi)
                    continue;
            }
            double d = metric<double>(M, ax, fabs(pj->y - pi->y));
            if (bj < 0 || d < bd || (d == bd && j < bj)) {
                bj = j;
                bbounds = cbounds;
                bhi = chi;
                bd = d;
            }
        }
    }
    nn->nnj = bj;
    nn->nnd = bd;
}

void nearestm(int m, const mc_upt *u, const int *xorder, const int *xrank, int n, int i,
              mc_near *nn)
{
    switch (m) {
    case 1:
        nearest<1>(u, xorder, xrank, n, i, nn);
        break;
    case 2:
        nearest<2>(u, xorder, xrank, n, i, nn);
        break;
    case 3:
        nearest<3>(u, xorder, xrank, n, i, nn);
        break;
    default:
        nearest<4>(u, xorder, xrank, n, i, nn);
        break;
    }
}

const mc_upt *sortpts;          // the points that cmpx orders

int cmpx(const void *a, const void *b)
{
    double xa = sortpts[*static_cast<const int *>(a)].x;
    double xb = sortpts[*static_cast<const int *>(b)].x;
    return xa < xb ? -1 : xa > xb ? 1 : 0;
}

}   // namespace

int bg_airplainjoin(int m, mc_upt *u, int n, int ng, const int *glevel, mc_joincb cb,
                    void *ctx)
{
    if (n < 2 || ng < 2)
        return 0;
    int ret = 0;
    int *gcount = static_cast<int *>(m_malloc(sizeof(int) * ng));
    int *gfirst = static_cast<int *>(m_malloc(sizeof(int) * ng));
    int *glast = static_cast<int *>(m_malloc(sizeof(int) * ng));
    int *gnext = static_cast<int *>(m_malloc(sizeof(int) * n));
    mc_near *nn = static_cast<mc_near *>(m_malloc(sizeof(mc_near) * n));
    int *xorder = static_cast<int *>(m_malloc(sizeof(int) * n));
    int *xrank = static_cast<int *>(m_malloc(sizeof(int) * n));
    if (!gcount || !gfirst || !glast || !gnext || !nn || !xorder || !xrank)
        ret = -1;
    if (ret == 0) {
        for (int g = 0; g < ng; g++) {
            gcount[g] = 0;
            gfirst[g] = glast[g] = -1;
        }
        for (int a = 0; a < n; a++) {
            int g = u[a].group;
            gcount[g]++;
            gnext[a] = -1;
            if (glast[g] >= 0)
                gnext[glast[g]] = a;
            else
                gfirst[g] = a;
            glast[g] = a;
            nn[a].nnj = -1;
            xorder[a] = a;
        }
        sortpts = u;
        qs_qsort(xorder, n, sizeof(int), cmpx);
        for (int r = 0; r < n; r++)
            xrank[xorder[r]] = r;
        for (;;) {
            int h = -1;
            for (int g = 0; g < ng; g++)
                if (gcount[g] > 0 &&
                    (h < 0 || gcount[g] < gcount[h] ||
                     (gcount[g] == gcount[h] && glevel[g] < glevel[h])))
                    h = g;
            if (h < 0)
                break;
            int bi = -1;
            for (int a = gfirst[h]; a >= 0; a = gnext[a]) {
                if (nn[a].nnj < 0 || u[nn[a].nnj].group == h)
                    nearestm(m, u, xorder, xrank, n, a, &nn[a]);
                if (nn[a].nnj < 0)
                    continue;
                if (bi < 0 || nn[a].nnd < nn[bi].nnd || (nn[a].nnd == nn[bi].nnd && a < bi))
                    bi = a;
            }
            if (bi < 0)
                break;
            int gj = u[nn[bi].nnj].group;
            for (int a = gfirst[h]; a >= 0; a = gnext[a])
                u[a].group = gj;
            gnext[glast[gj]] = gfirst[h];
            glast[gj] = glast[h];
            gfirst[h] = glast[h] = -1;
            gcount[gj] += gcount[h];
            gcount[h] = 0;
            if (cb(ctx, bi, nn[bi].nnj) != 0) {
                ret = -1;
                break;
            }
        }
    }
    m_free(gcount);
    m_free(gfirst);
    m_free(glast);
    m_free(gnext);
    m_free(nn);
    m_free(xorder);
    m_free(xrank);
    return ret;
}
