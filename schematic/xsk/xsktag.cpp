// Schematic editor: tags -- the tag symbol mode of a symbol and the
// assignment of tag destinations on a plan. A tag pin of a placed symbol
// (a pin placement inside the symbol whose tag pin function is not 0)
// points at another part (symbol tag), a pin of a part (pin tag) or a
// named plan net (net tag) through a tag link, which sits first in the
// placement's modifier chain (capattr.h). Assigning a tag replaces the
// placement by a copy that carries the new link.
#include "schematic/xsk/xskedit.h"

#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/filesys.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "schematic/capattr.h"
#include "schematic/capnet.h"
#include "schematic/caprec.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskprompt.h"
#include "schematic/xsk/xskview.h"

namespace xsk {

using namespace schematic;
using schematic::cp;
using schematic::planclass;
using schematic::pooll;

#define TAGDESTMENU 125
#define TAGSYMMENU 126

namespace {

cap_nref *nrefat(int idx)
{
    return ci_validslot(idx) && pooll[idx]->data && pooll[idx]->type == CAP_PT_NREF
               ? static_cast<cap_nref *>(pooll[idx]->data)
               : nullptr;
}

// The symbol macro of a placed part, -1 when the node is no part.
int partmac(const cap_figure_node *node)
{
    if (!node || !nrefat(node->poolidx))
        return -1;
    int m = c_getrefmac(node->poolidx);
    return m >= 0 && static_cast<cap_macro *>(pooll[m]->data)->elclass == DDB_CL_SYMBOL ? m : -1;
}

// 1 when the placement's modifier chain holds a tag link of pin slot pin.
int haslink(int idx, int pin)
{
    for (int i = pooll[idx]->ref; ci_validslot(i) && pooll[i]->type != CAP_PT_MACRO;
         i = pooll[i]->next)
        if (pooll[i]->type == CAP_PT_TAGLINK && pooll[i]->ref == pin)
            return 1;
    return 0;
}

// A popup choice, shown again on a redisplay request.
int popchoice(int menu, int defline)
{
    int c;
    do
        c = stdmenumouse(menu, defline, 0);
    while (c == XSK_CODEREPEAT);
    return c;
}

// The name of the first plan net of that number that is not automatic.
const char *namednet(int number)
{
    for (int i = 0; i < netcnt; i++) {
        const cap_net *n = netlist[i];
        if (n && n->netglo == 1 && n->number == number && n->name[0] != '@')
            return n->name;
    }
    return nullptr;
}

// One pick of a destination: 0 picked, -1 nothing (suitable) or cancelled.
int pickdest(int func, char *dest, char *dest2)
{
    dest2[0] = 0;
    switch (func) {
    case CAP_TAG_SYMBOL: {
        cap_figure_node *n;
        if (pickref(&n, 1) != 0)
            return -1;
        if (partmac(n) < 0) {
            emptypickerr();
            return -1;
        }
        snprintf(dest, CAP_MAXNAME + 1, "%s", nrefat(n->poolidx)->name);
        return 0;
    }
    case CAP_TAG_PIN: {
        if (pickpin(dest, dest2) != 0)
            return -1;
        // the marker of a label is no pin of a part
        cap_figure_node *n;
        if (c_nrefsearch(dest, &n) != 1) {
            emptypickerr();
            return -1;
        }
        return 0;
    }
    case CAP_TAG_NET: {
        int level = -1;
        int net = picknet(&level);
        if (net < 0 && level < 0)
            return -1;
        const char *name = net >= 0 ? namednet(net) : nullptr;
        if (!name) {
            emptypickerr();
            return -1;
        }
        snprintf(dest, CAP_MAXNAME + 1, "%s", name);
        return 0;
    }
    }
    return -1;
}

} // namespace

// ---- Tag symbol mode ------------------------------------------------------------------

int esettagsymmode()
{
    if (planclass != DDB_CL_SYMBOL) {
        illcall();
        return -1;
    }
    int def = cp.tagsym == CAP_TAGSYM_VIRTUAL || cp.tagsym == CAP_TAGSYM_NETLIST ? cp.tagsym : 0;
    int c = popchoice(TAGSYMMENU, def);
    if (c < 0 || c > 2)
        return 0;
    c_savestate();
    cp.tagsym = c;
    c_updstate();
    return 0;
}

// ---- Tag destinations -------------------------------------------------------------------

int picknet(int *level)
{
    if (level)
        *level = -1;
    cap_figure_node *n;
    int seg;
    if (pickcon(&n, &seg, 0) < 0)
        return -1;
    if (c_setupflist() < 0) {
        vi_sizeerr();
        return -1;
    }
    if (!n->levels || seg >= n->levcount)
        return -1;
    int lv = n->levels[seg];
    if (lv < 0 || lv >= levcnt || !levlist[lv] || levlist[lv]->cnn < 1)
        return -1;
    if (level)
        *level = lv;
    int ni = levlist[lv]->nets[0];
    int num = ni >= 0 && ni < netcnt && netlist[ni] ? netlist[ni]->number : -1;
    return num < 0 ? -1 : num;
}

int findnexttag(const cap_figure_node *node, char *pinname, int *func, int unassigned, int n)
{
    int mac = partmac(node);
    if (mac < 0)
        return 0;
    for (int i = pooll[mac]->next; ci_validslot(i); i = pooll[i]->next) {
        const cap_nref *p = nrefat(i);
        if (!p || p->tagptyp == CAP_TAG_NONE)
            continue;
        if (unassigned && haslink(node->poolidx, i))
            continue;
        if (n-- > 0)
            continue;
        snprintf(pinname, CAP_MAXNAME + 1, "%s", p->name);
        *func = p->tagptyp;
        return 1;
    }
    return 0;
}

int picktagdest(int func, char *dest, char *dest2)
{
    for (;;) {
        if (pickdest(func, dest, dest2) == 0)
            return 0;
        int c = popchoice(TAGDESTMENU, 0);
        if (c == 1)
            return 1;
        if (c != 0)
            return -1;
    }
}

int setplantagref(cap_figure_node *node, const char *pinname, const char *dest, const char *dest2,
                  cap_figure_node **out)
{
    int mac = partmac(node);
    if (mac < 0)
        return 0;
    int pin = c_findpinref(node->poolidx, pinname);
    const cap_nref *p = nrefat(pin);
    if (!p || p->tagptyp < CAP_TAG_SYMBOL || p->tagptyp > CAP_TAG_NET)
        return 0;
    int func = p->tagptyp;
    const cap_nref *r = nrefat(node->poolidx);
    int idx = ci_newnref(mac, r->name, r->x, r->y, r->angle, r->selector, r->childsel, r->tagptyp,
                         r->mirror);
    if (idx < 0)
        goto nomem;
    {
        cap_figure_node *n = c_creafiglist(c_flinsptr(idx), idx);
        if (!n) {
            ci_poolrel(idx);
            c_purgepool();
            goto nomem;
        }
        if (copyattr(n, node->poolidx, -1, pin, 1) != 0) {
            c_delfiglist(n);
            goto nomem;
        }
        int t = ci_newtaglink(func, dest, func == CAP_TAG_PIN ? dest2 : "", n);
        if (t < 0) {
            c_delfiglist(n);
            goto nomem;
        }
        pooll[t]->ref = pin;
        ci_poolref(pin);
        pooll[t]->next = pooll[idx]->ref;
        pooll[idx]->ref = t;
        int tr = transfattr(n, node);
        if (tr != 0) {
            c_delfiglist(n);
            if (tr == -2)
                goto nomem;
            return 0;
        }
        remfigscr(node);
        c_delfiglist(node);
        dispflist(n, 2);
        *out = n;
        return 1;
    }
nomem:
    d_errstat = 1;
    return -1;
}

int etagsymdest(cap_figure_node *node, int unassigned)
{
    if (planclass != DDB_CL_PLAN) {
        illcall();
        return -1;
    }
    if (!node) {
        if (pickref(&node, 1) != 0)
            return -1;
        c_savestate();
    }
    for (int i = 0;;) {
        char pin[CAP_MAXNAME + 1], dest[CAP_MAXNAME + 1], dest2[CAP_MAXNAME + 1];
        int func;
        if (findnexttag(node, pin, &func, unassigned, i) == 0)
            return 0;
        prttagpinname(pin, func);
        int k = picktagdest(func, dest, dest2);
        if (k < 0)
            return 0;
        if (k == 1) {
            i++;
            continue;
        }
        cap_figure_node *n = nullptr;
        int s = setplantagref(node, pin, dest, dest2, &n);
        if (s == 0) {
            tagasserr();
            return -1;
        }
        if (s < 0) {
            vi_sizeerr();
            return -1;
        }
        node = n;
        // The assigned pin no longer counts among the unassigned ones.
        if (!unassigned)
            i++;
    }
}

} // namespace xsk
