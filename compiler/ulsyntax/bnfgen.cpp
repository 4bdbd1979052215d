// BNF parser generator: grammar collection, final numbering and the LR(0)
// table generation.
#include "compiler/ulsyntax/bnfgen.h"

#include <stdint.h>

#include <initializer_list>
#include <string.h>

#include "base/memalloc.h"

// Collects a grammar call by call and turns it into LR(0) parser tables. bnf_rulename opens a rule
// with one empty form, the symbol functions append to the newest form, bnf_storefunc marks its
// last symbol, and bnf_nextform starts an alternative. bnf_end then checks that all names are
// defined, fixes the terminal count and generates the states, after which bnf_maketables can
// flatten them into one block. The steps share bnf_g and the identifier list; most failures are
// recorded by fail and reported as -1, or as null by bnf_maketables.
bnf_grammar bnf_g;
int bnf_errstat;
const char *bnf_errkey = "";
char bnf_errarg[BNF_MAXNAME + 1];

namespace {

struct ident {
    char name[BNF_MAXNAME + 1];
    int value;          // rule index, or a temporary number below -1
};

// Entries are only appended until bnf_reset, so an index into this list stays valid; rules keep
// the index because growing may move the list.
ident *idents;
int nidents, capidents;
// Each unknown name gets the next number down: -2, -3 and so on. A negative value thus means "used
// but not yet defined".
int nexttemp = -2;
// Runs parallel to bnf_g.states under the same index, so a state that moves must take its hash
// along.
uint32_t *statehash;    // per state, over its item list
int caphash;

// A text holds at most one %s, which bnf_errtext replaces with bnf_errarg. For the two internal
// errors that argument is a function name.
const struct {
    int code;
    const char *key;
    const char *text;
} messages[] = {
    {BNF_ERRMEM, "ERRMEMORY", "Speicher erschoepft"},
    {BNF_ERRMULPROD, "ERRBNFMULPROD", "BNF-Produktion '%s' mehrfach definiert"},
    {BNF_ERRINVTER, "ERRBNFINVTER", "BNF-Terminalsymbol '%s' ist ungueltig"},
    {BNF_ERRUNKSYM, "ERRBNFUNKSYM", "BNF-Symbol '%s' unbekannt/undefiniert"},
    {BNF_ERRINVDIR, "ERRBNFINVDIR", "BNF-Kommentarbegrenzer '%s' ist ungueltig"},
    {BNF_ERRMULDIR, "ERRBNFMULDIR", "BNF-Kommentarbegrenzer '%s' mehrfach definiert"},
    {BNF_ERRNOPROD, "WRNBNFNOPROD", "BNF enthaelt keine gueltigen Produktionen"},
    {BNF_ERRRRCONF, "ERRBNFRRCONF", "BNF-Reduce/Reduce-Konflikt bei Produktion '%s'"},
    {BNF_ERRINTERN, "ERRINTERNAL", "INTERNER FEHLER IN %s -- BITTE MELDEN"},
    {BNF_ERRIDLEN, "ERRIDLEN", "Identifier '%s' ist zu lang"},
    {BNF_ERRORDER, "ERRINTERNAL", "INTERNER FEHLER IN %s -- BITTE MELDEN"},
};

// Returns -1 in every case, so callers can record an error and leave in one statement. The
// argument is copied and cut to BNF_MAXNAME characters; null becomes an empty string.
int fail(int code, const char *arg)
{
    bnf_errstat = code;
    bnf_errkey = "";
    for (const auto &m : messages)
        if (m.code == code)
            bnf_errkey = m.key;
    snprintf(bnf_errarg, sizeof bnf_errarg, "%s", arg ? arg : "");
    return -1;
}

// Room for one more element in a list grown by step elements.
template <typename T>
bool grow(T **list, int n, int *cap, int step)
{
    // n is the number of elements in use. With cap 5 and step 5, the call with n = 5 enlarges the
    // list to 10. Growing may move the list, so pointers to its elements must be fetched again
    // afterwards, and the added elements are not initialised.
    if (n < *cap)
        return true;
    // The result goes to p first, so on failure the caller's list and capacity are left as they
    // were.
    void *p = m_realloc(*list, sizeof(T) * (size_t)(*cap + step));
    if (!p)
        return false;
    *list = static_cast<T *>(p);
    *cap += step;
    return true;
}

void freestate(bnf_state *s)
{
    m_free(s->items);
    m_free(s->term);
    m_free(s->nont);
    s->items = nullptr;
    s->term = s->nont = nullptr;
}

// Drops the states and reductions but keeps the collected grammar, so that bnf_end can generate
// again. errred goes back to -1 because 0 is a valid reduction index.
void freegenerated()
{
    for (int i = 0; i < bnf_g.nstates; i++)
        freestate(&bnf_g.states[i]);
    m_free(bnf_g.states);
    m_free(bnf_g.reds);
    m_free(statehash);
    bnf_g.states = nullptr;
    bnf_g.reds = nullptr;
    statehash = nullptr;
    bnf_g.nstates = bnf_g.capstates = bnf_g.nreds = bnf_g.capreds = caphash = 0;
    bnf_g.errred = -1;
    bnf_g.generated = 0;
}

int searchident(const char *name)
{
    for (int i = 0; i < nidents; i++)
        if (strcmp(idents[i].name, name) == 0)
            return i;
    return -1;
}

int storeident(const char *name, int value)
{
    if (!grow(&idents, nidents, &capidents, 5))
        return fail(BNF_ERRMEM, "");
    ident *e = &idents[nidents];
    snprintf(e->name, sizeof e->name, "%s", name);
    e->value = value;
    return nidents++;
}

// Yields the newest form of the newest rule, or null when there is none. The pointer holds only
// until the rules or forms grow.
bnf_form *curform()
{
    if (bnf_g.nrules == 0)
        return nullptr;
    bnf_rule *r = &bnf_g.rules[bnf_g.nrules - 1];
    return r->n ? &r->forms[r->n - 1] : nullptr;
}

// Needs at least one rule, which both callers ensure. A form that gets no symbols stays as an
// empty alternative and later yields a reduction of length 0.
int allocnewform()
{
    bnf_rule *r = &bnf_g.rules[bnf_g.nrules - 1];
    if (!grow(&r->forms, r->n, &r->cap, 5))
        return fail(BNF_ERRMEM, "");
    r->forms[r->n++] = {nullptr, 0, 0};
    return 0;
}

int allocnewsym(bnf_symbol sym)
{
    bnf_form *f = curform();
    if (!f)
        return fail(BNF_ERRORDER, "allocnewsym");
    if (!grow(&f->syms, f->n, &f->cap, 5))
        return fail(BNF_ERRMEM, "");
    f->syms[f->n++] = sym;
    return 0;
}

// Class of a quoted terminal: 1 keyword, 2 two-character operator,
// 3 one-character operator, -1 invalid.
int getclass(const char *text)
{
    size_t n = strlen(text);
    if (n < 1 || n > BNF_MAXTERM)
        return -1;
    unsigned char c = (unsigned char)text[0];
    // Only the first character decides on a keyword, so a single letter is one too. "if" gives 1,
    // "<=" gives 2, "+" gives 3, and "<<=" gives -1.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return 1;
    if (n == 2)
        return 2;
    if (n == 1)
        return 3;
    return -1;
}

// The number counts within the class only, since the sizes of the other classes are not known
// until the grammar is complete; termnumber adds the offsets later. A text seen before gets its
// old number back.
int gettermnum(const char *text, int cls)
{
    for (int i = 0; i < bnf_g.nterms; i++)
        if (strcmp(bnf_g.terms[i].text, text) == 0)
            return bnf_g.terms[i].num;
    if (!grow(&bnf_g.terms, bnf_g.nterms, &bnf_g.capterms, 5))
        return fail(BNF_ERRMEM, "");
    bnf_term *t = &bnf_g.terms[bnf_g.nterms++];
    snprintf(t->text, sizeof t->text, "%s", text);
    t->cls = cls;
    t->num = bnf_g.classcount[cls]++;
    return t->num;
}

int validtab()
{
    for (int i = 0; i < nidents; i++)
        if (idents[i].value < 0)
            return fail(BNF_ERRUNKSYM, idents[i].name);
    return 0;
}

void fixtermnum()
{
    bnf_g.termcount = 8 + bnf_g.nterms;
}

// Final number of a terminal symbol.
int termnumber(const bnf_symbol *x)
{
    // Numbers 0 to 7 are the special terminals, then come keywords, two-character and
    // one-character operators. With 3 keywords and 2 two-character operators, the first
    // one-character operator is 8 + 3 + 2 + 0 = 13. A terminal added later would shift these
    // numbers, so they are used only during generation.
    switch (x->cls) {
    case 1:
        return 8 + x->num;
    case 2:
        return 8 + bnf_g.classcount[1] + x->num;
    case 3:
        return 8 + bnf_g.classcount[1] + bnf_g.classcount[2] + x->num;
    default:
        return x->num;
    }
}

// Each state has one slot per terminal and one per rule, with target -1 for "no transition".
// fixtermnum must therefore have run before the first state is made.
int newstate()
{
    if (!grow(&bnf_g.states, bnf_g.nstates, &bnf_g.capstates, 64) ||
        !grow(&statehash, bnf_g.nstates, &caphash, 64))
        return fail(BNF_ERRMEM, "");
    bnf_state *s = &bnf_g.states[bnf_g.nstates];
    *s = {};
    s->red = -1;
    s->term = static_cast<bnf_trans *>(m_malloc(sizeof(bnf_trans) * (size_t)bnf_g.termcount));
    s->nont = static_cast<bnf_trans *>(m_malloc(sizeof(bnf_trans) * (size_t)bnf_g.nrules));
    if (!s->term || !s->nont) {
        // Releases whichever of the two arrays was obtained; the state is not counted yet, so
        // freegenerated would not reach it.
        freestate(s);
        return fail(BNF_ERRMEM, "");
    }
    for (int i = 0; i < bnf_g.termcount; i++)
        s->term[i] = {-1, 0};
    for (int i = 0; i < bnf_g.nrules; i++)
        s->nont[i] = {-1, 0};
    // Start value of the FNV-1a hash, into which additem folds the four numbers of every item.
    statehash[bnf_g.nstates] = 2166136261u;
    return bnf_g.nstates++;
}

// Items are hashed in the order they arrive, matching sameitems, which compares position by
// position. The same items in another order count as a different state.
int additem(int st, bnf_item it)
{
    bnf_state *s = &bnf_g.states[st];
    if (!grow(&s->items, s->nitems, &s->cap, 8))
        return fail(BNF_ERRMEM, "");
    s->items[s->nitems++] = it;
    uint32_t h = statehash[st];
    for (int v : {it.rule, it.form, it.pos, it.action})
        h = (h ^ (uint32_t)v) * 16777619u;
    statehash[st] = h;
    return 0;
}

int newreduction(int len, int lhs)
{
    if (!grow(&bnf_g.reds, bnf_g.nreds, &bnf_g.capreds, 32))
        return fail(BNF_ERRMEM, "");
    bnf_g.reds[bnf_g.nreds] = {len, lhs};
    return bnf_g.nreds++;
}

// Moves one item past its next symbol. pending is the action of the symbol just passed; it is
// stored with whatever comes next, a terminal transition or the reduction. Before a nonterminal it
// is handed down to that rule's forms, so it ends up on the terminals that can start them or on
// the reduction of an empty form.
int handlesymbol(int st, int rule, int form, int pos, int pending)
{
    const bnf_form *f = &bnf_g.rules[rule].forms[form];
    // The form is complete, which holds at once for an empty one. A state keeps a single
    // reduction, so a second completed form is a conflict.
    if (pos == f->n) {
        if (bnf_g.states[st].red >= 0)
            return fail(BNF_ERRRRCONF, bnf_rulename_of(rule));
        // Rule 0 is the start rule, as compbnf seeds state 0 from it; its reductions carry -1 in
        // place of a rule number.
        int r = newreduction(f->n, rule == 0 ? -1 : rule);
        if (r < 0)
            return -1;
        bnf_g.states[st].red = r;
        bnf_g.states[st].redact = pending;
        return 0;
    }
    const bnf_symbol *x = &f->syms[pos];
    int slot = x->nonterm ? x->num : termnumber(x);
    bnf_trans *t = x->nonterm ? &bnf_g.states[st].nont[slot] : &bnf_g.states[st].term[slot];
    if (t->target < 0) {
        int ns = newstate();
        if (ns < 0)
            return -1;
        // newstate may have moved the state array, so the slot has to be looked up again before it
        // is written.
        t = x->nonterm ? &bnf_g.states[st].nont[slot] : &bnf_g.states[st].term[slot];
        t->target = ns;
        t->action = x->nonterm ? 0 : pending;
    }
    if (additem(t->target, {rule, form, pos + 1, x->action}) < 0)
        return -1;
    if (x->nonterm) {
        bnf_rule *r = &bnf_g.rules[x->num];
        // Queues the rule for expansion by genstate. A rule is expanded once per state and can
        // hand down just one action, so reaching it again with a different one is an error.
        if (r->mark == 0) {
            r->mark = 1;
            r->pending = pending;
        } else if (r->pending != pending) {
            return fail(BNF_ERRINTERN, "handlesymbol");
        }
    }
    return 0;
}

bool sameitems(int a, int b)
{
    const bnf_state *x = &bnf_g.states[a], *y = &bnf_g.states[b];
    // The hash rejects most unequal pairs cheaply; equal hashes still need the comparison of every
    // item.
    if (statehash[a] != statehash[b] || x->nitems != y->nitems)
        return false;
    for (int i = 0; i < x->nitems; i++) {
        const bnf_item &p = x->items[i], &q = y->items[i];
        if (p.rule != q.rule || p.form != q.form || p.pos != q.pos || p.action != q.action)
            return false;
    }
    return true;
}

// Only st has to be searched, because states made while expanding st have no other state pointing
// to them yet.
void redirect(int st, int from, int to)
{
    bnf_state *s = &bnf_g.states[st];
    for (int i = 0; i < bnf_g.termcount; i++)
        if (s->term[i].target == from)
            s->term[i].target = to;
    for (int i = 0; i < bnf_g.nrules; i++)
        if (s->nont[i].target == from)
            s->nont[i].target = to;
}

// Drops each state made while expanding st whose items equal an earlier
// state's; the last state moves into the freed slot.
void comptranlist(int st, int first)
{
    // i advances only when the state is kept. After a removal, slot i holds the former last state,
    // which has not been tested yet.
    for (int i = first; i < bnf_g.nstates;) {
        int j = 0;
        while (j < i && !sameitems(i, j))
            j++;
        if (j == i) {
            i++;
            continue;
        }
        // Must come before the move below. If state 5 equals 2 and 7 is the last, targets 5 become
        // 2 first, then 7 is copied to 5 and targets 7 become 5; the other way round, the moved
        // state's targets would end at 2 as well.
        redirect(st, i, j);
        freestate(&bnf_g.states[i]);
        int last = bnf_g.nstates - 1;
        if (last != i) {
            // The copy takes over the arrays of the last state, so the old slot is dropped by the
            // count alone and not freed.
            bnf_g.states[i] = bnf_g.states[last];
            statehash[i] = statehash[last];
            redirect(st, last, i);
        }
        bnf_g.nstates--;
    }
}

int genstate(int st)
{
    int first = bnf_g.nstates;
    // Marks for this expansion: 0 not reached, 1 waiting, 2 expanded. Expanded rules are not added
    // to the state's items, which thus stay the ones it was created with.
    for (int r = 0; r < bnf_g.nrules; r++)
        bnf_g.rules[r].mark = 0;
    for (int i = 0; i < bnf_g.states[st].nitems; i++) {
        bnf_item it = bnf_g.states[st].items[i];
        if (handlesymbol(st, it.rule, it.form, it.pos, it.action) < 0)
            return -1;
    }
    // Passes repeat until nothing waits, since expanding rule 5 may mark rule 2, which the current
    // pass has already gone by. A rule that starts with itself is not queued twice, as its mark is
    // no longer 0.
    bool marked = true;
    while (marked) {
        marked = false;
        for (int r = 0; r < bnf_g.nrules; r++) {
            if (bnf_g.rules[r].mark != 1)
                continue;
            marked = true;
            for (int f = 0; f < bnf_g.rules[r].n; f++)
                if (handlesymbol(st, r, f, 0, bnf_g.rules[r].pending) < 0)
                    return -1;
            bnf_g.rules[r].mark = 2;
        }
    }
    // A state that completes no form gets the shared error reduction, of length 0 and left side
    // -2. Every generated state thus has a valid red, which bnf_maketables relies on.
    if (bnf_g.states[st].red < 0) {
        if (bnf_g.errred < 0) {
            bnf_g.errred = newreduction(0, -2);
            if (bnf_g.errred < 0)
                return -1;
        }
        bnf_g.states[st].red = bnf_g.errred;
        bnf_g.states[st].redact = 0;
    }
    // Comparing has to wait until here, because the new states may gain items until the whole
    // expansion is done.
    comptranlist(st, first);
    return 0;
}

int compbnf()
{
    if (bnf_g.nrules == 0)
        return fail(BNF_ERRNOPROD, "");
    if (newstate() < 0)
        return -1;
    for (int f = 0; f < bnf_g.rules[0].n; f++)
        if (additem(0, {0, f, 0, 0}) < 0)
            return -1;
    // The loop also reaches the states that genstate appends, and ends when expansion brings only
    // known ones. Merging removes none but the newly made states, so the numbers of those already
    // expanded stay fixed.
    for (int s = 0; s < bnf_g.nstates; s++)
        if (genstate(s) < 0)
            return -1;
    bnf_g.generated = 1;
    return 0;
}

} // namespace

