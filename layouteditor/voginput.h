// Graphic input of the layout programs: the point input loop with grid
// snapping, angle lock, scrolling at the window edges, a rubber band and the
// cursor coordinates in the status lines, and its wrappers.
//
// Results of the pure inputs: 0 a point was accepted (in hg_mswsx,
// hg_mswsy), 1 cancelled, 2 the display menu was asked for, 3 a key that can
// have a User Language program was typed (hg_msmenuchar). The wrappers
// (grinpick, graphin) run the display menu and the key's program and go on
// waiting; they return only 0 or 1.
//
// Rubber band (the user data of ginstdofunc): two reference points with
// the layer of a line from each (LAY_NOTSET: no line), an element dragged
// with the cursor (pool index, -1 none) and the mode; drawn with exclusive
// or, so a second drawing erases it:
//   -1  lines from the references to the cursor in their layers' colours
//   -2  the rectangle between the first reference and the cursor, colour 15
//   -3  the circle around the first reference through the cursor
//   -4  the arc around the second reference (centre) from the first
//       reference to the cursor's ray, -5 the other way round, and a line
//       from the centre to the cursor; the final point goes onto the circle
//   -6  the segment first-second reference moved parallel by the offset,
//       joined to its old ends
//   -7  first reference, cursor - offset, cursor, second reference +
//       offset, second reference
//   -8  a line from cursor - offset to the cursor
// The offset of -6 to -8 is (cursor - first reference) projected on the
// segment's unit normal (-dy, dx) / length (none for a null segment). The
// figures of -3 to -8 take the first layer's colour, else colour 15.
//
// Callback codes: 0 erase at the old position, 1 draw at the new one, 2
// start, 3 end (the callback may move the final point in hg_mswsx,
// hg_mswsy, which hold it on the call), 4 nothing moved.
#ifndef LAYOUTEDITOR_VOGINPUT_H
#define LAYOUTEDITOR_VOGINPUT_H

#include "layout/laypoint.h"

#define VF_INPOINT 0
#define VF_INCANCEL 1
#define VF_INDISPMENU 2
#define VF_INKEY 3

struct vf_rubber {
    double x1, y1, x2, y2;
    int lay1, lay2;
    int elem;
    int mode;
    int col1, col2;     // line colours, taken at the start
    double nx, ny;      // unit normal of the segment (modes -6 to -8)
    double ox, oy;      // offset of the last drawing (modes -6 to -8)
};

typedef void (*vf_ginfunc)(int code, double x, double y, void *data);

// The input loop: snap to the input grid (snap, unless the grid is
// released), 45-degree lock from (rx, ry) (lock, unless released). The
// point and the result.
int objgraphin(vf_ginfunc fn, void *data, int snap, int lock, double rx, double ry, double *x,
               double *y);
void ginstdofunc(int code, double x, double y, void *data);
// Moves the cursor (cx, cy) along the ray from the centre (mx, my) onto the
// circle through the start (sx, sy); the centre for a null radius or ray.
void adjarcend(double sx, double sy, double cx, double cy, double mx, double my, double *x,
               double *y);

// The wrappers' service of a pure input's result: 2 runs the display
// menu, 3 the key's User Language program (and a redraw when the work area
// shows text); 1 when the input is to go on, else 0.
int vf_servein(int r);

// A point without snapping, lock or rubber band.
int puregrinpick();
int grinpick();
// A point with snapping and the rubber band of mode (a mode of 0 or more
// is the pool index of an element dragged with the cursor, with mode -1),
// the angle lock from the first reference for a dragged element or for
// mode -1 with a first layer.
int puregraphin(int mode, double x1, double y1, int lay1, double x2, double y2, int lay2);
int graphin(int mode, double x1, double y1, int lay1, double x2, double y2, int lay2);

// Typed coordinates from the element origin (jumpabs, boundaries allowed)
// or from (rx, ry) (jumprel, boundaries refused); "@" at the x prompt asks
// radius and angle. 0 with the cursor on the point, -1 cancelled or
// refused ("Position ausserhalb der Grenzen!").
int jumpabs();
int jumprel(double rx, double ry);

// A point from (rx, ry) with the rubber band of mode (see graphin): a
// point given is taken; the cancel button shows the point menu, whose
// "&Fertig" takes the cursor, the jumps their typed point (relative to the
// reference), "&Abbruch" and a cancel end with -1, and other lines go on
// with the input. 0 with the point in hg_mswsx, hg_mswsy.
int inpoint(int mode, double rx, double ry);
// The same with a line from the reference in layer lay's colour (mode -1).
int inpointlay(int mode, double rx, double ry, int lay);

// A point on the segment a-b, with a line from the cursor's foot on the
// segment (rubber band -8, the line in layer lay's colour) and the point
// menu (the relative jump from a): 0 with *t the fraction of the length
// from a; the input repeats while the point's projection lies beyond an
// end. -1 cancelled or a segment of length 1e-20 or less.
int insegdist(const lay_poly_point *a, const lay_poly_point *b, int lay, double *t);

// The angle and grid lock menu; the input and background grid dialogs.
int elockanggrid();
void setplcgrid();
void setbackgrid();

#endif
