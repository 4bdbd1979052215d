// sitefix's parameter set: the frame's settings it shares with the layout
// editor, then the matrix, the copper fill and the hatch settings.
#include "placement/sfix/sitefix.h"

#include "layout/layair.h"
#include "layout/laysetup.h"
#include "layouteditor/vogstate.h"
#include "placement/copfill.h"
#include "ulang/ulhooks.h"

namespace sitefix {

// Each entry ties a live variable to a type and a number. The number identifies the value, so it
// should stay with its variable; the order is free, as 3018 between 3115 and 3116 shows. String
// entries also give their size. Values land directly in the variables without passing the menus'
// range checks, which is why matrixok tests the matrix before use. sfreset assigns sfmat in place,
// so the addresses stay valid. The entry with the null pointer and type -1 ends the table and must
// stay last.
ls_param_field sfparsetfld[] = {
    {&gridxinp, LS_PTREAL, 3000, 0, 1},
    {&gridyinp, LS_PTREAL, 3001, 0, 1},
    {&gridxback, LS_PTREAL, 3002, 0, 1},
    {&gridyback, LS_PTREAL, 3003, 0, 1},
    {&griddis, LS_PTINT, 3004, 0, 0},
    {&anglockdis, LS_PTINT, 3005, 0, 0},
    {&cddispmode, LS_PTINT, 3007, 0, 0},
    {&widedrawwidth, LS_PTREAL, 3008, 0, 1},
    {&defrotangle, LS_PTREAL, 3010, 0, 0},
    {&defmirrmode, LS_PTINT, 3011, 0, 0},
    {&partairlmode, LS_PTINT, 3013, 0, 0},
    {&autosaveivl, LS_PTINT, 1000, 0, 0},
    {libfname, LS_PTSTR, 3016, VOG_MAXPATH, 0},
    {&mc_mcclass, LS_PTINT, 3017, 0, 0},
    {&sfmat.nx, LS_PTINT, 3100, 0, 0},
    {&sfmat.ny, LS_PTINT, 3101, 0, 0},
    {&sfmat.ox, LS_PTREAL, 3102, 0, 1},
    {&sfmat.oy, LS_PTREAL, 3103, 0, 1},
    {&sfmat.sx, LS_PTREAL, 3104, 0, 1},
    {&sfmat.sy, LS_PTREAL, 3105, 0, 1},
    {&sfmat.on, LS_PTINT, 3106, 0, 0},
    {&cf_isodist, LS_PTREAL, 3107, 0, 1},
    {&cf_minstruct, LS_PTREAL, 3108, 0, 1},
    {&cf_tracemode, LS_PTINT, 3109, 0, 0},
    {&cf_islandmode, LS_PTINT, 3110, 0, 0},
    {&cf_thermalmode, LS_PTINT, 3111, 0, 0},
    {&cf_spokewidth, LS_PTREAL, 3112, 0, 1},
    {&ch_spacing, LS_PTREAL, 3113, 0, 1},
    {&ch_width, LS_PTREAL, 3114, 0, 1},
    {&ch_mode, LS_PTINT, 3115, 0, 0},
    {reqcoltname, LS_PTSTR, 3018, VOG_MAXNAME, 0},
    {&cf_maxspokes, LS_PTINT, 3116, 0, 0},
    {nullptr, -1, 0, 0, 0},
};

} // namespace sitefix
