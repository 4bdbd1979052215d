// LaserJet raster driver: point lists in dots are drawn into a bitmap in
// memory and written as a PCL raster file at 150 dots per inch. The driver
// knows nothing of layouts or plans; its callers scale their geometry into
// dots (integer x, y) and hand over outlines, open lines and filled areas.
//
// Bitmap: BP_XSIZE columns of BP_YCHARS bytes, column-major so that the
// common fill direction sets whole bytes: dot (x, y) is bit 0x80 >> (y & 7)
// of byte y >> 3 of column x. The bitmap's x axis becomes the printer's rows
// (down the page), its y axis the dots along a row.
//
// PCL stream written by bp_close (ESC = byte 27):
//   ESC E  ESC &l0O  ESC &l1X  ESC &l1H  ESC *t150R  ESC &l0.16C  ESC &k0.4H
//   ESC &l0E  ESC &a0L  ESC &a112r0C          reset, portrait, one copy, tray
//                                             1, 150 dpi, motion indices,
//                                             margins 0, cursor row 112
//   per column x = 0 .. 1599:
//     ESC *r1A  ESC *b144W  <144 bytes>       start raster, one row of dots
//   FF  ESC E                                 page out, reset
//
// State: bitmapbuf (null while closed), prtfile (-1 while closed).
//
// Invariants:
//   1. bitmapbuf is null or holds BP_XSIZE columns of BP_YCHARS bytes.
//   2. Every dot operation clips to the bitmap; nothing outside is touched.
#ifndef CAM_HPLJOUT_H
#define CAM_HPLJOUT_H

#define BP_XSIZE 1600
#define BP_YSIZE 1152
#define BP_YCHARS 144

#define BP_CLOSED 0
#define BP_FILLED 1
#define BP_OPEN 2

// A driver point: a corner (kind 0), or the centre of an arc from the
// previous corner to the next (1 counter-clockwise, 2 clockwise).
struct bitmap_poly_point {
    int x, y, kind;
};

extern unsigned char **bitmapbuf;
extern int prtfile;

// 0; -2 no bitmap memory (nothing created); -1 the file cannot be created.
int bp_open(const char *path);
// Writes the PCL stream, closes the file, frees the bitmap: 0 or -1.
int bp_close();
// Frees the bitmap and closes the file without writing.
void bp_abort();
void bp_getbmsize(int *x, int *y);
// Draws a point list: BP_FILLED area, BP_OPEN line, other values a closed
// outline. 0, or -2 when the crossing buffer cannot be allocated.
int bp_drawpoly(const bitmap_poly_point *pts, int n, int type);

// Dot level, for the drawing and its tests.
int bp_getdot(int x, int y);
void bp_setpoint(int x, int y);
void bp_fillline(int x1, int x2, int y);
void bp_fillcol(int x, int y1, int y2);
void bp_drawline(int x1, int y1, int x2, int y2);
void bp_drawarc(int sx, int sy, int ex, int ey, int cx, int cy, int cw);

#endif
