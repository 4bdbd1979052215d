// Plan generator; see plangen.h.
#include "testsupport/plangen/plangen.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/ddbclass.h"
#include "base/filesys.h"
#include "schematic/capattr.h"
#include "schematic/capcon.h"
#include "schematic/capelem.h"
#include "schematic/capfont.h"
#include "schematic/capkern.h"
#include "schematic/capnet.h"
#include "schematic/caprec.h"

using namespace schematic;

// Builds grid-shaped schematic plans in the capture model from a seed, and writes the small
// symbol, label and marker library they are made of. The library goes into a design file first,
// since a build loads its macros from that file. A build then runs in two stages: cells() turns
// the parameters into lists of placements, wires, taps and tags held in a builder, and pg_build,
// makelines and linktags turn those lists into figure nodes and links. The work goes through the
// capture model's globals (figure list, pool, plan name), so a build replaces whatever the model
// held. Failures return -1 with the reason in pg_errstat.
int pg_errstat;

namespace {

const double D = CAP_DSU01;

// Returns -1 in every case, so a caller can set the status and leave in one statement; a later
// call overwrites an earlier status.
int fail(int status)
{
    pg_errstat = status;
    return -1;
}

// Converts plan coordinates, whole 0.1 mm steps, into database units; integers are kept up to this
// point so that wire ends can be compared exactly.
float db(int v)
{
    return static_cast<float>(v * D);
}

// The seed's sequence (a linear congruential generator).
struct rng {
    unsigned long long s;
    // Dropping the low 33 bits leaves 31, so the result also fits a non-negative int. Each call
    // advances the sequence, so adding, removing or reordering draws changes everything generated
    // after that point.
    unsigned next()
    {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(s >> 33);
    }
    // Gives 0..n-1; n must be above 0, because it is the divisor.
    int below(int n) { return static_cast<int>(next() % static_cast<unsigned>(n)); }
};

// Accepts a failed constructor's negative slot and returns null for it, so calls can be nested
// without a check between them. When no node can be made the slot is released here, as nothing
// else owns it yet.
cap_figure_node *place(int slot)
{
    if (slot < 0)
        return nullptr;
    cap_figure_node *n = c_creafiglist(c_flinsptr(slot), slot);
    if (!n)
        ci_poolrel(slot);
    return n;
}

// A CCW rectangle in 0.1 mm.
std::vector<lay_poly_point> rect(int x1, int y1, int x2, int y2)
{
    return {{db(x1), db(y1), 0}, {db(x2), db(y1), 0}, {db(x2), db(y2), 0}, {db(x1), db(y2), 0}};
}

// Returns 1 for a new element that the caller must fill and save, 0 when it already exists and is
// to be left alone, and -1 on failure.
int newelem(const char *file, int cls, const char *name, double xu, double yu)
{
    if (c_existselem(file, cls, name) == 1)
        return 0;
    return c_newelem(file, cls, name, xu, yu) < 0 ? -1 : 1;
}

// Stores the element as the editor does after its post-processing.
int save(const char *file, const char *name)
{
    if (c_setupflist() < 0)
        return fail(PG_ENOMEM);
    return c_saveelem(file, name, 0, 0, 0) == 0 ? 0 : fail(PG_EFILE);
}

// The markers have to be stored before labels and symbols, which load "pin" back from the same
// file.
int writemarkers(const char *file)
{
    const float a = static_cast<float>(PG_AREA);
    const lay_poly_point sq[4] = {{0, 0, 0}, {2 * a, 0, 0}, {2 * a, 2 * a, 0}, {0, 2 * a, 0}};
    int r = newelem(file, DDB_CL_MARKER, "pin", 2 * a, 2 * a);
    if (r < 0)
        return fail(PG_EFILE);
    if (r > 0 && (!place(ci_newpoly(0, CAP_POLY_CONTACT, sq, 4)) || save(file, "pin") != 0))
        return fail(PG_EFILE);
    // These coordinates are database units, not 0.1 mm, so db() is not used. With PG_AREA 6 the
    // dot spans 4..8 in an element 12 units wide, which centres it.
    const lay_poly_point dot[4] = {{a - 2, a - 2, 0}, {a + 2, a - 2, 0}, {a + 2, a + 2, 0},
                                   {a - 2, a + 2, 0}};
    r = newelem(file, DDB_CL_MARKER, "junction", 2 * a, 2 * a);
    if (r < 0)
        return fail(PG_EFILE);
    if (r > 0 && (!place(ci_newpoly(0, CAP_POLY_AREA, dot, 4)) || save(file, "junction") != 0))
        return fail(PG_EFILE);
    return 0;
}

// Draws the three label shapes from two switches: stub moves the pin marker to the right and draws
// a line to it, frame adds an outline. With stub 0 the marker sits at the origin and no line is
// made.
int writelabel(const char *file, const char *name, int stub, int frame)
{
    int r = newelem(file, DDB_CL_LABEL, name, 400, 400);
    if (r <= 0)
        return r < 0 ? fail(PG_EFILE) : 0;
    int pin = c_loadmacro(file, DDB_CL_MARKER, "pin", 0);
    if (pin < 0 || !place(ci_newnref(pin, "#", db(stub), 0, 0, 0, 0, 0, 0)) ||
        !place(ci_newtext("$", db(4), db(4), 0, 1, 0, 0, 0, -1)))
        return fail(PG_EFILE);
    if (stub) {
        const lay_poly_point line[2] = {{0, 0, 0}, {db(stub), 0, 0}};
        if (!place(ci_newpoly(0, CAP_POLY_LINE, line, 2)))
            return fail(PG_ENOMEM);
    }
    if (frame) {
        std::vector<lay_poly_point> f = rect(-4, -4, 30, 4);
        // A line polygon is drawn from point to point, so the first corner is repeated as a fifth
        // point to close the frame.
        f.push_back(f[0]);
        if (!place(ci_newpoly(0, CAP_POLY_LINE, f.data(), 5)))
            return fail(PG_ENOMEM);
    }
    return save(file, name);
}

struct libpin {
    const char *name;
    int x, y, tag;
};

// The pin list must not be empty, since the body height is taken from its last entry. A null
// pattern leaves the name pattern out, and attrtext 0 leaves out the "$type" text.
int writesymbol(const char *file, const char *name, std::vector<libpin> pins, int tagsym,
                const char *pattern, int attrtext)
{
    int r = newelem(file, DDB_CL_SYMBOL, name, 120 * D, 140 * D);
    if (r <= 0)
        return r < 0 ? fail(PG_EFILE) : 0;
    cp.tagsym = tagsym;
    int pin = c_loadmacro(file, DDB_CL_MARKER, "pin", 0);
    if (pin < 0)
        return fail(PG_EFILE);
    for (const libpin &p : pins)
        if (!place(ci_newnref(pin, p.name, db(p.x), db(p.y), 0, 0, 0, p.tag, 0)))
            return fail(PG_ENOMEM);
    // For "conn" the last pin is at y 120, so the body ends at 130 and the "$" text stands at 140.
    int top = pins.back().y + 10;
    std::vector<lay_poly_point> body = rect(10, -10, 90, top);
    if (!place(ci_newpoly(0, CAP_POLY_AREA, body.data(), 4)) ||
        !place(ci_newtext("$", db(20), db(top + 10), 0, 1, 0, 0, 0, -1)) ||
        (attrtext && !place(ci_newtext("$type", db(20), db(-30), 0, 1, 0, 0, 0, -1))) ||
        (pattern && !place(ci_newnpat(pattern))))
        return fail(PG_ENOMEM);
    return save(file, name);
}

} // namespace

