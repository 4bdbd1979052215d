// sitefix's dispatcher: selection codes to menu functions, the nesting
// rules, the end of the program, the display popup, and the copper fill and
// hatch settings and commands.
#include "placement/sfix/sitefix.h"

#include "base/ddbclass.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layouteditor/vog/vogpart.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogfile.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogmenufct.h"
#include "layouteditor/vogparam.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogprompt_int.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"
#include "layouteditor/vogwait.h"
#include "placement/copfill.h"
#include "routerprog/aplc.h"
#include "routerprog/plcbind/plcbind.h"
#include "ulang/ulfctkvb.h"

namespace sitefix {

namespace {

// The placement submenu: the binding's functions in kolbrin's order.
int placefct(int line)
{
    // The line number is the code less 400, so it must match the MSGSF4Lmm texts: code 407 arrives
    // as 7 and asks for the mirror mode.
    switch (line) {
    case 0:
    case 1:
    case 2:
        return eplcinitial(line);
    case 3:
        return eplcsingleopt();
    case 4:
        return eplcmulopt();
    case 5:
        return eplcchgdist(A_PARTORDER, sfmsg("MSGAPPINQ"));
    case 6:
        return eplcchgdist(A_SEGFIT, sfmsg("MSGAPSEGQ"));
    case 7:
        return eplcselmirrmode();
    case 8:
        return eplcselrotmode();
    case 9:
        return eplcchgdist(A_EXPANDVAL, sfmsg("MSGAPEXPQ"));
    case 10:
        return eplcchgpar(A_RETRYCOUNT, sfmsg("MSGAPRETRY"));
    case 11:
        return eplcchgpar(A_PASSCOUNT, sfmsg("MSGAPPASSES"));
    case 12:
        return eplcselswapmode();
    }
    return -2;
}

// The function of a code: its result, or -2 when the code has none.
int callfct(int code)
{
    // Codes follow the menus: line mm of pull-down n has the code n * 100 + mm, so 302 is the
    // third line of pull-down 3. Moving a menu line means moving its case here too.
    if (code >= 400 && code <= 412)
        return placefct(code - 400);
    if (code >= 100 && code <= 111)
        return vf_dispfct(code);
    // -2 is kept for an unknown code. Every other result of a called function passes through
    // unchanged, so a function listed here must not use -2 for an ordinary failure.
    switch (code) {
    case 0:
        return eundo();
    case 200:
        return eplacepart(0);
    case 201:
        return emovepart();
    case 202:
        return edelpart();
    case 203:
        return eplacepart(1);
    case 204:
    case 205:
        return vog::echgpart(code - 204);
    case 206:
        return vog::epingateswap();
    case 207:
        return vog::edelupdate();
    case 208:
        return edefangle();
    case 209:
        return epartairl();
    case 300:
        return edefmatrix();
    case 301:
        return eplcmatrix();
    case 302:
        return eclrmatrix();
    case 500:
        return epgrpsetres();
    case 501:
    case 502:
    case 503:
        return epgrpname(code - 501);
    case 504:
        return epgrplist();
    case 505:
        return epblklist();
    case 600:
        return ecfdist(0);
    case 601:
        return ecfdist(1);
    case 602:
    case 603:
    case 604:
    case 611:
    case 613:
        return ecfchoice(code);
    case 605:
    case 606:
    case 607:
    case 608:
    case 612:
        return ecffill(code);
    case 609:
        return ecfdist(3);
    case 610:
        return ecfdist(4);
    case 700:
        return elibrary();
    case 701:
        return vog::emincon();
    case 702:
        return ecoordunit();
    case 703:
        return eautosave();
    case 801:
        return eshell();
    case 802:
        return evog();
    case 803:
        return eload(0, nullptr, nullptr);
    case 804:
        return esave();
    case 805:
        return efiledir();
    case 9003:
        return eundostep(0);
    case 9004:
        return eundostep(1);
    }
    return -2;
}

// Returns 1 when the program may end, 0 when the user declines at the confirmation, and -1 when
// the call came with ulflag set, which is refused before any question is asked.
int endprogram(int ulflag)
{
    if (ulflag)
        return -1;
    if (!unsavedplan)
        return 1;
    return vi_confirm() ? 1 : 0;
}

// Handles the codes that need more than a plain function call, then hands the rest to callfct.
int runcode(int code, int ulflag)
{
    // Codes 1 to 8 only note which pull-down to show. Code 0 is not among them: it is the main
    // menu's first line and reaches eundo through callfct.
    if (code >= 1 && code <= 8) {
        selsubmenu = code;
        return 0;
    }
    switch (code) {
    case SF_CODEEND:
        return endprogram(ulflag);
    case 806:
        // The count is lowered around the call so that this menu function does not count as active
        // while the user function runs. Both changes belong together: an early exit between them
        // would leave the count wrong for later calls.
        menufctactive--;
        eusercall(VF_ULASK, -1);
        menufctactive++;
        return 0;
    case VF_CANCEL:
    case VF_REPEAT:
        return 0;
    }
    // Only an unknown code becomes -1. A function that was cancelled or failed still counts as run
    // and gives 0.
    return callfct(code) == -2 ? -1 : 0;
}

// A choice popup with "&Abbruch" as its last line (lines entries before
// it): the line, or -1 for the cancel line or any answer outside.
int choice(int menu, int def, int lines)
{
    // The answer 9001 brings the popup up again. The cancel line has the index lines, so it fails
    // the range test: with lines = 2, answers 0 and 1 are returned and 2 gives -1.
    for (;;) {
        int l = vf_menuline(menu, def);
        if (l == 9001)
            continue;
        return l >= 0 && l < lines ? l : -1;
    }
}

} // namespace

int epartairl()
{
    int l = choice(125, partairlmode, 3);
    if (l >= 0)
        partairlmode = l;
    return 0;
}

// Asks for one of five distances; which must be 0 to 4, as it indexes both tables unchecked. The
// menu passes 0, 1, 3 and 4, and ecfchoice passes 2 for the spoke width.
int ecfdist(int which)
{
    // The two tables run in parallel, so a new distance needs its variable and its prompt key at
    // the same position.
    static double *const vars[] = {&cf_isodist, &cf_minstruct, &cf_spokewidth, &ch_spacing,
                                   &ch_width};
    static const char *const keys[] = {"MSGSFISO", "MSGSFMINST", "MSGSFSPOKE", "MSGSFHSPACE",
                                       "MSGSFHWIDTH"};
    // The prompt works on a copy, so the setting keeps its old value when getdist reports anything
    // but 0.
    double v = *vars[which];
    if (getdist(&v, sfmsg(keys[which]), 0) != 0)
        return 0;
    *vars[which] = v;
    return 0;
}

// The chosen popup line is itself the stored value, except for the spoke count. A cancelled popup
// changes nothing and still returns 0, since -2 would tell runcode that the code is unknown.
int ecfchoice(int code)
{
    int l;
    switch (code) {
    case 602:
        if ((l = choice(129, cf_tracemode, 2)) >= 0)
            cf_tracemode = l;
        return 0;
    case 603:
        if ((l = choice(130, cf_islandmode, 2)) >= 0)
            cf_islandmode = l;
        return 0;
    case 604:
        if ((l = choice(131, cf_thermalmode, 4)) >= 0) {
            cf_thermalmode = l;
            // Modes 1 to 3 are the thermal ones and need a spoke width, so it is asked for at
            // once. Cancelling that prompt keeps the new mode with the old width.
            if (l >= 1)
                ecfdist(2);
        }
        return 0;
    case 611:
        if ((l = choice(133, ch_mode, 2)) >= 0)
            ch_mode = l;
        return 0;
    case 613:
        if ((l = choice(137, cf_maxspokes - 1, 4)) >= 0)
            cf_maxspokes = l + 1;
        return 0;
    }
    return -2;
}

// The plan class is tested before the user has to pick anything. Filling and clearing work on
// layouts and parts, hatching on layouts only.
int ecffill(int code)
{
    // The commands for all areas pass 1 and no node, and leave before the pick below.
    if (code == 606 || code == 608) {
        if (planclass != DDB_CL_LAYOUT && planclass != DDB_CL_PART)
            return illcall();
        return code == 606 ? ecopfill(1, nullptr) : ecopclear(1, nullptr);
    }
    if (code == 612 && planclass != DDB_CL_LAYOUT)
        return illcall();
    if (planclass != DDB_CL_LAYOUT && planclass != DDB_CL_PART)
        return illcall();
    // A fill area, or for the hatch a copper area, at the cursor.
    lay_figure_node *picked;
    // A failed pick ends the command with 0; pickpolykind has already reported an empty pick or a
    // size error itself.
    if (pickpolykind(code == 612 ? 2 : 3, &picked) < 0)
        return 0;
    if (code == 605)
        return ecopfill(0, picked);
    if (code == 607)
        return ecopclear(0, picked);
    // Only code 612 is left here, so picked is a copper area and not a fill area.
    return ehatcharea(picked) < 0 ? -1 : 0;
}

int runmenufct(int code, int ulflag)
{
    return vf_runmenufct(code, ulflag, runcode);
}

// The popup gets callfct directly, not runcode, so the pull-down codes 1 to 8 have no function
// here and yield -2.
void rundispmenu()
{
    vf_rundispmenu(SF_DISPMENU, SF_CODEEND, callfct);
}

} // namespace sitefix
