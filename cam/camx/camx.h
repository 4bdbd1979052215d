// CAM processor `cam`: the program on top of the layout programs' frame --
// start-up, main loop, menus, the dispatcher from selection codes to menu
// functions, the settings dialogs, the output menu functions around the plot
// entry points (cam/camrun.h), the aperture table commands with the table
// editor, the layer selection dialog and the plot layer table editor, the
// plot origin mark, the User Language functions cam_* and the hooks.
//
// Command line: cam *runcam* PROGRAMDIR [DESIGNFILE [ELEMENT]]; with four
// arguments the design file is the default of every file prompt, with five
// the layout ELEMENT of DESIGNFILE is loaded when the main loop starts.
//
// What it keeps (namespace camx, module-level):
//   - the message table "cammsg": the frame's rows (the layout editor's
//     built-in texts, which the frame's prompts read) and the program's own
//     rows (keys "CAM..."), sorted by key;
//   - camlibpath: "cam.dat" of the program directory, the aperture tables;
//   - the output file names hpcurfilename, gbcurfilename, drcurfilename,
//     dtcurfilename, inscurfilename (empty: asked at every output);
//   - camparsetfld, the parameter set stored with every element.
//
// Menus: 51 status lines, 50 main menu (six lines, line k opens pull-down
// k + 1 with the codes 100 (k + 1) + i), 52 the User Language choice menu,
// 99 the display popup, 100 the plot layer menu, 102 point input, 103, 104,
// 108..113, 116..118 the mode popups, 105 grid, 106 documentary layers, 107
// documentary sides, 114 and 115 element classes.
//
// Dispatcher (runmenufct): while a menu function runs only codes 1 to 199
// are taken and only at depth 1 (else -1); a call from a User Language
// program runs the post-processing first; codes above 9999 bound to a User
// Language menu entry run that program, 9002 the program chosen by name in
// the menu list. Results: 0 done, 1 leave the program, -1 refused or the
// codes 609..8999, 255 a code without a function (600 from a User Language
// program too).
//
// Out of memory (vi_outmemflag): the loop shows pull-down 6 and runs only
// the end of the program.
#ifndef CAM_CAMX_CAMX_H
#define CAM_CAMX_CAMX_H

#include "base/langload.h"
#include "layout/laysetup.h"

namespace camx {

#define CAM_RUNMARKER "*runcam*"
#define CAM_ULPREFIX "cam"
#define CAM_DATFILE "cam.dat"
#define CAM_STDTAB "standard"

#define CAM_STATMENU 51
#define CAM_MAINMENU 50
#define CAM_DISPMENU 99
#define CAM_LAYMENU 100
#define CAM_CODEEND 600
#define CAM_OOMPULLDOWN 6
#define CAM_NOFCT 255       // dispatcher result of a code without a function

#define CAM_MAXPATH 200

extern lang_msg_entry *cammsgtab;
// The built-in texts (the frame's and the program's).
void initmsgtab();
// The text of a key of the program's own rows ("" for none).
const char *cmsg(const char *key);

extern char camlibpath[CAM_MAXPATH + 41];
extern char hpcurfilename[CAM_MAXPATH + 1], gbcurfilename[CAM_MAXPATH + 1];
extern char drcurfilename[CAM_MAXPATH + 1], dtcurfilename[CAM_MAXPATH + 1];
extern char inscurfilename[CAM_MAXPATH + 1];
extern ls_param_field camparsetfld[];

// ---- Start-up and main loop ---------------------------------------------------------

// Start-up up to the main loop (a bad command line prints "Ungueltiger
// Aufruf!" and ends the process with -1): 0, or -1 when the message table
// or the dialog layer failed.
int camstart(int argc, char **argv);
void camloop(int argc, char **argv);
void camstop();
// The whole program: its exit status; started runs between the start-up
// and the main loop (tests chain their steps there).
int cammain(int argc, char **argv, void (*started)(void *ctx) = nullptr, void *ctx = nullptr);
void runmainmenu(int loadflag, const char *file, const char *name);
// Display state and plot settings at their defaults (the frame's state with
// the program's colours, the plot settings and the empty aperture table).
void initedstat();

// Post-processing after a change: 0, or -1 after a memory error.
int genpostproc();

// Code 603 (given 0: class, file and name asked) and the start-up load
// (given 1). 0 or -1.
int eload(int given, const char *file, const char *name);
// The element load of the User Language: 0..3, -1, -2 (class not loadable).
int ulloadelem(const char *file, int eclass, const char *name);
// The colour and aperture tables that the loaded parameter set names, when
// they differ from the loaded ones.
void pardepsetup();
// Codes 602 and 601: to the layout editor and to the main menu.
int evog();
int eshell();

// ---- Menus and dispatcher ----------------------------------------------------------------

void bldmainmenu();
int runmenufct(int code, int ulflag);
void rundispmenu();
// 1 when the code has a menu function of the table.
int hasmenufct(int code);

// ---- Settings (camxset.cpp) ---------------------------------------------------------------

// Mode popups: the choice stored when in range; 0, or -1 cancelled.
int ealllaymode();
int ebordermode();
int erotatemode();
int emirrormode();
int ehpfill();
int epltmarkmode();
int ecoordunit();
int egbsetmulfillmode();
int egbsetarcmode();
int egbsetextmode();
int egbsetfilefmt();
// Length dialogs: 0, or -1 cancelled or out of range (old value kept).
int ehppenwidth();
int egbsetstdline();
int edrillacc();
int eplotacc();
int epowhtdist();
int epowisdist();
int epowhtrange();
int epowisrange();
int epowbordwidth();
int epowisolwidth();
int ehpscale();
int ehpspeed();
int ehpplotfile();
int egbplotfile();
int edrillfile();
int edrtabfile();
int eplcgrid();
int ebackgrid();
int esetorigin();
int eremplterr();

// ---- Output (camxout.cpp) -----------------------------------------------------------------

int ehprunplot();
int epsrunout();
int ebprunout();
int egprunout();
int egbrunplot();
// format 0 drill tape, 1 Excellon.
int edrrunout(int format);
int edtrunout();
int einsrunout();
// A plot name ending in ".ddb" is refused with the bad-name message: 0 / -1.
int chkplotfname(const char *name);

// ---- Apertures (camxaper.cpp) ---------------------------------------------------------------

int egbloadmasks(int silent, const char *name);
int egbstoremasks();
int egbdelmasks();
int egbmaskdir();
int egboutmasks();
int egbsetmasks();
// The page the table editor showed last (0..), -1 none.
extern int gbedpage;

// ---- Layers (camxlayer.cpp) -------------------------------------------------------------------

// The layer selection dialog (menu 100): 0 with the code, -1 cancelled.
int askpltlayer(int *code, int pens);
// The plot layer table editor: 0 when ended.
int editplotlaytab(int pens);
// The plot layer table from the colour table.
void colsetplottab();

// ---- Display (camxdisp.cpp) -------------------------------------------------------------------

// The plot origin mark in raster function mode (2 draw, 3 exclusive or).
void disppltorg(int mode);
// The plot origin at the loaded element's lower-left workspace corner.
void setdeforigin();

// ---- User Language and hooks ---------------------------------------------------------------

// The interpreter for caller type 8 with the cam_ functions and the hooks.
int ulbind();
void camdescribe();
// Back to the start state of the program's own modules (tests).
void camreset();

} // namespace camx

#endif