void pg_defaults(pg_params *p)
{
    // Clearing first leaves subblock, viastore and every damage count at 0.
    memset(p, 0, sizeof *p);
    p->seed = 1;
    p->symbols = 100;
    p->name = "plan";
    p->labels = p->buses = p->tags = 1;
}

// Stops at the first step that fails, but empties the model either way. Elements stored before the
// failure stay in the file, and a repeated call skips them.
int pg_writelib(const char *file)
{
    pg_errstat = 0;
    int r = writemarkers(file);
    if (r == 0)
        r = writelabel(file, "standard", 0, 0);
    if (r == 0)
        r = writelabel(file, "port", 0, 1);
    if (r == 0)
        r = writelabel(file, "bustap", PG_STUB, 0);
    if (r == 0)
        r = writesymbol(file, "gate", {{"1", 0, 0, 0}, {"2", 0, 40, 0}, {"3", 100, 20, 0}}, 0,
                        "u????", 1);
    if (r == 0)
        r = writesymbol(file, "conn",
                        {{"1", 0, 0, 0}, {"2", 0, 40, 0}, {"3", 0, 80, 0}, {"4", 0, 120, 0}}, 0,
                        "x????", 0);
    if (r == 0)
        r = writesymbol(file, "vtag",
                        {{"S", 0, 0, CAP_TAG_SYMBOL}, {"P", 0, 40, CAP_TAG_PIN},
                         {"N", 0, 80, CAP_TAG_NET}},
                        CAP_TAGSYM_VIRTUAL, nullptr, 0);
    delplanbuf();
    return r;
}

