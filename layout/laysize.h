// Element sizes: the extent of items and library elements, the growth of the
// workspace, the coarse grid of figure-node boxes and the layer of a pool
// entry.
//
// Extent accumulator: li_erngxl .. li_erngyu, empty while li_erngdef is 0.
// Measurements add boxes; callers empty it (li_clrerange) before measuring.
//
// Macro boxes: a macro header's box starts as the library element's stored
// box; li_adjmacsizes enlarges it once to enclose the whole content and then
// sets the header's size flag, so later measurements of a placed macro cost
// one box transform instead of a walk of its content.
//
// Coarse grid: coordinate v lies in cell floor(v / 9.6) (1/100 inch), cells
// numbered modulo 16384. A range is (lower cell, upper cell); a lower cell
// above the upper one wraps through 16383 and 0, and (1, 0) is every cell.
// Boxes 16384 cells (163.84 inch) apart therefore test as overlapping; the
// test is a prefilter only.
#ifndef LAYOUT_LAYSIZE_H
#define LAYOUT_LAYSIZE_H

#define LAY_MGRID 9.6           // database units per coarse cell
#define LAY_MGRIDN 16384        // cells before the numbering wraps

extern double li_erngxl, li_erngyl, li_erngxu, li_erngyu;
extern int li_erngdef;

// Empties the accumulator.
void li_clrerange(void);
// Adds a box to the accumulator.
void upderange(double lx, double ly, double ux, double uy);

// Adds the extent of the entry (its chain and everything it references) to
// the accumulator, whatever the layers. 0, or -1 when the scan fails or a
// polygon has no points.
int li_getelemsize(int idx);
// 1 when every macro referenced from the header's chain has its size flag.
int testadjelem(int idx);
// Encloses the content in the box of every read macro, innermost first. 0,
// or -1 when a measurement fails (the boxes adjusted so far stay).
int li_adjmacsizes(void);
// Moves each workspace bound outward to the accumulator's; never shrinks.
void li_expwsrange(void);
// Adjusts the macro boxes and grows the workspace to enclose every item of
// the figure list. 0 or -1.
int l_adjwssize(void);

// Layer of a polygon, path or text entry; -1 for anything else.
int l_poollaynum(int idx);

// Coarse range of the coordinate range lo..hi, widened by 0.01 cell at each
// end; the full range (1, 0) when it spans every cell or is not finite.
void l_convmgrid(double lo, double hi, short *clo, short *chi);
// 1 when the coarse ranges a and b overlap, else 0.
int l_compmgrid(short alo, short ahi, short blo, short bhi);

// Box of a text of the vector font: (0, 0)-(64 |size| n, 96 |size|) for n
// characters, placed at (x, y) with the angle and mirror. 0, or -1 when no
// scan level is free.
int l_gettextbound(double x, double y, double angle, int mirror, double size,
                   const char *text, double *lx, double *ly, double *ux, double *uy);
// 1 when the placed text lies within the workspace (borders count), else 0.
int l_chktextbound(double x, double y, double angle, int mirror, double size,
                   const char *text);
// 1 when the macro header at idx, placed so, lies within the workspace; 0
// otherwise and for an entry that is not a macro header with data.
int l_chkmacbound(double x, double y, double angle, int mirror, int layoff, int idx);

#endif
