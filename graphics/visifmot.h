// Dialog module: the standard questions of every interactive program --
// confirm a command, fill in a parameter form, name an element, a file or a
// directory -- and the dialog-line reports of the common errors.
//
// Each request has two forms, chosen by the menu mode hg_winmenu: with
// pull-down menus (1) a Motif dialog, with side menus (0) the popup area and
// the dialog line. In both a text item queued by a User Language program is
// taken as the answer first, without showing anything.
//
// What it keeps (module-level):
//   - the message table "visifmsg" (80 texts of at most 60 characters,
//     defaults below, replaced from the message database at vi_init);
//   - the project file and default element name given to vi_init (the
//     caller's own texts, read at each request);
//   - the dialogs of pull-down mode, each created on first use and reused
//     (a parameter dialog is created for each call and destroyed after it);
//   - the name list of the list popup with its page-start marks, and the
//     index of the first name of the page shown last;
//   - the directory list of the directory chooser (vidirtree.cpp);
//   - vi_outmemflag, set when a lack of memory was reported.
//
// A modal Motif dialog runs the program's idle hook until a callback sets
// seldone (hginput.h: 1 accepted, 2 cancelled) and, after the dialog is
// unmanaged, until its unmap callback sets selunmap; the callbacks only set
// that state. A window-manager close counts as cancel.
//
// Names: an element name typed by the user is its first blank-separated word
// in lower case; file and directory names keep their case (so files with
// capitals are loaded and saved where they are). A name holding a control
// character, "?" or "*" is invalid (empty).
//
// Invariants:
//   1. Every request frees its name list and closes its popup before it
//      returns, on every path.
//   2. Every failing request shows at most one dialog-line message.
#ifndef GRAPHICS_VISIFMOT_H
#define GRAPHICS_VISIFMOT_H

#include <X11/Intrinsic.h>
#include <stdint.h>

#define VI_MAXNAME 40         // element names
#define VI_MAXPATH 200        // file and directory paths
#define VI_MSGLEN 60          // characters of a message text

// Field types and flags of a parameter descriptor.
#define VI_PTEXT 0
#define VI_PTOGGLE 1          // only when the whole flags word is 1
#define VI_PINT 2
#define VI_PREAL 3
#define VI_PTYPEMASK 0x0f
#define VI_PSIGN 0x10         // + and - may be typed
#define VI_PLENGTH 0x20       // a real is a length in the dialog's unit
#define VI_PANGLE 0x40        // a real is an angle: degrees shown, radians stored
#define VI_PMINACC 0x80       // the minimum applies on acceptance
#define VI_PMAXACC 0x100      // the maximum applies on acceptance
#define VI_PMINTYPE 0x200     // the minimum applies while typing
#define VI_PMAXTYPE 0x400     // the maximum applies while typing

// One field of a parameter dialog; the caller owns the array and the text
// buffers (each textlen + 1 bytes).
struct vi_paramdesc {
    int32_t flags;
    int32_t imin, imax, ival;
    double dmin, dmax, dval;  // stored units: metres for lengths, radians for angles
    char *text;
    int32_t textlen;
    char label[64];           // also the name of the field's widgets
};

extern int vi_outmemflag;

// ---- Set-up, messages, names (visifmot.cpp) ------------------------------------

// Remembers the project file and default element name (the caller's texts,
// may be null or empty), clears the lists, and loads the message table: 0,
// or -1 when the load failed (the built-in texts stay).
int vi_init(const char *projfname, const char *projpname);
// Back to the built-in texts and empty state; forgets the dialog widgets
// (for tests and a new window).
void vi_reset();
// The current text of a message key, or null for a key not in the table.
const char *vi_msgtext(const char *key);

// Normalises a typed element name in place: its first word, lower case;
// empty when it holds a control character, "?" or "*".
void vi_formname(char *text);
// The same for a file or directory name, which keeps its case.
void vi_formfname(char *text);
void vi_catext(char *path, const char *ext);
void vi_remext(char *path);
int vi_classnamemsg(int eclass, char *out);

// Dialog-line reports.
void vi_fileerr();
void vi_diraccerr();
void vi_badname();
void vi_badvalue();
void vi_sizeerr();

// ---- Confirmation and parameter dialogs ----------------------------------------

