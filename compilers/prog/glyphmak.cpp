// glyphmak: compiles a vector font description into a font element of a
// font library.
//
//   glyphmak fontfile libraryfile   (names without their ".fon" and ".fnt")
#include "compilers/glyphmak.h"

int main(int argc, char **argv)
{
    return compilers::gm_main(argc, argv);
}
