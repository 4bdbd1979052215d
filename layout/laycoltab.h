// Reader of the layout colour table element: class 501 in the layout
// editor's data file "vog.dat", read by every layout program into colour
// tables of its own sizes (the editor's frame keeps all four tables; the
// batch router only signal layers and the first special items).
//
// Element `lay_color_table` (class 501, keyed by the table's name): integer
// values in the element layer's compact encoding, records until code 0:
//   code  values                          meaning
//   1     n, n colours                    signal layers from layer 1 on
//   2     n, n colours                    special items from code -1 on
//   3     n, m, n x m colours by rows     documentary layers from layer 1
//                                         on, m sides each
//   4     n, n colours                    power layers from power layer 1 on
//   0     -                               end
// Read in any order with any counts: entries past a destination table (or
// of a table the reader was given none for) are read and dropped, and
// entries without a record keep their values (nothing is cleared first). A
// colour outside -16 .. 15 is stored as 0. A special record with n = 10 is
// the older form without the inner-layers item: codes -6 .. -10 move to
// -7 .. -11 and -6 takes the colour of -1 (as far as the special table
// reaches). Another record code, or a negative count, is damaged structure
// (status 6); the entries read before stay.
#ifndef LAYOUT_LAYCOLTAB_H
#define LAYOUT_LAYCOLTAB_H

#define LAY_COLCLASS 501            // class of a colour table element
#define LAY_DOCSIDES 3              // sides of a documentary layer

// Where a read puts the colours: each table with its number of entries (0
// with a null table drops that record's colours).
struct lay_coltabs {
    int *sig;                       // signal layers
    int nsig;
    int *spc;                       // special items, entry -code - 1
    int nspc;
    int (*doc)[LAY_DOCSIDES];       // documentary layers by side
    int ndoc;
    int *pow;                       // power layers
    int npow;
};

// Reads table `name` of file `path` into the tables of t: 0, or -1 with
// d_errstat (the file or the table missing, a failed read, damaged
// structure).
int lay_loadcoltab(const char *path, const char *name, const lay_coltabs *t);
// The colour stored for col: col when it is within -16 .. 15, else 0.
int lay_colvalue(int col);

#endif
