// Workspace and parameter functions of the layout programs.
#include "layouteditor/vogparam.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/langload.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laydrc.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/laysetup.h"
#include "layout/laysize.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogfile.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogprompt_int.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogwait.h"

// Changes settings of the loaded element and of the program through prompts and menus. Functions
// that edit the plan header cp save the state with l_savestate before the change and call
// l_updstate after it; the others write global settings directly. A cancelled prompt leaves the
// value as it was and mostly returns 0, so callers cannot tell a cancel from a change.
#define EPS 1e-20

int esetnull()
{
    l_savestate();
    rangerelflag = 1;
    if (inpoint(-1, cp.wsox, cp.wsoy) != 0)
        return 0;
    cp.wsox = hg_mswsx;
    cp.wsoy = hg_mswsy;
    l_updstate();
    updatescreen();
    return 0;
}

// Sets one workspace corner (upper 0: the lower left one) from a point.
static int setcorner(int upper)
{
    l_savestate();
    rangerelflag = 1;
    // The opposite corner serves as the reference point of the input.
    double rx = upper ? cp.wslx : cp.wsux, ry = upper ? cp.wsly : cp.wsuy;
    if (inpoint(-2, rx, ry) != 0)
        return 0;
    double x = hg_mswsx, y = hg_mswsy;
    int beyondx = upper ? x > cp.wslx + EPS : x < cp.wsux - EPS;
    int beyondy = upper ? y > cp.wsly + EPS : y < cp.wsuy - EPS;
    // One direction is enough at this stage, because fitting the workspace around the elements can
    // still repair the other. With the lower corner at (0, 0), a new upper corner (-5, 10) passes
    // here and is judged again after l_adjwssize.
    if (!beyondx && !beyondy)
        return badbound();
    // A copy of the whole header, so a refusal also takes back whatever l_adjwssize changed in it.
    lay_plan_header old = cp;
    if (upper) {
        cp.wsux = x;
        cp.wsuy = y;
    } else {
        cp.wslx = x;
        cp.wsly = y;
    }
    if (l_adjwssize() != 0) {
        cp = old;
        vi_sizeerr();
        return -1;
    }
    // The elements may not have mended a corner set on the wrong side.
    if (cp.wslx > cp.wsux - EPS || cp.wsly > cp.wsuy - EPS) {
        cp = old;
        return badbound();
    }
    if (upper) {
        // The origin is pulled back inside the moved corner, using the fitted value: an origin x
        // of 50 becomes 40 when the upper corner ends at 40.
        cp.wsox = fmin(cp.wsox, cp.wsux);
        cp.wsoy = fmin(cp.wsoy, cp.wsuy);
    } else {
        cp.wsox = fmax(cp.wsox, cp.wslx);
        cp.wsoy = fmax(cp.wsoy, cp.wsly);
    }
    l_updstate();
    upddispstat();
    updatescreen();
    return 0;
}

int elowbound()
{
    return setcorner(0);
}

int eupbound()
{
    return setcorner(1);
}

// A clearance of the rule check; the element is then unsaved.
static int clearance(double *v, const char *key)
{
    // getdist works on a copy, so a cancelled or refused input leaves the clearance and the
    // unsaved mark alone.
    double d = *v;
    if (getdist(&d, vogmsg(key), 0) != 0)
        return 0;
    *v = d;
    if (planclass == DDB_CL_LAYOUT || planclass == DDB_CL_PART)
        unsavedplan = 1;
    return 0;
}

int etrtrdist()
{
    return clearance(&chkttdist, "MSGCHKTTDIST");
}

int etrcodist()
{
    return clearance(&chktcdist, "MSGCHKTCDIST");
}

int ecocodist()
{
    return clearance(&chkccdist, "MSGCHKCCDIST");
}

int ecoordunit()
{
    int code = vf_menuline(vf_prog.mcoordunit, cddispmode);
    if (code == 0 || code == 1)
        cddispmode = code;
    return 0;
}

