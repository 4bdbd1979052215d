// nettuck: packs the schematic plan netlists of a design into the physical
// netlist of a layout element, in a text terminal window.
//
//   nettuck *runpack* programdirectory [projectfile]
#include "packager/term/hterm.h"

int main(int argc, char **argv)
{
    using namespace packager;
    pk_progmain(argc, argv, "*runpack*", "nettmsg", pk_msgtab(), runmainmenu);
}
