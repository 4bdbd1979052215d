// Plot traversal: every output walks the loaded element's figure list
// through its references (layscan.h) and hands polygons, paths, texts and
// drill holes to the back end of the current plot format, deciding by layer
// whether an item belongs to the plot. Power layers are plotted as
// negatives: the board outline and split-plane boundaries become isolation
// lines, drill holes thermal reliefs or isolation discs.
//
// Plot layer table: one int per layer (100 signal, 12 power, 100 x 3
// documentary, 11 special codes -1..-11). A value >= 1 is the layer's plot
// code; a negative value means not plotted (the complement -code - 1 of a
// former code keeps it for re-enabling); -1 is the start value.
//
// Layer selections: the layout's layer codes, and -98 (the layer table) and
// -99 (drill holes only).
//
// State (module-level, set by plotlayer): pltformat, pltcurlayer, pltcurtabc,
// pltpenwidth, pltpowlmode / pltpowlidx, plterrflag.
//
// Invariants:
//   1. Coordinates handed to the back ends are relative to the plot origin;
//      mirroring and rotation are applied by the writers (trpltcoord).
//   2. A figure node whose items overdrew carries CAM_FL_PLTERR.
#ifndef CAM_CAMPLOT_H
#define CAM_CAMPLOT_H

#include <stdio.h>

#include "layout/laykern.h"

#define PLT_HPGL 0
#define PLT_GERBER 1
#define PLT_DRILL 2
#define PLT_INSERT 3
#define PLT_PS 4
#define PLT_LASER 5
#define PLT_GENERIC 6

#define PLT_LAYTAB -98
#define PLT_DRILLONLY -99

#define CAM_FL_PLTERR 8         // figure node flag: the plot overdrew it

// Point list types of plotplist.
#define PLT_CLOSED 0
#define PLT_FILLED 1
#define PLT_OPEN 2

extern int pltformat, pltcurlayer, pltcurtabc, pltpowlmode, pltpowlidx, plterrflag;
extern double pltpenwidth;
extern FILE *pltoutfile;
extern char plt_errmsg[120];   // message of the last failure

extern int pltlaytbstd[100], pltlaytbpow[12], pltlaytbdoc[100][3], pltlaytbspc[11];

// Every table entry to -1.
void initplotlaytab();
int getplotlaytab(int code);
int setplotlaytab(int code, int value);
int testplottabcode(int value);

// Power layers that a selection plots: 1 with one (its index in *idx), 0
// with none, -1 with more than one or one without net.
int plotpowlaychk(int code, int plotcode, int *idx);
// Whether an item on layer a belongs to the current selection.
int plotlayenable(int a);
// Walks the figure list: 0, or -1 with plt_errmsg.
int plotlayer(int format, FILE *fp, int code, int plotcode, double penwidth);
// Moves an origin in a left workspace corner to the corner that keeps the
// output positive after a rotation or mirror change; others stay.
void updpltorg();
// Clears CAM_FL_PLTERR on every node.
void clrplterrattr();

// Back-end dispatch: 0 continue, -1 write error, -3 inexact, other memory.
// fastcls: the fast Gerber class of a filled pad polygon (gbchkfpoly), 0
// none.
int plotplist(const lay_poly_point *pts, int n, int type, int fastcls);
int plotwideline(const lay_poly_point *pts, int n, double width, int mode);

#endif
