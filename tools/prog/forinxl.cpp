// forinxl: stores an expanded part and net list as a plan netlist.
//
//   forinxl projectname   (reads pstxprt.dat and pstxnet.dat in the
//   current directory, writes projectname.ddb)
#include "tools/forinxl.h"

int main(int argc, char **argv)
{
    return tools::fx_main(argc, argv);
}
