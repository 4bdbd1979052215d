// CAM processor: the User Language functions cam_* and the program's hook
// set. Lengths cross the binding in metres; every function checks all its
// values first and changes nothing when one is out of range.
#include "cam/camx/camx.h"

#include <string.h>

#include "cam/camaper.h"
#include "cam/camgerber.h"
#include "cam/camplot.h"
#include "cam/camrun.h"
#include "cam/camset.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/ulfct/ulfctlay.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogfile.h"
#include "layouteditor/voghooks.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"
#include "ulang/ulfct.h"
#include "ulang/ulhooks.h"
#include "ulang/ulvalue.h"

namespace camx {

namespace {

#define MM (1.0 / 1000)          // a millimetre in metres

// Gives stack argument k of the call, counted from 1. A null result means the argument is missing,
// which is what have() tests and what the other helpers guard against.
ul_value *arg(ul_program_image *img, int k)
{
    return uli_exstkget(img, k);
}

// A missing argument reads as 0, the same as a real 0, so callers pair this with have(). The
// value's type is not tested; the i member is read as it stands.
int iarg(ul_program_image *img, int k)
{
    const ul_value *v = arg(img, k);
    return v ? v->i : 0;
}

// Same contract as iarg for the d member: 0 for a missing argument.
double darg(ul_program_image *img, int k)
{
    const ul_value *v = arg(img, k);
    return v ? v->d : 0;
}

// k arguments present.
bool have(ul_program_image *img, int k)
{
    return arg(img, k) != nullptr;
}

// Both ends are inclusive, and the slack of 1e-12 lets a limit such as 10 * MM pass although
// rounding may put it a hair off. A NaN fails both comparisons and so counts as out of range.
bool within(double v, double lo, double hi)
{
    return v >= lo - 1e-12 && v <= hi + 1e-12;
}

// Results go back to the program through its own arguments; a missing one is skipped without an
// error.
void setd(ul_program_image *img, int k, double v)
{
    if (ul_value *r = arg(img, k))
        uli_setdbl(r, v);
}

void seti(ul_program_image *img, int k, int v)
{
    if (ul_value *r = arg(img, k))
        uli_setint(r, v);
}

// Gives -1 only when the string could not be stored. A missing argument counts as success, as in
// setd and seti.
int sets(ul_program_image *img, int k, const char *s)
{
    ul_value *r = arg(img, k);
    return r && uli_setstr(r, s) < 0 ? -1 : 0;
}

// The redraw after a change of what the work area shows, unless it shows
// text.
void redraw()
{
    if (!hg_wtextflag && planclass >= 0)
        updatescreen();
}

// The marks of an earlier plot cleared.
void clearmarks()
{
    dehlattr();
    clrplterrattr();
}

// The outcome for the program goes into res, while the C return value stays 0 even after a
// cancelled choice. Argument 1 is written only when a layer was chosen.
int ul_askplotlayer(ul_program_image *img, ul_value *res)
{
    int code;
    if (askpltlayer(&code, 0) != 0) {
        uli_setint(res, -1);
        return 0;
    }
    seti(img, 1, code);
    uli_setint(res, 0);
    return 0;
}

int ul_setwidedraw(ul_program_image *img, ul_value *res)
{
    double w = darg(img, 1);
    if (!have(img, 1) || w <= 0) {
        uli_setint(res, -1);
        return 0;
    }
    // Stored in internal units; ul_getwidedraw converts back to metres with the inverse factor.
    widedrawwidth = w * UIF_M2DSU;
    redraw();
    uli_setint(res, 0);
    return 0;
}

int ul_getwidedraw(ul_program_image *, ul_value *res)
{
    uli_setdbl(res, widedrawwidth * UIF_DSU2M);
    return 0;
}

int ul_getplotlaycode(ul_program_image *img, ul_value *res)
{
    uli_setint(res, have(img, 1) ? getplotlaytab(iarg(img, 1)) : -1);
    return 0;
}

int ul_setplotlaycode(ul_program_image *img, ul_value *res)
{
    int layer = iarg(img, 1), code = iarg(img, 2);
    // Codes 1 to 10 are pens of plotted layers, and -2 to -11 are their complements -v - 1, as the
    // table editor makes them: pen 3 switched off is -4. The value -1 is no complement of a pen
    // and is refused.
    bool ok = have(img, 2) && ((code >= 1 && code <= 10) || (code >= -11 && code <= -2));
    uli_setint(res, ok ? setplotlaytab(layer, code) : -1);
    return 0;
}

int ul_setgenpltparam(ul_program_image *img, ul_value *res)
{
    int all = iarg(img, 1), border = iarg(img, 2), rot = iarg(img, 3), mirr = iarg(img, 4);
    int mark = iarg(img, 5);
    double acc = darg(img, 6), x = darg(img, 7), y = darg(img, 8);
    // Testing for argument 8 alone covers the count, as the arguments are numbered without gaps.
    // All tests come before the first assignment, so a refused call leaves the settings as they
    // were.
    if (!have(img, 8) || all < 0 || all > 1 || border < 0 || border > 1 || rot < 0 || rot > 1 ||
        mirr < 0 || mirr > 5 || mark < 0 || mark > 1 || !within(acc, 0, 10 * MM)) {
        uli_setint(res, -1);
        return 0;
    }
    pltalllaymode = all;
    pltbordermode = border;
    pltrotatemode = rot;
    pltmirrormode = mirr;
    pltmrklaymode = mark;
    pltaccuracy = acc * UIF_M2DSU;
    pltxorg = x * UIF_M2DSU;
    pltyorg = y * UIF_M2DSU;
    redraw();
    uli_setint(res, 0);
    return 0;
}

// The arguments have the order and the units of ul_setgenpltparam, so values read here can be
// passed straight back to it.
int ul_getgenpltparam(ul_program_image *img, ul_value *)
{
    seti(img, 1, pltalllaymode);
    seti(img, 2, pltbordermode);
    seti(img, 3, pltrotatemode);
    seti(img, 4, pltmirrormode);
    seti(img, 5, pltmrklaymode);
    setd(img, 6, pltaccuracy * UIF_DSU2M);
    setd(img, 7, pltxorg * UIF_DSU2M);
    setd(img, 8, pltyorg * UIF_DSU2M);
    return 0;
}

// The order is that of the program's arguments 1 to 6 for both the setter and the getter. The
// setter also takes its limits from the position, so the two widths must stay last.
double *const powvars[6] = {&pltpowhtmdist, &pltpowismdist, &pltpowhtrange,
                            &pltpowisrange, &pltpowbordwd,  &pltpowplanewd};

int ul_setpowpltparam(ul_program_image *img, ul_value *res)
{
    double v[6];
    // The values are collected and checked in a first pass and stored in a second, so that a bad
    // sixth value cannot leave the first five changed.
    for (int k = 0; k < 6; k++) {
        v[k] = darg(img, k + 1);
        // The first four values may reach 10 mm, the last two 20 mm.
        if (!have(img, k + 1) || !within(v[k], 0, (k < 4 ? 10 : 20) * MM)) {
            uli_setint(res, -1);
            return 0;
        }
    }
    for (int k = 0; k < 6; k++)
        *powvars[k] = v[k] * UIF_M2DSU;
    uli_setint(res, 0);
    return 0;
}

int ul_getpowpltparam(ul_program_image *img, ul_value *)
{
    for (int k = 0; k < 6; k++)
        setd(img, k + 1, *powvars[k] * UIF_DSU2M);
    return 0;
}

// The power-layer check and the file name check of a plot run: 0 or -1
// after the message.
int chkrun(int layer, const char *path)
{
    int idx;
    // Runs before the file name check, so a bad power layer is reported without the name being
    // looked at.
    if (plotpowlaychk(layer, -1, &idx) < 0) {
        hg_prtdialog(cmsg("CAMBADPOW"));
        return -1;
    }
    return chkplotfname(path);
}

// Sets the plot parameters and, given a file name, plots with them. An empty name stops after the
// settings and counts as success. Once the range test is passed the new parameters stay in force,
// even if the checks or the plot then fail.
int ul_plothpgl(ul_program_image *img, ul_value *res)
{
    int layer = iarg(img, 1), pen = iarg(img, 2);
    const ul_value *file = arg(img, 3);
    double scale = darg(img, 4), speed = darg(img, 5), pw = darg(img, 6);
    int fill = iarg(img, 7), flag = iarg(img, 8);
    // Preset to failure, so that each early return below reports -1 unless it sets 0 first.
    uli_setint(res, -1);
    if (!have(img, 9) || pen < 1 || pen > 10 || !within(scale, 0.1, 100) ||
        !within(speed, -1, 99) || !within(pw, 0.01 * MM, 10 * MM) || fill < 0 || fill > 1 ||
        flag < 0 || flag > 1 || planclass < 0)
        return 0;
    if (flag)
        clearmarks();
    hpcurpenwidth = pw * UIF_M2DSU;
    hpcurspeed = speed;
    hpcurscaling = scale;
    hpfillmode = fill;
    const char *path = uli_strget(file);
    if (!path[0]) {
        uli_setint(res, 0);
        return 0;
    }
    if (chkrun(layer, path) != 0)
        return 0;
    if (cam_plothpgl(path, layer, pen) != 0) {
        hg_prtdialog(cam_errmsg);
        return 0;
    }
    // Argument 9 is output only: it gets the number of fill errors, and only after a plot that
    // succeeded.
    seti(img, 9, (int)pltfillerrcnt);
    highlattr(CAM_FL_PLTERR);
    uli_setint(res, 0);
    return 0;
}

int ul_gethpglparam(ul_program_image *img, ul_value *)
{
    // A file name that cannot be stored is the one case here that ends with a C result of -1; no
    // further argument is written then.
    if (sets(img, 1, hpcurfilename) != 0)
        return -1;
    setd(img, 2, hpcurscaling);
    setd(img, 3, hpcurspeed);
    setd(img, 4, hpcurpenwidth * UIF_DSU2M);
    seti(img, 5, hpfillmode);
    return 0;
}

// Works like ul_plothpgl, but failure is reported as 1 instead of -1. Arguments 1 to 9 are input,
// 10 to 16 receive the counts of the finished plot.
int ul_plotgerber(ul_program_image *img, ul_value *res)
{
    int layer = iarg(img, 1);
    const ul_value *file = arg(img, 2);
    double lw = darg(img, 3), unit = darg(img, 4);
    int opt = iarg(img, 5), fill = iarg(img, 6), arc = iarg(img, 7), ext = iarg(img, 8);
    int flag = iarg(img, 9);
    uli_setint(res, 1);
    // The plot unit is tested after conversion to internal units. The lower limit keeps the
    // reciprocal passed to cam_plotgerber finite and at most 1 / 0.00002 = 50000.
    if (!have(img, 16) || !within(lw, 0.01 * MM, 10 * MM) || unit * UIF_M2DSU < 0.00002 ||
        opt < 0 || opt > 1 || fill < 0 || fill > 2 || arc < 0 || arc > 1 || ext < 0 || ext > 2 ||
        flag < 0 || flag > 1 || planclass < 0)
        return 0;
    if (flag)
        clearmarks();
    gbstdlinewd = lw * UIF_M2DSU;
    gboptmode = opt;
    gbmultifill = fill;
    gbarcmode = arc;
    gbextmode = ext;
    const char *path = uli_strget(file);
    if (!path[0]) {
        uli_setint(res, 0);
        return 0;
    }
    if (chkrun(layer, path) != 0)
        return 0;
    // The plotter gets units per internal length, the reciprocal of the unit's length: doubling
    // the unit halves the factor.
    if (cam_plotgerber(path, layer, -1, 1.0 / (unit * UIF_M2DSU)) != 0) {
        hg_prtdialog(cam_errmsg);
        return 0;
    }
    // The order fixes which argument gets which count, from gbflashcnt in argument 10 to
    // pltfillerrcnt in argument 16.
    const long counts[7] = {gbflashcnt, gbrfillcnt, gbcfillcnt, gbmfillcnt,
                            gbsfillcnt, gbdrwhtcnt, pltfillerrcnt};
    for (int k = 0; k < 7; k++)
        seti(img, 10 + k, (int)counts[k]);
    highlattr(CAM_FL_PLTERR);
    uli_setint(res, 0);
    return 0;
}

int ul_getgerberparam(ul_program_image *img, ul_value *)
{
    if (sets(img, 1, gbcurfilename) != 0)
        return -1;
    setd(img, 2, gbstdlinewd * UIF_DSU2M);
    seti(img, 3, gbunitmode);
    seti(img, 4, gboptmode);
    seti(img, 5, gbmultifill);
    seti(img, 6, gbarcmode);
    seti(img, 7, gbextmode);
    return 0;
}

int ul_getgerberapt(ul_program_image *img, ul_value *res)
{
    int idx = iarg(img, 1);
    if (!have(img, 6) || idx < 1 || idx > GBM_ROWS) {
        uli_setint(res, -1);
        return 0;
    }
    // Programs count the rows from 1, the table from 0: index 1 reads gbmtab[0] and GBM_ROWS the
    // last row.
    const aperture_entry &e = gbmtab[idx - 1];
    seti(img, 2, e.dcode);
    seti(img, 3, e.shape);
    seti(img, 4, e.mode);
    setd(img, 5, e.sizex * UIF_DSU2M);
    setd(img, 6, e.sizey * UIF_DSU2M);
    uli_setint(res, 0);
    return 0;
}

// Replaces one row of the aperture table. A dcode outside 10 to 999 is no error but empties the
// row; shape, mode and sizes must be valid even then.
int ul_setgerberapt(ul_program_image *img, ul_value *res)
{
    int idx = iarg(img, 1), dcode = iarg(img, 2), shape = iarg(img, 3), mode = iarg(img, 4);
    double sx = darg(img, 5), sy = darg(img, 6);
    uli_setint(res, -1);
    if (!have(img, 6) || idx < 1 || idx > GBM_ROWS || shape < 0 || shape > 4 || mode < 0 ||
        mode > 2 || sx < 0 || sy < 0)
        return 0;
    // The special shape is exempt from the size limits because its sizes are not stored; they stay
    // 0 in the row.
    if (shape != GBM_SPECIAL && (!within(sx, 0.001 * MM, 50 * MM) || !within(sy, 0.001 * MM, 50 * MM)))
        return 0;
    // The row is built in a local entry and copied to the table in one step at the end. Starting
    // from zeros with dcode -1, it is already the empty row if the dcode is not a usable one.
    aperture_entry e = {};
    e.dcode = -1;
    if (dcode >= 10 && dcode <= 999) {
        e.dcode = dcode;
        e.shape = (unsigned char)shape;
        e.mode = (unsigned char)mode;
        if (shape != GBM_SPECIAL) {
            e.sizex = sx * UIF_M2DSU;
            e.sizey = sy * UIF_M2DSU;
        }
        gbnormmask(&e);
    }
    gbmtab[idx - 1] = e;
    uli_setint(res, 0);
    return 0;
}

// Pairs each function name with its handler. The order is free, since regcamfcts searches by name.
const struct {
    const char *name;
    ul_sysfct_fn fn;
} camfcts[] = {
    {"cam_askplotlayer", ul_askplotlayer},   {"cam_getgenpltparam", ul_getgenpltparam},
    {"cam_getgerberapt", ul_getgerberapt},   {"cam_getgerberparam", ul_getgerberparam},
    {"cam_gethpglparam", ul_gethpglparam},   {"cam_getplotlaycode", ul_getplotlaycode},
    {"cam_getpowpltparam", ul_getpowpltparam}, {"cam_getwidedraw", ul_getwidedraw},
    {"cam_plotgerber", ul_plotgerber},       {"cam_plothpgl", ul_plothpgl},
    {"cam_setgenpltparam", ul_setgenpltparam}, {"cam_setgerberapt", ul_setgerberapt},
    {"cam_setplotlaycode", ul_setplotlaycode}, {"cam_setpowpltparam", ul_setpowpltparam},
    {"cam_setwidedraw", ul_setwidedraw},
};

// Turns the names into the interpreter's function numbers: the index at which ul_sysfct holds the
// name is what gets registered. A name not found there is left out without a message, so spelling
// must match exactly.
int regcamfcts()
{
    ul_fctentry tab[UL_FCTMAX];
    int n = 0;
    for (const auto &c : camfcts)
        for (int f = 0; f < UL_FCTMAX; f++)
            if (strcmp(ul_sysfct[f].name, c.name) == 0)
                tab[n++] = {f, c.fn};
    return uli_regfcts(tab, n);
}

// ---- Hooks ---------------------------------------------------------------------------------

int hookmenufct(void *, int, int code, int ulflag)
{
    // The context and the first number are not needed; runmenufct applies the nesting rules to
    // calls from programs as well.
    return runmenufct(code, ulflag);
}

void hookbldmainmenu(void *)
{
    bldmainmenu();
}

int hookloadelem(void *, const char *file, int eclass, const char *name)
{
    return ulloadelem(file, eclass, name);
}

// The element saved as the layout editor saves it for a program: the save
// event's program first.
int hooksaveelem(void *, const char *file, const char *name)
{
    // A save is refused while a menu function is active or no element is loaded; d_errstat is set
    // so that the caller finds a reason.
    if (menufctactive != 0 || planclass < 0) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    eusercall(VF_ULKEY, VF_EVSAVE);
    // Tested again because the program started by the save event may have changed the state, and
    // without an element there is nothing to save.
    if (planclass < 0) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    // A null or empty file or element name falls back to the loaded one, and any failure of
    // l_saveelem is reduced to -1.
    return l_saveelem(file && *file ? file : pfname, name && *name ? name : planname, 0, 0, 0) == 0
               ? 0
               : -1;
}

} // namespace

// Connects the interpreter with this program. The frame fills the hook set first and the four
// assignments after it replace its entries, so their order matters.
int ulbind()
{
    uif_hookset h = {};
    vf_framehooks(&h);
    h.runmenufct = hookmenufct;
    h.bldmainmenu = hookbldmainmenu;
    h.loadelem = hookloadelem;
    h.saveelem = hooksaveelem;
    uif_sethooks(&h);
    uli_init(UL_CALLER_CAM);
    // Points the layout functions at this program's own list of settings stored with an element.
    lay_ulparfld = camparsetfld;
    // The registrations run from left to right and stop at the first that fails.
    if (uli_regcommon() != 0 || lay_ulinit() != 0 || regcamfcts() != 0)
        return -1;
    return 0;
}

void camreset()
{
    vf_resetdisp();
    vf_resetprompts();
    vf_resetpalette();
    vf_resetfile();
}

} // namespace camx
