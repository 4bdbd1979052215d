// retrofed: carries the part names, pin and gate swaps and net attributes
// that the layout changed back into the schematic, in a text terminal
// window.
//
//   retrofed *runback* programdirectory [projectfile]
#include "packager/term/hterm.h"

int main(int argc, char **argv)
{
    using namespace packager;
    pk_progmain(argc, argv, "*runback*", "retromsg", retro::rf_msgtab(), retro::runmainmenu);
}
