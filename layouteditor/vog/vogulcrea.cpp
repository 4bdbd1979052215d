// Layout editor: the User Language functions that create elements from the
// point list and coordinates (vog_storepoly, vog_storepath, vog_storedrill),
// delete a figure element (vog_delelem) and select the group (group bit
// LAY_FL_GROUP of the figure nodes).
//
// Every one asks the change guard first and refuses while a lay_ scan
// callback runs (the figure list being walked must not change). A new
// element gets a pool slot and a figure node where the list's order puts
// it, and is drawn unless text output is shown. Out of memory stops the
// program with the interpreter's memory error.
#include "layouteditor/vog/vogulset.h"

#include <string.h>

#include "base/ddbclass.h"
#include "graphics/hgrafmot.h"
#include "layout/geometry/polybuf.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrec.h"
#include "layout/laysize.h"
#include "layout/ulfct/ulfctlay.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogundo.h"
#include "ulang/ulhooks.h"
#include "ulang/ulvalue.h"

namespace vog {

// Returns a bit mask rather than a plain type number, so callers test single bits. Value 1 is what
// a trace needs, 2 a copper polygon, 4 a documentary polygon, 8 a keepout and 16 a split plane.
// Layer 5 gives 11 (1+2+8) and passes the trace test; LAY_LAYALL gives 10 and fails it. 0 passes
// no test.
int laytyp(int layer)
{
    if (layer >= 0 && layer <= 99)
        return 11;
    if (layer == LAY_LAYTOP || layer == LAY_LAYALL || layer == LAY_LAYINNER)
        return 10;
    if (layer >= LAY_POWLAY0 && layer < LAY_POWLAY0 + LAY_NPOWLAY)
        return 16;
    // Documentary layers come in blocks of 16 codes, of which just the first three are valid.
    // Offset 18 is block 1, remainder 2, and passes; offset 19 leaves remainder 3 and falls
    // through to 0.
    if (layer >= LAY_DOCLAY0 && (layer - LAY_DOCLAY0) / 16 < 100 && (layer - LAY_DOCLAY0) % 16 <= 2)
        return 12;
    return 0;
}

namespace {

const ul_value *arg(ul_program_image *img, int k)
{
    return uli_exstkget(img, k);
}

bool maychange()
{
    return uif_chkchgpermit() == 0 && lay_ulscanbusy == 0;
}

// The return value of a function here goes to the interpreter, while res carries the code for the
// program. Failures a program can handle therefore return 0, and this pair of -1 values is kept
// for running out of memory.
int memerr()
{
    uli_errstat = -1;
    return -1;
}

// The slot into the figure list and onto the screen: 0, or -1 out of
// memory (the slot released).
int insert(int idx)
{
    lay_figure_node *n = l_creafiglist(l_flinsptr(idx), idx);
    if (!n) {
        l_poolrel(idx);
        return -1;
    }
    if (!hg_wtextflag)
        dispflist(n, 2);
    return 0;
}

// The tree number of the net of that name, -1 for an empty or unknown name.
int netnum(const char *name)
{
    if (!name || !name[0])
        return -1;
    int i = l_findcontree(name);
    return i >= 0 ? ctreel[i]->treenum : -1;
}

} // namespace

int ul_vog_storepoly(ul_program_image *img, ul_value *res)
{
    // The result starts at -1, so each later bare return 0 reports a refused call without naming
    // the code again.
    uli_setint(res, -1);
    if (!maychange() || planclass < 0)
        return 0;
    const ul_value *l = arg(img, 1), *t = arg(img, 2), *nm = arg(img, 3), *m = arg(img, 4);
    if (!l || !t || !nm || !m) {
        uli_setint(res, -2);
        return 0;
    }
    if (p_polyn < 2) {
        uli_setint(res, -3);
        return 0;
    }
    // need holds the laytyp bits the layer must have. It stays 0 for the outline, which checks its
    // one permitted layer itself.
    int layer = l->i, type = t->i, net = -1, need = 0;
    switch (type) {
    case 1:
        if (planclass == DDB_CL_PADSTACK)
            return uli_setint(res, -2), 0;
        need = 2;
        break;
    case 2:
        if (planclass != DDB_CL_LAYOUT && planclass != DDB_CL_PART && planclass != DDB_CL_PADSTACK)
            return uli_setint(res, -2), 0;
        need = 8;
        break;
    case 3:
        if (planclass != DDB_CL_LAYOUT)
            return uli_setint(res, -2), 0;
        if (layer != -2)
            return 0;
        // Refuses a second outline. Just the head of the list is examined, so this relies on an
        // outline being kept as the first node.
        if (figlist && figlist->poolidx >= 0 && pooll[figlist->poolidx]->type == LAY_PT_POLY &&
            static_cast<lay_poly_rec *>(pooll[figlist->poolidx]->data)->ptype == LAY_POLY_OUTLINE)
            return 0;
        break;
    case 4:
    case 7:
        if (planclass != DDB_CL_LAYOUT)
            return uli_setint(res, -2), 0;
        need = 2;
        net = netnum(uli_strget(nm));
        break;
    case 5:
    case 6:
        need = 4;
        break;
    case 9:
        if (planclass != DDB_CL_LAYOUT)
            return uli_setint(res, -2), 0;
        need = 16;
        net = netnum(uli_strget(nm));
        break;
    default:
        return 0;
    }
    // For example, type 1 needs bit 2: on LAY_DOCLAY0 the mask is 12, 12 & 2 is 0, and the result
    // stays -1.
    if (need && !(laytyp(layer) & need))
        return 0;
    if (m->i < 0 || m->i > 2)
        return 0;
    // Type 5 is an open line and keeps its points as entered; the others are closed first. This
    // comes after the argument checks, so a refused call leaves the point list as it was, and
    // before p_polyl and p_polyn are read, since closing may change both.
    if (type != 5) {
        int r = p_termpoly();
        if (r == -1) {
            uli_setint(res, -3);
            return 0;
        }
        if (r != 0)
            return memerr();
    }
    int idx = li_newpoly(layer, net, type, m->i, p_polyl, p_polyn);
    if (idx < 0 || insert(idx) != 0)
        return memerr();
    uli_setint(res, 0);
    return 0;
}

int ul_vog_storepath(ul_program_image *img, ul_value *res)
{
    uli_setint(res, -1);
    if (!maychange() || (planclass != DDB_CL_LAYOUT && planclass != DDB_CL_PART))
        return 0;
    const ul_value *l = arg(img, 1), *w = arg(img, 2);
    // Bit 1 of the mask admits only the layers 0 to 99. The negated comparison also refuses a
    // width that is not a number.
    if (!l || !w || !(laytyp(l->i) & 1) || !(w->d > 0.0)) {
        uli_setint(res, -2);
        return 0;
    }
    // A trace runs from corner to corner: an arc centre at either end is
    // no trace.
    if (p_polyn < 2 || p_polyl[0].kind != 0 || p_polyl[p_polyn - 1].kind != 0) {
        uli_setint(res, -3);
        return 0;
    }
    int idx = li_newpath(static_cast<float>(w->d * LAY_UL_M2DSU), l->i, -1, p_polyl, p_polyn);
    if (idx < 0 || insert(idx) != 0)
        return memerr();
    uli_setint(res, 0);
    return 0;
}

// Each refusal here gives -1, with no separate codes. The radius must be positive and the drill
// class lie from 0 to 26.
int ul_vog_storedrill(ul_program_image *img, ul_value *res)
{
    uli_setint(res, -1);
    const ul_value *x = arg(img, 1), *y = arg(img, 2), *r = arg(img, 3), *c = arg(img, 4);
    if (!maychange() || planclass != DDB_CL_PADSTACK || !x || !y || !r || !c ||
        !(r->d > 0.0) || c->i < 0 || c->i > 26)
        return 0;
    int idx = li_newdrill(static_cast<float>(x->d * LAY_UL_M2DSU),
                          static_cast<float>(y->d * LAY_UL_M2DSU),
                          static_cast<float>(r->d * LAY_UL_M2DSU), c->i);
    if (idx < 0 || insert(idx) != 0)
        return memerr();
    uli_setint(res, 0);
    return 0;
}

int ul_vog_delelem(ul_program_image *img, ul_value *res)
{
    uli_setint(res, -1);
    ul_value *f = uli_exstkget(img, 1);
    if (!f || !maychange())
        return 0;
    lay_figure_node *n = figlist;
    while (n && n->poolidx != f->i)
        n = n->next;
    // The test for a negative index is needed as well, because a node without a pool element may
    // carry one and would match it in the search.
    if (!n || f->i < 0)
        return 0;
    // The node must be erased from the screen while it still exists. Afterwards the program's
    // variable is set to -1 so that it no longer names the deleted element.
    if (!hg_wtextflag)
        remfigscr(n);
    l_delfiglist(n);
    uli_setidx(f, -1);
    uli_setint(res, 0);
    return 0;
}

namespace {

// A layer set on the node takes precedence over the layer of the pool element.
int nodelayer(const lay_figure_node *n)
{
    return n->layer != LAY_NOTSET ? n->layer : l_poollaynum(n->poolidx);
}

// Sets (select 1) or clears the group bit of n; a cleared node is redrawn
// unless text output is shown.
void setgroup(lay_figure_node *n, int select)
{
    if (select) {
        n->flags |= LAY_FL_GROUP;
    } else {
        n->flags &= static_cast<unsigned char>(~LAY_FL_GROUP);
        if (!hg_wtextflag)
            dispflist(n, 2);
    }
}

void showgroup()
{
    if (hg_wtextflag)
        uif_updatescreen();
    highlattr(LAY_FL_GROUP);
}

// Value 2 takes unnamed references along with paths in layouts and parts, so these match both 2
// and 4 there. The default branch stands for 6, because the caller has already limited value to 0
// to 6.
bool typematch(int t, int value)
{
    switch (value) {
    case 0:
        return true;
    case 1:
        return t == LAY_PT_POLY;
    case 2:
        return t == LAY_PT_PATH ||
               (t == LAY_PT_UNREF && (planclass == DDB_CL_LAYOUT || planclass == DDB_CL_PART));
    case 3:
        return t == LAY_PT_NREF;
    case 4:
        return t == LAY_PT_UNREF;
    case 5:
        return t == LAY_PT_TEXT;
    default:
        return t == LAY_PT_DRILL;
    }
}

} // namespace

int ul_vog_groupselect(ul_program_image *img, ul_value *res)
{
    uli_setint(res, -1);
    const ul_value *k = arg(img, 1), *v = arg(img, 2), *s = arg(img, 3);
    if (!k || !v || !s || s->i < 0 || s->i > 1 || !maychange())
        return 0;
    int kind = k->i, value = v->i, select = s->i;
    if (kind < 0 || kind > 2 || (kind == 0 && (value < 0 || value > 6)) ||
        (kind == 2 && (value < 0 || value > 1)))
        return 0;
    int cnt = 0;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        // Nodes already in the wanted state are passed over, so the result counts changes. With
        // five matching nodes, two of them already selected, selecting gives 3.
        if (n->poolidx < 0 || ((n->flags & LAY_FL_GROUP) != 0) == (select != 0))
            continue;
        bool hit = kind == 0   ? typematch(pooll[n->poolidx]->type, value)
                   : kind == 1 ? nodelayer(n) == value
                               : ((n->flags & LAY_FL_FIXED) != 0) == (value == 1);
        if (!hit)
            continue;
        setgroup(n, select);
        cnt++;
    }
    if (select && cnt > 0)
        showgroup();
    uli_setint(res, cnt);
    return 0;
}

