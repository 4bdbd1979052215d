// Dragging a part with dynamic airlines: while a part follows the cursor, a
// rubber line runs from each of its connected pins to the nearest pin of
// the same net among the placed parts.
//
// What it keeps (module-level):
//   plcconpl[plcconpn]  one record per connected pin of the dragged part
//                       (capacity maxplcconp, grown by 50, trimmed after
//                       filling); it lives from the start of a drag (code 2
//                       of ginplcofunc) to its end (code 3)
//   plcconrr            the pin the next update starts with (round robin);
//                       it survives between calls, a restart resets it
//
// A pin record's state: -1 not searched yet, 0 no candidate or a failed
// search (never searched again), otherwise the number of candidates found.
// A pin with one candidate cannot change its nearest point and is not
// searched again either. In dynamic mode (partairlmode 2) a pin is searched
// again once it has moved by at least half the gap between its nearest and
// second-nearest candidate since its last search; in static mode only once.
#ifndef LAYOUTEDITOR_VOGPLCIN_H
#define LAYOUTEDITOR_VOGPLCIN_H

#define VF_PLCCONSTEP 50    // growth of the pin list
#define VF_PLCUPDPINS 2     // pins searched per pointer event

struct vf_plccon {
    double ox, oy;          // pin offset from the part's position
    double nx, ny;          // nearest connection point
    double sx, sy;          // pin position at the last search
    double thr;             // squared distance that asks for a new search
    int state;
    int ident;              // running number of the nearest point, -1 none
    int net;                // tree number
};

extern vf_plccon *plcconpl;
extern int plcconpn, maxplcconp;
extern int plcconrr;

// The connected pins of pool element idx (a part reference or macro)
// scanned at no displacement: pins of a net become records in state -1.
// 0, or -1 out of memory (the list is then empty).
int getconplist(int idx);
void freeconplist();
// No pin list, the round robin at the first pin.
void vf_resetplcin();

// Brings the nearest points of the pins of the part at (x, y) up to date,
// round robin from where the last call stopped, at most count searches
// unless restarting (then every pin from the first). When drawn, a changed
// line is erased and the new one drawn in col (exclusive or).
void updplcconplist(double x, double y, int count, int restart, int drawn, int col);

// The pin of net nearest to (x, y) among the placed parts: 0 with the
// point, its running number (-1 none), the number of candidates and the gap
// between the nearest and second-nearest distance (0 with fewer than two);
// -1 out of memory.
int getnearcon(double x, double y, int net, double *nx, double *ny, int *ident, int *count,
               double *gap);

// The same search over the candidates gathered for the nets of the pin list
// when the drag started (the same results, without a walk of the figure
// list); getnearcon itself when they could not be gathered. vf_plccache
// gathers (1) or drops (0) them; freeconplist drops them too.
int plcnearcon(double x, double y, int net, double *nx, double *ny, int *ident, int *count,
               double *gap);
void vf_plccache(int on);

// Rubber-band callback of a dragged part (user data: vf_plcdrag).
struct vf_plcdrag {
    int idx;                // pool index of the part
    int col;                // rubber colour, 0 none
    int drawn;
    int restart;
};
void ginplcofunc(int code, double x, double y, void *data);

// Drags pool element idx with grid snapping and without angle lock: the
// pure input's result 0-3 (voginput.h), the wrapper's 0 or 1.
int puregrplcin(int idx);
int grplcin(int idx);

#endif
