// Drill data, tool table and insertion data (see camdrill.h).
#include "cam/camdrill.h"

#include <math.h>
#include <string.h>

#include "base/memalloc.h"
#include "cam/camset.h"
#include "layout/laykern.h"

// Gives the drill holes of the pool their tools and writes the drill, tool table and insertion
// texts. assdrtools runs first: it fills drttab, keeps a table index per pool slot in drtoolidx
// and numbers the tools by diameter. drillclass must be set before that, since the used marks
// depend on it. A drill output then runs drinit, one pass over the holes per tool, and drterm;
// droutcoord drops the holes that belong to other tools than the current one.
drill_tool drttab[DR_MAXTOOLS];
int drtcnt;
int droutformat, drillclass, dracttidx, dracttool, drlasttoolnum = -1;
double droutconv = DR_CONVTAPE;
int *drtoolidx;
int drtoolidxn;
char dr_errmsg[120];

void drfreeblocks()
{
    m_free(drtoolidx);
    drtoolidx = nullptr;
    drtoolidxn = 0;
}

void drreset()
{
    drfreeblocks();
    drtcnt = 0;
    droutformat = DR_TAPE;
    droutconv = DR_CONVTAPE;
    drillclass = 0;
    dracttidx = dracttool = 0;
    drlasttoolnum = -1;
    dr_errmsg[0] = 0;
}

// Rounds to the nearest unit, also below zero, where a bare cast would cut towards zero. With
// DR_CONVTAPE 96 becomes 254. droutconv and droutformat are separate variables and must be changed
// together.
long drconv(double v)
{
    return static_cast<long>(floor(v * droutconv + 0.5));
}

// ---- Tool assignment --------------------------------------------------------

int assonedrill(double d, int dclass)
{
    // Half the tolerance to each side plus 0.01: with drillaccuracy 10, a hole of 100 accepts
    // tools from 94.99 to 105.01. A tool keeps the diameter of the hole that created it, so the
    // grouping depends on pool order.
    double t = drillaccuracy;
    double lo = d - t / 2 - 0.01, hi = d + t / 2 + 0.01;
    int best = -1;
    for (int i = 0; i < drtcnt; i++) {
        double dia = drttab[i].diameter;
        if (dia < lo || dia > hi)
            continue;
        if (best < 0 || fabs(dia - d) < fabs(drttab[best].diameter - d))
            best = i;
    }
    if (best < 0) {
        if (drtcnt >= DR_MAXTOOLS) {
            snprintf(dr_errmsg, sizeof dr_errmsg, "Es sind zu viele Bohrdurchmesser definiert!");
            return -1;
        }
        best = drtcnt++;
        drttab[best] = drill_tool{d, -1, -1, 0};
    }
    if (dclass == drillclass)
        drttab[best].used = 1;
    return best;
}

// Numbers the tools without moving them, because drtoolidx holds their indexes. Diameters 40, 20,
// 30 get the numbers 2, 0, 1 and the order column 1, 2, 0; equal diameters keep their table order.
void drtabsort()
{
    for (int i = 0; i < drtcnt; i++)
        drttab[i].number = -1;
    for (int n = 0; n < drtcnt; n++) {
        int sel = -1;
        for (int i = 0; i < drtcnt; i++)
            if (drttab[i].number < 0 && (sel < 0 || drttab[i].diameter < drttab[sel].diameter))
                sel = i;
        drttab[sel].number = n;
        drttab[n].order = sel;
    }
}

int assdrtools()
{
    drfreeblocks();
    drtcnt = 0;
    dr_errmsg[0] = 0;
    // Purged before pooln is read, as the array is sized and indexed by pool slot.
    l_purgepool();
    if (pooln > 0) {
        drtoolidx = static_cast<int *>(m_malloc(sizeof(int) * pooln));
        if (!drtoolidx) {
            snprintf(dr_errmsg, sizeof dr_errmsg, "Speicher voll!");
            return -1;
        }
        drtoolidxn = pooln;
    }
    for (int i = 0; i < pooln; i++) {
        drtoolidx[i] = -1;
        const lay_pool_entry *e = pooll[i];
        if (!e || !e->data || e->type != LAY_PT_DRILL)
            continue;
        const lay_drill_rec *h = static_cast<const lay_drill_rec *>(e->data);
        int t = assonedrill(2.0 * h->radius, h->dclass);
        if (t < 0) {
            drfreeblocks();
            return -1;
        }
        drtoolidx[i] = t;
    }
    drtabsort();
    return 0;
}

