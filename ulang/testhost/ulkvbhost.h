// Test host of the kvb_ and console functions: the graphics layer started on
// a memory raster (no window system), the menus of a small program (main
// menu 50 with three free lines 3 to 5, the dynamic choice menu 52 with 15
// lines), and stub host hooks
// whose state a program can read back through the functions it calls.
//
// Stub hooks:
//   - colours: items 0..99 a table starting at item mod 16; setting stores;
//   - grids: stored as given; the workspace is (0, 0) .. (0.1, 0.08) metres
//     with the origin at (0.01, 0.02);
//   - loadelem: classes 100..103 load (planclass, planname, pfname set, the
//     result 0), others -2; saveelem stores nothing and answers 0 (file
//     "full.ddb": -1 with d_errstat 1, lack of memory);
//   - loadfont: "std" loads 96 characters, "nomem" fails with d_errstat 1,
//     others with d_errstat 3; loadcoltab: "standard" 0, others -1;
//   - inpoint: with the line flag the start point moved by (0.001, 0.002),
//     without it cancelled (-1); getdist doubles the value (a negative one
//     only in mode 1, else -1);
//   - runmenufct: records the code in ulkvb_lastmenu and answers 0; code
//     999 is not implemented (255);
//   - text output: appended to "ws.txt" in the current directory;
//   - idle: every wait without a queued answer gets Escape, so it is
//     cancelled along with the next few waits (put such waits last).
#ifndef ULANG_TESTHOST_ULKVBHOST_H
#define ULANG_TESTHOST_ULKVBHOST_H

// Caller type of the host: the test host's bit and the bit of the functions
// every interactive program offers.
#define ULKVB_CALLER 0x9000

// Starts the layer and installs the hooks (vs_progdir as it is): 0 or -1.
int ulkvb_start();
// Defines the menus (a block of its own).
void ulkvb_definemenus();
// Ends everything ulkvb_start began and empties the program table.
void ulkvb_stop();
// Loads and runs program name of file with the host's caller type: 0; -1
// load failure; -2 run failure (*errstat, *pc as in ulrun_prog).
int ulkvb_run(const char *file, const char *name, int *errstat, int *pc);
// The last code runmenufct was asked for (-1 none).
extern int ulkvb_lastmenu;

#endif
