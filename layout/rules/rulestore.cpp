// Rule system stores: identifier tables, slot blocks, the object directory
// and the descriptors of every kind; see rulesys_int.h.
#include "layout/rules/rulesys_int.h"

#include <stddef.h>
#include <string.h>

#include "base/memalloc.h"
#include "base/memlist.h"

// Holds the descriptors of the rule system in eight tables. Each table has a sorted pointer array
// for binary search and an index from a stable id to the current position, so links between
// descriptors are ids. The gc functions share one path: search, take the insertion position from
// inspos, reserve room, allocate, insert. Nodes, objects and combinations live in slots of shared
// blocks, the other kinds in heap blocks of their own. Counts chain the deletions: the last use of
// a rule takes its predicates and nodes along, and these release strings, variables and subjects.
int rl_initdone;
rl_idtab subjtab, strtab, ruletab, predtab, vartab, nodetab, objtab, combtab;
rl_smemblk **smeml;
int smemn;
static int smemcap;
// Head of the list of blocks with at least one free slot, ascending by free count; -1 when there
// is none. Full blocks are not on it.
int smemfreeidx = -1;
// First position of each hash bucket in objtab, which is sorted by bucket and then by cmpobj. All
// zeros is the right state for an empty table.
int objhashtab[RL_NBUCKETS];

int rl_memerr(void)
{
    rl_errstat = RL_ERRMEM;
    return -1;
}

int rl_interror(int number)
{
    rl_errstat = RL_ERRINT;
    rl_interr = number;
    return -1;
}

// Makes room for one more element; 0, or -1 with the array unchanged.
static int growarr(void **arr, int n, int *cap, size_t elsize, int step)
{
    return m_growlist(arr, n, cap, elsize, step);
}

// ---------------------------------------------------------------------------
// Identifier tables

typedef int (*keycmp)(const void *desc, const void *key);

void *rl_tabget(const rl_idtab *tab, int id)
{
    // Covers an id out of range as well as one whose descriptor was removed, so a stale link reads
    // as null until the id is given out again.
    if (id < 0 || id >= tab->idxn || tab->idxl[id] < 0)
        return nullptr;
    return tab->ptrl[tab->idxl[id]];
}

int rl_lowfreeid(const rl_idtab *tab)
{
    // Reuses the smallest gap, else names the next new id. It reserves nothing: two calls without
    // a tabinsert between them return the same id.
    for (int i = 0; i < tab->idxn; i++)
        if (tab->idxl[i] < 0)
            return i;
    return tab->idxn;
}

// Binary search over positions lo..hi-1. Returns the position of an equal
// descriptor or -1; tab->inspos is where the key goes: before the equal ones,
// or with `after` behind them.
static int tabsearch(rl_idtab *tab, int lo, int hi, keycmp cmp, const void *key, int after)
{
    // For keys 3, 5, 5, 8 and key 5 the search probes 2, 1 and 0, finds position 1 and leaves
    // inspos at 1. With `after` it probes 2 and 3 and leaves inspos at 3, behind both equal keys.
    int found = -1;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        int c = cmp(tab->ptrl[mid], key);
        if (c == 0)
            found = mid;
        if (c < 0 || (c == 0 && after))
            lo = mid + 1;
        else
            hi = mid;
    }
    tab->inspos = lo;
    return found;
}

static int tabfind(rl_idtab *tab, keycmp cmp, const void *key)
{
    return tabsearch(tab, 0, tab->ptrn, cmp, key, 0);
}

// Room for one more descriptor and one more id. 0, or -1 (status 1).
static int tabreserve(rl_idtab *tab)
{
    // Grows both arrays before a descriptor is allocated, so that tabinsert cannot fail and
    // callers have no half-entered descriptor to take back.
    void *p = tab->ptrl;
    if (growarr(&p, tab->ptrn, &tab->ptrcap, sizeof(void *), RL_TABSTEP) < 0)
        return rl_memerr();
    tab->ptrl = static_cast<void **>(p);
    p = tab->idxl;
    if (growarr(&p, tab->idxn, &tab->idxcap, sizeof(int), RL_TABSTEP) < 0)
        return rl_memerr();
    tab->idxl = static_cast<int *>(p);
    return 0;
}

// Inserts desc at pos under id (a free id, or the next new one). Needs the
// room of tabreserve.
static void tabinsert(rl_idtab *tab, int pos, void *desc, int id)
{
    // A new id starts at -1 so that the loop below passes over it; its position is set last. Free
    // ids hold -1 as well and are left alone for the same reason.
    if (id == tab->idxn)
        tab->idxl[tab->idxn++] = -1;
    memmove(&tab->ptrl[pos + 1], &tab->ptrl[pos], (tab->ptrn - pos) * sizeof(void *));
    tab->ptrl[pos] = desc;
    tab->ptrn++;
    // Positions from pos upwards move by one. Inserting at 1 into a table whose ids map to 0, 1, 2
    // gives 0, 2, 3, and the new id gets 1.
    for (int i = 0; i < tab->idxn; i++)
        if (tab->idxl[i] >= pos)
            tab->idxl[i]++;
    tab->idxl[id] = pos;
}

