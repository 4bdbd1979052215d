// SQL statements on the relational tables of a design database file: the
// preparation of a file for tables and the running of one statement text,
// with selected fields (and help entries) delivered to a callback. Each call
// is self-contained: it opens the file when the statement's kind is known,
// builds and frees its state, and closes the file again, also when it
// fails (so a failed statement never leaves the file marked as changing).
// Only the status of the last call carries over.
//
// The parser (fsynstr.h) reports what it recognises as actions; the dp_
// functions here carry them out on the table operations (filerel.h) and the
// query evaluation (filequery.h).
//
// String literals are written in single quotes, a quote inside doubled
// ('it''s'); a backslash is an ordinary character. ds_quotestr makes such a
// literal from any text.
//
// Statuses of the last call (fr_errstat), with fr_errstring:
//   0        success                                  empty
//   2        more than 2000 pending parser states     -
//   3        parser stack underflow                   the last token
//   5        a token longer than 200 characters       -
//   6        syntax error                             the token where it occurred
//   7        any other parser failure                 -
//   8..16    database statuses 2, 3, 4, 5, 6, 8, 128, 129, 130
//   17..29   relational statuses 256..268
//   30       catalog format not supported (11)
//   31       any other database status
//   128      out of memory (1)
// For the database statuses fr_errstring holds the name involved: the file
// when it could not be opened or closed, else the table, field or key.
#ifndef BASE_FILESQL_H
#define BASE_FILESQL_H

#include "base/filerel.h"

#define FR_OK 0
#define FR_ESTACK 2
#define FR_EUNDER 3
#define FR_ETOKEN 5
#define FR_ESYNTAX 6
#define FR_EPARSE 7
#define FR_ECREATE 8
#define FR_EIO 9
#define FR_ENOHANDLE 10
#define FR_EMAGIC 11
#define FR_EDAMAGED 12
#define FR_ETYPE 13
#define FR_ENOKEY 14
#define FR_EKEYEXISTS 15
#define FR_ENOFILE 16
#define FR_EREL 17          // relational status s is FR_EREL + s - 256
#define FR_EFORMAT 30
#define FR_EDATABASE 31
#define FR_ENOMEM 128

extern int fr_errstat;
extern char fr_errstring[DDB_MAXNAME + 1];

// Prepares the file for tables (mode 1 creates it when missing): 0 when it
// was prepared now, 1 when it already was, -1 on failure.
int fr_init(const char *path, int mode);
// Runs one statement on the file; callback may be null. 0 or -1.
int fr_sqlcmd(const char *path, const char *statement, du_datafunc callback);

// Carries out one parser action (fsynstr.h): 0, or -1 with d_errstat.
int dp_action(int action, int arg, const char *text);

// Forgets every state of a statement (tests).
void fr_reset();

#endif
