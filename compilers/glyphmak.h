// Font compiler: reads a vector font description and stores it as one font
// element of class 400 in a font library, from which the layout and
// schematic programs draw their texts.
//
// What it keeps: the font being compiled (gm_font), module-level in the
// program (gm_cur) and handed to the action routines as their context: the
// font name, per character code 0..255 its point count and up to GM_MAXPT
// points, and the highest code defined. The points of the codes sit in two
// arrays of GM_MAXCHAR x GM_MAXPT integers taken at the start of a read and
// kept until gm_free. The last point of every polyline carries its x as the
// ones' complement (-x - 1), so a stored x below 0 ends a stroke.
//
// Source language (keywords in upper case, integers without sign):
//   FONT name ;
//   CHAR code ;  POLY (x, y) {, (x, y)} ;  ...     one or more characters
//   END .
// A character given twice keeps its last definition. A code outside 0..255
// stops the read; a character with more than GM_MAXPT points is refused
// with an error line (the read goes on, and nothing is written).
//
// Font element (class 400, named after the font), all values integers in
// the record stream of the element layer:
//   field      count          meaning
//   n          1              highest character code + 1 (1..256)
//   per code 0..n-1:
//     c        1              point count, 0..GM_MAXPT (0 for codes not
//                             defined)
//     x, y     c pairs        the points in source order, x complemented
//                             at the end of each polyline
// No end record follows the last character.
#ifndef COMPILERS_GLYPHMAK_H
#define COMPILERS_GLYPHMAK_H

#include "compiler/ulsyntax/ulsyntax.h"
#include "compilers/cmdframe.h"

namespace compilers {

#define GM_FONTCLASS 400
#define GM_MAXCHAR 256         // character codes 0..255
#define GM_MAXPT 32            // points of one character
#define GM_MAXNAME 40          // characters of a font name
#define GM_NAMELIMIT 36        // characters of a name argument

struct gm_font {
    char name[GM_MAXNAME + 1];
    int *x, *y;                // point of code c, index i at c * GM_MAXPT + i
    int count[GM_MAXCHAR];
    int highest;

    // The values of the statement being read.
    char nametext[S_MAXTOKEN + 1];
    long cardinal;
    int cur;                   // current character code
    int overflow;              // the current character was refused as too long
};

extern gm_font gm_cur;

// The program's description for the frame.
extern const cf_program gm_program;

// Reads the font description at path (or the text) into f: takes the point
// store, parses and prints every error. 0, or -1 after the error lines
// (nothing is to be written then). The store stays until gm_free.
int gm_readfile(gm_font *f, const char *path);
int gm_readtext(gm_font *f, const char *text);

// Stores the font element into the library at path (created when missing),
// replacing an element of the font's name. 0, or -1 with d_errstat.
int gm_write(const gm_font *f, const char *path);

// Releases the point store; f holds no font afterwards.
void gm_free(gm_font *f);

// The whole program: banner, arguments, read, write, closing line. 0 or -1.
int gm_main(int argc, char **argv);

} // namespace compilers

#endif
