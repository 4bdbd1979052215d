// kolbrin's dispatcher: selection codes to menu functions, the nesting
// rules, the end of the program and the display popup.
#include "routerprog/kolb/kolbrin.h"

#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogfile.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogmenufct.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"
#include "layouteditor/vogwait.h"
#include "routerprog/aplc.h"
#include "routerprog/plcbind/plcbind.h"
#include "ulang/ulfctkvb.h"

namespace kolbrin {

namespace {

// The kernel parameters of the control and strategy menus: by prompt with
// their label, or by popup.
struct kparrow {
    // code is the selection code that callfct looks up, par the parameter number passed on to
    // echgrutpopup or echgrutpar.
    int code, par;
    // Message key for the prompt; null in the rows that name a popup, where it is not read.
    const char *label;
    // Menu number of the popup, or 0 for a prompt. Popup numbers must match those defined in
    // bldsubmenu, for example 204 for code 601.
    int popup;
};

// Searched after the switch in callfct, so a code handled there would hide its row here. Code 601
// gives echgrutpopup(17, 204), code 603 gives echgrutpar(9, "MSGMAXROTREE").
const kparrow kpars[] = {
    {502, 2, "MSGKL502", 0},     {600, 0, "MSGKL600", 0},     {601, 17, nullptr, 204},
    {602, 18, nullptr, 205},     {603, 9, "MSGMAXROTREE", 0}, {604, 10, "MSGKL604", 0},
    {605, 11, "MSGKL605", 0},    {606, 34, nullptr, 211},     {607, 35, nullptr, 212},
    {608, 20, nullptr, 208},     {700, 1, nullptr, 202},      {701, 3, "MSGKL701", 0},
    {702, 4, "MSGKL702", 0},     {703, 5, "MSGKL703", 0},     {704, 6, "MSGKL704", 0},
    {705, 7, "MSGKL705", 0},     {706, 8, "MSGKL706", 0},     {707, 13, "MSGKL707", 0},
    {708, 14, "MSGKL708", 0},    {709, 15, "MSGKL709", 0},    {710, 16, "MSGKL710", 0},
    {711, 32, "MSGKL711", 0},    {712, 38, "MSGKL712", 0},    {713, 39, "MSGKL713", 0},
};

// The function of a code: its result, or -2 when the code has none.
int callfct(int code)
{
    // The twelve codes 100 to 111 belong to the frame and are passed on unchanged, result
    // included.
    if (code >= 100 && code <= 111)
        return vf_dispfct(code);
    switch (code) {
    case 0:
        return eundo();
    case 200:
    case 201:
    case 202:
        // The offset picks the variant: 200 passes 0, 201 passes 1 and 202 passes 2.
        return eplcinitial(code - 200);
    case 203:
        return eplcsingleopt();
    case 204:
        return eplcmulopt();
    case 205:
        return eplcchgdist(A_PARTORDER, kbmsg("MSGAPPINQ"));
    case 206:
        return eplcchgdist(A_SEGFIT, kbmsg("MSGAPSEGQ"));
    case 207:
        return eplcselmirrmode();
    case 208:
        return eplcselrotmode();
    case 209:
        return eplcchgdist(A_EXPANDVAL, kbmsg("MSGAPEXPQ"));
    case 210:
        return eplcchgpar(A_RETRYCOUNT, kbmsg("MSGAPRETRY"));
    case 211:
        return eplcchgpar(A_PASSCOUNT, kbmsg("MSGAPPASSES"));
    case 212:
        return eplcselswapmode();
    case 300:
        return efullrouter();
    case 301:
        return eoptrouter();
    case 302:
        return eloadexlay();
    case 303:
        return epasssetup();
    case 304:
        return epassrun();
    case 400:
        return eroutenet();
    case 401:
        return eroutepart();
    case 402:
        return eplaceroute();
    case 500:
        return esetsiglaycnt();
    case 501:
        return esetresol();
    case 503:
        return esetmindist();
    case 504:
        return esetstdwidth();
    case 505:
        return esetviagrid();
    case 506:
        return esiglayassign();
    case 507:
        return esetsubgrid();
    case 508:
        return esetgridlessmode();
    case 509:
        return esetongrtraces();
    case 510:
        return epincontactmode();
    case 750:
        return erutcostdial();
    case 901:
        return eshell();
    case 902:
        return evog();
    case 903:
        return eload(0, nullptr, nullptr);
    case 904:
        return esave();
    case 905:
        return efiledir();
    case 9003:
        return eundostep(0);
    case 9004:
        return eundostep(1);
    }
    // What the switch did not take is looked up by code, and a nonzero popup decides how the value
    // is asked for.
    for (const kparrow &k : kpars)
        if (k.code == code)
            return k.popup ? echgrutpopup(k.par, k.popup) : echgrutpar(k.par, k.label);
    // Reserved for an unknown code: runcode turns it into -1, so a function called above must not
    // use -2 as its own result.
    return -2;
}

// Gives 1 when the program may end, 0 when the user declines, and -1 when ulflag is set, which
// refuses the end before anything is asked. The question comes up only with unsaved changes.
int endprogram(int ulflag)
{
    if (ulflag)
        return -1;
    if (!unsavedplan)
        return 1;
    return vi_confirm() ? 1 : 0;
}

// Callback that vf_runmenufct gets from runmenufct. A handled code gives 0 even if its function
// failed, because that result is dropped here; -1 means an unknown code. The end code is the
// exception and returns endprogram's answer.
int runcode(int code, int ulflag)
{
    // Codes 1 to 9 are the nine pull-downs; choosing one is only noted in selsubmenu and runs no
    // function.
    if (code >= 1 && code <= 9) {
        selsubmenu = code;
        return 0;
    }
    switch (code) {
    case KB_CODEEND:
        return endprogram(ulflag);
    case 906:
        // The active count is lowered for the duration of the call and raised again after it. The
        // two steps must stay paired, or the count would drift with every use.
        menufctactive--;
        eusercall(VF_ULASK, -1);
        menufctactive++;
        return 0;
    case VF_CANCEL:
    case VF_REPEAT:
        return 0;
    }
    return callfct(code) == -2 ? -1 : 0;
}

} // namespace

int runmenufct(int code, int ulflag)
{
    return vf_runmenufct(code, ulflag, runcode);
}

// Passes callfct itself and not runcode, so the codes for pull-downs, program end and user call
// have no function here and come back as -2.
void rundispmenu()
{
    vf_rundispmenu(KB_DISPMENU, 12, callfct);
}

} // namespace kolbrin
