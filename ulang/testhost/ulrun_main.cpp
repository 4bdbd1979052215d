// ulrun: runs a stored User Language program headless (tests only).
#include "ulang/testhost/ulrun.h"

int main(int argc, char **argv)
{
    return ulrun_main(argc, argv);
}
