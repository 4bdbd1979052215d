// Rule evaluation and queries: evaluates expression trees, matches a query
// against the entries of a predicate group and searches through conditions
// with backtracking. See rulequery.h for the query items and rulecode_int.h
// for the node links.
//
// The search keeps one backtrack stack of entries:
//   kind 0  condition      node: condition node; cont: chain position after it
//   kind 1  operator       node: lor, land, lnot, lmin, lmax, lcut or lexpr
//   kind 2  search         node: query node; pred: predicate being scanned;
//                          cont: where the scan resumes; saved: a condition
//                          group where the scan must go on later
//   kind 3  match          node: matched entry head; cont: chain position
//                          after it; its bindings live as long as it does
// Every entry but the outermost search has a parent, the entry that waits
// for its success. The outermost search is entry 0; a match whose parent it
// is counts as a hit.
//
// Invariants:
//   1. Variables are bound only while the match entry that bound them is on
//      the stack; after a query every variable is unbound and the stack is
//      freed.
//   2. An operator node marked evaluated holds the value of its operands'
//      current values: binding or unbinding a variable clears the marks above
//      its references, and every query clears those above attribute nodes
//      (their values belong to the queried object).
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/memalloc.h"
#include "base/memlist.h"
#include "layout/rules/rulecode_int.h"
#include "layout/rules/rulequery.h"

#define RL_BTSTEP 50            // growth of the backtrack stack
// Bound of the backtrack stack. A rule that asks itself, directly or through
// others, would grow the stack until memory runs out; past this depth the
// query fails as it would when memory is exhausted, and releases everything
// it held. Real rule sets stay far below (each nested query takes a few
// entries).
#define RL_BTMAX 10000
#define RL_QVSTEP 10            // growth of the query variable list

enum { BT_COND = 0, BT_OPER = 1, BT_SEARCH = 2, BT_MATCH = 3 };
enum {
    ST_NEW = 0, ST_LEFT = 1, ST_DONE = 2, ST_SNEW = 3, ST_PLAIN = 4, ST_COND = 5,
    ST_MNEW = 6, ST_MREPORTED = 7
};

struct rl_btent {
    int kind;
    int node;
    int cont;
    int saved;
    int parent;
    int state;
    int pred;
};

// A value: type, int (with its double copy), double, string id.
struct rl_val {
    int vt;
    int ival;
    double dval;
    int sid;
};

// A query variable: the variable, the item position, the kept string.
struct rl_qvar {
    int var;
    int pos;
    int sid;
};

static rl_btent *btstk;
static int btn, btcap;

static rl_query_item *primqrylist;
static int primqrymax;
static int primqryhitcnt;
static rl_qvar *queryvl;
static int queryvln, queryvlcap;
static rl_attrfunc qryattrfunc;
static int qryattrextcl, qryattrextid;

static rl_node_des *nodeget(int id)
{
    return static_cast<rl_node_des *>(rl_tabget(&nodetab, id));
}

static rl_var_des *varget(int id)
{
    return static_cast<rl_var_des *>(rl_tabget(&vartab, id));
}

static rl_pred_des *predget(int id)
{
    return static_cast<rl_pred_des *>(rl_tabget(&predtab, id));
}

static const char *strtext(int sid)
{
    rl_str_des *s = static_cast<rl_str_des *>(rl_tabget(&strtab, sid));
    return s ? s->text : nullptr;
}

static int strhold(int sid)
{
    rl_str_des *s = static_cast<rl_str_des *>(rl_tabget(&strtab, sid));
    if (!s)
        return rl_interror(RL_IE_NODES);
    s->refs++;
    return 0;
}

// ---------------------------------------------------------------------------
// Cached values

// Clears the mark of node id and of every marked node above it, releasing
// the strings they held.
static void clrmarks(int id)
{
    while (id >= 0) {
        rl_node_des *d = nodeget(id);
        if (!d || !d->evaluated)
            return;
        d->evaluated = 0;
        if (d->type >= RL_OP_ASSIGN) {
            if (d->vtype == RL_VT_STR && d->index >= 0)
                rl_relstr(d->index);
            d->ival = 0;
            d->dval = 0.0;
            d->index = -1;
        }
        id = d->parent;
    }
}

// First position in the node table of the nodes of this type and key.
static int firstnodepos(int type, int index)
{
    int pos = findnode(type, 0, 0.0, index);
    if (pos < 0)
        return -1;
    while (pos > 0) {
        rl_node_des *d = static_cast<rl_node_des *>(nodetab.ptrl[pos - 1]);
        if (d->type != type || (type == RL_NT_VARREF && d->index != index))
            break;
        pos--;
    }
    return pos;
}

// Clears the cached values that depend on variable var.
static void clrvarevalflags(int var)
{
    int pos = firstnodepos(RL_NT_VARREF, var);
    if (pos < 0)
        return;
    for (; pos < nodetab.ptrn; pos++) {
        rl_node_des *d = static_cast<rl_node_des *>(nodetab.ptrl[pos]);
        if (d->type != RL_NT_VARREF || d->index != var)
            break;
        if (d->evaluated) {
            d->evaluated = 0;
            clrmarks(d->parent);
        }
    }
}

// Clears the values of every attribute node and what was computed from
// them: attributes belong to the object queried.
static void clrattrflags(void)
{
    int pos = firstnodepos(RL_OP_ATTR, 0);
    if (pos < 0)
        return;
    for (; pos < nodetab.ptrn; pos++) {
        rl_node_des *d = static_cast<rl_node_des *>(nodetab.ptrl[pos]);
        if (d->type != RL_OP_ATTR)
            break;
        clrmarks(d->id);
    }
}

