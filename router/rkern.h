// Router kernel: the grid maze router's outer interface. A host program feeds
// a board through the r_ entry points in a fixed order of call levels and
// gets every result back through the host callbacks it registers.
//
// Call levels (callseq):
//   0 idle          start, r_term
//   1 grid          r_init
//   2 outline       r_border (matrices allocated)
//   3 pad stacks    r_padstack, r_stdpad, r_paddef
//   4 via stacks    r_viastack
//   5 placement     r_plcpart, r_plcpin, r_setpingateswap, r_plcjctcop,
//                   r_plccopper, r_plcfarea, r_plcpowarea
//   6 connections   r_storecon
//   7 fixed paths   r_clrpath, r_pathpoint, r_conpath, r_convia
//   8 routing       r_evalpaths, r_route ... r_makeswapsperm
// Levels 3, 5, 6 and 7 may be skipped; leaving a level runs its closing step
// even when the host skipped it.
//
// Every entry point returns 0 (or the value asked for) or -1 with r_errstat
// set. Any failure -- a range error of r_setpar included -- puts the kernel
// into its error state: every later entry point that checks the level fails
// with status 4 until r_term, which also clears it. Data entered before a
// failure stays; the level does not change.
//
// The parameter, distance, layer direction and file name tables live outside
// the level cycle: their defaults are loaded once per process and every value
// set through them survives r_term.
//
// Lengths of board geometry are in the caller's unit (given to r_init in
// inch); distances of r_setdist/r_getdist are in inch.
//
// One kernel per process; the entry points are not re-entrant, and no host
// callback may call one.
#ifndef ROUTER_RKERN_H
#define ROUTER_RKERN_H

// Status codes of r_errstat.
#define RS_MEMORY 1         // memory exhausted or board larger than 100 inch
#define RS_ORDER 2          // called out of order
#define RS_RANGE 3          // argument out of range or inconsistent with the grid
#define RS_ERRSTATE 4       // refused because of an earlier failure
#define RS_INTERNAL 5       // internal error, number in r_interr
#define RS_SWAPFILE 6       // swap file access failed
#define RS_HOST 7           // a host callback reported failure
#define RS_BADPOLY 128      // the polygon buffer holds no valid polygon
#define RS_PADTWICE 129     // pad stack defined twice
#define RS_NOPAD 130        // pad stack not found
#define RS_LAYERTWICE 131   // pad defined twice for one layer of a pad stack
#define RS_PINOUT 132       // pin outside the board outline
#define RS_MANYAREAS 133    // more than 63 copper area nets
#define RS_NOPIN 134        // pin not found
#define RS_PINNETS 135      // pin connected to several nets
#define RS_FEWPINS 136      // net with too few pins (strict mode)
#define RS_PINAREA 137      // pin short-circuited with a copper area
#define RS_PINPIN 138       // pin short-circuited with another pin (strict mode)
#define RS_BADVIA 139       // pad stack unsuitable as a via
#define RS_TRACEOUT 140     // trace outside the board outline
#define RS_VIAOUT 141       // via outside the board outline
#define RS_NETTWICE 142     // net number given twice
#define RS_NOSTDVIA 143     // standard via definition missing
#define RS_PARTTWICE 144    // part defined twice
#define RS_NOPART 145       // part not found
#define RS_NOPARTPIN 146    // part pin not found
#define RS_SWAPTWICE 147    // pin or gate swap defined twice
#define RS_NOCON 148        // connection not found

#define R_VERSION 60
#define R_NPARS 40          // rows of the integer parameter table
#define R_NDISTS 5          // rows of the distance table
#define R_MAXLAYERS 16      // signal layers at most
#define R_MAXPLAYERS 16     // power layers at most
#define R_MAXFNAME 240      // longest swap file name

extern int r_errstat;       // status of the last failure, 0 after r_term
extern int r_interr;        // internal error number of the last status 5

