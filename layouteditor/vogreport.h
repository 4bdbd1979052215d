// Reports of the layout programs: progress, the status lines, the texts of
// the rule system's and the User Language interpreter's status codes, the
// one-line error reports that the editing functions share, and the
// start-up banner.
//
// Texts are rows of the program's message table (vogframe.h) and go to the
// dialog line unless said otherwise; the status lines are the two dynamic
// lines of the status menu (VF_STATMENU).
//
// Every error report returns -1, so that a failing step can end with
// `return illcall();`; ulerr returns 2 when the interpreter reports no error.
#ifndef LAYOUTEDITOR_VOGREPORT_H
#define LAYOUTEDITOR_VOGREPORT_H

#define VF_STATMENU 51

// Progress (step, total) of the element load and of the batch rule check:
// a report at step 1 modulo 50 and at the last step. A negative step of the
// load notes in vf_elemread that the element has been read; the steps that
// follow (load event, overview, class enable state) run when the load has
// ended (vf_loadelem, vogfile.h). 0.
extern int vf_elemread;
int dispreconmsg(int step, int total);
int dispdrcmsg(int step, int total);

// Status lines.
void prtzoom();
void prterrcnt(int count);
void prtangnum(int quarter);
void prtprojname();
void prtnetname(int net);

// Error reports.
int ruleerr();
int ulerr(const char *name);
int ulprterr(const char *format, int pc, const char *name);
int textwrerr();
int emptypickerr();
int missstdvia();
int misscharfont();
int incompmacs();
int diffparts();
int noliberr();
int nopartfound();
int badpolyerr();
int badbound();
int illcall();
int badtreename();
int outbounderr();
int chainerr();

// The program's banner, centred in the work-area text window; the window
// then does not count as text output.
void prtcopyright();

#endif
