// ASCII layout import: the database output, the free pin list and the
// program; see tolmex.h.
//
// Elements written (every one replacing an element of its class and name;
// reals are doubles, the head is low x, low y, high x, high y, origin x, y):
//   103 "rp<code>"  pad: head, per defined layer (one on layer -1 for an
//                   all-layers code) 16 n layer 1 (kind x y)..., 0
//   102 "rp<code>"  padstack: head, 5 0 0 0 layer 0 mirror 0 ref(103),
//                   [19 0 0 radius 0], 0
//   101 "rgl<i>"/"rll<n>"  part: head, per pin 3 name x y 0 ref(102),
//                   18 "$" 0 0 0 1 -3 0, 16 5 -3 5 (the outline), 0
//   100 <project>   layout: head, 46 3, per component 3 name x y angle
//                   ref(101), 0
//   200 <project>   netlist (layphys.h): per net its name and number, per
//                   component its name, package and pins with their nets
// Writing the netlist first deletes every class 151 element of the file.
#include "tools/tolmex.h"

#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/sysutil.h"
#include "base/memalloc.h"
#include "layout/layphys.h"

using namespace compilers;

namespace tools {

namespace {

// 0.1 mm in database units: with 960 units to the inch and 25.4 mm to the inch this is about 3.78.
#define MM01 (0.1 * 960.0 / 25.4)
#define MARGIN 96.0            // 0.1 inch around parts and the layout
#define DOCLAYER -3
#define POLYCOPPER 1
#define POLYDOCLINE 5

// Stores values into one element; the first failure sticks.
struct elemw {
    ddb_handle h;
    // Set by start and cleared by the first failing store. Each store tests it before it calls the
    // file function, so after a failure nothing more is written and no later store can overwrite
    // d_errstat.
    int ok;
    void i(int v) { ok = ok && f_storeint(h, v) == 0; }
    void r(double v) { ok = ok && f_storedbl(h, v) == 0; }
    void s(const char *v) { ok = ok && f_storestr(h, v, TM_MAXNAME) == 0; }
    void ref(int eclass, const char *name) { ok = ok && f_storeref(h, eclass, name) == 0; }
    void head(double lx, double ly, double ux, double uy)
    {
        r(lx), r(ly), r(ux), r(uy), r(0), r(0);
    }
    void pt(int kind, double x, double y) { i(kind), r(x), r(y); }
};

// Sets both fields of e, so one elemw can serve several elements in turn, as in writepad. Values
// may be stored only after it has returned 0.
int start(elemw *e, ddb_handle h, int eclass, const char *name)
{
    e->h = h;
    e->ok = f_storestart(h, eclass, name, 1) == 0;
    return e->ok ? 0 : -1;
}

int finish(elemw *e, int items)
{
    // Nonzero items ends the element's item list with a 0. The writing functions store without
    // looking at results, so a failed store first shows in the return value of this function.
    if (items)
        e->i(0);
    if (!e->ok) {
        int err = d_errstat;
        f_close(e->h);
        d_errstat = err;
        return -1;
    }
    return f_end(e->h);
}

// l picks the shape and half sizes in the pad code, layer is the number that is stored. They
// differ for an all-layers code, which takes the sizes of entry 0 and stores layer -1.
void padpoly(elemw *e, const tm_padcode *p, int l, int layer)
{
    double w = p->hw[l], h = p->hh[l];
    e->i(16);
    if (p->shape[l] == TM_SHROUND) {
        e->i(4), e->i(layer), e->i(POLYCOPPER);
        // A circle of radius w: two opposite points on it, each followed by a kind 1 point at the
        // centre. The half height is not used for this shape.
        e->pt(0, w, 0), e->pt(1, 0, 0), e->pt(0, -w, 0), e->pt(1, 0, 0);
    } else {
        e->i(4), e->i(layer), e->i(POLYCOPPER);
        // Half sizes of 24 and 12 give the corners -24,-12 then 24,-12 then 24,12 then -24,12: a
        // rectangle of 48 by 24 around the pad origin.
        e->pt(0, -w, -h), e->pt(0, w, -h), e->pt(0, w, h), e->pt(0, -w, h);
    }
}

int writepad(ddb_handle h, int code)
{
    const tm_padcode *p = &tm_pads[code];
    // Largest half width and half height over the layers that have a shape. One box for the whole
    // code has to hold the copper of each of them.
    double w = 0, hh = 0;
    for (int l = 0; l < TM_NLAYERS; l++)
        if (p->shape[l] != TM_SHNONE) {
            w = p->hw[l] > w ? p->hw[l] : w;
            hh = p->hh[l] > hh ? p->hh[l] : hh;
        }
    // The drill value is a radius, stored as such in the padstack below, so it is compared with
    // the half sizes directly. A hole larger than the copper widens the box.
    if (p->drill > w)
        w = p->drill;
    if (p->drill > hh)
        hh = p->drill;
    char name[16];
    snprintf(name, sizeof name, "rp%d", code);
    elemw e;
    if (start(&e, h, 103, name) != 0)
        return -1;
    e.head(-(w + MM01), -(hh + MM01), w + MM01, hh + MM01);
    if (p->alllay)
        padpoly(&e, p, 0, -1);
    else
        for (int l = 0; l < TM_NLAYERS; l++)
            if (p->shape[l] != TM_SHNONE)
                padpoly(&e, p, l, l);
    // The same e goes on to the padstack, so the pad has to be finished before start replaces its
    // state. If finishing fails, the padstack is not begun.
    if (finish(&e, 1) != 0 || start(&e, h, 102, name) != 0)
        return -1;
    // One step of 0.1 mm wider than the pad's box, so that the padstack encloses the pad it refers
    // to: a half width of 24 gives about 27.78 for the pad and 31.56 here.
    e.head(-(w + 2 * MM01), -(hh + 2 * MM01), w + 2 * MM01, hh + 2 * MM01);
    e.i(5), e.r(0), e.r(0), e.r(0), e.i(0), e.i(0), e.ref(103, name);
    if (p->drill > 0)
        e.i(19), e.r(0), e.r(0), e.r(p->drill), e.i(0);
    return finish(&e, 1);
}

// An index of 0 or more gives the name, otherwise the library number does: index 7 gives rgl7,
// index -1 with library number 12 gives rll12. The two prefixes keep equal numbers from colliding.
void pkgname(const tm_libdef *d, char *out, size_t size)
{
    if (d->index >= 0)
        snprintf(out, size, "rgl%d", d->index);
    else
        snprintf(out, size, "rll%d", d->libnum);
}

int writepart(ddb_handle h, const tm_libdef *d)
{
    char name[TM_MAXNAME + 1];
    pkgname(d, name, sizeof name);
    elemw e;
    if (start(&e, h, 101, name) != 0)
        return -1;
    e.head(-MARGIN, -MARGIN, d->w + MARGIN, d->h + MARGIN);
    for (int i = 0; i < d->pinn; i++) {
        char stack[16];
        // Has to be built like the name in writepad, because the reference finds the padstack by
        // this text.
        snprintf(stack, sizeof stack, "rp%d", d->pins[i].pad);
        e.i(3), e.s(d->pins[i].name), e.r(d->pins[i].x), e.r(d->pins[i].y), e.r(0);
        e.ref(102, stack);
    }
    e.i(18), e.s("$"), e.r(0), e.r(0), e.r(0), e.r(1.0), e.i(DOCLAYER), e.i(0);
    // The first 5 counts the points that follow: four corners, and the first one again to close
    // the line. The part's lower left corner is at 0, 0.
    e.i(16), e.i(5), e.i(DOCLAYER), e.i(POLYDOCLINE);
    e.pt(0, 0, 0), e.pt(0, d->w, 0), e.pt(0, d->w, d->h), e.pt(0, 0, d->h), e.pt(0, 0, 0);
    return finish(&e, 1);
}

int writelayout(ddb_handle h, const char *proj)
{
    // Starting from 0 keeps the layout origin inside the box. Only component positions count, not
    // their outlines: components at x 100 and 500 give 0 to 500, stored with the margin as -96 to
    // 596.
    double lx = 0, ly = 0, ux = 0, uy = 0;
    for (int i = 0; i < tm_compn; i++) {
        const tm_comp *c = tm_comps[i];
        lx = c->x < lx ? c->x : lx;
        ly = c->y < ly ? c->y : ly;
        ux = c->x > ux ? c->x : ux;
        uy = c->y > uy ? c->y : uy;
    }
    elemw e;
    if (start(&e, h, 100, proj) != 0)
        return -1;
    e.head(lx - MARGIN, ly - MARGIN, ux + MARGIN, uy + MARGIN);
    e.i(46), e.i(3);
    for (int i = 0; i < tm_compn; i++) {
        const tm_comp *c = tm_comps[i];
        e.i(3), e.s(c->name), e.r(c->x), e.r(c->y), e.r(c->angle), e.ref(101, c->pkg);
    }
    return finish(&e, 1);
}

// The netlist through the layout model's netlist records: nets without
// priority or distance, parts without tags, pins without width.
int writenetlist(ddb_handle h, const char *proj)
{
    if (l_deledcon(h) != 0)
        return -1;
    // The pins of all components share one array, so their total is needed before it is allocated.
    // Each part then points at its own run in it, which is why the array must not move later.
    int npins = 0;
    for (int i = 0; i < tm_compn; i++)
        npins += tm_comps[i]->pinn;
    // One record more than needed keeps the request above zero bytes when a list is empty.
    lay_nlnet *nets = static_cast<lay_nlnet *>(m_malloc(sizeof(lay_nlnet) * (tm_netn + 1)));
    lay_nlpart *parts = static_cast<lay_nlpart *>(m_malloc(sizeof(lay_nlpart) * (tm_compn + 1)));
    lay_nlpin *pins = static_cast<lay_nlpin *>(m_malloc(sizeof(lay_nlpin) * (npins + 1)));
    int r = -1;
    if (!nets || !parts || !pins) {
        d_errstat = DDB_ENOMEM;
    } else {
        // The records point at the names in the global tables and do not own them, so the tables
        // must stay unchanged until the netlist is stored.
        for (int i = 0; i < tm_netn; i++)
            nets[i] = lay_nlnet{tm_nets[i]->name, tm_nets[i]->num, 0, 0.0, nullptr, 0};
        int np = 0;
        for (int i = 0; i < tm_compn; i++) {
            const tm_comp *c = tm_comps[i];
            parts[i] = l_nlpart(c->name, c->pkg);
            parts[i].pins = pins + np;
            parts[i].pinn = c->pinn;
            for (int k = 0; k < c->pinn; k++)
                pins[np++] = l_nlpin(c->pins[k].name, c->pins[k].net);
        }
        r = l_storenetlist(h, proj, nets, tm_netn, parts, tm_compn);
    }
    m_free(nets);
    m_free(parts);
    m_free(pins);
    return r;
}

// Runs one writing step on the project file opened for it.
int step(const char *ddbpath, const char *proj, int which)
{
    // Each step opens and closes the file itself, so what earlier steps wrote stays there when a
    // later one fails.
    ddb_handle h = f_open(ddbpath, 1);
    if (h < 0)
        return -1;
    int r = 0;
    switch (which) {
    case 0:
        for (int c = 0; c < TM_NCODES && r == 0; c++)
            if (tm_pads[c].defined)
                r = writepad(h, c);
        break;
    case 1:
        for (int i = 0; i < tm_libn && r == 0; i++)
            r = writepart(h, &tm_libs[i]);
        break;
    case 2:
        r = writelayout(h, proj);
        break;
    default:
        r = writenetlist(h, proj);
        break;
    }
    if (r != 0) {
        int err = d_errstat;
        f_close(h);
        d_errstat = err;
        return -1;
    }
    // The result of closing counts as the result of the step, so an error that shows only then is
    // not lost.
    return f_close(h);
}

// Messages are asked for by key, so a key must stay equal to the text used in the calls. The
// nullptr row ends the table; new rows go before it.
const cf_msgdef tm_msgs[] = {
    {"MSGSTART0", "================================\n"},
    {"MSGSTART1", "Redac ASCII Input Interface V4.0\n"},
    {"MSGSTART2", "================================\n\n"},
    {"MSGSTART3", "Layout-Import der Leiterplatten-Entwurfsumgebung\n\n"},
    {"MSGBADCALL", "Aufruf: TOLMEX projectname [libraryfile]\n"},
    {"MSGREADSTOP", "Abbruch ohne Veraenderung der Projektdatenbank.\n"},
    {"MSGWRITEFAIL", "Schreibfehler, die Datenbank ist gestoert!\n"},
    {"MSGFLWRFAIL", "Schreibfehler, die Freipindatei ist fehlerhaft!\n"},
    {"MSGPERRRW", "Redac Datei Lesefehler"},
    {"MSGPERRNFILE", "Redac Datei nicht gefunden"},
    {"MSGPERRITLEN", "Redac Dateielement zu lang"},
    {"MSGPERRSYNTX", "Syntaxfehler bei '%s' "},
    {"MSGPERROTHER", "Allgemeiner Verbindungslisten-Analyser-Fehler"},
    {"MSGNOBOARD", "Keine Leiterplatte (.PCB) in '%s'"},
    {"MSGBADCODVAL", "Der COD-Wert ist ungueltig"},
    {"MSGBADLAYCNT", "Ungueltige Lagenzahl"},
    {"MSGBADLAYNUM", "Ungueltige Lagennummer"},
    {"MSGBADORI", "Ungueltiger Richtungscode"},
    {"MSGBADPADCOD", "Der Pad-Code ist ungueltig"},
    {"MSGBADPINCNT", "Die angegebene Pinanzahl ist ungueltig"},
    {"MSGBADREASS", "Fehlerhaftes Reassignment"},
    {"MSGBADROT", "Ungueltiger Rotationscode"},
    {"MSGBADSHAPE", "Ungueltige Shapenummer"},
    {"MSGBADUNIT", "Ungueltiger DSU/Inch Wert"},
    {"MSGDBLIDX", "Der IDX-Wert wurde bereits definiert"},
    {"MSGLIBEXISTS", "Das LIB-Bauteil ist doppelt definiert"},
    {"MSGMULPART", "Bauteil '%s' mehrfach definiert"},
    {"MSGNOLIBIDX", "Das IDX-Bauteil fehlt in der LIB-Definition"},
    {"MSGQUESTPART", "Fragliches Bauteil : '%s' "},
    {"MSGNOPIN", "Pin '%s' nicht gefunden"},
    {nullptr, nullptr},
};

} // namespace

// The two records differ only in the argument count, program name included: 2 without a library
// file and 3 with one. tm_main picks one of them before cf_start checks the call.
const cf_program tm_program2 = {"tolmxmsg", tm_msgs, 2, TM_NAMELIMIT};
const cf_program tm_program3 = {"tolmxmsg", tm_msgs, 3, TM_NAMELIMIT};

// Runs the steps in the order of reference: pads and padstacks, parts, layout, netlist. Thus an
// element is written after those of this run that it refers to. The line number is cleared because
// these errors belong to no input line.
int tm_writedb(const char *ddbpath, const char *projname)
{
    s_linenumber = 0;
    for (int which = 0; which < 4; which++)
        if (step(ddbpath, projname, which) != 0) {
            dberr();
            return -1;
        }
    return 0;
}

int tm_writefree(const char *frepath)
{
    FILE *f = fopen(frepath, "w");
    if (!f)
        return -1;
    fputs("****\n\n", f);
    for (int i = 0; i < tm_compn; i++) {
        const tm_comp *c = tm_comps[i];
        fprintf(f, "%s : %s :\n", c->name, c->pkg);
        // A negative net means that the pin is connected to nothing.
        for (int k = 0; k < c->pinn; k++)
            if (c->pins[k].net < 0)
                fprintf(f, "  %s\n", c->pins[k].name);
    }
    fputs("\n****\n", f);
    // Buffered output may fail only when it is flushed, so both the stream's error flag and the
    // result of fclose are looked at. The file is closed in either case.
    int bad = ferror(f);
    if (fclose(f) != 0)
        bad = 1;
    return bad ? -1 : 0;
}

int tm_main(int argc, char **argv)
{
    if (cf_start(argc == 3 ? &tm_program3 : &tm_program2, argc, argv) != 0)
        return -1;
    char proj[TM_NAMELIMIT + 5], lib[TM_NAMELIMIT + 5];
    if (cf_formname(argv[1], su_formename, proj, TM_NAMELIMIT + 1) != 0 ||
        (argc == 3 && cf_formname(argv[2], su_formename, lib, TM_NAMELIMIT + 1) != 0))
        return -1;
    // sizeof proj already counts the closing zero, so four more bytes hold an ending such as .cdi.
    char cdi[sizeof proj + 4], ddb[sizeof proj + 4], fre[sizeof proj + 4], libddb[sizeof lib + 4];
    snprintf(cdi, sizeof cdi, "%s.cdi", proj);
    snprintf(ddb, sizeof ddb, "%s.ddb", proj);
    snprintf(fre, sizeof fre, "%s.fre", proj);
    snprintf(libddb, sizeof libddb, "%s.ddb", lib);
    // Has to be found out before the reading, which is given the database path; later one could
    // not tell a new file from one that was there before.
    int created = !cf_fileexists(ddb);
    int r = readredfile(cdi, ddb, argc == 3 ? libddb : nullptr);
    if (r != 0) {
        cf_dropcreated(ddb, created);
        cf_print("MSGREADSTOP");
        tm_reset();
        return -1;
    }
    // From here on the database may be partly changed. It is therefore not dropped on failure,
    // even if it was created by this run; the message says that it is damaged.
    if (tm_writedb(ddb, proj) != 0) {
        cf_print("MSGWRITEFAIL");
        tm_reset();
        return -1;
    }
    // The database is complete at this point, so a failure here concerns the free pin list alone.
    if (tm_writefree(fre) != 0) {
        s_linenumber = 0;
        fwrerr();
        cf_print("MSGFLWRFAIL");
        tm_reset();
        return -1;
    }
    tm_reset();
    cf_print("MSGNOERRS");
    return 0;
}

} // namespace tools
