// Program frame of the layout programs: what a layout program (the layout
// editor, and the router, placement, CAM and CAM view programs built on the
// same frame) hands to the frame's shared functions, and the message texts
// those functions show.
//
// What it keeps (module-level):
//   - vf_prog, the running program's description: the prefix of its
//     implicit User Language program names, its message table, its start-up
//     banner, the numbers of the popup menus the frame's prompts show (each
//     program numbers its menus itself), and the program's own steps that
//     frame functions call back (the post-processing after a change and the
//     display popup, and a redraw of its own). Every callback gets
//     vf_prog.ctx.
//
// Messages: every text the frame shows is a row of the program's message
// table (base/langload.h), found by its key; the program loads the table
// from the message database at start-up, so the frame shows the loaded
// texts.
//
// Invariants:
//   1. vf_prog.msgtab, when set, is sorted by key and ends with a null text.
//   2. The frame only asks for keys that every layout program's table holds;
//      a missing key is a fault of the program's table (asserted).
#ifndef LAYOUTEDITOR_VOGFRAME_H
#define LAYOUTEDITOR_VOGFRAME_H

#include "base/langload.h"

struct ls_param_field;

struct vf_program {
    void *ctx;
    const char *ulprefix;            // "vog": "vog_st", "vog_load", ...
    lang_msg_entry *msgtab;          // the program's message table
    const char *const *banner;       // start-up banner lines, ended by ""
    // Popup menus shown by the frame's prompts and functions.
    int mlayer;                      // signal layer choice
    int msigpowlay;                  // signal or power layer choice
    int mpurelay;                    // plain signal layer choice
    int mtlayer;                     // layers with power and documentary layers
    int mdslayer;                    // layers with documentary layers
    int mpoint;                      // point input
    int mgrid;                       // grid choice
    int mdefang;                     // standard angle
    int mmincon;                     // airline mode
    int mgrpelemall, mgrpelem;       // group element kind (with "all", without)
    int mgrpmode;                    // select or deselect
    int mstdwidth;                   // standard width
    int mlockang;                    // angle and grid lock
    int mundo;                       // undo and redo
    int mdoclay, mdocside;           // documentary layer and side
    int mpartairl;                   // airlines while a part moves
    int mcoordunit;                  // coordinate display unit
    int mtrcitem;                    // trace or net
    int mclass, meclass;             // element class (four, extended)
    int mmirrvis;                    // mirror visibility
    int maltph;                      // alternative packages
    int mpowlay;                     // power layer nets (dynamic)
    int mquery;                      // element query: nothing found; the
                                     // four menus of what was found follow
    // The program's own steps.
    int (*postproc)(void *ctx);      // after a change: 0, or -1 (memory)
    void (*rundispmenu)(void *ctx);  // the display popup
    void (*dispextra)(void *ctx);    // the program's own marks, drawn by
                                     // every redraw after the grid; null none
    // The full redraw of the work area, for a program that draws data of
    // its own instead of the layout model's figure list; null: the frame's
    // updatescreen.
    void (*redraw)(void *ctx);
    // For the shared element functions of vogelfile.h (programs that keep
    // the frame's load, save, undo and switch): the parameter set stored
    // with a layout (null: modparsetfld), the end of the program's own work
    // before a load and before a switch (null: none), the program's check
    // after a layout has been loaded (0, or -1: the load is not reported
    // done; null: none) and its note that the layout changed, after an undo
    // or redo step and when the post-processing finds changes (null: none).
    ls_param_field *partab;
    void (*preload)(void *ctx);
    void (*preswitch)(void *ctx);
    int (*layloaded)(void *ctx);
    void (*laychanged)(void *ctx);
    // The entry format of netlist part `part` in the part name popup (one
    // "%s" for the upper-cased name); null: the frame's placed and
    // unplaced formats.
    const char *(*partentry)(void *ctx, int part);
};

extern vf_program vf_prog;

// Installs the program's description (copied); null: an empty one.
void vf_setprogram(const vf_program *p);

// The text of a message key of the program's table (a loaded text when the
// program loaded its table). "" when the table has no such key.
const char *vogmsg(const char *key);

#endif
