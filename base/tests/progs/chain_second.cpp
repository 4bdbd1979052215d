// Test program: the target of a switch. Checks its start arguments and
// prints every argument it received on a line of its own.
#include <stdio.h>

#include "base/chainli.h"

int main(int argc, char **argv)
{
    ch_startargs(argc, argv, "*runct2*", "Ungueltiger Aufruf!\n");
    for (int i = 0; i < argc; i++)
        printf("%s\n", argv[i]);
    ch_exit(0);
}
