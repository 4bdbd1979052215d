// Menu wait of the layout programs: the choice of a menu line, serving the
// User Language keys and the display popup while the program waits.
#ifndef LAYOUTEDITOR_VOGWAIT_H
#define LAYOUTEDITOR_VOGWAIT_H

#define VF_MAINMENU 50
#define VF_REPEAT 9001        // wait again (also after a User Language entry)
#define VF_CANCEL 9000

// Waits for a choice in menu (VF_MAINMENU: the main menu with its
// pull-downs). A sub menu offers defcode first and keeps the last choice as
// its default. Keys run their User Language programs and, with dispflag,
// the display-menu button runs the program's display popup; the wait then
// goes on. Returns the code; for a sub menu a User Language menu entry runs
// its program and VF_REPEAT is returned.
int stdmenumouse(int menu, int defcode, int dispflag);

#endif
