// Rule loader: turns one rule program into subjects, variables, predicates,
// entries, conditions and expression trees of the rule stores. See
// rulecode_int.h for the node links and the opcodes.
//
// The program is postfix: value opcodes push nodes on the expression stack,
// operators pop their operands and push themselves, `sep`, `prdat` and
// `prend` pop an entry's field expressions, `prblk` after `prfor` pops a
// block's condition. Every node made carries the rule's id, so the rule's
// content goes with it when the rule is deleted.
#include <stdlib.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "layout/rules/rulecode_int.h"

// Runs one rule program as a small stack machine. rl_loadrule finds the rule's element and hands
// rl_loadprog a set of read callbacks; rl_loadprog passes one opcode after another to execop until
// `end` or a failure. What must outlast an opcode sits in the statics below, so loads cannot nest
// and resetload has to run before the first opcode. A failed load is taken back by undoload, which
// reads loadvl and loadsubjl and therefore runs before freeload. Helpers tell an empty stack from
// a damaged store by rl_errstat, which is cleared before each opcode.
rl_exent exstk[RL_EXSTKMAX];
int exstkn;

// One entry of the block stack.
struct rl_blkent {
    int cond;                   // condition node of a conditional block, -1
    // 0 for a plain block. It still takes a place on rbstk, so that its `prbend` does not pop an
    // enclosing block.
    int conditional;
    int uses;                   // entries that used the condition
};

// One pair of the load variable map.
struct rl_vlent {
    int num;                    // load number
    int var;                    // variable id
    int created;                // this load created the variable
};

static int loadruleid;
static int loadsubjid;
// Set by `prfor` and consumed by the next `prblk`: it tells openblock that the top of the
// expression stack is the block's condition.
static int loadforflag;
static int loadpredid;          // current predicate, -1
static int loadpdhead;          // current entry head, -1
static int loaddatniref;        // last field of the entry, -1: link at the head
static int loadprfldcnt;
static int loadqryhead;         // current query node, -1
static int loadqryniref;        // last field of the query, -1: link at the query
static int loadqryfldcnt;
static int loadalopcode;        // pending lmin, lmax or lexpr, -1
// Kept ascending by num and without duplicates, because vlfind halves it; opvdef inserts in place.
static rl_vlent *loadvl;
static int loadvln, loadvlcap;
static rl_blkent rbstk[RL_RBSTKMAX];
static int rbstkn;
static int *loadsubjl;          // subjects this load created
static int loadsubjn, loadsubjcap;

int rl_fmterr(int n)
{
    rl_errstat = RL_ERRRULBFMT;
    rl_interr = n;
    return -1;
}

static rl_node_des *nodeget(int id)
{
    return static_cast<rl_node_des *>(rl_tabget(&nodetab, id));
}

// Both first and next are followed, so the root's own next chain goes too: id must not be a node
// that still has siblings to keep. When the work list cannot grow, the rest of the tree stays in
// the store.
int rl_deltree(int id)
{
    // An explicit work list: a tree built by a long chain of operators may be
    // deeper than the call stack allows.
    int *work = nullptr;
    int n = 0, cap = 0, res = 0;
    if (id >= 0) {
        work = static_cast<int *>(m_malloc(16 * sizeof(int)));
        if (!work)
            return rl_memerr();
        cap = 16;
        work[n++] = id;
    }
    while (n > 0) {
        rl_node_des *d = nodeget(work[--n]);
        if (!d) {
            res = rl_interror(RL_IE_NODES);
            continue;
        }
        // The links are copied before rl_delnode, which gives the slot back and may free its
        // block.
        int kids[2] = {d->first, d->next};
        if (rl_delnode(d->id) < 0)
            res = -1;
        for (int k : kids) {
            if (k < 0)
                continue;
            if (n == cap) {
                int *w = static_cast<int *>(m_realloc(work, 2 * cap * sizeof(int)));
                if (!w) {
                    m_free(work);
                    return rl_memerr();
                }
                work = w;
                cap *= 2;
            }
            work[n++] = k;
        }
    }
    m_free(work);
    return res;
}

// ---------------------------------------------------------------------------
// Load state

