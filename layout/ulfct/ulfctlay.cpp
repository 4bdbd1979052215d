// User Language layout functions lay_*: setup values, lookups, the scans
// with User Language callbacks, macro loading, vector text and the rules of
// the element and its figure elements.
#include "layout/ulfct/ulfctlay.h"

#include "base/memalloc.h"
#include "layout/laydrc.h"
#include "layout/layelem.h"
#include "layout/layfont.h"
#include "layout/laynet.h"
#include "layout/laypowsp.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layout/rules/rulequery.h"
#include "ulang/ulfctarg.h"
#include "ulang/ulhold.h"
#include "ulang/ulrule.h"
#include "ulang/ulstd.h"

// Record and points of the polygon whose user callback is running. cb_poly sets both just before
// the call and puts the old values back after it, so outside such a callback they keep the null
// that lay_ulinit gave them.
lay_poly_rec *scanpolyp;
lay_poly_point *scanpolypl;
// The same pair for paths, kept by cb_path. It is separate from the polygon pair, so a path
// callback that runs inside a polygon callback leaves the polygon's values in place.
lay_path_rec *scanpathp;
lay_poly_point *scanpathpl;

// Scans whose callbacks may be running (nesting counts).
int lay_ulscanbusy;

namespace {

// Macro headers that lay_macload counted for program runs.
ula_holds macowns;

// The program and function of the current vector text (its line callback
// has no context pointer).
ula_lines curlines = {nullptr, -1, LAY_UL_DSU2M};

// ---- Setup values ---------------------------------------------------------------------

int ulf_plantoplay(ul_program_image *, ul_value *res)
{
    uli_setint(res, cp.toplayer);
    return 0;
}

int ulf_setplanchkparam(ul_program_image *img, ul_value *res)
{
    double d[3];
    // The result starts as failure and becomes 0 only at the end. Most functions here follow this
    // pattern, so an early return 0 means the program goes on and sees -1.
    uli_setint(res, -1);
    // All three distances are read and tested before one is stored, so a bad third value leaves
    // the old set whole. The negated comparison also turns away NaN, which a plain d <= 0.0 would
    // let through.
    for (int k = 0; k < 3; k++)
        if (!ula_getdbl(img, k + 1, &d[k]) || !(d[k] > 0.0))
            return 0;
    chkttdist = d[0] * LAY_UL_M2DSU;
    chktcdist = d[1] * LAY_UL_M2DSU;
    chkccdist = d[2] * LAY_UL_M2DSU;
    // Only for these two plan classes does the change mark the plan as unsaved; for others the
    // distances are still stored.
    if (planclass == 100 || planclass == 101)
        unsavedplan = 1;
    uli_setint(res, 0);
    return 0;
}

int ulf_getplanchkparam(ul_program_image *img, ul_value *)
{
    // The stored values are in internal units and are converted back to the program's units here,
    // the reverse of ulf_setplanchkparam. An argument without a reference is skipped and the
    // others are still filled.
    const double d[3] = {chkttdist, chktcdist, chkccdist};
    for (int k = 0; k < 3; k++)
        if (ul_value *v = ul_refarg(img, k + 1))
            uli_setdbl(v, d[k] * LAY_UL_DSU2M);
    return 0;
}

int ulf_deflibname(ul_program_image *, ul_value *res)
{
    return ula_strres(res, deflibname);
}

int ulf_defelemname(ul_program_image *, ul_value *res)
{
    return ula_strres(res, defelemname);
}

int ulf_toplayname(ul_program_image *, ul_value *res)
{
    return ula_strres(res, toplayname);
}

int ulf_defusrunit(ul_program_image *, ul_value *res)
{
    uli_setint(res, defusrunit);
    return 0;
}

int ulf_pltmarklay(ul_program_image *, ul_value *res)
{
    uli_setint(res, pltmarklay);
    return 0;
}

int ulf_grpdisplay(ul_program_image *, ul_value *res)
{
    uli_setint(res, grpdisplay);
    return 0;
}

int ulf_menulaylinecnt(ul_program_image *, ul_value *res)
{
    uli_setint(res, laymlcnt);
    return 0;
}

int ulf_doclayname(ul_program_image *img, ul_value *res)
{
    int n;
    // The order of the tests matters: n has no value until ula_getint succeeds, and the range is
    // checked before the table is indexed. A bad index gives an empty string, not an error.
    return ula_strres(res, ula_getint(img, 1, &n) && n >= 0 && n < LS_NDOCLAY ? doclayname[n] : "");
}

int ulf_doclayside(ul_program_image *img, ul_value *res)
{
    int n;
    // A bad index gives -2 here, while ulf_doclaytext gives -1 for the same case.
    uli_setint(res, ula_getint(img, 1, &n) && n >= 0 && n < LS_NDOCLAY ? doclayside[n] : -2);
    return 0;
}

int ulf_doclaytext(ul_program_image *img, ul_value *res)
{
    int n;
    uli_setint(res, ula_getint(img, 1, &n) && n >= 0 && n < LS_NDOCLAY ? doclaytext[n] : -1);
    return 0;
}

int ulf_menulaylinename(ul_program_image *img, ul_value *res)
{
    int n;
    // The limit is the current line count laymlcnt, not a fixed table size, so the valid range
    // changes with the menu setup.
    return ula_strres(res, ula_getint(img, 1, &n) && n >= 0 && n < laymlcnt ? laymlname[n] : "");
}

int ulf_menulaylinelay(ul_program_image *img, ul_value *res)
{
    int n;
    uli_setint(res, ula_getint(img, 1, &n) && n >= 0 && n < laymlcnt ? laymllnum[n] : -2);
    return 0;
}

// ---- Lookups ----------------------------------------------------------------------------

int ulf_gettreeidx(ul_program_image *img, ul_value *res)
{
    int tree;
    ul_value *ix = ul_refarg(img, 2);
    uli_setint(res, -1);
    if (!ula_getint(img, 1, &tree) || !ix)
        return 0;
    int k = l_gettreeidx(tree);
    // The index is written even when the lookup fails, so the program's variable then holds the
    // negative k and not its earlier value.
    uli_setidx(ix, k);
    uli_setint(res, k >= 0 ? 0 : -1);
    return 0;
}

// Shared body of the name lookups; find returns an index, negative if there is none. A missing or
// empty name returns -1 before the index argument is touched, while a name that is not found
// overwrites it with the negative result.
int findbyname(ul_program_image *img, ul_value *res, int (*find)(const char *))
{
    const ul_value *name = ul_refarg(img, 1);
    ul_value *ix = ul_refarg(img, 2);
    uli_setint(res, -1);
    if (!name || !ix || !*uli_strget(name))
        return 0;
    int k = find(uli_strget(name));
    uli_setidx(ix, k);
    uli_setint(res, k >= 0 ? 0 : -1);
    return 0;
}

int ulf_findconpart(ul_program_image *img, ul_value *res)
{
    return findbyname(img, res, l_findconpart);
}

int ulf_findcontree(ul_program_image *img, ul_value *res)
{
    return findbyname(img, res, l_findcontree);
}

int ulf_nrefsearch(ul_program_image *img, ul_value *res)
{
    const ul_value *name = ul_refarg(img, 1);
    ul_value *ix = ul_refarg(img, 2);
    uli_setint(res, -1);
    if (!name || !ix || !*uli_strget(name))
        return 0;
    lay_figure_node *n = nullptr;
    // Both the return value and the node are tested, since the node's pool index is read next. If
    // either fails, the index becomes -1 and the result stays -1.
    if (l_nrefsearch(uli_strget(name), &n) && n) {
        uli_setidx(ix, n->poolidx);
        uli_setint(res, 0);
    } else {
        uli_setidx(ix, -1);
    }
    return 0;
}

int ulf_lastfigelem(ul_program_image *img, ul_value *res)
{
    ul_value *ix = ul_refarg(img, 1);
    uli_setint(res, -1);
    if (!ix)
        return 0;
    // The remembered node counts only if the pool entry under its index leads back to the same
    // node. Otherwise the program gets index -1 and result -1, as when no element was created.
    if (lastnewfigelem && lay_pooltofig(lastnewfigelem->poolidx) == lastnewfigelem) {
        uli_setidx(ix, lastnewfigelem->poolidx);
        uli_setint(res, 0);
    } else {
        uli_setidx(ix, -1);
    }
    return 0;
}

int ulf_getlevtreenum(ul_program_image *img, ul_value *res)
{
    int l;
    int t = -1;
    // The level must lie below levin, the number of levels in use, and a negative table entry is
    // reported as plain -1.
    if (ula_getint(img, 1, &l) && l >= 0 && l < levin && levil[l] >= 0)
        t = levil[l];
    uli_setint(res, t);
    return 0;
}

int ulf_getpowplanetree(ul_program_image *img, ul_value *res)
{
    double x, y;
    int code;
    uli_setint(res, -1);
    if (!ula_getdbl(img, 1, &x) || !ula_getdbl(img, 2, &y) || !ula_getint(img, 3, &code))
        return 0;
    // The program passes a layer code, while l_getpowspcon takes a number counted from 0. Code
    // LAY_POWLAY0 + 2 becomes 2; codes outside the LAY_NPOWLAY values are refused before the
    // subtraction.
    if (code < LAY_POWLAY0 || code >= LAY_POWLAY0 + LAY_NPOWLAY)
        return 0;
    int t = l_getpowspcon(x * LAY_UL_M2DSU, y * LAY_UL_M2DSU, code - LAY_POWLAY0, nullptr);
    // -2 stands for a memory failure and goes out through ula_memerr, so it does not reach the
    // program as a tree number. Other values are passed on as they are.
    if (t == -2)
        return ula_memerr();
    uli_setint(res, t);
    return 0;
}

int ulf_figboxtest(ul_program_image *img, ul_value *res)
{
    int idx;
    double b[4];
    uli_setint(res, -1);
    if (!ula_getint(img, 1, &idx))
        return 0;
    // Arguments 2 to 5 are lower x, lower y, upper x, upper y. That is why the x range below is
    // built from b[0] and b[2] and the y range from b[1] and b[3].
    for (int k = 0; k < 4; k++)
        if (!ula_getdbl(img, k + 2, &b[k]))
            return 0;
    lay_figure_node *n = lay_pooltofig(idx);
    if (!n)
        return 0;
    // The box is brought to the same short grid form as the limits in the figure node, so the test
    // compares grid ranges and not exact coordinates. The result is 1 if both axes match, 0 if
    // not, and -1 for bad arguments or an unknown index.
    short xl, xu, yl, yu;
    l_convmgrid(b[0] * LAY_UL_M2DSU, b[2] * LAY_UL_M2DSU, &xl, &xu);
    l_convmgrid(b[1] * LAY_UL_M2DSU, b[3] * LAY_UL_M2DSU, &yl, &yu);
    uli_setint(res, l_compmgrid(n->lx, n->ux, xl, xu) && l_compmgrid(n->ly, n->uy, yl, yu));
    return 0;
}

// ---- Scans ---------------------------------------------------------------------------------

// Callback rows of a scan, in argument order.
enum { SC_MAC, SC_POLY, SC_PATH, SC_TEXT, SC_DRILL, SC_LAYER, SC_LEVEL, SC_ROWS };
// Parameter counts of the user functions, in the order of the enum. Each must equal the number of
// values the matching cb_ function passes to scall: the text row has 9, and cb_text builds nine
// values.
const int scmaxpar[SC_ROWS] = {5, 5, 4, 9, 6, 1, 1};

// A running scan: the program and the bound user functions (-1 none).
struct scanctx {
    ul_program_image *img;
    int fct[SC_ROWS];
    int failed;                 // a callback failed inside the interpreter
};

// Calls row r's function with n values; its int result, or -1 with
// failed set when the run stopped.
int scall(scanctx *c, int r, ul_value *args, int n)
{
    // No callback here touches args after this call. Those that free the values themselves do so
    // only on paths that return before reaching it.
    return ula_callfree(c->img, c->fct[r], args, n, &c->failed);
}

int slotlevel(const int *slot)
{
    // Some scan steps have no level slot; the user function then gets -1 as its level.
    return slot ? *slot : -1;
}

int cb_mac(void *ctx, lay_macro_header *mac, int idx, int flag, const char *refname, void *,
           int *slot)
{
    scanctx *c = static_cast<scanctx *>(ctx);
    // An entry without a usable pool index is not shown to the user function. This returns 2,
    // where the other callbacks return 0 for a missing record.
    if (!mac || idx < 0 || idx >= pooln)
        return 2;
    // The pool index fills both of the first two parameters. Making the string value can fail and
    // set failed, which is why the flag is tested before the call.
    ul_value a[5] = {ula_ival(idx), ula_ival(idx), ula_ival(flag), ula_sval(refname, &c->failed),
                     ula_ival(slotlevel(slot))};
    if (c->failed) {
        // The user function is not reached on this path, so the values built so far are freed
        // here. The -1 and the failed flag then end the scan in runscan.
        for (auto &v : a)
            uli_freevalue(&v);
        return -1;
    }
    return scall(c, SC_MAC, a, 5);
}

int cb_poly(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int layer, int flag, int net,
            int *slot)
{
    scanctx *c = static_cast<scanctx *>(ctx);
    if (!rec)
        return 0;
    // The scanner hands over only a record pointer, so the pool index for the program comes from
    // l_getscpoolidx.
    ul_value a[5] = {ula_ival(l_getscpoolidx()), ula_ival(layer), ula_ival(flag), ula_ival(net),
                     ula_ival(slotlevel(slot))};
    // The user function may start another scan, whose polygon callback overwrites the globals.
    // Keeping the old pair on the stack and restoring it after the call gives the outer callback
    // its own polygon again.
    lay_poly_rec *op = scanpolyp;
    lay_poly_point *opl = scanpolypl;
    scanpolyp = rec;
    scanpolypl = pts;
    int r = scall(c, SC_POLY, a, 5);
    scanpolyp = op;
    scanpolypl = opl;
    return r;
}

int cb_path(void *ctx, lay_path_rec *rec, lay_poly_point *pts, int layer, int flag, int *slot)
{
    scanctx *c = static_cast<scanctx *>(ctx);
    if (!rec)
        return 0;
    ul_value a[4] = {ula_ival(l_getscpoolidx()), ula_ival(layer), ula_ival(flag), ula_ival(slotlevel(slot))};
    // Saved and restored for the same reason as in cb_poly: a nested scan must not leave its path
    // behind for the outer callback.
    lay_path_rec *op = scanpathp;
    lay_poly_point *opl = scanpathpl;
    scanpathp = rec;
    scanpathpl = pts;
    int r = scall(c, SC_PATH, a, 4);
    scanpathp = op;
    scanpathpl = opl;
    return r;
}

int cb_text(void *ctx, lay_text_rec *rec, double x, double y, double angle, int mirror,
            int layer, double size, const char *text, int flag)
{
    scanctx *c = static_cast<scanctx *>(ctx);
    if (!rec)
        return 0;
    // Position and size are converted to the program's units, while the angle is passed unchanged.
    // The size has an additional factor of 96 before the conversion, which the coordinates do not
    // have.
    ul_value a[9] = {ula_ival(l_getscpoolidx()),
                     ula_dval(x * LAY_UL_DSU2M),
                     ula_dval(y * LAY_UL_DSU2M),
                     ula_dval(angle),
                     ula_ival(mirror),
                     ula_ival(layer),
                     ula_dval(size * 96.0 * LAY_UL_DSU2M),
                     ula_sval(text, &c->failed),
                     ula_ival(flag)};
    if (c->failed) {
        for (auto &v : a)
            uli_freevalue(&v);
        return -1;
    }
    return scall(c, SC_TEXT, a, 9);
}

int cb_drill(void *ctx, lay_drill_rec *rec, double x, double y, int flag, int net, int *slot)
{
    scanctx *c = static_cast<scanctx *>(ctx);
    if (!rec)
        return 0;
    ul_value a[6] = {ula_ival(l_getscpoolidx()), ula_dval(x * LAY_UL_DSU2M), ula_dval(y * LAY_UL_DSU2M),
                     ula_ival(flag),             ula_ival(net),              ula_ival(slotlevel(slot))};
    return scall(c, SC_DRILL, a, 6);
}

int cb_layer(void *ctx, int layer)
{
    ul_value a[1] = {ula_ival(layer)};
    return scall(static_cast<scanctx *>(ctx), SC_LAYER, a, 1);
}

int cb_level(void *ctx, int *slot)
{
    ul_value a[1] = {ula_ival(slotlevel(slot))};
    return scall(static_cast<scanctx *>(ctx), SC_LEVEL, a, 1);
}

// Binds the seven callback rows from the arguments at first .. first + 6
// into the scan's callbacks: 0, or -1 with uli_errstat 13 or 14.
int getscfcttab(ul_program_image *img, int first, scanctx *c, lay_scancbs *cbs)
{
    *cbs = lay_scancbs{};
    // The table was cleared just before, so a row that is not bound below keeps a null callback.
    cbs->ctx = c;
    c->img = img;
    c->failed = 0;
    for (int r = 0; r < SC_ROWS; r++) {
        c->fct[r] = -1;
        int f;
        // A row whose argument cannot be read as an integer counts as not given. It is skipped
        // without error and the later rows are still bound.
        if (!ula_getint(img, first + r, &f))
            continue;
        // Three outcomes: negative ends the whole scan call with an error, 0 leaves this row
        // unbound, and a positive value binds it. The expected parameter count comes from
        // scmaxpar.
        int ok = uli_checkcallback(img, f, scmaxpar[r]);
        if (ok < 0)
            return -1;
        if (ok == 0)
            continue;
        c->fct[r] = f;
        switch (r) {
        case SC_MAC:
            cbs->mac = cb_mac;
            break;
        case SC_POLY:
            cbs->poly = cb_poly;
            break;
        case SC_PATH:
            cbs->path = cb_path;
            break;
        case SC_TEXT:
            cbs->text = cb_text;
            break;
        case SC_DRILL:
            cbs->drill = cb_drill;
            break;
        case SC_LAYER:
            cbs->layfilter = cb_layer;
            break;
        default:
            cbs->pinfilter = cb_level;
            break;
        }
    }
    return 0;
}

// The common part of the three scans: arguments at first .. first + 4
// (x, y, angle, top flag, net flag) and the callbacks after them. which: 0
// a pool entry, 1 a figure node, 2 every figure node.
int runscan(ul_program_image *img, ul_value *res, int first, int which, int idx)
{
    uli_setint(res, -1);
    double x, y, a;
    int top, net;
    if (!ula_getdbl(img, first, &x) || !ula_getdbl(img, first + 1, &y) ||
        !ula_getdbl(img, first + 2, &a) || !ula_getint(img, first + 3, &top) ||
        !ula_getint(img, first + 4, &net))
        return 0;
    // The callbacks get a pointer to c through cbs.ctx. It lives on this stack frame, which is
    // enough because the scans finish before the function returns.
    scanctx c;
    lay_scancbs cbs;
    uli_errstat = 0;
    if (getscfcttab(img, first + 5, &c, &cbs) < 0)
        return -1;
    // The given point is negated into an offset, which makes it the origin of the scan. With x =
    // 0.01 the scanner receives -0.01 times LAY_UL_M2DSU.
    double tx = -x * LAY_UL_M2DSU, ty = -y * LAY_UL_M2DSU;
    int r = -1;
    // A count and not a flag, because a user callback can start a further scan and the inner one
    // must not clear the mark of the outer. There is no return between this line and the
    // decrement, so the two stay balanced.
    lay_ulscanbusy++;
    if (which == 0) {
        // The index comes straight from the program. A bad index or an entry without data leaves r
        // at -1, and no scan is started.
        if (idx >= 0 && idx < pooln && pooll[idx]->data)
            r = li_scanpoolc(idx, tx, ty, a, top, net, &cbs);
    } else if (which == 1) {
        if (lay_figure_node *n = lay_pooltofig(idx))
            r = li_scanflistc(n, tx, ty, a, top, net, &cbs);
    } else {
        // Starting from 0 makes a scan over an empty figure list succeed. The loop ends at the
        // first negative result or failed callback.
        r = 0;
        for (lay_figure_node *n = figlist; n && r >= 0 && !c.failed;) {
            // The successor is read before the scan runs user code, so stepping on does not read n
            // again.
            lay_figure_node *nx = n->next;
            r = li_scanflistc(n, tx, ty, a, top, net, &cbs);
            n = nx;
        }
    }
    lay_ulscanbusy--;
    return ula_scanend(res, c.failed, r);
}

int ulf_scanpool(ul_program_image *img, ul_value *res)
{
    int idx;
    if (!ula_getint(img, 1, &idx)) {
        uli_setint(res, -1);
        return 0;
    }
    // Argument 1 is the index, so the coordinates and flags are arguments 2 to 6 and the callbacks
    // 7 to 13.
    return runscan(img, res, 2, 0, idx);
}

int ulf_scanfelem(ul_program_image *img, ul_value *res)
{
    int idx;
    if (!ula_getint(img, 1, &idx)) {
        uli_setint(res, -1);
        return 0;
    }
    return runscan(img, res, 2, 1, idx);
}

int ulf_scanall(ul_program_image *img, ul_value *res)
{
    // Without an index argument everything moves down by one: arguments 1 to 5, then callbacks 6
    // to 12. The -1 is not used for this kind of scan.
    return runscan(img, res, 1, 2, -1);
}

int ulf_maccoords(ul_program_image *img, ul_value *)
{
    double x = 0, y = 0, a = 0;
    int m = 0, lo = 0;
    l_maccoords(&x, &y, &a, &m, &lo);
    if (ul_value *v = ul_refarg(img, 1))
        uli_setdbl(v, x * LAY_UL_DSU2M);
    if (ul_value *v = ul_refarg(img, 2))
        uli_setdbl(v, y * LAY_UL_DSU2M);
    // The angle goes out unconverted, unlike the two coordinates.
    if (ul_value *v = ul_refarg(img, 3))
        uli_setdbl(v, a);
    if (ul_value *v = ul_refarg(img, 4))
        uli_setint(v, m);
    if (ul_value *v = ul_refarg(img, 5))
        uli_setint(v, lo);
    return 0;
}

// ---- Macros ---------------------------------------------------------------------------------

int ulf_macload(ul_program_image *img, ul_value *res)
{
    ul_value *mac = ul_refarg(img, 1);
    const ul_value *file = ul_refarg(img, 2), *name = ul_refarg(img, 3);
    int cls;
    // Result codes: -2 for bad arguments, -1 for a running scan or a failed load, 1 for a missing
    // macro, 0 for success. Bad arguments leave the index variable untouched; after that point it
    // is set to -1 first.
    uli_setint(res, -2);
    if (!mac || !file || !name || !ula_getint(img, 4, &cls) || !*uli_strget(file) ||
        !*uli_strget(name))
        return 0;
    uli_setidx(mac, -1);
    uli_setint(res, -1);
    // A load purges the pool: never under a running scan.
    if (lay_ulscanbusy)
        return 0;
    int r = l_loadmacro(uli_strget(file), cls, uli_strget(name), -1);
    // A missing macro is kept apart from a failed load: the index becomes -2 and the result 1, so
    // the program can tell the two cases.
    if (r == LAY_MACMISSING) {
        uli_setidx(mac, -2);
        uli_setint(res, 1);
        return 0;
    }
    if (r < 0)
        return 0;
    // The hold is recorded before the reference is counted. If recording fails, no count has been
    // taken that ulf_macrelease could not find again.
    if (ula_holdadd(&macowns, img, r, nullptr) < 0)
        return -1;
    l_poolref(r);
    uli_setidx(mac, r);
    uli_setint(res, 0);
    return 0;
}

int ulf_macrelease(ul_program_image *img, ul_value *)
{
    int idx;
    if (!ula_getint(img, 1, &idx) || lay_ulscanbusy)
        return 0;
    const void *data;
    // The hold is taken first, so a program can give back only a reference recorded for it by
    // ulf_macload. The pool entry is then checked again, since it must still be a macro with a
    // count above 0 before the count is lowered.
    if (ula_holdtake(&macowns, img, idx, &data) && idx < pooln && pooll[idx]->data &&
        pooll[idx]->type == LAY_PT_MACRO && pooll[idx]->refs > 0) {
        // The count drops before the purge, so that the purge already sees the entry without this
        // reference.
        l_poolrel(idx);
        l_purgepool();
    }
    return 0;
}

// Forgets the counts a finished run took (they stay held).
void macterm(ul_program_image *img)
{
    // Registered as a termination hook by lay_ulinit.
    ula_holdterm(&macowns, img);
}

// ---- Vector text ----------------------------------------------------------------------------

int vectline(double x1, double y1, double x2, double y2)
{
    return ula_line(&curlines, x1, y1, x2, y2);
}

// Stands in when no user function is bound, so l_vecttext still runs and its result still tells
// whether the text could be processed.
int nolines(double, double, double, double)
{
    return 0;
}

int ulf_vecttext(ul_program_image *img, ul_value *res)
{
    double x, y, a, size;
    int mirror, truerend, flip, f;
    const ul_value *text = ul_refarg(img, 8);
    uli_setint(res, -1);
    if (!ula_getdbl(img, 1, &x) || !ula_getdbl(img, 2, &y) || !ula_getdbl(img, 3, &a) ||
        !ula_getint(img, 4, &mirror) || !ula_getdbl(img, 5, &size) || !ula_getint(img, 6, &truerend) ||
        !ula_getint(img, 7, &flip) || !text || !ula_getint(img, 9, &f))
        return 0;
    // A size of 0 is accepted; the negated test refuses negative sizes and NaN. Mirror and
    // truerend are 0 or 1, flip is 0 to 2, and an empty text is refused.
    if (mirror < 0 || mirror > 1 || !(size >= 0.0) || truerend < 0 || truerend > 1 || flip < 0 ||
        flip > 2 || !*uli_strget(text))
        return 0;
    // Cleared so that the test after l_vecttext sees only errors raised during this call.
    uli_errstat = 0;
    int ok = uli_checkcallback(img, f, 4);
    if (ok < 0)
        return -1;
    // The user's line function may itself ask for vector text. Saving curlines and restoring it
    // before the checks below lets the outer text go on with its own program and function.
    ula_lines old = curlines;
    curlines = ula_lines{img, f, LAY_UL_DSU2M};
    int r = l_vecttext(x * LAY_UL_M2DSU, y * LAY_UL_M2DSU, a, mirror, size * 393.7007874015748,
                       truerend, flip, uli_strget(text), ok ? vectline : nolines);
    curlines = old;
    // An interpreter error from the line function ends the run with -1. A mere failure of
    // l_vecttext is reported to the program as result -1 instead.
    if (uli_errstat)
        return -1;
    uli_setint(res, r < 0 ? -1 : 0);
    return 0;
}

// ---- Rules ----------------------------------------------------------------------------------

// Common refusal of the rule changes: no element, or a running scan.
bool rulechgok()
{
    // Only the missing element sets rl_errstat. A refusal because of a running scan leaves it as
    // it was, and the caller's result is already -1.
    if (planclass < 0) {
        rl_errstat = RL_ERROBJNFND;
        return false;
    }
    return lay_ulscanbusy == 0;
}

int ulf_ruleplanatt(ul_program_image *img, ul_value *res)
{
    uli_setint(res, -1);
    ulr_names rn;
    if (ulr_getnames(ul_refarg(img, 1), &rn) < 0)
        return ulr_fail(res);
    if (!rulechgok())
        return 0;
    // Reached only after the names are read and the change is allowed, so a refused call does not
    // save a state.
    l_savestate();
    // Attaching replaces the old rule set. An element without rules yields RL_ERROBJNFND here,
    // which is the normal first attachment; the error is cleared below so that it does not remain
    // after a success.
    if (rl_unregobject(RL_OBJELEM, 0) < 0 && rl_errstat != RL_ERROBJNFND)
        return ulr_fail(res);
    rl_errstat = 0;
    if (rl_regobject(RL_OBJELEM, 0, rn.ptr, rn.n, nullptr, nullptr) < 0)
        return ulr_fail(res);
    if (l_fetchrules(0) < 0)
        return ulr_fail(res);
    l_updstate();
    uli_setint(res, 0);
    return 0;
}

int ulf_rulefigatt(ul_program_image *img, ul_value *res)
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
    lay_figure_node *n = lay_pooltofig(idx);
    if (!n) {
        rl_errstat = RL_ERRPAR;
        return 0;
    }
    l_savestate();
    // -1 means the figure has no rule object. The field is reset right after the old object is
    // removed, so a failed registration below does not leave the id of a removed object in the
    // node.
    if (n->ruleobj != -1) {
        if (rl_unregobject(-1, n->ruleobj) < 0)
            return ulr_fail(res);
        n->ruleobj = -1;
    }
    int objid = -1;
    // The rule system assigns the id for a figure and returns it through objid, while the element
    // is registered under the fixed id 0. The id is stored before l_fetchrules runs.
    if (rl_regobject(RL_OBJFIGURE, -1, rn.ptr, rn.n, l_ruleattrfunc, &objid) < 0)
        return ulr_fail(res);
    n->ruleobj = objid;
    if (l_fetchrules(0) < 0)
        return ulr_fail(res);
    l_updstate();
    uli_setint(res, 0);
    return 0;
}

