// Router job generator and script replay; see rjobgen.h.
#include "router/testhost/rjobgen.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <vector>

#include "router/rkern.h"

namespace {

// Writes printed-circuit boards as text scripts and plays such scripts into the router kernel.
// rj_generateboard does the building: it chooses part types, then emits setup, parts with pins,
// areas, nets and copper through one writer, keeping a list of the pins so that later steps can
// group them into nets. rj_generate fills an rj_board and passes it on. rj_replay splits a script
// into lines and rj_line turns a line into one kernel call; outlines and paths are gathered over
// several lines before the line that uses them, so line order matters.
const int SW = 2880, SH = 4800;       // slot size
const int MARGIN = 2880;              // area band below the parts

// One placed pin: id is its number in the script, from 1, while part is an index from 0. x and y
// already include mirroring. used is set by con once the pin sits in a net, so the bus and
// leftover steps pass over it.
struct gpin {
    int id, part, number;
    double x, y;                       // board position
    int used;
};

struct writer {
    std::string s;
    // Text is cut at 511 characters, so con lines, whose length has no bound, are appended to s
    // directly. %g keeps six significant digits, enough for whole coordinates below 1000000.
    void line(const char *fmt, ...)
    {
        char buf[512];
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(buf, sizeof buf, fmt, ap);
        va_end(ap);
        s += buf;
        s += '\n';
    }
    // Starts a new outline and leaves it pending for the next line written, such as border, paddef
    // or farea.
    void rect(double x0, double y0, double x1, double y1)
    {
        line("clrpoly");
        line("poly %g %g 0", x0, y0);
        line("poly %g %g 0", x1, y0);
        line("poly %g %g 0", x1, y1);
        line("poly %g %g 0", x0, y1);
    }
};

} // namespace

namespace {

// Part types: pin offsets from the placement point, footprint, pad stack,
// ground and supply pin (0 none), and whether the pins carry gate swaps.
struct ptype {
    // w and h span the pin centres, not a body: seven DIP pins at pitch 480 give h = 6 * 480 =
    // 2880.
    int pins, w, h, stack, gnd, vcc, gates;
};
// The index is the type: pinoffset switches on it, boards without a part count cycle through
// entries 0 to 2, and the script's macro number is the index plus 1. A new entry needs its own
// case in pinoffset, or it gets the SOIC14 layout.
const ptype ptypes[6] = {
    {14, 1440, 2880, 1, 7, 14, 1},      // DIP14, through-hole
    {8, 1200, 720, 2, 4, 8, 0},         // SOIC8
    {16, 1440, 1440, 3, 1, 16, 0},      // 4 x 4 grid array
    {2, 960, 0, 1, 0, 0, 0},            // two-pin part, through-hole
    {2, 480, 0, 2, 0, 0, 0},            // two-pin chip
    {14, 1200, 1440, 2, 7, 14, 1},      // SOIC14
};

void pinoffset(int type, int p, double *px, double *py)
{
    switch (type) {
    // Pin 1 lies at (0, 2880), pin 7 at (0, 0), pin 8 at (1440, 0) and pin 14 at (1440, 2880).
    case 0:
        *px = p <= 7 ? 0 : 1440;
        *py = p <= 7 ? (7 - p) * 480 : (p - 8) * 480;
        break;
    case 1:
        *px = p <= 4 ? 0 : 1200;
        *py = p <= 4 ? (4 - p) * 240 : (p - 5) * 240;
        break;
    // Row by row: pin 6 has column 5 % 4 = 1 and row 5 / 4 = 1, so it lies at (480, 480).
    case 2:
        *px = ((p - 1) % 4) * 480;
        *py = ((p - 1) / 4) * 480;
        break;
    case 3:
    case 4:
        *px = (p - 1) * ptypes[type].w;
        *py = 0;
        break;
    default:
        *px = p <= 7 ? 0 : 1200;
        *py = p <= 7 ? (7 - p) * 240 : (p - 8) * 240;
        break;
    }
}

} // namespace

std::string rj_generate(unsigned seed, int pins, int layers, rj_stats *stats)
{
    // Parts, width and height stay 0, which selects the type cycle and a size taken from the
    // slots.
    rj_board b{};
    b.seed = seed;
    b.pins = pins;
    b.layers = layers;
    b.res = 6;
    return rj_generateboard(b, stats);
}

