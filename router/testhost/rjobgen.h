// Router job generator and script replay (test support).
//
// rj_generate builds a seeded board of about the requested number of pins
// and writes it as a job script: one kernel call per line, the entry point's
// short name followed by its arguments in call order, caller unit 1/4800
// inch. rj_replay feeds a script to the kernel line by line, so that a
// generated job and a failing case saved as text run the same way.
//
// Script lines (numbers in decimal; '#' starts a comment line):
//   init res mindist width siglayers powlayers pownet... dispmode
//   clrpoly | poly x y kind | border
//   padstack id dx dy drill | stdpad id layer shape size | paddef id layer
//   viastack id
//   part id macro x y refx refy angle mirror fixed netidx
//   pin pinid partpin partid x y layoff angle mirror stack width ownwidth
//   swap partpin partid a1 a2 a3 a4 a5
//   jctcop layer net | copper layer net | farea layer | powarea player net
//   con net priority mindist count pinid...
//   clrpath | path x y kind | conpath net id layer width fixed
//   convia net id x y stack fixed
//   evalpaths | term
//
// Boards: parts in slots of a grid, cycling through a quad-gate DIP14
// (through-hole, gates with swap records), an SOIC8 (SMD on the top, every
// third one mirrored to the bottom) and a 4 x 4 grid array (SMD); boards of
// a given part count also take SOIC14 (quad gate), two-pin through-hole
// parts and two-pin chips. Supply pins inside the second split plane belong
// to its net. Nets: one
// ground net over the pin 7 of every DIP and the first pin of the others,
// the power layer's net over the last pins, buses of 2-pin nets between
// neighbouring parts, and the remaining pins in small nets by locality.
// Areas in the margin below the parts: a keep-out area, a copper area and
// junction copper of the ground net, two split areas on the power layer, a
// fixed trace and via of the ground net, and existing traces of some bus
// nets.
#ifndef ROUTER_TESTHOST_RJOBGEN_H
#define ROUTER_TESTHOST_RJOBGEN_H

#include <string>

struct rj_stats {
    int pins, parts, nets, swaps;
};

// The script of a board of about `pins` pins on `layers` signal layers.
std::string rj_generate(unsigned seed, int pins, int layers, rj_stats *stats);

// A board of a given part count and size. With parts 0 the types cycle as in
// rj_generate and the size follows from the slots.
struct rj_board {
    unsigned seed;
    int parts;              // parts wanted; their types follow the pins wanted
    int pins;               // pins wanted
    int layers;             // signal layers
    int res;                // resolution index of the job
    double width, height;   // board size in 1/4800 inch, 0 from the slots
    int smd;                // 1: surface-mount parts only
    int reduced;            // 1: parts, pads, the keep-out and the signal nets
                            // only: no power layer, split, copper or junction
                            // areas, no fixed or existing copper
};
std::string rj_generateboard(const rj_board &want, rj_stats *stats);

// The boards of the quality runs, the gridless comparison and the routing
// benchmark: a 2-layer board of 16 parts, a 2-layer Eurocard (160 x 100 mm)
// of 100 parts, a 4-layer board of 180 SMD parts with two split planes.
enum { RJ_SMALL, RJ_EUROCARD, RJ_SMD4, RJ_NBOARDS };
extern const rj_board rj_boards[RJ_NBOARDS];

// The same board reduced (rj_board::reduced).
rj_board rj_reduced(const rj_board &b);

// Boards of Eurocard density (the Eurocard board's parts and pins per area,
// same aspect) with the given part count, reduced.
rj_board rj_eurodensity(int parts);

// Feeds the script: 0, or the number of the first line (from 1) that failed
// or could not be read; *status receives r_errstat then (-1 for a line that
// could not be read).
int rj_replay(const std::string &script, int *status);

#endif
