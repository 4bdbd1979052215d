// The packing run: three names asked, every plan packed, the outputs
// written; no output is written unless the whole reading phase succeeded.
#include <stdio.h>
#include <string.h>

#include "base/sysutil.h"
#include "packager/packdlg.h"

namespace packager {

namespace {

// Reading phase (the file names set): lists reset, plans listed, the
// previous run read, everything packed.
int readphase(const char *elem)
{
    // initliststat empties the lists and counters but leaves desfname and libfname alone, so the
    // names that pk_setfiles stored just before are still there for the readers below.
    initliststat();
    if (getdesnames() != 0 ||
        readcass(desfname, elem) != 0 || readcon(desfname, elem) != 0 || packall() != 0)
        return -1;
    return 0;
}

int writephase(const char *elem, const char *logelem)
{
    // The chain ends at the first step that fails, and what earlier steps stored is not taken back
    // here; runmainmenu therefore answers with MSGWRITEFAIL instead of MSGREADSTOP.
    if (writelogcl(desfname, logelem) != 0 || writecon(desfname, elem) != 0 ||
        writecass(desfname, elem) != 0 || updpartlists(desfname) != 0)
        return -1;
    return 0;
}

} // namespace

int runmainmenu(const pk_term *t)
{
    pk_banner(t);
    char des[PK_MAXPATH + 1], lib[PK_MAXPATH + 1], elem[PK_MAXPATH + 1];
    char dflt[PK_MAXPATH + 1];
    snprintf(dflt, sizeof dflt, "%s", projfname);
    su_remext(dflt);
    if (pk_askname(t, "MSGASKDESFN", PK_MAXANSWER, dflt, su_formename, des) != 0)
        return -1;
    pk_printf("MSGDESFNAME", des);
    if (pk_askname(t, "MSGASKLIBFN", PK_MAXANSWER, deflibname, su_formename, lib) != 0)
        return -1;
    pk_printf("MSGLIBFNAME", lib);
    if (pk_askname(t, "MSGASKDESPN", PK_MAXELEM, defelemname, su_formdname, elem) != 0)
        return -1;
    elem[PK_MAXELEM] = '\0';
    pk_printf("MSGDESPNAME", elem);

    char desddb[PK_MAXPATH + 1], libddb[PK_MAXPATH + 1], logelem[PK_MAXNAME + 1];
    char frename[PK_MAXPATH + 8];
    // The precision keeps room for the extension: at most 196 characters plus ".ddb" make 200, so
    // "board" gives "board.ddb". The element name is cut in the same way, 36 characters plus
    // "_log" making 40.
    snprintf(desddb, sizeof desddb, "%.196s.ddb", des);
    snprintf(libddb, sizeof libddb, "%.196s.ddb", lib);
    snprintf(logelem, sizeof logelem, "%.36s_log", elem);
    snprintf(frename, sizeof frename, "%s.fre", des);
    // Kept with its extension, since the default offered for the design name is taken from
    // projfname through su_remext; it is set even if the run then fails.
    snprintf(projfname, sizeof projfname, "%s", desddb);
    if (pk_setfiles(desddb, libddb) != 0 || readphase(elem) != 0) {
        pk_print(pk_msg("MSGREADSTOP"));
        return -1;
    }
    if (writephase(elem, logelem) != 0) {
        pk_print(pk_msg("MSGWRITEFAIL"));
        return -1;
    }
    if (writepflist(frename) != 0) {
        pk_print(pk_msg("MSGFLWRFAIL"));
        return -1;
    }
    pk_print(pk_msg("MSGNOERRS"));
    return 0;
}

} // namespace packager
