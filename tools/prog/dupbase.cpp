// dupbase: copies elements with their references between design database
// files.
//
//   dupbase srcfile dstfile {-ms|-md} classswitch [pattern] [-xmode] [-salvage]
#include "tools/dupbase.h"

int main(int argc, char **argv)
{
    return tools::dp_main(argc, argv);
}
