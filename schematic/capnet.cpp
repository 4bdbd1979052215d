// Nets of the connectivity: the id allocators, the sorted net table, net
// numbers and their joins, bus member nets and automatic names; see
// capnet.h.
#include "schematic/capnet.h"

#include <algorithm>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/memalloc.h"
#include "base/memlist.h"
#include "schematic/capnet_int.h"

namespace schematic {

cap_net **netlist;
int netcnt, maxnetcnt;
unsigned char *idallocl;
int idallocn, maxidalloc;
unsigned char *intallocl;
int intallocn, maxintalloc;
int insnetidx;

static int idlow, intlow;       // no id below these is free

// ---------------------------------------------------------------------------
// Id allocators

// The lowest free id of the byte array, marked; -1 out of memory.
static int allocid(unsigned char **arr, int *n, int *cap, int *low)
{
    int i = *low;
    while (i < *n && (*arr)[i])
        i++;
    if (i == *n) {
        if (m_growlist(arr, *n, cap, CAP_LISTSTEP) < 0)
            return -1;
        (*arr)[(*n)++] = 0;
    }
    (*arr)[i] = 1;
    *low = i + 1;
    return i;
}

// Frees id (ids outside the array are ignored) and shortens the array
// while its last entry is free.
static void freeid(unsigned char **arr, int *n, int *cap, int *low, int id)
{
    if (id < 0 || id >= *n)
        return;
    (*arr)[id] = 0;
    if (id < *low)
        *low = id;
    while (*n > 0 && !(*arr)[*n - 1])
        (*n)--;
    if (*low > *n)
        *low = *n;
    if (*n == 0) {
        m_free(*arr);
        *arr = nullptr;
        *cap = 0;
    }
}

int newidnum(void)
{
    return allocid(&idallocl, &idallocn, &maxidalloc, &idlow);
}

void relidnum(int id)
{
    freeid(&idallocl, &idallocn, &maxidalloc, &idlow, id);
}

static void dropbatch(void);

void ci_freenets(void)
{
    for (int i = 0; i < netcnt; i++)
        m_free(netlist[i]);
    m_free(netlist);
    netlist = nullptr;
    netcnt = maxnetcnt = 0;
    m_free(idallocl);
    idallocl = nullptr;
    idallocn = maxidalloc = 0;
    m_free(intallocl);
    intallocl = nullptr;
    intallocn = maxintalloc = 0;
    idlow = intlow = 0;
    dropbatch();
    insnetidx = 0;
}

// ---------------------------------------------------------------------------
// Batches of removals

// While levels are removed and joined in a batch (no net is made and none
// looked up by name), a deleted net stays in the table dead, with no
// number, until the batch ends and every dead net goes in one pass; the
// data blocks of cleared levels are freed then as well. Beside the batch
// the module keeps, per net, the levels that listed it at the start: the
// levels that carry a net number are found among the levels of the nets
// of that number.
namespace {

struct netbatch {
    int want;                   // a batch began, its index is not made yet
    int on;
    int nnets;                  // nets when the batch began
    unsigned char *dead;        // per net: deleted in the batch
    int *revstart;              // per net: its levels are revlev[revstart[i]
                                // .. revstart[i + 1])
    cap_level **revlev;
    cap_level **gone;           // cleared data blocks, freed at the end
    int ngone;
    int *found;                 // work list of clrnetnum
    int nfound, capfound;
    int nnums;                  // numbers below this are indexed:
    int *numstart, *numnet;     // nets of number u: numnet[numstart[u] ..
                                // numstart[u + 1]), when they were made
    int *busstart, *busnet;     // the same by bus number
    int numok;                  // 0 once a number moved to another
};

netbatch nb;

} // namespace

static void freebatch(void)
{
    m_free(nb.dead);
    m_free(nb.revstart);
    m_free(nb.revlev);
    m_free(nb.gone);
    m_free(nb.found);
    m_free(nb.numstart);
    m_free(nb.numnet);
    m_free(nb.busstart);
    m_free(nb.busnet);
    memset(&nb, 0, sizeof nb);
}

// Frees the batch with the data blocks it held back.
static void dropbatch(void)
{
    for (int i = 0; i < nb.ngone; i++)
        m_free(nb.gone[i]);
    freebatch();
}

// Makes the reverse index when the first removal of a batch comes.
static void readybatch(void)
{
    if (!nb.want || nb.on)
        return;
    nb.want = 0;
    int entries = 0, blocks = 0;
    for (int l = 0; l < levcnt; l++) {
        if (levlist[l]) {
            blocks++;
            entries += levlist[l]->cnn;
        }
    }
    nb.dead = static_cast<unsigned char *>(m_malloc(netcnt + 1));
    nb.revstart = static_cast<int *>(m_malloc(sizeof(int) * (netcnt + 2)));
    nb.revlev = static_cast<cap_level **>(m_malloc(sizeof(cap_level *) * (entries + 1)));
    nb.gone = static_cast<cap_level **>(m_malloc(sizeof(cap_level *) * (blocks + 1)));
    if (!nb.dead || !nb.revstart || !nb.revlev || !nb.gone) {
        freebatch();        // removals go one by one
        return;
    }
    memset(nb.dead, 0, netcnt + 1);
    memset(nb.revstart, 0, sizeof(int) * (netcnt + 2));
    for (int l = 0; l < levcnt; l++)
        for (int k = 0; levlist[l] && k < levlist[l]->cnn; k++)
            if (levlist[l]->nets[k] >= 0 && levlist[l]->nets[k] < netcnt)
                nb.revstart[levlist[l]->nets[k] + 2]++;
    for (int i = 2; i <= netcnt + 1; i++)
        nb.revstart[i] += nb.revstart[i - 1];
    for (int l = 0; l < levcnt; l++)
        for (int k = 0; levlist[l] && k < levlist[l]->cnn; k++)
            if (levlist[l]->nets[k] >= 0 && levlist[l]->nets[k] < netcnt)
                nb.revlev[nb.revstart[levlist[l]->nets[k] + 1]++] = levlist[l];
    nb.nnets = netcnt;
    nb.on = 1;
    // Nets by number and by bus number, in table order.
    int u = idallocn;
    nb.numstart = static_cast<int *>(m_malloc(sizeof(int) * (u + 2)));
    nb.busstart = static_cast<int *>(m_malloc(sizeof(int) * (u + 2)));
    nb.numnet = static_cast<int *>(m_malloc(sizeof(int) * (netcnt + 1)));
    nb.busnet = static_cast<int *>(m_malloc(sizeof(int) * (netcnt + 1)));
    if (!nb.numstart || !nb.busstart || !nb.numnet || !nb.busnet)
        return;                 // every clear walks the table
    memset(nb.numstart, 0, sizeof(int) * (u + 2));
    memset(nb.busstart, 0, sizeof(int) * (u + 2));
    for (int i = 0; i < netcnt; i++) {
        if (netlist[i]->number >= 0 && netlist[i]->number < u)
            nb.numstart[netlist[i]->number + 2]++;
        if (netlist[i]->busnet >= 0 && netlist[i]->busnet < u)
            nb.busstart[netlist[i]->busnet + 2]++;
    }
    for (int i = 2; i <= u + 1; i++) {
        nb.numstart[i] += nb.numstart[i - 1];
        nb.busstart[i] += nb.busstart[i - 1];
    }
    for (int i = 0; i < netcnt; i++) {
        if (netlist[i]->number >= 0 && netlist[i]->number < u)
            nb.numnet[nb.numstart[netlist[i]->number + 1]++] = i;
        if (netlist[i]->busnet >= 0 && netlist[i]->busnet < u)
            nb.busnet[nb.busstart[netlist[i]->busnet + 1]++] = i;
    }
    nb.nnums = u;
    nb.numok = 1;
}

void ci_netbatch(int on)
{
    if (on) {
        nb.want = !nb.on;
        return;
    }
    nb.want = 0;
    if (!nb.on)
        return;
    int *to = nb.revstart;      // reused: new index of every net, -1 dead
    int n = 0;
    for (int i = 0; i < netcnt; i++) {
        if (nb.dead[i]) {
            m_free(netlist[i]);
            to[i] = -1;
        } else {
            to[i] = n;
            netlist[n++] = netlist[i];
        }
    }
    if (n != netcnt) {
        for (int l = 0; l < levcnt; l++) {
            cap_level *v = levlist[l];
            for (int k = 0; v && k < v->cnn; k++)
                if (v->nets[k] >= 0)
                    v->nets[k] = to[v->nets[k]];
        }
    }
    netcnt = n;
    if (netcnt == 0) {
        m_free(netlist);
        netlist = nullptr;
        maxnetcnt = 0;
    }
    dropbatch();
}

// ---------------------------------------------------------------------------
// The net table

static int netcmp(const cap_net *n, const char *name, int busid)
{
    if (n->busid != busid)
        return n->busid < busid ? -1 : 1;
    return strcmp(n->name, name);
}

// While automatic nets are handed out in a batch, nets from sortedcnt on
// are appended in the order they came and sorted once at the end (one
// move of every level entry in place of one per net); -1 otherwise.
static int sortedcnt = -1;

int c_findnet(const char *name, int busid)
{
    int lo = 0, hi = sortedcnt >= 0 ? sortedcnt : netcnt;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int c = netcmp(netlist[mid], name, busid);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    insnetidx = lo;
    return -1;
}

// Every level entry of a net index at or above idx moves by d.
static void shiftentries(int idx, int d)
{
    for (int l = 0; l < levcnt; l++) {
        cap_level *v = levlist[l];
        if (!v)
            continue;
        for (int k = 0; k < v->cnn; k++)
            if (v->nets[k] >= idx)
                v->nets[k] += d;
    }
}

int getnewnet(const char *name, int busid)
{
    char buf[CAP_MAXNAME + 1];
    int autoid = -1;
    if (!name[0]) {
        autoid = allocid(&intallocl, &intallocn, &maxintalloc, &intlow);
        if (autoid < 0)
            return -1;
        snprintf(buf, sizeof buf, "@%5d", autoid + CAP_AUTOBASE);
    } else {
        snprintf(buf, sizeof buf, "%s", name);
    }
    int found = c_findnet(buf, busid);
    if (found >= 0) {
        if (autoid >= 0)
            freeid(&intallocl, &intallocn, &maxintalloc, &intlow, autoid);
        return found;
    }
    int at = sortedcnt >= 0 ? netcnt : insnetidx;
    cap_net *n = static_cast<cap_net *>(m_malloc(sizeof(cap_net)));
    int num = n && m_growlist(&netlist, netcnt, &maxnetcnt, CAP_LISTSTEP) == 0 ? newidnum() : -1;
    if (num < 0) {
        m_free(n);
        if (autoid >= 0)
            freeid(&intallocl, &intallocn, &maxintalloc, &intlow, autoid);
        return -1;
    }
    memset(n, 0, sizeof *n);
    n->number = num;
    n->intnum = autoid;
    n->busid = busid;
    n->busnet = -1;
    n->refcnt = 0;
    n->netglo = busid < 0;
    memcpy(n->name, buf, sizeof n->name);
    if (at < netcnt)
        shiftentries(at, 1);
    memmove(&netlist[at + 1], &netlist[at], sizeof(cap_net *) * (netcnt - at));
    netlist[at] = n;
    netcnt++;
    return at;
}

void delnet(int net)
{
    if (net < 0 || net >= netcnt)
        return;
    cap_net *n = netlist[net];
    if (nb.on) {
        if (nb.dead[net])
            return;
        if (n->intnum >= 0)
            freeid(&intallocl, &intallocn, &maxintalloc, &intlow, n->intnum);
        n->intnum = -1;
        n->number = n->busnet = -1;
        n->refcnt = 0;
        nb.dead[net] = 1;
        return;
    }
    if (n->intnum >= 0)
        freeid(&intallocl, &intallocn, &maxintalloc, &intlow, n->intnum);
    m_free(n);
    memmove(&netlist[net], &netlist[net + 1], sizeof(cap_net *) * (netcnt - net - 1));
    netcnt--;
    if (net < sortedcnt)
        sortedcnt--;
    for (int l = 0; l < levcnt; l++) {
        cap_level *v = levlist[l];
        if (!v)
            continue;
        for (int k = 0; k < v->cnn; k++) {
            if (v->nets[k] == net)
                v->nets[k] = -1;
            else if (v->nets[k] > net)
                v->nets[k]--;
        }
    }
    if (netcnt == 0) {
        m_free(netlist);
        netlist = nullptr;
        maxnetcnt = 0;
    }
}

// ---------------------------------------------------------------------------
// Levels and their nets

int ci_levfirstnet(int level)
{
    if (!ci_validlev(level) || !levlist[level])
        return -1;
    const cap_level *v = levlist[level];
    for (int k = 0; k < v->cnn; k++)
        if (v->nets[k] >= 0)
            return v->nets[k];
    return -1;
}

int ci_levtreenum(int level)
{
    int f = ci_levfirstnet(level);
    return f >= 0 ? netlist[f]->number : -1;
}

int storelevnet(int level, int net)
{
    if (net < 0)
        return 0;
    if (!ci_validlev(level) || !levlist[level])
        return -1;
    cap_level *v = levlist[level];
    for (int k = 0; k < v->cnn; k++)
        if (v->nets[k] == net)
            return 0;
    int *a = static_cast<int *>(m_realloc(v->nets, sizeof(int) * (v->cnn + 1)));
    if (!a)
        return -1;
    v->nets = a;
    v->nets[v->cnn++] = net;
    v->netcap = v->cnn;
    netlist[net]->refcnt++;
    int first = ci_levfirstnet(level);
    if (first != net)
        joinnetnum(net, first);
    return 0;
}

// Every number and bus number equal to from becomes to.
static void renumber(int from, int to)
{
    nb.numok = 0;
    for (int i = 0; i < netcnt; i++) {
        if (netlist[i]->number == from)
            netlist[i]->number = to;
        if (netlist[i]->busnet == from)
            netlist[i]->busnet = to;
    }
}

void joinnetnum(int net1, int net2)
{
    if (net1 < 0 || net2 < 0 || net1 >= netcnt || net2 >= netcnt)
        return;
    int a = netlist[net1]->number, b = netlist[net2]->number;
    if (a < 0 || b < 0 || a == b)
        return;
    renumber(a, b);
    relidnum(a);
}

void clrnetnum(int number)
{
    if (number < 0)
        return;
    if (nb.on) {
        // The nets of the number, then those of their levels whose first
        // net has it, as a walk of every level would find them.
        nb.nfound = 0;
        int ok = 1;
        int indexed = nb.numok && number < nb.nnums;
        for (int r = indexed ? nb.busstart[number] : 0; indexed && r < nb.busstart[number + 1];
             r++)
            if (netlist[nb.busnet[r]]->busnet == number)
                netlist[nb.busnet[r]]->busnet = -1;
        for (int r = indexed ? nb.numstart[number] : 0;
             indexed && ok && r < nb.numstart[number + 1]; r++) {
            int i = nb.numnet[r];
            if (netlist[i]->number != number)
                continue;
            if (m_growlist(&nb.found, nb.nfound, &nb.capfound, 64) < 0)
                ok = 0;
            else
                nb.found[nb.nfound++] = i;
        }
        for (int i = 0; i < netcnt && ok && !indexed; i++) {
            if (netlist[i]->busnet == number)
                netlist[i]->busnet = -1;
            if (netlist[i]->number != number)
                continue;
            if (m_growlist(&nb.found, nb.nfound, &nb.capfound, 64) < 0)
                ok = 0;
            else
                nb.found[nb.nfound++] = i;
        }
        if (ok) {
            for (int j = 0; j < nb.nfound; j++) {
                int i = nb.found[j];
                for (int r = i < nb.nnets ? nb.revstart[i] : 0;
                     i < nb.nnets && r < nb.revstart[i + 1]; r++) {
                    cap_level *v = nb.revlev[r];
                    int f = -1;
                    for (int k = 0; k < v->cnn && f < 0; k++)
                        f = v->nets[k];
                    if (f >= 0 && netlist[f]->number == number) {
                        v->highlight = 0;
                        v->display = 1;
                    }
                }
            }
            for (int j = 0; j < nb.nfound; j++)
                netlist[nb.found[j]]->number = -1;
            relidnum(number);
            return;
        }
    }
    for (int l = 0; l < levcnt; l++) {
        if (levlist[l] && ci_levtreenum(l) == number) {
            levlist[l]->highlight = 0;
            levlist[l]->display = 1;
        }
    }
    renumber(number, -1);
    relidnum(number);
}

void recclrnetnum(int number)
{
    if (number < 0)
        return;
    int changed;
    do {
        changed = 0;
        for (int i = 0; i < netcnt; i++) {
            int m = netlist[i]->number;
            if (netlist[i]->busnet == number && m >= 0 && m != number) {
                renumber(m, number);
                relidnum(m);
                changed = 1;
            }
        }
    } while (changed);
    clrnetnum(number);
}

// Gives up one listing of net: deleted when no level lists it any more.
static void unrefnet(int net)
{
    if (--netlist[net]->refcnt <= 0)
        delnet(net);
}

void clrlevbusnet(int level, int busid)
{
    readybatch();
    if (!ci_validlev(level) || !levlist[level])
        return;
    cap_level *v = levlist[level];
    int k = 0;
    while (k < v->cnn) {
        int e = v->nets[k];
        if (e < 0 || netlist[e]->busid != busid) {
            k++;
            continue;
        }
        v->nets[k] = v->nets[--v->cnn];
        recclrnetnum(netlist[e]->number);
        unrefnet(e);
    }
}

void clrlevnet(int level)
{
    readybatch();
    if (!ci_validlev(level) || !levlist[level])
        return;
    cap_level *v = levlist[level];
    for (int k = 0; k < v->cnn; k++) {
        int e = v->nets[k];
        if (e < 0)
            continue;
        v->nets[k] = -1;
        clrnetnum(netlist[e]->number);
        unrefnet(e);
    }
    if (v->busflag)
        for (int l = 0; l < levcnt; l++)
            if (l != level)
                clrlevbusnet(l, v->idnum);
    relidnum(v->idnum);
    m_free(v->nets);
    if (nb.on) {
        v->nets = nullptr;      // its net lists may still name it
        v->cnn = v->netcap = 0;
        nb.gone[nb.ngone++] = v;
    } else {
        m_free(v);
    }
    levlist[level] = nullptr;
}

int clrlevintnet(int level)
{
    if (!ci_validlev(level) || !levlist[level])
        return 0;
    cap_level *v = levlist[level];
    for (int k = 0; k < v->cnn; k++)
        if (v->nets[k] >= 0 && netlist[v->nets[k]]->intnum >= 0 && netlist[v->nets[k]]->refcnt > 1)
            return -1;
    int k = 0;
    while (k < v->cnn) {
        int e = v->nets[k];
        if (e < 0 || netlist[e]->intnum < 0) {
            k++;
            continue;
        }
        memmove(&v->nets[k], &v->nets[k + 1], sizeof(int) * (v->cnn - k - 1));
        v->cnn--;
        unrefnet(e);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Numbering

int asslevdatablk(void)
{
    for (int l = 0; l < levcnt; l++) {
        if (levlist[l])
            continue;
        cap_level *v = static_cast<cap_level *>(m_malloc(sizeof(cap_level)));
        int id = v ? newidnum() : -1;
        if (id < 0) {
            m_free(v);
            return -1;
        }
        memset(v, 0, sizeof *v);
        v->idnum = id;
        v->display = 1;
        levlist[l] = v;
    }
    return 0;
}

int reconnetnum(void)
{
    for (int l = 0; l < levcnt; l++) {
        cap_level *v = levlist[l];
        if (!v)
            continue;
        v->netdirty = 0;
        for (int k = 0; k < v->cnn; k++)
            if (v->nets[k] >= 0 && netlist[v->nets[k]]->number < 0)
                v->netdirty = 1;
    }
    for (int i = 0; i < netcnt; i++) {
        if (netlist[i]->number >= 0)
            continue;
        int num = newidnum();
        if (num < 0)
            return -1;
        netlist[i]->number = num;
    }
    for (int l = 0; l < levcnt; l++) {
        cap_level *v = levlist[l];
        if (!v || !v->netdirty)
            continue;
        int first = ci_levfirstnet(l);
        for (int k = 0; k < v->cnn; k++)
            if (v->nets[k] >= 0 && v->nets[k] != first)
                joinnetnum(v->nets[k], first);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Buses

int joinbusnets(int busid1, int busid2)
{
    if (busid1 < 0 || busid2 < 0 || busid1 == busid2)
        return 0;
    int a = c_findnet("", busid1) >= 0 ? 0 : insnetidx;
    int b = c_findnet("", busid2) >= 0 ? 0 : insnetidx;
    int joined = 0;
    while (a < netcnt && netlist[a]->busid == busid1 && b < netcnt &&
           netlist[b]->busid == busid2) {
        int c = strcmp(netlist[a]->name, netlist[b]->name);
        if (c == 0) {
            int na = netlist[a]->number, nb = netlist[b]->number;
            if (na >= 0 && nb >= 0 && na != nb) {
                joinnetnum(a, b);
                joined = 1;
            }
            a++;
            b++;
        } else if (c < 0) {
            a++;
        } else {
            b++;
        }
    }
    return joined;
}

namespace {

struct busref {
    int number, idnum;
};

int busrefcmp(const void *x, const void *y)
{
    const busref *a = static_cast<const busref *>(x), *b = static_cast<const busref *>(y);
    if (a->number != b->number)
        return a->number < b->number ? -1 : 1;
    return a->idnum < b->idnum ? -1 : a->idnum > b->idnum;
}

} // namespace

// Bus levels that carry nets of one number form a group; every pair of a
// group has its equal member names joined, until a round joins nothing.
int conindirbus(void)
{
    busref *refs = nullptr;
    int cap = 0, again;
    do {
        again = 0;
        int n = 0;
        for (int l = 0; l < levcnt; l++) {
            int num = levlist[l] && levlist[l]->busflag ? ci_levtreenum(l) : -1;
            if (num < 0)
                continue;
            if (m_growlist(&refs, n, &cap, CAP_LISTSTEP) < 0) {
                m_free(refs);
                return -1;
            }
            refs[n++] = busref{num, levlist[l]->idnum};
        }
        if (n > 1)
            qsort(refs, n, sizeof(busref), busrefcmp);
        for (int i = 0; i < n; i++)
            for (int j = i + 1; j < n && refs[j].number == refs[i].number; j++)
                again |= joinbusnets(refs[i].idnum, refs[j].idnum);
    } while (again);
    m_free(refs);
    return 0;
}

void assbusnetnum(void)
{
    for (int i = 0; i < netcnt; i++) {
        cap_net *n = netlist[i];
        if (n->busid < 0 || n->busnet >= 0)
            continue;
        for (int l = 0; l < levcnt; l++) {
            if (levlist[l] && levlist[l]->idnum == n->busid) {
                n->busnet = ci_levtreenum(l);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Automatic names

namespace {

// Per net number: the automatic nets and whether a named plan net has it.
struct numcount {
    int *autos;
    unsigned char *named;
    int size;

    int grow(int need)
    {
        if (need <= size)
            return 0;
        int ns = need + CAP_LISTSTEP;
        int *a = static_cast<int *>(m_realloc(autos, sizeof(int) * ns));
        if (!a)
            return -1;
        autos = a;
        unsigned char *m = static_cast<unsigned char *>(m_realloc(named, ns));
        if (!m)
            return -1;
        named = m;
        memset(autos + size, 0, sizeof(int) * (ns - size));
        memset(named + size, 0, ns - size);
        size = ns;
        return 0;
    }
};

} // namespace

// Moves the net at index from to index to (to <= from), the level entries
// following their nets; needs no memory.
static void movenet(int from, int to)
{
    cap_net *n = netlist[from];
    memmove(&netlist[to + 1], &netlist[to], sizeof(cap_net *) * (from - to));
    netlist[to] = n;
    for (int l = 0; l < levcnt; l++) {
        cap_level *v = levlist[l];
        for (int k = 0; v && k < v->cnn; k++) {
            int &e = v->nets[k];
            if (e == from)
                e = to;
            else if (e >= to && e < from)
                e++;
        }
    }
}

static bool netless(int a, int b)
{
    return netcmp(netlist[a], netlist[b]->name, netlist[b]->busid) < 0;
}

// Ends a batch: the appended nets are sorted and merged into the table,
// every level entry following its net. One net, or short of memory, they
// are moved in one by one.
static void sortappended(void)
{
    int from = sortedcnt;
    sortedcnt = -1;
    if (from < 0 || from >= netcnt)
        return;
    int *order = nullptr, *where = nullptr;
    cap_net **sorted = nullptr;
    if (netcnt - from > 1) {
        order = static_cast<int *>(m_malloc(sizeof(int) * netcnt));
        where = static_cast<int *>(m_malloc(sizeof(int) * netcnt));
        sorted = static_cast<cap_net **>(m_malloc(sizeof(cap_net *) * netcnt));
    }
    if (!order || !where || !sorted) {
        m_free(order);
        m_free(where);
        m_free(sorted);
        for (int i = from; i < netcnt; i++) {
            sortedcnt = i;
            if (c_findnet(netlist[i]->name, netlist[i]->busid) < 0)
                movenet(i, insnetidx);
        }
        sortedcnt = -1;
        return;
    }
    for (int i = 0; i < netcnt; i++)
        order[i] = i;
    std::sort(order + from, order + netcnt, netless);
    std::merge(order + from, order + netcnt, order, order + from, where, netless);
    for (int i = 0; i < netcnt; i++)
        sorted[i] = netlist[where[i]];
    for (int i = 0; i < netcnt; i++)
        order[where[i]] = i;
    memcpy(netlist, sorted, sizeof(cap_net *) * netcnt);
    for (int l = 0; l < levcnt; l++) {
        cap_level *v = levlist[l];
        for (int k = 0; v && k < v->cnn; k++)
            if (v->nets[k] >= 0)
                v->nets[k] = order[v->nets[k]];
    }
    m_free(order);
    m_free(where);
    m_free(sorted);
}

int assintnames(void)
{
    numcount c{nullptr, nullptr, 0};
    int r = c.grow(idallocn);
    sortedcnt = netcnt;
    for (int i = 0; r == 0 && i < netcnt; i++) {
        const cap_net *n = netlist[i];
        if (n->number < 0)
            continue;
        if (n->intnum >= 0)
            c.autos[n->number]++;
        else if (n->busid < 0)
            c.named[n->number] = 1;
    }
    for (int l = 0; r == 0 && l < levcnt; l++) {
        cap_level *v = levlist[l];
        if (!v)
            continue;
        int num = ci_levtreenum(l);
        int hasauto = 0;
        for (int k = 0; k < v->cnn; k++)
            hasauto |= v->nets[k] >= 0 && netlist[v->nets[k]]->intnum >= 0;
        int k = num >= 0 ? c.autos[num] : 0;
        int named = num >= 0 && c.named[num];
        if (hasauto && (named || k > 1)) {
            for (int j = 0; j < v->cnn; j++) {
                int e = v->nets[j];
                if (e >= 0 && netlist[e]->intnum >= 0 && netlist[e]->number >= 0)
                    c.autos[netlist[e]->number]--;
            }
            r = clrlevintnet(l);
        } else if (!named && k == 0) {
            int net = getnewnet("", -1);
            if (net < 0 || storelevnet(l, net) < 0) {
                r = -1;
                break;
            }
            int nn = netlist[net]->number;
            r = c.grow(nn + 1);
            if (r == 0)
                c.autos[nn]++;
        }
    }
    m_free(c.autos);
    m_free(c.named);
    sortappended();
    return r;
}

} // namespace schematic
