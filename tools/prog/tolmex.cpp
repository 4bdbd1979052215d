// tolmex: imports a board given as ASCII layout text into a project
// database.
//
//   tolmex projectname [libraryfile]   (reads projectname.cdi, writes into
//                                       projectname.ddb and
//                                       projectname.fre; part elements may
//                                       come from libraryfile.ddb)
#include "tools/tolmex.h"

int main(int argc, char **argv)
{
    return tools::tm_main(argc, argv);
}
