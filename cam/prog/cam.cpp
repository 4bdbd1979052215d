// cam: the CAM processor.
//
//   cam *runcam* PROGRAMDIR [DESIGNFILE [ELEMENT]]
#include "base/chainli.h"
#include "cam/camx/camx.h"

int main(int argc, char **argv)
{
    ch_exit(camx::cammain(argc, argv));
}
