// Code area, constant pools, labels and compiler memory; see wuccode.h.
#include "compiler/wuccode.h"

#include <assert.h>
#include <string.h>

#include "base/memalloc.h"
#include "compiler/wucmsg.h"
#include "compiler/ulsyntax/ulsyntax.h"
#include "compiler/wucsearch.h"

namespace compiler {

wuc_prog *curpp;
// Index of the open code area in curpp->areal, -1 before the first. New cells and constants are
// tagged with it.
int curcaidx;
// While this is set, wuc_cmdstore1 neither stores nor counts cells and setlabjmp patches nothing.
int codesuppress;
int optimlevel;
// A second name for s_linenumber, not a copy: a change through either is seen through both.
int &wuc_linenumber = s_linenumber;
// Used as a stack with the innermost label last, though labels can also be taken out of the
// middle.
wuc_label *labell;
int labeln;
int maxlabel;

void wuc_codeinit()
{
    m_free(labell);
    labell = nullptr;
    labeln = maxlabel = 0;
    // The job record is only let go here, not freed; that is left to wuc_freeprog.
    curpp = nullptr;
    curcaidx = -1;
    codesuppress = 0;
    optimlevel = 0;
    wuc_linenumber = 0;
}

// ---- Memory and lists ----------------------------------------------------------

void *wuc_malloc(size_t size)
{
    // A size of 0 is raised to 1, so a null result can only mean that memory ran out, and that has
    // already been reported.
    void *p = m_malloc(size ? size : 1);
    if (!p)
        wuc_fatalerr(ERROUTOFMEM, wuc_linenumber, "");
    return p;
}

void *wuc_realloc(void *p, size_t size)
{
    void *q = p ? m_realloc(p, size ? size : 1) : m_malloc(size ? size : 1);
    if (!q)
        wuc_fatalerr(ERROUTOFMEM, wuc_linenumber, "");
    return q;
}

void *wuc_dimdatablk(int count, size_t headsize, size_t elemsize)
{
    assert(count >= 0 && headsize >= elemsize);
    // The head already contains one element, which is taken off before count elements are added. A
    // head of 24 bytes with 3 elements of 8 needs 24 - 8 + 24 = 40 bytes.
    return wuc_malloc(headsize - elemsize + static_cast<size_t>(count) * elemsize);
}

int wuc_alloclistelem(void **list, int *count, int *capacity, size_t elemsize, int step)
{
    // The limit is tested a full step early, so growing the list cannot carry its capacity past
    // WUC_LISTMAX.
    if (*count >= WUC_LISTMAX - step) {
        wuc_fatalerr(ERRLISTOVFL, wuc_linenumber, "");
        return -1;
    }
    // With a step of 64, the 65th element raises the capacity from 64 to 128. The list may move
    // then, so pointers to its elements do not survive a call.
    if (*count >= *capacity) {
        int ncap = *count == 0 ? step : *capacity + step;
        void *p = wuc_realloc(*count == 0 && *capacity == 0 ? nullptr : *list,
                              static_cast<size_t>(ncap) * elemsize);
        if (!p)
            return -1;
        *list = p;
        *capacity = ncap;
    }
    // The result is the index of the new slot, whose contents are not set; the caller must fill
    // it.
    return (*count)++;
}

// A record with a trailing text: the head of size headsize (whose last member
// is a char[1]) followed by the text.
void *wuc_namedblk(size_t headsize, const char *text)
{
    // The added 1 is for the terminating zero. The text's first character takes the place of the
    // char[1] in the head.
    return wuc_dimdatablk(static_cast<int>(strlen(text)) + 1, headsize, 1);
}

// ---- Job records and code areas ------------------------------------------------

wuc_prog *wuc_newprog(int kind, const char *name)
{
    if (!name)
        name = "";
    wuc_prog *pp = static_cast<wuc_prog *>(wuc_namedblk(sizeof(wuc_prog), name));
    if (!pp)
        return nullptr;
    // Only the head is cleared, which gives all lists a null pointer and zero counts. The name
    // must be copied afterwards, as its first byte lies in the cleared part.
    memset(pp, 0, sizeof *pp);
    pp->kind = kind;
    pp->minusone = -1;
    pp->callermask = 0xFFFF;
    strcpy(pp->name, name);
    return pp;
}

void wuc_freeprog(wuc_prog *pp)
{
    if (!pp)
        return;
    // Areas, doubles and strings are separate blocks, so they must be freed before the arrays that
    // point to them.
    for (int i = 0; i < pp->arean; i++)
        m_free(pp->areal[i]);
    for (int i = 0; i < pp->cdbln; i++)
        m_free(pp->cdbll[i]);
    for (int i = 0; i < pp->cstrn; i++)
        m_free(pp->cstrl[i]);
    m_free(pp->areal);
    m_free(pp->cmdl);
    m_free(pp->gvarl);
    m_free(pp->ufctl);
    m_free(pp->structl);
    m_free(pp->cdbll);
    m_free(pp->cstrl);
    m_free(pp->gtypedefl);
    m_free(pp->macrol);
    m_free(pp->exprl);
    // Without this, curpp would go on pointing to freed memory.
    if (curpp == pp)
        curpp = nullptr;
    m_free(pp);
}

int wuc_newcodearea(wuc_prog *pp, const char *name, int kind)
{
    if (kind != 9 && (kind < 0 || kind > 3)) {
        wuc_fatalerr(ERRINTERN, wuc_linenumber, "wuc_newcodearea");
        return -1;
    }
    // Pass 2 creates nothing but steps to the next area recorded in pass 1. Both passes must
    // therefore open their areas in the same order, and one area more than in pass 1 is an
    // internal error.
    if (passnum == 2) {
        if (curcaidx + 1 >= pp->arean || curcaidx + 1 < 0) {
            wuc_fatalerr(ERRINTERN, wuc_linenumber, "wuc_newcodearea");
            return -1;
        }
        curcaidx++;
        return 0;
    }
    if (!name)
        name = "";
    wuc_code_area *a = static_cast<wuc_code_area *>(wuc_namedblk(sizeof(wuc_code_area), name));
    if (!a)
        return -1;
    memset(a, 0, sizeof *a);
    a->kind = kind;
    a->libref = -1;
    strcpy(a->name, name);
    int i = wuc_alloclistelem(&pp->areal, &pp->arean, &pp->maxarea, sizeof(wuc_code_area *),
                              WUC_AREASTEP);
    if (i < 0) {
        m_free(a);
        return -1;
    }
    pp->areal[i] = a;
    curcaidx = i;
    return 0;
}

int wuc_codepass2(wuc_prog *pp)
{
    // Pass 1 only counted cells, so cmdn may exceed the allocated room. The count is rounded up to
    // the next multiple above it: with a step of 100, 250 gives 300 and 300 gives 400.
    int cap = pp->cmdn / WUC_CMDSTEP * WUC_CMDSTEP + WUC_CMDSTEP;
    if (cap > 0xFFFFF) {
        wuc_fatalerr(ERRLISTOVFL, wuc_linenumber, "");
        return -1;
    }
    if (cap != pp->maxcmd) {
        void *p = wuc_realloc(pp->maxcmd ? pp->cmdl : nullptr,
                              static_cast<size_t>(cap) * sizeof(wuc_cmd));
        if (!p)
            return -1;
        pp->cmdl = static_cast<wuc_cmd *>(p);
        pp->maxcmd = cap;
    }
    // The count goes back to the first own cell, so library cells are kept and the job's own are
    // written after them. The area index stands one before the first own area because
    // wuc_newcodearea advances before use.
    pp->cmdn = pp->libcmdbase;
    curcaidx = pp->libareabase - 1;
    return 0;
}

// ---- Constant pools ------------------------------------------------------------

int wuc_findcdbl(double value, int *pos)
{
    wuc_prog *pp = curpp;
    int base = pp->libcdblbase;
    // Library entries come first and are searched one by one, since their order is not relied on.
    // Only the part from base on is kept sorted for the binary search, which also yields the
    // insert position in pos.
    for (int i = 0; i < base; i++)
        if (pp->cdbll[i]->value == value) {
            *pos = i;
            return i;
        }
    return wuc_bsearch(base, pp->cdbln - 1,
                       [&](int k) {
                           double v = pp->cdbll[k]->value;
                           return value < v ? -1 : value > v ? 1 : 0;
                       },
                       pos);
}

int wuc_findcstr(const char *text, int *pos)
{
    wuc_prog *pp = curpp;
    int base = pp->libcstrbase;
    for (int i = 0; i < base; i++)
        if (strcmp(pp->cstrl[i]->text, text) == 0) {
            *pos = i;
            return i;
        }
    return wuc_bsearch(base, pp->cstrn - 1,
                       [&](int k) { return strcmp(text, pp->cstrl[k]->text); }, pos);
}

int wuc_gccdbl(double value)
{
    int pos;
    int n = wuc_findcdbl(value, &pos);
    if (n >= 0)
        return n;
    wuc_cdbl *c = static_cast<wuc_cdbl *>(wuc_malloc(sizeof(wuc_cdbl)));
    if (!c)
        return -1;
    c->area = curcaidx;
    c->value = value;
    // Inserting moves later entries up: with 1.0 and 3.0 at 0 and 1, adding 2.0 returns 1 and
    // moves 3.0 to 2. Indices returned earlier may thus be outdated, which does no harm to cells
    // in pass 1, as none are stored then.
    if (wuc_insertslot(&curpp->cdbll, &curpp->cdbln, &curpp->maxcdbl, pos) < 0) {
        m_free(c);
        return -1;
    }
    curpp->cdbll[pos] = c;
    return pos;
}

int wuc_gccstr(const char *text)
{
    int pos;
    int n = wuc_findcstr(text, &pos);
    if (n >= 0)
        return n;
    wuc_cstr *c = static_cast<wuc_cstr *>(wuc_namedblk(sizeof(wuc_cstr), text));
    if (!c)
        return -1;
    c->area = curcaidx;
    strcpy(c->text, text);
    if (wuc_insertslot(&curpp->cstrl, &curpp->cstrn, &curpp->maxcstr, pos) < 0) {
        m_free(c);
        return -1;
    }
    curpp->cstrl[pos] = c;
    return pos;
}

// ---- Code cells ----------------------------------------------------------------

int wuc_cmdstore1(int value, int kind)
{
    if (codesuppress)
        return 0;
    wuc_prog *pp = curpp;
    // Outside pass 2 cells are only counted, which gives wuc_codepass2 its size and labels their
    // addresses.
    if (passnum != 2) {
        pp->cmdn++;
        return 0;
    }
    int i = wuc_alloclistelem(&pp->cmdl, &pp->cmdn, &pp->maxcmd, sizeof(wuc_cmd), WUC_CMDSTEP);
    if (i < 0)
        return -1;
    wuc_cmd &c = pp->cmdl[i];
    c.libnum = 0;
    c.area = curcaidx;
    c.line = wuc_linenumber;
    c.work = 0;
    // Value and kind are each kept twice. setlabjmp later changes only value, so value0 still
    // shows what was first stored.
    c.value = c.value0 = value;
    c.kind = c.kind0 = static_cast<unsigned char>(kind);
    return 0;
}

int wuc_cmdstore2(int opcode, int operand)
{
    if (opcode < 0 || opcode >= UL_OPCOUNT) {
        wuc_fatalerr(ERRINTERN, wuc_linenumber, "wuc_cmdstore2");
        return -1;
    }
    if (wuc_cmdstore1(opcode, UL_OKNONE) < 0)
        return -1;
    // The operand's kind comes from the opcode table, not from the caller; for an opcode without
    // operand the argument is ignored.
    int kind = ul_opctab[opcode].operand;
    return kind == UL_OKNONE ? 0 : wuc_cmdstore1(operand, kind);
}

// ---- Labels --------------------------------------------------------------------

int pushlabel(int kind, int value, int flag)
{
    int i = wuc_alloclistelem(&labell, &labeln, &maxlabel, sizeof(wuc_label), WUC_LABELSTEP);
    if (i < 0)
        return -1;
    labell[i].kind = kind;
    labell[i].value = value;
    labell[i].flag = flag ? 1 : 0;
    // The flag is recorded at any optimisation level, but it stops code only from level 1 on.
    if (flag && optimlevel >= 1 && kind != 26)
        codesuppress = 1;
    return 0;
}

int findlabel(int kind)
{
    // Searching from the top finds the innermost label of the kind.
    for (int i = labeln - 1; i >= 0; i--)
        if (labell[i].kind == kind)
            return i;
    return -1;
}

void removelabel(int index)
{
    assert(index >= 0 && index < labeln);
    if (labell[index].flag) {
        codesuppress = 0;
        // An enclosing dead region keeps the code suppressed. Preprocessor
        // labels never suppress code, so they do not count here either.
        if (optimlevel >= 1)
            for (int i = 0; i < index; i++)
                if (labell[i].flag && labell[i].kind != 26)
                    codesuppress = 1;
    }
    // Labels above the removed one move down by one index, so loops that remove labels must run
    // from the top down.
    memmove(labell + index, labell + index + 1,
            sizeof(wuc_label) * static_cast<size_t>(labeln - index - 1));
    labeln--;
}

void setlabjmp(int cell, int address)
{
    // Unresolved jumps (-1), dead code and pass 1, where no cells are stored, are silently left
    // alone.
    if (passnum != 2 || codesuppress || cell < 0 || address < 0 || !curpp)
        return;
    if (cell >= curpp->cmdn)
        return;
    // Only a cell that holds an address is patched, so a label value that is no jump cell cannot
    // overwrite other code.
    if (curpp->cmdl[cell].kind == UL_OKADDR)
        curpp->cmdl[cell].value = address;
}

int reljmplab(int kind)
{
    int i = findlabel(kind);
    if (i < 0) {
        wuc_fatalerr(ERRINTERN, wuc_linenumber, "reljmplab");
        return -1;
    }
    // The patch comes first, since removing the label discards the cell number and may lift
    // codesuppress, which decides whether the patch takes place.
    setlabjmp(labell[i].value, curpp->cmdn);
    removelabel(i);
    return 0;
}

// Resolves and removes every label of kind jumpkind above the innermost label
// of kind markkind, from the top down, to address (-1: left unresolved).
// Returns the mark's index, or -1 with the fatal ERRINTERN naming the caller.
static int wuc_resolveabove(int markkind, int jumpkind, int address, const char *who)
{
    int mark = findlabel(markkind);
    if (mark < 0) {
        wuc_fatalerr(ERRINTERN, wuc_linenumber, who);
        return -1;
    }
    for (int i = labeln - 1; i > mark; i--)
        if (labell[i].kind == jumpkind) {
            setlabjmp(labell[i].value, address);
            removelabel(i);
        }
    // The mark's index is still valid because only labels above it were removed.
    return mark;
}

int removebreaks()
{
    // With jumps at cells 40 and 52 above the mark and cmdn at 60, both cells receive 60; then the
    // mark goes too.
    int mark = wuc_resolveabove(16, 17, curpp->cmdn, "removebreaks");
    if (mark < 0)
        return -1;
    removelabel(mark);
    return 0;
}

int removeconts(int address)
{
    // The caller supplies the address because these jumps need not lead to the current end of the
    // code.
    int mark = wuc_resolveabove(14, 15, address, "removeconts");
    if (mark < 0)
        return -1;
    removelabel(mark);
    return 0;
}

int removecases(int kind)
{
    // The mark stays on the stack, so this can be called again for another kind under the same
    // mark.
    return wuc_resolveabove(9, kind, curpp->cmdn, "removecases") < 0 ? -1 : 0;
}

// A chain's mark belongs to a parenthesised or argument level; a chain at
// the outermost level of an expression has none and reaches to the bottom.
static void wuc_resolvechain(int markkind, int jumpkind)
{
    // Without a mark the index is -1 and the loop runs down to label 0, so a missing mark is no
    // error here. An existing mark is not removed.
    int mark = findlabel(markkind);
    for (int i = labeln - 1; i > mark; i--)
        if (labell[i].kind == jumpkind) {
            setlabjmp(labell[i].value, curpp->cmdn);
            removelabel(i);
        }
}

int removecondors()
{
    wuc_resolvechain(18, 19);
    return 0;
}

int removecondands()
{
    wuc_resolvechain(20, 21);
    return 0;
}

} // namespace compiler