static void resetload(int ruleid)
{
    loadruleid = ruleid;
    loadsubjid = -1;
    loadforflag = 0;
    loadpredid = loadpdhead = loaddatniref = loadqryhead = loadqryniref = -1;
    loadprfldcnt = loadqryfldcnt = 0;
    loadalopcode = -1;
    loadvln = 0;
    loadsubjn = 0;
    exstkn = 0;
    rbstkn = 0;
}

// Resets the capacities with the pointers, so the next load grows its lists from nothing.
static void freeload(void)
{
    m_free(loadvl);
    loadvl = nullptr;
    loadvln = loadvlcap = 0;
    m_free(loadsubjl);
    loadsubjl = nullptr;
    loadsubjn = loadsubjcap = 0;
}

static int growints(int **l, int n, int *cap, int step)
{
    return m_growlist(l, n, cap, step) != 0 ? rl_memerr() : 0;
}

// Position of load number num in the map, or -(insertion position) - 1.
static int vlfind(int num)
{
    // With numbers 2, 5, 9 in the map, 5 is found at position 1. For 7 the search ends at lo = 2
    // and returns -3, which the caller turns back into -(-3) - 1 = 2. The extra -1 keeps an
    // insertion at position 0 apart from a hit there.
    int lo = 0, hi = loadvln;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (loadvl[mid].num < num)
            lo = mid + 1;
        else if (loadvl[mid].num > num)
            hi = mid;
        else
            return mid;
    }
    return -lo - 1;
}

// The variable that load number num names; null with the status set.
static rl_var_des *mappedvar(int num)
{
    int pos = vlfind(num);
    if (pos < 0) {
        rl_fmterr(RL_FE_VARUNDEF);
        return nullptr;
    }
    rl_var_des *v = static_cast<rl_var_des *>(rl_tabget(&vartab, loadvl[pos].var));
    if (!v)
        rl_interror(RL_IE_LVAR);
    return v;
}

// Removes what a failed load added: the rule's predicates and nodes, and
// the variables and subjects that it created and nothing else holds.
static void undoload(rl_rule_des *r)
{
    // The deletions below may set a status of their own; the caller must see the one that made the
    // load fail.
    int st = rl_errstat, ie = rl_interr;
    while (r->firstpred >= 0)
        if (delpred(r->firstpred) < 0)
            break;
    // Goes over the ids instead of the trees, so it also finds nodes that were popped or half
    // linked when the load stopped, and a condition shared by several entries is deleted once.
    for (int n = 0; n < nodetab.idxn; n++) {
        rl_node_des *d = nodeget(n);
        if (d && d->rule == r->id)
            rl_delnode(n);
    }
    // Must follow the node walk, which drops the counts on variables and deletes those that reach
    // 0. What is left at 0 here was defined but not referenced; a variable with a count is held
    // from elsewhere and stays.
    for (int i = 0; i < loadvln; i++) {
        rl_var_des *v = static_cast<rl_var_des *>(rl_tabget(&vartab, loadvl[i].var));
        if (v && loadvl[i].created && v->refs == 0)
            rl_relvar(v->id);
    }
    // Subjects come last because predicates and variables each hold a count on theirs.
    for (int i = 0; i < loadsubjn; i++) {
        rl_subj_des *s = static_cast<rl_subj_des *>(rl_tabget(&subjtab, loadsubjl[i]));
        if (s && s->refs == 0)
            rl_relsubj(s->id);
    }
    rl_errstat = st;
    rl_interr = ie;
}

// ---------------------------------------------------------------------------
// Expression stack

static int push(int node)
{
    // A full stack is reported as a memory error, not as a format error.
    if (exstkn >= RL_EXSTKMAX)
        return rl_memerr();
    exstk[exstkn].node = node;
    exstk[exstkn].state = 0;
    exstkn++;
    return 0;
}

// The top node, popped; null when the stack is empty (no status set).
static rl_node_des *pop(void)
{
    while (exstkn > 0) {
        rl_node_des *d = nodeget(exstk[--exstkn].node);
        if (d)
            return d;
        // Sets RL_ERRINT, by which callers know a node missing from the store from a stack that
        // was merely empty.
        rl_interror(RL_IE_NODES);
        return nullptr;
    }
    return nullptr;
}

static rl_node_des *newnode(int type, int vtype, int ival, double dval, int index)
{
    return rl_newnode(type, vtype, loadruleid, ival, dval, index);
}

