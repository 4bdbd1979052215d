// Colour table of the layout programs: access by colour code, and the class
// 501 element that holds a table.
#include "layouteditor/vogcolor.h"

#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "layout/laycoltab.h"
#include "layout/laykern.h"
#include "layouteditor/vogstate.h"

// The table entry of a colour code, or null for a code outside the tables.
static int *colentry(int code)
{
    // The top layer code is replaced before the range checks, so -5 reads and writes the entry of
    // the layer on top and never coltbspc[4].
    if (code == VF_COLTOP)
        code = cp.toplayer;
    if (code >= 0 && code < VOG_NSIGCOL)
        return &coltbstd[code];
    if (code >= LAY_POWLAY0 && code < LAY_POWLAY0 + VOG_NPOWCOL)
        return &coltbpow[code - LAY_POWLAY0];
    if (code >= LAY_DOCLAY0) {
        // Sixteen codes are set aside per documentary layer, of which the first LAY_DOCSIDES are
        // used. Code 1042 is 18 past 1024: n = 1, side = 2, thus coltbdoc[1][2]; code 1043 has
        // side 3 and gives null.
        int n = (code - LAY_DOCLAY0) / 16, side = (code - LAY_DOCLAY0) % 16;
        return n < VOG_NDOCCOL && side < LAY_DOCSIDES ? &coltbdoc[n][side] : nullptr;
    }
    if (code <= -1 && code >= -VOG_NSPCCOL)
        return &coltbspc[-code - 1];
    return nullptr;
}

int laypurecolcode(int code)
{
    const int *e = colentry(code);
    return e ? *e : 0;
}

int laycolor(int code)
{
    int c = laypurecolcode(code);
    return c < 0 ? 0 : c;
}

int setcolor(int code, int col)
{
    int *e = colentry(code);
    if (!e)
        return -1;
    *e = lay_colvalue(col);
    return 0;
}

// The buffer behind name must have room for VOG_MAXNAME + 1 characters; longer text is cut.
void getlaycoltname(int code, char *name)
{
    const int size = VOG_MAXNAME + 1;
    if (code >= 0 && code < LAY_DOCLAY0) {
        snprintf(name, size, "layer_s%d", code + 1);
        return;
    }
    if (code == LAY_LAYALL) {
        snprintf(name, size, "layer_all");
        return;
    }
    if (code >= LAY_DOCLAY0) {
        // Here n counts from 1, as in the table names, and side picks a character of "12a": code
        // 1042 gives n = 2, side = 2 and the name layer_d2_a.
        int n = (code - LAY_DOCLAY0) / 16 + 1, side = (code - LAY_DOCLAY0) % 16;
        if (n <= VOG_NDOCCOL && side < LAY_DOCSIDES) {
            snprintf(name, size, "layer_d%d_%c", n, "12a"[side]);
            return;
        }
    }
    snprintf(name, size, "layer_def");
}

// ---- Class 501 ---------------------------------------------------------------------

int vf_loadcoltab(const char *name)
{
    const lay_coltabs tabs = {coltbstd, VOG_NSIGCOL, coltbspc, VOG_NSPCCOL,
                              coltbdoc, VOG_NDOCCOL, coltbpow, VOG_NPOWCOL};
    if (lay_loadcoltab(voglibpath, name, &tabs) != 0)
        return -1;
    // Both names change only after a successful load; making them equal keeps pardepsetup from
    // loading the same table again.
    snprintf(coltabname, sizeof coltabname, "%s", name);
    snprintf(reqcoltname, sizeof reqcoltname, "%s", name);
    return 0;
}

static int writecols(ddb_handle h, int code, const int *tab, int n)
{
    if (f_storeint(h, code) != 0 || f_storeint(h, n) != 0)
        return -1;
    for (int i = 0; i < n; i++)
        if (f_storeint(h, tab[i]) != 0)
            return -1;
    return 0;
}

static int writetable(ddb_handle h, const char *name)
{
    // Record 3 carries two counts, layers and sides, so it is written by hand here; writecols
    // writes only one. The first failed write ends the chain.
    if (f_storestart(h, VF_COLCLASS, name, 1) != 0 ||
        writecols(h, 1, coltbstd, VOG_NSIGCOL) != 0 ||
        writecols(h, 2, coltbspc, VOG_NSPCCOL) != 0 || f_storeint(h, 3) != 0 ||
        f_storeint(h, VOG_NDOCCOL) != 0 || f_storeint(h, LAY_DOCSIDES) != 0)
        return -1;
    for (int i = 0; i < VOG_NDOCCOL; i++)
        for (int s = 0; s < LAY_DOCSIDES; s++)
            if (f_storeint(h, coltbdoc[i][s]) != 0)
                return -1;
    if (writecols(h, 4, coltbpow, VOG_NPOWCOL) != 0 || f_storeint(h, 0) != 0)
        return -1;
    return f_end(h);
}

int savecoltab(const char *name)
{
    ddb_handle h = f_open(voglibpath, 1);
    if (h < 0)
        return -1;
    if (writetable(h, name) != 0) {
        // Closing may overwrite d_errstat, so the code of the failed write is saved across it for
        // the caller.
        int e = d_errstat;
        f_close(h);
        d_errstat = e;
        return -1;
    }
    return f_close(h);
}

void pardepsetup()
{
    if (reqcoltname[0] && strcmp(reqcoltname, coltabname) != 0) {
        // The name is copied first because vf_loadcoltab writes reqcoltname; passing that buffer
        // itself would make snprintf copy it onto itself, which is undefined.
        char name[VOG_MAXNAME + 1];
        snprintf(name, sizeof name, "%s", reqcoltname);
        vf_loadcoltab(name);
    }
}
