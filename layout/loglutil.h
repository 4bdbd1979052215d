// Logical library utilities: calls on two kinds of element that belong to
// the schematic side and the logical library, for the interactive programs
// and their User Language functions. Every call opens the named database
// file itself and closes it again on every path.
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

#define LL_MAXNAME 40           // every string of both classes
#define LL_CLASSPARTNAMES 850   // part name lists
#define LL_CLASSLOGLIB 900      // logical library entries
#define LL_MAXTEXT (4 << 20)    // a dump longer than this is a damaged entry

#endif
