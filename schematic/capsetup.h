// Stored settings of the schematic editor: the installation's default
// libraries from the setup element "xsksetup", and the editing settings
// kept as a parameter set beside the elements of a design file.
//
// Setup element "xsksetup" (class 401) of the setup file "kprefs.dat" in
// the program directory, written by the setup compiler and only read here:
// records of an int key and its value, ended by key 0:
//   key  value                   global
//   7    string (<= 200)         deflibname   default symbol library
//   13   string (<= 200)         defloglname  default logical library
//   0    -                       end
// Any other key fails the read; values read before a failure stay set
// until cs_loadsetup clears them.
//
// Parameter sets (class 402, format and reader/writer in layout/laysetup.h)
// of the schematic editor: the rows of `modparsetfld` in the order they are
// written; ids not in the table are kept through a store. Set names:
//   element class   read on load   written on store
//   800 plan        "[plan]"       the plan's own name, then "[plan]"
//   801 symbol      "[symbol]"     "[symbol]"
//   802 marker      "[marker]"     "[marker]"
//   803 label       "[label]"      "[label]"
// so a plan loaded from a file takes the settings of the plan saved there
// last.
#ifndef SCHEMATIC_CAPSETUP_H
#define SCHEMATIC_CAPSETUP_H

#include "layout/laysetup.h"
#include "schematic/capkern.h"

namespace schematic {

#define CS_SETUPNAME "xsksetup"
#define CS_MAXLIBNAME 200
#define CS_MAXCOLTNAME 40
#define CS_NPARAMS 17           // rows of modparsetfld

extern char deflibname[CS_MAXLIBNAME + 1];
extern char defloglname[CS_MAXLIBNAME + 1];

// Editing settings; lengths in database units where the row's unit flag
// is 1.
extern double gridxinp, gridyinp;       // input grid
extern double gridxback, gridyback;     // background grid
extern int griddis;                     // input grid released
extern int anglockdis;                  // angle lock released
extern int rangerel;                    // graphic input may leave the workspace
extern int cddispmode;                  // coordinates 0 mm, 1 inch
extern double defrotangle;              // default placement angle, radians
extern int defmirrmode;                 // default placement mirroring
extern int deftapswap;                  // default bus tap mirroring
extern int defsigruten;                 // default signal routing of ports
extern double deftextsize;              // default text height
extern int autosaveivl;                 // autosave interval, minutes
extern char libfname[CAP_MAXPATH + 1];  // symbol library file
extern char hpcurfilename[CAP_MAXPATH + 1];    // plot output file
extern char reqcoltname[CS_MAXCOLTNAME + 1];   // colour table of the element

// The parameter table, ended by a row of type -1.
extern const ls_param_field modparsetfld[CS_NPARAMS + 1];

// Clears both default library names.
void initsetup(void);
// Reads "xsksetup" of the setup file at path: 0, or -1 with d_errstat.
int loadsetup(const char *path);
// Clears the names and reads the setup file of the program directory; any
// failure clears both names again: 0 or -1.
int cs_loadsetup(void);

// The parameter-set reader and writer of the layout model.
inline int cs_loadpar(const char *file, const char *name, const ls_param_field *table)
{
    return ls_loadpar(file, name, table);
}
inline int cs_storepar(const char *file, const char *name, const ls_param_field *table)
{
    return ls_storepar(file, name, table);
}

// The set name read for an element class ("[plan]" ...), null for another
// class.
const char *cs_parsetname(int elclass);
// Loads the class's set (the element name is not used); other classes
// than 800..803 read nothing: 0 or -1.
int cs_loadcappar(const char *file, int elclass, const char *name, const ls_param_field *table);
// Stores the set of the loaded element into pfname under the names above;
// with no element loaded nothing: 0 or -1.
int cs_storecappar(const ls_param_field *table);

} // namespace schematic

#endif
