// The level table of the connectivity: levels, their member lists, joining
// and removing levels; see capnet.h.
#include "schematic/capnet.h"

#include <string.h>

#include "base/memalloc.h"
#include "base/memlist.h"
#include "schematic/capnet_int.h"

namespace schematic {

cap_level **levlist;
int levcnt, maxlevcnt;
cap_levaux *levaux;
int ci_conerr;

void ci_freelevels(void)
{
    for (int l = 0; l < levcnt; l++) {
        if (levlist[l]) {
            m_free(levlist[l]->nets);
            m_free(levlist[l]);
        }
        m_free(levaux[l].mem);
    }
    m_free(levlist);
    m_free(levaux);
    levlist = nullptr;
    levaux = nullptr;
    levcnt = maxlevcnt = 0;
}

void freecon(void)
{
    for (cap_figure_node *n = figlold; n; n = n->oldnext) {
        if (n->levcount > 1)
            m_free(n->levels);
        n->levels = nullptr;
        n->levcount = CAP_NOTSET;
        n->levsingle = CAP_NOTSET;
        n->gridrec = -1;
    }
    ci_freelevels();
    ci_freenets();
    ci_freeindex();
    ci_conerr = 0;
}

void initcon(void)
{
    freecon();
}

int getnewlevel(void)
{
    if (levcnt >= maxlevcnt) {
        int ncap = maxlevcnt + CAP_LISTSTEP;
        cap_level **l = static_cast<cap_level **>(m_realloc(levlist, sizeof(cap_level *) * ncap));
        if (!l)
            return -1;
        levlist = l;
        cap_levaux *a = static_cast<cap_levaux *>(m_realloc(levaux, sizeof(cap_levaux) * ncap));
        if (!a)
            return -1;
        levaux = a;
        maxlevcnt = ncap;
    }
    levlist[levcnt] = nullptr;
    memset(&levaux[levcnt], 0, sizeof(cap_levaux));
    return levcnt++;
}

int ci_addmember(int l, cap_figure_node *node)
{
    cap_levaux *a = &levaux[l];
    if (m_growlist(&a->mem, a->nmem, &a->capmem, 4) < 0) {
        ci_conerr = 1;
        return -1;
    }
    a->mem[a->nmem++] = node;
    return 0;
}

void ci_applytouched(void)
{
    for (int l = 0; l < levcnt; l++) {
        if (!levaux[l].touched)
            continue;
        levaux[l].touched = 0;
        for (int i = 0; i < levaux[l].nmem; i++)
            levaux[l].mem[i]->conmark |= CAP_CM_MODIFIED | CAP_CM_VISITED;
    }
}

// Renames the entries from -> to of node: 1 when it held from; *hadto
// tells whether it held to already.
static int rename(cap_figure_node *n, int from, int to, int *hadto)
{
    int had = 0;
    *hadto = 0;
    for (int k = 0; k < ci_nodelevs(n); k++) {
        if (n->levels[k] == from) {
            n->levels[k] = to;
            had = 1;
        } else if (to >= 0 && n->levels[k] == to) {
            *hadto = 1;
        }
    }
    return had;
}

// The level at `gone`, emptied, takes the last level's place in the table.
static void compact(int gone)
{
    int last = levcnt - 1;
    cap_levaux empty = levaux[gone];
    if (gone != last) {
        int hadto;
        for (int i = 0; i < levaux[last].nmem; i++)
            rename(levaux[last].mem[i], last, gone, &hadto);
        levlist[gone] = levlist[last];
        levaux[gone] = levaux[last];
    }
    m_free(empty.mem);
    levlist[last] = nullptr;
    levcnt--;
    if (levcnt == 0) {
        m_free(levlist);
        m_free(levaux);
        levlist = nullptr;
        levaux = nullptr;
        maxlevcnt = 0;
    }
}

// Joins two levels, or with to = -1 removes from. Both lose their nets
// (they are entered again by the pin net pass); the smaller member list
// is renamed into the larger one, the emptied slot takes the last level.
// The joined level's members get conmark bits 0 and 1 at the end of the
// pass; a removed level's former members at once.
void combinelevels(int from, int to, int recon)
{
    (void)recon;
    if (from == to || !ci_validlev(from) || (to >= 0 && !ci_validlev(to)))
        return;
    clrlevnet(from);
    if (to >= 0)
        clrlevnet(to);
    int gone = from;
    if (to < 0) {
        for (int i = 0; i < levaux[from].nmem; i++) {
            cap_figure_node *n = levaux[from].mem[i];
            int hadto;
            rename(n, from, -1, &hadto);
            n->conmark |= CAP_CM_MODIFIED | CAP_CM_VISITED;
        }
        levaux[from].nmem = 0;
    } else {
        int a = from, b = to;
        if (levaux[a].nmem > levaux[b].nmem) {
            a = to;
            b = from;
        }
        for (int i = 0; i < levaux[a].nmem; i++) {
            cap_figure_node *n = levaux[a].mem[i];
            int hadb;
            rename(n, a, b, &hadb);
            n->conmark |= CAP_CM_MODIFIED | CAP_CM_VISITED;
            if (!hadb)
                ci_addmember(b, n);
        }
        levaux[a].nmem = 0;
        levaux[b].touched = 1;
        levaux[b].recon |= levaux[a].recon;
        gone = a;
    }
    compact(gone);
}

void invlevel(int level)
{
    combinelevels(level, -1, 0);
}

void ci_levnodegone(cap_figure_node *node)
{
    ci_gridremove(node);
    for (int k = 0; k < ci_nodelevs(node); k++) {
        int l = node->levels[k];
        if (!ci_validlev(l))
            continue;
        cap_levaux *a = &levaux[l];
        for (int i = 0; i < a->nmem; i++) {
            if (a->mem[i] == node) {
                a->mem[i] = a->mem[--a->nmem];
                a->recon = 1;
                break;
            }
        }
    }
}

} // namespace schematic
