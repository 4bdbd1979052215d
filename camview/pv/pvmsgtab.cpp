// The message table "plotseemsg" of the CAM view: its own dialog, prompt,
// status and menu texts with their built-in German defaults, and the rows
// that the frame's shared functions read (taken from the layout editor's
// built-in table, so the frame finds every key it asks for). At start-up
// the texts of the element "plotseemsg" of the message database replace
// them; a key missing there keeps its default.
//
// Families of keys: PVMAIN00-03 main menu; PVDISP00-12, PVDATA00-10,
// PVPAR00-09, PVDIV00-05 the pull-downs 1 to 4 (PVDISP12 the popup's last
// line); PVM<menu>NN the option menus in their line order.
#include "camview/pv/pv.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layouteditor/vog/vog.h"
#include "layouteditor/vogframe.h"

namespace plotsee {

namespace {

const char *const owndefault[][2] = {
    {"MSGMAINH0", "PLOTSEE V4.0      "},
    {"MSGMAINH1", "CAM View          "},
    {"PVMAIN00", "&Bilddarstellung"},
    {"PVMAIN01", "&Dateiverwaltung"},
    {"PVMAIN02", "&Parameter"},
    {"PVMAIN03", "Di&verse"},
    {"PVDISP00", "Bild&neuaufbau"},
    {"PVDISP01", "&Zoom Uebersicht"},
    {"PVDISP02", "Zoom a&lt"},
    {"PVDISP03", "Zoom &kleiner"},
    {"PVDISP04", "Zoom &Fenster"},
    {"PVDISP05", "Fenster &Mitte"},
    {"PVDISP06", "&Raster/Winkel"},
    {"PVDISP07", "Farb&palette"},
    {"PVDISP08", "Farben la&den"},
    {"PVDISP09", "Farbenzu&ordnung"},
    {"PVDISP10", "Z&eichenmodus"},
    {"PVDISP11", "&Breitendarstellung"},
    {"PVDISP12", "Keine &Aenderung"},
    {"PVDATA00", "&Gerberdaten Laden"},
    {"PVDATA01", "Gerberdaten &Ausg."},
    {"PVDATA02", "&Blenden laden"},
    {"PVDATA03", "Ble&nden speichern"},
    {"PVDATA04", "Bo&hrdaten laden"},
    {"PVDATA05", "Boh&rdaten Ausgabe"},
    {"PVDATA06", "&Werkzeugtab. laden"},
    {"PVDATA07", "&Layout erzeugen"},
    {"PVDATA08", "L&oeschen Speicher"},
    {"PVDATA09", "Bewegen &Datensatz"},
    {"PVDATA10", "Blendendate&i laden"},
    {"PVPAR00", "Einlese&offset"},
    {"PVPAR01", "&Via D-Kode"},
    {"PVPAR02", "Gerber &Format"},
    {"PVPAR03", "&Blenden aendern"},
    {"PVPAR04", "&Koordinatenanzeige"},
    {"PVPAR05", "Kreis&modus"},
    {"PVPAR06", "&Spiegelung"},
    {"PVPAR07", "&Trail./Lead. Zeros"},
    {"PVPAR08", "E&xtended Gerber"},
    {"PVPAR09", "&Optimierung"},
    {"PVDIV00", "Programm&ende"},
    {"PVDIV01", "Haupt&menue"},
    {"PVDIV02", "&Report"},
    {"PVDIV03", "Datei&inhalt"},
    {"PVDIV04", "Anwenderf&unktion"},
    {"PVDIV05", "&Bohrungen sort."},
    {"PVM10500", "Keine &Aenderung"},
    {"PVM10501", "1/&10 Zoll"},
    {"PVM10502", "1/&20 Zoll"},
    {"PVM10503", "1/&40 Zoll"},
    {"PVM10504", "1/&60 Zoll"},
    {"PVM10505", "1/&80 Zoll"},
    {"PVM10506", "1/100 Zoll"},
    {"PVM10507", "1/120 Zoll"},
    {"PVM10508", "1/160 Zoll"},
    {"PVM10509", "1/200 Zoll"},
    {"PVM10510", "Anderes &Grid"},
    {"PVM10511", "&Kein Grid"},
    {"PVM11200", "&mm Anzeige"},
    {"PVM11201", "&inch Anzeige"},
    {"PVM11300", "Gerber 2.&3 Format"},
    {"PVM11301", "Gerber 2.&4 Format"},
    {"PVM11302", "Anderes &Format"},
    {"PVM11400", "Beliebige &Boegen"},
    {"PVM11401", "Max. &Viertelkreise"},
    {"PVM11500", "&Layout"},
    {"PVM11501", "&Bauteil"},
    {"PVM11502", "Pad&stack"},
    {"PVM11503", "Pa&d"},
    {"PVM11504", "&Netzliste"},
    {"PVM11505", "&Farben"},
    {"PVM11506", "Blenden&tabellen"},
    {"PVM11507", "&Abbruch"},
    {"PVM11600", "Spiegeln &aus"},
    {"PVM11601", "Spieg. an &X-Achse"},
    {"PVM11602", "Spieg. an &Y-Achse"},
    {"PVM11603", "Spieg. an &Ursprung"},
    {"PVM11700", "&Fertig"},
    {"PVM11701", "&Weiter"},
    {"PVM11702", "Sprung relati&v"},
    {"PVM11703", "&Sprung absolut"},
    {"PVM11704", "&Abbruch"},
    {"PVM11800", "&Trailing Zeros"},
    {"PVM11801", "&Leading Zeros"},
    {"PVM11900", "&Sieb && Meier"},
    {"PVM11901", "&Excellon"},
    {"PVM11902", "&Abbruch"},
    {"PVM12000", "&Bohrdaten"},
    {"PVM12001", "&Fraesdaten"},
    {"PVM12002", "&Abbruch"},
    {"PVM12100", "&Plazierung"},
    {"PVM12101", "&Connectivity"},
    {"PVM12200", "W+R ei&nhalten"},
    {"PVM12201", "Nur &W freigeben"},
    {"PVM12202", "Nur &R freigeben"},
    {"PVM12203", "W+R &freigeben"},
    {"PVM12204", "&Eingaberaster"},
    {"PVM12205", "&Hintergrundraster"},
    {"PVM12206", "&Abbruch"},
    {"PVM12300", "Ext. Gerber &aus"},
    {"PVM12301", "E&xt. Gerber ein"},
    {"PVM12400", "Optimieru&ng aus"},
    {"PVM12401", "&Optimierung ein"},
    {"PVM12500", "&D-Kode Zuordnung"},
    {"PVM12501", "&Lagenzuordnung"},
    {"PVM12600", "&Flaechendarstellung"},
    {"PVM12601", "&Randdarstellung"},
    {"PVMDOCLAY", "&Dokumentarlage"},
    {"PVMOUTLINE", "&Umrandung"},
    {"PVMDRLFMT", "Bohrdatenformat waehlen!"},
    {"PVMNOTOOLS", "Werkzeugtabelle nicht geladen!"},
    {"PVMOUTLAY", "Ausgabelage waehlen!"},
    {"PVMWRITTEN", "Ausgabedaten geschrieben."},
    {"PVMEXCTYPE", "Excellon Ausgabetyp waehlen!"},
    {"PVMDRLWRERR", "Ausgabedatei Dateischreibfehler!"},
    {"PVMCONVMODE", "Connectivity Modus waehlen!"},
    {"PVMBADWIN", "Ungueltiges Fenster!"},
    {"PVMCOLMODE", "Modus (f)lash/(l)ine/(b)order ? "},
    {"PVMCORNER1", "Bitte erste Ecke plazieren!"},
    {"PVMCORNER2", "Bitte zweite Ecke plazieren!"},
    {"PVMDCODE", "Gerber D-Kode (10..999) ? "},
    {"PVMDRLSORT", "Bohrungen sortiert."},
    {"PVMGBFILE", "Gerber Datei Name ? "},
    {"PVMDRLFILE", "Bohrdaten Datei Name ? "},
    {"PVMTOOLFILE", "Werkzeugtabelle Datei Name ? "},
    {"PVMOUTFILE", "Ausgabe Dateiname ? "},
    {"PVMMASKNAME", "Gerber Blendentabelle Name ? "},
    {"PVMDESFILE", "Design Dateiname ? "},
    {"PVMLAYNAME", "Layout Elementname ? "},
    {"PVMDRCLASS", "Bohrklasse (A..Z,-) ? "},
    {"PVMLINELAY", "Lage fuer liniengezogene Strukturen waehlen!"},
    {"PVMFLASHLAY", "Lage fuer geblitzte Strukturen waehlen!"},
    {"PVMSIGLAY", "Signallage (1..100/(A)lle) ? "},
    {"PVMPOWLAY", "Versorgungslage (1..12) ? "},
    {"PVMMOVE1", "Startpunkt Verschiebung waehlen!"},
    {"PVMMOVE2", "Endpunkt Verschiebung waehlen!"},
    {"PVMNOERR", "Es wurden keine Fehler festgestellt."},
    {"PVMPLUNIT", "Laenge einer Plottereinheit (%.3fmm) ? "},
    {"PVMUNDEF", "Undefinierte Blende verwendet!"},
    {"PVMTHERM", "Linie mit Waermefallenblende!"},
    {"PVMZEROLEN", "Linie mit Laenge null!"},
    {"PVMUNKTYPE", "Unbekannter Typ!"},
    {"PVMWINSMALL", "Window zu klein!"},
    {"PVMXOFFS", "X-Offset (%.3f mm) ? "},
    {"PVMYOFFS", "Y-Offset (%.3f mm) ? "},
    {"PVMXGRID", "X-Richtung Raster (mm/\") ? "},
    {"PVMYGRID", "Y-Richtung Raster (mm/\") ? "},
    {"PVMWRERR", "Schreiben der ASCII-Datei fehlgeschlagen!"},
    {"PVMLAYDONE", "Layout erzeugt."},
    {"PVMAPIDX", "Gerber Blende Index (1..%d,+,-) ? "},
    {"PVMAPTYPE", "Blende (r)und/(q)uad./(t)herm./(s)pez./(a)rea/(-) ? "},
    {"PVMAPXSIZE", "Blende X-Kantenlaenge (%6.3fmm) ? "},
    {"PVMAPYSIZE", "Blende Y-Kantenlaenge (%6.3fmm) ? "},
    {"PVMAPSIZE", "Blende Durchmesser/Kantenlaenge (%6.3fmm) ? "},
    {"PVMAPMODE", "Zeichenmodus (a)ll/(f)lash/(l)ine ? "},
    {"PVMAPDCODE", "Gerber D-Code Nummer (10-999) ? "},
    {"PVMAPTITLE", "Blenden ( Nummer : D-Code Typ Groesse Modus ) :"},
    {"PVMSETHEAD", "Line Flash  X-Offs.   Y-Offs.   Sp. Datei"},
    {"PVMDIRHEAD", "Typ : %s / Datei : %s"},
    {"PVMDIREND", " - Ende -"},
};

// The finished table, which owns the entries that pvmsgtab points to. Growing it later could move
// the entries and leave pvmsgtab pointing at freed memory.
std::vector<lang_msg_entry> table;
// The writable buffers behind the text pointers of table, one per row in the same order. All have
// room for LA_MAXTEXT characters whatever the length of the default, so a longer text can be
// written over a short one in place.
std::vector<std::vector<char>> texts;

} // namespace

// Null until initmsgtab has run, which is why pvstart calls that before its first lookup. The
// memory belongs to table, so this pointer must not be freed.
lang_msg_entry *pvmsgtab;

// Gathers the rows of both sources in temporary strings, sorts them and then copies them into the
// lasting table. Calling it again rebuilds everything from the defaults: texts loaded in the
// meantime are lost, and pointers to earlier texts may no longer be valid.
void initmsgtab()
{
    // The layout editor's table has to be set up first, because the loop below reads its rows.
    vog::initmsgtab();
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto &o : owndefault)
        rows.emplace_back(o[0], o[1]);
    // The source table carries no count; an entry with a null text marks its end.
    for (const lang_msg_entry *e = vog::vogmsgtab; e->text; e++) {
        // A key that this program defines itself is skipped here, so its own wording wins and the
        // key appears once. If both tables had PVMDCODE, the row from owndefault would stay and
        // the other be dropped. Each row is compared with the whole own list, which is acceptable
        // for a job done once at start-up.
        bool own = false;
        for (const auto &o : owndefault)
            own = own || strcmp(o[0], e->key) == 0;
        if (!own)
            rows.emplace_back(e->key, e->text);
    }
    // Pairs compare by key first, in character code order, so the two sources end up mixed:
    // PVDISP00 comes before PVMAIN00 wherever each came from. The text would decide only between
    // equal keys.
    std::sort(rows.begin(), rows.end());
    // One entry more than there are rows, for the end mark.
    table.assign(rows.size() + 1, lang_msg_entry{});
    // All buffers are created at their full number before the loop takes their addresses; adding
    // them one by one would be harder to keep right, as the pointers in table must stay valid for
    // the whole run.
    texts.assign(rows.size(), std::vector<char>(LA_MAXTEXT + 1, 0));
    for (size_t i = 0; i < rows.size(); i++) {
        // A default longer than LA_MAXTEXT is cut here rather than running past its buffer, and it
        // is always closed with a zero.
        snprintf(texts[i].data(), LA_MAXTEXT + 1, "%s", rows[i].second.c_str());
        table[i].text = texts[i].data();
        // The key is copied into the entry itself, unlike the text. A key longer than the field
        // would be cut and then no longer match the name used in the code, so new keys have to
        // fit.
        snprintf(table[i].key, sizeof table[i].key, "%s", rows[i].first.c_str());
    }
    // The end mark follows the same convention as the source table: 200 rows would put the null
    // text at index 200.
    table[rows.size()].text = nullptr;
    pvmsgtab = table.data();
}

const char *pvmsg(const char *key)
{
    // The lookup goes through the frame and not straight to pvmsgtab, so it depends on pvdescribe
    // having handed the table over. Before that point pvstart searches pvmsgtab directly with
    // la_findmsg.
    return vogmsg(key);
}

} // namespace plotsee
