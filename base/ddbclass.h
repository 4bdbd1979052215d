// Element class codes: with a name of at most 40 characters a class code keys
// every element of a design database file. The list is fixed suite-wide;
// every module names a class through these codes, never a bare number.
#ifndef BASE_DDBCLASS_H
#define BASE_DDBCLASS_H

#define DDB_CL_LAYOUT 100       // layout
#define DDB_CL_PART 101         // part
#define DDB_CL_PADSTACK 102     // padstack
#define DDB_CL_PAD 103          // pad
#define DDB_CL_TRACKS 150       // traces and vias of a layout
#define DDB_CL_LEVELS 151       // connectivity levels of a layout
#define DDB_CL_NETLIST 200      // physical netlist
#define DDB_CL_PACKINFO 201     // packager information
#define DDB_CL_ROUTJOB 300      // router job
#define DDB_CL_ROUTPARAM 301    // router parameters
#define DDB_CL_FONT 400         // font
#define DDB_CL_SETUP 401        // setup data
#define DDB_CL_PARAM 402        // parameter set
#define DDB_CL_APERTURE 500     // aperture table
#define DDB_CL_COLLAY 501       // colour table of the layout editor
#define DDB_CL_COLSCM 502       // colour table of the schematic editor
#define DDB_CL_COLCHIP 510      // colour table of the chip editor
#define DDB_CL_GDS 511          // GDS structure
#define DDB_CL_WINPOS 550       // window positions
#define DDB_CL_MESSAGES 700     // message table
#define DDB_CL_PLAN 800         // schematic plan
#define DDB_CL_SYMBOL 801       // symbol
#define DDB_CL_MARKER 802       // marker
#define DDB_CL_LABEL 803        // label
#define DDB_CL_PARTNAMES 850    // part name list
#define DDB_CL_LOGLIB 900       // logical library entry
#define DDB_CL_PLANNET 901      // plan netlist
#define DDB_CL_PININFO 902      // physical pin information
#define DDB_CL_CHIPLAYOUT 1000  // chip layout
#define DDB_CL_CHIPCELL 1001    // chip standard cell
#define DDB_CL_CHIPPIN 1002     // chip pin
#define DDB_CL_ULPROG 1200      // stored User Language program
#define DDB_CL_ULLIB 1201       // stored User Language library
#define DDB_CL_RULE 1400        // rule

#endif
