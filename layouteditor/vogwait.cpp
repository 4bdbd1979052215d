// Menu wait of the layout programs.
#include "layouteditor/vogwait.h"

#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/voguser.h"
#include "ulang/ulfctkvb.h"

#define VF_DISPBUTTON 4       // menu status bit of the display-menu button

int stdmenumouse(int menu, int defcode, int dispflag)
{
    if (menu != VF_MAINMENU)
        hg_setdefmenusel(menu, defcode);
    int code;
    for (;;) {
        code = menu == VF_MAINMENU ? hg_getmainmenusel(3) : hg_getsubmenusel(menu, 3);
        if (code < 0)
            code = defcode;
        else if (menu != VF_MAINMENU)
            hg_setdefmenusel(menu, code);
        if (hg_msextevtnum >= 0)
            continue;
        if (hg_msmenuchar > 0) {
            int key = hg_msmenuchar;
            if (usp_isulkey(key)) {
                eusercall(VF_ULKEY, key);
                if (hg_wtextflag)
                    updatescreen();
            } else if (menu == VF_MAINMENU && (key == VF_UNDOKEY || key == VF_REDOKEY)) {
                // Straight to the dispatcher: a key program would open an
                // undo step of its own first and so drop the step to undo
                // or the redo history.
                code = key == VF_UNDOKEY ? VF_UNDOSTEP : VF_REDOSTEP;
                break;
            }
            continue;
        }
        if ((hg_msmenustat & VF_DISPBUTTON) && dispflag) {
            if (menu == VF_MAINMENU)
                prtprojname();
            if (vf_prog.rundispmenu)
                vf_prog.rundispmenu(vf_prog.ctx);
            continue;
        }
        break;
    }
    if (code < UL_MENUSELBASE || menu == VF_MAINMENU)
        return code;
    if (usp_isulselcode(code)) {
        eusercall(VF_ULMENU, code);
        if (hg_wtextflag)
            updatescreen();
    }
    return VF_REPEAT;
}
