// Setup compiler: reads a setup definition and writes the four setup
// elements of class 401 ("xsksetup", "laysetup", "packsetup", "frmsetup")
// into the setup file "kprefs.dat" of the program directory.
//
// What it keeps: the setup being compiled (kp_setup), module-level in the
// program (kp_cur) and handed to the action routines as their context. The
// values start "not defined" (kp_initsetup); a statement sets each value at
// most once; after a parse without errors kp_setunspecdef gives the values
// that stayed undefined their defaults.
//
// Setup elements (class 401), keyed records, each an integer key and its
// values, the key 0 ending the element; strings with their length limit:
//   "xsksetup"   7  string default schematic library (200)
//                13 string default logical library (200), the library
//                   whose entries the schematic editor shows for a symbol
//                0
//   "laysetup"   1  int 100, per documentary layer 1..100: string name (40),
//                   int side (-1 none, 0 side 1, 1 side 2, 2 both),
//                   int text mode (-1 none, 0 physical, 1 logical,
//                   2 not rotated)
//                2  int pad layer selection (0 off, 1 on)
//                3  int count of menu lines, per line: string name (40),
//                   int signal layer (from 0)
//                4  string top layer name (40)
//                5  int plot marker layer (documentary layer from 0, -1 none)
//                6  int group display layer (as key 5)
//                7  string default layout library (200)
//                8  string default layout element (40)
//                11 int user units (0 metric, 1 imperial)
//                15 int router mode (0 standard, 1 advanced)
//                0
//   "packsetup"  7  string default layout library (200)
//                8  string default layout element (40)
//                0
//   "frmsetup"   14 string project root directory (200)
//                16 int window menu mode (0 side menu, 1 pull-down)
//                9  int frame item 0..13, int colour   (only items with one)
//                10 int menu section 0..9, int colour (only sections with one)
//                12 int section 0..9, int background colour (likewise)
//                0
#ifndef COMPILERS_KPREFS_H
#define COMPILERS_KPREFS_H

#include "compiler/ulsyntax/ulsyntax.h"
#include "compilers/cmdframe.h"

namespace compilers {

#define KP_SETUPCLASS 401
#define KP_SETUPFILE "kprefs.dat"
#define KP_NDOCLAY 100        // documentary layers
#define KP_NMENULINES 12      // lines of the layer menu
#define KP_NFRAMEITEMS 14     // frame colour items
#define KP_NSECTIONS 10       // menu sections
#define KP_MAXLAYNAME 18      // characters of a layer name in the source
#define KP_MAXFNAME 196       // characters of a file name
#define KP_MAXENAME 40        // characters of an element name
#define KP_MAXSTR 200         // string limit of library and directory records
#define KP_MAXNAMEREC 40      // string limit of name records

struct kp_setup {
    char docname[KP_NDOCLAY][KP_MAXLAYNAME + 1];
    int docside[KP_NDOCLAY];
    int doctext[KP_NDOCLAY];
    int docdef[KP_NDOCLAY];            // defined by a statement
    int padlaysel;
    char mlname[KP_NMENULINES][KP_MAXLAYNAME + 1];
    int mllayer[KP_NMENULINES];
    int mldef[KP_NMENULINES];
    int mlcount;
    char toplayname[KP_MAXLAYNAME + 1];
    int pltmarklay, grpdisplay;        // documentary layer from 0, -1 none
    char deflibname[KP_MAXFNAME + 1];
    char defelemname[KP_MAXENAME + 1];
    char xsklibname[KP_MAXFNAME + 1];
    char xskloglname[KP_MAXFNAME + 1];
    char projroot[KP_MAXFNAME + 1];
    int itemcolour[KP_NFRAMEITEMS];
    int sectcolour[KP_NSECTIONS];
    int backcolour[KP_NSECTIONS];
    int usrunits, routermode, winmenumode;
    // Values set once: index by the KP_V* numbers below.
    int defined[12];

    // The values of the statement being read.
    int cardinal;
    char string[S_MAXTOKEN + 1];
    int doclay;                        // from 0, -1 "NONE"
    char layname[KP_MAXLAYNAME + 1];
    int side, textmode, flag;
    int mline, siglay;
    int coltarget, colindex, colour;   // target 0 item, 1 section, 2 back
    char fname[KP_MAXFNAME + 1];
    char ename[KP_MAXENAME + 1];
};

extern kp_setup kp_cur;

// The program's description for the frame.
extern const cf_program kp_program;

// Every value not defined.
void kp_initsetup(kp_setup *st);
// Defaults for the values that stayed undefined.
void kp_setunspecdef(kp_setup *st);

// Reads the definition file at path (or the text) into st: initialises st,
// parses, prints every error, and on success applies the defaults. 0, or -1
// after the error lines (nothing is to be written then).
int kp_readfile(kp_setup *st, const char *path);
int kp_readtext(kp_setup *st, const char *text);

// Writes the four elements into the setup file at path, each replacing an
// element of its name. 0, or -1 with d_errstat (elements written before
// stay).
int kp_write(const kp_setup *st, const char *path);

// The whole program: banner, arguments, read, write, closing line. 0 or -1.
int kp_main(int argc, char **argv);

} // namespace compilers

#endif
