// Reports of the layout programs: progress, status lines, error texts and
// the banner.
#include "layouteditor/vogreport.h"

#include <stdio.h>
#include <string.h>

#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/rules/rulesys.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"
#include "ulang/uliutil.h"

// ---- Progress --------------------------------------------------------------------

// The progress rule: a report at steps 1, 51, 101, ... and at the last one.
static void progress(const char *key, int step, int total)
{
    // A total of 0 is turned away before it can become the divisor below. The second test lets the
    // last step through: 120 steps report at 1, 51, 101 and 120.
    if (total == 0 || step < 0 || (step % 50 != 1 && step != total))
        return;
    char text[HG_MAXDIALTEXT + 1];
    // The product is formed in long long because step * 100 can exceed an int. The division cuts:
    // step 51 of 200 gives 25.
    snprintf(text, sizeof text, vogmsg(key), (int)((long long)step * 100 / total));
    hg_prtdialog(text);
}

// Only set to 1 in these functions, not put back to 0.
int vf_elemread;

int dispreconmsg(int step, int total)
{
    // A negative step is a signal, not a count; it leaves before the progress rule, which would
    // print nothing for it.
    if (step < 0) {
        vf_elemread = 1;
        return 0;
    }
    progress("MSGRECONSTAT", step, total);
    return 0;
}

int dispdrcmsg(int step, int total)
{
    // A negative step has no special meaning here: progress ignores it and no flag is set.
    progress("MSGDRCCOMP", step, total);
    return 0;
}

// ---- Status lines ------------------------------------------------------------------

static void statlines(const char *line0)
{
    // Both lines are written each time, so that no second line of an earlier status stays visible;
    // the menu is shown after its texts are set.
    hg_setdyntext(VF_STATMENU, 0, line0);
    hg_setdyntext(VF_STATMENU, 1, "");
    hg_showmenu(VF_STATMENU);
}

void prtzoom()
{
    char t[64];
    snprintf(t, sizeof t, vogmsg("MSGNEWZOOM"), curzoom);
    statlines(t);
}

void prterrcnt(int count)
{
    char t[64];
    snprintf(t, sizeof t, vogmsg("MSGERRCOUNT"), count);
    statlines(t);
}

void prtangnum(int quarter)
{
    static const char *const keys[] = {"MSGANG000", "MSGANG090", "MSGANG180", "MSGANG270"};
    // quarter counts turns of 90 degrees, so 1 picks MSGANG090; other values leave the dialog line
    // as it is.
    if (quarter >= 0 && quarter <= 3)
        hg_prtdialog(vogmsg(keys[quarter]));
}

void prtprojname()
{
    // Without a loaded element the line is cleared, so the name of an earlier one does not remain.
    if (planclass < 0 || !pfname[0] || !planname[0]) {
        hg_clrdialog();
        return;
    }
    // Both names are cut to 20 characters, so a long file name cannot push the element name off
    // the dialog line.
    char f[21], e[21], t[HG_MAXDIALTEXT + 1];
    snprintf(f, sizeof f, "%.20s", pfname);
    snprintf(e, sizeof e, "%.20s", planname);
    snprintf(t, sizeof t, vogmsg("MSGLOADSTAT"), f, e);
    hg_prtdialog(t);
}

void prtnetname(int net)
{
    // A net number without a tree entry is reported as "-" instead of indexing ctreel with a
    // negative value.
    int i = l_gettreeidx(net);
    char t[HG_MAXDIALTEXT + 1];
    snprintf(t, sizeof t, vogmsg("MSGDISPNET"), i >= 0 ? ctreel[i]->name : "-");
    hg_prtdialog(t);
}

// ---- Rule system and User Language -------------------------------------------------

