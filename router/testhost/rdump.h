// ASCII dump of the routing matrices (test support, reads the kernel's
// internal state). One line per row, the top row (largest y) first, one
// character per cell:
//   .  free 0          ,  free with only the recently-freed mark (16)
//   :  other free codes (wave scratch, via-reserve)
//   P  pin pad 64      V  via 65         p  pads with marks (66..79)
//   X  blocked 80      #  border 81      C  closed pad 82    S  shared 83
//   g  guard 84..87    F  fixed path 88  f  fixed path with marks 89..95
//   t  trace 96..127   0..9 copper area 0..9, * areas 10..63
//   w  wave cell 192..255
#ifndef ROUTER_TESTHOST_RDUMP_H
#define ROUTER_TESTHOST_RDUMP_H

#include <string>

// The character of one cell code.
char rh_cellchar(unsigned code);
// The dump of one signal layer; empty when no matrices are allocated.
std::string rh_dumplayer(int layer);
// Every layer, each under a line "layer <n>".
std::string rh_dumpall(void);

#endif
