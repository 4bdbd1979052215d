// Via choice: the via definitions of the element and the layers their
// padstacks join.
#include <string.h>

#include "layout/layscan.h"
#include "layouteditor/vogtrace.h"

namespace {

// The copper layers of one padstack as its pads give them.
struct padlayers {
    // Indexed by layer, 0 to 99. Pads on -1 and -6 are kept as flags instead, because they stand
    // for a range of layers.
    unsigned char on[100];
    int all;            // a pad on every layer (-1)
    int inner;          // a pad on the inner layers (-6)
    int any;            // some pad with a layer
};

int padpoly(void *ctx, lay_poly_rec *rec, lay_poly_point *, int layer, int, int, int *)
{
    padlayers *pl = static_cast<padlayers *>(ctx);
    if (rec->ptype != 1)
        return 0;
    // Pads on other negative layers or from 100 up change nothing, not even any, so a padstack
    // with only such pads counts as having none.
    if (layer == -1) {
        pl->all = pl->any = 1;
    } else if (layer == -6) {
        pl->inner = pl->any = 1;
    } else if (layer >= 0 && layer < 100) {
        pl->on[layer] = 1;
        pl->any = 1;
    }
    return 0;
}

int innerlayer(int l)
{
    // With a top layer of 3 the inner layers are 1 and 2; with 1 or less there are none.
    return cp.toplayer > 1 && l >= 1 && l < cp.toplayer;
}

// The pads of macro mac: 0, or -1 when the scan failed.
int layviapoly(int mac, padlayers *pl)
{
    memset(pl, 0, sizeof *pl);
    lay_scancbs cbs = {};
    cbs.ctx = pl;
    cbs.poly = padpoly;
    return li_scanpoolc(mac, 0, 0, 0, 0, 0, &cbs) == 0 ? 0 : -1;
}

int haslayer(const padlayers &pl, int l)
{
    if (l == -1 || pl.all)
        return 1;
    if (l >= 0 && l < 100 && pl.on[l])
        return 1;
    return pl.inner && innerlayer(l);
}

// Span of the pads: highest - lowest + 1, 100 without layered pads.
int span(const padlayers &pl)
{
    // The value 100 is as wide as layers 0 to 99 together, so such padstacks rank as widest. As an
    // example of the count below, pads on layer 0 and on the inner layers with top layer 3 give lo
    // 0, hi 2 and a span of 3.
    if (!pl.any)
        return 100;
    if (pl.all)
        return 100;
    int lo = 100, hi = -1;
    for (int l = 0; l < 100; l++)
        if (pl.on[l]) {
            lo = l < lo ? l : lo;
            hi = l > hi ? l : hi;
        }
    if (pl.inner && cp.toplayer > 1) {
        lo = 1 < lo ? 1 : lo;
        hi = cp.toplayer - 1 > hi ? cp.toplayer - 1 : hi;
    }
    return hi < lo ? 100 : hi - lo + 1;
}

int ispadstack(int mac)
{
    return mac >= 0 && mac < pooln && pooll[mac]->type == LAY_PT_MACRO && pooll[mac]->data &&
           static_cast<lay_macro_header *>(pooll[mac]->data)->ddbclass == 102;
}

} // namespace

lay_figure_node *virefptr(int i, int *found)
{
    *found = 0;
    lay_figure_node *n = l_ireffirst();
    int isref = n && n->poolidx >= 0 && pooll[n->poolidx]->type == LAY_PT_INTREF;
    if (i < 0)
        return isref ? n->prev : n;
    if (!isref)
        return nullptr;
    for (int k = 0; n && n->poolidx >= 0 && pooll[n->poolidx]->type == LAY_PT_INTREF;
         n = n->next, k++)
        if (k == i) {
            *found = 1;
            return n;
        }
    return nullptr;
}

int viadefcount()
{
    // Definitions whose macro is no padstack are counted too, so getviamacidx can give -1 for an
    // index below this count.
    int n = 0, found;
    while (virefptr(n, &found) && found)
        n++;
    return n;
}

int getviamacidx(int i)
{
    int found;
    lay_figure_node *n = virefptr(i, &found);
    // found must be tested as well, since for a negative i virefptr may return a node that is no
    // definition.
    if (!n || !found)
        return -1;
    int mac = pooll[n->poolidx]->sub;
    return ispadstack(mac) ? mac : -1;
}

int testlayviamidx(int mac, int lay1, int lay2)
{
    if (!ispadstack(mac))
        return 0;
    padlayers pl;
    if (layviapoly(mac, &pl) != 0)
        return -1;
    return haslayer(pl, lay1) && haslayer(pl, lay2);
}

int getlayviamidx(int lay1, int lay2)
{
    int best = -1, bestspan = 0;
    int found;
    for (int i = 0; virefptr(i, &found) && found; i++) {
        int mac = getviamacidx(i);
        if (mac < 0)
            continue;
        padlayers pl;
        if (layviapoly(mac, &pl) != 0)
            return -2;
        if (!haslayer(pl, lay1) || !haslayer(pl, lay2))
            continue;
        int s = span(pl);
        // The comparison is strict, so the earlier definition wins a tie. If three fit with spans
        // 4, 2 and 2, two given layers get the second one, while lay1 -1 gets the first.
        if (best < 0 || (lay1 == -1 ? s > bestspan : s < bestspan)) {
            best = mac;
            bestspan = s;
        }
    }
    return best;
}
