// Caller mask and checks of the final code; see wuccheck.h.
#include "compiler/wuccheck.h"

#include <string.h>

#include "base/memalloc.h"
#include "compiler/wuc_if.h"
#include "compiler/wuccode.h"
#include "compiler/wucmsg.h"
#include "compiler/wucoptim.h"
#include "compiler/wucsym.h"

namespace compiler {

// Both ends are inclusive, so the cell at f->end still belongs to the function, and the first
// matching range in list order wins. A result of -1 means that the cell lies outside every
// function.
int pcinufct(const wuc_prog *pp, int cell)
{
    for (int i = 0; i < pp->ufctn; i++) {
        const wuc_ufct *f = pp->ufctl[i];
        if (f->start <= cell && cell <= f->end)
            return i;
    }
    return -1;
}

void setsfname(const wuc_prog *pp, int cell)
{
    if (cell < 0 || cell >= pp->cmdn) {
        wuc_setsrcname("");
        return;
    }
    // The area index needs its own check: a cell keeps the curcaidx of the moment it was stored,
    // and that is -1 until an area has been opened.
    int a = pp->cmdl[cell].area;
    wuc_setsrcname(a >= 0 && a < pp->arean ? pp->areal[a]->name : "");
}

namespace {

// Per-cell flags of a code walk: opcode cells (the walk steps over operand
// cells) and targets of code addresses.
struct wuc_cellmap {
    // Operand cells stay 0 here, and so do all cells before the start of the walk.
    unsigned char *isop;
    unsigned char *target;
};

// Walks the cells from first: an opcode cell is followed by its operand
// cell when the opcode takes one. A cell that is no valid opcode counts as
// one opcode cell so that the walk goes on.
int mapcells(const wuc_prog *pp, int first, wuc_cellmap *m)
{
    // The map owns both arrays until freemap. On failure neither is left behind, so callers return
    // at once without calling freemap.
    size_t n = static_cast<size_t>(pp->cmdn) + 1;
    m->isop = static_cast<unsigned char *>(wuc_malloc(n));
    m->target = static_cast<unsigned char *>(wuc_malloc(n));
    if (!m->isop || !m->target) {
        m_free(m->isop);
        m_free(m->target);
        m->isop = m->target = nullptr;
        return -1;
    }
    memset(m->isop, 0, n);
    memset(m->target, 0, n);
    // With a LOADINT at cell 10 and its operand at 11, isop[10] becomes 1, cell 11 is stepped over
    // and stays 0, and the walk goes on at 12. The range test on the value must come before the
    // look into ul_opctab.
    for (int i = first; i < pp->cmdn; i++) {
        const wuc_cmd &c = pp->cmdl[i];
        m->isop[i] = 1;
        if (c.kind == UL_OKNONE && c.value >= 0 && c.value < UL_OPCOUNT &&
            ul_opctab[c.value].operand != UL_OKNONE)
            i++;
    }
    // Targets are collected from every cell, even those before first, since the kind alone marks
    // an address operand.
    for (int i = 0; i < pp->cmdn; i++) {
        const wuc_cmd &c = pp->cmdl[i];
        if (c.kind == UL_OKADDR && c.value >= 0 && c.value < pp->cmdn)
            m->target[c.value] = 1;
    }
    return 0;
}

void freemap(wuc_cellmap *m)
{
    m_free(m->isop);
    m_free(m->target);
}

// The map is consulted as well as the cell, so a cell the walk took as an operand is not mistaken
// for an opcode of the same value.
bool isop(const wuc_prog *pp, const wuc_cellmap &m, int i, int op)
{
    return m.isop[i] && pp->cmdl[i].kind == UL_OKNONE && pp->cmdl[i].value == op;
}

bool isexit(const wuc_prog *pp, const wuc_cellmap &m, int i)
{
    return isop(pp, m, i, UL_RET) || isop(pp, m, i, UL_STOP) || isop(pp, m, i, UL_HLT);
}

// The referenced functions as the optimiser finds them (roots, functions
// named outside functions or inside referenced ones): an array of flags
// (m_free), or null.
unsigned char *ufctrefs(const wuc_prog *pp)
{
    unsigned char *ref = static_cast<unsigned char *>(wuc_malloc(static_cast<size_t>(pp->ufctn) + 1));
    if (ref && initufctrefs(pp, ref) < 0) {
        m_free(ref);
        return nullptr;
    }
    return ref;
}

// Fatal structural error at a cell: the cell number stands for the line.
int structerr(int msg, int cell)
{
    // The name is emptied because the number passed on is a cell index and would mislead beside a
    // source name. The constant -1 lets callers return the result directly.
    wuc_setsrcname("");
    wuc_fatalerr(msg, cell, nullptr);
    return -1;
}

// Operand range of one operand cell; 0 or -1 (reported). lastint is the
// int operand read last (-1 when none).
int chkoperand(const wuc_prog *pp, const wuc_cellmap &m, int cell, int lastint)
{
    const wuc_cmd &c = pp->cmdl[cell];
    int v = c.value;
    bool ok = true;
    switch (c.kind) {
    case UL_OKDBL:
        ok = v >= 0 && v < pp->cdbln;
        break;
    case UL_OKSTR:
        ok = v >= 0 && v < pp->cstrn;
        break;
    case UL_OKGVAR:
        ok = v >= 0 && v < pp->gvarn;
        break;
    // Negative numbers reach down to -parn, positive ones up to varn, and 0 is never valid. With
    // parn 2 and varn 3 the valid values are -2, -1, 1, 2 and 3. Outside functions there are no
    // counts to compare with, so the value passes.
    case UL_OKSTACK: {
        int f = pcinufct(pp, cell);
        if (f >= 0)
            ok = v != 0 && v >= -pp->ufctl[f]->parn && v <= pp->ufctl[f]->varn;
        break;
    }
    case UL_OKIDX:
        ok = v >= 0 && v < UL_IDXMAX;
        break;
    // The int operand read last is taken as the index type that owns the member. When it is no
    // valid type number, only the general limit UL_IVARMAX applies.
    case UL_OKMEMBER:
        ok = v >= 0 && v < UL_IVARMAX;
        if (ok && lastint >= 0 && lastint < UL_IDXMAX)
            ok = v < ul_idxtab[lastint].membercount;
        break;
    case UL_OKSFCT:
        ok = v >= 0 && v < UL_FCTMAX;
        break;
    case UL_OKUFCT:
        ok = v >= 0 && v < pp->ufctn;
        break;
    // An address must hit an opcode cell; a jump to an operand cell is an error. As the structural
    // check maps from libcmdbase, addresses below that are refused too.
    case UL_OKADDR:
        ok = v >= 0 && v < pp->cmdn && m.isop[v];
        break;
    default:
        break;
    }
    return ok ? 0 : structerr(ERRINVOPCADR, cell);
}

// The structural walk from the first own cell.
int chkstructure(const wuc_prog *pp, const wuc_cellmap &m)
{
    // These opcodes are valid only inside a function, and an operand must lie in a function's
    // range as well.
    static const int infct[] = {UL_GETIDX, UL_GETIDXOF, UL_JUMPEQ, UL_LOADAS, UL_LOADS,
                                UL_RET,    UL_STOP,     UL_STOREAS, UL_STORES};
    // The depth is summed in cell order; jumps are not followed.
    long depth = 0;
    int lastint = -1;
    for (int i = pp->libcmdbase; i < pp->cmdn; i++) {
        const wuc_cmd &c = pp->cmdl[i];
        if (c.kind != UL_OKNONE)
            return structerr(ERRNOOPCODE, i);
        if (c.value < 0 || c.value >= UL_OPCOUNT)
            return structerr(ERRINVOPCODE, i);
        const ul_opcdesc &d = ul_opctab[c.value];
        bool hasop = d.operand != UL_OKNONE;
        for (int op : infct)
            if (c.value == op && (pcinufct(pp, i) < 0 || (hasop && pcinufct(pp, i + 1) < 0)))
                return structerr(ERRNOTINFCT, i);
        int operand = 0;
        if (hasop) {
            if (i + 1 >= pp->cmdn)
                return structerr(ERRNOOPCARG, i);
            const wuc_cmd &o = pp->cmdl[i + 1];
            if (o.kind > UL_OKADDR)
                return structerr(ERROPCTYP, i + 1);
            if (o.kind != d.operand)
                return structerr(ERRINVOPCARG, i + 1);
            // The operand is checked before lastint is updated, so a member is judged by an int
            // from an earlier instruction.
            if (chkoperand(pp, m, i + 1, lastint) < 0)
                return -1;
            operand = o.value;
            lastint = o.kind == UL_OKINT ? o.value : lastint;
        }
        // The values an opcode reads must be there before its net effect is applied.
        if (d.reads > depth)
            return structerr(ERREXSTKUNFL, i);
        depth += d.net;
        // POP and PUSH move as many values as their operand says, on top of the net effect from
        // the table. At depth 2 with a net effect of 0, a POP of 3 gives -1 and is reported below.
        // XCHG and SWAP leave the count alone but need at least operand values.
        if (c.value == UL_POP)
            depth -= operand;
        else if (c.value == UL_PUSH)
            depth += operand;
        else if ((c.value == UL_XCHG || c.value == UL_SWAP) && depth < operand)
            return structerr(ERREXSTKUNFL, i);
        if (depth < 0)
            return structerr(ERREXSTKUNFL, i);
        if (depth > WUC_MAXSTACKDEPTH) {
            wuc_setsrcname("");
            wuc_prterr(ERREXSTKOVFL, i, nullptr);
            return -1;
        }
        if (hasop)
            i++;
    }
    return 0;
}

} // namespace

void wuc_proggetcaller(wuc_prog *pp)
{
    int mask = 0xFFFF;
    unsigned char *ref = ufctrefs(pp);
    if (!ref) {
        pp->callermask = mask;
        return;
    }
    // The liveness goes into the work words first, so the flags can be freed before the mask is
    // built.
    for (int i = 0; i < pp->cmdn; i++) {
        int f = pcinufct(pp, i);
        pp->cmdl[i].work = f < 0 || ref[f];
    }
    m_free(ref);
    int lastint = -1;
    for (int i = 0; i < pp->cmdn; i++) {
        const wuc_cmd &c = pp->cmdl[i];
        // Dead code breaks the link between an int and a member, so a member in live code is never
        // paired with an int from before the gap.
        if (!c.work) {
            lastint = -1;
            continue;
        }
        int v = c.value;
        switch (c.kind) {
        case UL_OKINT:
            lastint = v;
            break;
        // Each AND can only clear bits: 0xFFFF with 0x000F and then 0x0003 leaves 0x0003. Numbers
        // out of range restrict nothing here.
        case UL_OKIDX:
            if (v >= 0 && v < UL_IDXMAX)
                mask &= ul_idxtab[v].callermask;
            break;
        // A member has no number of its own type, so the type comes from the live int read last,
        // and that type's mask is applied.
        case UL_OKMEMBER:
            if (lastint >= 0 && lastint < UL_IDXMAX && v >= 0 && v < ul_idxtab[lastint].membercount)
                mask &= ul_idxtab[lastint].callermask;
            break;
        case UL_OKSFCT:
            if (v >= 0 && v < UL_FCTMAX)
                mask &= ul_fcttab[v].callermask;
            break;
        default:
            break;
        }
    }
    pp->callermask = mask;
}

int wuc_checkdivzero(wuc_prog *pp)
{
    wuc_cellmap m;
    if (mapcells(pp, pp->libcmdbase, &m) < 0)
        return -1;
    int r = 0, prev = -1;
    for (int i = pp->libcmdbase; i < pp->cmdn; i++) {
        if (!m.isop[i])
            continue;
        // Only a constant loaded by the opcode directly before the division counts. If the
        // division is a jump target, another path may bring a different divisor, so it is passed
        // over.
        if ((isop(pp, m, i, UL_DIV) || isop(pp, m, i, UL_DIVR)) && !m.target[i] && prev >= 0 &&
            prev + 1 < pp->cmdn) {
            const wuc_cmd &o = pp->cmdl[prev + 1];
            // Int and char loads hold the value in the operand cell, while a double load holds an
            // index into the constant pool. For LOADINT at 20, operand 0 at 21 and DIV at 22, prev
            // is 20 and o is cell 21.
            bool zero = (isop(pp, m, prev, UL_LOADINT) && o.value == 0) ||
                        (isop(pp, m, prev, UL_LOADCHR) && o.value == 0) ||
                        (isop(pp, m, prev, UL_LOADDBL) && o.value >= 0 && o.value < pp->cdbln &&
                         pp->cdbll[o.value]->value == 0.0);
            if (zero) {
                // The scan goes on after an error, so one run reports every such division.
                setsfname(pp, i);
                wuc_prterr(ERRDIVZERO, pp->cmdl[i].line, nullptr);
                r = -1;
            }
        }
        prev = i;
    }
    freemap(&m);
    return r;
}

int wuc_checkloops(wuc_prog *pp)
{
    wuc_cellmap m;
    if (mapcells(pp, 0, &m) < 0)
        return -1;
    int r = 0;
    for (int k = pp->libufctbase; k < pp->ufctn; k++) {
        const wuc_ufct *f = pp->ufctl[k];
        if (f->start < 0 || f->end >= pp->cmdn || f->start > f->end)
            continue;
        bool exits = false;
        // One exit opcode anywhere in the range is enough; whether control can reach it is not
        // examined. Functions before libufctbase are not looked at.
        for (int i = f->start; i <= f->end && !exits; i++)
            exits = isexit(pp, m, i);
        if (!exits) {
            setsfname(pp, f->end);
            wuc_prterr(ERRENDLLOOP, pp->cmdl[f->end].line, nullptr);
            r = -1;
        }
    }
    freemap(&m);
    return r;
}

int wuc_checkreccall(wuc_prog *pp)
{
    wuc_cellmap m;
    if (mapcells(pp, 0, &m) < 0)
        return -1;
    int r = 0;
    for (int i = pp->libcmdbase; i + 1 < pp->cmdn; i++) {
        if (!isop(pp, m, i, UL_CALLU))
            continue;
        int fn = pp->cmdl[i + 1].value;
        if (fn < 0 || fn >= pp->ufctn)
            continue;
        const wuc_ufct *f = pp->ufctl[fn];
        // Only a call lying inside the called function itself is of interest; recursion through a
        // second function is not detected.
        if (i < f->start || i > f->end)
            continue;
        // A call in the very first cell is reached on every entry, so it is reported without
        // looking for exits or jumps.
        bool bad = i == f->start;
        if (!bad) {
            bool exitbefore = false;
            for (int k = f->start; k < i && !exitbefore; k++)
                exitbefore = isexit(pp, m, k);
            bool bypass = false;
            // The search starts after the call's operand. A jump target or a function start behind
            // the call counts as a possible way round it. For a function in cells 100 to 110 with
            // the call at 104, an exit in 100 to 103 or a target in 106 to 110 prevents the error.
            for (int k = i + 2; k <= f->end && k < pp->cmdn && !bypass; k++) {
                bypass = m.target[k];
                for (int g = 0; g < pp->ufctn && !bypass; g++)
                    bypass = pp->ufctl[g]->start == k;
            }
            bad = !exitbefore && !bypass;
        }
        if (bad) {
            setsfname(pp, i);
            wuc_prterr(ERRRECCALL, pp->cmdl[i].line, f->name);
            r = -1;
        }
    }
    freemap(&m);
    return r;
}

int wuc_progcheck(wuc_prog *pp)
{
    // The mask must have been computed by wuc_proggetcaller before this test. Zero means that the
    // used functions and index types have no caller in common.
    if (pp->kind == 2 && pp->callermask == 0) {
        wuc_setsrcname("");
        wuc_prterr(ERRINCIFREF, 0, nullptr);
        return -1;
    }
    // The ranges are checked first because later steps index cmdl with them, as wuc_checkloops
    // does with f->end.
    for (int k = 0; k < pp->ufctn; k++) {
        const wuc_ufct *f = pp->ufctl[k];
        if (f->start < 0 || f->start >= pp->cmdn)
            return structerr(ERRINVFCTS, f->start);
        if (f->end < 0 || f->end >= pp->cmdn)
            return structerr(ERRINVFCTE, f->end);
    }
    wuc_cellmap m;
    if (mapcells(pp, pp->libcmdbase, &m) < 0)
        return -1;
    int r = chkstructure(pp, m);
    freemap(&m);
    if (r < 0)
        return -1;
    // The first check that fails ends the sequence, so errors of the later ones appear only after
    // it has been satisfied.
    if (wuc_checkdivzero(pp) < 0 || wuc_checkloops(pp) < 0 || wuc_checkreccall(pp) < 0)
        return -1;
    return 0;
}

} // namespace compiler
