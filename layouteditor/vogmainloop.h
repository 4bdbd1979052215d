// Main loop and post-processing shared by the layout programs built on the
// frame that keep no editor data of their own (the interactive router, the
// autoplacement).
//
// What it keeps: nothing of its own. The loop's menus and codes come from
// the program's vf_mainloop; the post-processing tells the program of a
// changed layout through vf_prog.laychanged.
//
// Invariants:
//   1. Out of memory, the loop shows the program's out-of-memory pull-down
//      and takes only the end of the program and the save (after the
//      program's oomfree has given back what it holds).
//   2. The parts' work marks after vf_updpartused: 1 placed in the layout,
//      2 placed before but no longer, others untouched.
#ifndef LAYOUTEDITOR_VOGMAINLOOP_H
#define LAYOUTEDITOR_VOGMAINLOOP_H

struct vf_mainloop {
    int mainmenu;                    // the main menu's number
    int startsub;                    // the pull-down shown at the start
    int defsel;                      // the main menu's default selection
    int oompulldown;                 // the pull-down while out of memory
    int codeend, codesave;           // the codes taken while out of memory
    int codestartload;               // menufctentnum of the start-up load
    void (*bldmainmenu)();           // builds the main menu
    int (*runmenufct)(int code, int ulflag);
    void (*oomfree)();               // out of memory, before a code; null none
};

// Marks the parts placed in the layout (figure list before the first
// other element) in their work field: 1 placed, 2 placed before.
void vf_updpartused();

// Post-processing after a change: the text window's redraw, the figure
// list's update and, when it changed (or an element is new), the bounds,
// the part marks, the airlines and the display; then the rule error
// counter. 0, or -1 after the size error.
int vf_genpostproc();

// The main loop: after the start-up program of the User Language and (with
// loadflag) the load of element name of file, menu functions until one
// answers 1; any other result but 0 is "not implemented".
void vf_runmainloop(const vf_mainloop *m, int loadflag, const char *file, const char *name);

#endif
