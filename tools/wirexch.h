// Connection list conversion: reads a connection list (".con") that names a
// layout, defines its parts with their layout part (package) names and
// gives the connections in one of four notations, checks every pin against
// the pins of the part's layout part element (project database first, then
// the library), and stores the physical netlist of the layout with a
// free-pin list (".fre").
//
// What it keeps: one wx_model per run, passed to every action routine.
// Parts and nets are sorted by name and found by binary search; a part's
// pins are sorted by name too (the element's order is not trusted to be
// name order). Net numbers follow the order of creation from 0; a pin's
// net is -1 (not connected), -2 (collected for a net not known yet) or the
// net's number. Distances are database units (960 per inch).
//
// Text (keywords in capitals; names cut to 40 characters and lower-cased;
// a distance is millimetres, or inches when "$" follows the number):
//   LAYOUT <layout> ; PARTS { <part> : <package> ;
//                           | <base> ( <first> - <last> ) : <package> ; }
//   CONNECT { [ / <net> / { PRIORITY(n) | MINDIST(d) | ROUTWIDTH(d) } ]
//             <item> { = <item> } ; }       item: # <tree> | part . pin [ (d) ]
//   | CALAY { [ / <net> ] { part ( pin [ , d ] ) [ , ] } ; }
//   | RACAL . { ADD_TER part pin net . [ TER { part pin } . ] } END
//   | MARCONI { { part pin } [ ; <net> ] / }
//   END .
// A statement that names no net makes a net "@1", "@2", ...
//
// Physical netlist written (class 200, named after the layout) through the
// layout model's netlist records (layphys.h): per net its name, number,
// priority and minimum distance; per part its name and package; per pin its
// net (-1 none) and routing width.
// Every class 151 element (connectivity) of the project is deleted first.
//
// Free-pin list: "****\n\n", per part "%s : %s :\n" (name, package) and
// "  %s\n" per unconnected pin, "\n****\n", per net " /%s/ = %d;\n" (name,
// pin count), "\n****\n".
#ifndef TOOLS_WIREXCH_H
#define TOOLS_WIREXCH_H

#include "base/filesys.h"
#include "compilers/cmdframe.h"

namespace tools {

#define WX_MAXNAME 40
#define WX_NAMELIMIT 36
#define WX_MAXBASE 30          // base name of a numbered part range
#define WX_NONE -1             // pin not connected
#define WX_COLLECTED -2        // pin waits for its net

struct wx_pin {
    double width;              // 0 none
    int net;
    char name[WX_MAXNAME + 1];
};

struct wx_part {
    wx_pin *pins;
    int npins;
    char pkg[WX_MAXNAME + 1];
    char name[WX_MAXNAME + 1];
};

struct wx_net {
    double mindist;            // 0 none
    double routwidth;          // 0 none
    int number;
    int tree;                  // source tree number, -1 none
    int priority;              // 0 none
    int npins;
    char name[WX_MAXNAME + 1];
};

// A pin of the current statement: its part and pin index.
struct wx_pinref {
    int part, pin;
};

struct wx_model {
    wx_part *parts;
    int nparts, capparts;
    wx_net *nets;
    int nnets, capnets;
    wx_pinref *wait;           // pins collected before the net is known
    int nwait, capwait;
    ddb_handle proj, lib;      // where part elements are looked up, -1 none
    int curnet;                // index of the statement's net, -1 unknown
    wx_pinref curpin;          // the statement's last pin, part -1 none
    int gencount;              // generated net names "@%d"
    int cardinal;              // the last number
    int firstnum;              // first number of a part range
    double dist;               // the last distance
    char name[WX_MAXNAME + 1];       // the current name
    char partname[WX_MAXNAME + 1];   // the current part name
    char conpart[WX_MAXNAME + 1];    // the part of the connection
    char layout[WX_MAXNAME + 1];     // the layout (element) name
};

extern const compilers::cf_program wx_program;

void wx_init(wx_model *m);
void wx_free(wx_model *m);

// Index of the part or net of that name, -1 when there is none.
int wx_findpart(const wx_model *m, const char *name);
int wx_findnet(const wx_model *m, const char *name);

// Parses the file (isfile) or the text src into m (initialised first),
// looking part elements up in proj and lib (-1: not at all), then gives the
// nets' routing widths to their pins without one. 0, or -1 after the error
// lines.
int wx_read(wx_model *m, const char *src, int isfile, ddb_handle proj, ddb_handle lib);

// Stores the physical netlist into the project file (deleting the
// connectivity elements first). 0, or -1 after the database error line.
int wx_writenetlist(const wx_model *m, const char *project);

// Writes the free-pin list. 0 or -1.
int wx_writefree(const wx_model *m, const char *path);

// The whole program. 0 or -1.
int wx_main(int argc, char **argv);

} // namespace tools

#endif
