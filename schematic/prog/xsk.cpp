// xsk: the schematic editor.
//
//   xsk *runxsk* PROGRAMDIR [DESIGNFILE [ELEMENT]]
#include "base/chainli.h"
#include "schematic/xsk/xsk.h"

int main(int argc, char **argv)
{
    ch_exit(xsk::xskmain(argc, argv));
}
