// Schematic editor `xsk`: the program on top of the capture model --
// start-up, main loop, the dispatcher from selection codes to menu
// functions, the post-processing after every change and the User Language
// entry. The X side lives here, in the library xskedit (namespace xsk), so
// that the capture model (library schematic) stays without X.
//
// Command line: xsk *runxsk* PROGRAMDIR [DESIGNFILE [ELEMENT]]; with four
// arguments the design file is the default of every file prompt, with five
// the plan ELEMENT of DESIGNFILE is loaded at start.
//
// What it keeps (namespace xsk, module-level; lengths are buffer sizes
// without the terminating NUL; lengths in database units of 1/960 inch):
//   xsklibpath      the program's data file (program directory + "xsk.dat")
//   libfname, libpath   default symbol library file and its directory part,
//                   from the setup's default library (initlibpaths)
//   lastpartname, lastnetname   the names entered last
//   partmarkname    marker symbol of pins ("pin"); junctionname the
//                   junction marker's default name ("junction")
//   gridxinp/yinp, gridxback/yback   input and display grid (1 mm)
//   defrotangle, defmirrmode, deftapswap, defsigruten   placement defaults
//   deftextsize     text height in units of 96 (4 mm)
//   autosaveivl     autosave interval in minutes, 0 off
//   partlabplcstat  state of the symbol/label placement sequence (-1 none)
//   coltabname, reqcoltname   colour table loaded last, and requested
//   itemcoltab[14]  colour of each display item
//   classfplan, classfsym, classfmark, classflab   menu enable bits of the
//                   classes 800, 801, 802, 803 (registered in that order)
//   selsubmenu      the pull-down shown (1..10)
//   menufctactive   nesting depth of running menu functions; menufctentnum
//                   (ulang/ulhooks.h) the code of the one running now
//   rangerelflag    1: graphic input may leave the workspace
// The loaded element (planclass, planname, pfname, unsavedplan) is the
// capture model's (schematic/capkern.h); griddis, anglockdis, cddispmode and
// the User Language text flag are the hook layer's (ulang/ulhooks.h).
//
// Dispatcher (runmenufct): while a menu function runs only codes 1 to 199
// are taken and only at depth 1; after the outermost function the
// post-processing runs, unless the program is out of memory. 1000 leaves
// the program (1), unless changes are unsaved and the confirmation is
// declined (0); a User Language program gets -1 for it. A code without a
// function answers -1 ("Nicht implementiert!").
//
// Out of memory (vi_outmemflag): the loop shows pull-down 10 only and takes
// only the end of the program and the two save codes.
#ifndef SCHEMATIC_XSK_XSK_H
#define SCHEMATIC_XSK_XSK_H

#include <stdint.h>

#include "base/langload.h"

