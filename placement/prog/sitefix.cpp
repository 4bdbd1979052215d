// sitefix: the autoplacement program.
//
//   sitefix *runap* PROGRAMDIR [DESIGNFILE [LAYOUT]]
#include "base/chainli.h"
#include "placement/sfix/sitefix.h"

int main(int argc, char **argv)
{
    ch_exit(sitefix::sfmain(argc, argv));
}
