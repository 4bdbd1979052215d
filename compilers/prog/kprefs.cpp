// kprefs: compiles a setup definition into the setup elements of the
// program directory's "kprefs.dat".
//
//   kprefs setupfile      (the name without its ".def" extension)
#include "compilers/kprefs.h"

int main(int argc, char **argv)
{
    return compilers::kp_main(argc, argv);
}
