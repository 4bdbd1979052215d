// Headless test host: one stored program run with the common functions.
#include "ulang/testhost/ulrun.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ulang/ulfct.h"

// Runs one stored program between two interpreter resets and turns the outcome into a return code,
// which ulrun_main maps to an exit status and an error line. The error code and stop position are
// copied before the second uli_reset, so that it cannot disturb them.
int ulrun_prog(const char *file, const char *name, int callertype, int *errstat, int *pc)
{
    uli_reset(callertype ? callertype : ULI_CALLER_TEST);
    uli_regcommon();
    int r = 0;
    int stop = -1;
    if (uli_progload(file, name) < 0) {
        r = -1;
    } else if (uli_progrun(name) < 0) {
        r = -2;
        stop = uli_curpc;
    }
    int e = r ? uli_errstat : 0;
    uli_reset(callertype ? callertype : ULI_CALLER_TEST);
    if (errstat)
        *errstat = e;
    if (pc)
        *pc = stop;
    return r;
}

int ulrun_main(int argc, char **argv)
{
    int caller = 0, k = 1;
    if (k + 1 < argc && strcmp(argv[k], "-c") == 0) {
        // Base 0 accepts 0x9000 as well as 36864; a value of 0 or no number selects
        // ULI_CALLER_TEST in ulrun_prog.
        caller = static_cast<int>(strtol(argv[k + 1], nullptr, 0));
        k += 2;
    }
    if (argc - k != 2) {
        fprintf(stderr, "Aufruf: ulrun [-c callertype] file name\n");
        return 3;
    }
    int err = 0, pc = -1;
    int r = ulrun_prog(argv[k], argv[k + 1], caller, &err, &pc);
    if (r == -1) {
        fprintf(stderr, "ulrun: %s: load error %d\n", argv[k + 1], err);
        return 1;
    }
    if (r == -2) {
        fprintf(stderr, "ulrun: %s: run error %d at %d\n", argv[k + 1], err, pc);
        return 2;
    }
    return 0;
}
