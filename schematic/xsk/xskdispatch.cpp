// Dispatcher of the schematic editor: selection codes to menu functions,
// the nesting rules, the end of the program and the display popup.
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskview.h"
#include "schematic/xsk/xskedit.h"

#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "schematic/capkern.h"
#include "schematic/xsk/xskhooks.h"
#include "schematic/xsk/xskprompt.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"

namespace xsk {

namespace {

// The end of the program: 1 to leave, 0 to stay, -1 refused to a User
// Language program.
int endprogram(int ulflag)
{
    if (ulflag)
        return -1;
    // Unsaved changes are never dropped without the question, not even
    // when memory has run out.
    if (!schematic::unsavedplan)
        return 1;
    return vi_confirm() ? 1 : 0;
}

int runcode(int code, int ulflag)
{
    if (code >= 1 && code <= 10) {
        selsubmenu = code;
        return 0;
    }
    switch (code) {
    case XSK_CODEEND:
        return endprogram(ulflag);
    case XSK_CODEUSER:
        // The program runs as at the outer level: with its own undo step.
        menufctactive--;
        eusercall(XSK_ULASK, -1);
        menufctactive++;
        return 0;
    case XSK_CODECANCEL:
    case XSK_CODEREPEAT:
        return 0;
    }
    int r;
    if (runviewfct(code, &r) == 0)
        return r;
    if (runeditfct(code, &r) == 0)
        return r;
    return -1;
}

} // namespace

int runmenufct(int code, int ulflag)
{
    if (menufctactive != 0 && (menufctactive != 1 || code < 1 || code > 199))
        return -1;
    if (ulflag && !vi_outmemflag && menufctactive <= 0)
        genpostproc();
    int old = menufctentnum;
    menufctentnum = code;
    int r = 0;
    if (code >= UL_MENUSELBASE && usp_isulselcode(code)) {
        eusercall(XSK_ULMENU, code);
    } else if (code == XSK_CODESELNAME) {
        eusercall(XSK_ULSELNAME, -1);
    } else {
        menufctactive++;
        r = runcode(code, ulflag);
        menufctactive--;
    }
    menufctentnum = old;
    hg_clriactqueue();
    if (vi_outmemflag || menufctactive > 0)
        return r;
    genpostproc();
    return r;
}

void rundispmenu()
{
    int line = stdmenumouse(XSK_DISPMENU, 0, 0);
    int old = menufctentnum;
    menufctentnum = line;
    if (line != 11 && line != XSK_CODECANCEL && line != XSK_CODEREPEAT && rundispline(line) != 0)
        hg_prtdialog(xskmsg("MSGNOTIMPL"));
    menufctentnum = old;
}

void xskreset()
{
    initmsgtab();
    selsubmenu = XSK_FILEPULLDOWN;
    menufctactive = 0;
    menufctentnum = -1;
    rangerelflag = 0;
    startload = nullptr;
    xskpromptreset();
    xskhooksreset();
    xskviewreset();
    xskeditreset();
}

} // namespace xsk
