// Schematic editor: the reports of the interpreter's and the rule system's
// status in the dialog line.
#include "schematic/xsk/xsk.h"

#include <stdio.h>

#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/rules/rulesys.h"
#include "ulang/uliutil.h"

namespace xsk {

// Turns the error status of the User Language interpreter and of the rule system into one line in
// the dialog line. ulerr and ruleerr look the status up in a table of message keys, with a general
// message for unlisted codes. ulerr passes its text on to ulprterr, which puts the program
// position in front, while ruleerr prints its own. File and memory errors go to the common vi_
// messages instead. Both read global status variables, so they must be called before another
// operation changes these.
int ulprterr(const char *format, int pc, const char *name)
{
    // The whole line fits the dialog line: a message of the table's full
    // length is not cut behind its prefix.
    char nm[21], text[HG_MAXDIALTEXT + 1], line[HG_MAXDIALTEXT + 1];
    snprintf(nm, sizeof nm, "%.20s", name ? name : "");
    // The formats are the table's own (a loaded text keeps their
    // conversions): none, or one string.
    snprintf(text, sizeof text, format, nm);
    snprintf(line, sizeof line, xskmsg("MSGULERROR"), pc < 0 ? 0 : pc, text);
    hg_prtdialog(line);
    return -1;
}

// Returns 2 when there is no error, not 0 as ruleerr does, and -1 after any message.
int ulerr(const char *name)
{
    // The pc flag says whether the program position means anything for the error. Status 8 shows
    // uli_curpc, while status 2 shows 0.
    static const struct {
        int status;
        const char *key;
        int pc;
    } tab[] = {
        {2, "MSGULPINMEM", 0},  {3, "MSGULPNTFND", 0},  {4, "MSGULPIVERS", 0},
        {5, "MSGULPIFREF", 1},  {6, "MSGULSTKUFL", 1},  {7, "MSGULSTKOVL", 1},
        {8, "MSGULDIVZRO", 1},  {9, "MSGULFCTCAL", 1},  {10, "MSGULFCTNAV", 1},
        {11, "MSGULFCTNIP", 1}, {12, "MSGULFCTNFD", 1}, {13, "MSGULFCTTYP", 1},
        {14, "MSGULFCTPAR", 1}, {15, "MSGULARYACC", 1}, {16, "MSGULARYRNG", 1},
        {17, "MSGULFACCES", 1}, {18, "MSGULFIREAD", 1}, {19, "MSGULFWRITE", 1},
        {-2, "MSGULINTERN", 1},
    };
    switch (uli_errstat) {
    case 0:
        return 2;
    case 1:
        vi_fileerr();
        return -1;
    case -1:
        vi_sizeerr();
        return -1;
    }
    // These defaults stay in force when no row matches, so an unknown status is still reported
    // with its position.
    const char *key = "MSGULERROTH";
    int pc = 1;
    for (const auto &e : tab)
        if (e.status == uli_errstat) {
            key = e.key;
            pc = e.pc;
        }
    return ulprterr(xskmsg(key), pc ? uli_curpc : 0, name);
}

// Returns 0 without an error and -1 once a message was shown.
int ruleerr()
{
    static const struct {
        int status;
        const char *key;
    } tab[] = {
        {RL_ERRINT, "MSGRLINTERR"},     {RL_ERRPAR, "MSGRLPARERR"},
        {RL_ERRFCR, "MSGRLFCRERR"},     {RL_ERRFRW, "MSGRLFRWERR"},
        {RL_ERRNODDB, "MSGRLNODDB"},    {RL_ERRFSTRUCT, "MSGRLFSTRUCT"},
        {RL_ERRNFILE, "MSGRLNFILE"},    {RL_ERRFOTH, "MSGRLFERROTH"},
        {RL_ERRRULNFND, "MSGRLRULNFND"}, {RL_ERRRULBFMT, "MSGRLRULBFMT"},
        {RL_ERROBJNFND, "MSGRLOBJNFND"}, {RL_ERROBJDBLD, "MSGRLOBJDBLD"},
        {RL_ERRINCVAR, "MSGRLINCVAR"},  {RL_ERRRULDVER, "MSGRLRULDVER"},
    };
    if (rl_errstat == 0)
        return 0;
    if (rl_errstat == RL_ERRMEM) {
        vi_sizeerr();
        return -1;
    }
    const char *key = "MSGRLOTHERR";
    for (const auto &e : tab)
        if (e.status == rl_errstat)
            key = e.key;
    char t[HG_MAXDIALTEXT + 1];
    // The cases must agree with the conversions in the message texts: the first group passes an
    // integer, the second a string. A new message with a conversion needs a case here, since the
    // default prints its text unformatted.
    switch (rl_errstat) {
    case RL_ERRINT:
    case RL_ERRRULBFMT:
        snprintf(t, sizeof t, xskmsg(key), rl_interr);
        break;
    case RL_ERRRULNFND:
    case RL_ERRINCVAR:
    case RL_ERRRULDVER:
        snprintf(t, sizeof t, xskmsg(key), rl_errstring);
        break;
    default:
        snprintf(t, sizeof t, "%s", xskmsg(key));
    }
    hg_prtdialog(t);
    return -1;
}

} // namespace xsk
