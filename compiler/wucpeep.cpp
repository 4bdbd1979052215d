// The optimiser's rewrite rules on the code list: jumps, unreachable code,
// stack operations, conditional jumps and comparisons on constants,
// algebraic rules with a constant right operand, and if-else statements whose
// branches are the same; see wucoptim.h.
//
// Every rule walks the instructions of own code forward. Removed cells stay
// in place (skipped by the walk) until the pass ends; where a rewrite can
// make a new match with the instruction before it, the walk looks at the
// rewritten instruction again.
#include <initializer_list>

#include "compiler/wuccheck.h"
#include "compiler/wuccode.h"
#include "compiler/wucmsg.h"
#include "compiler/wucoptim.h"

namespace compiler {

namespace {

// Short names of the job and its cells.
auto &cell = wuc_optcell;
auto &P = wuc_optjob;


inline int op(int c)
{
    return cell(c).value;
}

// The operand value of the instruction at c.
inline int &arg(int c)
{
    // Returned by reference, so the rules change an operand in place. The instruction must have an
    // operand cell, which is why callers test the opcode first.
    return cell(wuc_operand(c)).value;
}

bool in(int v, std::initializer_list<int> set)
{
    for (int s : set)
        if (v == s)
            return true;
    return false;
}

bool isload(int c)
{
    // The lower bound accepts the -1 that stands for a missing predecessor, so callers may pass
    // the result of wuc_previnstr after a weaker check.
    return c >= 0 &&
           in(op(c), {UL_LOADINT, UL_LOADCHR, UL_LOADDBL, UL_LOADSTR, UL_LOADV, UL_LOADS});
}

// Only the opcode value is compared, so c has to be an instruction cell. An operand that happens
// to hold the same number would also match.
bool isend(int c)
{
    return in(op(c), {UL_HLT, UL_RET, UL_STOP});
}

// Not reached by a jump and not the start of a function: an instruction that
// may merge with the one before it.
bool plain(int c)
{
    // A jump that lands on the second instruction of a pair has not run the first. The rules
    // therefore demand this of the later instructions of a pattern, while its first one may be a
    // jump target.
    return wuc_target(c) == 0 && !wuc_isfstart(c);
}

// Two loads of the same variable.
bool samevar(int a, int b)
{
    if (op(a) != op(b) || (op(a) != UL_LOADV && op(a) != UL_LOADS))
        return false;
    // Both kind and value must agree, because the same number under another operand kind does not
    // name the same variable.
    const wuc_cmd &x = cell(wuc_operand(a)), &y = cell(wuc_operand(b));
    return x.kind == y.kind && x.value == y.value;
}

// The constant loaded at c is 1 (sign 1) or -1 (sign -1).
bool isunit(int c, int sign)
{
    const wuc_cmd &o = cell(wuc_operand(c));
    // An integer or character cell holds the constant itself, while a double cell holds an index
    // into the job's constant list, hence the range check. Operands of other kinds are never a
    // unit.
    switch (o.kind) {
    case UL_OKINT:
        return o.value == sign;
    case UL_OKCHR:
        // The cast to a signed character makes a stored 255 count as -1.
        return static_cast<signed char>(o.value) == sign;
    case UL_OKDBL:
        return o.value >= 0 && o.value < P()->cdbln && P()->cdbll[o.value]->value == sign;
    default:
        return false;
    }
}

// Walks the instructions of own code from first; fn returns the instruction
// at which to go on (the next one, or a rewritten one to look at again).
template <typename F>
int walk(int first, F fn)
{
    int changes = 0;
    // The cell count is read again on each round, and the start is moved to a live cell because
    // first may have been removed.
    for (int c = wuc_live(first); c < P()->cmdn;) {
        int again = -1;
        if (fn(c, &again)) {
            changes++;
            // A restart point counts only when fn reports a change and the cell is still live.
            // Restarting on an earlier instruction lets one rewrite feed the next within the same
            // pass.
            if (again >= 0 && cell(again).kind != WUC_DEADCELL) {
                c = again;
                continue;
            }
        }
        // This also runs when the rule has just removed c itself, so the next instruction must be
        // found starting from a dead cell.
        c = wuc_nextinstr(c);
    }
    return changes;
}

// Ends a pass by closing the gaps that removed cells left, then hands the number of changes
// through. Passes that start afterwards, foldblocks above all, can then count on adjacent cells.
int passend(int changes)
{
    if (wuc_opt.ndead > 0)
        wuc_squeeze();
    return changes;
}

void redirect(int c, int target)
{
    int o = wuc_operand(c);
    // removeref is given only the cell, so it has to run while the cell still holds the old
    // target, and addref after the new one is stored. Otherwise the jump counts that plain and
    // closed rely on would drift.
    removeref(o);
    cell(o).value = target;
    addref(o);
}

// A conditional jump at c decided by the constant that load loads: the
// load goes, and the jump stays as an unconditional one when taken.
void settle(int load, int c, bool taken)
{
    wuc_removeinstr(load);
    if (taken)
        cell(c).value = UL_JUMP;
    else
        wuc_removeinstr(c);
}

// Where the constant passes start: library code is left alone while every
// statically linked library came optimised.
int conststart()
{
    return allslloptim ? P()->libcmdbase : wuc_opt.firstcmd;
}

} // namespace

// ---- Jumps ------------------------------------------------------------------------

int stepjumps()
{
    // Removes jumps whose target is simply the next instruction. A conditional jump still takes a
    // value off the stack, so it becomes a popt instead of vanishing.
    return passend(walk(wuc_opt.firstcmd, [](int c, int *) {
        if (!in(op(c), {UL_JUMP, UL_JUMPZ, UL_JUMPNZ, UL_JUMPEQ}) || cell(c).kind != UL_OKNONE)
            return false;
        // The target may be a cell removed earlier in this pass, so it is first resolved to the
        // live instruction that follows.
        if (wuc_live(arg(c)) != wuc_nextinstr(c))
            return false;
        if (op(c) == UL_JUMP)
            wuc_removeinstr(c);
        else
            wuc_setinstr(c, UL_POPT, 0, 0);
        return true;
    }));
}

// Shortens jump chains by one hop per jump and call. With A to B, B to C and C to D in ascending
// order, A ends at C and B at D; the nonzero result tells the caller that another run may find
// more.
int joinjumps()
{
    wuc_prog *pp = P();
    int changes = 0;
    // Jumps to a jump go to its target.
    for (int c = wuc_opt.firstcmd; c < pp->cmdn; c++) {
        // This loop looks at single cells, not instructions, so it catches the operand of each
        // kind of jump as well as the plain one.
        if (cell(c).kind != UL_OKADDR)
            continue;
        int t = wuc_live(cell(c).value);
        if (t < wuc_opt.firstcmd || !wuc_isop(t, UL_JUMP))
            continue;
        int nt = arg(t);
        // A jump that leads to itself is an endless loop. Following it would gain nothing and
        // could report a change on each call.
        if (nt == cell(c).value || wuc_live(nt) == t)
            continue;
        removeref(c);
        cell(c).value = nt;
        addref(c);
        changes++;
    }
    // A jump to an end of flow becomes that end.
    changes += walk(wuc_opt.firstcmd, [](int c, int *) {
        if (!wuc_isop(c, UL_JUMP))
            return false;
        int t = wuc_live(arg(c));
        // A target may lie just past the last cell, where there is no opcode to read, so the bound
        // is tested first.
        if (t >= P()->cmdn || cell(t).kind != UL_OKNONE || !isend(t))
            return false;
        wuc_setinstr(c, op(t), 0, 0);
        return true;
    });
    return passend(changes);
}

// Deletes what follows an end of flow or an unconditional jump, up to the next instruction that is
// a jump target or starts a function, since nothing can fall into that stretch.
int unreached_stmts()
{
    return passend(walk(wuc_opt.firstcmd, [](int c, int *) {
        if (cell(c).kind != UL_OKNONE || !(isend(c) || op(c) == UL_JUMP))
            return false;
        int first = wuc_nextinstr(c);
        int n = P()->cmdn;
        if (first >= n || !plain(first))
            return false;
        int last = first;
        while (last < n && plain(last))
            last = wuc_nextinstr(last);
        // The warning is left out when the dead stretch begins with an end or a jump, and for
        // cells below the library base, which are not the source's own code.
        if (!isend(first) && op(first) != UL_JUMP && first >= P()->libcmdbase) {
            setsfname(P(), first);
            wuc_prtwrn(2, WRNUNRSTMT, 2, cell(first).line, nullptr);
        }
        // The scan stopped on the first instruction to keep, so the range ends one cell before it.
        wuc_removecmdrng(first, last - 1);
        return true;
    }));
}

// Decides jumps whose tested value is known: a conditional jump after a constant, a constant
// carried by a jump to a conditional jump, and a jumpeq on two known loads.
int constprop_jumps()
{
    return passend(walk(wuc_opt.firstcmd, [](int c, int *again) {
        int o = op(c);
        if ((o == UL_JUMPZ || o == UL_JUMPNZ) && plain(c)) {
            int q = wuc_previnstr(c);
            bool changed = false;
            // A negation before the test is absorbed by swapping the two jump opcodes. Jumps that
            // went to the not may now arrive at c, with the same effect, so c has to be tested
            // again before it is merged with anything earlier.
            if (q >= 0 && wuc_isop(q, UL_NOT)) {
                wuc_removeinstr(q);
                cell(c).value = o = o == UL_JUMPZ ? UL_JUMPNZ : UL_JUMPZ;
                changed = true;
                if (!plain(c))
                    return true;
                q = wuc_previnstr(c);
            }
            int nz;
            if (q >= 0 && wuc_isloadconst(P(), q, &nz)) {
                // With the constant 0 before jumpz, nz is 0, so the jump is taken: the load goes
                // and a plain jump remains. With the constant 1 both go.
                settle(q, c, o == UL_JUMPZ ? !nz : nz);
                return true;
            }
            return changed;
        }
        if (o == UL_JUMP && plain(c)) {
            int q = wuc_previnstr(c), nz;
            if (q < 0 || !wuc_isloadconst(P(), q, &nz))
                return false;
            int t = wuc_live(arg(c));
            if (t < wuc_opt.firstcmd || !(wuc_isop(t, UL_JUMPZ) || wuc_isop(t, UL_JUMPNZ)))
                return false;
            // The conditional jump at t would consume the constant, so load and test are bypassed
            // together. For 0, then a jump to "jumpz X", the jump now goes to X; for 1 it goes to
            // the instruction after the jumpz.
            bool taken = op(t) == UL_JUMPZ ? !nz : nz;
            wuc_removeinstr(q);
            redirect(c, taken ? arg(t) : wuc_nextinstr(t));
            *again = c;
            return true;
        }
        if (o == UL_JUMPEQ && plain(c)) {
            int b = wuc_previnstr(c);
            int a = b >= 0 ? wuc_previnstr(b) : -1;
            if (a < 0 || !isload(a) || !isload(b) || !plain(b))
                return false;
            int eq = 1;
            if (!samevar(a, b) &&
                (!wuc_isloadconst(P(), a, nullptr) || !wuc_isloadconst(P(), b, nullptr) ||
                 !wuc_cmpconst(P(), wuc_operand(a), wuc_operand(b), UL_JUMPEQ, &eq)))
                return false;
            // Only the upper load is removed. The lower value stays on the stack whether or not
            // the jump is taken.
            settle(b, c, eq);
            return true;
        }
        return false;
    }));
}

// ---- Stack operations ------------------------------------------------------------

int redundantpops()
{
    // Drops values that are computed only to be popped, working backwards from the pop. For load
    // x, load y, add, popt, the add turns into a popt, which cancels load y, and the remaining
    // popt then cancels load x.
    return passend(walk(wuc_opt.firstcmd, [](int c, int *again) {
        bool popt = wuc_isop(c, UL_POPT);
        if (!(popt || (wuc_isop(c, UL_POP) && arg(c) >= 1)) || !plain(c))
            return false;
        int q = wuc_previnstr(c);
        if (q < 0)
            return false;
        int qo = op(q);
        // The load and one unit of the pop cancel out: pop 3 becomes pop 2, pop 2 becomes popt,
        // and a popt or pop 1 disappears.
        if (isload(q)) {
            wuc_removeinstr(q);
            if (popt || arg(c) == 1) {
                wuc_removeinstr(c);
            } else if (arg(c) == 2) {
                wuc_setinstr(c, UL_POPT, 0, 0);
                *again = c;
            } else {
                arg(c)--;
                *again = c;
            }
            return true;
        }
        // An element read stays even when its value goes: a read past the end
        // grows the array, which later reads and arylength see.
        if (in(qo, {UL_CAST, UL_INCR, UL_DECR, UL_NEG, UL_NOT, UL_BNOT})) {
            // These operators replace the top value by one other value, so the stack depth is the
            // same without them and the pop stays as it is.
            wuc_removeinstr(q);
            *again = c;
            return true;
        }
        if (in(qo, {UL_LOADIV, UL_OR, UL_XOR, UL_AND, UL_CMPEQ, UL_CMPNE, UL_CMPLT, UL_CMPLE,
                    UL_CMPGT, UL_CMPGE, UL_SHL, UL_SHR, UL_ADD, UL_ADDSTR, UL_SUB, UL_MUL, UL_DIV,
                    UL_DIVR, UL_GETARY})) {
            // The operator takes two values and leaves one. Turned into a popt it drops the right
            // operand, and the pop at c, left unchanged, drops the left one.
            wuc_setinstr(q, UL_POPT, 0, 0);
            *again = q;
            return true;
        }
        return false;
    }));
}

// Merges a pop with the pop or push right before it into one instruction with the net count. Only
// b has to be plain: a jump to a runs the whole pair and so may run the merged form.
int joinpops()
{
    return passend(walk(wuc_opt.firstcmd, [](int b, int *again) {
        bool bpopt = wuc_isop(b, UL_POPT);
        if (!(bpopt || wuc_isop(b, UL_POP)) || !plain(b))
            return false;
        int a = wuc_previnstr(b);
        if (a < 0)
            return false;
        int ao = op(a);
        if (bpopt) {
            if (ao == UL_POPT) {
                // The second popt's cell becomes the count of a pop.
                cell(a).value = UL_POP;
                // From here on b is an operand cell and no longer an instruction, so the walk has
                // to resume at a.
                cell(b).kind = UL_OKINT;
                cell(b).value = 2;
                *again = a;
                return true;
            }
            if (ao == UL_POP) {
                arg(a)++;
                wuc_removeinstr(b);
                return true;
            }
            if (ao == UL_PUSH && arg(a) >= 1) {
                if (arg(a) == 1)
                    wuc_removeinstr(a);
                else
                    arg(a)--;
                wuc_removeinstr(b);
                return true;
            }
            return false;
        }
        int n = arg(b);
        if (ao == UL_POPT) {
            wuc_removeinstr(a);
            arg(b) = n + 1;
            *again = b;
            return true;
        }
        if (ao == UL_POP) {
            arg(a) += n;
            wuc_removeinstr(b);
            return true;
        }
        if (ao == UL_PUSH) {
            int m = arg(a);
            // Push 5, pop 3 leaves push 2; push 3, pop 5 leaves pop 2; push 2, pop 3 leaves a
            // popt; equal counts remove both.
            if (m > n) {
                arg(a) = m - n;
                wuc_removeinstr(b);
            } else if (m < n) {
                wuc_removeinstr(a);
                if (n - m == 1)
                    wuc_setinstr(b, UL_POPT, 0, 0);
                else
                    arg(b) = n - m;
                *again = b;
            } else {
                wuc_removeinstr(a);
                wuc_removeinstr(b);
            }
            return true;
        }
        return false;
    }));
}

// The counterpart of joinpops for a push that follows a push or a pop, with popt counting as a pop
// of one. Pop 2, push 5 becomes push 3, and pop 5, push 2 becomes pop 3.
int joinpushes()
{
    return passend(walk(wuc_opt.firstcmd, [](int b, int *again) {
        if (!wuc_isop(b, UL_PUSH) || !plain(b))
            return false;
        int a = wuc_previnstr(b);
        if (a < 0)
            return false;
        int n = arg(b);
        switch (op(a)) {
        case UL_PUSH:
            arg(a) += n;
            wuc_removeinstr(b);
            return true;
        case UL_POPT:
            wuc_removeinstr(a);
            if (n == 1) {
                wuc_removeinstr(b);
            } else {
                arg(b) = n - 1;
                *again = b;
            }
            return true;
        case UL_POP: {
            int m = arg(a);
            if (m > n) {
                arg(a) = m - n;
                wuc_removeinstr(b);
            } else if (m < n) {
                wuc_removeinstr(a);
                arg(b) = n - m;
                *again = b;
            } else {
                wuc_removeinstr(a);
                wuc_removeinstr(b);
            }
            return true;
        }
        default:
            return false;
        }
    }));
}

int redundantstkchg()
{
    return passend(walk(wuc_opt.firstcmd, [](int c, int *) {
        // The two short forms need no operand cell. They replace a single instruction by its
        // equal, so it does not matter whether a jump lands on it.
        if (wuc_isop(c, UL_POP) && arg(c) == 1) {
            wuc_setinstr(c, UL_POPT, 0, 0);
            return true;
        }
        if (wuc_isop(c, UL_XCHG) && arg(c) == 2) {
            wuc_setinstr(c, UL_XCHGT, 0, 0);
            return true;
        }
        if (!wuc_isop(c, UL_POP) || !plain(c))
            return false;
        int n = arg(c);
        int a = wuc_previnstr(c);
        if (a < 0)
            return false;
        // Reordering cells is pointless when all of them are popped next. An xchg 3 before pop 4
        // goes, but before pop 2 it stays, because a cell it moved survives.
        if ((op(a) == UL_XCHGT && n >= 2) ||
            ((op(a) == UL_XCHG || op(a) == UL_SWAP) && cell(a).kind == UL_OKNONE && arg(a) <= n)) {
            wuc_removeinstr(a);
            return true;
        }
        return false;
    }));
}

int redundantxchgt()
{
    return passend(walk(wuc_opt.firstcmd, [](int x, int *) {
        if (!wuc_isop(x, UL_XCHGT) || !plain(x))
            return false;
        int b = wuc_previnstr(x);
        int a = b >= 0 ? wuc_previnstr(b) : -1;
        if (a < 0 || !isload(a) || !isload(b) || !plain(b))
            return false;
        // The two loads change places; jump-target counts stay where they are.
        int ao = wuc_operand(a), bo = wuc_operand(b);
        auto swapcell = [](int i, int j) {
            wuc_cmd t = cell(i);
            int wi = cell(i).work, wj = cell(j).work;
            cell(i) = cell(j);
            cell(j) = t;
            // The count in work belongs to the position, not to the instruction: a jump that
            // entered at the first load must still enter there to get both values.
            cell(i).work = wi;
            cell(j).work = wj;
        };
        swapcell(a, b);
        swapcell(ao, bo);
        wuc_removeinstr(x);
        return true;
    }));
}

// ---- Constants ---------------------------------------------------------------------

int constprop_cmps()
{
    // Replaces two loads and a comparison by the integer result: loadint 3, loadint 5, cmplt
    // becomes loadint 1.
    return passend(walk(conststart(), [](int x, int *) {
        int o = op(x);
        if (cell(x).kind != UL_OKNONE ||
            !in(o, {UL_CMPEQ, UL_CMPNE, UL_CMPLT, UL_CMPLE, UL_CMPGT, UL_CMPGE}) || !plain(x))
            return false;
        int b = wuc_previnstr(x);
        int a = b >= 0 ? wuc_previnstr(b) : -1;
        if (a < 0 || !isload(a) || !isload(b) || !plain(b))
            return false;
        // The same variable on both sides is equal to itself.
        int v = o == UL_CMPEQ || o == UL_CMPLE || o == UL_CMPGE;
        if (!samevar(a, b) &&
            (!wuc_isloadconst(P(), a, nullptr) || !wuc_isloadconst(P(), b, nullptr) ||
             !wuc_cmpconst(P(), wuc_operand(a), wuc_operand(b), o, &v)))
            return false;
        // The result is written over the first load, so a jump to the start of the sequence still
        // finds its value there.
        wuc_setinstr(a, UL_LOADINT, UL_OKINT, v);
        wuc_removeinstr(b);
        wuc_removeinstr(x);
        return true;
    }));
}

int algebraicopt()
{
    // Only the right operand, the constant just below the operator in the code, has to be known;
    // the left one may be any expression.
    return passend(walk(conststart(), [](int x, int *again) {
        if (cell(x).kind != UL_OKNONE || !plain(x))
            return false;
        int c = wuc_previnstr(x), nz;
        if (c < 0 || !wuc_isloadconst(P(), c, &nz))
            return false;
        int o = op(x);
        if (op(c) == UL_LOADINT && in(o, {UL_INCR, UL_DECR, UL_NEG})) {
            // Unsigned arithmetic makes the result wrap at the ends of the integer range, where
            // signed overflow would be undefined.
            unsigned v = static_cast<unsigned>(arg(c));
            v = o == UL_INCR ? v + 1u : o == UL_DECR ? v - 1u : 0u - v;
            arg(c) = static_cast<int>(v);
            wuc_removeinstr(x);
            *again = c;
            return true;
        }
        if (o == UL_NOT) {
            // The result is an integer whatever type the constant had, so opcode and operand kind
            // are both rewritten.
            wuc_setinstr(c, UL_LOADINT, UL_OKINT, nz ? 0 : 1);
            wuc_removeinstr(x);
            return true;
        }
        if (nz) {
            if (o == UL_MUL || o == UL_DIV) {
                if (isunit(c, 1)) {
                    wuc_removeinstr(c);
                    wuc_removeinstr(x);
                    return true;
                }
                if (isunit(c, -1)) {
                    wuc_removeinstr(c);
                    cell(x).value = UL_NEG;
                    *again = x;
                    return true;
                }
                return false;
            }
            if (o == UL_ADD || o == UL_SUB) {
                bool one = isunit(c, 1), minus = isunit(c, -1);
                if (!one && !minus)
                    return false;
                wuc_removeinstr(c);
                // Adding 1 and subtracting -1 give incr; adding -1 and subtracting 1 give decr.
                // The walk looks at x again because a constant left operand can now fold: 4 + 1
                // becomes loadint 4, incr and then loadint 5.
                cell(x).value = (o == UL_ADD) == one ? UL_INCR : UL_DECR;
                *again = x;
                return true;
            }
            return false;
        }
        // A zero right operand leaves the left one as it is under these operators. Multiplication
        // and division are not in the list, so a division by zero stays in the code.
        if (in(o, {UL_OR, UL_XOR, UL_SHL, UL_SHR, UL_ADD, UL_ADDSTR, UL_SUB})) {
            wuc_removeinstr(c);
            wuc_removeinstr(x);
            return true;
        }
        return false;
    }));
}

// ---- If-else with equal branches ---------------------------------------------------

namespace {

// The then part s .. s+len-1 and the cells from t on hold the same code.
bool sameblock(int s, int t, int len)
{
    if (t + len > P()->cmdn)
        return false;
    for (int k = 0; k < len; k++) {
        const wuc_cmd &a = cell(s + k), &b = cell(t + k);
        if (a.kind != b.kind)
            return false;
        if (a.value == b.value)
            continue;
        // Differing values are accepted only for jumps within the block that keep the same offset.
        // With s 10 and t 20, a jump to 14 matches one to 24. Jumps out of the block must have
        // identical targets.
        if (a.kind != UL_OKADDR || a.value < s || a.value >= s + len || b.value - t != a.value - s)
            return false;
    }
    return true;
}

// No jump from outside the cells first .. last reaches into them.
bool closed(int first, int last)
{
    long total = 0, inner = 0;
    for (int c = first; c <= last; c++) {
        // The working word holds the number of jumps to the cell, so those counts must be current.
        // Two jumps counted into the range with only one found inside it mean that one comes from
        // elsewhere.
        total += cell(c).work;
        if (cell(c).kind == UL_OKADDR && cell(c).value >= first && cell(c).value <= last)
            inner++;
    }
    return total == inner;
}

} // namespace

// Keeps the else part as the single copy and deletes the equal then part. The condition is still
// evaluated, and a popt drops its value in place of the jump.
int foldblocks()
{
    wuc_prog *pp = P();
    int changes = 0;
    for (int j = wuc_opt.firstcmd; j + 1 < pp->cmdn; j = wuc_nextinstr(j)) {
        if (!(wuc_isop(j, UL_JUMPZ) || wuc_isop(j, UL_JUMPNZ)))
            continue;
        // Positions are computed as plain cell offsets here, which holds only while no dead cells
        // lie in between.
        int s = j + 2, t = cell(j + 1).value;
        if (t <= s || t > pp->cmdn)
            continue;
        // The last instruction of the then part.
        int last = s;
        while (wuc_nextinstr(last) < t)
            last = wuc_nextinstr(last);
        // The then part has to end exactly at t; otherwise t does not fall on an instruction
        // boundary of this walk.
        if (wuc_nextinstr(last) != t)
            continue;
        int len;
        if (last == t - 2 && wuc_isop(last, UL_JUMP)) {
            // The closing jump takes two cells and is not compared, but it must lead just past the
            // else part. With s 12 and t 20 the length is 6 and the jump has to go to 26.
            len = t - 2 - s;
            if (cell(t - 1).value != t + len)
                continue;
        } else if (last == t - 1 && isend(last)) {
            // Both branches leave by the same end instruction, which is part of the comparison, so
            // there is no jump over the else part to check.
            len = t - s;
        } else {
            continue;
        }
        if (len <= 0 || !sameblock(s, t, len) || !closed(s, t - 1))
            continue;
        wuc_setinstr(j, UL_POPT, 0, 0);
        wuc_removecmdrng(s, t - 1);
        // Squeezed at once and not at the end, because the next round again relies on adjacent
        // cells. The index j stays valid, as the removed cells all lie after it.
        wuc_squeeze();
        changes++;
    }
    return changes;
}

} // namespace compiler
