// Menu wait of the layout programs: the choice of a menu line, serving the
// User Language keys and the display popup while the program waits.
#ifndef LAYOUTEDITOR_VOGWAIT_H
#define LAYOUTEDITOR_VOGWAIT_H

#define VF_MAINMENU 50
#define VF_REPEAT 9001        // wait again (also after a User Language entry)
#define VF_CANCEL 9000
#define VF_UNDOSTEP 9003      // one undo step (the undo key in the main menu)
#define VF_REDOSTEP 9004      // one redo step (the redo key in the main menu)
#define VF_UNDOKEY 26         // Ctrl-Z
#define VF_REDOKEY 25         // Ctrl-Y

// Waits for a choice in menu (VF_MAINMENU: the main menu with its
// pull-downs). A sub menu offers defcode first and keeps the last choice as
// its default. Keys run their User Language programs and, with dispflag,
// the display-menu button runs the program's display popup; the wait then
// goes on. In the main menu the undo and redo keys, unless a User Language
// program is bound to them, end the wait with VF_UNDOSTEP or VF_REDOSTEP;
// other keys are passed over. Returns the code; for a sub menu a User Language menu entry runs
// its program and VF_REPEAT is returned.
int stdmenumouse(int menu, int defcode, int dispflag);

#endif
