// Query evaluation: building, resolving and checking the condition and the
// field list of a statement, index access, selection over one or more tables
// and delivery (see filequery.h).
#include "base/filedamage.h"
#include "base/filequery.h"

#include <algorithm>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/fileqops.h"
#include "base/filesys_int.h"
#include "base/memalloc.h"

du_term **curterm;
int curtermn = -1, curtermcap;
du_expr **curexpr;
int curexprn = -1, curexprcap;
du_comp curcomp;
du_fieldref curfield;
du_fieldref *sell;
int selln, sellcap;

#define STACKSTEP 16

static int nomem()
{
    d_errstat = DDB_ENOMEM;
    return -1;
}

// A build call out of order: the parser never makes one.
static int badorder()
{
    d_errstat = DDB_EINVAL;
    return -1;
}

static int seterr(int status, const char *name)
{
    snprintf(du_errstring, sizeof du_errstring, "%s", name ? name : "");
    d_errstat = status;
    return -1;
}

// A damaged index met while reading: the name goes to du_errstring and the
// place to the damage report.
static int qdamaged(const char *name, const char *where)
{
    snprintf(du_errstring, sizeof du_errstring, "%s", name ? name : "");
    return d_damaged(where);
}

// Makes room for slot `index` of a pointer stack.
template <typename T>
static int stackroom(T ***arr, int *cap, int index)
{
    if (index < *cap)
        return 0;
    int ncap = *cap + STACKSTEP;
    void *p = m_realloc(*arr, sizeof(T *) * static_cast<size_t>(ncap));
    if (!p)
        return nomem();
    *arr = static_cast<T **>(p);
    *cap = ncap;
    return 0;
}

static const du_value emptyvalue = {DU_TEMPTY, 0, 0.0, nullptr, 0};

// ---- Terms and conditions ---------------------------------------------------

static du_term *newterm(int op)
{
    du_term *t = static_cast<du_term *>(m_malloc(sizeof(du_term)));
    if (!t) {
        nomem();
        return nullptr;
    }
    memset(t, 0, sizeof *t);
    t->op = op;
    t->val = emptyvalue;
    t->ref.tpos = t->ref.fpos = -1;
    t->kind = DU_TEMPTY;
    return t;
}

static void freeterm(du_term *t)
{
    if (!t)
        return;
    freeterm(t->left);
    freeterm(t->right);
    du_clearvalue(&t->val);
    m_free(t);
}

static du_expr *newexpr(int kind)
{
    du_expr *e = static_cast<du_expr *>(m_malloc(sizeof(du_expr)));
    if (!e) {
        nomem();
        return nullptr;
    }
    memset(e, 0, sizeof *e);
    e->kind = kind;
    e->listtab = -1;
    return e;
}

static void freeexpr(du_expr *e)
{
    if (!e)
        return;
    freeexpr(e->left);
    freeexpr(e->right);
    freeterm(e->comp.left);
    freeterm(e->comp.right);
    du_freeitemlist(&e->list);
    m_free(e);
}

static int pushterm(du_term *t)
{
    if (stackroom(&curterm, &curtermcap, curtermn + 1) != 0) {
        freeterm(t);
        return -1;
    }
    curterm[++curtermn] = t;
    return 0;
}

static int pushexpr(du_expr *e)
{
    if (stackroom(&curexpr, &curexprcap, curexprn + 1) != 0) {
        freeexpr(e);
        return -1;
    }
    curexpr[++curexprn] = e;
    return 0;
}

// ---- Building ---------------------------------------------------------------

int du_setfield(const char *table, const char *field)
{
    snprintf(curfield.table, sizeof curfield.table, "%s", table ? table : "");
    snprintf(curfield.field, sizeof curfield.field, "%s", field ? field : "");
    curfield.tpos = curfield.fpos = -1;
    return 0;
}

int du_addselfield()
{
    if (selln >= sellcap) {
        int ncap = sellcap + 2;
        void *p = m_realloc(sell, sizeof(du_fieldref) * static_cast<size_t>(ncap));
        if (!p)
            return nomem();
        sell = static_cast<du_fieldref *>(p);
        sellcap = ncap;
    }
    sell[selln++] = curfield;
    return 0;
}

int du_settermfield()
{
    du_clearvalue(&curval);
    curval.kind = DU_TFIELD;
    curval.present = 1;
    return 0;
}

int du_arend(int op)
{
    if (op == 0) {
        du_term *t = newterm(0);
        if (!t)
            return -1;
        if (curval.kind == DU_TFIELD) {
            t->isfield = 1;
            t->ref = curfield;
            du_clearvalue(&curval);
        } else {
            t->val = curval;            // the leaf takes over the pending value's text
            curval = emptyvalue;
        }
        return pushterm(t);
    }
    if (curtermn < 0)
        return badorder();
    if (op == DU_OPUPPER || op == DU_OPLOWER)
        return curterm[curtermn]->op == op ? 0 : badorder();
    if (curtermn < 1)
        return badorder();
    du_term *node = curterm[curtermn - 1];
    if (node->op != op || node->right)
        return badorder();
    node->right = curterm[curtermn--];
    return 0;
}

int du_arop(int op)
{
    if (curtermn < 0 || op < DU_OPADD || op > DU_OPLOWER)
        return badorder();
    du_term *node = newterm(op);
    if (!node)
        return -1;
    node->left = curterm[curtermn];
    curterm[curtermn] = node;
    return 0;
}

