// Layout editor: test point generation (vog_gentestpoints).
//
// Grid modes (0, 2, 3): every pin of every placed part gets a test point
// part on a regular grid of probe positions (multiples of the pitch from the
// layout's zero): the grid point deepest inside the pin's own pad when one
// is in reach, else a free point found by a search around the pin (square
// spiral in modes 0 and 2, rings nearest the pins' centre first with
// improvement passes in mode 3). Points near copper areas (pads included)
// and keepouts are blocked; in mode 2 every point given away also blocks
// its three counterparts in the other quarters of the grid.
// Scan mode (1): per net, the pads fit for probing are written into a top
// and a bottom side file and each gets a test point part (vogtpscan.cpp).
//
// What it keeps (namespace vog, module-level; valid during one call):
//   tpgridval, tpgridconv  pitch in database units and its reciprocal
//   tpgridxn, tpgridyn     columns and rows
//   tppadrad               test pad radius in database units
//   tpnamepat, tpmacro     name pattern and test point macro (40 chars)
//   tpplcmode, tplayer     mode, test layer code (scan mode)
//   tpbotfname, tptopfname side files of scan mode (200 chars)
//   tpacnt                 grid modes: candidates assigned through their
//                          own pad; scan mode: test points written
//   tppartscan             set while the element scan is inside a part
//   tpgridm                columns x rows ints, [column * rows + row]:
//                          0 free, -1 blocked, k > 0 given to candidate k
//   acrdl/acrdn/acrdm      the candidates (one per pin), grown by 100
//
// Invariants (grid modes): a grid value k > 0 names a candidate whose
// assigned point is that grid point, and every assigned candidate's point
// holds its number. The grid and the list are released on every exit.
//
// Limits: columns x rows at most TP_MAXGRID points (checked in 64 bits);
// (columns - 1) x pitch and (rows - 1) x pitch must fit an int. The name
// pattern may hold exactly one integer conversion (two in scan mode: side,
// running number) and no other conversion; names are cut to 40 characters.
#ifndef LAYOUTEDITOR_VOG_VOGTESTP_H
#define LAYOUTEDITOR_VOG_VOGTESTP_H

#include "layout/laykern.h"
#include "ulang/ulfct.h"

#define TP_MAXGRID 16777216LL   // grid points of one call (64 MiB of ints)
#define TP_MAXFNAME 200         // side file names

// Failure reasons of gentestpoints (tperrstat).
#define TP_EOK 0
#define TP_EREFUSED 1           // refused: parameter, no layout, menu active
#define TP_EMEMORY 2            // out of memory
#define TP_EFAILED 3            // element scan, polygon or placement failed

// Candidate states of the grid modes.
#define TP_UNASSIGNED 0
#define TP_PADASSIGNED 1        // through its own pad
#define TP_SEARCHED 2           // by a search
#define TP_PENDING 3            // by a search, pending in a mode 3 pass
#define TP_VISITED 4            // by a search, visited in a mode 3 pass

namespace vog {

struct tp_params {
    double pitch;               // metres
    int cols, rows;
    double padrad;              // metres
    const char *namepat;
    const char *macro;
    int mode;
    int unused8;
    int tplayer;
    const char *botfile;
    const char *topfile;
    const char *unused12;
};

struct tp_cand {
    int state;
    int rc, rr;                 // rounded column and row
    int ac, ar;                 // assigned column and row
    double ex, ey;              // exact position in grid steps
};

extern double tpgridval, tpgridconv, tppadrad;
extern int tpgridxn, tpgridyn, tpplcmode, tplayer, tpacnt, tppartscan;
extern char tpnamepat[LAY_MAXNAME + 1], tpmacro[LAY_MAXNAME + 1];
extern char tpbotfname[TP_MAXFNAME + 1], tptopfname[TP_MAXFNAME + 1];
extern int *tpgridm;
extern tp_cand *acrdl;
extern int acrdn, acrdm;
extern int tperrstat;

// Checks a name pattern: 0 when it holds exactly nconv integer conversions
// (%d %i %u %x %X %o with flags, width and precision as digits) and no
// other conversion but "%%"; -1 otherwise.
int tpchkpattern(const char *pat, int nconv);
// The pattern formatted with one (or two) numbers into name (41 bytes).
void tpfmtname(char *name, int a, int b);

// The whole function: 0 after a grid mode, the scan's result in scan mode,
// -1 with tperrstat on a refusal or failure.
int gentestpoints(const tp_params *p);
// Places one test point part named name at (x, y) (database units); mirror
// 0 or 1. 0, or -1 with tperrstat (TP_EMEMORY or TP_EFAILED).
int tpplace(const char *name, double x, double y, int mirror);
// Scan mode on the settings of gentestpoints: 0 or -1.
int scantp();

// The User Language binding: function vog_gentestpoints.
int ul_vog_gentestpoints(ul_program_image *img, ul_value *res);

} // namespace vog

#endif
