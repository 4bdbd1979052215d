// Connection list conversion; see wirexch.h.
#include "tools/wirexch.h"

#include <limits.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/sysutil.h"
#include "layout/layphys.h"
#include "tools/convmsg.h"
#include "tools/namelist.h"
#include "tools/wirexchtab.h"

using namespace compilers;

namespace tools {

namespace {

#define WX_STEP 20             // growth of the part, net and waiting lists
// 960 / 25.4, so that both units agree: 25.4 mm and 1 inch each give 960.
#define WX_PERMM 37.795275590551185     // database units per millimetre
#define WX_PERINCH 960.0

const cf_msgdef wx_msgs[] = {
    {"MSGSTART0", "===========================\n"},
    {"MSGSTART1", "CONNECTIONS CONVERSION V4.0\n"},
    {"MSGSTART2", "===========================\n\n"},
    {"MSGSTART3", "Verbindungslistenkonverter der Entwurfsumgebung\n\n"},
    {"MSGBADCALL", "Aufruf: WIREXCH projectname libraryfile\n"},
    CONV_MSGROWS,
    {"MSGFLWRFAIL", "Schreibfehler, die Freipindatei ist fehlerhaft!\n"},
    {"MSGMULPART", "Bauteil '%s' mehrfach definiert"},
    {"MSGNOLIBPART", "Bauteil '%s' nicht in Bibliothek"},
    {"MSGQUESTPART", "Fragliches Bauteil : '%s' "},
    {"MSGMULPIN", "Pin '%s' mehrfach verwendet"},
    {"MSGNOPIN", "Pin '%s' nicht gefunden"},
    {"MSGBADCNAME", "Verbindungsname '%s' ist unzutreffend"},
    {"MSGOTHERTREE", "Baum '%s' hat andere Baumnummer"},
    {"MSGPNUMLEN", "Bauteilname ist mit Nummer zu lang"},
    {"MSGPNUMORDER", "Endbauteilnummer ist kleiner Startnummer"},
    {nullptr, nullptr},
};

// ---- Lists -------------------------------------------------------------------

int findpin(const wx_part &p, const char *name)
{
    // A miss comes back from nl_search as -place - 1, place being where the name would have to be
    // inserted. Nothing is inserted here, so each miss becomes -1. The pins must already be sorted
    // by loadpins.
    int k = nl_search(p.pins, p.npins, sizeof(wx_pin), offsetof(wx_pin, name), name);
    return k < 0 ? -1 : k;
}

// Cuts the name to WX_MAXNAME characters and ends it with a zero, so dst needs room for WX_MAXNAME
// + 1.
void copyname(char *dst, const char *src)
{
    snprintf(dst, WX_MAXNAME + 1, "%.*s", WX_MAXNAME, src);
}

// Prints the message but leaves s_errstat alone. Callers that return 0 afterwards let the parse go
// on, and further errors can be reported in the same run.
void error2(const char *key, const char *item)
{
    strerritem(item);
    prterr(cf_msg(key));
}

// Stops the parse as a misplaced name or attribute does.
int stopparse(void)
{
    s_errstat = 4;
    return -1;
}

// ---- Parts -------------------------------------------------------------------

struct pinload {
    wx_part *part;
    // Allocated size of the part's pin array. It is needed only while loading, so it is kept here
    // and not in the part.
    int cap;
    // Tells a lack of memory in addpin from a database error, since loadpins reports the two
    // differently.
    int nomem;
};

// Called by l_partpins for the pins of a package; the two coordinates are not used. The array
// grows by doubling from 8, so 20 pins take sizes of 8, 16 and 32.
int addpin(void *ctx, const char *name, double, double)
{
    pinload *l = static_cast<pinload *>(ctx);
    wx_part *p = l->part;
    if (p->npins == l->cap) {
        int ncap = l->cap ? l->cap * 2 : 8;
        // The result goes to q first: if it fails, p->pins still points at the old block, which
        // wx_free releases.
        void *q = m_realloc(p->pins, sizeof(wx_pin) * static_cast<size_t>(ncap));
        if (!q) {
            l->nomem = 1;
            d_errstat = DDB_ENOMEM;
            return -1;
        }
        p->pins = static_cast<wx_pin *>(q);
        l->cap = ncap;
    }
    wx_pin &n = p->pins[p->npins++];
    n.width = 0.0;
    n.net = WX_NONE;
    copyname(n.name, name);
    // Lower case like the names from p_name, as the search compares the two.
    su_lowercase(n.name);
    return 0;
}

// This order must be the one nl_search expects, or findpin would miss pins that are there.
int cmppin(const void *a, const void *b)
{
    return strcmp(static_cast<const wx_pin *>(a)->name, static_cast<const wx_pin *>(b)->name);
}

// Reads the pins of the part's package, from the project or else the
// library. 0 (also when there is none, after the message), or -1 when the
// parse must stop.
int loadpins(wx_model *m, wx_part *p)
{
    pinload l = {p, 0, 0};
    // A result of 0 means that the package was not found. The project is asked first, and the
    // library only if the project has no such package, so a project's own version wins.
    int r = m->proj < 0 ? 0 : l_partpins(m->proj, p->pkg, LAY_PINSALL, addpin, &l);
    if (r == 0 && m->lib >= 0)
        r = l_partpins(m->lib, p->pkg, LAY_PINSALL, addpin, &l);
    // Tested before r, so that a load broken off for lack of memory is not reported as a database
    // error. CF_REPORTED marks that the message has been printed.
    if (l.nomem) {
        sizeerr();
        s_errstat = CF_REPORTED;
        return -1;
    }
    if (r < 0) {
        dberr();
        s_errstat = CF_REPORTED;
        return -1;
    }
    if (r == 0)
        error2("MSGNOLIBPART", p->pkg);
    // Pins are found by binary search: the element need not list them in
    // name order.
    if (p->npins > 1)
        qsort(p->pins, static_cast<size_t>(p->npins), sizeof(wx_pin), cmppin);
    return 0;
}

// Creates the part name with the current name as its package. 0, or -1
// when the parse must stop.
int storenewpart(wx_model *m, const char *name)
{
    int i = nl_search(m->parts, m->nparts, sizeof(wx_part), offsetof(wx_part, name), name);
    // The first definition stays as it is; the second is reported and skipped, and the parse goes
    // on.
    if (i >= 0) {
        error2("MSGMULPART", name);
        return 0;
    }
    // Turns the miss back into the place for insertion: -3 becomes 2. Inserting there keeps the
    // parts sorted by name.
    i = -i - 1;
    void *p = m->parts;
    if (nl_grow(&p, m->nparts, &m->capparts, sizeof(wx_part), WX_STEP) != 0)
        return -1;
    m->parts = static_cast<wx_part *>(p);
    // Later parts move up by one: with 5 parts and i = 2, three records move. Part indexes, such
    // as those in wait and curpin, hold only as long as no part is added.
    memmove(&m->parts[i + 1], &m->parts[i], sizeof(wx_part) * static_cast<size_t>(m->nparts - i));
    wx_part &np = m->parts[i];
    memset(&np, 0, sizeof np);
    copyname(np.name, name);
    copyname(np.pkg, m->name);
    // Counted before its pins are loaded, so that wx_free also finds the pins of a part whose
    // loading failed.
    m->nparts++;
    return loadpins(m, &np);
}

// ---- Nets --------------------------------------------------------------------

// Finds or creates the net of that name; its index or -1.
int getnet(wx_model *m, const char *name)
{
    int i = nl_search(m->nets, m->nnets, sizeof(wx_net), offsetof(wx_net, name), name);
    if (i >= 0)
        return i;
    i = -i - 1;
    void *p = m->nets;
    if (nl_grow(&p, m->nnets, &m->capnets, sizeof(wx_net), WX_STEP) != 0)
        return -1;
    m->nets = static_cast<wx_net *>(p);
    memmove(&m->nets[i + 1], &m->nets[i], sizeof(wx_net) * static_cast<size_t>(m->nnets - i));
    wx_net &n = m->nets[i];
    memset(&n, 0, sizeof n);
    // The number follows the order of creation while the place in the array follows the name:
    // after "b", a net "a" gets place 0 and number 1. Pins store the number, so a later insertion
    // does not disturb them.
    n.number = m->nnets;
    n.tree = -1;
    copyname(n.name, name);
    m->nnets++;
    // curnet is a place in the array, so it moves along when the new net goes in at or before it:
    // from 2 to 3 for an insertion at 1.
    if (m->curnet >= i)
        m->curnet++;
    return i;
}

// A new net named "@n" with the next counter value; its index or -1.
int gennet(wx_model *m)
{
    char nm[WX_MAXNAME + 1];
    snprintf(nm, sizeof nm, "@%d", ++m->gencount);
    return getnet(m, nm);
}

// Makes net i the statement's net: every collected pin joins it.
void takenet(wx_model *m, int i)
{
    m->curnet = i;
    for (int w = 0; w < m->nwait; w++) {
        // Replaces the WX_COLLECTED mark that p_conpin set by the net's number.
        m->parts[m->wait[w].part].pins[m->wait[w].pin].net = m->nets[i].number;
        m->nets[i].npins++;
    }
    m->nwait = 0;
}

// ---- Action routines ---------------------------------------------------------

// The token as a name: at most 40 characters, lower case.
int p_name(wx_model *m, int)
{
    copyname(m->name, s_scanstr);
    su_lowercase(m->name);
    return 0;
}

int p_planname(wx_model *m, int)
{
    strcpy(m->layout, m->name);
    return 0;
}

int p_cardinal(wx_model *m, int)
{
    // Held between 0 and INT_MAX. As it is never negative, a tree number cannot match the -1 of a
    // net without a tree.
    long v = strtol(s_scanstr, nullptr, 10);
    m->cardinal = v > INT_MAX ? INT_MAX : v < 0 ? 0 : static_cast<int>(v);
    return 0;
}

// A distance is millimetres unless "$" follows (p_inchdist).
int p_getdist(wx_model *m, int)
{
    m->dist = strtod(s_scanstr, nullptr) * WX_PERMM;
    return 0;
}

int p_inchdist(wx_model *m, int)
{
    // Takes back the millimetre factor and applies the inch one: "0.5" is first about 18.9 and
    // becomes 480. It must follow p_getdist directly and run once.
    m->dist = m->dist / WX_PERMM * WX_PERINCH;
    return 0;
}

int p_partname(wx_model *m, int)
{
    // Saved because the next name overwrites m->name, and storenewpart takes the package from
    // there.
    strcpy(m->partname, m->name);
    return 0;
}

int p_newpart(wx_model *m, int)
{
    return storenewpart(m, m->partname);
}

int p_fpartnum(wx_model *m, int)
{
    // Saved because the last number of the range goes into cardinal as well.
    m->firstnum = m->cardinal;
    return 0;
}

int p_lpartnum(wx_model *m, int)
{
    // A base of 30 characters and the ten digits of the largest number, 2147483647, just fill a
    // name of 40 characters. A longer base would be cut and give wrong names, so the parse stops.
    if (strlen(m->partname) > WX_MAXBASE) {
        strerritem(m->partname);
        prterr(cf_msg("MSGPNUMLEN"));
        s_errstat = CF_REPORTED;
        return -1;
    }
    if (m->cardinal < m->firstnum) {
        strerritem(m->partname);
        prterr(cf_msg("MSGPNUMORDER"));
        s_errstat = CF_REPORTED;
        return -1;
    }
    return 0;
}

// The parts base + first .. base + last, all of the current package.
int p_snewpart(wx_model *m, int)
{
    char nm[64];   // a base of at most 30 characters and the number
    // Both ends are included: base "ic" with 1 and 3 gives ic1, ic2 and ic3, and equal numbers
    // give one part. A name that exists is reported and the loop continues.
    for (long k = m->firstnum; k <= m->cardinal; k++) {
        snprintf(nm, sizeof nm, "%.30s%ld", m->partname, k);
        if (storenewpart(m, nm) != 0)
            return -1;
    }
    return 0;
}

int p_conpart(wx_model *m, int)
{
    strcpy(m->conpart, m->name);
    return 0;
}

int p_conpin(wx_model *m, int)
{
    // Cleared first, so that a pin rejected below does not leave the previous pin as the target of
    // a following width.
    m->curpin.part = -1;
    int pi = wx_findpart(m, m->conpart);
    int k = pi < 0 ? -1 : findpin(m->parts[pi], m->name);
    if (k < 0) {
        error2("MSGQUESTPART", m->conpart);
        error2("MSGNOPIN", m->name);
        return 0;
    }
    wx_pin &pin = m->parts[pi].pins[k];
    // Also true for WX_COLLECTED, so a pin listed twice in one statement is caught before the
    // statement has a net.
    if (pin.net != WX_NONE) {
        error2("MSGQUESTPART", m->conpart);
        error2("MSGMULPIN", m->name);
        return 0;
    }
    m->curpin = wx_pinref{pi, k};
    // With the net known the pin joins it at once. Otherwise it waits until takenet is called by a
    // name, a tree number or the end of the statement.
    if (m->curnet >= 0) {
        pin.net = m->nets[m->curnet].number;
        m->nets[m->curnet].npins++;
        return 0;
    }
    void *v = m->wait;
    if (nl_grow(&v, m->nwait, &m->capwait, sizeof(wx_pinref), WX_STEP) != 0)
        return -1;
    m->wait = static_cast<wx_pinref *>(v);
    m->wait[m->nwait++] = m->curpin;
    pin.net = WX_COLLECTED;
    return 0;
}

int p_conpwidth(wx_model *m, int)
{
    if (m->curpin.part < 0)
        return stopparse();
    m->parts[m->curpin.part].pins[m->curpin.pin].width = m->dist;
    return 0;
}

// Names the statement's net; a second name in one statement stops the
// parse.
int p_conname(wx_model *m, int)
{
    if (m->curnet >= 0)
        return stopparse();
    int i = getnet(m, m->name);
    if (i < 0)
        return -1;
    takenet(m, i);
    return 0;
}

// "#" tree number: the net that has it becomes the statement's; otherwise
// the statement's net (named, or a new generated one) takes it.
int p_contree(wx_model *m, int)
{
    int t = m->cardinal, k = -1;
    // The nets are sorted by name and not by tree number, so they are searched one by one.
    for (int i = 0; i < m->nnets && k < 0; i++)
        if (m->nets[i].tree == t)
            k = i;
    if (k >= 0) {
        // The statement already has another net: this is reported and the statement keeps its net,
        // the two are not merged.
        if (m->curnet >= 0 && m->curnet != k)
            error2("MSGBADCNAME", m->nets[m->curnet].name);
        else if (m->curnet < 0)
            takenet(m, k);
        return 0;
    }
    if (m->curnet < 0) {
        int i = gennet(m);
        if (i < 0)
            return -1;
        takenet(m, i);
    }
    // Taken only now, because gennet can move the net array.
    wx_net &n = m->nets[m->curnet];
    // A net keeps its first tree number: if it has 5, a following 7 is reported and dropped.
    if (n.tree >= 0 && n.tree != t)
        error2("MSGOTHERTREE", n.name);
    else
        n.tree = t;
    return 0;
}

int p_conprior(wx_model *m, int)
{
    if (m->curnet < 0)
        return stopparse();
    m->nets[m->curnet].priority = m->cardinal;
    return 0;
}

int p_conrdist(wx_model *m, int)
{
    if (m->curnet < 0)
        return stopparse();
    m->nets[m->curnet].mindist = m->dist;
    return 0;
}

int p_conrwidth(wx_model *m, int)
{
    if (m->curnet < 0)
        return stopparse();
    // Kept with the net only; spreadwidths hands it to the pins after the parse.
    m->nets[m->curnet].routwidth = m->dist;
    return 0;
}

int p_conend(wx_model *m, int)
{
    // A statement without a name or tree number gets a generated net here, so no pin stays marked
    // as collected beyond the end of its statement.
    if (m->curnet < 0) {
        int i = gennet(m);
        if (i < 0)
            return -1;
        takenet(m, i);
    }
    // The next statement must start without a net, waiting pins or a current pin, or its pins
    // would join this net.
    m->curnet = -1;
    m->nwait = 0;
    m->curpin.part = -1;
    return 0;
}

typedef int (*wx_routine)(wx_model *m, int param);
#define WX_ENTRY(name) name,
const wx_routine wx_routines[] = {WIREXCHTAB_ROUTINES(WX_ENTRY)};
#undef WX_ENTRY

// ctx is the model that wx_read hands to cf_parse.
int wx_dispatch(void *ctx, int action, int param)
{
    return cf_dispatch(wx_routines, ctx, action, param);
}

// Every net with a routing width gives it to its pins that have none.
void spreadwidths(wx_model *m)
{
    double *byno = static_cast<double *>(m_malloc(sizeof(double) * static_cast<size_t>(m->nnets + 1)));
    if (!byno)
        return;
    // Indexed by net number, because that is what pins hold. The numbers run from 0 to nnets - 1
    // without gaps, so each entry is filled.
    for (int i = 0; i < m->nnets; i++)
        byno[m->nets[i].number] = m->nets[i].routwidth;
    for (int i = 0; i < m->nparts; i++)
        for (int k = 0; k < m->parts[i].npins; k++) {
            wx_pin &p = m->parts[i].pins[k];
            // A width of 0 counts as none. With a routing width of 12, a pin of width 20 keeps it
            // and a pin of width 0 gets 12.
            if (p.net >= 0 && p.width == 0.0)
                p.width = byno[p.net];
        }
    m_free(byno);
}

} // namespace

const cf_program wx_program = {"wirexmsg", wx_msgs, 3, WX_NAMELIMIT};

// Handles and indexes start at -1 since 0 is a valid value for them. Nothing is released here, so
// a model in use goes through wx_free instead.
void wx_init(wx_model *m)
{
    memset(m, 0, sizeof *m);
    m->proj = m->lib = -1;
    m->curnet = -1;
    m->curpin.part = -1;
}

void wx_free(wx_model *m)
{
    // The pin arrays hang on the parts, so they go before the part array. The model is left empty
    // and can be used again.
    for (int i = 0; i < m->nparts; i++)
        m_free(m->parts[i].pins);
    m_free(m->parts);
    m_free(m->nets);
    m_free(m->wait);
    wx_init(m);
}

// The index holds until the next part is added. The name has to be in lower case, as the parts are
// stored.
int wx_findpart(const wx_model *m, const char *name)
{
    int i = nl_search(m->parts, m->nparts, sizeof(wx_part), offsetof(wx_part, name), name);
    return i < 0 ? -1 : i;
}

// Returns the place in the sorted array, which is not the net number found in the pins.
int wx_findnet(const wx_model *m, const char *name)
{
    int i = nl_search(m->nets, m->nnets, sizeof(wx_net), offsetof(wx_net, name), name);
    return i < 0 ? -1 : i;
}

int wx_read(wx_model *m, const char *src, int isfile, ddb_handle proj, ddb_handle lib)
{
    // Releases what an earlier read left, so the model must have been through wx_init.
    wx_free(m);
    m->proj = proj;
    m->lib = lib;
    int r = cf_parse(&wirexchtab, wx_dispatch, m, src, isfile);
    // The handles are used only during the parse; closing them is left to the caller.
    m->proj = m->lib = -1;
    if (r != 0)
        return -1;
    // Has to wait for the end of the parse, as a net's routing width may come after its pins.
    spreadwidths(m);
    return 0;
}

int wx_writenetlist(const wx_model *m, const char *project)
{
    ddb_handle h = f_open(project, 1);
    if (h < 0) {
        s_linenumber = 0;
        dberr();
        return -1;
    }
    int npins = 0;
    for (int i = 0; i < m->nparts; i++)
        npins += m->parts[i].npins;
    lay_nlnet *nets = static_cast<lay_nlnet *>(m_malloc(sizeof(lay_nlnet) * (m->nnets + 1)));
    lay_nlpart *parts = static_cast<lay_nlpart *>(m_malloc(sizeof(lay_nlpart) * (m->nparts + 1)));
    lay_nlpin *pins = static_cast<lay_nlpin *>(m_malloc(sizeof(lay_nlpin) * (npins + 1)));
    // Stays 1 if memory runs out, so that cf_closewrite learns of that failure too.
    int failed = 1;
    if (!nets || !parts || !pins) {
        d_errstat = DDB_ENOMEM;
    } else {
        for (int i = 0; i < m->nnets; i++) {
            const wx_net &n = m->nets[i];
            // The routing width is not passed on here; it reaches the database through the pin
            // widths.
            nets[i] = lay_nlnet{n.name, n.number, n.priority, n.mindist, nullptr, 0};
        }
        int np = 0;
        for (int i = 0; i < m->nparts; i++) {
            const wx_part &p = m->parts[i];
            parts[i] = l_nlpart(p.name, p.pkg);
            parts[i].pins = pins + np;
            parts[i].pinn = p.npins;
            for (int k = 0; k < p.npins; k++) {
                const wx_pin &pin = p.pins[k];
                // Any negative mark is stored as WX_NONE, the value for a pin without a net.
                pins[np] = l_nlpin(pin.name, pin.net < 0 ? WX_NONE : pin.net);
                pins[np++].width = pin.width;
            }
        }
        // The new netlist is stored only if the deletion succeeded.
        failed = l_deledcon(h) != 0 ||
                 l_storenetlist(h, m->layout, nets, m->nnets, parts, m->nparts) != 0;
    }
    m_free(nets);
    m_free(parts);
    m_free(pins);
    if (cf_closewrite(h, failed) != 0) {
        s_linenumber = 0;
        dberr();
        return -1;
    }
    return 0;
}

int wx_writefree(const wx_model *m, const char *path)
{
    FILE *f = fopen(path, "w");
    if (!f)
        return -1;
    fputs("****\n\n", f);
    for (int i = 0; i < m->nparts; i++) {
        const wx_part &p = m->parts[i];
        fprintf(f, "%s : %s :\n", p.name, p.pkg);
        for (int k = 0; k < p.npins; k++)
            if (p.pins[k].net < 0)
                fprintf(f, "  %s\n", p.pins[k].name);
    }
    fputs("\n****\n", f);
    // One line for each net with its number of pins, in name order: " /gnd/ = 4;".
    for (int i = 0; i < m->nnets; i++)
        fprintf(f, " /%s/ = %d;\n", m->nets[i].name, m->nets[i].npins);
    fputs("\n****\n", f);
    int bad = ferror(f);
    if (fclose(f) != 0)
        bad = 1;
    return bad ? -1 : 0;
}

int wx_main(int argc, char **argv)
{
    if (cf_start(&wx_program, argc, argv) != 0)
        return -1;
    char proj[WX_NAMELIMIT + 1], lib[WX_NAMELIMIT + 1];
    if (cf_formname(argv[1], su_formename, proj, sizeof proj) != 0 ||
        cf_formname(argv[2], su_formename, lib, sizeof lib) != 0)
        return -1;
    char src[sizeof proj + 4], db[sizeof proj + 4], fre[sizeof proj + 4], libdb[sizeof lib + 4];
    snprintf(src, sizeof src, "%s.con", proj);
    snprintf(db, sizeof db, "%s.ddb", proj);
    snprintf(fre, sizeof fre, "%s.fre", proj);
    snprintf(libdb, sizeof libdb, "%s.ddb", lib);
    int created;
    // The library is opened for reading, and only if the project could be opened.
    ddb_handle h = conv_openproject(db, &created), l = h < 0 ? -1 : f_open(libdb, 0);
    if (h < 0)
        return -1;
    if (l < 0) {
        // Closing and dropping the files may change d_errstat, so the reason of the failed open is
        // kept for dberr.
        int err = d_errstat;
        f_close(h);
        cf_dropcreated(db, created);
        d_errstat = err;
        dberr();
        cf_print("MSGREADSTOP");
        return -1;
    }
    wx_model m;
    wx_init(&m);
    int r = wx_read(&m, src, 1, h, l);
    // Both files are closed before writing, because wx_writenetlist opens the project again by its
    // path.
    f_close(l);
    f_close(h);
    // Nothing has been stored yet, so a database created by this run can be dropped again.
    if (r != 0) {
        wx_free(&m);
        cf_dropcreated(db, created);
        cf_print("MSGREADSTOP");
        return -1;
    }
    s_linenumber = 0;
    // Unlike after a failed read, the database is kept here, as it may already hold changes.
    if (wx_writenetlist(&m, db) != 0) {
        wx_free(&m);
        cf_print("MSGWRITEFAIL");
        return -1;
    }
    r = wx_writefree(&m, fre);
    wx_free(&m);
    // The netlist is already stored, so this failure affects only the free pin list.
    if (r != 0) {
        fwrerr();
        cf_print("MSGFLWRFAIL");
        return -1;
    }
    cf_print("MSGNOERRS");
    return 0;
}

} // namespace tools
