// Router options: the load after a layout load, the dialogs of the options
// menu, the kernel parameter prompts of the control and strategy menus, and
// the pass table.
#include "routerprog/kolb/kolbrin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/memalloc.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogprompt_int.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogwait.h"
#include "router/rkern.h"
#include "ulang/ulhooks.h"
#include "routerprog/rparam/rparam.h"

namespace kolbrin {

// Filled by epasssetup and worked through from first to last by epassrun. The meaning of v1 and v2
// depends on the type: type 2 uses both, types 3 and 6 only v1, the others neither.
route_pass rpassb[KB_NPASS];

namespace {

// Shows the kernel's error dialog and returns -1 in every case, so a caller can report and leave
// in one statement.
int kernfail()
{
    ruterr();
    return -1;
}

// A popup choice preselected at line def: the line, or -1 for a cancel.
int popup(int menu, int def)
{
    // Maps VF_CANCEL to -1 so that callers need only test for a negative line.
    int line = vf_menuline(menu, def);
    return line == VF_CANCEL ? -1 : line;
}

// A number of up to 5 characters: 0 with the value, -1 for an empty or
// bad answer (bad: the bad-value dialog).
int asknumber(const char *prompt, int *v, int *empty)
{
    // Room for 5 characters and the closing zero. The largest answer is 99999, so the later
    // conversion from long to int loses nothing.
    char ans[6];
    hg_readtext(prompt, ans, 5);
    *empty = ans[0] == 0;
    // No dialog is shown for an empty answer; the caller decides through the empty flag whether
    // that is an error. The value is not set on this path or on the bad-answer path, so it may be
    // used only after a return of 0.
    if (*empty)
        return -1;
    char *end;
    long n = strtol(ans, &end, 10);
    // strtol stops at the first character it cannot use, so "12x" leaves end at the x and is
    // refused as a whole.
    if (*end || end == ans) {
        vi_badvalue();
        return -1;
    }
    *v = (int)n;
    return 0;
}

} // namespace

// Type -1 marks a row as unused: epassrun skips it and passline shows it as "---".
void initpasstab()
{
    for (route_pass &p : rpassb)
        p = {-1, 0, 0};
}

int arfilepar()
{
    int n = cp.toplayer + 1;
    // The top layer counts from 0, so a top layer of 3 means 4 signal layers. A count outside 2 to
    // bmaxlayers is no error: the layer table just stays as it is.
    if (n >= 2 && n <= bmaxlayers && initlaytab(n) != 0)
        return kernfail();
    if (loadarpar(pfname, planname) != 0) {
        vi_fileerr();
        return -1;
    }
    // Has to follow loadarpar, because it hands the options just loaded to the kernel.
    if (setintarpar() != 0)
        return kernfail();
    return 0;
}

// ---- Options menu -----------------------------------------------------------------

int esetsiglaycnt()
{
    kbdialogd("MSGARCURLAY", bsiglayers);
    int e = popup(200, bsiglayers - 2);
    if (e < 0 || e + 2 > bmaxlayers || e >= 11)
        return 0;
    arlaydirty = 1;
    if (initlaytab(e + 2) != 0)
        return kernfail();
    // Reports bsiglayers as it stands after initlaytab, not the number chosen.
    kbdialogd("MSGARNEWLAY", bsiglayers);
    return 0;
}

int esetresol()
{
    int cur = bresol < 0 ? 10 : bresol;
    int e = popup(201, cur);
    if (e < 0 || e > 10)
        return 0;
    arlaydirty = 1;
    int old = bresol;
    bresol = e == 10 ? -1 : e;
    if (bresol < 0) {
        double inch = 0;
        r_getdist(4, &inch);
        // The factor 960 is undone when the value goes back to r_setdist, so both places must
        // agree: 0.025 becomes 24 here and 0.025 again there.
        double pitch = inch * 960.0;
        if (getdist(&pitch, kbmsg("MSGARGRID"), 0) != 0 || pitch <= 1e-20) {
            if (old < 0)
                return 0;
        }
        if (r_setdist(4, pitch / 960.0) != 0) {
            rp_clearkernerr();
            return kernfail();
        }
        bgriddist = pitch;
        // Width and distance each get half the grid, so their sum just equals it: a grid of 24
        // gives 12 and 12. The test for tight values in setlength is then still false.
        bstdwidth = bmindist = pitch / 2;
    } else {
        // The popup line is used directly as the row index, so the order of rp_restab and of popup
        // 201 must match.
        bgriddist = rp_restab[bresol].grid;
        bstdwidth = rp_restab[bresol].width;
        bmindist = rp_restab[bresol].mindist;
    }
    kbdialog("MSGARTRCPAR");
    return 0;
}

// Shared by the two prompts below; mindist only selects which confirmation is shown. A cancelled
// prompt returns 0 and changes nothing.
static int setlength(double *var, const char *prompt, int mindist)
{
    double v = *var;
    if (getdist(&v, prompt, 0) != 0)
        return 0;
    if (v <= 1e-20 || v >= bgriddist) {
        vi_badvalue();
        return -1;
    }
    arlaydirty = 1;
    *var = v;
    // Computed after the new value is stored, so it sees the new pair. With grid 24 and distance
    // 12, a width of 12 just fits, while 14 gives 26 and brings the message about a smaller
    // counterpart. The value is kept in both cases.
    int tight = bgriddist < bmindist + bstdwidth;
    if (mindist)
        kbdialog(tight ? "MSGARMDSMALL" : "MSGARMDOK");
    else
        kbdialog(tight ? "MSGARSWSMALL" : "MSGARSWOK");
    return 0;
}

int esetmindist()
{
    return setlength(&bmindist, kbmsg("MSGARMINDIST"), 1);
}

int esetstdwidth()
{
    return setlength(&bstdwidth, kbmsg("MSGARSTDWIDTH"), 0);
}

// A switch option: kernel parameter par by popup, the value = line + add.
static int setswitch(int par, int menu, int add, int *opt, int feed, int par2 = -1)
{
    // A value of -1 asks r_setpar for the current setting instead of changing it; echgrutpar uses
    // -2 and -3 in the same way for the limits.
    int cur = r_setpar(par, -1);
    int e = popup(menu, cur < 0 ? 0 : cur - add);
    if (e < 0)
        return 0;
    if (r_setpar(par, e + add) != 0 || (par2 >= 0 && r_setpar(par2, e + add) != 0)) {
        rp_clearkernerr();
        return kernfail();
    }
    *opt = e + add;
    // Set only for options that need the layout to be fed to the kernel again.
    if (feed)
        arlaydirty = 1;
    return 0;
}

int esetviagrid() { return setswitch(12, 203, 0, &bviagrid, 0); }
int esetsubgrid() { return setswitch(31, 210, 1, &bsubgrid, 1); }
int esetgridlessmode() { return setswitch(36, 213, 0, &bgridless, 1); }
// Parameters 23 and 24 always receive the same value.
int esetongrtraces() { return setswitch(23, 207, 0, &btrongrid, 0, 24); }
int epincontactmode() { return setswitch(30, 209, 0, &btrpinct, 1); }

// Edits latab directly, one layer per turn, and shows the list anew each time. Leaving the loop by
// any way leads to rebuildlaytab, so changes already made take effect even when the last prompt
// was cancelled.
int esiglayassign()
{
    static const char *const dirkeys[] = {"MSGARDIR0", "MSGARDIR1", "MSGARDIR2", "MSGARDIR3"};
    for (;;) {
        int n = 0;
        for (int l = 0; l < RP_NLAYERS && n < RP_MAXPOS; l++) {
            if (latab[l].dir < 0)
                continue;
            char t[40];
            snprintf(t, sizeof t, "(%2d) : %s", l + 1, kbmsg(dirkeys[latab[l].dir]));
            hg_setdyntext(52, n++, t);
        }
        hg_setdynlinecnt(52, n);
        hg_showmenu(52);
        int lay, empty;
        if (asknumber(kbmsg("MSGARLAYQ"), &lay, &empty) != 0)
            break;
        if (lay < 1 || lay > 100) {
            vi_badvalue();
            break;
        }
        lay--;
        int t = askchar(kbmsg("MSGARLAYTYPE"), "shva-");
        if (t == -1)
            continue;
        if (t < 0)
            break;
        int dir = t == 4 ? -1 : t;
        // n still holds the number of layers listed above. At the limit only a layer that is not
        // yet in use is refused; changing or removing a used one stays possible.
        if (n >= bmaxlayers && dir != -1 && latab[lay].dir < 0) {
            kbdialog("MSGARMANYLAY");
            break;
        }
        // Only adding or removing a layer calls for a new feed here; a mere change of direction
        // does not.
        if (arinitdone && (dir < 0) != (latab[lay].dir < 0))
            arlaydirty = 1;
        latab[lay].dir = dir;
    }
    hg_remmenu(52);
    int r = rebuildlaytab();
    if (r < 0)
        return kernfail();
    if (r == 1)
        kbdialog("MSGARMANYLAY");
    else if (r == 2)
        kbdialog("MSGARFEWLAY");
    return 0;
}

// ---- Kernel parameters --------------------------------------------------------------

int echgrutpar(int par, const char *labelkey)
{
    int cur = r_setpar(par, -1), lo = r_setpar(par, -2), hi = r_setpar(par, -3);
    char prompt[120];
    snprintf(prompt, sizeof prompt, kbmsg("MSGARPARQ"), kbmsg(labelkey), cur, lo, hi);
    int v, empty;
    if (asknumber(prompt, &v, &empty) != 0) {
        // asknumber stays silent on an empty answer but has already shown the dialog for a bad
        // one, so this keeps it to one message.
        if (empty)
            vi_badvalue();
        return -1;
    }
    if (v < lo || v > hi) {
        vi_badvalue();
        return -1;
    }
    if (r_setpar(par, v) != 0) {
        rp_clearkernerr();
        return kernfail();
    }
    // Keeps the binding's copy of this parameter equal to the kernel's value.
    if (par == 2)
        btrviamax = v;
    kbdialog("MSGARACCEPT");
    return 0;
}

// The popup line is the parameter value itself, without an offset. A cancel counts as success.
int echgrutpopup(int par, int menu)
{
    int cur = r_setpar(par, -1);
    int e = popup(menu, cur < 0 ? 0 : cur);
    if (e < 0)
        return 0;
    if (r_setpar(par, e) != 0) {
        rp_clearkernerr();
        return kernfail();
    }
    return 0;
}

int erutcostdial()
{
    // Runs parallel to labels: the entry at index 6, parameter 13, is labelled by MSGKL707. A new
    // cost needs an entry at the same place in both lists.
    static const int pars[] = {3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 32, 38, 39};
    static const char *const labels[] = {"MSGKL701", "MSGKL702", "MSGKL703", "MSGKL704",
                                         "MSGKL705", "MSGKL706", "MSGKL707", "MSGKL708",
                                         "MSGKL709", "MSGKL710", "MSGKL711", "MSGKL712",
                                         "MSGKL713"};
    const int n = (int)(sizeof pars / sizeof pars[0]);
    vi_paramdesc *d = static_cast<vi_paramdesc *>(m_malloc(sizeof(vi_paramdesc) * n));
    if (!d) {
        vi_sizeerr();
        return -1;
    }
    memset(d, 0, sizeof(vi_paramdesc) * n);
    for (int i = 0; i < n; i++) {
        int lo = r_setpar(pars[i], -2), hi = r_setpar(pars[i], -3);
        d[i].flags = lo > 1 ? 1410 : 1922;
        d[i].imin = lo;
        d[i].imax = hi;
        d[i].ival = r_setpar(pars[i], -1);
        snprintf(d[i].label, sizeof d[i].label, " : %.40s (%d..%d)", kbmsg(labels[i]), lo, hi);
    }
    int r = vi_dialaskparams(d, n, kbmsg("MSGARCOSTT"), cddispmode, VF_MMPERDSU);
    if (r == 0) {
        // Stops at the first refused value; those set before it stay in force. The loop does not
        // return directly, so that d is still freed below.
        for (int i = 0; i < n && r == 0; i++) {
            if (r_setpar(pars[i], d[i].ival) != 0) {
                rp_clearkernerr();
                ruterr();
                r = -1;
            }
        }
        if (r == 0)
            kbdialog("MSGARACCEPT");
    }
    m_free(d);
    return r;
}

// ---- Pass table ---------------------------------------------------------------------------

static const char passletters[] = "eviscro-";

static void passline(int i, char *t, size_t n)
{
    static const char *const keys[] = {"MSGARPT0", "MSGARPT1", "MSGARPT2", "MSGARPT3",
                                       "MSGARPT4", "MSGARPT5", "MSGARPT6", "MSGARPT7"};
    const route_pass &p = rpassb[i];
    // Both the unused mark -1 and the "-" answer, stored as 7, are shown as "---".
    int ty = p.type < 0 || p.type > 7 ? 7 : p.type;
    if (ty == 2)
        snprintf(t, n, "%2d : %s(%d,%d)", i + 1, kbmsg(keys[ty]), p.v1, p.v2);
    else if (ty == 3 || ty == 6)
        snprintf(t, n, "%2d : %s(%d)", i + 1, kbmsg(keys[ty]), p.v1);
    else
        snprintf(t, n, "%2d : %s", i + 1, kbmsg(keys[ty]));
}

// Accepts 0 to 999 and returns -1 for anything else, so callers test for a negative result.
int getpasspar(const char *prompt)
{
    int v, empty;
    if (asknumber(prompt, &v, &empty) != 0 || v < 0 || v >= 1000) {
        if (empty || (v < 0 || v >= 1000))
            vi_badvalue();
        return -1;
    }
    return v;
}

int epasssetup()
{
    int def = 0;
    for (;;) {
        char t[60];
        for (int i = 0; i < KB_NPASS; i++) {
            passline(i, t, sizeof t);
            hg_setdyntext(52, i, t);
        }
        hg_setdyntext(52, KB_NPASS, kbmsg("MSGDISP13"));
        hg_setdynlinecnt(52, KB_NPASS + 1);
        int row = stdmenumouse(52, def, 1);
        if (row == VF_REPEAT)
            continue;
        if (row < 0 || row >= KB_NPASS)
            break;
        def = row;
        // The position of the typed letter in passletters is the pass type: "e" gives 0, "i" 2 and
        // "o" 6. An answer of -1 shows the table again, any other negative one ends the dialog.
        int ty = askchar(kbmsg("MSGARPASSQ"), passletters);
        if (ty == -1)
            continue;
        if (ty < 0)
            break;
        int v1 = 0, v2 = 0;
        if (ty == 2 || ty == 3) {
            v1 = getpasspar(kbmsg("MSGARCHAN"));
            if (v1 < 0)
                break;
        }
        if (ty == 2) {
            v2 = getpasspar(kbmsg("MSGARVIAMAX"));
            if (v2 < 0)
                break;
        }
        if (ty == 6) {
            v1 = getpasspar(kbmsg("MSGAROPTCNT"));
            if (v1 < 0)
                break;
        }
        // Written only after all prompts have been answered, so a break above leaves the row
        // unchanged.
        rpassb[row] = {ty, v1, v2};
        def = row + 1 < KB_NPASS ? row + 1 : row;
    }
    hg_remmenu(52);
    return 0;
}

int epassrun()
{
    if (planclass != DDB_CL_LAYOUT)
        return illcall();
    static const char *const start[] = {"", "MSGARFULL", "MSGARIP", "MSGARSVP",
                                        "MSGARCP", "MSGARRP", "MSGAROPT"};
    // Cleared here so that a stop from an earlier run does not end this one after its first pass.
    armstopflag = 0;
    for (int i = 0; i < KB_NPASS; i++) {
        const route_pass &p = rpassb[i];
        if (p.type < 0 || p.type > 6)
            continue;
        if (p.type == 0) {
            // The load pass can run only while the layout has not yet been given to the kernel;
            // otherwise the whole run ends here.
            if (arloaddone) {
                nochange();
                return -1;
            }
            kbdialog("MSGARLOAD");
            if (initrouter(1) != 0)
                return -1;
        } else {
            kbdialog(start[p.type]);
            if (initrouter(0) != 0)
                return -1;
            int r = 0;
            switch (p.type) {
            case 1:
                r = r_route();
                break;
            case 2:
                r = r_iroute(p.v1, p.v2);
                break;
            case 3:
                r = r_svroute(p.v1);
                break;
            case 4:
                r = r_croute();
                break;
            case 5:
                r = r_ruroute();
                break;
            case 6:
                // Repeats the optimizer v1 times, but ends early on an error or a confirmed stop.
                // With v1 at 0 nothing runs and the pass counts as successful.
                for (int k = 0; k < p.v1 && r == 0 && !armstopflag; k++)
                    r = r_optimize();
                break;
            }
            if (r != 0)
                return kernfail();
        }
        // A stop skips the remaining rows and still returns 0.
        if (armstopflag)
            break;
    }
    return 0;
}

void nochange()
{
    kbdialog("MSGARNOCHG");
}

} // namespace kolbrin
