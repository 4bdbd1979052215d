// Reading state of the element format, shared by the record reader
// (capitem.cpp) and the element load (capelem.cpp). One element is read at
// a time.
#ifndef SCHEMATIC_CAPELEM_INT_H
#define SCHEMATIC_CAPELEM_INT_H

#include "schematic/capelem.h"

namespace schematic {

// Where the next rule record attaches.
#define CAP_RT_NONE 0
#define CAP_RT_NODE 1           // the figure node made for the item before
#define CAP_RT_SLOT 2           // the slot of the library item before

struct cap_rdstate {
    int build;                  // lines go through the connection store
    int fixed;                  // fixed flag of the record read last
    char reqfont[CAP_MAXNAME + 1];  // font named by record 32
    int tagsym;                 // record 34 of the element, -1 none
    int modfirst, modlast;      // modifiers waiting for their record, -1
    int first;                  // no record of the element read yet
    int elemrules;              // the element's own rules may be registered
    int regelem;                // they were registered by this read
    int macslot;                // library element being read, -1
    int rulekind;               // CAP_RT_*
    cap_figure_node *rulenode;
    int ruleslot;
};

extern cap_rdstate ci_rd;

// Starts the read of an element (macslot -1: the loaded one).
void ci_rdstart(int macslot, int elemrules, int build);
// Gives up modifiers still waiting.
void ci_rddropmods(void);

} // namespace schematic

#endif
