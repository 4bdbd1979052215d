// Attributes and tags; see capattr.h.
#include "schematic/capattr.h"

#include <math.h>
#include <string.h>

#include "base/ddbclass.h"
#include "schematic/capnet.h"
#include "schematic/caprec.h"
#include "schematic/capscan.h"

namespace schematic {

// Links pool slots by name and gives tag links a destination in the figure list. A "$" text gets a
// hold on the one definition slot of its name, which the attribute search then compares by name.
// For tags, a pin on top of the scan stack leads through its symbol's modifiers to a tag link; the
// destination part is found by name and scanned with destmac, or the nearest wire of the net is
// taken, and addfigtag receives the node and point. The net number for the netlist is worked out
// from the names alone, without storing a destination. The functions on the current pin read the
// scan stack, so they depend on a scan being in progress.
#define DEFCACHE 32             // definitions remembered by fcattrdef

// Holds slot + 1, so that the zeros of static storage mean "empty" and slot 0 can still be cached,
// as 1.
static int defcache[DEFCACHE];
static int defnext;

// Null for an invalid or free slot and for one of another type. The callers' casts rest on this
// type test, so the type passed must match the cast.
static void *dataof(int slot, int type)
{
    return ci_validslot(slot) && pooll[slot]->data && pooll[slot]->type == type
               ? pooll[slot]->data : nullptr;
}

static int isdef(int slot, const char *name)
{
    const char *d = static_cast<char *>(dataof(slot, CAP_PT_ATTRDEF));
    return d && strcmp(d, name) == 0;
}

// Definitions are looked up through a small cache of slots that is checked
// on every use (a slot may have been released and reused since), and only
// on a miss through the pool.
int fcattrdef(const char *name)
{
    for (int i = 0; i < DEFCACHE; i++)
        if (defcache[i] > 0 && isdef(defcache[i] - 1, name))
            return defcache[i] - 1;
    int slot = -1;
    for (int i = 0; i < pooln && slot < 0; i++)
        if (isdef(i, name))
            slot = i;
    if (slot < 0)
        slot = ci_newattrdef(name);
    if (slot >= 0) {
        // Only a miss writes here, over the entry filled longest ago; after entry 31 the index
        // wraps to 0. Failed creation is not cached.
        defcache[defnext] = slot + 1;
        defnext = (defnext + 1) % DEFCACHE;
    }
    return slot;
}

int ci_assattrdef(int slot)
{
    const cap_text *t = static_cast<cap_text *>(dataof(slot, CAP_PT_TEXT));
    // A text that already has a ref is skipped, so calling this twice does not take a second hold
    // on the definition.
    if (!t || t->str[0] != '$' || pooll[slot]->ref >= 0)
        return 0;
    int def = fcattrdef(t->str);
    if (def < 0)
        return -1;
    // The new ref counts as a holder of the definition, so setting it and raising the count belong
    // together; ci_checkmodel reports a slot where the two differ.
    pooll[slot]->ref = def;
    ci_poolref(def);
    return 0;
}

// The types a modifier chain may consist of. The slot must be valid, since it is not tested here.
static int ismod(int slot)
{
    int t = pooll[slot]->type;
    return t == CAP_PT_TRANS || t == CAP_PT_ATTRVAL || t == CAP_PT_TAGLINK;
}

int c_findsymattr(int slot, const char *name, const char **value)
{
    if (!ci_validslot(slot))
        return -1;
    // Stops at the macro, which follows the modifiers on the same chain, so that the items of the
    // symbol are not searched.
    for (int i = pooll[slot]->ref; ci_validslot(i) && pooll[i]->type != CAP_PT_MACRO;
         i = pooll[i]->next) {
        const char *v = static_cast<char *>(dataof(i, CAP_PT_ATTRVAL));
        // A value whose ref is a pin's placement fails isdef and is passed over, which keeps pin
        // attributes out. The text returned is the slot's own data and not a copy.
        if (v && isdef(pooll[i]->ref, name)) {
            *value = v;
            return 0;
        }
    }
    return -1;
}

int c_findpinref(int slot, const char *pinname)
{
    if (!ci_validslot(slot))
        return -1;
    // Unlike c_findsymattr this walk runs on past the macro, because the pins are items of the
    // symbol.
    for (int i = pooll[slot]->ref; ci_validslot(i); i = pooll[i]->next) {
        const cap_nref *r = static_cast<cap_nref *>(dataof(i, CAP_PT_NREF));
        if (r && strcmp(r->name, pinname) == 0)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Tag destinations

static cap_tag_link *taglink(int slot)
{
    return static_cast<cap_tag_link *>(dataof(slot, CAP_PT_TAGLINK));
}

// The current node of the part named so (a named placement that does not
// place a label), null.
static cap_figure_node *findpart(const char *name)
{
    for (cap_figure_node *n = figlist; n; n = n->next) {
        const cap_nref *r = static_cast<cap_nref *>(dataof(n->poolidx, CAP_PT_NREF));
        if (!r || strcmp(r->name, name) != 0)
            continue;
        int m = c_getrefmac(n->poolidx);
        // A placement without a macro is accepted as a part; a label of the same name is passed
        // over and the search goes on.
        if (m < 0 || static_cast<cap_macro *>(pooll[m]->data)->elclass != DDB_CL_LABEL)
            return n;
    }
    return nullptr;
}

namespace {

struct destctx {
    const char *pin;            // pin name looked for, null: the symbol box
    int found;
    double x, y;
    int net;                    // net number of the pin found
};

} // namespace

static int destmac(void *ctx, cap_macro *m, int, int, const char *name, int *pin, int *)
{
    destctx *d = static_cast<destctx *>(ctx);
    // The first match stands; later calls of the same scan leave the result alone.
    if (d->found)
        return 0;
    if (!d->pin) {
        if (m->elclass != DDB_CL_SYMBOL)
            return 2;
        double x1, y1, x2, y2;
        // The midpoint of two opposite corners does not depend on which one is lower, so it also
        // holds when the transform swaps them.
        c_transfcoord(m->mlx, m->mly, &x1, &y1);
        c_transfcoord(m->mux, m->muy, &x2, &y2);
        d->x = (x1 + x2) / 2;
        d->y = (y1 + y2) / 2;
        d->found = 1;
        return 0;
    }
    if (m->elclass != DDB_CL_MARKER || !name || strcmp(name, d->pin) != 0)
        return 2;
    double a;
    int mirror, childsel;
    c_maccoords(&d->x, &d->y, &a, &mirror, &childsel);
    // A pin without a level still counts as found, with net -1.
    d->net = pin ? ci_levtreenum(*pin) : -1;
    d->found = 1;
    return 0;
}

// The point of the net's wires nearest to (sx, sy): its line node, null.
static cap_figure_node *nearestwire(int number, double sx, double sy, double *x, double *y)
{
    cap_figure_node *best = nullptr;
    double bestd = 0;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        const cap_connection *c = static_cast<cap_connection *>(dataof(n->poolidx, CAP_PT_CON));
        if (!c)
            continue;
        // Line coordinates are integers and are scaled to the units of sx and sy. Here `pin` is
        // the tag pin's coordinate along the line and `across` the line's fixed one.
        double across = c->coord * CAP_DSU01, pin = c->vertical ? sy : sx;
        for (int i = 0; i < c->sn && i < n->levcount; i++) {
            if (ci_levtreenum(n->levels[i]) != number)
                continue;
            // Clamps the pin to the segment: on 10..50 a pin at 30 gives 30 and a pin at 70 gives
            // the end 50.
            double along = fmin(fmax(pin, c->seg[i].from * CAP_DSU01), c->seg[i].to * CAP_DSU01);
            double px = c->vertical ? across : along, py = c->vertical ? along : across;
            double d = fabs(px - sx) + fabs(py - sy);
            if (!best || d < bestd) {
                best = n;
                bestd = d;
                *x = px;
                *y = py;
            }
        }
    }
    return best;
}

int asstagdest(int tagslot, double sx, double sy)
{
    cap_tag_link *t = taglink(tagslot);
    // A link that has its destination is not resolved again, so addfigtag is not called a second
    // time for it.
    if (!t || t->destnode)
        return 0;
    cap_figure_node *node = nullptr;
    double x = 0, y = 0;
    if (t->mode == CAP_TAG_SYMBOL || t->mode == CAP_TAG_PIN) {
        node = findpart(t->names);
        if (!node)
            return 0;
        destctx d{t->mode == CAP_TAG_PIN ? t->pinname : nullptr, 0, 0, 0, -1};
        if (c_scanflist(node, 0, 0, 0, 0, destmac, nullptr, nullptr, nullptr, &d) != 0)
            return -1;
        if (!d.found)
            return 0;
        x = d.x;
        y = d.y;
    } else if (t->mode == CAP_TAG_NET) {
        int net = c_findnet(t->names, -1);
        // c_findnet gives an index into netlist, while the wires are compared by net number, hence
        // the step through the entry.
        int number = net >= 0 ? netlist[net]->number : -1;
        if (number < 0)
            return 0;
        node = nearestwire(number, sx, sy, &x, &y);
        if (!node)
            return 0;
    } else {
        return 0;
    }
    return addfigtag(tagslot, node, x, y);
}

// The tag link of the pin of frame f: the first in its symbol placement's
// modifiers that refers to the pin; -1 none.
static int pintaglink(const cap_scan_frame *f)
{
    for (int i = f->symmod; ci_validslot(i) && ismod(i); i = pooll[i]->next)
        if (taglink(i) && pooll[i]->ref == f->pinslot)
            return i;
    return -1;
}

static const cap_scan_frame *pinframe(void)
{
    // The pin functions below get null here when no scan runs or the top frame is not at a named
    // placement.
    if (rstkcnt == 0)
        return nullptr;
    const cap_scan_frame *f = &rstack[rstkcnt - 1];
    return dataof(f->pinslot, CAP_PT_NREF) ? f : nullptr;
}

static int tagtype(const cap_scan_frame *f)
{
    return static_cast<cap_nref *>(pooll[f->pinslot]->data)->tagptyp;
}

int c_mactaglink(int *tagptyp, int *linked, double *px, double *py, double *dx, double *dy,
                 int relostflag)
{
    *tagptyp = -1;
    *linked = 0;
    const cap_scan_frame *f = pinframe();
    if (!f)
        return 0;
    *tagptyp = tagtype(f);
    int ts = pintaglink(f);
    if (ts < 0)
        return 0;
    cap_tag_link *t = taglink(ts);
    double x = f->x, y = f->y;
    // Resolving is skipped only for a lost link in a relost scan; there a new destination would
    // overwrite the old point still needed for erasing.
    if (!t->destnode && !(relostflag && t->lost) && asstagdest(ts, x, y) < 0)
        return -1;
    if (!t->destnode && !(t->lost && relostflag))
        return 0;
    *linked = 1;
    *px = x;
    *py = y;
    *dx = t->dx;
    *dy = t->dy;
    // Clearing the mark is what makes the old point available once only: the next relost scan
    // tries to resolve the tag instead.
    t->lost = 0;
    return 0;
}

int c_mactagpinflag(void)
{
    const cap_scan_frame *f = pinframe();
    return f && tagtype(f) != CAP_TAG_NONE;
}

int findtagdestnet(int tagslot, int *net)
{
    *net = -1;
    const cap_tag_link *t = taglink(tagslot);
    if (!t)
        return 0;
    // Uses the names and not destnode, so an unresolved tag gets its net too. Symbol tags match
    // neither case and keep -1.
    if (t->mode == CAP_TAG_NET) {
        int n = c_findnet(t->names, -1);
        *net = n >= 0 ? netlist[n]->number : -1;
    } else if (t->mode == CAP_TAG_PIN) {
        cap_figure_node *node = findpart(t->names);
        destctx d{t->pinname, 0, 0, 0, -1};
        if (node && c_scanflist(node, 0, 0, 0, 0, destmac, nullptr, nullptr, nullptr, &d) != 0)
            return -1;
        *net = d.found ? d.net : -1;
    }
    return 0;
}

int c_mactagdestnet(int *net)
{
    *net = -1;
    const cap_scan_frame *f = pinframe();
    if (!f || tagtype(f) == CAP_TAG_NONE)
        return 0;
    int ts = pintaglink(f);
    if (ts >= 0 && findtagdestnet(ts, net) < 0)
        return -1;
    // Also reached without a tag link: 1 with *net -1 tells a tag pin with no destination from an
    // ordinary pin, which gives 0.
    return 1;
}

} // namespace schematic
