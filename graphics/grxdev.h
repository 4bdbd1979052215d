// The X server as device of the pixel drawing (grdevice.h).
#ifndef GRAPHICS_GRXDEV_H
#define GRAPHICS_GRXDEV_H

#include "graphics/grdevice.h"

#include <X11/Xlib.h>

// The device drawing with gc on the display; pixmaps are made for win's
// screen at depth. gr_xdevend frees its own copy context.
gr_device *gr_xdevice(Display *dpy, Window win, GC gc, int depth);
void gr_xdevend();

#endif
