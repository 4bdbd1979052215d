// Layout index types of the User Language: iteration steps, owner steps,
// conversions and member loads over the pool, the figure list, the netlist
// and the level table. Every index is checked before it is followed.
#include "layout/ulfct/ulfctlay.h"

#include <string.h>

#include "layout/laynet.h"
#include "layout/laysize.h"

// Written by lay_pooltofig and figfrom and cleared when a figure iteration starts. It may be null
// at any time; lookups then search the list from figlist.
lay_figure_node *cache_felp;
const ls_param_field *lay_ulparfld;

// L_FIGURE has no case here because a figure node can hold items of several pool types. Types
// whose index is a table position, such as L_CPIN or L_CNET, also fall to -1.
int idxtopooltyp(int t)
{
    switch (t) {
    case LAY_IX_ATTRIBUTE:
        return LAY_PT_ATTRVAL;
    case LAY_IX_CONCHANGE:
        return LAY_PT_CONCHG;
    case LAY_IX_DRILL:
        return LAY_PT_DRILL;
    case LAY_IX_INIREF:
        return LAY_PT_INTREF;
    case LAY_IX_LINE:
        return LAY_PT_PATH;
    case LAY_IX_MACRO:
        return LAY_PT_MACRO;
    case LAY_IX_NREF:
        return LAY_PT_NREF;
    case LAY_IX_POLY:
        return LAY_PT_POLY;
    case LAY_IX_REFTEXT:
        return LAY_PT_NAMEPLC;
    case LAY_IX_TEXT:
        return LAY_PT_TEXT;
    case LAY_IX_UREF:
        return LAY_PT_UNREF;
    default:
        return -1;
    }
}

// A live entry (with data) of pool type pt.
static bool liveof(int idx, int pt)
{
    // The order of the tests matters: the range check guards the read of pooll[idx], and an entry
    // without data counts as free whatever its type field says.
    return idx >= 0 && idx < pooln && pooll[idx]->data && pooll[idx]->type == pt;
}

// The sense is inverted against liveof: 0 means the index may be followed, so callers return early
// on a nonzero result.
int chkpoolidx(int idx, int t)
{
    return liveof(idx, idxtopooltyp(t)) ? 0 : 1;
}

lay_figure_node *lay_pooltofig(int idx)
{
    // Only range and data are tested, not the pool type, so callers that need a certain type must
    // compare it themselves.
    if (idx < 0 || idx >= pooln || !pooll[idx]->data)
        return nullptr;
    // In a forall the cursor is normally the node that figfrom cached one step earlier, so this
    // test spares a walk from figlist at every step. The node must still pass l_cvalfelem before
    // it is used.
    if (cache_felp && cache_felp->poolidx == idx && l_cvalfelem(cache_felp))
        return cache_felp;
    // The slow path takes the first node that carries idx and caches it, so a following step from
    // the same cursor is quick again.
    for (lay_figure_node *n = figlist; n; n = n->next)
        if (n->poolidx == idx) {
            cache_felp = n;
            return n;
        }
    return nullptr;
}

// Plain pin numbers run through the parts in index order. With parts of 3 and 2 pins, n = 4 fails
// 4 < 3, becomes 1, and gives part 1, position 1; n = 5 ends as 0 after the last part and returns
// -1. On failure part and pos are left untouched.
int pinabstorel(int n, int *part, int *pos)
{
    if (n < 0)
        return -1;
    for (int p = 0; p < cpartn; p++) {
        if (n < cpartl[p]->pinn) {
            *part = p;
            *pos = n;
            return 0;
        }
        n -= cpartl[p]->pinn;
    }
    return -1;
}

// Plain pin numbers run from 0 to this sum less one, the same range that pinabstorel accepts.
static int pincount()
{
    int n = 0;
    for (int p = 0; p < cpartn; p++)
        n += cpartl[p]->pinn;
    return n;
}

int idx_kvbparamcnt(void)
{
    int n = 0;
    // The table has no stored length, so it must end with a row of negative type. A null table
    // counts as 0 rows, which also keeps ld_kvbparam from reading it.
    if (lay_ulparfld)
        while (lay_ulparfld[n].type >= 0)
            n++;
    return n;
}

// The k-th pin (from 0) of the net with tree number tree, counted over the
// parts in index order and their pins in order: its plain number, or -1.
static int netpin(int tree, int k)
{
    if (k < 0)
        return -1;
    // base is the plain number of the first pin of part p, so base + q is plain as well.
    int base = 0;
    for (int p = 0; p < cpartn; p++) {
        const lay_con_part *cpt = cpartl[p];
        // k is lowered only for pins of the wanted net, since the net test comes first. If part 0
        // has pins on nets 5, 7, 5 and part 1 has one on net 5, then tree 5 with k = 2 passes pins
        // 0 and 2 and returns 3 + 0 = 3.
        for (int q = 0; q < cpt->pinn; q++)
            if (cpt->pins[q]->netnum == tree && k-- == 0)
                return base + q;
        base += cpt->pinn;
    }
    return -1;
}

