// What the CAM view shows in the suite run, worked out from the files it
// loads and checked against the window from outside:
//   - text: a line or a block of lines drawn in the programs' core font is
//     found in a grabbed area by its ink, exactly as the server draws it
//     (the dialog line's questions and load reports, the menu shown, the
//     lines of the aperture report), and the window holding still: the
//     states that the run waits for before its next click, since the
//     program takes a click from the pointer's state when it looks;
//   - the workspace that the loaded Gerber and Excellon files span (every
//     coordinate read widens it by 5 mm around, and it always holds the
//     5 mm around the origin), and from it the view of "&Zoom Uebersicht"
//     in side-menu mode: the work area's place in the window, its scale per
//     axis (the window's millimetres as the server reports them, in whole
//     millimetres) and the world point of its bottom left pixel;
//   - the aperture report expected of the Gerber files: per D-code its
//     size and shape, flashes and line strings;
//   - gerbv's PNG export of the same files over exactly the work area's
//     window and scale, the share of pixels on which the two agree as
//     drawn or background, and the share of either's drawn pixels that
//     the other draws within a pixel.
#ifndef E2E_TESTS_SUITEVIEW_H
#define E2E_TESTS_SUITEVIEW_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cam/tests/gerbvrun.h"
#include "graphics/xtest/xvfbfix.h"
#include "testsupport/pngread.h"
#include "testsupport/xsession.h"

// An ink mask: w x h flags, rows from the top.
struct SvMask {
    int w = 0, h = 0;
    std::vector<char> ink;
    bool at(int x, int y) const { return ink[(size_t)y * w + x] != 0; }
};

// The pixels of a grabbed area as ink: every colour but the area's most
// frequent one (its background).
inline SvMask sv_inkof(const std::vector<uint32_t> &px, int w, int h)
{
    SvMask m;
    if (w <= 0 || h <= 0 || px.size() != (size_t)w * h)
        return m;
    std::map<uint32_t, long> n;
    for (uint32_t p : px)
        n[p]++;
    uint32_t bg = px[0];
    long most = 0;
    for (auto &kv : n)
        if (kv.second > most)
            most = kv.second, bg = kv.first;
    m.w = w;
    m.h = h;
    m.ink.resize(px.size());
    for (size_t i = 0; i < px.size(); i++)
        m.ink[i] = px[i] != bg;
    return m;
}

// Lines of text as the programs draw them: the menu font, image strings one
// character height apart, cut to the box of their ink.
inline SvMask sv_textmask(Display *d, const std::vector<std::string> &lines)
{
    SvMask m;
    XFontStruct *fs = XLoadQueryFont(d, "*-COURIER-*-14-*-M-*");
    if (!fs)
        fs = XLoadQueryFont(d, "system19");
    if (!fs || lines.empty())
        return m;
    int pitch = fs->max_bounds.ascent + fs->max_bounds.descent - 1;
    int w = 0;
    for (const auto &l : lines)
        w = std::max(w, XTextWidth(fs, l.c_str(), (int)l.size()));
    int h = pitch * (int)lines.size() + fs->ascent + fs->descent;
    Pixmap pm = XCreatePixmap(d, DefaultRootWindow(d), (unsigned)w + 2, (unsigned)h, 1);
    XGCValues v;
    v.font = fs->fid;
    v.foreground = 0;
    GC gc = XCreateGC(d, pm, GCFont | GCForeground, &v);
    XFillRectangle(d, pm, gc, 0, 0, (unsigned)w + 2, (unsigned)h);
    XSetForeground(d, gc, 1);
    XSetBackground(d, gc, 0);
    for (size_t i = 0; i < lines.size(); i++)
        XDrawImageString(d, pm, gc, 0, (int)i * pitch + fs->ascent, lines[i].c_str(),
                         (int)lines[i].size());
    XImage *im = XGetImage(d, pm, 0, 0, (unsigned)w + 2, (unsigned)h, 1, XYPixmap);
    int lx = w + 2, ly = h, ux = -1, uy = -1;
    if (im) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w + 2; x++)
                if (XGetPixel(im, x, y))
                    lx = std::min(lx, x), ux = std::max(ux, x), ly = std::min(ly, y),
                    uy = std::max(uy, y);
        if (ux >= 0) {
            m.w = ux - lx + 1;
            m.h = uy - ly + 1;
            m.ink.resize((size_t)m.w * m.h);
            for (int y = 0; y < m.h; y++)
                for (int x = 0; x < m.w; x++)
                    m.ink[(size_t)y * m.w + x] = XGetPixel(im, lx + x, ly + y) != 0;
        }
        XDestroyImage(im);
    }
    XFreeGC(d, gc);
    XFreePixmap(d, pm);
    XFreeFont(d, fs);
    return m;
}

