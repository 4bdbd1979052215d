// Module state of the X device layer and the helpers its files share.
//
// Invariants:
//   1. lastdcol and lastdfunc are what the device's graphics context holds
//      (-1 = unknown); every change of the context outside gr_setcolfunc
//      resets them.
//   2. The saved-area free list chains exactly the slots whose inuse flag is
//      0; pareacnt counts the others.
//   3. While bufdcnt > 0, bufpmid is a pixmap of windxsize x windysize.
#ifndef GRAPHICS_MWINGRAF_INT_H
#define GRAPHICS_MWINGRAF_INT_H

#include "graphics/grdevice.h"
#include "graphics/mwingraf.h"

#include <X11/Xlib.h>

struct gr_area {
    unsigned long pmid;
    int next;              // next free slot, -1 ends the list
    int x, y, w, h;        // window rectangle, upper left corner
    int inuse;
};

struct gr_state {
    Window winid, topwinid;
    int truecol, scrdepth;
    unsigned long colttab[GR_NCOLOURS];
    unsigned long colptab[4], colbase, colpmask;
    int ncolours;                     // colours with their own pixel: 16 or 8
    int rop2;                         // raster operation of function 2
    int winxcoord, winycoord, winxsize, winysize;
    int windxsize, windysize;
    int winxbordoff, winybordoff, winxsizeoff, winysizeoff;
    int winxdim, winydim;
    int charxsize, charysize, charydesc;
    int winmsx, winmsy, msbstat, keybuf, mousesyncreq;
    int resizecmd, predraw, firstexpose, waitactive;
    int cursshp, cursval;
    int fontloadact, fontloaderr;
    int releaseskip;                  // a press outside the drawing window
    // Pixel drawing.
    int vpxbase, vpybase, vpxsize, vpysize;
    int lastdcol, lastdfunc;
    int bufdcnt, bufwchg;
    unsigned long bufpmid;
    unsigned long tbpmid;
    int tbxsize, tbysize, tbaxsize, tbaysize, tbxoff, tbyoff, tbcxsize, tbcysize, tbflag;
    gr_area arlist[GR_NAREAS];
    int arfree, pareacnt;
};

extern gr_state grs;

// Palettes of the two colour models (R, G, B 0..255).
extern const unsigned char gr_pseudopal[16][3];
extern const unsigned char gr_truepal[16][3];

// ---- Colours (grcolour.cpp) ------------------------------------------------------

// Reads "kvb.col" of the program directory into pal (16 entries, changed in
// order) and returns the raster operation of function 2 (7 unless the file
// gives one after a full set).
int gr_readpalfile(const char *path, unsigned char pal[16][3]);
// Parses the bytes of a palette file as gr_readpalfile does.
int gr_parsepal(const char *text, int len, unsigned char pal[16][3]);
// The palette of the colour model with "kvb.col" of the program directory
// applied; sets rop2.
void gr_loadpalette(int truecol, unsigned char pal[16][3]);
// Pixel of an 8-bit component under a TrueColor mask.
unsigned long gr_truepixel(const unsigned char rgb[3], unsigned long rmask,
                           unsigned long gmask, unsigned long bmask);
// Pixels of the 16 colours from a base pixel and four planes (the fourth may
// be 0) into colttab, colpmask the OR of the planes.
void gr_planepixels(unsigned long base, const unsigned long planes[4]);
// Sets colour and raster function in the graphics context unless cached.
void gr_setcolfunc(int col, int func);
// Forgets the cache.
void gr_resetcolcache();
// Resets the drawing part of the state: free list, viewport, caches, toolbar.
void gr_resetdraw();
// Fills the whole window with colour 0 in copy and restores the viewport clip.
void gr_clearwindow();
// Sets the device clip to the current viewport.
void gr_setvpclip();

// ---- Drawing (grdraw.cpp, grfill.cpp) --------------------------------------------

// Every drawing goes to the window, the backing pixmap in buffered mode and
// the toolbar pixmap in toolbar mode. These map viewport pixels (y up) of a
// primitive to each of them.
void gr_outsegs(const int32_t *xy, int nseg);   // x1 y1 x2 y2 in viewport pixels (y up)
void gr_linefillpoly(const gr_polypt *pts, int n, long wx, long wy);
// Frees saved areas, backing and toolbar pixmaps and the scratch buffers.
void gr_freedrawing();
// Synchronises with the server and processes pending events (nothing on a
// memory device).
void gr_syncevents();
// The raster operation code of a function (-1 for an invalid one).
int gr_ropof(int func);

// Number of a window-system error code in the printed message (1099 for an
// unknown one).
int gr_xerrnum(int code);
// The X error handler of every window of the suite: font-name errors while a
// font loads are noted in grs.fontloaderr, button-grab errors are ignored,
// the rest is reported on standard output with the error's number.
int gr_xerrhandler(Display *d, XErrorEvent *ev);

// ---- Window position file (grwinpos.cpp) -----------------------------------------

// Loads x, y, width, height from the file into grs (drawing size too) or
// leaves them; deletes a doubtful file. Stores them; deletes the file when
// that fails. Both return 0 when the file was used.
int gr_loadwinpos();
int gr_storewinpos();
// The file's path and the element's name.
void gr_winposname(char *path, int pathsize, char *name);

#endif