// Removes the descriptor of id (which must exist) and returns its position.
static int tabremove(rl_idtab *tab, int id)
{
    int pos = tab->idxl[id];
    // Marked free before the loop. The entry stays in idxl, so other ids keep their meaning and
    // rl_lowfreeid can hand this one out again.
    tab->idxl[id] = -1;
    for (int i = 0; i < tab->idxn; i++)
        if (tab->idxl[i] > pos)
            tab->idxl[i]--;
    tab->ptrn--;
    memmove(&tab->ptrl[pos], &tab->ptrl[pos + 1], (tab->ptrn - pos) * sizeof(void *));
    // Only the pointer array goes with the last descriptor; the id index keeps its length and its
    // capacity.
    if (tab->ptrn == 0) {
        m_free(tab->ptrl);
        tab->ptrl = nullptr;
        tab->ptrcap = 0;
    }
    return pos;
}

// Checks that id may be given to a new descriptor.
static int idfree(const rl_idtab *tab, int id)
{
    return id == tab->idxn || (id >= 0 && id < tab->idxn && tab->idxl[id] < 0);
}

// Frees a table whose descriptors are heap blocks.
static void tabfreeheap(rl_idtab *tab)
{
    for (int i = 0; i < tab->ptrn; i++)
        m_free(tab->ptrl[i]);
    m_free(tab->ptrl);
    m_free(tab->idxl);
    *tab = rl_idtab{};
}

static char *namefield(void *d, size_t off)
{
    return static_cast<char *>(d) + off;
}

// Allocates a heap descriptor of headsize bytes whose name at offset off
// holds a copy of name.
static void *allocnamed(size_t headsize, size_t off, const char *name)
{
    size_t n = strlen(name) + 1;
    // One byte of the name is already counted in headsize, so "abc" with its terminator, n = 4,
    // adds three bytes.
    void *d = m_malloc(headsize + n - 1);
    if (d)
        m_bytecopy(namefield(d, off), name, n);
    return d;
}

// ---------------------------------------------------------------------------
// Slot blocks

static void unlinkblk(int b)
{
    rl_smemblk *k = smeml[b];
    // A prev below 0 marks the list head, so smemfreeidx moves on instead of a neighbour's link.
    // The block must be on the list.
    if (k->prev >= 0)
        smeml[k->prev]->next = k->next;
    else
        smemfreeidx = k->next;
    if (k->next >= 0)
        smeml[k->next]->prev = k->prev;
    k->prev = k->next = -1;
}

// Links block b into the list after the last block whose free count is
// smaller than b's.
static void linkblk(int b)
{
    rl_smemblk *k = smeml[b];
    int after = -1;
    // The ascending order lets allocsmemblk fill the fullest block first, which gives the emptier
    // ones a chance to drain and be freed.
    for (int i = smemfreeidx; i >= 0 && smeml[i]->nfree < k->nfree; i = smeml[i]->next)
        after = i;
    k->prev = after;
    if (after >= 0) {
        k->next = smeml[after]->next;
        smeml[after]->next = b;
    } else {
        k->next = smemfreeidx;
        smemfreeidx = b;
    }
    if (k->next >= 0)
        smeml[k->next]->prev = b;
}

// A new block with every slot free, entered into smeml and made the head of
// the (empty) list.
static int newblk(void)
{
    int b = 0;
    // Takes the place of a freed block if there is one. Blocks cannot be moved down to close gaps,
    // since each slot stores its block's number.
    while (b < smemn && smeml[b])
        b++;
    if (b == smemn) {
        void *p = smeml;
        if (growarr(&p, smemn, &smemcap, sizeof(rl_smemblk *), RL_BLKTABSTEP) < 0)
            return rl_memerr();
        smeml = static_cast<rl_smemblk **>(p);
    }
    rl_smemblk *k = static_cast<rl_smemblk *>(m_malloc(sizeof(rl_smemblk)));
    if (!k)
        return rl_memerr();
    for (int i = 0; i < RL_BLKSLOTS; i++) {
        // Chains the slots in rising order; the last one ends the chain with -1.
        k->slot[i].u.freenext = i + 1 < RL_BLKSLOTS ? i + 1 : -1;
        k->slot[i].blk = b;
        k->inuse[i] = 0;
    }
    k->nfree = RL_BLKSLOTS;
    k->firstfree = 0;
    // Counted only after the block was allocated, so a failure leaves no unset entry inside smemn.
    if (b == smemn)
        smemn++;
    smeml[b] = k;
    k->prev = k->next = -1;
    linkblk(b);
    return 0;
}

