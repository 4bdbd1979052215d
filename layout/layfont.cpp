// Vector font and text (layfont.h).
#include "layout/layfont.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/chainli.h"
#include "base/errkeep.h"
#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/memalloc.h"
#include "layout/laykern.h"
#include "layout/geometry/polycalc.h"

unsigned char *fontbuffer;

void li_initfont(void)
{
    m_free(fontbuffer);
    fontbuffer = nullptr;
    fontcharcnt = 0;
    fontname[0] = '\0';
}

// Ends a failed load: closes the file, keeping the status of the failure.
static int lf_fail(int h, unsigned char *buf)
{
    d_keeperr([&] {
        m_free(buf);
        f_close(h);
    });
    return -1;
}

// Reads the glyph of one character into its slot: 0, or -1 with d_errstat.
static int lf_readglyph(int h, unsigned char *slot)
{
    int n;
    if (f_loadint(h, &n) != 0)
        return -1;
    if (n < 0 || n > LAY_FONTMAXPT) {
        return D_DAMAGED();
    }
    for (int k = 0; k < n; k++) {
        int x, y;
        if (f_loadint(h, &x) != 0 || f_loadint(h, &y) != 0)
            return -1;
        // Coordinates are 0..127 in a sound element; only the low byte is
        // kept, so a larger one misdraws but cannot reach outside the slot.
        if (x < 0)
            x = ~x | LAY_FONTPENUP;
        slot[2 * k] = static_cast<unsigned char>(x);
        slot[2 * k + 1] = static_cast<unsigned char>(y | LAY_FONTVALID);
    }
    return 0;
}

int l_readfont(const char *name)
{
    if (strcmp(name, fontname) == 0)
        return 0;
    char path[CH_MAXDIR + sizeof LAY_FONTFILE];
    snprintf(path, sizeof path, "%s%s", vs_progdir, LAY_FONTFILE);
    int h = f_open(path, 0);
    if (h < 0)
        return -1;
    int cnt;
    if (f_search(h, LAY_FONTCLASS, name) != 0 || f_loadint(h, &cnt) != 0)
        return lf_fail(h, nullptr);
    if (cnt < 1 || cnt > LAY_FONTMAXCHAR) {
        D_DAMAGED();
        return lf_fail(h, nullptr);
    }
    // The glyphs go into a new buffer; the loaded font is given up only
    // once the whole element has been read.
    size_t bytes = static_cast<size_t>(cnt) * LAY_FONTSLOT;
    unsigned char *buf = static_cast<unsigned char *>(m_malloc(bytes));
    if (!buf) {
        d_errstat = DDB_ENOMEM;
        return lf_fail(h, nullptr);
    }
    memset(buf, 0, bytes);
    for (int c = 0; c < cnt; c++)
        if (lf_readglyph(h, buf + c * LAY_FONTSLOT) != 0)
            return lf_fail(h, buf);

    m_free(fontbuffer);
    fontbuffer = buf;
    fontcharcnt = cnt;
    snprintf(fontname, sizeof fontname, "%s", name);
    if (f_end(h) != 0) {
        lf_fail(h, nullptr);
        return -1;
    }
    return f_close(h) != 0 ? -1 : 0;
}

// ---------------------------------------------------------------------------
// Text strokes

int l_vecttext(double x, double y, double angle, int mirror, double size, int truerend,
               int flipmode, const char *text, lay_line_fn fn)
{
    double m = 2.0 * fabs(size);
    size_t len = strlen(text);
    double w = static_cast<double>(LAY_FONTCELLW) * static_cast<double>(len);
    double h = LAY_FONTCELLH;
    int cls = p_angclass(angle);
    double s = 0.0, c = 0.0;            // sine and cosine times m, class -1
    if (cls < 0) {
        s = sin(angle) * m;
        c = cos(angle) * m;
    }

    // A mirrored text hangs below its origin: the origin moves one cell
    // height against the text's up direction.
    if (mirror) {
        switch (cls) {
        case 0: y -= h * m; break;
        case 1: x += h * m; break;
        case 2: y += h * m; break;
        case 3: x -= h * m; break;
        default:
            x += h * s;
            y -= h * c;
            break;
        }
    }

    // Readable rendering: a text that would read upside down is turned by
    // half a turn about its box, its origin moving to the opposite corner.
    if (!truerend) {
        int turn;
        if (cls < 0)
            turn = cos(angle) < 0.0;
        else if (flipmode == 1 || flipmode == 2)
            turn = cls == 1 || cls == 2;
        else
            turn = cls == 2 || cls == 3;
        if (turn) {
            switch (cls) {
            case 0: x += w * m; y += h * m; break;
            case 1: x -= h * m; y += w * m; break;
            case 2: x -= w * m; y -= h * m; break;
            case 3: x += h * m; y -= w * m; break;
            default:
                x += w * c - h * s;
                y += w * s + h * c;
                s = -s;
                c = -c;
                break;
            }
            if (cls >= 0)
                cls = (cls + 2) % 4;
        }
    }

    int vflip = truerend && mirror;
    if (flipmode == 1)
        vflip = !vflip;

    for (size_t i = 0; i < len; i++) {
        unsigned code = static_cast<unsigned char>(text[i]);
        if (static_cast<int>(code) >= fontcharcnt)
            continue;                   // no glyph: a gap of one character
        const unsigned char *g = fontbuffer + code * LAY_FONTSLOT;
        double px = 0.0, py = 0.0;
        int start = 1;                  // the next point starts a stroke
        for (int k = 0; k < LAY_FONTMAXPT && (g[2 * k + 1] & LAY_FONTVALID); k++) {
            double gx = (g[2 * k] & LAY_FONTCOORD) + static_cast<double>(LAY_FONTCELLW) * i;
            double gy = g[2 * k + 1] & LAY_FONTCOORD;
            if (vflip)
                gy = h - 1.0 - gy;
            if (flipmode == 2)
                gx = w - 1.0 - gx;
            double qx, qy;
            switch (cls) {
            case 0: qx = x + gx * m; qy = y + gy * m; break;
            case 1: qx = x - gy * m; qy = y + gx * m; break;
            case 2: qx = x - gx * m; qy = y - gy * m; break;
            case 3: qx = x + gy * m; qy = y - gx * m; break;
            default:
                qx = x + gx * c - gy * s;
                qy = y + gx * s + gy * c;
                break;
            }
            if (!start && fn(px, py, qx, qy) != 0)
                return -1;
            start = (g[2 * k] & LAY_FONTPENUP) != 0;
            px = qx;
            py = qy;
        }
    }
    return 0;
}
