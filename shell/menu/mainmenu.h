// Main menu: the window a user sees between the editors. It shows the
// start logo and one menu entry per editor module: the schematic editor, the
// layout editor, the packager, back-annotation and the CAM view always, the
// IC design editor and the simulator when their program is in the program
// directory. Choosing an entry replaces this process by that module with
// the project file the main menu was given (a module whose program is
// missing shows "Aufruf des Programmmoduls fehlgeschlagen!" and the menu
// stays), and the module comes back the same way with the run marker
// "*runsh*". A window without a stored size opens wide enough for the
// dialog line to show the menu's longest text beside the side menu.
//
// What it keeps (module-level, one run):
//   - the module table modtab[0..modcnt): menu text, program and run marker
//     of each module shown, in menu order; at most SH_MAXMODS rows of
//     strings of at most SH_MAXTEXT characters;
//   - the project file projfname ("" when none), at most SH_MAXPROJ
//     characters;
//   - the message table "shellmsg".
//
// Menus: 51 the two header lines (area 0), 50 the main menu (area 1): line i
// is module row i (selection i), line modcnt "Programm&ende".
//
// Invariants:
//   1. 0 <= modcnt <= SH_MAXMODS; every row's strings are terminated.
//   2. A module is only called when its program file can be executed, so a
//      failed call leaves the main menu running.
#ifndef SHELL_MENU_MAINMENU_H
#define SHELL_MENU_MAINMENU_H

namespace shell {

#define SH_MAXMODS 10
#define SH_MAXTEXT 40
#define SH_MAXPROJ 200
#define SH_HEADMENU 51
#define SH_MAINMENU 50
#define SH_RUNMARKER "*runsh*"

struct sh_module {
    char text[SH_MAXTEXT + 1];
    char prog[SH_MAXTEXT + 1];
    char marker[SH_MAXTEXT + 1];
};

extern sh_module modtab[SH_MAXMODS];
extern int modcnt;
extern char projfname[SH_MAXPROJ + 1];

// Message indexes of the table "shellmsg", in key order.
enum sh_msgindex { SM_BADCALL, SM_CHAINERR, SM_MAINEXIT, SM_MAINH0S, SM_MAINH1, SM_NOTIMPL, SM_COUNT };
const char *sh_msg(int index);

// Checks the command line: program name, "*runsh*", program directory and
// an optional project file. On success the program directory is the one of
// program switching and projfname holds the project file; otherwise
// "Ungueltiger Aufruf!\n" is printed and -1 returned.
int sh_checkargs(int argc, char **argv);

// 1 when the program directory holds the module file prog (or prog.exe)
// readable, else 0.
int modexists(const char *prog);
// Fills the module table from the modules present.
void buildmodtab();

// Start-up up to the module table: arguments, message table, dialog layer,
// graphics, logo, module table. 0, or -1 when the main menu cannot run
// (before the window opens).
int sh_start(int argc, char **argv);
// Draws the logo into the work area, centred at 90 % of its smaller side.
void showlogo();
// The main loop: returns 0 when the user ended the program. A module call
// that goes ahead does not return.
int runmainmenu();
// Calls module row i: returns -1 with the dialog line message when the
// module cannot be called; otherwise the process is replaced.
int shmodcall(int i);

// The idle hook of every wait: handles one window event, and after a
// resize rebuilds the screen with the logo.
void sh_idle(void *ctx);
// The resize part of the idle hook.
void sh_checkresize();

// Back to the start state (tests).
void sh_reset();

} // namespace shell

#endif
