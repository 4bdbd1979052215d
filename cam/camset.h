// Plot settings of the CAM processor: every length in database units (1/960
// inch), defaults set by initplotstat. The plot layer table is kept by the
// traversal (camplot.h).
#ifndef CAM_CAMSET_H
#define CAM_CAMSET_H

#include "layout/laysetup.h"      // pltmarklay: the setup's plot marker layer

#define CAM_MM 37.795275590551185      // database units per millimetre

extern double pltaccuracy;      // aperture matching and overdraw tolerance
extern double pltpowhtmdist;    // power plane: thermal-to-drill distance
extern double pltpowismdist;    // power plane: isolation-to-drill distance
extern double pltpowhtrange;    // power plane: thermal tolerance
extern double pltpowisrange;    // power plane: isolation tolerance
extern double pltpowbordwd;     // power plane: board-outline isolation width
extern double pltpowplanewd;    // power plane: split-plane isolation width
extern int pltalllaymode;       // 1: all-layers items plotted with every signal layer
extern int pltbordermode;       // 1: board outline plotted with every layer
extern int pltrotatemode;       // 1: rotate by 90 degrees
extern int pltmirrormode;       // 0..5 (1, 2, 4 mirror y)
extern int pltmrklaymode;       // 1: marker layer plotted with every layer
extern double pltxorg, pltyorg; // plot origin
extern double hpcurpenwidth;    // pen / standard width
extern int gbmultifill;         // 0 line fill, 1 multi-aperture, 2 G36/G37
extern int gbarcmode;           // 1: circular interpolation
extern int gbunitmode;          // 0 format 2.3, 1 format 2.4
extern int gboptmode;           // 1: omit unchanged coordinates and repeated D01
extern int gbextmode;           // 0 RS-274-D, 1 fixed table, 2 dynamic table
extern double gbstdlinewd;      // standard line width
extern double drillaccuracy;    // drill tool tolerance
extern double hpcurspeed;       // HP-GL pen speed in cm/s, negative: the plotter's default
extern double hpcurscaling;     // plot scale factor of HP-GL and Postscript
extern int hpfillmode;          // 1: HP-GL areas hatched, 0: outlined

// Every setting to its default; the origin to (0, 0).
void initplotstat();

// Output transformation, applied by the writers just before a coordinate is
// written: mirrored (modes 1, 2, 4) y becomes -y, then rotated (x, y)
// becomes (-y, x).
void trpltcoord(double *x, double *y);
double trpltangle(double angle);
int trpltcwflag(int clockwise);
int pltmirrored();

#endif

