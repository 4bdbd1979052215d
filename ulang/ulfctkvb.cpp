// The kvb_ functions of the current element, colours and grids, the
// workspace and the mouse, the interaction queue, popups and the toolbar,
// the standard dialogs and the configuration queries. Every function checks
// its arguments (out of range: result -1, nothing changed) and reaches the
// program through the host hooks (ulhooks.h).
#include <string.h>

#include "base/chainli.h"
#include "base/filesys.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/geometry/polybuf.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"
#include "ulang/ulstd.h"

// A hook failure with d_errstat 1 is lack of memory: it stops the run.
static int memstop(int r)
{
    // Both conditions count: r tells that this call failed, d_errstat why. Other failures return 0
    // here, and the caller's result value carries them to the program.
    if (r == -1 && d_errstat == 1) {
        uli_errstat = -1;
        return -1;
    }
    return 0;
}

// Turns a failed string assignment into the -1 that stops the run.
static int setstr(ul_value *result, const char *s)
{
    return uli_setstr(result, s) < 0 ? -1 : 0;
}

// ---- Current element and font -----------------------------------------------------

static uif_elemstate elemstate()
{
    // The state is asked for anew at each call, so the query functions see the element as it is
    // now and nothing is cached.
    uif_elemstate st;
    uif_getelemstate(&st);
    return st;
}

static int ul_kvb_planddbclass(ul_program_image *, ul_value *result)
{
    // A negative class means that no element is loaded; ul_kvb_storeelem tests for the same.
    uli_setint(result, elemstate().planclass);
    return 0;
}

static int ul_kvb_planename(ul_program_image *, ul_value *result)
{
    // The returned structure lives until the end of the full expression, so its name can be handed
    // straight to setstr.
    return setstr(result, elemstate().planname);
}

static int ul_kvb_planfname(ul_program_image *, ul_value *result)
{
    return setstr(result, elemstate().pfname);
}

static int ul_kvb_plannotsaved(ul_program_image *, ul_value *result)
{
    uli_setint(result, elemstate().unsavedplan);
    return 0;
}

static int ul_kvb_planwslx(ul_program_image *, ul_value *result)
{
    // The hook's value goes out as it comes, without the uif_dsu2m factor that the workspace
    // window functions apply.
    uli_setdbl(result, uif_planwslx());
    return 0;
}

static int ul_kvb_planwsly(ul_program_image *, ul_value *result)
{
    uli_setdbl(result, uif_planwsly());
    return 0;
}

static int ul_kvb_planwsux(ul_program_image *, ul_value *result)
{
    uli_setdbl(result, uif_planwsux());
    return 0;
}

static int ul_kvb_planwsuy(ul_program_image *, ul_value *result)
{
    uli_setdbl(result, uif_planwsuy());
    return 0;
}

static int ul_kvb_planwsnx(ul_program_image *, ul_value *result)
{
    uli_setdbl(result, uif_planwsnx());
    return 0;
}

static int ul_kvb_planwsny(ul_program_image *, ul_value *result)
{
    uli_setdbl(result, uif_planwsny());
    return 0;
}

// Result -2 is a missing file or element name; otherwise the hook's own code is passed on. The
// class is argument 3 here but the second argument of the hook.
static int ul_kvb_loadelem(ul_program_image *img, ul_value *result)
{
    const char *file = ul_argstr(img, 1), *name = ul_argstr(img, 2);
    if (!*file || !*name) {
        uli_setint(result, -2);
        return 0;
    }
    uli_setint(result, uif_loadelem(file, ul_argint(img, 3), name));
    return 0;
}

// Result 1 is a file or element name that is empty or too long, 2 means that no element is loaded;
// otherwise the result of the save is given.
static int ul_kvb_storeelem(ul_program_image *img, ul_value *result)
{
    const char *file = ul_argstr(img, 1), *name = ul_argstr(img, 2);
    size_t fl = strlen(file), nl = strlen(name);
    if (fl == 0 || fl > LAY_MAXPATH || nl == 0 || nl > LAY_MAXNAME) {
        uli_setint(result, 1);
        return 0;
    }
    // Checked before the save, so the hook is not asked to store an element that does not exist.
    if (elemstate().planclass < 0) {
        uli_setint(result, 2);
        return 0;
    }
    int r = uif_saveelem(file, name);
    uli_setint(result, r);
    // The result is set first; memstop then decides whether the program goes on to see it or the
    // run ends.
    return memstop(r);
}