// Looks up a pin by its plain number and returns null when there is none. part may be null if the
// caller does not need the part index, and it is set only on success.
static const lay_con_pin *pinrec(int n, int *part)
{
    int p, q;
    if (pinabstorel(n, &p, &q) < 0)
        return nullptr;
    if (part)
        *part = p;
    return cpartl[p]->pins[q];
}

// ---- Top-level steps ------------------------------------------------------------

// The first figure node at or after n whose item has pool type pt (any item
// for pt -1), cached.
static int figfrom(lay_figure_node *n, int pt)
{
    // Nodes whose pool index lies outside the pool are skipped rather than ending the walk.
    // Caching the hit is what lets the next lay_getidx call continue from this node without a
    // search.
    for (; n; n = n->next)
        if (n->poolidx >= 0 && n->poolidx < pooln && (pt < 0 || pooll[n->poolidx]->type == pt)) {
            cache_felp = n;
            return n->poolidx;
        }
    return -1;
}

// Pool index of type pt after `after`.
static int poolfrom(int after, int pt)
{
    // Any negative value starts at entry 0. The entry at `after` is not looked at, so the walk
    // goes on even if that entry has been freed meanwhile.
    for (int k = after < 0 ? 0 : after + 1; k < pooln; k++)
        if (liveof(k, pt))
            return k;
    return -1;
}

// These types are stepped along the figure list, not the pool, so an iteration over L_POLY, for
// instance, yields only polygons that figure nodes refer to. L_MACRO and L_REFTEXT are stepped
// through the pool instead.
static bool isfigtype(int t)
{
    return t == LAY_IX_DRILL || t == LAY_IX_INIREF || t == LAY_IX_LINE || t == LAY_IX_NREF ||
           t == LAY_IX_POLY || t == LAY_IX_TEXT || t == LAY_IX_UREF || t == LAY_IX_CONCHANGE ||
           t == LAY_IX_FIGURE;
}

// Number of entries of a type whose index is a position, -1 for others.
static int tablecount(int t)
{
    // An empty table gives 0 and not -1. lay_getidx relies on the difference: 0 ends the iteration
    // at once, while -1 sends it on to the pool and figure list types.
    switch (t) {
    case LAY_IX_ALTPLNAME:
        return caltphn;
    case LAY_IX_CNET:
        return ctreen;
    case LAY_IX_CPART:
        return cpartn;
    case LAY_IX_CPIN:
        return pincount();
    case LAY_IX_LEVEL:
        return levin;
    case LAY_IX_POOL:
        return pooln;
    case LAY_IX_POWLAYER:
        return LAY_NPOWLAY;
    case LAY_IX_KVBPARAM:
        return idx_kvbparamcnt();
    case LAY_IX_GLOBALVAR:
        return uli_globvarcount();
    default:
        return -1;
    }
}

// A negative cursor asks for the first index, any other for the one after it. The end of the
// iteration and an unusable cursor both show as -1 in res; the return value is 0 in every case.
int lay_getidx(void *, int t, int cursor, int *res)
{
    *res = -1;
    if (t < 0 || t >= UL_IDXMAX)
        return 0;
    int n = tablecount(t);
    if (n >= 0) {
        // The step is computed in long long so that a cursor of INT_MAX cannot overflow. With n =
        // 3, cursor -1 gives 0, cursor 1 gives 2, and cursor 2 gives 3, which is not below n, so
        // res stays -1.
        long long next = cursor < 0 ? 0 : static_cast<long long>(cursor) + 1;
        if (next < n)
            *res = static_cast<int>(next);
        return 0;
    }
    if (t == LAY_IX_MACRO || t == LAY_IX_REFTEXT) {
        *res = poolfrom(cursor, idxtopooltyp(t));
        return 0;
    }
    // L_ATTRIBUTE and L_POINT end here with no result; they can be stepped only through an owner,
    // in lay_getidxof.
    if (!isfigtype(t))
        return 0;
    // For L_FIGURE the -1 tells figfrom to accept items of any pool type.
    int pt = t == LAY_IX_FIGURE ? -1 : idxtopooltyp(t);
    if (cursor < 0) {
        cache_felp = nullptr;
        *res = figfrom(figlist, pt);
        return 0;
    }
    // The step needs the cursor's own node to reach its successor. If that item has been freed or
    // has left the figure list, the iteration ends here. A found node also proves that cursor is
    // within the pool, which the type test below depends on.
    lay_figure_node *node = lay_pooltofig(cursor);
    if (!node || (pt >= 0 && pooll[cursor]->type != pt))
        return 0;
    *res = figfrom(node->next, pt);
    return 0;
}

// ---- Steps through an owner ---------------------------------------------------------

// Attribute chain head of an owner, -2 when the owner is not valid.
static int attrhead(int ot, int oi)
{
    // Callers need only the sign: a negative stored head and the -2 for a bad owner both mean
    // there is nothing to step through.
    switch (ot) {
    case LAY_IX_CNET:
        return oi >= 0 && oi < ctreen ? ctreel[oi]->attr : -2;
    case LAY_IX_CPART:
        return oi >= 0 && oi < cpartn ? cpartl[oi]->attr : -2;
    case LAY_IX_CPIN: {
        const lay_con_pin *p = pinrec(oi, nullptr);
        return p ? p->attr : -2;
    }
    default:
        return -2;
    }
}

