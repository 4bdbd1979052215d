// Vector text of the schematic; see capfont.h.
#include "schematic/capfont.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/chainli.h"
#include "base/errkeep.h"
#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/memalloc.h"
#include "layout/geometry/polycalc.h"
#include "schematic/capkern.h"

namespace schematic {

unsigned char *fontbuffer;

void ci_initfont(void)
{
    m_free(fontbuffer);
    fontbuffer = nullptr;
    fontcharcnt = 0;
    fontname[0] = '\0';
}

// Reads the glyph of one character into its slot: 0, or -1 with d_errstat.
static int readglyph(int h, unsigned char *slot)
{
    int n;
    if (f_loadint(h, &n) != 0)
        return -1;
    if (n < 0 || n > CAP_FONTMAXPT)
        return D_DAMAGED();
    for (int k = 0; k < n; k++) {
        int x, y;
        if (f_loadint(h, &x) != 0 || f_loadint(h, &y) != 0)
            return -1;
        // Only the coordinate bits are kept: a coordinate out of range
        // misdraws but stays within the glyph's slot.
        unsigned char bx = static_cast<unsigned char>((x < 0 ? ~x : x) & CAP_FONTCOORD);
        slot[2 * k] = static_cast<unsigned char>(bx | (x < 0 ? CAP_FONTENDSTROKE : 0));
        slot[2 * k + 1] = static_cast<unsigned char>((y & CAP_FONTCOORD) | CAP_FONTPRESENT);
    }
    return 0;
}

// Ends a failed load: the file closed, no font loaded, the status kept.
static int readfail(int h)
{
    d_keeperr([&] {
        if (h >= 0)
            f_close(h);
        ci_initfont();
    });
    return -1;
}

int c_readfont(const char *name)
{
    if (fontcharcnt > 0 && strcmp(name, fontname) == 0)
        return 0;
    char path[CH_MAXDIR + sizeof CAP_FONTFILE];
    snprintf(path, sizeof path, "%s%s", vs_progdir, CAP_FONTFILE);
    int h = f_open(path, 0);
    if (h < 0)
        return readfail(-1);
    int cnt;
    if (f_search(h, CAP_FONTCLASS, name) != 0 || f_loadint(h, &cnt) != 0)
        return readfail(h);
    if (cnt < 1 || cnt > CAP_FONTMAXCHAR) {
        D_DAMAGED();
        return readfail(h);
    }
    ci_initfont();
    size_t bytes = static_cast<size_t>(cnt) * CAP_FONTSLOT;
    fontbuffer = static_cast<unsigned char *>(m_malloc(bytes));
    if (!fontbuffer) {
        d_errstat = DDB_ENOMEM;
        return readfail(h);
    }
    memset(fontbuffer, 0, bytes);
    for (int c = 0; c < cnt; c++)
        if (readglyph(h, fontbuffer + c * CAP_FONTSLOT) != 0)
            return readfail(h);
    if (f_end(h) != 0)
        return readfail(h);
    if (f_close(h) != 0)
        return readfail(-1);
    fontcharcnt = cnt;
    snprintf(fontname, sizeof fontname, "%s", name);
    return 0;
}

const char *ci_textshown(const char *text, int *bar)
{
    if (*text == '?')
        text++;
    *bar = *text == '/';
    return *bar ? text + 1 : text;
}

int ci_textlen(const char *text)
{
    int bar;
    return static_cast<int>(strnlen(ci_textshown(text, &bar), CAP_MAXNAME));
}

// Where a text starts and how it runs: quarter-turn class c (-1 other
// angles) and, for c = -1, the font unit vectors o (along) and s.
struct textframe {
    double x, y;
    int c;
    double o, s;
};

// The point of font position (u, v).
static void fontpoint(const textframe *f, double g, double u, double v, double *px, double *py)
{
    switch (f->c) {
    case 0:
        *px = f->x + u * g;
        *py = f->y + v * g;
        break;
    case 1:
        *px = f->x - v * g;
        *py = f->y + u * g;
        break;
    default:
        *px = f->x + u * f->o - v * f->s;
        *py = f->y + u * f->s + v * f->o;
        break;
    }
}

int c_vecttext(double x, double y, double angle, int mirror, double size, const char *text,
               cap_linefn fn, void *ctx)
{
    if (fontcharcnt <= 0)
        return 0;
    int bar;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(ci_textshown(text, &bar));
    int n = static_cast<int>(strlen(reinterpret_cast<const char *>(s)));
    double g = 2.0 * fabs(size);
    const double w = CAP_FONTCELLW * n, h = CAP_FONTCELLH;
    textframe f = {x, y, p_angclass(angle), 0.0, 0.0};
    if (f.c < 0) {
        f.o = g * cos(angle);
        f.s = g * sin(angle);
    }

    // A mirrored text moves one cell height across its direction.
    if (mirror) {
        switch (f.c) {
        case 0: f.y -= h * g; break;
        case 1: f.x += h * g; break;
        case 2: f.y += h * g; break;
        case 3: f.x -= h * g; break;
        default:
            f.x += h * f.s;
            f.y -= h * f.o;
            break;
        }
    }

    // A text that would read upside down turns about its box.
    if (f.c == 2) {
        f.c = 0;
        f.x -= w * g;
        f.y -= h * g;
    } else if (f.c == 3) {
        f.c = 1;
        f.x += h * g;
        f.y -= w * g;
    } else if (f.c < 0 && f.o < 0.0) {
        f.x += w * f.o - h * f.s;
        f.y += h * f.o + w * f.s;
        f.o = -f.o;
        f.s = -f.s;
    }

    for (int i = 0; i < n; i++) {
        if (s[i] >= fontcharcnt)
            continue;           // no glyph: an empty cell
        const unsigned char *gl = fontbuffer + s[i] * CAP_FONTSLOT;
        double px = 0.0, py = 0.0;
        int endstroke = 1;
        for (int k = 0; k < CAP_FONTMAXPT && (gl[2 * k + 1] & CAP_FONTPRESENT); k++) {
            double qx, qy;
            fontpoint(&f, g, (gl[2 * k] & CAP_FONTCOORD) + CAP_FONTCELLW * i,
                      gl[2 * k + 1] & CAP_FONTCOORD, &qx, &qy);
            if (!endstroke && fn(ctx, px, py, qx, qy) != 0)
                return -1;
            endstroke = (gl[2 * k] & CAP_FONTENDSTROKE) != 0;
            px = qx;
            py = qy;
        }
    }
    if (bar && n > 0) {
        double x1, y1, x2, y2;
        fontpoint(&f, g, 0, CAP_FONTCELLH - 1, &x1, &y1);
        fontpoint(&f, g, w - 1, CAP_FONTCELLH - 1, &x2, &y2);
        if (fn(ctx, x1, y1, x2, y2) != 0)
            return -1;
    }
    return 0;
}

} // namespace schematic
