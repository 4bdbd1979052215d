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
// (the other modes of the trace and area functions draw nothing yet).
//
// Callback codes: 0 erase at the old position, 1 draw at the new one, 2
// start, 3 end (the final point may be moved), 4 nothing moved.
#ifndef LAYOUTEDITOR_VOGINPUT_H
#define LAYOUTEDITOR_VOGINPUT_H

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
};

typedef void (*vf_ginfunc)(int code, double x, double y, void *data);

// The input loop: snap to the input grid (snap, unless the grid is
// released), 45-degree lock from (rx, ry) (lock, unless released). The
// point and the result.
int objgraphin(vf_ginfunc fn, void *data, int snap, int lock, double rx, double ry, double *x,
               double *y);
void ginstdofunc(int code, double x, double y, void *data);

// A point without snapping, lock or rubber band.
int puregrinpick();
int grinpick();
// A point with snapping and the rubber band of mode (a mode of 0 or more
// is the pool index of an element dragged with the cursor, with mode -1),
// the angle lock from the first reference for a dragged element or for
// mode -1 with a first layer.
int puregraphin(int mode, double x1, double y1, int lay1, double x2, double y2, int lay2);
int graphin(int mode, double x1, double y1, int lay1, double x2, double y2, int lay2);

#endif
