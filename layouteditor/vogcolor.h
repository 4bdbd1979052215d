// Colour table of the layout programs: the colour of every drawn item, by
// colour code, kept in the tables of the editing state (vogstate.h:
// coltbstd, coltbpow, coltbdoc, coltbspc), loaded from and stored into
// elements of class 501 in the program's data file (voglibpath, the
// "vog.dat" of the program directory), and edited with the palette.
//
// Colour codes (the layer codes of the layout model, laykern.h):
//   0 .. 99                      signal layers 1 .. 100
//   768 .. 779                   power layers 1 .. 12
//   1024 + 16 (n - 1) + side     documentary layer n (1 .. 100), side 0
//                                (side 1), 1 (side 2), 2 (both sides)
//   -1 .. -11                    special items, entry -code - 1 of coltbspc:
//                                -1 all layers, -2 board outline, -3 (none),
//                                -4 airlines, -5 (none), -6 inner layers,
//                                -7 drill holes, -8 workspace and grid,
//                                -9 origin, -10 error marks, -11 highlight
// Code -5 reads and writes the colour of the element's top signal layer
// (cp.toplayer). Colours 0 .. 15 are the palette of the graphics layer, 0
// not drawn; -16 .. -1 a hidden item whose colour is the complement (~v), so
// hiding twice gives the colour back. Other values are stored as 0.
//
// Element `lay_color_table` (class 501, keyed by the table's name): its
// records and the rules of reading them are those of the layout programs'
// shared reader (layout/laycoltab.h). Written: 1 (n 100), 2 (n 11), 3 (n
// 100, m 3), 4 (n 12), 0.
//
// Names: coltabname is the table loaded last; reqcoltname the table the
// element's parameter set asks for. A successful load sets both.
#ifndef LAYOUTEDITOR_VOGCOLOR_H
#define LAYOUTEDITOR_VOGCOLOR_H

#include "layout/laycoltab.h"

#define VF_COLCLASS LAY_COLCLASS    // class of a colour table element
#define VF_STDCOLTAB "standard"     // the table loaded at start-up

// Special item codes.
#define VF_COLALL -1
#define VF_COLBORDER -2
#define VF_COLAIRL -4
#define VF_COLTOP -5
#define VF_COLINNER -6
#define VF_COLDRILL -7
#define VF_COLWS -8
#define VF_COLORIGIN -9
#define VF_COLERROR -10
#define VF_COLHIGHL -11

// Loads table `name` from the data file: 0, or -1 with d_errstat (the file
// or the table missing, a failed read, damaged structure). The frame's
// colour table loader, installed as the loadcoltab member of the hook set.
int vf_loadcoltab(const char *name);
// Stores the tables as `name` in the data file (created when missing,
// replacing a table of that name): 0 or -1 with d_errstat.
int savecoltab(const char *name);

// The stored value of a colour code (negative for a hidden item), 0 for a
// code outside the tables.
int laypurecolcode(int code);
// The colour to draw with: laypurecolcode, hidden items 0.
int laycolor(int code);
// Stores a colour (a colour outside -16 .. 15 as 0): 0, or -1 for a code
// outside the tables.
int setcolor(int code, int col);
// Loads the table that the parameter set asks for, when it is not the
// loaded one; failures are not reported.
void pardepsetup();
// The name of the table that shows layer `code` in front: "layer_s%d",
// "layer_all", "layer_d%d_1", "layer_d%d_2", "layer_d%d_a", or "layer_def".
void getlaycoltname(int code, char *name);

// ---- Palette and menu functions (vogpalette.cpp) ---------------------------------

// The popup of the colour layers: 0 with the colour code, -1 when ended,
// refused ("Ungueltiger numerischer Wert!") or out of memory.
int askclayer(int *code);
// The layer code of an answer of the colour popup's kind (reduced by
// vi_formname): "1".."100" signal layers, "p1".."p12" power layers,
// "d<n>s1", "d<n>s2", "d<n>sa" documentary layer n by side, and the special
// answers "a", "b", "u", "m", "dr", "ws", "nu", "er", "hl". 0, or -1 when
// it names none.
int vf_colanswer(const char *ans, int *code);
// Code 108: colours by layer until the layer prompt ends; a layer chosen
// with the second or third button switches its visibility.
int elaycolors();
// Codes 109, 208 (given 0: asks the name) and the start-up load (given 1).
int eloadctab(int given, const char *name);
// Code 209.
int esavectab();
// Code 107: the table named after a layer asked for.
int epreflayer();

// Back to the start state of the palette's prompt (tests).
void vf_resetpalette();

#endif
