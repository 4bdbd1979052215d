// Declarations: storage classes and declared types, type definitions, structures,
// variables, parameters, function definitions and initialiser lists; the
// definers that report redefinitions, and the look-up of names as values.
#include <stdio.h>
#include <string.h>

#include "compiler/wuc_if.h"
#include "compiler/wucalu.h"
#include "compiler/wuccode.h"
#include "compiler/wucexpr.h"
#include "compiler/wucmsg.h"
#include "compiler/wucparse.h"

namespace compiler {

// Turns the parser's declaration actions into table records and the code that goes with them. The
// storage class, base type, dimensions and type number collect in shared variables until a definer
// reads them; p_declend clears them for the next declaration. curufp and fctbody decide whether a
// name becomes a global, a parameter or a local. Records are entered in pass 1, while pass 2 finds
// them again and stores addresses and cells. A function runs from p_fctdef through its parameters
// and p_fctcodestart to p_fctcodeend, which resolves the jump that p_fctdef laid around it.
int curstoreclass, curtype, curdim, curtypedim, curidxnameidx;
wuc_ufct *curufp;
// Set from p_fctdef to p_fctdefend, while the parameter list is read: a typed name may then create
// its parameter. Afterwards a declared name has to be in the list already, or wuc_pardef reports
// it.
int fctpardef;
int fctbody;
wuc_struct *curstructp;
// The structures enclosing the current one. The outermost entry is null, so popping it leaves no
// current structure.
static wuc_struct *structstack[WUC_MAXSTRUCTNEST];
static int structstackn;

void wuc_declinit()
{
    curstoreclass = 0;
    curtype = WUC_TINT;
    curdim = curtypedim = 0;
    curidxnameidx = -1;
    curufp = nullptr;
    fctpardef = 0;
    fctbody = 0;
    curstructp = nullptr;
    structstackn = 0;
}

// Type and dimensions of a declarator: declarator plus inherited
// dimensions; a char array becomes a string with one dimension less.
static void wuc_decltype(int *type, int *dim)
{
    *type = curtype;
    *dim = curdim + curtypedim;
    // The dimensions of the name and of its type count together: char with curdim 2 becomes a
    // string with dim 1, and so does a char typedef of one dimension used with curdim 1.
    if (*type == WUC_TCHR && *dim > 0) {
        *type = WUC_TSTR;
        (*dim)--;
    }
}

// For these two types curidxnameidx holds the number of the index type or structure; for others it
// means nothing and must not be copied into a record.
static int wuc_numbered(int type)
{
    return type == WUC_TIDX || type == WUC_TSTRUCT;
}

// ---- Storage class and declared type ----------------------------------------------

int p_storeclass(int cls)
{
    if (codesuspend)
        return 0;
    if (cls != 0 && cls != 1) {
        wuc_prterr(ERRINTERN, wuc_linenumber, "p_storeclass");
        cls = 0;
    }
    curstoreclass = cls;
    return 0;
}

int p_typespec(int code)
{
    if (codesuspend)
        return 0;
    curtypedim = 0;
    curidxnameidx = -1;
    // After a bad code the declaration goes on as int, so that later actions still find a valid
    // type.
    if (code < 0 || code > 6) {
        wuc_prterr(ERRINTERN, wuc_linenumber, "p_typespec");
        curtype = WUC_TINT;
        return 0;
    }
    curtype = code;
    if (code == WUC_TIDX) {
        wuc_chkmacroid(curident);
        curidxnameidx = wuc_findidx(curident);
        if (curidxnameidx < 0)
            wuc_prterr(ERRUNDEFIDX, wuc_linenumber, curident);
    } else if (code == WUC_TSTRUCT) {
        wuc_chkmacroid(curident);
        curidxnameidx = wuc_findstruct(curident);
        if (curidxnameidx < 0)
            wuc_prterr(ERRUNDEFSTRU, wuc_linenumber, curident);
    }
    return 0;
}

int p_typename(int)
{
    if (codesuspend)
        return 0;
    wuc_chkmacroid(curident);
    const wuc_typedef *t = nullptr;
    // Inside a body a local type hides a global one of the same name. In a parameter list only
    // global types are searched, as fctbody is still 0.
    if (curufp && fctbody) {
        int i = wuc_findltypedef(curident, curufp, nullptr);
        if (i >= 0)
            t = curufp->typedefl[i];
    }
    if (!t) {
        int i = wuc_findgtypedef(curident, nullptr);
        if (i >= 0)
            t = curpp->gtypedefl[i];
    }
    if (!t) {
        wuc_prterr(ERRUNDEFTYP, wuc_linenumber, curident);
        curtype = WUC_TINT;
        curtypedim = 0;
        curidxnameidx = -1;
        return 0;
    }
    curtype = t->type;
    curtypedim = t->dim;
    curidxnameidx = t->idxnum;
    return 0;
}

int p_decldimup(int)
{
    if (!codesuspend)
        curdim++;
    return 0;
}

int p_declend(int)
{
    if (codesuspend)
        return 0;
    curstoreclass = 0;
    curtype = WUC_TINT;
    curdim = curtypedim = 0;
    curidxnameidx = -1;
    return 0;
}

// ---- Type definitions ----------------------------------------------------------------

int wuc_gtypedef(const char *name)
{
    if (wuc_findgtypedef(name, nullptr) >= 0) {
        wuc_prterr(ERRREDEFTYP, wuc_linenumber, name);
        return 0;
    }
    // A char array is handed on as char with its dimension; the folding into a string happens in
    // wuc_decltype, once the dimensions of the declared name are added.
    return wuc_gcgtypedef(name, curtype, curidxnameidx, curdim + curtypedim) < 0 ? -1 : 0;
}

int wuc_ltypedef(const char *name)
{
    if (wuc_findltypedef(name, curufp, nullptr) >= 0) {
        wuc_prterr(ERRREDEFTYP, wuc_linenumber, name);
        return 0;
    }
    return wuc_gcltypedef(curufp, name, curtype, curidxnameidx, curdim + curtypedim) < 0 ? -1
                                                                                        : 0;
}

int p_typedef(int)
{
    // The table outlives pass 1, so entering the name again in pass 2 would report every type as
    // redefined.
    if (codesuspend || passnum != 1)
        return 0;
    wuc_chkmacroid(curident);
    return curufp && fctbody ? wuc_ltypedef(curident) : wuc_gtypedef(curident);
}

// ---- Structures ------------------------------------------------------------------------

int wuc_structdef(const char *name)
{
    int i = wuc_findstruct(name);
    if (i >= 0) {
        wuc_prterr(ERRREDEFSTRU, wuc_linenumber, name);
        // The old record becomes current, so the members that follow have a place to go; a
        // repeated member name is then reported by wuc_memberdef.
        curstructp = curpp->structl[i];
        return 0;
    }
    i = wuc_gcstruct(name);
    if (i < 0)
        return -1;
    curstructp = curpp->structl[i];
    return 0;
}

int p_structdef(int anonymous)
{
    if (codesuspend)
        return 0;
    if (passnum != 1) {
        // Without a current structure p_memberdef and p_memberend leave the tables alone, so pass
        // 2 keeps the members of pass 1.
        curstructp = nullptr;
        return 0;
    }
    if (structstackn >= WUC_MAXSTRUCTNEST) {
        wuc_prterr(ERRINTERN, wuc_linenumber, "p_structdef");
        return -1;
    }
    // Saved before wuc_structdef replaces it; p_memberend restores it, so the members after a
    // nested structure go to the enclosing one.
    structstack[structstackn++] = curstructp;
    char name[WUC_MAXIDENT + 1];
    if (anonymous) {
        // With 3 structures recorded the name is "00004"; the leading digit keeps it apart from
        // identifiers.
        snprintf(name, sizeof name, "%05d", curpp->structn + 1);
    } else {
        snprintf(name, sizeof name, "%s", curident);
        wuc_chkmacroid(name);
    }
    return wuc_structdef(name);
}

int wuc_memberdef(const char *name)
{
    if (wuc_findmember(curstructp, name) >= 0) {
        wuc_prterr(ERRREDEFSVAR, wuc_linenumber, name);
        return 0;
    }
    return wuc_gcmember(curstructp, name, curtype, curidxnameidx, curdim + curtypedim) < 0 ? -1
                                                                                          : 0;
}

int p_memberdef(int)
{
    if (codesuspend || passnum != 1 || !curstructp)
        return 0;
    wuc_chkmacroid(curident);
    return wuc_memberdef(curident);
}

int p_memberend(int)
{
    if (codesuspend)
        return 0;
    // The members have overwritten the declared type. It is set to the finished structure here, so
    // that a name following it, a variable or a member of the enclosing structure, is declared
    // with that type.
    curtype = WUC_TSTRUCT;
    curtypedim = 0;
    if (passnum == 1 && curstructp) {
        curidxnameidx = curstructp->number;
        curstructp = structstackn > 0 ? structstack[--structstackn] : nullptr;
    }
    return 0;
}

// ---- Variables -------------------------------------------------------------------------

int wuc_gvardef(const char *name)
{
    // Both storage classes are searched, so a name can't exist once in each.
    if (wuc_findgvar(name, 0, nullptr) >= 0 || wuc_findgvar(name, 1, nullptr) >= 0) {
        wuc_prterr(ERRREDEFVAR, wuc_linenumber, name);
        return 0;
    }
    int i = wuc_gcgvar(name, curstoreclass);
    if (i < 0)
        return -1;
    wuc_var *v = curpp->gvarl[i];
    int type, dim;
    wuc_decltype(&type, &dim);
    v->val.type = static_cast<unsigned char>(type);
    v->val.dim = dim;
    v->val.kind = WUC_KGVAR;
    v->val.ival = wuc_numbered(type) ? curidxnameidx : 0;
    v->area = curcaidx;
    return 0;
}

int wuc_pardef(const char *name)
{
    int i = wuc_findufctpar(name, curufp);
    if (i < 0) {
        wuc_prterr(ERRUNDEFPAR, wuc_linenumber, name);
        // After the error the parameter is created all the same, so that its uses in the body are
        // not reported as undefined too.
        i = wuc_gcufctpar(curufp, name);
        if (i < 0)
            return -1;
    }
    wuc_ufct_par *p = curufp->parl[i];
    if (p->declared) {
        // A function that is already defined is being compiled a second time on its old record:
        // its parameters are all declared, and p_fctdef has reported the redefinition.
        if (!curufp->defined)
            wuc_prterr(ERRREDECPAR, wuc_linenumber, name);
        return 0;
    }
    int type, dim;
    wuc_decltype(&type, &dim);
    p->type = static_cast<unsigned char>(type);
    p->dim = dim;
    p->idxnum = wuc_numbered(type) ? curidxnameidx : -1;
    p->declared = 1;
    return 0;
}

int wuc_lvardef(const char *name)
{
    // Parameters and locals share one list of names for the whole function, so a local can't hide
    // a parameter, nor an inner block's variable an outer one.
    if (wuc_findufctpar(name, curufp) >= 0 || wuc_findufctvar(name, curufp, nullptr) >= 0) {
        if (!curufp->defined)
            wuc_prterr(ERRREDEFVAR, wuc_linenumber, name);
        return 0;
    }
    int i = wuc_gcufctvar(curufp, name);
    if (i < 0)
        return -1;
    wuc_var *v = curufp->varl[i];
    int type, dim;
    wuc_decltype(&type, &dim);
    v->val.type = static_cast<unsigned char>(type);
    v->val.dim = dim;
    v->val.kind = WUC_KLVAR;
    v->val.ival = wuc_numbered(type) ? curidxnameidx : 0;
    v->storeclass = 1;
    return 0;
}

// A global variable declared without initialiser starts as the zero of its
// type (int 0, 0.0, char 0, the empty string), not as the machine's void
// value, which would test true and compare unequal to "": the store is
// compiled like an initialiser. Arrays, structures and index variables
// start void (an array grows from nothing).
static int zeroinit()
{
    int type, dim;
    wuc_decltype(&type, &dim);
    if (dim != 0 || type < WUC_TINT || type > WUC_TSTR)
        return 0;
    // The variable goes on the operand stack first and the zero on top, the order p_assign
    // expects. p_assign pops the zero, and the variable is discarded and popped below, leaving the
    // stack as it was.
    if (p_varread(0) < 0)
        return -1;
    expr_operand zero;
    // For these four types the type code is also the kind of a constant, so the cleared operand is
    // that type's zero.
    wuc_clearvalue(&zero, type);
    zero.type = static_cast<unsigned char>(type);
    if (wuc_exstkpush(&zero) < 0 || p_assign(0) < 0)
        return -1;
    expr_operand *op;
    if (wuc_exstkget1(&op) < 0 || wuc_discard(op) < 0)
        return -1;
    wuc_exstkpop();
    // p_assign has set the flag; left set, it would hide the warning for a following expression
    // without effect.
    sideeffect = 0;
    return 0;
}

int p_vardef(int initialised)
{
    if (codesuspend)
        return 0;
    wuc_chkmacroid(curident);
    if (passnum == 1) {
        if (curtype < 1 || curtype > 6) {
            wuc_prterr(ERRINTERN, wuc_linenumber, "p_vardef");
            curtype = WUC_TINT;
        }
        int r;
        if (!curufp) {
            r = wuc_gvardef(curident);
        } else if (!fctbody) {
            // A typed name in the parameter list is entered first and then typed by wuc_pardef. A
            // name given twice is found here, and wuc_pardef reports it as already declared.
            if (fctpardef && wuc_findufctpar(curident, curufp) < 0 &&
                wuc_gcufctpar(curufp, curident) < 0)
                return -1;
            r = wuc_pardef(curident);
        } else {
            r = wuc_lvardef(curident);
        }
        if (r < 0)
            return -1;
    }
    // Leaves the variable as the target under the initialiser's value. This and zeroinit run in
    // both passes, so that pass 1 counts their cells as well.
    if (initialised)
        return p_varread(0);
    return curufp ? 0 : zeroinit();
}

// ---- Functions ---------------------------------------------------------------------------

int p_fctdef(int)
{
    if (codesuspend)
        return 0;
    fctpardef = 1;
    // A function can be called from anywhere, so dead code before it must not suppress its body.
    codesuppress = 0;
    if (pushlabel(23, -1, 0) < 0)
        return -1;
    // Functions lie in the middle of the global code, which has to jump over them. With cmdn 40
    // the opcode takes cell 40, its operand cell 41, and the function starts at 42.
    int cell = curpp->cmdn + 1;
    if (wuc_cmdstore2(UL_JUMP, -1) < 0)
        return -1;
    labell[labeln - 1].value = cell;
    wuc_chkmacroid(curident);
    if (wuc_findsfct(curident) >= 0)
        wuc_prterr(ERRREDEFSFCT, wuc_linenumber, curident);
    if (passnum == 1) {
        int i = wuc_gcufct(curident, curstoreclass);
        if (i < 0)
            return -1;
        wuc_ufct *f = curpp->ufctl[i];
        // A record that exists but has no body yet is completed here; "defined" is set only at the
        // end of the body.
        if (!f->defined && f->storeclass == curstoreclass) {
            curufp = f;
            int type = curtype, dim = curdim + curtypedim;
            if (type < 0 || type > 6) {
                wuc_prterr(ERRINTERN, wuc_linenumber, "p_fctdef");
                type = WUC_TINT;
            }
            if (type == WUC_TCHR && dim > 0) {
                type = WUC_TSTR;
                dim--;
            }
            if (type == WUC_TVOID && dim > 0) {
                wuc_prterr(ERRINTERN, wuc_linenumber, "p_fctdef");
                dim = 0;
            }
            f->type = static_cast<unsigned char>(type);
            f->idxnum = wuc_numbered(type) ? curidxnameidx : -1;
            f->dim = dim;
        } else {
            // The body goes on with the existing record; its parameters and
            // locals are then not reported again.
            wuc_prterr(ERRREDEFFCT, wuc_linenumber, curident);
            curufp = f;
        }
    } else {
        int i = wuc_findufct(curident, curstoreclass, nullptr);
        if (i < 0) {
            wuc_prterr(ERRUNDEFFCT, wuc_linenumber, curident);
            return -1;
        }
        curufp = curpp->ufctl[i];
        curufp->start = curpp->cmdn;
        // In pass 1 the locals are not known at this point, so these two cells are not counted
        // there; addresses after them differ between the passes.
        if (curufp->varn > 0 && wuc_cmdstore2(UL_PUSH, curufp->varn) < 0)
            return -1;
    }
    // The result type must not carry over to the parameters.
    curstoreclass = 0;
    curtype = WUC_TINT;
    curdim = curtypedim = 0;
    curidxnameidx = -1;
    return 0;
}

int p_fctdefend(int)
{
    if (!codesuspend)
        fctpardef = 0;
    return 0;
}

int p_fctpardef(int)
{
    if (codesuspend || passnum != 1 || !curufp)
        return 0;
    wuc_chkmacroid(curident);
    if (wuc_findufctpar(curident, curufp) >= 0) {
        if (!curufp->defined)
            wuc_prterr(ERRREDEFPAR, wuc_linenumber, curident);
        return 0;
    }
    return wuc_gcufctpar(curufp, curident) < 0 ? -1 : 0;
}

int p_fctcodestart(int)
{
    if (codesuspend)
        return 0;
    fctbody = 1;
    if (!curufp)
        return 0;
    // Parameters listed by name but never declared become int.
    for (int i = 0; i < curufp->parn; i++) {
        wuc_ufct_par *p = curufp->parl[i];
        if (!p->declared) {
            p->declared = 1;
            p->type = WUC_TINT;
            p->dim = 0;
            p->idxnum = -1;
        }
    }
    return 0;
}

// Whether a jump inside the function targets the current code count.
static int wuc_endreached(const wuc_ufct *f)
{
    wuc_prog *pp = curpp;
    // Stops one cell early because an operand is read from i + 1. Open forward jumps still hold -1
    // and do not match, and the jump around the function lies before start.
    for (int i = f->start; i < pp->cmdn - 1; i++) {
        const wuc_cmd &c = pp->cmdl[i];
        if (c.kind == UL_OKNONE && c.value >= 0 && c.value < UL_OPCOUNT &&
            ul_opctab[c.value].operand == UL_OKADDR && pp->cmdl[i + 1].value == pp->cmdn)
            return 1;
        if (c.kind == UL_OKNONE && c.value >= 0 && c.value < UL_OPCOUNT &&
            ul_opctab[c.value].operand != UL_OKNONE)
            i++;
    }
    return 0;
}

// Pushes the empty value of a result type.
int wuc_pushempty(int type)
{
    // Only the base type counts: an int array or a structure gets int 0, and p_fctcodeend reports
    // the missing return value for those.
    switch (type) {
    case WUC_TDBL:
        return wuc_cmdstore2(UL_LOADDBL, wuc_gccdbl(0.0));
    case WUC_TCHR:
        return wuc_cmdstore2(UL_LOADCHR, 1);
    case WUC_TSTR:
        return wuc_cmdstore2(UL_LOADSTR, wuc_gccstr(""));
    case WUC_TIDX:
        return wuc_cmdstore2(UL_LOADINT, -1);
    default:
        return wuc_cmdstore2(UL_LOADINT, 0);
    }
}

int p_fctcodeend(int)
{
    if (codesuspend)
        return 0;
    wuc_ufct *f = curufp;
    if (f) {
        f->defined = 1;
        // The closing return is dropped only if the body ends in a return or stop and no jump
        // lands behind it. An if whose branch ends in a return jumps exactly there when the
        // condition fails, so it still needs one.
        if (passnum == 2 && !codesuppress && f->start != WUC_NOADDR && curpp->cmdn > f->start &&
            !wuc_endreached(f)) {
            const wuc_cmd &last = curpp->cmdl[curpp->cmdn - 1];
            if (last.kind == UL_OKNONE && (last.value == UL_RET || last.value == UL_STOP))
                codesuppress = 1;
        }
        if (f->type != WUC_TVOID) {
            if (passnum == 2 && !codesuppress && (f->dim > 0 || f->type == WUC_TSTRUCT))
                wuc_prterr(ERRMISRETVAL, wuc_linenumber, f->name);
            if (wuc_pushempty(f->type) < 0 || wuc_cmdstore1(UL_RET, UL_OKNONE) < 0)
                return -1;
        } else if (wuc_cmdstore1(UL_STOP, UL_OKNONE) < 0) {
            return -1;
        }
        if (passnum == 2)
            f->end = curpp->cmdn - 1;
    }
    curufp = nullptr;
    fctbody = 0;
    // Must come before reljmplab: cells are patched only while code is stored, and the global code
    // that follows is live.
    codesuppress = 0;
    return reljmplab(23) < 0 ? -1 : 0;
}

// ---- Names as values ------------------------------------------------------------------------

int wuc_findvar(const char *name, int *kind)
{
    if (curufp) {
        int i;
        // Innermost first: locals, parameters, globals, functions. Locals count only once the body
        // has begun.
        if (fctbody && (i = wuc_findufctvar(name, curufp, nullptr)) >= 0) {
            *kind = WUC_KLVAR;
            return i;
        }
        if ((i = wuc_findufctpar(name, curufp)) >= 0) {
            *kind = WUC_KPAR;
            return i;
        }
    }
    int i = wuc_findgvar(name, 0, nullptr);
    if (i < 0)
        i = wuc_findgvar(name, 1, nullptr);
    if (i >= 0) {
        *kind = WUC_KGVAR;
        return i;
    }
    i = wuc_findufct(name, 0, nullptr);
    if (i < 0)
        i = wuc_findufct(name, 1, nullptr);
    // NULL is a function value with number -1, so callers have to go by the kind; a result of -1
    // alone does not mean the name is unknown.
    if (i >= 0 || strcmp(name, "NULL") == 0) {
        *kind = WUC_KFCT;
        return i;
    }
    *kind = 1;
    return -1;
}

int wuc_varread(const char *name, expr_operand *op)
{
    int m = wuc_findmacro(name, nullptr);
    // A defined macro wins over any variable, parameter or function of that name.
    if (m >= 0 && curpp->macrol[m]->defined) {
        const wuc_macro *mp = curpp->macrol[m];
        if (mp->val.kind == WUC_KNONE) {
            wuc_prterr(ERRMACROACC, wuc_linenumber, name);
            wuc_clearvalue(op, WUC_KSTACK);
            return 0;
        }
        return wuc_copyvalue(&mp->val, op);
    }
    int kind;
    int i = wuc_findvar(name, &kind);
    switch (kind) {
    case WUC_KLVAR:
        return wuc_copyvalue(&curufp->varl[i]->val, op);
    case WUC_KGVAR:
        return wuc_copyvalue(&curpp->gvarl[i]->val, op);
    case WUC_KPAR: {
        const wuc_ufct_par *p = curufp->parl[i];
        // A parameter record holds no ready operand, so one is built from its fields.
        wuc_clearvalue(op, WUC_KPAR);
        op->type = p->type;
        op->dim = p->dim;
        op->number = i;
        op->ival = p->idxnum;
        return 0;
    }
    case WUC_KFCT:
        wuc_clearvalue(op, WUC_KFCT);
        op->type = WUC_TFCT;
        op->number = op->ival = i;
        return 0;
    default:
        // In pass 1 the name may belong to a function defined further down; only pass 2 knows them
        // all. The stack operand lets the expression go on.
        if (passnum == 2)
            wuc_prterr(ERRUNDEFVAR, wuc_linenumber, name);
        wuc_clearvalue(op, WUC_KSTACK);
        return 0;
    }
}

} // namespace compiler
