// plotsee: the CAM view.
//
//   plotsee *rungb* PROGRAMDIR [DESIGNFILE]
#include "base/chainli.h"
#include "camview/pv/pv.h"

int main(int argc, char **argv)
{
    ch_exit(plotsee::pvmain(argc, argv));
}
