// Layout item stream: the reader and writer of single items of layouts,
// parts, padstacks and pads (DDB classes 100 to 103) and of a layout's
// traces and vias (class 150, an element of the layout's name). Items become
// pool entries of the layout kernel (laykern.h) and back. Loading and saving
// whole elements is built on these calls.
//
// Stream of classes 100 to 103 (values of the element layer, fileacc.h):
//   6 reals          workspace lower-left x, y, upper-right x, y, origin x, y
//                    (read and written by the element load and save)
//   items            each an int code and its fields, until the code 0
// Bit value 64 of a code marks the item as fixed (LAY_FL_FIXED); the code
// proper is the value without it. "+ ref" is one reference value naming the
// macro (class, name) that the item places. x, y of references, texts, drill
// holes, polygon and path points get the reader's offsets; hatch lines (21)
// and name placements (7) do not.
//
//   code  item                 fields after the code
//   0     end of the items     -
//   2     short unnamed ref    x, y, angle + ref            (layer, mirror 0)
//   3     short named ref      name, x, y, angle + ref      (layer, mirror 0)
//   4     internal ref         int kind (0 via type) + ref
//   5     unnamed ref          x, y, angle, int layer, int mirror + ref
//   6     named ref            name, x, y, angle, int layer, int mirror + ref
//   7     name placement       int 0, x, y, angle, size, int mirror
//                              (prefix of the reference that follows)
//   16    polygon              int n > 0, int layer, int type word (bits 0-7
//                              type, bits 8-11 mirror visibility), for types
//                              4, 7, 9 the net name (empty none), then n x
//                              (int kind, x, y)
//   17    path                 int n > 0, int layer, width, int net, n x
//                              (int kind, x, y)
//   18    text                 text, x, y, angle, size, int layer, int flags
//                              (bit 0 mirrored, bits 1-4 mode, 32 case kept)
//   19    drill hole           x, y, radius, int drill class
//   21    hatch line           as 17 (prefix of a polygon of type 8)
//   31    rules                int n, n x rule name
//   32    top signal layer     int layer                      (layouts only,
//   33    power layer nets     int n (0..12), n x net name     after the
//   34    clearances           int 3, 3 reals                  element's rules,
//   35    font name            name                            in this order)
//   46    conversion code      int; written by the ASCII layout converter,
//                              kept and written back after 35
// Strings hold at most 40 characters.
//
// Class 150: no leading reals; items until 0 of the codes 2 and 5 (vias:
// the fields above, then int net number, then the reference), 17 (traces)
// and 31 (rules of the item before).
//
// The fields of the reference items (codes 2, 3, 5, 6) are decoded by
// l_loadrefrec (layphys.h), which the part pin reader of the converters and
// the packager shares.
//
// Macro binding: a reference value indexes the element's reference table.
// Reading caches the macro header's pool index as the entry's id, so that
// each entry is looked up once; writing caches the table index in the
// header's save id, which clrrtidx resets before every element.
//
// Rule context: the caller says before each read where a rule item (31)
// attaches: to the element, to the figure node it created last
// (lastnewfigelem) or to the pool entry read last (li_rulepidx).
// Registration errors are latched (li_struleerr) and never stop a read.
//
// The reader and writer keep module-level state and are not re-entrant.
#ifndef LAYOUT_LAYITEM_H
#define LAYOUT_LAYITEM_H

#include "base/filesys.h"
#include "layout/laydrc.h"

// Item codes.
#define LI_CEND 0
#define LI_CSUREF 2
#define LI_CSNREF 3
#define LI_CIREF 4
#define LI_CUREF 5
#define LI_CNREF 6
#define LI_CNPLC 7
#define LI_CPOLY 16
#define LI_CPATH 17
#define LI_CTEXT 18
#define LI_CDRILL 19
#define LI_CHATCH 21
#define LI_CRULES 31
#define LI_CTOPLAY 32
#define LI_CPOWNET 33
#define LI_CCLEAR 34
#define LI_CFONT 35
#define LI_CCONV 46
#define LI_CFIXED 64            // fixed flag bit of a code

// Results of the readers besides a pool index.
#define LI_NOITEM -3
#define LI_ENDITEMS -2

// Rule contexts.
#define LI_RULENONE 0
#define LI_RULEELEM 1
#define LI_RULEFIG 2
#define LI_RULEPOOL 3

extern int li_rulectx;          // where the next rule item attaches
extern int li_rulepidx;         // pool entry of LI_RULEPOOL
extern int li_itemfixed;        // fixed flag of the item read last
extern char li_reqfont[41];     // font requested by code 35, "standard"
extern int li_convcode;         // code 46 of the loaded element, -1 none
// Code 34 stores the clearances of the design rule check (laydrc.h).

// Reader state for a new element load: rule context none, no conversion
// code, requested font "standard".
void li_inititem(void);

// Reads one item of a class 100 to 103 element. merge: the item goes into
// the loaded element as part of a group; macro: it belongs to a library
// element being loaded. Returns the pool index of the new entry (count 1,
// owned by the caller), LI_NOITEM (rules, element codes, dropped items),
// LI_ENDITEMS, or -1 with d_errstat (1 out of memory, 6 damaged structure,
// or the element layer's status).
int loaditem(ddb_handle h, double xoff, double yoff, int merge, int macro);
// The same for a class 150 element.
int loadpitem(ddb_handle h, double xoff, double yoff, int merge);

// Writes the item at pool index idx (-1: the element's own rules and, for a
// layout, its codes 32 to 35 and 46) with the rules of rule object ruleobj
// (-1 none) and the fixed flag. 0 or -1 with d_errstat.
int storeitem(ddb_handle h, int idx, int ruleobj, int fixed);
// The same for class 150: vias and traces; other items write nothing.
int storepitem(ddb_handle h, int idx, int ruleobj, int fixed);

// Resets the save id of every macro header (before each element written).
void clrrtidx(void);

#endif