void *allocsmemblk(void)
{
    if (smemfreeidx < 0 && newblk() < 0)
        return nullptr;
    int b = smemfreeidx;
    rl_smemblk *k = smeml[b];
    int s = k->firstfree;
    // A block on the list must have a free slot at firstfree; anything else means that the chain
    // or the marks are damaged.
    if (s < 0 || s >= RL_BLKSLOTS || k->inuse[s]) {
        rl_interror(RL_IE_NOSLOT);
        return nullptr;
    }
    rl_slot *slot = &k->slot[s];
    k->firstfree = slot->u.freenext;
    // The block is the list head and so has the smallest count; taking one more slot cannot break
    // the order. At 0 it leaves the list.
    k->nfree--;
    k->inuse[s] = 1;
    if (k->nfree == 0)
        unlinkblk(b);
    // Clears the descriptor part only: slot->blk must survive, because freesmemblk finds the block
    // through it.
    memset(&slot->u, 0, sizeof slot->u);
    return slot;
}

int freesmemblk(void *p)
{
    // Callers pass the address of the descriptor inside the slot, so the union u has to stay the
    // first member of rl_slot.
    rl_slot *slot = static_cast<rl_slot *>(p);
    int b = slot->blk;
    if (b < 0 || b >= smemn || !smeml[b])
        return rl_interror(RL_IE_BADSLOT);
    rl_smemblk *k = smeml[b];
    ptrdiff_t s = slot - k->slot;
    if (s < 0 || s >= RL_BLKSLOTS || !k->inuse[s])
        return rl_interror(RL_IE_BADSLOT);
    k->inuse[s] = 0;
    // Taken out before the count changes, since the list is sorted by it. A block with no free
    // slot was not linked in the first place.
    if (k->nfree > 0)
        unlinkblk(b);
    k->nfree++;
    // A block that is empty again goes back to the heap at once and leaves a null entry for newblk
    // to reuse. When it was the last block, the array goes too.
    if (k->nfree == RL_BLKSLOTS) {
        m_free(k);
        smeml[b] = nullptr;
        int used = 0;
        for (int i = 0; i < smemn; i++)
            used |= smeml[i] != nullptr;
        if (!used) {
            m_free(smeml);
            smeml = nullptr;
            smemn = smemcap = 0;
        }
        return 0;
    }
    slot->u.freenext = k->firstfree;
    k->firstfree = static_cast<int>(s);
    // Linked anew rather than left in place, because its free count has grown past that of other
    // blocks perhaps.
    linkblk(b);
    return 0;
}

// Frees a table whose descriptors are slots (the blocks themselves go in
// rl_freestores).
static void tabfreeslots(rl_idtab *tab)
{
    m_free(tab->ptrl);
    m_free(tab->idxl);
    *tab = rl_idtab{};
}

// ---------------------------------------------------------------------------
// Subjects, strings, rules

static int cmpname(const void *desc, const void *key, size_t off)
{
    return strcmp(static_cast<const char *>(desc) + off, static_cast<const char *>(key));
}

static int cmpsubj(const void *d, const void *k)
{
    return cmpname(d, k, offsetof(rl_subj_des, name));
}

static int cmpstr(const void *d, const void *k)
{
    return cmpname(d, k, offsetof(rl_str_des, text));
}

static int cmprule(const void *d, const void *k)
{
    return cmpname(d, k, offsetof(rl_rule_des, name));
}

int findsubj(const char *name)
{
    return tabfind(&subjtab, cmpsubj, name);
}

int findstr(const char *text)
{
    return tabfind(&strtab, cmpstr, text);
}

int findrule(const char *name)
{
    return tabfind(&ruletab, cmprule, name);
}

// Get-or-create of the kinds keyed by one name: a new descriptor is set up
// by init (id already set).
template <typename T, typename F>
static T *gcnamed(rl_idtab *tab, keycmp cmp, size_t off, const char *name, F init)
{
    int pos = tabfind(tab, cmp, name);
    if (pos >= 0)
        return static_cast<T *>(tab->ptrl[pos]);
    // Saved at once, because the next search in this table overwrites inspos.
    pos = tab->inspos;
    if (tabreserve(tab) < 0)
        return nullptr;
    T *d = static_cast<T *>(allocnamed(sizeof(T), off, name));
    // The room already reserved simply stays for later; the table's content has not changed.
    if (!d) {
        rl_memerr();
        return nullptr;
    }
    d->id = rl_lowfreeid(tab);
    init(d);
    tabinsert(tab, pos, d, d->id);
    return d;
}

rl_subj_des *gcsubjdes(const char *name)
{
    // A new subject starts with count 0. gcpreddes and gcvardes add the counts, so a caller that
    // creates neither has to release it itself.
    return gcnamed<rl_subj_des>(&subjtab, cmpsubj, offsetof(rl_subj_des, name), name,
                                [](rl_subj_des *d) { d->refs = 0; });
}

rl_str_des *gcstrdes(const char *text)
{
    return gcnamed<rl_str_des>(&strtab, cmpstr, offsetof(rl_str_des, text), text,
                               [](rl_str_des *d) { d->refs = 0; });
}

