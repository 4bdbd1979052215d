// Dragging a part with dynamic airlines.
#include "layouteditor/vogplcin.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/layair.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogstate.h"

// Lets a part follow the cursor while each netted pin draws a line to the nearest pin of its net
// among the placed parts. Starting a drag fills plcconpl by scanning the part, then gathers the
// possible targets of those nets into a cache. Pointer events redraw part and lines and pass to
// updplcconplist, which searches a few pins per event through plcnearcon. That takes the cache, or
// walks the figure list when there is none. The list must be filled before the cache, since its
// nets decide what is gathered, and both are dropped when the drag ends.
vf_plccon *plcconpl;
int plcconpn, maxplcconp;
int plcconrr;

namespace {

// Set by getcpmac when the list cannot grow; getconplist clears it before its scan and tests it
// afterwards beside the scan's own result.
int conplfailed;

// Descends into everything but padstacks; a padstack whose pin carries a
// net adds a record at its transformed origin.
int getcpmac(lay_macro_header *mac, int, int, const char *, void *netrec, int *)
{
    if (mac->ddbclass != DDB_CL_PADSTACK)
        return 2;
    const lay_con_pin *pin = static_cast<const lay_con_pin *>(netrec);
    // A pin without a net gets no record, so plcconpn can be smaller than the part's pin count.
    if (!pin || pin->netnum < 0)
        return 0;
    if (plcconpn == maxplcconp) {
        void *p = m_realloc(plcconpl, (maxplcconp + VF_PLCCONSTEP) * sizeof(vf_plccon));
        if (!p) {
            conplfailed = 1;
            return -1;
        }
        // Pointer and capacity change only after the allocation succeeded, so freeconplist still
        // finds a valid list after a failure.
        plcconpl = static_cast<vf_plccon *>(p);
        maxplcconp += VF_PLCCONSTEP;
    }
    double x, y, angle;
    int mirror, layoff;
    // getconplist scans at no displacement, so these coordinates are offsets; users of the record
    // add the part's current position.
    l_maccoords(&x, &y, &angle, &mirror, &layoff);
    vf_plccon &c = plcconpl[plcconpn++];
    c = vf_plccon{};
    c.ox = x;
    c.oy = y;
    c.state = -1;
    c.ident = -1;
    c.net = pin->netnum;
    return 0;
}

// State of one nearest-pin search.
struct nearsearch {
    double x, y;
    int net;
    int count;
    // Squared distances: best means something from the first candidate on, second only from the
    // second one on. Roots are taken once, when the gap is worked out.
    double best, second;
    double nx, ny;
    int ident;
};

// Shared by getnearcon, which fills it before the walk, and the callbacks partonsearch and
// getncmac, so only one search can run at a time.
nearsearch ns;

int partonnet(const lay_con_part *part, int net)
{
    for (int i = 0; i < part->pinn; i++)
        if (part->pins[i]->netnum == net)
            return 1;
    return 0;
}

// Walks the placed parts (the run of named references in the figure list)
// and scans those that `wanted` takes with mac; parts without a netlist
// entry are scanned too (their macro callback sees no part record). 0, or
// -1 when a scan failed.
int walkparts(int (*wanted)(const lay_con_part *), lay_maccb mac)
{
    int inrun = 0, hint = -1;
    for (lay_figure_node *f = figlist; f; f = f->next) {
        int nref = f->poolidx >= 0 && pooll[f->poolidx]->data &&
                   pooll[f->poolidx]->type == LAY_PT_NREF;
        // The named references are taken as one unbroken run: figures before it are skipped, and
        // the first other figure after it ends the walk.
        if (!nref) {
            if (inrun)
                break;
            continue;
        }
        inrun = 1;
        const lay_named_ref *ref = static_cast<const lay_named_ref *>(pooll[f->poolidx]->data);
        int p = l_findnextpart(ref->name, hint);
        if (p >= 0) {
            // The last part found is the hint for the next lookup; a name that is not found leaves
            // the hint as it was.
            hint = p;
            if (!wanted(cpartl[p]))
                continue;
        }
        if (l_scanflist(f, 0, 0, 0, 0, 1, mac, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr) != 0)
            return -1;
    }
    return 0;
}

int partonsearch(const lay_con_part *part)
{
    return partonnet(part, ns.net);
}

// A part is entered only when a pin of it belongs to the net; every
// padstack of the net is a candidate.
int getncmac(lay_macro_header *mac, int, int, const char *, void *netrec, int *)
{
    if (mac->ddbclass == DDB_CL_PART)
        return netrec && partonnet(static_cast<const lay_con_part *>(netrec), ns.net) ? 2 : 0;
    if (mac->ddbclass != DDB_CL_PADSTACK)
        return 2;
    const lay_con_pin *pin = static_cast<const lay_con_pin *>(netrec);
    if (pin && pin->netnum == ns.net) {
        double x, y, angle;
        int mirror, layoff;
        l_maccoords(&x, &y, &angle, &mirror, &layoff);
        double d = (x - ns.x) * (x - ns.x) + (y - ns.y) * (y - ns.y);
        // The count tests are needed because best and second start at 0, which no distance could
        // undercut. Squared distances 25, 9, 16 give best 25, then best 9 with second 25, then
        // second 16. On a tie the earlier pin stays the nearest.
        if (ns.count == 0 || d < ns.best) {
            ns.second = ns.best;
            ns.best = d;
            ns.nx = x;
            ns.ny = y;
            // The number is the count before this pin is added, so the first candidate of the walk
            // is 0.
            ns.ident = ns.count;
        } else if (ns.count == 1 || d < ns.second) {
            ns.second = d;
        }
        ns.count++;
    }
    return 0;
}


// Candidates of the nets of the dragged part's pins, gathered by one walk of
// the placed parts when a drag starts, so that an update need not walk the
// figure list: per net (cnets, sorted) its pins in the order of the walk
// (cxy from cstart), which is the order of the running numbers of
// getnearcon. Absent (ncnets -1) when memory ran short: then every search
// walks.
int *cnets, *cstart, *ccount;
int ncnets = -1;
double *cxy;
int ncxy, maxcxy;
int *cnetof;            // net index of each gathered point

// Binary search, so cnets must be sorted and free of duplicates. With no cache ncnets is -1, the
// loop does not run and the result is -1.
int cnetidx(int net)
{
    int lo = 0, hi = ncnets - 1;
    while (lo <= hi) {
        int m = (lo + hi) / 2;
        if (cnets[m] == net)
            return m;
        if (cnets[m] < net)
            lo = m + 1;
        else
            hi = m - 1;
    }
    return -1;
}

// Lets through parts that have a pin on at least one gathered net. That is more parts than a
// search for a single net visits, but the extra ones add nothing to that net, so its order and
// running numbers stay the same.
int partoncache(const lay_con_part *part)
{
    for (int i = 0; i < part->pinn; i++)
        if (cnetidx(part->pins[i]->netnum) >= 0)
            return 1;
    return 0;
}

int cachefailed;

int cachemac(lay_macro_header *mac, int, int, const char *, void *netrec, int *)
{
    if (mac->ddbclass == DDB_CL_PART)
        return netrec && partoncache(static_cast<const lay_con_part *>(netrec)) ? 2 : 0;
    if (mac->ddbclass != DDB_CL_PADSTACK)
        return 2;
    const lay_con_pin *pin = static_cast<const lay_con_pin *>(netrec);
    int k = pin ? cnetidx(pin->netnum) : -1;
    if (k < 0)
        return 0;
    // Room doubles from 256 points. cxy is stored as soon as it has grown because the old block
    // may be gone, while maxcxy waits until cnetof has grown too, so it never promises more than
    // both arrays hold.
    if (ncxy == maxcxy) {
        int cap = maxcxy ? 2 * maxcxy : 256;
        void *a = m_realloc(cxy, 2 * cap * sizeof(double));
        if (a)
            cxy = static_cast<double *>(a);
        void *b = a ? m_realloc(cnetof, cap * sizeof(int)) : nullptr;
        if (!b) {
            cachefailed = 1;
            return -1;
        }
        cnetof = static_cast<int *>(b);
        maxcxy = cap;
    }
    double x, y, angle;
    int mirror, layoff;
    l_maccoords(&x, &y, &angle, &mirror, &layoff);
    cxy[2 * ncxy] = x;
    cxy[2 * ncxy + 1] = y;
    cnetof[ncxy++] = k;
    return 0;
}

// Also puts ncnets back to -1, which sends plcnearcon to the walking search. The cache holds
// copied coordinates, so it must be dropped or rebuilt when the pin list or the placed parts
// change.
void freecache()
{
    m_free(cnets);
    m_free(cstart);
    m_free(ccount);
    m_free(cxy);
    m_free(cnetof);
    cnets = cstart = ccount = cnetof = nullptr;
    cxy = nullptr;
    ncnets = -1;
    ncxy = maxcxy = 0;
}

int intcmp(const void *a, const void *b)
{
    int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
    // Comparing instead of subtracting avoids overflow with values far apart.
    return (x > y) - (x < y);
}

// Gathers the candidates of the nets of the pin list; without memory the
// cache stays absent.
void buildcache()
{
    freecache();
    if (plcconpn == 0)
        return;
    cnets = static_cast<int *>(m_malloc(plcconpn * sizeof(int)));
    if (!cnets)
        return;
    int n = 0;
    for (int i = 0; i < plcconpn; i++)
        cnets[n++] = plcconpl[i].net;
    qsort(cnets, n, sizeof(int), intcmp);
    // Drops repeated nets in place: pins on nets 7, 3, 7 are sorted to 3, 7, 7 and leave 3, 7 with
    // m = 2.
    int m = 0;
    for (int i = 0; i < n; i++)
        if (m == 0 || cnets[m - 1] != cnets[i])
            cnets[m++] = cnets[i];
    // Must be set before the walk, because partoncache and cachemac look nets up through cnetidx.
    ncnets = m;
    cachefailed = 0;
    if (walkparts(partoncache, cachemac) != 0)
        cachefailed = 1;
    cstart = static_cast<int *>(m_malloc(m * sizeof(int)));
    ccount = static_cast<int *>(m_malloc(m * sizeof(int)));
    // The extra element keeps the request above zero bytes when no candidate was gathered.
    double *sorted = static_cast<double *>(m_malloc((2 * ncxy + 1) * sizeof(double)));
    if (cachefailed || !cstart || !ccount || !sorted) {
        m_free(sorted);
        freecache();
        return;
    }
    // A stable counting sort by net keeps each net's walk order.
    for (int k = 0; k < m; k++)
        ccount[k] = 0;
    // With net indexes 1, 0, 1 the counts are 1 and 2 and the starts 0 and 1. The counts are then
    // cleared and serve as fill positions, so the points land in places 1, 0, 2 and the counts end
    // up complete again.
    for (int i = 0; i < ncxy; i++)
        ccount[cnetof[i]]++;
    for (int k = 0, at = 0; k < m; k++) {
        cstart[k] = at;
        at += ccount[k];
    }
    for (int k = 0; k < m; k++)
        ccount[k] = 0;
    for (int i = 0; i < ncxy; i++) {
        int k = cnetof[i], at = cstart[k] + ccount[k]++;
        sorted[2 * at] = cxy[2 * i];
        sorted[2 * at + 1] = cxy[2 * i + 1];
    }
    m_free(cxy);
    // cxy is now ordered by net, while cnetof keeps the walk order and maxcxy the size of the
    // freed block. No point may be added until freecache has run.
    cxy = sorted;
}

// getnearcon over the gathered candidates: the same results.
int nearcached(double x, double y, int net, double *nx, double *ny, int *ident, int *count,
               double *gap)
{
    // A net that was not gathered gives no candidates and still returns 0, so the cache answers
    // only for nets of the pin list.
    int k = cnetidx(net);
    int n = k >= 0 ? ccount[k] : 0;
    const double *p = k >= 0 ? cxy + 2 * cstart[k] : nullptr;
    double best = 0, second = 0;
    *nx = *ny = 0;
    *ident = -1;
    for (int i = 0; i < n; i++) {
        double d = (p[2 * i] - x) * (p[2 * i] - x) + (p[2 * i + 1] - y) * (p[2 * i + 1] - y);
        if (i == 0 || d < best) {
            second = best;
            best = d;
            *nx = p[2 * i];
            *ny = p[2 * i + 1];
            *ident = i;
        } else if (i == 1 || d < second) {
            second = d;
        }
    }
    *count = n;
    *gap = n >= 2 ? sqrt(second) - sqrt(best) : 0;
    return 0;
}

} // namespace

