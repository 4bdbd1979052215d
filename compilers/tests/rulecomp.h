// Test helpers of the rule compiler: compiling a source text with its
// printed lines captured, the compiled code as text, and loading the
// written rule database into the layout programs' rule system.
#ifndef COMPILERS_TESTS_RULECOMP_H
#define COMPILERS_TESTS_RULECOMP_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/ulsyntax/ulsyntax.h"
#include "compilers/normsmit.h"
#include "layout/rules/rulesys.h"

struct RuleCompiled {
    int rc;
    std::string out;           // the error lines printed
};

// Compiles text into compilers::ns_cur.
inline RuleCompiled rc_compile(const std::string &text)
{
    compilers::cf_init(&compilers::ns_program);
    testing::internal::CaptureStdout();
    int rc = compilers::ns_readtext(&compilers::ns_cur, text.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    return {rc, out};
}

// The cells of ns_cur as text: opcode names and their operands separated by
// blanks, strings quoted, addresses by variable name, typecodes by type
// name, e.g. "prdef 'p' prdat intval 3 varref y sub prend".
inline std::string rc_code()
{
    using namespace compilers;
    const ns_state *st = &ns_cur;
    std::string s;
    for (int i = 0; i < st->ncells; i++) {
        const ns_cell *c = &st->cells[i];
        if (!s.empty())
            s += ' ';
        switch (c->type) {
        case NS_COPC:
            s += ns_opname(c->ival);
            break;
        case NS_CDBL: {
            char b[64];
            snprintf(b, sizeof b, "%g", c->dval);
            s += b;
            break;
        }
        case NS_CSTR:
            s += "'" + std::string(c->sval ? c->sval : "") + "'";
            break;
        case NS_CADDR: {
            const ns_var *v = ns_varbyid(st, c->ival);
            s += v ? v->name : "?";
            break;
        }
        case NS_CTYPE:
            s += ns_typename(c->ival);
            break;
        default:
            s += std::to_string(c->ival);
            break;
        }
    }
    return s;
}

// Writes ns_cur into the rule database at path, starts the rule system
// afresh and registers object (0, 0) with the rules named; the object id,
// or -1.
inline int rc_load(const std::string &path, const std::vector<const char *> &rules,
                   rl_attrfunc fn = nullptr)
{
    if (compilers::ns_writerules(&compilers::ns_cur, path.c_str()) != 0)
        return -1;
    rl_term();
    if (rl_init() != 0)
        return -1;
    int obj = -1;
    if (rl_regobject(0, 0, rules.data(), static_cast<int>(rules.size()), fn, &obj) != 0)
        return -1;
    if (rl_fetchrules(path.c_str()) != 0)
        return -1;
    return obj;
}

// Back to a fresh state after a test.
inline void rc_reset()
{
    compilers::ns_reset(&compilers::ns_cur);
    compilers::cf_reset();
    s_reset();
    rl_term();
}

#endif
