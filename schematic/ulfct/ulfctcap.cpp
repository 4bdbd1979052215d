// User Language capture functions cap_*: plan questions, scans with User
// Language callbacks, library elements for scanning, vector text and the
// rules of the plan and its figure elements.
#include "schematic/ulfct/ulfctcap.h"

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "base/memalloc.h"
#include "layout/rules/rulequery.h"
#include "schematic/capattr.h"
#include "schematic/capelem.h"
#include "schematic/capfont.h"
#include "schematic/cappname.h"
#include "schematic/caprule.h"
#include "schematic/capscan.h"
#include "ulang/ulfct.h"
#include "ulang/ulfctarg.h"
#include "ulang/ulhold.h"
#include "ulang/ulhooks.h"
#include "ulang/ulrule.h"
#include "ulang/ulstd.h"
#include "ulang/ulvalue.h"

namespace schematic {

// Polygon and point list of the polygon callback that is running now. cb_poly sets both around the
// user function and puts the former values back, so a scan started inside a callback does not lose
// the outer polygon.
cap_polygon *scanpolyp;
lay_poly_point *scanpolypl;
// Number of scans under way, not a flag: a callback may start another scan, and the pool must stay
// protected until the outermost one has returned. runscan raises and lowers it, chgrefused reads
// it.
int cap_ulscanbusy;

// Returns the figure list node that stands for pool slot idx, or null. The slot is checked first,
// so an invalid or emptied one never reaches the walk; a filled slot that no node of the list
// carries also gives null. The cost is linear in the list.
cap_figure_node *cap_figofpool(int idx)
{
    if (!ci_validslot(idx) || !pooll[idx]->data)
        return nullptr;
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (n->poolidx == idx)
            return n;
    return nullptr;
}

namespace {

// Library elements that cap_macload counted for program runs.
ula_holds macowns;

// ---- Arguments ----------------------------------------------------------------------

// Changes that purge the pool or open an undo step: refused while the
// editor permits none or a scan walks the pool.
bool chgrefused()
{
    return uif_chkchgpermit() != 0 || cap_ulscanbusy > 0;
}

// ---- Plan questions ---------------------------------------------------------------------

int ul_cap_blockname(ul_program_image *, ul_value *res)
{
    return ula_strres(res, cp.baseblock ? "" : cp.blockname);
}

int ul_cap_blocktopflag(ul_program_image *, ul_value *res)
{
    uli_setint(res, cp.baseblock ? 1 : 0);
    return 0;
}

// Every failure, be it a missing argument, a file that does not open or an unknown part, gives the
// same empty string, so the program cannot tell them apart.
int ul_cap_partplan(ul_program_image *img, ul_value *res)
{
    const ul_value *file = ul_refarg(img, 1), *part = ul_refarg(img, 2);
    if (!file || !part || !*uli_strget(file) || !*uli_strget(part))
        return ula_strres(res, "");
    char plan[CAP_MAXNAME + 1] = "";
    ddb_handle fh = f_open(uli_strget(file), 0);
    if (fh < 0)
        return ula_strres(res, "");
    // Only the answer 1 counts as found; for any other the buffer is emptied, so nothing left in
    // it can pass for a plan name.
    if (c_getpartplan(fh, uli_strget(part), plan) != 1)
        plan[0] = 0;
    f_close(fh);
    return ula_strres(res, plan);
}

// Answers 0 when the attribute was found, -1 when no plan is loaded, -2 for missing or empty
// arguments, -3 for an unknown part and -4 for a part without that attribute. The output argument
// is written only on success.
int ul_cap_getpartattrib(ul_program_image *img, ul_value *res)
{
    const ul_value *part = ul_refarg(img, 1), *name = ul_refarg(img, 2);
    ul_value *out = ul_refarg(img, 3);
    if (planclass != DDB_CL_PLAN) {
        uli_setint(res, -1);
        return 0;
    }
    if (!part || !name || !out || !*uli_strget(part) || !*uli_strget(name)) {
        uli_setint(res, -2);
        return 0;
    }
    cap_figure_node *n = c_nreffind(uli_strget(part));
    if (!n) {
        uli_setint(res, -3);
        return 0;
    }
    const char *v;
    if (c_findsymattr(n->poolidx, uli_strget(name), &v) != 0) {
        uli_setint(res, -4);
        return 0;
    }
    // A string that cannot be stored makes the function itself return -1; the codes above go to
    // the program through res while the function returns 0.
    if (uli_setstr(out, v) < 0)
        return -1;
    uli_setint(res, 0);
    return 0;
}

// Yields the slot that the first reference in the list points to, not the slot of the reference
// itself. Without a plan, without a reference or with an invalid target the index is -1.
int ul_cap_pointpoolidx(ul_program_image *, ul_value *res)
{
    int r = -1;
    if (planclass == DDB_CL_PLAN) {
        cap_figure_node *n = c_ireffirst();
        if (n && ci_validslot(n->poolidx) && pooll[n->poolidx]->type == CAP_PT_IREF &&
            ci_validslot(pooll[n->poolidx]->ref))
            r = pooll[n->poolidx]->ref;
    }
    uli_setidx(res, r);
    return 0;
}

int ul_cap_nrefsearch(ul_program_image *img, ul_value *res)
{
    const ul_value *name = ul_refarg(img, 1);
    ul_value *ix = ul_refarg(img, 2);
    uli_setint(res, -1);
    if (!name || !ix)
        return 0;
    // The index is reset before the search, so a miss cannot leave an older index in the program's
    // variable.
    uli_setidx(ix, -1);
    if (!*uli_strget(name))
        return 0;
    cap_figure_node *n = c_nreffind(uli_strget(name));
    if (n) {
        uli_setidx(ix, n->poolidx);
        uli_setint(res, 0);
    }
    return 0;
}

int ul_cap_lastfigelem(ul_program_image *img, ul_value *res)
{
    ul_value *ix = ul_refarg(img, 1);
    uli_setint(res, -1);
    if (!ix)
        return 0;
    // The remembered element counts only while a search by its pool slot leads back to the very
    // same node; otherwise the program gets index -1 and result -1.
    if (lastnewfigelem && cap_figofpool(lastnewfigelem->poolidx) == lastnewfigelem) {
        uli_setidx(ix, lastnewfigelem->poolidx);
        uli_setint(res, 0);
    } else {
        uli_setidx(ix, -1);
    }
    return 0;
}

// ---- Scans ---------------------------------------------------------------------------------

// Callback slots of a scan, in argument order, and the parameters each
// passes.
enum { SC_MAC, SC_CON, SC_POLY, SC_TEXT, SC_ROWS };
// These numbers must match the arrays built in cb_mac, cb_con, cb_poly and cb_text, in the order
// of the enum. getscfcttab checks user functions against them, so a parameter added to a callback
// has to be raised here too.
const int scmaxpar[SC_ROWS] = {6, 10, 5, 9};

// A running scan: the program and the bound user functions (-1 none).
struct scanctx {
    // The context is handed through the scanner as a plain pointer and cast back in each callback.
    // Once failed is set it stays set, and no further user function is called in that scan.
    ul_program_image *img;
    int fct[SC_ROWS];
    int failed;                 // a callback failed inside the interpreter
};

// Calls slot r's function with n values and releases them; its int result,
// or -1 with failed set when the run stopped.
int scall(scanctx *c, int r, ul_value *args, int n)
{
    // The caller has already built the values, so they are released here even though the function
    // is not called. This also covers a string argument that failed while the array was being
    // filled, as cb_mac and cb_text pass the same flag to ula_sval.
    if (c->failed) {
        for (int k = 0; k < n; k++)
            uli_freevalue(&args[k]);
        return -1;
    }
    return ula_callfree(c->img, c->fct[r], args, n, &c->failed);
}

int levelof(const int *slot)
{
    // The scanner may pass no level at all; the program then sees -1.
    return slot ? *slot : -1;
}

int cb_mac(void *ctx, cap_macro *mac, int slot, int mark, const char *name, int *pinlevel,
           int *buslevel)
{
    scanctx *c = static_cast<scanctx *>(ctx);
    // Without a macro or a valid slot the user function is skipped and the scanner gets 2
    // directly.
    if (!mac || !ci_validslot(slot))
        return 2;
    ul_value a[6] = {ula_ival(slot), ula_ival(slot), ula_ival(mark), ula_sval(name, &c->failed), ula_ival(levelof(pinlevel)),
                     ula_ival(levelof(buslevel))};
    return scall(c, SC_MAC, a, 6);
}

int cb_con(void *ctx, cap_connection *, int segidx, int joint, double x1, double y1, double x2,
           double y2, int busflag, int mark, int *level)
{
    scanctx *c = static_cast<scanctx *>(ctx);
    // The scanner does not pass the slot, so it is asked for with c_getscpoolidx. Coordinates
    // leave in the program's unit through CAP_UL_DSU2M, while segment index, flags and level go
    // out unscaled.
    ul_value a[10] = {ula_ival(c_getscpoolidx()),   ula_ival(segidx),
                      ula_ival(joint),              ula_dval(x1 * CAP_UL_DSU2M),
                      ula_dval(y1 * CAP_UL_DSU2M),  ula_dval(x2 * CAP_UL_DSU2M),
                      ula_dval(y2 * CAP_UL_DSU2M),  ula_ival(busflag),
                      ula_ival(mark),               ula_ival(levelof(level))};
    return scall(c, SC_CON, a, 10);
}

int cb_poly(void *ctx, cap_polygon *poly, lay_poly_point *pts, int mark, int *level, int elclass,
            int tapslot)
{
    scanctx *c = static_cast<scanctx *>(ctx);
    ul_value a[5] = {ula_ival(c_getscpoolidx()), ula_ival(mark), ula_ival(levelof(level)), ula_ival(elclass),
                     ula_ival(tapslot)};
    // The former pair is kept on the stack, which gives nested scans their own polygon; after the
    // outermost callback both pointers are back to what they were before it.
    cap_polygon *op = scanpolyp;
    lay_poly_point *opl = scanpolypl;
    scanpolyp = poly;
    scanpolypl = pts;
    int r = scall(c, SC_POLY, a, 5);
    scanpolyp = op;
    scanpolypl = opl;
    return r;
}

int cb_text(void *ctx, cap_text *, double x, double y, double angle, int mirror, double size,
            const char *shown, int mark, int elclass)
{
    scanctx *c = static_cast<scanctx *>(ctx);
    // Position and size are converted, the angle is passed as it is. The size is multiplied by 96
    // before the unit conversion, so a size of 2 goes in as 192.
    ul_value a[9] = {ula_ival(c_getscpoolidx()),
                     ula_dval(x * CAP_UL_DSU2M),
                     ula_dval(y * CAP_UL_DSU2M),
                     ula_dval(angle),
                     ula_ival(mirror),
                     ula_dval(size * 96.0 * CAP_UL_DSU2M),
                     ula_sval(shown, &c->failed),
                     ula_ival(mark),
                     ula_ival(elclass)};
    return scall(c, SC_TEXT, a, 9);
}

// Binds the four callback slots from the arguments at first .. first + 3:
// 0, or -1 with uli_errstat 13 or 14.
int getscfcttab(ul_program_image *img, int first, scanctx *c)
{
    c->img = img;
    c->failed = 0;
    for (int r = 0; r < SC_ROWS; r++) {
        c->fct[r] = -1;
        int f;
        // An argument that is no integer or is negative means no function for this slot; that is
        // not an error, and the slot keeps its -1.
        if (!ula_getint(img, first + r, &f) || f < 0)
            continue;
        int ok = uli_checkcallback(img, f, scmaxpar[r]);
        if (ok < 0)
            return -1;
        if (ok > 0)
            c->fct[r] = f;
    }
    return 0;
}

// The common part of the three scans: arguments at first .. first + 3 (x,
// y, angle, mark) and the four functions after them. which: 0 a pool
// slot, 1 a figure node, 2 every figure node.
int runscan(ul_program_image *img, ul_value *res, int first, int which, int idx)
{
    // The answer is set to -1 up front, so an early return for a bad argument already carries it.
    // Only a callback that cannot be bound makes the function itself return -1.
    uli_setint(res, -1);
    double x, y, a;
    int mark;
    if (!ula_getdbl(img, first, &x) || !ula_getdbl(img, first + 1, &y) ||
        !ula_getdbl(img, first + 2, &a) || !ula_getint(img, first + 3, &mark))
        return 0;
    scanctx c;
    uli_errstat = 0;
    if (getscfcttab(img, first + 4, &c) < 0)
        return -1;
    // An unbound slot is passed as a null callback, so scall is never reached with a function
    // number of -1.
    cap_macfn mf = c.fct[SC_MAC] >= 0 ? cb_mac : nullptr;
    cap_confn cf = c.fct[SC_CON] >= 0 ? cb_con : nullptr;
    cap_polyfn pf = c.fct[SC_POLY] >= 0 ? cb_poly : nullptr;
    cap_textfn tf = c.fct[SC_TEXT] >= 0 ? cb_text : nullptr;
    // The scan takes the negated position as its offset, converted to the internal unit: an x of
    // 0.01 goes in as -0.01 * CAP_UL_M2DSU.
    double tx = -x * CAP_UL_M2DSU, ty = -y * CAP_UL_M2DSU;
    int r = -1;
    // No return may be put between this line and the matching decrement, or the count would stay
    // up and chgrefused would turn down every later change.
    cap_ulscanbusy++;
    if (which == 0) {
        if (ci_validslot(idx) && pooll[idx]->data)
            r = c_scanpool(idx, tx, ty, a, mark, mf, cf, pf, tf, &c);
    } else if (which == 1) {
        if (cap_figure_node *n = cap_figofpool(idx))
            r = c_scanflist(n, tx, ty, a, mark, mf, cf, pf, tf, &c);
    } else {
        // An empty figure list is a successful scan. The loop ends at the first negative result or
        // failed callback, and the successor is read before the scan, so the step does not depend
        // on the node after user code has run.
        r = 0;
        for (cap_figure_node *n = figlist; n && r >= 0 && !c.failed;) {
            cap_figure_node *nx = n->next;
            r = c_scanflist(n, tx, ty, a, mark, mf, cf, pf, tf, &c);
            n = nx;
        }
    }
    cap_ulscanbusy--;
    return ula_scanend(res, c.failed, r);
}

int ul_cap_scanpool(ul_program_image *img, ul_value *res)
{
    int idx;
    if (!ula_getint(img, 1, &idx)) {
        uli_setint(res, -1);
        return 0;
    }
    // Argument 1 is the index, so the common scan arguments start at 2 and the four functions at
    // 6.
    return runscan(img, res, 2, 0, idx);
}

int ul_cap_scanfelem(ul_program_image *img, ul_value *res)
{
    int idx;
    if (!ula_getint(img, 1, &idx)) {
        uli_setint(res, -1);
        return 0;
    }
    return runscan(img, res, 2, 1, idx);
}

int ul_cap_scanall(ul_program_image *img, ul_value *res)
{
    // There is no index argument here, so position, angle and mark start at argument 1 and the
    // functions at 5; the -1 is not used in this mode.
    return runscan(img, res, 1, 2, -1);
}

int ul_cap_maccoords(ul_program_image *img, ul_value *)
{
    double x = 0, y = 0, a = 0;
    int m = 0, sel = 0;
    // The variables start at zero, and each output argument is written only if it is there. The
    // selection value is fetched because the call wants a place for it, but it is not passed on.
    c_maccoords(&x, &y, &a, &m, &sel);
    if (ul_value *v = ul_refarg(img, 1))
        uli_setdbl(v, x * CAP_UL_DSU2M);
    if (ul_value *v = ul_refarg(img, 2))
        uli_setdbl(v, y * CAP_UL_DSU2M);
    if (ul_value *v = ul_refarg(img, 3))
        uli_setdbl(v, a);
    if (ul_value *v = ul_refarg(img, 4))
        uli_setint(v, m);
    return 0;
}

int ul_cap_mactaglink(ul_program_image *img, ul_value *res)
{
    int typ = -1, linked = 0;
    double px = 0, py = 0, dx = 0, dy = 0;
    if (c_mactaglink(&typ, &linked, &px, &py, &dx, &dy, 0) != 0)
        return ula_memerr();
    // Without a link the four coordinates are forced to zero, so the program gets defined values
    // next to the result 0.
    if (!linked)
        px = py = dx = dy = 0.0;
    const double d[4] = {px, py, dx, dy};
    if (ul_value *v = ul_refarg(img, 1))
        uli_setint(v, typ);
    // Entries 0 to 3 of the array go to arguments 2 to 5.
    for (int k = 0; k < 4; k++)
        if (ul_value *v = ul_refarg(img, k + 2))
            uli_setdbl(v, d[k] * CAP_UL_DSU2M);
    uli_setint(res, linked ? 1 : 0);
    return 0;
}

// ---- Library elements ---------------------------------------------------------------------

int ul_cap_macload(ul_program_image *img, ul_value *res)
{
    // Answers 0 when loaded, 1 when c_loadmacro reports CAP_MACMISSING (the index is then -2), -1
    // when the load is refused or fails, and -2 for bad arguments. A program should pair each 0
    // with one cap_macrelease.
    ul_value *mac = ul_refarg(img, 1);
    const ul_value *file = ul_refarg(img, 2), *name = ul_refarg(img, 3);
    int cls;
    uli_setint(res, -2);
    if (!mac || !file || !name || !ula_getint(img, 4, &cls) || !*uli_strget(file) ||
        !*uli_strget(name))
        return 0;
    uli_setidx(mac, -1);
    uli_setint(res, -1);
    // A load may purge the pool and starts holds of its own.
    if (chgrefused())
        return 0;
    int r = c_loadmacro(uli_strget(file), cls, uli_strget(name), 0);
    if (r == CAP_MACMISSING) {
        uli_setidx(mac, -2);
        uli_setint(res, 1);
        return 0;
    }
    if (r < 0)
        return 0;
    // The hold stores the data pointer along with the slot, for the comparison in
    // ul_cap_macrelease. It is recorded before the reference is counted, so when this fails there
    // is no count to give back.
    if (ula_holdadd(&macowns, img, r, pooll[r]->data) < 0) {
        c_purgepool();
        return ula_memerr();
    }
    ci_poolref(r);
    uli_setidx(mac, r);
    uli_setint(res, 0);
    return 0;
}

int ul_cap_macrelease(ul_program_image *img, ul_value *)
{
    int idx;
    // A refused call returns before the hold is touched, so the program can release the element
    // later, for instance after the scan.
    if (!ula_getint(img, 1, &idx) || chgrefused())
        return 0;
    const void *data;
    // Only a count taken by this program through cap_macload is given back. The slot must still
    // hold the data recorded then, since the index alone could by now stand for another element.
    if (ula_holdtake(&macowns, img, idx, &data) && ci_validslot(idx) &&
        pooll[idx]->data == data && pooll[idx]->type == CAP_PT_MACRO && pooll[idx]->refcnt > 0) {
        ci_poolrel(idx);
        c_purgepool();
    }
    return 0;
}

// Forgets the counts a finished run took (they stay held).
void macterm(ul_program_image *img)
{
    ula_holdterm(&macowns, img);
}

// ---- Vector text ----------------------------------------------------------------------------

// The line callback of a running cap_vecttext (ctx: its ula_lines).
int vectline(void *ctx, double x1, double y1, double x2, double y2)
{
    return ula_line(static_cast<const ula_lines *>(ctx), x1, y1, x2, y2);
}

// Stands in when the program gave no usable line function: the text is still run through
// c_vecttext, and the result tells whether that worked.
int nolines(void *, double, double, double, double)
{
    return 0;
}

int ul_cap_vecttext(ul_program_image *img, ul_value *res)
{
    double x, y, a, size;
    int mirror, f;
    const ul_value *text = ul_refarg(img, 6);
    uli_setint(res, -1);
    if (!ula_getdbl(img, 1, &x) || !ula_getdbl(img, 2, &y) || !ula_getdbl(img, 3, &a) ||
        !ula_getint(img, 4, &mirror) || !ula_getdbl(img, 5, &size) || !text || !ula_getint(img, 7, &f))
        return 0;
    // Written as a negated comparison so that a size that is not a number is refused as well; zero
    // is accepted.
    if (mirror < 0 || mirror > 1 || !(size >= 0.0) || !*uli_strget(text))
        return 0;
    // Must be cleared before the call, because the check after c_vecttext takes any status as a
    // failed line function; a leftover one would end this run.
    uli_errstat = 0;
    int ok = f < 0 ? 0 : uli_checkcallback(img, f, 4);
    if (ok < 0)
        return -1;
    ula_lines v{img, f, CAP_UL_DSU2M};
    int r = c_vecttext(x * CAP_UL_M2DSU, y * CAP_UL_M2DSU, a, mirror, size * CAP_UL_M2TEXT,
                       uli_strget(text), ok ? vectline : nolines, &v);
    if (uli_errstat)
        return -1;
    uli_setint(res, r < 0 ? -1 : 0);
    return 0;
}

// ---- Rules ----------------------------------------------------------------------------------

// Common refusal of the rule changes: no element (status 136), or no
// change permitted now (status unchanged).
bool rulechgok()
{
    if (planclass < 0) {
        rl_errstat = RL_ERROBJNFND;
        return false;
    }
    return !chgrefused();
}

// Replaces the rules of the whole element: the old registration goes, then the new names are
// registered. An empty list therefore just detaches.
int ul_cap_ruleplanatt(ul_program_image *img, ul_value *res)
{
    uli_setint(res, -1);
    ulr_names rn;
    if (ulr_getnames(ul_refarg(img, 1), &rn) < 0)
        return ulr_fail(res);
    if (!rulechgok())
        return 0;
    c_savestate();
    // An element that had no rules yet is no failure; the status this leaves behind is cleared
    // below.
    if (rl_unregobject(RL_OBJELEM, 0) < 0 && rl_errstat != RL_ERROBJNFND)
        return ulr_fail(res);
    rl_errstat = 0;
    if (rn.n > 0 && rl_regobject(RL_OBJELEM, 0, rn.ptr, rn.n, nullptr, nullptr) < 0)
        return ulr_fail(res);
    if (c_fetchrules(0) < 0)
        return ulr_fail(res);
    c_updstate();
    uli_setint(res, 0);
    return 0;
}

int ul_cap_rulefigatt(ul_program_image *img, ul_value *res)
{
    int idx;
    uli_setint(res, -1);
    ulr_names rn;
    if (!ula_getint(img, 1, &idx)) {
        rl_errstat = RL_ERRPAR;
        return 0;
    }
    if (ulr_getnames(ul_refarg(img, 2), &rn) < 0)
        return ulr_fail(res);
    if (!rulechgok())
        return 0;
    cap_figure_node *n = cap_figofpool(idx);
    if (!n) {
        rl_errstat = RL_ERROBJNFND;
        return 0;
    }
    c_savestate();
    // Figure rules are addressed by their rule id alone, with class -1. The id is reset in the
    // node at once, so a failing registration below cannot leave it pointing at the object just
    // removed.
    if (n->ruleid >= 0) {
        if (rl_unregobject(-1, n->ruleid) < 0 && rl_errstat != RL_ERROBJNFND)
            return ulr_fail(res);
        n->ruleid = -1;
    }
    rl_errstat = 0;
    int objid = -1;
    if (rn.n > 0) {
        // Object number -1 goes in, and the id received in objid is what ties the node to its
        // rules from now on.
        if (rl_regobject(RL_OBJFIGURE, -1, rn.ptr, rn.n, c_ruleattrfunc, &objid) < 0)
            return ulr_fail(res);
        n->ruleid = objid;
    }
    if (c_fetchrules(0) < 0)
        return ulr_fail(res);
    c_updstate();
    uli_setint(res, 0);
    return 0;
}

int ul_cap_ruleplandet(ul_program_image *, ul_value *res)
{
    uli_setint(res, -1);
    if (!rulechgok())
        return 0;
    c_savestate();
    if (rl_unregobject(RL_OBJELEM, 0) < 0) {
        if (rl_errstat != RL_ERROBJNFND)
            return ulr_fail(res);
        rl_errstat = 0;
    }
    c_updstate();
    uli_setint(res, 0);
    return 0;
}

int ul_cap_rulefigdet(ul_program_image *img, ul_value *res)
{
    int idx;
    uli_setint(res, -1);
    if (!ula_getint(img, 1, &idx)) {
        rl_errstat = RL_ERRPAR;
        return 0;
    }
    if (!rulechgok())
        return 0;
    cap_figure_node *n = cap_figofpool(idx);
    if (!n) {
        rl_errstat = RL_ERROBJNFND;
        return 0;
    }
    // Nothing is attached: success is reported before c_savestate, so no state is saved for a call
    // that changes nothing.
    if (n->ruleid < 0) {
        uli_setint(res, 0);
        return 0;
    }
    c_savestate();
    if (rl_unregobject(-1, n->ruleid) < 0 && rl_errstat != RL_ERROBJNFND)
        return ulr_fail(res);
    rl_errstat = 0;
    n->ruleid = -1;
    c_updstate();
    uli_setint(res, 0);
    return 0;
}

// Turns the object (class, id) of a program into the rule system's form:
// 0, or -1 with rl_errstat 136. A figure element without rules becomes
// (-1, -1).
int convruleobj(int *cls, int *id)
{
    // Element (0, 0) passes unchanged if one is loaded. A figure element (1, slot) is rewritten,
    // so with rule id 7 it becomes (-1, 7). A pool object stays as it is if its slot is filled.
    if (*cls == 0 && *id == 0 && planclass >= 0)
        return 0;
    if (*cls == 1) {
        if (cap_figure_node *n = cap_figofpool(*id)) {
            *cls = -1;
            *id = n->ruleid;
            return 0;
        }
    } else if (*cls == CAP_RO_POOL && ci_validslot(*id) && pooll[*id]->data) {
        return 0;
    }
    rl_errstat = RL_ERROBJNFND;
    return -1;
}

int ul_cap_getrulecnt(ul_program_image *img, ul_value *res)
{
    return ulr_count(img, res, convruleobj);
}

int ul_cap_getrulename(ul_program_image *img, ul_value *res)
{
    int cls, id, k;
    ul_value *out = ul_refarg(img, 4);
    uli_setint(res, -1);
    if (!ula_getint(img, 1, &cls) || !ula_getint(img, 2, &id) || !ula_getint(img, 3, &k) || !out) {
        rl_errstat = RL_ERRPAR;
        return 0;
    }
    if (convruleobj(&cls, &id) < 0)
        return 0;
    // A figure element without rules has no name for any k, so this is answered like an index out
    // of range and not as an unknown object.
    if (ulr_unregistered(cls, id)) {
        rl_errstat = RL_ERRPAR;
        return 0;
    }
    const char **names = nullptr;
    int n = 0;
    if (rl_getobjrules(cls, id, &names, &n) < 0) {
        if (rl_errstat == RL_ERROBJNFND) {
            rl_errstat = RL_ERRPAR;
            return 0;
        }
        return ulr_fail(res);
    }
    int r = 0;
    // With three rules k may be 0 to 2. All three branches run on to the release of the name
    // array, so a new branch must not return early.
    if (k < 0 || k >= n)
        rl_errstat = RL_ERRPAR;
    else if (uli_setstr(out, names[k]) < 0)
        r = -1;
    else
        uli_setint(res, 0);
    m_free(names);
    return r;
}

int ul_cap_rulequery(ul_program_image *img, ul_value *res)
{
    return ulr_query(img, res, convruleobj);
}

int ul_cap_ruleerr(ul_program_image *img, ul_value *)
{
    return ulr_err(img, c_chkruleerr);
}

// Names under which programs reach the functions above. The count passed at registration comes
// from the size of the table, so a new row needs no other change.
const ul_stdentry capfcts[] = {
    {"cap_blockname", ul_cap_blockname},     {"cap_blocktopflag", ul_cap_blocktopflag},
    {"cap_getpartattrib", ul_cap_getpartattrib}, {"cap_getrulecnt", ul_cap_getrulecnt},
    {"cap_getrulename", ul_cap_getrulename}, {"cap_lastfigelem", ul_cap_lastfigelem},
    {"cap_maccoords", ul_cap_maccoords},     {"cap_macload", ul_cap_macload},
    {"cap_macrelease", ul_cap_macrelease},   {"cap_mactaglink", ul_cap_mactaglink},
    {"cap_nrefsearch", ul_cap_nrefsearch},   {"cap_partplan", ul_cap_partplan},
    {"cap_pointpoolidx", ul_cap_pointpoolidx}, {"cap_ruleerr", ul_cap_ruleerr},
    {"cap_rulefigatt", ul_cap_rulefigatt},   {"cap_rulefigdet", ul_cap_rulefigdet},
    {"cap_ruleplanatt", ul_cap_ruleplanatt}, {"cap_ruleplandet", ul_cap_ruleplandet},
    {"cap_rulequery", ul_cap_rulequery},     {"cap_scanall", ul_cap_scanall},
    {"cap_scanfelem", ul_cap_scanfelem},     {"cap_scanpool", ul_cap_scanpool},
    {"cap_vecttext", ul_cap_vecttext},
};

} // namespace

// Resets the state shared by scans and holds before the functions can be called, then hooks
// macterm to the end of a program run. Returns -1 if the hook cannot be added, otherwise the
// answer of the registration.
int cap_regfcts(void)
{
    scanpolyp = nullptr;
    scanpolypl = nullptr;
    cap_ulscanbusy = 0;
    ula_holdreset(&macowns);
    if (uli_addtermhook(macterm) < 0)
        return -1;
    return ul_regnamed(capfcts, static_cast<int>(sizeof capfcts / sizeof capfcts[0]));
}

} // namespace schematic