rl_rule_des *gcruledes(const char *name)
{
    return gcnamed<rl_rule_des>(&ruletab, cmprule, offsetof(rl_rule_des, name), name,
                                [](rl_rule_des *d) {
                                    d->firstpred = -1;
                                    d->refs = 0;
                                    d->loaded = 0;
                                });
}

// One count less on a subject or string; at 0 it is deleted.
template <typename T>
static int relcounted(rl_idtab *tab, int id)
{
    T *d = static_cast<T *>(rl_tabget(tab, id));
    if (!d)
        return rl_interror(RL_IE_NODES);
    // A descriptor that nobody counted yet goes from 0 to -1 and is deleted as well. The rule
    // loader uses this to drop subjects and strings it created in vain.
    if (--d->refs <= 0) {
        tabremove(tab, id);
        m_free(d);
    }
    return 0;
}

int rl_relsubj(int id)
{
    return relcounted<rl_subj_des>(&subjtab, id);
}

int rl_relstr(int id)
{
    return relcounted<rl_str_des>(&strtab, id);
}

// ---------------------------------------------------------------------------
// Predicates and variables

struct predkey {
    int subj;
    const char *name;
    int rule;
};

static int cmpint(int a, int b)
{
    // Compares instead of subtracting, which could overflow for ints far apart.
    return a < b ? -1 : a > b;
}

static int cmppred(const void *d, const void *k)
{
    const rl_pred_des *p = static_cast<const rl_pred_des *>(d);
    const predkey *q = static_cast<const predkey *>(k);
    // Subject, then name, then rule: predicates of the same subject and name lie side by side,
    // which the group handling in gcpreddes and unlinkpred depends on.
    if (p->subj != q->subj)
        return cmpint(p->subj, q->subj);
    int c = strcmp(p->name, q->name);
    if (c != 0)
        return c;
    return cmpint(p->rule, q->rule);
}

// Same subject and name, any rule.
static int samegroup(const rl_pred_des *p, int subj, const char *name)
{
    return p->subj == subj && strcmp(p->name, name) == 0;
}

int findpred(int subj, const char *name, int rule)
{
    predkey k = {subj, name, rule};
    return tabfind(&predtab, cmppred, &k);
}

rl_pred_des *gcpreddes(int subj, const char *name, int rule)
{
    int pos = findpred(subj, name, rule);
    if (pos >= 0)
        return static_cast<rl_pred_des *>(predtab.ptrl[pos]);
    pos = predtab.inspos;
    rl_subj_des *s = static_cast<rl_subj_des *>(rl_tabget(&subjtab, subj));
    rl_rule_des *r = rule >= 0 ? static_cast<rl_rule_des *>(rl_tabget(&ruletab, rule)) : nullptr;
    // A rule below 0 is allowed and makes a predicate that belongs to no rule; it enters no rule's
    // list.
    if (!s || (rule >= 0 && !r)) {
        rl_interror(RL_IE_NODES);
        return nullptr;
    }
    if (tabreserve(&predtab) < 0)
        return nullptr;
    rl_pred_des *p = static_cast<rl_pred_des *>(
        allocnamed(sizeof(rl_pred_des), offsetof(rl_pred_des, name), name));
    if (!p) {
        rl_memerr();
        return nullptr;
    }
    p->id = rl_lowfreeid(&predtab);
    p->plain = p->cond = -1;
    p->subj = subj;
    p->rule = rule;
    // All predicates of one subject and name share a group number, which is the id of one of them.
    // A new one starts with its own id and takes over the number of an equal neighbour.
    p->group = p->id;
    const rl_pred_des *nb = nullptr;
    // Looking at the two neighbours is enough: any other member of the group would lie directly
    // before or behind the insertion position.
    if (pos > 0 && samegroup(static_cast<rl_pred_des *>(predtab.ptrl[pos - 1]), subj, name))
        nb = static_cast<rl_pred_des *>(predtab.ptrl[pos - 1]);
    else if (pos < predtab.ptrn
             && samegroup(static_cast<rl_pred_des *>(predtab.ptrl[pos]), subj, name))
        nb = static_cast<rl_pred_des *>(predtab.ptrl[pos]);
    if (nb)
        p->group = nb->group;
    p->prev = -1;
    p->next = -1;
    if (r) {
        // Put at the front of the rule's list, so the list runs from the newest predicate to the
        // oldest.
        p->next = r->firstpred;
        if (r->firstpred >= 0)
            static_cast<rl_pred_des *>(rl_tabget(&predtab, r->firstpred))->prev = p->id;
        r->firstpred = p->id;
    }
    p->selected = 0;
    tabinsert(&predtab, pos, p, p->id);
    s->refs++;
    return p;
}

