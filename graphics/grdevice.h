// Device seam of the pixel drawing: the few drawing calls that reach a
// drawable, made through a table of functions so that the same drawing code
// runs against the X server (grxdev.cpp), an in-memory raster (grraster.cpp)
// or a recorder that logs each call as a text line (grrecord.cpp).
//
// Coordinates here are drawable pixels with y down, as the window system
// has them. A drawable handle is 0 for none; the window has its own handle
// (gr_devwindow) and pixmaps get theirs from newpixmap. The one graphics
// context of the layer is the device's: setgc sets foreground, background,
// raster operation (the window system's codes, 3 copy, 4 and-inverted, 6
// xor, 7 or) and plane mask; setclip sets its clip rectangle.
//
// Zero-width lines and point lists follow the window system's rules: a
// polyline draws every pixel once, each segment of a segment list with both
// end points; a filled polygon uses the even-odd rule and a filled arc
// covers the ellipse in its rectangle (the memory raster follows the
// server's pixel rules exactly, see grraster.cpp).
#ifndef GRAPHICS_GRDEVICE_H
#define GRAPHICS_GRDEVICE_H

#include <stdint.h>

// Same layout as the window system's point and segment.
struct gr_xy {
    int16_t x, y;
};
struct gr_seg {
    int16_t x1, y1, x2, y2;
};

struct gr_device {
    void *ctx;
    void (*setgc)(void *ctx, unsigned long fg, unsigned long bg, int rop, unsigned long planes);
    void (*setclip)(void *ctx, int x, int y, int w, int h);
    void (*points)(void *ctx, unsigned long drw, const gr_xy *p, int n);
    void (*segments)(void *ctx, unsigned long drw, const gr_seg *s, int n);
    void (*lines)(void *ctx, unsigned long drw, const gr_xy *p, int n);
    void (*fillpoly)(void *ctx, unsigned long drw, const gr_xy *p, int n);
    void (*fillrect)(void *ctx, unsigned long drw, int x, int y, int w, int h);
    void (*fillarc)(void *ctx, unsigned long drw, int x, int y, int w, int h);
    // Text with its cell background in fg on bg; y is the baseline.
    void (*imagetext)(void *ctx, unsigned long drw, int x, int y, const char *s, int len);
    unsigned long (*newpixmap)(void *ctx, int w, int h);
    void (*freepixmap)(void *ctx, unsigned long drw);
    // Copies with the copy function, all planes, no clip.
    void (*copyarea)(void *ctx, unsigned long src, unsigned long dst, int sx, int sy, int w,
                     int h, int dx, int dy);
    void (*flush)(void *ctx);
};

// The device in use and the window's handle on it.
extern gr_device *gr_dev;
extern unsigned long gr_devwindow;

// ---- In-memory raster ------------------------------------------------------------

// A raster of pixel values, row by row from the top.
struct gr_raster {
    int w, h;
    uint32_t *pix;
};

// Drawing to memory: a window of w x h pixels in a raster of the given
// depth (24: TrueColor with the masks 0xff0000, 0xff00, 0xff; 8:
// PseudoColor, four colour planes 0x02, 0x08, 0x20, 0x40 above base pixel
// 0x81; 3: as 8 but only three planes granted). The module state is set as
// gr_initgraph sets it: palette (and "kvb.col" from vs_progdir), widget
// colours, font cell 9 x 15, free saved areas, whole-window viewport, window
// cleared. -1 when out of memory.
int gr_initraster(int w, int h, int depth);
// The raster of a drawable of the memory device (the window: gr_devwindow);
// null for an unknown handle.
const gr_raster *gr_rasterof(unsigned long drw);
// Ends memory drawing: frees every raster and the saved areas.
void gr_termraster();

// ---- Recorder --------------------------------------------------------------------

// Sets up drawing as gr_initraster does; in addition every device call is
// appended to a log as one line ("fillrect 1 10 20 5 5", "points 1 12",
// ...) before it is drawn. gr_reclog(1) clears the log first.
int gr_initrecord(int w, int h, int depth);
const char *gr_reclog(int clear);
void gr_termrecord();

#endif
