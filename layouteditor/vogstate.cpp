// Editing state of the layout programs: defaults, library paths, colour
// tables and the parameter set table.
#include "layouteditor/vogstate.h"

#include <stdio.h>
#include <string.h>

#include "base/chainli.h"
#include "base/sysutil.h"
#include "graphics/hgmenu.h"
#include "graphics/visifmot.h"
#include "layout/layair.h"

// Holds the settings that the layout programs share and gives them their start values. initedstat
// sets the defaults, has initcoltabs fill the colour tables and registers the menu classes;
// initlibpaths then takes the library names from the setup. That order matters, because initedstat
// empties libfname and libpath. modparsetfld holds the addresses of these same variables, so a
// parameter set is stored from them and read back into them without copies.
char voglibpath[VOG_MAXPATH + 41];
char libfname[VOG_MAXPATH + 1];
char libpath[VOG_MAXPATH + 1];
char lastpartname[VOG_MAXNAME + 1];
double gridxinp, gridyinp, gridxback, gridyback;
double widedrawwidth;
int dispnewflag;
double defrotangle;
int defmirrmode;
int partairlmode;
int grpdispmode;
double defroutwidth, defwidertwidth;
double deftextsize;
int pickpreflay;
int autosaveivl;
int segmovmode;
char coltabname[VOG_MAXNAME + 1];
char reqcoltname[VOG_MAXNAME + 1];
int coltbstd[VOG_NSIGCOL];
int coltbspc[VOG_NSPCCOL];
int coltbdoc[VOG_NDOCCOL][3];
int coltbpow[VOG_NPOWCOL];
uint32_t classflay, classfpart, classfstk, classfpad;
int selsubmenu = 2;
int menufctactive;
int rangerelflag;

// The type must match the variable behind the address: LS_PTREAL a double, LS_PTINT an int. String
// lengths leave out the terminator, for which the arrays have one byte more. The last row ends the
// table, so new rows go before it.
ls_param_field modparsetfld[] = {
    {&gridxinp, LS_PTREAL, 3000, 0, 1},
    {&gridyinp, LS_PTREAL, 3001, 0, 1},
    {&gridxback, LS_PTREAL, 3002, 0, 1},
    {&gridyback, LS_PTREAL, 3003, 0, 1},
    {&griddis, LS_PTINT, 3004, 0, 0},
    {&anglockdis, LS_PTINT, 3005, 0, 0},
    {&cddispmode, LS_PTINT, 3007, 0, 0},
    {&widedrawwidth, LS_PTREAL, 3008, 0, 1},
    {&grpdispmode, LS_PTINT, 3009, 0, 0},
    {&defrotangle, LS_PTREAL, 3010, 0, 0},
    {&defmirrmode, LS_PTINT, 3011, 0, 0},
    {&deftextsize, LS_PTREAL, 3012, 0, 1},
    {&partairlmode, LS_PTINT, 3013, 0, 0},
    {&defroutwidth, LS_PTREAL, 3014, 0, 1},
    {&defwidertwidth, LS_PTREAL, 3015, 0, 1},
    {&autosaveivl, LS_PTINT, 1000, 0, 0},
    {libfname, LS_PTSTR, 3016, VOG_MAXPATH, 0},
    {&mc_mcclass, LS_PTINT, 3017, 0, 0},
    {reqcoltname, LS_PTSTR, 3018, VOG_MAXNAME, 0},
    {&segmovmode, LS_PTINT, 3331, 0, 0},
    {nullptr, -1, 0, 0, 0},
};

void initcoltabs()
{
    // 0 means not drawn, so layers without a default below stay invisible until a colour is set.
    memset(coltbstd, 0, sizeof coltbstd);
    memset(coltbspc, 0, sizeof coltbspc);
    memset(coltbdoc, 0, sizeof coltbdoc);
    memset(coltbpow, 0, sizeof coltbpow);
    // Special items by code -1 .. -11: all layers, outline, -, airlines, -,
    // inner layers, drill holes, workspace, origin, error marks, highlight.
    static const int spc[VOG_NSPCCOL] = {6, 9, 0, 13, 0, 6, 0, 1, 15, 15, 8};
    // Entry -code - 1: the airlines, code -4, are entry 3 and get colour 13.
    memcpy(coltbspc, spc, sizeof spc);
    coltbstd[0] = 4;
    coltbstd[1] = 2;
    coltbstd[2] = 5;
    coltbstd[3] = 3;
    coltbdoc[0][0] = 3;
    coltbdoc[0][1] = 1;
    coltbdoc[0][2] = 3;
}

void initedstat()
{
    uif_ultextflag = 0;
    // The directory is joined without a separator, so vs_progdir has to end with one.
    snprintf(voglibpath, sizeof voglibpath, "%svog.dat", vs_progdir);
    libpath[0] = libfname[0] = lastpartname[0] = 0;
    gridxinp = gridyinp = gridxback = gridyback = 48.0;
    griddis = anglockdis = 0;
    // 1.5 mm * 960 / 25.4 = 56.693 units; the routing widths below are 0.3 and 1.0 mm in the same
    // way.
    widedrawwidth = 56.69291338582678;
    dispnewflag = 0;
    defrotangle = 0.0;
    defmirrmode = 0;
    partairlmode = 2;
    grpdispmode = 2;
    defroutwidth = 11.338582677165356;
    defwidertwidth = 37.795275590551185;
    deftextsize = 1.0;
    pickpreflay = 0;
    autosaveivl = 0;
    segmovmode = 0;
    cddispmode = defusrunit;
    coltabname[0] = reqcoltname[0] = 0;
    initcoltabs();
    selsubmenu = 2;
    menufctactive = 0;
    // No menu function is running.
    menufctentnum = -1;
    rangerelflag = 0;
    // vf_masklines builds its enable masks from these bits, so menus with class lists are to be
    // defined after this.
    classflay = hg_registerclass(100);
    classfpart = hg_registerclass(101);
    classfstk = hg_registerclass(102);
    classfpad = hg_registerclass(103);
}

void initlibpaths()
{
    // Without a default library both names keep their present values.
    if (deflibname[0]) {
        snprintf(libfname, sizeof libfname, "%s", deflibname);
        vi_formfname(libfname);
        // The extension is added only if a name is left after forming; otherwise the result would
        // be a bare ".ddb".
        if (libfname[0])
            vi_catext(libfname, ".ddb");
        // Starts again from the setup's name, not from the formed libfname, and is then reduced to
        // its directory part.
        snprintf(libpath, sizeof libpath, "%s", deflibname);
        su_getpathname(libpath);
    }
    cddispmode = defusrunit;
}
