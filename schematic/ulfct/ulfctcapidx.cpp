// Capture model index types of the User Language: enumeration steps, steps
// through an outer element and member loads over the pool, the figure
// list, the wire segments, the level and net tables and the editor's
// parameter table. Every value is checked before it is followed.
#include "schematic/ulfct/ulfctcapidx.h"

#include <string.h>

#include "compiler/ultables.h"
#include "schematic/capnet.h"
#include "schematic/cappname.h"
#include "schematic/capsetup.h"
#include "ulang/ulvalue.h"

namespace schematic {

// The node that the last lookup or enumeration step stopped at, kept as a shortcut. cap_pooltofig
// reuses it when its poolidx equals the wanted slot and c_cvalfelem accepts it; otherwise the list
// is walked.
cap_figure_node *cache_felp;

// Drops the cached node and the scan polygon together. Afterwards cap_pooltofig has to walk the
// figure list, and ld_point reads the points stored in the polygon.
void cap_idxreset(void)
{
    cache_felp = nullptr;
    scanpolyp = nullptr;
    scanpolypl = nullptr;
}

// Gives -1 for index types that are not tied to one pool type, such as CAP_IX_FIGURE, CAP_IX_POOL
// or CAP_IX_CNET. chkpoolidx turns that -1 into a mismatch, while figfrom reads a pool type of -1
// as "accept every live slot", so the two uses must not be mixed up.
int idxtopooltyp(int t)
{
    switch (t) {
    case CAP_IX_ATTRIBUTE:
        return CAP_PT_ATTRVAL;
    case CAP_IX_BUSTAP:
        return CAP_PT_BUSTAP;
    case CAP_IX_CONBASE:
        return CAP_PT_CON;
    case CAP_IX_INIREF:
        return CAP_PT_IREF;
    case CAP_IX_MACRO:
        return CAP_PT_MACRO;
    case CAP_IX_NREF:
        return CAP_PT_NREF;
    case CAP_IX_POLY:
        return CAP_PT_POLY;
    case CAP_IX_REFTEXT:
        return CAP_PT_TRANS;
    case CAP_IX_TEXT:
        return CAP_PT_TEXT;
    case CAP_IX_UREF:
        return CAP_PT_UREF;
    default:
        return -1;
    }
}

namespace {

// A live slot (with its block) of pool type pt.
bool liveof(int idx, int pt)
{
    return ci_validslot(idx) && pooll[idx]->data && pooll[idx]->type == pt;
}

// An unchecked cast: the caller must first have proved the slot live and of the pool type that
// belongs to T, through liveof, nodetype or chkpoolidx.
template <class T> T *rec(int idx)
{
    return static_cast<T *>(pooll[idx]->data);
}

// A current node whose slot is live: its pool type, else -1.
int nodetype(const cap_figure_node *n)
{
    int i = n->poolidx;
    return ci_validslot(i) && pooll[i]->data ? pooll[i]->type : -1;
}

} // namespace

// The sense is the reverse of liveof: 0 means that slot idx is live and fits index type t, 1 means
// that it must not be followed.
int chkpoolidx(int idx, int t)
{
    int pt = idxtopooltyp(t);
    return pt >= 0 && liveof(idx, pt) ? 0 : 1;
}

// Maps a pool slot to the figure node that holds it, trying the cached node first and then the
// list from its head. A live slot that no current node holds, such as a macro reached through a
// placement, gives null.
cap_figure_node *cap_pooltofig(int idx)
{
    if (!ci_validslot(idx) || !pooll[idx]->data)
        return nullptr;
    if (cache_felp && cache_felp->poolidx == idx && c_cvalfelem(cache_felp))
        return cache_felp;
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (n->poolidx == idx) {
            cache_felp = n;
            return n;
        }
    return nullptr;
}

// The parameter table ends at the first entry with a negative type. The count is taken by walking
// the table, and it is the bound that ld_kvbparam checks before indexing.
int idx_kvbparamcnt(void)
{
    int n = 0;
    while (modparsetfld[n].type >= 0)
        n++;
    return n;
}

// Finds the line whose chain holds the tap and returns its slot; *base becomes the number of
// segments of the lines before it. With lines of 3 and 2 segments and a tap on the second, sum is
// 3 when the tap is met, so *base is 3. A tap on no current line gives -1 and leaves *base at 0.
int flatscantapcon(int tap, int *base)
{
    *base = 0;
    if (!liveof(tap, CAP_PT_BUSTAP))
        return -1;
    int sum = 0;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (nodetype(n) != CAP_PT_CON)
            continue;
        // The tap chain of a line: its ref, then the taps' next links.
        int guard = pooln;
        // A chain without repeats cannot have more than pooln slots, so the guard ends the walk
        // even if the links form a loop. Each link is checked before it is used as an index.
        for (int k = pooll[n->poolidx]->ref; ci_validslot(k) && guard-- > 0; k = pooll[k]->next)
            if (k == tap) {
                *base = sum;
                return n->poolidx;
            }
        sum += rec<cap_connection>(n->poolidx)->sn;
    }
    return -1;
}

