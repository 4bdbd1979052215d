// dirbase: writes a text listing of a design database file.
//
//   dirbase ddbfile listfile   (".ddb" is added to a database name without
//                               an extension)
#include "tools/dirbase.h"

int main(int argc, char **argv)
{
    return tools::dr_main(argc, argv);
}
