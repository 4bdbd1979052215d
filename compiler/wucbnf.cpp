// Grammar sections of programs ("#bnf"): the parse actions hand the rules,
// terminals, actions and comment pairs to the parser generator
// (ulsyntax/bnfgen.h), which builds the LR tables when the section ends; the
// program writer stores them and the listing prints them.
//
// Pass 1 collects and generates; pass 2 only checks the action functions
// against the definitions that pass 1 made known. Every action does nothing
// while a preprocessor region is skipped.
//
// Module state (per job, cleared by wuc_bnfinit): the number of sections met
// in pass 1, the action function being read (name, parameter, whether one was
// given, its record in pass 2) and the comment delimiter being read.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "compiler/wucbnf.h"

#include "compiler/ulsyntax/bnfgen.h"
#include "compiler/ulsyntax/bnfout.h"
#include "compiler/wuccode.h"
#include "compiler/wucmsg.h"
#include "compiler/wucoptim.h"
#include "compiler/wucparse.h"
#include "compiler/wucsym.h"

namespace compiler {

int wuc_bnfflag;

namespace {

int sections;                          // "#bnf" sections met in pass 1
char funcname[S_MAXTOKEN + 1];
int funcparam;
int paramgiven;
wuc_ufct *checkfct;                    // pass 2: the action's function, or null
char delim[S_MAXTOKEN + 1], comstart[3], comend[3];

bool skipped()
{
    return codesuspend != 0;
}

// Reports the generator's last failure; -1 for the parser when it ends the
// section, 0 when the section goes on.
int bnferr()
{
    switch (bnf_errstat) {
    case BNF_ERRMEM:
        wuc_fatalerr(ERROUTOFMEM, wuc_linenumber, nullptr);
        return -1;
    case BNF_ERRMULPROD:
        wuc_prterr(ERRBNFMULPROD, wuc_linenumber, bnf_errarg);
        return -1;
    case BNF_ERRINVTER:
        wuc_prterr(ERRBNFINVTER, wuc_linenumber, bnf_errarg);
        return -1;
    case BNF_ERRUNKSYM:
        wuc_prterr(ERRBNFUNKSYM, wuc_linenumber, bnf_errarg);
        return -1;
    case BNF_ERRINVDIR:
        wuc_prterr(ERRBNFINVDIR, wuc_linenumber, bnf_errarg);
        return -1;
    case BNF_ERRMULDIR:
        wuc_prterr(ERRBNFMULDIR, wuc_linenumber, bnf_errarg);
        return -1;
    case BNF_ERRNOPROD:
        wuc_prtwrn(1, WRNBNFNOPROD, 1, wuc_linenumber, nullptr);
        return -1;
    case BNF_ERRRRCONF:
        wuc_prterr(ERRBNFRRCONF, wuc_linenumber, bnf_errarg);
        return -1;
    case BNF_ERRIDLEN:
        wuc_prterr(ERRIDLEN, wuc_linenumber, bnf_errarg);
        return -1;
    default:
        wuc_prterr(ERRINTERN, wuc_linenumber, bnf_errarg[0] ? bnf_errarg : "handlesymbol");
        return -1;
    }
}

int gen(int r)
{
    return r < 0 ? bnferr() : 0;
}

// Where an action's function lives in the stored program: a function of a
// dynamically linked library by that library's reference and its number
// within the library, any other by -1 and its number from the first own
// function. Non-static functions are found before static ones.
struct storectx {
    const wuc_prog *pp;
};

int lookupfct(void *ctx, const char *name, int *library, int *function)
{
    const wuc_prog *pp = static_cast<storectx *>(ctx)->pp;
    int pos = -1;
    for (int sc = 0; sc < 2 && pos < 0; sc++)
        for (int i = 0; i < pp->ufctn; i++)
            if (pp->ufctl[i]->storeclass == sc && strcmp(pp->ufctl[i]->name, name) == 0) {
                pos = i;
                break;
            }
    if (pos < 0)
        return -1;
    auto dynamic = [&](int f) {
        int a = pp->ufctl[f]->area;
        return a >= 0 && a < pp->arean && pp->areal[a]->kind == 0;
    };
    if (dynamic(pos)) {
        int a = pp->ufctl[pos]->area;
        int first = pos;
        while (first > 0 && pp->ufctl[first - 1]->area == a)
            first--;
        *library = pp->areal[a]->libref;
        *function = pos - first;
        return 0;
    }
    int firstown = 0;
    while (firstown < pp->ufctn && dynamic(firstown))
        firstown++;
    *library = -1;
    *function = pos - firstown;
    return 0;
}

} // namespace

void wuc_bnfinit()
{
    bnf_reset();
    wuc_bnfflag = 0;
    sections = 0;
    funcname[0] = 0;
    funcparam = -1;
    paramgiven = 0;
    checkfct = nullptr;
}

int p_bnfstart(int)
{
    if (skipped() || passnum != 1)
        return 0;
    if (curpp && curpp->kind == 3)
        wuc_prterr(ERRBNFNOLIB, wuc_linenumber, nullptr);
    if (sections++ > 0)
        wuc_prterr(ERRBNFREDEF, wuc_linenumber, nullptr);
    bnf_reset();
    wuc_bnfflag = 0;
    return 0;
}

int p_bnfend(int)
{
    if (skipped() || passnum != 1)
        return 0;
    if (bnf_end() < 0)
        return bnferr();
    wuc_bnfflag = 1;
    return 0;
}

int p_rulename(int)
{
    if (skipped() || passnum != 1)
        return 0;
    return gen(bnf_rulename(s_scanstr));
}

int p_nextform(int)
{
    if (skipped() || passnum != 1)
        return 0;
    return gen(bnf_nextform());
}

int p_nonterm(int)
{
    if (skipped() || passnum != 1)
        return 0;
    return gen(bnf_nonterm(s_scanstr));
}

int p_userterm(int)
{
    if (skipped() || passnum != 1)
        return 0;
    return gen(bnf_userterm(s_scanstr));
}

int p_specialterm(int cls)
{
    if (skipped() || passnum != 1)
        return 0;
    return gen(bnf_specialterm(cls));
}

int p_funcname(int)
{
    if (skipped())
        return 0;
    funcparam = -1;
    paramgiven = 0;
    checkfct = nullptr;
    if (passnum == 1) {
        int sys;
        if (wuc_findfct(s_scanstr, &sys) >= 0 && sys)
            wuc_prterr(ERRREDEFSFCT, wuc_linenumber, s_scanstr);
        if (strlen(s_scanstr) > BNF_MAXFUNC) {
            wuc_prterr(ERRIDLEN, wuc_linenumber, s_scanstr);
            return -1;
        }
        snprintf(funcname, sizeof funcname, "%s", s_scanstr);
        return 0;
    }
    snprintf(funcname, sizeof funcname, "%s", s_scanstr);
    int sys;
    int pos = wuc_findfct(funcname, &sys);
    if (pos < 0 || sys) {
        wuc_prterr(ERRUNDEFFCT, wuc_linenumber, funcname);
        return 0;
    }
    checkfct = curpp->ufctl[pos];
    if (checkfct->type != WUC_TINT || checkfct->dim != 0)
        wuc_prterr(ERRBNFINVFTYP, wuc_linenumber, funcname);
    return 0;
}

int p_funcparam(int)
{
    if (skipped())
        return 0;
    funcparam = static_cast<int>(strtol(s_scanstr, nullptr, 10));
    paramgiven = 1;
    if (passnum == 2 && checkfct) {
        if (checkfct->parn < 1)
            wuc_prterr(ERRFCTPAROVF, wuc_linenumber, funcname);
        else if (checkfct->parl[0]->type != WUC_TINT || checkfct->parl[0]->dim != 0)
            wuc_prterr(ERRFCTPARTYP, wuc_linenumber, funcname);
    }
    return 0;
}

int p_storefunc(int)
{
    if (skipped())
        return 0;
    if (passnum == 1)
        return gen(bnf_storefunc(funcname, funcparam));
    if (checkfct && !paramgiven && checkfct->parn > 0)
        wuc_prterr(ERRFCTPARUNF, wuc_linenumber, funcname);
    return 0;
}

int p_dirsym(int)
{
    if (skipped() || passnum != 1)
        return 0;
    if (bnf_checkdelim(s_scanstr) < 0)
        return bnferr();
    snprintf(delim, sizeof delim, "%s", s_scanstr);
    return 0;
}

int p_comstart(int)
{
    if (skipped() || passnum != 1)
        return 0;
    snprintf(comstart, sizeof comstart, "%.2s", delim);
    comend[0] = 0;
    return 0;
}

int p_comend(int)
{
    if (skipped() || passnum != 1)
        return 0;
    snprintf(comend, sizeof comend, "%.2s", delim);
    return 0;
}

int p_storecomment(int)
{
    if (skipped() || passnum != 1)
        return 0;
    return gen(bnf_storecomment(comstart, comend));
}

int wuc_bnfgetactidx(const char *name, int param)
{
    return bnf_getactidx(name, param);
}

int wuc_bnflist(FILE *out)
{
    return bnf_list(out);
}

int wuc_bnfstore(ddb_handle h, const wuc_prog *pp)
{
    storectx ctx = {pp};
    bnf_errstat = 0;
    if (bnf_store(h, lookupfct, &ctx) == 0)
        return 0;
    if (bnf_errstat == BNF_ERRINTERN) {
        wuc_fatalerr(ERRINTERN, 0, bnf_errarg);
        return -2;
    }
    return -1;
}

} // namespace compiler