// ---------------------------------------------------------------------------
// Evaluation

static void setint(rl_val *v, int x)
{
    v->vt = RL_VT_INT;
    v->ival = x;
    v->dval = x;
    v->sid = -1;
}

static void setdbl(rl_val *v, double x)
{
    v->vt = RL_VT_DBL;
    v->ival = 0;
    v->dval = x;
    v->sid = -1;
}

// Interns text as the string value v (no reference taken).
static int setstr(rl_val *v, const char *text)
{
    rl_str_des *s = gcstrdes(text);
    if (!s)
        return -1;
    v->vt = RL_VT_STR;
    v->ival = 0;
    v->dval = 0.0;
    v->sid = s->id;
    return 0;
}

// The value that node d holds by its value type: a value node's own, an
// operator's cached one.
static int valnodeval(const rl_node_des *d, rl_val *v)
{
    switch (d->vtype) {
    case RL_VT_INT:
        setint(v, d->ival);
        return 0;
    case RL_VT_DBL:
        setdbl(v, d->dval);
        return 0;
    case RL_VT_STR:
        v->vt = RL_VT_STR;
        v->ival = 0;
        v->dval = 0.0;
        v->sid = d->index;
        return 0;
    default:
        return rl_interror(RL_IE_NOTEVAL);
    }
}

static int getnodeval(int id, rl_val *v)
{
    rl_node_des *d = nodeget(id);
    if (!d)
        return rl_interror(RL_IE_NODES);
    if (d->type >= RL_NT_INT && d->type <= RL_NT_STR) {
        d->evaluated = 1;
        return valnodeval(d, v);
    }
    if (d->type == RL_NT_VARREF) {
        rl_var_des *var = varget(d->index);
        if (!var)
            return rl_interror(RL_IE_NODES);
        if (var->value < 0)
            return rl_interror(RL_IE_UNBOUND);
        rl_node_des *f = nodeget(var->value);
        if (!f)
            return rl_interror(RL_IE_NODES);
        d->evaluated = 1;
        return valnodeval(f, v);
    }
    if (d->type < RL_OP_ASSIGN || !d->evaluated)
        return rl_interror(RL_IE_NOTEVAL);
    return valnodeval(d, v);
}

// Equality of matching: same type; doubles within 0.01.
static int valeq(const rl_val *a, const rl_val *b)
{
    if (a->vt != b->vt)
        return 0;
    switch (a->vt) {
    case RL_VT_INT:
        return a->ival == b->ival;
    case RL_VT_DBL:
        return fabs(a->dval - b->dval) <= 0.01;
    case RL_VT_STR:
        return a->sid == b->sid;
    default:
        return 0;
    }
}

// -1, 0, 1 as a is below, equal to or above b (strings in byte order).
static int valcmp(const rl_val *a, const rl_val *b)
{
    switch (a->vt) {
    case RL_VT_INT:
        return a->ival < b->ival ? -1 : a->ival > b->ival;
    case RL_VT_DBL:
        return a->dval < b->dval ? -1 : a->dval > b->dval;
    default: {
        const char *x = strtext(a->sid), *y = strtext(b->sid);
        int c = strcmp(x ? x : "", y ? y : "");
        return c < 0 ? -1 : c > 0;
    }
    }
}

// Int arithmetic wraps around instead of overflowing.
static int wrap(long long x)
{
    return static_cast<int>(static_cast<unsigned int>(static_cast<unsigned long long>(x)));
}

