// Element files of the layout programs: the element load with its display
// steps, the listing of a file's elements, the autosave into a ".bak" file,
// and the switch to another program of the suite.
//
// What it keeps (module-level):
//   asavelasttime   time (seconds since the epoch) of the last save or
//                   backup, 0 while the clock stands; the interval is
//                   autosaveivl minutes (vogstate.h)
//   the clock seam: a time set for tests in place of the system clock
//
// Backup file: the design file name (pfname) without its extension, cut to
// 196 characters, with ".bak"; it receives the loaded element under its
// own name (with the companions the layout model writes), and the element
// keeps its unsaved changes, since the backup is another file.
#ifndef LAYOUTEDITOR_VOGFILE_H
#define LAYOUTEDITOR_VOGFILE_H

extern long asavelasttime;
// Set when an element has been loaded or created: the next post-processing
// then runs its after-change steps (airlines, rule check, error counter)
// even when the connectivity update finds nothing to do, and clears it.
extern int vf_newelem;

// Loads element (eclass, name) of file through the layout model with the
// progress report of the connectivity set-up; once the element has been
// read and the model's load has ended, the load event of the User Language
// runs (as a display function, code 101, so that it may change the
// element), the view zooms to the overview and the menus follow the
// element's class. The model's result: 0 .. 3, or -1 with d_errstat.
int vf_loadelem(const char *file, int eclass, const char *name);

// Code 207: the element names of a class in a file, page by page in the
// work-area text window.
int efiledir();
// The element names of class eclass in file under the heading head, page
// by page in the work-area text window (a key ends the last page, the
// continue prompt the others), then the redraw. 0, or -1 after the
// database error text.
int vf_listnames(const char *file, int eclass, const char *head);
// The listing of efiledir for a given file and class, under the heading
// of the class name and the file: as vf_listnames.
int vf_listelems(const char *file, int eclass);

// Autosave. startasaveclock: the clock starts now when an interval is set,
// else it stands. checkautosave: the backup once the interval has passed,
// when an element is loaded and all its changes have been post-processed.
// savebakfile: the backup now: 0, or -1 after the database error text.
void startasaveclock();
void checkautosave();
int savebakfile();
// The name of the backup file of design file pfname (out: 201 bytes).
void vf_bakname(const char *pfname, char *out);

// Clock seam: with t >= 0 the autosave takes t as the time now; -1 the
// system clock again.
void vf_setclock(long t);
long vf_now();

// Switch to module (its argument list null-terminated, "%pdir%" for the
// program directory) or to the main menu: the parameter set of the loaded
// element is stored, the window closed and the process replaced. They
// return (-1) only when the switch could not be prepared ("Aufruf des
// Programmmoduls fehlgeschlagen!"); a failed replacement ends the process
// with status 15.
int chainmod(const char *module, const char *const *args);
int chainshell();

// Back to the start state (tests).
void vf_resetfile();

#endif
