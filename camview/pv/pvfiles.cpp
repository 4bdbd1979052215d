// CAM view file functions: the readers and writers of the CAM view library
// with their prompts, messages, events and the redraw after a read; the
// aperture table commands, clearing the memory, moving a data set, sorting
// the drill paths, the element list and the switch to the shell.
#include "camview/pv/pv.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/chainli.h"
#include "cam/camaper.h"
#include "camview/cvdrill.h"
#include "camview/cvgerber.h"
#include "camview/cvlayconv.h"
#include "camview/cvmodel.h"
#include "camview/cvsort.h"
#include "camview/cvwrite.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laysetup.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogfile.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"
#include "ulang/ulhooks.h"

namespace plotsee {

namespace {

// The path is vs_progdir and the file name joined without a separator, so vs_progdir has to end
// with its own. Text beyond n - 1 characters is cut.
void campath(char *out, size_t n)
{
    snprintf(out, n, "%scam.dat", vs_progdir);
}

// The message of the last library call, with the first warning of a read.
void showresult(int r)
{
    // A warning takes the place of the normal message only when the read succeeded; after a
    // failure cv_msg is shown even if warnings were counted.
    if (r == 0 && camview::cv_warnn > 0 && camview::cv_warnmsg[0])
        hg_prtdialog(camview::cv_warnmsg);
    else
        hg_prtdialog(camview::cv_msg);
}

// A layer code from menu 100: 0 with the code, -1 cancelled.
int asklayer(const char *prompt, int *code)
{
    hg_prtdialog(prompt);
    int n = laymlcnt;
    int l = askoption(100, -1);
    char ans[8] = "";
    if (l >= 0 && l < n) {
        *code = laymllnum[l];
        return 0;
    }
    switch (l - n) {
    case 0: *code = 768; return 0;
    case 1: *code = 769; return 0;
    case 2: {
        hg_readtext(pvmsg("PVMSIGLAY"), ans, 4);
        int c = toupper((unsigned char)ans[0]);
        if (c == 'A' || c == 'B' || c == 'M') {
            *code = c == 'A' ? -1 : c == 'B' ? -5 : -6;
            return 0;
        }
        int v = atoi(ans);
        // Signal layers are typed from 1 but coded from 0, so 1 gives 0 and 100 gives 99. Text
        // without leading digits becomes 0 in atoi and is refused here.
        if (v < 1 || v > 100) {
            vi_badvalue();
            return -1;
        }
        *code = v - 1;
        return 0;
    }
    case 3: {
        hg_readtext(pvmsg("PVMPOWLAY"), ans, 3);
        int v = atoi(ans);
        // Power layers 1 to 12 get the codes 768 to 779; typing 1 or 2 gives the same code as the
        // fixed lines of cases 0 and 1.
        if (v < 1 || v > 12) {
            vi_badvalue();
            return -1;
        }
        *code = 767 + v;
        return 0;
    }
    case 4: *code = -1; return 0;
    case 5: *code = -6; return 0;
    case 6: {
        int d = askoption(101, -1);
        int k = 0, doc = -1;
        for (int i = 0; i < LS_NDOCLAY && doc < 0; i++)
            if (doclayname[i][0] && k++ == d)
                doc = i;
        if (doc < 0)
            return -1;
        int side = askoption(102, -1);
        // The side sits below the layer number in the code, 16 codes being set aside for each
        // layer: layer 2 with side 1 gives 1024 + 32 + 1 = 1057.
        if (side < 0 || side > 2)
            return -1;
        *code = 1024 + 16 * doc + side;
        return 0;
    }
    case 7: *code = -2; return 0;
    default: return -1;
    }
}

// A drill class typed as a letter or "-" (empty: none); 0, -1.
int askclass(int *dclass)
{
    char prompt[HG_MAXDIALTEXT + 1], ans[4] = "";
    snprintf(prompt, sizeof prompt, pvmsg("MSGASKDRLCL"), '-');
    hg_readtext(prompt, ans, 1);
    if (ans[0] == VF_CANCELCHAR)
        return -1;
    if (!ans[0] || ans[0] == '-') {
        *dclass = 0;
        return 0;
    }
    // Letters of either case count from 1, so c gives 3 and Z gives 26; 0 stays free for no class.
    int l = toupper((unsigned char)ans[0]);
    if (l < 'A' || l > 'Z') {
        hg_prtdialog(pvmsg("MSGBADDRLCL"));
        return -1;
    }
    *dclass = l - 'A' + 1;
    return 0;
}

int askfile(char *buf, const char *key)
{
    return vi_askfilename(buf, "-", pvmsg(key));
}

// Runs a User Language event program as if from menu code code.
void eventas(int event, int code)
{
    // The old code is put back afterwards, so that the menu function still running finds its own
    // number again.
    int old = menufctentnum;
    menufctentnum = code;
    pvevent(event);
    menufctentnum = old;
}

// After a read: the view shows the data (the whole workspace the first
// time), the message of the read.
void afterread(int r)
{
    // Until something has been drawn the current window may miss the new data, hence the overview;
    // later reads keep the user's window.
    if (!drawnonce)
        eoverview();
    else
        updatescreen();
    showresult(r);
}

} // namespace

void pvevent(int code)
{
    // A counter rather than a flag, so an event raised inside another menu function leaves the
    // outer one still marked active.
    menufctactive++;
    eusercall(VF_ULKEY, code);
    menufctactive--;
}

int ereadgbfile()
{
    int l1, l2;
    if (asklayer(pvmsg("PVMLINELAY"), &l1) != 0 || asklayer(pvmsg("PVMFLASHLAY"), &l2) != 0)
        return -1;
    char path[VOG_MAXPATH + 1];
    if (askfile(path, "PVMGBFILE") != 0)
        return -1;
    int r = camview::readgbset(path, l1, l2);
    // Only a failed read with no data set in memory stops here. If sets are present, even a failed
    // read goes on to the load event and the redraw, and its message is shown by afterread.
    if (r != 0 && camview::gbsetn == 0 && camview::setn == 0) {
        hg_prtdialog(camview::cv_msg);
        return -1;
    }
    eventas(VF_EVLOAD, 101);
    afterread(r);
    return r;
}

int ereaddrlfile()
{
    char path[VOG_MAXPATH + 1];
    if (askfile(path, "PVMDRLFILE") != 0)
        return -1;
    int dclass = 0;
    if (askclass(&dclass) != 0)
        return -1;
    hg_prtdialog(pvmsg("PVMDRLFMT"));
    int f = askoption(119, -1);
    if (f != 0 && f != 1)
        return -1;
    if (f == 0 && camview::dtabn == 0) {
        hg_prtdialog(pvmsg("PVMNOTOOLS"));
        return -1;
    }
    int r = camview::readdrl(path, dclass, f);
    eventas(VF_EVLOAD, 101);
    afterread(r);
    return r;
}

int ereadsmtool()
{
    char path[VOG_MAXPATH + 1];
    if (askfile(path, "PVMTOOLFILE") != 0)
        return -1;
    int r = camview::readsmtools(path);
    hg_prtdialog(camview::cv_msg);
    return r;
}

int ewritegbfile()
{
    int layer;
    if (asklayer(pvmsg("PVMOUTLAY"), &layer) != 0)
        return -1;
    char path[VOG_MAXPATH + 1];
    if (askfile(path, "PVMGBFILE") != 0)
        return -1;
    // The save event comes after the last prompt, so a cancelled dialog raises none, and before
    // the write, so the event program runs while the file is still unwritten.
    pvevent(VF_EVSAVE);
    if (camview::writegb(path, layer) != 0) {
        hg_prtdialog(pvmsg("PVMWRERR"));
        return -1;
    }
    hg_prtdialog(camview::cv_warnn > 0 ? camview::cv_warnmsg : pvmsg("PVMWRITTEN"));
    return 0;
}

int ewritedrlfile()
{
    // Unlike reading, output needs the tool table in both formats, so this is tested before the
    // user has to answer a prompt.
    if (camview::dtabn == 0) {
        hg_prtdialog(pvmsg("PVMNOTOOLS"));
        return -1;
    }
    char path[VOG_MAXPATH + 1];
    if (askfile(path, "PVMDRLFILE") != 0)
        return -1;
    int dclass = 0;
    if (askclass(&dclass) != 0)
        return -1;
    hg_prtdialog(pvmsg("PVMDRLFMT"));
    int f = askoption(119, -1);
    if (f != 0 && f != 1)
        return -1;
    int type = 0;
    if (f == 1) {
        hg_prtdialog(pvmsg("PVMEXCTYPE"));
        type = askoption(120, -1);
        if (type != 0 && type != 1)
            return -1;
    }
    pvevent(VF_EVSAVE);
    if (camview::writedrl(path, dclass, f, type) != 0) {
        hg_prtdialog(pvmsg("PVMDRLWRERR"));
        return -1;
    }
    hg_prtdialog(pvmsg("PVMWRITTEN"));
    return 0;
}

int ewritelay()
{
    hg_prtdialog(pvmsg("PVMCONVMODE"));
    int mode = askoption(121, -1);
    if (mode != 0 && mode != 1)
        return -1;
    // The check runs before the file and element prompts, so data that cannot be converted in this
    // mode is refused before the user types names.
    if (camview::cv_convcheck(mode) != 0) {
        hg_prtdialog(camview::cv_msg);
        return -1;
    }
    char file[VOG_MAXPATH + 1], name[VOG_MAXNAME + 1];
    if (vi_askpfname(file, 0) != 0 || vi_askpname(name, file, 100) != 0)
        return -1;
    pvevent(VF_EVSAVE);
    if (camview::writelayout(file, name, mode) != 0) {
        // The library may fail without leaving a text; the general file error then stands in for
        // it.
        if (camview::cv_msg[0])
            hg_prtdialog(camview::cv_msg);
        else
            vi_fileerr();
        return -1;
    }
    hg_prtdialog(pvmsg("PVMNOERR"));
    return 0;
}

int eloadmasks()
{
    char name[VOG_MAXNAME + 1], cam[CH_MAXDIR + 16];
    campath(cam, sizeof cam);
    if (vi_asksppname(name, cam, 500, pvmsg("PVMMASKNAME")) != 0)
        return -1;
    int r = camview::egbloadmasks(cam, name);
    hg_prtdialog(camview::cv_msg);
    // A changed aperture table can change how the loaded data looks, so the view is redrawn, but
    // only after a successful load.
    if (r == 0)
        updatescreen();
    return r;
}

int estoremasks()
{
    char name[VOG_MAXNAME + 1], cam[CH_MAXDIR + 16];
    campath(cam, sizeof cam);
    if (vi_asksppname(name, cam, 500, pvmsg("PVMMASKNAME")) != 0)
        return -1;
    int r = camview::egbstoremasks(cam, name);
    hg_prtdialog(camview::cv_msg);
    return r;
}

int eloadextmasks()
{
    char path[VOG_MAXPATH + 1];
    if (askfile(path, "PVMMASKNAME") != 0)
        return -1;
    int r = camview::egbloadextmasks(path);
    hg_prtdialog(camview::cv_msg);
    if (r == 0)
        updatescreen();
    return r;
}

int efreemem()
{
    if (!vi_confirm())
        return -1;
    camview::efreegbmem();
    lastwzzoom = 0;
    updatescreen();
    return 0;
}

int askdataset(int *idx)
{
    static const char *const mirr[] = {" - ", " X ", " Y ", "X+Y"};
    hg_clrwstext();
    hg_prtwstext(0, 0, pvmsg("PVMSETHEAD"));
    char t[300];
    // Row 0 holds the heading, so a screen of 25 rows lists at most 24 sets. Sets beyond that are
    // not listed, yet their numbers are accepted below.
    for (int i = 0; i < camview::setn && i + 1 < hg_twrows; i++) {
        const camview::data_set *s = camview::setl[i];
        // Bit 0 of mirror stands for X and bit 1 for Y, so 3 picks "X+Y"; the mask keeps the index
        // inside the four texts.
        const char *m = mirr[s->mirror & 3];
        // Offsets are divided by VF_MMPERDSU to give millimetres, so despite its name the constant
        // counts units per millimetre. For a drill set layer1 holds the class of askclass: 0
        // prints "-", 3 prints C.
        if (s->kind == camview::CV_GERBER)
            snprintf(t, sizeof t, "%2d %4d  %4d  %7.2fmm %7.2fmm %s %s", i + 1, s->layer1,
                     s->layer2, s->xoff / VF_MMPERDSU, s->yoff / VF_MMPERDSU, m, s->name);
        else
            snprintf(t, sizeof t, "%2d    %c Bohr.  %7.2fmm %7.2fmm %s %s", i + 1,
                     s->layer1 ? 'A' + s->layer1 - 1 : '-', s->xoff / VF_MMPERDSU,
                     s->yoff / VF_MMPERDSU, m, s->name);
        hg_prtwstext(i + 1, 0, t);
    }
    char ans[8] = "";
    hg_readtext("> ", ans, 4);
    // The list is wiped and the drawing restored before the answer is examined, so cancelled and
    // wrong input leave the same screen as a valid choice.
    hg_clrwstext();
    updatescreen();
    if (!ans[0] || ans[0] == VF_CANCELCHAR)
        return -1;
    int n = atoi(ans);
    if (n < 1 || n > camview::setn) {
        vi_badvalue();
        return -1;
    }
    *idx = n - 1;
    return 0;
}

int emoveset()
{
    int idx;
    if (askdataset(&idx) != 0)
        return -1;
    double x1, y1, x2, y2;
    hg_prtdialog(pvmsg("PVMMOVE1"));
    if (inpoint(0, 0, 0, &x1, &y1) != 0)
        return -1;
    hg_prtdialog(pvmsg("PVMMOVE2"));
    // The first point is the fixed corner of a rubber box and also the origin for a relative jump
    // in menu 117.
    if (inpoint(1, x1, y1, &x2, &y2) != 0)
        return -1;
    double dx = x2 - x1, dy = y2 - y1;
    // Two equal points mean no move, so the set and the screen stay untouched. A real move changes
    // the extent of the data, which is why the bounds are computed again before the redraw.
    if (dx > 1e-20 || dx < -1e-20 || dy > 1e-20 || dy < -1e-20) {
        camview::movedataset(idx, dx, dy);
        pv_defbounds();
        updatescreen();
    }
    hg_prtdialog(pvmsg("PVMNOERR"));
    return 0;
}

int esortdrills()
{
    camview::sortdrills();
    hg_prtdialog(pvmsg("PVMDRLSORT"));
    return 0;
}

int eviadcode()
{
    char ans[8] = "";
    hg_readtext(pvmsg("PVMDCODE"), ans, 4);
    if (!ans[0] || ans[0] == VF_CANCELCHAR)
        return -1;
    int d = atoi(ans);
    if (d < 10 || d > 999) {
        vi_badvalue();
        return -1;
    }
    camview::viadcode = d;
    return 0;
}

int efiledir()
{
    int cls = askoption(115, -1);
    static const int classes[] = {100, 101, 102, 103, 200, 501, 500};
    if (cls < 0 || cls > 6)
        return -1;
    int eclass = classes[cls];
    char file[VOG_MAXPATH + 41];
    if (eclass == 500)
        campath(file, sizeof file);
    else if (eclass == 501)
        snprintf(file, sizeof file, "%s", voglibpath);
    else if (vi_askpfname(file, 1) != 0)
        return -1;
    return vf_listelems(file, eclass);
}

int eshell()
{
    if (!vi_confirm())
        return 0;
    ch_setprojfn(pv_projfname);
    if (ch_prepshell() != 0)
        return chainerr();
    // The graphics are closed only after ch_prepshell has succeeded, so chainerr can still report
    // a failure on the working screen.
    hg_term();
    ch_dochain();
}

} // namespace plotsee
