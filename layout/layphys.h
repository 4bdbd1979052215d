// Stored records of the physical netlist and its neighbours: the one reader
// and writer of the physical netlist element (class 200), the one reader of
// the pins of a layout part element (class 101) and the one removal of the
// stored connectivity elements (class 151). The layout model, the packager,
// the back-annotation, the list generator and the converters all go through
// these calls, so a field is added or a rule is changed here once.
//
// The module keeps no state: a read or a write works on the caller's
// records and a scratch block of its own that it frees before it returns.
// It needs the element layer only, so that the programs that write or read
// netlists without a loaded layout link nothing else of the layout model.
//
// Class 200 element (`phys_netlist`), values of the element layer (ints,
// reals, strings of at most 40 characters; "{...}" is one section):
//   int 3                          tagged form (anything else: older form)
//   per net, in name order:
//     int 1, str name, int tree number
//     tags, each int tag + {value}: 1 {int priority}        only when not 0
//                                   2 {real min. distance}  only when > 0.01
//                                   4 {str name, str value} per attribute
//     int 0
//   per part, in name order:
//     int 2, str name, str macro name (class 101), int pin count
//     tags: 1 {int packager value}   only when not -1
//           2 {int part number}      only when not -1
//           4 {int n, n x str}       alternative part macros, when n > 0
//           3 {str name, str value}  per attribute
//     int 0
//     per pin, in name order:
//       str name, int tree number (-1 none)
//       tags: 2 {5 x int swap values}          when any is not -1
//             3 {2 x int identification nrs}   when either is not -1
//             1 {real routing width}           only when > 0.01
//             4 {str name, str value}          per attribute
//       int 0
//   int 0                          end of the netlist
// Tags are written in the order shown; the reader takes them in any order.
//
// What the writer decides, for every program alike: nets, parts and each
// part's pins go out in ascending C string order of their names (the
// reader's binary searches rely on it; records handed in another order are
// put in order, equal names keep theirs), the tags follow the rules above,
// and attributes go out in the order handed in. What is handed in is the
// caller's: the layout model hands its attribute chains (the reverse of the
// order read), the packager leaves out nets without pins (its next run must
// not keep their numbers) and hands no alternatives when a part has only
// its own package.
//
// Older untagged form (read only): a net is int 1, str name, int n; when n is
// -2, int tree number, int priority, real minimum distance follow, otherwise
// n is the tree number. A part is int 2, str name, str macro, int pin count
// and its pins; a pin is str name, int n; when n is -2, int tree number and
// real routing width follow, otherwise n is the tree number. int 0 ends.
//
// Reader: a net tag 3 is passed over (no net value of that number); any
// other unknown tag, a negative count, a second alternatives tag in a part
// (status 8) and an end value other than 0 are damaged structure.
//
// Class 101 pins: a part element starts with six reals (box and origin),
// then items until the code 0 in the item stream of layitem.h; every named
// reference (codes 3 and 6, fixed flag 64 aside) is one pin, in element
// order. The walker decodes every item of the stream and refuses an unknown
// code as damaged structure. The ASCII layout import takes the leading pins
// only, as its own definition says: the walk ends at the first item that is
// none of named reference, internal reference (4), name placement (7) and
// rule names (31); an element that the layout model wrote holds its pins
// first, so both walks find the same pins there.
#ifndef LAYOUT_LAYPHYS_H
#define LAYOUT_LAYPHYS_H

#include <stdint.h>

#include "base/fileacc.h"

#define LAY_NETTAGGED 3         // first value of the tagged form
#define LAY_NSWAP 5             // swap values of a pin
#define LAY_NLMAXNAME 40        // names and values of the netlist

// ---- Physical netlist (class 200) -------------------------------------------------

struct lay_nlattr {
    const char *name, *value;
};

struct lay_nlnet {
    const char *name;
    int number;                 // tree number
    int priority;               // 0 none
    double mindist;             // database units, 0 none
    const lay_nlattr *attrs;
    int nattrs;
};

struct lay_nlpin {
    const char *name;
    int net;                    // tree number, -1 none
    double width;               // routing width, 0 none
    int swap[LAY_NSWAP];        // packager's gate and pin swap data, -1 none
    int ident[2];               // packager's logical part and pin, -1 none
    const lay_nlattr *attrs;
    int nattrs;
};