int du_cmpop(int op)
{
    if (curtermn != 0 || curcomp.left)
        return badorder();
    curcomp.op = op;
    curcomp.left = curterm[curtermn--];
    return 0;
}

int du_cmpend()
{
    if (curtermn != 0 || !curcomp.left || curcomp.right)
        return badorder();
    curcomp.right = curterm[curtermn--];
    if (curcomp.op == DU_CMPLT || curcomp.op == DU_CMPLE) {
        du_term *t = curcomp.left;
        curcomp.left = curcomp.right;
        curcomp.right = t;
        curcomp.op = curcomp.op == DU_CMPLT ? DU_CMPGT : DU_CMPGE;
    }
    return 0;
}

int du_exprend(int op)
{
    if (op == DU_XCOMP) {
        if (!curcomp.left || !curcomp.right)
            return badorder();
        du_expr *e = newexpr(DU_XCOMP);
        if (!e)
            return -1;
        e->comp = curcomp;
        curcomp = du_comp{0, nullptr, nullptr};
        return pushexpr(e);
    }
    if (curexprn < 1)
        return badorder();
    du_expr *node = curexpr[curexprn - 1];
    if (node->kind != op || node->right)
        return badorder();
    node->right = curexpr[curexprn--];
    return 0;
}

int du_exprop(int op)
{
    if (curexprn < 0 || (op != DU_XAND && op != DU_XOR && op != DU_XNOT))
        return badorder();
    du_expr *node = newexpr(op);
    if (!node)
        return -1;
    node->left = curexpr[curexprn];
    curexpr[curexprn] = node;
    return 0;
}

void du_freeexpression()
{
    for (int i = 0; i <= curtermn; i++)
        freeterm(curterm[i]);
    for (int i = 0; i <= curexprn; i++)
        freeexpr(curexpr[i]);
    m_free(curterm);
    m_free(curexpr);
    curterm = nullptr;
    curexpr = nullptr;
    curtermn = curexprn = -1;
    curtermcap = curexprcap = 0;
    freeterm(curcomp.left);
    freeterm(curcomp.right);
    curcomp = du_comp{0, nullptr, nullptr};
    memset(&curfield, 0, sizeof curfield);
}

void du_freeselection()
{
    m_free(sell);
    sell = nullptr;
    selln = sellcap = 0;
}

void du_queryreset()
{
    du_freeexpression();
    du_freeselection();
}

// ---- Values -----------------------------------------------------------------

static int isnum(int kind)
{
    return kind == DU_TINT || kind == DU_TFLOAT;
}

static double numof(const du_value *v)
{
    return v->kind == DU_TFLOAT ? v->dval : v->ival;
}

static const char *textof(const du_value *v)
{
    return v->str ? v->str : "";
}

// Room for n bytes of text in an operator's result.
static int textroom(du_term *t, size_t n)
{
    if (t->val.str && static_cast<size_t>(t->strcap) >= n)
        return 0;
    void *p = m_realloc(t->val.str, n);
    if (!p)
        return nomem();
    t->val.str = static_cast<char *>(p);
    t->strcap = static_cast<int>(n);
    return 0;
}

// t->val = l op r (r null for UPPER and LOWER). An absent operand gives an
// absent value, and so does a zero divisor, which also sets *zerodiv.
static int compute(du_term *t, const du_value *l, const du_value *r, int *zerodiv)
{
    du_value *v = &t->val;
    v->present = 0;
    if (!l->present || (r && !r->present))
        return 0;
    if (t->op == DU_OPUPPER || t->op == DU_OPLOWER || l->kind == DU_TSTRING) {
        const char *a = textof(l), *b = r ? textof(r) : "";
        size_t na = strlen(a), nb = strlen(b);
        if (textroom(t, na + nb + 1) != 0)
            return -1;
        memmove(v->str, a, na);
        memmove(v->str + na, b, nb + 1);
        for (size_t i = 0; t->op != DU_OPADD && i < na; i++) {
            unsigned char c = static_cast<unsigned char>(v->str[i]);
            if (t->op == DU_OPUPPER && c >= 'a' && c <= 'z')
                v->str[i] = static_cast<char>(c - 'a' + 'A');
            if (t->op == DU_OPLOWER && c >= 'A' && c <= 'Z')
                v->str[i] = static_cast<char>(c - 'A' + 'a');
        }
        v->kind = DU_TSTRING;
        v->present = 1;
        return 0;
    }
    if (l->kind != DU_TFLOAT && r->kind != DU_TFLOAT) {
        if (du_intop(t->op, l->ival, r->ival, &v->ival) != 0) {
            *zerodiv = 1;
            return 0;
        }
        v->kind = DU_TINT;
        v->dval = v->ival;
    } else {
        if (du_dblop(t->op, numof(l), numof(r), &v->dval) != 0) {
            *zerodiv = 1;
            return 0;
        }
        v->kind = DU_TFLOAT;
        v->ival = du_dbltoint(v->dval);
    }
    v->present = 1;
    return 0;
}

// ---- Resolution and type check ----------------------------------------------

