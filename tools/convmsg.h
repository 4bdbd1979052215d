// Message rows that the netlist converters (linkxch, forinxl, wirexch)
// share: the parser's texts for a connection list and the closing texts.
#ifndef TOOLS_CONVMSG_H
#define TOOLS_CONVMSG_H

#define CONV_MSGROWS                                                          \
    {"MSGPERRRW", "Verbindungsliste Dateilesefehler"},                        \
        {"MSGPERRSTK", "Verbindungsliste Ausdruck zu komplex"},               \
        {"MSGPERRNFILE", "Verbindungsliste nicht gefunden"},                  \
        {"MSGPERRITLEN", "Verbindungsliste Dateielement zu lang"},            \
        {"MSGPERRSYNTX", "Syntaxfehler bei '%s' "},                           \
        {"MSGPERROTHER", "Allgemeiner Verbindungslisten-Analyser-Fehler"},    \
        {"MSGREADSTOP", "Abbruch ohne Veraenderung der Projektdatenbank.\n"}, \
        {"MSGWRITEFAIL", "Schreibfehler, die Datenbank ist gestoert!\n"}

#endif