int delpred(int id)
{
    int subj;
    // The subject's id is handed back because the predicate is already freed when its count is
    // released.
    if (unlinkpred(id, &subj) < 0)
        return -1;
    return rl_relsubj(subj);
}

int unlinkpred(int id, int *subj)
{
    rl_pred_des *p = static_cast<rl_pred_des *>(rl_tabget(&predtab, id));
    if (!p)
        return rl_interror(RL_IE_NODES);
    if (p->prev >= 0) {
        rl_pred_des *q = static_cast<rl_pred_des *>(rl_tabget(&predtab, p->prev));
        if (!q)
            return rl_interror(RL_IE_NODES);
        // The list of a rule is linked by ids in both directions. Without a prev the predicate is
        // the rule's first one, or has no rule at all and nothing to repair.
        q->next = p->next;
    } else if (p->rule >= 0) {
        rl_rule_des *r = static_cast<rl_rule_des *>(rl_tabget(&ruletab, p->rule));
        if (!r)
            return rl_interror(RL_IE_NODES);
        r->firstpred = p->next;
    }
    if (p->next >= 0) {
        rl_pred_des *q = static_cast<rl_pred_des *>(rl_tabget(&predtab, p->next));
        if (!q)
            return rl_interror(RL_IE_NODES);
        q->prev = p->prev;
    }
    int pos = tabremove(&predtab, id);
    // Otherwise the number would stay in use after its owner is gone, and a later predicate that
    // gets the same id could seem to belong to this group.
    if (p->group == id) {
        // The group's id leaves with p: the others take the id of the first
        // remaining member of the run around p's place.
        int lo = pos, hi = pos;
        // After tabremove, pos holds the predicate that followed p. With members at 4, 5, 6 and
        // the one at 5 removed, the rest lie at 4 and 5 and the two loops widen the range to 4..6,
        // hi exclusive.
        while (lo > 0 && samegroup(static_cast<rl_pred_des *>(predtab.ptrl[lo - 1]), p->subj, p->name))
            lo--;
        while (hi < predtab.ptrn
               && samegroup(static_cast<rl_pred_des *>(predtab.ptrl[hi]), p->subj, p->name))
            hi++;
        if (lo < hi) {
            int g = static_cast<rl_pred_des *>(predtab.ptrl[lo])->id;
            for (int i = lo; i < hi; i++)
                static_cast<rl_pred_des *>(predtab.ptrl[i])->group = g;
        }
    }
    *subj = p->subj;
    m_free(p);
    return 0;
}

struct varkey {
    int subj;
    const char *name;
};

static int cmpvar(const void *d, const void *k)
{
    const rl_var_des *v = static_cast<const rl_var_des *>(d);
    const varkey *q = static_cast<const varkey *>(k);
    if (v->subj != q->subj)
        return cmpint(v->subj, q->subj);
    return strcmp(v->name, q->name);
}

int findvar(int subj, const char *name)
{
    varkey k = {subj, name};
    return tabfind(&vartab, cmpvar, &k);
}

rl_var_des *gcvardes(int subj, const char *name)
{
    int pos = findvar(subj, name);
    if (pos >= 0)
        return static_cast<rl_var_des *>(vartab.ptrl[pos]);
    pos = vartab.inspos;
    rl_subj_des *s = static_cast<rl_subj_des *>(rl_tabget(&subjtab, subj));
    if (!s) {
        rl_interror(RL_IE_NODES);
        return nullptr;
    }
    if (tabreserve(&vartab) < 0)
        return nullptr;
    rl_var_des *v = static_cast<rl_var_des *>(
        allocnamed(sizeof(rl_var_des), offsetof(rl_var_des, name), name));
    if (!v) {
        rl_memerr();
        return nullptr;
    }
    v->id = rl_lowfreeid(&vartab);
    v->refs = 0;
    // -1 stands for no value; otherwise it is the first node of a chain linked by next. A type of
    // -1 lets the loader's first definition set it.
    v->value = -1;
    v->type = -1;
    v->subj = subj;
    v->depth = 0;
    tabinsert(&vartab, pos, v, v->id);
    s->refs++;
    return v;
}

int rl_relvar(int id)
{
    rl_var_des *v = static_cast<rl_var_des *>(rl_tabget(&vartab, id));
    if (!v)
        return rl_interror(RL_IE_NODES);
    // Used also for a variable with count 0, which then goes at once.
    if (--v->refs > 0)
        return 0;
    tabremove(&vartab, id);
    // Copied out because v is freed before its value chain and its subject are dealt with.
    int subj = v->subj;
    int val = v->value;
    m_free(v);
    int r = 0;
    while (val >= 0) {
        rl_node_des *n = static_cast<rl_node_des *>(rl_tabget(&nodetab, val));
        if (!n)
            return rl_interror(RL_IE_NODES);
        // Read before rl_delnode, which gives up the slot that holds the link.
        int next = n->next;
        if (rl_delnode(val) < 0)
            r = -1;
        val = next;
    }
    if (rl_relsubj(subj) < 0)
        r = -1;
    return r;
}

