// Router binding: the host callbacks through which the kernel reports its
// progress, asks whether to stop, and hands over traces, vias and pin
// swaps, stored into the layout while an output stores.
#include "routerprog/kolb/kolbrin.h"

#include <stdio.h>
#include <string.h>

#include "base/memalloc.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layrec.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogfile.h"
#include "router/rkern.h"
#include "routerprog/kolb/kolbfeed.h"
#include "routerprog/rparam/rparam.h"

namespace kolbrin {

// Raised by each storing cb_stclear. While it is above 0, the next one first takes the earlier
// output back.
int kb_outputs;

namespace {

// The path being output.
struct outpath {
    // Owned by this file: grown in appendpoint, released in cb_stlpoint when large and in
    // kb_resetoutput.
    lay_poly_point *pts;
    int n, max;
    // Set by cb_stfpoint and used by cb_stlpoint, so they must hold across the points in between.
    int net, pathid, layer, fixed;
    double width;
};
// There is one buffer, so paths come one after another: cb_stfpoint starts one, cb_stnpoint
// extends it, cb_stlpoint stores it and empties the buffer.
outpath op;

// Values shown last in the status popup (-1000: not yet shown).
int statshown[8];
// State number last derived in cb_curstat, 0 to 5; kept for calls that carry no new state.
int statstate;

// Adds a point to the current path, or returns -1 without memory and leaves the path as it was.
int appendpoint(double x, double y, int kind)
{
    if (op.n == op.max) {
        // Room goes from 0 to 100, then 150, 200 and so on.
        int m = op.max ? op.max + 50 : 100;
        // The result goes into a local first: if the call fails, the old buffer is still valid and
        // op.pts must keep pointing to it.
        void *p = m_realloc(op.pts, sizeof(lay_poly_point) * m);
        if (!p)
            return -1;
        op.pts = static_cast<lay_poly_point *>(p);
        op.max = m;
    }
    op.pts[op.n++] = {(float)x, (float)y, (unsigned char)kind};
    return 0;
}

// A new figure node for pool slot idx: 0, or -1 (memory) with the slot
// given up.
int enternode(int idx)
{
    // A negative index is the failure of the call that should have made the entry, so there is no
    // slot to give up.
    if (idx < 0)
        return -1;
    if (!l_creafiglist(l_flinsptr(idx), idx)) {
        pooll[idx]->refs = 0;
        return -1;
    }
    return 0;
}

// Shows the memory dialog and returns -1, so that a callback can report and fail in one return
// statement.
int memfail()
{
    vi_sizeerr();
    return -1;
}

// Every trace on a signal layer and every via that is not fixed leaves the
// layout: the output replaces them.
void remoldpathvias()
{
    lay_figure_node *f = figlist;
    while (f) {
        // Read before the node may be deleted below, since f must not be followed afterwards.
        lay_figure_node *next = f->next;
        if (f->poolidx >= 0 && !(f->flags & LAY_FL_FIXED)) {
            lay_pool_entry *e = pooll[f->poolidx];
            int drop = 0;
            if (e->type == LAY_PT_PATH) {
                int l = static_cast<lay_path_rec *>(e->data)->layer;
                // Paths on layers outside 0 to RP_NLAYERS - 1 are not signal traces and stay.
                drop = l >= 0 && l < RP_NLAYERS;
            } else if (e->type == LAY_PT_UNREF) {
                // A reference counts as a via only if its macro has the pad stack class; other
                // references stay in place.
                int mac = l_getrefmac(f->poolidx);
                drop = mac >= 0 && pooll[mac]->data &&
                       static_cast<lay_macro_header *>(pooll[mac]->data)->ddbclass ==
                           DDB_CL_PADSTACK;
            }
            if (drop)
                l_delfiglist(f);
        }
        f = next;
    }
}

// Rewrites only the popup lines whose value changed, then shows the popup and prints the totals in
// the dialog line. It returns 0 in every case, so it does not stop a run.
int cb_curstat(void *, int cons, int routed, int best, int pins, int vias, int deepest,
               int netorcode, int chanorphase, int vialimit, int riplevel, int swaps)
{
    // Level and depth count from 0 and are shown from 1; a negative phase or via limit is shown as
    // 0. A riplevel of 0 thus appears as 1.
    const int vals[6] = {riplevel + 1, deepest + 1, chanorphase < 0 ? 0 : chanorphase,
                         vialimit < 0 ? 0 : vialimit, routed, swaps};
    static const char *const keys[6] = {"MSGARST2", "MSGARST3", "MSGARST4",
                                        "MSGARST5", "MSGARST6", "MSGARST7"};
    char t[80];
    for (int i = 0; i < 6; i++) {
        if (statshown[i] == vals[i])
            continue;
        statshown[i] = vals[i];
        snprintf(t, sizeof t, kbmsg(keys[i]), vals[i]);
        hg_setdyntext(KB_STATPOPUP, i + 2, t);
    }
    int st = statstate;
    // chanorphase decides first: -2, -3 and -5 are special states and other values except -1 mean
    // state 0. Only at -1 does netorcode count, and if that is neither -4 nor -3 the former state
    // stays. chanorphase 7 gives 0; -1 with netorcode -4 gives 2.
    if (chanorphase == -2)
        st = 1;
    else if (chanorphase == -3)
        st = 4;
    else if (chanorphase == -5)
        st = 5;
    else if (chanorphase != -1)
        st = 0;
    else if (netorcode == -4)
        st = 2;
    else if (netorcode == -3)
        st = 3;
    // statshown[6] holds the state shown last. After a reset it is -1000, so state 0 is written
    // too, although statstate is already 0.
    if (st != statstate || statshown[6] != st) {
        statstate = st;
        statshown[6] = st;
        char key[16];
        snprintf(key, sizeof key, "MSGARSTATE%d", st);
        hg_setdyntext(KB_STATPOPUP, 9, kbmsg(key));
    }
    hg_showmenu(KB_STATPOPUP);
    snprintf(t, sizeof t, kbmsg("MSGARSTLINE"), best, cons, pins, vias);
    hg_prtdialog(t);
    return 0;
}

// Polled during a run: 0 goes on, 1 stops after the user confirmed, 3 reports a pending redraw. A
// redraw is reported before the keyboard is looked at.
int cb_stoproute(void *)
{
    if (hg_testresize()) {
        rebuildscreen();
        arredrawflag = 1;
    }
    if (arredrawflag) {
        // Cleared before returning, so that one request is reported once.
        arredrawflag = 0;
        return 3;
    }
    if (!c_kbhit())
        return 0;
    // The key must be taken out of the input, or the next poll would find it again and repeat the
    // question.
    c_getch();
    if (vi_confirm()) {
        armstopflag = 1;
        return 1;
    }
    return 0;
}

// Opens an output. Only a storing one sets arsaveflag, which the trace, via and swap callbacks
// check before they touch the layout.
int cb_stclear(void *, int store)
{
    if (!store)
        return 0;
    arsaveflag = 1;
    if (kb_outputs > 0) {
        // The earlier output of this routing function is dropped: it was
        // the step that the function opened.
        l_reststate();
        // The restored layout needs its figure list set up again before remoldpathvias walks it.
        if (l_setupflist() < 0)
            return memfail();
        // Saves the restored state anew, so that the replacement output is again undone in one
        // step.
        l_savestate();
    }
    kb_outputs++;
    remoldpathvias();
    return 0;
}

// Closes an output. Postprocessing runs for every output; the screen update, the autosave clock
// and the backup follow only if it stored.
int cb_stterm(void *)
{
    int was = arsaveflag;
    if (genpostproc() != 0)
        return -1;
    arlaydirty = 0;
    if (was) {
        arsaveflag = 0;
        updatescreen();
        startasaveclock();
        // A backup needs a file name. If it fails, the callback fails too, although the layout
        // already holds the output.
        if (pfname[0] && savebakfile() != 0)
            return -1;
    }
    arsaveflag = 0;
    return 0;
}

// Starts a path and drops points left from an unfinished one. The layer is translated by tsiglay
// here, and a negative result makes cb_stlpoint skip the path.
int cb_stfpoint(void *, int net, int pathid, int, int layer, double width, int fixed, double x,
                double y, int kind)
{
    op.n = 0;
    op.net = net;
    op.pathid = pathid;
    op.layer = tsiglay(layer);
    op.fixed = fixed;
    op.width = width;
    if (appendpoint(x, y, kind) != 0)
        return memfail();
    return 0;
}

int cb_stnpoint(void *, double x, double y, int kind)
{
    // A full point buffer shows its dialog like every other callback, so
    // that a run never ends half-written without a word.
    if (appendpoint(x, y, kind) != 0)
        return memfail();
    return 0;
}

// Ends the path. It is stored only while an output stores, if it is not fixed, has a negative
// pathid and a valid layer, and has at least two points. The buffer is emptied either way.
int cb_stlpoint(void *)
{
    int r = 0;
    if (arsaveflag && !op.fixed && op.pathid < 0 && op.layer >= 0 && op.n >= 2) {
        int idx = li_newpath((float)op.width, op.layer, op.net, op.pts, op.n);
        if (enternode(idx) != 0)
            r = memfail();
    }
    op.n = 0;
    // The first 100 points of room are kept for the next path; anything larger is released. A path
    // of 120 points grew the buffer to 150, so it is freed here.
    if (op.max > 100) {
        m_free(op.pts);
        op.pts = nullptr;
        op.max = 0;
    }
    return r;
}

int cb_stvia(void *, int net, int viaid, int, int padstack, int fixed, double x, double y)
{
    // The kernel knows pad stacks by router id; the layout needs the pool index, and an id without
    // one is skipped without an error.
    int pool = kb_padstkpool(padstack);
    if (viaid >= 0 || pool < 0)
        return 0;
    if (!arsaveflag || fixed)
        return 0;
    int idx = li_newuref(pool, (float)x, (float)y, 0, 0, 0, net);
    if (enternode(idx) != 0)
        return memfail();
    return 0;
}

int cb_stpinswap(void *, int part1, int pin1, int part2, int pin2)
{
    if (!arsaveflag || part1 < 0 || part1 >= cpartn || part2 < 0 || part2 >= cpartn || pin1 < 0 ||
        pin2 < 0)
        return 0;
    // The record belongs to this function until l_creapool accepts it, so it is freed here only if
    // that call fails.
    lay_conchange *c = static_cast<lay_conchange *>(m_malloc(sizeof(lay_conchange)));
    if (!c)
        return memfail();
    *c = lay_conchange{part1, part2, pin1, pin2, LAY_CHG_SWAP};
    int idx = l_creapool(c, LAY_PT_CONCHG);
    if (idx < 0) {
        m_free(c);
        return memfail();
    }
    if (enternode(idx) != 0)
        return memfail();
    return 0;
}

int cb_nothing(void *)
{
    return 0;
}

// Filled by position: the order must follow the fields of r_hostcalls. The lambdas and cb_nothing
// accept reports that are not used here and return 0.
const r_hostcalls hostcalls = {
    nullptr,
    cb_curstat,
    cb_stoproute,
    cb_stclear,
    cb_stterm,
    cb_stfpoint,
    cb_stnpoint,
    cb_stlpoint,
    cb_stvia,
    cb_stpinswap,
    [](void *, int, int, int, double, double, double) { return 0; },
    [](void *, int, int, int, int) { return 0; },
    [](void *, double, double, int) { return 0; },
    cb_nothing,
};

} // namespace

void kb_resetoutput()
{
    m_free(op.pts);
    // Clears pointer and size together after the release, so that the next point allocates afresh.
    op = outpath{};
    // The marker differs from the values on display, which forces each line to be written at the
    // next report.
    for (int &s : statshown)
        s = -1000;
    statstate = 0;
}

const r_hostcalls *kb_hosttable()
{
    return &hostcalls;
}

void kbhostregister()
{
    // The table is static, so the registered pointer stays valid until kbstop withdraws it.
    r_sethost(&hostcalls);
}

} // namespace kolbrin
