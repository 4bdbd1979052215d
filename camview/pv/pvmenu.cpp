// Menus of the CAM view: status lines, main menu, the four pull-downs, the
// display popup and the option menus, all from the message table.
#include "camview/pv/pv.h"

#include <stdio.h>

#include "graphics/hgmenu.h"
#include "layout/laysetup.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogsubmenu.h"

namespace plotsee {

namespace {

// Lines 0..n-1 of the menu being defined from the keys "<prefix>00"...
void lines(const char *prefix, int n)
{
    for (int i = 0; i < n; i++) {
        char key[LA_MAXKEY + 1];
        snprintf(key, sizeof key, "%.12s%02u", prefix, (unsigned)i % 100u);
        hg_dmenuctext(i, pvmsg(key), HG_ALLCLASSES);
    }
}

struct option {
    int menu, n;
};

// The option menus with their line counts (keys PVM<menu>NN).
const option options[] = {{105, 12}, {112, 2}, {113, 3}, {114, 2}, {115, 8}, {116, 4},
                          {117, 5},  {118, 2}, {119, 3}, {120, 3}, {121, 2}, {122, 7},
                          {123, 2},  {124, 2}, {125, 2}, {126, 2}};

} // namespace

void lines100(int first)
{
    static const char *const keys[] = {"MSGLAY03", "MSGLAY04", "MSGLAY00", "MSGLAY05",
                                       "MSGLAY01", "MSGLAY02", "PVMDOCLAY", "PVMOUTLINE",
                                       "MSGLAY06"};
    for (int i = 0; i < 9; i++)
        hg_dmenuctext(first + i, pvmsg(keys[i]), HG_ALLCLASSES);
}

void bldmainmenu()
{
    hg_startdef(0);
    hg_defmenu(PV_STATMENU, 0);
    hg_dmenudyn(0);
    hg_dmenudyn(1);
    hg_dmenuend();
    hg_defmenu(PV_MAINMENU, 1);
    lines("PVMAIN", 4);
    hg_dmenuend();
    blddynmenu();
    static const struct {
        const char *prefix;
        int n;
    } pulls[] = {{"PVDISP", 12}, {"PVDATA", 11}, {"PVPAR", 10}, {"PVDIV", 6}};
    for (int n = 1; n <= 4; n++) {
        hg_defselmenu(n, 99 + n, n - 1);
        lines(pulls[n - 1].prefix, pulls[n - 1].n);
        hg_dmenuend();
    }
    hg_defmenu(PV_DISPMENU, 2);
    lines("PVDISP", 13);
    hg_dmenuend();
    // Menu 100, the layers: the setup's layer lines, then the fixed ones.
    hg_defmenu(100, 2);
    for (int i = 0; i < laymlcnt; i++)
        hg_dmenutext(i, laymlname[i]);
    lines100(laymlcnt);
    hg_dmenuend();
    hg_defmenu(101, 2);
    dispdoclaymenu();
    hg_dmenuend();
    hg_defmenu(102, 2);
    dispdocsidemenu();
    hg_dmenuend();
    for (const option &o : options) {
        char prefix[8];
        snprintf(prefix, sizeof prefix, "PVM%d", o.menu);
        hg_defmenu(o.menu, 2);
        lines(prefix, o.n);
        hg_dmenuend();
    }
    hg_enddef();
    hg_setdyntext(PV_STATMENU, 0, pvmsg("MSGMAINH0"));
    hg_setdyntext(PV_STATMENU, 1, pvmsg("MSGMAINH1"));
    hg_showmenu(PV_STATMENU);
}

} // namespace plotsee
