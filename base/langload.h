// Message tables: every text a program shows lives in a table compiled into
// the program with its German default. At start-up the texts found in the
// message database ("language.dat" in the program directory, class 700, one
// element per table) replace the defaults, so wording changes need no
// rebuild. A missing file or table keeps the defaults.
//
// A table is an array of lang_msg_entry rows sorted by key in ascending byte
// order and ended by a row whose text is null. Code refers to a text through
// its buffer, so a load changes it everywhere.
//
// Message element (class 700), records:
//   1  string key (at most 14 characters), string text (escapes: \n \r \t,
//      a backslash and three octal digits for a byte, a backslash and any
//      other character for that character)
//   0  end of the table
//
// Texts are used as printf formats. A loaded text replaces a row's text only
// when its conversions (count, order and kind) equal those of the text it
// replaces, so a damaged or careless database can never make a program read
// arguments it was not given.
#ifndef BASE_LANGLOAD_H
#define BASE_LANGLOAD_H

#include "base/ddbclass.h"

#define LA_MAXTEXT 60        // characters of a text; longer loaded texts are cut
#define LA_MAXKEY 15         // characters of a key field
#define LA_MAXFNAME 40       // message file name
#define LA_MSGCLASS DDB_CL_MESSAGES

struct lang_msg_entry {
    char *text;              // buffer of LA_MAXTEXT + 1 bytes; null ends the table
    char key[LA_MAXKEY + 1];
};

// Loads the table's texts; on failure prints "ERROR: Language load failed!\n"
// on standard output and returns -1 (d_errstat tells why).
int la_loadlngtab(const char *tablename, lang_msg_entry *table);
// The same without the printed message.
int la_loadlexttab(const char *tablename, lang_msg_entry *table);
// Changes the message file name (cut to 40 characters).
void la_setlangfname(const char *filename);
// The text of key in a sorted table, or null.
const char *la_findmsg(const lang_msg_entry *table, const char *key);
// Resolves the escapes of one text in place.
void convmsgstr(char *text);
// 1 when two printf formats take the same arguments in the same order.
int la_sameformat(const char *a, const char *b);
// Back to "language.dat".
void la_reset();

#endif
