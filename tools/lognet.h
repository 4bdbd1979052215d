// Logical netlist model of the netlist converters: parts with their symbol
// and physical type, their pins, and the nets that connect them, built by
// the action routines that the converters' grammars share, and the writers
// of the plan netlist (class 901), the part name lists (class 850) and the
// default logical library entries (class 900).
//
// What it keeps: one ln_model per run, passed to every routine. Parts and
// nets are sorted by name and found by binary search; so are the pins of a
// part. Net numbers follow the order of creation from 0. A pin's net is -1
// (not connected), -2 (collected for a net not yet known) or -3 (on the net
// "nc", written as not connected).
//
// Elements written (values in order):
//   901 plan netlist  3; per net: 1, name, number, 0; per part: 2, name,
//                     symbol, pin count, 0, per pin: name, net (-1 for any
//                     negative), 0; then 0
//   850 part names    1, plan name; with a physical type 2, "$plname",
//                     type; then 0 (one element per part, named after it)
//   900 library entry 7, "*", 6, 0 (per symbol whose parts all have a type)
#ifndef TOOLS_LOGNET_H
#define TOOLS_LOGNET_H

#include "base/filesys.h"

namespace tools {

#define LN_MAXNAME 40
#define LN_NONE -1             // pin not connected
#define LN_COLLECTED -2        // pin waits for its net
#define LN_NC -3               // pin on the net "nc"

struct ln_pin {
    int net;
    char name[LN_MAXNAME + 1];
};

struct ln_part {
    ln_pin *pins;
    int npins;
    int done;                  // the library writer has passed its symbol
    char symbol[LN_MAXNAME + 1];
    char phys[LN_MAXNAME + 1]; // physical type, "" none
    char name[LN_MAXNAME + 1];
};

struct ln_net {
    int number;
    int tree;
    int npins;
    char name[LN_MAXNAME + 1];
};

// A pin collected before its net is known: its part and name.
struct ln_waiting {
    int part;
    char pin[LN_MAXNAME + 1];
};

struct ln_model {
    ln_part *parts;
    int nparts, capparts;
    ln_net *nets;
    int nnets, capnets;
    ln_waiting *wait;
    int nwait, capwait;
    int curnet;                // index of the statement's net, -1 unknown
    int gencount;              // generated net names "@%d"
    char name[LN_MAXNAME + 1];       // the current name
    char partname[LN_MAXNAME + 1];   // the current part name
    char attrname[LN_MAXNAME + 1];   // the current attribute name
    char conpart[LN_MAXNAME + 1];    // the part of the connection
    char piece[LN_MAXNAME + 1];      // the last piece of a composite name
};

// Message rows that both converters add to the frame's.
#define LN_MSGROWS                                                        \
    {"MSGMULPART", "Bauteil '%s' mehrfach definiert"},                    \
        {"MSGNOPART", "Bauteil '%s' nicht gefunden"},                     \
        {"MSGQUESTPART", "Fragliches Bauteil : '%s' "},                   \
        {"MSGMULPIN", "Pin '%s' mehrfach verwendet"},                     \
        {"MSGDIFPLNAME", "Bauteil '%s' phys. Typ ist nicht eindeutig"},   \
        {"MSGNOPIN", "Pin '%s' nicht gefunden"}

void ln_init(ln_model *m);
void ln_free(ln_model *m);

// Index of the part or net of that name, -1 when there is none.
int ln_findpart(const ln_model *m, const char *name);
int ln_findnet(const ln_model *m, const char *name);

// The shared action routines (the parser's current token in s_scanstr).
int p_name(ln_model *m, int);
int p_partname(ln_model *m, int);
int p_newpart(ln_model *m, int);
int p_partattrname(ln_model *m, int);
int p_conpart(ln_model *m, int);
int p_conpin(ln_model *m, int);
int p_conname(ln_model *m, int);
int p_conend(ln_model *m, int);

// Composite names "piece~piece~...": each piece lower-cased, the pieces
// joined without the "~", cut at 40 characters. p_namepiece takes the
// token as a piece, p_namepcfirst starts the current name with it,
// p_namepcnext appends it.
int p_namepiece(ln_model *m, int);
int p_namepcfirst(ln_model *m, int);
int p_namepcnext(ln_model *m, int);

// The writers: each opens the project read/write, stores, closes; 0, or -1
// after printing the database error.
int writecon(const ln_model *m, const char *project, const char *elname);
int writeattr(const ln_model *m, const char *project, const char *planname);
int writesymletdef(ln_model *m, const char *project);

} // namespace tools

#endif
