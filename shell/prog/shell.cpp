// shell: the main menu of the suite, started by the loader and by every
// module that ends.
//
//   shell *runsh* PROGRAMDIR [PROJECTFILE]
#include "graphics/hgrafmot.h"
#include "shell/menu/mainmenu.h"

#include <stdlib.h>

int main(int argc, char **argv)
{
    if (shell::sh_start(argc, argv) != 0)
        exit(-1);
    shell::runmainmenu();
    hg_term();
    exit(0);
}
