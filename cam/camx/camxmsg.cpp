// The message table "cammsg" of the CAM processor: the frame's rows (the
// prompts, reports and sub menus that the layout programs' frame shows,
// with the layout editor's built-in texts) and the program's own rows, keys
// "CAM...", sorted by key. At start-up the texts of the element "cammsg" of
// the message database replace them (base/langload.h).
//
// Families of the program's keys: CAMMAIN00-05 main menu, CAMDISP00-10,
// CAMPLOT00-08, CAMGB00-12, CAMDRL00-06, CAMPAR00-12, CAMDIV00-08 the
// pull-downs 1 to 6 (CAMDISP10 the display popup's last line); CAMLAY00-09
// the plot layer menu behind the setup's layers; CAMALM, CAMBRD, CAMMIR,
// CAMROT, CAMFIL, CAMMRK, CAMUNT, CAMGBF, CAMMFL, CAMARC, CAMEXT the mode
// popups 103, 104, 108..113, 116..118 in their line order.
#include "cam/camx/camx.h"

#include <stdio.h>
#include <string.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "layouteditor/vog/vog.h"
#include "layouteditor/vogframe.h"

namespace camx {

namespace {

// Defaults as key and text pairs, in no required order: CAMAPLIST stands before CAMAPDEL, and
// initmsgtab() sorts them. If a key occurred twice, the later row would win. For menu rows the two
// digits are the line number that lines() in camxmenu.cpp appends to the prefix, so a new row also
// needs the line count there raised. In the mode popups that number is also the stored value: with
// CAMGBF03, egbsetfilefmt() gets 3 and sets gbunitmode 1 and gboptmode 1. The cancel row must stay
// last, since modepopup() rejects line n and above.
const char *const camdefault[][2] = {
    {"CAMALM00", "&Getrennte Lage"},
    {"CAMALM01", "&Zusammenplotten"},
    {"CAMALM02", "&Abbruch"},
    {"CAMAPLIST", "Gerber Tabellendatei geschrieben."},
    {"CAMAPLOAD", "Gerber Blendentabelle geladen."},
    {"CAMAPDEL", "Gerber Blendentabelle geloescht."},
    {"CAMAPSTORE", "Gerber Blendentabelle gespeichert."},
    {"CAMAPOVF", "Gerber Blendentabelle Ueberlauf!"},
    {"CAMAPNAME", "Gerber Blendentabelle Name ? "},
    {"CAMAPFILE", "Gerber Tabellendatei ? "},
    {"CAMAPDIR", "Vorhandene Blendentabellen :"},
    {"CAMAPDIRE", " : %s"},
    {"CAMAPDIREND", " - Ende -"},
    {"CAMAPIDX", "Gerber Blende Index (1..%d,+,-) ? "},
    {"CAMAPHEAD", "Blenden ( Nummer : D-Code Typ Groesse Modus ) :"},
    {"CAMAPSHAPE", "Blende (r)und/(q)uad./(t)herm./(s)pez./(a)rea/(-) ? "},
    {"CAMAPSIZEX", "Blende X-Kantenlaenge (%6.3fmm) ? "},
    {"CAMAPSIZEY", "Blende Y-Kantenlaenge (%6.3fmm) ? "},
    {"CAMAPSIZE", "Blende Durchmesser/Kantenlaenge (%6.3fmm) ? "},
    {"CAMAPMODE", "Zeichenmodus (a)ll/(f)lash/(l)ine ? "},
    {"CAMAPDCODE", "Gerber D-Code Nummer (10-999) ? "},
    {"CAMAPDCBAD", "D-Code ungueltig/benutzt. D-Code (10-999) ? "},
    {"CAMAPSMALL", "Window zu klein!"},
    {"CAMARC00", "&Kreisinterpolation"},
    {"CAMARC01", "&Gerberkreisbefehle"},
    {"CAMARC02", "&Abbruch"},
    {"CAMBADPOW", "Die Plot Versorgungslagenauswahl ist fehlerhaft!"},
    {"CAMBADPLOT", "Der Plot ist ungenau oder unvollstaendig!"},
    {"CAMBRD00", "&Keine Umrandung"},
    {"CAMBRD01", "&Umrandung plotten"},
    {"CAMBRD02", "&Abbruch"},
    {"CAMDISP00", "Bild&neuaufbau"},
    {"CAMDISP01", "&Zoom Uebersicht"},
    {"CAMDISP02", "Zoom a&lt"},
    {"CAMDISP03", "Zoom &kleiner"},
    {"CAMDISP04", "Zoom &Fenster"},
    {"CAMDISP05", "Fenster &Mitte"},
    {"CAMDISP06", "&Eingaberaster"},
    {"CAMDISP07", "Farb&palette"},
    {"CAMDISP08", "Farben la&den"},
    {"CAMDISP09", "&Breitendarstellung"},
    {"CAMDISP10", "Keine &Aenderung"},
    {"CAMDIV00", "Programm&ende"},
    {"CAMDIV01", "Haupt&menue"},
    {"CAMDIV02", "&Grafikeditor"},
    {"CAMDIV03", "&Laden"},
    {"CAMDIV04", "Datei&inhalt"},
    {"CAMDIV05", "Anwenderf&unktion"},
    {"CAMDIV06", "Hintergrund&raster"},
    {"CAMDIV07", "&Koordinatenanzeige"},
    {"CAMDIV08", "&Fehler loeschen"},
    {"CAMDRFILE", "Bohrdatendatei ('%s') ? "},
    {"CAMDRL00", "Bandgeraet &Kanal"},
    {"CAMDRL01", "Tab.-&Drucker Kanal"},
    {"CAMDRL02", "Werkzeug&toleranz"},
    {"CAMDRL03", "&Bohrband erstellen"},
    {"CAMDRL04", "&Werkzeugtab. erst."},
    {"CAMDRL05", "E&xcellon Bohrdat."},
    {"CAMDRL06", "Be&stueck. Ausgabe"},
    {"CAMDTFILE", "Werkzeugtabellendatei ('%s') ? "},
    {"CAMERRGONE", "Alle Fehlermarkierungen wurden geloescht."},
    {"CAMEXT00", "&Kein Ext. Gerber"},
    {"CAMEXT01", "Ext. Gerber &fest"},
    {"CAMEXT02", "Ext. Gerber &dyn."},
    {"CAMEXT03", "&Abbruch"},
    {"CAMFIL00", "Fuellen a&us"},
    {"CAMFIL01", "&Fuellen ein"},
    {"CAMFIL02", "&Abbruch"},
    {"CAMGB00", "Fotoplotter &Kanal"},
    {"CAMGB01", "Blenden &aendern"},
    {"CAMGB02", "Blenden aus&geben"},
    {"CAMGB03", "Blenden &laden"},
    {"CAMGB04", "Blenden &speichern"},
    {"CAMGB05", "Blenden l&oeschen"},
    {"CAMGB06", "B-Tab. &Verzeichnis"},
    {"CAMGB07", "Gerber &Format"},
    {"CAMGB08", "Std. L&inienbreite"},
    {"CAMGB09", "Gerber Fuell&modus"},
    {"CAMGB10", "Gerber Kreis&boegen"},
    {"CAMGB11", "&Extended Gerber"},
    {"CAMGB12", "&Plot Gerber"},
    {"CAMGBF00", "Gerber 2.&3 Format"},
    {"CAMGBF01", "Gerber 2.&4 Format"},
    {"CAMGBF02", "Gerb.&optim. 2.3"},
    {"CAMGBF03", "G&erb.optim. 2.4"},
    {"CAMGBF04", "&Abbruch"},
    {"CAMINSFILE", "Bestueckungsdatendatei ? "},
    {"CAMLAY00", "Vers&orgungslage 1"},
    {"CAMLAY01", "Verso&rgungslage 2"},
    {"CAMLAY02", "Andere &Signallage"},
    {"CAMLAY03", "Andere &Vers.lage"},
    {"CAMLAY04", "A&lle Lagen"},
    {"CAMLAY05", "&Innenlagen"},
    {"CAMLAY06", "&Dokumentarlage"},
    {"CAMLAY07", "&Umrandung"},
    {"CAMLAY08", "&Mehrere Lagen"},
    {"CAMLAY09", "&Abbruch"},
    {"CAMLTHEAD", "Plotlagen:"},
    {"CAMLTPEN", "Plotter Stiftnummer (1..10) ? "},
    {"CAMLTPROMPT", "Lage (1..100/P1..12) ? "},
    {"CAMMAIN00", "&Bilddarstellung"},
    {"CAMMAIN01", "&Kontrollplot"},
    {"CAMMAIN02", "&Gerber Fotoplot"},
    {"CAMMAIN03", "Bohr+Be&stueckdaten"},
    {"CAMMAIN04", "&Plotparameter"},
    {"CAMMAIN05", "Di&verse"},
    {"CAMMAINH0", "CAM V4.0          "},
    {"CAMMAINH1", "CAM Prozessor     "},
    {"CAMMFL00", "&Linienfuellen"},
    {"CAMMFL01", "&Multiblendenfuell."},
    {"CAMMFL02", "&G36/G37 Fuellen"},
    {"CAMMFL03", "&Abbruch"},
    {"CAMMIR00", "Spiegeln &aus"},
    {"CAMMIR01", "&Spiegeln ein"},
    {"CAMMIR02", "&X-Ruecks. (S:aus)"},
    {"CAMMIR03", "X-Ruecks. (S:&ein)"},
    {"CAMMIR04", "&Y-Ruecks. (S:aus)"},
    {"CAMMIR05", "Y-Ruecks. (S:e&in)"},
    {"CAMMIR06", "&Abbruch"},
    {"CAMMRK00", "Passermarken a&us"},
    {"CAMMRK01", "&Passermarken ein"},
    {"CAMMRK02", "&Abbruch"},
    {"CAMPAR00", "&Alle Lagen Modus"},
    {"CAMPAR01", "&Umrandung Modus"},
    {"CAMPAR02", "&Symboltoleranz"},
    {"CAMPAR03", "V-&WF-Min.-Abstand"},
    {"CAMPAR04", "V-&IS-Min.-Abstand"},
    {"CAMPAR05", "V-WF-&Toleranz"},
    {"CAMPAR06", "V-IS-T&oleranz"},
    {"CAMPAR07", "&V-Lagen-Umrandung"},
    {"CAMPAR08", "V-&Lagen-Isolation"},
    {"CAMPAR09", "&Passermarken Lage"},
    {"CAMPAR10", "Plot/CAM &Nullpunkt"},
    {"CAMPAR11", "Plot/CAM d&rehen"},
    {"CAMPAR12", "Plot/CAM spie&geln"},
    {"CAMPLOT00", "Plotausgabe &Kanal"},
    {"CAMPLOT01", "Stift-/Std.-&breite"},
    {"CAMPLOT02", "Ge&schwindigkeit"},
    {"CAMPLOT03", "&Massstab"},
    {"CAMPLOT04", "&Fuellmodus HP-GL"},
    {"CAMPLOT05", "Plot &HP-GL Ausgabe"},
    {"CAMPLOT06", "&Postscript Ausgabe"},
    {"CAMPLOT07", "HP &Laser Ausgabe"},
    {"CAMPLOT08", "&Generic Ausgabe"},
    {"CAMPMDRILL", "Bohrer Toleranzbereich (%5.2fmm) ? "},
    {"CAMPMGBLINE", "Gerber Standard Linienbreite (%5.2fmm) ? "},
    {"CAMPMHTDIST", "Min. W.falle-zu-Bohrung Abstand (%5.2fmm) ? "},
    {"CAMPMHTRANGE", "Waermefalle-zu-Bohrung Toleranz (%5.2fmm) ? "},
    {"CAMPMISDIST", "Min. Isolation-zu-Bohrung Abstand (%5.2fmm) ? "},
    {"CAMPMISRANGE", "Isolation-zu-Bohrung Toleranz (%5.2fmm) ? "},
    {"CAMPMPEN", "Plotter Stiftbreite (%5.2fmm) ? "},
    {"CAMPMPLTACC", "Plotgenauigkeit (%5.2fmm) ? "},
    {"CAMPMPOWBORD", "Breite der Vers.lagenumrandung (%5.2fmm) ? "},
    {"CAMPMPOWISOL", "Breite der Vers.lagenisolation (%5.2fmm) ? "},
    {"CAMPMSCALE", "Plot Vergroesserungsfaktor (%4.2f) ? "},
    {"CAMPMSPEED", "Plotter Geschwindigkeit (%4.1fcm/s,S) ? "},
    {"CAMPMSPEEDN", "Plotter Geschwindigkeit (cm/s,S) ? "},
    {"CAMPOWLAY", "Versorgungslage (1..12) ? "},
    {"CAMROT00", "Drehung  &0 Grad"},
    {"CAMROT01", "Drehung &90 Grad"},
    {"CAMROT02", "&Abbruch"},
    {"CAMSIGLAY", "Signallage (1..100/(A)lle) ? "},
    {"CAMUNT00", "&mm Anzeige"},
    {"CAMUNT01", "&inch Anzeige"},
    {"CAMUNT02", "&Abbruch"},
    // Frame rows whose wording differs in this program.
    {"MSGRECONSTAT", "Connectivity Generierung : %d%%."},
};

// Row count taken from the array itself, so rows can be added or removed without touching a
// number. It counts pairs, not single strings, because the divisor is the size of a whole row.
const int NCAM = (int)(sizeof camdefault / sizeof camdefault[0]);

// The merged rows in key order, one per key. initmsgtab() fills this first and sizes the other two
// vectors from it, so index i means the same message in all three.
std::vector<std::pair<std::string, std::string>> rows;
// The entries that cammsgtab points at, one more than there are rows; the extra one ends the
// table. Resizing this vector elsewhere could move the entries and leave cammsgtab dangling.
std::vector<lang_msg_entry> table;
// Storage behind the text pointers of table. Each buffer has the full LA_MAXTEXT characters plus
// the terminator, however short its default is. The vector must keep its size once the pointers
// are set, since a reallocation would invalidate them all.
std::vector<std::array<char, LA_MAXTEXT + 1>> texts;

} // namespace

// Null until initmsgtab() has run, which cmsg() allows for. It points into the storage of table
// and owns nothing, so it must not be freed.
lang_msg_entry *cammsgtab;

// Builds the table in three steps: merge both sources by key, size the vectors, then copy texts
// and keys into the entries. It has to run before the menus are built, because bldmainmenu()
// fetches its lines through cmsg() and would get empty strings. A repeated call starts again from
// the defaults and makes pointers into the old table unusable.
void initmsgtab()
{
    // The frame's rows are the layout editor's texts; a program row of the
    // same key replaces one.
    vog::initmsgtab();
    // The map does two jobs: assigning to an existing key replaces its text, and iterating yields
    // the keys in ascending byte order, which gives the finished table its sorting.
    std::map<std::string, std::string> bykey;
    // A null text pointer ends the frame's table; an entry with an empty string does not stop the
    // loop.
    for (int i = 0; vog::vogmsgtab[i].text; i++)
        bykey[vog::vogmsgtab[i].key] = vog::vogmsgtab[i].text;
    // Must come after the frame's rows so that the program's wording wins. MSGRECONSTAT, for
    // example, ends up with the text from camdefault and still takes up one row.
    for (int i = 0; i < NCAM; i++)
        bykey[camdefault[i][0]] = camdefault[i][1];
    rows.assign(bykey.begin(), bykey.end());
    // Both vectors get their final size before the loop takes any address, so the pointers stored
    // in table stay valid.
    texts.assign(rows.size(), {});
    table.assign(rows.size() + 1, lang_msg_entry{});
    for (size_t i = 0; i < rows.size(); i++) {
        // Copied through "%s" because many texts contain conversions of their own, such as %5.2f
        // in CAMPMPEN, which must reach the prompt code unexpanded. A text longer than LA_MAXTEXT
        // is cut.
        snprintf(texts[i].data(), LA_MAXTEXT + 1, "%s", rows[i].second.c_str());
        table[i].text = texts[i].data();
        // The key is copied into the entry itself, unlike the text, and is cut to the size of that
        // field. Keys have to fit in it to be found under their full name.
        snprintf(table[i].key, sizeof table[i].key, "%s", rows[i].first.c_str());
    }
    // End mark in the same form as the frame's table: with n rows it is entry n, the extra one
    // allocated above.
    table[rows.size()].text = nullptr;
    // Published last, when each entry and the end mark are complete.
    cammsgtab = table.data();
}

// Looks up a message by key and never returns null, so callers can pass the result straight to
// dialogs or use it as a format, as ehpscale() does with CAMPMSCALE. A replaced text must
// therefore keep the conversions of its default in type and order.
const char *cmsg(const char *key)
{
    const char *t = cammsgtab ? la_findmsg(cammsgtab, key) : nullptr;
    // An unknown key gives an empty string, so a missing row shows up as a blank menu line or
    // prompt.
    return t ? t : "";
}

} // namespace camx
