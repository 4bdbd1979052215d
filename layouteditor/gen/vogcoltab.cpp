// Build step: writes the colour table "standard" -- the built-in colours of
// the layout programs -- into the data file given, with the programs' own
// table writer.
//
//   vogcoltab DATAFILE
#include <stdio.h>

#include "base/fileacc.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogstate.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "Aufruf: vogcoltab DATEI\n");
        return 1;
    }
    snprintf(voglibpath, sizeof voglibpath, "%s", argv[1]);
    initcoltabs();
    if (savecoltab(VF_STDCOLTAB) != 0) {
        fprintf(stderr, "vogcoltab: %s: Fehler %d\n", argv[1], d_errstat);
        return 1;
    }
    return 0;
}
