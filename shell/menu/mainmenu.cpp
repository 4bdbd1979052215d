// Main menu: start-up, module table, menus, logo and the main loop.
#include "shell/menu/mainmenu.h"

#include "base/chainli.h"
#include "base/langload.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace shell {

sh_module modtab[SH_MAXMODS];
int modcnt;
char projfname[SH_MAXPROJ + 1];

// ---- Messages ------------------------------------------------------------------

static const char *const sh_msgdefault[SM_COUNT][2] = {
    {"MSGBADCALL", "Ungueltiger Aufruf!\n"},
    {"MSGCHAINERR", "Aufruf des Programmmoduls fehlgeschlagen!"},
    {"MSGMAINEXIT", "Programm&ende"},
    {"MSGMAINH0S", "Cirquamaster V4.0 "},
    {"MSGMAINH1", "Leiterplatten-CAD "},
    {"MSGNOTIMPL", "Nicht implementiert!"},
};

static char sh_msgtext[SM_COUNT][LA_MAXTEXT + 1];
static lang_msg_entry sh_msgtab[SM_COUNT + 1];

static void sh_initmsg()
{
    for (int i = 0; i < SM_COUNT; i++) {
        snprintf(sh_msgtext[i], sizeof sh_msgtext[i], "%s", sh_msgdefault[i][1]);
        sh_msgtab[i].text = sh_msgtext[i];
        snprintf(sh_msgtab[i].key, sizeof sh_msgtab[i].key, "%s", sh_msgdefault[i][0]);
    }
    sh_msgtab[SM_COUNT].text = nullptr;
    sh_msgtab[SM_COUNT].key[0] = 0;
}

const char *sh_msg(int index)
{
    if (!sh_msgtab[0].text)
        sh_initmsg();
    return sh_msgtext[index];
}

// ---- Arguments and module table --------------------------------------------------

static void sh_copy(char *dst, const char *src, size_t cap)
{
    snprintf(dst, cap + 1, "%s", src ? src : "");
}

int sh_checkargs(int argc, char **argv)
{
    if (argc < 3 || argc > 4 || strcmp(argv[1], SH_RUNMARKER) != 0) {
        fputs(sh_msg(SM_BADCALL), stdout);
        fflush(stdout);
        return -1;
    }
    sh_copy(vs_progdir, argv[2], SH_MAXPROJ);
    sh_copy(projfname, argc == 4 ? argv[3] : "", SH_MAXPROJ);
    ch_setprojfn(projfname);
    return 0;
}

int modexists(const char *prog)
{
    char path[CH_MAXPATH + 8];
    static const char *const exts[] = {"", ".exe"};
    for (const char *ext : exts) {
        snprintf(path, sizeof path, "%s%s%s", vs_progdir, prog, ext);
        FILE *f = fopen(path, "rb");
        if (f) {
            fclose(f);
            return 1;
        }
    }
    return 0;
}

struct sh_modrowdef {
    const char *text, *prog, *marker;
    int optional;
};

static const sh_modrowdef sh_modrows[] = {
    {"&Schaltplan", "xsk", "*runxsk*", 0},
    {"&Layout", "vog", "*runvog*", 0},
    {"&IC-Design", "jyx", "*runjyx*", 1},
    {"Si&mulation", "kvbsim", "*runsim*", 1},
    {"&Packager", "nettuck", "*runpack*", 0},
    {"&Retrofedtation", "retrofed", "*runback*", 0},
    {"&CAM-View", "plotsee", "*rungb*", 0},
};

void buildmodtab()
{
    modcnt = 0;
    for (const sh_modrowdef &r : sh_modrows) {
        if (modcnt >= SH_MAXMODS)
            break;
        if (r.optional && !modexists(r.prog))
            continue;
        sh_module &m = modtab[modcnt++];
        sh_copy(m.text, r.text, SH_MAXTEXT);
        sh_copy(m.prog, r.prog, SH_MAXTEXT);
        sh_copy(m.marker, r.marker, SH_MAXTEXT);
    }
}

// ---- Logo ------------------------------------------------------------------------

// Two interlocking half rings, each with a tooth, in a 14 x 14 unit box.
static const lay_poly_point sh_logo1[7] = {
    {1, 6.5, 0}, {7, 6.5, 1}, {13, 6.5, 0}, {11, 6.5, 0},
    {7, 6.5, 2}, {3, 6.5, 0}, {2, 9, 0},
};
static const lay_poly_point sh_logo2[7] = {
    {13, 7.5, 0}, {7, 7.5, 1}, {1, 7.5, 0}, {3, 7.5, 0},
    {7, 7.5, 2}, {11, 7.5, 0}, {12, 5, 0},
};
static const double sh_logosize = 14;

