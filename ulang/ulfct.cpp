// System-function table, the built-in index-access set, the UL global
// variables and the interpreter's start.
#include <string.h>

#include "ulang/ulint.h"
#include "ulang/ulvalint.h"

// Keeps the table through which system functions are looked up by number, a name-sorted list of
// global variables, and the index-access set in use. uli_init fills the table with ul_0 and then
// enters the three variable functions, so families and a host index set have to be installed after
// it. Programs reach the variables through the ulf_ wrappers, which read the value stack, or by
// index through the built-in set. Both routes work on the same sorted list, so an index is just a
// position in it.
ul_sysfct_fn uli_fcttable[UL_FCTMAX];
ul_idxfcts uli_idxset;

// Fills the unavailable slots in place of a null pointer, so a caller of uli_getfct can call what
// it gets without a test.
int ul_0(ul_program_image *, ul_value *)
{
    uli_errstat = 10;
    return -1;
}

int uli_regfcts(const ul_fctentry *tab, int n)
{
    // The whole family is checked before anything is entered, so one bad row leaves the table
    // untouched.
    for (int k = 0; k < n; k++)
        if (tab[k].number < 0 || tab[k].number >= UL_FCTMAX || !tab[k].fn) {
            uli_errstat = -2;
            return -1;
        }
    // A row not offered to the current caller type is passed over silently and the result is still
    // 0. uli_callertype must therefore be set before this runs.
    for (int k = 0; k < n; k++)
        if (ul_sysfct[tab[k].number].callermask & uli_callertype)
            uli_fcttable[tab[k].number] = tab[k].fn;
    return 0;
}

ul_sysfct_fn uli_getfct(int f)
{
    if (f < 0 || f >= UL_FCTMAX)
        return ul_0;
    return uli_fcttable[f];
}

// ---- UL global variables -------------------------------------------------------------

// One variable: its value (int, double, char or string) and its name.
struct ul_globvar {
    ul_value val;
    char name[1];
};

static ul_globvar **uli_globvarl;
static int uli_globvarn, uli_maxglobvar;

