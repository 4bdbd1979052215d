// Layer prompts of the layout programs: the layer menus and the layer
// numbers typed at the keyboard.
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogprompt_int.h"

#include <string.h>

#include "graphics/hginput.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layout/laysetup.h"
#include "layouteditor/vogframe.h"

// What a fixed line of a layer menu gives: a layer code, or one of these.
#define LX_OTHERSIG -1001     // a signal layer, "a", "b" or "m" typed
#define LX_OTHERDOC -1002     // the same, or "d" for a documentary layer
#define LX_OTHERNUM -1003     // a signal layer number typed
#define LX_OTHERPOW -1004     // a power layer number typed
#define LX_DOCLAY -1005       // the documentary layer choice

// A number typed at prompt key until it lies in 1..max: the number, or -1
// for an empty (or cancelled) answer.
static int asknumber(const char *key, int max)
{
    for (;;) {
        char ans[4];
        hg_readtext(vogmsg(key), ans, 3);
        vi_formname(ans);
        if (!ans[0])
            return -1;
        int n = strtocard(ans);
        if (n >= 1 && n <= max)
            return n;
    }
}

// The other signal layer: a number 1..100, "a" all, "b" top, "m" inner,
// with withdoc also "d" for a documentary layer.
static int othersignal(int *code, int withdoc)
{
    for (;;) {
        char ans[4];
        hg_readtext(vogmsg("MSGASKLAY"), ans, 3);
        vi_formname(ans);
        if (!ans[0])
            return -1;
        if (strcmp(ans, "a") == 0) {
            *code = LAY_LAYALL;
            return 0;
        }
        if (strcmp(ans, "b") == 0) {
            *code = LAY_LAYTOP;
            return 0;
        }
        if (strcmp(ans, "m") == 0) {
            *code = LAY_LAYINNER;
            return 0;
        }
        if (withdoc && strcmp(ans, "d") == 0)
            return askdoclay(0, code, 0);
        int n = strtocard(ans);
        if (n >= 1 && n <= 100) {
            *code = n - 1;
            return 0;
        }
    }
}

// A layer menu: the setup's lines, then the fixed lines of cols.
static int asklayer(int menu, int defline, const int *cols, int ncols, int *code)
{
    int line = vf_menuline(menu, defline);
    if (line < 0)
        return -1;
    if (line < laymlcnt) {
        *code = laymllnum[line];
        return 0;
    }
    int col = line - laymlcnt;
    if (col >= ncols)
        return -1;
    int n;
    switch (cols[col]) {
    case LX_OTHERSIG:
        return othersignal(code, 0);
    case LX_OTHERDOC:
        return othersignal(code, 1);
    case LX_OTHERNUM:
        return askcmdllay(code);
    case LX_OTHERPOW:
        if ((n = asknumber("MSGASKPLAY", 12)) < 0)
            return -1;
        *code = LAY_POWLAY0 - 1 + n;
        return 0;
    case LX_DOCLAY:
        return askdoclay(0, code, 0);
    default:
        *code = cols[col];
        return 0;
    }
}

int askslayer(int defline, int *code)
{
    static const int cols[] = {LX_OTHERSIG, LAY_LAYALL, LAY_LAYTOP, LAY_LAYINNER};
    return asklayer(vf_prog.mlayer, defline, cols, 4, code);
}

int asksigpowlayer(int defline, int *code)
{
    static const int cols[] = {LX_OTHERSIG,      LAY_LAYALL,       LAY_LAYTOP, LAY_LAYINNER,
                               LAY_POWLAY0,      LAY_POWLAY0 + 1,  LX_OTHERPOW};
    return asklayer(vf_prog.msigpowlay, defline, cols, 7, code);
}

int askpslayer(int defline, int *code)
{
    static const int cols[] = {LX_OTHERNUM};
    return asklayer(vf_prog.mpurelay, defline, cols, 1, code);
}

int asktlayer(int defline, int *code)
{
    static const int cols[] = {LX_OTHERDOC, LAY_LAYALL,      LAY_LAYTOP,  LAY_LAYINNER,
                               LAY_POWLAY0, LAY_POWLAY0 + 1, LX_OTHERPOW, LX_DOCLAY};
    return asklayer(vf_prog.mtlayer, defline, cols, 8, code);
}

int askdslayer(int defline, int *code)
{
    static const int cols[] = {LX_OTHERDOC, LAY_LAYALL, LAY_LAYTOP, LAY_LAYINNER, LX_DOCLAY};
    return asklayer(vf_prog.mdslayer, defline, cols, 5, code);
}

int askcmdllay(int *code)
{
    int n = asknumber("MSGASKSPLAY", 100);
    if (n < 0)
        return -1;
    *code = n - 1;
    return 0;
}

int askdoclay(int defline, int *code, int sideflag)
{
    int line = vf_menuline(vf_prog.mdoclay, defline);
    if (line < 0 || line > 11)
        return -1;
    int i = 0;
    for (int k = -1; i < LS_NDOCLAY; i++)
        if (doclayname[i][0] && ++k == line)
            break;
    if (i == LS_NDOCLAY)
        return -1;
    int side = doclayside[i];
    if (side < 0 || side > 2 || sideflag) {
        side = vf_menuline(vf_prog.mdocside, 0);
        if (side < 0 || side > 2)
            return -1;
    }
    *code = LAY_DOCLAY0 + 16 * i + side;
    return 0;
}
