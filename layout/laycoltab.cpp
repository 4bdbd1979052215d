// Reader of the layout colour table element (class 501) into the caller's
// colour tables.
#include "layout/laycoltab.h"

#include "base/fileacc.h"

int lay_colvalue(int col)
{
    return col >= -16 && col <= 15 ? col : 0;
}

namespace {

// Reads n colours into tab (those past cap are read and dropped): 0 or -1.
int readcols(ddb_handle h, int *tab, long long n, int cap)
{
    for (long long i = 0; i < n; i++) {
        int v;
        if (f_loadint(h, &v) != 0)
            return -1;
        if (tab && i < cap)
            tab[i] = lay_colvalue(v);
    }
    return 0;
}

// n documentary layers of m sides each, row by row: 0 or -1.
int readdoc(ddb_handle h, const lay_coltabs *t, long long n, long long m)
{
    for (long long i = 0; i < n; i++) {
        int row[LAY_DOCSIDES];
        for (long long s = 0; s < m; s++) {
            int v;
            if (f_loadint(h, &v) != 0)
                return -1;
            if (s < LAY_DOCSIDES)
                row[s] = lay_colvalue(v);
        }
        if (t->doc && i < t->ndoc)
            for (int s = 0; s < m && s < LAY_DOCSIDES; s++)
                t->doc[i][s] = row[s];
    }
    return 0;
}

// The older special table without the inner layers: -6 .. -10 are -7 ..
// -11 now, and the inner layers show as all layers.
void widenspecial(const lay_coltabs *t)
{
    if (!t->spc)
        return;
    int top = t->nspc < 11 ? t->nspc : 11;
    for (int i = top - 1; i >= 6; i--)
        t->spc[i] = t->spc[i - 1];
    if (top > 5)
        t->spc[5] = t->spc[0];
}

// The records of an element positioned at its first value, until code 0.
int readtable(ddb_handle h, const lay_coltabs *t)
{
    for (;;) {
        int code, n, m = 1;
        if (f_loadint(h, &code) != 0)
            return -1;
        if (code == 0)
            return 0;
        if (code < 0 || code > 4) {
            d_errstat = DDB_EDAMAGED;
            return -1;
        }
        if (f_loadint(h, &n) != 0 || (code == 3 && f_loadint(h, &m) != 0))
            return -1;
        if (n < 0 || m < 0) {
            d_errstat = DDB_EDAMAGED;
            return -1;
        }
        int r = 0;
        switch (code) {
        case 1:
            r = readcols(h, t->sig, n, t->nsig);
            break;
        case 2:
            r = readcols(h, t->spc, n, t->nspc);
            if (r == 0 && n == 10)
                widenspecial(t);
            break;
        case 3:
            r = readdoc(h, t, n, m);
            break;
        case 4:
            r = readcols(h, t->pow, n, t->npow);
            break;
        }
        if (r != 0)
            return -1;
    }
}

} // namespace

int lay_loadcoltab(const char *path, const char *name, const lay_coltabs *t)
{
    ddb_handle h = f_open(path, 0);
    if (h < 0)
        return -1;
    if (f_search(h, LAY_COLCLASS, name) != 0 || readtable(h, t) != 0 || f_end(h) != 0) {
        int e = d_errstat;
        f_close(h);
        d_errstat = e;
        return -1;
    }
    return f_close(h);
}
