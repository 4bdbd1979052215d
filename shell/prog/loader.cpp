// loader: starts the main menu (or the module named) and the modules that
// follow it, until the last one ends.
//
//   loader [-geometry WxH+X+Y] [-display NAME] [module] [words...]
#include "shell/loader.h"

int main(int argc, char **argv)
{
    return ld_main(argc, argv);
}
