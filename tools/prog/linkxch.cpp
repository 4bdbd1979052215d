// linkxch: stores a logical netlist text as a plan netlist.
//
//   linkxch projectname   (reads projectname.net, writes projectname.ddb)
#include "tools/linkxch.h"

int main(int argc, char **argv)
{
    return tools::lx_main(argc, argv);
}
