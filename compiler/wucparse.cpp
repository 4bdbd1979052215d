// The two passes, the source file stack and the preprocessor; see wucparse.h.
#include "compiler/wucparse.h"

#include <stdio.h>
#include <string.h>

#include "base/fdirunix.h"
#include "base/memalloc.h"
#include "compiler/wuc.h"
#include "compiler/wucbnf.h"
#include "compiler/wuccode.h"
#include "compiler/wucexpr.h"
#include "compiler/wuclib.h"
#include "compiler/wucmsg.h"

namespace compiler {

// State of the pass in progress, shared by the parser actions below. initparserstate resets these
// variables before each pass, except wuc_optpp, so nothing else may be carried from pass 1 to pass
// 2 in them.
int eofflag;
int blockdepth;
// Nonzero while a conditional is skipping text. The scanner still delivers skipped text to the
// actions, so an action with side effects has to test this itself.
int codesuspend;
char curident[WUC_MAXIDENT + 1];
char filestack[WUC_MAXFILES][WUC_MAXFNAME + 1];
int filestackn;
wuc_macro *curmacrop;
wuc_prog *wuc_optpp;
// Line of an include directive whose file could not be opened: the scanner
// has already read the directive's end of line when the failure is known.
static int incfailline;

// The routine of every action of the generated tables, in action order.
#define WUC_ACTFN(name) name,
static const s_actfn wuc_actions[] = {WUCTAB_ROUTINES(WUC_ACTFN)};
#undef WUC_ACTFN

void wuc_declinit();

void wuc_parseinit()
{
    wuc_codeinit();
    wuc_msginit();
    // Cleared here and not in initparserstate, because both passes of a job need the same options
    // record.
    wuc_optpp = nullptr;
    filestackn = 0;
    initparserstate();
}

void initparserstate()
{
    eofflag = 0;
    blockdepth = 0;
    codesuspend = 0;
    codesuppress = 0;
    curident[0] = 0;
    curmacrop = nullptr;
    labeln = 0;
    incfailline = 0;
    wuc_setsrcname(nullptr);
    filestackn = 0;
    wuc_declinit();
    wuc_exprinit();
}

// ---- Source files ----------------------------------------------------------------

int filepush(const char *name)
{
    if (strlen(name) > WUC_MAXFNAME) {
        wuc_prterr(ERRFNAMELEN, wuc_linenumber, name);
        return -1;
    }
    if (filestackn >= WUC_MAXFILES) {
        wuc_prterr(ERRPRSTMF, wuc_linenumber, "");
        return -1;
    }
    strcpy(filestack[filestackn++], name);
    wuc_setsrcname(name);
    return wuc_newcodearea(curpp, name, curpp->kind);
}

void filepop()
{
    if (filestackn > 0)
        filestackn--;
    if (filestackn == 0) {
        wuc_setsrcname(nullptr);
        curcaidx = -1;
        return;
    }
    wuc_setsrcname(filestack[filestackn - 1]);
    // The including file resumes in a new code area under its old name: when a includes b, the
    // areas opened are a, b, a.
    wuc_newcodearea(curpp, filestack[filestackn - 1], curpp->kind);
}

// ---- Passes ----------------------------------------------------------------------

// Defines the options record's macros again in the job.
static int wuc_optmacros()
{
    if (!wuc_optpp)
        return 0;
    for (int i = 0; i < wuc_optpp->macron; i++)
        if (wuc_macrodef(wuc_optpp->macrol[i]->name, 1) < 0)
            return -1;
    return 0;
}

// One pass over the source (text, or the file named by the job): 0, or -1
// after a parse failure (reported) or errors.
static int wuc_pass(wuc_prog *pp, const char *text)
{
    initparserstate();
    if (wuc_optmacros() < 0 || filepush(pp->name) < 0)
        return -1;
    s_settables(&wuctab, wuc_actions);
    s_setcomeoln("//");
    int r = text ? s_parsestring(text) : s_parsefile(pp->name);
    if (r < 0) {
        // A failed include has recorded its own line, which takes precedence over the scanner's
        // position.
        int line = incfailline > 0 ? incfailline : s_linenumber;
        s_closeall();
        // Drops the commands this pass generated, back to the count held in libcmdbase.
        pp->cmdn = pp->libcmdbase;
        wuc_parseerr(pp->name, s_errstat, line, s_scanstr);
        // Makes sure that a failure which neither the scanner nor an action explained still yields
        // a message.
        if (s_errstat == 0 && !wuc_errflag)
            wuc_prterr(ERRPRSOTHER, line, "");
        filestackn = 0;
        return -1;
    }
    if (wuc_errflag) {
        if (passnum == 1)
            pp->cmdn = pp->libcmdbase;
        if (blockdepth > 0)
            wuc_prterr(ERRSYNBLKEND, wuc_linenumber, "");
        filestackn = 0;
        return -1;
    }
    filepop();
    return 0;
}

// Frees what the pass left on the label and expression stacks.
static void wuc_passend(wuc_prog *pp)
{
    labeln = 0;
    while (pp->exprn > 0)
        wuc_exstkpop();
}

// Runs the same source twice with wuc_codepass2 in between, and marks the job compiled only if all
// three succeed. wuc_errflag is cleared once, before pass 1, so an error flagged at any stage
// fails the pass that follows. A job already compiled is refused.
static int wuc_progpasses(wuc_prog *pp, const char *text)
{
    curpp = pp;
    wuc_linenumber = 0;
    wuc_errflag = 0;
    if (pp->compiled) {
        wuc_prterr(ERRINTERN, 0, "wuc_progread");
        return -1;
    }
    if (progl && wuc_liblink(pp, progl, progn) < 0)
        return -1;
    passnum = 1;
    curcaidx = -1;
    wuc_bnfinit();
    int r = wuc_pass(pp, text);
    // Comes before the test of r so that the stacks are emptied after a failed pass too.
    wuc_passend(pp);
    if (r < 0)
        return -1;
    if (wuc_codepass2(pp) < 0)
        return -1;
    passnum = 2;
    // Pass 2 has to meet each #ifdef in the same state as pass 1 did. Without this, a macro
    // defined late in the source would already count as defined at the top, and each #define would
    // warn of a redefinition.
    for (int i = 0; i < pp->macron; i++)
        pp->macrol[i]->defined = 0;
    int saved = curcaidx;
    r = wuc_pass(pp, text);
    (void)saved;
    wuc_passend(pp);
    if (r < 0)
        return -1;
    pp->version = WUC_VERSION;
    pp->compiled = 1;
    return 0;
}

int wuc_progread(wuc_prog *pp)
{
    return wuc_progpasses(pp, nullptr);
}

int wuc_progtext(wuc_prog *pp, const char *text)
{
    // A null text would make wuc_pass read the file named by the job instead.
    return wuc_progpasses(pp, text ? text : "");
}

// The job is returned even when compiling fails, with *status set to -1, so the caller still has
// to release it with wuc_deljob. Null comes back only if the job could not be created.
wuc_prog *wuc_compiletext(const char *name, const char *text, int *status)
{
    wuc_prog *pp = wuc_newprog(2, name);
    if (!pp) {
        *status = -1;
        return nullptr;
    }
    *status = wuc_progtext(pp, text);
    return pp;
}

void wuc_deljob(wuc_prog *pp)
{
    if (!pp)
        return;
    int n = 1;
    // wuc_delprog takes an array and its count, so the job is passed as an array of one. The
    // caller's own pointer is not changed.
    wuc_delprog(&pp, &n, 0);
}

// ---- Macros ----------------------------------------------------------------------

int wuc_macrodef(const char *name, int defined)
{
    int i = wuc_gcmacro(name);
    if (i < 0)
        return -1;
    wuc_macro *m = curpp->macrol[i];
    if (m->defined)
        wuc_prtwrn(1, WRNMACROREDEF, 4, wuc_linenumber, name);
    if (defined || m->defined) {
        wuc_freevalue(&m->val);
        wuc_clearvalue(&m->val, WUC_KNONE);
    }
    if (defined)
        m->defined = 1;
    curmacrop = m;
    return 0;
}

int wuc_chkmacroid(const char *name)
{
    int i = wuc_findmacro(name, nullptr);
    if (i >= 0 && curpp->macrol[i]->defined) {
        wuc_prterr(ERRIDISMACRO, wuc_linenumber, name);
        return 1;
    }
    return 0;
}

// ---- Preprocessor actions ----------------------------------------------------------

int p_eolnflag(int on)
{
    s_eolnflag(on);
    return 0;
}

// Ends a directive line.
static int wuc_enddirective()
{
    s_eolnflag(0);
    return 0;
}

static int wuc_canopen(const char *name)
{
    FILE *f = fopen(name, "r");
    if (!f)
        return 0;
    fclose(f);
    return 1;
}

int p_ppinclude(int)
{
    wuc_enddirective();
    if (codesuspend)
        return 0;
    char name[WUC_MAXFNAME + 1];
    if (strlen(s_scanstr) > WUC_MAXFNAME) {
        wuc_prterr(ERRFNAMELEN, wuc_linenumber, s_scanstr);
        return -1;
    }
    strcpy(name, s_scanstr);
    // The name is tried as written first; the areas of kind 9 then serve as directories, in order,
    // and the first that holds the file wins. With '/' as separator, area "inc" and name "a.h"
    // give "inc/a.h".
    if (!wuc_canopen(name) && wuc_optpp) {
        size_t nl = strlen(name);
        for (int i = 0; i < wuc_optpp->arean; i++) {
            const wuc_code_area *a = wuc_optpp->areal[i];
            if (a->kind != 9)
                continue;
            size_t dl = strlen(a->name);
            // Counts the separator even if the directory already ends in one, so the joined path
            // always fits back into name.
            if (dl + 1 + nl > WUC_MAXFNAME)
                continue;
            char path[WUC_MAXFNAME + 2];
            strcpy(path, a->name);
            if (dl == 0 || path[dl - 1] != fd_direndchar) {
                path[dl] = fd_direndchar;
                path[dl + 1] = 0;
            }
            strcat(path, name);
            if (wuc_canopen(path)) {
                strcpy(name, path);
                break;
            }
        }
    }
    // Opened before filepush, so a failed open leaves the file stack as it was.
    if (s_parseincfile(name) < 0) {
        incfailline = s_linenumber - 1;
        return -1;
    }
    return filepush(name);
}

int p_ppdefine(int defined)
{
    // With defined 0 an expression still follows on the line, and p_ppdefineexpr ends the
    // directive instead.
    if (defined)
        wuc_enddirective();
    if (codesuspend)
        return 0;
    if (wuc_macrodef(curident, defined) < 0)
        return -1;
    return 0;
}

int p_ppdefineexpr(int)
{
    wuc_enddirective();
    if (codesuspend)
        return 0;
    expr_operand *op;
    if (wuc_exstkget1(&op) < 0)
        return -1;
    if (curmacrop) {
        if (wuc_isconst(op)) {
            if (wuc_copyvalue(op, &curmacrop->val) < 0)
                return -1;
            curmacrop->defined = 1;
        } else {
            wuc_prterr(ERRINVEXPR, wuc_linenumber - 1, "#define");
            curmacrop->defined = 0;
        }
    }
    wuc_exstkpop();
    return 0;
}

int p_ppundef(int)
{
    wuc_enddirective();
    if (codesuspend)
        return 0;
    int i = wuc_findmacro(curident, nullptr);
    if (i >= 0)
        curpp->macrol[i]->defined = 0;
    return 0;
}

int p_ppif(int)
{
    wuc_enddirective();
    // A conditional inside skipped text gets value 0, not -1. Its #else and #endif then find their
    // own label but leave codesuspend alone, so the outer conditional keeps control.
    if (codesuspend)
        return pushlabel(26, 0, 0) < 0 ? -1 : 0;
    expr_operand *op;
    if (wuc_exstkget1(&op) < 0)
        return -1;
    int skip;
    if (!wuc_isconst(op)) {
        wuc_prterr(ERRINVEXPR, wuc_linenumber - 1, "#if");
        // A condition that is not constant is reported and then treated as false.
        skip = 1;
    } else {
        skip = wuc_opiszero(op);
    }
    wuc_exstkpop();
    if (pushlabel(26, -1, skip) < 0)
        return -1;
    codesuspend = skip;
    return 0;
}

int p_ppifdef(int ifdef)
{
    wuc_enddirective();
    // Has to return before curident is read, because p_idname does not update it in skipped text.
    if (codesuspend)
        return pushlabel(26, 0, 0) < 0 ? -1 : 0;
    int i = wuc_findmacro(curident, nullptr);
    int defined = i >= 0 && curpp->macrol[i]->defined;
    int skip = ifdef ? !defined : defined;
    if (pushlabel(26, -1, skip) < 0)
        return -1;
    codesuspend = skip;
    return 0;
}

int p_ppelse(int)
{
    wuc_enddirective();
    int i = findlabel(26);
    if (i < 0) {
        wuc_prterr(ERRINVPPIF, wuc_linenumber - 1, "");
        return 0;
    }
    if (labell[i].value == -1) {
        // The flag holds whether the current branch is skipped. After #if 0 it is 1, so #else
        // turns it to 0 and code resumes.
        int skip = !labell[i].flag;
        labell[i].flag = static_cast<unsigned char>(skip);
        codesuspend = skip;
    }
    return 0;
}

int p_ppendif(int)
{
    wuc_enddirective();
    int i = findlabel(26);
    if (i < 0) {
        wuc_prterr(ERRINVPPIF, wuc_linenumber, "");
        return 0;
    }
    // A label with value -1 was pushed while code was active, so active is the state to return to.
    if (labell[i].value == -1)
        codesuspend = 0;
    removelabel(i);
    return 0;
}

int p_eofinc(int)
{
    filepop();
    return 0;
}

int p_eof(int)
{
    if (maincall() < 0)
        return -1;
    eofflag = 1;
    if (findlabel(26) >= 0)
        wuc_prterr(ERRINVPPIF, wuc_linenumber, "");
    return 0;
}

int p_blockstart(int)
{
    // Blocks in skipped text are not counted, so depth follows only the branches taken. wuc_pass
    // uses a positive depth to report a missing block end.
    if (!codesuspend)
        blockdepth++;
    return 0;
}

int p_blockend(int)
{
    if (!codesuspend)
        blockdepth--;
    return 0;
}

int p_idname(int)
{
    if (codesuspend)
        return 0;
    // Blanks cannot occur in an identifier token; the text is taken whole.
    if (strlen(s_scanstr) > WUC_MAXIDENT) {
        wuc_prterr(ERRIDLEN, wuc_linenumber, s_scanstr);
        return -1;
    }
    strcpy(curident, s_scanstr);
    curdim = 0;
    return 0;
}

} // namespace compiler
