// Menu function entry and display popup dispatch shared by the layout
// programs without editor data of their own.
#include "layouteditor/vogmenufct.h"

#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"
#include "layouteditor/vogwait.h"
#include "ulang/ulfctkvb.h"

namespace {

void postproc()
{
    if (vf_prog.postproc)
        vf_prog.postproc(vf_prog.ctx);
}

} // namespace

int vf_dispfct(int code)
{
    switch (code) {
    case 100:
        return eredraw();
    case 101:
        return eoverview();
    case 102:
        return ezoomlw();
    case 103:
        return ezoomout();
    case 104:
        return ewinzoom();
    case 105:
        return ewinmid();
    case 107:
        return epreflayer();
    case 108:
        return elaycolors();
    case 109:
        return eloadctab(0, nullptr);
    case 110:
        return ewidewidth();
    case 111:
        return esearchpart();
    }
    // Codes without a case, such as 106, give -2, which vf_rundispmenu turns into a message when
    // its callfct passes it on.
    return -2;
}

int vf_runmenufct(int code, int ulflag, int (*run)(int code, int ulflag))
{
    // One level of nesting is allowed, for display codes and others up to 199: with menufctactive
    // at 1, code 104 runs and code 300 gives -1. At 2 any code is refused.
    if (menufctactive != 0 && (menufctactive != 1 || code < 1 || code > 199))
        return -1;
    // With ulflag, an outermost call also post-processes beforehand, so the function starts from
    // an updated state.
    if (ulflag && !vi_outmemflag && menufctactive <= 0)
        postproc();
    int old = menufctentnum;
    menufctentnum = code;
    int r = 0;
    // These two branches leave menufctactive unchanged, so menu functions called from the program
    // they start are not refused as nested.
    if (code >= UL_MENUSELBASE && usp_isulselcode(code)) {
        eusercall(VF_ULMENU, code);
    } else if (code == 9002) {
        eusercall(VF_ULSELNAME, -1);
    } else {
        menufctactive++;
        r = run(code, ulflag);
        menufctactive--;
    }
    menufctentnum = old;
    hg_clriactqueue();
    // Nested calls leave the post-processing to the outermost one.
    if (vi_outmemflag || menufctactive > 0)
        return r;
    postproc();
    return r;
}

void vf_rundispmenu(int menu, int endline, int (*callfct)(int code))
{
    int line = stdmenumouse(menu, 0, 0);
    int old = menufctentnum;
    menufctentnum = line;
    if (line >= 0 && line <= 11) {
        if (callfct(100 + line) == -2)
            hg_prtdialog(vogmsg("MSGNOTIMPL"));
    } else if (line != 12 && line != endline && line != VF_CANCEL && line != VF_REPEAT) {
        hg_prtdialog(vogmsg("MSGNOTIMPL"));
    }
    menufctentnum = old;
}
