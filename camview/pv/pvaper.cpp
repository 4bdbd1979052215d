// CAM view aperture table editor: the 200 rows of the aperture table paged
// in the text window, a row chosen by number and edited field by field; the
// D-code records follow every change.
#include "camview/pv/pv.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cam/camaper.h"
#include "camview/cvmodel.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layouteditor/vogprompt.h"

namespace plotsee {

namespace {

#define COLW 37
// Limits in database units at 960 to the inch: about 0.001 mm and 50 mm.
#define MINSIZE 0.0378
#define MAXSIZE 1889.76

// A row as the editor shows it: the rectangle is "rech." here.
void rowtext(int idx, char *buf, int size)
{
    static const char *const shapes[] = {"spez.", "rund ", "quad.", "ther.", "rech."};
    static const char *const modes[] = {"all  ", "flash", "line "};
    const aperture_entry &e = gbmtab[idx];
    int n;
    if (e.dcode >= 10 && e.dcode <= 999) {
        // Codes beyond the name tables fall back to entry 0, which keeps the index inside the
        // array.
        int sh = e.shape > GBM_RECT ? 0 : e.shape;
        int md = e.mode > GBM_LINE ? 0 : e.mode;
        double sx = (sh == 0 || e.sizex < 0) ? 0 : e.sizex / VF_MMPERDSU;
        double sy = (sh == 0 || e.sizey < 0) ? 0 : e.sizey / VF_MMPERDSU;
        if (sh == GBM_RECT)
            n = snprintf(buf, size, " %3d:D%3d %s %6.3fmm %6.3fmm %s", idx + 1, e.dcode,
                         shapes[sh], sx, sy, modes[md]);
        else
            n = snprintf(buf, size, " %3d:D%3d %s %6.3fmm          %s", idx + 1, e.dcode,
                         shapes[sh], sx, modes[md]);
    } else {
        n = snprintf(buf, size, " %3d:frei", idx + 1);
    }
    for (; n >= 0 && n < COLW && n < size - 1; n++)
        buf[n] = ' ';
    if (n >= 0 && n < size)
        buf[n] = 0;
}

struct page {
    int c, r;           // columns of rows, lines per column
    int first, last;    // rows shown
};

void showrow(const page &p, int i)
{
    int lpc = (p.last - p.first + p.c) / p.c;
    char t[64];
    rowtext(i, t, sizeof t);
    hg_prtwstext(((i - p.first) % lpc) + 1, ((i - p.first) / lpc) * COLW, t);
}

void showpage(page *p, int row)
{
    int per = p->c * p->r;
    // Rounds down to the start of a page: with 60 rows per page, index 75 shows indexes 60 to 119.
    p->first = row / per * per;
    p->last = p->first + per - 1;
    if (p->last > GBM_ROWS - 1)
        p->last = GBM_ROWS - 1;
    hg_clrwstext();
    hg_prtwstext(0, 0, pvmsg("PVMAPTITLE"));
    for (int i = p->first; i <= p->last; i++)
        showrow(*p, i);
}

// A size typed against its default (dsu): millimetres, or inches with a
// trailing '"'; an empty answer keeps the default. 0, -1 cancelled or bad.
int asksize(const char *key, double *v)
{
    char prompt[HG_MAXDIALTEXT + 1], ans[16] = "";
    snprintf(prompt, sizeof prompt, pvmsg(key), *v / VF_MMPERDSU);
    hg_readtext(prompt, ans, 12);
    if (!ans[0])
        return 0;
    if (ans[0] == VF_CANCELCHAR)
        return -1;
    char *end;
    double d = strtod(ans, &end);
    int inch = *end == '"';
    // Besides the number, a single closing inch mark is the one thing accepted: 0.5" is half an
    // inch, while 5mm is refused and *v keeps its default.
    if (end == ans || (*end && !(inch && !end[1])) || d < 0) {
        vi_badvalue();
        return -1;
    }
    *v = inch ? d * VF_INCHDSU : d * VF_MMPERDSU;
    return 0;
}

void setrecord(int dcode, int shape, double sx, double sy)
{
    // Codes outside 10 to 999 are ignored, so editrow may pass the code of a free row or the -1 of
    // a rejected one.
    if (dcode < 10 || dcode > 999 || !camview::aper)
        return;
    camview::aper[dcode]->shape = shape;
    camview::aper[dcode]->sizex = sx;
    camview::aper[dcode]->sizey = sy;
}

// Edits row i; 0, or -1 when a prompt was cancelled (the row unchanged).
int editrow(int i)
{
    aperture_entry e = gbmtab[i];
    // A free row starts from a blank entry, so nothing left over in it turns up as a default.
    if (e.dcode < 10 || e.dcode > 999)
        e = aperture_entry{0, 0, 0, 0, -1, 0, 0};
    char ans[16] = "";
    hg_readtext(pvmsg("PVMAPTYPE"), ans, 2);
    if (ans[0] == VF_CANCELCHAR)
        return -1;
    int shape = e.shape;
    switch (tolower((unsigned char)ans[0])) {
    case 0: break;
    case 's': shape = 0; break;
    case 'r': shape = 1; break;
    case 'q': shape = 2; break;
    case 't': shape = 3; break;
    case 'a': shape = 4; break;
    // Frees the row without further prompts; the record is reset first, while the row still tells
    // its D-code.
    case '-': {
        setrecord(gbmtab[i].dcode, 0, 0, 0);
        gbmtab[i] = aperture_entry{0, 0, 0, 0, -1, 0, 0};
        return 0;
    }
    default:
        hg_prtdialog(pvmsg("PVMUNKTYPE"));
        return -1;
    }
    // Works on copies up to the last prompt, so a cancel leaves table and records as they were.
    double sx = e.sizex, sy = e.sizey;
    if (shape == 4) {
        if (asksize("PVMAPXSIZE", &sx) != 0 || asksize("PVMAPYSIZE", &sy) != 0)
            return -1;
    } else if (shape != 0) {
        if (asksize("PVMAPSIZE", &sx) != 0)
            return -1;
        sy = sx;
    } else {
        sx = sy = 0;
    }
    hg_readtext(pvmsg("PVMAPMODE"), ans, 2);
    if (ans[0] == VF_CANCELCHAR)
        return -1;
    int mode = e.mode;
    int c = tolower((unsigned char)ans[0]);
    if (c == 'a')
        mode = GBM_ALL;
    else if (c == 'f')
        mode = GBM_FLASH;
    else if (c == 'l')
        mode = GBM_LINE;
    hg_readtext(pvmsg("PVMAPDCODE"), ans, 4);
    if (ans[0] == VF_CANCELCHAR)
        return -1;
    int dcode = ans[0] ? atoi(ans) : e.dcode;
    // The code -1 makes the row free when it is stored below.
    if (dcode < 10 || dcode > 999)
        dcode = -1;
    // A size out of range does not fail the edit: 60 mm turns the aperture into a special one
    // without size.
    if (shape != 0 && (sx < MINSIZE || sx > MAXSIZE || sy < MINSIZE || sy > MAXSIZE)) {
        shape = 0;
        sx = sy = 0;
    }
    // The old D-code's record is cleared before the row forgets it. Changing D12 to D15 resets
    // record 12 and fills 15; with the code unchanged, the second setrecord fills it again.
    setrecord(gbmtab[i].dcode, 0, 0, 0);
    gbmtab[i].dcode = dcode;
    gbmtab[i].shape = static_cast<unsigned char>(dcode < 0 ? 0 : shape);
    gbmtab[i].mode = static_cast<unsigned char>(dcode < 0 ? 0 : mode);
    gbmtab[i].sizex = dcode < 0 ? 0 : sx;
    gbmtab[i].sizey = dcode < 0 ? 0 : sy;
    setrecord(dcode, shape, sx, sy);
    return 0;
}

} // namespace

int egbsetmasks()
{
    page p = {hg_twcols / COLW, hg_twrows - 3, 0, 0};
    // per is a divisor below and in showpage, so a window without room for a single row has to end
    // here.
    if (p.c * p.r <= 0) {
        hg_prtdialog(pvmsg("PVMWINSMALL"));
        return -1;
    }
    int per = p.c * p.r, pages = (per + GBM_ROWS - 1) / per;
    showpage(&p, 0);
    for (;;) {
        char prompt[HG_MAXDIALTEXT + 1], ans[16] = "";
        snprintf(prompt, sizeof prompt, pvmsg("PVMAPIDX"), GBM_ROWS);
        hg_readtext(prompt, ans, 4);
        if (!ans[0] || ans[0] == VF_CANCELCHAR)
            break;
        if (strcmp(ans, "-") == 0 || strcmp(ans, "+") == 0) {
            int pg = p.first / per + (ans[0] == '+' ? 1 : -1);
            if (pg >= 0 && pg < pages)
                showpage(&p, pg * per);
            continue;
        }
        int i = atoi(ans);
        if (i < 1 || i > GBM_ROWS) {
            vi_badvalue();
            continue;
        }
        // showrow places a row relative to the page on screen, so the row's page has to come up
        // before it is edited.
        if (i - 1 < p.first || i - 1 > p.last)
            showpage(&p, i - 1);
        if (editrow(i - 1) == 0)
            showrow(p, i - 1);
    }
    hg_clrdialog();
    updatescreen();
    return 0;
}

} // namespace plotsee
