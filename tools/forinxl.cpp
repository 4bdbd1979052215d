// Expanded part and net list conversion; see forinxl.h.
#include "tools/forinxl.h"

#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/sysutil.h"
#include "tools/convmsg.h"
#include "tools/forinxltab.h"

using namespace compilers;

namespace tools {

namespace {

const cf_msgdef fx_msgs[] = {
    {"MSGSTART0", "================================\n"},
    {"MSGSTART1", "VALID TO ZANDROK CONVERSION V4.0\n"},
    {"MSGSTART2", "================================\n\n"},
    {"MSGSTART3", "Netzlistenkonverter der Entwurfsumgebung\n\n"},
    {"MSGBADCALL", "Aufruf: FORINXL projectname\n"},
    CONV_MSGROWS,
    {"MSGSCANPART", "Die Datei PSTXPRT wird gelesen.\n"},
    {"MSGSCANNET", "Die Datei PSTXNET wird gelesen.\n"},
    LN_MSGROWS,
    {nullptr, nullptr},
};

// The item goes in first, because prterr prints the text at once and the '%s' in these messages
// stands for that item.
void error2(const char *key, const char *item)
{
    strerritem(item);
    prterr(cf_msg(key));
}

// An attribute value: only "jedec_type" is taken, as the part's physical
// type; a second, different one is an error and the first stays.
int p_partattrval(ln_model *m, int)
{
    if (strcmp(m->attrname, "jedec_type") != 0)
        return 0;
    int i = ln_findpart(m, m->partname);
    if (i < 0) {
        // Only reported: returning 0 lets the parse go on, so one run can show several such
        // errors.
        error2("MSGNOPART", m->partname);
        return 0;
    }
    ln_part &p = m->parts[i];
    // With "dip14" stored, a second "dip14" passes silently, while "so14" is reported and "dip14"
    // stays.
    if (!p.phys[0])
        snprintf(p.phys, sizeof p.phys, "%s", m->name);
    else if (strcmp(p.phys, m->name) != 0)
        error2("MSGDIFPLNAME", m->partname);
    return 0;
}

typedef int (*fx_routine)(ln_model *m, int param);
#define FX_ENTRY(name) name,
const fx_routine fx_routines[] = {FORINXLTAB_ROUTINES(FX_ENTRY)};
#undef FX_ENTRY

int fx_dispatch(void *ctx, int action, int param)
{
    return cf_dispatch(fx_routines, ctx, action, param);
}

} // namespace

const cf_program fx_program = {"forinmsg", fx_msgs, 2, FX_NAMELIMIT};

// The model is not emptied here, unlike in lx_read: the second call needs the parts that the first
// one stored.
int fx_read(ln_model *m, const char *src, int isfile)
{
    return cf_parse(&forinxltab, fx_dispatch, m, src, isfile);
}

int fx_main(int argc, char **argv)
{
    if (cf_start(&fx_program, argc, argv) != 0)
        return -1;
    // Room for 36 characters, the four of ".ddb" and the closing zero.
    char proj[FX_NAMELIMIT + 1], db[FX_NAMELIMIT + 5];
    if (cf_formname(argv[1], su_formename, proj, sizeof proj) != 0)
        return -1;
    snprintf(db, sizeof db, "%s.ddb", proj);
    int created;
    ddb_handle h = conv_openproject(db, &created);
    if (h < 0)
        return -1;
    ln_model m;
    ln_init(&m);
    cf_print("MSGSCANPART");
    // The part list has to come first, since p_conpin looks up the part of each pin and reports
    // one it does not find.
    int r = fx_read(&m, FX_PARTFILE, 1);
    if (r == 0) {
        cf_print("MSGSCANNET");
        r = fx_read(&m, FX_NETFILE, 1);
    }
    // Closed before anything else happens to the file, as each writer opens the project again by
    // its path.
    f_close(h);
    if (r != 0) {
        ln_free(&m);
        cf_dropcreated(db, created);
        cf_print("MSGREADSTOP");
        return -1;
    }
    s_linenumber = 0;
    // The first writer that fails keeps the later ones from running. The model is freed only
    // afterwards, because all three read it.
    r = writecon(&m, db, FX_PLANNAME) != 0 || writeattr(&m, db, FX_PLANNAME) != 0 ||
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