static int ul_kvb_fontname(ul_program_image *, ul_value *result)
{
    return setstr(result, elemstate().fontname);
}

static int ul_kvb_fontcharcnt(ul_program_image *, ul_value *result)
{
    uli_setint(result, elemstate().fontcharcnt);
    return 0;
}

// A redraw after a change, unless the workspace shows text.
static void redraw()
{
    // A text screen would be overwritten by the redraw, so it is left alone; ul_kvb_inpoint
    // redraws later when it needs the graphics back.
    if (!uif_ultextflag)
        uif_updatescreen();
}

static int ul_kvb_loadfont(ul_program_image *img, ul_value *result)
{
    int r = uif_loadfont(ul_argstr(img, 1));
    uli_setint(result, r);
    // Redrawn only after a successful load; on failure the screen still matches the old font.
    if (r == 0)
        redraw();
    return memstop(r);
}

// ---- Colours, grids, locks --------------------------------------------------------------

static int ul_kvb_getcolor(ul_program_image *img, ul_value *result)
{
    uli_setint(result, uif_getcolor(ul_argint(img, 1)));
    return 0;
}

static int ul_kvb_setcolor(ul_program_image *img, ul_value *result)
{
    int col = ul_argint(img, 2);
    // Colours from -16 to 15 are accepted; others give -1 without the hook being called. The item
    // number in argument 1 is not checked here.
    uli_setint(result, col < -16 || col > 15 ? -1 : uif_setcolor(ul_argint(img, 1), col));
    return 0;
}

static int ul_kvb_loadcoltab(ul_program_image *img, ul_value *result)
{
    const char *name = ul_argstr(img, 1);
    int r = *name ? loadcoltab(name) : -1;
    uli_setint(result, r);
    if (r == 0)
        redraw();
    // With an empty name nothing was loaded, and d_errstat may still hold the code of an earlier
    // call. Asking memstop then could stop the run for no reason.
    return *name ? memstop(r) : 0;
}

// Shared by both grid queries: get is the hook that supplies the two values. An argument that is
// no reference is skipped.
static int getgrid(ul_program_image *img, void (*get)(double *, double *))
{
    double x, y;
    get(&x, &y);
    if (ul_value *v = ul_refarg(img, 1))
        uli_setdbl(v, x);
    if (ul_value *v = ul_refarg(img, 2))
        uli_setdbl(v, y);
    return 0;
}

static int ul_kvb_getbackgrid(ul_program_image *img, ul_value *)
{
    return getgrid(img, uif_getbackgrid);
}

static int ul_kvb_getinpgrid(ul_program_image *img, ul_value *)
{
    return getgrid(img, uif_getinpgrid);
}

static int ul_kvb_setbackgrid(ul_program_image *img, ul_value *result)
{
    double x = ul_argdbl(img, 1), y = ul_argdbl(img, 2);
    // Zero is allowed for either distance, a negative one is refused before a hook is called.
    if (x < 0 || y < 0) {
        uli_setint(result, -1);
        return 0;
    }
    uif_setbackgrid(x, y);
    // The background grid is visible, so the change needs a redraw; ul_kvb_setinpgrid does without
    // one.
    redraw();
    uli_setint(result, 0);
    return 0;
}

static int ul_kvb_setinpgrid(ul_program_image *img, ul_value *result)
{
    double x = ul_argdbl(img, 1), y = ul_argdbl(img, 2);
    if (x < 0 || y < 0) {
        uli_setint(result, -1);
        return 0;
    }
    uif_setinpgrid(x, y);
    uli_setint(result, 0);
    return 0;
}

// A setting switched with 0 or 1; *var holds 1 - on.
static int setswitch(ul_program_image *img, ul_value *result, int *var, int inverted)
{
    int on = ul_argint(img, 1);
    // Values other than 0 and 1 are refused and leave the setting as it was. With inverted set, 1
    // is stored as 0: the variable is then a "disabled" flag, and the matching query turns it back
    // with 1 - value.
    if (on != 0 && on != 1) {
        uli_setint(result, -1);
        return 0;
    }
    *var = inverted ? 1 - on : on;
    uli_setint(result, 0);
    return 0;
}

static int ul_kvb_getanglelock(ul_program_image *, ul_value *result)
{
    // The variable counts the other way round: anglockdis 0 is reported as 1, lock on.
    uli_setint(result, 1 - anglockdis);
    return 0;
}

