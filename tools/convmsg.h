// What the netlist converters (linkxch, forinxl, wirexch) share: the
// parser's texts for a connection list, the closing texts, and the opening
// of the project for the read.
#ifndef TOOLS_CONVMSG_H
#define TOOLS_CONVMSG_H

#include "base/filesys.h"

#define CONV_MSGROWS                                                          \
    {"MSGPERRRW", "Verbindungsliste Dateilesefehler"},                        \
        {"MSGPERRSTK", "Verbindungsliste Ausdruck zu komplex"},               \
        {"MSGPERRNFILE", "Verbindungsliste nicht gefunden"},                  \
        {"MSGPERRITLEN", "Verbindungsliste Dateielement zu lang"},            \
        {"MSGPERRSYNTX", "Syntaxfehler bei '%s' "},                           \
        {"MSGPERROTHER", "Allgemeiner Verbindungslisten-Analyser-Fehler"},    \
        {"MSGREADSTOP", "Abbruch ohne Veraenderung der Projektdatenbank.\n"}, \
        {"MSGWRITEFAIL", "Schreibfehler, die Datenbank ist gestoert!\n"}

namespace tools {

// Opens the project database for a converter's read: it must be a database
// that can be written (created when missing), and it is read only while
// the source is parsed. *created receives 1 when the call created the file
// (a failed read then removes it again, cf_dropcreated). The read-only
// handle, or -1 after the database error line and "MSGREADSTOP" (a file
// the call created is removed then).
ddb_handle conv_openproject(const char *db, int *created);

} // namespace tools

#endif
