// Router options: defaults, layer tables, the class 301 element and the
// transfer into the kernel.
#include "routerprog/rparam/rparam.h"

#include <math.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "router/rkern.h"

// Holds the router options in module variables, stores them as a tagged database element and hands
// them to the routing kernel. Loading fills a snapshot that replaces the variables only after the
// whole element has been read and the kernel has taken its layer directions. latab gives each
// layer its routing position and direction, lbacktab leads from position back to layer, and the
// two must stay inverse to each other. Lengths are in database units, 960 to the inch. When a
// kernel setting is refused, rp_clearkernerr ends the kernel but keeps its status readable.
int bsiglayers, bmaxlayers, bresol;
double bstdwidth, bmindist, bgriddist;
int bviagrid, btrviamax, btrongrid, btrpinct, bsubgrid, bgridless;
rp_layrow latab[RP_NLAYERS];
int lbacktab[RP_MAXPOS];
int rp_notrouted = -12;
char *rp_swapname;
void (*rp_onterm)();

// Indexed by bresol. A row's grid overrides bgriddist, while a bresol of -1 means the grid is
// given freely.
const rp_resrow rp_restab[RP_NRESOL] = {
    {48, 14, 11},   {24, 12, 11},  {19.2, 9.6, 8.6}, {16, 8, 7},   {12, 6, 5},
    {9.6, 4.8, 3.8}, {24, 12, 11}, {16, 8, 7},       {12, 6, 5},   {9.6, 4.8, 3.8},
};