static int clampint(double x)
{
    if (x != x)
        return 0;
    if (x >= 2147483647.0)
        return INT_MAX;
    if (x <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(x);
}

static int binint(int op, const rl_val *a, const rl_val *b, rl_val *r)
{
    long long x = a->ival, y = b->ival;
    switch (op) {
    case RL_OP_CMPEQ:
        setint(r, valeq(a, b));
        return 0;
    case RL_OP_CMPNE:
        setint(r, !valeq(a, b));
        return 0;
    case RL_OP_CMPGT:
        setint(r, a->vt == b->vt && valcmp(a, b) > 0);
        return 0;
    case RL_OP_CMPGE:
        setint(r, a->vt == b->vt && valcmp(a, b) >= 0);
        return 0;
    }
    if (a->vt != RL_VT_INT || b->vt != RL_VT_INT)
        return rl_interror(RL_IE_INTOP);
    switch (op) {
    case RL_OP_BOR:
        setint(r, a->ival | b->ival);
        return 0;
    case RL_OP_BAND:
        setint(r, a->ival & b->ival);
        return 0;
    case RL_OP_ADD:
        setint(r, wrap(x + y));
        return 0;
    case RL_OP_SUB:
        setint(r, wrap(x - y));
        return 0;
    case RL_OP_MUL:
        setint(r, wrap(x * y));
        return 0;
    case RL_OP_DIV:
        setint(r, y == 0 ? 0 : wrap(x / y));
        return 0;
    case RL_OP_MOD:
        setint(r, y == 0 ? 0 : wrap(x % y));
        return 0;
    case RL_OP_AMIN:
        setint(r, x < y ? a->ival : b->ival);
        return 0;
    case RL_OP_AMAX:
        setint(r, x > y ? a->ival : b->ival);
        return 0;
    default:
        return rl_interror(RL_IE_INTOP);
    }
}

static int bindbl(int op, const rl_val *a, const rl_val *b, rl_val *r)
{
    if (a->vt != RL_VT_DBL || b->vt != RL_VT_DBL)
        return rl_interror(RL_IE_DBLOP);
    double x = a->dval, y = b->dval;
    switch (op) {
    case RL_OP_BOR:
        setdbl(r, x + y - x * y);
        return 0;
    case RL_OP_BAND:
        setdbl(r, x * y);
        return 0;
    case RL_OP_ADD:
        setdbl(r, x + y);
        return 0;
    case RL_OP_SUB:
        setdbl(r, x - y);
        return 0;
    case RL_OP_MUL:
        setdbl(r, x * y);
        return 0;
    case RL_OP_DIV:
        setdbl(r, y == 0.0 ? 0.0 : x / y);
        return 0;
    case RL_OP_MOD:
        setdbl(r, y == 0.0 ? 0.0 : fmod(x, y));
        return 0;
    case RL_OP_AMIN:
        setdbl(r, x < y ? x : y);
        return 0;
    case RL_OP_AMAX:
        setdbl(r, x > y ? x : y);
        return 0;
    default:
        return rl_interror(RL_IE_DBLOP);
    }
}

static int binstr(int op, const rl_val *a, const rl_val *b, rl_val *r)
{
    if (a->vt != RL_VT_STR || b->vt != RL_VT_STR)
        return rl_interror(RL_IE_STROP);
    switch (op) {
    case RL_OP_ADD: {
        const char *x = strtext(a->sid), *y = strtext(b->sid);
        if (!x || !y)
            return rl_interror(RL_IE_NODES);
        size_t lx = strlen(x), ly = strlen(y);
        char *t = static_cast<char *>(m_malloc(lx + ly + 1));
        if (!t)
            return rl_memerr();
        memcpy(t, x, lx);
        memcpy(t + lx, y, ly + 1);
        int res = setstr(r, t);
        m_free(t);
        return res;
    }
    case RL_OP_AMIN:
        *r = valcmp(a, b) <= 0 ? *a : *b;
        return 0;
    case RL_OP_AMAX:
        *r = valcmp(a, b) >= 0 ? *a : *b;
        return 0;
    default:
        return rl_interror(RL_IE_STROP);
    }
}

static int castval(int to, const rl_val *a, rl_val *r)
{
    char buf[512];
    switch (to) {
    case RL_VT_INT:
        if (a->vt == RL_VT_INT)
            setint(r, a->ival);
        else if (a->vt == RL_VT_DBL)
            setint(r, clampint(floor(a->dval + 0.5)));
        else {
            const char *t = strtext(a->sid);
            long v = t ? strtol(t, nullptr, 10) : 0;
            setint(r, v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v));
        }
        return 0;
    case RL_VT_DBL:
        if (a->vt == RL_VT_INT)
            setdbl(r, a->ival);
        else if (a->vt == RL_VT_DBL)
            setdbl(r, a->dval);
        else {
            const char *t = strtext(a->sid);
            setdbl(r, t ? strtod(t, nullptr) : 0.0);
        }
        return 0;
    case RL_VT_STR:
        if (a->vt == RL_VT_STR) {
            *r = *a;
            return 0;
        }
        if (a->vt == RL_VT_INT)
            snprintf(buf, sizeof buf, "%d", a->ival);
        else
            snprintf(buf, sizeof buf, "%f", a->dval);
        return setstr(r, buf);
    default:
        return rl_interror(RL_IE_EVALNODE);
    }
}

// The value of attribute node d (operand value a, the name) for the queried
// object.
static int objattracc(const rl_node_des *d, const rl_val *a, rl_val *r)
{
    int iv = 0;
    double dv = 0.0;
    const char *sv = nullptr;
    if (qryattrfunc) {
        const char *name = a->vt == RL_VT_STR ? strtext(a->sid) : nullptr;
        if (!name)
            return rl_interror(RL_IE_ATTRNAME);
        if (qryattrfunc(qryattrextcl, qryattrextid, name, d->vtype, &iv, &dv, &sv) != 0) {
            rl_errstat = RL_ERRATTR;
            return -1;
        }
    }
    switch (d->vtype) {
    case RL_VT_INT:
        setint(r, iv);
        return 0;
    case RL_VT_DBL:
        setdbl(r, dv);
        return 0;
    case RL_VT_STR:
        return setstr(r, sv ? sv : "");
    default:
        return rl_interror(RL_IE_EVALNODE);
    }
}

static int unop(const rl_node_des *d, const rl_val *a, rl_val *r)
{
    switch (d->type) {
    case RL_OP_CAST:
        return castval(d->vtype, a, r);
    case RL_OP_ATTR:
        return objattracc(d, a, r);
    }
    if (a->vt == RL_VT_INT) {
        if (d->type == RL_OP_BNOT)
            setint(r, ~a->ival);
        else if (d->type == RL_OP_CHGSGN)
            setint(r, wrap(-static_cast<long long>(a->ival)));
        else
            setint(r, a->ival == 0);
        return 0;
    }
    if (a->vt == RL_VT_DBL) {
        setdbl(r, d->type == RL_OP_CHGSGN ? -a->dval : 1.0 - a->dval);
        return 0;
    }
    return rl_interror(a->vt == RL_VT_STR ? RL_IE_STROP : RL_IE_EVALNODE);
}

static int isbinop(int t)
{
    return (t >= RL_OP_CMPEQ && t <= RL_OP_BAND) || (t >= RL_OP_ADD && t <= RL_OP_DIV)
           || (t >= RL_OP_MOD && t <= RL_OP_AMAX);
}

static int isunop(int t)
{
    return t == RL_OP_BNOT || t == RL_OP_CHGSGN || t == RL_OP_CAST || t == RL_OP_ONOT
           || t == RL_OP_ATTR;
}