// ---- Drill data -------------------------------------------------------------

int drinit(FILE *fp)
{
    drlasttoolnum = -1;
    if (droutformat == DR_EXCELLON) {
        if (fprintf(fp, "M48\nFMAT,2\nVER,1\nINCH,TZ\n") < 0)
            return -1;
        for (int n = 0; n < drtcnt; n++) {
            const drill_tool &t = drttab[drttab[n].order];
            // Unused tools are left out but keep their number, so the T numbers may have gaps.
            if (t.used && fprintf(fp, "T%dC%.4f\n", n + 1, t.diameter / 960.0) < 0)
                return -1;
        }
        return fprintf(fp, "ICI,OFF\n%%\nG90\nM72\n") < 0 ? -1 : 0;
    }
    return fprintf(fp, "%%\n") < 0 ? -1 : 0;
}

// Writes one hole of the current tool.
static int drcommand(FILE *fp, double x, double y)
{
    trpltcoord(&x, &y);
    long ox = drconv(x), oy = drconv(y);
    int r;
    // drinit sets drlasttoolnum to -1, so the first hole always names its tool.
    if (dracttool == drlasttoolnum)
        r = fprintf(fp, "X%ldY%ld\n", ox, oy);
    else if (droutformat == DR_EXCELLON)
        r = fprintf(fp, "T%d\nX%ldY%ld\n", dracttool + 1, ox, oy);
    else
        r = fprintf(fp, "X%ldY%ldT%d\n", ox, oy, dracttool + 1);
    drlasttoolnum = dracttool;
    return r < 0 ? -1 : 0;
}

int droutcoord(FILE *fp, int slot, int dclass, double x, double y)
{
    // Tested before the slot, so a hole of another class cannot raise the missing tool error.
    if (dclass != drillclass)
        return 0;
    if (slot < 0 || slot >= drtoolidxn || drtoolidx[slot] < 0) {
        snprintf(dr_errmsg, sizeof dr_errmsg, "Bohrung ohne Werkzeug!");
        return -2;
    }
    // dracttidx is a table index, dracttool the sorted number that is written; both must mean the
    // same tool.
    if (drtoolidx[slot] != dracttidx)
        return 0;
    return drcommand(fp, x, y);
}

int drterm(FILE *fp)
{
    return fprintf(fp, "M30\n") < 0 ? -1 : 0;
}

// ---- Tool table and insertion data ------------------------------------------

int drwritetools(FILE *fp)
{
    if (fprintf(fp, "/* Bohrer(Nummer) Bohrdurchmesser(mm) */\n\n") < 0)
        return -1;
    for (int n = 0; n < drtcnt; n++)
        if (fprintf(fp, "%3d %5.2f\n", n + 1, drttab[drttab[n].order].diameter / CAM_MM) < 0)
            return -1;
    return fprintf(fp, "\n") < 0 ? -1 : 0;
}

int inscommand(FILE *fp, const char *text, double x, double y, double angle)
{
    trpltcoord(&x, &y);
    angle = trpltangle(angle);
    // Insertion data stays in 1/100 mm whatever droutconv holds.
    long ox = static_cast<long>(floor(x * DR_CONVTAPE + 0.5));
    long oy = static_cast<long>(floor(y * DR_CONVTAPE + 0.5));
    long deg = static_cast<long>(floor(angle / 0.017453292519943295 + 0.5));
    // An angle a hair below a full turn (float storage) rounds to 360: 0.
    if (deg >= 360)
        deg -= 360;
    return fprintf(fp, "%-12s %6ld %6ld %3ld\n", text, ox, oy, deg) < 0 ? -1 : 0;
}