// Unlike the selection by kind, this counts each node on the layer, changed or not: five nodes
// with two already selected give 5.
int ul_vog_layergrpchg(ul_program_image *img, ul_value *res)
{
    uli_setint(res, -1);
    const ul_value *l = arg(img, 1), *s = arg(img, 2);
    if (!l || !s || s->i < 0 || s->i > 1 || !maychange())
        return 0;
    int cnt = 0;
    for (lay_figure_node *n = figlist; n; n = n->next)
        if (n->poolidx >= 0 && nodelayer(n) == l->i) {
            setgroup(n, s->i);
            cnt++;
        }
    if (s->i)
        showgroup();
    uli_setint(res, cnt);
    return 0;
}

int ul_vog_elemgrpchg(ul_program_image *img, ul_value *res)
{
    uli_setint(res, -1);
    const ul_value *f = arg(img, 1), *s = arg(img, 2);
    if (!f || !s || s->i < 0 || s->i > 1 || !maychange())
        return 0;
    lay_figure_node *n = figlist;
    while (n && n->poolidx != f->i)
        n = n->next;
    if (!n || f->i < 0)
        return 0;
    int t = pooll[n->poolidx]->type;
    // Drills and other types cannot be changed singly and give -2, whereas -1 means a bad
    // argument, a refused change or an unknown element.
    if (t != LAY_PT_UNREF && t != LAY_PT_NREF && t != LAY_PT_POLY && t != LAY_PT_PATH &&
        t != LAY_PT_TEXT) {
        uli_setint(res, -2);
        return 0;
    }
    setgroup(n, s->i);
    if (s->i)
        showgroup();
    uli_setint(res, 0);
    return 0;
}

} // namespace vog
