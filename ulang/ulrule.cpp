// User Language glue to the rule system shared by the models' rule
// functions: names, query format, count, query and error report.
#include "ulang/ulrule.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "base/memalloc.h"
#include "ulang/ulfctarg.h"
#include "ulang/ulvalue.h"

// Translates between program values and the rule system. ulr_count and ulr_query turn the class
// and id into the rule system's form through the family's conv function before they call it, and
// ulr_parsequery builds the item list for a query. Failures travel in the global rl_errstat, which
// normally stays set until ulr_err reports and clears it. The destructor frees both name blocks,
// also those left by a ulr_getnames that failed halfway.
ulr_names::~ulr_names()
{
    m_free(buf);
    m_free(ptr);
}

int ulr_formname(const char *s, char *buf)
{
    int n = static_cast<int>(strlen(s));
    // Checking the length before copying keeps the writes within buf. A name refused later leaves
    // buf partly filled and without its end.
    if (n < 1 || n > RL_MAXNAME)
        return -1;
    for (int k = 0; k < n; k++) {
        // As unsigned char, bytes above 127 pass the test for blanks instead of counting as
        // negative.
        unsigned char ch = static_cast<unsigned char>(s[k]);
        if (ch <= ' ' || ch == 127 || ch == '~')
            return -1;
        buf[k] = static_cast<char>(tolower(ch));
    }
    buf[n] = 0;
    return 0;
}

int ulr_getnames(const ul_value *v, ulr_names *rn)
{
    if (!v) {
        rl_errstat = RL_ERRPAR;
        return -1;
    }
    bool ary = v->type == ULI_TARY;
    int cnt = ary ? uli_arycount(v) : 1;
    // At least one slot is requested, so an empty array succeeds with no names and does not depend
    // on an allocation of size 0.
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
        // Skipped elements leave no gap, since rn->n counts apart from k: "A", "" and "B" give the
        // two names "a" and "b".
        if (!*s)
            continue;
        if (ulr_formname(s, rn->buf[rn->n]) < 0) {
            rl_errstat = RL_ERRPAR;
            return -1;
        }
        rn->ptr[rn->n] = rn->buf[rn->n];
        rn->n++;
    }
    return 0;
}

int ulr_fail(ul_value *res)
{
    uli_setint(res, -1);
    // Only lack of memory stops the run; other errors reach the program as result -1.
    if (rl_errstat == RL_ERRMEM)
        return ula_memerr();
    return 0;
}

int ulr_parsequery(ul_program_image *img, const char *f, int first, rl_query_item *items,
                   int *maxflag, int *asked)
{
    // With first 7, the format "-%d?s" sets *maxflag to 0, fills item 0 from argument 7 and makes
    // item 1 the asked one, so *asked becomes 1. Asked items take no argument.
    int n = 0, signs = 0, next = first;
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
        // p[1] may be the end: no kind then.
        int c = tolower(static_cast<unsigned char>(p[1]));
        int kind = c == 'd' ? RL_QINT : c == 'f' ? RL_QDBL : c == 's' ? RL_QSTR : 0;
        if (!kind)
            return -1;
        rl_query_item it{kind, 0, 0.0, nullptr};
        if (*p == '?') {
            if (*asked >= 0)
                return -1;
            *asked = n;
            // Relies on each asking kind being numbered 3 above its given kind.
            it.kind = kind + 3;
        } else {
            const ul_value *a = uli_exstkget(img, next++);
            if (!a)
                return -1;
            if (kind == RL_QINT) {
                it.ival = a->i;
            } else if (kind == RL_QDBL) {
                it.dval = a->d;
            } else {
                if (!*uli_strget(a))
                    return -1;
                // Borrowed from the argument, so it must not be freed with the items.
                it.sval = const_cast<char *>(uli_strget(a));
            }
        }
        items[n++] = it;
        p++;
    }
    items[n] = rl_query_item{RL_QEND, 0, 0.0, nullptr};
    return 0;
}

int ulr_count(ul_program_image *img, ul_value *res, ulr_convfn conv)
{
    int cls, id;
    uli_setint(res, -1);
    if (!ula_getint(img, 1, &cls) || !ula_getint(img, 2, &id)) {
        rl_errstat = RL_ERRPAR;
        return 0;
    }
    if (conv(&cls, &id) < 0)
        return 0;
    if (ulr_unregistered(cls, id)) {
        uli_setint(res, 0);
        return 0;
    }
    const char **names = nullptr;
    int n = 0;
    if (rl_getobjrules(cls, id, &names, &n) < 0) {
        // An object unknown to the rule system counts as one without rules, so the error is
        // cleared and the result is 0.
        if (rl_errstat == RL_ERROBJNFND) {
            rl_errstat = 0;
            uli_setint(res, 0);
            return 0;
        }
        return ulr_fail(res);
    }
    m_free(names);
    uli_setint(res, n);
    return 0;
}

int ulr_query(ul_program_image *img, ul_value *res, ulr_convfn conv)
{
    int cls, id;
    const ul_value *subj = uli_exstkget(img, 3), *pred = uli_exstkget(img, 4),
                   *fmt = uli_exstkget(img, 5);
    ul_value *out = uli_exstkget(img, 6);
    uli_setint(res, -1);
    if (!ula_getint(img, 1, &cls) || !ula_getint(img, 2, &id) || !subj || !pred || !fmt || !out) {
        rl_errstat = RL_ERRPAR;
        return 0;
    }
    const char *f = uli_strget(fmt);
    // One slot per character plus the end is always enough, as each item takes two characters:
    // "%d%s" gets 5 slots and uses 3.
    size_t cap = strlen(f) + 1;
    rl_query_item *items = static_cast<rl_query_item *>(m_malloc(cap * sizeof(rl_query_item)));
    if (!items)
        return ula_memerr();
    int maxflag, asked;
    // Arguments 1 to 6 are fixed, so the given values start at 7.
    if (ulr_parsequery(img, f, 7, items, &maxflag, &asked) < 0) {
        m_free(items);
        rl_errstat = RL_ERRPAR;
        return 0;
    }
    int r = 0;
    if (conv(&cls, &id) < 0) {
        r = 0;
    } else if (ulr_unregistered(cls, id)) {
        uli_setint(res, 0);
    } else {
        int hits = 0;
        if (rl_queryobjpred(cls, id, uli_strget(subj), uli_strget(pred), items, maxflag,
                            &hits) < 0) {
            r = ulr_fail(res);
        } else {
            // Without hits the program's answer variable keeps its former value.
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
    // Only the asked string is released here; it has to wait until out has been set from it.
    if (asked >= 0 && items[asked].kind == RL_QASKSTR)
        m_free(items[asked].sval);
    m_free(items);
    return r;
}

int ulr_err(ul_program_image *img, int (*chk)(void))
{
    // Runs first because the check may itself set the status reported below.
    chk();
    char text[RL_MAXNAME + 16] = "";
    if (rl_errstat == RL_ERRINT || rl_errstat == RL_ERRRULBFMT)
        snprintf(text, sizeof text, "%d", rl_interr);
    else if (rl_errstat == RL_ERRRULNFND || rl_errstat == RL_ERRINCVAR ||
             rl_errstat == RL_ERRRULDVER)
        snprintf(text, sizeof text, "%s", rl_errstring);
    if (ul_value *v = uli_exstkget(img, 1))
        uli_setint(v, rl_errstat);
    // Cleared even when the program passed no arguments, so the next call starts without an old
    // error.
    rl_errstat = 0;
    if (ul_value *v = uli_exstkget(img, 2))
        if (uli_setstr(v, text) < 0)
            return -1;
    return 0;
}
