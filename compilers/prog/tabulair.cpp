// tabulair: writes a list from the physical netlist of a layout job as a
// list description script says.
//
//   tabulair scriptfile projectfile jobname   (names without extensions)
#include "compilers/tabulair.h"

int main(int argc, char **argv)
{
    return compilers::tb_main(argc, argv);
}
