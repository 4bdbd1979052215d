// The placement menu functions: placement runs, swap optimisation, the mode
// popups and value prompts of the kernel parameters, and the kernel's error
// dialog.
#include "routerprog/plcbind/plcbind.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/ddbclass.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogprompt_int.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "routerprog/aplc.h"
#include "ulang/ulhooks.h"

// Runs the placement menu commands: each one opens the kernel through applc or only changes its
// parameters, and reports the outcome in a dialog. The placing and swapping commands first check
// that a layout is loaded, open an undo step, feed and run the kernel, end it and redraw. Failures
// after the feed starts go through kernfail, which shows the dialog before it ends the kernel. The
// texts below are printf formats, so a replacement must keep the number, order and type of the
// conversions that its caller fills.
const char *const plcmsgdefault[PB_NMSG][2] = {
    {"MSGAPABORT", "Autoplace abgebrochen!"},
    {"MSGAPACCEPT", "Der neue Wert wurde akzeptiert."},
    {"MSGAPE3", "Die Options-Vorgaben widersprechen sich!"},
    {"MSGAPE4", "Abbruch aufgrund vorangegangener Fehler!"},
    {"MSGAPE5", "Interner Fehler =%d= ! (Bitte Melden!)"},
    {"MSGAPE128", "Fehlerhafte Polygondaten!"},
    {"MSGAPEGEN", "Allgemeiner Placerfehler!"},
    {"MSGAPEXPQ", "Expansionswert (%5.2fmm) ? "},
    {"MSGAPNOERR", "Es wurden keine Fehler festgestellt."},
    {"MSGAPPARQ", "%s : %d (%d..%d) ? "},
    {"MSGAPPASSES", "Anzahl Durchgaenge"},
    {"MSGAPPINQ", "Pinanzahlgewichtung [0.0,1.0] (%.2f) ? "},
    {"MSGAPRETRY", "Anzahl Retrydurchgaenge"},
    {"MSGAPSEGQ", "Segmentpassung [0.0,1.0] (%.2f) ? "},
    {"MSGAPSTART", "Startpunkt fuer Plazierung waehlen!"},
    {"MSGAPSTPART", "Pass : %d/%d Bauteile : %d/%d.\n"},
    {"MSGAPSTPIN", "Pass : %d/%d Swap-Pins : %d/%d.\n"},
    {"MSGAPUNPLC", "%d Bauteile konnten nicht plaziert werden!"},
    {"MSGKP132L00", "Nur &Bauteil Swap"},
    {"MSGKP132L01", "Nur Pin/&Gate Swap"},
    {"MSGKP132L02", "Beide &Swaps"},
    {"MSGKP132L03", "&Keine Swaps"},
    {"MSGKP134L00", "&Kein SMD-Spiegeln"},
    {"MSGKP134L01", "&SMD-Spiegeln"},
    {"MSGKP135L00", "&0- 90 Grad Rot."},
    {"MSGKP135L01", "0-270 Grad &Rot."},
};

// The keys MSGKP132, MSGKP134 and MSGKP135 above carry these numbers, so a popup given another
// number needs line texts under matching keys.
int plcmenuswap = 132, plcmenumirr = 134, plcmenurot = 135;

