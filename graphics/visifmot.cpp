// Dialog module: its message table, set-up, name normalisation, extensions,
// class names, error reports, the modal dialog protocol and confirmation.
#include "graphics/visifmot.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"

#include "base/fdirunix.h"
#include "base/filesys.h"
#include "base/langload.h"
#include "base/sysutil.h"

#include <Xm/Xm.h>
#include <Xm/MessageB.h>

#include <ctype.h>
#include <string.h>

// Supplies the message texts, name handling, error reports and modal loop on which the module's
// dialogs are built. Texts start as built-in defaults, may be replaced when vi_init loads the
// language table, and are read by index through vi_msg or by key through vi_msgtext. A modal
// dialog is a wait loop around callidle: the callbacks only set seldone and selunmap, and vi_modal
// reacts to them. vi_confmsg draws on all of this, taking a queued answer first, then a Motif box,
// then the side-menu popup. This flag records that a lack of memory was reported and stays set
// until vi_init or vi_reset.
int vi_outmemflag;

// ---- Message table ------------------------------------------------------------------

// Built-in texts, in key order (the order of vi_msgindex).
static const char *const vimsgdef[VM_COUNT][2] = {
    {"MSGASKFILE", "Dateiname ? "},
    {"MSGASKPARAMS", "Parametereingabe :"},
    {"MSGASKPFILE", "Dateiname ? "},
    {"MSGASKPLAN", "Elementname ? "},
    {"MSGASKPLOTF", "Plotdatei ('%s') ? "},
    {"MSGASKPLOTN", "Plotdatei ? "},
    {"MSGASKSFILE", "Name der Quelldatei ? "},
    {"MSGASKSYM", "Bibliotheksteilname ? "},
    {"MSGBADNAME", "Ungueltiger Name!"},
    {"MSGBADVAL", "Ungueltiger numerischer Wert!"},
    {"MSGCFNO", "Operation abgebrochen!"},
    {"MSGCFYES", "Bestaetigt, wird durchgefuehrt!"},
    {"MSGCLCAS", "Retrofed. Info."},
    {"MSGCLCELL", "Chip Standardzelle"},
    {"MSGCLCLAY", "Chip Layout"},
    {"MSGCLCON", "Netzliste"},
    {"MSGCLCPIN", "Chip Pin"},
    {"MSGCLCTAB", "Farbpalette"},
    {"MSGCLDTAB", "Farbpalette"},
    {"MSGCLFONT", "Font"},
    {"MSGCLGBTAB", "Blendentabelle"},
    {"MSGCLGDSIDX", "GDS-Struktur"},
    {"MSGCLLAB", "Label"},
    {"MSGCLLAY", "Layout"},
    {"MSGCLLCON", "Log. Netzliste"},
    {"MSGCLLLIB", "Log. Bib."},
    {"MSGCLMARK", "Marker"},
    {"MSGCLMSG", "Menuetexte"},
    {"MSGCLPAD", "Pad"},
    {"MSGCLPARSET", "Parameter"},
    {"MSGCLPART", "Bauteil"},
    {"MSGCLPLST", "Bauteilnamen"},
    {"MSGCLPPINF", "Phys. Pin Info."},
    {"MSGCLPSTK", "Padstack"},
    {"MSGCLRULE", "Regel"},
    {"MSGCLSET", "Setup-Daten"},
    {"MSGCLSTAB", "Farbpalette"},
    {"MSGCLSYM", "Symbol"},
    {"MSGCLULLIB", "WUC-Library"},
    {"MSGCLULPC", "WUC-Programm"},
    {"MSGCLXSK", "Schaltplan"},
    {"MSGCONFIRM", "Bitte bestaetigen (J/N) : "},
    {"MSGCONFPHEAD", "Befehl freigeben ?"},
    {"MSGCONFPREM", "Ja: Weiter, Nein: Abbruch"},
    {"MSGDIRERR", "Inhaltsverzeichnis Zugriff fehlgeschlagen!"},
    {"MSGDISMISS", "Loeschen"},
    {"MSGFERRCREA", "Dateianlage fehlgeschlagen!"},
    {"MSGFERREXKEY", "Plan existiert bereits!"},
    {"MSGFERRICFMT", "Datei ist zur Programmversion inkompatibel!"},
    {"MSGFERRLIMIT", "Datenbank Limit ueberschritten!"},
    {"MSGFERRNAFMT", "Funktion fuer altes Format nicht verfuegbar!"},
    {"MSGFERRNFILE", "Datei nicht gefunden!"},
    {"MSGFERRNOKEY", "Plan nicht gefunden!"},
    {"MSGFERROTHER", "Allgemeiner Dateifehler!"},
    {"MSGFERRRW", "Dateizugriff fehlgeschlagen!"},
    {"MSGFERRSTRUC", "Die Dateistruktur ist beschaedigt!"},
    {"MSGFERRTMF", "Zu viele offene Dateien im System!"},
    {"MSGFERRTYPE", "Datei ist keine CAD Datei!"},
    {"MSGFERRWDATA", "Der Dateiaufbau ist fehlerhaft!"},
    {"MSGINFO", "Info"},
    {"MSGNOBUT", "(Nein)"},
    {"MSGNOSUBDIR", "Keine Verzeichnisse hier gefunden!"},
    {"MSGOUTOFMEM", "Zu wenig Speicherplatz!"},
    {"MSGPBUTHEAD", "> "},
    {"MSGPCDIRHEAD", "Typ : %s / Datei : %s"},
    {"MSGPDIRBUT", "(Dir.)"},
    {"MSGPDIRENT", " : %s"},
    {"MSGPDIRTERM", " - Ende -"},
    {"MSGPEXITBUT", "(Abbruch)"},
    {"MSGPFDIRHEAD", "Dateiverzeichnis : "},
    {"MSGPNEXTBUT", "(Weiter)"},
    {"MSGPOKBUT", "(OK)"},
    {"MSGPPARBUT", "(Parent)"},
    {"MSGPPREVBUT", "(Zurueck)"},
    {"MSGPPROJBUT", "(Projekt)"},
    {"MSGPUPRDIR", "Verzeichnis-Pfadname : "},
    {"MSGPZOOMBUT", "...ZOOM"},
    {"MSGULASKPN", "Programmname (<?>:Liste) ? "},
    {"MSGYESBUT", "(Ja)"},
    {"UINACCEPT", "j"},
};