void bnf_reset(void)
{
    // The lists have to be freed while bnf_g still holds their counts, before it is cleared below.
    freegenerated();
    for (int r = 0; r < bnf_g.nrules; r++) {
        bnf_rule *rl = &bnf_g.rules[r];
        for (int f = 0; f < rl->n; f++)
            m_free(rl->forms[f].syms);
        m_free(rl->forms);
    }
    m_free(bnf_g.rules);
    m_free(bnf_g.terms);
    m_free(bnf_g.actions);
    m_free(bnf_g.comments);
    m_free(idents);
    bnf_g = {};
    bnf_g.errred = -1;
    bnf_g.classcount[0] = 8;
    idents = nullptr;
    nidents = capidents = 0;
    nexttemp = -2;
    bnf_errstat = 0;
    bnf_errkey = "";
    bnf_errarg[0] = 0;
    fixtermnum();
}

int bnf_rulename(const char *name)
{
    int id = searchident(name);
    if (id >= 0 && idents[id].value >= 0)
        return fail(BNF_ERRMULPROD, name);
    if (!grow(&bnf_g.rules, bnf_g.nrules, &bnf_g.caprules, 5))
        return fail(BNF_ERRMEM, "");
    int index = bnf_g.nrules;
    if (id >= 0) {
        // Forward uses of the name become the rule index.
        int temp = idents[id].value;
        // If "expr" was first used as -2 and now becomes the rule with index 3, each nonterminal
        // symbol numbered -2 is changed to 3.
        for (int r = 0; r < bnf_g.nrules; r++)
            for (int f = 0; f < bnf_g.rules[r].n; f++) {
                bnf_form *fm = &bnf_g.rules[r].forms[f];
                for (int k = 0; k < fm->n; k++)
                    if (fm->syms[k].nonterm && fm->syms[k].num == temp)
                        fm->syms[k].num = index;
            }
        idents[id].value = index;
    } else {
        id = storeident(name, index);
        if (id < 0)
            return -1;
    }
    // The slot from grow is uninitialised and must be cleared before allocnewform extends its form
    // list. nrules counts it only now, since allocnewform works on the last counted rule.
    bnf_g.rules[index] = {};
    bnf_g.rules[index].ident = id;
    bnf_g.nrules++;
    return allocnewform();
}