// Turns a flat segment number into its line and the segment's position there, by taking off the
// counts of earlier lines. With lines of 3 and 2 segments, flat 4 fails 4 < 3, becomes 1, and 1 <
// 2 gives the second line with *segidx 1. On null *segidx is left alone. The numbering depends on
// figure list order, so flatbase, segcount and flatscantapcon must count the same nodes in the
// same order.
cap_figure_node *cap_flatseg(int flat, int *segidx)
{
    if (flat < 0)
        return nullptr;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (nodetype(n) != CAP_PT_CON)
            continue;
        int sn = rec<cap_connection>(n->poolidx)->sn;
        if (flat < sn) {
            *segidx = flat;
            return n;
        }
        flat -= sn;
    }
    return nullptr;
}

namespace {

// ---- Top-level steps ------------------------------------------------------------

// The first figure node at or after n whose slot has pool type pt (any live
// slot for pt -1): its slot, cached; -1 none.
int figfrom(cap_figure_node *n, int pt)
{
    for (; n; n = n->next) {
        int t = nodetype(n);
        if (t >= 0 && (pt < 0 || t == pt)) {
            // Caching the node lets the next enumeration step, which looks its cursor up through
            // cap_pooltofig, go on from here instead of searching from the head of the list.
            cache_felp = n;
            return n->poolidx;
        }
    }
    return -1;
}

// The live slot of type pt after `after`, -1 none.
int poolfrom(int after, int pt)
{
    for (int k = after < 0 ? 0 : after + 1; k < pooln; k++)
        if (liveof(k, pt))
            return k;
    return -1;
}

// The upper bound of the flat segment numbers: 3 and 2 segments give 5, so the valid numbers are 0
// to 4.
int segcount()
{
    int n = 0;
    for (cap_figure_node *f = figlist; f; f = f->next)
        if (nodetype(f) == CAP_PT_CON)
            n += rec<cap_connection>(f->poolidx)->sn;
    return n;
}

// Entries of a type whose value is a position, -1 for the others.
int tablecount(int t)
{
    // The counts are read anew at each step, so a table that changes size during an enumeration is
    // measured at its present length. The -1 sends cap_getidx on to the pool or figure list walk.
    switch (t) {
    case CAP_IX_KVBPARAM:
        return idx_kvbparamcnt();
    case CAP_IX_CNET:
        return netcnt;
    case CAP_IX_LEVEL:
        return levcnt;
    case CAP_IX_POOL:
        return pooln;
    case CAP_IX_CONSEG:
        return segcount();
    case CAP_IX_GLOBALVAR:
        return uli_globvarcount();
    default:
        return -1;
    }
}

// These types are enumerated in figure list order, so slots held by no current node do not appear.
// Attributes and points are in neither this set nor the pool walk, because they are positions that
// mean something only within an outer element.
bool isfigtype(int t)
{
    return t == CAP_IX_FIGURE || t == CAP_IX_CONBASE || t == CAP_IX_INIREF || t == CAP_IX_NREF ||
           t == CAP_IX_POLY || t == CAP_IX_TEXT || t == CAP_IX_UREF;
}

// ---- Chains of an outer element ---------------------------------------------------

// First flat segment number of line slot con, -1 when it is not current.
int flatbase(int con)
{
    // With lines of 3, 2 and 4 segments the third starts at 3 + 2 = 5. A live line slot that is
    // not on the figure list has no flat numbers, hence the -1 after the loop.
    int sum = 0;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (nodetype(n) != CAP_PT_CON)
            continue;
        if (n->poolidx == con)
            return sum;
        sum += rec<cap_connection>(n->poolidx)->sn;
    }
    return -1;
}

// The slot after k (from the head of the chain when k < 0) of pool type pt
// in the modifier chain of slot owner, which ends at the macro of a
// placement; -1 none.
int chainnext(int owner, int k, int pt)
{
    // A negative k starts at the owner's ref, the head of the chain; otherwise the walk resumes at
    // the link after k. The guard bounds it as in flatscantapcon.
    int s = k < 0 ? pooll[owner]->ref : ci_validslot(k) ? pooll[k]->next : -1;
    for (int guard = pooln; ci_validslot(s) && guard-- > 0; s = pooll[s]->next) {
        // Without this stop the walk would run on through the macro's own next link and could
        // return slots that are no modifiers of this placement.
        if (pooll[s]->type == CAP_PT_MACRO)
            return -1;
        if (pooll[s]->data && pooll[s]->type == pt)
            return s;
    }
    return -1;
}

