// Vector text of the schematic: the one stroke font that the capture model
// holds at a time (the one named in the loaded element, "standard" by
// default), the strokes of a text drawn with it, and the text metrics that
// the text boxes share.
//
// Font file: "vog.fnt" in the program directory (vs_progdir), one element of
// class 400 per font, keyed by the font name. Element values, in stream
// order (all integers):
//   field          range      meaning
//   count          1..256     number of characters, codes 0..count-1
//   then per character code from 0 upwards:
//     points       0..32      number of points of its glyph
//     x, y         per point  font units 0..127; a negative x is the ones'
//                             complement of the coordinate and ends a
//                             stroke (no line from it to the next point)
// A count or point count out of range is damaged structure (status 6).
//
// In memory: `fontname` and `fontcharcnt` (capkern.h) and `fontbuffer`, 64
// bytes per character, code c at offset 64 c: 32 points of two bytes,
//   byte   bits
//   x      0-6 coordinate, 7 set: the stroke ends at this point
//   y      0-6 coordinate, 7 set: a present point
// The first point without bit 7 in its y byte ends the glyph; the rest of
// the slot is zero.
//
// Metrics: a character cell is 32 font units wide and 48 high, a text of n
// characters 32 n wide; one font unit is 2 |size| database units, size
// being a text's stored size (height / 96).
//
// Shown text: a leading "?" is not shown; a "/" after it (or leading) is not
// shown either and puts a bar over the text. Characters index the font by
// their unsigned byte value; a code at or above the character count leaves
// an empty cell.
//
// Invariants:
//   1. `fontcharcnt` is 0 and `fontname` empty exactly when no font is
//      loaded, and then `fontbuffer` is null; otherwise `fontbuffer` holds
//      64 x `fontcharcnt` bytes of the font named `fontname`.
//   2. After a failed load no font is loaded.
#ifndef SCHEMATIC_CAPFONT_H
#define SCHEMATIC_CAPFONT_H

#include "base/ddbclass.h"

namespace schematic {

#define CAP_FONTFILE "vog.fnt"
#define CAP_FONTCLASS DDB_CL_FONT
#define CAP_FONTMAXCHAR 256
#define CAP_FONTMAXPT 32
#define CAP_FONTSLOT 64         // bytes per glyph
#define CAP_FONTCELLW 32        // advance per character, font units
#define CAP_FONTCELLH 48        // cell height, font units
#define CAP_FONTENDSTROKE 0x80  // x byte
#define CAP_FONTPRESENT 0x80    // y byte
#define CAP_FONTCOORD 0x7f

extern unsigned char *fontbuffer;

// Line callback of c_vecttext: one stroke in database units; 0 goes on,
// anything else ends the text.
typedef int (*cap_linefn)(void *ctx, double x1, double y1, double x2, double y2);

// Releases the loaded font: none loaded.
void ci_initfont(void);

// Loads the font `name` from the font file of the program directory unless
// it is loaded already: 0, or -1 with d_errstat (128 no such font, 6
// damaged, 1 memory, or the file's status) and then no font loaded.
int c_readfont(const char *name);

// The shown part of a text (after "?" and "/"); *bar 1 when a bar is asked.
const char *ci_textshown(const char *text, int *bar);
// Number of characters shown (at most CAP_MAXNAME are ever shown).
int ci_textlen(const char *text);

// Calls fn for every stroke of `text` at (x, y) with the angle (radians),
// mirror and size: 0, or -1 when fn ended the text. A mirrored text lies in
// the cell below its origin; a text that would read upside down is turned
// by half a turn about its box.
int c_vecttext(double x, double y, double angle, int mirror, double size, const char *text,
               cap_linefn fn, void *ctx);

} // namespace schematic

#endif