// The entries of visifmsg point into these rows, but vi_msg reads the rows directly. A replacement
// text must therefore be written into the row; redirecting the entry's pointer would not reach
// vi_msg.
static char vimsgbuf[VM_COUNT][LA_MAXTEXT + 1];
// The extra last entry, with null text and empty key, ends the table. A null text in entry 0 means
// that the table has not been filled yet.
static lang_msg_entry visifmsg[VM_COUNT + 1];

// Rewrites every row and pointer, so it also discards texts loaded earlier. Texts and keys are cut
// to LA_MAXTEXT and LA_MAXKEY characters and always terminated.
static void setdefaults()
{
    for (int i = 0; i < VM_COUNT; i++) {
        strncpy(vimsgbuf[i], vimsgdef[i][1], LA_MAXTEXT);
        vimsgbuf[i][LA_MAXTEXT] = 0;
        visifmsg[i].text = vimsgbuf[i];
        strncpy(visifmsg[i].key, vimsgdef[i][0], LA_MAXKEY);
        visifmsg[i].key[LA_MAXKEY] = 0;
    }
    visifmsg[VM_COUNT].text = nullptr;
    visifmsg[VM_COUNT].key[0] = 0;
}

// Works before vi_init as well, because the first call fills in the defaults. An index outside the
// table gives an empty string, so callers can use the result without a null test.
const char *vi_msg(int index)
{
    if (!visifmsg[0].text)
        setdefaults();
    return index >= 0 && index < VM_COUNT ? vimsgbuf[index] : "";
}

