// Settings of the CAM processor: the mode popups, the length and value
// dialogs, the output file names, the grids, the plot origin and the
// removal of the error marks.
#include "cam/camx/camx.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cam/camplot.h"
#include "cam/camset.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogprompt_int.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogwait.h"

namespace camx {

namespace {

// A mode popup: the current value preselected, 9001 waits again; a choice
// below n is stored. 0, or -1 cancelled.
int modepopup(int menu, int *var, int n)
{
    int line = vf_menuline(menu, *var);
    if (line < 0 || line >= n)
        return -1;
    *var = line;
    return 0;
}

// A length between lo and hi (database units, both included); an answer
// outside shows the bad-value message and keeps the old value.
int lendialog(double *var, const char *key, double lo, double hi)
{
    double v = *var;
    if (getdist(&v, cmsg(key), 0) != 0)
        return -1;
    // The bounds are the typed millimetres converted the same way.
    if (v < lo - 1e-9 || v > hi + 1e-9) {
        vi_badvalue();
        return -1;
    }
    *var = v;
    return 0;
}

// A number of digits with at most one ".": 0 with the value, -1 otherwise.
int decimal(const char *s, double *v)
{
    int dots = 0, digits = 0;
    for (const char *p = s; *p; p++) {
        if (*p == '.')
            dots++;
        else if (isdigit((unsigned char)*p))
            digits++;
        else
            return -1;
    }
    if (dots > 1 || digits == 0)
        return -1;
    *v = atof(s);
    return 0;
}

// Asks a plot file name into name with the format's prompt ("-" asks at
// every output).
int filename(char *name, const char *key)
{
    return vi_askplotfname(name, key ? cmsg(key) : nullptr) == 0 ? 0 : -1;
}

} // namespace

// ---- Mode popups ---------------------------------------------------------------------

int ealllaymode() { return modepopup(103, &pltalllaymode, 2); }
int ebordermode() { return modepopup(104, &pltbordermode, 2); }
int ehpfill() { return modepopup(110, &hpfillmode, 2); }
int epltmarkmode() { return modepopup(111, &pltmrklaymode, 2); }
int ecoordunit() { return modepopup(112, &cddispmode, 2); }
int egbsetmulfillmode() { return modepopup(116, &gbmultifill, 3); }
int egbsetarcmode() { return modepopup(117, &gbarcmode, 2); }
int egbsetextmode() { return modepopup(118, &gbextmode, 3); }

int erotatemode()
{
    if (modepopup(109, &pltrotatemode, 2) != 0)
        return -1;
    updpltorg();
    // The mark's arrows follow the new mode.
    if (planclass >= 0)
        updatescreen();
    return 0;
}

int emirrormode()
{
    if (modepopup(108, &pltmirrormode, 6) != 0)
        return -1;
    updpltorg();
    // The mark's arrows follow the new mode.
    if (planclass >= 0)
        updatescreen();
    return 0;
}

int egbsetfilefmt()
{
    int v = 2 * gboptmode + gbunitmode;
    if (modepopup(113, &v, 4) != 0)
        return -1;
    gbunitmode = v & 1;
    gboptmode = v >> 1;
    return 0;
}

// ---- Lengths -----------------------------------------------------------------------------

int ehppenwidth() { return lendialog(&hpcurpenwidth, "CAMPMPEN", 0.01 * CAM_MM, 10 * CAM_MM); }
int egbsetstdline() { return lendialog(&gbstdlinewd, "CAMPMGBLINE", 0.01 * CAM_MM, 10 * CAM_MM); }
int edrillacc() { return lendialog(&drillaccuracy, "CAMPMDRILL", 0, 10 * CAM_MM); }
int eplotacc() { return lendialog(&pltaccuracy, "CAMPMPLTACC", 0, 10 * CAM_MM); }
int epowhtdist() { return lendialog(&pltpowhtmdist, "CAMPMHTDIST", 0, 10 * CAM_MM); }
int epowisdist() { return lendialog(&pltpowismdist, "CAMPMISDIST", 0, 10 * CAM_MM); }
int epowhtrange() { return lendialog(&pltpowhtrange, "CAMPMHTRANGE", 0, 10 * CAM_MM); }
int epowisrange() { return lendialog(&pltpowisrange, "CAMPMISRANGE", 0, 10 * CAM_MM); }
int epowbordwidth() { return lendialog(&pltpowbordwd, "CAMPMPOWBORD", 0, 20 * CAM_MM); }
int epowisolwidth() { return lendialog(&pltpowplanewd, "CAMPMPOWISOL", 0, 10 * CAM_MM); }

int ehpscale()
{
    char prompt[HG_MAXDIALTEXT + 1], ans[11];
    snprintf(prompt, sizeof prompt, cmsg("CAMPMSCALE"), hpcurscaling);
    hg_readtext(prompt, ans, 10);
    if (!ans[0] || vf_iscancel(ans))
        return -1;
    double v;
    if (decimal(ans, &v) != 0 || v < 0.1 || v > 100) {
        vi_badvalue();
        return -1;
    }
    hpcurscaling = v;
    return 0;
}

int ehpspeed()
{
    for (;;) {
        char prompt[HG_MAXDIALTEXT + 1], ans[11];
        if (hpcurspeed < 0)
            snprintf(prompt, sizeof prompt, "%s", cmsg("CAMPMSPEEDN"));
        else
            snprintf(prompt, sizeof prompt, cmsg("CAMPMSPEED"), hpcurspeed);
        hg_readtext(prompt, ans, 10);
        if (!ans[0] || vf_iscancel(ans))
            return -1;
        if ((ans[0] == 'S' || ans[0] == 's') && !ans[1]) {
            hpcurspeed = -1;
            return 0;
        }
        double v;
        if (decimal(ans, &v) == 0 && v <= 99) {
            hpcurspeed = v;
            return 0;
        }
    }
}

// ---- File names ----------------------------------------------------------------------------

int ehpplotfile() { return filename(hpcurfilename, nullptr); }
int egbplotfile() { return filename(gbcurfilename, nullptr); }
int edrillfile() { return filename(drcurfilename, "CAMDRFILE"); }
int edrtabfile() { return filename(dtcurfilename, "CAMDTFILE"); }

// ---- Grids, origin, error marks ---------------------------------------------------------------

int eplcgrid()
{
    double x = gridxinp, y = gridyinp;
    if (askgridval(0, &x, &y) != 0)
        return -1;
    gridxinp = x;
    gridyinp = y;
    return 0;
}

int ebackgrid()
{
    double x = gridxback, y = gridyback;
    if (askgridval(0, &x, &y) != 0)
        return -1;
    gridxback = x;
    gridyback = y;
    updatescreen();
    return 0;
}

int esetorigin()
{
    if (planclass < 0)
        return illcall();
    hg_setwsmouse(pltxorg, pltyorg);
    if (graphin(-1, pltxorg, pltyorg, LAY_NOTSET, pltxorg, pltyorg, LAY_NOTSET) != VF_INPOINT)
        return -1;
    disppltorg(3);
    pltxorg = hg_mswsx;
    pltyorg = hg_mswsy;
    disppltorg(3);
    return 0;
}

int eremplterr()
{
    dehlall();
    dehlattr();
    clrplterrattr();
    updatescreen();
    hg_prtdialog(cmsg("CAMERRGONE"));
    return 0;
}

} // namespace camx
