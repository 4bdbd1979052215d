// normsmit: compiles a design rule source into the rule elements of the
// program directory's "krules.dat", and on request a listing.
//
//   normsmit srcfile [-l]      (the name without its ".rul" extension)
#include "compilers/normsmit.h"

int main(int argc, char **argv)
{
    return compilers::ns_main(argc, argv);
}
