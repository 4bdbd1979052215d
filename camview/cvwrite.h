// Writers of the CAM view: the loaded data back out, filtered by layer or
// drill class, as Gerber (RS-274-D, or RS-274-X with format statement and
// aperture definitions), drill tape, Excellon drill and Excellon milling data.
//
// Gerber file:                         Excellon drill / milling:
//   [G04, %FS, %MO, %AMT, %ADD...]       M48 FMAT,2 VER,1 <units> /
//   G01 G54D10 X0Y0D02 G90 G74|G75       T<n>C<d mm>  |  T<n> CP,<n>,<d mm>
//   per D-code: G54D<n>, line strings    ICI,OFF <units>,TZ % G90 M72
//   (G36..G37 for D-code 9), D02,        T<n> then X<x>Y<y> per hole, or
//   flashes X..Y..D03                    G00 X..Y.. G4x M15 G01/G02/G03.. M16
//   X0Y0D02 G54D10 M02                   M30
// Drill tape: "%", per tool "X<x>Y<y>T<n>" then "X<x>Y<y>" (1/100 mm), M30.
// The Excellon header declares the unit that the coordinates are written in
// (excunitmode: INCH or METRIC). An extended Gerber file defines every
// D-code it selects: the objects of an aperture without a definition form
// (shapes other than round, square, rectangle and thermal) are left out, and
// cv_warnn / cv_warnmsg ("D-Code %d ohne Blendendefinition nicht
// ausgegeben!") tell of them.
#ifndef CAMVIEW_CVWRITE_H
#define CAMVIEW_CVWRITE_H

#include <stdio.h>

#include "layout/laypoint.h"

namespace camview {

// 0 or -1 on a write or close failure.
int writegb(const char *path, int layer);
int writedcode(FILE *fp, int dcode, int layer);
// format 0 tape, 1 Excellon (type 0 drill, 1 milling); another format fails.
int writedrl(const char *path, int dclass, int format, int type);
int writemills(FILE *fp, int dclass);
int writemillpoly(FILE *fp, const lay_poly_point *pts, int n, int comp);
int writeexccoord(FILE *fp, double x, double y, int newline);

long gbconv(double v);
long excconv(double v);

} // namespace camview

#endif
