// Plan generator (test support, not part of any program of the suite):
// deterministic schematic plans of a requested size for the tests,
// benchmarks and fuzz corpora of the capture model, built in the capture
// model (schematic/capkern.h) and stored through its own element store.
//
// Library elements, written by pg_writelib into a design file through the
// model (each made with c_newelem, filled, stored with c_saveelem):
//   class  name        content
//   802    "pin"       a contact area square of 2 PG_AREA database units
//                      around the origin (the pins of symbols and labels)
//   802    "junction"  a small dot (the plan's junction marker)
//   803    "standard"  net label: the marker "#" at the origin, text "$"
//   803    "port"      port of a sub-block: as "standard", with a frame
//   803    "bustap"    tap of a bus: a stub to the right up to the marker
//                      "#" at (PG_STUB, 0), text "$" (turned a quarter on
//                      a horizontal bus, a half more on the swapped side)
//   801    "gate"      pins "1" (0, 0), "2" (0, 40), "3" (100, 20), body,
//                      texts "$" and "$type", name pattern "u????"
//   801    "conn"      pins "1".."4" at (0, 40 i), body, text "$", name
//                      pattern "x????"
//   801    "vtag"      virtual tag symbol (tag symbol mode 1): tag pins "S"
//                      (symbol tag) at (0, 0), "P" (pin tag) at (0, 40), "N"
//                      (net tag) at (0, 80)
// Coordinates here and below are 0.1 mm relative to the element's origin.
//
// A plan is a grid of cells PG_CELLW x PG_CELLH, `cols` per row (the
// smallest with cols x cols >= symbols), filled row by row from (PG_X0,
// PG_Y0); cell k at (cx, cy) holds one part at (cx + 100, cy + 100): a
// gate "u<k+1>" or (one cell in three, by the seed) a connector "x<k+1>".
//   chain    gate output 3 to pin 1 of the next cell of the row: wires
//            (cx+200, cy+120)-(cx+450, cy+120)-(cx+450, cy+100)-
//            (cx+W+100, cy+100), two L corners
//   labels   gate input 2: a stub to (cx+40, cy+140) and a net label
//            "n<j>" there (j by the seed, 0..6: equal names on separate
//            wires); in a sub-block every fourth one is a port "p<j>"
//   buses    per row a bus at y = cy+440 over the whole row, labelled
//            "data<row mod 2>" at its left end (two rows share a bus net);
//            per connector and pin i = 2..4 a tap "d<i>" (pointing down)
//            at x = cx+60-10 i, a wire from the tap's marker down to
//            y = cy+100+40 i and a stub from there to the pin
//   tags     every tenth cell (k mod 10 = 5) a placement "t<k>" of "vtag"
//            at (cx+300, cy+250) whose three tags point at part k+3 (its
//            box), its pin "1", and the net "n<j>" (these live in the
//            model only until the part name lists are stored with plans)
//   plan     a border around the cells, the junction reference, a title
//   sub-block  block name "blk_<name>", base-block flag 0
// The lines are built directly from the wires with the splits the
// connection store would make (a line is cut where a perpendicular wire
// ends inside it; touching wires of one line merge otherwise); with
// `viastore` every wire goes through c_insconseg instead (slow, for
// checking that both agree).
//
// Damage, each in a cell of its own chosen by the seed:
//   PG_OPENWIRE   a wire with both ends open at (cx+300..cx+400, cy+50):
//                 its level has the error flag
//   PG_MISSINGSYM a part "m<k>" of symbol "gone", absent from the library:
//                 a load reports missing library elements
//   PG_LOSTTAG    a "vtag" placement "l<k>" whose pin tag names pin "9" of
//                 a part, which does not exist: unresolved, net -1
//   PG_TJOINT     a vertical wire (cx+520, cy+200..cy+300) that ends on the
//                 middle of a horizontal one (cx+480..cx+560, cy+300),
//                 not split: two levels where a split would make one
//
// The generator keeps no state but pg_errstat; each call builds afresh.
#ifndef TESTSUPPORT_PLANGEN_H
#define TESTSUPPORT_PLANGEN_H

#define PG_CELLW 600
#define PG_CELLH 500
#define PG_X0 1000
#define PG_Y0 1000
#define PG_AREA 6.0             // half side of a contact area, database units
#define PG_STUB 20              // stub of a bus tap

enum pg_damage { PG_OPENWIRE, PG_MISSINGSYM, PG_LOSTTAG, PG_TJOINT, PG_NDAMAGE };

#define PG_EPARAM 2
#define PG_ENOMEM 1
#define PG_EFILE 3

struct pg_params {
    unsigned seed;
    int symbols;                // parts, at least 1
    const char *name;           // plan name, at most 40 characters
    int labels, buses, tags;    // 1: with net labels, buses, tags
    int subblock;               // 1: a sub-block with ports
    int viastore;               // 1: wires through the connection store
    int ndamage[PG_NDAMAGE];
};

struct pg_report {
    int cols, rows;
    int parts, wires, labels, buses, taps, tags, nodes;
    int damagecell[PG_NDAMAGE]; // cell of each kind placed, -1 none
};

extern int pg_errstat;

// Seed 1, 100 symbols, name "plan", labels, buses and tags, no sub-block,
// no damage.
void pg_defaults(pg_params *p);
// Writes the library elements into file (created when missing); elements
// that exist are kept. The model holds no element afterwards.
int pg_writelib(const char *file);
// Builds the plan in the model as a load leaves it (planclass 800,
// planname the name, pfname file, no history, connectivity computed,
// unsavedplan clear), with the library elements read from file. The
// report may be null.
int pg_build(const pg_params *p, const char *file, pg_report *r);
// pg_writelib, pg_build, and the plan stored into file.
int pg_writefile(const pg_params *p, const char *file, pg_report *r);

#endif
