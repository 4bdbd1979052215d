// pathwiz: the batch router.
//
//   pathwiz *runar* PROGRAMDIR DESIGNFILE LAYOUT
#include "base/chainli.h"
#include "classicrouter/pw/pw.h"

int main(int argc, char **argv)
{
    ch_exit(pathwiz::pwmain(argc, argv));
}
