// Checks of the CAM output of a suite run by programs and libraries that are
// not the suite's own:
//   - gerbv reads every Gerber file (a copy with the thermal macro renamed,
//     which gerbv takes for an aperture type) and the Excellon file without
//     complaint, and camv-rnd exports each of them as a picture;
//   - gerbv's picture of each copper layer agrees with the copper of the
//     saved layout, taken from the layout model and rasterised through GEOS;
//   - over gerbv's pictures of both copper layers, joined where gerbv's
//     reading of the Excellon file puts a hole, every net of the physical
//     netlist is one piece of copper under all of its pins (each pin found
//     on the placed layout), no piece of copper carries two nets, and the
//     physical nets are the plan's nets pin for pin, through the packager's
//     record of which logical part and pin became which physical part and
//     pin.
// The board outline that the photoplotter draws on every film is no copper:
// its pixels are left out of both. At 500 pixels per inch a pixel is 0.05 mm,
// so the clearances of a routed board are several pixels wide and copper of
// two nets never meets in a picture unless it meets on the film.
// Everything is taken from the files of the program directory, so the same
// checks serve every variant of the run.
#ifndef E2E_TESTS_SUITEGERBER_H
#define E2E_TESTS_SUITEGERBER_H

#include <geos_c.h>
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "cam/tests/gerbvraster.h"
#include "cam/tests/gerbvrun.h"
#include "e2e/tests/suitecheck.h"
#include "graphics/xtest/xvfbfix.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/layphys.h"
#include "layout/layscan.h"
#include "layouteditor/tests/trcgeos.h"
#include "placement/tests/cfgeos.h"
#include "testsupport/pngread.h"
#include "testsupport/progtest.h"

// The CAM files of a run, by name in the program directory.
struct SuiteCamFiles {
    std::string top, bottom, outline, drill;
};

namespace sgerb {

const double DPI = 500;         // pixels per inch of gerbv's pictures
const double DSU = 960;         // database units per inch
const double BAND = 1.5;        // pixels left out on each side of a copper edge

using Key = std::pair<std::string, std::string>;    // part, pin

inline std::string keytext(const Key &k)
{
    return k.first + "." + k.second;
}

// ---- Reading with gerbv and camv-rnd ------------------------------------------

// gerbv reads file `name` of `dir` (a copy in `work` with the thermal
// macro renamed) and exports it as RS-274-X without a complaint; the
// export's text.
inline std::string gerbvreads(const std::string &dir, const std::string &work,
                              const std::string &name)
{
    std::string copy = work + "/gerbv_" + name;
    std::ofstream(copy) << renamed(ultest::readfile(dir + "/" + name));
    std::string log, back = copy + ".rs274x";
    EXPECT_EQ(rungerbv(copy, "rs274x", back, &log), 0) << name << ":\n" << log;
    EXPECT_EQ(log.find("CRITICAL"), std::string::npos) << name << ":\n" << log;
    EXPECT_EQ(log.find("rror"), std::string::npos) << name << ":\n" << log;
    return ultest::readfile(back);
}

// camv-rnd loads the file and exports a picture with something drawn in
// it. It ends with a crash when it cannot load a file, so its status and
// its complaint both count. Its Excellon reader knows a narrow dialect: no
// version ("VER,1") or ICI line in the header, no M72 (inch mode, which the
// header already set) in the body, and the unit without the zero mode
// ("INCH,TZ" as "INCH", which it reads as the same 2.4 inch format). It
// reads a copy in that dialect; Gerber files hold none of those lines.
inline void camvreads(const std::string &dir, const std::string &work, const std::string &name)
{
    std::string text = ultest::readfile(dir + "/" + name), copy;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("VER,", 0) == 0 || l.rfind("ICI,", 0) == 0 || l == "M72")
            continue;
        copy += (l.rfind("INCH,", 0) == 0 ? "INCH" : l) + "\n";
    }
    ultest::writefile(work + "/camv_" + name, copy);
    std::string png = "camv_" + name + ".png", out;
    int st = ultest::shell(work, "camv-rnd -x png --dpi 200 --outfile '" + png + "' 'camv_" + name +
                                    "'",
                           &out);
    EXPECT_EQ(st, 0) << "camv-rnd did not load " << name << ":\n" << out;
    EXPECT_EQ(out.find("rror"), std::string::npos) << name << ":\n" << out;
    int w = 0, h = 0;
    std::vector<unsigned char> px = readpng(work + "/" + png, &w, &h);
    ASSERT_FALSE(px.empty()) << "camv-rnd exported no picture of " << name;
    long drawn = 0;
    for (unsigned char p : px)
        drawn += p != px[0];
    EXPECT_GT(drawn, 0) << "camv-rnd's picture of " << name << " is blank";
}