struct lay_nlpart {
    const char *name;
    const char *macro;          // part macro (class 101 element)
    int pkgval;                 // packager value, -1 none
    int partnum;                // packager's part number, -1 none
    const char *const *alts;    // alternative part macros
    int nalts;
    const lay_nlattr *attrs;
    int nattrs;
    const lay_nlpin *pins;
    int pinn;
};

// A pin record with nothing set: net -1, width 0, swap and ident -1.
lay_nlpin l_nlpin(const char *name, int net);
// A part record with nothing set: packager value and number -1.
lay_nlpart l_nlpart(const char *name, const char *macro);

// Writes the values of a whole netlist into the class 200 element started
// on h (int 3 first, int 0 last). 0, or -1 with d_errstat (1 memory, or the
// element layer's status).
int l_wrnetlist(ddb_handle h, const lay_nlnet *nets, int nnets, const lay_nlpart *parts,
                int nparts);
// Stores the netlist as the class 200 element `name` of h, replacing one of
// that name: start, values, end. 0, or -1 with d_errstat; after a failed
// write the element is left unended, so that the old one stays when the
// caller closes the handle.
int l_storenetlist(ddb_handle h, const char *name, const lay_nlnet *nets, int nnets,
                   const lay_nlpart *parts, int nparts);

// What a read hands over: first the form (1 tagged, 0 the older form), then
// record by record a whole net or a whole part with its pins; the records
// and their strings live until the call returns. Attributes come in the
// order read. A callback returns 0 to go on or -1 to stop the read (with
// d_errstat set, or a flag of its own in ctx). A null callback takes
// nothing; without a part callback the read ends after the nets.
struct lay_nlreader {
    void *ctx;
    int (*form)(void *ctx, int tagged);
    int (*net)(void *ctx, const lay_nlnet *n);
    int (*part)(void *ctx, const lay_nlpart *p);
};

// Reads the values of the class 200 element that h is loading (positioned
// on its first value). 0, or -1 with d_errstat (1 memory, 6 damaged, 8 a
// second alternatives tag in a part, the element layer's status, or what a
// callback set).
int l_rdnetlist(ddb_handle h, const lay_nlreader *rd);
// Finds the class 200 element `name` of h, reads it and ends the search.
// 1 read, 0 there is none, -1 failed (d_errstat).
int l_loadnetlist(ddb_handle h, const char *name, const lay_nlreader *rd);

// ---- Part pins (class 101) --------------------------------------------------------

// The fields of a reference item (codes 2, 3, 5 and 6 of the item stream;
// with `net` also the via net of the trace element) in stream order: the
// name of a named reference (empty for the others), position and angle,
// layer and mirror (0 for the short forms), net (-1 without) and the
// reference value with its table entry. The reals are taken as the model
// keeps them, floats.
struct lay_refrec {
    char name[LAY_NLMAXNAME + 1];
    float x, y, angle;
    int layer, mirror, net;
    int32_t refclass;
    ddb_ref_entry *ref;         // the entry in h's reference table
    int32_t refid;              // the entry's id, -1 until set
};

// Reads the fields of a reference item whose code (2, 3, 5 or 6, without
// the fixed flag) was read last. 0 or -1 with d_errstat.
int l_loadrefrec(ddb_handle h, int code, int withnet, lay_refrec *r);

// Called per pin with its name and position; 0 to go on, -1 to stop with
// d_errstat set.
typedef int (*lay_pinfn)(void *ctx, const char *name, double x, double y);

#define LAY_PINSALL 0            // every pin of the element
#define LAY_PINSLEAD 1           // the pins of the leading items

// Looks the part element `name` (class 101) up in h and calls fn for each
// of its pins (which: LAY_PINSALL or LAY_PINSLEAD) in element order. 1
// read, 0 there is none, -1 failed (d_errstat: the element layer's, 6
// damaged items, or fn's).
int l_partpins(ddb_handle h, const char *name, int which, lay_pinfn fn, void *ctx);

// ---- Stored connectivity (class 151) ----------------------------------------------

// Deletes every class 151 element of the open file h: a new netlist, trace
// element or library element makes the stored levels of its layouts stale.
// 0 or -1 with d_errstat.
int l_deledcon(ddb_handle h);

#endif
