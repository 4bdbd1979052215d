// X device layer: the only code of the suite that talks to the window system
// for drawing and raw input. It opens the display, builds the top-level shell
// with a Motif main window, an optional menu bar and one drawing area,
// chooses the colour model, allocates the 16-colour palette, loads the one
// fixed-pitch font, and offers the graphics layer raw key and mouse state,
// resize detection and pixel drawing.
//
// Pixel drawing works in a viewport of device pixels whose y axis points up
// (origin at the lower left corner of the drawing area). Every primitive
// takes a colour index (0..15 the palette, 16..21 the drawing area's own
// colours: 16 border, 17 bottom shadow, 18 and 20 background, 19 and 21
// foreground) and a raster function:
//   0 copy          the colour's pixel
//   1 and-inverted  clears the colour's planes (pixel AND colpmask)
//   2 or            sets them (or the code the palette file gives)
//   3 xor           toggles them; drawing twice restores the pixels
// Any other function leaves the graphics context as it is.
//
// Drawing goes through a device (grdevice.h): the X server, or for tests an
// in-memory raster or a recorder; gr_initgraph uses the X server.
//
// Window position file "kvbxwin.dat" in the program directory: a database
// file holding one element of class 550 named "$" (or "$%d" with a positive
// window number). Its integer values:
//   #  value
//   1  1         format mark; anything else makes the element invalid
//   2  x         window position in the frame of the "-geometry" option
//   3  y
//   4  width     drawing-area width minus the measured width offset
//   5  height    drawing-area height minus the measured height offset
//   6  0         end mark; anything else makes the element invalid
// It is stored with replace at every measurement; any doubt about it on
// loading (missing values, further values, bad marks) deletes the file, so
// that the next start uses the defaults.
//
// Palette file "kvb.col" in the program directory (optional text): up to 16
// lines "%d,%d,%d" (red, green, blue 0..255) replacing palette entries 0, 1,
// ... in order until a line does not parse; after a full set a line "%d"
// gives the raster operation code of function 2 (default 7, or).
//
// Saved areas: 64 slots chained in a free list (head arfree, -1 ends it);
// pareacnt counts the slots in use. A redraw request that comes while any
// saved area exists is postponed until the last one is freed.
#ifndef GRAPHICS_MWINGRAF_H
#define GRAPHICS_MWINGRAF_H

#include <X11/Intrinsic.h>
#include <stdint.h>

#define GR_NCOLOURS 22      // colour indexes 0..21
#define GR_NAREAS 64        // saved screen areas
#define GR_WORKRANGE 16383  // device coordinates range over -16383..16383

// Polygon point kinds.
#define GR_CORNER 0
#define GR_CENTRECCW 1      // centre of a counterclockwise arc (y up)
#define GR_CENTRECW 2       // centre of a clockwise arc

// A polygon point: device pixels relative to the viewport origin, y up.
struct gr_polypt {
    int32_t x, y;
    uint8_t kind;
};

// Exported widgets and connection (null until gr_initgraph).
extern XtAppContext gr_appcontext;
extern Widget gr_toplevel, gr_mwin, gr_menubar, gr_dwin;
extern Display *gr_dispid;
// Pull-down menu mode: gr_initgraph makes a menu bar when set.
extern int hg_winmenu;
// A mouse button is down (1) or up (0), from the last button event.
extern int gr_msstat;
// Width in pixels of a window that the window position file gives no size
// (500); a program whose dialog line needs more room sets it before
// gr_initgraph. The height stays 500.
extern int gr_defwinxsize;

// ---- Window, input (mwingraf.cpp) ----------------------------------------------

void gr_initgraph();
void gr_termgraph();
void gr_waitevent();
void gr_resize();
void gr_testrsize(int *flag);
void gr_scrsize(int *x, int *y);
void gr_charsize(int *x, int *y);
void gr_scrrealdim(int *x, int *y);
void gr_workrange(int *lo, int *hi);
void grw_setcursshp(int shape);
void ms_init();
int ms_getmode();
void ms_getpos(int *x, int *y);
void ms_setpos(int x, int y);
int ms_keystat();
int c_kbhit();
int c_getch();

// Keyboard focus of a prompt or dialog that waits for typed input: the
// window takes the input focus as soon as it is viewable (a dialog shell
// appears some events after it is managed), so that typing reaches it
// without a window manager and wherever the pointer is; the focus goes
// back to the window that had it when the wait ends. Without a display
// both do nothing.
struct gr_focus {
    Window prev;        // the focus before, PointerRoot or None included
    int revert;
    int taken;
};
// Takes the focus for w when w is viewable and the focus was not taken yet;
// call it at every poll of the wait. 1 once taken.
int gr_takefocus(gr_focus *f, Window w);
// Gives the focus back (when it was taken) to the window that had it, when
// that is still viewable.
void gr_givefocus(gr_focus *f);

// ---- Pixel drawing (grdraw.cpp, grfill.cpp) ------------------------------------

void gr_viewport(int x1, int y1, int x2, int y2);
void gr_fillrect(int x1, int y1, int x2, int y2, int col, int func);
void gr_printtext(int x, int y, const char *text, int fg, int bg);
// mode 0 closed outline, 1 filled, 2 open outline; wx, wy the squared pixel
// densities in x and y that keep arcs round in world units.
void gr_drawpoly(const gr_polypt *pts, int count, int mode, long wx, long wy, int col,
                 int func);
void gr_savearea(int x1, int y1, int x2, int y2, int *index);
void gr_restarea(int index);
void gr_freearea(int index);
void grw_setbuffer(int flag);
void grw_settoolbar(int width, int height, int col);
void grw_settoolbarmode(int flag);
void grw_settoolbarclip(int x, int y, int width, int height);
void grw_clrtoolbar(int col);
void grw_redrawtoolbar();

// Integer square root: -1 for a negative argument.
int64_t gr_lsqrt(int64_t a);

#endif