namespace {

// Lengths stored in the element: positive and below 100 inch.
const double maxlength = 100.0 * 960.0;

// Everything the element sets, so that a refused element changes nothing.
struct optsnap {
    // bmaxlayers is left out because the element does not store it; it only limits how many layers
    // are read.
    int siglayers, resol;
    double stdwidth, mindist, griddist;
    int viagrid, trviamax, trongrid, trpinct, subgrid, gridless;
    rp_layrow la[RP_NLAYERS];
    int back[RP_MAXPOS];
};

// Starting from the current values means that a tag missing from the element leaves its option as
// it was.
void takesnap(optsnap *s)
{
    s->siglayers = bsiglayers;
    s->resol = bresol;
    s->stdwidth = bstdwidth;
    s->mindist = bmindist;
    s->griddist = bgriddist;
    s->viagrid = bviagrid;
    s->trviamax = btrviamax;
    s->trongrid = btrongrid;
    s->trpinct = btrpinct;
    s->subgrid = bsubgrid;
    s->gridless = bgridless;
    memcpy(s->la, latab, sizeof latab);
    memcpy(s->back, lbacktab, sizeof lbacktab);
}

void putsnap(const optsnap *s)
{
    bsiglayers = s->siglayers;
    bresol = s->resol;
    bstdwidth = s->stdwidth;
    bmindist = s->mindist;
    bgriddist = s->griddist;
    bviagrid = s->viagrid;
    btrviamax = s->trviamax;
    btrongrid = s->trongrid;
    btrpinct = s->trpinct;
    bsubgrid = s->subgrid;
    bgridless = s->gridless;
    memcpy(latab, s->la, sizeof latab);
    memcpy(lbacktab, s->back, sizeof lbacktab);
}

void cleartabs()
{
    for (rp_layrow &r : latab)
        r = {-1, -1};
    for (int &b : lbacktab)
        b = -1;
}

// Both ends are excluded: 0 and 96000 are refused, as are NaN and infinity.
int goodlength(double v)
{
    return isfinite(v) && v > 0.0 && v < maxlength;
}

// The kernel's bounds of a parameter; the kernel's error state stays clear.
int inparbounds(int idx, int v)
{
    // The arguments -2 and -3 query the lower and upper bound. An answer of -1 counts as no bound
    // to check, so the value passes.
    int lo = r_setpar(idx, -2), hi = r_setpar(idx, -3);
    if (lo == -1 || hi == -1)
        return 1;
    return v >= lo && v <= hi;
}

int formaterr()
{
    d_errstat = DDB_ETYPE;
    return -1;
}

// A stored layer pair list (tag 3) read into s: its pairs applied in stored
// order up to bmaxlayers positions.
int readlayers(ddb_handle h, optsnap *s)
{
    // The tables are emptied first, so a stored list replaces the current layers instead of adding
    // to them.
    for (rp_layrow &r : s->la)
        r = {-1, -1};
    for (int &b : s->back)
        b = -1;
    int n = 0;
    for (;;) {
        int lay, dir;
        if (f_loadint(h, &lay) != 0)
            return -1;
        if (lay < 0)
            break;
        if (f_loadint(h, &dir) != 0)
            return -1;
        // A position already set means the layer is listed twice. This test must come before the
        // row is used, as lay indexes the table.
        if (lay >= RP_NLAYERS || dir < 0 || dir > 3 || s->la[lay].pos >= 0)
            return formaterr();
        // Surplus pairs are still read to the closing -1, or the next tag would be taken from the
        // middle of the list.
        if (n >= bmaxlayers || n >= RP_MAXPOS)
            continue;
        // The pairs (0, 1) and (3, 2) give layer 0 position 0 and layer 3 position 1, with back
        // holding 0 and 3 and siglayers 2.
        s->la[lay] = {n, dir};
        s->back[n] = lay;
        n++;
    }
    s->siglayers = n;
    return 0;
}

// The values of the element up to its end into s; the handle is loading.
int readtags(ddb_handle h, optsnap *s, int *hadlayers)
{
    for (;;) {
        int tag;
        if (f_loadint(h, &tag) != 0) {
            // Running out of data at a tag is a normal end, just like tag 0; running out inside a
            // value is an error.
            if (d_errstat == DDB_EEND)
                return 0;
            return -1;
        }
        switch (tag) {
        case 0:
            return 0;
        case 1: {
            double md, sw, gd = 0;
            if (f_loadint(h, &s->resol) != 0 || f_loaddbl(h, &md) != 0 || f_loaddbl(h, &sw) != 0)
                return -1;
            if (s->resol < -1 || s->resol >= RP_NRESOL || !goodlength(md) || !goodlength(sw))
                return formaterr();
            // The grid is stored only for resolution -1. savearpar writes by the same rule, and
            // the two must agree or the following tags are misread.
            if (s->resol < 0) {
                if (f_loaddbl(h, &gd) != 0)
                    return -1;
                if (!goodlength(gd))
                    return formaterr();
            } else {
                gd = rp_restab[s->resol].grid;
            }
            s->mindist = md;
            s->stdwidth = sw;
            s->griddist = gd;
            break;
        }
        case 2:
            if (f_loadint(h, &s->viagrid) != 0)
                return -1;
            if (s->viagrid < 0 || s->viagrid > 2)
                return formaterr();
            break;
        case 3:
            if (readlayers(h, s) != 0)
                return -1;
            *hadlayers = 1;
            break;
        case 4:
            if (f_loadint(h, &s->trviamax) != 0 || f_loadint(h, &s->trongrid) != 0 ||
                f_loadint(h, &s->trpinct) != 0)
                return -1;
            // The limits of trviamax come from the kernel, the other two values are plain
            // switches.
            if (!inparbounds(2, s->trviamax) || s->trongrid < 0 || s->trongrid > 1 ||
                s->trpinct < 0 || s->trpinct > 1)
                return formaterr();
            break;
        case 5:
            if (f_loadint(h, &s->subgrid) != 0)
                return -1;
            if (s->subgrid < 1 || s->subgrid > 2)
                return formaterr();
            break;
        case 6:
            if (f_loadint(h, &s->gridless) != 0)
                return -1;
            if (s->gridless < 0 || s->gridless > 1)
                return formaterr();
            break;
        default:
            return formaterr();
        }
    }
}

int closefail(ddb_handle h)
{
    // The status is saved around f_close so that the caller sees the first failure, not the result
    // of closing.
    int e = d_errstat;
    f_close(h);
    d_errstat = e;
    return -1;
}

} // namespace

