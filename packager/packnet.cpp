// Nets of the packer: naming, creation and numbering (keeping the numbers
// of the previous physical netlist), pin connections, joins through virtual
// parts, ports and buses, and the final merge of joined nets; see pack.h.
//
// Besides the lists of pack.h this module keeps, per plan, the "@" name
// translations (intxltl, sorted by plan-internal name) and an index of the
// nets by plan net number (plnuml, sorted by number, nets of one number in
// the order they took it).
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/memalloc.h"
#include "base/memlist.h"
#include "packager/pack.h"
#include "packager/pack_int.h"

namespace packager {

namespace {

// Sorted by intname and owned here. packdes empties it before and after each plan, so an "@" name
// met in two plans gets two different generated names.
xlt_entry **intxltl;
int intxltn, intxltcap;

// The entry holds a pointer to the net and not its index in ctreel, because each insertion into
// that sorted list shifts the indices behind it. Users get the current index through findnet.
struct plnum_entry {
    int32_t plannum;
    con_tree *net;
};
plnum_entry *plnuml;
int plnumn, plnumcap;

// Position of the first net that carries plannum in plnuml, or where it
// would go.
int plnumfirst(int32_t plannum)
{
    // Halves the range down to the first entry not below plannum. The result can be plnumn or an
    // entry of a higher number, so callers test both before they use it.
    int lo = 0, hi = plnumn;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (plnuml[mid].plannum < plannum)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// True when the previous netlist already used the number. patrnuml has to stay in ascending order
// for this search.
int reserved(int32_t num)
{
    return pk_bsearch(patrnumn, [num](int i) {
               return patrnuml[i] < num ? -1 : patrnuml[i] > num ? 1 : 0;
           }) >= 0;
}

// Next "@%d" name; -1 when the counter would overflow.
int genname(char *out)
{
    // Tested before the increment, so the counter never passes INT32_MAX.
    if (cnamecount == INT32_MAX)
        return -1;
    snprintf(out, PK_MAXNAME + 1, "@%d", cnamecount++);
    return 0;
}

// The generated name of a plan-internal name, made at its first use.
int intnamexlt(const char *name, char *out)
{
    // A hit gives the index; a miss gives -i - 1 for insertion position i, so a miss at position 0
    // comes back as -1 and stays distinct from a hit.
    int i = pk_bsearch(intxltn, [name](int k) { return strcmp(intxltl[k]->intname, name); });
    if (i >= 0) {
        strcpy(out, intxltl[i]->genname);
        return 0;
    }
    xlt_entry *x = static_cast<xlt_entry *>(m_malloc(sizeof(xlt_entry)));
    if (!x)
        return nomem();
    pk_cpy(x->intname, name);
    // The entry belongs to the list once pk_insert succeeds; until then a failure has to free it
    // here.
    if (genname(x->genname) != 0 ||
        pk_insert(&intxltl, &intxltn, &intxltcap, PK_STEP, -i - 1, x) != 0) {
        m_free(x);
        return nomem();
    }
    // out is written last because getcon passes the same buffer as name and out; name has been
    // searched and copied by now.
    strcpy(out, x->genname);
    return 0;
}

// A net number for a new net of that name (empty: anonymous).
int newtreenum(const char *name, int32_t *num)
{
    // A net known from the previous run gets its old number back. An old net stored with -1 had no
    // number of its own and is treated like a new one.
    if (name[0]) {
        int i = pk_bsearch(otreen, [name](int k) { return strcmp(otreel[k]->name, name); });
        if (i >= 0 && otreel[i]->treenum >= 0) {
            *num = otreel[i]->treenum;
            return 0;
        }
    }
    // Skips numbers held for previous nets, even if those nets have not turned up yet. With
    // nexttreenum at 5 and 5 and 6 reserved, the net gets 7 and the counter stands at 8.
    for (;;) {
        if (nexttreenum == INT32_MAX)
            return -1;
        int32_t n = nexttreenum++;
        if (!reserved(n)) {
            *num = n;
            return 0;
        }
    }
}

// Orders names by how well they suit as the name of a merged net: "CLK" 5, "BUS.1" 4, "[LT]CLK" 3,
// "[LT]BUS.1" 2, "@3" 1, "@3.1" 0.
int rank(const char *name)
{
    int r = name[0] == '@' ? 1 : name[0] == '[' ? 3 : 5;
    return strchr(name, '.') ? r - 1 : r;
}

// Position of the first net whose name begins with prefix.
int prefixpos(const char *prefix)
{
    // Names with a common prefix form one run in the sorted list, and this finds its start.
    // Without such a name it returns the place where the run would be, possibly ctreen, so callers
    // check the name found.
    int lo = 0, hi = ctreen;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (strcmp(ctreel[mid]->name, prefix) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int hasprefix(const char *s, const char *prefix, size_t n)
{
    return strncmp(s, prefix, n) == 0;
}

// Joins the members of buses i and j; 1 when anything changed.
int joinbus(int i, int j)
{
    const char *a = ctreel[i]->name, *b = ctreel[j]->name;
    // A bus name of full length leaves no room for a dot and a member name, so it has no members
    // to join.
    if (strlen(a) >= PK_MAXNAME || strlen(b) >= PK_MAXNAME)
        return 0;
    char pa[PK_MAXNAME + 2], pb[PK_MAXNAME + 2];
    snprintf(pa, sizeof pa, "%s.", a);
    snprintf(pb, sizeof pb, "%s.", b);
    size_t la = strlen(pa), lb = strlen(pb);
    int x = prefixpos(pa), y = prefixpos(pb), changed = 0;
    // Both runs are sorted by what follows the dot, so one parallel pass finds the equal members.
    // For A.0, A.1, A.3 and B.1, B.3 it joins A.1 with B.1 and A.3 with B.3, and leaves A.0 alone.
    while (x < ctreen && y < ctreen && hasprefix(ctreel[x]->name, pa, la) &&
           hasprefix(ctreel[y]->name, pb, lb)) {
        int c = strcmp(ctreel[x]->name + la, ctreel[y]->name + lb);
        if (c == 0) {
            // Joining changes numbers but neither names nor order, so x and y stay valid. Members
            // that already share a number add nothing to changed, which lets combbusnets come to
            // an end.
            changed |= jointree(x, y);
            x++;
            y++;
        } else if (c < 0) {
            x++;
        } else {
            y++;
        }
    }
    return changed;
}

} // namespace

int findnet(const char *name)
{
    int i = pk_bsearch(ctreen, [name](int k) { return strcmp(ctreel[k]->name, name); });
    return i >= 0 ? i : -1;
}

// Finds or creates the net with exactly this name, without looking at dots or "@". The index
// returned holds until the next insertion, which may shift it.
int getsimplecon(const char *name)
{
    char nm[PK_MAXNAME + 1];
    if (!name[0]) {
        if (genname(nm) != 0)
            return nomem();
    } else {
        pk_cpy(nm, name);
    }
    int i = pk_bsearch(ctreen, [&nm](int k) { return strcmp(ctreel[k]->name, nm); });
    if (i >= 0)
        return i;
    con_tree *t = static_cast<con_tree *>(m_malloc(sizeof(con_tree)));
    if (!t)
        return nomem();
    memset(t, 0, sizeof *t);
    // Zero is a valid plan number, so "none yet" has to be -1.
    t->plannum = -1;
    strcpy(t->name, nm);
    // Passes the caller's name and not nm: an empty name then skips the lookup among the previous
    // nets, although the net now carries a generated name.
    if (newtreenum(name, &t->treenum) != 0 ||
        pk_insert(&ctreel, &ctreen, &ctreecap, PK_STEP, -i - 1, t) != 0) {
        m_free(t);
        return nomem();
    }
    return -i - 1;
}

// Resolves a net name from a plan. "D.1" first makes sure that net "D" exists and is marked as a
// bus, then gives the index of "D.1". With notrans set, a leading "@" is taken as already
// translated.
int getcon(const char *name, int notrans)
{
    char nm[PK_MAXNAME + 1];
    const char *dot = strchr(name, '.');
    if (dot) {
        char bus[PK_MAXNAME + 1];
        size_t bl = static_cast<size_t>(dot - name);
        if (bl > PK_MAXNAME)
            bl = PK_MAXNAME;
        memcpy(bus, name, bl);
        bus[bl] = '\0';
        // Only the part before the dot is translated, so "@7.0" and "@7.1" end up as members of
        // the same generated bus.
        if (bus[0] == '@' && !notrans && intnamexlt(bus, bus) != 0)
            return -1;
        // Measured after the translation, since a generated name can be longer than the plan's
        // own.
        if (strlen(bus) + strlen(dot) > PK_MAXNAME) {
            prtitem("MSGNBINAMLEN", name);
            return -1;
        }
        size_t bn = strlen(bus), dn = strlen(dot);
        memcpy(nm, bus, bn);
        memcpy(nm + bn, dot, dn + 1);
        int b = getsimplecon(bus);
        if (b < 0)
            return -1;
        // Has to be marked before the next call, whose insertion could make b point to another
        // net.
        ctreel[b]->bus = 1;
        return getsimplecon(nm);
    }
    if (name[0] == '@' && !notrans) {
        if (intnamexlt(name, nm) != 0)
            return -1;
        return getsimplecon(nm);
    }
    return getsimplecon(name);
}

// Records one net of the previous netlist. The first entry of a name counts; a repeated name is
// ignored and is no error.
int addoldtree(const char *name, int32_t treenum)
{
    int i = pk_bsearch(otreen, [name](int k) { return strcmp(otreel[k]->name, name); });
    if (i >= 0)
        return 0;
    old_tree *t = static_cast<old_tree *>(m_malloc(sizeof(old_tree)));
    if (!t)
        return nomem();
    pk_cpy(t->name, name);
    t->treenum = -1;
    if (treenum >= 0) {
        int j = pk_bsearch(patrnumn, [treenum](int k) {
            return patrnuml[k] < treenum ? -1 : patrnuml[k] > treenum ? 1 : 0;
        });
        // A number goes to the first name that brings it. If A and B both had 7, A keeps 7 and B
        // stays at -1 and later gets a fresh number; otherwise two separate nets would start out
        // with equal numbers and count as joined.
        if (j < 0) {
            if (m_growlist(&patrnuml, patrnumn, &patrnumcap, PK_STEP) != 0) {
                m_free(t);
                return nomem();
            }
            int pos = -j - 1;
            memmove(patrnuml + pos + 1, patrnuml + pos,
                    sizeof(int32_t) * static_cast<size_t>(patrnumn - pos));
            patrnuml[pos] = treenum;
            patrnumn++;
            t->treenum = treenum;
        }
    }
    if (pk_insert(&otreel, &otreen, &otreecap, PK_STEP, -i - 1, t) != 0) {
        m_free(t);
        return nomem();
    }
    return 0;
}

// Merges two nets by giving them one number; the net records stay separate until updpincount.
// Returns 1 if something was renumbered, and 0 for equal numbers or a negative one, which would
// otherwise match every unconnected pin.
int jointrnum(int32_t a, int32_t b)
{
    if (a == b || a < 0 || b < 0)
        return 0;
    int32_t from = b, to = a;
    // A number from the previous run survives: with a = 12 and b = 7 reserved, 12 becomes 7. If
    // both are reserved b wins, if neither is a wins.
    if (reserved(b)) {
        from = a;
        to = b;
    }
    // Nets and physical pins each hold their own copy of the number, so both have to be swept or
    // pins would drop off their net.
    for (int i = 0; i < ctreen; i++)
        if (ctreel[i]->treenum == from)
            ctreel[i]->treenum = to;
    for (int i = 0; i < cpartn; i++)
        for (int k = 0; k < cpartl[i]->npins; k++)
            if (cpartl[i]->pins[k].treenum == from)
                cpartl[i]->pins[k].treenum = to;
    return 1;
}

int jointree(int i, int j)
{
    return jointrnum(ctreel[j]->treenum, ctreel[i]->treenum);
}

// Gives net i its number within the current plan. Repeating the same number is harmless, a
// different one is an error. Nets that share a plan number are one connection and get joined.
int setplannum(int i, int32_t plannum)
{
    con_tree *t = ctreel[i];
    if (t->plannum >= 0) {
        if (t->plannum == plannum)
            return 0;
        prtitem("MSGMULTREENM", t->name);
        return -1;
    }
    int pos = plnumfirst(plannum);
    // The first holder is enough to join with, because later holders were joined to it when they
    // took the number. It is noted before pos moves behind the run, where the new entry keeps the
    // order of arrival.
    con_tree *other = pos < plnumn && plnuml[pos].plannum == plannum ? plnuml[pos].net : nullptr;
    while (pos < plnumn && plnuml[pos].plannum == plannum)
        pos++;
    if (m_growlist(&plnuml, plnumn, &plnumcap, PK_STEP) != 0)
        return nomem();
    memmove(plnuml + pos + 1, plnuml + pos, sizeof(plnum_entry) * static_cast<size_t>(plnumn - pos));
    plnuml[pos] = plnum_entry{plannum, t};
    plnumn++;
    t->plannum = plannum;
    if (other)
        jointrnum(t->treenum, other->treenum);
    return 0;
}

// Connects one logical pin, through its physical pin, to the net at index net. A logical pin
// without a physical one is passed over.
void storestdcon(log_part *lp, int pin, int net)
{
    int32_t phys = lp->pins[pin].phys;
    if (phys < 0)
        return;
    con_part *cp = lp->cpart;
    con_pin *p = &cp->pins[phys];
    con_tree *t = ctreel[net];
    // The first connection sets the pin's number and counts it, so a physical pin reached through
    // several logical pins is counted once. Pins of virtual parts are left out of the count unless
    // the part is pure-logical.
    if (p->treenum < 0) {
        p->treenum = t->treenum;
        if (!cp->virt || cp->purelog)
            t->pincount++;
    } else if (p->treenum != t->treenum) {
        // The pin already lies on another net. On a real part that is a conflict unless the pin is
        // joinable, and the pin keeps its first net; a virtual part exists to connect, so there
        // the two nets are merged.
        if (!cp->virt && !p->joinable)
            prtpartpin(lp->name, "MSGMULPIN", lp->pins[pin].name);
        else
            jointrnum(t->treenum, p->treenum);
    }
}

// Makes a member net for each member pin of a bus pin. With pin "D" on net "X", pins "D.0" and
// "D.1" lead to nets "X.0" and "X.1". Without connect the nets are made but the pins are left
// unconnected.
int storebuscon(log_part *lp, int pin, int net, int connect)
{
    const char *bus = lp->pins[pin].name;
    size_t bl = strlen(bus);
    ctreel[net]->bus = 1;
    if (bl >= PK_MAXNAME)
        return 0;
    char prefix[PK_MAXNAME + 2];
    snprintf(prefix, sizeof prefix, "%s.", bus);
    // The members are the pins named by the prefix: one run of the sorted
    // pin list, found where the prefix would stand.
    int lo = 0, hi = lp->npins;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (strcmp(lp->pins[mid].name, prefix) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The compared length includes the dot, so a pin "D1" is not taken for a member of "D".
    for (int i = lo; i < lp->npins && hasprefix(lp->pins[i].name, prefix, bl + 1); i++) {
        const char *rest = lp->pins[i].name + bl;
        char member[2 * PK_MAXNAME + 2];
        snprintf(member, sizeof member, "%s%s", ctreel[net]->name, rest);
        if (strlen(member) > PK_MAXNAME) {
            prtitem("MSGBUSNAMLEN", lp->pins[i].name);
            return -1;
        }
        // The net's name is already translated, hence notrans. A new member's name extends the
        // net's name and sorts behind it, so the index net still holds in the next round.
        int m = getcon(member, 1);
        if (m < 0)
            return -1;
        if (connect)
            storestdcon(lp, i, m);
    }
    return 0;
}

// Connects a pin by plan net number, so the plan's nets must have been read before its parts.
// Unknown parts, pins or numbers are reported and return 0, which lets the reading go on.
int storepincon(const char *part, const char *pin, int32_t plannum)
{
    int l = findlogpart(part);
    if (l < 0) {
        prtitem("MSGNOPART", part);
        return 0;
    }
    log_part *lp = lpartl[l];
    int pi = findlogpin(lp, pin);
    if (pi < 0) {
        prtpartpin(part, "MSGNOPIN", pin);
        return 0;
    }
    if (plannum < 0)
        return 0;
    int pos = plnumfirst(plannum);
    if (pos >= plnumn || plnuml[pos].plannum != plannum) {
        prtpartpin(part, "MSGNOPINTREE", pin);
        return 0;
    }
    if (!lp->pins[pi].bus) {
        storestdcon(lp, pi, findnet(plnuml[pos].net->name));
        return 0;
    }
    // A bus pin: the members of every net of this number are made; the
    // first net's members and the net itself are connected.
    for (int first = 1; pos < plnumn && plnuml[pos].plannum == plannum; pos++, first = 0) {
        // Looked up again in each round, because making members of the previous net may have
        // shifted the indices. The members of later nets reach the pins when combbusnets joins
        // them with those of the first.
        int net = findnet(plnuml[pos].net->name);
        if (storebuscon(lp, pi, net, first) != 0)
            return -1;
        if (first && lp->pins[pi].phys != -2)
            storestdcon(lp, pi, net);
    }
    return 0;
}

// Buses with the same number are one bus, so their members of equal name must be joined too. Such
// a join can give further buses a common number, hence the repetition; each join removes one
// number, so it ends.
int combbusnets()
{
    int changed;
    do {
        changed = 0;
        for (int i = 0; i < ctreen; i++) {
            if (!ctreel[i]->bus || ctreel[i]->treenum < 0)
                continue;
            for (int j = i + 1; j < ctreen; j++)
                if (ctreel[j]->bus && ctreel[j]->treenum == ctreel[i]->treenum)
                    changed |= joinbus(i, j);
        }
    } while (changed);
    return 0;
}

// Gathers the pin count, widths, distance, priority and attributes of each joined group in one
// net. The others keep a pin count of 0, by which the output functions skip them, so a group is
// written under one name.
int updpincount()
{
    // The nets in order of number, then of name: each group of one number
    // is one run.
    int *order = static_cast<int *>(m_malloc(sizeof(int) * static_cast<size_t>(ctreen + 1)));
    if (!order)
        return nomem();
    for (int i = 0; i < ctreen; i++)
        order[i] = i;
    qsort(order, static_cast<size_t>(ctreen), sizeof(int), [](const void *a, const void *b) {
        int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
        int32_t tx = ctreel[x]->treenum, ty = ctreel[y]->treenum;
        if (tx != ty)
            return tx < ty ? -1 : 1;
        // ctreel is sorted by name, so comparing indices gives name order and makes the result
        // independent of how qsort treats ties.
        return x < y ? -1 : x > y ? 1 : 0;
    });
    for (int s = 0; s < ctreen;) {
        int e = s + 1;
        while (e < ctreen && ctreel[order[e]]->treenum == ctreel[order[s]]->treenum)
            e++;
        // The highest rank gives the name, and on a tie the first in name order stays. From "@2",
        // "CLK" and "[LT]CLK" the choice is "CLK".
        int rep = order[s];
        for (int k = s + 1; k < e; k++)
            if (rank(ctreel[order[k]]->name) > rank(ctreel[rep]->name))
                rep = order[k];
        // Summed in 64 bits and capped at INT32_MAX when stored, so a large group cannot overflow.
        int64_t pins = 0;
        double dist = 0, rw = 0, pw = 0;
        int32_t prio = 0;
        for (int k = s; k < e; k++) {
            con_tree *t = ctreel[order[k]];
            t->visited = 1;
            pins += t->pincount;
            dist = t->mindist > dist ? t->mindist : dist;
            rw = t->routwidth > rw ? t->routwidth : rw;
            pw = t->powwidth > pw ? t->powwidth : pw;
            prio = t->priority > prio ? t->priority : prio;
            // The chosen net is cleared along with the rest, so the totals may be stored only
            // after this loop.
            t->pincount = 0;
            t->mindist = t->routwidth = t->powwidth = 0;
            t->priority = 0;
        }
        con_tree *r = ctreel[rep];
        r->pincount = pins > INT32_MAX ? INT32_MAX : static_cast<int32_t>(pins);
        r->mindist = dist;
        r->routwidth = rw;
        r->powwidth = pw;
        r->priority = prio;
        for (int k = s; k < e; k++) {
            if (order[k] == rep)
                continue;
            con_tree *t = ctreel[order[k]];
            for (int a = 0; a < t->nattrs; a++)
                if (addnetattr(r, t->attrs[a].netattr, t->attrs[a].value, t->attrs[a].origin,
                               t->attrs[a].partattr) != 0) {
                    m_free(order);
                    return -1;
                }
        }
        s = e;
    }
    m_free(order);
    return 0;
}

// Passes net widths on to the pins. It has to run after updpincount, when each number has its
// widths in a single net.
void setpinwidth()
{
    for (int i = 0; i < ctreen; i++) {
        con_tree *t = ctreel[i];
        // Widths up to 0.01 count as not set, here and for the pins below.
        if (!(t->powwidth > 0.01) && !(t->routwidth > 0.01))
            continue;
        double fixed = t->powwidth > 0.01 ? t->powwidth : t->routwidth;
        for (int c = 0; c < cpartn; c++)
            for (int k = 0; k < cpartl[c]->npins; k++) {
                con_pin *p = &cpartl[c]->pins[k];
                // A pin that has a width of its own keeps it.
                if (p->treenum != t->treenum || p->routwidth > 0.01)
                    continue;
                // With a power width of 0.5 and a routing width of 0.2, a fixednet pin gets 0.5
                // and the others 0.2. Without a power width both kinds get the routing width.
                p->routwidth = p->fixednet ? fixed : t->routwidth;
            }
    }
}

// Ends the validity of one plan's net numbers. The nets themselves stay, which is how a global
// name met in the next plan leads to the same net.
void clrinpnet()
{
    // A number left over would make setplannum reject the net in the next plan as numbered twice.
    for (int i = 0; i < ctreen; i++)
        ctreel[i]->plannum = -1;
    // Frees the index alone; the nets it points to belong to ctreel.
    m_free(plnuml);
    plnuml = nullptr;
    plnumn = plnumcap = 0;
}

void freeintxlt()
{
    for (int i = 0; i < intxltn; i++)
        m_free(intxltl[i]);
    m_free(intxltl);
    intxltl = nullptr;
    // Count and capacity go back to 0 with the pointer, so the next insertion starts a new list.
    intxltn = intxltcap = 0;
}

} // namespace packager
