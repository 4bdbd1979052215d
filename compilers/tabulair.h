// List generator: compiles a list description script into a command tree,
// reads the physical netlist (class 200) of a layout job into a small model
// of nets, parts, pins and part attributes, and runs the tree, writing a
// text list named after the project with the script's extension.
//
// What it keeps (module-level, one script and one netlist per process):
//   - the command tree (tb_cmd lists, one per block) with its print items,
//     built by the action routines; the output extension;
//   - the netlist model (tb_net, tb_part, tb_pin) and the attribute
//     instances: one per distinct (name, value) over all parts, with the
//     number of parts carrying it, in order of first occurrence (parts in
//     element order, each part's attributes in name order).
//
// Invariants:
//   1. A part's attributes are sorted by name, names unique; every part has
//      "$plname" with its package name.
//   2. Every part attribute's inst indexes its (name, value) instance.
//   3. Each command's range kind passed the nesting rules at compile time,
//      and every value in its items lies inside a loop of a fitting range.
//
// Command kinds: 1 clear counter, 2 count up, 3 loop, 4 condition, 5 print,
// 6 list print. Range kinds: 1 instances of one attribute, 2 nets, 3 parts,
// 4 attributes of the current part, 5 pins. Value ids (type): 1 "$" name
// (string), 2 ATTRIBCOUNT (int), 3 ATTRIBNAME, 4 ATTRIBVALUE, 5 COUNTVALUE
// (int), 6 FREEPINS (int), 7 MINDIST (float), 8 NETNAME, 9 NETNUMBER (int),
// 10 NETPINCOUNT (int), 11 PARTATTRIBCOUNT (int), 12 PARTNAME, 13 PINNAME,
// 14 PINWIDTH (float), 15 PINCOUNT (int), 16 PRIORITY (int), 17 PROJECTNAME.
// Comparisons: 1 equal, 2 exists, 3 greater, 4 greater or equal, 5 less,
// 6 less or equal, 7 not equal.
#ifndef COMPILERS_TABULAIR_H
#define COMPILERS_TABULAIR_H

#include "compiler/ulsyntax/ulsyntax.h"
#include "compilers/cmdframe.h"

namespace compilers {

#define TB_MAXNAME 40
#define TB_MAXFNAME 36
#define TB_MAXEXT 4
#define TB_NETCLASS 200
#define TB_MMSCALE 37.795275590551185   // database units per millimetre
#define TB_INCHSCALE 960.0              // database units per inch

// s_errstat of the compile errors.
#define TB_ERREXT 3
#define TB_ERRRANGE 4
#define TB_ERRFORM 5
#define TB_ERRATTR 6

struct tb_item {
    int kind;                   // 1 text, 2 built-in value, 3 part attribute
    char text[S_MAXTOKEN + 1];  // text, or the attribute name ("$" + name)
    int value;                  // value id
    int len, haslen;            // field length (negative: left-aligned)
    int dec, hasdec;
    int zero;
    double scale;
    tb_item *next;
};

struct tb_cmd {
    int kind, range;
    int parent, innets;         // loops: the enclosing loop's range, and
                                // whether a loop over nets encloses it
    char rangeattr[TB_MAXNAME + 2];  // range 1: "$" + name
    tb_item *elems, *seps;
    struct tb_cmd *body, *elselist;
    int vtype;                  // condition: 0 string, 1 integer, 2 float
    int cmp;
    int lval, rval;             // value ids, rval 0: the constant
    char lattr[TB_MAXNAME + 2], rattr[TB_MAXNAME + 2];
    char sconst[S_MAXTOKEN + 1];
    long iconst;
    double fconst;
    struct tb_cmd *next;
};

struct tb_net {
    double mindist;
    int treenum, priority, pincount;
    char name[TB_MAXNAME + 1];
};

struct tb_pin {
    double width;
    int treenum;
    char name[TB_MAXNAME + 1];
};

struct tb_attr {
    char name[TB_MAXNAME + 1];
    char value[TB_MAXNAME + 1];
    int inst;                   // its instance
};

struct tb_part {
    tb_pin *pins;
    int pinn, pincap;
    int freepins;
    tb_attr *attrs;
    int attrn, attrcap;
    char package[TB_MAXNAME + 1];
    char name[TB_MAXNAME + 1];
};

struct tb_inst {
    char name[TB_MAXNAME + 1];
    char value[TB_MAXNAME + 1];
    int count;
};

// The compiled script.
extern tb_cmd *tb_top;
extern char tb_ext[TB_MAXEXT + 1];

// The netlist model.
extern tb_net *tb_nets;
extern int tb_netn;
extern tb_part *tb_parts;
extern int tb_partn;
extern tb_inst *tb_insts;
extern int tb_instn;

// The program's description for the frame.
extern const cf_program tb_program;

// The type of value id: 0 string, 1 integer, 2 float.
int tb_valtype(int id);

// Compiles the script file (or text) into the command tree; prints every
// error. 0, or -1 after the error lines.
int tb_compilefile(const char *path);
int tb_compiletext(const char *text);

// Reads the physical netlist `job` of the project database file. 0, or -1
// with d_errstat (an unknown record code is 6).
int tb_readnet(const char *project, const char *job);

// Runs the command tree into the file path (written anew), with job as the
// project name value. 0, or -1 after the write error line.
int tb_writelist(const char *path, const char *job);

// Frees the command tree (tb_freescript) or it and the netlist model.
void tb_freescript(void);
void tb_reset(void);

// The whole program: banner, arguments, read, write, closing line. 0 or -1.
int tb_main(int argc, char **argv);

} // namespace compilers

#endif