namespace {

// Callers ask this before l_savestate and applc, so a refusal neither opens an undo step nor
// touches the kernel.
int needlayout()
{
    if (planclass != DDB_CL_LAYOUT) {
        illcall();
        return -1;
    }
    return 0;
}

// A kernel failure: its dialog, the kernel ended.
int kernfail()
{
    // The dialog comes first because plcerr reads a_errstat and a_interr, which must still
    // describe the failure and not the ending of the kernel.
    plcerr();
    a_term();
    return -1;
}

// The text under key must hold exactly one int conversion, as MSGAPE5 and MSGAPUNPLC do.
void dialogd(const char *key, int d)
{
    char t[160];
    snprintf(t, sizeof t, vogmsg(key), d);
    hg_prtdialog(t);
}

// A popup preselected at def until a line of it or an answer outside its
// lines: the line, or -1.
int modepopup(int menu, int def, int lines)
{
    for (;;) {
        int l = vf_menuline(menu, def);
        if (l == 9001)
            continue;
        // Callers take -1 as leaving the setting alone, not as an error.
        return l >= 0 && l < lines ? l : -1;
    }
}

// The kernel opened, fed and run by run; ended in every case.
template <typename F> int kernrun(F run)
{
    // The undo step opens before the feed because the kernel's callbacks change the layout while
    // it is running.
    l_savestate();
    if (applc() != 0 || run() != 0)
        return kernfail();
    if (a_term() != 0)
        return kernfail();
    updatescreen();
    return 0;
}

} // namespace

void plcerr()
{
    switch (a_errstat) {
    case A_ENOMEM:
        vi_sizeerr();
        return;
    case A_ERANGE:
        hg_prtdialog(vogmsg("MSGAPE3"));
        return;
    case A_EPREV:
        hg_prtdialog(vogmsg("MSGAPE4"));
        return;
    case A_EINTERN:
        dialogd("MSGAPE5", a_interr);
        return;
    // The feed sets this status through reported() after showing its own dialog; a second one here
    // would repeat it.
    case A_ECALLBACK:
        return;
    case A_EPOLY:
        hg_prtdialog(vogmsg("MSGAPE128"));
        return;
    // Also takes the status -1 that the feed sets when the bounds of a text cannot be found.
    default:
        hg_prtdialog(vogmsg("MSGAPEGEN"));
    }
}

// Modes 1 and 2 need a start point, asked for before the undo step so that an abort leaves nothing
// to undo or end. Mode 0 passes 0, 0 to a_sitefix.
int eplcinitial(int mode)
{
    if (needlayout() != 0)
        return -1;
    double px = 0, py = 0;
    if (mode == 1 || mode == 2) {
        hg_prtdialog(vogmsg("MSGAPSTART"));
        if (inpoint(0, 0, 0) != 0) {
            hg_prtdialog(vogmsg("MSGAPABORT"));
            return -1;
        }
        px = hg_mswsx;
        py = hg_mswsy;
    }
    l_savestate();
    if (applc() != 0)
        return kernfail();
    // Copies, because a_setdist takes an address and can write through it, as the query in
    // eplcchgdist shows; the user's input grid must not change.
    double gx = gridxinp, gy = gridyinp;
    if (a_setpar(A_GRIDMODE, griddis ? 0 : 1) != 0 || a_setdist(A_GRIDX, &gx) != 0 ||
        a_setdist(A_GRIDY, &gy) != 0)
        return kernfail();
    int unplaced = 0;
    if (a_sitefix(mode, px, py, &unplaced) != 0)
        return kernfail();
    // Only full placement adds a swap pass; the redraw before it shows the placed parts while the
    // swaps run.
    if (mode == 0) {
        updatescreen();
        if (a_multiswap() != 0)
            return kernfail();
    }
    if (a_term() != 0)
        return kernfail();
    updatescreen();
    // A run stopped by the user leaves parts off the board that the kernel
    // does not count as failed: the count shown is never below the netlist
    // parts still without a reference.
    int left = 0;
    for (int k = 0; k < cpartn; k++) {
        lay_figure_node *at;
        left += !l_nrefsearch(cpartl[k]->name, &at);
    }
    // If the kernel reports 2 failed parts but 5 netlist parts have no reference, the message says
    // 5.
    if (left > unplaced)
        unplaced = left;
    if (unplaced)
        dialogd("MSGAPUNPLC", unplaced);
    else
        hg_prtdialog(vogmsg("MSGAPNOERR"));
    return 0;
}

int eplcsingleopt()
{
    if (needlayout() != 0)
        return -1;
    return kernrun(a_autoswap);
}

