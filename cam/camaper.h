// Aperture table: the fixed table of 200 apertures (D-codes) that Gerber
// output draws with, its stored form (class 500 elements in the CAM data
// file), and the sorted lookup table that a plot searches by size and shape.
//
// Element of class 500 (name = table name), values in stream order:
//   int     count        rows that follow; written as 200, above 200 refused
//   per row:
//     int   D-code       10..999, -1 a free row; anything else is refused
//     int   shape+mode   shape in the low byte, mode in the next (shape + 256 mode)
//     real  size X       database units
//     real  size Y       optional: when the next value is not a real, size Y
//                        equals size X
//
// Shapes: 0 special, 1 round, 2 square, 3 thermal, 4 rectangle. Modes: 0 all
// uses, 1 flash only, 2 line only.
//
// Invariants:
//   1. A row of shape 0 has sizes 0; every other row has both sizes within
//      0.001 .. 50 mm (gbnormmask).
//   2. The lookup table egbmtab holds at most 200 rows, ascending by grid X,
//      grid Y, shape; no two rows are equal in all three.
//   3. curgbmtab is gbmtab (200 rows) or, in the dynamic mode, egbmtab.
#ifndef CAM_CAMAPER_H
#define CAM_CAMAPER_H

#include <stdio.h>

#include "layout/laypoint.h"

#define GBM_ROWS 200
#define GBM_CLASS 500

#define GBM_SPECIAL 0
#define GBM_ROUND 1
#define GBM_SQUARE 2
#define GBM_THERMAL 3
#define GBM_RECT 4

#define GBM_ALL 0
#define GBM_FLASH 1
#define GBM_LINE 2

struct aperture_entry {
    double sizex, sizey;        // database units
    int gridx, gridy;           // 1/10000 inch, lookup table only
    int dcode;                  // 10..999, -1 free
    unsigned char shape;
    unsigned char mode;
};

extern aperture_entry gbmtab[GBM_ROWS];
extern aperture_entry egbmtab[GBM_ROWS];
extern int egbmtabn;
extern int gbminsidx;                   // insertion index of the last miss
extern aperture_entry *curgbmtab;       // gbmtab or egbmtab
extern int curgbmtabn;                  // rows of curgbmtab
extern char gbmasktabname[41], gbreqtabname[41];
extern int gbfilldcode;                 // fill aperture, -1 none
extern double gbfillpenwidth;
extern int gblinedcode;                 // standard line aperture, -1 none

// Status of the table operations: 1 database error (reason in d_errstat), 2
// more than 200 rows, 3 a D-code twice, 4 a D-code outside 10..999, 5 a
// refused file name, 6 a write error. gbm_errmsg holds the message to show.
extern int gbm_errstat;
extern char gbm_errmsg[120];

// Every row free, lookup table empty, names empty.
void initgbmasktab();
// Invariant 1 for one row.
void gbnormmask(aperture_entry *e);
// Loads / stores / deletes table `name` of the CAM data file at path.
int gbloadmasks(const char *path, const char *name);
int gbstoremasks(const char *path, const char *name);
int gbdelmasks(const char *path, const char *name);
// The listing file of the fixed table; a ".ddb" name is refused.
int gboutmasks(const char *path);
int gbwritemasklist(FILE *fp);
// The display text of row idx (0-based), padded to at least 37 characters,
// into buf of size bytes (48 hold every row).
void dispgbmask(int idx, char *buf, int size);

// Lookup table.
void gbclearlookup();
int maskdef(int shape, double sizex, double sizey);     // row index, -1 full
int gbmaskget(int shape, double sizex, double sizey);   // row index, -1
int gbfindmask(int shape, int gridx, int gridy);        // row index, -1
// Largest round non-flash-only aperture of the current table up to width +
// 0.01; with check, none (-1) below width - pltaccuracy. Its D-code.
int gblinemask(double width, double *outwidth, int check);
// The smallest round non-flash-only aperture of the current table: sets
// gbfilldcode and gbfillpenwidth.
void gbstdfillmask();
// The lookup table rebuilt from the fixed table (fixed mode).
void gbbuildlookup();
// Dynamic mode: number the lookup rows 10, 11, ... in sorted order, make it
// current and choose the line and fill apertures.
void gbnumberdyn();
// Shape recognition of four points: 1 and shape/x/y, or 0.
int gbchkshape(const lay_poly_point *pts, int n, int *shape, double *x, double *y);
// Row index of the row carrying dcode in the current table, -1.
int gbrowofdcode(int dcode);

#endif
