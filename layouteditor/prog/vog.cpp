// vog: the layout editor.
//
//   vog *runvog* PROGRAMDIR [DESIGNFILE [ELEMENT]]
#include "base/chainli.h"
#include "layouteditor/vog/vog.h"

int main(int argc, char **argv)
{
    ch_exit(vog::vogmain(argc, argv));
}
