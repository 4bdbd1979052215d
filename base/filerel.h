// Relational tables inside design database files: named tables of typed
// fields, their rows, and an index on every field, all kept as keys and data
// records of the record level (not as elements). The table operations (du_)
// serve one statement at a time: the statement opens the file (du_open),
// loads the tables it names into descriptors (du_preptab), works, and closes
// the file (du_close), which frees every descriptor. Failures return -1 with
// the reason in d_errstat (record-level codes, or DU_E* 256..268) and the
// name involved in du_errstring.
//
// Key classes of the file:
//   class        key name               data record
//   4096         table name (1..40)     catalog record of the table
//   4097         "info"                 free-class list
//   4352..8191   "%010ld" row number    row record (the table's row class)
//   4352..8191   value key (below)      row list (a field's index class)
//
// Values inside these records:
//   lead byte            value
//   0x00..0x7F           integer, 7-bit two's complement
//   0x80..0xBF + 1       integer, 14-bit two's complement, big-endian
//   0xC0..0xDF + 3       integer, 29-bit two's complement, big-endian
//   0xE0 + 4             integer, 32-bit, big-endian
//   0xE3 + 8             real, IEEE double, big-endian
//   0xE4, bytes, 0       string (also dates, as "%4d%02d%02d": year, month, day)
//   0xF0 / 0xF3 / 0xF4   empty integer or boolean / empty real / empty string or date
// Integers are written in the shortest form (|v| <= 63 one byte, <= 8191
// two, < 2^28 four, else five) and read in any form; booleans are 0 and 1.
// A string read back holds at most 255 characters (status 258 beyond).
//
// Records:
//   free-class list  int count >= 1, then count classes ascending; the last
//                    one and every class above it up to 8191 are free, the
//                    others are single free classes. A new file holds [4352].
//   catalog          int format (1), int row class, per field: int type,
//                    int index class, string name (1..40); then int 1.
//   row              int row number, then every field's value or empty tag,
//                    in catalog order.
//   row list         int count, then the record addresses of the rows
//                    holding the key's value, ascending.
//
// Value keys (names of a field's index keys, at most 40 characters):
//   integer        "%010ld"; for a negative value every digit d after the
//                  sign becomes 9-d, so that keys sort in numeric order.
//                  Values of ten digits below zero would give a key one
//                  character longer that sorts out of order; they are keyed
//                  "-/" and their ten complemented digits, below all others.
//   float          "-" for a negative value, the biased exponent (4 digits),
//                  the 20 high fraction bits (7 digits), the 32 low fraction
//                  bits (10 digits); digits complemented for negative values.
//   string, date   "I" and the first 39 characters.
//   boolean        "T" or "F".
//   empty value    "N".
//
// Invariants:
//   1. Every row is in exactly one row list of each field's index: the list
//      of its value's key ("N" for an empty value). Deleting a row takes it
//      out of all of them, so no list names a record that is not a live row.
//   2. A class 4352..8191 is either free in the free-class list or the row
//      class of one table or the index class of one field.
//   3. Row lists are ascending without repeats and never empty (a key whose
//      last row goes is deleted).
//   4. tabl[0..tabuse] are the descriptors of the current statement; a table
//      named twice shares one descriptor (its usecount counts the names).
#ifndef BASE_FILEREL_H
#define BASE_FILEREL_H

#include <stdint.h>

#include "base/filesys.h"

#define DU_CATCLASS 4096       // catalog: one key per table
#define DU_INFOCLASS 4097      // the free-class list under DU_INFOKEY
#define DU_INFOKEY "info"
#define DU_FIRSTCLASS 4352     // row and index classes
#define DU_LASTCLASS 8191
#define DU_CATFORMAT 1         // catalog format written; 2 and above is status 11
#define DU_MAXSTR 255          // stored strings; longer is status 258
#define DU_ROWKEYLEN 10        // row keys "%010ld"
#define DU_STRKEYCHARS 39      // characters of a string in its value key
#define DU_LISTSTEP 100        // growth of row lists in memory

// Field types, and the value kinds besides them.
#define DU_TINT 2
#define DU_TFLOAT 3
#define DU_TSTRING 4
#define DU_TDATE 5
#define DU_TBOOL 6
#define DU_TEMPTY 15
#define DU_TFIELD 16
#define DU_CATEND 1            // ends the field list of a catalog record

// Lead bytes of the values (integers use the element stream forms).
#define DU_TAG_INT32 0xE0
#define DU_TAG_DOUBLE 0xE3
#define DU_TAG_STRING 0xE4
#define DU_TAG_NOINT 0xF0
#define DU_TAG_NODOUBLE 0xF3
#define DU_TAG_NOSTRING 0xF4

