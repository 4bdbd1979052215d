// The optimiser's reference bookkeeping, cell removal and searches;
// see wucoptim.h.
#include "compiler/wucoptim.h"

#include <math.h>
#include <string.h>

#include "base/memalloc.h"
#include "compiler/wuc_if.h"
#include "compiler/wuccheck.h"
#include "compiler/wuccode.h"
#include "compiler/wucmsg.h"
#include "compiler/wucsym.h"
#include "compiler/wucwrite.h"

namespace compiler {

// Keeps a job's cell list and its reference counts in step while optimiser passes edit the code,
// with all shared state in wuc_opt. An instruction is an opcode cell of kind UL_OKNONE, followed
// by one operand cell when ul_opctab gives that opcode an operand. initrefs counts everything
// once; after that, edits undo and redo single contributions through removeref and addref and only
// mark cells dead, so cell numbers stay valid during a pass. The walkers step over dead cells, and
// wuc_squeeze finally closes the gaps, renumbers and recounts. The searches and constant
// comparisons at the end change nothing in the program.
int allslloptim = 1;
wuc_optstate wuc_opt;

void wuc_optinit()
{
    m_free(wuc_opt.gread);
    m_free(wuc_opt.lbase);
    m_free(wuc_opt.lread);
    m_free(wuc_opt.pbase);
    m_free(wuc_opt.puse);
    m_free(wuc_opt.cellfct);
    m_free(wuc_opt.fstart);
    // Null pointers make the next fit calls start from nothing, and the boundaries must be 0
    // because wuc_optimize counts them upwards from here.
    memset(&wuc_opt, 0, sizeof wuc_opt);
}

namespace {

// Short name of a cell of the job.
auto &cell = wuc_optcell;

inline bool dead(int i)
{
    return cell(i).kind == WUC_DEADCELL;
}

inline int opcode(int i)
{
    // Operand cells and removed cells both give -1, which hasoperand rejects, so the result can be
    // passed on without a test.
    return cell(i).kind == UL_OKNONE ? cell(i).value : -1;
}

inline bool hasoperand(int op)
{
    return op >= 0 && op < UL_OPCOUNT && ul_opctab[op].operand != UL_OKNONE;
}

// The opcode of the instruction that owns an operand cell (-1 when none).
int ownerop(int c)
{
    // Dead cells between opcode and operand are skipped, but the opcode itself must still be
    // alive. Once it is dead, the search would run on into the instruction before it.
    int j = c - 1;
    while (j >= 0 && dead(j))
        j--;
    return j >= 0 ? opcode(j) : -1;
}

bool validfct(const wuc_ufct *f, int n)
{
    // A function whose cells were all removed leaves wuc_squeeze with its end one below its start,
    // and this test then rejects it.
    return f->start >= 0 && f->start <= f->end && f->end < n;
}

// Grows an int or byte array to at least n elements; false when memory ran out.
template <typename T>
bool fit(T **a, int n)
{
    // At least one element is requested, so a null result can be taken as lack of memory even for
    // an empty list. On failure *a keeps its old block, which the caller still has to free.
    void *p = m_realloc(*a, sizeof(T) * static_cast<size_t>(n > 0 ? n : 1));
    if (!p) {
        wuc_fatalerr(ERROUTOFMEM, 0, nullptr);
        return false;
    }
    *a = static_cast<T *>(p);
    return true;
}

} // namespace

// ---- Walking -------------------------------------------------------------------

int wuc_live(int c)
{
    int n = wuc_opt.pp->cmdn;
    if (c < 0)
        c = 0;
    while (c < n && dead(c))
        c++;
    return c;
}

// c must be a valid cell index. It may be a cell just removed, which lets a loop delete the
// instruction it stands on and still advance from the same number.
int wuc_nextinstr(int c)
{
    if (dead(c))
        return wuc_live(c + 1);
    int op = opcode(c);
    c = wuc_live(c + 1);
    // The kind test keeps the walk in step when the operand cell is already gone: the next
    // remaining cell is then an opcode and must not be swallowed.
    if (hasoperand(op) && c < wuc_opt.pp->cmdn && cell(c).kind != UL_OKNONE)
        c = wuc_live(c + 1);
    return c;
}

// Walking backwards works because an operand cell is recognisable by its kind and an instruction
// has at most one: a non-opcode cell means that its opcode is the next remaining cell further
// back.
int wuc_previnstr(int c)
{
    int j = c - 1;
    while (j >= wuc_opt.firstcmd && dead(j))
        j--;
    if (j < wuc_opt.firstcmd)
        return -1;
    if (cell(j).kind != UL_OKNONE) {
        j--;
        while (j >= wuc_opt.firstcmd && dead(j))
            j--;
    }
    return j >= wuc_opt.firstcmd ? j : -1;
}

int wuc_operand(int c)
{
    if (c < 0 || dead(c) || !hasoperand(opcode(c)))
        return -1;
    int o = wuc_live(c + 1);
    return o < wuc_opt.pp->cmdn ? o : -1;
}

bool wuc_isop(int c, int op)
{
    return c >= 0 && c < wuc_opt.pp->cmdn && !dead(c) && opcode(c) == op;
}

int wuc_target(int c)
{
    return c >= 0 && c < wuc_opt.pp->cmdn ? cell(c).work : 0;
}

bool wuc_isfstart(int c)
{
    return c >= 0 && c < wuc_opt.pp->cmdn && wuc_opt.fstart[c];
}

// ---- References ------------------------------------------------------------------

int initrefs()
{
    // The list must hold no dead cells here: owners are read straight from cell c - 1 and jump
    // counts go to the named cell itself, without the skipping that countref does.
    wuc_optstate &o = wuc_opt;
    wuc_prog *pp = o.pp;
    int n = pp->cmdn;
    if (!fit(&o.gread, pp->gvarn) || !fit(&o.lbase, pp->ufctn + 1) ||
        !fit(&o.pbase, pp->ufctn + 1) || !fit(&o.cellfct, n + 1) || !fit(&o.fstart, n + 1))
        return -1;
    o.cap = n + 1;
    int nl = 0, np = 0;
    for (int f = 0; f < pp->ufctn; f++) {
        // Running sums place each function's counters. With 2, 0 and 3 locals, lbase becomes 0, 2,
        // 2, 5, so stack slot 2 of the third function is counted in lread[2 + 2 - 1], that is
        // lread[3].
        o.lbase[f] = nl;
        o.pbase[f] = np;
        nl += pp->ufctl[f]->varn;
        np += pp->ufctl[f]->parn;
    }
    o.lbase[pp->ufctn] = nl;
    o.pbase[pp->ufctn] = np;
    if (!fit(&o.lread, nl) || !fit(&o.puse, np))
        return -1;
    // The blocks are reused from one count to the next, so old counts have to be cleared.
    memset(o.lread, 0, sizeof(int) * static_cast<size_t>(nl > 0 ? nl : 1));
    memset(o.puse, 0, sizeof(int) * static_cast<size_t>(np > 0 ? np : 1));
    for (int g = 0; g < pp->gvarn; g++)
        o.gread[g] = pp->kind == 3 ? 1 : 0;
    for (int i = 0; i <= n; i++)
        o.cellfct[i] = -1;
    memset(o.fstart, 0, static_cast<size_t>(n + 1));
    for (int f = 0; f < pp->ufctn; f++) {
        const wuc_ufct *u = pp->ufctl[f];
        if (!validfct(u, n))
            continue;
        o.fstart[u->start] = 1;
        for (int c = u->start; c <= u->end; c++)
            o.cellfct[c] = f;
    }
    for (int c = 0; c < n; c++) {
        wuc_cmd &x = cell(c);
        x.work = 0;
    }
    for (int c = 0; c < n; c++) {
        const wuc_cmd &x = cell(c);
        int v = x.value;
        switch (x.kind) {
        case UL_OKADDR:
            if (c >= o.firstcmd && v >= 0 && v < n)
                cell(v).work++;
            break;
        case UL_OKGVAR:
            if (c >= o.firstcmd && v >= 0 && v < pp->gvarn && c > 0 &&
                (opcode(c - 1) == UL_LOADV || opcode(c - 1) == UL_LOADAV))
                o.gread[v]++;
            break;
        case UL_OKSTACK: {
            int f = o.cellfct[c];
            // The first cell of a function has no owner inside it, and skipping it also keeps c -
            // 1 from falling below 0.
            if (f < 0 || c == pp->ufctl[f]->start)
                break;
            const wuc_ufct *u = pp->ufctl[f];
            int op = opcode(c - 1);
            // Positive slots are locals starting at 1, negative ones parameters starting at -1.
            // Slot -2 with a pbase of 4 counts in puse[4 + 2 - 1], the function's second
            // parameter. Locals count only when read, parameters with whatever opcode uses them.
            if (v >= 1 && v <= u->varn && (op == UL_LOADS || op == UL_LOADAS))
                o.lread[o.lbase[f] + v - 1]++;
            else if (v < 0 && -v <= u->parn)
                o.puse[o.pbase[f] - v - 1]++;
            break;
        }
        default:
            break;
        }
    }
    return 0;
}

// Adds d to the contribution of an operand cell.
static void countref(int c, int d)
{
    wuc_optstate &o = wuc_opt;
    wuc_prog *pp = o.pp;
    const wuc_cmd &x = cell(c);
    int v = x.value;
    switch (x.kind) {
    case UL_OKADDR:
        if (c >= o.firstcmd && v >= 0 && v < pp->cmdn) {
            // The address may name a cell removed earlier in the pass. Its count has moved to the
            // next remaining cell, so the change must be made there too.
            int t = wuc_live(v);
            if (t < pp->cmdn)
                cell(t).work += d;
        }
        break;
    case UL_OKGVAR:
        if (c >= o.firstcmd && v >= 0 && v < pp->gvarn) {
            int op = ownerop(c);
            if (op == UL_LOADV || op == UL_LOADAV)
                o.gread[v] += d;
        }
        break;
    case UL_OKSTACK: {
        // cellfct is indexed by cell number and stays right during a pass because cells do not
        // move before the squeeze.
        int f = c < o.cap ? o.cellfct[c] : -1;
        if (f < 0)
            break;
        const wuc_ufct *u = pp->ufctl[f];
        int op = ownerop(c);
        if (v >= 1 && v <= u->varn && (op == UL_LOADS || op == UL_LOADAS))
            o.lread[o.lbase[f] + v - 1] += d;
        else if (v < 0 && -v <= u->parn)
            o.puse[o.pbase[f] - v - 1] += d;
        break;
    }
    default:
        break;
    }
}

// A dead cell is ignored because its contribution was undone before it was marked; undoing it
// again would push a count too low.
void removeref(int c)
{
    if (c >= 0 && c < wuc_opt.pp->cmdn && !dead(c))
        countref(c, -1);
}

void addref(int c)
{
    if (c >= 0 && c < wuc_opt.pp->cmdn && !dead(c))
        countref(c, 1);
}

// Roots, then every function named outside functions, then (by a work list
// over the calls made inside each function) every function named inside a
// referenced one.
int initufctrefs(const wuc_prog *pp, unsigned char *ref)
{
    int n = pp->ufctn;
    memset(ref, 0, static_cast<size_t>(n > 0 ? n : 1));
    int *start = nullptr, *edges = nullptr, *stack = nullptr, *owner = nullptr;
    int ok = fit(&start, n + 2) && fit(&edges, pp->cmdn + 1) && fit(&stack, n + 1) &&
             fit(&owner, pp->cmdn + 1);
    if (!ok) {
        m_free(start);
        m_free(edges);
        m_free(stack);
        m_free(owner);
        return -1;
    }
    for (int c = 0; c < pp->cmdn; c++)
        owner[c] = -1;
    for (int f = 0; f < n; f++) {
        const wuc_ufct *u = pp->ufctl[f];
        if (validfct(u, pp->cmdn))
            for (int c = u->start; c <= u->end; c++)
                owner[c] = f;
    }
    int top = 0;
    auto mark = [&](int f) {
        // Setting ref before pushing lets a function enter the stack once at most, so n + 1
        // entries suffice and recursion ends. Numbers outside the function list are ignored.
        if (f >= 0 && f < n && !ref[f]) {
            ref[f] = 1;
            stack[top++] = f;
        }
    };
    for (int f = 0; f < n; f++) {
        const wuc_ufct *u = pp->ufctl[f];
        if ((pp->kind == 3 && u->storeclass != 1) ||
            (wuc_bnfflag && wuc_bnfgetactidx(u->name, -1) != -1))
            mark(f);
    }
    // Calls made inside each function, grouped by function.
    for (int f = 0; f <= n + 1; f++)
        start[f] = 0;
    // Counts are stored one place up so that the running sum turns them into start positions. Two
    // functions with 2 and 1 calls give 0, 2, 1 and then 0, 2, 3.
    for (int c = 0; c < pp->cmdn; c++)
        if (pp->cmdl[c].kind == UL_OKUFCT && owner[c] >= 0 && pp->cmdl[c].kind != WUC_DEADCELL)
            start[owner[c] + 1]++;
    for (int f = 0; f < n; f++)
        start[f + 1] += start[f];
    for (int c = 0; c < pp->cmdn; c++) {
        const wuc_cmd &x = pp->cmdl[c];
        if (x.kind != UL_OKUFCT)
            continue;
        if (owner[c] < 0)
            mark(x.value);
        else
            edges[start[owner[c]]++] = x.value;
    }
    // Filling moved each start to the end of its group, giving 2, 3, 3 in that example. Shifting
    // by one place restores 0, 2, 3.
    for (int f = n; f > 0; f--)
        start[f] = start[f - 1];
    start[0] = 0;
    // Only calls of functions already marked are followed, so functions that merely call
    // themselves or each other stay unmarked.
    while (top > 0) {
        int f = stack[--top];
        for (int k = start[f]; k < start[f + 1]; k++)
            mark(edges[k]);
    }
    m_free(start);
    m_free(edges);
    m_free(stack);
    m_free(owner);
    return 0;
}

// ---- Removal ---------------------------------------------------------------------

// Marks cells first .. last removed (their references already undone): their
// jump-target counts and function-start marks pass to the next remaining cell.
static void killcells(int first, int last)
{
    wuc_optstate &o = wuc_opt;
    int sum = 0;
    bool start = false;
    for (int c = first; c <= last; c++) {
        if (dead(c))
            continue;
        sum += cell(c).work;
        cell(c).work = 0;
        start = start || o.fstart[c];
        o.fstart[c] = 0;
        cell(c).kind = WUC_DEADCELL;
        o.ndead++;
    }
    // If cells 5 and 6 are removed with counts 2 and 0 and cell 7 had 1, cell 7 now holds 3. With
    // no remaining cell after the range, the sum is dropped.
    int next = wuc_live(last + 1);
    if (next < o.pp->cmdn) {
        cell(next).work += sum;
        if (start)
            o.fstart[next] = 1;
    }
}

int wuc_removecmdrng(int first, int last)
{
    // The test comes before any change, so a refused call leaves counts and cells as they were.
    if (first < wuc_opt.firstcmd) {
        wuc_fatalerr(ERRINTERN, 0, first == last ? "wuc_removecmd" : "wuc_removecmdrng");
        return -1;
    }
    if (last >= wuc_opt.pp->cmdn)
        last = wuc_opt.pp->cmdn - 1;
    // All references must be undone before the first cell is killed: an operand's contribution
    // depends on its opcode, and a jump within the range has to leave its target's count before
    // killcells passes that count on.
    for (int c = first; c <= last; c++)
        removeref(c);
    killcells(first, last);
    return 0;
}

int wuc_removecmd(int c)
{
    return wuc_removecmdrng(c, c);
}

// Removes the instruction at c with its operand.
int wuc_removeinstr(int c)
{
    int o = wuc_operand(c);
    return wuc_removecmdrng(c, o >= 0 ? o : c);
}

// Rewrites the instruction at c: opcode op and, when op takes an operand, the
// operand cell (the old one reused: an instruction never grows) with kind and
// value. References follow the change.
void wuc_setinstr(int c, int op, int kind, int value)
{
    // The operand is looked up and its reference undone while the old opcode is still in place,
    // since both depend on it. addref likewise has to wait for the new opcode. Where there was no
    // operand cell, kind and value are not stored, so an opcode that takes an operand may only
    // replace one that had it.
    int o = wuc_operand(c);
    if (o >= 0)
        removeref(o);
    cell(c).value = op;
    if (hasoperand(op)) {
        if (o >= 0) {
            cell(o).kind = static_cast<unsigned char>(kind);
            cell(o).value = value;
            addref(o);
        }
    } else if (o >= 0) {
        // The reference is already undone, so the cell is killed directly; wuc_removecmd would
        // undo it a second time.
        killcells(o, o);
    }
}

int wuc_squeeze()
{
    wuc_optstate &o = wuc_opt;
    wuc_prog *pp = o.pp;
    if (o.ndead == 0)
        return initrefs();
    int n = pp->cmdn;
    int *newpos = nullptr;
    if (!fit(&newpos, n + 1))
        return -1;
    int k = 0;
    for (int c = 0; c < n; c++) {
        // A dead cell gets the position of the next remaining one, which is where jumps to it must
        // land. With cells 1 and 2 of five dead, newpos is 0, 1, 1, 1, 2 and finally 3 for the
        // end. Copying in place works because k never passes c.
        newpos[c] = k;
        if (!dead(c))
            pp->cmdl[k++] = pp->cmdl[c];
    }
    newpos[n] = k;
    for (int c = 0; c < k; c++) {
        wuc_cmd &x = pp->cmdl[c];
        if (x.kind == UL_OKADDR && x.value >= 0 && x.value <= n)
            x.value = newpos[x.value];
    }
    for (int f = 0; f < pp->ufctn; f++) {
        wuc_ufct *u = pp->ufctl[f];
        if (u->start < 0 || u->start > n || u->end < -1 || u->end >= n)
            continue;
        u->start = newpos[u->start];
        // The end is taken from the cell after the range, as the last cell itself may be dead. In
        // that example a function over 1 .. 3 becomes 1 .. 1, and one over 1 .. 2 becomes the
        // empty range 1 .. 0.
        u->end = newpos[u->end + 1] - 1;
    }
    if (pp->libcmdbase >= 0 && pp->libcmdbase <= n)
        pp->libcmdbase = newpos[pp->libcmdbase];
    pp->cmdn = k;
    o.ndead = 0;
    m_free(newpos);
    return initrefs();
}

int wuc_removenops()
{
    int changes = 0;
    // The loop stops short of the last cell, so a nop there stays and jumps to it keep a cell to
    // land on.
    for (int c = wuc_live(wuc_opt.firstcmd); c < wuc_opt.pp->cmdn - 1; c = wuc_nextinstr(c))
        if (wuc_isop(c, UL_NOP)) {
            wuc_removecmd(c);
            changes++;
        }
    wuc_squeeze();
    return changes;
}

// ---- Searches ------------------------------------------------------------------

int wuc_findcmd1(const wuc_prog *pp, int kind, int value, int from, int to)
{
    if (from < 0)
        from = 0;
    // Here to is the last cell searched, whereas wuc_findcmd2 stops before its to.
    if (to >= pp->cmdn)
        to = pp->cmdn - 1;
    for (int c = from; c <= to; c++)
        if (pp->cmdl[c].kind == kind && pp->cmdl[c].value == value)
            return c;
    return -1;
}

int wuc_findcmd2(const wuc_prog *pp, int op, int operand, int from, int to)
{
    if (from < 0)
        from = 0;
    if (to > pp->cmdn)
        to = pp->cmdn;
    for (int c = from; c < to; c++) {
        const wuc_cmd &x = pp->cmdl[c];
        if (x.kind != UL_OKNONE)
            continue;
        if (x.value == op && c + 1 < pp->cmdn && pp->cmdl[c + 1].kind != UL_OKNONE &&
            pp->cmdl[c + 1].value == operand)
            return c;
        // Stepping over the operand keeps the scan on instruction starts.
        if (hasoperand(x.value))
            c++;
    }
    return -1;
}

bool findjumpinto(const wuc_prog *pp, int low, int high, int from, int to)
{
    if (from < 0)
        from = 0;
    if (to >= pp->cmdn)
        to = pp->cmdn - 1;
    // This reads the addresses themselves and so does not depend on the work counts, unlike
    // findjumpto, which needs them up to date.
    for (int c = from; c <= to; c++)
        if (pp->cmdl[c].kind == UL_OKADDR && pp->cmdl[c].value >= low && pp->cmdl[c].value <= high)
            return true;
    return false;
}

bool findjumpto(const wuc_prog *pp, int from, int to)
{
    if (from < 0)
        from = 0;
    if (to >= pp->cmdn)
        to = pp->cmdn - 1;
    for (int c = from; c <= to; c++)
        if (pp->cmdl[c].work > 0)
            return true;
    return false;
}

int wuc_ufctstart(const wuc_prog *pp, int c)
{
    // The records keep their old start until wuc_squeeze, so during a pass wuc_isfstart, whose
    // marks move with removals, can give a different answer.
    for (int f = 0; f < pp->ufctn; f++)
        if (pp->ufctl[f]->start == c)
            return f;
    return -1;
}

bool wuc_isloadconst(const wuc_prog *pp, int c, int *nonzero)
{
    if (c < 0 || c + 1 >= pp->cmdn || pp->cmdl[c].kind != UL_OKNONE)
        return false;
    int op = pp->cmdl[c].value;
    if (op != UL_LOADINT && op != UL_LOADCHR && op != UL_LOADDBL && op != UL_LOADSTR)
        return false;
    int o = c + 1;
    while (o < pp->cmdn && pp->cmdl[o].kind == WUC_DEADCELL)
        o++;
    if (o >= pp->cmdn)
        return false;
    int v = pp->cmdl[o].value;
    int nz = 0;
    switch (op) {
    case UL_LOADINT:
        nz = v != 0;
        break;
    case UL_LOADCHR:
        // Only the low byte counts: an operand of 256 is a zero char.
        nz = static_cast<signed char>(v) != 0;
        break;
    case UL_LOADDBL:
        if (v < 0 || v >= pp->cdbln)
            return false;
        nz = pp->cdbll[v]->value != 0.0;
        break;
    default:
        if (v < 0 || v >= pp->cstrn)
            return false;
        // The pool holds the text as written: "\\0" stands for no text.
        nz = pp->cstrl[v]->text[0] != 0;
        // Only a text that begins with a backslash can turn out empty at run time, so only that
        // case pays for a converted copy.
        if (nz && pp->cstrl[v]->text[0] == '\\') {
            char *t = wuc_strrun(pp->cstrl[v]->text);
            if (!t)
                return false;
            nz = t[0] != 0;
            m_free(t);
        }
        break;
    }
    if (nonzero)
        *nonzero = nz;
    return true;
}

// A constant operand as the machine holds it: a char is its signed value.
static bool constnum(const wuc_prog *pp, const wuc_cmd &c, double *d)
{
    if (c.kind == UL_OKINT)
        *d = c.value;
    else if (c.kind == UL_OKCHR)
        *d = static_cast<signed char>(c.value);
    else if (c.kind == UL_OKDBL && c.value >= 0 && c.value < pp->cdbln)
        *d = pp->cdbll[c.value]->value;
    else
        return false;
    return true;
}

// The run-time characters of a string or char constant in a block of their
// own (m_free), else null.
static char *consttext(const wuc_prog *pp, const wuc_cmd &c)
{
    if (c.kind == UL_OKSTR && c.value >= 0 && c.value < pp->cstrn)
        return wuc_strrun(pp->cstrl[c.value]->text);
    if (c.kind == UL_OKCHR) {
        char *t = static_cast<char *>(wuc_malloc(2));
        if (t) {
            t[0] = static_cast<char>(c.value);
            t[1] = 0;
        }
        return t;
    }
    return nullptr;
}

// As soon as one side is a string, both must have a text form; a string against an int or double
// gives false and leaves *result untouched.
bool wuc_cmprefs(const wuc_prog *pp, int a, int b, int *result)
{
    const wuc_cmd &x = pp->cmdl[a], &y = pp->cmdl[b];
    if (x.kind == UL_OKSTR || y.kind == UL_OKSTR) {
        char *s = consttext(pp, x), *t = consttext(pp, y);
        int r = s && t ? strcmp(s, t) : 0;
        bool ok = s && t;
        m_free(s);
        m_free(t);
        if (!ok)
            return false;
        *result = r < 0 ? -1 : r > 0 ? 1 : 0;
        return true;
    }
    double d, e;
    if (!constnum(pp, x, &d) || !constnum(pp, y, &e))
        return false;
    *result = d < e ? -1 : d > e ? 1 : 0;
    return true;
}

bool wuc_cmpconst(const wuc_prog *pp, int a, int b, int op, int *truth)
{
    const wuc_cmd &x = pp->cmdl[a], &y = pp->cmdl[b];
    // The machine's three primitive tests; the others are their negations.
    int eq, ge, gt;
    if (x.kind == UL_OKSTR) {
        int r;
        if (y.kind != UL_OKSTR && y.kind != UL_OKCHR)
            eq = ge = gt = 0;
        else if (!wuc_cmprefs(pp, a, b, &r))
            return false;
        else
            eq = r == 0, ge = r >= 0, gt = r > 0;
    } else if (y.kind == UL_OKSTR) {
        // With all three tests 0, the negated comparisons cmpne, cmple and cmplt come out true.
        eq = ge = gt = 0;
    } else {
        double d, e;
        if (!constnum(pp, x, &d) || !constnum(pp, y, &e))
            return false;
        if (x.kind == UL_OKDBL || y.kind == UL_OKDBL) {
            // A double on either side: the left value has a tolerance.
            double t = fabs(d) / 10000000.0;
            // For a left value of 10000000 the tolerance is 1, so 10000001 on the right is equal,
            // ge holds and gt does not. A left 0 has no tolerance. Since the left side sets the
            // width, swapping the operands can change a borderline result.
            eq = d - t <= e && e <= d + t;
            ge = d + t >= e;
            gt = d - t > e;
        } else {
            eq = d == e, ge = d >= e, gt = d > e;
        }
    }
    switch (op) {
    case UL_CMPEQ:
    case UL_JUMPEQ:
        *truth = eq;
        break;
    case UL_CMPNE:
        *truth = !eq;
        break;
    case UL_CMPGE:
        *truth = ge;
        break;
    case UL_CMPGT:
        *truth = gt;
        break;
    case UL_CMPLE:
        *truth = !gt;
        break;
    case UL_CMPLT:
        *truth = !ge;
        break;
    default:
        return false;
    }
    return true;
}

} // namespace compiler
