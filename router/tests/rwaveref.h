// The plain search dot queue and wave that the kernel's faster ones are
// compared with (rwaveref.cpp). Same calls and meaning as the kernel's
// ru_ and rf_ functions of the same names; the queue keeps its own blocks.
#ifndef ROUTER_TESTS_RWAVEREF_H
#define ROUTER_TESTS_RWAVEREF_H

#include "router/rkern_int.h"

namespace router {
namespace ref {

void ru_clrdotb(void);
rt_search_dot *ru_insdotb(int cost);
rt_search_dot *ru_readdotb(void);
void ru_unuseddotb(void);
void ru_reldotb(void);
int rf_fillmat(int net, int dest, int channel, int maxvias, int rolevel, int mode, int evalmode,
               int guard, int limitwin, int swappin1, int swappin2);
void addinidot(int x, int y, int layer, int pad, int ropath);

} // namespace ref
} // namespace router

#endif
