// Any text read as the body of a BNF section: the reader hands it to the
// parser generator, which generates, lists and builds the tables of what it
// accepts; a short text derived from the input is then parsed with them.
// Nothing may crash, leak or hang.
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "compiler/ulsyntax/bnfgen.h"
#include "compiler/ulsyntax/bnfout.h"
#include "compiler/ulsyntax/bnfread.h"
#include "compiler/ulsyntax/ulsyntax.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    if (bnf_readtext(text.c_str()) == 0) {
        FILE *null = fopen("/dev/null", "w");
        if (null) {
            bnf_list(null);
            bnf_emitbison(null, "f");
            bnf_emitcpp(null, "t", "t.h", "fuzz");
            fclose(null);
        }
        parser_tables *t = bnf_maketables();
        if (t) {
            s_reset();
            s_settables(t, nullptr);
            s_parsestring(text.substr(text.size() / 2).c_str());
            s_reset();
            bnf_freetables(t);
        }
    }
    bnf_reset();
    s_reset();
    return 0;
}
