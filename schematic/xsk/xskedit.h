// Schematic editor: the editing commands on the loaded element -- picking
// items under the cursor, the group (selection, move, copy, delete, save,
// load, symbol exchange), texts, graphic lines and areas, undo and redo,
// the workspace and origin, the settings, the report and the switch to the
// main menu -- with the three routines every command uses: cancelling
// (abortfunc), erasing an item (remfigscr) and reading one point with the
// point menu (inpoint).
//
// What it keeps (namespace xsk, module-level):
//   pick state   pickxcoord/ycoord (pick position), pickelemtyp (pick mode
//                0..5), pickmaxdist (catch distance), pickcurelem (node
//                scanned), the best hit so far: pickminelem, pickmindist,
//                pickmintidx (bus tap slot), pickminpin (pin name), and
//                pickcurpin
//   group        grpxbase/ybase (base point), grpxnew/ynew (where it goes),
//                grprotang (radians)
//
// Pick modes: 0 named placements, 1 unnamed placements (a placement as its
// box), 2 polygons, 3 texts, 4 contact areas of bus tap labels, 5 contact
// areas of pins in named placements. Ties go to the later node of the
// figure list.
//
// The group is bit CAP_FL_GROUP of a node's flags; for a connection line
// the bit CAP_SEG_GROUP of each segment, the node's bit being set while any
// of its segments is.
//
// Invariants:
//   1. Every command that changes the element starts its own undo step
//      (c_savestate) before its first change; a command cancelled through
//      abortfunc leaves the element as before and no redo step behind.
//   2. The temporary group element "$group$" exists only while a group is
//      moved or copied, in a temporary file deleted afterwards.
//   3. Polygon types 16 (editing) and 17 (selection) never stay in an
//      element after the command that made them.
#ifndef SCHEMATIC_XSK_XSKEDIT_H
#define SCHEMATIC_XSK_XSKEDIT_H

#include "layout/laypoint.h"
#include "schematic/capkern.h"

