// Runs of one stored program with the machine's fused sequences and with
// its plain instructions only (the decoding test seam), for the tests and
// the fuzz target that check that both end alike: the same status, error
// and program counter, and the same values on the stack when the run ends
// (globals, and the frames of a run stopped by an error), every field of
// every value, texts and array elements included.
#ifndef ULANG_TESTS_ULDIFF_H
#define ULANG_TESTS_ULDIFF_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "ulang/ulint.h"
#include "ulang/ulvalint.h"

namespace uldiff {

inline std::string &laststack()
{
    static std::string s;
    return s;
}

// The dump stops growing at 4 MB: arrays that hold shared copies of
// themselves, nested, have a written form that doubles with each level.
inline void dumpvalue(std::string &o, const ul_value *v)
{
    if (o.size() > (size_t(4) << 20))
        return;
    uint64_t bits;
    memcpy(&bits, &v->d, sizeof bits);
    char b[96];
    snprintf(b, sizeof b, "(%d %llx %d %d", v->type, static_cast<unsigned long long>(bits), v->i, v->c);
    o += b;
    if (v->type == UL_TSTR || v->type == UL_TCHR)
        o += " \"" + std::string(uli_strget(v)) + "\"";
    if (v->type == ULI_TARY) {
        int n = uli_arycount(v);
        const ul_aryblk *a = static_cast<const ul_aryblk *>(v->p);
        for (int k = 0; k < n; k++) {
            o += ' ';
            if (a->el[k].type == ULI_TNULL)
                o += "null";
            else
                dumpvalue(o, &a->el[k]);
        }
    }
    o += ')';
}

// Termination hook: the stack and the frames as the run left them.
inline void termhook(ul_program_image *img)
{
    std::string &o = laststack();
    o = "frames " + std::to_string(img->framen) + ":";
    for (int k = 0; k < img->stkn; k++)
        dumpvalue(o, &img->stack[k]);
}

// Loads and runs program name of the file with the given instruction
// budget, fused or plain; the summary of how it ended.
inline std::string run(const char *file, const char *name, long budget, bool plain)
{
    uli_addtermhook(termhook);
    uli_plaindecode = plain;
    uli_setbudget(budget);
    laststack() = "";
    std::string r;
    if (uli_progload(file, name) < 0) {
        r = "load error " + std::to_string(uli_errstat);
    } else {
        int st = uli_progrun(name);
        r = "run " + std::to_string(st) + " error " + std::to_string(uli_errstat) + " at " +
            std::to_string(uli_curpc) + " " + laststack();
    }
    uli_progunload(name);
    uli_plaindecode = 0;
    uli_setbudget(0);
    return r;
}

} // namespace uldiff

#endif