// Board outline extent in caller units, set by r_border.
extern double r_bdxmin, r_bdymin, r_bdxmax, r_bdymax;

// Host callbacks. Every host fills one table under these fixed names and
// registers it with r_sethost before the first entry point that reports; ctx
// is handed back to every callback. Each returns 0 for success; any other
// value ends the kernel call with status 7 -- except r_stoproute, which
// answers 0 continue, 1 stop, 2 output the result now, 3 redraw now (any
// other value is status 7). A kernel call that reaches a callback with no
// host registered fails with status 7 as well.
struct r_hostcalls {
    void *ctx;
    int (*r_curstat)(void *ctx, int cons, int routed, int bestrouted, int pins, int vias,
                     int deepestrip, int netorcode, int channelorphase, int vialimit,
                     int riplevel, int swaps);
    int (*r_stoproute)(void *ctx);
    int (*r_stclear)(void *ctx, int store);
    int (*r_stterm)(void *ctx);
    int (*r_stfpoint)(void *ctx, int net, int pathid, int dispmode, int layer, double width,
                      int fixed, double x, double y, int kind);
    int (*r_stnpoint)(void *ctx, double x, double y, int kind);
    int (*r_stlpoint)(void *ctx);
    int (*r_stvia)(void *ctx, int net, int viaid, int dispmode, int padstack, int fixed,
                   double x, double y);
    int (*r_stpinswap)(void *ctx, int part1, int pin1, int part2, int pin2);
    int (*r_stpower)(void *ctx, int net, int player, int connected, double radius,
                     double x, double y);
    int (*r_stspoly)(void *ctx, int count, int dispmode, int layer, int type);
    int (*r_stppoly)(void *ctx, double x, double y, int kind);
    int (*r_stlpoly)(void *ctx);
};

// Registers the host's callback table (null: none). The table must live as
// long as it is registered.
void r_sethost(const r_hostcalls *host);

// Tables, callable at any level.
int r_getversion(void);
int r_setpar(int idx, int value);
int r_setlayat(int pos, int value);
int r_getdist(int idx, double *value);
int r_setdist(int idx, double inch);
int r_setname(int idx, const char *name);

// Grid, outline and polygon buffer.
int r_init(double unit, int resolution, double mindist, double stdwidth, int siglayers,
           int powlayers, const int *pownets, int dispmode);
int r_clrpoly(void);
int r_polypoint(double x, double y, int kind);
int r_border(void);

// Pad stacks and via definitions.
int r_padstack(int id, double dx, double dy, double drill);
int r_stdpad(int id, int layer, int shape, double size);
int r_paddef(int id, int layer);
int r_viastack(int id);

// Placement and areas.
int r_plcpart(int id, int macro, double x, double y, double refx, double refy, double angle,
              int mirror, int fixed, int netidx);
int r_plcpin(int pinid, int partpin, int partid, double x, double y, int layeroff,
             double angle, int mirror, int padstack, double width, int ownwidth);
int r_setpingateswap(int partpin, int partid, int s1, int s2, int s3, int s4, int s5);
int r_plcjctcop(int layer, int net);
int r_plccopper(int layer, int net);
int r_plcfarea(int layer);
int r_plcpowarea(int player, int net);

// Connections.
int r_storecon(int net, int priority, double mindist, int pincount, const int *pinids);

// Fixed and existing paths and vias.
int r_clrpath(void);
int r_pathpoint(double x, double y, int kind);
int r_conpath(int net, int id, int layer, double width, int fixed);
int r_convia(int net, int id, double x, double y, int padstack, int fixed);

// Routing.
int r_evalpaths(void);
int r_route(void);
int r_iroute(int channel, int vialimit);
int r_svroute(int channel);
int r_croute(void);
int r_ruroute(void);
int r_optimize(void);
int r_netroute(int net);
int r_redraw(void);
int r_makeswapsperm(void);

int r_term(void);

#endif
