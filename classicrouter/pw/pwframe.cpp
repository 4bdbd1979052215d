// The batch router's frame: start-up, the main loop with its menus and the
// dispatch of selection codes, the menu wait, the idle hook and the
// switches to the layout editor and the main menu.
#include "classicrouter/pw/pw.h"

#include <stdio.h>
#include <string.h>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "classicrouter/pwcore.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "router/rkern.h"
#include "routerprog/rparam/rparam.h"

namespace pathwiz {

// redrawflag is a request raised by pwidle, uistoproute or afterpopup and met by whichever of the
// first two runs next. routactive holds pwidle off while the kernel works; redrawactive silences
// uicurstat during pwidle's redraw.
int redrawflag, routactive, redrawactive, jobshown;

namespace {

#define DISPBUTTON 4            // menu status bit of the display-popup button

// Main menu codes 0, 7, 8 and 9 only change this number; runmainmenu shows the menu on its next
// round.
int cursub = 2;                 // the pull-down shown in side-menu mode

// Line i takes the text of the prefix plus two digits: "MSGMAIN" and 3 give "MSGMAIN03".
void menulines(const char *prefix, int n)
{
    for (int i = 0; i < n; i++) {
        char key[LA_MAXKEY + 1];
        snprintf(key, sizeof key, "%.10s%02u", prefix, (unsigned)i % 100u);
        hg_dmenutext(i, pwmsg(key));
    }
}

void poplines(int pop, int n)
{
    for (int i = 0; i < n; i++) {
        char key[LA_MAXKEY + 1];
        snprintf(key, sizeof key, "MSGPOP%02dL%02d", pop % 100, i % 100);
        hg_dmenutext(i, pwmsg(key));
    }
}

} // namespace

void bldmenus()
{
    // Menus are defined between hg_startdef and hg_enddef; the texts of dynamic lines are filled
    // in afterwards.
    hg_startdef(0);
    hg_defmenu(PW_HEADMENU, 0);
    hg_dmenudyn(0);
    hg_dmenudyn(1);
    hg_dmenuend();
    hg_defmenu(PW_MAINMENU, 1);
    menulines("MSGMAIN", 10);
    hg_dmenuend();
    // The pull-downs beside the main menu lines that open them.
    hg_defselmenu(1, 100, 0);
    menulines("MSGDISP", 8);
    hg_dmenuend();
    hg_defselmenu(2, 101, 7);
    menulines("MSGOPT", 10);
    hg_dmenuend();
    hg_defselmenu(3, 102, 8);
    menulines("MSGCTL", 11);
    hg_dmenuend();
    hg_defselmenu(4, 103, 9);
    menulines("MSGSTR", 14);
    hg_dmenuend();
    // One line more than the pull-down with the same texts; rundispmenu does nothing for that
    // ninth line.
    hg_defmenu(PW_DISPPOP, 2);
    menulines("MSGDISP", 9);
    hg_dmenuend();
    // Line counts of popups 100 to 111 in order; a new line needs its count here and its MSGPOP
    // text.
    static const int poplen[12] = {12, 12, 3, 2, 2, 2, 2, 2, 2, 2, 3, 2};
    for (int p = 0; p < 12; p++) {
        hg_defmenu(100 + p, 2);
        poplines(p, poplen[p]);
        hg_dmenuend();
    }
    hg_defmenu(PW_PASSMENU, 3);
    for (int l = 0; l <= PW_NPASS; l++)
        hg_dmenudyn(l);
    hg_dmenuend();
    hg_defmenu(PW_STATMENU, 3);
    // uicurstat writes these nine rows by number, 0 to 8, so both must change together.
    for (int l = 0; l < 9; l++)
        hg_dmenudyn(l);
    hg_dmenuend();
    hg_enddef();
    hg_setdyntext(PW_HEADMENU, 0, pwmsg("MSGMAINH0"));
    hg_setdyntext(PW_HEADMENU, 1, pwmsg("MSGMAINH1"));
    hg_showmenu(PW_HEADMENU);
}

namespace {

// The display popup: its lines are the display functions.
void rundispmenu()
{
    int line = hg_getsubmenusel(PW_DISPPOP, 3);
    if (line >= 0 && line <= 7)
        dispatch(100 + line);
}

int chainerr()
{
    pwdialog("MSGCHAINERR");
    return -1;
}

int evog()
{
    // The router is shut down first, and the graphics only once the next program is prepared, so
    // that a failure can still be shown in the dialog line. After ch_dochain nothing is returned:
    // control is not expected back.
    termrouter();
    const char *const args[] = {"vog", "*runvog*", "%pdir%", dfilename, dboardname, nullptr};
    if (ch_prepmod("vog", args) != 0)
        return chainerr();
    hg_term();
    ch_dochain();
}

int eshell()
{
    termrouter();
    // The design file name is handed over before the switch to the main menu is prepared.
    ch_setprojfn(dfilename);
    if (ch_prepshell() != 0)
        return chainerr();
    hg_term();
    ch_dochain();
}

// Before-load settings: refused while a job is loaded.
int beforeload()
{
    // dispatch asks this ahead of the settings that must stay fixed for a loaded job: codes 200,
    // 201, 203, 204, 207 and 209.
    if (loaddone) {
        pwdialog("MSGNOCHANGE");
        return -1;
    }
    return 0;
}

} // namespace

int confirm()
{
    // The answer is kept while the covered work area is repaired, which is needed after yes and no
    // alike.
    int r = vi_confirm();
    afterpopup();
    return r;
}

int stdmenumouse(int menu, int defcode, int popups)
{
    // The main menu keeps the default that runmainmenu gave it; other menus start at defcode and
    // then follow the last selection.
    if (menu != PW_MAINMENU)
        hg_setdefmenusel(menu, defcode);
    for (;;) {
        int code = menu == PW_MAINMENU ? hg_getmainmenusel(3) : hg_getsubmenusel(menu, 3);
        if (code < 0)
            code = defcode;
        else if (menu != PW_MAINMENU)
            hg_setdefmenusel(menu, code);
        // A wait that ended with an event number is no selection, so the menu is awaited again.
        if (hg_msextevtnum >= 0)
            continue;
        // With popups allowed, the button opens the display menu and the wait goes on; the caller
        // never sees it.
        if ((hg_msmenustat & DISPBUTTON) && popups) {
            rundispmenu();
            continue;
        }
        return code;
    }
}

// Only code 300, once confirmed, returns 1. Results of the called functions are dropped, so a
// failed function leads back to the menu.
int dispatch(int code)
{
    static const char *const ctllabel[] = {"MSGLBL00", nullptr, nullptr, "MSGMAXROTREE",
                                           "MSGLBL07", "MSGLBL08"};
    // ctlpar and ctllabel are both indexed by code - 303: code 306 edits parameter 9 with label
    // "MSGMAXROTREE". The null labels belong to 304 and 305, which open popups 106 and 107 and
    // need none.
    static const int ctlpar[] = {0, 17, 18, 9, 10, 11};
    // Indexed by code - 400, so the order must follow the lines of the strategy menu.
    static const int stratpar[] = {1, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 32, 38, 39};
    switch (code) {
    case 0:
        cursub = 1;
        return 0;
    case 1:
        rpasssetup();
        return 0;
    case 2:
        rpassrun();
        return 0;
    case 3:
        efullroute();
        return 0;
    case 4:
        eoptimize();
        return 0;
    case 5:
        eloadlayout();
        return 0;
    case 6:
        evog();
        return 0;
    case 7:
        cursub = 2;
        return 0;
    case 8:
        cursub = 3;
        return 0;
    case 9:
        cursub = 4;
        return 0;
    case 100:
        eredraw();
        return 0;
    case 101:
        eoverview(1);
        return 0;
    case 102:
        ezoomin();
        return 0;
    case 103:
        ezoomout();
        return 0;
    case 104:
        esetcolor();
        return 0;
    case 105:
        eloadcoltab();
        return 0;
    case 106:
        ewidewidth();
        return 0;
    case 107:
        echoice(111, 19, 0, nullptr);
        return 0;
    case 200:
        if (beforeload() == 0)
            esetsiglaycnt();
        return 0;
    case 201:
        if (beforeload() == 0)
            esetresol();
        return 0;
    case 202:
        rchangepar(2, pwmsg("MSGLBL02"));
        return 0;
    case 203:
        if (beforeload() == 0)
            esetmindist();
        return 0;
    case 204:
        if (beforeload() == 0)
            esetstdwidth();
        return 0;
    case 205:
        echoice(102, 12, 0, &bviagrid);
        return 0;
    case 206:
        rsiglayassign();
        return 0;
    case 207:
        if (beforeload() == 0)
            echoice(103, 31, 1, &bsubgrid);
        return 0;
    case 208:
        if (echoice(104, 23, 0, &btrongrid) == 0 && r_setpar(24, btrongrid) != 0) {
            rp_clearkernerr();
            ruterr();
        }
        return 0;
    case 209:
        if (beforeload() == 0)
            echoice(105, 30, 0, &btrpinct);
        return 0;
    case 300:
        if (confirm())
            return 1;
        return 0;
    case 301:
        eshell();
        return 0;
    case 302:
        rrestart();
        return 0;
    case 303:
    case 306:
    case 307:
    case 308:
        rchangepar(ctlpar[code - 303], pwmsg(ctllabel[code - 303]));
        return 0;
    case 304:
    case 305:
        echoice(106 + (code - 304), ctlpar[code - 303], 0, nullptr);
        return 0;
    case 309:
        echoice(108, 34, 0, nullptr);
        return 0;
    case 310:
        echoice(109, 20, 0, nullptr);
        return 0;
    case 400:
        echoice(110, 1, 0, nullptr);
        return 0;
    // Accepted without action; other codes without a case end in the message below.
    case 9000:
    case 9001:
        return 0;
    }
    // Code 405 edits stratpar[5], parameter 7, with label "MSGLBLS05". Code 400 is handled above,
    // as it is a choice popup.
    if (code >= 401 && code <= 413) {
        char key[LA_MAXKEY + 1];
        snprintf(key, sizeof key, "MSGLBLS%02d", code - 400);
        rchangepar(stratpar[code - 400], pwmsg(key));
        return 0;
    }
    pwdialog("MSGNOTIMPL");
    return 0;
}

void runmainmenu()
{
    bldmenus();
    // A failure here does not stop the program; the kernel's error is cleared so that later calls
    // do not find it.
    if (filepar() != 0)
        rp_clearkernerr();
    // The main menu starts on code 5, loading the layout.
    hg_setdefmenusel(PW_MAINMENU, 5);
    cursub = 2;
    for (;;) {
        // Shown on every round because the last selection may have changed cursub.
        hg_showmenu(cursub);
        int code = stdmenumouse(PW_MAINMENU, -1, 1);
        // Cleared before the dispatch, so a message from the chosen function stays readable until
        // the next selection.
        hg_clrdialog();
        if (dispatch(code) == 1)
            return;
    }
}

void pwidle(void *)
{
    // During a run uistoproute watches for resizing itself.
    if (routactive)
        return;
    hg_waitevent();
    if (hg_testresize()) {
        redrawflag = 1;
    }
    if (hg_testrepos())
        redrawflag = 1;
    if (redrawflag) {
        // Lowered before drawing, so that a request raised meanwhile is not lost.
        redrawflag = 0;
        if (loaddone) {
            redrawactive = 1;
            r_redraw();
            redrawactive = 0;
            // An error in this background redraw is cleared without a message, unlike in
            // redrawnow.
            if (r_errstat)
                rp_clearkernerr();
        } else if (!jobshown) {
            showbanner();
        }
    }
}

int pwmain(int argc, char **argv, void (*started)(void *), void *ctx)
{
    int n;
    char **v;
    ch_getprgparams(argc, argv, &n, &v);
    // The messages must exist before the arguments are checked, as the wrong-call text comes from
    // them; the language table is loaded into pwmsgtab only later.
    initpwmsg();
    if (n != 5 || strcmp(v[1], "*runar*") != 0) {
        fputs(pwmsg("MSGINVCALL"), stdout);
        fflush(stdout);
        return -1;
    }
    ch_startargs(n, v, "*runar*", pwmsg("MSGINVCALL"));
    snprintf(dfilename, sizeof dfilename, "%s", v[3]);
    snprintf(dboardname, sizeof dboardname, "%s", v[4]);
    if (la_loadlngtab("pathwizmsg", pwmsgtab) != 0)
        return -1;
    if (vi_init(dfilename, dboardname) != 0)
        return -1;
    // The idle hook is in place before the graphics start.
    hg_idle = {nullptr, pwidle};
    hg_init();
    pw_reset();
    pwsetuihooks();
    pw_sethost();
    redrawflag = routactive = redrawactive = jobshown = 0;
    setdefaults();
    showbanner();
    if (initlaytab(2) != 0)
        rp_clearkernerr();
    // The two parts are joined without a separator, so vs_progdir has to end in one.
    snprintf(voglibpath, sizeof voglibpath, "%svog.dat", vs_progdir);
    loadcoltab("standard");
    // The caller's hook runs when everything is set up but before the menus are built and the
    // first selection is awaited.
    if (started)
        started(ctx);
    runmainmenu();
    // The same order as in the program switches: first the router, then the graphics.
    termrouter();
    hg_term();
    return 0;
}

// Clears the flags as pwmain does and also brings back the options pull-down.
void pwreset()
{
    pw_reset();
    redrawflag = routactive = redrawactive = jobshown = 0;
    cursub = 2;
}

} // namespace pathwiz
