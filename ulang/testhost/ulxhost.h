// ulxhost: the smallest interactive program of the suite's kind, for tests
// under Xvfb. It opens the graphics layer on the window system, defines a
// main menu (menu 50: "&Datei", "&Ansicht", "&Ende" and three free lines 3
// to 5) and the dynamic choice menu 52, installs its host hooks and runs
// User Language programs of "kprefs.dat" in the program directory: the
// start-up program "ulx_st" once, then, from its menu loop, the program of
// every key that has one (usp_isulkey) and of every User Language menu
// entry. Menu function 120 asks for a confirmation and leaves its answer in
// the UL global variable "confirm"; "&Ende" (code 2) leaves the loop.
//
// Program: ulxhost progdir   (DISPLAY names the server)
#ifndef ULANG_TESTHOST_ULXHOST_H
#define ULANG_TESTHOST_ULXHOST_H

#define ULX_SHORTNAME "ulx"
#define ULX_CONFIRM 120
#define ULX_END 2

// Opens the window, the menus, the interpreter and the hooks: 0 or -1.
int ulx_open();
// Runs the start-up program, then the menu loop until "&Ende". 0.
int ulx_mainloop();
// Closes everything ulx_open began.
void ulx_close();
// Runs the program of a selection code (key -1), a key (sel -1) or the
// start-up program: 0 ran (or there was none); -1 load or run error, the
// report shown in the dialog line.
int ulx_runprog(int sel, int key, int startup);

#endif
