// Running SQL statements: the parser's actions on the table operations and
// the query evaluation, and the statuses of a call (see filesql.h).
#include "base/filesql.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/filequery.h"
#include "base/fsynstr.h"

int fr_errstat;
char fr_errstring[DDB_MAXNAME + 1];

// Action state of the running statement.
static const char *curpath;          // the file of the statement
static ddb_handle dph = -1;          // open handle, -1 before the open
static int dphmode;                  // its mode: 0 read-only (select, help), 1 read/write
static int openfailed;               // the open itself failed: report the path
static char curstr[DDB_MAXNAME + 1]; // the current name, cut to 40 characters
static char curtable[DDB_MAXNAME + 1]; // the qualifier of the next field
static int curtype;                  // field type of a create
static int curtab = -1;              // table position of an insert
static int32_t numint;               // the current number: integer part
static double numdbl;                //   and value
static int numisint;                 //   written as a whole number that fits 32 bits
static int curday, curmonth;
static int curbool;
static int pendingint;               // the pending value is a whole-number literal

// Copies text into a name buffer of DDB_MAXNAME + 1 bytes, cut to fit.
static const char *setname(char *buf, const char *text)
{
    size_t n = strnlen(text ? text : "", DDB_MAXNAME);
    memcpy(buf, text ? text : "", n);
    buf[n] = 0;
    return buf;
}

static const char *setcurstr(const char *text)
{
    return setname(curstr, text);
}

// The integer part as atoi reads it, held within 32 bits, and the value as
// atof reads it; "whole" when the text is digits only and fits.
static void readnumber(const char *text)
{
    long long v = strtoll(text, nullptr, 10);
    numint = v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
    numdbl = atof(text);
    numisint = text[strspn(text, "0123456789")] == 0 && v <= INT32_MAX;
}

static int dp_open(int mode)
{
    dphmode = mode;
    dph = du_open(curpath, mode);
    if (dph < 0) {
        openfailed = 1;
        return -1;
    }
    return 0;
}

static int dp_enddelete()
{
    int rc = curexprn >= 0 ? du_delwhere(dph) : du_deltabs(dph);
    du_freetabs();
    du_freeselection();
    du_freeexpression();
    return rc;
}

static int dp_endselect()
{
    int rc = du_outtabs(dph);
    du_freetabs();
    du_freeselection();
    du_freeexpression();
    return rc;
}

// Runs an operation that ends a statement, then frees its tables.
static int endwith(int rc)
{
    du_freetabs();
    return rc;
}

int dp_action(int action, int arg, const char *text)
{
    switch (action) {
    case DS_AOPEN: return dp_open(arg);
    case DS_ATABSTART: return du_tabstart(dph, setcurstr(text));
    case DS_ATYPE: curtype = arg; return 0;
    case DS_ATABENTRY: return du_tabentry(dph, curtype, setcurstr(text));
    case DS_ATABEND: return endwith(du_tabend(dph));
    case DS_ATABDROP: return endwith(du_tabdrop(dph, setcurstr(text)));
    case DS_ATABLE:
        curtab = dphmode == 0 ? du_preptabread(dph, setcurstr(text)) : du_preptab(dph, setcurstr(text));
        return curtab < 0 ? -1 : 0;
    case DS_AVALUEINIT: return du_valueinit(curtab);
    case DS_ASTOREVALUE: return du_tabaddvalue(curtab);
    case DS_AENDVALUES: return endwith(du_valueend(dph, curtab));
    case DS_AENDDELETE: return dp_enddelete();
    case DS_AINITSELECT: curtable[0] = 0; return 0;
    case DS_ATABLENAME: setname(curtable, text); return 0;
    case DS_AFIELDNAME: {
        int rc = du_setfield(curtable[0] ? curtable : nullptr, setcurstr(text));
        curtable[0] = 0;
        return rc;
    }
    case DS_ASELFIELD: return du_addselfield();
    case DS_AENDSELECT: return dp_endselect();
    case DS_AHELP: return endwith(du_help(dph));
    case DS_AHELPTAB: return endwith(du_helptab(dph, setcurstr(text)));
    case DS_ASTRVALUE: pendingint = 0; return du_strvalue(text);
    case DS_ANUMBER: readnumber(text); return 0;
    case DS_ANEGATE: numint = -numint; numdbl = -numdbl; return 0;
    case DS_ANUMVALUE: pendingint = numisint; return du_numvalue(numint, numdbl);
    case DS_ADAYVALUE: curday = numint; return 0;
    case DS_AMONTHVALUE: curmonth = numint; return 0;
    case DS_AYEARVALUE: pendingint = 0; return du_datevalue(curday, curmonth, numint);
    case DS_ATRUE: curbool = 1; return 0;
    case DS_AFALSE: curbool = 0; return 0;
    case DS_ABOOLVALUE: pendingint = 0; return du_boolvalue(curbool);
    case DS_AEMPTYVALUE: pendingint = 0; return du_emptyvalue();
    case DS_ASETTERMFIELD: pendingint = 0; return du_settermfield();
    case DS_AAREND:
        // A number literal is an integer in a condition when written as
        // one; stored into a field, a number fits integer and float fields.
        if (arg == 0 && pendingint && curval.kind == DU_TFLOAT)
            curval.kind = DU_TINT;
        pendingint = 0;
        return du_arend(arg);
    case DS_AAROP: return du_arop(arg);
    case DS_ACOMPOP: return du_cmpop(arg);
    case DS_ACOMPEND: return du_cmpend();
    case DS_AEXPREND: return du_exprend(arg);
    case DS_AEXPROP: return du_exprop(arg);
    }
    d_errstat = DDB_EINVAL;
    return -1;
}