// Pushes a new node with operand `first` (and `next`), both getting it as
// parent.
static int pushop(int type, int vtype, rl_node_des *first, rl_node_des *next)
{
    int fid = first ? first->id : -1, nid = next ? next->id : -1;
    rl_node_des *d = newnode(type, vtype, 0, 0.0, -1);
    // The operands are already off the stack at this point. They still carry the rule's id, so
    // undoload finds them.
    if (!d)
        return -1;
    d->first = fid;
    d->next = nid;
    if (fid >= 0)
        nodeget(fid)->parent = d->id;
    if (nid >= 0)
        nodeget(nid)->parent = d->id;
    return push(d->id);
}

// Logic results are left out: they cannot be a variable's type, a cast target or the operand of
// `lmin`, `lmax` and `lexpr`.
static int isvaltype(int t)
{
    return t == RL_VT_INT || t == RL_VT_DBL || t == RL_VT_STR;
}

// ---------------------------------------------------------------------------
// Entries and blocks

// Closes the current entry's field: pops its expression into a new field
// node linked after the last one.
static int closefield(int last)
{
    if (loadpdhead < 0)
        return rl_fmterr(RL_FE_NOENTRY);
    rl_node_des *e = pop();
    if (!e)
        return rl_errstat == RL_ERRINT ? -1 : rl_fmterr(RL_FE_NOOPND);
    int eid = e->id;
    rl_node_des *f = newnode(RL_NT_FIELD, e->vtype, 0, 0.0, -1);
    if (!f)
        return -1;
    f->first = eid;
    f->parent = loadpdhead;
    nodeget(eid)->parent = f->id;
    // The first field hangs on the head's first, each later one on the next of the field before
    // it.
    rl_node_des *at = nodeget(loaddatniref >= 0 ? loaddatniref : loadpdhead);
    if (loaddatniref >= 0)
        at->next = f->id;
    else
        at->first = f->id;
    loaddatniref = f->id;
    loadprfldcnt++;
    // The head learns its field count only with the last field. An entry of three fields runs
    // `sep`, `sep`, `prend`: the count goes 1, 2, 3 and the head's ival becomes 3.
    if (last)
        nodeget(loadpdhead)->ival = loadprfldcnt;
    return 0;
}

static int startentry(void)
{
    // A `prdat` inside an open entry ends that entry first, so entries that follow each other need
    // no `prend` between them.
    if (loadpdhead >= 0 && closefield(1) < 0)
        return -1;
    if (loadpredid < 0)
        return rl_fmterr(RL_FE_NOPRED);
    rl_node_des *h = newnode(RL_NT_HEAD, RL_VT_NONE, 0, 0.0, -1);
    if (!h)
        return -1;
    int hid = h->id;
    int conditional = 0;
    // One conditional block anywhere on the stack is enough, even when the innermost block is
    // plain.
    for (int i = 0; i < rbstkn; i++)
        conditional |= rbstk[i].conditional;
    rl_pred_des *p = static_cast<rl_pred_des *>(rl_tabget(&predtab, loadpredid));
    if (!p)
        return rl_interror(RL_IE_NODES);
    if (conditional) {
        h->next = p->cond;
        p->cond = hid;
        // Works from the innermost block outwards and puts each node in front. For an entry in
        // block B inside block A the list becomes A, B, head, then the older entries, so a reader
        // meets the outer condition first.
        for (int i = rbstkn - 1; i >= 0; i--) {
            if (!rbstk[i].conditional)
                continue;
            rl_node_des *c = newnode(RL_NT_COND, RL_VT_LOGIC, 0, 0.0, -1);
            if (!c)
                return -1;
            // The condition tree is shared, not copied: each entry of the block gets its own
            // RL_NT_COND node pointing at the same root.
            c->first = rbstk[i].cond;
            c->next = p->cond;
            p->cond = c->id;
            // A count above 0 keeps closeblock from deleting the condition these nodes now point
            // at.
            rbstk[i].uses++;
        }
    } else {
        h->next = p->plain;
        p->plain = hid;
    }
    loadpdhead = hid;
    loaddatniref = -1;
    loadprfldcnt = 0;
    return 0;
}

