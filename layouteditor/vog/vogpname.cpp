// The name text of a placed part moved by hand: the name is placed as a
// temporary text and becomes a name-text modifier between a copy of the
// reference and its macro.
#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "graphics/visifmot.h"
#include "layout/layrec.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vog/vogarea.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogundo.h"

namespace vog {

namespace {

// The placement data of a reference's name text: the first name-text
// modifier, else the first logical text "$" of its macro; angle 0, mirror
// 0, size 1 when it has none.
void getrefnamedata(int ref, double *angle, int *mirror, double *size)
{
    *angle = 0;
    *mirror = 0;
    *size = 1;
    // The modifiers first, then the macro's contents: at most one pass
    // through the chain, which ends at -1.
    for (int idx = pooll[ref]->sub, guard = 0; idx >= 0 && guard <= pooln;
         idx = pooll[idx]->next, guard++) {
        const lay_pool_entry *e = pooll[idx];
        if (e->type == LAY_PT_NAMEPLC) {
            const lay_name_place *p = static_cast<const lay_name_place *>(e->data);
            *angle = p->angle;
            *mirror = p->mirror;
            *size = p->size;
            return;
        }
        if (e->type == LAY_PT_TEXT) {
            const lay_text_rec *t = static_cast<const lay_text_rec *>(e->data);
            if (t->mode == 1 && strcmp(t->text, "$") == 0) {
                *angle = t->angle;
                *mirror = t->mirror;
                *size = t->size;
                return;
            }
        }
    }
}

// A copy of the part reference of node old with the name-text modifier of
// the placed text t, in place of old: 0, or -1 out of memory.
int movenameplc(lay_figure_node *old, const lay_text_rec *t)
{
    const lay_named_ref *r = static_cast<const lay_named_ref *>(pooll[old->poolidx]->data);
    int mac = l_getrefmac(old->poolidx);
    if (mac < 0)
        return -1;
    const lay_macro_header *h = static_cast<const lay_macro_header *>(pooll[mac]->data);
    double a = r->angle, dx = t->x - r->x, dy = t->y - r->y;
    double x = dx * cos(-a) - dy * sin(-a);
    double y = dy * cos(-a) + dx * sin(-a);
    if (r->mirror)
        y = -y;
    double ang = t->mirror ? t->angle + a : t->angle - a;
    int plc = li_newnplc(static_cast<float>(x + h->ox), static_cast<float>(y + h->oy),
                         static_cast<float>(ang), t->size, (r->mirror ^ t->mirror) & 1, 0);
    if (plc < 0)
        return -1;
    int idx = li_newnref(mac, r->name, r->x, r->y, r->angle, r->layer, r->mirror);
    if (idx < 0) {
        l_poolrel(plc);
        return -1;
    }
    // The reference's count of the macro passes to the modifier, which
    // stands between them.
    pooll[plc]->next = pooll[idx]->sub;
    pooll[idx]->sub = plc;
    lay_figure_node *after = nullptr;
    l_nrefsearch(r->name, &after);
    lay_figure_node *n = l_creafiglist(after, idx);
    if (!n) {
        l_poolrel(idx);
        return -1;
    }
    if (takenodeattr(n, old) == -2)
        return -1;
    remfigscr(old);
    l_delfiglist(old);
    dispflist(n, 2);
    return 0;
}

} // namespace

int emovepname()
{
    if (planclass != DDB_CL_LAYOUT && planclass != DDB_CL_PART)
        return illcall();
    lay_figure_node *old;
    if (pickref(&old, 1) != 0)
        return 0;
    if (old->poolidx < 0 || pooll[old->poolidx]->type != LAY_PT_NREF)
        return 0;
    const lay_named_ref *r = static_cast<const lay_named_ref *>(pooll[old->poolidx]->data);
    double angle, size;
    int mirror;
    getrefnamedata(old->poolidx, &angle, &mirror, &size);
    angle += r->mirror ? -r->angle : r->angle;
    mirror = (mirror ^ r->mirror) & 1;
    char name[LAY_MAXNAME + 1];
    snprintf(name, sizeof name, "%s", r->name);
    for (char *c = name; *c; c++)
        *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    l_savestate();
    lay_figure_node *tn = newtextelem(name, VOG_NAMELAY, angle, size, mirror);
    if (!tn)
        return 0;
    const lay_text_rec *t = static_cast<const lay_text_rec *>(pooll[tn->poolidx]->data);
    if (movenameplc(old, t) != 0) {
        vi_sizeerr();
        return -1;
    }
    remfigscr(tn);
    l_delfiglist(tn);
    return 0;
}

} // namespace vog
