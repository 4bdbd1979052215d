// The message table "kolbrinmsg": the layout editor's texts that the frame
// shows (taken from the editor's built-in table), under the router's own
// texts, which replace an editor text of the same key. Sorted by key at
// start-up; the message database replaces the defaults as in every program.
//
// Families of the router's own keys: MSGMAIN00-09 the main menu, MSGKPLC,
// MSGKRUT, MSGKINT, MSGKOPT, MSGKCTL, MSGKSTR, MSGKPAR, MSGKDIV the
// pull-downs 2 to 9 in line order; MSGKPnnnLmm line mm of popup nnn;
// MSGKLnnn the label of the kernel parameter of code nnn; MSGAR* the
// router's dialogs, MSGARERRnnn the texts of the kernel's status nnn,
// MSGARSTn the status popup's lines.
#include "routerprog/kolb/kolbrin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "graphics/hgrafmot.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vogframe.h"
#include "routerprog/plcbind/plcbind.h"

namespace kolbrin {

namespace {

// Each row is a key and its text. The rows may stand in any order, since initmsgtab sorts the
// finished table, but a key must occur only once because nothing removes a second row.
// Placeholders are tied to the caller: MSGARCURLAY gets its number from kbdialogd, while
// echgrutpar fills MSGARPARQ with label, current value, lower limit and upper limit, in that
// order. MSGARPT0 to MSGARPT7 and MSGARDIR0 to MSGARDIR3 are picked by index, so their last digit
// has to match the pass type or the layer direction.
const char *const owndefault[][2] = {
    {"MSGARACCEPT", "Der neue Wert wurde akzeptiert."},
    {"MSGARBADPART", "Die Bauteil-Definitionen sind ungeeignet!"},
    {"MSGARBADSTK", "Die Padstack-Definitionen sind ungeeignet!"},
    {"MSGARCHAN", "Kanalbreite ? "},
    {"MSGARCOSTT", "Router Kostenfaktoren :"},
    {"MSGARCP", "Initialrouter alle Durchgaenge gestartet!"},
    {"MSGARCURLAY", "Derzeitige Anzahl Signallagen : %d."},
    {"MSGARDIR0", "Sperr."},
    {"MSGARDIR1", "Horiz."},
    {"MSGARDIR2", "Vert."},
    {"MSGARDIR3", "Alle"},
    {"MSGARERR003", "Die Options-Vorgaben widersprechen sich!"},
    {"MSGARERR004", "Abbruch aufgrund vorangegangener Fehler!"},
    {"MSGARERR005", "Interner Fehler =%d= ! (Bitte Melden!)"},
    {"MSGARERR006", "Fehler beim Zugriff auf die VM-Datei!"},
    {"MSGARERR128", "Fehlerhafte Polygondaten!"},
    {"MSGARERR129", "Pad-Stack doppelt definiert (%s) !"},
    {"MSGARERR130", "Pad-Stack nicht gefunden (%s) !"},
    {"MSGARERR131", "Pad doppelt definiert (%s) !"},
    {"MSGARERR132", "Pin ausserhalb der Umrandung (%s) !"},
    {"MSGARERR133", "Zu viele Kupferflaechen-Potentiale!"},
    {"MSGARERR134", "Pin nicht gefunden (%s) !"},
    {"MSGARERR135", "Pin an mehreren Netzen angeschlossen (%s) !"},
    {"MSGARERR136", "Netz ungueltig, zu wenige Pins (%s) !"},
    {"MSGARERR137", "Pin Kurzschluss mit Kupferflaeche (%s) !"},
    {"MSGARERR138", "Pin Kurzschluss mit anderem Pin (%s) !"},
    {"MSGARERR139", "Via Pad-Stack als Via ungeeignet!"},
    {"MSGARERR140", "Leiterbahn ausserhalb der Umrandung!"},
    {"MSGARERR141", "Via ausserhalb der Umrandung!"},
    {"MSGARERR142", "Netznummer doppelt vergeben (%s) !"},
    {"MSGARERR143", "Fehlende Standard-Via Definition!"},
    {"MSGARERR144", "Bauteil doppelt definiert!"},
    {"MSGARERR145", "Bauteil nicht gefunden!"},
    {"MSGARERR146", "Bauteilpin nicht gefunden!"},
    {"MSGARERR147", "Pin/Gate-Swap doppelt definiert!"},
    {"MSGARERR148", "Verbindung nicht gefunden!"},
    {"MSGARERRGEN", "Allgemeiner Routerfehler!"},
    {"MSGARFEWLAY", "Es sind zu wenige Signallagen definiert!"},
    {"MSGARFULL", "Vollrouter gestartet!"},
    {"MSGARGRID", "Neues Routing-Raster (%5.2fmm) ? "},
    {"MSGARIP", "Initialrouter Einzeldurchgang gestartet!"},
    {"MSGARLAYQ", "Zu modifizierende Lage ? "},
    {"MSGARLAYTYPE", "Neuer Typ der Lage (S/H/V/A/-) ? "},
    {"MSGARLOAD", "Lader gestartet!"},
    {"MSGARMANYLAY", "Es sind zu viele Signallagen definiert!"},
    {"MSGARMDOK", "Der neue Mindestabstand wurde akzeptiert."},
    {"MSGARMDSMALL", "Akzeptiert fuer kleinere Leiterbreite."},
    {"MSGARMINDIST", "Neuer Standard-Mindestabstand (%5.2fmm) ? "},
    {"MSGARNEWLAY", "Neue Anzahl Signallagen : %d."},
    {"MSGARNOBORD", "Die Platinenumrandung fehlt!"},
    {"MSGARNOCHG", "Aenderung jetzt nicht mehr moeglich!"},
    {"MSGARNOCON", "Die Verbindungsliste fehlt!"},
    {"MSGAROPT", "Optimierer gestartet!"},
    {"MSGAROPTCNT", "Aktuelle Anzahl Optimierungen ? "},
    {"MSGARPARQ", "%s : %d (%d..%d) ? "},
    {"MSGARPARTMISS", "Bauteile fehlen oder sind vom falschen Typ!"},
    {"MSGARPASSQ", "Neuer Pass (E/V/I/S/C/R/O/-) ? "},
    {"MSGARPINNOCON", "Fuer diesen Pin existiert keine Verbindung!"},
    {"MSGARPINNOTNL", "Der Pin ist nicht in der Netzliste definiert!"},
    {"MSGARPT0", "Einlesen"},
    {"MSGARPT1", "Vollrouter"},
    {"MSGARPT2", "IP"},
    {"MSGARPT3", "SVP"},
    {"MSGARPT4", "CP"},
    {"MSGARPT5", "RP"},
    {"MSGARPT6", "Optim."},
    {"MSGARPT7", "---"},
    {"MSGARRP", "Rip-Up Router gestartet!"},
    {"MSGARST0", "Interner Ablauf :"},
    {"MSGARST2", "Rip-Up....: %5d"},
    {"MSGARST3", "RU.Max....: %5d"},
    {"MSGARST4", "Channel...: %5d"},
    {"MSGARST5", "Via-Limit.: %5d"},
    {"MSGARST6", "RU.Routes.: %5d"},
    {"MSGARST7", "P/G-Swaps.: %5d"},
    {"MSGARSTATE0", "> Routen.       "},
    {"MSGARSTATE1", "> Rip-Up Suche. "},
    {"MSGARSTATE2", "> Sichern.      "},
    {"MSGARSTATE3", "> Bildaufbau.   "},
    {"MSGARSTATE4", "> Pattern Suche."},
    {"MSGARSTATE5", "> Pinswap Suche."},
    {"MSGARSTDWIDTH", "Neue Standard-Leiterbreite (%5.2fmm) ? "},
    {"MSGARSTLINE", "Max. %d von %d Routes (Pins:%d,Vias:%d)"},
    {"MSGARSVP", "Initialrouter SMD Via Plazierung gestartet!"},
    {"MSGARSWOK", "Die neue Leiterbreite wurde akzeptiert."},
    {"MSGARSWSMALL", "Akzeptiert fuer kleineren Mindestabstand."},
    {"MSGARTRCPAR", "Die Bahnparameter wurden geaendert."},
    {"MSGARVIAMAX", "Aktuelles Via-Max./Verbindung ? "},
    {"MSGINVCALL", "Ungueltiger Aufruf!\n"},
    {"MSGKCTL00", "&Optimierungszahl"},
    {"MSGKCTL01", "&Router Cleanup"},
    {"MSGKCTL02", "Optimierer &Cleanup"},
    {"MSGKCTL03", "Rip-Up &Baumzahl"},
    {"MSGKCTL04", "Rip-Up &Tiefe"},
    {"MSGKCTL05", "Rip-Up Retr&ies"},
    {"MSGKCTL06", "&SMD Via-Vorlegen"},
    {"MSGKCTL07", "Router P/&G-Swap"},
    {"MSGKCTL08", "&Zwischenspeichern"},
    {"MSGKDIV00", "Programm&ende"},
    {"MSGKDIV01", "Haupt&menue"},
    {"MSGKDIV02", "&Grafikeditor"},
    {"MSGKDIV03", "&Laden"},
    {"MSGKDIV04", "&Speichern"},
    {"MSGKDIV05", "Datei&inhalt"},
    {"MSGKDIV06", "Anwenderf&unktion"},
    {"MSGKINT00", "&Single Net Route"},
    {"MSGKINT01", "&Bauteil routen"},
    {"MSGKINT02", "&Plazieren/routen"},
    {"MSGKL502", "Max. Anzahl Via's/Verb."},
    {"MSGKL600", "Anzahl Optimierungen"},
    {"MSGKL604", "Max. Rip-Up Tiefe"},
    {"MSGKL605", "Max. Rip-Up Wiederholungen"},
    {"MSGKL701", "Via-Kosten"},
    {"MSGKL702", "Pinkanal-Kosten"},
    {"MSGKL703", "Anti-Vz.-Richtungs-Kosten"},
    {"MSGKL704", "Richtungsaenderungs-Kosten"},
    {"MSGKL705", "Packungs-Kosten"},
    {"MSGKL706", "Dynamische-Dichtestatistik-Basis"},
    {"MSGKL707", "Bus-Abknickkosten"},
    {"MSGKL708", "Abstand-1-Kosten (0 oder 1 Raster)"},
    {"MSGKL709", "Abstand-2-Kosten (2 Raster)"},
    {"MSGKL710", "Kreuzungskosten"},
    {"MSGKL711", "Off-Grid-Routing-Kosten"},
    {"MSGKL712", "Vorzugsraster"},
    {"MSGKL713", "Anti-Vorzugsraster-Kosten"},
    {"MSGKOPT00", "Routing&lagenzahl"},
    {"MSGKOPT01", "&Aufloesung"},
    {"MSGKOPT02", "Max. &Via-Zahl"},
    {"MSGKOPT03", "Std. &Mindestabst."},
    {"MSGKOPT04", "Std. Leiter&breite"},
    {"MSGKOPT05", "V&ia Raster"},
    {"MSGKOPT06", "Lagen&zuordnung"},
    {"MSGKOPT07", "&Halbraster"},
    {"MSGKOPT08", "&Rasterlos"},
    {"MSGKOPT09", "Bahnen &Ongrid"},
    {"MSGKOPT10", "Pi&n Anschluss"},
    {"MSGKP127L00", "&Layout"},
    {"MSGKP127L01", "&Bauteil"},
    {"MSGKP127L02", "&Abbruch"},
    {"MSGKP200L00", " &2 Signallagen"},
    {"MSGKP200L01", " &3 Signallagen"},
    {"MSGKP200L02", " &4 Signallagen"},
    {"MSGKP200L03", " &5 Signallagen"},
    {"MSGKP200L04", " &6 Signallagen"},
    {"MSGKP200L05", " &7 Signallagen"},
    {"MSGKP200L06", " &8 Signallagen"},
    {"MSGKP200L07", " &9 Signallagen"},
    {"MSGKP200L08", "1&0 Signallagen"},
    {"MSGKP200L09", "1&1 Signallagen"},
    {"MSGKP200L10", "12 &Signallagen"},
    {"MSGKP200L11", "Keine &Aenderung"},
    {"MSGKP201L00", "1/&20 Zoll Std."},
    {"MSGKP201L01", "1/&40 Zoll Std."},
    {"MSGKP201L02", "1/&50 Zoll Std."},
    {"MSGKP201L03", "1/&60 Zoll Std."},
    {"MSGKP201L04", "1/&80 Zoll Std."},
    {"MSGKP201L05", "1/&100 Zoll Std."},
    {"MSGKP201L06", "1/40 Zoll o.Vs."},
    {"MSGKP201L07", "1/60 Zoll o.Vs."},
    {"MSGKP201L08", "1/80 Zoll o.Vs."},
    {"MSGKP201L09", "1/100 Zoll &m.Vs."},
    {"MSGKP201L10", "Anderes &Raster"},
    {"MSGKP201L11", "Keine &Aenderung"},
    {"MSGKP202L00", "&Normal"},
    {"MSGKP202L01", "&Vorzugsrichtung"},
    {"MSGKP202L02", "&Diagonal"},
    {"MSGKP203L00", "&Rasterfrei"},
    {"MSGKP203L01", "1/&10 Zoll"},
    {"MSGKP203L02", "1/&20 Zoll"},
    {"MSGKP204L00", "Rip-Up Cleanup &Aus"},
    {"MSGKP204L01", "Rip-Up &Cleanup Ein"},
    {"MSGKP205L00", "Optim. Cleanup &Aus"},
    {"MSGKP205L01", "Optim. &Cleanup Ein"},
    {"MSGKP207L00", "&Keine Festlegung"},
    {"MSGKP207L01", "Nur &Ongrid Bahnen"},
    {"MSGKP208L00", "Zw. Speichern &Aus"},
    {"MSGKP208L01", "Zw. &Speichern Ein"},
    {"MSGKP209L00", "Pin-Ecken &frei"},
    {"MSGKP209L01", "Pin-Ecken &sperren"},
    {"MSGKP210L00", "&Standard 1:1"},
    {"MSGKP210L01", "&Halbraster 1:2"},
    {"MSGKP211L00", "Via Vorlegen &Aus"},
    {"MSGKP211L01", "&Via Vorlegen Ein"},
    {"MSGKP212L00", "Router Pinswap &Aus"},
    {"MSGKP212L01", "Router Pin&swap Ein"},
    {"MSGKP213L00", "Im &Raster Routen"},
    {"MSGKP213L01", "Raster&frei Routen"},
    {"MSGKPAR00", "&Bibliotheksname"},
    {"MSGKPAR01", "&Mincon. Funktion"},
    {"MSGKPAR02", "&Koordinatenanzeige"},
    {"MSGKPAR03", "&Autosave"},
    {"MSGKPLC00", "&Voll-Autoplace"},
    {"MSGKPLC01", "&Clusterplacement"},
    {"MSGKPLC02", "&Flaechenplacement"},
    {"MSGKPLC03", "&Einzeloptimierung"},
    {"MSGKPLC04", "&Multi-Optimierung"},
    {"MSGKPLC05", "Bauteilpinfa&ktor"},
    {"MSGKPLC06", "Segment&passung"},
    {"MSGKPLC07", "&Spiegelungsmodus"},
    {"MSGKPLC08", "&Rotationsmodus"},
    {"MSGKPLC09", "Bauteile&xpansion"},
    {"MSGKPLC10", "Retr&ydurchgaenge"},
    {"MSGKPLC11", "&Optimierungszahl"},
    {"MSGKPLC12", "P/&G-Swap Verfahren"},
    {"MSGKRUT00", "&Voll-Autorouter"},
    {"MSGKRUT01", "&Optimierer"},
    {"MSGKRUT02", "&Einlesen Layout"},
    {"MSGKRUT03", "Programm-Set&up"},
    {"MSGKRUT04", "Programm-Sta&rt"},
    {"MSGKSTR00", "V-Richtung &optim."},
    {"MSGKSTR01", "&Via-Kosten"},
    {"MSGKSTR02", "&Pinkanal-Kosten"},
    {"MSGKSTR03", "V-R&ichtung-Kosten"},
    {"MSGKSTR04", "&R-Aend.-Kosten"},
    {"MSGKSTR05", "Pa&ck-Kosten"},
    {"MSGKSTR06", "&Stat. Verteilung"},
    {"MSGKSTR07", "&Bus-Abknickkosten"},
    {"MSGKSTR08", "Abstand-&1-Kosten"},
    {"MSGKSTR09", "Abstand-&2-Kosten"},
    {"MSGKSTR10", "&Kreuzungskosten"},
    {"MSGKSTR11", "Off-&Grid-Kosten"},
    {"MSGKSTR12", "Vor&zugsraster"},
    {"MSGKSTR13", "&Anti-Vorz.-Kosten"},
    {"MSGKSTR50", "&Kostenfaktoren"},
    {"MSGLAY00", "Andere Signal&lage"},
    {"MSGMAIN00", "U&ndo, Redo"},
    {"MSGMAIN01", "&Bilddarstellung"},
    {"MSGMAIN02", "Prepla&cement"},
    {"MSGMAIN03", "Auto&router"},
    {"MSGMAIN04", "&Interaktion"},
    {"MSGMAIN05", "&Optionen"},
    {"MSGMAIN06", "&Steuerung"},
    {"MSGMAIN07", "S&trategie"},
    {"MSGMAIN08", "&Parameter"},
    {"MSGMAIN09", "Di&verse"},
    {"MSGMAINH0", "Vexial Router V4.0"},
    {"MSGMAINH1", "Interaktiver Router"},
    {"MSGMAXROTREE", "Max. Rip-Up Baumzahl"},
    {"MSGMISSFONT", "Der Zeichen Font kann nicht geladen werden!"},
};

// Taken from the array size, so a new row in owndefault needs no count changed elsewhere.
#define KB_NOWN ((int)(sizeof owndefault / sizeof owndefault[0]))
// An upper bound for the merged table, reached only when no editor key is replaced. If 3 editor
// keys are replaced, the last 3 places stay unused.
#define KB_NMSG (VOG_NMSG + KB_NOWN + PB_NMSG)

// Static storage for the texts. The entries of kbmsgtab only point into it, so it has to live as
// long as the table. Sorting moves the entries and leaves these rows where they are, so after
// start-up the row number of a text says nothing about its place in the table.
char msgtext[KB_NMSG][LA_MAXTEXT + 1];

} // namespace

// One entry more than the largest message count, so that an empty closing entry fits even when no
// editor text is replaced.
lang_msg_entry kbmsgtab[KB_NMSG + 1];

// Merges three sources into one table: the router's own texts, those of the placement binding,
// then the editor texts whose key neither of the first two has. The running index n is shared by
// all three loops and ends as the number of filled entries. It has to run before kbmsg or a dialog
// function is used, because those look up their texts in this table.
void initmsgtab()
{
    // Comes first because the last loop copies from vog::vogmsgtab.
    vog::initmsgtab();
    int n = 0;
    for (int i = 0; i < KB_NOWN; i++) {
        // Copied through "%s" so that placeholders in the text, such as %d, arrive unchanged
        // instead of being formatted here. A text longer than LA_MAXTEXT characters is cut and
        // still ends with a zero byte.
        snprintf(msgtext[n], sizeof msgtext[n], "%s", owndefault[i][1]);
        kbmsgtab[n].text = msgtext[n];
        // The key is stored inside the entry itself, unlike the text, so it travels with the entry
        // when the table is sorted. A key too long for the field would be cut and then no longer
        // be found under its full name.
        snprintf(kbmsgtab[n].key, sizeof kbmsgtab[n].key, "%s", owndefault[i][0]);
        n++;
    }
    // The placement binding's texts.
    for (int i = 0; i < PB_NMSG; i++) {
        // These rows are appended without a comparison against owndefault. A key of plcmsgdefault
        // therefore must not repeat one of the router's own keys, or both entries would end up in
        // the table.
        snprintf(msgtext[n], sizeof msgtext[n], "%s", plcmsgdefault[i][1]);
        kbmsgtab[n].text = msgtext[n];
        snprintf(kbmsgtab[n].key, sizeof kbmsgtab[n].key, "%s", plcmsgdefault[i][0]);
        n++;
    }
    // The editor's texts come last, when the replacing keys are known. Every editor key is
    // compared with both default tables one by one, which is slow but runs only while the table is
    // built.
    for (int i = 0; i < VOG_NMSG; i++) {
        const lang_msg_entry &e = vog::vogmsgtab[i];
        int own = 0;
        for (int k = 0; k < KB_NOWN && !own; k++)
            own = strcmp(owndefault[k][0], e.key) == 0;
        // Skipped entirely when the first search has already found the key, because own is then 1.
        for (int k = 0; k < PB_NMSG && !own; k++)
            own = strcmp(plcmsgdefault[k][0], e.key) == 0;
        // n is not advanced for a replaced key, so the filled entries stay contiguous and the sort
        // below can work on one unbroken range.
        if (own)
            continue;
        snprintf(msgtext[n], sizeof msgtext[n], "%s", e.text);
        kbmsgtab[n].text = msgtext[n];
        snprintf(kbmsgtab[n].key, sizeof kbmsgtab[n].key, "%s", e.key);
        n++;
    }
    // Orders the entries by strcmp, that is by character code and not by the number in a key:
    // MSGARERR148 comes before MSGARERRGEN because digits sort before letters. Only the n filled
    // entries take part. Unfilled ones must stay out, since an empty key would sort to the front.
    // Each text pointer moves together with its key.
    qsort(kbmsgtab, n, sizeof kbmsgtab[0], [](const void *a, const void *b) {
        return strcmp(static_cast<const lang_msg_entry *>(a)->key,
                      static_cast<const lang_msg_entry *>(b)->key);
    });
    // Gives every entry behind the filled ones an empty key and a null text. The loop includes
    // index KB_NMSG and n is at most KB_NMSG, so at least one such closing entry exists. It runs
    // after the sort so that the closing entries stay at the end.
    for (int i = n; i <= KB_NMSG; i++) {
        kbmsgtab[i].text = nullptr;
        kbmsgtab[i].key[0] = 0;
    }
}

// Turns a key that is not found into an empty string. Callers can therefore pass the result
// straight to snprintf or a prompt without a null test; a mistyped key shows up as a blank text,
// not as an error.
const char *kbmsg(const char *key)
{
    const char *t = la_findmsg(kbmsgtab, key);
    return t ? t : "";
}

// Fills in no arguments. A text with a placeholder, such as MSGARERR005 with its %d, has to go
// through kbdialogs or kbdialogd instead.
void kbdialog(const char *key)
{
    hg_prtdialog(kbmsg(key));
}

// Puts s into the %s of the text: MSGARERR134 with the string U1.3 gives "Pin nicht gefunden
// (U1.3) !". The result is cut at 159 characters.
void kbdialogs(const char *key, const char *s)
{
    char t[160];
    const char *f = kbmsg(key);
    // The message database can replace a text, so its placeholders are compared with the expected
    // ones before it serves as a format. A text that does not match is shown literally and s is
    // left out, which keeps snprintf from reading arguments that were not passed.
    if (la_sameformat(f, "%s"))
        snprintf(t, sizeof t, f, s);
    else
        snprintf(t, sizeof t, "%s", f);
    hg_prtdialog(t);
}

// The counterpart of kbdialogs for one number: MSGARCURLAY with 4 gives "Derzeitige Anzahl
// Signallagen : 4.".
void kbdialogd(const char *key, int d)
{
    char t[160];
    const char *f = kbmsg(key);
    // The same check as in kbdialogs, here for one int. For an unknown key the text is empty, and
    // either branch then produces an empty dialog line.
    if (la_sameformat(f, "%d"))
        snprintf(t, sizeof t, f, d);
    else
        snprintf(t, sizeof t, "%s", f);
    hg_prtdialog(t);
}

} // namespace kolbrin
