// Interactive router `kolbrin`: the program on top of the layout programs'
// frame (layouteditor/) that feeds the loaded layout to the router kernel
// (router/), runs routing functions from its menus and writes the results
// back into the layout.
//
// Command line: kolbrin *runvx* PROGRAMDIR [DESIGNFILE [LAYOUT]]; with five
// arguments the layout is loaded at start.
//
// What it keeps (namespace kolbrin, module-level):
//   - the message table "kolbrinmsg": the layout editor's texts that the
//     frame shows, with the router's own texts and the few that differ
//     (kolbmsg.cpp);
//   - the router binding's state (kolbbind.cpp):
//       arinitdone   the kernel run is open (r_init succeeded, no r_term yet)
//       arloaddone   the whole layout has been given to the kernel
//       arlaydirty   the layout or an option changed since the last feed;
//                    the next routing function feeds again
//       armstopflag  the user confirmed a stop during a run
//       arsaveflag   the current output stores into the layout
//       arredrawflag a window change happened during a run
//       arelemname   the part or net given to the kernel last (messages)
//       padstkl      router pad stack id -> layout pad stack (pool index)
//       arfeedcnt    feeds made so far (a count for the call log)
//   - the pass table rpassb[10] (kolbopt.cpp), for the run of the program.
//
// Invariants:
//   1. arloaddone implies arinitdone.
//   2. Every kernel run that is opened is ended by termrouter: on a load, on
//      leaving, before a chain, and after every failing feed or kernel table
//      call, so that its swap file name is released.
//   3. No host callback calls an r_ entry point.
#ifndef ROUTERPROG_KOLB_KOLBRIN_H
#define ROUTERPROG_KOLB_KOLBRIN_H

#include "base/langload.h"
#include "layouteditor/vogelfile.h"
#include "layouteditor/vogmainloop.h"

namespace kolbrin {

#define KB_RUNMARKER "*runvx*"
#define KB_ULPREFIX "ar"
#define KB_STATMENU 51
#define KB_MAINMENU 50
#define KB_DISPMENU 99
#define KB_STATPOPUP 300
#define KB_CODEEND 900
#define KB_CODESAVE 904
#define KB_OOMPULLDOWN 9
#define KB_NPASS 10

extern lang_msg_entry kbmsgtab[];
// The built-in texts (the frame's texts of the layout editor under the
// router's own).
void initmsgtab();
const char *kbmsg(const char *key);
// Shows a message of the table in the dialog line, formatted with one
// string or number.
void kbdialog(const char *key);
void kbdialogs(const char *key, const char *s);
void kbdialogd(const char *key, int d);

// ---- Start-up, main loop, post-processing ------------------------------------------

int kbstart(int argc, char **argv);
void kbloop(int argc, char **argv);
void kbstop();
int kbmain(int argc, char **argv, void (*started)(void *ctx) = nullptr, void *ctx = nullptr);
void runmainmenu(int loadflag, const char *file, const char *name);
inline int genpostproc() { return vf_genpostproc(); }
inline void updpartused() { vf_updpartused(); }
void kbdescribe();
void kbreset();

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

// ---- Router binding --------------------------------------------------------------------------

extern int arinitdone, arloaddone, arlaydirty, armstopflag, arsaveflag, arredrawflag;
extern char arelemname[41];
extern int arfeedcnt;

// Feeds the kernel: mode 0 (routing) gives only fixed traces and vias,
// mode 1 (load) all of them, which the kernel evaluates. 0 or -1 after its
// dialog.
int initrouter(int mode);
// Ends the kernel run: 0, or -1 after its dialog.
int termrouter();
// The dialog of r_errstat.
void ruterr();
// The host's callback table, registered with the kernel at start.
void kbhostregister();

int efullrouter();
int eoptrouter();
int eloadexlay();
int eroutenet();
int eroutepart();
int eplaceroute();

// ---- Options and pass table ---------------------------------------------------------------

// After a layout load: the layer table from the top layer, then the stored
// options loaded and given to the kernel. 0, or -1 after its dialog.
int arfilepar();
int esetsiglaycnt();
int esetresol();
int esetmindist();
int esetstdwidth();
int esetviagrid();
int esiglayassign();
int esetsubgrid();
int esetgridlessmode();
int esetongrtraces();
int epincontactmode();
int epasssetup();
int epassrun();
void initpasstab();

struct route_pass {
    int type, v1, v2;
};
extern route_pass rpassb[KB_NPASS];

// Kernel parameter prompts of the control and strategy menus.
int echgrutpar(int par, const char *labelkey);
int echgrutpopup(int par, int popup);
int erutcostdial();

// ---- User Language and interaction ----------------------------------------------------------

int ulbind();
int getpasspar(const char *prompt);
void nochange();
// A picked pin: 0 with the netlist part and pin index (either -1 when the
// pin is not in the netlist), -1 nothing picked.
int pickpin(int *part, int *pin);

} // namespace kolbrin

#endif
