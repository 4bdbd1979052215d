// Layout editor `vog`: the program on top of the layout programs' frame --
// start-up, main loop, menus, the dispatcher from selection codes to menu
// functions, the post-processing after every change, the User Language
// binding and the program's hooks.
//
// Command line: vog *runvog* PROGRAMDIR [DESIGNFILE [ELEMENT]]; with four
// arguments the design file is the default of every file prompt, with five
// the layout ELEMENT of DESIGNFILE is loaded at start.
//
// What it keeps (namespace vog, module-level):
//   - the message table "vogmsg" (VOG_NMSG rows, vogmsgtab.cpp);
//   - the dispatch table: per selection code the menu function (an entry of
//     menufcttab, by enum vog_fct) and its argument. An entry left null is a
//     function not built yet: its codes answer -1 ("Nicht implementiert!");
//   - the load of the command line's element (startload).
//
// Menus: 51 status lines, 50 main menu, 52 the User Language choice menu,
// 1-9 the pull-downs (area 99 + n, hung from main-menu line n), 99 the
// display popup, 100-137 and 200-204 the sub menus (layouteditor/
// vogsubmenu.h). Pull-down n's line i has the code 100 n + i.
//
// Dispatcher (runmenufct): while a menu function runs only codes 1 to 199
// are taken and only at depth 1; a call from a User Language program
// (ulflag) runs the post-processing first; codes above 9999 with a User
// Language menu entry run its program without raising the depth; code 907
// runs a program by name at the outer level; 900 leaves the program (1)
// unless changes are unsaved and the confirmation is declined (0), and is
// refused to a User Language program (-1). After the outermost function the
// post-processing runs, unless the program is out of memory.
//
// Out of memory (vi_outmemflag): the loop shows pull-down 9 only and takes
// only the end of the program and the two save codes.
#ifndef LAYOUTEDITOR_VOG_VOG_H
#define LAYOUTEDITOR_VOG_VOG_H

#include "base/langload.h"

