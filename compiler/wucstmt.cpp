// Statement code generation and the grammar sections of programs.
//
// Pending: these actions are not built yet. They keep the expression stack
// balanced (a statement drops the value it consumes) so that whole sources
// compile; they emit no code.
#include "compiler/wucexpr.h"
#include "compiler/wucparse.h"

namespace compiler {

// Actions that consume the value on top.
static int wuc_pendconsume(int)
{
    if (codesuspend)
        return 0;
    expr_operand *op;
    if (wuc_exstkget1(&op) < 0 || wuc_discard(op) < 0)
        return -1;
    wuc_exstkpop();
    return 0;
}

static int wuc_pendnone(int)
{
    return 0;
}

#define WUC_PEND(name, how) \
    int name(int param) { return how(param); }
WUC_PEND(p_ifexpr, wuc_pendconsume)
WUC_PEND(p_switchexpr, wuc_pendconsume)
WUC_PEND(p_caseexpr, wuc_pendconsume)
WUC_PEND(p_whileexpr, wuc_pendconsume)
WUC_PEND(p_forwhile, wuc_pendconsume)
WUC_PEND(p_doend, wuc_pendconsume)
WUC_PEND(p_returnexpr, wuc_pendconsume)
WUC_PEND(p_forallwhere, wuc_pendconsume)
WUC_PEND(p_break, wuc_pendnone)
WUC_PEND(p_continue, wuc_pendnone)
WUC_PEND(p_ifend, wuc_pendnone)
WUC_PEND(p_ifelse, wuc_pendnone)
WUC_PEND(p_switchend, wuc_pendnone)
WUC_PEND(p_casecmd, wuc_pendnone)
WUC_PEND(p_caseend, wuc_pendnone)
WUC_PEND(p_casedefault, wuc_pendnone)
WUC_PEND(p_forinit, wuc_pendnone)
WUC_PEND(p_forinc, wuc_pendnone)
WUC_PEND(p_forend, wuc_pendnone)
WUC_PEND(p_forwhilenon, wuc_pendnone)
WUC_PEND(p_whileinit, wuc_pendnone)
WUC_PEND(p_whileend, wuc_pendnone)
WUC_PEND(p_doinit, wuc_pendnone)
WUC_PEND(p_doexpr, wuc_pendnone)
WUC_PEND(p_forallinit, wuc_pendnone)
WUC_PEND(p_forallindex, wuc_pendnone)
WUC_PEND(p_forall, wuc_pendnone)
WUC_PEND(p_forallcmd, wuc_pendnone)
WUC_PEND(p_forallend, wuc_pendnone)
WUC_PEND(p_forallofindex, wuc_pendnone)
WUC_PEND(p_return, wuc_pendnone)
// Grammar sections of programs (parser generator).
WUC_PEND(p_bnfstart, wuc_pendnone)
WUC_PEND(p_bnfend, wuc_pendnone)
WUC_PEND(p_nextform, wuc_pendnone)
WUC_PEND(p_rulename, wuc_pendnone)
WUC_PEND(p_funcname, wuc_pendnone)
WUC_PEND(p_storefunc, wuc_pendnone)
WUC_PEND(p_funcparam, wuc_pendnone)
WUC_PEND(p_nonterm, wuc_pendnone)
WUC_PEND(p_userterm, wuc_pendnone)
WUC_PEND(p_specialterm, wuc_pendnone)
WUC_PEND(p_comstart, wuc_pendnone)
WUC_PEND(p_storecomment, wuc_pendnone)
WUC_PEND(p_comend, wuc_pendnone)
WUC_PEND(p_dirsym, wuc_pendnone)
#undef WUC_PEND

} // namespace compiler