// Resolution 1 goes with the values 24, 12 and 11 of that row in rp_restab. The layer tables stay
// empty until initlaytab, rebuildlaytab or a loaded layer list fills them.
void initroutpar()
{
    bsiglayers = 2;
    bmaxlayers = RP_MAXPOS;
    bresol = 1;
    bstdwidth = 12.0;
    bmindist = 11.0;
    bgriddist = 24.0;
    bviagrid = 0;
    btrviamax = 20;
    btrongrid = 0;
    btrpinct = 0;
    bsubgrid = 1;
    bgridless = 0;
    cleartabs();
}

// ---- Layer tables --------------------------------------------------------------------

int initlaytab(int n)
{
    cleartabs();
    if (n > RP_MAXPOS)
        n = RP_MAXPOS;
    bsiglayers = n;
    for (int l = 0; l < n; l++) {
        // Directions alternate by position: three layers get 1, 2, 1. Layer and position are the
        // same number here.
        latab[l] = {l, l % 2 == 0 ? 1 : 2};
        lbacktab[l] = l;
        if (r_setlayat(l, latab[l].dir) != 0) {
            rp_clearkernerr();
            return -1;
        }
    }
    return 0;
}

// Negative codes pass through unchanged since they are not table indexes; a layer without a
// position yields rp_notrouted.
int trutlay(int layer)
{
    if (layer < 0)
        return layer;
    if (layer >= RP_NLAYERS || latab[layer].pos < 0)
        return rp_notrouted;
    return latab[layer].pos;
}

// The inverse of trutlay; a position without a layer yields -1.
int tsiglay(int pos)
{
    if (pos < 0)
        return pos;
    if (pos >= RP_MAXPOS)
        return -1;
    return lbacktab[pos];
}

double lookupgriddist()
{
    if (bresol >= 0 && bresol < RP_NRESOL)
        return rp_restab[bresol].grid;
    return bgriddist;
}

// Numbers the positions anew from the directions in latab: directions on layers 0, 2 and 5 give
// positions 0, 1 and 2. Returns 0 when the table was kept, 1 when it had too many layers and 2
// when it had fewer than two, both replaced by the two-layer default, or -1 when the kernel
// refused.
int rebuildlaytab()
{
    for (int &b : lbacktab)
        b = -1;
    int n = 0;
    for (int l = 0; l < RP_NLAYERS; l++) {
        if (latab[l].dir < 0) {
            latab[l].pos = -1;
            continue;
        }
        if (n >= bmaxlayers || n >= RP_MAXPOS) {
            if (initlaytab(2) != 0)
                return -1;
            return 1;
        }
        latab[l].pos = n;
        lbacktab[n] = l;
        if (r_setlayat(n, latab[l].dir) != 0) {
            rp_clearkernerr();
            return -1;
        }
        n++;
    }
    bsiglayers = n;
    if (n < 2) {
        if (initlaytab(2) != 0)
            return -1;
        return 2;
    }
    return 0;
}

// ---- The element -----------------------------------------------------------------------

int loadarpar(const char *file, const char *name)
{
    ddb_handle h = f_open(file, 0);
    if (h < 0)
        return -1;
    if (f_search(h, DDB_CL_ROUTPARAM, name) != 0) {
        // A missing element is no error: the options stay as they are and the result is 0.
        if (d_errstat == DDB_ENOTFOUND) {
            f_close(h);
            return 0;
        }
        // A search can fail with the element already opened for loading, which has to be ended
        // before the file is closed.
        if (f_isloading(h))
            f_end(h);
        return closefail(h);
    }
    optsnap s;
    takesnap(&s);
    int hadlayers = 0;
    if (readtags(h, &s, &hadlayers) != 0) {
        f_end(h);
        return closefail(h);
    }
    if (f_end(h) != 0)
        return closefail(h);
    if (f_close(h) != 0)
        return -1;
    // Without a layer list the kernel's directions need no update. With one, the kernel is asked
    // before putsnap, so a refusal leaves the module variables alone.
    if (hadlayers) {
        for (int p = 0; p < s.siglayers; p++) {
            if (r_setlayat(p, s.la[s.back[p]].dir) != 0) {
                rp_clearkernerr();
                return formaterr();
            }
        }
    }
    putsnap(&s);
    return 0;
}