int bnf_nextform(void)
{
    if (bnf_g.nrules == 0)
        return fail(BNF_ERRORDER, "allocnewform");
    return allocnewform();
}

int bnf_nonterm(const char *name)
{
    int id = searchident(name);
    if (id < 0) {
        id = storeident(name, nexttemp);
        if (id < 0)
            return -1;
        nexttemp--;
    }
    return allocnewsym({idents[id].value, 0, 0, 1});
}

int bnf_userterm(const char *text)
{
    int cls = getclass(text);
    if (cls < 0)
        return fail(BNF_ERRINVTER, text);
    // Checked before gettermnum, so that a terminal outside a rule does not take up a number.
    if (!curform())
        return fail(BNF_ERRORDER, "allocnewsym");
    int num = gettermnum(text, cls);
    if (num < 0)
        return -1;
    return allocnewsym({num, cls, 0, 0});
}

int bnf_specialterm(int cls)
{
    if (cls < 0 || cls > 7)
        return fail(BNF_ERRINTERN, "defnewterm");
    return allocnewsym({cls, 0, 0, 0});
}

int bnf_storefunc(const char *name, int param)
{
    if (strlen(name) > BNF_MAXFUNC)
        return fail(BNF_ERRIDLEN, name);
    bnf_form *f = curform();
    if (!f || f->n == 0)
        return fail(BNF_ERRORDER, "storefunc");
    int a = 0;
    while (a < bnf_g.nactions &&
           !(strcmp(bnf_g.actions[a].name, name) == 0 && bnf_g.actions[a].param == param))
        a++;
    if (a == bnf_g.nactions) {
        if (!grow(&bnf_g.actions, bnf_g.nactions, &bnf_g.capactions, 5))
            return fail(BNF_ERRMEM, "");
        snprintf(bnf_g.actions[a].name, sizeof bnf_g.actions[a].name, "%s", name);
        bnf_g.actions[a].param = param;
        bnf_g.nactions++;
    }
    // Actions count from 1 because 0 means none. A second call for the same symbol replaces the
    // first.
    f->syms[f->n - 1].action = a + 1;
    return 0;
}

