// User Language layout functions lay_*: setup values, lookups, the scans
// with User Language callbacks, macro loading, vector text and the rules of
// the element and its figure elements.
#include "layout/ulfct/ulfctlay.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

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

lay_poly_rec *scanpolyp;
lay_poly_point *scanpolypl;
lay_path_rec *scanpathp;
lay_poly_point *scanpathpl;

// Scans whose callbacks may be running (nesting counts).
int lay_ulscanbusy;

namespace {

// Macro headers that lay_macload counted for a program run: one entry per
// count taken, with the image that took it.
struct macown {
    ul_program_image *img;
    int idx;
};
macown *macownl;
int macownn, macownmax;

// The image running the current vector text (its line callback has no
// context pointer).
ul_program_image *curpp;
int vectfct = -1;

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

// ---- Setup values ---------------------------------------------------------------------

int ulf_plantoplay(ul_program_image *, ul_value *res)
{
    uli_setint(res, cp.toplayer);
    return 0;
}

int ulf_setplanchkparam(ul_program_image *img, ul_value *res)
{
    double d[3];
    uli_setint(res, -1);
    for (int k = 0; k < 3; k++)
        if (!argdbl(img, k + 1, &d[k]) || !(d[k] > 0.0))
            return 0;
    chkttdist = d[0] * LAY_UL_M2DSU;
    chktcdist = d[1] * LAY_UL_M2DSU;
    chkccdist = d[2] * LAY_UL_M2DSU;
    if (planclass == 100 || planclass == 101)
        unsavedplan = 1;
    uli_setint(res, 0);
    return 0;
}

int ulf_getplanchkparam(ul_program_image *img, ul_value *)
{
    const double d[3] = {chkttdist, chktcdist, chkccdist};
    for (int k = 0; k < 3; k++)
        if (ul_value *v = arg(img, k + 1))
            uli_setdbl(v, d[k] * LAY_UL_DSU2M);
    return 0;
}

int ulf_deflibname(ul_program_image *, ul_value *res)
{
    return strres(res, deflibname);
}

int ulf_defelemname(ul_program_image *, ul_value *res)
{
    return strres(res, defelemname);
}

int ulf_toplayname(ul_program_image *, ul_value *res)
{
    return strres(res, toplayname);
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
    return strres(res, argint(img, 1, &n) && n >= 0 && n < LS_NDOCLAY ? doclayname[n] : "");
}

int ulf_doclayside(ul_program_image *img, ul_value *res)
{
    int n;
    uli_setint(res, argint(img, 1, &n) && n >= 0 && n < LS_NDOCLAY ? doclayside[n] : -2);
    return 0;
}

int ulf_doclaytext(ul_program_image *img, ul_value *res)
{
    int n;
    uli_setint(res, argint(img, 1, &n) && n >= 0 && n < LS_NDOCLAY ? doclaytext[n] : -1);
    return 0;
}

int ulf_menulaylinename(ul_program_image *img, ul_value *res)
{
    int n;
    return strres(res, argint(img, 1, &n) && n >= 0 && n < laymlcnt ? laymlname[n] : "");
}

int ulf_menulaylinelay(ul_program_image *img, ul_value *res)
{
    int n;
    uli_setint(res, argint(img, 1, &n) && n >= 0 && n < laymlcnt ? laymllnum[n] : -2);
    return 0;
}

// ---- Lookups ----------------------------------------------------------------------------

int ulf_gettreeidx(ul_program_image *img, ul_value *res)
{
    int tree;
    ul_value *ix = arg(img, 2);
    uli_setint(res, -1);
    if (!argint(img, 1, &tree) || !ix)
        return 0;
    int k = l_gettreeidx(tree);
    uli_setidx(ix, k);
    uli_setint(res, k >= 0 ? 0 : -1);
    return 0;
}

int findbyname(ul_program_image *img, ul_value *res, int (*find)(const char *))
{
    const ul_value *name = arg(img, 1);
    ul_value *ix = arg(img, 2);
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
    const ul_value *name = arg(img, 1);
    ul_value *ix = arg(img, 2);
    uli_setint(res, -1);
    if (!name || !ix || !*uli_strget(name))
        return 0;
    lay_figure_node *n = nullptr;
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
    ul_value *ix = arg(img, 1);
    uli_setint(res, -1);
    if (!ix)
        return 0;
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
    if (argint(img, 1, &l) && l >= 0 && l < levin && levil[l] >= 0)
        t = levil[l];
    uli_setint(res, t);
    return 0;
}

int ulf_getpowplanetree(ul_program_image *img, ul_value *res)
{
    double x, y;
    int code;
    uli_setint(res, -1);
    if (!argdbl(img, 1, &x) || !argdbl(img, 2, &y) || !argint(img, 3, &code))
        return 0;
    if (code < LAY_POWLAY0 || code >= LAY_POWLAY0 + LAY_NPOWLAY)
        return 0;
    int t = l_getpowspcon(x * LAY_UL_M2DSU, y * LAY_UL_M2DSU, code - LAY_POWLAY0, nullptr);
    if (t == -2) {
        uli_errstat = -1;
        return -1;
    }
    uli_setint(res, t);
    return 0;
}

int ulf_figboxtest(ul_program_image *img, ul_value *res)
{
    int idx;
    double b[4];
    uli_setint(res, -1);
    if (!argint(img, 1, &idx))
        return 0;
    for (int k = 0; k < 4; k++)
        if (!argdbl(img, k + 2, &b[k]))
            return 0;
    lay_figure_node *n = lay_pooltofig(idx);
    if (!n)
        return 0;
    short xl, xu, yl, yu;
    l_convmgrid(b[0] * LAY_UL_M2DSU, b[2] * LAY_UL_M2DSU, &xl, &xu);
    l_convmgrid(b[1] * LAY_UL_M2DSU, b[3] * LAY_UL_M2DSU, &yl, &yu);
    uli_setint(res, l_compmgrid(n->lx, n->ux, xl, xu) && l_compmgrid(n->ly, n->uy, yl, yu));
    return 0;
}

// ---- Scans ---------------------------------------------------------------------------------

// Callback rows of a scan, in argument order.
enum { SC_MAC, SC_POLY, SC_PATH, SC_TEXT, SC_DRILL, SC_LAYER, SC_LEVEL, SC_ROWS };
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
    int out = 0;
    int st = uli_callback(c->img, c->fct[r], n, args, &out);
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
    if (uli_setstr(&v, s) < 0)
        c->failed = 1;
    return v;
}

