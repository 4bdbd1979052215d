// Plain airline joins; see airwalk.h.
#include "testsupport/airwalk.h"

#include <math.h>

#include "base/memalloc.h"

// Mode 4 falls to the default, as would a number outside 1..4, and gives the squared distance
// without a root. For offsets 3 and 4 the modes 1 to 4 give 34, 43, 7 and 25.
double bg_airmetric(int m, const mc_upt *a, const mc_upt *b)
{
    double dx = fabs(a->x - b->x), dy = fabs(a->y - b->y);
    switch (m) {
    case 1:
        return 10 * dx + dy;
    case 2:
        return dx + 10 * dy;
    case 3:
        return dx + dy;
    default:
        return dx * dx + dy * dy;
    }
}

double bg_airprimweight(int m, const mc_upt *u, int n, const int *grp, int ng)
{
    if (n <= 0 || ng <= 1)
        return 0;
    // best[k]: the shortest pair from point k to the tree, -1 once k is in it.
    double *best = static_cast<double *>(m_malloc(sizeof(double) * static_cast<size_t>(n)));
    unsigned char *ingrp = static_cast<unsigned char *>(m_malloc(static_cast<size_t>(ng)));
    if (!best || !ingrp) {
        m_free(best);
        m_free(ingrp);
        return -1;
    }
    for (int g = 0; g < ng; g++)
        ingrp[g] = 0;
    for (int k = 0; k < n; k++)
        best[k] = INFINITY;
    double weight = 0;
    int next = 0;               // a point of the group that joins the tree
    for (int joined = 0; joined < ng; joined++) {
        int g = grp[next];
        ingrp[g] = 1;
        for (int k = 0; k < n; k++) {
            if (grp[k] != g)
                continue;
            // Every member of the joining group leaves the candidates at no cost. A later member
            // may still be updated by an earlier one here, but its own turn sets it to -1.
            best[k] = -1;
            for (int q = 0; q < n; q++)
                if (best[q] >= 0) {
                    double d = bg_airmetric(m, &u[k], &u[q]);
                    if (d < best[q])
                        best[q] = d;
                }
        }
        next = -1;
        for (int q = 0; q < n; q++)
            if (best[q] >= 0 && !ingrp[grp[q]] && (next < 0 || best[q] < best[next]))
                next = q;
        // No point outside the tree is left: either the last group has just joined, or the
        // remaining group numbers have no points.
        if (next < 0)
            break;
        weight += best[next];
    }
    m_free(best);
    m_free(ingrp);
    return weight;
}

int bg_airnextjoin(int m, const mc_upt *u, int n, const int *grp, int ng, const int *glevel,
                   int *i, int *j)
{
    int *size = static_cast<int *>(m_malloc(sizeof(int) * static_cast<size_t>(ng)));
    if (!size)
        return -1;
    for (int g = 0; g < ng; g++)
        size[g] = 0;
    for (int k = 0; k < n; k++)
        size[grp[k]]++;
    int h = -1, groups = 0;
    for (int g = 0; g < ng; g++) {
        if (size[g] == 0)
            continue;
        groups++;
        // Sizes 3, 2, 2 with levels 0, 5, 4 choose the third group: equal sizes are settled by the
        // lower level.
        if (h < 0 || size[g] < size[h] || (size[g] == size[h] && glevel[g] < glevel[h]))
            h = g;
    }
    m_free(size);
    if (groups < 2)
        return -1;
    *i = *j = -1;
    double bd = 0;
    for (int a = 0; a < n; a++) {
        if (grp[a] != h)
            continue;
        for (int b = 0; b < n; b++) {
            if (grp[b] == h)
                continue;
            double d = bg_airmetric(m, &u[a], &u[b]);
            // The strict comparison keeps the first pair found among equal ones, so the order of
            // both loops is part of the result.
            if (*i < 0 || d < bd) {
                *i = a;
                *j = b;
                bd = d;
            }
        }
    }
    return 0;
}