static int ul_kvb_getgridlock(ul_program_image *, ul_value *result)
{
    uli_setint(result, 1 - griddis);
    return 0;
}

static int ul_kvb_setanglelock(ul_program_image *img, ul_value *result)
{
    return setswitch(img, result, &anglockdis, 1);
}

static int ul_kvb_setgridlock(ul_program_image *img, ul_value *result)
{
    return setswitch(img, result, &griddis, 1);
}

static int ul_kvb_getcoorddisp(ul_program_image *, ul_value *result)
{
    uli_setint(result, cddispmode);
    return 0;
}

static int ul_kvb_setcoorddisp(ul_program_image *img, ul_value *result)
{
    // Stored as given, without inversion, just as ul_kvb_getcoorddisp reads it.
    return setswitch(img, result, &cddispmode, 0);
}

// ---- Workspace, mouse, text output --------------------------------------------------

static int ul_kvb_wsmouse(ul_program_image *img, ul_value *)
{
    // The call must come first: the position is read from hg_mswsx and hg_mswsy after it.
    int code = hg_wsmouse();
    if (ul_value *v = ul_refarg(img, 1))
        uli_setdbl(v, hg_mswsx * uif_dsu2m());
    if (ul_value *v = ul_refarg(img, 2))
        uli_setdbl(v, hg_mswsy * uif_dsu2m());
    if (ul_value *v = ul_refarg(img, 3))
        uli_setint(v, code);
    return 0;
}

static int ul_kvb_wswinlx(ul_program_image *, ul_value *result)
{
    // The window limits are kept in workspace units; uif_dsu2m gives the factor to the units the
    // program works with. The three functions that follow do the same for the other limits.
    uli_setdbl(result, hg_wlx * uif_dsu2m());
    return 0;
}

static int ul_kvb_wswinly(ul_program_image *, ul_value *result)
{
    uli_setdbl(result, hg_wly * uif_dsu2m());
    return 0;
}

static int ul_kvb_wswinux(ul_program_image *, ul_value *result)
{
    uli_setdbl(result, hg_wux * uif_dsu2m());
    return 0;
}

static int ul_kvb_wswinuy(ul_program_image *, ul_value *result)
{
    uli_setdbl(result, hg_wuy * uif_dsu2m());
    return 0;
}

static int ul_kvb_inpoint(ul_program_image *img, ul_value *result)
{
    // Picking a point needs the drawing, so a workspace that shows text is redrawn first.
    if (uif_ultextflag)
        uif_updatescreen();
    double x = 0, y = 0;
    int r = uif_inpoint(ul_argdbl(img, 1), ul_argdbl(img, 2), &x, &y, ul_argint(img, 5));
    // The reference arguments are written only when a point was given; otherwise the program's
    // variables keep their values and the result tells why.
    if (r == 0) {
        if (ul_value *v = ul_refarg(img, 3))
            uli_setdbl(v, x);
        if (ul_value *v = ul_refarg(img, 4))
            uli_setdbl(v, y);
    }
    uli_setint(result, r);
    return 0;
}

static int ul_kvb_storepoint(ul_program_image *img, ul_value *result)
{
    // Preset for the case that changes are not permitted, where the function leaves at once.
    uli_setint(result, -1);
    if (uif_chkchgpermit() != 0)
        return 0;
    // Points are stored in database units, so the coordinates are multiplied by uif_m2dsu.
    // Argument 3 is the point type and goes through unchanged.
    int r = p_storepoly(ul_argdbl(img, 1) * uif_m2dsu(), ul_argdbl(img, 2) * uif_m2dsu(),
                        ul_argint(img, 3));
    // Of the failure codes just -2, lack of memory, stops the run; the others reach the program as
    // the result.
    if (r == -2) {
        uli_errstat = -1;
        return -1;
    }
    uli_setint(result, r);
    return 0;
}

static int ul_kvb_clearpoints(ul_program_image *, ul_value *)
{
    // Without permission to change, the stored points stay and the program is not told, as the
    // function sets no result.
    if (uif_chkchgpermit() == 0)
        p_clearpoly();
    return 0;
}

static int ul_kvb_inittextscreen(ul_program_image *, ul_value *)
{
    uif_clearws();
    return 0;
}

