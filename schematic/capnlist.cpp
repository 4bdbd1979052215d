// Plan netlist; see capnlist.h.
#include "schematic/capnlist.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "layout/loglib/loglutil.h"
#include "schematic/capattr.h"
#include "schematic/capnet.h"
#include "schematic/capscan.h"

namespace schematic {

// Builds the netlist of the current plan in module-level tables and hands it to the storage
// library. c_buildcon updates the connectivity, makes lookup tables from it, then fills the net
// records and, through a figure scan, the part and pin records. Bus members are entered under
// composed names that lead out to a plan net. writecon does no building: it passes on what the
// last c_buildcon left, so it belongs after a successful build and before the pool or nets change.
#define NLSTEP 256

struct nl_net {
    char name[CAP_MAXNAME + 1];
    int number;
};

// A part record; names point into pool blocks, which stay during a store.
struct nl_part {
    const char *name, *symbol;
    int virt;                   // 1: record 5 only
    // A part's pins lie side by side in nlpins: pin0 is the pin count when the part was entered,
    // and npins grows with each pin appended after it.
    int pin0, npins;            // its pins in nlpins
};

struct nl_pin {
    const char *name;
    int net;
};

// Counts restart at each build while the memory stays for reuse; only c_initnlist gives it back.
static nl_net *nlnets;
static int nlnetcnt, nlnetcap;
static nl_part *nlparts;
static int nlpartcnt, nlpartcap;
static nl_pin *nlpins;
static int nlpincnt, nlpincap;
static int *nlbynum;            // net table indexes sorted by net number
static int nlbynumn, nlbynumcap;
static int *nllevnum;           // net number of each level during a build
static int nllevcap;
// 1 when the plan is not a base block; writecon then passes nlblock along as the block name.
static int nlsubblock;
static char nlblock[CAP_MAXNAME + 1];

static int fail(int status)
{
    d_errstat = status;
    return -1;
}

void ci_initnlist(void)
{
    m_free(nlnets);
    m_free(nlparts);
    m_free(nlpins);
    m_free(nlbynum);
    m_free(nllevnum);
    nlbynum = nullptr;
    nllevnum = nullptr;
    nllevcap = 0;
    nlbynumn = nlbynumcap = 0;
    nlnets = nullptr;
    nlparts = nullptr;
    nlpins = nullptr;
    nlnetcnt = nlnetcap = nlpartcnt = nlpartcap = nlpincnt = nlpincap = 0;
    nlsubblock = 0;
    nlblock[0] = 0;
}

// One net record: 0, or -1 (status 7 for a long name, 1 memory).
static int wrconnet(const char *name, int number)
{
    if (strlen(name) > CAP_MAXNAME)
        return fail(DDB_EINVAL);
    int i = m_alloclistelem(&nlnets, &nlnetcnt, &nlnetcap, sizeof(nl_net), NLSTEP);
    if (i < 0)
        return fail(DDB_ENOMEM);
    strcpy(nlnets[i].name, name);
    nlnets[i].number = number;
    return 0;
}

// The composed records of one member net: `tail` behind the name of every
// net carrying the bus number `busnet`, recursing through outer buses.
static int wrconbus(int number, int busnet, const char *tail, int depth)
{
    // A member or bus without a number gives no record, which is not an error.
    if (number < 0 || busnet < 0)
        return 0;
    // Depth starts at 1 in c_buildcon. The limit also ends the recursion if bus numbers lead back
    // to themselves.
    if (depth + 1 > CAP_NLMAXDEPTH)
        return fail(DDB_EINVAL);
    // The nets of that number, found in the sorted index.
    int lo = 0, hi = nlbynumn;
    // Finds the first entry not below busnet. With numbers 2, 5, 5, 9 and busnet 5, lo ends at 1,
    // and the loop below takes entries 1 and 2.
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (netlist[nlbynum[mid]]->number < busnet)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (int k = lo; k < nlbynumn && netlist[nlbynum[k]]->number == busnet; k++) {
        const cap_net *b = netlist[nlbynum[k]];
        // Room for two names of full length, the dot and the terminator; tail never exceeds
        // CAP_MAXNAME, since longer names are refused before recursing.
        char name[2 * CAP_MAXNAME + 2];
        int len = snprintf(name, sizeof(name), "%s.%s", b->name, tail);
        if (len > CAP_MAXNAME)
            return fail(DDB_EINVAL);
        // A plan net completes the name, a named member net continues outwards, and an automatic
        // member net is dropped. Member D0 of a bus carrying plan nets A and B gives A.D0 and
        // B.D0, both with the number of D0.
        if (b->busid < 0 && b->netglo) {
            if (wrconnet(name, number) != 0)
                return -1;
        } else if (b->busid >= 0 && b->intnum < 0) {
            if (wrconbus(number, b->busnet, name, depth + 1) != 0)
                return -1;
        }
    }
    return 0;
}

struct nl_scan {
    int part;                   // part record the pins go to, -1 none
};

// Counts the named references with data in the pool chain behind the macro's own slot.
static int namedcount(int macslot)
{
    int n = 0;
    for (int i = pooll[macslot]->next; ci_validslot(i); i = pooll[i]->next)
        if (pooll[i]->data && pooll[i]->type == CAP_PT_NREF)
            n++;
    return n;
}

// Scan callback. A named symbol opens a part record and the named markers met after it become its
// pins, so the symbol has to come before its markers. Labels are passed over.
static int wcpinmac(void *ctx, cap_macro *mac, int slot, int, const char *name, int *pinlevel,
                    int *)
{
    nl_scan *s = static_cast<nl_scan *>(ctx);
    if (mac->elclass == DDB_CL_LABEL)
        return 0;
    if (mac->elclass == DDB_CL_SYMBOL && name) {
        int i = m_alloclistelem(&nlparts, &nlpartcnt, &nlpartcap, sizeof(nl_part), NLSTEP);
        if (i < 0)
            return fail(DDB_ENOMEM);
        nlparts[i].name = name;
        nlparts[i].symbol = mac->name;
        nlparts[i].virt = mac->tagsym == CAP_TAGSYM_VIRTUAL;
        nlparts[i].pin0 = nlpincnt;
        nlparts[i].npins = 0;
        if (nlparts[i].virt) {
            // With no current part, markers that follow are skipped and the virtual part keeps
            // zero pins.
            s->part = -1;
            return 0;
        }
        s->part = i;
        return namedcount(slot) ? 2 : 0;
    }
    if (mac->elclass == DDB_CL_MARKER && name) {
        if (s->part < 0)
            return 0;
        int net = -1;
        // A net found by the tag takes precedence; only a result of 0 lets the pin's level decide.
        int r = c_mactagdestnet(&net);
        if (r < 0)
            return fail(DDB_ENOMEM);
        // The range check keeps an unassigned level (CAP_NOTSET) from indexing nllevnum; such a
        // pin gets net -1.
        if (r == 0)
            net = pinlevel && *pinlevel >= 0 && *pinlevel < levcnt ? nllevnum[*pinlevel] : -1;
        int k = m_alloclistelem(&nlpins, &nlpincnt, &nlpincap, sizeof(nl_pin), NLSTEP);
        if (k < 0)
            return fail(DDB_ENOMEM);
        nlpins[k].name = name;
        nlpins[k].net = net < 0 ? -1 : net;
        nlparts[s->part].npins++;
        return 0;
    }
    return 2;
}

static int bynumcmp(const void *a, const void *b)
{
    int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
    int nx = netlist[x]->number, ny = netlist[y]->number;
    // Equal numbers fall back to table order, since qsort does not keep the order of equal
    // elements; composed records thus come out in a repeatable order.
    return nx != ny ? (nx < ny ? -1 : 1) : (x < y ? -1 : x > y);
}

// The net number of every level, taken once per build: the pins look
// their level up in one small table instead of each chasing the level's
// net list.
static int levnumbers(void)
{
    if (levcnt > nllevcap) {
        int *p = static_cast<int *>(m_realloc(nllevnum, sizeof(int) * levcnt));
        if (!p)
            return fail(DDB_ENOMEM);
        nllevnum = p;
        nllevcap = levcnt;
    }
    for (int l = 0; l < levcnt; l++)
        nllevnum[l] = ci_levtreenum(l);
    return 0;
}

// The index of the live nets of the net table by number.
static int indexbynum(void)
{
    // netcnt is an upper bound, as null entries are left out below.
    if (netcnt > nlbynumcap) {
        int *p = static_cast<int *>(m_realloc(nlbynum, sizeof(int) * netcnt));
        if (!p)
            return fail(DDB_ENOMEM);
        nlbynum = p;
        nlbynumcap = netcnt;
    }
    int n = 0;
    for (int i = 0; i < netcnt; i++)
        if (netlist[i])
            nlbynum[n++] = i;
    if (n > 1)
        qsort(nlbynum, n, sizeof(int), bynumcmp);
    nlbynumn = n;
    return 0;
}

// Returns 0, or -1 with d_errstat set. c_setupflist must run first, because it can change the nets
// and levels that both lookup tables are taken from.
int c_buildcon(void)
{
    nlnetcnt = nlpartcnt = nlpincnt = 0;
    if (c_setupflist() < 0)
        return fail(DDB_ENOMEM);
    if (indexbynum() != 0 || levnumbers() != 0)
        return -1;
    nlsubblock = !cp.baseblock;
    strcpy(nlblock, cp.blockname);
    for (int i = 0; i < netcnt; i++) {
        const cap_net *n = netlist[i];
        if (!n)
            continue;
        // Plan nets are entered under their own name, automatic ones included; member nets only
        // when named, through wrconbus.
        if (n->busid < 0) {
            if (n->netglo && wrconnet(n->name, n->number) != 0)
                return -1;
        } else if (n->intnum < 0 && wrconbus(n->number, n->busnet, n->name, 1) != 0) {
            return -1;
        }
    }
    for (cap_figure_node *f = figlist; f; f = f->next) {
        if (!ci_validslot(f->poolidx) || !pooll[f->poolidx]->data)
            continue;
        int t = pooll[f->poolidx]->type;
        if (t != CAP_PT_NREF && t != CAP_PT_UREF)
            continue;
        // Starting each figure without a part keeps its markers from being added to the part of
        // the figure before.
        nl_scan s = {-1};
        if (c_scanflist(f, 0, 0, 0, 0, wcpinmac, nullptr, nullptr, nullptr, &s) != 0) {
            // DDB_EINVAL, as for a bad name, is kept; any other status is reported as out of
            // memory.
            if (d_errstat != DDB_EINVAL)
                d_errstat = DDB_ENOMEM;
            return -1;
        }
    }
    return 0;
}

static void nlnet(const void *, int i, const char **name, int *number)
{
    *name = nlnets[i].name;
    *number = nlnets[i].number;
}

static void nlpart(const void *, int i, const char **name, const char **symbol, int *npins)
{
    *name = nlparts[i].name;
    *symbol = nlparts[i].symbol;
    *npins = nlparts[i].npins;
}

static void nlpin(const void *, int part, int k, const char **name, int *net)
{
    // k counts within the part: with pin0 5, pin 2 is nlpins[7].
    const nl_pin &p = nlpins[nlparts[part].pin0 + k];
    *name = p.name;
    *net = p.net;
}

static int nlvirt(const void *, int i)
{
    return nlparts[i].virt;
}

int writecon(ddb_handle fh, const char *name)
{
    // The context is null because the callbacks read the module tables directly.
    ll_plannet src = {nlnetcnt, nlpartcnt, nullptr, nlnet, nlpart, nlpin};
    if (nlsubblock) {
        src.block = nlblock;
        src.blockflag = 0;
    }
    src.virt = nlvirt;
    return ll_storeplannet(fh, name, &src);
}

} // namespace schematic
