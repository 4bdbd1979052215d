// Schematic editor: the routines every editing command uses (cancelling,
// erasing an item, reading a point with the point menu), undo and redo,
// the workspace corners and origin, the coordinate unit, the autosave
// interval, the element report, the switch to the main menu, and the
// dispatch of the editing commands.
#include "schematic/xsk/xskedit.h"

#include <stdio.h>
#include <string.h>

#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "schematic/capnet.h"
#include "schematic/capsize.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskview.h"
#include "ulang/ulhooks.h"

namespace xsk {

using namespace schematic;
using schematic::figlend;
using schematic::figlist;
using schematic::figlold;
using schematic::pfname;
using schematic::planname;
using schematic::unsavedplan;
using schematic::figlchanged;
using schematic::cp;
using schematic::pooll;
using schematic::planclass;

#define UNDOMENU 100
#define POINTMENU 101
#define COORDMENU 109
#define TINY 1e-20

// Takes back a running command by redrawing only the nodes that differ. The new nodes must be
// erased before c_reststate, while they still belong to the current state; the deleted ones can be
// drawn only after it. If the first genpostproc fails, nothing has been restored yet.
int abortfunc()
{
    // What the command made goes from the screen, then the state before it
    // comes back and what it deleted is drawn again.
    for (cap_figure_node *n = figlold; n; n = n->oldnext)
        if (c_cvalfelem(n) && !c_pvalfelem(n))
            dispflist(n, 1);
    if (genpostproc() != 0)
        return -1;
    c_reststate();
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (!c_pvalfelem(n))
            dispflist(n, 2);
    if (genpostproc() != 0)
        return -1;
    c_savestate();
    return 0;
}

// Only erases the picture; the node stays in the figure list, so call this before changing or
// deleting it.
void remfigscr(cap_figure_node *node)
{
    dispflist(node, 1);
}

// Reads a point into hg_mswsx and hg_mswsy, returning 0, or -1 when cancelled. The pair ax, ay
// anchors the graphic input, and rx, ry is the base for a relative jump. A failed jump or any
// other menu choice starts the input again.
int inpoint(int idx, double rx, double ry, double ax, double ay)
{
    for (;;) {
        if (graphin(idx, ax, ay, XSK_NOCOL, ax, ay, XSK_NOCOL) == XSK_INPOINT)
            return 0;
        double cx = hg_mswsx, cy = hg_mswsy;
        switch (stdmenumouse(POINTMENU, 0, 1)) {
        case 0:
            // Choice 0 accepts the position the cursor had before the menu was used, so the saved
            // coordinates are put back.
            hg_mswsx = cx;
            hg_mswsy = cy;
            return 0;
        case 2:
            if (jumprel(rx, ry) == 0)
                return 0;
            break;
        case 3:
            if (jumpabs() == 0)
                return 0;
            break;
        case 4:
        case XSK_CODECANCEL:
            return -1;
        default:
            break;
        }
    }
}

// ---- Undo -------------------------------------------------------------------------

static int hasplan()
{
    if (planclass < 0) {
        illcall();
        return 0;
    }
    return 1;
}

static int undoredo(int redo)
{
    // The highlight mask goes first, so that updatescreen draws the restored nodes plain. The
    // redraw comes after genpostproc and is skipped if that fails.
    dehlall();
    if (redo)
        c_redostate();
    else
        c_reststate();
    if (genpostproc() != 0)
        return -1;
    updatescreen();
    return 0;
}

int eundostep()
{
    return hasplan() ? undoredo(0) : -1;
}

int eredostep()
{
    return hasplan() ? undoredo(1) : -1;
}

// Keeps the menu open for several steps. Entries 0 and 1 are passed straight on as the redo
// argument, and the last choice is offered again; entry 2 or cancel leaves.
int eundo()
{
    if (!hasplan())
        return -1;
    int last = 0;
    for (;;) {
        int c = stdmenumouse(UNDOMENU, last, 0);
        if (c == 0 || c == 1) {
            last = c;
            if (undoredo(c) != 0)
                return -1;
        } else if (c == 2 || c == XSK_CODECANCEL) {
            return 0;
        }
    }
}

// ---- Workspace and origin ------------------------------------------------------------

// One corner: upper 1 the upper-right one. The point is refused only when
// it lies on the wrong side of the other corner in both directions; a
// workspace still inverted after the elements have been taken in is refused
// as well, the old corners staying.
static int setcorner(int upper)
{
    if (!hasplan())
        return -1;
    // Records the state before the change; c_updstate follows only once the new corner has been
    // accepted.
    c_savestate();
    rangerelflag = 1;
    // ox, oy is the opposite corner, which stays and anchors the input; jx, jy is the corner being
    // moved, where the cursor starts and relative jumps begin.
    double ox = upper ? cp.xl : cp.xu, oy = upper ? cp.yl : cp.yu;
    double jx = upper ? cp.xu : cp.xl, jy = upper ? cp.yu : cp.yl;
    hg_mswsx = jx;
    hg_mswsy = jy;
    int r = inpoint(-2, jx, jy, ox, oy);
    // Cleared before the result is tested, so a cancelled input does not leave it set.
    rangerelflag = 0;
    if (r != 0)
        return -1;
    double x = hg_mswsx, y = hg_mswsy;
    // With the lower corner at (0, 0), an upper corner of (-5, -5) is refused at once. (-5, 10)
    // passes here and is judged again after c_adjwssize.
    int bad = upper ? !(x - ox > TINY) && !(y - oy > TINY) : !(ox - x > TINY) && !(oy - y > TINY);
    if (bad) {
        badbound();
        return -1;
    }
    // The whole header is kept, because both failure paths below must undo the new corner together
    // with whatever c_adjwssize changed.
    cap_plan_header old = cp;
    if (upper) {
        cp.xu = x;
        cp.yu = y;
    } else {
        cp.xl = x;
        cp.yl = y;
    }
    if (c_adjwssize() != 0) {
        cp = old;
        vi_sizeerr();
        return -1;
    }
    // Written as a negated comparison so that a value that is not a number is refused too.
    if (!(cp.xu - cp.xl > TINY) || !(cp.yu - cp.yl > TINY)) {
        cp = old;
        badbound();
        return -1;
    }
    c_updstate();
    // The new bounds can change curwinall, which the redraw uses, so this has to come first.
    upddispstat();
    updatescreen();
    return 0;
}

int elowbound()
{
    return setcorner(0);
}

int eupbound()
{
    return setcorner(1);
}

int esetnull()
{
    if (!hasplan())
        return -1;
    c_savestate();
    // The old origin serves as both jump base and anchor. Cancelling leaves it unchanged.
    if (inpoint(-1, cp.nx, cp.ny, cp.nx, cp.ny) != 0)
        return -1;
    cp.nx = hg_mswsx;
    cp.ny = hg_mswsy;
    c_updstate();
    updatescreen();
    return 0;
}

// ---- Settings --------------------------------------------------------------------------

int ecoordunit()
{
    for (;;) {
        int c = stdmenumouse(COORDMENU, cddispmode, 0);
        if (c == 0 || c == 1) {
            cddispmode = c;
            return 0;
        }
        // Only the repeat code shows the menu again; any other answer leaves the unit as it is.
        if (c != XSK_CODEREPEAT)
            return 0;
    }
}

// An empty answer or the cancel character alone keeps the interval, and "-" sets it to 0. Anything
// else must convert to a number that is not negative, or it is refused and the old interval stays.
int eautosave()
{
    // ans holds the four characters hg_readtext may return plus the terminating zero.
    char prompt[HG_MAXDIALTEXT + 1], ans[5];
    snprintf(prompt, sizeof prompt, xskmsg("MSGASAVEIVL"), autosaveivl);
    ans[0] = 0;
    hg_readtext(prompt, ans, 4);
    if (!ans[0] || (ans[0] == XSK_CANCELCHAR && !ans[1]))
        return 0;
    vi_formname(ans);
    if (strcmp(ans, "-") == 0) {
        autosaveivl = 0;
        return 0;
    }
    // The answer can be empty after vi_formname; that counts as a bad value.
    int v = ans[0] ? strtocard(ans) : -1;
    if (v < 0) {
        vi_badvalue();
        return -1;
    }
    autosaveivl = v;
    // Called after the new interval has been stored, so that the clock starts with it.
    startasaveclock();
    return 0;
}

// Optional receiver of the report lines. It gets each line after it has been shown, together with
// xskreportctx; null switches it off.
void (*xskreporthook)(int row, const char *text, void *ctx);
void *xskreportctx;

static void reportline(int row, const char *text)
{
    hg_prtwstext(row, 0, text);
    if (xskreporthook)
        xskreporthook(row, text, xskreportctx);
}

int ereport()
{
    if (!hasplan())
        return -1;
    char cls[64] = "", line[HG_MAXDIALTEXT + 1];
    vi_classnamemsg(planclass, cls);
    hg_clrwstext();
    snprintf(line, sizeof line, xskmsg("MSGRPFILE"), pfname);
    reportline(0, line);
    snprintf(line, sizeof line, xskmsg("MSGRPHEAD"), cls, planname);
    reportline(1, line);
    int nets = 0;
    // The net list can have empty slots, so netcnt alone would count too many.
    for (int i = 0; i < netcnt; i++)
        nets += netlist[i] != nullptr;
    snprintf(line, sizeof line, xskmsg("MSGRPNETS"), nets);
    reportline(3, line);
    snprintf(line, sizeof line, xskmsg("MSGRPERRS"), geterrcnt());
    reportline(4, line);
    // The report stays up until a key is pressed. Then the text display is ended and the drawing
    // it replaced is painted again.
    waitkeypress();
    hg_endwstext();
    updatescreen();
    return 0;
}

// The plan is saved first; a failed save keeps the editor running with
// the plan unsaved (the switch would drop it).
int eshell()
{
    if (planclass >= 0 && unsavedplan) {
        // The flag is tested again after the save, so a plan still marked unsaved keeps the editor
        // running even if esave returned 0.
        if (esave(0) != 0 || unsavedplan)
            return -1;
    }
    return chainshell();
}

// ---- Dispatch ----------------------------------------------------------------------------

int runeditfct(int code, int *result)
{
    int r;
    // The return value only says whether the code belongs to this table. runcode tries runviewfct
    // first and comes here when that does not know the code.
    switch (code) {
    case 0: r = eundo(); break;
    case XSK_CODEUNDO: r = eundostep(); break;
    case XSK_CODEREDO: r = eredostep(); break;
    case 300: r = eplacepart(0); break;
    case 301: r = eplacelabel(0, 0); break;
    case 302: r = eplacelabel(1, 0); break;
    case 303: r = enextpartlab(); break;
    case 304: r = emovepart(); break;
    case 305: r = edelpart(); break;
    case 306: r = easspart(); break;
    case 307: r = eassvalue(); break;
    case 308: r = edefangle(); break;
    case 309: r = enamepattern(); break;
    case 310: r = esymlogrep(); break;
    case 311: r = etagsymdest(nullptr, 0); break;
    case 312: r = esettagsymmode(); break;
    case 400: r = enewcon(); break;
    case 401: r = edefbus(); break;
    case 402: r = esetbustap(); break;
    case 403: r = emoveseg(); break;
    case 404: r = ecutseg(); break;
    case 405: r = edelseg(); break;
    case 406: r = edelpath(); break;
    case 407: r = edelnet(); break;
    // These four return nonzero on success, unlike the other commands, so their result is turned
    // into 0 or -1.
    case 500: r = edocline() ? 0 : -1; break;
    case 501: r = edashline() ? 0 : -1; break;
    case 502: r = edocarea() ? 0 : -1; break;
    case 503: r = econtarea() ? 0 : -1; break;
    case 504: r = emovearea(); break;
    case 505: r = ecopyarea(); break;
    case 506: r = edelarea(); break;
    case 507: r = einsacorner(); break;
    case 508: r = emoveacorner(); break;
    case 509: r = emoveaseg(); break;
    case 600: r = enewtext(); break;
    case 601: r = emovetext(); break;
    case 602: r = ecopytext(); break;
    case 603: r = eedittext(); break;
    case 604: r = edeltext(); break;
    case 605: r = emovepname(); break;
    case 606: r = eselfont(); break;
    case 700: r = egrpclear(); break;
    case 701: r = egrppoly(); break;
    case 702: r = egrpmark(); break;
    case 703: r = egrpmove(); break;
    case 704: r = egrpcopy(); break;
    case 705: r = egrpdelete(); break;
    case 706: r = egrpload(); break;
    case 707: r = egrpsave(); break;
    case 708: r = egrpmacro(); break;
    case 800: r = elibrary(); break;
    case 801: r = esetblockname(); break;
    case 802: r = esetnull(); break;
    case 803: r = eupbound(); break;
    case 804: r = elowbound(); break;
    case 805: r = edefjunct(); break;
    case 806: r = edefpmname(); break;
    case 807: r = ecoordunit(); break;
    case 808: r = eautosave(); break;
    case XSK_CODESHELL: r = eshell(); break;
    case 1002: r = ereport(); break;
    default:
        // result is left unset here, so a caller may read it only after a return of 0.
        return -1;
    }
    *result = r > 0 ? r : 0;
    return 0;
}

void xskeditreset()
{
    // The pick pointers refer to figure nodes and must not outlive them.
    pickminelem = pickcurelem = nullptr;
    grpxbase = grpybase = grpxnew = grpynew = grprotang = 0;
}

} // namespace xsk