static int ul_kvb_prtdialog(ul_program_image *img, ul_value *)
{
    hg_prtdialog(ul_argstr(img, 1));
    return 0;
}

static int ul_kvb_readtext(ul_program_image *img, ul_value *result)
{
    int n = ul_argint(img, 2);
    // A length of zero or less asks for no input and gives an empty string without a prompt.
    if (n <= 0)
        return setstr(result, "");
    // The input is read straight into the result's own string buffer, which saves a second copy.
    // Null means out of memory and stops the run.
    char *buf = uli_strbuf(result, n);
    if (!buf)
        return -1;
    // Makes the buffer a valid empty string in case the input routine writes nothing.
    buf[0] = 0;
    hg_readtext(ul_argstr(img, 1), buf, n);
    // Has to follow the input, since the length of the text is not known before it.
    uli_strfix(result);
    return 0;
}

// ---- Interaction queue ------------------------------------------------------------------

// Mouse buttons 1 left, 2 middle, 3 right as the graphics layer's codes.
static int buttoncode(int b)
{
    // Everything other than 1 and 2 becomes 32, so callers check for 1..3 before they call.
    return b == 1 ? 16 : b == 2 ? 64 : 32;
}

// Common end of the functions that store a queue item: a negative return is treated as lack of
// memory and stops the run.
static int queued(int r)
{
    if (r < 0) {
        uli_errstat = -1;
        return -1;
    }
    return 0;
}

static int ul_kvb_clriactqueue(ul_program_image *, ul_value *)
{
    hg_clriactqueue();
    return 0;
}

static int ul_kvb_storemouseiact(ul_program_image *img, ul_value *)
{
    int use = ul_argint(img, 1), keep = ul_argint(img, 4), b = ul_argint(img, 5);
    // Arguments out of range are ignored silently: nothing is queued and the run goes on. The
    // other functions that store items do likewise.
    if (use < 0 || use > 1 || keep < 0 || keep > 1 || b < 1 || b > 3)
        return 0;
    double x, y;
    // The program's position is converted before it is queued, because the queue is given
    // positions in the graphics layer's form.
    uif_convmspos(ul_argdbl(img, 2), ul_argdbl(img, 3), &x, &y);
    return queued(hg_storeiactitem(HG_IACTPOINT, use, x, y, nullptr, keep, 0, buttoncode(b)));
}

static int ul_kvb_storetextiact(ul_program_image *img, ul_value *)
{
    int use = ul_argint(img, 1);
    if (use < 0 || use > 1)
        return 0;
    return queued(hg_storeiactitem(HG_IACTTEXT, use, 0, 0, ul_argstr(img, 2), 0, 0, 0));
}

static int ul_kvb_storemenuiact(ul_program_image *img, ul_value *)
{
    int use = ul_argint(img, 1), sel = ul_argint(img, 2), b = ul_argint(img, 3);
    if (use < 0 || use > 1 || sel < 0 || b < 1 || b > 3)
        return 0;
    // The selection takes the place that the keep flag has for a mouse item; position and text are
    // unused.
    return queued(hg_storeiactitem(HG_IACTMENU, use, 0, 0, nullptr, sel, 0, buttoncode(b)));
}

static int ul_kvb_storekeyiact(ul_program_image *img, ul_value *)
{
    int use = ul_argint(img, 1);
    if (use < 0 || use > 1)
        return 0;
    // The key code in argument 2 is passed on unchecked.
    return queued(hg_storeiactitem(HG_IACTKEY, use, 0, 0, nullptr, 0, ul_argint(img, 2), 0));
}

// ---- Popups and toolbar --------------------------------------------------------------------

static bool frac(double v)
{
    // True for a fraction from 0 to 1, both ends included. A NaN fails both comparisons and is
    // refused.
    return v >= 0 && v <= 1;
}