static int expush(int node, int state)
{
    if (exstkn >= RL_EXSTKMAX)
        return rl_memerr();
    exstk[exstkn].node = node;
    exstk[exstkn].state = state;
    exstkn++;
    return 0;
}

// Computes operator d from its operands' values and caches the result.
static int computenode(rl_node_des *d)
{
    rl_val a{}, b{}, r{};
    if (getnodeval(d->first, &a) < 0)
        return -1;
    int res;
    if (isunop(d->type)) {
        res = unop(d, &a, &r);
    } else {
        if (getnodeval(d->next, &b) < 0)
            return -1;
        switch (d->vtype) {
        case RL_VT_INT:
            res = binint(d->type, &a, &b, &r);
            break;
        case RL_VT_DBL:
            res = bindbl(d->type, &a, &b, &r);
            break;
        case RL_VT_STR:
            res = binstr(d->type, &a, &b, &r);
            break;
        default:
            res = rl_interror(RL_IE_EVALNODE);
        }
    }
    if (res < 0)
        return -1;
    if (r.vt != d->vtype)
        return rl_interror(RL_IE_EVALNODE);
    if (r.vt == RL_VT_STR && strhold(r.sid) < 0)
        return -1;
    d->ival = r.ival;
    d->dval = r.dval;
    d->index = r.vt == RL_VT_STR ? r.sid : -1;
    d->evaluated = 1;
    return 0;
}

static int evalnodeval(int root, rl_val *v)
{
    int base = exstkn;
    if (expush(root, 0) < 0)
        return -1;
    while (exstkn > base) {
        rl_exent e = exstk[--exstkn];
        rl_node_des *d = nodeget(e.node);
        if (!d)
            return rl_interror(RL_IE_NODES);
        if (d->evaluated || (d->type >= RL_NT_INT && d->type <= RL_NT_VARREF))
            continue;
        if (isbinop(d->type)) {
            if (e.state == 0) {
                if (expush(e.node, 1) < 0 || expush(d->first, 0) < 0)
                    return -1;
            } else if (e.state == 1) {
                if (expush(e.node, 2) < 0 || expush(d->next, 0) < 0)
                    return -1;
            } else if (computenode(d) < 0) {
                return -1;
            }
        } else if (isunop(d->type)) {
            if (e.state == 0) {
                if (expush(e.node, 2) < 0 || expush(d->first, 0) < 0)
                    return -1;
            } else if (computenode(d) < 0) {
                return -1;
            }
        } else {
            return rl_interror(RL_IE_EVALNODE);
        }
    }
    return getnodeval(root, v);
}

// ---------------------------------------------------------------------------
// Bindings

static int instvar(int varid, const rl_val *v)
{
    rl_var_des *var = varget(varid);
    if (!var)
        return rl_interror(RL_IE_NODES);
    rl_node_des *n;
    switch (v->vt) {
    case RL_VT_INT:
        n = rl_newnode(RL_NT_INT, RL_VT_INT, -1, v->ival, v->dval, -1);
        break;
    case RL_VT_DBL:
        n = rl_newnode(RL_NT_DBL, RL_VT_DBL, -1, 0, v->dval, -1);
        break;
    case RL_VT_STR:
        n = rl_newnode(RL_NT_STR, RL_VT_STR, -1, 0, 0.0, v->sid);
        break;
    default:
        return rl_interror(RL_IE_BINDTYPE);
    }
    if (!n)
        return -1;
    n->next = var->value;
    var->value = n->id;
    var->depth++;
    clrvarevalflags(varid);
    return 0;
}

static int deinstvar(int varid)
{
    rl_var_des *var = varget(varid);
    if (!var)
        return rl_interror(RL_IE_NODES);
    if (var->depth <= 0 || var->value < 0)
        return rl_interror(RL_IE_UNBIND);
    rl_node_des *n = nodeget(var->value);
    if (!n)
        return rl_interror(RL_IE_NODES);
    var->value = n->next;
    var->depth--;
    if (rl_delnode(n->id) < 0)
        return -1;
    clrvarevalflags(varid);
    return 0;
}

// Unbinds the variables of every query variable field of query node q.
static int undoqrybind(int q)
{
    rl_node_des *d = nodeget(q);
    if (!d)
        return rl_interror(RL_IE_NODES);
    for (int f = d->first; f >= 0;) {
        rl_node_des *fd = nodeget(f);
        if (!fd)
            return rl_interror(RL_IE_NODES);
        if (fd->type == RL_NT_QSET && deinstvar(fd->index) < 0)
            return -1;
        f = fd->next;
    }
    return 0;
}