int eautosave()
{
    char prompt[HG_MAXDIALTEXT + 1], ans[5];
    const char *fmt = vogmsg("MSGASAVEIVL");
    // The message text is used as a format only if its conversions match "%d"; otherwise it is
    // printed literally, since a mismatched format would be undefined behaviour.
    if (la_sameformat(fmt, "%d"))
        snprintf(prompt, sizeof prompt, fmt, autosaveivl);
    else
        snprintf(prompt, sizeof prompt, "%s", fmt);
    hg_readtext(prompt, ans, 4);
    if (!ans[0] || vf_iscancel(ans))
        return 0;
    if (strcmp(ans, "-") == 0) {
        autosaveivl = 0;
        return 0;
    }
    int v = strtocard(ans);
    if (v < 0) {
        vi_badvalue();
        return 0;
    }
    autosaveivl = v;
    startasaveclock();
    return 0;
}

int edefangle()
{
    int q = (int)lround(defrotangle / (M_PI / 2)) % 4;
    if (q < 0)
        q += 4;
    int code = vf_menuline(vf_prog.mdefang, q + (defmirrmode ? 5 : 1));
    if (code >= 1 && code <= 8) {
        defmirrmode = code >= 5;
        defrotangle = ((code - 1) % 4) * (M_PI / 2);
    }
    return 0;
}

int elibrary()
{
    char prompt[HG_MAXDIALTEXT + 1], shown[21], ans[VOG_MAXPATH + 1];
    memcpy(shown, libfname, sizeof shown - 1);   // the first 20 characters
    shown[sizeof shown - 1] = 0;
    const char *fmt = vogmsg("MSGLIBNAME");
    if (la_sameformat(fmt, "%s"))
        snprintf(prompt, sizeof prompt, fmt, shown);
    else
        snprintf(prompt, sizeof prompt, "%s", fmt);
    snprintf(ans, sizeof ans, "%s", libfname);
    hg_readedittext(prompt, ans, VOG_MAXPATH);
    if (!ans[0] || vf_iscancel(ans))
        return 0;
    // The dot is replaced first, so an empty or "-" default name also ends in the branch that
    // switches the library off.
    if (strcmp(ans, ".") == 0)
        snprintf(ans, sizeof ans, "%s", deflibname);
    if (!ans[0] || strcmp(ans, "-") == 0) {
        hg_prtdialog(vogmsg("MSGNOLIBUSED"));
        libfname[0] = 0;
        return 0;
    }
    vi_formfname(ans);
    if (!ans[0]) {
        vi_badname();
        return 0;
    }
    // Keeps 4 characters free for the extension added below.
    if (strlen(ans) + 4 > VOG_MAXPATH) {
        vi_badname();
        return 0;
    }
    vi_catext(ans, ".ddb");
    // Opened only to prove that the file can be read; libfname keeps its old value until this has
    // succeeded.
    FILE *f = fopen(ans, "rb");
    if (!f) {
        vi_fileerr();
        return 0;
    }
    fclose(f);
    snprintf(libfname, sizeof libfname, "%s", ans);
    return 0;
}

int epartlayer()
{
    if (planclass != DDB_CL_LAYOUT)
        return illcall();
    int code;
    if (askpslayer(cp.toplayer, &code) != 0)
        return 0;
    l_savestate();
    cp.toplayer = code;
    l_updstate();
    updatescreen();
    return 0;
}

int epowlayers()
{
    if (planclass != DDB_CL_LAYOUT)
        return illcall();
    int line = 0, saved = 0;
    for (;;) {
        // The lines are rebuilt on every pass to show the last assignment; an index outside the
        // net list appears as unassigned.
        for (int i = 0; i < LAY_NPOWLAY; i++) {
            char t[60];
            int net = cp.powlaynet[i];
            if (net >= 0 && net < ctreen)
                snprintf(t, sizeof t, "%2d: &%s", i + 1, ctreel[net]->name);
            else
                snprintf(t, sizeof t, "%2d: ---", i + 1);
            hg_setdyntext(vf_prog.mpowlay, i, t);
        }
        int code = vf_menuline(vf_prog.mpowlay, line);
        if (code < 0 || code >= LAY_NPOWLAY)
            return 0;
        int net;
        int r = asktreename(&net);
        if (r < 0)
            continue;
        // Saved once, before the first change, so a visit without changes saves nothing and later
        // changes share that state.
        if (!saved) {
            l_savestate();
            saved = 1;
        }
        cp.powlaynet[code] = r == 1 ? -1 : net;
        l_updstate();
        // Preselects the next layer, going from the last one back to the first.
        line = (code + 1) % LAY_NPOWLAY;
    }
}