static int ul_kvb_popshow(ul_program_image *img, ul_value *result)
{
    // Arguments 1 to 6 are both input and output, so all are read before the first reference is
    // written further down.
    int rows = ul_argint(img, 1), cols = ul_argint(img, 2);
    double f[4];
    for (int k = 0; k < 4; k++)
        f[k] = ul_argdbl(img, k + 3);
    uli_setint(result, -1);
    if (rows < 0 || cols < 0 || !frac(f[0]) || !frac(f[1]) || !frac(f[2]) || !frac(f[3]))
        return 0;
    double r[4];
    // Works out the popup's real limits from the wanted fractions and the space needed. Note the
    // order: columns come before rows here, but after them in the program's arguments.
    hg_calcpopdim(f[0], f[1], f[2], f[3], cols, rows, &r[0], &r[1], &r[2], &r[3]);
    hg_showpop(r[0], r[1], r[2], r[3]);
    // The size actually reached goes back to the program, which may differ from what it asked for.
    if (ul_value *v = ul_refarg(img, 1))
        uli_setint(v, hg_tprows);
    if (ul_value *v = ul_refarg(img, 2))
        uli_setint(v, hg_tpcols);
    // Likewise the limits in use, read after hg_showpop, replace the four fractions in arguments 3
    // to 6.
    double used[4] = {wpopxl, wpopyl, wpopxu, wpopyu};
    for (int k = 0; k < 4; k++)
        if (ul_value *v = ul_refarg(img, k + 3))
            uli_setdbl(v, used[k]);
    uli_setint(result, 0);
    return 0;
}

static int ul_kvb_poprestore(ul_program_image *, ul_value *)
{
    // When the background cannot be put back, the whole screen is redrawn in its place.
    if (!hg_restpop())
        uif_updatescreen();
    return 0;
}

static int ul_kvb_popsetarea(ul_program_image *img, ul_value *)
{
    int a = ul_argint(img, 1);
    // Other values are ignored and the current output area stays selected.
    if (a == 0 || a == 1)
        hg_popsetarea(a);
    return 0;
}

static int ul_kvb_popclrtool(ul_program_image *, ul_value *)
{
    hg_clrtoolbar(0);
    return 0;
}

static int ul_kvb_poptext(ul_program_image *img, ul_value *result)
{
    int row = ul_argint(img, 1), col = ul_argint(img, 2);
    const char *t = ul_argstr(img, 3);
    if (row < 0 || col < 0) {
        uli_setint(result, -1);
        return 0;
    }
    // An empty text draws nothing but still counts as success, with result 0.
    if (*t)
        hg_prtpoptext(row, col, t);
    uli_setint(result, 0);
    return 0;
}

// Common end of the functions that may run out of memory: a negative return stops the run, and
// everything else is reported to the program as 0.
static int choice(ul_value *result, int r)
{
    if (r < 0) {
        uli_errstat = -1;
        return -1;
    }
    uli_setint(result, 0);
    return 0;
}

static int ul_kvb_poptextchoice(ul_program_image *img, ul_value *result)
{
    int row = ul_argint(img, 1), col = ul_argint(img, 2);
    if (row < 0 || col < 0) {
        uli_setint(result, -1);
        return 0;
    }
    return choice(result, hg_prtpopchoice(row, col, ul_argstr(img, 3), ul_argstr(img, 4)));
}

static int ul_kvb_popareachoice(ul_program_image *img, ul_value *result)
{
    double xl = ul_argdbl(img, 1), yl = ul_argdbl(img, 2);
    double xu = ul_argdbl(img, 3), yu = ul_argdbl(img, 4);
    // Lower limits must not be negative and upper ones not below them; an area of zero width or
    // height passes.
    if (xl < 0 || yl < 0 || xu < xl || yu < yl) {
        uli_setint(result, -1);
        return 0;
    }
    // The program gives x before y, the graphics layer takes y before x, that is row before
    // column. Hence the order 2, 1, 4, 3 of the arguments, also in the clip area and colour bar
    // calls.
    return choice(result, hg_defpopareachoice(yl, xl, yu, xu, ul_argstr(img, 5)));
}

static int ul_kvb_popcliparea(ul_program_image *img, ul_value *)
{
    int on = ul_argint(img, 1);
    // The area is passed on when clipping is switched off too, with whatever the four arguments
    // hold.
    if (on == 0 || on == 1)
        hg_defpopcliparea(on, ul_argdbl(img, 3), ul_argdbl(img, 2), ul_argdbl(img, 5),
                          ul_argdbl(img, 4));
    return 0;
}

// Checks a colour bar's cells and colour (arguments 1..5).
static bool barok(ul_program_image *img)
{
    // Cell limits are inclusive in the check: xu equal to xl is allowed. Colours run from 0 to 15;
    // the negative ones that ul_kvb_setcolor takes are refused.
    int xl = ul_argint(img, 1), yl = ul_argint(img, 2), xu = ul_argint(img, 3),
        yu = ul_argint(img, 4), col = ul_argint(img, 5);
    return xl >= 0 && yl >= 0 && xu >= xl && yu >= yl && col >= 0 && col <= 15;
}

