// Recording host of the router kernel (test support): every callback appends
// one line to a log, so a run's whole output stream can be compared or
// hashed; r_stoproute answers from a script, and one chosen callback call can
// be made to fail. The state lives in the host record, which the kernel hands
// back to each callback as its context.
//
// Log lines, one per callback, arguments in call order, reals with 4
// decimals:
//   curstat a1 .. a11 | stoproute -> answer | stclear store | stterm
//   stfpoint net id disp layer width fixed x y kind | stnpoint x y kind
//   stlpoint | stvia net id disp stack fixed x y | stpinswap p1 n1 p2 n2
//   stpower net player connected radius x y | stspoly count disp layer type
//   stppoly x y kind | stlpoly
#ifndef ROUTER_TESTHOST_RECHOST_H
#define ROUTER_TESTHOST_RECHOST_H

#include <stdint.h>

#include <string>
#include <vector>

#include "router/rkern.h"

struct r_rechost {
    std::string log;
    std::vector<int> stopscript;    // answers of r_stoproute, in order
    size_t stoppos = 0;
    int stopdefault = 0;            // answer once the script is used up
    long failat = -1;               // number of the callback call that answers 1
    long calls = 0;                 // callback calls so far
    r_hostcalls tab{};
};

// Fills the host's table and registers it with the kernel.
void rh_register(r_rechost *h);
// FNV-1a hash of the log.
uint64_t rh_hash(const r_rechost *h);

#endif