// The rows must keep the order of the enum that indexes them. 30236 is 160 mm: 160 / 25.4 * 4800.
// The first row has a part count but no size, so its types follow the pins and its size the slots.
const rj_board rj_boards[RJ_NBOARDS] = {
    {1, 16, 120, 2, 6, 0, 0, 0, 0},
    {1, 100, 1200, 2, 6, 30236, 18898, 0, 0},
    {1, 180, 2000, 4, 6, 43200, 33600, 1, 0},
};

rj_board rj_reduced(const rj_board &b)
{
    rj_board r = b;
    r.reduced = 1;
    return r;
}

rj_board rj_eurodensity(int parts)
{
    // The part area (without the edges and the area band, which every
    // board of a given size has) scales with the part count, so that the
    // slots and with them the part types stay those of the Eurocard.
    rj_board b = rj_boards[RJ_EUROCARD];
    double f = sqrt((double)parts / b.parts);
    // Both f and pins need the Eurocard's part count, so parts is overwritten after them. For 25
    // parts f is 0.5, pins 300 and the board 15598 by 10889; the 2880 kept in the height is the
    // 1920 band plus two 480 edges.
    b.pins = b.pins * parts / b.parts;
    b.parts = parts;
    b.width = floor((b.width - 960) * f) + 960;
    b.height = floor((b.height - 2880) * f) + 2880;
    b.reduced = 1;
    return b;
}