// What res holds depends on the type stepped. For L_CPIN and L_POINT it is a position within the
// owner, which lay_castoiv or ld_point interprets later; for attributes, name placements and
// alternative package names it is a plain index.
int lay_getidxof(void *, int ot, int oi, int it, int cursor, int *res)
{
    *res = -1;
    switch (it) {
    case LAY_IX_ATTRIBUTE: {
        int h = attrhead(ot, oi);
        if (h < 0)
            return 0;
        // The attributes of one owner are linked through the next field of their pool entries. A
        // cursor that is no longer a live attribute has no usable link and ends the chain.
        int k = cursor < 0 ? h : liveof(cursor, LAY_PT_ATTRVAL) ? pooll[cursor]->next : -1;
        if (liveof(k, LAY_PT_ATTRVAL))
            *res = k;
        return 0;
    }
    case LAY_IX_CPIN:
        if (ot == LAY_IX_CNET) {
            if (oi < 0 || oi >= ctreen)
                return 0;
            int k = cursor < 0 ? 0 : cursor + 1;
            // netpin serves only as a test that a k-th pin exists; the result is k itself, not the
            // plain number. Each step counts again from the first part.
            if (netpin(ctreel[oi]->treenum, k) >= 0)
                *res = k;
        } else if (ot == LAY_IX_CPART) {
            if (oi < 0 || oi >= cpartn)
                return 0;
            int k = cursor < 0 ? 0 : cursor + 1;
            if (k < cpartl[oi]->pinn)
                *res = k;
        }
        return 0;
    case LAY_IX_ALTPLNAME: {
        if (ot != LAY_IX_CPART || oi < 0 || oi >= cpartn)
            return 0;
        const lay_con_part *p = cpartl[oi];
        int k = 0;
        // The cursor is a value out of alts, not a position, so its place must be found first.
        // With alts 4, 2, 7 and cursor 2 the search stops at k = 1 and the next value is 7. A
        // cursor that is not in the list leaves k beyond altn and ends the iteration.
        if (cursor >= 0) {
            while (k < p->altn && p->alts[k] != cursor)
                k++;
            k++;
        }
        if (k < p->altn)
            *res = p->alts[k];
        return 0;
    }
    case LAY_IX_POINT: {
        // With an invalid owner n stays -1, and since k is never negative here the comparison
        // below fails and no point is returned.
        int n = -1;
        if (ot == LAY_IX_POLY && liveof(oi, LAY_PT_POLY))
            n = static_cast<lay_poly_rec *>(pooll[oi]->data)->npoints;
        else if (ot == LAY_IX_LINE && liveof(oi, LAY_PT_PATH))
            n = static_cast<lay_path_rec *>(pooll[oi]->data)->npoints;
        int k = cursor < 0 ? 0 : cursor + 1;
        if (k < n)
            *res = k;
        return 0;
    }
    case LAY_IX_REFTEXT: {
        if (ot != LAY_IX_NREF || !liveof(oi, LAY_PT_NREF))
            return 0;
        // The name placements of a reference form a chain that starts at the reference's sub field
        // and continues through next. Both links are checked for a live placement before they are
        // handed out.
        int k;
        if (cursor < 0)
            k = pooll[oi]->sub;
        else
            k = liveof(cursor, LAY_PT_NAMEPLC) ? pooll[cursor]->next : -1;
        if (liveof(k, LAY_PT_NAMEPLC))
            *res = k;
        return 0;
    }
    default:
        return 0;
    }
}

// Turns an index relative to an owner into a plain one. Only pins need it; for other target types
// v is already plain and passes through unchanged, without a check.
int lay_castoiv(void *, int ot, int oi, int tt, int v, int *res)
{
    *res = v;
    if (tt != LAY_IX_CPIN)
        return 0;
    if (ot == LAY_IX_CNET) {
        *res = oi >= 0 && oi < ctreen ? netpin(ctreel[oi]->treenum, v) : -1;
    } else if (ot == LAY_IX_CPART) {
        if (oi < 0 || oi >= cpartn || v < 0 || v >= cpartl[oi]->pinn) {
            *res = -1;
            return 0;
        }
        // This is the reverse of pinabstorel: with parts of 3 and 2 pins, position 1 of part 1
        // becomes 3 + 1 = 4.
        int base = 0;
        for (int p = 0; p < oi; p++)
            base += cpartl[p]->pinn;
        *res = base + v;
    }
    return 0;
}

// ---- Members --------------------------------------------------------------------------

