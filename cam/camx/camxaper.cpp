// Aperture table commands of the CAM processor: load, store, delete and
// list the tables of "cam.dat", the listing file, and the table editor that
// shows the 200 rows page by page in the work-area text window.
#include "cam/camx/camx.h"

#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "cam/camaper.h"
#include "cam/camset.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogfile.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogprompt_int.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"

namespace camx {

namespace {

// Carries out the aperture table commands in dialogue with the user. The file commands get a name
// or path, call the matching gb function and show a success message or, through tablefail, the
// cause of the failure. The editor egbsetmasks works on gbmtab in memory, page by page, with
// editrow asking for the fields of one row; it writes no file itself, so edits last only if the
// table is stored afterwards.
#define ROWCOLS 37            // characters of one row of the editor

// The report of a failed table operation.
int tablefail()
{
    // Reads the status left by the call that just failed, so no other table operation may come
    // between. The result is -1 so that callers can return it directly.
    if (gbm_errstat == 1)
        vi_fileerr();
    else if (gbm_errstat == 2)
        hg_prtdialog(cmsg("CAMAPOVF"));
    else if (gbm_errstat == 6)
        textwrerr();
    else
        hg_prtdialog(gbm_errmsg);
    return -1;
}

// A table name of "cam.dat".
int asktabname(char *name)
{
    return vi_asksppname(name, camlibpath, GBM_CLASS, cmsg("CAMAPNAME")) == 0 ? 0 : -1;
}

// ---- Editor -----------------------------------------------------------------------------

struct editpage {
    int cols, rows, size, count;   // columns, rows per column, rows per page, pages
    int shown;                     // the page on the screen, -1 none
};

void disprow(const editpage &p, int idx)
{
    int k = idx - p.shown * p.size;
    char text[64];
    dispgbmask(idx, text, sizeof text);
    // Cut to the column width so that a long row cannot run into its neighbour.
    text[ROWCOLS] = 0;
    hg_prtwstext(k % p.rows + 1, ROWCOLS * (k / p.rows), text);
}

void showpage(editpage &p, int n)
{
    p.shown = gbedpage = n;
    hg_clrwstext();
    hg_prtwstext(0, 0, cmsg("CAMAPHEAD"));
    // The last page may be only partly filled, hence the second bound.
    for (int idx = n * p.size; idx < GBM_ROWS && idx < (n + 1) * p.size; idx++)
        disprow(p, idx);
}

// A size in millimetres; an empty (or unusable) answer keeps it.
void asksize(double *v, const char *key)
{
    double d = *v;
    if (getdist(&d, cmsg(key), 0) == 0)
        *v = d;
}

// 1 when another row of the fixed table has dcode.
int dcodeused(int dcode, int idx)
{
    for (int i = 0; i < GBM_ROWS; i++)
        if (i != idx && gbmtab[i].dcode == dcode)
            return 1;
    return 0;
}

// Edits row idx: 0 stored, -1 left unchanged by a cancel.
int editrow(int idx)
{
    // All answers go into a copy, and gbmtab is written only at the end, so a cancel at any prompt
    // leaves the row as it was.
    aperture_entry e = gbmtab[idx];
    // In the order of the answer letters "-srqta": choice 0 empties the row, choice 5 (a) gives
    // GBM_RECT.
    static const int shapes[] = {-1, GBM_SPECIAL, GBM_ROUND, GBM_SQUARE, GBM_THERMAL, GBM_RECT};
    int free = e.dcode < 10 || e.dcode > 999;
    int choice = askchar(cmsg("CAMAPSHAPE"), "-srqta");
    if (choice == -2)
        return -1;
    // Without a choice a used row keeps its shape and a free row stays free.
    int shape = choice >= 0 ? shapes[choice] : (free ? -1 : e.shape);
    if (shape < 0) {
        e = aperture_entry{};
        e.dcode = -1;
        gbmtab[idx] = e;
        return 0;
    }
    e.shape = (unsigned char)shape;
    if (shape == GBM_SPECIAL) {
        e.sizex = e.sizey = 0;
    } else if (shape == GBM_RECT) {
        asksize(&e.sizex, "CAMAPSIZEX");
        asksize(&e.sizey, "CAMAPSIZEY");
    } else {
        asksize(&e.sizex, "CAMAPSIZE");
        e.sizey = e.sizex;
    }
    int mode = askchar(cmsg("CAMAPMODE"), "afl");
    if (mode == -2)
        return -1;
    if (mode >= 0)
        e.mode = (unsigned char)mode;
    const char *key = "CAMAPDCODE";
    for (;;) {
        char ans[6];
        hg_readtext(cmsg(key), ans, 5);
        if (vf_iscancel(ans))
            return -1;
        if (!ans[0])
            break;
        int d = strtocard(ans);
        // A code outside 10 to 999 or held by another row brings the question back with the
        // CAMAPDCBAD text. The row's own code is accepted, since dcodeused leaves out idx.
        if (d >= 10 && d <= 999 && !dcodeused(d, idx)) {
            e.dcode = d;
            break;
        }
        key = "CAMAPDCBAD";
    }
    gbnormmask(&e);
    gbmtab[idx] = e;
    return 0;
}

} // namespace

int gbedpage = -1;

int egbsetmasks()
{
    editpage p = {};
    gbedpage = -1;
    // The layout is measured once per call. A window of 80 by 24 gives 2 columns of 21 rows, so 42
    // rows per page and, for 200 rows, 241 / 42 = 5 pages.
    p.cols = hg_twcols / ROWCOLS;
    p.rows = hg_twrows - 3;
    // This also keeps p.size above zero for the divisions below.
    if (p.cols <= 0 || p.rows <= 0) {
        hg_prtdialog(cmsg("CAMAPSMALL"));
        return -1;
    }
    p.size = p.cols * p.rows;
    p.count = (p.size + GBM_ROWS - 1) / p.size;
    showpage(p, 0);
    for (;;) {
        char prompt[HG_MAXDIALTEXT + 1], ans[6];
        snprintf(prompt, sizeof prompt, cmsg("CAMAPIDX"), GBM_ROWS);
        hg_readtext(prompt, ans, 5);
        if (!ans[0] || vf_iscancel(ans))
            break;
        if (strcmp(ans, "-") == 0) {
            if (p.shown > 0)
                showpage(p, p.shown - 1);
            continue;
        }
        if (strcmp(ans, "+") == 0) {
            if (p.shown < p.count - 1)
                showpage(p, p.shown + 1);
            continue;
        }
        int n = strtocard(ans);
        if (n < 1 || n > GBM_ROWS)
            continue;
        int idx = n - 1;
        // The page with the row is shown before the questions: with 42 rows per page, row 100 has
        // index 99 and lies on page 2.
        if (idx / p.size != p.shown)
            showpage(p, idx / p.size);
        if (editrow(idx) == 0)
            disprow(p, idx);
    }
    updatescreen();
    return 0;
}

int egbloadmasks(int silent, const char *given)
{
    char name[VOG_MAXNAME + 1];
    if (given)
        snprintf(name, sizeof name, "%s", given);
    else if (asktabname(name) != 0)
        return -1;
    if (gbloadmasks(camlibpath, name) != 0)
        return tablefail();
    // silent suppresses only the success message; a failure is still reported.
    if (!silent)
        hg_prtdialog(cmsg("CAMAPLOAD"));
    return 0;
}

int egbstoremasks()
{
    char name[VOG_MAXNAME + 1];
    if (asktabname(name) != 0)
        return -1;
    if (gbstoremasks(camlibpath, name) != 0)
        return tablefail();
    hg_prtdialog(cmsg("CAMAPSTORE"));
    return 0;
}

int egbdelmasks()
{
    char name[VOG_MAXNAME + 1];
    if (asktabname(name) != 0)
        return -1;
    // A missing table is reported before the question.
    ddb_handle h = f_open(camlibpath, 0);
    if (h < 0) {
        vi_fileerr();
        return -1;
    }
    int found = f_search(h, GBM_CLASS, name) == 0 && f_end(h) == 0;
    // Kept across f_close, which may set the status itself, so that vi_fileerr reports the failed
    // search.
    int st = d_errstat;
    // Closed before the question, so the file is not held open while the user decides or when
    // gbdelmasks works on it.
    f_close(h);
    if (!found) {
        d_errstat = st;
        vi_fileerr();
        return -1;
    }
    // Declining is a normal end, not a failure, so the result is 0.
    if (!vi_confirm())
        return 0;
    if (gbdelmasks(camlibpath, name) != 0)
        return tablefail();
    hg_prtdialog(cmsg("CAMAPDEL"));
    return 0;
}

int egbmaskdir()
{
    return vf_listnames(camlibpath, GBM_CLASS, cmsg("CAMAPDIR"));
}

int egboutmasks()
{
    char path[CAM_MAXPATH + 1];
    if (vi_askfilename(path, "-", cmsg("CAMAPFILE")) != 0)
        return -1;
    // Refused before gboutmasks runs, so a listing cannot overwrite a ".ddb" file.
    if (chkplotfname(path) != 0)
        return -1;
    if (gboutmasks(path) != 0)
        return tablefail();
    hg_prtdialog(cmsg("CAMAPLIST"));
    return 0;
}

} // namespace camx
