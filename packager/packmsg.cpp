// Packager messages and reports: the message table "nettmsg" with its
// built-in texts, the output seam and the error reports; see pack.h.
#include <stdio.h>
#include <string.h>

#include "base/filesys.h"
#include "packager/pack.h"

namespace packager {

namespace {

// Turns message keys into texts and prints them as error lines. The pairs of key and text below
// are copied into a writable table on first use or on reset, and a lookup reads that table unless
// a caller has set another. A report stores its item, formats the key's text with it, wraps the
// result in the text of MSGPRTERR, hands the line to the output function or standard output and
// sets errflag. Many texts are printf formats, so a replacement must keep their conversions and
// the order of these.
const char *const msgdefault[][2] = {
    {"MSGASCWRERR", "ASCII-Datei Schreibfehler"},
    {"MSGASKDESFN", "Design Dateiname ? "},
    {"MSGASKDESPN", "Layout Elementname ? "},
    {"MSGASKLIBFN", "Design Bibliotheksname ? "},
    {"MSGASSPARTFL", "Bauteil '%s' ('%s') ist ueberbelegt (Liste:) "},
    {"MSGASSPARTLI", "Bereits belegt mit log. Bauteil : '%s'"},
    {"MSGBADLOGNL", "Ungueltiges logisches Netzlistenformat"},
    {"MSGBADLOGPL", "Ungueltiges log. Bauteilformat : '%s' "},
    {"MSGBADPLBASS", "Bauteil '%s' hat ungueltigen Gehaeusenamen"},
    {"MSGBADPRTASS", "Bauteil '%s' hat ungueltige phys. Zuweisung"},
    {"MSGBDPNETATR", "Festnetz-Attribut '%s' ungueltig"},
    {"MSGBLKNOTFND", "Block '%s' Netzliste fehlt"},
    {"MSGBUSNAMLEN", "Pin '%s' Bus Name ist zu lang"},
    {"MSGCANCEL", "Programm abgebrochen!"},
    {"MSGCHAINERR", "Aufruf des Hauptmenues fehlgeschlagen!\n"},
    {"MSGCURDSEBLK", "Aktiver Block/Planname ..: '[%d]%s' / '%s'."},
    {"MSGCURDSETOP", "Aktiver Planname ........: '%s'."},
    {"MSGDESFNAME", "Design Dateiname ........: '%s'"},
    {"MSGDESPNAME", "Layout Elementname ......: '%s'"},
    {"MSGDIFALCPIN", "Pin '%s' ist mehreren Teilen zugeordnet"},
    {"MSGFATINTERR", "Fataler interner Fehler"},
    {"MSGFERRCREAT", "Datenbankdatei kann nicht angelegt werden"},
    {"MSGFERRICFMT", "Datei ist zur Programmversion inkompatibel"},
    {"MSGFERRLIMIT", "Datenbank Limit ueberschritten"},
    {"MSGFERRNAFMT", "Funktion fuer altes Format nicht verfuegbar"},
    {"MSGFERRNFILE", "Datei nicht gefunden"},
    {"MSGFERRNODDB", "Datei ist keine Datenbank"},
    {"MSGFERRNOKEY", "Datenbankeintrag nicht gefunden"},
    {"MSGFERROTHER", "Allgemeiner Datenbankfehler"},
    {"MSGFERRRW", "Datenbank Schreib-/Lesefehler"},
    {"MSGFERRSTRUC", "Die Datenbankstruktur ist beschaedigt"},
    {"MSGFERRWDATA", "Der Dateiaufbau ist fehlerhaft"},
    {"MSGFLWRFAIL", "Schreibfehler, die Freipindatei ist fehlerhaft!"},
    {"MSGFNAMECHR", "Der Dateiname enthaelt ungueltige Zeichen!"},
    {"MSGGPARSWAP", "Pin '%s' fuer Gate Vorgabe nicht gefunden"},
    {"MSGHEADER", "*** Zandrok Cirquamaster Packager ***"},
    {"MSGINVCALL", "Ungueltiger Aufruf!\n"},
    {"MSGINVPRIVAL", "Pin '%s' hat ungueltige Netz-Prioritaet"},
    {"MSGINVPWIDTH", "Pin '%s' hat ungueltige Versorgungs-Breite"},
    {"MSGINVRDIST", "Pin '%s' hat ungueltigen Min.-Abstand"},
    {"MSGINVRWIDTH", "Pin '%s' hat ungueltige Routing-Breite"},
    {"MSGINVSWAP", "Ungueltige Swapdaten"},
    {"MSGINVTREENM", "Netz '%s' hat ungueltige negative Nummer"},
    {"MSGLIBFNAME", "Bibliothek Dateiname ....: '%s'"},
    {"MSGMBINAMLEN", "Blockname von Port '%s' ist zu lang"},
    {"MSGMULATTR", "WARNUNG: Bauteil '%s' versch. Werte fuer '%s'('%s'<>'%s')!"},
    {"MSGMULPART", "Bauteil '%s' mehrfach definiert"},
    {"MSGMULPIN", "Pin '%s' mehrfach verwendet"},
    {"MSGMULTREENM", "Netz '%s' hat mehrere Netznummern"},
    {"MSGNBINAMLEN", "Blockname von Netz '%s' ist zu lang"},
    {"MSGNODESENT", "Es gibt keine Schaltplan Netzliste"},
    {"MSGNOERRS", "Es wurden keine Fehler festgestellt."},
    {"MSGNOLIBPART", "Bauteil '%s' nicht in Bibliothek"},
    {"MSGNONETLIST", "Netzliste '%s' nicht gefunden"},
    {"MSGNOPART", "Bauteil '%s' wurde nicht definiert"},
    {"MSGNOPASSATR", "Pin '%s' Netz-Attribut fehlt"},
    {"MSGNOPASSPIN", "Zuweisungs-Pin '%s' nicht gefunden"},
    {"MSGNOPATRPIN", "Pin '%s' fuer Attribut nicht gefunden"},
    {"MSGNOPHYSPIN", "Log. Pin '%s' kann nicht umgesetzt werden"},
    {"MSGNOPIN", "Pin '%s' nicht gefunden"},
    {"MSGNOPINTREE", "Pin '%s' Netznummer ist ungueltig"},
    {"MSGNOPNAMCHG", "Bib. Name fuer '%s' ist nicht aenderbar"},
    {"MSGNOPNETATR", "Festnetz-Attribut '%s' nicht gefunden"},
    {"MSGNOPNETPIN", "Festnetzdaten-Pin '%s' nicht gefunden"},
    {"MSGNOPORTPIN", "Port-Pin '%s' nicht gefunden"},
    {"MSGNOSWAPPIN", "Swapdaten-Pin '%s' nicht gefunden"},
    {"MSGNOXLATPIN", "Pinumsetzung-Pin '%s' nicht gefunden"},
    {"MSGOUTOFMEM", "Zu wenig Speicherplatz"},
    {"MSGPBINAMLEN", "Blockname von Bauteil '%s' ist zu lang"},
    {"MSGPRTERR", "FEHLER : %s!"},
    {"MSGQUESTPART", "Fragliches Bauteil : '%s' "},
    {"MSGREADSTOP", "Abbruch ohne Veraenderung der Datenbank."},
    {"MSGSTART0", "====================="},
    {"MSGSTART1", "ZANDROK PACKAGER V4.0"},
    {"MSGSTART2", "====================="},
    {"MSGSTART3", "Schaltplan-Netzlisten werden auf Bauteile gepackt."},
    {"MSGSUBNOMAIN", "Bauteil '%s' Hauptbauteil ist undefiniert"},
    {"MSGWAITKEY", "Weiter mit <Return>."},
    {"MSGWRITEFAIL", "Schreibfehler, die Datenbank ist gestoert!"},
    {"MSGXLATFAIL", "Bauteil '%s' nicht umsetzbar"},
};

// Follows the table, so a new row enlarges the buffers below by itself.
const int MSGCOUNT = static_cast<int>(sizeof msgdefault / sizeof msgdefault[0]);

char msgtext[MSGCOUNT][LA_MAXTEXT + 1];
// One entry more than there are messages, for the end mark.
lang_msg_entry msgtab[MSGCOUNT + 1];
int msgready;

// Holds a copy of the last item; it stays until the next item or a reset, also across reports that
// name none.
char erritem[PK_MAXITEM + 1];

pk_outfn outfn;
void *outctx;
lang_msg_entry *usetab;        // table of the reports, null "nettmsg"

void initmsg()
{
    pk_buildtab(msgdefault, MSGCOUNT, msgtext, msgtab);
    msgready = 1;
}

} // namespace

// The entries of tab point into texts, so texts must live as long as tab. The caller provides n
// rows of texts but n + 1 entries of tab.
void pk_buildtab(const char *const (*defs)[2], int n, char (*texts)[LA_MAXTEXT + 1],
                 lang_msg_entry *tab)
{
    for (int i = 0; i < n; i++) {
        // Copied through "%s" because the text itself holds conversions that must stay unexpanded;
        // a text over LA_MAXTEXT characters is cut.
        snprintf(texts[i], LA_MAXTEXT + 1, "%s", defs[i][1]);
        tab[i].text = texts[i];
        snprintf(tab[i].key, sizeof tab[i].key, "%s", defs[i][0]);
    }
    // End mark: null text and empty key.
    tab[n].text = nullptr;
    tab[n].key[0] = '\0';
}

// Keeps only the pointer, so the table must outlive its use; null goes back to the built-in table.
void pk_usemsgtab(lang_msg_entry *tab)
{
    usetab = tab;
}

void pk_resetmsg()
{
    // Built again even when ready, which discards changes made through the pointer from pk_msgtab.
    // errflag is not reset here.
    initmsg();
    usetab = nullptr;
    outfn = nullptr;
    outctx = nullptr;
    erritem[0] = '\0';
}

lang_msg_entry *pk_msgtab()
{
    if (!msgready)
        initmsg();
    return msgtab;
}

// An unknown key is returned itself, so a report then shows the key in place of a text.
const char *pk_msg(const char *key)
{
    const char *t = la_findmsg(usetab ? usetab : pk_msgtab(), key);
    return t ? t : key;
}

// A null fn restores standard output; ctx is handed back to fn unchanged with each line.
void pk_setoutput(pk_outfn fn, void *ctx)
{
    outfn = fn;
    outctx = ctx;
}

void pk_print(const char *line)
{
    // The output function gets the line without the newline that printf adds here.
    if (outfn)
        outfn(outctx, line);
    else
        printf("%s\n", line);
}

void strerritem(const char *item)
{
    snprintf(erritem, sizeof erritem, "%s", item ? item : "");
}

// With item A1, MSGNOPIN first gives "Pin 'A1' nicht gefunden", then MSGPRTERR makes it "FEHLER :
// Pin 'A1' nicht gefunden!".
void prterr(const char *key)
{
    char text[LA_MAXTEXT + PK_MAXITEM + 1];
    char line[sizeof text + LA_MAXTEXT + 1];
    // The item is the only argument, so a text used here may hold at most one %s; a text without
    // one ignores the item.
    snprintf(text, sizeof text, pk_msg(key), erritem);
    snprintf(line, sizeof line, pk_msg("MSGPRTERR"), text);
    pk_print(line);
    // Some callers report and still return 0, as crealogpart does for a part defined twice, so
    // this flag is what remembers such errors.
    errflag = 1;
}

void prtitem(const char *key, const char *item)
{
    strerritem(item);
    prterr(key);
}

// Prints two error lines, the part first; the pin is left as the stored item.
void prtpartpin(const char *part, const char *key, const char *pin)
{
    prtitem("MSGQUESTPART", part);
    prtitem(key, pin);
}

// Reads the global d_errstat, so call it right after the failed database call, before another can
// change the code. The constant -1 lets callers write "return dberr()".
int dberr()
{
    const char *key;
    switch (d_errstat) {
    case DDB_ENOMEM: key = "MSGOUTOFMEM"; break;
    case DDB_ECREATE: key = "MSGFERRCREAT"; break;
    case DDB_EIO: key = "MSGFERRRW"; break;
    case DDB_EMAGIC: key = "MSGFERRNODDB"; break;
    case DDB_EDAMAGED: key = "MSGFERRSTRUC"; break;
    case DDB_ETYPE: key = "MSGFERRWDATA"; break;
    case DDB_EOLDFMT: key = "MSGFERRNAFMT"; break;
    case DDB_ELIMIT: key = "MSGFERRLIMIT"; break;
    case DDB_EFORMAT: key = "MSGFERRICFMT"; break;
    case DDB_ENOTFOUND: key = "MSGFERRNOKEY"; break;
    case DDB_ENOFILE: key = "MSGFERRNFILE"; break;
    default: key = "MSGFERROTHER"; break;
    }
    prterr(key);
    return -1;
}

// Also serves callers whose number counters are used up, such as nextbinstid at INT32_MAX in
// logblkcall.
int nomem()
{
    prterr("MSGOUTOFMEM");
    return -1;
}

} // namespace packager
