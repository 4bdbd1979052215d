// symlet: compiles a logical library definition into the logical library
// elements of a library database.
//
//   symlet symletfile libraryfile   (names without their ".def" and ".ddb")
#include "compilers/symlet.h"

int main(int argc, char **argv)
{
    return compilers::sy_main(argc, argv);
}