int ulf_ruleplandet(ul_program_image *, ul_value *res)
{
    uli_setint(res, -1);
    if (!rulechgok())
        return 0;
    l_savestate();
    // Unlike in ulf_ruleplanatt, a missing rule object is a failure here: detaching from an
    // element without rules gives -1.
    if (rl_unregobject(RL_OBJELEM, 0) < 0)
        return ulr_fail(res);
    l_updstate();
    uli_setint(res, 0);
    return 0;
}

int ulf_rulefigdet(ul_program_image *img, ul_value *res)
{
    int idx;
    uli_setint(res, -1);
    if (!ula_getint(img, 1, &idx)) {
        rl_errstat = RL_ERRPAR;
        return 0;
    }
    if (!rulechgok())
        return 0;
    lay_figure_node *n = lay_pooltofig(idx);
    if (!n) {
        rl_errstat = RL_ERRPAR;
        return 0;
    }
    l_savestate();
    // A figure without a rule object skips the removal and the call still succeeds, which differs
    // from ulf_ruleplandet.
    if (n->ruleobj != -1 && rl_unregobject(-1, n->ruleobj) < 0)
        return ulr_fail(res);
    n->ruleobj = -1;
    l_updstate();
    uli_setint(res, 0);
    return 0;
}

// Turns the object (class, id) of a program into the rule system's form:
// 0, or -1 with rl_errstat 136.
int convruleobj(int *cls, int *id)
{
    // The pair (0, 0) is the element and passes unchanged. Class 1 takes a figure's pool index:
    // (1, 12) becomes (-1, 7) if that figure's ruleobj is 7. Class 2 keeps its pool index after a
    // range check.
    if (*cls == 0 && *id == 0)
        return 0;
    if (*cls == 1) {
        lay_figure_node *n = lay_pooltofig(*id);
        if (n) {
            *cls = -1;
            *id = n->ruleobj;
            return 0;
        }
    } else if (*cls == 2 && *id >= 0 && *id < pooln) {
        return 0;
    }
    rl_errstat = RL_ERROBJNFND;
    return -1;
}