// ---------------------------------------------------------------------------
// Nodes

struct nodekey {
    int type;
    int ival;
    double dval;
    int index;
};

// A total order of doubles: NaN after every number.
static int cmpdbl(double a, double b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    if (a == b)
        return 0;
    // Reached only when at least one side is NaN. NaN against 1.0 gives 1 - 0 = 1, 1.0 against NaN
    // gives -1, and two NaNs count as equal, so the binary search keeps a consistent order.
    return (a != a) - (b != b);
}

static int strpos(int id)
{
    // Positions in strtab shift when strings come and go, but the order among the remaining
    // strings does not, so string nodes stay sorted by text.
    return id >= 0 && id < strtab.idxn ? strtab.idxl[id] : -1;
}

static int cmpnode(const void *d, const void *k)
{
    const rl_node_des *n = static_cast<const rl_node_des *>(d);
    const nodekey *q = static_cast<const nodekey *>(k);
    if (n->type != q->type)
        return cmpint(n->type, q->type);
    switch (n->type) {
    case RL_NT_INT:
        return cmpint(n->ival, q->ival);
    case RL_NT_DBL:
        return cmpdbl(n->dval, q->dval);
    case RL_NT_STR:
        return cmpint(strpos(n->index), strpos(q->index));
    case RL_NT_VARREF:
        return cmpint(n->index, q->index);
    // Nodes of the remaining types are all equal to each other within their type. They form one
    // run, and findnode can only tell that such a type occurs.
    default:
        return 0;
    }
}

int findnode(int type, int ival, double dval, int index)
{
    nodekey k = {type, ival, dval, index};
    return tabfind(&nodetab, cmpnode, &k);
}

rl_node_des *rl_newnode(int type, int vtype, int rule, int ival, double dval, int index)
{
    rl_str_des *s = nullptr;
    rl_var_des *v = nullptr;
    // The string or variable is looked up before anything is allocated, so a bad index leaves the
    // stores unchanged.
    if (type == RL_NT_STR && !(s = static_cast<rl_str_des *>(rl_tabget(&strtab, index)))) {
        rl_interror(RL_IE_NODES);
        return nullptr;
    }
    if ((type == RL_NT_VARREF || type == RL_NT_QSET)
        && !(v = static_cast<rl_var_des *>(rl_tabget(&vartab, index)))) {
        rl_interror(RL_IE_NODES);
        return nullptr;
    }
    if (tabreserve(&nodetab) < 0)
        return nullptr;
    rl_slot *slot = static_cast<rl_slot *>(allocsmemblk());
    if (!slot)
        return nullptr;
    rl_node_des *n = &slot->u.node;
    n->dval = dval;
    n->ival = ival;
    n->index = index;
    n->type = type;
    n->vtype = vtype;
    n->id = rl_lowfreeid(&nodetab);
    n->rule = rule;
    n->next = n->first = n->parent = -1;
    n->evaluated = 0;
    nodekey k = {type, ival, dval, index};
    // Many nodes may have equal keys, unlike in the other tables. With `after` set, a new one goes
    // behind its equals, which keeps them in order of creation.
    tabsearch(&nodetab, 0, nodetab.ptrn, cmpnode, &k, 1);
    tabinsert(&nodetab, nodetab.inspos, n, n->id);
    // Counts are taken last, when nothing can fail any more; rl_delnode gives them back.
    if (s)
        s->refs++;
    if (v)
        v->refs++;
    return n;
}

int rl_delnode(int id)
{
    rl_node_des *n = static_cast<rl_node_des *>(rl_tabget(&nodetab, id));
    if (!n)
        return rl_interror(RL_IE_NODES);
    // Copied because the slot is gone by the time the string or variable is released.
    int type = n->type, index = n->index;
    // An operator whose result was evaluated to a string counts on that string through index, just
    // like a string constant.
    int strref = type == RL_NT_STR
                 || (type >= RL_NT_OPER && n->evaluated && n->vtype == RL_VT_STR && index >= 0);
    int varref = type == RL_NT_VARREF || type == RL_NT_QSET;
    // The node leaves its table before the string does, so no node in the sorted order refers to a
    // string already deleted.
    tabremove(&nodetab, id);
    if (freesmemblk(n) < 0)
        return -1;
    if (strref)
        return rl_relstr(index);
    if (varref)
        return rl_relvar(index);
    return 0;
}

// ---------------------------------------------------------------------------
// Objects

static int bucket(int objclass, int extid)
{
    // Only the low 16 bits take part, so ids 1 and 65537 of one class share a bucket; cmpobj,
    // which compares the whole numbers, keeps them apart. The masks also keep the sum below the
    // range of a 32-bit unsigned.
    unsigned c = static_cast<unsigned>(objclass) & 0xffffu;
    unsigned e = static_cast<unsigned>(extid) & 0xffffu;
    return static_cast<int>((c * 7253u + e * 2503u) % RL_NBUCKETS);
}

