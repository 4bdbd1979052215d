// Conversion into layout elements; see cvlayconv.h.
#include "camview/cvlayconv.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "camview/cvdrill.h"
#include "camview/cvlineopt.h"
#include "camview/cvmodel.h"
#include "layout/geometry/polybuf.h"
#include "layout/layitem.h"

namespace camview {

namespace {

#define CL_LAYOUT 100
#define CL_PADSTACK 102
#define CL_PAD 103
#define CL_ITEMS 150

#define CL_DOCLAYER 1024        // first documentary layer
// Lengths here count 960 units to the inch: 0.3 / 25.4 * 960 = 11.3386, and 2.5 mm gives 94.488 in
// the same way.
#define CL_CLEARANCE 11.338582677165356     // 0.3 mm
#define CL_OUTLINE 94.48818897637796        // 2.5 mm

// Polygon types.
enum { PT_COPPER = 1, PT_OUTLINE = 3, PT_DOCLINE = 5, PT_DOCAREA = 6 };

// Names a flash as aper[dcode]->flash[idx] and adds the layer of its set. The used mark is set in
// writeitems once a placed padstack covers the flash, so that it is not placed a second time.
struct flash_ref {
    int layer;
    int dcode;
    int idx;
    unsigned char used;
};

// The refs array holds 2 * nref ints in the order of the sorted flash list, which is the order
// matches() compares in; nref 0 stands for a hole without any flash. Each entry owns its refs
// until freeall.
struct combo_padstack {
    int nref, refcap;
    int *refs;                  // (flash layer, D-code) pairs
    int tool;
    double diameter;
};

struct given_name {
    int cls;
    char want[DDB_MAXNAME + 1];
    char got[DDB_MAXNAME + 1];
};

// h is -1 while no design file is open, and writelayout uses that to decide whether it still has
// to close one. nomem selects the memory message there, as opposed to a plain d_errstat failure.
struct convstate {
    ddb_handle h;
    flash_ref *sflashl;
    int sflashn;
    combo_padstack *stkl;
    int stkn, stkcap;
    given_name *names;
    int namen, namecap;
    int nomem;
};

convstate cs;

// ---- Names ---------------------------------------------------------------------

bool infile(int cls, const char *name)
{
    // Only the existence matters, so an element that was found is ended again at once, before the
    // caller starts to write one.
    if (f_search(cs.h, cls, name) != 0)
        return false;
    f_end(cs.h);
    return true;
}

const given_name *findgiven(int cls, const char *want)
{
    // The result points into cs.names and goes stale when givename grows that list.
    for (int i = 0; i < cs.namen; i++)
        if (cs.names[i].cls == cls && strcmp(cs.names[i].want, want) == 0)
            return &cs.names[i];
    return nullptr;
}

bool gotname(int cls, const char *got)
{
    // Complements infile: a name can be handed out before its element is written, and until then
    // only this list knows that it is taken.
    for (int i = 0; i < cs.namen; i++)
        if (cs.names[i].cls == cls && strcmp(cs.names[i].got, got) == 0)
            return true;
    return false;
}

// The name under which this run writes element (cls, want): want itself
// unless the file holds such an element that the run did not write. *fresh
// tells whether the name is new to this run (the element is still to be
// written). Null out of memory.
const char *givename(int cls, const char *want, bool *fresh)
{
    // This lookup must come before the search in the file. Otherwise an element that this run
    // wrote itself would look foreign, and a second request for the same name would get a new
    // suffix.
    const given_name *g = findgiven(cls, want);
    *fresh = g == nullptr;
    if (g)
        return g->got;
    if (m_growlist(&cs.names, cs.namen, &cs.namecap, 32) != 0) {
        cs.nomem = 1;
        return nullptr;
    }
    given_name &n = cs.names[cs.namen];
    n.cls = cls;
    snprintf(n.want, sizeof n.want, "%s", want);
    snprintf(n.got, sizeof n.got, "%s", want);
    // Each try starts again from want, so with "via" and "via_1" taken the result is "via_2", not
    // "via_1_2". A long want is cut so that the suffix still fits into DDB_MAXNAME characters.
    for (int k = 1; infile(cls, n.got) || gotname(cls, n.got); k++) {
        char suffix[16];
        int sl = snprintf(suffix, sizeof suffix, "_%d", k);
        int keep = std::min<int>(static_cast<int>(strlen(want)), DDB_MAXNAME - sl);
        snprintf(n.got, sizeof n.got, "%.*s%s", keep, want, suffix);
    }
    // The entry is counted only now. Had it been counted before the loop, gotname would find the
    // entry's own name on every try and the loop would not end.
    cs.namen++;
    return n.got;
}

// The name given to (cls, want) earlier in this run; want when none was.
const char *givenname(int cls, const char *want)
{
    const given_name *g = findgiven(cls, want);
    return g ? g->got : want;
}

// ---- Element writers -------------------------------------------------------------

struct writer {
    // Once a store has failed, the || skips every later one. Callers can therefore chain stores
    // without checks and leave the test to finish().
    int failed;
    void i(int v) { failed = failed || f_storeint(cs.h, v) != 0; }
    void r(double v) { failed = failed || f_storedbl(cs.h, v) != 0; }
    void s(const char *v) { failed = failed || f_storestr(cs.h, v, DDB_MAXNAME) != 0; }
    void ref(int cls, const char *name) { failed = failed || f_storeref(cs.h, cls, name) != 0; }
    // Only the low two bits of kind go to the file. The comma operator fixes the order kind, x, y.
    void pt(const lay_poly_point &p) { i(p.kind & 3), r(p.x), r(p.y); }
};

} // namespace

int shapepoly(double x, double y, int shape, double sx, double sy, lay_poly_point *out)
{
    auto P = [](double px, double py, int kind) {
        return lay_poly_point{static_cast<float>(px), static_cast<float>(py),
                              static_cast<unsigned char>(kind)};
    };
    switch (shape) {
    case CVS_ROUND:
    case CVS_THERMAL:
        // Kind 1 marks an arc centre between two end points. At (0, 0) with sx 10 the outline runs
        // from (-5, 0) around (0, 0) to (5, 0) and around (0, 0) back; sy plays no part.
        out[0] = P(x - sx / 2, y, 0), out[1] = P(x, y, 1), out[2] = P(x + sx / 2, y, 0);
        out[3] = P(x, y, 1);
        return 4;
    case CVS_SQUARE:
        // A square takes its side from sx alone, then shares the corner code of the rectangle.
        sy = sx;
        [[fallthrough]];
    case CVS_RECT:
    case CVS_SMD:
        out[0] = P(x - sx / 2, y - sy / 2, 0), out[1] = P(x + sx / 2, y - sy / 2, 0);
        out[2] = P(x + sx / 2, y + sy / 2, 0), out[3] = P(x - sx / 2, y + sy / 2, 0);
        return 4;
    case CVS_DIAMOND:
        out[0] = P(x - sx / 2, y, 0), out[1] = P(x, y - sy / 2, 0), out[2] = P(x + sx / 2, y, 0);
        out[3] = P(x, y + sy / 2, 0);
        return 4;
    default:
        return 0;
    }
}

namespace {

void storeshape(writer *w, double x, double y, int shape, double sx, double sy, int type, int layer)
{
    lay_poly_point p[4];
    int n = shapepoly(x, y, shape, sx, sy, p);
    if (n == 0)
        return;
    // The point count precedes the points, so the closing point of a documentary line must be
    // counted here already: a rectangle is stored with 5 points as PT_DOCLINE and with 4 as
    // copper.
    w->i(LI_CPOLY), w->i(n + (type == PT_DOCLINE ? 1 : 0)), w->i(layer), w->i(type);
    for (int k = 0; k < n; k++)
        w->pt(p[k]);
    if (type == PT_DOCLINE)
        w->pt(p[0]);
}

// The area a square aperture sweeps along a segment, as a normalised
// polygon. A degenerate area writes nothing; -1 out of memory.
int storesquareline(writer *w, double x1, double y1, double x2, double y2, double width,
                    int type, int layer)
{
    // t and r are half the width, signed to point back against the direction of travel. From (0,
    // 0) to (10, 5) with width 2 both are -1, and the hexagon is (-1, -1), (-1, 1), (9, 6), (11,
    // 6), (11, 4), (1, -1). A horizontal or vertical segment gives a rectangle with extra points
    // on its sides.
    double t = x1 < x2 ? -width / 2 : width / 2, r = y1 < y2 ? -width / 2 : width / 2;
    const double xy[6][2] = {{x1 + t, y1 + r}, {x1 + t, y1 - r}, {x2 + t, y2 - r},
                             {x2 - t, y2 - r}, {x2 - t, y2 + r}, {x1 - t, y1 + r}};
    // The polygon buffer is shared module state, so it is emptied before use and again on every
    // way out.
    p_clearpoly();
    for (const auto &q : xy)
        if (p_storepoly(q[0], q[1], 0) == -2) {
            p_clearpoly();
            d_errstat = DDB_ENOMEM;
            return -1;
        }
    int rc = p_termpoly();
    if (rc == -2) {
        p_clearpoly();
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    // The normalised outline is read back from p_polyl with its own count p_polyn, which need not
    // be the six points put in. Any result other than 0 and -2 means there is no area to write.
    if (rc == 0) {
        w->i(LI_CPOLY), w->i(p_polyn), w->i(layer), w->i(type);
        for (int k = 0; k < p_polyn; k++)
            w->pt(p_polyl[k]);
    }
    p_clearpoly();
    return 0;
}

int finish(writer *w)
{
    // An item code of 0 closes the item list. After a failed store the element is not ended; the
    // error travels up to writelayout, which closes the file.
    w->i(0);
    if (w->failed)
        return -1;
    return f_end(cs.h);
}

void head(writer *w, double lx, double ly, double ux, double uy)
{
    w->r(lx), w->r(ly), w->r(ux), w->r(uy), w->r(0), w->r(0);
}

int storepad(int shape, double sx, double sy, const char *name)
{
    if (f_storestart(cs.h, CL_PAD, name, 1) != 0)
        return -1;
    writer w = {0};
    head(&w, -sx / 2, -sy / 2, sx / 2, sy / 2);
    // The pad is drawn around (0, 0) on layer 0; the padstack that refers to it names the actual
    // layer. A shape without an outline leaves a pad with no polygon.
    storeshape(&w, 0, 0, shape, sx, sy, PT_COPPER, 0);
    return finish(&w);
}

// The pad and the padstack of one aperture (names as given for this run).
int storestk(int shape, double sx, double sy, double drill, int layer, const char *pad,
             const char *stk)
{
    // The pad goes first because the padstack refers to it by name, and only one element is open
    // at a time.
    if (storepad(shape, sx, sy, pad) != 0 || f_storestart(cs.h, CL_PADSTACK, stk, 1) != 0)
        return -1;
    writer w = {0};
    head(&w, -sx / 2, -sy / 2, sx / 2, sy / 2);
    w.i(LI_CUREF), w.r(0), w.r(0), w.r(0), w.i(layer), w.i(0), w.ref(CL_PAD, pad);
    // drill is a radius: fcstk passes d * 0.5. The padstacks per aperture and layer pass 0 and so
    // get no hole.
    if (drill > 0.01)
        w.i(LI_CDRILL), w.r(0), w.r(0), w.r(drill), w.i(0);
    return finish(&w);
}

// storestk under the names that this run gives `name` in both classes;
// nothing when the run has written them already. -1 on a failure.
int storestkname(int shape, double sx, double sy, double drill, int layer, const char *name)
{
    // The given names live in a list that the next givename may move: each
    // is copied before the next call.
    bool fpad, fstk;
    char p[DDB_MAXNAME + 1], s[DDB_MAXNAME + 1];
    const char *pad = givename(CL_PAD, name, &fpad);
    if (pad)
        snprintf(p, sizeof p, "%s", pad);
    const char *stk = pad ? givename(CL_PADSTACK, name, &fstk) : nullptr;
    if (!stk) {
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    snprintf(s, sizeof s, "%s", stk);
    // Two data sets with the same flash layer ask for the same name, such as "d010l3"; the second
    // request ends here.
    if (!fpad && !fstk)
        return 0;
    return storestk(shape, sx, sy, drill, layer, p, s);
}

void writeheader(writer *w)
{
    w->r(pwslx), w->r(pwsly), w->r(pwsux), w->r(pwsuy), w->r(pwsnx), w->r(pwsny);
    w->i(LI_CTOPLAY), w->i(1);
    w->i(LI_CPOWNET), w->i(12);
    for (int k = 0; k < 12; k++)
        w->s("");
    w->i(LI_CCLEAR), w->i(3), w->r(CL_CLEARANCE), w->r(CL_CLEARANCE), w->r(CL_CLEARANCE);
    // The board outline is the workspace drawn in by 2.5 mm on each side, written below as four
    // corner points on layer -2.
    double lx = pwslx + CL_OUTLINE, ly = pwsly + CL_OUTLINE;
    double ux = pwsux - CL_OUTLINE, uy = pwsuy - CL_OUTLINE;
    w->i(LI_CPOLY), w->i(4), w->i(-2), w->i(PT_OUTLINE);
    w->i(0), w->r(lx), w->r(ly);
    w->i(0), w->r(ux), w->r(ly);
    w->i(0), w->r(ux), w->r(uy);
    w->i(0), w->r(lx), w->r(uy);
}

// ---- Data sets -----------------------------------------------------------------

const data_set *gbset(int k)
{
    // k counts Gerber sets only, while setl holds the other kinds too, so k cannot index setl
    // directly.
    for (int i = 0; i < setn; i++)
        if (setl[i]->kind == CV_GERBER && setl[i]->index == k)
            return setl[i];
    return nullptr;
}

// The Gerber set of line string i (flash i when flash) of a record.
int setof(const dcode_record *r, int i, bool flash)
{
    // Each boundary is the index of the first line string or flash of a set, and the last set
    // starting at or before i wins. With boundaries 0, 5, 5, 9 and i = 5 the result is 2: the
    // empty set 1 is passed over.
    const int *b = flash ? r->fsetb : r->lsetb;
    int n = flash ? r->fsetbn : r->lsetbn, k = 0;
    while (k + 1 < n && b[k + 1] <= i)
        k++;
    return k;
}

int linelayer(const dcode_record *r, int i)
{
    // Line strings take layer1 of their set, flashes layer2 in flashlayer; -1 says that no such
    // Gerber set exists.
    const data_set *s = gbset(setof(r, i, false));
    return s ? s->layer1 : -1;
}

int flashlayer(const dcode_record *r, int i)
{
    const data_set *s = gbset(setof(r, i, true));
    return s ? s->layer2 : -1;
}

// ---- Sorted flash list and drill padstacks ---------------------------------------

bool fcoordless(const flash_ref &a, const flash_ref &b)
{
    // Sorting by x first allows the binary search in findfcoord. Layer and D-code break ties so
    // that flashes stacked at one point come out in the same order at every hole, as matches()
    // needs.
    const cv_flash &fa = aper[a.dcode]->flash[a.idx], &fb = aper[b.dcode]->flash[b.idx];
    if (fa.x != fb.x)
        return fa.x < fb.x;
    if (fa.y != fb.y)
        return fa.y < fb.y;
    if (a.layer != b.layer)
        return a.layer < b.layer;
    return a.dcode < b.dcode;
}

const cv_flash &flashof(int k)
{
    return aper[cs.sflashl[k].dcode]->flash[cs.sflashl[k].idx];
}

int buildflashes()
{
    int n = 0;
    for (int d = 10; d < CV_DCODES; d++)
        n += aper[d]->flashn;
    // The extra element keeps the request above zero bytes when there are no flashes, where a null
    // result could be mistaken for lack of memory.
    cs.sflashl = static_cast<flash_ref *>(m_malloc(sizeof(flash_ref) * static_cast<size_t>(n + 1)));
    if (!cs.sflashl)
        return -1;
    for (int d = 10; d < CV_DCODES; d++)
        for (int i = 0; i < aper[d]->flashn; i++)
            cs.sflashl[cs.sflashn++] = flash_ref{flashlayer(aper[d], i), d, i, 0};
    std::sort(cs.sflashl, cs.sflashl + cs.sflashn, fcoordless);
    return 0;
}

// The first flash within the tolerance of (x, y), -1 none.
int findfcoord(double x, double y)
{
    // The binary search finds the first flash with x no less than x - CV_FLASHTOL, and the scan
    // then stops past x + CV_FLASHTOL. For a hole at x = 100 that covers about 99.423 to 100.577.
    // The hit is the first in list order, not the nearest.
    int lo = 0, hi = cs.sflashn;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (flashof(mid).x < x - CV_FLASHTOL)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (int k = lo; k < cs.sflashn && flashof(k).x <= x + CV_FLASHTOL; k++)
        if (flashof(k).y >= y - CV_FLASHTOL && flashof(k).y <= y + CV_FLASHTOL)
            return k;
    return -1;
}

// The flashes at a hole, from f: the next one after k, -1 at the end.
int nextat(int k, double x, double y)
{
    // Uses the same square window as findfcoord, so starting there and repeating this call visits
    // each flash at the hole once, in list order.
    for (k++; k < cs.sflashn && flashof(k).x <= x + CV_FLASHTOL; k++)
        if (flashof(k).y >= y - CV_FLASHTOL && flashof(k).y <= y + CV_FLASHTOL)
            return k;
    return -1;
}

bool matches(const combo_padstack &e, int f, double x, double y)
{
    // Compares the pairs position by position, and the count at the end must agree too: an entry
    // with more pads than the hole has flashes is no match.
    int r = 0;
    for (int k = f; k >= 0; k = nextat(k, x, y), r++)
        if (r >= e.nref || e.refs[2 * r] != cs.sflashl[k].layer ||
            e.refs[2 * r + 1] != cs.sflashl[k].dcode)
            return false;
    return r == e.nref;
}

int newentry(int tool, double d)
{
    // Growing may move cs.stkl, so a reference to an entry must not be held across this call.
    if (m_growlist(&cs.stkl, cs.stkn, &cs.stkcap, 2) != 0) {
        cs.nomem = 1;
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    cs.stkl[cs.stkn] = combo_padstack{0, 0, nullptr, tool, d};
    return cs.stkn++;
}

void stkname(int i, char *out, size_t size)
{
    // The name comes from the list index alone. Entries are not removed or reordered during a run,
    // so writeitems can rebuild the name from the index that fcstk returns.
    snprintf(out, size, "stk%d", i);
}

// The drill padstack of a hole: found among the entries of its tool, or
// (when create) made. Its index, or -1.
int fcstk(double x, double y, double d, int tool, bool create)
{
    // Entries of one tool lie next to each other because allholes goes tool by tool, so the
    // searches below stop at the first entry of another tool.
    int first = 0;
    while (first < cs.stkn && cs.stkl[first].tool != tool)
        first++;
    int f = findfcoord(x, y);
    char name[DDB_MAXNAME + 1];
    if (f < 0) {
        // Holes of a tool with no flash nearby all share the one entry with nref 0.
        for (int i = first; i < cs.stkn && cs.stkl[i].tool == tool; i++)
            if (cs.stkl[i].nref == 0)
                return i;
        if (!create)
            return -1;
        int i = newentry(tool, d);
        stkname(i, name, sizeof name);
        if (i < 0 || storestkname(CVS_ROUND, d, d, d * 0.5, -1, name) != 0)
            return -1;
        return i;
    }
    for (int i = first; i < cs.stkn && cs.stkl[i].tool == tool; i++)
        if (cs.stkl[i].nref > 0 && matches(cs.stkl[i], f, x, y))
            return i;
    if (!create)
        return -1;
    int i = newentry(tool, d);
    stkname(i, name, sizeof name);
    // This call claims the names and writes the round pad of the hole. The plain padstack it also
    // writes is replaced right below by one with the flash pads.
    if (i < 0 || storestkname(CVS_ROUND, d, d, d * 0.5, -1, name) != 0)
        return -1;
    // The padstack again, with a pad per flash at the hole.
    const char *stk = givenname(CL_PADSTACK, name);
    char pad[DDB_MAXNAME + 1];
    snprintf(pad, sizeof pad, "%s", givenname(CL_PAD, name));
    if (f_storestart(cs.h, CL_PADSTACK, stk, 1) != 0)
        return -1;
    writer w = {0};
    head(&w, -d, -d, d, d);
    w.i(LI_CUREF), w.r(0), w.r(0), w.r(0), w.i(-1), w.i(0), w.ref(CL_PAD, pad);
    // The reference stays valid through the loop because nothing in it adds an entry to cs.stkl;
    // only the entry's own refs array grows.
    combo_padstack &e = cs.stkl[i];
    for (int k = f; k >= 0; k = nextat(k, x, y)) {
        char dn[16];
        snprintf(dn, sizeof dn, "d%03d", cs.sflashl[k].dcode);
        w.i(LI_CUREF), w.r(0), w.r(0), w.r(0), w.i(cs.sflashl[k].layer), w.i(0);
        // The pads "d%03d" must exist under their given names by now, which is why run() writes
        // them before it calls allholes.
        w.ref(CL_PAD, givenname(CL_PAD, dn));
        if (m_growlist(&e.refs, 2 * e.nref, &e.refcap, 4) != 0 ||
            m_growlist(&e.refs, 2 * e.nref + 1, &e.refcap, 4) != 0) {
            // The element is left unfinished here, so the file is closed on the spot, and h = -1
            // keeps writelayout from closing it again.
            f_close(cs.h);
            cs.h = -1;
            cs.nomem = 1;
            d_errstat = DDB_ENOMEM;
            return -1;
        }
        e.refs[2 * e.nref] = cs.sflashl[k].layer;
        e.refs[2 * e.nref + 1] = cs.sflashl[k].dcode;
        e.nref++;
    }
    if (d > 0.01)
        w.i(LI_CDRILL), w.r(0), w.r(0), w.r(d * 0.5), w.i(0);
    return finish(&w) == 0 ? i : -1;
}

// Every hole of every tool through fcstk.
int allholes(bool create)
{
    for (int t = 0; t < dtabn; t++)
        for (int k = 0; k < dtabl[t].holen; k++)
            if (fcstk(dtabl[t].holes[k].x, dtabl[t].holes[k].y, dtabl[t].diameter,
                      dtabl[t].number, create) < 0)
                return -1;
    return 0;
}

bool roundish(int shape)
{
    return shape == CVS_ROUND || shape == CVS_SQUARE;
}

// Placement mode makes vias of the via D-code's flashes when its shape is
// round or square.
bool placementvias(int mode)
{
    // The range test must stand before aper[viadcode] is read. All three callers ask this same
    // question, so "via" is referenced only when run() has also written it.
    return mode == CV_PLACEMENT && viadcode >= 10 && viadcode < CV_DCODES &&
           roundish(aper[viadcode]->shape);
}

// ---- The two elements ----------------------------------------------------------

int writeitems(const char *layout, int mode)
{
    if (f_storestart(cs.h, CL_ITEMS, layout, 1) != 0)
        return -1;
    writer w = {0};
    for (int d = 10; d < CV_DCODES; d++) {
        const dcode_record *r = aper[d];
        if (r->shape != CVS_ROUND && r->shape != CVS_THERMAL)
            continue;
        for (int i = 0; i < r->linen; i++) {
            int layer = linelayer(r, i);
            // Areas carry a negative point count and drop out here, as do single points. Areas and
            // documentary layers are handled by writelayoutelem.
            if (r->pcnt[i] < 2 || layer < 0 || layer > 99)
                continue;
            w.i(LI_CPATH), w.i(r->pcnt[i]), w.i(layer), w.r(r->sizex), w.i(-1);
            for (int k = 0; k < r->pcnt[i]; k++)
                w.pt(r->lines[i][k]);
        }
    }
    if (placementvias(mode)) {
        const dcode_record *r = aper[viadcode];
        // With several Gerber sets only the flashes of the first one become vias; otherwise a via
        // flashed in every set would be placed once per set. With boundaries 0, 40, 80 the first
        // 40 flashes count.
        int end = gbsetn > 1 && r->fsetbn > 1 ? r->fsetb[1] : r->flashn;
        for (int i = 0; i < end; i++) {
            w.i(LI_CSUREF), w.r(r->flash[i].x), w.r(r->flash[i].y), w.r(0), w.i(-1);
            w.ref(CL_PADSTACK, givenname(CL_PADSTACK, "via"));
        }
    }
    if (mode == CV_CONNECTIVITY) {
        char name[DDB_MAXNAME + 1];
        for (int t = 0; t < dtabn && !w.failed; t++)
            for (int k = 0; k < dtabl[t].holen && !w.failed; k++) {
                const drill_hole &h = dtabl[t].holes[k];
                // Only looks up: allholes has made every padstack beforehand, because a new one
                // cannot be written while this element is open.
                int i = fcstk(h.x, h.y, dtabl[t].diameter, dtabl[t].number, false);
                if (i < 0)
                    return -1;
                stkname(i, name, sizeof name);
                w.i(LI_CSUREF), w.r(h.x), w.r(h.y), w.r(0), w.i(-1);
                w.ref(CL_PADSTACK, givenname(CL_PADSTACK, name));
                for (int f = findfcoord(h.x, h.y); f >= 0; f = nextat(f, h.x, h.y))
                    cs.sflashl[f].used = 1;
            }
        for (int k = 0; k < cs.sflashn; k++) {
            flash_ref &f = cs.sflashl[k];
            if (f.used)
                continue;
            // The name must be built exactly as in run(), or the lookup of the given name misses.
            // D-code 12 on layer 1025 gives "d012l401".
            snprintf(name, sizeof name, "d%03dl%x", f.dcode, static_cast<unsigned>(f.layer));
            w.i(LI_CSUREF), w.r(flashof(k).x), w.r(flashof(k).y), w.r(0), w.i(-1);
            w.ref(CL_PADSTACK, givenname(CL_PADSTACK, name));
            f.used = 1;
        }
    }
    return finish(&w);
}

int writelayoutelem(const char *layout, int mode)
{
    if (f_storestart(cs.h, CL_LAYOUT, layout, 1) != 0)
        return -1;
    writer w = {0};
    writeheader(&w);
    if (placementvias(mode))
        w.i(LI_CIREF), w.i(0), w.ref(CL_PADSTACK, givenname(CL_PADSTACK, "via"));
    for (int d = 10; d < CV_DCODES && !w.failed; d++) {
        const dcode_record *r = aper[d];
        for (int i = 0; i < r->linen && !w.failed; i++) {
            int layer = linelayer(r, i), n = r->pcnt[i];
            const lay_poly_point *p = r->lines[i];
            // A negative count marks an area of -n points, which is written as copper whatever the
            // aperture.
            if (n < 0) {
                w.i(LI_CPOLY), w.i(-n), w.i(layer), w.i(PT_COPPER);
                for (int k = 0; k < -n; k++)
                    w.pt(p[k]);
            } else if (r->shape == CVS_SQUARE) {
                // A square aperture leaves no path of constant width, so each segment becomes a
                // polygon of its own, n - 1 for a string of n points.
                for (int k = 0; k + 1 < n; k++)
                    if (storesquareline(&w, p[k].x, p[k].y, p[k + 1].x, p[k + 1].y, r->sizex,
                                        layer < CL_DOCLAYER ? PT_COPPER : PT_DOCAREA, layer) != 0)
                        return -1;
            } else if (layer >= CL_DOCLAYER && n >= 1) {
                // Round and thermal strings on layers 0 to 99 are already paths in writeitems; on
                // a documentary layer the string is stored here as an open line.
                w.i(LI_CPOLY), w.i(n), w.i(layer), w.i(PT_DOCLINE);
                for (int k = 0; k < n; k++)
                    w.pt(p[k]);
            }
        }
        // In connectivity mode writeitems has placed the flashes as padstacks, and those of the
        // via D-code are not drawn as outlines.
        if (mode != CV_PLACEMENT || d == viadcode)
            continue;
        for (int i = 0; i < r->flashn; i++) {
            if (r->shape == CVS_SPECIAL)
                continue;
            if (r->shape < 0 || r->shape == CVS_HEXL || r->shape == CVS_HEXS ||
                r->shape == CVS_OCT) {
                // Every skipped flash is counted, but the text is set only for the first.
                if (cv_warnn++ == 0)
                    snprintf(cv_warnmsg, sizeof cv_warnmsg, "Undefinierte Blende verwendet!");
                continue;
            }
            storeshape(&w, r->flash[i].x, r->flash[i].y, r->shape, r->sizex, r->sizey,
                       PT_DOCLINE, flashlayer(r, i));
        }
    }
    return finish(&w);
}

void freeall()
{
    // Frees memory only: h is reset without closing the file, so an open one must be closed before
    // this call.
    m_free(cs.sflashl);
    for (int i = 0; i < cs.stkn; i++)
        m_free(cs.stkl[i].refs);
    m_free(cs.stkl);
    m_free(cs.names);
    cs = convstate{};
    cs.h = -1;
}

int run(const char *file, const char *layout, int mode)
{
    // The line optimiser and the flash list come before f_open, so running out of memory here
    // leaves the design file untouched.
    if (mode == CV_CONNECTIVITY) {
        for (int d = 10; d < CV_DCODES; d++)
            for (int k = 0; k < gbsetn; k++)
                if (optlines(d, k) != 0) {
                    cs.nomem = 1;
                    return -1;
                }
        if (buildflashes() != 0) {
            cs.nomem = 1;
            return -1;
        }
    }
    cs.h = f_open(file, 1);
    if (cs.h < 0)
        return -1;
    if (placementvias(mode)) {
        const dcode_record *r = aper[viadcode];
        // The drill radius is a quarter of the aperture size, so the hole is half as wide as the
        // pad: sizex 40 gives radius 10 and a hole of 20.
        if (storestkname(r->shape, r->sizex, r->sizey, r->sizex * 0.25, -1, "via") != 0)
            return -1;
    }
    if (mode == CV_CONNECTIVITY) {
        char name[DDB_MAXNAME + 1];
        bool fresh;
        for (int d = 10; d < CV_DCODES; d++) {
            const dcode_record *r = aper[d];
            // A D-code without flashes gets neither pad nor padstacks.
            if (r->flashn == 0)
                continue;
            snprintf(name, sizeof name, "d%03d", d);
            const char *pad = givename(CL_PAD, name, &fresh);
            if (!pad)
                return -1;
            char p[DDB_MAXNAME + 1];
            snprintf(p, sizeof p, "%s", pad);
            if (fresh && storepad(r->shape, r->sizex, r->sizey, p) != 0)
                return -1;
            for (int s = 0; s < setn; s++) {
                snprintf(name, sizeof name, "d%03dl%x", d, static_cast<unsigned>(setl[s]->layer2));
                if (storestkname(r->shape, r->sizex, r->sizey, 0, setl[s]->layer2, name) != 0)
                    return -1;
            }
        }
        // Has to follow the loop above, since the drill padstacks refer to the aperture pads, and
        // precede writeitems, which refers to the drill padstacks.
        if (allholes(true) != 0)
            return -1;
    }
    if (writeitems(layout, mode) != 0 || writelayoutelem(layout, mode) != 0)
        return -1;
    // The handle is taken out of cs first, so that writelayout does not close it a second time
    // even when this f_close fails.
    int h = cs.h;
    cs.h = -1;
    return f_close(h);
}

} // namespace

int cv_convcheck(int mode)
{
    for (int i = 0; i < setn; i++) {
        const data_set *s = setl[i];
        // Lines may go to layers 0 to 99 or from 1024 up; 100 to 1023 is refused.
        if (s->layer1 < 0 || (s->layer1 >= 100 && s->layer1 < CL_DOCLAYER)) {
            snprintf(cv_msg, sizeof cv_msg, "Ungueltige Lage fuer liniengezogene Strukturen!");
            return -1;
        }
        // Placement mode draws flashes as documentary outlines and so accepts only layers from
        // 1024 up. Connectivity mode also takes 0 to 99: layer 5 passes there and fails in
        // placement mode.
        if (s->layer2 < 0 ||
            (s->layer2 < CL_DOCLAYER && (mode == CV_PLACEMENT || s->layer2 >= 100))) {
            snprintf(cv_msg, sizeof cv_msg, "Ungueltige Lage fuer geblitzte Strukturen!");
            return -1;
        }
    }
    if (mode == CV_PLACEMENT && (viadcode < 10 || viadcode >= CV_DCODES)) {
        snprintf(cv_msg, sizeof cv_msg, "Via D-Kode nicht definiert!");
        return -1;
    }
    return 0;
}

int writelayout(const char *file, const char *layout, int mode)
{
    // Besides clearing leftovers this sets h to -1. Before the first run it is 0 from static
    // initialisation, which the h >= 0 test below would take for an open file.
    freeall();
    cv_warnn = 0;
    cv_warnmsg[0] = '\0';
    if (!aper) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    int r = run(file, layout, mode);
    // Both values are saved before the cleanup: freeall clears nomem, and closing the file may
    // change d_errstat.
    int err = d_errstat, nomem = cs.nomem;
    if (cs.h >= 0)
        f_close(cs.h);
    freeall();
    d_errstat = err;
    if (r != 0 && nomem)
        snprintf(cv_msg, sizeof cv_msg, "Nicht genug Speicher!");
    return r == 0 ? 0 : -1;
}

} // namespace camview
