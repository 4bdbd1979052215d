// Dialogue programs of the packager: the packing run and the
// back-annotation run. Both talk to the user through a text terminal (a
// header line, printed work area lines, a dialogue line that reads one
// answer) and end by switching back to the main menu.
//
// The terminal is reached through pk_term, so that a run can be driven
// without a window: the programs pass the X terminal (hterm.h), tests a
// scripted one. Every line a run prints goes through the packager's output
// seam to the terminal's prtterm.
//
// State of a run (module-level): projfname (start argument, then the design
// file with ".ddb"), the setup defaults deflibname and defelemname.
#ifndef PACKAGER_PACKDLG_H
#define PACKAGER_PACKDLG_H

#include "base/langload.h"
#include "packager/pack.h"

namespace packager {

#define PK_MAXANSWER 196       // typed file names
#define PK_MAXELEM 36          // layout element of the packager
#define PK_ABORT "\003"        // the terminal's answer to Escape

struct pk_term {
    void *ctx;
    void (*prtheader)(void *ctx, const char *text);
    void (*prtdialog)(void *ctx, const char *text);
    void (*prtterm)(void *ctx, const char *text);
    // One answer of at most max characters into buf (max + 1 bytes).
    void (*readtext)(void *ctx, const char *prompt, char *buf, int max);
    int (*waitkey)(void *ctx);
};

extern char projfname[PK_MAXPATH + 1];
extern char deflibname[PK_MAXPATH + 1];
extern char defelemname[PK_MAXNAME + 1];

// Reads the defaults of the setup element "packsetup" of "kprefs.dat" in
// progdir; anything doubtful leaves both empty. 0 read, -1 not.
int packsetup(const char *progdir);

// Prints the opening of a run: header, banner lines and the notice.
void pk_banner(const pk_term *t);
// Asks one name: the abort answer prints MSGCANCEL, an answer (or the
// default dflt for an empty one) that normalises to nothing prints
// MSGFNAMECHR; both give -1. form is su_formename or su_formdname.
int pk_askname(const pk_term *t, const char *askkey, int max, const char *dflt,
               void (*form)(char *), char *out);
// Prints a message of the current table with one string.
void pk_printf(const char *key, const char *arg);

// The packing dialogue and run; 0 when everything was written.
int runmainmenu(const pk_term *t);

// The back-annotation run.
namespace retro {

// The message table "retromsg" with its built-in texts.
lang_msg_entry *rf_msgtab();
// Resets every list of the run.
void rf_reset();
// One back-annotation of layout element elem of the design file, the
// assignment list into listfile; 0 when everything was written. Prints the
// outcome line.
int rf_run(const char *design, const char *elem, const char *listfile);
// The dialogue, then rf_run.
int runmainmenu(const pk_term *t);

} // namespace retro

} // namespace packager

#endif
