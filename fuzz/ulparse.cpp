// Any text parsed with the User Language parser tables, the way the compiler
// reads sources. The first byte picks the scanner switches (bit 0 the
// end-of-line comment, bit 1 the run-time number rule) and whether the text
// is read as a file (bit 2), in which case an include directive includes the
// same file again. The preprocessor actions switch end-of-line recognition as
// the compiler's do; the others do nothing. Nothing may crash, leak or hang.
#include <stdint.h>
#include <string.h>

#include <string>

#include "compiler/ulsyntax/ulsyntax.h"
#include "compiler/wuctab.h"
#include "fuzz/fuzzfile.h"

static const char *incpath;

static int dispatch(void *, int action, int param)
{
    const char *n = wuctab_actnames[action - 1];
    if (strcmp(n, "p_eolnflag") == 0)
        return s_eolnflag(param);
    if (strcmp(n, "p_ppdefine") == 0)
        return param == 1 ? s_eolnflag(0) : 0;
    if (strcmp(n, "p_ppinclude") == 0) {
        s_eolnflag(0);
        return incpath ? s_parseincfile(incpath) : 0;
    }
    if (strncmp(n, "p_pp", 4) == 0)
        return s_eolnflag(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    int mode = data[0];
    s_reset();
    s_settables(&wuctab, nullptr);
    s_setactcall(dispatch, nullptr);
    s_setcomeoln(mode & 1 ? "//" : "");
    s_sethexexp(mode & 2);
    if (mode & 4) {
        FuzzFile f(data + 1, size - 1, ".ul");
        incpath = f.path.c_str();
        s_parsefile(f.path.c_str());
        s_closeall();
        incpath = nullptr;
    } else {
        std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
        s_parsestring(text.c_str());
    }
    s_reset();
    return 0;
}