// An attribute value of a placement's chain that has a named definition.
bool namedattr(int s)
{
    if (!liveof(s, CAP_PT_ATTRVAL))
        return false;
    // The ref of an attribute value leads to its definition, whose block is the name as plain
    // text. Values with an empty name are not counted, so they take up no attribute position.
    int d = pooll[s]->ref;
    return liveof(d, CAP_PT_ATTRDEF) && rec<char>(d)[0] != 0;
}

// Slot of attribute position pos of named placement nref, -1 none.
int attrslot(int nref, int pos)
{
    if (pos < 0 || !liveof(nref, CAP_PT_NREF))
        return -1;
    // pos is counted down on named attributes only, because namedattr is tested first. For a chain
    // of A, an unnamed value and B, position 1 drops to 0 at A, skips the unnamed value and
    // matches at B. cap_getidxof and cap_loadoiv both come through here, which keeps their
    // positions in step.
    for (int s = chainnext(nref, -1, CAP_PT_ATTRVAL); s >= 0; s = chainnext(nref, s, CAP_PT_ATTRVAL))
        if (namedattr(s) && pos-- == 0)
            return s;
    return -1;
}

// The net at position pos of level lev's net list, -1 none.
int levnet(int lev, int pos)
{
    if (lev < 0 || lev >= levcnt || !levlist[lev] || pos < 0 || pos >= levlist[lev]->cnn)
        return -1;
    // The number stored in the level is checked against the net table before it is handed on;
    // ld_cnet then checks that the table entry itself is present.
    int n = levlist[lev]->nets[pos];
    return n >= 0 && n < netcnt ? n : -1;
}

} // namespace

// One step of a top-level enumeration: a negative cursor asks for the first element, otherwise for
// the one after cursor. The end, an unknown type and a stale cursor all show as -1 in *res; the
// return value is 0 in each case.
int cap_getidx(void *, int t, int cursor, int *res)
{
    *res = -1;
    if (t < 0 || t >= UL_IDXMAX)
        return 0;
    int n = tablecount(t);
    if (n >= 0) {
        // The sum is widened because cursor may be the largest int. Adding 1 in int would
        // overflow, whereas here next is simply not below n and *res stays -1.
        long long next = cursor < 0 ? 0 : static_cast<long long>(cursor) + 1;
        if (next < n)
            *res = static_cast<int>(next);
        return 0;
    }
    if (t == CAP_IX_BUSTAP || t == CAP_IX_MACRO || t == CAP_IX_REFTEXT) {
        *res = poolfrom(cursor, idxtopooltyp(t));
        return 0;
    }
    if (!isfigtype(t))
        return 0;
    int pt = t == CAP_IX_FIGURE ? -1 : idxtopooltyp(t);
    if (cursor < 0) {
        // A new enumeration starts without the node of an earlier one; figfrom sets the cache
        // again as soon as it finds a match.
        cache_felp = nullptr;
        *res = figfrom(figlist, pt);
        return 0;
    }
    cap_figure_node *node = cap_pooltofig(cursor);
    // The cursor must still be on the figure list and of the enumerated type. If the program
    // removed that element inside its loop, there is no place to go on from and the enumeration
    // ends.
    if (!node || (pt >= 0 && pooll[cursor]->type != pt))
        return 0;
    *res = figfrom(node->next, pt);
    return 0;
}

