// Setup and parameter sets of the schematic editor; see capsetup.h.
#include "schematic/capsetup.h"

#include <stdio.h>
#include <string.h>

#include "base/chainli.h"
#include "base/ddbclass.h"
#include "base/errkeep.h"
#include "base/fileacc.h"

namespace schematic {

char deflibname[CS_MAXLIBNAME + 1];
char defloglname[CS_MAXLIBNAME + 1];

// The variables from here to reqcoltname are the storage behind modparsetfld, which holds their
// addresses. Each character array has room for the limit in its table entry and the closing zero.
double gridxinp, gridyinp;
double gridxback, gridyback;
int griddis;
int anglockdis;
int rangerel;
int cddispmode;
double defrotangle;
int defmirrmode;
int deftapswap;
int defsigruten;
double deftextsize;
int autosaveivl;
char libfname[CAP_MAXPATH + 1];
char hpcurfilename[CAP_MAXPATH + 1];
char reqcoltname[CS_MAXCOLTNAME + 1];

// Id 2012 is not used; 2016 is written between 2010 and 2011.
const ls_param_field modparsetfld[CS_NPARAMS + 1] = {
    {&gridxinp, LS_PTREAL, 2000, 0, 1},
    {&gridyinp, LS_PTREAL, 2001, 0, 1},
    {&gridxback, LS_PTREAL, 2002, 0, 1},
    {&gridyback, LS_PTREAL, 2003, 0, 1},
    {&griddis, LS_PTINT, 2004, 0, 0},
    {&anglockdis, LS_PTINT, 2005, 0, 0},
    {&rangerel, LS_PTINT, 2006, 0, 0},
    {&cddispmode, LS_PTINT, 2007, 0, 0},
    {&defrotangle, LS_PTREAL, 2008, 0, 0},
    {&defmirrmode, LS_PTINT, 2009, 0, 0},
    {&deftapswap, LS_PTINT, 2010, 0, 0},
    {&defsigruten, LS_PTINT, 2016, 0, 0},
    {&deftextsize, LS_PTREAL, 2011, 0, 1},
    {&autosaveivl, LS_PTINT, 1000, 0, 0},
    {libfname, LS_PTSTR, 2013, CAP_MAXPATH, 0},
    {hpcurfilename, LS_PTSTR, 2014, CAP_MAXPATH, 0},
    {reqcoltname, LS_PTSTR, 2015, CS_MAXCOLTNAME, 0},
    {nullptr, -1, 0, 0, 0},
};

void initsetup(void)
{
    deflibname[0] = 0;
    defloglname[0] = 0;
}

// The entry is a run of integer keys, each followed by a string: 7 "a", 13 "b", 0 sets deflibname
// to a and defloglname to b. Key 0 ends it, a repeated key replaces the earlier value, and an
// unknown key is reported as damage.
static int readsetup(ddb_handle fh)
{
    char buf[CS_MAXLIBNAME + 1];
    for (;;) {
        int key;
        if (f_loadint(fh, &key) != 0)
            return -1;
        if (key == 0)
            return 0;
        if (key != 7 && key != 13) {
            d_errstat = DDB_EDAMAGED;
            return -1;
        }
        if (f_loadstr(fh, buf, CS_MAXLIBNAME) != 0)
            return -1;
        strcpy(key == 7 ? deflibname : defloglname, buf);
    }
}

// f_end is called only when the entry was found, f_close on every way out once the file is open.
// After a failure they run inside d_keeperr; after success their own failure makes the result -1.
int loadsetup(const char *path)
{
    ddb_handle fh = f_open(path, 0);
    if (fh < 0)
        return -1;
    int r = -1;
    if (f_search(fh, DDB_CL_SETUP, CS_SETUPNAME) == 0) {
        r = readsetup(fh);
        if (r == 0)
            r = f_end(fh) != 0 ? -1 : 0;
        else
            d_keeperr([&] { f_end(fh); });
    }
    if (r != 0) {
        d_keeperr([&] { f_close(fh); });
        return -1;
    }
    return f_close(fh) != 0 ? -1 : 0;
}

int cs_loadsetup(void)
{
    initsetup();
    char path[CH_MAXDIR + sizeof LS_SETUPFILE];
    snprintf(path, sizeof path, "%s%s", vs_progdir, LS_SETUPFILE);
    if (loadsetup(path) != 0) {
        // Reading may fail after one name was stored, so both are cleared again rather than left
        // half loaded.
        initsetup();
        return -1;
    }
    return 0;
}

const char *cs_parsetname(int elclass)
{
    switch (elclass) {
    case DDB_CL_PLAN:
        return "[plan]";
    case DDB_CL_SYMBOL:
        return "[symbol]";
    case DDB_CL_MARKER:
        return "[marker]";
    case DDB_CL_LABEL:
        return "[label]";
    default:
        return nullptr;
    }
}

// A class without a set name yields 0 and leaves the table's variables alone. The unnamed
// parameter is ignored, as loading goes by the class's shared set.
int cs_loadcappar(const char *file, int elclass, const char *, const ls_param_field *table)
{
    const char *set = cs_parsetname(elclass);
    return set ? cs_loadpar(file, set, table) : 0;
}

int cs_storecappar(const ls_param_field *table)
{
    const char *set = cs_parsetname(planclass);
    if (!set)
        return 0;
    // A plan is stored twice, under its own name and as "[plan]"; when the first store fails the
    // second is not tried. The other classes with a set name have just the shared set.
    if (planclass == DDB_CL_PLAN && cs_storepar(pfname, planname, table) != 0)
        return -1;
    return cs_storepar(pfname, set, table);
}

} // namespace schematic
