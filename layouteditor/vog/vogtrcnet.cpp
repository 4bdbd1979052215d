// Functions on whole traces and nets: net delete, fix and release, width
// change, net highlight; the via definitions and the standard widths.
#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/layelem.h"
#include "layout/layrec.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vog/vogtrc.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogplace.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogtrace.h"
#include "layouteditor/vogundo.h"

namespace vog {

namespace {

// Carries out the interactive trace functions on whole traces and nets. The user picks a path, and
// the change then goes either to each figure node of its net or to the one trace picked. Net-wide
// steps walk the figure list and swap nodes for new ones, while the single-trace case collects the
// trace into the shared curtpl/curtpn list with scantrace, edits it there, puts it back with
// placetrace and frees it with freetplist. Undo state is saved after the first successful pick and
// before the first change. The via definitions are kept as a name-sorted run of nodes, and
// inittrcfcts enters the functions in the dispatch table.
int traceclass()
{
    return planclass == DDB_CL_LAYOUT || planclass == DDB_CL_PART;
}

// The net of a path or via node, LAY_NOTSET for anything else.
int elemnet(const lay_figure_node *n)
{
    if (n->poolidx < 0)
        return LAY_NOTSET;
    const lay_pool_entry *e = pooll[n->poolidx];
    if (e->type == LAY_PT_PATH)
        return static_cast<lay_path_rec *>(e->data)->net;
    // An unnamed reference counts as a via only if its macro is a pad stack. Other unnamed
    // references fall through to LAY_NOTSET, so net-wide steps leave them alone.
    if (e->type == LAY_PT_UNREF) {
        int mac = l_getrefmac(n->poolidx);
        if (mac >= 0 && pooll[mac]->data &&
            static_cast<lay_macro_header *>(pooll[mac]->data)->ddbclass == DDB_CL_PADSTACK)
            return static_cast<lay_unnamed_ref *>(e->data)->net;
    }
    return LAY_NOTSET;
}

// The path picked under a given point: 1 with node and net, 0 nothing
// (reported) or cancelled, -1 out of memory.
int pickapath(lay_figure_node **node, int *net)
{
    if (grinpick() != 0)
        return 0;
    lay_figure_node *n = nullptr;
    int r = pickfelem(hg_mswsx, hg_mswsy, -1, 3, picktolerance(), &n, nullptr, nullptr, nullptr);
    if (r < 0) {
        vi_sizeerr();
        return -1;
    }
    // A hit on something other than a path is reported like an empty pick and returns 0, which
    // also ends the pick loops of the callers.
    if (r == 0 || !n || n->poolidx < 0 || pooll[n->poolidx]->type != LAY_PT_PATH) {
        emptypickerr();
        return 0;
    }
    *node = n;
    *net = static_cast<lay_path_rec *>(pooll[n->poolidx]->data)->net;
    return 1;
}

// Replaces node old by a new node of entry idx right behind it, with the
// old node's flags; the old one erased and deleted. The new node, or null
// (idx released) out of memory.
lay_figure_node *replacenode(lay_figure_node *old, int idx)
{
    // The new node is made before the old one goes, so running out of memory leaves the old
    // element in place. Since idx is released on that failure, callers must not release it again.
    lay_figure_node *n = l_creafiglist(old, idx);
    if (!n) {
        l_poolrel(idx);
        return nullptr;
    }
    n->flags = old->flags;
    remfigscr(old);
    l_delfiglist(old);
    return n;
}

// The nodes of the figure list now, so that nodes put in during a walk are
// not walked again. Null (and *n 0) for an empty list or out of memory.
lay_figure_node **snapshot(int *n)
{
    int c = 0;
    for (lay_figure_node *f = figlist; f; f = f->next)
        c++;
    *n = c;
    if (!c)
        return nullptr;
    lay_figure_node **v = static_cast<lay_figure_node **>(m_malloc(sizeof(*v) * c));
    // A count of -1 marks out of memory and 0 an empty list. The pointer is null in both cases, so
    // callers have to test the count.
    if (!v) {
        *n = -1;
        return nullptr;
    }
    c = 0;
    for (lay_figure_node *f = figlist; f; f = f->next)
        v[c++] = f;
    return v;
}

} // namespace

// ---- Net-wide steps ------------------------------------------------------------------

int deltreeelems(int net)
{
    // Returns the number of nodes deleted. The net must be a real one: LAY_NOTSET would match each
    // node that elemnet cannot assign, which is why edeltree calls this only for net >= 0.
    int cnt = 0;
    for (lay_figure_node *n = figlist; n;) {
        // The successor is read first because l_delfiglist removes n.
        lay_figure_node *next = n->next;
        if (elemnet(n) == net) {
            remfigscr(n);
            l_delfiglist(n);
            cnt++;
        }
        n = next;
    }
    return cnt;
}

// Sets or clears the fixed flag on the paths and vias of a net, giving 0 or -1 when out of memory.
// Nodes handled before a failure stay changed.
int fixtreeelems(int net, int fix)
{
    int cnt;
    lay_figure_node **v = snapshot(&cnt);
    if (cnt < 0)
        return -1;
    int st = 0;
    for (int i = 0; i < cnt; i++) {
        if (elemnet(v[i]) != net)
            continue;
        int idx = v[i]->poolidx;
        // Old and new node share the same pool entry for a moment. The extra reference belongs to
        // the new node and keeps the entry alive when replacenode deletes the old one; if no node
        // can be made, replacenode gives it back.
        l_poolref(idx);
        lay_figure_node *n = replacenode(v[i], idx);
        if (!n) {
            st = -1;
            break;
        }
        if (fix)
            n->flags |= LAY_FL_FIXED;
        else
            n->flags &= ~LAY_FL_FIXED;
        dispfix(idx, fix ? 2 : 0);
    }
    m_free(v);
    return st;
}

// Gives each path of the net a new record with the new width; vias are passed over. Layer, net and
// points come from the old record, and the flags are carried over by replacenode.
int widthtreeelems(int net, double width)
{
    int cnt;
    lay_figure_node **v = snapshot(&cnt);
    if (cnt < 0)
        return -1;
    int st = 0;
    for (int i = 0; i < cnt; i++) {
        if (v[i]->poolidx < 0 || pooll[v[i]->poolidx]->type != LAY_PT_PATH)
            continue;
        const lay_path_rec *p = static_cast<lay_path_rec *>(pooll[v[i]->poolidx]->data);
        if (p->net != net)
            continue;
        // The new path has to be built before replacenode runs, because p points into the old
        // node's record.
        int idx = li_newpath(static_cast<float>(width), p->layer, p->net, p->points, p->npoints);
        if (idx < 0 || !replacenode(v[i], idx)) {
            st = -1;
            break;
        }
        dispfix(idx, 2);
    }
    m_free(v);
    return st;
}

// ---- Menu functions -----------------------------------------------------------------

int edeltree()
{
    if (planclass != DDB_CL_LAYOUT)
        return illcall();
    lay_figure_node *n;
    int net;
    int r = pickapath(&n, &net);
    if (r <= 0)
        return r;
    // Saved only now, so a cancelled or empty pick leaves no undo step behind.
    l_savestate();
    if (net >= 0) {
        deltreeelems(net);
        return 0;
    }
    // A trace without a net: only the trace picked, never every unconnected
    // trace of the board.
    int m;
    // Unlike in the fix and width functions, no placetrace follows, so the trace taken up by
    // scantrace is not put back.
    int st = scantrace(n, 0, &m);
    freetplist();
    if (st != 0) {
        vi_sizeerr();
        return -1;
    }
    return 0;
}

// Item 1 works on the whole net, and anything else on the single trace. A trace without a net is
// handled singly even for item 1.
int efixunfixtrc(int fix)
{
    if (!traceclass())
        return illcall();
    int item;
    if (asktrcitem(0, &item) != 0)
        return 0;
    highlattr(LAY_FL_FIXED);
    int saved = 0, st = 0;
    for (;;) {
        lay_figure_node *n;
        int net;
        int r = pickapath(&n, &net);
        if (r < 0)
            st = -1;
        if (r <= 0)
            break;
        // One undo state covers all picks of this call.
        if (!saved) {
            l_savestate();
            saved = 1;
        }
        if (item == 1 && net >= 0) {
            if (fixtreeelems(net, fix) != 0) {
                vi_sizeerr();
                st = -1;
                break;
            }
            continue;
        }
        int m;
        lay_figure_node *first = nullptr;
        if (scantrace(n, 0, &m) != 0) {
            vi_sizeerr();
            freetplist();
            st = -1;
            break;
        }
        for (int i = 0; i < curtpn; i++)
            curtpl[i].fixed = static_cast<unsigned char>(fix ? 1 : 0);
        st = placetrace(net, &first, -1, 0);
        freetplist();
        // Walks from the first placed node to the end of the figure list, so it relies on the
        // placed nodes forming the tail of that list. It also runs when placetrace failed,
        // covering what was placed until then.
        for (lay_figure_node *f = first; f; f = f->next) {
            if (fix)
                f->flags |= LAY_FL_FIXED;
            else
                f->flags &= ~LAY_FL_FIXED;
            dispfix(f->poolidx, fix ? 2 : 0);
        }
        if (st != 0)
            break;
    }
    // Errors inside the loop break instead of returning, so that the highlighting set by highlattr
    // is taken back on each way out.
    dehlattr();
    return st;
}

int echgtrcwidth()
{
    if (!traceclass())
        return illcall();
    int item;
    if (asktrcitem(0, &item) != 0)
        return 0;
    double w = defroutwidth;
    if (asktrcwidth(&w) != 0)
        return 0;
    int saved = 0;
    for (;;) {
        lay_figure_node *n;
        int net;
        int r = pickapath(&n, &net);
        if (r <= 0)
            return r;
        if (!saved) {
            l_savestate();
            saved = 1;
        }
        if (item == 1 && net >= 0) {
            if (widthtreeelems(net, w) != 0) {
                vi_sizeerr();
                return -1;
            }
            continue;
        }
        int m;
        if (scantrace(n, 0, &m) != 0) {
            vi_sizeerr();
            freetplist();
            return -1;
        }
        // Each point gets the same width, so a trace with differing widths becomes uniform.
        for (int i = 0; i < curtpn; i++)
            curtpl[i].width = static_cast<float>(w);
        int st = placetrace(net, nullptr, -1, 0);
        freetplist();
        if (st != 0)
            return st;
    }
}

// Toggles the highlight of the picked net until a pick fails or is cancelled. Traces without a net
// are skipped and picking goes on. No undo state is saved, as no figure element changes.
int ehighltree()
{
    if (planclass != DDB_CL_LAYOUT)
        return illcall();
    for (;;) {
        lay_figure_node *n;
        int net;
        int r = pickapath(&n, &net);
        if (r <= 0)
            return r;
        if (net < 0)
            continue;
        prtnetname(net);
        if (gethlidx(net) < 0)
            highlnet(net);
        else
            dehlnet(net);
        updhighlscr();
    }
}

int estdpathwidth()
{
    int c;
    if (askstdwidth(0, &c) != 0)
        return 0;
    // The chosen default is offered as the starting value and overwritten only once asktrcwidth
    // succeeds.
    double w = c ? defwidertwidth : defroutwidth;
    if (asktrcwidth(&w) != 0)
        return 0;
    (c ? defwidertwidth : defroutwidth) = w;
    return 0;
}

// ---- Via definitions -------------------------------------------------------------

namespace {

// Falls back to the macro behind the definition's own figure node when getviamacidx has none, and
// to an empty name without macro data. The result points into the macro header and is not a copy.
const char *viadefname(int i)
{
    int mac = getviamacidx(i);
    if (mac < 0) {
        int found;
        lay_figure_node *n = virefptr(i, &found);
        mac = n && found ? pooll[n->poolidx]->sub : -1;
    }
    if (mac < 0 || !pooll[mac]->data)
        return "";
    return static_cast<lay_macro_header *>(pooll[mac]->data)->name;
}

} // namespace

// Removes the via definition of this name if there is one, otherwise adds it. Returns 2 for
// removed, 1 for added and -1 for a failure or an unconfirmed removal. Removal comes before the
// table limit is tested, so it still works when the table is full.
int togglevia(const char *name, int confirmed)
{
    int n = viadefcount();
    for (int i = 0; i < n; i++) {
        if (strcmp(viadefname(i), name) != 0)
            continue;
        if (!confirmed)
            return -1;
        int found;
        lay_figure_node *node = virefptr(i, &found);
        l_delfiglist(node);
        return 2;
    }
    if (n >= TP_MAXVIADEF) {
        hg_prtdialog(vogmsg("MSGVIATABOVF"));
        return -1;
    }
    int fromlib = 0;
    int mac = placemacro(DDB_CL_PADSTACK, name, &fromlib, libfname);
    if (mac < 0)
        return -1;
    // A pad stack from the library goes into the design file too, so that
    // the saved layout loads whole without the library.
    if (fromlib && pfname[0] && copypart(DDB_CL_PADSTACK, name, libfname) != 0)
        return -1;
    int idx = li_newiref(mac, 0);
    if (idx < 0) {
        vi_sizeerr();
        return -1;
    }
    // After the last definition whose name sorts before the new one.
    int found;
    // Starts from the position virefptr gives for -1, used when no name sorts lower. With A and C
    // defined, adding B moves after to A, stops at C and inserts B between them. This needs the
    // existing definitions to be sorted already.
    lay_figure_node *after = virefptr(-1, &found);
    for (int i = 0; i < n; i++) {
        if (strcmp(viadefname(i), name) >= 0)
            break;
        after = virefptr(i, &found);
    }
    if (!l_creafiglist(after, idx)) {
        l_poolrel(idx);
        vi_sizeerr();
        return -1;
    }
    return 1;
}

// Shows the definitions and toggles the names entered until the input is empty or cancelled.
int edefvia()
{
    if (!traceclass())
        return illcall();
    int saved = 0;
    for (;;) {
        int n = viadefcount();
        for (int i = 0; i < n && i < TP_MAXVIADEF; i++) {
            char t[LAY_MAXNAME + 4];
            // The buffer holds the two prefix characters, a name of LAY_MAXNAME characters and the
            // terminator, with one byte to spare.
            snprintf(t, sizeof t, "> %s", viadefname(i));
            hg_setdyntext(VOG_MVIAREFS, i + 1, t);
        }
        hg_setdynlinecnt(VOG_MVIAREFS, n + 1);
        hg_showmenu(VOG_MVIAREFS);
        char name[LAY_MAXNAME + 1] = "";
        hg_readtext(vogmsg("MSGIVIANA"), name, LAY_MAXNAME);
        if (!name[0] || name[0] == VF_CANCELCHAR) {
            hg_remmenu(VOG_MVIAREFS);
            hg_prtdialog(vogmsg("MSGVIADONE"));
            return 0;
        }
        vi_formname(name);
        if (!name[0]) {
            vi_badname();
            return 0;
        }
        // Whether the name exists is found out here so that only a removal is confirmed. togglevia
        // is then called as already confirmed.
        int there = 0;
        for (int i = 0; i < n; i++)
            there |= strcmp(viadefname(i), name) == 0;
        if (there && vi_confirm() != 1)
            continue;
        if (!saved) {
            l_savestate();
            saved = 1;
        }
        if (togglevia(name, 1) < 0 && n >= TP_MAXVIADEF && !there)
            return 0;
    }
}

// The dispatch rows of the trace functions.
void inittrcfcts()
{
    // The lambdas give all functions the one signature the table takes. Only the fix function uses
    // the argument, so one row serves both fixing and releasing.
    const struct {
        vog_fct f;
        vog_menufct fn;
    } tab[] = {
        {F_ECREAPATH, [](int) { return ecreapath(); }},
        {F_EINSPCORNER, [](int) { return einspcorner(); }},
        {F_EMOVEPCORNER, [](int) { return emovepcorner(); }},
        {F_EINSPSEG, [](int) { return einspseg(); }},
        {F_EMOVEPSEG, [](int) { return emovepseg(); }},
        {F_ECUTPSEG, [](int) { return ecutpseg(); }},
        {F_EDELPSEG, [](int) { return edelpseg(); }},
        {F_EDELPATH, [](int) { return edelpath(); }},
        {F_EDELTREE, [](int) { return edeltree(); }},
        {F_EFIXUNFIXTRC, [](int fix) { return efixunfixtrc(fix); }},
        {F_ECHGTRCWIDTH, [](int) { return echgtrcwidth(); }},
        {F_EHIGHLTREE, [](int) { return ehighltree(); }},
        {F_EDEFVIA, [](int) { return edefvia(); }},
        {F_ESTDPATHWIDTH, [](int) { return estdpathwidth(); }},
        {F_EBACKNETL, [](int) { return ebacknetl(); }},
    };
    for (const auto &e : tab)
        menufcttab[e.f] = e.fn;
}

} // namespace vog