// A hole of gerbv's reading of a drill file, in inches.
struct Hole {
    double x, y, d;
};

// The holes of gerbv's RS-274-X export of a drill file: apertures
// "%ADD<n>C,<inch>*%", flashes "G01X<x>Y<y>D03*" in 1e-6 inch after
// "G54D<n>*".
inline std::vector<Hole> holes(const std::string &rs274x)
{
    std::vector<Hole> v;
    std::map<int, double> size;
    double cur = -1;
    std::istringstream in(rs274x);
    std::string l;
    while (std::getline(in, l)) {
        int d;
        double s;
        long x, y;
        if (sscanf(l.c_str(), "%%ADD%dC,%lf", &d, &s) == 2)
            size[d] = s;
        else if (sscanf(l.c_str(), "G54D%d*", &d) == 1)
            cur = size.count(d) ? size[d] : -1;
        else if (sscanf(l.c_str(), "G01X%ldY%ldD03*", &x, &y) == 2)
            v.push_back({x * 1e-6, y * 1e-6, cur});
    }
    return v;
}

// gerbv's picture of a Gerber file (the renamed copy) over the window of
// `grid`, white copper on black: copper where the grey passes half.
inline Raster film(const std::string &copy, const Raster &grid, const std::string &png)
{
    char opts[240];
    snprintf(opts, sizeof opts,
             "png -D %g -B 0 -O %.5fx%.5f -W %.5fx%.5f -b '#000000' -f '#FFFFFF'", grid.dpi,
             grid.x0, grid.y0, grid.w / grid.dpi, grid.h / grid.dpi);
    std::string log;
    Raster r{0, 0, grid.x0, grid.y0, grid.dpi, {}};
    EXPECT_EQ(rungerbv(copy, opts, png, &log), 0) << log;
    std::vector<unsigned char> px = readpng(png, &r.w, &r.h);
    r.px.resize(px.size());
    for (size_t i = 0; i < px.size(); i++)
        r.px[i] = px[i] > 128;
    return r;
}

// Pixel (column, row) of a point in inches, -1 outside.
inline long pixelof(const Raster &r, double x, double y)
{
    long c = lround(floor((x - r.x0) * r.dpi)), row = r.h - 1 - lround(floor((y - r.y0) * r.dpi));
    if (c < 0 || c >= r.w || row < 0 || row >= r.h)
        return -1;
    return row * r.w + c;
}

// Writes a picture as an artefact: per pixel its colour from `colour`.
template <class F> void artefact(const std::string &name, const Raster &r, F colour)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(r.w) * r.h * 3);
    for (size_t i = 0; i < static_cast<size_t>(r.w) * r.h; i++) {
        unsigned c = colour(i);
        rgb[3 * i] = static_cast<unsigned char>(c >> 16);
        rgb[3 * i + 1] = static_cast<unsigned char>(c >> 8);
        rgb[3 * i + 2] = static_cast<unsigned char>(c);
    }
    xt_artefactpng(name.c_str(), rgb.data(), r.w, r.h);
}

// ---- The saved layout -----------------------------------------------------------

// Whether a piece on layer code `code` lies on signal layer `layer`.
inline bool onlayer(int code, int layer)
{
    return code == layer || code == LAY_LAYALL || (code == LAY_LAYTOP && layer == cp.toplayer) ||
           (code == LAY_LAYINNER && layer > 0 && layer < cp.toplayer);
}

