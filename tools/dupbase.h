// Database copy: copies the elements of one or more classes whose names
// match a pattern from a source design database file into a destination
// file, each with every element it references. Composite switches copy a
// whole schematic, layout or IC design with the classes that belong to it.
// Everything printed also goes into the log "kvb.log" in the current
// directory.
//
// What it keeps (module-level, one run per process): the run state dp_run
// (options, class, pattern, error count) and the frame state of the
// command-line programs (cmdframe.h).
//
// Command line:
//   dupbase srcfile dstfile {-ms|-md} classswitch [pattern] [-xmode] [-salvage]
// (the pattern and the two options in any order after the class switch; an
// option is never taken as the pattern). "-ms": the source's version
// replaces an element that the destination has; "-md": the destination's
// stays, and an element kept that way is not copied with what it
// references. "-xmode" takes every switch as exactly its class. "-salvage"
// opens the source read-only even when an interrupted change left it
// flagged (modflag, keyopflag, dataopstate) or cut short, so that the
// elements still readable can be copied into another file; only elements
// whose whole stream decodes are copied, and every element passed over is
// named once.
//
// A destination file that the run created is removed again when the run
// fails without copying an element into it.
//
// The source is never written; the destination must be another file (also
// under another name: links count). Each element is copied copy-then-switch,
// so a copy that fails part way leaves the destination's earlier elements
// intact.
#ifndef TOOLS_DUPBASE_H
#define TOOLS_DUPBASE_H

#include <stdint.h>

#include "compilers/cmdframe.h"

namespace tools {

#define DP_MAXPATTERN 40       // characters of a name pattern

// Group codes of the class switches.
#define DP_XALL -2             // every class, expert mode
#define DP_ALL -3
#define DP_ALLSCHEM -4
#define DP_ALLLAYOUT -5
#define DP_ALLIC -6

struct dp_state {
    int expert;                // switches name exactly their class
    int replace;               // "-ms"
    int salvage;               // source opened for salvage
    int32_t eclass;            // class code or group code
    char pattern[DP_MAXPATTERN + 1];
    int errors;                // errors reported
    int copied;                // elements copied (their references not counted)
};

extern dp_state dp_run;

extern const compilers::cf_program dp_program;

// Matches an element name with a pattern: '?' matches any one character
// (also the end of the name), '*' ends the comparison with a match; without
// '*' the name must end where the pattern ends. 1 on a match.
int dp_wccomp(const char *pattern, const char *name);

// The class code of a switch (lower case): the switch table, and in expert
// mode the expert table where the first has no match. 0 when unknown.
int32_t dp_classof(const char *sw, int expert);

// Copies what dp_run selects from the file at src into the file at dst,
// printing each step; deletes the destination's connectivity elements
// first. 0, or -1 when a class or the whole copy failed (errors counted).
int dp_copy(const char *src, const char *dst);

// The whole program: log, banner, arguments, copy, closing line. 0 or -1.
int dp_main(int argc, char **argv);

} // namespace tools

#endif
