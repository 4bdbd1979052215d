// Drill data, drill tool table and insertion data: the three text outputs
// of the loaded element for drilling and placement machines.
//
// Before a drill or tool-table run every drill hole gets a tool: holes whose
// diameters lie within the drill tolerance of each other share one tool,
// and tools are numbered by ascending diameter (written as number + 1). The
// assignment of a hole is kept beside the pool, indexed by pool slot
// (drtoolidx), and is rebuilt by every assignment.
//
// Drill tape (1/100 mm):            Excellon (1/10000 inch, trailing zeros):
//   %                                 M48 / FMAT,2 / VER,1 / INCH,TZ
//   X<x>Y<y>T<tool>   first hole        T<tool>C<diameter, inch>  per used tool
//   X<x>Y<y>          further holes     ICI,OFF / % / G90 / M72
//   M30                                 T<tool> / X<x>Y<y>  first hole of a tool
//                                       X<x>Y<y>            further holes
//                                       M30
// The Excellon header declares inches once, and both tool diameters and
// coordinates are written in inches, so that a reader never has to guess.
//
// Invariants:
//   1. drtcnt <= DR_MAXTOOLS; after drtabsort every tool has a number and
//      drttab[i].order is the index of the tool numbered i.
//   2. drtoolidx[slot] is a tool index or -1, for slots < drtoolidxn.
#ifndef CAM_CAMDRILL_H
#define CAM_CAMDRILL_H

#include <stdio.h>

#define DR_MAXTOOLS 99
#define DR_TAPE 0
#define DR_EXCELLON 1
#define DR_CONVTAPE 2.6458333333333335      // 1/100 mm per database unit
#define DR_CONVEXC 10.416666666666666       // 1/10000 inch per database unit

struct drill_tool {
    double diameter;        // database units, of the hole that created the tool
    int number;             // from 0 by ascending diameter, -1 until numbered
    int order;              // row i: index of the tool numbered i
    unsigned char used;     // serves a hole of the selected drill class
};

extern drill_tool drttab[DR_MAXTOOLS];
extern int drtcnt;
extern int droutformat, drillclass, dracttidx, dracttool, drlasttoolnum;
extern double droutconv;
extern int *drtoolidx;
extern int drtoolidxn;
extern char dr_errmsg[120];

// Empty table, no assignments, tape format, class 0.
void drreset();
// Tool of one hole of diameter d and drill class dclass: its index, or -1
// with dr_errmsg (too many diameters).
int assonedrill(double d, int dclass);
// Tools for every drill hole of the pool, then numbered: 0 or -1.
int assdrtools();
void drtabsort();
void drfreeblocks();

// Writers, 0 or -1 on a write error.
int drinit(FILE *fp);
// A hole of pool slot `slot` at (x, y) relative to the plot origin, during
// the pass of tool dracttidx: 0 written or skipped, -1 write error, -2 a hole
// without a tool.
int droutcoord(FILE *fp, int slot, int dclass, double x, double y);
int drterm(FILE *fp);
int drwritetools(FILE *fp);
int inscommand(FILE *fp, const char *text, double x, double y, double angle);

// Output in the tape's or Excellon's unit: floor(v * droutconv + 0.5).
long drconv(double v);

#endif