// Finds a field among the statement's tables: with a qualifier only in that
// table (263 when the statement has none of that name); 261 when no table
// has the field, 262 when more than one has it.
static int findtabelem(du_fieldref *r)
{
    int tabfound = 0;
    r->tpos = r->fpos = -1;
    for (int t = 0; t <= tabuse; t++) {
        if (r->table[0] && strcmp(tabl[t]->name, r->table) != 0)
            continue;
        tabfound = 1;
        for (int f = 0; f < tabl[t]->fieldn; f++)
            if (strcmp(tabl[t]->fields[f].name, r->field) == 0) {
                if (r->tpos >= 0)
                    return seterr(DU_EAMBIG, r->field);
                r->tpos = t;
                r->fpos = f;
                break;
            }
    }
    if (r->table[0] && !tabfound)
        return seterr(DU_EQUALIF, r->table);
    if (r->tpos < 0)
        return seterr(DU_ENOFIELD, r->field);
    return 0;
}

static int resolveterm(du_term *t)
{
    if (!t)
        return 0;
    if (t->op == 0 && t->isfield) {
        if (findtabelem(&t->ref) != 0)
            return -1;
        t->kind = tabl[t->ref.tpos]->fields[t->ref.fpos].type;
        return 0;
    }
    if (resolveterm(t->left) != 0)
        return -1;
    return resolveterm(t->right);
}

static int resolveexpr(du_expr *e)
{
    if (!e)
        return 0;
    if (e->kind == DU_XCOMP)
        return resolveterm(e->comp.left) == 0 && resolveterm(e->comp.right) == 0 ? 0 : -1;
    if (resolveexpr(e->left) != 0)
        return -1;
    return resolveexpr(e->right);
}

static int isliteral(const du_term *t)
{
    return t->op == 0 && !t->isfield;
}

// Checks an operator's operand kinds (260) and computes it at once when its
// operands are literals (a zero divisor there is 260 as well).
static int checkterm(du_term *t)
{
    if (t->op == 0) {
        if (!t->isfield)
            t->kind = t->val.present ? t->val.kind : DU_TEMPTY;
        return 0;
    }
    if (checkterm(t->left) != 0 || (t->right && checkterm(t->right) != 0))
        return -1;
    int lk = t->left->kind;
    int ok = t->op <= DU_OPMOD ? isnum(lk) || (lk == DU_TSTRING && t->op == DU_OPADD) : lk == DU_TSTRING;
    if (ok && t->right) {
        int rk = t->right->kind;
        ok = (isnum(lk) && isnum(rk)) || lk == rk;
    }
    if (!ok)
        return seterr(DU_EOPTYPE, "");
    t->kind = lk;
    if (!isliteral(t->left) || (t->right && !isliteral(t->right)))
        return 0;
    int zerodiv = 0;
    if (compute(t, &t->left->val, t->right ? &t->right->val : nullptr, &zerodiv) != 0)
        return -1;
    if (zerodiv)
        return seterr(DU_EOPTYPE, "");
    freeterm(t->left);
    freeterm(t->right);
    t->left = t->right = nullptr;
    t->op = 0;
    t->kind = t->val.kind;
    return 0;
}

// Each side of a comparison an operator, a field or a present value; both
// of one kind or both numeric; LIKE on texts only.
static int checkcomp(const du_comp *c)
{
    const du_term *l = c->left, *r = c->right;
    if ((isliteral(l) && !l->val.present) || (isliteral(r) && !r->val.present))
        return seterr(DU_EOPTYPE, "");
    if (!(isnum(l->kind) && isnum(r->kind)) && l->kind != r->kind)
        return seterr(DU_EOPTYPE, "");
    if (c->op == DU_CMPLIKE && l->kind != DU_TSTRING && l->kind != DU_TDATE)
        return seterr(DU_EOPTYPE, "");
    return 0;
}

static int checkexpr(du_expr *e, int pass)
{
    if (!e)
        return 0;
    if (e->kind == DU_XCOMP) {
        if (pass == 0)
            return checkterm(e->comp.left) == 0 && checkterm(e->comp.right) == 0 ? 0 : -1;
        return checkcomp(&e->comp);
    }
    if (checkexpr(e->left, pass) != 0)
        return -1;
    return checkexpr(e->right, pass);
}

// The statement's condition: none, or the one node left on the stack.
static int condition(du_expr **cond)
{
    if (curtermn >= 0 || curcomp.left || curexprn > 0)
        return badorder();
    *cond = curexprn == 0 ? curexpr[0] : nullptr;
    return 0;
}

int du_resolve()
{
    du_expr *cond;
    if (condition(&cond) != 0)
        return -1;
    if (resolveexpr(cond) != 0 || checkexpr(cond, 0) != 0 || checkexpr(cond, 1) != 0)
        return -1;
    for (int i = 0; i < selln; i++)
        if (findtabelem(&sell[i]) != 0)
            return -1;
    return 0;
}

// ---- Evaluation for the current rows ----------------------------------------

// The value of a term; null on failure (memory).
static const du_value *evalterm(du_term *t)
{
    if (t->op == 0)
        return t->isfield ? &tabl[t->ref.tpos]->vals[t->ref.fpos] : &t->val;
    const du_value *l = evalterm(t->left);
    if (!l)
        return nullptr;
    const du_value *r = nullptr;
    if (t->right && !(r = evalterm(t->right)))
        return nullptr;
    if (r && l->kind == DU_TINT && r->kind == DU_TINT && l->present && r->present && t->op <= DU_OPMUL) {
        // Whole numbers added, subtracted or multiplied, as compute does it
        // (du_intop wraps around), without its other cases.
        uint32_t a = static_cast<uint32_t>(l->ival), b = static_cast<uint32_t>(r->ival);
        uint32_t x = t->op == DU_OPADD ? a + b : t->op == DU_OPSUB ? a - b : a * b;
        t->val.kind = DU_TINT;
        t->val.ival = static_cast<int32_t>(x);
        t->val.dval = t->val.ival;
        t->val.present = 1;
        return &t->val;
    }
    int zerodiv = 0;
    if (compute(t, l, r, &zerodiv) != 0)
        return nullptr;
    return &t->val;
}

