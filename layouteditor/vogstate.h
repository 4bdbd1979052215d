// Editing state of the layout programs: the settings and defaults that the
// frame's input, display, prompts and hooks read, the colour tables, the
// class bits of the menu items, the menu nesting state, and the parameter
// set table that is stored with every element.
//
// What it keeps (module-level, set by initedstat at start-up; lengths and
// coordinates in database units of 1/960 inch):
//   voglibpath      the program's data file (program directory + "vog.dat")
//   libfname        default part library file, libpath its directory part,
//                   both from the setup's default library (initlibpaths)
//   lastpartname    the library part name entered last
//   gridxinp/yinp   input grid (48, 1/20 inch); gridxback/yback the
//                   background grid (48); griddis, anglockdis (ulang/
//                   ulhooks.h) release the grid and the angle lock
//   widedrawwidth   traces are drawn wide from this width times zoom (1.5 mm)
//   dispnewflag     new figure elements still to be drawn by the
//                   post-processing
//   defrotangle, defmirrmode   default placement angle (radians), mirroring
//   partairlmode    airlines of a moving part: 0 none, 1 static, 2 dynamic
//   grpdispmode     moving image of a group: 0 off, 1 group layer only, 2 on
//   defroutwidth, defwidertwidth   narrow (0.3 mm) and wide (1.0 mm) widths
//   deftextsize     text height in units of 96 (1.0 = 2.54 mm)
//   pickpreflay     preferred layer of picking (0 = signal layer 1)
//   autosaveivl     autosave interval in minutes, 0 or less off
//   segmovmode      trace segment move mode
//   cddispmode      coordinate display 0 mm, 1 inch (ulang/ulhooks.h)
//   coltabname, reqcoltname   colour table loaded last, and requested by
//                   the element's parameter set
//   coltbstd[100], coltbspc[11], coltbdoc[100][3], coltbpow[12]   colours of
//                   signal layers, special items (entry -code - 1),
//                   documentary layers by side, power layers; 0 not drawn,
//                   -16..-1 a hidden colour (its complement)
//   classflay, classfpart, classfstk, classfpad   the menu enable bits of the
//                   classes 100, 101, 102, 103 (registered in that order)
//   selsubmenu      the pull-down shown (1..9)
//   menufctactive   nesting depth of running menu functions; menufctentnum
//                   (ulang/ulhooks.h) the code of the one running now
//   rangerelflag    1: graphic input may leave the workspace
//   uif_ultextflag  (ulang/ulhooks.h) a User Language program has written
//                   into the work-area text window
//
// Parameter set (modparsetfld): the settings stored as the element's
// parameter set (class 402) and read back when an element is loaded; one row
// per setting {variable, type 0 int / 3 real / 4 string, id, string length,
// unit flag 1 for a length in database units}, ended by a row of type -1.
// Ids in order: 3000-3005, 3007-3015, 1000 (the autosave interval, an id
// that other programs' sets share), 3016-3018, 3331; there is no 3006.
#ifndef LAYOUTEDITOR_VOGSTATE_H
#define LAYOUTEDITOR_VOGSTATE_H

#include <stdint.h>

#include "layout/laysetup.h"
#include "ulang/ulhooks.h"

#define VOG_MAXPATH 200
#define VOG_MAXNAME 40
#define VOG_NSIGCOL 100
#define VOG_NSPCCOL 11
#define VOG_NDOCCOL 100
#define VOG_NPOWCOL 12

extern char voglibpath[VOG_MAXPATH + 41];
extern char libfname[VOG_MAXPATH + 1];
extern char libpath[VOG_MAXPATH + 1];
extern char lastpartname[VOG_MAXNAME + 1];
extern double gridxinp, gridyinp, gridxback, gridyback;
extern double widedrawwidth;
extern int dispnewflag;
extern double defrotangle;
extern int defmirrmode;
extern int partairlmode;
extern int grpdispmode;
extern double defroutwidth, defwidertwidth;
extern double deftextsize;
extern int pickpreflay;
extern int autosaveivl;
extern int segmovmode;
extern char coltabname[VOG_MAXNAME + 1];
extern char reqcoltname[VOG_MAXNAME + 1];
extern int coltbstd[VOG_NSIGCOL];
extern int coltbspc[VOG_NSPCCOL];
extern int coltbdoc[VOG_NDOCCOL][3];
extern int coltbpow[VOG_NPOWCOL];
extern uint32_t classflay, classfpart, classfstk, classfpad;
extern int selsubmenu;
extern int menufctactive;
extern int rangerelflag;

extern ls_param_field modparsetfld[];

// Every default of the state above; voglibpath from vs_progdir; the colour
// tables cleared and their default entries set; the four classes registered
// with the graphics layer (after hg_init, whose menu reset forgets them).
void initedstat();
// libfname, libpath and cddispmode from the layout setup (ls_loadsetup).
void initlibpaths();
// The built-in colour tables (all entries cleared, then the defaults).
void initcoltabs();

#endif
