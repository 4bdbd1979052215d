// Boxes and sizes of the capture model, built on the scan's transforms: the
// box of a placed box or text, whether a placement or text lies within the
// workspace, the extent of an item (the element range), the boxes of the
// library elements, and the workspace widened to the element's contents.
//
// Text box: from (0, 0) to (64 |size| n, 96 |size|) under the text's
// position, angle and mirror, n the number of shown characters (capfont.h).
// A macro's box (`mlx`..`muy`) starts as the library element's workspace and
// is widened once to everything its items cover (`adjusted` 1); a macro
// whose items place elements not yet adjusted waits for them.
//
// The element range `ci_erngxl`..`ci_erngyu` is valid while `ci_erngdef` is
// 1; upderange starts it with its first box and widens it with each further
// one.
#ifndef SCHEMATIC_CAPSIZE_H
#define SCHEMATIC_CAPSIZE_H

namespace schematic {

#define CAP_HALFWIRE 1.8897637795275593 // half a 0.1 mm unit, database units

extern double ci_erngxl, ci_erngyl, ci_erngxu, ci_erngyu;
extern int ci_erngdef;

// Box of the box (lx, ly)-(ux, uy) of an element with origin (ox, oy) placed
// at (x, y) with the angle and mirror: 0, or -1 when the stack is full.
int c_tfrectbound(double x, double y, double angle, int mirror, double ox, double oy, double lx,
                  double ly, double ux, double uy, double *rlx, double *rly, double *rux,
                  double *ruy);
int c_gettextbound(double x, double y, double angle, int mirror, double size, const char *text,
                   double *rlx, double *rly, double *rux, double *ruy);
// 1 when the placed macro or the text lies within the workspace (borders
// included), else 0.
int c_chkmacbound(double x, double y, double angle, int mirror, int macroslot);
int c_chktextbound(double x, double y, double angle, int mirror, double size, const char *text);

// Adds the extent of the item in slot to the element range: 0 or -1.
int ci_getelemsize(int slot);
void upderange(double lx, double ly, double ux, double uy);
// Widens the workspace of the plan header to the element range.
void ci_expwsrange(void);
// Adjusts the macros, then widens the workspace to every item: 0 or -1.
int c_adjwssize(void);
// Widens the box of every loaded macro that is not adjusted yet: 0 or -1.
int ci_adjmacsizes(void);
// 1 when every placement of the chain from slot refers to an adjusted macro.
int testadjelem(int slot);

} // namespace schematic

#endif
