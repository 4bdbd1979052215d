// Test helpers for rule programs: a builder that writes a program as a list
// of values, a source that feeds such a list to the loader, and a query
// shorthand.
#ifndef LAYOUT_TESTS_RULEPROG_H
#define LAYOUT_TESTS_RULEPROG_H

#include <string.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "layout/rules/rulecode_int.h"
#include "layout/rules/rulequery.h"

// One value of a program: an int, a double or a string.
struct RuleVal {
    int tag;                    // 0 int, 1 double, 2 string
    int i;
    double d;
    std::string s;
};

struct RuleProg {
    std::vector<RuleVal> v;
    RuleProg() { v.push_back({0, RL_FORMAT, 0, ""}); }
    RuleProg &op(int o) { v.push_back({0, o, 0, ""}); return *this; }
    RuleProg &num(int n) { v.push_back({0, n, 0, ""}); return *this; }
    RuleProg &str(const std::string &s) { v.push_back({2, 0, 0, s}); return *this; }
    RuleProg &dbl(double d) { v.push_back({1, 0, d, ""}); return *this; }
    RuleProg &subj(const char *s) { return op(RL_OP_SUBJ).str(s); }
    RuleProg &vdef(const char *s, int n, int t) { return op(RL_OP_VDEF).str(s).num(n).num(t); }
    RuleProg &prdef(const char *s) { return op(RL_OP_PRDEF).str(s); }
    RuleProg &prdat() { return op(RL_OP_PRDAT); }
    RuleProg &prend() { return op(RL_OP_PREND); }
    RuleProg &sep() { return op(RL_OP_SEP); }
    RuleProg &i(int x) { return op(RL_OP_INTVAL).num(x); }
    RuleProg &d(double x) { return op(RL_OP_DBLVAL).dbl(x); }
    RuleProg &s(const std::string &x) { return op(RL_OP_STRVAL).str(x); }
    RuleProg &var(int n) { return op(RL_OP_VARREF).num(n); }
    // Query head: pquery name; the fields follow, then fncend().
    RuleProg &pq(const char *s) { return op(RL_OP_PQUERY).str(s); }
    RuleProg &pqset(int n) { return op(RL_OP_PQSET).num(n); }
    RuleProg &pqexpr() { return op(RL_OP_PQEXPR); }
    RuleProg &fncend() { return op(RL_OP_FNCEND); }
    // Conditional block: prfor, condition, prblk ... prbend.
    RuleProg &prfor() { return op(RL_OP_PRFOR); }
    RuleProg &prblk() { return op(RL_OP_PRBLK); }
    RuleProg &prbend() { return op(RL_OP_PRBEND); }
    RuleProg &end() { return op(RL_OP_END); }
    // lexpr over the expression that follows: call before, then fncend().
    RuleProg &lexpr() { return op(RL_OP_LEXPR); }
};

// Feeds a RuleProg to the loader; a value of another kind is format error
// 1000, reading past the end status 133.
struct RuleSrc {
    const RuleProg *p;
    size_t at;
    rl_loadsrc src;

    static int next(void *ctx, int tag, const RuleVal **out)
    {
        RuleSrc *s = static_cast<RuleSrc *>(ctx);
        if (s->at >= s->p->v.size()) {
            rl_errstat = RL_ERRFOTH;
            return -1;
        }
        if (s->p->v[s->at].tag != tag)
            return rl_fmterr(RL_FE_TAG);
        *out = &s->p->v[s->at++];
        return 0;
    }
    static int gi(void *ctx, int *v)
    {
        const RuleVal *r = nullptr;
        if (next(ctx, 0, &r) < 0)
            return -1;
        *v = r->i;
        return 0;
    }
    static int gd(void *ctx, double *x)
    {
        const RuleVal *r = nullptr;
        if (next(ctx, 1, &r) < 0)
            return -1;
        *x = static_cast<float>(r->d);
        return 0;
    }
    static int gs(void *ctx, char *buf, int limit)
    {
        const RuleVal *r = nullptr;
        if (next(ctx, 2, &r) < 0)
            return -1;
        if (r->s.size() > static_cast<size_t>(limit)) {
            rl_errstat = RL_ERRFSTRUCT;
            return -1;
        }
        strcpy(buf, r->s.c_str());
        return 0;
    }
    explicit RuleSrc(const RuleProg &prog) : p(&prog), at(0), src{gi, gd, gs, this} {}
};

