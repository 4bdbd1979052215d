// glyphout: writes a font of a font library back as font description text.
//
//   glyphout fontname libraryfile   (writes fontname.fon; the library
//                                    name without its ".fnt")
#include "tools/glyphout.h"

int main(int argc, char **argv)
{
    return tools::go_main(argc, argv);
}