std::string rj_generateboard(const rj_board &want, rj_stats *stats)
{
    // Only the choice of buses and the sizes of the small nets draw from this, so the seed does
    // not move parts. One more draw would shift the later ones and change the board of a seed.
    std::mt19937 rng(want.seed);
    writer w;
    int layers = want.layers, pins = want.pins;
    // Part types: the fixed cycle of three, or the types whose pin counts
    // best follow the pins still wanted per part still to come.
    std::vector<int> types;
    if (want.parts <= 0) {
        // Runs until the pins suffice and each of the three types has appeared. For 100 pins the
        // sum goes 14, 22, 38, 52, 60, 76, 90, 98, 114: nine parts.
        for (int have = 0, k = 0; have < pins || k < 3; k++) {
            types.push_back(k % 3);
            have += ptypes[k % 3].pins;
        }
    }
    int nparts = want.parts > 0 ? want.parts : (int)types.size();
    int margin = want.width > 0 ? 1920 : MARGIN;
    double bw, bh, sw = SW, sh = SH;
    int cols;
    if (want.width > 0) {
        bw = want.width, bh = want.height;
        double uw = bw - 960, uh = bh - margin - 960;
        // Aims at nearly square slots. The Eurocard has uw 29276 and uh 16018, so sqrt(182.8) =
        // 13.5 gives 14 columns and 8 rows, with slots of about 2091 by 2002.
        cols = std::max(1, (int)lround(sqrt(nparts * uw / uh)));
        int rows = (nparts + cols - 1) / cols;
        sw = uw / cols, sh = uh / rows;
    } else {
        // Keeps the slot field about as wide as high: nine parts give sqrt(15) = 3.9, so 4 columns
        // and 3 rows, 11520 by 14400 before the edges and band.
        cols = (int)ceil(sqrt((double)nparts * SH / SW));
        int rows = (nparts + cols - 1) / cols;
        bw = cols * SW + 960.0, bh = rows * SH + margin + 960.0;
    }
    if (want.parts > 0) {
        static const int mixed[] = {0, 5, 1, 2, 3, 4}, smd[] = {5, 1, 2, 4};
        const int *fam = want.smd ? smd : mixed;
        int nfam = want.smd ? 4 : 6;
        for (int k = 0, have = 0; k < nparts; k++) {
            // Hides the board parameter inside this loop: here it is the average pin count still
            // needed per remaining part, 1200 / 100 = 12 at the start of the Eurocard.
            double want = (double)(pins - have) / (nparts - k);
            int best = -1;
            // The starting type rotates with k and only a strictly better match replaces it, so
            // types with equal pin counts, such as DIP14 and SOIC14, take turns where both fit.
            for (int i = 0; i < nfam; i++) {
                int t = fam[(k + i) % nfam];
                if (ptypes[t].w + 480 > sw || ptypes[t].h + 480 > sh)
                    continue;
                if (best < 0 || fabs(ptypes[t].pins - want) < fabs(ptypes[best].pins - want))
                    best = t;
            }
            // With no fitting type the two-pin chip is taken, so that types always has one entry
            // per part.
            if (best < 0)
                best = 4;
            types.push_back(best);
            have += ptypes[best].pins;
        }
    }
    int bottom = layers - 1;

    w.line("# seed %u, %d pins asked, %d layers", want.seed, pins, layers);
    if (want.reduced)
        w.line("init %d 40 60 %d 0 0", want.res, layers);
    else
        w.line("init %d 40 60 %d 1 9 0", want.res, layers);
    w.rect(0, 0, bw, bh);
    w.line("border");
    w.line("padstack 1 0 0 180");             // through-hole pad
    w.line("stdpad 1 -1 2 130");
    w.line("padstack 2 0 0 0");               // SMD pad, top layer
    w.rect(-100, -40, 100, 40);
    w.line("paddef 2 0");
    w.line("padstack 3 0 0 0");               // grid array pad
    w.line("stdpad 3 0 1 60");
    w.line("padstack 4 0 0 100");             // via
    w.line("stdpad 4 -1 2 70");
    w.line("viastack 4");

    // The second split plane (supply net 10) covers the upper right quarter;
    // supply pins inside it belong to that net.
    const double sx0 = bw / 2, sy0 = bh / 2, sx1 = bw - 480, sy1 = bh - 480;
    std::vector<gpin> all;
    // This and the lists below hold indices into all, not pin ids; con translates them when it
    // writes a net.
    std::vector<std::vector<int>> partpins(nparts);
    std::vector<int> gnd, vcc, vcc2;
    int pinid = 1, swaps = 0;
    for (int k = 0; k < nparts; k++) {
        int c = k % cols, r = k / cols, type = types[(size_t)k];
        const ptype &pt = ptypes[type];
        double ox, oy;
        if (want.width > 0) {
            // Centres the pin field in its slot and rounds down to a multiple of 120: the
            // Eurocard's first part, an SOIC14, has x 925.6 before rounding and lands on 840.
            ox = floor((480 + c * sw + (sw - pt.w) / 2) / 120) * 120;
            oy = floor((margin + 480 + r * sh + (sh - pt.h) / 2) / 120) * 120;
        } else {
            ox = 480 + c * SW + 480, oy = margin + 480 + r * SH + 960;
        }
        int smdpart = pt.stack != 1;
        // Flips surface-mount parts other than the grid array in every third group of three, k = 6
        // to 8, 15 to 17 and so on; -1 means not mirrored.
        int mirror = smdpart && type != 2 && (k / 3) % 3 == 2 ? bottom : -1;
        // Mirroring turns the pin offsets downwards, so the point moves up by the height to keep
        // the pins in the same place in the slot.
        if (mirror >= 0 && want.width > 0)
            oy += pt.h;
        w.line("part %d %d %g %g 0 0 0 %d 0 %d", k + 1, type + 1, ox, oy, mirror, k);
        for (int p = 1; p <= pt.pins; p++) {
            double px, py;
            pinoffset(type, p, &px, &py);
            w.line("pin %d %d %d %g %g 0 0 -1 %d 60 0", pinid, p, k + 1, px, py, pt.stack);
            // The script line carries the unmirrored offset, while this copy holds the final
            // position, needed for the split plane test and the ends of the existing traces.
            gpin g{pinid, k, p, ox + px, oy + (mirror >= 0 ? -py : py), 0};
            int inside2 = g.x > sx0 && g.x < sx1 && g.y > sy0 && g.y < sy1;
            // Takes the index before the pin is appended to all. Types with gnd and vcc 0 match
            // neither test, as p starts at 1.
            if (p == pt.gnd)
                gnd.push_back((int)all.size());
            else if (p == pt.vcc)
                (inside2 ? vcc2 : vcc).push_back((int)all.size());
            else
                partpins[k].push_back((int)all.size());
            all.push_back(g);
            pinid++;
        }
        if (pt.gates) {
            // Four gates: two inputs that swap with each other, one output.
            static const int gates[4][3] = {{1, 2, 3}, {4, 5, 6}, {8, 9, 10}, {11, 12, 13}};
            for (int g = 0; g < 4; g++)
                for (int q = 0; q < 3; q++) {
                    w.line("swap %d %d 1 1 %d %d 0", gates[g][q], k + 1, g, q < 2 ? 1 : 2);
                    swaps++;
                }
        }
    }

    // Areas in the band below the parts.
    w.rect(600, 600, 1400, 1400);
    w.line("farea -1");
    if (!want.reduced) {
        w.rect(1800, 600, 2600, 1400);
        w.line("copper %d 1", bottom);
        w.rect(3000, 600, 3600, 1400);
        w.line("jctcop 0 1");
        w.rect(240, 240, bw - 240, bh - 240);
        w.line("powarea 0 9");
        // Same bounds as the inside2 test, so the pins gathered in vcc2 lie within this area.
        w.rect(sx0, sy0, sx1, sy1);
        w.line("powarea 0 10");
    }

    // Nets.
    int nets = 0, netnum = 100;
    auto con = [&](int net, const std::vector<int> &idx) {
        char head[64];
        snprintf(head, sizeof head, "con %d 0 0 %zu", net, idx.size());
        std::string l = head;
        for (int i : idx) {
            l += ' ';
            l += std::to_string(all[i].id);
            all[i].used = 1;
        }
        w.s += l + "\n";
        nets++;
    };
    con(1, gnd);
    if (!want.reduced) {
        con(9, vcc);
        // A lone supply pin in the second plane gets no net.
        if (vcc2.size() >= 2)
            con(10, vcc2);
    }
    std::vector<std::pair<int, int>> buses;
    for (int k = 0; k + 1 < nparts; k++) {
        // The last part of a row has no right-hand neighbour; of the other pairs about half get a
        // bus.
        if (k % cols == cols - 1 || rng() % 2)
            continue;
        std::vector<int> &a = partpins[k], &b = partpins[k + 1];
        int n = 0;
        // con marks both pins used, so the next pass steps over them; so are pins already taken by
        // the bus to the left neighbour.
        for (size_t i = 0, j = 0; i < a.size() && j < b.size() && n < 4;) {
            if (all[a[i]].used) {
                i++;
                continue;
            }
            if (all[b[j]].used) {
                j++;
                continue;
            }
            buses.push_back({a[i], b[j]});
            con(netnum++, {a[i], b[j]});
            n++;
        }
    }
    std::vector<int> rest;
    for (int k = 0; k < nparts; k++)
        for (int i : partpins[k])
            if (!all[i].used)
                rest.push_back(i);
    // Pins were gathered part by part, so two to four in a row lie close together. The last net
    // takes what is left, and a single leftover pin stays without a net.
    for (size_t i = 0; i + 1 < rest.size();) {
        size_t n = 2 + rng() % 3;
        if (i + n > rest.size())
            n = rest.size() - i;
        con(netnum++, std::vector<int>(rest.begin() + (long)i, rest.begin() + (long)(i + n)));
        i += n;
    }

    // Fixed and existing copper.
    if (want.reduced) {
        if (stats)
            *stats = {(int)all.size(), nparts, nets, swaps};
        return w.s;
    }
    w.line("clrpath");
    w.line("path 4000 1000 0");
    w.line("path 5200 1000 0");
    w.line("path 5200 1800 0");
    w.line("conpath 1 1 0 60 1");
    w.line("convia 1 2 5800 1000 4 1");
    // Bus nets are the first to take numbers from 100, so buses[i] is net 100 + i. That link
    // breaks if other nets draw from netnum earlier.
    for (size_t i = 0; i < buses.size() && i < 3; i++) {
        const gpin &a = all[buses[i].first], &b = all[buses[i].second];
        w.line("clrpath");
        w.line("path %g %g 0", a.x, a.y);
        w.line("path %g %g 0", b.x, b.y);
        w.line("conpath %d %d 0 60 0", 100 + (int)i, (int)i + 10);
    }
    if (!buses.empty())
        w.line("convia 100 20 6400 1000 4 0");
    w.line("evalpaths");
    if (stats)
        *stats = {(int)all.size(), nparts, nets, swaps};
    return w.s;
}

