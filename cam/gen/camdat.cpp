// Writes the CAM data file of the program directory: the aperture table
// "standard" with every row free, stored by the program's own table writer.
//
//   camdat FILE
#include <stdio.h>

#include "cam/camaper.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "Aufruf: camdat DATEI\n");
        return 1;
    }
    initgbmasktab();
    if (gbstoremasks(argv[1], "standard") != 0) {
        fprintf(stderr, "%s\n", gbm_errmsg);
        return 1;
    }
    return 0;
}
