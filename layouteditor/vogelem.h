// Figure elements made and changed from coordinates: the routines through
// which the layout programs' User Language functions create polygons,
// traces, texts, drill holes and references, and replace an element by a
// changed copy so that the change is one undoable step of the figure list.
//
// What it keeps: nothing of its own. The polygon and trace routines read the
// polygon point buffer (layout/geometry/polybuf.h), which they leave as they
// found it: only its owner's clear empties it.
//
// Invariants:
//   1. A created element has a pool slot of count 1, owned by its new figure
//      node, inserted where l_flinsptr keeps its type; a reference holds one
//      count of its macro besides.
//   2. copyfelem leaves exactly one valid node for the element: the copy's,
//      right behind the old one, which is deleted at the current age (kept
//      for undo) and erased from the screen.
//   3. Nothing is drawn while the work area shows text output.
//
// Results: the routines answer the new pool index (or 0) on success, -1
// when the data are refused and -2 when memory ran out; nothing is left
// half made.
#ifndef LAYOUTEDITOR_VOGELEM_H
#define LAYOUTEDITOR_VOGELEM_H

#include "layout/laykern.h"

// Layer class bits of a layer code.
#define VF_LT_TRACE 1           // signal layer: traces
#define VF_LT_COPPER 2          // copper areas
#define VF_LT_DOC 4             // documentary lines and areas
#define VF_LT_TEXT 8            // texts and keepout areas
#define VF_LT_SPLIT 16          // split power planes

// Polygon types.
#define VF_PT_COPPER 1
#define VF_PT_KEEPOUT 2
#define VF_PT_OUTLINE 3
#define VF_PT_CONNCOPPER 4
#define VF_PT_DOCLINE 5
#define VF_PT_DOCAREA 6
#define VF_PT_FILL 7
#define VF_PT_HATCH 8
#define VF_PT_SPLIT 9

// Class bits of layer code (11 signal layers, 10 the special layers -5, -1
// and -6, 16 power layers, 12 documentary layers, else 0).
int laytyp(int code);
// The text mode of a new text on layer: 1 on layer -9, 0 below the
// documentary layers, the setup's mode of a documentary layer.
int textmodeof(int layer);
// The layer rule of a polygon type: 0 when layer suits type, -1 not.
int polylayerok(int type, int layer);

// The figure node of the current figure list whose item is pool index idx,
// null when none.
lay_figure_node *vf_nodeof(int idx);

// Creations (database units, radians). creapoly and creapath take the
// points of the polygon buffer: creapoly closes a copy of them first unless
// type is a documentary line (-1 for a buffer that does not close, -2
// memory). The pool index of the new element, -1 or -2.
int creapoly(int layer, int net, int type, int mirvis);
int creapath(double width, int layer);
int creatext(const char *text, double x, double y, double angle, double size, int layer,
             int mirror);
int creadrill(double x, double y, double radius, int dclass);
// References to the macro header mac (which gets one count more).
int creanref(const char *name, int mac, double x, double y, double angle, int layeroff,
             int mirror);
int creauref(int mac, double x, double y, double angle, int layer, int mirror);

// Replaces the element at pool index idx by a copy (references keep their
// macro, a polygon its linked slot): the copy's pool index; -1 when the
// element has no figure node or is of another type; -2 memory; the
// negative result of transfattr when the flags and rules cannot follow.
int copyfelem(int idx);

// Draws the node of pool index idx (mode 2), not while text output shows.
void vf_drawnew(lay_figure_node *node);

#endif
