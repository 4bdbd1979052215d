// User Language capture functions cap_*: plan questions, scans with User
// Language callbacks, library elements for scanning, vector text and the
// rules of the plan and its figure elements.
#include "schematic/ulfct/ulfctcap.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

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
#include "ulang/ulhooks.h"
#include "ulang/ulstd.h"
#include "ulang/ulvalue.h"

namespace schematic {

cap_polygon *scanpolyp;
lay_poly_point *scanpolypl;
int cap_ulscanbusy;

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

// Library elements that cap_macload counted for a program run: one entry
// per count taken, with the image that took it and the slot's block then,
// so that a slot released and reused since is not mistaken for it.
struct macown {
    ul_program_image *img;
    int idx;
    const void *data;
};
macown *macownl;
int macownn, macownmax;

// ---- Arguments ----------------------------------------------------------------------

ul_value *arg(ul_program_image *img, int k)
{
    return uli_exstkget(img, k);
}

bool argint(ul_program_image *img, int k, int *x)
{
    const ul_value *v = arg(img, k);
    if (!v)
        return false;
    *x = v->i;
    return true;
}

bool argdbl(ul_program_image *img, int k, double *x)
{
    const ul_value *v = arg(img, k);
    if (!v)
        return false;
    *x = v->d;
    return true;
}

// Sets a string result; -1 (stop, out of memory) when it fails.
int strres(ul_value *res, const char *s)
{
    return uli_setstr(res, s) < 0 ? -1 : 0;
}

// Out of memory: the program stops with the interpreter's memory error.
int memerr()
{
    uli_errstat = -1;
    return -1;
}

// Changes that purge the pool or open an undo step: refused while the
// editor permits none or a scan walks the pool.
bool chgrefused()
{
    return uif_chkchgpermit() != 0 || cap_ulscanbusy > 0;
}

// ---- Plan questions ---------------------------------------------------------------------

int ul_cap_blockname(ul_program_image *, ul_value *res)
{
    return strres(res, cp.baseblock ? "" : cp.blockname);
}

int ul_cap_blocktopflag(ul_program_image *, ul_value *res)
{
    uli_setint(res, cp.baseblock ? 1 : 0);
    return 0;
}

int ul_cap_partplan(ul_program_image *img, ul_value *res)
{
    const ul_value *file = arg(img, 1), *part = arg(img, 2);
    if (!file || !part || !*uli_strget(file) || !*uli_strget(part))
        return strres(res, "");
    char plan[CAP_MAXNAME + 1] = "";
    ddb_handle fh = f_open(uli_strget(file), 0);
    if (fh < 0)
        return strres(res, "");
    if (c_getpartplan(fh, uli_strget(part), plan) != 1)
        plan[0] = 0;
    f_close(fh);
    return strres(res, plan);
}

int ul_cap_getpartattrib(ul_program_image *img, ul_value *res)
{
    const ul_value *part = arg(img, 1), *name = arg(img, 2);
    ul_value *out = arg(img, 3);
    if (planclass != DDB_CL_PLAN) {
        uli_setint(res, -1);
        return 0;
    }
    if (!part || !name || !out || !*uli_strget(part) || !*uli_strget(name)) {
        uli_setint(res, -2);
        return 0;
    }
    cap_figure_node *n = nullptr;
    if (c_nrefsearch(uli_strget(part), &n) != 1 || !n) {
        uli_setint(res, -3);
        return 0;
    }
    const char *v;
    if (c_findsymattr(n->poolidx, uli_strget(name), &v) != 0) {
        uli_setint(res, -4);
        return 0;
    }
    if (uli_setstr(out, v) < 0)
        return -1;
    uli_setint(res, 0);
    return 0;
}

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
    const ul_value *name = arg(img, 1);
    ul_value *ix = arg(img, 2);
    uli_setint(res, -1);
    if (!name || !ix)
        return 0;
    uli_setidx(ix, -1);
    if (!*uli_strget(name))
        return 0;
    cap_figure_node *n = nullptr;
    if (c_nrefsearch(uli_strget(name), &n) == 1 && n) {
        uli_setidx(ix, n->poolidx);
        uli_setint(res, 0);
    }
    return 0;
}