static int cmpvalues(int op, const du_value *l, const du_value *r)
{
    if (!l->present || !r->present)
        return 0;
    if (op == DU_CMPLIKE)
        return du_like(textof(l), textof(r));
    if (isnum(l->kind) && isnum(r->kind)) {
        if (l->kind == DU_TFLOAT || r->kind == DU_TFLOAT)
            return du_cmpdbl(op, numof(l), numof(r));
        return du_cmpint(op, l->ival, r->ival);
    }
    if (l->kind == DU_TBOOL)
        return du_cmpint(op, l->ival, r->ival);
    return du_cmpstr(op, textof(l), textof(r));
}

static int inlist(const du_itemlist *l, int32_t addr)
{
    int lo = 0, hi = l->n;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (l->item[mid] < addr)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < l->n && l->item[lo] == addr;
}

// 1 true, 0 false, -1 failure. With `listmode` the current row of the
// stepped table is a candidate of an index answer: NEXTTO and PREVTO hold
// when their own answer lists it; otherwise they are false.
static int evalcomp(du_expr *e, int listmode)
{
    du_comp *c = &e->comp;
    if (c->op == DU_CMPNEXTTO || c->op == DU_CMPPREVTO)
        return listmode && e->listtab >= 0 && inlist(&e->list, tabl[e->listtab]->recaddr);
    const du_value *l = evalterm(c->left);
    if (!l)
        return -1;
    const du_value *r = evalterm(c->right);
    if (!r)
        return -1;
    if (l->kind == DU_TINT && r->kind == DU_TINT && l->present && r->present) {
        switch (c->op) {
        case DU_CMPEQ: return l->ival == r->ival;
        case DU_CMPNE: return l->ival != r->ival;
        case DU_CMPGT: return l->ival > r->ival;
        case DU_CMPGE: return l->ival >= r->ival;
        }
    }
    return cmpvalues(c->op, l, r);
}

static int evalexpr(du_expr *e, int listmode)
{
    int a;
    switch (e->kind) {
    case DU_XCOMP:
        return evalcomp(e, listmode);
    case DU_XAND:
        a = evalexpr(e->left, listmode);
        return a <= 0 ? a : evalexpr(e->right, listmode);
    case DU_XOR:
        a = evalexpr(e->left, listmode);
        return a != 0 ? a : evalexpr(e->right, listmode);
    default:
        a = evalexpr(e->left, listmode);
        return a < 0 ? a : !a;
    }
}

// ---- Index access -----------------------------------------------------------

#define IX_NONE 0       // evaluate row by row
#define IX_LIST 1       // the node's list holds every row that can satisfy it
#define IX_FALSE 2
#define IX_TRUE 3

#define KEYLEN (DDB_MAXNAME + 1)

static int refstable(const du_term *t, int tab)
{
    if (!t)
        return 0;
    if (t->op == 0)
        return t->isfield && t->ref.tpos == tab;
    return refstable(t->left, tab) || refstable(t->right, tab);
}

static int isfieldof(const du_term *t, int tab)
{
    return t->op == 0 && t->isfield && t->ref.tpos == tab;
}

// A leaf whose value is fixed while table tab is stepped: a literal, or a
// field of another table (whose current row stays).
static int isknown(const du_term *t, int tab)
{
    return t->op == 0 && (!t->isfield || t->ref.tpos != tab);
}

static void intkeyof(int type, int64_t x, char *key)
{
    du_value v = {type, static_cast<int32_t>(x), static_cast<double>(x), nullptr, 1};
    du_valuekey(type, &v, key);
}

static void dblkeyof(double x, char *key)
{
    du_value v = {DU_TFLOAT, 0, x, nullptr, 1};
    du_valuekey(DU_TFLOAT, &v, key);
}

// The walk of scankeys: the bounds and filters, and the row lists of the
// keys taken.
struct keyscan {
    const char *hi, *skip, *prefix, *pattern;
    size_t np;
    du_itemlist lists;
    int status;                     // 1 when a list could not be kept
};

static int scankey(void *ctx, const char *name, int32_t a)
{
    keyscan *k = static_cast<keyscan *>(ctx);
    if (a < 0) {
        k->status = DDB_EDAMAGED;   // a key whose value is no record address
        return 1;
    }
    if ((k->hi && strcmp(name, k->hi) > 0) || (k->prefix && strncmp(name, k->prefix, k->np) != 0))
        return 1;
    if (strcmp(name, "N") == 0 || (k->skip && strcmp(name, k->skip) == 0))
        return 0;
    if (k->pattern && strlen(name) < DDB_MAXNAME && !du_like(name + 1, k->pattern))
        return 0;
    if (du_additem(&k->lists, a) != 0) {
        k->status = DDB_ENOMEM;
        return 1;
    }
    return 0;
}