// Whether `area` shows the ink of `text` exactly somewhere.
inline bool sv_shows(const SvMask &area, const SvMask &text)
{
    if (text.w == 0 || text.w > area.w || text.h > area.h)
        return false;
    for (int y0 = 0; y0 + text.h <= area.h; y0++)
        for (int x0 = 0; x0 + text.w <= area.w; x0++) {
            bool same = true;
            for (int y = 0; y < text.h && same; y++)
                for (int x = 0; x < text.w; x++)
                    if (area.at(x0 + x, y0 + y) != text.at(x, y)) {
                        same = false;
                        break;
                    }
            if (same)
                return true;
        }
    return false;
}

// ---- The window ------------------------------------------------------------------------

// The dialog line's ink, with a row more above and below so that no
// descender is cut.
inline SvMask sv_dialogink(XSession &s)
{
    int x2 = s.w - 5 - 18 * s.cx + 1 - 4;
    return sv_inkof(s.x.grab(s.draw, 4, s.h - 1 - (s.cy + 4), x2 - 4, s.cy + 2), x2 - 4, s.cy + 2);
}

// Waits until the dialog line shows `text`.
inline bool sv_dialogsays(XSession &s, const std::string &text, double seconds = 60)
{
    SvMask t = sv_textmask(s.x.display(), {text});
    return xs_waitfor([&] { return sv_shows(sv_dialogink(s), t); }, seconds);
}

// Waits until the menu column shows `text` (as a line of the menu shown).
inline bool sv_columnsays(XSession &s, const std::string &text, double seconds = 30)
{
    SvMask t = sv_textmask(s.x.display(), {text});
    int x1 = s.w - 5 - 18 * s.cx, cw = s.w - x1;
    return xs_waitfor(
        [&] { return sv_shows(sv_inkof(s.x.grab(s.draw, x1, 0, cw, s.h), cw, s.h), t); }, seconds);
}

// Waits until the whole window has held still for 0.6 s: the program has
// drawn what its last step shows.
inline bool sv_settled(XSession &s, double limit = 60)
{
    auto last = s.x.grab(s.draw, 0, 0, s.w, s.h);
    int same = 0;
    return xs_waitfor(
        [&] {
            auto now = s.x.grab(s.draw, 0, 0, s.w, s.h);
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 30;
        },
        limit);
}

// ---- Workspace and view ----------------------------------------------------------------

const double SV_DSUPERINCH = 960, SV_DSUPERMM = 37.795275590551185, SV_MARGIN = 188.976;

struct SvBox {
    // The origin's 5 mm, where every workspace starts.
    double lx = -SV_MARGIN, ly = -SV_MARGIN, ux = SV_MARGIN, uy = SV_MARGIN;
    void take(double x, double y)
    {
        lx = fmin(lx, x - SV_MARGIN), ux = fmax(ux, x + SV_MARGIN);
        ly = fmin(ly, y - SV_MARGIN), uy = fmax(uy, y + SV_MARGIN);
    }
};

// The X and Y coordinates of the blocks of a Gerber or Excellon text (both
// modal), each pair given to `take` in dsu; `unit` dsu per file unit.
// Parameter blocks and header words (two letters: "%FSLAX23Y23", "ADD14R,
// 0.06X0.06", "INCH") and comments hold none.
template <class F> void sv_coords(const std::string &text, char sep, double unit, F take)
{
    std::istringstream in(text);
    std::string b;
    long x = 0, y = 0;
    while (std::getline(in, b, sep)) {
        size_t s = b.find_first_not_of("%\r\n \t");
        if (s == std::string::npos || b.compare(s, 3, "G04") == 0 ||
            (isalpha((unsigned char)b[s]) && s + 1 < b.size() && isalpha((unsigned char)b[s + 1])))
            continue;
        bool any = false;
        for (size_t i = 0; i < b.size(); i++) {
            if (b[i] != 'X' && b[i] != 'Y')
                continue;
            char *end;
            long v = strtol(b.c_str() + i + 1, &end, 10);
            if (end == b.c_str() + i + 1)
                continue;
            (b[i] == 'X' ? x : y) = v;
            any = true;
        }
        if (any)
            take(x * unit, y * unit);
    }
}

// dsu per unit of a Gerber file by its format statement (2.3 when none).
inline double sv_gerberunit(const std::string &text)
{
    size_t p = text.find("%FSLAX");
    int dec = p != std::string::npos && p + 7 < text.size() ? text[p + 7] - '0' : 3;
    return SV_DSUPERINCH / pow(10, dec);
}

