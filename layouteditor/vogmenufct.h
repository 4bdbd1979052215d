// The menu function entry of the layout programs built on the frame that
// keep no editor data of their own (the interactive router, the
// autoplacement): the nesting rule of menu functions, the User Language
// selection codes, the post-processing around a function, and the display
// popup's dispatch.
//
// What it keeps: nothing of its own; it counts menufctactive and sets
// menufctentnum (vogstate.h) around each function and restores them.
//
// Invariants:
//   1. A function may start only at nesting depth 0, or at depth 1 for the
//      codes 1..199 (display functions inside a running function).
//   2. After an outermost function (and before one started by the User
//      Language) the program's post-processing (vf_prog.postproc) runs,
//      unless memory ran out.
#ifndef LAYOUTEDITOR_VOGMENUFCT_H
#define LAYOUTEDITOR_VOGMENUFCT_H

// Runs menu code code through the program's dispatcher run (called at one
// nesting level deeper), or hands a User Language selection code (and
// 9002, the name selection) to the interpreter. The dispatcher's result,
// or -1 when the nesting rule refuses the code.
int vf_runmenufct(int code, int ulflag, int (*run)(int code, int ulflag));

// The display functions 100..111 (redraw, overview, zooms, window middle,
// preferred layer, colours, colour table, wide widths, part search): the
// function's result, or -2 for a code without one (106 and codes outside).
int vf_dispfct(int code);

// The display popup menu: lines 0..11 run display functions 100..111
// through callfct (-2 there: "not implemented"); lines 12 and endline, and
// a cancel or repeat, do nothing; any other line is "not implemented".
void vf_rundispmenu(int menu, int endline, int (*callfct)(int code));

#endif
