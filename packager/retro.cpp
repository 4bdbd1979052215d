// Back-annotation: the packager information of a layout element (class 201)
// compared with the physical netlist the layout saved (class 200, with the
// packager's part and pin indices), then written back: the packager
// information with the layout's part and pin names, the "$" records and the
// changed net attribute values of the part name lists (class 850), and the
// assignment list text.
//
// Everything that the writing needs is read and checked first (the part
// name lists included), so a run that stops leaves the database as it was.
//
// Lists of a run (module-level, rf_reset):
//   lparts  logical part assignments in the order read, each with its pin
//           pairs in the order read
//   pparts  physical parts in the order read
//   nattrs  net attributes sorted by net name, then attribute name
// A pair, part or attribute is marked changed once the layout netlist
// updated it; a second update of the same one is a conflict.
#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "base/sysutil.h"
#include "layout/layphys.h"
#include "packager/pack_int.h"
#include "packager/packdlg.h"

namespace packager {
namespace retro {

namespace {

// Default texts by key, kept in ascending key order. The number of %s in a text must match its
// call: MSGASSFHEAD2 goes to fprintf with the element name as its one argument, while MSGASSFHEAD1
// is put out by fputs without formatting.
const char *const msgdefault[][2] = {
    {"MSGASCWRERR", "ASCII-Datei Schreibfehler"},
    {"MSGASKDESFN", "Design Dateiname ? "},
    {"MSGASKDESPN", "Layout Elementname ? "},
    {"MSGASSEND", "END.\n"},
    {"MSGASSFHEAD1", "/* Zandrok Cirquamaster Retrofedtation Liste */\n"},
    {"MSGASSFHEAD2", "RETROFED %s;\n\n"},
    {"MSGASSLPASS", "LOGPHYSASS  /* Bauteil Pinzuweisungen */\n"},
    {"MSGASSNCHG", "PARTNAMECHG /* Liste der Namensaenderungen */\n"},
    {"MSGBADNETL", "Ungueltiges Netzlistenformat"},
    {"MSGCANCEL", "Programm abgebrochen!"},
    {"MSGCHAINERR", "Aufruf des Hauptmenues fehlgeschlagen!\n"},
    {"MSGDBLNETATR", "Attribut '%s' ist doppel definiert"},
    {"MSGDESFNAME", "Design Dateiname ........: '%s'"},
    {"MSGDESPNAME", "Layout Elementname ......: '%s'"},
    {"MSGDIFFPNAME", "Ungleiche Namen fuer das Bauteil '%s'"},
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
    {"MSGFLWRFAIL", "Schreibfehler, die Listingdatei ist fehlerhaft!"},
    {"MSGFNAMECHR", "Ein Dateiname enthaelt ungueltige Zeichen!"},
    {"MSGHEADER", "*** Zandrok Cirquamaster Retrofedtation ***"},
    {"MSGINVCALL", "Ungueltiger Aufruf!\n"},
    {"MSGNATDBLUPD", "Das Attribut '%s' wurde zweimal veraendert"},
    {"MSGNOBACK", "Retrofedtation nicht moeglich mit diesen Daten"},
    {"MSGNOERRS", "Es wurden keine Fehler festgestellt."},
    {"MSGOUTOFMEM", "Zu wenig Speicherplatz"},
    {"MSGPARDBLUPD", "Das Bauteil '%s' wurde zweimal veraendert"},
    {"MSGPINDBLUPD", "Der Pin '%s' wurde zweimal veraendert"},
    {"MSGPRTERR", "FEHLER : %s!"},
    {"MSGQUESTNET", "Fragliches Netz : '%s'"},
    {"MSGQUESTPART", "Fragliches Bauteil : '%s'"},
    {"MSGREADSTOP", "Abbruch ohne Veraenderung der Datenbank."},
    {"MSGSTART0", "==================================="},
    {"MSGSTART1", "ZANDROK RETROFEDTATION UTILITY V4.0"},
    {"MSGSTART2", "==================================="},
    {"MSGSTART3", "Layout-Aenderungen gehen in den Schaltplan zurueck."},
    {"MSGWAITKEY", "Weiter mit <Return>."},
    {"MSGWRITEFAIL", "Schreibfehler, die Datenbank ist gestoert!"},
};

const int MSGCOUNT = static_cast<int>(sizeof msgdefault / sizeof msgdefault[0]);
char msgtext[MSGCOUNT][LA_MAXTEXT + 1];
// Static storage starts as zeros, and rf_msgtab takes a null text in the first entry as the sign
// that the table is not built yet.
lang_msg_entry msgtab[MSGCOUNT + 1];

// One logical pin (lpin) and the physical pin it sits on (ppin). The pair pidx and pinidx is the
// key by which setphpin finds it again from the layout netlist; names cannot serve for that, as
// the layout may have changed them.
struct rf_pair {
    char ppin[PK_MAXNAME + 1];
    int32_t pidx, pinidx;
    unsigned char changed;
    char lpin[PK_MAXNAME + 1];
};

// Owns pairs. pname holds the stored physical name until the first pin matched in the layout
// replaces it and sets nameset; from then on the other matched pins must agree with it.
struct rf_lpart {
    rf_pair *pairs;
    int npairs, cap;
    unsigned char nameset;
    unsigned char outside;         // not in a block instance
    char pname[PK_MAXNAME + 1];
    char lname[PK_MAXNAME + 1];
};

// idx ties the part to the layout's part number. newname begins as a copy of oldname, so a part
// the layout never mentions is written back under its old name.
struct rf_ppart {
    int32_t idx;
    unsigned char changed;
    char newname[PK_MAXNAME + 1];
    char package[PK_MAXNAME + 1];
    char oldname[PK_MAXNAME + 1];
};

// Links the attribute netattr of a net to the attribute partattr of the logical part lpart. value
// is not part of the stored record: it stays empty until setnetattr fills it, and only storeattr
// writes it out.
struct rf_nattr {
    char netattr[PK_MAXNAME + 1];
    char value[PK_MAXNAME + 1];
    char lpart[PK_MAXNAME + 1];
    char partattr[PK_MAXNAME + 1];
    unsigned char changed;
    char net[PK_MAXNAME + 1];
};

rf_lpart *lparts;
int nlparts, caplparts;
rf_ppart *pparts;
int npparts, cappparts;
rf_nattr *nattrs;
int nnattrs, capnattrs;

// The sort order of nattrs. Insertion in readnattr and lookup in setnetattr both use it, so a
// change here keeps them in step; a separate comparison in one of them would make the binary
// search miss entries.
int cmpattr(const rf_nattr *a, const char *net, const char *attr)
{
    int c = strcmp(a->net, net);
    return c ? c : strcmp(a->netattr, attr);
}

// Record 1 after its code.
int readass(ddb_handle h)
{
    rf_lpart lp;
    // The zeros matter: m_growlist starts from a null array with capacity 0, and nameset and the
    // changed marks begin cleared.
    memset(&lp, 0, sizeof lp);
    int n;
    if (f_loadstr(h, lp.lname, PK_MAXNAME) != 0 || f_loadstr(h, lp.pname, PK_MAXNAME) != 0 ||
        f_loadint(h, &n) != 0)
        return -1;
    if (n < 0)
        return D_DAMAGED();
    // A name beginning with '[' belongs to a part within a block instance, which has no part name
    // list; chkpartlists and updpartlists pass over it.
    lp.outside = lp.lname[0] != '[';
    for (int i = 0; i < n; i++) {
        rf_pair pp;
        memset(&pp, 0, sizeof pp);
        if (f_loadstr(h, pp.lpin, PK_MAXNAME) != 0 || f_loadstr(h, pp.ppin, PK_MAXNAME) != 0 ||
            f_loadlong(h, &pp.pidx) != 0 || f_loadlong(h, &pp.pinidx) != 0 ||
            m_growlist(&lp.pairs, lp.npairs, &lp.cap, PK_STEP) != 0) {
            // The condition above mixes loads with the growing of the array. A status still at 0
            // means that no load reported an error, so memory ran out; without this the caller
            // would report a failure with no cause.
            if (d_errstat == 0)
                d_errstat = DDB_ENOMEM;
            m_free(lp.pairs);
            return -1;
        }
        lp.pairs[lp.npairs++] = pp;
    }
    if (m_growlist(&lparts, nlparts, &caplparts, PK_STEP) != 0) {
        m_free(lp.pairs);
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    // The structure copy hands the pair array over to lparts, and rf_reset frees it from there.
    // Before this point each failing path has to free it itself.
    lparts[nlparts++] = lp;
    return 0;
}

// Record 2 after its code; the older form has no package.
int readpart(ddb_handle h)
{
    rf_ppart p;
    memset(&p, 0, sizeof p);
    if (f_loadstr(h, p.oldname, PK_MAXNAME) != 0)
        return -1;
    // The package is there only if the next item is a string; otherwise the index follows at once.
    // The package then stays empty unless setphpart later takes one from the layout.
    if (f_getformat(h) == 1 && f_gettype(h) == F_TYPESTR &&
        f_loadstr(h, p.package, PK_MAXNAME) != 0)
        return -1;
    if (f_loadlong(h, &p.idx) != 0)
        return -1;
    strcpy(p.newname, p.oldname);
    if (m_growlist(&pparts, npparts, &cappparts, PK_STEP) != 0) {
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    pparts[npparts++] = p;
    return 0;
}

// Record 3 after its code: inserted in (net, attribute) order; a pair
// already there is reported and dropped.
int readnattr(ddb_handle h)
{
    rf_nattr a;
    memset(&a, 0, sizeof a);
    if (f_loadstr(h, a.net, PK_MAXNAME) != 0 || f_loadstr(h, a.netattr, PK_MAXNAME) != 0 ||
        f_loadstr(h, a.lpart, PK_MAXNAME) != 0 || f_loadstr(h, a.partattr, PK_MAXNAME) != 0)
        return -1;
    // A miss comes back as the negative of the insertion place, less one: -3 means place 2, which
    // the line further down recovers as 3 - 1.
    int i = pk_bsearch(nnattrs, [&a](int k) { return cmpattr(&nattrs[k], a.net, a.netattr); });
    if (i >= 0) {
        // Returns 0 so that the reading goes on with the first entry. The dropped one is not in
        // nattrs, so writecass does not store it again.
        prtitem("MSGQUESTNET", a.net);
        prtitem("MSGDBLNETATR", a.netattr);
        return 0;
    }
    i = -i - 1;
    if (m_growlist(&nattrs, nnattrs, &capnattrs, PK_STEP) != 0) {
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    memmove(&nattrs[i + 1], &nattrs[i], (nnattrs - i) * sizeof *nattrs);
    nattrs[i] = a;
    nnattrs++;
    return 0;
}

// Fills the three lists from one element, record by record, until code 0. The records may come in
// mixed order, as the code alone selects the reader. After a failure the lists hold what was read
// so far, and rf_run clears them.
int readcass(const char *design, const char *elname)
{
    ddb_handle h = f_open(design, 0);
    if (h < 0)
        return dberr();
    if (f_search(h, PK_CLPACKINFO, elname) != 0)
        return pk_fail(h);
    for (;;) {
        int code, r;
        if (f_loadint(h, &code) != 0)
            return pk_fail(h);
        switch (code) {
        case 0:
            if (f_end(h) != 0)
                return pk_fail(h);
            f_close(h);
            return 0;
        case 1: r = readass(h); break;
        case 2: r = readpart(h); break;
        case 3: r = readnattr(h); break;
        default:
            r = D_DAMAGED();
            break;
        }
        if (r != 0)
            return pk_fail(h);
    }
}

// An attribute that the packager did not record is ignored. A second update is reported, but the
// first value stays and the run continues; setphpart and setphpin stop the run in that case. Even
// an unchanged value sets the mark.
int setnetattr(const char *net, const char *name, const char *value)
{
    int i = pk_bsearch(nnattrs, [=](int k) { return cmpattr(&nattrs[k], net, name); });
    if (i < 0)
        return 0;
    if (nattrs[i].changed) {
        prtitem("MSGQUESTNET", net);
        prtitem("MSGNATDBLUPD", name);
        return 0;
    }
    pk_cpy(nattrs[i].value, value);
    nattrs[i].changed = 1;
    return 0;
}

// An index not found in pparts is no error: the result is 0 and the part leaves no trace in the
// physical part list.
int setphpart(int32_t idx, const char *name, const char *package)
{
    for (int i = 0; i < npparts; i++) {
        rf_ppart *p = &pparts[i];
        if (p->idx != idx)
            continue;
        if (p->changed) {
            prtitem("MSGPARDBLUPD", p->oldname);
            return -1;
        }
        pk_cpy(p->newname, name);
        pk_cpy(p->package, package);
        p->changed = 1;
        return 0;
    }
    return 0;
}

// Finds the pair with both indices and gives it the layout's pin name. Indices without a pair are
// ignored. If two pins of one logical part arrive under "U3" and then "U5", the second call fails,
// since a logical part can have only one physical name.
int setphpin(int32_t pidx, int32_t pinidx, const char *part, const char *pin)
{
    for (int i = 0; i < nlparts; i++) {
        rf_lpart *lp = &lparts[i];
        for (int k = 0; k < lp->npairs; k++) {
            rf_pair *pp = &lp->pairs[k];
            if (pp->pidx != pidx || pp->pinidx != pinidx)
                continue;
            if (pp->changed) {
                prtitem("MSGQUESTPART", lp->lname);
                prtitem("MSGPINDBLUPD", pp->lpin);
                return -1;
            }
            pp->changed = 1;
            // The first matched pin replaces the stored name without comparing, as a renamed part
            // is expected to differ from it; only later pins are compared.
            if (!lp->nameset) {
                pk_cpy(lp->pname, part);
                lp->nameset = 1;
            } else if (strcmp(lp->pname, part) != 0) {
                prtitem("MSGDIFFPNAME", lp->lname);
                return -1;
            }
            pk_cpy(pp->ppin, pin);
            return 0;
        }
    }
    return 0;
}

// What the reading of the layout netlist keeps besides the lists.
struct conlread {
    int oldform;                // the element is in the untagged form
    int conflict;               // a conflict was reported
};

// A negative result ends the reading. The flag tells readconl that the form of the element was the
// reason, not an error of the database.
int conlform(void *ctx, int tagged)
{
    if (tagged)
        return 0;
    static_cast<conlread *>(ctx)->oldform = 1;
    return -1;
}

// A net: each of its attributes updates the net attribute recorded for it.
int conlnet(void *, const lay_nlnet *n)
{
    // The result needs no check: setnetattr returns 0 in every case and reports a repeated update
    // itself.
    for (int i = 0; i < n->nattrs; i++)
        setnetattr(n->name, n->attrs[i].name, n->attrs[i].value);
    return 0;
}

// A part: its index updates the physical part, the part and pin indices of
// its pins the pin pairs; a conflict stops the reading.
int conlpart(void *ctx, const lay_nlpart *p)
{
    conlread *c = static_cast<conlread *>(ctx);
    // A part number of -1 marks a part without a packager index, so there is no physical part to
    // update. Its pins are still looked at below, each by its own indices.
    if (p->partnum != -1 && setphpart(p->partnum, p->name, p->macro) != 0) {
        c->conflict = 1;
        return -1;
    }
    for (int i = 0; i < p->pinn; i++) {
        const lay_nlpin &q = p->pins[i];
        // Both indices must be 0 or above; a pin with a negative one has no pair to look for.
        if (q.ident[0] >= 0 && q.ident[1] >= 0 &&
            setphpin(q.ident[0], q.ident[1], p->name, q.name) != 0) {
            c->conflict = 1;
            return -1;
        }
    }
    return 0;
}

// Reads the layout netlist through the callbacks above, which update the lists as the parts and
// nets arrive. A failure can therefore leave them half updated; rf_run then discards them without
// writing.
int readconl(const char *design, const char *elname)
{
    ddb_handle h = f_open(design, 0);
    if (h < 0)
        return dberr();
    if (f_search(h, PK_CLNETLIST, elname) != 0)
        return pk_fail(h);
    // The form is tested before any reading, so an untagged element never reaches l_rdnetlist and
    // ends below with MSGNOBACK.
    conlread c = {f_getformat(h) != 1, 0};
    lay_nlreader rd{&c, conlform, conlnet, conlpart};
    int r = c.oldform ? -1 : l_rdnetlist(h, &rd);
    if (r == 0) {
        if (f_end(h) != 0)
            return pk_fail(h);
        f_close(h);
        return 0;
    }
    // Sorts out why the reading stopped. A conflict has already been reported, so nothing more is
    // printed for it; a damaged element gets MSGBADNETL; other database errors go through pk_fail.
    // The status is looked at before f_close can alter it.
    if (c.oldform || c.conflict || d_errstat == DDB_EDAMAGED) {
        f_close(h);
        if (c.oldform)
            prterr("MSGNOBACK");
        else if (!c.conflict)
            prterr("MSGBADNETL");
        return -1;
    }
    return pk_fail(h);
}

// Net attributes written back: those the layout gave a value, of parts
// outside block instances (which have no part name list). The others keep
// the part attribute as it is.
bool writeback(const rf_nattr *a)
{
    return a->changed && a->lpart[0] && a->lpart[0] != '[';
}

// Every part name list the writing will rewrite is there and readable.
int chkpartlists(const char *design)
{
    ddb_handle h = f_open(design, 0);
    if (h < 0)
        return dberr();
    // One index runs over both lists: with 3 logical parts and 2 net attributes, 0 to 2 are the
    // parts and 4 is nattrs[1]. The conditions must match those in updpartlists, or a list could
    // be rewritten that was not checked here first.
    for (int i = 0; i < nlparts + nnattrs; i++) {
        const char *part;
        if (i < nlparts) {
            if (!lparts[i].outside)
                continue;
            part = lparts[i].lname;
        } else {
            if (!writeback(&nattrs[i - nlparts]))
                continue;
            part = nattrs[i - nlparts].lpart;
        }
        if (pk_chknamelist(h, part) != 0) {
            // Printing may disturb the status, so it is put back for pk_fail to report the real
            // cause.
            int st = d_errstat;
            prtitem("MSGQUESTPART", part);
            d_errstat = st;
            return pk_fail(h);
        }
    }
    f_close(h);
    return 0;
}

// Stores the records in the layout that readcass expects: code first, and the pair count ahead of
// the pairs. Parts go out under their new names, which the next run then reads as the old ones.
// The package is always stored, even when empty.
int writecass(const char *design, const char *elname)
{
    ddb_handle h = f_open(design, 1);
    if (h < 0)
        return dberr();
    if (f_storestart(h, PK_CLPACKINFO, elname, 1) != 0)
        return pk_fail(h);
    for (int i = 0; i < nlparts; i++) {
        const rf_lpart *lp = &lparts[i];
        if (f_storeint(h, 1) != 0 || f_storestr(h, lp->lname, PK_MAXNAME) != 0 ||
            f_storestr(h, lp->pname, PK_MAXNAME) != 0 || f_storeint(h, lp->npairs) != 0)
            return pk_fail(h);
        for (int k = 0; k < lp->npairs; k++) {
            const rf_pair *pp = &lp->pairs[k];
            if (f_storestr(h, pp->lpin, PK_MAXNAME) != 0 ||
                f_storestr(h, pp->ppin, PK_MAXNAME) != 0 || f_storelong(h, pp->pidx) != 0 ||
                f_storelong(h, pp->pinidx) != 0)
                return pk_fail(h);
        }
    }
    for (int i = 0; i < npparts; i++) {
        const rf_ppart *p = &pparts[i];
        if (f_storeint(h, 2) != 0 || f_storestr(h, p->newname, PK_MAXNAME) != 0 ||
            f_storestr(h, p->package, PK_MAXNAME) != 0 || f_storelong(h, p->idx) != 0)
            return pk_fail(h);
    }
    for (int i = 0; i < nnattrs; i++) {
        const rf_nattr *a = &nattrs[i];
        if (f_storeint(h, 3) != 0 || f_storestr(h, a->net, PK_MAXNAME) != 0 ||
            f_storestr(h, a->netattr, PK_MAXNAME) != 0 ||
            f_storestr(h, a->lpart, PK_MAXNAME) != 0 ||
            f_storestr(h, a->partattr, PK_MAXNAME) != 0)
            return pk_fail(h);
    }
    if (f_storeint(h, 0) != 0 || f_end(h) != 0)
        return pk_fail(h);
    // The close is checked too, since a write error may show only when the file is closed.
    return f_close(h) == 0 ? 0 : dberr();
}

// Called by pk_namelist with the logical part as ctx. For a part now named "U5" with pin "A" on
// physical pin "3" it stores 2, "$", "U5" and then 3, "A", "$", "3". The order of the fields is
// part of the stored format.
int storenames(ddb_handle h, void *ctx)
{
    const rf_lpart *lp = static_cast<const rf_lpart *>(ctx);
    if (f_storeint(h, 2) != 0 || f_storestr(h, "$", PK_MAXNAME) != 0 ||
        f_storestr(h, lp->pname, PK_MAXNAME) != 0)
        return -1;
    for (int k = 0; k < lp->npairs; k++)
        if (f_storeint(h, 3) != 0 || f_storestr(h, lp->pairs[k].lpin, PK_MAXNAME) != 0 ||
            f_storestr(h, "$", PK_MAXNAME) != 0 ||
            f_storestr(h, lp->pairs[k].ppin, PK_MAXNAME) != 0)
            return -1;
    return 0;
}

// Stores a single record of code 2, the part attribute with the value from the layout; unlike
// storenames it adds no pin records.
int storeattr(ddb_handle h, void *ctx)
{
    const rf_nattr *a = static_cast<const rf_nattr *>(ctx);
    return f_storeint(h, 2) != 0 || f_storestr(h, a->partattr, PK_MAXNAME) != 0 ||
                   f_storestr(h, a->value, PK_MAXNAME) != 0
               ? -1
               : 0;
}

// Names first, then net attributes, all under one open handle. A part with several changed
// attributes has its list updated once for each. A failure midway ends the run with the lists
// before it already handled.
int updpartlists(const char *design)
{
    ddb_handle h = f_open(design, 1);
    if (h < 0)
        return dberr();
    for (int i = 0; i < nlparts; i++)
        if (lparts[i].outside &&
            pk_namelist(h, lparts[i].lname, "$", 1, storenames, &lparts[i]) != 0)
            return pk_fail(h);
    for (int i = 0; i < nnattrs; i++)
        if (writeback(&nattrs[i]) &&
            pk_namelist(h, nattrs[i].lpart, nattrs[i].partattr, 0, storeattr, &nattrs[i]) != 0)
            return pk_fail(h);
    return f_close(h) == 0 ? 0 : dberr();
}

int writeasslist(const char *fname, const char *elname)
{
    FILE *f = fopen(fname, "w");
    if (!f) {
        prterr("MSGASCWRERR");
        return -1;
    }
    // bad collects the first failure; after it the loops and the remaining output are skipped, but
    // the file is still closed and the error reported once at the end.
    int bad = fputs(pk_msg("MSGASSFHEAD1"), f) < 0 ||
              fprintf(f, pk_msg("MSGASSFHEAD2"), elname) < 0 || fputs(pk_msg("MSGASSNCHG"), f) < 0;
    // Only parts whose name really differs are listed, new name first: U3 renamed to U7 gives "U7
    // = U3 ;" with the first name padded to 10 characters.
    for (int i = 0; !bad && i < npparts; i++)
        if (strcmp(pparts[i].newname, pparts[i].oldname) != 0)
            bad = fprintf(f, " %-10s = %s ;\n", pparts[i].newname, pparts[i].oldname) < 0;
    bad = bad || fputs("\n", f) < 0 || fputs(pk_msg("MSGASSLPASS"), f) < 0;
    for (int i = 0; !bad && i < nlparts; i++) {
        const rf_lpart *lp = &lparts[i];
        bad = fprintf(f, "\n %-10s -> %s :\n", lp->lname, lp->pname) < 0;
        // Pins are separated by commas and the last one ends with a semicolon. A part without
        // pairs gets its heading line only.
        for (int k = 0; !bad && k < lp->npairs; k++)
            bad = fprintf(f, "    %-10s -> %s %s\n", lp->pairs[k].lpin, lp->pairs[k].ppin,
                          k + 1 < lp->npairs ? "," : ";") < 0;
    }
    bad = bad || fputs("\n", f) < 0 || fputs(pk_msg("MSGASSEND"), f) < 0;
    // fclose stands on the left so that it runs even if bad is already set. It also flushes the
    // buffer, so a full disk may show up only here.
    bad = fclose(f) != 0 || bad;
    if (bad) {
        prterr("MSGASCWRERR");
        return -1;
    }
    return 0;
}

} // namespace

lang_msg_entry *rf_msgtab()
{
    if (!msgtab[0].text)
        pk_buildtab(msgdefault, MSGCOUNT, msgtext, msgtab);
    return msgtab;
}

// The pair arrays go first, as they are reachable only through lparts. Null pointers and zero
// counts afterwards let it be called again at once, as rf_run does at both its start and its end.
void rf_reset()
{
    for (int i = 0; i < nlparts; i++)
        m_free(lparts[i].pairs);
    m_free(lparts);
    m_free(pparts);
    m_free(nattrs);
    lparts = nullptr;
    pparts = nullptr;
    nattrs = nullptr;
    nlparts = caplparts = npparts = cappparts = nnattrs = capnattrs = 0;
}

// The steps depend on their order: readconl needs the lists from readcass, and chkpartlists needs
// the changed marks set by readconl. Writing begins only when all three have succeeded. The result
// is 0 only if the assignment list was written as well.
int rf_run(const char *design, const char *elem, const char *listfile)
{
    rf_reset();
    int r = -1;
    if (readcass(design, elem) != 0 || readconl(design, elem) != 0 || chkpartlists(design) != 0)
        pk_print(pk_msg("MSGREADSTOP"));
    else if (writecass(design, elem) != 0 || updpartlists(design) != 0)
        pk_print(pk_msg("MSGWRITEFAIL"));
    else if (writeasslist(listfile, elem) != 0)
        pk_print(pk_msg("MSGFLWRFAIL"));
    else {
        pk_print(pk_msg("MSGNOERRS"));
        r = 0;
    }
    rf_reset();
    return r;
}

int runmainmenu(const pk_term *t)
{
    pk_banner(t);
    char des[PK_MAXPATH + 1], elem[PK_MAXPATH + 1], dflt[PK_MAXPATH + 1];
    snprintf(dflt, sizeof dflt, "%s", projfname);
    su_remext(dflt);
    if (pk_askname(t, "MSGASKDESFN", PK_MAXANSWER, dflt, su_formename, des) != 0)
        return -1;
    pk_printf("MSGDESFNAME", des);
    if (pk_askname(t, "MSGASKDESPN", PK_MAXNAME, defelemname, su_formdname, elem) != 0)
        return -1;
    // The buffer is as long as a path, but element names are limited to PK_MAXNAME, so the name is
    // cut there whatever su_formdname left.
    elem[PK_MAXNAME] = '\0';
    pk_printf("MSGDESPNAME", elem);
    char desddb[PK_MAXPATH + 1], assname[PK_MAXPATH + 8];
    // Cut to 196 characters so that ".ddb" still fits within 200. The assignment list takes the
    // whole of des: "board" gives "board.ddb" and "board.ass".
    snprintf(desddb, sizeof desddb, "%.196s.ddb", des);
    snprintf(assname, sizeof assname, "%s.ass", des);
    snprintf(projfname, sizeof projfname, "%s", desddb);

    return rf_run(desddb, elem, assname);
}

} // namespace retro
} // namespace packager
