// Any text compiled from memory through both passes: preprocessor
// directives, declarations, function definitions and initialisers. Inputs
// that name an include file by a path with a directory part are skipped, so
// that no input reads outside files (a device would never end); other include
// names simply cannot be opened. Nothing may crash, leak or hang.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "compiler/wucmsg.h"
#include "compiler/wucparse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str();
    if (text.find("include") != std::string::npos &&
        (text.find('/') != std::string::npos || text.find("..") != std::string::npos))
        return 0;
    compiler::wuc_parseinit();
    FILE *out = freopen("/dev/null", "w", stdout);
    (void)out;
    int status;
    compiler::wuc_prog *pp = compiler::wuc_compiletext("fuzz.ul", text.c_str(), &status);
    compiler::wuc_deljob(pp);
    s_reset();
    compiler::wuc_parseinit();
    return 0;
}