static int ul_kvb_popcolbar(ul_program_image *img, ul_value *result)
{
    if (!barok(img)) {
        uli_setint(result, -1);
        return 0;
    }
    hg_drawpopcolbar(ul_argint(img, 2), ul_argint(img, 1), ul_argint(img, 4), ul_argint(img, 3),
                     ul_argint(img, 5));
    uli_setint(result, 0);
    return 0;
}

static int ul_kvb_popcolchoice(ul_program_image *img, ul_value *result)
{
    if (!barok(img)) {
        uli_setint(result, -1);
        return 0;
    }
    // Argument 6 is the answer text of the choice. A failure to record it stops the run through
    // choice.
    return choice(result, hg_drawpopcolchoice(ul_argint(img, 2), ul_argint(img, 1),
                                              ul_argint(img, 4), ul_argint(img, 3),
                                              ul_argint(img, 5), ul_argstr(img, 6)));
}

static int ul_kvb_popdrawpoly(ul_program_image *img, ul_value *result)
{
    int col = ul_argint(img, 1), func = ul_argint(img, 2), mode = ul_argint(img, 3);
    // Checked before the points are touched, so a refused call leaves the stored polygon as it
    // was.
    if (col < 0 || col > 15 || func < 0 || func > 3 || mode < 0 || mode > 2) {
        uli_setint(result, -1);
        return 0;
    }
    // The points were stored in database units: back to rows and columns.
    for (int k = 0; k < p_polyn; k++) {
        p_polyl[k].x *= uif_dsu2m();
        p_polyl[k].y *= uif_dsu2m();
    }
    // With no points stored the drawing call is left out, and the result is still 0.
    if (p_polyn > 0)
        hg_drawpoppoly(p_polyl, p_polyn, mode, col, func);
    uli_setint(result, 0);
    return 0;
}

static int ul_kvb_popdrawtext(ul_program_image *img, ul_value *result)
{
    int fg = ul_argint(img, 3), bg = ul_argint(img, 4);
    if (fg < 0 || fg > 15 || bg < 0 || bg > 15) {
        uli_setint(result, -1);
        return 0;
    }
    // Row before column again: y is argument 2 and goes first.
    hg_drawpoptext(ul_argdbl(img, 2), ul_argdbl(img, 1), ul_argstr(img, 5), fg, bg);
    uli_setint(result, 0);
    return 0;
}

static int ul_kvb_setmousetext(ul_program_image *img, ul_value *result)
{
    return choice(result, hg_setmousetext(ul_argstr(img, 1)));
}

// Sets the toolbar's side and extent and rebuilds the screen. Sides 0 and 2 make it a strip of
// rows over the full width, 1 and 3 a strip of columns over the full height.
static int ul_kvb_settbsize(ul_program_image *img, ul_value *)
{
    int size = ul_argint(img, 1), side = ul_argint(img, 2);
    if (size < 0 || side < 0 || side > 3)
        return 0;
    // The old toolbar is cleared while its side and size are still the current ones; they are
    // changed only after that.
    hg_clrtoolbar(1);
    hg_tbatt = side;
    // A character size not yet set would be 0; 1 is used then, so the divisions below cannot fail.
    int cx = hg_charxsize > 0 ? hg_charxsize : 1, cy = hg_charysize > 0 ? hg_charysize : 1;
    int allcols = grafxrange / cx, allrows = grafyrange / cy;
    // Size 0 removes the toolbar: both extents become 0, though the side is still recorded.
    if (size == 0) {
        hg_tbcols = hg_tbrows = 0;
    } else if (side == 0 || side == 2) {
        hg_tbrows = size < allrows - 1 ? size : allrows - 1;
        hg_tbcols = allcols;
    } else {
        // At least one column is left to the workspace. With a width of 1280 and characters 8 wide
        // there are 160 columns, so a wanted size of 200 is cut to 159. The rows are limited in
        // the same way above.
        hg_tbcols = size < allcols - 1 ? size : allcols - 1;
        hg_tbrows = allrows;
    }
    // The other screen areas depend on the space the toolbar takes, so a plain redraw would not be
    // enough.
    uif_rebuildscreen();
    return 0;
}

