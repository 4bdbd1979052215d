// ASCII layout import: reads a board described as dot-command text (".cdi")
// and writes its pads, padstacks, parts, layout and physical netlist into
// the project database, then the list of unconnected pins (".fre").
//
// What it keeps (module-level, one run per process, reset by tm_reset):
//   - the pad code table: 32 codes, each with 16 layers of half width, half
//     height and shape (-1 undefined, 0 rectangle, 1 round, 2 square), a
//     drill radius (-1 none), an all-layers flag and a defined flag;
//   - the package definitions (in file order), their pins sorted by name;
//   - the components, sorted by name, each with its pins in source order;
//   - the nets, sorted by name, made after reading from the pins' trees;
//   - the design units per inch, the line number of the text file.
// Lengths in the model are database units (1/960 inch).
//
// Invariants: every component names an existing package definition; pin
// tree numbers are unique at creation and only merged by connections; a
// pin has a net number (>= 0) exactly when it is connected, once the nets
// are named.
//
// Text format (one command or data line each, at most 80 characters after
// control characters are dropped and leading blanks skipped):
//   .IFL  [data]  [.CPI data...]  .EOD           skipped
//   .PCB  [data]
//   .ASS  MAX n | UNI n | PAD code layer|- size shape [drill] [ori] [ext]
//   .BOA  data...                                skipped
//   .LIB  L lib w h n   then n lines  x y padcode
//   .IDX  L lib index
//   .COM/.REF/.REP  name n sx sy L lib n rot x y
//   .CON  comp pin comp pin ...
//   .ROU .COP .TEX  data...                      skipped
//   .EOD
// ".REM" and ".DSU" lines and empty lines are skipped anywhere; ".COD n"
// (0..7) is checked and skipped.
//
// Errors are printed as "Zeile %4d : FEHLER : %s!" with the text line.
#ifndef TOOLS_TOLMEX_H
#define TOOLS_TOLMEX_H

#include "compilers/cmdframe.h"

namespace tools {

#define TM_NAMELIMIT 36        // characters of a name argument
#define TM_MAXLINE 80          // kept characters of a text line
#define TM_MAXNAME 40          // component, package and pin names
#define TM_NCODES 32           // pad codes
#define TM_NLAYERS 16          // pad layers

// Pad shapes of the code table.
#define TM_SHNONE -1
#define TM_SHRECT 0
#define TM_SHROUND 1
#define TM_SHSQUARE 2

struct tm_padcode {
    float hw[TM_NLAYERS], hh[TM_NLAYERS];
    int shape[TM_NLAYERS];
    float drill;               // radius, -1 none
    unsigned char alllay, defined;
};

struct tm_libpin {
    float x, y;
    int pad;
    char name[12];
};

struct tm_libdef {
    float w, h;
    tm_libpin *pins;
    int pinn;
    int libnum;
    int index;                 // -1 until set by an index line
};

struct tm_pin {
    float x, y, width;
    int net;                   // -1 unconnected
    int tree;
    unsigned char conn;
    char name[TM_MAXNAME + 1];
};

struct tm_comp {
    float x, y, angle;
    tm_pin *pins;
    int pinn;
    int lib;                   // package definition index
    unsigned char islib;       // pins taken from the library file
    char pkg[TM_MAXNAME + 1];
    char name[TM_MAXNAME + 1];
};

struct tm_net {
    double mindist;
    int num;
    int prio;
    char name[TM_MAXNAME + 1];
};

extern tm_padcode tm_pads[TM_NCODES];
extern tm_libdef *tm_libs;
extern int tm_libn;
extern tm_comp **tm_comps;
extern int tm_compn;
extern tm_net **tm_nets;
extern int tm_netn;
extern double tm_dsu;          // design units per inch
extern int tm_linenum;         // line of the text file read last

// The program's descriptions for the frame (two and three arguments).
extern const compilers::cf_program tm_program2;
extern const compilers::cf_program tm_program3;

// Frees every list and sets the defaults.
void tm_reset(void);

// Reads the text file cdipath. The project database ddbpath is created
// when missing; part elements are looked up there and then in libpath
// (nullptr: no library). Errors are printed; a file without a ".PCB"
// section (empty, or opening with any other command) is an error too, so
// that a run never replaces a project's board with nothing. 0, or -1 when
// anything was reported.
int readredfile(const char *cdipath, const char *ddbpath, const char *libpath);

// Writes pads, padstacks, parts, the layout and the netlist (named projname)
// into ddbpath. 0, or -1 after the database error line.
int tm_writedb(const char *ddbpath, const char *projname);

// Writes the list of unconnected pins. 0 or -1 (nothing printed).
int tm_writefree(const char *frepath);

// The whole program: banner, arguments, read, writes, closing line. 0 or -1.
int tm_main(int argc, char **argv);

} // namespace tools

#endif