// ---------------------------------------------------------------------------
// The plan

namespace {

// An axis-parallel wire: coord is x for a vertical and y for a horizontal one, and from <= to runs
// along the other axis.
struct wire {
    int vertical, coord, from, to, bus;
};

struct named {
    std::string name;
    int slot;
    int label;
    // Orders by byte value, so "u10" comes before "u2"; with equal names a label sorts before a
    // part.
    bool operator<(const named &o) const
    {
        int c = strcmp(name.c_str(), o.name.c_str());
        return c != 0 ? c < 0 : label > o.label;
    }
};

struct tapreq {
    int line;                   // index of its bus wire
    int pos, mac;
    std::string name;
};

struct tagreq {
    std::string owner;
    int mode;
    std::string pin, dest, destpin;
};

struct builder {
    const pg_params *p;
    pg_report rep;
    std::vector<named> names;
    std::vector<int> others;    // slots of unnamed items, in order
    std::vector<wire> wires;
    std::vector<tapreq> taps;
    std::vector<tagreq> tags;
    int mgate, mconn, mvtag, mstd, mport, mtap, mjunc, mgone;
    // Set when a placement or line could not be made and never cleared by the methods here, so
    // cells() can run to its end and pg_build tests it once.
    int fail;

    void nref(int mac, const std::string &name, int x, int y, int label)
    {
        int s = ci_newnref(mac, name.c_str(), db(x), db(y), 0, 0, 0, 0, 0);
        if (s < 0)
            fail = 1;
        else
            names.push_back({name, s, label});
    }
    void add(int slot)
    {
        if (slot < 0)
            fail = 1;
        else
            others.push_back(slot);
    }
    // Puts the ends in ascending order, which buildlines relies on. Wires with equal x are stored
    // as vertical, all others as horizontal at y1, so slanted input is not supported.
    void w(int x1, int y1, int x2, int y2, int bus = 0)
    {
        if (x1 == x2)
            wires.push_back({1, x1, std::min(y1, y2), std::max(y1, y2), bus});
        else
            wires.push_back({0, y1, std::min(x1, x2), std::max(x1, x2), bus});
        rep.wires++;
    }
};

// The lines the connection store would make of the wires: per line the
// union of its wires, cut where a perpendicular wire ends inside it.
struct linespec {
    int vertical, coord;
    std::vector<cap_segment> segs;
};

std::vector<linespec> buildlines(const std::vector<wire> &wires)
{
    std::map<std::pair<int, int>, std::vector<wire>> lines;
    // Per orientation the wire ends as (position on the perpendicular line
    // through them, that line's coordinate).
    std::set<std::pair<int, int>> ends[2];
    // Groups the wires by the line they lie on and records every wire end, so that each line can
    // look up the perpendicular ends that touch it.
    for (const wire &x : wires) {
        lines[{x.vertical, x.coord}].push_back(x);
        ends[x.vertical].insert({x.coord, x.from});
        ends[x.vertical].insert({x.coord, x.to});
    }
    std::vector<linespec> out;
    for (auto &l : lines) {
        std::vector<wire> &v = l.second;
        std::sort(v.begin(), v.end(), [](const wire &a, const wire &b) { return a.from < b.from; });
        std::vector<wire> cover;
        for (const wire &x : v) {
            // Sorted by start, a wire that overlaps or just touches the previous stretch extends
            // it: 0..30 and 30..50 become 0..50. The bus flag is or-ed, so one bus wire makes the
            // whole stretch a bus.
            if (!cover.empty() && x.from <= cover.back().to) {
                cover.back().to = std::max(cover.back().to, x.to);
                cover.back().bus |= x.bus;
            } else {
                cover.push_back(x);
            }
        }
        linespec ls{l.first.first, l.first.second, {}};
        // Ends of the other orientation are keyed by their position along this line, so the ones
        // inside a stretch form one sorted range.
        const std::set<std::pair<int, int>> &perp = ends[!ls.vertical];
        for (const wire &c : cover) {
            int from = c.from;
            // Starting at from + 1 and stopping below to excludes the stretch's own ends, where a
            // cut would give an empty segment. Wires that merely cross have no end here and cause
            // no cut.
            for (auto it = perp.lower_bound({c.from + 1, INT32_MIN}); it != perp.end() &&
                                                                       it->first < c.to;
                 ++it) {
                if (it->second != ls.coord || it->first <= from)
                    continue;
                // A stretch 0..50 with a perpendicular end at 30 yields 0..30 here, and 30..50
                // from the push after the loop.
                ls.segs.push_back({from, it->first, static_cast<unsigned char>(c.bus), 0, 0, 0});
                from = it->first;
            }
            ls.segs.push_back({from, c.to, static_cast<unsigned char>(c.bus), 0, 0, 0});
        }
        out.push_back(ls);
    }
    return out;
}

int loadlib(builder *b, const char *file)
{
    struct {
        int cls;
        const char *name;
        int *slot;
    } libs[] = {
        {DDB_CL_SYMBOL, "gate", &b->mgate},   {DDB_CL_SYMBOL, "conn", &b->mconn},
        {DDB_CL_SYMBOL, "vtag", &b->mvtag},   {DDB_CL_LABEL, "standard", &b->mstd},
        {DDB_CL_LABEL, "port", &b->mport},    {DDB_CL_LABEL, "bustap", &b->mtap},
        {DDB_CL_MARKER, "junction", &b->mjunc},
    };
    for (auto &l : libs) {
        *l.slot = c_loadmacro(file, l.cls, l.name, 0);
        if (*l.slot < 0)
            return fail(PG_EFILE);
        ci_poolref(*l.slot);        // held until the placements hold it
    }
    // "gone" is never loaded from the file; a bare macro header is made and marked missing, so
    // that a placement can refer to a symbol the library lacks.
    b->mgone = getmacidx(DDB_CL_SYMBOL, "gone");
    if (b->mgone < 0)
        return fail(PG_ENOMEM);
    static_cast<cap_macro *>(pooll[b->mgone]->data)->comp = CAP_MAC_MISSING;
    ci_poolref(b->mgone);
    return 0;
}

// Drops the references taken by loadlib. Slots still at -1 are skipped, so it also works after a
// load that stopped halfway.
void releaselib(builder *b)
{
    for (int m : {b->mgate, b->mconn, b->mvtag, b->mstd, b->mport, b->mtap, b->mjunc, b->mgone})
        if (m >= 0 && ci_validslot(m) && pooll[m]->data)
            ci_poolrel(m);
}

std::string partname(const std::vector<int> &conn, int k)
{
    std::string name(conn[k] ? "x" : "u");
    return name += std::to_string(k + 1);
}

// Plans all cells without making wire lines yet. Part kinds are drawn for the whole plan first,
// because tags name parts in later cells and the name depends on the kind.
void cells(builder *b, rng *g)
{
    const pg_params *p = b->p;
    int n = p->symbols, cols = b->rep.cols;
    std::vector<int> conn(n);
    for (int k = 0; k < n; k++)
        conn[k] = g->below(3) == 2;
    std::vector<int> damage(PG_NDAMAGE, -1);
    std::vector<int> order(n);
    for (int k = 0; k < n; k++)
        order[k] = k;
    // Shuffles the cell numbers; taking damage cells from the front of the result guarantees that
    // no two kinds share a cell.
    for (int k = n - 1; k > 0; k--)
        std::swap(order[k], order[g->below(k + 1)]);
    int used = 0;
    // Only whether a count is above 0 matters: each kind is placed at most once. When the cells
    // run out, the remaining kinds keep cell -1.
    for (int d = 0; d < PG_NDAMAGE; d++)
        if (p->ndamage[d] > 0 && used < n)
            damage[d] = order[used++];
    for (int d = 0; d < PG_NDAMAGE; d++)
        b->rep.damagecell[d] = damage[d];
    for (int k = 0; k < n; k++) {
        int i = k % cols, j = k / cols;
        int cx = PG_X0 + i * PG_CELLW, cy = PG_Y0 + j * PG_CELLH;
        b->nref(conn[k] ? b->mconn : b->mgate, partname(conn, k), cx + 100, cy + 100, 0);
        b->rep.parts++;
        if (!conn[k]) {
            // The last row may be partly filled, so both the row end and the part count are tested
            // before wiring to a next cell.
            if (i + 1 < cols && k + 1 < n) {
                b->w(cx + 200, cy + 120, cx + 450, cy + 120);
                b->w(cx + 450, cy + 120, cx + 450, cy + 100);
                b->w(cx + 450, cy + 100, cx + PG_CELLW + 100, cy + 100);
            }
            b->w(cx + 100, cy + 140, cx + 40, cy + 140);
            // The net number is drawn only when labels are on.
            if (p->labels) {
                int jn = g->below(7);
                int port = p->subblock && k % 4 == 0;
                b->nref(port ? b->mport : b->mstd,
                        (port ? "p" : "n") + std::to_string(jn), cx + 40, cy + 140, 1);
                b->rep.labels++;
            }
        } else if (p->buses) {
            for (int pin = 1; pin < 4; pin++) {
                // For pins 2, 3 and 4 the columns are cx+50, cx+40 and cx+30. Separate columns
                // keep the vertical wires from merging into one line and joining the nets.
                int px = cx + 60 - 10 * pin, py = cy + 100 + 40 * pin;
                // The upper end, cy+420, is where the tap's marker lands: PG_STUB (20) below the
                // bus at cy+440.
                b->w(px, cy + 440 - PG_STUB, px, py);
                b->w(cx + 100, py, px, py);
                b->taps.push_back({-1, px, b->mtap, "d" + std::to_string(pin + 1)});
                b->taps.back().line = j;
                b->rep.taps++;
            }
        }
        if (p->tags && k % 10 == 5) {
            std::string t = "t" + std::to_string(k);
            b->nref(b->mvtag, t, cx + 300, cy + 250, 0);
            // The modulo wraps past the last part: with 6 symbols, cell 5 points at cell 2, whose
            // part is "u3" or "x3".
            std::string dest = partname(conn, (k + 3) % n);
            b->tags.push_back({t, CAP_TAG_SYMBOL, "S", dest, ""});
            b->tags.push_back({t, CAP_TAG_PIN, "P", dest, "1"});
            b->tags.push_back({t, CAP_TAG_NET, "N", "n" + std::to_string(k % 7), ""});
            b->rep.tags += 3;
        }
        if (k == damage[PG_OPENWIRE])
            b->w(cx + 300, cy + 50, cx + 400, cy + 50);
        if (k == damage[PG_MISSINGSYM])
            b->nref(b->mgone, "m" + std::to_string(k), cx + 300, cy + 400, 0);
        if (k == damage[PG_LOSTTAG]) {
            std::string t = "l" + std::to_string(k);
            b->nref(b->mvtag, t, cx + 400, cy + 250, 0);
            b->tags.push_back({t, CAP_TAG_PIN, "P", partname(conn, k), "9"});
        }
        // These two lines skip the wire list on purpose. Sent through w(), the vertical end at
        // (cx+520, cy+300) would cut the horizontal line into 480..520 and 520..560 and remove the
        // damage.
        if (k == damage[PG_TJOINT]) {
            cap_segment v = {cy + 200, cy + 300, 0, 0, 0, 0};
            cap_segment h = {cx + 480, cx + 560, 0, 0, 0, 0};
            b->add(ci_newcon(1, cx + 520, &v, 1));
            b->add(ci_newcon(0, cy + 300, &h, 1));
        }
    }
    if (p->buses) {
        int rows = b->rep.rows;
        for (int j = 0; j < rows; j++) {
            int cy = PG_Y0 + j * PG_CELLH;
            b->w(PG_X0 - 100, cy + 440, PG_X0 + cols * PG_CELLW, cy + 440, 1);
            b->nref(b->mstd, "data" + std::to_string(j % 2), PG_X0 - 100, cy + 440, 1);
            b->rep.buses++;
            b->rep.labels++;
        }
    }
}

// Scans the list from the start and returns the first placement of that name. The type test must
// come before the cast, as other nodes carry different data.
cap_figure_node *findnamed(const std::string &name)
{
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (pooll[n->poolidx]->type == CAP_PT_NREF &&
            name == static_cast<cap_nref *>(pooll[n->poolidx]->data)->name)
            return n;
    return nullptr;
}

// Needs the placements already in the figure list, because owners are looked up by name. An owner
// or pin that is not found ends in the same PG_ENOMEM as a failed allocation.
int linktags(builder *b)
{
    for (const tagreq &t : b->tags) {
        cap_figure_node *o = findnamed(t.owner);
        int pin = o ? c_findpinref(o->poolidx, t.pin.c_str()) : -1;
        int s = pin >= 0 ? ci_newtaglink(t.mode, t.dest.c_str(), t.destpin.c_str(), o) : -1;
        if (s < 0)
            return fail(PG_ENOMEM);
        // The tag keeps the pin's pool slot, so it takes a reference of its own on it.
        pooll[s]->ref = pin;
        ci_poolref(pin);
        ci_linkmod(o->poolidx, s);
    }
    return 0;
}

// The lines, with their bus taps, as nodes; built directly or through the
// connection store.
int makelines(builder *b)
{
    if (b->p->viastore) {
        for (const wire &x : b->wires) {
            cap_figure_node *n;
            if (ci_insdcseg(x.vertical, x.coord, x.from, x.to, x.bus, &n, nullptr, nullptr) != 0)
                return fail(PG_ENOMEM);
        }
    } else {
        for (const linespec &l : buildlines(b->wires)) {
            int s = ci_newcon(l.vertical, l.coord, l.segs.data(), static_cast<int>(l.segs.size()));
            if (s < 0 || !c_creafiglist(figlend, s))
                return fail(PG_ENOMEM);
        }
    }
    // Taps are attached after all lines are in, since each stores the index of the bus segment it
    // sits on. The map finds a row's bus once and reuses the node for that row's other taps.
    std::map<int, cap_figure_node *> buses;
    for (const tapreq &t : b->taps) {
        // Must match the bus height used in cells(); otherwise no line is found and the build
        // fails with PG_EPARAM.
        int y = PG_Y0 + t.line * PG_CELLH + 440;
        cap_figure_node *&n = buses[y];
        if (!n)
            n = ci_findcone(0, y);
        if (!n)
            return fail(PG_EPARAM);
        const cap_connection *c = static_cast<cap_connection *>(pooll[n->poolidx]->data);
        int seg = findconseg(c, t.pos);
        // Pointing down from a horizontal bus: a quarter turn and a half,
        // on the swapped side, as the editor places it.
        int s = ci_newbustap(t.mac, t.name.c_str(), static_cast<float>(1.5 * M_PI), t.pos, seg,
                             0, 1);
        if (s < 0)
            return fail(PG_ENOMEM);
        ci_linkmod(n->poolidx, s);
    }
    return 0;
}

} // namespace