// Shared by the size queries: columns or width go to argument 1, rows or height to argument 2.
static int setpair(ul_program_image *img, int a, int b)
{
    if (ul_value *v = ul_refarg(img, 1))
        uli_setint(v, a);
    if (ul_value *v = ul_refarg(img, 2))
        uli_setint(v, b);
    return 0;
}

static int ul_kvb_twsize(ul_program_image *img, ul_value *)
{
    return setpair(img, hg_twcols, hg_twrows);
}

static int ul_kvb_mtpsize(ul_program_image *img, ul_value *)
{
    return setpair(img, hg_mtpcols, hg_mtprows);
}

static int ul_kvb_tbsize(ul_program_image *img, ul_value *)
{
    return setpair(img, hg_tbcols, hg_tbrows);
}

static int ul_kvb_charsize(ul_program_image *img, ul_value *)
{
    return setpair(img, hg_charxsize, hg_charysize);
}

// ---- Dialogs -----------------------------------------------------------------------------------

// The answer of a name request into the reference argument 1.
static int answer(ul_program_image *img, ul_value *result, int r, const char *buf)
{
    // Whatever non-zero code the dialog gives becomes -1. The reference is then left alone, so a
    // cancelled dialog does not wipe the variable's old value.
    uli_setint(result, r == 0 ? 0 : -1);
    if (r == 0)
        if (ul_value *v = ul_refarg(img, 1))
            return uli_setstr(v, buf) < 0 ? -1 : 0;
    return 0;
}

static int ul_kvb_askddbename(ul_program_image *img, ul_value *result)
{
    int cls = ul_argint(img, 3);
    // The class must be positive, otherwise no dialog is shown.
    if (cls <= 0) {
        uli_setint(result, -1);
        return 0;
    }
    // The buffer starts empty: the present value of argument 1 is not offered as a default, unlike
    // in ul_kvb_askdirname.
    char buf[LAY_MAXPATH + 1] = "";
    int r = vi_asksppname(buf, ul_argstr(img, 2), cls, ul_argstr(img, 4));
    return answer(img, result, r, buf);
}

static int ul_kvb_askddbfname(ul_program_image *img, ul_value *result)
{
    int must = ul_argint(img, 2);
    if (must != 0 && must != 1) {
        uli_setint(result, -1);
        return 0;
    }
    char buf[LAY_MAXPATH + 1] = "";
    int r = vi_asksppfname(buf, must, ul_argstr(img, 3));
    return answer(img, result, r, buf);
}

static int ul_kvb_askfilename(ul_program_image *img, ul_value *result)
{
    char buf[LAY_MAXPATH + 1] = "";
    int r = vi_askfilename(buf, ul_argstr(img, 2), ul_argstr(img, 3));
    return answer(img, result, r, buf);
}

static int ul_kvb_askdirname(ul_program_image *img, ul_value *result)
{
    char buf[LAY_MAXPATH + 1];
    // The present value of argument 1 is the starting directory. snprintf cuts it to LAY_MAXPATH
    // characters, so a longer one cannot overrun the buffer.
    snprintf(buf, sizeof buf, "%s", ul_argstr(img, 1));
    const char *root = ul_argstr(img, 2);
    // An empty root directory is replaced by the project root.
    int r = vi_askpathname(buf, *root ? root : hg_projrootname, ul_argstr(img, 3));
    return answer(img, result, r, buf);
}

// ---- Configuration -----------------------------------------------------------------------------

static int ul_kvb_progdir(ul_program_image *, ul_value *result)
{
    return setstr(result, vs_progdir);
}

static int ul_kvb_swconfig(ul_program_image *img, ul_value *result)
{
    int q = ul_argint(img, 1);
    // Query 0 has a fixed answer, query 3 asks the graphics layer, and other numbers give -1.
    uli_setint(result, q == 0 ? 2 : q == 3 ? hg_winswcode() : -1);
    return 0;
}

