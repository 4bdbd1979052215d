// The message table "pathwizmsg" of the batch router: every dialog, prompt,
// status and menu text with its built-in German default. At start-up the
// texts of the element "pathwizmsg" of the message database replace them.
//
// Families: MSGMAIN00-09 main menu, MSGMAINH0-1 header lines, MSGDISP00-08
// display pull-down and popup, MSGOPT00-09 options, MSGCTL00-10 control
// (codes 300-310), MSGSTR00-13 strategy, MSGPOPnnLmm the lines of choice
// popup nn, MSGRERR* the router errors.
#include "classicrouter/pw/pw.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "graphics/hgrafmot.h"

namespace pathwiz {

namespace {

// Rows are {key, text} in free order: initpwmsg sorts them, so a new row can stand next to its
// family. Keys must differ, because std::sort gives equal keys no fixed order and a lookup could
// then meet either one. A text with conversions is handed to snprintf as the format itself, so the
// number, order and type of its conversions must fit the call: MSGPARFMT takes a string and three
// ints, MSGNEWZOOM a double. A text that replaces a default is bound by the same rule.
const char *const msgdefault[][2] = {
    {"MSGINVCALL", "Ungueltiger Aufruf!\n"},
    {"MSGMAINH0", "Pathwiz Router V4.0"},
    {"MSGMAINH1", "Batch Autorouter"},
    {"MSGMAIN00", "&Bilddarstellung"},
    {"MSGMAIN01", "Programm-Set&up"},
    {"MSGMAIN02", "Programm-Sta&rt"},
    {"MSGMAIN03", "&Voll-Autorouter"},
    {"MSGMAIN04", "&Optimierer"},
    {"MSGMAIN05", "&Einlesen Layout"},
    {"MSGMAIN06", "&Grafikeditor"},
    {"MSGMAIN07", "O&ptionen"},
    {"MSGMAIN08", "&Steuerung"},
    {"MSGMAIN09", "S&trategie"},
    {"MSGDISP00", "Bild&neuaufbau"},
    {"MSGDISP01", "&Zoom Uebersicht"},
    {"MSGDISP02", "Zoom &groesser"},
    {"MSGDISP03", "Zoom &kleiner"},
    {"MSGDISP04", "Farb&palette"},
    {"MSGDISP05", "Farben la&den"},
    {"MSGDISP06", "&Breitendarstellung"},
    {"MSGDISP07", "&Potentialanzeige"},
    {"MSGDISP08", "Keine &Aenderung"},
    {"MSGOPT00", "Routing&lagenzahl"},
    {"MSGOPT01", "&Aufloesung"},
    {"MSGOPT02", "Max. &Via-Zahl"},
    {"MSGOPT03", "Std. &Mindestabst."},
    {"MSGOPT04", "Std. Leiter&breite"},
    {"MSGOPT05", "V&ia Raster"},
    {"MSGOPT06", "Lagen&zuordnung"},
    {"MSGOPT07", "&Halbraster"},
    {"MSGOPT08", "Bahnen &Ongrid"},
    {"MSGOPT09", "Pi&n Anschluss"},
    {"MSGCTL00", "Programm&ende"},
    {"MSGCTL01", "Haupt&menue"},
    {"MSGCTL02", "Router Rest&art"},
    {"MSGCTL03", "&Optimierungszahl"},
    {"MSGCTL04", "&Router Cleanup"},
    {"MSGCTL05", "Optimierer &Cleanup"},
    {"MSGCTL06", "Rip-Up &Baumzahl"},
    {"MSGCTL07", "Rip-Up &Tiefe"},
    {"MSGCTL08", "Rip-Up Retr&ies"},
    {"MSGCTL09", "&SMD Via-Vorlegen"},
    {"MSGCTL10", "&Zwischenspeichern"},
    {"MSGSTR00", "V-Richtung &optim."},
    {"MSGSTR01", "&Via-Kosten"},
    {"MSGSTR02", "&Pinkanal-Kosten"},
    {"MSGSTR03", "V-R&ichtung-Kosten"},
    {"MSGSTR04", "&R-Aend.-Kosten"},
    {"MSGSTR05", "Pa&ck-Kosten"},
    {"MSGSTR06", "&Stat. Verteilung"},
    {"MSGSTR07", "&Bus-Abknickkosten"},
    {"MSGSTR08", "Abstand-&1-Kosten"},
    {"MSGSTR09", "Abstand-&2-Kosten"},
    {"MSGSTR10", "&Kreuzungskosten"},
    {"MSGSTR11", "Off-&Grid-Kosten"},
    {"MSGSTR12", "Vor&zugsraster"},
    {"MSGSTR13", "&Anti-Vorz.-Kosten"},
    {"MSGLBL00", "Anzahl Optimierungen"},
    {"MSGMAXROTREE", "Max. Rip-Up Baumzahl"},
    {"MSGLBL07", "Max. Rip-Up Tiefe"},
    {"MSGLBL08", "Max. Rip-Up Wiederholungen"},
    {"MSGLBL02", "Max. Anzahl Via's/Verb."},
    {"MSGLBLS01", "Via-Kosten"},
    {"MSGLBLS02", "Pinkanal-Kosten"},
    {"MSGLBLS03", "Anti-Vz.-Richtungs-Kosten"},
    {"MSGLBLS04", "Richtungsaenderungs-Kosten"},
    {"MSGLBLS05", "Packungs-Kosten"},
    {"MSGLBLS06", "Dynamische-Dichtestatistik-Kosten-Basis"},
    {"MSGLBLS07", "Bus-Abknickkosten"},
    {"MSGLBLS08", "Abstand-1-Kosten (0 oder 1 Raster)"},
    {"MSGLBLS09", "Abstand-2-Kosten (2 Raster)"},
    {"MSGLBLS10", "Kreuzungskosten"},
    {"MSGLBLS11", "Off-Grid-Routing-Kosten"},
    {"MSGLBLS12", "Vorzugsraster"},
    {"MSGLBLS13", "Anti-Vorzugsraster-Kosten"},
    {"MSGPOP00L00", " &2 Signallagen"},
    {"MSGPOP00L01", " &3 Signallagen"},
    {"MSGPOP00L02", " &4 Signallagen"},
    {"MSGPOP00L03", " &5 Signallagen"},
    {"MSGPOP00L04", " &6 Signallagen"},
    {"MSGPOP00L05", " &7 Signallagen"},
    {"MSGPOP00L06", " &8 Signallagen"},
    {"MSGPOP00L07", " &9 Signallagen"},
    {"MSGPOP00L08", "1&0 Signallagen"},
    {"MSGPOP00L09", "1&1 Signallagen"},
    {"MSGPOP00L10", "12 &Signallagen"},
    {"MSGPOP00L11", "Keine &Aenderung"},
    {"MSGPOP01L00", "1/&20 Zoll Std."},
    {"MSGPOP01L01", "1/&40 Zoll Std."},
    {"MSGPOP01L02", "1/&50 Zoll Std."},
    {"MSGPOP01L03", "1/&60 Zoll Std."},
    {"MSGPOP01L04", "1/&80 Zoll Std."},
    {"MSGPOP01L05", "1/&100 Zoll Std."},
    {"MSGPOP01L06", "1/40 Zoll o.Vs."},
    {"MSGPOP01L07", "1/60 Zoll o.Vs."},
    {"MSGPOP01L08", "1/80 Zoll o.Vs."},
    {"MSGPOP01L09", "1/100 Zoll &m.Vs."},
    {"MSGPOP01L10", "Anderes &Raster"},
    {"MSGPOP01L11", "Keine &Aenderung"},
    {"MSGPOP02L00", "&Rasterfrei"},
    {"MSGPOP02L01", "1/&10 Zoll"},
    {"MSGPOP02L02", "1/&20 Zoll"},
    {"MSGPOP03L00", "&Standard 1:1"},
    {"MSGPOP03L01", "&Halbraster 1:2"},
    {"MSGPOP04L00", "&Keine Festlegung"},
    {"MSGPOP04L01", "Nur &Ongrid Bahnen"},
    {"MSGPOP05L00", "Pin-Ecken &frei"},
    {"MSGPOP05L01", "Pin-Ecken &sperren"},
    {"MSGPOP06L00", "Rip-Up Cleanup &Aus"},
    {"MSGPOP06L01", "Rip-Up &Cleanup Ein"},
    {"MSGPOP07L00", "Optim. Cleanup &Aus"},
    {"MSGPOP07L01", "Optim. &Cleanup Ein"},
    {"MSGPOP08L00", "Via Vorlegen &Aus"},
    {"MSGPOP08L01", "&Via Vorlegen Ein"},
    {"MSGPOP09L00", "Zw. Speichern &Aus"},
    {"MSGPOP09L01", "Zw. &Speichern Ein"},
    {"MSGPOP10L00", "&Normal"},
    {"MSGPOP10L01", "&Vorzugsrichtung"},
    {"MSGPOP10L02", "&Diagonal"},
    {"MSGPOP11L00", "&Markierungskreuz"},
    {"MSGPOP11L01", "&Schwerpunkt Linie"},
    {"MSGNOTIMPL", "Nicht implementiert!"},
    {"MSGNOTLOADED", "Die Daten sind noch nicht geladen!"},
    {"MSGNEWZOOM", "Neuer Zoomfaktor : %4.2f"},
    {"MSGBADPOS", "Ungueltige Position!"},
    {"MSGASKCOLLAY", "Lage (1..100/(A)lle/(U)mrandung/(F)ehlende) ? "},
    {"MSGNOPICK", "Kein Pick Element gefunden!"},
    {"MSGASKCTAB", "Elementname ? "},
    {"MSGCTABLOADED", "Farbpalette geladen!"},
    {"MSGASKWIDE", "Bahnen Breitendarstellung ab (%5.2fmm) ? "},
    {"MSGCHAINERR", "Aufruf des Programmmoduls fehlgeschlagen!"},
    {"MSGNOCHANGE", "Aenderung jetzt nicht mehr moeglich!"},
    {"MSGCURLAY", "Derzeitige Anzahl Signallagen : %d."},
    {"MSGNEWLAY", "Neue Anzahl Signallagen : %d."},
    {"MSGASKGRID", "Neues Routing-Raster (%5.2fmm) ? "},
    {"MSGTRCPAR", "Die Bahnparameter wurden geaendert."},
    {"MSGASKMINDIST", "Neuer Standard-Mindestabstand (%5.2fmm) ? "},
    {"MSGMDSMALL", "Akzeptiert fuer kleinere Leiterbreite."},
    {"MSGMDOK", "Der neue Mindestabstand wurde akzeptiert."},
    {"MSGASKSTDWIDTH", "Neue Standard-Leiterbreite (%5.2fmm) ? "},
    {"MSGSWSMALL", "Akzeptiert fuer kleineren Mindestabstand."},
    {"MSGSWOK", "Die neue Leiterbreite wurde akzeptiert."},
    {"MSGPARFMT", "%s : %d (%d..%d) ? "},
    {"MSGVALOK", "Der neue Wert wurde akzeptiert."},
    {"MSGLAYLINE", "(%2d) : %s"},
    {"MSGLAYT0", "Sperr."},
    {"MSGLAYT1", "Horiz."},
    {"MSGLAYT2", "Vert."},
    {"MSGLAYT3", "Alle"},
    {"MSGASKLAYER", "Zu modifizierende Lage ? "},
    {"MSGASKLAYTYP", "Neuer Typ der Lage (S/H/V/A/-) ? "},
    {"MSGMANYLAY", "Es sind zu viele Signallagen definiert!"},
    {"MSGFEWLAY", "Es sind zu wenige Signallagen definiert!"},
    {"MSGFULLSTART", "Vollrouter gestartet!"},
    {"MSGOPTSTART", "Optimierer gestartet!"},
    {"MSGLOADSTART", "Lader gestartet!"},
    {"MSGIPSTART", "Initialrouter Einzeldurchgang gestartet!"},
    {"MSGSVPSTART", "Initialrouter SMD Via Plazierung gestartet!"},
    {"MSGCPSTART", "Initialrouter alle Durchgaenge gestartet!"},
    {"MSGRPSTART", "Rip-Up Router gestartet!"},
    {"MSGPASSNONE", "---"},
    {"MSGPASSEND", "Keine &Aenderung"},
    {"MSGASKPASS", "Neuer Pass (E/V/I/S/C/R/O/-) ? "},
    {"MSGASKCHAN", "Kanalbreite ? "},
    {"MSGASKVMAX", "Aktuelles Via-Max./Verbindung ? "},
    {"MSGASKOPTN", "Aktuelle Anzahl Optimierungen ? "},
    {"MSGST0", "Interner Ablauf :"},
    {"MSGST2", "Rip-Up....: %5d"},
    {"MSGST3", "RU.Max....: %5d"},
    {"MSGST4", "Channel...: %5d"},
    {"MSGST5", "Via-Limit.: %5d"},
    {"MSGST6", "RU.Routes.: %5d"},
    {"MSGSTATE0", "> Routen.       "},
    {"MSGSTATE1", "> Rip-Up Suche. "},
    {"MSGSTATE2", "> Sichern.      "},
    {"MSGSTATE3", "> Bildaufbau.   "},
    {"MSGSTATE4", "> Pattern Suche."},
    {"MSGSTATE5", "> Pinswap Suche."},
    {"MSGSTLINE", "Max. %d von %d Routes (Pins:%d,Vias:%d)"},
    {"MSGRERRPAR", "Die Options-Vorgaben widersprechen sich!"},
    {"MSGRERRPREV", "Abbruch aufgrund vorangegangener Fehler!"},
    {"MSGRERRINT", "Interner Fehler =%d= ! (Bitte Melden!)"},
    {"MSGRERRSWAP", "Fehler beim Zugriff auf die VM-Datei!"},
    {"MSGRERRPOLY", "Fehlerhafte Polygondaten!"},
    {"MSGRERRDSTK", "Pad-Stack doppelt definiert (%s) !"},
    {"MSGRERRNSTK", "Pad-Stack nicht gefunden (%s) !"},
    {"MSGRERRDPAD", "Pad doppelt definiert (%s) !"},
    {"MSGRERRBPIN", "Pin ausserhalb der Umrandung (%s) !"},
    {"MSGRERRTMCOP", "Zu viele Kupferflaechen-Potentiale!"},
    {"MSGRERRNPIN", "Pin nicht gefunden (%s) !"},
    {"MSGRERRPTREE", "Pin an mehreren Netzen angeschlossen (%s) !"},
    {"MSGRERRIVCON", "Netz ungueltig, zu wenige Pins (%s) !"},
    {"MSGRERRSCCOP", "Pin Kurzschluss mit Kupferflaeche (%s) !"},
    {"MSGRERRSCPIN", "Pin Kurzschluss mit anderem Pin (%s) !"},
    {"MSGRERRVSTK", "Via Pad-Stack als Via ungeeignet!"},
    {"MSGRERRBPATH", "Leiterbahn ausserhalb der Umrandung!"},
    {"MSGRERRBVIA", "Via ausserhalb der Umrandung!"},
    {"MSGRERRDCON", "Netznummer doppelt vergeben (%s) !"},
    {"MSGRERRNVIA", "Fehlende Standard-Via Definition!"},
    {"MSGRERRDPART", "Bauteil doppelt definiert!"},
    {"MSGRERRNPART", "Bauteil nicht gefunden!"},
    {"MSGRERRNPPIN", "Bauteilpin nicht gefunden!"},
    {"MSGRERRDSWAP", "Pin/Gate-Swap doppelt definiert!"},
    {"MSGRERRNCON", "Verbindung nicht gefunden!"},
    {"MSGRERROTHER", "Allgemeiner Routerfehler!"},
};

// The count follows the initialiser, so adding or dropping a row needs no number changed by hand.
constexpr int NDEF = sizeof msgdefault / sizeof msgdefault[0];
// Equality is allowed because pwmsgtab has one entry more than PW_NMSG: with NDEF equal to PW_NMSG
// the end mark still fits at index NDEF. With more rows initpwmsg would write past both arrays, so
// the build stops instead.
static_assert(NDEF <= PW_NMSG, "the message table is too small");

// Static storage for the texts, one row per table entry and in the same sorted order, with room
// for LA_MAXTEXT characters and the terminating null. The entries of pwmsgtab point into it, so it
// has to live as long as the table. Rows from NDEF on stay empty.
char msgtext[PW_NMSG][LA_MAXTEXT + 1];

} // namespace

// Sorted by key in strcmp order and closed by an entry with a null text and an empty key, for
// which the extra element is reserved. Until initpwmsg has run, the table is all zero, so its
// first entry already looks like the end mark.
lang_msg_entry pwmsgtab[PW_NMSG + 1];

// Fills pwmsgtab with the defaults in key order. It has to run before the first pwmsg call and
// before texts are replaced, since a later call puts the built-in texts back. The first entry
// becomes MSGASKCHAN and the last one before the end mark MSGVALOK, wherever their rows stand in
// msgdefault.
void initpwmsg()
{
    // Row numbers are sorted instead of the rows, because msgdefault is constant: order[i] is the
    // row that goes to place i of the table.
    int order[NDEF];
    for (int i = 0; i < NDEF; i++)
        order[i] = i;
    // strcmp compares bytes, so digits come before capital letters: MSGMAIN00 to MSGMAIN09 precede
    // MSGMAINH0, and MSGST6 precedes MSGSTATE0.
    std::sort(order, order + NDEF,
              [](int a, int b) { return strcmp(msgdefault[a][0], msgdefault[b][0]) < 0; });
    for (int i = 0; i < NDEF; i++) {
        // The text goes through "%s" so that its own conversions are copied and not carried out:
        // the %4.2f of MSGNEWZOOM must still be there when the message is shown. A text longer
        // than LA_MAXTEXT is cut, which could also cut a conversion in half.
        snprintf(msgtext[i], sizeof msgtext[i], "%s", msgdefault[order[i]][1]);
        // The entry points at the writable copy, not at the literal in msgdefault.
        pwmsgtab[i].text = msgtext[i];
        // The key is copied into the entry itself. One that is too long for the field would be cut
        // and would no longer equal the name used in the calls.
        snprintf(pwmsgtab[i].key, sizeof pwmsgtab[i].key, "%s", msgdefault[order[i]][0]);
    }
    // The end mark follows the last default directly, at NDEF and not at PW_NMSG, so that a search
    // does not run on into unused entries.
    pwmsgtab[NDEF].text = nullptr;
    pwmsgtab[NDEF].key[0] = 0;
}

// The result is never null: an unknown key gives an empty string. Callers therefore use it
// unchecked as a format or as a %s argument, and a misspelt key shows up as an empty text, not as
// a crash.
const char *pwmsg(const char *key)
{
    const char *t = la_findmsg(pwmsgtab, key);
    return t ? t : "";
}

// Passes the text on as it stands, without formatting, so it suits keys whose text has no
// conversions. The three functions below each fill in one argument of a given type.
void pwdialog(const char *key)
{
    hg_prtdialog(pwmsg(key));
}

// For texts with a single int conversion: MSGNEWLAY with 4 gives "Neue Anzahl Signallagen : 4.". A
// %s or %f in the text would read the argument wrongly.
void pwdialogd(const char *key, int v)
{
    char t[HG_MAXDIALTEXT + 1];
    // A result longer than the dialog line is cut at HG_MAXDIALTEXT characters and stays
    // null-terminated.
    snprintf(t, sizeof t, pwmsg(key), v);
    hg_prtdialog(t);
}

// The text may have one %s or no conversion at all, since snprintf ignores surplus arguments.
// ruterr relies on this: it passes the element name with every key of its table, though
// MSGRERRPAR, for one, has no place for it.
void pwdialogs(const char *key, const char *s)
{
    char t[HG_MAXDIALTEXT + 1];
    snprintf(t, sizeof t, pwmsg(key), s);
    hg_prtdialog(t);
}

// For texts with a single floating-point conversion: MSGNEWZOOM with 1.5 gives "Neuer Zoomfaktor :
// 1.50". An int must not be sent through pwdialogd to such a text, hence the separate function.
void pwdialogf(const char *key, double v)
{
    char t[HG_MAXDIALTEXT + 1];
    snprintf(t, sizeof t, pwmsg(key), v);
    hg_prtdialog(t);
}

} // namespace pathwiz