namespace xsk {

#define XSK_GROUPNAME "$group$"
#define XSK_PICKDIST 113.38582677165356 // 3 mm in database units
#define XSK_PTEDIT 16                   // polygon type while drawn
#define XSK_PTSELECT 17                 // selection polygon
#define XSK_PTMARK 16                   // point flag: the line end being drawn

// ---- Picking (xskpick.cpp) ---------------------------------------------------------

extern double pickxcoord, pickycoord, pickmaxdist, pickmindist;
extern int pickelemtyp, pickmintidx;
extern schematic::cap_figure_node *pickcurelem, *pickminelem;
extern char pickminpin[41], pickcurpin[41];

// The catch distance at the current zoom.
double pickcatch();
// The item under (x, y) in mode 0..5 within maxdist: 1 found (*node, and
// *tidx, pin when given), 0 nothing, -1 out of memory.
int pickfelem(double x, double y, int mode, double maxdist, schematic::cap_figure_node **node,
              int *tidx, char *pin);
// Interactive picks: a cancelled pick returns -1 silently, nothing found
// shows the pick message and returns -1.
int pickref(schematic::cap_figure_node **node, int named);
int picktext(schematic::cap_figure_node **node);
int pickpin(char *part, char *pin);
// Corner (corner set) or segment index of the last polygon hit, -1.
int pickpoly(schematic::cap_figure_node **node, int corner);
// The polygon corner or segment at (x, y) without input: its index, -1.
int pickpolyat(double x, double y, double maxdist, int corner,
               schematic::cap_figure_node **node);
// The first corner whose x and y both lie within pickmaxdist of (x, y),
// and the first segment (longer than 1e-20) onto which (x, y) projects
// within pickmaxdist; -1 none.
int hitpoint(const lay_poly_point *p, int n, double x, double y);
// The scan callbacks of pickfelem (the pick state above is their input and
// output): a placement's box in modes 0 and 1 (1 enters the element in
// modes 4 and 5), a polygon, a text.
int tpkmac(void *ctx, schematic::cap_macro *mac, int slot, int mark, const char *name,
           int *pinlevel, int *buslevel);
int tpkpoly(void *ctx, schematic::cap_polygon *poly, lay_poly_point *pts, int mark, int *level,
            int elclass, int tapslot);
int tpktext(void *ctx, schematic::cap_text *text, double x, double y, double angle, int mirror,
            double size, const char *shown, int mark, int elclass);
int hitseg(const lay_poly_point *p, int n, int closed, double x, double y);

// ---- Group (xskgroup.cpp) ------------------------------------------------------------

extern double grpxbase, grpybase, grpxnew, grpynew, grprotang;

void grpclrflags();
// 1 when the node is in the group (for a line: any segment marked).
int grpnodesel(const schematic::cap_figure_node *node);
int egrpclear();
int egrppoly();
int egrpmark();
int egrpmove();
int egrpcopy();
int egrpdelete();
int egrpload();
int egrpsave();
int egrpmacro();
int grpmovecopy(int copy);
int delgrpelem();
int plcgroup(int move, const char *file, int elclass, const char *name);
// Marks (select 1) or unmarks (0) the nodes of kind (3, 18, 16, 17; -1
// all) inside the closed polygon p: segments of lines with both ends inside.
int grpinpoly(const lay_poly_point *p, int n, int kind, int select,
              const schematic::cap_figure_node *skip);

// ---- Texts (xsktext.cpp) --------------------------------------------------------------

schematic::cap_figure_node *newtextelem(const char *text, int selector, double angle, double size,
                                        int mirror, int mode);
int edittextelem(schematic::cap_figure_node *node, const char *text);
int chgtextpos(int undo, int move);
int enewtext();
int emovetext();
int ecopytext();
int eedittext();
int edeltext();
int eselfont();

// ---- Wires (xskcon.cpp) -----------------------------------------------------------------

// A wire segment picked by the cursor in its catch window: end mode 0 any
// segment overlapping the window (result 0), 1 a segment whose start (0)
// or end (1) lies in it; the nearest across plus along wins, the first in
// figure list order on a tie. -1 cancelled or nothing found (message).
int pickcon(schematic::cap_figure_node **node, int *segidx, int endmode);
int enewcon();
int emoveseg();
int ecutseg();
int edelseg();
int edelpath();
int edelnet();
// Re-routes the wires that ended on the pins of placement oldidx to the
// pins of the same index of newidx (negative: none): 0, -1 out of memory.
// A wire end that finds no free path stays open.
int partmoveseg(int newidx, int oldidx);
// 1 when the segment runs into a named placement's box (one it leaves is
// tolerated once with the flag), else 0.
int testnonconcol(int x1, int y1, int x2, int y2, int tolerance);
// The next input grid coordinate (0.1 mm) up or down along the axis (0 x).
int getnextcongridpt(int a, int axis, int up);
// The connection line of a node, null when it holds none.
schematic::cap_connection *conofnode(const schematic::cap_figure_node *n);
// The draw callback of the connection store: shows the node in the mode.
void drawnodecb(void *ctx, schematic::cap_figure_node *node, int mode);
// 1 when a plan is loaded, else the illegal-call message and 0.
int onplan();
// Database units to the 0.1 mm wire grid, rounded.
int dsutogrid(double v);

// ---- Buses and bus taps (xskbus.cpp) ------------------------------------------------------

int edefbus();
// Asks the tap name (with a number range for a series), picks a bus
// segment and places the taps one by one.
int esetbustap();
// Drags one tap named name of the tap symbol mac along segment segidx
// (from..to on the line at coord) and makes its record: the record's slot
// (held by the caller), -1 cancelled (through abortfunc) or out of memory.
int plcbustap(const char *name, int mac, int segidx, int vertical, int coord, int from, int to);
// A tap named name of the tap symbol mac (mirrored or not) at position pos
// (0.1 mm) of segment seg of node's line: the line is replaced by a copy
// whose tap chain starts with the new tap. 0, -1 out of memory (nothing
// changed).
int addbustap(schematic::cap_figure_node *node, const char *name, int mac, int seg, int pos,
              int mirror);
// The taps of oldnode's segment segidx (all with -1) onto the line of
// newnode, each on the segment holding its position: 0, -1 out of memory.
int busmovetaps(schematic::cap_figure_node *newnode, schematic::cap_figure_node *oldnode,
                int segidx);
// A tap whose contact area holds the old wire end (ox, oy) follows the end
// to (nx, ny) along its bus, or with delflag is removed: 1 done, 0 none
// there (or the moved wire runs along the bus, or the new place is off the
// tap's segment), -1 out of memory.
int updbustap(int ox, int oy, int nx, int ny, int vertical, int delflag);

// ---- Placements, part names and attribute values (xskpart.cpp) -----------------------------

// Quarter-turn number of an angle: floor((angle + pi/4) / (pi/2)) with the
// remainder of 4 keeping the sign (-1 for -90 degrees).
int getnangnum(double angle);
// Drags a new placement of macro mac (named: type 3 with name, else 2) until
// it is placed inside the workspace: its figure node, null when cancelled
// (through abortfunc) or out of memory. A move on a plan offers the signal
// routing switch and hands its setting back through sigrout.
schematic::cap_figure_node *placeref(int mac, int named, const char *name, double angle,
                                     int mirror, int selector, int childsel, int tagptyp,
                                     int move, int *sigrout);
// The four below report a failure in the dialog line unless quiet is set
// (the User Language functions give their own results instead).
//
// The macro of (class, name) from the project file, else the library file
// (*fromlib 1, libfile that file; an empty libfile means the default
// library): its slot; -1 missing or not loadable, -2 out of memory.
int placemacro(int elclass, const char *name, int *fromlib, char *libfile, int quiet);
// Copies the element with what it references from libfile into the project
// file: 0 or -1.
int copypart(int elclass, const char *name, const char *libfile, int quiet);
// Records the part name for the loaded plan in the project's part name
// lists; the first free name of a pattern from them: 0 or -1.
int allocfreename(const char *name, int quiet);
int findfreename(char *name, const char *pattern, int quiet);
// Copies the modifiers of placement oldidx to the front of node's chain:
// attribute values (but the one of definition skipdef), tag links (but the
// one of pin skippin) and with transforms the name text positions: 0, -1.
int copyattr(schematic::cap_figure_node *node, int oldidx, int skipdef, int skippin,
             int transforms);
// Flags and rule registration of one node carried to its replacement: 0;
// -2 (rule memory) or -1 after the rule error message.
int transfattr(schematic::cap_figure_node *to, const schematic::cap_figure_node *from);
// Distinct attribute names of the macro's texts (without "$") sorted into
// menuattrnames: their count, -1 more than 12.
int fillmenuattrt(int mac);
int findattrdef(int mac, const char *name);
// Replaces the placement by one with the attribute's value first: 1 (*out
// the new node), 0 not a symbol or no such attribute, -1 out of memory.
int setplanpartattr(schematic::cap_figure_node *node, const char *name, const char *value,
                    schematic::cap_figure_node **out);
int eplacepart(int repeat);
int enextpartlab();
int emovepart();
int edelpart();
int easspart();
int eassvalue();
// The name text data of a placement: its first transform modifier, else
// the "$" text of its element; angle 0, mirror 0, size 1 without either.
int getrefnamedata(int idx, double *angle, int *mirror, double *size);
int emovepname();
int esymlogrep();
int edefangle();
int enamepattern();
int elibrary();

// ---- Labels, junction marker, pin marker and block name (xsklabel.cpp) ------------------

// A net label (port 0) or a module port label "?" + net name (port 1); with
// repeat the last net name again. 0, or -1 after a message.
int eplacelabel(int port, int repeat);
// The junction's figure node (*found 1), else the last internal reference
// of the run (or null) with *found 0; found may be null.
schematic::cap_figure_node *jirefinsptr(int *found);
// The junction marker's element slot, -1 none.
int getjnctmacidx();
// A junction reference to marker element name, where the junction goes in
// the run of internal references: 0, or -1 after a message.
int creajunctref(const char *name);
int edefjunct();
int edefpmname();
int esetblockname();

// ---- Tags (xsktag.cpp) -------------------------------------------------------------------

int esettagsymmode();
// The net number of a picked wire, -1 cancelled or without net; *level (may
// be null) the wire's connectivity level, -1 when none was picked.
int picknet(int *level);
// The n-th (from 0) tag pin of the part: 1 with its name and tag pin
// function, 0 none; with unassigned only pins without a tag link.
int findnexttag(const schematic::cap_figure_node *node, char *pinname, int *func, int unassigned,
                int n);
// A destination for a tag of that function: 0 picked (dest, dest2), 1 skip
// this tag, -1 abort.
int picktagdest(int func, char *dest, char *dest2);
// Replaces the part by one whose tag of pin pinname points at (dest, dest2):
// 1 (*out the new node), 0 not applicable, -1 out of memory (d_errstat 1).
int setplantagref(schematic::cap_figure_node *node, const char *pinname, const char *dest,
                  const char *dest2, schematic::cap_figure_node **out);
// Assigns the tags of the part (null: picked, with its own undo step), all
// of them or only the unassigned ones.
int etagsymdest(schematic::cap_figure_node *node, int unassigned);

// ---- Graphic lines and areas (xskpoly.cpp) ----------------------------------------------

schematic::cap_figure_node *newpolyelem(int ptype, int selector, const lay_poly_point *pts, int n,
                                        int start, int movecorner);
int chgareapos(int move);
int chgacorner(int mode);
void updtmppline(lay_poly_point *p, int n, int ptype, int clear);
int edocline();
int edashline();
int edocarea();
int econtarea();
int emovearea();
int ecopyarea();
int edelarea();
int einsacorner();
int emoveacorner();
int emoveaseg();
// The segment shift of emoveaseg on a point list: segment i moved across
// its direction towards (x, y), with the arcs attached to it.
void shiftseg(lay_poly_point *p, int n, int closed, int i, double x, double y);
// Runs the points through the polygon store (areas closed and checked):
// the new block in *out (m_free), its count; -1 invalid, -2 memory.
int normpoly(const lay_poly_point *p, int n, int closed, lay_poly_point **out);

// ---- Undo, settings and the frame routines (xskedit.cpp) ----------------------------------

int abortfunc();
void remfigscr(schematic::cap_figure_node *node);
int inpoint(int idx, double rx, double ry, double ax, double ay);
int eundo();
int eundostep();
int eredostep();
int esetnull();
int eupbound();
int elowbound();
int ecoordunit();
int eautosave();
int ereport();
// Test seam: every line of the report, with its row.
extern void (*xskreporthook)(int row, const char *text, void *ctx);
extern void *xskreportctx;
int eshell();

// Runs the function of a selection code when it is one of the commands
// above: 0 done (*result set), -1 no such code here.
int runeditfct(int code, int *result);
void xskeditreset();

} // namespace xsk

#endif