static int openblock(void)
{
    if (rbstkn >= RL_RBSTKMAX)
        return rl_memerr();
    rl_blkent b = {-1, 0, 0};
    // Without a preceding `prfor` the block is plain and the expression stack is left alone.
    if (loadforflag) {
        rl_node_des *c = pop();
        if (!c || c->vtype != RL_VT_LOGIC)
            return rl_errstat == RL_ERRINT ? -1 : rl_fmterr(RL_FE_COND);
        b.cond = c->id;
        b.conditional = 1;
    }
    loadforflag = 0;
    rbstk[rbstkn++] = b;
    return 0;
}

static int closeblock(void)
{
    // A `prbend` with no open block is accepted and does nothing.
    if (rbstkn == 0)
        return 0;
    rl_blkent b = rbstk[--rbstkn];
    // A condition that an entry uses now belongs to the rule's content and stays. Only one that no
    // entry picked up is deleted.
    if (!b.conditional || b.uses > 0)
        return 0;
    if (rl_deltree(b.cond) < 0)
        return rl_errstat == RL_ERRMEM ? -1 : rl_interror(RL_IE_LDELCOND);
    // A query that the program left open inside the deleted condition is
    // gone with it.
    if (loadqryhead >= 0 && !nodeget(loadqryhead))
        loadqryhead = loadqryniref = -1;
    return 0;
}

// ---------------------------------------------------------------------------
// Queries and functions

// Links query field f at the current query's field link.
static void linkqryfield(rl_node_des *f)
{
    // Same linking as in closefield: at the query's first to begin with, then at the next of the
    // last field.
    rl_node_des *at = nodeget(loadqryniref >= 0 ? loadqryniref : loadqryhead);
    if (loadqryniref >= 0)
        at->next = f->id;
    else
        at->first = f->id;
    f->parent = loadqryhead;
    loadqryniref = f->id;
    loadqryfldcnt++;
}

static int endfunction(void)
{
    // `lmin`, `lmax` and `lexpr` only note their opcode; the node is made here, once the operand
    // is on the stack. So `lexpr`, a comparison and `fncend` turn the comparison's int into a
    // logic value that a condition accepts.
    if (loadalopcode >= 0) {
        rl_node_des *e = pop();
        if (!e || !isvaltype(e->vtype))
            return rl_errstat == RL_ERRINT ? -1 : rl_fmterr(RL_FE_FUNC);
        if (pushop(loadalopcode, RL_VT_LOGIC, e, nullptr) < 0)
            return -1;
    }
    // The query's field count is stored only now, because fields are added one opcode at a time.
    if (loadqryhead >= 0)
        nodeget(loadqryhead)->ival = loadqryfldcnt;
    loadqryhead = loadqryniref = -1;
    loadqryfldcnt = 0;
    loadalopcode = -1;
    return 0;
}

// ---------------------------------------------------------------------------
// Opcodes

static int opvdef(const rl_loadsrc *src)
{
    char name[RL_MAXNAME + 1];
    int num, type;
    if (src->getstr(src->ctx, name, RL_MAXNAME) < 0 || src->getint(src->ctx, &num) < 0
        || src->getint(src->ctx, &type) < 0)
        return -1;
    if (!isvaltype(type))
        return rl_fmterr(RL_FE_TYPE);
    // gcvardes does not tell a new variable from an old one, so the question is asked before the
    // call. Error paths and undoload rely on the answer.
    int created = findvar(loadsubjid, name) < 0;
    rl_var_des *v = gcvardes(loadsubjid, name);
    if (!v)
        return -1;
    // A variable is known by subject and name and may come from an earlier load, so a new
    // definition has to agree with its type. A type below 0 means that none has been set yet.
    if (v->type >= 0 && v->type != type) {
        rl_errstat = RL_ERRINCVAR;
        strcpy(rl_errstring, v->name);
        if (created)
            rl_relvar(v->id);
        return -1;
    }
    int pos = vlfind(num);
    if (pos >= 0) {
        if (created)
            rl_relvar(v->id);
        return rl_fmterr(RL_FE_VARTWICE);
    }
    pos = -pos - 1;
    if (loadvln == loadvlcap) {
        if (m_growlist(&loadvl, loadvln, &loadvlcap, RL_VLSTEP) != 0) {
            if (created)
                rl_relvar(v->id);
            return rl_memerr();
        }
    }
    v->type = type;
    memmove(&loadvl[pos + 1], &loadvl[pos], (loadvln - pos) * sizeof(rl_vlent));
    loadvl[pos].num = num;
    loadvl[pos].var = v->id;
    loadvl[pos].created = created;
    loadvln++;
    return 0;
}

