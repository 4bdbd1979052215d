// Drill and milling readers of the CAM view and its tool table: Sieb & Meier
// tape with its separate tool table file, and Excellon with tools defined in
// the file, drill hits and routed milling paths.
//
// Sieb & Meier tool table file:
//   two header lines, skipped
//   then per tool:  <tool number> <diameter in mm>   (blank separated)
//   a tool number <= 0, or the end of the file, ends the table
// Sieb & Meier tape: "X<x>Y<y>" in 1/100 mm, "T<n>" selects a tool of the
// table, "M<n>" ignored; a line with a coordinate is one hole.
// Excellon (per line, by its first letter):
//   %  /  F  V  ;     comment, format and header lines, skipped (a
//                     comment naming a digit format "FORMAT ... 3.3" declares it)
//   T<n>C<d>          tool n of diameter d, C wherever it stands after T
//                     (F<feed> and S<speed> may come first); CP,<n>,<d> a
//                     milling tool
//   INCH  METRIC  M71  M72  LZ  TZ     units and zero mode; INCH and METRIC
//                     may be followed by ",LZ" or ",TZ" and a digit mask
//                     such as ",000.000"
//   G<n>              modal: 0 rout start, 1 line, 2/3 arc, 32 routed
//                     circle, 40..42 compensation, 90/91 absolute/relative,
//                     anything else drills
//   X<x>Y<y>  A<r>    position and arc radius
//
// A declared digit format that the reader would scale wrong (metric with
// other than 2 decimals, inch other than the Gerber format's), tools defined
// before a unit command of the other unit, and binary bytes are warnings.
//
// Invariants:
//   1. Every tool holds one hole set boundary and one path set boundary per
//      drill data set read since it was defined, ascending.
//   2. paths, pathcnt and pathcomp have the same count (pathn).
//   3. A milling tool's number is the complement (-1 - n) of its T number.
#ifndef CAMVIEW_CVDRILL_H
#define CAMVIEW_CVDRILL_H

#include "layout/laypoint.h"

namespace camview {

struct drill_hole {
    float x, y;
    int dclass;                 // 0 none, 1..26 A..Z
};

struct drill_tool {
    int number;
    double diameter;            // dsu
    drill_hole *holes;
    int holen, holecap;
    int *hsetb;                 // first hole per drill data set
    int hsetbn, hsetbcap;
    lay_poly_point **paths;
    int *pathcnt;
    int *pathcomp;              // 40 none, 41 left, 42 right
    int pathn, pathcap;
    int *psetb;                 // first path per drill data set
    int psetbn, psetbcap;
};

extern drill_tool *dtabl;
extern int dtabn, dtabcap;

enum { DRF_SIEBMEIER = 0, DRF_EXCELLON = 1 };

// Frees the tool table.
void freetooltab();
// Defines tool n of diameter d (dsu): 0, or -1 on a conflicting diameter or
// out of memory (cv_msg).
int storetool(int n, double d);
// Reads the Sieb & Meier tool table file (the table is freed first).
int readsmtools(const char *path);
// Reads one drill file as a new drill data set of class dclass (0..26);
// 0 at a normal end, -1 with cv_msg. Warnings as for the Gerber reader.
int readdrl(const char *path, int dclass, int format);

} // namespace camview

#endif
