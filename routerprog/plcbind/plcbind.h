// Placement binding of the layout programs that place parts automatically
// (the router program and the autoplacement program): the loaded layout
// fed to the placement kernel (routerprog/aplc.h), the placement menu
// functions with their mode menus and value prompts, the kernel's host
// callbacks that write placed parts and pin exchanges back into the layout,
// and the kernel's error dialog.
//
// What it keeps (module-level):
//   apsaveflag   the kernel's output stores into the layout (set by the
//                output's start, cleared by its end and by every feed)
//   appartid     part id given to the kernel last
//   plcmenuswap, plcmenumirr, plcmenurot   the numbers of the swap, mirror
//                and rotation mode popups (132, 134, 135); the program
//                defines these popups with the lines of the keys
//                MSGKP<menu>L<line> of its message table
//   plcfeedhook  called at the start of every feed (the router program
//                marks its router feed stale there); null none
//
// Part ids given to the kernel: the netlist index for netlist parts; for a
// placed part outside the netlist its figure element's pool index plus the
// netlist part count. Only netlist parts that are not fixed are written
// back; parts outside the netlist therefore go in as fixed, so that the
// kernel keeps their places occupied.
//
// Every placement function opens the kernel, feeds it, runs and ends it
// (a_term) within one call; the kernel's parameters keep the user's
// settings for the run of the program. Results reach the layout inside the
// undo step the function opened.
//
// Messages: the texts are keys of the program's message table (vogmsg);
// plcmsgdefault holds their built-in texts, which every program that links
// this library puts into its table.
#ifndef ROUTERPROG_PLCBIND_PLCBIND_H
#define ROUTERPROG_PLCBIND_PLCBIND_H

#define PB_NMSG 26

extern const char *const plcmsgdefault[PB_NMSG][2];

extern int apsaveflag;
extern int appartid;
extern int plcmenuswap, plcmenumirr, plcmenurot;
extern void (*plcfeedhook)();

// Layer mask of a layer code for the kernel: 0 bottom 1, the top layer (or
// -5) 2, another signal layer 1..99 (or -6) 4, all layers (-1) 7, else 0.
int aplayfield(int layer);

// Opens the kernel (a_init in database units) and feeds it the loaded
// layout: outline, placed parts with their pins and part areas, keep-out
// areas and copper texts, then the unplaced netlist parts (their cells
// loaded when needed). 0, or -1 with a_errstat set; a failure that showed
// its own dialog leaves status 6 so that plcerr adds none. The kernel is
// left open either way (the caller ends it with a_term).
int applc();

// The cells that the last feed loaded from the library for unplaced parts:
// placing the first part of such a cell copies it into the design file.
// plctakelib answers whether mac is one of them and forgets it.
int plctakelib(int mac);

// The kernel's error dialog by a_errstat.
void plcerr();

// Registers the host callbacks of this binding with the kernel.
void plcregister();

// Menu functions: 0, or -1 after their dialog.
int eplcinitial(int mode);          // 0 full, 1 cluster, 2 area placement
int eplcsingleopt();
int eplcmulopt();
int eplcselmirrmode();
int eplcselrotmode();
int eplcselswapmode();
int eplcchgpar(int index, const char *label);
int eplcchgdist(int index, const char *prompt);

// Places netlist part index at (x, y) with angle (radians) and mirror. The
// cell and the pin binding are checked first; a reference of the part that
// is already placed is replaced only then, its flags, rule assignment,
// layer shift and name-text placement carried over, and it stays untouched
// when position, angle, mirror and cell are the same. 0, or -1 after the
// dialog with the layout as it was.
int placepart(int index, double x, double y, double angle, int mirror);

// Back to the start of the process (tests).
void plcreset();

#endif
