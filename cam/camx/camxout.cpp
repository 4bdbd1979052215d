// Output menu functions of the CAM processor: the questions of each output
// (layers, pen, drill class, file name) around the plot entry points of
// cam/camrun.h, and the reports after a run.
#include "cam/camx/camx.h"

#include <stdio.h>
#include <string.h>

#include "cam/camplot.h"
#include "cam/camrun.h"
#include "cam/camset.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogprompt_int.h"
#include "layouteditor/vogreport.h"

namespace camx {

namespace {

int needelem()
{
    if (planclass < 100 || planclass > 103)
        return illcall();
    return 0;
}

// The layer selection and its power-layer check: 0 with the code.
int asklayers(int *code, int pens)
{
    if (askpltlayer(code, pens) != 0)
        return -1;
    int idx;
    if (plotpowlaychk(*code, -1, &idx) < 0) {
        hg_prtdialog(cmsg("CAMBADPOW"));
        return -1;
    }
    return 0;
}

// The output file: the set name, or one asked with the format of key (null:
// the dialog layer's plot file prompt). 0 with the name in out; an empty
// answer shows the bad-name message.
int plotfile(char *out, const char *cur, const char *key)
{
    if (cur[0]) {
        snprintf(out, CAM_MAXPATH + 1, "%s", cur);
    } else {
        out[0] = 0;
        if (vi_askplotfname(out, key ? cmsg(key) : nullptr) != 0)
            return -1;
    }
    if (!out[0]) {
        vi_badname();
        return -1;
    }
    return chkplotfname(out);
}

// The pen of a plot: repeated until 1..10; an empty answer shows the
// bad-value message.
int askpen(int *pen)
{
    for (;;) {
        char ans[4];
        hg_readtext(cmsg("CAMLTPEN"), ans, 3);
        if (!ans[0] || vf_iscancel(ans)) {
            vi_badvalue();
            return -1;
        }
        int p = strtocard(ans);
        if (p >= 1 && p <= 10) {
            *pen = p;
            return 0;
        }
    }
}

// The result of an entry point: its message, and the elements that overdrew
// highlighted.
int done(int r)
{
    hg_prtdialog(r == 0 ? cam_donemsg : cam_errmsg);
    highlattr(CAM_FL_PLTERR);
    return r == 0 ? 0 : -1;
}

} // namespace

int chkplotfname(const char *name)
{
    size_t n = strlen(name);
    if (n >= 4 && strcmp(name + n - 4, ".ddb") == 0) {
        vi_badname();
        return -1;
    }
    return 0;
}

int ehprunplot()
{
    int code, pen = 1;
    char path[CAM_MAXPATH + 1];
    if (needelem() != 0 || asklayers(&code, 1) != 0)
        return -1;
    if (code != PLT_LAYTAB && askpen(&pen) != 0)
        return -1;
    if (plotfile(path, hpcurfilename, nullptr) != 0)
        return -1;
    dehlattr();
    return done(cam_plothpgl(path, code, pen));
}

int epsrunout()
{
    int code;
    char path[CAM_MAXPATH + 1];
    if (needelem() != 0 || asklayers(&code, 0) != 0 || plotfile(path, hpcurfilename, nullptr) != 0)
        return -1;
    dehlattr();
    return done(cam_plotps(path, code, -1));
}

int ebprunout()
{
    int code;
    char path[CAM_MAXPATH + 1];
    if (needelem() != 0 || asklayers(&code, 0) != 0 || plotfile(path, hpcurfilename, nullptr) != 0)
        return -1;
    dehlattr();
    return done(cam_plotlaser(path, code, -1));
}

int egprunout()
{
    int code;
    if (needelem() != 0 || asklayers(&code, 0) != 0)
        return -1;
    dehlattr();
    return done(cam_plotgeneric(code, -1));
}

int egbrunplot()
{
    int code;
    char path[CAM_MAXPATH + 1];
    if (needelem() != 0 || asklayers(&code, 0) != 0 || plotfile(path, gbcurfilename, nullptr) != 0)
        return -1;
    dehlattr();
    if (cam_plotgerber(path, code, -1, 0) != 0) {
        hg_prtdialog(cam_errmsg);
        return -1;
    }
    // The report, row by row in the work area, until a key.
    char rep[1024];
    cam_gbreport(rep, sizeof rep);
    hg_clrwstext();
    int row = 0;
    for (char *l = rep, *e; *l; l = e + 1, row++) {
        e = strchr(l, '\n');
        if (!e)
            break;
        *e = 0;
        hg_prtwstext(row, 0, l);
    }
    waitkeypress();
    updatescreen();
    highlattr(CAM_FL_PLTERR);
    return 0;
}

int edrrunout(int format)
{
    int dclass = 0;
    char path[CAM_MAXPATH + 1];
    if (needelem() != 0 || askdrclass(&dclass) != 0)
        return -1;
    if (plotfile(path, drcurfilename, "CAMDRFILE") != 0)
        return -1;
    return done(cam_plotdrill(path, format, dclass));
}

int edtrunout()
{
    char path[CAM_MAXPATH + 1];
    if (needelem() != 0 || plotfile(path, dtcurfilename, "CAMDTFILE") != 0)
        return -1;
    return done(cam_plottools(path));
}

int einsrunout()
{
    int code;
    char path[CAM_MAXPATH + 1];
    if (needelem() != 0 || asklayers(&code, 0) != 0)
        return -1;
    if (inscurfilename[0]) {
        snprintf(path, sizeof path, "%s", inscurfilename);
    } else if (vi_askfilename(path, "-", cmsg("CAMINSFILE")) != 0) {
        return -1;
    }
    if (!path[0]) {
        vi_badname();
        return -1;
    }
    if (chkplotfname(path) != 0)
        return -1;
    return done(cam_plotinsert(path, code, -1));
}

} // namespace camx