namespace vog {

#define VOG_NMSG 598
#define VOG_RUNMARKER "*runvog*"
#define VOG_ULPREFIX "vog"

#define VOG_STATMENU 51
#define VOG_MAINMENU 50
#define VOG_DISPMENU 99
#define VOG_CODEEND 900
#define VOG_CODEULNAME 907
#define VOG_CODESAVE 201
#define VOG_CODESAVEAS 202
#define VOG_OOMPULLDOWN 9

extern lang_msg_entry vogmsgtab[VOG_NMSG + 1];
// The built-in texts.
void initmsgtab();

// ---- Start-up and main loop ------------------------------------------------------

// Start-up up to the main loop: arguments (a bad command line prints
// "Ungueltiger Aufruf!" and ends the process with -1), message table,
// dialog layer, graphics, layout model, editing state, zoom, setup,
// interpreter, banner, library paths, the project file. 0, or -1 when the
// message table or the dialog layer failed.
int vogstart(int argc, char **argv);
// The main loop with the command line's element load (five arguments).
void vogloop(int argc, char **argv);
// Closes the graphics layer.
void vogstop();
// The whole program: its exit status. started, when given, is called with
// ctx between the start-up and the main loop (tests chain their steps to
// the idle hook there).
int vogmain(int argc, char **argv, void (*started)(void *ctx) = nullptr, void *ctx = nullptr);
// The main loop: loads the element once when loadflag is set, returns when
// the dispatcher reports the end of the program.
void runmainmenu(int loadflag, const char *file, const char *name);
// Loads the command line's layout, as a menu function with its
// post-processing.
extern int (*startload)(const char *file, const char *name);

// Post-processing after a change: 0, or -1 after a memory error.
int genpostproc();

// ---- Files ------------------------------------------------------------------------

// Code 200 (given 0: class, file and name asked for, unsaved changes
// confirmed) and the start-up load of a layout (given 1: the names given).
int eload(int given, const char *file, const char *name);
// Codes 201 (ask 0: under the element's own name) and 202 (ask 1).
int esave(int ask);
int enewelem();
int ereplelem();
int edelelem();
int eupdlib();
// The element load and save of the User Language (hook set members, in
// metres nothing): 0..3 / -1 / -2 and 0 / -1 with d_errstat.
int ulloadelem(const char *file, int eclass, const char *name);
int ulsaveelem(const char *file, const char *name);

// ---- Program switches ----------------------------------------------------------------

// Code 904: an unsaved element saved, then the CAM processor with the loaded
// layout (design file and name), or without an element. Returns only when
// the save or the switch failed (-1).
int ecam();

// ---- Menus ------------------------------------------------------------------------

// All menus, the status lines, the status menu shown.
void bldmainmenu();
void bldsubmenu();
// Pull-down builders; dispdispmenu(1) adds the popup's last line.
void dispdispmenu(int popup);
void dispfilemenu();
void disppartmenu();
void disppathmenu();
void dispareamenu();
void disptxmenu();
void dispgrpmenu();
void dispparmenu();
void dispothermenu();

// ---- Dispatcher -------------------------------------------------------------------

enum vog_fct {
    F_NONE,
    F_EUNDO, F_EUNDOSTEP, F_EREDOSTEP,
    F_EREDRAW, F_EOVERVIEW, F_EZOOMLW, F_EZOOMOUT, F_EWINZOOM, F_EWINMID, F_ELOCKANGGRID,
    F_EPREFLAYER, F_ELAYCOLORS, F_ELOADCTAB, F_EWIDEWIDTH, F_ESEARCHPART, F_EQUERYITEM,
    F_ELOAD, F_ESAVE, F_ENEWELEM, F_EREPLELEM, F_EDELELEM, F_EUPDLIB, F_EFILEDIR, F_ESAVECTAB,
    F_EPLACEPART, F_EMOVEPART, F_EDELPART, F_ECHGPART, F_EPINGATESWAP, F_EDELUPDATE,
    F_EDEFVIA, F_EDEFANGLE, F_EPARTAIRLINES,
    F_ECREAPATH, F_EINSPCORNER, F_EMOVEPCORNER, F_EINSPSEG, F_EMOVEPSEG, F_ECUTPSEG,
    F_EDELPSEG, F_EDELPATH, F_EDELTREE, F_EFIXUNFIXTRC, F_ECHGTRCWIDTH, F_EHIGHLTREE,
    F_ECOPAREA, F_ECONCOPAREA, F_EFORBAREA, F_EBORDERPOLY, F_EDOCLINE, F_EDOCAREA,
    F_ECUTFILLAREA, F_EMOVEAREA, F_ECOPYAREA, F_ERESIZEAREA, F_EDELAREA, F_EINSACORNER,
    F_EMOVEACORNER, F_EMOVEASEG,
    F_ENEWTEXT, F_EMOVETEXT, F_ECOPYTEXT, F_EEDITTEXT, F_EDELTEXT, F_EMOVEPNAME, F_ESELFONT,
    F_ESETDRILL, F_EDELDRILL,
    F_EGRPCLEAR, F_EGRPPOLY, F_EGRPMARK, F_EGRPMOVE, F_EGRPCOPY, F_EGRPDELETE, F_EGRPLOAD,
    F_EGRPSAVE, F_EGRPMACRO, F_EGRPFIXUNFIX, F_EGRPDISPMODE,
    F_ELIBRARY, F_ESETNULL, F_EUPBOUND, F_ELOWBOUND, F_EPARTLAYER, F_EPOWLAYERS, F_EMINCON,
    F_ETRTRDIST, F_ETRCODIST, F_ECOCODIST, F_ESTDPATHWIDTH, F_ECOORDUNIT, F_EAUTOSAVE,
    F_ESHELL, F_EAUTOPLACE, F_EAUTOROUTER, F_ECAM, F_EREPORT, F_ECOMPDRC, F_EBACKNETL,
    F_ESETMIRRVIS,
    F_COUNT
};

// A menu function: its argument from the dispatch table; 0 or the result
// of its failing step.
typedef int (*vog_menufct)(int arg);
// The menu functions by vog_fct; null: not built yet.
extern vog_menufct menufcttab[F_COUNT];

// The dispatch table's row of a code: 0 with the function and argument, or
// -1 when the code has none.
int menufctof(int code, int *fct, int *arg);

// Fills menufcttab with the menu functions built so far (done once before
// main).
void initmenufcts();

// Runs the function of a selection code: 0 done, 1 leave the program, -1 a
// code without a function or a refused call. prev is ignored.
int runmenufct(int code, int ulflag);
// The display popup: its choice runs inside the waiting function.
void rundispmenu();

// ---- User Language and hooks --------------------------------------------------------

// The interpreter for the layout editor's caller type with its system
// functions and index types, and the program's hook set. 0 or -1.
int ulbind();

// The editor's description for the frame (vf_prog): prefix, messages,
// banner, the numbers of its popups, post-processing and display popup.
void vogdescribe();

// Back to the start state of the program's own modules (tests).
void vogreset();

} // namespace vog

#endif