// Matches query node q against entry head h; *match 1 when it matches,
// with the query's variables then bound to the entry's values.
static int compqrydata(int q, int h, int *match)
{
    *match = 0;
    rl_node_des *qd = nodeget(q), *hd = nodeget(h);
    if (!qd || !hd || qd->type != RL_NT_QUERY || hd->type != RL_NT_HEAD)
        return rl_interror(RL_IE_CMPNODE);
    if (qd->ival != hd->ival)
        return 0;
    int qf = qd->first, hf = hd->first;
    while (qf >= 0 && hf >= 0) {
        rl_node_des *a = nodeget(qf), *b = nodeget(hf);
        if (!a || !b)
            return rl_interror(RL_IE_NODES);
        if (a->vtype != b->vtype)
            return 0;
        qf = a->next;
        hf = b->next;
    }
    if (qf >= 0 || hf >= 0)
        return rl_interror(RL_IE_CMPLEN);
    exstkn = 0;
    for (qf = qd->first, hf = hd->first; qf >= 0;) {
        rl_node_des *a = nodeget(qf), *b = nodeget(hf);
        if (a->type == RL_NT_QEXPR) {
            rl_val x, y;
            if (evalnodeval(a->first, &x) < 0 || evalnodeval(b->first, &y) < 0)
                return -1;
            if (!valeq(&x, &y))
                return 0;
        }
        qf = a->next;
        hf = b->next;
    }
    for (qf = qd->first, hf = hd->first; qf >= 0;) {
        rl_node_des *a = nodeget(qf), *b = nodeget(hf);
        if (a->type == RL_NT_QSET) {
            rl_val y;
            if (evalnodeval(b->first, &y) < 0 || instvar(a->index, &y) < 0)
                return -1;
        }
        qf = a->next;
        hf = b->next;
    }
    *match = 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Query results

static int transfqryresult(void)
{
    for (int i = 0; i < queryvln; i++) {
        rl_qvar *qv = &queryvl[i];
        rl_var_des *var = varget(qv->var);
        rl_node_des *n = var && var->value >= 0 ? nodeget(var->value) : nullptr;
        rl_query_item *it = &primqrylist[qv->pos];
        int want = it->kind == RL_QASKINT   ? RL_NT_INT
                   : it->kind == RL_QASKDBL ? RL_NT_DBL
                                            : RL_NT_STR;
        if (!n || n->type != want)
            return rl_interror(RL_IE_QRESULT);
        int first = primqryhitcnt == 0;
        if (want == RL_NT_INT) {
            if (first || (primqrymax ? n->ival > it->ival : n->ival < it->ival))
                it->ival = n->ival;
        } else if (want == RL_NT_DBL) {
            if (first || (primqrymax ? n->dval > it->dval : n->dval < it->dval))
                it->dval = n->dval;
        } else {
            int c = 0;
            if (!first) {
                const char *x = strtext(n->index);
                c = strcmp(x ? x : "", it->sval ? it->sval : "");
            }
            if (first || (primqrymax ? c > 0 : c < 0)) {
                if (strhold(n->index) < 0)
                    return -1;
                if (qv->sid >= 0)
                    rl_relstr(qv->sid);
                qv->sid = n->index;
                it->sval = const_cast<char *>(strtext(n->index));
            }
        }
    }
    primqryhitcnt++;
    return 0;
}

static int permqryresult(void)
{
    // Copies first, so that a failure leaves the caller no block to free.
    for (int i = 0; i < queryvln; i++) {
        rl_query_item *it = &primqrylist[queryvl[i].pos];
        if (it->kind < RL_QASKINT || it->kind > RL_QASKSTR)
            return rl_interror(RL_IE_QITEM);
    }
    for (int i = 0; i < queryvln; i++) {
        rl_qvar *qv = &queryvl[i];
        rl_query_item *it = &primqrylist[qv->pos];
        if (it->kind != RL_QASKSTR || qv->sid < 0)
            continue;
        const char *t = strtext(qv->sid);
        size_t len = t ? strlen(t) : 0;
        char *c = static_cast<char *>(m_malloc(len + 1));
        if (!c) {
            for (int j = 0; j < i; j++)
                if (primqrylist[queryvl[j].pos].kind == RL_QASKSTR && queryvl[j].sid < 0) {
                    m_free(primqrylist[queryvl[j].pos].sval);
                    primqrylist[queryvl[j].pos].sval = nullptr;
                }
            return rl_memerr();
        }
        memcpy(c, t ? t : "", len + 1);
        rl_relstr(qv->sid);
        qv->sid = -1;
        it->sval = c;
    }
    for (int i = 0; i < queryvln; i++) {
        rl_query_item *it = &primqrylist[queryvl[i].pos];
        if (it->kind == RL_QASKINT) {
            if (primqryhitcnt == 0)
                it->ival = 0;
            it->dval = it->ival;
            it->sval = nullptr;
        } else if (it->kind == RL_QASKDBL) {
            if (primqryhitcnt == 0)
                it->dval = 0.0;
            it->ival = 0;
            it->sval = nullptr;
        } else {
            if (primqryhitcnt == 0)
                it->sval = nullptr;
            it->ival = 0;
            it->dval = 0.0;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Backtrack stack

static int btpush(int kind, int node, int cont, int parent, int state, int pred)
{
    if (btn >= RL_BTMAX)
        return rl_memerr();
    // Doubling growth: a deep search copies the stack a logarithmic number
    // of times, not once per step.
    if (m_growlist(&btstk, btn, &btcap, btcap > RL_BTSTEP ? btcap : RL_BTSTEP) != 0)
        return rl_memerr();
    rl_btent e = {kind, node, cont, -1, parent, state, pred};
    btstk[btn++] = e;
    return 0;
}

static void btfree(void)
{
    m_free(btstk);
    btstk = nullptr;
    btn = btcap = 0;
}

static void btpop(void)
{
    if (--btn == 0)
        btfree();
}

// ---------------------------------------------------------------------------
// Search

// The first selected predicate of group g at or after table position pos;
// -1 none.
static int selpredfrom(int g, int pos)
{
    for (; pos < predtab.ptrn; pos++) {
        rl_pred_des *p = static_cast<rl_pred_des *>(predtab.ptrl[pos]);
        if (p->group != g)
            return -1;
        if (p->selected)
            return p->id;
    }
    return -1;
}

// Starts node id under backtrack entry parent: a query begins a predicate
// search, a logical operator an operator entry.
static int startnode(int id, int parent)
{
    rl_node_des *d = nodeget(id);
    if (!d)
        return rl_interror(RL_IE_NODES);
    if (d->type == RL_NT_QUERY) {
        rl_pred_des *p = predget(d->index);
        if (!p)
            return rl_interror(RL_IE_NODES);
        int pos = predtab.idxl[p->id];
        while (pos > 0 && static_cast<rl_pred_des *>(predtab.ptrl[pos - 1])->group == p->group)
            pos--;
        int first = selpredfrom(p->group, pos);
        if (first < 0)
            return 0;
        return btpush(BT_SEARCH, id, -1, parent, ST_SNEW, first);
    }
    if (d->type >= RL_OP_LOR && d->type <= RL_OP_LEXPR)
        return btpush(BT_OPER, id, -1, parent, ST_NEW, -1);
    return rl_interror(RL_IE_STARTNODE);
}

// Pushes a condition entry for the condition node at pos of search t. The
// search remembers where the next condition group starts, so that it goes
// on there even when this condition has no solution.
static int pushcond(int t, int pos)
{
    rl_node_des *c = nodeget(pos);
    int after = c->next;
    for (int n = after; n >= 0;) {
        rl_node_des *d = nodeget(n);
        if (!d)
            return rl_interror(RL_IE_NODES);
        if (d->type == RL_NT_HEAD) {
            btstk[t].saved = d->next;
            break;
        }
        n = d->next;
    }
    return btpush(BT_COND, pos, after, t, ST_NEW, btstk[t].pred);
}

// Scans the chain of search t from pos (given), or from where it resumes.
static int qrysrchfirst(int t, int given, int pos)
{
    if (btstk[t].state == ST_SNEW)
        btstk[t].state = ST_PLAIN;
    if (!given) {
        pos = btstk[t].cont;
        if (pos < 0) {
            rl_pred_des *p = predget(btstk[t].pred);
            if (!p)
                return rl_interror(RL_IE_NODES);
            pos = btstk[t].state == ST_PLAIN ? p->plain : p->cond;
        }
    }
    if (pos < 0)
        return 0;
    rl_node_des *d = nodeget(pos);
    if (!d)
        return rl_interror(RL_IE_NODES);
    if (d->type == RL_NT_COND)
        return pushcond(t, pos);
    while (pos >= 0) {
        d = nodeget(pos);
        if (!d)
            return rl_interror(RL_IE_NODES);
        if (d->type == RL_NT_COND) {
            btstk[t].saved = pos;
            return 0;
        }
        int m;
        if (compqrydata(btstk[t].node, pos, &m) < 0)
            return -1;
        if (m)
            return btpush(BT_MATCH, pos, d->next, t, ST_MNEW, btstk[t].pred);
        pos = d->next;
    }
    return 0;
}

// Moves search t (on top) on: to the saved condition group, from the plain
// to the conditional chain, or to the next selected predicate of the group.
static int incbtsqry(int t)
{
    rl_btent *e = &btstk[t];
    if (e->saved >= 0) {
        e->cont = e->saved;
        e->saved = -1;
        return qrysrchfirst(t, 0, -1);
    }
    if (e->state == ST_PLAIN) {
        e->state = ST_COND;
        e->cont = -1;
        return qrysrchfirst(t, 0, -1);
    }
    rl_pred_des *p = predget(e->pred);
    if (!p)
        return rl_interror(RL_IE_NODES);
    int next = selpredfrom(p->group, predtab.idxl[p->id] + 1);
    if (next < 0) {
        btpop();
        return 0;
    }
    e->pred = next;
    e->state = ST_PLAIN;
    e->cont = e->saved = -1;
    return qrysrchfirst(t, 0, -1);
}

// Match t (on top, reported): undoes its bindings and moves to the next
// matching entry of the chain, or goes.
static int qrysrchnext(int t)
{
    int s = btstk[t].parent;
    if (undoqrybind(btstk[s].node) < 0)
        return -1;
    for (int pos = btstk[t].cont; pos >= 0;) {
        rl_node_des *d = nodeget(pos);
        if (!d)
            return rl_interror(RL_IE_NODES);
        if (d->type == RL_NT_COND) {
            btstk[s].saved = pos;
            break;
        }
        int m;
        if (compqrydata(btstk[s].node, pos, &m) < 0)
            return -1;
        if (m) {
            btstk[t].node = pos;
            btstk[t].cont = d->next;
            btstk[t].state = ST_MNEW;
            return 0;
        }
        pos = d->next;
    }
    btpop();
    return 0;
}

// Undoes the bindings of every match on the stack and empties it.
static int cutall(void)
{
    int res = 0;
    for (int i = btn - 1; i >= 0; i--)
        if (btstk[i].kind == BT_MATCH && undoqrybind(btstk[btstk[i].parent].node) < 0)
            res = -1;
    btfree();
    return res;
}

// Runs operator entry t; child is the node whose success is reported, -1
// when t is on top of the stack. 1 when t itself succeeds.
static int handleoper(int t, int child)
{
    rl_node_des *d = nodeget(btstk[t].node);
    if (!d)
        return rl_interror(RL_IE_NODES);
    int *st = &btstk[t].state;
    int left = d->first, right = d->next;
    switch (d->type) {
    case RL_OP_LOR:
        if (child < 0) {
            if (*st == ST_NEW) {
                *st = ST_LEFT;
                return startnode(left, t);
            }
            if (*st == ST_LEFT) {
                *st = ST_DONE;
                return startnode(right, t);
            }
            btpop();
            return 0;
        }
        if ((child == left && *st == ST_LEFT) || (child == right && *st == ST_DONE))
            return 1;
        return rl_interror(RL_IE_LOR);
    case RL_OP_LAND:
        if (child < 0) {
            if (*st == ST_NEW) {
                *st = ST_DONE;
                return startnode(left, t);
            }
            btpop();
            return 0;
        }
        if (child == left)
            return startnode(right, t);
        if (child == right)
            return 1;
        return rl_interror(RL_IE_LAND);
    case RL_OP_LNOT:
        if (child < 0) {
            if (*st == ST_NEW) {
                *st = ST_LEFT;
                return startnode(left, t);
            }
            if (*st == ST_LEFT) {
                *st = ST_DONE;
                return 1;
            }
            btpop();
            return 0;
        }
        if (child == left) {
            *st = ST_DONE;
            return 0;
        }
        return rl_interror(RL_IE_LNOT);
    case RL_OP_LMIN:
    case RL_OP_LMAX:
        if (child < 0) {
            btpop();
            return 0;
        }
        return rl_interror(d->type == RL_OP_LMIN ? RL_IE_LMIN : RL_IE_LMAX);
    case RL_OP_LCUT:
        if (child >= 0)
            return rl_interror(RL_IE_LCUT);
        if (*st == ST_NEW) {
            *st = ST_DONE;
            return 1;
        }
        return cutall();
    case RL_OP_LEXPR: {
        if (child >= 0)
            return rl_interror(RL_IE_LEXPR);
        if (*st != ST_NEW) {
            btpop();
            return 0;
        }
        *st = ST_DONE;
        rl_val v;
        exstkn = 0;
        if (evalnodeval(left, &v) < 0)
            return -1;
        return v.vt == RL_VT_INT && v.ival != 0;
    }
    default:
        return rl_interror(RL_IE_OPNODE);
    }
}

// Reports the success of entry t to the entries waiting for it: an operator
// may succeed in turn; a condition lets its search go on after it.
static int perfcallresact(int t)
{
    for (;;) {
        int p = btstk[t].parent;
        if (p < 0)
            return rl_interror(RL_IE_NOPARENT);
        if (btstk[p].kind == BT_COND) {
            if (btstk[p].cont < 0)
                return 0;
            return qrysrchfirst(btstk[p].parent, 1, btstk[p].cont);
        }
        if (btstk[p].kind != BT_OPER)
            return rl_interror(RL_IE_PARENT);
        int r = handleoper(p, btstk[t].node);
        if (r != 1)
            return r;
        t = p;
    }
}

static int scanpred(int qnode)
{
    btfree();
    if (startnode(qnode, -1) < 0)
        return -1;
    while (btn > 0) {
        int t = btn - 1;
        rl_btent *e = &btstk[t];
        int r = 0;
        switch (e->kind) {
        case BT_COND:
            if (e->state == ST_DONE) {
                btpop();
            } else {
                e->state = ST_DONE;
                rl_node_des *c = nodeget(e->node);
                r = c ? startnode(c->first, t) : rl_interror(RL_IE_NODES);
            }
            break;
        case BT_OPER:
            r = handleoper(t, -1);
            if (r == 1)
                r = perfcallresact(t);
            break;
        case BT_SEARCH:
            r = e->state == ST_SNEW ? qrysrchfirst(t, 0, -1) : incbtsqry(t);
            break;
        case BT_MATCH:
            if (e->state == ST_MNEW) {
                e->state = ST_MREPORTED;
                r = e->parent == 0 ? transfqryresult() : perfcallresact(e->parent);
            } else {
                r = qrysrchnext(t);
            }
            break;
        default:
            r = rl_interror(RL_IE_BTKIND);
        }
        if (r < 0)
            return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Query

static int qrynode = -1;        // the query node of the running query
static int qrypred = -1;        // its temporary predicate

// Builds the query of items under subject subj for predicate pred.
static int convqrynode(int subj, const char *pred, rl_query_item *items, int maxflag)
{
    primqrylist = items;
    primqrymax = maxflag;
    primqryhitcnt = 0;
    queryvln = 0;
    rl_pred_des *tp = gcpreddes(subj, pred, -1);
    if (!tp)
        return -1;
    qrypred = tp->id;
    rl_node_des *q = rl_newnode(RL_NT_QUERY, RL_VT_LOGIC, -1, 0, 0.0, tp->id);
    if (!q)
        return -1;
    qrynode = q->id;
    int link = -1, count = 0;
    for (int i = 0; items[i].kind != RL_QEND; i++) {
        rl_query_item *it = &items[i];
        rl_node_des *f = nullptr;
        if (it->kind >= RL_QINT && it->kind <= RL_QSTR) {
            rl_node_des *v;
            if (it->kind == RL_QINT) {
                v = rl_newnode(RL_NT_INT, RL_VT_INT, -1, it->ival, it->ival, -1);
            } else if (it->kind == RL_QDBL) {
                v = rl_newnode(RL_NT_DBL, RL_VT_DBL, -1, 0, it->dval, -1);
            } else {
                if (!it->sval) {
                    rl_errstat = RL_ERRPAR;
                    return -1;
                }
                rl_str_des *s = gcstrdes(it->sval);
                if (!s)
                    return -1;
                v = rl_newnode(RL_NT_STR, RL_VT_STR, -1, 0, 0.0, s->id);
                if (!v && s->refs == 0)
                    rl_relstr(s->id);
            }
            if (!v)
                return -1;
            int vid = v->id;
            f = rl_newnode(RL_NT_QEXPR, v->vtype, -1, 0, 0.0, -1);
            if (!f) {
                rl_delnode(vid);
                return -1;
            }
            f->first = vid;
            v->parent = f->id;
        } else if (it->kind >= RL_QASKINT && it->kind <= RL_QASKSTR) {
            if (queryvln == queryvlcap) {
                size_t n = static_cast<size_t>(queryvlcap + RL_QVSTEP) * sizeof(rl_qvar);
                rl_qvar *a = static_cast<rl_qvar *>(queryvl ? m_realloc(queryvl, n) : m_malloc(n));
                if (!a)
                    return rl_memerr();
                queryvl = a;
                queryvlcap += RL_QVSTEP;
            }
            char name[32];
            snprintf(name, sizeof name, "%% %d %%", i + 1);
            rl_var_des *var = gcvardes(subj, name);
            if (!var)
                return -1;
            var->refs++;
            rl_qvar qv = {var->id, i, -1};
            queryvl[queryvln++] = qv;
            f = rl_newnode(RL_NT_QSET, it->kind - RL_QASKINT, -1, 0, 0.0, var->id);
            if (!f)
                return -1;
        } else {
            rl_errstat = RL_ERRPAR;
            return -1;
        }
        f->parent = qrynode;
        if (link < 0)
            nodeget(qrynode)->first = f->id;
        else
            nodeget(link)->next = f->id;
        link = f->id;
        count++;
    }
    nodeget(qrynode)->ival = count;
    return 0;
}

// Sets (on) or clears the selected flag of every predicate of subject subj
// in the rules of combination c.
static int selectpreds(const rl_comb_des *c, int subj, int on)
{
    for (int i = 0; i < c->rulen; i++) {
        rl_rule_des *r = static_cast<rl_rule_des *>(rl_tabget(&ruletab, c->rulel[i]));
        if (!r)
            return rl_interror(RL_IE_SELRULE);
        for (int p = r->firstpred; p >= 0;) {
            rl_pred_des *pd = predget(p);
            if (!pd)
                return rl_interror(RL_IE_SELPRED);
            if (pd->subj == subj)
                pd->selected = static_cast<unsigned char>(on);
            p = pd->next;
        }
    }
    return 0;
}

// Releases everything the query made. On failure (failed) also undoes every
// binding left, the kept strings and the asked strings.
static int endquery(int failed)
{
    int res = 0;
    int st = rl_errstat, ie = rl_interr;
    if (failed) {
        cutall();
        for (int i = 0; i < vartab.ptrn; i++) {
            rl_var_des *v = static_cast<rl_var_des *>(vartab.ptrl[i]);
            while (v->depth > 0 && v->value >= 0)
                if (deinstvar(v->id) < 0)
                    break;
        }
        for (int i = 0; i < queryvln; i++) {
            rl_query_item *it = &primqrylist[queryvl[i].pos];
            if (queryvl[i].sid >= 0) {
                rl_relstr(queryvl[i].sid);
                queryvl[i].sid = -1;
            }
            if (it->kind == RL_QASKSTR)
                it->sval = nullptr;
        }
    }
    btfree();
    exstkn = 0;
    if (qrynode >= 0 && rl_deltree(qrynode) < 0)
        res = res < 0 ? res : rl_interror(RL_IE_QDELNODE);
    qrynode = -1;
    for (int i = 0; i < queryvln; i++)
        if (rl_relvar(queryvl[i].var) < 0)
            res = res < 0 ? res : rl_interror(RL_IE_QDELVAR);
    queryvln = 0;
    m_free(queryvl);
    queryvl = nullptr;
    queryvlcap = 0;
    // A temporary predicate that will not go is reported in the status but
    // leaves the query's result as it is.
    if (qrypred >= 0) {
        int est = rl_errstat, eie = rl_interr, subj, err = 0;
        if (unlinkpred(qrypred, &subj) < 0)
            err = RL_IE_QDELPRED;
        else if (rl_relsubj(subj) < 0)
            err = RL_IE_QDELPSUBJ;
        rl_errstat = est;
        rl_interr = eie;
        if (err && res == 0)
            rl_interror(err);
    }
    qrypred = -1;
    if (failed) {
        rl_errstat = st;
        rl_interr = ie;
        return -1;
    }
    return res;
}

static int validname(const char *s)
{
    size_t n = s ? strlen(s) : 0;
    return n >= 1 && n <= RL_MAXNAME;
}

int rl_queryobjpred(int objclass, int id, const char *subj, const char *pred,
                    rl_query_item *items, int maxflag, int *hits)
{
    rl_errstat = 0;
    if (!rl_initdone || !validname(subj) || !validname(pred) || !items || !hits) {
        rl_errstat = RL_ERRPAR;
        return -1;
    }
    *hits = 0;
    rl_obj_des *o = rl_addrobj(objclass, id);
    if (!o)
        return -1;
    if (o->comb < 0)
        return 0;
    rl_comb_des *c = static_cast<rl_comb_des *>(rl_tabget(&combtab, o->comb));
    if (!c)
        return rl_interror(RL_IE_QCOMB);
    int spos = findsubj(subj);
    if (c->rulen == 0 || spos < 0)
        return 0;
    int sid = static_cast<rl_subj_des *>(subjtab.ptrl[spos])->id;
    qryattrfunc = o->attrfn;
    qryattrextcl = o->objclass;
    qryattrextid = o->extid;
    clrattrflags();
    int failed = selectpreds(c, sid, 1) < 0 || convqrynode(sid, pred, items, maxflag) < 0
                 || scanpred(qrynode) < 0 || permqryresult() < 0;
    int res = endquery(failed);
    int st = rl_errstat, ie = rl_interr;
    selectpreds(c, sid, 0);
    rl_errstat = st;
    rl_interr = ie;
    *hits = primqryhitcnt;
    return res;
}
