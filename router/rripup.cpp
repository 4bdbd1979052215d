// Deleting and restoring paths and connections, and the commit/rollback of
// the routing state. No copy of the layout is made: a path deleted since the
// last commit keeps its record and points (state deleted), a path created
// since then carries the new bit, a deleted via pin keeps its slot; a commit
// frees what was deleted, a rollback removes what is new and restores what
// was deleted.
#include "router/rkern_int.h"

namespace router {

// Kept in statics because dl_seg and dl_via are handed to markpath as bare functions; rk_delpath
// sets both values right before that call.
static int dl_code;             // code written into the cells of a deleted path
static int dl_cost;             // the cost window grows by the deleted cells

static void dl_seg(int x0, int y0, int x1, int y1, int layer, int, int)
{
    for (int x = x0; x <= x1; x++)
        for (int y = y0; y <= y1; y++) {
            // Cells of the box that hold something other than a trace code, such as a pad, keep
            // their code.
            unsigned c = rv_lmat[layer][x][y];
            if (c >= RC_TRACE && c <= 127)
                ru_psetlmat(x, y, layer, dl_code);
        }
    if (dl_cost)
        areacostdim(x0, y0, x1, y1);
}

static void dl_via(int pin)
{
    ru_gpindots(pin);
    for (int i = 0; i < rv_cursn; i++) {
        const rt_pad_cell &pc = rv_cursl[i];
        unsigned c = rv_lmat[pc.layer][pc.x][pc.y];
        // Via cells carry the odd codes of this range; the even ones belong to pin pads and must
        // stay.
        if (c >= 65 && c <= 79 && (c & 1)) {
            ru_psetlmat(pc.x, pc.y, pc.layer, dl_code);
            if (dl_cost)
                setcostdim(pc.x, pc.y);
        }
    }
    // The pin record stays in its slot with only this bit added, so that restpath can bring the
    // via back by clearing it.
    rv_pin[pin]->kind |= PK_DELETED;
    rv_lvias--;
}

// Takes a live path out of the layout and returns its net. Its whole tree is dissolved: pins and
// fixed paths fall back to their own trees and the paths to tree 0. On a net with treeflag set the
// caller therefore has to run recreatrees afterwards. Clearing cells can also erase copper shared
// with other paths of the net, which redrawpaths repairs through the redraw mark.
int rk_delpath(int path, int costmarks)
{
    rt_path *p = rv_lpathl[path];
    if (!rk_pathlive(p))
        ri_interr(1154);
    ro_opath(path, 0);
    rk_remptpath(path);
    int net = p->net, t = p->tree;
    rt_net_class *nc = rv_lec[net];
    if (t != 0) {
        for (int k = nc->firstpin; k >= 0; k = rv_pin[k]->next) {
            rt_pin *q = rv_pin[k];
            if (!(q->kind & PK_DELETED) && q->tree == t)
                q->tree = q->owntree;
        }
        for (int k = nc->firstpath; k >= 0; k = rv_lpathl[k]->next) {
            rt_path *q = rv_lpathl[k];
            if (rk_pathlive(q) && q->tree == t)
                q->tree = 0;
        }
        for (int k = nc->firstfix; k >= 0; k = rv_lfixp[k]->next)
            if (rv_lfixp[k]->tree == t)
                rv_lfixp[k]->tree = rv_lfixp[k]->owntree;
        if (!nc->treeflag)
            ro_otreeunr(net, 0);
    }
    // With costmarks the cells get code 16 instead of 0 and the cost window is widened over them.
    dl_code = costmarks ? 16 : 0;
    dl_cost = costmarks;
    pathguard(path, 0);
    markpath(path, dl_seg, dl_via);
    nc->redraw = 1;
    // Both facts are read before the state is overwritten and before relpath releases the record.
    // A path created since the last commit has nothing to roll back to, so it is released at once.
    int fresh = p->state & PS_NEW, stub = p->dstkind == IK_STUB;
    p->state = PS_DELETED;
    if (fresh)
        relpath(path);
    // Stubs are not counted as routes; restpath makes the same exception.
    if (!stub)
        rv_lroutes--;
    return net;
}

// Draws the live paths and rectangles of the nets marked by rk_delpath again, then clears the
// mark. Several deletions can share one call.
void redrawpaths(void)
{
    for (int n = 0; n < rv_lec.n; n++) {
        rt_net_class *nc = rv_lec[n];
        if (!nc->redraw)
            continue;
        for (int k = nc->firstpath; k >= 0; k = rv_lpathl[k]->next)
            if (rk_pathlive(rv_lpathl[k])) {
                markpath(k, lredraw, vredraw);
                pathguard(k, 1);
            }
        for (int k = nc->firstrect; k >= 0; k = rv_lcsh[k]->next)
            fpredraw(k);
        nc->redraw = 0;
    }
}

// Removes the routing behind an existing connection. Without treeflag the first live path is the
// connection; otherwise the whole tree of its first pin goes, together with paths that have no
// tree.
void rk_delcon(int con)
{
    if (!ru_conexists(con))
        ri_interr(1061);
    const rt_connection *c = rv_lcon[con];
    int net = c->net;
    rt_net_class *nc = rv_lec[net];
    if (!nc->treeflag) {
        for (int k = nc->firstpath; k >= 0; k = rv_lpathl[k]->next)
            if (rk_pathlive(rv_lpathl[k])) {
                rk_delpath(k, 0);
                return;
            }
        return;
    }
    int t = rv_pin[c->pin1]->tree;
    // Deleting frees new paths and unlinks them: take the list first.
    int n = 0;
    for (int k = nc->firstpath; k >= 0; k = rv_lpathl[k]->next)
        n++;
    // One extra element keeps the request above zero bytes when the net has no paths.
    rk_scratch s(sizeof(int) * (size_t)(n + 1));
    int *l = static_cast<int *>(s.p), m = 0;
    for (int k = nc->firstpath; k >= 0; k = rv_lpathl[k]->next) {
        // The selection has to be complete before the first deletion, because rk_delpath resets
        // the tree numbers compared here.
        const rt_path *p = rv_lpathl[k];
        if (rk_pathlive(p) && (p->tree == t || p->tree == 0))
            l[m++] = k;
    }
    for (int i = 0; i < m; i++)
        if (rk_pathlive(rv_lpathl[l[i]]))
            rk_delpath(l[i], 0);
    redrawpaths();
    ro_otreeunr(net, 0);
}

// Tells whether a path end has lost its item. Only an end on another path can vanish; pins, levels
// and fixed paths count as present.
static int rs_endgone(int kind, int id)
{
    if (kind == IK_NONE)
        return 1;
    if (kind != IK_PATH)
        return 0;
    return !rk_pathlive(rv_lpathl[id]);
}

// Deletes treeless paths whose end is gone. The scan repeats until a pass deletes nothing: if path
// 2 ends on path 5 and path 5 goes in this pass, path 2 is caught in the next.
void remdeppaths(void)
{
    for (int changed = 1; changed;) {
        changed = 0;
        for (int i = 0; i < rv_lpathl.n; i++) {
            const rt_path *p = rv_lpathl[i];
            if (!rk_pathlive(p) || p->tree != 0 || !rv_lec[p->net]->treeflag)
                continue;
            if (rs_endgone(p->srckind, p->srcid) ||
                (p->dstkind != IK_STUB && rs_endgone(p->dstkind, p->dstid))) {
                rk_delpath(i, 0);
                changed = 1;
            }
        }
    }
}

// Cuts references to released path records, which remdeppaths then sees as lost ends. A deleted
// record that still keeps its points is left referenced, since a rollback may restore it.
void purgepathrefs(void)
{
    for (int i = 0; i < rv_lpathl.n; i++) {
        rt_path *p = rv_lpathl[i];
        if (!rk_pathlive(p) || p->tree != 0 || !rv_lec[p->net]->treeflag)
            continue;
        if (p->srckind == IK_PATH && rv_lpathl[p->srcid]->state == PS_FREE)
            p->srckind = IK_NONE, p->srcid = -1;
        if (p->dstkind == IK_PATH && rv_lpathl[p->dstid]->state == PS_FREE)
            p->dstkind = IK_NONE, p->dstid = -1;
    }
}

// Dependent paths must go first, because recreatrees looks up both ends and getidequcon stops on
// an end of kind none.
void rk_purgetrees(void)
{
    remdeppaths();
    redrawpaths();
    recreatrees();
}

// Reverses rk_delpath for a kept record. Without treeflag the two ends are joined here; with it
// the path stays at tree 0 until recreatrees runs.
void restpath(int path)
{
    rt_path *p = rv_lpathl[path];
    if (p->state == PS_FREE || !(p->state & PS_DELETED))
        ri_interr(1155);
    p->state &= (uint8_t)~PS_DELETED;
    p->tree = 0;
    const rt_net_class *nc = rv_lec[p->net];
    int stub = p->dstkind == IK_STUB;
    if (!nc->treeflag && !stub) {
        int sn, st, dn, dt;
        getidequcon(p->srckind, p->srcid, &sn, &st);
        getidequcon(p->dstkind, p->dstid, &dn, &dt);
        if (sn != p->net)
            ri_interr(1136);
        // updatetree rejects two ends that are already in one tree, so that case is skipped.
        if (p->dstkind == IK_LEVEL || st != dt)
            updatetree(p->srckind, p->srcid, p->dstkind, p->dstid, 1);
        // The merge may have renumbered the source, so its tree is read again.
        getidequcon(p->srckind, p->srcid, &sn, &st);
        p->tree = st;
    }
    for (int i = 0; i < p->ptn; i++) {
        if (p->pts[i].code != PT_VIA)
            continue;
        int v = p->pts[i].x;
        rt_pin *vp = rv_pin[v];
        if (vp->net != p->net)
            ri_interr(1119);
        vp->kind &= (uint8_t)~PK_DELETED;
        if (!nc->treeflag)
            vp->tree = p->tree;
        ru_gpindots(v);
        for (int k = 0; k < rv_cursn; k++) {
            const rt_pad_cell &pc = rv_cursl[k];
            unsigned c = rv_lmat[pc.layer][pc.x][pc.y];
            // The via may only land on free, wave, guard or trace cells; a foreign pad here means
            // the layout was not cleared before restoring.
            if (!(c < 64 || c >= RC_WAVE || (c >= RC_GUARD && c <= 91) ||
                  (c >= RC_TRACE && c <= 127)))
                ri_interr(1120);
            ru_psetlmat(pc.x, pc.y, pc.layer, 65);
        }
        rv_lvias++;
    }
    markpath(path, lredraw, vredraw);
    pathguard(path, 1);
    rk_insptpath(path);
    ro_opath(path, 4);
    if (!stub)
        rv_lroutes++;
}

// The exact comparison picks routed vias that are still deleted; live ones do not match.
static void rs_freedelvias(void)
{
    for (int i = 0; i < rv_pin.n; i++)
        if (rv_pin[i]->kind == (PK_RVIA | PK_DELETED))
            ru_relvia(i);
}

// Commit: deleted paths are released for good and live ones lose the new bit, so a later rollback
// returns to this state.
void rk_savelay(void)
{
    for (int i = 0; i < rv_lpathl.n; i++) {
        rt_path *p = rv_lpathl[i];
        if (p->state != PS_FREE && (p->state & PS_DELETED))
            relpath(i);
        else if (p->state != PS_FREE)
            p->state &= (uint8_t)~PS_NEW;
    }
    rs_freedelvias();
    for (int i = 0; i < rv_pgswap.n; i++)
        rv_pgswap[i]->assign[2] = rv_pgswap[i]->assign[0];
}

// Rollback. New paths go first so that their cells are free when restpath checks and redraws the
// old ones. Trees are rebuilt only once the old paths are back, and vias are released last because
// restpath revives those it needs.
void rk_restlay(void)
{
    restpinswaps();
    for (int i = 0; i < rv_lpathl.n; i++) {
        const rt_path *p = rv_lpathl[i];
        if (rk_pathlive(p) && (p->state & PS_NEW))
            rk_delpath(i, 0);
    }
    redrawpaths();
    purgepathrefs();
    for (int i = 0; i < rv_lpathl.n; i++) {
        const rt_path *p = rv_lpathl[i];
        if (p->state != PS_FREE && (p->state & PS_DELETED))
            restpath(i);
    }
    recreatrees();
    rs_freedelvias();
}

} // namespace router
