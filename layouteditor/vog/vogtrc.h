// Trace editing of the layout editor: routing new traces and continuing
// old ones, corner and segment edits and trace deletion (vogtrcedit.cpp),
// the functions on whole traces and nets with the via definitions and the
// standard widths (vogtrcnet.cpp), and the netlist derived from the copper
// of the layout (vogbacknet.cpp).
//
// Every menu function saves the undo state once before its first change,
// so one call is one undo step; cancelling (and every error after the
// trace was taken out) goes back to it through abortfunc. Every path frees
// the trace point list (layouteditor/vogtrace.h).
//
// Menus: 111 routing, 112 its arcs and special functions, 116 segment
// move, 117 segment split, 119 standard width, 127 trace or net, 133 the
// via definitions.
#ifndef LAYOUTEDITOR_VOG_VOGTRC_H
#define LAYOUTEDITOR_VOG_VOGTRC_H

#include <stddef.h>

namespace vog {

#define VOG_MTRACE 111
#define VOG_MADVTRACE 112
#define VOG_MTRCSEG 116
#define VOG_MTRCCUT 117
#define VOG_MVIAREFS 133

// ---- Operations on the collected trace ------------------------------------------

// Routes a new trace (start -1) or continues the listed one by inserting
// points at start; width above 0 replaces the listed width. 0 when done or
// cancelled, -1 on failure.
int newtrace(int start, double width, int net);
// Moves segment s parallel to itself (segmovmode: 0 alone, 1 with its
// neighbours). 0 or -1.
int movetrcseg(int s, int net);
// Splits segment s, offsetting half (1: the half at point s). 0 or -1.
int cuttrcseg(int s, int half, int net);
// Builds the trace without segment s and the vias at its ends. 0, -1 for s
// outside 0..curtpn-2.
int deltrcseg(int s, int net);
// 0 when segment s may be moved; else the saved state is restored and -1.
int chktrcseg(int s);

// ---- Menu functions (codes 400 to 412, 308, 810, 908) ---------------------------

int ecreapath();
int einspcorner();
int emovepcorner();
int einspseg();
int emovepseg();
int ecutpseg();
int edelpseg();
int edelpath();
int edeltree();
int efixunfixtrc(int fix);
int echgtrcwidth();
int ehighltree();
int edefvia();
int estdpathwidth();
int ebacknetl();

// ---- Net-wide steps without dialogs ----------------------------------------------

// Erases and deletes every path and via of the net: the number removed.
int deltreeelems(int net);
// Sets (fix) or clears the fixed flag of every path and via of the net
// through new nodes in place of the old ones: 0, -1 out of memory.
int fixtreeelems(int net, int fix);
// Gives every path of the net the width through a changed copy: 0, -1 out
// of memory. Vias stay.
int widthtreeelems(int net, double width);
// Adds the padstack name of design file file (library file lib when not
// there; null none) to the via definitions, or with it already there
// deletes it: 1 added, 2 deleted, -1 refused or failed (reported).
int togglevia(const char *name, int confirmed);

// ---- Netlist from the layout ------------------------------------------------------

// Writes the class 200 element name of file file from the connectivity
// levels of the loaded layout: 0, or -1 with d_errstat (1 out of memory).
// On a failure the old element of that name stays.
int wrbacknetl(const char *file, const char *name);
// The generated name of net number (from 0) among count nets: an at sign
// and number + 1 with the digits of count, leading zeros.
void backnetname(char *out, size_t size, int number, int count);

void inittrcfcts();

} // namespace vog

#endif
