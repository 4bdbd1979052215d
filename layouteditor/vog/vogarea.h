// Area, text and drill hole editing of the layout editor: polygons of every
// type drawn with straight edges and arcs, moved, copied, resized, reshaped
// and deleted (vogarea.cpp); free texts placed, moved, copied, edited and
// deleted, the vector font chosen, and drill holes placed in padstacks
// (vogtext.cpp).
//
// Every menu function saves the undo state once before its first change, so
// one call is one undo step; cancelling goes back to it through abortfunc.
// A changed element is a new pool slot and figure node; the old node is
// deleted at the current age (kept for undo). A replacement takes the old
// node's flags and rule registration; an edited text takes neither.
//
// Polygon input: the polygon is a real pool slot and figure node while it
// is entered, with type byte 0 (a temporary outline); the real type is set
// when it is finished. The point kind VOG_KINDMARK (or-ed onto a point's
// kind) marks the point after which the temporary outline is drawn open;
// every mark is removed before the polygon is finished.
//
// Menus: 101 polygon input, 103 point input, 108 text placement, 110 drill
// placement, 132 mirror visibility.
#ifndef LAYOUTEDITOR_VOG_VOGAREA_H
#define LAYOUTEDITOR_VOG_VOGAREA_H

#include "layout/laykern.h"

namespace vog {

#define VOG_MPOLYIN 101
#define VOG_MPOINT 103
#define VOG_MTEXTPLC 108
#define VOG_MDRILLPLC 110
#define VOG_KINDMARK 16

#define VOG_PTCOPPER 1
#define VOG_PTKEEPOUT 2
#define VOG_PTOUTLINE 3
#define VOG_PTCONCOP 4
#define VOG_PTDOCLINE 5
#define VOG_PTDOCAREA 6
#define VOG_PTFILL 7
#define VOG_PTHATCHED 8
#define VOG_PTSPLIT 9
#define VOG_OUTLINELAY -2       // layer of the board outline
#define VOG_NAMELAY -9          // layer code of a part's name text

// ---- Polygons (vogarea.cpp) ---------------------------------------------------------

// Interactive polygon input of type with the mirror visibility, layer and
// net (-1 none), starting from n points (the point at index ins left out
// when drop is set; new points go in its place, else after it). The new
// figure node, or null when cancelled (the saved state restored), with
// fewer than 2 points, for an invalid outline (reported, the saved state
// restored) or out of memory.
lay_figure_node *newpolyelem(int type, int mirvis, int layer, int net, const lay_poly_point *pts,
                             int n, int ins, int drop);
// Sets (final 0) or clears (final 1) the marks of a documentary line: the
// last corner, or the point before the last when the last is an arc centre.
void updtmppline(lay_poly_point *pts, int n, int type, int final);
// Moves (1) or copies (0) a picked polygon: 0, or -1.
int chgareapos(int move);
// Inserts (0) or moves (1) a polygon corner: 0, or -1.
int chgacorner(int move);
// The board outline: the first node's polygon when it is of type 3, else null.
lay_poly_rec *borderpoly();
// The outline moved by the distance along the edge's normal, with the arcs
// attached to edge k carried along: 0, or -1 when corner k or k+1 is an arc
// centre. closed: the edge after the last point wraps to the first.
int shiftpolyseg(lay_poly_point *pts, int n, int k, int closed, double ox, double oy);

int ecoparea();
int econcoparea();
int eforbarea();
int eborderpoly();
int edocline();
int edocarea();
int ecutfillarea();
int emovearea();
int ecopyarea();
int eresizearea();
int edelarea();
int einsacorner();
int emoveacorner();
int emoveaseg();
int esetmirrvis();

// ---- Texts and drill holes (vogtext.cpp) -------------------------------------------

// Interactive placement of a new text: its figure node, or null when
// cancelled (the saved state restored) or out of memory.
lay_figure_node *newtextelem(const char *text, int layer, double angle, double size, int mirror);
// Replaces a text by a copy with another string: 0, or -1 out of memory.
int edittextelem(lay_figure_node *node, const char *text);
// Moves (1) or copies (0) a picked text: 0, or -1.
int chgtextpos(int move);
// Interactive placement of a drill hole: 0 placed or cancelled, -1 failed.
int newdrillelem(double radius);
// The text mode of a text on layer: 1 for the part-name layer, the setup's
// mode of a documentary layer, else 0.
int textmodeof(int layer);
// 1 when the diameter is one that "Bo&hrung setzen" accepts.
int drilldiaok(double d);

int enewtext();
int emovetext();
int ecopytext();
int eedittext();
int edeltext();
int eselfont();
int esetdrill();
int edeldrill();
void initareafcts();

} // namespace vog

#endif