// Binary search in strcmp order. *ins is written only on a miss and is the place that keeps the
// list sorted: for "d" in a, c, e the search ends with lo = 2, just before e.
static int findvar(const char *name, int *ins)
{
    int lo = 0, hi = uli_globvarn - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int r = strcmp(name, uli_globvarl[mid]->name);
        if (r == 0)
            return mid;
        if (r < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    *ins = lo;
    return -1;
}

static bool storable(int t)
{
    return t == UL_TINT || t == UL_TDBL || t == UL_TCHR || t == UL_TSTR;
}

int ul_varset(const char *name, const ul_value *v)
{
    if (!name || !*name)
        return -1;
    if (!storable(v->type))
        return -2;
    int ins = 0;
    int k = findvar(name, &ins);
    if (k < 0) {
        size_t len = strlen(name);
        // name[1] already has room for the terminator, so adding len is enough.
        ul_globvar *g = static_cast<ul_globvar *>(uli_malloc(sizeof(ul_globvar) + len));
        if (!g)
            return -1;
        // The block is raw memory, so the value is made a defined void before uli_copyvalue gets
        // it as a target.
        g->val = ul_value{0.0, nullptr, 0, 0, UL_TVOID};
        memcpy(g->name, name, len + 1);
        void *l = uli_globvarl;
        int n = uli_globvarn;
        if (uli_alloclistelem(&l, &n, &uli_maxglobvar, sizeof(ul_globvar *), 10) < 0) {
            uli_globvarl = static_cast<ul_globvar **>(l);
            m_free(g);
            uli_globvarn = 0;
            return -1;
        }
        uli_globvarl = static_cast<ul_globvar **>(l);
        // n already counts the new slot. With three old entries and ins = 2, n is 4 and one
        // pointer moves up.
        memmove(&uli_globvarl[ins + 1], &uli_globvarl[ins],
                static_cast<size_t>(n - 1 - ins) * sizeof(ul_globvar *));
        uli_globvarl[ins] = g;
        uli_globvarn = n;
        k = ins;
    }
    uli_copyvalue(&uli_globvarl[k]->val, v);
    return 0;
}

int ul_varget(const char *name, ul_value *v)
{
    if (!name || !*name)
        return -1;
    int ins = 0;
    int k = findvar(name, &ins);
    if (k < 0)
        return -1;
    const ul_value &s = uli_globvarl[k]->val;
    // A void target takes any stored type; otherwise the types must match exactly, with no
    // conversion between int and double.
    if (v->type != UL_TVOID && v->type != s.type)
        return -2;
    uli_copyvalue(v, &s);
    return 0;
}

int ul_vardelete(const char *name)
{
    if (!name || !*name)
        return -1;
    int ins = 0;
    int k = findvar(name, &ins);
    if (k < 0)
        return -1;
    uli_freevalue(&uli_globvarl[k]->val);
    m_free(uli_globvarl[k]);
    // Closes the gap: removing k = 1 of four entries moves two pointers down. Later variables lose
    // one from their index, so indexes held across a deletion no longer fit.
    memmove(&uli_globvarl[k], &uli_globvarl[k + 1],
            static_cast<size_t>(uli_globvarn - k - 1) * sizeof(ul_globvar *));
    uli_globvarn--;
    return 0;
}

int uli_globvarcount()
{
    return uli_globvarn;
}

int idx_loadglobalvar(int index, int member, ul_value *v)
{
    if (index < 0 || index >= uli_globvarn)
        return 0;
    const ul_globvar *g = uli_globvarl[index];
    if (member == 0)
        return uli_setstr(v, g->name) < 0 ? -1 : 0;
    if (member == 1)
        uli_setint(v, g->val.type);
    return 0;
}

void uli_varreset()
{
    for (int k = 0; k < uli_globvarn; k++) {
        uli_freevalue(&uli_globvarl[k]->val);
        m_free(uli_globvarl[k]);
    }
    m_free(uli_globvarl);
    uli_globvarl = nullptr;
    uli_globvarn = uli_maxglobvar = 0;
}

// The system functions of the variables: varset(name, value),
// varget(name, variable by reference), vardelete(name); each returns the
// int of the operation.
static int ulf_varset(ul_program_image *img, ul_value *res)
{
    const ul_value *name = uli_exstkget(img, 1), *v = uli_exstkget(img, 2);
    if (!name || !v)
        uli_setint(res, -1);
    else
        uli_setint(res, ul_varset(uli_strget(name), v));
    return 0;
}

// The second argument is changed in place on the stack. A failed lookup becomes the int result,
// while the return of 0 lets the run go on.
static int ulf_varget(ul_program_image *img, ul_value *res)
{
    const ul_value *name = uli_exstkget(img, 1);
    ul_value *v = uli_exstkget(img, 2);
    if (!name || !v)
        uli_setint(res, -1);
    else
        uli_setint(res, ul_varget(uli_strget(name), v));
    return 0;
}

static int ulf_vardelete(ul_program_image *img, ul_value *res)
{
    const ul_value *name = uli_exstkget(img, 1);
    uli_setint(res, name ? ul_vardelete(uli_strget(name)) : -1);
    return 0;
}

static const ul_fctentry varfcts[] = {
    {454, ulf_vardelete},
    {455, ulf_varget},
    {456, ulf_varset},
};

// ---- Built-in index access: GLOBALVAR only --------------------------------------------

namespace {

const int IDX_GLOBALVAR = 17;

int bi_castoiv(void *, int, int, int, int, int *res)
{
    *res = -1;
    return 0;
}

int bi_getidx(void *, int t, int cursor, int *res)
{
    *res = -1;
    if (t == IDX_GLOBALVAR) {
        // Widened so that adding 1 to the largest int cursor cannot overflow. With three
        // variables, cursor -1 gives 0, 1 gives 2, and 2 gives -1.
        long long next = cursor < 0 ? 0 : static_cast<long long>(cursor) + 1;
        if (next < uli_globvarn)
            *res = static_cast<int>(next);
    }
    return 0;
}

int bi_getidxof(void *, int, int, int, int, int *res)
{
    *res = -1;
    return 0;
}

int bi_loadiv(void *, int t, int i, int member, ul_value *v)
{
    if (t == IDX_GLOBALVAR)
        return idx_loadglobalvar(i, member, v);
    return 0;
}

int bi_loadoiv(void *, int, int, int, int, int, ul_value *)
{
    return 0;
}

const ul_idxfcts builtin = {bi_castoiv, bi_getidx, bi_getidxof, bi_loadiv, bi_loadoiv, nullptr};

} // namespace

void uli_setidxfcts(const ul_idxfcts *set)
{
    // The set is copied by value, so the caller's structure need not outlive the call.
    uli_idxset = set ? *set : builtin;
}

void uli_fctreset()
{
    for (int k = 0; k < UL_FCTMAX; k++)
        uli_fcttable[k] = ul_0;
    uli_idxset = builtin;
}

// ---- Start ------------------------------------------------------------------------------------

int uli_init(int callertype)
{
    uli_callertype = callertype;
    progl = nullptr;
    progn = maxprogn = 0;
    uli_globvarl = nullptr;
    uli_globvarn = uli_maxglobvar = 0;
    uli_fctreset();
    // Must follow uli_fctreset, which would wipe these entries, and the setting of uli_callertype,
    // which filters them. The count has to match the rows of varfcts.
    uli_regfcts(varfcts, 3);
    uli_errstat = 0;
    uli_curpc = 0;
    return 0;
}

void uli_reset(int callertype)
{
    // Ends only because unloading lowers progn. The name is copied to a local buffer so that the
    // argument does not point into the program being unloaded.
    while (progn > 0) {
        char name[ULI_MAXNAME + 1];
        memcpy(name, progl[0]->name, sizeof name);
        uli_progunload(name);
    }
    m_free(progl);
    // The releases come before uli_init, which sets the list pointers to null without freeing what
    // they hold.
    uli_varreset();
    uli_init(callertype);
}
