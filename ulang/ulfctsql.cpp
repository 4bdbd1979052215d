// SQL functions: sqlinit prepares a design database file for relational
// tables, sqlcmd runs one SQL statement on it and hands every selected field
// to a user function of the program, sqlerr reads the status of the last
// statement.
//
// Module state: sqlactive (a statement runs; a second statement or an
// initialisation is refused meanwhile), the binding of the running
// statement's field receiver (datafct: the user function, -1 for none, and
// whether it failed), and curpp, the image whose function receives the
// fields. The SQL layer's receiver takes no context pointer, so the binding
// lives here; sqlactive guarantees that only one statement uses it.
#include <string.h>

#include "base/filesql.h"
#include "ulang/ulfctsql.h"
#include "ulang/ulstd.h"

#define SQL_MAXPARAMS 8          // parameters the field receiver passes

namespace ulang {

int sqlactive;

struct sql_binding {
    int fct;                     // user function, -1 for none
    int failed;                  // the user function failed: the run stops
};
sql_binding datafct = {-1, 0};
ul_program_image *curpp;

namespace {

// Passes one field to the user function as (text, int, double, presence,
// type, table, field, number); its int result goes back to the SQL layer,
// which stops the selection on anything but 0.
int sqlreceive(const char *text, int32_t ival, double dval, int present, int type,
               const char *table, const char *field, int pos)
{
    ul_value args[SQL_MAXPARAMS];
    for (auto &a : args)
        a = nullval;
    int r = uli_setstr(&args[0], text ? text : "");
    uli_setint(&args[1], ival);
    uli_setdbl(&args[2], dval);
    uli_setint(&args[3], present);
    uli_setint(&args[4], type);
    if (r == 0)
        r = uli_setstr(&args[5], table ? table : "");
    if (r == 0)
        r = uli_setstr(&args[6], field ? field : "");
    uli_setint(&args[7], pos);
    int res = 0;
    if (r < 0) {
        uli_errstat = -1;
        datafct.failed = 1;
    } else if (uli_callback(curpp, datafct.fct, SQL_MAXPARAMS, args, &res) < 0) {
        datafct.failed = 1;
    }
    for (auto &a : args)
        uli_freevalue(&a);
    return datafct.failed ? -1 : res;
}

int ul_sqlinit(ul_program_image *img, ul_value *result)
{
    const char *file = ul_argstr(img, 1);
    int argc = ul_callargc(img);
    if (!*file || (argc >= 0 && argc < 2) || sqlactive) {
        uli_setint(result, -1);
        return 0;
    }
    uli_setint(result, fr_init(file, ul_argint(img, 2)));
    return 0;
}

int ul_sqlcmd(ul_program_image *img, ul_value *result)
{
    const char *file = ul_argstr(img, 1), *cmd = ul_argstr(img, 2);
    if (!*file || !*cmd || sqlactive) {
        uli_setint(result, -1);
        return 0;
    }
    int fn = ul_argint(img, 3);
    int use = uli_checkcallback(img, fn, SQL_MAXPARAMS);
    if (use < 0)
        return -1;
    datafct.fct = use ? fn : -1;
    datafct.failed = 0;
    int saved = uli_errstat;
    uli_errstat = 0;
    sqlactive = 1;
    curpp = img;
    int r = fr_sqlcmd(file, cmd, use ? sqlreceive : nullptr);
    sqlactive = 0;
    curpp = nullptr;
    if (fr_errstat == FR_ENOMEM)
        uli_errstat = -1;
    if (uli_errstat != 0 || datafct.failed)
        return -1;
    uli_errstat = saved;
    uli_setint(result, r);
    return 0;
}

int ul_sqlerr(ul_program_image *img, ul_value *)
{
    if (ul_value *code = ul_refarg(img, 1))
        uli_setint(code, fr_errstat);
    if (ul_value *text = ul_refarg(img, 2))
        if (uli_setstr(text, fr_errstring) < 0)
            return -1;
    return 0;
}

const ul_stdentry sqltab[] = {
    {"sqlinit", ul_sqlinit},
    {"sqlcmd", ul_sqlcmd},
    {"sqlerr", ul_sqlerr},
};

} // namespace

} // namespace ulang

void ul_sqlreset()
{
    ulang::sqlactive = 0;
    ulang::datafct = {-1, 0};
    ulang::curpp = nullptr;
}

int ul_regsql()
{
    ul_sqlreset();
    return ul_regnamed(ulang::sqltab, static_cast<int>(sizeof ulang::sqltab / sizeof ulang::sqltab[0]));
}
