// Font extraction: writes a font element (class 400) of a font library back
// as the font description text that the font compiler reads.
//
// What it keeps: go_errstat, the reason of the last failure, and the frame
// state of the command-line programs (cmdframe.h); error lines are
// "FEHLER : %s!\n" without a source line.
//
// Element read (all integers): the character count n (1..256), then per
// code 0..n-1 its point count (0..32) and the points x, y; an x below 0 is
// the ones' complement of the coordinate and ends a polyline. A count out
// of range is damaged structure (d_errstat 6).
//
// Text written:
//   FONT <name>;                                   and an empty line
//   per code with points, in code order:
//   CHAR <code>     /* '<name of the code>' */     comment for codes 0..127
//    ;                                             before each polyline
//        POLY (x, y), (x, y) ...
//    ;                                             and an empty line
//   END.
// A point that would open a polyline as the character's last point (a
// trailing polyline of one point) is not written.
#ifndef TOOLS_GLYPHOUT_H
#define TOOLS_GLYPHOUT_H

#include "compilers/cmdframe.h"

namespace tools {

#define GO_FONTCLASS 400
#define GO_NAMELIMIT 36        // characters of a name argument

// go_errstat codes.
#define GO_EDB 1               // database error, reason in d_errstat
#define GO_ENOFONT 2           // the library holds no font of that name
#define GO_EWRITE 3            // the text file could not be opened or written

extern int go_errstat;

// The program's description for the frame.
extern const compilers::cf_program go_program;

// Writes font fontname of the library at libpath as text into outpath. The
// output file is made only once the font is found; after a failure while
// writing it stays as far as it was written. 0, or -1 with go_errstat.
int go_extract(const char *libpath, const char *fontname, const char *outpath);

// Prints the names of the font elements of the library at libpath, in key
// order, under an INFO line (or the INFO line that it has none).
void go_listfonts(const char *libpath);

// The whole program: banner, arguments, extraction, closing line. 0 or -1.
int go_main(int argc, char **argv);

} // namespace tools

#endif
