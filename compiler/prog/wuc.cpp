// wuc: compiles User Language sources into stored programs and libraries.
//
//   wuc [options] srcfile...      (wuc alone prints the usage)
#include "compiler/wuc.h"

int main(int argc, char **argv)
{
    return compiler::wuc_main(argc, argv);
}