// The copper of signal layer `layer` of the loaded layout, in database
// units: pads and areas as they are, traces grown by half their width.
// Keep-outs and texts are left out (the run's board carries no copper
// text).
inline GEOSGeometry *laycopper(const tg::copper &c, const std::vector<dg::piece> &pieces,
                               int layer)
{
    std::vector<GEOSGeometry *> parts;
    for (size_t i = 0; i < pieces.size(); i++) {
        const dg::piece &p = pieces[i];
        if (c.g[i] && p.kind != 2 && p.ptype != 2 && onlayer(p.layer, layer))
            parts.push_back(GEOSGeom_clone_r(c.h, c.g[i]));
    }
    return cg_union(c.h, parts);
}

// The board outline as the photoplotter draws it on every film: its
// boundary grown by `half`, database units. It is no copper, so the
// comparison and the tracing of the nets leave its pixels out.
struct OutlineScan {
    GEOSContextHandle_t h;
    double half;
    std::vector<GEOSGeometry *> parts;
};

inline int outlinepoly(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int, int, int, int *)
{
    OutlineScan &o = *static_cast<OutlineScan *>(ctx);
    if (rec->ptype != LAY_POLY_OUTLINE || rec->npoints < 3)
        return 0;
    GEOSGeometry *g = cg_poly(o.h, pts, rec->npoints);
    GEOSGeometry *b = GEOSBoundary_r(o.h, g);
    o.parts.push_back(GEOSBuffer_r(o.h, b, o.half, 8));
    GEOSGeom_destroy_r(o.h, b);
    GEOSGeom_destroy_r(o.h, g);
    return 0;
}

inline GEOSGeometry *outlinedrawn(GEOSContextHandle_t h, double half)
{
    OutlineScan o{h, half, {}};
    lay_scancbs cbs{};
    cbs.ctx = &o;
    cbs.poly = outlinepoly;
    for (lay_figure_node *n = figlist; n; n = n->next)
        EXPECT_EQ(li_scanflistc(n, 0, 0, 0, 0, 0, &cbs), 0);
    return cg_union(h, o.parts);
}

// The pins of the placed parts: each pin's position (database units) and
// the signal layers its pads lie on, from a scan of the figure list: a
// padstack reached through a named reference inside a part is a pin.
struct PinSpot {
    double x = 0, y = 0;
    std::set<int> layers;
};

struct PinScan {
    std::map<Key, PinSpot> pins;
    std::string part;
    Key pin;
    int pinlevel = -1;          // scan level of the pin being walked, -1 none
};

inline int pinmac(void *ctx, lay_macro_header *mac, int, int, const char *refname, void *, int *)
{
    PinScan &s = *static_cast<PinScan *>(ctx);
    if (s.pinlevel >= 0 && rstkcnt <= s.pinlevel)
        s.pinlevel = -1;
    if (mac->ddbclass == DDB_CL_PART) {
        s.part = refname ? refname : "";
    } else if (mac->ddbclass == DDB_CL_PADSTACK && refname && !s.part.empty() && s.pinlevel < 0) {
        s.pin = {s.part, refname};
        s.pinlevel = rstkcnt;
        double angle;
        int mirror, layoff;
        PinSpot &p = s.pins[s.pin];
        l_maccoords(&p.x, &p.y, &angle, &mirror, &layoff);
    }
    return 2;
}

inline int pinpoly(void *ctx, lay_poly_rec *rec, lay_poly_point *, int layer, int, int, int *)
{
    PinScan &s = *static_cast<PinScan *>(ctx);
    if (s.pinlevel >= 0 && rstkcnt < s.pinlevel)
        s.pinlevel = -1;
    if (s.pinlevel >= 0 && rec->ptype == 1)
        s.pins[s.pin].layers.insert(layer);
    return 0;
}

inline std::map<Key, PinSpot> pinspots()
{
    PinScan s;
    lay_scancbs cbs{};
    cbs.ctx = &s;
    cbs.mac = pinmac;
    cbs.poly = pinpoly;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        s.part.clear();
        s.pinlevel = -1;
        EXPECT_EQ(li_scanflistc(n, 0, 0, 0, 0, 1, &cbs), 0);
    }
    return s.pins;
}

// ---- Netlists ---------------------------------------------------------------------

// The physical netlist: net names by tree number, each pin's tree number.
struct PhysNets {
    std::map<int, std::string> nets;
    std::map<Key, int> pins;
};