// Enters the functions of this table first and then the remaining kvb_ ones through ul_regkvbprog;
// the second step is skipped when the first fails.
int ul_regkvb()
{
    static const ul_stdentry tab[] = {
        {"kvb_askddbename", ul_kvb_askddbename},
        {"kvb_askddbfname", ul_kvb_askddbfname},
        {"kvb_askdirname", ul_kvb_askdirname},
        {"kvb_askfilename", ul_kvb_askfilename},
        {"kvb_charsize", ul_kvb_charsize},
        {"kvb_clearpoints", ul_kvb_clearpoints},
        {"kvb_clriactqueue", ul_kvb_clriactqueue},
        {"kvb_fontcharcnt", ul_kvb_fontcharcnt},
        {"kvb_fontname", ul_kvb_fontname},
        {"kvb_getanglelock", ul_kvb_getanglelock},
        {"kvb_getbackgrid", ul_kvb_getbackgrid},
        {"kvb_getcolor", ul_kvb_getcolor},
        {"kvb_getcoorddisp", ul_kvb_getcoorddisp},
        {"kvb_getgridlock", ul_kvb_getgridlock},
        {"kvb_getinpgrid", ul_kvb_getinpgrid},
        {"kvb_inittextscreen", ul_kvb_inittextscreen},
        {"kvb_inpoint", ul_kvb_inpoint},
        {"kvb_loadcoltab", ul_kvb_loadcoltab},
        {"kvb_loadelem", ul_kvb_loadelem},
        {"kvb_loadfont", ul_kvb_loadfont},
        {"kvb_mtpsize", ul_kvb_mtpsize},
        {"kvb_planddbclass", ul_kvb_planddbclass},
        {"kvb_planename", ul_kvb_planename},
        {"kvb_planfname", ul_kvb_planfname},
        {"kvb_plannotsaved", ul_kvb_plannotsaved},
        {"kvb_planwslx", ul_kvb_planwslx},
        {"kvb_planwsly", ul_kvb_planwsly},
        {"kvb_planwsnx", ul_kvb_planwsnx},
        {"kvb_planwsny", ul_kvb_planwsny},
        {"kvb_planwsux", ul_kvb_planwsux},
        {"kvb_planwsuy", ul_kvb_planwsuy},
        {"kvb_popareachoice", ul_kvb_popareachoice},
        {"kvb_popcliparea", ul_kvb_popcliparea},
        {"kvb_popclrtool", ul_kvb_popclrtool},
        {"kvb_popcolbar", ul_kvb_popcolbar},
        {"kvb_popcolchoice", ul_kvb_popcolchoice},
        {"kvb_popdrawpoly", ul_kvb_popdrawpoly},
        {"kvb_popdrawtext", ul_kvb_popdrawtext},
        {"kvb_poprestore", ul_kvb_poprestore},
        {"kvb_popsetarea", ul_kvb_popsetarea},
        {"kvb_popshow", ul_kvb_popshow},
        {"kvb_poptext", ul_kvb_poptext},
        {"kvb_poptextchoice", ul_kvb_poptextchoice},
        {"kvb_progdir", ul_kvb_progdir},
        {"kvb_prtdialog", ul_kvb_prtdialog},
        {"kvb_readtext", ul_kvb_readtext},
        {"kvb_setanglelock", ul_kvb_setanglelock},
        {"kvb_setbackgrid", ul_kvb_setbackgrid},
        {"kvb_setcolor", ul_kvb_setcolor},
        {"kvb_setcoorddisp", ul_kvb_setcoorddisp},
        {"kvb_setgridlock", ul_kvb_setgridlock},
        {"kvb_setinpgrid", ul_kvb_setinpgrid},
        {"kvb_setmousetext", ul_kvb_setmousetext},
        {"kvb_settbsize", ul_kvb_settbsize},
        {"kvb_storeelem", ul_kvb_storeelem},
        {"kvb_storekeyiact", ul_kvb_storekeyiact},
        {"kvb_storemenuiact", ul_kvb_storemenuiact},
        {"kvb_storemouseiact", ul_kvb_storemouseiact},
        {"kvb_storepoint", ul_kvb_storepoint},
        {"kvb_storetextiact", ul_kvb_storetextiact},
        {"kvb_swconfig", ul_kvb_swconfig},
        {"kvb_tbsize", ul_kvb_tbsize},
        {"kvb_twsize", ul_kvb_twsize},
        {"kvb_wsmouse", ul_kvb_wsmouse},
        {"kvb_wswinlx", ul_kvb_wswinlx},
        {"kvb_wswinly", ul_kvb_wswinly},
        {"kvb_wswinux", ul_kvb_wswinux},
        {"kvb_wswinuy", ul_kvb_wswinuy},
    };
    if (ul_regnamed(tab, static_cast<int>(sizeof tab / sizeof tab[0])) < 0)
        return -1;
    return ul_regkvbprog();
}