const char *vi_msgtext(const char *key)
{
    if (!visifmsg[0].text)
        setdefaults();
    return la_findmsg(visifmsg, key);
}

// ---- Set-up -----------------------------------------------------------------------------

static const char *projfname, *projpname;

const char *vi_projfname() { return projfname ? projfname : ""; }
const char *vi_projpname() { return projpname ? projpname : ""; }

int vi_init(const char *fname, const char *pname)
{
    // Only the pointers are kept. The caller's strings must stay valid until the next vi_init or
    // vi_reset, and later changes to them are seen by vi_projfname and vi_projpname.
    projfname = fname;
    projpname = pname;
    vi_outmemflag = 0;
    vi_freenames();
    vi_freedirs();
    // The defaults must be in place before the load, which works on the table's keys and text
    // buffers; a failed load then still leaves a usable table.
    setdefaults();
    return la_loadlngtab("visifmsg", visifmsg) == 0 ? 0 : -1;
}

// The confirmation dialog, created on first use.
static Widget msgwd;

void vi_reset()
{
    projfname = projpname = nullptr;
    vi_outmemflag = 0;
    vi_freenames();
    vi_freedirs();
    setdefaults();
    // The box is forgotten, not destroyed, so the next confirmation in pull-down mode creates a
    // new one under the current gr_toplevel.
    msgwd = nullptr;
    vi_forgetnamewidgets();
}

// ---- Names and extensions ----------------------------------------------------------------

void vi_normname(char *text, int lower)
{
    if (!text)
        return;
    if (lower)
        su_formdname(text);
    else
        su_formfname(text);
}

void vi_formname(char *text) { vi_normname(text, 1); }
void vi_formfname(char *text) { vi_normname(text, 0); }

// Position of the "." of the last component's extension, or -1.
static int extpos(const char *path)
{
    // Searches backwards and stops at the first separator, so a dot in a directory name does not
    // count: "a.b/c" gives -1 and "a/b.c" gives 3. A leading dot does count, so ".x" gives 0.
    for (int i = (int)strlen(path) - 1; i >= 0; i--) {
        char c = path[i];
        if (c == '/' || c == '\\' || c == fd_direndchar)
            return -1;
        if (c == '.')
            return i;
    }
    return -1;
}

int vi_hasext(const char *path) { return path && extpos(path) >= 0; }

// ext has to bring its own dot, and path needs room for the addition because no size is checked. A
// path with some other extension stays unchanged: "a.b" does not become "a.b.c".
void vi_catext(char *path, const char *ext)
{
    if (path && ext && extpos(path) < 0)
        strcat(path, ext);
}

// Cuts in place at the last component's dot, so "a/b.c" becomes "a/b" and "a.b/c" stays whole.
void vi_remext(char *path)
{
    if (!path)
        return;
    int i = extpos(path);
    if (i >= 0)
        path[i] = 0;
}

// Looks the class up in a fixed list and copies its current message text. out may be null to test
// only whether the class is known; otherwise it needs LA_MAXTEXT + 1 bytes. An unknown class
// returns -1 and leaves out untouched.
int vi_classnamemsg(int eclass, char *out)
{
    static const int tab[][2] = {
        {100, VM_CLLAY},    {101, VM_CLPART},   {102, VM_CLPSTK},   {103, VM_CLPAD},
        {200, VM_CLCON},    {201, VM_CLCAS},    {400, VM_CLFONT},   {401, VM_CLSET},
        {402, VM_CLPARSET}, {500, VM_CLGBTAB},  {501, VM_CLDTAB},   {502, VM_CLSTAB},
        {510, VM_CLCTAB},   {511, VM_CLGDSIDX}, {700, VM_CLMSG},    {800, VM_CLXSK},
        {801, VM_CLSYM},    {802, VM_CLMARK},   {803, VM_CLLAB},    {850, VM_CLPLST},
        {900, VM_CLLLIB},   {901, VM_CLLCON},   {902, VM_CLPPINF},  {1000, VM_CLCLAY},
        {1001, VM_CLCELL},  {1002, VM_CLCPIN},  {1200, VM_CLULPC},  {1201, VM_CLULLIB},
        {1400, VM_CLRULE},
    };
    for (const auto &e : tab)
        if (e[0] == eclass) {
            if (out)
                strcpy(out, vi_msg(e[1]));
            return 0;
        }
    return -1;
}

