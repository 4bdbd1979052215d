// Packager core: turns the schematic plan netlists of a design file into
// one flat set of nets, logical parts and physical parts, through the
// logical library, and records how it packed them.
//
// What it keeps (module-level, for one run; initliststat resets it):
//   ctreel   nets (con_tree), sorted by name in byte order
//   cpartl   physical parts (con_part), non-virtual parts first, then by name
//   lpartl   logical parts (log_part), sorted by full name (block prefix
//            included); each holds its logical pins sorted by name
//   llibpl   loaded library entries (llib_entry), sorted by library name,
//            then by the requested package ("" when none)
//   otreel   net names and numbers of the previous physical netlist, sorted
//            by name; patrnuml the numbers they reserve, ascending
//   intxltl  per plan: plan-internal "@" names and their generated names
//   aepartl  plain part names of every plan read, sorted
//   desel    plans and block instances to pack (grows while it is walked)
//   oldassl  logical part assignments of the previous run (class 201),
//            in the order read; ophpassl previous packages by part name
// Every list is an array of pointers to records of their own, so a record
// never moves while the lists are sorted into; records refer to each other
// by pointer. A physical pin is named by its index in its part's pin list,
// which is sorted by name once read and never changes afterwards.
//
// Invariants:
//   1. Nets joined together share one net number; a physical pin's net
//      number is -1 or the number of a net.
//   2. A number reserved by the previous netlist is given only to the net of
//      that name; new nets take the lowest numbers no previous net holds.
//   3. A logical pin's physical pin is -1 (unassigned), -2 (bus pin without
//      physical pin) or an index into its physical part's pins.
//
// Reports: every error goes through prterr, which prints "FEHLER : %s!"
// through the output seam and sets errflag; a plan fails once anything was
// reported while it was packed. Database errors are reported by dberr with
// the text of d_errstat. The dialogue program installs its terminal as the
// output seam (pk_setoutput) and may load the message table "nettmsg" over
// the built-in texts (pk_msgtab).
//
// Packager information element (class 201, named after the layout element,
// strings at most 40 characters), records of an integer code and fields:
//   code  fields                                         meaning
//   1     logical part, physical part, int n, n x        logical part
//         (logical pin, physical pin, int part index,    assignment
//         int pin index)
//   2     physical part, package, int part index         physical part
//         (older form without the package: the index     (non-virtual)
//         follows the name at once)
//   3     net, net attribute, logical part, part         origin of a net
//         attribute                                      attribute
//   0     -                                              end
// The part index is the part's position in cpartl, the pin index the pin's
// position in its part.
#ifndef PACKAGER_PACK_H
#define PACKAGER_PACK_H

#include <stdint.h>

#include "base/filesys.h"
#include "base/langload.h"

