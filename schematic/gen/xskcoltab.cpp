// Build step: writes the colour table "standard" -- the built-in item
// colours of the schematic editor -- into the data file given, with the
// editor's own table writer.
//
//   xskcoltab DATAFILE
#include <stdio.h>

#include "base/fileacc.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskview.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "Aufruf: xskcoltab DATEI\n");
        return 1;
    }
    xsk::initmsgtab();
    xsk::initedstat();
    snprintf(xsk::xsklibpath, sizeof xsk::xsklibpath, "%s", argv[1]);
    if (xsk::savecoltab(XSK_STDCOLTAB) != 0) {
        fprintf(stderr, "xskcoltab: %s: Fehler %d\n", argv[1], d_errstat);
        return 1;
    }
    return 0;
}
