// Logical library utilities: calls on the kinds of element that belong to
// the schematic side and the logical library, for the interactive programs,
// their User Language functions and the netlist converters. Every call that
// takes a file name opens the named database file itself and closes it
// again on every path; the writers that take a handle work on a file the
// caller keeps open for a run of elements.
//
// Part name list (class 850, one element per schematic part, named after the
// part): records, each an integer code and its fields; strings at most 40
// characters.
//   code  fields                                    meaning
//   0     -                                         end of the element
//   1     string plan                               plan that holds the part
//   2     string name, string value                 part attribute
//   3     string pin, string name, string value     pin attribute
//   4     int, string, string name, string value    tag record, kept as is
// Any other code is a damaged element (status 6).
//
// Plan netlist (class 901, named after the plan): records, each an integer
// code and its fields; strings at most 40 characters.
//   code  fields                                    meaning
//   3     -                                         first value
//   4     string block, int flag                    a block definition (flag 0)
//                                                   or top-level plan (1)
//   1     string net, int number, int 0             one per net
//   2     string part, string symbol, int n,        one per part, with its
//         k x (int 3, string name, string value),   attributes and its
//         int 0, n x (string pin, int net, int 0)   pins (net -1: none)
//   5     string part                               a part without pins or
//                                                   attributes (virtual tag)
//   0     -                                         end of the element
// The pin count n of a part record is always the number of pin records that
// follow it: a reader reads the pins by count.
//
// Logical library entry (class 900, named after the logical part): records,
// each an integer code and its fields (strings at most 40 characters), 0
// ending the element. What the dump makes of each:
//   code  fields                                    definition text
//   1     string package                            the package name
//   2     int n, n pins                             pin line (collected)
//   3     string net ("" internal), int n, n pins   net line
//   4     int n, n x (string pin, int sub-group,    swap lines (collected)
//         int group, int innermost, int block,
//         int flag; flag < -1: internal swap)
//   5     int k, int j, k pins, j x k pins           xlat line
//   6     -                                         nothing (no pin list)
//   7     string package                            "default " package
//   8     int n, n bus names                        bus line (collected)
//   9     -                                         "virtual"
//   10-13 string pin, string value                  netattr routwidth,
//                                                   mindist, priority, powwidth
//   14    string name, string value                 newattr line
//   15    -                                         "mainpart "
//   16    string part                               "subpart " part
//   17    string part, int n, n x (string, string)  call line
//   18    string pin, string name, string value     netattr line
//   19    int n, n packages (the first included)    ",package" for the others
//   20    -                                         "logical"
//   21    string name, string value, int n, n pins  newattr line with pins
// Any other code is a damaged element (status 6).
#ifndef LAYOUT_LOGLUTIL_H
#define LAYOUT_LOGLUTIL_H

#include "base/filesys.h"

#define LL_MAXNAME 40           // every string of both classes
#define LL_CLASSPARTNAMES 850   // part name lists
#define LL_CLASSLOGLIB 900      // logical library entries
#define LL_CLASSPLANNET 901     // plan netlists
#define LL_MAXTEXT (4 << 20)    // a dump longer than this is a damaged entry

// Every call returns -1 on failure with the reason in d_errstat (filesys.h):
// the element layer's status of a missing file or element, a read or write
// error; 1 memory; 6 a damaged element; 7 an invalid argument.

// Reads an attribute of part `part` from its part name list. With an empty
// `attr` the answer is the plan name (the first code 1 record); otherwise
// the value of the first part or pin attribute named `attr` whose pin is
// `pin`, or of any pin when `pin` is empty (a part attribute has no pin, so
// it never answers a question with a pin). `value` (LL_MAXNAME + 1 bytes)
// receives the answer, and is empty without one. 1 found, 0 not found, -1
// failure. The file is only read: a missing file is status 130, not created.
int ll_getdbppattr(const char *file, const char *part, const char *pin, const char *attr,
                   char *value);

// Sets an attribute in the existing part name list of `part`: every part and
// pin attribute named `attr` with pin `pin` (any pin when `pin` is empty) is
// removed, and one new record is added at the end: a pin attribute when a
// pin is given, else a part attribute. The plan name record is written
// first; every other record keeps its place and content. An empty `attr` is
// status 7, and so is a name or value longer than LL_MAXNAME; the element is
// unchanged then, and on any other failure.
int ll_setdbppattr(const char *file, const char *part, const char *pin, const char *attr,
                   const char *value);

// Makes `plan` the plan of the part name list of `part` in the open file h:
// an existing list keeps every other record (attributes and tags) in its
// order, the plan name record first; a missing list is made with only the
// plan record. A plan longer than LL_MAXNAME is status 7; a damaged list
// fails with status 6 and stays as it was.
int ll_storepartplan(ddb_handle h, const char *part, const char *plan);

// A plan netlist as its writer walks it: net i (0 .. nnets - 1) and part i
// (0 .. nparts - 1) in the order they are written, and pin k of part i.
// ctx is passed to every callback. The fields after `pin` are optional:
// `block` (not null) writes the block record with `blockflag`; `virt`
// answers 1 for a part written as a name-only record 5 (symbol and pins
// are not asked then); `nattr` and `attr` give a part's attribute records.
struct ll_plannet {
    int nnets, nparts;
    const void *ctx;
    void (*net)(const void *ctx, int i, const char **name, int *number);
    void (*part)(const void *ctx, int i, const char **name, const char **symbol, int *npins);
    void (*pin)(const void *ctx, int part, int k, const char **name, int *net);
    const char *block = nullptr;
    int blockflag = 0;
    int (*virt)(const void *ctx, int i) = nullptr;
    int (*nattr)(const void *ctx, int i) = nullptr;
    void (*attr)(const void *ctx, int i, int k, const char **name, const char **value) = nullptr;
};

// Stores the plan netlist `plan` (replacing one of that name) into the open
// file h; every negative pin net is written as -1. A name longer than
// LL_MAXNAME, or a negative pin count, is status 7; the element is then
// left unfinished (the caller closes the file, which drops it).
int ll_storeplannet(ddb_handle h, const char *plan, const ll_plannet *net);

// Stores the logical library entry of `part` (replacing one of that name,
// creating a missing file): with a package (not null or empty) code 7 when
// `deflt` is set, else 1, the package, then 6, and with count >= 2 code 19
// and the `count` names of `packages` (the first package included); without
// a package code 9. Then 0.
int ll_writesymlet(const char *file, const char *part, const char *package, int deflt,
                   const char *const *packages, int count);

// Appends the logical library entry of `part` as definition text, lines of
// at most `limit` characters where a break point allows, to *out (a heap
// string owned by the caller, or null for a new one). A failure leaves the
// text made so far in *out.
int ll_symletdump(char **out, const char *file, const char *part, int limit);

// Frees what an interrupted dump left and unbinds its text (tests).
void ll_reset();

#endif
