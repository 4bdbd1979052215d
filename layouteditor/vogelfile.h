// Element functions shared by the layout programs built on the frame that
// keep no editor data of their own (the interactive router, the
// autoplacement): the element load (menu and User Language), the save, undo
// and redo, and the switch to the layout editor or the main menu.
//
// What it keeps: nothing of its own. The program's differences come from
// its description (vogframe.h): the message table (MSGLOADDONE,
// MSGSAVEDONE), the menu numbers (mclass for the load's class choice, mundo
// for the undo menu), the parameter set stored with a layout (partab) and
// the program's steps around a load, a switch and an undo (preload,
// preswitch, layloaded, undone).
//
// Invariants:
//   1. A load stops the program's own work (preload) before the element is
//      read, and resets the airline zoom and the autosave clock.
//   2. Unsaved changes are written (element and parameter set) before a
//      switch; a failed write cancels the switch.
#ifndef LAYOUTEDITOR_VOGELFILE_H
#define LAYOUTEDITOR_VOGELFILE_H

// The load: given, the element (DDB_CL_LAYOUT) of file and name; else the
// class menu and the file and name prompts. 0 (also when cancelled at the
// confirmation), -1 on a failed load or a cancelled prompt.
int vf_elload(int given, const char *file, const char *name);
// The save of the loaded element with its parameter set: 0, or -1.
int vf_elsave();
// One undo (redo 0) or redo step, or the undo menu until it is left.
int vf_elundostep(int redo);
int vf_elundo();
// The switch to the layout editor (with the loaded layout) and to the main
// menu: -1 when it could not be prepared.
int vf_elvog();
int vf_elshell();
// The User Language's element load: r of the load (0..3), -1 on failure, -2
// for a class other than layout or part. The save: 0, or -1.
int vf_ulloadelem(const char *file, int eclass, const char *name);
int vf_ulsaveelem(const char *file, const char *name);

#endif
