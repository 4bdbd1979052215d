// Any text as a rule source: the rule compiler parses it, and what it
// accepts is listed and written as rule elements into a fresh file, which
// the layout programs' rule loader then loads, every rule for one object.
// Nothing may crash, leak or hang; the code of an accepted source must load
// (only the loader's own stack limits may refuse it).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "compiler/ulsyntax/ulsyntax.h"
#include "compilers/normsmit.h"
#include "fuzz/fuzzfile.h"
#include "layout/rules/rulesys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace compilers;
    std::string text(reinterpret_cast<const char *>(data), size);
    cf_init(&ns_program);
    if (ns_readtext(&ns_cur, text.c_str()) == 0) {
        FILE *lst = fopen("/dev/null", "w");
        if (!lst || ns_listing(&ns_cur, lst) != 0)
            abort();
        fclose(lst);
        FuzzFile f(data, 0);
        unlink(f.path.c_str());
        if (ns_writerules(&ns_cur, f.path.c_str()) != 0)
            abort();
        std::vector<const char *> names;
        for (int r = 0; ns_rulebyid(&ns_cur, r); r++)
            names.push_back(ns_rulebyid(&ns_cur, r)->name);
        rl_term();
        if (rl_init() != 0)
            abort();
        int obj;
        if (rl_regobject(0, 0, names.data(), static_cast<int>(names.size()), nullptr, &obj) != 0)
            abort();
        if (rl_fetchrules(f.path.c_str()) != 0 && rl_errstat != RL_ERRMEM)
            abort();
        rl_term();
    }
    ns_reset(&ns_cur);
    cf_reset();
    s_reset();
    return 0;
}
