// Placement of references and the netlist change records of the layout
// programs: library elements loaded into the pool and copied into the
// design file, the interactive placement of a part, pin, via or pad, the
// hand-over of a node's flags and rules to its replacement, and the
// recorders of pin swaps, part renames and package changes.
//
// What it keeps: nothing of its own. It reads the loaded element (laykern.h),
// the netlist (laynet.h), and the editing state (vogstate.h: defrotangle,
// defmirrmode, libfname, lastpartname, partairlmode).
//
// Counts (laykern.h): placeref holds one count of the macro during the
// input besides the one the new reference takes; a cancelled placement
// gives back both and leaves the new slot at count 0 for the next purge.
// The node a placement returns owns the slot's creation count.
//
// Netlist change records (pool type 20, laynet.h) are made here and put
// into the figure list where l_flinsptr says; the connectivity update of
// the post-processing applies them, and undo and redo take them back and
// forth with the references they belong to.
//
// Menus: the placement menu and the pad placement menu are the programs'
// menus 102 and 121; the airline choice of a moving part is vf_prog.mpartairl.
#ifndef LAYOUTEDITOR_VOGPLACE_H
#define LAYOUTEDITOR_VOGPLACE_H

#include "layout/laykern.h"

#define VF_MPLACE 102           // placement of a part or pin
#define VF_MPADPLACE 121        // placement of a pad

// Loads library element (eclass, name) as a macro: from the design file
// when it holds it (*fromlib 0), else from the library file libfile (*fromlib
// 1). The macro's pool index, or -1 after the report (no library, file
// error, incompatible element, element not found).
int placemacro(int eclass, const char *name, int *fromlib, const char *libfile);
// Copies element (eclass, name) of libfile with everything it references
// into the design file. 0, or -1 after the file error report.
int copypart(int eclass, const char *name, const char *libfile);
// The new node takes the old node's flags and a copy of its rule
// registration (a registration of its own is removed first). 0; -2 after
// the rule report when the rule system ran out of memory, -1 after it for
// any other rule failure.
int transfattr(lay_figure_node *nn, const lay_figure_node *old);

// Interactive placement of a new reference to macro mac: named (a part or a
// pin, with name) or unnamed (a via or pad); angle (radians) and mirror to
// start with; layer the named reference's layer shift or the unnamed
// reference's layer. The new figure node (not drawn yet), or null when
// cancelled (the saved state restored) or out of memory (reported).
lay_figure_node *placeref(int mac, int named, const char *name, double angle, int mirror,
                          int layer);
// The same through the pad placement menu, from the element's origin.
lay_figure_node *placepad(int mac, int named, const char *name, double angle, int mirror,
                          int layer);

// The first netlist part (in name order) without a reference of its name:
// 0 with the name (LAY_MAXNAME + 1 bytes), -1 when every part is placed.
int getunplcref(char *name);
// The part index of a netlist part of the given name that has alternative
// packages lets the user choose one: the new macro (loaded, assigned to the
// part, copied from the library when needed) with *part; otherwise "no
// alternative" and mac unchanged.
int selaltphpart(int mac, int named, const char *name, int *part);
// The position data of a part's name text (reference pool index ref): the
// first name placement modifier, or the first text "$" of mode 1 of the
// macro; defaults angle 0, mirror 0, size 1. 0, or -1 when ref is no
// reference.
int getrefnamedata(int ref, double *angle, int *mirror, double *size);
// A pin in the netlist: 0 with the part and pin indexes, -1 when not there.
int getpindes(const char *part, const char *pin, int *pi, int *pn);

// The recorders: one netlist change record each, in the figure list. 0, or
// -1 out of memory.
int chgcpmacro(int part, int oldmac, int newmac);
int chgcpname(int part, int oldref, int newref);
int swappins(int part1, int pin1, int part2, int pin2);

#endif
