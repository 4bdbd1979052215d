// User Language entry of the layout programs: running one stored program of
// the setup file "kprefs.dat" in the program directory, found by name, key,
// event, menu entry or start-up, with the undo step and post-processing
// around it.
//
// Names: a key or event without an explicit binding runs the program of its
// implicit name, formed from the program's prefix (vf_prog.ulprefix): "%s_st"
// at start-up, "%s_load", "%s_save", "%s_zoom" for the events below,
// "%s_f%d" for function keys, "%s_%c" for letters and digits. A program
// that is not there is no error for these.
#ifndef LAYOUTEDITOR_VOGUSER_H
#define LAYOUTEDITOR_VOGUSER_H

#define VF_EVLOAD 16386      // an element has been loaded
#define VF_EVSAVE 16387      // the element is about to be saved
#define VF_EVZOOM 16388      // zoom or window centre changed

// Kinds of eusercall.
#define VF_ULASK 0           // ask for the program name
#define VF_ULKEY 1           // the program of a key or event code
#define VF_ULSTART 2         // the start-up program
#define VF_ULMENU 3          // the program of a User Language menu entry
#define VF_ULSELNAME 4       // the program named by the last menu choice

// Runs one program: 0, or the non-zero result of the failing step (a name
// not found, a cancelled prompt, a load or run error after its report, or
// the post-processing's -1).
int eusercall(int type, int index);
// The start-up program, then an empty interaction queue.
void runulstartup();

#endif