// Reads the row list of every key of the class from lo to hi (inclusive;
// null: open), or of the keys beginning with `prefix`, except "N" and
// `skip`. With `pattern`, a key that holds a whole string (shorter than the
// longest key) is taken only when the string matches the pattern. The keys
// come from one walk along the key tree; their lists are read afterwards in
// file order.
static int scankeys(ddb_handle h, int32_t iclass, const char *lo, const char *hi, const char *skip,
                    const char *prefix, const char *pattern, du_itemlist *l)
{
    if (d_setkeyclass(h, iclass) != 0)
        return -1;
    d_errstat = 0;
    if (lo && hi && strcmp(lo, hi) == 0) {
        int32_t a = d_findkey(h, lo);
        if (a == -1 && d_errstat == DDB_ENOTFOUND)
            return 0;
        if (a < 0)
            return d_errstat ? -1 : qdamaged(lo, D_WHERE);
        if (strcmp(lo, "N") == 0 || (skip && strcmp(lo, skip) == 0))
            return 0;
        int first = l->n;
        if (readadditemlist(h, a, l) != 0)
            return -1;
        du_memorows(h, l, first);
        return 0;
    }
    keyscan k = {hi, skip, prefix, pattern, prefix ? strlen(prefix) : 0, {nullptr, 0, 0}, 0};
    int w = dkeywalk(h, lo, 1, scankey, &k);
    int rc = 0;
    if (k.status == DDB_EDAMAGED)
        rc = qdamaged("", D_WHERE);
    else if (k.status != 0)
        rc = nomem();
    else if (w < 0)
        rc = d_errstat ? -1 : qdamaged("", D_WHERE);
    std::sort(k.lists.item, k.lists.item + k.lists.n);
    for (int i = 0; rc == 0 && i < k.lists.n; i++) {
        int first = l->n;
        if (readadditemlist(h, k.lists.item[i], l) != 0)
            rc = -1;
        else
            du_memorows(h, l, first);
    }
    du_freeitemlist(&k.lists);
    if (rc == 0)
        du_sortitemlist(l);
    return rc;
}

// Slack around a float bound, wide enough for the tolerance and the
// rounding of the comparison itself.
static double slack(double d)
{
    return 1.5 * DU_FLOATTOL + fabs(d) * 1e-15;
}

static int64_t clampint(double x)
{
    if (x < -2147483648.0)
        return INT32_MIN;
    if (x > 2147483647.0)
        return INT32_MAX;
    return static_cast<int64_t>(x);
}

// The keys that can hold rows of a comparison `field rel v`: from lo to hi
// (each may be open), without skip; or those beginning with a LIKE
// pattern's fixed start.
struct ixbounds {
    char lo[KEYLEN], hi[KEYLEN], skip[KEYLEN];
    int haslo, hashi, hasskip;
    const char *pattern;            // LIKE: lo is the prefix of the keys
};

// Bounds of `field rel v` for rel DU_CMPEQ, DU_CMPNE, DU_CMPGT, DU_CMPGE,
// DU_CMPLT, DU_CMPLE or DU_CMPLIKE, wide enough to hold every row that
// satisfies it. Returns 1 when no row can.
static int ixbounds_of(const du_field *fd, int rel, const du_value *v, ixbounds *b)
{
    b->haslo = b->hashi = 1;
    b->hasskip = 0;
    b->pattern = nullptr;
    if (fd->type == DU_TSTRING || fd->type == DU_TDATE) {
        if (rel == DU_CMPLIKE) {
            b->pattern = textof(v);
            int n = du_likeprefix(b->pattern);
            if (n > DU_STRKEYCHARS)
                n = DU_STRKEYCHARS;
            snprintf(b->lo, sizeof b->lo, "I%.*s", n, b->pattern);
            b->hashi = 0;
            return 0;
        }
        du_valuekey(fd->type, v, b->lo);
        memcpy(b->hi, b->lo, sizeof b->hi);
        b->haslo = rel == DU_CMPEQ || rel == DU_CMPGT || rel == DU_CMPGE;
        b->hashi = rel == DU_CMPEQ || rel == DU_CMPLT || rel == DU_CMPLE;
        return 0;
    }
    if (fd->type == DU_TFLOAT) {
        double d = numof(v), s = slack(d);
        if (d != d)
            return 1;
        double a = -INFINITY, c = INFINITY;
        switch (rel) {
        case DU_CMPEQ: a = d - s; c = d + s; break;
        case DU_CMPGT: a = d; break;
        case DU_CMPGE: a = d - s; break;
        case DU_CMPLT: c = d; break;
        case DU_CMPLE: c = d + s; break;
        }
        b->haslo = a != -INFINITY;
        b->hashi = c != INFINITY;
        dblkeyof(a, b->lo);
        dblkeyof(c, b->hi);
        return 0;
    }
    // Integers and booleans: bounds as whole numbers.
    int64_t a = INT32_MIN, c = INT32_MAX;
    if (v->kind != DU_TFLOAT) {
        int64_t x = v->ival;
        switch (rel) {
        case DU_CMPEQ: a = c = x; break;
        case DU_CMPGT: a = x + 1; break;
        case DU_CMPGE: a = x; break;
        case DU_CMPLT: c = x - 1; break;
        case DU_CMPLE: c = x; break;
        case DU_CMPNE:
            intkeyof(fd->type, x, b->skip);
            b->hasskip = 1;
            break;
        }
    } else {
        double d = v->dval, s = slack(d);
        if (d != d)
            return 1;
        switch (rel) {
        case DU_CMPEQ: a = clampint(ceil(d - s)); c = clampint(floor(d + s)); break;
        case DU_CMPGT: a = clampint(floor(d)); break;
        case DU_CMPGE: a = clampint(ceil(d - s)); break;
        case DU_CMPLT: c = clampint(ceil(d)); break;
        case DU_CMPLE: c = clampint(floor(d + s)); break;
        }
    }
    if (fd->type == DU_TBOOL) {
        a = a < 0 ? 0 : a;
        c = c > 1 ? 1 : c;
    }
    if (a > c)
        return 1;
    b->haslo = a > INT32_MIN;
    b->hashi = c < INT32_MAX;
    intkeyof(fd->type, a, b->lo);
    intkeyof(fd->type, c, b->hi);
    return 0;
}