// ---- Error reports -----------------------------------------------------------------------

void vi_diraccerr() { hg_prtdialog(vi_msg(VM_DIRERR)); }
void vi_badname() { hg_prtdialog(vi_msg(VM_BADNAME)); }
void vi_badvalue() { hg_prtdialog(vi_msg(VM_BADVAL)); }

// Reports through this function, not through hg_prtdialog alone, so that vi_outmemflag is set as
// well.
void vi_sizeerr()
{
    vi_outmemflag = 1;
    hg_prtdialog(vi_msg(VM_OUTOFMEM));
}

void vi_fileerr()
{
    int m;
    // The first two cases return after calling their own report functions, since going on to the
    // print below would show a second message. Codes without a case get the general file error.
    switch (d_errstat) {
    case DDB_ENOMEM:
        vi_sizeerr();
        return;
    case DDB_EINVAL:
        vi_badname();
        return;
    case DDB_ECREATE: m = VM_FERRCREA; break;
    case DDB_EIO: m = VM_FERRRW; break;
    case DDB_ENOHANDLE: m = VM_FERRTMF; break;
    case DDB_EMAGIC: m = VM_FERRTYPE; break;
    case DDB_EDAMAGED: m = VM_FERRSTRUC; break;
    case DDB_ETYPE: m = VM_FERRWDATA; break;
    case DDB_EOLDFMT: m = VM_FERRNAFMT; break;
    case DDB_ELIMIT: m = VM_FERRLIMIT; break;
    case DDB_EFORMAT: m = VM_FERRICFMT; break;
    case DDB_ENOTFOUND: m = VM_FERRNOKEY; break;
    case DDB_EEXISTS: m = VM_FERREXKEY; break;
    case DDB_ENOFILE: m = VM_FERRNFILE; break;
    default: m = VM_FERROTHER; break;
    }
    hg_prtdialog(vi_msg(m));
}

// ---- Modal protocol -----------------------------------------------------------------------

void vi_acceptcb(Widget, XtPointer, XtPointer) { seldone = 1; }

void vi_cancelcb(Widget, XtPointer, XtPointer)
{
    // The first decision stands: a cancel that arrives after an acceptance does not overwrite it.
    if (seldone == 0)
        seldone = 2;
}

void vi_unmapcb(Widget, XtPointer, XtPointer)
{
    selunmap = 1;
    // The unmap also follows an OK, where seldone is already 1 and must stay so. If nothing was
    // decided, the window was closed some other way and that counts as cancel.
    if (seldone == 0)
        seldone = 2;
}

void vi_modalcallbacks(Widget w)
{
    XtAddCallback(w, XmNokCallback, vi_acceptcb, nullptr);
    XtAddCallback(w, XmNcancelCallback, vi_cancelcb, nullptr);
    XtAddCallback(w, XmNunmapCallback, vi_unmapcb, nullptr);
}

int vi_modal(Widget w, int buffered)
{
    if (buffered)
        grw_setbuffer(1);
    XtManageChild(w);
    // Without this reset the result of the previous dialog would end the loop before the user
    // could answer.
    seldone = selunmap = 0;
    // The dialog takes the keyboard focus once it is on the screen.
    gr_focus focus = {};
    while (seldone == 0) {
        gr_takefocus(&focus, XtWindow(XtParent(w)));
        callidle();
    }
    // A Motif box may already have unmanaged itself when its button was pressed, hence the test.
    if (XtIsManaged(w))
        XtUnmanageChild(w);
    // Waits for vi_unmapcb, so the focus is returned and buffering switched off only after the
    // dialog has been unmapped.
    while (!selunmap)
        callidle();
    gr_givefocus(&focus);
    if (buffered)
        grw_setbuffer(0);
    return seldone;
}