int vi_confirm();
int vi_confmsg(const char *prompt);
int vi_dialsupport();
int vi_dialaskparams(vi_paramdesc *pars, int n, const char *title, int inch, double cumm);

// ---- Name and file requests (viname.cpp) -----------------------------------------

int vi_askpname(char *buf, const char *fname, int eclass);
int vi_asksppname(char *buf, const char *fname, int eclass, const char *prompt);
int vi_askpfname(char *buf, int mustexist);
int vi_asksppfname(char *buf, int mustexist, const char *prompt);
int vi_asksfname(char *buf);
int vi_askfilename(char *buf, const char *ext, const char *prompt);
int vi_askplotfname(char *buf, const char *format);
int vi_askulpname(char *buf);
int vi_asksym(char *name, char *libfile, int eclass, const char *libdir, const char *deflib,
              const char *defname, int withfiles);

// ---- Directory tree chooser (vidirtree.cpp) ---------------------------------------

int vi_askpathname(char *buf, const char *root, const char *prompt);

// ---- For the pieces of the module ------------------------------------------------

// Message indexes into the table, in key order.
enum vi_msgindex {
    VM_ASKFILE, VM_ASKPARAMS, VM_ASKPFILE, VM_ASKPLAN, VM_ASKPLOTF, VM_ASKPLOTN,
    VM_ASKSFILE, VM_ASKSYM, VM_BADNAME, VM_BADVAL, VM_CFNO, VM_CFYES, VM_CLCAS,
    VM_CLCELL, VM_CLCLAY, VM_CLCON, VM_CLCPIN, VM_CLCTAB, VM_CLDTAB, VM_CLFONT,
    VM_CLGBTAB, VM_CLGDSIDX, VM_CLLAB, VM_CLLAY, VM_CLLCON, VM_CLLLIB, VM_CLMARK,
    VM_CLMSG, VM_CLPAD, VM_CLPARSET, VM_CLPART, VM_CLPLST, VM_CLPPINF, VM_CLPSTK,
    VM_CLRULE, VM_CLSET, VM_CLSTAB, VM_CLSYM, VM_CLULLIB, VM_CLULPC, VM_CLXSK,
    VM_CONFIRM, VM_CONFPHEAD, VM_CONFPREM, VM_DIRERR, VM_DISMISS, VM_FERRCREA,
    VM_FERREXKEY, VM_FERRICFMT, VM_FERRLIMIT, VM_FERRNAFMT, VM_FERRNFILE,
    VM_FERRNOKEY, VM_FERROTHER, VM_FERRRW, VM_FERRSTRUC, VM_FERRTMF, VM_FERRTYPE,
    VM_FERRWDATA, VM_INFO, VM_NOBUT, VM_NOSUBDIR, VM_OUTOFMEM, VM_PBUTHEAD,
    VM_PCDIRHEAD, VM_PDIRBUT, VM_PDIRENT, VM_PDIRTERM, VM_PEXITBUT, VM_PFDIRHEAD,
    VM_PNEXTBUT, VM_POKBUT, VM_PPARBUT, VM_PPREVBUT, VM_PPROJBUT, VM_PUPRDIR,
    VM_PZOOMBUT, VM_ULASKPN, VM_YESBUT, VM_UACCEPT, VM_COUNT
};
const char *vi_msg(int index);

// The project file and default element name of vi_init ("" when none).
const char *vi_projfname();
const char *vi_projpname();
// Normalises with or without lower-casing.
void vi_normname(char *text, int lower);
// 1 when the last component of path has an extension.
int vi_hasext(const char *path);

// Runs a managed Motif dialog modally (buffered drawing around it when
// buffered is set): 1 accepted, 2 cancelled.
int vi_modal(Widget w, int buffered);
// The standard callbacks of the modal protocol (client data: unused).
void vi_acceptcb(Widget w, XtPointer client, XtPointer call);
void vi_cancelcb(Widget w, XtPointer client, XtPointer call);
void vi_unmapcb(Widget w, XtPointer client, XtPointer call);
// Adds the three to a dialog's ok, cancel and unmap callbacks.
void vi_modalcallbacks(Widget w);

// Frees the directory list of the chooser.
void vi_freedirs();
// Frees the name list of the list popup and forgets its pages.
void vi_freenames();
// Forgets the selection boxes and their remembered directory masks.
void vi_forgetnamewidgets();

#endif
