// ASCII layout import: the reader of the dot-command text; see tolmex.h.
#include "tools/tolmex.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "layout/layphys.h"

using namespace compilers;

namespace tools {

// The tables are zero at program start, and zero means TM_SHRECT as a shape and a division by zero
// as tm_dsu. tm_reset therefore has to run before they are used; readredfile calls it first.
tm_padcode tm_pads[TM_NCODES];
tm_libdef *tm_libs;
int tm_libn;
tm_comp **tm_comps;
int tm_compn;
tm_net **tm_nets;
int tm_netn;
double tm_dsu;
int tm_linenum;

namespace {

#define TM_GROW 20
#define MM_UNITS (960.0 / 25.4)

// Command numbers; TM_DATA a data line, TM_EOF the end of the file.
enum {
    // The values from 0 up are indexes into cmdnames, so both lists must keep the same order. The
    // kinds that are no command are negative and cannot meet an index.
    C_REM, C_EOD, C_IFL, C_PCB, C_CPI, C_ASS, C_BOA, C_LIB, C_IDX, C_COM,
    C_REF, C_REP, C_CON, C_ROU, C_TEX, C_COP, C_COD, C_DSU,
    C_DATA = -1, C_EOF = -2,
};

const char *const cmdnames[] = {"REM", "EOD", "IFL", "PCB", "CPI", "ASS", "BOA", "LIB", "IDX",
                                "COM", "REF", "REP", "CON", "ROU", "TEX", "COP", "COD", "DSU"};

// Reader state of one run.
struct rdstate {
    FILE *in;
    ddb_handle proj, lib;       // -1 when not open
    char line[TM_MAXLINE + 1];
    const char *pos;            // scan position in line
    int cmd;                    // kind of the current line
    int ntrees;                 // tree numbers given out
    int board;                  // a ".PCB" section was read
};

// Reasons that stop reading; the message is printed where it is thrown.
struct tm_stop {};

// Prints the message for the current text line, then unwinds to readredfile, which closes the
// files. That function judges failure by errflag alone, so each throw of tm_stop needs its message
// printed first.
[[noreturn]] void stop(const char *key)
{
    s_linenumber = tm_linenum;
    prterr(cf_msg(key));
    throw tm_stop{};
}

// Reports without stopping.
void report(const char *key, const char *item)
{
    strerritem(item);
    s_linenumber = tm_linenum;
    prterr(cf_msg(key));
}

[[noreturn]] void syntax(const rdstate *s)
{
    strerritem(s->line);
    stop("MSGPERRSYNTX");
}

// Makes room for one more entry, given the present count n. Space is added 20 entries at a time,
// when n is 0, 20, 40 and so on; at n = 7 the list comes back as it is. Call it before each
// append, and drop older pointers into the list, since the block may move. On failure the caller
// still holds the old list, which tm_reset frees.
void *grow(void *p, int n, size_t size)
{
    if (n % TM_GROW != 0)
        return p;
    void *q = m_realloc(p, (static_cast<size_t>(n) + TM_GROW) * size);
    if (!q) {
        s_linenumber = tm_linenum;
        sizeerr();
        throw tm_stop{};
    }
    return q;
}

// ---------------------------------------------------------------------------
// Lines and items

// Reads one line into s->line. 0, or -1 at the end of the file (a last line
// without its line feed counts as the end).
int readline(rdstate *s)
{
    int n = 0, c, lead = 1;
    for (;;) {
        c = getc(s->in);
        if (c == EOF) {
            if (ferror(s->in))
                stop("MSGPERRRW");
            return -1;
        }
        if (c == '\n')
            break;
        // Control characters vanish without leaving a blank: the CR of a CR LF ending goes, and
        // "a", tab, "b" reads as "ab". That is why the item scanners test for blanks alone.
        if (c < 32 || c == 127)
            continue;
        if (lead && c == ' ')
            continue;
        lead = 0;
        // The test comes before the store, so 80 characters fit and the 81st stops. The line is
        // not counted yet at this point, hence the increment before the message.
        if (n == TM_MAXLINE) {
            tm_linenum++;
            stop("MSGPERRITLEN");
        }
        s->line[n++] = static_cast<char>(c);
    }
    tm_linenum++;
    s->line[n] = '\0';
    s->pos = s->line;
    return 0;
}

// The command number of the current line, or C_DATA.
int classify(const char *line)
{
    if (line[0] != '.')
        return C_DATA;
    char name[4];
    for (int i = 0; i < 3; i++) {
        if (!isalpha(static_cast<unsigned char>(line[i + 1])))
            return C_DATA;
        name[i] = static_cast<char>(toupper(static_cast<unsigned char>(line[i + 1])));
    }
    name[3] = '\0';
    // Only three letters are compared: ".CONNECT" counts as CON, and a dot word that is not in the
    // list is a data line.
    for (int i = 0; i < static_cast<int>(sizeof cmdnames / sizeof *cmdnames); i++)
        if (strcmp(name, cmdnames[i]) == 0)
            return i;
    return C_DATA;
}

void skipblanks(rdstate *s)
{
    while (*s->pos == ' ')
        s->pos++;
}

int atitemend(const char *p)
{
    return *p == '\0' || *p == ' ';
}

// A run of digits ending the item. 0, or -1 (nothing consumed) when the item
// is none; a value beyond the int range is a syntax error.
int trycard(rdstate *s, int *v)
{
    skipblanks(s);
    const char *p = s->pos;
    if (!isdigit(static_cast<unsigned char>(*p)))
        return -1;
    long long x = 0;
    while (isdigit(static_cast<unsigned char>(*p))) {
        x = x * 10 + (*p++ - '0');
        // Checked after each digit, so x cannot overflow however long the run is, and an accepted
        // value fits in an int.
        if (x > 2000000000LL)
            syntax(s);
    }
    if (!atitemend(p))
        return -1;
    s->pos = p;
    *v = static_cast<int>(x);
    return 0;
}

int card(rdstate *s)
{
    int v;
    if (trycard(s, &v) != 0)
        syntax(s);
    return v;
}

int signedcard(rdstate *s)
{
    skipblanks(s);
    int neg = *s->pos == '-';
    if (neg)
        s->pos++;
    // card skips blanks itself, so without this test "- 5" would be taken as -5.
    if (neg && !isdigit(static_cast<unsigned char>(*s->pos)))
        syntax(s);
    int v = card(s);
    return neg ? -v : v;
}

// An optional number: "-", a missing item or an item that is no number
// give 0 (no value). The item is consumed in every case.
int optcard(rdstate *s, int *v)
{
    skipblanks(s);
    // *v has no usable value when the result is 0, so callers look at the result first. A signed
    // number is no card: "-5" is skipped just like "-".
    if (trycard(s, v) == 0)
        return 1;
    while (!atitemend(s->pos))
        s->pos++;
    return 0;
}

// An item "-" alone.
int isnovalue(rdstate *s)
{
    skipblanks(s);
    if (s->pos[0] == '-' && atitemend(s->pos + 1)) {
        s->pos++;
        return 1;
    }
    return 0;
}

void letter(rdstate *s, char c)
{
    skipblanks(s);
    if (toupper(static_cast<unsigned char>(*s->pos)) != c)
        syntax(s);
    s->pos++;
}

// A name item, lower-cased. 0, or -1 when the line has no further item.
int name(rdstate *s, char *out)
{
    skipblanks(s);
    if (*s->pos == '\0')
        return -1;
    int n = 0;
    while (!atitemend(s->pos)) {
        if (n == TM_MAXNAME)
            stop("MSGPERRITLEN");
        out[n++] = static_cast<char>(tolower(static_cast<unsigned char>(*s->pos++)));
    }
    out[n] = '\0';
    return 0;
}

// Reads the next significant line into s (skipping empty, ".REM" and
// ".DSU" lines and checking ".COD").
void next(rdstate *s)
{
    for (;;) {
        if (readline(s) != 0) {
            s->cmd = C_EOF;
            s->line[0] = '\0';
            return;
        }
        if (s->line[0] == '\0')
            continue;
        s->cmd = classify(s->line);
        if (s->cmd == C_REM || s->cmd == C_DSU)
            continue;
        if (s->cmd == C_COD) {
            s->pos = s->line + 4;
            int v;
            if (trycard(s, &v) != 0 || v > 7)
                stop("MSGBADCODVAL");
            continue;
        }
        return;
    }
}

// Leaves the first line that is not data in s, where readfile tests it as the start of the next
// section.
void skipdata(rdstate *s)
{
    next(s);
    while (s->cmd == C_DATA)
        next(s);
}

double units(double v)
{
    // Design units to database units: with the default of 40 per inch, 100 becomes 100 / 40 * 960
    // = 2400.
    return v / tm_dsu * 960.0;
}

// ---------------------------------------------------------------------------
// Assignments

void setlayer(tm_padcode *p, int l, float hw, float hh, int shape)
{
    p->hw[l] = hw;
    p->hh[l] = hh;
    p->shape[l] = shape;
}

void padassign(rdstate *s)
{
    int code = card(s);
    if (code > TM_NCODES - 1)
        stop("MSGBADPADCOD");
    // -1 stands for all layers. The text counts layers from 1 to 16, the table from 0 to 15.
    int layer = -1;
    if (!isnovalue(s)) {
        layer = card(s);
        if (layer < 1 || layer > TM_NLAYERS)
            stop("MSGBADLAYNUM");
        layer--;
    }
    // Declarators are initialised from left to right, so the items are read in the order of the
    // line. As arguments of one call their order would be open.
    int size = signedcard(s), shape = card(s);
    int drill, ori, ext;
    int hasdrill = optcard(s, &drill), hasori = optcard(s, &ori), hasext = optcard(s, &ext);
    if (hasori && ori > 1)
        stop("MSGBADORI");
    tm_padcode *p = &tm_pads[code];
    float hw, hh;
    int sh;
    // Set for a rectangle that lacks ori or ext: it brings no sizes, so the ones already in the
    // table are to remain.
    int keep = 0;
    if (shape > 3)
        stop("MSGBADSHAPE");
    if (size <= 0) {
        // A size of zero or less still gets a pad, a square of 0.1 mm; its half is 0.05 * 37.795 =
        // 1.89 units.
        hw = hh = static_cast<float>(0.05 * MM_UNITS);
        sh = TM_SHSQUARE;
    } else if (shape == 0) {
        sh = TM_SHRECT;
        hw = hh = 0;
        if (hasori && hasext && ori == 1) {
            hw = static_cast<float>(size / 2000.0 * 960.0);
            hh = static_cast<float>((size + static_cast<double>(ext)) / 1000.0 * 960.0);
        } else if (hasori && hasext) {
            hw = static_cast<float>((size + static_cast<double>(ext)) / 1000.0 * 960.0);
            hh = static_cast<float>(size / 2000.0 * 960.0);
        } else {
            keep = 1;
        }
    } else {
        // Shapes 1 and 3 both become round. Pad sizes are thousandths of an inch whatever tm_dsu
        // is: size 50 gives a half width of 50 / 2000 * 960 = 24.
        sh = shape == 2 ? TM_SHSQUARE : TM_SHROUND;
        hw = hh = static_cast<float>(size / 2000.0 * 960.0);
    }
    if (layer >= 0) {
        p->alllay = 0;
        if (keep) {
            // Without sizes of its own the line is accepted only where the layer already holds a
            // rectangle, whose sizes then stand.
            if (p->shape[layer] != TM_SHRECT)
                stop("MSGBADREASS");
        } else {
            setlayer(p, layer, hw, hh, sh);
        }
    } else {
        // A rectangle for all layers needs its own sizes.
        if (keep)
            stop("MSGBADREASS");
        p->alllay = 1;
        for (int l = 0; l < TM_NLAYERS; l++)
            setlayer(p, l, hw, hh, sh);
        // A drill counts only on an all-layers line. 40 gives a radius of 40 / 2000 * 960 = 19.2,
        // 0 sets "none", and a missing item keeps the radius set before.
        if (hasdrill && drill >= 1)
            p->drill = static_cast<float>(drill / 2000.0 * 960.0);
        else if (hasdrill && drill == 0)
            p->drill = -1;
    }
    p->defined = 1;
}

void assignment(rdstate *s)
{
    char key[4] = "";
    for (int i = 0; i < 3; i++) {
        if (!isalpha(static_cast<unsigned char>(s->pos[i])))
            return;
        key[i] = static_cast<char>(toupper(static_cast<unsigned char>(s->pos[i])));
    }
    s->pos += 3;
    if (strcmp(key, "MAX") == 0) {
        int n = card(s);
        if (n < 1 || n > TM_NLAYERS)
            stop("MSGBADLAYCNT");
    } else if (strcmp(key, "UNI") == 0) {
        int n = card(s);
        // units divides by this value, so zero must not get through. The new scale applies to
        // lengths converted afterwards, not to pad sizes.
        if (n <= 0)
            stop("MSGBADUNIT");
        tm_dsu = n;
    } else if (strcmp(key, "PAD") == 0) {
        padassign(s);
    }
}

// ---------------------------------------------------------------------------
// Package definitions and index lines

int findlib(int libnum)
{
    for (int i = 0; i < tm_libn; i++)
        if (tm_libs[i].libnum == libnum)
            return i;
    return -1;
}

int cmplibpin(const void *a, const void *b)
{
    return strcmp(static_cast<const tm_libpin *>(a)->name, static_cast<const tm_libpin *>(b)->name);
}

void libdef(rdstate *s)
{
    letter(s, 'L');
    int libnum = card(s), w = card(s), h = card(s), n = card(s);
    if (n < 1)
        stop("MSGBADPINCNT");
    if (findlib(libnum) >= 0)
        stop("MSGLIBEXISTS");
    tm_libs = static_cast<tm_libdef *>(grow(tm_libs, tm_libn, sizeof *tm_libs));
    tm_libdef *d = &tm_libs[tm_libn];
    *d = tm_libdef{static_cast<float>(units(w)), static_cast<float>(units(h)), nullptr, 0, libnum,
                   -1};
    // Counted before its pins are read, so a stop among them leaves the definition where tm_reset
    // frees it. d stays valid throughout the loop because tm_libs does not grow there.
    tm_libn++;
    for (int i = 0; i < n; i++) {
        next(s);
        if (s->cmd != C_DATA)
            syntax(s);
        int x = signedcard(s), y = signedcard(s), pad = card(s);
        if (pad > TM_NCODES - 1)
            stop("MSGBADPADCOD");
        d->pins = static_cast<tm_libpin *>(grow(d->pins, d->pinn, sizeof *d->pins));
        tm_libpin *p = &d->pins[d->pinn++];
        p->x = static_cast<float>(units(x));
        p->y = static_cast<float>(units(y));
        p->pad = pad;
        snprintf(p->name, sizeof p->name, "%d", i + 1);
    }
    // Pins are named by their position from 1 and sorted as text, so twelve pins end up as 1, 10,
    // 11, 12, 2 and so on.
    qsort(d->pins, static_cast<size_t>(d->pinn), sizeof *d->pins, cmplibpin);
}

void indexline(rdstate *s)
{
    letter(s, 'L');
    int libnum = card(s), idx = card(s);
    int l = findlib(libnum);
    if (l < 0)
        stop("MSGNOLIBIDX");
    if (tm_libs[l].index >= 0 && tm_libs[l].index != idx)
        stop("MSGDBLIDX");
    tm_libs[l].index = idx;
}

// ---------------------------------------------------------------------------
// Components

// Index of component name, or -(insertion point) - 1.
int findcomp(const char *nm)
{
    // With the names a and c in the list, b ends at lo = 1 and gives -2; the caller gets the place
    // back as -(-2) - 1 = 1. The extra -1 keeps an insertion at 0 apart from a hit at index 0.
    int lo = 0, hi = tm_compn - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2, c = strcmp(tm_comps[mid]->name, nm);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -lo - 1;
}

void addpin(rdstate *s, tm_comp *c, const char *nm, double x, double y)
{
    c->pins = static_cast<tm_pin *>(grow(c->pins, c->pinn, sizeof *c->pins));
    tm_pin *p = &c->pins[c->pinn++];
    *p = tm_pin{static_cast<float>(x), static_cast<float>(y), 0.0f, -1, s->ntrees++, 0, ""};
    snprintf(p->name, sizeof p->name, "%s", nm);
}

[[noreturn]] void dbstop(void)
{
    s_linenumber = tm_linenum;
    dberr();
    throw tm_stop{};
}

// The pin reader's callback: takes one pin of the component. A memory
// stop is held until the reader has ended its element.
struct pinctx {
    rdstate *s;
    tm_comp *c;
    int stopped;
};

int takepin(void *ctx, const char *nm, double x, double y)
{
    pinctx *p = static_cast<pinctx *>(ctx);
    // The exception must not pass through l_partpins, which has its element open. Returning -1
    // reports the failure to it, and stopped carries the reason to frompart.
    try {
        addpin(p->s, p->c, nm, x, y);
    } catch (const tm_stop &) {
        p->stopped = 1;
        return -1;
    }
    return 0;
}

// Takes the pins of the part element named by the package from h: 1 found
// and read, 0 not there.
int frompart(rdstate *s, ddb_handle h, tm_comp *c)
{
    pinctx ctx = {s, c, 0};
    int r = h < 0 ? 0 : l_partpins(h, c->pkg, LAY_PINSLEAD, takepin, &ctx);
    // Tested before r, because the memory message is already printed and dbstop would add a second
    // one.
    if (ctx.stopped)
        throw tm_stop{};
    if (r < 0)
        dbstop();
    return r;
}

void comppins(rdstate *s, tm_comp *c)
{
    // The first source that has the package wins: the project, then the library, then the .LIB
    // definition. Only the second sets islib. The last gives the pins in the text order of their
    // names.
    if (frompart(s, s->proj, c))
        return;
    if (frompart(s, s->lib, c)) {
        c->islib = 1;
        return;
    }
    const tm_libdef *d = &tm_libs[c->lib];
    for (int i = 0; i < d->pinn; i++)
        addpin(s, c, d->pins[i].name, d->pins[i].x, d->pins[i].y);
}

void rotate(double *x, double *y, int rot)
{
    // Each step is a quarter turn counterclockwise: (3, 1) becomes (-1, 3).
    for (int i = 0; i < rot; i++) {
        double t = *x;
        *x = -*y;
        *y = t;
    }
}

void component(rdstate *s)
{
    char nm[TM_MAXNAME + 1];
    if (name(s, nm) != 0)
        syntax(s);
    card(s);
    signedcard(s);
    signedcard(s);
    letter(s, 'L');
    int libnum = card(s);
    card(s);
    int rot = card(s), x = signedcard(s), y = signedcard(s);
    if (rot > 3)
        stop("MSGBADROT");
    int l = findlib(libnum);
    if (l < 0)
        stop("MSGNOLIBIDX");
    int at = findcomp(nm);
    if (at >= 0) {
        report("MSGMULPART", nm);
        return;
    }
    at = -at - 1;
    tm_comp *c = static_cast<tm_comp *>(m_malloc(sizeof *c));
    if (!c) {
        s_linenumber = tm_linenum;
        sizeerr();
        throw tm_stop{};
    }
    *c = tm_comp{};
    c->lib = l;
    snprintf(c->name, sizeof c->name, "%s", nm);
    // comppins looks up the part element by this name, so it has to be set first: index 5 gives
    // "rgl5", library 12 without an index gives "rll12". Index lines therefore have to be read
    // before the components.
    if (tm_libs[l].index >= 0)
        snprintf(c->pkg, sizeof c->pkg, "rgl%d", tm_libs[l].index);
    else
        snprintf(c->pkg, sizeof c->pkg, "rll%d", libnum);
    void *list = m_realloc(tm_comps, (static_cast<size_t>(tm_compn) + 1) * sizeof *tm_comps);
    if (!list) {
        m_free(c);
        s_linenumber = tm_linenum;
        sizeerr();
        throw tm_stop{};
    }
    tm_comps = static_cast<tm_comp **>(list);
    memmove(&tm_comps[at + 1], &tm_comps[at], (tm_compn - at) * sizeof *tm_comps);
    tm_comps[at] = c;
    tm_compn++;
    // The component is in the list before its pins are read, so a stop in comppins leaves it where
    // tm_reset frees it.
    comppins(s, c);
    c->angle = static_cast<float>(rot * M_PI / 2);
    // The origin lies so that the lower-left pin comes to (x, y).
    double ox = 0, oy = 0, best = 0;
    // Lower-left means the smallest sum of the rotated coordinates; on a tie the earlier pin
    // stays. Pins (0, 0) and (100, 0) turned by two steps become (0, 0) and (-100, 0), so the
    // second is chosen and the origin lies 100 to the right of the given x.
    for (int i = 0; i < c->pinn; i++) {
        double px = c->pins[i].x, py = c->pins[i].y;
        rotate(&px, &py, rot);
        if (i == 0 || px + py < best) {
            best = px + py;
            ox = px;
            oy = py;
        }
    }
    c->x = static_cast<float>(units(x) - ox);
    c->y = static_cast<float>(units(y) - oy);
}

// ---------------------------------------------------------------------------
// Connections

tm_pin *findpin(const char *comp, const char *pin)
{
    int c = findcomp(comp);
    if (c < 0) {
        report("MSGQUESTPART", comp);
        report("MSGNOPIN", pin);
        return nullptr;
    }
    tm_comp *cp = tm_comps[c];
    for (int i = 0; i < cp->pinn; i++)
        if (strcmp(cp->pins[i].name, pin) == 0)
            return &cp->pins[i];
    report("MSGQUESTPART", comp);
    report("MSGNOPIN", pin);
    return nullptr;
}

void join(tm_pin *first, tm_pin *other)
{
    // A pin not yet connected is alone in its tree, so taking over the other's number loses
    // nothing.
    if (!first->conn) {
        first->tree = other->tree;
    } else if (other->conn) {
        // Both pins belong to trees already, so the whole first tree is renumbered. The numbers
        // are copied beforehand because the loop changes first->tree too. With p and q in tree 1
        // and r and s in tree 3, joining p to r puts all four in 3.
        int from = first->tree, to = other->tree;
        for (int c = 0; c < tm_compn; c++)
            for (int i = 0; i < tm_comps[c]->pinn; i++)
                if (tm_comps[c]->pins[i].tree == from)
                    tm_comps[c]->pins[i].tree = to;
    } else {
        other->tree = first->tree;
    }
    first->conn = other->conn = 1;
}

void connection(rdstate *s)
{
    char comp[TM_MAXNAME + 1], pin[TM_MAXNAME + 1];
    tm_pin *first = nullptr;
    int n = 0;
    while (name(s, comp) == 0) {
        if (name(s, pin) != 0)
            syntax(s);
        tm_pin *p = findpin(comp, pin);
        // Later pins are joined to the first one of the line. If that was not found, the others
        // are still looked up, so that their errors appear too.
        if (n == 0)
            first = p;
        else if (first && p)
            join(first, p);
        n++;
    }
    if (n < 2)
        syntax(s);
}

// ---------------------------------------------------------------------------
// The file

void expect(rdstate *s, int cmd)
{
    if (s->cmd == cmd)
        return;
    if (s->cmd == C_EOF)
        stop("MSGPERROTHER");
    syntax(s);
}

// Runs fn on every data line after the current command line.
void section(rdstate *s, void (*fn)(rdstate *))
{
    next(s);
    while (s->cmd == C_DATA) {
        s->pos = s->line;
        fn(s);
        next(s);
    }
}

void readfile(rdstate *s)
{
    // The sections after .PCB are optional but their order is fixed: one out of place matches no
    // later test and ends in the syntax error of the last expect. The order also serves the data,
    // as components need the unit, the definitions and the indexes, and connections need the
    // components.
    next(s);
    if (s->cmd == C_IFL) {
        next(s);
        if (s->cmd == C_DATA)
            next(s);
        if (s->cmd == C_CPI)
            skipdata(s);
        expect(s, C_EOD);
        next(s);
    }
    if (s->cmd != C_PCB)
        return;
    s->board = 1;
    next(s);
    if (s->cmd == C_DATA)
        next(s);
    if (s->cmd == C_ASS)
        section(s, assignment);
    if (s->cmd == C_BOA)
        skipdata(s);
    if (s->cmd == C_LIB)
        section(s, libdef);
    if (s->cmd == C_IDX)
        section(s, indexline);
    if (s->cmd == C_COM || s->cmd == C_REP)
        while (s->cmd == C_COM || s->cmd == C_REF || s->cmd == C_REP)
            section(s, component);
    if (s->cmd == C_CON)
        section(s, connection);
    if (s->cmd == C_ROU)
        skipdata(s);
    if (s->cmd == C_COP)
        skipdata(s);
    if (s->cmd == C_TEX)
        skipdata(s);
    expect(s, C_EOD);
}

int cmpnet(const void *a, const void *b)
{
    return strcmp((*static_cast<tm_net *const *>(a))->name, (*static_cast<tm_net *const *>(b))->name);
}

// Gives every tree of connected pins a net "@n", in component and pin
// order. -1 when memory runs out.
int namenets(int ntrees)
{
    // Tree numbers lie below ntrees, so they index this array directly. The extra entry keeps the
    // request above zero bytes when there are no pins.
    int *treenet = static_cast<int *>(m_malloc((static_cast<size_t>(ntrees) + 1) * sizeof(int)));
    if (!treenet)
        return -1;
    for (int t = 0; t < ntrees; t++)
        treenet[t] = -1;
    int ret = 0;
    for (int c = 0; c < tm_compn && ret == 0; c++)
        for (int i = 0; i < tm_comps[c]->pinn; i++) {
            tm_pin *p = &tm_comps[c]->pins[i];
            if (!p->conn)
                continue;
            if (treenet[p->tree] < 0) {
                if (tm_netn % TM_GROW == 0) {
                    void *q = m_realloc(tm_nets, (static_cast<size_t>(tm_netn) + TM_GROW) * sizeof *tm_nets);
                    if (!q) {
                        ret = -1;
                        break;
                    }
                    tm_nets = static_cast<tm_net **>(q);
                }
                tm_net *n = static_cast<tm_net *>(m_malloc(sizeof *n));
                if (!n) {
                    ret = -1;
                    break;
                }
                *n = tm_net{0.0, tm_netn, 0, ""};
                snprintf(n->name, sizeof n->name, "@%d", tm_netn + 1);
                tm_nets[tm_netn++] = n;
                treenet[p->tree] = n->num;
            }
            p->net = treenet[p->tree];
        }
    m_free(treenet);
    // Sorting comes after numbering, so a net's place can differ from its num: "@10" with num 9
    // sorts before "@2" with num 1. A pin's net is therefore to be matched by num, not used as an
    // index.
    if (tm_netn > 0)
        qsort(tm_nets, static_cast<size_t>(tm_netn), sizeof *tm_nets, cmpnet);
    return ret;
}

} // namespace

// Each definition and component owns its pin array, which is freed before its owner. Counts go
// back to zero with the lists, because grow and namenets take a count of zero as the sign to
// allocate.
void tm_reset(void)
{
    for (int i = 0; i < tm_libn; i++)
        m_free(tm_libs[i].pins);
    m_free(tm_libs);
    tm_libs = nullptr;
    tm_libn = 0;
    for (int i = 0; i < tm_compn; i++) {
        m_free(tm_comps[i]->pins);
        m_free(tm_comps[i]);
    }
    m_free(tm_comps);
    tm_comps = nullptr;
    tm_compn = 0;
    for (int i = 0; i < tm_netn; i++)
        m_free(tm_nets[i]);
    m_free(tm_nets);
    tm_nets = nullptr;
    tm_netn = 0;
    tm_dsu = 40;
    tm_linenum = 0;
    for (tm_padcode &p : tm_pads) {
        for (int l = 0; l < TM_NLAYERS; l++)
            setlayer(&p, l, 0, 0, TM_SHNONE);
        p.drill = -1;
        p.alllay = p.defined = 0;
    }
}

int readredfile(const char *cdipath, const char *ddbpath, const char *libpath)
{
    tm_reset();
    errflag = 0;
    s_linenumber = 0;
    rdstate s{};
    // The cleanup takes handle 0 as open, so the zeroed handles must become -1 before the first
    // call that can throw.
    s.proj = s.lib = -1;
    s.cmd = C_EOF;
    try {
        // Mode 1 creates a missing database. It is closed at once and opened again in mode 0 for
        // the part lookups.
        ddb_handle h = f_open(ddbpath, 1);
        if (h < 0 || f_close(h) != 0)
            dbstop();
        if ((s.proj = f_open(ddbpath, 0)) < 0)
            dbstop();
        if (libpath && (s.lib = f_open(libpath, 0)) < 0)
            dbstop();
        s.in = fopen(cdipath, "rb");
        if (!s.in)
            stop("MSGPERRNFILE");
        readfile(&s);
        // Without a board there is nothing to store, and storing the empty
        // model would replace the project's layout and netlist with
        // nothing: the run fails, naming the input.
        if (!s.board) {
            const char *base = strrchr(cdipath, '/');
            strerritem(base ? base + 1 : cdipath);
            stop("MSGNOBOARD");
        }
    } catch (const tm_stop &) {
    }
    if (s.in)
        fclose(s.in);
    if (s.lib >= 0)
        f_close(s.lib);
    if (s.proj >= 0)
        f_close(s.proj);
    // Nets are named only when nothing was reported; otherwise the pins keep net -1, even those
    // already joined.
    if (!errflag && namenets(s.ntrees) != 0)
        sizeerr();
    return errflag ? -1 : 0;
}

} // namespace tools