// Loads prog as the content of rule `name` (which must be registered).
inline int loadprog(const char *name, const RuleProg &prog)
{
    int pos = findrule(name);
    if (pos < 0)
        return -1;
    rl_rule_des *r = static_cast<rl_rule_des *>(ruletab.ptrl[pos]);
    RuleSrc s(prog);
    if (rl_loadprog(&s.src, r) < 0)
        return -1;
    r->loaded = 1;
    return 0;
}

// Stores prog as rule element `name` (class 1400) of the open file h.
inline int storeprog(ddb_handle h, const char *name, const RuleProg &prog)
{
    if (f_storestart(h, 1400, name, 1) < 0)
        return -1;
    for (const RuleVal &v : prog.v) {
        int r = v.tag == 0   ? f_storeint(h, v.i)
                : v.tag == 1 ? f_storedbl(h, v.d)
                             : f_storestr(h, v.s.c_str(), 1000);
        if (r < 0)
            return -1;
    }
    return f_end(h);
}

// Writes the rule database path with the given rules.
inline int writerules(const std::string &path,
                      const std::vector<std::pair<const char *, RuleProg>> &rules, int mode = 2)
{
    ddb_handle h = f_open(path.c_str(), mode);
    if (h < 0)
        return -1;
    for (auto &r : rules)
        if (storeprog(h, r.first, r.second) < 0) {
            f_close(h);
            return -1;
        }
    return f_close(h);
}

// One query answer: hits, and per asked field its value (ints and doubles
// as double, strings as text).
struct RuleAns {
    int rc;
    int hits;
    std::vector<double> num;
    std::vector<std::string> str;
};

// Items: "i5" given int, "d2.5" given double, "sabc" given string, "I", "D",
// "S" asked int, double, string.
inline RuleAns ask(int objid, const char *subj, const char *pred,
                   const std::vector<std::string> &items, int maxflag)
{
    std::vector<rl_query_item> q;
    std::vector<std::string> keep(items.size());
    for (size_t k = 0; k < items.size(); k++) {
        const std::string &it = items[k];
        rl_query_item x = {0, 0, 0.0, nullptr};
        switch (it[0]) {
        case 'i': x.kind = RL_QINT; x.ival = atoi(it.c_str() + 1); break;
        case 'd': x.kind = RL_QDBL; x.dval = atof(it.c_str() + 1); break;
        case 's': keep[k] = it.substr(1); x.kind = RL_QSTR; x.sval = &keep[k][0]; break;
        case 'I': x.kind = RL_QASKINT; break;
        case 'D': x.kind = RL_QASKDBL; break;
        case 'S': x.kind = RL_QASKSTR; break;
        }
        q.push_back(x);
    }
    q.push_back({0, 0, 0.0, nullptr});
    RuleAns a;
    a.rc = rl_queryobjpred(-1, objid, subj, pred, q.data(), maxflag, &a.hits);
    for (size_t k = 0; k < items.size(); k++) {
        if (q[k].kind == RL_QASKINT)
            a.num.push_back(q[k].ival);
        else if (q[k].kind == RL_QASKDBL)
            a.num.push_back(q[k].dval);
        else if (q[k].kind == RL_QASKSTR) {
            a.str.push_back(q[k].sval ? q[k].sval : "<null>");
            if (a.rc == 0)
                m_free(q[k].sval);
        }
    }
    return a;
}

#endif