inline int physnet(void *ctx, const lay_nlnet *n)
{
    static_cast<PhysNets *>(ctx)->nets[n->number] = n->name;
    return 0;
}

inline int physpart(void *ctx, const lay_nlpart *p)
{
    for (int i = 0; i < p->pinn; i++)
        static_cast<PhysNets *>(ctx)->pins[{p->name, p->pins[i].name}] = p->pins[i].net;
    return 0;
}

inline bool readphys(const std::string &file, const char *name, PhysNets *pn)
{
    ddb_handle h = f_open(file.c_str(), 0);
    if (h < 0)
        return false;
    lay_nlreader rd{pn, nullptr, physnet, physpart};
    int r = l_loadnetlist(h, name, &rd);
    f_close(h);
    return r == 1;
}

// The plan netlist: the plan net name of every connected pin of a plan
// part (a net number without a name as "#n"). Nets of one name are one net.
inline bool readplan(const std::string &file, const char *name, std::map<Key, std::string> *pins)
{
    SuitePlan p;
    std::string why;
    if (!sc_readplan(file, name, &p, &why))
        return false;
    for (const auto &[part, pinnets] : p.parts)
        for (const auto &[pin, net] : pinnets) {
            if (net < 0)
                continue;
            auto it = p.nets.find(net);
            (*pins)[{part, pin}] = it != p.nets.end() && !it->second.empty()
                                       ? *it->second.begin()
                                       : "#" + std::to_string(net);
        }
    return true;
}

// The packager's assignment: the physical part and pin of every logical
// (plan) part and pin.
inline bool readassign(const std::string &file, const char *name, std::map<Key, Key> *to)
{
    SuitePack p;
    std::string why;
    if (!sc_readpack(file, name, &p, &why))
        return false;
    for (const auto &[lpart, a] : p.parts)
        for (const auto &[lpin, ppin] : a.pins)
            (*to)[{lpart, lpin}] = {a.phys, ppin};
    return true;
}

// ---- Connected copper ---------------------------------------------------------------

// Labels the copper of the two films: pixels joined through their four
// neighbours on one layer, and the layers joined at a pixel inside a hole
// where both carry copper. Node i of layer 0 is i, of layer 1 w*h + i; -1
// no copper.
inline std::vector<int> components(const Raster &l0, const Raster &l1,
                                   const std::vector<char> &hole)
{
    const long n = static_cast<long>(l0.w) * l0.h;
    std::vector<int> lab(2 * n, -1);
    std::vector<long> stack;
    int next = 0;
    auto copper = [&](long node) {
        return node < n ? l0.px[node] != 0 : l1.px[node - n] != 0;
    };
    for (long start = 0; start < 2 * n; start++) {
        if (lab[start] >= 0 || !copper(start))
            continue;
        lab[start] = next;
        stack.push_back(start);
        while (!stack.empty()) {
            long node = stack.back();
            stack.pop_back();
            long base = node < n ? 0 : n, p = node - base, c = p % l0.w;
            long nb[5] = {c > 0 ? node - 1 : -1, c + 1 < l0.w ? node + 1 : -1,
                          p >= l0.w ? node - l0.w : -1, p + l0.w < n ? node + l0.w : -1,
                          hole[p] ? (base ? p : p + n) : -1};
            for (long m : nb)
                if (m >= 0 && lab[m] < 0 && copper(m)) {
                    lab[m] = next;
                    stack.push_back(m);
                }
        }
        next++;
    }
    return lab;
}

} // namespace sgerb

