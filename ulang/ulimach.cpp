// Stack machine: runs a loaded image over its value stack and frame stack.
//
// The value stack is allocated whole at the start of a run (its pages are
// only touched as it grows), so that a value's address never changes during
// a run: system functions keep their argument pointers across pushes and
// callbacks. Frames are (base, return address) pairs; the return address is
// also the int of the base slot, where the compiled code sees it, but the
// machine returns through the frame's own copy, so that a program writing
// into its base slot cannot send the machine elsewhere.
//
// The loader has checked the code's structure, so the loop trusts opcodes,
// operand kinds and the ranges of constants, globals, functions and jump
// targets; everything that depends on the stack is checked here.
#include <string.h>

#include "compiler/ulopcode.h"
#include "ulang/ulint.h"
#include "ulang/ulvalint.h"

long uli_budget;
long uli_budgetleft;

void uli_setbudget(long n)
{
    uli_budget = n > 0 ? n : 0;
}

static void (*termhooks[8])(ul_program_image *img);
static int ntermhooks;

int uli_addtermhook(void (*fn)(ul_program_image *img))
{
    for (int k = 0; k < ntermhooks; k++)
        if (termhooks[k] == fn)
            return 0;
    if (ntermhooks >= 8)
        return -1;
    termhooks[ntermhooks++] = fn;
    return 0;
}

void uli_progterm(ul_program_image *img)
{
    for (int k = 0; k < ntermhooks; k++)
        termhooks[k](img);
    if (img->stack) {
        for (int k = 0; k < img->stkn; k++)
            uli_release(&img->stack[k]);
        m_free(img->stack);
    }
    m_free(img->frames);
    img->stack = nullptr;
    img->frames = nullptr;
    img->stkn = img->framen = img->stkmax = img->framemax = 0;
    img->exitreq = 0;
}

void uli_progexit(ul_program_image *img)
{
    img->exitreq = 1;
}

// ---- Stack access for system functions -----------------------------------------------

ul_value *uli_exstkget(ul_program_image *img, int n)
{
    if (n < 1 || n > img->stkn)
        return nullptr;
    return &img->stack[img->stkn - n];
}

int uli_exstkpush(ul_program_image *img, const ul_value *v)
{
    if (!img->stack) {
        uli_errstat = -1;
        return -1;
    }
    if (img->stkn > ULI_MAXSTACK) {
        uli_errstat = 7;
        return -2;
    }
    ul_value *d = &img->stack[img->stkn];
    *d = *v;
    uli_retain(d);
    img->stkn++;
    if (d->type != ULI_TARY && uli_recastvalue(d, d->type) < 0)
        return -1;
    return 0;
}

void uli_exstkpop(ul_program_image *img)
{
    if (img->stkn > 0) {
        img->stkn--;
        uli_release(&img->stack[img->stkn]);
    }
}

void uli_popstack(ul_program_image *img, int n)
{
    while (n-- > 0 && img->stkn > 0)
        uli_exstkpop(img);
}

int uli_stackcount(ul_program_image *img)
{
    return img->stkn;
}

// ---- Frames -------------------------------------------------------------------------------

int uli_pushframe(ul_program_image *img, int base, int retpc)
{
    if (img->framen > ULI_MAXFRAMES) {
        uli_errstat = 7;
        return -1;
    }
    if (img->framen >= img->framemax) {
        int cap = img->framemax ? img->framemax * 2 : 64;
        int *f = static_cast<int *>(uli_realloc(img->frames, static_cast<size_t>(cap) * 2 * sizeof(int)));
        if (!f)
            return -1;
        img->frames = f;
        img->framemax = cap;
    }
    img->frames[2 * img->framen] = base;
    img->frames[2 * img->framen + 1] = retpc;
    img->framen++;
    return 0;
}

// ---- Running ----------------------------------------------------------------------------------

int uli_progrunimage(ul_program_image *img)
{
    uli_curpc = 0;
    uli_errstat = 0;
    if (img->stack) {
        // Already running (a host starting the program from inside itself).
        uli_errstat = 2;
        return -1;
    }
    uli_progterm(img);
    img->stack = static_cast<ul_value *>(uli_malloc((ULI_MAXSTACK + 2) * sizeof(ul_value)));
    if (!img->stack)
        return -1;
    img->stkmax = ULI_MAXSTACK + 1;
    for (int k = 0; k < img->gvarn; k++)
        img->stack[k] = ul_value{0.0, nullptr, 0, 0, UL_TVOID};
    img->stkn = img->gvarn;
    // The libraries' code comes first in the image, each library's global
    // initialisers followed by jumps over its functions: running from the
    // first cell initialises the libraries' globals in order, then the
    // program's.
    img->pc = 0;
    uli_budgetleft = uli_budget;
    int r = uli_exec(img, -1);
    uli_curpc = img->pc;
    uli_progterm(img);
    return r;
}

int uli_progrun(const char *name)
{
    uli_curpc = 0;
    uli_errstat = 0;
    int k = uli_findprog(name, progl, progn, nullptr);
    if (k < 0 || !progl[k]->loaded) {
        uli_errstat = 3;
        return -1;
    }
    return uli_progrunimage(progl[k]);
}

int uli_fctcall(ul_program_image *img, int f)
{
    if (f < 0 || f >= img->fctn) {
        uli_errstat = 12;
        return -1;
    }
    const ul_ufct_desc &fd = img->functions[f];
    if (img->stkn < fd.parn) {
        uli_errstat = 6;
        return -1;
    }
    if (img->stkn > ULI_MAXSTACK) {
        uli_errstat = 7;
        return -1;
    }
    int saved = img->pc;
    if (uli_pushframe(img, img->stkn, saved) < 0)
        return -1;
    uli_putint(&img->stack[img->stkn++], saved);
    img->pc = fd.start;
    int r = uli_exec(img, saved);
    uli_curpc = img->pc;
    if (r == 0 && img->pc != saved) {
        // The callback ran to the end of the code: the program ends.
        img->exitreq = 1;
    }
    img->pc = saved;
    return r;
}

int uli_checkcallback(ul_program_image *img, int f, int nargs)
{
    if (f < 0 || f >= img->fctn)
        return 0;
    if (img->functions[f].type != UL_TINT) {
        uli_errstat = 13;
        return -1;
    }
    if (img->functions[f].parn > nargs) {
        uli_errstat = 14;
        return -1;
    }
    return 1;
}

int uli_callback(ul_program_image *img, int f, int nargs, const ul_value *args, int *result)
{
    int c = uli_checkcallback(img, f, nargs);
    if (c <= 0) {
        if (c == 0)
            uli_errstat = 12;
        return -1;
    }
    int base = img->stkn;
    for (int k = nargs - 1; k >= 0; k--)
        if (uli_exstkpush(img, &args[k]) < 0) {
            uli_popstack(img, img->stkn - base);
            return -1;
        }
    if (uli_fctcall(img, f) < 0)
        return -1;
    const ul_value *top = uli_exstkget(img, 1);
    *result = top ? top->i : 0;
    uli_popstack(img, img->stkn - base);
    return 0;
}