// Takes the same route as eplcsingleopt but with a_multiswap, the pass that also finishes a full
// eplcinitial.
int eplcmulopt()
{
    if (needlayout() != 0)
        return -1;
    return kernrun(a_multiswap);
}

int eplcselmirrmode()
{
    // A value of -1 asks for the current setting without changing it. No layout is needed, since
    // only a kernel parameter is involved.
    int cur = a_setpar(A_MIRRMODE, -1);
    if (cur < 0)
        return kernfail();
    int l = modepopup(plcmenumirr, cur, 2);
    // The popup line number is itself the parameter value, so the order of the lines must match
    // the kernel's values 0 and 1.
    if (l >= 0 && a_setpar(A_MIRRMODE, l) != 0)
        return kernfail();
    return 0;
}

int eplcselrotmode()
{
    int cur = a_setpar(A_ROTMODE, -1);
    if (cur < 0)
        return kernfail();
    int l = modepopup(plcmenurot, cur, 2);
    if (l >= 0 && a_setpar(A_ROTMODE, l) != 0)
        return kernfail();
    return 0;
}

int eplcselswapmode()
{
    int ps = a_setpar(A_PARTSWAPEN, -1), pg = a_setpar(A_PGSWAPEN, -1);
    if (ps < 0 || pg < 0)
        return kernfail();
    // Lines: part swap only, pin/gate swap only, both, none.
    int def = ps ? (pg ? 2 : 0) : (pg ? 1 : 3);
    int l = modepopup(plcmenuswap, def, 4);
    if (l < 0)
        return 0;
    if (a_setpar(A_PARTSWAPEN, l == 0 || l == 2) != 0 ||
        a_setpar(A_PGSWAPEN, l == 1 || l == 2) != 0)
        return kernfail();
    return 0;
}

int eplcchgpar(int index, const char *label)
{
    // The arguments -1, -2 and -3 query the current value, the lower and the upper bound, so a
    // negative result can only mean failure here.
    int cur = a_setpar(index, -1), lo = a_setpar(index, -2), hi = a_setpar(index, -3);
    if (cur < 0 || lo < 0 || hi < 0)
        return kernfail();
    char prompt[160], ans[6];
    snprintf(prompt, sizeof prompt, vogmsg("MSGAPPARQ"), label, cur, lo, hi);
    hg_readtext(prompt, ans, 5);
    char *end;
    long v = strtol(ans, &end, 10);
    // Empty input and trailing characters such as in 12x are refused; both bounds themselves are
    // accepted.
    if (!ans[0] || *end || v < lo || v > hi) {
        vi_badvalue();
        return -1;
    }
    if (a_setpar(index, (int)v) != 0)
        return kernfail();
    hg_prtdialog(vogmsg("MSGAPACCEPT"));
    return 0;
}

// The prompt is a format with one double conversion for the current value; the caller supplies it.
int eplcchgdist(int index, const char *prompt)
{
    // A negative value makes a_setdist store the current setting in v instead of changing it.
    double v = -1;
    if (a_setdist(index, &v) != 0)
        return kernfail();
    if (index == A_EXPANDVAL) {
        if (getdist(&v, prompt, 0) != 0)
            return -1;
    } else {
        char p[160], ans[9];
        snprintf(p, sizeof p, prompt, v);
        hg_readtext(p, ans, 8);
        char *end;
        double d = strtod(ans, &end);
        // Written as a negated range test so that a NaN, which strtod can read, is refused as
        // well.
        if (!ans[0] || *end || !(d >= 0 && d <= 1)) {
            vi_badvalue();
            return -1;
        }
        v = d;
    }
    if (a_setdist(index, &v) != 0)
        return kernfail();
    hg_prtdialog(vogmsg("MSGAPACCEPT"));
    return 0;
}

// Resets the variables of this binding only; the kernel's parameters are not touched.
void plcreset()
{
    apsaveflag = 0;
    appartid = 0;
    plcmenuswap = 132;
    plcmenumirr = 134;
    plcmenurot = 135;
    plcfeedhook = nullptr;
}
