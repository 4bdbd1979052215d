// Dispatcher of the CAM processor: selection codes to menu functions, the
// nesting rules, the end of the program and the display popup.
#include "cam/camx/camx.h"

#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogfile.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"
#include "layouteditor/vogwait.h"
#include "ulang/ulfctkvb.h"

namespace camx {

namespace {

// Menu functions take no arguments. Those that need some are wrapped in lambdas without captures,
// which convert to this plain pointer type.
typedef int (*menufct)();

// One row of the table that fctof searches by halving, so the rows must stay in ascending order of
// code.
struct menurow {
    int code;
    menufct fn;
};

// Every selection code with a menu function, by code.
const menurow dispatch[] = {
    {100, eredraw},
    {101, eoverview},
    {102, ezoomlw},
    {103, ezoomout},
    {104, ewinzoom},
    {105, ewinmid},
    {106, eplcgrid},
    {107, elaycolors},
    {108, [] { return eloadctab(0, nullptr); }},
    {109, ewidewidth},
    {200, ehpplotfile},
    {201, ehppenwidth},
    {202, ehpspeed},
    {203, ehpscale},
    {204, ehpfill},
    {205, ehprunplot},
    {206, epsrunout},
    {207, ebprunout},
    {208, egprunout},
    {300, egbplotfile},
    {301, egbsetmasks},
    {302, egboutmasks},
    {303, [] { return egbloadmasks(0, nullptr); }},
    {304, egbstoremasks},
    {305, egbdelmasks},
    {306, egbmaskdir},
    {307, egbsetfilefmt},
    {308, egbsetstdline},
    {309, egbsetmulfillmode},
    {310, egbsetarcmode},
    {311, egbsetextmode},
    {312, egbrunplot},
    {400, edrillfile},
    {401, edrtabfile},
    {402, edrillacc},
    {403, [] { return edrrunout(0); }},
    {404, edtrunout},
    {405, [] { return edrrunout(1); }},
    {406, einsrunout},
    {500, ealllaymode},
    {501, ebordermode},
    {502, eplotacc},
    {503, epowhtdist},
    {504, epowisdist},
    {505, epowhtrange},
    {506, epowisrange},
    {507, epowbordwidth},
    {508, epowisolwidth},
    {509, epltmarkmode},
    {510, esetorigin},
    {511, erotatemode},
    {512, emirrormode},
    {601, eshell},
    {602, evog},
    {603, [] { return eload(0, nullptr, nullptr); }},
    {604, efiledir},
    {606, ebackgrid},
    {607, ecoordunit},
    {608, eremplterr},
};

// Binary search; null when the code has no row. Code 603 is found through the rows 310, 505, 512,
// 604, 602 and 603. A row out of order could make codes unreachable.
menufct fctof(int code)
{
    int lo = 0, hi = (int)(sizeof dispatch / sizeof dispatch[0]) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (dispatch[mid].code == code)
            return dispatch[mid].fn;
        if (dispatch[mid].code < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

// The end of the program: 1 to leave, 0 to stay; not for User Language.
int endprogram(int ulflag)
{
    if (ulflag)
        return CAM_NOFCT;
    // Out of memory the program leaves without asking.
    if (vi_outmemflag)
        return 1;
    return vi_confirm() ? 1 : 0;
}

// Gives 1 to leave the program, 0 when the code was handled, and -1 or CAM_NOFCT when there is
// nothing to run for it.
int runcode(int code, int ulflag)
{
    if (code >= 0 && code <= 5) {
        // Codes 0 to 5 only choose the submenu, 0 giving 1; the main loop shows it on its next
        // pass.
        selsubmenu = code + 1;
        return 0;
    }
    switch (code) {
    case CAM_CODEEND:
        return endprogram(ulflag);
    case 605:
        // The program runs as at the outer level: with its own undo step.
        menufctactive--;
        // With the depth back at its outer value the program may load and save elements, which
        // ulloadelem and hooksaveelem refuse while menufctactive is not 0.
        eusercall(VF_ULASK, -1);
        menufctactive++;
        return 0;
    case VF_CANCEL:
    case VF_REPEAT:
        return 0;
    }
    if (code >= 609 && code <= 8999)
        return -1;
    menufct fn = fctof(code);
    if (!fn)
        return CAM_NOFCT;
    // The function's own result is dropped, so a cancelled function also counts as handled.
    fn();
    return 0;
}

} // namespace

// Looks only at the table: codes 0 to 5 and 605 give 0 although runcode handles them.
int hasmenufct(int code)
{
    return fctof(code) != nullptr;
}

int runmenufct(int code, int ulflag)
{
    // At depth 0 every code may run, at depth 1 only 1 to 199, deeper none. Thus 102 can run
    // inside a plot dialog, but 205 cannot.
    if (menufctactive != 0 && (menufctactive != 1 || code < 1 || code > 199))
        return -1;
    // A call from a program first brings the post-processing up to date, since the program may
    // have changed the element.
    if (ulflag && !vi_outmemflag && menufctactive <= 0)
        genpostproc();
    int old = menufctentnum;
    menufctentnum = code;
    int r = 0;
    // Programs started from a menu run without raising menufctactive, so they count as the outer
    // level.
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
    // A nested call leaves the post-processing to the outermost one.
    if (vi_outmemflag || menufctactive > 0)
        return r;
    genpostproc();
    return r;
}

void rundispmenu()
{
    int line = stdmenumouse(CAM_DISPMENU, 0, 0);
    int old = menufctentnum;
    menufctentnum = line;
    if (line >= 0 && line <= 9) {
        menufct fn = fctof(100 + line);
        if (fn)
            fn();
    } else if (line != 10 && line != VF_CANCEL && line != VF_REPEAT) {
        hg_prtdialog(vogmsg("MSGNOTIMPL"));
    }
    menufctentnum = old;
}

} // namespace camx
