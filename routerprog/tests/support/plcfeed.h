// Feed of the placement kernel from a generated board (test support): the
// board is built into the layout model, and its outline, its netlist parts
// with their pins and a few keep-out areas go to the kernel in the order of
// the call levels. The feed keeps what an independent check needs: every
// part's box values, every pin's net at entry, outline and keep-outs.
#ifndef ROUTERPROG_TESTS_SUPPORT_PLCFEED_H
#define ROUTERPROG_TESTS_SUPPORT_PLCFEED_H

#include <vector>

struct pf_part {
    int id;
    double orgleft, orgbottom, width, height;   // as entered
    double x, y, angle;                         // as entered (placed boards)
    int mirror;
};

struct pf_pin {
    int part, pinnum;           // part id, pin number
    double dx, dy;
    int net;                    // at entry, -1 none
};

struct pf_board {
    std::vector<double> outline;                // x0, y0, x1, y1, ... corners
    std::vector<std::vector<double>> keepouts;  // the same, one per area
    std::vector<pf_part> parts;
    std::vector<pf_pin> pins;
};

// How the parts enter: unplaced, placed where the generator put them, or
// placed at the generator's places shuffled among parts of equal macro.
enum pf_mode { PF_UNPLACED, PF_ASBUILT, PF_SHUFFLED };

// Builds the board of about nparts parts from the seed and feeds it to a
// fresh kernel (a_init in database units), the parts entered as the mode
// says. The two signal pins of every four-pin part
// form an exchangeable gate, and all parts share swap class 0. 0, or -1
// when the board or a kernel call failed.
int pf_feed(unsigned seed, int nparts, pf_mode mode, pf_board *b);

#endif