int plcnearcon(double x, double y, int net, double *nx, double *ny, int *ident, int *count,
               double *gap)
{
    if (ncnets >= 0)
        return nearcached(x, y, net, nx, ny, ident, count, gap);
    return getnearcon(x, y, net, nx, ny, ident, count, gap);
}

void vf_plccache(int on)
{
    if (on)
        buildcache();
    else
        freecache();
}

// Leaves plcconrr alone; updplcconplist sets it back to 0 when it lies beyond the new list.
void freeconplist()
{
    freecache();
    m_free(plcconpl);
    plcconpl = nullptr;
    plcconpn = maxplcconp = 0;
}

void vf_resetplcin()
{
    freeconplist();
    plcconrr = 0;
}

int getconplist(int idx)
{
    freeconplist();
    conplfailed = 0;
    int r = l_scanpool(idx, 0, 0, 0, 0, 1, getcpmac, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr);
    if (r != 0 || conplfailed) {
        freeconplist();
        return -1;
    }
    // Gives back the unused room. If that fails, the larger block and its capacity are kept and
    // the list is still good.
    if (plcconpn > 0 && plcconpn < maxplcconp) {
        void *p = m_realloc(plcconpl, plcconpn * sizeof(vf_plccon));
        if (p) {
            plcconpl = static_cast<vf_plccon *>(p);
            maxplcconp = plcconpn;
        }
    }
    return 0;
}