// ---- Statuses ---------------------------------------------------------------

static void daberr(int status, const char *name)
{
    switch (status) {
    case DDB_ECREATE: fr_errstat = FR_ECREATE; break;
    case DDB_EIO: fr_errstat = FR_EIO; break;
    case DDB_ENOHANDLE: fr_errstat = FR_ENOHANDLE; break;
    case DDB_EMAGIC: fr_errstat = FR_EMAGIC; break;
    case DDB_EDAMAGED: fr_errstat = FR_EDAMAGED; break;
    case DDB_ETYPE: fr_errstat = FR_ETYPE; break;
    case DDB_ENOTFOUND: fr_errstat = FR_ENOKEY; break;
    case DDB_EEXISTS: fr_errstat = FR_EKEYEXISTS; break;
    case DDB_ENOFILE: fr_errstat = FR_ENOFILE; break;
    case DDB_EFORMAT: fr_errstat = FR_EFORMAT; break;
    case DDB_ENOMEM: fr_errstat = FR_ENOMEM; break;
    default:
        fr_errstat = status >= DU_ETYPE && status <= DU_ENOROWS ? FR_EREL + status - DU_ETYPE : FR_EDATABASE;
        break;
    }
    setname(fr_errstring, name);
}

static void parserr(int status)
{
    switch (status) {
    case DS_ESTACK: fr_errstat = FR_ESTACK; break;
    case DS_EUNDER: fr_errstat = FR_EUNDER; setname(fr_errstring, ds_scanstr); break;
    case DS_ETOKEN: fr_errstat = FR_ETOKEN; break;
    case DS_ESYNTAX: fr_errstat = FR_ESYNTAX; setname(fr_errstring, ds_scanstr); break;
    default: fr_errstat = FR_EPARSE; break;
    }
}

// ---- Entry points -----------------------------------------------------------

int fr_init(const char *path, int mode)
{
    fr_errstat = 0;
    fr_errstring[0] = 0;
    int rc = du_init(path, mode);
    if (rc < 0)
        daberr(d_errstat, du_errstring);
    return rc;
}

static void resetstate()
{
    dph = -1;
    dphmode = 0;
    openfailed = 0;
    curstr[0] = curtable[0] = 0;
    curtype = 0;
    curtab = -1;
    numint = 0;
    numdbl = 0.0;
    numisint = pendingint = 0;
    curday = curmonth = curbool = 0;
}

// Frees the statement's state and closes the file if it was opened.
static int endstatement()
{
    du_freeexpression();
    du_freeselection();
    int rc = 0;
    if (dph >= 0)
        rc = du_close(dph);
    du_freetabs();
    du_clearvalue(&curval);
    dph = -1;
    return rc;
}

int fr_sqlcmd(const char *path, const char *statement, du_datafunc callback)
{
    fr_errstat = 0;
    fr_errstring[0] = 0;
    du_errstring[0] = 0;
    resetstate();
    curpath = path ? path : "";
    du_setdatafunc(callback);
    if (ds_parsestr(statement ? statement : "", dp_action) != 0) {
        if (ds_errstat == DS_EACTION)
            daberr(d_errstat, openfailed ? curpath : du_errstring);
        else
            parserr(ds_errstat);
        endstatement();
        return -1;
    }
    if (endstatement() != 0) {
        daberr(d_errstat, curpath);
        return -1;
    }
    return 0;
}

void fr_reset()
{
    endstatement();
    resetstate();
    du_setdatafunc(nullptr);
    fr_errstat = 0;
    fr_errstring[0] = 0;
    ds_reset();
}
