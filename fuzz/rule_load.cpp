// Any bytes, opened as a rule database: every class 1400 element is
// registered as a rule of one object and fetched, and every predicate
// loaded is queried with one to three fields. The kind of each field (given
// or asked int, double or string) and the given values are taken from the
// last bytes of the input, so the fuzzer can form any field pattern a rule
// needs; a given string is one of the strings the rules hold. Queries run
// under an allocation limit and the search's own depth bound ends a rule
// that asks itself. Nothing may crash, leak or hang.
#include <stdint.h>
#include <string.h>
#include <string>
#include <utility>
#include <vector>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "fuzz/fuzzfile.h"
#include "layout/rules/rulecode_int.h"
#include "layout/rules/rulequery.h"

namespace {

const int kMaxRules = 16;
const int kMaxQueries = 24;
const long kQueryAllocs = 300;

std::vector<std::string> rulenames(const char *path)
{
    std::vector<std::string> names;
    int h = f_open(path, 0);
    if (h < 0)
        return names;
    for (int r = f_first(h, 1400); r == 0 && names.size() < kMaxRules; r = f_next(h)) {
        names.push_back(f_curkey);
        f_end(h);
    }
    f_end(h);
    f_close(h);
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFile f(data, size);
    if (rl_init() < 0) {
        rl_term();
        rl_init();
    }
    rl_loadrulefn = rl_loadrule;
    std::vector<std::string> names = rulenames(f.path.c_str());
    names.push_back("r");
    std::vector<const char *> np;
    for (const std::string &n : names)
        if (!n.empty() && n.size() <= RL_MAXNAME)
            np.push_back(n.c_str());
    int obj;
    if (rl_regobject(0, 0, np.data(), static_cast<int>(np.size()), nullptr, &obj) == 0) {
        rl_fetchrules(f.path.c_str());
        std::vector<std::pair<std::string, std::string>> preds;
        for (int i = 0; i < predtab.ptrn && preds.size() < kMaxQueries; i++) {
            rl_pred_des *p = static_cast<rl_pred_des *>(predtab.ptrl[i]);
            rl_subj_des *s = static_cast<rl_subj_des *>(rl_tabget(&subjtab, p->subj));
            if (s)
                preds.push_back({s->name, p->name});
        }
        // The query plan: bytes from the end of the input, read backwards
        // and used over again when they run out.
        size_t planlen = size < 64 ? size : 64, pos = 0;
        auto next = [&]() -> unsigned {
            return planlen ? data[size - 1 - (pos++ % planlen)] : static_cast<unsigned>(pos++);
        };
        for (const auto &p : preds) {
            for (int n = 1; n <= 3; n++) {
                rl_query_item items[4];
                std::string given[3];   // copies: the query may change the string table
                for (int k = 0; k < n; k++) {
                    unsigned b = next(), v = next();
                    items[k] = {RL_QINT + static_cast<int>(b % 6), static_cast<int>(v % 8) - 1,
                                (v % 16) * 0.5, nullptr};
                    if (items[k].kind == RL_QSTR) {
                        rl_str_des *str = strtab.ptrn
                            ? static_cast<rl_str_des *>(strtab.ptrl[v % strtab.ptrn]) : nullptr;
                        given[k] = str ? str->text : "";
                        items[k].sval = given[k].data();
                    }
                }
                items[n] = {RL_QEND, 0, 0.0, nullptr};
                int hits;
                m_setfaillimit(kQueryAllocs);
                int r = rl_queryobjpred(-1, obj, p.first.c_str(), p.second.c_str(), items,
                                        static_cast<int>(next() & 1), &hits);
                m_setfaillimit(-1);
                for (int k = 0; r == 0 && k < n; k++)
                    if (items[k].kind == RL_QASKSTR)
                        m_free(items[k].sval);
            }
        }
        rl_unregobject(-1, obj);
    }
    rl_term();
    f_reset();
    d_reset();
    return 0;
}