// Both bounds at once (for `field rel v AND field rel w`): 0, 1 when no
// key is left, -1 when they do not combine (a LIKE, two skipped keys).
static int ixbounds_and(ixbounds *a, const ixbounds *b)
{
    if (a->pattern || b->pattern || (a->hasskip && b->hasskip))
        return -1;
    if (b->haslo && (!a->haslo || strcmp(b->lo, a->lo) > 0)) {
        memcpy(a->lo, b->lo, sizeof a->lo);
        a->haslo = 1;
    }
    if (b->hashi && (!a->hashi || strcmp(b->hi, a->hi) < 0)) {
        memcpy(a->hi, b->hi, sizeof a->hi);
        a->hashi = 1;
    }
    if (b->hasskip) {
        memcpy(a->skip, b->skip, sizeof a->skip);
        a->hasskip = 1;
    }
    return a->haslo && a->hashi && strcmp(a->lo, a->hi) > 0 ? 1 : 0;
}

static int ixscan(ddb_handle h, const du_field *fd, const ixbounds *b, du_itemlist *l)
{
    if (b->pattern)
        return scankeys(h, fd->iclass, b->lo, nullptr, nullptr, b->lo, b->pattern, l);
    return scankeys(h, fd->iclass, b->haslo ? b->lo : nullptr, b->hashi ? b->hi : nullptr,
                    b->hasskip ? b->skip : nullptr, nullptr, nullptr, l);
}

// Sign of f - v for NEXTTO and PREVTO: exact, numbers as numbers. NaN
// compares as equal to everything (it is never next to anything).
static int exactcmp(const du_value *f, const du_value *v)
{
    if (isnum(f->kind) && isnum(v->kind)) {
        if (f->kind == DU_TFLOAT || v->kind == DU_TFLOAT) {
            double a = numof(f), b = numof(v);
            return a < b ? -1 : a > b;
        }
        return f->ival < v->ival ? -1 : f->ival > v->ival;
    }
    if (f->kind == DU_TBOOL)
        return f->ival < v->ival ? -1 : f->ival > v->ival;
    int c = strcmp(textof(f), textof(v));
    return c < 0 ? -1 : c > 0;
}

static int copyvalue(du_value *dst, const du_value *src)
{
    du_clearvalue(dst);
    *dst = *src;
    dst->str = nullptr;
    if (src->str) {
        size_t n = strlen(src->str) + 1;
        dst->str = static_cast<char *>(m_malloc(n));
        if (!dst->str)
            return nomem();
        memcpy(dst->str, src->str, n);
    }
    return 0;
}

// NEXTTO (dir 1) and PREVTO (dir -1): the rows of table tab whose field
// holds the smallest value above v (the largest below). Keys are visited
// from v's own key on, and the rows' values decide, since a key holds only
// the start of a long string and a float's two zeros have two keys. The
// walk ends at the key "N" of empty values: what lies beyond it is not next
// to v (only booleans have keys on both sides of it: F < N < T).
static int ixnear(ddb_handle h, int tab, int fpos, int dir, const du_value *v, du_itemlist *out)
{
    const du_field *fd = &tabl[tab]->fields[fpos];
    const du_value *f = &tabl[tab]->vals[fpos];
    char key[KEYLEN];
    if (fd->type == DU_TFLOAT) {
        if (numof(v) != numof(v))
            return 0;
        dblkeyof(numof(v), key);
    } else if (fd->type == DU_TINT && v->kind == DU_TFLOAT) {
        if (v->dval != v->dval)
            return 0;
        intkeyof(DU_TINT, clampint(dir > 0 ? floor(v->dval) : ceil(v->dval)), key);
    } else {
        du_valuekey(fd->type, v, key);
    }
    du_value best = emptyvalue;
    du_itemlist rows = {nullptr, 0, 0};
    int rc = 0, have = 0;
    if (d_setkeyclass(h, fd->iclass) != 0)
        return -1;
    d_errstat = 0;
    int32_t a = dir > 0 ? d_gekey(h, key) : d_lekey(h, key);
    for (;;) {
        if (a < 0) {
            if (d_errstat != DDB_ENOTFOUND)
                rc = d_errstat ? -1 : qdamaged("", D_WHERE);
            break;
        }
        snprintf(key, sizeof key, "%s", d_lastkey);
        if (strcmp(key, "N") == 0)
            break;
        int here = 0;
        if (readitemlist(h, a, &rows) != 0) {
            rc = -1;
            break;
        }
        for (int i = 0; rc == 0 && i < rows.n; i++) {
            if (du_readrec(h, tab, rows.item[i]) != 0) {
                rc = -1;
                break;
            }
            if (!f->present || exactcmp(f, v) != dir)
                continue;
            int c = have ? exactcmp(f, &best) : -dir;
            if (c == -dir) {
                out->n = 0;
                rc = copyvalue(&best, f);
                have = 1;
            }
            if (rc == 0 && c != dir) {
                rc = du_additem(out, rows.item[i]);
                here = 1;
            }
        }
        if (rc != 0 || (have && !here))
            break;
        if (d_setkeyclass(h, fd->iclass) != 0) {
            rc = -1;
            break;
        }
        d_errstat = 0;
        a = dir > 0 ? d_gtkey(h, key) : d_ltkey(h, key);
    }
    du_freeitemlist(&rows);
    du_clearvalue(&best);
    du_sortitemlist(out);
    return rc;
}

