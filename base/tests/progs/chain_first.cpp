// Test program: checks its start arguments as an interactive program does and
// switches to the module named by CHAINTEST_NEXT (default "chain_second"),
// passing [module, marker, "%pdir%", project file, element].
#include <stdlib.h>

#include "base/chainli.h"

int main(int argc, char **argv)
{
    ch_startargs(argc, argv, "*runct1*", "Ungueltiger Aufruf!\n");
    const char *next = getenv("CHAINTEST_NEXT");
    if (!next)
        next = "chain_second";
    ch_setprojfn(argc > 3 ? argv[3] : "");
    const char *args[] = {next, "*runct2*", "%pdir%", argc > 3 ? argv[3] : nullptr,
                          argc > 4 ? argv[4] : nullptr, nullptr};
    ch_prepmod(next, args);
    ch_dochain();
}