static int bucketend(int h)
{
    // A bucket ends where the next one starts, the last one at the end of the table. Equal starts
    // mean an empty bucket.
    return h + 1 < RL_NBUCKETS ? objhashtab[h + 1] : objtab.ptrn;
}

struct objkey {
    int objclass;
    int extid;
};

static int cmpobj(const void *d, const void *k)
{
    const rl_obj_des *o = static_cast<const rl_obj_des *>(d);
    const objkey *q = static_cast<const objkey *>(k);
    if (o->objclass != q->objclass)
        return cmpint(o->objclass, q->objclass);
    return cmpint(o->extid, q->extid);
}

int findobj(int objclass, int extid)
{
    int h = bucket(objclass, extid);
    objkey k = {objclass, extid};
    // Searches one bucket only, so a miss leaves inspos inside that bucket, or at its start when
    // it is empty.
    return tabsearch(&objtab, objhashtab[h], bucketend(h), cmpobj, &k, 0);
}

rl_obj_des *gcobjdes(int objclass, int extid, int objid, rl_attrfunc fn)
{
    int pos = findobj(objclass, extid);
    // An object that is already known is returned as it is: objid and fn are then ignored.
    if (pos >= 0)
        return static_cast<rl_obj_des *>(objtab.ptrl[pos]);
    pos = objtab.inspos;
    if (objid < 0)
        objid = rl_lowfreeid(&objtab);
    // A wanted id must be free or the next new one, because tabinsert extends the index by a
    // single place.
    if (!idfree(&objtab, objid)) {
        rl_interror(RL_IE_NODES);
        return nullptr;
    }
    if (tabreserve(&objtab) < 0)
        return nullptr;
    rl_slot *slot = static_cast<rl_slot *>(allocsmemblk());
    if (!slot)
        return nullptr;
    rl_obj_des *o = &slot->u.obj;
    o->extid = extid;
    o->objclass = objclass;
    o->id = objid;
    o->comb = -1;
    o->attrfn = fn;
    tabinsert(&objtab, pos, o, objid);
    // The new object pushes up the start of each later bucket, while its own bucket keeps its
    // start.
    for (int h = bucket(objclass, extid) + 1; h < RL_NBUCKETS; h++)
        objhashtab[h]++;
    return o;
}

int delobj(int id)
{
    rl_obj_des *o = static_cast<rl_obj_des *>(rl_tabget(&objtab, id));
    if (!o)
        return rl_interror(RL_IE_NODES);
    int pos = tabremove(&objtab, id);
    // Mirrors gcobjdes: later buckets start behind pos, the object's own bucket at pos or before
    // it.
    for (int h = 0; h < RL_NBUCKETS; h++)
        if (objhashtab[h] > pos)
            objhashtab[h]--;
    return freesmemblk(o);
}

// ---------------------------------------------------------------------------
// Combinations

struct combkey {
    const int *rulel;
    int rulen;
};

static int cmpcomb(const void *d, const void *k)
{
    const rl_comb_des *c = static_cast<const rl_comb_des *>(d);
    const combkey *q = static_cast<const combkey *>(k);
    // Ordered like words: {2, 5} comes before {2, 5, 7}, and both before {3}. The order of the
    // rules counts, so {5, 2} is a combination of its own.
    for (int i = 0; i < c->rulen && i < q->rulen; i++)
        if (c->rulel[i] != q->rulel[i])
            return cmpint(c->rulel[i], q->rulel[i]);
    return cmpint(c->rulen, q->rulen);
}

int findcomb(const int *rulel, int rulen)
{
    combkey k = {rulel, rulen};
    return tabfind(&combtab, cmpcomb, &k);
}

rl_comb_des *gccombdes(const int *rulel, int rulen)
{
    int pos = findcomb(rulel, rulen);
    if (pos >= 0)
        return static_cast<rl_comb_des *>(combtab.ptrl[pos]);
    pos = combtab.inspos;
    // All rules are checked first, so the counting loop at the end needs no checks and no counts
    // have to be taken back.
    for (int i = 0; i < rulen; i++)
        if (!rl_tabget(&ruletab, rulel[i])) {
            rl_interror(RL_IE_NODES);
            return nullptr;
        }
    if (tabreserve(&combtab) < 0)
        return nullptr;
    // Asks for at least one element, so that an empty list does not request zero bytes.
    int *l = static_cast<int *>(m_malloc(static_cast<size_t>(rulen > 0 ? rulen : 1) * sizeof(int)));
    if (!l) {
        rl_memerr();
        return nullptr;
    }
    rl_slot *slot = static_cast<rl_slot *>(allocsmemblk());
    if (!slot) {
        m_free(l);
        return nullptr;
    }
    // The combination owns this copy; the caller's list is not kept.
    m_bytecopy(l, rulel, static_cast<size_t>(rulen) * sizeof(int));
    rl_comb_des *c = &slot->u.comb;
    c->rulel = l;
    c->rulen = rulen;
    c->objl = nullptr;
    c->objn = c->objcap = 0;
    c->id = rl_lowfreeid(&combtab);
    tabinsert(&combtab, pos, c, c->id);
    for (int i = 0; i < rulen; i++)
        static_cast<rl_rule_des *>(rl_tabget(&ruletab, rulel[i]))->refs++;
    return c;
}

