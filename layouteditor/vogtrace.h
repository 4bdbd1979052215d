// Trace point list of the layout programs: the working form of one trace
// while it is edited, its collection from the figure list, the building of
// path and via elements from it, the removal of redundant points and the
// choice of the via padstack where a trace changes layer.
//
// A trace in the figure list is a chain of paths (pool type 17) joined end
// to end, with vias (pool type 5 whose macro is a padstack) where the chain
// changes layer. Editing takes the chain out of the figure list into the
// list, edits the list and builds the chain anew at the end of the list.
//
// What it keeps (module-level):
//   curtpl, curtpn, maxcurtp   the list (grown 10 records at a time); one
//                              trace at a time; freetplist frees it
//   temptrcptr                 first node of the temporary elements that
//                              show the list during input (null: none);
//                              they lie at the end of the figure list
//
// Conventions of the list:
//   - the segment from point k to point k+1 has the layer and width of
//     point k; the last point's layer only matters when a segment is
//     appended behind it;
//   - layer(k-1) != layer(k) is a via at point k; a via taken out of the
//     figure list is one point of layer -1, width 0 and its macro;
//   - an arc is start (k-1), centre (k, arc 1 or 2) and end (k+1); two
//     centres never follow each other, and no end of a path is a centre;
//   - points coincide within TP_PTTOL on each coordinate; widths are equal
//     within 1e-20; a segment of 1e-20 or less has no direction.
//
// Via definitions: the internal references (pool type 4) with an empty
// name that follow one another from l_ireffirst on, each referring to a
// padstack macro; at most TP_MAXVIADEF, in ascending order of the padstack
// name. A pad on layer -1 lies on every layer (0..99), one on -6 on the
// inner layers (1 .. top layer - 1, only when the top layer is above 1).
#ifndef LAYOUTEDITOR_VOGTRACE_H
#define LAYOUTEDITOR_VOGTRACE_H

#include "layout/laykern.h"

#define TP_PTTOL 0.01           // coincidence of points
#define TP_WTOL 1e-20           // equality of widths, null length
#define TP_MAXVIADEF 12         // via definitions
#define TP_NOLAYER -1           // layer of a point taken from a via

struct trace_point {
    float x, y;
    float width;                // of the segment starting here
    int layer;                  // of the segment starting here, -1 a via
    int viamac;                 // padstack macro of a via here, -1 none
    unsigned char arc;          // 0 corner, 1 or 2 arc centre
    unsigned char fixed;        // the element it came from was fixed
    unsigned char marker;       // the point at which the trace was picked
};

extern trace_point *curtpl;
extern int curtpn, maxcurtp;
extern lay_figure_node *temptrcptr;

// ---- The list ----------------------------------------------------------------------

// Appends an uninitialised record: its index, -1 out of memory.
int alloctrpoint();
// Opens count records at pos (0..curtpn), the following ones moved up; the
// opened records keep old contents. 0, or -1 for a bad count or position or
// out of memory (nothing changed).
int instrpoint(int pos, int count);
// Removes count records at pos: the new count. Nothing removed and 0 for a
// count not positive or above curtpn or a negative pos; nothing removed and
// curtpn - count when fewer than count records start at pos. An emptied
// list is freed.
int deltrpoint(int pos, int count);
void freetplist();

// 1 when points a and b coincide.
int tpsame(const trace_point &a, const trace_point &b);

// ---- Collecting and building ------------------------------------------------------

// Copies a via or path node into the list (at index 0 with front, else at
// the end; a path reversed with rev, its arc senses exchanged), erases it
// from the screen and deletes it from the figure list. 1 stored, 0 neither
// a via nor a path with points, -1 out of memory.
int storetrcelem(lay_figure_node *node, int front, int rev);
// 1 when the copper of a pin with a net lies at the point on the layer, 0
// none, -1 failed.
int scanpin(double x, double y, int layer);
// The vias at the point (within TP_PTTOL), only those joining both layers
// when either is not -1: 0 none, 1 one (*node), 2 more, -1 failed.
int scanvia(double x, double y, int lay1, int lay2, lay_figure_node **node);
// The paths of two points or more on the layer (-1 any) with an end at the
// point: 1 when exactly one (*node, *end 0 its first point, 1 its last),
// else 0.
int scanpath(double x, double y, int layer, lay_figure_node **node, int *end);
// Collects the trace through the path node into the list, up to pins,
// branchings and open ends, with the point at the start of segment markseg
// marked. 0 (also when nothing was collected), -1 out of memory or a failed
// scan. *markidx: the first marked point, -1 none.
int scantrace(lay_figure_node *node, int markseg, int *markidx);
// Builds paths and vias of the list at the end of the figure list with the
// net: 0, or -1 after reporting (no standard via: the list is freed).
// *first: the first node made (null none). skipseg -1 or a segment not
// built; viamode 0 every via, 1 none at skipseg + 1, 2 also none at skipseg.
int placetrace(int net, lay_figure_node **first, int skipseg, int viamode);
// The temporary elements: erased and deleted (erase), built and drawn
// (draw). 0 or -1.
int trcupdscreen(int net, int erase, int draw, int skipseg, int viamode);
// Merges coincident inner points as the collection does (never the first
// or the last); *a, when given, keeps pointing at the same point.
void vf_mergetrpoints(int *a);
// Removes redundant points: coincident neighbours and corners on the line
// of their neighbours (same layer and width, no arc near).
void remredtrpoints();

// ---- Via choice --------------------------------------------------------------------

// Macro of the i-th via definition, -1 none or not a padstack.
int getviamacidx(int i);
// Node of the i-th via definition (*found 1); for i negative the node just
// before the first one (*found 0; null: the head of the figure list).
lay_figure_node *virefptr(int i, int *found);
// Number of via definitions.
int viadefcount();
// 1 when the padstack joins both layers (-1: any), 0 not, -1 failed.
int testlayviamidx(int mac, int lay1, int lay2);
// The via macro between two layers: with lay1 -1 the widest span (the
// standard via), else the narrowest one that joins both; the first in table
// order on a tie. -1 none, -2 out of memory.
int getlayviamidx(int lay1, int lay2);

// Back to the start state (tests).
void vf_resettrace();

#endif
