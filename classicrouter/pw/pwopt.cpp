// The batch router's settings dialogs, the kernel parameter prompts, the
// layer assignment, the load, the routing runs and the pass table.
#include "classicrouter/pw/pw.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "classicrouter/pwcore.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "router/rkern.h"
#include "routerprog/rparam/rparam.h"

namespace pathwiz {

namespace {

#define CANCELCHAR 3            // the cancel answer of a text prompt

// Shows the kernel error, then clears it; ruterr reads r_errstat, so the message must come first.
// The fixed result -1 lets callers write return kernfail().
int kernfail()
{
    ruterr();
    rp_clearkernerr();
    return -1;
}

// A popup choice preselected at line def: the line, or -1 for a cancel.
int popup(int menu, int def)
{
    int code;
    do
        code = stdmenumouse(menu, def, 0);
    while (code == HG_NOLASTCMD);
    // Other negative codes count as a cancel too, so callers need only test for a value below 0.
    return code == HG_CANCELSEL || code < 0 ? -1 : code;
}

// The index of the answer among letters: -1 empty, -2 aborted.
int askchar(const char *prompt, const char *letters)
{
    for (;;) {
        char ans[2];
        hg_readtext(prompt, ans, 1);
        if (ans[0] == CANCELCHAR)
            return -2;
        // An empty answer must leave here: strchr would find the terminating null of letters and
        // return an index past the last letter.
        if (!ans[0])
            return -1;
        // Answers are lowered first, so letters must be given in lower case. An unknown letter
        // repeats the prompt.
        const char *p = strchr(letters, tolower((unsigned char)ans[0]));
        if (p)
            return (int)(p - letters);
    }
}

// A number 0..999 of the pass table editor: -1 when none was given.
int asknum(const char *key)
{
    char ans[6];
    hg_readtext(pwmsg(key), ans, 5);
    // An empty or cancelled answer is no number for strtocard, so it is reported as a bad value
    // too.
    int v = strtocard(ans);
    if (v < 0 || v > 999) {
        vi_badvalue();
        return -1;
    }
    return v;
}

int loadfail(int r)
{
    if (r == -2)
        kernfail();
    else
        vi_fileerr();
    return -1;
}

// A run of the kernel on the loaded job (loaded now when needed).
int runone(const pw_pass &p)
{
    // Set by runpass only when it returns -1: -1 for the database, -2 for the kernel.
    int why;
    mstopflag = 0;
    statreset();
    int r = runpass(p, &why);
    if (r == -1)
        return loadfail(why);
    if (r == -2)
        return kernfail();
    if (r == 1) {
        pwdialog("MSGNOCHANGE");
        return -1;
    }
    jobshown = 1;
    return 0;
}

} // namespace

void setdefaults()
{
    initroutpar();
    rp_notrouted = -5;
    bpartside = 2;
    curzoom = 1.0;
    // 1.5 mm in database units (1.5 * PW_MMPERUNIT).
    widedrawwidth = 56.69291338582678;
    for (int &c : coltbstd)
        c = 0;
    coltbstd[0] = 4;
    coltbstd[1] = 2;
    coltbstd[2] = 5;
    coltbstd[3] = 3;
    coltbspc[0] = 6;
    coltbspc[1] = 1;
    coltbspc[2] = 0;
    coltbspc[3] = 13;
}

int filepar()
{
    if (readlaypar(dfilename, dboardname) != 0 || loadarpar(dfilename, dboardname) != 0) {
        vi_fileerr();
        return -1;
    }
    if (setintarpar() != 0)
        return kernfail();
    return 0;
}

// *v supplies the value shown in the prompt and takes the answer, both in database units; on -1 it
// is unchanged. The prompt is a format for one double in mm. A cancel returns -1 silently, a
// malformed number after vi_badvalue.
int getdist(double *v, const char *prompt, int negative)
{
    char p[HG_MAXDIALTEXT + 1], ans[11];
    snprintf(p, sizeof p, prompt, *v / PW_MMPERUNIT);
    hg_readtext(p, ans, 10);
    if (!ans[0] || ans[0] == CANCELCHAR)
        return -1;
    size_t n = strlen(ans);
    int inch = 0;
    // A trailing inch sign selects 960 units per inch instead of mm: 0.1" and 2.54 both give 96.
    if (ans[n - 1] == '"') {
        ans[--n] = 0;
        inch = 1;
    }
    const char *s = ans;
    if (*s == '-') {
        if (!negative) {
            vi_badvalue();
            return -1;
        }
        s++;
    }
    // Any bad character or second point sets digits to -1000, which the few characters left cannot
    // bring above 0. A lone point or sign fails as well, having no digit.
    int digits = 0, points = 0;
    for (const char *c = s; *c; c++) {
        if (isdigit((unsigned char)*c))
            digits++;
        else if (*c == '.' && !points)
            points++;
        else
            digits = -1000;
    }
    if (digits <= 0) {
        vi_badvalue();
        return -1;
    }
    *v = atof(ans) * (inch ? 960.0 : PW_MMPERUNIT);
    return 0;
}

// Accepts plain digits from 0 to 29999, leading zeros included; anything else, such as a sign, a
// blank or 30000, gives -1.
int strtocard(const char *text)
{
    size_t n = strlen(text);
    if (n == 0 || n > 5)
        return -1;
    for (size_t i = 0; i < n; i++)
        if (!isdigit((unsigned char)text[i]))
            return -1;
    if (n == 5 && text[0] > '2')
        return -1;
    return atoi(text);
}

int rchangepar(int idx, const char *label)
{
    // The arguments -1, -2 and -3 query the current value, the lower and the upper limit.
    int cur = r_setpar(idx, -1), lo = r_setpar(idx, -2), hi = r_setpar(idx, -3);
    char p[HG_MAXDIALTEXT + 1], ans[6];
    snprintf(p, sizeof p, pwmsg("MSGPARFMT"), label, cur, lo, hi);
    hg_readtext(p, ans, 5);
    int neg = ans[0] == '-';
    int v = strtocard(ans + neg);
    if (v < 0 || (neg && v != 0 && -v < lo)) {
        vi_badvalue();
        return -1;
    }
    if (neg)
        v = -v;
    if (v < lo || v > hi) {
        vi_badvalue();
        return -1;
    }
    if (r_setpar(idx, v) != 0)
        return kernfail();
    // Parameter 2 is also held in btrviamax, which must follow the kernel's value.
    if (idx == 2)
        btrviamax = v;
    pwdialog("MSGVALOK");
    return 0;
}

int echoice(int menu, int par, int add, int *keep)
{
    int cur = r_setpar(par, -1);
    int e = popup(menu, cur - add < 0 ? 0 : cur - add);
    if (e < 0)
        return -1;
    if (r_setpar(par, e + add) != 0)
        return kernfail();
    if (keep)
        *keep = e + add;
    return 0;
}

int esetsiglaycnt()
{
    pwdialogd("MSGCURLAY", bsiglayers);
    int e = popup(100, bsiglayers - 2);
    if (e < 0 || e > 10 || e + 2 > bmaxlayers)
        return 0;
    if (initlaytab(e + 2) != 0)
        return kernfail();
    pwdialogd("MSGNEWLAY", bsiglayers);
    return 0;
}

int esetresol()
{
    int e = popup(101, bresol < 0 ? 10 : bresol);
    if (e < 0 || e > 10)
        return 0;
    int old = bresol;
    if (e == 10) {
        double inch = 0;
        r_getdist(4, &inch);
        double pitch = inch * 960.0;
        // Without a usable answer an own grid already in force stays as it is. Coming from a
        // standard grid, the kernel's present distance is taken instead, computed afresh because
        // getdist may have stored a zero in pitch.
        if (getdist(&pitch, pwmsg("MSGASKGRID"), 0) != 0 || pitch <= 1e-20) {
            if (old < 0)
                return 0;
            pitch = inch * 960.0;
        }
        if (r_setdist(4, pitch / 960.0) != 0)
            return kernfail();
        bresol = -1;
        bgriddist = pitch;
        // Width and distance share the grid evenly: a pitch of 48 units gives 24 each.
        bstdwidth = bmindist = pitch / 2;
    } else {
        bresol = e;
        bgriddist = rp_restab[e].grid;
        bstdwidth = rp_restab[e].width;
        bmindist = rp_restab[e].mindist;
    }
    pwdialog("MSGTRCPAR");
    return 0;
}

namespace {

int setlength(double *var, const char *prompt, int mindist)
{
    double v = *var;
    if (getdist(&v, prompt, 0) != 0)
        return 0;
    if (v <= 1e-20 || v >= bgriddist) {
        vi_badvalue();
        return -1;
    }
    *var = v;
    // Computed after the assignment, as var is one of the two addends. With a grid of 48, 24 + 30
    // exceeds it: the value is kept, but the message says so.
    int tight = bmindist + bstdwidth > bgriddist;
    if (mindist)
        pwdialog(tight ? "MSGMDSMALL" : "MSGMDOK");
    else
        pwdialog(tight ? "MSGSWSMALL" : "MSGSWOK");
    return 0;
}

} // namespace

int esetmindist()
{
    return setlength(&bmindist, pwmsg("MSGASKMINDIST"), 1);
}

int esetstdwidth()
{
    return setlength(&bstdwidth, pwmsg("MSGASKSTDWIDTH"), 0);
}

int rsiglayassign()
{
    for (;;) {
        hg_clrwstext();
        int listed = 0;
        for (int l = 0; l < RP_NLAYERS && listed < RP_MAXPOS; l++) {
            if (latab[l].pos < 0)
                continue;
            char key[16], line[64];
            snprintf(key, sizeof key, "MSGLAYT%d", latab[l].dir & 3);
            snprintf(line, sizeof line, pwmsg("MSGLAYLINE"), l + 1, pwmsg(key));
            hg_prtwstext(listed, 0, line);
            listed++;
        }
        char ans[6];
        hg_readtext(pwmsg("MSGASKLAYER"), ans, 5);
        if (!ans[0] || ans[0] == CANCELCHAR)
            break;
        int l = strtocard(ans);
        if (l < 1 || l > RP_NLAYERS) {
            vi_badvalue();
            break;
        }
        l--;
        // The index of the letter is the direction stored in latab, matching MSGLAYT0 to MSGLAYT3;
        // 4 takes the layer out.
        int t = askchar(pwmsg("MSGASKLAYTYP"), "shva-");
        if (t == -2)
            break;
        if (t == -1)
            continue;
        int nowrouted = latab[l].pos >= 0, routed = t != 4;
        if (listed >= bmaxlayers && t != 4 && !nowrouted) {
            pwdialog("MSGMANYLAY");
            break;
        }
        // Once the job is loaded the set of routing layers is fixed; only the direction of a layer
        // already in use may change.
        if (loaddone && nowrouted != routed) {
            pwdialog("MSGNOCHANGE");
            break;
        }
        if (routed) {
            latab[l].dir = t;
            if (!nowrouted)
                latab[l].pos = RP_MAXPOS;        // a position comes with the renumbering
        } else {
            latab[l].dir = -1;
            latab[l].pos = -1;
        }
    }
    hg_clrwstext();
    afterpopup();
    // Every way out of the loop ends here, a cancel too, so changes already entered are kept and
    // renumbered.
    int r = rebuildlaytab();
    if (r == 1)
        pwdialog("MSGMANYLAY");
    else if (r == 2)
        pwdialog("MSGFEWLAY");
    else if (r < 0)
        return kernfail();
    return 0;
}

int loadplace(int all)
{
    int r = loadcore(all);
    if (r != 0) {
        // The error code is saved because termrouter may report and clear an error of its own, and
        // loadfail needs the one that stopped the load.
        int st = r == -2 ? r_errstat : d_errstat;
        int kern = r == -2;
        termrouter();
        if (kern)
            r_errstat = st;
        else
            d_errstat = st;
        return loadfail(r);
    }
    jobshown = 1;
    eoverview(0);
    return 0;
}

void termrouter()
{
    int r = termcore();
    if (r == -1)
        kernfail();
    else if (r == -2)
        vi_fileerr();
}

void ruterr()
{
    static const struct {
        int st;
        const char *key;
    } tab[] = {
        {3, "MSGRERRPAR"},     {4, "MSGRERRPREV"},   {6, "MSGRERRSWAP"},  {128, "MSGRERRPOLY"},
        {129, "MSGRERRDSTK"},  {130, "MSGRERRNSTK"}, {131, "MSGRERRDPAD"}, {132, "MSGRERRBPIN"},
        {133, "MSGRERRTMCOP"}, {134, "MSGRERRNPIN"}, {135, "MSGRERRPTREE"}, {136, "MSGRERRIVCON"},
        {137, "MSGRERRSCCOP"}, {138, "MSGRERRSCPIN"}, {139, "MSGRERRVSTK"}, {140, "MSGRERRBPATH"},
        {141, "MSGRERRBVIA"},  {142, "MSGRERRDCON"}, {143, "MSGRERRNVIA"}, {144, "MSGRERRDPART"},
        {145, "MSGRERRNPART"}, {146, "MSGRERRNPPIN"}, {147, "MSGRERRDSWAP"}, {148, "MSGRERRNCON"},
    };
    if (r_errstat == RS_MEMORY) {
        vi_sizeerr();
        return;
    }
    if (r_errstat == RS_HOST) {
        vi_fileerr();
        return;
    }
    if (r_errstat == RS_INTERNAL) {
        pwdialogd("MSGRERRINT", r_interr);
        return;
    }
    for (const auto &t : tab)
        if (t.st == r_errstat) {
            // arelemname holds the last name record read from the job; it appears where the text
            // has a %s.
            pwdialogs(t.key, arelemname);
            return;
        }
    pwdialog("MSGRERROTHER");
}

int efullroute()
{
    return runone({1, 0, 0});
}

int eoptimize()
{
    // One optimiser pass.
    return runone({6, 1, 0});
}

int eloadlayout()
{
    // Tested before runone, so a refused load leaves the stop flag and the statistics alone.
    if (loaddone) {
        pwdialog("MSGNOCHANGE");
        return -1;
    }
    return runone({0, 0, 0});
}

int rrestart()
{
    if (!confirm())
        return 0;
    // termcore clears loaddone, so the layer set can be changed and a layout loaded again.
    termrouter();
    hg_clearws();
    return 0;
}

int rpasssetup()
{
    int sel = 0;
    for (;;) {
        for (int i = 0; i < PW_NPASS; i++) {
            char line[40];
            const pw_pass &p = rpassb[i];
            if (p.type < 0 || p.type > 6)
                snprintf(line, sizeof line, "%2d : %s", i + 1, pwmsg("MSGPASSNONE"));
            else if (p.type == 2)
                snprintf(line, sizeof line, "%2d : %s(%d,%d)", i + 1, pw_passname[2], p.par1,
                         p.par2);
            else if (p.type == 3 || p.type == 6)
                snprintf(line, sizeof line, "%2d : %s(%d)", i + 1, pw_passname[p.type], p.par1);
            else
                snprintf(line, sizeof line, "%2d : %s", i + 1, pw_passname[p.type]);
            hg_setdyntext(PW_PASSMENU, i, line);
        }
        hg_setdyntext(PW_PASSMENU, PW_NPASS, pwmsg("MSGPASSEND"));
        int e = popup(PW_PASSMENU, sel);
        if (e < 0 || e >= PW_NPASS)
            return 0;
        // The letter's index is the pass type, e = 0 to o = 6; the dash, 7, empties the entry.
        int t = askchar(pwmsg("MSGASKPASS"), "eviscro-");
        if (t == -2)
            return 0;
        if (t == -1)
            continue;
        pw_pass p = {t == 7 ? -1 : t, 0, 0};
        if (t == 2) {
            if ((p.par1 = asknum("MSGASKCHAN")) < 0 || (p.par2 = asknum("MSGASKVMAX")) < 0)
                continue;
        } else if (t == 3) {
            if ((p.par1 = asknum("MSGASKCHAN")) < 0)
                continue;
        } else if (t == 6) {
            if ((p.par1 = asknum("MSGASKOPTN")) < 0)
                continue;
        }
        // Reached only when all numbers the type needs were given; otherwise the old entry stays.
        rpassb[e] = p;
        sel = e + 1 < PW_NPASS ? e + 1 : e;
    }
}

int rpassrun()
{
    mstopflag = 0;
    for (int i = 0; i < PW_NPASS && !mstopflag; i++) {
        const pw_pass &p = rpassb[i];
        if (p.type < 0 || p.type > 6)
            continue;
        // runone clears mstopflag before its pass, so the loop test sees only a stop made during
        // that pass. A stop still returns 0; a failed pass ends the run with -1.
        if (runone(p) != 0)
            return -1;
    }
    return 0;
}

} // namespace pathwiz
