// Database listing: writes a text listing of a design database file, every
// element of every known class with its modification time and the elements
// it references.
//
// What it keeps: dr_errstat, the reason of the last failure, and the frame
// state of the command-line programs (cmdframe.h); error lines are
// "FEHLER : %s!\n" without a source line.
//
// Every element's stream is read through to check that it decodes. A file
// that the normal reading refuses, at the open (left by an interrupted
// change, cut short) or while listing (closed normally after a failed
// change, damaged stored bytes), is listed through the salvage reading:
// read only, never written, announced by a warning line; an element that
// cannot be read or does not decode is reported and passed over, a damaged
// key tree is reported once, so the listing shows all that is readable and
// the run ends with the read failure text.
//
// Listing text:
//   DDB-Datei '<file>' :                               and an empty line
//   per class of the class table, in table order:
//   Datenbank Klasse : <class name> :
//   > <name> (dd.mm.yyyy / hh:mm:ss) :                 per element, key order
//   > <name> :                                         (old format: no time)
//     -: <class name, left in 10> : <name>.            per reference
//   ---                                                and an empty line
// A referenced class missing from the table is named "?".
#ifndef TOOLS_DIRBASE_H
#define TOOLS_DIRBASE_H

#include <stdint.h>

#include "compilers/cmdframe.h"

namespace tools {

// dr_errstat codes.
#define DR_EOPEN 4             // the database did not open, reason in d_errstat
#define DR_EDB 1               // database error, reason in d_errstat
#define DR_EWRITE 2            // the list file could not be opened or written
#define DR_EDAMAGED 3          // salvage: elements or key tree parts were passed over

extern int dr_errstat;

extern const compilers::cf_program dr_program;

// The class name of class code c (the message text), or null for a class
// not in the table.
const char *dr_classname(int32_t c);

// Lists the database at dbpath into listpath. salvage (may be null)
// receives 1 when the file was opened for salvage (the warning line is
// then printed). 0, or -1 with dr_errstat.
int dr_list(const char *dbpath, const char *listpath, int *salvage);

// The whole program: banner, arguments, listing, closing line. 0 or -1.
int dr_main(int argc, char **argv);

} // namespace tools

#endif