// Position of objid in the combination's ascending object list, or where it
// would go (negative: -(position) - 1).
static int combobjpos(const rl_comb_des *c, int objid)
{
    int lo = 0, hi = c->objn;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (c->objl[mid] == objid)
            return mid;
        if (c->objl[mid] < objid)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -lo - 1;
}

int regcombobj(rl_comb_des *c, int objid)
{
    int pos = combobjpos(c, objid);
    // Registering the same object twice is harmless and leaves a single entry.
    if (pos >= 0)
        return 0;
    pos = -pos - 1;
    void *p = c->objl;
    if (growarr(&p, c->objn, &c->objcap, sizeof(int), RL_COMBOBJSTEP) < 0)
        return rl_memerr();
    c->objl = static_cast<int *>(p);
    memmove(&c->objl[pos + 1], &c->objl[pos], (c->objn - pos) * sizeof(int));
    c->objl[pos] = objid;
    c->objn++;
    return 0;
}

int unregcombobj(rl_comb_des *c, int objid)
{
    int pos = combobjpos(c, objid);
    if (pos < 0)
        return rl_interror(RL_IE_NODES);
    c->objn--;
    memmove(&c->objl[pos], &c->objl[pos + 1], (c->objn - pos) * sizeof(int));
    // The list is freed with its last object, but the combination itself stays until delcomb.
    if (c->objn == 0) {
        m_free(c->objl);
        c->objl = nullptr;
        c->objcap = 0;
    }
    return 0;
}

int delrule(int id)
{
    rl_rule_des *r = static_cast<rl_rule_des *>(rl_tabget(&ruletab, id));
    if (!r)
        return rl_interror(RL_IE_NODES);
    int res = 0;
    // delpred frees only the descriptors. The entries and conditions of a predicate are nodes of
    // the rule and go in the walk below.
    while (r->firstpred >= 0)
        if (delpred(r->firstpred) < 0)
            return -1;
    // By id, so that nodes deleted on the way (values of a variable that
    // goes) do not disturb the walk.
    for (int n = 0; n < nodetab.idxn; n++) {
        rl_node_des *d = static_cast<rl_node_des *>(rl_tabget(&nodetab, n));
        if (d && d->rule == id && rl_delnode(n) < 0)
            res = -1;
    }
    tabremove(&ruletab, id);
    m_free(r);
    return res;
}

int delcomb(int id)
{
    rl_comb_des *c = static_cast<rl_comb_des *>(rl_tabget(&combtab, id));
    if (!c)
        return rl_interror(RL_IE_NODES);
    int res = 0;
    for (int i = 0; i < c->rulen; i++) {
        rl_rule_des *r = static_cast<rl_rule_des *>(rl_tabget(&ruletab, c->rulel[i]));
        if (!r) {
            res = rl_interror(RL_IE_NODES);
            // A missing rule is noted as an error, but the others still lose their count and the
            // combination is still removed.
            continue;
        }
        // The last combination that uses a rule takes the rule with it.
        if (--r->refs <= 0 && delrule(c->rulel[i]) < 0)
            res = -1;
    }
    tabremove(&combtab, id);
    m_free(c->rulel);
    m_free(c->objl);
    if (freesmemblk(c) < 0)
        res = -1;
    return res;
}

// ---------------------------------------------------------------------------
// Whole stores

void rl_freestores(void)
{
    tabfreeheap(&subjtab);
    tabfreeheap(&strtab);
    tabfreeheap(&ruletab);
    tabfreeheap(&predtab);
    tabfreeheap(&vartab);
    // These two lists are heap blocks of their own, and their pointers sit in the slots, so they
    // must be freed before the slot blocks.
    for (int i = 0; i < combtab.ptrn; i++) {
        rl_comb_des *c = static_cast<rl_comb_des *>(combtab.ptrl[i]);
        m_free(c->rulel);
        m_free(c->objl);
    }
    tabfreeslots(&combtab);
    tabfreeslots(&objtab);
    tabfreeslots(&nodetab);
    // Frees whole blocks without going through freesmemblk: the tables are already empty and
    // counts no longer matter. Freed places are null here.
    for (int i = 0; i < smemn; i++)
        m_free(smeml[i]);
    m_free(smeml);
    smeml = nullptr;
    smemn = smemcap = 0;
    // Together with the zeroed buckets this brings back the starting state, so the stores can be
    // filled again.
    smemfreeidx = -1;
    memset(objhashtab, 0, sizeof objhashtab);
}
