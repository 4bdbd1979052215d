// Schematic editor: the choice popups, the net list popup, the status line
// outputs and the one-line error messages.
#include "schematic/xsk/xskprompt.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "schematic/capkern.h"
#include "schematic/capnet.h"
#include "schematic/xsk/xsk.h"

namespace xsk {

namespace {

#define NETSLOT 18        // columns of one slot of the net list
#define NETMAXPAGES 4096  // pages remembered for "(Zurueck)"

// The chosen line of a popup: repeats on XSK_CODEREPEAT.
int popline(int menu, int defline, int dispflag)
{
    int code;
    do
        code = stdmenumouse(menu, defline, dispflag);
    while (code == XSK_CODEREPEAT);
    return code;
}

// The value of the chosen line in vals (n values): 0, or -1 for any other
// code (the cancel line, a cancel).
int choose(int menu, int defline, const int *vals, int n, int *out)
{
    // The line number indexes vals, so a table has to follow the order of its menu. On -1 out
    // keeps its old value.
    int line = popline(menu, defline, 0);
    if (line < 0 || line >= n)
        return -1;
    *out = vals[line];
    return 0;
}

// Net list paging: start index of the page shown and of the pages before.
int pagestart[NETMAXPAGES];
// Counts the page shown too, so its start is pagestart[npages - 1].
int npages;
// Index in netlist where the next page begins.
int netnext;

// The i-th listed net name of the plan (named plan nets only), or null.
const char *listednet(int i)
{
    if (i < 0 || i >= schematic::netcnt)
        return nullptr;
    const schematic::cap_net *n = schematic::netlist[i];
    if (!n || !n->netglo || n->intnum >= 0 || n->name[0] == '?' || !n->name[0])
        return nullptr;
    return n->name;
}

} // namespace

// Up to 12 names of 40 characters for askmenuattr.
char menuattrnames[12][41];
int menuattrcnt;

// ---- Choice popups ---------------------------------------------------------------

int askpclass()
{
    static const int cls[] = {800, 801, 803, 802};
    int c;
    return choose(118, 0, cls, 4, &c) == 0 ? c : -1;
}

int askeclass()
{
    static const int cls[] = {800, 850, 801, 803, 802, 200, 900, 502};
    int c;
    return choose(119, 0, cls, 8, &c) == 0 ? c : -1;
}

int askgridval(double *x, double *y)
{
    static const double mm[] = {10.0, 5.0, 2.0, 1.0, 0.5};
    int line = popline(107, 0, 0);
    if (line >= 1 && line <= 5) {
        *x = *y = mm[line - 1] * XSK_DSUPERMM;
        return 0;
    }
    if (line == 7) {
        *x = *y = 0;
        return 0;
    }
    if (line != 6)
        return -1;
    // Read into locals first, so a cancel at the second prompt leaves the caller's grid unchanged.
    double gx = 0, gy = 0;
    if (getdist(&gx, xskmsg("MSGASKXGRID"), 0) != 0 || getdist(&gy, xskmsg("MSGASKYGRID"), 0) != 0)
        return -1;
    *x = gx;
    *y = gy;
    return 0;
}

int askitdisp(int *item)
{
    static const int items[] = {0, 1, 2, 3, 4, 7, 11, 8, 9, 10, 12, 13};
    return choose(108, 0, items, 12, item);
}

int askgrpelem(int *kind, int all)
{
    static const int kinds[] = {3, 18, 16, 17, -1};
    return choose(all ? 113 : 114, 0, kinds, all ? 5 : 4, kind);
}

int askgrpmode(int *mode)
{
    static const int modes[] = {1, 0};
    return choose(115, 0, modes, 2, mode);
}

int asktagpintyp(int *type)
{
    static const int types[] = {0, 1, 2, 3};
    int def = *type >= 1 && *type <= 3 ? *type : 0;
    return choose(124, def, types, 4, type);
}

int askmenuattr(char *name)
{
    // Clamped to the size of menuattrnames, as the count is set elsewhere.
    int n = menuattrcnt < 0 ? 0 : menuattrcnt > 12 ? 12 : menuattrcnt;
    for (int i = 0; i < n; i++)
        hg_setdyntext(117, i, menuattrnames[i]);
    // The cancel line follows the last name, so its line number is n and the test below turns it
    // into -1.
    hg_setdyntext(117, n, xskmsg("MSGCLSP04"));
    hg_setdynlinecnt(117, n + 1);
    int line = popline(117, 0, 0);
    if (line < 0 || line >= n)
        return -1;
    // The caller's buffer must hold XSK_MAXNAME + 1 characters.
    snprintf(name, XSK_MAXNAME + 1, "%s", menuattrnames[line]);
    return 0;
}

int getortang(double *angle)
{
    int line = popline(121, 0, 1);
    if (line < 1 || line > 4)
        return -1;
    *angle = (line - 1) * 1.5707963267948966;
    return 0;
}

// ---- Net list popup --------------------------------------------------------------

int popupnetnl(int firstpage, int back)
{
    int first;
    if (firstpage) {
        npages = 0;
        first = 0;
    } else if (back) {
        // The page before the one shown (the first page stays).
        if (npages > 1)
            npages--;
        // The start read here is also taken off the list, because it is pushed again below. With
        // starts 0, 40, 80 the count goes 3, 2, 1 and back to 2, and the page at 40 is shown.
        first = npages > 0 ? pagestart[npages - 1] : 0;
        npages = npages > 0 ? npages - 1 : 0;
    } else {
        // Past the last net the list starts over, and the remembered pages are dropped.
        first = netnext >= schematic::netcnt ? 0 : netnext;
        if (first == 0)
            npages = 0;
    }
    if (npages < NETMAXPAGES)
        pagestart[npages++] = first;
    int onfirst = first == 0;

    hg_showpop(0.1, 0.5, 0.9, 0.9);
    int err = 0;
    hg_prtpoptext(0, 0, xskmsg("MSGNETLHEAD"));
    // The last list row leaves one row free above the choices in the bottom row.
    int cols = hg_tpcols, lastrow = hg_tprows - 3;
    int row = 2, col = 0, i = first;
    for (; i < schematic::netcnt && row <= lastrow; i++) {
        const char *nm = listednet(i);
        // Nets that are not listed take no room, yet i counts them, so page starts are netlist
        // indices and not positions in the list.
        if (!nm)
            continue;
        char up[XSK_MAXNAME + 1], text[HG_MAXDIALTEXT + 1];
        snprintf(up, sizeof up, "%s", nm);
        for (char *p = up; *p; p++)
            *p = (char)toupper((unsigned char)*p);
        snprintf(text, sizeof text, xskmsg("MSGNETLENT"), up);
        // Rounds up to whole slots with at least one blank behind the text: 17 characters take 18
        // columns, 18 take 36.
        int width = ((int)strlen(text) / NETSLOT + 1) * NETSLOT;
        // An entry that does not fit moves to the next row, unless it already starts one, as a
        // longer row does not exist.
        if (col > 0 && col + width > cols) {
            row++;
            col = 0;
            // Leaves before i is advanced, so the net that found no room opens the next page.
            if (row > lastrow)
                break;
        }
        // The text is in capitals, but the choice returns the name as stored.
        err |= hg_prtpopchoice(row, col, text, nm) != 0;
        col += width;
        if (cols - col < NETSLOT) {
            row++;
            col = 0;
        }
    }
    netnext = i;
    int ended = i >= schematic::netcnt;
    if (ended && row <= lastrow)
        hg_prtpoptext(row, col, xskmsg("MSGNETLEND"));

    int br = hg_tprows - 1;
    const char *head = xskmsg("MSGNETLPROMPT");
    int h = (int)strlen(head);
    hg_prtpoptext(br, 0, head);
    // When everything fits on the first page there is nothing to go on to, so the entry is plain
    // text. On a later last page it stays a choice and leads back to the start.
    if (ended && onfirst)
        hg_prtpoptext(br, h, xskmsg("MSGNETLNEXT"));
    else
        err |= hg_prtpopchoice(br, h, xskmsg("MSGNETLNEXT"), "?") != 0;
    if (onfirst)
        hg_prtpoptext(br, h + 10, xskmsg("MSGNETLPREV"));
    else
        err |= hg_prtpopchoice(br, h + 10, xskmsg("MSGNETLPREV"), "<") != 0;
    if (lastnetname[0])
        err |= hg_prtpopchoice(br, h + 20, xskmsg("MSGNETLALT"), "") != 0;
    else
        hg_prtpoptext(br, h + 20, xskmsg("MSGNETLALT"));
    const char cancel[2] = {XSK_CANCELCHAR, 0};
    err |= hg_prtpopchoice(br, h + 30, xskmsg("MSGNETLCANC"), cancel) != 0;
    // Failures are gathered over the whole page, so the message comes once.
    if (err) {
        vi_sizeerr();
        return -1;
    }
    return 0;
}

// ---- Status lines ------------------------------------------------------------------

void prtzoom(double zoom)
{
    char t[HG_MAXDIALTEXT + 1];
    snprintf(t, sizeof t, xskmsg("MSGNEWZOOM"), zoom);
    hg_setdyntext(XSK_STATMENU, 0, t);
    // Clears the second line, which may hold text from an earlier status.
    hg_setdyntext(XSK_STATMENU, 1, "");
    hg_showmenu(XSK_STATMENU);
}

void prtprojname()
{
    // Without a loaded, named plan an old name must not stay on display.
    if (schematic::planclass < 0 || !schematic::pfname[0] || !schematic::planname[0]) {
        hg_clrdialog();
        return;
    }
    char f[21], n[21], t[HG_MAXDIALTEXT + 1];
    // Each name is cut to 20 characters to leave room for both in one line.
    snprintf(f, sizeof f, "%.20s", schematic::pfname);
    snprintf(n, sizeof n, "%.20s", schematic::planname);
    snprintf(t, sizeof t, xskmsg("MSGPROJNAME"), f, n);
    hg_prtdialog(t);
}

void prtangnum(int quarter)
{
    static const char *const keys[] = {"MSGANG000", "MSGANG090", "MSGANG180", "MSGANG270"};
    // Any other quarter leaves the dialog line as it is.
    if (quarter >= 0 && quarter <= 3)
        hg_prtdialog(xskmsg(keys[quarter]));
}

void prttagpinname(const char *tag, int type)
{
    static const char *const keys[] = {"MSGTAGSYM", "MSGTAGPIN", "MSGTAGNET"};
    if (type < 1 || type > 3)
        return;
    char t[HG_MAXDIALTEXT + 1];
    snprintf(t, sizeof t, xskmsg(keys[type - 1]), tag ? tag : "");
    hg_prtdialog(t);
}

// ---- One-line messages ---------------------------------------------------------------

void textwrerr() { hg_prtdialog(xskmsg("MSGTEXWRERR")); }
void badplotdaterr() { hg_prtdialog(xskmsg("MSGBADPLOT")); }
void emptypickerr() { hg_prtdialog(xskmsg("MSGNOPICK")); }
void misscharfont() { hg_prtdialog(xskmsg("MSGMISSFONT")); }
void incompmacs() { hg_prtdialog(xskmsg("MSGMISSMAC")); }
void noliberr() { hg_prtdialog(xskmsg("MSGNOLIBNAME")); }
void nopartfound() { hg_prtdialog(xskmsg("MSGNOPARTFND")); }
void badbound() { hg_prtdialog(xskmsg("MSGBADBOUND")); }
void badpolyerr() { hg_prtdialog(xskmsg("MSGBADPOLY")); }
void outbounderr() { hg_prtdialog(xskmsg("MSGOUTBOUND")); }
void tagasserr() { hg_prtdialog(xskmsg("MSGTAGASSERR")); }
void illcall() { hg_prtdialog(xskmsg("MSGILLCALL")); }
void chainerr() { hg_prtdialog(xskmsg("MSGCHAINERR")); }

void xskpromptreset()
{
    // With no pages and netnext 0, a popup opened for the next page starts at the first net.
    npages = 0;
    netnext = 0;
    menuattrcnt = 0;
    memset(menuattrnames, 0, sizeof menuattrnames);
}

} // namespace xsk