// Steps through the elements inside element oi. What *res means depends on the pair: a pool slot
// for taps and reference texts, a flat segment number for segments, and a position within the
// outer element for nets, attributes and points. cap_loadoiv must read the values in the same way.
// Pairs not handled here give -1.
int cap_getidxof(void *, int ot, int oi, int it, int cursor, int *res)
{
    *res = -1;
    if (ot == CAP_IX_CONBASE && it == CAP_IX_BUSTAP) {
        if (liveof(oi, CAP_PT_CON))
            *res = chainnext(oi, cursor, CAP_PT_BUSTAP);
    } else if (ot == CAP_IX_CONBASE && it == CAP_IX_CONSEG) {
        int base = liveof(oi, CAP_PT_CON) ? flatbase(oi) : -1;
        if (base < 0)
            return 0;
        // Flat numbers of a line run from base to base + sn - 1. With base 3 and sn 2 the steps
        // give 3, then 4, and 5 ends the loop. A cursor that belongs to an earlier line fails k >=
        // base.
        long long k = cursor < 0 ? base : static_cast<long long>(cursor) + 1;
        if (k >= base && k < base + rec<cap_connection>(oi)->sn)
            *res = static_cast<int>(k);
    } else if (ot == CAP_IX_LEVEL && it == CAP_IX_CNET) {
        if (oi < 0 || oi >= levcnt || !levlist[oi])
            return 0;
        long long k = cursor < 0 ? 0 : static_cast<long long>(cursor) + 1;
        if (k < levlist[oi]->cnn)
            *res = static_cast<int>(k);
    } else if (ot == CAP_IX_NREF && it == CAP_IX_ATTRIBUTE) {
        int k = cursor < 0 ? 0 : cursor + 1;
        if (cursor < 0x7fffffff && attrslot(oi, k) >= 0)
            *res = k;
    } else if (ot == CAP_IX_NREF && it == CAP_IX_REFTEXT) {
        if (liveof(oi, CAP_PT_NREF))
            *res = chainnext(oi, cursor, CAP_PT_TRANS);
    } else if (ot == CAP_IX_POLY && it == CAP_IX_POINT) {
        if (!liveof(oi, CAP_PT_POLY))
            return 0;
        long long k = cursor < 0 ? 0 : static_cast<long long>(cursor) + 1;
        if (k < rec<cap_polygon>(oi)->pn)
            *res = static_cast<int>(k);
    }
    return 0;
}

// An index value passes between types unchanged, and nothing is verified here. A value that does
// not suit its new type is caught when a member is loaded, where the load functions test range,
// liveness and pool type.
int cap_castoiv(void *, int, int, int, int v, int *res)
{
    *res = v;
    return 0;
}

// ---- Members --------------------------------------------------------------------------