// The work area of side-menu mode and its view after "&Zoom Uebersicht" of
// the workspace `ws`: window size W x H, menu font cell cx x cy.
struct SvView {
    int x = 0, y = 0, w = 0, h = 0;   // in the window, y down
    double sx = 0, sy = 0;            // pixels per dsu
    double lx = 0, ly = 0;            // world point of the bottom left pixel
    // The pixel (x right, y down in the work area) of a world point.
    int col(double wx) const { return (int)lround((wx - lx) * sx); }
    int row(double wy) const { return h - 1 - (int)lround((wy - ly) * sy); }
};

inline SvView sv_overview(Display *d, int W, int H, int cx, int cy, const SvBox &ws)
{
    SvView v;
    int scr = DefaultScreen(d);
    // The window's size in whole millimetres, as the graphics layer takes it.
    int xmm = DisplayWidthMM(d, scr) * W / DisplayWidth(d, scr);
    int ymm = DisplayHeightMM(d, scr) * H / DisplayHeight(d, scr);
    double xdots = W / (SV_DSUPERMM * xmm), ydots = H / (SV_DSUPERMM * ymm);
    v.x = 4;
    v.y = 4;
    v.w = W - 18 * cx - 11;
    v.h = H - cy - 9;
    double z = fmin(0.95 * v.h / ydots / (ws.uy - ws.ly), 0.95 * v.w / xdots / (ws.ux - ws.lx));
    v.sx = z * xdots;
    v.sy = z * ydots;
    v.lx = (ws.lx + ws.ux) / 2 - v.w / (2 * v.sx);
    v.ly = (ws.ly + ws.uy) / 2 - v.h / (2 * v.sy);
    return v;
}

// The work area's ink.
inline SvMask sv_workink(XSession &s, const SvView &v)
{
    return sv_inkof(s.x.grab(s.draw, v.x, v.y, v.w, v.h), v.w, v.h);
}

// The share of the pixels of the workspace border, the rectangle around
// `ws`, that are drawn where the view puts them.
inline double sv_bordershown(const SvMask &m, const SvView &v, const SvBox &ws)
{
    int c1 = v.col(ws.lx), c2 = v.col(ws.ux), r1 = v.row(ws.uy), r2 = v.row(ws.ly);
    if (c1 < 0 || r1 < 0 || c2 >= m.w || r2 >= m.h || c2 <= c1 || r2 <= r1)
        return 0;
    long n = 0, ink = 0;
    for (int c = c1; c <= c2; c++, n += 2)
        ink += m.at(c, r1) + m.at(c, r2);
    for (int r = r1; r <= r2; r++, n += 2)
        ink += m.at(c1, r) + m.at(c2, r);
    return (double)ink / n;
}

// The work area without what only the CAM view draws: the workspace border
// and the origin cross (5 mm each way).
inline SvMask sv_dataonly(SvMask m, const SvView &v, const SvBox &ws)
{
    auto clear = [&](int c, int r) {
        if (c >= 0 && c < m.w && r >= 0 && r < m.h)
            m.ink[(size_t)r * m.w + c] = 0;
    };
    int c1 = v.col(ws.lx), c2 = v.col(ws.ux), r1 = v.row(ws.uy), r2 = v.row(ws.ly);
    for (int c = c1; c <= c2; c++)
        clear(c, r1), clear(c, r2);
    for (int r = r1; r <= r2; r++)
        clear(c1, r), clear(c2, r);
    for (int c = v.col(-SV_MARGIN); c <= v.col(SV_MARGIN); c++)
        clear(c, v.row(0));
    for (int r = v.row(SV_MARGIN); r <= v.row(-SV_MARGIN); r++)
        clear(v.col(0), r);
    return m;
}

// ---- Aperture report ---------------------------------------------------------------------

struct SvAperture {
    double x = 0, y = 0;   // inch
    char shape = 0;        // the letter of its definition
    long flashes = 0, lines = 0;
};

// Adds the apertures and counts of one Gerber text: an aperture select or a
// move ends a line string, the next draw opens one; the aperture is D10 at
// the start of every file.
inline void sv_gerbercounts(const std::string &text, std::map<int, SvAperture> *m)
{
    std::istringstream in(text);
    std::string b;
    int cur = 10;
    bool open = false;
    while (std::getline(in, b, '*')) {
        while (!b.empty() && (b[0] == '\n' || b[0] == '\r' || b[0] == '%'))
            b.erase(0, 1);
        if (b.rfind("ADD", 0) == 0) {
            char *end;
            int n = (int)strtol(b.c_str() + 3, &end, 10);
            SvAperture &a = (*m)[n];
            a.shape = *end;
            if (*end && end[1] == ',') {
                a.x = a.y = strtod(end + 2, &end);
                if (*end == 'X' && a.shape == 'R')
                    a.y = strtod(end + 1, nullptr);
            }
            continue;
        }
        if (b.empty() || b.find('%') != std::string::npos || b.rfind("G04", 0) == 0 || b[0] == 'M')
            continue;
        size_t p = b.find('D');
        if (p == std::string::npos)
            continue;
        int dn = atoi(b.c_str() + p + 1);
        if (dn >= 10) {
            cur = dn;
            open = false;
        } else if (dn == 1) {
            (*m)[cur].lines += !open;
            open = true;
        } else if (dn == 2) {
            open = false;
        } else if (dn == 3) {
            (*m)[cur].flashes++;
        }
    }
}