// Statuses of this layer (in d_errstat).
#define DU_ETYPE 256        // value type does not fit the field ("%s.%s")
#define DU_EVALUES 257      // more values than fields
#define DU_ELONGSTR 258     // a string longer than 255 characters
#define DU_EDELTABS 259     // a delete with a condition names several tables
#define DU_EOPTYPE 260      // operand types do not fit an operator
#define DU_ENOFIELD 261     // no such field (field name)
#define DU_EAMBIG 262       // field in more than one table (field name)
#define DU_EQUALIF 263      // qualifier not a table of the statement (table name)
#define DU_ETABEXISTS 264   // table already exists (table name)
#define DU_ENOCLASS 265     // no free key class left
#define DU_ENOTABLE 266     // table not found (table name)
#define DU_ESTOPPED 267     // the output callback stopped the output
#define DU_ENOROWS 268      // a delete with a condition selected no row

// A value: a literal, a field of the current row, or a result.
struct du_value {
    int kind;          // DU_T*; for a field slot the field's type
    int32_t ival;      // integers and booleans; the integer part of a number
    double dval;       // reals; the value of a number
    char *str;         // text of strings and dates, owned (m_malloc), or null
    int present;       // 0 for an empty value
};

struct du_field {
    int32_t iclass;                 // index class
    int type;                       // DU_TINT .. DU_TBOOL
    char name[DDB_MAXNAME + 1];
};

// Descriptor of a table named by the current statement.
struct du_table {
    char name[DDB_MAXNAME + 1];
    du_field *fields;
    int fieldn, fieldcap;
    int32_t rowclass;
    int32_t nextrow;                // next row number to insert: 0 until looked up, -1 exhausted
    char nextkey[DU_ROWKEYLEN + 1]; // its key text
    du_value *vals;                 // one slot per field: the current row or the row being built
    int valn;                       // fields assigned since du_valueinit
    int32_t recaddr;                // record of the current row, -1 for none
    int32_t rownum;                 // its row number
    int usecount;                   // how often the statement names the table
    struct du_scan *scan;           // rows read ahead by a scan (filerel.cpp), or null
    // Values a row read may leave undecoded (du_deferfields): per field 1
    // when it may; the current row's bytes and, per field, the place of a
    // value left undecoded (-1 for one decoded in vals).
    int defer;                      // du_deferfields is on
    unsigned char *lazy;
    int32_t *rowoff;
    const unsigned char *rowmem;
    int32_t rowlen;
    int pending;                    // 1 while values of the current row are left undecoded
};

// A list of record addresses in memory (a grow_list of step DU_LISTSTEP).
struct du_itemlist {
    int32_t *item;
    int n, cap;
};

// Receives selected fields and help entries: text (null for non-text types),
// integer, double, presence flag, field type, table name, field name,
// position. Returns 0 to go on; anything else stops the output (267).
typedef int (*du_datafunc)(const char *text, int32_t ival, double dval, int present, int type,
                           const char *table, const char *field, int pos);

// ---- Statement state --------------------------------------------------------

extern du_table **tabl;          // descriptors; the statement's are 0..tabuse
extern int tabn, tabcap;
extern int tabuse;               // last position in use, -1 for none
extern du_value curval;          // the pending value
extern char du_errstring[DDB_MAXNAME + 1];
extern du_datafunc curdatafunc;

// ---- Table operations -------------------------------------------------------

// Prepares a file for tables: 0 when the free-class list was written now, 1
// when the file already held one. Mode 1 creates a missing file, mode 0
// requires it. The file is closed again.
int du_init(const char *path, int mode);
// Opens a file for one statement (mode 0 read-only, 1 read/write) and clears
// the statement state.
ddb_handle du_open(const char *path, int mode);
// Frees the statement's descriptors and closes the file.
int du_close(ddb_handle h);
void du_setdatafunc(du_datafunc f);

// Creating a table: the name (264 when taken; takes the row class), each
// field (type DU_TINT..DU_TBOOL, name 1..40; takes its index class), then the
// catalog record.
int du_tabstart(ddb_handle h, const char *name);
int du_tabentry(ddb_handle h, int type, const char *name);
int du_tabend(ddb_handle h);
// Drops a table with its rows and indexes and frees its classes.
int du_tabdrop(ddb_handle h, const char *name);
// Loads a table named by the statement; returns its position in tabl.
int du_preptab(ddb_handle h, const char *name);
// The same for a statement that only reads rows: the next row number is
// not looked up (0) until a row is stored.
int du_preptabread(ddb_handle h, const char *name);

