// The point of every polygon and path point list (and of the graphics layer's
// polygon drawing). Arcs are given by their centre: a centre point stands
// between the two corners that its arc joins.
#ifndef LAYOUT_LAYPOINT_H
#define LAYOUT_LAYPOINT_H

struct lay_poly_point {
    float x, y;                 // database units
    unsigned char kind;         // 0 corner, 1 arc centre counter-clockwise,
                                // 2 arc centre clockwise (y axis up)
};

#endif
