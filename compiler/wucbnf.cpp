// Grammar sections of programs ("#bnf").
//
// Pending: the parser generator is not built yet. Its actions accept the
// section and do nothing.
#include "compiler/wucoptim.h"
#include "compiler/wucparse.h"

namespace compiler {

static int wuc_pendnone(int)
{
    return 0;
}

#define WUC_PEND(name) \
    int name(int param) { return wuc_pendnone(param); }
WUC_PEND(p_bnfstart)
WUC_PEND(p_bnfend)
WUC_PEND(p_nextform)
WUC_PEND(p_rulename)
WUC_PEND(p_funcname)
WUC_PEND(p_storefunc)
WUC_PEND(p_funcparam)
WUC_PEND(p_nonterm)
WUC_PEND(p_userterm)
WUC_PEND(p_specialterm)
WUC_PEND(p_comstart)
WUC_PEND(p_storecomment)
WUC_PEND(p_comend)
WUC_PEND(p_dirsym)
#undef WUC_PEND

} // namespace compiler

namespace compiler {

// No grammar section is kept yet: no source has one.
int wuc_bnfflag;

int wuc_bnfgetactidx(const char *, int)
{
    return -1;
}

} // namespace compiler