// ---------------------------------------------------------------------------
// Replay

namespace {

// Returns the kernel's result. An unknown name or a wrong argument count sets *bad and makes no
// kernel call.
int rj_line(const std::vector<double> &a, const std::string &name, int *bad)
{
    auto need = [&](size_t n) {
        if (a.size() != n)
            *bad = 1;
        return a.size() == n;
    };
    auto I = [&](size_t i) { return (int)a[i]; };
    if (name == "init") {
        // The length depends on the power layer count: "init 6 40 60 2 1 9 0" has one power layer,
        // so 7 arguments, with net 9 at index 5 and the display mode at 6. The limit of 16 is the
        // size of pn.
        if (a.size() < 6 || a.size() != (size_t)(6 + std::max(0, I(4))) || I(4) > 16) {
            *bad = 1;
            return -1;
        }
        int pn[16];
        for (int i = 0; i < I(4); i++)
            pn[i] = I(5 + i);
        return r_init(1.0 / 4800, I(0), a[1], a[2], I(3), I(4), pn, I(5 + I(4)));
    }
    if (name == "clrpoly")
        return need(0) ? r_clrpoly() : -1;
    if (name == "poly")
        return need(3) ? r_polypoint(a[0], a[1], I(2)) : -1;
    if (name == "border")
        return need(0) ? r_border() : -1;
    if (name == "padstack")
        return need(4) ? r_padstack(I(0), a[1], a[2], a[3]) : -1;
    if (name == "stdpad")
        return need(4) ? r_stdpad(I(0), I(1), I(2), a[3]) : -1;
    if (name == "paddef")
        return need(2) ? r_paddef(I(0), I(1)) : -1;
    if (name == "viastack")
        return need(1) ? r_viastack(I(0)) : -1;
    if (name == "part")
        return need(10) ? r_plcpart(I(0), I(1), a[2], a[3], a[4], a[5], a[6], I(7), I(8), I(9))
                        : -1;
    if (name == "pin")
        return need(11) ? r_plcpin(I(0), I(1), I(2), a[3], a[4], I(5), a[6], I(7), I(8), a[9],
                                   I(10))
                        : -1;
    if (name == "swap")
        return need(7) ? r_setpingateswap(I(0), I(1), I(2), I(3), I(4), I(5), I(6)) : -1;
    if (name == "jctcop")
        return need(2) ? r_plcjctcop(I(0), I(1)) : -1;
    if (name == "copper")
        return need(2) ? r_plccopper(I(0), I(1)) : -1;
    if (name == "farea")
        return need(1) ? r_plcfarea(I(0)) : -1;
    if (name == "powarea")
        return need(2) ? r_plcpowarea(I(0), I(1)) : -1;
    if (name == "con") {
        if (a.size() < 4 || a[3] < 0 || a.size() != 4 + (size_t)I(3)) {
            *bad = 1;
            return -1;
        }
        std::vector<int> ids;
        for (size_t i = 4; i < a.size(); i++)
            ids.push_back(I(i));
        // A net with count 0 is passed on with a null list.
        return r_storecon(I(0), I(1), a[2], I(3), ids.empty() ? nullptr : ids.data());
    }
    if (name == "clrpath")
        return need(0) ? r_clrpath() : -1;
    if (name == "path")
        return need(3) ? r_pathpoint(a[0], a[1], I(2)) : -1;
    if (name == "conpath")
        return need(5) ? r_conpath(I(0), I(1), I(2), a[3], I(4)) : -1;
    if (name == "convia")
        return need(6) ? r_convia(I(0), I(1), a[2], a[3], I(4), I(5)) : -1;
    if (name == "evalpaths")
        return need(0) ? r_evalpaths() : -1;
    if (name == "term")
        return need(0) ? r_term() : -1;
    *bad = 1;
    return -1;
}

} // namespace

int rj_replay(const std::string &script, int *status)
{
    std::istringstream in(script);
    std::string text;
    int lineno = 0;
    *status = 0;
    while (std::getline(in, text)) {
        // Counts comment and blank lines too, so the result matches the line in the script text.
        lineno++;
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream ls(text);
        std::string name;
        ls >> name;
        std::vector<double> a;
        std::string tok;
        int bad = 0;
        while (ls >> tok) {
            char *end;
            double v = strtod(tok.c_str(), &end);
            // Refuses tokens with trailing characters. The negated comparison also catches NaN,
            // and the bound keeps the later conversion to int in range.
            if (*end || !(fabs(v) < 1e9)) {
                bad = 1;
                break;
            }
            a.push_back(v);
        }
        int r = bad ? -1 : rj_line(a, name, &bad);
        if (bad) {
            *status = -1;
            return lineno;
        }
        // The replay stops here, so r_errstat still belongs to the failed call.
        if (r < 0) {
            *status = r_errstat;
            return lineno;
        }
    }
    return 0;
}