int ulf_getrulecnt(ul_program_image *img, ul_value *res)
{
    return ulr_count(img, res, convruleobj);
}

int ulf_getrulename(ul_program_image *img, ul_value *res)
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
    // The conversion also succeeds for a figure whose ruleobj is -1, so being registered is tested
    // separately before the rules are fetched.
    if (ulr_unregistered(cls, id)) {
        rl_errstat = RL_ERROBJNFND;
        return 0;
    }
    const char **names = nullptr;
    int n = 0;
    if (rl_getobjrules(cls, id, &names, &n) < 0)
        return ulr_fail(res);
    int r = 0;
    // Valid positions are 0 to n - 1. Every outcome from here runs on to m_free, because the name
    // array belongs to this function once rl_getobjrules has succeeded.
    if (k < 0 || k >= n)
        rl_errstat = RL_ERRPAR;
    else if (uli_setstr(out, names[k]) < 0)
        r = -1;
    else
        uli_setint(res, 0);
    m_free(names);
    return r;
}

int ulf_rulequery(ul_program_image *img, ul_value *res)
{
    return ulr_query(img, res, convruleobj);
}

int ulf_ruleerr(ul_program_image *img, ul_value *)
{
    return ulr_err(img, l_chkruleerr);
}

// Pairs each function number with its implementation; the numbers run from 339 to 376 without a
// gap. A new function needs an entry here to be registered by lay_ulinit.
const ul_fctentry layfcts[] = {
    {339, ulf_defelemname},    {340, ulf_deflibname},     {341, ulf_defusrunit},
    {342, ulf_doclayname},     {343, ulf_doclayside},     {344, ulf_doclaytext},
    {345, ulf_figboxtest},     {346, ulf_findconpart},    {347, ulf_findcontree},
    {348, ulf_getlevtreenum},  {349, ulf_getplanchkparam}, {350, ulf_getpowplanetree},
    {351, ulf_getrulecnt},     {352, ulf_getrulename},    {353, ulf_gettreeidx},
    {354, ulf_grpdisplay},     {355, ulf_lastfigelem},    {356, ulf_maccoords},
    {357, ulf_macload},        {358, ulf_macrelease},     {359, ulf_menulaylinecnt},
    {360, ulf_menulaylinelay}, {361, ulf_menulaylinename}, {362, ulf_nrefsearch},
    {363, ulf_plantoplay},     {364, ulf_pltmarklay},     {365, ulf_ruleerr},
    {366, ulf_rulefigatt},     {367, ulf_rulefigdet},     {368, ulf_ruleplanatt},
    {369, ulf_ruleplandet},    {370, ulf_rulequery},      {371, ulf_scanall},
    {372, ulf_scanfelem},      {373, ulf_scanpool},       {374, ulf_setplanchkparam},
    {375, ulf_toplayname},     {376, ulf_vecttext},
};

} // namespace

// Puts the shared scan and text state back to its idle values and then registers the hook, the
// index functions and the function table. A failure to add the hook returns -1 before the
// functions are registered.
int lay_ulinit(void)
{
    scanpolyp = nullptr;
    scanpolypl = nullptr;
    scanpathp = nullptr;
    scanpathpl = nullptr;
    cache_felp = nullptr;
    lay_ulscanbusy = 0;
    curlines = ula_lines{nullptr, -1, LAY_UL_DSU2M};
    ula_holdreset(&macowns);
    if (uli_addtermhook(macterm) < 0)
        return -1;
    // Static, so the address handed to uli_setidxfcts stays valid after this function returns.
    static const ul_idxfcts set = {lay_castoiv, lay_getidx, lay_getidxof, lay_loadiv, lay_loadoiv,
                                   nullptr};
    uli_setidxfcts(&set);
    return uli_regfcts(layfcts, static_cast<int>(sizeof layfcts / sizeof layfcts[0]));
}
