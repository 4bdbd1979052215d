// ulxhost: a small interactive program that runs User Language start-up,
// key and menu programs (tests under Xvfb).
#include <stdio.h>
#include <string.h>

#include "base/chainli.h"
#include "ulang/testhost/ulxhost.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "Aufruf: ulxhost progdir\n");
        return 3;
    }
    size_t n = strlen(argv[1]);
    snprintf(vs_progdir, sizeof vs_progdir, "%s%s", argv[1],
             n && argv[1][n - 1] == '/' ? "" : "/");
    if (ulx_open() != 0) {
        fprintf(stderr, "ulxhost: no display\n");
        return 1;
    }
    ulx_mainloop();
    ulx_close();
    return 0;
}
