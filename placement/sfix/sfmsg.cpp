// The message table "sitefixmsg": the layout editor's texts that the frame
// shows (taken from the editor's built-in table), under the program's own
// texts and those of the placement binding, which replace an editor text of
// the same key. Sorted by key at start-up; the message database replaces
// the defaults as in every program.
//
// Families of the program's own keys: MSGMAIN00-08 the main menu, MSGSFnLmm
// line mm of pull-down n (2 to 8; pull-down 1 is the editor's display
// menu), MSGKPnnnLmm line mm of popup nnn, MSGSF* the program's dialogs.
#include "placement/sfix/sitefix.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "graphics/hgrafmot.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vogframe.h"
#include "routerprog/plcbind/plcbind.h"

namespace sitefix {

namespace {

// The entries need no order, as the table is sorted later, but each key may appear only once: own
// keys are not checked against each other. The line number in a popup key is the value the choice
// stores, so swapping the texts of MSGKP129L00 and MSGKP129L01 would swap the meaning of
// cf_tracemode. Conversions such as %s or %5.2f must keep their type and order, because values are
// formatted into them.
const char *const owndefault[][2] = {
    {"MSGKP127L00", "&Layout"},
    {"MSGKP127L01", "&Bauteil"},
    {"MSGKP127L02", "&Abbruch"},
    {"MSGKP129L00", "&Runde Ecken"},
    {"MSGKP129L01", "&Oktagon Ecken"},
    {"MSGKP129L02", "&Abbruch"},
    {"MSGKP130L00", "&Inseln bilden"},
    {"MSGKP130L01", "Inseln &loeschen"},
    {"MSGKP130L02", "&Abbruch"},
    {"MSGKP131L00", "&Direktanschluss"},
    {"MSGKP131L01", "&Waermefallen P && V"},
    {"MSGKP131L02", "Waermefallen &Pins"},
    {"MSGKP131L03", "Waermefallen &Vias"},
    {"MSGKP131L04", "&Abbruch"},
    {"MSGKP133L00", "&Linienschraffur"},
    {"MSGKP133L01", "&Gitterschraffur"},
    {"MSGKP133L02", "&Abbruch"},
    {"MSGKP137L00", "Max. &1 Steg"},
    {"MSGKP137L01", "Max. &2 Stege"},
    {"MSGKP137L02", "Max. &3 Stege"},
    {"MSGKP137L03", "Max. &4 Stege"},
    {"MSGKP137L04", "&Abbruch"},
    {"MSGMAIN00", "U&ndo, Redo"},
    {"MSGMAIN01", "&Bilddarstellung"},
    {"MSGMAIN02", "&Manuell Plazieren"},
    {"MSGMAIN03", "Matri&x Plazieren"},
    {"MSGMAIN04", "Autopla&cement"},
    {"MSGMAIN05", "Bau&teilmenge"},
    {"MSGMAIN06", "&Flaechenautomatik"},
    {"MSGMAIN07", "&Parameter"},
    {"MSGMAIN08", "Di&verse"},
    {"MSGMAINH0", "Vexial Placer V4.0"},
    {"MSGMAINH1", "Autoplacement"},
    {"MSGPARTSTAT", "UPS"},
    {"MSGSF2L00", "Neues Bau&teil"},
    {"MSGSF2L01", "&Bewegen Bauteil"},
    {"MSGSF2L02", "&Loeschen Bauteil"},
    {"MSGSF2L03", "&Folgebauteil"},
    {"MSGSF2L04", "Na&men aendern"},
    {"MSGSF2L05", "&Name in Netzliste"},
    {"MSGSF2L06", "Pin/&Gate Swap"},
    {"MSGSF2L07", "&Update Loeschen"},
    {"MSGSF2L08", "Standard&winkel"},
    {"MSGSF2L09", "&Airlines Anzeige"},
    {"MSGSF3L00", "Matrix &definieren"},
    {"MSGSF3L01", "Matrix &plazieren"},
    {"MSGSF3L02", "Matrix &entfernen"},
    {"MSGSF4L00", "&Voll-Autoplace"},
    {"MSGSF4L01", "&Clusterplacement"},
    {"MSGSF4L02", "&Flaechenplacement"},
    {"MSGSF4L03", "&Einzeloptimierung"},
    {"MSGSF4L04", "&Multi-Optimierung"},
    {"MSGSF4L05", "Bauteilpinfa&ktor"},
    {"MSGSF4L06", "Segment&passung"},
    {"MSGSF4L07", "&Spiegelungsmodus"},
    {"MSGSF4L08", "&Rotationsmodus"},
    {"MSGSF4L09", "Bauteile&xpansion"},
    {"MSGSF4L10", "Retr&ydurchgaenge"},
    {"MSGSF4L11", "&Optimierungszahl"},
    {"MSGSF4L12", "P/&G-Swap Verfahren"},
    {"MSGSF5L00", "&Alles waehlen"},
    {"MSGSF5L01", "&Bauteil waehlen"},
    {"MSGSF5L02", "&Macro waehlen"},
    {"MSGSF5L03", "Blo&ck waehlen"},
    {"MSGSF5L04", "Bauteil&liste"},
    {"MSGSF5L05", "Blockl&iste"},
    {"MSGSF6L00", "Is&olationsabstand"},
    {"MSGSF6L01", "&Min. Fuellgroesse"},
    {"MSGSF6L02", "&Bahnen Aussparung"},
    {"MSGSF6L03", "&Insel Erkennung"},
    {"MSGSF6L04", "&Waermefallen"},
    {"MSGSF6L05", "&Auffuellen einzeln"},
    {"MSGSF6L06", "Au&ffuellen alle"},
    {"MSGSF6L07", "&Entfernen einzeln"},
    {"MSGSF6L08", "En&tfernen alle"},
    {"MSGSF6L09", "Schraffurabsta&nd"},
    {"MSGSF6L10", "Schraffurb&reite"},
    {"MSGSF6L11", "Schraffurmo&dus"},
    {"MSGSF6L12", "Flaeche &Schraffur"},
    {"MSGSF7L00", "&Bibliotheksname"},
    {"MSGSF7L01", "&Mincon. Funktion"},
    {"MSGSF7L02", "&Koordinatenanzeige"},
    {"MSGSF7L03", "&Autosave"},
    {"MSGSF8L00", "Programm&ende"},
    {"MSGSF8L01", "Haupt&menue"},
    {"MSGSF8L02", "&Grafikeditor"},
    {"MSGSF8L03", "&Laden"},
    {"MSGSF8L04", "&Speichern"},
    {"MSGSF8L05", "Datei&inhalt"},
    {"MSGSF8L06", "Anwenderf&unktion"},
    {"MSGSFALLDESEL", "Alle Bauteile wurden deselektiert!"},
    {"MSGSFALLSEL", "Alle Bauteile wurden selektiert!"},
    {"MSGSFMATEND", "Bitte Matrix Ende setzen."},
    {"MSGSFMATORG", "Bitte Matrix Ursprung setzen."},
    {"MSGSFMATSTEP", "Bitte Matrix Abstand setzen."},
    {"MSGSFALLPLACED", "Alle selektierten Bauteile sind plaziert!"},
    {"MSGSFMACNAME", "Macroname : %s."},
    {"MSGSFMOVEOLD", "Bauteil vorhanden, umsetzen ? "},
    {"MSGSFOLDSTAYS", "Das alte Bauteil bleibt bestehen!"},
    {"MSGSFPARTNAME", "Bauteil : %s."},
    {"MSGSFASKBLK", "Schaltungsblockname ? "},
    {"MSGSFASKMAC", "Bibliotheksteilname ? "},
    {"MSGSFASKPART", "Bauteilname ? "},
    {"MSGSFBLOCK", "> Block : %s"},
    {"MSGSFBLKHEAD", "Datei : %s  Plan : %s"},
    {"MSGSFLISTHEAD", "Datei : %s  Plan : %s  Bauteile : %d"},
    {"MSGSFHWIDTH", "Schraffurbreite (%5.2fmm) ? "},
    {"MSGSFHSPACE", "Schraffurabstand (%5.2fmm) ? "},
    {"MSGSFISO", "Kupfer Isolationsabstand (%5.2fmm) ? "},
    {"MSGSFMINST", "Min. Strukturgroesse (%5.2fmm) ? "},
    {"MSGSFSPOKE", "Waermefallen Leiterbreite (%5.2fmm) ? "},
    // The part name popup: its head and the entry of a part neither placed
    // nor selected (placed " [ %s ]" and selected " : %s" are the editor's).
    {"MSGSFPOPFREE", " < %s >"},
    {"MSGTLAY00", "Selektierte Bauteile in Netzliste : "},
};

// Taken from the array itself, so adding a text above needs no count to be changed.
#define SF_NOWN ((int)(sizeof owndefault / sizeof owndefault[0]))
// The most entries there can be, reached when the three sources share no key. Each shared key
// leaves one slot unused.
#define SF_NMSG (VOG_NMSG + SF_NOWN + PB_NMSG)

// Holds the text copies that the table entries point to. Sorting moves the entries but not these
// rows, so after it entry i need not belong to row i.
char msgtext[SF_NMSG][LA_MAXTEXT + 1];

// The number of entries filled so far, and so the next free slot for add.
int n;

// Appends a copy of one entry without checking for room or for a duplicate key. Room is assured
// because initmsgtab starts from 0 and offers each source entry at most once; duplicates are
// filtered by the caller.
void add(const char *key, const char *text)
{
    // A text longer than LA_MAXTEXT characters is cut, and so is a key that does not fit its
    // field.
    snprintf(msgtext[n], sizeof msgtext[n], "%s", text);
    sfmsgtab[n].text = msgtext[n];
    snprintf(sfmsgtab[n].key, sizeof sfmsgtab[n].key, "%s", key);
    n++;
}

} // namespace

// One entry more than SF_NMSG, so that an empty end entry remains even when every slot is used.
lang_msg_entry sfmsgtab[SF_NMSG + 1];

// Merges the three sources by rank: the own texts go in first, and a later source adds only keys
// that are not there yet. It must run before any sfmsg call, and before the message database is
// loaded, since it would overwrite loaded texts with the defaults.
void initmsgtab()
{
    // The editor's table is filled first because the last loop copies from it.
    vog::initmsgtab();
    n = 0;
    for (int i = 0; i < SF_NOWN; i++)
        add(owndefault[i][0], owndefault[i][1]);
    // A binding text is dropped if the program has its own under that key.
    for (int i = 0; i < PB_NMSG; i++) {
        int own = 0;
        for (int k = 0; k < SF_NOWN && !own; k++)
            own = strcmp(owndefault[k][0], plcmsgdefault[i][0]) == 0;
        if (!own)
            add(plcmsgdefault[i][0], plcmsgdefault[i][1]);
    }
    // Fixes the count of own and binding entries. The editor's texts are compared with these only,
    // not with the editor entries being appended behind them.
    int mine = n;
    for (int i = 0; i < VOG_NMSG; i++) {
        const lang_msg_entry &e = vog::vogmsgtab[i];
        int own = 0;
        for (int k = 0; k < mine && !own; k++)
            own = strcmp(sfmsgtab[k].key, e.key) == 0;
        if (!own)
            add(e.key, e.text);
    }
    // Orders by plain strcmp, so upper case sorts before lower case and digits before letters.
    // Only the n filled entries take part.
    qsort(sfmsgtab, n, sizeof sfmsgtab[0], [](const void *a, const void *b) {
        return strcmp(static_cast<const lang_msg_entry *>(a)->key,
                      static_cast<const lang_msg_entry *>(b)->key);
    });
    // Clears the unused slots as well as the end entry, hence the <=. If three keys were shared, n
    // is SF_NMSG - 3 and four entries are cleared.
    for (int i = n; i <= SF_NMSG; i++) {
        sfmsgtab[i].text = nullptr;
        sfmsgtab[i].key[0] = 0;
    }
}

// An unknown key gives an empty text instead of null, so callers can use the result without a
// test. A mistyped key therefore shows up as a blank prompt and not as an error.
const char *sfmsg(const char *key)
{
    const char *t = la_findmsg(sfmsgtab, key);
    return t ? t : "";
}

void sfdialog(const char *key)
{
    hg_prtdialog(sfmsg(key));
}

} // namespace sitefix
