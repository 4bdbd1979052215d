// Logical netlist conversion; see linkxch.h.
#include "tools/linkxch.h"

#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/sysutil.h"
#include "tools/convmsg.h"
#include "tools/linkxchtab.h"

using namespace compilers;

namespace tools {

namespace {

const cf_msgdef lx_msgs[] = {
    {"MSGSTART0", "===============================\n"},
    {"MSGSTART1", "LOGICAL NETLIST CONVERSION V4.0\n"},
    {"MSGSTART2", "===============================\n\n"},
    {"MSGSTART3", "Netzlistenkonverter der Entwurfsumgebung\n\n"},
    {"MSGBADCALL", "Aufruf: LINKXCH projectname\n"},
    CONV_MSGROWS,
    LN_MSGROWS,
    {nullptr, nullptr},
};

typedef int (*lx_routine)(ln_model *m, int param);
#define LX_ENTRY(name) name,
const lx_routine lx_routines[] = {LINKXCHTAB_ROUTINES(LX_ENTRY)};
#undef LX_ENTRY

int lx_dispatch(void *ctx, int action, int param)
{
    return cf_dispatch(lx_routines, ctx, action, param);
}

} // namespace

const cf_program lx_program = {"linkxmsg", lx_msgs, 2, LX_NAMELIMIT};

int lx_read(ln_model *m, const char *src, int isfile)
{
    // Each reading starts from an empty model. ln_free releases what the pointers name, so m must
    // have been through ln_init before the first call.
    ln_free(m);
    return cf_parse(&linkxchtab, lx_dispatch, m, src, isfile);
}

int lx_main(int argc, char **argv)
{
    if (cf_start(&lx_program, argc, argv) != 0)
        return -1;
    // The two paths hold 36 characters, a four-character ending and the closing zero.
    char proj[LX_NAMELIMIT + 1], src[LX_NAMELIMIT + 5], db[LX_NAMELIMIT + 5];
    if (cf_formname(argv[1], su_formename, proj, sizeof proj) != 0)
        return -1;
    snprintf(src, sizeof src, "%s.net", proj);
    snprintf(db, sizeof db, "%s.ddb", proj);
    int created;
    // Opened before the text is read, so a project that cannot be opened ends the run before any
    // parsing.
    ddb_handle h = conv_openproject(db, &created);
    if (h < 0)
        return -1;
    ln_model m;
    ln_init(&m);
    int r = lx_read(&m, src, 1);
    // The parse does not use the handle, and the writers open the project by path themselves.
    f_close(h);
    if (r != 0) {
        ln_free(&m);
        cf_dropcreated(db, created);
        cf_print("MSGREADSTOP");
        return -1;
    }
    s_linenumber = 0;
    // Parts read from this text have no physical type, so writesymletdef finds no symbol whose
    // parts are all typed and stores nothing. The order matters on failure: a writer that fails
    // stops those after it.
    r = writecon(&m, db, LX_PLANNAME) != 0 || writeattr(&m, db, LX_PLANNAME) != 0 ||
                writesymletdef(&m, db) != 0
            ? -1
            : 0;
    ln_free(&m);
    if (r != 0) {
        cf_print("MSGWRITEFAIL");
        return -1;
    }
    cf_print("MSGNOERRS");
    return 0;
}

} // namespace tools
