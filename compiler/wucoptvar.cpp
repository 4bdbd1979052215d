// The optimiser's driver, removal of unreferenced functions, parameters,
// variables, structures, libraries and the grammar, constant propagation into
// functions and variables, and the constant pools; see wucoptim.h.
#include <string.h>

#include <algorithm>

#include "base/memalloc.h"
#include "compiler/wuc_if.h"
#include "compiler/wuccheck.h"
#include "compiler/wuccode.h"
#include "compiler/wucmsg.h"
#include "compiler/wucoptim.h"
#include "compiler/wucsym.h"

namespace compiler {

namespace {

// Short names of the job and its cells.
auto &cell = wuc_optcell;
auto &P = wuc_optjob;


// An area of a linked library (dynamically or statically linked).
bool libarea(int area)
{
    return area >= 0 && area < P()->libareabase;
}

bool dllarea(int area)
{
    return libarea(area) && P()->areal[area]->kind == 0;
}

bool validrange(const wuc_ufct *f)
{
    return f->start >= 0 && f->start <= f->end && f->end < P()->cmdn;
}

// A zeroed array of n bytes (at least one), or null after a memory error.
unsigned char *flags(int n)
{
    auto *p = static_cast<unsigned char *>(wuc_malloc(static_cast<size_t>(n > 0 ? n : 1)));
    if (p)
        memset(p, 0, static_cast<size_t>(n > 0 ? n : 1));
    return p;
}

int *ints(int n)
{
    return static_cast<int *>(wuc_malloc(sizeof(int) * static_cast<size_t>(n > 0 ? n : 1)));
}

// Warning with the line and source file of a cell.
void warnat(int msg, int level, int c, const char *arg)
{
    setsfname(P(), c);
    wuc_prtwrn(2, msg, level, c >= 0 && c < P()->cmdn ? cell(c).line : 0, arg);
}

void warn(int msg, int level, const char *arg)
{
    wuc_prtwrn(2, msg, level, 0, arg);
}

// Instructions of the range first .. last (removed cells skipped).
template <typename F>
void eachinstr(int first, int last, F fn)
{
    for (int c = wuc_live(first); c <= last && c < P()->cmdn;) {
        int next = wuc_nextinstr(c);
        fn(c);
        c = next;
    }
}

bool isconstop(int op)
{
    return op == UL_LOADINT || op == UL_LOADCHR || op == UL_LOADDBL || op == UL_LOADSTR;
}

// Removes the functions marked gone (their code is already removed): the
// records are freed and later function numbers move down.
void dropufcts(const unsigned char *gone)
{
    wuc_prog *pp = P();
    int *map = ints(pp->ufctn);
    if (!map)
        return;
    int k = 0;
    for (int f = 0; f < pp->ufctn; f++) {
        map[f] = gone[f] ? -1 : k;
        if (gone[f])
            wuc_freeufct(pp->ufctl[f]);
        else
            pp->ufctl[k++] = pp->ufctl[f];
    }
    pp->ufctn = k;
    for (int c = 0; c < pp->cmdn; c++)
        if (cell(c).kind == UL_OKUFCT && cell(c).value >= 0 && map[cell(c).value] >= 0)
            cell(c).value = map[cell(c).value];
    m_free(map);
}

// Rewrites an access to a variable that goes away: its store drops the
// value, its load pushes an empty one, its array store drops index and value,
// its array load goes (leaving the index). 1 when the instruction was one of
// the four.
int dropaccess(int c, int store, int load, int storea, int loada)
{
    int op = cell(c).value;
    if (op == store)
        wuc_setinstr(c, UL_POPT, 0, 0);
    else if (op == load)
        wuc_setinstr(c, UL_PUSH, UL_OKINT, 1);
    else if (op == storea)
        wuc_setinstr(c, UL_POP, UL_OKINT, 2);
    else if (op == loada)
        wuc_removeinstr(c);
    else
        return 0;
    return 1;
}

// Removes the globals marked gone: their instructions from the first own cell
// on are rewritten (a store drops its value, a load pushes an empty one), the
// records freed and later globals move down. The number of rewrites.
int dropgvars(const unsigned char *gone)
{
    wuc_prog *pp = P();
    int changes = 0;
    eachinstr(wuc_opt.firstcmd, pp->cmdn - 1, [&](int c) {
        int o = wuc_operand(c);
        if (o < 0 || cell(o).kind != UL_OKGVAR || cell(o).value < 0 ||
            cell(o).value >= pp->gvarn || !gone[cell(o).value])
            return;
        changes += dropaccess(c, UL_STOREV, UL_LOADV, UL_STOREAV, UL_LOADAV);
    });
    int *map = ints(pp->gvarn);
    if (!map)
        return changes;
    int k = 0;
    for (int g = 0; g < pp->gvarn; g++) {
        map[g] = gone[g] ? -1 : k;
        if (gone[g]) {
            wuc_freevalue(&pp->gvarl[g]->val);
            m_free(pp->gvarl[g]);
            changes++;
        } else {
            pp->gvarl[k] = pp->gvarl[g];
            pp->gvarl[k]->val.number = k;
            k++;
        }
    }
    pp->gvarn = k;
    for (int c = 0; c < pp->cmdn; c++)
        if (cell(c).kind == UL_OKGVAR && cell(c).value >= 0 && map[cell(c).value] >= 0)
            cell(c).value = map[cell(c).value];
    m_free(map);
    return changes;
}

// Ends a pass: removed cells squeezed out, counts taken afresh.
int passend(int changes)
{
    if (wuc_opt.ndead > 0)
        wuc_squeeze();
    return changes;
}

} // namespace

// ---- Unreferenced objects --------------------------------------------------------

int unrefbnf()
{
    wuc_prog *pp = P();
    if (pp->kind != 2 || !wuc_bnfflag)
        return 0;
    for (int c = wuc_opt.firstcmd; c < pp->cmdn; c++) {
        const wuc_cmd &x = cell(c);
        if (x.kind == UL_OKSFCT && x.value >= 0 && x.value < UL_FCTMAX &&
            (strcmp(ul_fcttab[x.value].name, "synparsefile") == 0 ||
             strcmp(ul_fcttab[x.value].name, "synparsestring") == 0))
            return 0;
    }
    warn(WRNUNREFBNF, 1, nullptr);
    wuc_bnfflag = 0;
    return 1;
}

int unreffct()
{
    wuc_prog *pp = P();
    unsigned char *ref = flags(pp->ufctn), *gone = flags(pp->ufctn);
    if (!ref || !gone || initufctrefs(pp, ref) < 0) {
        m_free(ref);
        m_free(gone);
        return 0;
    }
    bool any = false;
    for (int f = pp->ufctn - 1; f >= wuc_opt.firstufct; f--) {
        if (ref[f])
            continue;
        wuc_ufct *u = pp->ufctl[f];
        if (libarea(u->area)) {
            if (u->storeclass != 1)
                warn(WRNUNREFUFCTL, 4, u->name);
        } else {
            warnat(WRNUNREFUFCT, 2, u->start, u->name);
        }
        if (validrange(u) && wuc_removecmdrng(u->start, u->end) < 0)
            break;
        gone[f] = 1;
        any = true;
    }
    if (any) {
        wuc_squeeze();
        dropufcts(gone);
        initrefs();
    }
    m_free(ref);
    m_free(gone);
    return 0;
}

int unreffctpars()
{
    wuc_prog *pp = P();
    if (pp->kind != 2)
        return 0;
    // A function whose reference is taken is called back with a checked
    // number of arguments: its parameters stay.
    unsigned char *called = flags(pp->ufctn);
    if (!called)
        return 0;
    eachinstr(wuc_opt.firstcmd, pp->cmdn - 1, [&](int c) {
        int o = wuc_operand(c);
        if (cell(c).value == UL_LOADUREF && o >= 0 && cell(o).value >= 0 &&
            cell(o).value < pp->ufctn)
            called[cell(o).value] = 1;
    });
    for (int f = wuc_opt.firstufct; f < pp->ufctn; f++) {
        wuc_ufct *u = pp->ufctl[f];
        if (libarea(u->area) || called[f])
            continue;
        while (u->parn > 0 && wuc_opt.puse[wuc_opt.pbase[f] + u->parn - 1] == 0) {
            wuc_ufct_par *par = u->parl[u->parn - 1];
            warnat(WRNUNREFPAR, 3, u->start, par->name);
            m_free(par);
            u->parn--;
        }
    }
    m_free(called);
    initrefs();
    return 0;
}

int removelvar(int f, int i)
{
    wuc_prog *pp = P();
    wuc_ufct *u = pp->ufctl[f];
    int changes = 0;
    if (validrange(u)) {
        int slot = i + 1;
        eachinstr(u->start, u->end, [&](int c) {
            int o = wuc_operand(c);
            if (o < 0 || cell(o).kind != UL_OKSTACK || cell(o).value < slot)
                return;
            if (cell(o).value > slot) {
                // Its read count moves down with it below.
                cell(o).value--;
                return;
            }
            changes += dropaccess(c, UL_STORES, UL_LOADS, UL_STOREAS, UL_LOADAS);
        });
        int first = wuc_live(u->start);
        if (wuc_isop(first, UL_PUSH)) {
            int o = wuc_operand(first);
            if (o >= 0 && cell(o).value > 1)
                cell(o).value--;
            else
                wuc_removeinstr(first);
        }
    }
    wuc_freevalue(&u->varl[i]->val);
    m_free(u->varl[i]);
    memmove(u->varl + i, u->varl + i + 1, sizeof(wuc_var *) * static_cast<size_t>(u->varn - i - 1));
    u->varn--;
    for (int k = i; k < u->varn; k++)
        u->varl[k]->val.number = k;
    // The read counts of the later locals move down with them.
    int *lr = wuc_opt.lread + wuc_opt.lbase[f];
    memmove(lr + i, lr + i + 1, sizeof(int) * static_cast<size_t>(u->varn - i));
    lr[u->varn] = 0;
    return changes;
}

int unreffctvars()
{
    wuc_prog *pp = P();
    int changes = 0;
    for (int f = wuc_opt.firstufct; f < pp->ufctn; f++) {
        wuc_ufct *u = pp->ufctl[f];
        if (libarea(u->area))
            continue;
        const int *lr = wuc_opt.lread + wuc_opt.lbase[f];
        for (int i = 0; i < u->varn; i++)
            if (lr[i] == 0)
                warnat(WRNUNREFLVAR, 3, u->start, u->varl[i]->name);
        for (int i = u->varn - 1; i >= 0; i--)
            if (lr[i] == 0)
                changes += removelvar(f, i);
    }
    if (wuc_opt.ndead > 0)
        wuc_squeeze();
    else
        initrefs();
    return changes;
}

int unrefgvars()
{
    wuc_prog *pp = P();
    unsigned char *gone = flags(pp->gvarn);
    if (!gone)
        return 0;
    bool any = false;
    for (int g = pp->gvarn - 1; g >= wuc_opt.firstgvar; g--) {
        if (wuc_opt.gread[g] > 0)
            continue;
        wuc_var *v = pp->gvarl[g];
        if (libarea(v->area)) {
            if (v->storeclass != 1)
                warn(WRNUNREFGVARL, 4, v->name);
        } else {
            warn(WRNUNREFGVAR, 2, v->name);
        }
        gone[g] = 1;
        any = true;
    }
    int changes = any ? dropgvars(gone) : 0;
    m_free(gone);
    if (any) {
        wuc_squeeze();
        initrefs();
    }
    return changes;
}

// Structures in use: the types of own globals, own functions' results,
// parameters and locals, and (until stable) members of used structures; in
// a library every one.
int unrefstruct()
{
    wuc_prog *pp = P();
    int n = pp->structn;
    unsigned char *used = flags(n);
    int *map = ints(n);
    if (!used || !map) {
        m_free(used);
        m_free(map);
        return 0;
    }
    auto use = [&](int type, int num) {
        if (type == WUC_TSTRUCT && num >= 0 && num < n)
            used[num] = 1;
    };
    // A library's structure types are there for the programs that link it.
    for (int s = 0; s < n && (s < wuc_opt.firststruct || pp->kind == 3); s++)
        used[s] = 1;
    for (int g = wuc_opt.firstgvar; g < pp->gvarn; g++)
        use(pp->gvarl[g]->val.type, pp->gvarl[g]->val.ival);
    for (int f = wuc_opt.firstufct; f < pp->ufctn; f++) {
        const wuc_ufct *u = pp->ufctl[f];
        use(u->type, u->idxnum);
        for (int k = 0; k < u->parn; k++)
            use(u->parl[k]->type, u->parl[k]->idxnum);
        for (int k = 0; k < u->varn; k++)
            use(u->varl[k]->val.type, u->varl[k]->val.ival);
    }
    for (bool again = true; again;) {
        again = false;
        for (int s = 0; s < n; s++) {
            if (!used[s])
                continue;
            const wuc_struct *st = pp->structl[s];
            for (int m = 0; m < st->membern; m++) {
                const wuc_member *mb = st->memberl[m];
                if (mb->type == WUC_TSTRUCT && mb->idxnum >= 0 && mb->idxnum < n &&
                    !used[mb->idxnum]) {
                    used[mb->idxnum] = 1;
                    again = true;
                }
            }
        }
    }
    int k = 0, removed = 0;
    for (int s = 0; s < n; s++) {
        wuc_struct *st = pp->structl[s];
        map[s] = used[s] ? k : -1;
        if (!used[s]) {
            for (int m = 0; m < st->membern; m++)
                m_free(st->memberl[m]);
            m_free(st->memberl);
            m_free(st);
            removed++;
            continue;
        }
        st->referenced = 1;
        st->number = k;
        pp->structl[k++] = st;
    }
    pp->structn = k;
    auto renum = [&](int type, int *num) {
        if (type == WUC_TSTRUCT && *num >= 0 && *num < n && map[*num] >= 0)
            *num = map[*num];
    };
    if (removed) {
        for (int g = 0; g < pp->gvarn; g++)
            renum(pp->gvarl[g]->val.type, &pp->gvarl[g]->val.ival);
        for (int f = 0; f < pp->ufctn; f++) {
            wuc_ufct *u = pp->ufctl[f];
            renum(u->type, &u->idxnum);
            for (int i = 0; i < u->parn; i++)
                renum(u->parl[i]->type, &u->parl[i]->idxnum);
            for (int i = 0; i < u->varn; i++)
                renum(u->varl[i]->val.type, &u->varl[i]->val.ival);
        }
        for (int s = 0; s < pp->structn; s++) {
            wuc_struct *st = pp->structl[s];
            for (int m = 0; m < st->membern; m++)
                renum(st->memberl[m]->type, &st->memberl[m]->idxnum);
        }
    }
    m_free(used);
    m_free(map);
    return removed;
}

// Dynamically linked libraries in use: one of their globals is read or
// written, one of their functions is referenced, or their top-level code
// calls; then every library that a library in use names.
int unrefdll(wuc_prog **progs, int progn)
{
    wuc_prog *pp = P();
    int na = pp->libareabase;
    if (na <= 0)
        return 0;
    unsigned char *ref = flags(na), *fref = flags(pp->ufctn), *gused = flags(pp->gvarn);
    if (!ref || !fref || !gused || initufctrefs(pp, fref) < 0) {
        m_free(ref);
        m_free(fref);
        m_free(gused);
        return 0;
    }
    // A global that the program only writes still lives in its library,
    // which must therefore be loaded.
    for (int c = wuc_opt.firstcmd; c < pp->cmdn; c++)
        if (cell(c).kind == UL_OKGVAR && cell(c).value >= 0 && cell(c).value < pp->gvarn)
            gused[cell(c).value] = 1;
    for (int g = 0; g < pp->gvarn; g++)
        if (dllarea(pp->gvarl[g]->area) && (gused[g] || wuc_opt.gread[g] > 0))
            ref[pp->gvarl[g]->area] = 1;
    for (int f = 0; f < pp->ufctn; f++)
        if (fref[f] && dllarea(pp->ufctl[f]->area))
            ref[pp->ufctl[f]->area] = 1;
    for (int c = 0; c < wuc_opt.firstcmd; c++) {
        const wuc_cmd &x = cell(c);
        if (x.kind == UL_OKNONE && (x.value == UL_CALLS || x.value == UL_CALLU) &&
            dllarea(x.area) && pcinufct(pp, c) < 0)
            ref[x.area] = 1;
    }
    int failed = 0;
    for (bool again = true; again && !failed;) {
        again = false;
        for (int b = 0; b < na && !failed; b++) {
            if (!ref[b] || !dllarea(b))
                continue;
            int pos = wuc_findprog(0, pp->areal[b]->name, progs, progn, nullptr);
            if (pos < 0) {
                wuc_fatalerr(ERRINTERN, 0, "unrefdll");
                failed = 1;
                break;
            }
            const wuc_prog *lib = progs[pos];
            for (int r = 0; r < lib->arean; r++) {
                if (lib->areal[r]->kind != 0)
                    continue;
                for (int a = 0; a < b; a++)
                    if (!ref[a] && dllarea(a) &&
                        strcmp(pp->areal[a]->name, lib->areal[r]->name) == 0) {
                        ref[a] = 1;
                        again = true;
                    }
            }
        }
    }
    int num = 0, dropped = 0;
    if (!failed)
        for (int a = 0; a < na; a++) {
            if (!dllarea(a))
                continue;
            if (!ref[a]) {
                warn(WRNUNREFDLL, 4, pp->areal[a]->name);
                if (pp->kind != 3) {
                    pp->areal[a]->libref = -1;
                    dropped++;
                    continue;
                }
            }
            pp->areal[a]->libref = num++;
        }
    m_free(ref);
    m_free(fref);
    m_free(gused);
    return dropped;
}

// ---- Constant propagation ---------------------------------------------------------

int constprop_ufct()
{
    wuc_prog *pp = P();
    for (int f = wuc_opt.firstufct; f < pp->ufctn; f++) {
        const wuc_ufct *u = pp->ufctl[f];
        if (!validrange(u))
            continue;
        int a = wuc_live(u->start);
        int b = a <= u->end ? wuc_nextinstr(a) : pp->cmdn;
        if (b > u->end || !wuc_isop(b, UL_RET) || wuc_nextinstr(b) <= u->end)
            continue;
        int op = cell(a).value;
        if (!isconstop(op) && op != UL_LOADV)
            continue;
        int ao = wuc_operand(a);
        int kind = cell(ao).kind, value = cell(ao).value;
        eachinstr(wuc_opt.firstcmd, pp->cmdn - 1, [&](int c) {
            int o = wuc_operand(c);
            if (cell(c).value == UL_CALLU && o >= 0 && cell(o).value == f)
                wuc_setinstr(c, op, kind, value);
        });
    }
    passend(0);
    return 0;
}

int constprop_gvars()
{
    wuc_prog *pp = P();
    int n = pp->cmdn, first = wuc_opt.firstcmd;
    // The initialisation code: up to the first own function or the first
    // user-function operand, whichever comes first.
    int end = n;
    for (int f = wuc_opt.firstufct; f < pp->ufctn; f++)
        if (validrange(pp->ufctl[f]) && pp->ufctl[f]->start < end)
            end = pp->ufctl[f]->start;
    for (int c = first; c < end; c++)
        if (cell(c).kind == UL_OKUFCT) {
            end = c - 1;
            break;
        }
    int gn = pp->gvarn;
    int *last = ints(gn), *targeted = ints(n + 1);
    unsigned char *later = flags(gn), *gone = flags(gn);
    if (!last || !targeted || !later || !gone) {
        m_free(last);
        m_free(targeted);
        m_free(later);
        m_free(gone);
        return 0;
    }
    for (int g = 0; g < gn; g++)
        last[g] = -1;
    // Cells that a jump of the initialisation code reaches, as running counts.
    memset(targeted, 0, sizeof(int) * static_cast<size_t>(n + 1));
    for (int c = first; c < end; c++)
        if (cell(c).kind == UL_OKADDR && cell(c).value >= 0 && cell(c).value < n)
            targeted[cell(c).value + 1]++;
    for (int c = 0; c < n; c++)
        targeted[c + 1] += targeted[c];
    eachinstr(first, n - 1, [&](int c) {
        int o = wuc_operand(c);
        if (o < 0 || cell(o).kind != UL_OKGVAR)
            return;
        int g = cell(o).value, op = cell(c).value;
        if (g < 0 || g >= gn)
            return;
        if (c < end && op == UL_STOREV)
            last[g] = c;
        else if (op == UL_STOREV || op == UL_STOREAV || op == UL_LOADAV)
            later[g] = 1;
    });
    int changes = 0;
    int *from = ints(gn), *loadop = ints(gn), *loadkind = ints(gn), *loadval = ints(gn);
    if (from && loadop && loadkind && loadval) {
        bool any = false;
        for (int g = wuc_opt.firstgvar; g < gn; g++) {
            from[g] = -1;
            const wuc_var *v = pp->gvarl[g];
            // A library's exported globals may be written by the programs
            // that link it: they stay variables.
            if (last[g] < 0 || later[g] || (pp->kind == 3 && v->storeclass != 1))
                continue;
            int s = last[g], l = wuc_previnstr(s);
            if (l < 0 || !wuc_isloadconst(pp, l, nullptr))
                continue;
            // No jump of the initialisation code may reach a cell after the
            // constant load: the store would not be the value's last word.
            if (end > l + 1 && targeted[end] - targeted[l + 1] > 0)
                continue;
            int lo = wuc_operand(l);
            from[g] = s;
            loadop[g] = cell(l).value;
            loadkind[g] = cell(lo).kind;
            loadval[g] = cell(lo).value;
            any = true;
        }
        for (int g = 0; g < wuc_opt.firstgvar && g < gn; g++)
            from[g] = -1;
        if (any) {
            eachinstr(first, n - 1, [&](int c) {
                int o = wuc_operand(c);
                if (o < 0 || cell(o).kind != UL_OKGVAR)
                    return;
                int g = cell(o).value;
                if (g < 0 || g >= gn || from[g] < 0)
                    return;
                if (c == from[g]) {
                    wuc_setinstr(c, UL_POPT, 0, 0);
                    changes++;
                } else if (c > from[g] && cell(c).value == UL_LOADV) {
                    wuc_setinstr(c, loadop[g], loadkind[g], loadval[g]);
                    changes++;
                }
            });
            // Globals that no operand names any more go.
            unsigned char *named = flags(gn);
            if (named) {
                for (int c = 0; c < n; c++)
                    if (cell(c).kind == UL_OKGVAR && cell(c).value >= 0 && cell(c).value < gn)
                        named[cell(c).value] = 1;
                bool drop = false;
                for (int g = wuc_opt.firstgvar; g < gn; g++)
                    if (from[g] >= 0 && !named[g])
                        gone[g] = 1, drop = true;
                if (drop)
                    changes += dropgvars(gone);
                m_free(named);
            }
        }
    }
    m_free(from);
    m_free(loadop);
    m_free(loadkind);
    m_free(loadval);
    m_free(last);
    m_free(targeted);
    m_free(later);
    m_free(gone);
    wuc_squeeze();
    initrefs();
    return changes;
}

namespace {

// Jumps into each cell of own code: the operand cells naming it, grouped by
// target (inbeg[t] .. inbeg[t + 1]).
struct wuc_injumps {
    int *beg, *src;
};

bool buildinjumps(wuc_injumps *in)
{
    wuc_prog *pp = P();
    int n = pp->cmdn;
    in->beg = ints(n + 2);
    in->src = ints(n + 1);
    if (!in->beg || !in->src)
        return false;
    memset(in->beg, 0, sizeof(int) * static_cast<size_t>(n + 2));
    for (int c = wuc_opt.firstcmd; c < n; c++)
        if (cell(c).kind == UL_OKADDR && cell(c).value >= 0 && cell(c).value < n)
            in->beg[cell(c).value + 1]++;
    for (int t = 0; t <= n; t++)
        in->beg[t + 1] += in->beg[t];
    int *fill = ints(n + 1);
    if (!fill)
        return false;
    memcpy(fill, in->beg, sizeof(int) * static_cast<size_t>(n + 1));
    for (int c = wuc_opt.firstcmd; c < n; c++)
        if (cell(c).kind == UL_OKADDR && cell(c).value >= 0 && cell(c).value < n)
            in->src[fill[cell(c).value]++] = c;
    m_free(fill);
    return true;
}

// Propagates the constant stored into a local by the store at s (the constant
// load before it at l) into the loads of that local that follow, within the
// function ending at end. A load is skipped when a jump from before the
// store or from after the load reaches a cell between the two, the load
// itself included (so that a loop's back edge keeps the load).
int propagate(const wuc_injumps &in, int l, int s, int end)
{
    int slot = cell(wuc_operand(s)).value;
    int lo = wuc_operand(l);
    int op = cell(l).value, kind = cell(lo).kind, value = cell(lo).value;
    int changes = 0, maxsrc = -1;
    int n = P()->cmdn;
    int tp = s;
    for (int c = s; c <= end && c < n; c = wuc_nextinstr(c)) {
        // Jumps into every cell up to this instruction (removed ones too: a
        // jump to them lands here).
        for (; tp <= c; tp++)
            for (int k = in.beg[tp]; k < in.beg[tp + 1]; k++) {
                int src = in.src[k];
                if (cell(src).kind == WUC_DEADCELL)
                    continue;
                if (src < s)
                    return changes;
                if (src > maxsrc)
                    maxsrc = src;
            }
        if (c == s)
            continue;
        int o = wuc_operand(c);
        if (o < 0 || cell(o).kind != UL_OKSTACK || cell(o).value != slot)
            continue;
        int cop = cell(c).value;
        if (cop == UL_STORES || cop == UL_STOREAS)
            break;
        if (cop != UL_LOADS || maxsrc > c)
            continue;
        wuc_setinstr(c, op, kind, value);
        changes++;
    }
    return changes;
}

} // namespace

int constprop_lvars()
{
    wuc_prog *pp = P();
    wuc_injumps in = {nullptr, nullptr};
    if (!buildinjumps(&in)) {
        m_free(in.beg);
        m_free(in.src);
        return 0;
    }
    int changes = 0;
    for (int f = wuc_opt.firstufct; f < pp->ufctn; f++) {
        wuc_ufct *u = pp->ufctl[f];
        if ((allslloptim && libarea(u->area)) || !validrange(u))
            continue;
        for (bool again = true; again;) {
            again = false;
            int prev = -1;
            eachinstr(u->start, u->end, [&](int c) {
                int o = wuc_operand(c);
                if (cell(c).value == UL_STORES && o >= 0 && cell(o).value >= 1 && prev >= 0 &&
                    wuc_isloadconst(pp, prev, nullptr)) {
                    int k = propagate(in, prev, c, u->end);
                    if (k > 0)
                        again = true;
                    changes += k;
                }
                prev = c;
            });
        }
        const int *lr = wuc_opt.lread + wuc_opt.lbase[f];
        for (int i = u->varn - 1; i >= 0; i--)
            if (lr[i] == 0)
                changes += 1 + removelvar(f, i);
    }
    m_free(in.beg);
    m_free(in.src);
    if (wuc_opt.ndead > 0)
        wuc_squeeze();
    else
        initrefs();
    return changes;
}

// ---- Constant pools -----------------------------------------------------------------

namespace {

// Every operand of the kind from the first own cell on takes the number
// map[] gives.
void renumber(int kind, const int *map)
{
    wuc_prog *pp = P();
    for (int c = wuc_opt.firstcmd; c < pp->cmdn; c++)
        if (cell(c).kind == kind && cell(c).value >= 0)
            cell(c).value = map[cell(c).value];
}

// Merges equal entries of a pool into the first of them and drops the entries
// that no operand names. same(i, j): entries i and j are equal; less(i, j):
// the order that brings equal entries together.
template <typename Same, typename Less, typename Drop>
void squeezepool(int kind, int n, Same same, Less less, Drop drop, int *count)
{
    wuc_prog *pp = P();
    int *order = ints(n), *map = ints(n);
    unsigned char *used = flags(n);
    if (!order || !map || !used) {
        m_free(order);
        m_free(map);
        m_free(used);
        return;
    }
    for (int i = 0; i < n; i++)
        order[i] = i;
    std::sort(order, order + n, [&](int a, int b) { return less(a, b) || (!less(b, a) && a < b); });
    for (int k = 0; k < n; k++)
        map[order[k]] = k > 0 && same(order[k - 1], order[k]) ? map[order[k - 1]] : order[k];
    for (int c = wuc_opt.firstcmd; c < pp->cmdn; c++)
        if (cell(c).kind == kind && cell(c).value >= 0 && cell(c).value < n) {
            cell(c).value = map[cell(c).value];
            used[cell(c).value] = 1;
        }
    int k = 0;
    for (int i = 0; i < n; i++) {
        map[i] = used[i] ? k++ : -1;
        drop(i, map[i]);
    }
    *count = k;
    renumber(kind, map);
    m_free(order);
    m_free(map);
    m_free(used);
}

} // namespace

void wuc_optconsts()
{
    wuc_prog *pp = P();
    squeezepool(
        UL_OKSTR, pp->cstrn,
        [&](int a, int b) { return strcmp(pp->cstrl[a]->text, pp->cstrl[b]->text) == 0; },
        [&](int a, int b) { return strcmp(pp->cstrl[a]->text, pp->cstrl[b]->text) < 0; },
        [&](int i, int to) {
            if (to < 0)
                m_free(pp->cstrl[i]);
            else
                pp->cstrl[to] = pp->cstrl[i];
        },
        &pp->cstrn);
    // Doubles are equal only bit for bit: 0.0 and -0.0 stay apart.
    auto bits = [&](int i) {
        unsigned long long u;
        memcpy(&u, &pp->cdbll[i]->value, sizeof u);
        return u;
    };
    squeezepool(
        UL_OKDBL, pp->cdbln, [&](int a, int b) { return bits(a) == bits(b); },
        [&](int a, int b) { return bits(a) < bits(b); },
        [&](int i, int to) {
            if (to < 0)
                m_free(pp->cdbll[i]);
            else
                pp->cdbll[to] = pp->cdbll[i];
        },
        &pp->cdbln);
}

// ---- Driver -----------------------------------------------------------------------

void wuc_optimize(wuc_prog *pp, wuc_prog **progs, int progn)
{
    wuc_optinit();
    wuc_optstate &o = wuc_opt;
    o.pp = pp;
    auto indll = [&](int area) {
        return area >= 0 && area < pp->libareabase && area < pp->arean &&
               pp->areal[area]->kind == 0;
    };
    while (o.firstcmd < pp->cmdn && indll(pp->cmdl[o.firstcmd].area))
        o.firstcmd++;
    while (o.firstufct < pp->ufctn && indll(pp->ufctl[o.firstufct]->area))
        o.firstufct++;
    while (o.firstgvar < pp->gvarn && indll(pp->gvarl[o.firstgvar]->area))
        o.firstgvar++;
    while (o.firststruct < pp->structn && indll(pp->structl[o.firststruct]->area))
        o.firststruct++;
    if (initrefs() < 0) {
        wuc_optinit();
        return;
    }
    for (;;) {
        int changes = 0;
        changes += unrefbnf();
        changes += unreffct();
        changes += unreffctpars();
        changes += unreffctvars();
        changes += stepjumps();
        for (int k; (k = joinjumps()) > 0;)
            changes += k;
        changes += unreached_stmts();
        changes += redundantpops();
        changes += joinpops();
        changes += joinpushes();
        changes += redundantstkchg();
        changes += redundantxchgt();
        changes += unrefgvars();
        changes += constprop_ufct();
        changes += constprop_gvars();
        changes += constprop_lvars();
        changes += constprop_jumps();
        changes += constprop_cmps();
        changes += algebraicopt();
        changes += foldblocks();
        changes += wuc_removenops();
        if (wuc_fatalflag || changes == 0)
            break;
    }
    if (!wuc_fatalflag) {
        wuc_optconsts();
        unrefstruct();
        unrefdll(progs, progn);
    }
    wuc_optinit();
}

} // namespace compiler