namespace xsk {

#define XSK_NMSG 410
#define XSK_RUNMARKER "*runxsk*"
#define XSK_ULPREFIX "xsk"
#define XSK_CALLER 128

#define XSK_MAXPATH 200
#define XSK_MAXNAME 40
#define XSK_NITEMCOL 14

#define XSK_MAINMENU 50
#define XSK_STATMENU 51
#define XSK_DYNMENU 52
#define XSK_DISPMENU 99
#define XSK_NPULLDOWN 10
#define XSK_CODEEND 1000
#define XSK_CODESHELL 1001
#define XSK_CODELOAD 200
#define XSK_CODESAVE 201
#define XSK_CODESAVEAS 202
#define XSK_CODECANCEL 9000
#define XSK_CODEREPEAT 9001    // wait again (also after a User Language entry)
#define XSK_CODESELNAME 9002
#define XSK_CODEUNDO 9003      // one undo step (Ctrl-Z in the main menu)
#define XSK_CODEREDO 9004      // one redo step (Ctrl-Y in the main menu)
#define XSK_UNDOKEY 26
#define XSK_REDOKEY 25
#define XSK_CODEUSER 1003
#define XSK_DISPBUTTON 4       // menu status bit of the display-menu button
#define XSK_OOMPULLDOWN 10
#define XSK_FILEPULLDOWN 2

// Event codes of the key table.
#define XSK_EVLOAD 16386
#define XSK_EVSAVE 16387
#define XSK_EVZOOM 16388

// Kinds of eusercall.
#define XSK_ULASK 0           // ask for the program name
#define XSK_ULKEY 1           // the program of a key or event code
#define XSK_ULSTART 2         // the start-up program
#define XSK_ULMENU 3          // the program of a User Language menu entry
#define XSK_ULSELNAME 4       // the program named by the last menu choice

// ---- Editing state ------------------------------------------------------------------

extern char xsklibpath[XSK_MAXPATH + 41];
extern char libfname[XSK_MAXPATH + 1];
extern char libpath[XSK_MAXPATH + 1];
extern char lastpartname[XSK_MAXNAME + 1];
extern char lastnetname[XSK_MAXNAME + 1];
extern char partmarkname[XSK_MAXNAME + 1];
extern const char *const junctionname;
extern double gridxinp, gridyinp, gridxback, gridyback;
extern double defrotangle;
extern int defmirrmode, deftapswap, defsigruten;
extern double deftextsize;
extern int autosaveivl;
extern int partlabplcstat;
extern char coltabname[XSK_MAXNAME + 1];
extern char reqcoltname[XSK_MAXNAME + 1];
extern int itemcoltab[XSK_NITEMCOL];
extern uint32_t classfplan, classfsym, classfmark, classflab;
extern int selsubmenu;
extern int menufctactive;
extern int rangerelflag;

// Every default of the state above; xsklibpath from vs_progdir; the four
// classes registered with the graphics layer (after hg_init, whose menu
// reset forgets them).
void initedstat();
// libfname and libpath from the setup's default library (cs_loadsetup).
void initlibpaths();

// ---- Messages -----------------------------------------------------------------------

extern lang_msg_entry xskmsgtab[XSK_NMSG + 1];
// The built-in texts.
void initmsgtab();
// The text of key (the key itself when the table lacks it).
const char *xskmsg(const char *key);

// The interpreter's status uli_errstat after a failed load, run or unload
// of program name, in the dialog line as "UL(pc): text!": 2 for status 0
// (nothing shown), -1 otherwise.
int ulerr(const char *name);
// One such line: format takes the program name (at most 20 characters).
int ulprterr(const char *format, int pc, const char *name);
// The rule system's status rl_errstat in the dialog line: 0 for none, -1.
int ruleerr();

// ---- Start-up and main loop ---------------------------------------------------------

// Start-up up to the main loop: arguments (a bad command line prints
// "Ungueltiger Aufruf!" and ends the process with -1), message table,
// dialog layer, graphics, capture model, editing state, setup, interpreter,
// banner, library paths, the project file, the colour table. 0, or -1 when
// the message table or the dialog layer failed.
int xskstart(int argc, char **argv);
// The main loop with the command line's element load (five arguments).
void xskloop(int argc, char **argv);
// Closes the graphics layer.
void xskstop();
// The whole program: its exit status. started, when given, is called with
// ctx between the start-up and the main loop (tests chain their steps to
// the idle hook there).
int xskmain(int argc, char **argv, void (*started)(void *ctx) = nullptr, void *ctx = nullptr);
// The main loop: loads the element once when loadflag is set, returns when
// the dispatcher reports the end of the program.
void runmainmenu(int loadflag, const char *file, const char *name);
// Loads the command line's plan, as a menu function with its
// post-processing; null until the file functions exist.
extern int (*startload)(const char *file, const char *name);
// Waits for a choice in menu (XSK_MAINMENU: the main menu with its
// pull-downs). A sub menu offers defcode first and keeps the last choice as
// its default. Keys run their User Language programs and, with dispflag,
// the display-menu button runs the display popup; the wait then goes on.
// In the main menu Ctrl-Z and Ctrl-Y without a program of their own end
// the wait with XSK_CODEUNDO and XSK_CODEREDO.
// Returns the code; for a sub menu a User Language menu entry runs its
// program and XSK_CODEREPEAT is returned.
int stdmenumouse(int menu, int defcode, int dispflag);

// Post-processing after a change: 0, or -1 after a memory error.
int genpostproc();
// Nets (connectivity levels) with an open wire end.
int geterrcnt();
// The start-up banner in the work area.
void prtcopyright();

// ---- Menus ------------------------------------------------------------------------

// All menus (status 51, main 50, dynamic 52, pull-downs 1..10 in the areas
// 100..109, popups 99..126), then the status lines shown.
void bldmainmenu();
void blddynmenu();
void bldsubmenu();
// Builders of one menu each (between hg_defmenu and hg_dmenuend).
void dispdispmenu(int popup);
void dispfilemenu();
void disppartmenu();
void dispconmenu();
void dispdrawmenu();
void disptxmenu();
void dispgrpmenu();
void dispparmenu();
void dispplotmenu();
void dispothermenu();
void dispundomenu();
void disppointmenu();
void dispginmenu();
void disptxplcmenu();
void dispplacemenu(int sigrout, int tagpin);
void dispdefangmenu(int mirrored);
void displockanggrid();
void dispgridmenu();
void dispcolitemmenu();
void dispcoordunitmenu();
void dispbustapmenu();
void disppltfillmenu();
void disppltrotmenu();
void dispgrpelemmenu(int all);
void dispgrpmodemenu();
void dispgrpnposmenu();
void dispattrtabmenu();
void dispplanclassmenu();
void dispextclassmenu();
void dispplanblklevmenu();
void disptagpinmodemenu();
void disptagdestmenu();
void disptagsymmodemenu();

// ---- Dispatcher -----------------------------------------------------------------------

// Runs the function of a selection code: 0 done, 1 leave the program, -1 a
// code without a function or a refused call.
int runmenufct(int code, int ulflag);

// The display popup: its choice runs inside the waiting function.
void rundispmenu();

// ---- User Language --------------------------------------------------------------------

// Runs one program: 0, or the non-zero result of the failing step.
int eusercall(int type, int index);
// The start-up program, then an empty interaction queue.
void runulstartup();
// The change guard of User Language programs: 0 when no menu function runs
// or exactly one runs and it is a display function (100..199), else -1.
int chkchgpermit();
// The program's hooks, then the interpreter for caller type 128 with the common functions. 0 or -1.
int ulbind();

// Back to the start state of the program's own modules (tests).
void xskreset();

} // namespace xsk

#endif
