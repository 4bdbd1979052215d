// Rule database for the tests; see rulefile.h.
#include "schematic/tests/rulefile.h"

#include "compilers/cmdframe.h"
#include "compilers/normsmit.h"

// Reads the text into the compiler's global current rule set and writes it out only if that
// succeeded; both resets run either way before returning.
int writerulefile(const std::string &path, const char *text)
{
    compilers::cf_init(&compilers::ns_program);
    int r = compilers::ns_readtext(&compilers::ns_cur, text) == 0 &&
                    compilers::ns_writerules(&compilers::ns_cur, path.c_str()) == 0
                ? 0
                : -1;
    compilers::ns_reset(&compilers::ns_cur);
    compilers::cf_reset();
    return r;
}
