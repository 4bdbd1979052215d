// Gerber writer: RS-274-D and RS-274-X output of one plot. The back ends
// spool every item per aperture (camspool.h, keyed by D-code, the end record
// under key 1000) and the end of the plot writes the spool in ascending
// D-code order, so that every aperture is selected once per run.
//
// Spool records (host byte order; coordinates doubles in database units
// relative to the plot origin, before mirroring and rotation):
//   code  further fields                           meaning
//   0     int aperture                             select
//   1     double x, y                              flash
//   2     double x, y                              move, light off
//   3     double x, y                              draw to
//   4     int cw, double sx, sy, ex, ey, cx, cy    circular arc
//   -1                                             end of data
// Aperture 9 is the pseudo aperture of G36/G37 areas: it selects nothing, and
// each move within it opens an area.
//
// Invariants:
//   1. The spool is open exactly between a successful gbinit and gbterm
//      (or gbabort).
//   2. gblastx/gblasty are written values only while their valid flags are
//      set; a select record clears them, so the first coordinate after a
//      select is written in full.
#ifndef CAM_CAMGERBER_H
#define CAM_CAMGERBER_H

#include <stdio.h>

#define GB_CONV23 1.0416666666666667    // format 2.3: 1/1000 inch
#define GB_CONV24 10.416666666666666    // format 2.4: 1/10000 inch
#define GB_AREAMASK 9
#define GB_ENDKEY 1000

extern double gboutconv;
extern int gblastmask, gblastdcmd, gbpendown, gbareaout, gbbuflmask;
extern long gblastx, gblasty;
extern int gblastxval, gblastyval;

// Report counters, zeroed by gbclrcounts.
extern long gbflashcnt, gbrfillcnt, gbcfillcnt, gbmfillcnt, gbsfillcnt, gbdrwhtcnt;
extern long pltfillerrcnt;
void gbclrcounts();

// Writes the header and opens the spool; -1 on a write or spool failure.
int gbinit(FILE *fp, double conv);
// Writes the spooled data and the end; -1 on failure. The spool is closed
// either way.
int gbterm(FILE *fp);
// Closes the spool of a plot that failed.
void gbabort();

// Spool writers: 0 or -1.
int gbselmask(int aperture);
int gbflash(double x, double y);
int gbfpoint(double x, double y);
int gbnpoint(double x, double y);
int gbarc(double sx, double sy, double ex, double ey, double cx, double cy, int clockwise);

long gbxconv(double v);
long gbyconv(double v);

#endif
