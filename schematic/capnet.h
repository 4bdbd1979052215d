// Connectivity of a schematic plan: every connection point of every item
// (capscan.h: one per segment of a line, then one per marker reached in its
// bus taps; one per marker reached in a placement) belongs to a level, a
// cluster of wire segments and pins that touch. Levels carry nets: plan
// nets named by net labels, member nets of buses named by bus taps, and
// automatic nets for clusters that nothing names. Nets that are one
// electrical net share a net number.
//
// Tables (module-level):
//   levlist   levcnt pointers to cap_level, grown by 100; an entry is null
//             until the level's data block is made
//   netlist   netcnt pointers to cap_net, grown by 100, sorted by busid
//             ascending, then by name in byte order
//   idallocl  the id allocator of level ids and net numbers: one byte per
//             id, 1 in use; ids are handed out lowest free first
//   intallocl the allocator of the ids of automatic net names, kept apart
//             so that the first automatic name of a plan is @10000 whatever
//             the level ids and net numbers in use
// A figure node's `levels` holds one level index per connection point
// (CAP_NOTSET: not assigned yet).
//
// Which points touch: a segment end and the next segment's start on one
// line; a segment end and a segment end of the perpendicular line at the
// same point (a corner, or a junction that split the other line); a segment
// end inside a marker's contact area (polygon type 4). A segment end in the
// middle of another segment and crossing segments do not connect; tag pins
// connect to nothing by geometry.
//
// c_setupflist brings the tables up to date after an edit: levels of the
// items that went are re-clustered from their remaining members, the
// points of new items are joined to what they touch, and only the levels
// so touched get their nets again. It runs only when the figure list
// changed since the last run.
//
// Member lists: beside each level the module keeps the nodes that hold it
// (each once), so that joining two levels renames the entries of the
// smaller one only. Nodes that leave the current state hold their levels
// until the next c_setupflist, which re-clusters those levels; a node that
// is released while it still holds levels leaves its levels marked for
// that re-clustering.
//
// Invariants (between c_setupflist runs, when no edit is pending):
//   1. Every level index held by a node is below levcnt and names a level
//      with its data block; the node is in the level's member list.
//   2. Every net listed by a level exists, its refcnt counts the levels
//      listing it, and all nets of one level share one number.
//   3. Every level whose cluster no label names carries exactly one
//      automatic net per electrical net; a labelled one none.
//   4. A member net's busnet is the number of its bus level's first net.
#ifndef SCHEMATIC_CAPNET_H
#define SCHEMATIC_CAPNET_H

#include "schematic/capkern.h"

namespace schematic {

#define CAP_LISTSTEP 100        // growth of the level, net and id arrays
#define CAP_AUTOBASE 10000      // automatic name of id i: "@%5d" of i + this

struct cap_level {
    int idnum;                  // level id; member nets name their bus by it
    unsigned char busflag;      // 1: a bus (a bus segment, or a tap on it)
    unsigned char segflag;      // 1: holds a wire segment
    unsigned char errflag;      // 1: a wire of the level has an open end
    unsigned char highlight;    // set by the editor
    unsigned char display;      // 1: to be drawn again
    unsigned char netdirty;     // 1: a net had no number at the numbering
    int netcap;                 // allocated entries of nets
    int cnn;                    // entries of nets
    int *nets;                  // indexes into netlist, -1 a removed net
};

struct cap_net {
    int number;                 // net number, shared by one electrical net
    int intnum;                 // id of an automatic name, -1 named
    int busid;                  // idnum of its bus level, -1 a plan net
    int busnet;                 // number of its bus, -1 unassigned
    int refcnt;                 // levels listing it
    unsigned char netglo;       // 1 a plan net, 0 a bus member
    char name[CAP_MAXNAME + 1];
};

extern cap_level **levlist;
extern int levcnt, maxlevcnt;
extern cap_net **netlist;
extern int netcnt, maxnetcnt;
extern unsigned char *idallocl;
extern int idallocn, maxidalloc;
extern unsigned char *intallocl;
extern int intallocn, maxintalloc;
extern int insnetidx;           // where the last failed c_findnet would insert

// Empty tables; freecon frees them and clears every node's levels, so that
// the next c_setupflist computes everything afresh.
void initcon(void);
void freecon(void);

// 0 when nothing changed, 1 when brought up to date, -1 out of memory.
int c_setupflist(void);

// Net of that bus id and name (binary search), or -1 with insnetidx set.
int c_findnet(const char *name, int busid);
// Finds or creates the net; an empty name makes a new automatic net. -1
// out of memory.
int getnewnet(const char *name, int busid);
int storelevnet(int level, int net);
int newidnum(void);
void relidnum(int id);

// Level table steps of the update (exposed for tests).
int getnewlevel(void);
void combinelevels(int from, int to, int recon);
void invlevel(int level);
int reconlevel(int level);
int updatelevels(void);
int asslevdatablk(void);
int reconnetnum(void);
int assintnames(void);
int conindirbus(void);
void assbusnetnum(void);
int joinbusnets(int busid1, int busid2);
void joinnetnum(int net1, int net2);
void clrlevnet(int level);
void clrlevbusnet(int level, int busid);
int clrlevintnet(int level);
void recclrnetnum(int number);
void clrnetnum(int number);
void delnet(int net);

// Net number of the level's first net; -1 for a negative level, a level
// without data or without nets.
int ci_levtreenum(int level);
// The first net of a level (-1 none).
int ci_levfirstnet(int level);

// Called by the kernel when a node that still holds levels is released:
// it leaves the member lists and its levels are re-clustered by the next
// c_setupflist.
void ci_levnodegone(cap_figure_node *node);

} // namespace schematic

#endif