// The checks, on the files of program directory `dir`: the CAM files, the
// design file `designfile` with the layout, physical netlist, packager
// information and plan netlist named `design`. Loads the layout into the
// layout model. Copies and pictures of the readers go to "gerbercheck" in
// `dir`.
inline void suite_gerbercheck(const std::string &dir, const SuiteCamFiles &f,
                              const std::string &designfile, const char *design)
{
    using namespace sgerb;
    // The readers' copies and pictures go to a directory of their own.
    std::string work = dir + "/gerbercheck";
    mkdir(work.c_str(), 0755);
    // Both readers take every file.
    for (const std::string &name : {f.top, f.bottom, f.outline, f.drill}) {
        SCOPED_TRACE(name);
        if (name != f.drill) {
            EXPECT_NE(gerbvreads(dir, work, name).find("D0"), std::string::npos)
                << "nothing read";
        }
        camvreads(dir, work, name);
    }
    std::vector<Hole> drilled = holes(gerbvreads(dir, work, f.drill));
    EXPECT_FALSE(drilled.empty()) << "gerbv read no hole";

    // The saved layout, its copper per signal layer and its drawn outline;
    // the window of the pictures holds them all with a margin.
    l_initlay();
    ASSERT_GE(l_loadelem(designfile.c_str(), DDB_CL_LAYOUT, design, nullptr, 0, 0.0, 0.0), 0)
        << "the layout does not load";
    std::vector<dg::piece> pieces = dg::collect();
    tg::copper shapes(pieces);
    const struct {
        const std::string &file;
        int layer;
    } films[] = {{f.top, cp.toplayer}, {f.bottom, 0}};
    GEOSGeometry *geo[3];       // copper of both films, the drawn outline
    for (int k = 0; k < 2; k++)
        geo[k] = laycopper(shapes, pieces, films[k].layer);
    geo[2] = outlinedrawn(shapes.h, 0.5 * DSU / 25.4 + BAND * DSU / DPI);
    struct Free {
        GEOSContextHandle_t h;
        GEOSGeometry **g;
        ~Free()
        {
            for (int k = 0; k < 3; k++)
                GEOSGeom_destroy_r(h, g[k]);
        }
    } freegeo{shapes.h, geo};
    GEOSGeometry **copper = geo, *outline = geo[2];
    double lx = 1e300, ly = 1e300, ux = -1e300, uy = -1e300;
    for (int k = 0; k < 3; k++) {
        double a, b, c, d;
        if (!GEOSisEmpty_r(shapes.h, geo[k]) && GEOSGeom_getXMin_r(shapes.h, geo[k], &a) &&
            GEOSGeom_getYMin_r(shapes.h, geo[k], &b) && GEOSGeom_getXMax_r(shapes.h, geo[k], &c) &&
            GEOSGeom_getYMax_r(shapes.h, geo[k], &d))
            lx = fmin(lx, a), ly = fmin(ly, b), ux = fmax(ux, c), uy = fmax(uy, d);
    }
    ASSERT_LT(lx, ux) << "the layout has no copper";
    const double margin = 0.05;
    Raster grid{static_cast<int>(ceil((ux - lx) / DSU * DPI + 2 * margin * DPI)),
                static_cast<int>(ceil((uy - ly) / DSU * DPI + 2 * margin * DPI)),
                lx / DSU - margin, ly / DSU - margin, DPI, {}};

    // gerbv's picture of each copper layer against the layout's copper,
    // both on the same pixels. The pixels within BAND of a copper edge and
    // those of the drawn outline (its pen taken as at most a millimetre)
    // are left out; of the rest, the share that agrees, and the copper
    // counted on its own (blank board dominates): rendered where the layout
    // has copper, and not elsewhere.
    Raster film2[2];
    Raster edge{0, 0, 0, 0, 0, {}};
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(films[k].file);
        film2[k] =
            film(work + "/gerbv_" + films[k].file, grid, work + "/" + films[k].file + ".png");
        ASSERT_FALSE(film2[k].px.empty()) << "gerbv made no picture";
        // gerbv rounds the window to whole pixels its own way: its first
        // picture sets the size, the second must have it too.
        if (k == 0)
            grid.w = film2[k].w, grid.h = film2[k].h;
        ASSERT_EQ(film2[k].w, grid.w) << "gerbv's pictures differ in size";
        ASSERT_EQ(film2[k].h, grid.h);
        if (k == 0) {
            edge = Raster{grid.w, grid.h, grid.x0 * DSU, grid.y0 * DSU, DPI / DSU,
                          std::vector<char>(static_cast<size_t>(grid.w) * grid.h)};
            rasterise(shapes.h, outline, &edge);
        }
        // The layout's copper on the same pixels (database units).
        Raster in{grid.w, grid.h, grid.x0 * DSU, grid.y0 * DSU, DPI / DSU,
                  std::vector<char>(static_cast<size_t>(grid.w) * grid.h)};
        Raster out = in;
        double band = BAND * DSU / DPI;
        GEOSGeometry *inner = GEOSBuffer_r(shapes.h, copper[k], -band, 8);
        GEOSGeometry *outer = GEOSBuffer_r(shapes.h, copper[k], band, 8);
        rasterise(shapes.h, inner, &in);
        rasterise(shapes.h, outer, &out);
        GEOSGeom_destroy_r(shapes.h, inner);
        GEOSGeom_destroy_r(shapes.h, outer);
        long agree = 0, counted = 0, inkref = 0, inkhit = 0, inkstray = 0;
        for (size_t i = 0; i < in.px.size(); i++) {
            if ((!in.px[i] && out.px[i]) || edge.px[i])
                continue;
            bool ink = film2[k].px[i] != 0;
            counted++;
            inkref += in.px[i];
            inkhit += ink && in.px[i];
            inkstray += ink && !in.px[i];
            agree += ink == (in.px[i] != 0);
        }
        // Pictures: gerbv's, and the comparison (white both, red gerbv
        // only, blue the layout only, grey left out).
        artefact("gerbv_" + films[k].file, film2[k],
                 [&](size_t i) { return film2[k].px[i] ? 0xffffffu : 0u; });
        artefact("compare_" + films[k].file, film2[k], [&](size_t i) {
            bool ink = film2[k].px[i] != 0;
            if ((!in.px[i] && out.px[i]) || edge.px[i])
                return ink ? 0x808080u : 0x404040u;
            return ink ? (in.px[i] ? 0xffffffu : 0xff0000u) : (in.px[i] ? 0x0000ffu : 0u);
        });
        ASSERT_GT(inkref, 1000) << "little copper in the layout";
        EXPECT_GE(static_cast<double>(agree) / counted, 0.99)
            << agree << " of " << counted << " pixels agree, " << inkref << " copper";
        EXPECT_GE(static_cast<double>(inkhit) / inkref, 0.99)
            << inkhit << " of " << inkref << " copper pixels rendered";
        EXPECT_LE(static_cast<double>(inkstray) / inkref, 0.01)
            << inkstray << " pixels rendered outside the copper";
        ::testing::Test::RecordProperty("agree_" + films[k].file,
                                        std::to_string(static_cast<double>(agree) / counted));
    }

    // The copper of both films joined at the holes.
    std::vector<char> inhole(static_cast<size_t>(grid.w) * grid.h);
    for (const Hole &hl : drilled) {
        double r = hl.d / 2;
        for (double y = hl.y - r; y <= hl.y + r; y += 0.5 / DPI)
            for (double x = hl.x - r; x <= hl.x + r; x += 0.5 / DPI) {
                long p = pixelof(grid, x, y);
                if (p >= 0 && hypot(x - hl.x, y - hl.y) <= r)
                    inhole[p] = 1;
            }
    }
    for (Raster &r : film2)
        for (size_t i = 0; i < r.px.size(); i++)
            r.px[i] = r.px[i] && !edge.px[i];
    std::vector<int> lab = components(film2[0], film2[1], inhole);
    const long n = static_cast<long>(grid.w) * grid.h;

    // Each pin of the physical netlist: the pieces of copper under its pad
    // on the layers its pads lie on.
    PhysNets phys;
    ASSERT_TRUE(readphys(designfile, design, &phys)) << "no physical netlist";
    std::map<Key, PinSpot> spots = pinspots();
    std::map<int, std::set<int>> netpieces;         // tree number -> pieces
    std::map<int, std::set<int>> piecenets;         // piece -> tree numbers
    for (const auto &[pin, net] : phys.pins) {
        if (net < 0)
            continue;
        auto s = spots.find(pin);
        if (s == spots.end()) {
            ADD_FAILURE() << "pin " << keytext(pin) << " of net " << phys.nets[net]
                          << " is not on the board";
            continue;
        }
        long p = pixelof(grid, s->second.x / DSU, s->second.y / DSU);
        if (p < 0) {
            ADD_FAILURE() << "pin " << keytext(pin) << " lies outside the pictures";
            continue;
        }
        for (int k = 0; k < 2; k++) {
            bool pad = false;
            for (int code : s->second.layers)
                pad = pad || onlayer(code, films[k].layer);
            if (!pad)
                continue;
            int piece = lab[k * n + p];
            if (piece < 0) {
                ADD_FAILURE() << "no copper under pin " << keytext(pin) << " on "
                              << films[k].file;
                continue;
            }
            netpieces[net].insert(piece);
            piecenets[piece].insert(net);
        }
    }
    EXPECT_FALSE(netpieces.empty()) << "no pin found";
    ::testing::Test::RecordProperty("traced_nets", static_cast<int>(netpieces.size()));
    for (const auto &[net, pieces] : netpieces)
        EXPECT_EQ(pieces.size(), 1u) << "net " << phys.nets[net] << " is " << pieces.size()
                                     << " pieces of copper";
    for (const auto &[piece, nets] : piecenets)
        if (nets.size() > 1) {
            std::string names;
            for (int net : nets)
                names += " " + phys.nets[net];
            ADD_FAILURE() << "one piece of copper joins the nets" << names;
        }
    // Pictures of the joined copper: each piece of a net in a colour of its
    // own, copper of no pin dim.
    for (int k = 0; k < 2; k++)
        artefact("nets_" + films[k].file, grid, [&](size_t i) {
            int piece = lab[k * n + i];
            if (piece < 0)
                return inhole[i] ? 0x303030u : 0u;
            static const unsigned colours[] = {0xe6194bu, 0x3cb44bu, 0xffe119u, 0x4363d8u,
                                               0xf58231u, 0x911eb4u, 0x42d4f4u, 0xf032e6u,
                                               0xbfef45u, 0xfabed4u, 0x469990u, 0xdcbeffu};
            auto it = piecenets.find(piece);
            if (it == piecenets.end())
                return 0x606060u;
            return colours[static_cast<unsigned>(*it->second.begin()) % 12];
        });

    // The physical nets are the plan's nets: the pins of a plan net become
    // the physical pins of one physical net, each plan net its own, and a
    // physical pin that a plan pin became sits on the net of its plan net.
    std::map<Key, std::string> plan;
    std::map<Key, Key> assign;
    ASSERT_TRUE(readplan(designfile, design, &plan)) << "no plan netlist";
    ASSERT_TRUE(readassign(designfile, design, &assign)) << "no packager information";
    ASSERT_FALSE(plan.empty());
    std::map<std::string, std::set<int>> planto;    // plan net -> physical nets
    for (const auto &[lpin, pnet] : plan) {
        auto a = assign.find(lpin);
        if (a == assign.end()) {
            ADD_FAILURE() << "plan pin " << keytext(lpin) << " has no physical pin";
            continue;
        }
        auto p = phys.pins.find(a->second);
        if (p == phys.pins.end()) {
            ADD_FAILURE() << "plan pin " << keytext(lpin) << " became " << keytext(a->second)
                          << ", which the physical netlist lacks";
            continue;
        }
        planto[pnet].insert(p->second);
    }
    std::map<int, std::string> physfrom;            // physical net -> plan net
    for (const auto &[pnet, to] : planto) {
        EXPECT_EQ(to.size(), 1u) << "the pins of plan net " << pnet << " lie on " << to.size()
                                 << " physical nets";
        for (int net : to) {
            EXPECT_GE(net, 0) << "a pin of plan net " << pnet << " has no physical net";
            if (net < 0)
                continue;
            auto [it, fresh] = physfrom.insert({net, pnet});
            EXPECT_TRUE(fresh) << "plan nets " << it->second << " and " << pnet
                               << " are one physical net " << phys.nets[net];
        }
    }
    for (const auto &[net, name] : phys.nets)
        EXPECT_TRUE(physfrom.count(net)) << "physical net " << name << " has no plan net";
    // A physical pin that a plan pin became, but unconnected in the plan,
    // is on no net.
    for (const auto &[lpin, ppin] : assign)
        if (!plan.count(lpin) && phys.pins.count(ppin)) {
            EXPECT_LT(phys.pins[ppin], 0) << "plan pin " << keytext(lpin) << " is unconnected, "
                                          << keytext(ppin) << " is on net "
                                          << phys.nets[phys.pins[ppin]];
        }
}

#endif