static int opsubj(const rl_loadsrc *src)
{
    char name[RL_MAXNAME + 1];
    if (src->getstr(src->ctx, name, RL_MAXNAME) < 0)
        return -1;
    int created = findsubj(name) < 0;
    // Room is made before the subject exists; otherwise a failed growth would leave a new subject
    // that undoload does not know of.
    if (created && growints(&loadsubjl, loadsubjn, &loadsubjcap, RL_VLSTEP) < 0)
        return -1;
    rl_subj_des *s = gcsubjdes(name);
    if (!s)
        return -1;
    if (created)
        loadsubjl[loadsubjn++] = s->id;
    loadsubjid = s->id;
    return 0;
}

static int oppred(const rl_loadsrc *src, int query)
{
    char name[RL_MAXNAME + 1];
    if (src->getstr(src->ctx, name, RL_MAXNAME) < 0)
        return -1;
    // Definition and query share one descriptor per subject, name and rule. A query ahead of the
    // definition creates the predicate without entries, and a later `prdef` of the same name fills
    // that one.
    rl_pred_des *p = gcpreddes(loadsubjid, name, loadruleid);
    if (!p)
        return -1;
    if (!query) {
        loadpredid = p->id;
        loadpdhead = loaddatniref = -1;
        loadprfldcnt = 0;
        return 0;
    }
    // The query node keeps the predicate's id in index. It goes on the stack at once, and its
    // fields are linked to it afterwards.
    rl_node_des *q = newnode(RL_NT_QUERY, RL_VT_LOGIC, 0, 0.0, p->id);
    if (!q)
        return -1;
    loadqryhead = q->id;
    loadqryniref = -1;
    loadqryfldcnt = 0;
    return push(q->id);
}

static int opvalue(const rl_loadsrc *src, int op)
{
    rl_node_des *d = nullptr;
    if (op == RL_OP_INTVAL) {
        int v;
        if (src->getint(src->ctx, &v) < 0)
            return -1;
        // An int is stored in dval as well as in ival.
        d = newnode(RL_NT_INT, RL_VT_INT, v, v, -1);
    } else if (op == RL_OP_DBLVAL) {
        double x;
        if (src->getdbl(src->ctx, &x) < 0)
            return -1;
        d = newnode(RL_NT_DBL, RL_VT_DBL, 0, x, -1);
    } else if (op == RL_OP_STRVAL) {
        char text[RL_STRMAX + 1];
        if (src->getstr(src->ctx, text, RL_STRMAX) < 0)
            return -1;
        rl_str_des *s = gcstrdes(text);
        if (!s)
            return -1;
        d = newnode(RL_NT_STR, RL_VT_STR, 0, 0.0, s->id);
        // A string just made by gcstrdes has count 0, and the node would have taken the first
        // count. Without a node the string is released here, while one that others hold is left
        // alone.
        if (!d && s->refs == 0)
            rl_relstr(s->id);
    } else {
        int num;
        if (src->getint(src->ctx, &num) < 0)
            return -1;
        rl_var_des *v = mappedvar(num);
        if (!v)
            return -1;
        if (op == RL_OP_VARREF) {
            d = newnode(RL_NT_VARREF, v->type, 0, 0.0, v->id);
        } else {
            if (loadqryhead < 0)
                return rl_fmterr(RL_FE_PQSET);
            // This opcode pushes nothing: the variable becomes a field of the open query directly.
            d = newnode(RL_NT_QSET, v->type, 0, 0.0, v->id);
            if (!d)
                return -1;
            linkqryfield(d);
            return 0;
        }
    }
    return d ? push(d->id) : -1;
}

static int opbinary(int op)
{
    // The right operand was pushed last and comes off first. For 7, 2, `sub` the stack gives r =
    // 2, then l = 7, and the node gets 7 as first and 2 as next.
    rl_node_des *r = pop();
    rl_node_des *l = r ? pop() : nullptr;
    // Both sides must have the same type; there is no silent conversion, so a program mixing int
    // and double needs a `cast`.
    if (!l || l->vtype != r->vtype)
        return rl_errstat == RL_ERRINT ? -1 : rl_fmterr(RL_FE_OPERANDS);
    int vt = l->vtype;
    if (op == RL_OP_LOR || op == RL_OP_LAND) {
        if (vt != RL_VT_LOGIC)
            return rl_fmterr(RL_FE_LOGIC);
    } else if (op >= RL_OP_CMPEQ && op <= RL_OP_CMPGE) {
        // A comparison yields an int, not a logic value, whatever it compares.
        vt = RL_VT_INT;
    }
    return pushop(op, vt, l, r);
}

