// Copper fill: fills the fill areas (polygons of type 7) of the loaded layout
// or part with copper polygons that keep clear of every foreign object, and
// empties them again.
//
// A fill runs without a raster. The fill outline (shrunk by the minimum
// structure size) and every obstacle (grown by the fill distance plus the
// minimum structure size) go into one polygon list; every corner y, every
// arc's centre and extreme y and every y where two list polygons cross
// becomes a band boundary. Between two successive boundaries no edge starts,
// ends or crosses another, so the copper of a band is a row of pieces whose
// sides are single straight edges or arcs, found on the band's middle line.
// Pieces of successive bands whose ends meet are chained into polygons, and
// each polygon is grown back by the minimum structure size: structures
// narrower than that vanish, and copper keeps the fill distance.
//
// Work state (polygon list, band boundaries, crossings, pieces) lives only
// during one fillcop call, in a block of that call that its scan callbacks
// reach through their context pointer, and is freed at its end, also after
// a failure. A fill may therefore run from inside another scan's callback
// (a User Language scan, say); it gives that scan its window back.
// Settings are module-level and keep their values until cf_init.
//
// Seam: picking a fill area, the messages and the redraw belong to the
// program frame; the commands take the picked node, and messages go to
// cf_msghook (with its context pointer) when one is set.
//
// Results: 0 done, -1 failure with the reason in cf_errstat (CF_EMEM memory
// or geometry, CF_ECLASS the loaded element is no layout or part).
#ifndef PLACEMENT_COPFILL_H
#define PLACEMENT_COPFILL_H

#include "layout/laykern.h"

#define CF_EMEM 1
#define CF_ECLASS 2

#define CF_REDTOL 0.18897637795275593   // 0.005 mm: reduction and spoke tolerance

// Settings (database units where a distance).
extern double cf_isodist;       // isolation distance, default 0.3 mm
extern double cf_minstruct;     // minimum structure size, default 0.1 mm
extern int cf_tracemode;        // 0 round trace ends, 1 octagonal (default)
extern int cf_islandmode;       // 0 keep islands, 1 delete (default)
extern int cf_thermalmode;      // 0 direct, 1 pins and vias (default), 2
                                // pins only, 3 vias only
extern double cf_spokewidth;    // default 0.3 mm
extern int cf_maxspokes;        // 1..4, default 4

extern int cf_errstat;

// Message seam: the dialog-line texts of the fill ("WARNUNG: ..." and the
// memory message).
extern void (*cf_msghook)(void *ctx, const char *msg);
extern void *cf_msgctx;
// Redraw seam: called for every polygon node the fill makes, and for every
// node erased before it is deleted (erase 1).
extern void (*cf_drawhook)(void *ctx, lay_figure_node *node, int erase);
extern void *cf_drawctx;

#define CF_MEMMSG "Zu wenig Speicherplatz!"
#define CF_WARNMSG "WARNUNG: Flaechen evtl. nicht automatisch loeschbar!"

// Default settings, no hooks, status 0.
void cf_init(void);

// Fills one fill area (its normalised outline) on one layer for a net (-1
// none) with the fill distance. 0 or -1.
int fillcop(const lay_poly_point *outl, int outn, double filldist, int layer, int net);

// The fill command: with all set every fill area of the figure list, else the
// picked node (nothing when it is no fill area). One undo step; then the
// connectivity update and, in island mode 1 on a layout, the island deletion.
// 0 or -1 (a failed fill stops the command; its copper stays).
int ecopfill(int all, lay_figure_node *picked);

// The empty command: picks or walks the same way, one undo step, and deletes
// the copper inside the fill area(s). 0 or -1.
int ecopclear(int all, lay_figure_node *picked);

// Hatching of a copper area: the picked polygon (type 1 or 4) is replaced by
// a hatched copper polygon (type 8) carrying hatch paths, line hatch at 45
// degrees (mode 0) or grid hatch at 45 and 135 degrees (mode 1). One undo
// step. 0; 1 when the node is no copper area; -1 on memory failure (the
// picked area stays).
extern double ch_spacing;       // line spacing, default 48 units (1.27 mm)
extern double ch_width;         // line width, default 0.3 mm
extern int ch_mode;             // 0 line hatch, 1 grid hatch
int ehatcharea(lay_figure_node *picked);

// The hatch paths of one angle on one layer, chained to the polygon slot;
// coordinates relative to the polygon's first point. 0, or -1 on memory
// failure.
int polyhatch(int polyslot, const lay_poly_point *pts, int n, double ox, double oy,
              double angle, double spacing, double width, int layer, int outline);

#endif