int savearpar(const char *file, const char *name)
{
    ddb_handle h = f_open(file, 1);
    if (h < 0)
        return -1;
    int r = f_storestart(h, DDB_CL_ROUTPARAM, name, 1);
    // Each step runs only while r is 0, so the first failure skips all later writes and reaches
    // closefail.
    r = r || f_storeint(h, 1) || f_storeint(h, bresol) || f_storedbl(h, bmindist) ||
        f_storedbl(h, bstdwidth);
    if (!r && bresol < 0)
        r = f_storedbl(h, bgriddist);
    r = r || f_storeint(h, 2) || f_storeint(h, bviagrid) || f_storeint(h, 3);
    // Pairs go out by rising layer number and readlayers gives positions in stored order, which
    // matches the numbering of rebuildlaytab.
    for (int l = 0; l < RP_NLAYERS && !r; l++)
        if (latab[l].dir >= 0)
            r = f_storeint(h, l) || f_storeint(h, latab[l].dir);
    // Ends the pair list; layer numbers are not negative, so -1 cannot be mistaken for one.
    r = r || f_storeint(h, -1);
    r = r || f_storeint(h, 4) || f_storeint(h, btrviamax) || f_storeint(h, btrongrid) ||
        f_storeint(h, btrpinct);
    r = r || f_storeint(h, 5) || f_storeint(h, bsubgrid);
    r = r || f_storeint(h, 6) || f_storeint(h, bgridless);
    r = r || f_storeint(h, 0) || f_end(h);
    if (r)
        return closefail(h);
    return f_close(h) != 0 ? -1 : 0;
}

// ---- Kernel ------------------------------------------------------------------------------

int setintarpar()
{
    // Pairs of kernel parameter number and value; btrongrid sets two parameters, 23 and 24.
    const int pars[][2] = {{12, bviagrid}, {2, btrviamax}, {23, btrongrid}, {24, btrongrid},
                           {30, btrpinct}, {31, bsubgrid}, {36, bgridless}};
    for (const auto &p : pars) {
        if (r_setpar(p[0], p[1]) != 0) {
            rp_clearkernerr();
            return -1;
        }
    }
    // The kernel takes inches: a grid of 24 units becomes 0.025.
    if (r_setdist(4, bgriddist / 960.0) != 0) {
        rp_clearkernerr();
        return -1;
    }
    return 0;
}

// Returns -1 for a kernel refusal and -2 for trouble with the swap file name, so the caller can
// tell which status to report.
int preprouter()
{
    if (r_setpar(21, 1) != 0 || r_setpar(29, 0) != 0) {
        rp_clearkernerr();
        return -1;
    }
    // A name left from an earlier run is released first, since the next call overwrites the
    // pointer.
    if (rp_swapname && rp_freeswap() != 0)
        return -2;
    if (f_tempfname(&rp_swapname) != 0) {
        rp_swapname = nullptr;
        return -2;
    }
    if (r_setname(1, rp_swapname) != 0) {
        rp_clearkernerr();
        return -1;
    }
    return 0;
}

int rp_freeswap()
{
    if (!rp_swapname)
        return 0;
    char *n = rp_swapname;
    // Cleared before the release, so a repeated call finds nothing to free.
    rp_swapname = nullptr;
    // The kernel may have written its swap file under the name: it goes.
    int e = d_errstat;
    f_unlink(n);
    d_errstat = e;
    return f_freefname(n);
}

void rp_clearkernerr()
{
    // The status of the failure stays readable for the caller's report.
    int st = r_errstat, ie = r_interr;
    r_term();
    r_errstat = st;
    r_interr = ie;
    // The hook runs last, when the kernel has ended and the saved status is back in place.
    if (rp_onterm)
        rp_onterm();
}