namespace packager {

#define PK_MAXNAME 40          // every name and value
#define PK_MAXITEM 20          // item names in reports
#define PK_MAXPATH 200         // file names

#define PK_CLPLAN 901          // plan netlists
#define PK_CLPARTNAMES 850     // part name lists
#define PK_CLLOGLIB 900        // logical library entries
#define PK_CLPACKINFO 201      // packager information
#define PK_CLLAYPART 101       // layout part elements
#define PK_CLPHYSPINS 902      // physical pin info elements
#define PK_CLNETLIST 200       // physical netlists and their logical view

#define PK_MMPERUNIT 37.795275590551185   // database units per millimetre

// Swap data slots of a physical pin.
#define SW_GATE 0
#define SW_GATEEQ 1
#define SW_PINEQ 2
#define SW_GROUP 3
#define SW_POS 4

struct pk_attr {
    char name[PK_MAXNAME + 1];
    char value[PK_MAXNAME + 1];
};

// A list of attributes (name, value), grown by 5.
struct pk_attrlist {
    pk_attr *v;
    int n, cap;
};

struct log_part;

struct net_attr {
    log_part *origin;                   // logical part it came from
    char partattr[PK_MAXNAME + 1];      // part attribute it came from
    char netattr[PK_MAXNAME + 1];
    char value[PK_MAXNAME + 1];
};

struct con_tree {
    double mindist;                     // database units, 0 none
    double routwidth;
    double powwidth;
    net_attr *attrs;
    int nattrs, capattrs;
    int32_t treenum;                    // number written to the netlist
    int32_t plannum;                    // number in the plan read now, -1
    int32_t priority;
    int32_t pincount;
    unsigned char bus;
    unsigned char visited;
    char name[PK_MAXNAME + 1];
};

struct con_pin {
    double routwidth;
    pk_attrlist attrs;
    int32_t treenum;                    // -1 unconnected
    int32_t swap[5];                    // SW_*, -1 absent
    int32_t alloc;                      // allocation code, -1 none
    unsigned char used;
    unsigned char allocated;
    unsigned char fixednet;
    unsigned char joinable;
    char name[PK_MAXNAME + 1];
};

struct con_part {
    con_pin *pins;
    int npins;
    char (*alts)[PK_MAXNAME + 1];       // alternative packages
    int nalts, capalts;
    pk_attrlist attrs;
    int32_t partequ;
    unsigned char requested;
    unsigned char multigate;
    char package[PK_MAXNAME + 1];
    unsigned char virt;
    unsigned char purelog;
    char name[PK_MAXNAME + 1];
};

struct llib_entry {
    int32_t partequ;
    int32_t alloc;
    int32_t gatebase;                   // -1 until the first swap record
    int32_t nextgate;
    llib_entry *main;                   // main part of a sub part, else null
    unsigned char mainflag;
    unsigned char virt;
    unsigned char purelog;
    unsigned char nooverride;
    unsigned char sub;                  // head record 16
    char package[PK_MAXNAME + 1];
    char libname[PK_MAXNAME + 1];
    char reqpkg[PK_MAXNAME + 1];        // requested package of the key, ""
    char mainlib[PK_MAXNAME + 1];       // library name of a sub's main part
};

struct log_pin {
    int32_t phys;                       // -1 unassigned, -2 bus pin alone
    unsigned char bus;
    char name[PK_MAXNAME + 1];
};

struct log_part {
    log_pin *pins;
    int npins, cappins;
    con_part *cpart;
    llib_entry *llib;
    unsigned char toplevel;
    char name[PK_MAXNAME + 1];
};

struct old_tree {
    int32_t treenum;                    // -1: the number is not kept
    char name[PK_MAXNAME + 1];
};

struct xlt_entry {
    char intname[PK_MAXNAME + 1];
    char genname[PK_MAXNAME + 1];
};

struct des_entry {
    int32_t inst;                       // block instance, -1 a plan
    int32_t parent;                     // entry whose block call made it, -1
    unsigned char toplevel;
    unsigned char blockdef;
    char block[PK_MAXNAME + 1];
    char plan[PK_MAXNAME + 1];
};

struct pin_pair {
    char lpin[PK_MAXNAME + 1];
    char ppin[PK_MAXNAME + 1];
};

struct old_part_ass {
    char lname[PK_MAXNAME + 1];
    char pname[PK_MAXNAME + 1];
    pin_pair *pairs;
    int npairs;
};

struct old_package {
    char part[PK_MAXNAME + 1];
    char package[PK_MAXNAME + 1];
};

// A tag of a part name list: applied when the target is packed.
struct part_tag {
    int32_t kind;
    char pin[PK_MAXNAME + 1];
    char name[PK_MAXNAME + 1];
    char value[PK_MAXNAME + 1];
    char tagger[PK_MAXNAME + 1];        // plain name of the tagging part
};

// ---- Packing state ----------------------------------------------------------

extern con_tree **ctreel;
extern int ctreen;
extern con_part **cpartl;
extern int cpartn;
extern log_part **lpartl;
extern int lpartn;
extern llib_entry **llibpl;
extern int llibpn;
extern old_tree **otreel;
extern int otreen;
extern int32_t *patrnuml;
extern int patrnumn;
extern char (*aepartl)[PK_MAXNAME + 1];
extern int aepartn;
extern des_entry **desel;
extern int desn;
extern int curdes;             // entry of desel being packed, -1 none
extern old_part_ass **oldassl;
extern int oldassn;
extern old_package **ophpassl;
extern int ophpassn;

extern int32_t cnamecount;     // next generated "@%d" name
extern int32_t nextbinstid;    // next block instance
extern int32_t nexttreenum;    // next candidate net number
extern int32_t nextpartequc;
extern int32_t nextalcequc;

extern int errflag;            // something was reported in the current plan

// Files of a packing step: the design file (read/write), the library file
// (read) and the temporary copy of the plan netlist; -1 when closed.
extern ddb_handle workfile, libfile, netlfile;
extern char desfname[PK_MAXPATH + 1];   // design file, ".ddb" included
extern char libfname[PK_MAXPATH + 1];   // library file

// Resets every list and counter for a new run (files stay as they are).
void initliststat();
// initliststat, the files closed, the message texts and output seam back
// to their defaults (tests).
void pk_reset();
void pk_resetmsg();
// Sets the design and library file names; -1 when one is too long.
int pk_setfiles(const char *design, const char *library);

// ---- Reports (packmsg.cpp) --------------------------------------------------

typedef void (*pk_outfn)(void *ctx, const char *line);
// Every printed line goes to fn with ctx; null restores the default
// (standard output).
void pk_setoutput(pk_outfn fn, void *ctx);
void pk_print(const char *line);
// The message table "nettmsg" with its built-in texts, for loading.
lang_msg_entry *pk_msgtab();
const char *pk_msg(const char *key);
// Reports take their texts from tab (another program's table with the same
// report keys); null goes back to "nettmsg".
void pk_usemsgtab(lang_msg_entry *tab);
// Fills a message table (n rows and the end row) from sorted (key, text)
// pairs, each text copied into its buffer.
void pk_buildtab(const char *const (*defs)[2], int n, char (*texts)[LA_MAXTEXT + 1],
                 lang_msg_entry *tab);
// Remembers the item of the next report, cut to PK_MAXITEM characters.
void strerritem(const char *item);
// Prints the message of key with the item as "FEHLER : %s!"; errflag = 1.
void prterr(const char *key);
// Item report: strerritem(item), prterr(key).
void prtitem(const char *key, const char *item);
// "Fragliches Bauteil" for part, then the pin report of key for pin.
void prtpartpin(const char *part, const char *key, const char *pin);
// The database error text of d_errstat; always -1.
int dberr();
// "Zu wenig Speicherplatz"; always -1.
int nomem();

// ---- Nets (packnet.cpp) -----------------------------------------------------

// Index of the net of that name, -1 none (no '@' or bus handling).
int findnet(const char *name);
// The net of that name, created when new; '@' names are plan-internal
// unless notrans is set, a '.' makes a bus member. -1 after a report.
int getcon(const char *name, int notrans);
int getsimplecon(const char *name);
// A net of the previous physical netlist.
int addoldtree(const char *name, int32_t treenum);
// Plan pin connection: part and pin by full part name and pin name.
int storepincon(const char *part, const char *pin, int32_t plannum);
// Connects logical pin pin of lp to net (an index into ctreel).
void storestdcon(log_part *lp, int pin, int net);
int storebuscon(log_part *lp, int pin, int net, int connect);
// Joins two net numbers; 1 when anything changed.
int jointrnum(int32_t a, int32_t b);
int jointree(int i, int j);
// Gives net i the plan net number; joins it with a net of the same number.
int setplannum(int i, int32_t plannum);
// After all plans.
int combbusnets();
int updpincount();
void setpinwidth();
// Per plan.
void clrinpnet();
void freeintxlt();

// ---- Plans (packplan.cpp) ---------------------------------------------------

// Lists the plan netlists of the design file into desel.
int getdesnames();
int adddesent(int32_t inst, int toplevel, int blockdef, const char *block, const char *plan);
// Packs every plan and block instance, then joins buses, merges nets,
// sets pin widths and checks the assignments.
int packall();
int packdes(const char *plan, const char *block, int toplevel, int32_t inst);
int readlnet(const char *plan, const char *block, int toplevel, int32_t inst);
int chkpartpinass();
// Remembers a plain part name of a plan.
int addaepart(const char *name);

// ---- Library entries and part records (packlib.cpp, packattr.cpp) ----------

int storelogpart(const char *full, const char *plain, const char *libname, const char *block,
                 int toplevel, con_part **cp);
int getllibpart(const char *part, const char *libname, const char *req, llib_entry **e,
                const char **mainname);
int getonellibent(const char *part, const char *libname, const char *req, llib_entry **e);
int crealogpart(const char *full, llib_entry *e, con_part *cp, int toplevel,
                const char *mainname, const char *block);
// Index of the logical part of that full name, -1 none.
int findlogpart(const char *name);
// Index of the logical or physical pin of that name, -1 none.
int findlogpin(const log_part *lp, const char *name);
int findconpin(const con_part *cp, const char *name);
// Index of the physical part (virt, name), -1 none.
int findconpart(const char *name, int virt);
int findattr(const pk_attrlist *l, const char *name);
int addpartattr(con_part *cp, const char *name, const char *value);
int addpinattr(con_part *cp, int pin, const char *name, const char *value);
int addnetattr(con_tree *t, const char *netattr, const char *value, log_part *origin,
               const char *partattr);
// The current attribute list of the part being packed.
extern pk_attrlist curattrl;
int setattr(pk_attrlist *l, const char *name, const char *value);
void freeattrs(pk_attrlist *l);
// Tags of the plan and the parts packed in it.
int addtag(int32_t kind, const char *pin, const char *name, const char *value,
           const char *tagger);
int addplanpart(const char *plain, log_part *lp);
int applynettags();
void cleartags();

// ---- Physical parts and gates (packgate.cpp) -------------------------------

int findreqgate(const char *name, int32_t partequ, int32_t alloc, const char *package);
int findoldgate(const char *lname, int32_t partequ, int32_t alloc, const char *package);
int findfreegate(const char *lname, int32_t partequ, int32_t alloc, const char *package);
con_part *creavirtcpart(const char *name, int purelog);
con_part *newconpart(const char *name, const char *package, int32_t partequ, int virt,
                     int purelog);
int chkfreegate(const con_part *cp, int32_t alloc);
void prtallocgate(const char *name);
int logpinxlat(log_part *lp, llib_entry *e);
int logpinswap(log_part *lp, llib_entry *e);
void assutlogpins(log_part *lp);
int adjpinass(log_part *lp);
int pingateswap(log_part *lp, int a, int b);
void setalloccode(log_part *lp, llib_entry *e);
void adjphyslibname(con_part *cp);
// Physical part position in cpartl, -1 none.
int cpartindex(const con_part *cp);

// ---- Packager information (packinfo.cpp) -----------------------------------

int readcass(const char *design, const char *elname);
int writecass(const char *design, const char *elname);
// The previous assignment of a logical part, null none.
old_part_ass *findoldass(const char *lname);
// The previous package of a physical part, null none.
const char *findoldpkg(const char *part);

// ---- Outputs (packout.cpp) -------------------------------------------------

// Net names and numbers of the previous physical netlist elname (none is no
// error) into the previous-run nets.
int readcon(const char *design, const char *elname);
// The physical netlist elname and the logical view netlist (named by the
// caller elname + "_log"); both delete the connectivity elements first
// (l_deledcon of the layout model).
int writecon(const char *design, const char *elname);
int writelogcl(const char *design, const char *elname);
// Part name lists: lists of parts no plan holds deleted, the "$" records of
// every packed top-level part rewritten.
int updpartlists(const char *design);
int updatepart(int i);
// The free-pin list text file; reports "ASCII-Datei Schreibfehler".
int writepflist(const char *fname);

// Rewrites the part name list of part in h: the plan name and every record
// kept except code 2 (and code 3 when pins is set) records of attribute
// skip, then what fn(h, ctx) stores, then the end. -1 with d_errstat (a
// missing element is status 128).
typedef int (*pk_listfn)(ddb_handle h, void *ctx);
int pk_namelist(ddb_handle h, const char *part, const char *skip, int pins, pk_listfn fn,
                void *ctx);
// Reads the part name list of part whole, changing nothing; 0 or -1.
int pk_chknamelist(ddb_handle h, const char *part);

} // namespace packager

#endif
