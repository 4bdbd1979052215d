// Part editing of the layout editor (vogpart.cpp): new and next netlist
// parts, moving, deleting and renaming references, pin and gate swaps under
// the netlist's swap rules, deleting parts whose package changed, and the
// airline settings; and the groups (voggrp.cpp): selection, move, rotate,
// mirror, copy, delete, fix, package change, save and load.
//
// Every menu function that changes the figure list saves the undo state
// once before its first change, so one call is one undo step; a cancelled
// placement goes back to it (abortfunc).
//
// Group transform state (voggrp.cpp, module-level): the reference point
// grpxbase/grpybase, its new place grpxnew/grpynew, the rotation grprotang
// with its class grpangclass (0..3 for multiples of 90 degrees, -1 any
// other, with grpangsin/grpangcos), grpmirror, and the quadrant grpquad (-1
// none, 0 right above, 1 left above, 2 left below, 3 right below) with its
// corner grpxquad/grpyquad. Each positioning sets it; the replacement of the
// members that follows reads it.
#ifndef LAYOUTEDITOR_VOG_VOGPART_H
#define LAYOUTEDITOR_VOG_VOGPART_H

#include "layout/laykern.h"

namespace vog {

// ---- Parts (codes 300 to 307, 310, 806) -------------------------------------------

int eplacepart(int next);
int emovepart();
int edelpart();
int echgpart(int netlist);
int epingateswap();
int edelupdate();
int epartairlines();
// Code 605 (texts submenu): the part name's position.
int emovepname();
int emincon();

// The swap a pin pair allows: 1 pin swap, 2 gate swap, 3 gate group swap, 0
// none. Pins are (part index, pin index) of the netlist.
int swapkind(int pa, int na, int pb, int nb);
// Writes the pin swap records of that swap: 0, or -1 out of memory.
int writeswap(int kind, int pa, int na, int pb, int nb);

// ---- Groups (codes 700 to 711) ------------------------------------------------------

extern double grpxbase, grpybase, grpxnew, grpynew, grprotang, grpangsin, grpangcos;
extern double grpxquad, grpyquad;
extern int grpangclass, grpmirror, grpquad;

int egrpclear();
int egrppoly();
int egrpmark();
int egrpmove();
int egrpcopy();
int egrpdelete();
int egrpload();
int egrpsave();
int egrpmacro();
int egrpfixunfix(int fix);
int egrpdispmode();

// Clears the group flag of every node.
void grpclrflags();
// Sets the rotation and its class.
void grpsetang(double angle);
// The transform of a point, an angle (text: flag and its mirror), an arc
// kind and a layer.
void grptfcoord(double *x, double *y);
double grptfangle(double angle, int text, int textmirror);
int grptfptyp(int kind);
int grptflayer(int layer);
// Replaces every group member by its transformed copy: 0, or -1 out of
// memory (reported).
int grpmoverotmirr();
// Copies every group member transformed (the board outline not): 0 or -1.
int grpcopy();
// The hatch chain of a polygon transformed: the new chain's first slot, the
// chain itself (count raised) when nothing moves, -1 for no chain, -2 out
// of memory.
int rotpolysubchain(int chain, double rx, double ry, double nx, double ny, double angle,
                    int angclass, int mirror);
// Interactive positioning from (x, y): the pool items disp[0..ndisp-1]
// follow the cursor as the moving image (none: a rubber line from the
// point). Sets grpxnew, grpynew, the angle, grpmirror and grpquad: 0, or -1
// when cancelled.
int plcgrpmacro(const int *disp, int ndisp, double x, double y);
// Group selection by a closed polygon: nodes of kind (pool type 6 parts,
// 17 traces and vias, 16 areas, 18 texts, -1 all) inside get the flag set
// (sel) or cleared: a part, via or text by its origin, an area or a path
// when every point is inside; only elements with a visible layer. The number of nodes taken, -1 out of memory.
int grpselpoly(const lay_poly_point *pts, int n, int kind, int sel);

void initpartfcts();
void initgrpfcts();
// Back to the start state (tests).
void vf_resetgrp();

} // namespace vog

#endif
