// Dispatcher of the layout editor: selection codes to menu functions, the
// nesting rules, the end of the program and the display popup.
#include "layouteditor/vog/vog.h"

#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"
#include "layouteditor/vogwait.h"
#include "ulang/ulfctkvb.h"

namespace vog {

// Indexed by vog_fct. Static storage makes every entry null before any initializer runs, and
// callfct takes a null entry as a code without a function. The table must therefore have no
// initializer that could run after menufctsready and wipe the entries.
vog_menufct menufcttab[F_COUNT];
// The functions built so far enter the table once, before main.
static const int menufctsready = (initmenufcts(), 1);

namespace {

// One row of the dispatch table. The rows must stay in ascending order of code, because menufctof
// searches by halving; a row out of order could make its own code or others unreachable.
struct menurow {
    int code;
    int fct;
    int arg;
};

// Every selection code with a menu function, by code; the argument tells
// the variants of one function apart.
const menurow dispatch[] = {
    {0, F_EUNDO, 0},
    {100, F_EREDRAW, 0}, {101, F_EOVERVIEW, 0}, {102, F_EZOOMLW, 0}, {103, F_EZOOMOUT, 0},
    {104, F_EWINZOOM, 0}, {105, F_EWINMID, 0}, {106, F_ELOCKANGGRID, 0},
    {107, F_EPREFLAYER, 0}, {108, F_ELAYCOLORS, 0}, {109, F_ELOADCTAB, 0},
    {110, F_EWIDEWIDTH, 0}, {111, F_ESEARCHPART, 0}, {112, F_EQUERYITEM, 0},
    {200, F_ELOAD, 0}, {201, F_ESAVE, 0}, {202, F_ESAVE, 1}, {203, F_ENEWELEM, 0},
    {204, F_EREPLELEM, 0}, {205, F_EDELELEM, 0}, {206, F_EUPDLIB, 0}, {207, F_EFILEDIR, 0},
    {208, F_ELOADCTAB, 0}, {209, F_ESAVECTAB, 0},
    {300, F_EPLACEPART, 0}, {301, F_EMOVEPART, 0}, {302, F_EDELPART, 0},
    {303, F_EPLACEPART, 1}, {304, F_ECHGPART, 0}, {305, F_ECHGPART, 1},
    {306, F_EPINGATESWAP, 0}, {307, F_EDELUPDATE, 0}, {308, F_EDEFVIA, 0},
    {309, F_EDEFANGLE, 0}, {310, F_EPARTAIRLINES, 0},
    {400, F_ECREAPATH, 0}, {401, F_EINSPCORNER, 0}, {402, F_EMOVEPCORNER, 0},
    {403, F_EINSPSEG, 0}, {404, F_EMOVEPSEG, 0}, {405, F_ECUTPSEG, 0}, {406, F_EDELPSEG, 0},
    {407, F_EDELPATH, 0}, {408, F_EDELTREE, 0}, {409, F_EFIXUNFIXTRC, 1},
    {410, F_EFIXUNFIXTRC, 0}, {411, F_ECHGTRCWIDTH, 0}, {412, F_EHIGHLTREE, 0},
    {500, F_ECOPAREA, 0}, {501, F_ECONCOPAREA, 0}, {502, F_EFORBAREA, 0},
    {503, F_EBORDERPOLY, 0}, {504, F_EDOCLINE, 0}, {505, F_EDOCAREA, 0},
    {506, F_ECUTFILLAREA, 0}, {507, F_EMOVEAREA, 0}, {508, F_ECOPYAREA, 0},
    {509, F_ERESIZEAREA, 0}, {510, F_EDELAREA, 0}, {511, F_EINSACORNER, 0},
    {512, F_EMOVEACORNER, 0}, {513, F_EMOVEASEG, 0},
    {600, F_ENEWTEXT, 0}, {601, F_EMOVETEXT, 0}, {602, F_ECOPYTEXT, 0}, {603, F_EEDITTEXT, 0},
    {604, F_EDELTEXT, 0}, {605, F_EMOVEPNAME, 0}, {606, F_ESELFONT, 0}, {607, F_ESETDRILL, 0},
    {608, F_EDELDRILL, 0},
    {700, F_EGRPCLEAR, 0}, {701, F_EGRPPOLY, 0}, {702, F_EGRPMARK, 0}, {703, F_EGRPMOVE, 0},
    {704, F_EGRPCOPY, 0}, {705, F_EGRPDELETE, 0}, {706, F_EGRPLOAD, 0}, {707, F_EGRPSAVE, 0},
    {708, F_EGRPMACRO, 0}, {709, F_EGRPFIXUNFIX, 1}, {710, F_EGRPFIXUNFIX, 0},
    {711, F_EGRPDISPMODE, 0},
    {800, F_ELIBRARY, 0}, {801, F_ESETNULL, 0}, {802, F_EUPBOUND, 0}, {803, F_ELOWBOUND, 0},
    {804, F_EPARTLAYER, 0}, {805, F_EPOWLAYERS, 0}, {806, F_EMINCON, 0},
    {807, F_ETRTRDIST, 0}, {808, F_ETRCODIST, 0}, {809, F_ECOCODIST, 0},
    {810, F_ESTDPATHWIDTH, 0}, {811, F_ECOORDUNIT, 0}, {812, F_EAUTOSAVE, 0},
    {901, F_ESHELL, 0}, {902, F_EAUTOPLACE, 0}, {903, F_EAUTOROUTER, 0}, {904, F_ECAM, 0},
    {905, F_EREPORT, 0}, {906, F_ECOMPDRC, 0}, {908, F_EBACKNETL, 0}, {909, F_ESETMIRRVIS, 0},
    {9003, F_EUNDOSTEP, 0}, {9004, F_EREDOSTEP, 0},
};

// Runs the menu function of a code: 0, or -1 when it has none (yet).
int callfct(int code)
{
    int fct, arg;
    // Two cases give -1: a code without a row, and a row whose table entry is still null. The
    // result of the menu function itself is dropped below, so 0 means only that it was called.
    if (menufctof(code, &fct, &arg) != 0 || !menufcttab[fct])
        return -1;
    menufcttab[fct](arg);
    return 0;
}

// The end of the program: 1 to leave, 0 to stay, -1 refused.
int endprogram(int ulflag)
{
    // A User Language program cannot end the editor through this code; it gets -1 before any
    // question is asked.
    if (ulflag)
        return -1;
    // Unsaved changes are never dropped without the question, not even
    // when memory has run out.
    if (!unsavedplan)
        return 1;
    return vi_confirm() ? 1 : 0;
}

int runcode(int code, int ulflag)
{
    // Codes 1 to 9 only select the submenu and run nothing. Code 0 is not among them: it goes on
    // to the table, where it is the undo function.
    if (code >= 1 && code <= 9) {
        selsubmenu = code;
        return 0;
    }
    switch (code) {
    case VOG_CODEEND:
        return endprogram(ulflag);
    case VOG_CODEULNAME:
        // The program runs as at the outer level: with its own undo step.
        menufctactive--;
        // runmenufct has raised menufctactive for this call. With the count lowered, a menu
        // function started by the program passes the nesting check there as an outer call. The
        // count must be raised again afterwards, since runmenufct lowers it once more.
        eusercall(VF_ULASK, -1);
        menufctactive++;
        return 0;
    case VF_CANCEL:
    case VF_REPEAT:
        return 0;
    }
    return callfct(code);
}

} // namespace

int menufctof(int code, int *fct, int *arg)
{
    // Binary search over dispatch. A code in a gap, such as 907 between 906 and 908, narrows the
    // range until lo passes hi and gives -1, with fct and arg left unset. Callers must check the
    // result before using them.
    int lo = 0, hi = (int)(sizeof dispatch / sizeof dispatch[0]) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (dispatch[mid].code == code) {
            *fct = dispatch[mid].fct;
            *arg = dispatch[mid].arg;
            return 0;
        }
        if (dispatch[mid].code < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

int runmenufct(int code, int ulflag)
{
    // While one menu function is active only codes 1 to 199 may run inside it, which covers the
    // submenu choice and the display functions. Code 106 is accepted then, 301 and 0 are refused.
    // With a count of 2 nothing more is accepted.
    if (menufctactive != 0 && (menufctactive != 1 || code < 1 || code > 199))
        return -1;
    // A call from a User Language program at the outer level gets this processing before the
    // function as well as after it. It is skipped once memory has run out.
    if (ulflag && !vi_outmemflag && menufctactive <= 0)
        genpostproc();
    // Saved and put back below, so that a display function run inside another menu function leaves
    // the outer number as it was.
    int old = menufctentnum;
    menufctentnum = code;
    int r = 0;
    // User Language menu codes and code 9002 run without raising menufctactive. A program started
    // here can therefore call menu functions as outer calls; with the count at 1 every code above
    // 199 would be refused. r stays 0 on both paths.
    if (code >= UL_MENUSELBASE && usp_isulselcode(code)) {
        eusercall(VF_ULMENU, code);
    } else if (code == 9002) {
        eusercall(VF_ULSELNAME, -1);
    } else {
        menufctactive++;
        r = runcode(code, ulflag);
        menufctactive--;
    }
    menufctentnum = old;
    hg_clriactqueue();
    // A nested call returns here and leaves the post-processing to the outer call, whose count is
    // back at 0 when it arrives.
    if (vi_outmemflag || menufctactive > 0)
        return r;
    genpostproc();
    return r;
}

void rundispmenu()
{
    int line = stdmenumouse(VOG_DISPMENU, 0, 0);
    int old = menufctentnum;
    // Holds the line number, not the code, while the popup function runs.
    menufctentnum = line;
    if (line >= 0 && line <= 12) {
        if (callfct(100 + line) != 0)
            hg_prtdialog(vogmsg("MSGNOTIMPL"));
    } else if (line != 13 && line != VF_CANCEL && line != VF_REPEAT) {
        hg_prtdialog(vogmsg("MSGNOTIMPL"));
    }
    menufctentnum = old;
}

} // namespace vog