int getnearcon(double x, double y, int net, double *nx, double *ny, int *ident, int *count,
               double *gap)
{
    ns = nearsearch{x, y, net, 0, 0, 0, 0, 0, -1};
    // Parts without a pin of the net are passed over without a scan.
    if (walkparts(partonsearch, getncmac) != 0)
        return -1;
    *nx = ns.nx;
    *ny = ns.ny;
    *ident = ns.ident;
    *count = ns.count;
    *gap = ns.count >= 2 ? sqrt(ns.second) - sqrt(ns.best) : 0;
    return 0;
}

void updplcconplist(double x, double y, int count, int restart, int drawn, int col)
{
    // A position at or past the end means the last call got through the list, so this one begins
    // again at the first pin.
    if (restart || plcconrr >= plcconpn)
        plcconrr = 0;
    int searches = 0;
    for (int i = plcconrr; i < plcconpn; i++) {
        vf_plccon &c = plcconpl[i];
        // This holds on a restart too: only a fresh list from getconplist makes such pins
        // searchable again.
        if (c.state == 0 || c.state == 1)
            continue;
        double px = x + c.ox, py = y + c.oy;
        // Moving by m lengthens the nearest distance by at most m and shortens the second by at
        // most m, so the nearest pin cannot change before 2m reaches the gap. Distances 10 and 16
        // leave a gap of 6 and thr 9, a move of 3.
        if (c.state != -1) {
            double d = (px - c.sx) * (px - c.sx) + (py - c.sy) * (py - c.sy);
            if (partairlmode != 2 || d < c.thr)
                continue;
        }
        // The budget is tested only when a pin really needs a search, and that pin becomes the
        // start of the next call. Skipped pins cost nothing.
        if (!restart && searches == count) {
            plcconrr = i;
            return;
        }
        searches++;
        double nx, ny, gap;
        int ident, cnt;
        if (plcnearcon(px, py, c.net, &nx, &ny, &ident, &cnt, &gap) != 0) {
            vi_sizeerr();
            // State 0 stops the line from being drawn from now on, so it has to be erased here
            // while its old end point is still known.
            if (drawn && c.state > 0)
                hg_wsline(px, py, c.nx, c.ny, col, 3);
            c.state = 0;
            continue;
        }
        int had = c.state > 0;
        // Drawing is exclusive or, so a line that has not changed must be left alone; drawing it
        // once more would remove it.
        if (drawn && (!had || cnt == 0 || ident != c.ident || nx != c.nx || ny != c.ny)) {
            if (had)
                hg_wsline(px, py, c.nx, c.ny, col, 3);
            if (cnt > 0)
                hg_wsline(px, py, nx, ny, col, 3);
        }
        c.nx = nx;
        c.ny = ny;
        c.ident = ident;
        c.sx = px;
        c.sy = py;
        c.thr = gap * gap / 4;
        c.state = cnt;
    }
    plcconrr = plcconpn;
}

