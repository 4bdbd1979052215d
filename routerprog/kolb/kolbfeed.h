// Router binding, inside: the pad stack table of the feed and the output
// state of the host callbacks.
//
// Pad stack table: one row per pad stack given to the kernel, {router id,
// layout pool index of the pad stack, name}; grown 5 rows at a time and
// emptied at every feed. The kernel returns the id with every via.
//
// Output state: the path being output (points grown as needed), the outputs
// of the running routing function (kb_outputs: a later output replaces the
// earlier one, so that the function stays one undo step), and the values
// shown last in the status popup.
#ifndef ROUTERPROG_KOLB_KOLBFEED_H
#define ROUTERPROG_KOLB_KOLBFEED_H

#include "router/rkern.h"

namespace kolbrin {

struct kb_padstk {
    int id;
    int pool;
    char name[41];
};

extern kb_padstk *padstkl;
extern int padstkn, padstkmax;
extern int kb_outputs;

// kolbrin's callback table (the one kbhostregister registers).
const r_hostcalls *kb_hosttable();
// The layout pad stack of a router id, -1.
int kb_padstkpool(int id);
// Empties the output path buffer and forgets the status popup's values.
void kb_resetoutput();
// Everything of the binding back to its start state.
void kb_resetbind();

} // namespace kolbrin

#endif
