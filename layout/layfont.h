// Vector font and text: the one font that the layout model holds at a time,
// read from the font file of the program directory, and the strokes of a text
// drawn with it.
//
// Font file: "vog.fnt" in the program directory (vs_progdir), one element of
// class 400 per font, keyed by the font name. Element values, in stream
// order (all integers):
//   field          range      meaning
//   count          1..256     number of characters, codes 0..count-1
//   then per character code from 0 upwards:
//     points       0..32      number of points of its glyph
//     x, y         per point  font units 0..127; an x below 0 is the ones'
//                             complement of the coordinate and ends a stroke
//                             (the pen lifts after that point)
// Nothing follows the last character. A count or point count out of range
// is damaged structure (status 6).
//
// In memory: `fontname` and `fontcharcnt` (laykern.h) name the loaded font
// and its number of characters; `fontbuffer` holds 64 bytes per character,
// character code c at offset 64 c: up to 32 points of two bytes each,
//   byte   bits
//   x      0-6 x coordinate, 7 set: the pen lifts after this point
//   y      0-6 y coordinate, 7 set: a valid point
// The first point without the valid bit ends the glyph; zero pairs fill the
// slot.
//
// Font geometry: a character cell is 32 font units wide and 48 high, y from
// the baseline upwards, and characters follow each other at 32 units. One
// font unit is 2 |size| database units, size being a text's stored size
// (1/96 of its height).
//
// Invariants:
//   1. `fontname` is empty exactly when no font is loaded; `fontcharcnt` is
//      the character count of the font it names and `fontbuffer` holds
//      64 x `fontcharcnt` bytes of its glyphs.
//   2. A load that fails changes none of the three: the font loaded before
//      stays whole under its name.
#ifndef LAYOUT_LAYFONT_H
#define LAYOUT_LAYFONT_H

#include "base/ddbclass.h"

#define LAY_FONTFILE "vog.fnt"  // font file in the program directory
#define LAY_FONTCLASS DDB_CL_FONT   // class of a font element
#define LAY_FONTMAXCHAR 256     // characters of a font
#define LAY_FONTMAXPT 32        // points of a glyph
#define LAY_FONTSLOT 64         // bytes per glyph slot of fontbuffer
#define LAY_FONTCELLW 32        // advance per character, font units
#define LAY_FONTCELLH 48        // cell height, font units

// Glyph slot bits.
#define LAY_FONTPENUP 0x80      // x byte: the stroke ends at this point
#define LAY_FONTVALID 0x80      // y byte: a valid point
#define LAY_FONTCOORD 0x7f      // coordinate bits of both bytes

extern unsigned char *fontbuffer;

// Line callback of l_vecttext: one stroke segment in database units; 0
// continues, anything else stops the text.
typedef int (*lay_line_fn)(double x1, double y1, double x2, double y2);

// Releases the loaded font: no font, no buffer.
void li_initfont(void);

// Loads the font `name` from the font file of the program directory: 0 when
// loaded or when it is the font already loaded (the file is then not
// opened); -1 with d_errstat otherwise (128 no font of that name, 6 damaged
// element, 1 out of memory, or the status of the file or the read), the
// font loaded before staying loaded.
int l_readfont(const char *name);

// Strokes of `text` with the loaded font, each passed to fn. (x, y) is the
// text origin, angle its direction (radians), size its stored size. A
// mirrored text occupies the cell below its origin. With true rendering 0
// a text that would read upside down is turned by 180 degrees about its
// box; flipmode 0, 1 or 2 chooses which directions count as upside down
// and how glyphs are flipped (1 flips them vertically once more, 2 mirrors
// the text left to right within its box). Characters without a glyph keep
// their place. 0, or -1 when fn stopped the text.
int l_vecttext(double x, double y, double angle, int mirror, double size, int truerend,
               int flipmode, const char *text, lay_line_fn fn);

#endif