namespace {

// One member load: the member's name and the value to fill.
struct mload {
    const char *name;
    ul_value *v;
    // Only s() sets this, since storing a string can fail; lay_loadiv and lay_loadoiv return it to
    // the interpreter.
    int res;                    // -1 out of memory
    bool is(const char *n) const { return strcmp(name, n) == 0; }
    void i(int x) { uli_setint(v, x); }
    void d(double x) { uli_setdbl(v, x); }
    // Takes database units. Values already in their final unit, such as angles, must go through
    // d() instead, or they would be scaled.
    void m(double dsu) { uli_setdbl(v, dsu * LAY_UL_DSU2M); }
    void x(int idx) { uli_setidx(v, idx); }
    void s(const char *t)
    {
        if (uli_setstr(v, t) < 0)
            res = -1;
    }
};

// A stored size of 1 gives 96 database units, which is 0.00254 metres. The factor already includes
// the conversion to metres, so results go through d() and not m().
const double TEXTM = 96.0 * LAY_UL_DSU2M;     // stored text size to metres

// Makes no check of its own: the caller must have confirmed with liveof that idx is live and that
// its pool type matches T.
template <class T> T *rec(int idx)
{
    return static_cast<T *>(pooll[idx]->data);
}

// The placement members shared by references and texts: ANGLE, MIRROR, X,
// Y. True when the member was one of them.
bool ld_place(mload &L, double x, double y, double angle, int mirror)
{
    // The angle is passed on unscaled while X and Y are converted to metres. The return value lets
    // callers stop before they test their own member names.
    if (L.is("ANGLE"))
        L.d(angle);
    else if (L.is("MIRROR"))
        L.i(mirror);
    else if (L.is("X"))
        L.m(x);
    else if (L.is("Y"))
        L.m(y);
    else
        return false;
    return true;
}

void ld_cnet(mload &L, int i)
{
    // Returning without a store is how a bad index is answered throughout these loaders: the
    // member keeps the value that prepare gave it.
    if (i < 0 || i >= ctreen)
        return;
    const lay_con_tree *t = ctreel[i];
    if (L.is("NAME"))
        L.s(t->name);
    else if (L.is("NUMBER"))
        L.i(t->treenum);
    else if (L.is("PINN")) {
        // Counts by the same net number comparison as netpin, so PINN equals the number of pins
        // that stepping through this net yields.
        int n = 0;
        for (int p = 0; p < cpartn; p++)
            for (int q = 0; q < cpartl[p]->pinn; q++)
                n += cpartl[p]->pins[q]->netnum == t->treenum;
        L.i(n);
    } else if (L.is("PRIOR"))
        L.i(t->priority);
    else if (L.is("RDIST"))
        L.m(t->mindist);
    else if (L.is("UNRPOOL"))
        L.x(t->airline);
}

void ld_cpart(mload &L, int i)
{
    if (i < 0 || i >= cpartn)
        return;
    const lay_con_part *p = cpartl[i];
    // A pin with a negative net number belongs to no net and counts as free.
    if (L.is("FPINN")) {
        int n = 0;
        for (int q = 0; q < p->pinn; q++)
            n += p->pins[q]->netnum < 0;
        L.i(n);
    } else if (L.is("IDNUM"))
        L.i(p->partnum);
    else if (L.is("MACRO"))
        L.x(liveof(p->macro, LAY_PT_MACRO) ? p->macro : -1);
    else if (L.is("NAME"))
        L.s(p->name);
    else if (L.is("PEQUC"))
        L.i(p->pkgval);
    else if (L.is("PINN"))
        L.i(p->pinn);
    else if (L.is("PLNAME")) {
        if (liveof(p->macro, LAY_PT_MACRO))
            L.s(rec<lay_macro_header>(p->macro)->name);
    } else if (L.is("USED")) {
        // l_nrefsearch requires this second result; only whether a reference of the part's name
        // was found matters here.
        lay_figure_node *after;
        L.i(l_nrefsearch(p->name, &after) ? 1 : 0);
    }
}

void ld_cpin(mload &L, int i)
{
    int part = -1;
    const lay_con_pin *p = pinrec(i, &part);
    if (!p)
        return;
    // The names must stay in the order of the swap array, because the position in this table is
    // the slot that is read: GATE reads swap[0] and GPNUM reads swap[4].
    static const char *const swapn[LAY_NSWAP] = {"GATE", "GEQUC", "GEQUP", "GGRPC", "GPNUM"};
    for (int k = 0; k < LAY_NSWAP; k++)
        if (L.is(swapn[k])) {
            L.i(p->swap[k]);
            return;
        }
    // CNET and TREE both come from netnum but differ: CNET is the position in the net list, fit
    // for following as an index, while TREE is the bare net number. A negative netnum gives -1 for
    // CNET without a lookup.
    if (L.is("CNET"))
        L.x(p->netnum >= 0 ? l_gettreeidx(p->netnum) : -1);
    else if (L.is("CPART"))
        L.x(part);
    else if (L.is("IDNUM1"))
        L.i(p->ident[0]);
    else if (L.is("IDNUM2"))
        L.i(p->ident[1]);
    else if (L.is("NAME"))
        L.s(p->name);
    else if (L.is("NREF"))
        L.x(liveof(p->pinref, LAY_PT_NREF) ? p->pinref : -1);
    else if (L.is("RWIDTH"))
        L.m(p->width);
    else if (L.is("TREE"))
        L.i(p->netnum);
}

// The macro header behind a reference, -1 when it is not live.
int refmac(int idx)
{
    // Checking the result keeps a MACRO member from handing the program an index that does not
    // name a live macro header.
    int m = l_getrefmac(idx);
    return liveof(m, LAY_PT_MACRO) ? m : -1;
}

void ld_figure(mload &L, int i)
{
    // Being live in the pool is not enough: the item must hang on a node of the current figure
    // list, since many members below come from the node and not from the record.
    lay_figure_node *n = lay_pooltofig(i);
    if (!n)
        return;
    int t = pooll[i]->type;
    void *d = pooll[i]->data;
    // Returns true as soon as the name matches, even if the item is of another type; the member is
    // then -1. For a text item, POLY gives -1 and TEXT gives i.
    auto asidx = [&](const char *name, int pt) {
        if (L.is(name)) {
            L.x(t == pt ? i : -1);
            return true;
        }
        return false;
    };
    if (asidx("DRILL", LAY_PT_DRILL) || asidx("LINE", LAY_PT_PATH) || asidx("NREF", LAY_PT_NREF) ||
        asidx("POLY", LAY_PT_POLY) || asidx("TEXT", LAY_PT_TEXT) || asidx("UREF", LAY_PT_UNREF))
        return;
    if (L.is("ANGLE")) {
        if (t == LAY_PT_UNREF)
            L.d(static_cast<lay_unnamed_ref *>(d)->angle);
        else if (t == LAY_PT_NREF)
            L.d(static_cast<lay_named_ref *>(d)->angle);
        else if (t == LAY_PT_TEXT)
            L.d(static_cast<lay_text_rec *>(d)->angle);
    } else if (L.is("DELAGE"))
        L.i(n->delage);
    else if (L.is("INSAGE"))
        L.i(n->insage);
    else if (L.is("FIXED"))
        L.i((n->flags & LAY_FL_FIXED) ? 1 : 0);
    else if (L.is("GROUP"))
        L.i((n->flags & LAY_FL_GROUP) ? 1 : 0);
    else if (L.is("LEVN"))
        L.i(n->levcnt);
    else if (L.is("POOL"))
        L.x(n->poolidx);
    else if (L.is("TREE"))
        L.i(n->netnum);
    else if (L.is("LAYER")) {
        // The source depends on the item: an unnamed reference gives the layer field of its
        // record, polygons, paths and texts give the node's layer, and a drill gives its drill
        // class. Other items, named references among them, give LAY_NOTSET.
        if (t == LAY_PT_UNREF)
            L.i(static_cast<lay_unnamed_ref *>(d)->layer);
        else if (t == LAY_PT_POLY || t == LAY_PT_PATH || t == LAY_PT_TEXT)
            L.i(n->layer);
        else if (t == LAY_PT_DRILL)
            L.i(static_cast<lay_drill_rec *>(d)->dclass);
        else
            L.i(LAY_NOTSET);
    } else if (L.is("MIRROR")) {
        // For a polygon this is the mirvis field, the same value that L_POLY offers as MVIS. Paths
        // and drills leave the member at its prepared value.
        if (t == LAY_PT_UNREF)
            L.i(static_cast<lay_unnamed_ref *>(d)->mirror);
        else if (t == LAY_PT_NREF)
            L.i(static_cast<lay_named_ref *>(d)->mirror);
        else if (t == LAY_PT_TEXT)
            L.i(static_cast<lay_text_rec *>(d)->mirror);
        else if (t == LAY_PT_POLY)
            L.i(static_cast<lay_poly_rec *>(d)->mirvis);
    } else if (L.is("NAME")) {
        if (t == LAY_PT_NREF)
            L.s(static_cast<lay_named_ref *>(d)->name);
        else if (t == LAY_PT_TEXT)
            L.s(static_cast<lay_text_rec *>(d)->text);
    } else if (L.is("RLX"))
        L.m(n->lx * LAY_MGRID);
    else if (L.is("RLY"))
        L.m(n->ly * LAY_MGRID);
    else if (L.is("RUX"))
        L.m(n->ux * LAY_MGRID);
    else if (L.is("RUY"))
        L.m(n->uy * LAY_MGRID);
    else if (L.is("SIZE")) {
        // The meaning follows the item: full width for a path, text height for a text, radius for
        // a drill. Text uses d() because TEXTM already converts to metres.
        if (t == LAY_PT_PATH)
            L.m(static_cast<lay_path_rec *>(d)->width);
        else if (t == LAY_PT_TEXT)
            L.d(static_cast<lay_text_rec *>(d)->size * TEXTM);
        else if (t == LAY_PT_DRILL)
            L.m(static_cast<lay_drill_rec *>(d)->radius);
    } else if (L.is("TYP")) {
        // These codes are what User Language programs see and are separate from the pool type
        // numbers. Items that are none of the six named kinds, such as connection changes, give 7.
        int k = t == LAY_PT_POLY    ? 1
                : t == LAY_PT_PATH  ? 2
                : t == LAY_PT_NREF  ? 3
                : t == LAY_PT_UNREF ? 4
                : t == LAY_PT_TEXT  ? 5
                : t == LAY_PT_DRILL ? 6
                                    : 7;
        L.i(k);
    } else if (L.is("X") || L.is("Y")) {
        bool x = L.is("X");
        double px = 0, py = 0;
        // Zero is a valid coordinate, so a flag and not the value tells whether the item has a
        // position. Polygons and paths report their first point; one without points leaves the
        // member unfilled.
        bool has = true;
        if (t == LAY_PT_UNREF) {
            px = static_cast<lay_unnamed_ref *>(d)->x;
            py = static_cast<lay_unnamed_ref *>(d)->y;
        } else if (t == LAY_PT_NREF) {
            px = static_cast<lay_named_ref *>(d)->x;
            py = static_cast<lay_named_ref *>(d)->y;
        } else if (t == LAY_PT_TEXT) {
            px = static_cast<lay_text_rec *>(d)->x;
            py = static_cast<lay_text_rec *>(d)->y;
        } else if (t == LAY_PT_DRILL) {
            px = static_cast<lay_drill_rec *>(d)->x;
            py = static_cast<lay_drill_rec *>(d)->y;
        } else if (t == LAY_PT_POLY && static_cast<lay_poly_rec *>(d)->npoints > 0) {
            px = static_cast<lay_poly_rec *>(d)->points[0].x;
            py = static_cast<lay_poly_rec *>(d)->points[0].y;
        } else if (t == LAY_PT_PATH && static_cast<lay_path_rec *>(d)->npoints > 0) {
            px = static_cast<lay_path_rec *>(d)->points[0].x;
            py = static_cast<lay_path_rec *>(d)->points[0].y;
        } else {
            has = false;
        }
        if (has)
            L.m(x ? px : py);
    }
}

void ld_pool(mload &L, int i)
{
    if (i < 0 || i >= pooln)
        return;
    const lay_pool_entry *e = pooll[i];
    // Unlike the typed loaders, this one accepts free entries within the pool range, so that
    // programs can walk all of it. For those REFCNT is still read, TYP gives LAY_PT_FREE, and the
    // links give -1.
    bool live = e->data != nullptr;
    static const struct {
        const char *name;
        int pt;
    } kinds[] = {{"CONCHANGE", LAY_PT_CONCHG}, {"DRILL", LAY_PT_DRILL}, {"INIREF", LAY_PT_INTREF},
                 {"LINE", LAY_PT_PATH},        {"MACRO", LAY_PT_MACRO}, {"NREF", LAY_PT_NREF},
                 {"POLY", LAY_PT_POLY},        {"REFTEXT", LAY_PT_NAMEPLC},
                 {"TEXT", LAY_PT_TEXT},        {"UREF", LAY_PT_UNREF}};
    for (const auto &k : kinds)
        if (L.is(k.name)) {
            // The index stays the same and only the type under which it is seen changes; entries
            // of another type give -1.
            L.x(live && e->type == k.pt ? i : -1);
            return;
        }
    if (L.is("LAYER"))
        L.i(live ? l_poollaynum(i) : -1);
    else if (L.is("NXT"))
        L.x(live ? e->next : -1);
    else if (L.is("REF"))
        L.x(live ? e->sub : -1);
    else if (L.is("REFCNT"))
        L.i(e->refs);
    else if (L.is("TYP"))
        L.i(live ? e->type : LAY_PT_FREE);
}

void ld_kvbparam(mload &L, int i)
{
    // The row count is 0 for a null table, so this test also guards the access to lay_ulparfld
    // below.
    if (i < 0 || i >= idx_kvbparamcnt())
        return;
    const ls_param_field &f = lay_ulparfld[i];
    // f.var is an untyped pointer whose cast is chosen by f.type, so each VAL member is filled
    // only when the row has the matching type. VALDBL of an integer row, for example, keeps its
    // prepared value.
    if (L.is("IDCODE"))
        L.i(f.id);
    else if (L.is("TYP"))
        L.i(f.type == LS_PTINT ? 1 : f.type == LS_PTREAL ? 2 : f.type == LS_PTSTR ? 4 : -1);
    else if (L.is("VALDBL") && f.type == LS_PTREAL) {
        double x = *static_cast<const double *>(f.var);
        // Rows of unit 1 are converted from database units to metres, and the row with id 3012
        // takes a further factor of 96: a stored 1 there gives 0.00254. Other units pass
        // unchanged.
        if (f.unit == 1) {
            x *= LAY_UL_DSU2M;
            if (f.id == 3012)
                x *= 96.0;
        }
        L.d(x);
    } else if (L.is("VALINT") && f.type == LS_PTINT)
        L.i(*static_cast<const int *>(f.var));
    else if (L.is("VALSTR") && f.type == LS_PTSTR)
        L.s(static_cast<const char *>(f.var));
}

// The point k of polygon or path owner oi; a polygon or path whose scan
// callback runs gives the plan coordinates the callback sees.
void ld_point(mload &L, int ot, int oi, int k)
{
    const lay_poly_point *pts = nullptr;
    int n = 0;
    if (ot == LAY_IX_POLY && liveof(oi, LAY_PT_POLY)) {
        lay_poly_rec *r = rec<lay_poly_rec>(oi);
        // The count always comes from the record, also when the points are taken from scanpolypl,
        // so that array must hold at least as many points as the record. The match is by record
        // address; other polygons read during the callback give their own stored points.
        n = r->npoints;
        pts = r == scanpolyp && scanpolypl ? scanpolypl : r->points;
    } else if (ot == LAY_IX_LINE && liveof(oi, LAY_PT_PATH)) {
        lay_path_rec *r = rec<lay_path_rec>(oi);
        n = r->npoints;
        pts = r == scanpathp && scanpathpl ? scanpathpl : r->points;
    }
    if (!pts || k < 0 || k >= n)
        return;
    if (L.is("TYP"))
        L.i(pts[k].kind);
    else if (L.is("X"))
        L.m(pts[k].x);
    else if (L.is("Y"))
        L.m(pts[k].y);
}

void ld_plain(mload &L, int t, int i)
{
    // Table positions, figure nodes and L_POOL entries are handled first, each with its own range
    // check, because the pool type check after this switch would refuse them.
    switch (t) {
    case LAY_IX_KVBPARAM:
        ld_kvbparam(L, i);
        return;
    case LAY_IX_ALTPLNAME:
        if (i >= 0 && i < caltphn && L.is("PLNAME"))
            L.s(caltphl[i]);
        return;
    case LAY_IX_CNET:
        ld_cnet(L, i);
        return;
    case LAY_IX_CPART:
        ld_cpart(L, i);
        return;
    case LAY_IX_CPIN:
        ld_cpin(L, i);
        return;
    case LAY_IX_FIGURE:
        ld_figure(L, i);
        return;
    case LAY_IX_LEVEL:
        if (i >= 0 && i < levin && L.is("LEVVAL"))
            L.i(levil[i]);
        return;
    case LAY_IX_POOL:
        ld_pool(L, i);
        return;
    case LAY_IX_POWLAYER:
        // One check covers both powlaynet and powlevel, which are indexed by the same power layer
        // number.
        if (i < 0 || i >= LAY_NPOWLAY)
            return;
        if (L.is("CNET"))
            L.x(cp.powlaynet[i]);
        else if (L.is("LEVEL"))
            L.x(powlevel[i] >= 0 && powlevel[i] < levin ? powlevel[i] : -1);
        return;
    default:
        break;
    }
    // The remaining types are pool entries of one type each.
    if (chkpoolidx(i, t))
        return;
    // chkpoolidx has confirmed that the entry is live and of the pool type belonging to t; each
    // cast of d below rests on that.
    void *d = pooll[i]->data;
    switch (t) {
    case LAY_IX_ATTRIBUTE: {
        // The data of an attribute entry is its value text itself. The name is stored once
        // removed, in the definition entry that sub points to, and stays unfilled when that entry
        // is not live.
        if (L.is("VALUE"))
            L.s(static_cast<const char *>(d));
        else if (L.is("NAME") && liveof(pooll[i]->sub, LAY_PT_ATTRDEF))
            L.s(static_cast<const char *>(pooll[pooll[i]->sub]->data));
        return;
    }
    case LAY_IX_CONCHANGE: {
        const lay_conchange *c = static_cast<const lay_conchange *>(d);
        if (L.is("ITEM1"))
            L.i(c->itema);
        else if (L.is("ITEM2"))
            L.i(c->itemb);
        else if (L.is("MODE"))
            L.i(c->kind);
        else if (L.is("PART1"))
            L.i(c->parta);
        else if (L.is("PART2"))
            L.i(c->partb);
        return;
    }
    case LAY_IX_DRILL: {
        const lay_drill_rec *r = static_cast<const lay_drill_rec *>(d);
        if (L.is("CLASS"))
            L.i(r->dclass);
        else if (L.is("RAD"))
            L.m(r->radius);
        else if (L.is("X"))
            L.m(r->x);
        else if (L.is("Y"))
            L.m(r->y);
        return;
    }
    case LAY_IX_INIREF:
        if (L.is("TYP"))
            L.i(static_cast<const lay_int_ref *>(d)->kind);
        return;
    case LAY_IX_LINE: {
        // LAYER and TREE come from the path record here, whereas L_FIGURE takes the members of the
        // same names from the figure node.
        const lay_path_rec *r = static_cast<const lay_path_rec *>(d);
        if (L.is("LAYER"))
            L.i(r->layer);
        else if (L.is("PN"))
            L.i(r->npoints);
        else if (L.is("TREE"))
            L.i(r->net);
        else if (L.is("WIDTH"))
            L.m(r->width);
        return;
    }
    case LAY_IX_MACRO: {
        const lay_macro_header *r = static_cast<const lay_macro_header *>(d);
        if (L.is("CLASS"))
            L.i(r->ddbclass);
        else if (L.is("COMP"))
            L.i(r->loadstate);
        else if (L.is("MLX"))
            L.m(r->lx);
        else if (L.is("MLY"))
            L.m(r->ly);
        else if (L.is("MNX"))
            L.m(r->ox);
        else if (L.is("MNY"))
            L.m(r->oy);
        else if (L.is("MUX"))
            L.m(r->ux);
        else if (L.is("MUY"))
            L.m(r->uy);
        else if (L.is("NAME"))
            L.s(r->name);
        return;
    }
    case LAY_IX_NREF: {
        const lay_named_ref *r = static_cast<const lay_named_ref *>(d);
        // X, Y, ANGLE and MIRROR are settled by the shared helper, so only the members particular
        // to a named reference remain below.
        if (ld_place(L, r->x, r->y, r->angle, r->mirror))
            return;
        if (L.is("LAYOFF"))
            L.i(r->layer);
        else if (L.is("MACRO"))
            L.x(refmac(i));
        else if (L.is("NAME"))
            L.s(r->name);
        return;
    }
    case LAY_IX_POLY: {
        const lay_poly_rec *r = static_cast<const lay_poly_rec *>(d);
        if (L.is("LAYER"))
            L.i(r->layer);
        else if (L.is("MVIS"))
            L.i(r->mirvis);
        else if (L.is("PN"))
            L.i(r->npoints);
        else if (L.is("TREE"))
            L.i(r->net);
        else if (L.is("TYP"))
            L.i(r->ptype);
        return;
    }
    case LAY_IX_REFTEXT: {
        const lay_name_place *r = static_cast<const lay_name_place *>(d);
        if (ld_place(L, r->x, r->y, r->angle, r->mirror))
            return;
        if (L.is("MODE"))
            L.i(r->reserved);
        else if (L.is("SIZE"))
            L.d(r->size * TEXTM);
        return;
    }
    case LAY_IX_TEXT: {
        const lay_text_rec *r = static_cast<const lay_text_rec *>(d);
        if (ld_place(L, r->x, r->y, r->angle, r->mirror))
            return;
        if (L.is("LAYER"))
            L.i(r->layer);
        else if (L.is("MODE"))
            L.i(r->mode);
        else if (L.is("SIZE"))
            L.d(r->size * TEXTM);
        else if (L.is("STR"))
            L.s(r->text);
        return;
    }
    case LAY_IX_UREF: {
        const lay_unnamed_ref *r = static_cast<const lay_unnamed_ref *>(d);
        if (ld_place(L, r->x, r->y, r->angle, r->mirror))
            return;
        if (L.is("LAYOFF"))
            L.i(r->layer);
        else if (L.is("MACRO"))
            L.x(refmac(i));
        else if (L.is("TREE"))
            L.i(r->net);
        return;
    }
    default:
        return;
    }
}

// The member's row, after giving v the member's type (an index member -1);
// null for a type or member outside the table.
const ul_idxmember *prepare(int t, int member, ul_value *v)
{
    // Both numbers come from the caller and are checked before ul_sysidx is read; with a null
    // result the loaders return 0 and store nothing further.
    if (t < 0 || t >= UL_IDXMAX || member < 0 || member >= ul_sysidx[t].membercount)
        return nullptr;
    const ul_idxmember *m = &ul_sysidx[t].members[member];
    // Setting the type first means that a member no loader fills still has a value of its declared
    // type, and an unfilled index member reads as -1, which no loader follows.
    if (m->type == UL_TIDX)
        uli_setidx(v, -1);
    else if (uli_recastvalue(v, m->type) < 0)
        return nullptr;
    return m;
}

} // namespace

int lay_loadiv(void *, int t, int i, int member, ul_value *v)
{
    const ul_idxmember *m = prepare(t, member, v);
    if (!m)
        return 0;
    // Global variables belong to the interpreter, so its own loader fills them; this must come
    // before ld_plain, which has no case for the type.
    if (t == LAY_IX_GLOBALVAR)
        return idx_loadglobalvar(i, member, v);
    mload L{m->name, v, 0};
    ld_plain(L, t, i);
    return L.res;
}

int lay_loadoiv(void *ctx, int ot, int oi, int it, int ii, int member, ul_value *v)
{
    const ul_idxmember *m = prepare(it, member, v);
    if (!m)
        return 0;
    // A point has no plain index: its position means something only together with its polygon or
    // path, so the owner must be passed on instead of being cast away.
    if (it == LAY_IX_POINT) {
        mload L{m->name, v, 0};
        ld_point(L, ot, oi, ii);
        return L.res;
    }
    // For a pin whose owner or position is bad the cast yields -1, which ld_cpin refuses through
    // pinrec, so the member keeps its prepared value.
    int plain = ii;
    lay_castoiv(ctx, ot, oi, it, ii, &plain);
    return lay_loadiv(ctx, it, plain, member, v);
}