void ginplcofunc(int code, double x, double y, void *data)
{
    vf_plcdrag *d = static_cast<vf_plcdrag *>(data);
    switch (code) {
    case 2: {
        d->col = laycolor(VF_COLAIRL);
        if (laycolor(VF_COLHIGHL))
            d->col |= laycolor(VF_COLHIGHL);
        // If the conditions below do not hold or the scan fails, the list stays empty and the part
        // is dragged without airlines.
        freeconplist();
        if (planclass == DDB_CL_LAYOUT && mc_mcclass > 0 && d->col && partairlmode > 0)
            if (getconplist(d->idx) == 0)
                buildcache();
        d->restart = 1;
        d->drawn = 0;
        break;
    }
    case 3:
        freeconplist();
        break;
    case 0:
    case 1:
        // Tells updplcconplist whether lines are on the screen: after code 0 it only updates the
        // records, after code 1 it also corrects the lines.
        d->drawn = code;
        disppool(d->idx, 3, x, y);
        // Both codes draw from the stored end points, so a second pass at the same position with
        // unchanged records takes the lines off again.
        for (int i = 0; i < plcconpn; i++) {
            const vf_plccon &c = plcconpl[i];
            if (c.state > 0)
                hg_wsline(x + c.ox, y + c.oy, c.nx, c.ny, d->col, 3);
        }
        if (code == 1) {
            // Runs after the lines are drawn, since it erases old lines at this position. The
            // first update of a drag searches every pin, later ones at most VF_PLCUPDPINS.
            updplcconplist(x, y, VF_PLCUPDPINS, d->restart, d->drawn, d->col);
            d->restart = 0;
        }
        break;
    case 4:
        updplcconplist(x, y, VF_PLCUPDPINS, d->restart, d->drawn, d->col);
        d->restart = 0;
        break;
    }
}

int puregrplcin(int idx)
{
    vf_plcdrag d = {idx, 0, 0, 0};
    double x, y;
    int r = objgraphin(ginplcofunc, &d, 1, 0, 0, 0, &x, &y);
    hg_mswsx = x;
    hg_mswsy = y;
    return r;
}

int grplcin(int idx)
{
    int r;
    // The whole drag starts anew, with a fresh pin list, as long as vf_servein asks for it.
    while (vf_servein(r = puregrplcin(idx)))
        ;
    return r;
}