int ul_cap_lastfigelem(ul_program_image *img, ul_value *res)
{
    ul_value *ix = arg(img, 1);
    uli_setint(res, -1);
    if (!ix)
        return 0;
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
const int scmaxpar[SC_ROWS] = {6, 10, 5, 9};

// A running scan: the program and the bound user functions (-1 none).
struct scanctx {
    ul_program_image *img;
    int fct[SC_ROWS];
    int failed;                 // a callback failed inside the interpreter
};

// Calls slot r's function with n values and releases them; its int result,
// or -1 with failed set when the run stopped.
int scall(scanctx *c, int r, ul_value *args, int n)
{
    int out = -1;
    int st = c->failed ? -1 : uli_callback(c->img, c->fct[r], n, args, &out);
    for (int k = 0; k < n; k++)
        uli_freevalue(&args[k]);
    if (st < 0) {
        c->failed = 1;
        return -1;
    }
    return out;
}

ul_value ival(int x)
{
    ul_value v = nullval;
    uli_setint(&v, x);
    return v;
}

ul_value dval(double x)
{
    ul_value v = nullval;
    uli_setdbl(&v, x);
    return v;
}

ul_value sval(const char *s, scanctx *c)
{
    ul_value v = nullval;
    if (uli_setstr(&v, s ? s : "") < 0)
        c->failed = 1;
    return v;
}

int levelof(const int *slot)
{
    return slot ? *slot : -1;
}

int cb_mac(void *ctx, cap_macro *mac, int slot, int mark, const char *name, int *pinlevel,
           int *buslevel)
{
    scanctx *c = static_cast<scanctx *>(ctx);
    if (!mac || !ci_validslot(slot))
        return 2;
    ul_value a[6] = {ival(slot), ival(slot), ival(mark), sval(name, c), ival(levelof(pinlevel)),
                     ival(levelof(buslevel))};
    return scall(c, SC_MAC, a, 6);
}

int cb_con(void *ctx, cap_connection *, int segidx, int joint, double x1, double y1, double x2,
           double y2, int busflag, int mark, int *level)
{
    scanctx *c = static_cast<scanctx *>(ctx);
    ul_value a[10] = {ival(c_getscpoolidx()),   ival(segidx),
                      ival(joint),              dval(x1 * CAP_UL_DSU2M),
                      dval(y1 * CAP_UL_DSU2M),  dval(x2 * CAP_UL_DSU2M),
                      dval(y2 * CAP_UL_DSU2M),  ival(busflag),
                      ival(mark),               ival(levelof(level))};
    return scall(c, SC_CON, a, 10);
}

int cb_poly(void *ctx, cap_polygon *poly, lay_poly_point *pts, int mark, int *level, int elclass,
            int tapslot)
{
    scanctx *c = static_cast<scanctx *>(ctx);
    ul_value a[5] = {ival(c_getscpoolidx()), ival(mark), ival(levelof(level)), ival(elclass),
                     ival(tapslot)};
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
    ul_value a[9] = {ival(c_getscpoolidx()),
                     dval(x * CAP_UL_DSU2M),
                     dval(y * CAP_UL_DSU2M),
                     dval(angle),
                     ival(mirror),
                     dval(size * 96.0 * CAP_UL_DSU2M),
                     sval(shown, c),
                     ival(mark),
                     ival(elclass)};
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
        if (!argint(img, first + r, &f) || f < 0)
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
    uli_setint(res, -1);
    double x, y, a;
    int mark;
    if (!argdbl(img, first, &x) || !argdbl(img, first + 1, &y) ||
        !argdbl(img, first + 2, &a) || !argint(img, first + 3, &mark))
        return 0;
    scanctx c;
    uli_errstat = 0;
    if (getscfcttab(img, first + 4, &c) < 0)
        return -1;
    cap_macfn mf = c.fct[SC_MAC] >= 0 ? cb_mac : nullptr;
    cap_confn cf = c.fct[SC_CON] >= 0 ? cb_con : nullptr;
    cap_polyfn pf = c.fct[SC_POLY] >= 0 ? cb_poly : nullptr;
    cap_textfn tf = c.fct[SC_TEXT] >= 0 ? cb_text : nullptr;
    double tx = -x * CAP_UL_M2DSU, ty = -y * CAP_UL_M2DSU;
    int r = -1;
    cap_ulscanbusy++;
    if (which == 0) {
        if (ci_validslot(idx) && pooll[idx]->data)
            r = c_scanpool(idx, tx, ty, a, mark, mf, cf, pf, tf, &c);
    } else if (which == 1) {
        if (cap_figure_node *n = cap_figofpool(idx))
            r = c_scanflist(n, tx, ty, a, mark, mf, cf, pf, tf, &c);
    } else {
        r = 0;
        for (cap_figure_node *n = figlist; n && r >= 0 && !c.failed;) {
            cap_figure_node *nx = n->next;
            r = c_scanflist(n, tx, ty, a, mark, mf, cf, pf, tf, &c);
            n = nx;
        }
    }
    cap_ulscanbusy--;
    if (c.failed || uli_errstat) {
        if (!uli_errstat)
            uli_errstat = -1;
        return -1;
    }
    uli_setint(res, r);
    return 0;
}

int ul_cap_scanpool(ul_program_image *img, ul_value *res)
{
    int idx;
    if (!argint(img, 1, &idx)) {
        uli_setint(res, -1);
        return 0;
    }
    return runscan(img, res, 2, 0, idx);
}

int ul_cap_scanfelem(ul_program_image *img, ul_value *res)
{
    int idx;
    if (!argint(img, 1, &idx)) {
        uli_setint(res, -1);
        return 0;
    }
    return runscan(img, res, 2, 1, idx);
}

int ul_cap_scanall(ul_program_image *img, ul_value *res)
{
    return runscan(img, res, 1, 2, -1);
}

int ul_cap_maccoords(ul_program_image *img, ul_value *)
{
    double x = 0, y = 0, a = 0;
    int m = 0, sel = 0;
    c_maccoords(&x, &y, &a, &m, &sel);
    if (ul_value *v = arg(img, 1))
        uli_setdbl(v, x * CAP_UL_DSU2M);
    if (ul_value *v = arg(img, 2))
        uli_setdbl(v, y * CAP_UL_DSU2M);
    if (ul_value *v = arg(img, 3))
        uli_setdbl(v, a);
    if (ul_value *v = arg(img, 4))
        uli_setint(v, m);
    return 0;
}

int ul_cap_mactaglink(ul_program_image *img, ul_value *res)
{
    int typ = -1, linked = 0;
    double px = 0, py = 0, dx = 0, dy = 0;
    if (c_mactaglink(&typ, &linked, &px, &py, &dx, &dy, 0) != 0)
        return memerr();
    if (!linked)
        px = py = dx = dy = 0.0;
    const double d[4] = {px, py, dx, dy};
    if (ul_value *v = arg(img, 1))
        uli_setint(v, typ);
    for (int k = 0; k < 4; k++)
        if (ul_value *v = arg(img, k + 2))
            uli_setdbl(v, d[k] * CAP_UL_DSU2M);
    uli_setint(res, linked ? 1 : 0);
    return 0;
}

// ---- Library elements ---------------------------------------------------------------------

int ul_cap_macload(ul_program_image *img, ul_value *res)
{
    ul_value *mac = arg(img, 1);
    const ul_value *file = arg(img, 2), *name = arg(img, 3);
    int cls;
    uli_setint(res, -2);
    if (!mac || !file || !name || !argint(img, 4, &cls) || !*uli_strget(file) ||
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
    void *l = macownl;
    int n = macownn;
    int k = uli_alloclistelem(&l, &n, &macownmax, sizeof(macown), 10);
    macownl = static_cast<macown *>(l);
    if (k < 0) {
        macownn = 0;
        c_purgepool();
        return memerr();
    }
    macownn = n;
    macownl[k] = macown{img, r, pooll[r]->data};
    ci_poolref(r);
    uli_setidx(mac, r);
    uli_setint(res, 0);
    return 0;
}

int ul_cap_macrelease(ul_program_image *img, ul_value *)
{
    int idx;
    if (!argint(img, 1, &idx) || chgrefused())
        return 0;
    for (int k = 0; k < macownn; k++) {
        if (macownl[k].img != img || macownl[k].idx != idx)
            continue;
        const void *data = macownl[k].data;
        macownl[k] = macownl[--macownn];
        if (ci_validslot(idx) && pooll[idx]->data == data && pooll[idx]->type == CAP_PT_MACRO &&
            pooll[idx]->refcnt > 0) {
            ci_poolrel(idx);
            c_purgepool();
        }
        return 0;
    }
    return 0;
}

// Forgets the counts a finished run took (they stay held).
void macterm(ul_program_image *img)
{
    for (int k = 0; k < macownn;)
        if (macownl[k].img == img)
            macownl[k] = macownl[--macownn];
        else
            k++;
}

// ---- Vector text ----------------------------------------------------------------------------

// The line callback of a running cap_vecttext: the program and its
// function.
struct vectctx {
    ul_program_image *img;
    int fct;
};

int vectline(void *ctx, double x1, double y1, double x2, double y2)
{
    const vectctx *v = static_cast<vectctx *>(ctx);
    ul_value a[4] = {dval(x1 * CAP_UL_DSU2M), dval(y1 * CAP_UL_DSU2M), dval(x2 * CAP_UL_DSU2M),
                     dval(y2 * CAP_UL_DSU2M)};
    int out = 0;
    if (uli_callback(v->img, v->fct, 4, a, &out) < 0)
        return -1;
    return out;
}

int nolines(void *, double, double, double, double)
{
    return 0;
}

int ul_cap_vecttext(ul_program_image *img, ul_value *res)
{
    double x, y, a, size;
    int mirror, f;
    const ul_value *text = arg(img, 6);
    uli_setint(res, -1);
    if (!argdbl(img, 1, &x) || !argdbl(img, 2, &y) || !argdbl(img, 3, &a) ||
        !argint(img, 4, &mirror) || !argdbl(img, 5, &size) || !text || !argint(img, 7, &f))
        return 0;
    if (mirror < 0 || mirror > 1 || !(size >= 0.0) || !*uli_strget(text))
        return 0;
    uli_errstat = 0;
    int ok = f < 0 ? 0 : uli_checkcallback(img, f, 4);
    if (ok < 0)
        return -1;
    vectctx v{img, f};
    int r = c_vecttext(x * CAP_UL_M2DSU, y * CAP_UL_M2DSU, a, mirror, size * CAP_UL_M2TEXT,
                       uli_strget(text), ok ? vectline : nolines, &v);
    if (uli_errstat)
        return -1;
    uli_setint(res, r < 0 ? -1 : 0);
    return 0;
}

// ---- Rules ----------------------------------------------------------------------------------

// Checks and lower-cases one rule name into buf: 0, or -1.
int formrulename(const char *s, char *buf)
{
    int n = static_cast<int>(strlen(s));
    if (n < 1 || n > RL_MAXNAME)
        return -1;
    for (int k = 0; k < n; k++) {
        unsigned char ch = static_cast<unsigned char>(s[k]);
        if (ch <= ' ' || ch == 127 || ch == '~')
            return -1;
        buf[k] = static_cast<char>(tolower(ch));
    }
    buf[n] = 0;
    return 0;
}

// The rule names of a string or an array of strings (empty ones skipped).
struct rulenames {
    char (*buf)[RL_MAXNAME + 1] = nullptr;
    const char **ptr = nullptr;
    int n = 0;
    ~rulenames()
    {
        m_free(buf);
        m_free(ptr);
    }
};

// 0; -1 with rl_errstat 3 (bad name or value) or 1 (out of memory).
int getrulenames(const ul_value *v, rulenames *rn)
{
    if (!v) {
        rl_errstat = RL_ERRPAR;
        return -1;
    }
    bool ary = v->type == ULI_TARY;
    int cnt = ary ? uli_arycount(v) : 1;
    size_t room = static_cast<size_t>(cnt > 0 ? cnt : 1);
    rn->buf = static_cast<char (*)[RL_MAXNAME + 1]>(m_malloc(room * sizeof *rn->buf));
    rn->ptr = static_cast<const char **>(m_malloc(room * sizeof(const char *)));
    if (!rn->buf || !rn->ptr) {
        rl_errstat = RL_ERRMEM;
        return -1;
    }
    for (int k = 0; k < cnt; k++) {
        const ul_value *e = ary ? uli_aryelem(v, k) : v;
        if (!e || (e->type != UL_TSTR && e->type != UL_TCHR)) {
            rl_errstat = RL_ERRPAR;
            return -1;
        }
        const char *s = uli_strget(e);
        if (!*s)
            continue;
        if (formrulename(s, rn->buf[rn->n]) < 0) {
            rl_errstat = RL_ERRPAR;
            return -1;
        }
        rn->ptr[rn->n] = rn->buf[rn->n];
        rn->n++;
    }
    return 0;
}

// Result of a failed rule call: rl_errstat 1 stops the program.
int rulefail(ul_value *res)
{
    uli_setint(res, -1);
    if (rl_errstat == RL_ERRMEM)
        return memerr();
    return 0;
}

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

int ul_cap_ruleplanatt(ul_program_image *img, ul_value *res)
{
    uli_setint(res, -1);
    rulenames rn;
    if (getrulenames(arg(img, 1), &rn) < 0)
        return rulefail(res);
    if (!rulechgok())
        return 0;
    c_savestate();
    if (rl_unregobject(RL_OBJELEM, 0) < 0 && rl_errstat != RL_ERROBJNFND)
        return rulefail(res);
    rl_errstat = 0;
    if (rn.n > 0 && rl_regobject(RL_OBJELEM, 0, rn.ptr, rn.n, nullptr, nullptr) < 0)
        return rulefail(res);
    if (c_fetchrules(0) < 0)
        return rulefail(res);
    c_updstate();
    uli_setint(res, 0);
    return 0;
}

int ul_cap_rulefigatt(ul_program_image *img, ul_value *res)
{
    int idx;
    uli_setint(res, -1);
    rulenames rn;
    if (!argint(img, 1, &idx)) {
        rl_errstat = RL_ERRPAR;
        return 0;
    }
    if (getrulenames(arg(img, 2), &rn) < 0)
        return rulefail(res);
    if (!rulechgok())
        return 0;
    cap_figure_node *n = cap_figofpool(idx);
    if (!n) {
        rl_errstat = RL_ERROBJNFND;
        return 0;
    }
    c_savestate();
    if (n->ruleid >= 0) {
        if (rl_unregobject(-1, n->ruleid) < 0 && rl_errstat != RL_ERROBJNFND)
            return rulefail(res);
        n->ruleid = -1;
    }
    rl_errstat = 0;
    int objid = -1;
    if (rn.n > 0) {
        if (rl_regobject(RL_OBJFIGURE, -1, rn.ptr, rn.n, c_ruleattrfunc, &objid) < 0)
            return rulefail(res);
        n->ruleid = objid;
    }
    if (c_fetchrules(0) < 0)
        return rulefail(res);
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
            return rulefail(res);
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
    if (!argint(img, 1, &idx)) {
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
    if (n->ruleid < 0) {
        uli_setint(res, 0);
        return 0;
    }
    c_savestate();
    if (rl_unregobject(-1, n->ruleid) < 0 && rl_errstat != RL_ERROBJNFND)
        return rulefail(res);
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

bool unregistered(int cls, int id)
{
    return cls < 0 && id < 0;
}

int ul_cap_getrulecnt(ul_program_image *img, ul_value *res)
{
    int cls, id;
    uli_setint(res, -1);
    if (!argint(img, 1, &cls) || !argint(img, 2, &id)) {
        rl_errstat = RL_ERRPAR;
        return 0;
    }
    if (convruleobj(&cls, &id) < 0)
        return 0;
    if (unregistered(cls, id)) {
        uli_setint(res, 0);
        return 0;
    }
    const char **names = nullptr;
    int n = 0;
    if (rl_getobjrules(cls, id, &names, &n) < 0) {
        if (rl_errstat == RL_ERROBJNFND) {
            rl_errstat = 0;
            uli_setint(res, 0);
            return 0;
        }
        return rulefail(res);
    }
    m_free(names);
    uli_setint(res, n);
    return 0;
}

int ul_cap_getrulename(ul_program_image *img, ul_value *res)
{
    int cls, id, k;
    ul_value *out = arg(img, 4);
    uli_setint(res, -1);
    if (!argint(img, 1, &cls) || !argint(img, 2, &id) || !argint(img, 3, &k) || !out) {
        rl_errstat = RL_ERRPAR;
        return 0;
    }
    if (convruleobj(&cls, &id) < 0)
        return 0;
    if (unregistered(cls, id)) {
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
        return rulefail(res);
    }
    int r = 0;
    if (k < 0 || k >= n)
        rl_errstat = RL_ERRPAR;
    else if (uli_setstr(out, names[k]) < 0)
        r = -1;
    else
        uli_setint(res, 0);
    m_free(names);
    return r;
}

// Reads the query format into items (room for one per character and the
// end): 0 with the sign and the index of the asked item (-1 none), or -1
// for a bad format or a missing argument. Given values come from the
// arguments from 7 on.
int parsequery(ul_program_image *img, const char *f, rl_query_item *items, int *maxflag,
               int *asked)
{
    int n = 0, signs = 0, next = 7;
    *maxflag = 1;
    *asked = -1;
    for (const char *p = f; *p; p++) {
        if (*p == ' ' || *p == '\t')
            continue;
        if (*p == '+' || *p == '-') {
            *maxflag = *p == '+';
            if (++signs > 1)
                return -1;
            continue;
        }
        if (*p != '%' && *p != '?')
            return -1;
        int c = tolower(static_cast<unsigned char>(p[1]));
        int kind = c == 'd' ? RL_QINT : c == 'f' ? RL_QDBL : c == 's' ? RL_QSTR : 0;
        if (!kind)
            return -1;
        rl_query_item it{kind, 0, 0.0, nullptr};
        if (*p == '?') {
            if (*asked >= 0)
                return -1;
            *asked = n;
            it.kind = kind + 3;
        } else {
            const ul_value *a = arg(img, next++);
            if (!a)
                return -1;
            if (kind == RL_QINT) {
                it.ival = a->i;
            } else if (kind == RL_QDBL) {
                it.dval = a->d;
            } else {
                if (!*uli_strget(a))
                    return -1;
                it.sval = const_cast<char *>(uli_strget(a));
            }
        }
        items[n++] = it;
        p++;
    }
    items[n] = rl_query_item{RL_QEND, 0, 0.0, nullptr};
    return 0;
}

int ul_cap_rulequery(ul_program_image *img, ul_value *res)
{
    int cls, id;
    const ul_value *subj = arg(img, 3), *pred = arg(img, 4), *fmt = arg(img, 5);
    ul_value *out = arg(img, 6);
    uli_setint(res, -1);
    if (!argint(img, 1, &cls) || !argint(img, 2, &id) || !subj || !pred || !fmt || !out) {
        rl_errstat = RL_ERRPAR;
        return 0;
    }
    const char *f = uli_strget(fmt);
    size_t cap = strlen(f) + 1;
    rl_query_item *items = static_cast<rl_query_item *>(m_malloc(cap * sizeof(rl_query_item)));
    if (!items)
        return memerr();
    int maxflag, asked;
    if (parsequery(img, f, items, &maxflag, &asked) < 0) {
        m_free(items);
        rl_errstat = RL_ERRPAR;
        return 0;
    }
    int r = 0;
    if (convruleobj(&cls, &id) < 0) {
        r = 0;
    } else if (unregistered(cls, id)) {
        uli_setint(res, 0);
    } else {
        int hits = 0;
        if (rl_queryobjpred(cls, id, uli_strget(subj), uli_strget(pred), items, maxflag,
                            &hits) < 0) {
            r = rulefail(res);
        } else {
            if (hits > 0 && asked >= 0) {
                const rl_query_item &q = items[asked];
                if (q.kind == RL_QASKINT)
                    uli_setint(out, q.ival);
                else if (q.kind == RL_QASKDBL)
                    uli_setdbl(out, q.dval);
                else if (uli_setstr(out, q.sval ? q.sval : "") < 0)
                    r = -1;
            }
            uli_setint(res, hits);
        }
    }
    if (asked >= 0 && items[asked].kind == RL_QASKSTR)
        m_free(items[asked].sval);
    m_free(items);
    return r;
}

int ul_cap_ruleerr(ul_program_image *img, ul_value *)
{
    c_chkruleerr();
    char text[RL_MAXNAME + 16] = "";
    if (rl_errstat == RL_ERRINT || rl_errstat == RL_ERRRULBFMT)
        snprintf(text, sizeof text, "%d", rl_interr);
    else if (rl_errstat == RL_ERRRULNFND || rl_errstat == RL_ERRINCVAR ||
             rl_errstat == RL_ERRRULDVER)
        snprintf(text, sizeof text, "%s", rl_errstring);
    if (ul_value *v = arg(img, 1))
        uli_setint(v, rl_errstat);
    rl_errstat = 0;
    if (ul_value *v = arg(img, 2))
        if (uli_setstr(v, text) < 0)
            return -1;
    return 0;
}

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

int cap_regfcts(void)
{
    scanpolyp = nullptr;
    scanpolypl = nullptr;
    cap_ulscanbusy = 0;
    m_free(macownl);
    macownl = nullptr;
    macownn = macownmax = 0;
    if (uli_addtermhook(macterm) < 0)
        return -1;
    return ul_regnamed(capfcts, static_cast<int>(sizeof capfcts / sizeof capfcts[0]));
}

} // namespace schematic