// Inserting a row into tabl[t]: empty every slot, then per value set the
// pending value and assign it to the next field, then store the row.
int du_valueinit(int t);
int du_strvalue(const char *text);
int du_numvalue(int32_t ipart, double value);
int du_datevalue(int day, int month, int year);
int du_boolvalue(int b);
int du_emptyvalue();
int du_tabaddvalue(int t);
int du_valueend(ddb_handle h, int t);

// Deletes every row of every table of the statement.
int du_deltabs(ddb_handle h);
// Deletes the rows a condition selected (record addresses of the statement's
// only table): 259 when the statement names more tables, 268 for no rows.
// The caller checks 259 with tabuse before selecting.
int du_delselected(ddb_handle h, const du_itemlist *rows);

// Listing through the callback: every table name, or every field of a table.
int du_help(ddb_handle h);
int du_helptab(ddb_handle h, const char *name);

// Releases the statement's descriptors (and a table under construction).
void du_freetabs();
// Frees everything and forgets the callback (tests).
void du_reset();

// ---- Rows, for the query evaluation -----------------------------------------

// Reads the row at a record address into tabl[t]'s slots and makes it the
// current row.
int du_readrec(ddb_handle h, int t, int32_t addr);
// Steps tabl[t] to its first row, or the row after the current one, in row
// number order, and reads it. Returns its record address, or -1 (128 after
// the last row).
int32_t du_firstrow(ddb_handle h, int t);
int32_t du_nextrow(ddb_handle h, int t);
// Deletes the current row of tabl[t] from every index, then the row itself.
int du_delrec(ddb_handle h, int t);
// While a select steps its rows, a row read from bytes held in memory needs
// to decode only the values that the condition reads: on (1) every field of
// tabl[t] may be left undecoded, except those named by du_needfield; off
// (0) every value is decoded again, as by default. Every value of the row
// is still checked as it is read, so a row fails where a full read fails.
void du_deferfields(int t, int on);
void du_needfield(int t, int f);
// Decodes the values that the last row read of tabl[t] left undecoded (the
// row's bytes stay until the next row of the table is read): 0, or -1 (1).
int du_completerow(int t);

// ---- Value keys and values --------------------------------------------------

// The index key of a value in a field of the given type (key holds at least
// DDB_MAXNAME + 1 bytes); "N" for an absent value.
void du_valuekey(int type, const du_value *v, char *key);
// The row key of a row number: "%010ld".
void du_rowkey(int32_t n, char *key);
// Parses a row key (exactly ten digits, at most 2^31 - 1): 0, or -1 with 6.
int du_parserowkey(const char *key, int32_t *n);
// Frees a value's text and makes it empty (kind DU_TEMPTY).
void du_clearvalue(du_value *v);

// A record being built in memory before it is written.
struct du_buf {
    unsigned char *p;
    int n, cap;
};
int du_putint(du_buf *b, int32_t v);
int du_putdbl(du_buf *b, double x);
int du_putstr(du_buf *b, const char *s);
// A field's value, or its empty tag when absent.
int du_putvalue(du_buf *b, int type, const du_value *v);
void du_freebuf(du_buf *b);

// ---- Row lists and the free-class list ---------------------------------------

// Reads a row list record (replacing, or appending to, the list); the read
// list must be ascending without repeats, else 6.
int readitemlist(ddb_handle h, int32_t addr, du_itemlist *l);
int readadditemlist(ddb_handle h, int32_t addr, du_itemlist *l);
// Writes the list as a new record; returns its address.
int32_t writeitemlist(ddb_handle h, const du_itemlist *l);
// Removes addr by bisection: 0, or -1 when absent (status 6).
int remitemlist(du_itemlist *l, int32_t addr);
// Inserts addr in ascending order: 0, or -1 when present (6) or out of memory (1).
int du_insitemlist(du_itemlist *l, int32_t addr);
// Appends without order (for lists gathered from several keys).
int du_additem(du_itemlist *l, int32_t addr);
// Sorts ascending and drops repeats.
void du_sortitemlist(du_itemlist *l);
// Ascending union and intersection of two ascending lists into out.
int oritemlists(const du_itemlist *a, const du_itemlist *b, du_itemlist *out);
int anditemlists(const du_itemlist *a, const du_itemlist *b, du_itemlist *out);
void du_freeitemlist(du_itemlist *l);

// Keeps copies of the row records of l from position `from` on whose
// block is in the cache, for du_readrec; du_forgetrows drops them (also
// done by du_freetabs). The file must not change while copies are kept.
void du_memorows(ddb_handle h, const du_itemlist *l, int from);
void du_forgetrows();

// Takes a class from the free-class list (265 when none is left).
int32_t getfreeclass(ddb_handle h);
// Returns a class to the free-class list.
int addfreeclass(ddb_handle h, int32_t c);

#endif
