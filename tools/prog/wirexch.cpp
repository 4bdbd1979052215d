// wirexch: stores a connection list as the physical netlist of a layout.
//
//   wirexch projectname libraryfile   (reads projectname.con, the part
//   elements of projectname.ddb and libraryfile.ddb; writes
//   projectname.ddb and projectname.fre)
#include "tools/wirexch.h"

int main(int argc, char **argv)
{
    return tools::wx_main(argc, argv);
}