namespace {

// One member load: the member's name and the value to fill.
struct mload {
    const char *name;
    ul_value *v;
    int res;                    // -1 out of memory
    bool is(const char *n) const { return strcmp(name, n) == 0; }
    void i(int x) { uli_setint(v, x); }
    void d(double x) { uli_setdbl(v, x); }
    void m(double dsu) { uli_setdbl(v, dsu * CAP_UL_DSU2M); }
    // A wire coordinate in 0.1 mm.
    void w(int c) { uli_setdbl(v, c * CAP_DSU01 * CAP_UL_DSU2M); }
    void x(int idx) { uli_setidx(v, idx); }
    void s(const char *t)
    {
        // The failure is kept in res because the ld_ functions return nothing of it; cap_loadiv
        // and cap_loadoiv hand res back to their caller.
        if (uli_setstr(v, t) < 0)
            res = -1;
    }
};

// A stored size of 1 is 96 database units, or 96 * 0.0000264583 = 0.00254 m, which is the inverse
// of CAP_UL_M2TEXT.
const double TEXTM = 96.0 * CAP_UL_DSU2M;     // stored text size to metres

// The placement members shared by placements, texts and transforms: ANGLE,
// MIRROR, X, Y. True when the member was one of them.
bool ld_place(mload &L, double x, double y, double angle, int mirror)
{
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

// The macro behind a placement, -1 when it is not live.
int refmac(int idx)
{
    // The slot given by c_getrefmac is checked again, so that the program receives either a live
    // macro or -1.
    int m = c_getrefmac(idx);
    return liveof(m, CAP_PT_MACRO) ? m : -1;
}

// Start point of a line's first segment, 0.1 mm.
void linestart(const cap_connection *c, int *x, int *y)
{
    *x = c->vertical ? c->coord : c->seg[0].from;
    *y = c->vertical ? c->seg[0].from : c->coord;
}

void ld_kvbparam(mload &L, int i)
{
    if (i < 0 || i >= idx_kvbparamcnt())
        return;
    // The type of the entry decides what var points to, so the VAL members compare it before they
    // cast. Asking for a member of another type leaves the value as prepare set it.
    const ls_param_field &f = modparsetfld[i];
    if (L.is("IDCODE"))
        L.i(f.id);
    else if (L.is("TYP"))
        L.i(f.type == LS_PTINT ? 1 : f.type == LS_PTREAL ? 2 : f.type == LS_PTSTR ? 4 : -1);
    else if (L.is("VALDBL") && f.type == LS_PTREAL) {
        double x = *static_cast<const double *>(f.var);
        if (f.unit == 1)
            x *= CAP_UL_DSU2M;
        // The text height is kept in units of 96 database units.
        if (f.id == 2011)
            x *= 96.0;
        L.d(x);
    } else if (L.is("VALINT") && f.type == LS_PTINT)
        L.i(*static_cast<const int *>(f.var));
    else if (L.is("VALSTR") && f.type == LS_PTSTR)
        L.s(static_cast<const char *>(f.var));
}

void ld_cnet(mload &L, int i)
{
    if (i < 0 || i >= netcnt || !netlist[i])
        return;
    const cap_net *n = netlist[i];
    if (L.is("BUSID"))
        L.i(n->busid);
    else if (L.is("BUSNET")) {
        // The bus is named by its net number: the first plan net of that
        // number, else the first net of it.
        int found = -1;
        for (int k = 0; n->busnet >= 0 && k < netcnt; k++)
            if (netlist[k] && netlist[k]->number == n->busnet) {
                // An entry with a negative busid wins at once, while others are remembered as a
                // fallback. If entries 4 (busid 2) and 9 (busid -1) both carry the wanted number,
                // the result is 9; without entry 9 it is 4.
                if (netlist[k]->busid < 0) {
                    found = k;
                    break;
                }
                if (found < 0)
                    found = k;
            }
        L.x(found);
    } else if (L.is("INTNUM"))
        L.i(n->intnum);
    else if (L.is("NAME"))
        L.s(n->name);
    else if (L.is("NETGLO"))
        L.i(n->netglo);
    else if (L.is("NUMBER"))
        L.i(n->number);
    else if (L.is("REFCNT"))
        L.i(n->refcnt);
}

void ld_level(mload &L, int i)
{
    if (i < 0 || i >= levcnt || !levlist[i])
        return;
    const cap_level *l = levlist[i];
    if (L.is("BUSFLAG"))
        L.i(l->busflag);
    else if (L.is("CNN"))
        L.i(l->cnn);
    else if (L.is("DISPLAY"))
        L.i(l->display);
    else if (L.is("ERRFLAG"))
        L.i(l->errflag);
    else if (L.is("HIGHLIGHT"))
        L.i(l->highlight);
    else if (L.is("IDNUM"))
        L.i(l->idnum);
    else if (L.is("SEGFLAG"))
        L.i(l->segflag);
}

void ld_conseg(mload &L, int flat)
{
    int k = 0;
    cap_figure_node *n = cap_flatseg(flat, &k);
    if (!n)
        return;
    const cap_connection *c = rec<cap_connection>(n->poolidx);
    // from and to run along the line and coord lies across it. A vertical line with coord 50 and a
    // segment from 10 to 30 therefore has the ends (50, 10) and (50, 30), before w converts them
    // to metres.
    const cap_segment &s = c->seg[k];
    if (L.is("ATTRIB"))
        L.i(s.attrib);
    else if (L.is("BUSFLAG"))
        L.i(s.busflag);
    else if (L.is("CON"))
        L.x(n->poolidx);
    else if (L.is("GROUP"))
        L.i((s.attrib & CAP_SEG_GROUP) ? 1 : 0);
    else if (L.is("MINLCOORD"))
        L.w(s.from);
    else if (L.is("MINUCOORD"))
        L.w(s.to);
    else if (L.is("X1"))
        L.w(c->vertical ? c->coord : s.from);
    else if (L.is("Y1"))
        L.w(c->vertical ? s.from : c->coord);
    else if (L.is("X2"))
        L.w(c->vertical ? c->coord : s.to);
    else if (L.is("Y2"))
        L.w(c->vertical ? s.to : c->coord);
}

void ld_figure(mload &L, int i)
{
    // A node found here also proves that slot i is live, which the direct reads of pooll[i] below
    // rely on. Loading several members of one figure in a row finds the node through the cache.
    cap_figure_node *n = cap_pooltofig(i);
    if (!n)
        return;
    int t = pooll[i]->type;
    void *d = pooll[i]->data;
    static const struct {
        const char *name;
        int pt;
    } kinds[] = {{"CONBASE", CAP_PT_CON}, {"NREF", CAP_PT_NREF}, {"POLY", CAP_PT_POLY},
                 {"TEXT", CAP_PT_TEXT},   {"UREF", CAP_PT_UREF}};
    for (const auto &k : kinds)
        if (L.is(k.name)) {
            // The typed members act as a test of the figure's kind: they return the same slot
            // number if the type fits and -1 otherwise.
            L.x(t == k.pt ? i : -1);
            return;
        }
    // At most one of these three pointers is set, so the conditional chains below pick the
    // matching record. For lines and polygons all three are null and the final default applies.
    const cap_uref *ur = t == CAP_PT_UREF ? static_cast<const cap_uref *>(d) : nullptr;
    const cap_nref *nr = t == CAP_PT_NREF ? static_cast<const cap_nref *>(d) : nullptr;
    const cap_text *tx = t == CAP_PT_TEXT ? static_cast<const cap_text *>(d) : nullptr;
    if (L.is("ANGLE"))
        L.d(ur ? ur->angle : nr ? nr->angle : tx ? tx->angle : 0.0);
    else if (L.is("DELAGE"))
        L.i(n->delage);
    else if (L.is("INSAGE"))
        L.i(n->insage);
    else if (L.is("FIXED"))
        L.i((n->flags & CAP_FL_FIXED) ? 1 : 0);
    else if (L.is("GROUP"))
        L.i((n->flags & CAP_FL_GROUP) ? 1 : 0);
    else if (L.is("LEVN"))
        L.i(n->levcount);
    else if (L.is("MIRROR"))
        L.i(ur ? ur->mirror : nr ? (nr->mirror & 1) : tx ? tx->mirror : 0);
    else if (L.is("NAME"))
        L.s(nr ? nr->name : tx ? tx->str : "");
    else if (L.is("POOL"))
        L.x(i);
    else if (L.is("RLX"))
        L.w(n->rlx);
    else if (L.is("RLY"))
        L.w(n->rly);
    else if (L.is("RUX"))
        L.w(n->rux);
    else if (L.is("RUY"))
        L.w(n->ruy);
    else if (L.is("SIZE"))
        L.d(tx ? tx->size * TEXTM : 0.0);
    else if (L.is("TYP")) {
        // The last value covers each remaining pool type that a node can hold, for instance
        // CAP_PT_IREF.
        L.i(t == CAP_PT_POLY   ? 1
            : t == CAP_PT_CON  ? 2
            : t == CAP_PT_NREF ? 3
            : t == CAP_PT_UREF ? 4
            : t == CAP_PT_TEXT ? 5
                               : 6);
    } else if (L.is("X") || L.is("Y")) {
        bool isx = L.is("X");
        if (ur)
            L.m(isx ? ur->x : ur->y);
        else if (nr)
            L.m(isx ? nr->x : nr->y);
        else if (tx)
            L.m(isx ? tx->x : tx->y);
        else if (t == CAP_PT_POLY && static_cast<const cap_polygon *>(d)->pn > 0) {
            // An empty polygon has no first point, so X and Y keep the value from prepare. These
            // are the stored points even while a scan callback runs; the plan coordinates are
            // given by ld_point.
            const lay_poly_point &p = static_cast<const cap_polygon *>(d)->pts[0];
            L.m(isx ? p.x : p.y);
        } else if (t == CAP_PT_CON) {
            int x, y;
            linestart(static_cast<const cap_connection *>(d), &x, &y);
            L.w(isx ? x : y);
        }
    }
}

void ld_pool(mload &L, int i)
{
    if (!ci_validslot(i))
        return;
    const cap_pool_entry *e = pooll[i];
    // A valid slot may have no block. It then reports no links, no typed index and the type
    // CAP_PT_FREE, whatever its other fields still contain.
    bool live = e->data != nullptr;
    static const struct {
        const char *name;
        int pt;
    } kinds[] = {{"BUSTAP", CAP_PT_BUSTAP}, {"CONBASE", CAP_PT_CON},  {"INIREF", CAP_PT_IREF},
                 {"MACRO", CAP_PT_MACRO},   {"NREF", CAP_PT_NREF},    {"POLY", CAP_PT_POLY},
                 {"REFTEXT", CAP_PT_TRANS}, {"TEXT", CAP_PT_TEXT},    {"UREF", CAP_PT_UREF}};
    for (const auto &k : kinds)
        if (L.is(k.name)) {
            L.x(live && e->type == k.pt ? i : -1);
            return;
        }
    if (L.is("NXT"))
        L.x(live ? e->next : -1);
    else if (L.is("REF"))
        L.x(live ? e->ref : -1);
    else if (L.is("REFCNT"))
        L.i(e->refcnt);
    else if (L.is("TYP"))
        L.i(live ? e->type : CAP_PT_FREE);
}

void ld_bustap(mload &L, int i)
{
    const cap_bustap *b = rec<cap_bustap>(i);
    if (L.is("ANGLE")) {
        L.d(b->angle);
        return;
    }
    if (L.is("MINCOORD")) {
        L.w(b->pos);
        return;
    }
    if (L.is("MIRROR")) {
        L.i(b->mirror);
        return;
    }
    if (L.is("NAME")) {
        L.s(b->name);
        return;
    }
    if (L.is("SEGIDX")) {
        L.i(b->segidx);
        return;
    }
    // Finding the line means walking the figure list and its tap chains, so the members stored in
    // the tap itself are answered above. If no current line holds the tap, CON is -1 and SEG, X
    // and Y are left as prepared.
    int base = 0;
    int con = flatscantapcon(i, &base);
    if (L.is("CON"))
        L.x(con);
    else if (con < 0)
        return;
    else if (L.is("SEG"))
        L.x(base + b->segidx);
    else if (L.is("X") || L.is("Y")) {
        // pos is measured along the line and coord across it, so the line's direction decides
        // which one is x.
        const cap_connection *c = rec<cap_connection>(con);
        int x = c->vertical ? c->coord : b->pos;
        int y = c->vertical ? b->pos : c->coord;
        L.w(L.is("X") ? x : y);
    }
}

void ld_conbase(mload &L, int i)
{
    const cap_connection *c = rec<cap_connection>(i);
    if (L.is("MAJCOORD"))
        L.w(c->coord);
    else if (L.is("ORI"))
        L.i(c->vertical ? 1 : 0);
    else if (L.is("SN"))
        L.i(c->sn);
    else if (L.is("X") || L.is("Y")) {
        int x, y;
        linestart(c, &x, &y);
        L.w(L.is("X") ? x : y);
    }
}

void ld_macro(mload &L, int i)
{
    const cap_macro *r = rec<cap_macro>(i);
    if (L.is("CLASS"))
        L.i(r->elclass);
    else if (L.is("COMP"))
        L.i(r->comp);
    else if (L.is("MLX"))
        L.m(r->mlx);
    else if (L.is("MLY"))
        L.m(r->mly);
    else if (L.is("MNX"))
        L.m(r->mnx);
    else if (L.is("MNY"))
        L.m(r->mny);
    else if (L.is("MUX"))
        L.m(r->mux);
    else if (L.is("MUY"))
        L.m(r->muy);
    else if (L.is("NAME"))
        L.s(r->name);
    else if (L.is("PNAMEPAT")) {
        char pat[CAP_MAXNAME + 1] = "";
        // The pattern is looked up for class 801 alone, with the default pattern taking over when
        // c_findnamepat reports a nonzero result. Macros of other classes give an empty string.
        if (r->elclass == 801 && c_findnamepat(i, pat) != 0)
            strcpy(pat, CAP_PNDEFPAT);
        L.s(pat);
    } else if (L.is("TAGSYM"))
        L.i(r->tagsym);
}

// Point k of polygon slot oi; the polygon whose scan callback runs gives
// the plan coordinates the callback sees.
void ld_point(mload &L, int oi, int k)
{
    if (!liveof(oi, CAP_PT_POLY))
        return;
    cap_polygon *r = rec<cap_polygon>(oi);
    if (k < 0 || k >= r->pn)
        return;
    // k was checked against the stored count pn, so scanpolypl must hold at least that many points
    // while it is set.
    const lay_poly_point *pts = r == scanpolyp && scanpolypl ? scanpolypl : r->pts;
    if (L.is("TYP"))
        L.i(pts[k].kind);
    else if (L.is("X"))
        L.m(pts[k].x);
    else if (L.is("Y"))
        L.m(pts[k].y);
}

// Slot s must already be known as a live attribute value: ld_plain ensures this through
// chkpoolidx, cap_loadoiv through attrslot. The value is the slot's own text; the name comes from
// the definition behind its ref.
void ld_attribute(mload &L, int s)
{
    if (L.is("VALUE"))
        L.s(rec<char>(s));
    else if (L.is("NAME") && liveof(pooll[s]->ref, CAP_PT_ATTRDEF))
        L.s(rec<char>(pooll[s]->ref));
}

void ld_plain(mload &L, int t, int i)
{
    // The types in this first switch check their index in their own load function. The rest depend
    // on the shared check after it, without which the casts in the second switch would not be
    // valid.
    switch (t) {
    case CAP_IX_KVBPARAM:
        ld_kvbparam(L, i);
        return;
    case CAP_IX_CNET:
        ld_cnet(L, i);
        return;
    case CAP_IX_CONSEG:
        ld_conseg(L, i);
        return;
    case CAP_IX_FIGURE:
        ld_figure(L, i);
        return;
    case CAP_IX_LEVEL:
        ld_level(L, i);
        return;
    case CAP_IX_POOL:
        ld_pool(L, i);
        return;
    default:
        break;
    }
    // The remaining types are slots of one pool type each.
    if (chkpoolidx(i, t))
        return;
    void *d = pooll[i]->data;
    switch (t) {
    case CAP_IX_ATTRIBUTE:
        ld_attribute(L, i);
        return;
    case CAP_IX_BUSTAP:
        ld_bustap(L, i);
        return;
    case CAP_IX_CONBASE:
        ld_conbase(L, i);
        return;
    case CAP_IX_INIREF:
        if (L.is("TYP"))
            L.i(static_cast<const cap_iref *>(d)->kind);
        return;
    case CAP_IX_MACRO:
        ld_macro(L, i);
        return;
    case CAP_IX_NREF: {
        const cap_nref *r = static_cast<const cap_nref *>(d);
        // Just the lowest bit of a named placement's mirror field is passed on; ld_figure masks it
        // in the same way, and the two must agree.
        if (ld_place(L, r->x, r->y, r->angle, r->mirror & 1))
            return;
        if (L.is("MACRO"))
            L.x(refmac(i));
        else if (L.is("NAME"))
            L.s(r->name);
        else if (L.is("TAGPTYP"))
            L.i(r->tagptyp);
        return;
    }
    case CAP_IX_POLY: {
        const cap_polygon *r = static_cast<const cap_polygon *>(d);
        if (L.is("PN"))
            L.i(r->pn);
        else if (L.is("TYP"))
            L.i(r->ptype);
        return;
    }
    case CAP_IX_REFTEXT: {
        const cap_transform *r = static_cast<const cap_transform *>(d);
        if (ld_place(L, r->x, r->y, r->angle, r->mirror))
            return;
        if (L.is("MODE"))
            L.i(r->mode);
        else if (L.is("SIZE"))
            L.d(r->size * TEXTM);
        return;
    }
    case CAP_IX_TEXT: {
        const cap_text *r = static_cast<const cap_text *>(d);
        if (ld_place(L, r->x, r->y, r->angle, r->mirror))
            return;
        if (L.is("MODE"))
            L.i(r->mode);
        else if (L.is("SIZE"))
            L.d(r->size * TEXTM);
        else if (L.is("STR"))
            L.s(r->str);
        return;
    }
    case CAP_IX_UREF: {
        const cap_uref *r = static_cast<const cap_uref *>(d);
        if (ld_place(L, r->x, r->y, r->angle, r->mirror))
            return;
        if (L.is("MACRO"))
            L.x(refmac(i));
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
    if (t < 0 || t > CAP_IX_GLOBALVAR || member < 0 || member >= ul_sysidx[t].membercount)
        return nullptr;
    const ul_idxmember *m = &ul_sysidx[t].members[member];
    // Index members start as -1, the value for "no element", so a load that finds nothing does not
    // leave an old index behind. Other members get the type listed in the member table.
    if (m->type == UL_TIDX)
        uli_setidx(v, -1);
    else if (uli_recastvalue(v, m->type) < 0)
        return nullptr;
    return m;
}

} // namespace

// A missing element or unknown member is no error: the result is 0 and v stays as prepare left it.
// The -1 in L.res reports that a string could not be stored.
int cap_loadiv(void *, int t, int i, int member, ul_value *v)
{
    const ul_idxmember *m = prepare(t, member, v);
    if (!m)
        return 0;
    // Global variables are loaded by member number and not by name, so they branch off before the
    // name-based loader is set up.
    if (t == CAP_IX_GLOBALVAR)
        return idx_loadglobalvar(i, member, v);
    mload L{m->name, v, 0};
    ld_plain(L, t, i);
    return L.res;
}

int cap_loadoiv(void *ctx, int ot, int oi, int it, int ii, int member, ul_value *v)
{
    const ul_idxmember *m = prepare(it, member, v);
    if (!m)
        return 0;
    mload L{m->name, v, 0};
    // For points, attributes and the nets of a level, ii is a position that has meaning only
    // together with the outer element, so each is resolved here first.
    if (it == CAP_IX_POINT) {
        if (ot == CAP_IX_POLY)
            ld_point(L, oi, ii);
        return L.res;
    }
    if (it == CAP_IX_ATTRIBUTE) {
        int s = ot == CAP_IX_NREF ? attrslot(oi, ii) : -1;
        if (s >= 0)
            ld_attribute(L, s);
        return L.res;
    }
    if (it == CAP_IX_CNET && ot == CAP_IX_LEVEL) {
        int n = levnet(oi, ii);
        if (n >= 0)
            ld_cnet(L, n);
        return L.res;
    }
    // Other inner indexes, such as tap slots and flat segment numbers, are valid without the outer
    // element, so the plain load serves them. It prepares v once more before filling it.
    return cap_loadiv(ctx, it, ii, member, v);
}

} // namespace schematic