int slotlevel(const int *slot)
{
    return slot ? *slot : -1;
}

int cb_mac(void *ctx, lay_macro_header *mac, int idx, int flag, const char *refname, void *,
           int *slot)
{
    scanctx *c = static_cast<scanctx *>(ctx);
    if (!mac || idx < 0 || idx >= pooln)
        return 2;
    ul_value a[5] = {ival(idx), ival(idx), ival(flag), sval(refname ? refname : "", c),
                     ival(slotlevel(slot))};
    if (c->failed) {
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
    ul_value a[5] = {ival(l_getscpoolidx()), ival(layer), ival(flag), ival(net),
                     ival(slotlevel(slot))};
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
    ul_value a[4] = {ival(l_getscpoolidx()), ival(layer), ival(flag), ival(slotlevel(slot))};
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
    ul_value a[9] = {ival(l_getscpoolidx()),
                     dval(x * LAY_UL_DSU2M),
                     dval(y * LAY_UL_DSU2M),
                     dval(angle),
                     ival(mirror),
                     ival(layer),
                     dval(size * 96.0 * LAY_UL_DSU2M),
                     sval(text ? text : "", c),
                     ival(flag)};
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
    ul_value a[6] = {ival(l_getscpoolidx()), dval(x * LAY_UL_DSU2M), dval(y * LAY_UL_DSU2M),
                     ival(flag),             ival(net),              ival(slotlevel(slot))};
    return scall(c, SC_DRILL, a, 6);
}

int cb_layer(void *ctx, int layer)
{
    ul_value a[1] = {ival(layer)};
    return scall(static_cast<scanctx *>(ctx), SC_LAYER, a, 1);
}

int cb_level(void *ctx, int *slot)
{
    ul_value a[1] = {ival(slotlevel(slot))};
    return scall(static_cast<scanctx *>(ctx), SC_LEVEL, a, 1);
}

// Binds the seven callback rows from the arguments at first .. first + 6
// into the scan's callbacks: 0, or -1 with uli_errstat 13 or 14.
int getscfcttab(ul_program_image *img, int first, scanctx *c, lay_scancbs *cbs)
{
    *cbs = lay_scancbs{};
    cbs->ctx = c;
    c->img = img;
    c->failed = 0;
    for (int r = 0; r < SC_ROWS; r++) {
        c->fct[r] = -1;
        int f;
        if (!argint(img, first + r, &f))
            continue;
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
    if (!argdbl(img, first, &x) || !argdbl(img, first + 1, &y) ||
        !argdbl(img, first + 2, &a) || !argint(img, first + 3, &top) ||
        !argint(img, first + 4, &net))
        return 0;
    scanctx c;
    lay_scancbs cbs;
    uli_errstat = 0;
    if (getscfcttab(img, first + 5, &c, &cbs) < 0)
        return -1;
    double tx = -x * LAY_UL_M2DSU, ty = -y * LAY_UL_M2DSU;
    int r = -1;
    lay_ulscanbusy++;
    if (which == 0) {
        if (idx >= 0 && idx < pooln && pooll[idx]->data)
            r = li_scanpoolc(idx, tx, ty, a, top, net, &cbs);
    } else if (which == 1) {
        if (lay_figure_node *n = lay_pooltofig(idx))
            r = li_scanflistc(n, tx, ty, a, top, net, &cbs);
    } else {
        r = 0;
        for (lay_figure_node *n = figlist; n && r >= 0 && !c.failed;) {
            lay_figure_node *nx = n->next;
            r = li_scanflistc(n, tx, ty, a, top, net, &cbs);
            n = nx;
        }
    }
    lay_ulscanbusy--;
    if (c.failed || uli_errstat) {
        if (!uli_errstat)
            uli_errstat = -1;
        return -1;
    }
    uli_setint(res, r);
    return 0;
}

int ulf_scanpool(ul_program_image *img, ul_value *res)
{
    int idx;
    if (!argint(img, 1, &idx)) {
        uli_setint(res, -1);
        return 0;
    }
    return runscan(img, res, 2, 0, idx);
}

int ulf_scanfelem(ul_program_image *img, ul_value *res)
{
    int idx;
    if (!argint(img, 1, &idx)) {
        uli_setint(res, -1);
        return 0;
    }
    return runscan(img, res, 2, 1, idx);
}

int ulf_scanall(ul_program_image *img, ul_value *res)
{
    return runscan(img, res, 1, 2, -1);
}

int ulf_maccoords(ul_program_image *img, ul_value *)
{
    double x = 0, y = 0, a = 0;
    int m = 0, lo = 0;
    l_maccoords(&x, &y, &a, &m, &lo);
    if (ul_value *v = arg(img, 1))
        uli_setdbl(v, x * LAY_UL_DSU2M);
    if (ul_value *v = arg(img, 2))
        uli_setdbl(v, y * LAY_UL_DSU2M);
    if (ul_value *v = arg(img, 3))
        uli_setdbl(v, a);
    if (ul_value *v = arg(img, 4))
        uli_setint(v, m);
    if (ul_value *v = arg(img, 5))
        uli_setint(v, lo);
    return 0;
}

// ---- Macros ---------------------------------------------------------------------------------

int ulf_macload(ul_program_image *img, ul_value *res)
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
    // A load purges the pool: never under a running scan.
    if (lay_ulscanbusy)
        return 0;
    int r = l_loadmacro(uli_strget(file), cls, uli_strget(name), -1);
    if (r == LAY_MACMISSING) {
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
        return -1;
    }
    macownn = n;
    macownl[k] = macown{img, r};
    l_poolref(r);
    uli_setidx(mac, r);
    uli_setint(res, 0);
    return 0;
}

int ulf_macrelease(ul_program_image *img, ul_value *)
{
    int idx;
    if (!argint(img, 1, &idx) || lay_ulscanbusy)
        return 0;
    for (int k = 0; k < macownn; k++)
        if (macownl[k].img == img && macownl[k].idx == idx) {
            macownl[k] = macownl[--macownn];
            if (idx < pooln && pooll[idx]->data && pooll[idx]->type == LAY_PT_MACRO &&
                pooll[idx]->refs > 0) {
                l_poolrel(idx);
                l_purgepool();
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

int vectline(double x1, double y1, double x2, double y2)
{
    ul_value a[4] = {dval(x1 * LAY_UL_DSU2M), dval(y1 * LAY_UL_DSU2M), dval(x2 * LAY_UL_DSU2M),
                     dval(y2 * LAY_UL_DSU2M)};
    int out = 0;
    if (uli_callback(curpp, vectfct, 4, a, &out) < 0)
        return -1;
    return out;
}

int nolines(double, double, double, double)
{
    return 0;
}

int ulf_vecttext(ul_program_image *img, ul_value *res)
{
    double x, y, a, size;
    int mirror, truerend, flip, f;
    const ul_value *text = arg(img, 8);
    uli_setint(res, -1);
    if (!argdbl(img, 1, &x) || !argdbl(img, 2, &y) || !argdbl(img, 3, &a) ||
        !argint(img, 4, &mirror) || !argdbl(img, 5, &size) || !argint(img, 6, &truerend) ||
        !argint(img, 7, &flip) || !text || !argint(img, 9, &f))
        return 0;
    if (mirror < 0 || mirror > 1 || !(size >= 0.0) || truerend < 0 || truerend > 1 || flip < 0 ||
        flip > 2 || !*uli_strget(text))
        return 0;
    uli_errstat = 0;
    int ok = uli_checkcallback(img, f, 4);
    if (ok < 0)
        return -1;
    ul_program_image *opp = curpp;
    int ofct = vectfct;
    curpp = img;
    vectfct = f;
    int r = l_vecttext(x * LAY_UL_M2DSU, y * LAY_UL_M2DSU, a, mirror, size * 393.7007874015748,
                       truerend, flip, uli_strget(text), ok ? vectline : nolines);
    curpp = opp;
    vectfct = ofct;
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

// 0; -1 with rl_errstat 3 (bad name) or 1 (out of memory).
int getrulenames(const ul_value *v, rulenames *rn)
{
    if (!v) {
        rl_errstat = RL_ERRPAR;
        return -1;
    }
    bool ary = v->type == ULI_TARY;
    int cnt = ary ? uli_arycount(v) : 1;
    rn->buf = static_cast<char (*)[RL_MAXNAME + 1]>(
        m_malloc(static_cast<size_t>(cnt > 0 ? cnt : 1) * sizeof *rn->buf));
    rn->ptr = static_cast<const char **>(
        m_malloc(static_cast<size_t>(cnt > 0 ? cnt : 1) * sizeof(const char *)));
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

// Result of a rule change: rl_errstat 1 stops the program.
int rulefail(ul_value *res)
{
    uli_setint(res, -1);
    if (rl_errstat == RL_ERRMEM) {
        uli_errstat = -1;
        return -1;
    }
    return 0;
}

// Common refusal of the rule changes: no element, or a running scan.
bool rulechgok()
{
    if (planclass < 0) {
        rl_errstat = RL_ERROBJNFND;
        return false;
    }
    return lay_ulscanbusy == 0;
}

int ulf_ruleplanatt(ul_program_image *img, ul_value *res)
{
    uli_setint(res, -1);
    rulenames rn;
    if (getrulenames(arg(img, 1), &rn) < 0)
        return rulefail(res);
    if (!rulechgok())
        return 0;
    l_savestate();
    if (rl_unregobject(RL_OBJELEM, 0) < 0 && rl_errstat != RL_ERROBJNFND)
        return rulefail(res);
    rl_errstat = 0;
    if (rl_regobject(RL_OBJELEM, 0, rn.ptr, rn.n, nullptr, nullptr) < 0)
        return rulefail(res);
    if (l_fetchrules(0) < 0)
        return rulefail(res);
    l_updstate();
    uli_setint(res, 0);
    return 0;
}

int ulf_rulefigatt(ul_program_image *img, ul_value *res)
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
    lay_figure_node *n = lay_pooltofig(idx);
    if (!n) {
        rl_errstat = RL_ERRPAR;
        return 0;
    }
    l_savestate();
    if (n->ruleobj != -1) {
        if (rl_unregobject(-1, n->ruleobj) < 0)
            return rulefail(res);
        n->ruleobj = -1;
    }
    int objid = -1;
    if (rl_regobject(RL_OBJFIGURE, -1, rn.ptr, rn.n, l_ruleattrfunc, &objid) < 0)
        return rulefail(res);
    n->ruleobj = objid;
    if (l_fetchrules(0) < 0)
        return rulefail(res);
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
    if (rl_unregobject(RL_OBJELEM, 0) < 0)
        return rulefail(res);
    l_updstate();
    uli_setint(res, 0);
    return 0;
}

int ulf_rulefigdet(ul_program_image *img, ul_value *res)
{
    int idx;
    uli_setint(res, -1);
    if (!argint(img, 1, &idx)) {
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
    if (n->ruleobj != -1 && rl_unregobject(-1, n->ruleobj) < 0)
        return rulefail(res);
    n->ruleobj = -1;
    l_updstate();
    uli_setint(res, 0);
    return 0;
}

// Turns the object (class, id) of a program into the rule system's form:
// 0, or -1 with rl_errstat 136.
int convruleobj(int *cls, int *id)
{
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

bool unregistered(int cls, int id)
{
    return cls < 0 && id < 0;
}

int ulf_getrulecnt(ul_program_image *img, ul_value *res)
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

int ulf_getrulename(ul_program_image *img, ul_value *res)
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
        rl_errstat = RL_ERROBJNFND;
        return 0;
    }
    const char **names = nullptr;
    int n = 0;
    if (rl_getobjrules(cls, id, &names, &n) < 0)
        return rulefail(res);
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

int ulf_rulequery(ul_program_image *img, ul_value *res)
{
    int cls, id;
    const ul_value *subj = arg(img, 3), *pred = arg(img, 4), *fmt = arg(img, 5);
    ul_value *out = arg(img, 6);
    uli_setint(res, -1);
    if (!argint(img, 1, &cls) || !argint(img, 2, &id) || !subj || !pred || !fmt || !out) {
        rl_errstat = RL_ERRPAR;
        return 0;
    }
    // Items from the format: at most one per character.
    const char *f = uli_strget(fmt);
    int cap = static_cast<int>(strlen(f)) + 1;
    rl_query_item *items =
        static_cast<rl_query_item *>(m_malloc(static_cast<size_t>(cap) * sizeof(rl_query_item)));
    if (!items) {
        uli_errstat = -1;
        return -1;
    }
    int n = 0, maxflag = 1, signs = 0, asked = -1, next = 7;
    bool bad = false;
    for (const char *p = f; *p && !bad; p++) {
        if (*p == ' ' || *p == '\t')
            continue;
        if (*p == '+' || *p == '-') {
            maxflag = *p == '+';
            bad = ++signs > 1;
            continue;
        }
        if ((*p == '%' || *p == '?') && p[1]) {
            int c = tolower(static_cast<unsigned char>(p[1]));
            int kind = c == 'd' ? 1 : c == 'f' ? 2 : c == 's' ? 3 : 0;
            if (!kind) {
                bad = true;
                break;
            }
            rl_query_item it{0, 0, 0.0, nullptr};
            if (*p == '?') {
                if (asked >= 0) {
                    bad = true;
                    break;
                }
                asked = n;
                it.kind = kind + 3;
            } else {
                const ul_value *a = arg(img, next++);
                if (!a) {
                    bad = true;
                    break;
                }
                it.kind = kind;
                if (kind == 1)
                    it.ival = a->i;
                else if (kind == 2)
                    it.dval = a->d;
                else {
                    if (!*uli_strget(a)) {
                        bad = true;
                        break;
                    }
                    it.sval = const_cast<char *>(uli_strget(a));
                }
            }
            items[n++] = it;
            p++;
            continue;
        }
        bad = true;
    }
    items[n] = rl_query_item{RL_QEND, 0, 0.0, nullptr};
    if (bad) {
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
                const rl_query_item &a = items[asked];
                if (a.kind == RL_QASKINT)
                    uli_setint(out, a.ival);
                else if (a.kind == RL_QASKDBL)
                    uli_setdbl(out, a.dval);
                else if (uli_setstr(out, a.sval) < 0)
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

int ulf_ruleerr(ul_program_image *img, ul_value *)
{
    l_chkruleerr();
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

int lay_ulinit(void)
{
    scanpolyp = nullptr;
    scanpolypl = nullptr;
    scanpathp = nullptr;
    scanpathpl = nullptr;
    cache_felp = nullptr;
    lay_ulscanbusy = 0;
    curpp = nullptr;
    vectfct = -1;
    m_free(macownl);
    macownl = nullptr;
    macownn = macownmax = 0;
    if (uli_addtermhook(macterm) < 0)
        return -1;
    static const ul_idxfcts set = {lay_castoiv, lay_getidx, lay_getidxof, lay_loadiv, lay_loadoiv,
                                   nullptr};
    uli_setidxfcts(&set);
    return uli_regfcts(layfcts, static_cast<int>(sizeof layfcts / sizeof layfcts[0]));
}