int bnf_checkdelim(const char *text)
{
    size_t n = strlen(text);
    unsigned char c = (unsigned char)text[0];
    if (n < 1 || n > 2 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return fail(BNF_ERRINVDIR, text);
    return 0;
}

// The end delimiter may be empty, the start delimiter may not. Pairs are told apart by their start
// alone.
int bnf_storecomment(const char *start, const char *end)
{
    if (bnf_checkdelim(start) < 0 || (end[0] && bnf_checkdelim(end) < 0))
        return -1;
    for (int i = 0; i < bnf_g.ncomments; i++)
        if (strcmp(bnf_g.comments[i].start, start) == 0)
            return fail(BNF_ERRMULDIR, start);
    if (!grow(&bnf_g.comments, bnf_g.ncomments, &bnf_g.capcomments, 5))
        return fail(BNF_ERRMEM, "");
    s_compair *p = &bnf_g.comments[bnf_g.ncomments++];
    *p = {};
    // Copied without the final zero; the clearing above supplies it.
    memcpy(p->start, start, strlen(start));
    memcpy(p->end, end, strlen(end));
    return 0;
}

int bnf_end(void)
{
    freegenerated();
    if (validtab() < 0)
        return -1;
    fixtermnum();
    return compbnf();
}

// Returns the number as stored in the symbols, counted from 1. -2 means the name exists only with
// other parameters, -1 that it is unknown.
int bnf_getactidx(const char *name, int param)
{
    int known = 0;
    for (int a = 0; a < bnf_g.nactions; a++) {
        if (strcmp(bnf_g.actions[a].name, name) != 0)
            continue;
        if (bnf_g.actions[a].param == param)
            return a + 1;
        known = 1;
    }
    return known ? -2 : -1;
}

const char *bnf_rulename_of(int r)
{
    if (r < 0 || r >= bnf_g.nrules)
        return "";
    return idents[bnf_g.rules[r].ident].name;
}

const char *bnf_errtext(void)
{
    // The buffer is shared, so the next call overwrites the text returned.
    static char text[200];
    text[0] = 0;
    for (const auto &m : messages)
        if (m.code == bnf_errstat) {
            const char *p = strstr(m.text, "%s");
            if (p)
                snprintf(text, sizeof text, "%.*s%s%s", (int)(p - m.text), m.text, bnf_errarg,
                         p + 2);
            else
                snprintf(text, sizeof text, "%s", m.text);
        }
    return text;
}

// The tables block: the parser_tables header, then the pointer arrays, the
// int arrays and the texts, carved from one allocation.
parser_tables *bnf_maketables(void)
{
    if (!bnf_g.generated) {
        fail(BNF_ERRORDER, "bnf_maketables");
        return nullptr;
    }
    int K = bnf_g.classcount[1], D = bnf_g.classcount[2], S = bnf_g.classcount[3];
    size_t nents = 0;
    for (int s = 0; s < bnf_g.nstates; s++) {
        const bnf_state *st = &bnf_g.states[s];
        // One row for the closing entry of the state, on top of one per transition in use.
        nents++;
        for (int i = 0; i < bnf_g.termcount; i++)
            nents += st->term[i].target >= 0;
        for (int i = 0; i < bnf_g.nrules; i++)
            nents += st->nont[i].target >= 0;
    }
    // The first comment pair has its own place in the header; only the others need room here.
    int ncom = bnf_g.ncomments > 1 ? bnf_g.ncomments - 1 : 0;
    size_t size = sizeof(parser_tables) + sizeof(const int *) * (size_t)bnf_g.nstates +
                  sizeof(const char *) * (size_t)(K + 1 + D + 1) +
                  sizeof(s_compair) * (size_t)ncom +
                  sizeof(int) * (nents * 3 + 2 * (size_t)bnf_g.nreds + (size_t)bnf_g.nactions) +
                  (size_t)K * (BNF_MAXTERM + 1) + (size_t)D * 3 + (size_t)S + 1 + 16;
    char *block = static_cast<char *>(m_malloc(size));
    if (!block) {
        fail(BNF_ERRMEM, "");
        return nullptr;
    }
    char *p = block;
    // Rounds each piece up to a multiple of 8, so that 20 bytes move p on by 24 and the next array
    // starts aligned.
    auto take = [&p](size_t n) {
        char *q = p;
        p += (n + 7) & ~(size_t)7;
        return q;
    };
    parser_tables *t = reinterpret_cast<parser_tables *>(take(sizeof(parser_tables)));
    *t = {};
    const int **states = reinterpret_cast<const int **>(take(sizeof(int *) * bnf_g.nstates));
    const char **kw = reinterpret_cast<const char **>(take(sizeof(char *) * (K + 1)));
    const char **dops = reinterpret_cast<const char **>(take(sizeof(char *) * (D + 1)));
    s_compair *more = reinterpret_cast<s_compair *>(take(sizeof(s_compair) * ncom));
    int *ents = reinterpret_cast<int *>(take(sizeof(int) * nents * 3));
    int *formlen = reinterpret_cast<int *>(take(sizeof(int) * bnf_g.nreds));
    int *formprod = reinterpret_cast<int *>(take(sizeof(int) * bnf_g.nreds));
    int *aparams = reinterpret_cast<int *>(take(sizeof(int) * bnf_g.nactions));
    char *texts = p;

    // Each state becomes a run of three-int rows: symbol, target, action. Nonterminals are
    // numbered from termcount on. The closing row has symbol -1 and the reduction as -(red + 1),
    // so reduction 0 is written as -1 and 4 as -5, which cannot be mistaken for a target state.
    for (int s = 0; s < bnf_g.nstates; s++) {
        const bnf_state *st = &bnf_g.states[s];
        states[s] = ents;
        for (int i = 0; i < bnf_g.termcount; i++)
            if (st->term[i].target >= 0) {
                *ents++ = i;
                *ents++ = st->term[i].target;
                *ents++ = st->term[i].action;
            }
        for (int i = 0; i < bnf_g.nrules; i++)
            if (st->nont[i].target >= 0) {
                *ents++ = bnf_g.termcount + i;
                *ents++ = st->nont[i].target;
                *ents++ = st->nont[i].action;
            }
        *ents++ = -1;
        *ents++ = -(st->red + 1);
        *ents++ = st->redact;
    }
    for (int r = 0; r < bnf_g.nreds; r++) {
        formlen[r] = bnf_g.reds[r].len;
        int lhs = bnf_g.reds[r].lhs;
        // Uses the same numbering as the transition rows: with termcount 20, rule 3 becomes 23.
        // The marks -1 and -2 are kept as they are.
        formprod[r] = lhs < 0 ? lhs : bnf_g.termcount + lhs;
    }
    for (int a = 0; a < bnf_g.nactions; a++)
        aparams[a] = bnf_g.actions[a].param;
    char *sops = texts;
    texts += S + 1;
    sops[S] = 0;
    kw[K] = nullptr;
    dops[D] = nullptr;
    // Terminals are listed in order of first use across all classes; num puts each at its place
    // within its own class.
    for (int i = 0; i < bnf_g.nterms; i++) {
        const bnf_term *tm = &bnf_g.terms[i];
        if (tm->cls == 1) {
            kw[tm->num] = texts;
            size_t n = strlen(tm->text) + 1;
            memcpy(texts, tm->text, n);
            texts += n;
        } else if (tm->cls == 2) {
            dops[tm->num] = texts;
            memcpy(texts, tm->text, 3);
            texts += 3;
        } else {
            sops[tm->num] = tm->text[0];
        }
    }
    t->s_keywords = kw;
    t->s_dops = dops;
    t->s_sops = sops;
    if (bnf_g.ncomments > 0) {
        memcpy(t->s_comst, bnf_g.comments[0].start, 3);
        memcpy(t->s_comend, bnf_g.comments[0].end, 3);
        for (int i = 0; i < ncom; i++)
            more[i] = bnf_g.comments[i + 1];
    } else {
        memcpy(t->s_comst, "/*", 3);
        memcpy(t->s_comend, "*/", 3);
    }
    t->s_morecom = ncom ? more : nullptr;
    t->nmorecom = ncom;
    t->s_newstate = states;
    t->nstates = bnf_g.nstates;
    t->s_formlen = formlen;
    t->s_formprod = formprod;
    t->nforms = bnf_g.nreds;
    t->s_aparams = aparams;
    t->nactions = bnf_g.nactions;
    return t;
}

// The header is the first piece of the block, so this one call releases all the arrays and texts
// with it. The tables hold copies and do not depend on bnf_g.
void bnf_freetables(parser_tables *t)
{
    m_free(t);
}
