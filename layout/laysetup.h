// Layout setup and parameter sets: the two small stores of settings of the
// layout programs.
//
// Layout setup: element "laysetup" of class 401 in the setup file
// "kprefs.dat" of the program directory, read once at program start into the
// module-level values below. Every value has a default; the default texts
// (documentary layer names, layer menu lines, top-layer entry) come from the
// message table "laysmsg". A setup that cannot be read as a whole leaves all
// values at their defaults, never a mixture.
//
// "laysetup" values: keyed records, each an integer key and its values, until
// the key 0:
//   key  values                                      effect
//   1    int n, n x (string name <= 40,               documentary layers 1..100
//        int side mode, int text mode)               in order; the rest read
//                                                    and ignored
//   2    int                                         padlaysel
//   3    int n, n x (string text <= 40,              layer menu; at most 12
//        int signal layer code)                      lines kept
//   4    string <= 40                                toplayname
//   5    int documentary layer index n               pltmarklay: 1024 + 16n + 2
//                                                    for n in 0..99, else none
//   6    int index n, as key 5                       grpdisplay
//   7    string <= 200                               deflibname
//   8    string <= 40                                defelemname
//   11   int                                         defusrunit
//   15   int                                         advroutmode
//   0    -                                           end
// Any other key rejects the element.
//
// Parameter set (`ddb_param_set`): element of class 402 in a design file,
// named like the layout, or "[part]", "[padstack]", "[pad]" for the library
// element classes. Records until a negative type:
//   int     type     0 int, 1 long (32 bits), 3 real, 4 string
//   int     id       parameter id (a program's own, mostly from 3000 up;
//                    a few ids below, such as the autosave interval 1000,
//                    are shared by programs)
//   section value    types 0, 1, 3: the value; type 4: int length, string
//   int     -1       ends the set (any value below 0 on reading)
// A program describes the settings it keeps with a field table
// (ls_param_field rows, ended by a row with a negative type). Storing keeps
// the records of ids that the table does not name -- settings that another
// program or another version wrote -- with their type, id and value, behind
// the program's own rows, so a set shared by several programs loses nothing.
//
// Failures return -1 with the reason in d_errstat (base/filesys.h).
#ifndef LAYOUT_LAYSETUP_H
#define LAYOUT_LAYSETUP_H

#include <stdint.h>

#include "base/ddbclass.h"

#define LS_SETUPFILE "kprefs.dat"   // setup file in the program directory
#define LS_SETUPNAME "laysetup"
#define LS_SETUPCLASS DDB_CL_SETUP
#define LS_PARCLASS DDB_CL_PARAM
#define LS_MSGTABLE "laysmsg"

#define LS_NDOCLAY 100          // documentary layers
#define LS_MAXMENULAY 12        // lines of the signal layer menu
#define LS_MAXNAME 40           // layer names, menu texts, element names
#define LS_MAXLIBNAME 200       // default library file
#define LS_NOLAYER -16384       // no layer (plot markers, group display, side)

// Value types of parameter set records and field table rows.
#define LS_PTINT 0              // int
#define LS_PTLONG 1             // int32_t
#define LS_PTREAL 3             // double (stored as a single-precision real)
#define LS_PTSTR 4              // char[cap + 1]

// Longest string of a kept foreign record; a longer stored length is
// damaged structure (status 6).
#define LS_MAXKEEPSTR 65535

// ---- Layout setup values ----------------------------------------------------

extern char doclayname[LS_NDOCLAY][LS_MAXNAME + 1];
extern int doclayside[LS_NDOCLAY];  // 0 side 1, 1 side 2, 2 both, < 0 ask
extern int doclaytext[LS_NDOCLAY];  // 0 physical, 1 logical, 2 not rotated
extern int padlaysel;               // copper areas of a pad ask for their layer
extern int laymlcnt;                // 0..12
extern char laymlname[LS_MAXMENULAY][LS_MAXNAME + 1];
extern int laymllnum[LS_MAXMENULAY];
extern char toplayname[LS_MAXNAME + 1];
extern int pltmarklay;              // layer code or LS_NOLAYER
extern int grpdisplay;              // layer code or LS_NOLAYER
extern char deflibname[LS_MAXLIBNAME + 1];
extern char defelemname[LS_MAXNAME + 1];
extern int defusrunit;              // 0 millimetres, 1 inches
extern int advroutmode;             // 0 batch router job, else interactive router

// Loads the message table "laysmsg", sets the defaults and reads "laysetup"
// of the setup file. -1 when the element could not be read (the defaults
// stand) or the message table failed to load; else 0.
int ls_loadsetup(void);

// Back to the built-in texts of "laysmsg" and the default setup values.
void ls_reset(void);

// ---- Parameter sets -----------------------------------------------------------

// One row of a program's field table.
struct ls_param_field {
    void *var;      // int, int32_t, double or char[cap + 1], by type
    int type;       // LS_PT*; a negative type ends the table
    int id;         // parameter id
    int cap;        // type 4: characters the variable holds (without the zero)
    int unit;       // unit flag of the program's dialogs; not used here
};

// Loads set `name` of `file` into the variables of the table. A missing set
// is no error (0, nothing changed). Records of ids the table lacks, or
// whose stored type differs from the row's, are skipped. A stored string
// longer than the row's capacity, or a type other than 0, 1, 3, 4, fails
// with status 8; values read before a failure stay set.
int ls_loadpar(const char *file, const char *name, const ls_param_field *table);

// Stores the table as set `name` of `file` (created when missing), keeping
// the records of ids the table lacks (see above). A failure leaves the file
// unchanged: out of memory while keeping records is status 1, a record of
// an unknown type that would have to be kept is status 8.
int ls_storepar(const char *file, const char *name, const ls_param_field *table);

// The set of an element of class 100 (named like it) or 101, 102, 103
// ("[part]", "[padstack]", "[pad]"); other classes load nothing (0).
int ls_loadlaypar(const char *file, int eclass, const char *name, const ls_param_field *table);

// Stores the set of the loaded element (planclass, planname) into its
// design file pfname; with no element of those classes loaded nothing (0).
int ls_storelaypar(const ls_param_field *table);

// The set name of an element: name itself for class 100, the class set
// name for 101..103, null for other classes.
const char *ls_parsetname(int eclass, const char *name);

#endif
