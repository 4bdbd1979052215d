// Photoplot data model of the CAM view: everything read from Gerber and
// drill files, sorted by aperture (D-code) and by tool, the list of loaded
// files (data sets), the workspace box around the data, the aperture
// definitions and the format settings that readers and writers share.
//
// Units: database units (dsu, 1/960 inch). Item coordinates are floats,
// sizes, offsets and the workspace doubles.
//
// D-code records: aper[0..999], one record per D-code. D-codes 10..999 are
// apertures, D-code 9 holds the outlines of filled areas (G36/G37), 1..3 are
// the draw, move and flash commands and never apertures. A line string is a
// lay_poly_point array: start point, then per draw its end point; an arc is
// start, centre (kind 1 counter-clockwise, 2 clockwise), end.
//
// Aperture text file (one aperture per line, columns 1-based):
//   col  1   D-code        integer
//   col  5   shape         integer (0 special .. 9 diamond)
//   col  8   size X        mm
//   col 17   size Y        mm
//
// Invariants:
//   1. For every record linen == pcntn, flashn counts flash pairs, and the
//      set boundary lists hold one entry per Gerber data set read since the
//      last clear (lsetbn == fsetbn == gbsetn), ascending.
//   2. aper is null before alcinigbdatatab and after cv_freeall.
//   3. gbsetn + drlsetn == setn; sets of each kind are numbered from 0 in
//      list order.
#ifndef CAMVIEW_CVMODEL_H
#define CAMVIEW_CVMODEL_H

#include "layout/laypoint.h"

namespace camview {

#define CV_DCODES 1000
#define CV_AREA 9           // pseudo aperture of filled areas
#define CV_MM 37.795275590551185
#define CV_WSMARGIN 188.976 // 5 mm around every read coordinate
#define DRCONVTAPE 2.6458333333333335   // 1/100 mm per dsu

// Shapes of the D-code records (-1 undefined).
enum { CVS_UNDEF = -1, CVS_SPECIAL, CVS_ROUND, CVS_SQUARE, CVS_THERMAL, CVS_RECT, CVS_SMD,
       CVS_HEXL, CVS_HEXS, CVS_OCT, CVS_DIAMOND };

struct cv_flash {
    float x, y;
};

struct dcode_record {
    lay_poly_point **lines;     // line strings
    int linen, linecap;
    int *pcnt;                  // points per line string (0 removed, -n polygon)
    int pcntn, pcntcap;
    int *lsetb;                 // first line string per Gerber data set
    int lsetbn, lsetbcap;
    cv_flash *flash;
    int flashn, flashcap;
    int *fsetb;                 // first flash per Gerber data set
    int fsetbn, fsetbcap;
    int bordercol, flashcol, linecol;
    int zerolines, originlines; // recounted by the display
    double sizex, sizey;
    int shape;
};

enum { CV_GERBER = 0, CV_DRILL = 1 };

struct data_set {
    int layer1;                 // line layer, or the drill class (0, 1..26)
    int layer2;                 // flash layer, 0 for a drill set
    int index;                  // among the sets of its kind
    int kind;                   // CV_GERBER, CV_DRILL
    double xoff, yoff;
    int mirror;                 // 0..3
    char *name;                 // stored in the same block
};

extern dcode_record **aper;
extern data_set **setl;
extern int setn, setcap, gbsetn, drlsetn;
extern double pwslx, pwsly, pwsux, pwsuy, pwsnx, pwsny;
extern int viadcode;

// Format settings shared by readers and writers.
extern int gbunitmode;          // 0 format 2.3, 1 format 2.4, 2 other
extern double gboutconv;        // plotter units per dsu
extern int gbzeromode;          // 0 trailing zeros kept, 1 leading zeros kept
extern int gbpadzeros;
extern int gbcircmode;          // 0 any arcs (G75), 1 quarter circles (G74)
extern int gbextmode, gboptmode;
extern int inpmirrmode;         // 1 negates Y, 2 negates X, 3 both
extern double xoffset, yoffset;
extern int excunitmode;         // 0 metric, 1 inch
extern double excoutconv;
extern int exczeromode, excpadzeros, excincmode;

// Messages of the last operation: cv_msg the dialog line text (an error, or
// the closing message), cv_warnn the number of warnings of the last read and
// cv_warnmsg the first of them ("Zeile %d : ...").
extern char cv_msg[160];
extern int cv_warnn;
extern char cv_warnmsg[160];

// Format settings to their defaults and messages cleared.
void cv_initsettings();
// Allocates the 1000 records (once); -1 out of memory.
int alcinigbdatatab();
// Every aperture row free, every record undefined with sizes 0, table name
// "standard".
void initgbmasktab();
// Loads aperture table `name` (class 500) of the CAM data file at path and
// gives its D-codes their shapes and sizes; -1 with cv_msg.
int egbloadmasks(const char *path, const char *name);
int egbstoremasks(const char *path, const char *name);
// The aperture text file; -1 with cv_msg when it cannot be read.
int egbloadextmasks(const char *path);
// All items, data sets and tools freed; shapes, sizes and colours stay.
void efreegbmem();
// Frees everything including the records (tests and the end).
void cv_freeall();
int storedataset(int layer1, int layer2, int index, int kind, double xoff, double yoff,
                 int mirror, const char *name);
void updatews(double x, double y);
void updatewsx(double x);
void updatewsy(double y);
// A read coordinate with the read offset, the workspace grown around it.
double cv_placex(double v);
double cv_placey(double v);
// The box reset around the origin when nothing is loaded.
void cv_resetwsifempty();
// Appends the current item counts of every record as a new Gerber set
// boundary; -1 out of memory.
int cv_addgbbounds();

// Warning of the running read: counted, the first one kept.
void cv_warn(int line, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

} // namespace camview

#endif
