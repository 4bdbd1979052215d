// The batch router pathwiz: its own frame on the graphics layer (it links
// no layout program frame) -- start-up, main loop, menus and dispatch, the
// display drawn from the kernel's callbacks (zoom steps, colours of the
// layout editor's colour tables, wide traces), the settings dialogs, the
// pass table, the status menu, the stop by key and the switches to the
// layout editor and the main menu.
//
// Command line: pathwiz *runar* PROGRAMDIR DESIGNFILE LAYOUT, exactly.
//
// Menus: 51 header (the program's two title lines), 50 main menu with the
// pull-downs 1 display (main line 0), 2 options (line 7), 3 control (line
// 8), 4 strategy (line 9), whose line i has the selection code 100 n + i;
// 52 the pass table; 99 the display popup (opened by the middle button
// while a menu selection is awaited); 100-111 the choice popups; 200 the
// status menu of a run.
//
// What it keeps (namespace pathwiz, module-level): the message table
// "pathwizmsg"; the display state (curzoom, widedrawwidth, coltbstd,
// coltbspc, voglibpath); the frame flags redrawflag, routactive,
// redrawactive, jobshown (a job has been loaded once); the status menu's
// last shown values.
#ifndef CLASSICROUTER_PW_PW_H
#define CLASSICROUTER_PW_PW_H

#include "base/langload.h"
#include "layout/laypoint.h"

namespace pathwiz {

#define PW_NMSG 240
#define PW_MAINMENU 50
#define PW_HEADMENU 51
#define PW_PASSMENU 52
#define PW_DISPPOP 99
#define PW_STATMENU 200
#define PW_NLAYCOL 100
#define PW_NSPCCOL 4
#define PW_NZOOM 11

extern lang_msg_entry pwmsgtab[PW_NMSG + 1];
void initpwmsg();
const char *pwmsg(const char *key);
// The text of key (a printf format) with one int or string, in the dialog
// line.
void pwdialog(const char *key);
void pwdialogd(const char *key, int v);
void pwdialogs(const char *key, const char *s);
void pwdialogf(const char *key, double v);

// ---- Frame ---------------------------------------------------------------------

extern int redrawflag, routactive, redrawactive, jobshown;
extern double curzoom, widedrawwidth;
extern const double zoomtab[PW_NZOOM + 1];
extern int coltbstd[PW_NLAYCOL], coltbspc[PW_NSPCCOL];
extern char voglibpath[260];

// The whole program: its exit status.
int pwmain(int argc, char **argv, void (*started)(void *ctx) = nullptr, void *ctx = nullptr);
// All menus of the program, the header shown.
void bldmenus();
// The main loop; returns when the program is left.
void runmainmenu();
// Waits for a menu selection (popups: the display popup on the middle
// button).
int stdmenumouse(int menu, int defcode, int popups);
// Runs a selection code: 0 done, 1 leave the program.
int dispatch(int code);
// Everything back to the start state (tests).
void pwreset();

// ---- Display -------------------------------------------------------------------

int laycolor(int layer);
// Loads colour table `name` of voglibpath into coltbstd and coltbspc (the
// layout programs' reader, colours outside -16 .. 15 as 0): 0, or -1 with
// d_errstat.
int loadcoltab(const char *name);
void disppath(const lay_poly_point *p, int n, double width, int col, int mode);
void showbanner();
int eredraw();
int eoverview(int redraw);
// The zoom step after z (up: the next larger, else the next smaller; at
// the end of the steps z itself).
double nextzoom(double z, int up);
int ezoomin();
int ezoomout();
int esetcolor();
int eloadcoltab();
int ewidewidth();
int notloadedmsg();
// The status menu is shown anew at the next status report.
void statreset();
// After a confirmation or another dialog over the work area.
void afterpopup();
void pwidle(void *);
// The display hooks given to the core.
void pwsetuihooks();

// ---- Settings, runs ----------------------------------------------------------

void setdefaults();
// The job's layer count, the parameter element and the kernel parameters.
int filepar();
int getdist(double *v, const char *prompt, int negative);
int strtocard(const char *text);
int rchangepar(int idx, const char *label);
int echoice(int menu, int par, int add, int *keep);
int esetsiglaycnt();
int esetresol();
int esetmindist();
int esetstdwidth();
int rsiglayassign();
int loadplace(int all);
void termrouter();
void ruterr();
int efullroute();
int eoptimize();
int eloadlayout();
int rpasssetup();
int rpassrun();
int rrestart();
int confirm();

} // namespace pathwiz

#endif
