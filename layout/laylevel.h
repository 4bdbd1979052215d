// Connectivity levels: every copper piece of the loaded layout belongs to one
// level, an electrically connected piece of copper. Each figure node keeps
// one level slot per copper piece of its item, in the order in which the
// figure-list scan (layscan.h) meets them:
//   - one slot per padstack (class 102) placed, whose pads share it;
//   - one per copper polygon (types 1, 4 and 9), path and drill hole;
//   - the hatch lines of a hatched polygon (type 8) one each.
// Texts and the other polygon types have no slot.
#ifndef LAYOUT_LAYLEVEL_H
#define LAYOUT_LAYLEVEL_H

#define LAY_LEVDEPTH 20         // reference nesting that the count follows

// Number of level slots of the item at pool index `idx`, its chain (next)
// included: references are followed into their macros, at most
// LAY_LEVDEPTH deep (deeper ones count nothing); internal references are not.
int li_conlevelcnt(int idx);

#endif
