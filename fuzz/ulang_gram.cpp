// fuzz/ulang_gram.cpp: stored grammar tables read by the program loader and
// run by the grammar functions. The input is text:
//   line 1   the text to parse (the two characters \n stand for a line feed)
//   line 2   "eoln" to make line ends tokens, anything else not
//   then     one stored value per line after the grammar flag: "i <int>"
//            or "s <text>" (lines of another form are skipped)
// The program around the tables is fixed: it parses the text with
// synparsestring; every action runs function 0, which returns its argument
// (so an argument of -1 ends the parse). Every load must end in a load error
// or a loaded image, every parse in a status; nothing may crash, leak or
// hang.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "fuzz/fuzzfile.h"
#include "ulang/tests/ulelem.h"
#include "ulang/ulfct.h"

namespace {

#define SYNPARSESTRING 440
#define SYNSCANEOLN 441

std::vector<std::string> lines(const uint8_t *data, size_t size)
{
    std::vector<std::string> l(1);
    for (size_t k = 0; k < size; k++) {
        if (data[k] == '\n')
            l.emplace_back();
        else
            l.back() += static_cast<char>(data[k]);
    }
    return l;
}

std::string unescape(const std::string &s)
{
    std::string t;
    for (size_t k = 0; k < s.size(); k++) {
        if (s[k] == '\\' && k + 1 < s.size() && s[k + 1] == 'n') {
            t += '\n';
            k++;
        } else {
            t += s[k];
        }
    }
    return t;
}

bool writeprog(const char *path, const std::string &text, bool eoln,
               const std::vector<std::string> &values)
{
    ulelem::elem p;
    p.strs = {text.empty() ? " " : text};
    using ulelem::op;
    op(p, UL_LOADINT, eoln ? 1 : 0);     // 0
    op(p, UL_CALLS, SYNSCANEOLN);        // 2
    op(p, UL_POP, 2);                    // 4
    op(p, UL_LOADSTR, 0);                // 6
    op(p, UL_CALLS, SYNPARSESTRING);     // 8
    op(p, UL_POP, 2);                    // 10
    op(p, UL_HLT);                       // 12
    op(p, UL_LOADS, -1);                 // 13: function 0 returns its argument
    op(p, UL_RET);                       // 15
    // The element as the loader reads it, the grammar from the input.
    ddb_handle h = f_open(path, 1);
    if (h < 0)
        return false;
    bool ok = f_storestart(h, 1200, "p", 1) == 0;
    auto wi = [&](int v) { ok = ok && f_storeint(h, v) == 0; };
    wi(28);
    wi(0);
    wi(0);
    wi(0xffff);
    int ncells = 0;
    for (const auto &c : p.cells)
        ncells += c.prefix >= 0 ? 2 : 1;
    wi(ncells);
    wi(0);
    wi(1);
    wi(0);
    wi(1);
    wi(0);
    for (const auto &c : p.cells) {
        wi(c.v);
        wi(c.k);
    }
    ok = ok && f_storeopsect(h) == 0;
    ok = ok && f_storestr(h, p.strs[0].c_str(), 1024) == 0;
    for (int v : {1, 1, 0, 13, 16})
        wi(v);
    ok = ok && f_storeclsect(h) == 0;
    wi(1);
    for (const std::string &v : values) {
        if (v.compare(0, 2, "i ") == 0)
            wi(static_cast<int>(strtol(v.c_str() + 2, nullptr, 10)));
        else if (v.compare(0, 2, "s ") == 0)
            ok = ok && f_storestr(h, v.c_str() + 2, 1025) == 0;
    }
    wi(0);
    ok = ok && f_end(h) == 0;
    if (f_close(h) < 0)
        ok = false;
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    std::vector<std::string> l = lines(data, size);
    std::string text = unescape(l[0]);
    bool eoln = l.size() > 1 && l[1] == "eoln";
    std::vector<std::string> values(l.begin() + (l.size() > 2 ? 2 : static_cast<long>(l.size())), l.end());
    FuzzFile file(nullptr, 0);
    const char *path = file.path.c_str();
    unlink(path);
    if (writeprog(path, text, eoln, values)) {
        uli_reset(ULI_CALLER_TEST);
        uli_regcommon();
        uli_setbudget(20000);
        if (uli_progload(path, "p") == 0)
            uli_progrun("p");
        uli_setbudget(0);
        uli_reset(ULI_CALLER_TEST);
    }
    f_reset();
    unlink(path);
    return 0;
}