void showlogo()
{
    hg_defunits(1);
    // 90 % of the smaller side of the work area, whatever the pixel shape.
    double wmm = wsxrange / wsxdotsfl, hmm = wsyrange / wsydotsfl;
    double z = 0.9 * (wmm < hmm ? wmm : hmm) / sh_logosize;
    hg_defelembounds(0, 0, sh_logosize, sh_logosize);
    hg_defzoom(z > 0 ? z : 1);
    hg_defwindow(sh_logosize / 2, sh_logosize / 2);
    hg_clearws();
    hg_wspoly(sh_logo1, 7, 1, 4, 0);
    hg_wspoly(sh_logo2, 7, 1, 15, 0);
}

void sh_checkresize()
{
    if (hg_testresize()) {
        hg_resize();
        showlogo();
    }
}

void sh_idle(void *)
{
    hg_waitevent();
    sh_checkresize();
}

// ---- Start and main loop -----------------------------------------------------------

// Width of a window without a stored size: in side-menu mode the dialog
// line shares the width with the 18-column menu, and at 500 pixels it would
// cut the longest text of the main menu. The cell width is the one of the
// window font (Courier of 14 pixels, 9 wide); margins and the gap between
// the dialog line and the menu take 11 pixels.
static int sh_defwidth()
{
    size_t a = strlen(sh_msg(SM_CHAINERR)), b = strlen(sh_msg(SM_NOTIMPL));
    size_t longest = a > b ? a : b;
    int w = static_cast<int>(18 + longest + 1) * 9 + 11;
    return w > 500 ? w : 500;
}

int sh_start(int argc, char **argv)
{
    if (sh_checkargs(argc, argv) != 0)
        return -1;
    sh_initmsg();
    if (la_loadlngtab("shellmsg", sh_msgtab) != 0)
        return -1;
    if (vi_init(projfname, "") != 0)
        return -1;
    hg_idle = {nullptr, sh_idle};
    gr_defwinxsize = sh_defwidth();
    hg_init();
    showlogo();
    buildmodtab();
    return 0;
}

static void sh_defmenus()
{
    hg_startdef(0);
    hg_defmenu(SH_HEADMENU, 0);
    hg_dmenutext(0, sh_msg(SM_MAINH0S));
    hg_dmenutext(1, sh_msg(SM_MAINH1));
    hg_dmenuend();
    hg_defmenu(SH_MAINMENU, 1);
    for (int i = 0; i < modcnt; i++)
        hg_dmenutext(i, modtab[i].text);
    hg_dmenutext(modcnt, sh_msg(SM_MAINEXIT));
    hg_dmenuend();
    hg_enddef();
    hg_showmenu(SH_HEADMENU);
    hg_showmenu(SH_MAINMENU);
}

int shmodcall(int i)
{
    const sh_module &m = modtab[i];
    const char *args[] = {m.prog, m.marker, "%pdir%", projfname[0] ? projfname : nullptr,
                          nullptr};
    // A module file that cannot be executed would end the main menu with
    // nothing to come back to, so it is checked before the window closes.
    if (ch_prepmod(m.prog, args) != 0 || access(ch_preppath(), X_OK) != 0) {
        hg_prtdialog(sh_msg(SM_CHAINERR));
        return -1;
    }
    hg_term();
    ch_dochain();
}

int runmainmenu()
{
    sh_defmenus();
    int sel = 0;
    for (;;) {
        hg_setdefmenusel(SH_MAINMENU, sel);
        int code;
        do
            code = hg_getmainmenusel(0);
        while (code == HG_NOLASTCMD);
        hg_clrdialog();
        if (code == HG_CANCELSEL)
            continue;
        if (code >= 0 && code <= modcnt)
            sel = code;
        if (code >= 0 && code < modcnt) {
            shmodcall(code);
        } else if (code == modcnt) {
            int covered = wtextmodeflag || hg_wtextflag;
            if (vi_confirm())
                return 0;
            if (covered || wtextmodeflag || hg_wtextflag)
                showlogo();
        } else {
            hg_prtdialog(sh_msg(SM_NOTIMPL));
        }
    }
}

void sh_reset()
{
    modcnt = 0;
    memset(modtab, 0, sizeof modtab);
    projfname[0] = 0;
    sh_initmsg();
}

} // namespace shell