// Motif dialogs need both pull-down mode and an existing top-level widget. Without them vi_confmsg
// uses the popup and vi_dialaskparams returns -1.
int vi_dialsupport()
{
    return hg_winmenu && gr_toplevel ? 1 : 0;
}

// ---- Confirmation -------------------------------------------------------------------------

int vi_confirm()
{
    return vi_confmsg(vi_msg(VM_CONFIRM));
}

// The side-menu form: a popup with the two choices and a one-character answer.
static int sideconfirm(const char *prompt, int *ok)
{
    hg_showpop(0.25, 0.6, 0.75, 0.8);
    hg_prtpoptext(0, 0, vi_msg(VM_CONFPHEAD));
    hg_prtpoptext(hg_tprows - 1, 0, vi_msg(VM_CONFPREM));
    const char *no = vi_msg(VM_NOBUT);
    // Places the no choice two columns short of the right edge: with 40 columns and the 6
    // characters of "(Nein)" it starts at column 32. A text too long for the popup gives a
    // negative result and starts at 0.
    int nocol = hg_tpcols - 2 - (int)strlen(no);
    if (hg_prtpopchoice(2, 2, vi_msg(VM_YESBUT), vi_msg(VM_UACCEPT)) != 0 ||
        hg_prtpopchoice(2, nocol < 0 ? 0 : nocol, no, "") != 0) {
        // A failed choice leaves the popup open and perhaps the first choice registered, so both
        // are cleaned up before the error is reported.
        hg_restpop();
        hg_clrselitems();
        vi_sizeerr();
        return -1;
    }
    // Room for a one-character answer and its terminator.
    char ans[2];
    hg_readtext(prompt, ans, 1);
    hg_restpop();
    *ok = tolower((unsigned char)ans[0]) == (unsigned char)vi_msg(VM_UACCEPT)[0] && ans[0];
    return 0;
}

int vi_confmsg(const char *prompt)
{
    if (!prompt)
        prompt = vi_msg(VM_CONFIRM);
    char ans[VI_MAXNAME + 1];
    int ok = 0;
    const char *acc = vi_msg(VM_UACCEPT);
    if (hg_qrytextiact(ans, VI_MAXNAME)) {
        // Only the first character decides, and only the answer is lower-cased. With the accept
        // text "j" both "J" and "ja" confirm, while an accept text in capitals would never match.
        // The test of ans[0] keeps an empty answer from matching an empty accept text.
        ok = ans[0] && tolower((unsigned char)ans[0]) == (unsigned char)acc[0];
    } else if (vi_dialsupport()) {
        // The question itself appears in the dialog line; the box gets only a title and its
        // buttons.
        hg_prtdialog(prompt);
        if (!msgwd) {
            Arg a[2];
            XmString t = XmStringCreateLocalized(const_cast<char *>(vi_msg(VM_CONFPHEAD)));
            XtSetArg(a[0], XmNdialogTitle, t);
            XtSetArg(a[1], XmNnoResize, True);
            msgwd = XmCreateMessageDialog(gr_toplevel, const_cast<char *>(vi_msg(VM_CONFPHEAD)),
                                          a, 2);
            XmStringFree(t);
            XtUnmanageChild(XmMessageBoxGetChild(msgwd, XmDIALOG_HELP_BUTTON));
            XtUnmanageChild(XmMessageBoxGetChild(msgwd, XmDIALOG_SEPARATOR));
            // Done once, at creation. Adding the callbacks at each use would pile them up on the
            // reused box.
            vi_modalcallbacks(msgwd);
        }
        ok = vi_modal(msgwd, 1) == 1;
    } else if (sideconfirm(prompt, &ok) != 0) {
        // sideconfirm has already reported its error, so no second message follows and the command
        // counts as not confirmed.
        return 0;
    }
    hg_prtdialog(vi_msg(ok ? VM_CFYES : VM_CFNO));
    return ok;
}