// A comparison between a field of table tab (its position in *fpos) and a
// known value (in *v), as `field rel v`. 0 when the comparison is not of
// that form.
static int ixsimple(du_expr *e, int tab, int *fpos, int *rel, const du_value **v)
{
    const du_comp *c = &e->comp;
    const du_term *f, *k;
    *rel = c->op;
    if (e->kind != DU_XCOMP)
        return 0;
    if (isfieldof(c->left, tab) && isknown(c->right, tab)) {
        f = c->left;
        k = c->right;
    } else if (isfieldof(c->right, tab) && isknown(c->left, tab) &&
               (*rel == DU_CMPEQ || *rel == DU_CMPNE || *rel == DU_CMPGT || *rel == DU_CMPGE)) {
        f = c->right;
        k = c->left;
        *rel = *rel == DU_CMPGT ? DU_CMPLT : *rel == DU_CMPGE ? DU_CMPLE : *rel;
    } else {
        return 0;
    }
    *fpos = f->ref.fpos;
    *v = k->isfield ? &tabl[k->ref.tpos]->vals[k->ref.fpos] : &k->val;
    return 1;
}

static int ixcomp(ddb_handle h, du_expr *e, int tab)
{
    du_comp *c = &e->comp;
    if (!refstable(c->left, tab) && !refstable(c->right, tab)) {
        int r = evalcomp(e, 0);
        return r < 0 ? -1 : r ? IX_TRUE : IX_FALSE;
    }
    int fpos, rel;
    const du_value *v;
    if (!ixsimple(e, tab, &fpos, &rel, &v))
        return IX_NONE;
    if (!v->present)
        return IX_FALSE;
    int rc;
    if (rel == DU_CMPNEXTTO || rel == DU_CMPPREVTO) {
        rc = ixnear(h, tab, fpos, rel == DU_CMPNEXTTO ? 1 : -1, v, &e->list);
    } else {
        const du_field *fd = &tabl[tab]->fields[fpos];
        ixbounds b;
        int r = ixbounds_of(fd, rel, v, &b);
        rc = r == 1 ? 0 : ixscan(h, fd, &b, &e->list);
    }
    if (rc != 0)
        return -1;
    e->listtab = tab;
    return IX_LIST;
}

// `field rel v AND field rel w` on one field of table tab (a range, most
// often) as one scan of the keys between both bounds. -1 failure, IX_NONE
// when the node is not of that form.
static int ixrangeand(ddb_handle h, du_expr *e, int tab)
{
    int fa, fb, ra, rb;
    const du_value *va, *vb;
    if (!ixsimple(e->left, tab, &fa, &ra, &va) || !ixsimple(e->right, tab, &fb, &rb, &vb) || fa != fb ||
        ra == DU_CMPNEXTTO || ra == DU_CMPPREVTO || rb == DU_CMPNEXTTO || rb == DU_CMPPREVTO)
        return IX_NONE;
    if (!va->present || !vb->present)
        return IX_FALSE;
    const du_field *fd = &tabl[tab]->fields[fa];
    ixbounds a, b;
    if (ixbounds_of(fd, ra, va, &a) == 1 || ixbounds_of(fd, rb, vb, &b) == 1)
        return IX_FALSE;
    int r = ixbounds_and(&a, &b);
    if (r < 0)
        return IX_NONE;
    if (r == 1)
        return IX_FALSE;
    if (ixscan(h, fd, &a, &e->list) != 0)
        return -1;
    e->listtab = tab;
    return IX_LIST;
}

// The result of a child for its parent: its list copied (the child keeps
// its own, which NEXTTO and PREVTO read).
static int takelist(du_expr *e, const du_expr *child, int r, int tab)
{
    if (r == IX_LIST) {
        du_itemlist none = {nullptr, 0, 0};
        if (oritemlists(&child->list, &none, &e->list) != 0)
            return -1;
        e->listtab = tab;
    }
    return r;
}

// Index access for table tab (the only table, or the last of a join with
// the others at fixed rows) on a condition node.
static int ixnode(ddb_handle h, du_expr *e, int tab)
{
    du_freeitemlist(&e->list);
    e->listtab = -1;
    if (e->kind == DU_XCOMP)
        return ixcomp(h, e, tab);
    if (e->kind == DU_XAND) {
        int r = ixrangeand(h, e, tab);
        if (r != IX_NONE)
            return r;
    }
    int a = ixnode(h, e->left, tab);
    if (a < 0)
        return -1;
    if (e->kind == DU_XNOT)
        return a == IX_TRUE ? IX_FALSE : a == IX_FALSE ? IX_TRUE : IX_NONE;
    int b = ixnode(h, e->right, tab);
    if (b < 0)
        return -1;
    int lose = e->kind == DU_XAND ? IX_FALSE : IX_TRUE;     // decides alone
    int keep = e->kind == DU_XAND ? IX_TRUE : IX_FALSE;     // leaves the other side
    if (a == lose || b == lose)
        return lose;
    if (a == keep)
        return takelist(e, e->right, b, tab);
    if (b == keep)
        return takelist(e, e->left, a, tab);
    if (a != IX_LIST || b != IX_LIST)
        return IX_NONE;
    int rc = e->kind == DU_XAND ? anditemlists(&e->left->list, &e->right->list, &e->list)
                                : oritemlists(&e->left->list, &e->right->list, &e->list);
    if (rc != 0)
        return -1;
    e->listtab = tab;
    return IX_LIST;
}

