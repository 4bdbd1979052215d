// Autoplacement program `sitefix`: the program on top of the layout
// programs' frame (layouteditor/) in which the parts of a layout are placed
// automatically through the placement kernel (routerprog/plcbind/) and
// copper fill areas are filled, emptied and hatched (placement/copfill.h).
//
// Command line: sitefix *runap* PROGRAMDIR [DESIGNFILE [LAYOUT]]; with five
// arguments the layout is loaded at start.
//
// What it keeps (namespace sitefix, module-level):
//   - the message table "sitefixmsg": the layout editor's texts that the
//     frame shows, under the program's own texts and the placement
//     binding's (sfmsg.cpp);
//   - the part status marks in the netlist parts' work byte: 0 unplaced, 1
//     placed, 2 unplaced and selected; every post-processing after a change
//     turns 1 into 2 and marks the placed parts 1, so that a part taken off
//     the board becomes selected.
//
// Invariants:
//   1. Every menu function runs with menufctactive raised by one; the
//      post-processing runs at nesting level 0 only.
//   2. In the out-of-memory state only the end of the program (800) and the
//      save (804) are taken.
#ifndef PLACEMENT_SFIX_SITEFIX_H
#define PLACEMENT_SFIX_SITEFIX_H

#include "base/langload.h"
#include "layout/laykern.h"
#include "layout/laysetup.h"
#include "layouteditor/vogelfile.h"
#include "layouteditor/vogmainloop.h"

namespace sitefix {

#define SF_RUNMARKER "*runap*"
#define SF_ULPREFIX "ap"
#define SF_STATMENU 51
#define SF_MAINMENU 50
#define SF_DISPMENU 99
#define SF_CODEEND 800
#define SF_CODESAVE 804
#define SF_OOMPULLDOWN 8

extern lang_msg_entry sfmsgtab[];
void initmsgtab();
const char *sfmsg(const char *key);
void sfdialog(const char *key);

// ---- Start-up, main loop, post-processing ------------------------------------------

int sfstart(int argc, char **argv);
void sfloop(int argc, char **argv);
void sfstop();
int sfmain(int argc, char **argv, void (*started)(void *ctx) = nullptr, void *ctx = nullptr);
void runmainmenu(int loadflag, const char *file, const char *name);
inline int genpostproc() { return vf_genpostproc(); }
inline void updpartused() { vf_updpartused(); }
void sfdescribe();
void sfreset();

// ---- Menus and dispatcher ---------------------------------------------------------------

void bldmainmenu();
int runmenufct(int code, int ulflag);
void rundispmenu();

// ---- Files and chaining -------------------------------------------------------------------

// The frame's shared element functions (vogelfile.h), with this program's
// steps from its description.
inline int eload(int given, const char *file, const char *name) { return vf_elload(given, file, name); }
inline int esave() { return vf_elsave(); }
inline int eundo() { return vf_elundo(); }
inline int eundostep(int redo) { return vf_elundostep(redo); }
inline int evog() { return vf_elvog(); }
inline int eshell() { return vf_elshell(); }
inline int ulloadelem(const char *file, int eclass, const char *name) { return vf_ulloadelem(file, eclass, name); }
inline int ulsaveelem(const char *file, const char *name) { return vf_ulsaveelem(file, name); }
int ulbind();

// ---- Copper fill settings and commands ----------------------------------------------------

int ecfdist(int which);         // 0 isolation, 1 minimum structure, 2 spoke width,
                                // 3 hatch spacing, 4 hatch width
int ecfchoice(int code);        // 602, 603, 604, 611, 613
int ecffill(int code);          // 605 to 608, 612
// The airline display of a moving part (popup 125, modes 0 to 2).
int epartairl();

// ---- Matrix placement and part selection ------------------------------------------------

// The placement matrix: on, origin, signed steps, counts (at least 1 when
// on). Every load switches it off.
struct sf_matrix {
    int on;
    double ox, oy, sx, sy;
    int nx, ny;
};
extern sf_matrix sfmat;
int edefmatrix();
int eplcmatrix();
int eclrmatrix();
// Draws the matrix when it is on (the frame's extra drawing).
void dispmatrix();
// Every unplaced part selected (status 0 to 2) or deselected (2 to 0).
int epgrpsetres();

// ---- Parameter set --------------------------------------------------------------------------

// The rows of the element's parameter set (class 402): the frame's settings
// 3000-3017 and 1000, the matrix 3100-3106, the fill 3107-3112 and 3116,
// the hatch 3113-3115, the colour table name 3018.
extern ls_param_field sfparsetfld[];

// ---- Part selection by pattern and lists ----------------------------------------------

// Select or deselect the unplaced parts whose name (kind 0), package (1)
// or block (2) matches the patterns asked one after the other (wildcards
// "*" and "?", letters in either case: su_wccomp); the selected parts are
// listed before each question.
int epgrpname(int kind);
// Every netlist part with its package and status letter; the parts by
// block (attribute "$blkname", "-" without) in ascending byte order.
int epgrplist();
int epblklist();

// ---- Polygon picking ------------------------------------------------------------------------

// The polygon of a kind nearest to (x, y) within maxdist, on layer (-1 any;
// a polygon on all layers matches every layer): kind 1 pads (type 1 inside
// a pin), 2 copper areas (type 1 or 4), 3 fill areas (type 7), 0 and 4 pads
// of pins with a net; kinds above 4 nothing. The candidates are weighed in
// figure-list order by their signed distance (negative inside): one on the
// preferred pick layer beats any on another layer and is never replaced by
// one; otherwise a later candidate not farther replaces the best, so the
// later one wins a tie; a hidden layer is never picked. 1 with the
// top-level node, and in sfpickpin the pin's name when the winner is a
// pad of a pin with a net (else empty); 0 none; -1 out of memory.
extern char sfpickpin[LAY_MAXNAME + 1];
int pickpolyat(double x, double y, int layer, int kind, double maxdist, lay_figure_node **node);
// The same at a point read without snapping, within the pick tolerance: 0
// with the node; -1 cancelled, nothing hit ("Kein Pick Element gefunden!")
// or out of memory (its dialog).
int pickpolykind(int kind, lay_figure_node **node);

// ---- Manual placement ---------------------------------------------------------------------

// A new part (next 0: its name asked) or the next selected part (next 1)
// placed by hand; a picked part moved (its flags and rules carried over) or
// deleted.
int eplacepart(int next);
int emovepart();
int edelpart();

} // namespace sitefix

#endif
