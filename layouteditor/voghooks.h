// Hooks of the layout programs: the members of the hook set (ulang/
// ulhooks.h) whose behaviour every layout program shares, the change guard,
// and the idle function of every wait.
//
// Units: the hooks take and give metres; the frame keeps database units
// (one metre is UIF_M2DSU units).
#ifndef LAYOUTEDITOR_VOGHOOKS_H
#define LAYOUTEDITOR_VOGHOOKS_H

#include "ulang/ulhooks.h"

// Fills the shared members of h: grids, workspace, font load, distance
// input, work-area text output, the change guard, the colours (the colour
// table load, the stored value of a code, a colour set and the work area
// redrawn unless it shows text) and the redraws (updatescreen only with an
// element loaded). The program adds its dispatcher, menu builder and
// element load and save; members of functions not built yet stay as they
// are (null gives the refusing default).
void vf_framehooks(uif_hookset *h);

// The change guard: 0 when a User Language program may change the loaded
// element now -- no menu function runs, or exactly one runs and it is a
// display function (codes 100 to 199); -1 otherwise.
int vf_chkchgpermit();

// The idle function of the layout programs (hg_idle's fn): one window event,
// the autosave, a changed window size, a requested window position.
void vf_idle(void *ctx);

#endif