static int opunary(const rl_loadsrc *src, int op)
{
    int type = -1;
    // The target type follows the opcode in the program, so it is read before anything else is
    // checked; otherwise it would be taken for the next opcode.
    if ((op == RL_OP_CAST || op == RL_OP_ATTR) && src->getint(src->ctx, &type) < 0)
        return -1;
    rl_node_des *e = pop();
    if (rl_errstat == RL_ERRINT)
        return -1;
    if (op == RL_OP_LNOT) {
        if (!e || e->vtype != RL_VT_LOGIC)
            return rl_fmterr(RL_FE_LNOT);
        return pushop(op, RL_VT_LOGIC, e, nullptr);
    }
    if (op == RL_OP_ATTR && (!e || e->vtype != RL_VT_STR))
        return rl_fmterr(RL_FE_ATTR);
    if (!e)
        return rl_fmterr(RL_FE_NOOPND);
    if (op == RL_OP_CAST || op == RL_OP_ATTR) {
        if (!isvaltype(type))
            return rl_fmterr(RL_FE_TYPE);
        return pushop(op, type, e, nullptr);
    }
    return pushop(op, e->vtype, e, nullptr);
}

static int oppqexpr(void)
{
    if (loadqryhead < 0)
        return rl_fmterr(RL_FE_PQEXPR);
    // The expression moves from the stack to the query, so it must be complete before this opcode.
    rl_node_des *e = pop();
    if (!e)
        return rl_errstat == RL_ERRINT ? -1 : rl_fmterr(RL_FE_NOOPND);
    int eid = e->id;
    rl_node_des *f = newnode(RL_NT_QEXPR, e->vtype, 0, 0.0, -1);
    if (!f)
        return -1;
    f->first = eid;
    nodeget(eid)->parent = f->id;
    linkqryfield(f);
    return 0;
}

// Executes one opcode; 1 at `end`.
static int execop(const rl_loadsrc *src, int op)
{
    // Only `subj` and `end` work without a subject. The numbers singled out here are reported as
    // bad opcodes, the others as a missing subject.
    if (loadsubjid < 0 && op != RL_OP_END && op != RL_OP_SUBJ) {
        if (op < 0 || op > RL_OP_LAST || (op >= 9 && op <= 15) || (op >= 24 && op <= 26)
            || op == 30 || op == 31)
            return rl_fmterr(RL_FE_OPCODE);
        return rl_fmterr(RL_FE_NOSUBJ);
    }
    switch (op) {
    case RL_OP_END:
        return 1;
    case RL_OP_SUBJ:
        return opsubj(src);
    case RL_OP_VDEF:
        return opvdef(src);
    case RL_OP_PRDEF:
        return oppred(src, 0);
    case RL_OP_PRDAT:
        return startentry();
    case RL_OP_PREND:
        if (closefield(1) < 0)
            return -1;
        // Forgets the predicate too: another `prdat` needs a new `prdef` first.
        loadpredid = loadpdhead = loaddatniref = -1;
        loadprfldcnt = 0;
        return 0;
    case RL_OP_PRFOR:
        loadforflag = 1;
        return 0;
    case RL_OP_PRBLK:
        return openblock();
    case RL_OP_PRBEND:
        return closeblock();
    case RL_OP_NOP:
        return 0;
    case RL_OP_SEP:
        return closefield(0);
    case RL_OP_FNCEND:
        return endfunction();
    case RL_OP_SWAP:
        if (exstkn < 2)
            return rl_fmterr(RL_FE_NOOPND);
        {
            rl_exent t = exstk[exstkn - 1];
            exstk[exstkn - 1] = exstk[exstkn - 2];
            exstk[exstkn - 2] = t;
        }
        return 0;
    case RL_OP_INTVAL:
    case RL_OP_DBLVAL:
    case RL_OP_STRVAL:
    case RL_OP_VARREF:
    case RL_OP_PQSET:
        return opvalue(src, op);
    case RL_OP_PQUERY:
        return oppred(src, 1);
    case RL_OP_PQEXPR:
        return oppqexpr();
    case RL_OP_LMIN:
    case RL_OP_LMAX:
    case RL_OP_LEXPR:
        loadalopcode = op;
        return 0;
    case RL_OP_LCUT: {
        rl_node_des *d = newnode(RL_OP_LCUT, RL_VT_LOGIC, 0, 0.0, -1);
        return d ? push(d->id) : -1;
    }
    case RL_OP_LNOT:
    case RL_OP_BNOT:
    case RL_OP_CHGSGN:
    case RL_OP_ONOT:
    case RL_OP_CAST:
    case RL_OP_ATTR:
        return opunary(src, op);
    case RL_OP_LOR:
    case RL_OP_LAND:
    case RL_OP_ASSIGN:
    case RL_OP_CMPEQ:
    case RL_OP_CMPNE:
    case RL_OP_CMPGT:
    case RL_OP_CMPGE:
    case RL_OP_BOR:
    case RL_OP_BAND:
    case RL_OP_ADD:
    case RL_OP_SUB:
    case RL_OP_MUL:
    case RL_OP_DIV:
    case RL_OP_MOD:
    case RL_OP_AMIN:
    case RL_OP_AMAX:
        return opbinary(op);
    default:
        return rl_fmterr(RL_FE_OPCODE);
    }
}