// ---- Selection --------------------------------------------------------------

typedef int (*du_foundfunc)(ddb_handle h);

// The current row of table t holds the condition: hand the combination on.
static int tryrow(ddb_handle h, du_expr *cond, int listmode, du_foundfunc found)
{
    int r = cond ? evalexpr(cond, listmode) : 1;
    if (r <= 0)
        return r;
    return found(h);
}

static int endofrows()
{
    return d_errstat == DDB_ENOTFOUND ? 0 : -1;
}

// Steps table t through its rows (the tables before it at fixed rows) and
// the tables after it for each. The last table first asks its index.
static int steptables(ddb_handle h, int t, du_expr *cond, du_foundfunc found)
{
    if (t == tabuse && cond) {
        du_forgetrows();
        int r = ixnode(h, cond, t);
        if (r < 0 || r == IX_FALSE)
            return r < 0 ? -1 : 0;
        if (r == IX_LIST) {
            for (int i = 0; i < cond->list.n; i++)
                if (du_readrec(h, t, cond->list.item[i]) != 0 || tryrow(h, cond, 1, found) < 0)
                    return -1;
            return 0;
        }
        if (r == IX_TRUE)
            cond = nullptr;
    }
    int32_t a;
    for (a = du_firstrow(h, t); a >= 0; a = du_nextrow(h, t)) {
        int r = t < tabuse ? steptables(h, t + 1, cond, found) : tryrow(h, cond, 0, found);
        if (r < 0)
            return -1;
    }
    return endofrows();
}

// Marks the fields a term reads as needed while rows are stepped.
static void needterm(const du_term *t)
{
    if (!t)
        return;
    if (t->op == 0) {
        if (t->isfield)
            du_needfield(t->ref.tpos, t->ref.fpos);
        return;
    }
    needterm(t->left);
    needterm(t->right);
}

static void needexpr(const du_expr *e)
{
    if (!e)
        return;
    if (e->kind == DU_XCOMP) {
        needterm(e->comp.left);
        needterm(e->comp.right);
        return;
    }
    needexpr(e->left);
    needexpr(e->right);
}

static int selectrecords(ddb_handle h, du_foundfunc found)
{
    du_expr *cond;
    if (du_resolve() != 0 || condition(&cond) != 0)
        return -1;
    if (tabuse < 0)
        return badorder();
    // In a join, an empty table gives no result at all.
    for (int t = 1; t <= tabuse; t++)
        if (du_firstrow(h, t) < 0)
            return endofrows();
    // Rows decode what the condition reads; the rest waits until a row is
    // selected.
    for (int t = 0; t <= tabuse; t++)
        du_deferfields(t, 1);
    needexpr(cond);
    int rc = steptables(h, 0, cond, found);
    for (int t = 0; t <= tabuse; t++)
        du_deferfields(t, 0);
    du_forgetrows();
    return rc;
}

// Hands the selected fields of the current rows to the callback.
static int outrec(ddb_handle)
{
    if (!curdatafunc)
        return 0;
    for (int t = 0; t <= tabuse; t++)
        if (du_completerow(t) != 0)
            return -1;
    int n = selln;
    if (n == 0)
        for (int t = 0; t <= tabuse; t++)
            n += tabl[t]->fieldn;
    for (int i = 0, t = 0, f = 0; i < n; i++) {
        if (selln) {
            t = sell[i].tpos;
            f = sell[i].fpos;
        } else {
            while (f >= tabl[t]->fieldn) {
                t++;
                f = 0;
            }
        }
        const du_table *d = tabl[t];
        const du_value *v = &d->vals[f];
        int type = d->fields[f].type;
        const char *text = nullptr;
        int32_t ival = 0;
        double dval = 0.0;
        if (type == DU_TSTRING || type == DU_TDATE) {
            text = v->present ? textof(v) : "";
        } else if (v->present) {
            ival = type == DU_TFLOAT ? du_dbltoint(v->dval) : v->ival;
            dval = type == DU_TFLOAT ? v->dval : v->ival;
        }
        if (curdatafunc(text, ival, dval, v->present, type, d->name, d->fields[f].name, i + 1) != 0) {
            d_errstat = DU_ESTOPPED;
            return -1;
        }
        if (!selln)
            f++;
    }
    return 0;
}

int du_outtabs(ddb_handle h)
{
    return selectrecords(h, outrec);
}

static du_itemlist delrows;

static int collectrow(ddb_handle)
{
    return du_additem(&delrows, tabl[0]->recaddr);
}

int du_delwhere(ddb_handle h)
{
    if (tabuse != 0) {
        d_errstat = tabuse > 0 ? DU_EDELTABS : DDB_EINVAL;
        return -1;
    }
    du_freeitemlist(&delrows);
    int rc = selectrecords(h, collectrow);
    if (rc == 0)
        rc = du_delselected(h, &delrows);
    du_freeitemlist(&delrows);
    return rc;
}