// The report's block of each aperture that was used, as lines of text.
inline std::vector<std::vector<std::string>> sv_reportblocks(const std::map<int, SvAperture> &m)
{
    std::vector<std::vector<std::string>> blocks;
    for (const auto &kv : m) {
        const SvAperture &a = kv.second;
        if (a.flashes == 0 && a.lines == 0)
            continue;
        const char *shape = a.shape == 'C'                              ? "rund "
                            : a.shape == 'T'                            ? "ther."
                            : fabs(a.x - a.y) * SV_DSUPERINCH <= 0.01 ? "quad."
                                                                        : "rech.";
        char t[120];
        std::vector<std::string> lines;
        snprintf(t, sizeof t, "D%02d %5.2f mm %5.2f mm %s:", kv.first, a.x * 25.4, a.y * 25.4,
                 shape);
        lines.push_back(t);
        if (a.flashes) {
            snprintf(t, sizeof t, "    Geblitzt               : %ld", a.flashes);
            lines.push_back(t);
        }
        if (a.lines) {
            snprintf(t, sizeof t, "    Linien                 : %ld", a.lines);
            lines.push_back(t);
        }
        blocks.push_back(lines);
    }
    return blocks;
}

// ---- gerbv's picture -------------------------------------------------------------------

// gerbv's PNG export of `files` (all drawn white on black) over the view's
// window, pixel for pixel: a pixel of the export covers the square around
// the world point that the view draws at its centre. Empty on failure, with
// the command in *cmd.
inline SvMask sv_gerbvmask(const SvView &v, const std::vector<std::string> &files,
                           const std::string &png, std::string *cmd)
{
    char head[512];
    snprintf(head, sizeof head, "gerbv -x png -D %.6fx%.6f -B 0 -O %.6fx%.6f -w %dx%d -b '#000000'",
             v.sx * SV_DSUPERINCH, v.sy * SV_DSUPERINCH, (v.lx - 0.5 / v.sx) / SV_DSUPERINCH,
             (v.ly - 0.5 / v.sy) / SV_DSUPERINCH, v.w, v.h);
    *cmd = head;
    for (size_t i = 0; i < files.size(); i++)
        *cmd += " -f '#FFFFFF'";
    *cmd += " -o '" + png + "'";
    for (const auto &f : files)
        *cmd += " '" + f + "'";
    *cmd += " >'" + png + ".log' 2>&1";
    SvMask m;
    if (system(cmd->c_str()) != 0)
        return m;
    std::vector<unsigned char> g = readpng(png, &m.w, &m.h);
    if (g.empty())
        return SvMask();
    m.ink.resize(g.size());
    for (size_t i = 0; i < g.size(); i++)
        m.ink[i] = g[i] > 128;
    return m;
}

// Share of the pixels of the common size that both show alike.
inline double sv_agree(const SvMask &a, const SvMask &b)
{
    long same = 0, n = 0;
    for (int y = 0; y < std::min(a.h, b.h); y++)
        for (int x = 0; x < std::min(a.w, b.w); x++, n++)
            same += a.at(x, y) == b.at(x, y);
    return n ? (double)same / n : 0;
}

// Share of the drawn pixels of `a` that `b` draws too, at most a pixel
// away (1 when `a` draws nothing).
inline double sv_inkcovered(const SvMask &a, const SvMask &b)
{
    long n = 0, near = 0;
    for (int y = 0; y < a.h; y++)
        for (int x = 0; x < a.w; x++) {
            if (!a.at(x, y))
                continue;
            n++;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; dy++)
                for (int dx = -1; dx <= 1 && !found; dx++)
                    found = x + dx >= 0 && x + dx < b.w && y + dy >= 0 && y + dy < b.h &&
                            b.at(x + dx, y + dy);
            near += found;
        }
    return n ? (double)near / n : 1;
}

// Keeps a mask as a black and white picture among the artefacts.
inline std::string sv_keepmask(const char *name, const SvMask &m)
{
    std::vector<unsigned char> rgb(m.ink.size() * 3);
    for (size_t i = 0; i < m.ink.size(); i++)
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = m.ink[i] ? 255 : 0;
    return xt_artefactpng(name, rgb.data(), m.w, m.h);
}

#endif
