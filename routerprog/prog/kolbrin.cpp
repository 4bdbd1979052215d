// kolbrin: the interactive router.
//
//   kolbrin *runvx* PROGRAMDIR [DESIGNFILE [LAYOUT]]
#include "base/chainli.h"
#include "routerprog/kolb/kolbrin.h"

int main(int argc, char **argv)
{
    ch_exit(kolbrin::kbmain(argc, argv));
}