int ruleerr()
{
    // Status codes with a text of their own. RL_ERRMEM has no row because it is handled before the
    // search.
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
    // 0 means no error, so the call can serve directly as the test after a rule system step.
    if (rl_errstat == 0)
        return 0;
    // Out of memory goes to the general memory error report and not through the message table.
    if (rl_errstat == RL_ERRMEM) {
        vi_sizeerr();
        return -1;
    }
    // Stays in force when no row matches, so an unknown status still gets a text.
    const char *key = "MSGRLOTHERR";
    for (const auto &e : tab)
        if (e.status == rl_errstat)
            key = e.key;
    char t[HG_MAXDIALTEXT + 1];
    // The argument has to fit the conversion in the text: a number for the first two cases, a
    // string for the next three. The other texts pass through "%s", so a percent sign in them is
    // not taken as a conversion. A new status whose text has a conversion needs a case here.
    switch (rl_errstat) {
    case RL_ERRINT:
    case RL_ERRRULBFMT:
        snprintf(t, sizeof t, vogmsg(key), rl_interr);
        break;
    case RL_ERRRULNFND:
    case RL_ERRINCVAR:
    case RL_ERRRULDVER:
        snprintf(t, sizeof t, vogmsg(key), rl_errstring);
        break;
    default:
        snprintf(t, sizeof t, "%s", vogmsg(key));
    }
    hg_prtdialog(t);
    return -1;
}

int ulprterr(const char *format, int pc, const char *name)
{
    // The whole line fits the dialog line: a message of the table's full
    // length is not cut behind its prefix.
    char nm[21], text[HG_MAXDIALTEXT + 1], line[HG_MAXDIALTEXT + 1];
    // A null name becomes an empty string, and a long one is cut to 20 characters to leave room
    // for the message.
    snprintf(nm, sizeof nm, "%.20s", name ? name : "");
    // The formats are the table's own (a loaded text keeps their
    // conversions): none, or one string.
    snprintf(text, sizeof text, format, nm);
    // The finished message is set into the general error line together with the program counter; a
    // negative counter shows as 0.
    snprintf(line, sizeof line, vogmsg("MSGULERROR"), pc < 0 ? 0 : pc, text);
    hg_prtdialog(line);
    return -1;
}

int ulerr(const char *name)
{
    // pc tells whether the interpreter's program counter is reported. Status 8 gives MSGULDIVZRO
    // with uli_curpc, status 3 gives MSGULPNTFND with 0.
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
    // These three have no row in the table: success returns 2, and file and memory errors use the
    // general reports.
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
    // Defaults for a status without a row: the general text, with the program counter.
    const char *key = "MSGULERROTH";
    int pc = 1;
    for (const auto &e : tab)
        if (e.status == uli_errstat) {
            key = e.key;
            pc = e.pc;
        }
    return ulprterr(vogmsg(key), pc ? uli_curpc : 0, name);
}

// ---- One-line reports --------------------------------------------------------------

static int report(const char *key)
{
    hg_prtdialog(vogmsg(key));
    return -1;
}

// These differ only in their message key; each prints its text and hands on the -1 of report.
int textwrerr() { return report("MSGTEXWRERR"); }
int emptypickerr() { return report("MSGNOPICK"); }
int missstdvia() { return report("MSGNOSTDVIA"); }
int misscharfont() { return report("MSGMISSFONT"); }
int incompmacs() { return report("MSGMISSMAC"); }
int diffparts() { return report("MSGMISSPIN"); }
int noliberr() { return report("MSGNOLIBNAME"); }
int nopartfound() { return report("MSGNOPARTFND"); }
int badpolyerr() { return report("MSGBADPOLY"); }
int badbound() { return report("MSGBADBOUND"); }
int illcall() { return report("MSGILLCALL"); }
int badtreename() { return report("MSGBADTREENA"); }
int outbounderr() { return report("MSGOUTBOUND"); }
int chainerr() { return report("MSGCHAINERR"); }

// ---- Banner ------------------------------------------------------------------------

void prtcopyright()
{
    const char *const *lines = vf_prog.banner;
    int n = 0, width = 0;
    // The list ends at a null pointer or at an empty string, so a blank line inside a banner would
    // cut it off there; a spaced line needs at least one blank. Without a banner n stays 0 and
    // nothing is printed.
    for (; lines && lines[n] && lines[n][0]; n++) {
        int l = (int)strlen(lines[n]);
        if (l > width)
            width = l;
    }
    hg_clrwstext();
    // The block is centred as a whole on its widest line, and its lines start in one column: 5
    // lines of at most 30 characters in a window of 25 by 80 start at row 10, column 25.
    int row = (hg_twrows - n) / 2, col = (hg_twcols - width) / 2;
    // A banner larger than the window would give a negative start; it then begins at the edge.
    if (row < 0)
        row = 0;
    if (col < 0)
        col = 0;
    for (int i = 0; i < n; i++)
        hg_prtwstext(row + i, col, lines[i]);
    // Cleared after the printing, so that the banner does not count as text output.
    hg_wtextflag = 0;
}