int pg_build(const pg_params *p, const char *file, pg_report *r)
{
    pg_errstat = 0;
    if (!p || p->symbols < 1 || !p->name || strlen(p->name) > CAP_MAXNAME ||
        strlen(file) > CAP_MAXPATH)
        return fail(PG_EPARAM);
    builder b{};
    b.p = p;
    memset(&b.rep, 0, sizeof b.rep);
    // Marks every macro as not loaded, which is what releaselib tests.
    b.mgate = b.mconn = b.mvtag = b.mstd = b.mport = b.mtap = b.mjunc = b.mgone = -1;
    int cols = 1;
    // For 10 symbols this stops at 4 columns, and the rounded-up division gives 3 rows.
    while (cols * cols < p->symbols)
        cols++;
    b.rep.cols = cols;
    b.rep.rows = (p->symbols + cols - 1) / cols;
    delplanbuf();
    planclass = DDB_CL_PLAN;
    snprintf(planname, sizeof planname, "%s", p->name);
    snprintf(pfname, sizeof pfname, "%s", file);
    int xu = PG_X0 + cols * PG_CELLW + 1000, yu = PG_Y0 + b.rep.rows * PG_CELLH + 1000;
    ci_initwsbound(xu * D, yu * D, DDB_CL_PLAN);
    ci_initpspool();
    if (p->subblock) {
        cp.baseblock = 0;
        snprintf(cp.blockname, sizeof cp.blockname, "blk_%.30s", p->name);
    }
    ci_resetstate();
    strcpy(ci_elemfont, CAP_STDFONT);
    c_readfont(CAP_STDFONT);
    if (loadlib(&b, file) != 0) {
        releaselib(&b);
        delplanbuf();
        return -1;
    }
    // The ULL constant makes the product 64 bits wide before it starts the sequence.
    rng g{p->seed * 2654435761ULL + 17};
    std::vector<lay_poly_point> border =
        rect(PG_X0 - 300, PG_Y0 - 300, PG_X0 + cols * PG_CELLW + 300,
             PG_Y0 + b.rep.rows * PG_CELLH + 300);
    cells(&b, &g);
    // From here on the first failure turns ok off, and short-circuiting skips all later
    // placements.
    int ok = !b.fail;
    ok = ok && place(ci_newpoly(0, CAP_POLY_BORDER, border.data(), 4));
    ok = ok && place(ci_newiref(b.mjunc, 0));
    // The placements are appended in this order, so sorting first puts the named nodes in name
    // order.
    std::sort(b.names.begin(), b.names.end());
    for (const named &x : b.names)
        ok = ok && c_creafiglist(figlend, x.slot);
    char title[CAP_MAXNAME + 1];
    snprintf(title, sizeof title, "plan %.30s", p->name);
    ok = ok && place(ci_newtext(title, db(PG_X0), db(PG_Y0 - 200), 0, 3, 0, 0, 0, -1));
    for (int s : b.others)
        ok = ok && c_creafiglist(figlend, s);
    if (!ok)
        pg_errstat = PG_ENOMEM;
    int res = ok && makelines(&b) == 0 && linktags(&b) == 0 ? 0 : -1;
    // Only now do the placements hold their macros themselves, so the loader's references can go;
    // this runs on failure as well.
    releaselib(&b);
    if (res == 0) {
        figlchanged = 1;
        if (c_setupflist() < 0)
            res = fail(PG_ENOMEM);
    }
    // A failed build leaves an empty model rather than a partial plan, and the report is not
    // written.
    if (res != 0) {
        delplanbuf();
        return -1;
    }
    ci_resetstate();
    unsavedplan = 0;
    // Counted from the finished list, so lines, border, title and damage items are included.
    for (cap_figure_node *n = figlist; n; n = n->next)
        b.rep.nodes++;
    if (r)
        *r = b.rep;
    return 0;
}

int pg_writefile(const pg_params *p, const char *file, pg_report *r)
{
    // The library must be in the file before the build, which loads its macros from there; both
    // calls set pg_errstat themselves.
    if (pg_writelib(file) != 0 || pg_build(p, file, r) != 0)
        return -1;
    if (c_saveelem(file, p->name, 0, 0, 0) != 0)
        return fail(PG_EFILE);
    return 0;
}
