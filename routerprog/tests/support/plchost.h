// Recording test host of the placement kernel: every callback appends a line
// to the log and its values to the structured records; the stop poll answers
// from a script (0 once the script is used up); one callback can be told to
// fail at its n-th call.
#ifndef ROUTERPROG_TESTS_SUPPORT_PLCHOST_H
#define ROUTERPROG_TESTS_SUPPORT_PLCHOST_H

#include <string>
#include <vector>

#include "routerprog/aplc.h"

struct rh_part {
    int id;
    double x, y, angle;
    int mirror, fixed;
};

struct rh_swap {
    int part1, pin1, part2, pin2;
};

struct rh_box {
    double x1, y1, x2, y2;
    int mask, mode;
};

struct plc_rechost {
    std::vector<std::string> log;
    std::vector<int> stopscript;        // answers of the stop poll, in order
    size_t stoppos = 0;
    int polls = 0;
    std::string failon;                 // callback name ("stpart" ...) that fails
    int failat = 1;                     // ... at this call (1 the first)
    int failcount = 0;

    std::vector<rh_part> parts;         // a_stpart, every output
    std::vector<rh_swap> swaps;         // a_stpinswap, every output
    std::vector<rh_box> boxes;          // a_drawbox
    int clears = 0, terms = 0, curstats = 0;

    // Registers this host with the kernel.
    void install();
    // Forgets everything recorded.
    void clear();
    // Lines of the log that start with the prefix.
    int count(const std::string &prefix) const;
};

#endif
