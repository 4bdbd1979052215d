// Database listing; see dirbase.h.
#include "tools/dirbase.h"

#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/filedamage.h"
#include "tools/dbfname.h"

using namespace compilers;

namespace tools {

int dr_errstat;

namespace {

// Classes in listing order, with the key of their name text.
const struct {
    int32_t code;
    const char *key;
} clatab[] = {
    {800, "MSGCLT800"},   {801, "MSGCLT801"},   {802, "MSGCLT802"},   {803, "MSGCLT803"},
    {850, "MSGCLT850"},   {901, "MSGCLT901"},   {900, "MSGCLT900"},   {200, "MSGCLT200"},
    {902, "MSGCLT902"},   {201, "MSGCLT201"},   {100, "MSGCLT100"},   {101, "MSGCLT101"},
    {102, "MSGCLT102"},   {103, "MSGCLT103"},   {150, "MSGCLT150"},   {151, "MSGCLT151"},
    {300, "MSGCLT300"},   {301, "MSGCLT301"},   {1000, "MSGCLT1000"}, {1001, "MSGCLT1001"},
    {1002, "MSGCLT1002"}, {1050, "MSGCLT1050"}, {1051, "MSGCLT1051"}, {1052, "MSGCLT1052"},
    {400, "MSGCLT400"},   {401, "MSGCLT401"},   {402, "MSGCLT402"},   {700, "MSGCLT700"},
    {502, "MSGCLT502"},   {501, "MSGCLT501"},   {510, "MSGCLT510"},   {500, "MSGCLT500"},
    {511, "MSGCLT511"},   {1200, "MSGCLT1200"}, {1201, "MSGCLT1201"}, {1400, "MSGCLT1400"},
    {-1, nullptr},
};

const cf_msgdef dr_msgs[] = {
    {"MSGSTART0", "=========================\n"},
    {"MSGSTART1", "LIST DESIGN DATABASE V4.0\n"},
    {"MSGSTART2", "=========================\n\n"},
    {"MSGSTART3", "Datenbank-Listing der Leiterplatten-Entwurfsumgebung\n\n"},
    {"MSGBADCALL", "Aufruf: DIRBASE ddbfile listfile\n"},
    {"MSGPRTERR", "FEHLER : %s!\n"},
    {"MSGFNAMEINV", "Dateiname ungueltig/zu lang!\n"},
    {"MSGNOINPUT", "Eingabedatei nicht gefunden/keine DDB-Datei!\n"},
    {"MSGSAMENAME", "Listingdateiname identisch mit Quelldateiname!\n"},
    {"MSGLISTFAIL", "Schreibfehler, die Liste ist fehlerhaft!\n"},
    {"MSGSALVAGE", "WARNUNG : Datei unvollstaendig geschlossen, nur Lesen!\n"},
    {"MSGELEMFAIL", "Element '%s' nicht lesbar"},
    {"MSGELEMDAMAGE", "Element '%s' ist beschaedigt"},
    {"MSGKEYDAMAGE", "Der Schluesselbaum der Datei ist beschaedigt"},
    {"MSGREADFAIL", "Lesefehler, die Liste ist unvollstaendig!\n"},
    {"MSGCLT800", "XSK Plan"},
    {"MSGCLT801", "XSK Symbol"},
    {"MSGCLT802", "XSK Marker"},
    {"MSGCLT803", "XSK Label"},
    {"MSGCLT850", "XSK Bauteilliste"},
    {"MSGCLT901", "Logische Netzliste"},
    {"MSGCLT900", "Logische Bibliothek"},
    {"MSGCLT200", "Phys. Netzliste"},
    {"MSGCLT902", "Physik. Bauteil Info"},
    {"MSGCLT201", "Phys. Zuweisungen"},
    {"MSGCLT100", "Layout Plan"},
    {"MSGCLT101", "Layout Bauteil"},
    {"MSGCLT102", "Layout Padstack"},
    {"MSGCLT103", "Layout Pad"},
    {"MSGCLT150", "Layout Bahnen"},
    {"MSGCLT151", "Layout Connectivity"},
    {"MSGCLT300", "Autorouter Daten"},
    {"MSGCLT301", "Autorouter Parameter"},
    {"MSGCLT1000", "IC Layout"},
    {"MSGCLT1001", "IC Zelle"},
    {"MSGCLT1002", "IC Pin"},
    {"MSGCLT1050", "IC Bahnen"},
    {"MSGCLT1051", "IC Connectivity"},
    {"MSGCLT1052", "IC Autorouter Daten"},
    {"MSGCLT400", "KVB Font Daten"},
    {"MSGCLT401", "KVB Setup Daten"},
    {"MSGCLT402", "KVB Parameter Daten"},
    {"MSGCLT700", "KVB Meldungen"},
    {"MSGCLT502", "XSK Farbtabelle"},
    {"MSGCLT501", "Layout Farbtabelle"},
    {"MSGCLT510", "IC Farbtabelle"},
    {"MSGCLT500", "Gerber Blendentabelle"},
    {"MSGCLT511", "GDS Struktur"},
    {"MSGCLT1200", "User Language Programm"},
    {"MSGCLT1201", "User Language Library"},
    {"MSGCLT1400", "Design Regel"},
    {nullptr, nullptr},
};

int fail(int status)
{
    dr_errstat = status;
    return -1;
}

// Writes the line of the element that h is loading, with its references.
void listelem(ddb_handle h, FILE *out)
{
    int sec, min, hour, day, mon, year;
    if (f_getformat(h) == 1 && f_getupdtime(h, &sec, &min, &hour, &day, &mon, &year) == 0)
        fprintf(out, "> %s (%02d.%02d.%4d / %02d:%02d:%02d) :\n", f_curkey, day, mon, year, hour,
                min, sec);
    else
        fprintf(out, "> %s :\n", f_curkey);
    int n = f_getrefcount(h);
    for (int i = 0; i < n; i++) {
        int32_t rc;
        char rn[DDB_MAXNAME + 1];
        if (f_getrefentry(h, i, &rc, rn) != 0)
            continue;
        const char *cn = dr_classname(rc);
        fprintf(out, "  -: %-10s : %s.\n", cn ? cn : "?", rn);
    }
}

// An error line for the element named in f_curkey.
void elemerr(const char *key)
{
    strerritem(f_curkey);
    prterr(cf_msg(key));
}

// Lists one class. Every element's stream is read through to check that it
// decodes. Salvaging, an element that cannot be read or does not decode
// gets an error line and is passed over, and a damaged key walk ends the
// class with one line for the whole run (both counted in *bad); otherwise
// any failure ends the listing. 0, or -1 with d_errstat.
int listclass(ddb_handle h, int32_t cls, const char *name, FILE *out, int salvage, int *bad,
              int *keybad)
{
    fprintf(out, "Datenbank Klasse : %s :\n", name);
    int r = f_first(h, cls);
    for (;;) {
        if (r != 0) {
            if (d_errstat == DDB_ENOTFOUND)
                break;
            if (!salvage || (d_errstat != DDB_EDAMAGED && d_errstat != DDB_EFORMAT))
                return -1;
            (*bad)++;
            if (!f_isloading(h)) {
                // No key was found: the key tree is damaged, and nothing
                // more of the class can be reached.
                if (!*keybad)
                    prterr(cf_msg("MSGKEYDAMAGE"));
                *keybad = 1;
                break;
            }
            // A damaged element header: report it and go on after it.
            elemerr("MSGELEMFAIL");
            f_end(h);
            r = f_next(h);
            continue;
        }
        listelem(h, out);
        if (f_loadverify(h) != 0) {
            if (!salvage || d_errstat != DDB_EDAMAGED)
                return -1;
            elemerr("MSGELEMDAMAGE");
            (*bad)++;
        }
        if (f_end(h) != 0 && !salvage)
            return -1;
        r = f_next(h);
    }
    fputs("---\n\n", out);
    return 0;
}

// Lists the file of h into the list file at listpath (written anew). 0, or
// -1 with dr_errstat.
int listfile(ddb_handle h, const char *dbpath, const char *listpath, int salvage)
{
    FILE *out = fopen(listpath, "w");
    if (!out)
        return fail(DR_EWRITE);
    fprintf(out, "DDB-Datei '%s' :\n\n", dbpath);
    int r = 0, bad = 0, keybad = 0;
    for (int i = 0; r == 0 && clatab[i].code != -1; i++) {
        if (listclass(h, clatab[i].code, cf_msg(clatab[i].key), out, salvage, &bad, &keybad) != 0)
            r = fail(DR_EDB);
        else if (ferror(out))
            r = fail(DR_EWRITE);
    }
    int err = d_errstat;
    if (fclose(out) != 0 && r == 0)
        r = fail(DR_EWRITE);
    d_errstat = err;
    if (r == 0 && bad > 0)
        r = fail(DR_EDAMAGED);
    return r;
}

} // namespace

const cf_program dr_program = {"dirbmsg", dr_msgs, 3, DN_MAXPATH};

const char *dr_classname(int32_t c)
{
    for (int i = 0; clatab[i].code != -1; i++)
        if (clatab[i].code == c)
            return cf_msg(clatab[i].key);
    return nullptr;
}

int dr_list(const char *dbpath, const char *listpath, int *salvage)
{
    dr_errstat = 0;
    int salv = 0;
    ddb_handle h = f_open(dbpath, 0);
    if (h < 0 && d_errstat == DDB_EDAMAGED) {
        h = f_opensalvage(dbpath);
        if (h < 0)
            D_DAMAGED();
        salv = h >= 0;
    }
    if (h < 0) {
        if (salvage)
            *salvage = 0;
        return fail(DR_EOPEN);
    }
    if (salv)
        cf_print("MSGSALVAGE");
    int r = listfile(h, dbpath, listpath, salv);
    if (r != 0 && !salv && dr_errstat == DR_EDB &&
        (d_errstat == DDB_EDAMAGED || d_errstat == DDB_EFORMAT)) {
        // The file opened but refuses to be read (a change failed and the
        // file was closed after it, or stored bytes are damaged): it is
        // listed again through the salvage reading, which passes over what
        // cannot be read.
        f_close(h);
        h = f_opensalvage(dbpath);
        if (h < 0) {
            if (salvage)
                *salvage = 0;
            return fail(DR_EDB);
        }
        salv = 1;
        cf_print("MSGSALVAGE");
        r = listfile(h, dbpath, listpath, salv);
    }
    if (salvage)
        *salvage = salv;
    int err = d_errstat;
    f_close(h);
    d_errstat = err;
    return r;
}

int dr_main(int argc, char **argv)
{
    if (cf_start(&dr_program, argc, argv) != 0)
        return -1;
    cf_setlineless(1);
    char db[DN_MAXPATH + 1], list[DN_MAXPATH + 1];
    if (dn_formfpath(argv[1], 1, db, sizeof db) != 0 ||
        dn_formfpath(argv[2], 0, list, sizeof list) != 0) {
        cf_print("MSGFNAMEINV");
        return -1;
    }
    // Checked on the file, not only on the name: a listing written over the
    // database under another of its names would destroy it.
    if (dn_samefile(db, list)) {
        cf_print("MSGSAMENAME");
        return -1;
    }
    int salvage = 0;
    int r = dr_list(db, list, &salvage);
    if (r != 0 && dr_errstat == DR_EOPEN) {
        dberr();
        cf_print("MSGNOINPUT");
        return -1;
    }
    if (r != 0 && dr_errstat == DR_EWRITE) {
        fwrerr();
        cf_print("MSGLISTFAIL");
        return -1;
    }
    if (r != 0) {
        // A read problem: what could be read is listed.
        if (dr_errstat == DR_EDB)
            dberr();
        cf_print("MSGREADFAIL");
        return -1;
    }
    cf_print("MSGNOERRS");
    return 0;
}

} // namespace tools
