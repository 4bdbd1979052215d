// Gerber reader of the CAM view: one photoplot file (RS-274-D, or RS-274-X
// with format statement and aperture definitions) becomes one Gerber data
// set of line strings, arcs, areas and flashes in the D-code records.
//
// Accepted input, one block per "*":
//   D<n>        1 draw, 2 move, 3 flash, 10..999 select an aperture
//   G<n>        modal; 2/3 arcs, 36/37 area open/close, 54 select with a
//               following D, 74/75 quarter-circle / any arcs
//   X<n> Y<n>   coordinates, modal; I<n> J<n> arc centre offsets
//   %...%       parameters: "ADD<n>C,<d>", "ADD<n>R,<x>X<y>",
//               "ADD<n>T,<a>X<b>X<c>" (inch), "FSLAX23"/"FSLAX24"; the rest
//               is skipped
// Coordinates are integers in plotter units (gboutconv per dsu), padded at
// the right to gbpadzeros digits when leading zeros are kept.
//
//   G04 ...*    a comment up to the "*": no data, the modal state stays
// Coordinates are integers in plotter units (gboutconv per dsu), padded at
// the right to gbpadzeros digits when leading zeros are kept.
//
// Forms this reader does not take (millimetre units, a format other than 2.3
// or 2.4, trailing zeros omitted, incremental coordinates; oblong, polygon
// and macro apertures, apertures with a hole, %AM, %SR, %LPC, %IPNEG and
// image offsets, scales, mirrors and rotations) and every value that is out
// of range (a D-code outside the table, a negative one, a negative aperture
// size, a number too long for its type or with an exponent) are warnings
// with their line (cv_warn), each kind of construct once per file, and the
// read no longer ends as a clean one; such a value is skipped, never used as
// an index. Arcs in a file that sets no circle mode (G74/G75) are read in
// the mode of the setting, with a warning at the first that names it. Bytes
// that no Gerber text holds (control characters, bytes above 126) are a
// warning; a file without a single Gerber command (a block with a number, or
// a known parameter block closed by "*%") is an error.
#ifndef CAMVIEW_CVGERBER_H
#define CAMVIEW_CVGERBER_H

namespace camview {

// Reads a file as a new Gerber data set of the given line and flash layers:
// set boundaries, data set record, then readgb. 0 or -1 with cv_msg.
int readgbset(const char *path, int linelayer, int flashlayer);
// Reads the file into the current data set; 0 at a normal end (cv_msg "Es
// wurden keine Fehler festgestellt." or the first warning), -1 with cv_msg.
int readgb(const char *path);
// The modal state of the reader to its start (tests).
void cv_gbreset();

} // namespace camview

#endif
