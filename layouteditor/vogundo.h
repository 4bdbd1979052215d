// Undo and redo of the layout programs, and the routines every editing
// function uses to draw, erase and cancel its work.
//
// One menu call is one undo step: an editing function saves the state
// (l_savestate) once before its first change. Cancelling it (abortfunc)
// erases what the function added, returns to the saved state, draws what
// comes back and opens a fresh step, so that a second cancel or the next
// change starts from the same state.
#ifndef LAYOUTEDITOR_VOGUNDO_H
#define LAYOUTEDITOR_VOGUNDO_H

#include "layout/laykern.h"

// Menu 122 ("&Undo", "&Redo", "&Ende") until "&Ende" or cancel; each step
// runs the post-processing and redraws. 0, or the post-processing's status.
int eundo();
// One undo or redo step without the menu.
int eundostep();
int eredostep();

// Cancels the running editing function (see above): the first failing
// status of the post-processing, else 0.
int abortfunc();

// Draws every node from node to the end of the figure list in mode.
void drawflisttail(lay_figure_node *node, int mode);
// Deletes every node from node to the end of the figure list.
void delflisttail(lay_figure_node *node);
// Erases a node from the screen.
void remfigscr(lay_figure_node *node);

#endif