int rl_loadprog(const rl_loadsrc *src, rl_rule_des *rule)
{
    rl_errstat = 0;
    rl_interr = 0;
    int version;
    if (src->getint(src->ctx, &version) < 0)
        return -1;
    // Checked before resetload: nothing has been made yet, so there is nothing to undo.
    if (version != RL_FORMAT) {
        rl_errstat = RL_ERRRULDVER;
        strcpy(rl_errstring, rule->name);
        return -1;
    }
    resetload(rule->id);
    int res;
    for (;;) {
        int op;
        if (src->getint(src->ctx, &op) < 0) {
            res = -1;
            break;
        }
        // Helpers read RL_ERRINT after a failed pop, so a status left by an earlier opcode would
        // be taken for the current one's.
        rl_errstat = 0;
        res = execop(src, op);
        if (res != 0)
            break;
    }
    // Needs the variable map and the subject list, so it comes before freeload.
    if (res < 0)
        undoload(rule);
    exstkn = 0;
    rbstkn = 0;
    freeload();
    return res < 0 ? -1 : 0;
}

// ---------------------------------------------------------------------------
// Rule elements

#define RL_RULECLASS DDB_CL_RULE    // element class of a rule in the rule database

// The three readers below share this shape: ctx is the address of the database handle, and a
// failed read goes through rl_dberr.
static int elemint(void *ctx, int *v)
{
    return f_loadint(*static_cast<ddb_handle *>(ctx), v) < 0 ? rl_dberr() : 0;
}

static int elemdbl(void *ctx, double *x)
{
    return f_loaddbl(*static_cast<ddb_handle *>(ctx), x) < 0 ? rl_dberr() : 0;
}

static int elemstr(void *ctx, char *buf, int limit)
{
    return f_loadstr(*static_cast<ddb_handle *>(ctx), buf, limit) < 0 ? rl_dberr() : 0;
}

int rl_loadrule(ddb_handle h, rl_rule_des *rule)
{
    rl_errstat = 0;
    if (f_search(h, RL_RULECLASS, rule->name) < 0) {
        if (d_errstat != DDB_ENOTFOUND)
            return rl_dberr();
        rl_errstat = RL_ERRRULNFND;
        strcpy(rl_errstring, rule->name);
        return -1;
    }
    int res;
    // Format 0 is turned down before the program is read.
    if (f_getformat(h) == 0) {
        res = rl_fmterr(RL_FE_OLDFMT);
    } else {
        rl_loadsrc src = {elemint, elemdbl, elemstr, &h};
        res = rl_loadprog(&src, rule);
    }
    // Ending the element must not replace the status of a failed load, so it is kept across f_end.
    int st = rl_errstat, ie = rl_interr;
    if (f_end(h) < 0 && res == 0)
        return rl_dberr();
    rl_errstat = st;
    rl_interr = ie;
    return res;
}
