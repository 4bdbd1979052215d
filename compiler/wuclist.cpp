// Program listing; see wuclist.h.
#include "compiler/wuclist.h"

#include <ctype.h>
#include <stdarg.h>
#include <string.h>
#include <time.h>

#include "base/sysutil.h"
#include "compiler/wuc.h"
#include "compiler/wuc_if.h"
#include "compiler/wucbnf.h"
#include "compiler/wuccheck.h"
#include "compiler/wuccode.h"
#include "compiler/wuclib.h"
#include "compiler/wucmsg.h"
#include "compiler/wucparse.h"
#include "compiler/wucsym.h"

namespace compiler {

namespace {

// Formatted output that remembers the first failure.
struct wuc_lister {
    FILE *f;
    const wuc_prog *pp;
    // Higher modes add detail: declarations from 2, commands from 3, constants and linked library
    // functions from 4, item numbers and areas from 5.
    int mode;
    // Once set it stays set and turns the output helpers into no-ops, so callers print without
    // checking and wuc_proglist reports the failure at the end.
    int failed;
    // Subtracted from list positions when printing, so numbers count from the first item outside
    // the dynamically linked libraries.
    wuc_ownbase b;
};

void out(wuc_lister *l, const char *format, ...) __attribute__((format(printf, 2, 3)));
void out(wuc_lister *l, const char *format, ...)
{
    if (l->failed)
        return;
    va_list ap;
    va_start(ap, format);
    if (vfprintf(l->f, format, ap) < 0)
        l->failed = 1;
    va_end(ap);
}

void def(wuc_lister *l, const char *name, int stat, int type, int typenum, int dim,
         const char *suffix)
{
    if (!l->failed && prtdef(l->f, l->pp, name, stat, type, typenum, dim, suffix) < 0)
        l->failed = 1;
}

// The format must take exactly one int and then one string, in that order, because prtcodearea
// passes the number and the area description to it.
void area(wuc_lister *l, const char *format, int number, int a)
{
    if (!l->failed && prtcodearea(l->f, l->pp, format, number, a) < 0)
        l->failed = 1;
}

// An item of a dynamically linked library that the optimiser dropped.
bool dropped(const wuc_prog *pp, int a)
{
    return wuc_isdllarea(pp, a) && pp->areal[a]->libref < 0;
}

// Not the opposite of dropped: for an area outside the dynamically linked libraries both return
// false.
bool useddll(const wuc_prog *pp, int a)
{
    return wuc_isdllarea(pp, a) && pp->areal[a]->libref >= 0;
}

void header(wuc_lister *l, wuc_prog **list, int count)
{
    const wuc_prog *pp = l->pp;
    out(l, "/* ZANDROK USER LANGUAGE LISTING FILE */\n");
    out(l, "\nUSER LANGUAGE SOURCE FILE '%s' {\n", pp->name);
    int names = 0;
    for (int i = 0; i < count; i++) {
        if (list[i]->kind == 4)
            out(l, "    Program Name           : '%s' ;\n", list[i]->name);
        else if (list[i]->kind == 5)
            out(l, "    Library Name           : '%s' ;\n", list[i]->name);
        else
            continue;
        names++;
    }
    bool lib = pp->kind == 3;
    // No record of kind 4 or 5 supplied a name, so one is derived from the source name.
    if (names == 0) {
        char ename[WUC_MAXLSTSRC + 8];
        wuc_getelemname(ename, pp->name, 1);
        out(l, lib ? "    Library Name           : '%s' ;\n" : "    Program Name           : '%s' ;\n",
            ename);
    }
    out(l, lib ? "    WUC/UL Library Version : %d ;\n" : "    WUC/UL Program Version : %d ;\n",
        WUC_VERSION);
    out(l, "    ULI/Interpreter Access : 0X%04X ;\n", pp->callermask);
    for (int a = 0; a < pp->arean; a++)
        if (useddll(pp, a))
            out(l, "    Dynamic Link Library   : '%s' ;\n", pp->areal[a]->name);
    if (l->mode >= 2) {
        out(l, "    Global Variable Count  : %d ;\n", pp->gvarn - l->b.gvar);
        out(l, "    User Function Count    : %d ;\n", pp->ufctn - l->b.ufct);
    }
    if (l->mode >= 4) {
        // No base is subtracted here, since dynamically linked libraries keep no constants; those
        // of statically linked libraries are counted.
        out(l, "    Constant Double Count  : %d ;\n", pp->cdbln);
        out(l, "    Constant String Count  : %d ;\n", pp->cstrn);
    }
    if (l->mode >= 3)
        out(l, "    Command Count          : %d ;\n", pp->cmdn - l->b.cmd);
    time_t now = time(nullptr);
    struct tm tmv;
    memset(&tmv, 0, sizeof tmv);
    localtime_r(&now, &tmv);
    // Printed as year/month/day. tm_year counts from 1900 and tm_mon from 0, so March 2024 (124
    // and 2) gives 24/03.
    out(l, "    Compilation Date       : %02d/%02d/%02d ;\n", tmv.tm_year % 100, tmv.tm_mon + 1,
        tmv.tm_mday);
    out(l, "    Compilation Time       : %02d:%02d:%02d ;\n", tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
    out(l, "    Optimization Level     : %d ;\n", optimlevel);
    out(l, "    Listing Mode           : %d ;\n", l->mode);
    out(l, "    }\n");
}

void declarations(wuc_lister *l)
{
    const wuc_prog *pp = l->pp;
    for (int a = 0; a < pp->arean; a++) {
        if (!useddll(pp, a))
            continue;
        out(l, "\nDYNAMICALLY LINKED LIBRARY '%s' {\n", pp->areal[a]->name);
        for (int g = 0; g < pp->gvarn; g++) {
            const wuc_var *v = pp->gvarl[g];
            // Storage class 1 is what prints as "static" further down; such items of a linked
            // library are left out here, as are its static functions below.
            if (v->area != a || v->storeclass == 1)
                continue;
            out(l, "    ");
            def(l, v->name, 0, v->val.type, v->val.ival, v->val.dim, " ;\n");
        }
        for (int k = 0; k < pp->ufctn; k++) {
            const wuc_ufct *u = pp->ufctl[k];
            if (u->area != a || u->storeclass == 1)
                continue;
            out(l, "    ");
            def(l, u->name, 0, u->type, u->idxnum, u->dim, "() ;\n");
        }
        out(l, "    }\n");
    }
    if (pp->structn > 0) {
        out(l, "\nSTRUCT DEFINITIONS {\n");
        // Unlike the global variables, structures are walked from 0, so those of linked libraries
        // still in use appear too.
        for (int s = 0; s < pp->structn; s++) {
            const wuc_struct *st = pp->structl[s];
            if (dropped(pp, st->area))
                continue;
            if (l->mode >= 5)
                area(l, "    /* STRUCT %d / %s */\n", st->number, st->area);
            out(l, "    ");
            // The empty name leaves just its separating blank, so the result reads "struct NAME
            // {". The structure's number serves as the index prtdef looks the name up with.
            def(l, "", 0, WUC_TSTRUCT, st->number, 0, "{\n");
            for (int m = 0; m < st->membern; m++) {
                const wuc_member *mb = st->memberl[m];
                out(l, "        ");
                def(l, mb->name, 0, mb->type, mb->idxnum, mb->dim, " ;\n");
            }
            out(l, "        } ;\n");
        }
        out(l, "    }\n");
    }
    if (pp->gvarn > l->b.gvar) {
        out(l, "\nGLOBAL VARIABLES {\n");
        // Starting at the base skips the dynamically linked variables, already listed by library
        // above; statically linked ones come next in the list and are included.
        for (int g = l->b.gvar; g < pp->gvarn; g++) {
            const wuc_var *v = pp->gvarl[g];
            if (dropped(pp, v->area))
                continue;
            out(l, "    ");
            if (l->mode >= 5)
                area(l, "/* %d / %s */ ", g - l->b.gvar, v->area);
            def(l, v->name, v->storeclass == 1, v->val.type, v->val.ival, v->val.dim, " ;\n");
        }
        out(l, "    }\n");
    }
    if (pp->ufctn > 0) {
        out(l, "\nUSER FUNCTIONS {\n");
        for (int k = 0; k < pp->ufctn; k++) {
            const wuc_ufct *u = pp->ufctl[k];
            bool dll = wuc_isdllarea(pp, u->area);
            // Functions of dynamically linked libraries appear with their parameters only from
            // mode 4, and only while their library is still referenced.
            if (dll && (l->mode < 4 || dropped(pp, u->area)))
                continue;
            if (l->mode >= 5) {
                // Numbers count from the first function outside the dynamic libraries, so linked
                // ones come out negative: with a base of 12, entry 3 prints as -9.
                area(l, "\n    /* FUNCTION %d / %s */", k - l->b.ufct, u->area);
                if (!dll)
                    out(l, " /* PC %d..%d */", u->start, u->end);
            }
            out(l, "\n    ");
            def(l, u->name, u->storeclass == 1, u->type, u->idxnum, u->dim, "(");
            for (int p = 0; p < u->parn; p++) {
                const wuc_ufct_par *par = u->parl[p];
                out(l, "\n        ");
                def(l, par->name, 0, par->type, par->idxnum, par->dim, p + 1 < u->parn ? "," : "");
                if (l->mode >= 5 && par->modified)
                    out(l, " /* variable */");
            }
            // With parameters the closing parenthesis gets a line of its own; without any, the
            // output stays "() ;".
            if (u->parn > 0)
                out(l, "\n        ");
            out(l, ") ;\n");
        }
        out(l, "    }\n");
    }
}

void constants(wuc_lister *l)
{
    const wuc_prog *pp = l->pp;
    if (pp->cdbln > 0) {
        out(l, "\nCONSTANT DOUBLES {\n");
        for (int i = 0; i < pp->cdbln; i++) {
            out(l, "    ");
            if (l->mode >= 5)
                area(l, "/* %d / %s */ ", i, pp->cdbll[i]->area);
            out(l, "%f ;\n", pp->cdbll[i]->value);
        }
        out(l, "    }\n");
    }
    if (pp->cstrn > 0) {
        out(l, "\nCONSTANT STRINGS {\n");
        for (int i = 0; i < pp->cstrn; i++) {
            out(l, "    ");
            if (l->mode >= 5)
                area(l, "/* %d / %s */ ", i, pp->cstrl[i]->area);
            out(l, "\"%s\" ;\n", pp->cstrl[i]->text);
        }
        out(l, "    }\n");
    }
}

// The text after an operand's number.
void operand(wuc_lister *l, int cell, int *lastint)
{
    const wuc_prog *pp = l->pp;
    const wuc_cmd &c = pp->cmdl[cell];
    int v = c.value;
    // Code addresses are shown relative to the same base as the labels in commands: with a base of
    // 100, a stored 130 prints as 30 and points at the line labelled 00030.
    out(l, "%5d ", c.kind == UL_OKADDR ? v - l->b.cmd : v);
    switch (c.kind) {
    // Remembered because a later member operand holds only the member number; the index it belongs
    // to is taken from the latest integer operand.
    case UL_OKINT:
        *lastint = v;
        break;
    case UL_OKCHR:
        // The mask keeps the argument in the range isprint accepts, even for a negative value.
        // Unprintable characters show only their number.
        if (isprint(v & 0xFF))
            out(l, "('%c')", v & 0xFF);
        break;
    case UL_OKDBL:
        // Here and in the cases below, a value outside its table prints as a bare number instead
        // of being used as an index.
        if (v >= 0 && v < pp->cdbln)
            out(l, "(%f)", pp->cdbll[v]->value);
        break;
    case UL_OKSTR:
        if (v >= 0 && v < pp->cstrn)
            out(l, "(\"%s\")", pp->cstrl[v]->text);
        break;
    case UL_OKGVAR:
        if (v >= 0 && v < pp->gvarn)
            out(l, "(\"%s\")", pp->gvarl[v]->name);
        break;
    case UL_OKSTACK: {
        // Stack operands are relative to a function, so the one containing this cell must be found
        // before a name can be looked up.
        int f = pcinufct(pp, cell);
        if (f < 0)
            break;
        const wuc_ufct *u = pp->ufctl[f];
        // Positive values are variables and negative ones parameters, both counted from 1: 3 is
        // varl[2], -1 is parl[0]. Zero gets no name.
        if (v > 0 && v <= u->varn)
            out(l, "(\"%s\")", u->varl[v - 1]->name);
        else if (v < 0 && -v <= u->parn)
            out(l, "(\"%s\")", u->parl[-v - 1]->name);
        break;
    }
    case UL_OKIDX:
        if (v >= 0 && v < UL_IDXMAX)
            out(l, "(\"%s\")", ul_idxtab[v].name);
        break;
    case UL_OKMEMBER:
        if (*lastint >= 0 && *lastint < UL_IDXMAX && v >= 0 && v < ul_idxtab[*lastint].membercount)
            out(l, "(\"%s\")", ul_idxtab[*lastint].members[v].name);
        break;
    case UL_OKSFCT:
        if (v >= 0 && v < UL_FCTMAX)
            out(l, "(\"%s\")", ul_fcttab[v].name);
        break;
    case UL_OKUFCT:
        if (v >= 0 && v < pp->ufctn)
            out(l, "(\"%s\")", pp->ufctl[v]->name);
        break;
    case UL_OKADDR:
        break;
    default:
        out(l, "( ??? )");
        break;
    }
}

void commands(wuc_lister *l)
{
    const wuc_prog *pp = l->pp;
    if (pp->cmdn <= l->b.cmd)
        return;
    out(l, "\nCOMMAND LIST {");
    // Mode 3 may start later than the other modes, at libcmdbase, but the check below keeps it
    // from starting before the first cell outside the dynamic libraries.
    int first = l->mode == 3 ? pp->libcmdbase : l->b.cmd;
    if (first < l->b.cmd)
        first = l->b.cmd;
    // Negative until the first integer operand is met, so a member operand before that prints
    // without a name.
    int lastint = -1;
    for (int i = first; i < pp->cmdn && !l->failed; i++) {
        const wuc_cmd &c = pp->cmdl[i];
        // A cell of kind UL_OKNONE holds an opcode and starts a new output line; cells of other
        // kinds are operands appended to the current line.
        if (c.kind != UL_OKNONE) {
            operand(l, i, &lastint);
            continue;
        }
        area(l, "\n    %05d (%s", i - l->b.cmd, c.area);
        // A negative line number means there is none to show, and only the area is printed.
        if (c.line >= 0)
            out(l, "/%d", c.line);
        out(l, ") %-10s ", c.value >= 0 && c.value < UL_OPCOUNT ? ul_opctab[c.value].name : "???");
    }
    out(l, "\n    }\n");
}

} // namespace

int prtdef(FILE *f, const wuc_prog *pp, const char *name, int stat, int type, int typenum,
           int dim, const char *suffix)
{
    // Indexed by type code, so the order must match the codes, with "struct" at WUC_TSTRUCT, the
    // upper bound tested below.
    static const char *const words[] = {"void", "int", "double", "char", "string", "index", "struct"};
    // Results are combined with OR: a negative result sets the sign bit, which later positive
    // results cannot clear, so one test at the end catches a failure anywhere.
    int r = 0;
    if (stat == 1)
        r |= fputs("static ", f);
    r |= fputs(type >= 0 && type <= WUC_TSTRUCT ? words[type] : "*** UNKNOWN TYPE ***", f);
    if (type == WUC_TIDX && typenum >= 0 && typenum < UL_IDXMAX)
        r |= fprintf(f, " %s", ul_idxtab[typenum].name);
    if (type == WUC_TSTRUCT && typenum >= 0 && typenum < pp->structn)
        r |= fprintf(f, " %s", pp->structl[typenum]->name);
    r |= fprintf(f, " %s", name);
    // One pair of brackets per dimension: an int named x with dim 2 prints as "int x[][]".
    for (int i = 0; i < dim; i++)
        r |= fputs("[]", f);
    r |= fputs(suffix, f);
    return r < 0 ? -1 : 0;
}

int prtcodearea(FILE *f, const wuc_prog *pp, const char *format, int number, int a)
{
    char desc[WUC_MAXLSTSRC + 300];
    const char *name = a >= 0 && a < pp->arean ? pp->areal[a]->name : "";
    // An area number out of range is treated as kind 2 with an empty name and prints as SRC "".
    int kind = a >= 0 && a < pp->arean ? pp->areal[a]->kind : 2;
    if (kind == 0)
        snprintf(desc, sizeof desc, "DLL '%s'", name);
    else if (kind == 1)
        snprintf(desc, sizeof desc, "SLL '%s'", name);
    else
        snprintf(desc, sizeof desc, "SRC \"%s\"", name);
    int r = fprintf(f, format, number, desc);
    return r < 0 ? -1 : 0;
}

int wuc_lstname(char *dst, size_t size, const char *srcname)
{
    // Set before the checks, so a refused name leaves an empty string; dst must hold at least one
    // byte even then.
    dst[0] = 0;
    // The spare 8 bytes cover ".lst" and the terminator even when the source name has no extension
    // to remove.
    if (strlen(srcname) > WUC_MAXLSTSRC || size < WUC_MAXLSTSRC + 8)
        return -1;
    strcpy(dst, srcname);
    su_remext(dst);
    strcat(dst, ".lst");
    return 0;
}

int wuc_proglist(int mode, wuc_prog *pp, wuc_prog **list, int count)
{
    char fname[WUC_MAXLSTSRC + 8];
    if (wuc_lstname(fname, sizeof fname, pp->name) < 0) {
        wuc_fatalerr(ERRINTERN, 0, "wuc_proglist");
        return -1;
    }
    FILE *f = fopen(fname, "w");
    if (!f)
        return -1;
    wuc_lister l = {f, pp, mode, 0, {}};
    // Must come before any output, because the header already subtracts these bases from its
    // counts.
    wuc_ownbases(pp, &l.b);
    header(&l, list, count);
    if (mode >= 2) {
        declarations(&l);
        if (mode >= 3) {
            if (mode >= 4)
                constants(&l);
            commands(&l);
            // A source with a grammar section lists its parser tables.
            if (wuc_bnfflag && pp->kind == 2 && wuc_bnflist(f) < 0)
                l.failed = 1;
        }
    }
    out(&l, "\n/* ZANDROK USER LANGUAGE LISTING FILE END */\n");
    // Buffered output may fail only when it is flushed here, so the result counts as a write
    // failure. The file is closed even if an earlier write failed.
    if (fclose(f) != 0)
        l.failed = 1;
    return l.failed ? -1 : 0;
}

} // namespace compiler
